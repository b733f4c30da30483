#pragma once
// Named paper sizes, in points (1/72 inch), portrait.
#include <array>
#include <optional>
#include <string_view>

namespace scribola_geom {

struct Paper {
    std::string_view name;
    float width = 0, height = 0;
    bool operator==(const Paper&) const = default;
};

// Every named paper, in the order lists of them are shown.
inline constexpr std::array<Paper, 12> PAPERS = {{
    {"Letter", 612, 792},
    {"Legal", 612, 1008},
    {"Executive", 522, 756},
    {"A3", 841.89f, 1190.55f},
    {"A4", 595.28f, 841.89f},
    {"A5", 419.53f, 595.28f},
    {"B4 (JIS)", 728.5f, 1031.8f},
    {"B5 (JIS)", 515.9f, 728.5f},
    {"Tabloid", 792, 1224},
    {"Statement", 396, 612},
    {"Envelope #10", 297, 684},
    {"Envelope DL", 311.8f, 623.6f},
}};

// The paper of this name, white space around it and the case of ASCII
// letters aside; there are no other spellings ("US Letter" is none).
std::optional<Paper> paper_by_name(std::string_view name);

} // namespace scribola_geom
