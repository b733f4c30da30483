/*
 * Checks the session's own undo history, below the commands. A checkpoint stores a snapshot of the
 * document, the selection and the pending typing format before an edit, and undo and redo swap
 * such snapshots with the live state. Positions in the history are absolute marks that stay valid
 * when old steps are dropped, and merging and the record of an automatic correction both rely on
 * them. Also covered are the stop at a change of protection and the jumps back to earlier edit
 * positions.
 */
#include <gtest/gtest.h>

#include "scribola_engine/session.hpp"

using namespace scribola_engine;
using scribola_doc::Document;
using scribola_doc::Pos;
using session::Selection;
using session::Session;

namespace {
// Inserts at the caret without a checkpoint and without moving the selection, so the caller does
// both.
void type(Session& s, std::string_view text) {
    ASSERT_TRUE(s.document.insert_text(s.selection.focus, text, {}).ok());
}
} // namespace

TEST(Undo, LimitKeepsAbsolutePositions) {
    Session s(Document::from_text(""));
    // One more than the stack holds. The oldest step is dropped and undo_base goes up to 1, so the
    // mark is 1 + 500 = 501, as if nothing had been dropped.
    for (int i = 0; i < 501; ++i)
        ASSERT_TRUE(s.checkpoint("Bold"));
    EXPECT_EQ(s.undo_stack.size(), 500u);
    EXPECT_EQ(s.undo_base, 1u);
    EXPECT_EQ(s.undo_mark(), 501u);
}

TEST(Undo, TypingFoldsUntilAnotherLabel) {
    Session s(Document::from_text(""));
    EXPECT_TRUE(s.checkpoint("Typing"));
    // False means the call added no step, because the newest one is already "Typing". After "Bold"
    // the same label starts a new step, which makes three in all.
    EXPECT_FALSE(s.checkpoint("Typing"));
    EXPECT_TRUE(s.checkpoint("Bold"));
    EXPECT_TRUE(s.checkpoint("Typing"));
    EXPECT_EQ(s.undo_stack.size(), 3u);
}

TEST(Undo, UndoRedoRestoreExactly) {
    Session s(Document::from_text("ab"));
    EXPECT_FALSE(s.undo());
    EXPECT_EQ(s.generation, 1u);

    scribola_doc::props::CharProps bold;
    bold.bold = true;
    // The pending format is set before the checkpoint and cleared after the edit, so undo has to
    // bring it back and redo has to clear it again.
    s.pending_typing_props = bold;
    const Document before = s.document;
    const Selection sel_before = s.selection;
    s.checkpoint("Edit");
    type(s, "zz");
    s.selection = Selection::caret(Pos::body(0, 2));
    s.pending_typing_props.reset();
    const Document after = s.document;

    ASSERT_TRUE(s.undo());
    EXPECT_TRUE(s.document.same_content(before));
    EXPECT_EQ(s.selection, sel_before);
    EXPECT_EQ(s.pending_typing_props, bold);
    EXPECT_TRUE(s.modified);
    EXPECT_EQ(s.history_epoch, 1u);
    ASSERT_TRUE(s.redo());
    EXPECT_TRUE(s.document.same_content(after));
    EXPECT_EQ(s.selection, Selection::caret(Pos::body(0, 2)));
    EXPECT_FALSE(s.pending_typing_props.has_value());

    // A checkpoint after an undo empties the redo stack; push_undo does not.
    ASSERT_TRUE(s.undo());
    // The redo step left by the undo must survive this call, and only the checkpoint after it may
    // drop that step.
    s.push_undo("Outside", s.document, s.selection);
    EXPECT_EQ(s.redo_stack.size(), 1u);
    s.checkpoint("Other");
    EXPECT_TRUE(s.redo_stack.empty());
}

TEST(Undo, SnapshotsShareUntouchedBlocks) {
    Session s(Document::from_text("a\nb\nc"));
    s.checkpoint("Edit");
    ASSERT_TRUE(s.document.insert_text(Pos::body(1, 0), "x", {}).ok());
    const Document& snap = s.undo_stack.back()->document;
    // Taking a snapshot copies no blocks. The edit gives the live document a new block 1, while
    // blocks 0 and 2 remain the same objects in both.
    EXPECT_TRUE(snap.body[0].same(s.document.body[0]));
    EXPECT_FALSE(snap.body[1].same(s.document.body[1]));
    EXPECT_TRUE(snap.body[2].same(s.document.body[2]));
}

TEST(Undo, MergeSinceAMark) {
    Session s(Document::from_text(""));
    s.checkpoint("First");
    const auto mark = s.undo_mark();
    s.checkpoint("A");
    s.checkpoint("B");
    s.checkpoint("C");
    // The mark was taken after "First", so A, B and C become one step under the label of the
    // earliest, and "First" stays.
    s.merge_undo_since(mark);
    ASSERT_EQ(s.undo_stack.size(), 2u);
    EXPECT_EQ(s.undo_stack.back()->label, "A");
}

TEST(Undo, StepsStopWhereProtectionStarted) {
    Session s(Document::from_text(""));
    s.checkpoint("One");
    s.checkpoint("Protect"); // snapshot before protection was switched on
    s.document.settings.mut().protection = "readOnly";
    s.checkpoint("Two");
    s.checkpoint("Three");
    // Five steps are asked for, but only "Three" and "Two" have snapshots with the protection on.
    // The next one, "Protect", was taken without it, so the walk ends there.
    EXPECT_EQ(s.undo_steps(5), 2u);
    EXPECT_EQ(s.document.settings->protection, "readOnly");
}

TEST(Undo, GoBackCyclesNewestFirst) {
    Session s(Document::from_text("a\nb\nc"));
    for (std::uint32_t i = 0; i < 3; ++i) {
        s.selection = Selection::caret(Pos::body(i, 1));
        s.record_edit_position();
    }
    // Same paragraph: the newest entry moves instead of a new one.
    s.selection = Selection::caret(Pos::body(2, 0));
    s.record_edit_position();
    EXPECT_EQ(s.edit_positions.size(), 3u);
    // The caret follows each jump, as the go-back command moves it.
    for (const Pos& want : {Pos::body(1, 1), Pos::body(0, 1), Pos::body(2, 0), Pos::body(1, 1)}) {
        auto got = s.go_back();
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(*got, want);
        s.selection = Selection::caret(*got);
    }
    EXPECT_EQ(Session(Document::from_text("")).go_back(), std::nullopt);
}

// Undo reports a rejected correction to the service only when the record's position equals the
// mark at that moment. The checkpoint makes the mark 1, so offset 0 matches, offset 1 gives 2 and
// does not, and a record without a position never matches. The record is dropped in each case.
TEST(Undo, TakingBackAnAutomaticCorrectionTeachesOnlyRightAway) {
    struct Case {
        const char* name;
        std::optional<std::uint64_t> position_offset; // from the mark before the undo
        bool taught;
    };
    const Case cases[] = {
        {"the correction's own step", 0, true},
        {"a later step on top", 1, false},
        {"no step recorded for it", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s(Document::from_text("ab"));
        std::vector<std::pair<std::string, std::optional<std::string>>> taught;
        s.services.autocorrect_rejected = [&](Session&, const session::LastAutocorrect& r) {
            taught.emplace_back(r.abbreviation, r.initial_caps_word);
        };
        s.checkpoint("AutoFormat");
        const std::uint64_t mark = s.undo_mark();
        s.autocorrect_undo = session::LastAutocorrect{};
        s.autocorrect_undo->abbreviation = "approx.";
        s.autocorrect_undo->initial_caps_word = "THe";
        if (c.position_offset)
            s.autocorrect_undo->undo_position = mark + *c.position_offset;
        ASSERT_TRUE(s.undo());
        EXPECT_FALSE(s.autocorrect_undo.has_value());
        if (c.taught) {
            ASSERT_EQ(taught.size(), 1u);
            EXPECT_EQ(taught[0].first, "approx.");
            EXPECT_EQ(taught[0].second, std::optional<std::string>("THe"));
        } else {
            EXPECT_TRUE(taught.empty());
        }
        // Redo never consults the record, and a second undo has none left.
        ASSERT_TRUE(s.redo());
        // The mark is the same again as at the first undo, so only the dropped record prevents a
        // second report.
        ASSERT_TRUE(s.undo());
        EXPECT_LE(taught.size(), 1u);
    }
}
