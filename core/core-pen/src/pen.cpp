/*
 * Turns strokes given as knots with directions into ink points that carry a weight and a time, so
 * that a drawing can be cut at a moment. The Writing constructor takes each stroke through curves,
 * a mapping onto the sheet, sample and pace. pace sees one stroke alone and starts its times at
 * zero; once all strokes are laid, a common rate and a running clock turn these into final times.
 * upto then cuts a stroke's ink by that stroke's times, which must be in rising order.
 */
#include "core_pen/pen.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace core_pen {
namespace {

constexpr float PI = std::numbers::pi_v<float>;

float smoothstep(float t) { return t * t * (3.0f - 2.0f * t); }
float clamp01(float t) { return std::clamp(t, 0.0f, 1.0f); }

float distance(Point a, Point b) { return std::hypot(b.x - a.x, b.y - a.y); }

// An angle brought into -pi..pi.
float wrap(float a) {
    // fmod keeps the sign of its first argument, so a negative rest needs a full turn added:
    // -3pi/2 leaves -pi/2 here, then 3pi/2, and ends as pi/2.
    float r = std::fmod(a + PI, 2.0f * PI);
    if (r < 0)
        r += 2.0f * PI;
    return r - PI;
}

// Hobby's velocity: how far the control points reach out, relative to a
// third of the chord, for the turning angles at both ends.
float velocity(float x, float y) {
    const float sqrt2 = std::numbers::sqrt2_v<float>;
    const float sqrt5 = std::sqrt(5.0f);
    float num = 2.0f + sqrt2 * (std::sin(x) - std::sin(y) / 16.0f) *
                           (std::sin(y) - std::sin(x) / 16.0f) * (std::cos(x) - std::cos(y));
    float den = 1.0f + ((sqrt5 - 1.0f) / 2.0f) * std::cos(x) + ((3.0f - sqrt5) / 2.0f) * std::cos(y);
    // With both angles 0 this is 2 / 2 = 1, a handle of exactly a third of the chord. The
    // denominator nears 0 when both angles near a half turn; the clamp bounds the handle there.
    return std::clamp(num / den, 0.2f, 4.0f);
}

Point bezier(const Cubic &c, float t) {
    float u = 1.0f - t;
    float b0 = u * u * u, b1 = 3.0f * u * u * t, b2 = 3.0f * u * t * t, b3 = t * t * t;
    return {b0 * c.p0.x + b1 * c.p1.x + b2 * c.p2.x + b3 * c.p3.x,
            b0 * c.p0.y + b1 * c.p1.y + b2 * c.p2.y + b3 * c.p3.y};
}

// Gaussian smoothing over the distance along the polyline; `s` is sorted.
std::vector<float> smooth(const std::vector<float> &values, const std::vector<float> &s,
                          float sigma) {
    std::vector<float> out(values.size());
    std::size_t first = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // `first` only moves forward because `s` is sorted. Point i is always inside its own
        // window with weight 1, so `weights` is never 0.
        while (s[i] - s[first] > 3.0f * sigma)
            ++first;
        float sum = 0, weights = 0;
        for (std::size_t j = first; j < values.size() && s[j] - s[i] <= 3.0f * sigma; ++j) {
            float z = (s[j] - s[i]) / sigma;
            float w = std::exp(-0.5f * z * z);
            sum += w * values[j];
            weights += w;
        }
        out[i] = sum / weights;
    }
    return out;
}

float profile_weight(const Stroke &stroke, float s, float length) {
    float f = s / std::max(length, 0.001f);
    switch (stroke.profile) {
    case 0:
        // Distances here are absolute, not shares of the length: a stroke of 20 or more starts at
        // 0.45, is full after 6 units and tapers over its last 14 to 0.3.
        return (0.45f + 0.55f * smoothstep(clamp01(s / 6.0f))) *
               (0.3f + 0.7f * smoothstep(clamp01((length - s) / 14.0f)));
    case 1:
        return 0.55f + 0.45f * smoothstep(clamp01(4.0f * f)) *
                           (0.6f + 0.4f * smoothstep(clamp01(3.0f * (1.0f - f))));
    case 2:
        return 1.35f - 0.9f * f;
    default:
        return stroke.width;
    }
}

} // namespace

std::vector<Cubic> curves(const std::vector<Knot> &knots) {
    std::vector<Cubic> out;
    const float rad = PI / 180.0f;
    for (std::size_t i = 0; i + 1 < knots.size(); ++i) {
        const Knot &p = knots[i], &q = knots[i + 1];
        float theta = std::atan2(q.y - p.y, q.x - p.x);
        float d = std::hypot(q.x - p.x, q.y - p.y);
        float alpha = p.out * rad, beta = q.in * rad;
        // Both angles are measured off the chord. Leaving at 90 degrees and arriving at 0 along a
        // chord at 0 gives a = 90 and b = 0; the second velocity swaps them, as seen from the far
        // end.
        float a = wrap(alpha - theta), b = wrap(theta - beta);
        float rho = velocity(a, b), sigma = velocity(b, a);
        out.push_back({{p.x, p.y},
                       {p.x + rho * d / 3.0f * std::cos(alpha), p.y + rho * d / 3.0f * std::sin(alpha)},
                       {q.x - sigma * d / 3.0f * std::cos(beta), q.y - sigma * d / 3.0f * std::sin(beta)},
                       {q.x, q.y}});
    }
    return out;
}

std::vector<Point> sample(const std::vector<Cubic> &segments, float spacing) {
    constexpr int STEPS = 96;
    std::vector<Point> out;
    Point at[STEPS + 1];
    float table[STEPS + 1];
    for (const Cubic &c : segments) {
        table[0] = 0;
        at[0] = bezier(c, 0);
        for (int k = 1; k <= STEPS; ++k) {
            at[k] = bezier(c, float(k) / STEPS);
            table[k] = table[k - 1] + distance(at[k - 1], at[k]);
        }
        float length = table[STEPS];
        // Rounding up keeps the gaps from exceeding `spacing`: length 1 at 0.4 gives 3 steps of
        // 0.333. At least one step keeps the end point of a very short segment.
        int n = std::max(1, int(std::ceil(length / spacing)));
        int k = 0;
        // A later segment skips its point 0, which is the joint the previous one already added.
        for (int j = out.empty() ? 0 : 1; j <= n; ++j) {
            float target = float(j) * length / float(n);
            // Targets rise with j, so k never has to go back; the cap keeps k + 1 inside the
            // table.
            while (k < STEPS - 1 && table[k + 1] < target)
                ++k;
            float span = std::max(table[k + 1] - table[k], 0.000001f);
            float u = clamp01((target - table[k]) / span);
            Point p{at[k].x + (at[k + 1].x - at[k].x) * u, at[k].y + (at[k + 1].y - at[k].y) * u};
            if (!out.empty() && distance(out.back(), p) <= 0.0001f)
                continue;
            out.push_back(p);
        }
    }
    return out;
}

std::vector<float> pace(const std::vector<Point> &points, float ease_in, float ease_out) {
    const std::size_t n = points.size();
    if (n < 2)
        return std::vector<float>(n, 0.0f);
    std::vector<float> seg(n - 1), s(n, 0.0f);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        seg[i] = std::max(distance(points[i], points[i + 1]), 0.0001f);
        s[i + 1] = s[i] + seg[i];
    }
    const float total = s[n - 1];

    std::vector<float> bend(n, 0.0f);
    for (std::size_t i = 1; i + 1 < n; ++i) {
        float ax = points[i].x - points[i - 1].x, ay = points[i].y - points[i - 1].y;
        float bx = points[i + 1].x - points[i].x, by = points[i + 1].y - points[i].y;
        float la = std::max(std::hypot(ax, ay), 0.000001f), lb = std::max(std::hypot(bx, by), 0.000001f);
        ax /= la, ay /= la, bx /= lb, by /= lb;
        float turn = std::fabs(std::atan2(ax * by - ay * bx, ax * bx + ay * by));
        // Turn per unit of length, so the result hardly depends on the spacing: a quarter turn
        // between two pieces of 0.4 gives 1.571 / 0.4 = 3.93. The end points have no turn and stay
        // 0.
        bend[i] = turn / ((seg[i - 1] + seg[i]) / 2.0f);
    }
    // Spreads a sharp corner over up to 6 units on each side, so the pen slows before it and not
    // just at it.
    bend = smooth(bend, s, 2.0f);

    std::vector<float> speed(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Each factor starts at 0.2 and not 0, since the times below divide by the speed.
        float ease = (0.2f + 0.8f * smoothstep(clamp01(s[i] / ease_in))) *
                     (0.2f + 0.8f * smoothstep(clamp01((total - s[i]) / ease_out)));
        // Tighter bends are slower by the cube root of their curvature. The 1/60 keeps a straight
        // line finite, at about 3.91; a radius of 10 gives about 2.05.
        speed[i] = std::pow(bend[i] + 1.0f / 60.0f, -1.0f / 3.0f) * ease;
    }
    speed = smooth(speed, s, 7.0f);

    std::vector<float> times(n, 0.0f);
    for (std::size_t i = 0; i + 1 < n; ++i)
        times[i + 1] = times[i] + seg[i] / ((speed[i] + speed[i + 1]) / 2.0f);
    return times;
}

Writing::Writing(const Sheet &sheet, std::vector<Stroke> input, std::size_t lead, float duration,
                 float design_left, float design_right)
    : width(sheet.width), height(sheet.height), scale(sheet.scale), slant(sheet.slant),
      baseline(sheet.baseline) {
    const float xoff = sheet.width / 2.0f - sheet.scale * (design_left + design_right) / 2.0f;
    auto place = [&](Point p) {
        return Point{xoff + sheet.scale * (p.x + sheet.slant * p.y), sheet.baseline - sheet.scale * p.y};
    };

    std::vector<std::vector<float>> raw;
    for (const Stroke &stroke : input) {
        std::vector<Cubic> segments = curves(stroke.knots);
        // The mapping is affine, so moving the control points moves the whole curve. It comes
        // before sampling because the spacing, taper and ease distances are in sheet units,
        // whatever the scale.
        for (Cubic &c : segments)
            c = {place(c.p0), place(c.p1), place(c.p2), place(c.p3)};
        std::vector<Point> points = sample(segments, 0.4f);

        float length = 0;
        for (std::size_t i = 1; i < points.size(); ++i)
            length += distance(points[i - 1], points[i]);
        Laid laid;
        laid.thin = stroke.thin, laid.thick = stroke.thick, laid.angle = stroke.angle;
        float s = 0;
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (i > 0)
                s += distance(points[i - 1], points[i]);
            laid.ink.push_back({points[i].x, points[i].y, profile_weight(stroke, s, length)});
        }
        raw.push_back(pace(points, 30.0f, 26.0f));
        // Pushed even without ink, so that `strokes`, `raw` and `input` share one index in the
        // loops below.
        strokes.push_back(std::move(laid));
    }

    // The rate that makes the lead strokes take `duration`. Lead strokes
    // without ink would leave nothing to divide by: their raw times then
    // count as seconds, so the clock never turns into NaN.
    lead = std::clamp<std::size_t>(lead, 1, std::max<std::size_t>(input.size(), 1));
    // Pauses are left out of this sum. Raw times of 10 at speed 1 and 10 at speed 2 give 15, so a
    // duration of 3 makes the rate 0.2.
    float drawn = 0;
    for (std::size_t i = 0; i < std::min(lead, input.size()); ++i)
        if (!raw[i].empty())
            drawn += raw[i].back() / input[i].speed;
    const float rate = drawn > 0 ? duration / drawn : 1.0f;

    float clock = 0;
    for (std::size_t i = 0; i < input.size(); ++i) {
        // The pause is added unscaled, and also for a stroke without ink, which moves the clock by
        // nothing else.
        clock += input[i].pause;
        std::vector<float> &times = strokes[i].times;
        times.reserve(raw[i].size());
        for (float t : raw[i])
            times.push_back(clock + rate * t / input[i].speed);
        if (!times.empty())
            clock = times.back();
    }
    // Without strokes `lead` is still 1, so the size is checked before indexing.
    if (lead <= strokes.size() && !strokes[lead - 1].times.empty())
        word_end = strokes[lead - 1].times.back();
    end = clock;
    left = xoff + sheet.scale * design_left;
    right = xoff + sheet.scale * design_right;
}

std::vector<Ink> upto(const std::vector<Ink> &ink, const std::vector<float> &times, float moment) {
    const std::size_t n = std::min(ink.size(), times.size());
    // Counts the points whose time is at or before `moment`; the binary search relies on sorted
    // times.
    const std::size_t m = std::size_t(std::upper_bound(times.begin(), times.begin() + n, moment) -
                                      times.begin());
    std::vector<Ink> out(ink.begin(), ink.begin() + m);
    if (m > 0 && m < n) {
        float u = clamp01((moment - times[m - 1]) / std::max(times[m] - times[m - 1], 0.000001f));
        // At u = 0 the new point would repeat the last one kept.
        if (u > 0) {
            const Ink &a = ink[m - 1], &b = ink[m];
            out.push_back({a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u,
                           a.weight + (b.weight - a.weight) * u});
        }
    }
    return out;
}

} // namespace core_pen
