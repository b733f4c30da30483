#include "font_fixtures.hpp"
#include "scribola_fonts/fontdb.hpp"
#include "scribola_fonts/sfnt.hpp"
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace scribola_fonts::fontdb;
namespace fx = font_fixtures;

namespace {

struct Built {
    std::shared_ptr<const std::string> bytes;
    FacePtr face;
};

Built load(const char* file, Variations vars = {}, uint32_t index = 0) {
    auto bytes = std::make_shared<const std::string>(fx::read_file(fx::generated() / file));
    auto recs = read_font_records(*bytes);
    if (recs.empty()) return {bytes, nullptr};
    auto& r = recs.front();
    std::string style = vars.empty() ? r.style : "Instance";
    return {bytes, build_face(FontData{*bytes, bytes}, index, r.family, style, r.legacy_family,
                              vars.empty() ? r.variations : vars)};
}

} // namespace

TEST(FaceQueries, SymbolMapRetriesOnlyInGlyphFor) {
    auto b = load("symbol.ttf");
    ASSERT_TRUE(b.face);
    uint32_t g = b.face->glyph_for(0x41);
    EXPECT_NE(g, 0u);
    EXPECT_EQ(g, b.face->glyph_for(0xF041));
    EXPECT_FALSE(b.face->covers(0x41));
    EXPECT_TRUE(b.face->covers(0xF041));
    EXPECT_EQ(b.face->glyph_for(0x100), 0u);
    auto chars = b.face->chars();
    ASSERT_FALSE(chars.empty());
    EXPECT_EQ(chars.front().first, 0xF020u);
}

TEST(FaceQueries, AdvancesAndUnits) {
    auto b = load("plain.ttf");
    ASSERT_TRUE(b.face);
    uint32_t a = b.face->glyph_for('A');
    EXPECT_EQ(b.face->advance(a), 500 + 10 * a);
    EXPECT_EQ(b.face->advance(27), 500); // glyph count: half the units per em
    EXPECT_EQ(b.face->units_per_em, 1000);
    EXPECT_TRUE(b.face->named("fixture plain"));
    EXPECT_FALSE(b.face->named("fixture plain "));

    auto zero = load("upem0.ttf");
    ASSERT_TRUE(zero.face);
    EXPECT_EQ(zero.face->units_per_em, 1);
}

// A face the shaping engine cannot serve is measured by the font reader: the
// same advances at the face's variation location, half an em for a glyph the
// metrics do not hold.
TEST(FaceQueries, AdvancesWithoutTheShapingEngine) {
    using scribola_fonts::sfnt::tag;
    struct Case {
        const char* name;
        const char* file;
        Variations vars;
        double widened;
    };
    const std::vector<Case> cases = {
        {"plain", "plain.ttf", {}, 0},
        {"variable at its heaviest", "axes.ttf", {{tag("wght"), 900}}, 100},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        auto b = load(c.file, c.vars);
        ASSERT_TRUE(b.face);
        const uint32_t a = b.face->glyph_for('A');
        const uint32_t count = b.face->glyph_count_;
        // The shaping engine's view set aside for the test, and put back.
        auto* kept = std::exchange(b.face->shaper_instance_, nullptr);
        EXPECT_DOUBLE_EQ(b.face->advance(a), 500 + 10 * a + c.widened);
        EXPECT_DOUBLE_EQ(b.face->advance(count), 500);
        b.face->shaper_instance_ = kept;
    }
}

TEST(FaceQueries, EastAsianByCodePagesThenCmap) {
    struct Case {
        const char* file;
        bool east_asian;
    };
    for (auto c : {Case{"latin1.ttf", false}, Case{"nocp.ttf", true}, Case{"jp-bit.ttf", true},
                   Case{"plain.ttf", false}}) {
        auto b = load(c.file);
        ASSERT_TRUE(b.face) << c.file;
        EXPECT_EQ(b.face->is_east_asian(), c.east_asian) << c.file;
    }
}

TEST(FaceRecords, MetricsWeightAndItalic) {
    auto old = load("os2v1.ttf");
    ASSERT_TRUE(old.face);
    EXPECT_DOUBLE_EQ(old.face->ascent, 800);
    EXPECT_DOUBLE_EQ(old.face->descent, 200);
    EXPECT_DOUBLE_EQ(old.face->cap_height, 0.72 * 800);
    EXPECT_DOUBLE_EQ(old.face->x_height, 400);
    auto plain = load("plain.ttf");
    EXPECT_DOUBLE_EQ(plain.face->cap_height, 700);

    auto black = load("black.ttf");
    ASSERT_TRUE(black.face);
    EXPECT_EQ(black.face->legacy_family, "Fixture Heavy Black");
    EXPECT_EQ(black.face->weight, 900);
    auto bold = load("plain-bold.ttf");
    EXPECT_EQ(bold.face->weight, 700);

    using scribola_fonts::sfnt::tag;
    auto w650 = load("var.ttf", {{tag("wght"), 650}});
    ASSERT_TRUE(w650.face);
    EXPECT_EQ(w650.face->weight, 650);
    ASSERT_EQ(w650.face->location.size(), 2u);
    EXPECT_EQ(w650.face->location[0], int16_t(16384 * 250 / 500));
    auto slanted = load("var.ttf", {{tag("slnt"), -12}});
    EXPECT_TRUE(slanted.face->italic);
    auto barely = load("var.ttf", {{tag("slnt"), -0.05f}});
    EXPECT_FALSE(barely.face->italic);
    EXPECT_NE(w650.face->id, slanted.face->id);
}

// The fixture's weight axis runs 100-400-900; its avar maps 650 (half-way to
// 900) to a quarter of the way, and at 900 its MVAR adds 100 to the ascender,
// -40 to the descender, 40 to the x height and 60 to the cap height, and its
// HVAR 100 to every advance. The ascender itself comes from hhea (800).
TEST(FaceRecords, AxisMapsMetricDeltasAndAdvanceDeltas) {
    using scribola_fonts::sfnt::tag;
    struct Case {
        float wght;
        int16_t location;
        double ascent, descent, x_height, cap_height, widened;
    };
    // Below the default there is no master: nothing moves but the location.
    for (auto c : {Case{400, 0, 800, 200, 500, 700, 0}, Case{650, 4096, 825, 210, 510, 715, 25},
                   Case{900, 16384, 900, 240, 540, 760, 100}, Case{250, -8192, 800, 200, 500, 700, 0}}) {
        auto b = load("axes.ttf", {{tag("wght"), c.wght}});
        ASSERT_TRUE(b.face) << c.wght;
        ASSERT_EQ(b.face->location.size(), 1u);
        EXPECT_EQ(b.face->location[0], c.location) << c.wght;
        EXPECT_DOUBLE_EQ(b.face->ascent, c.ascent) << c.wght;
        EXPECT_DOUBLE_EQ(b.face->descent, c.descent) << c.wght;
        EXPECT_DOUBLE_EQ(b.face->x_height, c.x_height) << c.wght;
        EXPECT_DOUBLE_EQ(b.face->cap_height, c.cap_height) << c.wght;
        uint32_t a = b.face->glyph_for('A');
        EXPECT_DOUBLE_EQ(b.face->advance(a), 500 + 10 * a + c.widened) << c.wght;
    }
}

// A font with more axes than the location holds in place keeps every
// coordinate, in axis order, once they move to the heap.
TEST(FaceRecords, LocationKeepsAxesPastThoseHeldInPlace) {
    Location loc;
    for (int i = 0; i < 11; ++i) loc.push_back(int16_t(1000 * i - 5000));
    const Location copy = loc;
    ASSERT_EQ(copy.size(), 11u);
    std::vector<int16_t> got(copy.begin(), copy.end());
    for (int i = 0; i < 11; ++i) EXPECT_EQ(got[size_t(i)], int16_t(1000 * i - 5000)) << i;
    EXPECT_EQ(copy[8], 3000);
}

// Damaged tables are read as absent, each with the fallback it has.
TEST(FaceRecords, DamagedTablesFallBack) {
    auto short_os2 = load("short-os2.ttf"); // no OS/2: hhea, derived heights, weight 400
    ASSERT_TRUE(short_os2.face);
    EXPECT_DOUBLE_EQ(short_os2.face->ascent, 800);
    EXPECT_DOUBLE_EQ(short_os2.face->cap_height, 0.72 * 800);
    EXPECT_DOUBLE_EQ(short_os2.face->x_height, 400);
    EXPECT_EQ(short_os2.face->weight, 400);

    auto short_hhea = load("short-hhea.ttf"); // no hhea: the typographic metrics
    ASSERT_TRUE(short_hhea.face);
    EXPECT_DOUBLE_EQ(short_hhea.face->ascent, 750);
    EXPECT_DOUBLE_EQ(short_hhea.face->descent, 250);
    EXPECT_DOUBLE_EQ(short_hhea.face->advance(short_hhea.face->glyph_for('A')), 500);

    auto bad_cmap = load("bad-cmap.ttf"); // no usable character map
    ASSERT_TRUE(bad_cmap.face);
    EXPECT_EQ(bad_cmap.face->glyph_for('A'), 0u);
    EXPECT_FALSE(bad_cmap.face->covers('A'));
    EXPECT_TRUE(bad_cmap.face->chars().empty());
    EXPECT_FALSE(bad_cmap.face->is_east_asian());

    // A name table cut short leaves the face without a family: no record.
    EXPECT_TRUE(read_font_records(fx::read_file(fx::generated() / "bad-name.ttf")).empty());
}

TEST(FaceRecords, StyleServices) {
    struct Case {
        const char* style;
        float weight;
        bool italic;
    };
    for (auto c : {Case{"Semi-Bold", 600, false}, Case{"SemiBold Condensed", 600, false},
                   Case{"Book", 400, false}, Case{"Bold Italic", 700, true},
                   Case{"ExtraLight Oblique", 200, true}, Case{"It", 400, true},
                   Case{"Hairline", 100, false}, Case{"Heavy", 900, false}}) {
        EXPECT_EQ(style_weight(c.style), c.weight) << c.style;
        EXPECT_EQ(style_italic(c.style), c.italic) << c.style;
    }
    EXPECT_EQ(style_key("Bold-Italic"), "bolditalic");
    EXPECT_EQ(word_family_of("Arial", "Narrow Bold"), "Arial Narrow");
    EXPECT_EQ(word_family_of("Arial", "Bold Italic"), "Arial");
    EXPECT_EQ(word_family_of("Inter", "Regular{wght:650}"), "Inter");
}

TEST(FaceRecords, CatalogueOfAVariableFaceAndOfACollection) {
    auto recs = read_font_records(fx::read_file(fx::generated() / "var.ttf"));
    ASSERT_EQ(recs.size(), 3u); // "bold" repeats "Bold"
    EXPECT_EQ(recs[1].style, "Bold");
    EXPECT_EQ(recs[2].style, "SemiBold Condensed");
    EXPECT_EQ(recs[2].legacy_family, "Fixture Var SemiBold Condensed");
    EXPECT_FALSE(recs[2].full_name);
    ASSERT_EQ(recs[2].variations.size(), 2u);
    EXPECT_FLOAT_EQ(recs[2].variations[1].second, 75);

    auto pair = read_font_records(fx::read_file(fx::generated() / "pair.ttc"));
    ASSERT_EQ(pair.size(), 2u);
    EXPECT_EQ(pair[1].family, "Fixture OldOS2");
    EXPECT_EQ(pair[1].index, 1u);

    auto local = read_font_records(fx::read_file(fx::generated() / "local.ttf"));
    ASSERT_EQ(local.size(), 1u);
    ASSERT_EQ(local[0].local_names.size(), 1u); // the German name equals the family
    EXPECT_EQ(local[0].local_names[0].name, "Fikstura");
    EXPECT_EQ(local[0].local_names[0].lang, "cs-cz");

    // A name that repeats the legacy family is no other name; names are
    // kept however many there are.
    auto legacy = read_font_records(fx::read_file(fx::generated() / "local-legacy.ttf"));
    ASSERT_EQ(legacy.size(), 1u);
    EXPECT_EQ(legacy[0].family, "Fixture Wide");
    EXPECT_EQ(legacy[0].legacy_family, "Fixture Wide Heavy");
    const auto& names = legacy[0].local_names;
    EXPECT_EQ(names.size(), 73u);
    EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const auto& n) { return n.name == "Fixture Wide Heavy"; }), 0);
    EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const auto& n) { return n.name == "Široké"; }), 1);
}

TEST(FaceRecords, MergeRanges) {
    EXPECT_EQ(merge_ranges({{10, 12}, {1, 3}, {4, 5}, {11, 20}, {30, 30}}),
              (std::vector<std::pair<uint32_t, uint32_t>>{{1, 5}, {10, 20}, {30, 30}}));
    EXPECT_EQ(merge_ranges({{0xFFFFFFFF, 0xFFFFFFFF}, {0, 0}}).size(), 2u);
}
