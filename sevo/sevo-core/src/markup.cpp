#include "sevo_core/markup.hpp"

#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include "core_views/detail/markup_reader.hpp"

namespace sevo_core::markup {

namespace reader = core_views::markup::detail;

// The only rule in which this reader differs from the editor's.
constexpr reader::Rules kRules{.code_needs_boundary = false};

std::vector<Block> blocks(std::string_view text) {
    return reader::blocks_of<Block>(text, kRules);
}

std::vector<Span> spans(std::string_view text, Look outer) {
    return reader::spans_of<Span>(reader::decode(text), static_cast<std::uint8_t>(outer), kRules);
}

namespace {

// The letters that lose their marks; everything else stays.
char32_t strip_mark(char32_t c) {
    switch (c) {
    case 0x00E0: case 0x00E1: case 0x00E2: case 0x00E4: case 0x00E5: case 0x0105:
        return 'a';
    case 0x00E7: case 0x0107: case 0x010D:
        return 'c';
    case 0x010F:
        return 'd';
    case 0x00E8: case 0x00E9: case 0x00EA: case 0x00EB: case 0x0119: case 0x011B:
        return 'e';
    case 0x00EC: case 0x00ED: case 0x00EE: case 0x00EF:
        return 'i';
    case 0x013A: case 0x013E: case 0x0142:
        return 'l';
    case 0x0144: case 0x0148:
        return 'n';
    case 0x00F2: case 0x00F3: case 0x00F4: case 0x00F5: case 0x00F6:
        return 'o';
    case 0x0155: case 0x0159:
        return 'r';
    case 0x015B: case 0x0161:
        return 's';
    case 0x0165:
        return 't';
    case 0x00F9: case 0x00FA: case 0x00FB: case 0x00FC: case 0x016F:
        return 'u';
    case 0x00FD: case 0x00FF:
        return 'y';
    case 0x017A: case 0x017C: case 0x017E:
        return 'z';
    default:
        return c;
    }
}

// The full lower-case mapping of one code point (up to three code points),
// without context: each character is mapped on its own.
void full_lower(char32_t c, std::u32string& out) {
    UChar src[2];
    int32_t src_len = 0;
    U16_APPEND_UNSAFE(src, src_len, static_cast<UChar32>(c));
    UChar dst[8];
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = u_strToLower(dst, 8, src, src_len, "", &status);
    if (U_FAILURE(status) || n > 8) {
        out.push_back(c);
        return;
    }
    for (int32_t i = 0; i < n;) {
        UChar32 lc;
        U16_NEXT(dst, i, n, lc);
        out.push_back(static_cast<char32_t>(lc));
    }
}

bool is_kept_byte(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

} // namespace

std::string fold(std::string_view text) {
    std::u32string folded;
    folded.reserve(text.size());
    for (char32_t c : reader::decode(text)) {
        if (c >= 'A' && c <= 'Z') {
            folded.push_back(c - 'A' + 'a');
        } else if (c < 0xC0 || is_kept_byte(c)) {
            folded.push_back(c); // ASCII, U+0080 to U+00BF, and bytes that are not UTF-8
        } else {
            std::size_t from = folded.size();
            full_lower(c, folded);
            for (std::size_t i = from; i < folded.size(); ++i) folded[i] = strip_mark(folded[i]);
        }
    }
    std::string out;
    reader::encode(out, folded);
    return out;
}

} // namespace sevo_core::markup
