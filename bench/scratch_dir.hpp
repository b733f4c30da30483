#pragma once
// A private folder of one benchmark run under the system's temporary
// folder, removed with everything in it at the end (the tests' own
// temporary folder, which also goes at the program's end if the value never
// reaches its own).
#include "test_peer/support.hpp"

#include <filesystem>
#include <string>

struct ScratchDir {
    test_peer::TempDir made;
    const std::filesystem::path& dir = made.path();
    explicit ScratchDir(const std::string& prefix) : made(prefix) {}
};
