// The menu bar, the fixed window keys and the window and application actions.
#include "sevo_app/macos.hpp"

#include "sevo_app/actions.hpp"
#include "sevo_app/macos/notices.hpp"
#include "sevo_app/ui/incall/call.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/state/sevo.hpp"
#include "sevo_app/ui/window/front.hpp"

#include "durad_ui/window_bar.hpp"

#include "core_base/build.hpp"
#include "kit/controls.hpp"
#include "kit/dialog.hpp"
#include "kit/kit.hpp"
#include "kit/menu.hpp"
#include "gui/div.hpp"
#include "gui/text_element.hpp"
#include "gui/window.hpp"

#include <memory>
#include <mutex>

namespace sevo_app {

namespace {

template <class A> macos::MenuEntry item(std::string title, bool disabled = false) {
    return {macos::MenuEntry::Kind::Action, std::move(title), std::make_shared<A>(), disabled};
}

macos::MenuEntry separator() {
    return {macos::MenuEntry::Kind::Separator, {}, nullptr, false};
}

// The menus the bar shows, kept once the handlers are in place.
struct MenuBarState {
    std::vector<macos::Menu> menus;
};

// The notification centre runs while the application is there: it ends as
// the application's state goes, after the windows (whose views withdraw
// their notices as they go), and its thread is joined.
struct NoticesHeld {
    std::shared_ptr<macos::HeldNotifications> held = std::make_shared<macos::HeldNotifications>();
};

// The active window, else the first open one.
std::optional<gui::WindowId> target_window(gui::App& app) {
    if (auto active = app.active_window())
        return active;
    auto all = app.windows();
    if (all.empty())
        return std::nullopt;
    return all.front();
}

template <class F> void on_target_window(gui::App& app, F&& f) {
    if (auto id = target_window(app))
        (void)app.update_window(*id, [&](gui::Window& w, gui::App&) { f(w); });
}

// Hiding the application: here, every window is minimised.
void hide(gui::App& app) {
    for (auto id : app.windows())
        (void)app.update_window(id, [](gui::Window& w, gui::App&) { w.minimize(); });
}

// The desktop has no standard about panel of its own: a dialog in the
// window the entry came from names the build.
void on_about(gui::App& app) {
    on_target_window(app, [&](gui::Window& w) {
        const auto& build = core_base::build::current();
        std::string text = build.product + " " + build.describe();
        kit::alert(w, app, "O aplikaci sevo", std::move(text));
    });
}

// Closes the active window, the main window too: with no dock and no tray
// icon to bring a hidden application back, closing the last window ends the
// program. An open dialog (the About dialog) closes first, as a panel of its
// own would.
void close_window(gui::App& app) {
    // No active window, nothing to close: the key and the entry always come
    // through an active window, and no window of its own lies outside them.
    auto active = app.active_window();
    if (!active)
        return;
    bool closed_dialog = false;
    (void)app.update_window(*active, [&](gui::Window& w, gui::App& a) {
        if (kit::dialog_count(w, a) > 0) {
            kit::close_dialog(w, a);
            closed_dialog = true;
        }
    });
    if (closed_dialog)
        return;
    // Another window is asked first, as its own close button asks it: a
    // compose window with an unsent message may want to keep it.
    if (ui::remembered_main_window() == active)
        app.close_window(*active);
    else
        app.request_close(*active);
}

void build_menu(const macos::Menu& menu, kit::PopupMenu& popup, gui::App& app) {
    for (const auto& entry : menu.entries) {
        switch (entry.kind) {
        case macos::MenuEntry::Kind::Separator:
            popup.separator();
            break;
        case macos::MenuEntry::Kind::Action:
            if (entry.action)
                popup.entry(entry.title, *entry.action);
            else
                popup.entry(entry.title, kit::Handler{});
            if (entry.disabled)
                popup.disabled();
            break;
        case macos::MenuEntry::Kind::Windows: {
            auto windows = app.windows();
            if (windows.empty())
                break;
            popup.separator();
            for (auto id : windows) {
                auto* w = app.window(id);
                std::string title = w && !w->title().empty() ? w->title() : "sevo";
                popup.entry(std::move(title), [id](gui::Window&, gui::App& a) {
                    (void)a.update_window(id,
                                          [](gui::Window& win, gui::App&) { win.activate(); });
                });
                if (w && w->is_active())
                    popup.checked();
            }
            break;
        }
        }
    }
}

} // namespace

namespace macos {

std::vector<Menu> menu_bar_menus() {
    using namespace sevo_app::sevo;
    // The system services and the other applications are the desktop's
    // business here: their entries stay in the app menu, disabled.
    return {
        {"sevo",
         {item<mac::About>("O aplikaci sevo"),
          separator(),
          item<OpenSettings>("Nastavení…"),
          separator(),
          {MenuEntry::Kind::Action, "Služby", nullptr, true},
          separator(),
          item<mac::Hide>("Skrýt sevo"),
          item<mac::HideOthers>("Skrýt ostatní", true),
          item<mac::ShowAll>("Zobrazit vše", true),
          separator(),
          item<mac::Quit>("Ukončit sevo")}},
        {"Soubor",
         {item<NewThread>("Nové vlákno"), separator(), item<mac::CloseWindow>("Zavřít okno")}},
        {"Úpravy",
         {item<kit::Undo>("Zpět"), item<kit::Redo>("Znovu"), separator(), item<kit::Cut>("Vyjmout"),
          item<kit::Copy>("Kopírovat"), item<kit::Paste>("Vložit"),
          item<kit::SelectAll>("Vybrat vše"), separator(), item<Find>("Najít"),
          item<FocusFinder>("Hledat")}},
        {"Zobrazení",
         {item<GoBack>("Zpět"), item<GoForward>("Vpřed"), item<Refresh>("Obnovit"), separator(),
          item<Palette>("Příkazy"), separator(),
          item<ZoomIn>("Přiblížit"), item<ZoomOut>("Oddálit"), item<ZoomReset>("Skutečná velikost"),
          separator(), item<mac::Fullscreen>("Celá obrazovka")}},
        {"Okno",
         {item<mac::Minimize>("Minimalizovat"),
          item<mac::Zoom>("Zvětšit"),
          separator(),
          item<mac::BringAllToFront>("Přenést vše do popředí"),
          {MenuEntry::Kind::Windows, {}, nullptr, false}}},
        {"Nápověda",
         {item<Keys>("Klávesové zkratky"),
          item<ReportProblem>("Nahlásit problém"),
          item<mac::Help>("Nápověda k sevo")}},
    };
}

std::vector<gui::KeyBinding> window_keys() {
    // Ctrl stands for Command, but Hide and Hide Others keep no keys: on the
    // desktop Ctrl+H belongs to text editing (find and replace in the
    // desktop's editors) and hiding a window to the desktop's own Super+H,
    // and the other programs, which Alt+Ctrl+H would hide, are none of this
    // program's business. Full screen is F11.
    std::vector<gui::KeyBinding> keys;
    keys.push_back(gui::KeyBinding::make<mac::Quit>("ctrl-q"));
    keys.push_back(gui::KeyBinding::make<mac::Minimize>("ctrl-m"));
    keys.push_back(gui::KeyBinding::make<mac::CloseWindow>("ctrl-w"));
    keys.push_back(gui::KeyBinding::make<mac::Fullscreen>("f11"));
    return keys;
}

void menus(gui::App& app) {
    app.on_action<mac::Quit>([](const mac::Quit&, gui::App& a) { a.quit(); });
    app.on_action<mac::About>([](const mac::About&, gui::App& a) { on_about(a); });
    app.on_action<mac::Hide>([](const mac::Hide&, gui::App& a) { hide(a); });
    // Other applications are the desktop's business here.
    app.on_action<mac::HideOthers>([](const mac::HideOthers&, gui::App&) {});
    app.on_action<mac::ShowAll>([](const mac::ShowAll&, gui::App&) {});
    app.on_action<mac::BringAllToFront>(
        [](const mac::BringAllToFront&, gui::App& a) { ui::bring_to_front(a); });
    app.on_action<mac::Minimize>([](const mac::Minimize&, gui::App& a) {
        on_target_window(a, [](gui::Window& w) { w.minimize(); });
    });
    app.on_action<mac::Zoom>([](const mac::Zoom&, gui::App& a) {
        on_target_window(a, [](gui::Window& w) { w.zoom(); });
    });
    app.on_action<mac::Fullscreen>([](const mac::Fullscreen&, gui::App& a) {
        on_target_window(a, [](gui::Window& w) { w.toggle_fullscreen(); });
    });
    app.on_action<mac::CloseWindow>([](const mac::CloseWindow&, gui::App& a) { close_window(a); });
    app.bind_keys(window_keys());
    app.set_global(MenuBarState{menu_bar_menus()});
    // The mail client's own windows carry the same bar.
    durad_ui::set_window_bar(app, [](gui::Window& w, gui::App& a) { return menu_bar(w, a); });
    app.set_global(NoticesHeld{});
}

gui::AnyElement menu_bar(gui::Window&, gui::App& app) {
    // The bar takes the window's theme like the content below it, dark
    // themes included; a hairline parts it from the content.
    auto bar = gui::div()
                   .id("menu-bar")
                   .flex_row()
                   .items_center()
                   .gap(2)
                   .px_(4)
                   .py(2)
                   .bg(ui::style::c(0xFFFFFF))
                   .text_color(ui::style::c(0x1D1C1D))
                   .border_b(1)
                   .border_color(ui::style::c(0xE6E6E4));
    auto* state = app.try_global<MenuBarState>();
    if (!state)
        return bar;
    for (std::size_t n = 0; n < state->menus.size(); ++n) {
        const std::string id = "menu-" + std::to_string(n);
        bar.child(kit::DropdownMenu(id)
                      .trigger(kit::Button(id + "-button")
                                   .label(state->menus[n].name)
                                   .ghost()
                                   .size(kit::ButtonSize::Small))
                      .menu([n](kit::PopupMenu& popup, gui::Window& w, gui::App& a) {
                          // The press on the bar took the focus from where the
                          // user works: the entries act there (the edit
                          // entries on its field, the view's actions in it).
                          if (auto work = w.focused_handle_before_press(); work && !work->is_focused(w))
                              popup.action_target(*work);
                          if (auto* s = a.try_global<MenuBarState>(); s && n < s->menus.size())
                              build_menu(s->menus[n], popup, a);
                      }));
    }
    return bar;
}

gui::AnyElement with_menu_bar(gui::AnyElement content, gui::Window& window, gui::App& app) {
    return gui::div()
        .size_full()
        .flex_col()
        .child(menu_bar(window, app))
        .child(gui::div().flex_grow().min_h(gui::px(0)).flex_col().child(std::move(content)))
        .child(kit::dialog_layer(window, app));
}

} // namespace macos

namespace ui {

namespace {
std::mutex g_main_mutex;
std::optional<gui::WindowId> main_window_slot;
} // namespace

void remember_main_window(std::optional<gui::WindowId> window) {
    std::lock_guard lock(g_main_mutex);
    main_window_slot = window;
}

std::optional<gui::WindowId> remembered_main_window() {
    std::lock_guard lock(g_main_mutex);
    return main_window_slot;
}

void register_main_window(gui::Window& window) {
    remember_main_window(window.id());
    // With no dock and no tray icon a process with no window shown is a trap:
    // closing the main window when it is the only one shown ends the program
    // (the quit hooks still see it and keep its place). While another window
    // of the app is shown (a pop-out chat, the stage) it is only hidden, since
    // those read this window's state; a second start brings it back.
    window.on_close_request([](gui::Window& w, gui::App& a) {
        for (auto id : a.windows()) {
            const gui::Window* other = a.window(id);
            if (id != w.id() && other && !other->is_hidden()) {
                w.hide();
                return false;
            }
        }
        a.quit();
        return true;
    });
}

void bring_to_front(gui::App& app) {
    app.activate();
    auto window = remembered_main_window();
    if (!window) {
        auto all = app.windows();
        if (all.empty())
            return;
        window = all.front();
    }
    // A window closed meanwhile is simply not found.
    (void)app.update_window(*window, [](gui::Window& w, gui::App&) { w.activate(); });
}

void join_link(gui::App& app, const std::string& link) {
    bring_to_front(app);
    const auto id = remembered_main_window();
    gui::Window* window = id ? app.window(*id) : nullptr;
    if (!window)
        return;
    auto main = std::static_pointer_cast<gui::Entity<Sevo>>(window->root_holder());
    main->update(app, [&](Sevo& s, gui::Context<Sevo>& cx) {
        incall::show_prejoin(s, link, true, std::nullopt, false, 0, cx);
    });
}

} // namespace ui

} // namespace sevo_app
