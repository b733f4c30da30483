// A paragraph's answers to the layout: min-content and max-content widths from Pango, its
// height when wrapped at a width, and the baseline of text that elements lay out themselves.
#include "layout.hpp"
#include "layout_internal.hpp"
#include "text_impl.hpp"

#include <cmath>
#include <cstdint>

namespace gui {

using namespace layout_detail;

namespace paragraph_detail {

Size measured_exact_size(const TextLayout& layout, const TextLayoutParams& p) {
    if (!layout.impl)
        return layout.size;
    TextImpl& impl = *layout.impl;
    if (impl.exact_width < 0) {
        PangoRectangle logical;
        pango_layout_get_extents(impl.layout, nullptr, &logical);
        impl.exact_width = float(std::int64_t(logical.x) + logical.width) / PANGO_SCALE * impl.scale;
        impl.exact_height = float(logical.height) / PANGO_SCALE * impl.scale;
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
    line.impl->min_content_width = std::max(widest, ink_end - segment_start) * line.impl->scale;
    return line.impl->min_content_width;
}

} // namespace paragraph_detail

// An element that lays its text out itself has the baseline of the first paragraph it lays
// out while it measures at the width asked; one that lays out none has no baseline.
std::optional<float> LayoutEngine::watched_baseline(void* kept, float iw,
                                                    std::optional<float> ih) {
    const KeptMeasure& k = *static_cast<const KeptMeasure*>(kept);
    std::shared_ptr<const TextLayout> first;
    struct Watch {
        TextSystem& text;
        std::shared_ptr<const TextLayout>* before;
        ~Watch() { watch_layouts(text, before); }
    } watch{*k.text, watch_layouts(*k.text, &first)};
    k.fn(iw, ih, iw, ih ? *ih : kInf);
    if (!first)
        return std::nullopt;
    return first->first_baseline;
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
