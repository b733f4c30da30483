#pragma once
// Laying out text for elements, without the shaping library's headers.
#include "gui/text.hpp"
#include "gui/text_element.hpp"

#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace gui {

// TextSystem::layout for runs that are not kept in a vector of their own.
std::shared_ptr<const TextLayout> layout_text(TextSystem &system, std::string_view text,
                                              std::span<const TextRun> runs,
                                              const TextLayoutParams &params);

// From now on the first paragraph laid out in `system` goes to `into` (while it is empty);
// nothing when `into` is null. Gives the place before, to be watched again after.
std::shared_ptr<const TextLayout> *watch_layouts(TextSystem &system,
                                                 std::shared_ptr<const TextLayout> *into);

// A paragraph's answer to the layout (see LayoutEngine::MeasureFn): wrapped at word
// boundaries at a known width, its longest unbreakable segment for min-content (an available
// width of 0), all on one line for max-content (an infinite one). `out`, when given, receives
// the layout that answers. Sizes are exact, not rounded up.
// `one_line`, when given, keeps the paragraph's one-line layout between questions of a frame.
Size measure_paragraph(TextSystem &system, std::string_view text, std::span<const TextRun> runs,
                       const TextLayoutParams &params, bool wraps, std::optional<float> known_w,
                       float available_w, std::shared_ptr<const TextLayout> *out,
                       std::shared_ptr<const TextLayout> *one_line = nullptr);

namespace paragraph_detail {
// Widths at a hair above a measured one still hold its text on as many lines.
constexpr float kWrapSlack = 0.05f;
// exact_size for a layout that did not learn its extent when made: asks the shaping library.
Size measured_exact_size(const TextLayout &layout, const TextLayoutParams &p);
// The widest stretch of a one-line layout between two line-break opportunities, trailing
// white space left out: no narrower width can hold the text without breaking a word.
float longest_unbreakable(const TextLayout &line);
// The exact extent of a layout: its lines' widest logical extent and as many lines as it
// has at the line height given (the rounded-up size is for painting).
inline Size exact_size(const TextLayout &layout, const TextLayoutParams &p) {
    if (layout.exact_width < 0)
        return measured_exact_size(layout, p);
    float h = p.line_height > 0 ? p.line_height * float(layout.line_count) : layout.exact_height;
    return {layout.exact_width, h};
}
} // namespace paragraph_detail

// measure_paragraph for a caller that keeps the layouts itself: `one_line` is the one-line
// layout, looked up on first need and kept; a wrapped layout goes to `wrapped`; `by` tells
// which of them answers. Nothing is copied that the caller does not keep. Inline: a text
// answers several questions of every frame, most of them from its one line.
inline Size answer_paragraph(TextSystem &system, std::string_view text,
                             std::span<const TextRun> runs, const TextLayoutParams &params,
                             bool wraps, std::optional<float> known_w, float available_w,
                             std::shared_ptr<const TextLayout> &one_line,
                             std::shared_ptr<const TextLayout> &wrapped, ParagraphAnswer &by) {
    using paragraph_detail::exact_size;
    // exact_size reads only the line height of the parameters, which wrapping leaves as it is.
    auto line_of = [&]() -> const TextLayout & {
        if (!one_line) {
            TextLayoutParams q = params;
            q.wrap_width.reset();
            one_line = layout_text(system, text, runs, q);
        }
        return *one_line;
    };
    if (!wraps || (!known_w && available_w == std::numeric_limits<float>::infinity())) {
        // One line: the max-content size, and all a text that does not wrap can be.
        by = ParagraphAnswer::OneLine;
        return exact_size(line_of(), params);
    }
    if (!known_w && available_w <= 0) {
        by = ParagraphAnswer::None;
        const TextLayout &line = line_of();
        // Truncated text can shrink away: its ellipsis takes what is left.
        float w = params.truncate && !params.line_clamp
                      ? 0
                      : paragraph_detail::longest_unbreakable(line);
        return {w, exact_size(line, params).height};
    }
    const float wrap_width = (known_w ? *known_w : available_w) + paragraph_detail::kWrapSlack;
    // A left-aligned paragraph whose one line fits is that line: no second layout. A truncated
    // or clamped text of a single line that fits has nothing to cut, so it is that line too;
    // unless the line runs right to left, as such a line given a width is set against its
    // right edge.
    const bool cut = params.truncate || params.line_clamp;
    if (one_line && params.align == TextAlign::Left &&
        (!cut || (one_line->line_count == 1 && !one_line->right_to_left))) {
        Size one = exact_size(*one_line, params);
        if (one.width <= wrap_width) {
            by = ParagraphAnswer::OneLine;
            return one;
        }
    }
    TextLayoutParams p = params;
    p.wrap_width = wrap_width;
    by = ParagraphAnswer::Wrapped;
    wrapped = layout_text(system, text, runs, p);
    return exact_size(*wrapped, p);
}

} // namespace gui
