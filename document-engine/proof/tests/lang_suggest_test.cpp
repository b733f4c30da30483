// The Polish, Portuguese, Russian and Turkish suggesters on small
// dictionaries that show each stage, and on the installed ones.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "scribola_proof/languages.hpp"
#include "scribola_proof/proof.hpp"
#include "scribola_proof/suggest.hpp"
#include "scribola_proof/tr.hpp"
#include "support.hpp"

namespace scribola_proof {
namespace {

using V = std::vector<std::string>;

TEST(StagedSuggestTest, RefusedInput) {
    AffixDict d = dict_from("TRY ab\n", "ab\naaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n");
    using Fn = std::vector<std::string> (*)(const AffixDict&, std::string_view, size_t);
    for (Fn f : {Fn(pl::suggest::suggest_in), Fn(pt::suggest::suggest_in),
                 Fn(ru::suggest::suggest_in)}) {
        EXPECT_TRUE(f(d, "abb", 0).empty());
        EXPECT_TRUE(f(d, " \t ", 5).empty());
        EXPECT_TRUE(f(d, "ab b", 5).empty());
        EXPECT_TRUE(f(d, std::string(41, 'a'), 5).empty());
        EXPECT_TRUE(f(AffixDict(), "abb", 5).empty());
        EXPECT_EQ(f(d, std::string(39, 'a') + "b", 1), V{std::string(40, 'a')});
        EXPECT_EQ(f(d, " abb ", 5), V{"ab"});
    }
}

TEST(StagedSuggestTest, CaseFormsAreLookedUpAsSpelt) {
    // A capital is proposed for a typed lower-case word only when the
    // dictionary holds the word so spelt (a name), not for every known word.
    AffixDict lower = dict_from("", "dom\nдом\n");
    AffixDict names = dict_from("", "Dom\nДом\n");
    using Fn = std::vector<std::string> (*)(const AffixDict&, std::string_view, size_t);
    struct Case {
        Fn suggest;
        const AffixDict* dict;
        const char* typed;
        const char* capitalized;
        bool proposed;
    };
    const Case cases[] = {
        {pl::suggest::suggest_in, &lower, "dom", "Dom", false},
        {pt::suggest::suggest_in, &lower, "dom", "Dom", false},
        {ru::suggest::suggest_in, &lower, "дом", "Дом", false},
        {cs::suggest::suggest_in, &lower, "dom", "Dom", false},
        {pl::suggest::suggest_in, &names, "dom", "Dom", true},
        {pt::suggest::suggest_in, &names, "dom", "Dom", true},
        {ru::suggest::suggest_in, &names, "дом", "Дом", true},
        {cs::suggest::suggest_in, &names, "dom", "Dom", true},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        V got = c.suggest(*c.dict, c.typed, 3);
        if (c.proposed) {
            ASSERT_FALSE(got.empty());
            EXPECT_EQ(got.front(), c.capitalized);
        } else {
            EXPECT_FALSE(has(got, c.capitalized));
        }
    }
}

TEST(PolishSuggestTest, StagesAndCosts) {
    AffixDict d = dict_from("TRY abdgiklmoóprstwzżół\nMAP 3\nMAP zż\nMAP oó\nMAP lł\n",
                            "w\ndomu\ndaj\nmi\nkot\npies\nogród\nogró\nodra\ntra\nżółw\nzol\n"
                            "Warszawie\n");
    struct Case {
        const char* typed;
        V want;
    };
    const Case cases[] = {
        {"wdomu", {"w domu", "domu"}},    // a split word and a tail of 3 letters (12)
        {"dajmi", {"daj mi", "daj"}},     // a head of 3 letters and a follower word (12)
        {"kotpies", {"kot pies"}},        // two parts of 3 letters (18)
        {"ogrót", {"ogród", "ogró"}},     // the final t -> d costs 3, a deletion 15
        {"otra", {"tra", "odra"}},        // inside the word t -> d is 16, behind a deletion
        {"zolw", {"żółw", "zol"}},        // three diacritics added (12) before a deletion
        {"Ogrót", {"Ogród", "Ogró"}},
        {"OGRÓT", {"OGRÓD", "OGRÓ"}},
        {"wwarszawie", {"w Warszawie", "Warszawie"}}, // a proper noun comes back capitalized
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(pl::suggest::suggest_in(d, c.typed, 5), c.want) << c.typed;
    }
}

TEST(PolishSuggestTest, TiesKeepTheOrderFoundWherePortugueseLooksAtTheFirstDifference) {
    // Deleting the fourth letter, inserting after the first, inserting at the end.
    AffixDict d = dict_from("TRY x\n", "abce\naxbcde\nabcdex\n");
    EXPECT_EQ(pl::suggest::suggest_in(d, "abcde", 5), (V{"abce", "axbcde", "abcdex"}));
    EXPECT_EQ(pt::suggest::suggest_in(d, "abcde", 5), (V{"axbcde", "abce", "abcdex"}));
}

TEST(PortugueseSuggestTest, TablesAndMap) {
    AffixDict d = dict_from("TRY aeiourst\nMAP 2\nMAP cç\nMAP aã\n",
                            "de\nrepente\ndizer\nlhe\nação\nparto\nparte\n");
    struct Case {
        const char* typed;
        const char* first;
    };
    const Case cases[] = {{"derepente", "de repente"}, {"dizerlhe", "dizer lhe"}, {"acao", "ação"}};
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        V got = pt::suggest::suggest_in(d, c.typed, 3);
        ASSERT_FALSE(got.empty()) << c.typed;
        EXPECT_EQ(got.front(), c.first);
    }
    // No cheap final letter: both replacements cost 16, the earlier find first.
    EXPECT_EQ(pt::suggest::suggest_in(d, "partx", 3), (V{"parte", "parto"}));
}

TEST(RussianSuggestTest, StagesAndFirstOffers) {
    AffixDict d = dict_from("", "жизнь\nсчастье\nв\nдоме\nкак\nбы\nпо\nделать\nёжик\n");
    struct Case {
        const char* typed;
        const char* first;
    };
    const Case cases[] = {
        {"жызнь", "жизнь"},   {"ЖЫЗНЬ", "ЖИЗНЬ"}, {"Щастье", "Счастье"},
        {"какбы", "как бы"}, {"ежик", "ёжик"},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        V got = ru::suggest::suggest_in(d, c.typed, 3);
        ASSERT_FALSE(got.empty()) << c.typed;
        EXPECT_EQ(got.front(), c.first) << c.typed;
    }
    // A one-letter preposition split off costs 17, behind the deletion (15).
    EXPECT_EQ(ru::suggest::suggest_in(d, "вдоме", 2), (V{"доме", "в доме"}));
    EXPECT_FALSE(has(ru::suggest::suggest_in(d, "поделать", 5), "по делать"));
    // An all-capitals proper name gets no case-only suggestion of itself.
    AffixDict names = dict_from("", "Москва\n");
    EXPECT_FALSE(has(ru::suggest::suggest_in(names, "МОСКВА", 5), "МОСКВА"));
}

TEST(RussianSuggestTest, SoundClassesAndScan) {
    EXPECT_EQ(ru::suggest::sound_class(U'Ё'), U'е');
    EXPECT_EQ(ru::suggest::sound_class(U'И'), U'е');
    EXPECT_EQ(ru::suggest::sound_class(U'Ы'), U'ы');
    EXPECT_EQ(ru::suggest::sound_class(U'Q'), U'q');
    EXPECT_EQ(ru::suggest::confusable_letters(U'е'), U"иэяё");
    EXPECT_EQ(ru::suggest::confusable_letters(U'и'), U"еыя");
    EXPECT_EQ(ru::suggest::confusable_letters(U'щ'), U"");

    std::vector<std::pair<std::string, uint32_t>> out;
    ru::suggest::letter_variants(U"ежик", {U"ё", U"", U"", U""}, out);
    EXPECT_EQ(out, (std::vector<std::pair<std::string, uint32_t>>{{"ёжик", 3}}));
    out.clear();
    ru::suggest::letter_variants(U"аб", {U"о", U"п"}, out);
    EXPECT_EQ(out.back(), (std::pair<std::string, uint32_t>{"оп", 14}));

    // Stems that sound alike rank by shared letter pairs; unrelated ones drop.
    AffixDict d = dict_from("", "молоко\nмолотый\nкошка\n");
    auto kept = ru::suggest::scan("малако", d);
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.front().second, "молоко");
    for (const auto& k : kept)
        EXPECT_NE(k.second, "кошка");
    EXPECT_TRUE(has(ru::suggest::suggest_in(d, "малакко", 5), "молоко"));
}

TEST(TurkishSuggestTest, StagesInOrder) {
    tr::TrDict d = tr::TrDict::from_hunspell("", "kuş\nküs\nküş\nev\nyalnız\nkitap\n");
    struct Case {
        const char* typed;
        V want;
    };
    const Case cases[] = {
        {"deyil", {"değil"}},
        {"Deyil", {"değil"}},          // table suggestions keep their own casing
        {"herşey", {"her şey"}},
        {"rastlantı", {"rastlantı"}},  // a row that maps a word to itself
        {"kus", {"kuş", "küs", "küş"}}, // later letters change first
        {"evde", {"ev de"}},
        {"KUS", {"KUŞ", "KÜS", "KÜŞ"}},
        {"kitpa", {"kitap"}},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(tr::suggest::suggest_with(d, c.typed, 5), c.want) << c.typed;
    }
    EXPECT_TRUE(tr::suggest::suggest_with(d, "", 5).empty());
    EXPECT_TRUE(tr::suggest::suggest_with(d, "kus", 0).empty());
    EXPECT_EQ(tr::suggest::suggest_with(d, "kus", 1), V{"kuş"});

    // Without a dictionary only the table, particle splits and the capital remain.
    tr::TrDict none;
    EXPECT_EQ(tr::suggest::suggest_with(none, "evde", 5), (V{"ev de", "Evde"}));
    EXPECT_EQ(tr::suggest::suggest_with(none, "ada", 5), V{"Ada"}); // "a" + "da" is too short
}

TEST(TurkishSuggestTest, Casing) {
    EXPECT_EQ(tr::grammar::turkish_capitalize("istanbul"), "İstanbul");
    EXPECT_EQ(tr::grammar::turkish_capitalize("ılık"), "Ilık");
    EXPECT_EQ(tr::grammar::turkish_capitalize(""), "");
    EXPECT_EQ(tr::suggest::match_case("İSTANBUL", "istanbul"), "ISTANBUL");
    EXPECT_EQ(tr::suggest::match_case("Istanbul", "istanbul"), "İstanbul");
    EXPECT_EQ(tr::suggest::match_case("ISTANBUL1", "istanbul"), "İstanbul");
    EXPECT_EQ(tr::suggest::match_case("istanbul", "istanbul"), "istanbul");
}

TEST(LanguageSuggestTest, InstalledDictionaries) {
    struct Case {
        ProofLang lang;
        const char* typed;
        const char* wanted;
    };
    const Case cases[] = {
        {ProofLang::Pl, "zolw", "żółw"},
        {ProofLang::Pt, "acao", "ação"},
        {ProofLang::Ru, "малоко", "молоко"},
        {ProofLang::Tr, "kitpa", "kitap"},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        V got = suggest_in(c.typed, 5, c.lang);
        if (got.empty())
            continue; // no dictionary of the language installed
        EXPECT_TRUE(has(got, c.wanted)) << c.typed;
        EXPECT_LE(got.size(), 5u);
    }
}

} // namespace
} // namespace scribola_proof
