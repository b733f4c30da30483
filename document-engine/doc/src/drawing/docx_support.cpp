// Following text-box chains, as the .docx reader and writer need.
#include <algorithm>
#include <map>
#include <set>

#include "scribola_doc/document.hpp"
#include "scribola_doc/table.hpp"

namespace scribola_doc {

// Turns the `next` links into lists of box ids, each from its head to its last box. Boxes that
// take part in no link are left out, so a list has at least two entries.
std::vector<std::vector<std::uint32_t>> Document::text_box_chains() const {
    constexpr std::size_t MAX_CHAIN = 256;
    auto is_box = [&](std::uint32_t id) {
        auto it = parts.find(id);
        return it != parts.end() && it->second.kind == PartKind::TextBox;
    };
    std::map<std::uint32_t, std::uint32_t> pred;
    // Notes for each box the one that leads to it. Links to itself or to a part that is not a text
    // box are ignored, and emplace keeps the first claim when two boxes name the same successor.
    for (const auto& [id, part] : parts)
        if (part.kind == PartKind::TextBox && part.next && *part.next != id && is_box(*part.next))
            pred.emplace(*part.next, id);
    std::vector<std::vector<std::uint32_t>> chains;
    for (const auto& [id, part] : parts) {
        // A chain starts at a box that nothing leads to. Boxes linked in a ring all have a
        // predecessor, so a closed ring gives no chain.
        if (part.kind != PartKind::TextBox || pred.count(id) || !part.next)
            continue;
        // The head must also own the link: if 3 and 4 both lead to 5 and 3 was seen first, the
        // chain is 3, 5, and 4 starts none.
        auto p = pred.find(*part.next);
        if (p == pred.end() || p->second != id)
            continue;
        std::vector<std::uint32_t> chain{id};
        std::uint32_t cur = id;
        // Each step has to agree with pred, so a box claimed by another one ends the chain. The
        // length limit and the search for repeats make sure that the walk ends.
        while (chain.size() < MAX_CHAIN) {
            const auto& next = parts.at(cur).next;
            if (!next)
                break;
            auto np = pred.find(*next);
            if (np == pred.end() || np->second != cur ||
                std::find(chain.begin(), chain.end(), *next) != chain.end())
                break;
            chain.push_back(*next);
            cur = *next;
        }
        chains.push_back(std::move(chain));
    }
    return chains;
}

// Gives nothing for a box that is not linked. Each call builds all the chains again, so a caller
// with many ids does better to call text_box_chains() once.
std::optional<std::vector<std::uint32_t>> Document::text_box_chain(std::uint32_t id) const {
    for (auto& chain : text_box_chains())
        if (std::find(chain.begin(), chain.end(), id) != chain.end())
            return std::move(chain);
    return std::nullopt;
}

namespace {

// The body, then every part in id order, but `skip`.
std::vector<StoryRef> stories_in_order(const Document& d, std::optional<std::uint32_t> skip = std::nullopt) {
    std::vector<StoryRef> out{StoryRef::body()};
    for (const auto& [id, part] : d.parts)
        if (id != skip)
            out.push_back(StoryRef::part(id));
    return out;
}

} // namespace

// Collects the size of each wanted box from the shape that shows it; ids that no shape shows are
// missing from the result. When several shapes show one box, emplace keeps the first, with the
// body searched before the parts.
std::map<std::uint32_t, std::pair<float, float>> Document::text_box_sizes(const std::set<std::uint32_t>& ids) const {
    std::map<std::uint32_t, std::pair<float, float>> out;
    if (ids.empty())
        return out;
    // Every paragraph, at any table depth: a box is sized by whatever shape
    // shows it, however deep its table sits.
    auto visit = [&](const Paragraph& para) {
        for (const auto& obj : para.objects) {
            if (const auto* sh = obj.as<InlineObject::Shape>()) {
                if (sh->story && ids.count(*sh->story))
                    out.emplace(*sh->story, std::pair{sh->w, sh->h});
            } else if (const auto* g = obj.as<InlineObject::Group>()) {
                // A shape inside a group takes its size from the group's rectangles, laid out at
                // the group's own width and height. These sizes are clamped to 0..4000, while
                // those of a shape outside a group are passed on as stored.
                for (const auto& r : obj.group_rects(0, 0, g->w, g->h)) {
                    const auto* m = r.obj ? r.obj->as<InlineObject::Shape>() : nullptr;
                    if (m && m->story && ids.count(*m->story))
                        out.emplace(*m->story, std::pair{std::clamp(r.w, 0.0f, 4000.0f),
                                                         std::clamp(r.h, 0.0f, 4000.0f)});
                }
            }
        }
    };
    for (const StoryRef story : stories_in_order(*this))
        if (const Blocks* blocks = this->story(story))
            for (const auto& b : *blocks)
                for_each_para(*b, visit);
    return out;
}

// Finds the first place whose object shows the box. The box's own story is skipped, so the answer
// lies outside the box itself. The position returned belongs to the story that holds the object,
// and a box that no object shows gives nothing.
std::optional<Pos> Document::text_box_anchor(std::uint32_t id) const {
    for (const StoryRef story : stories_in_order(*this, id))
        for (const Path& path : para_paths(story)) {
            const Paragraph* para = para_at(Pos{story, path, 0});
            // A path that leads to no paragraph, or an offset without an object, is passed over
            // and the search goes on.
            if (!para)
                continue;
            for (const std::size_t off : para->object_offsets()) {
                const InlineObject* obj = para->object_at(off);
                if (!obj)
                    continue;
                const auto boxes = obj->text_boxes();
                if (std::find(boxes.begin(), boxes.end(), id) != boxes.end())
                    return Pos{story, path, off + 3};
            }
        }
    return std::nullopt;
}

} // namespace scribola_doc
