// The pop-out chat window over a loaded chat of 1,000 messages, drawn
// headless at its 440 × 640: a whole frame (build, layout, prepaint, paint)
// of the window's root, which reads the main entity anew every time. The
// goal is the 120 Hz period, 8.3 ms.
#include <benchmark/benchmark.h>

#include "view_frames.hpp"

#include "sevo_app/ui/popout/popout.hpp"
#include "sevo_app_testing/headless_window.hpp"

namespace {

namespace net = sevo_app::net;
using sevo_app::ui::Sevo;
namespace popout = sevo_app::ui::popout;

void BM_PopOutFrame(benchmark::State& state) {
    sevo_app_testing::HeadlessWindow h;
    net::Me me = view_frames::channel_user();
    me.domains[0].spaces[0].kind = "group";
    me.domains[0].spaces[0].name = "Oběd";
    net::Chat chat;
    chat.space = 7;
    for (int i = 0; i < 1000; ++i) {
        net::Msg m;
        m.id = 1000 + i;
        m.author = i % 3 == 0 ? net::Who{1, "Jana"} : net::Who{10 + i % 6, "Člověk"};
        m.at = 1'741'161'600 + i * 200;
        m.body = view_frames::kChatBodies[i % 4];
        chat.messages.push_back(std::move(m));
    }
    h.entity.update(h.t.app(), [&](Sevo& s, gui::Context<Sevo>& cx) {
        s.loaded.me = me;
        s.pop_out_conversation(7, cx);
    });
    h.t.run_until_parked();
    h.drain();
    h.entity.update(h.t.app(), [&](Sevo& s, gui::Context<Sevo>&) {
        s.loaded.chats[7] = chat;
    });
    gui::TestWindow pop(h.t, h.s().popouts.chats.at(7).window);
    pop.draw();
    pop.draw();
    for (auto _ : state) {
        pop.window().refresh();
        pop.draw();
    }
    view_frames::report_parts(state, pop.window());
    state.counters["budget_ms"] = 8.3;
}
BENCHMARK(BM_PopOutFrame)->Unit(benchmark::kMillisecond);

} // namespace
