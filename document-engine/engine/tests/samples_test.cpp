// The sample documents of File › New: what each one holds, that each
// survives the document form unchanged, and that a peer reads the handbook
// saved as a Word file.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "file_support.hpp"
#include "scribola_engine/date_picture.hpp"
#include "scribola_engine/session.hpp"
#include "support.hpp"
#include "test_peer/support.hpp"

namespace {

namespace fs = std::filesystem;
using scribola_doc::Document;
using scribola_doc::Paragraph;
using scribola_doc::PartKind;
using scribola_doc::StoryRef;
using scribola_engine::session::Session;
using support::J;

// A wrong index or a block that is not a paragraph fails the test but does not end it: the caller
// gets the shared empty paragraph and carries on. Otherwise the reference points into `d`, which
// must outlive it.
const Paragraph& para(const Document& d, std::size_t i) {
    static const Paragraph none;
    const Paragraph* p = i < d.body.size() ? d.body[i]->para() : nullptr;
    EXPECT_NE(p, nullptr) << "block " << i;
    return p ? *p : none;
}

// An unset style reads as an empty string, which is what the blank rows expect.
std::string style_of(const Paragraph& p) {
    return p.props.style ? *p.props.style : "";
}

// The document that "file.new" makes from the template.
Document made_from(std::string_view name) {
    Session s(Document::new_());
    // The name is pasted into the JSON unescaped, so it must hold no quotes or backslashes. A
    // failure is recorded with EXPECT, because ASSERT needs a function that returns void; the
    // caller then gets whatever document the session holds.
    auto r = s.run("file.new", J(std::string(R"({"template": ")") + std::string(name) + "\"}"));
    EXPECT_TRUE(r.ok()) << name << ": " << (r.ok() ? "" : r.error().text());
    return s.document;
}

std::size_t parts_of(const Document& d, PartKind kind) {
    std::size_t n = 0;
    for (const auto& [id, part] : d.parts)
        n += part.kind == kind;
    return n;
}

std::size_t tables_in(const Document& d) {
    std::size_t n = 0;
    for (const auto& b : d.body)
        n += b->is_table();
    return n;
}

// Looks at top-level blocks alone, so list items inside table cells are not counted.
std::size_t list_items_in(const Document& d) {
    std::size_t n = 0;
    for (const auto& b : d.body)
        if (const Paragraph* p = b->para())
            n += p->props.numbering.has_value();
    return n;
}

} // namespace

TEST(SampleDocuments, FileNewBuildsEachTemplateAndAnythingElseIsBlank) {
    struct Case {
        const char* args;
        std::size_t blocks, tables, list_items, headers, footers;
        const char* first_style;
        // Null means that the opening text is not compared, as for the resume.
        const char* first_text;
    };
    // Template names are matched exactly: `Sample` with a capital, the number 7 and a missing key
    // each give one empty paragraph and no error.
    const Case cases[] = {
        {R"({"template": "sample"})", 22, 1, 8, 1, 1, "Title", "The Open Studio Handbook"},
        {R"({"template": "letter"})", 15, 0, 0, 0, 0, "Title", "Your Name"},
        {R"({"template": "report"})", 11, 0, 0, 0, 0, "Title", "Report Title"},
        {R"({"template": "resume"})", 9, 0, 0, 0, 0, "Title", nullptr},
        {R"({"template": "blank"})", 1, 0, 0, 0, 0, "", ""},
        {R"({"template": "Sample"})", 1, 0, 0, 0, 0, "", ""},
        {R"({"template": 7})", 1, 0, 0, 0, 0, "", ""},
        {"{}", 1, 0, 0, 0, 0, "", ""},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        // Starting with text and a file path makes the reset visible: a new document must keep
        // neither.
        Session s(Document::from_text("Old text."));
        s.file_path = "/tmp/old.docx";
        auto r = s.run("file.new", J(c.args));
        ASSERT_TRUE(r.ok()) << c.args << ": " << r.error().text();
        const Document& d = s.document;
        EXPECT_EQ(d.body.size(), c.blocks) << c.args;
        EXPECT_EQ(tables_in(d), c.tables) << c.args;
        EXPECT_EQ(list_items_in(d), c.list_items) << c.args;
        EXPECT_EQ(parts_of(d, PartKind::Header), c.headers) << c.args;
        EXPECT_EQ(parts_of(d, PartKind::Footer), c.footers) << c.args;
        EXPECT_EQ(style_of(para(d, 0)), c.first_style) << c.args;
        if (c.first_text) {
            EXPECT_EQ(para(d, 0).text, c.first_text) << c.args;
        }
        EXPECT_FALSE(s.file_path.has_value()) << c.args;
        EXPECT_FALSE(s.modified) << c.args;
        EXPECT_EQ(d.last_section->page_w, 612) << c.args;
        EXPECT_EQ(d.last_section->page_h, 792) << c.args;
    }
}

TEST(SampleDocuments, HandbookListsTableHeaderAndFooter) {
    const Document d = made_from("sample");
    EXPECT_EQ(d.core->title, "The Open Studio Handbook");
    EXPECT_EQ(d.core->creator, "Scribola");

    // Two lists, every item at level 0: bullets in 8-11, numbers in 16-19.
    std::optional<std::uint32_t> bullets, numbers;
    // Indexes count from 0, so items 8 to 11 are blocks 7 to 10, and items 16 to 19 are blocks 15
    // to 18. What lies between is skipped, such as the table at 13, for which para() gives null.
    for (std::size_t i = 7; i <= 18; ++i) {
        const Paragraph* item = d.body[i]->para();
        if (!item || !item->props.numbering)
            continue;
        const Paragraph& p = *item;
        EXPECT_EQ(style_of(p), "ListParagraph") << i;
        EXPECT_EQ(p.props.numbering->level, 0) << i;
        // Block 12 divides the two lists. The first item on each side stores its list number and
        // later ones must match it, so a list broken into several numbers would fail.
        auto& list = i < 12 ? bullets : numbers;
        if (!list)
            list = p.props.numbering->num;
        EXPECT_EQ(p.props.numbering->num, *list) << i;
    }
    // The loop skips whatever is not a list item, so a document without lists would otherwise
    // reach the dereferences below.
    ASSERT_TRUE(bullets && numbers);
    EXPECT_NE(*bullets, *numbers);
    // In WordprocessingML the number 0 means that a paragraph has no list, so a real list must not
    // use it.
    EXPECT_NE(*bullets, 0u);
    EXPECT_NE(*numbers, 0u);
    EXPECT_TRUE(d.numbering->level(*bullets, 0).has_value());
    EXPECT_TRUE(d.numbering->level(*numbers, 0).has_value());
    // A bullet item: a bold lead, then plain text.
    const Paragraph& item = para(d, 7);
    EXPECT_EQ(item.text, "Clean as you go. Leave a table the way you would like to find it.");
    ASSERT_EQ(item.runs.size(), 2u);
    EXPECT_EQ(item.runs[0].props.bold, std::optional<bool>(true));
    EXPECT_TRUE(item.runs[1].props.is_empty());

    // The table: a header row of plain cells in the blue grid style.
    const auto* t = d.body[13]->table();
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->rows.size(), 5u);
    EXPECT_EQ(t->cols(), 4u);
    EXPECT_EQ(t->props.style, std::optional<std::string>("GridTable4AccentBlue"));
    EXPECT_TRUE(t->rows[0].props.header);
    EXPECT_FALSE(t->rows[1].props.header);
    const char* header[] = {"Equipment", "Location", "Steward", "Booking"};
    for (std::size_t c = 0; c < 4; ++c) {
        ASSERT_EQ(t->rows[0].cells[c].blocks.size(), 1u);
        const Paragraph* cell = t->rows[0].cells[c].blocks[0]->para();
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->text, header[c]);
        // The header cells carry no direct formatting, so their look is left to the table style
        // and the header flag.
        for (const auto& run : cell->runs)
            EXPECT_TRUE(run.props.is_empty()) << header[c];
    }

    // The link and the coloured stress.
    const Paragraph& membership = para(d, 20);
    ASSERT_GE(membership.runs.size(), 2u);
    EXPECT_EQ(membership.runs[1].props.bold, std::optional<bool>(true));
    ASSERT_TRUE(membership.runs[1].props.color.has_value());
    EXPECT_EQ(membership.runs[1].props.color->rgb.hex(), "156082");
    const Paragraph& questions = para(d, 21);
    ASSERT_EQ(questions.runs.size(), 3u);
    // The style gives the look and `link` the target. A run could have one without the other, so
    // both are checked.
    EXPECT_EQ(questions.runs[1].props.style, std::optional<std::string>("Hyperlink"));
    EXPECT_TRUE(questions.runs[1].props.link.has_value());

    // The footer came first and shows the page number; both are the section's defaults.
    const auto& sec = *d.last_section;
    ASSERT_TRUE(sec.footers.default_ && sec.headers.default_);
    EXPECT_LT(*sec.footers.default_, *sec.headers.default_);
    const Paragraph* footer = d.parts.at(*sec.footers.default_).blocks[0]->para();
    ASSERT_NE(footer, nullptr);
    EXPECT_EQ(style_of(*footer), "Footer");
    EXPECT_EQ(footer->props.align, std::optional(scribola_doc::props::Align::Center));
    ASSERT_EQ(footer->objects.size(), 1u);
    // The page number is an inline field, not typed text. `result` is its stored text, and the
    // peer test looks for the same 1 in the saved footer.
    const auto* page = footer->objects[0].as<scribola_doc::InlineObject::Field>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->instr, "PAGE");
    EXPECT_EQ(page->result, "1");
    const Paragraph* head = d.parts.at(*sec.headers.default_).blocks[0]->para();
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->text, "The Open Studio Handbook\t\tSpring edition");
    ASSERT_TRUE(head->props.borders.has_value() && head->props.borders->bottom.has_value());
    const auto& rule = *head->props.borders->bottom;
    EXPECT_EQ(rule.style, scribola_doc::props::BorderStyle::Single);
    // 0.5 has an exact binary form, so the floats can be compared for equality.
    EXPECT_EQ(rule.width, 0.5f);
    EXPECT_EQ(rule.space, 4);
    EXPECT_EQ(rule.color, std::optional(scribola_doc::props::Rgb{0xBF, 0xBF, 0xBF}));
}

TEST(SampleDocuments, LetterIsDatedTodayAndResumeDatesAreItalicAfterATab) {
    // The date is taken on both sides of the command, so a run that crosses midnight still matches
    // one of them.
    const std::string before = scribola_engine::cmd::insert::format_date("MMMM d, yyyy");
    const Document letter = made_from("letter");
    const std::string after = scribola_engine::cmd::insert::format_date("MMMM d, yyyy");
    const std::string dated = para(letter, 3).text;
    EXPECT_TRUE(dated == before || dated == after) << dated;
    // No leading zero on the day, the month spelled out.
    EXPECT_EQ(dated.find(" 0"), std::string::npos) << dated;
    // The cast keeps isupper defined for bytes above 127, which a signed char would pass as
    // negative. Even a short date such as `May 5, 2030` has 11 characters.
    EXPECT_TRUE(std::isupper(static_cast<unsigned char>(dated[0])) && dated.size() > 8) << dated;
    for (std::size_t i = 0; i < letter.body.size(); ++i)
        for (const auto& run : para(letter, i).runs)
            EXPECT_TRUE(run.props.is_empty()) << i;

    const Document resume = made_from("resume");
    std::size_t entries = 0;
    // Blocks 0 and 1 come before the entries. Of the 7 that remain of the resume's 9, 4 are
    // entries and 3 are headings.
    for (std::size_t i = 2; i < resume.body.size(); ++i) {
        const Paragraph& p = para(resume, i);
        if (style_of(p) == "Heading1")
            continue;
        ++entries;
        ASSERT_TRUE(p.props.tabs.has_value() && p.props.tabs->size() == 1) << i;
        EXPECT_EQ((*p.props.tabs)[0].pos, 468) << i;
        EXPECT_EQ((*p.props.tabs)[0].align, scribola_doc::props::TabAlign::Right) << i;
        const std::size_t tab = p.text.find('\t');
        // This entry has the tab stop and is counted, but its text has no tab to split at. rfind
        // with position 0 tests only the start of the text.
        if (p.text.rfind("Ink, gouache", 0) == 0) {
            EXPECT_EQ(tab, std::string::npos) << p.text;
            continue;
        }
        ASSERT_NE(tab, std::string::npos) << p.text;
        ASSERT_EQ(p.runs.size(), 2u) << p.text;
        // Run lengths and find() both count bytes, so equality means that the first run ends just
        // before the tab and the italic run begins with it. In a text of two letters, a tab and a
        // date, both values are 2.
        EXPECT_EQ(p.runs[0].len, tab) << p.text;
        EXPECT_EQ(p.runs[1].props.italic, std::optional<bool>(true)) << p.text;
    }
    EXPECT_EQ(entries, 4u);
    EXPECT_NE(para(resume, 3).text.find(" \xE2\x80\x93 present"), std::string::npos);
}

TEST(SampleDocuments, EachSurvivesTheDocumentFormUnchanged) {
    test_peer::TempDir dir("samples-form");
    for (const char* name : {"sample", "letter", "report", "resume"}) {
        Session s(Document::new_());
        ASSERT_TRUE(s.run("file.new", J(std::string(R"({"template": ")") + name + "\"}")).ok());
        // Copied before saving, so the comparison is with the document as it was built, even if
        // saving touches the session.
        const Document made = s.document;
        const fs::path path = dir.path() / (std::string(name) + ".json");
        auto saved = s.run("file.saveAs", file_support::path_args(path));
        ASSERT_TRUE(saved.ok()) << name << ": " << saved.error().text();
        Session back(Document::new_());
        auto opened = back.run("file.open", file_support::path_args(path));
        ASSERT_TRUE(opened.ok()) << name << ": " << opened.error().text();
        // Prints both texts when they differ; the checks below report just the template's name.
        EXPECT_EQ(back.document.plain_text(StoryRef::body()), made.plain_text(StoryRef::body()))
            << name;
        EXPECT_TRUE(back.document.body == made.body) << name;
        // Headers and footers live in `parts` and list definitions in `numbering`, so equal bodies
        // alone would not reveal their loss.
        EXPECT_TRUE(back.document.parts == made.parts) << name;
        EXPECT_TRUE(*back.document.numbering == *made.numbering) << name;
    }
}

TEST(PeerSampleDocuments, PythonDocxReadsTheHandbookSavedAsWord) {
    // A machine without the Python package skips the test instead of failing it.
    if (!test_peer::python("import docx", {}).ok)
        GTEST_SKIP() << "python3-docx reads the saved file";
    test_peer::TempDir dir("samples-peer");
    const fs::path path = dir.path() / "handbook.docx";
    Session s(Document::new_());
    ASSERT_TRUE(s.run("file.new", J(R"({"template": "sample"})")).ok());
    auto saved = s.run("file.saveAs", file_support::path_args(path));
    ASSERT_TRUE(saved.ok()) << saved.error().text();
    // python-docx leaves link text out of a paragraph's text: the link is read apart.
    auto read = test_peer::python(
        "import sys, docx\n"
        "from docx.oxml.ns import qn\n"
        "d = docx.Document(sys.argv[1])\n"
        "print('\\n'.join(p.text for p in d.paragraphs))\n"
        "last = d.paragraphs[-1]._p\n"
        "link = last.xpath('./w:hyperlink')[0]\n"
        "print('link:', ''.join(t.text for t in last.xpath('./w:hyperlink//w:t')),\n"
        "      d.part.rels[link.get(qn('r:id'))].target_ref)\n"
        "print('header:', repr(d.sections[0].header.paragraphs[0].text))\n"
        "print('footer:', d.sections[0].footer.paragraphs[0].text)\n"
        "print('table:', '|'.join(c.text for c in d.tables[0].rows[0].cells))\n",
        {path.string()});
    // The link's address is not in the paragraph itself: the script takes the relationship id from
    // the hyperlink and looks it up in the document part. It reads the last paragraph, so the link
    // has to stay in the handbook's final block.
    ASSERT_TRUE(read.ok) << read.out;
    // A newline at the end of a fragment pins the end of the line, so `footer: 1` does not match a
    // footer reading 12. The header is printed with repr, which shows a tab as a backslash and a
    // t, hence the doubled backslashes.
    for (const char* text : {"The Open Studio Handbook\n", "Why share a studio?\n",
                             "Clean as you go. Leave a table the way you would like to find it.\n",
                             "Start the kettle. This step is not optional.\n",
                             "link: Visit the community board https://",
                             "header: 'The Open Studio Handbook\\t\\tSpring edition'\n",
                             "footer: 1\n", "table: Equipment|Location|Steward|Booking\n"})
        EXPECT_NE(read.out.find(text), std::string::npos) << text << " in:\n" << read.out;
}
