#pragma once
// The proof that an account's settings and password work, before anything
// of the account is kept: a JMAP server must give a session with a mail
// account; an IMAP account must sign in at its IMAP server and then at its
// SMTP server. Nothing outlives the call.
#include <string>

#include "core_base/result.hpp"
#include "core_mail/account.hpp"
#include "core_mail/error.hpp"

namespace core_mail::mail {

// `user` signs in at a JMAP server; an IMAP account's server records carry
// their own user names.
core_base::Result<void, Error> check(const account::Endpoint& settings, const std::string& user,
                                     const std::string& password);

} // namespace core_mail::mail
