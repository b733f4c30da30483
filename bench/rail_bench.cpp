// The chat list of a big account (5 domains; the chosen one with 1,000
// spaces and 300 teams; 5,000 inbox rows) drawn by the main window, in teams
// mode and in chats mode: the element tree built and laid out, and the whole
// frame with its paint, every row of the list built (the goal: the main
// window's frame within a 60-Hz period, 16.7 ms). The frame's own timings
// give the parts.
#include <benchmark/benchmark.h>

#include "sevo_app/actions.hpp"
#include "sevo_app/keymap.hpp"
#include "sevo_app/ui/state/sevo.hpp"
#include "sevo_app_testing/headless_window.hpp"

#include <kit/kit.hpp>
#include <gui/headless.hpp>

#include <chrono>

namespace {

namespace net = sevo_app::net;
using sevo_app::ui::PaneKind;
using sevo_app::ui::Sevo;

// Everything is computed from the loop indexes, so each run gets an identical account and timings
// stay comparable.
net::Me big_account() {
    net::Me me;
    me.id = 1;
    // One counter numbers spaces and people across all domains, so their ids never repeat: the
    // first domain's spaces take 100 to 1099 and its people 1100 to 1299.
    std::int64_t next = 100;
    for (int d = 0; d < 5; ++d) {
        net::Domain domain;
        domain.id = d + 1;
        domain.name = "Firma " + std::to_string(d);
        domain.internal = d != 1;
        const int spaces = d == 0 ? 1000 : 100;
        const int teams = d == 0 ? 300 : 20;
        for (int t = 0; t < teams; ++t) {
            net::Team team;
            // Each domain has its own block of team ids, 10000 to 10299 for the first, well above
            // the counter's ids. The spaces below rebuild the id with the same formula, so the two
            // must change together.
            team.id = 10'000 * (d + 1) + t;
            team.name = "Tým " + std::to_string(t);
            team.role = t % 3 == 0 ? "owner" : "member";
            team.hidden = t % 29 == 0;
            domain.teams.push_back(std::move(team));
        }
        for (int s = 0; s < spaces; ++s) {
            net::Space space;
            space.id = next++;
            space.name = "Prostor " + std::to_string(s);
            const bool direct = s % 3 == 0;
            space.kind = direct ? "direct" : "channel";
            // Odd multiples of 3 become two-person chats with a partner, such as s = 3; even ones,
            // such as s = 6, get five members and a team.
            space.members = direct ? (s % 2 ? 2 : 5) : 12;
            if (direct && space.members == 2)
                space.with = net::Who{next + 50'000, "Osoba " + std::to_string(s)};
            else
                space.team = 10'000 * (d + 1) + s % teams;
            // True only while s is below the team count: with 300 teams, 0 to 299 are general and
            // 300, back at remainder 0, is not.
            space.general = s % teams == s;
            // The divisors differ so that the flags mostly fall on different spaces; s = 0 carries
            // all four.
            space.pinned = s % 37 == 0;
            space.hidden = s % 41 == 0;
            space.archived = s % 53 == 0;
            space.is_private = s % 7 == 0;
            if (s % 5 != 0)
                space.last = net::Last{s, {s % 2 ? 1 : 7, "Petr"}, "Zpráva číslo " + std::to_string(s),
                                       1'700'000'000 + s * 97, false};
            domain.spaces.push_back(std::move(space));
        }
        for (int p = 0; p < 200; ++p)
            domain.people.push_back({next++, "Člověk " + std::to_string(p)});
        me.domains.push_back(std::move(domain));
    }
    return me;
}

struct Window : sevo_app_testing::HeadlessWindow {
    explicit Window(bool teams) {
        const net::Me me = big_account();
        std::vector<net::Row> rows;
        const char* reasons[] = {"mentioned", "unread", "blocking", "draft", "open"};
        // The space ids run from 100 to 1099, exactly the first domain's spaces. As 7 and 1000
        // share no factor, 5,000 rows give each space five.
        for (int i = 0; i < 5000; ++i)
            rows.push_back({i, reasons[i % 5], "", "", 1, "", 100 + (i * 7) % 1000, "", 0, i % 4 != 0});
        entity.update(t.app(), [&](Sevo& s, gui::Context<Sevo>& cx) {
            s.apply_reply(net::Reply::Me{me}, cx);
            s.apply_reply(net::Reply::Inbox{rows}, cx);
            s.nav.selected_domain = 1;
            s.nav.section = teams;
            s.nav.pane = {PaneKind::Inbox, 0};
        });
        // Pending work and a first draw are finished here, outside the timed frames.
        drain();
        w->draw();
    }
};

// `paint`: the whole frame; otherwise the tree's building and layout.
void frame(benchmark::State& state, bool teams, bool paint) {
    Window w(teams);
    for (auto _ : state) {
        // Notifying before each draw marks the entity as changed, so that the frame has something
        // to rebuild.
        w.entity.update(w.t.app(), [](Sevo&, gui::Context<Sevo>& cx) { cx.notify(); });
        w.w->window().draw();
        const auto& f = w.w->window().last_frame_timings();
        auto d = f.build + f.layout;
        if (paint)
            d += f.prepaint + f.paint;
        // Seconds, as manual timing expects; only the phases summed above count, not the update
        // call.
        state.SetIterationTime(std::chrono::duration<double>(d).count());
    }
}

void BM_ChatListTeamsLayout(benchmark::State& s) { frame(s, true, false); }
void BM_ChatListTeamsFrame(benchmark::State& s) { frame(s, true, true); }
void BM_ChatListChatsLayout(benchmark::State& s) { frame(s, false, false); }
void BM_ChatListChatsFrame(benchmark::State& s) { frame(s, false, true); }
// UseManualTime is needed for the reported time to come from SetIterationTime instead of the whole
// loop body.
BENCHMARK(BM_ChatListTeamsLayout)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChatListTeamsFrame)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChatListChatsLayout)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChatListChatsFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
