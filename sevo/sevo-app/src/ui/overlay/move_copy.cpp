// The move-or-copy dialog: the drive's folders one level at a time under
// their crumbs; the item goes into the folder shown. Until the first places
// come it shows the library's top with no folders.
#include "sevo_app/ui/overlay/drive_dialogs.hpp"

#include "sevo_app/ui/files/files.hpp"
#include "sevo_app/ui/overlay/place_crumbs.hpp"
#include "sevo_app/ui/views/icon.hpp"

#include "form_parts.hpp"

#include <gui/div.hpp>
#include <gui/text_element.hpp>

namespace sevo_app::ui::overlay {

using style::c;
using style::s;

namespace {

// Lets the user walk through a drive's folders and drop an item into the one shown. A click on a
// folder row asks for that folder's places, and the dialog is drawn again from whatever places the
// state then holds. The crumbs, the rows and the empty notice all come from that one record.
// Moving and copying share the whole dialog and differ here in their captions.
constexpr std::uint32_t kPickerMuted = 0x616061;

// A folder's name on one line of the row, cut with "…".
gui::AnyElement folder_name(const std::string& name) {
    return gui::AnyElement(gui::div().flex_shrink().min_w(gui::px(0)).truncate().child(gui::text(name)));
}

// Builds a row in one of two forms: a dimmed one without a handler for the item itself, or a
// clickable one that opens the folder. Both use the same id scheme, by position in the list.
gui::AnyElement folder_row(gui::WeakEntity<Sevo> weak, const net::DrivePlace& drive,
                           std::size_t index, const net::Crumb& folder, bool itself) {
    const gui::ElementId id("place-folder", std::int64_t(index));
    // The folder being moved is no place for itself.
    if (itself)
        return gui::AnyElement(gui::div().id(id).flex_row().items_center().gap(s(8)).pl(s(8)).pr(s(8))
                                   .min_h(s(32)).opacity(0.5).text_color(c(kPickerMuted))
                                   .child(gui::AnyElement(views::icon(views::Icon::Folder, kPickerMuted, 15)))
                                   .child(folder_name(folder.name)));
    Item row = style::clickable_b(id);
    row.hover_bg(c(0xF4F4F3));
    // The same padding as the dimmed row has, so icons and names line up between the two forms.
    row.shell.overrides().pad_left = row.shell.overrides().pad_right = s(8);
    row.content.flex_row().items_center().gap(s(8)).min_h(s(32)).min_w(gui::px(0));
    row.child(gui::AnyElement(views::icon(views::Icon::Folder, 0x5F7434, 15)));
    row.child(folder_name(folder.name));
    // The folder's id is copied into the handler, since `folder` refers into a record that a later
    // listing may replace.
    row.on_click(on_sevo(weak, [drive, target = folder.id](Sevo& sv, gui::Window&, auto&) {
        files::list_places(sv, drive, target);
    }));
    return gui::AnyElement(std::move(row));
}

} // namespace

// Needs both the open flag and a drive subject in the overlay; if either is missing, nothing is
// drawn.
std::optional<gui::AnyElement> render_move_copy(Sevo& sv, gui::WeakEntity<Sevo> weak) {
    if (!sv.loaded.move_dialog_open)
        return std::nullopt;
    const DriveSubject* about = sv.nav.overlay ? sv.nav.overlay->as<DriveSubject>() : nullptr;
    if (!about)
        return std::nullopt;
    const DriveSubject& o = *about;
    const bool copy = o.copy;
    // Stands in while no places are loaded, so the code below can read folders without a check of
    // its own. It is static because `places` refers to it.
    static const net::Places none;
    const net::Places& places = sv.loaded.move_dialog_places ? *sv.loaded.move_dialog_places : none;

    auto body = gui::div().id("place-form").flex_col().gap(s(12));
    body.child(place_crumbs(places, o.drive, weak));
    // The dialog's body bounds and scrolls a long list.
    auto list = gui::div().id("place-list").flex_col();
    // Matching ids mark the item's own row. If folder "f7" is being moved, the row with id "f7" is
    // dimmed and cannot be entered.
    for (std::size_t i = 0; i < places.folders.size(); ++i)
        list.child(folder_row(weak, o.drive, i, places.folders[i], places.folders[i].id == o.item));
    if (places.folders.empty())
        list.child(gui::div().text_color(c(kPickerMuted)).child(gui::text("Žádné složky")));
    body.child(std::move(list));

    kit::Button go = style::primary_button("place-go", copy ? "Kopírovat sem" : "Přesunout sem");
    // This button is not disabled in any state, also while the list is empty: a folder without
    // subfolders is still a valid target.
    go.on_click(on_sevo(weak, [drive = o.drive](Sevo& x, gui::Window&, auto&) {
        files::move_here(x, drive);
    }));
    // The name takes the free width and is cut when too long, which keeps the button whole at the
    // right edge.
    body.child(gui::div().flex_row().items_center().gap(s(8))
                   .child(gui::div().flex_1().min_w(gui::px(0)).truncate()
                              .text_color(c(kPickerMuted)).child(gui::text(o.name)))
                   .child(gui::AnyElement(std::move(go))));
    return gui::AnyElement(panel_body(sv, copy ? "Kopírovat" : "Přesunout", 480, 560,
                                      gui::AnyElement(std::move(body))));
}

} // namespace sevo_app::ui::overlay
