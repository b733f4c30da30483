// Backspace, Delete and the word deletions at every kind of boundary.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "core_base/text.hpp"
#include "scribola_doc/numbering.hpp"
#include "scribola_doc/table.hpp"
#include "scribola_engine/edit.hpp"
#include "scribola_engine/session.hpp"
#include "support.hpp"

using namespace scribola_engine;
using scribola_doc::Document;
using scribola_doc::Paragraph;
using scribola_doc::Path;
using scribola_doc::Pos;
using session::Selection;
using session::Session;

namespace delete_tests {

// Builds UTF-8 from code points, so that marks which are hard to see in a literal are spelled out
// by number.
std::string chars(std::initializer_list<char32_t> cs) {
    std::string s;
    for (char32_t c : cs)
        core_base::text::utf8_append(s, c);
    return s;
}

// The paragraph at top-level block `i`. The reference points into the session's document, so it is
// fetched again after each command.
const Paragraph& body(const Session& s, std::uint32_t i) {
    return *s.document.para_at(Pos::body(i, 0));
}

// ASSERT_TRUE needs a function returning void. On failure it leaves this helper and not the
// calling test, which goes on to its own checks.
void run_ok(Session& s, std::string_view id) {
    auto r = s.run(id, support::NONE);
    ASSERT_TRUE(r.ok()) << id << ": " << r.error().text();
}

// Paragraphs, then a 1 x 1 table holding "cell", then paragraphs.
Document around_table(std::vector<std::string> before, std::vector<std::string> after) {
    // With one paragraph before it the table is block 1, and the paragraph in its cell has the
    // path {1, 0, 0, 0}: block, row, cell, and block within the cell.
    scribola_doc::Blocks blocks;
    for (const auto& t : before)
        blocks.push_back(scribola_doc::para_block(Paragraph::with_text(t, {})));
    scribola_doc::Table table = scribola_doc::Table::new_(1, 1, 400);
    table.rows[0].cells[0].blocks = {scribola_doc::para_block(Paragraph::with_text("cell", {}))};
    blocks.push_back(scribola_doc::table_block(std::move(table)));
    for (const auto& t : after)
        blocks.push_back(scribola_doc::para_block(Paragraph::with_text(t, {})));
    Document d = Document::new_();
    d.body = std::move(blocks);
    return d;
}

} // namespace delete_tests

using namespace delete_tests;

// Backspace takes the last code point of a Devanagari syllable but a whole accented letter, emoji
// or flag. The conjunct is three code points of 3 bytes each: one Backspace removes the last
// letter, and the caret goes from 9 to 6, behind the sign that joined it.
TEST(Backspace, RemovesClustersOrSyllablePieces) {
    struct Case {
        const char* name;
        std::string text;
        std::string left;
    };
    const Case cases[] = {
        {"vowel sign alone", chars({0x0915, 0x093F}), chars({0x0915})},
        {"conjunct's last letter", chars({0x0915, 0x094D, 0x0937}), chars({0x0915, 0x094D})},
        {"base with combining accent", "xe\xCC\x81", "x"},
        {"emoji with skin tone", "x" + chars({0x1F44D, 0x1F3FD}), "x"},
        {"flag", "x" + chars({0x1F1E8, 0x1F1FF}), "x"},
        {"Hebrew with points", chars({0x05E9, 0x05C1, 0x05B8, 0x05DC}), chars({0x05E9, 0x05C1, 0x05B8})},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        Session s(Document::from_text(c.text));
        // Positions are byte offsets, so size() is the end of the text whatever the script.
        s.selection = Selection::caret(Pos::body(0, c.text.size()));
        run_ok(s, "text.backspace");
        EXPECT_EQ(body(s, 0).text, c.left) << c.name;
        EXPECT_EQ(s.selection, Selection::caret(Pos::body(0, c.left.size()))) << c.name;
        EXPECT_EQ(s.typing_report, (session::TypingReport{true, true, true, false})) << c.name;
    }
    // Delete takes the whole cluster forwards.
    Session d(Document::from_text(chars({0x0915, 0x094D, 0x0937}) + "e\xCC\x81"));
    // The session starts with its caret at the beginning of the text. The same three code points
    // that Backspace takes apart go in one step here, and so do the "e" and its accent in the
    // next.
    run_ok(d, "text.delete");
    EXPECT_EQ(body(d, 0).text, "e\xCC\x81");
    run_ok(d, "text.delete");
    EXPECT_EQ(body(d, 0).text, "");
}

TEST(Backspace, ListNumbersIndentsAndJoining) {
    Document d = Document::from_text("first\nitem");
    // The list has to exist first, because the paragraph refers to it by the id in the result.
    auto list = d.numbering.mut().try_add_list(scribola_doc::numbering::ListKind(
        scribola_doc::numbering::ListKind::Numbered));
    ASSERT_TRUE(list.ok());
    {
        auto pm = d.para_mut(scribola_doc::StoryRef::body(), Path{1});
        pm.value()->props.style = "ListParagraph";
        pm.value()->props.numbering = scribola_doc::props::NumRef{list.value(), 0};
    }
    // Read before `d` is moved into the session.
    const float level_indent = d.numbering->level(list.value(), 0)->indent;
    Session s(std::move(d));
    s.selection = Selection::caret(Pos::body(1, 0));
    // Both are set so that the checks after the first Backspace can see them being cleared.
    s.goal_x = 12;
    s.pending_typing_props = scribola_doc::props::CharProps{};

    run_ok(s, "text.backspace"); // the number goes, the text stays in place
    EXPECT_FALSE(s.goal_x);
    EXPECT_FALSE(s.pending_typing_props);
    // The number is replaced by an explicit {0, 0} and not just left unset. The level's indent is
    // written into the paragraph itself, which keeps the text where the list had it.
    EXPECT_EQ(body(s, 1).props.numbering, (scribola_doc::props::NumRef{0, 0}));
    EXPECT_EQ(body(s, 1).props.style, "ListParagraph");
    EXPECT_EQ(body(s, 1).props.indent_left, level_indent);
    EXPECT_EQ(body(s, 1).props.indent_first, 0.0f);
    run_ok(s, "text.backspace"); // out of the list style
    // The second Backspace takes the list style and the indent written by the first. With nothing
    // left to undo, the third joins the paragraphs and puts the caret between "first" and "item",
    // at 5.
    EXPECT_FALSE(body(s, 1).props.style);
    EXPECT_FALSE(body(s, 1).props.indent_left);
    run_ok(s, "text.backspace"); // joins
    ASSERT_EQ(s.document.body.size(), 1u);
    EXPECT_EQ(body(s, 0).text, "firstitem");
    EXPECT_EQ(s.selection, Selection::caret(Pos::body(0, 5)));

    // A first-line indent only goes back to 0; an indented paragraph joins.
    Document f = Document::from_text("a\nb");
    // With both indents set, the first Backspace clears the 18 and keeps two paragraphs. The
    // second joins them although the left indent of 36 is still there: outside a list that indent
    // doesn't hold Backspace back.
    f.para_mut(scribola_doc::StoryRef::body(), Path{1}).value()->props.indent_first = 18;
    f.para_mut(scribola_doc::StoryRef::body(), Path{1}).value()->props.indent_left = 36;
    Session fs(std::move(f));
    fs.selection = Selection::caret(Pos::body(1, 0));
    run_ok(fs, "text.backspace");
    EXPECT_EQ(fs.document.body.size(), 2u);
    EXPECT_EQ(body(fs, 1).props.indent_first, 0.0f);
    run_ok(fs, "text.backspace");
    EXPECT_EQ(body(fs, 0).text, "ab");

    // At the start of a story or of a table cell nothing changes.
    Session start(Document::from_text("x"));
    run_ok(start, "text.backspace");
    EXPECT_EQ(body(start, 0).text, "x");
    Session cell(around_table({"p"}, {"q"}));
    // The start of the cell's paragraph. Backspace there must not join the cell with the "p"
    // before the table, so caret and block count stay as they were.
    const Pos in_cell{scribola_doc::StoryRef::body(), Path{1, 0, 0, 0}, 0};
    cell.selection = Selection::caret(in_cell);
    run_ok(cell, "text.backspace");
    EXPECT_EQ(cell.selection, Selection::caret(in_cell));
    EXPECT_EQ(cell.document.body.size(), 3u);
}

TEST(Backspace, AfterATable) {
    // Behind the last letter of "cell", the place Backspace moves to from the paragraph after the
    // table.
    const Pos cell_end{scribola_doc::StoryRef::body(), Path{1, 0, 0, 0}, 4};
    // An empty paragraph that is not the last block goes.
    Session empty(around_table({"p"}, {"", "q"}));
    // Block 2 is the empty paragraph. Once it is gone "q" moves from 3 to 2, and three of the four
    // blocks are left.
    empty.selection = Selection::caret(Pos::body(2, 0));
    run_ok(empty, "text.backspace");
    EXPECT_EQ(empty.document.body.size(), 3u);
    EXPECT_EQ(body(empty, 2).text, "q");
    EXPECT_EQ(empty.selection, Selection::caret(cell_end));
    // The last block stays even when empty; a non-empty one only moves the caret.
    for (const char* text : {"", "q"}) {
        // Either way the count stays at 3, so a paragraph still follows the table. The caret goes
        // into the cell in both cases, which means Backspace after a table moves without deleting
        // any of its text.
        Session s(around_table({"p"}, {text}));
        s.selection = Selection::caret(Pos::body(2, 0));
        run_ok(s, "text.backspace");
        EXPECT_EQ(s.document.body.size(), 3u) << text;
        EXPECT_EQ(s.selection, Selection::caret(cell_end)) << text;
    }
}

TEST(Delete, ParagraphEndsTablesAndSectionBreaks) {
    Session join(Document::from_text("ab\ncd"));
    join.selection = Selection::caret(Pos::body(0, 2));
    run_ok(join, "text.delete");
    EXPECT_EQ(body(join, 0).text, "abcd");
    EXPECT_EQ(join.selection, Selection::caret(Pos::body(0, 2)));

    // Before a table: an empty paragraph (not the first block) goes and the
    // caret enters the first cell; otherwise nothing changes.
    Session before(around_table({"p", ""}, {"q"}));
    // Block 1 is the empty paragraph. After its removal the table takes index 1, so the path of
    // its first cell begins with 1 and not with 2.
    before.selection = Selection::caret(Pos::body(1, 0));
    run_ok(before, "text.delete");
    EXPECT_EQ(before.document.body.size(), 3u);
    EXPECT_EQ(before.selection,
              Selection::caret(Pos{scribola_doc::StoryRef::body(), Path{1, 0, 0, 0}, 0}));
    Session first(around_table({""}, {"q"}));
    // The caret starts in block 0, which is empty as well but is the first block, so it stays and
    // the caret doesn't enter the table.
    run_ok(first, "text.delete");
    EXPECT_EQ(first.document.body.size(), 3u);
    EXPECT_EQ(first.selection, Selection::caret(Pos::body(0, 0)));

    // At the end of the story: the section break this paragraph carries goes.
    Document d = Document::from_text("one\ntwo");
    d.para_mut(scribola_doc::StoryRef::body(), Path{1}).value()->section =
        scribola_doc::section::SectionProps{};
    ASSERT_TRUE(d.body[1]->para()->section);
    Session last(std::move(d));
    // 3 is the end of "two", and no paragraph follows to be joined. Delete then removes the
    // section settings held by this paragraph; its text and the caret stay.
    last.selection = Selection::caret(Pos::body(1, 3));
    run_ok(last, "text.delete");
    EXPECT_EQ(last.document.body.size(), 2u);
    EXPECT_FALSE(body(last, 1).section);
    EXPECT_EQ(last.selection, Selection::caret(Pos::body(1, 3)));
}

TEST(Delete, TrackedChangesKeepBothParagraphs) {
    struct Case {
        const char* id;
        Pos caret, after;
    };
    // Both keys act on the same paragraph end, that of "ab", and set its mark as deleted. The
    // caret still crosses it, backwards to 0:2 or forwards to 1:0, so pressing the key again goes
    // on from the other side and doesn't meet the same mark.
    for (const Case& c : {Case{"text.backspace", Pos::body(1, 0), Pos::body(0, 2)},
                          Case{"text.delete", Pos::body(0, 2), Pos::body(1, 0)}}) {
        Session s(Document::from_text("ab\ncd"));
        s.document.settings.mut().track_changes = true;
        s.selection = Selection::caret(c.caret);
        run_ok(s, c.id);
        ASSERT_EQ(s.document.body.size(), 2u) << c.id;
        EXPECT_TRUE(body(s, 0).mark.del) << c.id;
        EXPECT_EQ(s.selection, Selection::caret(c.after)) << c.id;
    }

    // Tracked text deletions mark the characters deleted and keep them.
    Session chars_del(Document::from_text("abc"));
    chars_del.document.settings.mut().track_changes = true;
    chars_del.selection = Selection::caret(Pos::body(0, 3));
    run_ok(chars_del, "text.backspace");
    EXPECT_EQ(body(chars_del, 0).text, "abc");
    EXPECT_TRUE(body(chars_del, 0).props_at(3).del);
}

// Going back, spaces and punctuation before the caret go together with the word in front of them:
// "x abc, " becomes "x ". Going forward, a word takes the spaces after it but stops at a comma,
// while a comma at the caret goes with its space. An apostrophe inside a word doesn't split it.
// Offsets are bytes, so the Arabic word of four 2-byte code points ends at 2 + 8 = 10.
TEST(DeleteWord, BackAndForward) {
    struct Case {
        const char* name;
        const char* id;
        const char* text;
        std::size_t caret;
        const char* after;
        std::size_t caret_after;
    };
    const Case cases[] = {
        {"previous word and its spaces", "text.deleteWordBack", "two words  ", 11, "two ", 4},
        {"previous word before punctuation", "text.deleteWordBack", "x abc, ", 7, "x ", 2},
        {"inner apostrophe", "text.deleteWordBack", "I don't", 7, "I ", 2},
        {"next word only before a comma", "text.deleteWordForward", "word, x", 0, ", x", 0},
        {"comma and the space after it", "text.deleteWordForward", "a, b", 1, "ab", 1},
        {"word and the spaces after it", "text.deleteWordForward", "don't  go", 0, "go", 0},
        {"Hebrew word", "text.deleteWordForward", "\u05E9\u05DC\u05D5\u05DD \u05E2", 0,
         "\u05E2", 0},
        {"Arabic word with marks", "text.deleteWordBack", "x \u0643\u0650\u062A\u064E", 10,
         "x ", 2},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        Session s(Document::from_text(c.text));
        s.selection = Selection::caret(Pos::body(0, c.caret));
        // Any value will do; the check is that one is still set after the command.
        s.goal_x = 5;
        run_ok(s, c.id);
        EXPECT_EQ(body(s, 0).text, c.after) << c.name;
        EXPECT_EQ(s.selection, Selection::caret(Pos::body(0, c.caret_after))) << c.name;
        EXPECT_TRUE(s.goal_x) << c.name; // the word deletions keep the goal column
    }
    // At a paragraph's start or end they fall back to Backspace and Delete.
    Session back(Document::from_text("ab\ncd"));
    back.selection = Selection::caret(Pos::body(1, 0));
    // There is no word to the left within this paragraph, so the two paragraphs are joined as by
    // Backspace.
    run_ok(back, "text.deleteWordBack");
    EXPECT_EQ(body(back, 0).text, "abcd");
    Session fwd(Document::from_text("ab\ncd"));
    fwd.selection = Selection::caret(Pos::body(0, 2));
    run_ok(fwd, "text.deleteWordForward");
    EXPECT_EQ(body(fwd, 0).text, "abcd");
}

TEST(Delete, PlaceholderCorrectionRecordAndLocks) {
    // Static, so the lambda below can count without capturing anything. It keeps its value between
    // runs in one process, which is why it is set back to 0 here.
    static int restored = 0;
    restored = 0;
    Session s(Document::from_text("teh word"));
    s.services.restore_placeholder = [](Session&) -> core_base::Result<void, CmdError> {
        ++restored;
        return core_base::ok;
    };
    s.autocorrect_undo = session::LastAutocorrect{};
    s.autocorrect_undo->story = scribola_doc::StoryRef::body();
    s.autocorrect_undo->path = scribola_doc::Path{0};
    // The corrected word is taken to start at 4. The first Backspace removes the byte at 7 and
    // leaves the record alone; the second removes the one at 4, reaches the word's start and marks
    // the record as retouched.
    s.autocorrect_undo->word_start = 4;
    s.selection = Selection::caret(Pos::body(0, 8));
    run_ok(s, "text.backspace");
    EXPECT_FALSE(s.autocorrect_undo->retouched); // the word start is not reached
    s.selection = Selection::caret(Pos::body(0, 5));
    run_ok(s, "text.backspace");
    EXPECT_TRUE(s.autocorrect_undo->retouched);
    run_ok(s, "text.deleteWordBack");
    run_ok(s, "text.delete");
    // Each of the four deletions above asked once whether a placeholder has to come back, the word
    // deletion included.
    EXPECT_EQ(restored, 4);

    // A placeholder that cannot come back fails the command, which then rolls back.
    s.services.restore_placeholder = [](Session&) -> core_base::Result<void, CmdError> {
        return core_base::err(CmdError::failed("control is locked"));
    };
    const std::string before = body(s, 0).text;
    // The text is one letter, "r", with the caret before it. Had the command kept its deletion in
    // spite of the failing hook, the text compared below would be empty.
    auto r = s.run("text.delete", support::NONE);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), "control is locked");
    EXPECT_EQ(body(s, 0).text, before);

    // A content-control lock refuses the deletion.
    Session locked(Document::from_text("abc"));
    // This hook refuses every range, so the command has to fail with the text left as it was.
    locked.services.check_delete = [](Session&, const Pos&,
                                      const Pos&) -> core_base::Result<void, CmdError> {
        return core_base::err(CmdError::failed("locked"));
    };
    locked.selection = Selection::caret(Pos::body(0, 3));
    auto l = locked.run("text.backspace", support::NONE);
    ASSERT_FALSE(l.ok());
    EXPECT_EQ(body(locked, 0).text, "abc");
}

TEST(LastPathInside, LastParagraphOfTheTableFromTheBack) {
    using scribola_doc::Path;
    namespace text = scribola_engine::cmd::text;
    // Body: paragraph 0, table 1 (cells with a nested table in the last), paragraph 2.
    std::vector<Path> paths{Path{0}, Path{1, 0, 0, 0}, Path{1, 0, 1, 0}, Path{1, 0, 1, 1, 0, 0, 0}, Path{2}};
    // Works on the list it is given: entries are taken from the back until one lies inside the
    // block. {2} is dropped, the nested table's path is taken out and answered, and three of five
    // entries remain. The paths have to be in document order, or the first hit from the back
    // wouldn't be the last paragraph.
    auto got = text::last_path_inside(paths, Path{1});
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, (Path{1, 0, 1, 1, 0, 0, 0}));
    EXPECT_EQ(paths.size(), 3u); // what lies before stays
    // The block's own path is not inside it; nothing inside leaves the list empty.
    std::vector<Path> own{Path{1}, Path{2}};
    // {2} and then {1} are taken off without a match, so a failed search uses up the whole list.
    EXPECT_FALSE(text::last_path_inside(own, Path{1}).has_value());
    EXPECT_TRUE(own.empty());
    std::vector<Path> none;
    EXPECT_FALSE(text::last_path_inside(none, Path{1}).has_value());
}
