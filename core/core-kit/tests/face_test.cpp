#include "core_kit/face.hpp"

#include <gtest/gtest.h>

#include <set>

using core_kit::face_colour;
using core_kit::initials;

namespace {

struct FaceCase {
    const char* name;
    std::uint32_t colour;
    const char* initials;
};

} // namespace

// Trimming and the full lower-case mapping (final sigma included) decide the
// colour; an empty name hashes nothing.
TEST(Face, ColourAndInitialsOfNames) {
    const FaceCase cases[] = {
        {"Modrá Řeka", 0x4F6A6A, "MŘ"}, {"  MODRÁ ŘEKA  ", 0x4F6A6A, "MŘ"}, {"", 0x8A6A4F, "?"},
        {"   ", 0x8A6A4F, "?"},         {"\u00A0\u3000", 0x8A6A4F, "?"},    {"a", 0x5C6B7A, "A"},
        {"Žlutá", 0x87794A, "Ž"},       {"Modrá", 0x7A5A6A, "M"},           {"ΟΔΟΣ", 0x6F6A52, "Ο"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(face_colour(c.name), c.colour);
        EXPECT_EQ(initials(c.name), c.initials);
    }
}

TEST(Face, InitialsTakeTheFirstLetterOfTheFirstTwoWords) {
    const std::pair<const char*, const char*> cases[] = {
        {"Modrá Zelená Řeka", "MZ"},
        {"- modrá řeka", "M"},
        {"(Modrá) Řeka", "MŘ"},
        {"modrá,řeka", "M"},
        {"123 abc", "1A"},
        {"x ²y", "X²"},
        {"ßen x", "SSX"},
        {"élie ňouk", "ÉŇ"},
        {"µ x", "ΜX"},
        {"日本 語", "日語"},
        {"čeněk\t\n  šťastný", "ČŠ"},
        {"😀 Eva", "E"},
        {"😀🎉", "?"},
        {"Eva 😀", "E"},
        {"ludmila", "L"},
    };
    for (auto [name, want] : cases)
        EXPECT_EQ(initials(name), want) << name;
}

// A face depends on the name only: the same name (up to white space at the
// ends and letter case) always gives the same colour, and the colours spread.
TEST(Face, ColourIsStablePerName) {
    EXPECT_EQ(face_colour("Jiří Novák"), face_colour("jiří novák "));
    EXPECT_EQ(face_colour("ŠÁRKA"), face_colour("šárka"));
    std::set<std::uint32_t> seen;
    for (const char* n : {"Jana", "Petr", "Eva", "Karel", "Lucie", "Tomáš", "Věra", "Ondřej",
                          "Zuzana", "Marek", "Hana", "Jakub"})
        seen.insert(face_colour(n));
    EXPECT_GE(seen.size(), 4u);
}
