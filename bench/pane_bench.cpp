// A whole frame (build, layout, prepaint, paint) of the main window with the
// conversation pane on a thread of 1,000 messages beside the inbox, headless
// in a 1340 × 880 window: at rest at the thread's end, and after a wheel step.
#include <benchmark/benchmark.h>

#include "view_frames.hpp"

#include "sevo_app_testing/headless_window.hpp"

#include <gui/window.hpp>

namespace {

namespace net = sevo_app::net;
using sevo_app::ui::Sevo;

// The chat's bodies, and every fifth a code block.
constexpr const char* kCodeBody = "```\nint main() {\n    return 0;\n}\n```";

constexpr std::int64_t kPaneSpace = 7, kPaneThread = 40; // the channel of `channel_user`

net::Msg pane_message(std::int64_t id) {
    net::Msg m;
    m.id = id;
    m.thread = kPaneThread;
    m.author = id % 3 == 0 ? net::Who{1, "Jana"} : net::Who{10 + id % 6, "Člověk"};
    m.at = 1'741'161'600 + id * 200;
    m.body = id % 5 == 4 ? kCodeBody : view_frames::kChatBodies[id % 5];
    m.mentions_me = id % 17 == 0;
    m.announced = id % 50 == 0;
    if (id % 5 == 1)
        m.reactions = {{"👍", 1, false, {{10, "Člověk 0"}}}};
    if (id % 97 == 0)
        m.more().pinned_by = net::Who{10, "Člověk 0"};
    return m;
}

void open_thread(Sevo& s) {
    s.loaded.me = view_frames::channel_user();
    s.nav.pane = {sevo_app::ui::PaneKind::Inbox, 0};
    net::Conversation c;
    c.id = kPaneThread;
    c.title = "Vydání 2.4";
    c.space = kPaneSpace;
    c.domain = 1;
    c.domain_name = "Firma";
    c.more = true;
    for (int p = 0; p < 6; ++p)
        c.people.push_back({10 + p, "Člověk " + std::to_string(p)});
    c.read_by = {c.people[0], c.people[1]};
    c.unread_by = {c.people[2], c.people[3], c.people[4]};
    for (std::int64_t i = 1; i <= 1000; ++i)
        c.messages.push_back(pane_message(i));
    c.first_unread = 990;
    s.nav.thread = std::move(c);
}

void BM_ChatPaneFrame(benchmark::State& state) {
    sevo_app_testing::HeadlessWindow w({1340, 880});
    w.entity.update(w.t.app(), [&](Sevo& s, gui::Context<Sevo>&) { open_thread(s); });
    w.drain();
    w.w->window().set_inspecting(true);
    w.w->draw();
    w.w->draw();
    // The pane is drawn at the thread's end: its newest message is built.
    if (!w.w->find("log-msg-1000") || !w.w->find("space-header")) {
        state.SkipWithError("the pane does not show the thread's end");
        return;
    }
    w.w->window().set_inspecting(false);
    for (auto _ : state)
        w.w->draw();
    view_frames::report_parts(state, w.w->window());
}
BENCHMARK(BM_ChatPaneFrame)->Unit(benchmark::kMillisecond);

void BM_ChatPaneScrollFrame(benchmark::State& state) {
    sevo_app_testing::HeadlessWindow w({1340, 880});
    w.entity.update(w.t.app(), [&](Sevo& s, gui::Context<Sevo>&) { open_thread(s); });
    w.drain();
    view_frames::scroll_frames(state, *w.w);
    view_frames::report_parts(state, w.w->window());
}
BENCHMARK(BM_ChatPaneScrollFrame)->Unit(benchmark::kMillisecond);

} // namespace
