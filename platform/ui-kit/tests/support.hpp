#pragma once
// A window whose content is built by a closure, on the headless platform,
// with the kit set up.
#include "kit/dialog.hpp"
#include "kit/kit.hpp"

#include <gui/headless.hpp>

#include <functional>

namespace support {

struct Host {
    std::function<gui::AnyElement(gui::Window&, gui::App&)> body;
    gui::AnyElement render(gui::Window& w, gui::Context<Host>& cx) {
        return gui::div()
            .id("root")
            .size_full()
            .flex_col()
            .items_start()
            .gap(8)
            .p(8)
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
            return std::string("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 16 16'>"
                               "<rect x='3' y='3' width='10' height='10' fill='black'/></svg>");
        });
    }
    gui::TestWindow open(std::function<gui::AnyElement(gui::Window&, gui::App&)> body,
                        gui::Size size = {480, 360}) {
        return t.open_window<Host>(size,
                                   [body](gui::Window&, gui::Context<Host>&) { return Host{body}; });
    }
};

} // namespace support
