#pragma once
// The shaped form behind ShapedLine and TextLayout: a Pango layout.
#include "gui/text.hpp"

#include "text_layout.hpp"

#include <pango/pango.h>

#include <span>

namespace gui {

// The longest line a layout is given, in pixels. Pango counts in ints of 1/1024 px: a line
// past two million pixels (a megabyte of text without a space) runs past them.
inline constexpr float kLongestLine = float(1 << 20);

struct TextImpl {
    // A paragraph's layout is made with it; a shaped line's is made only when something draws
    // it (see line_layout), as shaping needs no layout.
    PangoLayout *layout = nullptr;
    PangoContext *context = nullptr;
    // The widest unbreakable stretch of a one-line layout, found once (negative until then).
    float min_content_width = -1;
    // Its exact logical extent, found once (negative until then).
    float exact_width = -1, exact_height = -1;
    // What the layout's own lengths are multiplied by to be the text's: a text laid out at
    // another size than its own (see layout_text) is drawn and measured scaled.
    float scale = 1;
    explicit TextImpl(PangoContext *c) : context(c) { g_object_ref(context); }
    ~TextImpl() {
        if (layout)
            g_object_unref(layout);
        g_object_unref(context);
    }
    TextImpl(const TextImpl &) = delete;
    TextImpl &operator=(const TextImpl &) = delete;
};

// A layout with the runs' styles on the text, one font size, and a line height when above 0.
PangoLayout *new_text_layout(PangoContext *context, std::string_view text, float font_size,
                             std::span<const TextRun> runs, float line_height);


// Shapes `line` (its text, size and runs set) item by item, without a layout; false when the
// text needs the layout's own handling (an empty line, tab stops). Items found in `kept` are
// not shaped again, and those shaped are kept there; unless `add` is false, when those shaped
// go to `shared` (when given) instead.
bool shape_by_items(PangoContext *context, ShapedLine &line, ItemShapes *kept = nullptr,
                    bool add = true, ItemShapes *shared = nullptr);
// Shapes `line` through a whole single-paragraph layout, kept for painting.
void shape_by_layout(PangoContext *context, ShapedLine &line);

// The context every text of `system` is shaped in.
PangoContext *text_context(TextSystem &system);

// The layout that paints a shaped line, made on first use.
PangoLayout *line_layout(const ShapedLine &line);

} // namespace gui
