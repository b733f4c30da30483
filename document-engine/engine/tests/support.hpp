#pragma once
// Helpers shared by the engine's tests.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include <unistd.h>

#include <gtest/gtest.h>

#include "scribola_engine/session.hpp"
#include "json/read.hpp"

namespace support {

// A JSON value from its text; a text that does not parse fails the test.
inline json::Value J(std::string_view text) {
    auto v = json::parse(text);
    EXPECT_TRUE(v.ok()) << text;
    return v.ok() ? v.value() : json::Value();
}

// No arguments.
inline const json::Value NONE{json::Object{}};

// The selection as "block:off" for a caret, else "block:off-block:off" (anchor first).
inline std::string sel_text(const scribola_engine::session::Session& s) {
    auto one = [](const scribola_doc::Pos& p) {
        return std::to_string(p.path.last()) + ":" + std::to_string(p.off);
    };
    if (s.selection.collapsed())
        return one(s.selection.focus);
    return one(s.selection.anchor) + "-" + one(s.selection.focus);
}

// Points the font database at a private folder of the Liberation and DejaVu
// faces, before the database is first used in this program; the folder goes
// when the program ends.
inline void use_test_fonts() {
    namespace fs = std::filesystem;
    static const bool once = [] {
        static const fs::path d =
            fs::temp_directory_path() / ("sevo-engine-fonts-" + std::to_string(::getpid()));
        std::error_code ec;
        fs::create_directories(d, ec);
        for (const char* f : {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                              "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
                              "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"})
            fs::create_symlink(f, d / fs::path(f).filename(), ec);
        ::setenv("SCRIBOLA_FONT_DIRS", d.c_str(), 1);
        std::atexit([] {
            std::error_code e;
            fs::remove_all(d, e);
        });
        return true;
    }();
    (void)once;
}

} // namespace support
