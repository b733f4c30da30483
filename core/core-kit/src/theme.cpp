/*
 * Turns a design colour into the active theme's colour by exact match in switch tables; a colour
 * that no table lists comes back unchanged. The page and rail mappings test the flags in the same
 * order: high contrast, then palette, then dark or light. The rail mapping answers for its own
 * surfaces, text and accent and hands the rest to the page mapping. Flags are read again on every
 * call, so a change takes effect from the next colour mapped.
 */
#include "core_kit/theme.hpp"

#include <cmath>

namespace core_kit {

namespace {

// Mixes colour a towards b by t on each 8-bit channel, in single precision
// and truncated, exactly as the palette tables were derived.
std::uint32_t blend(std::uint32_t a, std::uint32_t b, float t) {
    std::uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        const int ca = static_cast<int>((a >> shift) & 0xFF);
        const int cb = static_cast<int>((b >> shift) & 0xFF);
        // The difference is signed because b may be the darker colour. Truncation has to wait for
        // the sum: 22 towards 0 by 0.3 is 15.4 and gives 15, while truncating the product first
        // would give 16.
        const float product = static_cast<float>(cb - ca) * t;
        const float sum = static_cast<float>(ca) + product;
        // With t between 0 and 1 the sum stays within 0 to 255, so no channel spills into its
        // neighbour.
        out |= static_cast<std::uint32_t>(static_cast<int>(sum)) << shift;
    }
    return out;
}

std::uint32_t darken(std::uint32_t colour, float t) {
    return blend(colour, 0x000000, t);
}
std::uint32_t lighten(std::uint32_t colour, float t) {
    return blend(colour, 0xFFFFFF, t);
}

// The start-up sets no scheme: one with the default values would change no
// colour, and an empty cell already reads as the default.
const RailScheme &scheme() {
    return RAIL_SCHEME.current();
}

// The palette that RAIL[2] selects, or none.
const Palette *active_palette() {
    const std::uint8_t number = RAIL[2];
    // A number outside the table falls through to the plain dark or light theme instead of
    // indexing out of bounds.
    if (number < 1 || number > PALETTES.size())
        return nullptr;
    return &PALETTES[number - 1];
}

// clang-format off
std::uint32_t high_contrast(std::uint32_t colour) {
    // Page and raised surfaces both become pure black here, so the light border colour is what
    // sets them apart.
    switch (colour) {
    case 0xFFFFFF: return 0x000000;
    case 0xFDFDFC: return 0x000000;
    case 0xF4F4F3: return 0x121212;
    case 0xF4F4F2: return 0x121212;
    case 0xF7E9E4: return 0x3A1010;
    case 0xFDF6E6: return 0x2E2600;
    case 0xE6E6E4: return 0xB4B4B4;
    case 0xEDF2E1: return 0x3D3A00;
    case 0x5F7434: return 0xFFFF00;
    case 0x1D1C1D: return 0xFFFFFF;
    case 0x616061: return 0xD8D8D8;
    case 0x8D8474: return 0xB4B4B4;
    case 0x8C8C89: return 0xFFFFFF;
    case 0xA44B35: return 0xFF7A7A;
    case 0xD13438: return 0xFF5C5C;
    case 0xA87A1F: return 0xFFD700;
    case 0x845F16: return 0xFFD700;
    case 0xF0B73A: return 0xFFD700;
    case 0x74D13C: return 0x3FF23F;
    default: return colour;
    }
}
// clang-format on

// clang-format off
std::uint32_t dark(std::uint32_t colour) {
    switch (colour) {
    case 0xFFFFFF: return 0x1A1D21;
    case 0xFDFDFC: return 0x222529;
    case 0xF4F4F3: return 0x222529;
    case 0xF4F4F2: return 0x141619;
    case 0xF7E9E4: return 0x3B2019;
    case 0xFDF6E6: return 0x382C13;
    case 0xE6E6E4: return 0x34373C;
    case 0xEDF2E1: return scheme()[9];
    case 0x5F7434: return scheme()[8];
    case 0x1D1C1D: return 0xE8E8E8;
    case 0x616061: return 0xA5A6A8;
    case 0x8D8474: return 0x6F7277;
    case 0x8C8C89: return 0x6D7076;
    case 0xA44B35: return 0xD8785F;
    case 0xD13438: return 0xE5484D;
    case 0xA87A1F: return 0xDCAC4E;
    case 0x845F16: return 0xDCAC4E;
    case 0xF0B73A: return 0xDCA832;
    case 0x74D13C: return 0x67C035;
    default: return colour;
    }
}
// clang-format on

// clang-format off
std::uint32_t light(std::uint32_t colour) {
    // Only the accent pair can differ from the design colours in the light theme, and with the
    // default scheme both entries equal their inputs.
    switch (colour) {
    case 0xEDF2E1: return scheme()[7];
    case 0x5F7434: return scheme()[6];
    default: return colour;
    }
}
// clang-format on

// The mapping that `c` and `fade` use.
std::uint32_t mapped(std::uint32_t colour) {
    // Rail mode is read when the colour is mapped, so it must be set while the element's colours
    // are being requested.
    return RAIL[0] != 0 ? rail_theme_colour(colour) : theme_colour(colour);
}

} // namespace

std::uint32_t theme_colour(std::uint32_t colour) {
    // High contrast hides a chosen palette without clearing its number, so the palette returns
    // once the flag is reset.
    if (RAIL[3] != 0)
        return high_contrast(colour);
    if (const Palette *p = active_palette())
        return palette_theme_colour(*p, colour);
    // Reached only without a palette; palettes decide by their own dark field.
    if (RAIL[1] != 0)
        return dark(colour);
    return light(colour);
}

// clang-format off
std::uint32_t palette_theme_colour(const Palette &p, std::uint32_t colour) {
    switch (colour) {
    case 0xFFFFFF: return p.background;
    // Raised surfaces become lighter than the page either way. Papír has no lighter entry, so
    // 0xF3EEE4 is lifted to 0xFBF9F6.
    case 0xFDFDFC: return p.dark ? p.surface : lighten(p.background, 0.7f);
    case 0xF4F4F3: return p.surface;
    case 0xF4F4F2:
        return p.dark ? darken(p.background, 0.3f) : blend(p.background, p.surface, 0.6f);
    // Dark palettes take a stronger share of the accent: Grafit's 0x16181D mixed with 0x4C8DFF by
    // 0.22 gives 0x21314E.
    case 0xEDF2E1: return blend(p.background, p.accent, p.dark ? 0.22f : 0.14f);
    case 0xE6E6E4: return p.border;
    case 0x1D1C1D: return p.text;
    case 0x616061:
    case 0x8D8474: return p.text_secondary;
    case 0x8C8C89: return p.faint;
    case 0x5F7434: return p.accent;
    case 0xA87A1F:
    case 0x845F16:
    case 0xF0B73A: return p.warning;
    case 0x74D13C: return p.success;
    case 0xA44B35:
    case 0xD13438: return p.danger;
    case 0xFDF6E6: return p.warning_surface;
    case 0xF7E9E4: return p.danger_surface;
    default: return colour;
    }
}
// clang-format on

// clang-format off
std::uint32_t palette_colour(const Palette &p, std::uint32_t colour) {
    // A dark palette's rail is darker than its page: Grafit's 0x16181D becomes 0x0E0F12. A light
    // palette keeps a light rail, which is why the ordinary palette text colour still fits on it.
    const std::uint32_t base = p.dark ? darken(p.background, 0.35f) : p.surface;
    switch (colour) {
    case 0xFFFFFF:
    case 0xF4F4F3: return base;
    case 0xFDFDFC: return p.dark ? p.surface : blend(p.surface, p.text, 0.08f);
    // Mixed from the rail's base and not from the page background, so the tint belongs to the
    // surface it stands on.
    case 0xEDF2E1: return blend(base, p.accent, 0.25f);
    default: return palette_theme_colour(p, colour);
    }
}
// clang-format on

// clang-format off
std::uint32_t rail_theme_colour(std::uint32_t colour) {
    if (RAIL[3] != 0)
        return high_contrast(colour);
    if (const Palette *p = active_palette())
        return palette_colour(*p, colour);
    const RailScheme &s = scheme();
    // Light and dark entries sit side by side in the scheme, so d is added to an even index: the
    // border is s[4] or s[5], by default 0x37442A or 0x262D1C.
    const int d = RAIL[1] != 0 ? 1 : 0;
    switch (colour) {
    case 0xFFFFFF:
    case 0xF4F4F3: return s[d];
    case 0xFDFDFC:
    case 0xEDF2E1: return s[2 + d];
    case 0xE6E6E4: return s[4 + d];
    // One near-white text serves both themes, because the default rail surface is dark in each.
    case 0x1D1C1D: return 0xF3F5EE;
    case 0x616061: return s[11];
    case 0x8C8C89: return s[10];
    case 0x5F7434: return s[12];
    // High contrast and palettes have already returned, so this ends in the dark or light table.
    // Status colours thus match the page: 0xA44B35 gives 0xD8785F in the dark theme.
    default: return theme_colour(colour);
    }
}
// clang-format on

Rgba c(std::uint32_t colour) {
    return to_rgba(mapped(colour));
}

Rgba rail_colour(std::uint32_t colour) {
    return to_rgba(rail_theme_colour(colour));
}

Hsla fade(std::uint32_t colour, float alpha) {
    // NaN fails both tests, stays NaN and quantises to 0.
    if (alpha < 0.0f)
        alpha = 0.0f;
    if (alpha > 1.0f)
        alpha = 1.0f;
    const float scaled = alpha * 255.0f;
    // Converting NaN to int is undefined, hence the test before the cast. The clamps above keep
    // the step within 0 to 255; 0.12 gives 30.6 and so 30/255.
    const int a8 = std::isnan(scaled) ? 0 : static_cast<int>(scaled);
    return to_hsla(mapped(colour), static_cast<float>(a8) / 255.0f);
}

} // namespace core_kit
