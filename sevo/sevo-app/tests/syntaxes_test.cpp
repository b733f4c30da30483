// The once-built highlighting values: one syntax set however many ask for
// it at once, and the token classes code blocks colour by.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "sevo_app/ui/chat/syntaxes.hpp"

namespace {

using sevo_app::ui::TokenKind;

TEST(Syntaxes, ConcurrentWarmUpsAndReadersShareOneSet) {
    std::vector<std::thread> threads;
    // Sized before any thread starts and never resized after that. Each thread writes only its own
    // slot, so the writes need no lock and the addresses stay valid.
    std::vector<const highlight::SyntaxSet*> seen(4, nullptr);
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&seen, i] {
            // Each thread warms up and then reads at once, so the build can be requested by
            // several threads while others already ask for the set.
            sevo_app::ui::preload_syntaxes();
            seen[static_cast<std::size_t>(i)] = &sevo_app::ui::syntax_set();
        });
    // All threads are joined before seen is read, which makes their writes visible here. A slot
    // left null would fail the comparison below.
    for (auto& t : threads)
        t.join();
    EXPECT_TRUE(sevo_app::ui::syntaxes_loaded());
    for (const auto* s : seen)
        EXPECT_EQ(s, &sevo_app::ui::syntax_set());
    sevo_app::ui::preload_syntaxes(); // after the build: nothing to do
    EXPECT_EQ(&sevo_app::ui::syntax_set(), seen[0]);
}

TEST(Syntaxes, TheOwnPowerShellGrammarIsInTheSet) {
    const highlight::SyntaxSet& set = sevo_app::ui::syntax_set();
    for (const char* token : {"ps1", "psm1", "psd1"}) {
        // A null result means that no grammar claims the token, so it is checked before the name
        // and scope are read.
        const highlight::Syntax* s = set.find_by_token(token);
        ASSERT_NE(s, nullptr) << token;
        EXPECT_EQ(s->name(), "PowerShell");
        EXPECT_EQ(s->scope(), "source.powershell");
    }
    // Files without a known extension are recognised by their first line: an interpreter found
    // through env, a full path with arguments, and the mode lines of two editors. The newline is
    // part of each line passed in.
    for (const char* first : {"#!/usr/bin/env pwsh\n", "#!/usr/bin/powershell -NoProfile\n",
                              "# -*- mode: powershell -*-\n", "# vim: set ft=ps1:\n"}) {
        const highlight::Syntax* s = set.find_by_first_line(first);
        ASSERT_NE(s, nullptr) << first;
        EXPECT_EQ(s->scope(), "source.powershell") << first;
    }
}

TEST(Syntaxes, ClassIsTakenFromTheInnermostScopeThatMatches) {
    const auto& table = sevo_app::ui::scope_kinds();
    ASSERT_EQ(table.size(), 13u);
    struct Case {
        // Scopes run from the outermost to the innermost, so the search starts at the back. An
        // empty kind means that no scope on the stack matches a row.
        std::vector<std::string> stack;
        std::optional<TokenKind> kind;
    };
    const Case cases[] = {
        // an escape matches no row: the string around it decides
        {{"source.cpp", "string.quoted.double.cpp", "constant.character.escape.cpp"}, TokenKind::String},
        // the function name wins over the storage keyword around it
        {{"source.cpp", "storage.type.cpp", "entity.name.function.cpp"}, TokenKind::Name},
        {{"source.cpp", "keyword.operator.assignment.cpp"}, TokenKind::Keyword},
        {{"source.js", "constant.numeric.decimal.js"}, TokenKind::Number},
        {{"text.html.basic", "entity.name.tag.html"}, TokenKind::Keyword},
        // prefixes go atom by atom
        {{"source.x", "keywords.custom"}, std::nullopt},
        {{"source.x", "commentary"}, std::nullopt},
        {{"source.x"}, std::nullopt},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        const auto kind = highlight::class_of(c.stack, table);
        EXPECT_EQ(kind.has_value(), c.kind.has_value()) << c.stack.back();
        // The values are compared only when both exist; a mismatch in presence is already reported
        // by the line above.
        if (kind && c.kind) {
            EXPECT_EQ(*kind, static_cast<std::uint8_t>(*c.kind)) << c.stack.back();
        }
    }
}

TEST(Syntaxes, CodeIsColouredByTheTable) {
    const highlight::Syntax* cpp = sevo_app::ui::syntax_set().find_by_token("cpp");
    ASSERT_NE(cpp, nullptr);
    const std::string code = "int x = 42; // note\n";
    const auto spans = highlight::highlight_text(*cpp, code, sevo_app::ui::scope_kinds());
    // Finds the first occurrence of the piece and returns the kind of a span that covers it whole.
    // For "42" that is offsets 8 to 10. A piece that no single span covers gives -1.
    auto kind_at = [&](std::string_view piece) -> int {
        const std::size_t at = code.find(piece);
        for (const auto& s : spans)
            if (s.start <= at && at + piece.size() <= s.end)
                return s.kind;
        return -1;
    };
    EXPECT_EQ(kind_at("int"), static_cast<int>(TokenKind::Keyword));
    EXPECT_EQ(kind_at("42"), static_cast<int>(TokenKind::Number));
    EXPECT_EQ(kind_at("// note"), static_cast<int>(TokenKind::Comment));
    // Plain text gets no span, so the name between its two spaces stays uncoloured.
    EXPECT_EQ(kind_at(" x "), -1);
}

} // namespace
