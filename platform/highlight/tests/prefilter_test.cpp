// The literal test that lets the tokenizer skip patterns must never skip a
// pattern that matches: every pattern of the grammars the fixtures use is
// checked against every fixture line with Oniguruma itself.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>
// The test framework brings the C library's regex_t and re_registers;
// Oniguruma's own names stay out of their way.
#define ONIG_ESCAPE_REGEX_T_COLLISION
#define re_registers onig_re_registers
#include <oniguruma.h>
#undef re_registers

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "jsonkit/read.hpp"
#include "prefilter.hpp"

namespace {

// Whether Oniguruma finds the pattern anywhere in the text (nullopt: the
// pattern does not compile).
std::optional<bool> onig_finds(const std::string& pattern, const std::string& text) {
    static const bool ready = [] {
        OnigEncoding enc = ONIG_ENCODING_UTF8;
        return onig_initialize(&enc, 1) == ONIG_NORMAL;
    }();
    (void)ready;
    OnigRegex re = nullptr;
    OnigErrorInfo info;
    const auto* p = reinterpret_cast<const OnigUChar*>(pattern.data());
    if (onig_new(&re, p, p + pattern.size(), ONIG_OPTION_CAPTURE_GROUP, ONIG_ENCODING_UTF8,
                 ONIG_SYNTAX_DEFAULT, &info) != ONIG_NORMAL)
        return std::nullopt;
    const auto* s = reinterpret_cast<const OnigUChar*>(text.data());
    OnigRegion* region = onig_region_new();
    const int r = onig_search(re, s, s + text.size(), s, s + text.size(), region, ONIG_OPTION_NONE);
    onig_region_free(region, 1);
    onig_free(re);
    return r >= 0;
}

// Where Oniguruma's matches of the pattern start in the text, each searched
// for from just after the last (empty when the pattern does not compile).
std::vector<std::size_t> onig_starts(const std::string& pattern, const std::string& text) {
    OnigRegex re = nullptr;
    OnigErrorInfo info;
    const auto* p = reinterpret_cast<const OnigUChar*>(pattern.data());
    if (onig_new(&re, p, p + pattern.size(), ONIG_OPTION_CAPTURE_GROUP, ONIG_ENCODING_UTF8,
                 ONIG_SYNTAX_DEFAULT, &info) != ONIG_NORMAL)
        return {};
    std::vector<std::size_t> out;
    const auto* s = reinterpret_cast<const OnigUChar*>(text.data());
    OnigRegion* region = onig_region_new();
    for (std::size_t from = 0; from <= text.size();) {
        const int r = onig_search(re, s, s + text.size(), s + from, s + text.size(), region, ONIG_OPTION_NONE);
        if (r < 0)
            break;
        out.push_back(static_cast<std::size_t>(r));
        from = static_cast<std::size_t>(r) + 1;
    }
    onig_region_free(region, 1);
    onig_free(re);
    return out;
}

// Where and how the compiled pattern matches when tried at each place of
// the text: the groups' offsets (empty for no match), one entry a place.
std::vector<std::vector<int>> matches_at_each_place(OnigRegex re, const std::string& text) {
    std::vector<std::vector<int>> out;
    const auto* s = reinterpret_cast<const OnigUChar*>(text.data());
    OnigRegion* region = onig_region_new();
    for (std::size_t at = 0; at <= text.size(); ++at) {
        std::vector<int> groups;
        const int r = onig_match(re, s, s + text.size(), s + at, region, ONIG_OPTION_NONE);
        if (r >= 0)
            for (int g = 0; g < region->num_regs; ++g) {
                groups.push_back(region->beg[g]);
                groups.push_back(region->end[g]);
            }
        else if (r != ONIG_MISMATCH)
            groups.push_back(r); // an error: the same one is expected
        out.push_back(std::move(groups));
    }
    onig_region_free(region, 1);
    return out;
}

OnigRegex compiled(const std::string& pattern) {
    OnigRegex re = nullptr;
    OnigErrorInfo info;
    const auto* p = reinterpret_cast<const OnigUChar*>(pattern.data());
    if (onig_new(&re, p, p + pattern.size(), ONIG_OPTION_CAPTURE_GROUP, ONIG_ENCODING_UTF8,
                 ONIG_SYNTAX_DEFAULT, &info) != ONIG_NORMAL)
        return nullptr;
    return re;
}

TEST(Prefilter, RequiredTextsOfPatterns) {
    struct Case {
        const char* pattern;
        std::vector<std::string> texts; // empty: nothing required
    };
    const Case cases[] = {
        {"abc", {"abc"}},
        {"if|else", {"else", "if"}},
        {"\\bfor\\b\\s*\\(", {"for"}},
        {"a(?=bc)", {"bc"}},           // a look-ahead's text is in the line too
        {"(?<!x)y", {"y"}},            // a negative one tells nothing
        {"(([%+]|(\\*(?!\\w)))(?!=))|(-(?!>))|(/(?!/))", {"%", "*", "+", "-", "/"}},
        {"[({]", {"(", "{"}},
        {"x?y*", {}},                  // may match empty text
        {"ab+c", {"ab"}},
        {"\\s+{0,1}(->)", {"->"}},     // a quantifier on a quantifier
        {"(?i)select", {}},            // case folding: not followed
        {"\\x41bc", {"bc"}},
        {"\\1abc", {"abc"}},
        {"[]a]", {}},
        {"a|", {}},
        {"(?<name>ab)c", {"abc"}},
        {"(\\()(\\*)\\s*(x)", {"(*"}},  // groups of one text join their neighbours
        {"(?:ab|c)d", {"d"}},
        {"(?:ab)+c", {"ab"}},
        {"(?:a\\b)c", {"a"}},          // an anchor inside breaks the text
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        const auto got = highlight::required_texts(c.pattern);
        EXPECT_EQ(got.value_or(std::vector<std::string>{}), c.texts) << c.pattern;
    }
}

TEST(Prefilter, FirstBytesOfPatterns) {
    struct Case {
        const char* pattern;
        const char* bytes; // nullptr: any place may start a match
    };
    const Case cases[] = {
        {"\\b(if|else)\\b", "ei"},
        {"(?<=\\W)x?[a-c]", "abcx"},
        {"(?=q)(?!r)z+", "z"},          // look-arounds take nothing
        {"^\\G#|[-+]|\\[\\]", "#+-["},
        {"[x-z_]", "_xyz"},
        {"[,;\\[]", ",;["},             // an escaped '[' is a member, not a class
        {"a\\h{4}|(?<n>b)\\k<n>", "ab"},   // read on past escapes it does not follow
        {"x*", nullptr},                // may match empty text
        {"a|", nullptr},
        {"\\Kab", nullptr},             // \K moves the start
        {"(?i)ab", nullptr},            // case folding
        {"[^a]", nullptr},
        {"[\\1a]", nullptr},            // an octal escape, not the digit
        {"\\1a", nullptr},
        {".a", nullptr},
        {"(?#note)a", nullptr},
        {"[]a]", nullptr},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        const auto got = highlight::first_bytes(c.pattern);
        if (!c.bytes) {
            EXPECT_FALSE(got.has_value()) << c.pattern;
            continue;
        }
        std::bitset<256> want;
        for (const char* b = c.bytes; *b; ++b)
            want.set(static_cast<unsigned char>(*b));
        EXPECT_EQ(got.value_or(std::bitset<256>{}), want) << c.pattern;
    }
    // \s takes the first bytes of longer characters too.
    const auto space = highlight::first_bytes("(?:\\s*+)?;");
    ASSERT_TRUE(space);
    EXPECT_TRUE(space->test(' ') && space->test('\t') && space->test(0xC2) && space->test(';'));
    EXPECT_FALSE(space->test('a'));
}

TEST(Prefilter, QuickerFormsOfPatterns) {
    const std::pair<const char*, const char*> cases[] = {
        // Words share their beginnings; words that begin one another keep
        // their order, a word met again goes.
        {"(?:if|else|elif|end)\\b", "(?:e(?:l(?:if|se)|nd)|if)\\b"},
        {"(ab|a|abc|b)", "(a(?:b||bc)|b)"},
        {"(?!(?:const|static|const|extern))", "(?!(?:const|extern|static))"},
        {"(?:do|if|or|in)", "(?:do|i(?:f|n)|or)"}, // no two of them match at one place
        {"a|b|c", "a|b|c"}, // too few to be worth it
        // Neighbouring tests of the place only go atomic.
        {"(\\s++|(?<=\\W)|(?=\\W)|^|\\n?$|\\A|\\Z)x", "(\\s++|(?>(?<=\\W)|(?=\\W)|^)|\\n?$|(?>\\A|\\Z))x"},
        {"(?:(?=(a))|(?=b)|x)", "(?:(?=(a))|(?=b)|x)"},     // a look-ahead that captures
        {"(?:\\b|\\B+|$)", "(?:\\b|\\B+|$)"},            // a repeated anchor
        {"(?:\\b|(?!\\w)|c)", "(?:(?>\\b|(?!\\w))|c)"},
        // What the reader does not follow stays as written.
        {"(?i)(?:ab|ac|ad|ae)", "(?i)(?:ab|ac|ad|ae)"},
        {"(?:ab|ac|ad|ae)[]x]", "(?:a(?:b|c|d|e))[]x]"}, // a ']' first in a class is a member
        {"(?(1)ab|ac|ad|ae)", "(?(1)ab|ac|ad|ae)"},
        {"(?:ab|ac|ad|ae){", "(?:ab|ac|ad|ae){"},
        {"(?:ab|ac|ad|ae", "(?:ab|ac|ad|ae"},
        // Escapes and classes are copied; they are not word letters.
        {"(?:\\x41b|ac|ad|ae)", "(?:\\x41b|ac|ad|ae)"},
        {"(?:a[b]|ac|ad|ae)\\k<n>\\p{Alpha}", "(?:a[b]|ac|ad|ae)\\k<n>\\p{Alpha}"},
        {"(?<n>ab|ac|ad|ae)+?\\g<n>", "(?<n>a(?:b|c|d|e))+?\\g<n>"},
    };
    for (const auto& [pattern, want] : cases)
        EXPECT_EQ(highlight::quicker_form(pattern), want) << pattern;
}

// The places of the line where a match may start, as the lead-in tells.
std::vector<std::size_t> allowed_places(const highlight::LeadIn& lead, const std::string& line) {
    std::vector<std::size_t> out;
    for (std::size_t at = 0; at <= line.size(); ++at)
        if (lead.allows(line, at))
            out.push_back(at);
    std::vector<std::uint32_t> in_one_go; // the same, worked out in one go
    lead.places(line, 0, in_one_go);
    EXPECT_EQ(std::vector<std::size_t>(in_one_go.begin(), in_one_go.end()), out) << line;
    return out;
}

TEST(Prefilter, LeadInsOfPatterns) {
    struct Case {
        const char* pattern;
        const char* line;
        std::vector<std::size_t> allowed; // places a match may start at
    };
    const Case cases[] = {
        // Letters and spaces, then "." or "->".
        {"(?:[a-z]+|(?<=\\)))\\s*(?:\\.|->)\\w+", "ab.c x ->d (e).f", {0, 1, 2, 3, 4, 5, 6, 7, 14}},
        // A comment may hold anything: a place may lead to the start of one.
        {"\\s*+(?:/\\*.*?\\*/)?\\s*(for)\\b", "  for x", {0, 1, 2}},
        {"\\s*+(?:/\\*.*?\\*/)?\\s*(for)\\b", "x /**/for", {1, 2, 6}},
        {"(ab)+c", "xabab", {1, 3}},
        {"(?:x?y|z)w", "xyzw", {0, 1, 2}},
        {"\\s*(?=\\()", "a (b", {1, 2}},       // a look-ahead's text counts
        {"(?=ab)", "xab", {1}},
        {"\\s*/\\*.*", "a b", {}},             // needs a comment: none here
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        const auto lead = highlight::lead_in(c.pattern);
        ASSERT_TRUE(lead) << c.pattern;
        EXPECT_EQ(allowed_places(*lead, c.line), c.allowed) << c.pattern;
    }
    // What cannot be told.
    for (const char* pattern : {"x*", ".*", "(?i)ab", "\\Kab", "(?:.|a)*", "\\1", "[^a]b"})
        EXPECT_FALSE(highlight::lead_in(pattern)) << pattern;
}

// Word lists made up to share beginnings, repeat words and hold words that
// begin one another, next to tests of the place: the quicker form matches
// as written at every place of texts made of the same letters.
TEST(Prefilter, QuickerFormsOfMadeUpListsMatchAsWritten) {
    const char* words[] = {"a", "ab", "abc", "b", "ba", "bab", "c", "ca", "abd", "bb"};
    const char* places[] = {"\\b", "(?=a)", "(?<=b)", "^", "$", "(?!c)"};
    const char* texts[] = {"abcabdbab", "ab ba cab", "c abc b\n", "bbabababc", "a\nb\nabd"};
    std::uint32_t seed = 7;
    auto next = [&](std::uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    std::size_t rewritten = 0;
    for (int round = 0; round < 300; ++round) {
        std::string pattern = "(";
        const std::uint32_t count = 4 + next(6);
        for (std::uint32_t k = 0; k < count; ++k) {
            if (k > 0)
                pattern += '|';
            pattern += words[next(std::size(words))];
        }
        pattern += ")(";
        for (std::uint32_t k = 0, n = 1 + next(4); k < n; ++k) {
            if (k > 0)
                pattern += '|';
            pattern += next(3) == 0 ? std::string(words[next(std::size(words))]) : places[next(std::size(places))];
        }
        pattern += next(2) ? ")c?" : ")";
        const std::string quicker = highlight::quicker_form(pattern);
        rewritten += quicker != pattern;
        OnigRegex as_written = compiled(pattern);
        OnigRegex re = compiled(quicker);
        ASSERT_TRUE(as_written && re) << pattern << "\n  ->  " << quicker;
        for (const char* text : texts)
            EXPECT_EQ(matches_at_each_place(as_written, text), matches_at_each_place(re, text))
                << "  pattern: " << pattern << "\n  rewritten: " << quicker << "\n  text: " << text;
        onig_free(as_written);
        onig_free(re);
    }
    EXPECT_GT(rewritten, 0u);
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void collect_patterns(const jsonkit::Value& v, std::vector<std::string>& out) {
    if (const jsonkit::Object* o = v.as_object()) {
        for (const auto& [key, value] : *o) {
            if ((key == "match" || key == "begin" || key == "end" || key == "while") && value.as_string())
                out.push_back(value.get_string());
            else
                collect_patterns(value, out);
        }
    } else if (const jsonkit::Array* a = v.as_array()) {
        for (const jsonkit::Value& e : *a)
            collect_patterns(e, out);
    }
}

// The patterns of each grammar the fixtures use, with the fixture's lines
// (each with its newline).
struct GrammarLines {
    const char* fixture;
    std::vector<std::string> patterns;
    std::vector<std::string> lines;
};

// Empty when the folders are not given (the test runs outside ctest).
std::vector<GrammarLines> fixture_grammars() {
    const char* grammars = std::getenv("HIGHLIGHT_GRAMMARS");
    const char* fixtures = std::getenv("HIGHLIGHT_FIXTURES");
    if (!grammars || !fixtures)
        return {};
    const std::pair<const char*, const char*> pairs[] = {
        {"cpp", "sample.cpp"}, {"python", "sample.py"},  {"javascript", "sample.js"},
        {"rust", "sample.rs"}, {"shellscript", "sample.sh"}, {"html", "sample.html"},
        {"css", "sample.css"}, {"markdown", "sample.md"}, {"csharp", "sample.cs"},
        {"go", "sample.go"},   {"sql", "sample.sql"},     {"typescript", "sample.ts"},
    };
    std::vector<GrammarLines> out;
    for (const auto& [grammar, fixture] : pairs) {
        auto tree = jsonkit::parse(read_file(std::filesystem::path(grammars) / "grammars" / (std::string(grammar) + ".json")));
        EXPECT_TRUE(tree.ok()) << grammar;
        if (!tree.ok())
            continue;
        GrammarLines g{fixture, {}, {}};
        collect_patterns(*tree, g.patterns);
        const std::string text = read_file(std::filesystem::path(fixtures) / fixture);
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t nl = text.find('\n', at);
            const std::size_t end = nl == std::string::npos ? text.size() : nl + 1;
            g.lines.push_back(text.substr(at, end - at));
            at = end;
        }
        out.push_back(std::move(g));
    }
    return out;
}

// Tests over every pattern of the fixtures' grammars, tried on the
// fixtures' lines; skipped when the folders are not given.
class GrammarWide : public ::testing::Test {
protected:
    void SetUp() override {
        grammars = fixture_grammars();
        if (grammars.empty())
            GTEST_SKIP() << "run through ctest: the grammar and fixture folders come from its environment";
    }
    std::vector<GrammarLines> grammars;
};

TEST_F(GrammarWide, NeverSkipsAPatternThatMatches) {
    std::size_t checked = 0;
    for (const GrammarLines& g : grammars) {
        SCOPED_TRACE(g.fixture);
        const auto& patterns = g.patterns;
        const auto& lines = g.lines;
        for (const std::string& pattern : patterns) {
            if (const auto first = highlight::first_bytes(pattern)) {
                for (const std::string& line : lines)
                    for (std::size_t at : onig_starts(pattern, line)) {
                        ++checked;
                        EXPECT_TRUE(at < line.size() && first->test(static_cast<unsigned char>(line[at])))
                            << "a match starts with a byte left out\n  pattern: " << pattern
                            << "\n  line: " << line << "  at: " << at;
                    }
            }
            const auto texts = highlight::required_texts(pattern);
            if (!texts)
                continue;
            const highlight::NeededTexts needed(*texts);
            for (const std::string& line : lines) {
                highlight::TextPairs pairs;
                pairs.index(line);
                EXPECT_EQ(needed.last_start(line, &pairs), highlight::last_start(*texts, line)) << pattern;
                if (highlight::may_match(*texts, line))
                    continue;
                ++checked;
                EXPECT_NE(onig_finds(pattern, line), std::optional<bool>(true))
                    << "skipped a pattern that matches\n  pattern: " << pattern << "\n  line: " << line;
            }
        }
    }
    EXPECT_GT(checked, 0u);
}

// The rewritten patterns match at the same places with the same groups as
// the patterns as written, for every pattern of the fixtures' grammars
// tried at every place of every fixture line.
TEST_F(GrammarWide, QuickerFormsMatchAsWritten) {
    std::size_t rewritten = 0;
    for (const GrammarLines& g : grammars) {
        SCOPED_TRACE(g.fixture);
        for (const std::string& pattern : g.patterns) {
            const std::string quicker = highlight::quicker_form(pattern);
            if (quicker == pattern)
                continue;
            ++rewritten;
            OnigRegex as_written = compiled(pattern);
            OnigRegex re = compiled(quicker);
            EXPECT_EQ(as_written == nullptr, re == nullptr) << pattern << "\n  ->  " << quicker;
            if (as_written && re) {
                EXPECT_EQ(onig_number_of_captures(as_written), onig_number_of_captures(re)) << pattern;
                for (const std::string& line : g.lines)
                    EXPECT_EQ(matches_at_each_place(as_written, line), matches_at_each_place(re, line))
                        << "  pattern: " << pattern << "\n  rewritten: " << quicker << "\n  line: " << line;
            }
            if (as_written)
                onig_free(as_written);
            if (re)
                onig_free(re);
        }
    }
    EXPECT_GT(rewritten, 0u);
}

// Where a pattern's lead-in says no match starts, none does: every pattern
// of the fixtures' grammars tried at every place of every fixture line.
TEST_F(GrammarWide, LeadInsHoldWhereMatchesStart) {
    std::size_t checked = 0;
    for (const GrammarLines& g : grammars) {
        SCOPED_TRACE(g.fixture);
        for (const std::string& pattern : g.patterns) {
            const auto lead = highlight::lead_in(pattern);
            if (!lead)
                continue;
            OnigRegex re = compiled(pattern);
            if (!re)
                continue;
            for (const std::string& line : g.lines) {
                const auto allowed = allowed_places(*lead, line);
                const auto matches = matches_at_each_place(re, line);
                for (std::size_t at = 0; at < matches.size(); ++at) {
                    if (matches[at].empty() || matches[at].size() == 1)
                        continue; // no match there (or an error)
                    ++checked;
                    EXPECT_TRUE(std::binary_search(allowed.begin(), allowed.end(), at))
                        << "a match starts where its lead-in said none could\n  pattern: " << pattern
                        << "\n  line: " << line << "  at: " << at;
                }
            }
            onig_free(re);
        }
    }
    EXPECT_GT(checked, 0u);
}

} // namespace
