#pragma once
// The operations of the mail sign-in dialog, each run as an operation on the
// mail runtime; their outcomes come in the form of every sign-in result.
#include <string>

#include "core_base/result.hpp"
#include "core_clients/native.hpp"
#include "core_mail/account.hpp"

namespace durad_ui::sign_in {

// Proves settings typed by hand: passed; WrongPassword when a server refused
// the sign-in; Other with the words of any other failure. `user` signs in at
// a JMAP server; IMAP and SMTP use their records' own user names.
core_base::Result<void, core_clients::native::Error>
test_account(std::string user, std::string password, core_mail::account::Endpoint settings);

} // namespace durad_ui::sign_in
