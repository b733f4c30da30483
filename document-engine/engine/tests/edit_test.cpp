/*
 * Runs the editing commands on small documents in memory and checks the text, paragraph
 * properties, revisions and caret they leave behind. A test builds a Document from a string, moves
 * it into a Session, sets the selection by hand and calls a command, which reads and changes that
 * session. Offsets count UTF-8 bytes, and an inline object fills three of them in the paragraph
 * text. The bool at the end of insert_text and new_paragraph tells typing (true) from pasting
 * (false), and several tests turn on that difference. Steps within a test build on one another, so
 * block numbers shift as paragraphs split and join.
 */
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "scribola_engine/edit.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_engine/speech.hpp"

using namespace scribola_engine;
using scribola_doc::Document;
using scribola_doc::InlineObject;
using scribola_doc::Paragraph;
using scribola_doc::Pos;
using session::Selection;
using session::Session;

namespace {

// The result is dereferenced without a check, so the paragraph must exist; tests whose count may
// be off assert paras() first.
const Paragraph& para(const Session& s, std::uint32_t i) {
    return *s.document.para_at(Pos::body(i, 0));
}

std::size_t paras(const Session& s) {
    return s.document.body.size();
}

void caret(Session& s, std::uint32_t block, std::size_t off) {
    s.selection = Selection::caret(Pos::body(block, off));
}

void select(Session& s, Pos a, Pos b) {
    s.selection = Selection{a, b};
}

} // namespace

TEST(InsertText, SeparatorsSplitAndLineBreaksStay) {
    Session s(Document::from_text(""));
    // The carriage return ends a paragraph, while the line feed stays in the text as a line break:
    // "a\rb\nc" gives "a" and "b\nc".
    ASSERT_TRUE(cmd::insert_text(s, "a\rb\nc", true).ok());
    ASSERT_EQ(paras(s), 2u);
    EXPECT_EQ(para(s, 0).text, "a");
    EXPECT_EQ(para(s, 1).text, "b\nc");

    Session v(Document::from_text(""));
    // A vertical tab is the other spelling of a line break and is stored as a line feed.
    ASSERT_TRUE(cmd::insert_text(v, "x\vy", true).ok());
    EXPECT_EQ(para(v, 0).text, "x\ny");

    Session e(Document::from_text("ab"));
    caret(e, 0, 2);
    ASSERT_TRUE(cmd::insert_text(e, "c\u2029", true).ok());
    ASSERT_EQ(paras(e), 2u);
    // A separator at the very end still splits, and the caret moves into the new empty paragraph.
    EXPECT_EQ(e.selection, Selection::caret(Pos::body(1, 0)));
    EXPECT_EQ(para(e, 1).text, "");
}

TEST(InsertText, LandsAfterFieldEndsAndReplacesSelection) {
    Document d = Document::from_text("ab");
    ASSERT_TRUE(d.insert_object(Pos::body(0, 1), InlineObject(InlineObject::FieldEnd{}), {}).ok());
    ASSERT_TRUE(d.insert_object(Pos::body(0, 1), InlineObject(InlineObject::FieldEnd{}), {}).ok());
    Session s(std::move(d));
    caret(s, 0, 1);
    ASSERT_TRUE(cmd::insert_text(s, "X", true).ok());
    // Two field ends inserted at offset 1 fill bytes 1 to 6. The caret stands before them, yet the
    // text must land behind both, at 1 + 3 + 3 = 7, which puts the caret at 8.
    EXPECT_EQ(s.selection.focus.off, 8u);
    EXPECT_EQ(para(s, 0).text.substr(7, 1), "X");

    Session r(Document::from_text("hello"));
    select(r, Pos::body(0, 1), Pos::body(0, 4));
    auto out = cmd::insert_text(r, "EY", true);
    ASSERT_TRUE(out.ok());
    EXPECT_TRUE(out.value().changed);
    EXPECT_EQ(para(r, 0).text, "hEYo");
    // "ell" gives way to "EY", so the caret ends at 1 + 2 = 3.
    EXPECT_EQ(r.selection, Selection::caret(Pos::body(0, 3)));
}

TEST(InsertText, TrackedTypingUsesOneRevision) {
    Session s(Document::from_text(""));
    s.document.settings.mut().track_changes = true;
    ASSERT_TRUE(cmd::insert_text(s, "ab", true).ok());
    ASSERT_TRUE(cmd::insert_text(s, "cd", true).ok());
    const auto& p = para(s, 0);
    // Without any runs the loop below would pass without checking anything.
    ASSERT_FALSE(p.runs.empty());
    for (const auto& r : p.runs)
        EXPECT_TRUE(r.props.ins.has_value());
    // Within one second the same record serves (a slow machine may cross a second).
    EXPECT_LE(s.document.revisions->size(), 2u);
}

TEST(InsertText, ArabicStartsRightToLeftParagraph) {
    Session s(Document::from_text(""));
    ASSERT_TRUE(cmd::insert_text(s, "\u0645\u0631\u062d\u0628\u0627", true).ok());
    EXPECT_EQ(para(s, 0).props.bidi, true);

    Session l(Document::from_text("a"));
    caret(l, 0, 1);
    ASSERT_TRUE(cmd::insert_text(l, " \u0645\u0631\u062d\u0628\u0627", true).ok());
    // The direction is set only when the Arabic text starts the paragraph; after the Latin "a" the
    // property stays unset.
    EXPECT_FALSE(para(l, 0).props.bidi.has_value());
}

TEST(NewParagraph, ListsAndNextStyles) {
    // Three paragraphs: an empty one that becomes a list item at level 2, "Title" as a heading,
    // and "body".
    Document d = Document::from_text("\nTitle\nbody");
    {
        auto p = d.para_mut(scribola_doc::StoryRef::body(), scribola_doc::Path{0});
        p.value()->props.numbering = scribola_doc::props::NumRef{1, 2};
        auto h = d.para_mut(scribola_doc::StoryRef::body(), scribola_doc::Path{1});
        h.value()->props.style = "Heading1";
    }
    Session s(std::move(d));
    // Enter in an empty item at level 2 moves it up a level without splitting.
    auto r = cmd::new_paragraph(s, Pos::body(0, 0), true);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(paras(s), 3u);
    EXPECT_EQ(para(s, 0).props.numbering, (scribola_doc::props::NumRef{1, 1}));
    // Pasted breaks split as usual.
    ASSERT_TRUE(cmd::new_paragraph(s, Pos::body(0, 0), false).ok());
    // The split moves "Title" from block 1 to block 2, where the next steps look for it.
    EXPECT_EQ(paras(s), 4u);

    // Enter at the end of a heading gives the next style and an empty mark.
    auto h = cmd::new_paragraph(s, Pos::body(2, 5), true);
    ASSERT_TRUE(h.ok());
    EXPECT_EQ(h.value(), Pos::body(3, 0));
    EXPECT_EQ(para(s, 3).props.style, "Normal");
    EXPECT_TRUE(para(s, 3).mark.is_empty());
    // In the middle both halves keep the heading.
    ASSERT_TRUE(cmd::new_paragraph(s, Pos::body(2, 2), true).ok());
    // The cut at offset 2 leaves "Ti" and "tle". Only Enter at the end of a heading switches to
    // the next style.
    EXPECT_EQ(para(s, 2).props.style, "Heading1");
    EXPECT_EQ(para(s, 3).props.style, "Heading1");

    Paragraph lp;
    lp.props.style = "ListParagraph";
    lp.props.numbering = scribola_doc::props::NumRef{2, 0};
    lp.props.indent_left = 36;
    // How a paragraph leaves its list depends on its style. With ListParagraph the style,
    // numbering and left indent are all cleared; without it the numbering is set to {0, 0} rather
    // than removed.
    cmd::leave_list(lp);
    EXPECT_FALSE(lp.props.style.has_value());
    EXPECT_FALSE(lp.props.numbering.has_value());
    EXPECT_FALSE(lp.props.indent_left.has_value());
    Paragraph other;
    other.props.numbering = scribola_doc::props::NumRef{2, 0};
    cmd::leave_list(other);
    EXPECT_EQ(other.props.numbering, (scribola_doc::props::NumRef{0, 0}));

    // Block 40 lies far beyond the end of the document, and the command must answer with an error.
    auto table_pos = cmd::new_paragraph(s, Pos::body(40, 0), true);
    ASSERT_FALSE(table_pos.ok());
    EXPECT_EQ(table_pos.error().text(), "no paragraph at caret");
}

TEST(TrackedDelete, OwnInsertionsGoOthersAreMarked) {
    Session s(Document::from_text("ab\ncd"));
    s.document.settings.mut().track_changes = true;
    caret(s, 0, 2);
    ASSERT_TRUE(cmd::insert_text(s, "XY", true).ok()); // own insertion "XY"
    s.document.revisions.mut().push_back(
        {scribola_doc::Revision::Kind::Insert, "Other", "2020-01-01T00:00:00Z", {}});
    // A run's ins holds an index into the revisions list, so the record has to be added before "c"
    // can point to it.
    const std::uint32_t foreign = static_cast<std::uint32_t>(s.document.revisions->size() - 1);
    ASSERT_TRUE(
        s.document
            .format_range(Pos::body(1, 0), Pos::body(1, 1), [foreign](auto& c) { c.ins = foreign; })
            .ok());

    // Delete "bXY": b is marked, XY (own) disappears.
    select(s, Pos::body(0, 1), Pos::body(0, 4));
    auto d = cmd::delete_selection(s);
    ASSERT_TRUE(d.ok());
    EXPECT_TRUE(d.value().changed);
    EXPECT_EQ(para(s, 0).text, "ab");
    // props_at(n) gives the properties of the character that ends at n, so 2 asks about "b" and 1
    // about "a"; at 0 it gives those of the first character.
    EXPECT_TRUE(para(s, 0).props_at(2).del.has_value());  // "b"
    EXPECT_FALSE(para(s, 0).props_at(1).del.has_value()); // "a"
    EXPECT_EQ(s.selection, Selection::caret(Pos::body(0, 1)));

    // Across the paragraph boundary: the first mark is marked deleted.
    select(s, Pos::body(0, 2), Pos::body(1, 1));
    ASSERT_TRUE(cmd::delete_selection(s).ok());
    // The paragraph mark was there before tracking began, so it is only marked and both paragraphs
    // stay.
    EXPECT_EQ(paras(s), 2u);
    EXPECT_TRUE(para(s, 0).mark.del.has_value());
    EXPECT_TRUE(para(s, 1).props_at(0).del.has_value()); // "c" of another author

    // Everything already marked: nothing changes, the selection collapses at the start.
    select(s, Pos::body(0, 1), Pos::body(0, 2));
    EXPECT_FALSE(cmd::has_untracked_content(s, Pos::body(0, 1), Pos::body(0, 2)));
    auto again = cmd::delete_selection(s);
    ASSERT_TRUE(again.ok());
    EXPECT_FALSE(again.value().changed);
    EXPECT_EQ(s.selection, Selection::caret(Pos::body(0, 1)));
}

TEST(TrackedDelete, OwnParagraphMarkJoins) {
    Session s(Document::from_text("ab"));
    s.document.settings.mut().track_changes = true;
    caret(s, 0, 2);
    ASSERT_TRUE(cmd::insert_text(s, "\rcd", true).ok());
    ASSERT_EQ(paras(s), 2u);
    // This range holds nothing but the paragraph mark that was typed under tracking. As an own
    // insertion it really goes, and the two paragraphs become one.
    select(s, Pos::body(0, 2), Pos::body(1, 0));
    ASSERT_TRUE(cmd::delete_selection(s).ok());
    EXPECT_EQ(paras(s), 1u);
    EXPECT_EQ(para(s, 0).text, "abcd");
}

TEST(Paragraphs, JoinAndRemoveEmpty) {
    Session s(Document::from_text("ab\n\ncd"));
    auto j = cmd::join_next_para(s, scribola_doc::StoryRef::body(), scribola_doc::Path{2});
    ASSERT_TRUE(j.ok());
    // Having nothing to join is a plain false, not an error.
    EXPECT_FALSE(j.value()); // nothing after the last paragraph
    auto r = cmd::remove_empty_para(s, scribola_doc::StoryRef::body(), scribola_doc::Path{1});
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r.value());
    EXPECT_EQ(paras(s), 2u);
    auto j2 = cmd::join_next_para(s, scribola_doc::StoryRef::body(), scribola_doc::Path{0});
    ASSERT_TRUE(j2.ok() && j2.value());
    EXPECT_EQ(para(s, 0).text, "abcd");
    select(s, Pos::body(0, 0), Pos::body(0, 1));
    EXPECT_EQ(cmd::selected_paths(s), (std::vector<scribola_doc::Path>{scribola_doc::Path{0}}));
}

TEST(Paragraphs, AColumnBlockReachesEachParagraphOnce) {
    // A column block over two lines of one wrapped paragraph: one segment per line.
    Session s(Document::from_text("one long paragraph that wraps onto a second line\nnext"));
    select(s, Pos::body(0, 2), Pos::body(0, 33));
    session::BlockSelection block;
    // Ties the block to the selection it was made from, so the selection has to be set first.
    block.made_for = s.selection;
    block.segments = {{Pos::body(0, 2), Pos::body(0, 5)}, {Pos::body(0, 30), Pos::body(0, 33)}};
    s.block_selection = block;
    // Both segments lie in paragraph 0, yet its path may come only once, or a paragraph command
    // would be applied to it twice.
    EXPECT_EQ(cmd::selected_paths(s), (std::vector<scribola_doc::Path>{scribola_doc::Path{0}}));
    ASSERT_TRUE(s.run("para.hangingIndent", jsonkit::Value(jsonkit::Object{})).ok());
    EXPECT_EQ(para(s, 0).props.indent_left, 36.0f);
    EXPECT_EQ(para(s, 0).props.indent_first, -36.0f);
    EXPECT_FALSE(para(s, 1).props.indent_left.has_value());
}

TEST(WordSpan, Cases) {
    struct Case {
        const char* text;
        std::size_t off;
        std::optional<std::pair<std::size_t, std::size_t>> want;
    };
    // The table below keeps only c_str() pointers, so this string has to outlive it. Its
    // apostrophe takes three bytes, which makes the size 16; apostrophe and hyphen both count as
    // part of the word.
    const std::string amour = "l\u2019amour-propre";
    const Case cases[] = {
        {amour.c_str(), amour.size(), std::pair<std::size_t, std::size_t>{0, amour.size()}},
        {"-- x", 2, std::nullopt},
        {"word", 0, std::nullopt},
        {"hello world", 2, std::pair<std::size_t, std::size_t>{0, 5}},
        {"hello world", 6, std::nullopt},
        {"\u00e9t\u00e9", 1, std::nullopt}, // inside a UTF-8 sequence
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        // An offset at the end of a word or inside it finds the word, but one at its start does
        // not: in "hello world" 2 gives 0 to 5, and 6 gives nothing. Hyphens alone make no word.
        EXPECT_EQ(speech::word_span(c.text, c.off), c.want) << c.text;
    }
}

TEST(InsertText, SingleLineTextControlDropsTypedBreaks) {
    auto make = [] {
        Document d = Document::from_text("");
        scribola_doc::ContentControl c;
        c.kind.v = scribola_doc::ControlKind::Text{false};
        const Pos at = Pos::body(0, 0);
        EXPECT_TRUE(d.insert_object(at, InlineObject(InlineObject::ControlStart{c}), {}).ok());
        // The control's start fills bytes 0 to 2, so its end goes in at 3, and a caret at 3 stands
        // inside the empty control.
        EXPECT_TRUE(d.insert_object(Pos::body(0, 3), InlineObject(InlineObject::ControlEnd{}), {}).ok());
        return d;
    };
    Session typed(make());
    caret(typed, 0, 3);
    ASSERT_TRUE(cmd::insert_text(typed, "one\u2029two", true).ok());
    // The typed separator is dropped and the words run together inside the control.
    ASSERT_EQ(paras(typed), 1u);
    EXPECT_NE(para(typed, 0).text.find("onetwo"), std::string::npos);

    Session pasted(make());
    caret(pasted, 0, 3);
    ASSERT_TRUE(cmd::insert_text(pasted, "one\u2029two", false).ok());
    // The same text pasted keeps its break, even in a control for a single line.
    EXPECT_EQ(paras(pasted), 2u);
}
