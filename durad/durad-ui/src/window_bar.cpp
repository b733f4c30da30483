/*
 * Keeps one window bar builder as an app-wide global and calls it on request; window_bar answers
 * nullopt while none has been set or the stored one is empty.
 */
#include "durad_ui/window_bar.hpp"

#include <gui/any_element.hpp>
#include <gui/app.hpp>

#include <utility>

namespace durad_ui {

namespace {

struct MailWindowHostBar {
    WindowBar bar;
};

} // namespace

void set_window_bar(gui::App& app, WindowBar bar) { app.set_global(MailWindowHostBar{std::move(bar)}); }

std::optional<gui::AnyElement> window_bar(gui::Window& window, gui::App& app) {
    const MailWindowHostBar* host = app.try_global<MailWindowHostBar>();
    if (!host || !host->bar)
        return std::nullopt;
    return host->bar(window, app);
}

} // namespace durad_ui
