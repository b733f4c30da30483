// What the drive's dialogs do: the folder picker of a move or copy, the
// library restore, the label, the holds and the retention rule. Each step
// changes the drive state first, queues the one request that belongs to it
// and closes its dialog where the dialog is done.
#include "sevo_app/ui/files/files.hpp"

#include "core_clients/utf8.hpp"

#include <cstdio>

namespace sevo_app::ui::files {

namespace {

when::Local local_of(const Sevo& s, std::int64_t t) {
    return when::local(s.local.zone(), t);
}

} // namespace

std::string day_text(const Sevo& s, std::int64_t t) {
    const auto l = local_of(s, t);
    return std::to_string(l.day) + ". " + std::to_string(l.month) + ".";
}

std::string clock_text(const Sevo& s, std::int64_t t) {
    const auto l = local_of(s, t);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%u:%02u", unsigned(l.hour), unsigned(l.minute));
    return buf;
}

// The folder shown stays until the one browsed to comes; a folder browsed
// to before it can no longer take its place.
void list_places(Sevo& s, const net::DrivePlace& drive, std::string folder) {
    const auto asked = s.loaded.move_dialog_places.claim();
    s.loaded.move_dialog_places.tie(s.queue(net::Request::LoadPlaces{drive, std::move(folder)}), asked);
}

void move_here(Sevo& s, const net::DrivePlace& drive) {
    if (!s.loaded.move_dialog_open || !s.nav.overlay ||
        s.nav.overlay->kind != OverlayKind::MoveOrCopy)
        return;
    // The picker is done with: a places listing that comes late is dropped.
    s.loaded.move_dialog_open = false;
    const auto places = s.loaded.move_dialog_places.get();
    s.loaded.move_dialog_places.clear();
    const Overlay o = *std::exchange(s.nav.overlay, std::nullopt);
    const DriveSubject* moved = o.as<DriveSubject>();
    if (!moved)
        return;
    s.queue(net::Request::MoveItem{drive, shown_folder(s, drive), moved->item,
                                   places ? places->folder : std::string(), moved->copy});
}

void set_restore_age(Sevo& s, std::int64_t seconds) { s.local.restore_age = seconds; }

void restore_library(Sevo& s, const net::DrivePlace& drive) {
    s.queue(net::Request::RestoreLibrary{drive, s.local.restore_age});
    s.nav.overlay.reset();
}

void choose_label(Sevo& s, std::string label) { s.loaded.drive_label_choice = std::move(label); }

void save_label(Sevo& s, const net::DrivePlace& drive, const std::string& item) {
    auto label = std::exchange(s.loaded.drive_label_choice, std::nullopt);
    if (!label)
        return;
    s.queue(net::Request::LabelItem{drive, shown_folder(s, drive), item, std::move(*label)});
    s.nav.overlay.reset();
}

void place_hold(Sevo& s, const net::DrivePlace& drive, std::optional<std::string> item,
                gui::App& app) {
    std::string reason(core_clients::trim_space(s.field_text(FieldId::HoldReason, app)));
    if (reason.empty())
        return;
    const bool whole = !item;
    s.queue(net::Request::PlaceHold{drive, std::move(reason), std::move(item)});
    // The page stays for the next hold; the item's dialog is done.
    if (whole)
        s.clear_field(FieldId::HoldReason, app);
    else
        s.nav.overlay.reset();
}

void lift_hold(Sevo& s, const net::DrivePlace& drive, std::string hold) {
    s.queue(net::Request::LiftHold{drive, std::move(hold)});
}

void set_retention(Sevo& s, const net::DrivePlace& drive, std::optional<std::int64_t> days) {
    s.queue(net::Request::SetRetention{days, drive});
}

} // namespace sevo_app::ui::files
