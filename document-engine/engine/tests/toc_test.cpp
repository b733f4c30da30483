// The table of contents: its switch utilities, the instruction built from the
// command's arguments, entry collection, and the commands on a real session
// whose page numbers come from the real page layout.
#include <cstdlib>
#include "test_peer/rows.hpp"
#include <filesystem>
#include <string>

#include <unistd.h>

#include "scribola_engine/page_layout.hpp"
#include "scribola_engine/references.hpp"
#include "scribola_layout/hit.hpp"
#include "scribola_layout/page.hpp"
#include "field_docs.hpp"
#include "script_support.hpp"

namespace toc_test {

using namespace scribola_engine;
using cmd::references::FieldCode;
using scribola_doc::Document;
using scribola_doc::InlineObject;
using scribola_doc::Paragraph;
using scribola_doc::Path;
using scribola_doc::Pos;
using scribola_doc::StoryRef;
using session::Session;
using support::J;
using field_docs::doc_of;
using field_docs::styled;

namespace {

// Page numbers follow from line breaks, and those from font metrics, so each test that reads
// numbers calls this before it builds its session.
void use_toc_fonts() { support::use_test_fonts("sevo-toc"); }

// Top-level paragraphs as "style:text", the TOC field's paragraph marked with its
// instruction in brackets, joined by " | ".
std::string toc_outline(const Document& d) {
    std::string out;
    for (std::size_t i = 0; i < d.body.size(); ++i) {
        if (i) out += " | ";
        const auto* p = d.body[i]->para();
        if (!p) {
            // A block that is not a paragraph, such as a table, shows as a bare T.
            out += "T";
            continue;
        }
        // A paragraph with no style has no prefix, so an empty unstyled one leaves nothing between
        // two separators, as in "5 |  | Heading1".
        if (p->props.style) out += *p->props.style + ":";
        std::string t;
        for (std::size_t k = 0; k < p->text.size(); ++k) {
            // Inline objects stand in the text as U+FFFC, which takes three bytes in UTF-8. The
            // loop walks bytes, so the whole character is compared here, and the same byte offset
            // finds the object.
            if (p->text.compare(k, 3, "\xEF\xBF\xBC") == 0) {
                const auto* o = p->object_at(k);
                // Only a simple field shows its instruction. Other objects become "#", so a
                // heading wrapped in its two bookmark ends reads "#Chapter 1#", and a leftover
                // FieldStart could not pass for a finished table.
                if (const auto* f = o ? o->as<InlineObject::Field>() : nullptr) t += "[" + f->instr + "]";
                else t += "#";
                // Together with the loop's own increment this steps over all three bytes of the
                // object character.
                k += 2;
            } else {
                // A tab is written out as a backslash and a t, so that the raw string literals in
                // the expectations can hold it.
                t += p->text[k] == '\t' ? std::string("\\t") : std::string(1, p->text[k]);
            }
        }
        out += t;
    }
    return out;
}

using TocRange = std::optional<std::pair<std::uint8_t, std::uint8_t>>;

TEST(TocSwitches, LevelRangesAndUtilities) {
    using cmd::references::level_range;
    // Reversed bounds are swapped and bounds outside 1 to 9 are clamped, so "3-1" gives 1 to 3 and
    // "0-12" gives 1 to 9. Spaces, a plus sign and trailing text are tolerated. An open range, a
    // leading minus or a number as large as 300 gives no range at all.
    const std::pair<const char*, TocRange> cases[] = {
        {"1-3", std::pair<std::uint8_t, std::uint8_t>(1, 3)}, {"3-1", std::pair<std::uint8_t, std::uint8_t>(1, 3)},
        {"2", std::pair<std::uint8_t, std::uint8_t>(2, 2)},   {"0-12", std::pair<std::uint8_t, std::uint8_t>(1, 9)},
        {" +2 - 4 -x", std::pair<std::uint8_t, std::uint8_t>(2, 4)},
        {"1-", std::nullopt}, {"x", std::nullopt}, {"300", std::nullopt}, {"", std::nullopt}, {"-1", std::nullopt},
    };
    for (const auto& [t, want] : cases) EXPECT_EQ(level_range(t), want) << t;

    using cmd::references::omitted_page_levels;
    // A \n switch with no range, or with one that does not parse such as "1-", omits the page
    // numbers of all levels.
    const std::pair<std::uint8_t, std::uint8_t> all{1, 9}, two{2, 3};
    EXPECT_EQ(omitted_page_levels(FieldCode::parse(R"(TOC \n "2-3")")), two);
    EXPECT_EQ(omitted_page_levels(FieldCode::parse(R"(TOC \n "1-")")), all);
    EXPECT_EQ(omitted_page_levels(FieldCode::parse(R"(TOC \n)")), all);
    EXPECT_EQ(cmd::references::default_page_separator(), "\t");

    // The first paragraph has text and passes by its style alone; the second has no style and
    // passes because it is empty.
    Paragraph heading = styled("Contents", "TOCHeading"), empty, text = styled("x", "");
    EXPECT_TRUE(cmd::references::is_toc_heading_or_empty(heading));
    EXPECT_TRUE(cmd::references::is_toc_heading_or_empty(empty));
    EXPECT_FALSE(cmd::references::is_toc_heading_or_empty(text));

    using scribola_doc::props::TabLeader;
    Paragraph entry = styled("a", "TOC1");
    // The two stops have different leaders, so the result shows which one was read: Hyphen can
    // come only from the right-aligned stop at 400.
    entry.props.tabs = std::vector<scribola_doc::props::TabStop>{{10, {}, TabLeader::Dot}, {400, scribola_doc::props::TabAlign::Right, TabLeader::Hyphen}};
    Document d = doc_of({heading, entry, text});
    // The last index is included and the first is skipped as the table's heading. With 0 and 1 the
    // entry at 1 is read. With 1 and 2 that entry counts as the heading, the paragraph at 2 has no
    // tabs, and the result falls back to Dot, as it does for a table without entries.
    EXPECT_EQ(cmd::references::existing_toc_leader(d.body, 0, 1), TabLeader::Hyphen);
    EXPECT_EQ(cmd::references::existing_toc_leader(d.body, 0, 0), TabLeader::Dot);
    EXPECT_EQ(cmd::references::existing_toc_leader(d.body, 1, 2), TabLeader::Dot);
}

TEST(TocInstr, FromArguments) {
    // Levels 0 and 12 clamp to 1 and 9, 2.9 is cut to 2, and a negative or non-numeric value falls
    // back to 3. In styleLevels, quotes, commas and backslashes are removed from names because
    // they would break the quoted, comma-separated list. Integer levels are clamped (0 to 1, 40 to
    // 9), while 2.0, "3" and a blank name drop the pair. The last row's 70-character name is cut
    // to 64.
    const std::pair<const char*, const char*> cases[] = {
        {"{}", R"(TOC \o "1-3" \h \z \u)"},
        {"[1]", R"(TOC \o "1-3" \h \z \u)"},
        {R"({"levels": 0})", R"(TOC \o "1-1" \h \z \u)"},
        {R"({"levels": 12})", R"(TOC \o "1-9" \h \z \u)"},
        {R"({"levels": -2})", R"(TOC \o "1-3" \h \z \u)"},
        {R"({"levels": 2.9})", R"(TOC \o "1-2" \h \z \u)"},
        {R"({"levels": "5"})", R"(TOC \o "1-3" \h \z \u)"},
        {R"({"pageNumbers": false, "rightAlign": false, "levels": 4})", R"(TOC \o "1-4" \h \z \u \n "1-4")"},
        {R"({"rightAlign": false, "hyperlinks": false, "outlineLevels": false, "headingStyles": false})",
         R"(TOC \z \p " ")"},
        {R"({"tcFields": true, "levels": 2})", R"(TOC \o "1-2" \h \z \u \f \l "1-2")"},
        {R"({"styleLevels": {"My \"Odd\", \\Style": 2, "Zero": 0, "Float": 2.0, "Text": "3", "  ": 1, "Big": 40}})",
         R"(TOC \o "1-3" \h \z \u \t "My Odd Style,2,Zero,1,Big,9")"},
        {R"({"styleLevels": {"0123456789012345678901234567890123456789012345678901234567890123456789": 1}})",
         R"(TOC \o "1-3" \h \z \u \t "0123456789012345678901234567890123456789012345678901234567890123,1")"},
    };
    for (const auto& [args, want] : cases) EXPECT_EQ(cmd::references::toc_instr(J(args)), want) << args;
}

// One document serves all the instructions below. Its paragraphs are numbered from 0 in the order
// of the insert loop, and the expected strings refer to them by that number, so a new paragraph in
// the middle shifts every later expectation.
TEST(TocCollect, HeadingsOutlineLevelsStylePairsAndTcFields) {
    Document d = Document::new_();
    using Level = scribola_doc::Numbering::Level;
    // Levels 0 and 1 produce "1." and "1.1", which collected entries carry before their text,
    // followed by a tab.
    std::vector<Level> levels(9);
    levels[0].text = "%1.";
    levels[1].text = "%1.%2";
    const auto id = d.numbering.mut().try_add_levels(std::nullopt, levels);
    ASSERT_TRUE(id.ok());
    auto numbered = [&](const char* t, const char* style, std::uint8_t lvl) {
        Paragraph p = styled(t, style);
        p.props.numbering = scribola_doc::props::NumRef{*id, lvl};
        return p;
    };
    Paragraph body_only = styled("Hidden heading", "Heading1");
    // Outline levels count from 0, so 9 lies beyond the nine heading levels and marks body text in
    // spite of the Heading1 style.
    body_only.props.outline_level = 9;
    Paragraph own = styled("Own level", "");
    own.props.outline_level = 1;
    // Entry A goes in at the end first, and Entry B at the start then pushes it three bytes on,
    // from 4 to 7. That is why the entries are expected at 8.7 and 8.0, in text order and not in
    // the order of insertion.
    Paragraph tc = styled("text", "");
    (void)tc.insert_object(4, InlineObject(InlineObject::Field{R"(TC "Entry A" \l 2)", ""}), {});
    (void)tc.insert_object(0, InlineObject(InlineObject::Field{R"(TC "Entry B" \f x \l 0)", ""}), {});
    Paragraph paged = styled("\f\fPaged", "Heading3");
    // The body is emptied first so that the paragraphs added below start at index 0.
    d.body = {};
    for (auto p : {numbered("Intro", "Heading1", 0), numbered("Sub", "Heading2", 1), styled("   ", "Heading1"),
                   styled("Plain", ""), body_only, own, styled("Old entry", "TOC1"), styled("Quote", "Quote"), tc, paged})
        d.body.insert(d.body.size(), scribola_doc::para_block(std::move(p)));
    Session s(std::move(d));
    auto texts = [&](const char* instr) {
        std::string out;
        for (const auto& e : cmd::references::collect_toc_entries(s, FieldCode::parse(instr))) {
            if (!out.empty()) out += " | ";
            out += std::to_string(e.level + 1) + ":" + e.text + "@" + std::to_string(e.path.last()) + "." +
                   std::to_string(e.offset);
        }
        return out;
    };
    EXPECT_EQ(texts(R"(TOC \o "1-3" \u)"), "1:1.\tIntro@0.0 | 2:1.1\tSub@1.0 | 2:Own level@5.0 | 3:Paged@9.2");
    EXPECT_EQ(texts(R"(TOC \o "1-1")"), "1:1.\tIntro@0.0 | 1:Hidden heading@4.0");
    // Style names match whatever their case or spaces: "quote" finds Quote and "Heading 1" finds
    // Heading1. "Normal" has no level and adds nothing, and the old TOC1 entry stays out even
    // though the list names its style.
    EXPECT_EQ(texts(R"(TOC \t "quote,4,TOC1,1,Heading 1,2;Normal")"),
              "2:1.\tIntro@0.0 | 2:Hidden heading@4.0 | 4:Quote@7.0");
    EXPECT_EQ(texts(R"(TOC \t "Heading1,2" \u)"), "2:1.\tIntro@0.0 | 2:Hidden heading@4.0 | 2:Own level@5.0");
    // A bare \f takes TC fields of any identifier, and Entry B's level 0 is raised to 1.
    // Identifiers match without regard to case, so X finds x, and a TC field without one, like
    // Entry A, belongs to C.
    EXPECT_EQ(texts(R"(TOC \f)"), "1:Entry B@8.0 | 2:Entry A@8.7");
    EXPECT_EQ(texts(R"(TOC \f X)"), "1:Entry B@8.0");
    EXPECT_EQ(texts(R"(TOC \f C \l "2-9")"), "2:Entry A@8.7");

    const auto targets = cmd::references::heading_entries(s);
    ASSERT_EQ(targets.size(), 4u);
    EXPECT_EQ(targets[3], (cmd::references::HeadingEntry{"Paged", 9, 3, 2}));
}

// A document of headings each on its own page, after a title paragraph.
Document paged_headings(int n) {
    std::vector<Paragraph> paras{styled("Title", "")};
    for (int i = 0; i < n; ++i) {
        Paragraph h = styled("Chapter " + std::to_string(i + 1), i % 2 ? "Heading2" : "Heading1");
        h.props.page_break_before = true;
        paras.push_back(std::move(h));
        paras.push_back(styled("Some text.", ""));
    }
    return doc_of(std::move(paras));
}

TEST(TocCommands, PageNumbersEqualTheLaidOutPages) {
    use_toc_fonts();
    Session s(paged_headings(4));
    // Offset 5 is the end of "Title", so the table goes in after that paragraph without splitting
    // it.
    s.selection = session::Selection::caret(Pos::body(0, 5));
    ASSERT_TRUE(s.run("references.toc", J("{}")).ok());
    EXPECT_EQ(toc_outline(s.document),
              R"(Title | TOCHeading:Contents[TOC \o "1-3" \h \z \u] | TOC1:Chapter 1\t2 | TOC2:Chapter 2\t3 | )"
              R"(TOC1:Chapter 3\t4 | TOC2:Chapter 4\t5 |  | Heading1:#Chapter 1# | Some text. | Heading2:#Chapter 2# | )"
              R"(Some text. | Heading1:#Chapter 3# | Some text. | Heading2:#Chapter 4# | Some text.)");
    // Every number is the page the layout shows the heading on.
    const auto layout = s.layout();
    // The pages are reached through the layout, so the layout stays in a local variable for as
    // long as they are read.
    const auto* pages = session::pages_of(*layout);
    for (std::size_t k = 0; k < 4; ++k) {
        const auto* entry = s.document.body[2 + k]->para();
        // The title, the table's heading, four entries and an empty paragraph fill indexes 0 to 6,
        // so heading k is at 7 + 2k.
        const auto c = pages->caret_on(Pos::body(std::uint32_t(7 + 2 * k), 0), 0);
        ASSERT_TRUE(c);
        EXPECT_EQ(entry->text.substr(entry->text.rfind('\t') + 1), std::to_string(pages->pages[c->page].number));
        EXPECT_EQ(entry->runs.front().props.link, "#_Toc00000000" + std::to_string(k + 1));
        ASSERT_TRUE(entry->props.tabs);
        EXPECT_EQ(entry->props.tabs->back().align, scribola_doc::props::TabAlign::Right);
        EXPECT_EQ(entry->props.tabs->back().leader, scribola_doc::props::TabLeader::Dot);
    }
    // A longer table moves the headings a page on: the second pass sees it.
    for (int i = 0; i < 60; ++i) {
        Paragraph h = styled("More " + std::to_string(i), "Heading3");
        s.document.body.insert(s.document.body.size(), scribola_doc::para_block(std::move(h)));
    }
    ASSERT_TRUE(s.run("references.updateToc", J("{}")).ok());
    const auto after = s.layout();
    const auto* pg = session::pages_of(*after);
    // The pair holds the paragraph with the field and the last entry, both inclusive, so the
    // difference is the number of entries: 4 chapters plus 60 added headings.
    const auto [start, end] = *cmd::references::find_tocs(s.document);
    EXPECT_EQ(end - start, 64u);
    // An empty paragraph follows the table at end + 1, which puts the first heading at end + 2.
    const auto c = pg->caret_on(Pos::body(std::uint32_t(end + 2), 0), 0);
    const auto* first = s.document.body[start + 1]->para();
    EXPECT_EQ(first->text.substr(first->text.rfind('\t') + 1), std::to_string(pg->pages[c->page].number));
    // Chapter 1 was on page 2 before, so any other number shows that the longer table pushed it on
    // and that the entry followed.
    EXPECT_NE(first->text.substr(first->text.rfind('\t') + 1), "2");
    // The second update makes no new bookmarks.
    const auto marks = s.document.bookmarks().size();
    const std::string settled = toc_outline(s.document);
    ASSERT_TRUE(s.run("references.updateToc", J("{}")).ok());
    EXPECT_EQ(s.document.bookmarks().size(), marks);
    EXPECT_EQ(toc_outline(s.document), settled);
    // A renamed heading after a settled table: its entry follows.
    ASSERT_TRUE(s.document.insert_text(Pos::body(std::uint32_t(end + 2), 3), "New ", {}).ok());
    ASSERT_TRUE(s.run("references.updateToc", J("{}")).ok());
    const auto* renamed = s.document.body[start + 1]->para();
    EXPECT_EQ(renamed->text.substr(0, renamed->text.find('\t')), "New Chapter 1");
    EXPECT_EQ(*cmd::references::find_tocs(s.document), std::pair(start, end));
}

// Whether every entry's number is the page the session's layout shows its
// heading on (the headings are the "Heading" paragraphs after the table, in order).
::testing::AssertionResult numbers_match_pages(Session& s) {
    const auto found = cmd::references::find_tocs(s.document);
    if (!found) return ::testing::AssertionFailure() << "no table";
    const auto [start, end] = *found;
    std::vector<std::size_t> headings;
    // The prefix test takes Heading1 to Heading3 and passes over TOCHeading and the TOC entry
    // styles. Starting after the table keeps its own paragraphs out as well.
    for (std::size_t i = end + 1; i < s.document.body.size(); ++i)
        if (const auto* p = s.document.body[i]->para(); p && p->props.style && p->props.style->rfind("Heading", 0) == 0)
            headings.push_back(i);
    // Entries and headings are paired by position below, so unequal counts have to stop the check
    // before it reads past the table.
    if (headings.size() != end - start) return ::testing::AssertionFailure() << "entries " << end - start << " headings " << headings.size();
    const auto layout = s.layout();
    const auto* pages = session::pages_of(*layout);
    for (std::size_t k = 0; k < headings.size(); ++k) {
        const auto* entry = s.document.body[start + 1 + k]->para();
        const auto c = pages->caret_on(Pos::body(std::uint32_t(headings[k]), 0), 0);
        if (!c) return ::testing::AssertionFailure() << "heading " << k << " not laid out";
        const std::string shown = entry->text.substr(entry->text.rfind('\t') + 1);
        if (shown != std::to_string(pages->pages[c->page].number))
            return ::testing::AssertionFailure() << "entry " << k << " shows " << shown << ", heading on page "
                                                 << pages->pages[c->page].number;
    }
    return ::testing::AssertionSuccess();
}

TEST(TocCommands, EveryUpdateLaysOutWithoutTheEntriesThenWithThem) {
    use_toc_fonts();
    Document d = paged_headings(4);
    // Enough entries for the table to fill more than a page.
    for (int i = 0; i < 60; ++i) d.body.insert(d.body.size(), scribola_doc::para_block(styled("More " + std::to_string(i), "Heading3")));
    Session s(std::move(d));
    s.selection = session::Selection::caret(Pos::body(0, 5));
    ASSERT_TRUE(s.run("references.toc", J("{}")).ok());
    ASSERT_TRUE(numbers_match_pages(s));
    const auto [start, end] = *cmd::references::find_tocs(s.document);
    int layouts = 0;
    // The original service is copied before it is replaced. The wrapper counts a call and hands it
    // on to this copy, so the layouts themselves are unchanged.
    const auto inner = s.services.layout;
    s.services.layout = [&](const Document& doc, session::LayoutCache& cache, const session::LayoutOptions& o) {
        ++layouts;
        return inner(doc, cache, o);
    };
    // start is a structured binding, which not every compiler lets a lambda capture, so the lambda
    // gets a variable of its own. The value stays right because updates replace the entries below
    // the table's first paragraph.
    const auto entry_text = [&, start = start](std::size_t k) {
        const auto* p = s.document.body[start + 1 + k]->para();
        return p->text.substr(0, p->text.find('\t'));
    };
    // This index holds through the whole loop: the cases lengthen one heading but add none, so the
    // number of entries stays the same.
    const std::uint32_t first_heading = std::uint32_t(end + 2);
    std::string long_title;
    for (int i = 0; i < 1500; ++i) long_title += " word";
    const std::string cases[] = {
        "",
        "x",
        // The entry now takes more lines than a page holds: the table grows by
        // a page and every heading moves on.
        long_title,
    };
    std::string shown = "Chapter 1";
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        layouts = 0;
        // After the bookmark that starts the heading.
        ASSERT_TRUE(s.document.insert_text(Pos::body(first_heading, 5), c, {}).ok());
        // The insertions add up from case to case. Offset 5 in the heading is the three-byte
        // bookmark plus "Ch", which is offset 2 in the plain title: "x" gives "Chxapter 1", and
        // the long title then goes in before that x.
        shown.insert(2, c);
        ASSERT_TRUE(s.run("references.updateToc", J("{}")).ok());
        // Even the first case, which changes nothing, takes both passes. The count is checked
        // before numbers_match_pages, which asks for a layout itself.
        EXPECT_EQ(layouts, 2);
        EXPECT_EQ(entry_text(0), shown);
        EXPECT_TRUE(numbers_match_pages(s));
    }
    // Without page numbers no layout is read.
    layouts = 0;
    ASSERT_TRUE(s.run("references.toc", J(R"({"pageNumbers": false})")).ok());
    EXPECT_EQ(layouts, 0);
}

// An entry whose number wraps to a second line once it has two digits: the
// numbers come from a layout with the entries the first pass made, whatever
// numbers the table showed before.
TEST(TocCommands, PagesDoNotDependOnTheNumbersTheTableShowedBefore) {
    use_toc_fonts();
    std::vector<Paragraph> paras{styled("", ""), styled("Extra", "Heading1")};
    for (int i = 0; i < 8; ++i) {
        // The last heading is one unbroken 76-character word, wide enough that its entry holds a
        // one-digit page number on its line but not a two-digit one.
        Paragraph h = styled(i == 7 ? std::string(76, 'x') : "Chapter " + std::to_string(i + 1), "Heading1");
        h.props.page_break_before = true;
        paras.push_back(std::move(h));
    }
    Document d = doc_of(std::move(paras));
    // A face every font set the tests use has: the test stands on its metrics.
    d.styles.mut().default_chr.font = "Liberation Sans";
    // Low pages let a single extra line in the table decide whether it spills onto a second page:
    // 320 less the two margins leaves 280 for text.
    d.last_section.mut().page_h = 320;
    d.last_section.mut().margin_top = 20;
    d.last_section.mut().margin_bottom = 20;
    Session s(std::move(d));
    const auto numbers = [&] {
        std::string out;
        const auto [start, end] = *cmd::references::find_tocs(s.document);
        for (auto i = start + 1; i <= end; ++i) {
            const auto& t = s.document.body[i]->para()->text;
            out += t.substr(t.rfind('\t') + 1) + " ";
        }
        return out;
    };
    s.selection = session::Selection::caret(Pos::body(0, 0));
    script::run(s, {{.id = "references.toc", .args = R"({"hyperlinks": false})"}});
    // "Extra" lands on page 2 and the eight chapters follow on pages 3 to 10.
    EXPECT_EQ(numbers(), "2 3 4 5 6 7 8 9 10 ");
    // "Extra" is pushed to the second page, the long entry shows 10 on two lines.
    // "Extra" leaves the table: without it the entries fit the first page when
    // the long one shows 9 on one line, and the chapters start on page 2.
    const auto [start, end] = *cmd::references::find_tocs(s.document);
    // The empty paragraph that held the caret now stands at end + 1, so "Extra" is at end + 2.
    s.selection = session::Selection::caret(Pos::body(std::uint32_t(end + 2), 0));
    script::run(s, {{.id = "references.addText", .args = R"({"level": 0})"}, {.id = "references.updateToc"}});
    EXPECT_EQ(numbers(), "2 3 4 5 6 7 8 9 ");
    script::run(s, {{.id = "references.updateToc"}});
    // The first update started from a table whose long entry showed 10, this one from a table
    // where it shows 9. Equal lists mean the old numbers had no influence.
    EXPECT_EQ(numbers(), "2 3 4 5 6 7 8 9 ");
}

TEST(TocCommands, ScriptInsertReplaceUpdateRemove) {
    use_toc_fonts();
    Document d = doc_of({styled("ab", ""), styled("Head", "Heading1"), styled("", "")});
    Session s(std::move(d));
    s.selection = session::Selection::caret(Pos::body(0, 1));
    script::run(s,
                {
                    // A caret inside text splits the paragraph; the table goes between the parts.
                    {.id = "references.toc",
                     .args = R"({"hyperlinks": false, "rightAlign": false, "title": ""})"},
                });
    EXPECT_EQ(toc_outline(s.document),
              R"(a | TOCHeading:[TOC \o "1-3" \z \u \p " "] | TOC1:Head 1 | b | Heading1:Head | )");
    // With a plain space as separator the entries need no tab stop.
    EXPECT_FALSE(s.document.body[2]->para()->props.tabs);
    // Non-empty arguments replace the table where it stands, leaving the selection alone.
    s.selection = session::Selection::caret(Pos::body(3, 1));
    script::run(s, {
                       {.id = "references.toc",
                        .args = R"({"pageNumbers": false, "hyperlinks": false})",
                        .sel = "1:0"},
                   });
    // The title was not given this time, so the default "Contents" replaces the empty one: a
    // replacement does not keep the old title.
    EXPECT_EQ(
        toc_outline(s.document),
        R"(a | TOCHeading:Contents[TOC \o "1-3" \z \u \n "1-3"] | TOC1:Head | b | Heading1:Head | )");
    s.selection = session::Selection::caret(Pos::body(4, 0));
    script::run(s, {
                       {.id = "references.addText", .args = R"({"level": 0})"},
                       {.id = "references.updateToc"},
                   });
    // Body text (level 0) is not listed although its style is a heading style.
    EXPECT_EQ(toc_outline(s.document), R"(a | TOCHeading:Contents[TOC \o "1-3" \z \u \n "1-3"] | b | Heading1:Head | )");
    // The table has lost its only entry, so the heading moved up from index 4 to 3.
    s.selection = session::Selection::caret(Pos::body(3, 0));
    script::run(s, {
                       {.id = "references.addText", .args = R"({"level": 2.5})"},
                       {.id = "references.updateToc"},
                   });
    // Level 2.5 is cut to 2. The entry becomes TOC2 while the paragraph keeps its Heading1 style,
    // because the level set by addText is the one that counts.
    EXPECT_EQ(
        toc_outline(s.document),
        R"(a | TOCHeading:Contents[TOC \o "1-3" \z \u \n "1-3"] | TOC2:Head | b | Heading1:Head | )");
    script::run(s, {
                       {.id = "references.removeToc"},
                       {.id = "references.removeToc"},
                       {.id = "references.updateToc"},
                   });
    // With the table gone, the second removeToc and the updateToc leave the text as it is.
    EXPECT_EQ(toc_outline(s.document), "a | b | Heading1:Head | ");
}

TEST(TocCommands, EmptyCaretParagraphStaysAfterAndPlacesOutsideBodyFail) {
    use_toc_fonts();
    Document d = doc_of({styled("Head", "Heading1"), styled("", "")});
    d.body.insert(2, scribola_doc::table_block(scribola_doc::Table::new_(1, 1, 200)));
    Session s(std::move(d));
    s.selection = session::Selection::caret(Pos::body(1, 0));
    ASSERT_TRUE(s.run("references.toc", J(R"({"tabLeader": "middleDot"})")).ok());
    EXPECT_EQ(toc_outline(s.document),
              R"(Heading1:#Head# | TOCHeading:Contents[TOC \o "1-3" \h \z \u] | TOC1:Head\t1 |  | T | )");
    // The leader is not part of the instruction. It exists only in the tab stops of the entries,
    // so a rebuild has to read it from there before replacing them.
    EXPECT_EQ(s.document.body[2]->para()->props.tabs->back().leader, scribola_doc::props::TabLeader::MiddleDot);
    // "{}" keeps the leader the table has.
    ASSERT_TRUE(s.run("references.toc", J("{}")).ok());
    EXPECT_EQ(s.document.body[2]->para()->props.tabs->back().leader, scribola_doc::props::TabLeader::MiddleDot);

    Session t(doc_of({styled("x", "")}));
    t.document.body.insert(1, scribola_doc::table_block(scribola_doc::Table::new_(1, 1, 200)));
    // The path leads through block 1, row 0 and cell 0 to the first paragraph inside the table.
    t.selection = session::Selection::caret(Pos{StoryRef::body(), Path{1, 0, 0, 0}, 0});
    // A full copy taken before the command lets the last check show that the refusal left the
    // content untouched.
    const auto before = t.document;
    auto r = t.run("references.toc", J("{}"));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), "a table of contents goes in the main text");
    EXPECT_TRUE(t.document.same_content(before));
}

TEST(TocCommands, ComplexTocBecomesSimple) {
    use_toc_fonts();
    Paragraph start = styled("", "TOCHeading");
    (void)start.insert_text(0, "Contents", {});
    (void)start.insert_object(8, InlineObject(InlineObject::FieldStart{R"( TOC \o "1-2" )"}), {});
    // The field runs from the end of the heading paragraph to the end of this old entry, so it
    // spans two paragraphs, which a simple field does not.
    Paragraph old = styled("Old 3", "TOC1");
    (void)old.insert_object(5, InlineObject(InlineObject::FieldEnd{}), {});
    Document d = doc_of({start, old, styled("H", "Heading2")});
    Session s(std::move(d));
    ASSERT_TRUE(s.run("references.updateToc", J("{}")).ok());
    // The brackets show a simple Field, with the spaces around the instruction trimmed. Without \h
    // the heading gets no bookmark, hence "H" and not "#H#".
    EXPECT_EQ(toc_outline(s.document), R"(TOCHeading:Contents[TOC \o "1-2"] | TOC2:H\t1 | Heading2:H)");
}

// The simple field that replaces a complex one takes the formatting of the run
// holding the field's start, not of the text before it.
TEST(TocCommands, ComplexTocTakesTheFormattingAtItsStart) {
    use_toc_fonts();
    // "Intro " is plain and only the field's start is bold, so the two possible sources of
    // formatting can be told apart. The paragraph has no TOCHeading style, so the table is
    // recognised by its field.
    Paragraph start = styled("", "");
    (void)start.insert_text(0, "Intro ", {});
    scribola_doc::props::CharProps bold;
    bold.bold = true;
    (void)start.insert_object(6, InlineObject(InlineObject::FieldStart{R"( TOC \o "1-2" \p " " )"}), bold);
    Paragraph old = styled("Old 3", "TOC1");
    (void)old.insert_object(5, InlineObject(InlineObject::FieldEnd{}), {});
    Session s(doc_of({start, old, styled("H", "Heading2")}));
    script::run(s, {
                       {.id = "references.updateToc",
                        .doc = R"(Intro <{"bold":true}>«TOC \o "1-2" \p " "=»</> | {"style":"TOC2"}H 1 | )"
                               R"({"style":"Heading2"}H)"},
                   });
}

} // namespace

} // namespace toc_test
