// The chat list column: which domain it shows, in which mode, and which
// spaces go into which section in which order. The inbox is read once per
// render; the rows and team blocks take what that pass found.
#include "rail_parts.hpp"
#include "../window/regions.hpp"
#include "sevo_app/ui/home/actions.hpp"
#include "sevo_app/ui/rail/rail.hpp"
#include "sevo_app/ui/team/team.hpp"

#include "sevo_app/ui/shared/style.hpp"
#include "gui/text_element.hpp"
#include "gui/window.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace sevo_app::ui::rail {

namespace {

using views::Icon;

// The number is half of the key under which a fold is remembered, together with the domain, and is
// also part of the header's element id. Two sections with the same number would fold together.
// Pinned chats and pinned channels have separate numbers, so each mode keeps its own fold.
enum Section : std::uint8_t {
    Recent = 0,
    Archive = 3,
    PinnedChats = 4,
    PinnedChannels = 5,
    HiddenTeams = 6,
};

// A space without a message counts as time 0 and so sorts behind those with one.
std::int64_t recency(const net::Space* s) {
    return s->last ? s->last->at : 0;
}

// The sort is stable, so spaces with equal times, such as several without any message, keep their
// order and do not jump about between renders.
void newest_first(std::vector<const net::Space*>& list) {
    std::stable_sort(list.begin(), list.end(), [](const net::Space* a, const net::Space* b) {
        return recency(a) > recency(b);
    });
}

// Whether a direct chat is among the recent ones: it has a message or it is
// shown.
bool recent(const Sevo& s, const net::Space& sp) {
    return sp.last || s.shows_space(sp.id);
}

// What is open decides first: a channel or a team gives teams mode, a direct chat gives chat mode.
// The remembered section counts only when the pane is neither, or when its space cannot be found.
bool teams_mode(const Sevo& s) {
    if (s.nav.pane.kind == PaneKind::Space)
        if (const net::Space* shown = s.find_space(s.nav.pane.id))
            return net::space_kind(shown->kind) != net::SpaceKind::Direct;
    if (s.nav.pane.kind == PaneKind::Team)
        return true;
    return s.nav.section;
}

// The sections of the current domain, from one pass over its spaces.
struct Lists {
    std::vector<const net::Space*> archived, pinned, groups, channels, ones;
    // The people the user already has a visible one-to-one chat with; render_chat_list leaves them
    // out of the rows for starting one.
    std::unordered_set<std::int64_t> partners;
    std::unordered_map<std::int64_t, std::uint64_t> hidden_of_team;
};

// Puts each space into at most one of the five lists. The order of the tests gives the precedence:
// archived, hidden, pinned, then the kind of space. The partners and the hidden counts are taken
// beforehand, because the later tests skip some of the spaces they need.
Lists sort_spaces(const Sevo& s, const net::Domain& d, bool teams, const InboxCounts& counts) {
    Lists l;
    auto passes = [&](const net::Space& sp) {
        switch (s.nav.chat_filter) {
        case ChatFilter::Unread: return counts.any_unread.count(sp.id) > 0;
        case ChatFilter::Muted: return net::loudness(sp.loudness) == net::Loudness::Muted;
        case ChatFilter::None: break;
        }
        return true;
    };
    for (const auto& sp : d.spaces) {
        const bool direct = net::space_kind(sp.kind) == net::SpaceKind::Direct;
        // A direct chat of fewer than three members is a one-to-one; from three members on it is a
        // group.
        const bool one = direct && sp.members < 3;
        // Recorded before the filter is applied, so a chat that the filter keeps off the list
        // still counts as existing.
        if (one && !sp.hidden && sp.with && recent(s, sp))
            l.partners.insert(sp.with->id);
        // Has to come before hidden spaces are skipped, or the team blocks would have no number to
        // show for them.
        if (!direct && sp.hidden && sp.team)
            ++l.hidden_of_team[*sp.team];
        // Tested before hidden, so a space that is both goes to the archive and is not lost from
        // the list.
        if (sp.archived) {
            l.archived.push_back(&sp);
            continue;
        }
        if (sp.hidden)
            continue;
        // The filter is for direct chats only. Its chips are not drawn in teams mode, so channels
        // must not be cut by a choice the user cannot see there.
        const bool pass = !direct || passes(sp);
        if (sp.pinned) {
            // Keeps the pins of the current mode: direct chats when teams is false, channels when
            // it is true. The continue below applies to every pinned space, so a pin never appears
            // a second time among the ordinary rows.
            if (pass && direct != teams)
                l.pinned.push_back(&sp);
            continue;
        }
        if (!direct)
            l.channels.push_back(&sp);
        else if (pass)
            (one ? l.ones : l.groups).push_back(&sp);
    }
    // Only groups and one-to-ones go by time. Pinned, archived and channel lists keep the domain's
    // order.
    newest_first(l.groups);
    newest_first(l.ones);
    return l;
}

// Adds up mentions, not unread messages, so a section full of unread chats without a mention gives
// 0 and shows no number.
std::uint64_t attention(const std::vector<const net::Space*>& spaces, const InboxCounts& counts) {
    std::uint64_t n = 0;
    for (const net::Space* sp : spaces)
        n += counts.mentions_of(sp->id);
    return n;
}

// The line with the domain's name, a "klient" badge for a domain that is not internal, and the
// plus button. It stands in the panel above the scrolling part, so it stays in view.
gui::AnyElement domain_header(const net::Domain& d, bool teams, gui::Context<Sevo>& cx) {
    auto weak = cx.weak_entity();
    const std::int64_t domain = d.id;
    auto header = gui::div()
                      .flex_none()
                      .flex_row()
                      .items_center()
                      .h(style::s(56))
                      .px_(style::s(20))
                      .gap(style::s(8))
                      .border_b(1)
                      .border_color(contrast_or(0xE6E6E4, 0xB4B4B4))
                      .child(gui::AnyElement(gui::div()
                                                  .text_size(style::s(16))
                                                  .font_weight(600)
                                                  .truncate()
                                                  .overflow_x_hidden()
                                                  .child(gui::text(d.name))));
    if (!d.internal) {
        const gui::Hsla gold = contrast_or(0xA87A1F, 0xFFD700);
        header.child(gui::AnyElement(gui::div()
                                          .flex_none()
                                          .text_size(style::s(12))
                                          .text_color(gold)
                                          .border(1)
                                          .border_color(gold)
                                          .px_(style::s(6))
                                          .py(style::s(1))
                                          .rounded(style::s(4))
                                          .child(gui::text("klient"))));
    }
    const gui::Hsla under = contrast_or(0xFDFDFC, 0x000000);
    // An empty stretch that keeps the plus button at the right edge, with or without the badge.
    header.child(gui::AnyElement(gui::div().flex_1()));
    auto make = gui::div()
                    .id(gui::ElementId("new-team", domain))
                    .flex_none()
                    .size(style::s(22))
                    .rounded(style::s(8))
                    .flex()
                    .items_center()
                    .justify_center()
                    .tooltip_view(new_button_hint(!teams))
                    .child(views::icon(Icon::Plus, 0x616061, 13));
    make.cursor_pointer()
        .hover([under](gui::StyleEdit& e) { e.bg(under); })
        .on_click([weak, domain, teams](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
            (void)weak.update(app, [&](Sevo& s, gui::Context<Sevo>& c) {
                // The number after the domain follows the mode just as the tooltip does: 2 under
                // "Nový tým", 0 under "Nový chat". The button in a section header passes 0 too.
                s.open_name_dialog(domain, teams ? 2 : 0, 0, &w, c);
            });
        });
    header.child(gui::AnyElement(std::move(make)));
    return gui::AnyElement(std::move(header));
}

// Draws only the header. The caller looks up the same fold key and leaves the rows out when it is
// set, so both must use the same domain and code.
gui::AnyElement section_header(Sevo& s, std::int64_t domain, std::uint8_t code,
                                const std::string& label, std::uint64_t attention, bool make,
                                gui::Window&, gui::Context<Sevo>& cx) {
    auto weak = cx.weak_entity();
    const bool collapsed = s.view_state.collapsed_groups.count({domain, code}) > 0;
    // For domain 7 and the pinned chats the key is "7-4", giving the ids "sec-7-4",
    // "sec-count-7-4" and "make-7-4". With the domain in it, sections of different domains do not
    // share element state.
    const std::string key = std::to_string(domain) + "-" + std::to_string(code);
    const gui::Hsla under = style::fade(0xE6E6E4, 0.7f);
    auto row = gui::div()
                   .id("sec-" + key)
                   .flex_none()
                   .flex_row()
                   .items_center()
                   .h(style::s(22))
                   .mt(style::s(6))
                   .ml(style::s(8))
                   .rounded(style::s(8))
                   .px_(style::s(6))
                   .gap(style::s(4))
                   .cursor_pointer()
                   .hover([under](gui::StyleEdit& e) { e.bg(under); })
                   .on_click([weak, domain, code](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                       (void)weak.update(app, [&](Sevo& s, gui::Context<Sevo>& c) {
                           // Erase reports how many entries it removed. Zero means the section was
                           // open, so the key is inserted and it folds; otherwise the erase has
                           // already unfolded it.
                           if (!s.view_state.collapsed_groups.erase({domain, code}))
                               s.view_state.collapsed_groups.insert({domain, code});
                           c.notify();
                       });
                   })
                   .child(views::icon(collapsed ? Icon::ChevRight : Icon::ChevDown, 0x616061, 11))
                   .child(gui::AnyElement(gui::div()
                                               .text_size(style::s(12))
                                               .text_color(style::c(0x616061))
                                               .child(gui::text(label))));
    // The number appears only while the section is folded, since open rows show their own state.
    // It keeps mentions from going unnoticed under a closed header.
    if (collapsed && attention > 0)
        row.child(gui::AnyElement(gui::div()
                                       .id("sec-count-" + key)
                                       .font_weight(500)
                                       .text_color(contrast_or(0xA44B35, 0xFF7A7A))
                                       .child(gui::text(std::to_string(attention)))));
    if (make) {
        const gui::Hsla over = style::fade(0xE6E6E4, 0.9f);
        row.child(gui::AnyElement(gui::div().flex_1()));
        auto button = gui::div()
                          .id("make-" + key)
                          .flex_none()
                          .size(style::s(18))
                          .rounded(style::s(4))
                          .flex()
                          .items_center()
                          .justify_center()
                          .tooltip("Nová konverzace")
                          .child(views::icon(Icon::Plus, 0x616061, 12))
                          // The press is the button's: the section does not fold.
                          .on_mouse_down(gui::MouseButton::Left,
                                         [](const gui::MouseDownEvent&, gui::Window& w, gui::App&) {
                                             w.stop_propagation();
                                         });
        // Clicking opens the dialog for this header's domain. The handler carries the id, so it
        // does not depend on which domain is shown by then.
        button.hover([over](gui::StyleEdit& e) { e.bg(over); })
            .on_click([weak, domain](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
                (void)weak.update(app, [&](Sevo& s, gui::Context<Sevo>& c) {
                    s.open_name_dialog(domain, 0, 0, &w, c);
                });
            });
        row.child(gui::AnyElement(std::move(button)));
    }
    return gui::AnyElement(std::move(row));
}

// Opens the browser of the domain's teams and channels. The domain is fixed when the row is drawn,
// also in the element id.
gui::AnyElement browse_row(std::int64_t domain, gui::Context<Sevo>& cx) {
    auto weak = cx.weak_entity();
    const gui::Hsla under = style::fade(0xE6E6E4, 0.7f);
    auto row = gui::div()
                   .id(gui::ElementId("browse-house", domain))
                   .flex_none()
                   .flex_row()
                   .items_center()
                   .gap(style::s(8))
                   .px_(style::s(8))
                   .py(style::s(4))
                   .rounded(style::s(8))
                   .child(views::icon(Icon::Search, 0x616061, 13))
                   .child(gui::AnyElement(gui::div().text_size(style::s(14)).child(
                       gui::text("Procházet týmy a kanály"))));
    row.cursor_pointer()
        .hover([under](gui::StyleEdit& e) { e.bg(under); })
        .on_click([weak, domain](const gui::ClickEvent&, gui::Window&, gui::App& app) {
            (void)weak.update(app, [&](Sevo& s, gui::Context<Sevo>& c) {
                home::browse_domain(s, domain);
                c.notify();
            });
        });
    return gui::AnyElement(std::move(row));
}

// A row for somebody the user has no visible one-to-one chat with, shown while people are being
// picked. It carries a check mark and a tinted ground if already picked, else a plus.
gui::AnyElement person_row(const Sevo& s, std::int64_t domain, const net::Who& person,
                            gui::Context<Sevo>& cx) {
    auto weak = cx.weak_entity();
    bool chosen = false;
    // No picks at all leaves the row unmarked. People are compared by id, so two with the same
    // name are not confused.
    if (s.view_state.group_picks)
        for (const auto& [name, id] : s.view_state.group_picks->second)
            chosen = chosen || id == person.id;
    Item row = style::check_row("dm-" + std::to_string(domain) + "-" + std::to_string(person.id));
    row.hover_background = style::fade(0xE6E6E4, 0.7f);
    if (chosen)
        row.shell.overrides().background = style::c(0xEDF2E1);
    row.content.flex_row().items_center();
    row.child(gui::AnyElement(gui::div().size(style::s(32)).flex_none().flex().items_center().justify_center().child(
        chosen ? views::icon(Icon::Check, 0x5F7434, 13) : views::icon(Icon::Plus, 0x616061, 13))));
    row.child(gui::AnyElement(gui::div().w(style::s(153)).text_size(style::s(14)).truncate().overflow_x_hidden().child(
        gui::text(person.name))));
    // The person is copied into the handler, because the domain's list of people may be replaced
    // before the click.
    row.on_click([weak, domain, person](gui::Window&, gui::App& app) {
        (void)weak.update(app, [&](Sevo& s, gui::Context<Sevo>& c) {
            home::pick_or_direct(s, domain, person.id, person.name);
            c.notify();
        });
    });
    return gui::AnyElement(std::move(row));
}

} // namespace

// Builds the column in two parts: the header and chips, which stay put, and the rail below, which
// scrolls. Mode, counts and sorted lists are worked out once at the start and used by all
// sections, so the rows and the header numbers of one render agree.
gui::AnyElement render_chat_list(Sevo& s, gui::Window& window, gui::Context<Sevo>& cx) {
    auto panel = gui::div()
                     .id("chat-list")
                     .flex_none()
                     .flex_col()
                     .w(style::s(240))
                     .h_full()
                     .bg(style::c(0xF4F4F3))
                     .text_color(style::c(0x1D1C1D))
                     .border_r(1)
                     .border_color(style::c(0xE6E6E4));
    const net::Domain* d = s.shown_domain();
    // Without a domain the empty column is still returned at its full width, so the neighbouring
    // regions do not move when a domain appears.
    if (!d)
        return gui::AnyElement(std::move(panel));
    const std::int64_t domain = d->id;
    const bool teams = teams_mode(s);
    const InboxCounts counts = InboxCounts::of(s.loaded.inbox);
    Lists l = sort_spaces(s, *d, teams, counts);

    panel.child(domain_header(*d, teams, cx));
    // The zero minimum height lets the rail shrink to the space left in the column; otherwise it
    // would grow with its content and not scroll. The scroll position is held in rail_state and so
    // outlasts the render.
    auto rail = gui::div()
                    .id("rail")
                    .flex_1()
                    .min_h(gui::px(0))
                    .flex_col()
                    .gap(style::s(2))
                    .p(style::s(10))
                    .overflow_y_scroll()
                    .track_scroll(s.rail_state.rail_scroll);
    // Uses the same pair of domain and code that section_header toggles.
    auto collapsed = [&](std::uint8_t code) {
        return s.view_state.collapsed_groups.count({domain, code}) > 0;
    };
    auto header = [&](std::uint8_t code, const char* label, std::uint64_t count, bool make) {
        rail.child(section_header(s, domain, code, label, count, make, window, cx));
    };
    auto rows = [&](const std::vector<const net::Space*>& list) {
        for (const net::Space* sp : list)
            rail.child(render_space_rows(s, *sp, counts, window, cx));
    };

    // The chips are added to the panel, not to the rail, so they do not scroll away and the filter
    // in force stays visible.
    if (!teams) {
        auto chip = [&](const char* id, const char* label, ChatFilter value) {
            return filter_chip(s.nav.chat_filter, cx.weak_entity(), id, label, value, cx.app);
        };
        panel.child(
            gui::AnyElement(gui::div()
                                .flex_none()
                                .flex_row()
                                .px_(style::s(8))
                                .pb(style::s(4))
                                .gap(style::s(6))
                                .child(chip("chat-unread", "Nepřečtené", ChatFilter::Unread))
                                .child(chip("chat-muted", "Ztlumené", ChatFilter::Muted))));
    }

    // No pins, no header. This also happens when the filter lets none of the pinned chats through.
    if (!l.pinned.empty()) {
        const std::uint8_t code = teams ? PinnedChannels : PinnedChats;
        header(code, "Připnuté", attention(l.pinned, counts), false);
        if (!collapsed(code))
            rows(l.pinned);
    }

    std::unordered_map<std::int64_t, std::vector<const net::Space*>> of_team;
    std::vector<const net::Team*> hidden_teams;
    std::vector<const net::Space*> recents;
    if (teams) {
        // Built from the channel list, which already lacks pinned, archived and hidden spaces; a
        // pinned channel is therefore not repeated under its team.
        for (const auto& t : d->teams)
            of_team[t.id] = team_spaces(l.channels, t.id);
        auto block = [&](const net::Team& t) {
            // The empty list is static so that the reference below has something lasting to bind
            // to, without copying a team's channels.
            static const std::vector<const net::Space*> none;
            auto it = of_team.find(t.id);
            const auto& channels = it == of_team.end() ? none : it->second;
            auto h = l.hidden_of_team.find(t.id);
            const std::uint64_t hidden = h == l.hidden_of_team.end() ? 0 : h->second;
            rail.child(render_team_rows(s, t, channels, hidden, counts, window, cx));
        };
        for (const auto& t : d->teams) {
            // Archived teams get no block here; their owner finds them in the browser, which is
            // reached through browse_row.
            if (t.archived)
                continue;
            // Hidden teams are set aside and drawn after all the visible ones, whatever their
            // place in the domain. They use the same block, so they look alike once unfolded.
            if (t.hidden)
                hidden_teams.push_back(&t);
            else
                block(t);
        }
        if (!hidden_teams.empty()) {
            // The attention is passed as 0, so this header never shows a number, even when folded.
            header(HiddenTeams, "Skryté týmy", 0, false);
            if (!collapsed(HiddenTeams))
                for (const net::Team* t : hidden_teams)
                    block(*t);
        }
        rail.child(browse_row(domain, cx));
        if (!l.archived.empty()) {
            header(Archive, "Archiv", attention(l.archived, counts), false);
            if (!collapsed(Archive))
                rows(l.archived);
        }
    } else {
        for (const auto* list : {&l.ones, &l.groups})
            for (const net::Space* sp : *list)
                if (recent(s, *sp))
                    recents.push_back(sp);
        // Each list came sorted, but one put after the other is not: one-to-ones at 90 and 40
        // followed by a group at 70 must become 90, 70, 40. A single entry needs no sorting.
        if (recents.size() > 1)
            newest_first(recents);
        // Drawn even with no chats to show, because the button for a new conversation sits in this
        // header.
        header(Recent, "Nedávné", attention(recents, counts), true);
        if (!collapsed(Recent)) {
            rows(recents);
            // People are offered only while picks are open for this very domain and no filter is
            // set; under a filter they would mix with results they have nothing to do with.
            if (s.view_state.group_picks && s.view_state.group_picks->first == domain &&
                s.nav.chat_filter == ChatFilter::None)
                for (const auto& person : d->people)
                    if (!(s.loaded.me && person.id == s.loaded.me->id) &&
                        !l.partners.count(person.id))
                        rail.child(person_row(s, domain, person, cx));
        }
    }
    // Attached last because the rail is moved into the panel; the helpers above add to it by
    // reference and must not run after this.
    panel.child(gui::AnyElement(std::move(rail)));
    return gui::AnyElement(std::move(panel));
}

} // namespace sevo_app::ui::rail

namespace sevo_app::ui::regions {

// Gives the window's layout an entry point of the common Region form; all the work is in
// render_chat_list.
Region chat_list(Sevo& s, gui::Window& w, gui::Context<Sevo>& cx) {
    return rail::render_chat_list(s, w, cx);
}

} // namespace sevo_app::ui::regions
