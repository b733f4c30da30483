/*
 * Recognises Vietnamese from characters alone, with no word list. Text is cut into runs of word
 * characters, and each run passes a cheap byte scan before its code points are decoded. The counts
 * of all runs and of recognised ones then decide for the text as a whole.
 */
#include "scribola_proof/vi.hpp"

#include "uni.hpp"

namespace scribola_proof::vi {

namespace {

// The combining hook above, horn and dot below each suffice alone, so decomposed spellings count
// too. A character added here also needs its bytes in may_be_vietnamese, or the scan rejects the
// word first.
bool is_vietnamese_char(char32_t c) {
    return c == 0x128 || c == 0x129 || c == 0x168 || c == 0x169 || c == 0x1A0 || c == 0x1A1 ||
           c == 0x1AF || c == 0x1B0 || c == 0x309 || c == 0x31B || c == 0x323 ||
           (c >= 0x1EA0 && c <= 0x1EF9);
}

bool is_combining_diacritic(char32_t c) {
    return c >= 0x300 && c <= 0x36F;
}

bool is_word_char(char32_t c) {
    if (c < 0x80) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    }
    return uni::is_letter(c) || uni::is_digit(c) || is_combining_diacritic(c);
}

// False when the bytes hold none of the letters and combining marks that
// is_vietnamese_word looks for (their UTF-8 forms begin with these bytes).
bool may_be_vietnamese(std::string_view word) {
    for (size_t i = 0; i < word.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(word[i]);
        if (b < 0xC4)
            continue;
        unsigned char t = i + 1 < word.size() ? static_cast<unsigned char>(word[i + 1]) : 0;
        switch (b) {
        case 0xC4: // U+0128, U+0129
        case 0xC5: // U+0168, U+0169
            if (t == 0xA8 || t == 0xA9)
                return true;
            break;
        case 0xC6: // U+01A0, U+01A1, U+01AF, U+01B0
            if (t == 0xA0 || t == 0xA1 || t == 0xAF || t == 0xB0)
                return true;
            break;
        case 0xCC: // combining marks U+0300 to U+036F
        case 0xCD:
            return true;
        // These two second bytes cover U+1E80 to U+1EFF, wider than the wanted range; the decoding
        // pass settles it.
        case 0xE1: // U+1EA0 to U+1EF9
            if (t == 0xBA || t == 0xBB)
                return true;
            break;
        default:
            break;
        }
    }
    return false;
}

} // namespace

bool is_vietnamese_word(std::string_view word) {
    if (!may_be_vietnamese(word))
        return false;
    char32_t previous = 0;
    bool pair = false;
    for (size_t i = 0; i < word.size();) {
        char32_t c = uni::next(word, i);
        if (is_vietnamese_char(c))
            return true;
        if (is_combining_diacritic(c) && is_combining_diacritic(previous))
            pair = true;
        previous = c;
    }
    return pair;
}

bool looks_vietnamese(std::string_view text) {
    size_t words = 0;
    size_t vietnamese = 0;
    uni::for_each_run(text, is_word_char, [&](size_t start, size_t end) {
        ++words;
        if (is_vietnamese_word(text.substr(start, end - start)))
            ++vietnamese;
    });
    // A single hit decides only in a text of up to three words; beyond that at least two are
    // needed, making up a sixth of the words: 2 of 12 pass, 2 of 13 do not.
    return vietnamese >= 1 && (vietnamese >= 2 || words <= 3) && 6 * vietnamese >= words;
}

} // namespace scribola_proof::vi
