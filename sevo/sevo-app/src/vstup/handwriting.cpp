/*
 * Draws a handwritten greeting as a pen would write it, and a tapering tail that circles on a flat
 * tilted ellipse while the frame is busy. The strokes and the ellipse are each laid out once, on
 * first use, and the ellipse takes its place from the strokes. For each frame the part of every
 * stroke written so far is cut out by time, turned into triangles by `push_pen_stroke` and handed
 * to a fill callback with a colour. The tail goes the same way, with samples taken along the
 * ellipse by length. Painting to a window is just one such callback.
 */
#include "sevo_app/vstup/handwriting.hpp"

#include "core_kit/kit_theme.hpp"
#include "gui/window.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sevo_app::vstup {
using namespace gui;
namespace {

using core_pen::Ink;
using core_pen::Point;
using views::InkTriangles;

constexpr float PI = std::numbers::pi_v<float>;

// Runs from 0 to 1 with no slope at either end; 0.5 stays 0.5. `t` must lie in 0..1, which the
// callers see to: at 2 the result would be -4.
float ease(float t) { return t * t * (3.0f - 2.0f * t); }

// The floor on the length keeps two coinciding points from dividing by zero; a zero vector comes
// back as zero, not as a unit vector.
Point unit(Point d) {
    float len = std::max(std::hypot(d.x, d.y), 0.000001f);
    return {d.x / len, d.y / len};
}
float dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }
// Equals the dot product of `left_normal(a)` and `b`, so it is positive when `b` turns from `a`
// towards the side `left_normal` points to. The joins rely on the two agreeing.
float cross(Point a, Point b) { return a.x * b.y - a.y * b.x; }
Point left_normal(Point d) { return {-d.y, d.x}; }

// The greeting's strokes in design units (y up, baseline 0): a lead-in and a
// garland of loops, a short tick, a second run of loops, a bar, a quick
// underline and a closing dot.
const core_pen::Knot FIRST[] = {
        {-1.3f, -0.12f, 8, 8},
        {-0.4f, 0.08f, 22, 22},
        {0.1f, 0.7f, 72, 72},
        {0.3f, 1.45f, 84, -90},
        {0.3f, 0.0f, -80, 40},
        {0.6325f, 0.225f, 55, 55},
        {0.87f, 0.585f, 80, 80},
        {0.7275f, 0.75f, 170, 170},
        {0.585f, 0.5625f, 260, 260},
        {0.661f, 0.05f, -70, -70},
        {1.155f, 0.0f, 10, 25},
        {1.558f, 0.42f, 55, 55},
        {1.845f, 1.092f, 80, 80},
        {1.672f, 1.4f, 170, 170},
        {1.5f, 1.05f, 260, 260},
        {1.592f, 0.05f, -70, -70},
        {2.19f, 0.0f, 10, 25},
        {2.522f, 0.21f, 55, 55},
        {2.76f, 0.546f, 80, 80},
        {2.617f, 0.7f, 170, 170},
        {2.475f, 0.525f, 260, 260},
        {2.551f, 0.05f, -70, -70},
        {3.045f, 0.0f, 10, 25},
        {3.447f, 0.435f, 55, 55},
        {3.735f, 1.131f, 80, 80},
        {3.562f, 1.45f, 170, 170},
        {3.39f, 1.087f, 260, 260},
        {3.482f, 0.05f, -70, -70},
        {4.08f, 0.0f, 10, 25},
        {4.412f, 0.21f, 55, 55},
        {4.65f, 0.546f, 80, 80},
        {4.508f, 0.7f, 170, 170},
        {4.365f, 0.525f, 260, 260},
        {4.441f, 0.05f, -70, -70},
        {4.935f, 0.0f, 10, 25}
};
// Carries on to the right of `FIRST`, whose last knot lies at x = 4.935; the tick is written
// between the two.
const core_pen::Knot THIRD[] = {
        {5.175f, 0.18f, 55, 55},
        {5.3f, 0.468f, 80, 80},
        {5.225f, 0.6f, 170, 170},
        {5.15f, 0.45f, 260, 260},
        {5.19f, 0.05f, -70, -70},
        {5.45f, 0.0f, 10, 25},
        {5.643f, 0.195f, 55, 55},
        {5.78f, 0.507f, 80, 80},
        {5.697f, 0.65f, 170, 170},
        {5.615f, 0.4875f, 260, 260},
        {5.659f, 0.05f, -70, -70},
        {5.945f, 0.0f, 10, 25},
        {6.19f, 0.39f, 55, 55},
        {6.365f, 1.014f, 80, 80},
        {6.26f, 1.3f, 170, 170},
        {6.155f, 0.975f, 260, 260},
        {6.211f, 0.05f, -70, -70},
        {6.575f, 0.0f, 10, 25},
        {6.768f, 0.18f, 55, 55},
        {6.905f, 0.468f, 80, 80},
        {6.822f, 0.6f, 170, 170},
        {6.74f, 0.45f, 260, 260},
        {6.784f, 0.05f, -70, -70},
        {7.07f, 0.0f, 10, 25},
        {7.28f, 0.21f, 55, 55},
        {7.43f, 0.546f, 80, 80},
        {7.34f, 0.7f, 170, 170},
        {7.25f, 0.525f, 260, 260},
        {7.298f, 0.05f, -70, -70},
        {7.61f, 0.0f, 10, 25},
        {7.803f, 0.18f, 55, 55},
        {7.94f, 0.468f, 80, 80},
        {7.857f, 0.6f, 170, 170},
        {7.775f, 0.45f, 260, 260},
        {7.819f, 0.05f, -70, -70},
        {8.105f, 0.0f, 10, 25}
};

// Turns positional arguments into the fields of a stroke. The pen angle is not among them: it is
// 28 for every stroke, the same angle `draw_orbit` gives the tail.
core_pen::Stroke stroke(std::vector<core_pen::Knot> knots, int profile, float width, float thin,
                        float thick, float pause, float speed) {
    core_pen::Stroke s;
    s.knots = std::move(knots);
    s.profile = profile;
    s.width = width;
    s.thin = thin;
    s.thick = thick;
    s.angle = 28;
    s.pause = pause;
    s.speed = speed;
    return s;
}

} // namespace

// The strokes stand in the order they are written. The second run and the dot use the finer pen,
// 0.95 to 2.55 against 1.15 to 3.6 for the rest. The underline runs from right to left, from x =
// 7.9 to -0.6.
std::vector<core_pen::Stroke> ink() {
    return {
        stroke({std::begin(FIRST), std::end(FIRST)}, 0, 1, 1.15f, 3.6f, 0.0f, 1.0f),
        stroke({{2.55f, 1.05f, 60, 60}, {2.75f, 1.35f, 60, 60}}, 3, 1.0f, 1.15f, 3.6f, 0.12f, 1.0f),
        stroke({std::begin(THIRD), std::end(THIRD)}, 0, 1, 0.95f, 2.55f, 0.1f, 1.0f),
        stroke({{5.7f, 0.95f, 5, 5}, {6.7f, 1.0f, 5, 5}}, 1, 1, 1.15f, 3.6f, 0.22f, 1.1f),
        stroke({{7.9f, -0.3f, 188, 188}, {-0.6f, -0.42f, 178, 178}}, 2, 1, 1.15f, 3.6f, 0.14f, 1.9f),
        stroke({{8.05f, 0.05f, 45, 45}, {8.13904f, 0.12f, 45, 45}}, 3, 1.3f, 0.95f, 2.55f, 0.18f, 1.0f),
    };
}

core_pen::Writing build_writing() {
    // The last argument is the x at which the closing dot ends in `ink()`.
    return core_pen::Writing({320, 104, 25, 0.22f, 54}, ink(), 3, 2.75f, -1.3264f, 8.13904f);
}

// The ellipse is centred under the writing and spans 0.4 of its width, 0.2 to each side, with a
// half height of 6.5. Theta falls from PI, so a lap starts at the left end and passes through the
// smaller y values on its way to the right end.
Orbit build_orbit(const core_pen::Writing &writing) {
    const float cx = (writing.left + writing.right) / 2;
    const float a = 0.2f * (writing.right - writing.left);
    const float tilt = 0.06f;
    std::vector<Point> lap;
    for (int i = 0; i < 900; ++i) {
        float theta = PI - 2 * PI * float(i) / 900.0f;
        float u = a * std::cos(theta), w = -6.5f * std::sin(theta);
        lap.push_back({cx + u * std::cos(tilt) + w * std::sin(tilt),
                       92.5f - u * std::sin(tilt) + w * std::cos(tilt)});
    }
    // Paced over three laps, so the middle one is paced as a lap of an endless loop.
    std::vector<Point> laps;
    for (int k = 0; k < 3; ++k)
        laps.insert(laps.end(), lap.begin(), lap.end());
    // Closes the third lap, which makes 2701 points. The middle lap is then 900 to 1800 with both
    // ends included: 901 points, the last equal to the first, so interpolation needs no special
    // case at the seam.
    laps.push_back(lap.front());
    std::vector<float> times = core_pen::pace(laps, 0.001f, 0.001f);

    Orbit orbit;
    orbit.points.assign(laps.begin() + 900, laps.begin() + 1801);
    // Times are shifted and scaled so that the lap runs from 0 to exactly 1, whatever `pace` gave
    // as its duration.
    const float t0 = times[900], span = times[1800] - times[900];
    for (std::size_t i = 900; i <= 1800; ++i)
        orbit.times.push_back((times[i] - t0) / span);
    // `lengths[i]` is the distance travelled up to point i. It starts at 0 and has one entry per
    // point, as `times` has, so one index serves all three tables.
    float s = 0;
    orbit.lengths.push_back(0);
    for (std::size_t i = 1; i < orbit.points.size(); ++i) {
        s += std::hypot(orbit.points[i].x - orbit.points[i - 1].x,
                        orbit.points[i].y - orbit.points[i - 1].y);
        orbit.lengths.push_back(s);
    }
    return orbit;
}

const core_pen::Writing &LazyWriting::operator*() const {
    // A static local is built on the first call and only once, even with several threads calling,
    // so every `LazyWriting` gives the same object.
    static const core_pen::Writing writing = build_writing();
    return writing;
}

const Orbit &LazyOrbit::operator*() const {
    // Reading `WRITING` here builds the writing first if nothing has used it yet, so the order of
    // first use does not matter.
    static const Orbit orbit = build_orbit(*WRITING);
    return orbit;
}

// Gives sample `l` of `n` along the tail: 0 is its far end, `n` the head, and `n` = 0 gives the
// head alone. `head` and `tail` are lengths along the orbit, not times.
core_pen::Ink orbit_point(std::size_t l, std::size_t n, float head, float tail) {
    const Orbit &orbit = *ORBIT;
    const float total = orbit.total();
    const float c = n ? float(l) / float(n) : 1.0f;
    // `fmod` keeps the sign, so a tail reaching back over the start needs one lap added: with a
    // total of 100, a head at 10 and a tail of 42, the far end is at -32 and becomes 68.
    float s = std::fmod(head - (1 - c) * tail, total);
    if (s < 0)
        s += total;
    auto it = std::upper_bound(orbit.lengths.begin(), orbit.lengths.end(), s);
    // Keeps i at 1 or more, since i - 1 is read below, and within the table when rounding puts `s`
    // at the very end.
    std::size_t i = std::clamp<std::size_t>(std::size_t(it - orbit.lengths.begin()), 1,
                                            orbit.lengths.size() - 1);
    float span = std::max(orbit.lengths[i] - orbit.lengths[i - 1], 0.000001f);
    float u = std::clamp((s - orbit.lengths[i - 1]) / span, 0.0f, 1.0f);
    const Point &p = orbit.points[i - 1], &q = orbit.points[i];
    // The weight grows from 0.12 at the far end to 1 once c reaches about 0.71, so the front of
    // the tail has full width. At c = 0.357, h is 0.5 and the weight 0.56.
    float h = std::min(1.4f * c, 1.0f);
    return {p.x + (q.x - p.x) * u, p.y + (q.y - p.y) * u, ease(h) * 0.88f + 0.12f};
}

// Appends one stroke to `out` without clearing it: a strip along the samples, joins at sharp
// corners and a round cap at each end. `angle` is in degrees, and `feather` is how far the
// triangles reach past the ink's edge.
void push_pen_stroke(InkTriangles &out, const std::vector<Ink> &samples, float thin, float thick,
                     float angle, float feather) {
    if (samples.empty())
        return;
    const float f = feather;
    const Point nib{std::sin(angle * PI / 180), std::cos(angle * PI / 180)};
    // The pen's width for a direction of travel, before the sample's weight.
    auto width = [&](Point d) {
        // Travel along `nib` gives `thick` and travel across it `thin`; the absolute value makes a
        // direction and its reverse equally wide.
        return thin + (thick - thin) * std::pow(std::fabs(dot(d, nib)), 1.6f);
    };
    auto half = [&](Point d, float z) { return z * width(d) * 0.5f; };
    auto at = [&](std::size_t k) { return Point{samples[k].x, samples[k].y}; };
    // A lone sample has no direction, so it becomes a full disc at the thick width: 3.6 at weight
    // 1 gives a radius of 1.8.
    if (samples.size() == 1) {
        float r = thick * samples[0].weight * 0.5f;
        views::push_arc(out, at(0), {r, 0}, 2 * PI, r, r, f);
        return;
    }
    const std::size_t segments = samples.size() - 1;
    std::vector<Point> d(segments);
    for (std::size_t k = 0; k < segments; ++k)
        d[k] = unit({at(k + 1).x - at(k).x, at(k + 1).y - at(k).y});

    // At a gentle inner point the segments on both sides take the mean direction there; the
    // direction and its pen width are found once for the two of them, and a segment's own
    // width only when one of its ends is not gentle.
    struct Bend {
        Point d;
        float width = 0;
        bool gentle = false;
    };
    std::vector<Bend> bends(samples.size());
    // 0.8 is the cosine of about 37 degrees. The join loop below must test the same limit, so that
    // each inner point gets either a shared bend or a join. The first and last entries stay not
    // gentle, so the ends keep their segment's own direction.
    for (std::size_t k = 1; k < segments; ++k)
        if (dot(d[k - 1], d[k]) >= 0.8f) {
            Point m = unit({d[k - 1].x + d[k].x, d[k - 1].y + d[k].y});
            bends[k] = {m, width(m), true};
        }

    // Twelve corners a segment, and a join or cap of at most 32 triangles at each point.
    const std::size_t need = out.size() + segments * 12 + 4 * 32 * 3;
    // Reserving at least double the capacity keeps a run of strokes from reallocating at each one.
    // The count is an estimate; a stroke with many sharp joins still grows the vector by itself.
    if (need > out.capacity())
        out.reserve(std::max(need, 2 * out.capacity()));
    auto vertex = [&](Point p, Point offset, float sign, float dist) {
        out.push_back({p.x + sign * offset.x, p.y + sign * offset.y, dist});
    };
    for (std::size_t k = 0; k < segments; ++k) {
        const Bend &b0 = bends[k], &b1 = bends[k + 1];
        // With both ends gentle this width is never read, so the 0 stands in for it and saves a
        // `pow`.
        float own = b0.gentle && b1.gentle ? 0 : width(d[k]);
        Point d0 = b0.gentle ? b0.d : d[k], d1 = b1.gentle ? b1.d : d[k];
        const float h0 = samples[k].weight * (b0.gentle ? b0.width : own) * 0.5f;
        const float h1 = samples[k + 1].weight * (b1.gentle ? b1.width : own) * 0.5f;
        Point n0 = left_normal(d0), n1 = left_normal(d1);
        // The outer corners lie one feather beyond the half width. The distance falls from h on
        // the centre line to -f there, so it crosses zero exactly at the ink's edge.
        n0 = {n0.x * (h0 + f), n0.y * (h0 + f)};
        n1 = {n1.x * (h1 + f), n1.y * (h1 + f)};
        const Point p = at(k), q = at(k + 1), none{0, 0};
        // Two triangles for each side of the centre line, the first six corners on the side of the
        // normals and the last six opposite.
        vertex(p, n0, 1, -f), vertex(p, none, 0, h0), vertex(q, n1, 1, -f);
        vertex(p, none, 0, h0), vertex(q, none, 0, h1), vertex(q, n1, 1, -f);
        vertex(p, none, 0, h0), vertex(p, n0, -1, -f), vertex(q, n1, -1, -f);
        vertex(p, none, 0, h0), vertex(q, n1, -1, -f), vertex(q, none, 0, h1);
    }
    for (std::size_t k = 1; k < segments; ++k) {
        const Point a = d[k - 1], b = d[k];
        if (dot(a, b) >= 0.8f)
            continue;
        float phi = std::atan2(cross(a, b), dot(a, b));
        // Near a full reversal the sign of the angle hangs on rounding, so the turn is snapped to
        // an exact half circle.
        if (PI - std::fabs(phi) <= 0.001f)
            phi = phi < 0 ? -PI : PI;
        // The join fills the outer side of the turn: right of a left turn.
        Point start = phi > 0 ? Point{a.y, -a.x} : left_normal(a);
        float z = samples[k].weight;
        views::push_arc(out, at(k), start, phi, half(a, z), half(b, z), f);
    }
    const float z0 = samples.front().weight, zn = samples.back().weight;
    // Both caps start at the left normal and sweep half a circle, in opposite senses: PI passes
    // behind the first point, -PI ahead of the last.
    views::push_arc(out, at(0), left_normal(d.front()), PI, half(d.front(), z0),
                    half(d.front(), z0), f);
    views::push_arc(out, at(segments), left_normal(d.back()), -PI, half(d.back(), zn),
                    half(d.back(), zn), f);
}

namespace {

// The feather of the ink's edges: half a device pixel in design units.
float ink_feather(float scale_factor) {
    // At a scale factor of 2 and a `SCALE` of 100 this is 0.25; a denser display gets a narrower
    // feather, so the soft edge looks the same.
    return 0.5f / (scale_factor * float(core_kit::SCALE) / 100.0f);
}

// The ink's colour at `frame.v`: the start colour while the word is written,
// easing to the end colour over the half second after it.
core_kit::Rgba word_colour(const HandwritingFrame &frame) {
    const core_pen::Writing &writing = *WRITING;
    const float fade_from = writing.word_end, written = writing.end;
    // The fade starts at `word_end` but finishes half a second after the last stroke. With 2 and 3
    // for `word_end` and `end` it runs from 2 to 3.5, and is halfway at 2.75.
    float e = std::clamp((frame.v - fade_from) / (written + 0.5f - fade_from), 0.0f, 1.0f);
    e = ease(e);
    return {frame.start.r + (frame.end.r - frame.start.r) * e,
            frame.start.g + (frame.end.g - frame.start.g) * e,
            frame.start.b + (frame.end.b - frame.start.b) * e, 1};
}

// The word's strokes as far as they are written at `frame.v`, one fill each.
void draw_word(const HandwritingFrame &frame, float scale_factor, const InkFill &fill) {
    const core_pen::Writing &writing = *WRITING;
    const float f = ink_feather(scale_factor);
    const core_kit::Rgba colour = word_colour(frame);
    InkTriangles triangles;
    for (const core_pen::Laid &laid : writing.strokes) {
        // Cuts the stroke off at the frame's time; no samples means there is nothing of it to draw
        // yet.
        std::vector<Ink> samples = core_pen::upto(laid.ink, laid.times, frame.v);
        if (samples.empty())
            continue;
        push_pen_stroke(triangles, samples, laid.thin, laid.thick, laid.angle, f);
        fill(triangles, colour);
        // `push_pen_stroke` only appends, so without this the next fill would draw this stroke
        // again. The vector keeps its memory for the next one.
        triangles.clear();
    }
}

// The busy sign's tail on the orbit, when there is one.
void draw_orbit(const HandwritingFrame &frame, float scale_factor, const InkFill &fill) {
    if (!frame.busy || frame.o <= 0)
        return;
    const float f = ink_feather(scale_factor);
    const Orbit &orbit = *ORBIT;
    // A lap takes 1.8 of `frame.o`, and only the fraction counts: 2.7 is 1.5 laps, so 0.5. The
    // tables then turn that time into a length, which lets the head follow the pace laid down in
    // `build_orbit`.
    const float lap = frame.o / 1.8f - std::floor(frame.o / 1.8f);
    auto it = std::upper_bound(orbit.times.begin(), orbit.times.end(), lap);
    std::size_t i = std::clamp<std::size_t>(std::size_t(it - orbit.times.begin()), 1,
                                            orbit.times.size() - 1);
    float u = std::clamp((lap - orbit.times[i - 1]) /
                             std::max(orbit.times[i] - orbit.times[i - 1], 0.000001f),
                         0.0f, 1.0f);
    const float head = orbit.lengths[i - 1] + (orbit.lengths[i] - orbit.lengths[i - 1]) * u;
    // The tail grows over the first half unit of `frame.o` up to 42% of the orbit: at 0.25 the
    // ease gives 0.5, so 21%. Below a length of 1 nothing is drawn.
    const float g = ease(std::min(2 * frame.o, 1.0f));
    const float tail = g * 0.42f * orbit.total();
    if (tail < 1)
        return;
    // Two samples per design unit: a tail of 42 gives n = 84 and 85 samples, both ends included.
    const std::size_t n = std::size_t(std::ceil(2 * tail));
    std::vector<Ink> samples;
    samples.reserve(n + 1);
    for (std::size_t l = 0; l <= n; ++l)
        samples.push_back(orbit_point(l, n, head, tail));
    InkTriangles triangles;
    push_pen_stroke(triangles, samples, 1.0f, 2.6f, 28, f);
    fill(triangles, frame.start);
}

} // namespace

// The word is filled first, so the tail lies over it where they meet. `fill` may be called several
// times or not at all, and the triangles are reused once it returns, so a callback that keeps them
// has to copy them.
void draw_handwriting(const HandwritingFrame &frame, float scale_factor, const InkFill &fill) {
    draw_word(frame, scale_factor, fill);
    draw_orbit(frame, scale_factor, fill);
}

void paint_handwriting(const HandwritingFrame &frame, gui::Point origin, gui::Window &window) {
    draw_handwriting(frame, window.scale_factor(),
                     [&](const InkTriangles &triangles, const core_kit::Rgba &colour) {
                         views::paint_ink(triangles, colour, origin, window);
                     });
}

} // namespace sevo_app::vstup
