#include "core_kit/face.hpp"

#include <core_base/text.hpp>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <vector>

namespace core_kit {

namespace {

namespace text = core_base::text;

std::string_view trim_white_space(std::string_view s) {
    std::size_t from = 0;
    while (from < s.size()) {
        auto d = text::utf8_decode(s, from);
        if (!d.valid || !text::is_white_space(d.c))
            break;
        from += d.length;
    }
    std::size_t to = s.size();
    while (to > from) {
        std::size_t start = to - 1;
        while (start > from && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80)
            --start;
        auto d = text::utf8_decode(s, start);
        if (!d.valid || start + d.length != to || !text::is_white_space(d.c))
            break;
        to = start;
    }
    return s.substr(from, to - from);
}

} // namespace

std::string lower_case(std::string_view s) {
    if (s.empty())
        return {};
    UErrorCode status = U_ZERO_ERROR;
    int32_t n16 = 0;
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
    std::string out(std::size_t(nl) * 3, '\0');
    int32_t n8 = 0;
    u_strToUTF8(out.data(), int32_t(out.size()), &n8, lower.data(), nl, &status);
    if (U_FAILURE(status))
        return std::string(s);
    out.resize(std::size_t(n8));
    return out;
}

namespace {

bool letter_or_number(char32_t c) {
    auto cp = static_cast<UChar32>(c);
    return u_hasBinaryProperty(cp, UCHAR_ALPHABETIC) ||
           u_getIntPropertyValue(cp, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

// The full upper-case mapping of one character (ß gives SS).
void append_upper(std::string& out, char32_t c) {
    UChar src[2];
    int32_t len = 0;
    U16_APPEND_UNSAFE(src, len, static_cast<UChar32>(c));
    UChar dst[8];
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = u_strToUpper(dst, 8, src, len, "", &status);
    if (U_FAILURE(status) || n > 8) {
        text::utf8_append(out, c);
        return;
    }
    for (int32_t i = 0; i < n;) {
        UChar32 u;
        U16_NEXT(dst, i, n, u);
        text::utf8_append(out, static_cast<char32_t>(u));
    }
}

} // namespace

std::string upper_case(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        auto d = text::utf8_decode(s, i);
        i += d.length;
        append_upper(out, d.valid ? d.c : U'\uFFFD');
    }
    return out;
}

std::uint32_t face_colour(std::string_view name) {
    std::string lower = lower_case(trim_white_space(name));
    std::uint32_t hash = 0x811C9DC5u;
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
            if (++words > 2)
                break;
        }
        if (!found && d.valid && letter_or_number(d.c)) {
            found = true;
            append_upper(out, d.c);
        }
    }
    if (out.empty())
        return "?";
    return out;
}

} // namespace core_kit
