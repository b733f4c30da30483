// English suggestions: the nearest words of the built-in vocabulary.
#include <algorithm>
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

// Optimal string alignment distance, or nothing once it must exceed 2.
std::optional<size_t> osa_within(const std::u32string& a, const std::u32string& b) {
    size_t n = a.size(), m = b.size();
    std::vector<size_t> prev2(m + 1), prev(m + 1), cur(m + 1);
    for (size_t j = 0; j <= m; ++j)
        prev[j] = j;
    for (size_t i = 1; i <= n; ++i) {
        cur[0] = i;
        size_t row_min = cur[0];
        for (size_t j = 1; j <= m; ++j) {
            size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            size_t v = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                v = std::min(v, prev2[j - 2] + 1);
            cur[j] = v;
            row_min = std::min(row_min, v);
        }
        if (row_min > kMaxDistance)
            return std::nullopt;
        std::swap(prev2, prev);
        std::swap(prev, cur);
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
    std::vector<Candidate> kept;
    std::u32string buffer;
    auto consider = [&](std::string_view candidate) {
        size_t len = uni::length(candidate);
        if ((len > n ? len - n : n - len) > kMaxDistance)
            return;
        buffer = uni::chars(candidate);
        auto d = osa_within(target, buffer);
        if (!d)
            return;
        kept.push_back(
            Candidate{*d, buffer[0] == target[0] ? 0 : 1, len > n ? len - n : n - len, candidate});
    };
    const dict::Dictionary& d = dict::english();
    for (size_t i = 0; i < d.size(); ++i)
        consider(d.word(i));
    for (const std::string& w : dict::supplement_words())
        consider(w);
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
