// Formatting revisions: the pass the session runs after tracked commands,
// the property lists and descriptions, and settling change records.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "scribola_engine/fmt_revisions.hpp"
#include "scribola_engine/session.hpp"
#include "jsonkit/write.hpp"
#include "script_support.hpp"
#include "support.hpp"

using namespace scribola_engine;
using scribola_doc::CharProps;
using scribola_doc::Document;
using scribola_doc::Pos;
using scribola_doc::Revision;
using scribola_doc::StoryRef;
using session::Selection;
using session::Session;
using support::J;
namespace fr = scribola_engine::cmd::fmt_revisions;

namespace fmt_revisions_tests {

// "one two three" with changes tracked.
Session tracked(const char* text = "one two three") {
    Document d = Document::from_text(text);
    // Tracking is a document setting, so it is switched on before the document moves into the
    // session. The session's own `track_options` stay at their defaults, and the tests that expect
    // a record rely on those defaults letting formatting through.
    d.settings.mut().track_changes = true;
    return Session(std::move(d));
}

// The reference points into the session's document, so the tests call this again after each
// command instead of holding a result across an edit. The offset names the character that starts
// there: in "one two three", 5 is the "w" of "two".
const CharProps& props_at(const Session& s, std::size_t off) {
    return s.document.para_at(Pos::body(0, 0))->props_at(off);
}

// A failed command is reported with EXPECT because gtest's ASSERT macros can't be used in a
// function that returns a value. Callers wrap the call in ASSERT_TRUE, which is what stops the
// test.
bool run(Session& s, const char* id, const char* args = "{}") {
    auto r = s.run(id, J(args));
    EXPECT_TRUE(r.ok()) << id << ": " << (r.ok() ? "" : r.error().text());
    return r.ok();
}

// Both offsets are in the first body block and the end is exclusive: 4 to 7 covers exactly "two"
// in the default text.
void select(Session& s, std::size_t a, std::size_t b) {
    s.selection = Selection{Pos::body(0, a), Pos::body(0, b)};
}

TEST(FormatRevisions, BoldThenItalicThenResetByOneAuthor) {
    Session s = tracked();
    s.prefs.author = "Ada";
    select(s, 4, 7);
    ASSERT_TRUE(run(s, "format.bold"));
    const auto* change = props_at(s, 5).rare->fmt_change.get();
    ASSERT_NE(change, nullptr);
    // `old` holds the formatting before the command, so it is plain here even though the text is
    // now bold. Rejecting and the check for a return to the start both work from this value.
    EXPECT_EQ(change->old, CharProps{});
    // `rev` is an index into the document's revision list, so the range is asserted before the
    // list is indexed.
    ASSERT_LT(change->rev, s.document.revisions->size());
    const Revision& rev = (*s.document.revisions)[change->rev];
    EXPECT_EQ(rev.kind, Revision::Kind::Format);
    EXPECT_EQ(rev.author, "Ada");
    // One bold command sets two properties, and the difference lists both of them.
    EXPECT_EQ(fr::describe(fr::char_diff(props_at(s, 5))), "Formatted: Bold, Bold cs");
    EXPECT_EQ(props_at(s, 1).rare->fmt_change.get(), nullptr) << "untouched text keeps no record";
    // Copied out as a number, since the next command may replace the record that `change` points
    // to.
    const std::uint32_t first_rev = change->rev;

    ASSERT_TRUE(run(s, "format.italic"));
    change = props_at(s, 5).rare->fmt_change.get();
    ASSERT_NE(change, nullptr);
    // A second change by the same author joins the open record: the baseline stays plain, not
    // bold, and no new revision is taken. Were the baseline moved to bold here, the reset below
    // would not be recognised as a return to the start.
    EXPECT_EQ(change->old, CharProps{});
    EXPECT_EQ(change->rev, first_rev);

    // Back to the formatting the change began from: the record goes.
    ASSERT_TRUE(run(s, "format.resetChar"));
    EXPECT_EQ(props_at(s, 5).rare->fmt_change.get(), nullptr);
}

TEST(FormatRevisions, AnotherAuthorsChangeIsReplaced) {
    Session s = tracked();
    s.prefs.author = "Ada";
    // "two" bold, recorded by Bob against plain text.
    auto& revs = s.document.revisions.mut();
    revs.push_back(Revision{Revision::Kind::Format, "Bob", "2020-01-01T00:00:00Z", std::nullopt});
    // Revisions are referred to by position, so the one just appended has the index size - 1.
    const std::uint32_t bob = static_cast<std::uint32_t>(revs.size() - 1);
    // Formatting the document directly, not through `s.run`, keeps the session's tracking pass out
    // of it, so the record stays exactly as written here, with Bob as its author.
    ASSERT_TRUE(s.document
                    .format_range(Pos::body(0, 4), Pos::body(0, 7),
                                  [&](CharProps& p) {
                                      p.bold = true;
                                      p.rare.mut().fmt_change =
                                          scribola_doc::props::PropChange<CharProps>{bob,
                                                                                     CharProps{}};
                                  })
                    .ok());
    select(s, 4, 7);
    ASSERT_TRUE(run(s, "format.italic"));
    const auto* change = props_at(s, 5).rare->fmt_change.get();
    ASSERT_NE(change, nullptr);
    CharProps bold;
    bold.bold = true;
    // Ada's record starts from what she found, which is Bob's bold, and not from the plain text
    // Bob started from. A record of another author is therefore not extended the way one's own is.
    EXPECT_EQ(change->old, bold);
    EXPECT_EQ((*s.document.revisions)[change->rev].author, "Ada");
}

TEST(FormatRevisions, TypingAndOwnInsertionsMakeNoRecord) {
    Session s = tracked();
    // Inserting "ZZ" at 3 gives "oneZZ two three": the insertion is at 3 to 5, "two" at 6 to 9 and
    // "three" at 10 to 15. The offsets below count in this longer text.
    s.selection = Selection::caret(Pos::body(0, 3));
    ASSERT_TRUE(run(s, "text.insert", R"({"text": "ZZ"})"));
    EXPECT_EQ(props_at(s, 3).rare->fmt_change.get(), nullptr);
    // Bolding the text Ada inserted: no record; Bob's insertion gets one.
    auto& revs = s.document.revisions.mut();
    revs.push_back(Revision{Revision::Kind::Insert, "Bob", "2020-01-01T00:00:00Z", std::nullopt});
    const std::uint32_t bob = static_cast<std::uint32_t>(revs.size() - 1);
    ASSERT_TRUE(s.document
                    .format_range(Pos::body(0, 10), Pos::body(0, 15),
                                  [&](CharProps& p) { p.ins = bob; })
                    .ok());
    // The range takes in three kinds of text in one command: the session's own insertion, plain
    // text, and "three", which is now marked as inserted by Bob. The pass has to decide for each
    // stretch separately.
    select(s, 3, 15);
    ASSERT_TRUE(run(s, "format.bold"));
    EXPECT_EQ(props_at(s, 3).rare->fmt_change.get(), nullptr);
    EXPECT_NE(props_at(s, 6).rare->fmt_change.get(), nullptr) << "plain text between";
    EXPECT_NE(props_at(s, 11).rare->fmt_change.get(), nullptr) << "Bob's insertion";
}

// Both switches must be on for a record to be made, so each row turns off just one of them.
TEST(FormatRevisions, NoRecordWhenTrackingIsOffOrForUndo) {
    struct Case {
        bool track_changes, track_formatting;
    } cases[] = {{false, true}, {true, false}};
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        Session s = tracked();
        s.document.settings.mut().track_changes = c.track_changes;
        s.track_options.track_formatting = c.track_formatting;
        select(s, 4, 7);
        ASSERT_TRUE(run(s, "format.bold"));
        EXPECT_EQ(props_at(s, 5).rare->fmt_change.get(), nullptr);
    }
    // Undoing a formatting made untracked, with tracking on since, records nothing.
    Session s = tracked();
    // The order matters: the bold is made while tracking is off, and only the undo runs with it
    // on. To a plain comparison of before and after, the undo would look like a tracked change
    // from bold to not bold.
    s.document.settings.mut().track_changes = false;
    select(s, 4, 7);
    ASSERT_TRUE(run(s, "format.bold"));
    s.document.settings.mut().track_changes = true;
    ASSERT_TRUE(run(s, "edit.undo"));
    EXPECT_EQ(props_at(s, 5).rare->fmt_change.get(), nullptr);
    // Shows that the undo did take the bold away, so the missing record above is not just the
    // result of nothing having happened.
    EXPECT_EQ(props_at(s, 5).bold, std::nullopt);
}

TEST(FormatRevisions, TrackedFormattingUndoesExactly) {
    Session s = tracked();
    // The steps layer character formatting on one range, add a paragraph change, then run bold a
    // second time, so that both character and paragraph records are touched along the way.
    const std::vector<script::Step> steps = {
        {.id = "select.range",
         .args = R"({"anchor": {"block": 0, "off": 4}, "focus": {"block": 0, "off": 7}})",
         .sel = "0:4-0:7"},
        {.id = "format.bold", .sel = "0:4-0:7"},
        {.id = "format.underline", .sel = "0:4-0:7"},
        {.id = "para.align", .args = R"({"value": "center"})"},
        {.id = "format.bold"},
    };
    script::run(s, steps);
    const auto* para = s.document.para_at(Pos::body(0, 0));
    // The script has to leave the document with its steps applied, since the alignment and its
    // record are read here. A paragraph keeps its record directly in its properties, not under
    // `rare` as characters do.
    ASSERT_NE(para->props.fmt_change.get(), nullptr);
    EXPECT_EQ(fr::describe(fr::para_diff(para->props)), "Formatted: Align: center");
}

TEST(FormatRevisions, ReconcileCarriesDroppedRecordsAndRemovesReturnedOnes) {
    Document before = Document::from_text("x");
    before.revisions.mut().push_back(
        Revision{Revision::Kind::Format, "Ada", "2020-01-01T00:00:00Z", std::nullopt});
    Document live = before;
    // The tracker holds pointers to the old revision list and to the live document, so both must
    // outlive it. It starts without a revision of its own; one is added to `live` only when a
    // record needs it.
    fr::Tracker t{"Ada", "2024-05-05T10:00:00Z", &*before.revisions, &live, std::nullopt};
    CharProps old_plain;
    CharProps recorded;
    recorded.bold = true;
    recorded.rare.mut().fmt_change = scribola_doc::props::PropChange<CharProps>{0, old_plain};
    // A command rebuilt the record without its change: it comes back.
    CharProps rebuilt;
    rebuilt.bold = true;
    // `reconcile` takes the properties before and after a command. `first` says whether the record
    // on the new properties must change, and `second` is the record to store, empty when it is to
    // be removed.
    auto r = fr::reconcile(t, recorded, rebuilt);
    ASSERT_TRUE(r.first);
    ASSERT_TRUE(r.second.has_value());
    // The old record is carried over with its own revision 0; no new one is taken.
    EXPECT_EQ(r.second->rev, 0u);
    // Back at the baseline: the record goes.
    CharProps back;
    // `back` still carries the record but is no longer bold, so it equals the record's `old` and
    // nothing is left to track.
    back.rare.mut().fmt_change = recorded.rare->fmt_change;
    r = fr::reconcile(t, recorded, back);
    EXPECT_TRUE(r.first);
    EXPECT_FALSE(r.second.has_value());
    EXPECT_EQ(live.revisions->size(), 1u) << "no revision was needed";
    // A first change takes one new revision, shared by the whole pass.
    CharProps plain_before, italic;
    italic.italic = true;
    r = fr::reconcile(t, plain_before, italic);
    ASSERT_TRUE(r.second.has_value());
    // The list held one revision, so the new one gets index 1. Asking again through
    // `format_revision` gives the same index, and the list stays at two.
    EXPECT_EQ(r.second->rev, 1u);
    EXPECT_EQ(fr::format_revision(t), 1u);
    EXPECT_EQ(live.revisions->size(), 2u);
    EXPECT_EQ((*live.revisions)[1].date, "2024-05-05T10:00:00Z");
}

TEST(FormatRevisions, TablesCompareOnlyWithTheSameShape) {
    auto table_doc = [](std::uint32_t rows) {
        Document d = Document::from_text("x");
        EXPECT_TRUE(d.insert_block(StoryRef::body(), scribola_doc::Path{0},
                                   scribola_doc::Table::new_(rows, 2, 200))
                        .ok());
        return d;
    };
    Document before = table_doc(2);
    Document live = before;
    // The shading is set straight on the live document at two levels, the table and the first cell
    // of its second row, to show that each level gets its own record.
    auto* t = live.table_mut(StoryRef::body(), scribola_doc::Path{0}).value();
    t->props.shading = scribola_doc::props::Rgb{1, 2, 3};
    t->rows[1].cells[0].props.shading = scribola_doc::props::Rgb{4, 5, 6};
    fr::Tracker tr{"Ada", "d", &*before.revisions, &live, std::nullopt};
    fr::track_blocks(tr, before.body, live.body, 0);
    const auto* after = live.block(StoryRef::body(), scribola_doc::Path{0})->table();
    EXPECT_TRUE(after->props.fmt_change.has_value());
    EXPECT_TRUE(after->rows[1].cells[0].props.fmt_change.has_value());
    // A cell whose properties did not change stays without a record, even inside a changed table.
    EXPECT_FALSE(after->rows[0].cells[0].props.fmt_change.has_value());
    EXPECT_EQ(jsonkit::to_string(fr::cell_diff(after->rows[1].cells[0].props)),
              R"([{"prop":"shading","value":[4,5,6]}])");

    // A row more: the table is not compared.
    Document grown = table_doc(3);
    auto* g = grown.table_mut(StoryRef::body(), scribola_doc::Path{0}).value();
    // The same shading that was recorded above, but now with three rows against two. Cells can't
    // be paired by position once the shapes differ, so not even the table's own change is
    // recorded.
    g->props.shading = scribola_doc::props::Rgb{1, 2, 3};
    fr::Tracker tg{"Ada", "d", &*before.revisions, &grown, std::nullopt};
    fr::track_blocks(tg, before.body, grown.body, 0);
    EXPECT_FALSE(grown.block(StoryRef::body(), scribola_doc::Path{0})->table()->props.fmt_change);
}

TEST(FormatRevisions, Describe) {
    // The rows fix the wording: true gives the bare name, false gives "Not" and the name, null
    // gives "(default)", and other values follow a colon. Numbers are rounded to two decimals
    // without trailing zeros, so 3.999 reads "4". Names split at capitals, as in "Font cs". An
    // item without a name, or one that isn't an object, still yields a part instead of failing.
    struct Case {
        const char* items;
        const char* text;
    } cases[] = {
        {"[]", "Formatted"},
        {R"([{"prop":"color","value":null}])", "Formatted: Color: (default)"},
        {R"([{"prop":"bold","value":true},{"prop":"size","value":12},{"prop":"italic","value":false}])",
         "Formatted: Bold, Size: 12, Not italic"},
        {R"([{"prop":"size","value":3.999},{"prop":"spacing","value":12.5},{"prop":"kern","value":0.25}])",
         "Formatted: Size: 4, Spacing: 12.5, Kern: 0.25"},
        {R"([{"prop":"fontCs","value":"Arial"},{"prop":"underlineColor","value":false}])",
         "Formatted: Font cs: Arial, Not underline color"},
        {R"([{"prop":"tabs","value":[1,2]},{"value":true},7])", "Formatted: Tabs: [1,2], , : (default)"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(fr::describe(J(c.items)), c.text) << c.items;
    }
}

TEST(FormatRevisions, Resolving) {
    // Rejecting a cell change restores its formatting, not its merge state.
    scribola_doc::table::Cell cell = scribola_doc::table::Cell::empty();
    scribola_doc::table::CellProps old_props;
    old_props.width = 50;
    old_props.shading = scribola_doc::props::Rgb{9, 9, 9};
    cell.props.width = 80;
    // The span is set only on the live cell, while `old_props` leaves it at its default, so
    // copying the old properties back whole would lose the 2.
    cell.props.span = 2;
    cell.props.fmt_change = scribola_doc::props::PropChange<scribola_doc::table::CellProps>{
        0, fr::plain_cell_props(old_props)};
    // The second argument is true to accept and false to reject. Rejecting takes the width from 80
    // back to 50 and brings the old shading back.
    fr::resolve_cell(cell, false);
    EXPECT_EQ(cell.props.width, std::optional<float>(50));
    EXPECT_EQ(cell.props.shading, old_props.shading);
    EXPECT_EQ(cell.props.span, 2u);
    EXPECT_FALSE(cell.props.fmt_change);

    // A paragraph: the whole formatting comes back; a numbering change goes either way.
    scribola_doc::props::ParaProps para;
    para.align = scribola_doc::props::Align::Center;
    para.num_change = scribola_doc::props::NumChange{};
    // Copied before the formatting record is added, so accepting is tried on a numbering change
    // alone.
    scribola_doc::props::ParaProps accepted = para;
    fr::resolve_para(accepted, true);
    EXPECT_FALSE(accepted.num_change);
    EXPECT_EQ(accepted.align, para.align);
    scribola_doc::props::ParaProps was;
    was.indent_left = 10;
    para.fmt_change = scribola_doc::props::PropChange<scribola_doc::props::ParaProps>{0, was};
    fr::resolve_para(para, false);
    // The paragraph is replaced as a whole: the centring, the numbering change and the record
    // itself are gone, and the old indent is back.
    EXPECT_EQ(para, was);

    // Characters keep their link and revision marks when rejected.
    CharProps c;
    c.bold = true;
    c.link = "https://example.org";
    c.ins = 3;
    c.rare.mut().fmt_change = scribola_doc::props::PropChange<CharProps>{0, CharProps{}};
    // Accepting works on a copy, because resolving changes the properties in place and `c` is
    // still needed for the reject below.
    CharProps accepted_c = c;
    fr::resolve_char(accepted_c, true);
    EXPECT_EQ(accepted_c.bold, std::optional<bool>(true));
    EXPECT_FALSE(accepted_c.rare->fmt_change);
    // The baseline is an empty `CharProps` with neither link nor insertion mark, so both must be
    // carried over from the current properties while the bold is dropped.
    fr::resolve_char(c, false);
    EXPECT_EQ(c.bold, std::nullopt);
    EXPECT_EQ(c.link, std::optional<std::string>("https://example.org"));
    EXPECT_EQ(c.ins, std::optional<std::uint32_t>(3));
}

} // namespace fmt_revisions_tests
