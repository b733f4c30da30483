/*
 * Checks paper lookup, the turning and mirroring of points, and the reading of locale tags, using
 * tables of inputs with expected results. Each loop adds the failing input to its messages, so a
 * broken row can be told from the others. The turning test compares two routes to the same map,
 * applying it to a point directly and multiplying out the matrix by hand.
 */
#include "scribola_geom/paper.hpp"
#include "scribola_geom/region.hpp"
#include "scribola_geom/spin.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using scribola_geom::paper_by_name;
using scribola_geom::Spin;
using scribola_geom::region::Region;

TEST(Paper, NamesAsWrittenWithoutAliases) {
    // Rows with a null name expect no paper. They pin down that near misses such as "US Letter" or
    // "Envelope 10" are not taken for a listed name, while case and surrounding Unicode spaces do
    // not matter.
    const struct {
        const char* asked;
        const char* name; // nullptr: none
        float width, height;
    } cases[] = {
        {"  a4\t", "A4", 595.28f, 841.89f},
        {"b5 (jis)", "B5 (JIS)", 515.9f, 728.5f},
        {"ENVELOPE #10", "Envelope #10", 297, 684},
        {"\u00a0Letter\u2003", "Letter", 612, 792},
        {"A6", nullptr, 0, 0},
        {"US Letter", nullptr, 0, 0},
        {"Envelope 10", nullptr, 0, 0},
        {"A4 ", "A4", 595.28f, 841.89f},
        {"A 4", nullptr, 0, 0},
    };
    for (const auto& c : cases) {
        auto p = paper_by_name(c.asked);
        if (!c.name) {
            EXPECT_FALSE(p) << c.asked;
            continue;
        }
        // Has to be an ASSERT, because the lines below dereference the result.
        ASSERT_TRUE(p) << c.asked;
        EXPECT_EQ(p->name, c.name);
        EXPECT_EQ(p->width, c.width);
        EXPECT_EQ(p->height, c.height);
    }
}

TEST(Spin, MirrorsFirstThenTurnsClockwiseAboutTheCentre) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The point lies 10 to the right of the centre, at the same height. A vertical mirror thus
    // leaves it in place, and a clockwise quarter turn moves it to (10, 20), as y grows downwards.
    // The row with 90 degrees and flip_h ends at (10, 0), whereas turning first and mirroring
    // second would give (10, 20).
    const struct {
        Spin spin;
        float x, y; // where (20, 10) goes about the centre (10, 10)
    } cases[] = {
        {{0, false, false}, 20, 10},
        {{90, false, false}, 10, 20},
        {{450, false, false}, 10, 20},
        {{-90, false, false}, 10, 0},
        {{270, false, false}, 10, 0},
        {{0, true, false}, 0, 10},
        {{0, false, true}, 20, 10},
        {{90, true, false}, 10, 0},
        {{nan, true, false}, 0, 10},
        {{inf, false, false}, 20, 10},
        {{-1e-9f, false, false}, 20, 10},
    };
    for (const auto& c : cases) {
        const auto [x, y] = c.spin.apply(10, 10, 20, 10);
        // The tolerance absorbs the rounded degree factor and the narrowing to float.
        EXPECT_NEAR(x, c.x, 1e-4) << c.spin.rot << " " << c.spin.flip_h;
        EXPECT_NEAR(y, c.y, 1e-4) << c.spin.rot << " " << c.spin.flip_h;
        // The matrix is the same map, and keeps the centre where it is.
        const auto m = c.spin.matrix(10, 10);
        EXPECT_NEAR(m[0] * 20 + m[2] * 10 + m[4], c.x, 1e-4);
        EXPECT_NEAR(m[1] * 20 + m[3] * 10 + m[5], c.y, 1e-4);
        // Putting the centre itself through the matrix tests the two translation terms.
        EXPECT_NEAR(m[0] * 10 + m[2] * 10 + m[4], 10, 1e-4);
        EXPECT_NEAR(m[1] * 10 + m[3] * 10 + m[5], 10, 1e-4);
    }
    // A centre that is not finite counts as the origin.
    const auto m = Spin{90, false, false}.matrix(nan, 5);
    // The centre becomes (0, 5). A quarter turn has m1 = 1 and m2 = -1, so the terms are 0 + 5 = 5
    // and 5 - 0 = 5.
    EXPECT_NEAR(m[4], 5, 1e-5);
    EXPECT_NEAR(m[5], 5, 1e-5);
}

// Each row gives the language and region expected from a tag, then the answers derived from them.
// "english" is too long for a language code and falls back to the default, while "ast-ES" shows
// that a Spanish region does not bring a comma by itself. In the long tag after the table, "xx-"
// and 61 letters make up exactly 64 characters, so "-DE" is cut off and no region is found.
TEST(Region, TagsPaperAndDecimalSeparator) {
    const struct {
        const char* tag;
        const char* language;
        const char* region;
        char decimal;
        bool letter;
    } cases[] = {
        {"", "en", "US", '.', true},
        {"C", "en", "US", '.', true},
        {"posix", "en", "US", '.', true},
        {"english", "en", "US", '.', true},
        {"en", "en", "US", '.', true},
        {"en-ZA", "en", "ZA", ',', false},
        {"en_GB.UTF-8", "en", "GB", '.', false},
        {"de_CH.UTF-8", "de", "CH", '.', false},
        {"de-LI", "de", "LI", '.', false},
        {"de-AT", "de", "AT", ',', false},
        {"cs-CZ", "cs", "CZ", ',', false},
        {"pl_pl", "pl", "PL", ',', false},
        {"it-CH", "it", "CH", '.', false},
        {"es-419", "es", "419", '.', false},
        {"es-ES", "es", "ES", ',', false},
        {"es-MX", "es", "MX", '.', true},
        {"sr-Latn-RS", "sr", "RS", ',', false},
        {"fr", "fr", "", ',', false},
        {"fr-CA", "fr", "CA", ',', true},
        {"en-CA", "en", "CA", '.', true},
        {"zh-x-foo-CN", "zh", "", '.', false},
        {"ast-ES", "ast", "ES", '.', false},
        {"nb_NO@euro", "nb", "NO", ',', false},
        {"  ja-JP  ", "ja", "JP", '.', false},
    };
    for (const auto& c : cases) {
        const Region r = Region::from_tag(c.tag);
        EXPECT_EQ(r.language, c.language) << c.tag;
        EXPECT_EQ(r.region, c.region) << c.tag;
        EXPECT_EQ(r.decimal(), c.decimal) << c.tag;
        EXPECT_EQ(r.uses_letter(), c.letter) << c.tag;
    }
    // Only the first 64 characters count.
    EXPECT_EQ(Region::from_tag("xx-" + std::string(61, 'a') + "-DE").region, "");
    // The overrides win over the region.
    Region r = Region::from_tag("cs-CZ");
    // CZ is in neither the Letter list nor the inch list, so a true answer can come only from
    // these two settings.
    r.letter = true;
    r.imperial = true;
    EXPECT_TRUE(r.uses_letter());
    EXPECT_TRUE(r.uses_inches());
    // Without a setting the region decides: US is among the inch regions and GB is not.
    EXPECT_TRUE(Region::from_tag("en-US").uses_inches());
    EXPECT_FALSE(Region::from_tag("en-GB").uses_inches());
}
