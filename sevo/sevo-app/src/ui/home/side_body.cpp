// The side list column.
#include "sevo_app/ui/home/side_body.hpp"

#include "sevo_app/ui/activity/main_area.hpp"
#include "sevo_app/ui/home/actions.hpp"
#include "sevo_app/ui/home/side_row.hpp"
#include "sevo_app/ui/meeting/planning.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/views/empty_state.hpp"

#include <gui/list.hpp>
#include <gui/view_element.hpp>
#include <gui/window.hpp>

#include <algorithm>
#include <memory>

namespace sevo_app::ui::home {

using style::c;
using style::s;
using views::Icon;

// Draws the side column: a header with the pane's title and button, and under it the agenda, a
// list of rows or an empty state. pane_rows picks the loaded list behind the current pane, or null
// for a pane that has none, and both the render and the later list callback go through it. Rows
// are reached through an index order with mentions first, so the loaded list itself is never
// rearranged. The callbacks hold a weak handle to Sevo, because they run after the render has
// returned.
const std::vector<net::Row>* pane_rows(const Sevo& sv) {
    switch (sv.nav.pane.kind) {
    case PaneKind::Inbox: return &sv.loaded.inbox;
    case PaneKind::Space: return &sv.loaded.space_threads;
    case PaneKind::Search: return &sv.loaded.search_rows;
    case PaneKind::Saved: return &sv.loaded.saved_rows;
    default: return nullptr;
    }
}

namespace {

// The shared empty state takes an icon kind, not a seed.
gui::Div empty(std::string caption, Icon icon) {
    return nit::empty_state(std::move(caption), icon, 8);
}

// A caption (and a button) in a column that fills the rest of the list.
gui::AnyElement filling(gui::Div content, std::optional<gui::AnyElement> button = std::nullopt) {
    // Growing from a basis of zero makes the column's height come from the free space and not from
    // its content.
    auto column = gui::div()
                      .id("side-empty")
                      .flex_col()
                      .items_center()
                      .flex_1()
                      .flex_basis(gui::px(0))
                      .child(std::move(content));
    if (button)
        column.child(gui::div().mt(s(16)).child(std::move(*button)));
    return gui::AnyElement(std::move(column));
}

// Before the first answer the pane cannot yet say "no teams" or "no chats":
// it would tell a user who has them that they have none.
gui::AnyElement still_loading() {
    return filling(nit::loading_state("side-loading", 8));
}

// The checks go from least known to most: no answer yet, no chats or no domain, a domain with a
// channel to choose, and last a domain with none, which gets a button to browse.
gui::AnyElement home_empty(const Sevo& sv, gui::Context<Sevo>& cx) {
    const bool teams = sv.nav.section;
    // The two sections wait for different answers: teams for the user's data, chats for the first
    // inbox, whose version is 0 until then.
    if (teams ? !sv.loaded.me : sv.loaded.inbox_version == 0)
        return still_loading();
    const net::Domain* domain = nullptr;
    if (sv.loaded.me) {
        for (const auto& d : sv.loaded.me->domains)
            if (sv.nav.selected_domain && d.id == *sv.nav.selected_domain)
                domain = &d;
        // Covers both no selection and a selected id that is not among the loaded domains: the
        // first domain stands in.
        if (!domain && !sv.loaded.me->domains.empty())
            domain = &sv.loaded.me->domains.front();
    }
    // The chat section ends here whatever the domain, so the code below deals with teams only.
    if (!teams || !domain)
        return filling(teams ? empty("Zatím nejste v žádném sevo", Icon::Users)
                             : empty("Zatím žádné chaty", Icon::Chat));
    // Direct chats and archived spaces do not count: a domain holding nothing else still gets the
    // browse button.
    const bool has_channel = std::any_of(domain->spaces.begin(), domain->spaces.end(), [](const net::Space& sp) {
        return net::space_kind(sp.kind) != net::SpaceKind::Direct && !sp.archived;
    });
    if (has_channel)
        return gui::AnyElement(empty("Vyberte kanál", Icon::Hash));
    kit::Button browse = style::primary_button("empty-browse", "Procházet týmy a kanály");
    // The id is copied, not the domain pointer, since the loaded domains may be replaced before
    // the click.
    browse.on_click([main = cx.weak_entity(), id = domain->id](gui::Window&, gui::App& app) {
        (void)main.update(app, [&](Sevo& s2, gui::Context<Sevo>& c2) {
            browse_domain(s2, id);
            c2.notify();
        });
    });
    return filling(empty("Zatím nejste v žádném sevo", Icon::Users), gui::AnyElement(std::move(browse)));
}

} // namespace

namespace {

// The order the column lists the rows in: the mentions first, each group in
// the server's order.
std::vector<std::uint32_t> mention_first(const std::vector<net::Row>& rows) {
    std::vector<std::uint32_t> order;
    order.reserve(rows.size());
    // Two passes keep the order inside each group: if rows 1 and 3 of four are mentions, the
    // result is 1, 3, 0, 2.
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (net::row_reason(rows[i].reason) == net::RowReason::Mentioned)
            order.push_back(std::uint32_t(i));
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (net::row_reason(rows[i].reason) != net::RowReason::Mentioned)
            order.push_back(std::uint32_t(i));
    return order;
}

// A copy of the row under the name its space has now, when it is loaded.
net::Row shown_row(const Sevo& sv, const net::Row& row) {
    // Works on a copy, so the loaded row keeps the name the server sent. That name is also handed
    // to space_title as the fallback.
    net::Row copy = row;
    copy.space_name = sv.space_title(row.space, row.space_name);
    return copy;
}

} // namespace

// The whole list at once, in the same order and under the same names as the column shows. A pane
// without a list and a pane with an empty one both give an empty vector.
std::vector<net::Row> prepare_rows(const Sevo& sv) {
    const std::vector<net::Row>* rows = pane_rows(sv);
    if (!rows)
        return {};
    std::vector<net::Row> out;
    out.reserve(rows->size());
    for (std::uint32_t i : mention_first(*rows))
        out.push_back(shown_row(sv, (*rows)[i]));
    return out;
}

// A space without a known name is titled "Prostor", while a team that is not loaded gives an empty
// title.
std::string side_title(const Sevo& sv) {
    const Pane& p = sv.nav.pane;
    switch (p.kind) {
    // One pane serves both sections, so the title depends on which of them is on.
    case PaneKind::Inbox: return sv.nav.section ? "Týmy" : "Chat";
    case PaneKind::Space: {
        const std::string name = sv.space_title(p.id, {});
        return name.empty() ? "Prostor" : name;
    }
    case PaneKind::Search: return "Nalezeno";
    case PaneKind::Saved: return "Uložené";
    case PaneKind::Calendar: return "Kalendář";
    case PaneKind::Mail: return "Pošta";
    case PaneKind::Files: return "Soubory";
    case PaneKind::Activity: return "Aktivita";
    case PaneKind::Calls: return "Hovory";
    case PaneKind::Team:
        if (sv.loaded.me)
            for (const auto& d : sv.loaded.me->domains)
                for (const auto& t : d.teams)
                    if (t.id == p.id)
                        return t.name;
        return {};
    }
    return {};
}

// Builds the header first, then leaves by one of three ways: the agenda for the calendar, the row
// list when there are rows, and otherwise an empty state.
gui::AnyElement render_side_body(Sevo& sv, gui::Window& window, gui::Context<Sevo>& cx) {
    const PaneKind pane = sv.nav.pane.kind;
    const gui::WeakEntity<Sevo> main = cx.weak_entity();
    auto column = gui::div()
                      .id("side-body")
                      .flex_col()
                      .h_full()
                      .gap(s(8))
                      .px_(s(20))
                      .pb(s(16))
                      .border_r(1)
                      .border_color(c(0xE6E6E4));
    // In a narrow window with no thread open the column takes all the width. Otherwise it is fixed
    // at 382 scaled units, so an open thread has the rest.
    if (is_narrow(window.viewport_size().width) && !sv.nav.thread)
        column = std::move(column).flex_1().flex_basis(gui::px(0));
    else
        column = std::move(column).w(gui::px(s(382))).flex_none();

    // The negative side margin cancels the column's padding of 20, so the bottom border runs from
    // edge to edge. The header's own padding of 20 then brings the title back in line with the
    // rows.
    auto header = gui::div()
                      .id("side-header")
                      .flex_none()
                      .h(gui::px(s(56)))
                      .flex_row()
                      .items_center()
                      .justify_between()
                      .gap(s(8))
                      .mx(-s(20))
                      .px_(s(20))
                      .border_b(1)
                      .border_color(c(0xE6E6E4))
                      .child(gui::div()
                                 .id("side-title")
                                 .min_w(gui::px(0))
                                 .text_size(s(20))
                                 .font_weight(600)
                                 .truncate()
                                 .child(side_title(sv)));
    // Offered only when the inbox has rows. What it marks is decided by mark_all_read: the
    // selected domain, or all the loaded ones.
    if (pane == PaneKind::Inbox && !sv.loaded.inbox.empty()) {
        kit::Button read_all = style::secondary_button("read-all");
        read_all.label("Označit vše jako přečtené").on_click([main](gui::Window&, gui::App& app) {
            (void)main.update(app, [&](Sevo& s2, gui::Context<Sevo>& c2) {
                mark_all_read(s2);
                c2.notify();
            });
        });
        header.child(std::move(read_all));
    } else if (pane == PaneKind::Space) {
        kit::Button add = style::primary_button("new-thread", "Nové vlákno");
        add.icon(std::string(views::icon_name(Icon::Plus)))
            .on_click([main](gui::Window& w, gui::App& app) {
                (void)main.update(app, [&](Sevo& s2, gui::Context<Sevo>& c2) {
                    s2.new_thread(&w);
                    c2.notify();
                });
            });
        header.child(gui::AnyElement(style::side_button(std::move(add), "new-thread-box", "new-thread-in")));
    }
    column.child(std::move(header));
    // The title field stands above the content in any pane while a title form is open.
    if (sv.view_state.title_form_for)
        column.child(gui::div().child(gui::view(sv.field(FieldId::Title))));

    // The agenda scrolls in its own box. The scroll handle lives in sv.local, so the position is
    // kept when the elements are built anew.
    if (pane == PaneKind::Calendar) {
        column.child(gui::div()
                         .id("calendar-body")
                         .flex_1()
                         .flex_basis(gui::px(0))
                         .overflow_y_scroll()
                         .track_scroll(sv.local.agenda_scroll)
                         .child(meeting::render_agenda(sv, window, cx)));
        return gui::AnyElement(std::move(column));
    }

    const std::vector<net::Row>* rows = pane_rows(sv);
    if (rows && !rows->empty()) {
        // Filled from the state as it is now and copied into the list callback, while the rows
        // themselves are read again when the callback runs.
        RowContext context;
        if (sv.nav.thread)
            context.open_thread = sv.nav.thread->id;
        if (pane == PaneKind::Space)
            context.own_space = sv.nav.pane.id;
        context.compact = sv.local.compact;
        context.zone = sv.local.zone();
        context.main = main;
        // Only the rows in view are copied, when the list asks for them in
        // this frame's layout; the order is the list's for this render.
        auto order = std::make_shared<const std::vector<std::uint32_t>>(mention_first(*rows));
        column.child(gui::uniform_list("rows", order->size(),
                                       [order, context](std::size_t begin, std::size_t end,
                                                        gui::Window&, gui::App& app) {
                                           std::vector<gui::AnyElement> out;
                                           const auto entity = context.main.upgrade();
                                           // No rows are drawn once the Sevo entity is gone.
                                           if (!entity)
                                               return out;
                                           const Sevo& s2 = entity->read(app);
                                           const std::vector<net::Row>* now = pane_rows(s2);
                                           // The order was made for the rows of this render. If
                                           // the count has changed since, an index could point
                                           // past the end: an order of ten holds index 9, which a
                                           // list of eight does not have. Nothing is drawn then.
                                           if (!now || now->size() != order->size())
                                               return out;
                                           // end is also held to the length of the order, so a
                                           // wider range asked for by the list cannot read past
                                           // it.
                                           for (std::size_t i = begin; i < end && i < order->size(); ++i)
                                               out.push_back(render_side_row(
                                                   shown_row(s2, (*now)[(*order)[i]]), context));
                                           return out;
                                       })
                         .track_scroll(sv.nav.side_list_scroll)
                         .flex_1()
                         .flex_basis(gui::px(0))
                         .overflow_y_scroll());
        return gui::AnyElement(std::move(column));
    }

    // Reached when the pane has no list or its list is empty; the calendar has already returned.
    // Panes without a case of their own get the icon with no caption.
    switch (pane) {
    case PaneKind::Inbox: column.child(home_empty(sv, cx)); break;
    case PaneKind::Space: column.child(empty("Zatím tu nic není", Icon::Chat)); break;
    case PaneKind::Search: column.child(empty("Nic nenalezeno", Icon::Search)); break;
    case PaneKind::Saved: column.child(empty("Nic uloženého", Icon::Bookmark)); break;
    default: column.child(empty({}, Icon::Chat)); break;
    }
    return gui::AnyElement(std::move(column));
}

} // namespace sevo_app::ui::home
