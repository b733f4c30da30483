#include "sevo_app/ui/place_button.hpp"

#include <ui/div.hpp>

#include <string>

namespace sevo_app::ui {

namespace {

// The strip's own count badge comes with the strip; until then a plain pill
// with the count stands in for it.
::ui::AnyElement place_count_badge(std::uint64_t count) { // replaced at merge
    using style::s;
    return ::ui::AnyElement(::ui::div()
                                .absolute()
                                .top(-s(4))
                                .right(-s(6))
                                .h(s(17))
                                .min_w(s(17))
                                .px_(s(4))
                                .flex()
                                .items_center()
                                .justify_center()
                                .rounded(999)
                                .bg(style::c(0xA44B35))
                                .text_size(s(10))
                                .font_weight(600)
                                .text_color(::ui::hsla(0, 0, 1, 1))
                                .child(::ui::AnyElement(std::to_string(count))));
}

} // namespace

Item kind_icon_button(std::uint8_t place, bool selected, std::uint64_t count) {
    using style::s;
    const Place& p = PLACES[place < 7 ? place : 6];
    const std::uint32_t ink = selected ? 0x1D1C1D : 0x616061;
    const std::string group = "place-" + std::string(p.key);

    ::ui::Div tile = ::ui::div()
                         .relative_position()
                         .flex()
                         .items_center()
                         .justify_center()
                         .w(s(36))
                         .h(s(36))
                         .rounded(s(8))
                         .group_hover(group, [](::ui::StyleEdit& e) { e.bg(style::c(0xFDFDFC)); });
    if (selected)
        tile = std::move(tile).bg(style::c(0xFDFDFC));
    tile = std::move(tile).child(::ui::AnyElement(views::icon(p.icon, ink, 17)));
    if (count > 0)
        tile = std::move(tile).child(place_count_badge(count));

    Item button = style::check_row(group);
    button.shell.overrides().auto_height = true;
    button.shell.overrides().border_width = 0;
    button.text_colour = style::c(ink);
    // The shell stretches its content box; the column inside keeps the width.
    button.child(::ui::div()
                     .group(group)
                     .flex()
                     .flex_col()
                     .items_center()
                     .gap(s(4))
                     .w(s(64))
                     .child(std::move(tile))
                     .child(::ui::div()
                                .text_size(s(12))
                                .text_color(style::c(ink))
                                .child(::ui::AnyElement(std::string(p.label)))));
    return button;
}

} // namespace sevo_app::ui
