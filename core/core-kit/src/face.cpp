/*
 * Derives a colour and initials from a name. The colour path trims and lower-cases the name and
 * hashes the resulting UTF-8 bytes; the initials path walks the code points once and upper-cases
 * those it picks. Nothing is kept between calls.
 */
#include "core_kit/face.hpp"

#include <core_base/case_map.hpp>
#include <core_base/text.hpp>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <vector>

namespace core_kit {

namespace {

namespace text = core_base::text;

} // namespace

std::string lower_case(std::string_view s) {
    if (s.empty())
        return {};
    UErrorCode status = U_ZERO_ERROR;
    int32_t n16 = 0;
    // UTF-16 never needs more units than the UTF-8 text has bytes; the extra slot holds the
    // terminator.
    std::vector<UChar> wide(s.size() + 1);
    u_strFromUTF8WithSub(wide.data(), int32_t(wide.size()), &n16, s.data(), int32_t(s.size()),
                         0xFFFD, nullptr, &status);
    if (U_FAILURE(status))
        return std::string(s);
    // A lower-case mapping grows a UTF-16 text at most threefold.
    std::vector<UChar> lower(std::size_t(n16) * 3 + 1);
    int32_t nl = u_strToLower(lower.data(), int32_t(lower.size()), wide.data(), n16, "", &status);
    if (U_FAILURE(status))
        return std::string(s);
    return core_base::text::utf16_to_utf8(std::u16string_view(lower.data(), std::size_t(nl)));
}

namespace {

// Numeric covers more than decimal digits: ² counts, so "²y" gives ².
bool letter_or_number(char32_t c) {
    auto cp = static_cast<UChar32>(c);
    return u_hasBinaryProperty(cp, UCHAR_ALPHABETIC) ||
           u_getIntPropertyValue(cp, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

} // namespace

std::string upper_case(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        auto d = text::utf8_decode(s, i);
        i += d.length;
        text::append_case_mapped(out, d.valid ? d.c : U'\uFFFD', text::Case::Upper);
    }
    return out;
}

std::uint32_t face_colour(std::string_view name) {
    std::string lower = lower_case(text::trim_white_space(name));
    // A name that trims to nothing leaves this start value untouched: 2166136261 % 6 is 1, which
    // picks 0x8A6A4F.
    std::uint32_t hash = 0x811C9DC5u;
    // The bytes must be unsigned; a sign-extended char would change the upper hash bits for
    // non-ASCII letters.
    for (unsigned char b : lower) {
        hash ^= b;
        hash *= 0x01000193u;
    }
    return FACES[hash % FACES.size()];
}

std::string initials(std::string_view name) {
    std::string out;
    int words = 0;
    bool in_word = false, found = false;
    for (std::size_t i = 0; i < name.size() && words <= 2;) {
        auto d = text::utf8_decode(name, i);
        i += d.length;
        if (d.valid && text::is_white_space(d.c)) {
            in_word = false;
            continue;
        }
        if (!in_word) {
            in_word = true;
            found = false;
            // Leaving here keeps the third word's letters out: "Modrá Zelená Řeka" gives MZ.
            if (++words > 2)
                break;
        }
        // Leading signs are passed over, so "(Modrá)" gives M. Upper-casing may add several
        // letters: "ßen" gives SS.
        if (!found && d.valid && letter_or_number(d.c)) {
            found = true;
            text::append_case_mapped(out, d.c, text::Case::Upper);
        }
    }
    if (out.empty())
        return "?";
    return out;
}

} // namespace core_kit
