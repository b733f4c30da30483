#pragma once
#include <string>
#include <string_view>

namespace core_clients {

// Every byte outside A-Z, a-z, 0-9, "-", ".", "_" and "~" becomes "%XX"
// (upper-case hex); a space becomes %20, never "+".
std::string percent_encode(std::string_view text);

} // namespace core_clients
