#pragma once
// What the parts of the affix dictionary share: the limits, the hash of stem
// texts and the filters over it, the keys of the suffix-ending trie, what the
// reader hands to the index, and the steps that build the index.
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core_base/result.hpp"
#include "scribola_proof/affix.hpp"

namespace scribola_proof::affix::internal {

inline constexpr size_t kMaxWordBytes = 120;
// The lengths of stem beginnings kept in the beginnings filter, ascending.
inline constexpr std::array<size_t, 5> kBeginnings = {3, 6, 10, 14, 18};
inline constexpr uint32_t kEmptySlot = 0xFFFFFFFFu;

inline uint64_t mix(uint64_t a, uint64_t b) {
    unsigned __int128 m = static_cast<unsigned __int128>(a) * b;
    return static_cast<uint64_t>(m) ^ static_cast<uint64_t>(m >> 64);
}

inline constexpr uint64_t kHashSeed = 0x9E3779B97F4A7C15ull, kHashMul = 0xD6E8FEB86659FD93ull;

// A fast hash of short texts, eight bytes at a time (all 64 bits are used:
// slot, tag and filter bits). A head is hashed once; hashing the head
// followed by each of several short tails then costs a block or two each.
class HashedHead {
public:
    explicit HashedHead(std::string_view head) : total_(head.size()) {
        const char* p = head.data();
        size_t n = head.size();
        while (n >= 8) {
            uint64_t v;
            std::memcpy(&v, p, 8);
            h_ = mix(h_ ^ v, kHashMul);
            p += 8;
            n -= 8;
        }
        rest_len_ = n;
        for (size_t i = 0; i < n; ++i) {
            rest_[i] = static_cast<unsigned char>(p[i]);
            rest_bits_ |= uint64_t{rest_[i]} << (8 * i);
        }
    }

    // The hash of the head followed by a tail of at most 8 bytes, given as
    // its little-endian bits.
    size_t with_short(uint64_t bits, size_t size) const {
        uint64_t lo = rest_bits_ | (bits << (8 * rest_len_));
        uint64_t hi = rest_len_ == 0 ? 0 : bits >> (64 - 8 * rest_len_);
        size_t n = rest_len_ + size;
        uint64_t h = h_;
        if (n >= 8) {
            h = mix(h ^ lo, kHashMul);
            if (n > 8)
                h = mix(h ^ hi, kHashMul ^ (n - 8));
        } else if (n > 0) {
            h = mix(h ^ lo, kHashMul ^ n);
        }
        return static_cast<size_t>(mix(h ^ (total_ + size), kHashSeed));
    }

    // The hash of the head followed by tail.
    size_t with(std::string_view tail) const {
        size_t n = rest_len_ + tail.size();
        if (n > 24)
            return with_long(tail);
        unsigned char buf[32] = {};
        std::memcpy(buf, rest_, sizeof rest_);
        for (size_t i = 0; i < tail.size(); ++i)
            buf[rest_len_ + i] = static_cast<unsigned char>(tail[i]);
        return finish(buf, n, total_ + tail.size());
    }

private:
    // p holds n bytes followed by at least eight zero bytes.
    size_t finish(const unsigned char* p, size_t n, size_t total) const {
        uint64_t h = h_;
        size_t off = 0;
        for (; n - off >= 8; off += 8) {
            uint64_t v;
            std::memcpy(&v, p + off, 8);
            h = mix(h ^ v, kHashMul);
        }
        if (off < n) {
            uint64_t v;
            std::memcpy(&v, p + off, 8);
            h = mix(h ^ v, kHashMul ^ (n - off));
        }
        return static_cast<size_t>(mix(h ^ total, kHashSeed));
    }

    [[gnu::noinline]] size_t with_long(std::string_view tail) const {
        std::string bytes(reinterpret_cast<const char*>(rest_), rest_len_);
        bytes.append(tail);
        size_t n = bytes.size();
        bytes.append(8, '\0');
        return finish(reinterpret_cast<const unsigned char*>(bytes.data()), n,
                      total_ + tail.size());
    }

    uint64_t h_ = kHashSeed;
    uint64_t total_;
    size_t rest_len_ = 0;
    unsigned char rest_[8] = {};
    uint64_t rest_bits_ = 0;
};

inline size_t hash_bytes(std::string_view s) {
    return HashedHead(s).with({});
}

inline uint64_t edge_key(uint32_t node, unsigned char byte) {
    return uint64_t{node} * 256 + byte + 1;
}

inline size_t edge_slot(uint64_t key, size_t mask) {
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 24) & mask;
}

// The two filter bits of a hash, for a filter of (mask + 1) bits.
inline std::pair<size_t, size_t> filter_bits(size_t h, size_t mask) {
    return {(h >> 40) & mask, (h >> 17) & mask};
}

// ---- what the reader hands to the index ----

// A line of the word file: the word and its flags.
struct WordEntry {
    std::string word;
    std::u32string flags;
};

// The affix rules of the affix file, and the flags that mark special words.
struct RuleEntries {
    std::vector<AffixEntry> prefixes;
    std::vector<AffixEntry> suffixes;
    std::optional<char32_t> forbidden_flag;
    std::optional<char32_t> nosuggest_flag;
    // The flags that bind a word to affixes or to its case.
    std::optional<char32_t> needaffix_flag;
    std::optional<char32_t> circumfix_flag;
    std::optional<char32_t> keepcase_flag;
    std::optional<char32_t> onlyincompound_flag;
};

// ---- the steps that build the index, in their order ----

// The flag alphabet: every flag of a rule or a word and the flags that bind
// words, sorted (at most kMaxFlags), and the bits of the special flags.
core_base::Result<void, std::string> collect_flags(AffixDict& d, const RuleEntries& rules,
                                                   const std::vector<WordEntry>& words);
// The stems, sorted and back to back, each with the number of its flag set.
core_base::Result<void, std::string> store_stems(AffixDict& d, std::vector<WordEntry> words);
// Per flag, every flag that shares a stem with it.
void note_flag_partners(AffixDict& d);
// The rules with their flags as bits and their conditions parsed.
core_base::Result<void, std::string> compile_rules(AffixDict& d, RuleEntries rules);
// The suffix rules grouped by the text they add and by their strip, and the
// trie of the added texts read backwards with its edges in their table.
void index_suffix_endings(AffixDict& d);
// How far a first suffix can reach under each group and each ending.
void measure_reaches(AffixDict& d);
// The input conversions by their first byte.
void index_conversions(AffixDict& d);
// Which rules bind a word to another affix (by their continuation flags).
void mark_binding_rules(AffixDict& d);
// The hash table of the stems and its bit filter.
void fill_stem_table(AffixDict& d);
// The bit filter over the stems' beginnings.
void fill_beginnings_filter(AffixDict& d);

} // namespace scribola_proof::affix::internal
