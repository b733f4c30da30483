#pragma once
// Shared set-up of the network tests: a temporary home and the journal
// warnings recorded by the code under test.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "test_peer/support.hpp"
#include "test_peer/warnings.hpp"

namespace support {

// A temporary folder as the home folder for the life of the value.
class TempHome {
public:
    TempHome() : env_{{"HOME", dir_.path().string()}, {"USERPROFILE", std::nullopt}} {}
    const std::filesystem::path& path() const { return dir_.path(); }

private:
    test_peer::TempDir dir_{"sevo-net"};
    test_peer::EnvGuard env_;
};

inline std::vector<test_peer::Warning> warnings() {
    return test_peer::take_warnings();
}

} // namespace support
