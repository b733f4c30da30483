#include <gtest/gtest.h>

#include "richtext_model/plain.hpp"
#include "richtext_model/spell.hpp"
#include "rt_fixtures.hpp"

using namespace richtext_model;
using namespace rtfx;
namespace fm = scribola_formats::model;

TEST(PlainWrite, LinesPrefixesAndNumbers) {
    auto w = [](std::vector<fm::FBlock> b) { return plain::write(doc_of(std::move(b))); };
    EXPECT_EQ(w({text("")}), "");
    EXPECT_EQ(w({text(""), text("")}), "\n");
    EXPECT_EQ(w({item("a", true, 0, 0), item("b", true, 0, 0), item("c", true, 0, 0)}),
              "1. a\n2. b\n3. c");
    EXPECT_EQ(w({item("a", true, 0, 5)}), "5. a");
    EXPECT_EQ(w({item("a", true, 0), item("b", true, 1), item("c", true, 1), item("d", true, 0),
                 item("e", true, 1)}),
              "1. a\n  1. b\n  2. c\n2. d\n  1. e");
    EXPECT_EQ(w({item("a", true), text("p"), item("b", true)}), "1. a\np\n1. b");
    EXPECT_EQ(w({item("a", true), item("x", false), item("b", true)}), "1. a\n• x\n2. b");
    EXPECT_EQ(w({item("a", false, 2)}), "    • a");
    EXPECT_EQ(w({kind(item("q", true), fm::ParaKind::Quote)}), "> 1. q");
    EXPECT_EQ(w({text("a\nb")}), "a\nb");
}

TEST(PlainWrite, TablesAndMentions) {
    fm::FTable t;
    t.rows.resize(1);
    fm::Cell a, b, covered, c;
    a.blocks.emplace_back(text("a"));
    b.blocks.emplace_back(text("x"));
    b.blocks.emplace_back(text("y"));
    covered.covered = true;
    c.blocks.emplace_back(text("c"));
    t.rows[0] = {a, b, covered, c};
    EXPECT_EQ(plain::write(doc_of({t, text("end")})), "a\tx y\tc\nend");
    EXPECT_EQ(plain::write(with_mention("Hi ", "42", "Designer")), "Hi @Designer");
}

TEST(SpellCheck, CzechRanges) {
    std::string text = "Dobrý den, xqzvbnk světe";
    auto ranges = spell::check(text);
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(text.substr(ranges[0].first, ranges[0].second - ranges[0].first), "xqzvbnk");
    EXPECT_TRUE(spell::check("Dobrý den").empty());
    // A range over an object's placeholder is not marked.
    std::string with_obj = std::string("Dobrý xq") + "\xEF\xBF\xBC" + "zv den";
    for (auto [s, e] : spell::check(with_obj))
        EXPECT_EQ(with_obj.substr(s, e - s).find("\xEF\xBF\xBC"), std::string::npos);
}
