#pragma once
// Fixture fonts made by data/make_fonts.py (fontTools), and folders of real
// system fonts linked for one test.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "test_peer/support.hpp"

namespace font_fixtures {

namespace fs = std::filesystem;

// A folder made for this run, removed when the test program ends.
inline fs::path fresh_dir(const std::string& name) { return test_peer::run_temp_dir("scribola-fonts-" + name); }

// The folder of generated fixture fonts, made once per test run.
inline const fs::path& generated() {
    static fs::path dir = [] {
        fs::path d = fresh_dir("generated");
        std::string cmd = "/usr/bin/python3 " + std::string(std::getenv("FONT_FIXTURE_SCRIPT")) + " " + d.string();
        if (std::system(cmd.c_str()) != 0) std::abort();
        return d;
    }();
    return dir;
}

inline std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Links the given files into a new folder of their own.
inline fs::path link_fonts(const std::string& name, const std::vector<fs::path>& files) {
    fs::path dir = fresh_dir(name);
    for (const auto& f : files) fs::create_symlink(f, dir / f.filename());
    return dir;
}

inline std::string run(const std::string& cmd) {
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
    return out;
}

} // namespace font_fixtures
