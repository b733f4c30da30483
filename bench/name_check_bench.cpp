// The compose window's name check: 20 typed names resolved against the
// people of an account's 2,000 cached messages (as the check does it, on
// the mail runtime), against `notmuch address` asked for the same 20
// names over the same messages as a Maildir, one run per name as a
// completing address field would ask it, timed as whole processes.
#include <benchmark/benchmark.h>

#include <fstream>
#include <stdexcept>

#include "child_process.hpp"
#include "core_mail/cache.hpp"
#include "core_mail/mail.hpp"
#include "durad_ui/compose.hpp"
#include "durad_ui/runtime.hpp"
#include "fresh_mail_cache.hpp"
#include "gui/headless.hpp"

namespace {

constexpr int kMessages = 2000;
// Ten given names times forty family names: the most people person() can name without repeating a
// full name.
constexpr int kPeople = 400;

const char* const kGiven[] = {"Petr", "Jana", "Eva", "Tomáš", "Lucie", "Martin", "Hana", "Jiří", "Kateřina", "Pavel"};
const char* const kFamily[] = {"Novák", "Svoboda", "Dvořák", "Černý", "Procházka", "Kučera", "Veselý", "Horák",
                               "Němec", "Marek", "Pokorný", "Král", "Růžička", "Beneš", "Fiala", "Sedláček",
                               "Doležal", "Zeman", "Kolář", "Navrátil", "Čermák", "Urban", "Vaněk", "Blažek",
                               "Kříž", "Kovář", "Bartoš", "Vlček", "Polák", "Musil", "Kopecký", "Šimek",
                               "Konečný", "Malý", "Holub", "Štěpánek", "Kadlec", "Dostál", "Soukup", "Šťastný"};

core_mail::mail::Address person(int n) {
    const std::string name = std::string(kGiven[n % 10]) + " " + kFamily[(n / 10) % 40];
    return {"osoba" + std::to_string(n) + "@example.org", name};
}

// 7 and 13 share no factor with 400, so any 400 messages in a row go once through all the people,
// as senders and as second recipients. Over 2,000 messages each person therefore sends five and
// receives five, and nobody asked for by names() is absent from the cache.
core_mail::mail::Summary message(int i) {
    core_mail::mail::Summary m;
    m.id = "m" + std::to_string(i);
    m.thread_id = m.id;
    m.mailbox_ids["inbox"] = true;
    m.subject = "Zpráva " + std::to_string(i);
    // 10 + i % 50 stays within 10 to 59, so the minute has two digits without padding.
    m.received_at = "2025-01-01T10:" + std::to_string(10 + i % 50) + ":00Z";
    m.from = std::vector{person((i * 7) % kPeople)};
    m.to = std::vector<core_mail::mail::Address>{{"jana@example.org", "Jana"}, person((i * 13 + 1) % kPeople)};
    m.preview = "Dobrý den, posílám podklady.";
    return m;
}

// Whole names, family names, a given name and addresses: some resolve to
// one person, some to several, some to nobody.
std::vector<std::string> names() {
    std::vector<std::string> out;
    // Multiples of 37 up to 259 stay below kPeople, so all eight are people who occur in the
    // messages.
    for (int i = 0; i < 8; ++i) out.push_back(person(i * 37).name.value_or(""));
    // Each family name is shared by ten people, one for each given name.
    for (int i = 0; i < 6; ++i) out.push_back(kFamily[i * 5]);
    for (int i = 0; i < 4; ++i) out.push_back("osoba" + std::to_string(i * 91) + "@example.org");
    out.push_back("Jana");
    out.push_back("nikdo");
    return out;
}

// The messages in both forms, shared by the two benchmarks. fresh has to be declared first,
// because the two paths below are built from its folder and members are initialised in the order
// of declaration.
struct Cached {
    FreshMailCache fresh{"sevo-name-check-bench"};
    std::filesystem::path maildir = fresh.scratch.dir / "mail";
    std::filesystem::path config = fresh.scratch.dir / "notmuch-config";
    bool notmuch_ready = false;

    Cached() {
        std::vector<core_mail::mail::Summary> all;
        for (int i = 0; i < kMessages; ++i) all.push_back(message(i));
        if (auto stored = fresh.cache->apply_mailboxes("a", {}, "m"); !stored) throw std::runtime_error(stored.error().text());
        if (auto stored = fresh.cache->apply_emails("a", all, {}, std::nullopt); !stored)
            throw std::runtime_error(stored.error().text());
    }
    // Writes the Maildir and has notmuch index it, on the first call that needs it, so a run of
    // ours_name_check alone starts no outside program. The flag is set only when indexing
    // succeeded; callers test it before they time anything.
    void ready_notmuch() {
        if (notmuch_ready) return;
        for (const char* d : {"cur", "new", "tmp"}) std::filesystem::create_directories(maildir / d);
        auto written = [](const core_mail::mail::Address& a) { return "\"" + a.name.value_or("") + "\" <" + a.email + ">"; };
        for (int i = 0; i < kMessages; ++i) {
            const auto m = message(i);
            // The ":2,S" ending is the Maildir mark of a message already seen. The stream is a
            // temporary, closed at the end of the statement, so each file is complete before
            // notmuch reads it.
            std::ofstream(maildir / "cur" / (m.id + ":2,S"))
                << "From: " << written(m.from->front()) << "\nTo: " << written((*m.to)[0]) << ", " << written((*m.to)[1])
                << "\nSubject: " << m.id << "\nDate: Wed, 01 Jan 2025 10:00:00 +0000\nMessage-ID: <" << m.id
                << "@example.org>\nMIME-Version: 1.0\nContent-Type: text/plain; charset=utf-8\n\n"
                << m.preview << "\n";
        }
        // Empty exclude_tags keeps notmuch from hiding any message from a search, and
        // synchronize_flags=false keeps the file name flags and the tags apart.
        std::ofstream(config) << "[database]\npath=" << maildir.string() << "\n[new]\ntags=inbox\n"
                              << "[search]\nexclude_tags=\n[maildir]\nsynchronize_flags=false\n";
        notmuch_ready = bench_child::run({"notmuch", "--config=" + config.string(), "new", "--quiet"}).ok;
    }
};

// Made on the first call and kept for the whole run. Both benchmarks call it ahead of their timing
// loops, so filling the cache is not measured.
Cached& cached() {
    static Cached made;
    return made;
}

void ours_name_check(benchmark::State& state) {
    Cached& c = cached();
    gui::TestApp test;
    // Has to come before Runtime::global, which is asked for the runtime set up here.
    durad_ui::runtime::init(test.app());
    auto& rt = durad_ui::runtime::Runtime::global(test.app());
    std::size_t resolved = 0;
    for (auto _ : state) {
        // wait() blocks until the answers are in, so the time covers the way to the runtime and
        // back as well as the matching. The account "a" is the one the constructor stored the
        // messages under.
        auto answers = durad_ui::compose::resolve_names(rt, names(), nullptr, *c.fresh.cache, "a").wait();
        if (!answers) {
            state.SkipWithError("the names were not resolved");
            return;
        }
        // Reset for each pass, so the counter tells how many of the 20 names gave one person, not
        // a sum over the iterations.
        resolved = 0;
        for (const auto& r : *answers) resolved += std::holds_alternative<core_mail::people::Person>(r) ? 1 : 0;
    }
    state.counters["one_person"] = double(resolved);
}

void notmuch_address(benchmark::State& state) {
    Cached& c = cached();
    c.ready_notmuch();
    if (!c.notmuch_ready) {
        state.SkipWithError("notmuch did not index the Maildir");
        return;
    }
    for (auto _ : state) {
        // The 20 process times are added up and reported as one iteration, which makes it
        // comparable with one pass of ours_name_check over all the names.
        double seconds = 0;
        for (const std::string& name : names()) {
            // The quotes inside the query make a name of two words one phrase; without them the
            // second word would fall outside the from: or to: prefix.
            const auto ran = bench_child::run({"notmuch", "--config=" + c.config.string(), "address",
                                               "--output=sender", "--output=recipients", "--deduplicate=address",
                                               "from:\"" + name + "\" or to:\"" + name + "\""});
            if (!ran.ok) {
                state.SkipWithError("notmuch address failed");
                return;
            }
            seconds += ran.seconds;
        }
        state.SetIterationTime(seconds);
    }
}

} // namespace

BENCHMARK(ours_name_check)->Unit(benchmark::kMillisecond)->Iterations(10);
// The count is fixed because one iteration already starts 20 processes, 100 in all. UseManualTime
// makes the library take the summed seconds instead of its own clock.
BENCHMARK(notmuch_address)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
