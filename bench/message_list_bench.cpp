// The mail window's message list, headless: a frame while scrolling a
// folder of 10,000 rows (a wheel step each), and search as you type — one
// word over 100,000 cached messages, from the typed text to the first frame
// that shows the hits — against `notmuch search` of the same word over the
// same messages kept as a Maildir and indexed beforehand (the whole process
// timed).
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <thread>

#include "child_process.hpp"
#include "core_base/text.hpp"
#include "core_mail/cache.hpp"
#include "core_mail/text.hpp"
#include "durad_ui/account.hpp"
#include "durad_ui/messages.hpp"
#include "durad_ui/window.hpp"
#include "gui/headless.hpp"
#include "kit/kit.hpp"
#include "scratch_dir.hpp"

namespace {

using namespace core_mail;
using durad_ui::messages::MessageList;
namespace sql = core_search::sql;

const char* const kTopics[] = {"porada", "smlouva", "rozpočet", "dodávka", "nabídka", "výkaz", "termín"};

// Message i of the folder: every twentieth an invoice, newest first by i.
mail::Summary message(int i) {
    mail::Summary s;
    s.id = "m" + std::to_string(i);
    s.thread_id = s.id;
    s.mailbox_ids = {{"inbox", true}};
    if (i % 4 != 0)
        s.keywords = {{"$seen", true}};
    if (i % 31 == 0)
        s.keywords["$flagged"] = true;
    s.from = std::vector<mail::Address>{{"kolega" + std::to_string(i % 83) + "@example.org",
                                         "Kolega " + std::to_string(i % 83)}};
    s.subject = std::string(i % 20 == 0 ? "Faktura " : "") + kTopics[i % 7] + " " + std::to_string(i);
    // 300 a day, a minute apart, going back from the last day of 2025.
    using namespace std::chrono;
    const year_month_day day{sys_days{2025y / December / 31} - days{i / 300}};
    const int minute = i % 300;
    char when[40];
    std::snprintf(when, sizeof when, "%04d-%02u-%02uT%02d:%02d:00Z", int(day.year()), unsigned(day.month()),
                  unsigned(day.day()), 23 - minute / 60, 59 - minute % 60);
    s.received_at = when;
    s.preview = std::string("Dobrý den, posílám ") + kTopics[(i * 3) % 7] + " ke schválení. S pozdravem";
    s.has_attachment = i % 9 == 0;
    return s;
}

class Refused final : public account::Credentials {
public:
    core_base::Result<account::Grant, account::Denied> grant() const override {
        return core_base::err(account::Denied{});
    }
};

struct ListRoot {
    gui::Entity<MessageList> list;
    gui::AnyElement render(gui::Window&, gui::Context<ListRoot>&) { return gui::view(list); }
};

// A list in a 420 × 900 window over a cache in its own folder.
struct Shown {
    ScratchDir scratch{"sevo-list-bench"};
    gui::TestApp t;
    std::optional<cache::Cache> cache;
    gui::Entity<durad_ui::account::Account> account;
    gui::Entity<MessageList> list;
    std::optional<gui::TestWindow> w;

    Shown() {
        durad_ui::window::init(t.app());
        kit::init(t.app());
        auto c = cache::open(scratch.dir);
        if (!c)
            throw std::runtime_error(c.error().text());
        cache.emplace(std::move(*c));
        auto credentials = std::make_shared<Refused>();
        account = t.app().new_entity<durad_ui::account::Account>([&](gui::Context<durad_ui::account::Account>& cx) {
            auto a = durad_ui::account::Account::create("a", "a", credentials, *cache, cx);
            a.pump.cancel();
            return a;
        });
        list = t.app().new_entity<MessageList>([](gui::Context<MessageList>&) { return MessageList{}; });
        w.emplace(t.open_window<ListRoot>({420, 900}, [&](gui::Window&, gui::Context<ListRoot>&) { return ListRoot{list}; }));
    }
    template <class F> void with(F&& f) {
        list.update(t.app(), [&](MessageList& l, gui::Context<MessageList>& cx) { f(l, cx); });
    }
    mail::Mailbox inbox() const {
        mail::Mailbox m;
        m.id = m.name = "inbox";
        m.role = "inbox";
        return m;
    }
};

void ours_scroll_frame(benchmark::State& state) {
    Shown s;
    std::vector<mail::Summary> rows;
    for (int i = 0; i < 10000; ++i)
        rows.push_back(message(i));
    s.with([&](MessageList& l, auto& cx) {
        l.folder = s.inbox();
        l.set_rows(std::move(rows));
        cx.notify();
    });
    s.t.run_until_parked();
    s.w->draw();
    if (!s.w->find("msg-m0")) {
        state.SkipWithError("the list does not show its first row");
        return;
    }
    float step = -300;
    std::uint64_t frames = 0;
    for (auto _ : state) {
        const std::uint64_t before = s.w->window().frame_count();
        s.w->scroll({200, 450}, {0, step});
        if (s.w->window().frame_count() == before)
            s.w->draw();
        frames += s.w->window().frame_count() - before;
        // Down the list and back up now and then.
        step = s.w->find("msg-m9999") ? 300.f : (s.w->find("msg-m0") ? -300.f : step);
    }
    state.counters["rows"] = 10000;
    state.counters["frames"] = benchmark::Counter(double(frames), benchmark::Counter::kAvgIterations);
}

constexpr int kCached = 100000;

// The folder cached once with its search rows, and the same messages as a
// Maildir indexed by notmuch.
struct Searched {
    Shown s;
    std::filesystem::path maildir = s.scratch.dir / "mail";
    std::filesystem::path config = s.scratch.dir / "notmuch-config";
    bool notmuch_ready = false;

    Searched() {
        auto made = sql::with(s.cache->pool(), [&](sql::Connection& c) -> sql::Result<void> {
            SEVO_TRY(sql::Statement * a1, c.prepare(cache::statements::kUpsertAccount));
            SEVO_CHECK(a1->bind(1, "a").bind(2, "a").bind(3, "imaps://mail.example.org").bind(4, "jana").run());
            SEVO_TRY(sql::Transaction t, sql::Transaction::begin(c));
            for (int i = 0; i < kCached; ++i) {
                const mail::Summary m = message(i);
                SEVO_TRY(sql::Statement * e1, c.prepare(cache::statements::kUpsertEntry));
                SEVO_CHECK(e1->bind(1, "a").bind(2, m.id).bind(3, m.received_at).bind(4, mail::stored_form(m)).run());
                SEVO_TRY(sql::Statement * p2, c.prepare(cache::statements::kPlaceEntry));
                SEVO_CHECK(p2->bind(1, "a").bind(2, "inbox").bind(3, m.id).bind(4, m.received_at).run());
                SEVO_CHECK(s.cache->index().put(c, text::doc("a", m, nullptr)));
            }
            return t.commit();
        });
        if (!made)
            throw std::runtime_error(made.error());
        // The one transaction above leaves a log of some 80 MB, which the
        // pool copies into the file on a thread of its own while the next
        // statements run. The row times a search over a cache at rest, as a
        // user's is between syncs: the copy is finished first (asked again
        // while the pool's own copy holds the file).
        for (int tries = 0;; ++tries) {
            auto busy = sql::with(s.cache->pool(), [](sql::Connection& c) -> sql::Result<bool> {
                SEVO_TRY(sql::Statement * st, c.prepare("PRAGMA wal_checkpoint(TRUNCATE)"));
                SEVO_TRY(bool row, st->step());
                const bool was = !row || st->integer(0) != 0;
                SEVO_CHECK(st->run());
                return was;
            });
            if (!busy)
                throw std::runtime_error(busy.error());
            if (!*busy)
                break;
            if (tries == 600)
                throw std::runtime_error("the log was not copied into the file within a minute");
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        s.with([&](MessageList& l, auto& cx) { l.open(s.account, s.inbox(), cx); });
        s.t.run_until([&] { return !s.list.read(s.t.app()).loading; }, std::chrono::seconds(60));
        s.w->draw();
    }

    // The Maildir and its index, made the first time notmuch is timed.
    void ready_notmuch() {
        if (notmuch_ready)
            return;
        std::filesystem::create_directories(maildir / "cur");
        std::filesystem::create_directories(maildir / "new");
        std::filesystem::create_directories(maildir / "tmp");
        for (int i = 0; i < kCached; ++i) {
            const mail::Summary m = message(i);
            std::ofstream(maildir / "cur" / (m.id + ":2,S"))
                << "From: " << m.from->front().name.value_or("") << " <" << m.from->front().email << ">\n"
                << "To: jana@example.org\nSubject: =?UTF-8?B?" << core_base::text::base64(*m.subject) << "?=\n"
                << "Date: Wed, 01 Jan 2025 10:00:00 +0000\nMessage-ID: <" << m.id << "@example.org>\n"
                << "MIME-Version: 1.0\nContent-Type: text/plain; charset=utf-8\n\n"
                << m.preview << "\n";
        }
        std::ofstream(config) << "[database]\npath=" << maildir.string() << "\n[new]\ntags=inbox\n"
                              << "[search]\nexclude_tags=\n[maildir]\nsynchronize_flags=false\n";
        const auto indexed = bench_child::run({"notmuch", "--config=" + config.string(), "new", "--quiet"});
        notmuch_ready = indexed.ok;
    }
};

Searched& searched() {
    static Searched made;
    return made;
}

void ours_search_as_you_type(benchmark::State& state) {
    Searched& c = searched();
    Shown& s = c.s;
    std::size_t hits = 0;
    for (auto _ : state) {
        s.with([&](MessageList& l, auto& cx) { l.search(std::nullopt, cx); });
        s.t.run_until([&] { return !s.list.read(s.t.app()).loading; }, std::chrono::seconds(60));
        s.w->draw();
        const auto started = bench_child::Clock::now();
        s.with([&](MessageList& l, auto& cx) { l.search(std::string("faktura"), cx); });
        s.t.run_until([&] { return !s.list.read(s.t.app()).loading; }, std::chrono::seconds(60));
        const auto applied = bench_child::Clock::now();
        s.w->draw();
        state.SetIterationTime(std::chrono::duration<double>(bench_child::Clock::now() - started).count());
        state.counters["applied_ms"] = std::chrono::duration<double, std::milli>(applied - started).count();
        hits = s.list.read(s.t.app()).rows.size();
    }
    if (!s.w->find("msg-m0"))
        state.SkipWithError("the first hit is not drawn");
    state.counters["hits"] = static_cast<double>(hits);
}

void notmuch_search(benchmark::State& state) {
    Searched& c = searched();
    c.ready_notmuch();
    if (!c.notmuch_ready) {
        state.SkipWithError("notmuch did not index the Maildir");
        return;
    }
    for (auto _ : state) {
        const auto ran = bench_child::run(
            {"notmuch", "--config=" + c.config.string(), "search", "--limit=200", "faktura"});
        if (!ran.ok) {
            state.SkipWithError("notmuch search failed");
            return;
        }
        state.SetIterationTime(ran.seconds);
    }
}

} // namespace

BENCHMARK(ours_scroll_frame)->Unit(benchmark::kMillisecond);
BENCHMARK(ours_search_as_you_type)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(notmuch_search)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
