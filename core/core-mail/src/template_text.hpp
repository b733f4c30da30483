#pragma once
// Filling the variables of a template text ("{accountId}", "%EMAILADDRESS%"):
// every occurrence, left to right; a value put in is never searched again.
#include <string>
#include <string_view>

namespace core_mail {

inline void replace_all(std::string& text, std::string_view name, std::string_view value) {
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size()))
        text.replace(at, name.size(), value);
}

} // namespace core_mail
