// The respelling walks of the spelling suggesters: related characters, the
// order and costs of the candidates, and the cap on their number.
#include <gtest/gtest.h>

#include "scribola_proof/grammar.hpp"
#include "scribola_proof/suggest.hpp"

namespace scribola_proof {
namespace {

using Out = std::vector<std::pair<std::string, uint32_t>>;

// The letter itself is left out, and the others follow the order of the groups and then the order
// inside each: c takes čć from the second group and x from the third.
TEST(SuggestionWalksTest, RelatedCharactersKeepGroupOrder) {
    const std::vector<std::u32string> groups = {U"aáä", U"cčć", U"cx"};
    EXPECT_EQ(cs::suggest::related_chars(U'c', groups), U"čćx");
    EXPECT_EQ(cs::suggest::related_chars(U'ä', groups), U"aá");
    EXPECT_EQ(cs::suggest::related_chars(U'q', groups), U"");
}

TEST(SuggestionWalksTest, DiacriticWalkOrderAndCosts) {
    const std::vector<std::u32string> groups = {U"aáä", U"cčć"};
    std::vector<std::u32string> alts;
    // The walk needs one string of replacements for each letter, at the same index. Here c has
    // two, a has two and s has none, which gives 3 × 3 − 1 = 8 variants without the word itself.
    for (char32_t c : std::u32string(U"cas"))
        alts.push_back(cs::suggest::related_chars(c, groups));
    Out out;
    std::u32string scratch;
    cs::suggest::diacritic_variants(U"cas", alts, 4, scratch, out);
    EXPECT_EQ(out, (Out{{"cás", 4}, {"cäs", 4}, {"čas", 4}, {"čás", 8}, {"čäs", 8}, {"ćas", 4},
                        {"ćás", 8}, {"ćäs", 8}}));
    // Dropping a diacritic costs most, exchanging one less.
    Out back;
    // Costs add up over the letters: ća is 7 for č to ć plus 11 for á to a, so 18. Adding a mark
    // costs only 4 in the walk above.
    cs::suggest::diacritic_variants(U"čá", {U"cć", U"a"}, 4, scratch, back);
    EXPECT_EQ(back, (Out{{"ča", 11}, {"cá", 11}, {"ca", 22}, {"ćá", 7}, {"ća", 18}}));
    // Nothing to replace, nothing proposed.
    Out none;
    cs::suggest::diacritic_variants(U"dom", {U"", U"", U""}, 4, scratch, none);
    EXPECT_TRUE(none.empty());
}

TEST(SuggestionWalksTest, PolishWalkCapAndUnchangedWords) {
    const struct {
        const char* what;
        std::u32string word;
        std::vector<std::u32string> alts;
        size_t already, want;
    } cases[] = {
        {"no alternatives", U"dom", {U"", U"", U""}, 0, 0},
        {"alternatives past the word's end", U"ab", {U"", U"", U"x"}, 0, 0},
        {"stops at the cap", std::u32string(12, U'z'), std::vector<std::u32string>(12, U"żźs"), 0, 4096},
        {"a full list grows no more", U"z", {U"ż"}, 4096, 4096},
        {"one change at each place", U"zez", {U"ż", U"ę", U"ź"}, 0, 7},
    };
    for (const auto& c : cases) {
        // The list starts with the given number of entries, so the wanted size counts those as
        // well as the new ones. zez with one replacement per letter gives 2 × 2 × 2 − 1 = 7.
        Out out(c.already, {"x", 0});
        std::u32string scratch;
        pl::suggest::diacritic_variants(c.word, c.alts, 4, scratch, out);
        EXPECT_EQ(out.size(), c.want) << c.what;
    }
}

TEST(SuggestionWalksTest, WalksStopAtFourThousandNinetySix) {
    std::u32string word(12, U'a');
    std::vector<std::u32string> alts(12, U"bcdefg");
    Out pl_out;
    std::u32string scratch;
    cs::suggest::diacritic_variants(word, alts, 4, scratch, pl_out);
    EXPECT_EQ(pl_out.size(), 4096u);
    Out ru_out;
    // Three changes among twelve letters with four replacements each still allow 48 + 1056 + 14080
    // = 15184 variants, so it is the cap that ends this walk and not the limit on changes.
    ru::suggest::letter_variants(std::u32string(12, U'е'), std::vector<std::u32string>(12, U"ёиэя"),
                                 ru_out);
    EXPECT_EQ(ru_out.size(), 4096u);
    // A list that is already full gets nothing more.
    Out full(4096, {"x", 0});
    // The cap is on the length of the list, not on what one walk adds, so walks that share a list
    // share the 4096 places.
    cs::suggest::diacritic_variants(U"a", {U"á"}, 4, scratch, full);
    EXPECT_EQ(full.size(), 4096u);
}

// Writing ё for е costs 3 and the other exchanges here cost 7. The costs add up, so шы for жи is
// 14.
TEST(SuggestionWalksTest, RussianCosts) {
    Out out;
    ru::suggest::letter_variants(U"ежик", {U"ё", U"", U"", U""}, out);
    EXPECT_EQ(out, (Out{{"ёжик", 3}}));
    Out two;
    ru::suggest::letter_variants(U"жи", {U"ш", U"ы"}, two);
    EXPECT_EQ(two, (Out{{"жы", 7}, {"ши", 7}, {"шы", 14}}));
    // At most three letters change.
    Out many;
    // The one choice left out is аааа, which would change all four letters.
    ru::suggest::letter_variants(U"оооо", std::vector<std::u32string>(4, U"а"), many);
    EXPECT_EQ(many.size(), 14u); // 4 + 6 + 4 of the 15 non-empty choices
}

} // namespace
} // namespace scribola_proof
