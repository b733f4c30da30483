#include "core_base/colour.hpp"

#include <cmath>

namespace core_base {

namespace {

// One channel: t is the hue moved by a third of the circle for red and blue.
template <class T> T hsl_channel(T p, T q, T t) {
    t = t - std::floor(t);
    if (t < T(1) / 6)
        return p + (q - p) * 6 * t;
    if (t < T(1) / 2)
        return q;
    if (t < T(2) / 3)
        return p + (q - p) * (T(2) / 3 - t) * 6;
    return p;
}

template <class T> std::array<T, 3> hsl_to_rgb_in(T h, T s, T l) {
    if (s == 0)
        return {l, l, l};
    const T q = l < T(0.5) ? l * (1 + s) : l + s - l * s;
    const T p = 2 * l - q;
    return {hsl_channel(p, q, h + T(1) / 3), hsl_channel(p, q, h), hsl_channel(p, q, h - T(1) / 3)};
}

} // namespace

std::array<float, 3> hsl_to_rgb(float h, float s, float l) {
    return hsl_to_rgb_in(h, s, l);
}

std::array<double, 3> hsl_to_rgb(double h, double s, double l) {
    return hsl_to_rgb_in(h, s, l);
}

} // namespace core_base
