// The yes/no question before a team or a channel is archived or deleted,
// and what confirming it sends.
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/state/sevo.hpp"

#include <kit/dialog.hpp>
#include <gui/div.hpp>
#include <gui/text_element.hpp>
#include <gui/window.hpp>

#include <algorithm>
#include <functional>

namespace sevo_app::ui {

namespace rail {

namespace {

using ConfirmFinish = std::function<void(Sevo&)>;

// The card, drawn afresh each frame so that it follows the window's height,
// the scale and the theme. The dialog closes before `finish` runs, so what
// the finish closes in its turn is what lay beneath.
gui::AnyElement confirm_card(const std::string& title, const std::string& label, bool remove,
                             gui::WeakEntity<Sevo> weak, ConfirmFinish finish, gui::Window& window) {
    using style::s;
    const float top = std::max(s(16), (window.viewport_size().height - s(140)) / 2);
    kit::Button go = style::primary_button("confirm-go", label);
    if (remove)
        go.danger();
    go.on_click([weak, finish](gui::Window& w, gui::App& app) {
        kit::close_dialog(w, app);
        (void)weak.update(app, [&](Sevo& sv, gui::Context<Sevo>& cx) {
            finish(sv);
            cx.notify();
        });
    });
    kit::Button cancel = style::secondary_button("confirm-cancel");
    cancel.label("Zrušit").on_click(
        [](gui::Window& w, gui::App& app) { kit::close_dialog(w, app); });
    auto footer = gui::div()
                      .flex_row()
                      .justify_end()
                      .gap(s(8))
                      .pt(s(8))
                      .child(gui::AnyElement(std::move(cancel)))
                      .child(gui::AnyElement(std::move(go)));
    return gui::AnyElement(gui::div()
                               .id("confirm-dialog")
                               .flex_col()
                               .gap(s(16))
                               .w(gui::px(s(440)))
                               // In a window narrower than the card it keeps
                               // a margin at both sides rather than running
                               // past the window's edges.
                               .max_w(gui::percent(94))
                               .mt(top)
                               .p(s(24))
                               .bg(style::c(0xFDFDFC))
                               .border(1)
                               .border_color(style::c(0xE6E6E4))
                               .rounded(s(8))
                               .text_color(style::c(0x1D1C1D))
                               .child(gui::div()
                                          .text_size(s(20))
                                          .font_weight(600)
                                          .child(gui::text(title)))
                               .child(std::move(footer)));
}

// Opens the question "{verb} {noun} {name}?" after the current event, in
// `window` while it exists; the confirming button is the verb.
void ask_to_confirm(const char* noun, const std::string& name, bool remove, gui::WindowId window,
                    ConfirmFinish finish, gui::Context<Sevo>& cx) {
    const std::string label = remove ? "Odstranit" : "Archivovat";
    const std::string title = label + " " + noun + " " + name + "?";
    cx.app.defer([=, weak = cx.weak_entity()](gui::App& a) {
        (void)a.update_window(window, [&](gui::Window& w, gui::App& a2) {
            kit::DialogOptions options;
            options.bare = true;
            options.content = [=](gui::Window& cw, gui::App&) {
                return confirm_card(title, label, remove, weak, finish, cw);
            };
            kit::open_dialog(w, a2, std::move(options));
        });
    });
    cx.notify();
}

} // namespace

} // namespace rail

void Sevo::confirm_team_action(std::int64_t team, bool remove, gui::WindowId window,
                               gui::Context<Sevo>& cx) {
    rail_state.open_team_menu.first = false;
    const net::Team* found = find_team(team);
    rail::ask_to_confirm("tým", found ? found->name : std::string(), remove, window,
                         [team, remove](Sevo& sv) { sv.finish_team_action(team, remove); }, cx);
}

void Sevo::confirm_channel_action(std::int64_t space, bool remove, gui::WindowId window,
                                  gui::Context<Sevo>& cx) {
    rail_state.open_channel_menu.first = false;
    const net::Space* found = find_space(space);
    rail::ask_to_confirm("kanál", found ? found->name : std::string(), remove, window,
                         [space, remove](Sevo& sv) { sv.finish_channel_action(space, remove); }, cx);
}

} // namespace sevo_app::ui
