// The mail cache against the SQLite shell running the same statements on the
// same schema: 10,000 fetched entries written in batches of 200 with their
// placements and search rows; and a search over 100,000 cached messages
// (200 hits, their entries and the kept labels). The shell is timed as one
// whole process (start, the script's statements, end); the script is
// written before the clock starts. Both work on the same kind of file in the
// same folder.
#include <benchmark/benchmark.h>

#include <fstream>
#include <stdexcept>

#include "child_process.hpp"
#include "core_mail/cache.hpp"
#include "fresh_mail_cache.hpp"
#include "core_mail/mail.hpp"
#include "core_mail/text.hpp"
#include "scratch_dir.hpp"

namespace {

using namespace core_mail;
namespace st = cache::statements;
namespace sql = core_search::sql;

// Generated mail goes both through the cache's own calls and, as an SQL script with the same
// values, through the sqlite3 shell. The writing runs start each round on a fresh database; the
// search runs share one database, filled once on first use. The search through the cache also
// leaves the ids it found, from which the shell's script takes its entry lookups, so both read the
// same entries. The shell's script must follow what the cache does, or the two times no longer
// compare.
constexpr int kEntries = 10000;
constexpr int kBatch = 200;
constexpr int kCached = 100000;

// The generator picks words modulo 12, so the list must keep at least 12 entries.
const char* const kWords[] = {"přehled", "schůzka", "smlouva", "objednávka", "zpráva", "rozpočet",
                              "projekt", "dodávka", "nabídka", "termín",    "porada", "výkaz"};

// Everything follows from i, so both sides get equal data. For i = 40: id m40, thread t13,
// mailboxes inbox and f0, not seen (40 % 3 is 1), subject "Faktura zpráva č. 40", received
// 2024-05-13T16:40:00Z, size 4,040.
mail::Summary entry_of(int i) {
    mail::Summary s;
    s.id = "m" + std::to_string(i);
    s.thread_id = "t" + std::to_string(i / 3);
    s.mailbox_ids = {{"inbox", true}, {"f" + std::to_string(i % 20), true}};
    if (i % 3 == 0)
        s.keywords = {{"$seen", true}};
    s.from = std::vector<mail::Address>{{"odesilatel" + std::to_string(i % 97) + "@example.org",
                                         "Odesílatel " + std::to_string(i % 97)}};
    s.to = std::vector<mail::Address>{{"jana@example.org", "Jana Nováková"}};
    // One message in twenty is an invoice: 5,000 of 100,000 match.
    s.subject = std::string(i % 20 == 0 ? "Faktura " : "") + kWords[i % 12] + " č. " + std::to_string(i);
    char when[32];
    // Days stop at 28, so the date exists in each month.
    std::snprintf(when, sizeof when, "2024-%02d-%02dT%02d:%02d:00Z", 1 + i % 12, 1 + i % 28, i % 24, i % 60);
    s.received_at = when;
    s.preview = std::string("Dobrý den, posílám ") + kWords[(i * 7) % 12] + " a " + kWords[(i * 5) % 12] +
                " k posouzení; prosím o odpověď do pátku. S pozdravem";
    s.size = 4000 + static_cast<std::uint64_t>(i % 1000);
    return s;
}

// An SQL string literal: a quote inside is doubled, so O'Neil becomes 'O''Neil'. SQLite gives a
// backslash no meaning in a string, so nothing else is escaped.
std::string literal(std::string_view s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += '\'';
        out += c;
    }
    return out + "'";
}

using Fresh = FreshMailCache;

std::vector<std::vector<mail::Summary>> batches() {
    // 10,000 / 200 gives 50 batches. kEntries must be a multiple of kBatch: with 10,100 there
    // would still be 50, and entry 10,000 would index past the end.
    std::vector<std::vector<mail::Summary>> out(kEntries / kBatch);
    for (int i = 0; i < kEntries; ++i)
        out[static_cast<std::size_t>(i / kBatch)].push_back(entry_of(i));
    return out;
}

void ours_apply_emails(benchmark::State& state) {
    const auto all = batches();
    for (auto _ : state) {
        // A new database each round, made before the clock starts, so that rows are inserted and
        // not updated. It is torn down after the time has been set.
        Fresh f("sevo-cache-bench");
        const auto started = bench_child::Clock::now();
        for (const auto& batch : all) {
            auto done = f.cache->apply_emails("a", batch, {}, std::string("s"));
            if (!done) {
                state.SkipWithError(done.error().text().c_str());
                return;
            }
        }
        state.SetIterationTime(std::chrono::duration<double>(bench_child::Clock::now() - started).count());
    }
    state.counters["entries"] = kEntries;
}

// The statements of apply_emails with their values, batch by batch: the
// entries, their placements and the state in one transaction, then for each
// entry its stored message looked up and its search row replaced in a
// transaction of its own.
std::string apply_script() {
    // Foreign keys and the busy timeout belong to a connection, not to the file, so the shell has
    // to set them itself.
    std::string sql = "PRAGMA journal_mode = WAL;\nPRAGMA foreign_keys = ON;\nPRAGMA busy_timeout = 5000;\n";
    const std::string t = std::string(cache::kTextTable);
    for (const auto& batch : batches()) {
        sql += "BEGIN;\n";
        for (const mail::Summary& s : batch) {
            sql += "INSERT INTO emails (account, id, received_at, body) VALUES ('a', " + literal(s.id) + ", " +
                   literal(s.received_at) + ", " + literal(mail::stored_form(s)) +
                   ") ON CONFLICT(account, id) DO UPDATE SET received_at = excluded.received_at, body = "
                   "excluded.body;\n";
            // Old placements go first, so a message that left a mailbox keeps no row there.
            sql += "DELETE FROM placed WHERE account = 'a' AND email = " + literal(s.id) + ";\n";
            for (const auto& [box, in] : s.mailbox_ids)
                if (in)
                    sql += "INSERT INTO placed (account, mailbox, email, received_at) VALUES ('a', " + literal(box) +
                           ", " + literal(s.id) + ", " + literal(s.received_at) + ");\n";
        }
        sql += "UPDATE accounts SET email_state = 's' WHERE id = 'a';\nCOMMIT;\n";
        // A second pass, after the batch is committed. With one transaction a batch and one an
        // entry, the script makes 50 + 10,000 = 10,050 commits, which weigh on its time.
        for (const mail::Summary& s : batch) {
            sql += "SELECT body FROM messages WHERE account = 'a' AND id = " + literal(s.id) + ";\n";
            const auto d = text::doc("a", s, nullptr);
            // Each tag ends up with a space on both sides, the first and last included.
            std::string tags = " ";
            for (const auto& tag : d.tags)
                tags += tag + " ";
            sql += "BEGIN;\nDELETE FROM " + t + " WHERE id = " + literal(d.id) + ";\n";
            sql += "INSERT INTO " + t + " (id, scope, tags, at, subject, sender, recipients, body, files) VALUES (" +
                   literal(d.id) + ", " + literal(d.scope) + ", " + literal(tags) + ", " + std::to_string(d.at);
            // The texts fill the columns from subject to files in order, so there must be five of
            // them; another number would make the INSERT fail.
            for (const auto& text : d.texts)
                sql += ", " + literal(text);
            sql += ");\nCOMMIT;\n";
        }
    }
    return sql;
}

void sqlite3_apply_emails(benchmark::State& state) {
    const std::string script = apply_script();
    for (auto _ : state) {
        Fresh f("sevo-cache-bench-shell");
        f.cache.reset(); // the shell alone on the file
        const auto input = f.scratch.dir / "apply.sql";
        // The temporary stream closes at the end of this statement, so the script is completely on
        // disk before the shell reads it.
        std::ofstream(input) << script;
        // With -bail the shell stops at the first failing statement, so a broken script is not
        // timed as if it had run through.
        const auto ran = bench_child::run({"sqlite3", "-batch", "-bail", f.db.string()}, {}, false, {}, input);
        if (!ran.ok) {
            state.SkipWithError("sqlite3 failed");
            return;
        }
        state.SetIterationTime(ran.seconds);
    }
    state.counters["entries"] = kEntries;
}

// 100,000 messages cached once, their search rows written, and some labels
// kept here.
struct Cached {
    Fresh f{"sevo-cache-bench-search"};
    std::vector<std::string> hits; // what our search found, for the shell's lookups

    Cached() {
        // All rows go in under one transaction, since a commit for each of 100,000 messages would
        // make the setup far slower. The first failing step returns its error, which is thrown
        // below.
        auto filled = sql::with(f.cache->pool(), [&](sql::Connection& c) -> sql::Result<void> {
            SEVO_TRY(sql::Transaction t, sql::Transaction::begin(c));
            for (int i = 0; i < kCached; ++i) {
                const mail::Summary s = entry_of(i);
                SEVO_TRY(sql::Statement * e1, c.prepare(st::kUpsertEntry));
                SEVO_CHECK(e1->bind(1, "a").bind(2, s.id).bind(3, s.received_at).bind(4, mail::stored_form(s)).run());
                // entry_of sets each mailbox to true, so the flag needs no test here.
                for (const auto& [box, in] : s.mailbox_ids) {
                    SEVO_TRY(sql::Statement * p2, c.prepare(st::kPlaceEntry));
                    SEVO_CHECK(p2->bind(1, "a").bind(2, box).bind(3, s.id).bind(4, s.received_at).run());
                }
                // Written over the same connection, so the search row belongs to the same
                // transaction as its entry.
                SEVO_CHECK(f.cache->index().put(c, text::doc("a", s, nullptr)));
                // Every fiftieth message gets a label: 2,000 in all.
                if (i % 50 == 0) {
                    SEVO_TRY(sql::Statement * l2, c.prepare(st::kUpsertLabel));
                    SEVO_CHECK(l2->bind(1, "a").bind(2, s.id).bind(3, "$flagged").bind(4, std::int64_t{1}).run());
                }
            }
            return t.commit();
        });
        if (!filled)
            throw std::runtime_error(filled.error());
    }
};

Cached& cached() {
    // Filled by whichever search run comes first, before its loop, and reused by the other.
    static Cached made;
    return made;
}

void ours_search(benchmark::State& state) {
    Cached& c = cached();
    std::size_t found = 0;
    for (auto _ : state) {
        auto r = text::search(*c.f.cache, "faktura", std::string("a"), std::nullopt);
        if (!r) {
            state.SkipWithError(r.error().text().c_str());
            return;
        }
        found = r->size();
        // Copied from the first result only; later rounds search the same data and leave the list
        // alone.
        if (c.hits.empty())
            for (const auto& [account, s] : *r)
                c.hits.push_back(s.id);
        benchmark::DoNotOptimize(r);
    }
    state.counters["hits"] = static_cast<double>(found);
}

void sqlite3_search(benchmark::State& state) {
    Cached& c = cached();
    // When the shell's run is selected alone, the ids are still missing and are looked up here,
    // off the clock.
    if (c.hits.empty()) {
        auto r = text::search(*c.f.cache, "faktura", std::string("a"), std::nullopt);
        for (const auto& [account, s] : *r)
            c.hits.push_back(s.id);
    }
    const std::string t = std::string(cache::kTextTable);
    // bm25 gives better matches lower values, so ascending order puts them first, and newer
    // messages win ties. All 5,000 matches have to be ranked to choose the 200.
    std::string script = "SELECT id, scope FROM " + t + " WHERE " + t + " MATCH '\"faktura\"*' AND scope = 'a' "
                         "ORDER BY bm25(" + t + "), at DESC LIMIT 200;\n";
    // One lookup for each hit: with 200 hits the script holds 202 statements, counting the search
    // and the labels.
    for (const std::string& id : c.hits)
        script += "SELECT body FROM emails WHERE account = 'a' AND id = " + literal(id) + ";\n";
    script += "SELECT id, keyword, is_set FROM local_labels WHERE account = 'a';\n";
    const auto input = c.f.scratch.dir / "search.sql";
    std::ofstream(input) << script;
    for (auto _ : state) {
        const auto ran = bench_child::run({"sqlite3", "-batch", "-bail", c.f.db.string()}, {}, false, {}, input);
        if (!ran.ok) {
            state.SkipWithError("sqlite3 failed");
            return;
        }
        state.SetIterationTime(ran.seconds);
    }
    // Counts the ids from our search that the script looks up; the shell's output is not read.
    state.counters["hits"] = static_cast<double>(c.hits.size());
}

} // namespace

BENCHMARK(ours_apply_emails)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(sqlite3_apply_emails)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
// Registered before the shell's search, so in a full run the hits are already there. It has no
// setup within a round, so the library's own clock and choice of iterations serve.
BENCHMARK(ours_search)->Unit(benchmark::kMillisecond);
BENCHMARK(sqlite3_search)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
