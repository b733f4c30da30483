// Word files written by other programs, opened and saved again: what
// python-docx, LibreOffice and pandoc read of our save is what they read of
// the original. LibreOffice converts committed flat ODF sources, python-docx
// and pandoc write their own; every peer runs as a black box.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "field_docs.hpp"
#include "file_support.hpp"
#include "scribola_engine/session.hpp"
#include "support.hpp"
#include "test_peer/support.hpp"

namespace docx_road_peer {

namespace fs = std::filesystem;
using scribola_doc::Document;
using scribola_engine::session::Session;

bool has(const char* command) {
    return std::system((std::string("command -v ") + command + " >/dev/null 2>&1").c_str()) == 0;
}

std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

fs::path views_script() { return fs::path(SCRIBOLA_ENGINE_TEST_DATA) / "docx_views.py"; }

// One LibreOffice run over all the files.
bool soffice(const fs::path& dir, const std::vector<fs::path>& files, const std::string& format) {
    std::string cmd = "cd " + quoted(dir) + " && timeout 240 soffice -env:UserInstallation=file://" +
                      (dir / "profile").string() + " --headless --convert-to " + format + " --outdir " + quoted(dir);
    for (const auto& f : files)
        cmd += " " + quoted(f);
    return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0;
}

std::string view(const std::string& mode, const fs::path& file) {
    std::string out = file_support::shell("/usr/bin/python3 " + quoted(views_script()) + " " + mode + " " +
                                          quoted(file) + " 2>&1");
    EXPECT_FALSE(out.empty()) << mode << " " << file;
    return out;
}

// The differences of a peer's readings of the original and of our save, as a
// unified diff; empty when they agree.
std::string differences(const std::string& mode, const fs::path& original, const fs::path& ours) {
    fs::path a = ours.parent_path() / (ours.stem().string() + "." + mode + ".original.json");
    fs::path b = ours.parent_path() / (ours.stem().string() + "." + mode + ".ours.json");
    test_peer::write_file(a, view(mode, original));
    test_peer::write_file(b, view(mode, ours));
    return file_support::shell("diff -u " + quoted(a) + " " + quoted(b) + " | head -120");
}

// Opens the file and saves it under a new name through the save road.
fs::path open_and_save(const fs::path& file, const fs::path& to) {
    Session s(Document::from_text(""));
    auto opened = s.run("file.open", file_support::path_args(file));
    EXPECT_TRUE(opened.ok()) << file << ": " << (opened.ok() ? "" : opened.error().text());
    auto saved = s.run("file.saveAs", file_support::path_args(to));
    EXPECT_TRUE(saved.ok()) << to << ": " << (saved.ok() ? "" : saved.error().text());
    return to;
}

struct Fixture {
    std::string name;
    fs::path original, ours;
    bool older_comparable = true;
};

// Each fixture and our save of it: a sound package, the same python-docx and
// pandoc readings; a second open and save gives the same bytes.
void compare_direct(const Fixture& f) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(view("check", f.ours), "[]\n");
    for (const char* mode : {"python-docx", "pandoc"}) {
        std::string diff = differences(mode, f.original, f.ours);
        EXPECT_TRUE(diff.empty()) << mode << "\n" << diff;
    }
    // Our save opened and saved again gives the same parts, but for the time
    // of saving the save road stamps.
    fs::path again = f.ours.parent_path() / ("again-" + f.ours.filename().string());
    open_and_save(f.ours, again);
    std::string diff = differences("parts", f.ours, again);
    EXPECT_TRUE(diff.empty()) << diff;
}

fs::path older_form(const Fixture& f) {
    return f.ours.parent_path() / ("older-" + f.ours.stem().string() + ".xml");
}

// LibreOffice's reading of the original, of our save and of our Word 2003
// XML save, from the .odt it makes of each in one run.
void compare_office(const fs::path& dir, const std::vector<Fixture>& fixtures) {
    std::vector<fs::path> files;
    for (const auto& f : fixtures) {
        files.push_back(f.original);
        files.push_back(f.ours);
        files.push_back(older_form(f));
    }
    fs::path out = dir / "odt";
    fs::create_directories(out);
    ASSERT_TRUE(soffice(out, files, "odt"));
    for (const auto& f : fixtures) {
        SCOPED_TRACE(f.name);
        auto odt = [&](const fs::path& p) { return out / (p.stem().string() + ".odt"); };
        std::string diff = differences("odt", odt(f.original), odt(f.ours));
        EXPECT_TRUE(diff.empty()) << diff;
        // The older form holds the same text, lists and tables. LibreOffice
        // reads neither its tracked insertions, nor lists that only a style
        // gives, nor the outline numbering of a heading that breaks the
        // section, so the files that have them are left to the package form.
        if (f.older_comparable) {
            diff = differences("odt-text", odt(f.original), odt(older_form(f)));
            EXPECT_TRUE(diff.empty()) << "Word 2003 XML\n" << diff;
        }
    }
}

constexpr std::string_view PYTHON_FIXTURE = R"(import sys, docx
from docx.shared import Pt, RGBColor, Inches
from docx.enum.section import WD_ORIENT, WD_SECTION
from docx.enum.text import WD_ALIGN_PARAGRAPH, WD_UNDERLINE
d = docx.Document()
cp = d.core_properties
cp.title = "Road test"; cp.subject = "Saving again"; cp.author = "Ivana Nováková"
cp.keywords = "docx, road"; cp.category = "Tests"; cp.comments = "Made by python-docx"; cp.revision = 3
d.add_heading("Formatted", 1)
p = d.add_paragraph("Plain, ")
r = p.add_run("bold red 14"); r.bold = True; r.font.size = Pt(14); r.font.color.rgb = RGBColor(0xC0, 0x10, 0x10)
r = p.add_run(" not italic"); r.italic = False
r = p.add_run(" struck"); r.font.strike = True
r = p.add_run(" caps"); r.font.all_caps = True
r = p.add_run(" up"); r.font.superscript = True
r = p.add_run(" double underlined"); r.underline = WD_UNDERLINE.DOUBLE
r = p.add_run(" serif"); r.font.name = "Liberation Serif"
q = d.add_paragraph("Centred with indents", style="Quote")
q.alignment = WD_ALIGN_PARAGRAPH.CENTER
q.paragraph_format.left_indent = Pt(36); q.paragraph_format.first_line_indent = Pt(-18)
q.paragraph_format.space_before = Pt(6); q.paragraph_format.space_after = Pt(12)
d.add_paragraph("First item", style="List Number")
d.add_paragraph("Second item", style="List Number")
d.add_paragraph("A bullet", style="List Bullet")
d.add_paragraph("A deeper bullet", style="List Bullet 2")
t = d.add_table(rows=3, cols=3)
t.style = d.styles["Table Grid"]
for i, row in enumerate(t.rows):
    for j, c in enumerate(row.cells):
        c.text = "r%dc%d" % (i, j)
t.cell(0, 0).merge(t.cell(0, 1))
d.sections[0].header.paragraphs[0].text = "Portrait header"
d.sections[0].footer.paragraphs[0].text = "Portrait footer"
s = d.add_section(WD_SECTION.NEW_PAGE)
s.orientation = WD_ORIENT.LANDSCAPE
s.page_width, s.page_height = Inches(11), Inches(8.5)
s.left_margin = Inches(0.5); s.top_margin = Inches(0.75)
s.header.is_linked_to_previous = False
s.header.paragraphs[0].text = "Landscape header"
s.different_first_page_header_footer = True
s.first_page_header.paragraphs[0].text = "First landscape page"
d.add_paragraph("On the wide page.")
d.save(sys.argv[1])
)";

// Prints each part of the package that still gives one of the fixtures'
// authors as a value or carries a date attribute, an author or a date property.
constexpr std::string_view PRIVATE_CHECK = R"(import re, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
for n in z.namelist():
    if not (n.endswith(".xml") or n.endswith(".rels")):
        continue
    t = z.read(n).decode("utf-8", "replace")
    for name in ("Ann", "Petr Dvořák", "Ivana Nováková"):
        if re.search("[\"']" + name + "[\"']", t):
            print(n, name)
    for bad in ("w:date=", "w16cex:dateUtc=", "dc:creator", "cp:lastModifiedBy"):
        if bad in t:
            print(n, bad)
)";

TEST(PeerDocxRoad, FilesOfOtherProgramsReadTheSameAfterOurSave) {
    if (!has("soffice") || !has("pandoc") || !has("xmllint") || !has("unzip") ||
        !test_peer::python("import docx", {}).ok)
        GTEST_SKIP() << "LibreOffice, pandoc and python-docx make and read the fixtures";
    support::use_test_fonts("docx-road-fonts");
    test_peer::TempDir dir("docx-road");
    const fs::path data(SCRIBOLA_ENGINE_TEST_DATA);
    std::vector<fs::path> sources;
    for (const fs::path& src : {data / "docx-sections.fodt", data / "docx-tables.fodt",
                                data / "../../../docx/tests/data/formatted.fodt"}) {
        sources.push_back(dir.path() / src.filename());
        fs::copy_file(src, sources.back());
    }
    ASSERT_TRUE(soffice(dir.path(), sources, "docx"));
    std::vector<Fixture> fixtures;
    for (const auto& src : sources) {
        fs::path original = dir.path() / (src.stem().string() + ".docx");
        fixtures.push_back({"office " + src.stem().string(), original,
                            dir.path() / ("ours-" + src.stem().string() + ".docx"), src.stem() == "formatted"});
    }
    fs::path python = dir.path() / "python.docx";
    auto made = test_peer::python(PYTHON_FIXTURE, {python.string()});
    ASSERT_TRUE(made.ok) << made.out;
    fixtures.push_back({"python-docx", python, dir.path() / "ours-python.docx", false});
    fs::path pandoc = dir.path() / "pandoc.docx";
    ASSERT_EQ(std::system(("pandoc -o " + quoted(pandoc) + " " + quoted(data / "docx-notes.md")).c_str()), 0);
    fixtures.push_back({"pandoc", pandoc, dir.path() / "ours-pandoc.docx"});

    for (const auto& f : fixtures) {
        open_and_save(f.original, f.ours);
        Session s(Document::from_text(""));
        ASSERT_TRUE(s.run("file.open", file_support::path_args(f.original)).ok());
        auto saved = s.run("file.saveAs", jsonkit::Value(jsonkit::Object{{"path", older_form(f).string()},
                                                                          {"format", "wordml2003"}}));
        EXPECT_TRUE(saved.ok()) << (saved.ok() ? "" : saved.error().text());
    }
    for (const auto& f : fixtures)
        compare_direct(f);
    compare_office(dir.path(), fixtures);

    // With both privacy switches on, no part of the save names an author, and
    // the comments and revisions give no date (the document keeps its own
    // created and modified dates).
    for (const auto& f : fixtures) {
        SCOPED_TRACE(f.name);
        Session s(Document::from_text(""));
        ASSERT_TRUE(s.run("file.open", file_support::path_args(f.original)).ok());
        ASSERT_TRUE(s.run("file.privacyOptions", jsonkit::Value(jsonkit::Object{{"removePersonalInfo", true},
                                                                                {"removeDateTime", true}}))
                        .ok());
        const fs::path quiet = dir.path() / ("private-" + f.ours.filename().string());
        ASSERT_TRUE(s.run("file.saveAs", file_support::path_args(quiet)).ok());
        auto found = test_peer::python(PRIVATE_CHECK, {quiet.string()});
        EXPECT_TRUE(found.ok) << found.out;
        EXPECT_EQ(found.out, "") << quiet;
    }
}

} // namespace docx_road_peer

namespace docx_road_peer {

// A macro-enabled file saved through the save road keeps its kind and what the
// model does not hold; saved as a template it becomes one, without macros.
TEST(PeerDocxRoad, MacroFileKeepsItsKindAndItsKeptParts) {
    if (!test_peer::python("import zipfile", {}).ok)
        GTEST_SKIP() << "a committed script writes the fixture";
    test_peer::TempDir dir("docx-road-kept");
    const fs::path script = fs::path(SCRIBOLA_ENGINE_TEST_DATA) / "../../../docx/tests/data/kept_fixture.py";
    const fs::path file = dir.path() / "kept.docm";
    auto made = test_peer::python(test_peer::read_file(script), {file.string()});
    ASSERT_TRUE(made.ok) << made.out;
    const fs::path ours = open_and_save(file, dir.path() / "ours.docm");
    const fs::path tmpl = open_and_save(file, dir.path() / "ours.dotx");
    auto listing = [](const fs::path& p) {
        return file_support::shell("/usr/bin/python3 -c \"import sys, zipfile, hashlib; z = zipfile.ZipFile(sys.argv[1]); "
                                   "[print(n, hashlib.sha256(z.read(n)).hexdigest()) for n in sorted(z.namelist()) "
                                   "if n in ('word/vbaProject.bin', 'word/vbaData.xml', 'customXml/item1.xml', "
                                   "'customXml/itemProps1.xml', 'word/fontTable.xml', 'word/people.xml', "
                                   "'word/embeddings/oleObject1.bin', 'word/media/image1.png', "
                                   "'word/glossary/document.xml')]\" " +
                                   quoted(p));
    };
    EXPECT_EQ(listing(ours), listing(file));
    EXPECT_NE(listing(file).find("word/vbaProject.bin"), std::string::npos);
    EXPECT_NE(listing(ours).find("word/embeddings/oleObject1.bin"), std::string::npos);
    EXPECT_NE(listing(ours).find("word/glossary/document.xml"), std::string::npos);
    auto types = [](const fs::path& p) {
        return file_support::shell("/usr/bin/python3 -c \"import sys, zipfile; "
                                   "print(zipfile.ZipFile(sys.argv[1]).read('[Content_Types].xml').decode())\" " +
                                   quoted(p));
    };
    EXPECT_NE(types(ours).find("application/vnd.ms-word.document.macroEnabled.main+xml"), std::string::npos);
    EXPECT_NE(types(tmpl).find("application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml"),
              std::string::npos);
    EXPECT_EQ(listing(tmpl).find("word/vbaProject.bin"), std::string::npos);
    EXPECT_NE(listing(tmpl).find("word/fontTable.xml"), std::string::npos);
    EXPECT_EQ(view("check", ours), "[]\n");
    EXPECT_EQ(view("check", tmpl), "[]\n");
}

} // namespace docx_road_peer

namespace docx_road_peer {

// A table of contents made here, saved as a Word file: LibreOffice reads one
// index whose body holds its title and entries (page numbers left out), not
// a field beside loose paragraphs.
TEST(PeerDocxRoad, TableOfContentsReadsAsOneIndex) {
    if (!has("soffice") || !test_peer::python("import zipfile", {}).ok)
        GTEST_SKIP() << "LibreOffice reads the file";
    support::use_test_fonts("docx-road-toc-fonts");
    test_peer::TempDir dir("docx-road-toc");
    Session s(field_docs::doc_of({field_docs::styled("Title", ""), field_docs::styled("Chapter one", "Heading1"),
                                  field_docs::styled("Text.", ""), field_docs::styled("Chapter two", "Heading1"),
                                  field_docs::styled("More text.", "")}));
    s.selection = scribola_engine::session::Selection::caret(scribola_doc::Pos::body(0, 5));
    ASSERT_TRUE(s.run("references.toc", jsonkit::Value(jsonkit::Object{})).ok());
    const fs::path file = dir.path() / "toc.docx";
    ASSERT_TRUE(s.run("file.saveAs", file_support::path_args(file)).ok());
    ASSERT_TRUE(soffice(dir.path(), {file}, "odt"));
    auto index = test_peer::python(R"(import sys, zipfile, xml.etree.ElementTree as ET
T = "{urn:oasis:names:tc:opendocument:xmlns:text:1.0}"
root = ET.fromstring(zipfile.ZipFile(sys.argv[1]).read("content.xml"))
for toc in root.iter(T + "table-of-content"):
    body = toc.find(T + "index-body")
    print([("".join(p.itertext())).rstrip("0123456789") for p in body.iter(T + "p")] if body is not None else None)
)",
                                   {(dir.path() / "toc.odt").string()});
    ASSERT_TRUE(index.ok) << index.out;
    EXPECT_EQ(index.out, "['Contents', 'Chapter one', 'Chapter two']\n");
}

} // namespace docx_road_peer
