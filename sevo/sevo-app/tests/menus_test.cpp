// The in-window menu bar and the window and application keys.
#include "sevo_app/macos.hpp"

#include "sevo_app/actions.hpp"
#include "sevo_app/keymap.hpp"
#include "sevo_app/ui/window/front.hpp"
#include "core_kit/theme.hpp"

#include <kit/dialog.hpp>
#include <kit/kit.hpp>
#include <kit/theme.hpp>
#include <gui/div.hpp>
#include <gui/headless.hpp>

#include <gtest/gtest.h>

#include "core_kit/kit_theme.hpp"

#include <cmath>

namespace {

struct Framed {
    gui::AnyElement render(gui::Window& w, gui::Context<Framed>& cx) {
        return sevo_app::macos::with_menu_bar(gui::AnyElement(gui::div().id("content").size_full()),
                                              w, cx.app);
    }
};

struct MenusFixture {
    gui::TestApp t;
    std::optional<gui::TestWindow> main, other;
    std::vector<std::string> opened_settings;

    MenusFixture() {
        kit::init(t.app());
        sevo_app::register_actions(t.app());
        sevo_app::keymap::bind(t.app());
        sevo_app::macos::menus(t.app());
        t.app().on_action<sevo_app::sevo::OpenSettings>(
            [this](const auto&, gui::App&) { opened_settings.push_back("settings"); });
        main.emplace(open("Jana Nováková | sevo"));
        other.emplace(open("Chat"));
        sevo_app::ui::remember_main_window(main->id());
        main->window().set_active(false);
        other->window().set_active(false);
    }
    ~MenusFixture() { sevo_app::ui::remember_main_window(std::nullopt); }
    gui::TestWindow open(const char* title) {
        auto w = t.open_window<Framed>({800, 600},
                                       [](gui::Window&, gui::Context<Framed>&) { return Framed{}; });
        w.window().set_title(title);
        return w;
    }
    void focus(gui::TestWindow& w) {
        for (auto id : t.app().windows())
            t.app().window(id)->set_active(id == w.id());
        t.run_until_parked();
    }
    // The entries' texts of an open menu.
    std::vector<std::string> entries(gui::TestWindow& w, int menu) {
        std::vector<std::string> out;
        const std::string prefix = "menu-" + std::to_string(menu) + "-menu-item-";
        for (int i = 0; i < 40; ++i)
            if (auto e = w.find(prefix + std::to_string(i)))
                out.push_back(e->text);
        return out;
    }
};

TEST(MenuBar, SixMenusWithTheirKeysAndTheOpenWindows) {
    MenusFixture f;
    f.focus(*f.main);
    const char* names[] = {"sevo", "Soubor", "Úpravy", "Zobrazení", "Okno", "Nápověda"};
    for (int n = 0; n < 6; ++n)
        EXPECT_EQ(f.main->text("menu-" + std::to_string(n) + "-button"), names[n]);

    ASSERT_TRUE(f.main->click("menu-0-button"));
    auto app_menu = f.entries(*f.main, 0);
    ASSERT_FALSE(app_menu.empty());
    EXPECT_EQ(app_menu.front(), "O aplikaci sevo");
    EXPECT_NE(std::find(app_menu.begin(), app_menu.end(), "Ukončit sevoCtrl+Q"), app_menu.end())
        << "the key shows beside the entry";
    EXPECT_NE(std::find(app_menu.begin(), app_menu.end(), "Skrýt sevo"), app_menu.end())
        << "hiding keeps no key";

    // The window menu lists the open windows; choosing one brings it forward.
    f.main->click({790, 590});
    ASSERT_TRUE(f.main->click("menu-4-button"));
    auto window_menu = f.entries(*f.main, 4);
    ASSERT_GE(window_menu.size(), 5u);
    EXPECT_EQ(window_menu[0], "MinimalizovatCtrl+M");
    EXPECT_EQ(window_menu[window_menu.size() - 2], "Jana Nováková | sevo");
    EXPECT_EQ(window_menu.back(), "Chat");
    EXPECT_FALSE(f.other->window().is_active());
    f.main->click("menu-4-menu-item-6"); // after two separators
    EXPECT_FALSE(f.main->find("menu-4-menu"));
    EXPECT_TRUE(f.other->window().is_active());
}

UI_ACTION(PaneKey, "test::PaneKey", nullptr);

// A view that takes Ctrl+Q for itself while it has the focus.
struct FocusedFramed {
    gui::FocusHandle pane;
    gui::AnyElement render(gui::Window& w, gui::Context<FocusedFramed>& cx) {
        return sevo_app::macos::with_menu_bar(
            gui::AnyElement(gui::div().id("content").size_full().key_context("Pane").track_focus(pane)), w, cx.app);
    }
};

// A menu entry shows the key that runs it where the focus is: none where
// the focused view takes the key for something else.
TEST(MenuBar, AnEntryShowsOnlyTheKeyThatRunsItThere) {
    MenusFixture f;
    f.t.app().bind_keys({gui::KeyBinding::make<PaneKey>("ctrl-q", std::string("Pane"))});
    gui::FocusHandle pane;
    auto w = f.t.open_window<FocusedFramed>({800, 600}, [pane](gui::Window&, gui::Context<FocusedFramed>&) {
        return FocusedFramed{pane};
    });
    f.focus(w);
    w.draw();
    const auto quit_entry = [&] {
        for (const std::string& e : f.entries(w, 0))
            if (e.starts_with("Ukončit sevo"))
                return e;
        return std::string("(none)");
    };
    pane.focus(w.window());
    w.draw();
    ASSERT_TRUE(w.click("menu-0-button"));
    EXPECT_EQ(quit_entry(), "Ukončit sevo");
    ASSERT_TRUE(w.click("menu-0-button"));
    w.window().blur();
    w.draw();
    ASSERT_TRUE(w.click("menu-0-button"));
    EXPECT_EQ(quit_entry(), "Ukončit sevoCtrl+Q");
}

// Entries whose dialog the window does not draw are disabled, never an
// empty box; so are those only the desktop could do.
// The bar is drawn in the window's theme: dark under a dark theme, its
// names light on it, as the content below is.
TEST(MenuBar, TakesTheThemeOfTheWindow) {
    for (const std::uint8_t dark : {0, 1}) {
        core_kit::RAIL[1] = dark;
        MenusFixture f;
        kit::sync_theme(f.t.app());
        f.main->draw();
        const auto bar = f.main->find("menu-bar");
        ASSERT_TRUE(bar && bar->style.background);
        const float back = bar->style.background->color.l;
        EXPECT_EQ(back > 0.5f, !dark) << int(dark);
        const auto name = f.main->find("menu-1-button");
        ASSERT_TRUE(name);
        if (name->style.text.color) {
            EXPECT_GT(std::abs(name->style.text.color->l - back), 0.4f) << int(dark);
        }
    }
    core_kit::RAIL[1] = 0;
}

TEST(MenuBar, EntriesWithoutTheirViewAndTheDesktopsAreDisabled) {
    using sevo_app::macos::MenuEntry;
    const auto menus = sevo_app::macos::menu_bar_menus();
    auto entry = [&](std::string_view menu, std::string_view title) -> const MenuEntry* {
        for (const auto& m : menus)
            for (const auto& e : m.entries)
                if (m.name == menu && e.title == title)
                    return &e;
        return nullptr;
    };
    const char* const desktops[] = {"Služby", "Skrýt ostatní", "Zobrazit vše"};
    for (const char* title : desktops) {
        ASSERT_TRUE(entry("sevo", title)) << title;
        EXPECT_TRUE(entry("sevo", title)->disabled) << title;
    }
    // Every dialog the menus open is drawn now: none of their entries is disabled.
    for (const char* title : {"Nastavení…", "O aplikaci sevo", "Skrýt sevo", "Ukončit sevo"})
        EXPECT_FALSE(entry("sevo", title)->disabled) << title;
    EXPECT_FALSE(entry("Zobrazení", "Příkazy")->disabled);
    EXPECT_FALSE(entry("Nápověda", "Klávesové zkratky")->disabled);
    // What is left keeps no empty group: no separator at an end or after another.
    for (const auto& m : menus)
        for (std::size_t i = 0; i < m.entries.size(); ++i) {
            if (m.entries[i].kind != MenuEntry::Kind::Separator)
                continue;
            EXPECT_TRUE(i > 0 && i + 1 < m.entries.size() &&
                        m.entries[i - 1].kind != MenuEntry::Kind::Separator)
                << m.name << " " << i;
        }

    // In the bar the entries dispatch their actions and close the menu.
    MenusFixture f;
    f.focus(*f.main);
    f.main->click("menu-0-button");
    auto entries = f.entries(*f.main, 0);
    auto at = [&](const std::string& text) {
        auto it = std::find_if(entries.begin(), entries.end(),
                               [&](const std::string& e) { return e.rfind(text, 0) == 0; });
        EXPECT_NE(it, entries.end()) << text;
        return "menu-0-menu-item-" + std::to_string(it - entries.begin());
    };
    // Entries count headings and separators among their numbers: find by text.
    // The desktop's entries are drawn in another colour than the usable
    // ones, and a click on one leaves the menu open.
    const auto usable = f.main->find(at("Skrýt sevo"));
    ASSERT_TRUE(usable && usable->style.text.color);
    for (const char* title : desktops) {
        const auto drawn = f.main->find(at(title));
        ASSERT_TRUE(drawn && drawn->style.text.color) << title;
        EXPECT_NE(*drawn->style.text.color, *usable->style.text.color) << title;
    }
    f.main->click(at("Služby"));
    f.t.run_until_parked();
    EXPECT_TRUE(f.main->find("menu-0-menu"));
    const std::string settings = at("Nastavení…");
    f.main->click(settings);
    f.t.run_until_parked();
    EXPECT_FALSE(f.main->find("menu-0-menu"));
    EXPECT_EQ(f.opened_settings.size(), 1u);
    f.main->click("menu-0-button");
    entries = f.entries(*f.main, 0);
    f.main->click(at("O aplikaci sevo"));
    f.t.run_until_parked();
    EXPECT_FALSE(f.main->find("menu-0-menu"));
    EXPECT_EQ(kit::dialog_count(f.main->window(), f.t.app()), 1u);
}

TEST(WindowKeys, CloseHideFullScreenAboutAndQuit) {
    MenusFixture f;
    // Ctrl+W closes the window it is pressed in, the main window too (with
    // the last window the program ends).
    // Straight to the window: the harness would draw the closed window afterwards.
    auto close = [&](gui::TestWindow& w) {
        f.focus(w);
        w.window().dispatch_key_down({*gui::parse_keystroke("ctrl-w"), false});
        f.t.run_until_parked();
        return !f.t.app().window(w.id());
    };
    // Another window is asked first, as its close button asks it (a compose
    // window with an unsent message stays).
    int asked = 0;
    f.other->window().on_close_request([&](gui::Window&, gui::App&) { return ++asked > 1; });
    EXPECT_FALSE(close(*f.other));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(close(*f.other));
    EXPECT_TRUE(close(*f.main));
    f.main.emplace(f.open("Jana Nováková | sevo"));
    sevo_app::ui::remember_main_window(f.main->id());
    f.focus(*f.main);

    f.main->keystrokes("f11");
    EXPECT_TRUE(f.main->window().is_fullscreen());
    f.main->keystrokes("f11");
    EXPECT_FALSE(f.main->window().is_fullscreen());

    // About opens a dialog in the window; Ctrl+W closes the dialog first.
    f.main->dispatch(sevo_app::mac::About());
    f.t.run_until_parked();
    ASSERT_EQ(kit::dialog_count(f.main->window(), f.t.app()), 1u);
    EXPECT_NE(f.main->text("dialog-0").find("O aplikaci sevo"), std::string::npos);
    f.main->keystrokes("ctrl-w");
    f.t.run_until_parked();
    EXPECT_EQ(kit::dialog_count(f.main->window(), f.t.app()), 0u);
    EXPECT_TRUE(f.t.app().window(f.main->id()));

    EXPECT_FALSE(f.t.platform().quit_requested);
    f.main->keystrokes("ctrl-q");
    EXPECT_TRUE(f.t.platform().quit_requested);
}

} // namespace

namespace {

TEST(BringToFront, TheRememberedMainWindowElseTheFirstOpenOne) {
    MenusFixture f;
    auto active = [&] { return f.t.app().active_window(); };
    EXPECT_FALSE(active());
    f.other->dispatch(sevo_app::mac::BringAllToFront());
    EXPECT_EQ(active(), f.main->id());

    sevo_app::ui::remember_main_window(std::nullopt);
    f.main->window().set_active(false);
    f.other->dispatch(sevo_app::mac::BringAllToFront());
    EXPECT_EQ(active(), f.main->id()) << "the first open window";

    // A remembered window that has closed meanwhile is simply not found.
    const auto gone = f.other->id();
    f.main->window().set_active(false);
    f.t.app().close_window(gone);
    f.t.run_until_parked();
    sevo_app::ui::remember_main_window(gone);
    sevo_app::ui::bring_to_front(f.t.app());
    EXPECT_FALSE(active());
}

TEST(BringToFront, ClosingTheMainWindowEndsTheProgramUnlessAnotherIsShown) {
    MenusFixture f;
    bool hooks_saw_main = false;
    f.t.app().on_quit([&](gui::App& a) { hooks_saw_main = a.window(f.main->id()) != nullptr; });
    sevo_app::ui::register_main_window(f.main->window());
    // With the chat window shown the main window only hides: that window
    // reads its state.
    f.t.app().request_close(f.main->id());
    f.t.run_until_parked();
    ASSERT_TRUE(f.t.app().window(f.main->id())) << "hidden, not closed";
    EXPECT_TRUE(f.main->window().is_hidden());
    EXPECT_FALSE(f.t.app().quitting());
    // What a second start or a notification's click does.
    sevo_app::ui::bring_to_front(f.t.app());
    EXPECT_FALSE(f.main->window().is_hidden());
    EXPECT_EQ(f.t.app().active_window(), f.main->id());
    // The other windows close when asked.
    f.t.app().request_close(f.other->id());
    f.t.run_until_parked();
    EXPECT_FALSE(f.t.app().window(f.other->id()));
    EXPECT_FALSE(f.t.app().quitting());
    // The only window shown: its close ends the program by the quit hooks.
    f.t.app().request_close(f.main->id());
    f.t.run_until_parked();
    EXPECT_TRUE(f.t.app().quitting());
    EXPECT_TRUE(hooks_saw_main) << "the hooks keep the window's place";
    sevo_app::ui::remember_main_window(std::nullopt);
}

} // namespace
