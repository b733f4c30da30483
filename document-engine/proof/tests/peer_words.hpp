/*
 * Makes repeatable word samples for comparing this library with hunspell and the office suite's
 * hyphenator, and turns those programs' text output into values. Misspellings go from draw_words
 * through misspell into misspelt_list, and hunspell's replies come back as one answer per word.
 * Hyphenation words go from hyphenation_list to office_breaks. Results are tied to their words by
 * position alone, so no step may drop or add an entry. The random generators start from a fixed
 * seed, so an added or moved rng call changes the sample, and with it the keys of the kept
 * hunspell records.
 */
#pragma once
// The words the peer comparisons and the benchmarks share: generated
// misspellings of a language's own dictionary words with the hunspell
// program's suggestions for them, and dictionary words to hyphenate.
#include <algorithm>
#include <filesystem>
#include <cstdlib>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "scribola_proof/languages.hpp"
#include "scribola_proof/proof.hpp"
#include "scribola_proof/tr.hpp"
#include "support.hpp"
#include "uni.hpp"
#include "core_base/number.hpp"

namespace scribola_proof::peer_words {

// The shell's command -v takes a bare name, looked up in PATH, or a full path such as
// /usr/bin/python3.
inline bool has_program(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Empty lines inside the text are kept, but a final line break adds none: "a\n\nb\n" gives "a", ""
// and "b".
inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// The length is counted in characters, not UTF-8 bytes, so accented and Cyrillic words are
// measured like plain ones.
inline bool lower_word(std::u32string_view w, size_t shortest, size_t longest) {
    return w.size() >= shortest && w.size() <= longest &&
           std::all_of(w.begin(), w.end(), [](char32_t c) {
               return uni::is_alphabetic(c) && uni::is_lowercase(c);
           });
}

// Words of a language's own dictionary forms, drawn with a fixed seed.
inline std::vector<std::u32string> draw_words(ProofLang lang, size_t count, std::mt19937& rng) {
    std::vector<std::u32string> out;
    std::set<std::u32string> seen;
    auto take = [&](const std::string& form) {
        std::u32string w = uni::chars(form);
        // Insertion into seen comes last, so only words that pass the other tests are recorded.
        // Words our own checker faults are left out, because a misspelling has to start from a
        // word it accepts.
        if (lower_word(w, 4, 14) && check_spelling_in(form, lang).empty() && seen.insert(w).second)
            out.push_back(w);
    };
    if (lang == ProofLang::Tr) {
        tr::TrHandle d = tr::dictionary();
        std::vector<std::string> stems;
        for (const auto& [stem, flags] : d->stems)
            stems.push_back(stem);
        // Sorted so that a seeded index picks the same stem whatever order the dictionary yields
        // its stems in.
        std::sort(stems.begin(), stems.end());
        // The limit on tries ends the loop when too few stems qualify: a count of 2000 allows
        // 100,000 tries, after which the result is simply shorter. The check for no stems also
        // keeps the remainder below from dividing by zero.
        for (size_t tries = 0; out.size() < count && tries < 50 * count && !stems.empty(); ++tries)
            take(stems[rng() % stems.size()]);
        return out;
    }
    // Italian is the last arm, so any language not named before it draws Italian words. A new
    // language needs an arm of its own here.
    DictHandle d = lang == ProofLang::Pl   ? pl::dictionary()
                   : lang == ProofLang::Pt ? pt::dictionary()
                   : lang == ProofLang::Ru ? ru::dictionary()
                                           : it::dictionary();
    for (size_t tries = 0; out.size() < count && tries < 50 * count && d->stem_count() > 0;
         ++tries) {
        // A stem is drawn first and then one of its forms, so a stem with many forms is no
        // likelier to be picked than one with few.
        std::vector<std::string> forms = d->forms(d->stem(rng() % d->stem_count()));
        if (!forms.empty())
            take(forms[rng() % forms.size()]);
    }
    return out;
}

struct Typist {
    std::vector<std::u32string> rows; // keyboard rows, for neighbouring keys
    // A plain letter may stand in several pairs, as z does for ź and ż; one of them is then drawn
    // at random.
    std::vector<std::pair<char32_t, char32_t>> marks; // (plain, marked)
};

// One typing error: a letter dropped, doubled, swapped with the next,
// replaced by a neighbouring key, or its diacritic removed or added.
inline std::u32string misspell(const std::u32string& w, const Typist& t, std::mt19937& rng) {
    // An attempt may change nothing, for instance a swap at the last letter or a key that is on no
    // row, so up to 20 are made. The word must not be empty, since a position is drawn modulo its
    // length.
    for (int attempt = 0; attempt < 20; ++attempt) {
        std::u32string m = w;
        size_t i = rng() % w.size();
        switch (rng() % 6) {
        case 0:
            m.erase(i, 1);
            break;
        case 1:
            m.insert(m.begin() + static_cast<std::ptrdiff_t>(i), w[i]);
            break;
        case 2:
            if (i + 1 < w.size())
                std::swap(m[i], m[i + 1]);
            break;
        case 3:
            for (const std::u32string& row : t.rows) {
                size_t k = row.find(w[i]);
                if (k == std::u32string::npos)
                    continue;
                // At either end of a row the only neighbour is taken, so the index stays inside
                // it. On qwertyuiop, q (k = 0) always becomes w and p always becomes o, while w
                // becomes e or q by the drawn bit.
                bool right = (rng() & 1) ? k + 1 < row.size() : k == 0;
                m[i] = right ? row[k + 1] : row[k - 1];
                break;
            }
            break;
        case 4:
            // The test reads w, not m, so a letter already replaced is not matched again by a
            // later pair.
            for (auto [plain, marked] : t.marks)
                if (w[i] == marked)
                    m[i] = plain;
            break;
        default: {
            std::vector<char32_t> options;
            for (auto [plain, marked] : t.marks)
                if (w[i] == plain)
                    options.push_back(marked);
            if (!options.empty())
                m[i] = options[rng() % options.size()];
            break;
        }
        }
        if (m != w && m.size() >= 3)
            return m;
    }
    // After 20 fruitless attempts the word comes back unchanged. misspelt_list then drops it,
    // because the spelling check finds no fault in it.
    return w;
}

using Answers = std::vector<std::optional<std::vector<std::string>>>;

// The answers of one hunspell -a run: per word its suggestions, or nothing
// when it accepts the word.
inline Answers read_hunspell_answers(const std::string& text) {
    Answers out;
    for (const std::string& line : lines_of(text)) {
        // hunspell opens with a line starting with @ and puts an empty line after each word's
        // answer. Neither is an answer, and counting one would shift all later answers against
        // their words.
        if (line.empty() || line[0] == '@')
            continue;
        if (line[0] == '*' || line[0] == '+' || line[0] == '-') {
            out.emplace_back(std::nullopt);
        } else if (line[0] == '#') {
            // An empty list means rejected without suggestions, which differs from nothing,
            // meaning accepted: the comparison counts the first as a miss and skips the second.
            out.emplace_back(std::vector<std::string>{});
        } else if (line[0] == '&') {
            std::vector<std::string> s;
            // The suggestions follow the first colon and blank: "& kotx 2 0: kot, kota" leaves
            // "kot, kota". The loop cuts that at position 3, goes on from 5 and takes the rest as
            // the last entry.
            std::string list = line.substr(line.find(": ") + 2);
            for (size_t start = 0; start <= list.size();) {
                size_t comma = list.find(", ", start);
                s.push_back(list.substr(start, comma == std::string::npos ? std::string::npos
                                                                           : comma - start));
                if (comma == std::string::npos)
                    break;
                start = comma + 2;
            }
            out.emplace_back(std::move(s));
        }
    }
    return out;
}

// What hunspell -a reads for the words: one a line, each marked as a word
// to check rather than a command.
inline std::string hunspell_suggestion_input(const std::vector<std::string>& words) {
    std::string in;
    for (const std::string& w : words)
        in += "^" + w + "\n";
    return in;
}

// One hunspell -a process per (dictionary name, words) list, all at once;
// an empty answer list for a run that failed.
inline std::vector<Answers>
hunspell_suggestions(const std::vector<std::pair<std::string, std::vector<std::string>>>& lists) {
    TempDir dir("hunspell-peer");
    std::string cmd;
    for (size_t k = 0; k < lists.size(); ++k) {
        auto input = dir.file("words" + std::to_string(k) + ".txt",
                              hunspell_suggestion_input(lists[k].second));
        cmd += "hunspell -d /usr/share/hunspell/" + lists[k].first + " -a -i utf-8 < '" +
               input.string() + "' > '" + (dir.path() / ("answers" + std::to_string(k))).string() +
               "' 2>/dev/null & ";
    }
    // The runs are in the background, so without this the answers would be read while still being
    // written. A bare wait returns zero whatever the runs returned, so a failed run shows as
    // missing answers and not in the status below.
    cmd += "wait";
    std::vector<Answers> out(lists.size());
    if (std::system(cmd.c_str()) != 0)
        return out;
    for (size_t k = 0; k < lists.size(); ++k) {
        auto path = dir.path() / ("answers" + std::to_string(k));
        if (std::filesystem::exists(path))
            out[k] = read_hunspell_answers(read_file(path));
    }
    return out;
}

struct SuggestLanguage {
    ProofLang lang;
    // This also becomes the name of the language's gtest case, so it may hold only letters, digits
    // and underscores.
    const char* name;
    const char* hunspell; // the dictionary's name
    Typist typist;
};

// The four languages with their keyboards and marked letters.
inline std::vector<SuggestLanguage> suggest_languages() {
    // An entry's position is the parameter of the PeerSuggest test, whose range follows the size
    // of this list, so an added language gets a test without further change.
    const std::u32string qwerty[] = {U"qwertyuiop", U"asdfghjkl", U"zxcvbnm"};
    return {
        {ProofLang::Pl, "Polish", "pl_PL",
         {{qwerty[0], qwerty[1], qwerty[2]},
          {{U'a', U'ą'}, {U'c', U'ć'}, {U'e', U'ę'}, {U'l', U'ł'}, {U'n', U'ń'}, {U'o', U'ó'},
           {U's', U'ś'}, {U'z', U'ź'}, {U'z', U'ż'}}}},
        {ProofLang::Pt, "Portuguese", "pt_BR",
         {{qwerty[0], U"asdfghjklç", qwerty[2]},
          {{U'a', U'á'}, {U'a', U'à'}, {U'a', U'â'}, {U'a', U'ã'}, {U'e', U'é'}, {U'e', U'ê'},
           {U'i', U'í'}, {U'o', U'ó'}, {U'o', U'ô'}, {U'o', U'õ'}, {U'u', U'ú'}, {U'c', U'ç'}}}},
        {ProofLang::Ru, "Russian", "ru_RU",
         {{U"йцукенгшщзхъ", U"фывапролджэ", U"ячсмитьбю"}, {{U'е', U'ё'}, {U'и', U'й'}}}},
        {ProofLang::Tr, "Turkish", "tr_TR",
         {{U"qwertyuıopğü", U"asdfghjklşi", U"zxcvbnmöç"},
          {{U'c', U'ç'}, {U'g', U'ğ'}, {U'i', U'ı'}, {U'o', U'ö'}, {U's', U'ş'}, {U'u', U'ü'}}}},
    };
}

// 2,000 misspelt words (fixed seed) with the words meant; fewer when the
// language's dictionary is missing.
struct MisspeltList {
    // The two lists run in parallel: typed[i] is the error made from intended[i].
    std::vector<std::string> typed, intended;
};
inline MisspeltList misspelt_list(const SuggestLanguage& l, size_t count = 2000) {
    // One generator draws all the words and then makes the errors, so a different count also
    // changes the errors made in the first words.
    std::mt19937 rng(75);
    MisspeltList out;
    std::vector<std::u32string> words = draw_words(l.lang, count, rng);
    // A draw that falls short gives empty lists, not a smaller sample, and the suggestion test
    // skips on that.
    if (words.size() < count)
        return out;
    for (const std::u32string& w : words) {
        std::string m = uni::to_utf8(misspell(w, l.typist, rng));
        if (check_spelling_in(m, l.lang).empty())
            continue; // the error made another word
        out.typed.push_back(m);
        out.intended.push_back(uni::to_utf8(w));
    }
    return out;
}

// 5,000 words to hyphenate (fixed seed): a word list or the dictionary's forms.
inline std::vector<std::u32string> hyphenation_words(ProofLang lang, std::mt19937& rng) {
    auto from_list = [&](const char* path) {
        std::vector<std::u32string> all;
        for (const std::string& line : lines_of(read_file(path))) {
            std::u32string w = uni::chars(line);
            // Capitalised lines fail this test, which leaves German nouns out of the sample.
            if (lower_word(w, 4, 20))
                all.push_back(w);
        }
        std::vector<std::u32string> out;
        std::set<std::u32string> seen;
        for (size_t tries = 0; out.size() < 5000 && tries < 100000 && !all.empty(); ++tries) {
            const std::u32string& w = all[rng() % all.size()];
            if (seen.insert(w).second)
                out.push_back(w);
        }
        return out;
    };
    // German and English have no arm in draw_words, so their words come from the system's word
    // lists, without a spelling check.
    if (lang == ProofLang::De)
        return from_list("/usr/share/dict/ngerman");
    if (lang == ProofLang::EnUs)
        return from_list("/usr/share/dict/american-english");
    return draw_words(lang, 5000, rng);
}


struct HyphenLanguage {
    ProofLang lang;
    const char* name;
    const char* locale; // language, tab, country
};
inline const std::vector<HyphenLanguage>& hyphen_languages() {
    // The list is static because hyphenation_list keeps pointers to its entries, which must
    // outlive the call.
    static const std::vector<HyphenLanguage> list = {
        {ProofLang::De, "German", "de\tDE"},     {ProofLang::It, "Italian", "it\tIT"},
        {ProofLang::Pl, "Polish", "pl\tPL"},     {ProofLang::Pt, "Portuguese", "pt\tPT"},
        {ProofLang::EnUs, "English", "en\tUS"}, {ProofLang::Ru, "Russian", "ru\tRU"},
    };
    return list;
}

// The words of every language, each with its language.
struct HyphenationList {
    std::vector<std::pair<const HyphenLanguage*, std::string>> words;
};
inline HyphenationList hyphenation_list() {
    HyphenationList out;
    for (const HyphenLanguage& l : hyphen_languages()) {
        // Seeded anew for each language, so that its words do not depend on the languages before
        // it.
        std::mt19937 rng(75);
        for (const std::u32string& w : hyphenation_words(l.lang, rng))
            out.words.emplace_back(&l, uni::to_utf8(w));
    }
    return out;
}

// The office suite's breaks of every word ("3,6" or ""), and the seconds its
// hyphenator's calls took; no breaks when the script failed.
struct OfficeBreaks {
    // The hyphenation test compares these as text with our own breaks, so both sides must write
    // them alike: numbers joined by commas, without blanks.
    std::vector<std::string> breaks;
    double seconds = 0;
};
inline OfficeBreaks office_breaks(const HyphenationList& list) {
    TempDir dir("hyphen-peer");
    std::string request;
    // The locale holds a tab itself, so each line has three fields: language, country and word.
    for (const auto& [l, word] : list.words)
        request += std::string(l->locale) + "\t" + word + "\n";
    auto input = dir.file("words.txt", request);
    auto output = dir.path() / "breaks.txt";
    std::string script = std::string(SCRIBOLA_PROOF_TEST_DATA) + "/office_hyphenator.py";
    // When the ten minutes run out, timeout returns a status other than zero, and the result is
    // empty as for a failed script.
    std::string cmd = "timeout 600 /usr/bin/python3 '" + script + "' '" + input.string() + "' '" +
                      output.string() + "'";
    OfficeBreaks out;
    if (std::system(cmd.c_str()) != 0)
        return out;
    for (const std::string& line : lines_of(read_file(output))) {
        if (line.starts_with("#time\t"))
            out.seconds = core_base::number::read_prefix(line.substr(6)).value;
        else
            out.breaks.push_back(line.substr(line.find('\t') + 1));
    }
    return out;
}

} // namespace scribola_proof::peer_words
