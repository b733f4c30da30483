// Packages made by other programs that write the format: python-docx writes
// small fixtures, LibreOffice converts an HTML page. Both run as black boxes.
#include <gtest/gtest.h>

#include <cstdlib>

#include "scribola_docx/read.hpp"
#include "test_peer/support.hpp"

namespace {

using scribola_doc::Document;

std::vector<std::string> body_texts(const Document& d) {
    std::vector<std::string> out;
    for (const auto& b : d.body)
        if (const auto* p = b->para())
            out.push_back(p->plain_text());
    return out;
}

bool has(const char* command) {
    return std::system((std::string("command -v ") + command + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(PeerPythonDocx, ParagraphsHyperlinksAndTrackedChanges) {
    if (std::system("/usr/bin/python3 -c 'import docx' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3-docx writes the fixture";
    test_peer::TempDir dir("docx-peer");
    auto out = dir.path() / "fixture.docx";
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
    EXPECT_EQ(body_texts(*d), (std::vector<std::string>{"Title of the fixture", "Plain bold and italic",
                                                        "See the site", "added removed", "leftright",
                                                        "Tab\there"}));
    const auto& link = *d->body[2]->para();
    ASSERT_EQ(link.runs.size(), 2u);
    EXPECT_EQ(link.runs[1].props.link, "https://example.org/page");
    const auto& changed = *d->body[3]->para();
    ASSERT_EQ(changed.runs.size(), 2u);
    ASSERT_TRUE(changed.runs[0].props.ins && changed.runs[1].props.del);
    EXPECT_EQ(d->revisions.get()[*changed.runs[1].props.del].author, "Ann");
}

TEST(PeerLibreOffice, ReadsAConvertedPage) {
    if (!has("soffice"))
        GTEST_SKIP() << "LibreOffice converts the fixture";
    test_peer::TempDir dir("docx-lo");
    auto html = dir.file("page.html",
                         "<html><body><h1>Heading</h1><p>First paragraph</p>"
                         "<p>Second with <a href=\"https://example.org/\">a link</a></p>"
                         "<ul><li>item one</li><li>item two</li></ul></body></html>");
    std::string profile = "file://" + (dir.path() / "profile").string();
    std::string cmd = "cd '" + dir.path().string() + "' && timeout 120 soffice -env:UserInstallation=" + profile +
                      " --headless --infilter='HTML (StarWriter)' --convert-to docx:'MS Word 2007 XML' "
                      "--outdir '" + dir.path().string() + "' '" + html.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    auto d = scribola_docx::read::read(test_peer::read_file(dir.path() / "page.docx"));
    ASSERT_TRUE(d) << d.error().text();
    auto t = body_texts(*d);
    auto find = [&](const std::string& s) { return std::find(t.begin(), t.end(), s) != t.end(); };
    for (const char* want : {"Heading", "First paragraph", "Second with a link", "item one", "item two"})
        EXPECT_TRUE(find(want)) << want;
    bool linked = false;
    for (const auto& b : d->body)
        if (const auto* p = b->para())
            for (const auto& r : p->runs)
                linked = linked || r.props.link == "https://example.org/";
    EXPECT_TRUE(linked);
}

} // namespace
