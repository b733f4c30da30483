#pragma once
// Shared set-up of the network tests: a temporary home and the journal
// warnings recorded by the code under test.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "jsonkit/pull.hpp"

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

// The text read whole into a value, as the record readers meet buffered
// content inside a larger reply.
inline jsonkit::Value buffered(std::string_view text) {
    jsonkit::Reader r(text);
    jsonkit::Value v;
    EXPECT_TRUE(jsonkit::read_value(r, v, true)) << text;
    return v;
}

} // namespace support
