/*
 * Checks the Russian word checker and the generator of inflected forms for words added beside the
 * dictionary. The word tests run against small dictionaries built in memory, so the results do not
 * depend on an installed one. The generator takes a word and a tag that names its paradigm and
 * returns the forms in a fixed order, which the tests pin down by index.
 */
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "support.hpp"

#include "scribola_proof/grammar.hpp"
#include "scribola_proof/languages.hpp"

namespace scribola_proof::ru {
namespace {

// Built at the first call and shared afterwards, so tests must only read it. It holds ёлка but not
// елка, and елки but not ёлки, which lets the cases try the ё and е exchange in both directions.
const AffixDict& fixture() {
    static const AffixDict d =
        AffixDict::from_hunspell(
            "",
            "ёлка\nелки\nкто\nрусский\nсевер\nзападный\nприбыль\nзаметный\nпровод\n"
            "вода\nвод\nбыстрый\nделать\nдом\n",
            {})
            .value();
    return d;
}

// Many accepted words are not in the fixture and pass by a rule: сделать is a prefix on делать,
// and водопровод joins вод and провод with о. быстроходный fails because its second half is not
// listed, and five joined кто fail although each is a word. Short capitals such as НАТО pass
// unlisted while ДЛИННОЕСЛОВО does not, and Яндексе needs its capital.
TEST(RussianWordTest, Cases) {
    struct Case {
        const char* word;
        bool ok;
    } cases[] = {
        {"НАТО", true},
        {"iPhone", true},
        {"елка", true},
        {"ёлки", true},
        {"кто-нибудь", true},
        {"по-русски", true},
        {"северо-западный", true},
        {"кто-кто-кто-кто-кто", false},
        {"сверхприбыль", true},
        {"незаметный", true},
        {"водопровод", true},
        {"сделать", true},
        {"домик", false},
        {"абвгде", false},
        {"маркетплейсами", true},
        {"Яндексе", true},
        {"яндексе", false},
        {"42", true},
        {"—", true},
        {"ДЛИННОЕСЛОВО", false},
        {"ВКонтакте", true},
        {"«дом»", true},
        {"кто-то-нибудь", true},
        {"быстроходный", false},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(is_correct_with(fixture(), c.word), c.ok) << c.word;
    }
}

// With no stems there is nothing to judge by, so a missing dictionary does not turn every word
// into a mistake.
TEST(RussianWordTest, EmptyDictionaryAcceptsEverything) {
    EXPECT_TRUE(is_correct_with(AffixDict(), "абвгде"));
}

// The number of е in the word limits the search. Four give at most 16 spellings, and the match
// here changes two of them; five are not tried, even though one change would reach the listed
// word.
TEST(RussianWordTest, FiveLettersEAreNotTriedAsYo) {
    AffixDict d = dict_from("", "ёееее\n");
    EXPECT_FALSE(is_correct_with(d, "еееее"));
    AffixDict d4 = dict_from("", "ёеёе\n");
    EXPECT_TRUE(is_correct_with(d4, "ееее"));
}

TEST(RussianExtraFormsTest, Paradigms) {
    using V = std::vector<std::string>;
    EXPECT_EQ(extra::forms("юрлицо", "no"), (V{"юрлицо", "юрлица", "юрлицу", "юрлицом", "юрлице",
                                               "юрлиц", "юрлицам", "юрлицами", "юрлицах"}));
    // An unknown tag is no error: the word comes back as its only form.
    EXPECT_EQ(extra::forms("окно", "xyz"), V{"окно"});
    EXPECT_EQ(extra::forms("бонусный", "adj").size(), 12u);
    EXPECT_EQ(extra::forms("бонусный", "adj").back(), "бонусный");
    EXPECT_EQ(extra::forms("газоиспользующий", "adj")[1], "газоиспользующего");
    // The letter before ий picks the endings: н gives the soft синяя, while х gives the hard
    // тихая. Index 5 is the feminine form in both.
    EXPECT_EQ(extra::forms("синий", "adj")[5], "синяя");
    EXPECT_EQ(extra::forms("тихий", "adj")[5], "тихая");
    // A tag that starts with = lists the forms itself, and the word is added after them.
    EXPECT_EQ(extra::forms("а", "= б в"), (V{"б", "в", "а"}));
    auto m = extra::forms("лайк", "m");
    EXPECT_NE(std::find(m.begin(), m.end(), "лайками"), m.end());
    EXPECT_NE(std::find(m.begin(), m.end(), "лайки"), m.end());
    // The ending овать gives way to ует in the present but stays in the past participle, so both
    // stems are covered.
    auto v = extra::forms("модерировать", "ovat");
    EXPECT_NE(std::find(v.begin(), v.end(), "модерирует"), v.end());
    EXPECT_NE(std::find(v.begin(), v.end(), "модерированного"), v.end());
}

TEST(RussianExtraFormsTest, EveryTagInItsOrder) {
    using V = std::vector<std::string>;
    auto has = [](const V& v, const char* f) { return std::find(v.begin(), v.end(), f) != v.end(); };
    EXPECT_EQ(extra::forms("маркетплейс", "m"),
              (V{"маркетплейс", "маркетплейса", "маркетплейсу", "маркетплейсом", "маркетплейсе",
                 "маркетплейсы", "маркетплейсов", "маркетплейсам", "маркетплейсами",
                 "маркетплейсах"}));
    EXPECT_TRUE(has(extra::forms("кешбэк", "m"), "кешбэки"));
    // After ж the plural is гаражи and гаражей, at the same indexes as in the regular list. The
    // extra гаражем goes after the ten regular forms, which makes eleven and leaves the indexes
    // alone.
    V hush = extra::forms("гараж", "m");
    EXPECT_EQ(hush[5], "гаражи");
    EXPECT_EQ(hush[6], "гаражей");
    EXPECT_EQ(hush.back(), "гаражем");
    EXPECT_EQ(hush.size(), 11u);

    V f = extra::forms("инфографика", "f");
    EXPECT_EQ(f, (V{"инфографика", "инфографики", "инфографике", "инфографику", "инфографикой",
                    "инфографикою", "инфографик", "инфографикам", "инфографиками",
                    "инфографиках"}));
    EXPECT_EQ(extra::forms("пицца", "f").back(), "пиццею");
    EXPECT_EQ(extra::forms("юрлицо", "no")[5], "юрлиц");
    // The word lacks the final о that this tag replaces, so it comes back alone and no ending is
    // cut off. The fia tag treats стратегий the same way.
    EXPECT_EQ(extra::forms("юрлиц", "no"), V{"юрлиц"});
    EXPECT_EQ(extra::forms("мышь", "fs"),
              (V{"мышь", "мыши", "мышью", "мышей", "мышям", "мышями", "мышях"}));
    EXPECT_EQ(extra::forms("стратегия", "fia")[4], "стратегиею");
    EXPECT_EQ(extra::forms("стратегий", "fia"), V{"стратегий"});
    EXPECT_EQ(extra::forms("xyz", "xyz"), V{"xyz"});

    // After щ the endings mix: его and ее have е where бонусный would have о, but the feminine
    // keeps ая.
    V h = extra::forms("газоиспользующий", "adj");
    EXPECT_EQ(h[1], "газоиспользующего");
    EXPECT_EQ(h[5], "газоиспользующая");
    EXPECT_EQ(h[8], "газоиспользующее");

    V v = extra::forms("колеровать", "ovat");
    EXPECT_EQ(v[0], "колеровать");
    EXPECT_EQ(v[26], "колеровавшись");
    EXPECT_EQ(v[27], "колеруемого"); // the declined participles follow the 27 verb forms
    for (const char* form : {"колеруемый", "колерованный", "колерующий", "колеровавший",
                             "колерующийся", "колеровавшийся", "колерующегося"})
        EXPECT_TRUE(has(v, form)) << form;
    EXPECT_EQ(V(v.end() - 4, v.end()), (V{"колерован", "колерована", "колеровано", "колерованы"}));
    // Every form of the reflexive participles keeps ся at the end.
    size_t reflexive = 0;
    // Adds one for each form that has ся somewhere but does not end in it, as when a case ending
    // is put after ся instead of before it.
    for (const std::string& form : v)
        reflexive += form.find("ся") != std::string::npos && !form.ends_with("ся");
    EXPECT_EQ(reflexive, 0u);

    // A space after = is optional, and tabs or doubled spaces separate forms without producing
    // empty ones.
    EXPECT_EQ(extra::forms("а", "=б\tв  г"), (V{"б", "в", "г", "а"}));
}

} // namespace
} // namespace scribola_proof::ru
