#pragma once
// Character helpers shared by the equation readers, writers and editor.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace scribola_doc::math::chars {

// An inclusive range of code points.
struct Range {
    char32_t lo, hi;
};

constexpr bool in(std::span<const Range> ranges, char32_t c) {
    for (const auto& r : ranges)
        if (c >= r.lo && c <= r.hi)
            return true;
    return false;
}

constexpr bool in(std::u32string_view set, char32_t c) {
    return set.find(c) != std::u32string_view::npos;
}

constexpr bool ascii_letter(char32_t c) {
    return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z');
}
constexpr bool ascii_digit(char32_t c) {
    return c >= U'0' && c <= U'9';
}
constexpr bool combining(char32_t c) {
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x20D0 && c <= 0x20FF);
}

// The Unicode properties Alphabetic, and numeric (a number's general category).
bool alphabetic(char32_t c);
bool numeric(char32_t c);
// A letter, digit, alphabetic or numeric character: what a word or number token holds.
inline bool word_char(char32_t c) {
    return ascii_letter(c) || ascii_digit(c) || alphabetic(c) || numeric(c);
}

// The first `limit` characters of a UTF-8 text as code points (ill-formed
// bytes as U+FFFD); `rest` receives the byte offset where reading stopped.
std::u32string decode(std::string_view s, std::size_t limit, std::size_t* rest = nullptr);
std::string encode(std::u32string_view s);
void append(std::string& out, char32_t c);

// The arrows, relations and operators from U+2190 on that both the linear
// reader's operator characters and the LaTeX reader's operand stops hold
// (U+2212 to U+2219 differ between them and are left to each).
inline constexpr Range ARROWS_RELATIONS[] = {
    {0x2190, 0x2199}, {0x219C, 0x219E}, {0x21A0, 0x21A0}, {0x21A2, 0x21A3}, {0x21A6, 0x21A6},
    {0x21A9, 0x21AD}, {0x21B0, 0x21B1}, {0x21B6, 0x21B7}, {0x21BA, 0x21C4}, {0x21C6, 0x21CC},
    {0x21D0, 0x21D5}, {0x21DA, 0x21DB}, {0x21DD, 0x21DD}, {0x2208, 0x2209}, {0x220B, 0x220C},
    {0x221D, 0x221D}, {0x2223, 0x222A}, {0x2240, 0x2241}, {0x2234, 0x2238}, {0x223A, 0x223C},
    {0x2243, 0x2245}, {0x2247, 0x2249}, {0x224D, 0x2257}, {0x2259, 0x225A}, {0x225C, 0x2262},
    {0x2264, 0x226B}, {0x226D, 0x2273}, {0x2276, 0x2277}, {0x227A, 0x227D}, {0x2280, 0x228B},
    {0x228E, 0x229B}, {0x229E, 0x22A3}, {0x22A5, 0x22A5}, {0x22A8, 0x22AA}, {0x22AC, 0x22AF},
    {0x22B2, 0x22B5}, {0x22B8, 0x22B8}, {0x22BB, 0x22BD}, {0x22C4, 0x22C6}, {0x22C8, 0x22CC},
    {0x22CE, 0x22D3}, {0x22D8, 0x22D9}, {0x22E0, 0x22E3}, {0x22E6, 0x22ED}, {0x27F5, 0x27FA},
    {0x27FC, 0x27FC}, {0x2A3F, 0x2A3F}, {0x2A7D, 0x2A7E}};

} // namespace scribola_doc::math::chars
