// Replacing one document of a full-text index of 100,000, as the mail cache
// does for every message it fetches again: through the index, whose keys
// table finds the old row by its id, against the text table alone, whose id
// column is stored but not indexed, so that the delete by id reads every
// row. Both tables hold the same documents in databases of their own.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core_search/index.hpp"
#include "core_search/sql.hpp"
#include "scratch_dir.hpp"

namespace {

namespace sql = core_search::sql;
using core_search::index::Document;
using core_search::index::Index;

// Both the fill and the choice of the next document use this count. A new value should share no
// factor with the step in next_edition, or the replacements would keep to a part of the table.
constexpr int kDocuments = 100000;

const char* const kWords[] = {"přehled", "schůzka", "smlouva", "objednávka", "zpráva", "rozpočet",
                              "projekt", "dodávka", "nabídka", "termín",    "porada", "výkaz"};

// The order is that of the texts in document() and of the last five columns in insert_plain;
// change all three together.
const std::vector<std::string> kColumns = {"subject", "sender", "recipients", "body", "files"};

// The result depends only on the two arguments. The edition moves nothing but the first word of
// the subject: document 5 has "rozpočet" in edition 0 and "nabídka" in edition 3, because (5 + 3)
// % 12 is 8. The id stays the same, which makes a later edition a replacement.
Document document(int i, int edition = 0) {
    Document d;
    d.id = "m" + std::to_string(i);
    d.scope = "a";
    d.tags = {"inbox", "f" + std::to_string(i % 20)};
    d.at = 1700000000 + i;
    d.texts = {std::string(kWords[(i + edition) % 12]) + " č. " + std::to_string(i),
               "Odesílatel " + std::to_string(i % 97) + " odesilatel@example.org",
               "Jana Nováková jana@example.org",
               std::string("Dobrý den, posílám ") + kWords[(i * 7) % 12] + " a " + kWords[(i * 5) % 12] +
                   " k posouzení; prosím o odpověď do pátku. S pozdravem",
               ""};
    return d;
}

std::shared_ptr<sql::Pool> pool_at(const std::filesystem::path& db) {
    auto p = sql::Pool::open({db.string(), 2, std::chrono::seconds(30), std::chrono::minutes(30),
                              std::chrono::minutes(10), std::chrono::seconds(5), {"PRAGMA journal_mode=WAL"}});
    if (!p.ok())
        std::abort();
    return *p;
}

// The two databases, filled once for every benchmark of the run.
struct Filled {
    // Members are made in this order and destroyed in reverse: the folder has to exist before the
    // databases are opened in it, and it is removed only after the index and the two pool pointers
    // are gone.
    ScratchDir scratch{"sevo-search-keys-bench"};
    std::shared_ptr<sql::Pool> keyed = pool_at(scratch.dir / "keyed.db");
    std::shared_ptr<sql::Pool> plain = pool_at(scratch.dir / "plain.db");
    // Optional because the index needs an open pool and its making can fail, so the constructor
    // fills it in.
    std::optional<Index> index;

    Filled() {
        auto made = Index::make("mail_text", kColumns, keyed);
        if (!made.ok())
            std::abort();
        index.emplace(std::move(*made));
        bool ok = index->create().ok();
        // All documents go in under one transaction, since a commit for each would make the fill
        // far slower. After a failed step the && skips the rest, and the check at the end stops
        // the program.
        ok = ok && sql::with(*keyed, [&](sql::Connection& c) -> sql::Result<void> {
                       SEVO_TRY(sql::Transaction t, sql::Transaction::begin(c));
                       for (int i = 0; i < kDocuments; ++i)
                           SEVO_CHECK(index->put(c, document(i)));
                       return t.commit();
                   }).ok();
        ok = ok && sql::with(*plain, [&](sql::Connection& c) -> sql::Result<void> {
                       SEVO_CHECK(c.exec("CREATE VIRTUAL TABLE mail_text USING fts5(id UNINDEXED, scope "
                                         "UNINDEXED, tags UNINDEXED, at UNINDEXED, subject, sender, "
                                         "recipients, body, files, tokenize = 'unicode61 remove_diacritics 2')"));
                       SEVO_TRY(sql::Transaction t, sql::Transaction::begin(c));
                       for (int i = 0; i < kDocuments; ++i)
                           SEVO_CHECK(insert_plain(c, document(i)));
                       return t.commit();
                   }).ok();
        if (!ok)
            std::abort();
    }

    // Works on the caller's connection and so inside the caller's transaction. The fill and the
    // timed replacement share it, which keeps old and new rows in the same form.
    static sql::Result<void> insert_plain(sql::Connection& c, const Document& d) {
        SEVO_TRY(sql::Statement * s,
                 c.prepare("INSERT INTO mail_text (id, scope, tags, at, subject, sender, recipients, body, "
                           "files) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        // Every tag ends up with a space on both sides, so "inbox" and "f5" become " inbox f5 "
        // and a tag can be told from a longer one that contains it.
        std::string tags = " ";
        for (const auto& tag : d.tags)
            tags += tag + " ";
        s->bind(1, d.id).bind(2, d.scope).bind(3, tags).bind(4, d.at);
        // The first four parameters are taken, so text 0 goes to parameter 5 and text 4 to
        // parameter 9.
        for (std::size_t i = 0; i < d.texts.size(); ++i)
            s->bind(static_cast<int>(5 + i), d.texts[i]);
        return s->run();
    }
};

// The first call fills both databases and later calls return the same ones. The benchmarks call it
// before their loops, which keeps the long fill out of the times.
Filled& filled() {
    static Filled f;
    return f;
}

// A document spread over the table, edited again each time.
Document next_edition(int& n) {
    ++n;
    // The step 7919 shares no factor with 100,000, so every document comes up once before one
    // repeats: n = 1 picks 7919, and n = 13 picks 2947.
    return document((n * 7919) % kDocuments, n);
}

void keys_table_replace(benchmark::State& state) {
    Filled& f = filled();
    int n = 0;
    for (auto _ : state)
        if (!f.index->put(next_edition(n)).ok())
            state.SkipWithError("put failed");
    state.counters["documents"] = kDocuments;
}

void text_table_alone_replace(benchmark::State& state) {
    Filled& f = filled();
    int n = 0;
    for (auto _ : state) {
        const Document d = next_edition(n);
        const bool ok = sql::with(*f.plain, [&](sql::Connection& c) -> sql::Result<void> {
                            SEVO_TRY(sql::Transaction t, sql::Transaction::begin(c));
                            // The delete has to come before the insert, since afterwards it would
                            // match the new row as well. One transaction holds both, so the
                            // document is never seen missing or doubled.
                            SEVO_TRY(sql::Statement * gone, c.prepare("DELETE FROM mail_text WHERE id = ?"));
                            SEVO_CHECK(gone->bind(1, d.id).run());
                            SEVO_CHECK(Filled::insert_plain(c, d));
                            return t.commit();
                        }).ok();
        if (!ok)
            state.SkipWithError("replace failed");
    }
    state.counters["documents"] = kDocuments;
}

} // namespace

BENCHMARK(keys_table_replace)->Unit(benchmark::kMillisecond);
BENCHMARK(text_table_alone_replace)->Unit(benchmark::kMillisecond);
