// The drive view: the toolbar, the path, the alarm banner and the table of
// the shown folder (with one item's versions under its row) or of the
// drive's trash. It is drawn from the drive state on every frame.
#include "blocks.hpp"

#include "core_base/text.hpp"
#include "sevo_app/ui/views/empty_state.hpp"
#include "soubory/place.hpp"
#include "soubory/status.hpp"

#include <gui/any_element.hpp>
#include <gui/div.hpp>
#include <gui/list.hpp>
#include <gui/text_element.hpp>
#include <gui/window.hpp>
#include <kit/menu.hpp>

namespace sevo_app::ui::files {

using style::c;
using style::s;
using views::Icon;

namespace {

// The muted tone for ordinary secondary text and the alert tone for what needs attention;
// sync_state hands one of the two back beside its text, so the caller draws the state without
// judging it again.
constexpr std::uint32_t kMuted = 0x616061, kAlert = 0xA44B35;


// An absent time becomes an empty text and not a missing cell, so the cells after it keep their
// columns.
std::string ago(const Sevo& sv, const std::optional<std::int64_t>& t) {
    return t ? when::ago(sv.local.zone(), *t) : std::string();
}

gui::AnyElement text_of(std::string t) { return gui::AnyElement(gui::text(std::move(t))); }

// flex_none keeps the tag at its own width when the row gets narrow.
gui::AnyElement small(std::string t, std::uint32_t colour) {
    return gui::AnyElement(gui::div().flex_none().text_size(s(12)).text_color(c(colour))
                               .child(gui::text(std::move(t))));
}

// Whether the agent runs: its lock is held, as the background read of its
// state last found.
bool agent_runs(const Sevo& sv) {
    // Both are needed: a status that was once read says nothing about the present when the lock is
    // no longer held, and without a status there is nothing for sync_state to read.
    return sv.local.sync_status && sv.local.sync_running;
}

// Picks the text by falling through from the agent as a whole to the one library. A stopped,
// paused or signed-out agent therefore hides a library's own error or last time. `key` is the
// drive's text(), the same form the agent's status uses.
std::pair<std::string, std::uint32_t> sync_state(const Sevo& sv, const std::string& key) {
    const auto& st = sv.local.sync_status;
    if (!st || !agent_runs(sv))
        return {"sevo Soubory neběží", kAlert};
    if (st->state == soubory::status::AgentState::Paused)
        return {"Synchronizace je pozastavená", kMuted};
    if (st->state == soubory::status::AgentState::SignedOut)
        return {"sevo Soubory: nepřihlášeno", kAlert};
    for (const auto& lib : st->libraries)
        if (lib.key == key) {
            // The error is tested before the last time: a library that synced at some point and
            // then failed shows the failure, not the old time.
            if (lib.error)
                return {"Synchronizace selhala: " + *lib.error, kAlert};
            if (lib.last)
                return {"Synchronizováno " + soubory::place::clock(*lib.last), kMuted};
            break;
        }
    // Reached by a library the status does not list yet, and by a listed one with neither an error
    // nor a finished run.
    return {"Synchronizuje se", kMuted};
}

// Files chosen by the platform's prompt go into the folder shown when
// "Nahrát" was clicked; choosing nothing sends nothing.
void pick_uploads(const gui::WeakEntity<Sevo>& weak, const net::DrivePlace& drive, gui::Window& window,
                  gui::App& app) {
    const auto main = weak.upgrade();
    if (!main)
        return;
    // The folder is copied before the prompt opens, so browsing elsewhere while it is open does
    // not change where the files go. Without a listing the text is empty.
    std::string folder = shown_folder(main->read(app), drive);
    gui::PathPromptOptions options;
    options.files = true;
    options.directories = false;
    options.multiple = true;
    // The answer comes later, so the callback holds the weak handle and not `main`: an open prompt
    // does not keep the entity alive, and an answer after its end does nothing.
    app.prompt_for_paths(window.id(), options, [weak, drive, folder = std::move(folder)](
                                      std::optional<std::vector<std::filesystem::path>> paths,
                                      gui::App& a) {
        // Two forms of choosing nothing end here: no answer at all and an empty list of paths.
        if (!paths || paths->empty())
            return;
        (void)weak.update(a, [&](Sevo& x, gui::Context<Sevo>&) {
            x.queue(net::Request::UploadToDrive{drive, folder, std::move(*paths)});
        });
    });
}

gui::AnyElement toolbar(Sevo& sv, const net::DrivePlace& drive, gui::Context<Sevo>& cx) {
    auto weak = cx.weak_entity();
    auto bar = gui::div().id("drive-toolbar").flex_row().flex_wrap().items_center().gap(s(4))
                   .py(s(8)).pl(s(14)).pr(s(14)).border_b(1).border_color(c(0xE6E6E4));
    // A plain handler and not on_sevo, since pick_uploads needs the weak handle itself to pass on
    // to the prompt's callback.
    bar.child(gui::AnyElement(toolbar_button("drive-upload", Icon::Upload, "Nahrát")
                                  .on_click([weak, drive](gui::Window& w, gui::App& app) {
                                      pick_uploads(weak, drive, w, app);
                                  })));
    bar.child(gui::AnyElement(
        toolbar_button("drive-new-folder", Icon::Folder, "Nová složka")
            .on_click(on_sevo(weak, [drive](Sevo& x, gui::Window& w, gui::App& app) {
                // The subject names only the drive; item and name stay empty because the folder
                // does not exist yet. The empty name given to start_naming also blanks whatever
                // the shared name field held before.
                Overlay named{OverlayKind::NewFolder, DriveSubject{drive, {}, {}, false}};
                start_naming(x, std::move(named), {}, &w, app);
            }))));
    // One text identifies the drive everywhere: in the sync config searched here, in the agent's
    // status that sync_state reads and in the map behind listing().
    const std::string key = drive.text();
    const soubory::config::Library* lib = nullptr;
    for (const auto& l : sv.local.sync_config.libraries)
        if (l.key == key)
            lib = &l;
    // The config decides which controls appear, not the agent's state: a library set up for
    // syncing keeps its open and stop buttons even while the agent is not running.
    if (!lib) {
        bar.child(gui::AnyElement(
            toolbar_button("drive-sync", Icon::Repeat, "Synchronizovat")
                .on_click(on_sevo(weak, [drive](Sevo& x, gui::Window&, gui::App&) {
                    sync_library(x, drive);
                }))));
    } else {
        auto [text, colour] = sync_state(sv, key);
        // An error text can be long, so the state is cut at a fixed width on one line. The tooltip
        // carries the library's local path, not the full text.
        bar.child(gui::AnyElement(gui::div().id("drive-sync-state").max_w(s(280)).overflow_hidden()
                                      .whitespace_nowrap().text_size(s(12)).text_color(c(colour))
                                      .tooltip(lib->path.string()).child(gui::text(std::move(text)))));
        // The path is copied into the handler, as `lib` points into the config and is only good
        // while this frame is being built.
        bar.child(gui::AnyElement(
            toolbar_button("drive-sync-open", Icon::Folder, "Otevřít složku")
                .on_click(on_sevo(weak, [path = lib->path](Sevo& x, gui::Window&, gui::App&) {
                    (void)open_sync_folder(x, path);
                }))));
        bar.child(gui::AnyElement(
            toolbar_button("drive-sync-stop", Icon::X, "Zastavit synchronizaci")
                .on_click(on_sevo(weak, [drive](Sevo& x, gui::Window&, gui::App&) {
                    unsync_library(x, drive);
                }))));
    }
    // may_manage reads the drive's entry in drive_keeping, so the button is absent while there is
    // no entry, as well as when the entry denies managing.
    if (may_manage(sv, drive))
        bar.child(gui::AnyElement(
            toolbar_button("drive-keeping", Icon::Lock, "Uchování")
                .on_click(on_sevo(weak, [drive](Sevo& x, gui::Window& w, gui::App& app) {
                    // A reason left from an earlier visit must not end up in a new hold, as
                    // place_hold sends whatever this field contains. The keeping is asked for
                    // anew, so the page opens on what is known and is refreshed by the reply.
                    x.clear_field(FieldId::HoldReason, app);
                    x.queue(net::Request::LoadKeeping{drive});
                    x.nav.overlay =
                        Overlay{OverlayKind::Retention, DriveSubject{drive, {}, {}, false}};
                    w.focus(x.field(FieldId::HoldReason).read(app).focus);
                }))));
    bar.child(gui::AnyElement(toolbar_button("drive-restore", Icon::History, "Obnovit")
                                  .on_click(on_sevo(weak, [drive](Sevo& x, gui::Window&, gui::App&) {
                                      // The age is in seconds: 86400 is 24 × 3600, one day.
                                      // Setting it at each opening keeps a choice made through
                                      // set_restore_age in an earlier dialog from being sent by
                                      // restore_library now.
                                      x.local.restore_age = 86400;
                                      x.nav.overlay = Overlay{OverlayKind::RestoreLibrary,
                                                              DriveSubject{drive, {}, {}, false}};
                                  }))));
    auto bin = toolbar_button("drive-bin", Icon::Trash, "Koš")
                   .on_click(on_sevo(weak, [drive](Sevo& x, gui::Window&, gui::App&) {
                       toggle_bin(x, drive);
                   }));
    // trash_open compares the drive too, so a trash open for another drive does not mark this
    // button.
    if (trash_open(sv, drive))
        bin.overrides().background = c(0xEDF2E1);
    bar.child(gui::AnyElement(std::move(bin)));
    return gui::AnyElement(std::move(bar));
}

gui::AnyElement separator() {
    return gui::AnyElement(views::icon(Icon::ChevRight, kMuted, 12));
}

// Builds the path from left to right: the libraries for a team drive, the top, the folders and
// last the bin. At most one crumb is current. With two folders and no bin, the top and the first
// folder are links and the second is current; with the bin open all of them are links and the bin
// is current.
gui::AnyElement path_row(Sevo& sv, const net::DrivePlace& drive, const net::Drive* d, bool bin,
                         gui::Context<Sevo>& cx) {
    auto weak = cx.weak_entity();
    auto row = gui::div().id("drive-path").flex_row().flex_wrap().items_center().gap(s(6))
                   .pt(s(14)).pb(s(10)).pl(s(20)).pr(s(20)).text_size(s(16));
    if (drive.owner == net::DrivePlace::Owner::Team) {
        row.child(gui::AnyElement(
            gui::div().id("drive-crumb-libraries").cursor_pointer().text_color(c(0x1D1C1D))
                .child(gui::text("Knihovny"))
                .on_click([weak](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
                    // The div's click passes an event that a handler from on_sevo does not take,
                    // so one is built here and called at once with the window and app alone.
                    on_sevo(weak, [](Sevo& x, gui::Window&, gui::App&) {
                        x.drive.team_library.reset();
                    })(w, app);
                })));
        row.child(separator());
    }
    // A team drive's name comes from team_library, the pair open_library stored, because the place
    // itself is made from the id alone. If that pair is gone the crumb has an empty name.
    std::string root = drive.owner == net::DrivePlace::Owner::Own     ? "Moje soubory"
                       : drive.owner == net::DrivePlace::Owner::Space ? "Soubory"
                       : sv.drive.team_library ? sv.drive.team_library->second
                                               : std::string();
    const std::size_t crumbs = d ? d->path.size() : 0;
    // The top's target is the listing's top, the empty text without a
    // listing: the trash shown over nothing still leads back to the top.
    row.child(crumb(weak, drive, "drive-crumb-top", std::move(root),
                    d ? d->top : std::string(), crumbs == 0 && !bin));
    // The index goes into the element id to keep the crumbs distinct, and i + 1 == crumbs picks
    // the last folder: of three, only i = 2 can be current.
    for (std::size_t i = 0; i < crumbs; ++i) {
        row.child(separator());
        row.child(crumb(weak, drive, gui::ElementId("drive-crumb", std::int64_t(i)), d->path[i].name,
                        d->path[i].id, i + 1 == crumbs && !bin));
    }
    if (bin) {
        row.child(separator());
        row.child(crumb(weak, drive, "drive-crumb-bin", "Koš", std::nullopt, true));
    }
    return gui::AnyElement(std::move(row));
}

gui::AnyElement alarm_banner(Sevo& sv, const net::DrivePlace& drive, const net::Alarm& alarm,
                             gui::Context<Sevo>& cx) {
    auto weak = cx.weak_entity();
    const std::string at =
        alarm.since ? day_text(sv, *alarm.since) + ", " + clock_text(sv, *alarm.since) : std::string();
    // An alarm about the user's own files leaves out who caused it; the other form ends with the
    // name.
    std::string text = alarm.mine ? "Podezřelé změny vašich souborů od " + at
                                  : "Podezřelé změny od " + at + ", " + alarm.who;
    // Makes the handler for either button; both send the same request and differ only in
    // `restore`. The alarm's id is copied, because `alarm` refers into the listing, which a reply
    // may replace before the click.
    auto resolve = [weak, drive, id = alarm.id](bool restore) {
        return on_sevo(weak, [drive, id, restore](Sevo& x, gui::Window&, gui::App&) {
            x.queue(net::Request::ResolveAlarm{drive, id, restore});
        });
    };
    return gui::AnyElement(
        gui::div().id("drive-alarm").flex_row().items_center().gap(s(10)).mt(s(12)).mx(s(20))
            .py(s(10)).pl(s(14)).pr(s(14)).rounded(s(8)).border(1).border_color(c(kAlert))
            .child(gui::AnyElement(views::icon(Icon::CircleAlert, kAlert, 15)))
            .child(gui::AnyElement(gui::div().flex_1().child(gui::text(std::move(text)))))
            .child(gui::AnyElement(style::primary_button("alarm-restore", "Obnovit soubory")
                                       .on_click(resolve(true))))
            .child(gui::AnyElement(style::secondary_button("alarm-dismiss").label("Nechat tak")
                                       .on_click(resolve(false)))));
}

// A flex child does not normally shrink below its content. The zero minimum width on the row and
// on the text lifts that limit, so a long name is truncated instead of pushing the other columns
// out.
gui::AnyElement name_cell(Icon icon, std::uint32_t colour, std::string name) {
    return gui::AnyElement(gui::div().flex_row().items_center().gap(s(8)).min_w(gui::px(0))
                               .child(gui::AnyElement(views::icon(icon, colour, 16)))
                               .child(gui::AnyElement(gui::div().flex_shrink().min_w(gui::px(0)).truncate()
                                                          .child(gui::text(std::move(name))))));
}

// The folder table's fixed columns (time, author, size), drawn whatever
// the body's width: the name takes what they leave.
const std::vector<float> kFolderColumns = {130, 150, 100};

// One item's line. The index only makes the element ids distinct; the handlers carry copies of the
// item or its id and name, so a click acts on the item that was drawn even if the listing has
// changed since.
gui::AnyElement item_row(const Sevo& sv, const gui::WeakEntity<Sevo>& weak,
                         const net::DrivePlace& drive, const net::DriveItem& it, std::size_t i,
                         const std::string& folder, gui::App& app) {
    const auto n = std::int64_t(i);
    Item open = named_link(gui::ElementId("drive-open", n), it.folder ? Icon::Folder : Icon::File,
                           it.folder ? 0x5F7434 : kMuted, it.name);
    if (it.label)
        open.child(small(*it.label, 0x845F16));
    // Three values of `check` get a tag; with any other value the row shows none.
    if (it.check == "found")
        open.child(small("škodlivý kód", kAlert));
    else if (it.check == "failed")
        open.child(small("nezkontrolováno", kAlert));
    else if (it.check == "pending")
        open.child(small("kontroluje se", kMuted));
    open.on_click(on_sevo(weak, [drive, it](Sevo& x, gui::Window&, gui::App&) { open_item(x, drive, it); }));

    auto first = gui::div().flex_row().items_center().gap(s(6)).w_full()
                     .child(gui::AnyElement(gui::div().flex_1().min_w(gui::px(0)).child(
                         gui::AnyElement(std::move(open)))));
    // Only files get the download button. The empty version in its request tells it apart from the
    // one in version_row, which names a version.
    if (!it.folder)
        first.child(gui::AnyElement(
            row_button(gui::ElementId("drive-get", n), Icon::Download, "Stáhnout")
                .on_click(on_sevo(weak, [drive, id = it.id, name = it.name](Sevo& x, gui::Window&,
                                                                            gui::App&) {
                    x.queue(net::Request::DownloadItem{drive, id, std::nullopt, name});
                }))));
    first.child(gui::AnyElement(
        row_button(gui::ElementId("drive-share", n), Icon::Link, "Sdílet")
            .on_click(on_sevo(weak, [drive, it](Sevo& x, gui::Window& w, gui::App& app) {
                open_share(x, drive, it, &w, app);
            }))));
    // One filler serves both the button's dropdown and the row's context menu, so the two offer
    // the same entries. `menu` and `opened` are copied into the dropdown and moved only into the
    // context menu, which comes last.
    auto menu = [weak, drive, it, folder](kit::PopupMenu& m, gui::Window&, gui::App& app) {
        fill_item_menu(m, weak, drive, it, folder, app);
    };
    // Which row's menu is open, for naming what is on screen.
    auto opened = [weak, id = it.id](bool open, gui::Window&, gui::App& app) {
        (void)weak.update(app, [&](Sevo& x, gui::Context<Sevo>&) {
            // Closing clears the id only if it is still this row's. If the menu of B opens before
            // A reports its closing, item_menu already holds B and the late report of A leaves it
            // there.
            if (open)
                x.drive.item_menu = id;
            else if (x.drive.item_menu == id)
                x.drive.item_menu.reset();
        });
    };
    first.child(gui::AnyElement(
        kit::DropdownMenu(gui::ElementId("dropdown-menu:drive-more-" + std::to_string(i)))
            .trigger(gui::AnyElement(style::more_button(gui::ElementId("drive-more", n), app)))
            .menu(menu)
            .on_open_change(opened)));

    std::vector<gui::AnyElement> cells;
    // The cells follow the order of kFolderColumns: time 130, author 150, size 100. An unknown
    // author or size becomes an empty text, so the others stay in place.
    cells.push_back(text_of(ago(sv, it.at)));
    cells.push_back(text_of(it.by.value_or("")));
    cells.push_back(text_of(it.bytes ? core_base::text::size_text(*it.bytes) : std::string()));
    auto row = table_row(gui::ElementId("drive-row", n), gui::AnyElement(std::move(first)),
                         std::move(cells), kFolderColumns);
    // The highlight is the row's hover style: no hovered item is kept,
    // since nothing but this highlight would read it.
    auto hovered = gui::div().w_full().h(s(36)).hover([](gui::StyleEdit& e) { e.bg(c(0xF4F4F3)); })
                       .child(std::move(row));
    return gui::AnyElement(kit::ContextMenu(gui::ElementId("context-menu-drive-row-" + std::to_string(i)))
                               .child(gui::AnyElement(std::move(hovered)))
                               .menu(std::move(menu))
                               .on_open_change(std::move(opened)));
}

// One version of the item whose history is open, under the item's row.
gui::AnyElement version_row(const Sevo& sv, const gui::WeakEntity<Sevo>& weak,
                            const net::DrivePlace& drive, const net::DriveItem& it, std::size_t i,
                            const net::DriveVersion& v, std::int64_t current) {
    // The parts are added in turn: version 3, when it is the current one and came from device X,
    // reads "Verze 3, aktuální, ze zařízení X".
    std::string label = "Verze " + std::to_string(v.version);
    if (v.version == current)
        label += ", aktuální";
    if (v.device)
        label += ", ze zařízení " + *v.device;
    auto first = gui::div().flex_row().items_center().gap(s(8)).pl(s(24))
                     .child(gui::AnyElement(gui::div().flex_1().text_color(c(kMuted))
                                                .child(gui::text(std::move(label)))))
                     .child(gui::AnyElement(
                         row_button(gui::ElementId("drive-version-get-" + std::to_string(i) + "-" +
                                                   std::to_string(v.version)),
                                    Icon::Download, "Stáhnout tuto verzi")
                             .on_click(on_sevo(weak, [drive, id = it.id, name = it.name,
                                                      version = v.version](Sevo& x, gui::Window&,
                                                                           gui::App&) {
                                 x.queue(net::Request::DownloadItem{drive, id, version, name});
                             }))));
    std::vector<gui::AnyElement> cells;
    cells.push_back(text_of(ago(sv, v.at)));
    cells.push_back(text_of(v.by));
    cells.push_back(text_of(core_base::text::size_text(v.bytes)));
    // The height equals that of item_row, because uniform_list lays out its lines at a single
    // height. Changing one without the other would misplace the lines.
    return gui::AnyElement(gui::div().w_full().h(s(36)).child(
        table_row(gui::ElementId("drive-version", v.version), gui::AnyElement(std::move(first)),
                  std::move(cells), kFolderColumns)));
}

// The folder's lines in order: each item, and the versions under the item
// whose history is open.
struct Line {
    // Both are positions, `item` in the listing's items and `version` in open_versions. They hold
    // only for the state lines_of read, so they must not be kept across a change. No version means
    // the item's own row.
    std::size_t item = 0;
    std::optional<std::size_t> version;
};
// For items A, B, C with the history of B open and holding two versions, the lines are A, B, B's
// version 0, B's version 1, C: five in all. Without a listing there are none.
std::vector<Line> lines_of(const Sevo& sv, const net::Drive* d) {
    std::vector<Line> out;
    if (!d)
        return out;
    const auto& open = sv.loaded.open_versions;
    for (std::size_t i = 0; i < d->items.size(); ++i) {
        out.push_back({i, std::nullopt});
        if (open && open->item == d->items[i].id)
            for (std::size_t v = 0; v < open->versions.size(); ++v)
                out.push_back({i, v});
    }
    return out;
}

// Reads open_trash without testing it, so it may be called only when trash_open is true, as
// render_drive does.
void trash_rows(Sevo& sv, const net::DrivePlace& drive, std::vector<gui::AnyElement>& rows,
                gui::Context<Sevo>& cx) {
    auto weak = cx.weak_entity();
    const bool manage = may_manage(sv, drive);
    const auto& items = sv.loaded.open_trash->items;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const net::Binned& b = items[i];
        const auto n = std::int64_t(i);
        auto actions = gui::div().flex_row().gap(s(6)).child(gui::AnyElement(
            style::secondary_button_id(gui::ElementId("drive-restore", n)).label("Obnovit")
                .on_click(on_sevo(weak, [drive, id = b.id](Sevo& x, gui::Window&, gui::App&) {
                    x.queue(net::Request::RestoreItem{drive, id});
                }))));
        // Restoring is offered to everyone who sees the trash, purging only where may_manage
        // holds.
        if (manage)
            actions.child(gui::AnyElement(
                style::secondary_button_id(gui::ElementId("drive-purge", n)).label("Trvale smazat")
                    .on_click(on_sevo(weak, [drive, id = b.id](Sevo& x, gui::Window&, gui::App&) {
                        x.queue(net::Request::PurgeItem{drive, id});
                    }))));
        std::vector<gui::AnyElement> cells;
        cells.push_back(text_of(ago(sv, b.at)));
        cells.push_back(text_of(b.by));
        // An item without an end date leaves its cell empty.
        cells.push_back(text_of(b.until ? day_text(sv, *b.until) : std::string()));
        cells.push_back(gui::AnyElement(std::move(actions)));
        // Four widths for the four cells after the name. They must match the widths render_drive
        // gives the table head, or the columns will not line up with their titles.
        rows.push_back(table_row(gui::ElementId("drive-bin-row", n),
                                 name_cell(b.folder ? Icon::Folder : Icon::File, kMuted, b.name),
                                 std::move(cells), {130, 150, 100, 240}));
    }
}

} // namespace

// Draws from whatever state there is: `d` may be null before a listing has come, and the path and
// the lines allow for that. The trash is drawn instead of the folder, while the toolbar, path and
// alarm appear with both.
gui::AnyElement render_drive(Sevo& sv, const net::DrivePlace& drive, gui::Context<Sevo>& cx) {
    const net::Drive* d = listing(sv, drive);
    const bool bin = trash_open(sv, drive);
    auto view = gui::div().id("drive-view").flex_col().flex_1().h_full().min_w(gui::px(0))
                    .text_size(s(14));
    view.child(toolbar(sv, drive, cx));
    view.child(path_row(sv, drive, d, bin, cx));
    auto body = gui::div().id("drive-body").flex_col().flex_1().min_h(gui::px(0));
    // Only the trash scrolls as a whole. The folder's list scrolls by itself further down, which
    // keeps the table head in place above it.
    if (bin)
        body.overflow_y_scroll();
    if (d && d->alarm)
        body.child(alarm_banner(sv, drive, *d->alarm, cx));
    std::vector<gui::AnyElement> rows;
    if (bin) {
        trash_rows(sv, drive, rows, cx);
        static const std::vector<std::string> heads = {"Název", "Odstraněno", "Odstranil",
                                                       "Smaže se", ""};
        // Has to be read before the next step moves `rows` away.
        const bool empty = rows.empty();
        body.child(table(&heads, {130, 150, 100, 240}, std::move(rows)));
        if (empty)
            body.child(nit::empty_state("Koš je prázdný", Icon::Trash, 16));
    } else {
        const std::vector<std::string> heads = {"Název", "Změněno", "Změnil", "Velikost"};
        // Given no rows, the table draws the head alone; the lines come from the list below it.
        body.child(table(&heads, kFolderColumns, {}));
        // Counted once here, for the empty state and as the length the list is told. An empty
        // folder and a missing listing both give 0.
        const std::size_t count = lines_of(sv, d).size();
        if (count == 0) {
            body.child(nit::empty_state("Žádné soubory", Icon::Folder, 16));
        } else {
            // Only the lines in view are built, from the state as this
            // frame's layout finds it: a folder of 10,000 items built whole
            // takes 241 ms a frame (76 to build, 163 to lay out) against the
            // 8.3 ms of a 120 Hz frame, the lines in view 0.37 ms
            // (drive_bench).
            body.child(gui::uniform_list(
                           "drive-rows", count,
                           [weak = cx.weak_entity(), drive, count](std::size_t begin, std::size_t end,
                                                                   gui::Window&, gui::App& app) {
                               std::vector<gui::AnyElement> out;
                               const auto entity = weak.upgrade();
                               if (!entity)
                                   return out;
                               const Sevo& now = entity->read(app);
                               const net::Drive* shown = listing(now, drive);
                               // The lines are worked out again because this runs during layout,
                               // when the state may no longer be the one `count` was taken from.
                               const auto lines = lines_of(now, shown);
                               // Positions from a different number of lines could point past the
                               // end, so nothing is drawn in that case. It also covers a listing
                               // that has gone: it yields 0 lines, while `count` is at least 1
                               // here, so `shown` is not null below.
                               if (lines.size() != count)
                                   return out;
                               for (std::size_t k = begin; k < end && k < count; ++k) {
                                   const net::DriveItem& it = shown->items[lines[k].item];
                                   if (!lines[k].version) {
                                       out.push_back(item_row(now, weak, drive, it, lines[k].item,
                                                              shown->folder, app));
                                       continue;
                                   }
                                   // A line with a version exists only if lines_of found
                                   // open_versions set and not empty in this same state, so
                                   // neither the access nor front() can fail. The first version is
                                   // passed as the current one, which relies on the list starting
                                   // with it.
                                   const auto& versions = now.loaded.open_versions->versions;
                                   out.push_back(version_row(now, weak, drive, it, lines[k].item,
                                                             versions[*lines[k].version],
                                                             versions.front().version));
                               }
                               return out;
                           })
                           .track_scroll(sv.drive.rows)
                           .flex_1()
                           .flex_basis(gui::px(0))
                           .overflow_y_scroll());
        }
    }
    view.child(gui::AnyElement(std::move(body)));
    return gui::AnyElement(std::move(view));
}

} // namespace sevo_app::ui::files
