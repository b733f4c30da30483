// Packages made by other programs that write the format: python-docx writes
// small fixtures, LibreOffice converts an HTML page. Both run as black boxes.
#include <gtest/gtest.h>

#include <cstdlib>

#include "body_texts.hpp"
#include "scribola_docx/read.hpp"
#include "scribola_docx/write.hpp"
#include "scribola_doc/table.hpp"
#include "test_peer/support.hpp"

namespace {

using scribola_doc::Document;

using docx_tests::body_texts;

// The name goes into the shell command without quotes, so callers pass plain literal program
// names.
bool has(const char* command) {
    return std::system((std::string("command -v ") + command + " >/dev/null 2>&1").c_str()) == 0;
}

// Covers content that python-docx writes through its own calls and content that the script adds as
// raw XML, the hyperlink and the tracked changes, then checks texts, link targets and revision
// data in our reading.
TEST(PeerPythonDocx, ParagraphsHyperlinksAndTrackedChanges) {
    // Importing the module is the real test here: the interpreter may exist without the package,
    // and then the import fails and the test is skipped.
    if (std::system("/usr/bin/python3 -c 'import docx' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3-docx writes the fixture";
    test_peer::TempDir dir("docx-peer");
    auto out = dir.path() / "fixture.docx";
    // The hyperlink names its target by a relationship id, so the reader must resolve it through
    // the part's relationships. In this raw string "\t" reaches Python as two characters and
    // Python turns it into a tab, while the expected text further down has its tab from C++.
    auto script = dir.file("make.py", R"(import sys, docx
from docx.oxml import parse_xml
from docx.oxml.ns import nsdecls, qn
from docx.opc.constants import RELATIONSHIP_TYPE as RT
d = docx.Document()
d.add_heading("Title of the fixture", 1)
p = d.add_paragraph("Plain ")
p.add_run("bold").bold = True
p.add_run(" and ")
p.add_run("italic").italic = True
p = d.add_paragraph("See ")
rid = p.part.relate_to("https://example.org/page", RT.HYPERLINK, is_external=True)
link = parse_xml('<w:hyperlink %s r:id="%s"><w:r><w:t>the site</w:t></w:r></w:hyperlink>' % (nsdecls("w", "r"), rid))
p._p.append(link)
p = d.add_paragraph()
p._p.append(parse_xml('<w:ins %s w:id="1" w:author="Ann" w:date="2024-05-01T10:00:00Z"><w:r><w:t>added</w:t></w:r></w:ins>' % nsdecls("w")))
p._p.append(parse_xml('<w:del %s w:id="2" w:author="Ann" w:date="2024-05-01T10:00:00Z"><w:r><w:delText> removed</w:delText></w:r></w:del>' % nsdecls("w")))
t = d.add_table(rows=1, cols=2)
t.cell(0, 0).text = "left"
t.cell(0, 1).text = "right"
d.add_paragraph("Tab\there", style="List Bullet")
d.save(sys.argv[1])
)");
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + script.string() + "' '" + out.string() + "'").c_str()), 0);
    auto d = scribola_docx::read::read(test_peer::read_file(out));
    ASSERT_TRUE(d) << d.error().text();
    // Entries follow body order. The text of a tracked deletion is still part of its paragraph, so
    // "added" and " removed" both appear, and a table gives one entry with its cell texts joined
    // without a separator: "leftright".
    EXPECT_EQ(body_texts(*d), (std::vector<std::string>{"Title of the fixture", "Plain bold and italic",
                                                        "See the site", "added removed", "leftright",
                                                        "Tab\there"}));
    // Body index 0 is the heading, 1 the formatted paragraph, 2 the link and 3 the tracked
    // changes. The link is a property of the run "the site", which therefore stays apart from the
    // run "See ".
    const auto& link = *d->body[2]->para();
    ASSERT_EQ(link.runs.size(), 2u);
    EXPECT_EQ(link.runs[1].props.link, "https://example.org/page");
    const auto& changed = *d->body[3]->para();
    ASSERT_EQ(changed.runs.size(), 2u);
    // The marks are optional indexes into the document's revisions. The test asks whether they are
    // set, because index 0 is a valid value; the deletion's index is then used to look up its
    // author.
    ASSERT_TRUE(changed.runs[0].props.ins && changed.runs[1].props.del);
    EXPECT_EQ(d->revisions.get()[*changed.runs[1].props.del].author, "Ann");
}

// The page passes through LibreOffice's HTML import and its Word export, so the package has the
// structure that a converter writes, not one made for this reader.
TEST(PeerLibreOffice, ReadsAConvertedPage) {
    if (!has("soffice"))
        GTEST_SKIP() << "LibreOffice converts the fixture";
    test_peer::TempDir dir("docx-lo");
    auto html = dir.file("page.html",
                         "<html><body><h1>Heading</h1><p>First paragraph</p>"
                         "<p>Second with <a href=\"https://example.org/\">a link</a></p>"
                         "<ul><li>item one</li><li>item two</li></ul></body></html>");
    std::string profile = "file://" + (dir.path() / "profile").string();
    // The input filter is named so that the page is loaded as a text document, which the Word
    // export filter after the colon can write. A profile of its own keeps this run apart from an
    // office already open.
    std::string cmd = "cd '" + dir.path().string() + "' && timeout 120 soffice -env:UserInstallation=" + profile +
                      " --headless --infilter='HTML (StarWriter)' --convert-to docx:'MS Word 2007 XML' "
                      "--outdir '" + dir.path().string() + "' '" + html.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    auto d = scribola_docx::read::read(test_peer::read_file(dir.path() / "page.docx"));
    ASSERT_TRUE(d) << d.error().text();
    auto t = body_texts(*d);
    // Compares whole paragraphs, not parts of them, so "Second with a link" is found only if the
    // plain run and the link run were joined into one text.
    auto find = [&](const std::string& s) { return std::find(t.begin(), t.end(), s) != t.end(); };
    for (const char* want : {"Heading", "First paragraph", "Second with a link", "item one", "item two"})
        EXPECT_TRUE(find(want)) << want;
    // The link may sit on any run of any paragraph, since the converter decides how the text is
    // split; one run with the exact target is enough.
    bool linked = false;
    for (const auto& b : d->body)
        if (const auto* p = b->para())
            for (const auto& r : p->runs)
                linked = linked || r.props.link == "https://example.org/";
    EXPECT_TRUE(linked);
}

// A document with the kinds of content the writer handles, saved once.
std::string sample_package() {
    using scribola_doc::InlineObject;
    using scribola_doc::Paragraph;
    // The body is emptied first so that it holds just the blocks added below. The Python check
    // relies on this when it expects the link paragraph at index 0 and the page field at index 1.
    scribola_doc::Document d = scribola_doc::Document::new_();
    d.body.clear();
    // This is the first revision pushed here, and the insertion further down refers to it by index
    // 0. The link's address holds an "&", which has to be escaped in XML and come back unchanged.
    d.revisions.mut().push_back({scribola_doc::Revision::Kind::Insert, "Ann", "2024-01-01T00:00:00Z", std::nullopt});
    scribola_doc::CharProps link, ins;
    link.link = "https://example.org/a?b=1&c=2";
    ins.ins = 0;
    Paragraph first = Paragraph::with_text("First paragraph with a ", {});
    // Inserting at text.size() appends. EXPECT is used in this function because gtest's ASSERT
    // macros return without a value and so do not compile in a function that returns a string.
    EXPECT_TRUE(first.insert_text(first.text.size(), "link", link));
    EXPECT_TRUE(first.insert_text(first.text.size(), " and an insertion", ins));
    d.body.push_back(scribola_doc::para_block(first));
    Paragraph second = Paragraph::with_text("Page ", {});
    // The field carries the stored result "1" beside its instruction, so a reader that does not
    // compute fields still finds the text "Page 1".
    EXPECT_TRUE(second.insert_object(second.text.size(),
                                     InlineObject(InlineObject::Field{"PAGE", "1", false, false, false, ""}), {}));
    // The start goes to offset 0 and the end to the size as it is after the earlier insertions, so
    // the bookmark encloses the whole paragraph. Both ends must carry the same name to form a
    // pair.
    EXPECT_TRUE(second.insert_object(0, InlineObject(InlineObject::BookmarkStart{"here"}), {}));
    EXPECT_TRUE(second.insert_object(second.text.size(), InlineObject(InlineObject::BookmarkEnd{"here"}), {}));
    d.body.push_back(scribola_doc::para_block(second));
    // The table has one row of two cells, which is what the two assignments below index.
    auto table = scribola_doc::Table::new_(1, 2, 300);
    table.rows[0].cells[0].blocks = {scribola_doc::para_block(Paragraph::with_text("cell one", {}))};
    table.rows[0].cells[1].blocks = {scribola_doc::para_block(Paragraph::with_text("cell two", {}))};
    d.body.push_back(scribola_doc::table_block(table));
    // The escaped bytes are four Hebrew letters in UTF-8, which puts right-to-left text between
    // Latin words. The space after \x9D also ends that escape; a hex digit there would be taken
    // into it.
    d.body.push_back(scribola_doc::para_block(Paragraph::with_text("Shalom \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D end", {})));
    // Adding the part does not yet make it a header of the section: the returned id must be stored
    // in the last section as its default header.
    std::uint32_t header = d.add_part(scribola_doc::PartKind::Header,
                                      {scribola_doc::para_block(Paragraph::with_text("Header text", {}))});
    d.last_section.mut().headers.default_ = header;
    // A watermark is set together with the header, and the Python check still expects "Header
    // text" as the header's first paragraph.
    d.settings.mut().watermark = scribola_doc::Watermark{};
    auto bytes = scribola_docx::write::write_as(d, scribola_docx::Flavor::Document);
    EXPECT_TRUE(bytes);
    // A failed write is reported above and gives an empty string, so a caller goes on with an
    // empty file and its own checks fail too, instead of dereferencing a missing result.
    return bytes ? *bytes : std::string();
}

// Three tools look at the same bytes: unzip at the archive, xmllint at the XML of every part, and
// python-docx at the content.
TEST(PeerWriterChecks, ArchiveAndPartsPassIndependentTools) {
    if (!has("unzip") || !has("xmllint") || std::system("/usr/bin/python3 -c 'import docx' 2>/dev/null") != 0)
        GTEST_SKIP() << "unzip, xmllint and python3-docx check the package";
    test_peer::TempDir dir("docx-out");
    auto path = dir.file("ours.docx", sample_package());
    EXPECT_EQ(std::system(("unzip -tqq '" + path.string() + "'").c_str()), 0);
    // The archive is unpacked into a new folder, and xmllint then parses each .xml and .rels file.
    // This tests well-formedness, not a schema. The status is that of xargs, which is non-zero
    // when a parse fails.
    std::string check = "cd '" + dir.path().string() + "' && mkdir x && cd x && unzip -qq ../ours.docx && "
                        "find . -name '*.xml' -o -name '*.rels' | xargs xmllint --noout";
    EXPECT_EQ(std::system(check.c_str()), 0);
    // Besides the content, the script fixes the order of the first four entries and the time stamp
    // of all entries. 1 January 1980 is the earliest date a zip entry can hold, and a constant
    // stamp keeps the time of saving out of the file.
    auto script = dir.file("read.py", R"(import sys, zipfile, docx
z = zipfile.ZipFile(sys.argv[1])
assert z.testzip() is None
names = z.namelist()
assert names[:4] == ["[Content_Types].xml", "_rels/.rels", "word/document.xml", "word/_rels/document.xml.rels"], names
for i in z.infolist():
    assert i.date_time == (1980, 1, 1, 0, 0, 0)
d = docx.Document(sys.argv[1])
from docx.oxml.ns import qn
# Runs inside hyperlinks and insertions count as text too.
texts = ["".join(t.text or "" for t in p._p.iter(qn("w:t"))) for p in d.paragraphs]
assert texts[0] == "First paragraph with a link and an insertion", texts
assert texts[1] == "Page 1", texts
assert d.tables[0].cell(0, 0).text == "cell one"
assert d.tables[0].cell(0, 1).text == "cell two"
rels = d.part.rels
assert any(r.target_ref == "https://example.org/a?b=1&c=2" and r.is_external for r in rels.values())
hdr = d.sections[0].header
assert hdr.paragraphs[0].text == "Header text", [p.text for p in hdr.paragraphs]
)");
    // A failed Python assert ends the script with a non-zero status, so this one comparison covers
    // all of its checks.
    EXPECT_EQ(std::system(("/usr/bin/python3 '" + script.string() + "' '" + path.string() + "'").c_str()), 0);
}

// Sends our package through LibreOffice's import and exports plain text, which shows that the main
// content survives in a full word processor.
TEST(PeerLibreOffice, ReadsOurPackageAsText) {
    if (!has("soffice"))
        GTEST_SKIP() << "LibreOffice reads the package";
    test_peer::TempDir dir("docx-lo-out");
    auto path = dir.file("ours.docx", sample_package());
    std::string profile = "file://" + (dir.path() / "profile").string();
    std::string cmd = "cd '" + dir.path().string() + "' && timeout 120 soffice -env:UserInstallation=" + profile +
                      " --headless --convert-to txt:Text --outdir '" + dir.path().string() + "' '" +
                      path.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // The output keeps the input's base name, so ours.docx becomes ours.txt. The checks search for
    // substrings, so the export's line ends and table layout play no part, and a failure prints
    // the whole text.
    std::string text = test_peer::read_file(dir.path() / "ours.txt");
    // LibreOffice computes the page field itself.
    for (const char* want : {"First paragraph with a link and an insertion", "Page ", "cell one", "cell two",
                             "Shalom \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D end"})
        EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
}

} // namespace
