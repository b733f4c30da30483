// Small text helpers shared by the engine's command modules.
#include "shared/text.hpp"

#include <unicode/uchar.h>

#include "core_base/text.hpp"

namespace scribola_engine::text_helpers {

namespace {
// Takes one decoded code point, so multi-byte spaces such as U+3000 count as well.
bool is_unicode_white(char32_t c) {
    return u_isUWhiteSpace(static_cast<UChar32>(c));
}
} // namespace

std::string_view trim_white(std::string_view s) {
    using core_base::text::utf8_decode;
    while (!s.empty()) {
        const auto d = utf8_decode(s, 0);
        if (!d.valid || !is_unicode_white(d.c))
            break;
        s.remove_prefix(d.length);
    }
    while (!s.empty()) {
        std::size_t start = s.size() - 1;
        // Steps back over continuation bytes (10xxxxxx) to the lead byte: U+3000 is E3 80 80, so
        // `start` moves back two.
        while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80)
            --start;
        const auto d = utf8_decode(s, start);
        // A character that ends before the text does leaves stray bytes behind it, so trimming
        // stops there.
        if (!d.valid || start + d.length != s.size() || !is_unicode_white(d.c))
            break;
        s = s.substr(0, start);
    }
    return s;
}

} // namespace scribola_engine::text_helpers
