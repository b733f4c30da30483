#pragma once
// Shared set-up of the network tests: a temporary home and the journal
// warnings recorded by the code under test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "test_peer/warnings.hpp"

namespace net_test {

class TempHome {
public:
    TempHome() {
        char tmpl[] = "/tmp/sevo-net-XXXXXX";
        dir_ = ::mkdtemp(tmpl);
        const char* old = std::getenv("HOME");
        if (old)
            old_home_ = old;
        ::setenv("HOME", dir_.c_str(), 1);
        ::unsetenv("USERPROFILE");
    }
    ~TempHome() {
        if (old_home_.empty())
            ::unsetenv("HOME");
        else
            ::setenv("HOME", old_home_.c_str(), 1);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    const std::filesystem::path& path() const { return dir_; }

private:
    std::filesystem::path dir_;
    std::string old_home_;
};

inline std::vector<test_peer::Warning> warnings() {
    return test_peer::take_warnings();
}

} // namespace net_test
