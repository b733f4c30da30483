// The places strip: domain buttons, the separator, the place buttons with
// their menus, drag and drop and counts, and the button of the places out of
// the column.
#include "sevo_app/ui/strip/strip.hpp"

#include "../window/regions.hpp"
#include "../window/root.hpp"
#include "core_kit/face.hpp"
#include "sevo_app/actions.hpp"
#include "sevo_app/ui/state/sevo.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/window/root_listeners.hpp"

#include <kit/menu.hpp>
#include <gui/div.hpp>
#include <gui/window.hpp>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace sevo_app::ui::strip {

namespace {

using style::c;
using style::s;

// The domain's initials; nothing where its name has no letter or digit.
std::string initials_of(std::string_view name) {
    std::string text = core_kit::initials(name);
    return text == "?" ? std::string() : text;
}

// A row has to pass both tests: it is marked as counting, and its reason is one that calls for
// attention. The teams count and the domain counts both rest on this.
bool mentions(const net::Row& row) {
    return row.counts && net::calls_attention(net::row_reason(row.reason));
}

// Runs `f` on the main entity from a handler that holds only a weak reference. The result is
// dropped on purpose: with the entity gone there is nothing left to change.
template <class F> void update(const gui::WeakEntity<Sevo>& root, gui::App& app, F f) {
    (void)root.update(app, [&](Sevo& st, gui::Context<Sevo>& cx) { f(st, cx); });
}

// The count badge is placed absolutely, so the button has to stay relatively positioned for the
// badge to sit at its corner.
gui::AnyElement domain_button(const net::Domain& d, bool selected, std::uint64_t count,
                               const gui::WeakEntity<Sevo>& root) {
    const bool internal = d.internal;
    auto b = gui::div()
                 .id(gui::ElementId("house", d.id))
                 .relative_position()
                 .flex()
                 .flex_none()
                 .items_center()
                 .justify_center()
                 .w(s(40))
                 .h(s(40))
                 .rounded(s(8))
                 .cursor_pointer()
                 .text_size(s(14))
                 .font_weight(600)
                 .bg(c(internal ? 0x5F7434 : 0xFDFDFC))
                 .text_color(c(internal ? 0xFFFFFF : 0x1D1C1D))
                 .tooltip(d.name);
    if (selected)
        b = std::move(b).border(2).border_color(c(0x1D1C1D));
    else
        b = std::move(b).opacity(0.8f).hover([](gui::StyleEdit& e) { e.opacity(1.0f); });
    if (std::string text = initials_of(d.name); !text.empty())
        b = std::move(b).child(gui::AnyElement(std::move(text)));
    if (count > 0)
        b = std::move(b).child(count_badge(count));
    // The handler outlives this call, so it keeps the id and not the reference to the domain.
    const std::int64_t id = d.id;
    b = std::move(b).on_click([root, id](const gui::ClickEvent&, gui::Window&, gui::App& app) {
        update(root, app, [id](Sevo& st, gui::Context<Sevo>& cx) {
            st.nav.selected_domain = id;
            const ChatTeams state = chat_teams(st);
            // Choosing a domain also leads back to chats or teams. If one of them is on screen, it
            // stays the one shown; from a pane that is neither, such as the calendar, the section
            // last kept in `nav.section` is used.
            st.set_section(state == ChatTeams::Neither ? st.nav.section
                                                       : state == ChatTeams::Teams);
            cx.notify();
        });
    });
    return gui::AnyElement(std::move(b));
}

// The same button as in the column, drawn selected so that its tile has a background under the
// pointer, and with no count.
gui::AnyElement drag_preview(const PlaceDrag& drag, gui::Window&, gui::App&) {
    const gui::Hsla shade = gui::hsla(0, 0, 0, 0.1f);
    return gui::AnyElement(gui::div()
                                .id("place-drag")
                                .rounded(s(8))
                                .shadow({shade, {0, s(4)}, s(6), -s(1)})
                                .shadow({shade, {0, s(2)}, s(4), -s(2)})
                                .child(gui::AnyElement(kind_icon_button(drag.place, true, 0))));
}

// Three layers, from the inside out: the button that opens the place, a wrapper that can be
// dragged and dropped on, and the context menu for pinning. The handlers hold the place's number
// and the weak root, so they stay valid after this frame's elements are gone.
gui::AnyElement place_button(std::uint8_t place, bool pinned, bool active, std::uint64_t count,
                              const gui::WeakEntity<Sevo>& root) {
    const std::string key(STRIP_PLACES[place].key);
    Item button = kind_icon_button(place, active, count)
                      .on_click([root, place](gui::Window&, gui::App& app) {
                          update(root, app, [place](Sevo& st, gui::Context<Sevo>& cx) {
                              st.open_place(place, cx);
                          });
                      });
    auto movable =
        gui::div()
            .rounded(s(8))
            .child(gui::AnyElement(std::move(button)))
            .on_drag<PlaceDrag>(PlaceDrag{place}, &drag_preview)
            // The brand green's fade marks the place a dragged one would land
            // on, not a hovered one: hovering is the button's own look.
            .drag_over<PlaceDrag>([](gui::StyleEdit& e) { e.bg(style::fade(0x5F7434, 0.18f)); })
            .on_drop<PlaceDrag>(
                [root, place](const PlaceDrag& drag, gui::Window&, gui::App& app) {
                    update(root, app, [&](Sevo& st, gui::Context<Sevo>& cx) {
                        // The order is taken at the moment of the drop and not from the render. A
                        // place dropped on itself gives no order, so nothing is sent to the
                        // server.
                        if (auto order = drop_order(place_order(st), drag.place, place))
                            set_place_order(st, std::move(*order), cx);
                    });
                });
    return gui::AnyElement(
        kit::ContextMenu(gui::ElementId("place-menu-" + key))
            .child(gui::AnyElement(std::move(movable)))
            .menu([root, place, pinned](kit::PopupMenu& m, gui::Window&, gui::App&) {
                pin_menu(m, place, pinned, root);
            }));
}

// Leads to the places that are not pinned. With none of them the button still stands in the
// column, but disabled and without a menu, so no empty popup can open.
gui::AnyElement more_button(std::vector<std::uint8_t> unpinned,
                             const gui::WeakEntity<Sevo>& root) {
    const gui::Hsla under = c(0xFDFDFC);
    kit::Button b("place-more");
    b.custom({gui::transparent_black(), c(0x616061), under, under, false})
        .icon(std::string(views::icon_name(views::Icon::More)))
        .tooltip("Další aplikace")
        .refine([](gui::StyleEdit& e) { e.w(s(36)).h(s(36)).rounded(s(8)); });
    if (unpinned.empty())
        return gui::AnyElement(std::move(b).disabled());
    return gui::AnyElement(kit::DropdownMenu("place-more-menu")
                                .trigger(gui::AnyElement(std::move(b)))
                                .menu([root, unpinned = std::move(unpinned)](
                                          kit::PopupMenu& m, gui::Window&, gui::App&) {
                                    place_menu(m, unpinned, root);
                                }));
}

template <class A>
void listen(gui::Div& d, const gui::WeakEntity<Sevo>& root,
            void (*f)(Sevo&, gui::Window&, gui::Context<Sevo>&)) {
    d.on_action<A>([root, f](const A&, gui::Window& window, gui::App& app) {
        (void)root.update(app, [&](Sevo& st, gui::Context<Sevo>& cx) { f(st, window, cx); });
    });
}

} // namespace

// Only the first three places carry a number; zero for the rest means no badge is drawn.
std::uint64_t Counts::of_place(std::uint8_t place) const {
    switch (place) {
    case 0:
        return activity;
    case 1:
        return chat;
    case 2:
        return teams;
    default:
        return 0;
    }
}

// A domain that is not in the list counts as zero, the same as one with nothing unread.
std::uint64_t Counts::of_domain(std::int64_t domain) const {
    for (const auto& [id, n] : domains)
        if (id == domain)
            return n;
    return 0;
}

// Decides which of the two places, chats or teams, the current pane belongs to. A space answers by
// its own kind, a team's page is always teams, and the inbox and saved panes follow the section.
// Both the highlight in the strip and a click on a domain rely on this answer.
ChatTeams chat_teams(const Sevo& st) {
    const auto by_section = st.nav.section ? ChatTeams::Teams : ChatTeams::Chats;
    switch (st.nav.pane.kind) {
    case PaneKind::Space:
        if (const net::Space* space = st.find_space(st.nav.pane.id))
            return net::space_kind(space->kind) == net::SpaceKind::Direct ? ChatTeams::Chats
                                                                          : ChatTeams::Teams;
        // The pane can name a space that is not found among the known ones; the section then
        // decides, so one of the two places is still lit.
        return by_section;
    case PaneKind::Inbox:
    case PaneKind::Saved:
        return by_section;
    case PaneKind::Team:
        return ChatTeams::Teams;
    default:
        return ChatTeams::Neither;
    }
}

// The numbers have to agree with those `open_place` handles: 3 opens the mail pane there and is
// lit by the mail pane here. Places 1 and 2 share several panes, so they go by `state`, which the
// caller works out once for the whole strip.
bool is_active(std::uint8_t place, const Sevo& st, ChatTeams state) {
    switch (place) {
    case 0:
        return st.nav.pane.kind == PaneKind::Activity;
    case 1:
        return state == ChatTeams::Chats;
    case 2:
        return state == ChatTeams::Teams;
    case 3:
        return st.nav.pane.kind == PaneKind::Mail;
    case 4:
        return st.nav.pane.kind == PaneKind::Calendar;
    case 5:
        return st.nav.pane.kind == PaneKind::Calls;
    case 6:
        return st.nav.pane.kind == PaneKind::Files;
    default:
        return false;
    }
}

// Activity and chat take their ready numbers from the state; teams and domains are counted here
// from the inbox rows that call for attention.
Counts strip_counts(const Sevo& st) {
    Counts counts;
    counts.activity = st.loaded.activity_unread;
    counts.chat = st.unread_direct_count();
    // Each domain starts with a zero entry, so the loop below only has to raise existing ones, and
    // a row of an unlisted domain raises none.
    if (st.loaded.me)
        for (const auto& d : st.loaded.me->domains)
            counts.domains.emplace_back(d.id, 0);
    const auto& direct = st.direct_space_ids();
    for (const auto& row : st.loaded.inbox) {
        if (!mentions(row))
            continue;
        // A direct conversation is left out of the teams number but still counts for its domain.
        // Three such rows in one domain, one of them direct, make 2 for teams and 3 for the
        // domain.
        if (!direct.count(row.space))
            ++counts.teams;
        for (auto& [id, n] : counts.domains)
            if (id == row.domain)
                ++n;
    }
    return counts;
}

// Positioned absolutely over the top right corner, so the parent must be relatively positioned.
// The minimum width equals the height, which keeps one digit round while longer text widens the
// pill; 99 is written out and 100 becomes "99+". Callers leave the badge out at zero.
gui::AnyElement count_badge(std::uint64_t count) {
    return gui::AnyElement(
        gui::div()
            .absolute()
            .top(-s(4))
            .right(-s(6))
            .h(s(17))
            .min_w(s(17))
            .px_(s(4))
            .flex()
            .items_center()
            .justify_center()
            .rounded(999)
            .bg(c(0xA44B35))
            .border(2)
            .border_color(c(0xF4F4F3))
            .text_size(s(10))
            .font_weight(600)
            .text_color(gui::hsla(0, 0, 1, 1))
            .child(gui::AnyElement(count < 100 ? std::to_string(count) : std::string("99+"))));
}

// Builds the column from top to bottom: domains, separator, places, then the button for the
// unpinned ones. Nothing is kept between renders, so a handler that changes the state has to
// notify for the strip to follow.
gui::AnyElement render_strip(Sevo& st, gui::Window&, gui::Context<Sevo>& cx) {
    const auto root = cx.weak_entity();
    auto column = gui::div()
                      .id("strip")
                      .flex()
                      .flex_col()
                      .flex_none()
                      .items_center()
                      .w(s(64))
                      .h_full()
                      // A window shorter than the strip scrolls it.
                      .overflow_y_scroll()
                      .pt(s(10))
                      .gap(s(6))
                      .bg(c(0xF4F4F3))
                      .border_r(1)
                      .border_color(c(0xE6E6E4));
    // Find and Escape work while the focus is in the strip as well: the strip
    // and the calendar's bar carry the same pair, so that the two keys act
    // alike wherever the focus sits in either.
    attach_listener<sevo::Find>(column, root);
    attach_listener<sevo::Escape>(column, root);

    // Counted once for the render, as each button below only looks its number up.
    const Counts counts = strip_counts(st);
    if (st.loaded.me) {
        const net::Domain* chosen = st.shown_domain();
        // The chosen domain is recognised by address, which works because the loop goes by
        // reference; iterating over copies would leave none selected. Before the user record is
        // loaded there are no domain buttons, but the places are still drawn.
        for (const auto& d : st.loaded.me->domains)
            column.add_child(domain_button(d, &d == chosen, counts.of_domain(d.id), root));
    }
    column.add_child(
        gui::AnyElement(gui::div().flex_none().w(s(28)).h(s(1)).my(s(6)).bg(c(0xE6E6E4))));

    const ChatTeams state = chat_teams(st);
    const PlaceOrder order = place_order(st);
    std::vector<std::uint8_t> unpinned;
    for (const auto& [place, pinned] : order) {
        const bool active = is_active(place, st, state);
        // An unpinned place goes to the menu even while it is active, so it then stands in both
        // the menu and the column, where its context menu can pin it.
        if (!pinned)
            unpinned.push_back(place);
        // Every pinned place and the active one stand in the column; a window
        // shorter than the column scrolls it.
        if (pinned || active)
            column.add_child(place_button(place, pinned, active, counts.of_place(place), root));
    }
    // Comes after the loop because it takes over the finished list of unpinned places.
    column.add_child(more_button(std::move(unpinned), root));
    return gui::AnyElement(std::move(column));
}

} // namespace sevo_app::ui::strip

namespace sevo_app::ui::regions {

Region strip(Sevo& s, gui::Window& w, gui::Context<Sevo>& cx) {
    // The name before the double colon is looked up among namespaces and types only, so this
    // reaches the `strip` namespace and not the function it stands in.
    return strip::render_strip(s, w, cx);
}

} // namespace sevo_app::ui::regions
