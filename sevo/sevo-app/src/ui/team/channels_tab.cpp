// The team page's "Kanály" tab: every channel of the team with one action
// each, and for the owner the deleted channels that can come back.
#include "sevo_app/ui/team/page.hpp"

#include "sevo_app/ui/home/actions.hpp"
#include "sevo_app/ui/views/icon.hpp"

#include "sevo_app/ui/shared/style.hpp"

#include <gui/text_element.hpp>

#include <optional>

namespace sevo_app::ui::team {

namespace {

using style::c;
using style::s;
using views::Icon;

constexpr std::uint32_t kAccent = 0x5F7434;

// Fixed width, muted cell used by the header and the rows alike, which keeps the columns in line.
gui::Div text_cell(float width, std::string text) {
    return muted_cell(width).child(gui::AnyElement(std::move(text)));
}

gui::Div header_row() {
    return gui::div()
        .flex_row()
        .items_center()
        .gap(s(12))
        .h(s(30))
        .px_(s(8))
        .border_b(1)
        .border_color(c(0xE6E6E4))
        .text_size(s(12))
        .text_color(c(0x616061));
}

// Only a minimum height is set, so a long topic can make the row taller.
gui::Div table_row(gui::ElementId id) {
    return gui::div()
        .id(std::move(id))
        .flex_row()
        .items_center()
        .gap(s(12))
        .min_h(s(40))
        .px_(s(8))
        .rounded(s(8))
        .hover([](gui::StyleEdit& e) { e.bg(c(0xF4F4F3)); });
}

// The name in a box of its own when `box` is given; else it takes the text's width.
gui::Div name_with_icon(bool is_private, std::string name, std::uint32_t colour,
                        std::optional<gui::ElementId> box = std::nullopt) {
    auto text = gui::div().text_size(s(14)).text_color(c(colour)).truncate().child(
        gui::AnyElement(std::move(name)));
    // The 180 leaves 20 of the 200 wide name cell for the icon and the gap. A longer name is cut
    // short and does not push the next columns.
    if (box)
        text = std::move(text).id(std::move(*box)).flex_none().w(s(180));
    return gui::div()
        .flex_row()
        .items_center()
        .gap(s(6))
        .child(views::icon(is_private ? Icon::Lock : Icon::Hash, 0x616061, 13))
        .child(std::move(text));
}

// A clickable text in the accent colour whose click is its own, not the row's.
gui::Div action_text(gui::ElementId id, const char* label,
                     std::function<void(Sevo&)> act, gui::WeakEntity<Sevo> weak) {
    return gui::div()
        .id(std::move(id))
        .cursor_pointer()
        .text_size(s(14))
        .text_color(c(kAccent))
        .child(gui::AnyElement(std::string(label)))
        .on_click([weak, act = std::move(act)](const gui::ClickEvent&, gui::Window& w,
                                               gui::App& app) {
            // Without this the click would go on to the row, which opens the channel, so hiding a
            // channel would also show it.
            w.stop_propagation();
            (void)weak.update(app, [&](Sevo& sv, gui::Context<Sevo>& cx) {
                // The action changes the state first and the notify follows, so the redraw sees
                // the result. If the main entity is gone, neither runs.
                act(sv);
                cx.notify();
            });
        });
}

// The label is a bare pointer, so it has to be a string literal or something else that outlives
// the row.
struct RowAction {
    const char* label = nullptr;
    net::Request request;
};

// One action at most per channel, from its flags.
std::optional<RowAction> row_action(const net::TeamChannel& ch, bool may_manage) {
    // Tested first, so an archived channel never offers joining or hiding, even to its members; it
    // can only be restored, and only by someone who may manage the team.
    if (ch.archived) {
        if (!may_manage)
            return std::nullopt;
        return RowAction{"Obnovit", net::Request::ArchiveSpace{ch.id, false}};
    }
    if (ch.inside) {
        // The general channel offers its members no action, so its cell stays empty whether or not
        // it is hidden.
        if (ch.general)
            return std::nullopt;
        // The request's flag is the state wanted and not a toggle: false shows a hidden channel,
        // true hides a visible one.
        if (ch.hidden)
            return RowAction{"Zobrazit", net::Request::HideSpace{ch.id, false}};
        return RowAction{"Skrýt", net::Request::HideSpace{ch.id, true}};
    }
    // Reached only for a channel that is not archived and that the user is not in.
    return RowAction{"Připojit se", net::Request::SetSpaceMember{ch.id, std::nullopt, false}};
}

// Day, month and year without leading zeros, as in "3. 11. 2024".
std::string day_text(const when::Local& d) {
    return std::to_string(d.day) + ". " + std::to_string(d.month) + ". " + std::to_string(d.year);
}

} // namespace

// Draws from the loaded state alone and requests nothing while rendering; requests leave only from
// the click handlers. Those hold the weak entity and copied ids, since they run after the
// references used here may have gone.
gui::AnyElement render_team_channels(Sevo& sv, const net::Team& team, gui::Window&,
                                     gui::Context<Sevo>& cx) {
    const bool is_owner = net::team_role(team.role) == net::TeamRole::Owner;
    // Wider than ownership: the right to delete is enough to restore an archived channel, while
    // the list of deleted channels further down is for the owner alone.
    const bool may_manage = is_owner || team.may_delete;
    const std::int64_t team_id = team.id;
    const when::Zone zone = sv.local.zone();
    auto weak = cx.weak_entity();

    auto tab = gui::div().id("team-channels").flex_col();
    // The widths 200, 90, 120 and 150, with the topic taking the rest, are repeated cell by cell
    // in the rows, so a change here needs the same change there. The last cell has no title but
    // must stay to hold the action column's width.
    tab.child(header_row()
                  .child(text_cell(200, "Název"))
                  .child(gui::div().flex_1().child(gui::AnyElement(std::string("Popis"))))
                  .child(text_cell(90, "Členové"))
                  .child(text_cell(120, "Poslední aktivita"))
                  .child(muted_cell(150)));
    // Until the team's channels are loaded the header stands alone.
    if (auto it = sv.loaded.team_channels.find(team_id); it != sv.loaded.team_channels.end())
        for (const net::TeamChannel& ch : it->second) {
            const std::int64_t id = ch.id;
            auto row = table_row(gui::ElementId("team-channel", id));
            row.child(gui::div().flex_none().w(s(200)).child(
                          name_with_icon(ch.is_private, ch.name, ch.archived ? 0x616061 : 0x1D1C1D,
                                         gui::ElementId("team-channel-name", id))))
                .child(gui::div().flex_1().text_size(s(12)).text_color(c(0x616061)).child(
                    gui::AnyElement(ch.topic)))
                .child(text_cell(90, std::to_string(ch.members)))
                .child(text_cell(120, ch.last_at ? when::ago(zone, *ch.last_at) : std::string()));
            auto act_cell = muted_cell(150);
            // The cell is added even when there is no action, which keeps the row as wide as the
            // header.
            if (auto action = row_action(ch, may_manage))
                act_cell.child(action_text(
                    gui::ElementId("team-channel-act", id), action->label,
                    // A copy of the prepared request each time: the click may come again.
                    [request = std::move(action->request), team_id](Sevo& s2) {
                        // The change is queued ahead of the reload, so the list is asked for after
                        // it and the row can come back with its new flags and its next action.
                        s2.queue(request);
                        s2.queue(net::Request::LoadTeamChannels{team_id});
                    },
                    weak));
            row.child(std::move(act_cell));
            // Only a channel the user is in and that is not archived opens on a click. The others
            // get neither the handler nor the pointer cursor; they still have their action text
            // where one applies.
            if (!ch.archived && ch.inside)
                row.cursor_pointer().on_click(
                    [weak, id](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                        (void)weak.update(app, [&](Sevo& s2, gui::Context<Sevo>& c2) {
                            home::show_space(s2, id);
                            c2.notify();
                        });
                    });
            tab.child(std::move(row));
        }

    const auto deleted = sv.loaded.deleted_channels.find(team_id);
    // The end check has to stand before the look into the list. With nothing deleted the whole
    // section is left out, heading included.
    if (is_owner && deleted != sv.loaded.deleted_channels.end() && !deleted->second.empty()) {
        tab.child(header_row()
                      .mt(s(20))
                      .child(gui::div().flex_1().child(gui::AnyElement(std::string("Odstraněné"))))
                      .child(text_cell(120, "Odstraněno"))
                      .child(muted_cell(150)));
        for (const net::DeletedChannel& d : deleted->second) {
            const std::int64_t id = d.id;
            // The name is given no box of its own here, so the cell stretches over the free width,
            // matching the flexible first column of this section's header.
            tab.child(table_row(gui::ElementId("team-deleted", id))
                          .child(name_with_icon(d.is_private, d.name, 0x616061).flex_1())
                          .child(text_cell(120, day_text(when::local(zone, d.deleted_at))))
                          .child(muted_cell(150).child(action_text(
                              gui::ElementId("team-deleted-restore", id), "Obnovit",
                              [team_id, id](Sevo& s2) { home::restore_channel(s2, team_id, id); },
                              weak))));
        }
    }
    return gui::AnyElement(std::move(tab));
}

} // namespace sevo_app::ui::team
