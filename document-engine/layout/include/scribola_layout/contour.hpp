#pragma once
// Wrap contours: the polygon a floating object keeps text away from, the x
// intervals it occupies in a horizontal band, and the obstacles a paragraph's
// lines flow beside.
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace scribola_layout::contour {

using Point = std::pair<float, float>;
using Interval = std::pair<float, float>;

// Points stay at most this many; further ones are ignored.
inline constexpr std::size_t max_points = 1024;
// Free spans narrower than this receive no text.
inline constexpr float min_span = 20.0f;

struct Contour;
using ContourRef = std::shared_ptr<const Contour>;

// The box around a polygon grown by its distances, and the contour within it.
struct WrapBox {
    float x = 0, y = 0, w = 0, h = 0;
    ContourRef contour; // absent for fewer than three usable points
};

struct Contour {
    std::vector<Point> points; // relative to the wrap box's top left
    std::uint64_t key = 0;     // content hash of everything below
    float dist = 0, dist_top = 0, dist_bottom = 0;
    std::uint8_t through = 0; // text may run in the polygon's inner gaps

    // Called `make`: `new` would name it, and is a keyword of the language.
    // From a polygon already scaled, flipped and turned into the caller's
    // coordinates: drops non-finite points, keeps at most 1024, clamps the
    // distances to [0, 1584] and moves the points into the wrap box.
    static WrapBox make(const std::vector<Point> &points, bool through, float dist, float dist_top,
                        float dist_bottom);
    // Stores the fields as given and computes the key.
    static ContourRef from_parts(std::vector<Point> points, bool through, float dist, float dist_top,
                                 float dist_bottom);

    // The sorted, disjoint x intervals (relative to the box) that the object
    // with its distances occupies in the band [y0, y1] (relative to the box).
    std::vector<Interval> occupied(float y0, float y1) const;
};

// An object beside a paragraph, in the paragraph's coordinates.
struct WrapObstacle {
    ContourRef contour; // tight and through wraps; otherwise the rectangle counts
    float top = 0, bottom = 0, left = 0, right = 0;
    std::uint8_t side = 0;        // 0 both sides, 1 left, 2 right, 3 largest
    std::uint8_t no_beside = 0;   // 1: no text on either side
    std::uint8_t exact_probe = 0; // band probed with the exact height, top inclusive
    // 1: the narrower measure of a column that part of the paragraph runs on
    // into: it moves the lines' edge as a narrower box would, however narrow,
    // and a word too long for it is cut there, never carried below it.
    std::uint8_t measure = 0;
};

// The free spans of one band, or where the next band must start.
struct BandSpans {
    std::vector<Interval> spans; // left to right, each at least 20 pt wide
    bool blocked = false;        // no span: the band moves to next_y
    float next_y = 0;
    bool obstructed = false;     // some obstacle narrowed the band
    float xs = 0, xr = 0;        // the line's edges within the measures it runs in
};

// The free spans of the band starting at y, h high (h_exact for obstacles
// probed with the exact line height), between the line start xs and xr.
BandSpans free_spans(const std::vector<WrapObstacle> &obstacles, float y, float h, float h_exact,
                     float xs, float xr);

// The obstacle as a right-to-left paragraph of width w sees it.
WrapObstacle mirrored(const WrapObstacle &o, float w);

// SipHash-1-3 with both keys zero (stable across processes).
std::uint64_t siphash13(const std::uint8_t *data, std::size_t len);

} // namespace scribola_layout::contour
