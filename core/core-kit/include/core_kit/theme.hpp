#pragma once
// The theme colour mapping. Views are written with design colours chosen for
// the light theme (0x00RRGGBB: white 0xFFFFFF for a surface, 0x1D1C1D for
// text, 0x5F7434 for the accent, ...) and pass every one of them through
// `c`, `fade` or `rail_colour`, which replace it by the colour of the active
// theme. The mappings run for every coloured element of every frame: they
// allocate nothing and take no lock.
#include "core_kit/colour.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <string_view>

namespace core_kit {

// The process-wide theme flags, all 0 at start. Written and read on the UI
// thread only.
//   [0] rail mode: non-zero while views build elements that stand on the rail;
//       `c` and `fade` then use the rail mapping.
//   [1] dark theme (kept equal to the chosen palette's `dark` flag).
//   [2] palette theme number 1 to 10; 0 and anything above 10 mean none.
//   [3] high contrast.
inline std::array<std::uint8_t, 4> RAIL{};

// The rail mode set, or cleared, for as long as it lives; the one before
// comes back after.
class RailMode {
public:
    explicit RailMode(bool on) : before_(RAIL[0]) { RAIL[0] = on ? 1 : 0; }
    ~RailMode() { RAIL[0] = before_; }
    RailMode(const RailMode &) = delete;
    RailMode &operator=(const RailMode &) = delete;

private:
    std::uint8_t before_;
};

// The colours of the dark navigation rail, by index:
//    0, 1  rail surface (light, dark)      7  accent surface, light theme
//    2, 3  raised rail surface             8  accent, dark theme
//    4, 5  rail border                     9  accent surface, dark theme
//    6     accent, light theme            10  faint grey on the rail
//   11     secondary text on the rail     12  accent on the rail
using RailScheme = std::array<std::uint32_t, 13>;

inline constexpr RailScheme DEFAULT_RAIL_SCHEME = {
    0x26301B, 0x15190F, 0x3C4A28, 0x2A3320, 0x37442A, 0x262D1C, 0x5F7434,
    0xEDF2E1, 0x9CBB52, 0x2B3419, 0x6B7A55, 0xB4BEA2, 0xC4DC80,
};

// A cell that is set at most once and read from any thread.
class RailSchemeCell {
public:
    constexpr RailSchemeCell() = default;
    RailSchemeCell(const RailSchemeCell &) = delete;
    RailSchemeCell &operator=(const RailSchemeCell &) = delete;

    // Keeps a reference to `scheme`, which must live for the rest of the run.
    // Returns false and keeps the first scheme when one was set before.
    bool set(const RailScheme &scheme) {
        const RailScheme *empty = nullptr;
        return scheme_.compare_exchange_strong(empty, &scheme, std::memory_order_acq_rel,
                                               std::memory_order_acquire);
    }
    // The scheme that was set, or nothing.
    const RailScheme *get() const { return scheme_.load(std::memory_order_acquire); }
    // The scheme that was set, else the default one.
    const RailScheme &current() const {
        const RailScheme *s = get();
        return s ? *s : DEFAULT_RAIL_SCHEME;
    }

private:
    std::atomic<const RailScheme *> scheme_{nullptr};
};

// The rail scheme of this run, set at most once. The program's only scheme is
// the default one, so nothing sets it and every reader takes the default.
inline constinit RailSchemeCell RAIL_SCHEME;

// One palette theme.
struct Palette {
    std::string_view name; // shown in the settings page
    std::uint32_t background;
    std::uint32_t surface;
    std::uint32_t text;
    std::uint32_t text_secondary;
    std::uint32_t border;
    std::uint32_t faint; // input borders, control tracks
    std::uint32_t accent;
    std::uint32_t warning;
    std::uint32_t success;
    std::uint32_t danger;
    std::uint32_t warning_surface;
    std::uint32_t danger_surface;
    std::array<std::uint32_t, 5> code; // read by the code-block view, not by the mapping
    bool dark;
};

// The palette themes; palette number n is PALETTES[n - 1].
inline constexpr std::array<Palette, 10> PALETTES = {{
    {"Papír",
     0xF3EEE4,
     0xE6DFD0,
     0x1C1A16,
     0x686257,
     0xCDC5B4,
     0x908779,
     0x905D0E,
     0x905D0E,
     0x2F6B3A,
     0xA23A2C,
     0xF4E7CD,
     0xF2DCD7,
     {0x7A2E8A, 0x8A3B1C, 0x6D675B, 0x1C5F8A, 0xA4590A},
     false},
    {"Bílý",
     0xFFFFFF,
     0xF3F4F7,
     0x1B1E24,
     0x5C6370,
     0xE1E4EA,
     0xAAB0BB,
     0x1F5FD6,
     0x9A6400,
     0x1F7A3D,
     0xC0362C,
     0xFBF0D6,
     0xFBE3E0,
     {0x7A2E8A, 0x1F7A3D, 0x5C6370, 0x1C5F8A, 0xA4590A},
     false},
    {"Solarized světlý",
     0xFDF6E3,
     0xEEE8D5,
     0x002B36,
     0x526C74,
     0xD9D2BF,
     0x809293,
     0x2073AE,
     0x796A12,
     0x567213,
     0xB73130,
     0xF5ECC7,
     0xF8D9D3,
     {0x859900, 0x2AA198, 0x5D7579, 0xD33682, 0xCB4B16},
     false},
    {"Grafit",
     0x16181D,
     0x1E2128,
     0xE4E6EB,
     0x9198A5,
     0x2A2E36,
     0x4A505C,
     0x4C8DFF,
     0xD9A441,
     0x56B97A,
     0xEF6B63,
     0x2F2817,
     0x321B1A,
     {0xC792EA, 0xA5D6A7, 0x9198A5, 0x82AAFF, 0xE0B25F},
     true},
    {"Inkoust",
     0x14120F,
     0x23201B,
     0xECE6D8,
     0x9E9585,
     0x302C25,
     0x666058,
     0xD9A441,
     0xD9A441,
     0x7FB885,
     0xD9705F,
     0x2F2614,
     0x331A16,
     {0xC792EA, 0xD4A06A, 0x9E9585, 0x82AAFF, 0xE0B25F},
     true},
    {"Solarized tmavý",
     0x002B36,
     0x073642,
     0xEEE8D5,
     0x93A1A1,
     0x0E4552,
     0x5E7379,
     0x3A95D6,
     0xBE9720,
     0x95A520,
     0xE16961,
     0x1E3A25,
     0x3B1F1F,
     {0x859900, 0x2AA198, 0x829090, 0xD33682, 0xCB4B16},
     true},
    {"Gruvbox",
     0x282828,
     0x3C3836,
     0xEBDBB2,
     0xAFA089,
     0x45403B,
     0x7A6F62,
     0x83A598,
     0xFABD2F,
     0xB8BB26,
     0xF95C44,
     0x3A3220,
     0x3D2422,
     {0xFB4934, 0xB8BB26, 0x9B8C7A, 0xD3869B, 0xFABD2F},
     true},
    {"Nord",
     0x2E3440,
     0x3B4252,
     0xECEFF4,
     0xA4AEC2,
     0x434C5E,
     0x707D95,
     0x88C0D0,
     0xEBCB8B,
     0xA3BE8C,
     0xCC8A92,
     0x3C3A30,
     0x3D2C30,
     {0x81A1C1, 0xA3BE8C, 0x939CAF, 0xB48EAD, 0xEBCB8B},
     true},
    {"One Dark",
     0x282C34,
     0x353B45,
     0xDCDFE4,
     0x9DA5B4,
     0x3E4451,
     0x6F7681,
     0x61AFEF,
     0xE5C07B,
     0x98C379,
     0xE0767F,
     0x3A3527,
     0x3D2A2E,
     {0xC678DD, 0x98C379, 0x8E939D, 0xD19A66, 0x61AFEF},
     true},
    {"GitHub tmavý",
     0x0D1117,
     0x161B22,
     0xE6EDF3,
     0x8B949E,
     0x21262D,
     0x5C6269,
     0x58A6FF,
     0xD29922,
     0x3FB950,
     0xF85149,
     0x272115,
     0x2D1618,
     {0xFF7B72, 0xA5D6FF, 0x8B949E, 0x79C0FF, 0xD2A8FF},
     true},
}};

// The design colour for the active theme: high contrast, else the palette
// theme, else dark, else light.
std::uint32_t theme_colour(std::uint32_t colour);

// The design colour for elements on the rail surface.
std::uint32_t rail_theme_colour(std::uint32_t colour);

// The colour of palette theme `p`.
std::uint32_t palette_theme_colour(const Palette &p, std::uint32_t colour);

// The rail-surface colour of palette theme `p`.
std::uint32_t palette_colour(const Palette &p, std::uint32_t colour);

// The mapped colour (the rail mapping while RAIL[0] is set) with alpha 1.
Rgba c(std::uint32_t colour);

// The mapped colour (as for `c`) with the alpha clamped to 0..1 and quantised
// to steps of 1/255 (truncated, so 0.16 gives 40/255).
Hsla fade(std::uint32_t colour, float alpha);

// The colour through the rail mapping, whatever RAIL[0] holds, with alpha 1.
Rgba rail_colour(std::uint32_t colour);

} // namespace core_kit
