// Character classes and UTF-8 conversion for the equation readers, writers
// and editor.
#include "math/math_chars.hpp"

#include <unicode/uchar.h>

#include "core_base/text.hpp"

namespace scribola_doc::math::chars {

// ASCII is answered without a lookup in ICU.
bool alphabetic(char32_t c) {
    if (c < 0x80)
        return ascii_letter(c);
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

// Wider than the decimal digits: ½ (other number) and Ⅷ (letter number) count too.
bool numeric(char32_t c) {
    if (c < 0x80)
        return ascii_digit(c);
    auto t = u_charType(static_cast<UChar32>(c));
    return t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER;
}

// `limit` counts characters but `rest` counts bytes: reading "é=" with a limit of 1 gives one
// character and sets `rest` to 2.
std::u32string decode(std::string_view s, std::size_t limit, std::size_t* rest) {
    std::u32string out;
    std::size_t i = 0;
    while (i < s.size() && out.size() < limit) {
        auto d = core_base::text::utf8_decode(s, i);
        out.push_back(d.c);
        i += d.length;
    }
    if (rest)
        *rest = i;
    return out;
}

void append(std::string& out, char32_t c) {
    core_base::text::utf8_append(out, c);
}

std::string encode(std::u32string_view s) {
    std::string out;
    // A lower bound, exact for ASCII; other characters take more bytes and may make the string
    // grow.
    out.reserve(s.size());
    for (char32_t c : s)
        append(out, c);
    return out;
}

} // namespace scribola_doc::math::chars
