/*
 * Tries each language's own word rules on short word lists given in the test, so a wrong verdict
 * points at the rule and not at an installed dictionary. The last test alone reads the machine's
 * dictionaries, and it skips its remaining checks when the Czech one has no stems.
 */
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "scribola_proof/affix.hpp"
#include "scribola_proof/grammar.hpp"
#include "scribola_proof/languages.hpp"
#include "scribola_proof/proof.hpp"
#include "support.hpp"

namespace scribola_proof {
namespace {

TEST(PolishWordTest, InflectedForeignNames) {
    // With kot as the only stem, Kennedy'ego and Joyce'owi can pass only through the rule for a
    // capitalised name, an apostrophe and an ending. The rejected rows each break one part of it:
    // the capital, the length of the name, the ending, or the kind of apostrophe.
    AffixDict d = dict_from("", "kot\n");
    struct Case {
        const char* word;
        bool ok;
    } cases[] = {{"kot", true},         {"Kot", true},        {"Kennedy'ego", true},
                 {"Kennedy'ach", true}, {"Joyce'owi", true},  {"kennedy'ego", false},
                 {"K'ego", false},      {"Kennedy'x", false}, {"Kennedy’ego", false},
                 {"Kennedy'", false},   {"'ego", false}};
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(pl::is_correct_with(d, c.word), c.ok) << c.word;
    }
}

TEST(SpanishWordTest, VoseoOnlyForUruguay) {
    // ir is listed so that the rejection of ís below cannot come from a missing stem.
    AffixDict d = dict_from("", "tener\nsentar\ndecir\nir\n");
    EXPECT_TRUE(es::is_correct_with(d, "tener", ProofLang::Es));
    EXPECT_FALSE(es::is_correct_with(d, "tenés", ProofLang::Es419));
    EXPECT_TRUE(es::is_correct_with(d, "tenés", ProofLang::EsUy));
    EXPECT_TRUE(es::is_correct_with(d, "sentate", ProofLang::EsUy));
    EXPECT_TRUE(es::is_correct_with(d, "decímelo", ProofLang::EsUy));
    EXPECT_FALSE(
        es::is_correct_with(d, "ís", ProofLang::EsUy)); // "ir" is shorter than 4 characters
}

TEST(SpanishWordTest, VoseoInfinitives) {
    using V = std::vector<std::string>;
    EXPECT_EQ(es::voseo::infinitives("tenés"), (V{"tener"}));
    EXPECT_EQ(es::voseo::infinitives("cantá"), (V{"cantar"}));
    // An ending in í gives two candidates, and their order is part of what is compared.
    EXPECT_EQ(es::voseo::infinitives("viví"), (V{"vivir", "vivír"}));
    EXPECT_EQ(es::voseo::infinitives("casa"), V{});
}

TEST(ItalianHelpersTest, QualApostrophe) {
    EXPECT_EQ(qual_apostrophe("qual'è"), "qual è");
    // The typographic apostrophe counts here, unlike in the Polish names above, and the capital is
    // kept.
    EXPECT_EQ(qual_apostrophe("Qual’era"), "Qual era");
    EXPECT_EQ(qual_apostrophe("qual'erano"), std::nullopt);
    EXPECT_EQ(qual_apostrophe("quale"), std::nullopt);
}

TEST(LanguageDictionariesTest, LoadOnceAndShare) {
    DictHandle a = cs::dictionary();
    DictHandle b = cs::dictionary();
    EXPECT_EQ(a, b);
    if (a->stem_count() == 0)
        GTEST_SKIP() << "no Czech dictionary installed";
    EXPECT_EQ(cs::installed_path()->filename(), "cs_CZ.dic");
    auto listed = installed_dictionaries();
    // This must stop the test on failure, since the loop below indexes twelve entries.
    ASSERT_EQ(listed.size(), 12u);
    ProofLang order[] = {ProofLang::Pl, ProofLang::Pt,   ProofLang::It,    ProofLang::Hr,
                         ProofLang::Tr, ProofLang::Ru,   ProofLang::Cs,    ProofLang::Id,
                         ProofLang::Es, ProofLang::EsMx, ProofLang::Es419, ProofLang::EsUy};
    for (size_t i = 0; i < 12; ++i)
        EXPECT_EQ(listed[i].first, order[i]);
    EXPECT_EQ(listed[6].second, cs::installed_path());
}

} // namespace
} // namespace scribola_proof
