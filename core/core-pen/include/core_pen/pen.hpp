#pragma once
// The pen model behind the handwritten greeting: strokes designed as a few
// knots with directions become smooth curves placed in a box, sampled into
// closely spaced ink points with a line weight each, and timed as a pen would
// draw them (slower in tight turns, easing in and out). Everything is laid
// out once; a frame only cuts each stroke at the current moment (`upto`).
#include <cstddef>
#include <vector>

namespace core_pen {

// One point of a stroke's design, in design units with y pointing up. `in`
// and `out` are the directions of travel (degrees, counter-clockwise from
// the x axis) on arriving at and leaving the knot; they differ at a corner.
struct Knot {
    float x = 0, y = 0;
    float in = 0, out = 0;
};

// One pen stroke as designed.
struct Stroke {
    std::vector<Knot> knots;
    int profile = 0;    // line-weight profile 0 to 3
    float width = 1;    // the constant weight of profile 3
    float thin = 1;     // narrowest pen width, for the painter
    float thick = 1;    // widest pen width, for the painter
    float angle = 0;    // nib angle in degrees, for the painter
    float pause = 0;    // seconds of rest before the stroke starts
    float speed = 1;    // relative drawing speed
};

// The box the writing is laid into: `scale` box units per design unit,
// `slant` horizontal shear per unit of height, `baseline` the box y of
// design y = 0 (box y grows downwards).
struct Sheet {
    float width = 0, height = 0;
    float scale = 1, slant = 0, baseline = 0;
};

// One laid-out ink point: box position and relative line weight.
struct Ink {
    float x = 0, y = 0;
    float weight = 1;
};

// One laid-out stroke: its ink points and the moment (seconds from the start
// of the whole writing, non-decreasing) the pen reaches each of them.
struct Laid {
    std::vector<Ink> ink;
    std::vector<float> times;
    float thin = 1, thick = 1, angle = 0;
};

struct Point {
    float x = 0, y = 0;
};

// A cubic Bézier segment: start, two control points, end.
struct Cubic {
    Point p0, p1, p2, p3;
};

struct Writing {
    std::vector<Laid> strokes;
    float width = 0, height = 0, scale = 1, slant = 0, baseline = 0;
    float word_end = 0; // the moment the last lead stroke is finished
    float end = 0;      // the moment the last stroke is finished
    float left = 0, right = 0; // box x of the design x range handed in

    // Lays out `strokes` in `sheet`, centring the design x range
    // `left`..`right`. The first `lead` strokes together take `duration`
    // seconds of drawing (pauses not counted); later strokes are drawn at the
    // same rate. `lead` is taken into 1..number of strokes.
    Writing(const Sheet &sheet, std::vector<Stroke> strokes, std::size_t lead, float duration,
            float left, float right);
    Writing() = default;
};

// The stretch of one laid stroke drawn by `moment`: the points already reached
// and, between two points, one point interpolated to where the pen is.
std::vector<Ink> upto(const std::vector<Ink> &ink, const std::vector<float> &times, float moment);

// The time of every point of a polyline in relative units, starting at 0:
// the pen slows in tight turns and starts and ends at a fifth of its speed
// over the two ease lengths.
std::vector<float> pace(const std::vector<Point> &points, float ease_in, float ease_out);

// Smooth cubic segments between consecutive knots.
std::vector<Cubic> curves(const std::vector<Knot> &knots);

// Points along the segments, `spacing` apart along each segment.
std::vector<Point> sample(const std::vector<Cubic> &segments, float spacing);

} // namespace core_pen
