// What the drive views' controls do to the main entity: the drive state
// changes here first, then at most the requests that belong to the step are
// queued; the replies fill the state later.
#include "blocks.hpp"

#include "sevo_app/net/transport.hpp"

#include <gui/window.hpp>

namespace sevo_app::ui::files {

bool same_drive(const net::DrivePlace& a, const net::DrivePlace& b) {
    return a.owner == b.owner && (a.owner == net::DrivePlace::Owner::Own || a.id == b.id);
}

const net::Drive* listing(const Sevo& s, const net::DrivePlace& drive) {
    auto it = s.drive.drive_lists.find(drive.text());
    return it == s.drive.drive_lists.end() ? nullptr : &it->second;
}

std::string shown_folder(const Sevo& s, const net::DrivePlace& drive) {
    const net::Drive* d = listing(s, drive);
    return d ? d->folder : std::string();
}

bool trash_open(const Sevo& s, const net::DrivePlace& drive) {
    return s.loaded.open_trash && same_drive(s.loaded.open_trash->place, drive);
}

bool may_manage(const Sevo& s, const net::DrivePlace& drive) {
    auto it = s.loaded.drive_keeping.find(drive.text());
    return it != s.loaded.drive_keeping.end() && it->second.manage;
}

void open_folder(Sevo& s, const net::DrivePlace& drive, std::string folder) {
    s.loaded.open_trash.clear();
    s.loaded.open_versions.clear();
    s.queue(net::Request::LoadDrive{drive, std::move(folder)});
}

std::optional<net::DrivePlace> shown_drive(const Sevo& s) {
    if (s.nav.pane.kind == PaneKind::Files) {
        // The recent and the chat files list what the user keeps in the own
        // drive: a file dropped on them lands there, as on the own files.
        if (s.drive.section == 2 && s.drive.team_library)
            return net::DrivePlace::team(s.drive.team_library->first);
        return net::DrivePlace::own();
    }
    if (s.nav.pane.kind != PaneKind::Space || !s.loaded.me)
        return std::nullopt;
    const std::int64_t space = s.nav.pane.id;
    if (s.space_page.side != std::pair<std::int64_t, std::uint8_t>{space, 0})
        return std::nullopt;
    // The space records carry no mark of a drive: every channel has one.
    const net::Space* found = s.find_space(space);
    if (!found || net::space_kind(found->kind) != net::SpaceKind::Channel)
        return std::nullopt;
    return net::DrivePlace::space(space);
}

void reload_shown_drive(Sevo& s) {
    const auto drive = shown_drive(s);
    if (!drive)
        return;
    auto it = s.drive.drive_lists.find(drive->text());
    s.queue(net::Request::LoadDrive{*drive, it != s.drive.drive_lists.end() ? it->second.folder : std::string()});
}

void open_drive(Sevo& s, std::int64_t space) {
    const auto drive = net::DrivePlace::space(space);
    s.queue(net::Request::LoadPolicy{});
    s.queue(net::Request::LoadKeeping{drive});
    const net::Space* rec = s.loaded.me ? s.find_space(space) : nullptr;
    // Every channel has a drive; other spaces only share their posted files.
    if (rec && net::space_kind(rec->kind) == net::SpaceKind::Channel)
        open_folder(s, drive, shown_folder(s, drive));
    else
        s.queue(net::Request::LoadSpaceFiles{space});
    s.space_page.side = std::pair{space, std::uint8_t(0)};
}

void open_space_drive(Sevo& s, std::int64_t space, std::string folder) {
    s.nav.pane = {PaneKind::Space, space};
    s.loaded.space_threads.clear();
    s.queue(net::Request::LoadSpaceThreads{space});
    open_folder(s, net::DrivePlace::space(space), std::move(folder));
    s.space_page.side = std::pair{space, std::uint8_t(0)};
}

void start_naming(Sevo& s, Overlay overlay, std::string name, gui::Window* window,
                  gui::App& app) {
    s.set_field(FieldId::DriveName, std::move(name), app);
    s.nav.overlay = std::move(overlay);
    if (window)
        window->focus(s.field(FieldId::DriveName).read(app).focus);
}

// No hovered row to forget: rows are highlighted by their hover style alone.
void open_move_dialog(Sevo& s, const net::DrivePlace& drive, std::string item, std::string name,
                      bool copy) {
    s.loaded.move_dialog_open = true;
    const auto asked = s.loaded.move_dialog_places.clear();
    s.loaded.move_dialog_places.tie(s.queue(net::Request::LoadPlaces{drive, {}}), asked);
    s.nav.overlay = Overlay{OverlayKind::MoveOrCopy,
                            DriveSubject{drive, std::move(item), std::move(name), copy}};
}

void toggle_bin(Sevo& s, const net::DrivePlace& drive) {
    // Closing the bin lists the folder again: a restore reloads only the
    // bin, so what came back shows through this listing.
    if (trash_open(s, drive)) {
        open_folder(s, drive, shown_folder(s, drive));
        return;
    }
    const auto asked = s.loaded.open_trash.claim();
    s.loaded.open_trash.tie(s.queue(net::Request::LoadTrash{drive}), asked);
}

namespace {

std::vector<Sevo::ViewerEntry> pictures_of(const net::DrivePlace& drive, const net::Drive* d) {
    std::vector<Sevo::ViewerEntry> out;
    if (d)
        for (const auto& it : d->items)
            if (!it.folder && file_kind(it.name, {}) == 0)
                out.push_back({drive, 0, it.id, it.name});
    return out;
}

bool pdf(std::string_view name) {
    if (name.size() < 4)
        return false;
    std::string tail(name.substr(name.size() - 4));
    for (char& c : tail)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return tail == ".pdf";
}

} // namespace

void open_item(Sevo& s, const net::DrivePlace& drive, const net::DriveItem& item) {
    if (item.folder) {
        open_folder(s, drive, item.id);
        return;
    }
    auto pictures = pictures_of(drive, listing(s, drive));
    for (std::size_t i = 0; i < pictures.size(); ++i)
        if (pictures[i].item == item.id) {
            s.open_viewer(std::move(pictures), i);
            return;
        }
    if ((is_office_document(item.name) || pdf(item.name)) && s.loaded.me && s.loaded.me->editor)
        s.queue(net::Request::EditItem{drive, item.id});
    else
        s.queue(net::Request::DownloadItem{drive, item.id, std::nullopt, item.name});
}

void open_share(Sevo& s, const net::DrivePlace& drive, const net::DriveItem& item,
                gui::Window* window, gui::App& app) {
    s.queue(net::Request::LoadLinks{drive, item.id});
    Sevo::ShareState fresh;
    fresh.item = item.id;
    fresh.name = item.name;
    fresh.upload = item.folder;
    s.drive.share = std::move(fresh);
    s.clear_field(FieldId::ConsentReason, app);
    s.clear_field(FieldId::DrivePass, app);
    s.nav.overlay = Overlay{OverlayKind::Share, DriveSubject{drive, item.id, {}, false}};
    if (window)
        window->focus(s.field(FieldId::DrivePass).read(app).focus);
}

void make_link(Sevo& s, const net::DrivePlace& drive, gui::App& app) {
    if (!s.drive.share)
        return;
    auto& share = *s.drive.share;
    // The password goes as typed: its spaces may belong to it. Both fields
    // are emptied as the request leaves, so no password waits in the dialog.
    std::string password = s.take_field(FieldId::DrivePass, app);
    std::optional<std::string> consent;
    if (std::exchange(share.check, std::nullopt))
        consent = s.take_field(FieldId::ConsentReason, app);
    else
        s.clear_field(FieldId::ConsentReason, app);
    s.queue(net::Request::CreateLink{drive, share.item, share.mode, share.days,
                                     std::move(password), std::move(consent)});
}

void set_share_days(Sevo& s, std::optional<std::int64_t> days) {
    if (s.drive.share)
        s.drive.share->days = days;
}

void set_share_mode(Sevo& s, const char* mode) {
    if (s.drive.share)
        s.drive.share->mode = mode;
}

void choose_section(Sevo& s, std::uint8_t section) {
    s.drive.section = section;
    s.drive.team_library.reset();
    if (section == 1) {
        // The folder stays and is asked for anew; the listings already read
        // (of this drive and of the others) show until the answer.
        const auto own = net::DrivePlace::own();
        open_folder(s, own, shown_folder(s, own));
    }
    // The other tabs read the drive home and the chat files the pane asked
    // for as it opened.
}

void open_library(Sevo& s, const net::HomeLibrary& library) {
    if (!library.team) {
        open_space_drive(s, library.space, {});
        return;
    }
    const auto drive = net::DrivePlace::team(*library.team);
    s.drive.team_library = std::pair{*library.team, library.name};
    s.queue(net::Request::LoadKeeping{drive});
    open_folder(s, drive, {});
}

void open_recent_place(Sevo& s, const net::Recent& recent) {
    if (recent.space) {
        open_space_drive(s, *recent.space, recent.folder);
        return;
    }
    s.drive.section = 1;
    open_folder(s, net::DrivePlace::own(), recent.folder);
}

} // namespace sevo_app::ui::files
