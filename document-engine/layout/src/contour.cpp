/*
 * Works out which horizontal stretches of a text line stay free beside obstacles, some of which
 * carry an irregular outline. Contour::make cleans raw points and measures them from their box's
 * corner, and from_parts packs and hashes them into a key. For one line, free_spans narrows the
 * edges, asks occupied what each outline covers in that band, moves the answer to the obstacle's
 * place and cuts it out. mirrored reflects an obstacle within a given width and rebuilds its
 * outline, so the key follows the new points.
 */
#include "scribola_layout/contour.hpp"
#include "scribola_layout/shape.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace scribola_layout::contour {
namespace {

// Infinite, not-a-number and negative distances become 0 and the rest stop at 1584, so make adds
// only bounded values.
float sane_dist(float d) {
    if (!std::isfinite(d) || d < 0) return 0;
    return std::min(d, 1584.0f);
}

// b must stay between 1 and 63, since a shift by 64 is undefined.
std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

void sip_round(std::uint64_t &v0, std::uint64_t &v1, std::uint64_t &v2, std::uint64_t &v3) {
    v0 += v1, v1 = rotl(v1, 13), v1 ^= v0, v0 = rotl(v0, 32);
    v2 += v3, v3 = rotl(v3, 16), v3 ^= v2;
    v0 += v3, v3 = rotl(v3, 21), v3 ^= v0;
    v2 += v1, v1 = rotl(v1, 17), v1 ^= v2, v2 = rotl(v2, 32);
}

// Low byte first on every machine, so the key does not depend on byte order; 0.0 and -0.0 give
// different bytes.
void put_f32(std::vector<std::uint8_t> &out, float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(bits >> (8 * i)));
}

// Sorted by (x0, x1), then neighbours closer than 0.01 joined.
std::vector<Interval> merge(std::vector<Interval> v) {
    std::sort(v.begin(), v.end());
    std::vector<Interval> out;
    for (const auto &iv : v) {
        // After sorting, only the last output interval can touch the next one. The max keeps {0,
        // 50} whole when {10, 20} follows it.
        if (!out.empty() && iv.first <= out.back().second + 0.01f)
            out.back().second = std::max(out.back().second, iv.second);
        else
            out.push_back(iv);
    }
    return out;
}

} // namespace

std::uint64_t siphash13(const std::uint8_t *data, std::size_t len) {
    std::uint64_t v0 = 0x736f6d6570736575ULL, v1 = 0x646f72616e646f6dULL,
                  v2 = 0x6c7967656e657261ULL, v3 = 0x7465646279746573ULL;
    const std::size_t whole = len & ~std::size_t(7);
    for (std::size_t i = 0; i < whole; i += 8) {
        std::uint64_t m = 0;
        for (int k = 0; k < 8; ++k) m |= std::uint64_t(data[i + k]) << (8 * k);
        v3 ^= m;
        sip_round(v0, v1, v2, v3);
        v0 ^= m;
    }
    // This block runs even with no bytes left over: the length modulo 256 sits in the top byte, up
    // to seven remaining bytes below it.
    std::uint64_t b = std::uint64_t(len) << 56;
    for (std::size_t k = 0; k < (len & 7); ++k) b |= std::uint64_t(data[whole + k]) << (8 * k);
    v3 ^= b;
    sip_round(v0, v1, v2, v3);
    v0 ^= b;
    v2 ^= 0xff;
    for (int i = 0; i < 3; ++i) sip_round(v0, v1, v2, v3);
    return v0 ^ v1 ^ v2 ^ v3;
}

// Stores the values as given, without make's cleaning, so points must already be relative to the
// box. The key covers points, distances and flag; changing one of them later would leave it stale.
ContourRef Contour::from_parts(std::vector<Point> points, bool through, float dist, float dist_top,
                               float dist_bottom) {
    auto c = std::make_shared<Contour>();
    std::vector<std::uint8_t> bytes;
    bytes.reserve(points.size() * 8 + 13);
    for (const auto &[x, y] : points) put_f32(bytes, x), put_f32(bytes, y);
    put_f32(bytes, dist), put_f32(bytes, dist_top), put_f32(bytes, dist_bottom);
    bytes.push_back(through ? 1 : 0);
    c->key = siphash13(bytes.data(), bytes.size());
    c->points = std::move(points);
    c->dist = dist, c->dist_top = dist_top, c->dist_bottom = dist_bottom;
    c->through = through ? 1 : 0;
    return c;
}

WrapBox Contour::make(const std::vector<Point> &points, bool through, float dist, float dist_top,
                      float dist_bottom) {
    std::vector<Point> kept;
    kept.reserve(std::min(points.size(), max_points));
    for (const auto &p : points) {
        if (kept.size() >= max_points) break;
        if (std::isfinite(p.first) && std::isfinite(p.second)) kept.push_back(p);
    }
    WrapBox box;
    // Fewer than three usable points enclose no area, so the box goes back without a contour.
    if (kept.size() < 3) return box;
    dist = sane_dist(dist), dist_top = sane_dist(dist_top), dist_bottom = sane_dist(dist_bottom);
    float x0 = kept[0].first, x1 = x0, y0 = kept[0].second, y1 = y0;
    for (const auto &[x, y] : kept) {
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    // The distances widen the box but not the points. With x from 10 to 50 and dist 5, box.x is 5,
    // box.w is 50 and the points run from 5 to 45; occupied adds the 5 on each side.
    box.x = x0 - dist, box.y = y0 - dist_top;
    if (!std::isfinite(box.x)) box.x = 0;
    if (!std::isfinite(box.y)) box.y = 0;
    for (auto &[x, y] : kept) x -= box.x, y -= box.y;
    box.w = (x1 - x0) + 2 * dist, box.h = (y1 - y0) + dist_top + dist_bottom;
    if (!std::isfinite(box.w) || box.w < 0) box.w = 0;
    if (!std::isfinite(box.h) || box.h < 0) box.h = 0;
    box.contour = from_parts(std::move(kept), through, dist, dist_top, dist_bottom);
    return box;
}

std::vector<Interval> Contour::occupied(float y0, float y1) const {
    // The distances swap ends here: an outline point at y claims y - dist_top to y + dist_bottom,
    // so it meets the band when y lies between a and b.
    const float a = y0 - dist_bottom, b = y1 + dist_top;
    if (!std::isfinite(a) || !std::isfinite(b) || b < a) return {};
    const std::size_t n = points.size();
    std::vector<Interval> found;
    for (std::size_t i = 0; i < n; ++i) {
        const float xi = points[i].first, yi = points[i].second;
        const float xj = points[(i + 1) % n].first, yj = points[(i + 1) % n].second;
        const float lo = std::min(yi, yj), hi = std::max(yi, yj);
        if (hi < a || lo > b) continue;
        if (std::fabs(yj - yi) < 0.000001f) {
            found.emplace_back(std::min(xi, xj), std::max(xi, xj));
            continue;
        }
        auto x_at = [&](float y) { return xi + (xj - xi) * (y - yi) / (yj - yi); };
        const float p = x_at(std::max(lo, a)), q = x_at(std::min(hi, b));
        found.emplace_back(std::min(p, q), std::max(p, q));
    }
    // Clipped edges alone miss the shape's inside. For a square from 0 to 100 and a band at 40 to
    // 50 they give {0, 0} and {100, 100}; pairing the crossings along a border line adds {0, 100}.
    for (const float line : {a, b}) {
        std::vector<float> xs;
        for (std::size_t i = 0; i < n; ++i) {
            const auto [xi, yi] = points[i];
            const auto [xj, yj] = points[(i + 1) % n];
            // Using >= for both ends counts a corner once where the outline passes through it, and
            // skips level edges, which would divide by zero.
            if ((line >= yi) != (line >= yj)) xs.push_back(xi + (xj - xi) * (line - yi) / (yj - yi));
        }
        std::sort(xs.begin(), xs.end(), [](float l, float r) {
            return std::isnan(l) ? false : std::isnan(r) ? true : l < r;
        });
        for (std::size_t k = 0; k + 1 < xs.size(); k += 2) found.emplace_back(xs[k], xs[k + 1]);
    }
    for (auto &iv : found) iv.first -= dist, iv.second += dist;
    auto merged = merge(std::move(found));
    // Without through, gaps inside the outline close: {0, 20} and {60, 80} become {0, 80}.
    if (!through && merged.size() >= 2) return {{merged.front().first, merged.back().second}};
    return merged;
}

BandSpans free_spans(const std::vector<WrapObstacle> &obstacles, float y, float h, float h_exact,
                     float xs, float xr) {
    BandSpans out;
    // Measure obstacles move the line's edges first, because the second pass tests and cuts
    // against the final xs and xr. On a line from 0 to 400, one at 300 to 420 sets xr to 300; one
    // touching neither edge changes nothing.
    for (const auto &o : obstacles) {
        if (!o.measure) continue;
        const bool band = o.exact_probe ? y + h_exact >= o.top : y + h > o.top;
        if (!(band && y < o.bottom)) continue;
        if (o.right >= xr) xr = std::max(std::min(xr, o.left), xs);
        else if (o.left <= xs) xs = std::min(std::max(xs, o.right), xr);
    }
    out.xs = xs, out.xr = xr;
    struct Hit {
        Interval iv;
        float bottom;
    };
    std::vector<Hit> hits;
    bool no_beside = false;
    float no_beside_bottom = -std::numeric_limits<float>::infinity();
    for (const auto &o : obstacles) {
        if (o.measure) continue;
        const bool band = o.exact_probe ? y + h_exact >= o.top : y + h > o.top;
        if (!(band && y < o.bottom && xs < o.right && xr > o.left)) continue;
        if (o.no_beside) {
            no_beside = true;
            no_beside_bottom = std::max(no_beside_bottom, o.bottom);
            continue;
        }
        std::vector<Interval> ivs;
        if (o.contour) {
            ivs = o.contour->occupied(y - o.top, y + h - o.top);
            for (auto &iv : ivs) iv.first += o.left, iv.second += o.left;
        } else {
            ivs.emplace_back(o.left, o.right);
        }
        if (o.side != 0 && !ivs.empty()) {
            float lo = ivs.front().first, hi = ivs.front().second;
            for (const auto &iv : ivs) lo = std::min(lo, iv.first), hi = std::max(hi, iv.second);
            std::uint8_t side = o.side;
            // Side 3 picks the wider side, the left on a tie. On a line from 0 to 400, an obstacle
            // at 100 to 200 leaves 100 and 200, so side 2 wins and 0 to 200 is blocked.
            if (side == 3) side = (lo - xs >= xr - hi) ? 1 : 2;
            ivs = {side == 2 ? Interval{std::min(xs, lo), hi} : Interval{lo, std::max(xr, hi)}};
        }
        for (const auto &iv : ivs) hits.push_back({iv, o.bottom});
    }
    // One such obstacle rules out the whole band whatever the other hits are, and the next try
    // starts below the lowest of them.
    if (no_beside) {
        out.blocked = true;
        out.obstructed = true;
        out.next_y = no_beside_bottom;
        return out;
    }
    std::erase_if(hits, [&](const Hit &hit) { return hit.iv.second <= xs || hit.iv.first >= xr; });
    if (hits.empty()) {
        out.spans.emplace_back(xs, xr);
        return out;
    }
    out.obstructed = true;
    std::vector<Interval> spans{{xs, xr}};
    for (const auto &hit : hits) {
        std::vector<Interval> next;
        for (const auto &span : spans)
            for (const auto &piece : para::split_free_span(span, hit.iv)) next.push_back(piece);
        spans = std::move(next);
    }
    for (const auto &sp : spans)
        if (sp.second - sp.first >= min_span) out.spans.push_back(sp);
    // No piece reaches min_span, so the next try starts at the nearest obstacle bottom, the first
    // height where room may open.
    if (out.spans.empty()) {
        out.blocked = true;
        out.next_y = hits.front().bottom;
        for (const auto &hit : hits) out.next_y = std::min(out.next_y, hit.bottom);
    }
    return out;
}

WrapObstacle mirrored(const WrapObstacle &o, float w) {
    WrapObstacle m = o;
    m.left = w - o.right, m.right = w - o.left;
    if (o.side == 1) m.side = 2;
    else if (o.side == 2) m.side = 1;
    // Points are relative to the box, so they flip within its width bw, not within w. from_parts
    // keeps the distances as they are and makes a key for the flipped points.
    if (o.contour) {
        const float bw = o.right - o.left;
        auto pts = o.contour->points;
        for (auto &p : pts) p.first = bw - p.first;
        m.contour = Contour::from_parts(std::move(pts), o.contour->through, o.contour->dist,
                                        o.contour->dist_top, o.contour->dist_bottom);
    }
    return m;
}

} // namespace scribola_layout::contour
