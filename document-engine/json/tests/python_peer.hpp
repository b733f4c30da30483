#pragma once
// A peer reader of written text: Debian's python3 parses it and prints the
// tree compactly, as json::to_string prints the value form.
#include <gtest/gtest.h>
#include "test_peer/support.hpp"

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

namespace peer {

// The compact text of what python3 read, or nothing when it failed.
inline std::optional<std::string> python_compact(const std::string& text, const std::string& name) {
    const test_peer::TempDir dir("python-json");
    const std::string path = (dir.path() / (name + ".json")).string();
    std::ofstream(path) << text;
    const std::string command =
        "/usr/bin/python3 -c \"import json,sys; print(json.dumps(json.load(open(sys.argv[1])), "
        "separators=(',', ':'), ensure_ascii=False), end='')\" " +
        path;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p)
        return std::nullopt;
    std::string out;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
        out.append(buf, n);
    if (::pclose(p) != 0)
        return std::nullopt;
    return out;
}

} // namespace peer
