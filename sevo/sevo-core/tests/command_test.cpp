/*
 * Checks how typed text finds slash commands, how a command's usage line reads, and that repeat
 * words parse back exactly. The lookup tests go through commands_like, which yields pointers into
 * one shared table, so both the order and the identity of results matter.
 */
#include "sevo_core/command.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sevo_core/meeting.hpp"

namespace {

std::vector<std::string> names(std::string_view typed) {
    std::vector<std::string> out;
    for (const auto* c : sevo_core::command::commands_like(typed))
        out.emplace_back(c->name);
    return out;
}

using V = std::vector<std::string>;

} // namespace

// Typed text is folded before matching, so "PŘI" finds "připomeň" and "vyreseno" finds "vyřešeno".
// Matches keep table order: under "re" an alias match comes before later entries.
TEST(SlashCommands, PrefixOfFoldedNameOrAlias) {
    struct Case {
        const char* typed;
        V want;
    } cases[] = {
        {"p", {"přejmenovat", "pozvat", "později", "připomeň", "pomoc"}},
        {"pr", {"přejmenovat", "připomeň"}},
        {"PŘI", {"připomeň"}},
        {"re", {"vyřešeno", "přejmenovat", "připomeň"}}, // by alias, in table order
        {"c", {"čeká", "hovor"}},
        {"o", {"otevřít"}},
        {"x", {}},
        {"vyreseno", {"vyřešeno"}},
        {"vyřešeno", {"vyřešeno"}},
        {"vyřešenox", {}},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(names(c.typed), c.want) << c.typed;
    }

    // The empty prefix matches every command. The size is asserted first because front() and
    // back() need a non-empty vector.
    V all = names("");
    ASSERT_EQ(all.size(), 11u);
    EXPECT_EQ(all.front(), "vyřešeno");
    EXPECT_EQ(all.back(), "pomoc");
    // Results point into the one table.
    EXPECT_EQ(sevo_core::command::commands_like("pomoc").at(0), &sevo_core::command::all().back());
}

TEST(SlashCommands, Shape) {
    auto first = [](std::string_view typed) {
        return sevo_core::command::commands_like(typed).at(0)->shape();
    };
    EXPECT_EQ(first("pomoc"), "pomoc");
    EXPECT_EQ(first("připomeň"), "připomeň za 2 hodiny");
    EXPECT_EQ(first("čeká"), "čeká @jméno");
    EXPECT_EQ(first("později"), "později za 10 minut text");
}

TEST(MeetingRepeat, ParseIsExact) {
    using sevo_core::meeting::Repeat;
    for (auto rule :
         {Repeat::None, Repeat::Daily, Repeat::Weekdays, Repeat::Weekly, Repeat::Monthly}) {
        Repeat r{rule};
        EXPECT_EQ(Repeat::parse(r.word()), r) << r.word();
    }
    EXPECT_EQ(Repeat::parse("weekdays"), Repeat{Repeat::Weekdays});
    // Unlike the command lookup, nothing is trimmed or case-folded here.
    for (auto text : {"Weekly", "", " daily", "daily ", "DAILY", "yearly"})
        EXPECT_EQ(Repeat::parse(text), std::nullopt) << text;
}
