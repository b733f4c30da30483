#include <gtest/gtest.h>

#include "scribola_proof/proof.hpp"
#include "support.hpp"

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
