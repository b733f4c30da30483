// Read-only views of a paragraph's text (objects spelled out, symbol fonts
// mapped, ranges left out) and the searches the editor moves by: words,
// sentences, character clusters and what one Backspace removes.
#include "scribola_doc/boundaries.hpp"

#include <algorithm>

#include <unicode/uchar.h>

#include "core_base/text.hpp"
#include "scribola_doc/cluster.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_doc/symbol_fonts.hpp"

namespace scribola_doc {

namespace {

using core_base::text::utf8_append;
using core_base::text::utf8_decode;

bool in_range(char32_t c, char32_t a, char32_t b) {
    return c >= a && c <= b;
}

// The offset clamped to the text and moved back to the start of its character.
std::size_t char_start(std::string_view t, std::size_t at) {
    // The end of the text is a valid position and is returned as it is. Other offsets inside a
    // character move back to its lead byte.
    at = std::min(at, t.size());
    while (at > 0 && at < t.size() && core_base::text::utf8_continuation(t[at]))
        --at;
    return at;
}

// The character that ends right before `at` (a character start) and its start.
char32_t char_before(std::string_view t, std::size_t at, std::size_t& start) {
    // `at` must be above 0, or the subtraction wraps. The search goes back at most four bytes, the
    // longest UTF-8 character.
    std::size_t j = at - 1;
    while (j > 0 && core_base::text::utf8_continuation(t[j]) && at - j < 4)
        --j;
    const auto d = utf8_decode(t, j);
    // If the character found does not end at `at`, the bytes are ill-formed. The last byte then
    // counts as one replacement character, so backward walks still advance.
    if (j + d.length != at) {
        start = at - 1;
        return core_base::text::kReplacement;
    }
    start = j;
    return d.c;
}

char32_t char_at(std::string_view t, std::size_t at, std::size_t& len) {
    const auto d = utf8_decode(t, at);
    len = d.length;
    return d.c;
}

bool is_space(char32_t c) {
    // Just U+0020 counts here, so a no-break space does not end a sentence in sentence_at.
    return c == U' ';
}

bool is_terminator(char32_t c) {
    return c == U'.' || c == U'!' || c == U'?';
}

// Scripts whose Backspace removes one code point of a syllable, not the cluster.
bool backspaces_by_code_point(char32_t c) {
    return in_range(c, 0x0900, 0x109F) || in_range(c, 0x1780, 0x17FF) ||
           in_range(c, 0x1A20, 0x1AAF) || in_range(c, 0x1B00, 0x1B7F) ||
           in_range(c, 0xA980, 0xA9FF) || in_range(c, 0xAA60, 0xAA7F);
}

// What an object's U+FFFC stands for in the text views.
void append_object_text(std::string& out, const InlineObject* o) {
    // The pointer is null when the text holds more object characters than `objects` has entries.
    // Nothing is added then.
    if (o)
        out += para::object_text(*o);
}

constexpr char32_t OBJECT_CHAR = 0xFFFC;

// The symbol font of a run: its symbol font when not blank, else its font.
std::string_view symbol_font_of(const props::CharProps& p) {
    // A symbol font made up of white space counts as blank and falls through to the normal font.
    // The view returned points into the properties, so it must not outlive the run.
    if (p.rare->sym_font) {
        std::string_view f = *p.rare->sym_font;
        for (std::size_t i = 0; i < f.size();) {
            const auto d = utf8_decode(f, i);
            if (!u_isUWhiteSpace(static_cast<UChar32>(d.c)))
                return *p.rare->sym_font;
            i += d.length;
        }
    }
    if (p.font)
        return *p.font;
    return {};
}

} // namespace

// ---- character tests ----

namespace bidi {

bool is_alnum(char32_t c) {
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    // The numeric type lets in characters such as U+00BD, one half, which are neither letters nor
    // decimal digits.
    const auto u = static_cast<UChar32>(c);
    return u_hasBinaryProperty(u, UCHAR_ALPHABETIC) ||
           u_getIntPropertyValue(u, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool is_word_char(char32_t c) {
    // The apostrophe keeps "don't" one word. The joiners and the Arabic and combining marks are
    // listed because a mark between two letters must not split the word.
    return is_alnum(c) || c == 0x27 || c == 0x5F || c == 0x640 || c == 0x670 || c == 0x200C ||
           c == 0x200D || in_range(c, 0x0610, 0x061A) || in_range(c, 0x064B, 0x065F) ||
           in_range(c, 0x06D6, 0x06DC) || in_range(c, 0x06DF, 0x06E8) ||
           in_range(c, 0x06EA, 0x06ED) || in_range(c, 0x08D3, 0x08FF) ||
           in_range(c, 0x0300, 0x036F);
}

// Digits, spaces and punctuation are passed over, so "123" followed by Hebrew is right-to-left. A
// left-to-right or right-to-left mark decides at once, and text without a letter or mark gives
// false.
bool first_strong_is_rtl(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto d = utf8_decode(text, i);
        i += d.length;
        const char32_t c = d.c;
        if (c == 0x200E)
            return false;
        if (c == 0x200F)
            return true;
        // Setting bit 0x20 folds ASCII capitals onto small letters, so one range test covers both.
        const bool letter = c < 0x80 ? ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')
                                     : u_hasBinaryProperty(static_cast<UChar32>(c),
                                                           UCHAR_ALPHABETIC);
        if (letter)
            return in_range(c, 0x0590, 0x08FF) || in_range(c, 0xFB1D, 0xFDFF) ||
                   in_range(c, 0xFE70, 0xFEFF) || in_range(c, 0x10800, 0x10FFF) ||
                   in_range(c, 0x1E800, 0x1EFFF);
    }
    return false;
}

} // namespace bidi

namespace para {

// ---- text views ----

std::string Paragraph::plain_text() const {
    // Only object characters change: the text between them is copied whole
    // (no ill-formed sequence can swallow the lead byte of one).
    std::string out;
    out.reserve(text.size());
    // `k` counts the object characters met so far: the k-th one in the text belongs to objects[k].
    std::size_t k = 0, at = 0;
    // U+FFFC takes three bytes in UTF-8, hence the step of 3. In "a", object, "b" it is found at 1
    // and copying resumes at 4.
    for (std::size_t i; (i = text.find(para::OBJ, at)) != std::string::npos; at = i + 3) {
        out.append(text, at, i - at);
        append_object_text(out, k < objects.size() ? &objects[k] : nullptr);
        ++k;
    }
    out.append(text, at, std::string::npos);
    return out;
}

std::string Paragraph::shown_text() const {
    std::string out;
    out.reserve(text.size());
    std::size_t k = 0, run = 0, run_end = runs.empty() ? text.size() : runs[0].len;
    for (std::size_t i = 0; i < text.size();) {
        const auto d = utf8_decode(text, i);
        // The loop also steps over runs of length zero. It stops at the last run, which then
        // covers whatever text lies beyond the summed lengths.
        while (run + 1 < runs.size() && i >= run_end)
            run_end += runs[++run].len;
        if (d.c == OBJECT_CHAR) {
            append_object_text(out, k < objects.size() ? &objects[k] : nullptr);
            ++k;
        } else {
            std::optional<char32_t> mapped;
            // Ill-formed bytes are copied as they are and are not looked up in a symbol font.
            if (d.valid && run < runs.size()) {
                const std::string_view font = symbol_font_of(runs[run].props);
                if (!font.empty())
                    mapped = symbol_fonts::symbol_char(font, d.c);
            }
            if (mapped)
                utf8_append(out, *mapped);
            else
                out.append(text, i, d.length);
        }
        i += d.length;
    }
    return out;
}

std::string
Paragraph::text_without(std::vector<std::pair<std::size_t, std::size_t>> ranges) const {
    // Ranges are half-open byte offsets and are taken by value because they are sorted here. They
    // may overlap: the walk stays on a range until its end is passed, and later ones start no
    // earlier.
    std::sort(ranges.begin(), ranges.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string out;
    out.reserve(text.size());
    std::size_t k = 0, r = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto d = utf8_decode(text, i);
        while (r < ranges.size() && ranges[r].second <= i)
            ++r;
        const bool left_out = r < ranges.size() && ranges[r].first <= i;
        if (d.c == OBJECT_CHAR) {
            if (!left_out)
                append_object_text(out, k < objects.size() ? &objects[k] : nullptr);
            // The object is counted even when it is left out, or the objects after it would be
            // paired with the wrong entries.
            ++k;
        } else if (!left_out) {
            out.append(text, i, d.length);
        }
        i += d.length;
    }
    return out;
}

// The result can be passed straight to text_without. Neighbouring deleted runs are not joined:
// lengths 3 and 2 at the start give {0, 3} and {3, 5}.
std::vector<std::pair<std::size_t, std::size_t>> Paragraph::deleted_ranges() const {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    std::size_t start = 0;
    for (const Run& r : runs) {
        if (r.props.del)
            out.emplace_back(start, start + r.len);
        start += r.len;
    }
    return out;
}

// ---- words and sentences ----

std::size_t Paragraph::word_start(std::size_t at) const {
    // The walk back first crosses spaces and punctuation, then stops at the front of the first
    // word it meets. In "foo bar  " it goes from 9 to 4, and text without a word gives 0.
    std::size_t i = char_start(text, at);
    bool after_word = false;
    while (i > 0) {
        std::size_t j;
        const bool word = bidi::is_word_char(char_before(text, i, j));
        if (!word && after_word)
            break;
        i = j;
        after_word = word;
    }
    return i;
}

std::size_t Paragraph::word_end(std::size_t at) const {
    if (at >= text.size())
        return text.size();
    const std::size_t from = char_start(text, at);
    std::size_t len;
    const char32_t c = char_at(text, from, len);
    // An apostrophe under the cursor is treated as punctuation, so from the front of "'tis" the
    // step goes to 1 and not past the word.
    const bool in_word = bidi::is_word_char(c) && c != 0x27;
    bool no_space = true;
    for (std::size_t i = from; i < text.size(); i += len) {
        const char32_t f = char_at(text, i, len);
        if (f == 0x20 || f == 0xA0) {
            no_space = false;
            continue;
        }
        // From inside a word the step covers the rest of the word and the spaces after it. In
        // "foo, bar" it goes from 0 to 3, where the comma stops it. From the comma it takes the
        // comma and the space and ends at 5.
        if ((in_word && !bidi::is_word_char(f)) || !no_space || (!in_word && i != from))
            return i;
    }
    return text.size();
}

// The range holds the word around `at` and the spaces behind it, so "foo bar" gives {0, 4} for
// offset 1. Offset 3 gives the same, as the word ending there is found by the backward walk.
std::pair<std::size_t, std::size_t> Paragraph::word_at(std::size_t at) const {
    const std::size_t i = char_start(text, at);
    std::size_t start = i;
    while (start > 0) {
        std::size_t j;
        if (!bidi::is_word_char(char_before(text, start, j)))
            break;
        start = j;
    }
    std::size_t end = i, len = 0;
    while (end < text.size() && bidi::is_word_char(char_at(text, end, len)))
        end += len;
    // With no word on either side, the single character at the cursor is taken. At the end of the
    // text the range is empty.
    if (end == i && start == i && i < text.size()) {
        char_at(text, i, len);
        end = i + len;
    }
    while (end < text.size() && text[end] == ' ')
        ++end;
    return {start, end};
}

std::pair<std::size_t, std::size_t> Paragraph::sentence_at(std::size_t at) const {
    const std::size_t i = char_start(text, at);
    std::size_t start = 0, len = 0;
    bool after = false;
    // The start moves to the first non-space after a terminator, up to and including the cursor.
    // In "Hi. Yo." offset 4 gives start 4, and offset 1 keeps 0.
    for (std::size_t o = 0; o < text.size() && o <= i; o += len) {
        const char32_t c = char_at(text, o, len);
        if (after && !is_space(c))
            start = o;
        if (is_terminator(c))
            after = true;
        else if (!is_space(c))
            after = false;
    }
    std::size_t j;
    // On the space right behind a terminator, the sentence has already ended. In "Hi. Yo." offset
    // 3 gives {0, 4}; without this the end search would run on to 7.
    after = i > 0 && i < text.size() && is_terminator(char_before(text, i, j)) &&
            is_space(char_at(text, i, len));
    for (std::size_t o = i; o < text.size(); o += len) {
        const char32_t c = char_at(text, o, len);
        if (!after) {
            after = is_terminator(c);
        } else if (!is_space(c)) {
            return {start, o};
        }
    }
    return {start, text.size()};
}

// ---- character clusters ----

std::size_t Paragraph::next_boundary(std::size_t at) const {
    return cluster::next_cluster_boundary(text, char_start(text, at));
}

std::size_t Paragraph::prev_boundary(std::size_t at) const {
    return cluster::prev_cluster_boundary(text, char_start(text, at));
}

std::size_t Paragraph::backspace_from(std::size_t at) const {
    const std::size_t i = char_start(text, at);
    // This must come before char_before, which needs a character to its left.
    if (i == 0)
        return 0;
    std::size_t start;
    // For U+0915 U+093E, six bytes, a Backspace from 6 returns 3 and removes the vowel sign alone.
    // Moving by prev_boundary would take both.
    if (backspaces_by_code_point(char_before(text, i, start)))
        return start;
    return prev_boundary(i);
}

} // namespace para
} // namespace scribola_doc
