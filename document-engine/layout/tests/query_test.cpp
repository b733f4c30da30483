#include "synthetic.hpp"

#include <gtest/gtest.h>

using namespace synthetic;
using Offsets = std::vector<std::uint64_t>;
using Span = std::pair<float, float>;

TEST(LineQueries, CaretStopsOfWrappedBrokenAndEmptyLines) {
    // "aaa bbb" at 30 wraps after the space; "x\n" leaves an empty last line.
    auto p = fill(make("aaa bbb"), 30);
    ASSERT_EQ(p.lines.size(), 2u);
    EXPECT_EQ(p.line_offsets(0), (Offsets{0, 1, 2, 3})); // its end is the next line's start
    EXPECT_EQ(p.line_offsets(1), (Offsets{4, 5, 6, 7}));
    auto b = fill(make("x\n"), 100);
    ASSERT_EQ(b.lines.size(), 2u);
    EXPECT_EQ(b.line_offsets(0), (Offsets{0, 1})); // no stop after the break
    EXPECT_EQ(b.line_offsets(1), (Offsets{2}));
    // Split offsets are no caret stops.
    auto s = make("abc");
    s.split_offsets = {1};
    s = fill(std::move(s), 100);
    EXPECT_EQ(s.line_offsets(0), (Offsets{0, 2, 3}));
    EXPECT_EQ(*s.x_of(0, 1), 0); // moves back to the cluster's start
    EXPECT_TRUE(s.line_offsets(9).empty());
}

TEST(LineQueries, XOfOffsetsAndOffsetsAtX) {
    auto p = fill(make("aaa bbb"), 30);
    EXPECT_EQ(*p.x_of(0, 2), 12);
    EXPECT_EQ(*p.x_of(1, 7), 18);
    EXPECT_FALSE(p.x_of(5, 0));
    // Right of a wrapped line's end: the start of its last cluster.
    EXPECT_EQ(p.off_at_x(0, 1000), 3u);
    EXPECT_EQ(p.off_at_x(1, 1000), 7u);
    EXPECT_EQ(p.off_at_x(1, 7), 5u);
    EXPECT_EQ(p.off_at_x(9, 0), 7u); // past the last line: the text length
    EXPECT_EQ(p.x_spans(1, 5, 7), (std::vector<Span>{{6, 18}}));
    // A hyphenated line's end includes the hyphen.
    auto h = p;
    h.lines[0].hyphenated = 1, h.lines[0].hyphen_width = 4;
    h.lines[0].pieces = {{0, 6, 0}, {6, 6, 0}, {12, 6, 0}, {18, 6, 0}};
    EXPECT_EQ(*h.x_of(0, 4), 28);
}

TEST(LineQueries, ReorderedLines) {
    // "ab CD" with CD right to left: a b ␠ at 0, 6, 12; D at 18, C at 24.
    auto p = fill(make("ab cd", {0, 0, 0, 1, 1}), 100);
    const auto &l = p.lines[0];
    ASSERT_EQ(l.pieces.size(), 5u);
    EXPECT_EQ(*p.x_of(0, 3), 30); // the leading edge of C
    EXPECT_EQ(*p.x_of(0, 4), 24);
    // Between the space and C, the higher level (C's) owns the boundary.
    EXPECT_EQ(p.x_spans(0, 3, 5), (std::vector<Span>{{18, 30}}));
    EXPECT_EQ(p.x_spans(0, 0, 5), (std::vector<Span>{{0, 30}}));
    EXPECT_EQ(p.off_at_x(0, 29), 3u);
    // Pieces closer than 0.01 join; wider gaps stay.
    Line g;
    g.first = 0, g.end = 3;
    g.pieces = {{0, 5, 0}, {5.005f, 5, 0}, {10.5f, 2, 0}};
    EXPECT_EQ(g.spans(0, 3), (std::vector<Span>{{0, 10.005f}, {10.5f, 12.5f}}));
    EXPECT_EQ(g.spans(2, 9), (std::vector<Span>{{10.5f, 12.5f}}));
    // Without pieces: the caret stops of the range's ends (the last stop at
    // most), nothing from past the stops or for an empty range.
    Line c;
    c.first = 10, c.end = 14;
    c.positions = {0, 5, 10, 15, 20};
    EXPECT_EQ(c.spans(11, 13), (std::vector<Span>{{5, 15}}));
    EXPECT_EQ(c.spans(8, 30), (std::vector<Span>{{0, 20}}));
    EXPECT_TRUE(c.spans(12, 12).empty());
    c.positions = {0, 5};
    EXPECT_EQ(c.spans(11, 14), (std::vector<Span>{{5, 5}}));
    EXPECT_TRUE(c.spans(12, 14).empty());
}
