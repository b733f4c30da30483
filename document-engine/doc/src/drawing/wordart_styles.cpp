// The word-art styles: the preset text warps, their adjustments, and the fill
// and outline of each gallery style.
#include "scribola_doc/wordart_styles.hpp"

#include <algorithm>
#include <array>
#include <string>

namespace scribola_doc::wordart {

namespace {

constexpr std::array<std::string_view, 41> PRESETS = {"textNoShape",
                                                      "textPlain",
                                                      "textStop",
                                                      "textTriangle",
                                                      "textTriangleInverted",
                                                      "textChevron",
                                                      "textChevronInverted",
                                                      "textRingInside",
                                                      "textRingOutside",
                                                      "textArchUp",
                                                      "textArchDown",
                                                      "textCircle",
                                                      "textButton",
                                                      "textArchUpPour",
                                                      "textArchDownPour",
                                                      "textCirclePour",
                                                      "textButtonPour",
                                                      "textCurveUp",
                                                      "textCurveDown",
                                                      "textCanUp",
                                                      "textCanDown",
                                                      "textWave1",
                                                      "textWave2",
                                                      "textDoubleWave1",
                                                      "textWave4",
                                                      "textInflate",
                                                      "textDeflate",
                                                      "textInflateBottom",
                                                      "textDeflateBottom",
                                                      "textInflateTop",
                                                      "textDeflateTop",
                                                      "textDeflateInflate",
                                                      "textDeflateInflateDeflate",
                                                      "textFadeRight",
                                                      "textFadeLeft",
                                                      "textFadeUp",
                                                      "textFadeDown",
                                                      "textSlantUp",
                                                      "textSlantDown",
                                                      "textCascadeUp",
                                                      "textCascadeDown"};

constexpr std::array<props::Rgb, 12> BUILT_IN = {
    props::Rgb{0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xFF}, {0x0E, 0x28, 0x41}, {0xE8, 0xE8, 0xE8},
    {0x15, 0x60, 0x82},           {0xE9, 0x71, 0x32}, {0x19, 0x6B, 0x24}, {0x0F, 0x9E, 0xD5},
    {0xA0, 0x2B, 0x93},           {0x4E, 0xA7, 0x2E}, {0x46, 0x78, 0x86}, {0x96, 0x60, 0x7D}};

bool known(std::string_view preset) {
    return std::find(PRESETS.begin(), PRESETS.end(), preset) != PRESETS.end();
}

TextFill solid(props::Rgb c) {
    return TextFill{SolidTextFill{c, 0}};
}
TextFill gradient(props::Rgb a, props::Rgb b) {
    return TextFill{GradientTextFill{{GradStop{0, a, 0}, GradStop{100, b, 0}}, 90}};
}
TextOutline outline(props::Rgb c, float width) {
    return TextOutline{c, width, 0};
}

} // namespace

std::optional<TextWarp> TextWarp::new_(std::string_view preset) {
    if (!known(preset))
        return std::nullopt;
    return TextWarp{std::string(preset), {}};
}

void TextWarp::set_adj(std::string_view name, std::int64_t value) {
    if (name.empty() || name.size() > 16)
        return;
    for (char c : name)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return;
    value = std::clamp<std::int64_t>(value, -100000000, 100000000);
    for (auto& [n, v] : adj)
        if (n == name) {
            v = value;
            return;
        }
    if (adj.size() < 8)
        adj.emplace_back(std::string(name), value);
}

std::optional<std::int64_t> TextWarp::adj_value(std::string_view name) const {
    for (const auto& [n, v] : adj)
        if (n == name)
            return v;
    return std::nullopt;
}

std::optional<TextWarp> TextWarp::sanitized() const {
    auto out = new_(preset);
    if (!out)
        return std::nullopt;
    for (const auto& [n, v] : adj)
        out->set_adj(n, v);
    return out;
}

std::optional<TextEffects> art_style(std::string_view name, const std::vector<props::Rgb>& theme) {
    auto color = [&](std::size_t i) { return i < theme.size() ? theme[i] : BUILT_IN[i]; };
    const props::Rgb l1 = color(1), d2 = color(2), a1 = color(4), a2 = color(5), a4 = color(7),
                     a5 = color(8);
    TextEffects e;
    if (name == "solid") {
        e.fill = solid(a1);
    } else if (name == "hollow") {
        e.fill = TextFill{NoTextFill{}};
        e.outline = outline(d2, 1);
    } else if (name == "sunset") {
        e.fill = gradient(a2, a5);
        e.outline = outline(d2, 0.5f);
    } else if (name == "glowing") {
        e.fill = solid(l1);
        e.outline = outline(a1, 0.5f);
        e.glow = Glow{a1, 6, 55};
    } else if (name == "outlined") {
        e.fill = solid(l1);
        e.outline = outline(a1, 1);
    } else if (name == "gradient") {
        e.fill = gradient(a1, a4);
    } else if (name == "shadowed") {
        e.fill = solid(d2);
        e.shadow = Shadow{props::Rgb{0, 0, 0}, 55, 3, 3, 45, false};
    } else if (name == "reflected") {
        e.fill = solid(a1);
        e.reflection = Reflection{50, 50, 0, 0.5f};
    } else {
        return std::nullopt;
    }
    return e;
}

} // namespace scribola_doc::wordart
