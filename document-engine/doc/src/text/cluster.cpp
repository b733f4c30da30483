// Grapheme clusters through ICU's character break iterator over UTF-8, with
// the joins of the scripts that stack consonants.
#include "scribola_doc/cluster.hpp"

#include <algorithm>
#include <memory>

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include "core_base/text.hpp"

namespace scribola_doc::cluster {

namespace {

// `i` must be below the size. Ill-formed input gives U+FFFD with a length of 1, so loops that add
// `len` advance and cannot run past the end.
char32_t decode_at(std::string_view s, std::size_t i, std::size_t& len) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    len = 1;
    if (c < 0x80) return c;
    std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    if (n == 0 || i + n > s.size()) return 0xFFFD;
    // The shift leaves the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes.
    // E1 80 B9 starts with 1, becomes 0x40 and ends as U+1039.
    char32_t v = c & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
        unsigned char d = static_cast<unsigned char>(s[i + k]);
        if (!core_base::text::utf8_continuation(d)) return 0xFFFD;
        v = (v << 6) | (d & 0x3F);
    }
    len = n;
    return v;
}

// `i` must be above 0. A result of U+FFFD also covers a stray byte that belongs to no complete
// character.
char32_t decode_before(std::string_view s, std::size_t i) {
    std::size_t j = i - 1;
    while (j > 0 && core_base::text::utf8_continuation(s[j]) && i - j < 4) --j;
    std::size_t len;
    char32_t c = decode_at(s, j, len);
    return j + len == i ? c : 0xFFFD;
}

bool in(char32_t c, char32_t a, char32_t b) { return c >= a && c <= b; }

// These are the signs of Myanmar, Khmer and Tai Tham that put the next consonant beneath the one
// before, so a cluster cannot end right after one.
bool is_stacking(char32_t c) { return c == 0x1039 || c == 0x17D2 || c == 0x1A60; }

// Marks that belong to the character before them, so a cluster cannot start with one.
bool is_joining_mark(char32_t c) {
    return in(c, 0x102B, 0x103E) || in(c, 0x1056, 0x1059) || in(c, 0x105E, 0x1060) ||
           in(c, 0x1062, 0x1064) || in(c, 0x1067, 0x106D) || in(c, 0x1071, 0x1074) ||
           in(c, 0x1082, 0x108D) || c == 0x108F || in(c, 0x109A, 0x109D) ||
           in(c, 0x17B4, 0x17D1) || c == 0x17D3 || c == 0x17DD || in(c, 0x1A55, 0x1A5E) ||
           in(c, 0x1A61, 0x1A7C) || c == 0x1A7F || c == 0xA9E5 || in(c, 0xAA7B, 0xAA7D);
}

bool is_myanmar(char32_t c) {
    return in(c, 0x1000, 0x109F) || in(c, 0xA9E0, 0xA9FF) || in(c, 0xAA60, 0xAA7F);
}

bool is_syllable_initial(char32_t c) {
    return in(c, 0x1000, 0x102A) || c == 0x103F || in(c, 0x1050, 0x1055) ||
           in(c, 0x105A, 0x105D) || c == 0x1061 || c == 0x1065 || c == 0x1066 ||
           in(c, 0x106E, 0x1070) || in(c, 0x1075, 0x1081) || c == 0x108E;
}

// A character break iterator over the text. The iterator is opened once per
// thread and pointed at each new text: opening one builds its rule tables.
struct Breaker {
    // Null means no segmenter could be set up. Users test it and fall back to stepping by
    // character.
    UBreakIterator* it = nullptr;
    UText* text = nullptr;
    explicit Breaker(std::string_view s) {
        struct Cached {
            UBreakIterator* it = nullptr;
            // Set while a Breaker on this thread uses the cached iterator. A second one alive at
            // the same time opens its own, since repointing the shared one would break the first.
            bool busy = false;
            ~Cached() {
                if (it) ubrk_close(it);
            }
        };
        thread_local Cached cached;
        UErrorCode err = U_ZERO_ERROR;
        // The UText refers to the caller's bytes without copying them, so the text must outlive
        // the Breaker.
        text = utext_openUTF8(nullptr, s.data(), int64_t(s.size()), &err);
        if (U_FAILURE(err)) {
            text = nullptr;
            return;
        }
        // After a failed open the pointer stays null, so the next Breaker tries again.
        if (!cached.it) {
            cached.it = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &err);
            if (U_FAILURE(err)) cached.it = nullptr;
        }
        UBreakIterator* use = cached.it;
        if (!use || cached.busy) {
            // ICU calls do nothing when handed an error code that already holds a failure, so it
            // is cleared before each further attempt.
            err = U_ZERO_ERROR;
            owned_ = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &err);
            if (U_FAILURE(err)) owned_ = nullptr;
            use = owned_;
        } else {
            busy_ = &cached.busy;
            *busy_ = true;
        }
        if (!use) return;
        err = U_ZERO_ERROR;
        ubrk_setUText(use, text, &err);
        // If setting the text fails, `it` stays null, but the busy flag is already held and the
        // destructor still releases it.
        if (U_SUCCESS(err)) it = use;
    }
    ~Breaker() {
        // The cached iterator stays open for the next Breaker, which points it at its own text
        // before use. An owned one is closed here.
        if (busy_) *busy_ = false;
        if (owned_) ubrk_close(owned_);
        if (text) utext_close(text);
    }
    // A copy would close the same handles twice and clear the busy flag too early.
    Breaker(const Breaker&) = delete;
    Breaker& operator=(const Breaker&) = delete;

private:
    bool* busy_ = nullptr;
    UBreakIterator* owned_ = nullptr;
};

// Text in which every character is its own cluster: no character that joins
// its neighbours (marks, joiners, Hangul jamo, regional indicators, line
// ends). Fills `starts` with the character starts when so.
bool simple_text(std::string_view s, std::vector<std::size_t>& starts) {
    // ASCII other than line ends needs no property lookup, which keeps plain text cheap. Offset 0
    // is not added, as the caller has already stored it. On false, `starts` may be partly filled.
    for (std::size_t i = 0; i < s.size();) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        std::size_t len = 1;
        if (b == '\r' || b == '\n') return false;
        if (b >= 0x80) {
            char32_t c = decode_at(s, i, len);
            if (is_joining_mark(c) || is_stacking(c) ||
                u_getIntPropertyValue(UChar32(c), UCHAR_GRAPHEME_CLUSTER_BREAK) != U_GCB_OTHER ||
                u_hasBinaryProperty(UChar32(c), UCHAR_EXTENDED_PICTOGRAPHIC))
                return false;
        }
        if (i > 0) starts.push_back(i);
        i += len;
    }
    return true;
}

// A segmenter break that the joins of the stacking scripts leave standing.
bool kept_break(std::string_view text, std::size_t at) {
    // `at` must lie strictly inside the text. In U+1000 U+1039 U+1001 a break at 3 is refused
    // because U+1039 is a joining mark, and one at 6 because it stacks what follows. The three
    // characters stay one cluster.
    std::size_t len;
    return !is_stacking(decode_before(text, at)) && !is_joining_mark(decode_at(text, at, len));
}

} // namespace

// The result starts with 0 and leaves out the text's end. Empty text gives an empty list.
std::vector<std::size_t> cluster_starts(std::string_view text) {
    std::vector<std::size_t> out;
    if (text.empty()) return out;
    out.push_back(0);
    if (simple_text(text, out)) return out;
    // Cuts off the starts that simple_text added before it gave up, leaving the leading 0.
    out.resize(1);
    Breaker b(text);
    if (!b.it) {
        // No segmenter: every character starts a cluster.
        for (std::size_t i = 0; i < text.size();) {
            std::size_t len;
            decode_at(text, i, len);
            i += len;
            if (i < text.size()) out.push_back(i);
        }
        return out;
    }
    // The iterator also reports the end of the text as a break, and the size test stops the loop
    // there.
    for (int32_t at = ubrk_following(b.it, 0); at != UBRK_DONE && std::size_t(at) < text.size();
         at = ubrk_next(b.it)) {
        if (kept_break(text, std::size_t(at))) out.push_back(std::size_t(at));
    }
    return out;
}

namespace {
// The document's cluster rule at `at`, over a segmenter already set on the
// text (none: every character start passes the segmenter's test).
bool boundary_in(std::string_view text, std::size_t at, UBreakIterator* it) {
    if (at == 0 || at >= text.size()) return true;
    if (core_base::text::utf8_continuation(text[at])) return false;
    // ubrk_isBoundary moves the iterator. For this reason the loops in next_cluster_boundary and
    // prev_cluster_boundary ask again from an explicit offset instead of stepping on from the
    // iterator's position.
    if (it && !ubrk_isBoundary(it, int32_t(at))) return false;
    return kept_break(text, at);
}
} // namespace

bool is_cluster_boundary(std::string_view text, std::size_t at) {
    // Both ends of the text are boundaries, and answering here saves setting up a segmenter.
    if (at == 0 || at >= text.size()) return true;
    Breaker b(text);
    return boundary_in(text, at, b.it);
}

std::size_t next_cluster_boundary(std::string_view text, std::size_t at) {
    if (at >= text.size()) return text.size();
    Breaker b(text);
    if (!b.it) {
        std::size_t i = at + 1;
        while (i < text.size() && core_base::text::utf8_continuation(text[i])) ++i;
        return i;
    }
    // The segmenter's next break, until the document's rule accepts one.
    for (int32_t x = ubrk_following(b.it, int32_t(at)); x != UBRK_DONE; x = ubrk_following(b.it, x))
        if (boundary_in(text, std::size_t(x), b.it)) return std::min(std::size_t(x), text.size());
    return text.size();
}

std::size_t prev_cluster_boundary(std::string_view text, std::size_t at) {
    // An offset past the end counts as the end, so the search back begins at the last cluster.
    at = std::min(at, text.size());
    if (at == 0) return 0;
    Breaker b(text);
    if (!b.it) {
        std::size_t i = at - 1;
        while (i > 0 && core_base::text::utf8_continuation(text[i])) --i;
        return i;
    }
    for (int32_t x = ubrk_preceding(b.it, int32_t(at)); x != UBRK_DONE; x = ubrk_preceding(b.it, x)) {
        // Nothing lies before offset 0, so the start of the text is the answer even when no break
        // was accepted.
        if (x <= 0) break;
        if (boundary_in(text, std::size_t(x), b.it)) return std::size_t(x);
    }
    return 0;
}

std::vector<std::size_t> myanmar_breaks(std::string_view text) {
    // Characters are decoded first so that the look-ahead below can count in characters, while
    // each keeps its byte offset for the result.
    std::vector<std::pair<char32_t, std::size_t>> cs;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t len;
        cs.emplace_back(decode_at(text, i, len), i);
        i += len;
    }
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i + 1 < cs.size(); ++i) {
        char32_t h = cs[i].first, m = cs[i + 1].first;
        // A break goes before `m` when it can begin a syllable and follows a Myanmar character
        // that does not stack it. Offset 0 is not reported, since `m` is at least the second
        // character.
        if (!is_myanmar(h) || !is_syllable_initial(m) || is_stacking(h)) continue;
        std::size_t j = i + 2;
        // One U+103B or U+103E may stand between `m` and the sign tested next, so it is stepped
        // over.
        if (j < cs.size() && (cs[j].first == 0x103B || cs[j].first == 0x103E)) j = i + 3;
        // These signs show that `m` closes the syllable before it. In U+1019 U+1014 U+103A U+1019
        // there is no break at 3, as U+103A follows U+1014, and the result is {9}.
        if (j < cs.size() &&
            (cs[j].first == 0x1037 || cs[j].first == 0x1039 || cs[j].first == 0x103A))
            continue;
        out.push_back(cs[i + 1].second);
    }
    return out;
}

} // namespace scribola_doc::cluster
