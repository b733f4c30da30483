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
    std::string rest = uni::to_lower(uni::to_utf8(cs.substr(5)));
    if (rest != "è" && rest != "era")
        return std::nullopt;
    return uni::to_utf8(cs.substr(0, 4)) + " " + rest;
}

namespace es::voseo {

namespace {

bool ends_with(std::string_view s, std::string_view e) {
    return s.size() >= e.size() && s.substr(s.size() - e.size()) == e;
}

// "tenés" / "tené" -> "tener"; "vení" -> "venir", "venír".
void accented_candidates(std::string_view w, std::vector<std::string>& out) {
    struct Rule {
        std::string_view vowel;
        std::array<std::string_view, 2> endings;
    };
    static constexpr Rule kRules[] = {{"á", {"ar", ""}}, {"é", {"er", ""}}, {"í", {"ir", "ír"}}};
    for (const Rule& r : kRules) {
        std::string_view base;
        if (ends_with(w, r.vowel)) {
            base = w.substr(0, w.size() - r.vowel.size());
        } else if (ends_with(w, std::string(r.vowel) + "s")) {
            base = w.substr(0, w.size() - r.vowel.size() - 1);
        } else {
            continue;
        }
        for (std::string_view e : r.endings) {
            if (!e.empty())
                out.push_back(std::string(base) + std::string(e));
        }
        return;
    }
}

// After attached pronouns the accent falls: "sentate" -> "senta" -> "sentar".
void vowel_candidates(std::string_view w, std::vector<std::string>& out) {
    struct Rule {
        std::string_view vowel;
        std::array<std::string_view, 2> endings;
    };
    static constexpr Rule kRules[] = {{"á", {"ar", ""}}, {"é", {"er", ""}}, {"í", {"ir", "ír"}},
                                      {"a", {"ar", ""}}, {"e", {"er", ""}}, {"i", {"ir", "ír"}}};
    for (const Rule& r : kRules) {
        if (w.size() > r.vowel.size() && ends_with(w, r.vowel)) {
            std::string_view base = w.substr(0, w.size() - r.vowel.size());
            for (std::string_view e : r.endings) {
                if (!e.empty())
                    out.push_back(std::string(base) + std::string(e));
            }
            return;
        }
    }
}

bool ends_in_vowel(std::string_view w) {
    for (std::string_view v : {"a", "e", "i", "o", "u", "á", "é", "í", "ó", "ú"}) {
        if (ends_with(w, v))
            return true;
    }
    return false;
}

} // namespace

std::vector<std::string> infinitives(std::string_view word) {
    static constexpr std::array<std::string_view, 10> kPronouns = {"me", "te", "se",  "nos", "lo",
                                                                   "la", "le", "los", "las", "les"};
    static constexpr std::array<std::string_view, 4> kFirst = {"me", "te", "se", "nos"};
    static constexpr std::array<std::string_view, 6> kSecond = {"lo",  "la",  "le",
                                                                "los", "las", "les"};
    std::vector<std::string> out;
    accented_candidates(word, out);
    for (std::string_view p : kPronouns) {
        if (ends_with(word, p)) {
            std::string_view rest = word.substr(0, word.size() - p.size());
            if (ends_in_vowel(rest))
                vowel_candidates(rest, out);
        }
    }
    for (std::string_view second : kSecond) {
        if (!ends_with(word, second))
            continue;
        std::string_view mid = word.substr(0, word.size() - second.size());
        for (std::string_view first : kFirst) {
            if (!ends_with(mid, first))
                continue;
            std::string_view rest = mid.substr(0, mid.size() - first.size());
            if (ends_in_vowel(rest))
                vowel_candidates(rest, out);
        }
    }
    return out;
}

} // namespace es::voseo

} // namespace scribola_proof
