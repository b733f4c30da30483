#pragma once
// The drive UI: the column tables of the file lists, the drive view with its
// toolbar, path and rows, the item menu, the share dialog and the files
// section. The views keep nothing of their own: every frame draws them from
// the main entity's drive state, and every click changes that state or
// queues a request whose reply changes it.
#include "sevo_app/ui/state/sevo.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kit {
class PopupMenu;
}

namespace sevo_app::ui::files {

// ---- file names and sizes ----

// 0 a picture, 1 a document, 2 anything else: by the extension (after the
// last "."), else by the content type, which may be empty.
std::uint8_t file_kind(std::string_view name, std::string_view mime);
// Whether the browser's office editor opens it (by its extension).
bool is_office_document(std::string_view name);

// ---- column tables ----

// A row whose first cell takes the width left over; each further cell gets
// the width beside it (unscaled), as far as both lists reach.
gui::AnyElement table_row(gui::ElementId id, gui::AnyElement first,
                          std::vector<gui::AnyElement> cells, const std::vector<float>& widths);
// The header row (when `headers` are given) over the rows.
gui::AnyElement table(const std::vector<std::string>* headers, const std::vector<float>& widths,
                      std::vector<gui::AnyElement> rows);

// ---- the drive's state ----

// The same drive: the user's own compares by owner alone.
bool same_drive(const net::DrivePlace& a, const net::DrivePlace& b);
// The listing last stored for the drive; none before its first.
const net::Drive* listing(const Sevo& s, const net::DrivePlace& drive);
// The folder the drive shows (empty: its root, also before any listing).
std::string shown_folder(const Sevo& s, const net::DrivePlace& drive);
// Whether the drive's trash is the one open.
bool trash_open(const Sevo& s, const net::DrivePlace& drive);
// Whether the keeping record of the drive lets the user manage it.
bool may_manage(const Sevo& s, const net::DrivePlace& drive);

// ---- operations of the drive views ----

// The trash and the versions close, and the drive's folder is asked for.
void open_folder(Sevo& s, const net::DrivePlace& drive, std::string folder);
// The drive the window shows, if any: the files pane's open team library,
// else the user's own files; a channel's files tab the channel's.
std::optional<net::DrivePlace> shown_drive(const Sevo& s);
// The shown drive's folder asked for again (after the server announced a
// change of files); nothing when no drive is shown.
void reload_shown_drive(Sevo& s);
// A space's files: the policy and keeping, then a channel's drive at the
// folder it last showed, any other space's shared files; the files tab.
void open_drive(Sevo& s, std::int64_t space);
// The space's page on its files tab with its drive at `folder`.
void open_space_drive(Sevo& s, std::int64_t space, std::string folder);
// A naming dialog (new folder, rename) over its field holding `name`.
void start_naming(Sevo& s, Overlay overlay, std::string name, gui::Window* window,
                  gui::App& app);
// The move-or-copy dialog at the drive's root.
void open_move_dialog(Sevo& s, const net::DrivePlace& drive, std::string item, std::string name,
                      bool copy);
// "Koš": the drive's trash closes when it is the open one (and the shown
// folder is listed again), else is asked for.
void toggle_bin(Sevo& s, const net::DrivePlace& drive);
// A folder opens; a picture of the listing goes to the viewer; an office
// document or a PDF opens in the browser's editor for a user who may;
// anything else is downloaded.
void open_item(Sevo& s, const net::DrivePlace& drive, const net::DriveItem& item);
// The share dialog for the item, with its links asked for.
void open_share(Sevo& s, const net::DrivePlace& drive, const net::DriveItem& item,
                gui::Window* window, gui::App& app);
// "share-go": a link with the dialog's choices and the typed password, and
// the reason when the server asked for one. The reason's field empties at
// once, the password's when the link is made.
void make_link(Sevo& s, const net::DrivePlace& drive, gui::App& app);
void set_share_days(Sevo& s, std::optional<std::int64_t> days);
void set_share_mode(Sevo& s, const char* mode);
// The files section's tab; the own files list the folder they last showed.
void choose_section(Sevo& s, std::uint8_t section);
// A library of the drive home: a team's opens in the section, a space's on
// its page.
void open_library(Sevo& s, const net::HomeLibrary& library);
// A recent file's place: its folder in the space or in the own files.
void open_recent_place(Sevo& s, const net::Recent& recent);

// The file-sync agent: the drive into its settings (and the agent started),
// out of them, and a folder it keeps shown in the file browser (false when
// the folder is none of its libraries' or missing).
void sync_library(Sevo& s, const net::DrivePlace& drive);
void unsync_library(Sevo& s, const net::DrivePlace& drive);
bool open_sync_folder(const Sevo& s, const std::filesystem::path& folder);

// The entries of an item's menu, for the user and the drive as they stand.
void fill_item_menu(kit::PopupMenu& menu, gui::WeakEntity<Sevo> weak,
                    const net::DrivePlace& drive, const net::DriveItem& item, std::string folder,
                    gui::App& app);

// ---- the drive's dialogs ----

// A day "{d}. {m}." and a clock "{h}:{mm}" of `t` in the user's zone.
std::string day_text(const Sevo& s, std::int64_t t);
std::string clock_text(const Sevo& s, std::int64_t t);

// The move-or-copy picker steps into `folder` (empty: the drive's root); it
// shows the level it has until the places come.
void list_places(Sevo& s, const net::DrivePlace& drive, std::string folder);
// "place-go": the item goes into the folder the picker shows, and the picker
// is done; nothing without one.
void move_here(Sevo& s, const net::DrivePlace& drive);
// The restore dialog's look-back (seconds) and its "restore-go".
void set_restore_age(Sevo& s, std::int64_t seconds);
void restore_library(Sevo& s, const net::DrivePlace& drive);
// The label dialog: a chip picked, then "label-go" sends its id.
void choose_label(Sevo& s, std::string label);
void save_label(Sevo& s, const net::DrivePlace& drive, const std::string& item);
// A hold with the typed reason, trimmed: on the item, which closes its
// dialog, or on the whole place (no item), which empties the reason and
// keeps the page. Nothing while the reason is empty.
void place_hold(Sevo& s, const net::DrivePlace& drive, std::optional<std::string> item,
                gui::App& app);
void lift_hold(Sevo& s, const net::DrivePlace& drive, std::string hold);
// The retention rule in days; none: no rule.
void set_retention(Sevo& s, const net::DrivePlace& drive, std::optional<std::int64_t> days);

// ---- views ----

gui::AnyElement render_drive(Sevo& s, const net::DrivePlace& drive, gui::Context<Sevo>& cx);
// The files pane: its title, the section tabs and the chosen section.
gui::AnyElement render_libraries(Sevo& s, gui::Window& window, gui::Context<Sevo>& cx);
// The files posted in chats with their kind, person and place filters.
gui::AnyElement render_papers(Sevo& s, gui::Context<Sevo>& cx);
// The share dialog of `drive` with its frame request; none without a share state.
std::optional<gui::AnyElement> render_share_dialog(Sevo& s, const net::DrivePlace& drive,
                                                   gui::WeakEntity<Sevo> weak, gui::App& app);

// The files of the chats that pass the three filters, in stored order.
std::vector<const net::Filed*> paper_filter(const Sevo& s);
// The (id, name) choices of the person or place filter: sorted by name,
// then id, byte by byte, without repeats; places only with a name.
std::vector<std::pair<std::string, std::string>> paper_choices(const Sevo& s, bool places);

// A share link as the dialog lists it: mode, validity, password, maker.
std::string link_line(const Sevo& s, const net::DriveLink& link);

} // namespace sevo_app::ui::files
