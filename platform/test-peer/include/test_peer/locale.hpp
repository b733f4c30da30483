#pragma once
// The process locale for the tests that hold what the program writes, reads
// and sends under the users' Czech locale to what it does under the C one.
#include <clocale>
#include <string>

namespace test_peer {

// The locale the users run the program under, and every test with them (the
// test main sets the one CTest's environment names).
inline constexpr const char* kUsersLocale = "cs_CZ.UTF-8";

// Sets every category of the process locale for its life, as the program's
// start does, and puts back the one before. `ok()` says whether the locale is
// installed (scripts/setup generates the users' one).
class LocaleGuard {
public:
    explicit LocaleGuard(const char* name) : before_(std::setlocale(LC_ALL, nullptr)) {
        ok_ = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~LocaleGuard() { std::setlocale(LC_ALL, before_.c_str()); }
    LocaleGuard(const LocaleGuard&) = delete;
    LocaleGuard& operator=(const LocaleGuard&) = delete;
    bool ok() const { return ok_; }

private:
    std::string before_;
    bool ok_ = false;
};

} // namespace test_peer
