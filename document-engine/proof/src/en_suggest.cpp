// English suggestions: the nearest words of the built-in vocabulary.
#include <algorithm>
#include <cstddef>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "scribola_proof/dict.hpp"
#include "scribola_proof/en_variants.hpp"
#include "scribola_proof/proof.hpp"
#include "uni.hpp"
#include "word_tests.hpp"

namespace scribola_proof {

namespace {

// Longer words get no suggestions, which bounds the work done per vocabulary word.
constexpr size_t kMaxChars = 40;
constexpr size_t kMaxDistance = 2;

// The optimal string alignment distance (insertions, deletions,
// substitutions and swaps of neighbours, no character edited twice) from the
// target to a word, computed a row of the table per character of the word.
// The distance is dropped, answering more than kMaxDistance, at the first
// row whose values all exceed it: no later value can come back below.
class Alignment {
public:
    explicit Alignment(std::u32string_view target) : target_(target) {}

    // row_ is the finished row for the previous character of the word, before_ the one before
    // that, and next_ the row being filled. For target "form" and word "from", the swap at i = 3,
    // j = 3 takes before_[1] + 1 = 1, and the final "m" keeps it at 1.
    size_t distance(std::u32string_view word) {
        const size_t n = target_.size();
        // Old values may stay in before_ and next_: before_ is first read at j = 2, after the
        // swaps have filled it, and next_ is written from left to right ahead of each read.
        before_.resize(n + 1);
        row_.resize(n + 1);
        next_.resize(n + 1);
        for (size_t i = 0; i <= n; ++i)
            row_[i] = i;
        for (size_t j = 1; j <= word.size(); ++j) {
            next_[0] = j;
            size_t least = next_[0];
            for (size_t i = 1; i <= n; ++i) {
                size_t d = std::min({row_[i] + 1, next_[i - 1] + 1,
                                     row_[i - 1] + (target_[i - 1] == word[j - 1] ? 0 : 1)});
                if (i > 1 && j > 1 && target_[i - 1] == word[j - 2] && target_[i - 2] == word[j - 1])
                    d = std::min(d, before_[i - 2] + 1);
                next_[i] = d;
                least = std::min(least, d);
            }
            if (least > kMaxDistance)
                return kMaxDistance + 1;
            // Two swaps rotate the rows without copying; the oldest one becomes the space for the
            // next.
            std::swap(before_, row_);
            std::swap(row_, next_);
        }
        return row_[n];
    }

private:
    std::u32string_view target_;
    std::vector<size_t> before_, row_, next_;
};

// A vocabulary word with its sort keys, lower being better. The view points into the static word
// lists, so it stays valid after the scan.
struct Candidate {
    size_t distance;
    int first_differs;
    size_t length_gap;
    std::string_view word;
};

// Replaces each hyphenated part on its own, so that "colour-blind" can become "color-blind" for
// American English. Gives nullopt if no part has a preferred form. The input must be in lower case
// to match the table's keys.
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
    // Ruling out an empty target also makes target[0] below valid.
    if (n == 0 || n > kMaxChars || limit == 0)
        return {};
    Alignment alignment(target);
    std::vector<Candidate> kept;
    std::u32string chars;
    auto consider = [&](std::string_view w) {
        const size_t m = uni::length(w);
        const size_t gap = m > n ? m - n : n - m;
        // One edit changes the length by at most one character, so a larger gap cannot be bridged.
        // Testing it first saves decoding and aligning most unlikely words.
        if (gap > kMaxDistance)
            return;
        chars = uni::chars(w);
        const size_t distance = alignment.distance(chars);
        if (distance > kMaxDistance)
            return;
        kept.push_back(Candidate{distance, !chars.empty() && chars[0] == target[0] ? 0 : 1, gap, w});
    };
    const dict::Dictionary& d = dict::english();
    for (size_t i = 0; i < d.size(); ++i)
        consider(d.word(i));
    for (const std::string& w : dict::supplement_words())
        consider(w);
    // Nearest words come first, then those with the same first letter, then those closest in
    // length. Byte order settles the remaining ties, so the result does not depend on the scan. A
    // word that is itself listed has distance 0 and leads.
    std::sort(kept.begin(), kept.end(), [](const Candidate& a, const Candidate& b) {
        if (a.distance != b.distance)
            return a.distance < b.distance;
        if (a.first_differs != b.first_differs)
            return a.first_differs < b.first_differs;
        if (a.length_gap != b.length_gap)
            return a.length_gap < b.length_gap;
        return a.word < b.word;
    });
    const size_t given = std::min(limit, kept.size());
    std::vector<std::string> out;
    out.reserve(given);
    for (size_t i = 0; i < given; ++i)
        out.push_back(match_case(word, kept[i].word));
    return out;
}

std::vector<std::string> english_suggest_in(std::string_view word, size_t limit, ProofLang lang) {
    std::string text = uni::to_lower(word);
    // The curly apostrophe is three bytes in UTF-8. It becomes a plain one because the variant
    // lookup cuts just "'s" in that form.
    for (size_t pos = 0; (pos = text.find("\u2019", pos)) != std::string::npos;)
        text.replace(pos, 3, "'");
    std::vector<std::string> out;
    if (auto form = preferred_spelling(text, lang))
        out.push_back(match_case(word, *form));
    // Asks for two more than the limit, as respelling can turn two suggestions into one. Near the
    // largest size_t the sum would wrap round, so it is capped.
    size_t wanted = limit > std::numeric_limits<size_t>::max() - 2
                        ? std::numeric_limits<size_t>::max()
                        : limit + 2;
    for (const std::string& s : suggest(word, wanted)) {
        std::string candidate = s;
        // Suggestions are moved to the spelling of lang: with American English, "colour" and
        // "color" both end as "color", and the second is dropped.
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
