#pragma once
// Real Debian fonts for the layout tests: single faces read from their files,
// and the folder of the process-wide font database, made once per test
// program before the database is first used.
#include <cstdlib>
#include "core_base/env.hpp"
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "scribola_fonts/fontdb.hpp"

namespace layout_fonts {

namespace fs = std::filesystem;

inline const fs::path noto = "/usr/share/fonts/truetype/noto";
inline const fs::path dejavu = "/usr/share/fonts/truetype/dejavu";
inline const fs::path liberation = "/usr/share/fonts/truetype/liberation2";

// A face read from a font file, outside the database.
inline scribola_fonts::fontdb::FacePtr face_of(const fs::path& file) {
    auto bytes = scribola_fonts::fontdb::read_font_file(file);
    if (!bytes) return nullptr;
    auto owner = std::make_shared<const std::string>(std::move(*bytes));
    auto records = scribola_fonts::fontdb::read_font_records(*owner);
    if (records.empty()) return nullptr;
    const auto& r = records.front();
    return scribola_fonts::fontdb::build_face({*owner, owner}, r.index, r.family, r.style,
                                              r.legacy_family, r.variations);
}

struct Folder {
    fs::path dir;
    ~Folder() {
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
};

// Points the font database at a folder of a few real fonts; call before the
// database is first used.
inline void use_test_fonts() {
    static Folder folder = [] {
        Folder f;
        f.dir = fs::temp_directory_path() / ("scribola-layout-" + std::to_string(::getpid()));
        fs::remove_all(f.dir);
        fs::create_directories(f.dir);
        for (const auto& p : std::vector<fs::path>{
                 liberation / "LiberationSans-Regular.ttf", liberation / "LiberationSans-Bold.ttf",
                 liberation / "LiberationSerif-Regular.ttf", dejavu / "DejaVuSans.ttf",
                 noto / "NotoSansArabic-Regular.ttf", noto / "NotoSansHebrew-Regular.ttf",
                 noto / "NotoSansThai-Regular.ttf", noto / "NotoSansDevanagari-Regular.ttf",
                 noto / "NotoSansMyanmar-Regular.ttf", noto / "NotoSansSymbols2-Regular.ttf",
                 "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"}) {
            std::error_code ec;
            fs::create_symlink(p, f.dir / p.filename(), ec);
        }
        // The font with round metrics, when the test run names its script.
        if (const char* script = std::getenv("ROUND_FONT_SCRIPT"); script && *script) {
            const std::string cmd = "/usr/bin/python3 " + std::string(script) + " " + f.dir.string();
            if (std::system(cmd.c_str()) != 0) std::abort();
        }
        core_base::env::set("SCRIBOLA_FONT_DIRS", f.dir);
        return f;
    }();
    (void)folder;
}

// The test fonts with the font of round metrics among them. Tests that count
// breaks by hand call this: without the font the database would fall back to
// another face and the counts would hold or fail by chance, so a missing font
// stops the test with the reason instead.
inline void use_round_font() {
    use_test_fonts();
    const char* script = std::getenv("ROUND_FONT_SCRIPT");
    if (!script || !*script)
        throw std::runtime_error("the round-metrics fixture font is missing: set ROUND_FONT_SCRIPT to "
                                 "document-engine/layout/tests/data/make_round_font.py (ctest sets it)");
}

} // namespace layout_fonts
