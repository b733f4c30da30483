#pragma once
// Text effects of a run (WordArt): a fill of the letters, an outline, a
// shadow, a glow and a reflection, each optional and layered one by one.
// Lengths are points, transparencies and reflection sizes percent (0 is
// opaque), angles degrees.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scribola_doc/fill.hpp"
#include "scribola_doc/rgb.hpp"

namespace scribola_doc::effects {

// The shadow of letters or of a drawn shape.
struct Shadow {
    props::Rgb color{0, 0, 0};
    float transparency = 60;
    float blur = 4;
    float distance = 3;
    float angle = 45; // the direction of the offset
    bool rot_with_shape = false;
    // Every number in range: the angle turned into 0 ≤ a < 360, a missing
    // transparency 60 and a missing angle 45.
    Shadow sanitized() const;
    // How far the shadow lies from what casts it (dx, dy), in points.
    std::pair<float, float> offset() const;
    // The named preset shadows ("offsetBottomRight", ...); none for another name.
    static std::optional<Shadow> preset(std::string_view name);
    bool operator==(const Shadow &) const = default;
};

struct Glow {
    props::Rgb color{21, 96, 130};
    float size = 5; // radius
    float transparency = 60;
    // Every number in range; none when the glow has no size left.
    std::optional<Glow> sanitized() const;
    bool operator==(const Glow &) const = default;
};

// The effects drawn around a shape.
struct ShapeEffects {
    std::optional<Shadow> shadow;
    std::optional<Glow> glow;
    std::optional<float> soft_edge; // radius in points
    bool is_empty() const { return !shadow && !glow && !soft_edge; }
    // Every field clamped to its range; a glow or soft edge of size 0 dropped.
    ShapeEffects sanitized() const;
    // The margin the effects need past the frame: left, top, right, bottom, in
    // points rounded to a hundredth (the glow all round, the shadow's half blur
    // moved by its offset; a soft edge needs none).
    std::array<float, 4> extent() const;
    bool operator==(const ShapeEffects &) const = default;
};

} // namespace scribola_doc::effects

namespace scribola_doc::wordart {

using effects::Glow;
using effects::Shadow;

struct TextOutline {
    std::optional<props::Rgb> color = props::Rgb{0, 0, 0};
    float width = 0.75f;
    float transparency = 0;
    bool operator==(const TextOutline &) const = default;
};

struct Reflection {
    float transparency = 50; // where the reflection starts
    float size = 50;         // how far it reaches
    float distance = 0;
    float blur = 0.5f;
    bool operator==(const Reflection &) const = default;
};

struct TextEffects {
    std::optional<TextFill> fill;
    std::optional<TextOutline> outline;
    std::optional<Shadow> shadow;
    std::optional<Glow> glow;
    std::optional<Reflection> reflection;
    // Every component that `other` sets replaces this record's; gives this record.
    TextEffects &overlay(const TextEffects &other);
    // A copy with every number brought into range; a glow without size and
    // a gradient without stops are dropped.
    TextEffects sanitized() const;
    bool is_empty() const { return *this == TextEffects{}; }
    bool operator==(const TextEffects &) const = default;
};

// The warp of a shape's text into a preset text shape ("textArchUp", ...),
// with the preset's named adjustment values in the order given.
struct TextWarp {
    std::string preset;
    std::vector<std::pair<std::string, std::int64_t>> adj;
    // A warp of one of the 41 preset text shapes ("textPlain", "textArchUp",
    // ...) with no adjustments; nothing for any other name.
    static std::optional<TextWarp> new_(std::string_view preset);
    // Sets (or adds, up to 8) the adjustment of that name, 1 to 16 ASCII
    // letters or digits, its value clamped to ±100000000; a bad name changes nothing.
    void set_adj(std::string_view name, std::int64_t value);
    std::optional<std::int64_t> adj_value(std::string_view name) const;
    // The warp rebuilt through set_adj; nothing for an unknown preset.
    std::optional<TextWarp> sanitized() const;
    bool operator==(const TextWarp &) const = default;
};

} // namespace scribola_doc::wordart
