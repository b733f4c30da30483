#pragma once
// A saved account's password, kept in the system's credential store under
// the account's key: read when the session needs sign-in material.
#include <functional>
#include <string>

#include "core_base/result.hpp"
#include "core_mail/error.hpp"
#include "core_mail/records.hpp"

namespace core_mail::account {

// What a grant gives: the account's settings and texts with its password
// (overwritten when the value goes).
struct SignIn {
    ImapSettings settings;
    std::string key;
    std::string second;
    std::string password;

    SignIn() = default;
    SignIn(const SignIn&) = delete;
    SignIn& operator=(const SignIn&) = delete;
    SignIn(SignIn&& o) noexcept = default;
    SignIn& operator=(SignIn&& o) noexcept = default;
    ~SignIn();
};

struct PasswordCredentials {
    std::string key;     // the account's key in the store
    std::string second;
    ImapSettings settings;
    std::string service; // the store's namespace

    // An operation that owns copies of all it needs, to run on any thread:
    // the password, or "no password is kept" when the store has none, cannot
    // be read, or holds bytes that are not UTF-8.
    std::function<core_base::Result<SignIn, Denied>()> grant() const;
};

} // namespace core_mail::account
