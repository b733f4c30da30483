#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "uni.hpp"

namespace scribola_proof::uni {
namespace {

// Case mapping and normalization take table shortcuts for common alphabets;
// these are the texts where a shortcut could part from the full rules.
TEST(UniTest, CaseMappingAndNormalization) {
    struct Case {
        const char* in;
        const char* lower;
        const char* upper;
    } cases[] = {
        {"Žluťoučký Kůň", "žluťoučký kůň", "ŽLUŤOUČKÝ KŮŇ"},
        {"ΣΟΦΟΣ", "σοφος", "ΣΟΦΟΣ"}, // final sigma depends on its place
        {"İstanbul", "i\xCC\x87stanbul", "İSTANBUL"},
        {"straße", "straße", "STRASSE"},
        {"ŉa", "ŉa", "\xCA\xBCNA"},
        {"ΐ", "ΐ", "\xCE\x99\xCC\x88\xCC\x81"},
        {"Ёлка", "ёлка", "ЁЛКА"},
        {"ǅ", "ǆ", "Ǆ"},
        {"ﬁ", "ﬁ", "FI"},
        {"A\xC3", "a\xEF\xBF\xBD", "A\xEF\xBF\xBD"}, // a cut-off sequence
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(to_lower(c.in), c.lower) << c.in;
        EXPECT_EQ(to_upper(c.in), c.upper) << c.in;
    }
    EXPECT_EQ(lower_of(U'\u03A3'), U"σ");
    EXPECT_EQ(lower_of(U'\u0130'), U"i\u0307");
    EXPECT_EQ(upper_of(U'ß'), U"SS");
    EXPECT_EQ(upper_of(U'ž'), U"Ž");

    struct Norm {
        const char* in;
        const char* want;
    } norms[] = {
        {"e\xCC\x81", "é"},
        {"z\xCC\x8C", "ž"},
        {"и\xCC\x86", "й"},
        {"\xE2\x84\xAB", "Å"},
        {"žluť", "žluť"},
        {"\xC3", "\xC3"},
        {"ё", "ё"},
        {"ž\xCC\x81", "ž\xCC\x81"},
        {"a\xD2\x83", "a\xD2\x83"}, // a Cyrillic combining mark
    };
    for (const Norm& n : norms)
        EXPECT_EQ(nfc(n.in), n.want) << n.in;
}

// Comparing in lower case and lower-casing into a buffer take shortcuts
// (first letters, equal beginnings, one word the beginning of the other):
// every pair of these texts must compare as their full lower-case forms do.
TEST(UniTest, ShortcutsAgreeWithTheFullLowerCase) {
    const std::string texts[] = {
        "", "a", "A", "casa", "casas", "CASAS", "Casa", "casb",
        "žluťoučký", "ŽLUŤOUČKÝ", "žluťoučká", "žluťoučkýkůň", // past eight bytes
        "ΟΣ", "ος", "οσ", "ΣΟ", "σο", "ΟΣΑ", "οσα", // sigma by its place
        "İ", "i\xCC\x87", "i", "Ⱥ", "ⱥ", "\xE2\x84\xAA", "k", // several letters, three bytes
        std::string("a\0b", 3), std::string("A\0B", 3), "a\xC3", "A\xC3", "a\xC3\xA9",
        "Ёлка", "ёлка", "ёлки", "straße", "STRASSE", "ǅ", "ǆ",
    };
    for (const std::string& a : texts) {
        LowerBuffer buffer;
        EXPECT_EQ(lower_view(a, buffer), to_lower(a)) << a;
        for (const std::string& b : texts)
            EXPECT_EQ(same_lower(a, b), to_lower(a) == to_lower(b)) << a << " / " << b;
    }
    const std::string long_text(200, 'A');
    LowerBuffer buffer;
    EXPECT_EQ(lower_view(long_text, buffer), std::string(200, 'a'));
}

TEST(UniTest, CharacterProperties) {
    struct Case {
        char32_t c;
        bool alphabetic, numeric, white, lower, upper, mark;
    } cases[] = {
        {U'ž', true, false, false, true, false, false},
        {U'·', false, false, false, false, false, false},
        {0x0301, false, false, false, false, false, true},
        {0x00A0, false, false, true, false, false, false},
        {0x0085, false, false, true, false, false, false},
        {U'ª', true, false, false, true, false, false},
        {U'Ǆ', true, false, false, false, true, false},
        {U'²', false, true, false, false, false, false},
        {U'_', false, false, false, false, false, false},
        {0x0345, true, false, false, true, false, true},
        {0x001C, false, false, false, false, false, false},
        {0x2028, false, false, true, false, false, false},
        {0x4E00, true, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(is_alphabetic(c.c), c.alphabetic) << std::hex << static_cast<uint32_t>(c.c);
        EXPECT_EQ(is_numeric(c.c), c.numeric) << std::hex << static_cast<uint32_t>(c.c);
        EXPECT_EQ(is_alnum(c.c), c.alphabetic || c.numeric)
            << std::hex << static_cast<uint32_t>(c.c);
        EXPECT_EQ(is_white_space(c.c), c.white) << std::hex << static_cast<uint32_t>(c.c);
        EXPECT_EQ(is_lowercase(c.c), c.lower) << std::hex << static_cast<uint32_t>(c.c);
        EXPECT_EQ(is_uppercase(c.c), c.upper) << std::hex << static_cast<uint32_t>(c.c);
        EXPECT_EQ(is_mark(c.c), c.mark) << std::hex << static_cast<uint32_t>(c.c);
    }
}

} // namespace
} // namespace scribola_proof::uni
