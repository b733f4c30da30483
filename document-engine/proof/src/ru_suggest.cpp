// Russian suggestions: sound-alike letters, the common spelling rules,
// run-together words and single edits, then stems that sound alike.
#include <algorithm>

#include "scribola_proof/suggest.hpp"
#include "staged_suggest.hpp"
#include "uni.hpp"

namespace scribola_proof::ru::suggest {

namespace {

// Letters that sound alike or are confused in writing; a letter's class is
// the first letter of the first group holding it.
constexpr std::u32string_view SOUND_GROUPS[] = {U"её", U"оа", U"еия", U"зс", U"дт", U"бп",
                                                U"вф", U"гк", U"жш", U"ьъ", U"еэ", U"ыи"};

// Each pair is one direction, so a confusion that goes both ways is listed twice, while "жы" to
// "жи" has no reverse. suggest_in applies these at cost 9: "длиный" with "н" to "нн" gives
// "длинный".
const std::vector<std::pair<std::string, std::string>> SPELLING_RULES = {
    {"жы", "жи"},   {"шы", "ши"},   {"чя", "ча"},   {"щя", "ща"},   {"чю", "чу"},
    {"щю", "щу"},   {"тся", "ться"}, {"ться", "тся"}, {"сч", "щ"},    {"щ", "сч"},
    {"нн", "н"},    {"н", "нн"},    {"сс", "с"},    {"с", "сс"},    {"лл", "л"},
    {"л", "лл"},    {"тт", "т"},    {"т", "тт"},    {"мм", "м"},    {"м", "мм"},
    {"рр", "р"},    {"р", "рр"},    {"ье", "ъе"},   {"ъе", "ье"},   {"раст", "рост"},
    {"рост", "раст"}, {"лож", "лаг"}, {"лаг", "лож"}, {"аст", "авст"}, {"уст", "увст"},
    {"лнц", "лц"},  {"лц", "лнц"},  {"сн", "стн"},  {"стн", "сн"},  {"зн", "здн"},
    {"здн", "зн"},  {"ц", "тс"},    {"тс", "ц"},
};

// Left parts that make a split cost 12. One- and two-letter prepositions in this list are caught
// by the earlier branch at 17, so their presence here has no effect on the cost; "под" and "не" do
// get 12.
const std::vector<std::string_view> SHORT_WORDS = {
    "не",  "ни",  "в",   "во",  "на",  "с",   "со",   "к",   "ко",    "о",     "об",
    "обо", "от",  "ото", "до",  "из",  "изо", "за",   "по",  "под",   "над",   "при",
    "про", "без", "для", "у",   "а",   "и",   "но",   "да",  "же",    "как",   "так",
    "то",  "что", "уже", "еще", "ещё", "все", "всё",  "потому", "чтобы", "это"};
const std::vector<std::string_view> kPrepositions = {
    "в",  "с",  "к",  "о",  "у",  "во",  "на",  "со",  "ко",  "об",  "от",  "до",
    "из", "за", "по", "обо", "ото", "изо", "под", "над", "при", "про", "без", "для"};
const std::vector<std::string_view> kParticles = {"ж", "б", "ли", "же", "бы", "что"};
constexpr std::string_view kInfinitiveEndings[] = {"ть", "ться", "ти", "чь"};
// Used when the dictionary's own try characters yield no lower-case letter.
constexpr std::u32string_view LETTERS_BY_FREQUENCY = U"оеаинтсрвлкмдпуяыьгзбчйхжшюцщэфъё";

// Swapping е and ё is the cheapest change of letter, 3 against 7, in either direction.
uint32_t sound_weight(char32_t from, char32_t to) {
    bool e_yo = (from == U'е' && to == U'ё') || (from == U'ё' && to == U'е');
    return e_yo ? 3 : 7;
}

// Two parts glued together: a preposition, a short word or a particle.
void propose_russian_splits(staged::Candidates& pool, const std::u32string& chars) {
    // Cuts between code points, so no UTF-8 sequence is broken, and both parts hold at least one
    // letter.
    for (size_t k = 1; k < chars.size(); ++k) {
        std::string left = uni::to_utf8(std::u32string_view(chars).substr(0, k));
        std::string right = uni::to_utf8(std::u32string_view(chars).substr(k));
        size_t ln = k, rn = chars.size() - k;
        bool preposition = staged::in_list(kPrepositions, left);
        // A preposition does not stand before an infinitive, so "забыть" is not cut into "за
        // быть". The test sees endings alone: nouns in "ть", as in "в кровать", are passed over
        // too.
        if (preposition && std::any_of(std::begin(kInfinitiveEndings), std::end(kInfinitiveEndings),
                                       [&](std::string_view e) { return right.ends_with(e); }))
            continue;
        std::string joined = left + " " + right;
        // The first matching branch sets the cost. "нестоит" gives "не стоит" at 12, "еслибы"
        // gives "если бы" at 12, "вдоме" gives "в доме" at 17. Costs of 17 and 18 fall outside
        // cheap_count, so such splits do not hold back the stem scan.
        if (preposition && ln <= 2 && rn >= 3)
            pool.offer(joined, 17);
        else if (staged::in_list(SHORT_WORDS, left) && rn >= 3)
            pool.offer(joined, 12);
        else if (ln >= 3 && staged::in_list(kParticles, right))
            pool.offer(joined, 12);
        else if (ln >= 3 && rn >= 3)
            pool.offer(joined, 18);
    }
}

// The final true is as_spelled: forms found by the scan keep the dictionary's capitals.
staged::ScanKey sound_key(char32_t first) {
    return staged::ScanKey{sound_class, confusable_letters(first), true};
}

} // namespace

// Gathers partners from every group holding the letter, not just the first: "е" gives и, э, я and
// ё. A letter in no group gives an empty string.
std::u32string confusable_letters(char32_t c) {
    std::u32string out;
    for (std::u32string_view g : SOUND_GROUPS) {
        if (g.find(c) == std::u32string_view::npos)
            continue;
        for (char32_t m : g) {
            if (m != c)
                out.push_back(m);
        }
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// The first group wins, so the order of SOUND_GROUPS matters: "и" falls under "е" through the
// third group, while "ы" stands for itself, although confusable_letters pairs the two.
// Lower-casing comes first because the groups hold small letters.
char32_t sound_class(char32_t c) {
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c + 0x20 : c;
    c = staged::first_lower(c);
    for (std::u32string_view g : SOUND_GROUPS) {
        if (g.find(c) != std::u32string_view::npos)
            return g[0];
    }
    return c;
}

// Appends to out without clearing it. The caller supplies one string of alternatives for each
// letter of the word, possibly empty.
void letter_variants(const std::u32string& word, const std::vector<std::u32string>& alternatives,
                     std::vector<std::pair<std::string, uint32_t>>& out) {
    std::u32string buffer = word;
    size_t produced = out.size();
    auto keep = [&](const std::u32string& v, uint32_t cost) {
        out.emplace_back(uni::to_utf8(v), cost);
    };
    staged::variant_walk(word, alternatives, 0, 3, 0, 0, buffer, produced, sound_weight, keep);
}

std::vector<std::pair<uint32_t, std::string>> scan(std::string_view lower, const AffixDict& dict) {
    std::u32string chars = uni::chars(lower);
    std::vector<std::pair<uint32_t, std::string>> out;
    // sound_key below reads chars[0], so an empty word has to leave here.
    if (chars.empty())
        return out;
    for (const auto& [score, stem] : staged::similar_stems(dict, chars, sound_key(chars[0])))
        out.emplace_back(score, std::string(stem));
    return out;
}

std::vector<std::string> suggest_in(const AffixDict& dict, std::string_view word, size_t limit) {
    // No value means nothing can be suggested; past this point the word has at least one
    // character, which the chars[0] below depends on.
    std::optional<staged::Typed> typed = staged::prepare(dict, word, limit);
    if (!typed)
        return {};
    const auto& [trimmed, n, word_casing, lower, chars] = *typed;
    staged::Candidates pool(lower, dict, staged::Check::Plain);

    staged::keep_case_change(pool, lower, trimmed);
    std::vector<std::u32string> alternatives;
    for (char32_t c : chars)
        alternatives.push_back(confusable_letters(c));
    std::vector<std::pair<std::string, uint32_t>> variants;
    letter_variants(chars, alternatives, variants);
    staged::propose_by_cost(pool, variants);
    staged::propose_replacements(pool, lower, SPELLING_RULES, 9);
    propose_russian_splits(pool, chars);
    staged::Edits edits(pool, chars);
    staged::propose_letter_edits(edits, chars, n, staged::try_letters(dict, LETTERS_BY_FREQUENCY));
    // The scan walks many stems, so it runs just when the earlier stages found fewer than limit
    // candidates costing under 17.
    if (pool.cheap_count() < limit) {
        // Stage F: the stems that sound most like the word, then their forms.
        std::vector<std::pair<uint32_t, std::string>> kept = scan(lower, dict);
        // These views point into the strings of kept, which must stay alive and unchanged until
        // the call below returns.
        std::vector<std::string_view> stems;
        for (const auto& [score, stem] : kept)
            stems.push_back(stem);
        staged::keep_similar_forms(pool, chars, sound_key(chars[0]), stems);
    }
    // With by_divergence off, equal costs are ranked by the order in which the candidates were
    // recorded, so the order of the stages above shows in the result.
    return staged::best_first(pool, chars, n, word_casing, trimmed, limit, false);
}

} // namespace scribola_proof::ru::suggest
