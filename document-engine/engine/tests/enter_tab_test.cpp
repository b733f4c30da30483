// Enter with its AutoFormat rules and sample text, and the Tab keys: table
// cells, list levels, the tab-indent rule (with its line test on the real page
// layout), paragraph indents and the tab character.
#include <cstdlib>
#include "test_peer/rows.hpp"
#include <filesystem>
#include <optional>
#include <utility>
#include <string>

#include <unistd.h>

#include "scribola_engine/page_layout.hpp"
#include "scribola_engine/para_cmds.hpp"
#include "script_support.hpp"

using scribola_doc::Document;
using scribola_doc::Path;
using scribola_doc::Pos;
using scribola_doc::StoryRef;
using scribola_engine::session::Selection;
using scribola_engine::session::Session;

namespace {

namespace fs = std::filesystem;

// Takes a full position, so it can reach a table cell, whose path has four numbers, as well as a
// body paragraph.
void caret_at(Session& s, Pos p) {
    s.selection = Selection::caret(std::move(p));
}

// The caret at the end of the last paragraph.
void to_end(Session& s) {
    // Needs a body whose last block is a paragraph: an empty body would make the subtraction wrap,
    // and a table has no para() to read. Documents built with from_text and not yet edited meet
    // this.
    const auto last = static_cast<std::uint32_t>(s.document.body.size() - 1);
    caret_at(s, Pos::body(last, s.document.body[last]->para()->text.size()));
}

// A 1 x 2 table with "ab" and "cd", then an empty paragraph; caret in cell 0.
void fill_table(Session& s) {
    // The table goes in at block 0 and pushes the original empty paragraph to block 1. A cell path
    // reads block, row, cell, paragraph, so {0, 0, 1, 0} is the first paragraph of the second
    // cell.
    auto t = scribola_doc::Table::new_(1, 2, 200);
    ASSERT_TRUE(
        s.document.insert_block(StoryRef::body(), Path{0}, scribola_doc::Block(std::move(t))).ok());
    (void)s.document.insert_text(Pos{StoryRef::body(), Path{0, 0, 0, 0}, 0}, "ab", {});
    (void)s.document.insert_text(Pos{StoryRef::body(), Path{0, 0, 1, 0}, 0}, "cd", {});
    caret_at(s, Pos{StoryRef::body(), Path{0, 0, 0, 0}, 1});
}

// The protection check itself is not under test: every command runs.
void run_freely(Session& s) {
    // The replaced check returns a default verdict for each command. The protection settings stay
    // in the document, so a rule that reads them itself still sees them, and that reading is what
    // the callers test.
    s.services.protect_check =
        [](Session&, std::string_view,
           const jsonkit::Value&) -> core_base::Result<scribola_engine::session::ProtectVerdict,
                                                    scribola_engine::cmd::CmdError> {
        return scribola_engine::session::ProtectVerdict{};
    };
}

} // namespace

// ---- Tab ----

TEST(TabKeys, TableCellsForwardAndBack) {
    Session s(Document::from_text(""));
    fill_table(s);
    // Expected documents separate cells with ";", rows with "/" and blocks with "|"; a selection
    // is path:offset, with a second one after "-" for a range. Tab moves to the next cell and
    // selects its text, while Shift+Tab leaves a caret at the start of the previous cell.
    // text.insertTab types the character that plain Tab does not type here.
    script::run(s, {
                       {.id = "text.tab", .doc = "T[ab ; cd] | ", .sel = "0.0.1.0:0-0.0.1.0:2"},
                       {.id = "text.backTab", .sel = "0.0.0.0:0"},
                       // The first cell has no cell before it.
                       {.id = "text.backTab", .sel = "0.0.0.0:0"},
                       {.id = "text.insertTab", .doc = "T[\tab ; cd] | ", .sel = "0.0.0.0:1"},
                   });
}

TEST(TabKeys, TabInTheLastCellAddsARow) {
    Session s(Document::from_text(""));
    fill_table(s);
    caret_at(s, Pos{StoryRef::body(), Path{0, 0, 1, 0}, 2});
    // There is no cell after "cd", so Tab appends an empty row and puts the caret in its first
    // cell, path 0.1.0.0. Shift+Tab from there crosses the row border back to the last cell of the
    // first row.
    script::run(s, {
                       {.id = "text.tab", .doc = "T[ab ; cd /  ; ] | ", .sel = "0.1.0.0:0"},
                       {.id = "text.backTab", .sel = "0.0.1.0:0"},
                   });
}

TEST(TabKeys, ListLevelsAtTheStartOfAnItem) {
    Session s(Document::from_text("a\nb"));
    // The first item starts at level 7, one below the deepest, and the second at level 0, so a few
    // steps reach both ends of the range.
    for (std::uint32_t i : {0u, 1u})
        s.document.para_mut(StoryRef::body(), Path{i}).value()->props.numbering =
            scribola_doc::props::NumRef{1, static_cast<std::uint8_t>(i == 0 ? 7 : 0)};
    // Levels count from 0: Tab takes the first item from 7 to 8, and a second Tab leaves it at 8.
    // The last expectation adds its tab in an ordinary literal, since a raw string would hold a
    // backslash and a t.
    script::run(
        s, {
               {.id = "text.tab",
                .doc = R"({"numbering":{"num":1,"level":8}}a | {"numbering":{"num":1,"level":0}}b)",
                .sel = "0:0"},
               {.id = "text.tab",
                .doc = R"({"numbering":{"num":1,"level":8}}a | {"numbering":{"num":1,"level":0}}b)",
                .sel = "0:0"},
               {.id = "text.backTab",
                .doc = R"({"numbering":{"num":1,"level":7}}a | {"numbering":{"num":1,"level":0}}b)",
                .sel = "0:0"},
               {.id = "select.range",
                .args = R"({"anchor": {"block": 1, "off": 1}, "focus": {"block": 1, "off": 1}})"},
               // Shift+Tab works anywhere in a list item and stops at level 0.
               {.id = "text.backTab",
                .doc = R"({"numbering":{"num":1,"level":7}}a | {"numbering":{"num":1,"level":0}}b)",
                .sel = "1:1"},
               // Inside the text Tab types the character, in a list item too.
               {.id = "text.tab",
                .doc = R"({"numbering":{"num":1,"level":7}}a | {"numbering":{"num":1,"level":0}}b)"
                       "\t",
                .sel = "1:2"},
           });
}

TEST(TabKeys, TabIndentRuleAndSelections) {
    Session s(Document::from_text("ab\n\ncd"));
    // Sets the indent step, so each 36.0 below is one step. A first Tab at the start moves the
    // first line and a second one the whole paragraph; Backspace undoes the two in the same order,
    // first line before left indent.
    s.document.settings.mut().default_tab = 36;
    s.autocorrect.tab_indent = true;
    // The steps share one session, and each begins with the text, indents and selection the one
    // before it left. para.reset clears the indents, zero values included, before the selection
    // cases. The backward selection 2:2-2:0 must keep its direction after the indent, while the
    // partial one, just "d", is replaced and leaves "c" and a tab.
    script::run(
        s,
        {
            {.id = "text.tab",
             .doc = R"({"indentFirst":36.0,"indentFirstChars":0.0}ab |  | cd)",
             .sel = "0:0"},
            {.id = "text.tab",
             .doc =
                 R"({"indentLeft":36.0,"indentFirst":36.0,"indentLeftChars":0.0,"indentFirstChars":0.0}ab |  | cd)",
             .sel = "0:0"},
            // Backspace at the start takes the first-line indent away, then steps back.
            {.id = "text.backspace",
             .doc =
                 R"({"indentLeft":36.0,"indentFirst":0.0,"indentLeftChars":0.0,"indentFirstChars":0.0}ab |  | cd)",
             .sel = "0:0"},
            {.id = "text.backspace",
             .doc =
                 R"({"indentLeft":0.0,"indentFirst":0.0,"indentLeftChars":0.0,"indentFirstChars":0.0}ab |  | cd)",
             .sel = "0:0"},
            {.id = "para.reset", .doc = "ab |  | cd"},
            // The line test fails in an empty paragraph.
            {.id = "select.range",
             .args = R"({"anchor": {"block": 1, "off": 0}, "focus": {"block": 1, "off": 0}})"},
            {.id = "text.tab", .doc = "ab | \t | cd", .sel = "1:1"},
            // From the middle of one paragraph into the next: both are indented.
            {.id = "select.range",
             .args = R"({"anchor": {"block": 0, "off": 1}, "focus": {"block": 1, "off": 1}})"},
            {.id = "text.tab",
             .doc =
                 R"({"indentLeft":36.0,"indentLeftChars":0.0}ab | {"indentLeft":36.0,"indentLeftChars":0.0})"
                 "\t | cd",
             .sel = "0:1-1:1"},
            {.id = "text.backTab",
             .doc =
                 R"({"indentLeft":0.0,"indentLeftChars":0.0}ab | {"indentLeft":0.0,"indentLeftChars":0.0})"
                 "\t | cd",
             .sel = "0:1-1:1"},
            // The whole text of one paragraph is indented; part of it is replaced.
            {.id = "select.range",
             .args = R"({"anchor": {"block": 2, "off": 2}, "focus": {"block": 2, "off": 0}})"},
            {.id = "text.tab", .sel = "2:2-2:0"},
            {.id = "select.range",
             .args = R"({"anchor": {"block": 2, "off": 1}, "focus": {"block": 2, "off": 2}})"},
            {.id = "text.tab",
             .doc =
                 R"({"indentLeft":0.0,"indentLeftChars":0.0}ab | {"indentLeft":0.0,"indentLeftChars":0.0})"
                 "\t | "
                 R"({"indentLeft":36.0,"indentLeftChars":0.0}c)"
                 "\t",
             .sel = "2:2"},
        });
    // Without the option, Tab at the start of a paragraph types a tab.
    s.autocorrect.tab_indent = false;
    // The indents of the first paragraph are back at 0, so the typed tab in front of "ab" comes
    // from the switched-off option alone.
    caret_at(s, Pos::body(0, 0));
    script::run(s, {{.id = "text.tab", .sel = "0:1"}});
    EXPECT_EQ(s.document.body[0]->para()->text, "\tab");
}

// The tab-indent rule of Tab and Backspace follows the formatting switch of
// the protection, not its mode.
TEST(TabKeys, TabIndentRuleOnlyStopsWhenFormattingIsProtected) {
    // `mode` is the protection kind, empty when none is set; `formatting` is the separate switch;
    // `indents` says whether the rule is expected to run.
    struct Case {
        std::optional<std::string> mode;
        bool formatting;
        bool indents;
    };
    // In each row `indents` is the opposite of `formatting`. The rows pair the two so that the
    // mode cannot explain the result: "readOnly" without the switch still indents, and "none" with
    // it does not.
    const Case cases[] = {
        {std::nullopt, false, true},    {"trackedChanges", true, false},
        {"readOnly", false, true},      {"comments", false, true},
        {"none", true, false},          {"forms", true, false},
    };
    for (const auto& c : cases) {
        const std::string label = c.mode.value_or("(none)") + (c.formatting ? " +fmt" : "");
        Document d = Document::from_text("ab\ncd");
        // Gives the second paragraph one step of left indent for Backspace to take away; without
        // it there would be nothing to outdent.
        d.para_mut(StoryRef::body(), Path{1}).value()->props.indent_left = 36;
        Session s(std::move(d));
        s.document.settings.mut().default_tab = 36;
        s.document.settings.mut().protection = c.mode;
        s.document.settings.mut().protect_formatting = c.formatting;
        // Without this, a mode such as "readOnly" could refuse the command before the tab-indent
        // rule is reached.
        run_freely(s);
        s.autocorrect.tab_indent = true;

        caret_at(s, Pos::body(0, 0));
        ASSERT_TRUE(s.run("text.tab", support::NONE).ok()) << label;
        const auto& first = *s.document.body[0]->para();
        // Where the rule runs, the text is untouched and the first line moves by 36. Where it does
        // not, Tab types its character and the indent stays unset, not zero.
        EXPECT_EQ(first.text, c.indents ? "ab" : "\tab") << label;
        EXPECT_EQ(first.props.indent_first, c.indents ? std::optional<float>(36.0f) : std::nullopt)
            << label;

        caret_at(s, Pos::body(1, 0));
        ASSERT_TRUE(s.run("text.backspace", support::NONE).ok()) << label;
        // Not outdented: joined, or under tracked changes marked as joined.
        const bool outdented =
            s.document.body.size() == 2 &&
            s.document.body[1]->para()->props.indent_left.value_or(0.0f) == 0.0f;
        // The block count alone would not tell the cases apart: a plain join leaves one block, but
        // a join marked under tracked changes can leave two, with the second still indented by 36.
        EXPECT_EQ(outdented, c.indents) << label;
    }
}

TEST(TabKeys, TabAtTheStartOfAWrappedLineIndents) {
    support::use_test_fonts("sevo-engine-fonts");
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "word ";
    // Forty times "word " is 200 characters in one paragraph, long enough to wrap on the page. The
    // test fonts are set up before the layout is built, as the line breaks depend on them.
    Session s(Document::from_text(text));
    s.autocorrect.tab_indent = true;
    const auto* pages = scribola_engine::session::pages_of(*s.layout());
    ASSERT_NE(pages, nullptr);
    // Asks the page layout for the line that holds the last character. The start of that line is
    // computed, not fixed, so the test does not rely on an exact break position.
    const auto bounds = pages->line_bounds(Pos::body(0, text.size() - 1), s.page_hint());
    ASSERT_TRUE(bounds);
    const std::size_t line_start = bounds->first.off;
    // If the paragraph did not wrap, the line would start at offset 0 and Tab would follow the
    // rule for the paragraph start, which sets the first-line indent instead.
    ASSERT_GT(line_start, 0u) << "the paragraph should wrap";

    // Inside a line: a tab character.
    caret_at(s, Pos::body(0, line_start + 1));
    ASSERT_TRUE(s.run("text.tab", support::NONE).ok());
    EXPECT_EQ(s.document.body[0]->para()->text.substr(line_start + 1, 1), "\t");
    // Takes the typed tab out again, so that the text and `line_start` match the layout measured
    // above.
    ASSERT_TRUE(s.run("edit.undo", support::NONE).ok());

    // At the start of the wrapped line: the paragraph is indented.
    caret_at(s, Pos::body(0, line_start));
    ASSERT_TRUE(s.run("text.tab", support::NONE).ok());
    const auto* p = s.document.body[0]->para();
    EXPECT_EQ(p->text, text);
    // At the start of a later line the whole paragraph moves, so the left indent is set and not
    // the first-line one. default_tab is not changed in this test; 36 is the step a new document
    // has.
    EXPECT_EQ(p->props.indent_left, 36.0f);
}

// ---- Enter ----

TEST(EnterRules, BorderLineFromARunOfOneCharacter) {
    // `first_undo` is the document after one Undo. The rule is its own undo step on top of Enter,
    // so undoing it brings back the typed characters together with the new paragraph.
    struct Case {
        const char* text;
        bool option;
        const char* after;
        const char* sel;
        const char* first_undo; // the plain Enter; nullptr: no rule ran
    };
    const Case cases[] = {
        // The paragraph above takes the border; the caret stays in the emptied one.
        {"x\n---", true,
         R"({"borders":{"top":null,"left":null,"bottom":{"style":"single","width":0.75,)"
         R"("color":null,"space":1.0},"right":null,"between":null,"inside_v":null}}x | )",
         "1:0", "x | --- | "},
        // In the first block the emptied paragraph takes it, and a plain one follows.
        {"___", true,
         R"({"borders":{"top":null,"left":null,"bottom":{"style":"thick","width":1.5,)"
         R"("color":null,"space":1.0},"right":null,"between":null,"inside_v":null}} | )",
         "1:0", "___ | "},
        {"x\n--", true, "x | -- | ", "2:0", nullptr},
        {"x\n---", false, "x | --- | ", "2:0", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Session s(Document::from_text(c.text));
        // The caret must follow the typed run, as it would after typing; a new session is not
        // relied on to have it there.
        to_end(s);
        s.autocorrect.border_lines = c.option;
        script::run(s, {{.id = "text.newParagraph",
                         .doc = c.after,
                         .sel = c.sel,
                         .first_undo = c.first_undo}});
    }
}

TEST(EnterRules, TableFromPlusesAndHyphens) {
    {
        // The runs of 2 and 4 hyphens become two cells in one row, and the caret moves into the
        // first. No option is set here, so the rule is on in a new session.
        Session s(Document::from_text("+--+----+"));
        to_end(s);
        script::run(s, {{.id = "text.newParagraph",
                         .doc = "T[ ; ] | ",
                         .sel = "0.0.0.0:0",
                         .first_undo = "+--+----+ | "}});
        const auto* t = s.document.body[0]->table();
        ASSERT_NE(t, nullptr);
        // Usable width of a Letter page with 1-inch margins, split 2:4.
        ASSERT_EQ(t->grid.size(), 2u);
        // The page is 612 points wide, less two margins of 72, which leaves 468. Two sixths of
        // that is 156 and four sixths is 312; the cell's own width has to agree with its grid
        // column.
        EXPECT_FLOAT_EQ(t->grid[0], 156.0f);
        EXPECT_FLOAT_EQ(t->grid[1], 312.0f);
        EXPECT_EQ(t->rows[0].cells[1].props.width, 312.0f);
    }
    // Builds a line with 64 columns, too many for the rule. The other texts fail on their form: no
    // hyphen between the pluses, no closing plus, or a foreign character. In each case Enter just
    // adds a paragraph.
    std::string sixty_four = "+";
    for (int i = 0; i < 64; ++i)
        sixty_four += "-+";
    for (const std::string& text :
         {std::string("++"), std::string("+-+-"), std::string("+-x-+"), sixty_four}) {
        Session s(Document::from_text(text));
        to_end(s);
        ASSERT_TRUE(s.run("text.newParagraph", support::NONE).ok());
        EXPECT_EQ(script::render(s.document), text + " | ") << text;
    }
}

TEST(EnterRules, HeadingFromAShortLine) {
    struct Case {
        const char* line;
        const char* after; // the document after Enter in the empty paragraph below it
    };
    // The number of leading tabs picks the level: none gives Heading1 and one gives Heading2, with
    // the tab removed. Three tabs, six words or a final period keep the line as it is.
    const Case cases[] = {
        {"Title", R"({"style":"Heading1"}Title | )"},
        {"\tTwo words", R"({"style":"Heading2"}Two words | )"},
        {"\t\t\tToo deep", "\t\t\tToo deep |  | "},
        {"one two three four five six", "one two three four five six |  | "},
        {"Ends with a period.", "Ends with a period. |  | "},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        // The added line break makes the empty paragraph in which Enter is pressed. When the rule
        // runs, that paragraph is kept as the next one and no third is added, so the caret lands
        // at 1:0 and not 2:0.
        Session s(Document::from_text(std::string(c.line) + "\n"));
        to_end(s);
        s.autocorrect.heading_styles = true;
        SCOPED_TRACE(c.line);
        const bool applies = std::string(c.after).starts_with("{");
        // The joined string behind `first_undo` is a temporary that lives until the end of this
        // full expression. Moving the pointer into a variable before the call would leave it
        // dangling.
        script::run(s,
                    {{.id = "text.newParagraph",
                      .doc = c.after,
                      .sel = applies ? "1:0" : "2:0",
                      .first_undo = applies ? (std::string(c.line) + " |  | ").c_str() : nullptr}});
        if (applies) {
            EXPECT_NE(s.document.styles->get("Heading1"), nullptr);
        }
    }
    // Off by default.
    Session s(Document::from_text("Title\n"));
    to_end(s);
    script::run(s, {{.id = "text.newParagraph", .doc = "Title |  | ", .sel = "2:0"}});
}

TEST(EnterRules, SampleText) {
    const std::string r1 = "A blank page leaves room for a new idea.";
    const std::string r3 = r1 +
                           " The morning light falls across a notebook on the desk. Small changes "
                           "in spacing can give a story a different rhythm.";
    struct Case {
        const char* typed;
        std::size_t paras;
        std::string first; // the text of every sample paragraph
    };
    // The first number is the count of paragraphs and the second the count of sentences, with 5
    // and 3 when left out. Non-breaking spaces around a number are accepted. 0 and 201 fall
    // outside the range and give the default 5 paragraphs, not the nearest limit.
    const Case cases[] = {
        {"=rand()", 5, r3},
        {"=rand(2, 1)", 2, r1},
        {"=rand(\u00A02\u00A0)", 2, r3},
        {"=rand(0)", 5, r3},
        {"=rand(201)", 5, r3},
        {"=lorem(3)", 3,
         "Lorem ipsum dolor sit amet, consectetur adipiscing elit. Sed do eiusmod tempor "
         "incididunt ut labore et dolore magna aliqua. Ut enim ad minim veniam, quis nostrud "
         "exercitation ullamco laboris nisi ut aliquip ex ea commodo consequat."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Session s(Document::from_text(c.typed));
        to_end(s);
        ASSERT_TRUE(s.run("text.newParagraph", support::NONE).ok());
        // One block more than the sample text has: an empty paragraph follows it and takes the
        // caret.
        ASSERT_EQ(s.document.body.size(), c.paras + 1);
        for (std::size_t i = 0; i < c.paras; ++i)
            EXPECT_EQ(s.document.body[i]->para()->text, c.first);
        EXPECT_EQ(s.document.body[c.paras]->para()->text, "");
        EXPECT_EQ(script::selection(s), std::to_string(c.paras) + ":0");
    }
    // Without the closing parenthesis the text is no command, so Enter leaves it alone and adds a
    // paragraph.
    Session s(Document::from_text("=rand("));
    to_end(s);
    script::run(s, {{.id = "text.newParagraph", .doc = "=rand( | ", .sel = "1:0"}});
}

TEST(EnterRules, WordCorrectionAndEmphasis) {
    Session s(Document::from_text("ab\ncd"));
    to_end(s);
    int corrections = 0;
    // Stands in for the real correction and only counts its calls, so the test sees whether Enter
    // asks for one. Enter is expected to pass true for `at_end`.
    s.services.autocorrect_word =
        [&corrections](Session&,
                       bool at_end) -> core_base::Result<void, scribola_engine::cmd::CmdError> {
        EXPECT_TRUE(at_end);
        ++corrections;
        return core_base::ok;
    };
    // At offset 0 the word correction is skipped.
    caret_at(s, Pos::body(1, 0));
    script::run(s, {{.id = "text.newParagraph", .doc = "ab |  | cd", .sel = "2:0"}});
    EXPECT_EQ(corrections, 0);
    // Now a word ends at the caret, so the correction runs once. The empty paragraph from the
    // first Enter is still there, which is why two follow "ab".
    caret_at(s, Pos::body(0, 2));
    script::run(s, {{.id = "text.newParagraph", .doc = "ab |  |  | cd", .sel = "1:0"}});
    EXPECT_EQ(corrections, 1);

    // After an emphasis span the conversion stays, and one Undo gives the plain Enter.
    Session e(Document::from_text("*ab*"));
    to_end(e);
    // Reports offsets 0 to 4, the whole of "*ab*", as an emphasis span. This result marks the
    // coming correction as one that Enter must keep apart for Undo.
    e.services.emphasis_span = [](Session&, bool) {
        return std::optional<std::pair<std::size_t, std::size_t>>(
            std::pair<std::size_t, std::size_t>{0, 4});
    };
    // Plays the conversion by hand. The closing star goes first, because removing the opening one
    // would shift it from offset 3 to 2. What remains is "ab" in bold with the caret at its end,
    // ready for the new paragraph.
    e.services.autocorrect_word =
        [](Session& se, bool) -> core_base::Result<void, scribola_engine::cmd::CmdError> {
        (void)se.document.delete_range(Pos::body(0, 3), Pos::body(0, 4));
        (void)se.document.delete_range(Pos::body(0, 0), Pos::body(0, 1));
        (void)se.document.format_range(Pos::body(0, 0), Pos::body(0, 2),
                                       [](scribola_doc::props::CharProps& c) { c.bold = true; });
        se.selection = Selection::caret(Pos::body(0, 2));
        return core_base::ok;
    };
    script::run(e, {{.id = "text.newParagraph",
                     .doc = R"(<{"bold":true}>ab</> | )",
                     .sel = "1:0",
                     .first_undo = "*ab* | "}});
}

TEST(EnterRules, ControlsThatRefuseAParagraphBreak) {
    using Kind = scribola_doc::ControlKind;
    struct Case {
        Kind kind;
        bool refuses;
    };
    // Text appears twice because its flag decides: with false the break is refused, with true it
    // is allowed. RichText allows it as well.
    const Case cases[] = {
        {Kind{Kind::Text{false}}, true}, {Kind{Kind::CheckBox{}}, true},
        {Kind{Kind::DropDown{}}, true},  {Kind{Kind::Text{true}}, false},
        {Kind{Kind::RichText{}}, false},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        Document d = Document::from_text("");
        scribola_doc::ContentControl control;
        control.kind = c.kind;
        using scribola_doc::InlineObject;
        ASSERT_TRUE(
            d.insert_object(Pos::body(0, 0), InlineObject(InlineObject::ControlStart{control}), {})
                .ok());
        // The start marker takes up offsets 0 to 3 of the text. The end marker goes in at 3, and
        // the caret set to 3 afterwards lies between the two, inside the empty control.
        ASSERT_TRUE(
            d.insert_object(Pos::body(0, 3), InlineObject(InlineObject::ControlEnd{}), {}).ok());
        Session s(std::move(d));
        caret_at(s, Pos::body(0, 3));
        // A refusal is not an error: the command succeeds in each case, and only the number of
        // blocks tells whether the paragraph was split.
        ASSERT_TRUE(s.run("text.newParagraph", support::NONE).ok());
        EXPECT_EQ(s.document.body.size(), c.refuses ? 1u : 2u) << c.kind.v.index();
    }
}

TEST(EnterRules, HeadingStyleComesFromTheCatalogue) {
    Session s(Document::from_text("Title\n"));
    to_end(s);
    s.autocorrect.heading_styles = true;
    // Takes the style and its character partner out of the document, so the rule has to fetch
    // Heading1 from the built-in catalogue before it can apply it.
    s.document.styles.mut().remove("Heading1");
    s.document.styles.mut().remove("Heading1Char");
    ASSERT_TRUE(s.run("text.newParagraph", support::NONE).ok());
    EXPECT_EQ(s.document.body[0]->para()->props.style, "Heading1");
    ASSERT_NE(s.document.styles->get("Heading1"), nullptr);
    // Its character partner comes along when the catalogue has one.
    EXPECT_EQ(s.document.styles->get("Heading1Char") != nullptr,
              scribola_doc::StyleSheet::builtin().get("Heading1Char") != nullptr);
    // The added style must also be reported through the session's flag, as the style sheet is no
    // longer what it was.
    EXPECT_TRUE(s.styles_changed);

    // A locked heading style keeps the rule off when formatting is protected,
    // whatever the mode; the mode alone does not.
    const std::pair<const char*, bool> modes[] = {
        {"forms", true}, {"trackedChanges", true}, {"readOnly", false}};
    for (const auto& [mode, formatting] : modes) {
        Session locked(Document::from_text("Title\n"));
        to_end(locked);
        locked.autocorrect.heading_styles = true;
        // The lock has an effect only together with the formatting switch set below. With
        // "readOnly" and the switch off, the locked style is still applied.
        locked.document.styles.mut().get_mut("Heading1")->locked = true;
        locked.document.settings.mut().protection = mode;
        locked.document.settings.mut().protect_formatting = formatting;
        // Lets Enter itself run in each mode, so that an unset style comes from the heading rule
        // holding back and not from a refused command.
        run_freely(locked);
        ASSERT_TRUE(locked.run("text.newParagraph", support::NONE).ok()) << mode;
        const auto& style = locked.document.body[0]->para()->props.style;
        if (formatting) {
            EXPECT_FALSE(style) << mode;
        } else {
            EXPECT_EQ(style, "Heading1") << mode;
        }
    }
}

TEST(EnterRules, TrackedBorderLineKeepsTheHyphensAsADeletion) {
    // The paragraph that takes the border records it as a tracked formatting
    // change: the one above, or in the first block the emptied one itself,
    // whose new neighbour (holding the deleted hyphens) must not copy the
    // record.
    for (const char* text : {"x\n---", "---"}) {
        SCOPED_TRACE(text);
        Session s(Document::from_text(text));
        to_end(s);
        // Turned on after the text is in place, so the hyphens count as existing text that the
        // rule deletes, not as a tracked insertion.
        s.document.settings.mut().track_changes = true;
        ASSERT_TRUE(s.run("text.newParagraph", support::NONE).ok());
        // Both inputs end with two blocks. For "x" and hyphens, the bordered block 0 is "x"; for
        // hyphens alone it is the emptied paragraph, and the hyphens are found in the new block
        // after it.
        ASSERT_EQ(s.document.body.size(), 2u);
        const auto* bordered = s.document.body[0]->para();
        ASSERT_TRUE(bordered->props.borders && bordered->props.borders->bottom);
        ASSERT_TRUE(bordered->props.fmt_change);
        EXPECT_EQ(s.document.revisions->at(bordered->props.fmt_change->rev).kind,
                  scribola_doc::Revision::Kind::Format);
        // The record keeps the properties from before the change, so rejecting it can take the
        // border away again.
        EXPECT_FALSE(bordered->props.fmt_change->old.borders);
        EXPECT_FALSE(s.document.body[1]->para()->props.fmt_change);
        const auto* typed = s.document.body[1]->para();
        // Without tracking the hyphens would be gone. Here they stay in the text, and their first
        // run carries the deletion mark.
        EXPECT_EQ(typed->text, "---");
        ASSERT_FALSE(typed->runs.empty());
        EXPECT_TRUE(typed->runs.front().props.del);
    }
}
