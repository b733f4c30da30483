#pragma once
// The shaped form behind ShapedLine and TextLayout: a Pango layout.
#include "ui/text.hpp"

#include "text_layout.hpp"

#include <pango/pango.h>

#include <span>

namespace ui {

struct TextImpl {
    PangoLayout *layout = nullptr;
    // The widest unbreakable stretch of a one-line layout, found once (negative until then).
    float min_content_width = -1;
    // Its exact logical extent, found once (negative until then).
    float exact_width = -1, exact_height = -1;
    explicit TextImpl(PangoLayout *l) : layout(l) {}
    ~TextImpl() {
        if (layout)
            g_object_unref(layout);
    }
    TextImpl(const TextImpl &) = delete;
    TextImpl &operator=(const TextImpl &) = delete;
};

} // namespace ui
