// The Russian word test and the built-in supplement of modern Russian words.
#include <array>
#include <unordered_set>

#include "embedded.hpp"
#include "scribola_proof/grammar.hpp"
#include "scribola_proof/languages.hpp"
#include "scribola_proof/proof.hpp"
#include "uni.hpp"

namespace scribola_proof::ru {

namespace {

// Compares bytes, which is enough for UTF-8: a well-formed ending can match only where a character
// starts. The size test comes first because the subtraction would wrap around for a short `s`. An
// empty `e` matches every string.
bool ends_with(std::string_view s, std::string_view e) {
    return s.size() >= e.size() && s.substr(s.size() - e.size()) == e;
}
bool starts_with(std::string_view s, std::string_view p) {
    return s.size() >= p.size() && s.substr(0, p.size()) == p;
}

// Joins the stem to each ending in the order given. An empty ending yields the bare stem, and
// duplicates stay in the result.
std::vector<std::string> with_endings(std::string_view stem,
                                      std::initializer_list<std::string_view> endings) {
    std::vector<std::string> out;
    for (std::string_view e : endings)
        out.push_back(std::string(stem) + std::string(e));
    return out;
}

// Takes the letters as strings because a Cyrillic letter is two bytes in UTF-8, so comparing the
// last `char` would not work. An empty stem gives false.
bool last_in(std::string_view stem, std::initializer_list<std::string_view> letters) {
    for (std::string_view l : letters) {
        if (ends_with(stem, l))
            return true;
    }
    return false;
}

// The letter sets of the endings: no ы after G, the genitive plural in -ей
// after H, the extra -ем (and -ей, -ею) after C, velar adjectives after K.
const std::initializer_list<std::string_view> kG = {"г", "ж", "к", "х", "ч", "ш", "щ"};
const std::initializer_list<std::string_view> kH = {"ж", "ч", "ш", "щ"};
const std::initializer_list<std::string_view> kC = {"ж", "ц", "ч", "ш", "щ"};
const std::initializer_list<std::string_view> kK = {"г", "к", "х"};

// `more` is taken by value so that its strings can be moved out instead of copied.
void append(std::vector<std::string>& out, std::vector<std::string> more) {
    out.insert(out.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

// Picks the declension by the ending of `base` and, for -ий, by the last letter of the stem. A
// base with some other ending comes back as its own single form.
std::vector<std::string> adjective(std::string_view base) {
    if (ends_with(base, "ый") || ends_with(base, "ой")) {
        // One length serves both endings, since "ый" and "ой" each take four bytes.
        std::string_view stem = base.substr(0, base.size() - std::string_view("ый").size());
        auto out = with_endings(
            stem, {"ого", "ому", "ым", "ом", "ая", "ой", "ую", "ое", "ые", "ых", "ыми"});
        // The list above has no "ый", so the base is added here. For a base in -ой this repeats
        // the feminine "ой" form, which does no harm once the forms go into a set.
        out.emplace_back(base);
        return out;
    }
    if (ends_with(base, "ий")) {
        std::string_view stem = base.substr(0, base.size() - std::string_view("ий").size());
        // "хороший" has the stem "хорош" and gets "хорошего" and "хорошая". The velar branch below
        // turns "русский" into "русского", and a soft stem such as "син" falls through to "синяя".
        if (last_in(stem, kH)) {
            return with_endings(
                stem, {"ий", "его", "ему", "им", "ем", "ая", "ей", "ую", "ее", "ие", "их", "ими"});
        }
        if (last_in(stem, kK)) {
            return with_endings(
                stem, {"ий", "ого", "ому", "им", "ом", "ая", "ой", "ую", "ое", "ие", "их", "ими"});
        }
        return with_endings(
            stem, {"ий", "его", "ему", "им", "ем", "яя", "ей", "юю", "ее", "ие", "их", "ими"});
    }
    return {std::string(base)};
}

// Builds the singular and plural cases, with the plural endings chosen by the last letter. "файл"
// gives "файлы" and "файлов", while "гараж" gives "гаражи" and "гаражей". After a letter of kC
// both -ом and -ем are produced, because the choice depends on stress, which the spelling does not
// show.
std::vector<std::string> masculine(std::string_view base) {
    std::string_view y = last_in(base, kG) ? "и" : "ы";
    std::string_view p = last_in(base, kH) ? "ей" : "ов";
    auto out = with_endings(base, {"", "а", "у", "ом", "е", y, p, "ам", "ами", "ах"});
    if (last_in(base, kC))
        out.push_back(std::string(base) + "ем");
    return out;
}

// Cuts the final "а" and declines the rest. The empty ending is the genitive plural: "задача" has
// the stem "задач", which is itself a form. As "ч" is in kC, both "задачой" and "задачей" are
// listed.
std::vector<std::string> feminine_a(std::string_view base) {
    if (!ends_with(base, "а"))
        return {std::string(base)};
    std::string_view stem = base.substr(0, base.size() - std::string_view("а").size());
    std::string_view y = last_in(stem, kG) ? "и" : "ы";
    auto out = with_endings(stem, {"а", y, "е", "у", "ой", "ою", "", "ам", "ами", "ах"});
    if (last_in(stem, kC))
        append(out, with_endings(stem, {"ей", "ею"}));
    return out;
}

// Replaces `ending` with each of `endings`. A base without that ending is returned unchanged, so a
// supplement line with an unsuitable code still contributes its base word.
std::vector<std::string> cut_and_add(std::string_view base, std::string_view ending,
                                     std::initializer_list<std::string_view> endings) {
    if (!ends_with(base, ending))
        return {std::string(base)};
    return with_endings(base.substr(0, base.size() - ending.size()), endings);
}

// Conjugates from the stem before "овать": "тестировать" gives "тестир", then "тестирует" and
// "тестировал". Participles are built as base forms and declined through adjective().
std::vector<std::string> verb_ovat(std::string_view base) {
    if (!ends_with(base, "овать"))
        return {std::string(base)};
    std::string_view stem = base.substr(0, base.size() - std::string_view("овать").size());
    auto out = with_endings(
        stem, {"овать", "ую",     "уешь",    "ует",    "уем",     "уете",    "уют",
               "овал",  "овала",  "овало",   "овали",  "уя",      "уй",      "уйте",
               "уется", "уются",  "уюсь",    "уешься", "уемся",   "уетесь",  "овался",
               "овалась", "овалось", "овались", "оваться", "овав", "овавшись"});
    for (std::string_view suffix : {"уемый", "ованный", "ующий", "овавший", "ующийся", "овавшийся"}) {
        std::string participle = std::string(stem) + std::string(suffix);
        // The reflexive "ся" stands after the case ending, so it is removed before declining and
        // put back on each form: "тестирующийся" becomes "тестирующий", then "тестирующего", then
        // "тестирующегося".
        if (ends_with(participle, "ся")) {
            participle.resize(participle.size() - std::string_view("ся").size());
            for (std::string& f : adjective(participle))
                out.push_back(f + "ся");
        } else {
            append(out, adjective(participle));
        }
    }
    // Short passive forms are added by hand, because adjective() yields only long ones.
    append(out, with_endings(stem, {"ован", "ована", "овано", "ованы"}));
    return out;
}

// ---- the supplement ----

struct RuSupplement {
    // Both sets hold lowercase keys. `words` matches any capitalisation, while is_known() consults
    // `names` only for a word that starts with a capital.
    std::unordered_set<std::string> words;
    std::unordered_set<std::string> names;
};

// Builds the sets on the first call by expanding each data line through extra::forms(). Nothing
// changes them afterwards.
const RuSupplement& supplement() {
    static const RuSupplement s = [] {
        RuSupplement sup;
        std::string_view text = embedded::ru_supplement();
        uni::for_each_data_line(text, [&](std::string_view line) {
            // A line is a base word, optionally followed by a tab and a form code. Without a tab
            // `substr(0, npos)` takes the whole line and the code stays empty, which makes forms()
            // return just the base.
            size_t tab = line.find('\t');
            std::string_view base = uni::trim_white_view(line.substr(0, tab));
            std::string_view code = tab == std::string_view::npos
                                        ? std::string_view()
                                        : uni::trim_white_view(line.substr(tab + 1));
            // The capital must be read from the base here, since the forms are lowercased on
            // insertion. It sends all forms of the line to the same set.
            bool name = false;
            if (!base.empty()) {
                size_t i = 0;
                char32_t c = uni::next(base, i);
                name = (c >= 'A' && c <= 'Z') || uni::is_uppercase(c);
            }
            for (const std::string& f : extra::forms(base, code)) {
                (name ? sup.names : sup.words).insert(uni::to_lower(f));
            }
        });
        return sup;
    }();
    return s;
}

// ---- the word test ----

constexpr std::array<std::string_view, 32> kNegatedEndings = {
    "ый",  "ий",   "ой",  "ая",   "яя",   "ое",    "ее",    "ые",    "ие",     "ого",  "его",
    "ому", "ему",  "ым",  "ую",   "юю",   "ых",    "их",    "ыми",   "ими",    "ние",  "ния",
    "нию", "нием", "нии", "ость", "ости", "остью", "остей", "остям", "остями", "остях"};
// The array size must equal the number of entries. Too many do not compile, but too few leave
// empty views at the end, and an empty prefix or ending matches every word. The same holds for the
// other arrays here.
constexpr std::array<std::string_view, 38> kWordPrefixes = {
    "ультра", "супер", "гипер", "мега",  "микро", "макро", "мульти", "мини",     "макси", "анти",
    "псевдо", "квази", "контр", "сверх", "полу",  "само",  "авто",   "видео",    "аудио", "фото",
    "радио",  "теле",  "эко",   "био",   "нано",  "агро",  "медиа",  "интернет", "веб",   "бизнес",
    "онлайн", "спец",  "гос",   "мед",   "юр",    "орг",   "проф",   "соц"};
constexpr std::array<std::string_view, 28> kVerbPrefixes = {
    "с",   "со", "за", "по", "про", "на", "вы",  "от", "ото",  "пере", "под", "подо", "при", "раз",
    "рас", "из", "ис", "у",  "о",   "об", "обо", "до", "недо", "пред", "в",   "во",   "вз",  "вс"};
constexpr std::array<std::string_view, 25> kVerbEndings = {
    "ть",  "ться", "ти", "чь",  "ю",   "ешь", "ет", "ем",  "ете", "ют",  "ишь", "ит", "им",
    "ите", "ят",   "ал", "ала", "ало", "али", "ил", "ила", "ило", "или", "ся",  "сь"};
constexpr std::array<std::string_view, 7> kParticles = {"с",    "то",   "ка",    "де",
                                                        "либо", "таки", "нибудь"};
// The empty entry is deliberate: it lets the bare stem count, as "север" does for "северо".
constexpr std::array<std::string_view, 5> kLinkingEndings = {"", "ый", "ий", "ой", "ь"};

template <size_t N>
bool ends_with_any(std::string_view s, const std::array<std::string_view, N>& list) {
    for (std::string_view e : list) {
        if (ends_with(s, e))
            return true;
    }
    return false;
}
template <size_t N>
bool is_one_of(std::string_view s, const std::array<std::string_view, N>& list) {
    for (std::string_view e : list) {
        if (s == e)
            return true;
    }
    return false;
}

bool checks(const AffixDict& d, std::string_view w) {
    return d.check(w, d.forbidden);
}

// Replaces the one character at byte `offset`, whatever it is, with "ё", or with "Ё" if it was a
// capital "Е". The caller must therefore pass the position of an "е". An offset past the end or
// inside a character gives nullopt.
std::optional<std::string> with_yo(std::string_view text, size_t offset) {
    if (offset >= text.size() || !uni::is_boundary(text, offset))
        return std::nullopt;
    size_t i = offset;
    char32_t c = uni::next(text, i);
    std::string out(text.substr(0, offset));
    out += c == U'Е' ? "Ё" : "ё";
    out.append(text.substr(i));
    return out;
}

// Goes from the direct lookups to the spelling variants of "ё". The supplement is consulted only
// with the word as typed, so the variants further down are tested against the dictionary, and the
// folded one also against the user words.
bool is_known(const AffixDict& d, std::string_view word) {
    if (checks(d, word))
        return true;
    std::string lower = uni::to_lower(word);
    if (is_user_word(lower))
        return true;
    const RuSupplement& sup = supplement();
    if (sup.words.count(lower))
        return true;
    if (!word.empty()) {
        size_t i = 0;
        if (uni::is_upper_ch(uni::next(word, i)) && sup.names.count(lower))
            return true;
    }
    // Folds every "ё" to "е", for dictionary entries written without the dots.
    std::string w2;
    for (size_t i = 0; i < word.size();) {
        size_t s = i;
        char32_t c = uni::next(word, i);
        if (c == U'ё') {
            w2 += "е";
        } else if (c == U'Ё') {
            w2 += "Е";
        } else {
            w2.append(word.substr(s, i - s));
        }
    }
    // An unchanged word was looked up above, so the comparison saves repeating it.
    if (w2 != word && (checks(d, w2) || is_user_word(uni::to_lower(w2))))
        return true;
    std::vector<size_t> offsets;
    for (size_t i = 0; i < w2.size();) {
        size_t s = i;
        char32_t c = uni::next(w2, i);
        if (c == U'е' || c == U'Е')
            offsets.push_back(s);
    }
    // The limit keeps the search small: four positions give at most four single and six double
    // replacements.
    if (offsets.empty() || offsets.size() >= 5)
        return false;
    // Restores "ё" in one or two places. For "еще" the offsets are 0 and 4, so the tries are
    // "ёще", "ёщё" and then "ещё".
    for (size_t a = 0; a < offsets.size(); ++a) {
        auto first = with_yo(w2, offsets[a]);
        if (!first)
            continue;
        if (checks(d, *first))
            return true;
        for (size_t b = a + 1; b < offsets.size(); ++b) {
            // "ё" and "е" have the same length, so the later offsets still hold.
            auto second = with_yo(*first, offsets[b]);
            if (second && checks(d, *second))
                return true;
        }
    }
    return false;
}

// Accepts the first half of a compound: at least two letters plus a linking "о" or "е". The vowel
// is dropped and a real word is sought by adding endings, so "железно" becomes "железн" and
// matches through "железный".
bool is_linking_form(const AffixDict& d, std::string_view part) {
    std::u32string cs = uni::chars(part);
    if (cs.empty())
        return false;
    char32_t last = cs.back();
    if (last != U'о' && last != U'О' && last != U'е' && last != U'Е')
        return false;
    if (cs.size() - 1 < 2)
        return false;
    std::string stem = uni::to_utf8(std::u32string_view(cs).substr(0, cs.size() - 1));
    for (std::string_view e : kLinkingEndings) {
        if (is_known(d, stem + std::string(e)))
            return true;
    }
    return false;
}

// `k` counts characters, not bytes, and must be at least 1 because `t[k - 1]` is read. `t` must be
// lowercase, as only small linking vowels are compared. For "железнодорожный" and k = 7 the halves
// are "железно" and "дорожный".
bool is_compound_at(const AffixDict& d, const std::u32string& t, size_t k) {
    char32_t link = t[k - 1];
    if (link != U'о' && link != U'е')
        return false;
    std::string right = uni::to_utf8(std::u32string_view(t).substr(k));
    if (!is_known(d, right))
        return false;
    std::string left = uni::to_utf8(std::u32string_view(t).substr(0, k));
    return is_known(d, left) || is_linking_form(d, left);
}

// Tries negation, word prefixes, verb prefixes and then compounds. It works on the lowercase word,
// so supplement names cannot serve as a remainder.
bool is_correct_derived(const AffixDict& d, std::string_view word) {
    std::string t = uni::to_lower(word);
    std::u32string tc = uni::chars(t);
    size_t n = tc.size();
    if (n < 7 || n > 40)
        return false;
    // The prefix size is in bytes, which fits `t`, while the length limits below count characters.
    // The returned views point into `t`.
    auto rest_after = [&](std::string_view prefix) {
        return std::string_view(t).substr(prefix.size());
    };
    if (starts_with(t, "не")) {
        std::string_view rest = rest_after("не");
        if (uni::length(rest) > 3 && ends_with_any(rest, kNegatedEndings) && is_known(d, rest))
            return true;
    }
    for (std::string_view p : kWordPrefixes) {
        if (starts_with(t, p)) {
            std::string_view rest = rest_after(p);
            if (uni::length(rest) >= 4 && is_known(d, rest))
                return true;
        }
    }
    // A prefix that fails does not end the search, because a longer one may fit: "подписать" fails
    // as "по" + "дписать" and passes as "под" + "писать".
    for (std::string_view p : kVerbPrefixes) {
        if (starts_with(t, p)) {
            std::string_view rest = rest_after(p);
            if (uni::length(rest) >= 5 && ends_with_any(rest, kVerbEndings) && is_known(d, rest))
                return true;
        }
    }
    // Both halves keep at least four letters, so a word of seven letters never enters this loop.
    for (size_t k = 4; k + 4 <= n; ++k) {
        if (is_compound_at(d, tc, k))
            return true;
    }
    return false;
}

// Empty parts are kept, so "а--б" gives three parts with an empty middle one, and the caller can
// refuse it. Text without a hyphen comes back as one part.
std::vector<std::string> split_hyphens(std::string_view s) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t h = s.find('-', start);
        parts.emplace_back(
            s.substr(start, h == std::string_view::npos ? std::string_view::npos : h - start));
        if (h == std::string_view::npos)
            break;
        start = h + 1;
    }
    return parts;
}

bool has_lower(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        if (uni::is_lower_ch(uni::next(s, i)))
            return true;
    }
    return false;
}

// Handles trailing particles first, then the two-part patterns with "по" and "кое", and finally
// judges the parts one by one.
bool is_correct_hyphenated(const AffixDict& d, std::string_view word) {
    std::vector<std::string> parts = split_hyphens(word);
    std::vector<std::string> lower = split_hyphens(uni::to_lower(word));
    // The two lists are read with the same index, so their sizes must agree.
    if (parts.size() >= 5 || lower.size() != parts.size())
        return false;
    for (const std::string& p : parts) {
        if (p.empty())
            return false;
    }
    for (size_t k = 1; k < lower.size(); ++k) {
        if (!is_one_of(lower[k], kParticles))
            continue;
        // A particle counts only if everything after it is a particle too. Otherwise the loop
        // stops and the word goes on to the general tests.
        bool all_particles = true;
        for (size_t j = k + 1; j < lower.size(); ++j)
            all_particles = all_particles && is_one_of(lower[j], kParticles);
        if (!all_particles)
            break;
        std::string base;
        for (size_t j = 0; j < k; ++j)
            base += (j ? "-" : "") + parts[j];
        if (is_known(d, base))
            return true;
        // The base can have hyphens of its own: "по-русски-то" leaves "по-русски", which is tested
        // again. Each call drops at least one part, so the recursion ends.
        if (base.find('-') != std::string::npos)
            return is_correct_hyphenated(d, base);
        return false;
    }
    if (parts.size() == 2) {
        if (lower[0] == "по") {
            if (is_known(d, parts[1]))
                return true;
            // The adverb is checked through its adjective: "русски" plus "й" is "русский".
            if (ends_with(lower[1], "ски") || ends_with(lower[1], "цки") ||
                ends_with(lower[1], "ьи")) {
                return is_known(d, parts[1] + "й");
            }
            return false;
        }
        if (lower[0] == "кое" || lower[0] == "кой")
            return is_known(d, parts[1]);
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string& p = parts[i];
        if (is_known(d, p))
            continue;
        // A part of up to six characters without small letters passes as an abbreviation, even in
        // last place.
        if (!has_lower(p) && uni::length(p) <= 6)
            continue;
        // Only an earlier part may be a linking form, like "северо" in "северо-западный". The last
        // part has to stand as a word.
        if (i + 1 == parts.size())
            return false;
        if (!is_linking_form(d, p))
            return false;
    }
    return true;
}

} // namespace

namespace extra {

// Maps a supplement code to its declension. A code starting with "=" lists the forms outright, and
// the base is added to them. An unknown or empty code gives the base alone.
std::vector<std::string> forms(std::string_view base, std::string_view code) {
    if (!code.empty() && code[0] == '=') {
        std::vector<std::string> out;
        for (std::string_view f : uni::fields(code.substr(1)))
            out.emplace_back(f);
        out.emplace_back(base);
        return out;
    }
    if (code == "m")
        return masculine(base);
    if (code == "f")
        return feminine_a(base);
    if (code == "fia")
        return cut_and_add(base, "ия",
                           {"ия", "ии", "ию", "ией", "иею", "ий", "иям", "иями", "иях"});
    if (code == "fs")
        return cut_and_add(base, "ь", {"ь", "и", "ью", "ей", "ям", "ями", "ях"});
    if (code == "nie")
        return cut_and_add(base, "ие", {"ие", "ия", "ию", "ием", "ии", "ий", "иям", "иями", "иях"});
    if (code == "no")
        return cut_and_add(base, "о", {"о", "а", "у", "ом", "е", "", "ам", "ами", "ах"});
    if (code == "adj")
        return adjective(base);
    if (code == "ovat")
        return verb_ovat(base);
    return {std::string(base)};
}

} // namespace extra

// Leans towards accepting: an empty dictionary, single characters, digits, foreign letters and
// unusual capitals all return true before any lookup.
bool is_correct_with(const AffixDict& dict, std::string_view word) {
    if (dict.stem_count() == 0)
        return true;
    // Trim everything but letters, digits and hyphens, then the hyphens.
    auto keep = [](char32_t c) { return uni::is_letter(c) || uni::is_digit(c) || c == '-'; };
    auto [b, e] = uni::trim_range(word, 0, word.size(), [&](char32_t c) { return !keep(c); });
    std::string_view w = word.substr(b, e - b);
    // Hyphens survive the trimming above because inner ones matter later, so those at the edges
    // are removed separately.
    while (!w.empty() && w.front() == '-')
        w.remove_prefix(1);
    while (!w.empty() && w.back() == '-')
        w.remove_suffix(1);

    std::u32string cs = uni::chars(w);
    if (cs.size() <= 1)
        return true;
    bool digit = false, letter = false, lower = false, non_cyrillic = false,
         lower_then_upper = false;
    for (size_t i = 0; i < cs.size(); ++i) {
        char32_t c = cs[i];
        digit = digit || uni::is_digit(c);
        if (uni::is_letter(c)) {
            letter = true;
            if (c < 0x400 || c > 0x52F)
                non_cyrillic = true;
        }
        lower = lower || uni::is_lower_ch(c);
        if (i + 1 < cs.size() && uni::is_lower_ch(c) && uni::is_upper_ch(cs[i + 1]))
            lower_then_upper = true;
    }
    if (digit || !letter)
        return true;
    // Short words in capitals pass as abbreviations. From seven characters on they are looked up
    // like other words.
    if (!lower && cs.size() < 7)
        return true;
    if (lower_then_upper)
        return true;
    // Covers abbreviations with an ending, such as "ВУЗы". Reading `cs[1]` relies on the earlier
    // return for words of one character.
    if (cs.size() < 11 && uni::is_upper_ch(cs[0]) && uni::is_upper_ch(cs[1]) && lower)
        return true;
    if (non_cyrillic)
        return true;
    if (is_known(dict, w))
        return true;
    // A hyphenated word is decided by its parts and never reaches the prefix and compound tests.
    if (w.find('-') != std::string_view::npos)
        return is_correct_hyphenated(dict, w);
    return is_correct_derived(dict, w);
}

} // namespace scribola_proof::ru
