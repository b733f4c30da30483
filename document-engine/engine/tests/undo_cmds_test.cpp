// The undo and redo commands: results, the protection test, "edit.undoTo"'s
// count and early stop, and the history list.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "scribola_engine/session.hpp"
#include "support.hpp"
#include "jsonkit/write.hpp"

using namespace scribola_engine;
using scribola_doc::Document;
using session::Session;
using support::J;
using support::NONE;

namespace {

// Reads block 0 without a check, so it is meant for documents that start with a paragraph, as all
// in these tests do.
std::string first_text(const Session& s) {
    return s.document.body[0]->para()->text;
}

// Types each character as its own undo step, as a protected document's
// editable range would let it through.
void key_steps(Session& s, std::string_view chars) {
    for (char c : chars) {
        // The checkpoint comes before the edit because a step holds the state to go back to. The
        // label names the key instead of "Typing", since steps with that label fold into one and
        // the counts below would be wrong.
        ASSERT_TRUE(s.checkpoint(std::string("Key ") + c));
        // Writes to the document directly and not through a command, so the steps can be made even
        // while the document is protected.
        auto at = s.document.insert_text(s.selection.focus, std::string(1, c), {});
        ASSERT_TRUE(at.ok());
        // Moves the caret on by hand; otherwise the next character would go in front of this one.
        s.selection = session::Selection::caret(*at);
    }
}

// Protects the live document without recording a step.
void protect_live(Session& s, const char* mode, bool formatting = false) {
    // Changes the live settings only. Snapshots already on the undo stack keep the protection they
    // were taken with, and this difference is what the commands test.
    auto& set = s.document.settings.mut();
    set.protection = mode;
    set.protect_formatting = formatting;
    // The same value on each call, so two protections made here differ by mode or formatting flag
    // but not by hash.
    set.protect_hash = {{"hashValue", "abc="}};
}

// Gives the result as JSON or the error's text in a single string, so a table row can state either
// outcome in the same field.
std::string run_shown(Session& s, const char* id, const char* args = "{}") {
    auto r = s.run(id, J(args));
    return r ? jsonkit::to_string(*r) : r.error().text();
}

} // namespace

// Each command returns the selection after the step. From "abc", undo, undo and redo take the undo
// stack from 3 to 2, 1 and 2 again, and leave one step to redo.
TEST(UndoCommands, UndoAndRedoStepThroughTyping) {
    Session s(Document::from_text(""));
    // Empty stacks: both succeed and leave the selection.
    EXPECT_EQ(
        run_shown(s, "edit.undo"),
        R"({"anchor":{"story":"body","path":[0],"off":0},"focus":{"story":"body","path":[0],"off":0}})");
    EXPECT_TRUE(s.run("edit.redo", NONE).ok());

    key_steps(s, "abc");
    ASSERT_EQ(s.undo_stack.size(), 3u);
    EXPECT_EQ(
        run_shown(s, "edit.undo"),
        R"({"anchor":{"story":"body","path":[0],"off":2},"focus":{"story":"body","path":[0],"off":2}})");
    EXPECT_EQ(first_text(s), "ab");
    ASSERT_TRUE(s.run("edit.undo", NONE).ok());
    EXPECT_EQ(first_text(s), "a");
    ASSERT_TRUE(s.run("edit.redo", NONE).ok());
    EXPECT_EQ(first_text(s), "ab");
    EXPECT_EQ(s.undo_stack.size(), 2u);
    EXPECT_EQ(s.redo_stack.size(), 1u);
}

// A step may be taken when the live document is unprotected, or when the step's snapshot carries
// the same protection, both mode and formatting flag. Otherwise undoing could lift or change a
// protection. The three commands must agree on this, so each row runs against all of them.
TEST(UndoCommands, ProtectionDecidesWhichStepsMayBeTaken) {
    struct Case {
        const char* name;
        const char* step_mode; // protection recorded with the step, nullptr none
        bool step_formatting;
        const char* now_mode; // protection of the live document, nullptr none
        bool now_formatting;
        bool allowed;
    };
    const Case cases[] = {
        {"neither protected", nullptr, false, nullptr, false, true},
        {"step protected, document not", "readOnly", false, nullptr, false, true},
        {"step before protection started", nullptr, false, "readOnly", false, false},
        {"same protection", "readOnly", false, "readOnly", false, true},
        {"other mode", "forms", false, "readOnly", false, false},
        {"formatting restriction differs", "readOnly", false, "readOnly", true, false},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        for (const char* id : {"edit.undo", "edit.redo", "edit.undoTo"}) {
            SCOPED_TRACE(std::string(c.name) + " / " + id);
            Session s(Document::from_text(""));
            // Protection is set before the key, so the checkpoint inside key_steps records it in
            // the snapshot.
            if (c.step_mode)
                protect_live(s, c.step_mode, c.step_formatting);
            key_steps(s, "x");
            if (std::string_view(id) == "edit.redo") {
                // Calls the session's method and not the command, so only the command under test
                // has to pass the protection check.
                ASSERT_TRUE(s.undo()); // the step to redo holds the typed state
            }
            // The live protection is written after any undo above, because undo brings back the
            // snapshot's settings and would overwrite it.
            auto& set = s.document.settings.mut();
            set.protection = c.now_mode ? std::optional<std::string>(c.now_mode) : std::nullopt;
            set.protect_formatting = c.now_formatting;
            // Keeps the hash in step with the mode. When both sides are protected, the hash
            // already there stays, so "same protection" really is the same in every part.
            if (!c.now_mode || !c.step_mode)
                set.protect_hash = c.now_mode ? decltype(set.protect_hash){{"hashValue", "abc="}}
                                              : decltype(set.protect_hash){};
            const Document before = s.document;
            const auto undo_depth = s.undo_stack.size(), redo_depth = s.redo_stack.size();
            const std::string got =
                run_shown(s, id, std::string_view(id) == "edit.undoTo" ? R"({"count": 1})" : "{}");
            if (c.allowed) {
                EXPECT_EQ(got.find("not available"), std::string::npos) << got;
                // Undo makes the stack smaller and redo makes it larger, so the check asks only
                // for a change.
                EXPECT_NE(s.undo_stack.size(), undo_depth);
                // The step brings its own protection back.
                EXPECT_EQ(s.document.settings->protection,
                          c.step_mode ? std::optional<std::string>(c.step_mode) : std::nullopt);
            } else {
                // A refusal names the command that was run and leaves the content and both stacks
                // exactly as they were.
                EXPECT_EQ(got, std::string("not available: ") + id +
                                   ": use Stop Protection to lift the document's protection");
                EXPECT_TRUE(s.document.same_content(before));
                EXPECT_EQ(s.undo_stack.size(), undo_depth);
                EXPECT_EQ(s.redo_stack.size(), redo_depth);
            }
        }
    }
}

TEST(UndoCommands, UndoAfterStopProtection) {
    Session s(Document::from_text(""));
    key_steps(s, "ab");
    protect_live(s, "readOnly");
    EXPECT_FALSE(s.run("edit.undo", NONE).ok());
    // Clears the mode but not the hash. The missing mode alone makes the document count as
    // unprotected, and the step refused above can then be taken.
    s.document.settings.mut().protection.reset(); // stop protection
    ASSERT_TRUE(s.run("edit.undo", NONE).ok());
    EXPECT_EQ(first_text(s), "a");
}

// Each row starts with three steps. A count above that undoes what there is: 5 gives 3 undone and
// depth 0. Fractions are cut off, so 1.7 undoes one step, and 0.4 becomes 0 and gets the range
// message. A negative number or a string gets the other message, and errors leave the text alone.
TEST(UndoCommands, UndoToCounts) {
    struct Case {
        const char* args;
        const char* want; // result's tail or the error
        const char* text_after;
    };
    const Case cases[] = {
        {R"({"count": 5})", R"("undone":3,"depth":0})", ""},
        {R"({"count": 2})", R"("undone":2,"depth":1})", "a"},
        {R"({"count": 1.7})", R"("undone":1,"depth":2})", "ab"},
        {R"({"count": 0.4})", "bad parameters: `count` must be 1 or more", "abc"},
        {R"({"count": 0})", "bad parameters: `count` must be 1 or more", "abc"},
        {R"({"count": -1})", "bad parameters: `count` (whole number, 1 or more) is required",
         "abc"},
        {R"({"count": "2"})", "bad parameters: `count` (whole number, 1 or more) is required",
         "abc"},
        {"{}", "bad parameters: `count` (whole number, 1 or more) is required", "abc"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        Session s(Document::from_text(""));
        key_steps(s, "abc");
        const std::string got = run_shown(s, "edit.undoTo", c.args);
        // Compares the end of the string only, so the rows need not repeat what the result holds
        // before "undone".
        EXPECT_TRUE(got.ends_with(c.want)) << c.args << ": " << got;
        EXPECT_EQ(first_text(s), c.text_after) << c.args;
    }
}

// The snapshots under "b" and "c" were taken with protection on, the one under "a" without. Both
// counts must stop after two steps, the first because it asked for no more and the second because
// the next step would lift the protection. Stopping early is reported through the count, not as an
// error.
TEST(UndoCommands, UndoToStopsBeforeAStepUnderOtherProtection) {
    for (const char* count : {R"({"count": 2})", R"({"count": 9})"}) {
        Session t(Document::from_text(""));
        key_steps(t, "a");
        protect_live(t, "readOnly");
        key_steps(t, "bc"); // the newest two steps share the current protection
        EXPECT_TRUE(run_shown(t, "edit.undoTo", count).ends_with(R"("undone":2,"depth":1})"));
        EXPECT_EQ(first_text(t), "a");
        EXPECT_EQ(t.undo_stack.size(), 1u); // the third step stays
    }
}

TEST(UndoCommands, HistoryListsTheNewestHundred) {
    Session s(Document::from_text(""));
    EXPECT_EQ(run_shown(s, "edit.undoHistory"), R"({"undo":[],"depth":0,"redo":null})");
    // Steps run from 0 to 149. The list starts with the newest and is cut at 100, so it ends at
    // 149 - 99 = 50, while "depth" still counts all 150.
    for (int i = 0; i < 150; ++i)
        s.checkpoint("Step " + std::to_string(i));
    auto r = s.run("edit.undoHistory", NONE);
    ASSERT_TRUE(r.ok());
    const auto& undo = r->get_object().find("undo")->get_array();
    ASSERT_EQ(undo.size(), 100u);
    EXPECT_EQ(undo[0].get_string(), "Step 149");
    EXPECT_EQ(undo[99].get_string(), "Step 50");
    EXPECT_EQ(jsonkit::to_string(*r->get_object().find("depth")), "150");
    EXPECT_TRUE(r->get_object().find("redo")->is_null());
    // Undoing moves the newest step to the redo side, so its label appears under "redo" and the
    // depth falls by one.
    ASSERT_TRUE(s.undo());
    EXPECT_TRUE(run_shown(s, "edit.undoHistory").ends_with(R"("depth":149,"redo":"Step 149"})"));
}
