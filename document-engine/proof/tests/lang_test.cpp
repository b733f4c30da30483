/*
 * Checks how language tags are read and how Vietnamese text is recognised. One group of tests maps
 * a loosely written tag to a supported proofing language, picks out its region, or rewrites it in
 * canonical form; these differ in how much they tolerate. The other judges single words by their
 * letters and marks, then whole texts by how many such words they hold.
 */
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "scribola_proof/lang.hpp"
#include "scribola_proof/vi.hpp"

namespace scribola_proof {
namespace {

using lang::from_tag;
using lang::normalize_tag;
using lang::region_subtag;

// A missing or blank tag falls back to US English, whereas a language that is present but unknown
// gives Unsupported. The language part must match a known code exactly, so "engl" is not read as
// "en". The region then picks the variant, and one without its own variant joins a group, as en_AU
// does with EnGb.
TEST(ProofLangTest, FromTagMapsTagsToLanguages) {
    struct Case {
        const char* tag;
        ProofLang want;
    } cases[] = {
        {"", ProofLang::EnUs},
        {"   ", ProofLang::EnUs},
        {"fr", ProofLang::Unsupported},
        {"fr-CA", ProofLang::Unsupported},
        {"e", ProofLang::Unsupported},
        {"engl", ProofLang::Unsupported},
        {"english", ProofLang::Unsupported},
        {"EN_gb", ProofLang::EnGb},
        {"en-GB-oxendict", ProofLang::EnGb},
        {"en-Latn-CA", ProofLang::EnCa},
        {"en-x-ca", ProofLang::EnUs},
        {"en_AU", ProofLang::EnGb},
        {"en-150", ProofLang::EnGb},
        {"en-US", ProofLang::EnUs},
        {"en-PH", ProofLang::EnUs},
        {"en_GB.UTF-8", ProofLang::EnGb},
        {"es", ProofLang::Es},
        {"es-ES", ProofLang::Es},
        {"es_MX", ProofLang::EsMx},
        {"es-419", ProofLang::Es419},
        {"es_CL", ProofLang::Es419},
        {"spa-US", ProofLang::Es419},
        {"es-UY", ProofLang::EsUy},
        {"es-AR", ProofLang::Es419},
        {"in", ProofLang::Id},
        {"ind", ProofLang::Id},
        {"cze", ProofLang::Cs},
        {"ces", ProofLang::Cs},
        {"cs-CZ", ProofLang::Cs},
        {"ger", ProofLang::De},
        {"deu", ProofLang::De},
        {" pt_BR ", ProofLang::Pt},
        {"tur", ProofLang::Tr},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(from_tag(c.tag), c.want) << c.tag;
    }
    EXPECT_EQ(from_tag(std::nullopt), ProofLang::EnUs);
}

// A script subtag is skipped, and a single-letter "x" ends the search because what follows is
// private use. The result keeps the caller's casing, so "gb" is not raised to "GB".
TEST(ProofLangTest, RegionSubtag) {
    EXPECT_EQ(region_subtag("sr-Latn-RS"), "RS");
    EXPECT_EQ(region_subtag("es_419"), "419");
    EXPECT_EQ(region_subtag("en-x-gb"), std::nullopt);
    EXPECT_EQ(region_subtag("en-gb"), "gb");
    EXPECT_EQ(region_subtag("en"), std::nullopt);
    EXPECT_EQ(region_subtag("en_GB@euro"), "GB");
}

// Language goes to lower case, script to title case and region to upper case, but everything after
// "x" is lower-cased. Unlike from_tag(), this refuses a charset suffix. Empty subtags and a
// nine-letter one are refused as well.
TEST(ProofLangTest, NormalizeTag) {
    struct Case {
        const char* in;
        std::optional<std::string> want;
    } cases[] = {
        {"en_us", "en-US"},
        {" zh_hant_tw ", "zh-Hant-TW"},
        {"ES-419", "es-419"},
        {"de-DE-x-Phonebk", "de-DE-x-phonebk"},
        {"X-Klingon", "x-klingon"},
        {"en_US.UTF-8", std::nullopt},
        {"e", std::nullopt},
        {"en--us", std::nullopt},
        {"abcdefghi-x", std::nullopt},
        {"pt-BR-", std::nullopt},
        {"čs", std::nullopt},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(normalize_tag(c.in), c.want) << c.in;
    }
    // Four subtags of 8 letters and three hyphens make 35.
    std::string tag35 = "abcdefgh-abcdefgh-abcdefgh-abcdefgh"; // 35 bytes
    EXPECT_TRUE(normalize_tag(tag35));
    EXPECT_FALSE(normalize_tag(tag35 + "a"));
}

// Only letters or marks typical of Vietnamese count. "Đà" is a Vietnamese word but fails, since
// neither letter is taken as proof by itself; likewise a single acute accent proves nothing, while
// a dot below does.
TEST(VietnameseTest, Words) {
    EXPECT_TRUE(vi::is_vietnamese_word("Tiếng"));
    EXPECT_TRUE(vi::is_vietnamese_word("Tie\u0302\u0301ng")); // decomposed: two marks in a row
    EXPECT_TRUE(vi::is_vietnamese_word("a\u0323"));
    EXPECT_FALSE(vi::is_vietnamese_word("café"));
    EXPECT_FALSE(vi::is_vietnamese_word("cafe\u0301"));
    EXPECT_FALSE(vi::is_vietnamese_word("Đà"));
    // Letters that share their first byte with Czech and Latin letters.
    for (const char* w : {"cũng", "Ĩ", "Ơn", "ư", "ỹ"})
        EXPECT_TRUE(vi::is_vietnamese_word(w)) << w;
    for (const char* w : {"žluťoučký", "Ďábel", "ƒ", "ĺ", "ḁ"})
        EXPECT_FALSE(vi::is_vietnamese_word(w)) << w;
}

// One hit among four words is too few, but one among two is enough. "Đà Nẵng" passes on its second
// word alone.
TEST(VietnameseTest, Texts) {
    EXPECT_FALSE(vi::looks_vietnamese(""));
    EXPECT_FALSE(vi::looks_vietnamese("... !!"));
    EXPECT_TRUE(vi::looks_vietnamese("phở"));
    EXPECT_TRUE(vi::looks_vietnamese("ăn phở đi"));
    EXPECT_FALSE(vi::looks_vietnamese("we ate phở today"));
    EXPECT_TRUE(vi::looks_vietnamese("Đà Nẵng"));
    EXPECT_TRUE(vi::looks_vietnamese("Tiếng Việt"));
    EXPECT_TRUE(vi::looks_vietnamese("Hà-Nội")); // the hyphen splits: two words, one Vietnamese
    // Two hits plus ten single letters make twelve words, which still passes; a thirteenth word
    // tips it. Two hits therefore carry a longer text than one hit does, as one among four already
    // failed.
    std::string twelve = "phở phở a b c d e f g h i j";
    EXPECT_TRUE(vi::looks_vietnamese(twelve));
    EXPECT_FALSE(vi::looks_vietnamese(twelve + " k"));
}

} // namespace
} // namespace scribola_proof
