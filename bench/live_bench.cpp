// 1,000 mixed realtime events through the main window on a big account
// (5 domains, 1,000 spaces, 5,000 people) with an open thread of 500
// messages, a space chat of 500 and 50 threads of 20 messages held in post
// lists: new messages, typing, edits, reactions, pins, presence, status,
// read marks and last-message previews. The goal is one 60-Hz display
// period (16.7 ms) for the whole batch.
#include <benchmark/benchmark.h>

#include "big_account.hpp"
#include "sevo_app/actions.hpp"
#include "sevo_app/keymap.hpp"
#include "sevo_app/ui/state/sevo.hpp"
#include "sevo_app_testing/headless_window.hpp"

#include <kit/kit.hpp>
#include <gui/headless.hpp>

namespace {

namespace net = sevo_app::net;
using sevo_app::ui::Sevo;

net::Msg said(std::int64_t id, std::int64_t author, std::int64_t thread) {
    net::Msg m;
    m.id = id;
    m.author = {author, "Petr " + std::to_string(author)};
    m.body = "Zpráva číslo " + std::to_string(id) + " o nasazení";
    m.thread = thread;
    m.reactions = {{"👍", 2, false, {{author, m.author.name}, {7, "Eva"}}}};
    return m;
}

// The window as a busy user has it: a thread open, a chat shown, threads
// unfolded in a post list.
struct LiveWindow : sevo_app_testing::HeadlessWindow {
    LiveWindow() {
        apply(net::Reply::Me{bench_account::big_account()});
        entity.update(t.app(), [](Sevo& s, gui::Context<Sevo>&) {
            net::Conversation thread;
            thread.id = 1;
            thread.space = 101;
            for (std::int64_t i = 0; i < 500; ++i)
                thread.messages.push_back(said(10000 + i, 200 + i % 50, 1));
            s.nav.thread = std::move(thread);
            net::Chat chat;
            chat.space = 100;
            for (std::int64_t i = 0; i < 500; ++i)
                chat.messages.push_back(said(20000 + i, 1 + i % 2 * 200, 2));
            s.nav.pane = {sevo_app::ui::PaneKind::Space, 100};
            s.nav.space_conversation = Sevo::SpaceConversation{100, std::nullopt, chat};
            for (std::int64_t t = 0; t < 50; ++t)
                for (std::int64_t i = 0; i < 20; ++i)
                    s.loaded.thread_cache[100 + t].push_back(said(30000 + t * 20 + i, 300, 100 + t));
        });
        drain();
    }
};

// A thousand events of the kinds a busy hour brings, each on loaded records.
std::vector<net::Live> busy_events() {
    std::vector<net::Live> out;
    for (std::int64_t i = 0; i < 1000; ++i) {
        const std::int64_t id = 10000 + (i * 7) % 500;
        const net::Who who{200 + i % 50, "Petr"};
        switch (i % 10) {
        case 0:
            out.push_back(net::live::Message{1, 50000 + i, who, {1}, "nová zpráva", 1700});
            break;
        case 1:
            out.push_back(net::live::Typing{1, who});
            break;
        case 2:
            out.push_back(net::live::MessageEdited{id, "opraveno", 1800});
            break;
        case 3:
            out.push_back(net::live::Reacted{id, "🎉", who, i % 20 < 10});
            break;
        case 4:
            out.push_back(net::live::Pinned{20000 + i % 500, who});
            break;
        case 5:
            out.push_back(net::live::Presence{who, i % 20 < 10});
            break;
        case 6:
            out.push_back(net::live::StatusChanged{who, "away", "oběd", std::nullopt});
            break;
        case 7:
            out.push_back(net::live::Seen{100, who});
            break;
        case 8:
            out.push_back(net::live::ChatLast{100 + i % 1000, net::Last{}});
            break;
        default:
            out.push_back(net::live::ViewChanged{30000 + i % 1000, {}});
            break;
        }
    }
    return out;
}

void BM_ThousandLiveEventsOnABigAccount(benchmark::State& state) {
    LiveWindow w;
    const std::vector<net::Live> events = busy_events();
    for (auto _ : state) {
        w.entity.update(w.t.app(), [&](Sevo& s, gui::Context<Sevo>& cx) {
            for (const auto& e : events)
                s.apply_live(e, cx);
        });
        state.PauseTiming();
        w.drain();
        w.entity.update(w.t.app(), [](Sevo& s, gui::Context<Sevo>&) {
            // The new messages go again, so that each round finds the same thread.
            auto& list = s.nav.thread->messages;
            list.resize(500);
        });
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ThousandLiveEventsOnABigAccount)->Unit(benchmark::kMillisecond);

} // namespace
