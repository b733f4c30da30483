// English suggestions: the nearest words of the built-in vocabulary.
#include <algorithm>
#include <array>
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

// One bit per character class: letters of either case share a bit, the rest
// fold onto the upper bits. Each edit brings at most one character the other
// word lacks, so a word within the distance sets at most kMaxDistance bits
// the target lacks and lacks at most kMaxDistance of the target's; a shared
// bit can only hide a difference, never invent one, so the test never turns
// away a word the distance would keep.
inline uint64_t char_bit(char32_t c) {
    if (c >= 'a' && c <= 'z')
        return uint64_t{1} << (c - 'a');
    if (c >= 'A' && c <= 'Z')
        return uint64_t{1} << (c - 'A');
    return uint64_t{1} << (26 + c % 38);
}

// Whether x has more than kMaxDistance (2) bits set: the build targets no
// particular processor, so this clears the two lowest bits in place of a
// population count the compiler would make a library call.
inline bool more_than_two_bits(uint64_t x) {
    static_assert(kMaxDistance == 2);
    x &= x - 1;
    x &= x - 1;
    return x != 0;
}

// The vocabulary (the built-in list, then the supplement) ordered by length
// in characters, each entry with its character bits, built once: a search
// reads only the lengths within the distance and measures only the words
// whose characters could match. The bits lie apart from the words, so the
// scan reads eight bytes a word. Both lists are valid UTF-8 (the built-in
// one is checked as it loads), so a word's counted and decoded characters
// agree.
struct LengthIndex {
    std::vector<uint64_t> bits;
    std::vector<std::string_view> words;
    // Entries [first[k], first[k + 1]) have k characters; longer words are
    // past first[kMaxCandidate + 1] and never read.
    std::array<uint32_t, kMaxCandidate + 3> first{};
};

const LengthIndex& length_index() {
    static const LengthIndex index = [] {
        const dict::Dictionary& d = dict::english();
        const std::vector<std::string>& extra = dict::supplement_words();
        const size_t total = d.size() + extra.size();
        std::vector<uint8_t> lengths(total);
        std::vector<uint64_t> bits(total);
        auto word_at = [&](size_t i) -> std::string_view {
            return i < d.size() ? d.word(i) : std::string_view(extra[i - d.size()]);
        };
        std::array<uint32_t, kMaxCandidate + 3> count{};
        for (size_t i = 0; i < total; ++i) {
            std::string_view w = word_at(i);
            size_t len = uni::length(w);
            uint64_t b = 0;
            for (size_t k = 0; k < w.size();)
                b |= char_bit(uni::next(w, k));
            lengths[i] = static_cast<uint8_t>(std::min(len, kMaxCandidate + 1));
            bits[i] = b;
            ++count[lengths[i] + 1];
        }
        LengthIndex out;
        for (size_t k = 1; k < out.first.size(); ++k)
            out.first[k] = out.first[k - 1] + count[k];
        out.bits.resize(total);
        out.words.resize(total);
        std::array<uint32_t, kMaxCandidate + 3> next = out.first;
        for (size_t i = 0; i < total; ++i) {
            const uint32_t at = next[lengths[i]]++;
            out.bits[at] = bits[i];
            out.words[at] = word_at(i);
        }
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
    uint64_t target_bits = 0;
    for (char32_t c : target)
        target_bits |= char_bit(c);
    const LengthIndex& index = length_index();
    const Alignment alignment(target);
    std::vector<Candidate> kept;
    const size_t shortest = n > kMaxDistance ? n - kMaxDistance : 0;
    const size_t end = index.first[n + kMaxDistance + 1];
    for (size_t e = index.first[shortest]; e < end; ++e) {
        const uint64_t bits = index.bits[e];
        if (more_than_two_bits(bits & ~target_bits) || more_than_two_bits(target_bits & ~bits))
            continue;
        const Alignment::Measured m = alignment.measure(index.words[e]);
        if (m.distance > kMaxDistance)
            continue;
        kept.push_back(Candidate{m.distance, m.first == target[0] ? 0 : 1,
                                 m.length > n ? m.length - n : n - m.length, index.words[e]});
    }
    std::sort(kept.begin(), kept.end(), [](const Candidate& a, const Candidate& b) {
        if (a.distance != b.distance)
            return a.distance < b.distance;
        if (a.first_differs != b.first_differs)
            return a.first_differs < b.first_differs;
        if (a.length_gap != b.length_gap)
            return a.length_gap < b.length_gap;
        return a.word < b.word;
    });
    std::vector<std::string> out;
    for (size_t i = 0; i < kept.size() && out.size() < limit; ++i)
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
