// The team page's "Analytika" tab: the server's message counts per channel
// and week as a table of small bars, scaled to the busiest cell.
#include "sevo_app/ui/team/page.hpp"

#include "sevo_app/ui/shared/style.hpp"

#include <gui/text_element.hpp>

#include <algorithm>

namespace sevo_app::ui::team {

namespace {

using style::c;
using style::s;

// Seconds in seven days: 7 * 24 * 3600.
constexpr std::int64_t kWeek = 604800;

gui::Div table_row(float height) {
    return gui::div()
        .flex_row()
        .items_center()
        .h(s(height))
        .border_b(1)
        .border_color(c(0xE6E6E4));
}

} // namespace

// Labels run from the oldest week to the current one, each being the day and month its week starts
// on in the user's zone. With 3 weeks the loop goes back 2, 1 and 0 weeks from `now`. The
// subtraction cannot wrap, as k stays below `weeks`.
std::vector<std::string> week_labels(when::Zone zone, std::int64_t now, std::size_t weeks) {
    std::vector<std::string> out;
    for (std::size_t k = 0; k < weeks; ++k) {
        const std::int64_t t = now - std::int64_t(weeks - 1 - k) * kWeek;
        const when::Local monday = when::local(zone, when::week_bounds(zone, t).first);
        out.push_back(std::to_string(monday.day) + ". " + std::to_string(monday.month) + ".");
    }
    return out;
}

// Works on a copy of the rows, because they may be cleared below while the loaded state has to
// stay as it is. A team whose counts are not loaded looks the same as one without activity.
gui::AnyElement render_team_analytics(const Sevo& sv, const net::Team& team) {
    std::vector<net::ChannelWeeks> rows;
    if (auto it = sv.loaded.channel_weeks.find(team.id); it != sv.loaded.channel_weeks.end())
        rows = it->second;
    // Channels that counted no week at all (the server answers "weeks": []
    // for each) leave the team without activity, and a team without activity
    // reads "Za posledních 8 týdnů nic" under the eight weeks' header, as for
    // no channel, not a column of names beside no week.
    if (std::all_of(rows.begin(), rows.end(), [](const net::ChannelWeeks& r) { return r.weeks.empty(); }))
        rows.clear();
    // The first row sets the number of header columns, so the rows are expected to be equally
    // long, with the current week last, for the cells to stand under their labels.
    const std::size_t columns = rows.empty() ? 8 : rows.front().weeks.size();
    std::int64_t most = 0;
    for (const auto& r : rows)
        for (std::int64_t n : r.weeks)
            most = std::max(most, n);
    // Never below 1, so a table of zeros does not divide by zero and simply gets bars of no width.
    const double divisor = most > 1 ? double(most) : 1.0;

    auto head = table_row(30).text_size(s(12)).text_color(c(0x616061));
    // The widths of 200 and 64 are repeated in the rows below; header and cells line up only while
    // both keep the same numbers.
    head.child(gui::div().flex_none().w(s(200)).child(
        gui::AnyElement(std::string("Zprávy za týden"))));
    for (std::string& label :
         week_labels(sv.local.zone(), when::now(), columns))
        head.child(gui::div().flex_none().w(s(64)).child(gui::AnyElement(std::move(label))));

    auto tab = gui::div().id("team-analytics").flex_col().child(std::move(head));
    if (rows.empty())
        tab.child(gui::div()
                      .text_size(s(14))
                      .text_color(c(0x616061))
                      .pt(s(12))
                      .pb(s(12))
                      .child(gui::AnyElement(std::string("Za posledních 8 týdnů nic"))));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& r = rows[i];
        auto row = table_row(32).child(
            gui::div().flex_none().w(s(200)).text_size(s(14)).truncate().child(
                gui::AnyElement(r.name)));
        for (std::size_t k = 0; k < r.weeks.size(); ++k) {
            const std::int64_t n = r.weeks[k];
            // The bar is n's share of the busiest cell times 28: with 20 as the highest count, 5
            // gives a bar 7 wide and 20 the full 28. That leaves the rest of the 64 wide cell for
            // the gap and the number, which is written even when it is zero. The bar's id joins
            // row and column, so it is unique in the table.
            row.child(gui::div()
                          .flex_none()
                          .w(s(64))
                          .flex_row()
                          .items_center()
                          .gap(s(4))
                          .child(gui::div()
                                     .id(gui::ElementId("team-bar-" + std::to_string(i) + "-" +
                                                        std::to_string(k)))
                                     .flex_none()
                                     .w(s(float(double(n) / divisor * 28.0)))
                                     .h(s(6))
                                     .rounded(s(999))
                                     .bg(c(0x5F7434)))
                          .child(gui::div()
                                     .text_size(s(12))
                                     .text_color(c(n > 0 ? 0x1D1C1D : 0x616061))
                                     .child(gui::AnyElement(std::to_string(n)))));
        }
        tab.child(std::move(row));
    }
    return gui::AnyElement(std::move(tab));
}

} // namespace sevo_app::ui::team
