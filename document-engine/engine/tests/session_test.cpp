/*
 * Assigns a session's public fields or runs its commands, then checks what it derives from them:
 * typing formatting, initials, units, names, the stamp of a save, selected text and equation
 * cursors. Within a test the session is shared between steps, so later checks rest on fields set
 * earlier. Only the save cases build a new session for each row.
 */
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "scribola_doc/table.hpp"
#include "scribola_engine/session.hpp"

using namespace scribola_engine;
using scribola_doc::Document;
using scribola_doc::Pos;
using scribola_doc::StoryRef;
using session::Selection;
using session::Session;
using CharProps = scribola_doc::props::CharProps;

namespace {

// "ab" + "cd" (a link) + "ef", with a footnote reference style on "ef".
Document runs_fixture() {
    Document d = Document::from_text("abcdef");
    CharProps link;
    link.link = "https://example.org";
    link.style = "Hyperlink";
    CharProps note;
    note.style = "FootnoteReference";
    note.rare.mut().sym_font = "Symbol";
    auto p = d.para_mut(StoryRef::body(), scribola_doc::Path{0});
    // The lengths add up to the six characters: the link covers offsets 2 to 4, the note style 4
    // to 6, and offset 4 is the seam between them.
    p.value()->runs = {{2, {}}, {2, link}, {2, note}};
    return d;
}

} // namespace

TEST(Session, NewSessionDefaults) {
    Session s(Document::from_text(""));
    EXPECT_EQ(s.selection, Selection::caret(Pos::body(0, 0)));
    EXPECT_EQ(s.citation_style, "APA");
    EXPECT_EQ(s.generation, 1u);
    // SetDocumentResetsPerDocumentState counts on from these two start values, expecting 2 and 1
    // after one replacement.
    EXPECT_EQ(s.doc_epoch, 1u);
    EXPECT_EQ(s.history_epoch, 0u);
    EXPECT_FALSE(s.modified);
    EXPECT_EQ(s.registry->specs().size(), 645u);
    EXPECT_EQ(s.prefs.author, "Scribola User");
    EXPECT_EQ(s.user_initials(), "SU");
}

TEST(Session, CaretPropsAroundLinksAndNotes) {
    Session s(runs_fixture());
    struct Case {
        std::size_t off;
        bool link;
        std::optional<std::string> style;
    };
    // Offset 4 also touches the start of the note run, so its empty style shows that neither
    // neighbour's character style is picked up there.
    const Case cases[] = {
        {3, true, "Hyperlink"},   // between two characters of the link: keeps it
        {4, false, std::nullopt}, // at the end of the link: does not extend it
        {6, false, std::nullopt}, // after a footnote reference: no note style
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        s.selection = Selection::caret(Pos::body(0, c.off));
        CharProps p = s.caret_props();
        EXPECT_EQ(p.link.has_value(), c.link) << c.off;
        EXPECT_EQ(p.style, c.style) << c.off;
        EXPECT_FALSE(p.rare->sym_font.has_value());
    }
    // A selection starting inside the link: no link; rtl is always unset.
    s.selection = Selection{Pos::body(0, 2), Pos::body(0, 5)};
    EXPECT_FALSE(s.typing_props().link.has_value());
    CharProps rtl;
    rtl.rtl = true;
    // Bold is the control: its arrival below proves that the pending properties were used, so the
    // missing rtl was dropped from them.
    rtl.bold = true;
    s.pending_typing_props = rtl;
    s.selection = Selection::caret(Pos::body(0, 1));
    EXPECT_EQ(s.typing_props().bold, true);
    EXPECT_FALSE(s.typing_props().rtl.has_value());
}

TEST(Session, InitialsUnitsAndFileNames) {
    Session s(Document::from_text(""));
    s.prefs.author = "Rivo van Ziro";
    s.prefs.initials = "   ";
    EXPECT_EQ(s.user_initials(), "RvZ");
    // White space is Unicode's: no-break and ideographic spaces trim the
    // initials and part the author's words.
    struct Initials {
        const char* initials;
        const char* author;
        const char* want;
    };
    // The last row has a leading and a double space, which must not yield empty words, and
    // initials of two bytes each in UTF-8, which must be taken whole.
    const Initials initials[] = {
        {" AB ", "Rivo van Ziro", "AB"},
        {"\u00A0\u2003", "Rivo van Ziro", "RvZ"},
        {"\u2003AB\u00A0", "Rivo van Ziro", "AB"},
        {"", "Jana\u3000Nováková", "JN"},
        {"", "\u00A0Éva  Řehoř\u00A0", "ÉŘ"},
    };
    for (const auto& c : initials) {
        s.prefs.initials = c.initials;
        s.prefs.author = c.author;
        EXPECT_EQ(s.user_initials(), c.want) << c.initials << "|" << c.author;
    }

    // Each step leaves the earlier settings in place, which shows the precedence: the preferred
    // region cs-CZ wins over the system's US, and units set outright win over both.
    s.system_region.region = "GB";
    EXPECT_EQ(s.units(), 1);
    s.system_region.region = "US";
    EXPECT_EQ(s.units(), 0);
    s.prefs.region = "cs-CZ";
    EXPECT_EQ(s.units(), 1);
    s.prefs.units = 3;
    EXPECT_EQ(s.units(), 3);

    EXPECT_EQ(s.resolved_filenames(),
              (std::pair<std::string, std::string>("Document1", "Document1")));
    s.document_name = "Draft";
    EXPECT_EQ(s.resolved_filenames().first, "Draft");
    // The document name is still Draft here, so the path's last component takes precedence over
    // it.
    s.file_path = "/tmp/a/Report.docx";
    EXPECT_EQ(s.resolved_filenames(),
              (std::pair<std::string, std::string>("Report.docx", "/tmp/a/Report.docx")));
    // A name that is not UTF-8 reaches the fields as text.
    s.file_path = "/tmp/\xFF/\xFFx.docx";
    EXPECT_EQ(s.resolved_filenames(), (std::pair<std::string, std::string>(
                                          "\uFFFDx.docx", "/tmp/\uFFFD/\uFFFDx.docx")));
}

TEST(Session, BlankDocumentFollowsTheRegion) {
    Session s(Document::from_text(""));
    // 612 points is 8.5 inches, the width of US Letter; 841.89 is A4's 297 mm in points (297 /
    // 25.4 * 72), which a float can't hold exactly, hence the looser check.
    EXPECT_EQ(s.blank_document().last_section->page_w, 612.0f);
    s.prefs.region = "de-DE";
    EXPECT_FLOAT_EQ(s.blank_document().last_section->page_h, 841.89f);
}

TEST(Session, SaveStamp) {
    struct Case {
        double zoom;
        std::string fit;
        std::optional<std::uint32_t> want;
    };
    // The factor is stamped as a percentage held within 10 to 500: 0.05 would be 5 and becomes 10,
    // 7.0 would be 700 and becomes 500. A plain 1.0 leaves no zoom, but with a fit it is written
    // as 100.
    const Case cases[] = {
        {0.05, "", 10}, {7.0, "", 500}, {1.0, "", std::nullopt}, {1.0, "pageWidth", 100}};
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        Session s(Document::from_text(""));
        // The old zoom of 150 lets the row that expects none show that the stamp removes a stale
        // value.
        s.document.settings.mut().zoom = scribola_doc::Zoom{150, std::nullopt};
        s.view.zoom = c.zoom;
        s.view.fit = c.fit;
        s.stamp_save();
        const auto& zoom = s.document.settings->zoom;
        EXPECT_EQ(zoom ? std::optional(zoom->percent) : std::nullopt, c.want) << c.zoom;
        EXPECT_EQ(s.document.core->revision, 1u);
        EXPECT_EQ(s.document.core->created, s.document.core->modified);
        EXPECT_EQ(s.document.core->last_modified_by, "Scribola User");
    }
}

TEST(Session, SetDocumentResetsPerDocumentState) {
    Session s(Document::from_text("one"));
    ASSERT_TRUE(s.run("text.insert", jsonkit::Value(jsonkit::Object{{"text", "x"}})).ok());
    s.password = io::Password("pw");
    s.file_path = "/tmp/keep.docx";
    ASSERT_TRUE(s.run("select.column", jsonkit::Value(jsonkit::Object{{"on", true}})).ok());
    ASSERT_TRUE(s.column_mode);
    const auto gen = s.generation;
    s.set_document(Document::from_text("two"));

    EXPECT_TRUE(s.undo_stack.empty());
    EXPECT_TRUE(s.redo_stack.empty());
    EXPECT_FALSE(s.modified);
    EXPECT_FALSE(s.password.has_value());
    // Unlike the password, the path outlives the replacement, so a caller whose new document lives
    // elsewhere has to change it.
    EXPECT_EQ(s.file_path, "/tmp/keep.docx");
    EXPECT_EQ(s.selection, Selection::caret(Pos::body(0, 0)));
    EXPECT_GT(s.generation, gen);
    EXPECT_EQ(s.history_epoch, 1u);
    EXPECT_EQ(s.doc_epoch, 2u);
    // Column selection ended with the old document: the caret moves instead of
    // extending a column block.
    EXPECT_FALSE(s.column_mode);
    ASSERT_TRUE(s.run("caret.right", jsonkit::Value(jsonkit::Object{})).ok());
    EXPECT_EQ(s.selection, Selection::caret(Pos::body(0, 1)));
}

TEST(Selection, OrderAndQueries) {
    const Pos foot{StoryRef::part(2), scribola_doc::Path{0}, 0};
    Selection sel{foot, Pos::body(5, 1)};
    // The body sorts before part 2 although its paragraph number, 5, is higher: the story is
    // compared ahead of the path.
    EXPECT_EQ(sel.ordered(), std::pair(Pos::body(5, 1), foot));
    EXPECT_LT((scribola_doc::Path{2}), (scribola_doc::Path{2, 0, 1, 0}));
    EXPECT_LT((scribola_doc::Path{2, 0}), (scribola_doc::Path{10}));

    Session s(Document::from_text("abc\ndef\nghi"));
    s.selection = Selection{Pos::body(0, 1), Pos::body(2, 2)};
    EXPECT_EQ(s.selected_text(), "bc\ndef\ngh");
    session::BlockSelection bs;
    // The block selection counts only while the session's selection equals the one recorded here.
    // Its third segment runs backwards, from 1 to 0, and must still give its g.
    bs.made_for = s.selection;
    bs.segments = {{Pos::body(0, 0), Pos::body(0, 1)},
                   {Pos::body(1, 0), Pos::body(1, 1)},
                   {Pos::body(2, 1), Pos::body(2, 0)}};
    s.block_selection = bs;
    EXPECT_EQ(s.selected_text(), "a\nd\ng");
    ASSERT_NE(s.column_segments(), nullptr);
    s.selection.focus.off = 3; // one byte off: the block selection no longer applies
    EXPECT_EQ(s.column_segments(), nullptr);

    s.selection = Selection{Pos::body(2, 3), Pos::body(0, 0)};
    EXPECT_TRUE(s.selects_whole_story());
    // There is no paragraph 9, so the anchor lands at the end of the last one, offset 3 of "ghi".
    s.selection = Selection{Pos::body(9, 30), Pos::body(0, 99)};
    s.clamp_selection();
    EXPECT_EQ(s.selection.anchor, Pos::body(2, 3));
}

TEST(Selection, SelectedTextIsThePlainTextOfTheCopiedRange) {
    using scribola_doc::InlineObject;
    using scribola_doc::Paragraph;
    // "a" + a field showing 42 + "b"; a table of one row, x | y; "z" + the equation x^2.
    Document d = Document::from_text("ab\nz");
    // An object stands in the text as one anchor character of three bytes, and offsets count
    // bytes. The first paragraph therefore ends at 1 + 3 + 1 = 5, and z with its equation at 1 + 3
    // = 4.
    ASSERT_TRUE(d.para_mut(StoryRef::body(), scribola_doc::Path{0})
                    .value()
                    ->insert_object(1, InlineObject(InlineObject::Field{"PAGE", "42"}), {})
                    .ok());
    scribola_doc::Table table = scribola_doc::Table::new_(1, 2, 200);
    table.rows[0].cells[0].blocks = {scribola_doc::para_block(Paragraph::with_text("x", {}))};
    table.rows[0].cells[1].blocks = {scribola_doc::para_block(Paragraph::with_text("y", {}))};
    // This pushes the z paragraph from index 1 to 2, where the next insertion and the cases
    // address it.
    d.body.insert(1, scribola_doc::table_block(std::move(table)));
    ASSERT_TRUE(d.insert_object(Pos::body(2, 1),
                                InlineObject(InlineObject::Equation{"x^2", false, std::nullopt}), {})
                    .ok());
    Session s(std::move(d));
    const struct {
        const char* what;
        Pos from, to;
        const char* want;
    } cases[] = {
        {"a field gives its result", Pos::body(0, 0), Pos::body(0, 5), "a42b"},
        {"a whole table: cells parted by a tab", Pos::body(0, 0), Pos::body(2, 1), "a42b\nx\ty\nz"},
        {"an equation gives its linear text", Pos::body(2, 0), Pos::body(2, 4), "zx^2"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        s.selection = Selection{c.to, c.from};
        EXPECT_EQ(s.selected_text(), c.want) << c.what;
    }
}

TEST(Selection, ClampRepairsTheEquationCursor) {
    namespace math = scribola_doc::math;
    using scribola_doc::InlineObject;
    using scribola_doc::math_edit::MathPos;
    // "a" + equation + "b"; the equation is «ab» followed by a fraction xyz/d.
    math::Math m;
    m.nodes.push_back(math::MNode::run("ab"));
    m.nodes.push_back(math::MNode::Frac{math::FracKind::Bar, {math::MNode::run("xyz")},
                                        {math::MNode::run("d")}});
    Document d = Document::from_text("ab");
    ASSERT_TRUE(
        d.insert_object(Pos::body(0, 1), InlineObject(InlineObject::Equation{"ab+xyz/d", false, m}),
                        {})
            .ok());
    ASSERT_TRUE(d.insert_object(Pos::body(0, 0),
                                InlineObject(InlineObject::Equation{"q", false, std::nullopt}), {})
                    .ok());
    Session s(std::move(d)); // text: [eq without tree] a [eq] b

    // An offset past the end of a slot is cut to its length: 9 in "d" becomes 1. A step to a node
    // that isn't there falls back to the end of the enclosing level, 3. A step to a node without
    // that slot puts the cursor in front of the node: 0 for the run, 2 for the fraction. The
    // equation known only as "q" has no node 1, so its cursor goes to the end, 1.
    const struct {
        const char* what;
        std::size_t object;
        MathPos in, want;
    } cases[] = {
        {"valid cursor kept", 4, {{{1, 0}}, 2}, {{{1, 0}}, 2}},
        {"offset past the slot end", 4, {{{1, 1}}, 9}, {{{1, 1}}, 1}},
        {"offset past the equation end", 4, {{}, 9}, {{}, 3}},
        {"node gone", 4, {{{5, 0}}, 0}, {{}, 3}},
        {"step names a run", 4, {{{0, 0}}, 1}, {{}, 0}},
        {"slot the fraction lacks", 4, {{{1, 2}}, 1}, {{}, 2}},
        {"equation known by its linear text", 0, {{{1, 0}}, 2}, {{}, 1}},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        s.equation_edit = session::EquationEdit{StoryRef::body(), scribola_doc::Path{0}, c.object,
                                                c.in, 1};
        s.clamp_selection();
        ASSERT_TRUE(s.equation_edit.has_value()) << c.what;
        EXPECT_EQ(s.equation_edit->cursor, c.want) << c.what;
    }

    // Editing ends once the recorded offset no longer holds an equation.
    s.equation_edit = session::EquationEdit{StoryRef::body(), scribola_doc::Path{0}, 3, {}, 1};
    s.clamp_selection();
    EXPECT_FALSE(s.equation_edit.has_value());
}

TEST(Selection, ClampEndsEquationEditingWhenTheObjectIsGone) {
    Session s(Document::from_text("x"));
    s.equation_edit = session::EquationEdit{StoryRef::body(), scribola_doc::Path{0}, 0, {}, 1};
    s.clamp_selection();
    EXPECT_FALSE(s.equation_edit.has_value());
}
