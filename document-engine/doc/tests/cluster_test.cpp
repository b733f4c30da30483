// Grapheme clusters against Unicode's own break tests, and the joins and
// Myanmar breaks of our own rules.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core_base/text.hpp"
#include "scribola_doc/cluster.hpp"

using namespace scribola_doc::cluster;

namespace {

std::string u8(std::initializer_list<char32_t> cs) {
    std::string s;
    for (char32_t c : cs) core_base::text::utf8_append(s, c);
    return s;
}

bool joins(char32_t c) {
    return (c >= 0x1000 && c <= 0x109F) || (c >= 0x1780 && c <= 0x17FF) ||
           (c >= 0x1A20 && c <= 0x1AAF) || (c >= 0xA9E0 && c <= 0xA9FF) ||
           (c >= 0xAA60 && c <= 0xAA7F);
}

} // namespace

TEST(Cluster, StartsAgreeWithUnicodeBreakTests) {
    std::ifstream in("/usr/share/unicode/auxiliary/GraphemeBreakTest.txt");
    if (!in) in.open("/usr/share/unicode/GraphemeBreakTest.txt");
    ASSERT_TRUE(in) << "unicode-data is not installed";
    std::string line;
    size_t cases = 0;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        if (line.empty()) continue;
        std::stringstream ss(line);
        std::string tok;
        std::string text;
        std::vector<size_t> want;
        bool skip = false;
        while (ss >> tok) {
            if (tok == "\xC3\xB7") { // ÷
                if (!text.empty()) want.push_back(text.size());
            } else if (tok != "\xC3\x97") { // ×
                char32_t c = char32_t(std::stoul(tok, nullptr, 16));
                skip = skip || joins(c);
                core_base::text::utf8_append(text, c);
            }
        }
        if (skip) continue; // the joined scripts follow their own rule
        want.pop_back();    // the end of the text
        want.insert(want.begin(), 0);
        ++cases;
        EXPECT_EQ(cluster_starts(text), want) << line;
        for (size_t at : want) EXPECT_TRUE(is_cluster_boundary(text, at)) << line;
    }
    EXPECT_GT(cases, 500u);
}

TEST(Cluster, JoinedScriptsAndBoundaries) {
    EXPECT_TRUE(cluster_starts("").empty());
    EXPECT_EQ(cluster_starts("e\xCC\x81" "f"), (std::vector<size_t>{0, 3}));
    // Myanmar consonant and vowel sign; Khmer consonant, coeng, consonant.
    EXPECT_EQ(cluster_starts(u8({0x1000, 0x102B, 0x1001})), (std::vector<size_t>{0, 6}));
    EXPECT_EQ(cluster_starts(u8({0x1780, 0x17D2, 0x1780, 0x1781})), (std::vector<size_t>{0, 9}));
    std::string my = u8({0x1000, 0x102B});
    EXPECT_FALSE(is_cluster_boundary(my, 3));
    EXPECT_TRUE(is_cluster_boundary(my, 0));
    EXPECT_TRUE(is_cluster_boundary(my, 6));
    EXPECT_TRUE(is_cluster_boundary(my, 60));
    EXPECT_FALSE(is_cluster_boundary(my, 1)); // inside a character
}

TEST(Cluster, MyanmarBreaks) {
    EXPECT_TRUE(myanmar_breaks(u8({0x1000, 0x1031, 0x102C})).empty());
    EXPECT_EQ(myanmar_breaks(u8({0x1000, 0x102C, 0x1001, 0x102C})), (std::vector<size_t>{6}));
    // A letter followed by a medial and asat closes the syllable before it.
    EXPECT_TRUE(myanmar_breaks(u8({0x1000, 0x1001, 0x103B, 0x103A})).empty());
    EXPECT_EQ(myanmar_breaks(u8({0x1000, 0x1001, 0x1038})), (std::vector<size_t>{3}));
    EXPECT_TRUE(myanmar_breaks(u8({0x1039, 0x1000})).empty()); // after a stacking sign
    EXPECT_TRUE(myanmar_breaks("ab").empty());
}
