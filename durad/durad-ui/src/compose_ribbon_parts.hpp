#pragma once
// What the compose ribbon's two sources share: running an editor command on
// the body and handing the keyboard focus back to it.
#include <utility>

#include <gui/window.hpp>
#include <kit/controls.hpp>
#include <richtext/editor.hpp>

#include "durad_ui/compose_ribbon.hpp"

namespace durad_ui::compose::parts {

using Body = gui::Entity<richtext::RichText>;
using Command = richtext_model::EditCommand;

// Runs `f` on the body, then gives the body the keyboard focus so that
// typing goes on where it stopped.
template <class F> void on_body(const Body& body, gui::Window& window, gui::App& app, F&& f) {
    body.update(app, [&](richtext::RichText& rt, richtext::RichText::Cx& cx) {
        f(rt, cx);
        window.focus(rt.focus);
    });
}

// A click that runs one editor command on the body. Its answer is not
// looked at: a command the document refuses changes nothing.
inline kit::Handler run(Body body, Command c) {
    return [body = std::move(body), c = std::move(c)](gui::Window& w, gui::App& app) {
        on_body(body, w, app, [&](richtext::RichText& rt, richtext::RichText::Cx& cx) { rt.command(c, cx); });
    };
}

// The caption and the 8 × 10 cells of the table picker.
gui::AnyElement table_picker(const RibbonState& state, const RibbonHost& host, gui::App& app);
// The ten table style swatches in two rows; the current style framed.
gui::AnyElement style_gallery(const std::optional<std::string>& current, const Body& body, gui::App& app);

} // namespace durad_ui::compose::parts
