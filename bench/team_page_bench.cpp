// The team page of a 5,000-member team: the member filter for a typed
// letter (folded substring, owners and the others apart) against `grep -F -i`
// over the same names in a UTF-8 locale, and one whole frame of the page
// with that filter (two sections and their rows) built, laid out and painted
// headless, against the 16.7 ms of a 60-Hz period.
#include <benchmark/benchmark.h>

#include "child_process.hpp"
#include "scratch_dir.hpp"

#include "sevo_app/ui/state/sevo.hpp"
#include "sevo_app/ui/team/page.hpp"
#include "sevo_app_testing/headless_window.hpp"

#include <gui/headless.hpp>

#include <fstream>

namespace {

namespace net = sevo_app::net;
using sevo_app::ui::FieldId;
using sevo_app::ui::PaneKind;
using sevo_app::ui::Sevo;

constexpr std::int64_t kTeam = 30;
constexpr const char* kLetter = "K";

std::vector<net::Member> members() {
    static const char* first[] = {"Jana", "Petr", "Eva", "Tomáš", "Kateřina", "Lukáš", "Zuzana",
                                  "Martin", "Šárka", "Jiří", "Markéta", "Ondřej"};
    static const char* last[] = {"Nováková", "Svoboda", "Dvořáková", "Král", "Černá", "Procházka",
                                 "Veselá", "Horák", "Němcová", "Marek", "Pokorná", "Růžička",
                                 "Beneš", "Fialová", "Sedláček"};
    std::vector<net::Member> out;
    for (std::int64_t i = 0; i < 5000; ++i)
        out.push_back({false, 1000 + i,
                       std::string(first[i % 12]) + " " + last[(i / 12) % 15] + " " +
                           std::to_string(i),
                       i % 50 == 0 ? "owner" : "member"});
    return out;
}

void BM_TeamFilterLetter(benchmark::State& state) {
    const auto list = members();
    std::size_t kept = 0;
    for (auto _ : state) {
        auto split = sevo_app::ui::team::split_members(list, kLetter);
        kept = split.owners.size() + split.others.size();
        benchmark::DoNotOptimize(split);
    }
    state.counters["kept"] = double(kept);
}
BENCHMARK(BM_TeamFilterLetter)->Unit(benchmark::kMillisecond);

// The peer: the same names one a line, the whole grep process each time.
void BM_GrepNamesLetter(benchmark::State& state) {
    ScratchDir dir("sevo-team-page");
    const auto file = dir.dir / "names.txt";
    {
        std::ofstream out(file);
        for (const auto& m : members())
            out << m.name << '\n';
    }
    std::size_t kept = 0;
    double cpu = 0;
    for (auto _ : state) {
        auto ran = bench_child::run({"/usr/bin/grep", "-F", "-i", kLetter, file.string()}, {},
                                    true, {"LC_ALL=C.UTF-8"});
        if (!ran.ok) {
            state.SkipWithError("grep did not run");
            return;
        }
        kept = std::size_t(std::count(ran.out.begin(), ran.out.end(), '\n'));
        cpu += ran.cpu_seconds;
        state.SetIterationTime(ran.seconds);
    }
    state.counters["kept"] = double(kept);
    // The process's own user and system time, start-up included.
    state.counters["grep_cpu_ms"] = benchmark::Counter(cpu * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_GrepNamesLetter)->UseManualTime()->Unit(benchmark::kMillisecond);

struct Page : sevo_app_testing::HeadlessWindow {
    Page() : HeadlessWindow({1340, 880}) {
        net::Me me;
        me.id = 1000;
        net::Domain d;
        d.id = 1;
        d.name = "Firma";
        net::Team team;
        team.id = kTeam;
        team.name = "Celá firma";
        team.role = "owner";
        team.members = 5000;
        d.teams = {team};
        me.domains = {d};
        entity.update(t.app(), [&](Sevo& s, gui::Context<Sevo>& cx) {
            s.apply_reply(net::Reply::Me{me}, cx);
            s.open_team(kTeam, sevo_app::ui::TeamTab::Members, cx);
            s.apply_reply(net::Reply::TeamMembers{members(), kTeam}, cx);
            s.set_field(FieldId::TeamSearch, kLetter, cx.app);
        });
        drain();
        w->draw();
    }
};

void BM_TeamPageFilteredFrame(benchmark::State& state) {
    Page p;
    for (auto _ : state) {
        p.entity.update(p.t.app(), [](Sevo&, gui::Context<Sevo>& cx) { cx.notify(); });
        p.w->window().draw();
        const auto& f = p.w->window().last_frame_timings();
        state.SetIterationTime(
            std::chrono::duration<double>(f.build + f.layout + f.prepaint + f.paint).count());
    }
    const auto& f = p.w->window().last_frame_timings();
    auto ms = [](gui::Duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    state.counters["build_ms"] = ms(f.build);
    state.counters["layout_ms"] = ms(f.layout);
    state.counters["paint_ms"] = ms(f.prepaint + f.paint);
}
BENCHMARK(BM_TeamPageFilteredFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
