// Placing a paragraph line by line over columns and pages.
#include "page_ops.hpp"

#include <algorithm>
#include <cmath>

#include "scribola_doc/document.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_layout/cache.hpp"

namespace scribola_layout::pageflow {

void place_plain_paragraph(PassCtx &pass, PageFlow &flow, const scribola_doc::para::Paragraph &p,
                           std::size_t block, float body_top) {
    if (flow.pages.empty()) new_page(flow, block, body_top);
    auto &ctx = pass.fields;
    const auto sections = pass.counts.sections;
    auto set_page = [&] {
        ctx.page.page = flow.page_number;
        ctx.page.pages = pass.counts.total;
        ctx.page.section_pages = flow.section_index < sections.size() ? sections[flow.section_index] : 1;
        ctx.page.section = std::uint32_t(std::min<std::size_t>(flow.section_index + 1, UINT32_MAX));
    };
    auto column_width = [&] {
        return flow.column < flow.columns.size() ? flow.columns[flow.column].second : 18.0f;
    };
    auto column_x = [&] {
        const float x = flow.column < flow.columns.size() ? flow.columns[flow.column].first : 0.0f;
        return flow.pages.back().body.x + x;
    };
    set_page();
    ctx.record_page_count = pass.watch_page_count ? 1 : 0;
    const auto label = para_label(ctx, p);
    auto laid = pass.fields.cache->para(ctx, p, nullptr, {}, label, column_width());
    const auto &props = laid->props;

    if (props.page_break_before && !flow.at_page_top) {
        new_page(flow, block, body_top);
        set_page();
    }
    // Spacing against the previous paragraph: the larger of its space after
    // and this one's space before, none between contextual neighbours of one
    // style.
    float before = std::max(finite_or(props.space_before), 0.0f);
    float prev_after = flow.prev_style ? flow.prev_space_after : 0.0f;
    if (flow.prev_style && *flow.prev_style == props.style) {
        if (flow.prev_contextual) flow.y -= prev_after, before = std::max(before - prev_after, 0.0f), prev_after = 0;
        if (props.contextual_spacing) before = 0;
    }
    if (prev_after > 0) before = std::max(before - prev_after, 0.0f);
    if (flow.at_page_top && props.space_before_auto) before = 0;
    flow.y += before;

    float band_top = 0, band_bottom = 0;
    if (props.borders) {
        if (props.borders->top && props.borders->top->visible())
            band_top = finite_or(props.borders->top->width) + finite_or(props.borders->top->space);
        if (props.borders->bottom && props.borders->bottom->visible())
            band_bottom = finite_or(props.borders->bottom->width) + finite_or(props.borders->bottom->space);
    }
    flow.y += band_top;

    const std::size_t n = laid->lines.size();
    const Path path{std::uint32_t(block)};
    std::size_t first = 0;
    float piece_y = flow.y + (n ? std::max(finite_or(laid->lines.front().top), 0.0f) : 0.0f);
    auto emit = [&](std::size_t end, bool last) {
        if (end <= first) return;
        auto &items = flow.pages.back().items;
        place_lines(items, scribola_doc::StoryRef::body(), path, laid, first, end, column_x(), piece_y,
                    column_width(), first == 0 ? band_top : 0, last ? band_bottom : 0, 0);
        flow.at_page_top = false;
    };
    for (std::size_t i = 0; i < n; ++i) {
        const auto &line = laid->lines[i];
        const float h = std::max(finite_or(line.height), 0.0f);
        const float top = piece_y + (line.top - laid->lines[first].top);
        // A line that does not fit is still taken at the top of a column,
        // unless the column starts below the body top (a continuous section
        // under earlier text), where the next column or page has more room.
        const bool at_top = top <= flow.column_top + 0.01f && flow.column_top <= flow.pages.back().body.y + 0.01f;
        if (i > first && top + h > flow.bottom + 0.01f) {
            emit(i, false);
            flow.y = top;
            next_column(flow, block, body_top);
            first = i, piece_y = flow.y;
        } else if (i == first && !at_top && top + h > flow.bottom + 0.01f) {
            // Not even the first line fits here: the piece starts in the next column.
            next_column(flow, block, body_top);
            piece_y = flow.y;
        }
        const float line_bottom = piece_y + (line.top - laid->lines[first].top) + h;
        flow.y = line_bottom;
        if (line.ending == 2 && i + 2 == n && !flow.continuous &&
            laid->lines[n - 1].start_offset >= laid->lines[n - 1].end_offset) {
            // The empty line after a page break that ends the paragraph goes
            // with the break: the next page starts with the next block.
            emit(n, true);
            new_page(flow, block, body_top);
            flow.prev_style = props.style;
            flow.prev_space_after = 0;
            flow.prev_contextual = props.contextual_spacing;
            flow.prev_after_auto = props.space_after_auto;
            flow.prev_is_list = label.has_value();
            flow.last_para_end = std::tuple(flow.pages.size(), flow.column, flow.y);
            return;
        }
        if ((line.ending == 2 || line.ending == 3) && i + 1 <= n) {
            emit(i + 1, i + 1 == n);
            first = i + 1;
            if (line.ending == 2) {
                new_page(flow, block, body_top);
            } else {
                flow.column_break_page = flow.pages.size() - 1;
                next_column(flow, block, body_top);
            }
            piece_y = flow.y;
        }
    }
    emit(n, true);
    if (n == 0) flow.at_page_top = false;
    flow.y += band_bottom;
    const float after = std::max(finite_or(props.space_after), 0.0f);
    flow.y += after;
    flow.prev_style = props.style;
    flow.prev_space_after = after;
    flow.prev_contextual = props.contextual_spacing;
    flow.prev_after_auto = props.space_after_auto;
    flow.prev_is_list = label.has_value();
    flow.last_para_end = std::tuple(flow.pages.size(), flow.column, flow.y);
}

} // namespace scribola_layout::pageflow
