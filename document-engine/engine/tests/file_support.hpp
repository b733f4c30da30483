#pragma once
// What the file tests share: a command's output, and the path argument.
#include <cstdio>
#include <filesystem>
#include <string>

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

} // namespace file_support
