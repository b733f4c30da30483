// Text in a language or an old encoding: code pages, sort keys and heading
// letters, numbers in a language's form, and border and enclosure style names.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>

#include "scribola_doc/border_style.hpp"
#include "scribola_doc/collate.hpp"
#include "scribola_doc/encoding.hpp"
#include "scribola_doc/locale_number.hpp"

namespace {

using namespace scribola_doc;

// Compares two lookups for the same byte. They agree on Windows pages and on 10000, but for the
// DOS pages 437 and 866 `windows_byte` gives what it gives for 1252: byte 0x80 is the euro sign
// there, against U+00C7 and U+0410 from `code_page_byte`.
TEST(CodePages, BytesAsCharacters) {
    struct Case {
        std::uint16_t cp;
        std::uint8_t byte;
        char32_t windows, any;
    };
    // Bytes without a character differ by page: 0x81 comes back as the control U+0081 in 1252 but
    // as U+FFFD in 1250. Page 65001 still gets an answer for a single byte, the same as 1252.
    const Case cases[] = {
        {1252, 0x41, 0x41, 0x41},      {437, 0x41, 0x41, 0x41},       {1252, 0x80, 0x20AC, 0x20AC},
        {1250, 0x80, 0x20AC, 0x20AC},  {65001, 0x80, 0x20AC, 0x20AC}, {1251, 0x80, 0x0402, 0x0402},
        {10000, 0x80, 0x00C4, 0x00C4}, {437, 0x80, 0x20AC, 0x00C7},   {1252, 0x81, 0x0081, 0x0081},
        {1250, 0x81, 0xFFFD, 0xFFFD},  {1252, 0xE9, 0x00E9, 0x00E9},  {1251, 0xE9, 0x0439, 0x0439},
        {1255, 0xCA, 0x05BA, 0x05BA},  {857, 0xD5, 0x00D5, 0xFFFD},   {866, 0x80, 0x20AC, 0x0410},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(encoding::windows_byte(c.cp, c.byte), c.windows) << c.cp << " " << int(c.byte);
        EXPECT_EQ(encoding::code_page_byte(c.cp, c.byte), c.any) << c.cp << " " << int(c.byte);
    }
    for (std::uint16_t cp : {437, 932, 1252, 1258, 10000})
        EXPECT_TRUE(encoding::is_text_code_page(cp));
    // 65001 and 1200 are Unicode encodings rather than code pages of text, and 1259 lies just past
    // the last Windows page, 1258.
    for (std::uint16_t cp : {0, 65001, 1200, 1259})
        EXPECT_FALSE(encoding::is_text_code_page(cp));
}

TEST(StyleNames, BordersAndEnclosures) {
    using props::BorderStyle;
    struct Case {
        const char* in;
        BorderStyle want;
    };
    // Names must match exactly: a capital or a leading space already makes "dotted" unknown, and
    // an unknown or empty name falls back to Single, not to None. Several names share one style,
    // so the mapping can't be turned back: "dotDotDash" becomes DotDash and "doubleWave" becomes
    // Wave.
    const Case cases[] = {{"nil", BorderStyle::None},        {"none", BorderStyle::None},
                          {"dotted", BorderStyle::Dotted},   {"Dotted", BorderStyle::Single},
                          {" dotted", BorderStyle::Single},  {"dotDotDash", BorderStyle::DotDash},
                          {"doubleWave", BorderStyle::Wave}, {"dashSmallGap", BorderStyle::Dashed},
                          {"", BorderStyle::Single},         {"apples", BorderStyle::Single}};
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(props::border_style_from_ooxml(c.in), c.want) << c.in;
    }
    // Unlike the border names, these are trimmed and matched without regard to case, and an
    // unknown name gives no value instead of a default.
    EXPECT_EQ(eq::parse_enclose_style(" Shrink "), eq::EncloseStyle::Shrink);
    EXPECT_EQ(eq::parse_enclose_style("ENLARGE"), eq::EncloseStyle::Enlarge);
    EXPECT_FALSE(eq::parse_enclose_style(""));
    EXPECT_FALSE(eq::parse_enclose_style("none"));
}

// Sorts a copy, so a test can order the same words under several languages. The sort is stable
// because words that differ just in case have equal keys and would otherwise come out in an
// unspecified order.
std::vector<std::string> sorted(std::vector<std::string> words, std::string_view lang) {
    std::stable_sort(words.begin(), words.end(), [&](const std::string& a, const std::string& b) {
        return collate::sort_key(a, lang) < collate::sort_key(b, lang);
    });
    return words;
}

TEST(Collation, LanguagesOrderTheirLetters) {
    const std::vector<std::string> fruit{"Zebra", "Apfel", "Äpfel", "Ångström"};
    // In German the marks count only after the letters: Ångström comes first because n precedes p,
    // and Apfel goes before Äpfel on the mark alone.
    EXPECT_EQ(sorted(fruit, "de"),
              (std::vector<std::string>{"Ångström", "Apfel", "Äpfel", "Zebra"}));
    // In Swedish Å and Ä are letters of their own after Z, in that order, so the same four words
    // come out differently.
    EXPECT_EQ(sorted(fruit, "sv"),
              (std::vector<std::string>{"Apfel", "Zebra", "Ångström", "Äpfel"}));
    // Czech treats "ch" as one letter between h and i. English, checked next, reads it as c
    // followed by h.
    EXPECT_EQ(sorted({"i", "chata", "hrad"}, "cs"),
              (std::vector<std::string>{"hrad", "chata", "i"}));
    EXPECT_EQ(sorted({"d", "chata"}, "en"), (std::vector<std::string>{"chata", "d"}));
    EXPECT_EQ(sorted({"łza", "lis", "mama"}, "pl"),
              (std::vector<std::string>{"lis", "łza", "mama"}));

    // A mark breaks a tie, with the unmarked word first, while case leaves the keys equal.
    EXPECT_LT(collate::sort_key("resume", "en"), collate::sort_key("résumé", "en"));
    EXPECT_EQ(collate::sort_key("résumé", "en"), collate::sort_key("Résumé", "en"));
    // A letter with a combining mark and its single-character form must give one key, or the same
    // word could land in two places.
    EXPECT_EQ(collate::sort_key("e\u0301", "fr"), collate::sort_key("é", "fr"));
    // Only the primary parts are compared, since ß counts as ss at that level; nothing is claimed
    // about the rest of the key.
    EXPECT_EQ(collate::sort_key("Straße", "de").primary,
              collate::sort_key("strasse", "de").primary);
    EXPECT_TRUE(collate::sort_key("", "en").primary.empty());
}

// The byte keys order every pair of texts as the sort keys do: ASCII and
// accented texts, marks, case, ligatures, prefixes, control bytes and
// languages whose alphabet has letter groups of plain ASCII.
TEST(Collation, ByteKeysOrderAsSortKeys) {
    const std::vector<std::string> texts{
        "",        "a",      "A",      "ab",     "abc",     "Ab",      "b",      "é",      "e\u0301",
        "résumé",  "resume", "Résumé", "ch",     "chata",   "hrad",    "cz",     "Ångström", "Apfel",
        "Äpfel",   "Straße", "strasse", "æble",  "zsa",     "zz",      "a\tb",   "a b",    "9 y",
        "10 x",    "łza",    "lis",    "\u4E2D", "\U0001F600", "a\u0301\u0301", "dzs",   "dz",  "Z"};
    // Every text is paired with every other in both directions and with itself, so equality is
    // checked as well as order. Hungarian gives "dz", "dzs" and "zsa" their letter groups, and
    // Czech does so for "ch".
    for (std::string_view lang : {"en", "cs", "hu", "sv", "pl"})
        for (const auto& a : texts)
            for (const auto& b : texts) {
                TEST_ROW(texts, b);
                const auto want = collate::sort_key(a, lang) <=> collate::sort_key(b, lang);
                // `compare` on std::string orders bytes as unsigned values and promises no more
                // than a sign, so the result is turned into an ordering before it is held against
                // the sort keys' own.
                const int c = collate::sort_bytes(a, lang).compare(collate::sort_bytes(b, lang));
                const auto got = c < 0 ? std::strong_ordering::less
                                       : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
                EXPECT_TRUE(got == want) << lang << ": " << a << " / " << b;
            }
    std::string out = "x";
    // The key is added behind what the string already holds, which lets a caller build one longer
    // key from several parts.
    collate::append_sort_bytes(out, "Ab", "en");
    EXPECT_EQ(out, "x" + collate::sort_bytes("Ab", "en"));
}

TEST(Collation, HeadingLettersAndLanguageCodes) {
    struct Case {
        const char* text;
        const char* lang;
        std::optional<std::string> want;
    };
    // Leading spaces are skipped and the letter is capitalised. A mark is dropped unless the
    // language has it as a letter: über files under U in German and Ü in Turkish. Letter groups
    // stay whole, as in Ch and Dzs, and a text with nothing but spaces has no heading.
    const Case cases[] = {
        {"  über", "de", "U"}, {"über", "tr", "Ü"},      {"chata", "cs", "Ch"},
        {"Æble", "da", "Æ"},   {"Æble", "en", "A"},      {"dzsungel", "hu", "Dzs"},
        {"ß", "de", "S"},      {"", "en", std::nullopt}, {"   ", "en", std::nullopt},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(collate::heading_letter(c.text, c.lang), c.want) << c.text;
    }
    EXPECT_EQ(collate::language(""), "");
    EXPECT_EQ(collate::language("pt_BR"), "pt");
    EXPECT_EQ(collate::language(" DE_at"), "de");
}

TEST(LocaleNumbers, DecimalSeparators) {
    struct Case {
        std::optional<std::string_view> tag;
        char want;
    };
    // A region can override its language: "de" takes a comma but "de-CH" a point. Case, outer
    // spaces, underscores and a further subtag make no difference, yet "de-chx" is not the Swiss
    // region and falls back to "de". An absent or empty tag gives a point.
    const Case cases[] = {{"de", ','},           {"de-CH", '.'},  {"de_ch", '.'},
                          {" DE-CH-1996 ", '.'}, {"de-chx", ','}, {"de-AT", ','},
                          {"es-419", '.'},       {"it", ','},     {"it-CH", '.'},
                          {"en-US", '.'},        {"ja", '.'},     {"", '.'},
                          {std::nullopt, '.'},   {"pt-BR", ','},  {"es-MX", '.'}};
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(locale_number::decimal_separator(c.tag), c.want) << c.tag.value_or("(none)");
    }
}

TEST(LocaleNumbers, ReadsNumbersOfALanguage) {
    struct Case {
        const char* text;
        const char* tag;
        std::optional<double> want;
    };
    // Grouping must have the right shape, so "12,34" is refused in English and so is "0,123". In
    // German a point may group or mark decimals: "1.500" is 1500, but "1.5" and "0.123" are
    // decimals. A percent sign is dropped without dividing, so "50%" is 50.
    const Case cases[] = {
        {"1,234.56", "en-US", 1234.56},
        {"1,234,567", "en-US", 1234567},
        {"12,34", "en-US", std::nullopt},
        {"0,123", "en-US", std::nullopt},
        {"$1,234.50", "en-US", 1234.5},
        {"USD 1,234.50", "en-US", 1234.5},
        {"1 234.50 USD", "en-US", 1234.5},
        {".5", "en-US", 0.5},
        {"5.", "en-US", 5},
        {".", "en-US", std::nullopt},
        {"1.2.3", "en-US", std::nullopt},
        {"1e5", "en-US", std::nullopt},
        {"+7", "en-US", 7},
        {"\u22125", "en-US", -5},
        {"\u20135", "en-US", -5},
        {"50%", "en-US", 50},
        {"- 5", "en-US", -5},
        {"-\u20AC5", "en-US", -5},
        {"1.234,56", "de-DE", 1234.56},
        {"1 234,56 \u20AC", "de-DE", 1234.56},
        {"1,5", "de-DE", 1.5},
        {"1.5", "de-DE", 1.5},
        {"1.500", "de-DE", 1500},
        {"0.123", "de-DE", 0.123},
        {"-1.5", "de-DE", -1.5},
        {"1.5.6", "de-DE", std::nullopt},
        {"12,34,5", "de-DE", std::nullopt},
        {"1'234.50", "de-CH", 1234.5},
        {"1\u2019234.50", "de-CH", 1234.5},
        {"12,50 EUR", "de", 12.5},
        {"5 kr.", "da", 5},
        {"100 руб.", "ru", std::nullopt},
        {"", "en", std::nullopt},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        // The comparison is exact, so a parsed decimal has to be the same double as the literal in
        // the row.
        EXPECT_EQ(locale_number::parse_number(c.text, c.tag), c.want) << c.text << " " << c.tag;
    }

    // Leading zeros do not make a long text too large: 400 digits still read as 1. The next two
    // lie above the largest double, about 1.8e308, and give no value rather than infinity.
    EXPECT_EQ(locale_number::parse_number(std::string(399, '0') + "1", "en"), 1.0);
    EXPECT_FALSE(locale_number::parse_number(std::string(401, '1'), "en"));
    EXPECT_FALSE(locale_number::parse_number("1" + std::string(309, '0'), "en"));
}

TEST(LocaleNumbers, WritesNumbers) {
    struct Case {
        const char* tag;
        double value;
        const char* want;
    };
    // Whole values lose their decimals, but 1e19 keeps them. A small negative that rounds to zero
    // also loses its sign, infinity and NaN become "0", and 0.125, exactly halfway between two
    // results, goes to the even digit as "0.12".
    const Case cases[] = {
        {"en", 1234.5, "1234.50"}, {"de", 1234.5, "1234,50"},
        {"fr", 0.1, "0,10"},       {"en", -0.001, "0.00"},
        {"en", 3.0, "3"},          {"en", -2.0, "-2"},
        {"en", -0.0, "0"},         {"en", std::numeric_limits<double>::infinity(), "0"},
        {"en", std::nan(""), "0"}, {"en", 1e19, "10000000000000000000.00"},
        {"en", 0.125, "0.12"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(locale_number::format_number(c.tag, c.value), c.want) << c.value;
    }
}

} // namespace
