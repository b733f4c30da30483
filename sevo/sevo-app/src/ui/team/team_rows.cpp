// A team in the chat list (its header, its channels while unfolded, the row
// of its hidden channels) and the team's emblem.
#include "sevo_app/ui/views/avatar.hpp"
#include "../rail/rail_parts.hpp"
#include "sevo_app/ui/rail/rail.hpp"
#include "sevo_app/ui/team/team.hpp"

#include "sevo_app/net/pictures.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "gui/text_element.hpp"
#include "gui/window.hpp"

#include <kit/menu.hpp>

#include <cmath>

namespace sevo_app::ui::team {

namespace {

using views::Icon;

// Builds the one clickable line of a team: fold arrow, emblem, name, mention count and menu
// button. A click on the row folds or unfolds the team; opening its page is left to the menu.
gui::AnyElement team_header(Sevo& s, const net::Team& team, bool collapsed,
                             std::uint64_t mentions, gui::Window&, gui::Context<Sevo>& cx) {
    const std::int64_t id = team.id;
    // The menu state is one pair shared by all teams, a flag and an id, so both must match.
    // Otherwise one open menu would highlight every header.
    const bool menu_open =
        s.rail_state.open_team_menu.first && s.rail_state.open_team_menu.second == id;
    const bool page = s.nav.pane.kind == PaneKind::Team && s.nav.pane.id == id;
    const std::string group = "team-row-" + std::to_string(id);
    auto weak = cx.weak_entity();

    Item row = style::rail_row(gui::ElementId("team", id), page || menu_open);
    auto& o = row.shell.overrides();
    o.pad_left = o.pad_right = style::s(6);
    o.height = gui::px(style::s(32));
    o.auto_height = false;
    row.shell.refine([](gui::StyleEdit& e) { e.mt(style::s(4)); });
    row.content.flex_row().items_center().gap(style::s(8));
    row.on_click([weak, id](gui::Window&, gui::App& app) {
        (void)weak.update(app, [&](Sevo& s, gui::Context<Sevo>& c) {
            // The set holds the folded teams, and erase reports how many ids it removed. For a
            // folded team that is 1 and the team unfolds; for an unfolded one it is 0, so the id
            // is inserted and the team folds.
            if (!s.rail_state.collapsed_teams.erase(id))
                s.rail_state.collapsed_teams.insert(id);
            c.notify();
        });
    });
    row.child(views::icon(collapsed ? Icon::ChevRight : Icon::ChevDown, 0x616061, 11));
    row.child(team_avatar(s, team, 22));
    row.child(gui::AnyElement(gui::div()
                                   .flex_1()
                                   .text_size(style::s(14))
                                   .font_weight(600)
                                   .truncate()
                                   .overflow_x_hidden()
                                   .child(gui::text(team.name))));
    // The sum stands in for the channel rows while they are folded away. Unfolded, those rows are
    // built with the counts themselves, and a sum of zero is never drawn.
    if (collapsed && mentions > 0)
        row.child(gui::AnyElement(gui::div()
                                       .flex_none()
                                       .text_size(style::s(12))
                                       .font_weight(500)
                                       .text_color(style::c(0xA44B35))
                                       .child(gui::text(std::to_string(mentions)))));

    // The builder is moved into the button's menu, so the row's own menu below asks for a second
    // one. Both come from the same function and offer the same entries.
    if (auto menu = rail::team_menu(weak, id))
        row.child(rail::more_menu(gui::ElementId("team-more", id), gui::ElementId("team-drop", id),
                                  std::move(*menu), &Sevo::RailState::open_team_menu, id,
                                  menu_open, group, cx));

    // The group name set on this wrapper must be the string handed to the menu button above, since
    // that name is what ties the two together.
    return rail::with_row_menu(
        gui::AnyElement(gui::div().group(group).child(gui::AnyElement(std::move(row)))),
        gui::ElementId("team-row", id), rail::team_menu(weak, id));
}

} // namespace

// Czech needs three forms: 1 takes "skrytý kanál", 2 to 4 take "skryté kanály", and the rest, 0
// included, take "skrytých kanálů". Only the whole number counts, not its last digit, so 22 gives
// "22 skrytých kanálů".
std::string hidden_channels_text(std::uint64_t hidden) {
    if (hidden == 1)
        return "1 skrytý kanál";
    if (hidden >= 2 && hidden <= 4)
        return std::to_string(hidden) + " skryté kanály";
    return std::to_string(hidden) + " skrytých kanálů";
}

// Draws the picture only if it is already in the image cache, and the team's initials otherwise;
// nothing here starts a load. Both forms share one corner radius, so the shape stays the same when
// the picture replaces the initials. For size 22 the radius is 22 * 0.22 = 4.84, rounded to 5 and
// then scaled.
gui::AnyElement team_avatar(const Sevo& s, const net::Team& team, float size) {
    // Halves away from zero, before scaling.
    const float radius = style::s(std::round(size * 0.22f));
    if (team.picture) {
        const std::string url = net::team_picture_url(s.session.server, team.id, *team.picture);
        if (auto it = s.pictures.image_cache.find(url); it != s.pictures.image_cache.end())
            return gui::AnyElement(
                gui::img(it->second).size(style::s(size)).rounded(radius).flex_none());
    }
    return gui::AnyElement(views::initials_avatar(team.name, size).rounded(radius));
}

} // namespace sevo_app::ui::team

namespace sevo_app::ui::rail {

// Stacks the header, the indented channel rows and the line for hidden channels into one block. A
// folded team gives the header alone, without the hidden line.
gui::AnyElement render_team_rows(Sevo& s, const net::Team& team,
                            const std::vector<const net::Space*>& channels, std::uint64_t hidden,
                            const InboxCounts& counts, gui::Window& window,
                            gui::Context<Sevo>& cx) {
    const bool collapsed = s.rail_state.collapsed_teams.count(team.id) > 0;
    std::uint64_t mentions = 0;
    // Summed before the fold check because the folded header is what shows the total. Hidden
    // channels reach this function only as a number, so they add nothing here by themselves.
    for (const net::Space* c : channels)
        mentions += counts.mentions_of(c->id);
    auto block = gui::div().flex_col().child(
        team::team_header(s, team, collapsed, mentions, window, cx));
    if (collapsed)
        return gui::AnyElement(std::move(block));
    for (const net::Space* c : channels)
        block.child(gui::AnyElement(gui::div().pl(style::s(16)).child(render_space_rows(s, *c, counts, window, cx))));
    // With nothing hidden there is no line at all, so the text never reads "0 skrytých kanálů"
    // here.
    if (hidden > 0) {
        const std::int64_t id = team.id;
        auto weak = cx.weak_entity();
        Item row = style::clickable_b(gui::ElementId("team-hidden", id));
        auto& o = row.shell.overrides();
        o.pad_top = o.pad_bottom = style::s(4);
        o.pad_left = o.pad_right = style::s(8);
        o.radius = style::s(8);
        o.text_size = style::s(12);
        row.text_colour = style::c(0x616061);
        row.hover_background = style::fade(0xE6E6E4, 0.7f);
        row.shell.refine([](gui::StyleEdit& e) { e.ml(style::s(24)); });
        row.content.flex_row().items_center();
        row.child(gui::text(team::hidden_channels_text(hidden)));
        // The click leads to the team's Channels tab and leaves the hidden state as it is. The id
        // is copied because the handler outlives the team reference passed to this function.
        row.on_click([weak, id](gui::Window&, gui::App& app) {
            (void)weak.update(app, [&](Sevo& s, gui::Context<Sevo>& c) {
                s.open_team(id, TeamTab::Channels, c);
            });
        });
        block.child(gui::AnyElement(std::move(row)));
    }
    return gui::AnyElement(std::move(block));
}

} // namespace sevo_app::ui::rail
