#pragma once
// The in-memory spelling dictionary of every language checked with a Hunspell
// dictionary: one-character, two-character or aliased flags, prefixes, one
// or two suffixes, cross products, the forbidden-word flag and the flags that
// bind words to affixes or to their case; no compounding.
#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core_base/result.hpp"

namespace scribola_proof::affix {

// The most flags a dictionary may use: one bit each in a FlagMask. 256, as
// the Croatian dictionary uses 144 flags and the Indonesian one 190.
inline constexpr size_t kMaxFlags = 256;

// A set of flags, as bits of the dictionary's sorted flag alphabet.
struct FlagMask {
    uint64_t w[4] = {0, 0, 0, 0};

    constexpr FlagMask() = default;
    constexpr FlagMask(uint64_t low) : w{low, 0, 0, 0} {}
    static constexpr FlagMask bit(size_t i) {
        FlagMask m;
        m.w[i / 64] = uint64_t{1} << (i % 64);
        return m;
    }
    constexpr bool test(size_t i) const { return (w[i / 64] >> (i % 64)) & 1; }
    constexpr void set(size_t i) { w[i / 64] |= uint64_t{1} << (i % 64); }
    constexpr bool any() const { return (w[0] | w[1] | w[2] | w[3]) != 0; }
    constexpr explicit operator bool() const { return any(); }
    // The number of the lowest flag in the set; the set must not be empty.
    size_t lowest() const {
        for (size_t k = 0;; ++k) {
            if (w[k] != 0)
                return 64 * k + static_cast<size_t>(__builtin_ctzll(w[k]));
        }
    }
    // Calls f with the number of each flag in the set, ascending.
    template <class F> void each(F f) const {
        for (size_t k = 0; k < 4; ++k) {
            for (uint64_t rest = w[k]; rest != 0; rest &= rest - 1)
                f(64 * k + static_cast<size_t>(__builtin_ctzll(rest)));
        }
    }
    constexpr FlagMask& operator&=(const FlagMask& o) {
        for (size_t k = 0; k < 4; ++k)
            w[k] &= o.w[k];
        return *this;
    }
    constexpr FlagMask& operator|=(const FlagMask& o) {
        for (size_t k = 0; k < 4; ++k)
            w[k] |= o.w[k];
        return *this;
    }
    friend constexpr FlagMask operator&(FlagMask a, const FlagMask& b) { return a &= b; }
    friend constexpr FlagMask operator|(FlagMask a, const FlagMask& b) { return a |= b; }
    friend constexpr FlagMask operator~(FlagMask a) {
        for (uint64_t& x : a.w)
            x = ~x;
        return a;
    }
    friend constexpr bool operator==(const FlagMask& a, const FlagMask& b) {
        return a.w[0] == b.w[0] && a.w[1] == b.w[1] && a.w[2] == b.w[2] && a.w[3] == b.w[3];
    }
};

// One condition item.
struct Cond {
    enum class Kind : uint8_t { Any, Char, Set };
    Kind kind = Kind::Any;
    char32_t ch = 0;        // Char
    bool negated = false;   // Set
    std::u32string members; // Set
    bool operator==(const Cond&) const = default;
};

core_base::Result<std::vector<Cond>, std::string> parse_condition(std::string_view text);

// A prefix or suffix rule as read from its PFX or SFX line.
struct AffixEntry {
    std::string strip;
    std::string add;
    std::u32string continuation; // flags, one value each whatever their written form
    char32_t flag = 0;
    bool cross_product = false;
    std::string condition = ".";
};

// A compiled rule.
struct Affix {
    std::string strip;
    std::string add;
    std::vector<Cond> cond;
    std::string condition; // the condition as written
    FlagMask flag_mask = 0;         // the bit of the rule's flag
    FlagMask continuation_mask = 0; // the bits of the flags it may be followed by
    char32_t flag = 0;
    bool cross_product = false;
    // What the continuation flags ask of the word (kNeedsOther, kCircumfix),
    // worked out again from continuation_mask whenever a dictionary is built.
    uint8_t binds = 0;
    static constexpr uint8_t kNeedsOther = 1; // a word only with another affix
    static constexpr uint8_t kCircumfix = 2;  // a prefix and a suffix only together
    // The number of the one bit of flag_mask, or kNoFlag: one bit is
    // tested and set where the whole mask would be read. Worked out with binds.
    uint16_t flag_bit = kNoFlag;
    static constexpr uint16_t kNoFlag = 0xFFFF;
    bool has_flag_in(const FlagMask& m) const { return flag_bit != kNoFlag && m.test(flag_bit); }

    // Flag and continuation letters become bits of the alphabet (sorted flags).
    static core_base::Result<Affix, std::string> compile(AffixEntry entry,
                                                         const std::vector<char32_t>& alphabet);
    bool matches_end(std::string_view base) const;   // suffix condition
    bool matches_start(std::string_view base) const; // prefix condition
};

// The last characters of a text, decoded once on demand and shared by the
// condition tests of every rule that looks at that text. The text may be given
// in two pieces (head then a valid UTF-8 tail) so that it need not be built.
class TextEnd {
public:
    explicit TextEnd(std::string_view text) : TextEnd(text, {}) {}
    TextEnd(std::string_view head, std::string_view tail)
        : head_(head), tail_(tail), head_pos_(head.size()), tail_pos_(tail.size()) {}
    // Whether the condition of a suffix rule holds at the end of the text.
    bool matches(const Affix& rule);

private:
    static constexpr size_t kKept = 24;
    std::string_view head_;
    std::string_view tail_;
    size_t head_pos_;
    size_t tail_pos_;
    size_t count_ = 0;
    char32_t chars_[kKept];
};

struct SfxGroup {
    std::string strip;
    std::vector<uint32_t> rules;
    FlagMask conts = 0;       // the continuation flags of its rules, to skip groups quickly
    FlagMask flags = 0;       // the flags of its rules
    FlagMask cross_flags = 0; // the flags of its cross-product rules
    bool strip_valid = true;  // strip is valid UTF-8 (it may end a two-piece TextEnd)
    bool follows_another = false; // some rule's flag is a continuation flag of a suffix
    uint64_t strip_bits = 0;  // the strip's bytes, little-endian, when it has at most 8
    // The longest text (in bytes) added by a suffix rule that one of this
    // group's rules may follow: how far a first suffix under it can reach.
    size_t inner_reach = 0;
};

enum class Casing : uint8_t { Lower, Title, Upper, Mixed };
Casing casing(std::string_view word);
std::string capitalize(std::string_view word);

class AffixDict;

// The stems that begin with a prefix, ascending; the dictionary must outlive it.
class StemsWithPrefix {
public:
    StemsWithPrefix(const AffixDict& dict, std::string prefix, size_t first)
        : dict_(&dict), prefix_(std::move(prefix)), pos_(first) {}
    std::optional<std::string_view> next();

private:
    const AffixDict* dict_;
    std::string prefix_;
    size_t pos_;
};

class AffixDict {
public:
    // An empty dictionary: no rules, no stems; it knows no word.
    AffixDict() = default;
    static core_base::Result<AffixDict, std::string>
    from_hunspell(std::string_view affix_text, std::string_view word_text,
                  std::vector<std::string> sources);

    bool check(std::string_view word, FlagMask excluded) const;       // case-aware, converted
    bool check_exact(std::string_view word, FlagMask excluded) const; // as written
    // False when check_exact certainly rejects the word: no stem begins as
    // the word (or the word without a prefix) must begin. Costs a few
    // binary searches, far less than check_exact on a word it turns away.
    bool may_accept(std::string_view word) const;
    // False when no stem begins with the text (by a filter: true may be wrong).
    bool may_begin_with(std::string_view text) const;
    std::optional<FlagMask> lookup(std::string_view stem, FlagMask excluded) const;
    std::vector<std::string> forms(std::string_view stem) const;
    StemsWithPrefix stems_with_prefix(std::string_view prefix) const;

    size_t stem_count() const { return stem_sets.size(); }
    std::string_view stem(size_t i) const {
        return std::string_view(stems.data(), stems.size())
            .substr(stem_starts[i], stem_starts[i + 1] - stem_starts[i]);
    }

    // The suffix rules grouped by their added text, reachable through a trie of
    // the added texts read backwards: walking a word from its end finds every
    // ending that some rule adds without building or hashing the ending.
    std::vector<std::vector<SfxGroup>> ending_groups;
    std::vector<int32_t> ending_of_node{-1}; // per trie node: index into ending_groups or -1
    // Per entry of ending_groups: the most that a first suffix under one of its
    // groups can add beyond the group's strip (inner_reach less the strip's
    // size), or INT32_MIN when no group there can follow a first suffix.
    std::vector<int32_t> ending_reach;
    // Trie edges in an open-addressing table: (node * 256 + byte + 1) << 32 | child.
    std::vector<uint64_t> ending_edges;
    FlagMask forbidden = 0;
    FlagMask nosuggest = 0;
    // A stem that is a word only with an affix; an affix that needs another.
    FlagMask needaffix = 0;
    // Affixes that come only as a prefix and a suffix together.
    FlagMask circumfix = 0;
    // A word only in the case it is written in.
    FlagMask keepcase = 0;
    // A stem or affix only inside compounds, which are not built: never a word.
    FlagMask onlyincompound = 0;
    // A rule may strip a whole stem, so a word may be its added text alone.
    bool fullstrip = false;
    // Replacements made in a word before it is checked, longest first at each place.
    std::vector<std::pair<std::string, std::string>> iconv;
    // Per first byte, the numbers of the conversions that begin with it,
    // longest first (empty when there are no conversions).
    std::vector<std::vector<uint32_t>> iconv_by_lead;
    size_t max_suffix_len = 0;
    // The stems, sorted and back to back, each with the number of its flag set.
    std::vector<char> stems;
    std::vector<uint32_t> stem_starts{0};
    std::vector<uint16_t> stem_sets;
    std::vector<FlagMask> flag_sets;
    // Open-addressing table of stem numbers (low 32 bits; all ones: empty) with
    // high hash bits beside them (high 32 bits), so that most probes of an
    // unknown word end without reading a stem.
    std::vector<uint64_t> slots;
    // A small bit filter over the stem hashes (two bits per stem, about eight
    // bits per stem in all): it stays in the processor's cache and turns most
    // lookups of unknown words away before the large table is read.
    std::vector<uint64_t> filter;
    // A bit filter over the stems' beginnings of a few fixed lengths: most
    // texts that no stem begins with are turned away without a search.
    std::vector<uint64_t> beginnings;
    std::vector<char32_t> flags;
    std::vector<Affix> prefixes;
    std::vector<Affix> suffixes;
    std::string try_chars;
    std::string key;
    std::vector<std::u32string> map;
    std::vector<std::pair<std::string, std::string>> rep;
    std::vector<std::string> sources;
    // Every continuation flag of a suffix rule: only suffixes whose flag is
    // here can be the second of two, so the search for one skips the others.
    FlagMask suffix_continuations = 0;
    // Per flag, every flag that some stem carries together with it: a suffix
    // whose flag never meets the prefix's flag on a stem needs no lookup.
    std::vector<FlagMask> flag_partners;
    // Per flag bit, the numbers of the prefix and of the suffix rules of that
    // flag, ascending: the forms of a stem read only the rules of its flags.
    std::vector<std::vector<uint32_t>> prefixes_of_flag, suffixes_of_flag;
    // Per first byte of a word, the numbers of the prefix rules that can
    // begin it (those adding that byte first, or adding nothing), ascending.
    std::vector<std::vector<uint32_t>> prefixes_by_lead;

    // The word after the input conversions (ICONV), or the word itself.
    std::string converted(std::string_view word) const;
    // Whether a conversion applies to the word; the converted word in `out` if so.
    bool convert(std::string_view word, std::string& out) const;

private:
    bool check_cased(std::string_view word, FlagMask excluded) const;
    bool has_stem_starting(std::string_view prefix) const;
    size_t stem_part(std::string_view word, bool two_suffixes) const;
    // The flag set of a stem that has none of the excluded flags, in place, or null.
    const FlagMask* find(std::string_view stem, const FlagMask& excluded) const;
    const FlagMask* find_hashed(std::string_view stem, size_t hash, const FlagMask& excluded) const;
    bool filter_has(size_t hash) const;
    uint32_t ending_child(uint32_t node, unsigned char byte) const;
    template <class F> bool any_ending(std::string_view word, F f) const;
    bool has_flag_form(std::string_view base, FlagMask f, FlagMask excluded) const;
    // `forbid` and `want` are Affix::binds bits a rule must not have, and must all have.
    bool has_suffixed_flag_form(std::string_view base, const FlagMask& f,
                                const FlagMask& excluded, uint8_t forbid, uint8_t want) const;
    bool check_suffixed(std::string_view word, const FlagMask& required, const FlagMask& excluded,
                        uint8_t forbid, uint8_t want) const;
    bool has_two_suffixes_under(std::string_view base, const Affix& prefix, FlagMask excluded,
                                uint8_t forbid, uint8_t want) const;
    bool has_inner_suffix_under(std::string_view form, FlagMask outer, const Affix& prefix,
                                FlagMask excluded, uint8_t forbid, uint8_t want) const;
    // Whether a prefix may take two suffixes: in dictionaries with
    // circumfixes, whose suffix half can be followed by another suffix.
    bool two_suffixes_under_prefix() const { return circumfix && suffix_continuations; }
};

} // namespace scribola_proof::affix

namespace scribola_proof {
using affix::AffixDict;
}
