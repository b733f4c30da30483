// Folding, words, the typed query, its match expression and highlighting.
#include "core_search/fold.hpp"
#include "core_search/index.hpp"
#include "core_search/query.hpp"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace core_search;
using query::Phrase;
using query::Query;
using query::Word;

TEST(SearchFold, Fold) {
    // Folding can change the length: one ligature becomes two letters, one Hangul syllable three,
    // so an offset into folded text does not fit the source text. Letters without a decomposition
    // keep their form, which is why "ø ß" comes back as it went in.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"ŘEŘICHA", "rericha"},
        {"Příliš žluťoučký", "prilis zlutoucky"},
        {"\u01C4", "dz"},      // Ǆ
        {"\u0130", "i"},       // İ: the dot becomes a mark and goes
        {"\uFB01", "fi"},      // the ligature
        {"\u216B", "xii"},     // Roman twelve
        {"\uFF21", "a"},       // full-width A
        {"ø ß", "ø ß"},        // no decomposition
        {"\uD55C", "\u1112\u1161\u11AB"}, // a Hangul syllable decomposes
        {"MiXeD 42", "mixed 42"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(fold::fold(in), out) << in;
}

TEST(SearchFold, Words) {
    using W = fold::Word;
    // Offsets count bytes and the end is exclusive: two spaces put "Hello" at 2 to 7, then the
    // comma and a space put "world" at 9 to 14.
    EXPECT_EQ(fold::words("  Hello, world!  "), (std::vector<W>{{2, 7, "Hello"}, {9, 14, "world"}}));
    EXPECT_TRUE(fold::words("...").empty());
    EXPECT_EQ(fold::words("příliš žluťoučký"), (std::vector<W>{{0, 9, "příliš"}, {10, 23, "žluťoučký"}}) /* ř, í, š: two bytes each */);
    // An apostrophe, a dot or an underscore with letters or digits on both sides does not part a
    // word.
    const std::vector<std::string> one_each = {"don't", "e.g", "3.14", "a_b"};
    for (const std::string& w : one_each)
        EXPECT_EQ(fold::words(w).size(), 1u) << w;
    // The plain boundary rules, with no dictionary and no tailoring: an
    // ideograph, a hiragana or a Thai letter (with its marks) is a word of its
    // own, a katakana run is one word, "@" parts words and ":" joins letters.
    struct Case {
        const char* text;
        std::vector<std::string_view> words;
    } scripts[] = {
        {"日本語の", {"日", "本", "語", "の"}},
        {"สวัสดี", {"ส", "วั", "ส", "ดี"}},
        {"カタカナ", {"カタカナ"}},
        {"jana@firma.cz", {"jana", "firma.cz"}},
        {"Od:Ábc", {"Od:Ábc"}},
    };
    for (const auto& c : scripts) {
        // Offsets are left out here; only the cut between words is compared.
        std::vector<std::string_view> got;
        for (const auto& w : fold::words(c.text))
            got.push_back(w.text);
        EXPECT_EQ(got, c.words) << c.text;
    }
}

// A query of plain terms alone, with the list of field terms left empty.
Query words_of(std::vector<query::Term> terms) { return Query{std::move(terms), {}}; }

TEST(SearchQuery, Parse) {
    // Quotes make a Phrase even when unclosed, and one without words vanishes. Signs such as "+"
    // and "*" drop out without splitting, so "a+b" gives "ab". A name before ":" is folded ("ÓD"
    // to "od") and takes the next term even across a space, while searched words keep case and
    // accents. Digits are no field name, so "2024:x" is the word "2024x".
    const std::pair<const char*, Query> cases[] = {
        {"", {}},
        {"   ", {}},
        {"***", {}},
        {"faktura", words_of({Word{"faktura"}})},
        {"faktura**", words_of({Word{"faktura"}})},
        {"(faktura)", words_of({Word{"faktura"}})},
        {"a+b a*b", words_of({Word{"ab"}, Word{"ab"}})},
        {"Jan.Novák@x.cz", words_of({Word{"Jan.Novák@x.cz"}})},
        {"\"velká faktura\"", words_of({Phrase{{"velká", "faktura"}}})},
        {"\"nezavřená věta", words_of({Phrase{{"nezavřená", "věta"}}})},
        {"\"...\" x", words_of({Word{"x"}})},
        {"2024:x", words_of({Word{"2024x"}})},
        {"od:", {}},
        {"od: abc", Query{{}, {{"od", Word{"abc"}}}}},
        {"ÓD:abc", Query{{}, {{"od", Word{"abc"}}}}},
        {"a b:c", Query{{Word{"a"}}, {{"b", Word{"c"}}}}},
        {"http://x", Query{{}, {{"http", Word{"x"}}}}},
        {"komu:\"Jan Novák\" z", Query{{Word{"z"}}, {{"komu", Phrase{{"Jan", "Novák"}}}}}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Query::parse(text), expected) << text;
}

TEST(SearchQuery, Expression) {
    // Building an expression needs only the column names, so no pool is given.
    auto index = index::Index::make("mail_text", {"subject", "sender", "recipients", "body", "files"}, nullptr);
    ASSERT_TRUE(index.ok());
    const index::Field fields[] = {{"od", "sender"}, {"komu", "recipients"}, {"predmet", "subject"},
                                   {"priloha", "files"}, {"kde", "nowhere"}};
    // A word becomes a quoted prefix match, a phrase stays exact. The quotes keep NOT, OR and NEAR
    // from being read as FTS5 operators. Plain terms come before field terms whatever the typed
    // order, and an unknown field name is dropped while its word is still searched everywhere.
    const std::pair<const char*, const char*> cases[] = {
        {"faktura", "\"faktura\"*"},
        {"ab.cd", "\"ab cd\"*"},
        {"\"velká faktura\"", "\"velká faktura\""},
        {"od:abc", "sender : \"abc\"*"},
        {"Předmět:zpráva", "subject : \"zpráva\"*"},
        {"xyz:abc", "\"abc\"*"},
        {"kde:abc", "\"abc\"*"}, // a column the index lacks
        {"od:a x \"y z\"", "\"x\"* \"y z\" sender : \"a\"*"},
        {"NOT OR NEAR(", "\"NOT\"* \"OR\"* \"NEAR\"*"},
        {"-- @", ""},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(index->expression(Query::parse(text), fields).value_or(""), expected) << text;
    // The table above cannot tell a missing expression from an empty one, because value_or turns
    // both into ""; this checks that an empty query gives none.
    EXPECT_FALSE(index->expression(Query::parse(""), fields));
}

TEST(SearchFold, Highlight) {
    using R = std::vector<std::pair<std::size_t, std::size_t>>;
    // A typed word marks the whole word it begins, not just the typed letters: "fakt" marks bytes
    // 0 to 7.
    EXPECT_EQ(fold::highlight("Faktura a faktury", Query::parse("fakt")), (R{{0, 7}, {10, 17}}));
    // A quoted word has to match in full, so "faktury" stays unmarked.
    EXPECT_EQ(fold::highlight("Faktura a faktury", Query::parse("\"faktura\"")), (R{{0, 7}}));
    EXPECT_EQ(fold::highlight("Faktura a faktury", Query::parse("")), R{});
    // The field's term is marked, its name is not; "Á" takes two bytes, hence 4 to 8.
    EXPECT_EQ(fold::highlight("Od: Ábc", Query::parse("od:abc")), (R{{4, 8}}));
    // Words of a phrase are marked one by one wherever they occur, so the first "velká" counts
    // although "malá" does not precede it.
    EXPECT_EQ(fold::highlight("velká, malá; velká", Query::parse("\"malá velká\"")), (R{{0, 6}, {8, 13}, {15, 21}}));
}

TEST(SearchIndex, NamesItRefuses) {
    // "id" and "tags" are refused because the index has columns of its own by those names. The
    // message lists the columns as quoted strings, with a quote or backslash inside them escaped.
    struct Case {
        std::string table, column, error;
    } cases[] = {
        {"Mail", "body", R"(Mail cannot be an index of ["subject", "body"])"},
        {"", "body", R"( cannot be an index of ["subject", "body"])"},
        {"mail", "id", R"(mail cannot be an index of ["subject", "id"])"},
        {"mail", "tags", R"(mail cannot be an index of ["subject", "tags"])"},
        {"mail", "bo-dy", R"(mail cannot be an index of ["subject", "bo-dy"])"},
        {"mail", "", R"(mail cannot be an index of ["subject", ""])"},
        {"mail", "a\"b\\", R"(mail cannot be an index of ["subject", "a\"b\\"])"},
    };
    for (const Case& c : cases) {
        auto made = index::Index::make(c.table, {"subject", c.column}, nullptr);
        // Stops the test here, since error() is only meaningful on a refused index.
        ASSERT_FALSE(made.ok()) << c.table << " " << c.column;
        EXPECT_EQ(made.error(), c.error);
    }
}

} // namespace
