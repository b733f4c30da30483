// The editing road: LibreOffice makes a .docx from a committed flat ODF
// document (three heading levels, a list, a table, two sections) and
// python-docx writes a second one; each is opened, goes through the editing
// and formatting commands and is saved, and python-docx and LibreOffice read
// the changes back. Both peers run as black boxes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "file_support.hpp"
#include "jsonkit/write.hpp"
#include "scribola_engine/session.hpp"
#include "support.hpp"
#include "test_peer/support.hpp"

namespace editing_road {

namespace fs = std::filesystem;
using scribola_doc::Document;
using scribola_doc::Pos;
using scribola_engine::session::Selection;
using scribola_engine::session::Session;

// Runs one command and hands back its result. A refused command is recorded as a failure with its
// id, arguments and error text, but the road goes on with a null value; EXPECT is needed here
// because the fatal ASSERT macros work only in functions that return void.
jsonkit::Value ok(Session& s, std::string_view id, std::string_view args = "{}") {
    auto r = s.run(id, support::J(args));
    EXPECT_TRUE(r.ok()) << id << " " << args << ": " << (r.ok() ? "" : r.error().text());
    return r.ok() ? r.value() : jsonkit::Value();
}

// The top-level body paragraph whose text starts with `start`.
std::uint32_t block_of(const Session& s, std::string_view start) {
    // Asking rfind to search at position 0 makes it a plain prefix test. The index counts every
    // block of the body, so a table is skipped as a match but still takes a number, and the result
    // can go straight into a body position.
    for (std::uint32_t i = 0; i < s.document.body.size(); ++i)
        if (const auto* p = s.document.body[i]->para(); p && p->text.rfind(start, 0) == 0)
            return i;
    // The failure is not fatal: the caller receives block 0 and the steps after it run on the
    // first block, so the first reported failure is the one to read.
    ADD_FAILURE() << "no paragraph starts with " << start;
    return 0;
}

// Sets the selection directly, without running a command. Offsets count bytes of the paragraph's
// text, which is why callers may pass std::string sizes.
void caret(Session& s, std::uint32_t block, std::size_t off) {
    s.selection = Selection::caret(Pos::body(block, off));
}

// The anchor is `from` and the focus is `to`, so the caret end of the selection lies at `to`.
void select(Session& s, std::uint32_t block, std::size_t from, std::size_t to) {
    s.selection = Selection{Pos::body(block, from), Pos::body(block, to)};
}

// The commands of the road, on a document that has the fixture's paragraphs.
void edit_report(Session& s) {
    // The style set first: it restores the built-in styles the later steps change.
    ok(s, "design.styleSet", R"({"name": "basic"})");
    // Puts the caret in the paragraph about to change; edit.goBack must return to this block after
    // the jump below.
    caret(s, block_of(s, "beta alpha"), 0);
    // The two groups trade places: "beta alpha rose" becomes "alpha beta rose", and one match is
    // counted. The raw string needs its own ~ delimiter because the pattern contains a parenthesis
    // followed by a quote, which would end a plain raw string early.
    EXPECT_EQ(jsonkit::to_string(ok(s, "edit.replaceAll",
                                    R"~({"text": "(beta) (alpha)", "with": "\\2 \\1", "wildcards": true})~")),
              R"({"replaced":1})");
    // The paragraph no longer starts with its old words, so it is looked up again by the new ones.
    // This index is used once more for the italic step.
    const std::uint32_t swapped = block_of(s, "alpha beta");
    // The command counts paragraphs from 1 while paths count from 0, so paragraph 1 is path {0}.
    ok(s, "edit.goto", R"({"paragraph": 1})");
    EXPECT_EQ(s.selection.focus.path, scribola_doc::Path{0});
    ok(s, "edit.goBack");
    EXPECT_EQ(s.selection.focus.path, scribola_doc::Path{swapped});

    const std::uint32_t last = block_of(s, "Last line.");
    caret(s, last, std::string("Last line.").size());
    // Code 0233 is decimal 233, U+00E9. The letter is appended, so the paragraph still starts with
    // "Last line." and the later lookup finds it.
    EXPECT_EQ(ok(s, "text.typeCode", R"({"code": "0233"})").get("char")->get_string(), "é");

    const std::uint32_t cherry = block_of(s, "cherry");
    // The block selection takes offsets 0 to 3 of three neighbouring paragraphs, and the copy
    // joins the pieces with line breaks. The expected "che", "app", "ban" depends on the unsorted
    // order, so this has to come before para.sort.
    ok(s, "select.column",
       R"({"anchor": {"block": )" + std::to_string(cherry) + R"(, "off": 0}, "focus": {"block": )" +
           std::to_string(cherry + 2) + R"(, "off": 3}})");
    ok(s, "edit.copy");
    EXPECT_EQ(s.clipboard_text, "che\napp\nban");

    const std::uint32_t summary = block_of(s, "The bold summary");
    // In "The bold summary" the bold word covers offsets 4 to 8, so offset 5 picks up bold. The
    // range 9 to 16 selected next is exactly "summary".
    caret(s, summary, 5);
    EXPECT_EQ(jsonkit::to_string(ok(s, "edit.formatPainter")), R"({"active":true})");
    select(s, summary, 9, 16);
    ok(s, "edit.pasteFormat");

    const std::uint32_t quiet = block_of(s, "quiet words");
    caret(s, quiet, 0);
    EXPECT_EQ(ok(s, "edit.pasteSpecial", R"({"as": "text", "text": "Pasted plain. "})").get("pastedAs")->get_string(),
              "text");
    // The pasted text is 14 bytes long and moved "quiet" to offsets 14 to 19. Upper case on that
    // range gives "QUIET words", the text both read-back scripts look for.
    select(s, quiet, std::string("Pasted plain. ").size(), std::string("Pasted plain. quiet").size());
    ok(s, "format.changeCase", R"({"mode": "upper"})");

    // Offset 6 is the end of "banana", so the selection covers the three list words whole. Sorting
    // reorders them within the same three blocks: no index outside changes, but `cherry` now
    // points at "apple".
    s.selection = Selection{Pos::body(cherry, 0), Pos::body(cherry + 2, 6)};
    ok(s, "para.sort");

    ok(s, "view.outline");
    // Demoting "Regions" takes it from level 2 to level 3, which python-docx later reads as
    // Heading 3. It then has the same level as "Details".
    caret(s, block_of(s, "Regions"), 0);
    ok(s, "outline.demote");
    ok(s, "outline.collapse", R"({"block": 0})");
    const auto outline = ok(s, "outline.state");
    // In the python-docx document blocks 2 and 6 are "Regions" and "Details", both at level 3 by
    // now. Collapsing block 0 folds these deepest headings first and does not list block 0 itself.
    EXPECT_EQ(jsonkit::to_string(*outline.get("collapsed")), "[2,6]");
    ok(s, "view.printLayout");

    caret(s, 0, 0);
    ok(s, "list.multilevelPreset", R"({"preset": "headings"})");
    // Italic is first set directly on the whole paragraph and then moved into its style by
    // styles.updateToMatch. Afterwards the character inspection must list no direct formatting,
    // and Normal itself must be italic.
    select(s, swapped, 0, s.document.body[swapped]->para()->text.size());
    ok(s, "format.italic");
    caret(s, swapped, 3);
    ok(s, "styles.updateToMatch");
    const auto inspected = ok(s, "styles.inspect");
    EXPECT_EQ(jsonkit::to_string(*inspected.get("character")->get("direct")), "[]");

    const std::uint32_t closing = block_of(s, "Last line.");
    caret(s, closing, 0);
    // The position is in points: 144 pt is two inches and is read back from the .docx as 2880
    // twentieths of a point.
    ok(s, "para.tabs", R"({"set": [{"pos": 144, "align": "center"}]})");
    ok(s, "para.borders", R"({"kind": "bottom"})");
    // The caret stands in the last paragraph, so the page commands act on the last section, the
    // one checked below. A4 is set upright first; landscape then exchanges width and height.
    ok(s, "layout.size", R"({"name": "A4"})");
    ok(s, "layout.orientation", R"({"value": "landscape"})");
    ok(s, "layout.columns", R"({"count": 2, "apply": "section"})");
    ok(s, "layout.lineNumbers");
    EXPECT_EQ(ok(s, "layout.documentGrid", R"({"linesPerPage": 30})").get("linesPerPage")->get_number().u64(), 30u);
    ok(s, "design.pageColor", R"({"color": "FFF2CC"})");
    // The argument is a percentage and the answer a factor, so 150 comes back as 1.5.
    EXPECT_EQ(jsonkit::to_string(ok(s, "view.zoom", R"({"value": 150})")), R"({"zoom":1.5,"fit":""})");
    // The model holds every change the save is to carry.
    const auto& sect = *s.document.sections().back().second;
    // A4 is 297 by 210 mm, or 841.89 by 595.28 points, with the long side as the width after the
    // turn to landscape.
    EXPECT_NEAR(sect.page_w, 841.89f, 0.01f);
    EXPECT_NEAR(sect.page_h, 595.28f, 0.01f);
    EXPECT_TRUE(sect.landscape);
    EXPECT_EQ(sect.columns.count, 2u);
    EXPECT_TRUE(sect.line_numbers.has_value());
    // ASSERT guards the optional values read after it. A failure leaves edit_report but not the
    // calling test, which still saves the document and reads it back.
    ASSERT_TRUE(sect.doc_grid.has_value());
    EXPECT_EQ(s.document.settings->page_color, scribola_doc::props::Rgb::parse("FFF2CC"));
    EXPECT_EQ(s.document.styles->get("Normal")->chr.italic, true);
    ASSERT_TRUE(s.document.styles->get("Heading1")->para.numbering.has_value());
    const auto* closing_para = s.document.body[closing]->para();
    ASSERT_TRUE(closing_para->props.tabs.has_value());
    EXPECT_EQ(closing_para->props.tabs->size(), 1u);
    EXPECT_TRUE(closing_para->props.borders && closing_para->props.borders->bottom);
    caret(s, 0, 0);
    const auto list = ok(s, "list.get");
    // Index 2 is the third list level. Its pattern joins the numbers of three levels, as in 1.2.3,
    // which shows that the preset reached the headings.
    EXPECT_EQ(list.get("levels")->get(2)->get("text")->get_string(), "%1.%2.%3");
    // Collapsed headings and the view state outlast edits.
    EXPECT_EQ(jsonkit::to_string(*ok(s, "outline.state").get("collapsed")), "[2,6]");
    EXPECT_EQ(ok(s, "view.state").get("zoom")->get_number().f64(), 1.5);
}

// What python-docx reads of a saved road document, one fact per line; a
// part the save lacks (styles, paragraph or section properties) is named
// "absent".
constexpr const char* READ_BACK = R"PY(
import sys, zipfile, docx
from docx.oxml.ns import qn
d = docx.Document(sys.argv[1])
parts = zipfile.ZipFile(sys.argv[1]).namelist()
paras = [p.text for p in d.paragraphs]
print('swapped', any(t.startswith('alpha beta rose') for t in paras))
i = paras.index('apple')
print('sorted', paras[i:i + 3] == ['apple', 'banana', 'cherry'])
print('upper', any('QUIET words' in t for t in paras))
print('code', any(t == 'Last line.\u00e9' for t in paras))
bg = d.element.find(qn('w:background'))
print('page colour', bg.get(qn('w:color')) if bg is not None else None)
if 'word/styles.xml' not in parts:
    print('styles absent')
else:
    print('regions', [p.style.name for p in d.paragraphs if p.text == 'Regions'])
    print('normal italic', d.styles['Normal'].font.italic)
    h1 = d.styles['Heading 1'].element.find(qn('w:pPr'))
    print('heading numbered', h1 is not None and h1.find(qn('w:numPr')) is not None)
last = [p for p in d.paragraphs if p.text.startswith('Last line.')][0]
ppr = last._p.pPr
if ppr is None or len(ppr) == 0:
    print('paragraph properties absent')
else:
    tabs = ppr.find(qn('w:tabs'))
    print('tabs', [(t.get(qn('w:val')), t.get(qn('w:pos'))) for t in tabs] if tabs is not None else None)
    bdr = ppr.find(qn('w:pBdr'))
    print('border', bdr is not None and bdr.find(qn('w:bottom')) is not None)
s = d.sections[-1]
if s._sectPr.find(qn('w:pgSz')) is None:
    print('sections absent')
else:
    print('size', round(s.page_width.pt), round(s.page_height.pt), s.orientation == docx.enum.section.WD_ORIENT.LANDSCAPE)
    cols = s._sectPr.find(qn('w:cols'))
    print('columns', cols.get(qn('w:num')) if cols is not None else None)
    print('line numbers', s._sectPr.find(qn('w:lnNumType')) is not None)
)PY";

// What LibreOffice's own .odt of a saved road document says, one fact per line.
constexpr const char* READ_ODT = R"PY(
import sys, zipfile, re
z = zipfile.ZipFile(sys.argv[1])
styles = z.read('styles.xml').decode()
content = z.read('content.xml').decode()
both = styles + content
print('sorted', content.find('>apple<') < content.find('>banana<') < content.find('>cherry<'))
print('swapped', 'alpha beta rose' in content)
print('upper', 'QUIET words' in content)
print('landscape', 'style:print-orientation="landscape"' in both)
print('a4', bool(re.search(r'fo:page-width="(29\.7\d*cm|11\.69\d*in|841\.\d*pt)"', both)))
print('columns', 'fo:column-count="2"' in both)
# The configuration's text:number-lines defaults to true: the office
# suite writes it only as "false" when line numbering is off.
conf = re.search(r'<text:linenumbering-configuration[^>]*>', styles)
print('line numbering', bool(conf) and 'text:number-lines="false"' not in conf.group(0))
print('heading list', 'text:outline-style' in styles or 'text:list-style' in styles)
print('tab stop', bool(re.search(r'<style:tab-stop[^>]*style:type="center"', both)))
print('border', bool(re.search(r'fo:border-bottom="(?!none)', both)))
print('page colour', 'fo:background-color="#fff2cc"' in styles.lower())
normal = re.search(r'<style:style style:name="Standard".*?</style:style>', styles, re.S)
print('normal italic', bool(normal) and 'fo:font-style="italic"' in normal.group(0))
)PY";

// The facts of one group; a save that lacks the group fails them all.
void expect_facts(const std::string& out, std::string_view group, std::initializer_list<const char*> facts,
                  const std::string& where) {
    // Names a missing group once and clearly before its single facts fail. The script never prints
    // "text absent", so for the group "text" only the facts themselves count.
    EXPECT_EQ(out.find(std::string(group) + " absent"), std::string::npos)
        << where << ": the save carries no " << group << "\n" << out;
    for (const char* fact : facts)
        EXPECT_NE(out.find(fact), std::string::npos) << where << ": " << fact << " in\n" << out;
}

} // namespace editing_road

// Both documents take the same edits in the first loop and are saved over themselves. The second
// loop has LibreOffice convert the saved files to .odt, so a change has to survive the import of
// another program, not just be present in the XML.
TEST(EditingRoadPeer, OfficeAndPythonDocumentsTakeTheEditsAndShowThem) {
    using namespace editing_road;
    // Importing docx is a trial run of the Python side. A machine without either tool skips the
    // test instead of failing it.
    if (!file_support::has("soffice") || !test_peer::python("import docx", {}).ok)
        GTEST_SKIP() << "LibreOffice and python3-docx make the fixtures";
    support::use_test_fonts("editing-road-fonts");
    test_peer::TempDir dir("editing-road");
    const fs::path fodt = dir.path() / "report.fodt";
    fs::copy_file(SCRIBOLA_ENGINE_TEST_DATA "/editing-report.fodt", fodt);
    ASSERT_TRUE(file_support::soffice_convert(dir.path(), {fodt}, "docx", dir.path()));
    const fs::path office = dir.path() / "report.docx";
    const fs::path python = dir.path() / "python.docx";
    // Repeats the paragraphs that edit_report looks up by their first words. The order cherry,
    // apple, banana, the separate bold run and the second section matter too: the column copy, the
    // format painter and the section commands depend on them.
    auto made = test_peer::python("import sys, docx\n"
                                  "d = docx.Document()\n"
                                  "d.add_heading('Quarterly report', 1)\n"
                                  "d.add_paragraph('beta alpha rose this quarter.')\n"
                                  "d.add_heading('Regions', 2)\n"
                                  "for w in ['cherry', 'apple', 'banana']: d.add_paragraph(w)\n"
                                  "d.add_heading('Details', 3)\n"
                                  "d.add_paragraph('First point', style='List Number')\n"
                                  "p = d.add_paragraph('The ')\n"
                                  "p.add_run('bold').bold = True\n"
                                  "p.add_run(' summary closes the main part.')\n"
                                  "d.add_section(docx.enum.section.WD_SECTION.CONTINUOUS)\n"
                                  "d.add_paragraph('quiet words here.')\n"
                                  "d.add_paragraph('Last line.')\n"
                                  "d.save(sys.argv[1])\n",
                                  {python.string()});
    ASSERT_TRUE(made.ok) << made.out;

    for (const fs::path& file : {office, python}) {
        SCOPED_TRACE(file.filename().string());
        // The session starts on an empty document that file.open replaces. file.save then writes
        // to the opened path, so the script below reads the edited file from disk and not the
        // session's model.
        Session s(Document::from_text(""));
        ok(s, "file.open", jsonkit::to_string(file_support::path_args(file)));
        edit_report(s);
        ok(s, "file.save");

        auto read = test_peer::python(READ_BACK, {file.string()});
        ASSERT_TRUE(read.ok) << read.out;
        const std::string where = file.filename().string();
        expect_facts(read.out, "text", {"swapped True", "sorted True", "upper True", "code True", "page colour FFF2CC"}, where);
        expect_facts(read.out, "styles", {"regions ['Heading 3']", "normal italic True", "heading numbered True"}, where);
        expect_facts(read.out, "paragraph properties", {"tabs [('center', '2880')]", "border True"}, where);
        // The script rounds to whole points, so 841.89 and 595.28 become 842 and 595.
        expect_facts(read.out, "sections", {"size 842 595 True", "columns 2", "line numbers True"}, where);
    }

    const fs::path odt_dir = dir.path() / "odt";
    // Runs after the loop because both files must already carry the edits. One conversion call
    // handles the two of them, and each result keeps its stem with the new extension.
    ASSERT_TRUE(file_support::soffice_convert(dir.path(), {office, python}, "odt", odt_dir));
    for (const fs::path& file : {office, python}) {
        const fs::path odt = odt_dir / file.filename().replace_extension(".odt");
        auto read = test_peer::python(READ_ODT, {odt.string()});
        ASSERT_TRUE(read.ok) << odt << ": " << read.out;
        for (const char* fact : {"sorted True", "swapped True", "upper True", "landscape True", "a4 True",
                                 "columns True", "line numbering True", "heading list True", "tab stop True",
                                 "border True", "page colour True", "normal italic True"})
            EXPECT_NE(read.out.find(fact), std::string::npos) << odt << ": " << fact << " in\n" << read.out;
    }
}
