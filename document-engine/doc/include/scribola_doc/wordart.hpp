#pragma once
// Text effects of a run: each component optional, layered component by component.
#include <cstdint>
#include <optional>

namespace scribola_doc::props {
struct Rgb;
}

namespace scribola_doc::wordart {

// One coloured effect component (a fill, an outline, a glow ...) with its size in points
// and its transparency in percent.
struct EffectComponent {
    std::uint8_t r = 0, g = 0, b = 0;
    float size = 0;
    float alpha = 0;
    bool operator==(const EffectComponent &) const = default;
};

struct TextEffects {
    std::optional<EffectComponent> fill;
    std::optional<EffectComponent> outline;
    std::optional<EffectComponent> shadow;
    std::optional<EffectComponent> glow;
    std::optional<EffectComponent> reflection;

    // Every component that `other` sets replaces this record's.
    void overlay(const TextEffects &other);
    // A copy with every number brought into range; nothing when no component survives.
    std::optional<TextEffects> sanitized() const;
    bool is_empty() const { return *this == TextEffects{}; }
    bool operator==(const TextEffects &) const = default;
};

} // namespace scribola_doc::wordart
