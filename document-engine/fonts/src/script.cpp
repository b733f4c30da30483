/*
 * Chooses fallback font families for a character and cuts UTF-8 text into runs of one script or
 * one direction. The family choice goes from the character through is_emoji and its ICU script to
 * a fixed list, and fallback_rank turns a family's place in that list into a number, smaller for a
 * better match. The two run splitters return byte ranges that cover the text without gaps, with
 * neutral characters staying in the run they follow. There is no state beyond the constant lists.
 */
#include "scribola_fonts/script.hpp"
#include "scribola_fonts/direction.hpp"
#include "scribola_fonts/fontdb.hpp"

#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utf8.h>

#include <cstring>
#include <string>

namespace scribola_fonts::script {

namespace {

UScriptCode script_of(char32_t c) {
    UErrorCode err = U_ZERO_ERROR;
    UScriptCode s = uscript_getScript(UChar32(c), &err);
    return U_FAILURE(err) ? USCRIPT_UNKNOWN : s;
}

// The order in these lists is the order of preference, since fallback_rank returns a position in
// them. fallback_families hands out references, so the lists must live as long as the program.
const std::vector<std::string_view> emoji_list{"Segoe UI Emoji", "Apple Color Emoji",
                                               "Noto Color Emoji"};
const std::vector<std::string_view> bengali_list{"Nirmala UI", "Vrinda", "Kohinoor Bangla",
                                                 "Noto Sans Bengali", "Noto Serif Bengali",
                                                 "Lohit Bengali"};
const std::vector<std::string_view> devanagari_list{
    "Nirmala UI", "Mangal", "Kohinoor Devanagari", "Noto Sans Devanagari",
    "Noto Serif Devanagari", "Lohit Devanagari"};
const std::vector<std::string_view> indic_list{"Nirmala UI"};
const std::vector<std::string_view> khmer_list{"Leelawadee UI",   "Khmer UI",        "Noto Sans Khmer",
                                               "Noto Serif Khmer", "Khmer OS",       "Khmer Sangam MN",
                                               "Khmer MN"};
const std::vector<std::string_view> lao_list{"Leelawadee UI", "Lao UI", "Noto Sans Lao",
                                             "Noto Serif Lao", "Lao Sangam MN"};
const std::vector<std::string_view> myanmar_list{
    "Myanmar Text", "Noto Sans Myanmar", "Padauk", "Pyidaungsu", "Noto Serif Myanmar",
    "Myanmar Sangam MN", "Myanmar MN"};
const std::vector<std::string_view> thai_list{"Leelawadee UI", "Leelawadee", "Tahoma",
                                              "Thonburi", "Noto Sans Thai", "Noto Serif Thai"};
const std::vector<std::string_view> no_list{};

} // namespace

bool is_emoji(char32_t c) {
    if (c >= 0x1F000 && c <= 0x1FAFF) return true;
    // Below the block taken whole above, only characters that Unicode shows as emoji by default
    // are listed; U+2764, the heavy heart, is text by default and gives false.
    static const std::pair<char32_t, char32_t> ranges[] = {
        {0x231A, 0x231B}, {0x23E9, 0x23EC}, {0x23F0, 0x23F0}, {0x23F3, 0x23F3}, {0x25FD, 0x25FE},
        {0x2614, 0x2615}, {0x2648, 0x2653}, {0x267F, 0x267F}, {0x2693, 0x2693}, {0x26A1, 0x26A1},
        {0x26AA, 0x26AB}, {0x26BD, 0x26BE}, {0x26C4, 0x26C5}, {0x26CE, 0x26CE}, {0x26D4, 0x26D4},
        {0x26EA, 0x26EA}, {0x26F2, 0x26F3}, {0x26F5, 0x26F5}, {0x26FA, 0x26FA}, {0x26FD, 0x26FD},
        {0x2705, 0x2705}, {0x270A, 0x270B}, {0x2728, 0x2728}, {0x274C, 0x274C}, {0x274E, 0x274E},
        {0x2753, 0x2755}, {0x2757, 0x2757}, {0x2795, 0x2797}, {0x27B0, 0x27B0}, {0x27BF, 0x27BF},
        {0x2B1B, 0x2B1C}, {0x2B50, 0x2B50}, {0x2B55, 0x2B55}};
    for (auto [a, b] : ranges)
        if (c >= a && c <= b) return true;
    return false;
}

bool needs_layout_tables(char32_t c) {
    switch (script_of(c)) {
    case USCRIPT_ARABIC: case USCRIPT_BALINESE: case USCRIPT_BENGALI: case USCRIPT_DEVANAGARI:
    case USCRIPT_GUJARATI: case USCRIPT_GURMUKHI: case USCRIPT_JAVANESE: case USCRIPT_KHMER:
    case USCRIPT_KANNADA: case USCRIPT_LANNA: case USCRIPT_LAO: case USCRIPT_MALAYALAM:
    case USCRIPT_MYANMAR: case USCRIPT_ORIYA: case USCRIPT_SINHALA: case USCRIPT_SYRIAC:
    case USCRIPT_TAMIL: case USCRIPT_TELUGU: case USCRIPT_THAI: case USCRIPT_TIBETAN:
        return true;
    default:
        return false;
    }
}

const std::vector<std::string_view>& fallback_families(char32_t c) {
    // Emoji are tested first because U+1F600 and its like have the script Common, which would end
    // in the empty list.
    if (is_emoji(c)) return emoji_list;
    switch (script_of(c)) {
    case USCRIPT_BENGALI: return bengali_list;
    case USCRIPT_DEVANAGARI: return devanagari_list;
    case USCRIPT_GUJARATI: case USCRIPT_GURMUKHI: case USCRIPT_KANNADA: case USCRIPT_MALAYALAM:
    case USCRIPT_ORIYA: case USCRIPT_TAMIL: case USCRIPT_TELUGU:
        return indic_list;
    case USCRIPT_KHMER: return khmer_list;
    case USCRIPT_LAO: return lao_list;
    case USCRIPT_MYANMAR: return myanmar_list;
    case USCRIPT_THAI: return thai_list;
    default: return no_list;
    }
}

// Listed families rank by position, then families that carry the name of a script needing layout
// tables, then the others. For a Thai letter, with six listed, "Tahoma" gives 2, "Foo Thai" 6 and
// "Foo" 7. Ranks compare only for the same character, as the lists differ in length.
unsigned fallback_rank(char32_t c, std::string_view family) {
    const auto& list = fallback_families(c);
    for (size_t k = 0; k < list.size(); ++k)
        if (fontdb::name_match(list[k], family)) return unsigned(k);
    unsigned n = unsigned(list.size());
    if (needs_layout_tables(c)) {
        // needs_layout_tables has already limited the script to known ones, so ICU has a name for
        // it. Underscores become spaces to match family names: "Tai_Tham" is sought as "tai tham".
        std::string name(uscript_getName(script_of(c)));
        for (char& ch : name) ch = ch == '_' ? ' ' : char(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
        std::string fam(family);
        for (char& ch : fam) ch = char(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
        if (fam.find(name) != std::string::npos) return n;
    }
    return n + 1;
}

std::vector<std::pair<size_t, size_t>> script_runs(std::string_view text) {
    size_t i = 0;
    // All-ASCII text is one run; test a word at a time.
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t w;
        std::memcpy(&w, text.data() + i, 8);
        if (w & 0x8080808080808080ull) break;
    }
    while (i < text.size() && !(uint8_t(text[i]) & 0x80)) ++i;
    // ASCII holds only Latin letters and neutral characters, so it cannot be split. Empty text
    // also returns here, as one run {0, 0}.
    if (i == text.size()) return {{0, text.size()}};
    std::vector<std::pair<size_t, size_t>> runs;
    // The walk starts at 0, not at i, because Latin letters in the ASCII prefix set the first
    // script.
    int32_t pos = 0, n = int32_t(text.size());
    size_t start = 0;
    UScriptCode cur = USCRIPT_INVALID_CODE;
    while (pos < n) {
        int32_t at = pos;
        UChar32 c;
        U8_NEXT(text.data(), pos, n, c);
        if (c < 0) continue;
        UScriptCode s = script_of(char32_t(c));
        if (s == USCRIPT_COMMON || s == USCRIPT_INHERITED || s == USCRIPT_UNKNOWN) continue;
        // Kana and Bopomofo count as Han, so that mixed Japanese text stays in one run: "ab 中あ"
        // gives {0, 3} and {3, 9}.
        if (s == USCRIPT_HIRAGANA || s == USCRIPT_KATAKANA || s == USCRIPT_BOPOMOFO) s = USCRIPT_HAN;
        if (cur != USCRIPT_INVALID_CODE && s != cur) {
            runs.emplace_back(start, size_t(at));
            start = size_t(at);
        }
        cur = s;
    }
    runs.emplace_back(start, text.size());
    return runs;
}

} // namespace scribola_fonts::script

namespace scribola_fonts {

std::vector<DirectionRun> direction_runs(std::string_view text) {
    if (text.empty()) return {{0, 0, false}};
    std::vector<DirectionRun> runs;
    size_t start = 0;
    // Stays -1 if the text has no strong character, and dir == 1 is then false, so "123" is one
    // left-to-right run.
    int dir = -1; // undecided
    int32_t pos = 0, n = int32_t(text.size());
    while (pos < n) {
        int32_t at = pos;
        UChar32 c;
        U8_NEXT(text.data(), pos, n, c);
        if (c < 0) continue;
        int d;
        switch (u_charDirection(c)) {
        case U_RIGHT_TO_LEFT: case U_RIGHT_TO_LEFT_ARABIC: d = 1; break;
        case U_LEFT_TO_RIGHT: d = 0; break;
        // This continues the while loop: digits, spaces and other characters without a strong
        // direction stay in the current run.
        default: continue;
        }
        if (dir < 0) dir = d;
        else if (dir != d) {
            runs.push_back({start, size_t(at), dir == 1});
            start = size_t(at);
            dir = d;
        }
    }
    runs.push_back({start, text.size(), dir == 1});
    return runs;
}

} // namespace scribola_fonts
