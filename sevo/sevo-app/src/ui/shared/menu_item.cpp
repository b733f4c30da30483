#include "sevo_app/ui/shared/menu_item.hpp"

#include "sevo_app/ui/shared/style.hpp"

#include <memory>

namespace sevo_app::ui {

// Lengths and colours are read at every drawing, so an open menu follows
// the scale and the theme.
gui::AnyElement menu_row(const MenuEntry& e) {
    using style::s;
    const std::uint8_t kind = std::uint8_t(e.mark & 0xFF);
    const std::uint8_t which = std::uint8_t((e.mark >> 8) & 0xFF);
    gui::Div lead =
        gui::div().w(s(16)).h(s(16)).flex_none().flex().items_center().justify_center();
    if (kind == 1)
        lead.child(views::icon(views::Icon(which), std::uint32_t(e.mark >> 32) & 0xFFFFFF, 16));
    else if (kind > 1)
        lead.child(status_dot(which, true, 10));
    gui::Div row =
        gui::div()
            .h(s(32))
            .px_(s(4))
            .flex()
            .items_center()
            .gap(s(10))
            .text_size(s(14))
            .text_color(style::c(e.colour))
            .cursor(e.enabled ? gui::CursorStyle::PointingHand : gui::CursorStyle::Arrow)
            .child(std::move(lead))
            .child(gui::div().flex_1().min_w(0).child(e.label));
    // Every menu's hint wears the menus' own quiet grey 0x615F61 through the
    // theme mapping, the shade of every other quiet text of the menus, rather
    // than the secondary text's 0x616061.
    if (e.hint)
        row.child(gui::div().flex_none().text_color(style::c(0x615F61)).child(*e.hint));
    return gui::AnyElement(std::move(row));
}

kit::MenuItem menu_item(Mark mark, std::string label, std::uint32_t colour,
                        std::optional<std::string> hint, bool enabled) {
    auto entry = std::make_shared<const MenuEntry>(
        MenuEntry{mark, std::move(label), std::move(hint), colour, enabled});
    kit::MenuItem item;
    item.kind = kit::MenuItem::Kind::Custom;
    item.custom = [entry](gui::Window&, gui::App&) { return menu_row(*entry); };
    return item;
}

kit::MenuItem menu_item_owned(Mark mark, std::string label, std::optional<std::string> hint) {
    return menu_item(mark, std::move(label), 0x1D1C1D, std::move(hint), true);
}

} // namespace sevo_app::ui
