// Turkish suggestions: common misspellings, the six marked letters, particles
// written together with their word, single edits and the capitalized word, in
// the order found.
#include <algorithm>
#include <unordered_set>

#include "scribola_proof/suggest.hpp"
#include "uni.hpp"

namespace scribola_proof::tr::grammar {

// Changes the first character only and copies the remaining bytes as they are. The general mapping
// would turn i into I, the capital of ı, so i is handled here: "izmir" gives "İzmir".
std::string turkish_capitalize(std::string_view word) {
    if (word.empty())
        return {};
    size_t i = 0;
    char32_t c = uni::next(word, i);
    std::string out;
    if (c == U'i') {
        out = "İ";
    } else if (c == U'ı') {
        out = "I";
    } else {
        std::u32string up = uni::upper_of(c);
        uni::append(out, up.empty() ? c : up[0]);
    }
    out.append(word.substr(i));
    return out;
}

} // namespace scribola_proof::tr::grammar

namespace scribola_proof::tr::suggest {

namespace {

// Keys are compared with the whole word after turkish_to_lower, so they must be in lower case, and
// one with a space matches only if the caller passes both words together. The suggestions are
// given as listed, without taking over the case of the written word.
constexpr std::pair<std::string_view, std::string_view> COMMON_MISSPELLINGS[] = {
    {"yalnış", "yanlış"},         {"yanlız", "yalnız"},      {"herşey", "her şey"},
    {"herkez", "herkes"},         {"bir kaç", "birkaç"},     {"birşey", "bir şey"},
    {"tabiki", "tabii ki"},       {"orjinal", "orijinal"},   {"kiprik", "kirpik"},
    {"şöför", "şoför"},           {"sarmısak", "sarımsak"},  {"makina", "makine"},
    {"ünvan", "unvan"},           {"rastlantı", "rastlantı"}, {"labaratuvar", "laboratuvar"},
    {"laboratuar", "laboratuvar"}, {"kravat", "kravat"},     {"gardolap", "gardırop"},
    {"egzoz", "egzoz"},           {"egzozt", "egzoz"},       {"egsoz", "egzoz"},
    {"gelcen", "geleceksin"},     {"gelecen", "geleceksin"}, {"gitcen", "gideceksin"},
    {"gidecen", "gideceksin"},    {"yapcan", "yapacaksın"},  {"yapacan", "yapacaksın"},
    {"edecen", "edeceksin"},      {"deyil", "değil"},
};
constexpr std::pair<char32_t, char32_t> LETTER_PAIRS[] = {
    {U'c', U'ç'}, {U'g', U'ğ'}, {U'i', U'ı'}, {U'o', U'ö'}, {U's', U'ş'}, {U'u', U'ü'}};
constexpr std::string_view SEPARATE_PARTICLES[] = {"de", "da", "te", "ta", "mi", "mı", "mu", "mü"};
constexpr std::u32string_view TURKISH_ALPHABET = U"abcçdefgğhıijklmnoöprsştuüvyz";
// Limits the doubling in mark_variants: 1024 is 2 to the tenth, so the first ten letters that have
// a mate are varied and later ones stay as written.
constexpr size_t kMaxMarkVariants = 1024;

// Works in both directions, c to ç and ç to c; 0 means that the letter has no mate.
char32_t pair_mate(char32_t c) {
    for (auto [plain, marked] : LETTER_PAIRS) {
        if (c == plain)
            return marked;
        if (c == marked)
            return plain;
    }
    return 0;
}

bool upper_letter(char32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0x1F3FF && uni::is_uppercase(c));
}

// The suggestions found so far, stopping once there are enough.
class Found {
public:
    // Keeps only a view of the word, so the caller's text must outlive this object.
    Found(std::string_view word, size_t limit) : word_(word), limit_(limit) {}
    // True when the list is full.
    bool accept(const std::string& candidate, bool recase) {
        // Duplicates are recognised by the candidate before its case is changed. A repeat adds
        // nothing but still reports whether the list is full, which is what callers use to stop.
        if (!seen_.insert(candidate).second)
            return out_.size() >= limit_;
        out_.push_back(recase ? match_case(word_, candidate) : candidate);
        return out_.size() >= limit_;
    }
    std::vector<std::string> take() { return std::move(out_); }

private:
    std::string_view word_;
    size_t limit_;
    std::unordered_set<std::string> seen_;
    std::vector<std::string> out_;
};

// The word with marked and plain letters exchanged, fewest changes to the
// earliest letters first; lower itself comes first.
std::vector<std::u32string> mark_variants(const std::u32string& lower) {
    // Starts with one empty string, since each letter extends the strings already there. For "is"
    // the list grows to "i", "ı" and then to "is", "iş", "ıs", "ış".
    std::vector<std::u32string> variants(1);
    for (char32_t c : lower) {
        char32_t mate = pair_mate(c);
        if (mate != 0 && variants.size() * 2 <= kMaxMarkVariants) {
            std::vector<std::u32string> next;
            next.reserve(variants.size() * 2);
            for (const std::u32string& v : variants) {
                next.push_back(v + c);
                next.push_back(v + mate);
            }
            variants = std::move(next);
        } else {
            for (std::u32string& v : variants)
                v.push_back(c);
        }
    }
    return variants;
}

} // namespace

// Gives the candidate the case pattern of the written word: all capitals, a leading capital, or
// unchanged.
std::string match_case(std::string_view written, std::string_view candidate) {
    std::u32string w = uni::chars(written);
    // Must precede the first-letter test, which a word in capitals would pass too. The empty check
    // matters because all_of is true for an empty range.
    if (!w.empty() && std::all_of(w.begin(), w.end(), upper_letter))
        return uni::to_upper(candidate);
    if (!w.empty() && upper_letter(w[0]))
        return grammar::turkish_capitalize(candidate);
    return std::string(candidate);
}

// Collects up to limit suggestions, from the likeliest source to the broadest, and returns as soon
// as the list is full. Without a dictionary only the table, the particles and the capitalized form
// contribute, and the last two are then offered unchecked.
std::vector<std::string> suggest_with(const TrDict& dict, std::string_view word, size_t limit) {
    if (word.empty() || limit == 0)
        return {};
    std::string lower = turkish_to_lower(word);
    bool has_words = !dict.empty();
    Found found(word, limit);
    for (auto [misspelt, suggestion] : COMMON_MISSPELLINGS) {
        if (misspelt == lower && found.accept(std::string(suggestion), false))
            return found.take();
    }
    std::u32string chars = uni::chars(lower);
    if (has_words) {
        for (const std::u32string& v : mark_variants(chars)) {
            // The list includes the word itself, which would be no suggestion.
            if (v == chars)
                continue;
            std::string text = uni::to_utf8(v);
            if (dict.contains(text) && found.accept(text, true))
                return found.take();
        }
    }
    for (std::string_view ending : SEPARATE_PARTICLES) {
        // At least two bytes must remain as the stem: "evde" can give "ev de", but "ede" is left
        // alone.
        if (!lower.ends_with(ending) || lower.size() < ending.size() + 2)
            continue;
        std::string stem = lower.substr(0, lower.size() - ending.size());
        if (has_words && !dict.contains(stem))
            continue;
        if (found.accept(stem + " " + std::string(ending), true))
            return found.take();
    }
    if (has_words) {
        size_t n = chars.size();
        std::u32string edit;
        // True only when the edit is in the dictionary and the list is now full; false therefore
        // does not mean that the edit was turned down.
        auto try_edit = [&] {
            std::string text = uni::to_utf8(edit);
            return dict.contains(text) && found.accept(text, true);
        };
        // Swaps neighbours, so "kitpa" gives "kitap". Equal neighbours are skipped because
        // swapping them changes nothing.
        for (size_t i = 1; i < n; ++i) {
            if (chars[i - 1] == chars[i])
                continue;
            edit = chars;
            std::swap(edit[i - 1], edit[i]);
            if (try_edit())
                return found.take();
        }
        // Leaves out one letter at a time. For a one-letter word that makes an empty text, which
        // contains rejects.
        for (size_t i = 0; i < n; ++i) {
            edit = chars;
            edit.erase(i, 1);
            if (try_edit())
                return found.take();
        }
        // Replacements and insertions make up most of the lookups: six letters of the alphabet
        // take 6 times 28 replacements and 7 times 29 insertions, 371 in all, against at most 11
        // swaps and deletions.
        for (size_t i = 0; i < n; ++i) {
            for (char32_t letter : TURKISH_ALPHABET) {
                if (letter == chars[i])
                    continue;
                edit = chars;
                edit[i] = letter;
                if (try_edit())
                    return found.take();
            }
        }
        // p runs up to n inclusive, so a letter can also be added at the end.
        for (size_t p = 0; p <= n; ++p) {
            for (char32_t letter : TURKISH_ALPHABET) {
                edit = chars;
                edit.insert(edit.begin() + static_cast<std::ptrdiff_t>(p), letter);
                if (try_edit())
                    return found.take();
            }
        }
    }
    // The steps above look up lower-case forms, so a stem listed only with a capital is reached
    // here: "ankara" gives "Ankara". The comparison with word avoids offering what is already
    // written.
    std::string cap = grammar::turkish_capitalize(lower);
    if (cap != word && (!has_words || dict.contains(cap)))
        found.accept(cap, false);
    return found.take();
}

} // namespace scribola_proof::tr::suggest
