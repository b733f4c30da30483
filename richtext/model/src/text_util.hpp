#pragma once
// Small text helpers shared by the format modules of this library.
#include <string>
#include <string_view>

#include "core_base/text.hpp"

namespace richtext_model::detail {

// The text without Unicode white space at both ends.
inline std::string_view trim_unicode(std::string_view s) {
    using core_base::text::is_white_space;
    using core_base::text::utf8_decode;
    std::size_t a = 0;
    while (a < s.size()) {
        auto d = utf8_decode(s, a);
        if (!d.valid || !is_white_space(d.c))
            break;
        a += d.length;
    }
    std::size_t b = s.size();
    while (b > a) {
        // Step back to the start of the last character.
        std::size_t p = b - 1;
        while (p > a && (static_cast<unsigned char>(s[p]) & 0xC0) == 0x80)
            --p;
        auto d = utf8_decode(s, p);
        if (!d.valid || p + d.length != b || !is_white_space(d.c))
            break;
        b = p;
    }
    return s.substr(a, b - a);
}

inline bool is_ascii_ws(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

inline std::string_view trim_ascii(std::string_view s) {
    while (!s.empty() && is_ascii_ws(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && is_ascii_ws(s.back()))
        s.remove_suffix(1);
    return s;
}

} // namespace richtext_model::detail
