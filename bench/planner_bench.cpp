// Typing in the meeting planner's who field with 5,000 people in the
// domain: the suggestions of each keystroke alone, and the keystroke with
// the main window drawn again around the open planner.
#include "sevo_app/ui/meeting/planning.hpp"
#include "sevo_app_testing/headless_window.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>
#include "core_base/text.hpp"

namespace {

namespace net = sevo_app::net;
using sevo_app::ui::FieldId;
using sevo_app::ui::Sevo;
namespace meeting = sevo_app::ui::meeting;

const char* const kFirst[] = {"Petr", "Jana", "Šárka", "Jiří", "Eva", "Tomáš", "Zuzana", "Lukáš",
                              "Věra", "Ondřej"};
const char* const kLast[] = {"Novák", "Dvořáková", "Černý", "Procházka", "Kučerová", "Veselý",
                             "Horáková", "Němec", "Pokorná", "Marek", "Růžička", "Šťastná"};

struct Planner : sevo_app_testing::HeadlessWindow {
    Planner() : HeadlessWindow({1340, 880}) {
        net::Me me;
        me.id = 1;
        net::Domain d;
        d.id = 1;
        d.name = "Firma";
        me.domains = {d};
        std::vector<net::Person> people;
        for (int i = 0; i < 5000; ++i) {
            net::Person p;
            p.id = 100 + i;
            p.name = std::string(kFirst[i % 10]) + " " + kLast[(i / 10) % 12] + " " + std::to_string(i);
            p.job = i % 3 ? "Vývoj" : "";
            p.email = "clovek" + std::to_string(i) + "@firma.cz";
            p.is_bot = i % 97 == 0;
            people.push_back(std::move(p));
        }
        entity.update(t.app(), [&](Sevo& s, gui::Context<Sevo>& cx) {
            s.loaded.me = me;
            s.loaded.people[1] = std::move(people);
            meeting::open_meeting_editor(s, std::nullopt, {}, 1766134800, 1766138400, cx.app);
        });
        t.run_until_parked();
        w->draw();
        drain();
    }
    void type(const std::string& text) {
        entity.update(t.app(), [&](Sevo& s, gui::Context<Sevo>& cx) { s.set_field(FieldId::PlanWho, text, cx.app); });
        t.run_until_parked();
    }
};

// Keystrokes of a name that few people share, so that every keystroke
// reads the whole list: "P", "Pe", ... "Petr Růžička 49".
const std::vector<std::string>& keystrokes() {
    static const std::vector<std::string> typed = [] {
        const std::string name = "Petr Růžička 49";
        std::vector<std::string> out;
        for (std::size_t i = 1; i <= name.size(); ++i)
            if (!core_base::text::utf8_continuation(name[i - 1]) &&
                (i == name.size() || !core_base::text::utf8_continuation(name[i])))
                out.push_back(name.substr(0, i));
        return out;
    }();
    return typed;
}

void BM_WhoSuggestions(benchmark::State& state) {
    Planner p;
    const auto& typed = keystrokes();
    std::size_t i = 0, offered = 0;
    for (auto _ : state) {
        p.type(typed[i++ % typed.size()]);
        offered += meeting::people_offers(p.s(), p.s().field_text(FieldId::PlanWho, p.t.app())).size();
    }
    benchmark::DoNotOptimize(offered);
    state.counters["people"] = 5000;
}
BENCHMARK(BM_WhoSuggestions)->Unit(benchmark::kMicrosecond);

// The keystroke as the user sees it: the field changes and the window, with
// the planner and its suggestion rows, is built and laid out again.
void BM_WhoKeystrokeFrame(benchmark::State& state) {
    Planner p;
    const auto& typed = keystrokes();
    std::size_t i = 0;
    for (auto _ : state) {
        p.type(typed[i++ % typed.size()]);
        p.w->draw();
    }
    state.counters["people"] = 5000;
}
BENCHMARK(BM_WhoKeystrokeFrame)->Unit(benchmark::kMicrosecond);

} // namespace
