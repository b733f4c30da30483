#pragma once
// What the page-road tests against LibreOffice share: running it on a few
// files with only the test's fonts, and reading PDFs with poppler and
// pages_alike.py.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "file_support.hpp"
#include "scribola_engine/page_layout.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_layout/page.hpp"
#include "test_peer/support.hpp"

namespace pages_peer {

namespace fs = std::filesystem;
using scribola_doc::Document;
using scribola_engine::session::Session;
using scribola_layout::LineKey;

inline const fs::path DATA = fs::path(SCRIBOLA_ENGINE_TEST_DATA);

inline bool on_path(const char* command) {
    return std::system((std::string("command -v ") + command + " >/dev/null 2>&1").c_str()) == 0;
}

inline std::string in_quotes(const fs::path& p) { return "'" + p.string() + "'"; }

// A fontconfig file naming only the folder our font database reads.
inline fs::path font_config(const fs::path& dir) {
    const char* fonts = std::getenv("SCRIBOLA_FONT_DIRS");
    const fs::path file = dir / "fonts.conf";
    test_peer::write_file(file, std::string("<?xml version=\"1.0\"?>\n<fontconfig><dir>") + (fonts ? fonts : "") +
                                    "</dir><cachedir>" + (dir / "fccache").string() + "</cachedir></fontconfig>\n");
    return file;
}

// One LibreOffice run over the files, seeing only the test's fonts. Files
// of one stem would be converted to one output file, the later over the
// earlier, so such a list is refused.
inline bool soffice(const fs::path& dir, const std::vector<fs::path>& files, const std::string& format) {
    std::set<std::string> stems;
    for (const auto& f : files)
        if (!stems.insert(f.stem().string()).second)
            return false;
    std::string cmd = "cd " + in_quotes(dir) + " && FONTCONFIG_FILE=" + in_quotes(dir / "fonts.conf") +
                      " timeout 240 soffice -env:UserInstallation=file://" + (dir / "profile").string() +
                      " --headless --convert-to " + format + " --outdir " + in_quotes(dir);
    for (const auto& f : files) cmd += " " + in_quotes(f);
    return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0;
}

// The start of the scripts that write the page tests' small files into the
// folder their argument names: a line of words `W`, `docx` (a .docx of small
// pages in one face) and `odt` (an OpenDocument package of small pages, its
// styles, page layout, master pages and automatic styles given or default).
inline constexpr std::string_view SMALL_FILES = R"(import sys, zipfile
from docx import Document
from docx.shared import Pt, RGBColor
from docx.enum.text import WD_LINE_SPACING
from docx.oxml import parse_xml
from docx.oxml.ns import nsdecls
out = sys.argv[1] + "/"
W = "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron pi rho sigma tau "

def docx(margins=36, height=300, width=300):
    d = Document()
    st = d.styles["Normal"]; st.font.name = "Liberation Serif"; st.font.size = Pt(12)
    s = d.sections[0]; s.page_width = Pt(width); s.page_height = Pt(height)
    for m in ("top_margin", "bottom_margin", "left_margin", "right_margin"):
        setattr(s, m, Pt(margins))
    return d

NS = " ".join('xmlns:%s="urn:oasis:names:tc:opendocument:xmlns:%s"' % p for p in (
    ("office", "office:1.0"), ("style", "style:1.0"), ("text", "text:1.0"), ("fo", "xsl-fo-compatible:1.0"),
    ("table", "table:1.0")))
PAGE = ('<style:page-layout style:name="pm"><style:page-layout-properties fo:page-width="300pt" '
        'fo:page-height="300pt" fo:margin-top="36pt" fo:margin-bottom="36pt" fo:margin-left="36pt" '
        'fo:margin-right="36pt"%s/>%s</style:page-layout>')

def odt(name, body, styles="", page=PAGE % ("", ""), masters='<style:master-page style:name="Standard" style:page-layout-name="pm"/>', auto=""):
    z = zipfile.ZipFile(out + name, "w")
    z.writestr(zipfile.ZipInfo("mimetype"), "application/vnd.oasis.opendocument.text")
    z.writestr("META-INF/manifest.xml", '<?xml version="1.0" encoding="UTF-8"?><manifest:manifest xmlns:manifest='
               '"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.2"><manifest:file-entry '
               'manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.text"/>'
               '<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>'
               '<manifest:file-entry manifest:full-path="styles.xml" manifest:media-type="text/xml"/></manifest:manifest>')
    z.writestr("styles.xml", '<?xml version="1.0" encoding="UTF-8"?><office:document-styles %s office:version="1.2">'
               '<office:styles><style:default-style style:family="paragraph"><style:paragraph-properties fo:orphans="2" '
               'fo:widows="2"/><style:text-properties style:font-name="Liberation Serif" fo:font-size="12pt" '
               'fo:language="en" fo:country="US"/></style:default-style><style:style style:name="Standard" '
               'style:family="paragraph"/>%s</office:styles><office:automatic-styles>%s</office:automatic-styles>'
               '<office:master-styles>%s</office:master-styles></office:document-styles>' % (NS, styles, page, masters))
    z.writestr("content.xml", '<?xml version="1.0" encoding="UTF-8"?><office:document-content %s office:version="1.2">'
               '<office:automatic-styles>%s</office:automatic-styles><office:body><office:text>%s</office:text>'
               '</office:body></office:document-content>' % (NS, auto, body))
    z.close()
)";

// Whether python-docx, LibreOffice and poppler are here to write the small
// files and read both programs' PDFs of them.
inline bool small_file_peers() {
    return on_path("soffice") && on_path("pdftotext") && on_path("pdfinfo") && test_peer::python("import docx", {}).ok;
}

// Runs a script of small files (`SMALL_FILES` and what follows) in `dir`,
// which LibreOffice will see with only the test's fonts; what the script
// printed when it failed, else empty.
inline std::string write_small_files(const fs::path& dir, const std::string& script) {
    font_config(dir);
    const auto wrote = test_peer::python(script, {dir.string()});
    return wrote.ok ? "" : wrote.out;
}

// Opens a file as the user does and saves its pages as PDF: why it failed,
// else empty.
inline std::string save_pdf_of(const fs::path& file, const fs::path& pdf) {
    Session s(Document::from_text(""));
    auto opened = s.run("file.open", file_support::path_args(file));
    if (!opened.ok()) return opened.error().text();
    auto saved = s.run("file.saveAs", file_support::path_args(pdf));
    return saved.ok() ? "" : saved.error().text();
}

// What `pages_alike.py` says of two PDFs: empty when they are alike.
inline std::string alike(const fs::path& ours, const fs::path& theirs) {
    const fs::path script = DATA / ".." / "pages_alike.py";
    const std::string out =
        file_support::shell("/usr/bin/python3 " + in_quotes(script) + " " + in_quotes(ours) + " " + in_quotes(theirs) +
                            " 2>&1; echo \"exit $?\"");
    return out.ends_with("exit 0\n") ? "" : out;
}

inline std::string page_text(const fs::path& pdf, int page) {
    return file_support::shell("pdftotext -q -f " + std::to_string(page) + " -l " + std::to_string(page) + " " +
                               in_quotes(pdf) + " - 2>/dev/null");
}

inline std::vector<std::string> words_of(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

inline int page_count(const fs::path& pdf) {
    const std::string info = file_support::shell("pdfinfo " + in_quotes(pdf) + " 2>/dev/null");
    const auto at = info.find("Pages:");
    return at == std::string::npos ? 0 : std::atoi(info.c_str() + at + 6);
}

// The page index that shows the first lines of a paragraph, if any.
inline std::optional<std::size_t> page_of(Session& s, const scribola_doc::Path& path) {
    const auto* laid = scribola_engine::session::pages_of(*s.layout());
    if (!laid) return std::nullopt;
    const std::vector<std::uint32_t> &p = path.ix;
    auto it = laid->lines.find(LineKey{scribola_doc::StoryRef::body(), p});
    if (it == laid->lines.end() || it->second.empty()) return std::nullopt;
    return it->second.front().first;
}

// The words of a page, in poppler's order.
inline std::vector<std::string> page_words(const fs::path& pdf, int page) { return words_of(page_text(pdf, page)); }

// What differs between the two PDFs' pages: their count, or the first and
// last words of a page, leaving out the words `aside` names; empty when they
// agree.
inline std::string pages_differ(const fs::path& ours, const fs::path& theirs,
                                bool (*aside)(const std::string&) = nullptr) {
    const int n = page_count(ours), m = page_count(theirs);
    if (n != m) return "pages: " + std::to_string(n) + " against " + std::to_string(m);
    for (int p = 1; p <= n; ++p) {
        auto a = page_words(ours, p), b = page_words(theirs, p);
        if (aside) std::erase_if(a, aside), std::erase_if(b, aside);
        const auto ends = [](const std::vector<std::string>& w) {
            return w.empty() ? std::string("(empty)") : w.front() + " ... " + w.back();
        };
        if (ends(a) != ends(b)) return "page " + std::to_string(p) + ": " + ends(a) + " against " + ends(b);
    }
    return "";
}

} // namespace pages_peer
