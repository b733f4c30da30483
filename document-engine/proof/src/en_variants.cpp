/*
 * Decides which of two English spellings, American or British, is foreign to a given variety and
 * what to write instead. read_variants parses the built-in pairs with one policy per variety;
 * build_tables expands each pair into inflected forms and sorts them into foreign and accepted
 * words. tables builds the set for a variety on first use and keeps it, and is_foreign and
 * preferred look words up there. Keys are lower case without a possessive ending, so callers must
 * lower the case first.
 */
#include "scribola_proof/en_variants.hpp"

#include <mutex>

#include "embedded.hpp"
#include "uni.hpp"

namespace scribola_proof::en_variants {

namespace {

bool all_a_to_z(std::string_view s) {
    for (char c : s) {
        if (c < 'a' || c > 'z')
            return false;
    }
    return true;
}

bool ends_with(std::string_view s, std::string_view e) {
    return s.size() >= e.size() && s.substr(s.size() - e.size()) == e;
}

bool is_vowel(char c) {
    return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u';
}

// Picks the endings to try for a pair, with a the American and b the British form. "color" and
// "colour" share "col" before or/our and get the longest list; "center" and "centre" share "cent".
// Pairs that fit no pattern get just "s".
std::vector<std::string_view> suffix_family(std::string_view a, std::string_view b) {
    if (ends_with(a, "or") && ends_with(b, "our") &&
        a.substr(0, a.size() - 2) == b.substr(0, b.size() - 3)) {
        return {"s", "ed", "ing", "er", "ers", "ful", "fully", "less", "able", "ably"};
    }
    if (ends_with(a, "er") && ends_with(b, "re") &&
        a.substr(0, a.size() - 2) == b.substr(0, b.size() - 2)) {
        return {"s", "ed", "ing"};
    }
    if (a.size() == b.size()) {
        size_t diff = 0;
        for (size_t i = 0; i < a.size(); ++i)
            diff += a[i] != b[i];
        // Same length and one letter apart: "gray" and "grey" take the adjective endings,
        // "organize" and "organise" the verb endings with "ation", and "defense" and "defence" the
        // shorter verb list.
        if (diff == 1) {
            if (ends_with(a, "y") && ends_with(b, "y"))
                return {"s", "er", "est", "ly", "ness"};
            if (ends_with(a, "e") && ends_with(b, "e")) {
                if (ends_with(a, "ize") || ends_with(a, "yze")) {
                    return {"s", "ed", "ing", "er", "ers", "ation", "ations", "ational", "able"};
                }
                return {"s", "ed", "ing", "er", "ers"};
            }
            return {"s"};
        }
    }
    return {"s"};
}

// position selects the variety's entry in each pair's policy. foreign maps a rejected form to its
// replacement; accepted maps an allowed form to its counterpart.
Tables build_tables(size_t position) {
    Tables t;
    for (const Variant& v : variants()) {
        std::vector<std::pair<std::string, std::string>> pairs;
        pairs.emplace_back(std::string(v.american), std::string(v.british));
        for (std::string_view suffix : suffix_family(v.american, v.british)) {
            pairs.emplace_back(inflect(v.american, suffix), inflect(v.british, suffix));
        }
        for (auto& [a, b] : pairs) {
            // Inflection can make both sides equal: "ax" and "axe" both give "axes", which is
            // foreign to neither.
            if (a == b)
                continue;
            // Policy 0 prefers the American form, 1 the British one, and other values accept both.
            switch (v.policy[position]) {
            case 0:
                t.foreign[b] = a;
                t.accepted[a] = b;
                break;
            case 1:
                t.foreign[a] = b;
                t.accepted[b] = a;
                break;
            default:
                t.accepted[a] = b;
                t.accepted[b] = a;
                break;
            }
        }
    }
    // Runs after all pairs are in, because a later pair may accept a form that an earlier one made
    // foreign. Forms in "yses" go as well: "analyses" is also the plural of "analysis", so the
    // spelling alone decides nothing.
    for (auto it = t.foreign.begin(); it != t.foreign.end();) {
        if (t.accepted.count(it->first) || ends_with(it->first, "yses")) {
            it = t.foreign.erase(it);
        } else {
            ++it;
        }
    }
    return t;
}

// "colour's" is looked up as "colour"; returns the key and whether "'s" was cut.
std::pair<std::string_view, bool> strip_possessive(std::string_view word) {
    // The length test leaves a bare "'s" whole, so the key is not empty.
    if (word.size() > 2 && ends_with(word, "'s"))
        return {word.substr(0, word.size() - 2), true};
    return {word, false};
}

} // namespace

// A line has three fields: a policy code, the American form and the British form. The code has one
// letter per variety, so "ubb" gives 0, 1, 1. Lines with another shape, equal forms, an unknown
// letter or characters outside a to z are skipped without notice.
std::vector<Variant> read_variants(std::string_view text) {
    std::vector<Variant> out;
    uni::for_each_data_line(text, [&](std::string_view line) {
        std::vector<std::string_view> f = uni::fields(line);
        if (f.size() != 3 || f[1] == f[2] || f[0].size() != 3)
            return;
        Variant v{f[1], f[2], {0, 0, 0}};
        bool ok = true;
        for (size_t i = 0; i < 3; ++i) {
            char c = f[0][i];
            if (c == 'u') {
                v.policy[i] = 0;
            } else if (c == 'b') {
                v.policy[i] = 1;
            } else if (c == '*') {
                v.policy[i] = 2;
            } else {
                ok = false;
            }
        }
        if (!ok || !all_a_to_z(f[1]) || !all_a_to_z(f[2]))
            return;
        out.push_back(v);
    });
    return out;
}

const std::vector<Variant>& variants() {
    static const std::vector<Variant> list = read_variants(embedded::en_variants());
    return list;
}

// The number passed to build_tables is the place of the variety's letter in the policy code:
// American, Canadian, British. Other languages get nullptr, which the callers must test for.
const Tables* tables(ProofLang lang) {
    switch (lang) {
    case ProofLang::EnUs: {
        static const Tables t = build_tables(0);
        return &t;
    }
    case ProofLang::EnCa: {
        static const Tables t = build_tables(1);
        return &t;
    }
    case ProofLang::EnGb: {
        static const Tables t = build_tables(2);
        return &t;
    }
    default:
        return nullptr;
    }
}

bool is_foreign(std::string_view word, ProofLang lang) {
    const Tables* t = tables(lang);
    if (!t)
        return false;
    return t->foreign.count(std::string(strip_possessive(word).first)) > 0;
}

std::optional<std::string> preferred(std::string_view word, ProofLang lang) {
    const Tables* t = tables(lang);
    if (!t)
        return std::nullopt;
    auto [key, cut] = strip_possessive(word);
    auto it = t->foreign.find(std::string(key));
    if (it == t->foreign.end())
        return std::nullopt;
    // The possessive ending cut for the lookup is put back: "colour's" becomes "color's".
    return cut ? it->second + "'s" : it->second;
}

// Joins an ending by spelling rules alone and never doubles a consonant. The results serve as
// table keys and replacements.
std::string inflect(std::string_view word, std::string_view suffix) {
    std::string w(word);
    if (suffix == "s") {
        // A y after a consonant changes, as in "cozy" to "cozies"; after a vowel it stays, as in
        // "gray" to "grays".
        if (ends_with(w, "y") && (w.size() == 1 || !is_vowel(w[w.size() - 2]))) {
            return w.substr(0, w.size() - 1) + "ies";
        }
        if (ends_with(w, "s") || ends_with(w, "x") || ends_with(w, "z") || ends_with(w, "ch") ||
            ends_with(w, "sh")) {
            return w + "es";
        }
        return w + "s";
    }
    if (ends_with(w, "y")) {
        // The y also stays before an ending in i, which avoids a double i; otherwise "cozy" with
        // "er" becomes "cozier".
        if ((w.size() >= 2 && is_vowel(w[w.size() - 2])) || (!suffix.empty() && suffix[0] == 'i')) {
            return w + std::string(suffix);
        }
        return w.substr(0, w.size() - 1) + "i" + std::string(suffix);
    }
    // A final e drops before a vowel: "centre" with "ing" gives "centring", and "organize" with
    // "ation" gives "organization".
    if (ends_with(w, "e") && !suffix.empty() && is_vowel(suffix[0])) {
        return w.substr(0, w.size() - 1) + std::string(suffix);
    }
    return w + std::string(suffix);
}

} // namespace scribola_proof::en_variants
