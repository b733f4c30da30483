// The initials avatar and the place buttons of the strip, read back from
// laid-out and painted frames.
#include "sevo_app/ui/strip/place_button.hpp"
#include "sevo_app/ui/views/avatar.hpp"
#include "sevo_app/ui/views/empty_state.hpp"

#include "view_sheet.hpp"

#include "core_kit/face.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace avatar_test {

using view_sheet::Fixture;
using view_sheet::pixel;

// Eight windows, two scales by four themes. SCALE and RAIL are globals, so each round sets both
// before its window opens and the first layout already uses them.
TEST(InitialsAvatar, SquareInTheFaceColourWithTheInitials) {
    for (std::uint32_t scale : {100u, 150u}) {
        for (std::array<std::uint8_t, 4> theme :
             {std::array<std::uint8_t, 4>{0, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 3, 0}, {0, 0, 0, 1}}) {
            Fixture f;
            core_kit::SCALE = scale;
            core_kit::RAIL = theme;
            auto w = f.open([](gui::Window&, gui::App&) {
                return gui::AnyElement(
                    sevo_app::views::initials_avatar("Šárka Nováková", 40).id("av"));
            });
            SCOPED_TRACE(testing::Message() << "scale " << scale << " theme " << int(theme[1])
                                            << int(theme[2]) << int(theme[3]));
            gui::Bounds b = w.bounds("av");
            // The size passed in is unscaled: 40 gives 40 px at scale 100 and 60 px at 150.
            EXPECT_FLOAT_EQ(b.size.width, 40 * scale / 100.0f);
            EXPECT_FLOAT_EQ(b.size.height, 40 * scale / 100.0f);
            EXPECT_EQ(w.text("av"), "ŠN");
            auto painted = view_sheet::painted_text(w, "ŠN");
            ASSERT_TRUE(painted);
            // The initials are 0.42 of the square's side, scaled with it: 16.8 px at scale 100 and
            // 25.2 px at 150.
            EXPECT_FLOAT_EQ(painted->params.font_size, 40 * 0.42f * scale / 100);
            // Faces are the same in every theme; the corner is clear of the text.
            EXPECT_EQ(pixel(w.render(), b.left() + 2, b.top() + 2),
                      core_kit::face_colour("Šárka Nováková"));
        }
    }
}

TEST(PlaceButton, SevenButtonsWithLabelsAndBadges) {
    Fixture f;
    // Button 1 is the selected one and button 2 carries a count of 7; the others have neither.
    // Seven buttons of 64 px with six gaps of 8 px need 496 px, so the row fits the 800 px window.
    auto w = f.open(
        [](gui::Window&, gui::App&) {
            auto row = gui::div().flex_row().gap(8).pt(10);
            for (std::uint8_t i = 0; i < 7; ++i)
                row =
                    std::move(row).child(sevo_app::ui::kind_icon_button(i, i == 1, i == 2 ? 7 : 0));
            return gui::AnyElement(std::move(row));
        },
        {800, 200});
    const char* labels[] = {"Aktivita", "Chat", "Týmy", "Pošta", "Kalendář", "Hovory", "Soubory"};
    // Two places sharing a key would still be found by id, the same element twice. The set then
    // ends up with fewer than seven entries, which the size check below catches.
    std::set<std::string> ids;
    for (std::size_t i = 0; i < 7; ++i) {
        std::string id = "place-" + std::string(sevo_app::ui::PLACES[i].key);
        ASSERT_TRUE(w.find(id)) << id;
        ids.insert(id);
        // The badge's count shows only where there is a count.
        EXPECT_EQ(w.text(id), i == 2 ? std::string("7") + labels[i] : std::string(labels[i])) << id;
        EXPECT_FLOAT_EQ(w.bounds(id).size.width, 64);
    }
    EXPECT_EQ(ids.size(), 7u);

    // The tile's top edge, clear of the icon: filled only when selected or hovered.
    auto tile_top = [&](const char* id) {
        gui::Bounds b = w.bounds(id);
        return gui::Point{b.center().x, b.top() + 3};
    };
    auto img = w.render();
    // Chat is the selected button and shows the fill; mail, neither selected nor under the
    // pointer, shows another colour at the same spot.
    EXPECT_EQ(pixel(img, tile_top("place-chat").x, tile_top("place-chat").y), 0xFDFDFCu);
    EXPECT_EQ(pixel(img, tile_top("place-mail").x, tile_top("place-mail").y), 0x808080u);
    // The pointer's move has to be worked off before the next render, and the image taken anew,
    // since `img` is a picture of the earlier frame. Hovering gives mail the same fill as
    // selection gives chat.
    w.mouse_move(w.bounds("place-mail").center());
    f.t.run_until_parked();
    img = w.render();
    EXPECT_EQ(pixel(img, tile_top("place-mail").x, tile_top("place-mail").y), 0xFDFDFCu);
}

} // namespace avatar_test

namespace empty_state_test {

using view_sheet::Fixture;

// Checks the curve as plain numbers, before any layout: 153 points from x 38 to x 162, both ends
// at y 48, with the weight growing from 0.35 at the ends to 1 in between.
TEST(EmptyState, ThreadTapersAtBothEnds) {
    auto t = sevo_app::nit::thread();
    ASSERT_EQ(t.size(), 153u);
    EXPECT_FLOAT_EQ(t.front().x, 38);
    EXPECT_FLOAT_EQ(t.front().y, 48);
    EXPECT_NEAR(t.back().x, 162, 1e-3);
    EXPECT_NEAR(t.back().y, 48, 1e-3);
    EXPECT_FLOAT_EQ(t.front().weight, 0.35f);
    EXPECT_NEAR(t.back().weight, 0.35f, 1e-4);
    // The length is the sum of the straight steps between neighbours, so the loop starts at the
    // second point. That skips the first point's weight too, which is harmless as it was checked
    // above. The ends are only 124 apart, so a length of about 241 shows that the curve really
    // makes its loop.
    float length = 0, widest = 0;
    for (std::size_t i = 1; i < t.size(); ++i) {
        length += std::hypot(t[i].x - t[i - 1].x, t[i].y - t[i - 1].y);
        widest = std::max(widest, t[i].weight);
    }
    EXPECT_NEAR(length, 241, 1.5);
    EXPECT_FLOAT_EQ(widest, 1);
    // The layout test below relies on this centre: its icon offsets are these coordinates less
    // half the icon's side.
    auto c = sevo_app::nit::loop_centre();
    EXPECT_NEAR(c.x, 99.17, 0.01);
    EXPECT_NEAR(c.y, 27.86, 0.01);
}

// The offset moves the content up but never closer than 16 to the top: 0, 50 and 90 leave a
// padding of 106, 56 and 16, the last exactly at the limit. At scale 150 these become 159, 84 and
// 24.
TEST(EmptyState, LayoutAtTwoScalesAndOffsets) {
    for (std::uint32_t scale : {100u, 150u}) {
        for (float offset : {0.f, 50.f, 90.f}) {
            Fixture f;
            core_kit::SCALE = scale;
            auto w = f.open(
                [&](gui::Window&, gui::App&) {
                    return gui::AnyElement(sevo_app::nit::empty_state("Nic nenalezeno",
                                                                     sevo_app::views::Icon::Search,
                                                                     offset)
                                              .id("empty"));
                },
                {600, 600});
            const float k = scale / 100.0f;
            SCOPED_TRACE(testing::Message() << scale << " " << offset);
            gui::Bounds box = w.bounds("empty");
            EXPECT_FLOAT_EQ(w.find("empty")->style.padding.top.value,
                            std::max(106 - offset, 16.f) * k);
            // The icon, 14 square, centred in the loop; the stroke painted at 0.6.
            const gui::SvgPrim* svg = nullptr;
            const gui::PathPrim* path = nullptr;
            // Keeps the last icon and the last path found in the scene. Both pointers lead into
            // the scene's own list, so the window must not be drawn again until the checks on them
            // are done.
            for (auto& p : w.window().scene().primitives) {
                if (auto* s = std::get_if<gui::SvgPrim>(&p.kind))
                    svg = s;
                if (auto* s = std::get_if<gui::PathPrim>(&p.kind))
                    path = s;
            }
            ASSERT_TRUE(svg);
            ASSERT_TRUE(path);
            EXPECT_EQ(svg->path, "icons/search.svg");
            EXPECT_NEAR(svg->bounds.size.width, 14 * k, 1e-3);
            // The curve's coordinates live in a box 200 wide, centred in the element, so its left
            // edge is 100 units left of the middle and its top lies right under the padding.
            gui::Point thread_box{box.center().x - 100 * k,
                                 box.top() + std::max(106 - offset, 16.f) * k};
            // 87.17 + 5 is 92.17, the loop's centre 99.17 less half of the 14 wide icon. Downwards
            // it is the same: 15.86 + 5 is 20.86, or 27.86 less 7.
            EXPECT_NEAR(svg->bounds.left(), thread_box.x + (87.17f + 5) * k, 0.05f * k);
            EXPECT_NEAR(svg->bounds.top(), thread_box.y + (15.86f + 5) * k, 0.05f * k);
            EXPECT_NEAR(path->color.a, 0.6f, 1e-3);
            // 153 points make 152 segments; more than 12 triangles for each means more than 1824
            // in all.
            EXPECT_GT(path->path.triangles.size(), 152u * 12);
            gui::Bounds ink = path->path.bounds();
            // The curve's end points are 38 and 162; the tolerance leaves room for the stroke's
            // own thickness around them.
            EXPECT_NEAR(ink.left(), thread_box.x + 38 * k, 2 * k);
            EXPECT_NEAR(ink.right(), thread_box.x + 162 * k, 2 * k);
            EXPECT_TRUE(view_sheet::painted_text(w, "Nic nenalezeno"));
        }
    }
}

} // namespace empty_state_test
