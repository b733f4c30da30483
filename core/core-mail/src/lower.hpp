#pragma once
// Full Unicode lower case of a text (account keys, folder names in order),
// and ASCII upper case (protocol words).
#include <string>
#include <string_view>

namespace core_mail {

std::string lower(std::string_view text);

// a-z to A-Z; every other byte stays.
inline std::string ascii_upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - ('a' - 'A'));
    return out;
}

} // namespace core_mail
