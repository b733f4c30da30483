// The rows of like items: the call's floating reactions and its reaction
// picker.
#include "sevo_app/ui/chat/row_builders.hpp"

#include "core_kit/theme.hpp"

#include <gui/headless.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace row_builders_tests {

namespace views = sevo_app::views;

// The view both tests open. items is called anew in each render, so a later draw asks the builder
// again and shows what the clock has changed since. The first test works out the middle and the
// bottom edge from the fixed 400 by 300 box.
struct Stage {
    std::function<std::vector<gui::AnyElement>()> items;
    gui::AnyElement render(gui::Window&, gui::Context<Stage>&) {
        auto stage = gui::div().id("stage").relative_position().w(gui::px(400)).h(gui::px(300));
        for (auto& item : items())
            stage.add_child(std::move(item));
        return gui::AnyElement(gui::div().size_full().p(20).child(std::move(stage)));
    }
};

// Each painted text with where it lies and its colour's opacity.
std::map<std::string, std::pair<gui::Bounds, float>> painted(gui::TestWindow& w) {
    // Keyed by the text, so of two equal texts the one painted last would win; the reactions in
    // the test are therefore all different.
    std::map<std::string, std::pair<gui::Bounds, float>> out;
    for (auto& p : w.window().scene().primitives)
        if (auto* t = std::get_if<gui::TextPrim>(&p.kind))
            if (t->layout)
                out[t->layout->text] = {gui::Bounds{t->origin, t->layout->size}, p.opacity};
    return out;
}

TEST(FloatingReactions, ThreeLanesFromTheMiddleRisingAndFadingAtTheEnd) {
    gui::TestApp t;
    // Captured by reference down to the render, so it is declared before the window and outlives
    // it.
    const std::vector<views::RecentReaction> recent = {{1, "👍"}, {2, "❤️"}, {3, "😂"}, {4, "👏"}};
    auto w = t.open_window<Stage>({500, 400}, [&](gui::Window&, gui::Context<Stage>&) {
        return Stage{[&] { return views::floating_reactions(recent); }};
    });
    w.draw();
    const gui::Bounds stage = w.bounds("stage");
    const float middle = stage.origin.x + 200, bottom = stage.origin.y + 300;
    // Numbers 1, 2, 3, 4 take the lanes −16, 6, −38 and −16.
    const std::map<std::string, float> lanes = {{"👍", -16}, {"❤️", 6}, {"😂", -38}, {"👏", -16}};
    auto at_start = painted(w);
    for (const auto& [emoji, lane] : lanes) {
        SCOPED_TRACE(emoji);
        ASSERT_TRUE(at_start.count(emoji));
        const auto& [b, alpha] = at_start.at(emoji);
        EXPECT_NEAR(b.origin.x - middle, lane, 0.5f);
        // The gap runs from the text's lower edge to the box's: 30 at the start and 86 after 2.4
        // s, a climb of 56 pixels.
        EXPECT_NEAR(bottom - (b.origin.y + b.size.height), 30, 1.0f);
        EXPECT_FLOAT_EQ(alpha, 1.0f);
    }
    // At 80 % of the three seconds: 86 pixels up, a third of the way faded.
    t.advance_clock(std::chrono::milliseconds(2400));
    w.draw();
    const auto later = painted(w).at("👍");
    EXPECT_NEAR(bottom - (later.first.origin.y + later.first.size.height), 86, 1.0f);
    EXPECT_NEAR(later.second, 2.0f / 3.0f, 0.02f);
    EXPECT_NEAR(later.first.origin.x - middle, -16, 0.5f);
}

TEST(ReactionPicker, FiveButtonsEachSendingItsEmoji) {
    gui::TestApp t;
    std::vector<std::string> chosen;
    auto w = t.open_window<Stage>({500, 400}, [&](gui::Window&, gui::Context<Stage>&) {
        return Stage{[&] {
            return views::reaction_buttons([&chosen](const std::string& emoji) {
                // The emoji is copied into the handler, because the click comes after the
                // builder's call has ended; chosen lives in the test and is held by reference.
                return [&chosen, emoji](const gui::ClickEvent&, gui::Window&, gui::App&) {
                    chosen.push_back(emoji);
                };
            });
        }};
    });
    w.draw();
    // The ids count from 0, so react-4 present and react-5 absent makes five.
    EXPECT_FALSE(w.find("react-5"));
    EXPECT_EQ(w.bounds("react-4").size.width, 40);
    // Clicked out of order, so a handler that sent its neighbour's emoji would show in the list.
    for (const char* id : {"react-0", "react-4", "react-2"})
        ASSERT_TRUE(w.click(id)) << id;
    EXPECT_EQ(chosen, (std::vector<std::string>{"👍", "👏", "😂"}));
}

} // namespace row_builders_tests
