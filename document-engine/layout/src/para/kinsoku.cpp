// East Asian line-break rules, letter classes and the character scans that
// add slash breaks and find characters a face lacks.
#include <algorithm>
#include <cctype>

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include "para/chars.hpp"
#include "para/utf8.hpp"
#include "scribola_doc/cluster.hpp"
#include "scribola_fonts/fontdb.hpp"
#include "scribola_layout/kinsoku.hpp"
#include "scribola_layout/para.hpp"
#include "scribola_layout/shape.hpp"

namespace scribola_layout {

namespace {

constexpr char32_t NO_LINE_START[] = {
    0x3001, 0x3002, 0xFF0C, 0xFF0E, 0x30FB, 0xFF1A, 0xFF1B, 0xFF1F, 0xFF01, 0x309B,
    0x309C, 0x30FD, 0x30FE, 0x309D, 0x309E, 0x3005, 0x303B, 0x3009, 0x300B, 0x300D,
    0x300F, 0x3011, 0x3015, 0x3017, 0x3019, 0x301B, 0x301E, 0x301F, 0xFF09, 0xFF3D,
    0xFF5D, 0xFF60, 0xFF61, 0xFF63, 0xFF64, 0xFF65, 0xFF9E, 0xFF9F, 0xFF05, 0xFFE0};
constexpr char32_t NO_LINE_END[] = {0x3008, 0x300A, 0x300C, 0x300E, 0x3010, 0x3014,
                                    0x3016, 0x3018, 0x301A, 0x301D, 0xFF08, 0xFF3B,
                                    0xFF5B, 0xFF5F, 0xFF62, 0xFF04, 0xFFE1, 0xFFE5};

// Both sets lie at U+3001 and above, so text below that is never in them.
template <size_t N> bool member(const char32_t (&set)[N], char32_t c) {
    return c >= 0x3001 && std::find(std::begin(set), std::end(set), c) != std::end(set);
}

bool alphanumeric(char32_t c) {
    return (c < 0x80 && std::isalnum(int(c))) || u_hasBinaryProperty(UChar32(c), UCHAR_ALPHABETIC) ||
           (U_GET_GC_MASK(UChar32(c)) & U_GC_N_MASK) != 0;
}

} // namespace

namespace kinsoku {

bool allowed(std::string_view text, uint64_t p) {
    if (p > text.size() || !para::utf8::is_boundary(text, p)) return true;
    if (p < text.size() && member(NO_LINE_START, para::utf8::at(text, p))) return false;
    if (p == 0) return true;
    size_t start;
    return !member(NO_LINE_END, para::utf8::before(text, p, start));
}

bool is_word_char(std::string_view s) {
    if (s.empty()) return false;
    char32_t c = para::utf8::at(s, 0);
    return alphanumeric(c) && !para::chars::is_east_asian(c);
}

void apply(std::string_view text, std::vector<uint64_t>& breaks, bool kinsoku, bool word_wrap) {
    if (kinsoku) {
        std::erase_if(breaks, [&](uint64_t p) { return !allowed(text, p); });
    } else {
        char32_t prev = 0;
        for (size_t i = 0; i < text.size();) {
            size_t len;
            char32_t c = para::utf8::decode(text, i, len);
            if (i > 0 && para::chars::is_east_asian(c) && para::chars::is_east_asian(prev))
                breaks.push_back(i);
            prev = c;
            i += len;
        }
    }
    if (!word_wrap) {
        // The document's own clusters, those the caret steps over: Unicode's
        // extended clusters with the stacked consonants of Myanmar, Khmer and
        // Tai Tham joined, so that a word broken anywhere is never broken
        // inside a stacked letter, which the reader sees as one.
        auto starts = scribola_doc::cluster::cluster_starts(text);
        for (size_t k = 1; k < starts.size(); ++k) {
            if (is_word_char(text.substr(starts[k - 1])) && is_word_char(text.substr(starts[k])))
                breaks.push_back(starts[k]);
        }
    }
    std::sort(breaks.begin(), breaks.end());
    breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
}

} // namespace kinsoku

namespace para {

bool is_cjk_letter(char32_t c) {
    return chars::is_east_asian(c) && alphanumeric(c) && !chars::is_hangul(c);
}

bool is_latin_letter(char32_t c) {
    bool alpha = (c < 0x80 && std::isalpha(int(c))) || u_hasBinaryProperty(UChar32(c), UCHAR_ALPHABETIC);
    return alpha && !chars::is_east_asian(c) && !chars::is_hangul(c);
}

bool is_all_caps(std::string_view word) {
    for (std::size_t i = 0; i < word.size();) {
        std::size_t len;
        const char32_t c = utf8::decode(word, i, len);
        i += len;
        const bool alpha = (c < 0x80 && std::isalpha(int(c))) || u_hasBinaryProperty(UChar32(c), UCHAR_ALPHABETIC);
        const bool upper = (c >= 'A' && c <= 'Z') || u_hasBinaryProperty(UChar32(c), UCHAR_UPPERCASE);
        if (alpha && !upper) return false;
    }
    return true;
}

void cut_marks(std::vector<std::pair<std::uint64_t, std::uint8_t>>& marks, std::uint64_t end) {
    std::erase_if(marks, [end](const auto& m) { return m.first >= end; });
}

std::vector<uint64_t> slash_break_points(std::string_view text) {
    std::vector<uint64_t> out;
    for (size_t p = text.find('/'); p != std::string_view::npos; p = text.find('/', p + 1)) {
        if (p == 0 || p + 1 >= text.size()) continue;
        size_t start;
        char32_t before = utf8::before(text, p, start);
        if (!chars::is_white_space(before) || before == 0xA0 || before == 0x2007 ||
            before == 0x202F)
            continue;
        if (!alphanumeric(utf8::at(text, p + 1))) continue;
        out.push_back(p);
    }
    return out;
}

std::vector<char32_t> cjk_uncovered(std::string_view text,
                                               const scribola_fonts::fontdb::FontFace& face) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < text.size();) {
        // East Asian characters start at U+2E80, with a lead byte of 0xE2 or
        // more: the bytes below that are passed over without decoding.
        if (static_cast<unsigned char>(text[i]) < 0xE2) {
            ++i;
            continue;
        }
        size_t len;
        char32_t c = utf8::decode(text, i, len);
        if (chars::is_east_asian(c) && !face.covers(c)) out.push_back(c);
        i += len;
    }
    return out;
}

std::vector<std::pair<float, float>> split_free_span(std::pair<float, float> span, std::pair<float, float> exclusion) {
    const auto [start, end] = span;
    const auto [left, right] = exclusion;
    if (right <= start || left >= end) return {span};
    return {{start, std::min(left, end)}, {std::max(right, start), end}};
}

} // namespace para
} // namespace scribola_layout
