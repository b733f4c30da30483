// The files posted in the user's chats, filtered by kind, person and place
// from what the main entity holds: no filter change asks the server.
#include "blocks.hpp"

#include "core_base/text.hpp"
#include "sevo_app/ui/chat/menu.hpp"
#include "sevo_app/ui/home/actions.hpp"
#include "sevo_app/ui/shared/menu_check.hpp"
#include "sevo_app/ui/shared/menu_item.hpp"
#include "sevo_app/ui/shared/message_bits.hpp"
#include "sevo_app/ui/views/empty_state.hpp"

#include <gui/any_element.hpp>
#include <gui/div.hpp>
#include <gui/text_element.hpp>
#include <gui/window.hpp>
#include <kit/menu.hpp>

#include <algorithm>

namespace sevo_app::ui::files {

using style::c;
using style::s;
using views::Icon;

// Collects one (id, name) pair per file and then removes the repeats. The ids become decimal text,
// the same form that paper_filter compares with the stored filters. It reads all loaded files, not
// the filtered ones, so choosing a person does not shorten the list of places.
std::vector<std::pair<std::string, std::string>> paper_choices(const Sevo& sv, bool places) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& f : sv.loaded.files) {
        if (places && f.space.empty())
            continue;
        out.emplace_back(std::to_string(places ? f.space_id : f.author.id),
                         places ? f.space : f.author.name);
    }
    // Sorting by name and then id puts equal pairs side by side, which std::unique needs, as it
    // drops only adjacent repeats. Ids compare as text: two files by Ana with id 7 and one by Ana
    // with id 12 sort as 12, 7, 7 and leave two entries, so people who share a name stay apart.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second < b.second : a.first < b.first;
    });
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// A file must pass all three tests; a kind of 255 or an unset filter lets everything through. The
// result keeps the order of loaded.files and points into it, so it must be used before that vector
// changes and not be stored.
std::vector<const net::Filed*> paper_filter(const Sevo& sv) {
    const auto& d = sv.drive;
    std::vector<const net::Filed*> out;
    for (const auto& f : sv.loaded.files)
        if ((d.paper_kind == 255 || d.paper_kind == file_kind(f.name, f.mime)) &&
            (!d.files_person_filter || *d.files_person_filter == std::to_string(f.author.id)) &&
            (!d.files_place_filter || *d.files_place_filter == std::to_string(f.space_id)))
            out.push_back(&f);
    return out;
}

namespace {

// Gives nothing both when no filter is set and when the chosen id is no longer among the choices.
// In the second case the button reads as unfiltered by name, yet is still drawn as set, because
// that state comes from the filter itself.
std::optional<std::string> name_of(const std::vector<std::pair<std::string, std::string>>& choices,
                                   const std::optional<std::string>& id) {
    if (id)
        for (const auto& [cid, name] : choices)
            if (cid == *id)
                return name;
    return std::nullopt;
}

// Makes one viewer entry for each file in the same order, so an index into files is also the right
// index into the entries.
void view_attachments(Sevo& sv, const std::vector<const net::Filed*>& files, std::size_t index) {
    std::vector<Sevo::ViewerEntry> entries;
    for (const net::Filed* f : files)
        entries.push_back({std::nullopt, f->file, {}, f->name});
    sv.open_viewer(std::move(entries), index);
}

// Anything but a picture is opened on its own. A picture opens in the viewer together with the
// other pictures that pass the current filters. The list is worked out anew at the click, so it
// follows the filters and files of that moment, not those the row was drawn with.
void open_paper(Sevo& sv, std::int64_t file, const std::string& name, bool picture) {
    if (!picture) {
        home::open_attachment(sv, file, name);
        return;
    }
    std::vector<const net::Filed*> pictures;
    for (const net::Filed* f : paper_filter(sv))
        if (file_kind(f->name, f->mime) == 0)
            pictures.push_back(f);
    // The position is counted among the pictures only: with rows a.png, b.pdf, c.png, a click on
    // c.png gives 1, not 2. A file that is not found leaves the first picture chosen.
    std::size_t at = 0;
    for (std::size_t i = 0; i < pictures.size(); ++i)
        if (pictures[i]->file == file)
            at = i;
    view_attachments(sv, pictures, at);
}

void filter_menu(bool places, const std::vector<std::pair<std::string, std::string>>& choices,
                 const gui::WeakEntity<Sevo>& weak, kit::PopupMenu& m) {
    m.min_width(240).max_height(300);
    // The helper captures by reference, which holds because it is called only within this
    // function. The click handler inside it runs later and so takes its own copies of places and
    // id.
    auto entry = [&](Icon icon, std::string label, std::optional<std::string> id) {
        kit::MenuItem item = menu_item(icon_mark(icon, 0x616061), label, 0x1D1C1D, std::nullopt, true);
        // The label is moved only after menu_item above has used it for the visible text.
        item.label = std::move(label);
        item.handler = after_click(weak, [places, id](Sevo& x, gui::Window&, auto&) {
            const auto filter = places ? Sevo::FilesFilter::Place : Sevo::FilesFilter::Person;
            if (id)
                x.set_files_filter(filter, *id);
            else
                x.clear_files_filter(filter);
        });
        m.items.push_back(std::move(item));
    };
    // The leading entry carries no id, and that is what makes its handler clear the filter instead
    // of setting one.
    entry(places ? Icon::Inbox : Icon::Users, places ? "Všude" : "Kdokoli", std::nullopt);
    for (const auto& [id, name] : choices)
        entry(places ? Icon::Hash : Icon::AtSign, name, id);
}

gui::AnyElement filter_button(bool places, std::string label, bool set,
                              std::vector<std::pair<std::string, std::string>> choices,
                              gui::Context<Sevo>& cx) {
    auto weak = cx.weak_entity();
    // The number keeps the element ids of the person and place buttons apart, as both stand in the
    // same head.
    const std::int64_t which = places ? 1 : 0;
    return gui::AnyElement(
        kit::DropdownMenu(gui::ElementId("dropdown-menu:paper-drop-" + std::to_string(which)))
            .trigger(gui::AnyElement(style::segment(gui::ElementId("paper-drop", which),
                                                    std::move(label), set, cx.app)))
            .menu([weak, places, choices = std::move(choices)](kit::PopupMenu& m, gui::Window&,
                                                               gui::App&) {
                filter_menu(places, choices, weak, m);
            }));
}

gui::AnyElement paper_row(const Sevo& sv, const net::Filed& f, const gui::WeakEntity<Sevo>& weak) {
    const bool picture = file_kind(f.name, f.mime) == 0;
    const when::Zone zone = sv.local.zone();
    Item open = style::clickable_b(gui::ElementId("paper-open", f.file));
    open.pointing();
    open.child(gui::AnyElement(gui::text(f.name)));
    // The row's file is only borrowed from the loaded list, so each handler here copies the fields
    // it needs instead of keeping the reference.
    open.on_click(on_sevo(weak, [file = f.file, name = f.name, picture](Sevo& x, gui::Window&,
                                                                      gui::App&) {
        open_paper(x, file, name, picture);
    }));
    auto texts = gui::div().flex_col().flex_1().min_w(gui::px(0))
                     .child(gui::AnyElement(std::move(open)))
                     .child(gui::AnyElement(gui::div().text_size(s(12)).text_color(c(0x616061)).child(
                         gui::text(f.space + ", " + f.author.name + ", " + when::ago(zone, f.at)))));
    auto first =
        gui::div().flex_row().items_center().gap(s(8)).w_full()
            .child(gui::AnyElement(views::icon(picture ? Icon::Image : Icon::File, 0x616061, 16)))
            .child(gui::AnyElement(std::move(texts)))
            .child(gui::AnyElement(
                tool_button(gui::ElementId("paper-thread", f.file), Icon::Chat, "Konverzace")
                    .on_click(on_sevo(weak, [thread = f.thread](Sevo& x, gui::Window&, gui::App& app) {
                        // The draft is saved and the scroll mark dropped before the thread is
                        // requested, so both are dealt with while the present view still stands.
                        x.save_draft(app);
                        x.nav.scroll_mark.reset();
                        x.queue(net::Request::LoadThread{thread});
                    }))))
            .child(gui::AnyElement(
                tool_button(gui::ElementId("paper-get", f.file), Icon::Download, "Stáhnout")
                    .on_click(on_sevo(weak, [file = f.file, name = f.name](Sevo& x, gui::Window&,
                                                                          gui::App&) {
                        // Goes straight to the attachment even for a picture, unlike a click on
                        // the name, which would open the viewer.
                        home::open_attachment(x, file, name);
                    }))))
            .child(gui::AnyElement(file_link_button(f.file, weak)));
    std::vector<gui::AnyElement> cells;
    cells.push_back(gui::AnyElement(gui::text(core_base::text::size_text(f.bytes))));
    auto row = gui::div().w_full().h(s(52)).child(table_row(
        gui::ElementId("paper", f.file), gui::AnyElement(std::move(first)), std::move(cells), {100}));
    return chat::with_file_menu(gui::AnyElement(std::move(row)),
                                chat::FileRef{f.name, weak, f.file, picture ? 1 : 0},
                                "context-menu-paper-" + std::to_string(f.file));
}

} // namespace

gui::AnyElement render_papers(Sevo& sv, gui::Context<Sevo>& cx) {
    auto weak = cx.weak_entity();
    // One scrolling column holds the filters and every row: a chat's files
    // are few enough to build whole (5,000 files filtered by one person take
    // 1.95 ms a frame against the 8.3 ms of a 120 Hz frame: drive_bench).
    auto body = gui::div().id("papers-body").flex_col().flex_1().min_h(gui::px(0)).overflow_y_scroll();
    auto head = gui::div().flex_row().flex_wrap().items_center().gap(s(8)).pl(s(20)).pr(s(20)).py(s(10));
    // The numbers are the results of file_kind, and 255 is a value it never returns, so it can
    // stand for no kind filter. A new kind needs an entry here and a larger bound in the loop
    // below.
    static constexpr std::pair<const char*, std::uint8_t> kinds[] = {
        {"Vše", 255}, {"Obrázky", 0}, {"Dokumenty", 1}, {"Ostatní", 2}};
    for (std::size_t i = 0; i < 4; ++i)
        head.child(gui::AnyElement(
            style::choice(gui::ElementId("paper-kind", std::int64_t(i)), kinds[i].first,
                          sv.drive.paper_kind == kinds[i].second, cx.app)
                .on_click(on_sevo(weak, [k = kinds[i].second](Sevo& x, gui::Window&, gui::App&) {
                    // Setting the field is enough, since the rows are filtered from it at each
                    // render.
                    x.drive.paper_kind = k;
                }))));
    auto people = paper_choices(sv, false);
    auto places = paper_choices(sv, true);
    // Both names are looked up before the choice lists are moved into the buttons below;
    // afterwards the lists could no longer be searched.
    const auto person = name_of(people, sv.drive.files_person_filter);
    const auto place = name_of(places, sv.drive.files_place_filter);
    head.child(filter_button(false, "Osoba: " + person.value_or("kdokoli"),
                             sv.drive.files_person_filter.has_value(), std::move(people), cx));
    head.child(filter_button(true, "Místo: " + place.value_or("všude"),
                             sv.drive.files_place_filter.has_value(), std::move(places), cx));
    body.child(gui::AnyElement(std::move(head)));
    const auto shown = paper_filter(sv);
    // The filters are already in the body at this point, so a choice that matches nothing can
    // still be undone.
    if (shown.empty()) {
        body.child(nit::empty_state("Žádné soubory", Icon::File, 16));
        return gui::AnyElement(std::move(body));
    }
    std::vector<gui::AnyElement> rows;
    rows.reserve(shown.size());
    for (const net::Filed* f : shown)
        rows.push_back(paper_row(sv, *f, weak));
    body.child(table(nullptr, {100}, std::move(rows)));
    return gui::AnyElement(std::move(body));
}

} // namespace sevo_app::ui::files

namespace sevo_app::ui {

// The conditional yields the chosen member itself, not a copy, so the reset reaches the stored
// filter.
void Sevo::clear_files_filter(FilesFilter filter) {
    (filter == FilesFilter::Place ? drive.files_place_filter : drive.files_person_filter).reset();
}

// The value has to be an id in decimal text, as paper_choices gives it; a name would match no
// file.
void Sevo::set_files_filter(FilesFilter filter, std::string value) {
    (filter == FilesFilter::Place ? drive.files_place_filter : drive.files_person_filter) = std::move(value);
}

} // namespace sevo_app::ui
