// The find bar's count over a 20,000-message Czech conversation, timed
// against `grep -F -i -c` on the same bodies (one a line, UTF-8 locale) in
// the same run; and one frame of the activity feed with 1,000 entries and of
// the search page with 500 message hits, built, laid out and painted by the
// main window headless. Each frame should fit one 60-Hz display period.
#include <benchmark/benchmark.h>

#include "child_process.hpp"
#include "sevo_app/ui/state/sevo.hpp"
#include "sevo_app_testing/headless_window.hpp"
#include "view_frames.hpp"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace net = sevo_app::net;
namespace fs = std::filesystem;
using sevo_app::ui::FieldId;
using sevo_app::ui::PaneKind;
using sevo_app::ui::Sevo;

constexpr const char* kNeedle = "Nasazení";

// Czech sentences of chat length; every 97th message names the word.
std::vector<std::string> czech_bodies(std::size_t n) {
    // None of these sentences holds the searched word, so the matches come from the suffix added
    // below. One sentence contains a newline, which matters once the bodies are written to a file
    // as lines.
    static const char* const kLines[] = {
        "Dobré ráno, posílám přehled úkolů na tento týden.",
        "Žluťoučký kůň úpěl ďábelské ódy, ale testy prošly.",
        "Můžeš se prosím podívat na ten *návrh* smlouvy do čtvrtka?",
        "Schůzka se přesouvá na středu v 10:00, místnost Říp.",
        "> Kdo to převezme?\nVezmu si to odpoledne, @Eva pomůže.",
        "Účetní uzávěrka čeká na podklady od oddělení nákupu.",
        "Díky, vypadá to dobře; jen oprav překlep ve třetím odstavci.",
    };
    std::vector<std::string> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::string body = kLines[i % std::size(kLines)];
        // Index 0 matches too, so 20,000 bodies give 207 matches (0, 97, ... 19,982). Even
        // multiples such as 194 take the lower-case ending and odd ones such as 97 the capitals.
        // Neither spells kNeedle with its own capitalisation, so a search has to fold case,
        // including í against Í, to find them.
        if (i % 97 == 0)
            body += i % 2 ? " NASAZENÍ je naplánované na pátek." : " nasazení proběhlo v pořádku.";
        out.push_back(std::move(body));
    }
    return out;
}

// Holds the conversation open in the inbox with the find field filled in. The bodies are a member
// with an initializer, so they are ready before the constructor body copies them into messages.
struct FindWindow : sevo_app_testing::HeadlessWindow {
    std::vector<std::string> bodies = czech_bodies(20'000);
    FindWindow() {
        entity.update(t.app(), [&](Sevo& s, gui::Context<Sevo>& cx) {
            s.nav.pane = {PaneKind::Inbox, 0};
            net::Conversation c;
            c.id = 12;
            c.space = 7;
            for (std::size_t i = 0; i < bodies.size(); ++i) {
                net::Msg m;
                // Ids start at 1, so message id 1 carries body 0.
                m.id = std::int64_t(i + 1);
                m.author = {5, "Petr Svoboda"};
                m.body = bodies[i];
                c.messages.push_back(std::move(m));
            }
            s.nav.thread = std::move(c);
            // The field is set after the thread is in place, so whatever the change sets off finds
            // the messages there.
            s.set_field(FieldId::Find, kNeedle, cx.app);
        });
        // Lets the work queued by the update finish here, before the benchmark loop starts its
        // clock.
        t.run_until_parked();
    }
};

void BM_FindMatches20000(benchmark::State& state) {
    FindWindow w;
    std::size_t hits = 0;
    for (auto _ : state) {
        // Assigned and not added up, so the counter reports the hits of one pass however many
        // iterations run.
        hits = w.s().find_matches(w.t.app()).size();
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = double(hits);
}

// The same bodies as lines of a file: one grep process per iteration, timed
// from its start to its end.
void BM_GrepFixedIgnoreCase20000(benchmark::State& state) {
    // The process id in the name keeps two benchmark processes running at once from writing the
    // same file.
    const fs::path file = fs::temp_directory_path() / ("sevo-find-bench-" + std::to_string(::getpid()));
    {
        // The inner scope closes the stream, which flushes the last lines to disk before grep
        // opens the file.
        std::ofstream out(file, std::ios::binary);
        for (std::string body : czech_bodies(20'000)) {
            // grep -c counts lines, so a body with a newline in it would become two. With a space
            // instead, the file has one line per body and the count can be set beside the number
            // of messages.
            for (char& c : body)
                if (c == '\n')
                    c = ' ';
            out << body << '\n';
        }
    }
    std::string count;
    for (auto _ : state) {
        // The UTF-8 locale lets -i treat Í and í as the same letter; in the plain C locale they
        // are just unequal bytes and the capitalised bodies would be missed.
        const bench_child::Ran r = bench_child::run({"/usr/bin/grep", "-F", "-i", "-c", kNeedle, file.string()},
                                                    {}, true, {"LC_ALL=C.UTF-8"});
        if (!r.ok) {
            state.SkipWithError("grep did not run");
            // Leaves the loop without returning, so the file is still removed below.
            break;
        }
        count = r.out;
        state.SetIterationTime(r.seconds);
    }
    // The count stays empty if grep failed, and std::stod throws on an empty string, hence the
    // "0". The newline after grep's number is ignored by stod.
    state.counters["hits"] = std::stod(count.empty() ? "0" : count);
    std::error_code ec;
    // With an error code passed in, a failed removal does not throw.
    fs::remove(file, ec);
}

// `then` runs once what `setup` set off has run (a field's change event).
template <class Setup, class Then>
void frames(benchmark::State& state, Setup setup, Then then) {
    sevo_app_testing::HeadlessWindow w;
    w.entity.update(w.t.app(), [&](Sevo& s, gui::Context<Sevo>& cx) { setup(s, cx); });
    w.t.run_until_parked();
    w.entity.update(w.t.app(), [&](Sevo& s, gui::Context<Sevo>&) { then(s); });
    w.drain();
    // Two untimed draws come first, so that work done just once for the new content stays out of
    // the measured frames.
    w.w->draw();
    w.w->draw();
    view_frames::timed_frames(state, w.w->window(), [&] {
        // Changes no state and just notifies, so that the view is built again from the same
        // content.
        w.entity.update(w.t.app(), [](Sevo&, gui::Context<Sevo>& cx) { cx.notify(); });
    });
}

void BM_ActivityFeedFrame1000(benchmark::State& state) {
    frames(state, [](Sevo& s, gui::Context<Sevo>& cx) {
        s.apply_reply(net::Reply::Me{view_frames::channel_user()}, cx);
        const char* kinds[] = {"mention", "reply", "reaction", "call", "meeting", "announced"};
        net::Activity a;
        for (int i = 0; i < 1000; ++i) {
            net::Happened h;
            // Kind and person both follow i % 6, so a given person has one kind of entry
            // throughout, while excerpts repeat every four.
            h.kind = kinds[i % 6];
            h.id = i + 1;
            // Times fall by ten minutes per entry, newest first; 1,000 entries reach back 599,400
            // seconds, a little under seven days.
            h.at = 1'766'000'000 - i * 600;
            h.who = {10 + i % 6, "Člověk " + std::to_string(i % 6)};
            h.thread = 500 + i;
            h.space_name = "Obecné";
            h.title = "Vlákno číslo " + std::to_string(i);
            h.excerpt = view_frames::kChatBodies[i % 4];
            h.emoji = "👍";
            h.call_kind = "audio";
            h.unread = i % 3 == 0;
            a.items.push_back(std::move(h));
        }
        // Must agree with the flags set above: i % 3 == 0 holds for 0, 3, ... 999, which is 334
        // entries. Change it along with the number of entries.
        a.unread = 334;
        s.apply_reply(net::Reply::Activity{std::move(a), std::nullopt}, cx);
        s.nav.pane = {PaneKind::Activity, 0};
    }, [](Sevo&) {});
}

void BM_SearchPageFrame500(benchmark::State& state) {
    frames(state, [](Sevo& s, gui::Context<Sevo>& cx) {
        s.apply_reply(net::Reply::Me{view_frames::channel_user()}, cx);
        s.set_field(FieldId::Finder, "nasazení", cx.app);
    }, [](Sevo& s) {
        // The results are stored in this second step, after the finder field's change event has
        // run, so that the event cannot disturb them.
        net::search::Messages found;
        for (int i = 0; i < 500; ++i) {
            net::Hit h;
            h.id = 1000 + i;
            h.thread = 500 + i;
            h.space_name = "Obecné";
            h.author = {10 + i % 6, "Člověk " + std::to_string(i % 6)};
            h.excerpt = view_frames::kChatBodies[i % 4];
            h.at = 1'766'000'000 - i * 600;
            h.title = i % 2 ? "Nasazení verze 2.4…" : "Plán";
            h.files = i % 5 == 0;
            h.chat = i % 7 == 0;
            found.hits.push_back(std::move(h));
        }
        s.nav.pane = {PaneKind::Search, 0};
        // Written straight into the loaded state, with the same query text as the finder field
        // holds.
        s.loaded.search_results =
            net::Reply::SearchResults{{{}, {}, {}, false, false, "nasazení", "messages"}, std::move(found)};
    });
}

BENCHMARK(BM_FindMatches20000)->Unit(benchmark::kMillisecond);
// The reported time is the child's own seconds passed to SetIterationTime, not the time around the
// loop body.
BENCHMARK(BM_GrepFixedIgnoreCase20000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ActivityFeedFrame1000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchPageFrame500)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
