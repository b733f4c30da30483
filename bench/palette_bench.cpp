// The jump palette of a big account (5 domains, 5,000 spaces, 5,000 people,
// 5,000 inbox rows): building its entries and filtering them for a typed
// query, against `fzf --filter` on the same lines (title and subtitle) in
// the same run. Ours is timed as the palette runs it on every keystroke; the
// other program as a whole process reading the lines from a file, since
// that is the only way to ask it the same question from here.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "command_times.hpp"
#include "scratch_dir.hpp"
#include "sevo_app/net/lists.hpp"
#include "sevo_app/net/pages.hpp"
#include "sevo_app/ui/overlay/palette.hpp"

namespace {

namespace fs = std::filesystem;
using sevo_app::ui::overlay::palette_entries;
using sevo_app::ui::overlay::palette_matches;

// The benchmark argument is an index into this array, so the `DenseRange(0, 2)` registrations at
// the end must be changed along with the number of queries.
constexpr const char* kQueries[] = {"pod", "novak", "porada 12"};

// The generators below index these three arrays with the literal moduli 16, 8 and 11, which equal
// their lengths. Adding or removing a word needs the same change there: too large a modulus reads
// past the end.
const char* const kWords[] = {"podpora", "vývoj", "prodej", "nákup", "sklad", "porada",
                              "účetnictví", "marketing", "provoz", "servis", "kvalita",
                              "doprava", "právní", "personální", "plánování", "výroba"};
const char* const kFirst[] = {"Jana", "Petr", "Eva", "Tomáš", "Lucie", "Martin", "Olga", "Jiří"};
const char* const kLast[] = {"Nováková", "Svoboda", "Dvořáková", "Král", "Malá", "Černý",
                             "Procházka", "Kučerová", "Veselý", "Horáková", "Podolský"};

struct Account {
    sevo_app::net::Me me;
    std::vector<sevo_app::net::Row> inbox;
};

// Built on the first call and then shared by reference, so both benchmarks query the same data.
// Names and ids follow from the loop counters alone, with no random source, and so repeat from run
// to run.
const Account& account() {
    static const Account a = [] {
        Account out;
        out.me.id = 1;
        // One counter numbers spaces, people and threads. Within the inner loop a space and a
        // person take turns, so spaces get 100, 102, 104 and so on, people the odd numbers
        // between, and the first inbox thread 10100.
        std::int64_t next = 100;
        for (int d = 0; d < 5; ++d) {
            sevo_app::net::Domain domain;
            domain.id = d + 1;
            domain.name = "Firma " + std::to_string(d + 1);
            for (int i = 0; i < 1000; ++i) {
                sevo_app::net::Space s;
                s.id = next++;
                // 7 shares no factor with 16, so all the words come up in turn. Domain d = 1 at i
                // = 12 gives (84 + 1) % 16 = 5, the space "porada 12", which is exactly the third
                // query.
                s.name = std::string(kWords[(i * 7 + d) % 16]) + " " + std::to_string(i);
                s.kind = i % 10 == 0 ? "direct" : "channel";
                s.is_private = i % 5 == 1;
                domain.spaces.push_back(std::move(s));
                // First and last names step through lists of 8 and 11, so a pair returns after 88
                // people; the number at the end keeps names within a domain distinct. With d = 0
                // and i = 1 this gives "Petr Král 1".
                domain.people.push_back({next++, std::string(kFirst[(i + d) % 8]) + " " +
                                                     kLast[(i * 3 + d) % 11] + " " +
                                                     std::to_string(i)});
            }
            out.me.domains.push_back(std::move(domain));
        }
        for (int i = 0; i < 5000; ++i) {
            sevo_app::net::Row r;
            r.thread = next++;
            r.title = "Porada o " + std::string(kWords[i % 16]) + " č. " + std::to_string(i);
            r.domain = i % 5 + 1;
            r.domain_name = "Firma " + std::to_string(i % 5 + 1);
            // Relies on the numbering above: the space made k-th, counted from 0, has id 100 + 2k,
            // so row 3 points to space 106. Another id taken in that loop would break this.
            r.space = 100 + 2 * (i % 5000);
            r.space_name = "jinde";
            out.inbox.push_back(std::move(r));
        }
        return out;
    }();
    return a;
}

// Builds the entries anew on each call, so the time covers building as well as filtering.
std::size_t ours(std::string_view query) {
    const auto& a = account();
    const auto entries = palette_entries(&a.me, a.inbox, {}, {}, false);
    return palette_matches(entries, query).size();
}

// The entries' lines for the other program, once per run.
const fs::path& lines_file() {
    static ScratchDir dir("sevo-palette-bench");
    static const fs::path path = [] {
        const auto& a = account();
        fs::path p = dir.dir / "entries.txt";
        std::ofstream out(p);
        // The arguments are the same as in `ours`, so both programs search the same entries;
        // change them together.
        for (const auto& e : palette_entries(&a.me, a.inbox, {}, {}, false))
            out << e.title << '\t' << e.subtitle << '\n';
        // The stream is closed when the lambda returns, so the file is fully written before a
        // child process can read it.
        return p;
    }();
    return path;
}

void ours_build_and_filter(benchmark::State& state) {
    const std::string query = kQueries[state.range(0)];
    std::size_t found = 0;
    // `command_micros` gives microseconds and `SetIterationTime` takes seconds, hence the division
    // by 1e6.
    for (auto _ : state)
        state.SetIterationTime(command_micros([&] { return found = ours(query); }) / 1e6);
    state.SetLabel(query);
    state.counters["entries"] = double(palette_entries(&account().me, account().inbox, {}, {},
                                                       false)
                                           .size());
    state.counters["found"] = double(found);
}

void fzf_filter(benchmark::State& state) {
    const std::string query = kQueries[state.range(0)];
    const fs::path& file = lines_file();
    std::size_t found = 0;
    for (auto _ : state) {
        const auto ran = bench_child::run({"fzf", "--filter", query}, {}, true, {}, file);
        // The exit status is not consulted: fzf ends with 1 when nothing matches, which is a valid
        // result here.
        if (!ran.seconds) {
            state.SkipWithError("fzf did not run (scripts/setup installs it)");
            return;
        }
        // fzf prints one match per line, so the newlines give the number of matches.
        found = std::size_t(std::count(ran.out.begin(), ran.out.end(), '\n'));
        state.SetIterationTime(ran.seconds);
    }
    state.SetLabel(query);
    state.counters["found"] = double(found);
}

BENCHMARK(ours_build_and_filter)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(fzf_filter)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
