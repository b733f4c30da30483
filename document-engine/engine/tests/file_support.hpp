#pragma once
// What the file tests share: a command's output, the path argument, and
// the office suite's conversions.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "jsonkit/value.hpp"

namespace file_support {

// What the shell command printed on its standard output.
inline std::string shell(const std::string& cmd) {
    std::string out;
    if (FILE* f = ::popen(cmd.c_str(), "r")) {
        char buf[4096];
        while (std::size_t n = std::fread(buf, 1, sizeof buf, f))
            out.append(buf, n);
        ::pclose(f);
    }
    return out;
}

inline jsonkit::Value path_args(const std::filesystem::path& p) {
    return jsonkit::Value(jsonkit::Object{{"path", p.string()}});
}

inline bool has(const char* command) {
    return std::system((std::string("command -v ") + command + " >/dev/null 2>&1").c_str()) == 0;
}

inline std::string quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

// One LibreOffice run over all the files, into `out` as `format`. The office
// suite writes the numbers, truth values and times of its text exports in the
// words of its locale: the references are its C locale's.
inline bool soffice_convert(const std::filesystem::path& dir, const std::vector<std::filesystem::path>& files,
                            const std::string& format, const std::filesystem::path& out) {
    std::string cmd = "cd " + quoted(dir) + " && LC_ALL=C.UTF-8 timeout 180 soffice -env:UserInstallation=file://" +
                      (dir / "profile").string() + " --headless --convert-to " + format + " --outdir " +
                      quoted(out);
    for (const auto& f : files)
        cmd += " " + quoted(f);
    cmd += " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

} // namespace file_support
