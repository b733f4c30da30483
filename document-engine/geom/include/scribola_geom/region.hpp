#pragma once
// The locale region that decides a new document's paper, the measurement
// units and the decimal separator.
#include <optional>
#include <string>
#include <string_view>

namespace scribola_geom::region {

struct Region {
    std::string language = "en"; // primary subtag, lower case
    std::string region = "US";   // two letters upper case, three digits, or empty
    // Overrides, unset to leave them to the region: Letter paper (else A4),
    // and imperial units (else metric).
    std::optional<bool> letter;
    std::optional<bool> imperial;

    // "cs_CZ.UTF-8", "pt-BR", "sr-Latn-RS"; never fails (en-US when unreadable).
    static Region from_tag(std::string_view tag);
    bool uses_letter() const;
    bool uses_inches() const;
    char decimal() const;
};

} // namespace scribola_geom::region
