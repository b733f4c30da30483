// Field instructions taken apart.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "scribola_engine/references.hpp"

using scribola_engine::cmd::references::FieldCode;

TEST(FieldCode, ParsesNamesArgumentsAndSwitches) {
    using Sw = std::vector<std::pair<char32_t, std::optional<std::string>>>;
    struct Case {
        std::string instr, name;
        std::vector<std::string> args;
        Sw switches;
    } cases[] = {
        {"", "", {}, {}},
        {" REF X \\h ", "REF", {"X"}, {{U'h', std::nullopt}}},
        {"SEQ Figure \\* ARABIC \\s 1", "SEQ", {"Figure"}, {{U'*', "ARABIC"}, {U's', "1"}}},
        {"TOC \\o \"1-3\" \\h \\z \\u", "TOC", {}, {{U'o', "1-3"}, {U'h', std::nullopt}, {U'z', std::nullopt}, {U'u', std::nullopt}}},
        {"= SUM(ABOVE)", "", {"SUM(ABOVE)"}, {}},
        {"=SUM(ABOVE)", "SUM(ABOVE)", {}, {}},
        // \* MERGEFORMAT written as one word is the switch * alone.
        {"page \\*MERGEFORMAT", "PAGE", {}, {{U'*', std::nullopt}}},
        {"X \\o\\h", "X", {}, {{U'o', std::nullopt}}},
        {"X \\O a", "X", {}, {{U'o', "a"}}},
        // Escapes inside quotes: \" and \\ only; a path keeps its backslashes.
        {"INCLUDETEXT \"C:\\dir\\a \\\"b\\\"\"", "INCLUDETEXT", {"C:\\dir\\a \"b\""}, {}},
        {"REF \"unterminated rest", "REF", {"unterminated rest"}, {}},
        {"abc\"def\"", "ABC", {"def"}, {}},
        // A lone backslash is an argument, and is not taken by a switch.
        {"X \\p \\ y", "X", {"\\", "y"}, {{U'p', std::nullopt}}},
        {"X\u00a0a\u3000\\b\"q\"", "X", {"a"}, {{U'b', "q"}}},
    };
    for (auto& c : cases) {
        TEST_ROW(cases, c);
        FieldCode fc = FieldCode::parse(c.instr);
        EXPECT_EQ(fc.name, c.name) << c.instr;
        EXPECT_EQ(fc.args, c.args) << c.instr;
        EXPECT_EQ(fc.switches, c.switches) << c.instr;
    }
}
