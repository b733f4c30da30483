// The MATH table reader on tables made byte by byte (cut, broken, oversized)
// and on a real math face, and the ink box of outlines.
#include "scribola_fonts/math.hpp"
#include "scribola_fonts/sfnt.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace math = scribola_fonts::math;

namespace {

struct Bytes {
    std::string s;
    Bytes &u16(unsigned v) {
        s += char((v >> 8) & 0xFF), s += char(v & 0xFF);
        return *this;
    }
    void put16(std::size_t at, unsigned v) { s[at] = char((v >> 8) & 0xFF), s[at + 1] = char(v & 0xFF); }
    std::size_t size() const { return s.size(); }
};

// A MATH table: header, constants (axisHeight 250, radical raise 70), italic
// corrections over a format-2 coverage with a gap, and one vertical
// construction with `variants` variants and `parts` assembly parts.
std::string math_table(unsigned variants, unsigned parts) {
    Bytes b;
    b.u16(1).u16(0).u16(0).u16(0).u16(0); // version, constants, glyph info, variants
    const std::size_t mc = b.size();
    b.put16(4, unsigned(mc));
    b.u16(80).u16(60).u16(1300).u16(1500);
    for (int k = 0; k < 51; ++k) b.u16(k == 1 ? 250 : 10 + k).u16(0);
    b.u16(70);
    // Glyph info: italics correction only.
    const std::size_t gi = b.size();
    b.put16(6, unsigned(gi));
    b.u16(4).u16(0);
    const std::size_t ic = b.size();
    b.put16(gi, unsigned(ic - gi));
    b.u16(0).u16(3).u16(7).u16(0).u16(8).u16(0).u16(9).u16(0); // coverage offset, count, 3 records
    const std::size_t cov = b.size();
    b.put16(ic, unsigned(cov - ic));
    // Format 2: glyph 20 at index 0, glyphs 30..31 at indexes 2..3: index 1 is a gap.
    b.u16(2).u16(2).u16(20).u16(20).u16(0).u16(30).u16(31).u16(2);
    // Variants: one vertical construction for glyph 40.
    const std::size_t mv = b.size();
    b.put16(8, unsigned(mv));
    b.u16(5).u16(0).u16(0).u16(1).u16(0).u16(0); // overlap 5, vcov, hcov, vcount 1, hcount 0, offset
    const std::size_t vcov = b.size();
    b.put16(mv + 2, unsigned(vcov - mv));
    b.u16(1).u16(1).u16(40);
    const std::size_t con = b.size();
    b.put16(mv + 10, unsigned(con - mv));
    b.u16(0).u16(variants);
    for (unsigned k = 0; k < variants; ++k) b.u16(100 + k).u16(1000 + k);
    const std::size_t as = b.size();
    b.put16(con, unsigned(as - con));
    b.u16(0).u16(0).u16(parts);
    for (unsigned k = 0; k < parts; ++k) b.u16(200 + k).u16(1).u16(2).u16(300).u16(k % 2);
    return b.s;
}

} // namespace

TEST(MathTable, ReadsAndBoundsEveryPart) {
    const auto t = math::parse(math_table(3, 2));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->script_percent_scale_down, 80);
    EXPECT_EQ(t->display_operator_min_height, 1500);
    EXPECT_EQ(t->constants[1], 250);
    EXPECT_EQ(t->constants[50], 60);
    EXPECT_EQ(t->radical_degree_bottom_raise_percent, 70);
    // The gap of the coverage skips its record.
    EXPECT_EQ(t->italics_correction, (std::unordered_map<std::uint32_t, float>{{20, 7}, {30, 9}}));
    EXPECT_EQ(t->min_connector_overlap, 5);
    ASSERT_EQ(t->vertical.count(40), 1u);
    const auto &c = t->vertical.at(40);
    EXPECT_EQ(c.variants, (std::vector<std::pair<std::uint32_t, float>>{{100, 1000}, {101, 1001}, {102, 1002}}));
    ASSERT_EQ(c.parts.size(), 2u);
    EXPECT_EQ(c.parts[1], (math::GlyphPart{201, 1, 2, 300, true}));
    // Oversized lists are cut.
    const auto big = math::parse(math_table(300, 80));
    ASSERT_TRUE(big);
    EXPECT_EQ(big->vertical.at(40).variants.size(), 256u);
    EXPECT_EQ(big->vertical.at(40).parts.size(), 64u);
    // Constants cut after the four leading fields read as 0, the raise as 60.
    Bytes cut;
    cut.u16(1).u16(0).u16(10).u16(0).u16(0).u16(80).u16(60).u16(1300).u16(1500);
    const auto c2 = math::parse(cut.s);
    ASSERT_TRUE(c2);
    for (float v : c2->constants) EXPECT_EQ(v, 0);
    EXPECT_EQ(c2->radical_degree_bottom_raise_percent, 60);
    // Unusable tables.
    std::string v2 = math_table(1, 1);
    v2[1] = 2;
    EXPECT_FALSE(math::parse(v2));
    std::string no_constants = math_table(1, 1);
    no_constants[4] = no_constants[5] = 0;
    EXPECT_FALSE(math::parse(no_constants));
    EXPECT_FALSE(math::parse(std::string("\0\1", 2)));
    // Every prefix of a table parses without reading past it.
    const std::string whole = math_table(4, 4);
    for (std::size_t n = 0; n <= whole.size(); ++n) (void)math::parse(whole.substr(0, n));
}

TEST(MathTable, ARealMathFace) {
    const std::filesystem::path file = "/usr/share/texmf/fonts/opentype/public/tex-gyre-math/texgyretermes-math.otf";
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "fonts-texgyre-math provides the face";
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string bytes = ss.str();
    const auto face = scribola_fonts::sfnt::open_face(bytes, 0);
    ASSERT_TRUE(face);
    const auto t = math::parse(face->table(0x4D415448u));
    ASSERT_TRUE(t);
    EXPECT_GT(t->constants[1], 0);      // axisHeight
    EXPECT_GT(t->constants[34], 0);     // fractionRuleThickness
    EXPECT_GT(t->vertical.size(), 10u); // parentheses, brackets, integrals...
    EXPECT_FALSE(t->italics_correction.empty());
}

TEST(MathTable, InkBoxesIncludeCurveExtrema) {
    using scribola_fonts::fontdb::Path;
    using scribola_fonts::fontdb::PathEl;
    // A quadratic bulging to y = -50 between ends at y = 0.
    Path quad{{PathEl::Move, {0, 0}}, {PathEl::Quad, {50, -100, 100, 0}}, {PathEl::Close, {}}};
    EXPECT_EQ(math::path_bounds(quad), (std::array<double, 4>{0, -50, 100, 0}));
    Path cubic{{PathEl::Move, {0, 0}}, {PathEl::Cubic, {0, 100, 100, 100, 100, 0}}};
    const auto b = math::path_bounds(cubic);
    ASSERT_TRUE(b);
    EXPECT_NEAR((*b)[3], 75, 1e-9);
    EXPECT_FALSE(math::path_bounds(Path{}));
}
