#pragma once
// Laying out text for elements, without the shaping library's headers.
#include "gui/text.hpp"
#include "gui/text_element.hpp"

#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace gui {

// TextSystem::layout for runs that are not kept in a vector of their own.
std::shared_ptr<const TextLayout> layout_text(TextSystem &system, std::string_view text,
                                              std::span<const TextRun> runs,
                                              const TextLayoutParams &params);

// A paragraph's answer to the layout (see LayoutEngine::MeasureFn): wrapped at word
// boundaries at a known width, its longest unbreakable segment for min-content (an available
// width of 0), all on one line for max-content (an infinite one). `out`, when given, receives
// the layout that answers. Sizes are exact, not rounded up.
// `one_line`, when given, keeps the paragraph's one-line layout between questions of a frame.
Size measure_paragraph(TextSystem &system, std::string_view text, std::span<const TextRun> runs,
                       const TextLayoutParams &params, bool wraps, std::optional<float> known_w,
                       float available_w, std::shared_ptr<const TextLayout> *out,
                       std::shared_ptr<const TextLayout> *one_line = nullptr);

// measure_paragraph for a caller that keeps the layouts itself: `one_line` is the one-line
// layout, looked up on first need and kept; a wrapped layout goes to `wrapped`; `by` tells
// which of them answers. Nothing is copied that the caller does not keep.
Size answer_paragraph(TextSystem &system, std::string_view text, std::span<const TextRun> runs,
                      const TextLayoutParams &params, bool wraps, std::optional<float> known_w,
                      float available_w, std::shared_ptr<const TextLayout> &one_line,
                      std::shared_ptr<const TextLayout> &wrapped, ParagraphAnswer &by);

} // namespace gui
