// The mail place. The first switch to it, to the mail window's first frame,
// with three accounts of 40 folders and a "durad.db" of 50,000 messages,
// against the SQLite shell's open of the same file with the same schema
// statements and folder reads (one whole process); and a frame of the
// folder sidebar with three accounts of 500 nested folders each, and of
// 100,000 folders with the heap they hold per folder. The
// accounts' servers refuse connections, so only the cache feeds them.
#include <benchmark/benchmark.h>
#include "core_base/env.hpp"
#include <malloc.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "core_mail/account.hpp"
#include "core_mail/cache.hpp"
#include "core_mail/mail.hpp"
#include "core_mail/text.hpp"
#include "durad_ui/accounts.hpp"
#include "durad_ui/assets.hpp"
#include "durad_ui/window.hpp"
#include "sevo_app/ui/state/prefs.hpp"
#include "sevo_app/ui/views/icon.hpp"
#include "sevo_app_testing/headless_window.hpp"
#include "scratch_dir.hpp"

#include <gui/headless.hpp>
#include <gui/window.hpp>
#include <kit/kit.hpp>

namespace {

using namespace core_mail;
namespace sql = core_search::sql;
namespace st = cache::statements;
using Clock = std::chrono::steady_clock;

constexpr int kAccounts = 3;
constexpr int kFolders = 40;
constexpr int kMessages = 50000;

account::Saved saved_of(int k) {
    account::Settings s;
    s.address = "ucet" + std::to_string(k) + "@example.org";
    s.name = "Účet " + std::to_string(k);
    s.imap = {"127.0.0.1", 1, account::Security::Tls, "ucet"};
    s.smtp = {"127.0.0.1", 1, account::Security::Tls, "ucet"};
    auto where = account::Endpoint::imap(s);
    return {account::mailbox_key(s.address, where), "", s.name, account::Mailbox{where, "ucet"}};
}

mail::Mailbox folder_of(int f, int per_parent) {
    mail::Mailbox m;
    m.id = "f" + std::to_string(f);
    m.name = "Složka " + std::to_string(f);
    if (f == 0)
        m.role = "inbox";
    else if (per_parent > 0 && f % per_parent != 0)
        m.parent_id = "f" + std::to_string(f - f % per_parent);
    m.sort_order = static_cast<std::uint32_t>(f);
    m.total_emails = static_cast<std::uint64_t>(100 + f);
    m.unread_emails = static_cast<std::uint64_t>(f % 7);
    return m;
}

mail::Summary message_of(int i, int folder) {
    mail::Summary s;
    s.id = "m" + std::to_string(i);
    s.thread_id = "t" + std::to_string(i / 3);
    s.mailbox_ids = {{"f" + std::to_string(folder), true}};
    s.from = std::vector<mail::Address>{{"odesilatel" + std::to_string(i % 97) + "@example.org", "Odesílatel"}};
    s.subject = "Zpráva č. " + std::to_string(i);
    char when[32];
    std::snprintf(when, sizeof when, "2024-%02d-%02dT%02d:%02d:00Z", 1 + i % 12, 1 + i % 28, i % 24, i % 60);
    s.received_at = when;
    s.preview = "Dobrý den, posílám podklady k poradě.";
    return s;
}

// The accounts' rows, their folders (`folders` each, `per_parent` to a
// parent) and `messages` messages spread over them with their search rows.
void fill(const cache::Cache& c, int folders, int per_parent, int messages) {
    auto filled = sql::with(c.pool(), [&](sql::Connection& conn) -> sql::Result<void> {
        SEVO_TRY(sql::Transaction t, sql::Transaction::begin(conn));
        for (int k = 0; k < kAccounts; ++k) {
            const std::string id = saved_of(k).server;
            SEVO_TRY(sql::Statement * a1, conn.prepare(st::kUpsertAccount));
            SEVO_CHECK(a1->bind(1, id).bind(2, saved_of(k).name).bind(3, "imaps://127.0.0.1:1").bind(4, "ucet").run());
            for (int f = 0; f < folders; ++f) {
                auto put = cache::Cache::put_mailbox(conn, id, folder_of(f, per_parent));
                if (!put)
                    return core_base::err(put.error().text());
            }
            for (int i = k; i < messages; i += kAccounts) {
                const mail::Summary s = message_of(i, i % folders);
                SEVO_TRY(sql::Statement * e1, conn.prepare(st::kUpsertEntry));
                SEVO_CHECK(e1->bind(1, id).bind(2, s.id).bind(3, s.received_at).bind(4, mail::stored_form(s)).run());
                SEVO_TRY(sql::Statement * p2, conn.prepare(st::kPlaceEntry));
                SEVO_CHECK(p2->bind(1, id).bind(2, s.mailbox_ids.begin()->first).bind(3, s.id).bind(4, s.received_at).run());
                SEVO_CHECK(c.index().put(conn, text::doc(id, s, nullptr)));
            }
        }
        return t.commit();
    });
    if (!filled)
        throw std::runtime_error(filled.error());
}

// The data and configuration folders of the app, the cache filled once, the
// three accounts in the user's accounts file and the team account hidden.
struct Place {
    ScratchDir scratch{"sevo-mail-place-bench"};
    std::filesystem::path data = scratch.dir / "data", config = scratch.dir / "config";
    std::filesystem::path db = data / "sevo" / "durad.db";
    std::string schema;

    Place() {
        core_base::env::set("XDG_DATA_HOME", data);
        core_base::env::set("XDG_CONFIG_HOME", config);
        core_base::env::unset("LOCALAPPDATA");
        {
            auto c = cache::open(data / "sevo");
            if (!c)
                throw std::runtime_error(c.error().text());
            fill(*c, kFolders, 0, kMessages);
        }
        const auto file = sevo_app::ui::config_dir_file("Jana").replace_filename(
            "durad-" + sevo_app::ui::file_key("Jana") + ".json");
        for (int k = 0; k < kAccounts; ++k)
            (void)account::remember(file, saved_of(k));
        (void)account::hide(file, sevo_app_testing::kNoServer, "jana@example.org");
        // The schema as the file holds it, each statement made conditional.
        const auto dumped = bench_child::run({"sqlite3", "-batch", db.string(), ".schema"}, {}, true);
        for (std::size_t at = 0; at < dumped.out.size();) {
            std::size_t end = dumped.out.find(";\n", at);
            if (end == std::string::npos)
                break;
            std::string statement = dumped.out.substr(at, end - at + 2);
            at = end + 2;
            // The database's own tables (the counters of AUTOINCREMENT) are
            // made by it with the tables that need them, never by a statement.
            if (statement.rfind("CREATE TABLE sqlite_", 0) == 0)
                continue;
            for (const char* kind : {"CREATE TABLE ", "CREATE INDEX ", "CREATE VIRTUAL TABLE "})
                if (statement.rfind(kind, 0) == 0 && statement.find("IF NOT EXISTS") == std::string::npos)
                    statement.insert(std::string(kind).size(), "IF NOT EXISTS ");
            schema += statement;
        }
    }
};

Place& place() {
    static Place made;
    return made;
}

void first_switch_to_mail(benchmark::State& state) {
    Place& p = place();
    double to_built = 0, to_frame = 0;
    for (auto _ : state) {
        sevo_app_testing::HeadlessWindow h;
        h.env.set("XDG_DATA_HOME", p.data.string());
        h.env.set("XDG_CONFIG_HOME", p.config.string());
        h.t.app().set_asset_source(&sevo_app::assets::Icons::source);
        h.w->window().set_inspecting(true);
        h.w->draw();
        const auto started = Clock::now();
        h.entity.update(h.t.app(), [](sevo_app::ui::Sevo& s, gui::Context<sevo_app::ui::Sevo>& cx) {
            s.open_place(3, cx);
        });
        std::optional<Clock::time_point> built;
        const bool shown = h.t.run_until(
            [&] {
                if (!h.s().mail)
                    return false;
                if (!built)
                    built = Clock::now();
                h.w->draw();
                return h.w->find("mail-window").has_value();
            },
            std::chrono::seconds(30));
        const auto drawn = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(drawn - started).count());
        if (!shown) {
            state.SkipWithError("the mail window did not show");
            return;
        }
        // Until the mail client is built (the cache open, the accounts and
        // the window made), and the frame after it.
        to_built += std::chrono::duration<double, std::milli>(*built - started).count();
        to_frame += std::chrono::duration<double, std::milli>(drawn - *built).count();
    }
    state.counters["messages"] = kMessages;
    state.counters["built_ms"] = benchmark::Counter(to_built, benchmark::Counter::kAvgIterations);
    state.counters["frame_ms"] = benchmark::Counter(to_frame, benchmark::Counter::kAvgIterations);
}

// The same open, schema and folder reads by the shell: its WAL and foreign
// keys, the schema statements, the search rows' count (their keys) against
// the messages' (the check before a re-index), and each account's folders.
void sqlite3_open_schema_folders(benchmark::State& state) {
    Place& p = place();
    std::string script = "PRAGMA journal_mode = WAL;\nPRAGMA foreign_keys = ON;\n" + p.schema +
                         "SELECT COUNT(*) FROM mail_text_keys;\nSELECT COUNT(*) FROM emails;\n";
    for (int k = 0; k < kAccounts; ++k)
        script += "SELECT body FROM mailboxes WHERE account = '" + saved_of(k).server + "';\n";
    const auto input = p.scratch.dir / "open.sql";
    std::ofstream(input) << script;
    for (auto _ : state) {
        const auto ran = bench_child::run({"sqlite3", "-batch", "-bail", p.db.string()}, {}, false, {}, input);
        if (!ran.ok) {
            state.SkipWithError("sqlite3 failed");
            return;
        }
        state.SetIterationTime(ran.seconds);
    }
}

// The cache's own open of the same file, alone: the part of the switch that
// the shell's run stands for.
void cache_open(benchmark::State& state) {
    Place& p = place();
    for (auto _ : state) {
        const auto started = Clock::now();
        auto c = cache::open(p.data / "sevo");
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - started).count());
        if (!c) {
            state.SkipWithError(c.error().text().c_str());
            return;
        }
    }
}

BENCHMARK(cache_open)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(first_switch_to_mail)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(sqlite3_open_schema_folders)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// Three accounts of `folders` folders, ten to a parent, read from the cache
// by their sessions; frames of the mail window with the sidebar's rows. The
// heap the window holds is counted per folder.
void sidebar_frames(benchmark::State& state, int folders) {
    ScratchDir scratch("sevo-mail-sidebar-bench");
    auto c = cache::open(scratch.dir);
    if (!c) {
        state.SkipWithError(c.error().text().c_str());
        return;
    }
    fill(*c, folders, 10, 0);
    const auto heap = [] {
        const struct mallinfo2 m = mallinfo2();
        return double(m.uordblks + m.hblkhd);
    };
    gui::TestApp t;
    kit::init(t.app());
    t.app().set_asset_source([](std::string_view path) -> std::optional<std::string> {
        if (auto doc = durad_ui::assets::Mail::load(path))
            return std::string(*doc);
        return std::nullopt;
    });
    durad_ui::window::init(t.app());
    std::vector<gui::Entity<durad_ui::account::Account>> accounts;
    for (int k = 0; k < kAccounts; ++k)
        accounts.push_back(durad_ui::accounts::open(saved_of(k), "sevo-durad-bench", *c, t.app()));
    const bool read = t.run_until(
        [&] {
            for (const auto& a : accounts)
                if (a.read(t.app()).mailboxes.size() < std::size_t(folders))
                    return false;
            return true;
        },
        std::chrono::seconds(120));
    if (!read) {
        state.SkipWithError("the folders were not read");
        return;
    }
    // The window is built and drawn on this thread: what it holds is in
    // this thread's heap (the sessions' threads keep heaps of their own).
    const double with_accounts = heap();
    gui::Entity<durad_ui::window::MailWindow> mail;
    auto w = t.open_window<durad_ui::window::MailWindow>({1600, 1000}, [&](gui::Window& window,
                                                                            gui::Context<durad_ui::window::MailWindow>& cx) {
        auto made = durad_ui::window::MailWindow::create(accounts, window, cx);
        mail = cx.entity();
        return made;
    });
    w.draw();
    w.draw();
    for (auto _ : state) {
        mail.update(t.app(), [](auto&, auto& cx) { cx.notify(); });
        w.draw();
        const auto& timings = w.window().last_frame_timings();
        state.SetIterationTime(
            std::chrono::duration<double>(timings.build + timings.layout + timings.prepaint + timings.paint).count());
    }
    const double all = double(folders) * kAccounts;
    state.counters["folders"] = all;
    state.counters["window_bytes_per_folder"] = (heap() - with_accounts) / all;
}

void sidebar_of_1500_folders(benchmark::State& state) { sidebar_frames(state, 500); }
// The JMAP account of a large organisation's shared folders.
void sidebar_of_100000_folders(benchmark::State& state) { sidebar_frames(state, 33334); }

BENCHMARK(sidebar_of_1500_folders)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(sidebar_of_100000_folders)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
