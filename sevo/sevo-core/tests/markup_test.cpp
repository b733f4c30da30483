/*
 * Pins down how two markup readers, one in sevo_core and one in core_views, split text into blocks
 * and styled spans. Templates render either reader's result as one compact string, so a table row
 * is just input and expected text, and expect_both runs it through both. Where the readers differ,
 * a separate test calls each one directly. The last tests cover sevo_core alone: spans without
 * block rules, invalid bytes, folding and the one-line plain form.
 */
#include "sevo_core/markup.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "core_views/markup.hpp"

namespace {

// Spans and blocks written out compactly, so that a table row can hold the
// whole expected result: look{text} or look{text|link}.
template <class Look> const char* look_name(Look l) {
    // Indexed by the numeric value of Look. Both readers' enums must keep this order, and a new
    // look needs an entry here.
    static const char* const names[] = {"P", "B", "I", "BI", "S", "C", "M", "L", "E"};
    return names[static_cast<int>(l)];
}

// Braces delimit each span, so spaces inside it stay visible despite the joining space: "a *b*"
// would show as "P{a } B{b}".
template <class Span> std::string show_spans(const std::vector<Span>& spans) {
    std::string s;
    for (const Span& sp : spans) {
        if (!s.empty()) s += ' ';
        s += look_name(sp.look);
        s += '{' + sp.text;
        // Printed only when a link is set, which tells the plain handle M{@ab.cd} from the linked
        // mention M{@Ab|42}.
        if (sp.link) s += '|' + *sp.link;
        s += '}';
    }
    return s;
}

// A template because each reader has its own Block type; both must offer the same nested kinds and
// field names.
template <class Block> std::string show_blocks(const std::vector<Block>& blocks) {
    std::string s;
    for (const Block& b : blocks) {
        if (!s.empty()) s += " / ";
        if (auto* p = std::get_if<typename Block::Paragraph>(&b.kind)) {
            s += "para[" + show_spans(p->spans) + "]";
        } else if (auto* c = std::get_if<typename Block::Code>(&b.kind)) {
            // The bar is printed even when both parts are empty, so a lone fence shows as
            // "code[|]".
            s += "code[" + c->lang + "|" + c->text + "]";
        } else if (auto* q = std::get_if<typename Block::Quote>(&b.kind)) {
            s += "quote[" + show_spans(q->spans) + "]";
        } else if (auto* i = std::get_if<typename Block::Item>(&b.kind)) {
            s += (i->ordered ? "ol " : "ul ") + i->marker + "[" + show_spans(i->spans) + "]";
        } else {
            // Reached by any kind not tested above, so a newly added kind would also print as
            // blank until it gets its own branch.
            s += "blank";
        }
    }
    return s;
}

std::string sevo_blocks(std::string_view t) {
    return show_blocks(sevo_core::markup::blocks(t));
}
std::string views_blocks(std::string_view t) {
    return show_blocks(core_views::markup::blocks(t));
}

// Owning strings, because some rows are concatenated at run time.
struct Case {
    std::string in;
    std::string want;
};

// Both readers must agree on every row.
void expect_both(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        // Two non-fatal checks, so one failing reader does not hide the result of the other.
        EXPECT_EQ(sevo_blocks(c.in), c.want) << "sevo_core: " << c.in;
        EXPECT_EQ(views_blocks(c.in), c.want) << "core_views: " << c.in;
    }
}

} // namespace

// Outside code, n line feeds give n + 1 blocks: "\n\n" gives three blanks, and empty text still
// gives one.
TEST(MarkupBlocks, LinesBecomeBlocks) {
    expect_both({
        {"", "blank"},
        {"a\n", "para[P{a}] / blank"},
        {"  ", "blank"},
        {"\n\n", "blank / blank / blank"},
        {"a\r\nb", "para[P{a\r}] / para[P{b}]"}, // only line feeds end lines
        {"\t\u3000\u00a0", "blank"},             // Unicode whitespace
        {"  indented", "para[P{  indented}]"},
        {"\u2003x", "para[P{\u2003x}]"},
    });
}

// A fence counts only at the start of a line, indentation aside. The language is trimmed, while
// the code keeps its indentation and empty lines. Text after the closing fence is dropped, and
// without a closing fence the code runs to the end of the text.
TEST(MarkupBlocks, FencedCode) {
    expect_both({
        {"```sql\nselect 1\n```\nnext", "code[sql|select 1] / para[P{next}]"},
        {"```", "code[|]"},
        {"```\n```", "code[|]"},
        {"``` py \t\n  a *b*\n\n c\n  ```ignored\nafter",
         "code[py|  a *b*\n\n c] / para[P{after}]"},
        {"x\n```\nopen\n> still code", "para[P{x}] / code[|open\n> still code]"},
        {"x ``` y", "para[P{x ``` y}]"},
    });
}

// One space after ">" is swallowed and a second is kept. A list marker needs a space and content
// after it: "12." stays a paragraph. Numbers of up to three digits are kept as typed, zeros
// included, but ")" is shown as ".".
TEST(MarkupBlocks, QuotesAndItems) {
    expect_both({
        {">quote", "quote[P{quote}]"},
        {"> quote", "quote[P{quote}]"},
        {"   > quote", "quote[P{quote}]"},
        {">> q", "quote[P{> q}]"},
        {">  two", "quote[P{ two}]"},
        {">", "quote[]"},
        {"- a", "ul •[P{a}]"},
        {"* a", "ul •[P{a}]"},
        {"• a", "ul •[P{a}]"},
        {"  - *a*", "ul •[B{a}]"},
        {"-a", "para[P{-a}]"},
        {"12. a", "ol 12.[P{a}]"},
        {"12) a", "ol 12.[P{a}]"},
        {"2) x", "ol 2.[P{x}]"},
        {"007. x", "ol 007.[P{x}]"},
        {"1234. a", "para[P{1234. a}]"},
        {"1.a", "para[P{1.a}]"},
        {"12", "para[P{12}]"},
        {"12.", "para[P{12.}]"},
        {"１. a", "para[P{１. a}]"}, // only ASCII digits number an item
    });
}

// An opener directly after a letter does not count, nor does a closer after whitespace, so in "*x
// *y* z" the second star is skipped and the third closes. Bold and italic combine into BI, while
// strike overrides whatever is nested in it.
TEST(MarkupSpans, Emphasis) {
    expect_both({
        {"*bold*", "para[B{bold}]"},
        {"**x**", "para[P{**x**}]"},
        {"say * x* now", "para[P{say * x* now}]"},
        {"a*b*", "para[P{a*b*}]"},
        {"*a _b_ c*", "para[B{a } BI{b} B{ c}]"},
        {"_a *b* c_", "para[I{a } BI{b} I{ c}]"},
        {"~*x*~", "para[S{x}]"},
        {"`*x*`", "para[C{*x*}]"},
        {"*`x`*", "para[B{x}]"},
        {"_`x`_", "para[I{x}]"},
        {"~_x_~", "para[S{x}]"},
        {"*x *y* z", "para[B{x *y} P{ z}]"}, // a closer after whitespace does not close
        {"*ab", "para[P{*ab}]"},             // no closer
        {"*a", "para[P{*a}]"},               // too short to open
        {"*a*b", "para[B{a} P{b}]"},         // nothing required after the closer
        {"(*x*) \"_y_\"", "para[P{(} B{x} P{) \"} I{y} P{\"}]"},
        {"[*x*]", "para[P{[} B{x} P{]}]"},
        {"x, *y*", "para[P{x, } B{y}]"},
        {"*a\u00a0*", "para[P{*a\u00a0*}]"},
    });
}

TEST(MarkupSpans, EmojiAndMentions) {
    // These two lengths straddle the limit: a name of 33 letters is still an emoji, one of 34
    // stays text.
    const std::string name33(33, 'a');
    const std::string name34(34, 'a');
    expect_both({
        {":smile:", "para[E{smile}]"},
        {":" + name33 + ":", "para[E{" + name33 + "}]"},
        {":" + name34 + ":", "para[P{:" + name34 + ":}]"},
        {"a:b:", "para[P{a:b:}]"},
        {"::", "para[P{::}]"},
        {":+1:", "para[P{:+1:}]"},
        {":thumbs_up-2: ok", "para[E{thumbs_up-2} P{ ok}]"},
        {":čau:", "para[E{čau}]"},
        {"*:x:*", "para[B{x}]"},
        {"@ab.cd, hi", "para[M{@ab.cd} P{, hi}]"},
        {"@", "para[P{@}]"},
        {"@ x", "para[P{@ x}]"},
        {"@jan_novak", "para[M{@jan} P{_novak}]"},
        {"@jan.", "para[M{@jan.}]"},
        {"@Žofie2", "para[M{@Žofie2}]"},
        {"a@b", "para[P{a@b}]"},
        {"*hi @eva*", "para[B{hi } B{@eva}]"},
        {"[@Ab](mention:42)", "para[M{@Ab|42}]"},
        {"[Ab](mention:42)", "para[P{[Ab](mention:42)}]"},
        // Not mention links; the "@" after "[" is still a handle.
        {"[@Ab](mention:4 2)", "para[P{[} M{@Ab} P{](mention:4 2)}]"},
        {"[@Ab](mention:)", "para[P{[} M{@Ab} P{](mention:)}]"},
        {"[@](mention:42)", "para[P{[@](mention:42)}]"},
        {"*[@Ab](mention:42)*", "para[B{@Ab|42}]"},
    });
}

TEST(MarkupSpans, Links) {
    expect_both({
        {"see https://x/a).", "para[P{see } L{https://x/a|https://x/a} P{).}]"},
        {"www.x.cz, ok", "para[L{www.x.cz|https://www.x.cz} P{, ok}]"},
        {"[web](www.x.cz)", "para[L{web|www.x.cz}]"},
        {"<www.x.cz>", "para[L{www.x.cz|www.x.cz}]"},
        {"<ftp://x>", "para[P{<ftp://x>}]"},
        {"<https://x>", "para[L{https://x|https://x}]"},
        {"<https://x y>", "para[P{<https://x y>}]"},
        {"[*a* b](http://q)", "para[L{*a* b|http://q}]"}, // link text is literal
        // Not bracket links; the URL after "(" is still a bare URL.
        {"[](http://q)", "para[P{[](} L{http://q|http://q} P{)}]"},
        {"[a] (http://q)", "para[P{[a] (} L{http://q|http://q} P{)}]"},
        {"[a](http://q", "para[P{[a](} L{http://q|http://q}]"},
        {"[a](ftp://q)", "para[P{[a](ftp://q)}]"},
        {"xhttp://q", "para[P{xhttp://q}]"},
        {"(http://q?!)", "para[P{(} L{http://q|http://q} P{?!)}]"},
        {"http://a.b/c\u00a0d", "para[L{http://a.b/c|http://a.b/c} P{\u00a0d}]"},
        {"www.", "para[L{www|https://www} P{.}]"}, // the cut reaches the prefix
        {"see www.!", "para[P{see } L{www|https://www} P{.!}]"},
        {"_see https://x/_y_", "para[I{see } I{https://x/|https://x/} P{y_}]"},
        {"https://x/*a*", "para[L{https://x/*a*|https://x/*a*}]"},
    });
}

TEST(MarkupSpans, TheTwinsDifferOnlyInTheCodeBoundary) {
    // sevo_core opens code directly after a letter; core_views leaves the backticks as text there.
    // Emphasis after a letter is refused by both, as "x*y*" below shows.
    EXPECT_EQ(sevo_blocks("a`b`"), "para[P{a} C{b}]");
    EXPECT_EQ(views_blocks("a`b`"), "para[P{a`b`}]");
    EXPECT_EQ(sevo_blocks("x*y* a`b`c"), "para[P{x*y* a} C{b} P{c}]");
    EXPECT_EQ(views_blocks("x*y* a`b`c"), "para[P{x*y* a`b`c}]");
    // Inside bold the code takes the bold look in both.
    EXPECT_EQ(sevo_blocks("*a`b`*"), "para[B{a} B{b}]");
    EXPECT_EQ(views_blocks("*a`b`*"), "para[B{a`b`}]");
    // The second backtick follows the first, which is no boundary, so only sevo_core opens code at
    // it and leaves the outer pair as text.
    EXPECT_EQ(sevo_blocks("``x y``"), "para[P{`} C{x y} P{`}]");
    EXPECT_EQ(views_blocks("``x y``"), "para[P{``x y``}]");
}

TEST(MarkupSpans, ReadsOneTextWithTheOuterLook) {
    using sevo_core::markup::Look;
    using sevo_core::markup::spans;
    // No spans at all here, whereas the block reader turns empty text into one blank block.
    EXPECT_TRUE(spans("").empty());
    EXPECT_EQ(show_spans(spans("> - x")), "P{> - x}"); // no block rules here
    // The outer look replaces those of mentions, emoji and links, but the link target survives and
    // the emoji still loses its colons.
    EXPECT_EQ(show_spans(spans("a _b_ @c :d: https://e", Look::Bold)),
              "B{a } BI{b} B{ } B{@c} B{ } B{d} B{ } B{https://e|https://e}");
    EXPECT_EQ(show_spans(spans("a *b* `c`", Look::Strike)), "S{a } S{b} S{ } S{c}");
    EXPECT_EQ(show_spans(spans("x *y\nz* w")),
              "P{x *y\nz* w}"); // a closer must be on the same line
}

TEST(MarkupSpans, KeepsBytesThatAreNotUtf8) {
    // Invalid bytes pass through unchanged and never join a construct.
    const std::string bad = "a\xff *b\xc3* \xe2\x82 @x\xed\xa0\x80";
    // The stray lead byte \xc3 does not swallow the star after it, so the bold still closes. The
    // encoded surrogate \xed\xa0\x80 ends the handle.
    EXPECT_EQ(sevo_blocks(bad), "para[P{a\xff } B{b\xc3} P{ \xe2\x82 } M{@x} P{\xed\xa0\x80}]");
    // The expected literal is split because "a" is a hex digit and would otherwise be read as part
    // of the \xff escape.
    EXPECT_EQ(sevo_core::markup::fold("\xc0\xffÁ"), "\xc0\xff"
                                                    "a");
}

// Only listed letters lose their marks: "Õ" becomes "o", but "Ã" and "Ñ" are merely lowered.
// Folding can lengthen text, as U+0130 grows from two bytes to three.
TEST(MarkupFold, LowersAndStripsTheListedMarks) {
    struct Fold {
        std::string in, want;
    } cases[] = {
        {"ŽLUŤOUČKÝ Kůň", "zlutoucky kun"},
        {"São", "são"},
        {"\u0130", "i\u0307"},
        {"ÀÁÂÄÅĄ ÃÑØŐŰ", "aaaaaa ãñøőű"},
        {"ÇĆČĎÈÉÊËĘĚÌÍÎÏĹĽŁŃŇ", "cccdeeeeeeiiiilllnn"},
        {"ÒÓÔÕÖŔŘŚŠŤÙÚÛÜŮÝŸŹŻŽ", "ooooorrsstuuuuuyyzzz"},
        {"ß ẞ", "ß ß"},
        {"ΣΑΣ", "σασ"},       // each character on its own, no final-sigma context
        {"«µ»¿ x", "«µ»¿ x"}, // U+0080 to U+00BF stay
        {"Ǆ", "ǆ"},
        {"", ""},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(sevo_core::markup::fold(c.in), c.want) << c.in;
    }
}

namespace {

// Blank blocks vanish and the rest are joined by single spaces, as are the lines of code. Fence
// languages, quote marks and link targets are dropped, while list markers and emoji names remain.
TEST(MarkupPlain, ShowsWhatTheMarkupReadsAsOneLine) {
    const std::vector<Case> cases = {
        {"", ""},
        {"[@Jana Nováková](mention:4) to *má*", "@Jana Nováková to má"},
        {"```cpp\nint x = 1;\nreturn x;\n```\nhotovo", "int x = 1; return x; hotovo"},
        {"> citát\n\n• první\n2. druhá", "citát • první 2. druhá"},
        {"[odkaz](https://example.org) :smile: ~pryč~ `kód`", "odkaz :smile: pryč kód"},
        {"  mezery  \n\n\n", "mezery"},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(sevo_core::markup::plain(c.in), c.want) << c.in;
    }
}

} // namespace
