// Symbol fonts: the codes of the picture fonts mapped to Unicode.
#include "scribola_doc/symbol_fonts.hpp"

#include "core_base/text.hpp"

namespace scribola_doc::symbol_fonts {

namespace {

// The Symbol font's codes as Unicode: ASCII mostly as itself, Greek letters in
// the font's order, then mathematical signs, arrows and card suits.
constexpr CodeTable kSymbol = {
    // 0x20
    0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B, 0x0028, 0x0029, 0x2217, 0x002B,
    0x002C, 0x2212, 0x002E, 0x002F,
    // 0x30
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F,
    // 0x40
    0x2245, 0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393, 0x0397, 0x0399, 0x03D1, 0x039A,
    0x039B, 0x039C, 0x039D, 0x039F,
    // 0x50
    0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9, 0x039E, 0x03A8, 0x0396, 0x005B,
    0x2234, 0x005D, 0x22A5, 0x005F,
    // 0x60
    0, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3, 0x03B7, 0x03B9, 0x03D5, 0x03BA,
    0x03BB, 0x03BC, 0x03BD, 0x03BF,
    // 0x70
    0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D6, 0x03C9, 0x03BE, 0x03C8, 0x03B6, 0x007B,
    0x007C, 0x007D, 0x223C, 0,
    // 0x80, 0x90
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 0xA0
    0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663, 0x2666, 0x2665, 0x2660, 0x2194,
    0x2190, 0x2191, 0x2192, 0x2193,
    // 0xB0
    0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022, 0x00F7, 0x2260, 0x2261, 0x2248,
    0x2026, 0, 0, 0x21B5,
    // 0xC0
    0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229, 0x222A, 0x2283, 0x2287, 0x2284,
    0x2282, 0x2286, 0x2208, 0x2209,
    // 0xD0
    0x2220, 0x2207, 0, 0, 0, 0x220F, 0x221A, 0x22C5, 0x00AC, 0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1,
    0x21D2, 0x21D3,
    // 0xE0
    0x25CA, 0x2329, 0, 0, 0, 0x2211, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 0xF0
    0, 0x232A, 0x222B, 0x2320, 0, 0x2321, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// The picture fonts map each code to the Unicode pictograph or symbol of the
// same glyph (most of them were added to Unicode for these very fonts). Their
// tables are written at build time from a pinned data package; every one maps
// 0x20 to the space and leaves 0x7F unmapped.
#include "symbol_tables.inc"

bool symbol_name_is(std::string_view name, std::string_view lower) {
    if (name.size() != lower.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (core_base::text::ascii_lower(name[i]) != lower[i])
            return false;
    return true;
}

} // namespace

const CodeTable* font_table(std::string_view font) {
    // A name listing families with semicolons, as the office suite writes a
    // style sheet's list, is the first of them, as the face it resolves to.
    font = core_base::text::trim_white_space(core_base::text::first_listed(font, ';'));
    if (symbol_name_is(font, "symbol") || symbol_name_is(font, "symbol (pcl6)"))
        return &kSymbol;
    if (symbol_name_is(font, "wingdings"))
        return &kWingdings;
    if (symbol_name_is(font, "wingdings 2"))
        return &kWingdings2;
    if (symbol_name_is(font, "wingdings 3"))
        return &kWingdings3;
    if (symbol_name_is(font, "webdings"))
        return &kWebdings;
    return nullptr;
}

std::optional<char32_t> symbol_char(std::string_view font, char32_t code) {
    const CodeTable* t = font_table(font);
    if (!t)
        return std::nullopt;
    if (code >= 0xF020 && code <= 0xF0FF)
        code -= 0xF000;
    else if (code < 0x20 || code > 0xFF || code == 0xAD)
        return std::nullopt;
    char32_t c = (*t)[code - 0x20];
    if (c == 0 || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        return std::nullopt;
    return c;
}

std::string map_text(std::string_view font, std::string_view text) {
    if (!font_table(font))
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        auto d = core_base::text::utf8_decode(text, i);
        auto mapped = d.valid ? symbol_char(font, d.c) : std::nullopt;
        if (mapped)
            core_base::text::utf8_append(out, *mapped);
        else
            out.append(text.substr(i, d.length));
        i += d.length;
    }
    return out;
}

} // namespace scribola_doc::symbol_fonts
