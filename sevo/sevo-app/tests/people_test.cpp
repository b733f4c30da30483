// The people views: the checkable menu entry, the user menu, the person menu
// and the person's face, the person card's actions and the small chat list
// and device helpers.
#include "main_window_harness.hpp"

#include "sevo_app/ui/shared/menu_check.hpp"
#include "sevo_app/ui/shared/status_dot.hpp"

#include <kit/menu.hpp>

#include <gtest/gtest.h>

namespace {

using namespace main_window_harness;
namespace sui = sevo_app::ui;

// A role choice as a member row offers it.
struct Role {
    std::string key;
    std::int64_t member = 0;
};

TEST(MenuCheckItem, MarksTheCheckedEntryAndHandsThePickedValueOverAfterTheClick) {
    MainSheet m;
    std::vector<std::string> picked;
    const sui::CheckHandler<Role> handler = [&](Sevo& s, const Role& r, gui::Window&,
                                                gui::Context<Sevo>&) {
        picked.push_back(r.key + " " + std::to_string(r.member) + " " + s.session.who);
    };
    const gui::WeakEntity<Sevo> weak = m.main.downgrade();
    auto w = m.f.open([&](gui::Window&, gui::App&) {
        return gui::AnyElement(
            kit::DropdownMenu("role")
                .trigger(kit::Button("role-button").label("Role"))
                .menu([&](kit::PopupMenu& menu, gui::Window&, gui::App&) {
                    menu.items.push_back(
                        sui::menu_check_item<Role>("Člen", false, weak, handler, {"member", 7}));
                    menu.items.push_back(
                        sui::menu_check_item<Role>("Vlastník", true, weak, handler, {"owner", 7}));
                }));
    });
    auto check_marks = [&] {
        int n = 0;
        for (auto& p : w.window().scene().primitives)
            if (auto* svg = std::get_if<gui::SvgPrim>(&p.kind))
                n += svg->path == "icons/check.svg";
        return n;
    };
    ASSERT_TRUE(w.click("role-button"));
    EXPECT_EQ(check_marks(), 1);
    const gui::Bounds owner = w.bounds("role-menu-item-1");
    const auto mark = [&] {
        for (auto& p : w.window().scene().primitives)
            if (auto* svg = std::get_if<gui::SvgPrim>(&p.kind))
                if (svg->path == "icons/check.svg")
                    return svg->bounds;
        return gui::Bounds{};
    }();
    EXPECT_TRUE(owner.contains(mark.origin)) << "the owner's entry carries the mark";

    ASSERT_TRUE(w.click("role-menu-item-0"));
    m.f.t.run_until_parked();
    EXPECT_EQ(picked, std::vector<std::string>{"member 7 Jana Nováková"});

    // Picked once the main state is gone: nothing happens.
    auto orphan = sui::menu_check_item<Role>("Vlastník", true, {}, handler, {"owner", 7});
    orphan.handler(w.window(), m.f.t.app());
    m.f.t.run_until_parked();
    EXPECT_EQ(picked.size(), 1u);
}

TEST(StatusKind, KeysAreExactAndEveryKindNamesItself) {
    struct Case {
        const char* text;
        sui::StatusKind kind;
    };
    const Case cases[] = {
        {"available", sui::status::Available}, {"away", sui::status::Away},
        {"busy", sui::status::Busy},           {"do-not-disturb", sui::status::DoNotDisturb},
        {"be-right-back", sui::status::BeRightBack}, {"offline", sui::status::Offline},
        {"in-call", sui::status::InCall},      {"", sui::status::Available},
        {"Busy", sui::status::Available},      {"busy ", sui::status::Available},
        {"do_not_disturb", sui::status::Available},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sui::status_kind(c.text), c.kind) << c.text;
    for (sui::StatusKind k = 0; k < 7; ++k)
        EXPECT_EQ(sui::status_kind(sui::status_key(k)), k) << "the key reads back";
    EXPECT_EQ(sui::status_name(sui::status::Away), "Nepřítomno");
    EXPECT_EQ(sui::status_choice(sui::status::Away), "Zobrazovat jako nepřítomný");
    EXPECT_EQ(sui::status_choice(sui::status::Offline), "Zobrazovat jako offline");
    EXPECT_EQ(sui::status_name(sui::status::InCall), "V hovoru");
    EXPECT_EQ(sui::status_name(200), "K dispozici") << "past the end reads as available";
}

} // namespace
