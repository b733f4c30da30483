#pragma once
// Small helpers shared by the parts of the layout engine.
#include "gui/style.hpp"

#include <algorithm>
#include <limits>
#include <optional>

namespace gui::layout_detail {

constexpr float kInf = std::numeric_limits<float>::infinity();

// A default style that never changes, for leaves with no style of their own (texts): the
// layout writes its record once instead of for every node.
const Style& plain_style();

// Clamps between a minimum and a maximum; the minimum wins where they cross, as in CSS.
inline float clamp_min_max(float v, float lo, float hi) {
    return std::max(lo, std::min(v, hi));
}

// Whether a box is a scroll container: any overflow other than visible makes it one, on
// both axes (the other axis then computes to auto).
inline bool scroll_container(const Style& s) {
    return s.overflow_x != Overflow::Visible || s.overflow_y != Overflow::Visible;
}

// The padding of a box: percentages of its containing block's width on all four sides, and
// nothing where that width is unknown (as in intrinsic sizes).
inline Edges<float> resolve_padding(const Style& s, std::optional<float> cb_width, float rem) {
    auto r = [&](const Length& l) { return l.resolve(cb_width, rem).value_or(0); };
    return {r(s.padding.top), r(s.padding.right), r(s.padding.bottom), r(s.padding.left)};
}

} // namespace gui::layout_detail
