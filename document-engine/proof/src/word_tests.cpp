/*
 * Decides whether words, or their hyphen-separated parts, are acceptable, and fits a suggestion to
 * the case of the typed word. The English test goes from exact lookups to stripped endings and
 * then stripped prefixes, and the first hit accepts the word. The Spanish, Italian and Indonesian
 * tests take a list of parts, such as split_at_hyphens returns, and stop at the first part that
 * fails. User words are shared state that can change, so the answer for one word may differ
 * between calls.
 */
#include "word_tests.hpp"

#include <array>
#include <unordered_set>

#include "core_base/text.hpp"
#include "scribola_proof/dict.hpp"
#include "scribola_proof/languages.hpp"
#include "scribola_proof/proof.hpp"
#include "uni.hpp"

namespace scribola_proof {

namespace {

// The pieces join into one string, so each piece but the last must end in a space; otherwise "it"
// and "its" would fuse into one entry.
constexpr std::string_view kFunctionWords =
    "a an the and or but if of to in on at by for with from as is am are was were be been being it "
    "its we us "
    "our you your he him his she her they them their i me my mine this that these those there here "
    "what which "
    "who whom whose when where why how all any both each few more most other some such no nor not "
    "only own same "
    "so than too very can will just should now do does did done has have had having may might must "
    "shall would "
    "could up down out over under again further then once off into onto upon about above below "
    "between through "
    "during before after until while because per via vs etc ok yes yeah oh ah hi hey bye one two "
    "three four "
    "five six seven eight nine ten first last next new old get got go goes went gone see saw seen "
    "say said make "
    "made take took come came give gave know knew think thought look want need use used find found "
    "tell told ask "
    "asked feel felt try left keep let put mean set run show turn move live play pay hear hold "
    "bring begin seem "
    "help talk start";

bool is_function_word(std::string_view w) {
    // Looked up for every word checked: the list is split once into a set.
    static const std::unordered_set<std::string_view> words = [] {
        // The views point into kFunctionWords, which lives as long as the program, so the set
        // needs no copies.
        std::unordered_set<std::string_view> out;
        std::size_t pos = 0;
        while (pos < kFunctionWords.size()) {
            std::size_t end = kFunctionWords.find(' ', pos);
            if (end == std::string_view::npos)
                end = kFunctionWords.size();
            if (end > pos)
                out.insert(kFunctionWords.substr(pos, end - pos));
            pos = end + 1;
        }
        return out;
    }();
    return !w.empty() && words.count(w) > 0;
}

// An ending to cut off and the strings to try in its place. Only the first count replacements are
// tried; the empty filler after them is not a bare-stem attempt.
struct SuffixRow {
    std::string_view ending;
    std::array<std::string_view, 2> replacements;
    size_t count;
};

constexpr std::array<SuffixRow, 13> kSuffixes = {{
    {"'s", {"", ""}, 1},
    {"s", {"", ""}, 1},
    {"es", {"", "e"}, 2},
    {"ies", {"y", ""}, 1},
    {"ed", {"", "e"}, 2},
    {"ied", {"y", ""}, 1},
    {"ing", {"", "e"}, 2},
    {"ly", {"", "le"}, 2},
    {"ily", {"y", ""}, 1},
    {"ically", {"ic", ""}, 1},
    {"er", {"", "e"}, 2},
    {"est", {"", "e"}, 2},
    {"ness", {"", ""}, 1},
}};

constexpr std::array<std::string_view, 8> kPrefixes = {"un",  "re",  "co",   "non",
                                                       "pre", "mis", "over", "under"};
constexpr std::array<std::string_view, 7> kParticles = {"kah", "lah", "nya", "pun",
                                                        "ku",  "mu",  "se"};

// Text without letters, such as digits, also gives false, so callers treat it like capitals.
bool has_lower(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        if (uni::is_lower_ch(uni::next(s, i)))
            return true;
    }
    return false;
}

// User words are stored lower-cased and is_user_word does not fold case, hence the folding here;
// the dictionary gets the part as typed.
bool in_dict_or_user_words(const AffixDict& d, std::string_view part) {
    return d.check(part, d.forbidden) || is_user_word(uni::to_lower(part));
}

using core_base::text::ascii_lower;

} // namespace

// Case is not folded here: function words and stored user words are lower-case, so a capitalised
// form matches neither.
bool is_english_word(std::string_view word) {
    dict::english();
    if (dict::english_listed(word))
        return true;
    if (is_function_word(word))
        return true;
    if (is_user_word(word))
        return true;
    for (const SuffixRow& row : kSuffixes) {
        // At least two bytes of stem must remain. "tries" passes for "ies" and becomes "try",
        // while "ties" is too short for that row.
        if (word.size() < row.ending.size() + 2 || !word.ends_with(row.ending))
            continue;
        std::string_view stem = word.substr(0, word.size() - row.ending.size());
        for (size_t i = 0; i < row.count; ++i) {
            if (dict::english_listed(std::string(stem) + std::string(row.replacements[i])))
                return true;
        }
        // Undoes a doubled final consonant: "running" leaves "runn", whose last two bytes match,
        // so "run" is looked up.
        bool doubling =
            row.ending == "ed" || row.ending == "er" || row.ending == "ing" || row.ending == "est";
        if (doubling && stem.size() >= 3 && stem[stem.size() - 1] == stem[stem.size() - 2] &&
            dict::english_listed(stem.substr(0, stem.size() - 1))) {
            return true;
        }
    }
    for (std::string_view p : kPrefixes) {
        // The rest needs three bytes or more and must itself be listed; endings are not stripped
        // from it as well.
        if (word.starts_with(p) && word.size() >= p.size() + 3 &&
            dict::english_listed(word.substr(p.size()))) {
            return true;
        }
    }
    return false;
}

// With "the" as the suggestion, "TEH" gives "THE" and "Teh" gives "The". A single capital takes
// the second path, since one letter cannot show that the whole word was meant in capitals.
std::string match_case(std::string_view typed, std::string_view suggestion) {
    if (!has_lower(typed) && uni::length(typed) >= 2)
        return uni::to_upper(suggestion);
    if (!typed.empty()) {
        size_t i = 0;
        char32_t first = uni::next(typed, i);
        if ((first >= 'A' && first <= 'Z') || uni::is_uppercase(first))
            return uni::capitalize(suggestion);
    }
    return std::string(suggestion);
}

// Keeps empty parts, so "a--b" gives "a", "" and "b", and an empty word gives one empty part. The
// result therefore has at least one entry.
std::vector<std::string> split_at_hyphens(std::string_view word) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t h = word.find('-', start);
        if (h == std::string_view::npos) {
            parts.emplace_back(word.substr(start));
            break;
        }
        parts.emplace_back(word.substr(start, h - start));
        start = h + 1;
    }
    return parts;
}

bool spanish_part_fails(const std::vector<std::string>& parts, const AffixDict& dict,
                        ProofLang lang) {
    for (const std::string& p : parts) {
        // Length is in code points, so a lone "ñ" is skipped as one character although it takes
        // two bytes.
        if (uni::length(p) >= 2 && !es::is_correct_with(dict, p, lang))
            return true;
    }
    return false;
}

bool italian_part_fails(const std::vector<std::string>& parts, const AffixDict& dict) {
    for (const std::string& p : parts) {
        if (uni::length(p) >= 2 && !in_dict_or_user_words(dict, p))
            return true;
    }
    return false;
}

// Particles are accepted before any lookup, in either case. With ignore_uppercase, parts of two to
// six characters without a lower-case letter are accepted too; from seven on they are looked up
// like the rest.
bool indonesian_part_fails(const std::vector<std::string>& parts, const AffixDict& dict,
                           bool ignore_uppercase) {
    for (const std::string& p : parts) {
        size_t n = uni::length(p);
        if (n < 2)
            continue;
        std::string folded = ascii_lower(p);
        bool particle = false;
        for (std::string_view k : kParticles)
            particle = particle || folded == k;
        if (particle)
            continue;
        if (ignore_uppercase && !has_lower(p) && n < 7)
            continue;
        if (!in_dict_or_user_words(dict, p))
            return true;
    }
    return false;
}

} // namespace scribola_proof
