// The icon library: the drawing language, the table's parse, the search and
// the drawing of an icon.
#include "scribola_render/icon_lib.hpp"

#include <gtest/gtest.h>

#include <set>

using namespace scribola_render;

namespace {

using Kinded = std::pair<std::uint8_t, std::string_view>;

core_base::Result<std::vector<Piece>, std::string> parse_one(std::string_view text, std::uint8_t kind = 0) {
    const Kinded pieces[] = {{kind, text}};
    const Icon icon{"t", "T", {}, pieces, 0};
    return Icon::parse(icon);
}

std::vector<std::string> ids(const std::vector<const Icon*>& found) {
    std::vector<std::string> out;
    for (const Icon* i : found) out.emplace_back(i->id);
    return out;
}

} // namespace

TEST(IconLib, DrawingLanguage) {
    auto arrow = parse_one("M3.5 12 L20 12 M14 6 L20 12 L14 18");
    ASSERT_TRUE(arrow.ok());
    ASSERT_EQ(arrow->size(), 2u);
    EXPECT_EQ((*arrow)[0].points.size(), 2u);
    EXPECT_EQ((*arrow)[1].points.size(), 3u);
    EXPECT_FALSE((*arrow)[1].closed);

    auto chain = parse_one("M1 1 2 2 3 3");
    ASSERT_TRUE(chain.ok());
    ASSERT_EQ(chain->size(), 1u);
    EXPECT_EQ((*chain)[0].points.size(), 3u);

    // An arc adds max(ceil(sweep / 7.5), 2) + 1 points.
    auto arc = parse_one("A12 12 7.5 -45 225");
    ASSERT_TRUE(arc.ok());
    EXPECT_EQ((*arc)[0].points.size(), 37u);
    EXPECT_EQ(parse_one("A0 0 1 0 1")->at(0).points.size(), 3u);

    // Rounded rectangles: radius 0 leaves the four corners, a large radius is held to half a side.
    auto square = parse_one("R0 0 10 10 0");
    ASSERT_TRUE(square.ok());
    EXPECT_EQ((*square)[0].points.size(), 4u);
    EXPECT_TRUE((*square)[0].closed);
    auto round = parse_one("R0 0 10 10 20");
    ASSERT_TRUE(round.ok());
    float left = 100, top = 100;
    for (auto [x, y] : (*round)[0].points) left = std::min(left, x), top = std::min(top, y);
    EXPECT_NEAR(left, 0, 1e-4);
    EXPECT_NEAR(top, 0, 1e-4);
    EXPECT_EQ(parse_one("O12 12 3")->at(0).points.size(), 48u);
    // A fill piece closes every polyline; Z closes a stroke.
    auto filled = parse_one("M1 1 L5 1 L5 5", 1);
    EXPECT_TRUE(filled->at(0).closed && filled->at(0).fill);
    EXPECT_TRUE(parse_one("M1 1 L5 1 L5 5 Z")->at(0).closed);
    // One point alone is dropped.
    EXPECT_TRUE(parse_one("M1 1")->empty());
    EXPECT_EQ(parse_one("M1 1 M2 2 L3 3")->size(), 1u);

    const std::pair<std::string_view, std::string_view> errors[] = {
        {"L1 1", "t: L without a current point"},
        {"M1", "t: M needs 2 numbers"},
        {"O1 1 1 1", "t: number without a command"},
        {"m1 1", "t: unknown command 'm'"},
        {"1 2", "t: number without a command"},
        {"M1..2 3", "t: bad number 1..2"},
        {"A1 1 0 0 90", "t: bad arc"},
        {"A1 1 1 0 800", "t: bad arc"},
        {"O1 1 0", "t: bad circle"},
        {"R0 0 0 5 1", "t: bad rectangle"},
        {"M1 1 Z L2 2", "t: L without a current point"},
    };
    for (auto [text, error] : errors) {
        auto r = parse_one(text);
        ASSERT_FALSE(r.ok()) << text;
        EXPECT_EQ(r.error(), error) << text;
    }
}

TEST(IconLib, TableParsesAndSearches) {
    const auto table = icon_lib::table();
    ASSERT_EQ(table.size(), 61u);
    std::set<std::string_view> seen;
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_TRUE(Icon::parse(table[i]).ok()) << Icon::parse(table[i]).error();
        EXPECT_FALSE(icon_lib::pieces(i).empty()) << table[i].id;
        EXPECT_TRUE(seen.insert(table[i].id).second) << table[i].id;
    }
    constexpr auto ANY = icon_lib::ANY_CATEGORY;
    EXPECT_EQ(ids(icon_lib::search("arrow", ANY)),
              (std::vector<std::string>{"arrow-right", "arrow-left", "arrow-up", "arrow-down", "refresh", "swap"}));
    EXPECT_EQ(ids(icon_lib::search("ARROW", ANY)), ids(icon_lib::search("arrow", ANY)));
    EXPECT_EQ(ids(icon_lib::search("message", ANY)), (std::vector<std::string>{"mail", "chat", "inbox"}));
    EXPECT_EQ(ids(icon_lib::search(" arrow  down ", ANY)), (std::vector<std::string>{"arrow-down"}));
    EXPECT_EQ(icon_lib::search("", 5).size(), 7u);
    EXPECT_EQ(icon_lib::search("", ANY).size(), 61u);
    EXPECT_TRUE(icon_lib::search("zebra", ANY).empty());
}

TEST(IconLib, Render) {
    const Icon* plus = icon_lib::search("plus", icon_lib::ANY_CATEGORY).at(0);
    // Red is the low byte; the vertical bar covers x 11..13: red and opaque.
    auto ff = icon_lib::render(*plus, 24, 0xFF);
    ASSERT_EQ(ff.width, 24u);
    ASSERT_EQ(ff.pixels.size(), 24u * 24 * 4);
    const auto* centre = &ff.pixels[(6 * 24 + 11) * 4];
    EXPECT_EQ(centre[3], 255);
    EXPECT_EQ(centre[0], 255);
    EXPECT_EQ(centre[1], 0);
    EXPECT_EQ(centre[2], 0);
    // Two pixels wide: column 10 and column 13 stay clear at that row.
    EXPECT_EQ(ff.pixels[(6 * 24 + 10) * 4 + 3], 0);
    EXPECT_EQ(ff.pixels[(6 * 24 + 13) * 4 + 3], 0);
    // A large icon is drawn in bands of rows: its bars run unbroken through
    // every band.
    auto big = icon_lib::render(*plus, 480, 0xFF);
    for (std::uint32_t y = 130; y < 350; y += 7)
        ASSERT_EQ(big.pixels[(std::size_t(y) * 480 + 240) * 4 + 3], 255) << y;
    EXPECT_EQ(big.pixels[(std::size_t(240) * 480 + 150) * 4 + 3], 255);
    EXPECT_EQ(big.pixels[(std::size_t(400) * 480 + 150) * 4 + 3], 0);
    EXPECT_EQ(icon_lib::render(*plus, 4, 0).width, 8u);
    EXPECT_EQ(icon_lib::render(*plus, 10000, 0).width, 4096u);
    // An id outside the table draws nothing.
    const Icon stranger{"no-such", "X", {}, plus->pieces, 0};
    auto blank = icon_lib::render(stranger, 16, 0xFF);
    for (auto b : blank.pixels) ASSERT_EQ(b, 0);
}
