#pragma once
// Helpers shared by the engine's tests.
#include <cstdlib>
#include "core_base/env.hpp"
#include <filesystem>
#include <string>
#include <string_view>

#include <unistd.h>

#include <gtest/gtest.h>

#include "core_base/number.hpp"
#include "scribola_engine/session.hpp"
#include "jsonkit/read.hpp"
#include "jsonkit/write.hpp"

namespace support {

// A JSON value from its text; a text that does not parse fails the test.
inline jsonkit::Value J(std::string_view text) {
    auto v = jsonkit::parse(text);
    EXPECT_TRUE(v.ok()) << text;
    return v.ok() ? v.value() : jsonkit::Value();
}

// The command's error text, or "ok".
inline std::string run_error(scribola_engine::session::Session& s, std::string_view id,
                             const jsonkit::Value& args) {
    auto r = s.run(id, args);
    return r.ok() ? std::string("ok") : r.error().text();
}

// The command's result as JSON text, or "error: " and its error text.
inline std::string run_text(scribola_engine::session::Session& s, std::string_view id,
                            std::string_view args = "{}") {
    auto r = s.run(id, J(args));
    return r.ok() ? jsonkit::to_string(r.value()) : "error: " + r.error().text();
}

// The command's result; a failure fails the test and gives null.
inline jsonkit::Value run_ok(scribola_engine::session::Session& s, std::string_view id,
                             const jsonkit::Value& args) {
    auto r = s.run(id, args);
    EXPECT_TRUE(r.ok()) << id << ": " << (r.ok() ? "" : r.error().text());
    return r.ok() ? r.value() : jsonkit::Value();
}

// The body's paragraph at `i`, writable.
inline scribola_doc::Paragraph& body_para(scribola_doc::Document& d, std::uint32_t i) {
    return *d.para_mut(scribola_doc::StoryRef::body(), scribola_doc::Path{i}).value();
}

// A number in a command's JSON arguments: six decimals, as std::to_string
// gives them in the C locale, with a point under every locale.
inline std::string number(double v) {
    return core_base::number::text(v, {core_base::number::Format::Form::Fixed, 6});
}

// No arguments.
inline const jsonkit::Value NONE{jsonkit::Object{}};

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
// faces (named after `tag` and the process), before the database is first used
// in this program; the folder goes when the program ends.
inline void use_test_fonts(const char* tag) {
    namespace fs = std::filesystem;
    static const std::string dir = [tag] {
        const fs::path d = fs::temp_directory_path() / (std::string(tag) + "-" + std::to_string(::getpid()));
        std::error_code ec;
        fs::create_directories(d, ec);
        for (const char* f : {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                              "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
                              "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"})
            fs::create_symlink(f, d / fs::path(f).filename(), ec);
        core_base::env::set("SCRIBOLA_FONT_DIRS", d);
        return d.string();
    }();
    static const bool cleanup = [] {
        std::atexit([] {
            std::error_code e;
            std::filesystem::remove_all(dir, e);
        });
        return true;
    }();
    (void)cleanup;
}

} // namespace support
