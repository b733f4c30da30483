/*
 * Builds the look of one strip place: a square tile with the icon and an optional count badge,
 * above a label, all inside a checkable row's shell. It attaches no click of its own; the strip
 * adds one for its buttons and also uses the bare item as the preview of a dragged place.
 * Selection changes the ink and gives the tile a steady background.
 */
#include "sevo_app/ui/strip/place_button.hpp"

#include "sevo_app/ui/strip/strip.hpp"

#include <gui/div.hpp>

#include <string>

namespace sevo_app::ui {

Item kind_icon_button(std::uint8_t place, bool selected, std::uint64_t count) {
    using style::s;
    // A number past the last place is clamped to 6, so 9 draws the same as 6 and does not read
    // outside the table.
    const StripPlace& p = PLACES[place < 7 ? place : 6];
    const std::uint32_t ink = selected ? 0x1D1C1D : 0x616061;
    // The group name ties the tile's hover look to the whole column below, so pointing at the
    // label lights the tile too. It holds the place's key to keep the buttons' hovers apart.
    const std::string group = "place-" + std::string(p.key);

    gui::Div tile = gui::div()
                         .relative_position()
                         .flex()
                         .items_center()
                         .justify_center()
                         .w(s(36))
                         .h(s(36))
                         .rounded(s(8))
                         .group_hover(group, [](gui::StyleEdit& e) { e.bg(style::c(0xFDFDFC)); });
    if (selected)
        tile = std::move(tile).bg(style::c(0xFDFDFC));
    tile = std::move(tile).child(gui::AnyElement(views::icon(p.icon, ink, 17)));
    if (count > 0)
        tile = std::move(tile).child(strip::count_badge(count));

    Item button = style::check_row(group);
    button.shell.overrides().auto_height = true;
    button.shell.overrides().border_width = 0;
    button.text_colour = style::c(ink);
    // The shell stretches its content box; the column inside keeps the width.
    button.child(gui::div()
                     .group(group)
                     .flex()
                     .flex_col()
                     .items_center()
                     .gap(s(4))
                     .w(s(64))
                     .child(std::move(tile))
                     .child(gui::div()
                                .text_size(s(12))
                                .text_color(style::c(ink))
                                .child(gui::AnyElement(std::string(p.label)))));
    return button;
}

} // namespace sevo_app::ui
