#pragma once
// What the page-road tests against LibreOffice share: running it on a few
// files with only the test's fonts, and reading PDFs with poppler and
// pages_alike.py.
#include <cstdlib>
#include <filesystem>
#include <optional>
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

// One LibreOffice run over the files, seeing only the test's fonts.
inline bool soffice(const fs::path& dir, const std::vector<fs::path>& files, const std::string& format) {
    std::string cmd = "cd " + in_quotes(dir) + " && FONTCONFIG_FILE=" + in_quotes(dir / "fonts.conf") +
                      " timeout 240 soffice -env:UserInstallation=file://" + (dir / "profile").string() +
                      " --headless --convert-to " + format + " --outdir " + in_quotes(dir);
    for (const auto& f : files) cmd += " " + in_quotes(f);
    return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0;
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
