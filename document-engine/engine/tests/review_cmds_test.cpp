// The Review tab by command: comments with replies, tracked changes stepped
// through, accepted and rejected, the reviewing pane and markup options, and
// comparing with a revised text.
#include <cerrno>
#include "core_base/env.hpp"
#include <chrono>
#include <filesystem>
#include <thread>

#include <signal.h>

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "jsonkit/write.hpp"
#include "review/accessibility.hpp"
#include "tables/ops.hpp"
#include "scribola_engine/io.hpp"
#include "scribola_engine/page_layout.hpp"
#include "scribola_layout/flow.hpp"
#include "scribola_layout/para.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_engine/speech.hpp"
#include "script_support.hpp"
#include "speech_support.hpp"
#include "support.hpp"
#include "test_peer/support.hpp"

using namespace scribola_engine;
using scribola_doc::Document;
using scribola_doc::Paragraph;
using scribola_doc::Pos;
using session::Selection;
using session::Session;
using support::J;
using support::NONE;
using support::run_error;
using support::run_ok;

namespace {

// The index counts body blocks from 0 and the result of para_at is dereferenced unchecked, so
// block `i` must exist and be a paragraph, not a table. The reference points into the session's
// document: take it again after a command that edits, as the cases below do, instead of holding it
// across edits.
const Paragraph& review_para(const Session& s, std::uint32_t i) {
    return *s.document.para_at(Pos::body(i, 0));
}

// The paragraph's text with deleted runs in [..] and inserted runs in {..}.
std::string marked_text(const Paragraph& p) {
    std::string out;
    // `at` is a byte offset into the text. The runs carry only lengths, so it is kept by adding up
    // each length in turn; the output is right only while the run lengths sum to the size of the
    // text. "one more two three" with runs of 3, 5, 1, 3 and 6 bytes comes out as "one{ more}
    // [two] three".
    std::size_t at = 0;
    for (const auto& r : p.runs) {
        const std::string piece = p.text.substr(at, r.len);
        at += r.len;
        // What counts is whether `del` or `ins` is set, not its value, since the value is an index
        // into the document's revisions and 0 is a valid one. `del` is asked first, so a run that
        // was inserted and then deleted shows in square brackets only.
        if (r.props.del)
            out += "[" + piece + "]";
        else if (r.props.ins)
            out += "{" + piece + "}";
        else
            out += piece;
    }
    return out;
}

// Joins the marked text of the body paragraphs with "|", so one string also shows how many
// paragraphs there are: "[one]{uno}|[two]|[three]" is three. It reads each block through
// review_para and so is only for bodies without tables.
std::string all_marked(const Session& s) {
    std::string out;
    for (std::uint32_t i = 0; i < s.document.body.size(); ++i) {
        if (i)
            out += "|";
        out += marked_text(review_para(s, i));
    }
    return out;
}

// Replies are compared as whole JSON strings, which pins the order of the keys and the way numbers
// are written (6.0, not 6) along with the values.
std::string text_of(const jsonkit::Value& v) { return jsonkit::to_string(v); }

} // namespace

// ---- comments ----

TEST(ReviewComments, IdsFillFromTheTopThenTheFirstGap) {
    // A new id is one above the highest in use: {0, 1, 7} gives 8, although 2 is free. Only when
    // the highest is 4294967295, with no 32-bit number above it, is the lowest gap taken: {0, 1,
    // 3, 4294967295} gives 2.
    struct Case {
        std::vector<std::uint32_t> ids;
        std::uint32_t next;
    } cases[] = {{{}, 0}, {{0}, 1}, {{0, 1, 7}, 8}, {{0, 1, 3, 4294967295u}, 2}};
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        Session s(Document::from_text("Hello"));
        // The entries are put straight into the comment map, with no anchors in the text. Only
        // their ids matter for choosing the next one, and a number such as 4294967295 could not be
        // reached by adding comments one at a time.
        for (std::uint32_t id : c.ids)
            s.document.comments.mut()[id] = {};
        auto r = run_ok(s, "review.newComment", J(R"({"text":"x"})"));
        EXPECT_EQ(r.get("id")->as_number()->u64(), c.next);
    }
}

// White space the caret stands on is left out of the anchored word, whatever
// space it is.
TEST(ReviewComments, CaretOnANoBreakSpaceAnchorsNothing) {
    Session s(Document::from_text("x.\u00A0.y"));
    // Offsets are bytes. "x." takes 0 and 1 and the no-break space takes 2 and 3, so the caret
    // stands right before the space and touches no word.
    s.selection = Selection::caret(Pos::body(0, 2));
    // Each anchor shows in the text as one U+FFFC. The two side by side mean an empty range at the
    // caret: neither the space nor the full stops beside it were taken into the comment.
    script::run(s, {{.id = "review.newComment", .doc = "x.\uFFFC\uFFFC\u00A0.y"}});
}

TEST(ReviewComments, CaretCommentsTheWordWithoutItsSpace) {
    Session s(Document::from_text("one two three"));
    // Offset 5 is inside "two", which runs from 4 to 7. With no selection the command has to find
    // the edges of the word itself.
    s.selection = Selection::caret(Pos::body(0, 5));
    auto r = run_ok(s, "review.newComment", J(R"({"text":"about two"})"));
    EXPECT_TRUE(s.view.comments_pane);
    auto list = run_ok(s, "review.comments", NONE);
    ASSERT_EQ(list.as_array()->size(), 1u);
    const auto& c = (*list.as_array())[0];
    EXPECT_EQ(*c.get("text")->as_string(), "about two");
    EXPECT_EQ(*c.get("author")->as_string(), "Scribola User");
    // The start anchor stands before "two", the end after it, before the space.
    const Paragraph& p = review_para(s, 0);
    // The object mark U+FFFC is three bytes in UTF-8, so the two anchors add 6 to the 13 bytes of
    // the text. The marks then lie at 4 to 7 and 10 to 13, with "two" between them at 7 to 10.
    EXPECT_EQ(p.text.size(), std::string("one two three").size() + 6);
    EXPECT_EQ(p.text.substr(4, 3), "\xEF\xBF\xBC");
    EXPECT_EQ(p.text.substr(7, 3), "two");
    EXPECT_EQ(p.text.substr(10, 3), "\xEF\xBF\xBC");
    // The listing gives the offset of the start anchor, not of the word behind it, which is at 7.
    EXPECT_EQ(c.get("anchor")->get("off")->as_number()->u64(), 4u);
    (void)r;

    // In an empty paragraph both anchors sit at the caret.
    Session e(Document::from_text(""));
    run_ok(e, "review.newComment", NONE);
    EXPECT_EQ(review_para(e, 0).objects.size(), 2u);
    // A comment made without a `text` argument is valid and lists with an empty text.
    EXPECT_EQ(*(*run_ok(e, "review.comments", NONE).as_array())[0].get("text")->as_string(), "");
}

// The ids follow the order of creation while the listing follows the text: the comment on "alpha"
// has id 1 but comes first. Replies have a null anchor and come after the anchored comments.
// Deleting a comment must take along the replies to it and the replies to those.
TEST(ReviewComments, RepliesListAfterAnchorsAndGoWithTheirComment) {
    Session s(Document::from_text("alpha beta"));
    // Offset 8 lies in "beta", which runs from 6 to 10. The later word is commented first on
    // purpose of the order: its anchors come after "alpha", so offset 1 still means the same place
    // for the second comment.
    s.selection = Selection::caret(Pos::body(0, 8));
    run_ok(s, "review.newComment", J(R"({"text":"second"})"));             // 0 on beta
    s.selection = Selection::caret(Pos::body(0, 1));
    run_ok(s, "review.newComment", J(R"({"text":"first"})"));              // 1 on alpha
    run_ok(s, "review.reply", J(R"({"id":0,"text":"re"})"));               // 2
    run_ok(s, "review.reply", J(R"({"id":2,"text":"re re"})"));            // 3
    auto list = run_ok(s, "review.comments", NONE);
    std::vector<std::string> order;
    for (const auto& c : *list.as_array())
        order.push_back(*c.get("text")->as_string() + (c.get("anchor")->is_null() ? "" : "@"));
    EXPECT_EQ(order, (std::vector<std::string>{"first@", "second@", "re", "re re"}));
    // A reply to a reply keeps the id it answers, 2, as its parent; it is not moved up to comment
    // 0, where the thread starts.
    EXPECT_EQ((*list.as_array())[3].get("parent")->as_number()->u64(), 2u);

    // Comment 0 goes with reply 2, and with reply 3, whose parent is 2. The chain has to be
    // followed to its end, or reply 3 would be left with a parent that is gone.
    EXPECT_EQ(text_of(run_ok(s, "review.deleteComment", J(R"({"id":0})"))),
              R"({"deleted":[0,2,3]})");
    EXPECT_EQ(s.document.comments->size(), 1u);
    // What is left belongs to comment 1 alone: its two anchors in the paragraph and one part with
    // its text. The anchors and the parts of the deleted comments went with their entries.
    EXPECT_EQ(review_para(s, 0).objects.size(), 2u);
    EXPECT_EQ(s.document.parts.size(), 1u);
    EXPECT_EQ(text_of(run_ok(s, "review.deleteComment", J(R"({"all":true})"))),
              R"({"deleted":[1]})");
    EXPECT_EQ(review_para(s, 0).text, "alpha beta");
    // With `all` set, a document without comments gives an empty list and no error. Without `all`
    // and without an `id`, the same command fails with "no comment here" when the caret is on no
    // comment.
    EXPECT_EQ(text_of(run_ok(s, "review.deleteComment", J(R"({"all":true})"))),
              R"({"deleted":[]})");
}

TEST(ReviewComments, EditSplitsLinesAndResolveToggles) {
    Session s(Document::from_text("text"));
    run_ok(s, "review.newComment", J(R"({"text":"old"})"));
    // The pair \r\n counts as one line break, and a break at the end opens one more line.
    // "a\r\n\r\nb\n" has three breaks and so becomes four paragraphs: "a", an empty one, "b" and
    // an empty one.
    run_ok(s, "review.editComment", J(R"({"id":0,"text":"a\r\n\r\nb\n"})"));
    // A comment holds only the key of its text: the paragraphs are in a part of the document found
    // by that key. The reference is used up before the next command runs.
    const auto& part = s.document.parts.at(s.document.comments->at(0).part);
    ASSERT_EQ(part.blocks.size(), 4u);
    EXPECT_EQ(part.blocks[0]->para()->text, "a");
    EXPECT_EQ(part.blocks[1]->para()->text, "");
    EXPECT_EQ(part.blocks[2]->para()->text, "b");
    EXPECT_EQ(part.blocks[3]->para()->text, "");

    // The start anchor takes bytes 0 to 3 and "text" 3 to 7, so offset 5 is inside the commented
    // word. That lets the command find the comment from the caret when no `id` is given.
    s.selection = Selection::caret(Pos::body(0, 5));
    run_ok(s, "review.resolveComment", NONE);
    EXPECT_TRUE(s.document.comments->at(0).resolved);
    run_ok(s, "review.resolveComment", NONE);
    EXPECT_FALSE(s.document.comments->at(0).resolved);
    // With a bool `value` the state is set, not flipped. Without one, each call turns it round, as
    // the two calls above show.
    run_ok(s, "review.resolveComment", J(R"({"id":0,"value":true})"));
    EXPECT_TRUE(s.document.comments->at(0).resolved);
}

TEST(ReviewComments, ArgumentAndLookupErrors) {
    Session s(Document::from_text("text"));
    run_ok(s, "review.newComment", NONE);
    // The cases also fix the order of the checks. editComment with the unknown id 9 and no text
    // complains of the text, so the arguments are read before the comment is looked up. 4294967296
    // is the first integer that no longer fits 32 bits and is refused, not wrapped round to 0.
    struct Case {
        const char* id;
        const char* args;
        const char* error;
    } cases[] = {
        {"review.reply", R"({"id":1.5,"text":"x"})",
         "bad parameters: `id` must be a non-negative 32-bit JSON integer"},
        {"review.reply", R"({"id":-1,"text":"x"})",
         "bad parameters: `id` must be a non-negative 32-bit JSON integer"},
        {"review.reply", R"({"id":4294967296,"text":"x"})",
         "bad parameters: `id` must be a non-negative 32-bit JSON integer"},
        {"review.reply", R"({"text":"x"})", "bad parameters: `id` required"},
        {"review.reply", R"({"id":9,"text":"x"})", "no such comment"},
        {"review.reply", R"({"id":0})", "bad parameters: `text` (string) is required"},
        {"review.editComment", R"({"id":9})", "bad parameters: `text` (string) is required"},
        {"review.editComment", R"({"id":9,"text":"x"})", "no such comment"},
        {"review.resolveComment", R"({"id":9})", "no such comment"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(run_error(s, c.id, J(c.args)), c.error) << c.id << " " << c.args;
    }
    Session plain(Document::from_text("nothing"));
    // The two commands differ when they have neither an `id` nor a comment at the caret: deleting
    // says there is no comment here, while resolving asks for the `id`.
    EXPECT_EQ(run_error(plain, "review.deleteComment", NONE), "no comment here");
    EXPECT_EQ(run_error(plain, "review.resolveComment", NONE), "bad parameters: `id` required");
    // The protection is checked before the arguments are used: this document has no comment 0, yet
    // the message is about the protection and not "no such comment".
    plain.document.settings.mut().protection = "readOnly";
    EXPECT_EQ(run_error(plain, "review.reply", J(R"({"id":0,"text":"x"})")),
              "not available: review.reply: the document is protected");
}

TEST(ReviewComments, NextAndPreviousWrap) {
    Session s(Document::from_text("aa bb cc"));
    // The first comment puts a three-byte anchor at the start of the text, so offset 3 in the
    // second round is the place right before "aa", not "bb". Both comments end up on the same
    // word, with their start anchors at different offsets.
    for (std::size_t off : {0u, 3u})
        s.selection = Selection::caret(Pos::body(0, off)), run_ok(s, "review.newComment", NONE);
    // Anchors: the second comment's start sits at 0, the first's further on.
    const auto list = run_ok(s, "review.comments", NONE);
    // The offsets are read from the listing because the anchors of one comment shift those of the
    // other. Worked out from "aa bb cc" they would be wrong.
    const auto first = (*list.as_array())[0].get("anchor")->get("off")->as_number()->u64();
    const auto second = (*list.as_array())[1].get("anchor")->get("off")->as_number()->u64();
    s.selection = Selection::caret(Pos::body(0, first));
    run_ok(s, "review.nextComment", NONE);
    EXPECT_EQ(s.selection.focus.off, second);
    // There are only two comments, so the step after the second goes round to the first, and the
    // step back from the first goes round to the second.
    run_ok(s, "review.nextComment", NONE);
    EXPECT_EQ(s.selection.focus.off, first);
    run_ok(s, "review.previousComment", NONE);
    EXPECT_EQ(s.selection.focus.off, second);
}

// ---- tracked changes ----

namespace {

// A session with Track Changes on over the lines of `text`.
std::unique_ptr<Session> tracking(std::string_view text) {
    auto s = std::make_unique<Session>(Document::from_text(text));
    // The value is given outright, because trackChanges without a bool flips the setting instead
    // of switching it on.
    run_ok(*s, "review.trackChanges", J(R"({"value":true})"));
    return s;
}

// Types at a byte offset of the first paragraph as it stands now: earlier insertions count, and so
// does text that is only marked as deleted. The argument is built as a JSON value, so the text
// needs no escaping by hand.
void type_at(Session& s, std::size_t off, std::string_view text) {
    s.selection = Selection::caret(Pos::body(0, off));
    jsonkit::Object a;
    a.push("text", jsonkit::Value(text));
    run_ok(s, "text.insert", jsonkit::Value(std::move(a)));
}

// Deletes from `from` up to but not including `to` in the first paragraph. In a session that
// tracks changes the text stays in the paragraph and is only marked, so offsets after it do not
// move.
void delete_range(Session& s, std::size_t from, std::size_t to) {
    s.selection = Selection{Pos::body(0, from), Pos::body(0, to)};
    run_ok(s, "text.delete", NONE);
}

} // namespace

TEST(ReviewChanges, TypedAndDeletedTextListsInThePane) {
    auto s = tracking("one two three");
    type_at(*s, 3, " more");
    // " more" has moved "two" from 4 to 9, hence the range 9 to 12.
    delete_range(*s, 9, 12);
    EXPECT_EQ(all_marked(*s), "one{ more} [two] three");
    auto pane = run_ok(*s, "review.changes", NONE);
    // Each change is one entry, in the order of the text. Its `text` holds only the inserted or
    // deleted characters, without what stands around them.
    ASSERT_EQ(pane.as_array()->size(), 2u);
    const auto& ins = (*pane.as_array())[0];
    EXPECT_EQ(*ins.get("kind")->as_string(), "insert");
    EXPECT_EQ(*ins.get("text")->as_string(), " more");
    EXPECT_EQ(*ins.get("author")->as_string(), "Scribola User");
    EXPECT_EQ(*(*pane.as_array())[1].get("kind")->as_string(), "delete");
    EXPECT_EQ(*(*pane.as_array())[1].get("text")->as_string(), "two");
}

TEST(ReviewChanges, AcceptAndRejectAtTheCaret) {
    auto s = tracking("one two three");
    type_at(*s, 3, " more");
    delete_range(*s, 9, 12);
    // Reject inside the insertion removes all of it; the caret goes to its start.
    s->selection = Selection::caret(Pos::body(0, 5));
    // Offset 5 is in the middle of " more", which runs from 3 to 8. The whole stretch goes, and
    // the caret ends at 3 because the place it stood at is gone.
    run_ok(*s, "review.reject", NONE);
    EXPECT_EQ(all_marked(*s), "one [two] three");
    EXPECT_EQ(s->selection.focus.off, 3u);
    // Accepting where nothing is tracked only moves to the next change.
    s->selection = Selection::caret(Pos::body(0, 0));
    // The first accept has nothing under the caret at 0, so it selects the deletion at 4 to 7 and
    // leaves the text alone. The second accept then settles what is selected. A caller has to
    // expect this first call that only moves.
    run_ok(*s, "review.accept", NONE);
    EXPECT_EQ(all_marked(*s), "one [two] three");
    EXPECT_EQ(support::sel_text(*s), "0:4-0:7");
    run_ok(*s, "review.accept", NONE);
    // Accepting a deletion takes out exactly the marked bytes. The spaces on both sides of "two"
    // were not part of it, so two of them remain.
    EXPECT_EQ(all_marked(*s), "one  three");
}

TEST(ReviewChanges, AStretchOfOneRevisionSettlesAcrossACommentAnchor) {
    auto s = tracking("ab");
    type_at(*s, 1, "XYZ");
    run_ok(*s, "review.trackChanges", J(R"({"value":false})"));
    // The text is "aXYZb" and the selection holds "Y". The anchors put around it cut the inserted
    // stretch into pieces, so an accept that stopped at the end of a run, or at an object, would
    // settle only the piece with "X".
    s->selection = Selection{Pos::body(0, 2), Pos::body(0, 3)};
    run_ok(*s, "review.newComment", NONE);
    EXPECT_EQ(review_para(*s, 0).objects.size(), 2u);
    // The caret is at the very start of the insertion, before "X". Every run must come out without
    // an insertion mark, those behind the two anchors too.
    s->selection = Selection::caret(Pos::body(0, 1));
    run_ok(*s, "review.accept", NONE);
    for (const auto& r : review_para(*s, 0).runs)
        EXPECT_FALSE(r.props.ins);
}

TEST(ReviewChanges, AllChangesSettledAndTrackingStopped) {
    auto s = tracking("First\nsecond");
    type_at(*s, 5, "!");
    s->selection = Selection::caret(Pos::body(0, 6));
    // With the caret at the end of "First!" this adds an empty paragraph, so the body grows from
    // two paragraphs to three. The new paragraph break is recorded on the mark of the paragraph
    // before it, which is why the check is on paragraph 0.
    run_ok(*s, "text.newParagraph", NONE);
    EXPECT_TRUE(review_para(*s, 0).mark.ins);
    // Rejecting the inserted mark joins the paragraphs again.
    auto rejected = std::make_unique<Session>(Document::from_text(""));
    // A second session takes the same document, so that rejectAll can be tried here while `s`
    // keeps its tracked changes for the acceptAll further down.
    rejected->set_document(s->document);
    run_ok(*rejected, "review.rejectAll", NONE);
    // Two things are undone: the typed "!" goes, and the inserted break goes, which brings the
    // three paragraphs back to two.
    EXPECT_EQ(rejected->document.body.size(), 2u);
    EXPECT_EQ(review_para(*rejected, 0).text, "First");

    run_ok(*s, "review.acceptAll", J(R"({"stopTracking":true})"));
    EXPECT_FALSE(s->document.settings->track_changes);
    // Once each change is settled no run refers to a revision, and the list of revisions is
    // emptied with them. The listing of changes is empty too, while the accepted text stays.
    EXPECT_TRUE(s->document.revisions->empty());
    EXPECT_EQ(run_ok(*s, "review.changes", NONE).as_array()->size(), 0u);
    EXPECT_EQ(review_para(*s, 0).text, "First!");
}

TEST(ReviewChanges, NextAndPreviousStepAndWrap) {
    auto s = tracking("aaa bbb ccc");
    type_at(*s, 3, "X");
    // After the "X" the text is "aaaX bbb ccc", so offset 8 is the end of "bbb". The two changes
    // then lie at 3 to 4 and at 8 to 9.
    type_at(*s, 8, "Y");
    s->selection = Selection::caret(Pos::body(0, 0));
    run_ok(*s, "review.nextChange", NONE);
    EXPECT_EQ(support::sel_text(*s), "0:3-0:4");
    run_ok(*s, "review.nextChange", NONE);
    EXPECT_EQ(support::sel_text(*s), "0:8-0:9");
    // Past the last change the search starts again from the top of the document. With two changes,
    // the third step selects the first one again.
    run_ok(*s, "review.nextChange", NONE);
    EXPECT_EQ(support::sel_text(*s), "0:3-0:4");
    // Offset 9 is the end of "Y". A change that ends right at the caret counts as the previous
    // one, so the step back selects 8 to 9 and does not skip to the "X".
    s->selection = Selection::caret(Pos::body(0, 9));
    run_ok(*s, "review.previousChange", NONE);
    EXPECT_EQ(support::sel_text(*s), "0:8-0:9");
    // The value must be a bool to count; anything else toggles.
    EXPECT_EQ(text_of(run_ok(*s, "review.trackChanges", J(R"({"value":"yes"})"))),
              R"({"value":false})");
}

// ---- markup and options ----

TEST(ReviewMarkup, OptionsReadValidateAndStay) {
    Session s(Document::from_text("x"));
    EXPECT_EQ(text_of(run_ok(s, "review.trackingOptions", NONE)),
              R"({"comments":true,"ink":true,"insertionsDeletions":true,"formatting":true,)"
              R"("balloons":"commentsAndFormatting","commentDisplay":"margin",)"
              R"("insertMark":"underline","insertColor":"byAuthor","deleteMark":"strikethrough",)"
              R"("deleteColor":"byAuthor","changedLines":"outside","changedLinesColor":"auto",)"
              R"("trackFormatting":true,"moveFromMark":"doubleStrikethrough",)"
              R"("moveFromColor":"1A7F37","moveToMark":"doubleUnderline",)"
              R"("moveToColor":"1A7F37","trackMoves":true})");
    // Colours are kept in upper case whatever way they are given. A value of the wrong type, such
    // as the number 3 for `balloons`, is passed over and the old setting stays, whereas an unknown
    // string is an error, as the first case below shows.
    auto r = run_ok(s, "review.trackingOptions", J(R"({"insertColor":"aabbcc","balloons":3})"));
    EXPECT_EQ(*r.get("insertColor")->as_string(), "AABBCC");
    EXPECT_EQ(*r.get("balloons")->as_string(), "commentsAndFormatting");
    struct Case {
        const char* args;
        const char* error;
    } cases[] = {
        {R"({"balloons":"big"})", "bad parameters: `balloons`: revisions|inline|commentsAndFormatting"},
        {R"({"insertMark":"bold","changedLines":"up"})", "bad parameters: unknown `changedLines`"},
        {R"({"deleteColor":"red"})", "bad parameters: `deleteColor`: \"byAuthor\" or RRGGBB"},
        {R"({"changedLinesColor":"x"})", "bad parameters: `changedLinesColor`: \"auto\" or RRGGBB"},
    };
    // The errors come from one session in turn, so each case also runs on what the earlier ones
    // left behind.
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(run_error(s, "review.trackingOptions", J(c.args)), c.error) << c.args;
    }
    // The second case gave an `insertMark` along with a bad `changedLines`. The mark is still
    // "underline", so a call that is refused sets none of its options, not even those it could
    // have taken.
    EXPECT_EQ(*run_ok(s, "review.trackingOptions", NONE).get("insertMark")->as_string(),
              "underline");

    // trackMoves is the document's, one undo step.
    const auto steps = s.undo_stack.size();
    run_ok(s, "review.trackingOptions", J(R"({"trackMoves":false})"));
    EXPECT_FALSE(s.document.settings->track_moves);
    EXPECT_EQ(s.undo_stack.size(), steps + 1);
    EXPECT_TRUE(s.modified);
    s.document.settings.mut().protection = "readOnly";
    // run_error gives "ok" for a command that succeeds, so this accepts whatever refusal the
    // protected document gives. That the setting is still false is the check that counts.
    EXPECT_NE(run_error(s, "review.trackingOptions", J(R"({"trackMoves":true})")), "ok");
    EXPECT_FALSE(s.document.settings->track_moves);
}

// What the page layout places of tracked-away text: a deletion hides by the
// deletion mark, a move's old place by the moved-from mark, and both when
// insertions and deletions are not shown.
TEST(ReviewMarkup, HiddenMarkStylesHideOnlyTheTextTheyMark) {
    support::use_test_fonts("sevo-engine-fonts");
    // `placed` is what remains of "keep gone moved" once the hidden stretches are out. Another
    // mark style, such as "caret", still places the text; only "hidden", or switching insertions
    // and deletions off, takes it away.
    struct Case {
        const char* args; // nullptr: the options of a new session
        const char* placed;
    } cases[] = {
        {nullptr, "keep gone moved"},
        {R"({"deleteMark":"caret"})", "keep gone moved"},
        {R"({"deleteMark":"hidden"})", "keep moved"},
        {R"({"moveFromMark":"hidden"})", "keep gone "},
        {R"({"insertionsDeletions":false})", "keep "},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        Document d = Document::from_text("");
        scribola_doc::Revision deletion;
        deletion.kind = scribola_doc::Revision::Kind::Delete;
        deletion.author = "Someone";
        // A move's old place is a deletion that also carries a move name. The copy of `deletion`
        // differs from it in nothing else, so the name alone decides which of the two mark options
        // applies.
        scribola_doc::Revision moved_from = deletion;
        moved_from.move_name = "move1";
        d.revisions.mut() = {deletion, moved_from};
        scribola_doc::props::CharProps gone, moved;
        // The numbers are indexes into the list of revisions set above: 0 is the plain deletion
        // and 1 the one with the move name. Changing the order of that list would swap the two.
        gone.del = 0;
        moved.del = 1;
        // The three pieces are put in one after another at 0, 5 and 10, each with its own
        // formatting, so that each becomes a run of its own.
        ASSERT_TRUE(d.insert_text(Pos::body(0, 0), "keep ", {}).ok());
        ASSERT_TRUE(d.insert_text(Pos::body(0, 5), "gone ", gone).ok());
        ASSERT_TRUE(d.insert_text(Pos::body(0, 10), "moved", moved).ok());
        Session s(std::move(d));
        if (c.args)
            run_ok(s, "review.trackingOptions", J(c.args));
        const auto* laid = session::pages_of(*s.layout());
        ASSERT_TRUE(laid && !laid->pages.empty());
        // Looks through the first page for the laid-out lines of the body text and passes over
        // items of other stories. The document has a single paragraph, so one such item is enough.
        const scribola_layout::Placed::Lines* lines = nullptr;
        for (const auto& it : laid->pages[0].items)
            if (const auto* l = std::get_if<scribola_layout::Placed::Lines>(&it.v);
                l && l->layout && l->story.is_body)
                lines = l;
        ASSERT_TRUE(lines);
        const std::string& text = review_para(s, 0).text;
        std::string placed;
        // A byte is left out when it falls in one of the layout's hidden ranges, which include
        // their start and not their end. With deletions hidden, 5 to 10 is dropped and "keep
        // moved" is left.
        for (std::size_t i = 0; i < text.size(); ++i) {
            bool hidden = false;
            for (const auto& [from, to] : lines->layout->hidden)
                hidden = hidden || (i >= from && i < to);
            if (!hidden)
                placed += text[i];
        }
        EXPECT_EQ(placed, c.placed);
    }
}

TEST(ReviewMarkup, DisplayForReview) {
    Session s(Document::from_text("x"));
    // The value may be one of the named views or a plain bool. "simple" counts as showing markup,
    // "original" and "noMarkup" do not.
    struct Case {
        const char* args;
        bool shown;
    } cases[] = {{R"({"value":"original"})", false}, {R"({"value":"simple"})", true},
                 {R"({"value":"noMarkup"})", false}, {R"({"value":true})", true}};
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(*run_ok(s, "review.markup", J(c.args)).get("showMarkup")->as_bool(), c.shown)
            << c.args;
    }
    // This older-style switch answers under the key `value`, while review.markup answers under
    // `showMarkup`.
    EXPECT_EQ(*run_ok(s, "review.showMarkup", J(R"({"value":false})")).get("value")->as_bool(),
              false);
}

// ---- compare ----

TEST(ReviewCompare, WordsAndCharactersMarked) {
    // Words are compared together with the space after them, hence "[cat ]{dog }". From "abcd" to
    // "xbyd" the single "b" in common does not split the change: it is one deletion and one
    // insertion, counted together as 1. Paragraphs with no partner in the revised text are marked
    // deleted, each a change of its own.
    struct Case {
        const char* original;
        const char* args;
        const char* marked;
        std::uint64_t changes;
    } cases[] = {
        {"the cat sat", R"({"text":"the dog sat"})", "the [cat ]{dog }sat", 1},
        {"abc", R"({"text":"axc","level":"char"})", "a[b]{x}c", 1},
        {"abcd", R"({"text":"xbyd","level":"character"})", "[abc]{xby}d", 1},
        {"Same Text", R"({"text":"same   text","caseChanges":false,"whiteSpace":false})",
         "same   text", 0},
        {"one\ntwo\nthree", R"({"text":"uno"})", "[one]{uno}|[two]|[three]", 3},
        {"kept\nkept too", R"({"text":"kept\nkept too"})", "kept|kept too", 0},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        Session s(Document::from_text(c.original));
        // The count is taken first because the compare adds two revisions whatever it finds: two
        // for three changes, and two for the cases with no change at all.
        const auto revs = s.document.revisions->size();
        // When letter case and white space are set to be ignored, "Same Text" and "same   text"
        // count as equal and nothing is marked. The wording that ends up in the document is the
        // revised one.
        auto r = run_ok(s, "review.compare", J(c.args));
        EXPECT_EQ(all_marked(s), c.marked) << c.original;
        EXPECT_EQ(r.get("changes")->as_number()->u64(), c.changes) << c.original;
        EXPECT_EQ(s.document.revisions->size(), revs + 2);
    }
}

TEST(ReviewCompare, ArgumentsAuthorAndUntitled) {
    Session s(Document::from_text("a"));
    // Only the name is set and no file is read. It is there so that the later checks can tell a
    // document that keeps its name from one that has become untitled.
    s.file_path = "/tmp/x.docx";
    EXPECT_EQ(run_error(s, "review.compare", NONE),
              "bad parameters: `path` or `text` of the revised document is required");
    EXPECT_EQ(run_error(s, "review.compare", J(R"({"text":"b","showIn":"side"})")),
              "bad parameters: `showIn` is \"original\", \"revised\" or \"new\"");
    // Reading a path of the host needs the session's allow_host_paths, which is not set here. The
    // refusal comes before the document is touched, as the next check shows.
    EXPECT_EQ(run_error(s, "review.compare", J(R"({"path":"/etc/hostname"})")),
              "bad parameters: `path` can't be used here");
    EXPECT_EQ(review_para(s, 0).text, "a");
    // One version is saved now so that it can be seen to stay when the result is shown in the
    // original, and to be gone when it is shown in a new document.
    run_ok(s, "file.versions", J(R"({"save":"first"})"));
    // Shown in the original: the document keeps its name and its versions.
    auto r = run_ok(s, "review.combine",
                    J(R"({"text":"b","author":"  ","fields":true,"moves":false})"));
    // An author of blanks only counts as not given, and the default name is used. Options that the
    // command takes but does not act on are named in `notHonoured`, in an order of its own:
    // `moves` comes first although `fields` was given first.
    EXPECT_EQ(text_of(r), R"({"changes":1,"author":"Scribola User","notHonoured":["moves","fields"]})");
    EXPECT_TRUE(s.file_path.has_value());
    EXPECT_EQ(run_ok(s, "file.versions", J("{}")).as_array()->size(), 1u);
    // Shown in a new document: untitled, with no saved versions.
    run_ok(s, "review.compare", J(R"({"text":"c","showIn":"new","author":" Eva "})"));
    EXPECT_FALSE(s.file_path.has_value());
    EXPECT_EQ(text_of(run_ok(s, "file.versions", J("{}"))), "[]");
    // The author's name is trimmed before it is stored, so " Eva " becomes "Eva". The revisions of
    // the compare are the last in the list.
    EXPECT_EQ(s.document.revisions->back().author, "Eva");
}

// The original read from a file replaces the session's document inside the
// compare's own undo step.
TEST(ReviewCompare, UndoBringsBackTheDocumentAnOriginalReplaced) {
    namespace fs = std::filesystem;
    // The process id in the file name keeps test programs running at the same time from writing
    // over each other's file.
    const fs::path file = fs::temp_directory_path() / ("compare-original-" + std::to_string(::getpid()) + ".docx");
    auto saved = io::save_path_with(file.string(), Document::from_text("from the file"), std::nullopt, {});
    ASSERT_TRUE(saved.ok()) << saved.error();
    Session s(Document::from_text("in the session"));
    // Without this the session refuses paths from the caller, and the `original` argument below is
    // one.
    s.allow_host_paths = true;
    jsonkit::Object args;
    args.push("text", jsonkit::Value("x"));
    args.push("original", jsonkit::Value(file.string()));
    run_ok(s, "review.compare", jsonkit::Value(std::move(args)));
    // The marked text comes from the file, not from the session. Nothing is shared between "from
    // the file" and "x", so the whole original is deleted and the whole revision inserted.
    EXPECT_EQ(all_marked(s), "[from the file]{x}");
    // One undo has to cover both the replaced document and the marked changes. As two steps, the
    // first undo would stop at the unmarked text of the file.
    run_ok(s, "edit.undo", NONE);
    EXPECT_EQ(all_marked(s), "in the session");
    fs::remove(file);
}

// ---- Restrict Editing ----

TEST(ReviewRestrict, StartAndStopWithAPassword) {
    Session s(Document::from_text("text"));
    auto r = run_ok(s, "review.restrict", J(R"({"mode":"comments","password":"tajne"})"));
    EXPECT_EQ(*r.get("protection")->as_string(), "comments");
    // Only the salted hash is kept.
    const auto& hash = s.document.settings->protect_hash;
    ASSERT_EQ(hash.size(), 4u);
    EXPECT_EQ(hash[0].second, "SHA-512");
    EXPECT_EQ(hash[3].second, "100000");
    // Each stored value is searched for the password, so that it cannot turn up in any field, for
    // instance by being kept next to the hash.
    for (const auto& [k, v] : hash)
        EXPECT_EQ(v.find("tajne"), std::string::npos);
    // The document stays protected with its password through the whole table, so no refused call
    // may loosen it. Malformed arguments are reported before the protection: the string "Normal"
    // gets the message about its type, while the empty list, which is well formed, gets the one
    // about stopping the protection first.
    struct Case {
        const char* args;
        const char* error;
    } cases[] = {
        {R"({"stop":true})", "bad parameters: type the document's password to stop protection"},
        {R"({"stop":true,"password":"jine"})", "bad parameters: the password is incorrect"},
        {R"({"mode":"readOnly"})",
         "not available: the document is protected with a password: stop protection first"},
        {R"({"mode":"none"})",
         "not available: the document is protected: stop protection first (\"stop\": true)"},
        {R"({"exception":"add"})", "not available: stop protection before changing the exceptions"},
        {R"({"lockedStyles":"Normal"})",
         "bad parameters: `lockedStyles` is a list of style ids or names"},
        {R"({"lockedStyles":[]})",
         "not available: stop protection before changing the formatting restrictions"},
        {R"({"mode":"all"})",
         "bad parameters: unknown `mode` all: none, readOnly, comments, trackedChanges or forms"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(run_error(s, "review.restrict", J(c.args)), c.error) << c.args;
    }
    // `stop` wins over a `mode` given in the same call: the protection is lifted and readOnly is
    // not put in its place. The stored hash is cleared with it, so a later protection starts
    // without a password.
    r = run_ok(s, "review.restrict", J(R"({"mode":"readOnly","stop":true,"password":"tajne"})"));
    EXPECT_FALSE(s.document.settings->protection.has_value());
    EXPECT_TRUE(s.document.settings->protect_hash.empty());

    run_ok(s, "review.restrict", J(R"({"mode":"trackedChanges"})"));
    // Protecting a document for tracked changes also switches tracking on, since edits are allowed
    // there only as tracked ones.
    EXPECT_TRUE(s.document.settings->track_changes);
    // No password was set this time, so `stop` alone is enough.
    run_ok(s, "review.restrict", J(R"({"stop":true})"));
    // Restricting formatting alone still needs a stored protection, and "none" stands for it. When
    // the formatting restriction is lifted as well, the entry is removed and not left at "none".
    run_ok(s, "review.restrict", J(R"({"mode":"none","formatting":true})"));
    EXPECT_EQ(*s.document.settings->protection, "none");
    EXPECT_TRUE(s.document.settings->protect_formatting);
    run_ok(s, "review.restrict", J(R"({"formatting":false})"));
    EXPECT_FALSE(s.document.settings->protection.has_value());
    EXPECT_EQ(run_error(s, "review.restrict", J(R"({"mode":"forms","password":")" +
                                                 std::string(256, 'x') + R"("})")),
              "bad parameters: passwords are at most 255 characters");
    // The limit of 255 is inclusive: 256 characters are refused above and 255 are taken here. The
    // "ok" is what run_error gives when there was no error.
    EXPECT_EQ(run_error(s, "review.restrict", J(R"({"mode":"forms","password":")" +
                                                 std::string(255, 'x') + R"("})")),
              "ok");
}

TEST(ReviewRestrict, ExceptionsAndLockedStyles) {
    Session s(Document::from_text("open text"));
    EXPECT_EQ(run_error(s, "review.restrict", J(R"({"exception":"add"})")),
              "bad parameters: select the text that stays editable");
    EXPECT_EQ(run_error(s, "review.restrict", J(R"({"exception":"keep"})")),
              "bad parameters: `exception` is \"add\", \"remove\" or \"removeAll\"");
    s.selection = Selection{Pos::body(0, 0), Pos::body(0, 4)};
    run_ok(s, "review.restrict", J(R"({"exception":"add"})"));
    ASSERT_EQ(s.document.perm_ranges().size(), 1u);
    EXPECT_TRUE(s.document.perm_ranges()[0].everyone());
    // The mark that opens the exception goes in before "open" and takes three bytes. The selection
    // moves with the text from 0 to 4 on to 3 to 7, so it still covers the same word.
    EXPECT_EQ(support::sel_text(s), "0:3-0:7");
    // Offset 5 is inside the exception, between its two marks. A caret is enough to remove it, and
    // both marks leave the text with it.
    s.selection = Selection::caret(Pos::body(0, 5));
    run_ok(s, "review.restrict", J(R"({"exception":"remove"})"));
    EXPECT_TRUE(s.document.perm_ranges().empty());
    EXPECT_EQ(review_para(s, 0).text, "open text");

    // A style may be named by its display name, "heading 1", or by its id, "Title". Each style in
    // the sheet is looked at, so that one not in the list cannot come out locked.
    run_ok(s, "review.restrict", J(R"({"lockedStyles":["heading 1","Title"]})"));
    for (const auto& st : s.document.styles->styles)
        EXPECT_EQ(st.locked, st.id == "Heading1" || st.id == "Title") << st.id;
    // An empty list is a request to lock nothing, and unlocks what was locked before.
    run_ok(s, "review.restrict", J(R"({"lockedStyles":[]})"));
    for (const auto& st : s.document.styles->styles)
        EXPECT_FALSE(st.locked);
}

// An object mark with no object of its own (the text may hold one) is
// passed over, not taken for an object, by every command that walks a
// paragraph's objects: here one before a bookmark's, the two hidden, in a
// document with an exception open to everyone.
TEST(ObjectMarks, AMarkWithNoObjectIsPassedOver) {
    const auto session = [] {
        Document d = Document::from_text("open text");
        // The text is 11 bytes with two spaces after "loose". The bookmark's mark goes in at 11,
        // the end, and a bare mark with no object is written at 6 afterwards. The paragraph then
        // has marks at 6 and 14 and only one object.
        Paragraph loose = Paragraph::with_text("loose  mark", {});
        (void)loose.insert_object(11, scribola_doc::InlineObject(scribola_doc::InlineObject::BookmarkStart{"kotva"}),
                                  {});
        // The properties are copied from the run that holds the bookmark and then hidden, so that
        // both marks end up in one hidden run.
        auto veiled = loose.runs.back().props;
        veiled.hidden = true;
        loose.text.insert(6, "\xEF\xBF\xBC");
        // Writing to the text directly leaves the runs as they were, so they are set again to
        // cover it: 6 bytes shown and the other 11 of 17 hidden. The lengths must add up to the
        // size of the text.
        loose.runs = {{6, {}}, {loose.text.size() - 6, veiled}};
        d.body.push_back(scribola_doc::BlockRef(scribola_doc::Block(std::move(loose))));
        auto s = std::make_unique<Session>(std::move(d));
        // The exception is put around "open" in the first paragraph through the command itself,
        // and the caret goes back to the start, so that a command has to walk on into the second
        // paragraph.
        s->selection = Selection{Pos::body(0, 0), Pos::body(0, 4)};
        EXPECT_EQ(run_error(*s, "review.restrict", J(R"({"exception":"add"})")), "ok");
        s->selection = Selection::caret(Pos::body(0, 0));
        return s;
    };
    // The expected answer is "ok" or the command's usual refusal. Pairing marks with objects by
    // their number alone would give the bare mark the bookmark and leave the bookmark's own mark
    // without one.
    struct Case {
        const char* command;
        const char* args;
        const char* error;
    } cases[] = {
        {"review.restrict", R"({"exception":"removeAll"})", "ok"},
        {"file.inspect", R"({"remove":["hidden"]})", "ok"},
        {"caret.pastCitation", "{}", "there's no citation after the caret"},
        {"insert.deleteBookmark", R"({"name":"kotva"})", "ok"},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        auto s = session();
        // Makes sure the paragraph still has the broken shape, two marks and one object, once it
        // is in the session. If it were repaired on the way, the commands would be tried on
        // nothing special.
        ASSERT_EQ(review_para(*s, 1).object_offsets().size(), 2u);
        ASSERT_EQ(review_para(*s, 1).objects.size(), 1u);
        EXPECT_EQ(run_error(*s, c.command, J(c.args)), c.error);
    }
}

// ---- read aloud ----

namespace {

std::vector<std::string> spoken(std::string_view text) {
    Session s(Document::from_text(text));
    std::vector<std::string> out;
    for (const auto& u : speech::sentences(s.document, Pos::body(0, 0), std::nullopt, true))
        out.push_back(u.text);
    return out;
}

using Strings = std::vector<std::string>;

} // namespace

// A full stop ends a sentence unless it belongs to an abbreviation, to an initial of one letter in
// any alphabet, or to a number such as 3.14; "1999." at the end does end one. A closing bracket
// stays with the sentence before it. Empty brackets and the space before a comma are taken out,
// and a text of punctuation alone gives no sentence.
TEST(ReadAloudSentences, EndsAbbreviationsAndTidying) {
    struct Case {
        const char* text;
        Strings out;
    } cases[] = {
        {"Hello. World", {"Hello.", "World"}},
        {"See e.g. the table. Next", {"See e.g. the table.", "Next"}},
        {"Dr. Smith came.", {"Dr. Smith came."}},
        {"J. K. Smith wrote.", {"J. K. Smith wrote."}},
        {"\u00C9. Smith wrote.", {"\u00C9. Smith wrote."}},
        // A digit alone is no initial, in any script.
        {"Room \u0663. Next", {"Room \u0663.", "Next"}},
        {"Pi is 3.14 today.", {"Pi is 3.14 today."}},
        {"It rose in 1999. Then", {"It rose in 1999.", "Then"}},
        {"Go (now!) Then", {"Go (now!)", "Then"}},
        {"Wait... what", {"Wait...", "what"}},
        {"as shown ( ) here , next", {"as shown here, next"}},
        {"  ...  ", {}},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(spoken(c.text), c.out) << c.text;
    }
    // 1300 characters with nothing to break at give pieces of 1200 and 100.
    const auto long_one = spoken(std::string(1300, 'a'));
    ASSERT_EQ(long_one.size(), 2u);
    EXPECT_EQ(long_one[0].size(), 1200u);
    // A long sentence is cut at the first space 600 characters on.
    std::string t(700, 'b');
    // The space at 100 comes before the first 600 characters are over and is not used; the one at
    // 650 is the first after them. The first piece is therefore 650 long, without the space
    // itself, and 49 characters are left for the second.
    t[100] = ' ';
    t[650] = ' ';
    const auto cut = spoken(t);
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(cut[0].size(), 650u);
}

TEST(ReadAloudSentences, LanguagesAndCitations) {
    // The language tag is kept while the script of the text suits it: Cyrillic letters under bg-BG
    // stay Bulgarian, and Han characters under ja-JP stay Japanese. Greek letters under en-US
    // overrule the tag. Without a tag the letters decide: the Ukrainian "і" gives uk, and kana
    // among the Han characters gives ja.
    struct Lang {
        const char* text;
        std::optional<std::string> tag, code;
    } langs[] = {
        {"Hello there", std::string("en-US"), std::string("en-US")},
        {"Καλημέρα κόσμε and a few words", std::string("en-US"), std::string("el")},
        {"Привіт і світ", std::nullopt, std::string("uk")},
        {"Привет мир", std::string("bg-BG"), std::string("bg-BG")},
        {"漢字漢字かな", std::nullopt, std::string("ja")},
        {"漢字", std::string("ja-JP"), std::string("ja-JP")},
    };
    for (const auto& l : langs) {
        TEST_ROW(langs, l);
        EXPECT_EQ(speech::speech_language(l.text, l.tag, std::nullopt), l.code) << l.text;
    }
    // Letter case does not matter, and white space of any kind may come before the keyword or part
    // it from what follows. ADDIN alone says nothing about citations: the word after it decides.
    struct Code {
        const char* code;
        bool citation;
    } codes[] = {{" ADDIN ZOTERO_ITEM CSL_CITATION {}", true}, {"citation Smith20", true},
                 {"BIBLIOGRAPHY \\l 1033", true},             {"ADDIN EN.CITE", true},
                 {"ADDIN", false},                            {"HYPERLINK \"x\"", false},
                 {"REF _Ref1", false},
                 {"\u00A0\u3000CITATION x", true},           {"CITATION\u00A0x", true},
                 {"ADDIN\u00A0ZOTERO_ITEM", true},            {"ADDIN \u2003EN.CITE", true}};
    for (const auto& c : codes) {
        TEST_ROW(codes, c);
        EXPECT_EQ(speech::is_citation_code(c.code), c.citation) << c.code;
    }
    // Letters alone are counted: digits of any script are not.
    struct Detect {
        // The first text has three Latin letters and six Arabic-Indic digits: were the digits
        // counted, Arabic would outweigh the rest. The second has five Arabic letters, and these
        // are what gives the answer.
        const char* text;
        std::optional<std::string> code;
    } detects[] = {{"abc \u0661\u0662\u0663\u0664\u0665\u0666", std::nullopt},
                   {"\u0661\u0662 \u0645\u0631\u062D\u0628\u0627", std::string("ar")}};
    for (const auto& d : detects) {
        TEST_ROW(detects, d);
        EXPECT_EQ(speech::detect_language(d.text), d.code) << d.text;
    }
}

TEST(ReadAloudVoices, ChosenFromTheListingByLanguage) {
    // The answer is the code in the language column, not the name of the voice. "de-CH" is not
    // listed, so the first German entry, "de-at", serves. The second argument, "en", is the
    // language already in use: for "en-GB" no voice is named although en-gb is in the list.
    const std::string listing =
        "Pty Language       Age/Gender VoiceName          File                 Other Languages\n"
        " 5  de-at           --/M      German_(Austria)   gmw/de-AT\n"
        " 5  de              --/M      German             gmw/de\n"
        " 5  en-gb           --/M      English_(Great_Britain) gmw/en\n"
        " 5  EN_US           --/M      Broken             x/y\n";
    struct Case {
        const char* tag;
        std::optional<std::string> voice;
    } cases[] = {{"de", std::string("de")},     {"de-CH", std::string("de-at")},
                 {"de-AT", std::string("de-at")}, {"en-GB", std::nullopt},
                 {"EN-us", std::nullopt},        {"x-test", std::nullopt},
                 {"deut-CH", std::nullopt},      {"cs", std::nullopt},
                 {"abcdefghijklm", std::nullopt}};
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(speech::choose_voice_in(listing, "en", c.tag), c.voice) << c.tag;
    }
    // An empty listing, as from a program that printed nothing, gives no voice rather than an
    // error.
    EXPECT_EQ(speech::choose_voice_in("", "en", "de"), std::nullopt);

    // LC_ALL goes before LC_MESSAGES and LC_MESSAGES before LANG. Only the part before "_", "." or
    // "@" counts: "cs_CZ@euro" gives cs. The C locale and an environment with none of the three
    // give en.
    struct Env {
        const char *all, *messages, *lang, *code;
    } envs[] = {{nullptr, nullptr, "de_DE.UTF-8", "de"}, {"cs_CZ@euro", nullptr, "de_DE", "cs"},
                {nullptr, "fr_FR", "de_DE", "fr"},       {nullptr, nullptr, "C.UTF-8", "en"},
                {nullptr, nullptr, nullptr, "en"}};
    // A null pointer removes the variable and does not set it to an empty string, because a
    // variable that is set but empty is not the same as one that is not there.
    auto put = [](const char* name, const char* v) {
        if (v)
            core_base::env::set(name, v);
        else
            core_base::env::unset(name);
    };
    // The pointers from getenv may go stale as soon as the environment is changed, so the texts
    // are copied at once. From then on the pointers serve only to tell which variables were set at
    // all, and the values put back at the end come from the copies.
    const char* saved[3] = {std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG")};
    const std::string keep[3] = {saved[0] ? saved[0] : "", saved[1] ? saved[1] : "",
                                 saved[2] ? saved[2] : ""};
    for (const auto& e : envs) {
        TEST_ROW(envs, e);
        put("LC_ALL", e.all);
        put("LC_MESSAGES", e.messages);
        put("LANG", e.lang);
        EXPECT_EQ(speech::language_from_environment(), e.code) << (e.lang ? e.lang : "-");
    }
    put("LC_ALL", saved[0] ? keep[0].c_str() : nullptr);
    put("LC_MESSAGES", saved[1] ? keep[1].c_str() : nullptr);
    put("LANG", saved[2] ? keep[2].c_str() : nullptr);

    // The rate is turned into words a minute with 180 for a rate of 1: 0.5 gives 90, 0.7 gives 126
    // and 3 gives 540. The voice option is left out when there is no voice to name. The text
    // itself is not an argument, as it goes in through standard input.
    EXPECT_EQ(speech::speak_arguments(1.0f, std::nullopt), (Strings{"-s", "180", "--stdin"}));
    EXPECT_EQ(speech::speak_arguments(0.5f, std::string("de")),
              (Strings{"-s", "90", "-v", "de", "--stdin"}));
    for (const auto& [rate, wpm] : {std::pair{2.5f, "450"}, {3.0f, "540"}, {0.7f, "126"}})
        EXPECT_EQ(speech::speak_arguments(rate, std::nullopt)[1], wpm) << rate;
}

// A speech program that can't be started stops reading with the system's
// words for it, in English whatever the locale.
TEST(ReadAloudCommands, AProgramThatCannotStartStopsWithTheSystemsWords) {
    namespace fs = std::filesystem;
    // An empty folder is made the whole of PATH, so the speech program can't be found whether or
    // not the machine has it installed.
    const fs::path empty = fs::temp_directory_path() / ("no-speech-" + std::to_string(::getpid()));
    fs::create_directories(empty);
    const char* path = std::getenv("PATH");
    const std::string kept = path ? path : "";
    // Were the variable left at "off", the session would start no program and the expected error
    // would not come.
    core_base::env::unset("SCRIBOLA_SPEECH");
    core_base::env::set("PATH", empty.c_str());
    Session s(Document::from_text("One sentence."));
    run_ok(s, "review.readAloud", NONE);
    std::string error;
    // The failure is reported some time after the command has answered, so the status is asked
    // again and again. The deadline keeps the loop from running for ever if no error turns up.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        const auto st = run_ok(s, "readAloud.status", NONE);
        // as_string gives a null pointer while the error is not a string, so the loop goes on
        // until there is a message to read.
        if (const auto* e = st.get("error")->as_string()) {
            error = *e;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The search path is put back before the checks, so that a failed check can't leave the rest
    // of the test program without it.
    core_base::env::set("PATH", kept.c_str());
    fs::remove_all(empty);
    EXPECT_EQ(error, "Read Aloud couldn't start the speech program: No such file or directory");
    EXPECT_EQ(*run_ok(s, "readAloud.status", NONE).get("state")->as_string(), "stopped");
}

// The switch is read when the session is made, and only "off" turns speech off.
TEST(ReadAloudCommands, SpeechSwitchIsReadWithTheSession) {
    // The value is compared exactly: "OFF" in capitals leaves speech on. Both sessions are made
    // before the variable is removed, and each keeps what it read at that time.
    core_base::env::set("SCRIBOLA_SPEECH", "OFF");
    Session on(Document::from_text("x"));
    core_base::env::set("SCRIBOLA_SPEECH", "off");
    Session off(Document::from_text("x"));
    core_base::env::unset("SCRIBOLA_SPEECH");
    EXPECT_FALSE(scribola_engine::speech::controller(on).speech_off);
    EXPECT_TRUE(scribola_engine::speech::controller(off).speech_off);
}

TEST(ReadAloudCommands, QueueControlWithSpeechOff) {
    // The variable is needed only while the session is being made, so it is removed right after
    // and does not reach the tests that follow.
    core_base::env::set("SCRIBOLA_SPEECH", "off");
    Session s(Document::from_text("One. Two. Three."));
    core_base::env::unset("SCRIBOLA_SPEECH");
    auto st = run_ok(s, "review.readAloud", NONE);
    EXPECT_EQ(*st.get("state")->as_string(), "playing");
    EXPECT_EQ(st.get("count")->as_number()->u64(), 3u);
    EXPECT_EQ(*st.get("current")->get("text")->as_string(), "One.");
    EXPECT_TRUE(*st.get("open")->as_bool());
    // Speech off: the sentence never ends by itself (the span over which it
    // may not).
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(run_ok(s, "readAloud.status", NONE).get("index")->as_number()->u64(), 0u);
    EXPECT_EQ(run_ok(s, "readAloud.next", NONE).get("index")->as_number()->u64(), 1u);
    // This goes on to the last of the three sentences, index 2. One more step stays there: it
    // neither goes past the end nor stops the reading.
    run_ok(s, "readAloud.next", NONE);
    EXPECT_EQ(run_ok(s, "readAloud.next", NONE).get("index")->as_number()->u64(), 2u);
    // The command that starts the reading pauses it when it is already playing, and
    // readAloud.playPause then takes it up again. Neither starts over from the first sentence.
    EXPECT_EQ(*run_ok(s, "review.readAloud", NONE).get("state")->as_string(), "paused");
    EXPECT_EQ(*run_ok(s, "readAloud.playPause", NONE).get("state")->as_string(), "playing");
    // The speed is held between 0.5 and 3: a value of 5 gives 3, and 0.1 gives 0.5. It may be
    // given as `value` or as `rate`; text in place of a number is refused and not held to the
    // range.
    struct Rate {
        const char* args;
        double rate;
    } rates[] = {{R"({"value":5})", 3.0}, {R"({"value":0.1})", 0.5}, {R"({"rate":2})", 2.0}};
    for (const auto& r : rates) {
        TEST_ROW(rates, r);
        EXPECT_EQ(run_ok(s, "readAloud.speed", J(r.args)).get("rate")->as_number()->f64(), r.rate);
    }
    EXPECT_EQ(run_error(s, "readAloud.speed", J(R"({"value":"fast"})")),
              "bad parameters: `value` (number, 0.5…3) is required");
    auto stopped = run_ok(s, "readAloud.stop", NONE);
    EXPECT_EQ(*stopped.get("state")->as_string(), "stopped");
    // After a stop the reading controls are closed and there is no current sentence, so a reader
    // of the status has to be ready for a null `current`.
    EXPECT_FALSE(*stopped.get("open")->as_bool());
    EXPECT_TRUE(stopped.get("current")->is_null());
    // Citations are skipped to begin with, so the first call switches that off and the second
    // switches it on again.
    EXPECT_EQ(*run_ok(s, "readAloud.skipCitations", NONE).get("skipCitations")->as_bool(), false);
    EXPECT_EQ(*run_ok(s, "readAloud.skipCitations", NONE).get("skipCitations")->as_bool(), true);

    // White space alone makes no sentence, and then the command fails rather than starting an
    // empty queue.
    Session blank(Document::from_text("   "));
    EXPECT_EQ(run_error(blank, "review.readAloud", NONE), "there's nothing to read");
}

// The real speech program, writing its sound to a file: it speaks, and stop
// ends the program at once, leaving no zombie behind.
TEST(PeerReadAloud, SpeaksToAFileAndStopKillsTheProgram) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("read-aloud-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    {
        // The helper lives in the inner block, so it is gone before its folder is removed at the
        // end.
        speech_support::RecordedSpeech speaking(dir);
        const fs::path wav = speaking.wav();
        Session s(Document::from_text("This is the first sentence. This is the second one."));
        run_ok(s, "readAloud.playPause", NONE);
        // The program speaks in its own time, so the end is waited for: the loop is left when the
        // state is no longer "playing" or after 20 seconds. The checks below tell the two apart.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline &&
               *run_ok(s, "readAloud.status", NONE).get("state")->as_string() == "playing")
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        auto st = run_ok(s, "readAloud.status", NONE);
        EXPECT_EQ(*st.get("state")->as_string(), "stopped");
        // When the last sentence has been read the index is the number of sentences, 2, one past
        // the last valid one. A stop in the middle would leave a smaller number.
        EXPECT_EQ(st.get("index")->as_number()->u64(), 2u);
        EXPECT_TRUE(st.get("error")->is_null());
        ASSERT_TRUE(fs::exists(wav));
        // The header of a WAV file takes only some tens of bytes, so a size above 1000 means that
        // sound was written.
        EXPECT_GT(fs::file_size(wav), 1000u);

        // A long text: stop while the program speaks.
        Session l(Document::from_text(std::string(2000, 'a') + " " + std::string(1000, 'o')));
        run_ok(l, "readAloud.playPause", NONE);
        int pid = 0;
        // The program is started in the background and its process id is not known at once. The
        // loop looks for it every 10 ms, for about 2 seconds at most.
        for (int i = 0; i < 200 && pid == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            pid = speaking.last_pid();
        }
        ASSERT_GT(pid, 0);
        run_ok(l, "readAloud.stop", NONE);
        bool gone = false;
        // Signal 0 sends nothing and only asks whether the process exists. A program that has
        // ended but was not waited for still answers, so ESRCH shows that the session also
        // collected it. The loop gives this about a second.
        for (int i = 0; i < 100 && !gone; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // Reaped: the pid no longer names a process, not even a zombie.
            gone = ::kill(pid, 0) != 0 && errno == ESRCH;
        }
        EXPECT_TRUE(gone);
    }
    fs::remove_all(dir);
}

// ---- accessibility ----

namespace {

// Gives each issue as "rule:message" in the order of the report, so that one comparison covers the
// rules, the wording and the order.
std::vector<std::string> rules_of(Session& s) {
    std::vector<std::string> out;
    auto r = run_ok(s, "file.accessibility", NONE);
    for (const auto& f : *r.get("issues")->as_array())
        out.push_back(*f.get("rule")->as_string() + ":" + *f.get("issue")->as_string());
    return out;
}

} // namespace

TEST(Accessibility, ParagraphRules) {
    Session fresh(Document::from_text(""));
    auto r = run_ok(fresh, "file.accessibility", NONE);
    EXPECT_FALSE(*r.get("ok")->as_bool());
    // A new empty document has one issue only, its title. The single empty paragraph it consists
    // of is not reported as a blank one.
    EXPECT_EQ(rules_of(fresh), (Strings{"docTitle:Document has no title"}));

    // The lines make ten paragraphs, 0 to 9. There are three empty ones in a row after "Top" and
    // two after "Middle", and only the run of three is reported.
    Session s(Document::from_text("Top\n\n\n\nMiddle\n\n\nSub\nDeeper\nclick HERE for details"));
    // With a title set, the title rule stays quiet and the expected list holds only what the
    // paragraphs cause.
    s.document.core.mut().title = "Thesis";
    support::body_para(s.document, 0).props.style = "Heading1";
    // Heading 3 after Heading 1 leaves out a level and is reported. Heading 4 after that Heading 3
    // is one level down, so it is in order.
    support::body_para(s.document, 7).props.style = "Heading3";
    support::body_para(s.document, 8).props.style = "Heading4";
    ASSERT_TRUE(support::body_para(s.document, 9).format(0, 5, [](scribola_doc::CharProps& c) {
        c.link = "https://example.org";
    }).ok());
    EXPECT_EQ(rules_of(s),
              (Strings{"headingOrder:Heading level skipped (Heading 3 after Heading 1)",
                       "blankParagraphs:3 empty paragraphs in a row",
                       "linkText:Link text \"click here\" isn't descriptive"}));
    // Black on white has the highest contrast there is, 21 to 1, which checks the formula at its
    // end.
    EXPECT_DOUBLE_EQ(cmd::accessibility::contrast_ratio(0x000000, 0xFFFFFF), 21.0);
}

TEST(Accessibility, ObjectRulesSkipDecorativeHiddenAndInk) {
    using scribola_doc::InlineObject;
    using scribola_doc::para::WrapMode;
    auto floating = [](scribola_doc::para::Float& f) { f.wrap = WrapMode::Square; };
    InlineObject::Image blank;
    // An alternative text made of spaces only counts as none.
    blank.alt = "   ";
    InlineObject::Image decorative;
    // This picture is both decorative and floating, so it also shows that the mark silences the
    // rule on floating objects and not just the one on alternative text.
    decorative.float_.alt.decorative = true;
    floating(decorative.float_);
    InlineObject::Image hidden;
    hidden.float_.hidden = true;
    InlineObject::Image titled;
    titled.float_.alt.title = "Map";
    InlineObject::Shape stroke;
    scribola_doc::freeform::Freeform pen;
    // A freeform that carries a pen is an ink stroke and needs no description. The one below it,
    // without a pen, counts as an ordinary shape and does.
    pen.ink = scribola_doc::freeform::InkTool::Pen;
    stroke.freeform = pen;
    InlineObject::Shape freeform;
    freeform.freeform = scribola_doc::freeform::Freeform{};
    InlineObject::Graphic ink;
    scribola_doc::graphic::Graphic drawn;
    drawn.kind = scribola_doc::graphic::GraphicKind::Ink;
    ink.graphic = drawn;
    floating(ink.float_);
    InlineObject::Graphic chart;
    chart.graphic = scribola_doc::graphic::Graphic{};
    floating(chart.float_);
    // Each issue is written as "rule:object:flag|", where the flag is 1 when the report offers an
    // action for it. The floating chart has two issues, and only the one on alternative text comes
    // with an action.
    struct Case {
        const char* name;
        InlineObject object;
        const char* found;
    } cases[] = {
        {"blank alt text", InlineObject(blank), "altText:picture:1|"},
        {"decorative and floating", InlineObject(decorative), ""},
        {"hidden", InlineObject(hidden), ""},
        {"a title", InlineObject(titled), ""},
        {"an ink stroke", InlineObject(stroke), ""},
        {"a freeform", InlineObject(freeform), "altText:shape:1|"},
        {"an ink drawing", InlineObject(ink), ""},
        {"a floating chart", InlineObject(chart), "altText:chart:1|floating:chart:0|"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        Session s(Document::from_text("ab"));
        s.document.core.mut().title = "T";
        ASSERT_TRUE(support::body_para(s.document, 0).insert_object(1, c.object, {}).ok());
        auto r = run_ok(s, "file.accessibility", NONE);
        std::string got;
        for (const auto& f : *r.get("issues")->as_array())
            got += *f.get("rule")->as_string() + ":" + *f.get("what")->as_string() + ":" +
                   (f.get("action") ? "1" : "0") + "|";
        EXPECT_EQ(got, c.found) << c.name;
    }
}

TEST(Accessibility, ContrastOfColouredText) {
    // Text of 18 points is held to a lower contrast than small text, so the grey that fails at 12
    // passes there. A ratio far below the limit is a warning, a near one only a tip. For 119 the
    // ratio is about 4.48: the message rounds it to 4.5, but the comparison uses the exact number,
    // so it still fails.
    struct Case {
        scribola_doc::props::Rgb colour;
        float size;
        const char* finding;
    } cases[] = {
        {{128, 128, 128}, 12, "tip:Text is hard to read: contrast 3.9:1, 4.5:1 needed"},
        {{128, 128, 128}, 18, ""},
        {{200, 200, 200}, 12, "warning:Text is hard to read: contrast 1.7:1, 4.5:1 needed"},
        {{119, 119, 119}, 12, "tip:Text is hard to read: contrast 4.5:1, 4.5:1 needed"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        Session s(Document::from_text("Some grey words"));
        s.document.core.mut().title = "T";
        // Only "Some" is coloured. The rest keeps its normal colour, so there is one finding at
        // most.
        ASSERT_TRUE(support::body_para(s.document, 0).format(0, 4, [&](scribola_doc::CharProps& p) {
            p.color = scribola_doc::props::TextColor::of(c.colour);
            p.size = c.size;
        }).ok());
        auto r = run_ok(s, "file.accessibility", NONE);
        std::string got;
        for (const auto& f : *r.get("issues")->as_array())
            got += *f.get("kind")->as_string() + ":" + *f.get("issue")->as_string();
        EXPECT_EQ(got, c.finding) << int(c.colour.r) << " " << c.size;
    }
}

// ---- tools ----

TEST(ToolsMacros, DefineListRunAndRecord) {
    Session s(Document::from_text("ab"));
    // A step must be an object with a `command`. The number 1 and the object holding only `params`
    // are dropped without an error, and a step without `params` gets an empty object.
    EXPECT_EQ(text_of(run_ok(s, "tools.macros",
                             J(R"({"define":{"name":"M","steps":[1,{"params":{}},{"command":"text.newParagraph"}]}})"))),
              R"({"M":[{"command":"text.newParagraph","params":{}}]})");
    // A definition that is not an object still makes a macro, with the name "Macro" and no steps.
    EXPECT_EQ(text_of(run_ok(s, "tools.macros", J(R"({"define":5})"))),
              R"({"M":[{"command":"text.newParagraph","params":{}}],"Macro":[]})");
    // A step that runs macros is skipped, so a macro can't recurse.
    auto r = run_ok(s, "tools.macros",
                    J(R"({"define":{"name":"T","steps":[{"command":"text.insert","params":{"text":"x"}},)"
                      R"({"command":"tools.macros","params":{"run":"T"}}]},"delete":"Macro","run":"T"})"));
    // One call defines T, deletes the macro made above and runs T. The reply counts both of T's
    // steps although the one that would run macros was passed over; the single "x" in the text
    // shows that it ran once.
    EXPECT_EQ(text_of(r), R"({"ran":"T","steps":2})");
    EXPECT_EQ(review_para(s, 0).text, "xab");
    EXPECT_EQ(run_error(s, "tools.macros", J(R"({"run":"none"})")), "no macro `none`");
    // A failing step ends the replay with its error; the command leaves the document as it was.
    run_ok(s, "tools.macros",
           J(R"({"define":{"name":"F","steps":[{"command":"text.insert","params":{"text":"y"}},)"
             R"({"command":"no.such"}]}})"));
    EXPECT_EQ(run_error(s, "tools.macros", J(R"({"run":"F"})")), "unknown command `no.such`");

    EXPECT_EQ(text_of(run_ok(s, "tools.recordMacro", J(R"({"name":"Rec"})"))),
              R"({"recording":true,"name":"Rec"})");
    run_ok(s, "text.insert", J(R"({"text":"z"})"));
    run_ok(s, "select.all", NONE);
    // The second call, with no name, ends the recording and saves it. The two commands that start
    // and stop the recording are not among the steps: only text.insert and select.all are.
    EXPECT_EQ(text_of(run_ok(s, "tools.recordMacro", NONE)),
              R"({"recording":false,"saved":"Rec","steps":2})");
    EXPECT_EQ(s.macros.at("Rec")[0].first, "text.insert");

    Session fresh(Document::from_text("x"));
    EXPECT_EQ(run_error(fresh, "edit.repeat", NONE), "nothing to repeat");
}

TEST(ToolsCommands, SearchVersionsAndHeaderSteps) {
    Session s(Document::from_text("text"));
    // Words part at any white space.
    for (const char* query : {R"({"query":"COMMENT new"})", R"({"query":"comment\u3000NEW"})",
                              R"({"query":"\u00A0Comment\u00A0new\u2029"})"}) {
        // Order and letter case of the words don't matter, so "COMMENT new" finds the New Comment
        // command. Exactly one match is expected, so a search that took either word alone would
        // fail here.
        auto found = run_ok(s, "tools.search", J(query));
        ASSERT_EQ(found.get("matches")->as_array()->size(), 1u) << query;
        EXPECT_EQ(*(*found.get("matches")->as_array())[0].get("id")->as_string(), "review.newComment");
    }
    for (const char* blank : {R"({"query":"   "})", R"({"query":"\u3000"})"})
        EXPECT_EQ(text_of(run_ok(s, "tools.search", J(blank))), R"({"matches":[]})") << blank;
    // A search with a query answers in its reply and asks nothing of the user interface. Without a
    // query, the command puts in one request to it instead.
    EXPECT_TRUE(s.ui_requests.empty());
    run_ok(s, "tools.search", NONE);
    EXPECT_EQ(s.ui_requests.size(), 1u);

    run_ok(s, "file.versions", J(R"({"save":"first"})"));
    run_ok(s, "text.insert", J(R"({"text":"more "})"));
    // Restoring and saving in one call leaves two versions in the list, and the text goes back to
    // the one first saved. The restore is an ordinary edit that undo takes back, as the next lines
    // show.
    auto listed = run_ok(s, "file.versions", J(R"({"restore":0,"save":"second"})"));
    EXPECT_EQ(listed.as_array()->size(), 2u);
    EXPECT_EQ(review_para(s, 0).text, "text");
    run_ok(s, "edit.undo", NONE);
    EXPECT_EQ(review_para(s, 0).text, "more text");
    // An index past the end is told apart from one that is no index at all: 5 gives "no such
    // version", while -1 fails as an argument.
    EXPECT_EQ(run_error(s, "file.versions", J(R"({"restore":5})")), "bad parameters: no such version");
    EXPECT_EQ(run_error(s, "file.versions", J(R"({"restore":-1})")),
              "bad parameters: restore (non-negative integer) is required");
    EXPECT_EQ(run_error(s, "hf.next", NONE), "edit a header or footer first");
}

// With text boxes the count takes the boxes the body reaches, not those of a
// header.
TEST(ReviewProofing, WordCountLeavesOutWhatHeadersReach) {
    Document d = Document::from_text("one");
    // Adds a part holding the text to `d` and gives back a shape that points to it through
    // `story`. The document is taken by reference, so the function may be used only until `d` is
    // moved into the session.
    const auto boxed = [&](const char* text) {
        scribola_doc::InlineObject::Shape sh;
        sh.kind = scribola_doc::graphic::ShapeKind::TextBox;
        sh.w = 100;
        sh.h = 40;
        sh.story = d.add_part(scribola_doc::PartKind::TextBox, {scribola_doc::para_block(Paragraph::with_text(text, {}))});
        return scribola_doc::InlineObject(sh);
    };
    ASSERT_TRUE(d.insert_object(Pos::body(0, 3), boxed("two"), {}).ok());
    Paragraph head;
    // The box with "alpha beta" is reached only through the header. Counting each text box part of
    // the document would give 4 words; counting from the body gives "one" and "two".
    ASSERT_TRUE(head.insert_object(0, boxed("alpha beta"), {}));
    d.last_section.mut().headers.default_ = d.add_part(scribola_doc::PartKind::Header, {scribola_doc::para_block(head)});
    Session s(std::move(d));
    EXPECT_EQ(run_ok(s, "review.wordCount", J(R"({"includeTextBoxes":true})")).get("words")->as_number()->u64(), 2u);
}

TEST(ReviewProofing, WordCountThesaurusAndDictionaryWords) {
    Session s(Document::from_text("One two\tthree.\n   \nFour"));
    // The paragraph of three spaces has no word and is not counted as a paragraph. Without spaces
    // there are 3 + 3 + 6 + 4 = 16 characters; one space, one tab and the three blanks make it 21.
    auto c = run_ok(s, "review.wordCount", NONE);
    EXPECT_EQ(c.get("words")->as_number()->u64(), 4u);
    EXPECT_EQ(c.get("paragraphs")->as_number()->u64(), 2u);
    EXPECT_EQ(c.get("characters")->as_number()->u64(), 16u);
    // The tab counts with spaces, the line feeds not.
    EXPECT_EQ(c.get("charactersWithSpaces")->as_number()->u64(), 21u);
    EXPECT_GE(c.get("pages")->as_number()->u64(), 1u);
    // With text selected the count is that of the selection, one word here. The option given in
    // this call stays on for the session: the next call does not name it and still reports it as
    // true.
    s.selection = Selection{Pos::body(0, 0), Pos::body(0, 3)};
    EXPECT_EQ(run_ok(s, "review.wordCount", J(R"({"includeTextBoxes":true})")).get("words")->as_number()->u64(), 1u);
    EXPECT_TRUE(*run_ok(s, "review.wordCount", NONE).get("includeTextBoxes")->as_bool());

    EXPECT_EQ(text_of(run_ok(s, "review.thesaurus", J(R"({"word":"Good"})"))),
              R"({"word":"good","synonyms":["fine","excellent","decent","solid","worthy"]})");
    EXPECT_EQ(text_of(run_ok(s, "review.thesaurus", J(R"({"word":"zebra"})"))),
              R"({"word":"zebra","synonyms":[]})");
    EXPECT_EQ(run_error(s, "review.addToDictionary", J(R"({"word":"two words"})")),
              "bad parameters: \"two words\" isn't a single word of at most 64 characters");
    EXPECT_EQ(run_error(s, "review.addToDictionary", J(R"({"word":"a\tb\u0001"})")),
              "bad parameters: \"a\\tb\\u0001\" isn't a single word of at most 64 characters");
    EXPECT_EQ(run_error(s, "review.addToDictionary", J(R"({"word":""})")), "bad parameters: no word");
    // The caret is in the paragraph of blanks, where there is no word. ignoreAll then answers with
    // an empty string and no error, unlike addToDictionary, which refuses an empty word.
    s.selection = Selection::caret(Pos::body(1, 0));
    EXPECT_EQ(text_of(run_ok(s, "review.ignoreAll", NONE)), R"({"ignored":""})");
    // The command turns the setting round, so it is run twice, and the preference ends as it
    // began.
    const bool before = s.prefs.check_spelling;
    run_ok(s, "review.proofing", NONE);
    EXPECT_NE(s.prefs.check_spelling, before);
    run_ok(s, "review.proofing", NONE);
    EXPECT_EQ(s.prefs.check_spelling, before);
}

TEST(PhoneticGuide, MadeEditedAndRemoved) {
    Session s(Document::from_text("read kanji here"));
    // The size is set to 12 over the whole text because the guide's own size and height below are
    // worked out from that of the base text.
    ASSERT_TRUE(support::body_para(s.document, 0).format(0, 15, [](scribola_doc::CharProps& c) {
        c.size = 12;
    }).ok());
    s.selection = Selection::caret(Pos::body(0, 2));
    // Without arguments nothing is changed: the command asks the user interface for its dialog and
    // reports what the dialog has to show.
    auto st = run_ok(s, "format.phonetic", NONE);
    EXPECT_EQ(s.ui_requests.size(), 1u);
    EXPECT_FALSE(*st.get("existing")->as_bool());
    EXPECT_EQ(*st.get("align")->as_string(), "center");

    s.selection = Selection{Pos::body(0, 5), Pos::body(0, 10)};
    // The guide's text is tidied before it is stored: the blanks at its ends and the control
    // character inside go. The size not given is half of the base text, 6 for 12 points.
    st = run_ok(s, "format.phonetic", J(R"({"ruby":" kan\u0001ji "})"));
    EXPECT_EQ(text_of(st),
              R"({"base":"kanji","ruby":"kanji","align":"center","size":6.0,"offset":0.0,"existing":true})");
    // The guide takes the place of "kanji" as one object at offset 5. Its mark is three bytes
    // long, so the text after it now starts at 8.
    const auto* r = review_para(s, 0).object_at(5)->as<scribola_doc::InlineObject::Ruby>();
    ASSERT_NE(r, nullptr);
    // With an offset of 0 the guide stands nine tenths of the base size above it, 10.8 for 12
    // points.
    EXPECT_FLOAT_EQ(r->raise, 10.8f);
    // A new size keeps the offset.
    s.selection = Selection::caret(Pos::body(0, 8));
    st = run_ok(s, "format.phonetic", J(R"({"ruby":"k","size":8})"));
    EXPECT_EQ(st.get("offset")->as_number()->f64(), 0.0);
    EXPECT_EQ(st.get("size")->as_number()->f64(), 8.0);
    // A null `ruby` removes the guide, while a missing or mistyped one does not. The base text
    // returns to its place and is left selected, from 5 to 10.
    run_ok(s, "format.phonetic", J(R"({"ruby":null})"));
    EXPECT_EQ(review_para(s, 0).text, "read kanji here");
    EXPECT_EQ(support::sel_text(s), "0:5-0:10");

    // Removing needs a guide at the selection and making one needs selected text, so a caret in
    // plain text fails both ways, each with its own message. The arguments are checked only for a
    // selection that could take a guide.
    struct Case {
        Selection sel;
        const char* args;
        const char* error;
    } cases[] = {
        {Selection::caret(Pos::body(0, 1)), R"({"ruby":null})", "no phonetic guide at the selection"},
        {Selection::caret(Pos::body(0, 1)), R"({"ruby":"x"})",
         "select the text, within one paragraph, to set a phonetic guide over"},
        {Selection{Pos::body(0, 0), Pos::body(0, 2)}, R"({"ruby":5})",
         "bad parameters: `ruby` must be a string or null"},
        {Selection{Pos::body(0, 0), Pos::body(0, 2)}, R"({"ruby":"x","align":"middle"})",
         "bad parameters: unknown alignment `middle`"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        s.selection = c.sel;
        EXPECT_EQ(run_error(s, "format.phonetic", J(c.args)), c.error) << c.args;
    }
}

TEST(PhoneticGuide, RemovedGuideLeavesItsBaseTextWithTheGuidesFormatting) {
    Session s(Document::from_text("read kanji here"));
    s.selection = Selection{Pos::body(0, 5), Pos::body(0, 10)};
    run_ok(s, "format.phonetic", J(R"({"ruby":"kanji"})"));
    // Bytes 5 to 8 are the guide's own mark. The bold is on the object and not on the text kept
    // inside it, so it would be lost if the base text came back with its old formatting.
    ASSERT_TRUE(support::body_para(s.document, 0).format(5, 8, [](scribola_doc::CharProps& c) {
        c.bold = true;
    }).ok());
    s.selection = Selection::caret(Pos::body(0, 8));
    run_ok(s, "format.phonetic", J(R"({"ruby":null})"));
    const Paragraph& p = review_para(s, 0);
    EXPECT_EQ(p.text, "read kanji here");
    // props_at gives the formatting of the character before the offset: 5 reads the space before
    // "kanji", 6 and 10 its first and last letters, and 11 the space after it. The bold must cover
    // the word exactly.
    EXPECT_FALSE(p.props_at(5).bold);
    for (std::size_t at : {6, 10})
        EXPECT_EQ(p.props_at(at).bold, std::optional<bool>(true)) << at;
    EXPECT_FALSE(p.props_at(11).bold);
}

TEST(ReviewLanguage, MarksTextAndSelectsSimilar) {
    Session s(Document::from_text("plain bold plain\nmore bold"));
    s.selection = Selection{Pos::body(0, 0), Pos::body(0, 5)};
    // Without `lang` the selection is marked with the session's default language, en-US to begin
    // with.
    run_ok(s, "review.language", NONE);
    EXPECT_EQ(review_para(s, 0).props_at(0).lang.value_or(""), "en-US");
    // An underscore in the tag is turned into a hyphen, pl_PL to pl-PL, for the text and for the
    // default alike. `default` on its own is refused, because there is then no language to make
    // the default.
    run_ok(s, "review.language", J(R"({"lang":"pl_PL","default":true})"));
    EXPECT_EQ(review_para(s, 0).props_at(0).lang.value_or(""), "pl-PL");
    EXPECT_EQ(s.default_language, std::optional<std::string>("pl-PL"));
    EXPECT_EQ(run_error(s, "review.language", J(R"({"default":true})")),
              "bad parameters: `default` needs `lang`");
    EXPECT_EQ(text_of(run_ok(s, "review.language", J(R"({"detect":true})"))), R"({"detect":true})");
    EXPECT_EQ(run_error(s, "review.language", J(R"({"lang":"12"})")),
              "bad parameters: `lang` must be a language tag such as pl-PL or en-US, not \"12\"");

    for (auto [para, from, to] : {std::tuple{0u, 6u, 10u}, std::tuple{1u, 5u, 9u}})
        ASSERT_TRUE(support::body_para(s.document, para).format(from, to, [](scribola_doc::CharProps& c) {
            c.bold = true;
        }).ok());
    // The caret stands in the bold "bold" of the first paragraph, and the one in the second is
    // found as well. The selection is a single range from the start of the first to the end of the
    // last, so the plain text between them is inside it, while `runs` gives the number of matches.
    s.selection = Selection::caret(Pos::body(0, 7));
    EXPECT_EQ(text_of(run_ok(s, "select.similar", NONE)), R"({"runs":2})");
    EXPECT_EQ(support::sel_text(s), "0:6-1:9");
}

TEST(ToolsBuildingBlocks, SessionAndDocumentStores) {
    Session s(Document::from_text("Kind regards\nbody"));
    // The caret alone selects nothing, so there is nothing to save. A name of blanks is refused in
    // the same way, even with text selected.
    EXPECT_EQ(run_error(s, "insert.quickParts", J(R"({"save":"x"})")), "select the content to save");
    s.selection = Selection{Pos::body(0, 0), Pos::body(0, 12)};
    run_ok(s, "insert.quickParts", J(R"({"save":"Closing"})"));
    EXPECT_EQ(run_error(s, "insert.quickParts", J(R"({"save":"  ","in":"document"})")),
              "a building block needs a name");
    run_ok(s, "insert.autoText", J(R"({"save":"Closing","in":"document"})"));
    auto listed = run_ok(s, "insert.quickParts", J(R"({"save":"Closing","in":"document"})"));
    EXPECT_EQ(text_of(listed), R"({"parts":["Closing"],"document":["Closing"]})");
    // AutoText and Quick Parts each have an entry of their own in the document, under the same
    // name. The listing above still names it once, so the number of entries can't be told from it.
    EXPECT_EQ(s.document.glossary.size(), 2u);
    // The session's entry, shared by both galleries, goes in first.
    s.selection = Selection::caret(Pos::body(1, 4));
    run_ok(s, "insert.autoText", J(R"({"insert":"Closing"})"));
    EXPECT_EQ(review_para(s, 1).text, "bodyKind regards");
    // The first delete takes the entry kept in the session and leaves both in the document. The
    // second finds no session entry any more and takes the AutoText one from the document, so the
    // Quick Parts entry is the one left.
    run_ok(s, "insert.autoText", J(R"({"delete":"Closing"})"));
    EXPECT_TRUE(s.building_blocks.empty());
    EXPECT_EQ(s.document.glossary.size(), 2u);
    run_ok(s, "insert.autoText", J(R"({"delete":"Closing"})"));
    ASSERT_EQ(s.document.glossary.size(), 1u);
    EXPECT_EQ(s.document.glossary[0].gallery, "docParts");
    EXPECT_EQ(run_error(s, "insert.autoText", J(R"({"insert":"Nothing"})")), "no Quick Part `Nothing`");
}

TEST(ToolsInspector, FindsAndRemovesHiddenTextCommentsAndProperties) {
    Session s(Document::from_text("shown secret shown\nall hidden\nlast"));
    s.document.core.mut().creator = "Eva";
    // The hidden stretch takes in the space after "secret", so its removal leaves one space
    // between the two words and not two.
    ASSERT_TRUE(support::body_para(s.document, 0).format(6, 13, [](scribola_doc::CharProps& c) {
        c.hidden = true;
    }).ok());
    auto& whole = support::body_para(s.document, 1);
    ASSERT_TRUE(whole.format(0, whole.text.size(), [](scribola_doc::CharProps& c) { c.hidden = true; }).ok());
    // The paragraph's mark is hidden along with its text. That is what lets the whole paragraph
    // go, from three to two; with a visible mark an empty paragraph would have to stay.
    whole.mark.hidden = true;
    run_ok(s, "review.newComment", J(R"({"text":"note"})"));
    // Without `remove` the command only reports. The two hidden stretches are listed with their
    // text, in the order of the document.
    const auto r = run_ok(s, "file.inspect", NONE);
    const auto* found = r.get("found");
    EXPECT_EQ(found->get("comments")->as_number()->u64(), 1u);
    EXPECT_TRUE(*found->get("properties")->as_bool());
    EXPECT_EQ(found->get("hiddenCount")->as_number()->u64(), 2u);
    EXPECT_EQ(*(*found->get("hidden")->as_array())[0].get("text")->as_string(), "secret ");
    EXPECT_EQ(*(*found->get("hidden")->as_array())[1].get("text")->as_string(), "all hidden");

    // A kind with nothing to remove, "other" here, is still named among those removed, so the list
    // repeats what was asked for and does not prove that something was found. What could not be
    // removed is told by `residual`.
    auto removed = run_ok(s, "file.inspect", J(R"({"remove":["hidden","comments","properties","other"]})"));
    EXPECT_EQ(text_of(*removed.get("removed")), R"(["hidden","comments","properties","other"])");
    EXPECT_EQ(text_of(*removed.get("residual")), "[]");
    EXPECT_EQ(s.document.body.size(), 2u);
    EXPECT_EQ(review_para(s, 0).text, "shown shown");
    EXPECT_TRUE(s.document.comments->empty());
    EXPECT_TRUE(s.document.core->creator.empty());

    // While changes are tracked, removed content would stay in the document as deletions, so the
    // command refuses instead.
    run_ok(s, "review.trackChanges", J(R"({"value":true})"));
    EXPECT_EQ(run_error(s, "file.inspect", J(R"({"remove":["comments"]})")),
              "the document tracks changes: stop tracking before removing content");
}

TEST(ToolsInspector, TextHiddenByATableStyleIsReportedAndLeft) {
    auto table_with = [](std::string style) {
        auto t = scribola_doc::Table::new_(2, 2, 200);
        t.props.style = std::move(style);
        // The text goes into the second row. The first row, the one the style hides, has empty
        // cells in both plain uses of this helper.
        auto& cell = t.rows[1].cells[1];
        cell.blocks = {scribola_doc::para_block(Paragraph::with_text("kept", {}))};
        return t;
    };
    Session s(Document::from_text("before\nafter"));
    auto& sheet = s.document.styles.mut();
    // One style hides the header row's text, one inherits from it, one hides nothing.
    scribola_doc::styles::Style hiding;
    hiding.id = "HiddenHeader";
    hiding.kind = scribola_doc::styles::StyleKind::Table;
    scribola_doc::styles::PartFormat header;
    header.chr.hidden = true;
    // The hiding is set on the format for the first row and not on the style as a whole, so a
    // check of the style's own character format alone would not see it.
    hiding.set_table_part(scribola_doc::styles::TablePart::FirstRow, header);
    sheet.upsert(hiding);
    scribola_doc::styles::Style child;
    child.id = "Child";
    child.kind = scribola_doc::styles::StyleKind::Table;
    // "Child" hides nothing itself and gets the header row's format from its parent, so the chain
    // of styles has to be followed.
    child.based_on = "HiddenHeader";
    sheet.upsert(child);
    scribola_doc::styles::Style plain;
    plain.id = "Plain";
    plain.kind = scribola_doc::styles::StyleKind::Table;
    plain.chr.bold = true;
    sheet.upsert(plain);
    // The outer table's style is harmless, but a table with the inheriting style lies in its first
    // cell. The inspection has to go down into cells to find it. The empty paragraph after it is
    // there because a cell has to end with a paragraph.
    auto outer = table_with("Plain");
    outer.rows[0].cells[0].blocks = {scribola_doc::table_block(table_with("Child")),
                                     scribola_doc::para_block(Paragraph::with_text("", {}))};
    s.document.body.insert(1, scribola_doc::table_block(std::move(outer)));
    // Both tables go in at index 1, so the one put in last comes first. The body is then "before",
    // the table that hides its header, the outer table and "after", which gives the order of the
    // report and the four blocks counted at the end.
    s.document.body.insert(1, scribola_doc::table_block(table_with("HiddenHeader")));

    const auto r = run_ok(s, "file.inspect", J(R"({"remove":["hidden"]})"));
    const std::string reason = R"("reason":"text hidden by a table style isn't inspected or removed"})";
    EXPECT_EQ(text_of(*r.get("found")->get("unsupported")),
              R"([{"story":"body","object":"table","style":"HiddenHeader",)" + reason +
                  R"(,{"story":"body","object":"table","style":"Child",)" + reason + "]");
    EXPECT_FALSE(*r.get("found")->get("hiddenText")->as_bool());
    // What is found but can't be dealt with is passed on whole as what remains. The request to
    // remove hidden text succeeds all the same, so a caller has to look at `residual`.
    EXPECT_EQ(text_of(*r.get("residual")), text_of(*r.get("found")->get("unsupported")));
    EXPECT_EQ(s.document.body.size(), 4u);
}

// An object kept from the source file counts as hidden by its own run, not
// by the text before it.
TEST(ToolsInspector, AnObjectIsHiddenByItsOwnRun) {
    struct Case {
        bool text_hidden, object_hidden, listed;
    } cases[] = {{false, true, false}, {true, false, true}};
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        Document d = Document::from_text("");
        scribola_doc::CharProps text_props, object_props;
        text_props.hidden = c.text_hidden;
        object_props.hidden = c.object_hidden;
        ASSERT_TRUE(d.insert_text(Pos::body(0, 0), "ab", text_props).ok());
        scribola_doc::InlineObject::Opaque kept;
        kept.format = "w:object";
        // The kept markup has w:vanish in both cases, so the outcome turns on the run properties
        // alone. With the run hidden the object is not listed as unsupported; with only the text
        // before it hidden, it is.
        kept.xml = "<w:r><w:rPr><w:vanish/></w:rPr></w:r>";
        ASSERT_TRUE(d.insert_object(Pos::body(0, 2), scribola_doc::InlineObject(kept), object_props).ok());
        Session s(std::move(d));
        const auto r = run_ok(s, "file.inspect", NONE);
        EXPECT_EQ(r.get("found")->get("unsupported")->as_array()->size(), c.listed ? 1u : 0u)
            << text_of(*r.get("found"));
    }
}

TEST(ToolsCommands, SectionViewAndThemeSwitches) {
    Session s(Document::from_text("text"));
    // Both distances are held between 0 and 300: 500 becomes 300 and -3 becomes 0.
    EXPECT_EQ(text_of(run_ok(s, "hf.position", J(R"({"header":500,"footer":-3})"))),
              R"({"header":300.0,"footer":0.0})");
    s.document.last_section.mut().headers.default_ = 7;
    // Linking a section to the one before it drops its own header reference, which was set by hand
    // just above.
    EXPECT_EQ(text_of(run_ok(s, "layout.linkToPrevious", NONE)), R"({"linked":true})");
    EXPECT_FALSE(s.document.last_section->headers.default_.has_value());
    run_ok(s, "design.effects", J(R"({"name":"Glow"})"));
    const auto effects = run_ok(s, "design.effects", NONE);
    EXPECT_EQ(s.document.settings->theme_name, "Drevik (Subtle)");
    EXPECT_TRUE(effects.get("anchor") && effects.get("focus")) << text_of(effects);
    s.document.settings.mut().theme_name = "";
    run_ok(s, "design.effects", NONE);
    EXPECT_EQ(s.document.settings->theme_name, " (Subtle)");
    EXPECT_EQ(text_of(run_ok(s, "view.sideToSide", NONE)), R"({"pageMovement":"sideToSide"})");
    EXPECT_TRUE(s.side_to_side);
    EXPECT_EQ(s.view.fit, "multiplePages");
    // Going back to vertical movement undoes the three things side to side had set: the movement,
    // the fit and the view of several pages.
    run_ok(s, "view.vertical", NONE);
    EXPECT_FALSE(s.side_to_side);
    EXPECT_EQ(s.view.fit, "");
    EXPECT_FALSE(s.view.multi_page);
    // Neither call names a value, so each turns its setting round: the immersive view was off and
    // autosave was on.
    EXPECT_EQ(text_of(run_ok(s, "view.immersive", NONE)), R"({"value":true})");
    EXPECT_EQ(text_of(run_ok(s, "file.autosave", NONE)), R"({"value":false})");
    EXPECT_EQ(text_of(run_ok(s, "file.compatibility", NONE)), R"({"issues":[]})");
}

TEST(ReadAloudCommands, CaretMovesPastJoinedCitations) {
    // Citations joined by a comma or semicolon and a space of any kind count as one group, and the
    // caret goes past them together. The word "and" ends the group, so the caret stops after the
    // second citation.
    struct Case {
        const char* between;
        std::size_t citations_passed;
    } cases[] = {{", ", 3}, {" and ", 2}, {",\u00A0", 3}, {";\u2009", 3}};
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        Session s(Document::from_text("as shown "));
        // Adds a field at the end of the body, where it takes three bytes, the size of an object
        // mark, whatever its code or result.
        auto cite = [&](const char* code) {
            scribola_doc::InlineObject::Field f;
            f.instr = code;
            f.result = "[1]";
            const Pos end = s.document.end_of(scribola_doc::StoryRef::body());
            ASSERT_TRUE(s.document.insert_object(end, scribola_doc::InlineObject(f), {}).ok());
        };
        auto type_end = [&](std::string_view t) {
            ASSERT_TRUE(s.document.insert_text(s.document.end_of(scribola_doc::StoryRef::body()), t, {}).ok());
        };
        cite("CITATION a");
        type_end(", ");
        cite("ADDIN ZOTERO_ITEM CSL_CITATION {}");
        type_end(c.between);
        cite("CITATION c");
        type_end(" in");
        s.selection = Selection::caret(Pos::body(0, 0));
        run_ok(s, "caret.pastCitation", NONE);
        const std::size_t first = std::string("as shown ").size();
        // "as shown " is 9 bytes, then come a mark, ", " and a mark, which makes 17. With ", "
        // before the third citation the caret ends at 17 + 2 + 3 = 22. The separator's length is
        // taken in bytes, as a no-break space has two and a thin space three.
        const std::size_t after_second = first + 3 + 2 + 3;
        EXPECT_EQ(s.selection.focus.off,
                  c.citations_passed == 3 ? after_second + std::string(c.between).size() + 3 : after_second)
            << c.between;
        // At the end of the text no citation follows. The command fails and does not go round to
        // the first one.
        s.selection = Selection::caret(s.document.end_of(scribola_doc::StoryRef::body()));
        EXPECT_EQ(run_error(s, "caret.pastCitation", NONE), "there's no citation after the caret");
    }
}

// A reply has no anchors of its own; the .docx it is saved to gives it its
// comment's range, and reading the file back keeps the thread.
TEST(ReviewComments, RepliesKeepTheirThreadThroughDocx) {
    Session s(Document::from_text("alpha beta"));
    run_ok(s, "review.newComment", J(R"({"text":"top"})"));
    run_ok(s, "review.reply", J(R"({"id":0,"text":"answer"})"));
    run_ok(s, "review.reply", J(R"({"id":1,"text":"answer to the answer"})"));
    auto bytes = io::save_bytes_with("thread.docx", s.document, std::nullopt, {});
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    EXPECT_EQ(bytes.value().find("commentReference w:id=\"2\""), std::string::npos); // zipped
    auto back = io::open_bytes("thread.docx", bytes.value());
    ASSERT_TRUE(back.ok()) << back.error();
    const auto& comments = *back.value().comments;
    ASSERT_EQ(comments.size(), 3u);
    // The parents are checked by id: the top comment has none, the first reply answers 0 and the
    // second answers 1. A file that kept only the top of each thread would give 0 for the last.
    std::vector<std::optional<std::uint32_t>> parents;
    for (const auto& [id, c] : comments)
        parents.push_back(c.parent);
    EXPECT_EQ(parents, (std::vector<std::optional<std::uint32_t>>{std::nullopt, 0u, 1u}));
    // The document is moved out of `back` here, so `comments`, which refers into it, must not be
    // used from this line on.
    Session reopened(std::move(back).value());
    std::size_t anchored = 0;
    const auto listed = run_ok(reopened, "review.comments", NONE);
    for (const auto& c : *listed.as_array())
        anchored += !c.get("anchor")->is_null();
    // Each of the three comments has an anchor after the round trip. In the session they came from
    // only the first had one, so code that tells replies by a null anchor would take them for
    // separate comments: the parent is what tells.
    EXPECT_EQ(anchored, 3u);
}

TEST(ToolsCommands, PropertiesSignatureAndTemplates) {
    Session s(Document::from_text("Dear reader"));
    s.document.core.mut().title = "Report";
    s.selection = Selection::caret(Pos::body(0, 4));
    // Without a name the title is inserted. It is a field whose code is TITLE and whose result is
    // the current title, "Report", not plain text, and the caret goes past its three-byte mark,
    // from 4 to 7.
    run_ok(s, "insert.docProperty", NONE);
    const auto* f = review_para(s, 0).object_at(4)->as<scribola_doc::InlineObject::Field>();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->instr, "TITLE");
    EXPECT_EQ(f->result, "Report");
    EXPECT_EQ(s.selection.focus.off, 7u);
    EXPECT_EQ(run_error(s, "insert.docProperty", J(R"({"name":"Colour"})")),
              "bad parameters: unknown property");
    s.selection = Selection::caret(Pos::body(0, review_para(s, 0).text.size()));
    run_ok(s, "text.newParagraph", NONE);
    run_ok(s, "insert.signatureLine", J(R"({"signer":"Eva Novak","title":""})"));
    // The texts of the body are collected and searched, so the lines of the signature may stand
    // anywhere. This reads each block as a paragraph and works only while the signature line adds
    // no table.
    std::vector<std::string> texts;
    for (std::uint32_t i = 0; i < s.document.body.size(); ++i)
        texts.push_back(review_para(s, i).text);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "X ______________________________"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Eva Novak"), texts.end());

    EXPECT_EQ(text_of(run_ok(s, "file.share", NONE)),
              R"({"hint":"Save or export a copy (PDF, Word document) to share it."})");
    EXPECT_EQ(text_of(s.ui_requests.back()), R"({"open":"share"})");

    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("templates-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Writing to a path of the host is refused until the session allows it, just as reading one
    // is. The same call with a path goes through once allow_host_paths is set.
    EXPECT_EQ(run_error(s, "file.saveTemplate", J(R"({"path":"/tmp/x"})")),
              "bad parameters: `path` can't be used here");
    s.allow_host_paths = true;
    jsonkit::Object a;
    // The path has no extension. The command adds .dotx, and the reply holds the full name, which
    // is the one to pass on.
    a.push("path", jsonkit::Value((dir / "letter").string()));
    auto saved = run_ok(s, "file.saveTemplate", jsonkit::Value(std::move(a)));
    ASSERT_TRUE(saved.get("path"));
    EXPECT_EQ(*saved.get("path")->as_string(), (dir / "letter.dotx").string());
    Session fresh(Document::from_text(""));
    fresh.allow_host_paths = true;
    jsonkit::Object b;
    b.push("path", *saved.get("path"));
    run_ok(fresh, "file.newFromTemplate", jsonkit::Value(std::move(b)));
    // The new document is not tied to the template's file: it is untitled and counts as changed,
    // so a save can't write over the template. Only its settings remember where it came from.
    EXPECT_FALSE(fresh.file_path.has_value());
    EXPECT_TRUE(fresh.modified);
    EXPECT_EQ(fresh.document.settings->attached_template, std::optional<std::string>((dir / "letter.dotx").string()));
    fs::remove_all(dir);
}

TEST(ToolsCommands, CellMarginsOfTheTableAtTheCaret) {
    Session s(Document::from_text(""));
    EXPECT_EQ(run_error(s, "table.cellMargins", J(R"({"top":3})")), "not available: not in a table");
    run_ok(s, "insert.table", J(R"({"rows":2,"cols":2})"));
    // The command leaves the caret in a cell of the new table. A path of more than one step shows
    // it: a body paragraph has just its index.
    ASSERT_GT(s.selection.focus.path.size(), 1u);
    run_ok(s, "table.cellMargins", J(R"({"top":3,"right":500})"));
    const scribola_doc::Table* t = nullptr;
    for (const auto& b : s.document.body)
        if (b->table())
            t = b->table();
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->props.cell_margins.has_value());
    // The four margins are in the order top, left, bottom, right. The right one asked for 500 and
    // is held to 144; left and bottom were not given and keep 5.4 and 0.
    EXPECT_EQ(*t->props.cell_margins, (std::array<float, 4>{3, 5.4f, 0, 144}));
    // A side not given is held to the same bounds.
    std::uint32_t at = 0;
    while (!s.document.body[at]->table())
        ++at;
    auto table = s.document.table_mut(scribola_doc::StoryRef::body(), scribola_doc::Path{at});
    ASSERT_TRUE(table.ok());
    // A left margin of 200 is set straight into the table, past the limit the command keeps.
    // Changing only the top margin must then bring it down to 144.
    table.value()->props.cell_margins = std::array<float, 4>{0, 200, 0, 0};
    run_ok(s, "table.cellMargins", J(R"({"top":2})"));
    EXPECT_EQ(*s.document.body[at]->table()->props.cell_margins, (std::array<float, 4>{2, 144, 0, 0}));
}

// F8 grows the selection one step: word, sentence, paragraph, whole story.
TEST(ToolsCommands, ExtendSelectionLadder) {
    struct Case {
        std::size_t from, to; // selected in the first paragraph
        Pos want_from, want_to;
    } cases[] = {
        {1, 1, Pos::body(0, 0), Pos::body(0, 4)},  // a caret: its word
        {1, 2, Pos::body(0, 0), Pos::body(0, 9)},  // part of a word: the sentence
        {0, 3, Pos::body(0, 0), Pos::body(0, 9)},  // a word: the sentence
        {0, 9, Pos::body(0, 0), Pos::body(1, 0)},  // the sentence: the paragraph with its mark
        {0, 12, Pos::body(0, 0), Pos::body(1, 4)}, // the whole paragraph: the whole story
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        // The first sentence with the space after it is "abc def. ", 9 bytes, and the paragraph
        // has 12. A word is taken with its space as well, hence 0 to 4 for "abc". Extending over
        // the paragraph mark ends at the start of the next paragraph.
        Session s(Document::from_text("abc def. ghi\nnext"));
        s.selection = Selection{Pos::body(0, c.from), Pos::body(0, c.to)};
        run_ok(s, "select.extend", NONE);
        const auto [a, b] = s.selection.ordered();
        EXPECT_EQ(a, c.want_from);
        EXPECT_EQ(b, c.want_to) << b.path[0] << ":" << b.off;
    }
    // A whole paragraph in a table cell: the whole story, not the cell.
    Session t(Document::from_text(""));
    run_ok(t, "insert.table", J(R"({"rows":1,"cols":1})"));
    run_ok(t, "text.insert", J(R"({"text":"cell"})"));
    // The position is copied for the path to the cell, and only the offset is changed, so the
    // selection covers the cell's paragraph from its start to the caret after "cell".
    Pos start = t.selection.focus;
    start.off = 0;
    t.selection = Selection{start, t.selection.focus};
    run_ok(t, "select.extend", NONE);
    const auto [a, b] = t.selection.ordered();
    EXPECT_EQ(a, t.document.start_of(scribola_doc::StoryRef::body()));
    EXPECT_EQ(b, t.document.end_of(scribola_doc::StoryRef::body()));
    // One press records itself and the one step it took, not the steps it
    // tried first.
    Session r(Document::from_text("abc def. ghi"));
    // "abc " is already a whole word, so the word step would change nothing and the sentence is
    // the first step that grows the selection. The recording must hold that one and no trace of
    // the word step tried before it.
    r.selection = Selection{Pos::body(0, 0), Pos::body(0, 4)};
    run_ok(r, "tools.recordMacro", J(R"({"name":"F8"})"));
    run_ok(r, "select.extend", NONE);
    EXPECT_EQ(text_of(run_ok(r, "tools.recordMacro", NONE)), R"({"recording":false,"saved":"F8","steps":2})");
    const std::string recorded = text_of(run_ok(r, "tools.macros", NONE));
    EXPECT_NE(recorded.find("select.sentence"), std::string::npos) << recorded;
    EXPECT_EQ(recorded.find("select.word"), std::string::npos) << recorded;
}

// Restoring a version keeps the restriction settings as they are now,
// the allowed styles with them.
TEST(ToolsCommands, RestoredVersionKeepsTheStylesLockedNow) {
    Session s(Document::from_text("text"));
    run_ok(s, "review.restrict", J(R"({"lockedStyles":["Heading1"]})"));
    run_ok(s, "file.versions", J(R"({"save":"one"})"));
    // The new list takes the place of the old one, so Heading1 is unlocked here while the saved
    // version has it locked. Restoring the styles along with the text would bring the old lock
    // back.
    run_ok(s, "review.restrict", J(R"({"lockedStyles":["Heading2"]})"));
    run_ok(s, "file.versions", J(R"({"restore":0})"));
    EXPECT_FALSE(s.document.styles->get("Heading1")->locked);
    EXPECT_TRUE(s.document.styles->get("Heading2")->locked);
}

TEST(ToolsCommands, ListDefinitionsNumberingValuesAndSpreadsheets) {
    Session s(Document::from_text("one\ntwo"));
    s.selection = Selection::caret(Pos::body(0, 0));
    EXPECT_EQ(run_error(s, "para.setNumberingValue", J(R"({"value":5})")), "not in a numbered list");

    // A bullet of the given character.
    run_ok(s, "para.defineBullet", J(R"({"char":"♦"})"));
    const auto bullet = review_para(s, 0).props.numbering;
    ASSERT_TRUE(bullet.has_value());
    // A paragraph holds only a reference to its list and a level. The character or number format
    // is found in the document's numbering under that reference.
    const auto bullet_level = s.document.numbering->level(bullet->num, 0);
    ASSERT_TRUE(bullet_level.has_value());
    EXPECT_EQ(bullet_level->text, "♦");

    // A numbering of its own, then started again at 5.
    s.selection = Selection::caret(Pos::body(1, 0));
    // The raw string needs a delimiter of its own, because the level text "%1)" followed by a
    // quote would end a plain one in the middle.
    run_ok(s, "para.defineNumber", J(R"~({"format":"upperRoman","text":"%1)","start":3})~"));
    const auto num = review_para(s, 1).props.numbering;
    ASSERT_TRUE(num.has_value());
    const auto first = s.document.numbering->level(num->num, 0);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->text, "%1)");
    EXPECT_EQ(first->start, 3u);
    EXPECT_EQ(first->format, scribola_doc::NumFormat::UpperRoman);
    EXPECT_EQ(review_para(s, 1).props.style, std::optional<std::string>("ListParagraph"));
    {
        Session t(Document::from_text("deep"));
        t.selection = Selection::caret(Pos::body(0, 0));
        run_ok(t, "para.bullets", J("{}"));
        run_ok(t, "para.listLevel", J(R"({"level":2})"));
        run_ok(t, "para.defineNumber", J(R"({"format":"decimal"})"));
        const auto fresh = review_para(t, 0).props.numbering;
        ASSERT_TRUE(fresh.has_value());
        // Defining a number format starts a new list at its first level, even for a paragraph that
        // was at level 2 of a bulleted one.
        EXPECT_EQ(fresh->level, 0u);
        EXPECT_EQ(t.document.numbering->level(fresh->num, 0)->format, scribola_doc::NumFormat::Decimal);
    }
    // The start is a count, 1 when there is none, and at most 100000; the
    // level text is kept whole.
    struct StartCase {
        const char* args;
        std::uint32_t start;
    } starts[] = {
        {R"({"start":50000})", 50000},
        {R"({"start":250000})", 100000},
        {R"({"start":-4})", 1},
        {R"({"start":"7"})", 1},
    };
    for (const auto& c : starts) {
        TEST_ROW(starts, c);
        Session t(Document::from_text("item"));
        run_ok(t, "para.defineNumber", J(c.args));
        const auto ref = review_para(t, 0).props.numbering;
        ASSERT_TRUE(ref.has_value());
        EXPECT_EQ(t.document.numbering->level(ref->num, 0)->start, c.start);
    }
    {
        Session t(Document::from_text("item"));
        // The 80 full stops have no place for the number and are longer than a usual level text.
        // They are stored as given, neither refused nor shortened.
        const std::string text(80, '.');
        run_ok(t, "para.defineNumber", J(R"({"text":")" + text + R"("})"));
        EXPECT_EQ(t.document.numbering->level(review_para(t, 0).props.numbering->num, 0)->text, text);
    }
}

// Set Numbering Value starts the caret's run of the list again at the value:
// that run moves to a fresh instance whose one start override is the caret's
// level, up to the first paragraph that does not carry the old list.
TEST(ToolsCommands, SetNumberingValueRestartsTheRunAtTheCaret) {
    // The value has the same bounds as a list's start: anything that is not a number of at least 0
    // counts as 1, and the top is 100000. A fraction is cut off, 2.5 to 2, and 0 is allowed.
    struct Case {
        const char* args;
        std::uint32_t start;
    } cases[] = {
        {R"({"value":5})", 5},         {R"({})", 1},
        {R"({"value":"x"})", 1},       {R"({"value":-1})", 1},
        {R"({"value":2.5})", 2},       {R"({"value":0})", 0},
        {R"({"value":250000})", 100000}, {R"({"value":1e9})", 100000},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        Session s(Document::from_text("a\nb\nc\nx\nd"));
        s.selection = Selection{Pos::body(0, 0), Pos::body(4, 1)};
        run_ok(s, "para.defineNumber", J("{}"));
        const std::uint32_t old = review_para(s, 0).props.numbering->num;
        auto x = s.document.para_mut(scribola_doc::StoryRef::body(), Pos::body(3, 0).path);
        ASSERT_TRUE(x.ok());
        // "x" is taken out of the list, so the items fall into two stretches, a to c and d alone.
        // The "b" moved to level 1 shows that the new start goes to the level of the caret's
        // paragraph and not to the first one.
        x.value()->props.numbering.reset();
        auto b = s.document.para_mut(scribola_doc::StoryRef::body(), Pos::body(1, 0).path);
        ASSERT_TRUE(b.ok());
        b.value()->props.numbering->level = 1;
        s.selection = Selection::caret(Pos::body(1, 0));
        run_ok(s, "para.setNumberingValue", J(c.args));
        std::vector<std::optional<std::uint32_t>> lists;
        for (std::uint32_t i = 0; i < 5; ++i) {
            const auto& ref = review_para(s, i).props.numbering;
            lists.push_back(ref ? std::optional<std::uint32_t>(ref->num) : std::nullopt);
        }
        const std::uint32_t fresh = lists[1].value_or(old);
        EXPECT_NE(fresh, old);
        // The paragraph before the caret keeps the old list, "b" and "c" move to the new one, "x"
        // has none, and "d" keeps the old one because the walk ended at "x". Renumbering the old
        // list itself would have changed "a" and "d" too.
        EXPECT_EQ(lists, (std::vector<std::optional<std::uint32_t>>{old, fresh, fresh, std::nullopt, old}));
        EXPECT_EQ(review_para(s, 1).props.numbering->level, 1u);
        const auto& nums = s.document.numbering->nums;
        const auto inst = std::find_if(nums.begin(), nums.end(), [&](const auto& n) { return n.id == fresh; });
        ASSERT_NE(inst, nums.end());
        // There must be exactly one override, for level 1. The other levels go on as the list
        // defines them.
        EXPECT_EQ(inst->start_overrides, (std::vector<std::pair<std::uint8_t, std::uint32_t>>{{1, c.start}}));
    }
    Session s(Document::from_text("a"));
    auto a = s.document.para_mut(scribola_doc::StoryRef::body(), Pos::body(0, 0).path);
    ASSERT_TRUE(a.ok());
    // A reference to list 0 is how a paragraph says it has no numbering, so the command treats it
    // like one with no reference at all.
    a.value()->props.numbering = scribola_doc::props::NumRef{0, 0};
    EXPECT_EQ(run_error(s, "para.setNumberingValue", J(R"({"value":5})")), "not in a numbered list");
}

TEST(ToolsCommands, InsertSpreadsheetMakesATableOfTheValues) {
    // A spreadsheet: a styled table holding the values, quoted commas kept.
    Session t(Document::from_text(""));
    run_ok(t, "insert.spreadsheet", J(R"({"csv":"Name,Sum\n\"Novák, Jan\",12\n"})"));
    const scribola_doc::Table* table = nullptr;
    for (const auto& b : t.document.body)
        if (b->table())
            table = b->table();
    ASSERT_NE(table, nullptr);
    // The line break after the last row ends it and does not start an empty third one. The quoted
    // comma stays inside its cell, so the second row has two cells and not three.
    ASSERT_EQ(table->rows.size(), 2u);
    ASSERT_EQ(table->rows[1].cells.size(), 2u);
    EXPECT_EQ(table->props.style, std::optional<std::string>("GridTable1Light"));
    EXPECT_EQ(table->rows[1].cells[0].blocks[0]->para()->text, "Novák, Jan");
    EXPECT_EQ(table->rows[0].cells[1].blocks[0]->para()->text, "Sum");
    // An empty text asks for one cell; a row is cut at 63 columns.
    struct Case {
        std::string csv;
        // 69 commas make 70 fields, and the table is cut to 63 columns. The second line has just
        // one value, yet the table still has a row for it.
        std::size_t rows, cols;
    } cases[] = {{"", 1, 1}, {"a" + std::string(69, ',') + "\n1", 2, 63}};
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        Session u(Document::from_text(""));
        jsonkit::Object args;
        args.push("csv", jsonkit::Value(c.csv));
        run_ok(u, "insert.spreadsheet", jsonkit::Value(std::move(args)));
        const scribola_doc::Table* made = nullptr;
        for (const auto& b : u.document.body)
            if (b->table())
                made = b->table();
        ASSERT_NE(made, nullptr);
        ASSERT_EQ(made->rows.size(), c.rows);
        EXPECT_EQ(made->rows[0].cells.size(), c.cols);
    }
}

// A bad "id" is refused before anything else, "all" or not.
TEST(ReviewComments, DeleteAllStillReadsTheId) {
    Session s(Document::from_text("text"));
    run_ok(s, "review.newComment", NONE);
    for (const char* args : {R"({"all": true, "id": "x"})", R"({"all": true, "id": -1})"}) {
        SCOPED_TRACE(args);
        EXPECT_EQ(run_error(s, "review.deleteComment", J(args)),
                  "bad parameters: `id` must be a non-negative 32-bit JSON integer");
        // A refused call must not have deleted anything: `all` alone would have removed the
        // comment, so the `id` has to be read before the deleting starts.
        EXPECT_EQ(s.document.comments->size(), 1u);
    }
}

// The controller is made with the session: speech is off when the
// variable said so then, whatever it says later.
TEST(ReadAloudCommands, SpeechIsSetWhenTheSessionIsMade) {
    core_base::env::set("SCRIBOLA_SPEECH", "off");
    Session s(Document::from_text("One. Two."));
    core_base::env::unset("SCRIBOLA_SPEECH");
    EXPECT_TRUE(speech::controller(s).speech_off);
}

// A word added to the dictionary joins the words the file already had, and
// the file keeps both.
TEST(ReviewProofing, AddedWordsJoinTheDictionaryFile) {
    test_peer::TempDir dir("proofing-words");
    const auto file = dir.path() / "words.txt";
    test_peer::write_file(file, "zqxalphaword\n");
    Session s(Document::from_text("text"));
    // The member takes the path of the file itself here, not of a folder.
    s.user_dictionary_dir = file.string();
    run_ok(s, "review.addToDictionary", J(R"({"word": "zqxbetaword"})"));
    // An empty `addWords` changes nothing and is used only to get the list of words. It has to
    // hold the word the file began with and the one just added.
    const std::string words = text_of(*run_ok(s, "file.options", J(R"({"addWords": []})")).get("dictionary"));
    EXPECT_NE(words.find("\"zqxalphaword\""), std::string::npos) << words;
    EXPECT_NE(words.find("\"zqxbetaword\""), std::string::npos) << words;
    // The new word is written on a line of its own after the old one, so the file keeps its
    // earlier content and its order.
    EXPECT_EQ(test_peer::read_file(file), "zqxalphaword\nzqxbetaword\n");
    // The process's word set is shared: the words go again.
    run_ok(s, "file.options", J(R"({"removeWords": ["zqxalphaword", "zqxbetaword"]})"));
}

// The thesaurus lower-cases by Unicode, the given word and the caret's.
TEST(ReviewProofing, ThesaurusLowerCasesByUnicode) {
    Session s(Document::from_text("ČAS"));
    EXPECT_EQ(*run_ok(s, "review.thesaurus", J(R"({"word": "ČAS"})")).get("word")->as_string(), "čas");
    s.selection = Selection::caret(Pos::body(0, 1));
    EXPECT_EQ(*run_ok(s, "review.thesaurus", NONE).get("word")->as_string(), "čas");
}

// The grid columns of a cell: grid-before and spans held to 1..63, the
// column after the last cell for an index past it.
TEST(ToolsCommands, CellGridColumnsCountSpansWithinTheGrid) {
    scribola_doc::Table t = scribola_doc::Table::new_(2, 3, 300);
    t.rows[0].props.grid_before = 2;
    // A span of 0 counts as 1. With two grid columns before the row, its cells cover 2 to 2, 3 to
    // 5 and 6 to 6, and the index after the last cell gives column 7.
    t.rows[0].cells[0].props.span = 0;
    t.rows[0].cells[1].props.span = 3;
    t.rows[0].cells[2].props.span = 1;
    // A span of 100 is held to 63 and covers columns 0 to 62, so the cell after it is at 63. A row
    // that does not exist, 2 here, gives 0 and 0 and no error.
    t.rows[1].cells[0].props.span = 100;
    using Cols = std::pair<std::uint32_t, std::uint32_t>;
    struct Case {
        std::size_t row, cell;
        Cols cols;
    };
    const std::vector<Case> cases = {{0, 0, {2, 2}}, {0, 1, {3, 5}}, {0, 2, {6, 6}}, {0, 3, {7, 7}},
                                     {1, 0, {0, 62}}, {1, 1, {63, 63}}, {2, 0, {0, 0}}};
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(cmd::tools::cell_grid_columns(t, c.row, c.cell), c.cols);
    }
}
