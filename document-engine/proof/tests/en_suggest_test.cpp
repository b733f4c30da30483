#include <gtest/gtest.h>

#include "scribola_proof/dict.hpp"
#include "scribola_proof/proof.hpp"
#include "support.hpp"
#include "uni.hpp"
#include "word_tests.hpp"

namespace scribola_proof {
namespace {

using V = std::vector<std::string>;

TEST(EnglishSuggestTest, Limits) {
    EXPECT_TRUE(suggest("", 5).empty());
    EXPECT_TRUE(suggest(std::string(41, 'a'), 5).empty());
    EXPECT_TRUE(suggest("helo", 0).empty());
    EXPECT_TRUE(suggest_in("helo", 0, ProofLang::EnUs).empty());
}

TEST(EnglishSuggestTest, RankingAndCase) {
    V teh = suggest("Teh", 40);
    EXPECT_TRUE(has(teh, "The"));
    EXPECT_EQ(teh.front(), "Tea"); // distance 1, same first letter, same length, then byte order
    V house = suggest("hous", 40);
    EXPECT_TRUE(has(house, "house"));
    EXPECT_EQ(house.front(),
              "hobs"); // a substitution keeps the length; the insertion of house does not
    for (const std::string& s : suggest("HOUS", 5)) {
        for (char c : s)
            EXPECT_FALSE(c >= 'a' && c <= 'z') << s;
    }
}

// The nearest words by a plain scan of the whole vocabulary with the full
// alignment table, ranked as the suggester ranks them.
V nearest_by_full_scan(std::string_view typed) {
    std::u32string target = uni::chars(uni::to_lower(typed));
    struct Kept {
        size_t distance, first_differs, gap;
        std::string word;
    };
    std::vector<Kept> kept;
    std::vector<std::vector<size_t>> d;
    auto consider = [&](std::string_view word) {
        std::u32string w = uni::chars(word);
        const size_t n = target.size(), m = w.size();
        if ((n > m ? n - m : m - n) > 2)
            return; // at least that many insertions or deletions
        d.assign(n + 1, std::vector<size_t>(m + 1));
        for (size_t i = 0; i <= n; ++i)
            d[i][0] = i;
        for (size_t j = 0; j <= m; ++j)
            d[0][j] = j;
        for (size_t i = 1; i <= n; ++i) {
            for (size_t j = 1; j <= m; ++j) {
                d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1,
                                    d[i - 1][j - 1] + (target[i - 1] == w[j - 1] ? 0 : 1)});
                if (i > 1 && j > 1 && target[i - 1] == w[j - 2] && target[i - 2] == w[j - 1])
                    d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
        if (d[n][m] <= 2)
            kept.push_back({d[n][m], size_t(!w.empty() && w[0] == target[0] ? 0 : 1),
                            n > m ? n - m : m - n, std::string(word)});
    };
    const dict::Dictionary& list = dict::english();
    for (size_t i = 0; i < list.size(); ++i)
        consider(list.word(i));
    for (const std::string& w : dict::supplement_words())
        consider(w);
    std::sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) {
        return std::tie(a.distance, a.first_differs, a.gap, a.word) <
               std::tie(b.distance, b.first_differs, b.gap, b.word);
    });
    V out;
    for (const Kept& k : kept)
        out.push_back(match_case(typed, k.word));
    return out;
}

// The search drops a word at the first row of its table that lies wholly past
// the distance; every word the full table keeps must still come, in the same
// order: short words (down to the empty distance), capitals, apostrophes,
// hyphens, letters outside ASCII, doubled letters and swaps of neighbours.
TEST(EnglishSuggestTest, TheSearchKeepsWhatTheFullTableKeeps) {
    for (const char* typed :
         {"a", "qz", "teh", "Teh", "HOUS", "recieve", "naïve", "naiive", "cafe", "Zürich",
          "résumé", "dont", "it's", "re-enterr", "mother-in-lw", "acommodate", "Xyzzyq",
          "licensors", "Gnomovision", "ordinar", "hereaf", "uu", "sa", "aaaaaaaaaaaaaaaaaaaaaa",
          "abcdefghijklmnopqrstuvwxyzabcdefghijklmn", "ǅungla", "9ine", "o'clok"}) {
        const V all = nearest_by_full_scan(typed);
        EXPECT_EQ(suggest(typed, 100000), all) << typed;
        // A short list is the start of the whole one.
        for (size_t limit : {1, 3, 8, 12, 40}) {
            const V want(all.begin(), all.begin() + std::ptrdiff_t(std::min(limit, all.size())));
            EXPECT_EQ(suggest(typed, limit), want) << typed << " limit " << limit;
        }
    }
}

// What the proofing commands offer for a few misspellings, pinned as they
// are so that a faster search is seen to offer the same words in the same
// order: short words with many neighbours, capitals, an apostrophe, a
// hyphen, letters outside ASCII and dialect forms.
TEST(EnglishSuggestTest, PinnedSuggestions) {
    struct Case {
        const char* typed;
        ProofLang lang;
        V want;
    };
    const Case cases[] = {
        {"fo", ProofLang::EnUs, {"fa", "fe", "fl", "fm", "fr", "ft"}},
        {"Lic", ProofLang::EnUs, {"Lib", "Lid", "Lie", "Lii", "Lin", "Lip"}},
        {"Licens", ProofLang::EnGb, {"Likens", "Linens", "Livens", "License", "Lichens", "Liens"}},
        {"licensors", ProofLang::EnUs, {"licensees", "licenses", "censors"}},
        {"declatory", ProofLang::EnUs, {"depilatory", "dilatory", "declamatory"}},
        {"Dedicati",
         ProofLang::EnUs,
         {"Dedicate", "Delicate", "Dedicated", "Dedicates", "Dedicating", "Dedication"}},
        {"HOUS", ProofLang::EnUs, {"HOBS", "HODS", "HOES", "HOGS", "HOPS", "HOUR"}},
        {"o'clok", ProofLang::EnUs, {"o'clock"}},
        {"re-enterr", ProofLang::EnUs, {"recenter", "reenters", "reenter"}},
        {"Zürch", ProofLang::EnUs, {"Zorch", "Zürich", "Zilch", "Birch", "Burch", "Larch"}},
        {"résume", ProofLang::EnUs, {"resume", "resumed", "resumes", "assume", "presume"}},
        {"naiive", ProofLang::EnUs, {"native", "naive", "nadine", "naiver", "natives", "nave"}},
        {"colur", ProofLang::EnGb, {"colour", "cloud", "clout", "colas", "colby", "colds"}},
        {"recieve",
         ProofLang::EnCa,
         {"receive", "relieve", "recede", "received", "receiver", "receives"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(suggest_in(c.typed, 6, c.lang), c.want) << c.typed;
}

TEST(EnglishSuggestTest, DialectForms) {
    V gb = suggest_in("color", 5, ProofLang::EnGb);
    ASSERT_FALSE(gb.empty());
    EXPECT_EQ(gb.front(), "colour");
    EXPECT_EQ(std::count(gb.begin(), gb.end(), "colour"), 1);
    V us = suggest_in("colur", 10, ProofLang::EnUs);
    EXPECT_TRUE(has(us, "color"));
    V gb2 = suggest_in("colur", 10, ProofLang::EnGb);
    EXPECT_TRUE(has(gb2, "colour"));
    EXPECT_FALSE(has(gb2, "color"));
    EXPECT_EQ(suggest_in("Color", 5, ProofLang::EnGb).front(), "Colour");
}

} // namespace
} // namespace scribola_proof
