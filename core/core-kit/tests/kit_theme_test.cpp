/*
 * Drives sync_kit and build_kit_theme by setting the shared variables RAIL, SCALE and SYNCED, then
 * checks the colours, sizes and host calls that result. RAIL and SCALE are packed into theme_key,
 * and a changed key makes sync_kit fetch the theme from its host, rebuild it and report through
 * the host's callbacks, which FakeHost counts. The colour and size tests call build_kit_theme
 * directly, without a host. The shared variables outlive a test, so the fixture resets them before
 * and after each one.
 */
#include "core_kit/kit_theme.hpp"
#include "core_kit/theme.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

using namespace core_kit;

namespace {

// Counts what the sync asks of the kit.
struct FakeHost : KitHost {
    KitTheme theme;
    int changes = 0, reconciles = 0, ui_fonts = 0, mono_fonts = 0, bases = 0, refreshes = 0;
    KitColors reconciled_before;

    KitTheme& theme_for_change() override {
        ++changes;
        return theme;
    }
    // The new colours must already be in the theme when this is called; the previous ones are
    // passed in separately.
    void reconcile(const KitColors& now, const KitColors& before, const KitTheme&) override {
        ++reconciles;
        EXPECT_EQ(now, theme.colors);
        reconciled_before = before;
    }
    void resolve_ui_font() override { ++ui_fonts; }
    void resolve_mono_font() override { ++mono_fonts; }
    void rederive_base() override { ++bases; }
    void refresh_windows() override { ++refreshes; }
};

class KitThemeTest : public testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        // The bytes are rail mode, dark, palette number (0 for none) and high contrast.
        RAIL = {0, 0, 0, 0};
        SCALE = 100;
        // No key formed here equals this value (scale 100 without flags gives 25600), so the first
        // sync_kit after a reset rebuilds.
        SYNCED = 0xFFFFFFFF;
    }
};

} // namespace

TEST_F(KitThemeTest, KeyPacksFlagsAndScale) {
    RAIL = {1, 1, 7, 1};
    SCALE = 110;
    // Dark is bit 0, high contrast bit 1, the palette starts at bit 2 and the scale at bit 8: 1 +
    // 2 + 28 + 28160 = 28191. Rail mode is set but adds nothing.
    EXPECT_EQ(theme_key(), 1u | 2u | (7u << 2) | (110u << 8));
}

// A rebuild happens exactly when dark, high contrast, palette or scale change.
TEST_F(KitThemeTest, SyncRebuildsOnlyOnKeyChange) {
    FakeHost host;
    sync_kit(host);
    EXPECT_EQ(host.refreshes, 1);
    EXPECT_EQ(host.ui_fonts, 1);
    EXPECT_EQ(host.mono_fonts, 1);

    sync_kit(host); // unchanged
    // With an unchanged key the host is not even asked for its theme.
    EXPECT_EQ(host.changes, 1);
    EXPECT_EQ(host.refreshes, 1);

    RAIL[0] = 1; // rail mode is not in the key
    sync_kit(host);
    EXPECT_EQ(host.refreshes, 1);
    RAIL[0] = 0;

    RAIL[1] = 1; // changed and back between two calls
    RAIL[1] = 0;
    sync_kit(host);
    EXPECT_EQ(host.refreshes, 1);

    RAIL[3] = 1;
    sync_kit(host);
    EXPECT_EQ(host.refreshes, 2);
    const KitColors high_contrast = host.theme.colors;
    RAIL[2] = 4; // the palette is in the key although the colours stay those of high contrast
    sync_kit(host);
    EXPECT_EQ(host.refreshes, 3);
    EXPECT_EQ(host.theme.colors, high_contrast);
    // The third rebuild receives the second one's colours as the previous ones.
    EXPECT_EQ(host.reconciled_before, high_contrast);

    // The font names are in place after the first rebuild: no new resolution.
    EXPECT_EQ(host.ui_fonts, 1);
    EXPECT_EQ(host.mono_fonts, 1);
    EXPECT_EQ(host.bases, 3);
    EXPECT_EQ(host.reconciles, 3);
}

TEST_F(KitThemeTest, ColoursFollowTheTheme) {
    struct Case {
        const char* name;
        std::array<std::uint8_t, 4> rail;
        std::uint32_t background;
        // Both are in 255ths. High contrast shares the dark selection value, 81, yet with the dark
        // flag off it has the light overlay value, 71.
        float selection_alpha, overlay_alpha;
    } cases[] = {
        {"light", {0, 0, 0, 0}, 0xFFFFFF, 102, 71},
        {"dark", {0, 1, 0, 0}, 0x1A1D21, 81, 153},
        {"high contrast", {0, 0, 0, 1}, 0x000000, 81, 71},
        {"dark palette", {0, 1, 8, 0}, 0x2E3440, 81, 153},
        {"light palette", {0, 0, 1, 0}, 0xF3EEE4, 102, 71},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RAIL = c.rail;
        KitTheme theme;
        build_kit_theme(theme);
        EXPECT_EQ(theme.colors.background, to_hsla(c.background, 1.0f));
        // fade maps the design colour through RAIL, so the expected value must be computed while
        // this row's RAIL is set.
        EXPECT_EQ(theme.colors.selection, fade(0x5F7434, c.selection_alpha / 255.0f));
        EXPECT_FLOAT_EQ(theme.colors.selection.a, c.selection_alpha / 255.0f);
        EXPECT_EQ(theme.colors.overlay, (Hsla{0, 0, 0, c.overlay_alpha / 255.0f}));
        EXPECT_EQ(theme.colors.primary_button.foreground, to_hsla(theme_colour(0xFFFFFF), 1.0f));
        EXPECT_EQ(theme.colors.primary_button.hover, fade(0x5F7434, 0.85f));
        EXPECT_EQ(theme.colors.scrollbar, (Hsla{0, 0, 0, 0}));
    }
}

TEST_F(KitThemeTest, ComputedRolesAndKeptRoles) {
    KitTheme theme;
    const KitColors kit_defaults = theme.colors;
    theme.mode = KitTheme::Mode::Dark;
    RAIL[1] = 1;
    build_kit_theme(theme);
    EXPECT_EQ(theme.mode, KitTheme::Mode::Dark); // not touched
    EXPECT_EQ(theme.colors.chart_1, kit_defaults.chart_1);
    EXPECT_EQ(theme.colors.cyan_light, kit_defaults.cyan_light);
    EXPECT_EQ(theme.colors.list_active, to_hsla(0x2B3419, 1.0f));
    EXPECT_EQ(theme.colors.accent, fade(0x1D1C1D, 0.16f));
    // 0.16 * 255 is 40.8, and the fraction is dropped.
    EXPECT_FLOAT_EQ(theme.colors.accent.a, 40.0f / 255.0f);
}

TEST_F(KitThemeTest, SizesFollowTheScale) {
    struct Case {
        std::uint32_t scale;
        // The scale is a percentage: a size of 14 becomes 11.2 at 80 and 15.4 at 110.
        float ui, mono, radius, radius_lg;
    } cases[] = {
        {100, 14, 13, 8, 12},
        {80, 11.2f, 10.4f, 6.4f, 9.6f},
        {110, 15.4f, 14.3f, 8.8f, 13.2f},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        SCALE = c.scale;
        KitTheme theme;
        build_kit_theme(theme);
        EXPECT_FLOAT_EQ(theme.font_size, c.ui);
        EXPECT_FLOAT_EQ(theme.mono_font_size, c.mono);
        EXPECT_FLOAT_EQ(theme.radius, c.radius);
        EXPECT_FLOAT_EQ(theme.radius_lg, c.radius_lg);
        EXPECT_EQ(theme.font_family, ".SystemUIFont");
        EXPECT_EQ(theme.mono_font_family, "JetBrains Mono");
        EXPECT_FALSE(theme.shadow);
    }
}
