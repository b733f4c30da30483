// Tracked moves: which cuts become moves, the pending move a cut leaves, the
// paste that completes it, and accepting or rejecting both sides at once.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "scribola_doc/fragment.hpp"
#include "scribola_engine/edit.hpp"
#include "scribola_engine/moves.hpp"
#include "scribola_engine/session.hpp"
#include "support.hpp"

using namespace scribola_engine;
using scribola_doc::Document;
using scribola_doc::Fragment;
using scribola_doc::Paragraph;
using scribola_doc::Pos;
using scribola_doc::Revision;
using scribola_doc::StoryRef;
using session::Selection;
using session::Session;
namespace moves = cmd::moves;

namespace {

// The result of para_at is dereferenced unchecked, so i must name an existing body paragraph. The
// reference points into the session's document, so the tests call this again after an edit instead
// of keeping it.
const Paragraph& para_of(const Session& s, std::uint32_t i) {
    return *s.document.para_at(Pos::body(i, 0));
}

// A tracked session over the lines of `text` with `from`..`to` of the first
// paragraph selected and copied, as the cut command does before the cut.
std::unique_ptr<Session> tracked(std::string_view text, std::size_t from, std::size_t to) {
    auto s = std::make_unique<Session>(Document::from_text(text));
    s->document.settings.mut().track_changes = true;
    s->selection = Selection{Pos::body(0, from), Pos::body(0, to)};
    // cut_tracked judges the cut by this text, not by the selection: the "too short" case below
    // changes only the clipboard and the cut is no longer a move. Here substr(0, 10) of "Two
    // words. Rest" gives "Two words.", with `to` exclusive and not below `from`.
    s->clipboard_text = para_of(*s, 0).text.substr(from, to - from);
    return s;
}

// Pastes the text at `at` as the moved-to side under revision `rev`.
void paste_marked(Session& s, const Pos& at, std::string_view text, std::uint32_t rev) {
    // The revision number is an index into the document's revisions, so `rev` has to be the one
    // take_paste returned for the text to belong to the move. ASSERT_TRUE needs a void function
    // and on failure leaves only this helper, not the calling test.
    scribola_doc::CharProps props;
    props.ins = rev;
    ASSERT_TRUE(s.document.insert_text(at, text, props).ok());
}

} // namespace

// Without a line break, the text needs two words and sentence-ending punctuation, which closing
// brackets, quotes and trailing spaces may follow. With a line break, "one\nline" passes without
// punctuation, but blank text and closers alone do not. The ideographic space before "lone." adds
// no second word, while a tab does separate words.
TEST(MoveSized, AtLeastASentenceOrAParagraph) {
    struct Case {
        std::string_view text;
        bool move;
    } cases[] = {
        {"Two words.", true},
        {"Word.", false},
        {"Two words", false},
        {"Two words.)", true},
        {"Two words.\u201D ", true},
        {"Two words!\u00A0\u00A0", true},
        {"Two words\u2026", true},
        {"one\nline", true},
        {"x\n   ", true},
        {"   ", false},
        {"", false},
        {")\u2019", false},
        {"\u3000lone.", false},
        {"tab\tseparated?", true},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(moves::move_sized(c.text), c.move) << c.text;
    }
}

TEST(CutTracked, LeavesAPendingMoveAndMarksTheTextDeleted) {
    auto owner = tracked("Two words. Rest", 0, 10);
    Session& s = *owner;
    auto r = moves::cut_tracked(s);
    ASSERT_TRUE(r.ok());
    // True tells the caller that the cut was dealt with as a tracked one; the cases in the next
    // test return ok with false instead.
    EXPECT_TRUE(r.value());
    ASSERT_EQ(s.document.revisions->size(), 1u);
    EXPECT_EQ((*s.document.revisions)[0].kind, Revision::Kind::Delete);
    ASSERT_TRUE(s.pending_move);
    // The pending move refers to its deletion by index: the document had no revisions before the
    // cut, so the new record is number 0, the same number the run's del carries below.
    EXPECT_EQ(s.pending_move->revision, 0u);
    EXPECT_EQ(s.pending_move->text, "Two words.");
    EXPECT_EQ(s.pending_move->author, s.author());
    EXPECT_EQ(para_of(s, 0).text, "Two words. Rest"); // still there, marked deleted
    EXPECT_EQ(para_of(s, 0).runs[0].props.del, 0u);
    // The deleted text stays in the paragraph, so the selection has to collapse explicitly; it
    // ends as a caret at the start of the cut.
    EXPECT_EQ(s.selection, Selection::caret(Pos::body(0, 0)));
}

// Every row starts from a cut that would become a move and spoils one condition, so a failing row
// points at the condition that was missed.
TEST(CutTracked, LeavesOrdinaryCutsAlone) {
    struct Case {
        const char* name;
        void (*setup)(Session&);
    } cases[] = {
        {"untracked", [](Session& s) { s.document.settings.mut().track_changes = false; }},
        {"moves not tracked", [](Session& s) { s.document.settings.mut().track_moves = false; }},
        {"empty selection", [](Session& s) { s.selection = Selection::caret(Pos::body(0, 2)); }},
        {"two stories",
         [](Session& s) {
             // The anchor stays in the body while the focus goes into the text box, so the
             // selection has its ends in two different stories.
             s.document.add_part(scribola_doc::PartKind::TextBox,
                                 scribola_doc::Blocks{scribola_doc::para_block(
                                     Paragraph::with_text("box", {}))});
             s.selection.focus = Pos{StoryRef::part(1), scribola_doc::Path{0}, 1};
         }},
        {"too short", [](Session& s) { s.clipboard_text = "Word."; }},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        auto owner = tracked("Two words. Rest", 0, 10);
    Session& s = *owner;
        c.setup(s);
        // Copied after the setup, because some setups change the document themselves; only what
        // cut_tracked does is compared.
        const Document before = s.document;
        auto r = moves::cut_tracked(s);
        ASSERT_TRUE(r.ok()) << c.name;
        EXPECT_FALSE(r.value()) << c.name;
        EXPECT_FALSE(s.pending_move) << c.name;
        EXPECT_TRUE(s.document.same_content(before)) << c.name;
    }
}

// Text that the same author inserted under tracking is removed at once instead of being marked
// deleted. No deletion record is left for a paste to pair with, hence no pending move, yet the
// result is still true because the cut was carried out. "Typed here." is 11 characters, which
// leaves " Then".
TEST(CutTracked, OwnTrackedTypingGoesOutrightWithoutAPendingMove) {
    Session s(Document::from_text(""));
    s.document.settings.mut().track_changes = true;
    ASSERT_TRUE(cmd::insert_text(s, "Typed here. Then", true).ok());
    s.selection = Selection{Pos::body(0, 0), Pos::body(0, 11)};
    s.clipboard_text = "Typed here.";
    auto r = moves::cut_tracked(s);
    ASSERT_TRUE(r.ok() && r.value());
    EXPECT_EQ(para_of(s, 0).text, " Then");
    EXPECT_FALSE(s.pending_move);
}

TEST(TakePaste, CompletesTheMoveOnlyForTheSameTextAndAuthor) {
    struct Case {
        const char* name;
        std::string_view pasted;
        bool other_author;
        bool completes;
    } cases[] = {
        {"same text", "Two words.", false, true},
        {"other text", "Other words.", false, false},
        {"other author", "Two words.", true, false},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        auto owner = tracked("Two words. Rest", 0, 10);
    Session& s = *owner;
        ASSERT_TRUE(moves::cut_tracked(s).ok());
        // The author changes between cut and paste, so the name stored with the pending move no
        // longer equals the session's.
        if (c.other_author)
            s.prefs.author = "Someone Else";
        // take_paste only settles the records and returns the index of the insertion revision;
        // putting the text in under that index is a separate step, as paste_marked does in the
        // Resolve test.
        auto rev = moves::take_paste(s, Fragment::from_text(c.pasted));
        EXPECT_FALSE(s.pending_move) << c.name; // taken in every case
        EXPECT_EQ(rev.has_value(), c.completes) << c.name;
        if (!rev)
            continue;
        const auto& revs = *s.document.revisions;
        // The cut took index 0, so the paste's insertion is index 1. The two records are tied
        // together by the shared move name, and they carry the same date.
        ASSERT_EQ(*rev, 1u);
        EXPECT_EQ(revs[0].move_name, "move1");
        EXPECT_EQ(revs[1].move_name, "move1");
        EXPECT_EQ(revs[1].kind, Revision::Kind::Insert);
        EXPECT_EQ(revs[1].date, revs[0].date);
    }
}

TEST(TakePaste, TakesTheFirstFreeMoveName) {
    auto owner = tracked("Two words. Rest", 0, 10);
    Session& s = *owner;
    // With move1 and move3 already in the list, the new pair has to fill the gap and become move2;
    // counting the records or going on from the highest number would give another name.
    s.document.revisions = {Revision{Revision::Kind::Delete, "a", "d", "move1"},
                            Revision{Revision::Kind::Delete, "a", "d", "move3"}};
    ASSERT_TRUE(moves::cut_tracked(s).ok());
    auto rev = moves::take_paste(s, Fragment::from_text("Two words."));
    ASSERT_TRUE(rev);
    EXPECT_EQ((*s.document.revisions)[*rev].move_name, "move2");
}

TEST(TakePaste, AnInterveningChangeDropsThePendingMove) {
    auto owner = tracked("Two words. Rest", 0, 10);
    Session& s = *owner;
    ASSERT_TRUE(moves::cut_tracked(s).ok());
    ASSERT_TRUE(s.pending_move);
    // Commands that change nothing keep it; a document change discards it.
    (void)s.run("caret.set", support::J(R"({"pos": {"block": 0, "off": 12}})"));
    EXPECT_TRUE(s.pending_move);
    ASSERT_TRUE(s.run("text.insert", support::J(R"({"text": "x"})")).ok());
    EXPECT_FALSE(s.pending_move);
    // The text and author still match the cut, so the empty result comes from the dropped pending
    // move alone.
    EXPECT_FALSE(moves::take_paste(s, Fragment::from_text("Two words.")));
}

TEST(NamesIn, RunsAndMarksTheRangeTouches) {
    Session s(Document::from_text("abcdef\nnext"));
    s.document.revisions = {Revision{Revision::Kind::Delete, "a", "d", "move1"},
                            Revision{Revision::Kind::Insert, "a", "d", "move2"},
                            Revision{Revision::Kind::Insert, "a", "d", std::nullopt}};
    // Marks bytes a to b with revision `rev`, as deleted or as inserted. The three calls below
    // split "abcdef" into "ab" deleted under move1, "cd" inserted under a revision without a move
    // name, and "ef" inserted under move2.
    auto mark = [&](std::size_t a, std::size_t b, std::uint32_t rev, bool del) {
        ASSERT_TRUE(s.document
                        .format_range(Pos::body(0, a), Pos::body(0, b),
                                      [&](scribola_doc::CharProps& c) {
                                          (del ? c.del : c.ins) = rev;
                                      })
                        .ok());
    };
    mark(0, 2, 0, true);
    mark(2, 4, 2, false);
    mark(4, 6, 1, false);
    using Names = std::set<std::string>;
    EXPECT_EQ(moves::names_in(s, Pos::body(0, 0), Pos::body(0, 6), {}), (Names{"move1", "move2"}));
    // The range 2 to 4 meets both named runs at its edges only, which does not count as touching
    // them, and its own run has no move name to give.
    EXPECT_EQ(moves::names_in(s, Pos::body(0, 2), Pos::body(0, 4), {}), Names{});
    // An empty range at 4 sits on the border of two runs and finds the name of the one that starts
    // there.
    EXPECT_EQ(moves::names_in(s, Pos::body(0, 4), Pos::body(0, 4), {}), (Names{"move2"}));
    // The end paragraph's mark counts only when asked for.
    s.document.para_mut(StoryRef::body(), scribola_doc::Path{1}).value()->mark.ins = 1;
    EXPECT_EQ(moves::names_in(s, Pos::body(1, 0), Pos::body(1, 0), {}), Names{});
    // The last argument is the path of the paragraph whose mark is to count. Its mark holds
    // revision 1, which is move2; the text "next" itself has no marks.
    EXPECT_EQ(moves::names_in(s, Pos::body(1, 0), Pos::body(1, 0), scribola_doc::Path{1}),
              Names{"move2"});
}

TEST(Resolve, AcceptingOrRejectingSettlesBothSides) {
    for (bool accept : {true, false}) {
        auto owner = tracked("Two words. Rest\nEnd", 0, 10);
    Session& s = *owner;
        ASSERT_TRUE(moves::cut_tracked(s).ok());
        auto rev = moves::take_paste(s, Fragment::from_text("Two words."));
        ASSERT_TRUE(rev);
        paste_marked(s, Pos::body(1, 3), "Two words.", *rev);
        // The range covers only the first two characters of the pasted text. That is enough to
        // find the name, and resolve then settles the whole move in both paragraphs.
        const auto names = moves::names_in(s, Pos::body(1, 3), Pos::body(1, 5), {});
        ASSERT_EQ(names, std::set<std::string>{"move1"});
        ASSERT_TRUE(moves::resolve(s, names, accept).ok());
        // Accepting drops the deleted source and keeps the pasted copy; rejecting does the
        // opposite, so in either case the text remains exactly once.
        if (accept) {
            EXPECT_EQ(para_of(s, 0).text, " Rest");
            EXPECT_EQ(para_of(s, 1).text, "EndTwo words.");
        } else {
            EXPECT_EQ(para_of(s, 0).text, "Two words. Rest");
            EXPECT_EQ(para_of(s, 1).text, "End");
        }
        for (std::uint32_t i : {0u, 1u})
            for (const auto& run : para_of(s, i).runs)
                EXPECT_FALSE(run.props.ins || run.props.del) << accept;
        // Runs refer to revisions by index, so removing a settled record would shift the numbers
        // of those after it.
        EXPECT_EQ(s.document.revisions->size(), 2u); // the records stay
    }
}

// A deleted paragraph mark joins its paragraph to the next one: "one" and "two" become "onetwo".
// "three" is the last paragraph and has nothing to join, so it stays and only its mark is cleared.
// Three paragraphs become two, and "three" is then read at index 1.
TEST(Resolve, DeletedMarksJoinOnAcceptExceptAtTheStoryEnd) {
    Session s(Document::from_text("one\ntwo\nthree"));
    s.document.revisions = {Revision{Revision::Kind::Delete, "a", "d", "move1"}};
    auto mark_del = [&](std::uint32_t i) {
        auto p = s.document.para_mut(StoryRef::body(), scribola_doc::Path{i});
        p.value()->mark.del = 0;
    };
    mark_del(0);
    mark_del(2);
    ASSERT_TRUE(moves::resolve(s, {"move1"}, true).ok());
    ASSERT_EQ(s.document.body.size(), 2u);
    EXPECT_EQ(para_of(s, 0).text, "onetwo");
    EXPECT_EQ(para_of(s, 1).text, "three");
    EXPECT_FALSE(para_of(s, 1).mark.del);
    // Nothing named: nothing to do.
    EXPECT_TRUE(moves::resolve(s, {}, true).ok());
}

TEST(MoveRuns, RunsOfTheNamedMovesWithTheirSides) {
    const std::vector<Revision> revs{Revision{Revision::Kind::Insert, "a", "d", "m1"},
                                     Revision{Revision::Kind::Delete, "a", "d", "m2"},
                                     Revision{Revision::Kind::Insert, "a", "d", std::nullopt}};
    auto run = [](std::size_t len, std::optional<std::uint32_t> ins, std::optional<std::uint32_t> del) {
        scribola_doc::para::Run r;
        r.len = len;
        r.props.ins = ins;
        r.props.del = del;
        return r;
    };
    // Both moves on one run, a plain run, a tracked insertion without a move
    // name, a mark past the list, the deleted side of m2 alone.
    const std::vector<scribola_doc::para::Run> runs{run(3, 0, 1), run(2, {}, {}), run(4, 2, {}),
                                                    run(1, 7, 9), run(5, {}, 1)};
    using MR = moves::MoveRun;
    // A MoveRun holds start, exclusive end, inserted side and deleted side. The run lengths 3, 2,
    // 4, 1, 5 put the last run at 10 to 15. The first run also carries m1's insertion, but its
    // inserted flag stays false because m1 was not asked for. Indexes 7 and 9 lie past the three
    // records and are skipped.
    EXPECT_EQ(moves::move_runs(runs, revs, {"m2"}), (std::vector<MR>{{0, 3, false, true}, {10, 15, false, true}}));
    EXPECT_EQ(moves::move_runs(runs, revs, {"m1", "m2"}),
              (std::vector<MR>{{0, 3, true, true}, {10, 15, false, true}}));
    // Move names are compared with case, so "M1" does not find m1.
    EXPECT_TRUE(moves::move_runs(runs, revs, {"M1"}).empty());
    EXPECT_TRUE(moves::move_runs({}, revs, {"m1"}).empty());
}

TEST(MoveRuns, NextNameSkipsThoseInUse) {
    std::uint64_t counter = 1;
    EXPECT_EQ(moves::next_move_name({"move1", "move2"}, counter), "move3");
    // The counter is left one past the number handed out. The second call gets the same set,
    // without move3, and still returns move4, so names given out but not yet in the set are not
    // repeated.
    EXPECT_EQ(counter, 4u);
    EXPECT_EQ(moves::next_move_name({"move1", "move2"}, counter), "move4");
    EXPECT_EQ(counter, 5u);
    counter = 1;
    EXPECT_EQ(moves::next_move_name({}, counter), "move1");
}
