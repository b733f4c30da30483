#include <gtest/gtest.h>

#include "support.hpp"

#include "scribola_proof/grammar.hpp"
#include "scribola_proof/languages.hpp"

namespace scribola_proof::ru {
namespace {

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
    for (const Case& c : cases)
        EXPECT_EQ(is_correct_with(fixture(), c.word), c.ok) << c.word;
}

TEST(RussianWordTest, EmptyDictionaryAcceptsEverything) {
    EXPECT_TRUE(is_correct_with(AffixDict(), "абвгде"));
}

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
    EXPECT_EQ(extra::forms("окно", "xyz"), V{"окно"});
    EXPECT_EQ(extra::forms("бонусный", "adj").size(), 12u);
    EXPECT_EQ(extra::forms("бонусный", "adj").back(), "бонусный");
    EXPECT_EQ(extra::forms("газоиспользующий", "adj")[1], "газоиспользующего");
    EXPECT_EQ(extra::forms("синий", "adj")[5], "синяя");
    EXPECT_EQ(extra::forms("тихий", "adj")[5], "тихая");
    EXPECT_EQ(extra::forms("а", "= б в"), (V{"б", "в", "а"}));
    auto m = extra::forms("лайк", "m");
    EXPECT_NE(std::find(m.begin(), m.end(), "лайками"), m.end());
    EXPECT_NE(std::find(m.begin(), m.end(), "лайки"), m.end());
    auto v = extra::forms("модерировать", "ovat");
    EXPECT_NE(std::find(v.begin(), v.end(), "модерирует"), v.end());
    EXPECT_NE(std::find(v.begin(), v.end(), "модерированного"), v.end());
}

} // namespace
} // namespace scribola_proof::ru
