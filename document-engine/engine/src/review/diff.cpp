/*
 * Turns two key lists into one edit script. The common head and tail become Equal at no cost; the
 * middle goes through a longest-common-subsequence table, limited by MIDDLE_CAP and paid for from
 * the caller's budget.
 */
#include "scribola_engine/diff.hpp"

#include <algorithm>

namespace scribola_engine::cmd::tools {

std::vector<Op> diff_ops(const std::vector<std::string>& a, const std::vector<std::string>& b,
                         std::uint64_t& budget) {
    std::size_t k = 0;
    while (k < a.size() && k < b.size() && a[k] == b[k])
        ++k;
    std::size_t s = 0;
    // Bounded by what the head left over, so no element counts twice: for "a a" against "a" the
    // head takes one and the tail none.
    while (s < a.size() - k && s < b.size() - k && a[a.size() - 1 - s] == b[b.size() - 1 - s])
        ++s;
    const std::size_t m = a.size() - k - s, n = b.size() - k - s;
    std::vector<Op> out(k, Op::Equal);
    out.reserve(a.size() + b.size());

    std::size_t u = std::min(m, MIDDLE_CAP), v = std::min(n, MIDDLE_CAP);
    const std::uint64_t cells = std::uint64_t(u) * v;
    // Too little budget means no table, and nothing is charged.
    if (budget < cells) {
        u = v = 0;
    } else {
        budget -= cells;
    }
    std::size_t i = 0, j = 0;
    if (u > 0 && v > 0) {
        // L[i][j]: the longest common subsequence of a'[i..u) and b'[j..v).
        const std::size_t w = v + 1;
        std::vector<std::uint32_t> L((u + 1) * w, 0);
        auto at = [&](std::size_t r, std::size_t c) -> std::uint32_t& { return L[r * w + c]; };
        for (std::size_t r = u; r-- > 0;)
            for (std::size_t c = v; c-- > 0;)
                at(r, c) = a[k + r] == b[k + c] ? at(r + 1, c + 1) + 1
                                                : std::max(at(r + 1, c), at(r, c + 1));
        while (i < u && j < v) {
            if (a[k + i] == b[k + j]) {
                out.push_back(Op::Equal);
                ++i;
                ++j;
            } else if (at(i + 1, j) >= at(i, j + 1)) {
                // Ties delete first, so a replacement reads old, then new.
                out.push_back(Op::Delete);
                ++i;
            } else {
                out.push_back(Op::Insert);
                ++j;
            }
        }
    }
    // Whatever the table did not reach is deleted and inserted whole.
    out.insert(out.end(), m - i, Op::Delete);
    out.insert(out.end(), n - j, Op::Insert);
    out.insert(out.end(), s, Op::Equal);
    return out;
}

} // namespace scribola_engine::cmd::tools
