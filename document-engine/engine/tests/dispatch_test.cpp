/*
 * Runs commands through Session::run and checks what surrounds the handlers: refusals, undo steps,
 * rollback, recording and the upkeep of view state. Most tests build a session from plain text,
 * run a few commands and then read the session's public fields. A change that succeeds moves the
 * generation on and leaves an undo step; a refused or failed command has to leave both as they
 * were. Some tests replace the hooks in `services` or hand in a registry of their own, to bring
 * about protection, failure or an outline without the real modules.
 */
#include <gtest/gtest.h>

#include "scribola_engine/session.hpp"
#include "jsonkit/read.hpp"
#include "jsonkit/write.hpp"
#include "support.hpp"

using namespace scribola_engine;
using scribola_doc::Document;
using scribola_doc::Pos;
using session::Selection;
using session::Session;

namespace {
using support::J;

// Builds the argument object directly instead of parsing JSON, so the text needs no escaping.
jsonkit::Value text_args(std::string_view t) {
    return jsonkit::Value(jsonkit::Object{{"text", t}});
}

} // namespace

// Covers two refusals that come before any handler runs: an id that isn't registered and a command
// that isn't available at the moment.
TEST(Dispatch, UnknownAndUnavailableLeaveTheSessionAlone) {
    Session s(Document::from_text("x"));
    auto r = s.run("no.such", support::NONE);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), CmdError::unknown_command("no.such"));
    EXPECT_EQ(r.error().text(), "unknown command `no.such`");
    r = s.run("edit.cut", support::NONE);
    EXPECT_EQ(r.error().text(), "not available: edit.cut: nothing is selected");
    // The generation of a new session is 1. These refusals don't set last_error either, unlike a
    // handler that fails, as FailingHandlerRollsBack shows.
    EXPECT_TRUE(s.undo_stack.empty());
    EXPECT_EQ(s.generation, 1u);
    EXPECT_TRUE(s.last_error.empty());
}

// After every command each table cell holds a paragraph, also when the
// document was written directly between commands, far from the edit.
TEST(Dispatch, CellsEmptiedBetweenCommandsAreFilledByTheNext) {
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += std::to_string(i) + "\n";
    Session s(Document::from_text(text));
    // Runs a command first, so that the direct write below falls between two commands.
    ASSERT_TRUE(s.run("text.insert", text_args("a")).ok());
    // One row with two cells. The second is emptied before the table is put at block 150, while
    // the typing takes place in block 0.
    scribola_doc::Table t = scribola_doc::Table::new_(1, 2, 200);
    t.rows[0].cells[1].blocks.clear();
    s.document.body[150] = scribola_doc::table_block(t);
    ASSERT_TRUE(s.run("text.insert", text_args("b")).ok());
    // The cell that already had a paragraph must not get a second one; only the empty cell is
    // filled.
    const auto& cells = s.document.body[150]->table()->rows[0].cells;
    EXPECT_EQ(cells[0].blocks.size(), 1u);
    EXPECT_EQ(cells[1].blocks.size(), 1u);
    EXPECT_EQ(s.document.body[0]->para()->text, "ab0");
}

TEST(Dispatch, ConsecutiveTypingIsOneStep) {
    Session s(Document::from_text(""));
    ASSERT_TRUE(s.run("text.insert", text_args("a")).ok());
    ASSERT_TRUE(s.run("text.insert", text_args("b")).ok());
    EXPECT_EQ(s.undo_stack.size(), 1u);
    EXPECT_EQ(s.undo_stack.back()->label, "Typing");
    // A caret movement in between starts a new step.
    ASSERT_TRUE(s.run("caret.set", J(R"({"pos": {"block": 0, "off": 1}})")).ok());
    // The caret was put at offset 1, between `a` and `b`, so the text becomes `acb`. The first
    // undo then removes `c` alone, and the second removes `a` and `b` together because they were
    // typed as one step.
    ASSERT_TRUE(s.run("text.insert", text_args("c")).ok());
    EXPECT_EQ(s.undo_stack.size(), 2u);
    EXPECT_EQ(s.document.para_at(Pos::body(0, 0))->text, "acb");
    ASSERT_TRUE(s.run("edit.undo", support::NONE).ok());
    EXPECT_EQ(s.document.para_at(Pos::body(0, 0))->text, "ab");
    ASSERT_TRUE(s.run("edit.undo", support::NONE).ok());
    EXPECT_EQ(s.document.para_at(Pos::body(0, 0))->text, "");
}

TEST(Dispatch, ACommandThatChangesNothingLeavesNoStep) {
    Session s(Document::from_text("x"));
    // Backspace at the start of the document changes nothing.
    ASSERT_TRUE(s.run("text.backspace", support::NONE).ok());
    // The backspace counts as a success, so what is checked here is that a run without any change
    // is neither recorded for undo nor marks the document as modified.
    EXPECT_TRUE(s.undo_stack.empty());
    EXPECT_FALSE(s.modified);
    EXPECT_EQ(s.generation, 1u);
    EXPECT_FALSE(s.step_open);
}

TEST(Dispatch, FailingHandlerRollsBack) {
    // Static, so that the handler registered below can call it without a capture; a lambda with
    // captures couldn't be turned into the plain function pointer made there. It disturbs the
    // document, the selection and the pending typing properties before failing, so that the
    // rollback has something to restore in each.
    static auto scribble_then_fail = [](Session& se, const jsonkit::Value&) -> cmd::CmdResult {
        (void)se.document.insert_text(Pos::body(0, 0), "junk", {});
        se.selection = Selection::caret(Pos::body(0, 2));
        se.pending_typing_props = scribola_doc::props::CharProps{};
        return core_base::err(CmdError::failed("it broke"));
    };
    // Starts from a copy of the registered commands, because the session uses this registry alone
    // and still needs text.insert.
    std::vector<CommandSpec> specs = cmd::registry().specs();
    specs.push_back({"test.fail", "Fail", "Editing", "", "{}",
                     [](const Session&) -> std::optional<std::string_view> { return std::nullopt; },
                     +[](Session& se, const jsonkit::Value& a) { return scribble_then_fail(se, a); },
                     true});
    Session s(Document::from_text("keep"), std::make_shared<const Registry>(std::move(specs)));
    // A real edit first, so that the undo stack and the generation are no longer at their starting
    // values and a rollback that simply reset them would be noticed.
    ASSERT_TRUE(s.run("text.insert", text_args("!")).ok());
    // Taken by value before the failing run, since the session's own document is changed in place.
    const Document before = s.document;
    const Selection sel = s.selection;
    const auto undo_len = s.undo_stack.size();
    const auto gen = s.generation;
    auto r = s.run("test.fail", support::NONE);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), "it broke");
    // A handler's failure is kept in last_error as well as returned.
    EXPECT_EQ(s.last_error, "it broke");
    EXPECT_TRUE(s.document.same_content(before));
    EXPECT_EQ(s.selection, sel);
    EXPECT_EQ(s.undo_stack.size(), undo_len);
    EXPECT_EQ(s.generation, gen);
    EXPECT_FALSE(s.pending_typing_props.has_value());
}

TEST(Dispatch, RecordedArgumentsKeepNoPasswords) {
    Session s(Document::from_text("x"));
    s.macro_recording = session::MacroRecording{};
    // Passwords at three depths: at the top, in a nested object, and in an object inside an array.
    const jsonkit::Value args = J(R"({"mode": "readOnly", "password": "s3cret",
                                   "nested": {"password": "deep", "keep": [{"password": 1, "a": 2}]}})");
    (void)s.run("review.restrict", args); // its handler comes later; recording happens first
    ASSERT_TRUE(s.last_command.has_value());
    EXPECT_EQ(s.last_command->first, "review.restrict");
    const std::string kept = jsonkit::to_string(s.last_command->second);
    // The password entries are gone altogether, not blanked, and their neighbours stay, down to
    // `{"a":2}` inside the array.
    EXPECT_EQ(kept, R"({"mode":"readOnly","nested":{"keep":[{"a":2}]}})");
    ASSERT_EQ(s.macro_recording->steps.size(), 1u);
    // The macro must hold the same stripped arguments as the last command, otherwise a password
    // could still be kept there.
    EXPECT_EQ(jsonkit::to_string(s.macro_recording->steps[0].second), kept);
}

TEST(Dispatch, MacroRecordsChangesCaretAndSelectOnly) {
    Session s(Document::from_text("abc"));
    s.macro_recording = session::MacroRecording{};
    (void)s.run("caret.left", support::NONE);
    (void)s.run("view.zoom", J(R"({"value": 120})"));
    (void)s.run("text.insert", text_args("z"));
    (void)s.run("edit.undo", support::NONE);
    std::vector<std::string> ids;
    for (const auto& st : s.macro_recording->steps)
        ids.push_back(st.first);
    // Of the four commands run, the zoom and the undo are not recorded. The undo ran last, yet
    // last_command still names text.insert.
    EXPECT_EQ(ids, (std::vector<std::string>{"caret.left", "text.insert"}));
    EXPECT_EQ(s.last_command->first, "text.insert");
}

TEST(Dispatch, TypingLeavesEquationEditing) {
    Document d = Document::from_text("ab");
    scribola_doc::InlineObject eq{scribola_doc::InlineObject::Equation{"x", false, {}}};
    ASSERT_TRUE(d.insert_object(Pos::body(0, 1), eq, {}).ok());
    Session s(std::move(d));
    // Opens the equation at offset 1 for editing by setting the state directly.
    s.equation_edit =
        session::EquationEdit{scribola_doc::StoryRef::body(), scribola_doc::Path{0}, 1, {}, 1};
    ASSERT_TRUE(s.run("text.insert", text_args("Q")).ok());
    EXPECT_FALSE(s.equation_edit.has_value());
    // The text is `a`, then three bytes for the equation, then the typed letter at offset 4.
    // Typing thus leaves the equation and goes on behind it, with the caret at 5.
    EXPECT_EQ(s.document.para_at(Pos::body(0, 0))->text.substr(4, 1), "Q");
    EXPECT_EQ(s.selection, Selection::caret(Pos::body(0, 5)));
}

TEST(Dispatch, ProtectionRefusalAndEditableRegions) {
    Session s(Document::from_text("x"));
    // Stands in for the protection module. Bold is refused outright; anything else is let through
    // with a verdict that ties it to the editable regions.
    s.services.protect_check =
        [](Session&, std::string_view id,
           const jsonkit::Value&) -> core_base::Result<session::ProtectVerdict, CmdError> {
        if (id == "format.bold")
            return core_base::err(CmdError::failed("This document is protected."));
        return session::ProtectVerdict{true};
    };
    // Answers that the edit touched text outside the editable regions, so the insert has to be
    // taken back although its handler succeeded.
    s.services.editable_regions_kept = [](const Session&, const Document&) { return false; };
    auto r = s.run("format.bold", support::NONE);
    // The refusal arrives word for word, without the `not available` prefix that the region check
    // puts before its message.
    EXPECT_EQ(r.error().text(), "This document is protected.");
    r = s.run("text.insert", text_args("y"));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), "not available: text.insert: only the editable regions of this "
                                "protected document can change");
    EXPECT_EQ(s.document.para_at(Pos::body(0, 0))->text, "x");
}

TEST(Dispatch, ChangesAdvanceGenerationRecordPositionsAndReveal) {
    Session s(Document::from_text("x"));
    ASSERT_TRUE(s.run("text.insert", text_args("ab")).ok());
    EXPECT_EQ(s.generation, 2u);
    EXPECT_TRUE(s.modified);
    ASSERT_EQ(s.edit_positions.size(), 1u);
    ASSERT_TRUE(s.reveal.has_value());
    EXPECT_TRUE(s.hint_reveal_soft);
    EXPECT_TRUE(s.host_notice);
    ASSERT_TRUE(s.typing_word_rec.has_value());
    // The new text joins the `x` behind the caret, so the word recorded is `abx`, from 0 to 3, and
    // not just the two letters typed.
    EXPECT_EQ(s.typing_word_rec->start, 0u);
    EXPECT_EQ(s.typing_word_rec->end, 3u);
}

TEST(Dispatch, TypingWordFollowsOnlyTextChangesOfTheFocusParagraph) {
    // A "text." command that changes only another paragraph leaves the typing
    // word as it was (here: none), even though the caret stands in a word.
    Session s(Document::from_text("abc\ndef"));
    s.selection = Selection::caret(Pos::body(0, 3));
    // Kept so that normal handling can be put back for the second half of the test.
    const auto handlers = s.services.intercept;
    // Takes the place of the command's handler and changes block 1 only, while the caret stays in
    // block 0. The `y` passed below is therefore not inserted anywhere.
    s.services.intercept = [](Session& ss, const cmd::CommandSpec&,
                              const jsonkit::Value&) -> cmd::CmdResult {
        auto p = ss.document.para_mut(scribola_doc::StoryRef::body(), scribola_doc::Path{1});
        if (!p)
            return core_base::err(CmdError::failed("no paragraph"));
        (*p)->text += "!";
        (*p)->touch();
        return cmd::CmdResult(jsonkit::Value());
    };
    ASSERT_TRUE(s.run("text.insert", text_args("y")).ok());
    EXPECT_EQ(s.document.para_at(Pos::body(1, 0))->text, "def!");
    EXPECT_FALSE(s.typing_word_rec.has_value());

    // Typing in the focus paragraph records the word ending at the caret.
    s.services.intercept = handlers;
    // Now `abc` becomes `abcx`, and the word runs from 0 to 4.
    ASSERT_TRUE(s.run("text.insert", text_args("x")).ok());
    ASSERT_TRUE(s.typing_word_rec.has_value());
    EXPECT_EQ(s.typing_word_rec->start, 0u);
    EXPECT_EQ(s.typing_word_rec->end, 4u);
}

namespace {

// A stand-in for the outline module: a paragraph starting with n '#' is a
// heading of level n, everything else body text; its key is a hash of its text.
void fake_outline(Session& s) {
    s.services.outline_para_key = [](const scribola_doc::Blocks& body,
                                     std::size_t i) -> std::optional<std::uint64_t> {
        // An index past the end or a block that is no paragraph has no key.
        if (i >= body.size() || !body[i]->para())
            return std::nullopt;
        return std::hash<std::string>{}(body[i]->para()->text);
    };
    s.services.outline_levels = [](const Document& d) {
        std::vector<std::uint8_t> lv;
        for (const auto& b : d.body) {
            const std::string& t = b->para()->text;
            const std::size_t n = t.find_first_not_of('#');
            // `# A` has its first other character at 1 and is level 1; `body` has it at 0 and is
            // body text, given as 10. A line of nothing but `#` and one with more than nine of
            // them count as body text too.
            lv.push_back(n == 0 || n == std::string::npos || n > 9 ? 10 : std::uint8_t(n));
        }
        return lv;
    };
    s.services.outline_hidden = [](const std::vector<std::uint8_t>& lv,
                                   const session::OutlineView& o) {
        std::vector<bool> hidden(lv.size(), false);
        // 99 lies above every level used here, so nothing is hidden until a collapsed heading is
        // met.
        int under = 99; // level of the collapsed heading the walk is inside
        for (std::size_t j = 0; j < lv.size(); ++j) {
            // With levels 1, 10, 10, 1 and block 0 collapsed, the two 10s are hidden and the
            // second 1 ends the stretch. A collapsed heading inside a hidden stretch is skipped,
            // so the outer one goes on ruling.
            if (lv[j] > under) {
                hidden[j] = true;
                continue;
            }
            under = o.collapsed.count(static_cast<std::uint32_t>(j)) ? lv[j] : 99;
        }
        return hidden;
    };
}

// Has to hash as outline_para_key does, or the headings collapsed by the tests would match no
// paragraph.
std::uint64_t key_of(std::string_view text) {
    return std::hash<std::string>{}(std::string(text));
}

std::vector<std::uint32_t> collapsed_indices(const Session& s) {
    std::vector<std::uint32_t> out;
    for (const auto& h : s.view.outline.collapsed) {
        // Checks while collecting that the stored key fits the text now at that block, so an entry
        // with the right index but an outdated key fails as well.
        EXPECT_EQ(h.key, key_of(s.document.body[h.index]->para()->text));
        out.push_back(h.index);
    }
    return out;
}

} // namespace

TEST(Dispatch, CollapsedHeadingsFollowTheirParagraphsAcrossEdits) {
    struct Case {
        const char* name;
        const char* doc;
        std::vector<std::uint32_t> collapsed;
        Pos caret;
        const char* id;
        const char* text; // for text.insert
        std::vector<std::uint32_t> expect;
    };
    // In `same text twice` the new paragraph shifts the headings to blocks 1 and 4, and from the
    // old index 3 block 4 is the nearer. In `one block each` they land on 1 and 3: the first entry
    // takes 1, and the second, equally far from both, has to take 3. In `unheaded` the backspace
    // removes the `#`, leaving ` B`.
    const Case cases[] = {
        // A paragraph inserted above moves both headings down one block.
        {"insert above", "# A\nbody\n# B", {0, 2}, Pos::body(0, 0), "text.newParagraph", "",
         {1, 3}},
        // Its own text changed: it keeps its block and takes the new key.
        {"retyped", "# A\nbody\n# B", {2}, Pos::body(2, 3), "text.insert", "x", {2}},
        // Its block now holds body text: the nearest heading with its key wins.
        {"same text twice", "# X\nb\nc\n# X", {3}, Pos::body(0, 0), "text.newParagraph", "",
         {4}},
        // Two headings of one text: a block taken by the first is not used twice.
        {"one block each", "# X\nb\n# X", {0, 2}, Pos::body(0, 0), "text.newParagraph", "", {1, 3}},
        // No longer a heading and no other heading carries its key: dropped.
        {"unheaded", "a\n# B\nc", {1}, Pos::body(1, 1), "text.backspace", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s(Document::from_text(c.doc));
        fake_outline(s);
        // The keys are taken from the text as it is before the edit.
        for (std::uint32_t i : c.collapsed)
            s.view.outline.collapsed.push_back({i, key_of(s.document.body[i]->para()->text)});
        s.selection = Selection::caret(c.caret);
        // An empty text means that the command takes no arguments.
        const jsonkit::Value args = *c.text ? text_args(c.text) : support::NONE;
        ASSERT_TRUE(s.run(c.id, args).ok());
        EXPECT_EQ(collapsed_indices(s), c.expect);
    }
}

TEST(Dispatch, OutlineCaretLeavesTextHiddenByACollapsedHeading) {
    struct Case {
        const char* name;
        session::ViewMode mode;
        Pos from;
        std::uint32_t to_block;
        Pos expect;
    };
    // Blocks 1 and 2 lie under the collapsed heading of block 0.
    const char* doc = "# A\nb1\nb2\n# C";
    // The direction comes from where the caret stood. From block 0 to the hidden block 1 is
    // downwards and ends at block 3; from block 3 to block 2 is upwards and ends behind the three
    // characters of `# A`.
    const Case cases[] = {
        {"moving down: start of the next visible", session::ViewMode::Outline, Pos::body(0, 0),
         1, Pos::body(3, 0)},
        {"moving up: end of the previous visible", session::ViewMode::Outline, Pos::body(3, 0), 2,
         Pos::body(0, 3)},
        {"other views leave it", session::ViewMode::Print, Pos::body(0, 0), 1, Pos::body(1, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s(Document::from_text(doc));
        fake_outline(s);
        s.view.mode = c.mode;
        s.view.outline.collapsed.push_back({0, key_of("# A")});
        s.selection = Selection::caret(c.from);
        const std::string args =
            R"({"pos": {"block": )" + std::to_string(c.to_block) + R"(, "off": 0}})";
        ASSERT_TRUE(s.run("caret.set", J(args)).ok());
        EXPECT_EQ(s.selection, Selection::caret(c.expect));
    }
    // Nothing visible in the direction of the move: the search turns back.
    Session s(Document::from_text("b0\n# A\nb1"));
    fake_outline(s);
    s.view.mode = session::ViewMode::Outline;
    s.view.outline.collapsed.push_back({1, key_of("# A")});
    // The caret starts in block 0 and is sent down to block 2, hidden under the last heading. No
    // visible block follows, so it ends up behind `# A` in block 1.
    ASSERT_TRUE(s.run("caret.set", J(R"({"pos": {"block": 2, "off": 1}})")).ok());
    EXPECT_EQ(s.selection, Selection::caret(Pos::body(1, 3)));
}
