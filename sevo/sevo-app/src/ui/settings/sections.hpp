#pragma once
// The settings page's sections and the rows they share; each section is
// rebuilt from the entity on every render and keeps no state of its own.
#include "sevo_app/ui/settings/settings.hpp"
#include "sevo_app/ui/shared/style.hpp"

#include <gui/window.hpp>

#include <string>

namespace sevo_app::ui::settings {

// The sections' values before the user record has loaded.
const net::Settings& shown_settings(const Sevo& s);

// A titled block: the heading (14, semibold) over its content.
gui::Div group(std::string title, gui::AnyElement content);
// A 520 x 32 row with its label and the switch "{id}-switch".
Item switch_item(const std::string& id, std::string label, bool checked);
// A switch row whose id is the settings key sent with the opposite of `checked`.
Item switch_row(const char* id, std::string label, bool checked, void (*set)(net::Settings&, bool),
                gui::WeakEntity<Sevo> weak);
// A click that runs `f(sevo, window, cx)` inside an update and redraws.
template <class F> kit::Handler on_sevo(gui::WeakEntity<Sevo> weak, F f) {
    return [weak, f](gui::Window& w, gui::App& app) {
        (void)weak.update(app, [&](Sevo& sv, gui::Context<Sevo>& cx) {
            f(sv, w, cx);
            cx.notify();
        });
    };
}
// The muted grey of the page's small labels.
gui::Hsla muted();
// A row with the hairline above it, as the device and administration lists draw.
gui::Div list_row();

gui::AnyElement general_section(Sevo& s, gui::Window& w, gui::WeakEntity<Sevo> weak);
gui::AnyElement appearance_section(Sevo& s, gui::Window& w, gui::WeakEntity<Sevo> weak);
gui::AnyElement privacy_section(Sevo& s, gui::Window& w, gui::WeakEntity<Sevo> weak);
gui::AnyElement notifications_section(Sevo& s, gui::Window& w, gui::WeakEntity<Sevo> weak);
gui::AnyElement devices_section(Sevo& s, gui::Window& w, gui::WeakEntity<Sevo> weak);
gui::AnyElement chat_section(Sevo& s, gui::Window& w, gui::WeakEntity<Sevo> weak);
gui::AnyElement calendar_section(Sevo& s, gui::Window& w, gui::WeakEntity<Sevo> weak);
gui::AnyElement ooo_section(Sevo& s, gui::Window& w, gui::WeakEntity<Sevo> weak);
gui::AnyElement synced_section(Sevo& s, gui::Window& w, gui::WeakEntity<Sevo> weak);
gui::AnyElement admin_section(Sevo& s, gui::Window& w, gui::WeakEntity<Sevo> weak);

} // namespace sevo_app::ui::settings
