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

} // namespace pages_peer
