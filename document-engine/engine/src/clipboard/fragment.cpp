// Documents read from the clipboard (HTML, RTF) become fragments that fit the
// session's document: their media, list definitions, missing styles and
// revision records move into it, and every reference in the pasted blocks is
// renumbered to match; pictures wider than the text column shrink to it.
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>

#include "scribola_doc/fragment.hpp"
#include "scribola_engine/paste.hpp"
#include "scribola_engine/session.hpp"

namespace scribola_engine::cmd::paste {

namespace {

using scribola_doc::Block;
using scribola_doc::Document;
using scribola_doc::InlineObject;
using scribola_doc::Paragraph;

constexpr std::size_t MAX_TABLE_REMAP_DEPTH = 64;
constexpr float MIN_PICTURE_LIMIT = 36, MAX_PICTURE_LIMIT = 4000, MIN_TEXT_WIDTH = 18;

std::uint32_t saturating_add(std::uint32_t a, std::uint64_t b) {
    const std::uint64_t sum = a + b;
    return sum > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(sum);
}

// The ids a paste gives the source's pictures, lists and list instances.
struct Renumbering {
    std::map<std::string, std::string> media;
    std::map<std::uint32_t, std::uint32_t> lists;
    std::map<std::uint32_t, std::uint32_t> instances;
    RevisionMap revision;
};

void move_media(Document& dst, const Document& src, Renumbering& r) {
    for (const auto& [id, bytes] : src.media) {
        const std::size_t dot = id.rfind('.');
        const std::string ext = dot == std::string::npos ? "png" : id.substr(dot + 1);
        r.media.emplace(id, dst.add_media(bytes, ext));
    }
}

void move_lists(Document& dst, const Document& src, Renumbering& r) {
    // Nothing to bring: the destination's numbering stays shared.
    if (src.numbering->abstracts.empty() && src.numbering->nums.empty())
        return;
    auto& abstracts = dst.numbering.mut().abstracts;
    std::uint32_t next_list = 0;
    for (const auto& a : abstracts)
        next_list = std::max(next_list, saturating_add(a.id, 1));
    for (std::size_t k = 0; k < src.numbering->abstracts.size(); ++k) {
        auto copy = src.numbering->abstracts[k];
        const std::uint32_t id = saturating_add(next_list, k);
        r.lists.emplace(copy.id, id);
        copy.id = id;
        abstracts.push_back(std::move(copy));
    }
    auto& nums = dst.numbering.mut().nums;
    std::uint32_t next_num = 1;
    if (!nums.empty()) {
        next_num = 0;
        for (const auto& n : nums)
            next_num = std::max(next_num, saturating_add(n.id, 1));
    }
    for (std::size_t k = 0; k < src.numbering->nums.size(); ++k) {
        auto copy = src.numbering->nums[k];
        const std::uint32_t id = saturating_add(next_num, k);
        r.instances.emplace(copy.id, id);
        copy.id = id;
        if (auto it = r.lists.find(copy.abstract_id); it != r.lists.end())
            copy.abstract_id = it->second;
        nums.push_back(std::move(copy));
    }
}

void move_missing_styles(Document& dst, const Document& src) {
    for (const auto& style : src.styles->styles)
        if (!dst.styles->get(style.id))
            dst.styles.mut().upsert(style);
}

void move_revisions(Document& dst, const Document& src, Renumbering& r) {
    const std::uint32_t offset =
        static_cast<std::uint32_t>(std::min<std::size_t>(dst.revisions->size(), UINT32_MAX));
    const std::size_t count = src.revisions->size();
    if (count != 0) {
        auto& revisions = dst.revisions.mut();
        revisions.insert(revisions.end(), src.revisions->begin(), src.revisions->end());
    }
    r.revision = [offset, count](std::uint32_t n) -> std::optional<std::uint32_t> {
        if (n >= count)
            return std::nullopt;
        const std::uint64_t moved = std::uint64_t{n} + offset;
        if (moved > UINT32_MAX)
            return std::nullopt;
        return static_cast<std::uint32_t>(moved);
    };
}

// The narrowest text column of the destination bounds the width of a pasted
// inline picture.
float picture_width_limit(const Document& dst) {
    float limit = std::numeric_limits<float>::infinity();
    for (const auto& [_, sec] : dst.sections()) {
        const float w = std::max(MIN_TEXT_WIDTH,
                                 sec->page_w - sec->margin_left - sec->margin_right - sec->gutter);
        limit = std::min(limit, w);
    }
    return std::clamp(limit, MIN_PICTURE_LIMIT, MAX_PICTURE_LIMIT);
}

void shrink_pictures(Paragraph& p, float limit) {
    bool changed = false;
    for (InlineObject& o : p.objects) {
        auto* img = o.as<InlineObject::Image>();
        if (!img || img->float_.wrap != scribola_doc::wrap::WrapMode::Inline || !std::isfinite(img->w) || img->w <= limit)
            continue;
        img->h = std::max(1.0f, img->h * (limit / img->w));
        img->w = limit;
        changed = true;
    }
    if (changed)
        p.touch();
}

// A revision mark renumbered; dropped when it has no place.
void remap_mark(std::optional<std::uint32_t>& mark, const RevisionMap& map) {
    if (mark)
        mark = map(*mark);
}

// A change record whose revision has no place is dropped whole.
template <class Change> void remap_change(scribola_doc::Boxed<Change>& change, const RevisionMap& map) {
    if (!change)
        return;
    if (auto n = map(change->rev))
        change->rev = *n;
    else
        change.reset();
}

void remap_char_marks(scribola_doc::CharProps& c, const RevisionMap& map) {
    remap_mark(c.ins, map);
    remap_mark(c.del, map);
    if (c.rare->fmt_change)
        remap_change(c.rare.mut().fmt_change, map);
}

void renumber_para(Paragraph& p, const Renumbering& r) {
    if (p.props.numbering && p.props.numbering->num != 0) {
        auto it = r.instances.find(p.props.numbering->num);
        p.props.numbering->num = it == r.instances.end() ? 0 : it->second;
    }
    for (auto& run : p.runs)
        remap_char_marks(run.props, r.revision);
    remap_char_marks(p.mark, r.revision);
    remap_change(p.props.fmt_change, r.revision);
    remap_change(p.props.num_change, r.revision);
    for (InlineObject& o : p.objects)
        if (auto* img = o.as<InlineObject::Image>())
            if (auto it = r.media.find(img->media); it != r.media.end())
                img->media = it->second;
    // Its lists, marks and pictures may now name other records than under
    // the stamp it came with: what was laid out under that stamp is stale.
    p.touch();
}

// A section break inside pasted content keeps no header or footer of the source.
void drop_header_refs(Paragraph& p) {
    if (!p.section)
        return;
    p.section->headers = {};
    p.section->footers = {};
    p.section->title_page = false;
    p.touch();
}

// The references of pasted blocks renumbered: lists, revisions, media.
void renumber_block(Block& b, const Renumbering& r) {
    visit_paras_mut(b, 0, [&](Paragraph& p) { renumber_para(p, r); });
    remap_table_revisions(b, 0, r.revision);
}

// The passes over the pasted blocks: picture widths, renumbering, table
// changes, section breaks.
void fit_blocks(Block& b, const Renumbering& r, float limit) {
    visit_paras_mut(b, 0, [&](Paragraph& p) { shrink_pictures(p, limit); });
    renumber_block(b, r);
    visit_paras_mut(b, 0, drop_header_refs);
}

} // namespace

void remap_table_revisions(Block& block, std::size_t depth, const RevisionMap& map) {
    if (depth > MAX_TABLE_REMAP_DEPTH)
        return;
    scribola_doc::Table* t = block.table();
    if (!t)
        return;
    remap_change(t->props.fmt_change, map);
    for (scribola_doc::Row& row : t->rows) {
        // Rows and cells carry deletion marks of their own (so that accepting
        // a tracked table deletion removes them): those point at revision
        // records too and are renumbered like the formatting changes.
        remap_change(row.props.fmt_change, map);
        remap_mark(row.props.del, map);
        for (scribola_doc::Cell& cell : row.cells) {
            remap_change(cell.props.fmt_change, map);
            remap_mark(cell.props.del, map);
            for (std::size_t i = 0; i < cell.blocks.size(); ++i)
                if (cell.blocks[i]->is_table())
                    remap_table_revisions(cell.blocks[i].make_mut(), depth + 1, map);
        }
    }
}

scribola_doc::edit::Fragment fragment_from_doc(Session& s, Document source, bool fit_pictures) {
    Document& dst = s.document;
    Renumbering r;
    move_media(dst, source, r);
    move_lists(dst, source, r);
    move_missing_styles(dst, source);
    move_revisions(dst, source, r);

    // The whole body, with the text boxes its drawings show (nested ones
    // too); a box nothing shows stays behind, as pasted it would be a story
    // that nothing in the document shows or can reach.
    scribola_doc::edit::Fragment f = source.body_fragment();
    const float limit = fit_pictures ? picture_width_limit(dst) : std::numeric_limits<float>::infinity();
    for (Block& b : f.blocks)
        fit_blocks(b, r, limit);
    // Text boxes take the same renumbering, so that their marks and lists
    // point at the moved records; their pictures keep the size the box
    // gives them.
    for (auto& [id, part] : f.parts)
        for (std::size_t i = 0; i < part.blocks.size(); ++i)
            renumber_block(part.blocks[i].make_mut(), r);
    return f;
}

} // namespace scribola_engine::cmd::paste
