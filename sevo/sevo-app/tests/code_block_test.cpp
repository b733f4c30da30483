// Code blocks: the syntax a fence word or the content chooses, colouring
// that skips what the highlighter cannot take, folding, the cache, and the
// block drawn before and after the syntax set is there.
#include "sevo_app/ui/chat/code_block.hpp"
#include "sevo_app/ui/state/sevo.hpp"
#include "sevo_app/ui/chat/syntaxes.hpp"

#include "core_kit/theme.hpp"
#include "main_window_harness.hpp"

#include "test_peer/deadline.hpp"
#include "test_peer/rows.hpp"
#include "test_peer/support.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace code_block_test {

namespace sui = sevo_app::ui;
using view_sheet::Fixture;

TEST(CodeBlock, FenceWordsBecomeTokens) {
    const std::pair<const char*, const char*> cases[] = {
        {"JS", "js"},     {" javascript ", "js"},
        {"c#", "cs"},     {"CSharp", "cs"},
        {"yml", "yaml"},  {"C++", "cpp"},
        {"cxx", "cpp"},   {"PWSH", "ps1"},
        {"zsh", "sh"},    {"Python", "py"},
        {"Rust", "rust"}, {"ŘEČ", "řeč"},
        {"", ""},         {" \t", ""},
    };
    for (auto [written, token] : cases)
        EXPECT_EQ(sui::code_token(written), token) << written;
}

TEST(CodeBlock, ContentSuggestsATokenOnlyByItsRules) {
    const std::pair<const char*, const char*> cases[] = {
        {"\n\n  #include <vector>\nint x;", "cpp"},
        {"auto v = std::vector<int>{};", "cpp"},
        {"fn main() {}", "rs"},
        {"let mut x = 1;", "rs"},
        {"Get-ChildItem .", "ps1"},
        {"param($a)", "ps1"},
        {"  {\"a\": 1}", "json"},
        {"def f(x):\n    return x", "py"},
        {"import os\nos.getcwd()", "py"},
        {"select id from people", "sql"}, // the test upper-cases the text
        {"create table t (a int)", "sql"},
        {"select 1", ""}, // no from clause
        {"<!DOCTYPE html><p>", "html"},
        {"#!/bin/sh\nls", "sh"},
        {"if true; then\n  x\nfi\n", "sh"},
        {"Hello, world", ""},
        {"", ""},
    };
    for (auto [code, token] : cases)
        EXPECT_EQ(sui::guessed_token(code), token) << code;
}

TEST(CodeBlock, SyntaxAndLabelFollowTheToken) {
    const highlight::SyntaxSet& set = sui::syntax_set();
    const auto name_of = [&](const char* token) {
        const highlight::Syntax* s = set.find_by_token(token);
        return s ? s->name() : std::string("(none)");
    };
    struct Case {
        const char* language;
        const char* code;
        std::string label; // the syntax's name, or none
    };
    for (const char* token : {"js", "cs", "ts", "py", "cpp", "sh", "sql"})
        ASSERT_NE(name_of(token), "(none)") << "the set lacks " << token;
    const Case cases[] = {
        {"JS", "let a = 1;", name_of("js")},
        {"c#", "var a = 1;", name_of("cs")},
        {"csharp", "var a = 1;", name_of("cs")},
        {"ts", "let a: number = 1;", name_of("ts")},
        {"py", "x = 1", name_of("py")},
        {"c++", "int a;", name_of("cpp")},
        {"ps", "Write-Host 1", "PowerShell"},
        {"sh", "echo 1", name_of("sh")},
        // a word that names no syntax: no content rule is tried
        {"klingon", "#include <x>\nint a;", "(none)"},
        {"", "\n\n#include <x>\nint main() {}", name_of("cpp")},
        {"", "\n  select id from people", name_of("sql")},
        {"", "just words", "(none)"},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        const highlight::Syntax* s = sui::choose_syntax(set, c.language, c.code);
        EXPECT_EQ(s ? s->name() : std::string("(none)"), c.label) << c.language << " " << c.code;
    }
    // The display name, exactly as written, when no token fits.
    const highlight::Syntax* cpp = set.find_by_token("cpp");
    EXPECT_EQ(sui::choose_syntax(set, cpp->name(), "x"), cpp);
}

TEST(CodeBlock, ALineTheHighlighterCannotTakeStaysPlain) {
    const highlight::SyntaxSet& set = sui::syntax_set();
    const std::string first = "int a = 1;\n";
    const std::string wide = "int " + std::string(highlight::kMaxLineBytes + 10, 'b') + ";\n";
    const std::string code = first + wide + "int c = 3;\n";
    auto result = sui::highlight_code(set, "cpp", code);
    ASSERT_TRUE(result);
    bool before = false, inside = false, after = false;
    for (const auto& s : result->spans) {
        before |= s.end <= first.size();
        inside |= s.start < first.size() + wide.size() && s.end > first.size();
        after |= s.start >= first.size() + wide.size();
    }
    EXPECT_TRUE(before);
    EXPECT_FALSE(inside) << "the over-long line has no colour";
    EXPECT_TRUE(after) << "the lines after it are still coloured";
}

TEST(CodeBlock, LinesFoldingAndToggleTexts) {
    const std::pair<const char*, std::size_t> counts[] = {
        {"", 0}, {"a", 1}, {"a\n", 1}, {"a\nb", 2}, {"a\n\n", 2}, {"\n", 1},
    };
    for (auto [code, n] : counts)
        EXPECT_EQ(sui::code_lines(code), n) << code;

    auto numbered = [](int n, bool final_break) {
        std::string s;
        for (int i = 1; i <= n; ++i)
            s += std::to_string(i) + (i < n || final_break ? "\n" : "");
        return s;
    };
    EXPECT_EQ(sui::code_lines(numbered(16, true)), 16u);
    EXPECT_EQ(sui::first_lines(numbered(16, true), 12), numbered(12, false));
    EXPECT_EQ(sui::first_lines("a\n\n\n\nb", 3), "a") << "every break at the end goes";
    EXPECT_EQ(sui::fold_label(16, false), "Zobrazit více (4 řádky)");
    EXPECT_EQ(sui::fold_label(17, false), "Zobrazit více (5 řádků)");
    EXPECT_EQ(sui::fold_label(20, false), "Zobrazit více (8 řádků)");
    EXPECT_EQ(sui::fold_label(20, true), "Zobrazit méně");

    // The key is fixed by the bytes alone (and the one 0xFF after them).
    EXPECT_EQ(sui::fold_key("abc"), sui::fold_key(std::string("abc")));
    EXPECT_NE(sui::fold_key("abc"), sui::fold_key("abd"));
    EXPECT_NE(sui::fold_key(""), sui::fold_key("\xFF"));
}

TEST(CodeBlock, RunsCoverTheShownTextOnce) {
    using R = sui::CodeRun;
    const std::vector<highlight::Span> spans = {{2, 4, 0}, {4, 6, 1}, {9, 20, 2}};
    EXPECT_EQ(sui::code_runs(12, spans),
              (std::vector<R>{{0, 2, {}}, {2, 4, 0}, {4, 6, 1}, {6, 9, {}}, {9, 12, 2}}));
    EXPECT_EQ(sui::code_runs(5, spans), (std::vector<R>{{0, 2, {}}, {2, 4, 0}, {4, 5, 1}}));
    EXPECT_EQ(sui::code_runs(3, {}), (std::vector<R>{{0, 3, {}}}));
    EXPECT_TRUE(sui::code_runs(0, spans).empty());
}

TEST(CodeBlock, TheCacheEmptiesWhenItOutgrowsItsLimit) {
    (void)sui::syntax_set();
    ASSERT_TRUE(sui::syntaxes_loaded());
    int n = 0;
    // Unknown words: cheap entries of "no syntax".
    while (sui::code_cache_size() < 513)
        (void)sui::cached_highlight("nic", "fill " + std::to_string(n++));
    EXPECT_EQ(sui::code_cache_size(), 513u);
    // A pair already held is served, not inserted.
    (void)sui::cached_highlight("nic", "fill 0");
    EXPECT_EQ(sui::code_cache_size(), 513u);
    (void)sui::cached_highlight("cpp", "int fresh;");
    EXPECT_EQ(sui::code_cache_size(), 1u);
    // Folded code is coloured whole at once: opening it takes no second
    // pass, and the lines shown folded get the colours they have opened.
    std::string code;
    for (int i = 0; i < 40; ++i)
        code += "int v" + std::to_string(i) + " = " + std::to_string(i) + "; // n\n";
    const std::size_t shown = sui::first_lines(code, 12).size();
    auto whole = sui::cached_highlight("cpp", code);
    ASSERT_TRUE(whole);
    // The colours reach past the folded lines, to the last line's comment.
    ASSERT_FALSE(whole->spans.empty());
    EXPECT_GT(whole->spans.back().start, shown);
    EXPECT_GT(whole->spans.back().end, code.size() - 6);
    auto again = sui::cached_highlight("cpp", "int fresh;");
    ASSERT_TRUE(again);
    EXPECT_EQ(again, sui::cached_highlight("cpp", "int fresh;")) << "one result, shared";
}

// The block drawn in a window beside a main entity that only re-renders.
struct Drawn : main_window_harness::MainSheet {
    gui::TestWindow open(std::vector<std::pair<std::string, std::string>> blocks) {
        auto weak = main.downgrade();
        return f.open(
            [blocks, weak](gui::Window&, gui::App&) {
                gui::Div col = gui::div().w(gui::px(560)).flex_col();
                int i = 0;
                for (auto& [lang, code] : blocks)
                    col.child(sui::code_block(lang, code, "b" + std::to_string(i++), weak));
                return gui::AnyElement(std::move(col));
            },
            {700, 1400});
    }
};

TEST(CodeBlock, FoldedCodeOpensInEveryMessageThatHoldsIt) {
    Drawn d;
    std::string code;
    for (int i = 1; i <= 20; ++i)
        code += "x" + std::to_string(i) + " = " + std::to_string(i) + "\n";
    auto w = d.open({{"py", code}, {"", code}});
    const std::string id = "code-fold-" + std::to_string(sui::fold_key(code));
    std::string twelve = std::string(sui::first_lines(code, 12));
    EXPECT_EQ(w.text("b0"), twelve);
    EXPECT_EQ(w.text("b1"), twelve);
    EXPECT_EQ(w.text(id), "Zobrazit více (8 řádků)");
    ASSERT_TRUE(w.click(id));
    d.f.t.run_until_parked();
    w.draw();
    EXPECT_EQ(w.text("b0"), code) << "shown whole, with its final break";
    EXPECT_EQ(w.text("b1"), code);
    EXPECT_EQ(w.text(id), "Zobrazit méně");
    ASSERT_TRUE(w.click(id));
    d.f.t.run_until_parked();
    w.draw();
    EXPECT_EQ(w.text("b1"), twelve);

    // Fifteen lines have no toggle.
    auto short_code = std::string(sui::first_lines(code, 15));
    auto w2 = d.open({{"py", short_code}});
    EXPECT_EQ(w2.text("b0"), short_code);
    EXPECT_FALSE(w2.find("code-fold-" + std::to_string(sui::fold_key(short_code))));
}

TEST(CodeBlock, LabelAndColoursInTheWindow) {
    (void)sui::syntax_set();
    Drawn d;
    auto w = d.open({{"JS", "const a = 'x'; // c\n"}, {"klingon", "#include <x>"}});
    const std::string js = sui::syntax_set().find_by_token("js")->name();
    ASSERT_NE(js, "JS");
    EXPECT_TRUE(view_sheet::painted_text(w, js)) << "labelled with the syntax's name";
    EXPECT_FALSE(view_sheet::painted_text(w, "JS"));
    EXPECT_TRUE(view_sheet::painted_text(w, "klingon")) << "an unknown word labels plain code";
    EXPECT_EQ(w.text("b0"), "const a = 'x'; // c\n");
    // Colours follow the theme; a palette theme brings its own, unmapped.
    EXPECT_EQ(sui::token_colour(2), core_kit::theme_colour(0x616061));
    core_kit::RAIL[2] = 3;
    EXPECT_EQ(sui::token_colour(0), 0x859900u);
    EXPECT_EQ(sui::token_colour(4), 0xCB4B16u);
    core_kit::RAIL[2] = 0;
}

} // namespace code_block_test

namespace code_block_test {

// In a process of its own, where the syntax set is not there yet: the first
// drawing is plain, labelled as written and leaves the cache alone; once the
// loader started by that drawing is done, the next one is coloured.
TEST(CodeBlockDeathTest, PlainUntilTheSyntaxSetIsLoaded) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child ends with _Exit, past the ends of the folders it made: it
    // makes them in this one, which goes with the test.
    const test_peer::TempDir child_tmp("code-block-child");
    test_peer::EnvGuard env{{"TMPDIR", child_tmp.path().string()}};
    EXPECT_EXIT(
        {
            if (sui::syntaxes_loaded())
                std::_Exit(3);
            Drawn d;
            auto w = d.open({{"JS", "const a = 1;\n"}});
            const bool plain = view_sheet::painted_text(w, "JS") && sui::code_cache_size() == 0;
            const auto deadline = test_peer::test_deadline();
            while (!sui::syntaxes_loaded() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            w.window().refresh();
            w.draw();
            const std::string js = sui::syntax_set().find_by_token("js")->name();
            const bool coloured = view_sheet::painted_text(w, js) && sui::code_cache_size() == 1;
            std::_Exit(plain ? (coloured ? 7 : 2) : 1);
        },
        // Whatever it writes, matched without a regular expression: see
        // Keymap.AContextThatDoesNotReadStopsTheProgram.
        ::testing::ExitedWithCode(7), ::testing::_);
}

} // namespace code_block_test
