// The main window with a big account (5 domains, 1,000 spaces, 5,000
// people): one frame (per-frame sync and root render), completion after "@"
// with a two-letter query, a user-record reply, and 10,000 small replies
// through the reply pump.
#include <benchmark/benchmark.h>

#include "big_account.hpp"
#include "sevo_app/actions.hpp"
#include "sevo_app/keymap.hpp"
#include "sevo_app/ui/state/sevo.hpp"
#include "sevo_app_testing/headless_window.hpp"
#include "sevo_core/markup.hpp"
#include "test_peer/support.hpp"

#include <kit/kit.hpp>
#include <gui/headless.hpp>

namespace {

namespace net = sevo_app::net;
using sevo_app::ui::Sevo;
using bench_account::big_account;

// Each benchmark builds its own window, and the constructor loads it through the same apply path
// that replies take: first the account, then the people of each domain, then an inbox. The account
// has to come first, because the people replies are made from the domains it leaves in the loaded
// state. The loading is drained before any timed loop starts.
struct Window : sevo_app_testing::HeadlessWindow {
    Window() {
        apply(net::Reply::Me{big_account()});
        std::vector<net::Person> people;
        for (const auto& d : entity.read(t.app()).loaded.me->domains) {
            // The vector is reused, so without this each reply would also carry the people of the
            // domains before it.
            people.clear();
            for (const auto& who : d.people)
                people.push_back({who.id, who.name, "available", "", "", false, "vývoj", "Praha"});
            apply(net::Reply::People{people, d.id});
        }
        std::vector<net::Row> rows;
        // The ids run from 0 to 199 and the sixth field from 100 to 896 in steps of 4.
        for (int i = 0; i < 200; ++i)
            rows.push_back({i, "", "", "", 1, "", 100 + 4 * i, "", 0, true});
        apply(net::Reply::Inbox{rows});
        drain();
    }
};

void BM_FrameOfABigAccount(benchmark::State& state) {
    Window w;
    for (auto _ : state) {
        // Notifying before each draw marks the view as changed, so that every iteration has a
        // render to do.
        w.entity.update(w.t.app(), [](Sevo&, gui::Context<Sevo>& cx) { cx.notify(); });
        w.w->draw();
    }
}
BENCHMARK(BM_FrameOfABigAccount)->Unit(benchmark::kMillisecond);

void BM_MentionCompletionTwoLetters(benchmark::State& state) {
    Window w;
    std::vector<net::Who> source;
    for (const auto& d : w.entity.read(w.t.app()).loaded.me->domains)
        source.insert(source.end(), d.people.begin(), d.people.end());
    const Sevo& s = w.entity.read(w.t.app());
    for (auto _ : state) {
        // Folding the query is part of the measured time; gathering the source is not.
        auto entries = s.people_candidates(source, sevo_core::markup::fold("Lu"), 6);
        benchmark::DoNotOptimize(entries);
    }
}
BENCHMARK(BM_MentionCompletionTwoLetters)->Unit(benchmark::kMicrosecond);

void BM_UserRecordReply(benchmark::State& state) {
    Window w;
    const net::Me me = big_account();
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh copy for each iteration, since apply is given it by move; the copying stays
        // outside the timing.
        net::Reply reply = net::Reply::Me{me};
        state.ResumeTiming();
        w.apply(std::move(reply));
        // Work left for the drain is not measured, but it is finished before the next reply.
        state.PauseTiming();
        w.drain();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UserRecordReply)->Unit(benchmark::kMillisecond);

void BM_TenThousandRepliesThroughThePump(benchmark::State& state) {
    Window w;
    auto replies = w.entity.read(w.t.app()).session.replies;
    for (auto _ : state) {
        for (int i = 0; i < 9999; ++i)
            replies->send(net::Reply::Notice{"n"});
        // The 10,000th reply differs from the 9,999 before it, so its text marks the end of the
        // batch.
        replies->send(net::Reply::Notice{"end"});
        w.t.run_until([&] { return w.entity.read(w.t.app()).loaded.notice == "end"; },
                      std::chrono::milliseconds(10000));
        // A leftover "end" would satisfy the next iteration's wait at once.
        w.entity.update(w.t.app(), [](Sevo& s, gui::Context<Sevo>&) { s.loaded.notice.clear(); });
    }
}
BENCHMARK(BM_TenThousandRepliesThroughThePump)->Unit(benchmark::kMillisecond);

} // namespace
