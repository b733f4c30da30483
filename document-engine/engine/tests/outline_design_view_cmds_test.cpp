// Outline view's paragraph commands (moves that carry a collapsed heading's
// hidden blocks, promotion of those hidden headings, one undo step each), the
// theme colour and font commands, and the view switches, reading settings and
// zoom shortcuts.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "jsonkit/write.hpp"
#include "outline/outline.hpp"
#include "scribola_engine/page_layout.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_layout/outline_view.hpp"
#include "scribola_layout/page.hpp"
#include "support.hpp"

using scribola_doc::Document;
using scribola_doc::Pos;
using scribola_engine::session::Selection;
using scribola_engine::session::Session;

namespace {

// Returns one key of a state command's answer as JSON text, so a string keeps its quotes and a
// list reads like "[0,4,5]". A missing key gives "(absent)", which no JSON value prints as, so a
// wrong key name fails the comparison instead of passing for an empty value.
std::string state_key(Session& s, std::string_view id, std::string_view key) {
    const auto state = support::run_ok(s, id, support::NONE);
    const jsonkit::Value* v = state.get(key);
    return v ? jsonkit::to_string(*v) : "(absent)";
}

// Joins the top-level blocks with "/" so that one string comparison checks both order and content.
// A table shows as "[table]". The slash depends on what has been gathered so far, so an empty
// first paragraph would leave no trace; the texts used here are not empty.
std::string body_texts(const Session& s) {
    std::string out;
    for (const auto& b : s.document.body)
        out += (out.empty() ? "" : "/") + (b->para() ? b->para()->text : std::string("[table]"));
    return out;
}

// Sets the selection directly instead of through a command, so placing the caret adds no undo step
// to the counts the tests take. `block` is an index into the body, and the offset is the start of
// the paragraph.
void caret_at(Session& s, std::uint32_t block) { s.selection = Selection::caret(Pos::body(block, 0)); }

// "A / a1 / A2 / a2 / B / b1": A and B headings of level 1, A2 of level 2,
// in Outline view with A collapsed (its subtree hidden).
void outline_fixture(Session& s) {
    // Each pair is a block index and its heading level: block 0 gets 1, block 2 gets 2, block 4
    // gets 1. Blocks 1, 3 and 5 stay body text. The caret ends on block 4.
    for (const auto& [block, level] : {std::pair{0u, 1}, {2u, 2}, {4u, 1}}) {
        caret_at(s, block);
        support::run_ok(s, "outline.level", support::J(R"({"level": )" + std::to_string(level) + "}"));
    }
    support::run_ok(s, "view.outline", support::NONE);
    // A was expanded, so the toggle collapses it. The block is named in the arguments, so the
    // caret left on B by the loop does not decide which heading is meant.
    support::run_ok(s, "outline.toggle", support::J(R"({"block": 0})"));
    // ASSERT macros can stand only in a function returning void, which is why the fixture fills a
    // session passed in. A failure here leaves the fixture but not the calling test, which goes on
    // with the failure recorded.
    ASSERT_EQ(state_key(s, "outline.state", "collapsed"), "[0]");
    // A's subtree is blocks 1 to 3 and ends before B, the next heading of the same level. B is not
    // collapsed, so its b1 (block 5) stays shown.
    ASSERT_EQ(state_key(s, "outline.state", "show"), "[0,4,5]");
}

// The order each undo has to bring back; it matches the text given to Document::from_text with
// slashes for the line breaks.
constexpr const char* ORIGINAL = "A/a1/A2/a2/B/b1";

} // namespace

// Moves the collapsed A down and undoes it, then moves B up over A and undoes that. Both moves
// give the same order, so they check one rule from both sides: a collapsed heading and its hidden
// blocks travel, or are passed, as one unit.
TEST(OutlineCmds, MovesCarryACollapsedSubtreeAndUndoInOneStep) {
    Session s(Document::from_text("A\na1\nA2\na2\nB\nb1"));
    outline_fixture(s);

    caret_at(s, 0);
    // Counted after the fixture, so steps left by its own commands do not matter and only the
    // growth caused by the move is checked.
    const std::size_t steps = s.undo_stack.size();
    // The collapsed heading goes with all it hides, past the next visible
    // paragraph (B, whose own text is shown and stays behind).
    support::run_text(s, "outline.moveDown");
    // Blocks 0 to 3 pass block 4 only: B goes to 0, A to 1, its hidden blocks to 2 to 4, and b1
    // keeps index 5.
    EXPECT_EQ(body_texts(s), "B/A/a1/A2/a2/b1");
    EXPECT_EQ(s.undo_stack.size(), steps + 1);  // the nested paragraph move is no step of its own
    // Collapsed headings are reported by block index, so the mark has to follow A from 0 to 1;
    // left at 0 it would collapse B.
    EXPECT_EQ(state_key(s, "outline.state", "collapsed"), "[1]");
    // b1 now lies under A and is hidden with the rest: nothing is left below.
    EXPECT_EQ(state_key(s, "outline.state", "show"), "[0,1]");
    // With blocks 2 to 5 hidden under A there is no shown paragraph to move past. The refusal must
    // add no undo step either, or the single undo below would not bring back the first order.
    EXPECT_EQ(support::run_text(s, "outline.moveDown"), "error: already at the bottom");
    support::run_text(s, "edit.undo");
    EXPECT_EQ(body_texts(s), ORIGINAL);
    // Undo brings back the outline state as well as the text: the mark returns from 1 to 0
    // together with A.
    EXPECT_EQ(state_key(s, "outline.state", "collapsed"), "[0]");

    // Moving up past a collapsed heading jumps over all it hides.
    caret_at(s, 4);
    support::run_text(s, "outline.moveUp");
    EXPECT_EQ(body_texts(s), "B/A/a1/A2/a2/b1");
    // The caret goes with the moved paragraph, so it is now on B at block 0, and the next moveUp
    // finds nothing above.
    EXPECT_EQ(s.selection.focus.path, scribola_doc::Path{0});
    EXPECT_EQ(support::run_text(s, "outline.moveUp"), "error: already at the top");
    support::run_text(s, "edit.undo");
    EXPECT_EQ(body_texts(s), ORIGINAL);
}

// A caret in hidden text looks for the nearest shown paragraph the way it
// moved: forward, the start of the next; back, the end of the last where the
// pages place a caret there, else its start.
TEST(OutlineCmds, NearestVisibleParagraphAsksThePagesForAnEnd) {
    Session s(Document::from_text("A\na1\nA2\na2\nB\nb1"));
    outline_fixture(s);
    // One flag for each body block, worked out from the heading levels and the collapse state of
    // the view. With A collapsed, blocks 1 to 3 are true.
    const auto hidden = scribola_engine::cmd::outline::hidden(scribola_layout::outline::levels(s.document), s.view.outline.view());
    ASSERT_EQ(hidden, (std::vector<bool>{false, true, true, true, false, false}));
    // The layout is held in a local because `pages` is a pointer obtained from it and is used
    // until the end of the test.
    const auto laid = s.layout();
    const scribola_layout::DocLayout* pages = scribola_engine::session::pages_of(*laid);
    // A layout without any pages, as opposed to no layout at all (the nullptr below). In both
    // cases there is no place for a caret at the paragraph's end, and the start is taken.
    const scribola_layout::DocLayout nothing_drawn;
    using scribola_engine::cmd::outline::nearest_visible_paragraph;
    // From hidden block 2 going forward, blocks 2 and 3 are skipped and the answer is the start of
    // B.
    EXPECT_EQ(nearest_visible_paragraph(hidden, s.document, 2, pages, true), Pos::body(4, 0));
    // Going back, the nearest shown block is A. Its text has one character, so its end is offset
    // 1.
    EXPECT_EQ(nearest_visible_paragraph(hidden, s.document, 2, pages, false), Pos::body(0, 1));
    EXPECT_EQ(nearest_visible_paragraph(hidden, s.document, 2, &nothing_drawn, false), Pos::body(0, 0));
    EXPECT_EQ(nearest_visible_paragraph(hidden, s.document, 2, nullptr, false), Pos::body(0, 0));
    // Block 5 is itself shown, so the search stops where it begins.
    EXPECT_EQ(nearest_visible_paragraph(hidden, s.document, 5, pages, true), Pos::body(5, 0));
    // When all blocks are hidden there is no position to give, and the result is empty.
    EXPECT_FALSE(nearest_visible_paragraph({true, true}, Document::from_text("a\nb"), 1, pages, false));
}

// Checks that a level change on a collapsed heading reaches the headings hidden under it, then the
// commands that set a level outright, the first-line switch and leaving the view.
TEST(OutlineCmds, PromotionCarriesHiddenHeadingsAndTheLevelCommands) {
    Session s(Document::from_text("A\na1\nA2\na2\nB\nb1"));
    outline_fixture(s);
    caret_at(s, 0);
    // A is already at level 1, so the whole command is refused. The levels read next show that the
    // hidden A2 was not promoted alone, which would have changed the shape of the subtree.
    EXPECT_EQ(support::run_text(s, "outline.promote"), "error: nothing to promote");
    // One number for each block; 10 is what body text reports, so only the headings carry 1 or 2
    // here.
    EXPECT_EQ(state_key(s, "outline.state", "levels"), "[1,10,2,10,1,10]");
    const std::size_t steps = s.undo_stack.size();
    support::run_text(s, "outline.demote");
    // A goes from 1 to 2 and the hidden A2 from 2 to 3, while body text stays at 10 and B, outside
    // the subtree, stays at 1.
    EXPECT_EQ(state_key(s, "outline.state", "levels"), "[2,10,3,10,1,10]");
    EXPECT_EQ(s.undo_stack.size(), steps + 1);
    support::run_text(s, "outline.promote");
    EXPECT_EQ(state_key(s, "outline.state", "levels"), "[1,10,2,10,1,10]");

    // Showing everything also drops the collapse marks, so a2 (block 3) is shown again before the
    // caret is put in it.
    EXPECT_EQ(support::run_text(s, "outline.showAll"), R"({"showLevel":0})");
    EXPECT_EQ(state_key(s, "outline.state", "collapsed"), "[]");
    caret_at(s, 3);
    support::run_text(s, "outline.promoteToHeading1");
    EXPECT_EQ(s.document.body[3]->para()->props.style.value_or(""), "Heading1");
    support::run_text(s, "outline.demoteToBody");
    // Body text means no style name at all, not the name of some other style, so the optional must
    // be empty.
    EXPECT_FALSE(s.document.body[3]->para()->props.style);

    EXPECT_EQ(support::run_text(s, "outline.firstLineOnly"), R"({"value":true})");
    // The flag is on from the call before. A string is no boolean and is not refused; the flag
    // goes off.
    EXPECT_EQ(support::run_text(s, "outline.firstLineOnly", R"({"value": "no"})"), R"({"value":false})");
    EXPECT_EQ(support::run_text(s, "outline.firstLineOnly", R"({"value": true})"), R"({"value":true})");
    EXPECT_EQ(state_key(s, "outline.state", "firstLineOnly"), "true");

    // Closing returns to print layout, and outline commands are then refused with the command's id
    // and the condition in the error.
    EXPECT_EQ(support::run_text(s, "outline.close"), R"({"mode":"print","readMode":false})");
    EXPECT_EQ(support::run_text(s, "outline.showAll"), "error: not available: outline.showAll: only in Outline view");
}

// Checks how much of the theme each command may touch: the colour command replaces one entry and
// leaves the theme's name, and the font command fills a missing body font from the heading font.
TEST(DesignCmds, ThemeColoursTakeOnlyAccentOneAndThemeFontsFallBackToTheHeading) {
    Session s(Document::from_text("x"));
    // Copies from before the command, because it changes the settings in place and the untouched
    // entries are compared with these.
    const auto colors = s.document.settings->theme_colors;
    const std::string name = s.document.settings->theme_name;
    support::run_text(s, "design.themeColors", R"({"name": "studio"})");
    // The heading style takes the new accent as well, so text already styled as a heading follows
    // the theme.
    EXPECT_EQ(s.document.styles->get("Heading1")->chr.color->rgb.hex(), "8C2F39");
    // Keeps the loop below, which reads entries 5 to 9, inside the vector.
    ASSERT_GE(s.document.settings->theme_colors.size(), 10u);
    EXPECT_EQ(s.document.settings->theme_colors[4].hex(), "8C2F39");
    for (std::size_t i = 5; i < 10; ++i)
        EXPECT_EQ(s.document.settings->theme_colors[i], colors[i]) << i;
    EXPECT_EQ(s.document.settings->theme_name, name);

    support::run_text(s, "design.themeFonts", R"({"heading": "Xenia"})");
    EXPECT_EQ(s.document.settings->major_font, "Xenia");
    EXPECT_EQ(s.document.settings->minor_font, "Xenia");
    // A body that is not a string counts as missing rather than as an error. The body font was
    // "Xenia", so "Head" shows that the fallback was applied again and the old value not kept.
    support::run_text(s, "design.themeFonts", R"({"heading": "Head", "body": 7})");
    EXPECT_EQ(s.document.settings->minor_font, "Head");
    support::run_text(s, "design.themeFonts", R"({"heading": "Head", "body": "Body"})");
    EXPECT_EQ(s.document.settings->major_font, "Head");
    EXPECT_EQ(s.document.settings->minor_font, "Body");
    // The document's default character font follows the body font, not the heading font.
    EXPECT_EQ(s.document.styles->default_chr.font.value_or(""), "Body");

    struct Case {
        const char* id;
        const char* args;
        const char* error;
    };
    // A value of the wrong type gives the same message as a missing one. The last row shows that
    // `heading` is required even when `body` is given, although the reverse is allowed.
    const Case refused[] = {
        {"design.themeColors", R"({"name": 5})", "`name` (string) is required"},
        {"design.themeColors", "{}", "`name` (string) is required"},
        {"design.themeColors", R"({"name": "Nowhere"})", "unknown colours `Nowhere`"},
        {"design.themeFonts", R"({"body": "Body"})", "`heading` (string) is required"},
    };
    for (const Case& c : refused) {
        TEST_ROW(refused, c);
        EXPECT_EQ(support::run_text(s, c.id, c.args), std::string("error: bad parameters: ") + c.error) << c.id << c.args;
    }

    // Choosing defaults for new documents does not edit this one, so the undo stack must not grow.
    // The command succeeds, and its notice is left in last_error.
    const std::size_t steps = s.undo_stack.size();
    EXPECT_NE(support::run_text(s, "design.setDefault").find(R"("anchor":)"), std::string::npos);
    EXPECT_EQ(s.last_error, "These settings will be used for new documents.");
    EXPECT_EQ(s.undo_stack.size(), steps);
}

TEST(ViewCmds, FlagCommandsToggleOrTakeABoolean) {
    struct Case {
        const char* id;
        const char* key;
    };
    // The command id and the state key often differ, as with view.focus and focusMode, so each row
    // names both.
    const Case flags[] = {
        {"view.marks", "marks"},
        {"view.hideWhiteSpace", "hideWhiteSpace"},
        {"view.focus", "focusMode"},
        {"view.fullScreenView", "fullScreenView"},
        {"view.ruler", "ruler"},
        {"view.gridlines", "gridlines"},
        {"table.viewGridlines", "tableGridlines"},
        {"view.navigationPane", "navPane"},
        {"view.darkMode", "darkMode"},
        {"view.stylesPane", "stylesPane"},
        {"view.commentsPane", "commentsPane"},
        {"view.accessibilityPane", "accessibilityPane"},
        {"view.altTextPane", "altTextPane"},
        {"view.formatShapePane", "formatShapePane"},
        {"view.fullScreen", "fullScreen"},
    };
    for (const Case& c : flags) {
        TEST_ROW(flags, c);
        // A new session for each row, because one switch can change another (focus and full-screen
        // view do), and each row needs the flag at its starting value.
        Session s(Document::from_text("x"));
        const std::string before = state_key(s, "view.state", c.key);
        // Without this check a mistyped key, read as "(absent)", would be taken for false in the
        // next line.
        ASSERT_TRUE(before == "true" || before == "false") << c.key << ": " << before;
        const std::string flipped = before == "true" ? "false" : "true";
        EXPECT_EQ(support::run_text(s, c.id), R"({"value":)" + flipped + "}") << c.id;
        EXPECT_EQ(state_key(s, "view.state", c.key), flipped) << c.id;
        // A string is no boolean, so the command toggles again. For a flag that starts false the
        // four calls give true, false, true, true.
        EXPECT_EQ(support::run_text(s, c.id, R"({"value": "x"})"), R"({"value":)" + before + "}") << c.id;
        EXPECT_EQ(support::run_text(s, c.id, R"({"value": true})"), R"({"value":true})") << c.id;
        // Sent a second time to show that an explicit true sets the flag and does not toggle it.
        EXPECT_EQ(support::run_text(s, c.id, R"({"value": true})"), R"({"value":true})") << c.id;
        EXPECT_EQ(state_key(s, "view.state", c.key), "true") << c.id;
    }

    // Focus and full-screen view switch each other off, and only on.
    Session s(Document::from_text("x"));
    // The state's keys come in the order of its fields.
    std::vector<std::string> keys;
    const jsonkit::Value state = support::run_ok(s, "view.state", support::NONE);
    for (const auto& [key, value] : state.get_object())
        keys.push_back(key);
    // The full list in order, so a field that is added, removed or moved in the view state fails
    // here until the list is changed with it.
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "zoom", "mode", "readMode", "focusMode", "fullScreenView", "marks", "ruler",
                        "gridlines", "tableGridlines", "navPane", "stylesPane", "styleInspector",
                        "commentsPane", "clipboardPane", "smartArtPane", "accessibilityPane",
                        "altTextPane", "formatShapePane", "multiPage", "singleColumn", "fit", "darkMode",
                        "showMarkup", "trackChangesPane", "proofing", "numeral", "hideInk", "draw",
                        "fieldCodes", "hideWhiteSpace", "outline", "designMode", "fullScreen"}));
    support::run_text(s, "view.fullScreenView", R"({"value": true})");
    support::run_text(s, "view.focus", R"({"value": true})");
    EXPECT_EQ(state_key(s, "view.state", "fullScreenView"), "false");
    support::run_text(s, "view.fullScreenView", R"({"value": true})");
    EXPECT_EQ(state_key(s, "view.state", "focusMode"), "false");
    // Focus is already off here. Switching it off again must leave full-screen view alone, since
    // only switching one on clears the other.
    support::run_text(s, "view.focus", R"({"value": false})");
    EXPECT_EQ(state_key(s, "view.state", "fullScreenView"), "true");
}

// The rows run one after another on a single session, so the values stored by the last accepted
// rows are what the checks after the loop see.
TEST(ViewCmds, ReadingSettingsAreCheckedAndResetOnEnteringReadMode) {
    Session s(Document::from_text("x"));
    struct Case {
        const char* id;
        const char* args;
        const char* answer;  // or the error after "bad parameters: "
    };
    // A number outside the range and a value that is no number get different messages: 74.9 meets
    // this one, "100" as a string and a missing value meet the next.
    const char* size_range = "error: bad parameters: reading text size must be 75–150%";
    const char* size_kind = "error: bad parameters: reading text size must be a percentage";
    const char* spacing = "error: bad parameters: reading line spacing must be document, 1, 1.25, 1.5, or 2";
    const char* color = "error: bad parameters: reading page color must be none, sepia, or inverse";
    // Both ends of the size range are allowed. Names are compared with case, so "Document" and
    // "Sepia" are refused, and "document" and "auto" clear the setting, which is answered as null.
    const Case cases[] = {
        {"view.readTextSize", R"({"value": 75})", R"({"percent":75.0})"},
        {"view.readTextSize", R"({"value": 150})", R"({"percent":150.0})"},
        {"view.readTextSize", R"({"value": 74.9})", size_range},
        {"view.readTextSize", R"({"value": 150.1})", size_range},
        {"view.readTextSize", R"({"value": "100"})", size_kind},
        {"view.readTextSize", "{}", size_kind},
        {"view.readLineSpacing", R"({"value": 1.0})", R"({"spacing":1.0})"},
        {"view.readLineSpacing", R"({"value": 1.25})", R"({"spacing":1.25})"},
        {"view.readLineSpacing", R"({"value": 2})", R"({"spacing":2.0})"},
        {"view.readLineSpacing", R"({"value": 1.2})", spacing},
        {"view.readLineSpacing", R"({"value": "Document"})", spacing},
        {"view.readLineSpacing", R"({"value": "document"})", R"({"spacing":null})"},
        {"view.readPageColor", R"({"value": "sepia"})", R"({"pageColor":"sepia"})"},
        {"view.readPageColor", R"({"value": "Sepia"})", color},
        {"view.readPageColor", R"({"value": 1})", color},
        {"view.readColumnWidth", R"({"value": "narrow"})", R"({"width":180.0})"},
        {"view.readColumnWidth", R"({"value": "auto"})", R"({"width":null})"},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(support::run_text(s, c.id, c.args), c.answer) << c.id << " " << c.args;
    }
    // A refused value leaves the stored one.
    EXPECT_EQ(s.view.reading_text_size, 1.5f);
    EXPECT_EQ(s.view.reading_page_color, scribola_engine::session::ReadingPageColor::Sepia);

    // The table's last accepted spacing was "document", which leaves the field empty. A real value
    // is set first so that the reset on entering read mode has something to clear.
    support::run_text(s, "view.readLineSpacing", R"({"value": 1.5})");
    support::run_text(s, "view.readMode");
    EXPECT_EQ(s.view.reading_text_size, 1.0f);
    EXPECT_FALSE(s.view.reading_line_spacing);
    EXPECT_EQ(s.view.reading_page_color, scribola_engine::session::ReadingPageColor::None);
    support::run_text(s, "view.readTextSize", R"({"value": 120})");
    support::run_text(s, "view.readMode");  // already reading: kept
    EXPECT_EQ(s.view.reading_text_size, 1.2f);
}

TEST(ViewCmds, ZoomShortcutsAndFitModes) {
    Session s(Document::from_text("x"));
    // A fit mode is reported by name beside the zoom, whose stored number stays 1.0.
    EXPECT_EQ(support::run_text(s, "view.multiplePages"), R"({"zoom":1.0,"fit":"multiplePages"})");
    EXPECT_EQ(state_key(s, "view.state", "multiPage"), "true");
    EXPECT_EQ(support::run_text(s, "view.zoom100"), R"({"zoom":1.0,"fit":""})");
    EXPECT_EQ(state_key(s, "view.state", "multiPage"), "false");
    support::run_text(s, "view.onePage");
    EXPECT_EQ(state_key(s, "view.state", "singleColumn"), "true");
    support::run_text(s, "view.zoom100");
    // Going to 100% ends the multiple-page view but not the single column, so the two flags are
    // not cleared together.
    EXPECT_EQ(state_key(s, "view.state", "singleColumn"), "true");
    EXPECT_EQ(support::run_text(s, "view.pageWidth"), R"({"zoom":1.0,"fit":"pageWidth"})");
    EXPECT_EQ(support::run_text(s, "view.zoom", R"({"value": "textWidth"})"), R"({"zoom":1.0,"fit":"textWidth"})");
    EXPECT_EQ(support::run_text(s, "view.zoom", R"({"value": "PageWidth"})"), "error: bad parameters: zoom percent or fit mode");

    // One step is a tenth: 1.0 becomes 0.9. Setting a zoom by step also ends the textWidth fit
    // from above.
    support::run_text(s, "view.zoomOut");
    EXPECT_NEAR(s.view.zoom, 0.9, 1e-6);
    EXPECT_EQ(state_key(s, "view.state", "fit"), "\"\"");
    // 10 percent is the lowest zoom and 500 the highest; a step beyond either leaves the value at
    // the limit.
    support::run_text(s, "view.zoom", R"({"value": 10})");
    support::run_text(s, "view.zoomOut");
    EXPECT_NEAR(s.view.zoom, 0.1, 1e-6);
    support::run_text(s, "view.zoom", R"({"value": 500})");
    support::run_text(s, "view.zoomIn");
    EXPECT_NEAR(s.view.zoom, 5.0, 1e-6);

    // Counted first, so the two new requests are found by position whatever is already queued.
    const std::size_t queued = s.ui_requests.size();
    EXPECT_NE(support::run_text(s, "view.newWindow").find(R"("anchor":)"), std::string::npos);
    EXPECT_NE(support::run_text(s, "view.split").find(R"("anchor":)"), std::string::npos);
    // Stops the test before the indexing below if a request is missing. The commands do not open
    // anything themselves: they queue a request for the user interface and answer with the usual
    // state.
    ASSERT_EQ(s.ui_requests.size(), queued + 2);
    EXPECT_EQ(jsonkit::to_string(s.ui_requests[queued]), R"({"open":"newWindow"})");
    EXPECT_EQ(jsonkit::to_string(s.ui_requests[queued + 1]), R"({"toggle":"split"})");
}

// A block given as a whole number in float form is that block.
TEST(OutlineCmds, AWholeBlockInFloatFormIsThatBlock) {
    Session s(Document::from_text("A\na1\nA2\na2\nB\nb1"));
    outline_fixture(s);
    // Collapsed goes from [0] to empty only if 0.0 is taken as block 0. Falling back to the
    // selection, which the fixture put on B, would leave A collapsed.
    support::run_ok(s, "outline.expand", support::J(R"({"block": 0.0})"));
    EXPECT_EQ(state_key(s, "outline.state", "collapsed"), "[]");
    // A fraction names no block: the selection's headings are taken.
    caret_at(s, 4);
    // Cutting 0.5 down to 0 would collapse A and give [0]; the expected [4] shows that the caret's
    // heading was used.
    support::run_ok(s, "outline.collapse", support::J(R"({"block": 0.5})"));
    EXPECT_EQ(state_key(s, "outline.state", "collapsed"), "[4]");
}
