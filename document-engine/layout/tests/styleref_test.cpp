/*
 * Exercises STYLEREF fields from instruction text to shown result: an instruction is parsed into a
 * style name and switches, an index of the document's paragraphs resolves that name, and a Scope
 * says where the field stands. Small builders make bodies in which a paragraph's position is also
 * the number passed to Scope, so inserting a paragraph shifts the expectations after it. The last
 * test covers reuse: the cache hands out one index until the body may have changed, and a
 * paragraph's key follows the text its field resolves to.
 */
#include "scribola_layout/styleref.hpp"
#include "scribola_layout/cache.hpp"
#include "scribola_layout/fields.hpp"

#include "scribola_doc/document.hpp"
#include "scribola_doc/para.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

namespace styleref_test {

using namespace scribola_layout::styleref;
using scribola_doc::Document;
using scribola_doc::para::InlineObject;
using scribola_doc::para::Paragraph;

namespace {

using SrNumber = StyleRef::Number;

TEST(StyleRefParse, InstructionTable) {
    struct Case {
        const char *instr;
        StyleRef want;
    };
    // After the name, `want` lists the flags set by \l, \p and \t, then the number form. Among
    // number switches the last one wins, so "\w \n" gives N; "\q" and a lone backslash are
    // skipped. A bare word joins the name with a space ("X" Y gives "X Y"), while a second quoted
    // token is dropped.
    const Case cases[] = {
        {R"(STYLEREF "Heading 1")", {"Heading 1"}},
        {R"(STYLEREF Heading 1 \n \t)", {"Heading 1", false, false, true, SrNumber::N}},
        {R"(STYLEREF "Title" \* MERGEFORMAT)", {"Title"}},
        {R"(STYLEREF "A \"B\"")", {"A \"B\""}},
        {R"(STYLEREF "C:\x")", {"C:\\x"}},
        {R"(STYLEREF "X" "Y")", {"X"}},
        {R"(STYLEREF "X" Y)", {"X Y"}},
        {R"(STYLEREF \R "Heading 2")", {"Heading 2", false, false, false, SrNumber::Rw}},
        {R"(STYLEREF H \w \n)", {"H", false, false, false, SrNumber::N}},
        {R"(STYLEREF H \l \p \s \ \q)", {"H", true, true, false, SrNumber::S}},
        {"STYLEREF\xC2\xA0" "A\"B", {"A"}}, // a quote right after a word opens a quoted token
        {R"(STYLEREF "unclosed name)", {"unclosed name"}},
        {"", {}},
        {"STYLEREF", {}},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(parse(c.instr), c.want) << c.instr;
    }
}

TEST(StyleRefParse, CleanText) {
    EXPECT_EQ(clean_text("\tIntro\n"), "Intro");
    // The literals are split because b and c are hex digits and would be read into the escape
    // before them. U+0085 becomes a space just as \x01 does, and the trailing U+3000 is trimmed.
    EXPECT_EQ(clean_text("a\x01" "b\xC2\x85" "c\xE3\x80\x80"), "a b c");
}

Paragraph sr_para(std::string text, std::string style = "") {
    Paragraph p = Paragraph::with_text(text, {});
    // Without a style argument the property stays as it was instead of holding an empty id; the
    // index reports such a paragraph as "Normal".
    if (!style.empty()) p.props.style = style;
    return p;
}

Document sr_doc_of(std::vector<Paragraph> paras) {
    Document d = Document::new_();
    // Drops whatever body a new document starts with, so that block i is paras[i] and an empty
    // list gives an empty body.
    d.body = {};
    for (auto &p : paras) d.body.insert(d.body.size(), scribola_doc::para_block(std::move(p)));
    return d;
}

Paragraph sr_with_field(std::string instr) {
    Paragraph p;
    (void)p.insert_object(0, InlineObject(InlineObject::Field{std::move(instr), ""}), {});
    return p;
}

TEST(StyleRefHeaders, OnlyPartStoriesCount) {
    Document d = sr_doc_of({sr_with_field("=styleREF Heading1")});
    EXPECT_FALSE(headers_use_styleref(d));
    scribola_doc::Blocks footer;
    footer.insert(0, scribola_doc::para_block(sr_with_field("  ==StyleRef \"Heading 1\"")));
    // No section refers to this footer: being among the document's parts is enough to count.
    d.add_part(scribola_doc::PartKind::Footer, footer);
    EXPECT_TRUE(headers_use_styleref(d));
}

TEST(StyleIndex, StyleLookupAndScopes) {
    Document d = sr_doc_of({sr_para("Intro"), sr_para("One", "Heading1"), sr_para("body"), sr_para("Two", "Heading1"),
                         sr_para("Three", "Heading1"), sr_para("tail")});
    const auto x = StyleIndex::build(d);
    ASSERT_EQ(x.entries.size(), 6u);
    EXPECT_EQ(x.entries[0].style, "Normal");
    // "Three" is the third Heading1 paragraph; the \n and \s cases below expect this ordinal, as
    // these headings are given no list number.
    EXPECT_EQ(x.entries[4].nth, 3u);
    // The cases keep err.c_str(), so this string must outlive them unchanged.
    const std::string err(kNoParagraph);
    struct Case {
        const char *instr;
        Scope scope;
        const char *want;
    };
    // body(i) searches upwards from paragraph i, itself included, and then downwards: body(3)
    // gives "Two", body(0) gives "One". page(a, b) takes the first match in the inclusive range,
    // or the last with \l; a range without a match falls back to the text above, so page(5, 5)
    // gives "Three".
    const Case cases[] = {
        {R"(STYLEREF "heading 1")", Scope::body(2), "One"},
        {R"(STYLEREF HEADING1)", Scope::body(3), "Two"},
        {R"(STYLEREF 1)", Scope::body(0), "One"}, // nothing above: the first below
        {R"(STYLEREF +1)", Scope::body(5), "Three"},
        {R"(STYLEREF 0)", Scope::body(2), err.c_str()},
        {R"(STYLEREF 12)", Scope::body(2), err.c_str()},
        {R"(STYLEREF "No such")", Scope::body(2), err.c_str()},
        {R"(STYLEREF Title)", Scope::body(2), err.c_str()},
        {R"(STYLEREF 1)", Scope::page(3, 4), "Two"},
        {R"(STYLEREF 1 \l)", Scope::page(3, 4), "Three"},
        {R"(STYLEREF 1)", Scope::page(5, 5), "Three"},
        {R"(STYLEREF 1)", Scope::empty_page(0), "One"},
        {R"(STYLEREF 1)", Scope::empty_page(6), "Three"},
        {R"(STYLEREF 1 \p)", Scope::body(2), "above"},
        {R"(STYLEREF 1 \p)", Scope::body(0), "below"},
        {R"(STYLEREF 1 \p)", Scope::page(3, 4), "below"},
        {R"(STYLEREF 1 \n \p)", Scope::body(4), "3 above"},
        {R"(STYLEREF 1 \s)", Scope::body(3), "2"},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(x.eval(c.instr, c.scope), c.want) << c.instr;
    }
    EXPECT_EQ(StyleIndex::build(sr_doc_of({})).eval("STYLEREF 1", Scope::body(0)), err);
}

// A style is found by its name in any case, letters beyond ASCII included.
TEST(StyleIndex, NamesMatchInAnyCase) {
    Document d = sr_doc_of({sr_para("Kapitola", "Nadpis1"), sr_para("text")});
    auto &sheet = d.styles.mut();
    // A copy, so renaming it leaves Heading1 in the sheet and adds a second style.
    auto own = *sheet.get("Heading1");
    own.id = "Nadpis1";
    own.name = "\u00DCberschrift 1";
    sheet.upsert(own);
    const auto x = StyleIndex::build(d);
    for (const char *instr : {"STYLEREF \"\u00DCberschrift 1\"", "STYLEREF \"\u00DCBERSCHRIFT 1\"",
                              "STYLEREF \"\u00FCberschrift 1\"", "STYLEREF NADPIS1"}) {
        SCOPED_TRACE(instr);
        EXPECT_EQ(x.eval(instr, Scope::body(1)), "Kapitola");
    }
}

TEST(StyleIndex, IdsBeatNamesAndDigitsFindHeadingIds) {
    Document d = sr_doc_of({sr_para("A", "Heading2"), sr_para("B", "Odd")});
    auto &sheet = d.styles.mut();
    auto odd = *sheet.get("Heading1");
    odd.id = "Odd";
    odd.name = "heading2"; // a name equal to another style's id loses that key
    sheet.upsert(odd);
    const auto x = StyleIndex::build(d);
    // Paragraph 1 is in style Odd and the search starts there, so "B" would come back if the name
    // won over the id.
    EXPECT_EQ(x.eval("STYLEREF heading2", Scope::body(1)), "A");
    EXPECT_EQ(x.eval("STYLEREF 2", Scope::body(1)), "A");
    // Without any heading style the digit searches the id Heading3.
    Document e = sr_doc_of({sr_para("C", "Heading3")});
    e.styles.mut().styles.clear();
    EXPECT_EQ(StyleIndex::build(e).eval("STYLEREF 3", Scope::body(0)), "C");
}

TEST(StyleIndex, NumbersAndCharacterStyles) {
    Document d = Document::new_();
    using Level = scribola_doc::Numbering::Level;
    std::vector<Level> levels(9);
    // The five list items get the labels "1.", "2.", "3.", "a)" and "3.a.1.". Results lose a
    // trailing period, hence "2" for \n; \w puts the parent's label in front, "3." and "a)" making
    // "3.a)"; \s also strips the bracket.
    levels[0].text = "%1.";
    levels[1].text = "%2)";
    levels[1].format = scribola_doc::NumFormat::LowerLetter;
    levels[2].text = "%1.%2.%3.";
    const auto id = d.numbering.mut().try_add_levels(std::nullopt, levels);
    ASSERT_TRUE(id.ok());
    auto numbered = [&](const char *t, std::uint8_t lvl) {
        Paragraph p = sr_para(t, "Heading1");
        p.props.numbering = scribola_doc::props::NumRef{*id, lvl};
        return p;
    };
    Paragraph styled = sr_para("x ");
    (void)styled.insert_text(2, "\tStrong\x01 words", [] {
        scribola_doc::props::CharProps c;
        c.style = "Strong";
        return c;
    }());
    d.body = {};
    for (auto p : {numbered("A", 0), numbered("B", 0), numbered("C", 0), numbered("c-a", 1),
                   numbered("deep", 2), styled})
        d.body.insert(d.body.size(), scribola_doc::para_block(std::move(p)));
    const auto x = StyleIndex::build(d);
    EXPECT_EQ(x.entries[3].label, "a)");
    EXPECT_EQ(x.eval(R"(STYLEREF 1 \n)", Scope::body(1)), "2");
    EXPECT_EQ(x.eval(R"(STYLEREF 1 \w)", Scope::body(3)), "3.a)");
    EXPECT_EQ(x.eval(R"(STYLEREF 1 \r)", Scope::body(4)), "3.a.1"); // every level shown: no context
    EXPECT_EQ(x.eval(R"(STYLEREF 1 \s)", Scope::body(3)), "a");
    // A character style yields just the text of its run, without the "x " before it. The leading
    // tab is trimmed, and \x01 becomes a space beside the existing one: runs of spaces are not
    // collapsed.
    EXPECT_EQ(x.eval(R"(STYLEREF Strong)", Scope::body(5)), "Strong  words");
}

} // namespace

namespace {

TEST(StyleIndexMemo, SharedUntilTheBodyChangesAndKeysFollowResults) {
    using scribola_layout::LayoutCache;
    Document d = sr_doc_of({sr_para("One", "Heading1"), sr_with_field("STYLEREF 1"), sr_para("Two", "Heading1")});
    LayoutCache cache;
    const auto a = cache.style_index(d);
    EXPECT_EQ(cache.style_index(d), a);
    Document copy = d; // a copy shares the block handles
    EXPECT_EQ(cache.style_index(copy), a);
    (void)d.para_mut(scribola_doc::StoryRef::body(), scribola_doc::Path{2});
    // Asking for a mutable paragraph is enough to get a new index, though no text was changed.
    const auto b = cache.style_index(d);
    EXPECT_NE(b, a);
    cache.clear();
    // The document is the same as for b, so this compares identity, not content.
    EXPECT_NE(cache.style_index(d), b);

    // The key of a paragraph with STYLEREF follows what the field shows on the page.
    scribola_layout::fields::FieldCtx ctx;
    ctx.has_style_index = true;
    ctx.style_index = b;
    const Paragraph &field = *d.body[1]->para();
    // Paragraph 1 is the field itself, so the page holds no heading and the search goes back to
    // "One".
    ctx.styleref_page = std::make_shared<Scope>(Scope::page(1, 1));
    const auto on_first = ctx.styleref_key(field);
    ctx.styleref_page = std::make_shared<Scope>(Scope::empty_page(1));
    EXPECT_EQ(ctx.styleref_key(field), on_first); // "One" either way
    ctx.styleref_page = std::make_shared<Scope>(Scope::page(2, 2));
    EXPECT_NE(ctx.styleref_key(field), on_first);
    // Zero stands for a field that adds nothing to the key, so a resolved one has to differ from
    // it.
    EXPECT_NE(ctx.styleref_key(field), 0u);
    // Without the place the pass evaluates for, the field shows what it
    // stored, which the paragraph's own key already holds.
    ctx.styleref_page.reset();
    EXPECT_EQ(ctx.styleref_key(field), 0u);
}

} // namespace

} // namespace styleref_test
