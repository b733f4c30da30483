// The menu of a drive item, built afresh at each opening from the user, the
// drive's keeping state and the versions shown.
#include "sevo_app/ui/files/files.hpp"

#include "sevo_app/ui/chat/menu.hpp"
#include "sevo_app/ui/shared/menu_check.hpp"
#include "sevo_app/ui/shared/menu_item.hpp"
#include "sevo_app/ui/shared/style.hpp"

#include <gui/window.hpp>
#include <kit/menu.hpp>

namespace sevo_app::ui::files {

namespace {

using views::Icon;

void add(kit::PopupMenu& m, const gui::WeakEntity<Sevo>& weak, Icon icon, std::string label,
         MenuStep step) {
    kit::MenuItem item = menu_item(icon_mark(icon, 0x616061), label, 0x1D1C1D, std::nullopt, true);
    // The kit's own label names the entry for keyboard search and the tests.
    item.label = std::move(label);
    item.handler = after_click(weak, std::move(step));
    m.items.push_back(std::move(item));
}

Overlay drive_overlay(OverlayKind kind, const net::DrivePlace& drive, const net::DriveItem& item) {
    return Overlay{kind, DriveSubject{drive, item.id, item.name, false}};
}

} // namespace

void fill_item_menu(kit::PopupMenu& m, gui::WeakEntity<Sevo> weak, const net::DrivePlace& drive,
                    const net::DriveItem& item, std::string folder, gui::App& app) {
    const auto main = weak.upgrade();
    if (!main)
        return;
    const Sevo& sv = main->read(app);
    const bool editor = sv.loaded.me && sv.loaded.me->editor;
    const bool manage = may_manage(sv, drive);
    const bool file = !item.folder;
    m.min_width(200);
    const auto id = item.id;
    if (file && editor && is_office_document(item.name))
        add(m, weak, Icon::File, "Upravit v prohlížeči", [drive, id](Sevo& x, gui::Window&, auto&) {
            chat::edit_in_browser(x, drive, id);
        });
    if (file)
        add(m, weak, Icon::History, "Historie verzí", [drive, id](Sevo& x, gui::Window&, auto&) {
            chat::toggle_versions(x, drive, id);
        });
    if (file && drive.owner == net::DrivePlace::Owner::Space)
        add(m, weak, Icon::Chat, "Konverzace", [drive, id](Sevo& x, gui::Window&, auto&) {
            chat::item_conversation(x, drive, id);
        });
    add(m, weak, Icon::Clock, "Historie",
        [drive, item](Sevo& x, gui::Window&, auto&) { x.open_drive_history(drive, item); });
    add(m, weak, Icon::Pencil, "Přejmenovat",
        [drive, item](Sevo& x, gui::Window& w, gui::Context<Sevo>& cx) {
            start_naming(x, drive_overlay(OverlayKind::Rename, drive, item), item.name, &w, cx.app);
        });
    add(m, weak, Icon::Lock, "Štítek",
        [drive, item](Sevo& x, gui::Window&, auto&) { x.open_drive_label(drive, item); });
    if (manage)
        add(m, weak, Icon::Lock, "Blokovat",
            [drive, item](Sevo& x, gui::Window& w, auto&) { chat::hold_item(x, drive, item, w); });
    add(m, weak, Icon::Forward, "Přesunout", [drive, item](Sevo& x, gui::Window&, auto&) {
        open_move_dialog(x, drive, item.id, item.name, false);
    });
    add(m, weak, Icon::Copy, "Kopírovat", [drive, item](Sevo& x, gui::Window&, auto&) {
        open_move_dialog(x, drive, item.id, item.name, true);
    });
    add(m, weak, Icon::Trash, "Odstranit", [drive, id, folder](Sevo& x, gui::Window&, auto&) {
        x.trash_drive_item(drive, folder, id);
    });
}

} // namespace sevo_app::ui::files

namespace sevo_app::ui {

void Sevo::open_drive_history(const net::DrivePlace& place, const net::DriveItem& item) {
    // An earlier item's history, answered late, does not take the place of
    // this one's.
    const auto asked = loaded.open_item_history.clear();
    loaded.open_item_history.tie(queue(net::Request::LoadItemHistory{place, item.id}), asked);
    nav.overlay = files::drive_overlay(OverlayKind::History, place, item);
}

void Sevo::open_drive_label(const net::DrivePlace& place, const net::DriveItem& item) {
    loaded.drive_label_choice.reset();
    queue(net::Request::LoadPolicy{});
    nav.overlay = files::drive_overlay(OverlayKind::Label, place, item);
}

// Straight to the trash, no question asked: the row goes when the new
// listing comes. The request names the shown folder beside the item, as the
// bin request is built: the listing fetched again after it is that folder's,
// so the shown list loses the row (the item's own id names no folder).
void Sevo::trash_drive_item(const net::DrivePlace& place, const std::string& folder,
                            const std::string& item) {
    queue(net::Request::TrashItem{place, folder, item});
}

} // namespace sevo_app::ui
