/*
 * Runs tables of field instructions through the switch functions: finding the number format a \*
 * switch names, writing a number in a given format, writing an amount in words, and changing the
 * case of a result. Format and case keywords share the \* syntax and can stand in one instruction,
 * so the tables mix them, and the search for one kind has to pass over the other. The last test
 * takes its expected strings from a python3 process instead of a table.
 */
#include "scribola_layout/field_switches.hpp"

#include "test_peer/rows.hpp"
#include "test_peer/support.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using namespace scribola_layout::fields;
using scribola_doc::NumFormat;

// The letter case of a keyword can carry meaning: "roman" gives lower case numerals, "ROMAN" and
// "Roman" upper case ones, and "rOMAN" names no format at all. A plain case-insensitive match
// would break that row and the "hEx" one. White space round \* is optional, and U+3000 counts as
// white space.
TEST(FieldSwitches, NumberFormatKeywords) {
    struct Case {
        const char* instr;
        std::optional<NumFormat> want;
    } cases[] = {
        {"PAGE \\* roman", NumFormat::LowerRoman},
        {"PAGE \\*roman", NumFormat::LowerRoman},
        {"PAGE \\* ROMAN", NumFormat::UpperRoman},
        {"PAGE \\* Roman", NumFormat::UpperRoman},
        {"PAGE \\* rOMAN", std::nullopt},
        {"PAGE \\*", std::nullopt},
        {"PAGE \\* Caps \\* roman", NumFormat::LowerRoman},
        {"PAGE \\*roman\\*Caps", NumFormat::LowerRoman},
        {"X \\* hex", NumFormat::Hex},
        {"X \\* hEx", std::nullopt},
        {"X \\* CardText \\* FirstCap", NumFormat::CardinalText},
        {"X \\* OrdText", NumFormat::OrdinalText},
        {"X \\* ordtext", NumFormat::OrdinalText},
        {"X \\* ArabicDash", NumFormat::NumberInDash},
        {"X \\* dollartext", NumFormat::DollarText},
        {"X \\* CHINESENUM2", NumFormat::ChineseLegalSimplified},
        {"X\u3000\\*\u3000alphabetic", NumFormat::LowerLetter},
        {"X \\* MERGEFORMAT", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(format_switch(c.instr), c.want) << c.instr;
    }
}

// The caller passes the format in, and the instruction adds its case switch on top: 14 in
// LowerRoman is "xiv", and Caps turns it into "Xiv". A hyphen starts no new word for Caps, hence
// "Twenty-three".
TEST(FieldSwitches, NumbersInWordsLettersAndDigits) {
    struct Case {
        const char* instr;
        NumFormat format;
        // Words stop below one million: 1000000 comes back as plain digits for both CardinalText
        // and DollarText.
        std::uint32_t value;
        const char* want;
    } cases[] = {
        {"PAGE \\* roman", NumFormat::LowerRoman, 14, "xiv"},
        {"PAGE \\* Caps \\* roman", NumFormat::LowerRoman, 14, "Xiv"},
        {"N \\* CardText", NumFormat::CardinalText, 123, "one hundred twenty-three"},
        {"N \\* CardText \\* Caps", NumFormat::CardinalText, 123, "One Hundred Twenty-three"},
        {"N \\* CardText \\* FirstCap", NumFormat::CardinalText, 123, "One hundred twenty-three"},
        {"N \\* CardText \\* Upper", NumFormat::CardinalText, 123, "ONE HUNDRED TWENTY-THREE"},
        {"N \\* CardText", NumFormat::CardinalText, 1000000, "1000000"},
        {"N \\* OrdText", NumFormat::OrdinalText, 21, "twenty-first"},
        {"N \\* OrdText", NumFormat::OrdinalText, 12, "twelfth"},
        {"N \\* OrdText", NumFormat::OrdinalText, 40, "fortieth"},
        {"N \\* Ordinal", NumFormat::Ordinal, 11, "11th"},
        {"N \\* Ordinal", NumFormat::Ordinal, 22, "22nd"},
        {"N \\* DollarText", NumFormat::DollarText, 5, "five and 00/100"},
        {"N \\* DollarText", NumFormat::DollarText, 1000000, "1000000"},
        {"N \\* hex", NumFormat::Hex, 255, "FF"},
        {"N \\* hex", NumFormat::Hex, 0, "0"},
        {"N", NumFormat::Decimal, 4294967295u, "4294967295"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(field_number(c.instr, c.format, c.value), c.want) << c.instr << " " << c.value;
    }
}

// Cents round to the nearest, ties upward: 0.125 is exact in binary, so its 12.5 cents are a true
// tie and give 13, where rounding half to even would give 12.
TEST(FieldSwitches, DollarTextRoundsCentsAndRefusesOutOfRange) {
    EXPECT_EQ(dollar_text(123.45), "one hundred twenty-three and 45/100");
    EXPECT_EQ(dollar_text(0), "zero and 00/100");
    EXPECT_EQ(dollar_text(0.125), "zero and 13/100");
    EXPECT_EQ(dollar_text(999999.99), "nine hundred ninety-nine thousand nine hundred ninety-nine and 99/100");
    // A negative amount that rounds to zero cents is accepted and shows no sign; a whole cent
    // below zero is refused.
    EXPECT_EQ(dollar_text(-0.004), "zero and 00/100");
    EXPECT_FALSE(dollar_text(-0.01));
    // The first amount past the range yields no text here; field_number shows digits for the same
    // value.
    EXPECT_FALSE(dollar_text(1000000));
    // NaN compares false with any number, so a check that only rejects too small or too large
    // values would let it through.
    EXPECT_FALSE(dollar_text(std::nan("")));
}

// Switches apply one after the other: Upper then Caps on "ab cd" stays "AB CD", while obeying just
// the last would give "Ab Cd". A \* inside quotes is argument text, an escaped quote does not end
// the quoted part, and a quoted or unknown keyword changes nothing.
TEST(FieldSwitches, CaseSwitchesScanOutsideQuotesOnly) {
    struct Case {
        const char* instr;
        const char* text;
        // The result can be longer than the text, as with "STRASSE". Caps raises the first letter
        // of a word and leaves the others alone, skips a leading bracket, and takes a leading
        // digit as the word's start, so "1st" stays.
        const char* want;
    } cases[] = {
        {"X \\* upper", "straße", "STRASSE"},
        {"X \\* UPPER", "abc", "ABC"},
        {"X \\* Upper \\* Lower", "aBc", "abc"},
        {"X \\* Caps", "hELLO world", "HELLO World"},
        {"X \\* Caps", "(big) notes", "(Big) Notes"},
        {"X \\* FirstCap", "  über alles", "  Über alles"},
        {"X \\* Caps", "ǆemal ﬀ", "Ǆemal FF"},
        {"X \\*Upper\\*Caps", "ab cd", "AB CD"},
        {"STYLEREF \"a \\* Upper\" \\* Lower", "MiXed", "mixed"},
        {"STYLEREF \"a \\\" \\* Upper\"", "MiXed", "MiXed"},
        {"STYLEREF \"a \\* Upper\"", "MiXed", "MiXed"},
        {"X \\x\"\\* Upper\"", "MiXed", "MiXed"},
        {"X \\*\"Upper\"", "MiXed", "MiXed"},
        {"X \\* \\* upper", "ab", "AB"},
        {"X \\* Bogus", "ab", "ab"},
        {"X \\* Upper", "", ""},
        {"X \\* Caps", "1st try", "1st Try"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(apply_case_switch(c.instr, c.text), c.want) << c.instr << " | " << c.text;
    }
}

// Full case mappings against python's str.upper and str.lower.
TEST(FieldSwitches, CaseMappingsAgreeWithPython) {
    // Several samples have mappings that are not one to one: ß grows to two letters, and a capital
    // sigma at a word's end has its own lower case form. No sample may contain a line break, since
    // each one is a line of the input file.
    const std::vector<std::string> samples = {
        "straße", "ǅǆǄ", "ΌΣΟΣ ΣΑΣ", "ﬁne ﬂow", "İstanbul ıi", "ŉ ǰ ΐ", "Ⅻ ⓐ", "Ꭰꭰ",
        "𐐀𐐨", "abc DEF 123", "ǈemal", "ﬃ ﬄ ſ", "ΆΈΉ άέή", "Ա՛ և", "ᾳ ᾼ ῳ", "ÅåØø",
    };
    const test_peer::TempDir folder("case-mappings");
    const std::string dir = folder.path().string();
    const std::string in = dir + "/case_in.txt", out = dir + "/case_out.txt";
    {
        // The enclosing block closes the stream before the command runs; otherwise python could
        // read a file whose last bytes are still buffered.
        std::ofstream f(in, std::ios::binary);
        for (const auto& s : samples)
            f << s << '\n';
    }
    // Prints two lines for each sample, upper case first, the order the loop below reads them in.
    // The backslashes pass two layers: C++ leaves two, the shell's double quotes leave one, and
    // python sees \n.
    const std::string cmd =
        "python3 -c \"import sys\nfor l in open(sys.argv[1],encoding='utf-8'):\n l=l.rstrip('\\\\n')\n "
        "print(l.upper());print(l.lower())\" " + in + " > " + out;
    if (std::system(cmd.c_str()) != 0)
        GTEST_SKIP() << "python3 is not available";
    std::ifstream f(out, std::ios::binary);
    std::string up, low;
    for (const auto& s : samples) {
        TEST_ROW(samples, s);
        // A short output stops the test here, before a sample is compared with leftover strings.
        ASSERT_TRUE(std::getline(f, up) && std::getline(f, low));
        EXPECT_EQ(apply_case_switch("X \\* Upper", s), up) << s;
        EXPECT_EQ(apply_case_switch("X \\* Lower", s), low) << s;
    }
}
