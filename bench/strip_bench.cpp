// The places strip of a big account (5 domains, the chosen one with 1,000
// spaces and 300 teams, 5,000 inbox rows) in a headless frame: built and
// laid out, and the whole frame with its paint. The counts come from one
// pass over the inbox per frame.
#include "sevo_app/ui/state/sevo.hpp"
#include "sevo_app/ui/strip/strip.hpp"
#include "test_peer/support.hpp"

#include <kit/kit.hpp>
#include <gui/headless.hpp>

#include <benchmark/benchmark.h>

#include <optional>
#include <string>

namespace {

namespace net = sevo_app::net;
using sevo_app::ui::Sevo;

// Team and space ids come from one counter that starts at 100, so they stay unique across all five
// domains and apart from the domain ids 1 to 5. The first domain gets the big numbers, the other
// four 200 spaces and 40 teams each.
net::Me big_account() {
    net::Me me;
    me.id = 1;
    std::int64_t next = 100;
    for (int d = 0; d < 5; ++d) {
        net::Domain domain;
        domain.id = d + 1;
        domain.name =
            d % 2 ? "Klient " + std::to_string(d) + " s.r.o." : "Firma " + std::to_string(d);
        domain.internal = d % 2 == 0;
        const int spaces = d == 0 ? 1000 : 200, teams = d == 0 ? 300 : 40;
        // Teams are filled before spaces because a channel picks its team by index; with no teams
        // the modulo below would divide by zero.
        for (int t = 0; t < teams; ++t) {
            net::Team team;
            team.id = next++;
            team.name = "Tým " + std::to_string(t);
            domain.teams.push_back(std::move(team));
        }
        for (int s = 0; s < spaces; ++s) {
            net::Space space;
            space.id = next++;
            space.name = "Kanál " + std::to_string(s);
            // Every fourth space is direct and gets no team here, so the first domain has 250
            // direct spaces and 750 channels. Its channel 301 takes the team at index 1 (301 %
            // 300).
            space.kind = s % 4 == 0 ? "direct" : "channel";
            if (space.kind == "channel")
                space.team = domain.teams[std::size_t(s) % domain.teams.size()].id;
            domain.spaces.push_back(std::move(space));
        }
        me.domains.push_back(std::move(domain));
    }
    // Two places moved and one taken out of the column.
    me.settings.apps = {{"papers", true}, {"calls", false}, {"chat", true}};
    return me;
}

std::vector<net::Row> big_inbox(const net::Me& me) {
    const char* reasons[] = {"mentioned", "reply", "blocking", "draft", "unread"};
    std::vector<net::Row> rows;
    for (int i = 0; i < 5000; ++i) {
        const net::Domain& d = me.domains[std::size_t(i) % me.domains.size()];
        net::Row r;
        r.thread = i;
        r.reason = reasons[i % 5];
        r.domain = d.id;
        // The space is taken from the row's own domain, so both ids agree. Row 150 falls in the
        // first domain and gets its space at index 50 (1050 % 1000).
        r.space = d.spaces[std::size_t(i * 7) % d.spaces.size()].id;
        r.counts = i % 3 != 0;
        rows.push_back(std::move(r));
    }
    return rows;
}

// A window that shows the strip alone.
struct StripView {
    gui::Entity<Sevo> sevo;
    gui::AnyElement render(gui::Window& w, gui::Context<StripView>& cx) {
        // Going through update gives render_strip the context of Sevo, not the one of this view.
        return sevo.update(cx.app, [&](Sevo& s, gui::Context<Sevo>& c) {
            return sevo_app::ui::strip::render_strip(s, w, c);
        });
    }
};

void BM_StripOfABigAccount(benchmark::State& state) {
    // The directory and the variable are set up before the app, so anything that reads
    // XDG_CONFIG_HOME from then on gets the temporary path.
    test_peer::TempDir config;
    test_peer::EnvGuard env;
    env.set("XDG_CONFIG_HOME", config.path().string());
    gui::TestApp t;
    kit::init(t.app());
    auto sevo = t.app().new_entity<Sevo>([](gui::Context<Sevo>& cx) {
        return Sevo("http://127.0.0.1:9", "Jana", std::string("t"), std::nullopt, cx, false);
    });
    sevo.update(t.app(), [](Sevo& s, gui::Context<Sevo>& cx) {
        net::Me me = big_account();
        // The rows copy ids out of the account, so they must be built before it is moved into the
        // reply.
        std::vector<net::Row> rows = big_inbox(me);
        s.apply_reply(net::Reply::Me{std::move(me)}, cx);
        s.apply_reply(net::Reply::Inbox{std::move(rows)}, cx);
        s.loaded.activity_unread = 240;
        // This is the id of the domain built with d == 0, the one with 1,000 spaces.
        s.nav.selected_domain = 1;
    });
    auto w = t.open_window<StripView>(
        {1280, 800}, [&](gui::Window&, gui::Context<StripView>&) { return StripView{sevo}; });
    gui::Window& win = w.window();
    double build_layout = 0, frame = 0;
    auto ms = [](gui::Duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    for (auto _ : state) {
        win.draw();
        const auto& f = win.last_frame_timings();
        build_layout += ms(f.build) + ms(f.layout);
        // The sum includes build and layout again, so the two counters differ by prepaint plus
        // paint.
        frame += ms(f.build) + ms(f.layout) + ms(f.prepaint) + ms(f.paint);
    }
    const double n = double(state.iterations());
    state.counters["build_and_layout_ms"] = build_layout / n;
    state.counters["with_paint_ms"] = frame / n;
}
BENCHMARK(BM_StripOfABigAccount)->Unit(benchmark::kMillisecond);

} // namespace
