// The space views' costs: a refresh page of 50 messages merged into a chat
// of 5,000 held ones, one second of every call tone at 48 kHz, and a whole
// frame (build, layout, prepaint, paint) of the main window showing a group
// chat's space page with 1,000 messages, headless in a 1340 × 880 window.
#include <benchmark/benchmark.h>

#include "view_frames.hpp"

#include "sevo_app/call/tones.hpp"
#include "sevo_app_testing/headless_window.hpp"

#include <gui/window.hpp>

namespace {

namespace net = sevo_app::net;
using sevo_app::ui::Sevo;

net::Msg message(std::int64_t id) {
    net::Msg m;
    m.id = id;
    m.author = id % 3 == 0 ? net::Who{1, "Jana"} : net::Who{10 + id % 6, "Člověk"};
    m.at = 1'741'161'600 + id * 120;
    m.body = view_frames::kChatBodies[id % 4];
    if (id % 5 == 1)
        m.reactions = {{"👍", 1, false, {{10, "Člověk 0"}}}};
    return m;
}

constexpr std::int64_t kGroup = 7;

void sign_in(Sevo& s) {
    net::Me me;
    me.id = 1;
    net::Domain d;
    d.id = 1;
    net::Space space;
    space.id = kGroup;
    space.name = "Parta";
    space.kind = "direct";
    space.members = 6;
    d.spaces = {space};
    for (int p = 0; p < 6; ++p)
        d.people.push_back({10 + p, "Člověk " + std::to_string(p)});
    me.domains = {d};
    s.loaded.me = me;
    s.nav.pane = {sevo_app::ui::PaneKind::Space, kGroup};
}

net::Chat chat_of(std::int64_t first, std::int64_t count) {
    net::Chat c;
    c.space = kGroup;
    c.more = true;
    for (std::int64_t i = 0; i < count; ++i)
        c.messages.push_back(message(first + i));
    return c;
}

// The refresh brings the newest 50 again: the held list keeps its 5,000.
void BM_MergeChatPage(benchmark::State& state) {
    sevo_app_testing::HeadlessWindow w;
    const net::Chat refresh = chat_of(4951, 50);
    w.entity.update(w.t.app(), [&](Sevo& s, gui::Context<Sevo>&) {
        sign_in(s);
        s.merge_chat_page(chat_of(1, 5000), false);
        s.merge_chat_page(refresh, false);
        for (auto _ : state) {
            s.merge_chat_page(refresh, false);
            benchmark::DoNotOptimize(s.nav.space_conversation);
        }
    });
    w.drain();
}
BENCHMARK(BM_MergeChatPage)->Unit(benchmark::kMicrosecond);

// One second of the tone of each kind, as the output computes it frame by frame.
void BM_ToneSecond(benchmark::State& state) {
    const auto kind = static_cast<sevo_app::call::media::ToneKind>(state.range(0));
    for (auto _ : state) {
        float sum = 0;
        for (std::uint32_t n = 0; n < 48000; ++n)
            sum += sevo_app::call::media::tone_sample(kind, float(n) / 48000.0f);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ToneSecond)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// The main window on a group chat's page.
void BM_GroupChatPageFrame(benchmark::State& state) {
    sevo_app_testing::HeadlessWindow w({1340, 880});
    w.entity.update(w.t.app(), [&](Sevo& s, gui::Context<Sevo>&) {
        sign_in(s);
        s.merge_chat_page(chat_of(1, 1000), false);
    });
    w.drain();
    w.w->draw();
    w.w->draw();
    for (auto _ : state)
        w.w->draw();
    view_frames::report_parts(state, w.w->window());
}
BENCHMARK(BM_GroupChatPageFrame)->Unit(benchmark::kMillisecond);

} // namespace
