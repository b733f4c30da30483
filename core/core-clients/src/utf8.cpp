#include "core_clients/utf8.hpp"

#include "core_base/text.hpp"

namespace core_clients {

namespace {

// Length of the Unicode white-space character at the start of s, or 0.
std::size_t space_at(std::string_view s) {
    if (s.empty())
        return 0;
    auto b = static_cast<unsigned char>(s[0]);
    if (b == ' ' || (b >= 0x09 && b <= 0x0D))
        return 1;
    auto is = [&](const char* seq) {
        return s.substr(0, std::char_traits<char>::length(seq)) == seq;
    };
    if (is("\xC2\x85") || is("\xC2\xA0"))
        return 2;
    if (is("\xE1\x9A\x80") || is("\xE2\x80\xA8") || is("\xE2\x80\xA9") || is("\xE2\x80\xAF") ||
        is("\xE2\x81\x9F") || is("\xE3\x80\x80"))
        return 3;
    if (s.size() >= 3 && b == 0xE2 && static_cast<unsigned char>(s[1]) == 0x80 &&
        static_cast<unsigned char>(s[2]) >= 0x80 && static_cast<unsigned char>(s[2]) <= 0x8A)
        return 3;
    return 0;
}

} // namespace

std::string_view trim_space(std::string_view text) {
    return core_base::text::trim_white_space(text);
}

bool has_space(std::string_view text) {
    // Continuation bytes never match a white-space start, so every byte
    // position can be tried.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (space_at(text.substr(i)) != 0)
            return true;
    return false;
}

} // namespace core_clients
