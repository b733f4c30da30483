// The team page: its header, the tab bar and the members tab; the other tabs
// come from their own files.
#include "sevo_app/ui/team/page.hpp"
#include "sevo_app/ui/drafts/controls.hpp"

#include "core_clients/utf8.hpp"
#include "sevo_app/ui/team/team.hpp"
#include "sevo_core/markup.hpp"
#include "../overlay/form_parts.hpp"

#include <gui/text_element.hpp>
#include <kit/controls.hpp>

#include <utility>

namespace sevo_app::ui::team {

namespace {

using style::c;
using style::s;

// Draws the page of the team that navigation points at, out of state already loaded into Sevo.
// render_team_page finds the record by id, copies it, takes the tabs the viewer's role allows,
// maps the remembered tab to an index and stacks header, tab bar and scrolling body. The tab bar
// reports an index, which tab_row turns back into a TeamTab. members_tab filters through
// split_members and builds only the rows near the view, relying on the scroll handle that
// render_team_page attaches to the body. Clicks reach Sevo through weak handles, and a later
// render shows the outcome.
struct TabEntry {
    TeamTab tab;
    const char* label;
};

// The owner sees four tabs, everybody else the first two.
std::vector<TabEntry> tabs_for(bool owner) {
    // Members has to stay first: render_team_page falls back to index 0 when the remembered tab is
    // not in this list.
    std::vector<TabEntry> out{{TeamTab::Members, "Členové"}, {TeamTab::Channels, "Kanály"}};
    if (owner) {
        out.push_back({TeamTab::Settings, "Nastavení"});
        out.push_back({TeamTab::Analytics, "Analytika"});
    }
    return out;
}

using overlay::on_sevo;

gui::Div header(Sevo& sv, const net::Team& team, bool owner, std::uint64_t count,
                gui::WeakEntity<Sevo> weak) {
    // The name on one line and the description on three at most, each cut with "…": of
    // any length, wrapped whole they would push the tabs and the body out of the window.
    auto text = gui::div().flex_col().flex_1().min_w(gui::px(0)).gap(s(4));
    text.child(gui::div().w_full().text_size(s(20)).font_weight(600).truncate().child(
        gui::AnyElement(team.name)));
    if (!team.description.empty())
        text.child(gui::div().w_full().text_size(s(14)).text_color(c(0x616061)).line_clamp(3).child(
            gui::AnyElement(team.description)));
    std::string summary;
    // Puts a comma before every part but the first: an archived private team of three gives
    // "Archivovaný, Soukromý, 3 lidé".
    auto part = [&](const std::string& p) {
        if (!summary.empty())
            summary += ", ";
        summary += p;
    };
    if (team.archived)
        part("Archivovaný");
    if (team.is_private)
        part("Soukromý");
    // Added unconditionally, so the summary line is never empty.
    part(people_count_text(count));
    text.child(gui::div().text_size(s(12)).text_color(c(0x616061)).child(
        gui::AnyElement(std::move(summary))));

    auto row = gui::div()
                   .flex_row()
                   .flex_none()
                   .items_center()
                   .pt(s(24))
                   .pl(s(24))
                   .pr(s(24))
                   .pb(s(16))
                   .gap(s(16))
                   .child(team_avatar(sv, team, 56))
                   .child(std::move(text));
    if (team.archived && owner) {
        // Copied because team refers to a local of render_team_page, which is gone by the time the
        // button is clicked.
        const std::int64_t id = team.id;
        kit::Button restore = style::primary_button("team-restore", "Obnovit tým");
        restore.on_click(on_sevo(weak, [id](Sevo& s2, gui::Window&, auto&) {
            s2.queue(net::Request::ArchiveTeam{id, false});
        }));
        row.child(gui::AnyElement(std::move(restore)));
    }
    return row;
}

gui::Div tab_row(const std::vector<TabEntry>& tabs, std::size_t selected, std::int64_t team,
                 gui::WeakEntity<Sevo> weak) {
    // The kit's tab bar: a click, or the arrow keys while it has the focus,
    // choose a tab ("team-tabs-tab-{n}").
    std::vector<std::string> labels;
    // Runs parallel to labels: entry i of both must describe the same tab, as the click handler
    // knows only the index.
    std::vector<TeamTab> kinds;
    for (const TabEntry& t : tabs) {
        labels.emplace_back(t.label);
        kinds.push_back(t.tab);
    }
    // The handler owns kinds, moved into it, since the click comes after this function has
    // returned.
    auto bar = kit::TabBar(gui::ElementId("team-tabs"))
                   .tabs(std::move(labels))
                   .selected(selected)
                   .on_click([weak, kinds = std::move(kinds), team](std::size_t i, gui::Window&,
                                                                   gui::App& app) {
                       (void)weak.update(app, [&](Sevo& s2, gui::Context<Sevo>& cx) {
                           // The chart is asked for afresh each time its tab is chosen.
                           controls::choose_team_section(s2, team, kinds[i]);
                           cx.notify();
                       });
                   });
    return gui::div()
        .flex_row()
        .flex_none()
        .items_end()
        .gap(s(8))
        .pl(s(16))
        .pr(s(16))
        .border_b(1)
        .border_color(c(0xE6E6E4))
        .child(gui::AnyElement(std::move(bar)));
}

// Where the member rows lie below the top of the scrolled body: the tool
// row and each section's heading are about these heights, every row exactly 40.
constexpr float kToolRow = 52, kHeading = 30, kRowHeight = 40;

gui::AnyElement members_tab(Sevo& sv, const net::Team& team, bool owner, gui::Window& window,
                            gui::Context<Sevo>& cx) {
    // An owner may add whatever may_add says, other members only if it is set, and nobody to an
    // archived team.
    const bool may_add_here = (owner || team.may_add) && !team.archived;
    auto tools = gui::div()
                     .flex_row()
                     .items_start()
                     .justify_between()
                     .gap(s(16))
                     .pb(s(16))
                     .child(gui::div().w(s(280)).child(gui::view(sv.field(FieldId::TeamSearch))));
    if (may_add_here) {
        const std::int64_t id = team.id;
        kit::Button add = style::primary_button("team-add-open", "Přidat člena");
        add.on_click(on_sevo(cx.weak_entity(), [id](Sevo& s2, gui::Window& w, auto& c2) {
            s2.open_add_members(id, &w, c2);
        }));
        tools.child(gui::AnyElement(std::move(add)));
    }

    // split_members returns pointers into this list, so the case of a list not yet loaded needs an
    // empty vector that outlives the expression. Being static, it also lets the conditional below
    // bind a reference to either side without copying thousands of members.
    static const std::vector<net::Member> none;
    const auto it = sv.loaded.team_members.find(team.id);
    const std::vector<net::Member>& members = it == sv.loaded.team_members.end() ? none : it->second;
    const MemberSplit split = split_members(members, sv.field_text(FieldId::TeamSearch, cx.app));
    // A team of thousands: only the rows within half a view of the shown part
    // are built; the rest keep their place as empty space. Built whole, a
    // 5,000-member team's page takes 35.5 ms a frame in a release build
    // (team_page_bench: 12.4 ms to build, 22.7 ms to lay out), twice the
    // 16.7 ms of a 60-Hz period; built so, 0.85 ms.
    const gui::ScrollHandle& scroll = sv.rail_state.team_scroll;
    // Before the first layout the body has no height yet, so the window's height stands in; a
    // height of 0 would leave hardly any rows in range.
    const float view = scroll.bounds().size.height > 0 ? scroll.bounds().size.height
                                                       : window.viewport_size().height;
    // The offset is negative once scrolled down. With a view of 800 and an offset of -2000, the
    // visible part is 2000 to 2800, and the range built is 1600 to 3200.
    const float top = -scroll.offset().y - view / 2, bottom = -scroll.offset().y + view * 1.5f;
    // The running top edge of the next row, as an estimate: the tool row and headings are
    // approximate and the body's padding is not counted. The half view of margin on each side
    // absorbs the difference.
    float y = s(kToolRow);
    auto lists = gui::div().flex_col();
    auto section = [&](std::string heading, const std::vector<const net::Member*>& rows) {
        lists.child(section_heading(std::move(heading)));
        y += s(kHeading);
        const float row = s(kRowHeight);
        std::size_t skipped = 0;
        // Replaces a run of skipped rows by one block of the same height, so the scroll length and
        // the rows below stay where they were. 37 skipped rows at a scale of 1 become one block of
        // 1480.
        auto space = [&] {
            if (skipped > 0)
                lists.child(gui::div().flex_none().h(row * float(skipped)));
            skipped = 0;
        };
        for (const net::Member* m : rows) {
            // Skips a row that ends above the range or starts below it. At a scale of 1 the first
            // section's rows start at 52 + 30 = 82; with a range of 1600 to 3200, row 36 ends at
            // 1562 and is skipped, while row 37 ends at 1602 and is built.
            if (y + row < top || y > bottom) {
                ++skipped;
            } else {
                space();
                lists.child(member_roles(sv, owner, team.id, *m, cx));
            }
            // Advances for skipped rows too, or every later row would be judged by a wrong
            // position.
            y += row;
        }
        // Flushes the rows skipped at the end of the section; without it the scroll length would
        // shrink, and the count would leak past the section's end.
        space();
    };
    // Both calls share y, so they must run in the order in which the sections are drawn. The
    // counts are those left after the search filter.
    section("Vlastníci (" + std::to_string(split.owners.size()) + ")", split.owners);
    section("Členové (" + std::to_string(split.others.size()) + ")", split.others);
    return gui::AnyElement(gui::div().flex_col().child(std::move(tools)).child(std::move(lists)));
}

} // namespace

// The pointer leads into sv.loaded.me and holds only while those records stay unchanged, so use it
// at once or copy the team. Null means that no account is loaded or that no domain has a team with
// this id.
const net::Team* find_team(const Sevo& s, std::int64_t id) {
    if (!s.loaded.me)
        return nullptr;
    for (const net::Domain& d : s.loaded.me->domains)
        for (const net::Team& t : d.teams)
            if (t.id == id)
                return &t;
    return nullptr;
}

// Czech needs three forms: 1 gives "1 člověk", 3 gives "3 lidé", while 0, 5 and 22 all take
// "lidí".
std::string people_count_text(std::uint64_t n) {
    if (n == 1)
        return "1 člověk";
    if (n >= 2 && n <= 4)
        return std::to_string(n) + " lidé";
    return std::to_string(n) + " lidí";
}

// The result points into members, which must outlive it and not be resized meanwhile. Both lists
// keep the order of the input.
MemberSplit split_members(const std::vector<net::Member>& members, std::string_view query) {
    // Trimmed first, so that a search of blanks alone matches everybody. The query and the names
    // go through the same fold, and the match may lie anywhere in the name.
    const std::string q = sevo_core::markup::fold(core_clients::trim_space(query));
    MemberSplit out;
    for (const net::Member& m : members) {
        if (!q.empty() && sevo_core::markup::fold(m.name).find(q) == std::string::npos)
            continue;
        (net::team_role(m.role) == net::TeamRole::Owner ? out.owners : out.others).push_back(&m);
    }
    return out;
}

gui::AnyElement render_team_page(Sevo& sv, gui::Window& window, gui::Context<Sevo>& cx) {
    if (sv.nav.pane.kind != PaneKind::Team)
        return gui::AnyElement(gui::div());
    const net::Team* found = find_team(sv, sv.nav.pane.id);
    if (!found)
        return gui::AnyElement(gui::div().flex_1());
    // A copy, so the record stays the same throughout this render even if a call below changes
    // what sv has loaded.
    const net::Team team = *found;
    const bool owner = net::team_role(team.role) == net::TeamRole::Owner;
    const auto loaded = sv.loaded.team_members.find(team.id);
    // Until the list is loaded, the record's own number serves. It is raised to at least 0 before
    // the conversion, because -1 would turn into a huge unsigned count.
    const std::uint64_t count = loaded != sv.loaded.team_members.end()
                                    ? loaded->second.size()
                                    : std::uint64_t(std::max<std::int64_t>(team.members, 0));
    const auto tabs = tabs_for(owner);
    // Stays 0, the members tab, when the remembered tab is not offered, for example Settings
    // remembered from an owned team and then a team where the viewer is a plain member.
    std::size_t selected = 0;
    for (std::size_t i = 0; i < tabs.size(); ++i)
        if (tabs[i].tab == sv.rail_state.team_tab) {
            selected = i;
            break;
        }
    // Read from the allowed tabs and not from rail_state, so a viewer who is not an owner never
    // reaches the settings or analytics renderers.
    const TeamTab shown = tabs[selected].tab;

    gui::AnyElement content = [&] {
        switch (shown) {
        case TeamTab::Channels: return render_team_channels(sv, team, window, cx);
        case TeamTab::Settings: return render_team_settings(sv, team, window, cx);
        case TeamTab::Analytics: return render_team_analytics(sv, team);
        case TeamTab::Members: break;
        }
        return members_tab(sv, team, owner, window, cx);
    }();
    // The zero minimum height lets the body shrink below its content and scroll inside the page.
    // The content was built just before, so members_tab has read the scroll handle as the previous
    // frame left it.
    auto body = gui::div()
                    .id("team-body")
                    .flex_1()
                    .min_h(gui::px(0))
                    .overflow_y_scroll()
                    .track_scroll(sv.rail_state.team_scroll)
                    .pl(s(24))
                    .pr(s(24))
                    .pt(s(20))
                    .pb(s(20))
                    .child(std::move(content));
    return gui::AnyElement(gui::div()
                               .id("team-page")
                               .flex_col()
                               .flex_1()
                               .h_full()
                               .overflow_hidden()
                               .bg(c(0xFFFFFF))
                               .child(header(sv, team, owner, count, cx.weak_entity()))
                               .child(tab_row(tabs, selected, team.id, cx.weak_entity()))
                               .child(std::move(body)));
}

} // namespace sevo_app::ui::team
