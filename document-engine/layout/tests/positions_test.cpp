#include "synthetic.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "scribola_doc/document.hpp"

using namespace synthetic;
using scribola_doc::props::Align;

namespace {

constexpr float inf = std::numeric_limits<float>::infinity();

std::uint32_t bits_of(float v) { return std::bit_cast<std::uint32_t>(v); }

// Advances of 11 pt text in a 2048-unit font: they fill the whole mantissa,
// so running sums round as a real line's do.
const std::vector<float> &advances() {
    static const std::vector<float> a = [] {
        std::vector<float> v;
        for (int units : {1139, 1024, 569, 1251, 455, 1479, 1708, 1593, 854, 1366, 682, 1196, 797, 911, 1024,
                          1479, 740, 1139, 626, 1251})
            v.push_back(float(units) * 11.0f / 2048.0f);
        return v;
    }();
    return a;
}
const float space = 569.0f * 11.0f / 2048.0f;

// The widths of `count` clusters of words of 2 to 9 letters with a space
// after each.
std::vector<float> words(std::size_t count, std::vector<bool> *spaces = nullptr) {
    std::vector<float> w;
    unsigned seed = 7;
    std::size_t left = 0;
    while (w.size() < count) {
        seed = seed * 1103515245u + 12345u;
        if (left == 0) {
            left = 2 + (seed >> 16) % 8;
            if (!w.empty()) {
                w.push_back(space);
                if (spaces)
                    spaces->resize(w.size(), false), spaces->back() = true;
                continue;
            }
        }
        w.push_back(advances()[(seed >> 8) % advances().size()]);
        --left;
    }
    w.resize(count);
    if (spaces)
        spaces->resize(count, false);
    return w;
}

// A line's positions as the filler makes them: a running sum from x0.
std::vector<float> running(float x0, const std::vector<float> &w) {
    std::vector<float> pos{x0};
    float x = x0;
    for (const float a : w)
        pos.push_back(x += a);
    return pos;
}

// The paragraph's shared steps for these widths, as the filler counts them.
PositionList::Steps shared_for(const std::vector<float> &w, bool back = false) {
    std::vector<std::pair<float, std::size_t>> counts;
    for (const float a : w) {
        for (const float s : back ? std::vector<float>{a, -a} : std::vector<float>{a}) {
            auto it = std::find_if(counts.begin(), counts.end(),
                                   [&](const auto &c) { return bits_of(c.first) == bits_of(s); });
            if (it == counts.end())
                counts.emplace_back(s, 1);
            else
                ++it->second;
        }
    }
    return PositionList::shared_steps(std::move(counts));
}

// Every read of the list gives the very bits of `want`.
void expect_reads(const PositionList &l, const std::vector<float> &want) {
    ASSERT_EQ(l.size(), want.size());
    ASSERT_EQ(l.empty(), want.empty());
    const std::vector<float> all = l.to_vector();
    ASSERT_EQ(all.size(), want.size());
    std::size_t i = 0;
    for (const float v : l) {
        ASSERT_EQ(bits_of(v), bits_of(want[i])) << "iterator at " << i;
        ASSERT_EQ(bits_of(l[i]), bits_of(want[i])) << "index " << i;
        ASSERT_EQ(bits_of(all[i]), bits_of(want[i])) << "to_vector at " << i;
        ++i;
    }
    ASSERT_EQ(i, want.size());
    if (!want.empty()) {
        EXPECT_EQ(bits_of(l.front()), bits_of(want.front()));
        EXPECT_EQ(bits_of(l.back()), bits_of(want.back()));
        // Read backwards and out of order too: each read starts from its checkpoint.
        for (std::size_t k = want.size(); k-- > 0;)
            ASSERT_EQ(bits_of(l.begin()[std::ptrdiff_t(k)]), bits_of(want[k])) << "backwards at " << k;
    }
}

} // namespace

TEST(PositionList, EveryReadGivesTheFillersBits) {
    const float W = 451;
    std::vector<bool> sp;
    const std::vector<float> w = words(80, &sp);
    const auto shared = shared_for(w);
    const std::vector<float> left = running(36, w);
    const float free = W - left.back();
    const auto shifted = [&](float d) {
        auto p = left;
        for (auto &x : p)
            x += d;
        return p;
    };
    // Justified: each space takes a share and moves what follows it.
    const auto justified = [&] {
        auto p = left;
        std::vector<std::size_t> spaces;
        for (std::size_t k = 0; k < w.size(); ++k)
            if (sp[k])
                spaces.push_back(k);
        const float share = free / float(spaces.size());
        for (std::size_t s = 0; s < spaces.size(); ++s) {
            const std::size_t stop = s + 1 < spaces.size() ? spaces[s + 1] + 1 : p.size();
            for (std::size_t k = spaces[s] + 1; k < stop; ++k)
                p[k] += share * float(s + 1);
        }
        return p;
    }();
    // A tab to 200 with a right-aligned part after it, its leader a jump.
    const auto tabbed = [&] {
        std::vector<float> tw(w.begin(), w.begin() + 10);
        tw.push_back(200 - (36 + std::accumulate(tw.begin(), tw.end(), 0.0f)));
        tw.insert(tw.end(), w.begin() + 10, w.begin() + 30);
        auto p = running(36, tw);
        for (std::size_t k = 11; k < p.size(); ++k)
            p[k] += W - p.back();
        return p;
    }();
    const auto mirrored = [&] {
        auto p = left;
        for (auto &x : p)
            x = W - x;
        return p;
    }();
    // Mixed: a right-to-left run inside left-to-right text, its clusters'
    // left edges in reverse.
    const auto mixed = [&] {
        auto p = left;
        const std::size_t a = 20, b = 40;
        float x = left[a];
        for (std::size_t k = b; k-- > a;)
            p[k] = x, x += w[k];
        std::reverse(p.begin() + std::ptrdiff_t(a), p.begin() + std::ptrdiff_t(b));
        return p;
    }();
    const auto hyphenated = [&] {
        auto p = left;
        p.back() += 3.6669922f;
        return p;
    }();
    const auto long_line = running(0, words(5000));
    // Widths mixed with arbitrary bit patterns: NaNs of either sign and
    // payload after one another, infinities, subnormals, huge values.
    std::vector<float> hostile;
    for (unsigned seed = 11, x = 0; hostile.size() < 4000;) {
        seed = seed * 1103515245u + 12345u;
        hostile.push_back((seed >> 28) < 3 ? std::bit_cast<float>(seed * 2654435761u)
                                           : float(x++ % 300) + advances()[(seed >> 8) % advances().size()]);
    }
    std::vector<float> distinct; // more steps than a byte codes
    for (int k = 0; k < 400; ++k)
        distinct.push_back(float(k) * 1.0001f + float(k * k) * 0.37f);

    struct Case {
        const char *name;
        std::vector<float> pos;
        PositionList::Steps shared;
        bool coded; // kept as codes rather than floats
    };
    const std::vector<Case> cases = {
        {"left", left, shared, true},
        {"left without shared steps", left, nullptr, true},
        {"centre", shifted(free / 2), shared, true},
        {"right", shifted(free), shared, true},
        {"justified", justified, shared, true},
        {"tab and right part", tabbed, shared, true},
        {"right to left, mirrored", mirrored, shared_for(w, true), true},
        {"mixed directions", mixed, shared_for(w, true), true},
        {"hyphenated", hyphenated, shared, true},
        {"empty", {}, shared, false},
        {"empty line", {36}, shared, false},
        {"long line", long_line, shared_for(words(5000)), true},
        {"more distinct steps than codes", distinct, shared, false},
        {"negative zero", {-0.0f, -0.0f, 0.0f, -0.0f, 5, -0.0f}, shared, false},
        {"infinities and NaN", {1, inf, inf, -inf, std::nanf("7"), 3, -std::nanf("1"), 0}, shared, false},
        {"arbitrary bits", hostile, shared, false},
        {"NaNs of two kinds before a checkpoint", [&] {
             auto p = left;
             p[46] = std::nanf("5"), p[47] = -std::nanf("9");
             return p;
         }(), shared, false},
        // No step leads out of a NaN: such a line is kept plain.
        {"non-finite inside a line", [&] {
             auto p = left;
             p[40] = std::nanf("3"), p[41] = -0.0f, p[60] = inf;
             return p;
         }(), shared, false},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        PositionList l;
        l.assign(c.pos, c.shared);
        expect_reads(l, c.pos);
        EXPECT_EQ(l.coded(), c.coded);
        // Copies and moves read the same; the list reads as the vector it came from.
        const PositionList copy = l;
        expect_reads(copy, c.pos);
        PositionList copied = l, moved;
        moved = std::move(copied);
        expect_reads(moved, c.pos);
        PositionList from_vector;
        from_vector = c.pos;
        expect_reads(from_vector, c.pos);
    }
}

TEST(PositionList, ComparesAsItsFloats) {
    PositionList a = {1, 2, 3.5f}, b;
    b.assign(std::vector<float>{1, 2, 3.5f}, PositionList::shared_steps({{1.5f, 1}, {1.0f, 1}}));
    EXPECT_EQ(a, b);
    EXPECT_TRUE(PositionList({0.0f}) == PositionList({-0.0f})) << "as floats compare";
    EXPECT_FALSE(PositionList({1, 2}) == PositionList({1, 2, 3}));
    EXPECT_FALSE(PositionList({1, 2}) == PositionList({1, 2.5f}));
    EXPECT_EQ(PositionList(), PositionList(std::vector<float>{}));
}

TEST(PositionList, SharedStepsAreTheMostFrequentWidths) {
    std::vector<std::pair<float, std::size_t>> counts;
    for (std::size_t k = 0; k < PositionList::shared_max + 50; ++k)
        counts.emplace_back(float(k) + 0.25f, k);
    counts.emplace_back(inf, 1000);
    const auto s = PositionList::shared_steps(counts);
    ASSERT_TRUE(s);
    ASSERT_EQ(s->size(), PositionList::shared_max);
    EXPECT_TRUE(std::is_sorted(s->begin(), s->end()));
    EXPECT_EQ(s->front(), 50.25f) << "the rarest are left out, and the infinite";
    EXPECT_FALSE(PositionList::shared_steps({}));
}

// Lines the filler makes read back as it computed them, and most are coded.
TEST(PositionList, FilledLinesAreCoded) {
    struct Case {
        const char *name;
        Align align;
        bool rtl;
        bool coded; // every full line kept as codes
    };
    const std::vector<Case> cases = {
        {"left", Align::Left, false, true},
        {"centre", Align::Center, false, true},
        {"right", Align::Right, false, true},
        {"justified", Align::Justify, false, true},
        // Each cluster takes its own share: few steps repeat.
        {"distributed", Align::Distribute, false, false},
        {"right to left", Align::Right, true, true},
    };
    std::string text;
    for (std::size_t k = 0; text.size() < 3000; ++k)
        text += std::string(2 + k % 7, char('a' + k % 26)) + ' ';
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        auto p = make(text, c.rtl ? std::vector<std::uint8_t>(text.size(), 1) : std::vector<std::uint8_t>{});
        p.props.align = c.align;
        p.props.bidi = c.rtl;
        p.clusters.rewrite([&](std::vector<Cluster> &cl) {
            for (std::size_t k = 0; k < cl.size(); ++k)
                cl[k].width = cl[k].kind == ClusterKind::Space ? space : advances()[k % advances().size()];
        });
        p = fill(std::move(p), 451);
        ASSERT_GT(p.lines.size(), 10u);
        std::size_t coded = 0;
        for (const auto &ln : p.lines) {
            const std::vector<float> v = ln.positions.to_vector();
            expect_reads(ln.positions, v);
            ASSERT_TRUE(std::is_sorted(v.begin(), v.end()) || c.rtl) << "left-to-right lines grow";
            coded += ln.positions.coded();
        }
        if (c.coded) {
            EXPECT_GE(coded + 1, p.lines.size()) << "every full line is coded";
        }
    }
}
