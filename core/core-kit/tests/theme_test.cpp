/*
 * Checks how a design colour, written in the code as its light-theme value, becomes the colour
 * shown. The bytes of RAIL (rail mode, dark, palette number, high contrast) choose the mapping at
 * each call; theme_colour and rail_theme_colour return the mapped value, and the framework
 * conversions turn it into Rgba or Hsla. RAIL is shared, so the fixture restores it around each
 * test. RAIL_SCHEME accepts a scheme only once per process, which is why the test that sets it
 * runs in a child.
 */
#include "core_kit/theme.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

using namespace core_kit;

namespace {

// Each test starts in the light theme with rail mode off and leaves it so.
class Theme : public testing::Test {
protected:
    void SetUp() override { RAIL = {0, 0, 0, 0}; }
    void TearDown() override { RAIL = {0, 0, 0, 0}; }
};

// Colours are compared as text so that a failure prints them as six hex digits instead of a
// decimal number. A 32-bit value needs at most eight digits and a terminator, which fits the
// buffer.
std::string hex(std::uint32_t c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06X", c);
    return buf;
}

} // namespace

// Every known design colour in high contrast, dark and light.
TEST_F(Theme, ThemeTables) {
    // The lookup goes by exact value: 0xF4F4F3 and 0xF4F4F2 differ by one in blue, yet become
    // 0x222529 and 0x141619 in dark. Several design colours may share a result, so a mapped colour
    // cannot be turned back into its design colour.
    struct Case {
        std::uint32_t design, high_contrast, dark, light;
    } cases[] = {
        {0xFFFFFF, 0x000000, 0x1A1D21, 0xFFFFFF}, {0xFDFDFC, 0x000000, 0x222529, 0xFDFDFC},
        {0xF4F4F3, 0x121212, 0x222529, 0xF4F4F3}, {0xF4F4F2, 0x121212, 0x141619, 0xF4F4F2},
        {0xF7E9E4, 0x3A1010, 0x3B2019, 0xF7E9E4}, {0xFDF6E6, 0x2E2600, 0x382C13, 0xFDF6E6},
        {0xE6E6E4, 0xB4B4B4, 0x34373C, 0xE6E6E4}, {0xEDF2E1, 0x3D3A00, 0x2B3419, 0xEDF2E1},
        {0x5F7434, 0xFFFF00, 0x9CBB52, 0x5F7434}, {0x1D1C1D, 0xFFFFFF, 0xE8E8E8, 0x1D1C1D},
        {0x616061, 0xD8D8D8, 0xA5A6A8, 0x616061}, {0x8D8474, 0xB4B4B4, 0x6F7277, 0x8D8474},
        {0x8C8C89, 0xFFFFFF, 0x6D7076, 0x8C8C89}, {0xA44B35, 0xFF7A7A, 0xD8785F, 0xA44B35},
        {0xD13438, 0xFF5C5C, 0xE5484D, 0xD13438}, {0xA87A1F, 0xFFD700, 0xDCAC4E, 0xA87A1F},
        {0x845F16, 0xFFD700, 0xDCAC4E, 0x845F16}, {0xF0B73A, 0xFFD700, 0xDCA832, 0xF0B73A},
        {0x74D13C, 0x3FF23F, 0x67C035, 0x74D13C},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        RAIL = {0, 0, 0, 1};
        EXPECT_EQ(hex(theme_colour(c.design)), hex(c.high_contrast))
            << "high contrast " << hex(c.design);
        RAIL = {0, 1, 0, 0};
        EXPECT_EQ(hex(theme_colour(c.design)), hex(c.dark)) << "dark " << hex(c.design);
        RAIL = {0, 0, 0, 0};
        EXPECT_EQ(hex(theme_colour(c.design)), hex(c.light)) << "light " << hex(c.design);
    }
}

TEST_F(Theme, WhichThemeWins) {
    // High contrast is decided first, then a palette numbered 1 to 10, then the dark flag, and
    // light is what remains. Palette number n selects PALETTES[n - 1], so 7 gives the background
    // 0x282828 of PALETTES[6]. A number outside the range counts as no palette.
    struct Case {
        std::array<std::uint8_t, 4> rail;
        std::uint32_t design, want;
    } cases[] = {
        {{0, 1, 0, 0}, 0xFFFFFF, 0x1A1D21},   // dark
        {{0, 1, 7, 1}, 0xFFFFFF, 0x000000},   // high contrast over palette and dark
        {{0, 0, 7, 0}, 0xFFFFFF, 0x282828},   // palette
        {{0, 0, 4, 0}, 0x1D1C1D, 0xE4E6EB},   // palette, dark flag not needed
        {{0, 1, 1, 0}, 0xFFFFFF, 0xF3EEE4},   // the palette's own flag, not byte 1
        {{0, 1, 11, 0}, 0xFFFFFF, 0x1A1D21},  // 11 is no palette: dark
        {{0, 0, 255, 0}, 0xFFFFFF, 0xFFFFFF}, // nor is 255: light
        {{1, 0, 0, 0}, 0xFFFFFF, 0xFFFFFF},   // rail mode does not touch theme_colour
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        RAIL = c.rail;
        // Without the casts the bytes would be streamed as characters.
        EXPECT_EQ(hex(theme_colour(c.design)), hex(c.want))
            << int(c.rail[0]) << int(c.rail[1]) << int(c.rail[2]) << int(c.rail[3]);
    }
}

TEST_F(Theme, PaletteThemeColours) {
    const Palette &paper = PALETTES[0];   // light
    const Palette &gruvbox = PALETTES[6]; // dark
    // Mixed colours are computed channel by channel and the fraction is dropped. Lightening the
    // light background's green, 238, by 0.7 gives 238 + 17 * 0.7 = 249.9, which becomes 249
    // (0xF9). Moving the dark background's green, 40, towards the accent's 165 by 0.22 gives 67.5,
    // which becomes 67 (0x43).
    struct Case {
        std::uint32_t design, light, dark;
    } cases[] = {
        {0xFFFFFF, 0xF3EEE4, 0x282828},
        {0xFDFDFC, 0xFBF9F6, 0x3C3836}, // light: background lightened by 0.7
        {0xF4F4F3, 0xE6DFD0, 0x3C3836},
        {0xF4F4F2, 0xEBE5D8, 0x1C1C1C}, // towards the surface by 0.6 / darkened by 0.3
        {0xEDF2E1, 0xE5D9C6, 0x3C4340}, // towards the accent by 0.14 / 0.22
        {0xE6E6E4, 0xCDC5B4, 0x45403B},
        {0x1D1C1D, 0x1C1A16, 0xEBDBB2},
        {0x616061, 0x686257, 0xAFA089},
        {0x8D8474, 0x686257, 0xAFA089},
        {0x8C8C89, 0x908779, 0x7A6F62},
        {0x5F7434, 0x905D0E, 0x83A598},
        {0xA87A1F, 0x905D0E, 0xFABD2F},
        {0x845F16, 0x905D0E, 0xFABD2F},
        {0xF0B73A, 0x905D0E, 0xFABD2F},
        {0x74D13C, 0x2F6B3A, 0xB8BB26},
        {0xA44B35, 0xA23A2C, 0xF95C44},
        {0xD13438, 0xA23A2C, 0xF95C44},
        {0xFDF6E6, 0xF4E7CD, 0x3A3220},
        {0xF7E9E4, 0xF2DCD7, 0x3D2422},
        {0x6F6A52, 0x6F6A52, 0x6F6A52},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(hex(palette_theme_colour(paper, c.design)), hex(c.light)) << hex(c.design);
        EXPECT_EQ(hex(palette_theme_colour(gruvbox, c.design)), hex(c.dark)) << hex(c.design);
    }
}

// The rail surfaces of every palette: base, raised and selected.
TEST_F(Theme, PaletteRailSurfaces) {
    // For palette 7 the base is the background darkened by 0.35, 40 * 0.65 = 26 (0x1A), and the
    // selected surface lies a quarter of the way from there to the accent: in red, 26 + 105 * 0.25
    // = 52.25, cut to 0x34.
    struct Case {
        std::uint32_t base, raised, selected;
    } cases[] = {
        {0xE6DFD0, 0xD5CFC1, 0xD0BE9F}, {0xF3F4F7, 0xE1E2E6, 0xBECEEE},
        {0xEEE8D5, 0xDAD8C8, 0xBACACB}, {0x0E0F12, 0x1E2128, 0x1D2E4D},
        {0x0D0B09, 0x23201B, 0x403117}, {0x001B23, 0x073642, 0x0E394F},
        {0x1A1A1A, 0x3C3836, 0x343C39}, {0x1D2129, 0x3B4252, 0x374852},
        {0x1A1C21, 0x353B45, 0x2B4054}, {0x080B0E, 0x161B22, 0x1C314A},
    };
    // Palette numbers start at 1 because 0 means none, so PALETTES[i] is chosen by i + 1. The
    // light palettes come first, at indexes 0 to 2.
    for (std::size_t i = 0; i < 10; ++i) {
        const Palette &p = PALETTES[i];
        const auto &c = cases[i];
        SCOPED_TRACE(std::string(p.name));
        EXPECT_EQ(hex(palette_colour(p, 0xFFFFFF)), hex(c.base));
        EXPECT_EQ(hex(palette_colour(p, 0xF4F4F3)), hex(c.base));
        EXPECT_EQ(hex(palette_colour(p, 0xFDFDFC)), hex(c.raised));
        EXPECT_EQ(hex(palette_colour(p, 0xEDF2E1)), hex(c.selected));
        // Other colours fall through to the palette theme.
        EXPECT_EQ(hex(palette_colour(p, 0x1D1C1D)), hex(p.text));
        // The rail mapping picks the palette by its number.
        RAIL = {0, p.dark, static_cast<std::uint8_t>(i + 1), 0};
        EXPECT_EQ(hex(rail_theme_colour(0xFFFFFF)), hex(c.base));
        EXPECT_EQ(p.dark, i >= 3);
    }
}

TEST_F(Theme, RailMapping) {
    // Rail mode is off in every row, because rail_theme_colour gives the rail's colours whether or
    // not it is on. High contrast and a valid palette come before the rail scheme; 11 is no valid
    // palette, so the dark rail colour 0x15190F remains.
    struct Case {
        std::array<std::uint8_t, 4> rail;
        std::uint32_t design, want;
    } cases[] = {
        {{0, 0, 0, 0}, 0xFFFFFF, 0x26301B},
        {{0, 1, 0, 0}, 0xFFFFFF, 0x15190F},
        {{0, 0, 0, 0}, 0xF4F4F3, 0x26301B},
        {{0, 1, 0, 0}, 0xF4F4F3, 0x15190F},
        {{0, 0, 0, 0}, 0xFDFDFC, 0x3C4A28},
        {{0, 1, 0, 0}, 0xFDFDFC, 0x2A3320},
        {{0, 0, 0, 0}, 0xEDF2E1, 0x3C4A28},
        {{0, 1, 0, 0}, 0xEDF2E1, 0x2A3320},
        {{0, 0, 0, 0}, 0xE6E6E4, 0x37442A},
        {{0, 1, 0, 0}, 0xE6E6E4, 0x262D1C},
        {{0, 0, 0, 0}, 0x1D1C1D, 0xF3F5EE},
        {{0, 1, 0, 0}, 0x1D1C1D, 0xF3F5EE},
        {{0, 0, 0, 0}, 0x616061, 0xB4BEA2},
        {{0, 0, 0, 0}, 0x8C8C89, 0x6B7A55},
        {{0, 0, 0, 0}, 0x5F7434, 0xC4DC80},
        // Not a rail colour: the theme mapping decides.
        {{0, 1, 0, 0}, 0xD13438, 0xE5484D},
        {{0, 0, 0, 0}, 0xD13438, 0xD13438},
        {{0, 0, 0, 0}, 0x8D8474, 0x8D8474},
        // High contrast rail surfaces look like every other surface.
        {{0, 1, 4, 1}, 0xFFFFFF, 0x000000},
        {{0, 0, 0, 1}, 0x1D1C1D, 0xFFFFFF},
        {{0, 1, 11, 0}, 0xFFFFFF, 0x15190F},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        RAIL = c.rail;
        EXPECT_EQ(hex(rail_theme_colour(c.design)), hex(c.want))
            << hex(c.design) << " rail " << int(c.rail[1]) << int(c.rail[2]) << int(c.rail[3]);
    }
}

TEST_F(Theme, UnknownColoursPassEverywhere) {
    // Six flag sets with palette numbers 0 to 10 give 66 combinations, and a colour that no
    // mapping knows must come back unchanged in each.
    const std::array<std::uint8_t, 4> flags[] = {
        {0, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}, {1, 0, 0, 0}, {1, 1, 0, 0}, {1, 0, 0, 1},
    };
    for (const auto &f : flags) {
        for (std::uint8_t palette = 0; palette <= 10; ++palette) {
            RAIL = f;
            // This has to follow the assignment of the whole array, which would clear the palette
            // again.
            RAIL[2] = palette;
            EXPECT_EQ(theme_colour(0x6F6A52), 0x6F6A52u) << int(palette);
            EXPECT_EQ(rail_theme_colour(0x6F6A52), 0x6F6A52u) << int(palette);
            EXPECT_EQ(c(0x6F6A52), to_rgba(0x6F6A52)) << int(palette);
        }
    }
}

TEST_F(Theme, ToFrameworkColours) {
    // Palette 4 on the rail: the background darkened by 0.35.
    RAIL = {1, 1, 4, 0};
    EXPECT_EQ(c(0xFFFFFF), (Rgba{14 / 255.0f, 15 / 255.0f, 18 / 255.0f, 1.0f}));
    // rail_colour ignores rail mode; c follows it.
    RAIL = {0, 1, 0, 0};
    EXPECT_EQ(c(0xFFFFFF), to_rgba(0x1A1D21));
    EXPECT_EQ(rail_colour(0xFFFFFF), to_rgba(0x15190F));
    RAIL = {1, 1, 0, 0};
    EXPECT_EQ(c(0xFFFFFF), to_rgba(0x15190F));
    // fade applies the mapping, rail mode included, before it converts; to_hsla takes the colour
    // as it stands.
    EXPECT_EQ(fade(0xFFFFFF, 1.0f), to_hsla(0x15190F, 1.0f));
    EXPECT_EQ(to_rgba(0xFF8000), (Rgba{1.0f, 128 / 255.0f, 0.0f, 1.0f}));
}

TEST_F(Theme, HslaInSinglePrecision) {
    // Hexadecimal floats state the exact bits, since the comparison allows no tolerance. For
    // 0xD13438 red is the largest channel and green is 4 below blue, so the hue is -4 / 157 / 6,
    // about -0.0042, and adding 1 brings it to about 0.9958. Greys have no channel difference to
    // divide by, so hue and saturation are 0.
    struct Case {
        std::uint32_t colour;
        Hsla want;
    } cases[] = {
        {0x5F7434, {0x1.c55556p-3f, 0x1.861860p-2f, 0x1.515152p-2f, 0}}, // max is green
        {0x1A1D21, {0x1.30c30ep-1f, 0x1.e5f756p-4f, 0x1.d9d9dcp-4f, 0}}, // max is blue
        {0xD13438, {0x1.fdd36ep-1f, 0x1.42d3ccp-1f, 0x1.060606p-1f, 0}}, // red, hue wraps
        {0xFF00FF, {0x1.aaaaaap-1f, 1, 0.5f, 0}},
        {0x808080, {0, 0, 0x1.010102p-1f, 0}}, // grey: no hue, no saturation
        {0x000000, {0, 0, 0, 0}},
        {0xFFFFFF, {0, 0, 1, 0}},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        // In the light theme these colours map to themselves, so only the conversion is measured.
        // Zero alpha must not wipe the other components.
        Hsla got = fade(c.colour, 0.0f);
        EXPECT_EQ(got.h, c.want.h) << hex(c.colour);
        EXPECT_EQ(got.s, c.want.s) << hex(c.colour);
        EXPECT_EQ(got.l, c.want.l) << hex(c.colour);
        EXPECT_EQ(got.a, 0.0f) << hex(c.colour);
    }
}

TEST_F(Theme, FadeQuantisesAlpha) {
    struct Case {
        // The alpha is limited to 0 to 1, multiplied by 255 and cut to a whole number: 0.85 gives
        // 216.75, hence 216. NaN needs its own outcome, 0, because converting it to an integer is
        // undefined.
        float alpha;
        int a8;
    } cases[] = {
        {0.16f, 40},
        {0.85f, 216},
        {0.4f, 102},
        {-0.5f, 0},
        {1.7f, 255},
        {1.0f, 255},
        {0.0f, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), 255},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(fade(0x1D1C1D, c.alpha).a, static_cast<float>(c.a8) / 255.0f) << c.alpha;
    }
}

TEST(RailSchemeCell, KeepsTheFirstScheme) {
    static constexpr RailScheme first = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    static constexpr RailScheme second = {};
    RailSchemeCell cell;
    EXPECT_EQ(cell.get(), nullptr);
    EXPECT_EQ(&cell.current(), &DEFAULT_RAIL_SCHEME);
    EXPECT_TRUE(cell.set(first));
    EXPECT_FALSE(cell.set(second));
    // The cell keeps the address and not a copy, so a scheme must live as long as the cell that
    // holds it.
    EXPECT_EQ(cell.get(), &first);
    EXPECT_EQ(&cell.current(), &first);
}

// Setting the process's scheme cannot be undone, so it happens in a child.
TEST(ThemeDeathTest, MappingsReadTheSetScheme) {
    // In this style the child runs the test program again from its start, so it begins with no
    // scheme set.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto check = [] {
        // Each field holds its own position, so a result tells which field was read: 7 and 8 are
        // the accent and selection in light, 9 and 10 the same in dark. The scheme is static
        // because its address is kept after the call.
        static constexpr RailScheme custom = {0x000001, 0x000002, 0x000003, 0x000004, 0x000005,
                                              0x000006, 0x000007, 0x000008, 0x000009, 0x00000A,
                                              0x00000B, 0x00000C, 0x00000D};
        RAIL_SCHEME.set(custom);
        // This second call must change nothing.
        RAIL_SCHEME.set(DEFAULT_RAIL_SCHEME);
        RAIL = {0, 0, 0, 0};
        bool ok = theme_colour(0x5F7434) == 7 && theme_colour(0xEDF2E1) == 8 &&
                  rail_theme_colour(0xFFFFFF) == 1 && rail_theme_colour(0x5F7434) == 13;
        RAIL = {0, 1, 0, 0};
        ok = ok && theme_colour(0x5F7434) == 9 && theme_colour(0xEDF2E1) == 10 &&
             rail_theme_colour(0xE6E6E4) == 6 && rail_theme_colour(0x616061) == 12 &&
             rail_theme_colour(0x8C8C89) == 11;
        // The child exits with 0 either way, so the text on stderr alone tells success from
        // failure.
        std::fprintf(stderr, ok ? "scheme used" : "scheme ignored");
        std::exit(0);
    };
    EXPECT_EXIT(check(), testing::ExitedWithCode(0), "scheme used");
}
