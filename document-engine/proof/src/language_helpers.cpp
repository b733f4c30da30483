// Small language rules shared by the spelling tests and the grammar checkers.
#include <array>

#include "scribola_proof/grammar.hpp"
#include "uni.hpp"

namespace scribola_proof {

std::optional<std::string> qual_apostrophe(std::string_view word) {
    std::u32string cs = uni::chars(word);
    if (cs.size() < 6)
        return std::nullopt;
    static constexpr char32_t kQual[] = {'q', 'u', 'a', 'l'};
    for (size_t i = 0; i < 4; ++i) {
        char32_t c = cs[i];
        if (c >= 'A' && c <= 'Z')
            c += 32;
        if (c != kQual[i])
            return std::nullopt;
    }
    if (cs[4] != U'\'' && cs[4] != U'\u2019')
        return std::nullopt;
    std::string rest = uni::to_utf8(cs.substr(5));
    std::string lower = uni::to_lower(rest);
    if (lower != "è" && lower != "era")
        return std::nullopt;
    return uni::to_utf8(cs.substr(0, 4)) + " " + rest;
}

namespace es::voseo {

namespace {

// The accented last vowel of a voseo form back to the infinitive ending:
// "hablá" -> "hablar", "comé" -> "comer", "viví" -> "vivir" and "vivír".
void final_vowel(std::string_view t, std::vector<std::string>& out) {
    if (t.empty())
        return;
    size_t i = t.size();
    char32_t v = uni::prev(t, i);
    std::string rest(t.substr(0, i));
    if (v == U'\u00E1') {
        out.push_back(rest + "ar");
    } else if (v == U'\u00E9') {
        out.push_back(rest + "er");
    } else if (v == U'\u00ED') {
        out.push_back(rest + "ir");
        out.push_back(rest + "\u00EDr");
    }
}

} // namespace

std::vector<std::string> infinitives(std::string_view word) {
    static constexpr std::array<std::string_view, 10> kClitics = {"me", "te", "se",  "nos", "lo",
                                                                  "la", "le", "los", "las", "les"};
    std::vector<std::string> out;
    if (word.ends_with('s'))
        final_vowel(word.substr(0, word.size() - 1), out); // present: "hablás"
    final_vowel(word, out);                                 // imperative: "hablá"
    // Imperative with a pronoun, the accent dropped: "decime" -> "decir".
    for (std::string_view c : kClitics) {
        if (word.size() <= c.size() || !word.ends_with(c))
            continue;
        std::string_view before = word.substr(0, word.size() - c.size());
        size_t i = before.size();
        char32_t v = uni::prev(before, i);
        if (v == U'a' || v == U'e' || v == U'i' || v == U'\u00ED')
            out.push_back(std::string(before) + "r");
    }
    // Two pronouns, the accent kept: "decímelo" -> "decir".
    for (std::string_view c : {"lo", "la", "le", "los", "las", "les"}) {
        if (!word.ends_with(c))
            continue;
        std::string_view stem = word.substr(0, word.size() - c.size());
        if (stem.size() <= 1)
            continue;
        if (stem.ends_with("me") || stem.ends_with("te") || stem.ends_with("se"))
            final_vowel(stem.substr(0, stem.size() - 2), out);
        else if (stem.size() > 2 && stem.ends_with("nos"))
            final_vowel(stem.substr(0, stem.size() - 3), out);
    }
    return out;
}

} // namespace es::voseo

} // namespace scribola_proof
