#pragma once
// The locale region that decides a new document's paper, the measurement
// units and the decimal separator.
#include <cstdint>
#include <string>
#include <string_view>

namespace scribola_geom::region {

struct Region {
    enum class Rule : std::uint8_t { Metric, Imperial, FromTerritory };
    std::string language = "en"; // primary subtag, lower case
    std::string territory = "US"; // two letters upper case, three digits, or empty
    // Overrides: Imperial paper is Letter, Metric A4; FromTerritory leaves it to the territory.
    Rule paper = Rule::FromTerritory;
    Rule measurement = Rule::FromTerritory;

    // "cs_CZ.UTF-8", "pt-BR", "sr-Latn-RS"; never fails (en-US when unreadable).
    static Region from_tag(std::string_view tag);
    bool uses_letter() const;
    bool uses_inches() const;
    char decimal() const;
};

} // namespace scribola_geom::region
