// Documents LibreOffice writes from a committed flat ODF source, as a package
// and as Word 2003 XML: both open, and both give the same document.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "scribola_doc/para.hpp"
#include "scribola_docx/read.hpp"
#include "test_peer/support.hpp"

namespace peer_reader_test {

namespace fs = std::filesystem;
using scribola_doc::Document;

bool has_soffice() { return std::system("command -v soffice >/dev/null 2>&1") == 0; }

fs::path data_file(const char* name) {
    const char* dir = std::getenv("DOCX_TEST_DATA");
    return fs::absolute(fs::path(dir ? dir : "document-engine/docx/tests/data") / name);
}

// LibreOffice converts the sources in one run per format, with its own profile.
bool convert(const test_peer::TempDir& dir, const std::vector<fs::path>& sources, const std::string& format) {
    std::string cmd = "cd '" + dir.path().string() + "' && timeout 180 soffice -env:UserInstallation=file://" +
                      (dir.path() / "profile").string() + " --headless --convert-to '" + format + "' --outdir '" +
                      dir.path().string() + "'";
    for (const auto& s : sources)
        cmd += " '" + s.string() + "'";
    return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0;
}

std::vector<std::string> body_texts(const Document& d) {
    std::vector<std::string> out;
    for (const auto& b : d.body)
        if (const auto* p = b->para())
            out.push_back(p->plain_text());
    return out;
}

TEST(PeerLibreOfficeFormats, PackageAndWordXml2003GiveTheSameDocument) {
    if (!has_soffice())
        GTEST_SKIP() << "LibreOffice converts the fixture";
    test_peer::TempDir dir("docx-lo-formats");
    std::vector<fs::path> sources{data_file("formatted.fodt")};
    ASSERT_TRUE(fs::exists(sources[0])) << sources[0];
    ASSERT_TRUE(convert(dir, sources, "docx"));
    ASSERT_TRUE(convert(dir, sources, "xml:MS Word 2003 XML"));
    ASSERT_TRUE(fs::exists(dir.path() / "formatted.docx") && fs::exists(dir.path() / "formatted.xml"));

    auto package = scribola_docx::read::read(test_peer::read_file(dir.path() / "formatted.docx"));
    ASSERT_TRUE(package) << package.error().text();
    auto xml = scribola_docx::read_xml(test_peer::read_file(dir.path() / "formatted.xml"));
    ASSERT_TRUE(xml) << xml.error().text();

    const std::vector<std::string> texts = body_texts(*package);
    for (const char* want : {"Overview", "A quoted passage.", "First step", "Inner step", "Second step", "A bullet"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), want), texts.end()) << want;
    EXPECT_EQ(body_texts(*xml), texts);
    EXPECT_EQ(package->core.get().title, "Quarterly notes");
    EXPECT_EQ(xml->core.get().title, package->core.get().title);
    EXPECT_EQ(package->custom_props,
              (std::vector<scribola_doc::CustomProp>{{"Project", "lpwstr", "Orion"}}));
    ASSERT_EQ(package->comments.get().size(), 1u);
    ASSERT_EQ(xml->comments.get().size(), 1u);
    auto comment_text = [](const Document& d) {
        return d.parts.at(d.comments.get().begin()->second.part).blocks.front()->para()->plain_text();
    };
    EXPECT_EQ(comment_text(*package), "Check this figure.");
    EXPECT_EQ(comment_text(*xml), comment_text(*package));

    // The numbered list's definition: decimal, then letters, in both forms.
    auto list_levels = [](const Document& d) {
        std::vector<std::string> out;
        for (const auto& a : d.numbering.get().abstracts)
            if (a.levels.size() >= 2 && a.levels[1].format == scribola_doc::NumFormat::LowerLetter)
                out.push_back(std::string(scribola_doc::section::ooxml(a.levels[0].format)) + " " + a.levels[0].text +
                              " / " + a.levels[1].text);
        return out;
    };
    EXPECT_EQ(list_levels(*package), (std::vector<std::string>{"decimal %1. / %2)"}));
    EXPECT_EQ(list_levels(*xml), list_levels(*package));

    // The source's own styles, of the same kinds in both forms. The older
    // form names them as the source does inside, with "_20_" for a space.
    for (auto [name, kind] : {std::pair{"Quote Block", scribola_doc::styles::StyleKind::Paragraph},
                              {"Heading 1", scribola_doc::styles::StyleKind::Paragraph},
                              {"Emphasis", scribola_doc::styles::StyleKind::Character}}) {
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

TEST(PeerPandocMath, TexMathBecomesEquationNodesWithTheirLinearText) {
    if (std::system("command -v pandoc >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "pandoc writes the fixture";
    test_peer::TempDir dir("docx-pandoc-math");
    auto md = dir.file("math.md", "Area: $\\frac{a}{b+c}$ and $x^2 y$.\n\n$$\\sum_{k=1}^{n} k$$\n");
    auto out = dir.path() / "math.docx";
    ASSERT_EQ(std::system(("pandoc '" + md.string() + "' -o '" + out.string() + "'").c_str()), 0);
    auto d = scribola_docx::read::read(test_peer::read_file(out));
    ASSERT_TRUE(d) << d.error().text();
    std::vector<std::string> linear;
    std::vector<std::string> tags;
    for (const auto& b : d->body)
        if (const auto* p = b->para())
            for (const auto& o : p->objects)
                if (const auto* eq = o.as<scribola_doc::InlineObject::Equation>()) {
                    linear.push_back(eq->linear);
                    ASSERT_TRUE(eq->math);
                    tags.emplace_back(eq->math->nodes.front().tag());
                }
    EXPECT_EQ(linear, (std::vector<std::string>{"a/(b+c)", "x^2 y", "\u2211_(k=1)^n\u2592k"}));
    EXPECT_EQ(tags, (std::vector<std::string>{"frac", "script", "nary"}));
}

} // namespace peer_reader_test
