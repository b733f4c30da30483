/*
 * Fills the kit's theme record by passing fixed design colours through the theme mapping. The sync
 * packs the theme flags and the UI scale into a key and, when it differs from the last one,
 * rebuilds the record in place and lets the host derive its own state from the old and new values.
 * The flags and SCALE must therefore be set before the sync is called. Rail mode affects the
 * mapped colours but not the key, so toggling it alone triggers no rebuild.
 */
#include "core_kit/kit_theme.hpp"

#include "core_kit/theme.hpp"

#include <utility>

namespace core_kit {

namespace {

// c(X) as a kit colour: the mapped colour with alpha 1 (fade quantises 1 to 255/255).
Hsla solid(std::uint32_t colour) {
    return fade(colour, 1.0f);
}

// Bypasses the mapping, so these roles stay invisible in every theme.
constexpr Hsla TRANSPARENT{0, 0, 0, 0};

KitFamily family(std::uint32_t background, std::uint32_t active, std::uint32_t foreground,
                 Hsla hover) {
    return {solid(background), solid(active), solid(foreground), hover};
}

// A strong colour with white text that lightens on hover.
KitFamily strong(std::uint32_t colour) {
    // The text colour is mapped too: in the dark theme 0xFFFFFF becomes 0x1A1D21, dark text on the
    // lighter accent. Hover is the same colour at alpha 216/255, so the surface behind shows
    // through.
    return family(colour, colour, 0xFFFFFF, fade(colour, 0.85f));
}

// Dark surfaces get the less opaque selection.
Hsla selection() {
    // Picks the same mapping that fade will use, so the surface judged here belongs to the same
    // theme as the tint. The dark theme's 0x1A1D21 has a luminance of about 28.7 and gets 0.32;
    // white has 255 and gets 0.4.
    const std::uint32_t s = RAIL[0] != 0 ? rail_theme_colour(0xFFFFFF) : theme_colour(0xFFFFFF);
    const float r = static_cast<float>((s >> 16) & 0xFF);
    const float g = static_cast<float>((s >> 8) & 0xFF);
    const float b = static_cast<float>(s & 0xFF);
    const float luminance = b * 0.0722f + (r * 0.2126f + g * 0.7152f);
    return fade(0x5F7434, luminance < 128.0f ? 0.32f : 0.4f);
}

// Each role is computed afresh from a design colour, never from its previous value. The overlay
// looks at the dark flag alone: 153/255 (0.6) when it is set, otherwise 71/255 (about 0.28).
void write_colors(KitColors& k) {
    k.button = family(0xFDFDFC, 0xF4F4F3, 0x1D1C1D, solid(0xF4F4F3));
    k.primary_button = k.info_button = k.success_button = strong(0x5F7434);
    // Success shares the accent with primary and info, so under a palette it follows the palette's
    // accent and not its success colour.
    k.primary = k.info = k.success = strong(0x5F7434);
    k.danger_button = k.danger = strong(0xA44B35);
    k.warning_button = k.warning = strong(0xA87A1F);
    k.secondary_button = family(0xFDFDFC, 0xEDF2E1, 0x1D1C1D, solid(0xF4F4F3));
    k.secondary = family(0xF4F4F2, 0xEDF2E1, 0x1D1C1D, solid(0xF4F4F2));

    k.background = solid(0xFFFFFF);
    k.foreground = solid(0x1D1C1D);
    k.border = solid(0xE6E6E4);
    k.caret = solid(0x1D1C1D);
    k.ring = solid(0x5F7434);
    // This role is a thin tint of the text colour, not the green accent, so it darkens light
    // surfaces and lightens dark ones.
    k.accent = fade(0x1D1C1D, 0.16f);
    k.accent_foreground = solid(0x1D1C1D);
    k.accordion_background = solid(0xFDFDFC);
    k.group_box_background = solid(0xFDFDFC);
    k.group_box_foreground = solid(0x1D1C1D);
    k.description_label_background = solid(0xF4F4F3);
    k.description_label_foreground = solid(0x616061);
    k.drag_border = solid(0x5F7434);
    k.drop_target = fade(0x5F7434, 0.12f);
    k.input_border = solid(0x8C8C89);
    k.link = k.link_active = k.link_hover = solid(0x5F7434);
    k.list_background = solid(0xFFFFFF);
    k.list_active = solid(0xEDF2E1);
    k.list_active_border = solid(0xEDF2E1);
    k.list_even = solid(0xFFFFFF);
    k.list_head = solid(0xFFFFFF);
    k.list_hover = solid(0xF4F4F3);
    k.muted = solid(0xF4F4F2);
    k.muted_foreground = solid(0x616061);
    k.popover = solid(0xFDFDFC);
    k.popover_foreground = solid(0x1D1C1D);
    k.progress_bar = solid(0x5F7434);
    k.scrollbar = TRANSPARENT;
    k.scrollbar_thumb = fade(0x616061, 0.45f);
    k.scrollbar_thumb_hover = fade(0x616061, 0.7f);
    k.selection = selection();
    k.sidebar = solid(0xF4F4F3);
    k.sidebar_accent = solid(0xEDF2E1);
    k.sidebar_accent_foreground = solid(0x1D1C1D);
    k.sidebar_border = solid(0xE6E6E4);
    k.sidebar_foreground = solid(0x1D1C1D);
    k.sidebar_primary = solid(0x5F7434);
    k.sidebar_primary_foreground = solid(0xFFFFFF);
    k.skeleton = solid(0xF4F4F3);
    k.slider_bar = solid(0x5F7434);
    k.slider_thumb = solid(0xFFFFFF);
    k.switch_track = solid(0x8C8C89);
    k.switch_thumb = solid(0xFFFFFF);
    k.tab = TRANSPARENT;
    k.tab_active = TRANSPARENT;
    k.tab_active_foreground = solid(0x1D1C1D);
    k.tab_foreground = solid(0x616061);
    k.tab_bar = TRANSPARENT;
    k.tab_bar_segmented = solid(0xF4F4F3);
    k.table = solid(0xFFFFFF);
    k.table_active = solid(0xEDF2E1);
    k.table_active_border = solid(0xEDF2E1);
    k.table_even = solid(0xFFFFFF);
    k.table_head = solid(0xFFFFFF);
    k.table_head_foreground = solid(0x616061);
    k.table_foot = solid(0xFFFFFF);
    k.table_foot_foreground = solid(0x616061);
    k.table_hover = solid(0xF4F4F3);
    k.table_row_border = solid(0xE6E6E4);
    k.title_bar = solid(0xFFFFFF);
    k.title_bar_border = solid(0xE6E6E4);
    k.status_bar = solid(0xFFFFFF);
    k.status_bar_border = solid(0xE6E6E4);
    k.window_border = solid(0xE6E6E4);
    // Not mapped: the overlay stays black in high contrast and every palette.
    k.overlay = {0, 0, 0, (RAIL[1] != 0 ? 153.0f : 71.0f) / 255.0f};
    k.red = solid(0xA44B35);
    k.red_light = solid(0xF7E9E4);
    k.green = solid(0x5F7434);
    k.green_light = solid(0xEDF2E1);
    k.yellow = solid(0xA87A1F);
    k.yellow_light = solid(0xFDF6E6);
}

float scaled(float base) {
    // The result is not rounded: 14 gives 21 at 150 percent and 11.2 at 80.
    return static_cast<float>(SCALE) * base / 100.0f;
}

} // namespace

std::uint32_t theme_key() {
    std::uint32_t key = 0;
    if (RAIL[1] != 0)
        key |= 1u;
    if (RAIL[3] != 0)
        key |= 2u;
    // The ten palette numbers need only bits 2 to 5, which keeps them clear of the scale. Dark
    // palette 4 at 125 percent gives 1 + 16 + 32000 = 32017.
    key |= static_cast<std::uint32_t>(RAIL[2]) << 2;
    key |= SCALE << 8;
    return key;
}

void build_kit_theme(KitTheme& theme) {
    theme.font_family = ".SystemUIFont";
    theme.mono_font_family = "JetBrains Mono";
    // Sizes start from constants and not from the record, so repeated rebuilds do not compound the
    // scale.
    theme.font_size = scaled(14);
    theme.mono_font_size = scaled(13);
    theme.radius = scaled(8);
    theme.radius_lg = scaled(12);
    theme.shadow = false;
    write_colors(theme.colors);
}

void sync_kit(KitHost& host) {
    const std::uint32_t key = theme_key();
    // The exchange stores the new key and returns the old one in one step, so a second call with
    // the same settings stops here. Relaxed order is enough because the key publishes no other
    // data; the flags and SCALE belong to the UI thread.
    if (SYNCED.exchange(key, std::memory_order_relaxed) == key)
        return;
    KitTheme& theme = host.theme_for_change();
    // This must be a full copy made before the rebuild, since theme refers to the host's own
    // record, which the next step overwrites.
    const KitTheme before = theme;
    build_kit_theme(theme);
    host.reconcile(theme.colors, before.colors, before);
    // A change of scale or colour leaves the family names alone and skips this. The first sync of
    // a default record enters it, as "Sans" becomes ".SystemUIFont".
    if (theme.font_family != before.font_family ||
        theme.mono_font_family != before.mono_font_family) {
        host.resolve_ui_font();
        host.resolve_mono_font();
    }
    host.rederive_base();
    // Comes last, so the refresh is queued once the record and everything derived from it are up
    // to date.
    host.refresh_windows();
}

} // namespace core_kit
