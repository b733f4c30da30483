// Documents LibreOffice writes from a committed flat ODF source, as a package
// and as Word 2003 XML: both open, and both give the same document.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "body_texts.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_docx/read.hpp"
#include "test_peer/support.hpp"
#include "core_base/number.hpp"

namespace peer_reader_test {

namespace fs = std::filesystem;
using scribola_doc::Document;

// The shell builtin "command -v" exits with 0 when it finds the program on the PATH, so the probe
// starts no office process. Both output streams are thrown away to keep the test log quiet.
bool has_soffice() { return std::system("command -v soffice >/dev/null 2>&1") == 0; }

// DOCX_TEST_DATA overrides the folder. Without it the path is relative, so the tests must run from
// the directory that holds document-engine. The result is made absolute because convert changes
// directory before the command names its sources.
fs::path data_file(const char* name) {
    const char* dir = std::getenv("DOCX_TEST_DATA");
    return fs::absolute(fs::path(dir ? dir : "document-engine/docx/tests/data") / name);
}

// LibreOffice converts the sources in one run per format, with its own profile.
bool convert(const test_peer::TempDir& dir, const std::vector<fs::path>& sources, const std::string& format) {
    // The profile lives in the temporary directory, so a LibreOffice already running under the
    // user's own profile neither blocks this run nor takes it over. The timeout turns a hung
    // conversion into a failure after 180 seconds. The format is quoted because a filter name such
    // as "MS Word 2003 XML" holds spaces.
    std::string cmd = "cd '" + dir.path().string() + "' && timeout 180 soffice -env:UserInstallation=file://" +
                      (dir.path() / "profile").string() + " --headless --convert-to '" + format + "' --outdir '" +
                      dir.path().string() + "'";
    for (const auto& s : sources)
        cmd += " '" + s.string() + "'";
    // The commands are chained with &&, so a failed cd, an expired timeout or a failing soffice
    // all give a non-zero status and false. The status does not prove that a file was written,
    // which is why the test looks for both outputs itself.
    return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0;
}

using docx_tests::body_texts;

// One source is converted twice. The package reading is held against literal values, and the XML
// reading mostly against the package reading, so the failing line shows whether one reader is
// wrong or the two disagree.
TEST(PeerLibreOfficeFormats, PackageAndWordXml2003GiveTheSameDocument) {
    if (!has_soffice())
        GTEST_SKIP() << "LibreOffice converts the fixture";
    test_peer::TempDir dir("docx-lo-formats");
    std::vector<fs::path> sources{data_file("formatted.fodt")};
    // A missing program skips the test, but a missing source file fails it, since the fixture
    // belongs to the tests.
    ASSERT_TRUE(fs::exists(sources[0])) << sources[0];
    ASSERT_TRUE(convert(dir, sources, "docx"));
    // The part before the colon becomes the file extension and the part after it names the export
    // filter, so this run writes formatted.xml beside the formatted.docx of the run before.
    ASSERT_TRUE(convert(dir, sources, "xml:MS Word 2003 XML"));
    ASSERT_TRUE(fs::exists(dir.path() / "formatted.docx") && fs::exists(dir.path() / "formatted.xml"));

    auto package = scribola_docx::read::read(test_peer::read_file(dir.path() / "formatted.docx"));
    // The result must be tested before it is dereferenced below; a failed read carries an error
    // whose text is printed here.
    ASSERT_TRUE(package) << package.error().text();
    auto xml = scribola_docx::read_xml(test_peer::read_file(dir.path() / "formatted.xml"));
    ASSERT_TRUE(xml) << xml.error().text();

    const std::vector<std::string> texts = body_texts(*package);
    // These texts may stand anywhere in the list, so other paragraphs in the fixture do no harm.
    // The comparison after the loop is stricter: both readings must give the same texts in the
    // same order and number.
    for (const char* want : {"Overview", "A quoted passage.", "First step", "Inner step", "Second step", "A bullet"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), want), texts.end()) << want;
    EXPECT_EQ(body_texts(*xml), texts);
    EXPECT_EQ(package->core.get().title, "Quarterly notes");
    EXPECT_EQ(xml->core.get().title, package->core.get().title);
    EXPECT_EQ(package->custom_props,
              (std::vector<scribola_doc::CustomProp>{{"Project", "lpwstr", "Orion"}}));
    // Both counts are asserted before comment_text runs, because it dereferences begin() of the
    // comments and an empty collection has no first entry.
    ASSERT_EQ(package->comments.get().size(), 1u);
    ASSERT_EQ(xml->comments.get().size(), 1u);
    // A comment's text is not held in its entry. The entry names a part, the part holds blocks,
    // and the first block is taken as a paragraph, which fits this fixture's one-paragraph
    // comment.
    auto comment_text = [](const Document& d) {
        return d.parts.at(d.comments.get().begin()->second.part).blocks.front()->para()->plain_text();
    };
    EXPECT_EQ(comment_text(*package), "Check this figure.");
    EXPECT_EQ(comment_text(*xml), comment_text(*package));

    // The numbered list's definition: decimal, then letters, in both forms.
    auto list_levels = [](const Document& d) {
        std::vector<std::string> out;
        // Picks the definitions whose second level counts in lower-case letters, so bullet lists
        // and other definitions in the file drop out. The size is tested first because levels[1]
        // does not exist in a definition with a single level.
        for (const auto& a : d.numbering.get().abstracts)
            if (a.levels.size() >= 2 && a.levels[1].format == scribola_doc::NumFormat::LowerLetter)
                out.push_back(std::string(scribola_doc::section::ooxml(a.levels[0].format)) + " " + a.levels[0].text +
                              " / " + a.levels[1].text);
        return out;
    };
    // The string joins the first level's format and text with the second level's text: "decimal",
    // "%1." and "%2)" become "decimal %1. / %2)". A vector with one entry also demands that
    // exactly one definition matches.
    EXPECT_EQ(list_levels(*package), (std::vector<std::string>{"decimal %1. / %2)"}));
    EXPECT_EQ(list_levels(*xml), list_levels(*package));

    // The source's own styles, of the same kinds in both forms. The older
    // form names them as the source does inside, with "_20_" for a space.
    for (auto [name, kind] : {std::pair{"Quote Block", scribola_doc::styles::StyleKind::Paragraph},
                              {"Heading 1", scribola_doc::styles::StyleKind::Paragraph},
                              {"Emphasis", scribola_doc::styles::StyleKind::Character}}) {
        // "Quote Block" becomes "Quote_20_Block", while "Emphasis" has no space and stays as it
        // is. One replacement is enough because no name in the list has more than one space.
        std::string inner = name;
        if (auto at = inner.find(' '); at != std::string::npos)
            inner.replace(at, 1, "_20_");
        const auto* ours = package->styles.get().find(name);
        const auto* older = xml->styles.get().find(inner);
        ASSERT_TRUE(ours && older) << name;
        EXPECT_EQ(ours->name, name);
        EXPECT_EQ(ours->kind, kind) << name;
        EXPECT_EQ(older->kind, kind) << name;
    }
}

// Checks each equation twice, by its linear text and by the tag of its first node, so a right text
// over a wrong tree still fails.
TEST(PeerPandocMath, TexMathBecomesEquationNodesWithTheirLinearText) {
    if (std::system("command -v pandoc >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "pandoc writes the fixture";
    test_peer::TempDir dir("docx-pandoc-math");
    // The doubled backslashes reach pandoc as single ones. Two equations are inline, between
    // single dollar signs, and the third stands in a display paragraph of its own, so both
    // placements are read.
    auto md = dir.file("math.md", "Area: $\\frac{a}{b+c}$ and $x^2 y$.\n\n$$\\sum_{k=1}^{n} k$$\n");
    auto out = dir.path() / "math.docx";
    ASSERT_EQ(std::system(("pandoc '" + md.string() + "' -o '" + out.string() + "'").c_str()), 0);
    auto d = scribola_docx::read::read(test_peer::read_file(out));
    ASSERT_TRUE(d) << d.error().text();
    std::vector<std::string> linear;
    std::vector<std::string> tags;
    // Equations are objects inside paragraphs, so other blocks and objects are passed over. The
    // walk follows document order, which the expected vectors rely on.
    for (const auto& b : d->body)
        if (const auto* p = b->para())
            for (const auto& o : p->objects)
                if (const auto* eq = o.as<scribola_doc::InlineObject::Equation>()) {
                    linear.push_back(eq->linear);
                    // An equation must have its node tree as well as its text; the check comes
                    // before nodes.front() dereferences the tree.
                    ASSERT_TRUE(eq->math);
                    tags.emplace_back(eq->math->nodes.front().tag());
                }
    EXPECT_EQ(linear, (std::vector<std::string>{"a/(b+c)", "x^2 y", "\u2211_(k=1)^n\u2592k"}));
    EXPECT_EQ(tags, (std::vector<std::string>{"frac", "script", "nary"}));
}

// python-docx writes a file and then reads it back, and its printed reading is the reference for
// ours. Styles that come with its default template are compared too, not just the two added here.
TEST(PeerPythonDocxParts, StylesAndCorePropertiesAgreeWithItsReading) {
    if (std::system("/usr/bin/python3 -c 'import docx' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3-docx writes and reads the fixture";
    test_peer::TempDir dir("docx-pydocx-parts");
    auto out = dir.path() / "parts.docx";
    // "Strong Words" sets bold to False rather than leaving it out, which tests that an explicit
    // "off" is kept apart from "not set". Its size of 8.5 points tests a half point.
    auto made = test_peer::python(R"(import sys, datetime, docx
from docx.enum.style import WD_STYLE_TYPE
d = docx.Document()
p = d.core_properties
p.title = "Quarterly notes"
p.author = "Ivana Nováková"
p.keywords = "budget, plan"
p.revision = 7
p.created = datetime.datetime(2024, 3, 1, 9, 30)
from docx.shared import Pt, RGBColor
s = d.styles.add_style("Quote Block", WD_STYLE_TYPE.PARAGRAPH)
s.base_style = d.styles["Normal"]
s.font.bold = True
s.font.size = Pt(13)
s.font.color.rgb = RGBColor(0x1F, 0x4E, 0x79)
w = d.styles.add_style("Strong Words", WD_STYLE_TYPE.CHARACTER)
w.font.bold = False
w.font.size = Pt(8.5)
w.font.color.rgb = RGBColor(0xC0, 0x00, 0x00)
d.add_paragraph("Quoted", style="Quote Block")
d.save(sys.argv[1])
)", {out.string()});
    ASSERT_TRUE(made.ok) << made.out;
    // python-docx reads the same file back: its properties and styles.
    auto read = test_peer::python(R"(import sys, docx
d = docx.Document(sys.argv[1])
p = d.core_properties
print(p.title); print(p.author); print(p.keywords); print(p.revision)
from docx.enum.dml import MSO_COLOR_TYPE
for s in d.styles:
    f = getattr(s, "font", None)
    bold = "" if f is None or f.bold is None else str(f.bold)
    size = "" if f is None or f.size is None else "%g" % f.size.pt
    # A theme colour's value is only a fallback: the theme decides it.
    rgb = "" if f is None or f.color.type != MSO_COLOR_TYPE.RGB else str(f.color.rgb)
    print("style", int(s.type), s.name, getattr(s, "base_style", None).name if getattr(s, "base_style", None) is not None else "", bold, size, rgb, sep="\t")
)", {out.string()});
    ASSERT_TRUE(read.ok) << read.out;
    auto d = scribola_docx::read::read(test_peer::read_file(out));
    ASSERT_TRUE(d) << d.error().text();
    const auto& core = d->core.get();
    // Builds the first four lines of the script's output from our reading, each with its line end.
    // The style rows follow them in the output, so the comparison is cut to this length.
    std::string ours = core.title + "\n" + core.creator + "\n" + core.keywords + "\n" + std::to_string(core.revision) + "\n";
    EXPECT_EQ(read.out.substr(0, ours.size()), ours);
    // Every style python-docx lists is in our sheet under the same name and
    // kind (it numbers them 1 to 4 in our order), based on the same style,
    // with the same bold, size and colour of its own (theme colours aside).
    std::size_t lines = 0, formatted = 0;
    // The two counters keep the loop from passing without work: rows that do not parse are skipped
    // silently, and the totals checked after the loop would expose that.
    std::istringstream in(read.out);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> f;
        // Splits at each tab and keeps empty fields, including one at the end. That matters
        // because an empty field means "not set" and must still hold its place among the seven.
        for (std::size_t at = 0;;) {
            std::size_t tab = line.find('\t', at);
            f.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
            if (tab == std::string::npos)
                break;
            at = tab + 1;
        }
        // The property lines at the start of the output do not have this shape and are passed over
        // here.
        if (f.size() != 7 || f[0] != "style")
            continue;
        ++lines;
        const auto* style = d->styles.get().find(f[2]);
        ASSERT_NE(style, nullptr) << line;
        EXPECT_EQ(static_cast<int>(style->kind) + 1, std::stoi(f[1])) << line;
        // based_on is a reference that the style sheet resolves, not a name. A style without a
        // base gives a null pointer and is compared as the empty string, which is what the script
        // prints for it.
        const auto* base = style->based_on ? d->styles.get().get(*style->based_on) : nullptr;
        EXPECT_EQ(base ? base->name : "", f[3]) << line;
        const auto& chr = style->chr;
        // Bold has three states: unset is the empty string, and the other two are written the way
        // Python prints a bool.
        EXPECT_EQ(chr.bold ? (*chr.bold ? "True" : "False") : "", f[4]) << line;
        if (f[5].empty())
            EXPECT_FALSE(chr.size) << line;
        else
            EXPECT_EQ(chr.size, core_base::number::read<float>(f[5])) << line;
        // An empty colour field can mean no colour or a theme colour, so nothing is checked for
        // it. An explicit colour must be present and must not be the automatic one.
        if (!f[6].empty()) {
            ASSERT_TRUE(chr.color && !chr.color->is_auto) << line;
            EXPECT_EQ(chr.color->rgb.hex(), f[6]) << line;
        }
        // Adds 1 for a row with bold, size and colour all given. The text "False" is not empty, so
        // "Strong Words" counts as well as "Quote Block".
        formatted += !f[4].empty() && !f[5].empty() && !f[6].empty();
    }
    // Both styles made here carry all three.
    EXPECT_GE(formatted, 2u);
    EXPECT_GT(lines, 10u);
    EXPECT_NE(d->styles.get().find("Quote Block"), nullptr);
    // The script sets 1 March 2024, 9:30 without a time zone; the stored form is ISO 8601 text
    // ending in Z, and our reading keeps that text.
    EXPECT_EQ(core.created, "2024-03-01T09:30:00Z");
}

} // namespace peer_reader_test
