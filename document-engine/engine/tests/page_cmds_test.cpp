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

std::string page_run(Session& s, std::string_view id, std::string_view args = "{}") {
    auto r = s.run(id, support::J(args));
    if (!r)
        return "error: " + r.error().text();
    return jsonkit::to_string(r.value());
}

const scribola_doc::section::SectionProps& page_last(const Session& s) {
    return *s.document.sections().back().second;
}

} // namespace

TEST(PageCmds, OrientationAndSizeKeepTheirPartners) {
    Session s(Document::from_text("a\nb"));
    auto& sp = s.document.last_section.mut();
    sp.margin_left = 90;
    sp.margin_right = 54;
    page_run(s, "layout.orientation", R"({"value": "landscape"})");
    EXPECT_EQ(page_last(s).page_w, 792);
    EXPECT_EQ(page_last(s).page_h, 612);
    EXPECT_EQ(page_last(s).margin_top, 90);
    EXPECT_EQ(page_last(s).margin_bottom, 54);
    EXPECT_EQ(page_last(s).margin_left, 72);
    page_run(s, "layout.orientation", R"({"value": "landscape"})");
    EXPECT_EQ(page_last(s).page_w, 792); // already there: untouched
    page_run(s, "layout.size", R"({"name": "a4"})");
    EXPECT_NEAR(page_last(s).page_w, 841.89f, 0.001f);
    EXPECT_NEAR(page_last(s).page_h, 595.28f, 0.001f);
    page_run(s, "layout.orientation");
    EXPECT_EQ(page_last(s).margin_left, 90); // turned back
    page_run(s, "layout.size", R"({"width": 2000, "height": 500})");
    EXPECT_EQ(page_last(s).page_w, 500);
    EXPECT_EQ(page_last(s).page_h, 1584);

    struct Case {
        const char* args;
        const char* error;
    };
    const Case refused[] = {
        {R"({"width": 612})", "bad parameters: `height` (number) is required"},
        {R"({"width": "612", "height": 792})", "bad parameters: `width` (number) is required"},
        {R"({"name": "Letterish"})", "bad parameters: unknown paper `Letterish`"},
        {R"({"width": 5, "height": 800})",
         "bad parameters: The margins don't fit on a page this size; make the margins smaller first."},
    };
    const auto before = page_last(s);
    for (const Case& c : refused) {
        TEST_ROW(refused, c);
        EXPECT_EQ(page_run(s, "layout.size", c.args), std::string("error: ") + c.error) << c.args;
    }
    EXPECT_EQ(page_last(s), before);
    EXPECT_EQ(page_run(s, "layout.margins", R"({"left": 300, "right": 300})"),
              "error: bad parameters: margins leave no room for text");
    EXPECT_EQ(page_run(s, "layout.margins", R"({"preset": "Normal"})"),
              "error: bad parameters: unknown preset `Normal`");
    page_run(s, "layout.margins", R"({"preset": "mirrored"})");
    EXPECT_TRUE(s.document.settings->mirror_margins);
    page_run(s, "layout.margins", R"({"top": -5})");
    EXPECT_EQ(page_last(s).margin_top, 0);
    EXPECT_TRUE(s.document.settings->mirror_margins);
}

TEST(PageCmds, ColumnsAreCheckedBeforeAnythingChanges) {
    Session s(Document::from_text("one two three\nfour"));
    struct Case {
        const char* args;
        const char* error;
    };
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
    EXPECT_EQ(s.document.body.size(), 2u);

    page_run(s, "layout.columns", R"({"count": 3, "space": 500})");
    EXPECT_EQ(page_last(s).columns.count, 3u);
    EXPECT_EQ(page_last(s).columns.space, 300);
    page_run(s, "layout.columns", R"({"preset": "left"})");
    ASSERT_EQ(page_last(s).columns.widths.size(), 2u);
    EXPECT_EQ(page_last(s).columns.widths[0], std::make_pair(144.0f, 36.0f));
    EXPECT_EQ(page_last(s).columns.widths[1], std::make_pair(288.0f, 0.0f));
    page_run(s, "layout.columns", R"({"widths": [[200, 20], [200, 50]]})");
    EXPECT_EQ(page_last(s).columns.space, 20);
    EXPECT_EQ(page_last(s).columns.widths[1], std::make_pair(200.0f, 0.0f));

    // Text selected inside one paragraph becomes a section of its own.
    s.selection = Selection{Pos::body(0, 4), Pos::body(0, 7)};
    page_run(s, "layout.columns", R"({"count": 2})");
    const auto secs = s.document.sections();
    ASSERT_EQ(secs.size(), 3u);
    EXPECT_EQ(secs[1].second->columns.count, 2u);
    EXPECT_EQ(secs[1].second->start, scribola_doc::section::SectionStart::Continuous);
    EXPECT_EQ(s.selected_text(), "two");
}

TEST(PageCmds, BreaksLineNumbersHyphenationAndGrid) {
    Session s(Document::from_text("ab\ncdef"));
    s.selection = Selection::caret(Pos::body(1, 2));
    EXPECT_EQ(page_run(s, "layout.break", R"({"kind": "NextPage"})"), "error: bad parameters: unknown break `NextPage`");
    page_run(s, "layout.break", R"({"kind": "nextPage"})");
    ASSERT_EQ(s.document.body.size(), 3u);
    EXPECT_EQ(s.selection.focus, Pos::body(2, 0));
    EXPECT_EQ(s.document.sections().size(), 2u);
    EXPECT_EQ(page_last(s).start, scribola_doc::section::SectionStart::NextPage);

    page_run(s, "layout.lineNumbers");
    ASSERT_TRUE(page_last(s).line_numbers);
    EXPECT_EQ(page_last(s).line_numbers->restart, scribola_doc::section::LineNumberRestart::Continuous);
    page_run(s, "layout.lineNumbers", R"({"start": 0, "countBy": 500})");
    EXPECT_EQ(page_last(s).line_numbers->start, 1u);
    EXPECT_EQ(page_last(s).line_numbers->count_by, 100u);
    EXPECT_EQ(page_run(s, "layout.lineNumbers", R"({"value": "Page"})"), "error: bad parameters: unknown value `Page`");
    page_run(s, "layout.lineNumbers", R"({"value": "none"})");
    EXPECT_FALSE(page_last(s).line_numbers);

    EXPECT_EQ(page_run(s, "layout.hyphenation", R"({"zone": 5000, "limit": 99999})"),
              R"({"value":false,"zone":1584.0,"caps":true,"limit":32767})");
    EXPECT_EQ(page_run(s, "layout.hyphenation"), R"({"value":true,"zone":1584.0,"caps":true,"limit":32767})");

    EXPECT_EQ(page_run(s, "layout.documentGrid"),
              R"({"type":"none","linePitch":18.0,"charSpace":0,"charPitch":12.0,"linesPerPage":36,"charsPerLine":39})");
    EXPECT_EQ(page_run(s, "layout.documentGrid", R"({"type": "Lines"})"),
              "error: bad parameters: unknown grid type `Lines`");
    page_run(s, "layout.documentGrid", R"({"linesPerPage": 0, "charSpace": -9999999})");
    EXPECT_EQ(page_last(s).doc_grid->line_pitch, 648);
    EXPECT_EQ(page_last(s).doc_grid->char_space, -6488064);
    page_run(s, "layout.textDirection");
    EXPECT_EQ(page_last(s).text_direction, scribola_doc::props::TextDirection::Down);
    EXPECT_EQ(page_run(s, "layout.textDirection", R"({"value": "vertical"})"),
              "error: bad parameters: unknown text direction `vertical`");
    page_run(s, "layout.differentOddEven");
    EXPECT_TRUE(s.document.settings->even_odd_headers);
    page_run(s, "layout.pageNumberFormat", R"({"format": "roman", "start": 250000})");
    EXPECT_EQ(page_last(s).page_num_format, scribola_doc::section::NumFormat::Decimal);
    EXPECT_EQ(page_last(s).page_num_start, 100000u);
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
    sp.page_w = 122;
    sp.margin_left = sp.margin_right = 10;
    const std::string found = page_run(s, "layout.manualHyphenation");
    EXPECT_NE(found.find(R"("word":"unbelievable")"), std::string::npos) << found;
    EXPECT_EQ(page_run(s, "layout.manualHyphenation", R"({"from": {"block": 0, "off": 10}})"), R"({"done":true})");
    EXPECT_EQ(page_run(s, "layout.manualHyphenation", R"({"from": 7})"), "error: bad parameters: bad `from`");
    Session short_words(Document::from_text("ab cd"));
    EXPECT_EQ(page_run(short_words, "layout.manualHyphenation"), R"({"done":true})");
}
