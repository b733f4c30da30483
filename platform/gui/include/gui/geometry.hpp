#pragma once
// Plain geometry and colour values shared by layout, painting and input.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "core_base/colour.hpp"

namespace gui {

struct Point {
    float x = 0, y = 0;
    friend Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
    friend Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
    friend bool operator==(Point, Point) = default;
};

struct Size {
    float width = 0, height = 0;
    friend bool operator==(Size, Size) = default;
};

struct Bounds {
    Point origin;
    Size size;

    float left() const { return origin.x; }
    float top() const { return origin.y; }
    float right() const { return origin.x + size.width; }
    float bottom() const { return origin.y + size.height; }
    Point center() const { return {origin.x + size.width / 2, origin.y + size.height / 2}; }
    bool contains(Point p) const {
        return p.x >= origin.x && p.y >= origin.y && p.x < right() && p.y < bottom();
    }
    bool empty() const { return size.width <= 0 || size.height <= 0; }
    Bounds intersect(const Bounds &o) const {
        float l = std::max(left(), o.left()), t = std::max(top(), o.top());
        float r = std::min(right(), o.right()), b = std::min(bottom(), o.bottom());
        return {{l, t}, {std::max(0.f, r - l), std::max(0.f, b - t)}};
    }
    bool intersects(const Bounds &o) const { return !intersect(o).empty(); }
    Bounds offset(Point d) const { return {origin + d, size}; }
    friend bool operator==(const Bounds &, const Bounds &) = default;
};

inline Bounds bounds(float x, float y, float w, float h) {
    return {{x, y}, {w, h}};
}

// One display (monitor) of the desktop, and the part of it that windows may
// cover: what the desktop's panels and docks leave free.
struct Monitor {
    Bounds bounds;
    Bounds work_area;
    friend bool operator==(const Monitor &, const Monitor &) = default;
};

// The display that holds the centre of `b`, else the first (the primary
// one); nothing when there are no displays.
const Monitor *display_of(const std::vector<Monitor> &displays, const Bounds &b);
// `b` moved, and where it is larger shrunk, into the work area of its
// display: a window the program places itself never runs off the screen or
// under a panel.
Bounds inside_work_area(const Bounds &b, const std::vector<Monitor> &displays);
// A window of `size` centred in the primary display's work area, and inside it.
Bounds centred_in_work_area(Size size, const std::vector<Monitor> &displays);

template <class T> struct Edges {
    T top{}, right{}, bottom{}, left{};
    static Edges all(T v) { return {v, v, v, v}; }
    friend bool operator==(const Edges &, const Edges &) = default;
};

template <class T> struct Corners {
    T top_left{}, top_right{}, bottom_right{}, bottom_left{};
    static Corners all(T v) { return {v, v, v, v}; }
    friend bool operator==(const Corners &, const Corners &) = default;
};

// Colours are kept as hue, saturation, lightness and alpha, all 0..1.
struct Hsla {
    float h = 0, s = 0, l = 0, a = 0;
    Hsla opacity(float factor) const { return {h, s, l, a * factor}; }
    bool transparent() const { return a <= 0; }
    friend bool operator==(const Hsla &, const Hsla &) = default;
};

using Rgba = core_base::Rgba;

Rgba to_rgba(Hsla c);
Hsla to_hsla(Rgba c);
// 0xRRGGBB with alpha 1, and 0xRRGGBBAA.
Hsla rgb(uint32_t hex);
Hsla rgba(uint32_t hex);
inline Hsla hsla(float h, float s, float l, float a) {
    return {h, s, l, a};
}
inline Hsla transparent_black() {
    return {0, 0, 0, 0};
}
inline Hsla black() {
    return {0, 0, 0, 1};
}
inline Hsla white() {
    return {0, 0, 1, 1};
}

} // namespace gui
