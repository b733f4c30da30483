#pragma once
// The C library's words for an error as the mail engine's texts and the
// journal carry them: in English, whatever the locale. Once the program's
// start has set the users' Czech locale, strerror and std::error_code's
// message() say "Spojení odmítnuto" for "Connection refused", and the texts
// that are matched (a refused connection waits in the outbox) or put into
// Czech sentences of their own would no longer be found.
#include <string>
#include <system_error>

namespace core_base {

std::string system_error_text(int code);
// An error whose value is such a number (the system and generic categories,
// and the network library's system one) as above; an error of any other
// category (a name lookup's, TLS's) with its category's own message.
std::string system_error_text(const std::error_code& error);

} // namespace core_base
