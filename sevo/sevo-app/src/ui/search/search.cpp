// The search page and its requests. The page keeps nothing of its own: it is
// drawn from the search state on every frame, and a search answer is taken
// only while it still answers what the page shows, since the worker may hand
// answers back in any order.
#include "core_base/text.hpp"
#include "sevo_core/markup.hpp"
#include "sevo_app/ui/state/view_helpers.hpp"
#include "sevo_app/ui/search/search.hpp"

#include "sevo_app/ui/home/actions.hpp"
#include "sevo_app/ui/people/person_menu.hpp"
#include "sevo_app/ui/shared/message_bits.hpp"

#include "../details/details_parts.hpp"
#include "core_clients/utf8.hpp"
#include "sevo_app/net/pictures.hpp"
#include "sevo_app/ui/channel/space_lists.hpp"
#include "sevo_app/ui/chat/message.hpp"
#include "sevo_app/ui/chat/windowing.hpp"
#include "sevo_app/ui/files/files.hpp"
#include "sevo_app/ui/shared/menu_check.hpp"
#include "sevo_app/ui/shared/menu_item.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/views/empty_state.hpp"
#include "sevo_app/ui/views/icon.hpp"
#include "sevo_app/ui/rail/faces.hpp"

#include <gui/any_element.hpp>
#include <gui/div.hpp>
#include <gui/text_element.hpp>
#include <gui/window.hpp>
#include <kit/controls.hpp>
#include <kit/menu.hpp>

#include <array>
#include <charconv>
#include <functional>

namespace sevo_app::ui::search {

using style::c;
using style::s;
using views::Icon;

namespace {

// Turns the search state in `Sevo` into requests, and the answer held there into a page of tabs,
// filters and rows. A click on a tab or filter changes `searching` first and then queues a new
// request through `run_search`, which also stores the date bound it sent, so that `still_asked`
// can rebuild the same query for comparison. Drawing goes by the kind of answer held, not by the
// chosen tab, and builds each row from a position in that answer. Click handlers hold a weak
// reference and copies of what they need, because the answer may be replaced before the click.
constexpr std::uint32_t kMuted = 0x615F61;


// Trimmed in the same way as in `still_asked`: with " ahoj " in the field both give "ahoj", so the
// answer to a sent query still compares equal to the field.
std::string field_query(const Sevo& sv, gui::App& app) {
    return std::string(core_clients::trim_space(sv.field_text(FieldId::Finder, app)));
}

// Sends the search again for the field's text, as every tab and filter change does.
void search_again(Sevo& sv, gui::App& app) { run_search(sv, field_query(sv, app)); }


// The order is that of `DateFilter`: a menu entry's index is cast to the enum, and the enum's
// value indexes this array for the chip's label.
const char* const kDates[] = {"Kdykoli", "Dnes", "Tento týden", "Tento měsíc"};

// Lowers the first letter only, for use after "Datum: ": "Tento týden" becomes "tento týden", and
// the accented letter inside is left alone.
std::string lower(std::string_view text) {
    // The date labels' capitals are plain ASCII letters.
    std::string out(text);
    // The empty test comes first, since the next tests read `out[0]`.
    if (!out.empty() && out[0] >= 'A' && out[0] <= 'Z')
        out[0] = char(out[0] - 'A' + 'a');
    return out;
}

// The rows' names, places, times and details are each one line, cut with "…" where the
// row has no room: a peer's name or a place of any length would push the rest out of it.
gui::Div muted(std::string text, float size = 13) {
    // The zero minimum width lets the flex row shrink the text below its natural width; without it
    // `truncate` would have nothing to cut. The `Div` is returned unwrapped so that callers can go
    // on styling it, as the times do with `flex_none` to keep their full width.
    return gui::div().flex_shrink().min_w(gui::px(0)).truncate().text_size(s(size)).text_color(
        c(kMuted)).child(gui::text(std::move(text)));
}

// Callers may override the weight afterwards: the file rows set it back to 400 and keep only the
// shrinking and cutting.
gui::Div strong(std::string text) {
    return gui::div().flex_shrink().min_w(gui::px(0)).truncate().font_weight(600).child(
        gui::text(std::move(text)));
}

// The shared frame of every kind of result row. Callers pass an id made of a prefix for the kind
// and the row's index, which keeps a document and an attached file with the same index apart.
Item result_row(gui::ElementId id) {
    Item row = style::clickable_b(std::move(id));
    auto& o = row.shell.overrides();
    o.pad_top = o.pad_bottom = s(8);
    o.pad_left = o.pad_right = s(12);
    o.radius = s(6);
    row.hover_background = c(0xF4F4F3);
    row.content.flex_row().items_center().gap(s(10)).w_full();
    return row;
}

// Two lines stacked in the space a row has left. The zero minimum width has to be here as well as
// on the texts, or a long text would widen the column and push its neighbours out.
gui::AnyElement column(gui::AnyElement first, gui::AnyElement second) {
    return gui::AnyElement(gui::div().flex_col().flex_1().min_w(gui::px(0)).child(std::move(first))
                               .child(std::move(second)));
}

// An entry longer than the menu's widest is cut short.
void add_entry(kit::PopupMenu& m, Icon icon, std::string label, kit::Handler pick) {
    // Only the drawing function of this item is used. It is moved into the wrapper below, which
    // adds the cut, and `pick` is handed to the menu separately as the action.
    kit::MenuItem item = menu_item(icon_mark(icon, kMuted), std::move(label), 0x1D1C1D,
                                   std::nullopt, true);
    m.custom(
        [build = std::move(item.custom)](gui::Window& w, gui::App& app) {
            return gui::AnyElement(
                gui::div().truncate().child(build(w, app)));
        },
        std::move(pick));
}

// A filter picked from a menu is set, and the search run again, once the
// click's own update has finished.
template <class F> kit::Handler set_filter(const gui::WeakEntity<Sevo>& weak, F f) {
    // `f` must run before the search is sent, because `run_search` reads the filters from
    // `searching`. The handler works on the state at the time of the click, not on the state the
    // menu was drawn from.
    return after_click(weak, [f](Sevo& sv, gui::Window&, gui::Context<Sevo>& cx) {
        f(sv);
        search_again(sv, cx.app);
    });
}

// The domain whose people the author menu lists: the selected one when a
// loaded team has it, else the first.
std::optional<std::int64_t> menu_domain(const Sevo& sv) {
    // Without the user's data or with no domains there is nobody to list, and the author menu is
    // left with "Kdokoli" alone. The test also makes `front()` below valid.
    if (!sv.loaded.me || sv.loaded.me->domains.empty())
        return std::nullopt;
    // With domains 3 and 7 loaded, a selected 7 gives 7, while a selected 9 matches neither and
    // gives 3.
    for (const auto& d : sv.loaded.me->domains)
        if (sv.nav.selected_domain == d.id)
            return d.id;
    return sv.loaded.me->domains.front().id;
}

} // namespace

// Fills one of the three filter menus: 0 is the author, 1 the place and any other number the date,
// matching the numbers `filter_row` gives its chips. The first entry of each clears its filter. If
// the window's state is gone, the menu gets no entries.
void filter_menu(int menu, const gui::WeakEntity<Sevo>& weak, kit::PopupMenu& m, gui::App& app) {
    m.min_width(240).max_width(320);
    const auto main = weak.upgrade();
    if (!main)
        return;
    const Sevo& sv = main->read(app);
    if (menu == 0) {
        // The author filter holds a name, not an id, so two people of the same name give two
        // entries that set the same filter. Each name is copied into its handler, as the list of
        // people may change while the menu is open.
        add_entry(m, Icon::Users, "Kdokoli", set_filter(weak, [](Sevo& x) { x.searching.from.reset(); }));
        if (auto domain = menu_domain(sv))
            if (auto it = sv.loaded.people.find(*domain); it != sv.loaded.people.end())
                for (const auto& p : it->second)
                    if (!p.is_bot)
                        add_entry(m, Icon::AtSign, p.name,
                                  set_filter(weak, [name = p.name](Sevo& x) { x.searching.from = name; }));
    } else if (menu == 1) {
        add_entry(m, Icon::Inbox, "Všude", set_filter(weak, [](Sevo& x) { x.searching.place.reset(); }));
        for (const auto& sp : search_spaces(sv))
            add_entry(m, sp.direct ? Icon::Chat : Icon::Hash, sp.name,
                      set_filter(weak, [id = sp.id](Sevo& x) { x.searching.place = id; }));
    } else {
        // `i` is captured by value and cast to `DateFilter`, so the limit of 4 has to agree with
        // both the enum and `kDates`.
        for (std::uint8_t i = 0; i < 4; ++i)
            add_entry(m, Icon::Calendar, kDates[i],
                      set_filter(weak, [i](Sevo& x) { x.searching.date = DateFilter(i); }));
    }
}

namespace {

gui::AnyElement filter_chip(const char* id, std::string label, bool selected, int menu,
                            const gui::WeakEntity<Sevo>& weak, gui::App& app) {
    // The menu number is part of the dropdown's id and also selects what `filter_menu` fills in.
    // The builder captures the weak reference rather than the state, so the entries come from the
    // state as it is when the builder runs.
    auto drop = kit::DropdownMenu(gui::ElementId(id, std::int64_t(menu)))
                    .trigger(gui::AnyElement(style::filter_tab(id, std::move(label), selected, app)))
                    .menu([weak, menu](kit::PopupMenu& m, gui::Window&, gui::App& a) {
                        filter_menu(menu, weak, m, a);
                    });
    return gui::AnyElement(std::move(drop));
}

gui::AnyElement filter_row(const Sevo& sv, gui::Context<Sevo>& cx) {
    const auto& f = sv.searching;
    auto weak = cx.weak_entity();
    // One builder serves both on/off filters through a pointer to the member. The inner handler
    // copies that pointer, since `toggle` itself ends with this function, and flips the value
    // found at the click rather than the `on` that was drawn.
    auto toggle = [&](const char* id, const char* label, bool on, bool Sevo::Searching::*flag) {
        return gui::AnyElement(style::filter_tab(id, label, on, cx.app)
                                   .on_click(set_filter(weak, [flag](Sevo& x) {
                                       x.searching.*flag = !(x.searching.*flag);
                                   })));
    };
    return gui::AnyElement(
        gui::div()
            .flex_row()
            .flex_wrap()
            .items_center()
            .gap(s(8))
            .child(gui::AnyElement(views::icon(Icon::Funnel, kMuted, 14)))
            .child(filter_chip("f-from", "Od: " + f.from.value_or("kdokoli"), f.from.has_value(), 0,
                               weak, cx.app))
            .child(filter_chip("f-in", "V: " + (f.place ? sv.space_title(*f.place, {}) : "všude"),
                               f.place.has_value(), 1, weak, cx.app))
            .child(filter_chip("f-date", "Datum: " + lower(kDates[std::size_t(f.date)]),
                               f.date != DateFilter::Any, 2, weak, cx.app))
            .child(toggle("f-files", "S přílohou", f.files, &Sevo::Searching::files))
            .child(toggle("f-mentions", "Zmínky o mně", f.mentions, &Sevo::Searching::mentions)));
}

gui::AnyElement tab_bar(const Sevo& sv, gui::Context<Sevo>& cx) {
    const char* labels[] = {"Zprávy", "Lidé", "Soubory", "Týmy a kanály"};
    auto weak = cx.weak_entity();
    auto bar = gui::div().id("search-tabs").flex_row().items_center().gap(s(2));
    // The index stands for the tab in three places, which must share one order: these labels,
    // `SearchTab` and the names in `tab_name`. Index 2, for example, is "Soubory" here and "files"
    // in the request.
    for (std::uint8_t i = 0; i < 4; ++i) {
        const bool on = sv.searching.tab == SearchTab(i);
        bar.child(gui::AnyElement(
            style::tab_label(gui::ElementId("search-tab", std::int64_t(i)), labels[i], on)
                .on_click(details::on_main(weak, [i](Sevo& x, gui::App& app) {
                    // The tab is set first, as the new request is built from it. The old answer is
                    // dropped because the page draws whatever kind it holds: people would
                    // otherwise stay listed under "Soubory" until the new answer came. With no
                    // answer the page shows "Hledá se…".
                    x.searching.tab = SearchTab(i);
                    x.loaded.search_results.reset();
                    search_again(x, app);
                }))));
    }
    return gui::AnyElement(std::move(bar));
}

using Weak = gui::WeakEntity<Sevo>;

// The hit under the name its space goes by for the user. A chat's place is
// asked for when the window does not know it yet (the server's name for a
// chat of two may be the user's own); a channel has one name for all.
net::Hit named_hit(Sevo& sv, net::Hit h) {
    // Works on its own copy of the hit, so the placeholder "Načítání…" never gets into the stored
    // answer and a later frame can ask again. It has to run before `hit_place`, which puts
    // `space_name` into the text.
    if (h.chat)
        h.space_name = sv.thread_place(h.thread, h.space_name).value_or("Načítání…");
    else
        h.space_name = sv.space_title(sv.thread_space(h.thread), h.space_name);
    return h;
}

gui::AnyElement message_row(Sevo& sv, const net::Hit& h, std::size_t i, const Weak& weak,
                            when::Zone zone) {
    // The place takes the free width from a basis of zero and is the part that gives way, while
    // the time keeps its size at the right edge.
    auto head = gui::div().flex_row().items_center().gap(s(8))
                    .child(strong(h.author.name))
                    .child(muted(hit_place(named_hit(sv, h))).flex_1().flex_basis(gui::px(0)))
                    .child(muted(when::ago(zone, h.at)).flex_none());
    // The excerpt on three lines at most, cut with "…": a hit of any length stays a row
    // of the list, its avatar beside it in view.
    auto body = gui::div().flex_col().child(
        gui::div().line_clamp(3).child(gui::text(sevo_core::markup::plain(h.excerpt))));
    if (h.files)
        body.child(gui::AnyElement(gui::div().flex_row().items_center().gap(s(4))
                                       .child(gui::AnyElement(views::icon(Icon::Paperclip, kMuted, 12)))
                                       .child(muted("Příloha", 12))));
    Item row = result_row(gui::ElementId("hit", std::int64_t(i)));
    row.child(avatar_with_presence(sv, h.author, s(32)));
    row.child(column(gui::AnyElement(std::move(head)), gui::AnyElement(std::move(body))));
    // The draft is saved before the other thread is opened, while the current one is still in
    // place. The ids are copied because the hit belongs to an answer that may be gone by then.
    row.on_click(details::on_main(weak, [thread = h.thread, id = h.id](Sevo& x, gui::App& app) {
        x.save_draft(app);
        x.open_thread_at(thread, id);
    }));
    return gui::AnyElement(std::move(row));
}

gui::AnyElement person_row(Sevo& sv, const net::Person& p, std::size_t i, const Weak& weak) {
    // Joins only the parts that are filled in: with no job, the place "Brno" and the address
    // present, the line starts with "Brno" and has one comma. When all three are empty the second
    // line is left out altogether.
    std::string second;
    for (const std::string* part : {&p.job, &p.place, &p.email})
        if (!part->empty())
            second += (second.empty() ? "" : ", ") + *part;
    auto texts = gui::div().flex_col().flex_1().min_w(gui::px(0))
                     .child(strong(p.guest ? p.name + " (host)" : p.name));
    if (!second.empty())
        texts.child(muted(second));
    Item row = result_row(gui::ElementId("hit-person", std::int64_t(i)));
    row.child(avatar_with_presence(sv, net::Who{p.id, p.name}, s(36)));
    row.child(gui::AnyElement(std::move(texts)));
    row.child(muted(sv.presence_label(p.id)).flex_none().max_w(s(200)));
    // Name and id are copied for the click. The same pair goes to `open_handler` below as a `Who`,
    // for the card attached to the whole row.
    row.on_click(details::on_main(weak, [name = p.name, id = p.id](Sevo& x, gui::App&) {
        x.open_person_card(name, id);
    }));
    return with_person_card(gui::AnyElement(std::move(row)),
                            open_handler(net::Who{p.id, p.name}, weak),
                            gui::ElementId("hit-person-card", std::int64_t(i)));
}

gui::AnyElement document_row(const net::Recent& d, std::size_t i, const Weak& weak,
                             when::Zone zone) {
    std::string below;
    // A snippet takes precedence over the author and time. Its line breaks become spaces, because
    // the text is shown as a single cut line.
    if (d.snippet && !d.snippet->empty()) {
        below = *d.snippet;
        for (char& ch : below)
            if (ch == '\n')
                ch = ' ';
    } else {
        below = d.by + ", " + (d.at ? when::ago(zone, *d.at) : std::string());
    }
    Item row = result_row(gui::ElementId("hit-doc", std::int64_t(i)));
    row.child(gui::AnyElement(views::icon(Icon::File, kMuted, 18)));
    row.child(column(strong(d.name).font_weight(400), muted(below)));
    // A document without a space belongs to the user's own drive. Both handlers below use this
    // value, the place link to open the folder and the row to open the document.
    const net::DrivePlace library = d.space ? net::DrivePlace::space(*d.space) : net::DrivePlace::own();
    // A clickable item inside a clickable row, with an id of its own. Its width is capped at 240
    // so that a long place leaves room for the document's name.
    Item place = style::clickable_b(gui::ElementId("hit-doc-place", std::int64_t(i)));
    place.hover_bg(c(0xF4F4F3));
    place.shell.refine([](gui::StyleEdit& e) { e.max_w(s(240)); });
    place.content.min_w(gui::px(0));
    place.child(muted(d.place));
    place.on_click([weak, library, folder = d.folder](gui::Window& w, gui::App& app) {
        // The row under it does not open the document as well.
        w.stop_propagation();
        (void)weak.update(app, [&](Sevo& x, gui::Context<Sevo>& c2) {
            open_drive_at(x, library, folder);
            c2.notify();
        });
    });
    row.child(gui::AnyElement(std::move(place)));
    row.on_click(details::on_main(weak, [library, id = d.id, name = d.name](Sevo& x, gui::App&) {
        home::open_hit_doc(x, library, id, name);
    }));
    return gui::AnyElement(std::move(row));
}

gui::AnyElement attached_row(const net::Filed& f, std::size_t i, const Weak& weak,
                             when::Zone zone) {
    // Worked out once and captured, so the icon shown and the way the file opens cannot disagree.
    const bool picture = file_is_picture(f);
    Item row = result_row(gui::ElementId("hit-file", std::int64_t(i)));
    row.child(gui::AnyElement(views::icon(picture ? Icon::Image : Icon::File, kMuted, 18)));
    row.child(column(strong(f.name).font_weight(400),
                     muted(f.space + ", " + f.author.name + ", " + when::ago(zone, f.at))));
    // The search page writes a size's tenth after a point ("1.0 MB").
    row.child(muted(core_base::text::size_text(f.bytes)).flex_none());
    row.on_click(details::on_main(weak, [file = f.file, name = f.name, picture](Sevo& x, gui::App&) {
        open_found_file(x, file, name, picture);
    }));
    return gui::AnyElement(std::move(row));
}

} // namespace

bool file_is_picture(const net::Filed& f) {
    // Either test is enough: a name that `previewable_file` accepts, or one of these types. A file
    // with an unhelpful name is therefore still a picture when its type is "image/png", and the
    // types are compared exactly, with no parameters or other letter case allowed.
    static constexpr std::string_view kShown[] = {"image/png", "image/jpeg", "image/gif",
                                                  "image/webp", "image/bmp"};
    return net::previewable_file(f.name) ||
           std::find(std::begin(kShown), std::end(kShown), f.mime) != std::end(kShown);
}

void open_found_file(Sevo& sv, std::int64_t file, const std::string& name, bool picture) {
    if (!picture) {
        // Saved to the downloads, then opened only when it is a plain file there.
        home::open_attachment(sv, file, name);
        return;
    }
    // The viewer gets a list of one entry and starts at index 0, so the other files found are not
    // part of it.
    sv.open_viewer({Sevo::ViewerEntry{std::nullopt, file, {}, name}}, 0);
}

// Opens a library and then asks for one folder in it. The user's own drive has its pane set and
// its home requested here, while `open_drive` does the opening for a space. The folder's request
// is queued last in both cases, after the library's own steps.
void open_drive_at(Sevo& sv, const net::DrivePlace& library, const std::string& folder) {
    if (library.owner == net::DrivePlace::Owner::Own) {
        sv.nav.pane = {PaneKind::Files, 0};
        sv.queue(net::Request::LoadDriveHome{});
    } else {
        files::open_drive(sv, library.id);
    }
    sv.queue(net::Request::LoadDrive{library, folder});
}

namespace {

// Draws a team or a channel; any kind other than "team" gets the channel's icon. The team's name
// and the note on membership are added only when they apply, so a row has one to three lines.
gui::AnyElement place_row(const net::Place& p, std::size_t i, const Weak& weak) {
    const bool team = p.kind == "team";
    auto texts = gui::div().flex_col().flex_1().min_w(gui::px(0)).child(gui::text(p.name));
    if (!p.team.empty())
        texts.child(muted(p.team));
    if (!p.inside)
        texts.child(muted("Nejste členem"));
    Item row = result_row(gui::ElementId("hit-place", std::int64_t(i)));
    row.child(gui::AnyElement(views::icon(team ? Icon::Users : Icon::Hash, kMuted, 18)));
    row.child(gui::AnyElement(std::move(texts)));
    // The whole place is copied into the handler, as `open_hit_place` needs the full record and
    // the answer may have been replaced by then.
    row.on_click(details::on_main(weak, [p](Sevo& x, gui::App&) { home::open_hit_place(x, p); }));
    return gui::AnyElement(std::move(row));
}

} // namespace

const char* tab_name(SearchTab tab) {
    // These names go into the query and are compared again in `still_asked`. `at` throws for a
    // value outside the four tabs instead of reading past the array.
    static constexpr std::array<const char*, 4> names = {"messages", "people", "files", "places"};
    return names.at(std::size_t(tab));
}

// The earliest time a hit may have, or none for "Kdykoli". `now` is passed in, and the bounds are
// taken in the user's zone, so "Dnes" starts at local midnight and not 24 hours ago.
std::optional<std::int64_t> date_bound(DateFilter filter, when::Zone zone, std::int64_t now) {
    const std::int64_t today = when::to_timestamp(zone, now, 0);
    switch (filter) {
    case DateFilter::Any: return std::nullopt;
    case DateFilter::Today: return today;
    case DateFilter::ThisWeek: return when::week_bounds(zone, now).first;
    case DateFilter::ThisMonth: break;
    }
    // The local midnight of the 1st, whatever offset changes lie between.
    const std::string day = when::day_of_month_text(zone, now);
    // The text must be a number to its very end. If it is not, `d` is set back to 1 and the bound
    // falls to the start of today.
    std::int64_t d = 1;
    if (auto [end, ec] = std::from_chars(day.data(), day.data() + day.size(), d);
        ec != std::errc() || end != day.data() + day.size())
        d = 1;
    // Goes back by whole days: on the 17th the offset is 1 - 17 = -16, which lands on the 1st, and
    // on the 1st it is 0. The `max` keeps a zero or negative day from moving the bound into the
    // future.
    return when::to_timestamp(zone, today, 1 - std::max<std::int64_t>(d, 1));
}

void run_search(Sevo& sv, std::string query) {
    auto& f = sv.searching;
    // The bound is kept in the state, not just sent. Were `still_asked` to work it out afresh, an
    // answer arriving just after midnight would be turned away for having yesterday's bound.
    f.after = date_bound(f.date, sv.local.zone(), when::now());
    sv.queue(net::Request::SearchTab{
        net::SearchQuery{f.place, f.after, f.from, f.files, f.mentions, std::move(query),
                         tab_name(f.tab)}});
}

// Every part of the query has to match, the text included: an answer for "ah" is refused once the
// field holds "ahoj", and so is one sent before a filter was switched. Space around the field's
// text makes no difference.
bool still_asked(const Sevo& sv, const net::SearchQuery& asked, std::string_view field) {
    const auto& f = sv.searching;
    return asked == net::SearchQuery{f.place, f.after, f.from, f.files, f.mentions,
                                     std::string(core_clients::trim_space(field)), tab_name(f.tab)};
}

// Names where a hit is, adding the thread's title only when it says more than the excerpt. For a
// channel "obecné", the title "Ahoj všem…" over the excerpt "Ahoj všem, zítra" gives "# obecné",
// while the title "Porada" over the same excerpt gives "# obecné, Porada". A chat shows its name
// alone.
std::string hit_place(const net::Hit& h) {
    if (h.chat)
        return h.space_name;
    const std::string& title = h.title;
    const std::string& excerpt = h.excerpt;
    std::string_view core = core_clients::trim_space(title);
    static constexpr std::string_view ellipsis = "\u2026";
    while (core.ends_with(ellipsis))
        core.remove_suffix(ellipsis.size());
    // Trimmed a second time, since taking the ellipsis off "Ahoj …" leaves a space at the end that
    // could spoil the comparison. A title of nothing but ellipses ends up empty and is left out.
    core = core_clients::trim_space(core);
    if (core.empty() || std::string_view(excerpt).starts_with(core))
        return "# " + h.space_name;
    return "# " + h.space_name + ", " + title;
}

gui::AnyElement render_search(Sevo& sv, gui::Window& window, gui::Context<Sevo>& cx) {
    auto page = gui::div().id("search-page").flex_col().flex_1().min_w(gui::px(0)).h_full()
                    .gap(s(12)).p(s(16));
    page.child(gui::AnyElement(gui::div().text_size(s(20)).font_weight(600).child(
        gui::text("Výsledky pro „" + field_query(sv, cx.app) + "“"))));
    page.child(tab_bar(sv, cx));
    if (sv.searching.tab == SearchTab::Messages)
        page.child(filter_row(sv, cx));
    // The scroll position lives in `nav`, outside this element, so it outlasts the frame. The same
    // handle goes to `add_windowed_rows`, which needs it to tell which rows are near the view.
    auto list = gui::div().id("search-results").flex_col().flex_1().min_h(gui::px(0))
                    .overflow_y_scroll().track_scroll(sv.nav.search_list);
    const auto& found = sv.loaded.search_results;
    // No answer held means that one is awaited, which differs from an answer with no rows, shown
    // below as "Nic nenalezeno".
    if (!found) {
        list.child(muted("Hledá se…", 14));
        page.child(gui::AnyElement(std::move(list)));
        return gui::AnyElement(std::move(page));
    }
    const Weak weak = cx.weak_entity();
    const when::Zone zone = sv.local.zone();
    const net::SearchResults& r = found->results;
    std::size_t count = 0;
    // Filled by the branch that fits the answer, together with `count`. The functions borrow
    // `weak`, `zone` and `sv` by reference and point into the answer, so they may be called only
    // while this function runs.
    std::function<gui::AnyElement(std::size_t)> row;
    if (auto* m = std::get_if<net::search::Messages>(&r)) {
        count = m->hits.size();
        row = [&, m](std::size_t i) { return message_row(sv, m->hits[i], i, weak, zone); };
    } else if (auto* p = std::get_if<net::search::People>(&r)) {
        count = p->people.size();
        row = [&, p](std::size_t i) { return person_row(sv, p->people[i], i, weak); };
    } else if (auto* fh = std::get_if<net::search::Files>(&r)) {
        // The documents first, then the attached files.
        const std::size_t docs = fh->hits.library.size();
        // One run of indexes covers both lists. With 3 documents and 2 attached files the count is
        // 5, and index 4 becomes attached file 4 - 3 = 1.
        count = docs + fh->hits.attached.size();
        row = [&, fh, docs](std::size_t i) {
            return i < docs ? document_row(fh->hits.library[i], i, weak, zone)
                            : attached_row(fh->hits.attached[i - docs], i - docs, weak, zone);
        };
    } else if (auto* pl = std::get_if<net::search::Places>(&r)) {
        count = pl->places.size();
        row = [&, pl](std::size_t i) { return place_row(pl->places[i], i, weak); };
    }
    if (count == 0)
        list.child(gui::AnyElement(nit::empty_state("Nic nenalezeno", Icon::Search, 83)));
    else
        // Of a long answer only the rows near the view are built.
        chat::add_windowed_rows(list, sv.nav.search_list, window, count, 0, 0, 40, row);
    page.child(gui::AnyElement(std::move(list)));
    return gui::AnyElement(std::move(page));
}

} // namespace sevo_app::ui::search
