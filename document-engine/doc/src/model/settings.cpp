// Document settings: the theme defaults, the watermark's box and the custom
// document properties.
#include <algorithm>
#include <cmath>

#include "core_base/text.hpp"
#include "scribola_doc/document.hpp"

namespace scribola_doc {

// Supplies the twelve default theme colours, sizes the box of a watermark, and reads, sets and
// removes custom document properties. The property methods share the custom_props list and compare
// names without regard to ASCII case.
std::vector<props::Rgb> default_theme_colors() {
    return {{0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xFF}, {0x0E, 0x28, 0x41}, {0xE8, 0xE8, 0xE8},
            {0x15, 0x60, 0x82}, {0xE9, 0x71, 0x32}, {0x19, 0x6B, 0x24}, {0x0F, 0x9E, 0xD5},
            {0xA0, 0x2B, 0x93}, {0x4E, 0xA7, 0x2E}, {0x46, 0x78, 0x86}, {0x96, 0x60, 0x7D}};
}

std::pair<float, float> Watermark::frame(float w, float h) const {
    // A given size counts only if both sides are finite and above zero; otherwise the box is
    // worked out from the area and the text.
    if (size && std::isfinite(size->first) && std::isfinite(size->second) && size->first > 0 &&
        size->second > 0)
        return {std::min(size->first, 4000.0f), std::min(size->second, 4000.0f)};
    const auto area = [](float v) {
        return std::clamp(std::isfinite(v) ? v : 0.0f, 72.0f, 4000.0f);
    };
    const float aw = area(w), ah = area(h);
    const float l = diagonal ? std::sqrt(aw * aw + ah * ah) : aw;
    // Half the width, or half the diagonal, then a height that suits the number of characters. On
    // 612 by 792, a diagonal text of 12 characters gets a width of about 500 and a height of 500 /
    // 6.6, about 76.
    const float bw = std::clamp(l * 0.5f, 36.0f, 2000.0f);
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size() && n < 200; ++n)
        i += core_base::text::utf8_decode(text, i).length;
    // Empty text counts as one character, which keeps the division below from dividing by zero.
    n = std::max<std::size_t>(n, 1);
    const float bh = std::clamp(bw / (static_cast<float>(n) * 0.55f), 12.0f, 400.0f);
    return {bw, bh};
}

std::optional<std::string> Document::custom_prop(std::string_view name) const {
    for (const CustomProp& p : custom_props)
        if (core_base::text::ascii_iequal(p.name, name))
            return p.value;
    return std::nullopt;
}

void Document::set_custom_prop(std::string_view name, std::string value) {
    for (CustomProp& p : custom_props)
        if (core_base::text::ascii_iequal(p.name, name)) {
            // The stored name keeps its spelling, but the kind becomes text whatever it was, since
            // the new value is a string.
            p.kind = "lpwstr";
            p.value = std::move(value);
            return;
        }
    custom_props.push_back(CustomProp{std::string(name), "lpwstr", std::move(value)});
}

bool Document::remove_custom_prop(std::string_view name) {
    const auto before = custom_props.size();
    // Removes each entry that matches, whereas set_custom_prop() changes only the first.
    std::erase_if(custom_props, [&](const CustomProp& p) { return core_base::text::ascii_iequal(p.name, name); });
    return custom_props.size() != before;
}

} // namespace scribola_doc

namespace scribola_doc {

// Out of line, so that the files using these records do not each compile them.
Settings::Settings() = default;
Settings::Settings(const Settings&) = default;
Settings::Settings(Settings&&) noexcept = default;
Settings& Settings::operator=(const Settings&) = default;
Settings& Settings::operator=(Settings&&) noexcept = default;
Settings::~Settings() = default;
bool Settings::operator==(const Settings&) const = default;

// Compiles the members of Cow<Settings> here, where the Settings members they need are defined.
template class Cow<Settings>;

} // namespace scribola_doc
