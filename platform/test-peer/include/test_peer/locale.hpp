#pragma once
// The process locale for the tests that hold what the program writes, reads
// and sends under the users' Czech locale to what it does under the C one.
#include <gtest/gtest.h>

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

// Runs `body(locale)` under the C locale, then under the users' one: the
// tables that hold what is written and read under both. A locale that is not
// installed fails the test.
template <class Body>
void in_c_and_users_locale(Body body) {
    for (const char* name : {"C", kUsersLocale}) {
        LocaleGuard guard(name);
        if (!guard.ok()) {
            ADD_FAILURE() << name << " is not installed (scripts/setup generates it)";
            return;
        }
        SCOPED_TRACE(name);
        body(name);
    }
}

} // namespace test_peer
