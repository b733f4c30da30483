// The folder picker's path of crumbs.
#include "sevo_app/ui/overlay/place_crumbs.hpp"

#include "sevo_app/ui/files/files.hpp"
#include "sevo_app/ui/views/icon.hpp"
#include "ui/overlay/form_parts.hpp"

#include <gui/window.hpp>

#include <utility>

namespace sevo_app::ui::overlay {

using style::c;
using style::s;

Item place_crumb(gui::WeakEntity<Sevo> weak, const net::DrivePlace& drive, gui::ElementId id,
                 std::string label, std::string folder, bool current) {
    Item crumb = style::clickable_b(std::move(id));
    crumb.shell.overrides().text_size = s(14);
    if (current) {
        crumb.shell.overrides().font_weight = 600;
        return std::move(crumb).child(gui::AnyElement(std::move(label)));
    }
    crumb.text_colour = c(0x616061);
    crumb.pointer = true;
    crumb.content.hover([dark = c(0x1D1C1D)](gui::StyleEdit& e) { e.text_color(dark); });
    // The picker keeps showing this level until the listing comes.
    crumb.on_click(on_sevo(weak, [drive, folder = std::move(folder)](Sevo& sv, gui::Window&, auto&) {
        files::list_places(sv, drive, folder);
    }));
    return std::move(crumb).child(gui::AnyElement(std::move(label)));
}

gui::AnyElement place_crumbs(const net::Places& places, const net::DrivePlace& drive,
                             gui::WeakEntity<Sevo> weak) {
    auto row = gui::div().id("place-path").flex_row().flex_wrap().items_center().gap(s(6));
    // The first crumb names the library itself, as the move and copy dialog
    // shows it: the picker may browse the user's own drive, a space's or a
    // team's, and the crumb says whose drive the item goes to. A library
    // without a name reads "Knihovna".
    row.child(gui::AnyElement(place_crumb(weak, drive, gui::ElementId("place-top"),
                                          places.library.empty() ? "Knihovna" : places.library,
                                          {}, places.path.empty())));
    for (std::size_t i = 0; i < places.path.size(); ++i) {
        const net::Crumb& crumb = places.path[i];
        row.child(gui::AnyElement(views::icon(views::Icon::ChevRight, 0x616061, 12)));
        row.child(gui::AnyElement(place_crumb(weak, drive,
                                              gui::ElementId("place-crumb-" + std::to_string(i)),
                                              crumb.name, crumb.id, i + 1 == places.path.size())));
    }
    return gui::AnyElement(std::move(row));
}

} // namespace sevo_app::ui::overlay
