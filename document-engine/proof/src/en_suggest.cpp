// English suggestions: the nearest words of the built-in vocabulary.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

#include "scribola_proof/dict.hpp"
#include "scribola_proof/en_variants.hpp"
#include "scribola_proof/proof.hpp"
#include "uni.hpp"
#include "word_tests.hpp"

namespace scribola_proof {

namespace {

constexpr size_t kMaxChars = 40;
constexpr size_t kMaxDistance = 2;
// A word within the distance has at most this many characters.
constexpr size_t kMaxCandidate = kMaxChars + kMaxDistance;

// The inverse of an odd number modulo 2^64 (Newton's iteration: the
// starting value is right to 3 bits and each step doubles them).
constexpr uint64_t inverse_mod_2_64(uint64_t a) {
    uint64_t x = a;
    for (int k = 0; k < 5; ++k)
        x *= 2 - a * x;
    return x;
}

// The deletion neighbourhood of a word: the word itself and every text left
// by deleting one or two of its characters. Each edit the distance counts
// (an insertion, a deletion, a substitution or a swap of neighbours) is undone
// by deleting at most one character on each side, and no character is edited
// twice, so two words within distance 2 always share a text of their
// neighbourhoods. Looking the target's neighbourhood up in an index of the
// vocabulary's therefore finds every word the distance keeps, and only a few
// hundred others, where a scan would measure tens of thousands.
//
// The texts are never built: each is a polynomial over its characters, whose
// value with one or two characters left out follows from the prefix sums in
// constant time (the multiplier is odd, so it has an inverse modulo 2^64).
class Neighbourhood {
public:
    // Appends the mixed hash of every text of the neighbourhood of `w`: the
    // word and the texts one deletion away to `near`, those two deletions
    // away to `far`. A doubled letter gives a text twice; the repeat costs a
    // slot and a lookup, and the entries found are made unique anyway.
    void hashes(std::u32string_view w, std::vector<uint64_t>& near, std::vector<uint64_t>& far) {
        const size_t len = w.size();
        prefix_.resize(len + 1);
        prefix_[0] = 0;
        uint64_t power = 1;
        for (size_t k = 0; k < len; ++k) {
            prefix_[k + 1] = prefix_[k] + (uint64_t(w[k]) + 1) * power;
            power *= kBase;
        }
        const uint64_t all = prefix_[len];
        near.push_back(mix(all, len));
        for (size_t i = 0; i < len; ++i) {
            const uint64_t head = prefix_[i];
            const uint64_t rest = all - prefix_[i + 1];
            near.push_back(mix(head + rest * kInverse, len - 1));
            for (size_t j = i + 1; j < len; ++j) {
                const uint64_t middle = prefix_[j] - prefix_[i + 1];
                const uint64_t tail = all - prefix_[j + 1];
                far.push_back(mix(head + middle * kInverse + tail * kInverse2, len - 2));
            }
        }
    }

private:
    static constexpr uint64_t kBase = 0x9E3779B97F4A7C15ull; // odd
    static constexpr uint64_t kInverse = inverse_mod_2_64(kBase);
    static constexpr uint64_t kInverse2 = kInverse * kInverse;
    static_assert(kBase * kInverse == 1);

    // Spreads the polynomial over all 64 bits (the bucket is read from the
    // top ones); the length keeps texts of different lengths apart.
    static uint64_t mix(uint64_t x, size_t len) {
        x ^= uint64_t(len) << 58;
        x ^= x >> 29;
        return x * 0xBF58476D1CE4E5B9ull;
    }

    std::vector<uint64_t> prefix_;
};

// The vocabulary (the built-in list, then the supplement) and the texts of
// its deletion neighbourhoods in a hash table, built once; a hash's bucket
// is its top bits. A slot holds a vocabulary entry's number, whether the
// text is two deletions from the word, and above them more bits of the
// text's hash, so that a bucket's other texts are passed over without
// reading their words; a hash shared by two texts only brings a word more to
// measure. Words longer than any target can reach are left out. Both lists
// are valid UTF-8 (the built-in one is checked as it loads).
struct DeletionIndex {
    std::vector<std::string_view> words;
    std::vector<uint32_t> first; // bucket b holds slots [first[b], first[b + 1])
    std::vector<uint32_t> slots;
    unsigned shift = 64;     // a hash's bucket is hash >> shift
    unsigned entry_bits = 0; // the entry's number is the low bits of a slot

    // Appends the entries filed under each hash, those whose text is at most
    // one deletion from the word to `near`, the others to `far`.
    void find(const std::vector<uint64_t>& hashes, std::vector<uint32_t>& near,
              std::vector<uint32_t>& far) const {
        const uint32_t entry_mask = uint32_t((uint64_t{1} << entry_bits) - 1);
        for (uint64_t h : hashes) {
            const uint32_t tag = tag_of(h);
            const size_t b = h >> shift;
            for (uint32_t k = first[b]; k < first[b + 1]; ++k) {
                const uint32_t slot = slots[k];
                if ((uint64_t{slot} >> (entry_bits + 1)) == tag)
                    ((slot >> entry_bits) & 1 ? far : near).push_back(slot & entry_mask);
            }
        }
    }
    uint32_t slot(uint64_t hash, uint32_t entry, bool two_away) const {
        return uint32_t((uint64_t{tag_of(hash)} << (entry_bits + 1)) |
                        (uint64_t{two_away} << entry_bits) | entry);
    }

private:
    uint32_t tag_of(uint64_t hash) const {
        const unsigned bits = 31 - entry_bits;
        return uint32_t((hash >> (shift - bits)) & ((uint64_t{1} << bits) - 1));
    }
};

const DeletionIndex& deletion_index() {
    static const DeletionIndex index = [] {
        DeletionIndex out;
        const dict::Dictionary& d = dict::english();
        const std::vector<std::string>& extra = dict::supplement_words();
        const size_t total = d.size() + extra.size();
        out.words.reserve(total);
        for (size_t i = 0; i < d.size(); ++i)
            out.words.push_back(d.word(i));
        for (const std::string& w : extra)
            out.words.emplace_back(w);
        while (out.entry_bits < 31 && (uint64_t{1} << out.entry_bits) < total)
            ++out.entry_bits;
        // About twelve slots a bucket, from the neighbourhood sizes: a lookup
        // reads a cache line or two of slots, and the bucket starts stay small.
        uint64_t texts = 0;
        for (std::string_view w : out.words) {
            const uint64_t len = uni::length(w);
            if (len <= kMaxCandidate)
                texts += 1 + len + len * (len > 0 ? len - 1 : 0) / 2;
        }
        unsigned bucket_bits = 8;
        while (bucket_bits < 30 && (uint64_t{12} << bucket_bits) < texts)
            ++bucket_bits;
        out.shift = 64 - bucket_bits;
        out.first.assign((size_t{1} << bucket_bits) + 1, 0);
        // Two passes over the words, counting and then placing, so that the
        // hashes are never all held at once.
        Neighbourhood hood;
        std::u32string chars;
        std::vector<uint64_t> near, far;
        auto each = [&](auto&& visit) {
            for (size_t e = 0; e < out.words.size(); ++e) {
                chars = uni::chars(out.words[e]);
                if (chars.size() > kMaxCandidate)
                    continue;
                near.clear();
                far.clear();
                hood.hashes(chars, near, far);
                for (uint64_t h : near)
                    visit(h, uint32_t(e), false);
                for (uint64_t h : far)
                    visit(h, uint32_t(e), true);
            }
        };
        // The counts become the ends of the buckets, and each bucket fills
        // from its end, which leaves first[b] at its start.
        each([&](uint64_t h, uint32_t, bool) { ++out.first[h >> out.shift]; });
        for (size_t b = 1; b < out.first.size(); ++b)
            out.first[b] += out.first[b - 1];
        out.slots.resize(out.first.back());
        each([&](uint64_t h, uint32_t e, bool two_away) {
            out.slots[--out.first[h >> out.shift]] = out.slot(h, e, two_away);
        });
        return out;
    }();
    return index;
}

// The optimal string alignment distance (edits and swaps of neighbours) from
// one target of at most 64 characters to any word, a column of the
// alignment table at a time as bit vectors (the target's positions are the
// bits): each character of the word costs a few word operations however long
// the target is.
class Alignment {
public:
    explicit Alignment(std::u32string_view target) : size_(target.size()) {
        for (size_t i = 0; i < target.size(); ++i) {
            const uint64_t bit = uint64_t{1} << i;
            const char32_t c = target[i];
            if (c < 128) {
                ascii_[c] |= bit;
                continue;
            }
            auto it = std::find_if(other_.begin(), other_.end(),
                                   [c](const auto& o) { return o.first == c; });
            if (it == other_.end())
                other_.emplace_back(c, bit);
            else
                it->second |= bit;
        }
    }

    // The distance to `word`, its length in characters and its first character
    // (U+0000 for the empty word).
    struct Measured {
        size_t distance, length;
        char32_t first;
    };
    Measured measure(std::string_view word) const {
        const uint64_t top = uint64_t{1} << (size_ - 1);
        uint64_t vp = ~uint64_t{0}, vn = 0, d0 = 0, pm_before = 0;
        size_t distance = size_, length = 0;
        char32_t first = U'\0';
        for (size_t k = 0; k < word.size();) {
            const char32_t c = uni::next(word, k);
            if (length++ == 0)
                first = c;
            const uint64_t pm = positions(c);
            // A swap of neighbours: the previous column matched the target's
            // next character where this one matches the target's character.
            const uint64_t swapped = ((~d0 & pm) << 1) & pm_before;
            d0 = (((pm & vp) + vp) ^ vp) | pm | vn | swapped;
            uint64_t hp = vn | ~(d0 | vp);
            uint64_t hn = d0 & vp;
            distance += (hp & top) ? 1 : 0;
            distance -= (hn & top) ? 1 : 0;
            hp = (hp << 1) | 1;
            hn <<= 1;
            vp = hn | ~(d0 | hp);
            vn = hp & d0;
            pm_before = pm;
        }
        return {distance, length, first};
    }

private:
    uint64_t positions(char32_t c) const {
        if (c < 128)
            return ascii_[c];
        for (const auto& [oc, bits] : other_)
            if (oc == c)
                return bits;
        return 0;
    }

    size_t size_;
    std::array<uint64_t, 128> ascii_{};
    std::vector<std::pair<char32_t, uint64_t>> other_;
};
static_assert(kMaxChars <= 64, "the alignment keeps a target's positions in 64 bits");

struct Candidate {
    size_t distance;
    int first_differs;
    size_t length_gap;
    std::string_view word;
};

std::optional<std::string> preferred_spelling(std::string_view lower, ProofLang lang) {
    std::vector<std::string> parts = split_at_hyphens(lower);
    bool any = false;
    for (std::string& p : parts) {
        if (auto pref = en_variants::preferred(p, lang)) {
            p = *pref;
            any = true;
        }
    }
    if (!any)
        return std::nullopt;
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i)
        out += (i ? "-" : "") + parts[i];
    return out;
}

} // namespace

std::vector<std::string> suggest(std::string_view word, size_t limit) {
    std::string lower = uni::to_lower(word);
    std::u32string target = uni::chars(lower);
    size_t n = target.size();
    if (n == 0 || n > kMaxChars || limit == 0)
        return {};
    const DeletionIndex& index = deletion_index();
    std::vector<uint64_t> near, far;
    Neighbourhood().hashes(target, near, far);
    const Alignment alignment(target);
    std::vector<Candidate> kept;
    size_t within_one = 0;
    // Measures the entries of `found` (sorted, made unique) not in `seen`.
    auto measure_new = [&](std::vector<uint32_t>& found, const std::vector<uint32_t>& seen) {
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        auto s = seen.begin();
        for (uint32_t e : found) {
            while (s != seen.end() && *s < e)
                ++s;
            if (s != seen.end() && *s == e)
                continue;
            const std::string_view w = index.words[e];
            const Alignment::Measured m = alignment.measure(w);
            if (m.distance > kMaxDistance)
                continue;
            within_one += m.distance <= 1 ? 1 : 0;
            kept.push_back(Candidate{m.distance, m.first == target[0] ? 0 : 1,
                                     m.length > n ? m.length - n : n - m.length, w});
        }
    };
    // Every word within distance 1 shares a text at most one deletion from
    // both; when there are at least `limit` of them, they are the answer and
    // no word two edits away is measured (a short word has hundreds). Else
    // the texts two deletions from either side bring the rest.
    std::vector<uint32_t> first_found, found;
    index.find(near, first_found, found);
    measure_new(first_found, {});
    if (within_one < limit) {
        index.find(far, found, found);
        measure_new(found, first_found);
    }
    // Only the first `limit` are given, and no two candidates rank equal
    // unless they are the same word, so sorting those alone gives the same
    // list (a short word has hundreds of neighbours).
    auto before = [](const Candidate& a, const Candidate& b) {
        if (a.distance != b.distance)
            return a.distance < b.distance;
        if (a.first_differs != b.first_differs)
            return a.first_differs < b.first_differs;
        if (a.length_gap != b.length_gap)
            return a.length_gap < b.length_gap;
        return a.word < b.word;
    };
    const size_t given = std::min(limit, kept.size());
    std::partial_sort(kept.begin(), kept.begin() + std::ptrdiff_t(given), kept.end(), before);
    std::vector<std::string> out;
    out.reserve(given);
    for (size_t i = 0; i < given; ++i)
        out.push_back(match_case(word, kept[i].word));
    return out;
}

std::vector<std::string> english_suggest_in(std::string_view word, size_t limit, ProofLang lang) {
    std::string text = uni::to_lower(word);
    for (size_t pos = 0; (pos = text.find("\u2019", pos)) != std::string::npos;)
        text.replace(pos, 3, "'");
    std::vector<std::string> out;
    if (auto form = preferred_spelling(text, lang))
        out.push_back(match_case(word, *form));
    size_t wanted = limit > std::numeric_limits<size_t>::max() - 2
                        ? std::numeric_limits<size_t>::max()
                        : limit + 2;
    for (const std::string& s : suggest(word, wanted)) {
        std::string candidate = s;
        if (auto form = preferred_spelling(uni::to_lower(s), lang))
            candidate = match_case(word, *form);
        if (std::find(out.begin(), out.end(), candidate) == out.end())
            out.push_back(std::move(candidate));
    }
    if (out.size() > limit)
        out.resize(limit);
    return out;
}

} // namespace scribola_proof
