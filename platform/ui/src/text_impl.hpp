#pragma once
// The shaped form behind ShapedLine and TextLayout: a Pango layout.
#include "ui/text.hpp"

#include <pango/pango.h>

#include <span>

namespace ui {

struct TextImpl {
    PangoLayout *layout = nullptr;
    explicit TextImpl(PangoLayout *l) : layout(l) {}
    ~TextImpl() {
        if (layout)
            g_object_unref(layout);
    }
    TextImpl(const TextImpl &) = delete;
    TextImpl &operator=(const TextImpl &) = delete;
};

// TextSystem::layout for runs that are not kept in a vector of their own.
std::shared_ptr<const TextLayout> layout_text(TextSystem &system, std::string_view text,
                                              std::span<const TextRun> runs,
                                              const TextLayoutParams &params);

// A paragraph's answer to the layout (see LayoutEngine::MeasureFn): wrapped at word
// boundaries at a known width, its longest unbreakable segment for min-content (an available
// width of 0), all on one line for max-content (an infinite one). `out`, when given, receives
// the layout that answers. Sizes are exact, not rounded up.
Size measure_paragraph(TextSystem &system, std::string_view text, std::span<const TextRun> runs,
                       const TextLayoutParams &params, bool wraps, std::optional<float> known_w,
                       float available_w, std::shared_ptr<const TextLayout> *out);

} // namespace ui
