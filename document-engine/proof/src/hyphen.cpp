// Where words may break: exception lists, the built-in English list,
// Liang patterns and syllable rules, then the caller's typographic limits.
#include <algorithm>
#include <array>

#include "scribola_proof/dict.hpp"
#include "scribola_proof/hyphen.hpp"
#include "uni.hpp"

namespace scribola_proof::hyphen {

namespace {

bool is_apostrophe(char32_t c) {
    return c == U'\'' || c == 0x02BC || c == 0x2019;
}

bool is_word_char(char32_t c) {
    return is_apostrophe(c) || uni::is_alphabetic(c);
}

// One character lower-cased into one: ASCII A-Z below U+00C0, the first
// character of the full mapping above.
char32_t lookup_lower(char32_t c) {
    // Typographic apostrophes are folded into the ASCII one, so later code needs to compare with
    // that form only.
    if (is_apostrophe(c))
        return U'\'';
    if (c < 0xC0)
        return c >= 'A' && c <= 'Z' ? c + 0x20 : c;
    std::u32string l = uni::lower_of(c);
    // Exactly one character comes out for each that goes in. That keeps the lower-case form
    // aligned with the text, so a break at p in the form is a break at s + p in the text.
    return l.empty() ? c : l[0];
}

char32_t vowel_lower(char32_t c) {
    if (c < 0xC0)
        return c >= 'A' && c <= 'Z' ? c + 0x20 : c;
    std::u32string l = uni::lower_of(c);
    return l.empty() ? c : l[0];
}

bool all_alphabetic(std::u32string_view w) {
    return std::all_of(w.begin(), w.end(), [](char32_t c) { return uni::is_alphabetic(c); });
}

bool onset_pair(char32_t a, char32_t b) {
    auto low = [](char32_t c) { return c >= 'A' && c <= 'Z' ? c + 0x20 : c; };
    a = low(a);
    b = low(b);
    // The table holds ASCII pairs only; a pair with an accented letter is never an onset.
    if (a >= 0x80 || b >= 0x80)
        return false;
    static constexpr std::string_view kPairs[] = {
        "ch", "gh", "ph", "sh", "th", "wh", "bl", "cl", "fl", "gl", "kl", "pl", "sl",
        "br", "cr", "dr", "fr", "gr", "kr", "pr", "tr", "sc", "sk", "sp", "st"};
    for (std::string_view p : kPairs) {
        if (static_cast<char32_t>(p[0]) == a && static_cast<char32_t>(p[1]) == b)
            return true;
    }
    return false;
}

} // namespace

// The positions of the word's characters that are in the set, in order.
std::vector<size_t> positions_in(std::u32string_view w, std::u32string_view set) {
    std::vector<size_t> out;
    for (size_t i = 0; i < w.size(); ++i) {
        if (set.find(w[i]) != std::u32string_view::npos)
            out.push_back(i);
    }
    return out;
}

namespace {

size_t utf8_bytes(char32_t c) {
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// The breaks of the built-in English list for a word or a regular stem of it.
std::optional<std::vector<size_t>> listed_english(std::u32string_view form) {
    const dict::Dictionary& d = dict::english();
    // An empty list gives no answer, which lets the caller go on to the patterns.
    if (d.size() == 0)
        return std::nullopt;
    std::string word = uni::to_utf8(form);
    auto mask_of = [&](std::string_view w) -> std::optional<std::vector<size_t>> {
        auto i = d.find(w);
        if (!i)
            return std::nullopt;
        // Bit k of the mask stands for a break before character k. The limit of 64 keeps the shift
        // within the mask, so no break is reported past position 63.
        size_t len = std::min<size_t>(64, uni::length(w));
        std::vector<size_t> out;
        for (size_t k = 0; k < len; ++k) {
            if ((d.masks[*i] >> k) & 1)
                out.push_back(k);
        }
        return out;
    };
    if (auto m = mask_of(word))
        return m;
    // Tried only when the whole word isn't listed, in this order: "named" is looked up as "nam",
    // then as "name". A stem is a prefix of the word, so its positions hold for the word as they
    // are.
    static constexpr std::string_view kEndings[] = {"'s", "s", "es", "ed", "d"};
    for (std::string_view end : kEndings) {
        if (!word.ends_with(end))
            continue;
        std::string_view stem = std::string_view(word).substr(0, word.size() - end.size());
        // Keeps "as" from being looked up as "a".
        if (uni::length(stem) <= 1)
            continue;
        if (auto m = mask_of(stem))
            return m;
    }
    return std::nullopt;
}

// The first answering source for the lower-case form of one word.
std::pair<std::vector<size_t>, BreakSource> breaks_of(std::u32string_view form, ProofLang lang) {
    // Asks the exceptions, then the patterns, then the rules. An answer with no positions still
    // counts as one and means the word has no breaks; only a missing answer moves on to the next
    // source.
    auto from_patterns = [&](const Patterns& p, auto rules,
                             BreakSource rule_source) -> std::pair<std::vector<size_t>, BreakSource> {
        if (const std::vector<size_t>* e = p.exception(uni::to_utf8(form)))
            return {*e, BreakSource::Listed};
        if (p.size() > 0) {
            if (auto pts = p.points(form))
                return {std::move(*pts), BreakSource::Patterns};
        }
        return {rules(form), rule_source};
    };
    // Also serves the languages without a case of their own below, and words whose letters don't
    // fit the Bulgarian, Russian or Turkish rules.
    auto english = [&]() -> std::pair<std::vector<size_t>, BreakSource> {
        if (auto listed = listed_english(form))
            return {std::move(*listed), BreakSource::Listed};
        const Patterns& p = english_patterns();
        if (p.size() > 0) {
            if (auto pts = p.points(form))
                return {std::move(*pts), BreakSource::Patterns};
        }
        return {syllable_points(form), BreakSource::Syllables};
    };
    switch (lang) {
    case ProofLang::De:
        return from_patterns(german_patterns(), syllable_points, BreakSource::Syllables);
    case ProofLang::It:
        return from_patterns(italian_patterns(), syllable_points, BreakSource::Syllables);
    case ProofLang::Pt:
        return from_patterns(portuguese_patterns(), syllable_points, BreakSource::Syllables);
    case ProofLang::Pl:
        return from_patterns(polish_patterns(), polish_syllable_points, BreakSource::Syllables);
    case ProofLang::Bg:
        // The form is already lower case, so this range is enough. A Latin letter or an apostrophe
        // inside the word sends it to the English route.
        if (std::all_of(form.begin(), form.end(),
                        [](char32_t c) { return (c >= U'а' && c <= U'я') || c == U'ѝ'; }))
            return {bg::points(form), BreakSource::LanguageRules};
        return english();
    case ProofLang::Ru:
        if (std::all_of(form.begin(), form.end(),
                        [](char32_t c) { return c >= 0x0400 && c <= 0x052F; }))
            return {ru::hyphen::points(form), BreakSource::Syllables};
        return english();
    case ProofLang::Tr:
        if (std::all_of(form.begin(), form.end(),
                        [](char32_t c) { return !is_apostrophe(c) && uni::is_alphabetic(c); }))
            return {tr::hyphen::points(form), BreakSource::LanguageRules};
        return english();
    default:
        return english();
    }
}

// Calls f(start, end, chars of the text, word breaks in text positions) for
// each word of at least 2 characters; returns the first word's source.
template <class F> BreakSource for_each_word(std::u32string_view text, ProofLang lang, F f) {
    // Stays NoWord when the text has no word of two or more characters.
    BreakSource first = BreakSource::NoWord;
    std::u32string form;
    std::vector<size_t> kept;
    for (size_t i = 0; i < text.size();) {
        if (!is_word_char(text[i])) {
            ++i;
            continue;
        }
        size_t s = i;
        while (i < text.size() && is_word_char(text[i]))
            ++i;
        size_t e = i;
        // Apostrophes at the edges are quotes and are trimmed; those inside stay, so "'don't'"
        // becomes "don't". The scan position i is already past the run, so skipping a short word
        // can't stall the loop.
        while (s < e && is_apostrophe(text[s]))
            ++s;
        while (e > s && is_apostrophe(text[e - 1]))
            --e;
        if (e - s < 2)
            continue;
        form.clear();
        for (size_t k = s; k < e; ++k)
            form.push_back(lookup_lower(text[k]));
        auto [points, source] = breaks_of(form, lang);
        if (first == BreakSource::NoWord)
            first = source;
        kept.clear();
        for (size_t p : points) {
            // Drops positions at the word's edges and on either side of an apostrophe. In "don't"
            // the apostrophe is character 3, so breaks at 3 and 4 both go.
            if (p < 1 || p >= form.size() || form[p - 1] == U'\'' || form[p] == U'\'')
                continue;
            kept.push_back(s + p);
        }
        f(s, e, kept);
    }
    return first;
}

} // namespace

// Beyond ASCII the test works by exclusion: a letter counts as a vowel unless it is in the
// consonant list, so "é" is one and "ł" is not. "y" is a vowel too.
bool is_vowel(char32_t c) {
    if (!uni::is_alphabetic(c))
        return false;
    c = vowel_lower(c);
    if (c < 0x80)
        return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u' || c == 'y';
    if (c <= 0xA9)
        return false;
    static constexpr std::u32string_view kConsonants =
        U"łńśćźżçčďđğģķļľĺňñņřŕšşșťţțžßŋðþ";
    return kConsonants.find(c) == std::u32string_view::npos;
}

std::vector<size_t> syllable_points(std::u32string_view w) {
    size_t n = w.size();
    std::vector<size_t> out;
    // Four characters are also what the test of the word's start below relies on, as it reads up
    // to v[3].
    if (n < 4 || !all_alphabetic(w))
        return out;
    std::vector<bool> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = is_vowel(w[i]);
    // next_vowel[i] is the first vowel at or after i, or n when there is none. The extra slot at
    // the end lets the backward fill start without a special case.
    std::vector<size_t> next_vowel(n + 1, n);
    for (size_t i = n; i-- > 0;)
        next_vowel[i] = v[i] ? i : next_vowel[i + 1];
    auto low = [](char32_t c) { return vowel_lower(c); };
    bool ends_e = low(w[n - 1]) == 'e';
    bool ends_ed_es = n >= 2 && low(w[n - 2]) == 'e' && (low(w[n - 1]) == 'd' || low(w[n - 1]) == 's');
    // A final "e", "ed" or "es" is left out when looking for a vowel after the break, as it often
    // isn't a syllable of its own.
    long end_adjust = ends_ed_es ? -2 : ends_e ? -1 : 0;
    // Keeps p only if there is a vowel before it and another from p up to the limit. In "make" the
    // limit is 3 and the next vowel from 2 is the "e" at 3, so the break at 2 is refused.
    auto accept = [&](size_t p) {
        bool vowel_before = false;
        for (size_t i = 0; i < p && !vowel_before; ++i)
            vowel_before = v[i];
        if (!vowel_before)
            return;
        // With a single character after p, taking two off would put the limit before p.
        long e = n - p < 2 ? (ends_e ? -1 : 0) : end_adjust;
        long limit = static_cast<long>(n) + e;
        if (static_cast<long>(next_vowel[p]) >= limit)
            return;
        size_t bytes = 0;
        for (long k = static_cast<long>(p); k < limit; ++k)
            bytes += utf8_bytes(w[k]);
        if (bytes >= 2)
            out.push_back(p);
    };
    // A vowel that opens the word may stand alone: "open" gives o-pen, and "apron" gives a-pron
    // because "pr" can begin a syllable. The loop below starts at 2, since it looks two characters
    // back.
    if (v[0] && !v[1] && (v[2] || (onset_pair(w[1], w[2]) && v[3])))
        accept(1);
    for (size_t p = 2; p < n; ++p) {
        bool a = v[p - 1], b = v[p];
        // After a vowel, a single consonant or an onset pair goes to the next syllable: "paper"
        // breaks at 2, and so does "secret", as se-cret.
        if (a && !b && p + 1 < n) {
            if (v[p + 1] || (p + 2 < n && onset_pair(w[p], w[p + 1]) && v[p + 2]))
                accept(p);
        } else if (!a && !b) {
            bool candidate = false;
            // Two consonants between vowels are parted unless they form an onset: "winter" breaks
            // at 3, as win-ter.
            if (v[p - 2] && p + 1 < n && v[p + 1] && !onset_pair(w[p - 1], w[p]) &&
                w[p - 1] != w[p])
                candidate = true;
            // A doubled consonant after a vowel is parted even when another consonant follows:
            // "apply" breaks at 2, as ap-ply.
            if (w[p - 1] == w[p] && v[p - 2])
                candidate = true;
            if (candidate)
                accept(p);
        }
    }
    return out;
}

// Expects lower case, since "i", the digraphs and the sonorants are compared as written;
// for_each_word passes such a form.
std::vector<size_t> polish_syllable_points(std::u32string_view w) {
    size_t n = w.size();
    std::vector<size_t> out;
    if (n < 4 || !all_alphabetic(w))
        return out;
    std::vector<size_t> nuclei;
    for (size_t i = 0; i < n; ++i) {
        if (!is_vowel(w[i]))
            continue;
        // An "i" between a consonant and a vowel only softens the consonant and is no syllable. In
        // "ziemia" both are of this kind, leaving the nuclei at 2 and 5.
        bool softening = w[i] == U'i' && i > 0 && !is_vowel(w[i - 1]) && i + 1 < n &&
                         is_vowel(w[i + 1]);
        if (!softening)
            nuclei.push_back(i);
    }
    if (nuclei.size() < 2)
        return out;
    static constexpr std::u32string_view kDigraphs[] = {U"cz", U"ch", U"dz", U"dź",
                                                        U"dż", U"rz", U"sz"};
    for (size_t k = 0; k + 1 < nuclei.size(); ++k) {
        size_t g = nuclei[k], f = nuclei[k + 1];
        // Neighbouring vowels are not parted: "poeta" gives only poe-ta.
        if (g + 1 >= f)
            continue;
        // Counts the consonants between two nuclei as sounds: a digraph is one unit, and a
        // softening "i" belongs to the unit before it.
        size_t units = 0, first_len = 0;
        for (size_t q = g + 1; q < f;) {
            size_t len = 1;
            if (q + 1 < f) {
                std::u32string_view two = w.substr(q, 2);
                for (std::u32string_view d : kDigraphs) {
                    if (two == d)
                        len = 2;
                }
            }
            if (q + len < f && w[q + len] == U'i')
                ++len;
            if (units == 0)
                first_len = len;
            ++units;
            q += len;
        }
        size_t at = g + 1;
        // The break normally comes right after the vowel, as in mia-sto. With two or more units, a
        // leading sonorant or the first of a doubled letter stays on the left: "karta" gives
        // kar-ta, "lekki" gives lek-ki. A first unit longer than one character is never cut.
        if (units >= 2 && first_len == 1) {
            char32_t c = w[g + 1];
            static constexpr std::u32string_view kSonorants = U"jlłmnńr";
            if (kSonorants.find(c) != std::u32string_view::npos || (g + 2 < n && w[g + 2] == c))
                at = g + 2;
        }
        out.push_back(at);
    }
    return out;
}

// The positions count characters of the whole text, not bytes, with the breaks of all its words in
// one list. The source is that of the first word alone.
std::pair<std::vector<size_t>, BreakSource> word_breaks_in(std::string_view text, ProofLang lang) {
    std::u32string chars = uni::chars(text);
    std::vector<size_t> out;
    BreakSource source = for_each_word(chars, lang, [&](size_t, size_t, const std::vector<size_t>& b) {
        out.insert(out.end(), b.begin(), b.end());
    });
    return {std::move(out), source};
}

std::vector<size_t> hyphen_points_in(std::string_view text, const HyphenOptions& options,
                                     ProofLang lang) {
    std::u32string chars = uni::chars(text);
    // Lower settings are raised to these floors, so a break always has a letter on both sides.
    size_t min_word = std::max<size_t>(options.min_word, 2);
    size_t min_before = std::max<size_t>(options.min_before, 1);
    size_t min_after = std::max<size_t>(options.min_after, 1);
    std::vector<size_t> out;
    std::vector<uint32_t> letters_before;
    for_each_word(chars, lang, [&](size_t s, size_t e, const std::vector<size_t>& breaks) {
        if (breaks.empty())
            return;
        // A running count: entry k is the number of letters among the word's first k characters,
        // apostrophes left out. The limits are thus in letters, and "it's" has three.
        letters_before.assign(e - s + 1, 0);
        bool all_upper = true;
        for (size_t k = s; k < e; ++k) {
            bool letter = !is_apostrophe(chars[k]);
            letters_before[k - s + 1] = letters_before[k - s] + (letter ? 1 : 0);
            // Case is read from the text itself, because the form used for the lookup is already
            // lower case.
            if (letter && !uni::is_uppercase(chars[k]))
                all_upper = false;
        }
        size_t total = letters_before[e - s];
        // Words wholly in capitals, such as abbreviations, are never broken.
        if (total < min_word || all_upper)
            return;
        if (!options.capitalized && uni::is_uppercase(chars[s]))
            return;
        for (size_t p : breaks) {
            size_t before = letters_before[p - s];
            // With 7 letters and limits of 2 before and 3 after, a break after 4 letters is kept
            // and one after 5 is dropped.
            if (before >= min_before && total - before >= min_after)
                out.push_back(p);
        }
    });
    return out;
}

} // namespace scribola_proof::hyphen

namespace scribola_proof::bg {

std::vector<size_t> points(std::u32string_view w) {
    size_t n = w.size();
    std::vector<size_t> out;
    auto bulgarian = [](char32_t c) { return (c >= U'а' && c <= U'я') || c == U'ѝ'; };
    // Repeats the caller's test because the function can also be called directly; other input
    // gives no breaks.
    if (n < 2 || !std::all_of(w.begin(), w.end(), bulgarian))
        return out;
    std::vector<size_t> vowels = hyphen::positions_in(w, U"аеиоуъюяѝ");
    if (vowels.size() < 2)
        return out;
    static constexpr std::u32string_view kObstruents = U"бвгдзкпстфх";
    for (size_t k = 0; k + 1 < vowels.size(); ++k) {
        size_t g = vowels[k], f = vowels[k + 1];
        size_t c = f - g - 1;
        // With no consonant or one between two vowels, the break follows the first vowel; with
        // more, one consonant stays behind.
        size_t h = c <= 1 ? g + 1 : g + 2;
        // An obstruent with "л" or "р" before the vowel is kept whole: in "добро" g is 1 and f is
        // 4, so h moves from 3 to 2, giving до-бро.
        if (c >= 2 && (w[f - 1] == U'л' || w[f - 1] == U'р') &&
            kObstruents.find(w[f - 2]) != std::u32string_view::npos)
            h = f - 2;
        // Keeps "дж" and "дз" together: "суджук" gives су-джук.
        if (h > g + 1 && w[h - 1] == U'д' && (w[h] == U'ж' || w[h] == U'з'))
            h = h - 1;
        // No part may begin with "ь": in "синьо" the break moves from 3 to 2, giving си-ньо.
        if (h < f && h > g + 1 && w[h] == U'ь')
            h = h - 1;
        if (g < h && h <= f && w[h - 1] != U'ь')
            out.push_back(h);
    }
    return out;
}

} // namespace scribola_proof::bg

namespace scribola_proof::ru::hyphen {

std::vector<size_t> points(std::u32string_view w) {
    size_t n = w.size();
    std::vector<size_t> out;
    if (n < 4)
        return out;
    for (char32_t c : w) {
        // The range also holds signs that aren't letters; a word with one gets no breaks.
        if (c < 0x0400 || c > 0x052F || !uni::is_alphabetic(c))
            return out;
    }
    // These three never begin a part, so they are left out when the consonants are counted.
    auto sign = [](char32_t c) { return c == U'й' || c == U'ъ' || c == U'ь'; };
    std::vector<size_t> vowels = scribola_proof::hyphen::positions_in(w, U"аеиоуыэюяё");
    if (vowels.size() < 2)
        return out;
    for (size_t k = 0; k + 1 < vowels.size(); ++k) {
        size_t a = vowels[k], b = vowels[k + 1];
        size_t candidate;
        // Two vowels in a row, or a "ъ" before the second, break right at the second vowel:
        // "объект" gives объ-ект.
        if (b == a + 1 || w[b - 1] == U'ъ') {
            candidate = b;
        } else {
            std::vector<size_t> consonants;
            for (size_t i = a + 1; i < b; ++i) {
                if (!sign(w[i]))
                    consonants.push_back(i);
            }
            // A single consonant goes to the right, and of several the first stays on the left:
            // "сестра" gives сес-тра. In "война" only "н" counts, giving вой-на.
            candidate = consonants.empty()       ? b
                        : consonants.size() == 1 ? consonants[0]
                                                 : consonants[1];
        }
        // At least two characters must stand on each side, so "армия" breaks at 2 but not at 4.
        if (candidate < 2 || candidate + 2 > n)
            continue;
        if (out.empty() || out.back() != candidate)
            out.push_back(candidate);
    }
    return out;
}

} // namespace scribola_proof::ru::hyphen

namespace scribola_proof::tr::hyphen {

std::vector<size_t> points(std::u32string_view w) {
    size_t n = w.size();
    std::vector<size_t> out;
    if (n < 2)
        return out;
    for (char32_t c : w) {
        bool alpha = c < 0x80 ? uni::ascii_letter(c) : (c >= 0xAA && uni::is_alphabetic(c));
        if (!alpha)
            return out;
    }
    // Both cases are listed, dotted and dotless "i" included, so the word needn't be lower-cased
    // first.
    std::vector<size_t> vowels = scribola_proof::hyphen::positions_in(w, U"AEIOUÖÜİaeiouöüı");
    for (size_t k = 0; k + 1 < vowels.size(); ++k) {
        size_t a = vowels[k], b = vowels[k + 1];
        // Exactly one consonant goes with the next vowel, however many stand between: "kitap"
        // breaks at 2, "türkçe" at 4, as türk-çe. Neighbouring vowels part between them, as in
        // sa-at. One-letter parts can result; the caller's limits deal with those.
        out.push_back(b == a + 1 ? b : b - 1);
    }
    return out;
}

} // namespace scribola_proof::tr::hyphen
