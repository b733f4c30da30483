#pragma once
// The word that writes itself at the top of the sign-in view, and the pen
// stroke that chases itself around an ellipse under it while a sign-in step
// runs. Each frame is drawn afresh from two clocks.
#include "core_kit/colour.hpp"
#include "core_pen/pen.hpp"
#include "sevo_app/ui/views/ink.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace sevo_app::vstup {

// The six strokes of the greeting, in writing order.
std::vector<core_pen::Stroke> ink();

// The ellipse of the busy sign: 901 points (the last equal to the first),
// the length along it up to each point and a time in 0..1 for each point.
struct Orbit {
    std::vector<core_pen::Point> points;
    std::vector<float> lengths;
    std::vector<float> times;
    float total() const { return lengths.empty() ? 0 : lengths.back(); }
};

core_pen::Writing build_writing();
Orbit build_orbit(const core_pen::Writing &writing);

// Built on first use and kept for the life of the process.
struct LazyWriting {
    const core_pen::Writing &operator*() const;
    const core_pen::Writing *operator->() const { return &**this; }
};
struct LazyOrbit {
    const Orbit &operator*() const;
    const Orbit *operator->() const { return &**this; }
};
inline constexpr LazyWriting WRITING{};
inline constexpr LazyOrbit ORBIT{};

// Point `l` of `n` along the orbit's tail, which ends at length `head` and is
// `tail` long; its weight thins towards the tail's end.
core_pen::Ink orbit_point(std::size_t l, std::size_t n, float head, float tail);

// What the sign-in view hands the painter for one frame.
struct HandwritingFrame {
    float v = 0;      // seconds since the view opened
    bool busy = false;
    float o = 0;      // seconds of the busy sign (no more than v - written)
    core_kit::Rgba start{}; // ink colour while writing
    core_kit::Rgba end{};   // ink colour once written
    bool operator==(const HandwritingFrame &) const = default;
};

// Appends the triangles of one broad-nib stroke through `samples`: pen width
// between `thin` and `thick` by the direction of travel against the nib
// `angle` (degrees), rounded joins at sharp turns and rounded caps.
void push_pen_stroke(views::InkTriangles &out, const std::vector<core_pen::Ink> &samples,
                     float thin, float thick, float angle, float feather);

// Builds the frame's fills (one per stroke with ink, one for the orbit) for a
// window of `scale_factor` and hands each to `fill`.
using InkFill = std::function<void(const views::InkTriangles &, const core_kit::Rgba &)>;
void draw_handwriting(const HandwritingFrame &frame, float scale_factor, const InkFill &fill);

// The canvas's paint step: paints the frame at `origin` in `window`, drawn
// afresh from the frame's values; nothing is kept from one frame to the next.
void paint_handwriting(const HandwritingFrame &frame, gui::Point origin, gui::Window &window);

} // namespace sevo_app::vstup
