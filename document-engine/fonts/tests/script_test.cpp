/*
 * Checks how text is cut into runs by script and by direction, and how characters are classed and
 * font families ranked for fallback. Both run tests walk a table of texts and compare half-open
 * ranges counted in UTF-8 bytes, not characters. TEST_ROW ties a failure to its row, and the tests
 * share no state.
 */
#include "scribola_fonts/direction.hpp"
#include "scribola_fonts/script.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

using namespace scribola_fonts;
using Runs = std::vector<std::pair<size_t, size_t>>;

TEST(ScriptRuns, CutsAtScriptChanges) {
    struct Case {
        const char* what;
        std::string text;
        Runs runs;
    };
    // Spaces, digits and punctuation start no run of their own. In "12, " plus two Arabic letters
    // they join the run that follows: 4 + 2 * 2 = 8 bytes. Empty text still gives one run, {0, 0}.
    std::vector<Case> cases{
        {"empty", "", {{0, 0}}},
        {"ascii", "Hello, world 42", {{0, 15}}},
        {"latin then thai", "abc \u0E2A\u0E27\u0E31", {{0, 4}, {4, 13}}},
        {"kanji kana", "\u65E5\u672C\u3054\u30AB\u30BF", {{0, 15}}},
        {"digits then arabic", "12, \u0645\u0631", {{0, 8}}},
        {"czech", "P\u0159\u00EDli\u0161", {{0, 9}}},
        {"latin greek latin", "a\u03B1b", {{0, 1}, {1, 3}, {3, 4}}},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(script::script_runs(c.text), c.runs) << c.what;
    }
}

TEST(ScriptRuns, LayoutTablesEmojiAndRanks) {
    EXPECT_TRUE(script::needs_layout_tables(0x0E01));
    EXPECT_TRUE(script::needs_layout_tables(0x1A20)); // Tai Tham
    EXPECT_FALSE(script::needs_layout_tables('a'));
    EXPECT_FALSE(script::needs_layout_tables(0x05D0)); // Hebrew
    EXPECT_TRUE(script::is_emoji(0x1F600));
    // U+2B55 and U+2B56 pin the upper edge of an emoji range.
    EXPECT_TRUE(script::is_emoji(0x2B55));
    EXPECT_FALSE(script::is_emoji(0x2B56));
    struct Case {
        char32_t c;
        const char* family;
        unsigned rank;
    };
    // Arial gets 7 for Thai but 2 for Gujarati and 1 for Tai Tham, so a rank means something only
    // among families for the same character.
    for (auto c : {Case{0x0E01, "leelawadee ui", 0}, Case{0x1F600, "Noto Color Emoji", 2},
                   Case{0x1F600, "Segoe UI Symbol", 4}, Case{0x0E01, "Noto Looped Thai", 6},
                   Case{0x0E01, "Arial", 7}, Case{'a', "Arial", 1},
                   Case{0x0A85, "Nirmala UI", 0}, Case{0x0A85, "Noto Sans Gujarati", 1},
                   Case{0x0A85, "Arial", 2}, Case{0x1A20, "Noto Sans Tai Tham", 0}, Case{0x1A20, "Arial", 1}}) {
        EXPECT_EQ(script::fallback_rank(c.c, c.family), c.rank) << c.family << " U+" << std::hex
                                                                << unsigned(c.c);
    }
}

TEST(DirectionRuns, StrongCharactersOnly) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<DirectionRun> runs;
    };
    // Neutral characters take the direction of the strong text before them, or after them at the
    // start. In "hebrew digits latin" the right-to-left run covers 6 bytes of letters and " 123 ",
    // ending at 11.
    std::vector<Case> cases{
        {"empty", "", {{0, 0, false}}},
        {"neutral only", "12 .,", {{0, 5, false}}},
        {"latin then hebrew", "abc \u05D0\u05D1\u05D2", {{0, 4, false}, {4, 10, true}}},
        {"hebrew digits latin", "\u05D0\u05D1\u05D2 123 abc", {{0, 11, true}, {11, 14, false}}},
        {"leading spaces", "  \u05D0\u05D1", {{0, 6, true}}},
        {"arabic and hebrew", "\u0645\u05D0", {{0, 4, true}}},
        {"rlm after latin", "ab\u200F", {{0, 2, false}, {2, 5, true}}},
        {"lrm after hebrew", "\u05D0\u200E", {{0, 2, true}, {2, 5, false}}},
        {"isolates change nothing", "ab\u2067cd", {{0, 7, false}}},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(direction_runs(c.text), c.runs) << c.what;
    }
}
