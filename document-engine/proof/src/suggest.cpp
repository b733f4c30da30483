// Ranked replacement words from a Hunspell affix dictionary: cheap edits
// first, then a scan of similar stems when too few cheap candidates exist.
// One staged routine serves Czech, Croatian, Italian, Indonesian, Spanish,
// Polish and Portuguese; their tables and few differences are its flavours.
#include "scribola_proof/suggest.hpp"

#include <algorithm>

#include "scribola_proof/grammar.hpp"
#include "scribola_proof/languages.hpp"
#include "staged_suggest.hpp"
#include "uni.hpp"

namespace scribola_proof {
using affix::capitalize;
using affix::casing;
using affix::Casing;
} // namespace scribola_proof

namespace scribola_proof::cs::suggest {

namespace {

using staged::Candidates;
using staged::Edits;

// How a language's routine differs from the common one.
struct Flavour {
    // When true, the four tables below are not read: MAP comes from the dictionary alone, splits
    // go by length, and the alphabet is TRY's. It also turns on the KEY stage and the Known check.
    bool common = true; // false: the language's own tables apply
    // Stands in for the dictionary's MAP when that is empty, and just for the letter variants;
    // scan folds letters by the dictionary's own MAP.
    std::vector<std::u32string> builtin_map;
    std::u32string builtin_alphabet;
    // Lower-case words matched against the left part of a split; clitics are matched against the
    // right part.
    std::vector<std::string_view> function_words;
    std::vector<std::string_view> clitics;
    // Every candidate checked as one that may be suggested (always so when common).
    bool known_only = false;
    // Polish lists k to g, for instance, so a typed final k changed to g costs 3 instead of 16.
    staged::FinalPairs final_pairs{};
    bool by_divergence = true; // ties broken by where a candidate leaves the word
    bool scan_as_spelled = false;
};

// Gives the letters of one MAP group a common class, the group's first letter. With the group
// "cčć", both č and ć become c. A letter found in two groups takes the first one, and a letter in
// no group stands for itself.
char32_t map_fold(char32_t c, const std::vector<std::u32string>& map) {
    char32_t l = staged::first_lower(c);
    for (const std::u32string& g : map) {
        if (!g.empty() && g.find(l) != std::u32string::npos)
            return g[0];
    }
    return l;
}

// The cost depends on direction: adding a diacritic to an ASCII letter costs 4, dropping one costs
// 11, and a change within either kind costs 7. Four added diacritics make 16, still below the 17
// that cheap_count looks for, while two dropped ones make 22.
uint32_t map_cost(char32_t from, char32_t to) {
    bool a = from < 0x80, b = to < 0x80;
    if (a && b)
        return 7;
    if (a)
        return 4;
    if (b)
        return 11;
    return 7;
}

// Variants with up to four letters replaced by their MAP relatives
// (diacritics and related letters), cheapest first.
void offer_map_variants(Candidates& pool, const std::u32string& chars, const Flavour& flavour) {
    const AffixDict& dict = pool.dict();
    const std::vector<std::u32string>& map =
        (!flavour.common && dict.map.empty() && !flavour.builtin_map.empty()) ? flavour.builtin_map
                                                                              : dict.map;
    // One entry per position, even when a letter has no relatives, because variant_walk looks
    // alternatives up by the position in the word.
    std::vector<std::u32string> alternatives;
    for (char32_t c : chars)
        alternatives.push_back(related_chars(c, map));
    // The walk yields variants by position, not by cost, so they are gathered first. The pool
    // drops a text it was offered before and breaks ties by the order found, so the cheapest have
    // to come first.
    std::vector<std::pair<std::string, uint32_t>> variants;
    std::u32string buffer;
    diacritic_variants(chars, alternatives, 4, buffer, variants);
    staged::propose_by_cost(pool, variants);
}

// The word split into two words.
void offer_splits(Candidates& pool, const std::u32string& chars, const Flavour& flavour) {
    // k runs from 1 to size - 1, so neither part is empty and a one-letter word gives no split.
    // Lengths are counted in characters, not in the bytes of the UTF-8 parts.
    for (size_t k = 1; k < chars.size(); ++k) {
        std::string left = uni::to_utf8(std::u32string_view(chars).substr(0, k));
        std::string right = uni::to_utf8(std::u32string_view(chars).substr(k));
        size_t ln = k, rn = chars.size() - k;
        if (flavour.common) {
            // A split with a part of one or two letters costs 17, just outside cheap_count, so it
            // does not help to hold back the stem scan.
            pool.propose(left + " " + right, (ln >= 3 && rn >= 3) ? 12 : 17);
        } else if (staged::in_list(flavour.function_words, left) && rn > 2) {
            // The listed word may be shorter than three letters, but the rest may not: with the
            // Italian table, "dicasa" gives "di casa" at 12.
            pool.propose(left + " " + right, 12);
        } else if (ln >= 3 && staged::in_list(flavour.clitics, right)) {
            // The mirror case, with a listed word at the end: with the Croatian table, "vidimga"
            // gives "vidim ga" at 12.
            pool.propose(left + " " + right, 12);
        } else if (ln >= 3 && rn >= 3) {
            // Without a listed word both parts need three letters, and 18 keeps the split out of
            // the cheap count. Other splits are not offered at all.
            pool.propose(left + " " + right, 18);
        }
    }
}

// Letters replaced by their neighbours on a KEY row.
void offer_keyboard_neighbours(Edits& edits, const std::u32string& chars, const std::string& key) {
    std::vector<std::u32string> rows;
    size_t start = 0, pieces = 0;
    // With "qwer|as" the pieces start at 0 and 5, then start becomes 8, past the size of 7, and
    // the loop ends. An empty KEY gives one empty piece and so no row. Empty pieces still count
    // towards the limit of 32.
    while (start <= key.size() && pieces < 32) {
        size_t bar = key.find('|', start);
        if (bar == std::string::npos)
            bar = key.size();
        std::u32string row = uni::chars(std::string_view(key).substr(start, bar - start));
        ++pieces;
        if (!row.empty())
            rows.push_back(row.substr(0, 128));
        start = bar + 1;
    }
    for (const std::u32string& row : rows) {
        // Each adjacent pair works both ways, so on a row "qwe" a typed w becomes q at k = 0 and e
        // at k = 1. The row's two ends are not joined.
        for (size_t k = 0; k + 1 < row.size(); ++k) {
            for (size_t i = 0; i < chars.size(); ++i) {
                char32_t repl;
                if (chars[i] == row[k]) {
                    repl = row[k + 1];
                } else if (chars[i] == row[k + 1]) {
                    repl = row[k];
                } else {
                    continue;
                }
                // copy() resets the shared buffer to the whole word, so each proposal differs from
                // it in one letter. Without the reset, earlier replacements would pile up.
                std::u32string& edit = edits.copy();
                edit[i] = repl;
                edits.propose(13);
            }
        }
    }
}

// The letters inserted and substituted: the lower-case letters of TRY.
std::u32string edit_alphabet(const AffixDict& dict, const Flavour& flavour) {
    // The Czech routine takes at most 128 letters; the others take them all.
    std::u32string alphabet = flavour.common ? staged::try_letters(dict, U"", 128)
                                             : staged::try_letters(dict, flavour.builtin_alphabet);
    // unique removes only adjacent repeats, hence the sort first. This gives up TRY's order, which
    // the other languages keep, and the cut to 128 letters comes before repeats are removed.
    if (flavour.common) {
        std::sort(alphabet.begin(), alphabet.end());
        alphabet.erase(std::unique(alphabet.begin(), alphabet.end()), alphabet.end());
    }
    return alphabet;
}

// Cheap edits first; the scan of similar stems only when they give too few.
std::vector<std::string> run(const AffixDict& dict, std::string_view word, size_t limit,
                             const Flavour& flavour) {
    std::optional<staged::Typed> typed = staged::prepare(dict, word, limit);
    if (!typed)
        return {};
    // These names refer into typed, and edits keeps a reference to chars, so typed has to live
    // until the function returns.
    const auto& [trimmed, n, word_casing, lower, chars] = *typed;
    Candidates pool(lower, dict,
                    flavour.common || flavour.known_only ? staged::Check::Known
                                                         : staged::Check::Plain);

    // The order of the stages matters: a text offered before is dropped, so the first stage to
    // offer it sets its cost. A letter changed to its MAP relative at 4 is thus not offered again
    // as a replacement at 16.
    staged::keep_case_change(pool, lower, trimmed);
    offer_map_variants(pool, chars, flavour);
    staged::propose_replacements(pool, lower, dict.rep, 10);
    offer_splits(pool, chars, flavour);
    Edits edits(pool, chars);
    if (flavour.common)
        offer_keyboard_neighbours(edits, chars, dict.key);
    staged::propose_letter_edits(edits, chars, n, edit_alphabet(dict, flavour),
                                 flavour.final_pairs);
    // Finds of the scan cost 20 or more and would rank behind the cheap ones. With a limit of 5,
    // four candidates below 17 start the scan and five skip it.
    if (pool.cheap_count() < limit)
        scan(pool, chars, flavour.scan_as_spelled);
    return staged::best_first(pool, chars, n, word_casing, trimmed, limit, flavour.by_divergence);
}

const Flavour& common_flavour() {
    static const Flavour f;
    return f;
}

} // namespace

// Collects the other members of each group holding the letter: č with "cčć" gives "cć". The letter
// itself is left out so that each alternative is a real change. Letters are compared as given, so
// callers pass lower case for lower-case groups.
std::u32string related_chars(char32_t c, const std::vector<std::u32string>& map) {
    std::u32string out;
    for (const std::u32string& g : map) {
        if (g.find(c) == std::u32string::npos)
            continue;
        for (char32_t m : g) {
            if (m != c)
                out.push_back(m);
        }
    }
    return out;
}

void diacritic_variants(const std::u32string& word, const std::vector<std::u32string>& alternatives,
                        size_t max_replaced, std::u32string& buffer,
                        std::vector<std::pair<std::string, uint32_t>>& out) {
    // variant_walk writes by index and does not grow the buffer, so it must have the word's length
    // beforehand.
    buffer = word;
    // Entries already in out count towards the cap of kMaxVariants, as new ones are appended to
    // them.
    size_t produced = out.size();
    auto keep = [&](const std::u32string& v, uint32_t cost) {
        out.emplace_back(uni::to_utf8(v), cost);
    };
    // At most four letters change, whatever the caller asks. For "cas" with č and š as
    // alternatives the walk gives "caš" at 4, "čas" at 4 and "čaš" at 8. As kept letters are tried
    // first, reaching the cap loses variants that change the earliest letters.
    staged::variant_walk(word, alternatives, 0, std::min<size_t>(max_replaced, 4), 0, 0, buffer,
                         produced, map_cost, keep);
}

void scan(Candidates& pool, const std::u32string& chars, bool as_spelled) {
    // The key below reads chars[0], so an empty word has to leave here.
    if (chars.empty())
        return;
    const AffixDict& dict = pool.dict();
    // The lambda holds dict by reference, which is fine while the key stays within this call. The
    // first letter's relatives let a word typed with c reach stems in č when MAP joins the two.
    const staged::ScanKey key{[&](char32_t c) { return map_fold(c, dict.map); },
                              related_chars(chars[0], dict.map), as_spelled};
    // The scores are dropped, but their best-first order is kept, since keep_similar_forms takes
    // the stems in turn.
    std::vector<std::string_view> stems;
    for (const auto& [score, stem] : staged::similar_stems(dict, chars, key))
        stems.push_back(stem);
    staged::keep_similar_forms(pool, chars, key, stems);
}

std::vector<std::string> suggest_in(const AffixDict& dict, std::string_view word, size_t limit) {
    return run(dict, word, limit, common_flavour());
}

} // namespace scribola_proof::cs::suggest

namespace scribola_proof::hr::suggest {

std::vector<std::string> suggest_in(const AffixDict& dict, std::string_view word, size_t limit) {
    // The values are positional and must follow the field order of Flavour. Fields left out keep
    // their defaults: the Plain check, no final pairs, ties by divergence and forms not kept as
    // spelled.
    static const cs::suggest::Flavour flavour{
        false,
        {U"cčć", U"dđ", U"sš", U"zž"},
        U"aeiourntsjkvlmdpbgczčćšžđfh",
        {"a",   "ali", "i",   "ili",  "da",   "do",   "od",  "na",  "ne",  "ni",  "o",    "po",
         "pod", "pri", "sa",  "s",    "se",   "su",   "u",   "uz",  "za",  "iz",  "je",   "će",
         "bi",  "bih", "što", "koji", "koja", "koje", "kao", "kad", "dok", "bez", "pred", "nad"},
        {"a",  "i",  "u",  "je", "su", "se", "ga", "mi",  "ti", "mu", "ih",
         "im", "li", "bi", "na", "za", "od", "do", "joj", "će", "ću", "bih"},
    };
    return cs::suggest::run(dict, word, limit, flavour);
}

} // namespace scribola_proof::hr::suggest

namespace scribola_proof::it::suggest {

std::vector<std::string> suggest_in(const AffixDict& dict, std::string_view word, size_t limit) {
    // With no built-in map, a dictionary without MAP gives no letter variants here, and accented
    // letters then come from the replacement and single-letter edits.
    static const cs::suggest::Flavour flavour{
        false,
        {},
        U"aeiortnslcdupmghfbqvàèéìòóùz",
        {"a",     "e",     "è",     "di",     "da",     "in",    "con",   "su",     "per",
         "tra",   "fra",   "che",   "chi",    "cui",    "non",   "si",    "ci",     "vi",
         "ne",    "più",   "meno",  "molto",  "tanto",  "come",  "dove",  "quando", "mai",
         "qui",   "qua",   "lì",    "là",     "ogni",   "altro", "tutto", "questo", "quello",
         "bene",  "male",  "anche", "ancora", "sempre", "già",   "poi",   "ed",     "od",
         "ad",    "un",    "uno",   "una",    "il",     "lo",    "la",    "i",      "gli",
         "le",    "del",   "al",    "dal",    "nel",    "sul",   "col",   "pel",    "allo",
         "dello", "nello", "sullo", "della",  "alla",   "dalla", "nella", "sulla",  "degli",
         "agli",  "dagli", "negli", "sugli",  "delle",  "alle",  "dalle", "nelle",  "sulle",
         "dei",   "ai",    "dai",   "nei",    "sui",    "coi",   "dei"},
        {"mi", "ti",  "si",  "ci",  "vi",  "ne",  "lo",  "la",   "li",   "le",   "me",  "te",
         "è",  "gli", "lui", "lei", "noi", "voi", "che", "loro", "cosa", "come", "dove"},
    };
    return cs::suggest::run(dict, word, limit, flavour);
}

} // namespace scribola_proof::it::suggest

namespace scribola_proof::es::suggest {

// Takes the common routine's results and, for EsUy, may put one accented verb form ahead of them,
// whatever their costs.
std::vector<std::string> suggest(std::string_view word, size_t limit, ProofLang lang) {
    DictHandle dict = es::dictionary(lang);
    std::string_view trimmed = uni::trim_white_view(word);
    std::vector<std::string> out;
    if (lang == ProofLang::EsUy && dict->stem_count() > 0 && uni::length(trimmed) <= 40) {
        std::string lower = uni::to_lower(trimmed);
        std::string suffix, base = lower;
        // A final s is set aside so the vowel before it can take the accent, then put back:
        // "tomas" becomes "toma", then "tomás".
        if (base.ends_with("s")) {
            suffix = "s";
            base.pop_back();
        }
        std::string form;
        // The word "s" leaves an empty base, on which back() must not be called.
        if (!lower.empty() && !base.empty()) {
            static constexpr std::pair<char, std::string_view> kAccents[] = {
                {'a', "á"}, {'e', "é"}, {'i', "í"}};
            for (auto [plain, accented] : kAccents) {
                // This compares a single byte. A word already ending in an accented vowel ends in
                // a non-ASCII byte, matches no entry and leaves form empty.
                if (base.back() == plain) {
                    form = base.substr(0, base.size() - 1) + std::string(accented) + suffix;
                    break;
                }
            }
        }
        if (!form.empty() && uni::length(uni::to_lower(form)) <= 120) {
            bool ok = false;
            // The accented form itself is not looked up. It is accepted when at least one of its
            // infinitives has four or more characters and passes the dictionary check with the
            // forbidden flags.
            for (const std::string& inf : voseo::infinitives(form)) {
                if (uni::length(inf) >= 4 && dict->check(inf, dict->forbidden))
                    ok = true;
            }
            if (ok) {
                // The form was built from lower case, so the typed casing is put back: "TOMAS"
                // gives "TOMÁS". Casings other than Title and Upper get it in lower case.
                Casing c = casing(trimmed);
                out.push_back(c == Casing::Title   ? capitalize(form)
                              : c == Casing::Upper ? uni::to_upper(form)
                                                   : form);
            }
        }
    }
    for (std::string& s : cs::suggest::suggest_in(*dict, trimmed, limit)) {
        if (std::find(out.begin(), out.end(), s) == out.end())
            out.push_back(std::move(s));
    }
    // The extra form can bring the list to one over the limit, and then the last common result
    // goes. A limit of 0 empties the list.
    if (out.size() > limit)
        out.resize(limit);
    return out;
}

} // namespace scribola_proof::es::suggest

namespace scribola_proof::pl::suggest {

std::vector<std::string> suggest_in(const AffixDict& dict, std::string_view word, size_t limit) {
    // The final pairs run one way, from typed to replacement: "chlep" reaches "chleb" at 3, ahead
    // of a MAP variant at 4. The false after them leaves equal costs in the order found, and the
    // last true keeps forms as the dictionary spells them.
    static const cs::suggest::Flavour flavour{
        false,
        {},
        U"aioeznrwcysptkmdłuljągbhęśćóżfńźvqx",
        {"a",   "i",   "o",   "u",   "w",    "z",    "we",     "ze",  "na",  "po",  "do",
         "od",  "za",  "co",  "to",  "nie",  "jak",  "tak",    "przy", "bez", "pod", "nad",
         "dla", "że",  "by",  "czy", "już",  "ani",  "przed",  "przez", "przede", "ku", "aż",
         "bo",  "ten", "ta",  "te",  "tym",  "tej",  "też",    "jest", "ode", "beze", "nade"},
        {"mi", "mu", "ci", "go", "je", "im", "by", "no", "ją", "nam", "wam", "że", "jej", "ich",
         "się", "cię", "mnie", "tobie"},
        true,
        {{U'k', U'g'}, {U'p', U'b'}, {U't', U'd'}},
        false,
        true,
    };
    return cs::suggest::run(dict, word, limit, flavour);
}

} // namespace scribola_proof::pl::suggest

namespace scribola_proof::pt::suggest {

std::vector<std::string> suggest_in(const AffixDict& dict, std::string_view word, size_t limit) {
    // The empty braces after the first true hold the place of the final pairs, so that the two
    // values behind them reach by_divergence and scan_as_spelled.
    static const cs::suggest::Flavour flavour{
        false,
        {},
        U"aeiousrntmdlcpvgqbzfhjxçãõáéíóúâêôkw",
        {"a",       "o",        "e",       "é",       "de",       "do",       "da",
         "dos",     "das",      "em",      "no",      "na",       "nos",      "nas",
         "por",     "para",     "com",     "sem",     "sob",      "sobre",    "ao",
         "aos",     "à",        "às",      "que",     "se",       "não",      "como",
         "mas",     "mais",     "já",      "até",     "entre",    "contra",   "perante",
         "desde",   "após",     "ante",    "durante", "mediante", "segundo",  "conforme",
         "salvo",   "fora",     "onde",    "quando",  "bem",      "mal",      "pois",
         "logo",    "portanto", "porém",   "todavia", "contudo",  "assim",    "tão",
         "tanto",   "tudo",     "nada",    "algo",    "cada",     "outro",    "mesmo",
         "próprio", "ainda",    "tampouco", "quase",  "talvez",   "nunca",    "sempre"},
        {"me",  "te",  "se",   "lhe",  "nos",  "vos",  "lhes", "o",      "a",
         "os",  "as",  "ele",  "ela",  "eles", "elas", "isso", "isto",   "aquilo",
         "mim", "ti",  "si",   "eu",   "tu",   "que",  "de",   "em",     "é"},
        true,
        {},
        true,
        true,
    };
    return cs::suggest::run(dict, word, limit, flavour);
}

} // namespace scribola_proof::pt::suggest
