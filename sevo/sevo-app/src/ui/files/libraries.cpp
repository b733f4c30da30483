// The files pane: its title, the four section tabs and the chosen section
// (recent files, the own drive, the libraries or a team library, the files
// posted in chats).
#include "blocks.hpp"

#include "sevo_app/ui/home/actions.hpp"
#include "sevo_app/ui/views/empty_state.hpp"

#include <gui/any_element.hpp>
#include <gui/div.hpp>
#include <gui/text_element.hpp>
#include <gui/window.hpp>

namespace sevo_app::ui::files {

using style::c;
using style::s;
using views::Icon;

namespace {

// A flex child will not shrink below its content by default; the zero minimum height lets this
// column stay within the pane, so a long list scrolls here instead of pushing the pane taller.
gui::Div scrolling(const char* id) {
    return gui::div().id(id).flex_col().flex_1().min_h(gui::px(0)).overflow_y_scroll();
}

// Builds the rows first and chooses between table and empty state afterwards, from whether there
// are any. A drive_home that has not been loaded leaves the rows empty too, so it looks the same
// as a loaded but empty list.
gui::AnyElement recent_body(Sevo& sv, gui::Context<Sevo>& cx) {
    auto weak = cx.weak_entity();
    auto body = scrolling("recent-body");
    std::vector<gui::AnyElement> rows;
    if (sv.loaded.drive_home) {
        const auto& recent = sv.loaded.drive_home->recent;
        const when::Zone zone = sv.local.zone();
        for (std::size_t i = 0; i < recent.size(); ++i) {
            const net::Recent& r = recent[i];
            const auto n = std::int64_t(i);
            // An entry with a space is opened from that space's drive, one without from the user's
            // own.
            const net::DrivePlace drive =
                r.space ? net::DrivePlace::space(*r.space) : net::DrivePlace::own();
            Item open = named_link(gui::ElementId("recent-open", n), Icon::File, 0x616061, r.name);
            // The handler owns copies of the drive, id and name, since r refers into drive_home,
            // which may have been replaced by the time of the click.
            open.on_click(on_sevo(weak, [drive, id = r.id, name = r.name](Sevo& x, gui::Window&,
                                                                          gui::App&) {
                home::open_hit_doc(x, drive, id, name);
            }));
            Item place = style::clickable_b(gui::ElementId("recent-place", n));
            place.pointing();
            place.text_colour = c(0x5F7434);
            place.child(gui::AnyElement(gui::text(r.place)));
            place.on_click(on_sevo(weak, [r](Sevo& x, gui::Window&, gui::App&) {
                open_recent_place(x, r);
            }));
            std::vector<gui::AnyElement> cells;
            cells.push_back(gui::AnyElement(std::move(place)));
            // A missing time still pushes an empty cell: skipping it would move the author into
            // the time column.
            cells.push_back(gui::AnyElement(gui::text(r.at ? when::ago(zone, *r.at) : std::string())));
            cells.push_back(gui::AnyElement(gui::text(r.by)));
            rows.push_back(table_row(gui::ElementId("recent", n), gui::AnyElement(std::move(open)),
                                     std::move(cells), {160, 130, 150}));
        }
    }
    if (rows.empty()) {
        body.child(nit::empty_state("Žádné soubory", Icon::Bookmark, 16));
    } else {
        // Four headings go with three widths: the widths cover the cells after the name. They must
        // match the list given to table_row above, or the headings no longer stand over their
        // columns.
        static const std::vector<std::string> heads = {"Název", "Kde", "Změněno", "Změnil"};
        body.child(table(&heads, {160, 130, 150}, std::move(rows)));
    }
    return gui::AnyElement(std::move(body));
}

gui::AnyElement libraries_body(Sevo& sv, gui::Context<Sevo>& cx) {
    auto weak = cx.weak_entity();
    auto body = scrolling("libraries-body");
    std::vector<gui::AnyElement> rows;
    if (sv.loaded.drive_home) {
        const auto& libs = sv.loaded.drive_home->libraries;
        for (std::size_t i = 0; i < libs.size(); ++i) {
            const net::HomeLibrary& lib = libs[i];
            Item open = named_link(gui::ElementId("library", std::int64_t(i)),
                                   lib.is_private ? Icon::Lock : Icon::Folder, 0x5F7434, lib.name);
            // Capturing lib by value copies the whole entry, so the click does not depend on the
            // list still being there.
            open.on_click(on_sevo(weak, [lib](Sevo& x, gui::Window&, gui::App&) { open_library(x, lib); }));
            std::vector<gui::AnyElement> cells;
            cells.push_back(gui::AnyElement(gui::div().text_size(s(12)).child(gui::text(lib.domain))));
            rows.push_back(table_row(gui::ElementId("library-row", std::int64_t(i)),
                                     gui::AnyElement(std::move(open)), std::move(cells), {200}));
        }
    }
    if (rows.empty())
        return gui::AnyElement(std::move(body).child(
            gui::AnyElement(nit::empty_state("Žádné knihovny", Icon::Folder, 16))));
    // No heading row is passed here; the single width is that of the domain cell and equals the
    // one in each row.
    body.child(table(nullptr, {200}, std::move(rows)));
    return gui::AnyElement(std::move(body));
}

} // namespace

gui::AnyElement render_libraries(Sevo& sv, gui::Window&, gui::Context<Sevo>& cx) {
    auto weak = cx.weak_entity();
    auto pane = gui::div().id("files-pane").flex_col().flex_1().h_full().min_w(gui::px(0))
                    .bg(c(0xFDFDFC));
    pane.child(gui::AnyElement(gui::div().flex_row().items_center().flex_none().h(s(56)).gap(s(24))
                                   .pl(s(20)).pr(s(20)).border_b(1).border_color(c(0xE6E6E4))
                                   .child(gui::AnyElement(gui::div().font_family(".SystemUIFont")
                                                              .text_size(s(20)).font_weight(600)
                                                              .child(gui::text("Soubory"))))));
    // One number drives both the marked tab and the body below, so the two have to agree for every
    // value. Above 3 the tab is clamped and the switch falls to its default: a section of 7 marks
    // tab 3 and shows the chat files.
    const std::uint8_t section = sv.drive.section;
    pane.child(gui::AnyElement(
        gui::div().pl(s(20)).pr(s(20)).pt(s(8)).flex_none().child(gui::AnyElement(
            kit::TabBar("papers-tabs")
                .tabs({"Nedávné", "Moje soubory", "Knihovny", "Z chatů"})
                .selected(std::min<std::size_t>(section, 3))
                .on_click([weak](std::size_t i, gui::Window& w, gui::App& app) {
                    // The tab bar passes the index before the window and app, so the entity
                    // handler is built inside, with the index captured, and called at once. The
                    // indexes run from 0 to 3 and fit the narrow type.
                    on_sevo(weak, [i](Sevo& x, gui::Window&, gui::App&) {
                        choose_section(x, std::uint8_t(i));
                    })(w, app);
                })))));
    switch (section) {
    case 0: pane.child(recent_body(sv, cx)); break;
    case 1: pane.child(render_drive(sv, net::DrivePlace::own(), cx)); break;
    case 2:
        // The third tab has two states: with a team library set it shows that library's drive,
        // otherwise the list to choose from.
        if (sv.drive.team_library)
            pane.child(render_drive(sv, net::DrivePlace::team(sv.drive.team_library->first), cx));
        else
            pane.child(libraries_body(sv, cx));
        break;
    default: pane.child(render_papers(sv, cx)); break;
    }
    return gui::AnyElement(std::move(pane));
}

} // namespace sevo_app::ui::files
