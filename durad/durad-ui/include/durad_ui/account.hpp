#pragma once
// The words the mail views show for an engine error.
#include <string>

#include "core_mail/error.hpp"

namespace durad_ui::account {

// Until the mail window has sentences of its own, the error's display text.
std::string words(const core_mail::Error& error);

} // namespace durad_ui::account
