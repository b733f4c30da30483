// The rows the settings-like dialogs are made of: a titled section and a
// switch row that sends a space's moderation setting.
#include "sevo_app/net/flag.hpp"
#include "sevo_app/ui/drafts/controls.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/state/sevo.hpp"

#include <gui/window.hpp>

namespace sevo_app::ui::style {

// The title is the only child here; since the row spreads its children apart, one that the caller
// adds later lands at the right edge.
gui::Div pane_header(std::string title) {
    return gui::div()
        .flex_row()
        .flex_none()
        .h(gui::px(s(56)))
        .px_(s(20))
        .items_center()
        .justify_between()
        .gap(s(8))
        .border_b(1)
        .border_color(c(0xE6E6E4))
        .child(gui::div().text_size(s(20)).font_weight(600).child(gui::AnyElement(std::move(title))));
}

// The bottom margin is part of the section, so stacked sections are spaced without help from the
// caller.
gui::Div section(std::string heading, gui::AnyElement body) {
    return gui::div()
        .flex_col()
        .gap(s(8))
        .mb(s(16))
        .child(
            gui::div().text_size(s(14)).font_weight(600).child(gui::AnyElement(std::move(heading))))
        .child(std::move(body));
}

Item space_switch_row(const char* key, std::string label, bool checked, std::int64_t space,
                      gui::WeakEntity<Sevo> weak) {
    // `key` has three uses: the row's element id, the base of the switch's id, and the setting
    // name sent on a click. Renaming it for the interface would also change which setting is sent.
    Item row = clickable(key);
    row.pointing();
    row.content.flex_row().items_center().justify_between().gap(s(8));
    row.child(
        gui::AnyElement(gui::div().text_size(s(14)).child(gui::AnyElement(std::move(label)))));
    row.child(gui::AnyElement(
        kit::Switch(gui::ElementId(std::string(key) + "-switch")).checked(checked)));
    // The click belongs to the row, so the label works as well as the switch. The key is copied
    // into a string, which frees the handler from the lifetime of the caller's pointer.
    row.on_click([weak, key = std::string(key), checked, space](gui::Window&, gui::App& app) {
        (void)weak.update(app, [&](Sevo& sv, gui::Context<Sevo>& cx) {
            // `checked` is the state the row was drawn with, not the wanted one.
            controls::moderation_switch(sv, space, key, checked);
            cx.notify();
        });
    });
    return row;
}

} // namespace sevo_app::ui::style
