#pragma once
// The pieces every staged suggester of a Hunspell language is built from:
// the candidate pool, letter-variant walks, replacement tables, single-letter
// edits, the scan of similar stems and the final ranking.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "scribola_proof/affix.hpp"

namespace scribola_proof::staged {

constexpr size_t kMaxChars = 40;
constexpr size_t kMaxVariants = 4096;

// A set of texts kept back to back in one buffer, with an open-addressing
// table of their numbers: no allocation per text.
class TextSet {
public:
    // Adds the text; false when the set held it already.
    bool insert(std::string_view t);

private:
    static constexpr uint32_t kEmpty = 0xFFFFFFFFu;
    std::string_view text(uint32_t k) const;
    void grow();
    std::string texts_;
    std::vector<uint32_t> ends_; // end offset of each text in texts_
    std::vector<uint32_t> slots_;
};

struct Entry {
    uint32_t cost;
    size_t serial; // the pool's count of recordings when the entry got its cost
};

// How a pool takes candidates: Plain checks an offered text once against the
// forbidden flags and records without a check; Known excludes the no-suggest
// flags too and checks every recorded text again, case-aware.
enum class Check : uint8_t { Plain, Known };

// The candidates of one suggestion run, each with its lowest cost.
class Candidates {
public:
    Candidates(std::string word, const AffixDict& dict, Check check)
        : word_(std::move(word)), dict_(dict), check_(check) {}

    // A text from a stage: dropped when empty, the word itself or offered
    // before; each space-separated part must be a word as written or
    // capitalized (one more per capitalized part).
    void offer(std::string_view candidate, uint32_t cost) {
        offer_with(candidate, cost, dict_.forbidden, false);
    }
    void offer_known(std::string_view candidate, uint32_t cost) {
        offer_with(candidate, cost, dict_.forbidden | dict_.nosuggest, true);
    }
    // Keeps the text at the cost unless it holds a lower one already.
    void record(const std::string& candidate, uint32_t cost);
    // record, when every part is a word that may be suggested.
    void record_known(const std::string& candidate, uint32_t cost);
    // offer / offer_known and record / record_known by the pool's check.
    void propose(std::string_view candidate, uint32_t cost) {
        offer_with(candidate, cost,
                   check_ == Check::Known ? dict_.forbidden | dict_.nosuggest : dict_.forbidden,
                   check_ == Check::Known);
    }
    void keep(const std::string& candidate, uint32_t cost) {
        if (check_ == Check::Known)
            record_known(candidate, cost);
        else
            record(candidate, cost);
    }

    // Candidates below cost 17: the cheap stages' good finds.
    size_t cheap_count() const;
    const std::unordered_map<std::string, Entry>& best() const { return best_; }
    const AffixDict& dict() const { return dict_; }

private:
    void offer_with(std::string_view candidate, uint32_t cost, affix::FlagMask excluded,
                    bool known);
    std::string word_;
    const AffixDict& dict_;
    Check check_;
    std::string cap_;
    std::string joined_;
    TextSet offered_;
    std::unordered_map<std::string, Entry> best_;
    size_t serial_ = 0;
};

// The walk over letter variants: at each position the letter kept first,
// then each alternative while fewer than `budget` letters changed; emit(text,
// cost) at the end of every path with a change, at most kMaxVariants times.
template <class Weight, class Emit>
void variant_walk(std::u32string_view word, const std::vector<std::u32string>& alternatives,
                  size_t pos, size_t budget, uint32_t cost, size_t replaced,
                  std::u32string& buffer, size_t& produced, const Weight& weight, Emit& emit) {
    if (produced >= kMaxVariants)
        return;
    if (pos == word.size()) {
        if (replaced > 0) {
            emit(buffer, cost);
            ++produced;
        }
        return;
    }
    buffer[pos] = word[pos];
    variant_walk(word, alternatives, pos + 1, budget, cost, replaced, buffer, produced, weight,
                 emit);
    if (budget == 0 || pos >= alternatives.size())
        return;
    for (char32_t alt : alternatives[pos]) {
        buffer[pos] = alt;
        variant_walk(word, alternatives, pos + 1, budget - 1, cost + weight(word[pos], alt),
                     replaced + 1, buffer, produced, weight, emit);
    }
    buffer[pos] = word[pos];
}

// The variants of a walk, stably sorted by cost, proposed to the pool.
void propose_by_cost(Candidates& pool, std::vector<std::pair<std::string, uint32_t>>& variants);

bool is_lower_letter(char32_t c);
char32_t first_lower(char32_t c);
bool in_list(const std::vector<std::string_view>& list, std::string_view s);
// One word of 1 to 40 characters without white space inside.
bool is_suggestible(std::string_view word, size_t n);
// A word a suggester works on: trimmed, its length, casing and lower case.
struct Typed {
    std::string_view trimmed;
    size_t n = 0; // characters
    affix::Casing casing = affix::Casing::Lower;
    std::string lower;
    std::u32string chars; // of lower
};
// Nothing when no suggestion is to be made: limit 0, a dictionary without
// words, or not one word of 1 to 40 characters.
std::optional<Typed> prepare(const AffixDict& dict, std::string_view word, size_t limit);

// The word in lower case, or else capitalized, when the dictionary holds it
// so spelt and it differs from the word as written (cost 0).
void keep_case_change(Candidates& pool, const std::string& lower, std::string_view written);
// Each pair's text replaced where it occurs, left to right, no overlaps.
void propose_replacements(Candidates& pool, const std::string& lower,
                          const std::vector<std::pair<std::string, std::string>>& pairs,
                          uint32_t cost);
// The lower-case letters of TRY in its order, at most `most` of them; the
// fallback when it has none.
std::u32string try_letters(const AffixDict& dict, std::u32string_view fallback,
                           std::size_t most = std::u32string::npos);

// Edited copies of the word proposed to the pool, built in reused buffers.
class Edits {
public:
    Edits(Candidates& pool, const std::u32string& chars) : pool_(pool), chars_(chars) {}
    std::u32string& copy() {
        edit_.assign(chars_);
        return edit_;
    }
    void propose(uint32_t cost);

private:
    Candidates& pool_;
    const std::u32string& chars_;
    std::u32string edit_;
    std::string text_;
};

// A replaced last letter that costs little: (typed, replacement).
using FinalPairs = std::vector<std::pair<char32_t, char32_t>>;
// Neighbours swapped (14), letters deleted (15), inserted (15) and replaced
// (16, or 3 for a final pair at the end), over the first n letters.
void propose_letter_edits(Edits& edits, const std::u32string& chars, size_t n,
                          const std::u32string& alphabet, const FinalPairs& final_pairs = {});

// How the scan of similar stems compares letters.
struct ScanKey {
    std::function<char32_t(char32_t)> letter_class; // letters of one class nearly match
    std::u32string first_alternatives; // letters a stem may begin with besides the word's first
    bool as_spelled = true;            // keep forms as the dictionary writes them
};
// Stems sharing letter pairs with the word, best first (at most 48), with
// their scores.
std::vector<std::pair<uint32_t, std::string_view>> similar_stems(const AffixDict& dict,
                                                                 const std::u32string& chars,
                                                                 const ScanKey& key);
// The forms of the stems, in turn, within a weighted distance of 4 of the
// word: kept at 20 + 3 per half-edit.
void keep_similar_forms(Candidates& pool, const std::u32string& chars, const ScanKey& key,
                        const std::vector<std::string_view>& stems);
// The weighted distance (0 to 5) of two texts whose letters' classes are given.
uint32_t class_distance(std::u32string_view a, std::u32string_view fa, std::u32string_view b,
                        std::u32string_view fb, std::vector<uint32_t>& scratch);

// The candidates by cost, then (when asked) by how late they first differ
// from the word, then in the order found; in the word's casing, without
// repeats or the word as written, at most limit of them.
std::vector<std::string> best_first(const Candidates& pool, const std::u32string& chars, size_t n,
                                    affix::Casing word_casing, std::string_view written,
                                    size_t limit, bool by_divergence);

} // namespace scribola_proof::staged

namespace scribola_proof::cs::suggest {
// The scan of similar stems of the MAP-folding languages: the stems sharing
// letter pairs with the word (whose first letter or one of its MAP relatives
// they begin with), then their forms near the word, into the pool; forms
// lower-cased unless `as_spelled`.
void scan(staged::Candidates& pool, const std::u32string& chars, bool as_spelled = false);
} // namespace scribola_proof::cs::suggest
