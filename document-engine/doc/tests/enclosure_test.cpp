/*
 * Tests enclosed characters, which are held as EQ field instructions that overstrike a text with a
 * shape symbol. Tables of rows drive the reading and fitting checks, while the writing check feeds
 * the result of instr() back into Enclosure::parse, so reader and writer have to agree on escapes
 * and switches.
 */
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "scribola_doc/enclosure.hpp"

namespace {

using scribola_doc::eq::EncloseShape;
using scribola_doc::eq::Enclosure;

TEST(Enclosure, ReadsOverstrikeInstructions) {
    struct Case {
        const char* instr;
        std::optional<Enclosure> want;
    } cases[] = {
        {"eq \\o\\ac(\u25CB,1)", Enclosure{"1", false, {EncloseShape::Circle}}},
        {"EQ \\O \\AC (\u25A1,12) \\* Enlarge", Enclosure{"12", true, {EncloseShape::Square}}},
        {"eq \\o(1,\u25CB)", Enclosure{"1", false, {EncloseShape::Circle}}},
        {"eq \\o\\ac(\u25CB,\\,)", Enclosure{",", false, {EncloseShape::Circle}}},
        {"eq \\o\\ac(\u25CB,\\s\\up2(1))", Enclosure{"1", false, {EncloseShape::Circle}}},
        {"eq \\o\\ac(\u25CB,\\s\\up2 1)", Enclosure{" 1", false, {EncloseShape::Circle}}},
        {"eq \\o\\ac(\u2B26,x)", Enclosure{"x", false, {EncloseShape::Diamond}}},
        {"eq \\o\\ac(\u25CB,)", std::nullopt},
        {"eq \\o\\ac(\u25CB,\u25CB,1)", std::nullopt},
        {"eq \\o\\ac(\u25CB,1", std::nullopt},
        {"eq \\o\\ad(\u25CB,1)", std::nullopt},
        {"eq \\x(\u25CB,1)", std::nullopt},
        {"eqn \\o(\u25CB,1)", std::nullopt},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(Enclosure::parse(c.instr), c.want) << c.instr;
    }
}

TEST(Enclosure, WritesInstructionsBack) {
    Enclosure comma{",", false, {EncloseShape::Circle}};
    EXPECT_EQ(comma.word_instr(), "eq \\o\\ac(\u25CB,\\,)");
    Enclosure tri{"1", true, {EncloseShape::Triangle}};
    EXPECT_EQ(tri.instr(), "eq \\o\\ac(\u25B3,1) \\* enlarge");
    // word_instr() leaves out the enlarge switch, so the round trip below has to use instr() to
    // get the flag back.
    EXPECT_EQ(tri.word_instr(), "eq \\o\\ac(\u25B3,1)");
    // What is written reads back as the same enclosure.
    for (const Enclosure& e : {comma, tri, Enclosure{"a(b", false, {EncloseShape::Square}}})
        EXPECT_EQ(Enclosure::parse(e.instr()), e) << e.instr();
}

TEST(Enclosure, ShapesAndFitting) {
    EXPECT_EQ(EncloseShape::parse(" Circle "), EncloseShape{EncloseShape::Circle});
    EXPECT_EQ(EncloseShape::parse("circles"), std::nullopt);
    EXPECT_EQ(EncloseShape::from_symbol(" \u3007 "), EncloseShape{EncloseShape::Circle});
    EXPECT_EQ(EncloseShape::from_symbol("\u22BF"), EncloseShape{EncloseShape::Triangle});
    EXPECT_EQ(EncloseShape::from_symbol("\u25CB\u25CB"), std::nullopt);
    // Two ASCII characters fit but two ideographs do not, so the count of characters alone does
    // not decide. The last row ends in the object placeholder U+FFFC.
    struct Fit {
        const char* text;
        bool fits;
    } fits[] = {{"1", true}, {"12", true}, {"\u4E2D", true}, {"123", false},
                {"\u4E2D\u6587", false}, {"", false}, {"\t", false}, {"a\xEF\xBF\xBC", false}};
    for (const auto& f : fits) {
        TEST_ROW(fits, f);
        EXPECT_EQ(scribola_doc::eq::fits_enclosure(f.text), f.fits) << f.text;
    }
}

} // namespace
