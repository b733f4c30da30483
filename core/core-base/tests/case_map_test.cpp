#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core_base/case_map.hpp"

namespace {
using core_base::text::Case;
} // namespace

// Full mappings that change length, locale-dependent ones, and characters
// that have no mapping or are no code point at all.
TEST(CaseMap, MapsOneCharacterFully) {
    struct Case_ {
        char32_t c;
        Case to;
        const char* locale;
        std::u32string out;
    };
    const Case_ cases[] = {
        {U'a', Case::Upper, "", U"A"},
        {U'A', Case::Lower, "", U"a"},
        {U'\u00DF', Case::Upper, "", U"SS"},      // ß
        {U'\uFB03', Case::Upper, "", U"FFI"},     // the ffi ligature
        {U'\u0149', Case::Upper, "", U"\u02BCN"}, // ŉ
        {U'\u0130', Case::Lower, "", U"i\u0307"}, // İ in the root locale
        {U'\u0130', Case::Lower, "tr", U"i"},
        {U'i', Case::Upper, "tr", U"\u0130"},
        {U'\U0001E900', Case::Lower, "", U"\U0001E922"}, // beyond the BMP (Adlam)
        {U'1', Case::Upper, "", U"1"},
        {0x110000, Case::Upper, "", std::u32string(1, char32_t(0x110000))},
    };
    for (const Case_& c : cases) {
        EXPECT_EQ(core_base::text::case_mapped(c.c, c.to, c.locale), c.out)
            << std::hex << std::uint32_t(c.c);
    }
    std::string out = "x";
    core_base::text::append_case_mapped(out, U'\u00DF', Case::Upper);
    core_base::text::append_case_mapped(out, U'\u010C', Case::Lower);
    EXPECT_EQ(out, "xSS\xC4\x8D");
}
