#pragma once
// Where a new frame's picture differs from the one before it, found from the
// two scenes: a backend that repaints only there saves the copies of the
// whole window that a still window (a blinking caret, a small animation)
// would otherwise cost every frame.
#include "gui/geometry.hpp"
#include "gui/scene.hpp"

#include <algorithm>
#include <optional>
#include <vector>

namespace gui {

struct Damage {
    // The frames differ too much to tell where: the whole window changed.
    bool everything = false;
    // Whole-pixel rectangles inside the window, a few at most; outside them
    // the new scene paints what the old one did.
    std::vector<Bounds> rects;
};

// The smallest rectangle holding both, and a rectangle's area.
inline Bounds unite(const Bounds &a, const Bounds &b) {
    const float l = std::min(a.left(), b.left()), t = std::min(a.top(), b.top());
    return {{l, t}, {std::max(a.right(), b.right()) - l, std::max(a.bottom(), b.bottom()) - t}};
}
inline float area_of(const Bounds &b) {
    return b.size.width * b.size.height;
}

// The primitives both scenes paint alike, in the same order, leave their
// pixels as they were; every other primitive of either scene damages where
// it can paint (with a pixel more for its smoothed edges), inside `viewport`.
Damage scene_damage(const Scene &before, const Scene &after, Size viewport);

// Where a primitive can paint, before its mask; nothing where that is not
// known from its record (a text without a layout).
std::optional<Bounds> primitive_reach(const Primitive &p);

// A text's logical extent (its lines' advance) and where its glyphs paint;
// false for a text without a layout.
bool text_extents(const TextPrim &t, Bounds &logical, Bounds &ink);

} // namespace gui
