/*
 * Draws a caller's closure over the theme's background with the dialog layer after it, so dialogs
 * the closure opens are rendered too. Fixture's constructor prepares the application first, and
 * open then puts the closure into a Host that calls it on each render.
 */
#pragma once
// A headless window whose content is built by a closure, with the kit set
// up and every icon answered by one small picture.
#include <functional>
#include <optional>
#include <string>

#include <gui/div.hpp>
#include <gui/headless.hpp>
#include <kit/dialog.hpp>
#include <kit/kit.hpp>
#include <kit/theme.hpp>

namespace views_host {

struct Host {
    std::function<gui::AnyElement(gui::Window&, gui::App&)> body;
    gui::AnyElement render(gui::Window& w, gui::Context<Host>& cx) {
        return gui::div()
            .id("root")
            .size_full()
            .flex_col()
            .bg(kit::col(kit::colors(cx.app).background))
            .child(body(w, cx.app))
            .child(kit::dialog_layer(w, cx.app));
    }
};

struct Fixture {
    gui::TestApp t;
    Fixture() {
        kit::init(t.app());
        t.app().set_asset_source([](std::string_view path) -> std::optional<std::string> {
            if (path.substr(0, 6) != "icons/")
                return std::nullopt;
            // The picture has a filled square, so an icon leaves visible pixels and not just an
            // empty box.
            return std::string("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 16 16'>"
                               "<rect x='3' y='3' width='10' height='10' fill='black'/></svg>");
        });
    }
    gui::TestWindow open(std::function<gui::AnyElement(gui::Window&, gui::App&)> body,
                         gui::Size size = {1280, 400}) {
        // The closure is copied into the Host, but anything it captures by reference must outlive
        // the window.
        return t.open_window<Host>(size, [body](gui::Window&, gui::Context<Host>&) { return Host{body}; });
    }
};

} // namespace views_host
