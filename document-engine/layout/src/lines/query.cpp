/*
 * Answers caret and selection questions about laid-out lines by reading the paragraph's clusters
 * and each line's horizontal extents. A line either has per-cluster pieces, where bidi levels
 * decide the caret edge, or only a list of stop positions, and the queries branch on that. Offsets
 * listed as split are not caret stops: lookups by offset move back from them, and lookups by
 * position skip them. Hit testing on a line with pieces goes through the same stop list and
 * offset-to-x mapping as caret drawing, so the two agree.
 */
#include "scribola_layout/para.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace scribola_layout::para {
namespace {

// The binary search needs split_offsets in ascending order.
bool split_at(const ParaLayout &p, std::uint64_t off) {
    return std::binary_search(p.split_offsets.begin(), p.split_offsets.end(), off);
}

// The clusters of a line that exist in the layout.
std::pair<std::uint64_t, std::uint64_t> range_of(const ParaLayout &p, const Line &l) {
    const std::uint64_t n = p.clusters.size();
    // Capping the first index at n keeps the bounds of the clamp below in order. With 10 clusters,
    // a line of 8 to 14 gives {8, 10}, and a line whose end lies before its start gives an empty
    // range.
    const std::uint64_t f = std::min(l.first, n);
    return {f, std::clamp(l.end, f, n)};
}

// A split offset moves back to the start of the nearest earlier cluster that
// is a caret stop.
std::uint64_t adjust(const ParaLayout &p, std::uint64_t off) {
    if (!split_at(p, off)) return off;
    auto it = std::lower_bound(p.clusters.begin(), p.clusters.end(), off,
                               [](const Cluster &c, std::uint64_t v) { return c.start < v; });
    // The iterator starts at the first cluster at or after the offset, so it steps back before
    // testing and the split offset itself is not returned.
    while (it != p.clusters.begin()) {
        --it;
        if (!split_at(p, it->start)) return it->start;
    }
    return 0;
}

// The first cluster of [f, e) that ends after `offset` or starts at or
// after it, else e. Clusters lie in text order, so both their starts and
// their ends grow and the test holds from some cluster on: a caret query
// reads a few clusters, not every one before its own.
std::uint64_t first_reaching(const ParaLayout &p, std::uint64_t f, std::uint64_t e, std::uint64_t offset) {
    while (f < e) {
        const std::uint64_t mid = f + (e - f) / 2;
        const Cluster c = p.clusters[mid];
        // The second test is what catches an empty cluster lying exactly at the offset, since its
        // end is not greater than the offset.
        if (c.end > offset || c.start >= offset)
            e = mid;
        else
            f = mid + 1;
    }
    return f;
}

} // namespace

using Span = std::pair<float, float>;

std::vector<Span> Line::spans(std::uint64_t first, std::uint64_t end) const {
    const Line &line = *this;
    std::vector<Span> out;
    const std::uint64_t lo = std::max(first, line.first), clamped_end = std::min(end, line.end);
    if (lo >= clamped_end) return out;
    if (line.pieces.empty()) {
        // A line without per-item extents spans its caret stops.
        const auto &stops = line.positions;
        const std::uint64_t a = lo - line.first;
        if (a < stops.size())
            out.emplace_back(stops[a], stops[std::min<std::uint64_t>(clamped_end - line.first, stops.size() - 1)]);
        return out;
    }
    const std::uint64_t hi = std::min(clamped_end, line.first + line.pieces.size());
    for (std::uint64_t k = lo; k < hi; ++k) {
        const Piece &pc = line.pieces[k - line.first];
        if (pc.width > 0) out.emplace_back(pc.x, pc.x + pc.width);
    }
    // In mixed-direction text the cluster order is not the left-to-right order, and the merge
    // below compares only neighbours, so the spans are sorted by left edge first.
    std::sort(out.begin(), out.end(), [](const Span &a, const Span &b) { return a.first < b.first; });
    std::vector<Span> merged;
    for (const auto &s : out) {
        // The small tolerance closes rounding gaps: {0, 5} and {5.005, 9} become {0, 9}. The max
        // keeps the right edge when one span lies inside the other.
        if (!merged.empty() && s.first <= merged.back().second + 0.01f)
            merged.back().second = std::max(merged.back().second, s.second);
        else
            merged.push_back(s);
    }
    return merged;
}

std::vector<std::uint64_t> ParaLayout::line_offsets(std::size_t line) const {
    const ParaLayout &p = *this;
    std::vector<std::uint64_t> out;
    if (line >= p.lines.size()) return out;
    const Line &l = p.lines[line];
    const auto [f, e] = range_of(p, l);
    for (std::uint64_t k = f; k < e; ++k)
        if (!split_at(p, p.clusters[k].start)) out.push_back(p.clusters[k].start);
    const bool last = line + 1 == p.lines.size();
    // An empty line still offers one stop, and testing f == e first keeps clusters[e - 1] from
    // being read there. A line before the last with ending 0 does not list its end offset, nor
    // does a line whose last cluster is a break.
    if (f == e || ((last || l.ending != 0) && !is_break(p.clusters[e - 1].kind))) out.push_back(l.end_offset);
    return out;
}

std::optional<float> ParaLayout::x_of(std::size_t line, std::uint64_t offset) const {
    const ParaLayout &p = *this;
    if (line >= p.lines.size()) return std::nullopt;
    const Line &l = p.lines[line];
    offset = adjust(p, offset);
    const auto [f, e] = range_of(p, l);
    if (!l.pieces.empty()) {
        if (const std::uint64_t k = first_reaching(p, f, e, offset); k < e) {
            const Cluster c = p.clusters[k];
            // Having k < e implies that f equals l.first, so the subtraction cannot wrap; the
            // piece list may still be shorter than the line.
            if (k - l.first >= l.pieces.size()) return std::nullopt;
            const Piece &pc = l.pieces[k - l.first];
            const bool rtl = pc.level & 1;
            const float lead = rtl ? pc.x + pc.width : pc.x;
            if (k == f || offset > c.start) return lead;
            const Piece &prev = l.pieces[k - 1 - l.first];
            // Where the level drops, the caret stays at the trailing edge of the previous cluster.
            // After a level 1 piece at x 20 with width 8, a level 0 cluster gets its caret at 20,
            // the left edge of that piece.
            if (pc.level >= prev.level) return lead;
            return (prev.level & 1) ? prev.x : prev.x + prev.width;
        }
        const std::uint64_t last = std::min<std::uint64_t>(e, l.first + l.pieces.size());
        if (last == l.first) return std::nullopt;
        const Piece &pc = l.pieces[last - 1 - l.first];
        const float hw = l.hyphenated ? l.hyphen_width : 0;
        return (pc.level & 1) ? pc.x - hw : pc.x + pc.width + hw;
    }
    if (const std::uint64_t k = first_reaching(p, f, e, offset); k < e) {
        const std::size_t idx = k - l.first;
        if (idx < l.positions.size()) return l.positions[idx];
        return std::nullopt;
    }
    if (l.positions.empty()) return std::nullopt;
    return l.positions.back();
}

std::vector<Span> ParaLayout::x_spans(std::size_t line, std::uint64_t start, std::uint64_t end) const {
    const ParaLayout &p = *this;
    if (line >= p.lines.size()) return {};
    const Line &l = p.lines[line];
    if (!l.pieces.empty()) {
        const auto [f, e] = range_of(p, l);
        // The range starts inverted, so if no cluster overlaps the request lo stays at or above hi
        // and the result is empty.
        std::uint64_t lo = e, hi = f;
        for (std::uint64_t k = f; k < e; ++k) {
            const Cluster &c = p.clusters[k];
            if (c.start < end && c.end > start) lo = std::min(lo, k), hi = std::max(hi, k + 1);
        }
        if (lo >= hi) return {};
        return l.spans(lo, hi);
    }
    const auto a = x_of(line, start), b = x_of(line, end);
    if (!a || !b) return {};
    return {{*a, *b}};
}

std::uint64_t ParaLayout::off_at_x(std::size_t line, float x) const {
    const ParaLayout &p = *this;
    if (line >= p.lines.size()) return p.text_len;
    const Line &l = p.lines[line];
    std::uint64_t best = l.start_offset;
    float dist = std::numeric_limits<float>::max();
    if (!l.pieces.empty()) {
        float bd = std::numeric_limits<float>::infinity();
        for (const auto stop : line_offsets(line)) {
            const auto sx = x_of(line, stop);
            const float d = sx ? std::fabs(*sx - x) : std::numeric_limits<float>::infinity();
            // The strict comparison keeps the earlier stop on a tie, and a stop without a position
            // has infinite distance and cannot win.
            if (d < bd) bd = d, best = stop;
        }
        return best;
    }
    const auto [f, e] = range_of(p, l);
    // Read once: every stop of the line is looked at.
    const std::vector<float> stops = l.positions.to_vector();
    for (std::uint64_t k = f; k < e; ++k) {
        const std::size_t idx = k - l.first;
        if (idx >= stops.size()) return best;
        const std::uint64_t off = p.clusters.start(k);
        if (split_at(p, off)) continue;
        const float d = std::fabs(x - stops[idx]);
        if (d < dist) dist = d, best = off;
    }
    const bool last = line + 1 == p.lines.size();
    const bool skip_end = (f < e && is_break(p.clusters[e - 1].kind)) || (!last && l.ending == 0);
    // The end counts only if a stop exists beyond the last cluster: five clusters need at least
    // six positions.
    if (!skip_end && e - l.first < l.positions.size() + 0 && !l.positions.empty()) {
        const float d = std::fabs(x - l.positions.back());
        if (d < dist) best = l.end_offset;
    }
    return best;
}

} // namespace scribola_layout::para
