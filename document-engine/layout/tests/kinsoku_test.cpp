// East Asian line-break rules, letter classes and slash breaks.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "scribola_layout/kinsoku.hpp"
#include "scribola_layout/para.hpp"
#include "scribola_layout/shape.hpp"

using namespace scribola_layout;

namespace {
using Breaks = std::vector<uint64_t>;

Breaks applied(std::string_view text, Breaks b, bool kinsoku, bool word_wrap) {
    kinsoku::apply(text, b, kinsoku, word_wrap);
    return b;
}
} // namespace

TEST(Kinsoku, Rules) {
    struct Case {
        const char* text;
        Breaks in;
        bool kinsoku, word_wrap;
        Breaks want;
    } cases[] = {
        // A line may not begin with the ideographic full stop; after it, it may.
        {"一二。三四", {6, 9, 3}, true, true, {3, 9}},
        // A line may not end with an opening bracket.
        {"一（二", {3, 6}, true, true, {3}},
        {"。一", {0, 3}, true, true, {3}},
        {"一（", {3, 6}, true, true, {3}}, // the end of the text counts too
        {"ab (c). d", {4, 7}, true, true, {4, 7}}, // ASCII never blocks
        {"", {}, true, true, {}},
        {"ab", {2, 2, 1, 1}, true, true, {1, 2}},
        // Kinsoku off: a break between every two East Asian characters.
        {"一二ぁぃ", {}, false, true, {3, 6, 9}},
        {"一、二", {}, false, true, {3, 6}},
        {"一\u3000二", {}, false, true, {}},
        {"一 二", {}, false, true, {}},
        // Word wrap off: breaks inside Latin words, never inside a cluster.
        {"ab c", {}, true, false, {1}},
        {"一二ab", {}, true, false, {7}},
        {"e\u0301f", {}, true, false, {3}},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(applied(c.text, c.in, c.kinsoku, c.word_wrap), c.want) << c.text;
    }
    EXPECT_TRUE(kinsoku::allowed("ab", 1));
    EXPECT_TRUE(kinsoku::allowed("一。", 4)); // inside a character: left alone
    EXPECT_FALSE(kinsoku::is_word_char(""));
    EXPECT_TRUE(kinsoku::is_word_char("\uAC00")); // Hangul counts as a word character
}

TEST(Kinsoku, LetterClasses) {
    struct Case {
        char32_t c;
        bool cjk, latin;
    } cases[] = {
        {U'中', true, false},    {U'カ', true, false},    {0xFF11, true, false}, // fullwidth 1
        {0x3001, false, false},  {0xAC00, false, false},  {0xFFA1, false, false},
        {U'a', false, true},     {U'é', false, true},     {U'ω', false, true},
        {U'ж', false, true},     {U'5', false, false},    {0xFF21, true, false}, // fullwidth A
        {0x20000, true, false},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(para::is_cjk_letter(c.c), c.cjk) << uint32_t(c.c);
        EXPECT_EQ(para::is_latin_letter(c.c), c.latin) << uint32_t(c.c);
    }
}

TEST(Kinsoku, WordsInCapitals) {
    const std::pair<const char*, bool> cases[] = {
        {"ABC", true},   {"A-1", true},          {"123", true},         {"", true},
        {"Abc", false},  {"ABc", false},         {"\u00AA", false},     {"STRA\u00DFE", false},
        {"\u0391\u0392\u0393", true}, {"\u00C9T\u00C9", true}, {"\u00E9T\u00C9", false},
    };
    for (const auto& [word, caps] : cases) EXPECT_EQ(para::is_all_caps(word), caps) << word;
}

TEST(Kinsoku, MarksOfClustersPastTheLineEndAreCut) {
    using Marks = std::vector<std::pair<std::uint64_t, std::uint8_t>>;
    struct Case {
        Marks marks;
        std::uint64_t end;
        Marks want;
    };
    const Marks three{{2, 1}, {5, 2}, {9, 1}};
    const Case cases[] = {
        {three, 5, Marks{{2, 1}}},
        {three, 0, Marks{}},
        {three, 10, three},
        {Marks{}, 3, Marks{}},
    };
    for (auto c : cases) {
        para::cut_marks(c.marks, c.end);
        EXPECT_EQ(c.marks, c.want) << c.end;
    }
}

TEST(Kinsoku, SlashBreakPoints) {
    struct Case {
        const char* text;
        std::vector<uint64_t> want;
    } cases[] = {
        {"a /b", {2}},          {"/b", {}},           {"a /", {}},
        {"a\u00A0/b", {}},      {"a\u2007/b", {}},    {"a\u202F/b", {}},
        {"a\t/b", {2}},         {"a\u3000/b", {4}},   {"a /.", {}},
        {"a /\u00E9", {2}},     {"a /\u0661", {2}},   {" //a", {}},
        {"and/or", {}},         {"x /usr /bin", {2, 7}},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(para::slash_break_points(c.text), c.want) << c.text;
    }
}

TEST(Kinsoku, FreeSpansSplitAroundAnExclusion) {
    using Span = std::pair<float, float>;
    struct Case {
        Span exclusion;
        std::vector<Span> pieces;
    };
    const Case cases[] = {
        {{30, 50}, {{0, 30}, {50, 100}}},
        {{100, 120}, {{0, 100}}}, // touching on the right: unchanged
        {{-20, 0}, {{0, 100}}},   // touching on the left
        {{-10, 40}, {{0, -10}, {40, 100}}}, // untrimmed: the first piece runs backwards
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.exclusion.first);
        EXPECT_EQ(scribola_layout::para::split_free_span({0, 100}, c.exclusion), c.pieces);
    }
}
