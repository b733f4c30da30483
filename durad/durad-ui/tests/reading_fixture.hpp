#pragma once
// What the reading pane's tests share: the test authority trusted once, a
// root view over the pane, and the kit with blank icons.
#include <string_view>

#include "durad_ui/reading.hpp"
#include "gui/headless.hpp"
#include "http/tls_testing.hpp"
#include "gui/div.hpp"
#include "kit/dialog.hpp"
#include "kit/kit.hpp"
#include "test_peer/support.hpp"
#include "test_ca.hpp"

namespace reading_fixture {

using durad_ui::reading::Answer;
using durad_ui::reading::ReadingEvent;
using durad_ui::reading::ReadingPane;

// The mail views' one test authority.
inline const test_peer::TestCa& ca() { return mail_test_ca(); }

// The pane with the dialog layer above it, as the window it sits in has.
struct PaneRoot {
    gui::Entity<ReadingPane> pane;
    gui::AnyElement render(gui::Window& w, gui::Context<PaneRoot>& cx) {
        return gui::div().size_full().child(gui::view(pane)).child(kit::dialog_layer(w, cx.app));
    }
};

inline void with_kit(gui::App& app) {
    kit::init(app);
    app.set_asset_source([](std::string_view) -> std::optional<std::string> {
        return std::string("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 16 16'/>");
    });
}

} // namespace reading_fixture
