// Equations on the page road: pandoc writes a .docx with TeX math as OMML
// (fractions, scripts, radicals, n-ary operators, matrices, arrays); it is
// opened and saved as PDF, every equation's symbols come out in our PDF's
// text in order, and our pages hold what LibreOffice's pages of the same file
// hold. pandoc, LibreOffice and poppler run as black boxes; both layout
// programs see the same few fonts, a math face among them, and the fixture's
// theme names two of them.
#include <gtest/gtest.h>
#include "core_base/env.hpp"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "file_support.hpp"
#include "pages_peer.hpp"
#include "scribola_engine/session.hpp"
#include "test_peer/support.hpp"
#include "core_base/text.hpp"

namespace math_pages_peer {

using namespace pages_peer;
using scribola_engine::session::Session;

// The fonts both programs see: serif and sans text faces and a math face.
void use_math_fonts() {
    static const fs::path dir = [] {
        const fs::path d = fs::temp_directory_path() / ("math-pages-peer-fonts-" + std::to_string(::getpid()));
        std::error_code ec;
        fs::create_directories(d, ec);
        for (const char *f : {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                              "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
                              "/usr/share/fonts/truetype/liberation2/LiberationSerif-Italic.ttf",
                              "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                              "/usr/share/texmf/fonts/opentype/public/tex-gyre-math/texgyretermes-math.otf"})
            fs::create_symlink(f, d / fs::path(f).filename(), ec);
        core_base::env::set("SCRIBOLA_FONT_DIRS", d);
        std::atexit([] {
            std::error_code e;
            fs::remove_all(fs::temp_directory_path() / ("math-pages-peer-fonts-" + std::to_string(::getpid())), e);
        });
        return d;
    }();
    (void)dir;
}

const char *const kProse =
    "The paragraphs around the formulas carry enough ordinary words for the pages to be compared by their "
    "words, and each of them is long enough to fill several lines of the page before the next formula "
    "interrupts the text and stands on a line of its own in the middle of the column.";

// The equations, and the symbols each shows in reading order (over before
// under), spaces left out and compared after NFKC.
struct Formula {
    const char *tex;
    bool display;
    const char *symbols;
};
const Formula kFormulas[] = {
    {"x^2 + y^2 = z^2", false, "x2+y2=z2"},
    {"\\frac{a+b}{c-d}", true, "a+bc\u2212d"},
    {"\\sqrt{x^2+1}", true, "\u221Ax2+1"},
    {"\\sqrt[3]{y}", false, "3\u221Ay"},
    {"\\sum_{k=1}^{n} k = \\frac{n(n+1)}{2}", true, "\u2211nk=1k=n(n+1)2"},
    {"\\int_0^1 x dx", true, "\u222B10xdx"},
    {"\\begin{pmatrix} a & b \\\\ c & d \\end{pmatrix}", true, "(abcd)"},
    {"\\left[ \\begin{array}{cc} 1 & 2 \\\\ 3 & 4 \\end{array} \\right]", true, "[1234]"},
    {"x_i^2 + e^{i\\pi}", false, "x2i+ei\u03C0"},
};

// The PDF's text in content order, NFKC, white space dropped.
std::string symbols_of(const fs::path &pdf) {
    return file_support::shell("pdftotext -q -raw " + in_quotes(pdf) +
                               " - | /usr/bin/python3 -c \"import sys, unicodedata; "
                               "t = unicodedata.normalize('NFKC', sys.stdin.read()); "
                               "sys.stdout.write(''.join(c for c in t if not c.isspace()))\"");
}

} // namespace math_pages_peer

TEST(MathPagesPeer, PandocEquationsShowTheirSymbolsAndPageAlike) {
    using namespace math_pages_peer;
    if (!on_path("pandoc") || !on_path("soffice") || !on_path("pdftotext") || !on_path("pdfinfo") ||
        !fs::exists("/usr/share/texmf/fonts/opentype/public/tex-gyre-math/texgyretermes-math.otf"))
        GTEST_SKIP() << "pandoc writes the fixture, LibreOffice its PDF, poppler reads both; the math face is needed";
    use_math_fonts();
    test_peer::TempDir dir("math-pages-peer");
    font_config(dir.path());
    // One formula a page, between paragraphs of prose, each page ended by a
    // page break: the pages compare one by one.
    std::string md;
    for (const auto &f : kFormulas) {
        md += std::string(kProse) + " " + kProse + "\n\n" + kProse + " ";
        md += f.display ? std::string("\n\n$$") + f.tex + "$$\n\n" : std::string("$") + f.tex + "$ ";
        md += std::string(kProse) + "\n\n" + kProse + "\n\n";
        if (&f != &kFormulas[std::size(kFormulas) - 1]) md += "```{=openxml}\n<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>\n```\n\n";
    }
    test_peer::write_file(dir.path() / "math.md", md);
    const fs::path docx = dir.path() / "math.docx";
    ASSERT_EQ(std::system(("cd " + in_quotes(dir.path()) + " && pandoc -f markdown -t docx -o plain.docx math.md").c_str()),
              0);
    // pandoc's theme asks for Cambria and Calibri, which neither program has
    // and each replaces by a face of its own choice: the fixture names the
    // faces both see instead.
    test_peer::write_file(dir.path() / "fonts.py",
                          "import zipfile, sys\n"
                          "src = zipfile.ZipFile(sys.argv[1]); out = zipfile.ZipFile(sys.argv[2], 'w', zipfile.ZIP_DEFLATED)\n"
                          "for item in src.infolist():\n"
                          "    data = src.read(item.filename)\n"
                          "    if item.filename.startswith('word/theme/'):\n"
                          "        data = data.replace(b'typeface=\"Cambria\"', b'typeface=\"Liberation Serif\"')\n"
                          "        data = data.replace(b'typeface=\"Calibri\"', b'typeface=\"Liberation Sans\"')\n"
                          "    out.writestr(item, data)\n"
                          "out.close()\n");
    ASSERT_EQ(std::system(("cd " + in_quotes(dir.path()) + " && /usr/bin/python3 fonts.py plain.docx math.docx").c_str()), 0);

    Session s(Document::from_text(""));
    auto opened = s.run("file.open", file_support::path_args(docx));
    ASSERT_TRUE(opened.ok()) << opened.error().text();
    const fs::path ours = dir.path() / "ours.pdf";
    auto saved = s.run("file.saveAs", file_support::path_args(ours));
    ASSERT_TRUE(saved.ok()) << saved.error().text();

    // Each equation's symbols, in order, one equation after another.
    const std::string text = symbols_of(ours);
    std::size_t at = 0;
    for (const auto &f : kFormulas) {
            SCOPED_TRACE(f.tex);
            const std::string want = f.symbols;
            // The symbols follow one another closely, from some start on.
            auto match_at = [&](std::size_t start) -> std::size_t {
                std::size_t from = start;
                for (std::size_t i = 0; i < want.size();) {
                    const unsigned char c = static_cast<unsigned char>(want[i]);
                    const std::size_t len = core_base::text::utf8_lead_length(c);
                    const auto hit = text.find(want.substr(i, len), from);
                    if (hit == std::string::npos || (i > 0 && hit > from + 64)) return std::string::npos;
                    from = hit + len;
                    i += len;
                }
                return from;
            };
            std::size_t from = std::string::npos;
            const std::string head = want.substr(0, 1);
            for (std::size_t s0 = text.find(head, at); s0 != std::string::npos && from == std::string::npos;
                 s0 = text.find(head, s0 + 1))
                from = match_at(s0);
            const bool found = from != std::string::npos;
            EXPECT_TRUE(found) << "near: " << text.substr(at, 160);
            if (found) at = from;
        }

    ASSERT_TRUE(soffice(dir.path(), {docx}, "pdf"));
    const fs::path theirs = dir.path() / "math.pdf";
    EXPECT_EQ(page_count(ours), page_count(theirs));
    EXPECT_EQ(alike(ours, theirs), "");
}
