#include <gtest/gtest.h>

#include <map>

#include "scribola_proof/languages.hpp"
#include "scribola_proof/proof.hpp"
#include "scribola_proof/suggest.hpp"
#include "staged_suggest.hpp"
#include "support.hpp"

namespace scribola_proof {
namespace {

using V = std::vector<std::string>;


TEST(MapVariantsTest, DepthFirstWithCosts) {
    std::vector<std::pair<std::string, uint32_t>> out;
    std::u32string buffer;
    cs::suggest::diacritic_variants(U"ae", {U"á", U"éě"}, 4, buffer, out);
    std::vector<std::pair<std::string, uint32_t>> want = {
        {"aé", 4}, {"aě", 4}, {"áe", 4}, {"áé", 8}, {"áě", 8}};
    EXPECT_EQ(out, want);
    EXPECT_EQ(cs::suggest::related_chars(U'a', {U"aá", U"áa", U"xy"}), U"áá");

    std::u32string word(30, U'a');
    std::vector<std::u32string> alts(30, U"bcd");
    out.clear();
    cs::suggest::diacritic_variants(word, alts, 4, buffer, out);
    EXPECT_EQ(out.size(), 4096u);
    out.clear();
    cs::suggest::diacritic_variants(U"e", {U"E"}, 4, buffer, out);
    EXPECT_EQ(out.front().second, 7u); // ASCII for ASCII
    out.clear();
    cs::suggest::diacritic_variants(U"é", {U"eě"}, 4, buffer, out);
    EXPECT_EQ(out[0].second, 11u);
    EXPECT_EQ(out[1].second, 7u);
}

// The scan's distance counts half-edits: a letter of the same class (a MAP
// relative, a case difference) 1, any other edit 2, a swap of neighbours 2;
// past 4 every value is 5.
TEST(ScanDistanceTest, HalfEdits) {
    std::vector<uint32_t> scratch;
    // Each text beside its letters' classes (č folds to c, capitals to small).
    auto d = [&](std::u32string a, std::u32string fa, std::u32string b) {
        return staged::class_distance(a, fa, b, b, scratch);
    };
    EXPECT_EQ(d(U"kočka", U"kocka", U"kocka"), 1u);
    EXPECT_EQ(d(U"Kocka", U"kocka", U"kocka"), 1u);
    EXPECT_EQ(d(U"kozka", U"kozka", U"kocka"), 2u);
    EXPECT_EQ(d(U"kozla", U"kozla", U"kocka"), 4u);
    EXPECT_EQ(d(U"xozla", U"xozla", U"kocka"), 5u);
    EXPECT_EQ(d(U"kokca", U"kokca", U"kocka"), 2u);
    EXPECT_EQ(d(U"kocka", U"kocka", U"kocka"), 0u);
}

// The scan keeps the forms of stems that share letter pairs with the word at
// 20 + 3 per half-edit: a MAP relative costs one, a swap two; the word itself,
// stems of other first letters and forms too far are not kept.
TEST(ScanDistanceTest, TheScanKeepsNearFormsAtTheirCost) {
    AffixDict d = dict_from("MAP 1\nMAP tť\n",
                            "pracovať\nprcaovat\npracovat\nbracovat\npracovatelstvími\n");
    staged::Candidates pool("pracovat", d, staged::Check::Plain);
    cs::suggest::scan(pool, U"pracovat");
    std::map<std::string, uint32_t> kept;
    for (const auto& [text, entry] : pool.best())
        kept[text] = entry.cost;
    EXPECT_EQ(kept, (std::map<std::string, uint32_t>{{"pracovať", 23}, {"prcaovat", 26}}));
}

TEST(CzechSuggestTest, Limits) {
    AffixDict d = dict_from("TRY abc\n", "abc\n");
    EXPECT_TRUE(cs::suggest::suggest_in(d, "abd", 0).empty());
    EXPECT_TRUE(cs::suggest::suggest_in(d, "   ", 5).empty());
    EXPECT_TRUE(cs::suggest::suggest_in(d, std::string(41, 'a'), 5).empty());
    EXPECT_TRUE(cs::suggest::suggest_in(d, "ab d", 5).empty());
    EXPECT_TRUE(cs::suggest::suggest_in(AffixDict(), "abd", 5).empty());
    EXPECT_EQ(cs::suggest::suggest_in(d, "  abd ", 5), V{"abc"});
    EXPECT_NO_FATAL_FAILURE(cs::suggest::suggest_in(d, std::string(40, 'a'), 5));
}

TEST(CzechSuggestTest, CaseAndRecasing) {
    AffixDict d = dict_from("MAP 1\nMAP cč\n", "Praha\nkočka\n");
    EXPECT_EQ(cs::suggest::suggest_in(d, "praha", 3).front(), "Praha");
    EXPECT_FALSE(has(cs::suggest::suggest_in(d, "KOČKA", 3), "KOČKA"));
    EXPECT_EQ(cs::suggest::suggest_in(d, "Kocka", 3).front(), "Kočka");
    EXPECT_EQ(cs::suggest::suggest_in(d, "KOCKA", 3).front(), "KOČKA");
}

TEST(CzechSuggestTest, SplitsAndRanking) {
    AffixDict d = dict_from("", "a\npes\nPraha\n");
    EXPECT_EQ(cs::suggest::suggest_in(d, "apes", 3), (V{"pes", "a pes"})); // deletion 15, split 17
    EXPECT_EQ(cs::suggest::suggest_in(d, "apraha", 3), (V{"Praha", "a Praha"})); // 15 + 1, 17 + 1

    // Equal cost (deletion): the earlier first difference ranks first.
    AffixDict r = dict_from("", "bcd\nabd\n");
    EXPECT_EQ(cs::suggest::suggest_in(r, "abcd", 2), (V{"bcd", "abd"}));
}

TEST(CzechSuggestTest, AlphabetComesFromTry) {
    // Without TRY letters there are no substitutions; only the scan finds kolo.
    EXPECT_EQ(cs::suggest::suggest_in(dict_from("", "kolo\n"), "kolx", 3), V{"kolo"});
    AffixDict with_try = dict_from("TRY o\n", "kolo\n");
    EXPECT_EQ(cs::suggest::suggest_in(with_try, "kolx", 3).front(), "kolo");
    // Croatian falls back to its own alphabet.
    EXPECT_EQ(hr::suggest::suggest_in(dict_from("", "kolo\n"), "kolx", 3).front(), "kolo");
}

TEST(CzechSuggestTest, ScanFindsDistantStems) {
    AffixDict d = dict_from("SFX S Y 1\nSFX S 0 y .\n", "abcdefghij/S\n");
    // Two letters off: no single edit reaches it, the scan does (cost 32).
    EXPECT_EQ(cs::suggest::suggest_in(d, "abcdxfghyj", 5), V{"abcdefghij"});
    EXPECT_TRUE(cs::suggest::suggest_in(d, "abcdxfgyyj", 5).empty()); // three letters off
    // Forms count too: two letters longer than the stem.
    EXPECT_EQ(cs::suggest::suggest_in(d, "abcdefghijyy", 5).front(), "abcdefghijy");
}

TEST(CroatianItalianSuggestTest, SplitRules) {
    AffixDict hr = dict_from("", "u\nkuci\nje\ndobro\n");
    EXPECT_EQ(hr::suggest::suggest_in(hr, "ukuci", 3).front(), "u kuci");
    EXPECT_EQ(hr::suggest::suggest_in(hr, "dobroje", 3).front(), "dobro je");
    AffixDict it = dict_from("", "ab\ncd\n");
    EXPECT_FALSE(
        has(it::suggest::suggest_in(it, "abcd", 3), "ab cd")); // parts too short, not listed
    EXPECT_TRUE(has(cs::suggest::suggest_in(it, "abcd", 3), "ab cd"));
}

TEST(SpanishSuggestTest, VoseoCandidateFirstForUruguay) {
    if (es::dictionary(ProofLang::EsUy)->stem_count() == 0)
        GTEST_SKIP() << "no Spanish dictionary installed";
    // The dictionary lacks podés; only the Uruguayan voseo step offers it.
    V uy = suggest_in("Podes", 5, ProofLang::EsUy);
    ASSERT_FALSE(uy.empty());
    EXPECT_EQ(uy.front(), "Podés");
    EXPECT_FALSE(has(suggest_in("Podes", 5, ProofLang::Es), "Podés"));
}

TEST(CzechSuggestTest, RealDictionary) {
    if (cs::dictionary()->stem_count() == 0)
        GTEST_SKIP() << "no Czech dictionary installed";
    V s = suggest_in("kocka", 5, ProofLang::Cs);
    EXPECT_TRUE(has(s, "kočka"));
    EXPECT_LE(s.size(), 5u);
    EXPECT_TRUE(has(suggest_in("Prazsky", 5, ProofLang::Cs), "Pražský"));
}

} // namespace
} // namespace scribola_proof
