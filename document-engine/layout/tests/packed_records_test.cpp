// The packed cluster and glyph lists read back exactly what they were given,
// including the records that do not fit the packed form.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "scribola_layout/para.hpp"

namespace {

using scribola_layout::para::Cluster;
using scribola_layout::para::ClusterKind;
using scribola_layout::para::ClusterList;
using scribola_layout::para::Glyph;
using scribola_layout::para::GlyphList;

// A run of contiguous one-glyph clusters, as shaping of plain text gives.
std::vector<Cluster> plain(std::size_t n) {
    std::vector<Cluster> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = {.kind = i % 5 == 4 ? ClusterKind::Space : ClusterKind::Text,
                .break_after = std::uint8_t(i % 5 == 4),
                .start = std::uint32_t(i),
                .end = std::uint32_t(i + 1),
                .width = 0.5f * float(i % 7),
                .style_run = std::uint32_t(i / 100),
                .first_glyph = std::uint32_t(i),
                .glyph_end = std::uint32_t(i + 1)};
    return v;
}

TEST(PackedRecords, ClustersReadBackAsGiven) {
    struct Case {
        const char* name;
        void (*change)(std::vector<Cluster>&);
    };
    const std::vector<Case> cases = {
        {"plain text over several blocks", [](std::vector<Cluster>&) {}},
        {"a gap before the next cluster (hidden text, objects)",
         [](std::vector<Cluster>& v) { v[10].end = 10; }},
        {"overlapping clusters", [](std::vector<Cluster>& v) { v[11].start = 5; }},
        {"a glyph range that does not meet the next one",
         [](std::vector<Cluster>& v) { v[300].glyph_end = 9; }},
        {"a long cluster (a field result) and a long step after it",
         [](std::vector<Cluster>& v) {
             for (std::size_t i = 401; i < v.size(); ++i)
                 v[i].start += 300, v[i].end += 300;
             v[400].end += 300;
         }},
        {"a step of 2^16 bytes and more",
         [](std::vector<Cluster>& v) {
             for (std::size_t i = 501; i < v.size(); ++i)
                 v[i].start += 70000, v[i].end += 70000;
             v[500].end += 70000;
         }},
        {"a style run past the packed bits",
         [](std::vector<Cluster>& v) { v[50].style_run = 600; }},
        {"a block starting with a cluster kept whole",
         [](std::vector<Cluster>& v) { v[256].style_run = 1u << 30; }},
        {"flags and kinds at their limits",
         [](std::vector<Cluster>& v) {
             v[1].break_after = 3, v[2].break_after = 4, v[3].comma_or_period = 200,
             v[9].comma_or_period = 2;
             v[4].kind = ClusterKind(9), v[5].kind = ClusterKind::Ignorable;
         }},
        {"widths that are not numbers or are signed zeros",
         [](std::vector<Cluster>& v) {
             v[6].width = std::numeric_limits<float>::infinity(), v[7].width = -0.0f,
             v[8].width = 1e30f;
         }},
        {"more distinct widths than a one-byte index holds",
         [](std::vector<Cluster>& v) {
             for (std::size_t i = 0; i < v.size(); ++i)
                 v[i].width = 0.25f * float(i);
         }},
        {"every cluster on one offset",
         [](std::vector<Cluster>& v) {
             for (auto& c : v)
                 c.start = 0, c.end = 1, c.first_glyph = c.glyph_end = 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto v = plain(700);
        c.change(v);
        const ClusterList l = v;
        ASSERT_EQ(l.size(), v.size());
        for (std::size_t i = 0; i < v.size(); ++i) {
            ASSERT_EQ(l[i], v[i]) << i;
            ASSERT_EQ(l.kind(i), v[i].kind);
            ASSERT_EQ(l.start(i), v[i].start);
            ASSERT_EQ(l.style_run(i), v[i].style_run);
            ASSERT_EQ(std::signbit(l.width(i)), std::signbit(v[i].width));
        }
        EXPECT_EQ(l.to_vector(), v);
        EXPECT_TRUE(std::equal(l.begin(), l.end(), v.begin(), v.end()));
        EXPECT_EQ(l, ClusterList(v));
    }
    EXPECT_TRUE(ClusterList(std::vector<Cluster>{}).empty());
}

TEST(PackedRecords, AWidthChangedOnSharedClustersLeavesTheOtherHolder) {
    auto v = plain(300);
    v[20].end = 20; // kept whole
    const ClusterList a = v;
    ClusterList b = a;
    ASSERT_TRUE(b.same_as(a));
    b.set_width(3, 42);
    b.set_width(20, 43);
    EXPECT_FALSE(b.same_as(a));
    EXPECT_EQ(a.to_vector(), v);
    v[3].width = 42, v[20].width = 43;
    EXPECT_EQ(b.to_vector(), v);
}

TEST(PackedRecords, NewWidthsGrowTheTablePastItsOneByteIndex) {
    auto v = plain(600);
    for (std::size_t i = 0; i < 256; ++i)
        v[i].width = float(i);
    ClusterList l = v;
    // The 257th distinct width widens every index; the others read on.
    for (std::size_t i = 300; i < 600; ++i) {
        v[i].width = 1000.5f + float(i);
        l.set_width(i, v[i].width);
    }
    EXPECT_EQ(l.to_vector(), v);
}

TEST(PackedRecords, GlyphsReadBackAsGiven) {
    std::vector<Glyph> v;
    for (std::uint32_t i = 0; i < 50; ++i)
        v.push_back({i + 3, i % 3 ? 0.0f : 0.25f * float(i), 0});
    v[4].y = 2;            // raised by the shaper
    v[5].y = -0.0f;        // kept with its sign
    v[6].id = 0x80000001u; // an id past 16 bits
    v[9].id = 0xffffu;     // the id that marks a glyph kept whole
    v[11].id = 0xfffeu;
    v[7].y = std::nanf(""); // not a number
    v[8].x = -1e30f;
    v[10].x = -0.0f;
    const GlyphList l = v;
    ASSERT_EQ(l.size(), v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        EXPECT_EQ(l[i].id, v[i].id) << i;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(l[i].x), std::bit_cast<std::uint32_t>(v[i].x)) << i;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(l[i].y), std::bit_cast<std::uint32_t>(v[i].y)) << i;
    }
    GlyphList m = l;
    m.rewrite([](auto& g) { g[0].y = 1; });
    EXPECT_EQ(l[0].y, 0);
    EXPECT_EQ(m[0].y, 1);
    EXPECT_FALSE(m.same_as(l));
}

} // namespace
