// Hyphenation: pattern parsing and lookup, the rule sets, the language
// routing and the caller's limits.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "scribola_proof/hyphen.hpp"

namespace scribola_proof::hyphen {
namespace {

using Points = std::vector<size_t>;

// values() returns one level per gap, including both ends, so two letters give three numbers. An
// odd level marks a break: the 1 or 3 between "a" and "b" is point 1. Digits are not part of the
// key, so "a3b" overwrites "a1b" and the size stays 1.
TEST(Patterns, InsertStoresLevelsAndLaterPatternsReplaceThem) {
    Patterns p;
    ASSERT_TRUE(p.insert("a1b"));
    EXPECT_EQ(p.values(U"ab"), (std::vector<uint8_t>{0, 1, 0}));
    ASSERT_TRUE(p.insert("a3b"));
    EXPECT_EQ(p.values(U"ab"), (std::vector<uint8_t>{0, 3, 0}));
    EXPECT_EQ(p.points(U"ab"), Points{1});
    EXPECT_EQ(p.size(), 1u);

    // Twenty letters is the longest pattern accepted. A refused one leaves no trace, so max_len()
    // still reports 2.
    EXPECT_FALSE(p.insert("abcdefghijklmnopqrstu")); // 21 letters
    EXPECT_EQ(p.max_len(), 2u);
    EXPECT_TRUE(p.insert("abcdefghijklmnopqrst"));
    EXPECT_EQ(p.max_len(), 20u);
    // A pattern made of digits alone has no letters to match and is refused.
    EXPECT_FALSE(p.insert("123"));
}

// Each new letter in a pattern takes a code. The dot already owns code 1, and 0 means "not in the
// alphabet", so a refused letter can be recognised by its code.
TEST(Patterns, AlphabetHoldsSixtyOneLettersBesidesTheDot) {
    Patterns p;
    for (char32_t c = 0x100; c < 0x100 + 61; ++c) {
        // "1" and the letter, which is two bytes in UTF-8.
        std::string pattern = {'1', static_cast<char>(0xC0 | (c >> 6)),
                               static_cast<char>(0x80 | (c & 0x3F))};
        ASSERT_TRUE(p.insert(pattern));
    }
    // This would be the 62nd letter. The insert fails as a whole, and 'z' keeps code 0.
    EXPECT_FALSE(p.insert("1z"));
    EXPECT_EQ(p.code(U'z'), 0);
    EXPECT_EQ(p.code(U'.'), 1);
}

// An empty optional means the word cannot be looked up at all, which differs from an empty list,
// meaning it was looked up and has no break. One foreign character is enough for the former.
TEST(Patterns, CharactersOutsideTheAlphabetGiveNothing) {
    Patterns p;
    p.insert("a1b");
    EXPECT_FALSE(p.values(U"a1b").has_value());
    EXPECT_FALSE(p.points(U"aßb").has_value());
    EXPECT_FALSE(italian_patterns().points(U"straße").has_value());
    // One character: no point even when a pattern matches it.
    p.insert("1a1");
    EXPECT_EQ(p.points(U"a"), Points{});
}

// The key is the word in lower case without its hyphens, and each position counts the letters
// before a hyphen. Hyphens at the edges give no position and a doubled one gives a single
// position. "ÄR-ger" yields 2, not 3, because characters are counted and not UTF-8 bytes.
TEST(Patterns, ExceptionWords) {
    struct Case {
        const char* word;
        const char* key;
        Points positions;
    };
    const Case cases[] = {
        {"Ta-ble", "table", {2}}, {"-ab", "ab", {}},  {"ab-", "ab", {}},
        {"a--b", "ab", {1}},      {"ÄR-ger", "ärger", {2}},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        Patterns p;
        p.insert_exception(c.word);
        const Points* got = p.exception(c.key);
        ASSERT_NE(got, nullptr) << c.word;
        EXPECT_EQ(*got, c.positions) << c.word;
    }
    Patterns p;
    // Nothing is left once the hyphen is removed, so no entry is stored under an empty key.
    p.insert_exception("-");
    EXPECT_EQ(p.exception_count(), 0u);
}

TEST(Patterns, ParseBlocksAndComments) {
    Patterns a = Patterns::parse("\\hyphenation{hard-ware soft-ware}\nab1c");
    EXPECT_EQ(a.exception_count(), 2u);
    EXPECT_EQ(a.size(), 1u); // the mode went back to patterns

    // The contents of an unknown command's braces are skipped, whether the group stays on one line
    // or spans several. Reading resumes right behind the closing brace.
    EXPECT_EQ(Patterns::parse("\\foo{ ab1c }").size(), 0u);
    EXPECT_EQ(Patterns::parse("\\foo{x} ab1c").size(), 1u);
    EXPECT_EQ(Patterns::parse("\\foo{\nab1c\n}\nx1y").size(), 1u);

    // Mixes CRLF line ends, both comment signs and a comment behind an opening brace. Text after
    // \endinput is still read: "1-" contains a hyphen, so it is stored as an exception with key
    // "1" and no positions, not as a third pattern.
    Patterns b = Patterns::parse("% header\r\n# note\r\n\\patterns{ % open\r\n.ab1a 2b1c\r\n}\r\n"
                                 "\\endinput\r\n1-\r\n");
    EXPECT_EQ(b.size(), 2u);
    ASSERT_NE(b.exception("1"), nullptr);
    EXPECT_TRUE(b.exception("1")->empty());
}

// The counts are lower bounds, so a set may grow without breaking the test. A set that parsed only
// partly would fall below them.
TEST(Patterns, EmbeddedSetsParse) {
    struct Case {
        const Patterns& set;
        size_t at_least;
        size_t longest_at_most;
        size_t exceptions;
    };
    const Case cases[] = {
        {german_patterns(), 30000, 20, 0},  {italian_patterns(), 300, 20, 0},
        {polish_patterns(), 4000, 20, 20},  {portuguese_patterns(), 300, 20, 2},
        {english_patterns(), 9000, 20, 0},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_GE(c.set.size(), c.at_least);
        EXPECT_LE(c.set.max_len(), c.longest_at_most);
        EXPECT_GE(c.set.exception_count(), c.exceptions);
    }
    // An apostrophe with a nonzero code lets Italian words containing one be looked up. The
    // ligature has code 0, so an English word containing it gets no pattern lookup.
    EXPECT_NE(italian_patterns().code(U'\''), 0);
    EXPECT_EQ(english_patterns().code(U'ﬁ'), 0);
}

TEST(Hyphenation, Limits) {
    HyphenOptions callers; // 5, 2, 2, capitals allowed
    // Points are character offsets into the whole text, not into the word: "an " takes 3 and
    // "aard" 4, which gives 7.
    EXPECT_EQ(hyphen_points_in("an aardvark", callers, ProofLang::EnUs), Points{7});
    // A word entirely in capitals gets no points even though capitals are allowed; that option
    // covers words with an initial capital.
    EXPECT_EQ(hyphen_points_in("AARDVARK", callers, ProofLang::EnUs), Points{});
    EXPECT_EQ(hyphen_points_in("Aardvark", callers, ProofLang::EnUs), Points{4});
    HyphenOptions no_caps = callers;
    no_caps.capitalized = false;
    EXPECT_EQ(hyphen_points_in("Aardvark", no_caps, ProofLang::EnUs), Points{});

    // A four-letter word needs min_word below 5; with 0 it needs 2 letters.
    EXPECT_EQ(hyphen_points_in("kuća", callers, ProofLang::Hr), Points{});
    HyphenOptions loose{0, 0, 0, true};
    EXPECT_EQ(hyphen_points_in("kuća", loose, ProofLang::Hr), Points{2});
    // The Turkish rules break after the first letter; only the margin decides.
    EXPECT_EQ(hyphen_points_in("araba", loose, ProofLang::Tr), (Points{1, 3}));
    // Of the points 1 and 3, the first leaves only one letter before the break and fails the
    // margin of 2. The second leaves three letters before and two after.
    EXPECT_EQ(hyphen_points_in("araba", callers, ProofLang::Tr), Points{3});
}

// word_breaks_in() takes no caller limits and also reports which source produced the points, so a
// test can tell a listed word from one split by patterns or rules.
TEST(Hyphenation, WordsApostrophesAndSources) {
    auto [hr, hr_source] = word_breaks_in("kućica", ProofLang::Hr);
    EXPECT_EQ(hr, (Points{2, 4}));
    EXPECT_EQ(hr_source, BreakSource::Syllables);
    EXPECT_EQ(word_breaks_in("kućica", ProofLang::EnUs).first, (Points{2, 4}));

    // The apostrophe is character 3, so 3 and 4 are the gaps on either side of it. A break there
    // would strand the apostrophe at a line edge.
    for (size_t p : word_breaks_in("don't", ProofLang::EnUs).first) {
        EXPECT_NE(p, 3u);
        EXPECT_NE(p, 4u);
    }
    // Leading and trailing apostrophes are trimmed; positions count from the "t".
    auto quoted = word_breaks_in("'twas' window", ProofLang::EnUs).first;
    auto plain = word_breaks_in("window", ProofLang::EnUs).first;
    // Without a break in "window" both back() calls could hit an empty vector, so the test has to
    // stop here.
    ASSERT_FALSE(plain.empty());
    // Two apostrophes, four letters and a space come before "window", hence the shift of 7.
    EXPECT_EQ(quoted.back(), plain.back() + 7);

    EXPECT_EQ(word_breaks_in("a 1 -", ProofLang::De).second, BreakSource::NoWord);
    EXPECT_EQ(word_breaks_in("Silbentrennung", ProofLang::De).second, BreakSource::Patterns);
    EXPECT_EQ(word_breaks_in("gdzieniegdzie", ProofLang::Pl),
              (std::pair<Points, BreakSource>{{5, 8}, BreakSource::Listed}));
    EXPECT_EQ(word_breaks_in("работа", ProofLang::Bg),
              (std::pair<Points, BreakSource>{{2, 4}, BreakSource::LanguageRules}));
    // A Latin letter sends a Bulgarian word down the English order.
    EXPECT_NE(word_breaks_in("работаx", ProofLang::Bg).second, BreakSource::LanguageRules);
    // Hyphen-joined compounds break as two words.
    auto compound = word_breaks_in("Schiffahrt-Gesellschaft", ProofLang::De).first;
    // "Schiffahrt" has 10 letters and the hyphen is character 10, so 11 is the gap right behind
    // the hyphen, where no further break may be offered.
    for (size_t p : compound)
        EXPECT_NE(p, 11u);
}

// Default options apply, so these are the pattern points that survive a margin of 2 on each side.
TEST(Hyphenation, PatternSetsWithTheCallersMargins) {
    struct Case {
        ProofLang lang;
        const char* word;
        Points points;
    };
    const Case cases[] = {
        {ProofLang::De, "Silbentrennung", {3, 6, 10}},
        {ProofLang::It, "ortografia", {2, 4, 7}},
        {ProofLang::Pt, "computador", {3, 5, 7}},
        {ProofLang::EnUs, "hyphenation", {2, 6}},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(hyphen_points_in(c.word, HyphenOptions{}, c.lang), c.points) << c.word;
    }
}

// A consonant pair is split (win-dow), while a single consonant goes to the following vowel
// (pa-per). "about" gives 1 because margins are not applied at this level. A word with one vowel
// or with a digit gives nothing.
TEST(SyllableRules, Generic) {
    struct Case {
        const char32_t* word;
        Points points;
    };
    const Case cases[] = {
        {U"window", {3}}, {U"letter", {3}}, {U"paper", {2}}, {U"about", {1}},
        {U"table", {}},   {U"abc", {}},     {U"ab1cd", {}},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(syllable_points(c.word), c.points);
    }
    EXPECT_TRUE(is_vowel(U'Y'));
    EXPECT_TRUE(is_vowel(U'é'));
    EXPECT_FALSE(is_vowel(U'ł'));
    EXPECT_FALSE(is_vowel(U'1'));
}

// The rules are called directly, without language routing or margins, which is why "araba" keeps
// its point after the first letter. They expect lower-case letters of their own alphabet: one
// Latin x or an all-capitals Russian word gives no points. The Russian signs and й stay with the
// letters before them, as in маль-чик and вой-на.
TEST(SyllableRules, PolishBulgarianRussianTurkish) {
    struct Case {
        // The rules share this signature, so one table can hold several languages.
        std::vector<size_t> (*rule)(std::u32string_view);
        const char32_t* word;
        Points points;
    };
    const Case cases[] = {
        {polish_syllable_points, U"szkoła", {4}},
        {polish_syllable_points, U"siostra", {3}},     // softening i is no nucleus
        {polish_syllable_points, U"kolanko", {2, 5}},  // n before a consonant stays
        {polish_syllable_points, U"rzeczy", {3}},      // "cz" is one unit
        {polish_syllable_points, U"aaa", {}},
        {bg::points, U"сестра", {3}},
        {bg::points, U"работа", {2, 4}},
        {bg::points, U"работаx", {}},
        {ru::hyphen::points, U"сестра", {3}},
        {ru::hyphen::points, U"мальчик", {4}},
        {ru::hyphen::points, U"война", {3}},
        {ru::hyphen::points, U"подъезд", {4}},
        {ru::hyphen::points, U"поэт", {2}},
        {ru::hyphen::points, U"окно", {2}},
        {ru::hyphen::points, U"ёлка", {2}},
        {ru::hyphen::points, U"кот", {}},
        {ru::hyphen::points, U"шрифт", {}},
        {ru::hyphen::points, U"окноx", {}},
        {ru::hyphen::points, U"ОКНО", {}},
        {tr::hyphen::points, U"kitap", {2}},
        {tr::hyphen::points, U"araba", {1, 3}},
        {tr::hyphen::points, U"saat", {2}},
        {tr::hyphen::points, U"türkçe", {4}},
        {tr::hyphen::points, U"kâğıt", {}},
        {tr::hyphen::points, U"o'nun", {}},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(c.rule(c.word), c.points) << std::u32string(c.word).size();
    }
}

} // namespace
} // namespace scribola_proof::hyphen
