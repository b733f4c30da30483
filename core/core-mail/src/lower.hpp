#pragma once
// Full Unicode lower case of a text (account keys, folder names in order).
#include <string>
#include <string_view>

namespace core_mail {

std::string lower(std::string_view text);

} // namespace core_mail
