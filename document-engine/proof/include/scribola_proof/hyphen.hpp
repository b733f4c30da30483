#pragma once
// Hyphenation: Liang patterns, the built-in English list and syllable rules,
// chosen by language; positions count characters, not bytes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "scribola_proof/lang.hpp"

namespace scribola_proof::hyphen {

// One language's hyphenation patterns and exception words in TeX notation.
// Letters get 6-bit codes (at most 61 besides "."), so a pattern of up to 20
// letters packs into one 128-bit key: its length in the top byte, the codes
// below it, the last letter lowest.
class Patterns {
public:
    using Key = unsigned __int128;

    Patterns();
    // Reads "\patterns{...}" and "\hyphenation{...}" blocks or plain lists;
    // what it cannot use it drops.
    static Patterns parse(std::string_view text);
    // One pattern ("1b2l", ".ab3a"); false when it has no letter, more than
    // 20, or a letter the alphabet has no room for.
    bool insert(std::string_view pattern);
    // One hyphenated word ("hard-ware").
    void insert_exception(std::string_view word);
    // The stored break positions of a lower-case word.
    const std::vector<size_t>* exception(std::string_view word) const;
    // The n+1 levels between and around a lower-case word's characters;
    // nothing when a character is outside the alphabet.
    std::optional<std::vector<uint8_t>> values(std::u32string_view word) const;
    // The characters before which the word may break (odd levels), ascending.
    std::optional<std::vector<size_t>> points(std::u32string_view word) const;

    size_t size() const { return count_; }
    size_t exception_count() const { return exceptions_.size(); }
    size_t max_len() const { return max_len_; }
    // The letter code of a character; 0 when it has none.
    uint8_t code(char32_t c) const;

private:
    // One pattern: its key (0: a free slot; no key is 0, the length byte is
    // at least 1) and the offset of its levels (letters + 1 of them) in levels_.
    struct Slot {
        Key key = 0;
        uint32_t levels = 0;
    };
    static size_t slot_of(Key k, size_t mask) {
        uint64_t lo = static_cast<uint64_t>(k), hi = static_cast<uint64_t>(k >> 64);
        uint64_t h = (lo ^ (hi * 0x9E3779B97F4A7C15ull)) * 0xBF58476D1CE4E5B9ull;
        return static_cast<size_t>(h ^ (h >> 31)) & mask;
    }
    const Slot* find(Key k) const;
    void grow();
    uint8_t ascii_codes_[128];
    std::vector<std::pair<char32_t, uint8_t>> wide_codes_;
    uint8_t next_code_ = 2;
    // Open addressing, at most half full: no allocation per pattern.
    std::vector<Slot> slots_;
    size_t count_ = 0;
    std::vector<uint8_t> levels_;
    std::unordered_map<std::string, std::vector<size_t>> exceptions_;
    size_t max_len_ = 0;
};

// The limits a caller puts on breaks.
struct HyphenOptions {
    size_t min_word = 5;    // letters a word needs (at least 2)
    size_t min_before = 2;  // letters before a break (at least 1)
    size_t min_after = 2;   // letters after a break (at least 1)
    bool capitalized = true; // words starting with a capital may break
};

// Where the first word's breaks came from.
enum class BreakSource : uint8_t { Listed, Patterns, Syllables, LanguageRules, NoWord };

// Every break the sources allow in the text's words (character positions,
// ascending), and the source that answered for the first word.
std::pair<std::vector<size_t>, BreakSource> word_breaks_in(std::string_view text, ProofLang lang);
// The breaks that keep the limits: word length, letters on each side, capitals.
std::vector<size_t> hyphen_points_in(std::string_view text, const HyphenOptions& options,
                                     ProofLang lang);

// The rule sets over a lower-case word's characters; positions within it.
bool is_vowel(char32_t c);
std::vector<size_t> syllable_points(std::u32string_view word);
std::vector<size_t> polish_syllable_points(std::u32string_view word);
// The positions of the word's characters that are in the set, in order.
std::vector<size_t> positions_in(std::u32string_view word, std::u32string_view set);

// The embedded pattern sets, parsed once on first use.
const Patterns& german_patterns();
const Patterns& italian_patterns();
const Patterns& polish_patterns();
const Patterns& portuguese_patterns();
const Patterns& english_patterns();

} // namespace scribola_proof::hyphen

namespace scribola_proof::bg {
std::vector<size_t> points(std::u32string_view word);
}
namespace scribola_proof::ru::hyphen {
std::vector<size_t> points(std::u32string_view word);
}
namespace scribola_proof::tr::hyphen {
std::vector<size_t> points(std::u32string_view word);
}
