#pragma once
// A plain 24-bit colour.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace scribola_doc::props {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;

    // Six hex digits, optionally after "#", surrounding white space ignored.
    static std::optional<Rgb> parse(std::string_view text);
    // Six upper-case hex digits, no "#".
    std::string hex() const;
    // One theme-colour transformation: "tint", "shade", "lumMod", "lumOff", "satMod".
    Rgb modified(std::string_view op, double value) const;
    bool operator==(const Rgb&) const = default;
};

// Hue, saturation and lightness in 0..1 to a colour.
Rgb from_hsl(double h, double s, double l);

} // namespace scribola_doc::props
