// Endnotes: each endnote story flowed at the cursor in turn, cut between
// lines where a column ends, opening columns and pages as needed.
#include "page_ops.hpp"
#include "scribola_layout/place.hpp"

#include <algorithm>
#include <cmath>

#include "scribola_doc/document.hpp"
#include "scribola_doc/section.hpp"

namespace scribola_layout {

namespace {

// Sets endnote stories into the running page flow. Each story is laid out once, at the width of
// the column it begins in, and its records are then shifted onto the page by `x` and `dy`. When a
// line would pass the flow's bottom, the lines before it are placed, the next column or page is
// opened and both shifts are taken anew. The cursor `flow.y` carries the position from one note to
// the next.
float en_fin(float v) { return std::isfinite(v) ? v : 0.0f; }

// The page x and the width of the flow's current column.
std::pair<float, float> en_column(const PageFlow &flow) {
    static const scribola_doc::section::SectionProps fallback;
    const auto &s = flow.section_props ? *flow.section_props : fallback;
    const float left = en_fin(s.margin_left) + en_fin(s.gutter);
    // Column boxes count from the left text edge, so margin and gutter are added to get page x.
    if (flow.column < flow.columns.size()) return {left + flow.columns[flow.column].first, flow.columns[flow.column].second};
    return {left, std::max(en_fin(s.page_w) - en_fin(s.margin_left) - en_fin(s.margin_right) - en_fin(s.gutter), 18.0f)};
}

} // namespace

void place_endnotes(PassCtx &pass, PageFlow &flow, std::span<const std::uint32_t> ids, std::size_t block) {
    if (!pass.doc) return;
    constexpr float eps = 0.01f;
    for (const auto id : ids) {
        const auto it = pass.doc->parts.find(id);
        if (it == pass.doc->parts.end() || it->second.kind != scribola_doc::PartKind::Endnote) continue;
        if (flow.pages.empty()) new_page(flow, block, flow.section_props ? en_fin(flow.section_props->margin_top) : 72.0f);
        const auto col = en_column(flow);
        float x = col.first, width = col.second;
        // The layout below is handed `pass.fields`, so the page's values must be in it first.
        pageflow::set_page_fields(pass, flow);
        const auto laid = flow_blocks(pass.fields, scribola_doc::StoryRef::part(id), it->second.blocks, {}, false,
                                      std::max(width, 1.0f), nullptr, 0, AnchorArea{nullptr, 0, 0, 0, 2});
        // Story y plus `dy` is page y; a cut moves what follows to the top
        // of the next column.
        float dy = flow.y, end_y = flow.y;
        // The shifts are captured by reference, so what is pushed after a cut lands in the new
        // column. Records held by a line do not count toward the note's end.
        auto push = [&](Placed item) {
            item.offset(x, dy);
            if (!item.line_held()) end_y = std::max(end_y, pageflow::extent(item).second);
            flow.pages.back().items.push_back(std::move(item));
        };
        for (const auto &item : laid.placed) {
            const auto *l = std::get_if<Placed::Lines>(&item.v);
            if (!l || !l->layout || l->end <= l->first || l->end > l->layout->lines.size()) {
                push(item);
                continue;
            }
            const auto &lines = l->layout->lines;
            const float top0 = lines[l->first].top;
            std::uint64_t from = l->first;
            float from_y = l->y;
            for (auto i = l->first; i < l->end; ++i) {
                const float story_top = l->y + (lines[i].top - top0);
                const float bottom = story_top + lines[i].height + dy;
                // A line already at the column top stays even when it is too tall, or it would
                // open column after column without ever fitting.
                if (bottom <= flow.bottom + eps || story_top + dy <= flow.column_top + eps) continue;
                if (i > from) {
                    Placed part = item;
                    auto &pl = std::get<Placed::Lines>(part.v);
                    pl.first = from, pl.end = i, pl.y = from_y;
                    push(std::move(part));
                }
                // `next_column` takes the old column's end from `flow.y` into the flow's maxima,
                // so it is set before the move.
                flow.y = end_y;
                pageflow::next_column(flow, block, flow.pages.back().body.y);
                std::tie(x, width) = en_column(flow);
                // With three 14 pt lines from `dy` 660, a bottom of 700 and a column top of 72,
                // the third line would end at 702. It is cut at story y 28, `dy` becomes 72 - 28 =
                // 44, and the line lands at 72.
                dy = flow.column_top - story_top;
                end_y = flow.y;
                from = i, from_y = story_top;
            }
            Placed part = item;
            auto &pl = std::get<Placed::Lines>(part.v);
            pl.first = from, pl.y = from_y;
            push(std::move(part));
        }
        flow.y = std::max(end_y, laid.height + dy);
        flow.max_bottom = std::max(flow.max_bottom, flow.y);
        flow.prev_style.reset();
        flow.prev_space_after = 0;
        flow.at_page_top = false;
        ++pass.placements;
    }
}

} // namespace scribola_layout
