// Floating objects of body paragraphs: anchored against the page, wrapped
// around by the page's text, recorded on the page with their text boxes.
#include "floats_para.hpp"
#include "scribola_doc/object_helpers.hpp"
#include "../page/notes_lines.hpp"
#include "../page/page_ops.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <set>

#include "scribola_doc/document.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_doc/section.hpp"
#include "scribola_geom/spin.hpp"
#include "scribola_layout/cache.hpp"
#include "scribola_layout/display.hpp"
#include "scribola_layout/flow.hpp"
#include "scribola_layout/outline.hpp"

namespace scribola_layout::floats {

// The numbering state a chain's text is laid out from: its equations' count
// and what its fields and notes ask of the pass.
struct ChainState {
    std::uint32_t equation_number = 0;
    std::uint8_t uses_page_count = 0;
    std::uint64_t notes = 0;
    static ChainState of(const fields::FieldCtx &ctx) {
        return {ctx.equation_number, ctx.uses_page_count, ctx.notes};
    }
    void set(fields::FieldCtx &ctx) const {
        ctx.equation_number = equation_number, ctx.uses_page_count = uses_page_count, ctx.notes = notes;
    }
};

// A chain's text laid out at one width, kept while its story's blocks and the
// page the fields show stay the same.
struct ChainFlows {
    struct Entry {
        std::uint32_t head = 0;
        std::uint8_t view = 0;
        std::uint32_t depth = 0;
        float width = 0;
        fields::PageContext page;
        scribola_doc::Blocks blocks; // held, so that a changed story never matches
        std::vector<Placed> items;
        ChainState from; // the state its layout started from
    };
    std::vector<Entry> entries;
};

void text_box_chain_index(TextBoxChainIndex &index, const scribola_doc::Document &doc) {
    if (index.built) return;
    index.built = true;
    if (std::none_of(doc.parts.begin(), doc.parts.end(), [](const auto &e) { return e.second.next && *e.second.next; }))
        return;
    index.chains = doc.text_box_chains();
    index.places.clear();
    for (std::size_t c = 0; c < index.chains.size(); ++c)
        for (std::size_t i = 0; i < index.chains[c].size(); ++i) index.places[index.chains[c][i]] = {c, i};
}

namespace {

bool same_blocks(const scribola_doc::Blocks &a, const scribola_doc::Blocks &b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const auto &x, const auto &y) {
               return x.get() == y.get();
           });
}

// The chain's text at width `cw`, laid out once for the page being built.
const std::vector<Placed> &chain_text(fields::FieldCtx &ctx, std::uint32_t head, const scribola_doc::Part &part,
                                      float cw, std::uint8_t view, std::uint32_t depth) {
    if (!ctx.chain_flows) ctx.chain_flows = std::make_shared<ChainFlows>();
    auto &entries = ctx.chain_flows->entries;
    // The same text at another width is the same text: it numbers its
    // equations and notes from where the chain's first layout did, and the
    // context keeps what that first layout left.
    const ChainFlows::Entry *first = nullptr;
    for (const auto &e : entries) {
        if (e.head != head || e.view != view || e.depth != depth || e.page != ctx.page ||
            !same_blocks(e.blocks, part.blocks))
            continue;
        if (e.width == cw) return e.items;
        if (!first) first = &e;
    }
    const ChainState now = ChainState::of(ctx);
    const std::optional<ChainState> from = first ? std::optional(first->from) : std::nullopt;
    // A few chains at a time: the oldest go first.
    if (entries.size() >= 64) entries.erase(entries.begin());
    ChainFlows::Entry e{head, view, depth, cw, ctx.page, part.blocks, {}, from.value_or(now)};
    if (from) from->set(ctx);
    e.items = layout_float_body(ctx, scribola_doc::StoryRef::part(head), cw, part.blocks, view, depth);
    if (from) now.set(ctx);
    entries.push_back(std::move(e));
    return entries.back().items;
}

using scribola_doc::para::Float;
using scribola_doc::para::InlineObject;
using scribola_doc::para::WrapMode;

float fp_fin(float v) { return std::isfinite(v) ? v : 0.0f; }
float fp_size(float v) { return std::isfinite(v) && v > 0 ? v : 0.0f; }

const scribola_doc::Part *text_box_part(const scribola_doc::Document &doc, std::uint32_t id) {
    const auto it = doc.parts.find(id);
    return it == doc.parts.end() || it->second.kind != scribola_doc::PartKind::TextBox ? nullptr : &it->second;
}

// The boxes of the chain holding `story`, first box first; the box alone
// when it is in no chain (a loop no box leads into is none). A context made
// outside a pass gets its own index on first use.
std::vector<std::uint32_t> chain_of(fields::FieldCtx &ctx, std::uint32_t story) {
    if (!ctx.chain_index) {
        auto index = std::make_shared<TextBoxChainIndex>();
        if (ctx.document) text_box_chain_index(*index, *ctx.document);
        ctx.chain_index = std::move(index);
    }
    const auto &index = *ctx.chain_index;
    const auto it = index.places.find(story);
    if (it == index.places.end()) return {story};
    return index.chains[it->second.first];
}

std::array<float, 4> insets_of(const scribola_doc::Part &part) {
    std::array<float, 4> in{7.2f, 3.6f, 7.2f, 3.6f}; // left, top, right, bottom
    if (part.inset)
        for (int k = 0; k < 4; ++k) in[k] = float(std::min<std::uint32_t>((*part.inset)[k], 20116800u)) / 12700.0f;
    return in;
}

// A place in a story's text: a paragraph and a byte in it.
struct Cut {
    Path path;
    std::uint64_t byte = 0;
};

// The share of a laid-out story from `from` on (moved up to start at 0) and
// where the next box takes over: the topmost line reaching below `height`.
std::pair<std::vector<Placed>, std::optional<Cut>> share(std::vector<Placed> items, const std::optional<Cut> &from,
                                                         float height) {
    float start = 0;
    if (from) {
        bool found = false;
        for (const auto &it : items)
            if (const auto *l = std::get_if<Placed::Lines>(&it.v); l && l->layout && l->path == from->path) {
                const auto &lines = l->layout->lines;
                for (auto i = l->first; i < l->end && i < lines.size(); ++i)
                    if (lines[i].start_offset <= from->byte && from->byte < std::max(lines[i].end_offset, lines[i].start_offset + 1)) {
                        start = l->y + lines[i].top - lines[l->first].top;
                        found = true;
                        break;
                    }
                if (found) break;
            }
        if (!found) return {{}, std::nullopt};
    }
    std::vector<Placed> out;
    for (auto &it : items) {
        if (auto *l = std::get_if<Placed::Lines>(&it.v)) {
            if (!l->layout || l->end <= l->first || l->end > l->layout->lines.size()) continue;
            const auto &lines = l->layout->lines;
            const float top0 = lines[l->first].top;
            auto i = l->first;
            while (i < l->end && l->y + lines[i].top - top0 < start - 0.5f) ++i;
            if (i == l->end) continue;
            l->y += lines[i].top - top0;
            l->first = i;
        } else if (pageflow::extent(it).first < start - 0.5f) {
            continue;
        }
        it.offset(0, -start);
        out.push_back(std::move(it));
    }
    std::optional<Cut> next;
    float cut_y = 0;
    for (const auto &it : out)
        if (const auto *l = std::get_if<Placed::Lines>(&it.v)) {
            const auto &lines = l->layout->lines;
            const float top0 = lines[l->first].top;
            for (auto i = l->first; i < l->end; ++i) {
                const float top = l->y + lines[i].top - top0;
                if (top + lines[i].height > height + 0.5f) {
                    if (!next || top < cut_y) next = Cut{l->path, lines[i].start_offset}, cut_y = top;
                    break;
                }
            }
        }
    // Cut just above the line the next box starts with, so that no line
    // shows in two boxes.
    return {clip_text_box(std::move(out), next ? cut_y - 0.5f : height), next};
}

} // namespace

bool in_chain(fields::FieldCtx &ctx, std::uint32_t story) { return chain_of(ctx, story).size() > 1; }

std::vector<Anchored> register_floats(PassCtx &pass, PageFlow &flow, const scribola_doc::para::Paragraph &p,
                                      std::size_t block, std::size_t keep, float col_x, float col_w, float anchor_y) {
    std::vector<Anchored> out;
    if (flow.continuous || !pass.doc || flow.pages.empty()) return out;
    flow.floats.resize(std::min(flow.floats.size(), std::max(keep, flow.prev_float_count)));
    const std::size_t page = flow.pages.size() - 1;
    const std::vector<std::tuple<std::size_t, std::size_t, FloatInfo>> *prev = nullptr;
    if (flow.prev_floats)
        if (const auto it = flow.prev_floats->find(page); it != flow.prev_floats->end()) prev = &it->second;
    AnchorArea area;
    area.page = flow.section_props;
    area.page_flags = flow.page_number % 2 == 1 ? 1u : 0u;
    area.kind = pass.mirror ? 1 : 0;
    const auto offsets = p.object_offsets();
    const auto kept_out = object_visibility(*pass.doc, p, nullptr, pass.fields.view.show_hidden,
                                               pass.fields.hide_deletions != 0, pass.fields.hide_moves != 0);
    for (std::size_t k = 0; k < p.objects.size(); ++k) {
        float w = 0, h = 0;
        const Float *f = scribola_doc::para::placement_of(p.objects[k], w, h);
        if (!f || f->wrap == WrapMode::Inline || f->hidden) continue;
        if (k < kept_out.size() && kept_out[k]) continue;
        auto rect = anchor_position(area, *f, col_x, col_w, anchor_y, w, h);
        std::vector<std::pair<float, float>> outline;
        if (pass.fields.cache)
            if (auto o = picture_wrap_outline(pass.doc->media, *pass.fields.cache, p.objects[k]); o && *o) outline = **o;
        FloatInfo wrap = contour_for(rect[0], rect[1], rect[2], rect[3], *f, outline);
        // Once float places are final, a float that would start above its
        // paragraph (which is not at the column top) keeps the place the
        // previous pass gave it when that covers this one, else starts at
        // the paragraph's top.
        const bool below_top = flow.column > 0 || anchor_y > flow.column_top + 0.5f;
        if (flow.floats_final && below_top && wrap.no_beside != 2 && wrap.y < anchor_y - 0.5f) {
            const FloatInfo *old = nullptr;
            if (prev)
                for (const auto &e : *prev)
                    if (std::get<0>(e) == block && std::get<1>(e) == k) old = &std::get<2>(e);
            bool kept = old && wrap_covers(*old, wrap);
            if (old && !kept) {
                auto moved = rect;
                moved[0] += old->x - wrap.x, moved[1] += old->y - wrap.y;
                const FloatInfo again = contour_for(moved[0], moved[1], moved[2], moved[3], *f, outline);
                if (again.no_beside != 2 && wrap_covers(*old, again)) rect = moved, wrap = again, kept = true;
            }
            if (!kept) {
                rect[1] += anchor_y - wrap.y;
                wrap = contour_for(rect[0], rect[1], rect[2], rect[3], *f, outline);
            }
        }
        Anchored a;
        a.object = k;
        a.offset = k < offsets.size() ? offsets[k] : 0;
        a.rect = rect;
        a.anchor_x = col_x, a.anchor_y = anchor_y;
        a.behind = f->wrap == WrapMode::BehindText;
        out.push_back(a);
        if (wrap.no_beside == 2) continue;
        // The paragraph may have been tried in another column or page before
        // (a rolled-back placement): only where it stays counts.
        std::erase_if(pass.placed_floats, [&](const auto &e) { return std::get<0>(e) == block && std::get<1>(e) == k; });
        // The next pass needs a float's place only where text laid out before
        // its anchor can meet it: above the anchor's top or outside its
        // column. Remembered there, a float wholly below its anchor only kept
        // text away from where it was, when its anchor had moved on.
        const bool before_anchor = wrap.y < anchor_y - 0.5f || rect[0] < col_x - 0.5f ||
                                   rect[0] + rect[2] > col_x + col_w + 0.5f;
        if (before_anchor) pass.placed_floats.emplace_back(block, k, page, wrap);
        std::optional<std::size_t> at;
        if (prev)
            for (std::size_t i = 0; i < prev->size(); ++i)
                if (std::get<0>((*prev)[i]) == block && std::get<1>((*prev)[i]) == k) at = i;
        if (at && *at < flow.prev_float_count && *at < flow.floats.size()) flow.floats[*at] = wrap;
        else flow.floats.push_back(wrap);
    }
    return out;
}

std::vector<contour::WrapObstacle> page_exclusions(const PageFlow &flow, std::span<const FloatInfo> footer, float x,
                                                   float y) {
    if (footer.empty()) return local_obstacles(flow.floats, x, y);
    std::vector<FloatInfo> all(footer.begin(), footer.end());
    all.insert(all.end(), flow.floats.begin(), flow.floats.end());
    return local_obstacles(all, x, y);
}

std::vector<std::pair<std::array<float, 4>, const InlineObject *>>
group_members(const InlineObject &group, float x, float y, float w, float h) {
    std::vector<std::pair<std::array<float, 4>, const InlineObject *>> out;
    for (const auto &r : group.group_rects(x, y, w, h)) {
        if (!r.obj) continue;
        if (const Float *f = scribola_doc::para::placement_of(*r.obj); f && f->hidden) continue;
        out.push_back({{fp_fin(r.x), fp_fin(r.y), fp_size(r.w), fp_size(r.h)}, r.obj});
    }
    return out;
}

std::vector<std::pair<std::uint32_t, std::array<float, 4>>>
text_box_rects(const scribola_doc::Document &doc, const InlineObject &object, const std::array<float, 4> &rect) {
    std::vector<std::pair<std::uint32_t, std::array<float, 4>>> out;
    if (const auto *s = object.as<InlineObject::Shape>()) {
        if (s->story && text_box_part(doc, *s->story)) out.emplace_back(*s->story, rect);
        return out;
    }
    const auto *g = object.as<InlineObject::Group>();
    if (!g) return out;
    // The members stand in the group unturned; a turned group carries each
    // member's centre round its own, the member keeping its size.
    const auto turn = g->float_.spin();
    const scribola_geom::Spin spin{turn.angle, turn.flip_h, turn.flip_v};
    const float cx = rect[0] + rect[2] / 2, cy = rect[1] + rect[3] / 2;
    for (const auto &[r, member] : group_members(object, rect[0], rect[1], rect[2], rect[3])) {
        const auto *s = member->as<InlineObject::Shape>();
        if (!s || !s->story || !text_box_part(doc, *s->story)) continue;
        const auto [mx, my] = spin.apply(cx, cy, r[0] + r[2] / 2, r[1] + r[3] / 2);
        out.emplace_back(*s->story, std::array{fp_fin(mx - r[2] / 2), fp_fin(my - r[3] / 2), r[2], r[3]});
    }
    return out;
}

void place_inline_objects(fields::FieldCtx &ctx, std::vector<Placed> &out, scribola_doc::StoryRef story,
                          const Path &path, const scribola_doc::para::Paragraph &p, const para::ParaLayout &layout,
                          std::size_t first, std::size_t end, float x, float y, std::array<float, 2> anchor,
                          std::uint8_t view, std::uint32_t depth) {
    if (!ctx.document) return;
    auto shown = [](const InlineObject &o) -> const Float * {
        const Float *f = scribola_doc::para::placement_of(o);
        return f && f->wrap == WrapMode::Inline && !f->hidden ? f : nullptr;
    };
    if (std::none_of(p.objects.begin(), p.objects.end(), [&](const InlineObject &o) { return shown(o); })) return;
    const auto &doc = *ctx.document;
    for (const auto &fr : display::inline_frames(p, layout, first, end, x, y)) {
        const InlineObject &obj = p.objects[fr.object];
        const Float *f = shown(obj);
        if (!f) continue;
        const auto turn = f->spin();
        Placed::Object rec{.path = path,
                           .story = story,
                           .rot = turn.angle,
                           .x = fr.box.x,
                           .y = fr.box.y,
                           .w = fr.box.width,
                           .h = fr.box.height,
                           .anchor_x = anchor[0],
                           .anchor_y = anchor[1],
                           .offset = text_offset(fr.offset),
                           .wrap_text = std::uint8_t(f->wrap),
                           .flip_h = turn.flip_h,
                           .flip_v = turn.flip_v};
        rec.in_line = true;
        // A turned shape's frame is its unturned one: the text is laid out
        // there, and the display list turns it about the frame's centre with
        // the shape.
        std::vector<Placed> items;
        if (const auto *s = obj.as<InlineObject::Shape>(); s && s->story && text_box_part(doc, *s->story)) {
            rec.text_box = true, rec.story_id = chain_of(ctx, *s->story).front();
            items = text_box_items(ctx, *s->story, fr.box.x, fr.box.y, fr.box.width, fr.box.height, view, depth);
        }
        rec.span = std::uint16_t(std::min<std::size_t>(items.size(), UINT16_MAX));
        out.push_back({rec});
        for (auto &it : items) out.push_back(std::move(it));
    }
}

std::vector<Placed> floating_box_content(fields::FieldCtx &ctx, const InlineObject &object, Placed::Object &record,
                                         std::uint8_t view, std::uint32_t depth) {
    std::vector<Placed> content;
    if (!ctx.document) return content;
    const auto &doc = *ctx.document;
    for (const auto &[story, r] : text_box_rects(doc, object, {record.x, record.y, record.w, record.h})) {
        if (!record.text_box) record.text_box = true, record.story_id = chain_of(ctx, story).front();
        auto in_box = text_box_items(ctx, story, r[0], r[1], r[2], r[3], view, depth);
        for (auto &c : in_box) content.push_back(std::move(c));
    }
    record.span = std::uint16_t(std::min<std::size_t>(content.size(), UINT16_MAX));
    return content;
}

void place_anchored(PassCtx &pass, PageFlow &flow, const scribola_doc::para::Paragraph &p, std::size_t block,
                    const std::vector<Anchored> &objects) {
    if (objects.empty() || flow.pages.empty() || !pass.doc) return;
    auto &items = flow.pages.back().items;
    const Path path{std::uint32_t(std::min<std::size_t>(block, UINT32_MAX))};
    // Each object's share: its z-order and its items behind and in front of
    // the text. An object without a z-order stands with the highest one
    // before it, so it keeps its place after that object.
    struct Share {
        std::uint32_t z = 0;
        std::vector<Placed> behind, front;
    };
    std::vector<Share> shares;
    std::uint32_t top_z = 0;
    for (const auto &a : objects) {
        float w = 0, h = 0;
        const Float *f = scribola_doc::para::placement_of(p.objects[a.object], w, h);
        if (!f) continue;
        Placed::Object rec{.path = path,
                           .story = scribola_doc::StoryRef::body(),
                           .rot = f->spin().angle,
                           .x = a.rect[0],
                           .y = a.rect[1],
                           .w = a.rect[2],
                           .h = a.rect[3],
                           .anchor_x = a.anchor_x,
                           .anchor_y = a.anchor_y,
                           .offset = text_offset(a.offset),
                           .wrap_text = std::uint8_t(f->wrap),
                           .flip_h = f->flip_h,
                           .flip_v = f->flip_v};
        auto content = floating_box_content(pass.fields, p.objects[a.object], rec, pass.view);
        if (f->z != 0) top_z = std::max(top_z, f->z);
        Share share;
        share.z = f->z != 0 ? f->z : top_z;
        auto &to = a.behind ? share.behind : share.front;
        to.push_back({rec});
        for (auto &c : content) to.push_back(std::move(c));
        shares.push_back(std::move(share));
    }
    std::stable_sort(shares.begin(), shares.end(), [](const Share &x, const Share &y) { return x.z < y.z; });
    // Behind the text: after what earlier paragraphs of the page put there,
    // before the page's text.
    const std::size_t base = flow.page_item_base.empty() ? 0 : flow.page_item_base.back();
    std::size_t at = std::min(flow.first_item + base, items.size());
    for (auto &sh : shares) {
        items.insert(items.begin() + std::ptrdiff_t(at), std::make_move_iterator(sh.behind.begin()),
                     std::make_move_iterator(sh.behind.end()));
        at += sh.behind.size();
        // The page counts what came in at the head of its content.
        if (!flow.page_item_base.empty()) flow.page_item_base.back() += sh.behind.size();
    }
    for (auto &sh : shares)
        for (auto &f : sh.front) items.push_back(std::move(f));
}

void stack_objects(const scribola_doc::Document &doc, std::vector<Placed> &items) {
    struct Group {
        std::size_t from = 0, to = 0;
        std::uint32_t z = 0;
        bool behind = false;
    };
    std::vector<Group> groups;
    std::uint32_t top_z = 0;
    for (std::size_t i = 0; i < items.size();) {
        const auto *o = std::get_if<Placed::Object>(&items[i].v);
        if (!o) {
            ++i;
            continue;
        }
        const std::size_t to = i + 1 + std::min<std::size_t>(o->span, items.size() - i - 1);
        if (o->in_line) {
            i = to;
            continue;
        }
        const Float *f = nullptr;
        if (const auto *b = doc.block(o->story, scribola_doc::Path(o->path)))
            if (const auto *p = b->para())
                if (const auto *obj = p->object_at(o->offset)) f = scribola_doc::para::placement_of(*obj);
        if (f) {
            if (f->z != 0) top_z = std::max(top_z, f->z);
            groups.push_back({i, to, f->z != 0 ? f->z : top_z, f->wrap == WrapMode::BehindText});
        }
        i = to;
    }
    if (groups.empty()) return;
    std::vector<Group> behind, front;
    for (const auto &g : groups) (g.behind ? behind : front).push_back(g);
    const auto by_z = [](const Group &a, const Group &b) { return a.z < b.z; };
    std::stable_sort(behind.begin(), behind.end(), by_z);
    std::stable_sort(front.begin(), front.end(), by_z);
    // The page's decorations (its border and column rules) come first; the
    // objects behind the text go right after them.
    std::size_t head = 0;
    while (head < items.size() && head < groups.front().from && std::holds_alternative<Placed::Rule>(items[head].v))
        ++head;
    std::vector<Placed> out;
    out.reserve(items.size());
    std::size_t next = 0; // the next group of the list's own order
    auto stay = [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k) {
            while (next < groups.size() && groups[next].to <= k) ++next;
            if (next < groups.size() && groups[next].from <= k) {
                k = groups[next].to - 1;
                continue;
            }
            out.push_back(std::move(items[k]));
        }
    };
    auto take = [&](const std::vector<Group> &list) {
        for (const auto &g : list)
            for (std::size_t k = g.from; k < g.to; ++k) out.push_back(std::move(items[k]));
    };
    stay(0, head);
    take(behind);
    stay(head, items.size());
    take(front);
    items = std::move(out);
}

std::vector<Placed> text_box_items(fields::FieldCtx &ctx, std::uint32_t story, float x, float y, float w, float h,
                                   std::uint8_t view, std::uint32_t depth) {
    if (!ctx.document) return {};
    const auto &doc = *ctx.document;
    const auto *part = text_box_part(doc, story);
    if (!part) return {};
    const auto chain = chain_of(ctx, story);
    const auto *head = text_box_part(doc, chain.front());
    if (!head || !ctx.boxes.enter(chain.front())) return {};
    // The other boxes' sizes, looked up in the document only for a chain.
    const auto sizes = chain.size() > 1 ? doc.text_box_sizes(std::set<std::uint32_t>(chain.begin(), chain.end()))
                                        : std::map<std::uint32_t, std::pair<float, float>>{};
    // The boxes of the chain up to this one, each with its own size; this
    // box's size is the one it is drawn at. The chain's text is laid out
    // once per width on a page.
    std::vector<Placed> mine;
    std::optional<Cut> from;
    float content_h = 0;
    for (std::size_t k = 0; k < chain.size(); ++k) {
        const auto *bp = text_box_part(doc, chain[k]);
        const bool here = chain[k] == story;
        std::optional<std::pair<float, float>> size;
        if (here) size = std::pair(w, h);
        else if (const auto it = sizes.find(chain[k]); it != sizes.end())
            size = std::pair(fp_fin(it->second.first), fp_fin(it->second.second));
        if (!bp || !size) break;
        if (k > 0 && !from) break; // the text ended in an earlier box
        const auto in = insets_of(*bp);
        // Vertical boxes run their text along their height.
        const bool turned = bp->vert == "vert" || bp->vert == "vert270";
        const float across = size->first - in[0] - in[2], along = size->second - in[1] - in[3];
        const float cw = std::max(turned ? along : across, 12.0f);
        const float ch = std::max(turned ? across : along, 0.0f);
        auto [items, next] = share(chain_text(ctx, chain.front(), *head, cw, view, depth), from,
                                   bp->auto_fit && chain.size() == 1 ? 3.4e38f : ch);
        if (here) {
            mine = std::move(items);
            content_h = ch;
            break;
        }
        from = next;
    }
    ctx.boxes.leave();
    if (mine.empty()) return mine;
    const auto in = insets_of(*part);
    const float used = pageflow::items_bottom(mine);
    float off = 0;
    if (part->anchor == "center") off = std::max((content_h - used) / 2, 0.0f);
    else if (part->anchor == "bottom") off = std::max(content_h - used, 0.0f);
    x = fp_fin(x), y = fp_fin(y);
    for (auto &it : mine) {
        if (part->vert == "vert") it.turn(1, x + w - in[2] - off, y + in[1]);
        else if (part->vert == "vert270") it.turn(2, x + in[0] + off, y + h - in[3]);
        else it.offset(x + in[0], y + in[1] + off);
    }
    return mine;
}

} // namespace scribola_layout::floats

namespace scribola_layout {

std::vector<Placed> layout_float_body(fields::FieldCtx &ctx, scribola_doc::StoryRef story, float width,
                                      const scribola_doc::Blocks &blocks, std::uint8_t view, std::uint32_t depth) {
    const AnchorArea no_page{nullptr, 0, 0, 0, 2};
    if (view != ViewRead)
        return flow_blocks(ctx, story, blocks, {}, false, width, nullptr, depth + 1, no_page).placed;
    scribola_doc::Blocks read;
    for (const auto &b : blocks) {
        const auto *p = std::get_if<scribola_doc::Paragraph>(&b->v);
        if (!p) {
            read.push_back(b);
            continue;
        }
        scribola_doc::Paragraph copy = *p;
        for (auto &r : copy.runs) r.props.size = 12.0f;
        copy.touch();
        read.push_back(scribola_doc::BlockRef(scribola_doc::Block{std::move(copy)}));
    }
    return flow_blocks(ctx, story, read, {}, false, width, nullptr, depth + 1, no_page).placed;
}

std::vector<Placed> clip_text_box(std::vector<Placed> items, float content_height) {
    return notes::clip_placed(std::move(items), content_height);
}

} // namespace scribola_layout
