// The set's lookups and definitions, the limits that keep text from outside
// from stalling the caller, and the scope operations of a line.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "highlight/highlight.hpp"

namespace {

// Checks how grammars are found and refused, which lines the parser rejects, and which scopes and
// spans come out for known text. Tests with a grammar of their own build a set through
// builtin_with, while the others share the one from builtin. Operations are checked by replaying
// them onto a ScopeStack, and that stack must go along with its ParseState from line to line
// because operations only describe changes.
highlight::SyntaxSet builtin_with(std::initializer_list<std::string_view> extra) {
    auto b = highlight::SyntaxSetBuilder::builtin();
    for (std::string_view json : extra)
        EXPECT_TRUE(b.add(json).ok()) << json;
    return std::move(b).build();
}

// Built on first use and then shared by the tests as a constant, so syntax pointers taken from it
// stay valid until the program ends.
const highlight::SyntaxSet& builtin() {
    static const highlight::SyntaxSet set = builtin_with({highlight::own_powershell_grammar()});
    return set;
}

TEST(SyntaxSet, FindsByTokenNameAndFirstLine) {
    const highlight::SyntaxSet& set = builtin();
    struct Case {
        const char* token;
        const char* scope; // nullptr: none
    };
    const Case by_token[] = {
        {"cpp", "source.cpp"},          // the package's name
        {"c++", "source.cpp"},          // an alias
        {"py", "source.python"},        // an alias
        {"js", "source.js"},
        {"sh", "source.shell"},
        {"cs", "source.cs"},
        {"ts", "source.ts"},
        {"rs", "source.rust"},
        {"json", "source.json"},
        {"ps1", "source.powershell"},   // the own grammar's file types
        {"psd1", "source.powershell"},
        {"hx", "source.hx"},            // a grammar's own file types
        {"CPP", nullptr},               // exact
        {"yaml", nullptr},              // no licence stated: left out
        {"yml", nullptr},
        {"nginx", nullptr},             // GPL: left out
        {"terraform", nullptr},         // MPL: left out
        {"", nullptr},
    };
    for (const Case& c : by_token) {
        TEST_ROW(by_token, c);
        const highlight::Syntax* s = set.find_by_token(c.token);
        // A missing syntax is compared as the text "none", so a failed row prints readable names
        // and no null pointer is followed.
        EXPECT_EQ(s ? s->scope() : std::string("none"), c.scope ? c.scope : "none") << c.token;
    }
    // Names and tokens are separate keys: "C++" is the display name, while "c++" finds the same
    // grammar only as a token.
    ASSERT_NE(set.find_by_name("C++"), nullptr);
    EXPECT_EQ(set.find_by_name("C++")->scope(), "source.cpp");
    EXPECT_EQ(set.find_by_name("PowerShell")->scope(), "source.powershell");
    EXPECT_EQ(set.find_by_name("c++"), nullptr);
    // The package's PowerShell grammar is not shipped beside ours.
    int powershells = 0;
    // Each comparison adds 0 or 1, so the sum is the number of grammars with that scope.
    for (std::size_t i = 0; i < set.size(); ++i)
        powershells += set.at(i).scope() == "source.powershell";
    EXPECT_EQ(powershells, 1);

    // The text goes on after the first line, so the lookup must cope with more than the shebang
    // itself.
    const highlight::Syntax* shebang = set.find_by_first_line("#!/usr/bin/env pwsh\nGet-Date\n");
    ASSERT_NE(shebang, nullptr);
    EXPECT_EQ(shebang->scope(), "source.powershell");
    EXPECT_EQ(set.find_by_first_line("int main() {}\n"), nullptr);
    // The bytes 0xff and 0xfe cannot occur in UTF-8; such input must give no match rather than a
    // failure.
    EXPECT_EQ(set.find_by_first_line("\xff\xfe not text"), nullptr);
}

TEST(SyntaxSet, NoticesShipWithTheGrammars) {
    const std::string notices = highlight::embedded_notices();
    EXPECT_NE(notices.find("MIT License"), std::string::npos);
    EXPECT_NE(notices.find("THIRD-PARTY SOFTWARE NOTICES"), std::string::npos);
}

TEST(SyntaxSetBuilder, RefusesBrokenDefinitionsAndReplacesByScope) {
    auto b = highlight::SyntaxSetBuilder::builtin();
    EXPECT_EQ(b.add("{").error(), highlight::DefinitionError::NotJson);
    // Valid JSON, but not an object, and reported with the same error as text that does not parse.
    EXPECT_EQ(b.add("[]").error(), highlight::DefinitionError::NotJson);
    // The pattern list is empty here too, yet the missing scope name is what gets reported.
    EXPECT_EQ(b.add(R"({"patterns": []})").error(), highlight::DefinitionError::NoScopeName);
    EXPECT_EQ(b.add(R"({"scopeName": "source.x"})").error(), highlight::DefinitionError::NoPatterns);
    // Uses the scope of a built-in grammar on purpose: adding it must replace that grammar instead
    // of standing beside it.
    ASSERT_TRUE(b.add(R"({"name": "mine", "displayName": "Mine", "scopeName": "source.cpp",
                         "fileTypes": [".mine"], "patterns": [{"match": "x", "name": "x.mine"}]})")
                    .ok());
    const highlight::SyntaxSet set = std::move(b).build();
    const highlight::Syntax* s = set.find_by_token("mine");
    ASSERT_NE(s, nullptr);
    // The same pointer from both lookups shows that the token and the scope lead to one entry.
    EXPECT_EQ(s, set.find_by_scope("source.cpp"));
    EXPECT_EQ(s->name(), "Mine");
    // The display name belonged to the replaced grammar and has to disappear with it.
    EXPECT_EQ(set.find_by_name("C++"), nullptr);
}

// Scopes in force at each byte of one line, outermost first, joined by " ".
std::vector<std::string> scopes_per_byte(highlight::ScopeStack& stack, std::string_view line,
                                         const std::vector<highlight::ScopeOp>& ops) {
    // Replays the operations onto the caller's stack and notes the joined scopes for each byte.
    // Pushing a at 0 and b at 2 on a line of four bytes gives "a" for bytes 0 and 1 and "a b" for
    // bytes 2 and 3. The stack is left as it stands at the line's end, ready for the next line.
    std::vector<std::string> out(line.size());
    std::size_t prev = 0;
    auto fill = [&](std::size_t to) {
        std::string joined;
        for (const auto& s : stack.scopes())
            joined += (joined.empty() ? "" : " ") + s;
        // An operation may lie beyond the given text, as when the parsed line had a "\n" that the
        // text here leaves out, so the range is cut to the output's size.
        for (std::size_t i = prev; i < std::min(to, out.size()); ++i)
            out[i] = joined;
    };
    for (const auto& op : ops) {
        TEST_ROW(ops, op);
        // The bytes before an operation still belong to the old scopes, so they are filled before
        // it is applied.
        fill(op.offset);
        prev = op.offset;
        stack.apply(op);
    }
    fill(out.size());
    return out;
}

// Each rule serves one test condition: heavy backtracking, plain digits, an end pattern that
// depends on the begin match, and a pattern that does not compile. The here-document includes
// $self, so the slow pattern is also tried inside it. The broken pattern sits within brackets and
// is needed only once a "[" has been matched.
constexpr std::string_view kTestGrammar = R"json({
  "name": "t", "scopeName": "source.t",
  "patterns": [
    {"match": "(a|aa)+$", "name": "slow.t"},
    {"match": "\\d+", "name": "constant.numeric.t"},
    {"begin": "<<(\\w+)", "end": "^\\1$", "name": "string.heredoc.t", "patterns": [{"include": "$self"}]},
    {"begin": "\\[", "end": "\\]", "name": "meta.list.t", "patterns": [{"match": "(?<bad"}]}
  ]})json";

TEST(ParseState, TextFromOutsideCannotStallTheParser) {
    const highlight::SyntaxSet set = builtin_with({kTestGrammar});
    const highlight::Syntax* t = set.find_by_scope("source.t");
    ASSERT_NE(t, nullptr);

    struct Case {
        std::string line;
        std::optional<highlight::ParseError> error;
    };
    // The slow pattern can split 40 letters into ones and twos in 165580141 ways, and the "b"
    // makes each of them fail at "$". The two rows around kMaxLineBytes pin the limit itself as
    // accepted and one byte more as refused. In the UTF-8 row, 0xc3 starts a two-byte character
    // that 0x28 cannot complete.
    const Case cases[] = {
        // backtracking that never ends in practice hits the retry limit
        {std::string(40, 'a') + "b\n", highlight::ParseError::SearchLimit},
        {std::string(highlight::kMaxLineBytes + 1, '1'), highlight::ParseError::LineTooLong},
        {"1 \xc3\x28 2\n", highlight::ParseError::BadPattern}, // not UTF-8
        {std::string(highlight::kMaxLineBytes, '1'), std::nullopt},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        // A new state for each row, so no row depends on what the one before left open.
        highlight::ParseState state(*t);
        auto opened = state.parse_line("<<END\n"); // inside a here-document
        ASSERT_TRUE(opened.ok());
        auto r = state.parse_line(c.line);
        EXPECT_EQ(r.ok(), !c.error) << c.line.substr(0, 20);
        if (c.error && !r.ok()) {
            EXPECT_EQ(r.error(), *c.error) << c.line.substr(0, 20);
        }
        // a failed line leaves the state as it was: the here-document
        // still ends at its own end line
        auto end = state.parse_line("END\n");
        ASSERT_TRUE(end.ok());
        ASSERT_FALSE(end->empty());
        // The last operation being a pop shows that the end pattern "^END$" was still the one in
        // force after the line under test.
        EXPECT_EQ(end->back().kind, highlight::ScopeOp::Kind::Pop);
    }
}

TEST(ParseState, PatternTheEngineRefusesFailsOnlyTheLinesThatReachIt) {
    // The refused pattern lives inside brackets.
    const highlight::SyntaxSet set = builtin_with({kTestGrammar});
    highlight::ParseState state(*set.find_by_scope("source.t"));
    highlight::ScopeStack stack;
    // The digit matches first; then "[" opens the list rule, and the next search needs the pattern
    // that cannot be compiled.
    auto first = state.parse_line("1 [2]\n");
    ASSERT_FALSE(first.ok());
    EXPECT_EQ(first.error(), highlight::ParseError::BadPattern);
    auto second = state.parse_line("12\n");
    ASSERT_TRUE(second.ok());
    // The root scope appears here although this is the second line: the failed line gave no
    // operations, so this one has to push "source.t" itself. It also shows that the bracket rule
    // did not stay open.
    EXPECT_EQ(scopes_per_byte(stack, "12", *second),
              (std::vector<std::string>{"source.t constant.numeric.t", "source.t constant.numeric.t"}));
}

// Lines are searched with their "\n", so \z (the very end of the text)
// never matches inside one; an escaped backslash before "z" is a plain
// backslash, and a pattern may end in a backslash escape.
TEST(ParseState, EndOfTextAnchorAndEscapedBackslashes) {
    // The raw string keeps JSON's own escapes, so "\\\\z" reaches the engine as \\z, a literal
    // backslash followed by the letter z.
    constexpr std::string_view grammar = R"json({
      "name": "z", "scopeName": "source.z",
      "patterns": [
        {"match": "q\\n\\z", "name": "never.z"},
        {"match": "\\\\z", "name": "slash.z"},
        {"match": "k\\n", "name": "kay.z"}
      ]})json";
    const highlight::SyntaxSet set = builtin_with({grammar});
    struct Case {
        const char* line;
        std::vector<std::string> scopes; // per byte of the line without its "\n"
    };
    // The last row has no "\n" of its own, yet "k\n" matches because the parser adds one. Its "z"
    // stays plain since no backslash stands before it.
    const Case cases[] = {
        {"q", {"source.z"}},
        {"q\n", {"source.z"}},
        {"\\z", {"source.z slash.z", "source.z slash.z"}},
        {"zk", {"source.z", "source.z kay.z"}},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        highlight::ParseState state(*set.find_by_scope("source.z"));
        highlight::ScopeStack stack;
        const std::string_view line(c.line);
        auto ops = state.parse_line(line);
        ASSERT_TRUE(ops.ok()) << c.line;
        // Without a "\n", find returns npos and substr keeps the whole line.
        const std::string_view visible = line.substr(0, line.find('\n'));
        EXPECT_EQ(scopes_per_byte(stack, visible, *ops), c.scopes) << c.line;
    }
}

TEST(ParseState, OperationsCarryTheStackAcrossLines) {
    const highlight::SyntaxSet& set = builtin();
    highlight::ParseState state(*set.find_by_token("cpp"));
    highlight::ScopeStack stack;
    const std::string lines[] = {"/* one\n", "two */ int\n"};
    auto a = state.parse_line(lines[0]);
    ASSERT_TRUE(a.ok());
    // The same stack goes into both calls. The second line's operations do not push the comment
    // again, so a fresh stack would give the wrong scopes.
    const auto first = scopes_per_byte(stack, lines[0], *a);
    EXPECT_EQ(first[0], "source.cpp comment.block.cpp punctuation.definition.comment.begin.cpp");
    EXPECT_EQ(first[3], "source.cpp comment.block.cpp");
    auto b = state.parse_line(lines[1]);
    ASSERT_TRUE(b.ok());
    const auto second = scopes_per_byte(stack, lines[1], *b);
    EXPECT_EQ(second[0], "source.cpp comment.block.cpp");
    // Byte 4 is the "*" that closes the comment; byte 8 below is the "n" of "int", already outside
    // it.
    EXPECT_EQ(second[4], "source.cpp comment.block.cpp punctuation.definition.comment.end.cpp");
    EXPECT_EQ(second[8], "source.cpp storage.type.primitive.cpp storage.type.built-in.primitive.cpp");
}

TEST(Scope, SelectorsAreReadAtomByAtom) {
    // Empty atoms at the front, in the middle or at the end are refused, and so is white space
    // within a selector.
    for (const char* bad : {"", ".", "a..b", "a.", ".a", "a b", "a\tb"})
        EXPECT_FALSE(highlight::Scope::parse(bad).has_value()) << bad;
    const auto kw = highlight::Scope::parse("keyword");
    ASSERT_TRUE(kw.has_value());
    EXPECT_TRUE(kw->is_prefix_of("keyword"));
    EXPECT_TRUE(kw->is_prefix_of("keyword.control.cpp"));
    // Prefixes go by whole atoms: "keywords" begins with the same letters but is a different atom.
    EXPECT_FALSE(kw->is_prefix_of("keywords"));
    EXPECT_FALSE(kw->is_prefix_of("key"));
}

TEST(HighlightText, TouchingPiecesOfOneClassJoin) {
    const highlight::SyntaxSet& set = builtin();
    std::vector<highlight::ClassRow<std::uint8_t>> table{{*highlight::Scope::parse("comment"), 2},
                                                         {*highlight::Scope::parse("string"), 1}};
    const std::string code = "// a\n// b\nx = \"s\\n\";\n";
    const auto spans = highlight::highlight_text(*set.find_by_token("js"), code, table);
    // Spans are half-open offsets into the whole text. The first comment covers 0 to 4 and the
    // second starts at 5, so the uncoloured newline at 4 keeps two spans of the same class apart.
    ASSERT_EQ(spans.size(), 3u);
    // "//" and the comment's text: one span per line
    EXPECT_EQ(spans[0], (highlight::Span{0, 4, 2}));
    EXPECT_EQ(spans[1], (highlight::Span{5, 9, 2}));
    // the quotes, the text and the escape: one span
    EXPECT_EQ(code.substr(spans[2].start, spans[2].end - spans[2].start), "\"s\\n\"");
    EXPECT_EQ(spans[2].kind, 1);
}

// The spans must give every byte the class that the table gives the scopes
// in force there, also where an outer and an inner scope are both selected
// (the inner one decides) and where a scope no selector selects sits inside
// one that is selected.
TEST(HighlightText, EveryByteHasTheClassOfItsScopes) {
    const highlight::SyntaxSet& set = builtin();
    std::vector<highlight::ClassRow<std::uint8_t>> table;
    // The rows overlap on purpose, such as "meta" with "meta.function". "keyword" has class 0,
    // which must stay distinct from having no class.
    const std::pair<const char*, std::uint8_t> rows[] = {
        {"meta.function", 5}, {"string", 1}, {"comment", 2}, {"constant.numeric", 3},
        {"keyword", 0},       {"meta", 6},   {"punctuation.definition.string", 7}};
    for (const auto& [sel, kind] : rows)
        table.push_back({*highlight::Scope::parse(sel), kind});
    const std::string code =
        "int f(int a) { return a + 1; } // done\n"
        "const char* s = \"x\\ty\"; /* block\n still */ auto g = [](auto v) { return v * 2.5; };\n"
        "template <typename T> struct Box { T v; };\n";
    const highlight::Syntax* cpp = set.find_by_token("cpp");
    ASSERT_NE(cpp, nullptr);

    // Held as int so that -1 can mean no class; an 8-bit class has no value to spare for that.
    std::vector<int> expected(code.size(), -1);
    highlight::ParseState state(*cpp);
    highlight::ScopeStack stack;
    std::size_t at = 0;
    while (at < code.size()) {
        // Needs the code to end in "\n": on a last line without one, npos + 1 would wrap to 0.
        const std::size_t end = code.find('\n', at) + 1;
        const auto ops = state.parse_line(std::string_view(code).substr(at, end - at));
        ASSERT_TRUE(ops.ok());
        std::size_t prev = at;
        auto fill = [&](std::size_t to) {
            // Looked up once per stretch, since the stack does not change between two operations.
            const auto kind = highlight::class_of(stack.scopes(), table);
            for (std::size_t i = prev; i < to; ++i)
                expected[i] = kind ? *kind : -1;
        };
        for (const auto& op : *ops) {
            // Operation offsets count from the line's start, so the line's own offset is added to
            // reach a place in the whole text.
            fill(at + op.offset);
            prev = at + op.offset;
            stack.apply(op);
        }
        fill(end);
        at = end;
    }
    std::vector<int> got(code.size(), -1);
    // Bytes outside every span keep -1, so a missing span shows up as clearly as a wrong class.
    for (const highlight::Span& s : highlight::highlight_text(*cpp, code, table))
        for (std::size_t i = s.start; i < s.end; ++i)
            got[i] = s.kind;
    for (std::size_t i = 0; i < code.size(); ++i)
        EXPECT_EQ(got[i], expected[i]) << "byte " << i << " '" << code[i] << "'";
    // the table's rows all take part
    for (int kind : {0, 1, 2, 3, 5, 6, 7})
        EXPECT_NE(std::find(expected.begin(), expected.end(), kind), expected.end()) << kind;
}

} // namespace
