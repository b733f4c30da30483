/*
 * Exercises the proofing calls from the word cutter up to the full text check, comparing the
 * results with byte offsets and messages written out by hand. A text goes in with a list of
 * language runs, the options and two switches, the first for grammar and the second for text that
 * is a list item. Issues come back as byte ranges, which two small helpers turn into words or
 * filter down to grammar. Checks that need the Czech, Italian, Polish, Russian or Turkish
 * dictionary run only if that dictionary has stems. The made-up word qwzrtx serves throughout as a
 * sure mistake.
 */
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "scribola_proof/grammar.hpp"
#include "scribola_proof/languages.hpp"
#include "scribola_proof/proof.hpp"
#include "scribola_proof/tr.hpp"

namespace scribola_proof {
namespace {

// Copies out the bytes from start up to, but not including, end for each word. The offsets count
// bytes, not letters, so ï in naïve takes two of them.
std::vector<std::string> word_texts(std::string_view text) {
    std::vector<std::string> out;
    for (const Word& w : words(text))
        out.emplace_back(text.substr(w.start, w.end - w.start));
    return out;
}

// Shows issues as the text they cover, in the order the checker returned them. The text must be
// the one that was checked, since an issue holds offsets rather than the words.
std::vector<std::string> flagged(std::string_view text, const std::vector<Issue>& issues) {
    std::vector<std::string> out;
    for (const Issue& i : issues)
        out.emplace_back(text.substr(i.start, i.end - i.start));
    return out;
}

using V = std::vector<std::string>;

// An apostrophe or a hyphen belongs to a word only between two of its characters: e-mail stays
// whole, while -x- gives x and '-’ gives nothing. Dots, colons and slashes always cut, so an
// address falls into several words.
TEST(WordsTest, CutsText) {
    struct Case {
        const char* text;
        V want;
    } cases[] = {
        {"don't e-mail 3rd A4", {"don't", "e-mail", "3rd", "A4"}},
        {"'quoted' ’word’", {"quoted", "word"}},
        {"well-known", {"well-known"}},
        {"a -- b", {"a", "b"}},
        {"a.b", {"a", "b"}},
        {"http://ex.com/a", {"http", "ex", "com", "a"}},
        {"", {}},
        {"\u0301abc def", {"\u0301abc", "def"}},
        {"naïve Straße", {"naïve", "Straße"}},
        {"’a’’b’ -x- '-’", {"a’’b", "x"}},
        {"Привет-мир, ёж2 а\u0301", {"Привет-мир", "ёж2", "а\u0301"}},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(word_texts(c.text), c.want) << c.text;
    }
    // The combining accent takes bytes 0 and 1 and x takes byte 2. A start of 0 shows that the
    // word takes in an accent with no letter before it.
    EXPECT_EQ(words("\u0301x")[0].start, 0u);
}

TEST(TokenTest, InternetAddresses) {
    struct Case {
        const char* text;
        bool link;
    } cases[] = {{"see http://x.org/a", true},
                 {"mail me@x.org", true},
                 {"go www.x.org", true},
                 {"go WWW.x.org", false},
                 {"plain words", false}};
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        std::string_view t = c.text;
        Word last = words(t).back();
        EXPECT_EQ(token_around(t, last.start, last.end).is_link, c.link) << c.text;
    }
    // The range 4 to 6 is just cd. The token grows to the spaces on both sides and becomes cd-ef,
    // bytes 4 to 9.
    Token t = token_around("ab  cd-ef gh", 4, 6);
    EXPECT_EQ(t.start, 4u);
    EXPECT_EQ(t.end, 9u);
}

TEST(CheckTextTest, OptionsDecideWhatIsChecked) {
    std::string text = "Visit www.exmplqx.com or NASAQX A4x 123 x qwzrtx";
    // With no option set, the part of the address, the capitals and the word with a digit are all
    // reported. The bare number 123 and the single letter x are passed over even so.
    ProofOptions none;
    EXPECT_EQ(flagged(text, check_text_with(text, {}, none, false, false)),
              (V{"exmplqx", "NASAQX", "A4x", "qwzrtx"}));
    // With the three options set, only the plain lower-case mistake is left.
    ProofOptions all{true, true, true};
    EXPECT_EQ(flagged(text, check_text_with(text, {}, all, false, false)), V{"qwzrtx"});
    auto issues = check_text_with("qwzrtx", {}, none, false, false);
    ASSERT_EQ(issues.size(), 1u);
    // The fields are message, suggestions, start, end, kind and language. Kind 0 is spelling, and
    // the suggestion list is empty because the check does not fill it for a spelling issue.
    EXPECT_EQ(issues[0], (Issue{"Possible spelling mistake", {}, 0, 6, 0, ProofLang::EnUs}));
}

TEST(CheckTextTest, DialectSpellings) {
    std::string text = "The colour of the center";
    EXPECT_EQ(
        flagged(text, check_text_with(text, {{0, text.size(), ProofLang::EnUs}}, {}, false, false)),
        V{"colour"});
    EXPECT_EQ(
        flagged(text, check_text_with(text, {{0, text.size(), ProofLang::EnGb}}, {}, false, false)),
        V{"center"});
    // The run ends at 23, the length of the text: 9 letters, a space and 13 letters. Derived
    // British forms must pass as well as the base words.
    EXPECT_TRUE(
        check_text_with("colourful organisations", {{0, 23, ProofLang::EnGb}}, {}, false, false)
            .empty());
    EXPECT_TRUE(is_correct_in_with("neighbour's", ProofLang::EnGb, {}));
    EXPECT_FALSE(is_correct_in_with("neighbour's", ProofLang::EnUs, {}));
}

TEST(CheckTextTest, VietnameseTextIsNotCheckedAsEnglish) {
    // No run is given, so the default language applies, yet even qwzrtx is not reported. The
    // Vietnamese around it decides for that word too.
    std::string text = "Tôi ăn phở ở Hà Nội qwzrtx";
    EXPECT_TRUE(check_text_with(text, {}, {}, false, false).empty());
    std::string mixed = "Tôi ăn phở ở Hà Nội";
    std::string with_czech = mixed + " kočkx";
    // The run starts at the space after Nội, so kočkx is checked as Czech although the text before
    // it is Vietnamese.
    auto issues = check_text_with(with_czech, {{mixed.size(), with_czech.size(), ProofLang::Cs}},
                                  {}, false, false);
    if (cs::dictionary()->stem_count() > 0) {
        EXPECT_EQ(flagged(with_czech, issues), V{"kočkx"});
    }
    // A Vietnamese word inside English text is not flagged.
    EXPECT_TRUE(check_text_with("I love phở so much", {}, {}, false, false).empty());
}

TEST(CheckTextTest, RunsDecideTheLanguageOfAWord) {
    if (cs::dictionary()->stem_count() == 0)
        GTEST_SKIP() << "no Czech dictionary installed";
    // Offsets are bytes and č and ů take two each: house is 0 to 5, kočka 6 to 12, dům 13 to 17
    // and housx 18 to 23. The Czech run that ends at 16 stops inside dům, which is still Czech
    // because it starts at 13.
    std::string text = "house kočka dům housx";
    // Runs out of order, one empty, two touching Czech runs merged.
    std::vector<LangRange> runs = {
        {12, 16, ProofLang::Cs}, {6, 12, ProofLang::Cs}, {3, 3, ProofLang::Pl}};
    EXPECT_EQ(flagged(text, check_text_with(text, runs, {}, false, false)), V{"housx"});
    // A word starting before a run takes the default language.
    std::vector<LangRange> inside = {{7, 16, ProofLang::Cs}};
    EXPECT_EQ(flagged(text, check_text_with(text, inside, {}, false, false)),
              (V{"kočka", "housx"}));
    auto issues = check_spelling_in("kočka kockx", ProofLang::Cs);
    ASSERT_EQ(issues.size(), 1u);
    // The message is in the language that was checked, not in the default one.
    EXPECT_EQ(issues[0].message, "Možná pravopisná chyba");
    EXPECT_EQ(issues[0].lang, ProofLang::Cs);
}

// Keeps the issues of kind 1, the grammar ones, in their order. Taking the list by value lets a
// caller pass a result straight in and leaves any list it still holds unchanged.
std::vector<Issue> grammar_only(std::vector<Issue> issues) {
    std::erase_if(issues, [](const Issue& i) { return i.kind != 1; });
    return issues;
}

TEST(CheckTextGrammarTest, IssuesAreKeptByTheLanguageAtTheirStart) {
    // Both checkers see the whole text and both find both repeated pairs;
    // each pair is kept only from the checker of the language it starts in.
    std::string text = "See the the. Dom dom";
    // Byte 13 is the D of Dom, so the full stop and the space before it stay with the default
    // language.
    std::vector<LangRange> runs = {{13, text.size(), ProofLang::Pl}};
    auto issues = grammar_only(check_text_with(text, runs, {}, true, false));
    ASSERT_EQ(issues.size(), 2u);
    EXPECT_EQ(issues[0].start, 4u);
    EXPECT_EQ(issues[0].lang, ProofLang::EnUs);
    EXPECT_EQ(issues[0].message, "Repeated word: \"the\"");
    EXPECT_EQ(issues[1].start, 13u);
    EXPECT_EQ(issues[1].lang, ProofLang::Pl);
    // Dom and dom count as a repeat in spite of the capital, and the message quotes the
    // small-letter form.
    EXPECT_EQ(issues[1].message, "Powtórzone słowo: „dom”");

    // Runs that cover the whole text leave the default language out.
    issues = grammar_only(check_text_with(text, {{0, text.size(), ProofLang::Pl}}, {}, true, false));
    ASSERT_EQ(issues.size(), 2u);
    EXPECT_EQ(issues[0].lang, ProofLang::Pl);
    // The same text and runs with the grammar switch off give no issue of kind 1.
    EXPECT_TRUE(grammar_only(check_text_with(text, runs, {}, false, false)).empty());
}

TEST(CheckTextGrammarTest, SpellingComesFirstAtAnEqualRange) {
    // Two issues cover qwzrtx: an unknown word, and a sentence that starts with a small letter.
    // Their order must be fixed, or the indexes below would not be reliable.
    auto issues = check_text_with("qwzrtx is here", {}, {}, true, false);
    ASSERT_EQ(issues.size(), 2u);
    EXPECT_EQ(issues[0].kind, 0);
    EXPECT_EQ(issues[1].kind, 1);
    EXPECT_EQ(issues[1].suggestions, std::vector<std::string>{"Qwzrtx"});
    // A list item's first word is not a sentence start.
    EXPECT_EQ(check_text_with("qwzrtx is here", {}, {}, true, true).size(), 1u);
}

TEST(CheckTextGrammarTest, BritishTextGetsTheEnglishCheckerWithItsLanguage) {
    auto issues = check_text_with("It is is", {{0, 8, ProofLang::EnGb}}, {}, true, false);
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0].lang, ProofLang::EnGb);
}

TEST(CheckSpellingInTest, LanguagesWithoutSpelling) {
    EXPECT_TRUE(check_spelling_in("qwzrtx", ProofLang::Bg).empty());
    EXPECT_TRUE(check_spelling_in("qwzrtx", ProofLang::De).empty());
    EXPECT_TRUE(check_spelling_in("qwzrtx", ProofLang::Unsupported).empty());
    // The control for the lines above: the same word is a mistake where spelling is supported, so
    // their empty lists come from the language.
    EXPECT_EQ(check_spelling_in("qwzrtx", ProofLang::EnUs).size(), 1u);
}

// Words in Cyrillic or Greek letters and plain numbers pass, since the English check does not
// judge them. Both the straight and the curly apostrophe are accepted.
TEST(IsCorrectTest, EnglishWords) {
    struct Case {
        const char* word;
        bool ok;
    } cases[] = {{"Hello", true},   {"hello’s", true}, {"well-known", true}, {"qwzrtx", false},
                 {"a", true},       {"123", true},     {"Привет", true},     {"Ωμέγα", true},
                 {"running", true}, {"'tis", true}};
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(is_correct_in_with(c.word, ProofLang::EnUs, {}), c.ok) << c.word;
    }
    EXPECT_TRUE(is_correct_with("HOUSE", {}));
    EXPECT_FALSE(is_correct_with("hous-qwzrtx", {}));
}

TEST(IsCorrectTest, HunspellLanguages) {
    // A plain if rather than GTEST_SKIP, so one missing dictionary does not stop the languages
    // after it.
    if (it::dictionary()->stem_count() > 0) {
        for (const char* w : {"po", "pò", "qual'è", "l'amico", "dell’anno", "gatto"}) {
            EXPECT_TRUE(is_correct_in_with(w, ProofLang::It, {})) << w;
        }
        EXPECT_FALSE(is_correct_in_with("gattx", ProofLang::It, {}));
        // The part after the elided article is checked by itself, so a correct l' does not carry a
        // wrong noun through.
        EXPECT_FALSE(is_correct_in_with("l'amicx", ProofLang::It, {}));
    }
    if (cs::dictionary()->stem_count() > 0) {
        for (const char* w : {"Привет", "Αθήνα", "kočka", "Kočka", "KOČKA", "černo-bílý"}) {
            EXPECT_TRUE(is_correct_in_with(w, ProofLang::Cs, {})) << w;
        }
        // One wrong half is enough to reject a hyphenated word, though černo passes in černo-bílý.
        EXPECT_FALSE(is_correct_in_with("černo-bílx", ProofLang::Cs, {}));
        EXPECT_FALSE(is_correct_in_with("kočkx", ProofLang::Cs, {}));
    }
    if (pl::dictionary()->stem_count() > 0) {
        EXPECT_TRUE(is_correct_in_with("Kennedy’ego", ProofLang::Pl, {})); // ’ counts as '
        EXPECT_TRUE(is_correct_in_with("biało-czerwony", ProofLang::Pl, {}));
        EXPECT_FALSE(is_correct_in_with("kotx", ProofLang::Pl, {}));
    }
    if (ru::dictionary()->stem_count() > 0) {
        // Both ёлка and елка pass, because Russian is commonly printed with е in place of ё.
        EXPECT_TRUE(is_correct_in_with("ёлка", ProofLang::Ru, {}));
        EXPECT_TRUE(is_correct_in_with("елка", ProofLang::Ru, {}));
        EXPECT_FALSE(is_correct_in_with("сабака", ProofLang::Ru, {}));
    }
    // The Turkish dictionary shows its stems as a container, so the test for an empty one differs
    // from the others. The word evlerde is ev with the endings ler and de, which the checker has
    // to take apart.
    if (tr::dictionary()->stems.size() > 0) {
        EXPECT_TRUE(is_correct_in_with("evlerde", ProofLang::Tr, {}));
        EXPECT_FALSE(is_correct_in_with("evlxrde", ProofLang::Tr, {}));
    }
    // A language without spelling accepts any word, in line with the empty issue lists of
    // check_spelling_in.
    EXPECT_TRUE(is_correct_in_with("qwzrtx", ProofLang::De, {}));
}

TEST(SuggestInTest, LanguagesWithoutSuggestions) {
    EXPECT_TRUE(suggest_in("qwzrtx", 5, ProofLang::De).empty());
    EXPECT_TRUE(suggest_in("qwzrtx", 5, ProofLang::Unsupported).empty());
}

} // namespace
} // namespace scribola_proof
