// A paragraph's answers to the layout: min-content and max-content widths from Pango, and
// its height when wrapped at a width.
#include "layout.hpp"
#include "layout_internal.hpp"
#include "text_impl.hpp"

#include <cmath>

namespace gui {

using namespace layout_detail;

namespace {

// Widths at a hair above a measured one still hold its text on as many lines.
constexpr float kWrapSlack = 0.05f;

// The exact extent of a layout: its lines' widest logical extent and as many lines as it
// has at the line height given (the rounded-up size is for painting).
Size exact_size(const TextLayout& layout, const TextLayoutParams& p) {
    if (layout.exact_width >= 0) {
        float h = p.line_height > 0 ? p.line_height * float(layout.line_count) : layout.exact_height;
        return {layout.exact_width, h};
    }
    if (!layout.impl)
        return layout.size;
    TextImpl& impl = *layout.impl;
    if (impl.exact_width < 0) {
        PangoRectangle logical;
        pango_layout_get_extents(impl.layout, nullptr, &logical);
        impl.exact_width = float(logical.x + logical.width) / PANGO_SCALE;
        impl.exact_height = float(logical.height) / PANGO_SCALE;
    }
    float h = p.line_height > 0 ? p.line_height * float(layout.line_count) : impl.exact_height;
    return {impl.exact_width, h};
}

// The widest stretch of a one-line layout between two line-break opportunities, trailing
// white space left out: no narrower width can hold the text without breaking a word.
float longest_unbreakable(const TextLayout& line) {
    if (!line.impl)
        return 0;
    if (line.impl->min_content_width >= 0)
        return line.impl->min_content_width;
    PangoLayout* layout = line.impl->layout;
    int n_attrs = 0;
    const PangoLogAttr* attrs = pango_layout_get_log_attrs_readonly(layout, &n_attrs);
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    float widest = 0, segment_start = 0, ink_end = 0;
    int index = 0;
    do {
        PangoRectangle r;
        pango_layout_iter_get_char_extents(iter, &r);
        float x0 = float(r.x) / PANGO_SCALE, x1 = float(r.x + r.width) / PANGO_SCALE;
        if (index > 0 && index < n_attrs && attrs[index].is_line_break) {
            widest = std::max(widest, ink_end - segment_start);
            segment_start = x0;
            ink_end = x0;
        }
        if (index >= n_attrs || !attrs[index].is_white)
            ink_end = std::max(ink_end, x1);
        ++index;
    } while (pango_layout_iter_next_char(iter));
    pango_layout_iter_free(iter);
    line.impl->min_content_width = std::max(widest, ink_end - segment_start);
    return line.impl->min_content_width;
}

} // namespace

Size answer_paragraph(TextSystem& system, std::string_view text, std::span<const TextRun> runs,
                      const TextLayoutParams& params, bool wraps, std::optional<float> known_w,
                      float available_w, std::shared_ptr<const TextLayout>& one_line,
                      std::shared_ptr<const TextLayout>& wrapped, ParagraphAnswer& by) {
    // exact_size reads only the line height of the parameters, which wrapping leaves as it is.
    auto line_of = [&]() -> const TextLayout& {
        if (!one_line) {
            TextLayoutParams q = params;
            q.wrap_width.reset();
            one_line = layout_text(system, text, runs, q);
        }
        return *one_line;
    };
    if (!wraps || (!known_w && available_w == kInf)) {
        // One line: the max-content size, and all a text that does not wrap can be.
        by = ParagraphAnswer::OneLine;
        return exact_size(line_of(), params);
    }
    if (!known_w && available_w <= 0) {
        by = ParagraphAnswer::None;
        const TextLayout& line = line_of();
        // Truncated text can shrink away: its ellipsis takes what is left.
        float w = params.truncate && !params.line_clamp ? 0 : longest_unbreakable(line);
        return {w, exact_size(line, params).height};
    }
    TextLayoutParams p = params;
    p.wrap_width = (known_w ? *known_w : available_w) + kWrapSlack;
    // A left-aligned paragraph whose one line fits is that line: no second layout.
    if (one_line && params.align == TextAlign::Left && !params.truncate && !params.line_clamp) {
        Size one = exact_size(*one_line, params);
        if (one.width <= *p.wrap_width) {
            by = ParagraphAnswer::OneLine;
            return one;
        }
    }
    by = ParagraphAnswer::Wrapped;
    wrapped = layout_text(system, text, runs, p);
    return exact_size(*wrapped, p);
}

Size measure_paragraph(TextSystem& system, std::string_view text, std::span<const TextRun> runs,
                       const TextLayoutParams& params, bool wraps, std::optional<float> known_w,
                       float available_w, std::shared_ptr<const TextLayout>* out,
                       std::shared_ptr<const TextLayout>* one_line_memo) {
    std::shared_ptr<const TextLayout> own_line, wrapped;
    std::shared_ptr<const TextLayout>& line = one_line_memo ? *one_line_memo : own_line;
    ParagraphAnswer by;
    Size size = answer_paragraph(system, text, runs, params, wraps, known_w, available_w, line,
                                 wrapped, by);
    if (out && by != ParagraphAnswer::None)
        *out = by == ParagraphAnswer::OneLine ? line : std::move(wrapped);
    return size;
}

} // namespace gui
