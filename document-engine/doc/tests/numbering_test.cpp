#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scribola_doc/numbering.hpp"

using namespace scribola_doc;
using numbering::Counters;
using numbering::ListKind;

namespace {

// The labels of a walk over (instance, level) pairs; "-" for no label.
std::vector<std::string> walk(const Numbering& n, const std::vector<std::pair<std::uint32_t, std::uint8_t>>& items) {
    Counters c;
    std::vector<std::string> out;
    for (auto [num, lvl] : items) {
        auto l = c.next_label(n, num, lvl);
        out.push_back(l ? l->first : "-");
    }
    return out;
}

Numbering with(ListKind kind) {
    Numbering n;
    EXPECT_TRUE(n.try_add_list(kind).ok());
    return n;
}

} // namespace

TEST(Numbering, IdsCountFromZeroAndOneAndFillGapsAtTheTop) {
    Numbering n;
    EXPECT_EQ(*n.try_add_list(ListKind::Numbered), 1u);
    EXPECT_EQ(n.abstracts.back().id, 0u);
    EXPECT_EQ(*n.try_add_list(ListKind::Numbered), 2u);
    EXPECT_EQ(n.abstracts.back().id, 1u);
    // Past the largest id the smallest free one is taken.
    n.nums.push_back({4294967295u, 0});
    n.abstracts.push_back({4294967295u, {}});
    EXPECT_EQ(*n.try_add_list(ListKind::Bullet), 3u);
    EXPECT_EQ(n.abstracts.back().id, 2u);
    // Gaps below the largest id are used only once the largest is taken.
    Numbering gaps;
    gaps.nums = {{4294967295u, 0}, {1, 0}, {2, 0}, {4, 0}};
    gaps.abstracts = {{0, {}}, {4294967295u, {}}};
    EXPECT_EQ(*gaps.try_add_levels(std::nullopt, {}), 3u);
    EXPECT_EQ(gaps.abstracts.back().id, 1u);
}

TEST(Numbering, LabelsOfWalks) {
    struct Case {
        const char* name;
        ListKind kind;
        std::vector<std::uint8_t> levels;
        std::vector<std::string> labels;
    } cases[] = {
        {"numbered restarts deeper levels", ListKind::Numbered, {0, 0, 1, 1, 0, 1}, {"1.", "2.", "a.", "b.", "3.", "a."}},
        {"legal joins the levels", ListKind::Legal, {0, 1, 1, 2}, {"1.", "1.1.", "1.2.", "1.2.1."}},
        {"level 12 counts as 8", ListKind::Numbered, {12, 12, 8}, {"i.", "ii.", "iii."}},
        {"outline", ListKind::Outline, {0, 1, 2, 0}, {"I.", "A.", "1.", "II."}},
        {"paren", ListKind::NumberedParen, {0, 1}, {"1)", "a)"}},
        {"bullets", ListKind::Bullet, {0, 1, 2, 3}, {"\u2022", "\u25CB", "\u25AA", "\u2022"}},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        const Numbering n = with(c.kind);
        std::vector<std::pair<std::uint32_t, std::uint8_t>> items;
        for (auto l : c.levels) items.emplace_back(1, l);
        EXPECT_EQ(walk(n, items), c.labels) << c.name;
    }
}

TEST(Numbering, LevelTextReferencesAndLimits) {
    Numbering n = with(ListKind::Numbered);
    for (auto& l : n.abstracts[0].levels) l.format = NumFormat::Decimal;
    // Levels not started show their start: level 0 never numbered, level 2 just reset.
    n.abstracts[0].levels[1].text = "%1.%3.";
    EXPECT_EQ(walk(n, {{1, 1}}), std::vector<std::string>{"1.1."});
    // A bullet keeps its text even with "%"; "none" gives nothing and counts nothing.
    n.abstracts[0].levels[2] = {1, NumFormat::Bullet, "%1"};
    n.abstracts[0].levels[3].format = NumFormat::None;
    EXPECT_EQ(walk(n, {{1, 0}, {1, 3}, {1, 2}, {1, 0}}), (std::vector<std::string>{"1.", "-", "%1", "2."}));
    // "%0" is level 0; "%x" copies the "%"; a final "%" stays; a missing level shows 1.
    n.abstracts[0].levels[0].text = "%0-%x-%9%";
    n.abstracts[0].levels.resize(3);
    EXPECT_EQ(walk(n, {{1, 0}}), std::vector<std::string>{"1-%x-1%"});
    // At most 64 characters are read.
    n.abstracts[0].levels[0].text = std::string(69, 'a') + "%1" + std::string(29, 'b');
    EXPECT_EQ(walk(n, {{1, 0}}), std::vector<std::string>{std::string(64, 'a')});
    // Unknown instances and definitions give nothing.
    EXPECT_EQ(walk(n, {{9, 0}}), std::vector<std::string>{"-"});
}

TEST(Numbering, RestartRulesAndOverrides) {
    Numbering n = with(ListKind::Numbered);
    for (auto& l : n.abstracts[0].levels) l.format = NumFormat::Decimal;
    n.abstracts[0].levels[1].restart = false;
    n.abstracts[0].levels[2].restart_after = 1;
    EXPECT_EQ(walk(n, {{1, 0}, {1, 1}, {1, 0}, {1, 1}}), (std::vector<std::string>{"1.", "1.", "2.", "2."}));
    EXPECT_EQ(walk(n, {{1, 0}, {1, 1}, {1, 2}, {1, 1}, {1, 2}, {1, 0}, {1, 2}}),
              (std::vector<std::string>{"1.", "1.", "1.", "2.", "2.", "2.", "1."}));
    // A list that begins below its first level counts the levels above as
    // numbered at their start: the first top-level item after it is the second.
    EXPECT_EQ(walk(n, {{1, 1}, {1, 0}, {1, 1}}), (std::vector<std::string>{"1.", "2.", "2."}));
    EXPECT_EQ(walk(n, {{1, 2}, {1, 1}, {1, 0}}), (std::vector<std::string>{"1.", "2.", "2."}));
    {
        // An instance whose first paragraph stands deeper began inside the
        // list: the start overrides of the levels above are passed by.
        Numbering r = with(ListKind::Numbered);
        r.nums.push_back({2, 0, {{0, 1}, {1, 1}}, {}});
        EXPECT_EQ(walk(r, {{1, 0}, {1, 0}, {2, 1}, {2, 1}, {2, 0}}),
                  (std::vector<std::string>{"1.", "2.", "a.", "b.", "3."}));
        EXPECT_EQ(walk(r, {{1, 0}, {1, 0}, {1, 1}, {2, 0}, {2, 1}}),
                  (std::vector<std::string>{"1.", "2.", "a.", "1.", "a."}));
    }
    // Two instances of one definition continue each other until one restarts.
    Numbering m = with(ListKind::Numbered);
    m.nums.push_back({2, 0});
    EXPECT_EQ(walk(m, {{1, 0}, {1, 0}, {2, 0}}), (std::vector<std::string>{"1.", "2.", "3."}));
    const auto fresh = m.restart(2);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(*fresh, 3u);
    EXPECT_EQ(m.nums.back().start_overrides.size(), 9u);
    EXPECT_EQ(walk(m, {{1, 0}, {1, 0}, {3, 0}, {3, 0}, {3, 0}}),
              (std::vector<std::string>{"1.", "2.", "1.", "2.", "3."}));
    EXPECT_FALSE(m.restart(77));
    // A level override replaces the definition's level for that instance only.
    Numbering::Level roman;
    roman.format = NumFormat::UpperRoman;
    roman.start = 4;
    m.nums[1].level_overrides.emplace_back(0, roman);
    EXPECT_EQ(m.level(2, 0)->format, NumFormat::UpperRoman);
    EXPECT_EQ(m.level(1, 0)->format, NumFormat::Decimal);
    EXPECT_FALSE(m.level(1, 9));
    EXPECT_EQ(walk(m, {{2, 0}}), std::vector<std::string>{"IV."});
}

TEST(Numbering, KindsParseAndMatch) {
    struct Case {
        const char* text;
        std::optional<ListKind> kind;
    } cases[] = {
        {"bullet", ListKind::Bullet},   {"number", ListKind::Numbered}, {"numbered", ListKind::Numbered},
        {"multilevel", ListKind::Legal}, {"\u2022", ListKind(ListKind::BulletChar, 0x2022)},
        {"ab", std::nullopt},           {"Bullet", std::nullopt},      {"", std::nullopt},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(ListKind::parse(c.text), c.kind) << c.text;
    }

    auto star = numbering::levels_for(ListKind(ListKind::BulletChar, U'\u2605'));
    EXPECT_EQ(star[0].text, "\u2605");
    EXPECT_EQ(star[0].chr.font, "Segoe UI Symbol");
    EXPECT_EQ(star[1].text, "\u25CB");
    EXPECT_EQ(star[1].chr.font, "Arial");
    EXPECT_FALSE(numbering::levels_for(ListKind(ListKind::BulletChar, U'-'))[0].chr.font);
    EXPECT_FALSE(numbering::levels_for(ListKind(ListKind::BulletChar, U'\u2013'))[0].chr.font);
    auto legal = numbering::levels_for(ListKind::Legal);
    EXPECT_EQ(legal[2].text, "%1.%2.%3.");
    EXPECT_FLOAT_EQ(legal[2].indent, 68);
    EXPECT_FLOAT_EQ(legal[2].hanging, 32);
    EXPECT_FALSE(legal[2].legal);
    EXPECT_FLOAT_EQ(numbering::levels_for(ListKind::LowerRoman)[3].indent, 144);

    // find_kind compares the first level's format and text only.
    Numbering n;
    auto levels = numbering::levels_for(ListKind::Bullet);
    levels[0].chr.font = "Other";
    levels[0].indent = 99;
    ASSERT_TRUE(n.try_add_list(ListKind::Numbered).ok());
    ASSERT_TRUE(n.try_add_levels("mine", levels).ok());
    EXPECT_EQ(n.find_kind(ListKind::Bullet), 2u);
    EXPECT_EQ(n.find_kind(ListKind::Numbered), 1u);
    EXPECT_FALSE(n.find_kind(ListKind::Outline));
}
