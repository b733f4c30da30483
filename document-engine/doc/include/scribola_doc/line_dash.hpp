#pragma once
// How the outline of a shape or connector is drawn: its dash style and the
// cut of its ends.
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace scribola_doc::line_dash {

enum class DashStyle : std::uint8_t {
    Solid,
    Dot,
    Dash,
    LongDash,
    DashDot,
    LongDashDot,
    LongDashDotDot,
    SystemDash,
    SystemDot,
    SystemDashDot,
    SystemDashDotDot,
    Custom,
};
inline constexpr std::array<std::string_view, 12> dash_style_names = {
    "solid",          "dot",        "dash",      "longDash",      "dashDot",          "longDashDot",
    "longDashDotDot", "systemDash", "systemDot", "systemDashDot", "systemDashDotDot", "custom"};

// One dash and the gap after it, in thousandths of a percent of the line
// width (100000 is one width).
using DashPair = std::pair<std::uint32_t, std::uint32_t>;

struct LineDash {
    DashStyle style = DashStyle::Solid;
    // The pattern of a custom style; empty for every other style.
    std::vector<DashPair> custom;

    static LineDash of(DashStyle s) { return LineDash{s, {}}; }
    static LineDash custom_of(std::vector<DashPair> pairs) {
        return LineDash{DashStyle::Custom, std::move(pairs)};
    }
    // A preset dash name of a word-processing file; any name it does not
    // know is a solid line.
    static LineDash from_ooxml(std::string_view name);
    // The alternating on and off lengths in points for a line of the given
    // width; empty for a solid line.
    std::vector<float> pattern(float width) const;
    bool operator==(const LineDash&) const = default;
};

enum class LineCap : std::uint8_t { Flat, Square, Round };
inline constexpr std::array<std::string_view, 3> line_cap_names = {"flat", "square", "round"};

} // namespace scribola_doc::line_dash
