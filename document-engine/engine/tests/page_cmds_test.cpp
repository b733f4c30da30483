// Page commands through Session::run: orientation turns the margins with the
// page, sizes keep the orientation and refuse margins that do not fit,
// columns and their limits (checked before anything changes, huge counts
// included), section breaks, line numbers, hyphenation settings and the
// document grid.
#include <cmath>
#include "test_peer/rows.hpp"

#include "jsonkit/read.hpp"
#include "jsonkit/write.hpp"
#include "scribola_engine/session.hpp"
#include "support.hpp"

using scribola_doc::Document;
using scribola_doc::Pos;
using scribola_engine::session::Selection;
using scribola_engine::session::Session;

namespace {

// Runs a command and turns both outcomes into one string: the answer as JSON, or "error: " and the
// error's text. The "bad parameters: " that the tests expect after it comes from the error itself.
std::string page_run(Session& s, std::string_view id, std::string_view args = "{}") {
    auto r = s.run(id, support::J(args));
    if (!r)
        return "error: " + r.error().text();
    return jsonkit::to_string(r.value());
}

// Gives the properties of the document's last section, fetched anew at each call so that a check
// sees the state after the latest command. The result is a reference, so a test that compares with
// an earlier state has to copy it first.
const scribola_doc::section::SectionProps& page_last(const Session& s) {
    return *s.document.sections().back().second;
}

} // namespace

// One session goes through the whole sequence, so each step starts from the orientation, size and
// margins that the one before left.
TEST(PageCmds, OrientationAndSizeKeepTheirPartners) {
    Session s(Document::from_text("a\nb"));
    auto& sp = s.document.last_section.mut();
    // The two side margins differ from each other and from the default 72, so it can be seen where
    // each one goes when the page turns.
    sp.margin_left = 90;
    sp.margin_right = 54;
    page_run(s, "layout.orientation", R"({"value": "landscape"})");
    EXPECT_EQ(page_last(s).page_w, 792);
    EXPECT_EQ(page_last(s).page_h, 612);
    // Turning to landscape carries left (90) to top and right (54) to bottom; the left margin
    // becomes 72, the value the top and bottom had.
    EXPECT_EQ(page_last(s).margin_top, 90);
    EXPECT_EQ(page_last(s).margin_bottom, 54);
    EXPECT_EQ(page_last(s).margin_left, 72);
    page_run(s, "layout.orientation", R"({"value": "landscape"})");
    EXPECT_EQ(page_last(s).page_w, 792); // already there: untouched
    // A4 is 595.28 by 841.89 upright. The page is landscape, so the long side is stored as the
    // width.
    page_run(s, "layout.size", R"({"name": "a4"})");
    EXPECT_NEAR(page_last(s).page_w, 841.89f, 0.001f);
    EXPECT_NEAR(page_last(s).page_h, 595.28f, 0.001f);
    // With no value the command switches to the other orientation. Turning back brings the 90 from
    // the top to the left again, so two turns cancel out.
    page_run(s, "layout.orientation");
    EXPECT_EQ(page_last(s).margin_left, 90); // turned back
    // The page is upright now, so 2000 by 500 is swapped to keep it so, and the long side is then
    // held at the largest size, 1584.
    page_run(s, "layout.size", R"({"width": 2000, "height": 500})");
    EXPECT_EQ(page_last(s).page_w, 500);
    EXPECT_EQ(page_last(s).page_h, 1584);

    struct Case {
        const char* args;
        const char* error;
    };
    // Numbers sent as strings are not converted, and both sides are needed when no name is given.
    // In the last row the side margins alone take 90 + 54 = 144 pt, far more than a page 5 pt wide
    // can hold.
    const Case refused[] = {
        {R"({"width": 612})", "bad parameters: `height` (number) is required"},
        {R"({"width": "612", "height": 792})", "bad parameters: `width` (number) is required"},
        {R"({"name": "Letterish"})", "bad parameters: unknown paper `Letterish`"},
        {R"({"width": 5, "height": 800})",
         "bad parameters: The margins don't fit on a page this size; make the margins smaller first."},
    };
    // A copy, since it must still hold the old values after the refused calls; the comparison
    // below covers the whole record and not just the size.
    const auto before = page_last(s);
    for (const Case& c : refused) {
        TEST_ROW(refused, c);
        EXPECT_EQ(page_run(s, "layout.size", c.args), std::string("error: ") + c.error) << c.args;
    }
    EXPECT_EQ(page_last(s), before);
    // The page is 500 pt wide at this point, and the two margins would take 600.
    EXPECT_EQ(page_run(s, "layout.margins", R"({"left": 300, "right": 300})"),
              "error: bad parameters: margins leave no room for text");
    EXPECT_EQ(page_run(s, "layout.margins", R"({"preset": "Normal"})"),
              "error: bad parameters: unknown preset `Normal`");
    // Preset names are compared with case, so "Normal" was refused just above. This preset also
    // sets the document-wide mirror flag.
    page_run(s, "layout.margins", R"({"preset": "mirrored"})");
    EXPECT_TRUE(s.document.settings->mirror_margins);
    page_run(s, "layout.margins", R"({"top": -5})");
    // A negative margin is raised to 0 rather than refused, and setting a single margin leaves the
    // mirror flag from the preset in place.
    EXPECT_EQ(page_last(s).margin_top, 0);
    EXPECT_TRUE(s.document.settings->mirror_margins);
}

// Refused requests come first and must leave the body as it was; accepted ones then show the
// limits, the presets and a selection that gets a section of its own.
TEST(PageCmds, ColumnsAreCheckedBeforeAnythingChanges) {
    Session s(Document::from_text("one two three\nfour"));
    struct Case {
        const char* args;
        const char* error;
    };
    // 4294967296 is 2 to the 32nd and would become 0 in a 32-bit integer, and 1e300 fits no
    // integer type, so the range has to be checked before the conversion. The text is 612 - 72 -
    // 72 = 468 pt wide, so two columns of 300 do not fit. The last row is refused because there is
    // only a caret.
    const Case refused[] = {
        {R"({"count": 0})", "columns must be 1–12"},
        {R"({"count": 13})", "columns must be 1–12"},
        {R"({"count": 4294967296})", "columns must be 1–12"},
        {R"({"count": 1e300})", "columns must be 1–12"},
        {R"({"widths": [[300], [300]]})", "the columns (600 pt) are wider than the text (468 pt)"},
        {R"({"widths": [[10, 0], [100]]})", "each column must be at least 0.25\" wide, with 0–300 pt after it"},
        {R"({"widths": []})", "widths: [[width, space after], …] in points, 1–12 columns"},
        {R"({"count": 2, "apply": "page"})", "unknown apply `page` (section, document, forward or selection)"},
        {R"({"count": 2, "apply": "selection"})", "selected text in the main text, outside tables, is needed"},
    };
    for (const Case& c : refused) {
        TEST_ROW(refused, c);
        EXPECT_EQ(page_run(s, "layout.columns", c.args), std::string("error: bad parameters: ") + c.error) << c.args;
    }
    // Applying columns to part of a document can split paragraphs, as the end of this test does,
    // so the count shows that no refused row got that far.
    EXPECT_EQ(s.document.body.size(), 2u);

    page_run(s, "layout.columns", R"({"count": 3, "space": 500})");
    EXPECT_EQ(page_last(s).columns.count, 3u);
    // The space between columns is held at 300 pt, while the count of 3 is taken as sent.
    EXPECT_EQ(page_last(s).columns.space, 300);
    page_run(s, "layout.columns", R"({"preset": "left"})");
    ASSERT_EQ(page_last(s).columns.widths.size(), 2u);
    // The preset fills the text width exactly: 144 + 36 + 288 = 468. The last column has no space
    // after it.
    EXPECT_EQ(page_last(s).columns.widths[0], std::make_pair(144.0f, 36.0f));
    EXPECT_EQ(page_last(s).columns.widths[1], std::make_pair(288.0f, 0.0f));
    page_run(s, "layout.columns", R"({"widths": [[200, 20], [200, 50]]})");
    // The common space is taken from the first column's 20. The 50 sent after the last column is
    // dropped, since nothing follows it.
    EXPECT_EQ(page_last(s).columns.space, 20);
    EXPECT_EQ(page_last(s).columns.widths[1], std::make_pair(200.0f, 0.0f));

    // Text selected inside one paragraph becomes a section of its own.
    s.selection = Selection{Pos::body(0, 4), Pos::body(0, 7)};
    page_run(s, "layout.columns", R"({"count": 2})");
    const auto secs = s.document.sections();
    // The sections are the text before the word, the word itself, and the rest with the second
    // paragraph. The middle one starts as continuous, so the split forces no new page.
    ASSERT_EQ(secs.size(), 3u);
    EXPECT_EQ(secs[1].second->columns.count, 2u);
    EXPECT_EQ(secs[1].second->start, scribola_doc::section::SectionStart::Continuous);
    // Splitting moves the word into another block, so the selection has to be moved with it to
    // cover the same text.
    EXPECT_EQ(s.selected_text(), "two");
}

TEST(PageCmds, BreaksLineNumbersHyphenationAndGrid) {
    Session s(Document::from_text("ab\ncdef"));
    // The caret stands between "cd" and "ef", so the break has to split the paragraph: two blocks
    // become "ab", "cd" and "ef", and the caret goes to the start of the third.
    s.selection = Selection::caret(Pos::body(1, 2));
    EXPECT_EQ(page_run(s, "layout.break", R"({"kind": "NextPage"})"), "error: bad parameters: unknown break `NextPage`");
    page_run(s, "layout.break", R"({"kind": "nextPage"})");
    ASSERT_EQ(s.document.body.size(), 3u);
    EXPECT_EQ(s.selection.focus, Pos::body(2, 0));
    EXPECT_EQ(s.document.sections().size(), 2u);
    // The kind of break is stored as the start of the section that follows it, not on the one it
    // ends.
    EXPECT_EQ(page_last(s).start, scribola_doc::section::SectionStart::NextPage);

    page_run(s, "layout.lineNumbers");
    ASSERT_TRUE(page_last(s).line_numbers);
    EXPECT_EQ(page_last(s).line_numbers->restart, scribola_doc::section::LineNumberRestart::Continuous);
    // A start of 0 is raised to 1 and a countBy of 500 lowered to 100; neither is refused, unlike
    // an unknown restart name.
    page_run(s, "layout.lineNumbers", R"({"start": 0, "countBy": 500})");
    EXPECT_EQ(page_last(s).line_numbers->start, 1u);
    EXPECT_EQ(page_last(s).line_numbers->count_by, 100u);
    EXPECT_EQ(page_run(s, "layout.lineNumbers", R"({"value": "Page"})"), "error: bad parameters: unknown value `Page`");
    page_run(s, "layout.lineNumbers", R"({"value": "none"})");
    // Line numbering is switched off by removing the whole record, so the start and interval set
    // above go with it.
    EXPECT_FALSE(page_last(s).line_numbers);

    // Zone and limit are held at 1584 and 32767. Setting them does not switch hyphenation on; the
    // bare call below does, and keeps the limits.
    EXPECT_EQ(page_run(s, "layout.hyphenation", R"({"zone": 5000, "limit": 99999})"),
              R"({"value":false,"zone":1584.0,"caps":true,"limit":32767})");
    EXPECT_EQ(page_run(s, "layout.hyphenation"), R"({"value":true,"zone":1584.0,"caps":true,"limit":32767})");

    // Called without arguments it reports the grid. The text area is 648 by 468 pt, so a pitch of
    // 18 gives 648 / 18 = 36 lines and a pitch of 12 gives 468 / 12 = 39 characters.
    EXPECT_EQ(page_run(s, "layout.documentGrid"),
              R"({"type":"none","linePitch":18.0,"charSpace":0,"charPitch":12.0,"linesPerPage":36,"charsPerLine":39})");
    EXPECT_EQ(page_run(s, "layout.documentGrid", R"({"type": "Lines"})"),
              "error: bad parameters: unknown grid type `Lines`");
    page_run(s, "layout.documentGrid", R"({"linesPerPage": 0, "charSpace": -9999999})");
    // Zero lines count as one, so a single line takes the full text height of 648 pt and nothing
    // is divided by zero. The character space is held at its lower limit.
    EXPECT_EQ(page_last(s).doc_grid->line_pitch, 648);
    EXPECT_EQ(page_last(s).doc_grid->char_space, -6488064);
    page_run(s, "layout.textDirection");
    EXPECT_EQ(page_last(s).text_direction, scribola_doc::props::TextDirection::Down);
    EXPECT_EQ(page_run(s, "layout.textDirection", R"({"value": "vertical"})"),
              "error: bad parameters: unknown text direction `vertical`");
    page_run(s, "layout.differentOddEven");
    EXPECT_TRUE(s.document.settings->even_odd_headers);
    // An unknown number format is not refused here, unlike the unknown names above: the section
    // has Decimal afterwards. The start is held at 100000.
    page_run(s, "layout.pageNumberFormat", R"({"format": "roman", "start": 250000})");
    EXPECT_EQ(page_last(s).page_num_format, scribola_doc::section::NumFormat::Decimal);
    EXPECT_EQ(page_last(s).page_num_start, 100000u);
    // An explicit null removes the start number, so numbering is no longer restarted at a given
    // value.
    page_run(s, "layout.pageNumberFormat", R"({"start": null})");
    EXPECT_FALSE(page_last(s).page_num_start);
}

TEST(PageCmds, ManualHyphenationProposesTheWordAtALineStart) {
    support::use_test_fonts("manual-hyphenation-fonts");
    // A text width of about 8.5 em: "abcdefgh" and the long word never share
    // a line, the long word alone always fits, and the first line keeps
    // several em of room, whichever test face the layout takes.
    Session s(Document::from_text("abcdefgh unbelievable"));
    auto& sp = s.document.last_section.mut();
    // 122 - 10 - 10 leaves 102 pt for text, which is 8.5 em at 12 pt.
    sp.page_w = 122;
    sp.margin_left = sp.margin_right = 10;
    // The long word does not fit behind "abcdefgh" and wraps, so it stands at the start of the
    // second line and is the one proposed.
    const std::string found = page_run(s, "layout.manualHyphenation");
    EXPECT_NE(found.find(R"("word":"unbelievable")"), std::string::npos) << found;
    // The long word begins at offset 9, so a search from 10 is already past its start and finds no
    // further word.
    EXPECT_EQ(page_run(s, "layout.manualHyphenation", R"({"from": {"block": 0, "off": 10}})"), R"({"done":true})");
    EXPECT_EQ(page_run(s, "layout.manualHyphenation", R"({"from": 7})"), "error: bad parameters: bad `from`");
    // Both words fit on one line of the default page, so no word was pushed down and there is
    // nothing to propose.
    Session short_words(Document::from_text("ab cd"));
    EXPECT_EQ(page_run(short_words, "layout.manualHyphenation"), R"({"done":true})");
}

namespace {

// The focus section's record with the keys of `patch` put over it, as the Page
// Setup dialog sends it back.
jsonkit::Value edited_section(Session& s, std::string_view patch) {
    jsonkit::Value sec = support::run_ok(s, "layout.section", support::NONE);
    const jsonkit::Value edits = support::J(patch);
    // Keys are replaced whole, not merged: a patch with {"columns": {"count": 0}} sends a columns
    // record with nothing but the count.
    for (const auto& [k, v] : *edits.as_object())
        (*sec.as_object())[k] = v;
    return jsonkit::Value(jsonkit::Object{{"section", std::move(sec)}});
}

using SectionCheck = void (*)(const scribola_doc::section::SectionProps&);

} // namespace

TEST(PageCmds, PageSetupChecksAndClampsTheDialogsRecord) {
    Session s(Document::from_text("a\nb"));
    const std::string untouched = page_run(s, "layout.section");
    // Without a record the command changes nothing: it asks the user interface to open the dialog
    // and answers with the current section, which the dialog can start from.
    EXPECT_EQ(page_run(s, "layout.pageSetup"), untouched);
    ASSERT_EQ(s.ui_requests.size(), 1u);
    EXPECT_EQ(jsonkit::to_string(s.ui_requests.back()), R"({"open":"pageSetup"})");
    EXPECT_EQ(page_run(s, "layout.section"), untouched);

    // A row has either an error or a check. The loop leaves a refused row before `check` is
    // called, so that pointer may be null there and must be set in the others.
    struct Case {
        const char* patch;
        const char* error;  // part of the refusal's text; nullptr: accepted
        SectionCheck check;
    };
    const Case cases[] = {
        {R"({"pageW": 2000, "pageH": 1000, "landscape": false})", nullptr,
         [](const auto& p) {
             // The width is held at 1584, and since it is still larger than the height of 1000 the
             // page counts as landscape, whatever flag was sent.
             EXPECT_EQ(p.page_w, 1584);
             EXPECT_EQ(p.page_h, 1000);
             EXPECT_TRUE(p.landscape);
         }},
        {R"({"pageW": 700, "pageH": 700, "landscape": true})", nullptr,
         [](const auto& p) { EXPECT_TRUE(p.landscape); }},  // a square page keeps what was sent
        {R"({"columns": {"count": 7, "space": 500, "widths": [[100, 10], [100, 400], [5, 0]]}})", nullptr,
         [](const auto& p) {
             // The list of widths decides the number of columns, so three entries override the
             // count of 7. Each value is held on its own: space 500 and 400 become 300, and a
             // width of 5 becomes 18.
             EXPECT_EQ(p.columns.count, 3u);
             EXPECT_EQ(p.columns.space, 300);
             ASSERT_EQ(p.columns.widths.size(), 3u);
             EXPECT_EQ(p.columns.widths[1], std::make_pair(100.0f, 300.0f));
             EXPECT_EQ(p.columns.widths[2].first, 18);
         }},
        {R"({"columns": {"count": 40, "widths": [[100, 10]]}})", nullptr,
         [](const auto& p) {
             // One width alone makes no set of unequal columns, so the list is dropped and the
             // count applies again, held at 12.
             EXPECT_TRUE(p.columns.widths.empty());
             EXPECT_EQ(p.columns.count, 12u);
         }},
        {R"({"columns": {"count": 0}})", nullptr, [](const auto& p) { EXPECT_EQ(p.columns.count, 1u); }},
        {R"({"lineNumbers": {"countBy": 0, "start": 99999}})", nullptr,
         [](const auto& p) {
             ASSERT_TRUE(p.line_numbers);
             EXPECT_EQ(p.line_numbers->count_by, 1u);
             EXPECT_EQ(p.line_numbers->start, 32767u);
         }},
        {R"({"header": -3, "footer": 5000, "gutter": -1})", nullptr,
         [](const auto& p) {
             EXPECT_EQ(p.header, 0);
             // The footer distance stops at 792, the height of this page, and negative distances
             // become 0.
             EXPECT_EQ(p.footer, 792);
             EXPECT_EQ(p.gutter, 0);
         }},
        {R"({"pageBorders": {"top": {"style": "single", "width": 10, "space": 40},
                             "left": {"style": "single", "width": 0.1, "space": -2}}})",
         nullptr,
         [](const auto& p) {
             ASSERT_TRUE(p.page_borders);
             const auto& b = p.page_borders->borders;
             ASSERT_TRUE(b.top && b.left);
             // Border widths are held between 0.25 and 6 pt and their space between 0 and 31, with
             // the two sides of this row reaching past opposite ends.
             EXPECT_EQ(b.top->width, 6);
             EXPECT_EQ(b.top->space, 31);
             EXPECT_EQ(b.left->width, 0.25f);
             EXPECT_EQ(b.left->space, 0);
         }},
        // 1e39 is finite as sent but no 32-bit float: the record's reader
        // refuses it before the finiteness checks could see it.
        {R"({"marginLeft": 1e39})", "invalid value", nullptr},
        {R"({"columns": {"widths": [[1e39, 0], [100, 0]]}})", "invalid value", nullptr},
        {R"({"pageW": "wide"})", "invalid", nullptr},
        {R"({"marginLeft": 300, "marginRight": 300})", "margins leave no room for text", nullptr},
        // The room asked for never exceeds the page: a 7.2 pt page without margins fits.
        {R"({"pageW": 5, "marginLeft": 0, "marginRight": 0})", nullptr,
         [](const auto& p) { EXPECT_EQ(p.page_w, 7.2f); }},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        // A new document for each row, so a change accepted in one row cannot affect the next.
        Session t(Document::from_text("a\nb"));
        const auto before = page_last(t);
        auto r = t.run("layout.pageSetup", edited_section(t, c.patch));
        if (c.error) {
            ASSERT_FALSE(r.ok()) << c.patch;
            // Searching backwards from position 0 can match only at the start, so this tests that
            // the text begins with the prefix.
            EXPECT_EQ(r.error().text().rfind("bad parameters: ", 0), 0u) << r.error().text();
            EXPECT_NE(r.error().text().find(c.error), std::string::npos) << r.error().text();
            EXPECT_EQ(page_last(t), before) << c.patch;
            continue;
        }
        ASSERT_TRUE(r.ok()) << c.patch << ": " << r.error().text();
        c.check(page_last(t));
        // The answer has to be the section as stored, after clamping, and not the record that was
        // sent, so it must equal what layout.section reads right after.
        EXPECT_EQ(jsonkit::to_string(r.value()), page_run(t, "layout.section")) << c.patch;
    }
}

TEST(PageCmds, PageSetupGivesEverySelectedSectionTheRecord) {
    Document d = Document::from_text("a\nb");
    // Section properties on a paragraph make it the last of its section. Paragraph 0 thus ends the
    // first section, and paragraph 1 falls under the document's last one.
    support::body_para(d, 0).section = scribola_doc::SectionProps{};
    Session s(std::move(d));
    s.selection = Selection{Pos::body(0, 0), Pos::body(1, 1)};
    // The record is read from the focus's section, yet it must be written to both sections the
    // selection touches.
    ASSERT_TRUE(s.run("layout.pageSetup", edited_section(s, R"({"marginTop": 100, "titlePage": true})")).ok());
    const auto secs = s.document.sections();
    ASSERT_EQ(secs.size(), 2u);
    for (const auto& [end, p] : secs) {
        EXPECT_EQ(p->margin_top, 100) << end;
        EXPECT_TRUE(p->title_page) << end;
    }
}

TEST(PageCmds, PlainSectionPropertiesFollowTheirValues) {
    struct Case {
        const char* args;
        const char* valign;
    };
    // "middle", "both" and "justified" are other spellings of the stored names. Anything else, be
    // it wrong case, an unknown word, a number or no value, gives "top" and no error.
    const Case aligns[] = {
        {R"({"value": "middle"})", "center"},     {R"({"value": "center"})", "center"},
        {R"({"value": "both"})", "justify"},      {R"({"value": "justify"})", "justify"},
        {R"({"value": "justified"})", "justify"}, {R"({"value": "bottom"})", "bottom"},
        {R"({"value": "Center"})", "top"},        {R"({"value": "bogus"})", "top"},
        {R"({"value": 1})", "top"},               {"{}", "top"},
    };
    Session s(Document::from_text("a"));
    for (const Case& c : aligns) {
        TEST_ROW(aligns, c);
        // Puts the property on a value other than "top" first, so a row expecting "top" passes
        // only if the command really wrote it.
        page_run(s, "layout.verticalAlign", R"({"value": "bottom"})");
        const std::string answer = page_run(s, "layout.verticalAlign", c.args);
        EXPECT_NE(answer.find(std::string(R"("valign":")") + c.valign + "\""), std::string::npos)
            << c.args << ": " << answer;
    }

    // Two sections, the focus's own (the first) off and the other on: a toggle
    // writes the negation of the caret's section to both.
    Document d = Document::from_text("a\nb");
    support::body_para(d, 0).section = scribola_doc::SectionProps{};
    d.last_section.mut().rtl = true;
    d.last_section.mut().title_page = true;
    Session two(std::move(d));
    // The selection runs backwards, from the second section to the first. The first is off, so a
    // toggle gives on for both; had the anchor or the last section decided, it would give off.
    two.selection = Selection{Pos::body(1, 1), Pos::body(0, 0)};  // the focus in the first
    using Props = scribola_doc::section::SectionProps;
    struct Toggle {
        const char* id;
        // A pointer to member lets one loop read a different flag of the section for each command.
        bool Props::*field;
    };
    const Toggle toggles[] = {{"layout.sectionRtl", &Props::rtl}, {"layout.differentFirstPage", &Props::title_page}};
    for (const Toggle& t : toggles) {
        TEST_ROW(toggles, t);
        // Fetches the sections again at each call, because the commands between the calls change
        // the document.
        const auto both = [&](bool v) {
            for (const auto& [end, p] : two.document.sections())
                EXPECT_EQ(p->*(t.field), v) << t.id << " section " << end;
        };
        page_run(two, t.id);
        both(true);
        page_run(two, t.id, R"({"value": "no"})");  // not a boolean: toggles
        both(false);
        page_run(two, t.id, R"({"value": true})");
        // Sent twice, since a second true must leave the flag on where a toggle would turn it off.
        page_run(two, t.id, R"({"value": true})");
        both(true);
    }

    // Reading the section changes nothing.
    const auto before = two.document.sections().front().second;
    // Copied by value, so that a change made in place by the read would show in the comparison
    // below.
    const Props copy = *before;
    const std::size_t steps = two.undo_stack.size();
    const std::string answer = page_run(two, "layout.section");
    EXPECT_NE(answer.find(R"("titlePage":true)"), std::string::npos) << answer;
    EXPECT_EQ(*two.document.sections().front().second, copy);
    EXPECT_EQ(two.undo_stack.size(), steps);
}
