// The home pane of an account with 10,000 inbox rows (a mention every
// seventh, spaces of its domain with new names) drawn by the main window:
// the whole frame, and a frame after a wheel step of the side list. Only the
// rows in view are built; the frame's own timings give the parts.
#include <benchmark/benchmark.h>

#include "sevo_app/actions.hpp"
#include "sevo_app/keymap.hpp"
#include "sevo_app/ui/state/sevo.hpp"
#include "sevo_app_testing/headless_window.hpp"
#include "view_frames.hpp"

#include <kit/kit.hpp>
#include <gui/headless.hpp>

#include <chrono>

namespace {

namespace net = sevo_app::net;
using sevo_app::ui::PaneKind;
using sevo_app::ui::Sevo;

net::Me account() {
    net::Me me;
    me.id = 1;
    net::Domain d;
    d.id = 1;
    d.name = "Firma";
    for (int s = 0; s < 200; ++s) {
        net::Space space;
        space.id = 100 + s;
        space.name = "Prostor " + std::to_string(s);
        space.kind = s % 4 == 0 ? "direct" : "channel";
        d.spaces.push_back(std::move(space));
    }
    me.domains = {d};
    return me;
}

std::vector<net::Row> inbox(std::size_t n) {
    const char* reasons[] = {"unread", "draft", "owner", "resolved", "waiting", "blocking", "open"};
    std::vector<net::Row> rows;
    for (std::size_t i = 0; i < n; ++i) {
        net::Row r;
        r.thread = std::int64_t(10'000 + i);
        r.reason = i % 7 == 3 ? "mentioned" : reasons[i % 7];
        r.title = "Vlákno číslo " + std::to_string(i);
        r.preview = "Petr Svoboda: poslední zpráva vlákna " + std::to_string(i);
        r.domain = 1;
        r.domain_name = "Firma";
        r.space = 100 + std::int64_t(i % 250); // some spaces are not loaded
        r.space_name = "Staré jméno";
        r.last_at = 1'766'000'000 - std::int64_t(i) * 600;
        r.draft = i % 11 == 0;
        r.call = i % 13 == 0;
        rows.push_back(std::move(r));
    }
    return rows;
}

struct Window : sevo_app_testing::HeadlessWindow {
    Window() {
        const net::Me me = account();
        auto rows = inbox(10'000);
        entity.update(t.app(), [&](Sevo& s, gui::Context<Sevo>& cx) {
            s.apply_reply(net::Reply::Me{me}, cx);
            s.apply_reply(net::Reply::Inbox{rows}, cx);
            s.nav.selected_domain = 1;
            s.nav.pane = {PaneKind::Inbox, 0};
        });
        drain();
        w->draw();
        w->draw();
    }
};

void BM_HomePaneFrame(benchmark::State& state) {
    Window w;
    view_frames::notified_frames(state, w.t.app(), w.entity, *w.w);
}

void BM_HomePaneScrollFrame(benchmark::State& state) {
    Window w;
    const gui::Bounds list = w.w->bounds("rows");
    w.w->draw();
    float step = 40;
    for (auto _ : state) {
        w.w->scroll({list.origin.x + 20, list.origin.y + 100}, {0, step});
        w.w->window().draw();
        const auto& f = w.w->window().last_frame_timings();
        state.SetIterationTime(
            std::chrono::duration<double>(f.build + f.layout + f.prepaint + f.paint).count());
        step = -step;
    }
    view_frames::report_parts(state, w.w->window());
}

BENCHMARK(BM_HomePaneFrame)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HomePaneScrollFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
