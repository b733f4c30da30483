// The packed cluster and glyph lists read back exactly what they were given,
// including the records that do not fit the packed form.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <string>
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
    // Cluster 204, for instance, is a space with a break after it (204 % 5 is 4), covers
    // [204,205), is 0.5 wide (204 % 7 is 1) and has style run 2. Only seven distinct widths occur,
    // and each end meets the next start, so a test adds one irregularity at a time.
    std::vector<Cluster> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = {.kind = i % 5 == 4 ? ClusterKind::Space : ClusterKind::Text,
                .break_after = std::uint8_t(i % 5 == 4),
                .start = std::uint32_t(i),
                .end = std::uint32_t(i + 1),
                .width = 0.5f * float(i % 7),
                .style_run = std::uint32_t(i / 100),
                .first_glyph = std::uint32_t(i),
                .end_glyph = std::uint32_t(i + 1)};
    return v;
}

// Each case bends a regular list of 700 clusters in one way, then compares the packed list with
// the plain records through each way of reading it: by index, by single field, as a vector, by
// iterator and by list equality.
TEST(PackedRecords, ClustersReadBackAsGiven) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; a change may
        // touch any index below 700.
        void (*change)(std::vector<Cluster>&);
    };
    const std::vector<Case> cases = {
        {"plain text over several blocks", [](std::vector<Cluster>&) {}},
        {"a gap before the next cluster (hidden text, objects)",
         [](std::vector<Cluster>& v) { v[10].end = 10; }},
        {"overlapping clusters", [](std::vector<Cluster>& v) { v[11].start = 5; }},
        {"a glyph range that does not meet the next one",
         [](std::vector<Cluster>& v) { v[300].end_glyph = 9; }},
        {"a long cluster (a field result) and a long step after it",
         [](std::vector<Cluster>& v) {
             // Shifting all later clusters together with the end of cluster 400 keeps the list
             // contiguous: 400 now covers [400,701) and 401 starts at 701. Only the length is
             // unusual, not the joint.
             for (std::size_t i = 401; i < v.size(); ++i)
                 v[i].start += 300, v[i].end += 300;
             v[400].end += 300;
         }},
        {"a step of 2^16 bytes and more",
         [](std::vector<Cluster>& v) {
             // The same shift by 70000, which does not fit in 16 bits: cluster 500 covers
             // [500,70501) and cluster 501 starts at 70501.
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
             // A break of 3 is the largest two bits can hold and 4 is the first past them; the
             // comma_or_period values likewise go from small to large.
             v[1].break_after = 3, v[2].break_after = 4, v[3].comma_or_period = 200,
             v[9].comma_or_period = 2;
             v[4].kind = ClusterKind(9), v[5].kind = ClusterKind::Ignorable;
         }},
        {"widths that are not numbers or are signed zeros",
         [](std::vector<Cluster>& v) {
             // Infinity still equals itself, so the comparisons below work for it. Negative zero
             // equals positive zero, so its sign needs the separate signbit check.
             v[6].width = std::numeric_limits<float>::infinity(), v[7].width = -0.0f,
             v[8].width = 1e30f;
         }},
        {"more distinct widths than a one-byte index holds",
         [](std::vector<Cluster>& v) {
             // Gives 700 different widths, from 0 to 174.75, where one byte can tell only 256
             // apart.
             for (std::size_t i = 0; i < v.size(); ++i)
                 v[i].width = 0.25f * float(i);
         }},
        {"every cluster on one offset",
         [](std::vector<Cluster>& v) {
             // All clusters overlap, the step from one start to the next is zero, and the glyph
             // ranges are empty.
             for (auto& c : v)
                 c.start = 0, c.end = 1, c.first_glyph = c.end_glyph = 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so that one case's change does not carry over into the next.
        auto v = plain(700);
        c.change(v);
        const ClusterList l = v;
        ASSERT_EQ(l.size(), v.size());
        for (std::size_t i = 0; i < v.size(); ++i) {
            ASSERT_EQ(l[i], v[i]) << i;
            ASSERT_EQ(l.kind(i), v[i].kind);
            ASSERT_EQ(l.start(i), v[i].start);
            ASSERT_EQ(l.style_run(i), v[i].style_run);
            // Float equality takes -0.0f and 0.0f for the same, so the sign is compared by itself.
            ASSERT_EQ(std::signbit(l.width(i)), std::signbit(v[i].width));
        }
        EXPECT_EQ(l.to_vector(), v);
        // The form of std::equal with both ends also fails when the lengths differ.
        EXPECT_TRUE(std::equal(l.begin(), l.end(), v.begin(), v.end()));
        // The right side is packed separately from the same records, so this equality cannot rest
        // on shared storage.
        EXPECT_EQ(l, ClusterList(v));
    }
    EXPECT_TRUE(ClusterList(std::vector<Cluster>{}).empty());
}

// A copy shares its clusters with the original until one of them is changed. Both a packed cluster
// (3) and one kept whole (20) are written through the copy, since the two are stored differently
// and each write must leave the original alone.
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
    // The vector takes the new widths only now: up to here it was the expected content of the
    // untouched list.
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
        // Each step brings a width the list has not held before, from 1300.5 at cluster 300 to
        // 1599.5 at cluster 599, so the table of widths grows with every call. Clusters below 300
        // are not written and must still read their old widths.
        v[i].width = 1000.5f + float(i);
        l.set_width(i, v[i].width);
    }
    EXPECT_EQ(l.to_vector(), v);
}

TEST(PackedRecords, GlyphsReadBackAsGiven) {
    std::vector<Glyph> v;
    // Every third glyph has an offset, such as 0.75 for glyph 3 and 1.5 for glyph 6; the others
    // stand at zero. The lines below then give single glyphs values that are harder to pack.
    for (std::uint32_t i = 0; i < 50; ++i)
        v.push_back({i + 3, i % 3 ? 0.0f : 0.25f * float(i), 0});
    v[4].y = 2;            // raised by the shaper
    v[5].y = -0.0f;        // kept with its sign
    v[6].id = 0x80000001u; // an id past 16 bits
    v[9].id = 0xffffu;     // the id that marks a glyph kept whole
    // One below the marking id, so it must still read as an ordinary id.
    v[11].id = 0xfffeu;
    v[7].y = std::nanf(""); // not a number
    v[8].x = -1e30f;
    v[10].x = -0.0f;
    const GlyphList l = v;
    ASSERT_EQ(l.size(), v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        EXPECT_EQ(l[i].id, v[i].id) << i;
        // Compared as bits because a NaN is unequal even to itself and the two zeros are equal as
        // floats.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(l[i].x), std::bit_cast<std::uint32_t>(v[i].x)) << i;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(l[i].y), std::bit_cast<std::uint32_t>(v[i].y)) << i;
    }
    GlyphList m = l;
    // The change goes through a copy that shares its glyphs with l, so l must keep its y of 0.
    m.rewrite([](auto& g) { g[0].y = 1; });
    EXPECT_EQ(l[0].y, 0);
    EXPECT_EQ(m[0].y, 1);
    EXPECT_FALSE(m.same_as(l));
}

// Bit for bit, so that signed zeros and non-numbers count.
bool same_cluster(const Cluster& a, const Cluster& b) {
    Cluster x = a, y = b;
    const bool widths = std::bit_cast<std::uint32_t>(a.width) == std::bit_cast<std::uint32_t>(b.width);
    // With both widths set to zero, the record comparison decides on the other fields only. Left
    // in, a NaN width would make two identical clusters unequal.
    x.width = y.width = 0;
    return widths && x == y;
}

// Text for failure messages: kind, break, comma_or_period, byte range, width, style run and glyph
// range. A cluster with break 1, range [4,5) and width 2 shows "b1", "[4,5)" and "w2.000000" among
// them.
std::string shown(const Cluster& c) {
    return std::to_string(int(c.kind)) + " b" + std::to_string(c.break_after) + " c" + std::to_string(c.comma_or_period) +
           " [" + std::to_string(c.start) + "," + std::to_string(c.end) + ") w" + std::to_string(c.width) + " r" +
           std::to_string(c.style_run) + " g[" + std::to_string(c.first_glyph) + "," + std::to_string(c.end_glyph) + ")";
}

bool same_glyph(const Glyph& a, const Glyph& b) {
    return a.id == b.id && std::bit_cast<std::uint32_t>(a.x) == std::bit_cast<std::uint32_t>(b.x) &&
           std::bit_cast<std::uint32_t>(a.y) == std::bit_cast<std::uint32_t>(b.y);
}

// Clusters and glyphs are made and changed in place while a paragraph is
// shaped: a list driven by random steps (appends after gaps, changes that
// move a cluster's ends under its neighbour's, truncations, widths past the
// one-byte index, values that only the side list holds) reads after every
// step as the plain vector given the same steps, and a copy taken on the way
// keeps what it had.
TEST(PackedRecords, ListsMadeAndChangedInPlaceReadAsTheVectorGivenTheSameSteps) {
    // The fixed seed repeats the same steps on each run with the same standard library, so the
    // step number in a failure leads back to it.
    std::mt19937 rng(20270101);
    // Gives 0 to n - 1. n must not be 0: n - 1 would wrap to the largest 32-bit value, hence the
    // checks for empty vectors before an index is picked.
    const auto pick = [&](std::uint32_t n) { return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(rng); };
    const auto odd_width = [&]() -> float {
        switch (pick(6)) {
        case 0: return -0.0f;
        case 1: return std::numeric_limits<float>::infinity();
        case 2: return std::nanf("");
        case 3: return 1000.0f + float(pick(100000)) / 8; // many distinct widths
        default: return 0.5f * float(pick(9));
        }
    };
    // Each list has a plain vector beside it that takes the same steps and serves as the expected
    // content; the copies form a second such set.
    std::vector<Cluster> cv;
    ClusterList cl;
    std::vector<Glyph> gv;
    GlyphList gl;
    ClusterList cl_copy;
    std::vector<Cluster> cv_copy;
    GlyphList gl_copy;
    std::vector<Glyph> gv_copy;
    for (int step = 0; step < 6000; ++step) {
        SCOPED_TRACE(step);
        const std::uint32_t what = pick(20);
        // An empty vector forces an append whatever was drawn, so the branches that pick an
        // existing cluster have one to pick.
        if (what < 11 || cv.empty()) {
            // The next cluster, most often right after the last one.
            Cluster c;
            const std::uint32_t at = cv.empty() ? 0 : cv.back().end;
            const std::uint32_t g = cv.empty() ? 0 : cv.back().end_glyph;
            c.start = at + (pick(10) == 0 ? pick(400) : 0);
            c.end = c.start + 1 + (pick(8) == 0 ? pick(300) : 0);
            c.first_glyph = g + (pick(12) == 0 ? pick(3) : 0);
            c.end_glyph = c.first_glyph + pick(3);
            c.width = pick(5) == 0 ? odd_width() : 0.5f * float(pick(9));
            c.kind = ClusterKind(pick(8));
            // A break of 5 does not fit in two bits; the usual 0 and 1 do.
            c.break_after = std::uint8_t(pick(10) == 0 ? 5 : pick(2));
            c.style_run = pick(30) == 0 ? 700 + pick(5) : pick(4);
            cl.push_back(c);
            cv.push_back(c);
        } else if (what < 15) {
            // One cluster changed in place: a width, a break, or its ends.
            const std::size_t i = pick(std::uint32_t(cv.size()));
            Cluster c = cv[i];
            switch (pick(5)) {
            case 0: c.width = odd_width(); break;
            case 1: c.break_after = std::uint8_t(pick(4)); break;
            // At most 2 is taken off, and only from starts above 3, so the unsigned offset cannot
            // wrap. The start may now lie before the previous cluster's end.
            case 2: c.start = c.start > 3 ? c.start - pick(3) : c.start; break;
            case 3: c.end += pick(3), c.end_glyph += pick(2); break;
            // Turning 0 into 5 can leave the first glyph past the end glyph, a range that must be
            // read back as given.
            default: c.first_glyph = c.first_glyph > 0 ? c.first_glyph - 1 : 5; break;
            }
            cl.set(i, c);
            cv[i] = c;
        } else if (what < 17) {
            const std::size_t i = pick(std::uint32_t(cv.size()));
            if (pick(2)) {
                // Drawn once into a local, because a second call would give the vector another
                // width than the list.
                const float w = odd_width();
                cl.set_width(i, w);
                cv[i].width = w;
            } else {
                const auto b = std::uint8_t(pick(6));
                cl.set_break(i, b);
                cv[i].break_after = b;
            }
        } else if (what == 17) {
            // Removes 0 to 40 clusters but never more than there are: with 10 clusters the draw is
            // 0 to 10, so the list may also become empty.
            const std::size_t n = cv.size() - pick(std::uint32_t(std::min<std::size_t>(cv.size(), 40)) + 1);
            cl.resize(n);
            cv.resize(n);
        } else if (what == 18) {
            // All four are taken in the same step, so each copied list matches its copied vector.
            // Later steps change only the originals, which shows whether a write reaches a copy.
            cl_copy = cl, cv_copy = cv, gl_copy = gl, gv_copy = gv;
        }
        // The glyphs beside them.
        switch (pick(6)) {
        case 0:
        case 1:
        case 2: {
            // One id in eight is 0xffff, 0x10000 or 0x10001: the marking id itself and the first
            // two past 16 bits.
            Glyph g{pick(8) == 0 ? 0xffffu + pick(3) : pick(500), pick(4) == 0 ? odd_width() : 0.0f,
                    pick(6) == 0 ? -0.0f : 0.0f};
            gl.push_back(g);
            gv.push_back(g);
            break;
        }
        case 3:
            if (!gv.empty()) {
                const std::size_t i = pick(std::uint32_t(gv.size()));
                const Glyph g{pick(300), pick(2) ? 0.0f : 1.5f, 0};
                gl.set(i, g);
                gv[i] = g;
            }
            break;
        case 4:
            if (!gv.empty()) {
                const std::size_t i = pick(std::uint32_t(gv.size()));
                // A move by 0.0f is not without effect: -0.0f + 0.0f gives 0.0f, and the bitwise
                // comparison expects the list to do the same.
                const float dx = pick(2) ? 0.0f : -2.25f;
                gl.move_by(i, dx);
                gv[i].x += dx;
            }
            break;
        default:
            if (pick(4) == 0) {
                // Short lists grow by two instead of shrinking; glyphs added that way must read as
                // Glyph{}.
                const std::size_t n = gv.size() > 5 ? gv.size() - pick(5) : gv.size() + 2;
                gl.resize(n);
                gv.resize(n, Glyph{});
            }
        }
        // Compares in full at steps 0, 97, 194 and so on. 5999 is no multiple of 97, so the last
        // step is named to check the final state too.
        if (step % 97 == 0 || step == 5999) {
            ASSERT_EQ(cl.size(), cv.size());
            for (std::size_t i = 0; i < cv.size(); ++i)
                ASSERT_TRUE(same_cluster(cl[i], cv[i])) << "cluster " << i << ": " << shown(cl[i]) << " against " << shown(cv[i]);
            ASSERT_EQ(gl.size(), gv.size());
            for (std::size_t i = 0; i < gv.size(); ++i)
                ASSERT_TRUE(same_glyph(gl[i], gv[i])) << "glyph " << i;
            ASSERT_EQ(cl_copy.size(), cv_copy.size());
            for (std::size_t i = 0; i < cv_copy.size(); ++i)
                ASSERT_TRUE(same_cluster(cl_copy[i], cv_copy[i])) << "copied cluster " << i;
            for (std::size_t i = 0; i < gv_copy.size(); ++i)
                ASSERT_TRUE(same_glyph(gl_copy[i], gv_copy[i])) << "copied glyph " << i;
        }
    }
    // Sealed, they read the same and still take changes.
    cl.seal(), gl.seal();
    for (std::size_t i = 0; i < cv.size(); ++i)
        ASSERT_TRUE(same_cluster(cl[i], cv[i])) << "sealed cluster " << i;
    for (std::size_t i = 0; i < gv.size(); ++i)
        ASSERT_TRUE(same_glyph(gl[i], gv[i])) << "sealed glyph " << i;
    cl.set_width(0, 12345.5f);
    cv[0].width = 12345.5f;
    EXPECT_TRUE(same_cluster(cl[0], cv[0]));
}

// The filler's shared steps come from the clusters' count of their widths and
// the break pass sets every flag in one walk: both read as the plain records
// do, with clusters kept whole (the very first among them, before the table
// has a width), widths past the one-byte index, signed zeros and non-numbers.
TEST(PackedRecords, WidthCountsAndBreaksReadAsTheRecords) {
    std::mt19937 rng(7);
    const auto pick = [&](std::uint32_t n) { return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(rng); };
    // A single cluster is the case where the only one is kept whole; 3000 clusters draw enough of
    // the 600 possible quarter widths to pass a one-byte index.
    for (const std::size_t n : {std::size_t(1), std::size_t(40), std::size_t(3000)}) {
        SCOPED_TRACE(n);
        std::vector<Cluster> v;
        for (std::size_t i = 0; i < n; ++i) {
            Cluster c;
            // Start and end both begin at the previous end, then the end alone moves on, so the
            // clusters stay contiguous; the glyph range below is built the same way.
            c.start = c.end = v.empty() ? 0 : v.back().end;
            c.end += 1 + (pick(9) == 0 ? pick(400) : 0);
            c.first_glyph = c.end_glyph = v.empty() ? 0 : v.back().end_glyph;
            c.end_glyph += pick(3);
            const std::uint32_t w = pick(8);
            c.width = w == 0 ? -0.0f : w == 1 ? std::nanf("") : w == 2 ? float(pick(600)) + 0.25f : 0.5f * float(w);
            c.kind = ClusterKind(pick(8));
            // The first cluster, and now and then another, keep whole.
            c.style_run = i == 0 || pick(20) == 0 ? 600 : pick(3);
            v.push_back(c);
        }
        ClusterList cl;
        for (const Cluster& c : v)
            cl.push_back(c);
        // Widths are held as their bits, which sort reliably even for NaN and keep -0.0f apart
        // from 0.0f.
        std::vector<std::pair<std::uint32_t, std::size_t>> want, got;
        for (const Cluster& c : v)
            want.emplace_back(std::bit_cast<std::uint32_t>(c.width), 1);
        for (const auto& [w, count] : cl.width_counts())
            got.emplace_back(std::bit_cast<std::uint32_t>(w), count);
        const auto merged = [](std::vector<std::pair<std::uint32_t, std::size_t>> c) {
            // Equal widths must stand side by side, as each entry is compared only with the last
            // one put out: (b,1), (a,1), (b,1) becomes (a,1), (b,2).
            std::sort(c.begin(), c.end());
            std::vector<std::pair<std::uint32_t, std::size_t>> out;
            for (const auto& e : c)
                if (!out.empty() && out.back().first == e.first)
                    out.back().second += e.second;
                else
                    out.push_back(e);
            return out;
        };
        EXPECT_EQ(merged(got), merged(want));
        // Merging must not shorten the list's own counts. It would if a width were reported twice,
        // say once for packed clusters and once for those kept whole.
        EXPECT_EQ(merged(got).size(), got.size()) << "each width once";

        // Flags from each cluster's end and kind, some past two bits.
        cl.set_breaks([](std::uint64_t end, ClusterKind kind) { return (end + std::uint64_t(kind)) % 5; });
        // The same rule applied to the plain records: an end of 7 with kind 2 gives 9 % 5 = 4, a
        // flag past two bits.
        for (Cluster& c : v)
            c.break_after = std::uint8_t((c.end + std::uint64_t(c.kind)) % 5);
        ASSERT_EQ(cl.size(), v.size());
        for (std::size_t i = 0; i < v.size(); ++i)
            ASSERT_TRUE(same_cluster(cl[i], v[i])) << "cluster " << i << ": " << shown(cl[i]) << " against " << shown(v[i]);
    }
}

} // namespace
