// English suggestions: the nearest words of the built-in vocabulary.
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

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
// whose characters could match.
struct LengthIndex {
    struct Entry {
        uint64_t bits;
        std::string_view word;
    };
    std::vector<Entry> entries;
    // entries[first[k], first[k + 1]) have k characters; longer words are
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
        out.entries.resize(total);
        std::array<uint32_t, kMaxCandidate + 3> next = out.first;
        for (size_t i = 0; i < total; ++i)
            out.entries[next[lengths[i]]++] = LengthIndex::Entry{bits[i], word_at(i)};
        return out;
    }();
    return index;
}

// Optimal string alignment distance, or nothing once it must exceed 2. Both
// words hold at most kMaxCandidate characters.
std::optional<size_t> osa_within(std::u32string_view a, std::u32string_view b) {
    size_t n = a.size(), m = b.size();
    std::array<uint8_t, kMaxCandidate + 1> rows[3];
    uint8_t* prev2 = rows[0].data();
    uint8_t* prev = rows[1].data();
    uint8_t* cur = rows[2].data();
    for (size_t j = 0; j <= m; ++j)
        prev[j] = static_cast<uint8_t>(j);
    for (size_t i = 1; i <= n; ++i) {
        cur[0] = static_cast<uint8_t>(i);
        uint8_t row_min = cur[0];
        for (size_t j = 1; j <= m; ++j) {
            uint8_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            uint8_t v = std::min({uint8_t(prev[j] + 1), uint8_t(cur[j - 1] + 1),
                                  uint8_t(prev[j - 1] + cost)});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                v = std::min(v, uint8_t(prev2[j - 2] + 1));
            cur[j] = v;
            row_min = std::min(row_min, v);
        }
        if (row_min > kMaxDistance)
            return std::nullopt;
        uint8_t* spent = prev2;
        prev2 = prev;
        prev = cur;
        cur = spent;
    }
    if (prev[m] > kMaxDistance)
        return std::nullopt;
    return prev[m];
}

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
    std::vector<Candidate> kept;
    std::array<char32_t, kMaxCandidate> buffer;
    const size_t shortest = n > kMaxDistance ? n - kMaxDistance : 0;
    const auto begin = index.entries.begin() + index.first[shortest];
    const auto end = index.entries.begin() + index.first[n + kMaxDistance + 1];
    for (auto e = begin; e != end; ++e) {
        if (more_than_two_bits(e->bits & ~target_bits) ||
            more_than_two_bits(target_bits & ~e->bits))
            continue;
        // The list holds valid UTF-8, so the characters decoded are the
        // ones counted; the bound only keeps a bad entry inside the buffer.
        size_t len = 0;
        for (size_t k = 0; k < e->word.size() && len < buffer.size();)
            buffer[len++] = uni::next(e->word, k);
        auto d = osa_within(target, std::u32string_view(buffer.data(), len));
        if (!d)
            continue;
        const char32_t first = len > 0 ? buffer[0] : U'\0';
        kept.push_back(
            Candidate{*d, first == target[0] ? 0 : 1, len > n ? len - n : n - len, e->word});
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
