#pragma once
// Running the outside PDF checkers on files the tests write.
#include <cstdio>
#include "core_base/env.hpp"
#include <cstdlib>
#include <initializer_list>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace pdf_peers {

struct Ran {
    int status = -1;
    std::string out;
};

// Runs a shell command; its standard output and error are collected.
inline Ran run(const std::string& command) {
    Ran r;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

inline std::string shell_quoted(const std::filesystem::path& p) {
    std::string out = "'";
    for (char c : p.string()) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A folder of its own under the temporary folder, removed with the object.
struct TempDir {
    std::filesystem::path path;
    explicit TempDir(const std::string& name) {
        path = std::filesystem::temp_directory_path() /
               (name + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
        std::filesystem::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    static int& counter() {
        static int n = 0;
        return n;
    }
    std::filesystem::path write(const std::string& name, const std::string& bytes) const {
        auto p = path / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
};

// qpdf's structural check of the file: empty when it passes.
inline std::string qpdf_problems(const std::filesystem::path& pdf) {
    auto r = run("qpdf --check " + shell_quoted(pdf));
    if (r.status == 0 && r.out.find("WARNING") == std::string::npos) return {};
    return r.out.empty() ? "qpdf failed" : r.out;
}

// Points the font database at a folder holding copies of the given font
// files; call before the database is first used.
inline void use_fonts(std::initializer_list<const char*> files) {
    static TempDir dir("pdf-peers-fonts");
    for (const char* f : files) {
        std::error_code ec;
        std::filesystem::copy_file(f, dir.path / std::filesystem::path(f).filename(), ec);
    }
    core_base::env::set("SCRIBOLA_FONT_DIRS", dir.path);
}

// The Debian faces the PDF and rendering fixtures are set in.
inline void use_debian_fonts() {
    static bool once = (use_fonts({"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                   "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                                   "/usr/share/fonts/truetype/noto/NotoSansHebrew-Regular.ttf",
                                   "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf",
                                   "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf"}),
                        true);
    (void)once;
}

inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace pdf_peers
