// The index and the connection pool against a real database file, read back
// by the SQLite shell where it shows what was written.
#include "core_search/index.hpp"
#include "core_search/sql.hpp"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "test_peer/support.hpp"

namespace {

using namespace core_search;

std::string shell(const std::filesystem::path& db, const std::string& query) {
    return test_peer::sqlite_shell(db, query + ";");
}

struct Fixture {
    test_peer::TempDir dir{"sevo-index"};
    std::filesystem::path db = dir.path() / "index.db";
    std::shared_ptr<sql::Pool> pool;
    std::optional<index::Index> idx;

    Fixture() {
        auto p = sql::Pool::open({db.string(), 4, std::chrono::seconds(30), std::chrono::minutes(30),
                                  std::chrono::minutes(10), std::chrono::seconds(5), {"PRAGMA journal_mode=WAL"}});
        EXPECT_TRUE(p.ok()) << p.error();
        pool = *p;
        auto i = index::Index::make("notes", {"title", "body"}, pool);
        EXPECT_TRUE(i.ok());
        idx.emplace(std::move(*i));
        EXPECT_TRUE(idx->create().ok());
    }
    std::vector<std::string> ids(const std::string& typed, std::optional<std::string> scope = {},
                                 std::optional<std::string> tag = {}) {
        static const index::Field fields[] = {{"nazev", "title"}};
        auto e = idx->expression(query::Query::parse(typed), fields);
        if (!e)
            return {};
        auto hits = idx->search(*e, scope, tag, 200);
        EXPECT_TRUE(hits.ok()) << hits.error();
        std::vector<std::string> out;
        for (const index::Hit& h : *hits)
            out.push_back(h.id);
        return out;
    }
};

TEST(SearchIndex, DocumentsWrittenFoundAndRemoved) {
    Fixture f;
    ASSERT_TRUE(f.idx->put({"a1", "a", {"inbox", "red"}, 100, {"Faktura za leden", "Platba předem"}}).ok());
    ASSERT_TRUE(f.idx->put({"a2", "a", {"reddish"}, 200, {"Pozvánka", "faktury v příloze"}}).ok());
    ASSERT_TRUE(f.idx->put({"b1", "b", {}, 300, {"Jiná faktura", "NOT OR"}}).ok());
    ASSERT_TRUE(f.idx->put({"a1", "a", {"inbox", "red"}, 100, {"Faktura za leden", "Platba předem"}}).ok());
    EXPECT_EQ(*f.idx->count(), 3);
    EXPECT_EQ(shell(f.db, "SELECT id, '[' || tags || ']', at FROM notes ORDER BY id"),
              "a1|[ inbox red ]|100\na2|[ reddish ]|200\nb1|[  ]|300\n");

    EXPECT_EQ(f.ids("faktur"), (std::vector<std::string>{"b1", "a2", "a1"})); // equal rank: newest first
    EXPECT_EQ(f.ids("PREDEM"), (std::vector<std::string>{"a1"}));              // case and accents folded
    EXPECT_EQ(f.ids("faktur", "a"), (std::vector<std::string>{"a2", "a1"}));
    EXPECT_EQ(f.ids("faktur", std::nullopt, "red"), (std::vector<std::string>{"a1"}));
    EXPECT_EQ(f.ids("nazev:faktura"), (std::vector<std::string>{"b1", "a1"}));
    EXPECT_EQ(f.ids("\"za leden\""), (std::vector<std::string>{"a1"}));
    EXPECT_EQ(f.ids("NOT OR"), (std::vector<std::string>{"b1"}));

    auto wrong = f.idx->put({"x", "a", {}, 0, {"only one"}});
    ASSERT_FALSE(wrong.ok());
    EXPECT_EQ(wrong.error(), "1 fields for an index of 2");

    ASSERT_TRUE(f.idx->remove("a2").ok());
    ASSERT_TRUE(f.idx->remove_scope("b").ok());
    EXPECT_EQ(shell(f.db, "SELECT id FROM notes"), "a1\n");
    EXPECT_FALSE(f.idx->search("\"unclosed", std::nullopt, std::nullopt, 10).ok());
}

// A pool of two connections on one file in write-ahead-log mode.
sql::Options two_on_a_log(const std::filesystem::path& file) {
    return {file.string(), 2, std::chrono::milliseconds(1000), std::chrono::minutes(30),
            std::chrono::minutes(10), std::chrono::milliseconds(5000), {"PRAGMA journal_mode=WAL"}};
}

TEST(SearchIndex, TablesWrittenBeforeTheKeysGetThem) {
    test_peer::TempDir dir("sevo-index-old");
    const auto db = dir.path() / "old.db";
    // A text table as it was kept before its keys were: rows found only by
    // reading every one.
    shell(db, "CREATE VIRTUAL TABLE notes USING fts5(id UNINDEXED, scope UNINDEXED, tags UNINDEXED, at UNINDEXED, "
              "title, body, tokenize = 'unicode61 remove_diacritics 2'); "
              "INSERT INTO notes (id, scope, tags, at, title, body) VALUES ('a1', 'a', ' ', 1, 'Faktura', ''), "
              "('a2', 'a', ' ', 2, 'Pozvánka', ''), ('b1', 'b', ' ', 3, 'Faktura', '')");
    auto pool = sql::Pool::open(two_on_a_log(db));
    ASSERT_TRUE(pool.ok());
    auto idx = index::Index::make("notes", {"title", "body"}, *pool);
    ASSERT_TRUE(idx.ok());
    ASSERT_TRUE(idx->create().ok());
    ASSERT_TRUE(idx->create().ok()); // again at the next start: nothing doubled
    EXPECT_EQ(shell(db, "SELECT rowid, id, scope FROM notes_keys ORDER BY rowid"), "1|a1|a\n2|a2|a\n3|b1|b\n");
    ASSERT_TRUE(idx->put({"a1", "a", {}, 5, {"Faktura opravená", ""}}).ok());
    ASSERT_TRUE(idx->remove("a2").ok());
    ASSERT_TRUE(idx->remove_scope("b").ok());
    EXPECT_EQ(shell(db, "SELECT id, title FROM notes ORDER BY id"), "a1|Faktura opravená\n");
    EXPECT_EQ(shell(db, "SELECT id FROM notes_keys"), "a1\n");
    // A removal finds its rows through the keys, not by reading the table.
    const std::string plan = shell(db, "EXPLAIN QUERY PLAN DELETE FROM notes WHERE rowid IN "
                                       "(SELECT rowid FROM notes_keys WHERE scope = 'a')");
    EXPECT_NE(plan.find("INDEX notes_keys_scope (scope=?)"), std::string::npos) << plan;
    EXPECT_NE(plan.find("VIRTUAL TABLE INDEX 0:="), std::string::npos) << plan; // by row number
}

TEST(SearchIndex, KeysWrittenBeforeTheyHeldTagsAndTimeGetThem) {
    test_peer::TempDir dir("sevo-index-narrow");
    const auto db = dir.path() / "old.db";
    // Keys as they were kept before the search filtered and ordered by them.
    shell(db, "CREATE VIRTUAL TABLE notes USING fts5(id UNINDEXED, scope UNINDEXED, tags UNINDEXED, at UNINDEXED, "
              "title, body, tokenize = 'unicode61 remove_diacritics 2'); "
              "CREATE TABLE notes_keys (id TEXT PRIMARY KEY, scope TEXT NOT NULL); "
              "INSERT INTO notes (rowid, id, scope, tags, at, title, body) VALUES "
              "(1, 'a1', 'a', ' inbox ', 1, 'Faktura', ''), (2, 'a2', 'a', ' sent ', 3, 'Faktura', ''), "
              "(3, 'a3', 'a', ' inbox ', 2, 'Faktura', ''); "
              "INSERT INTO notes_keys (rowid, id, scope) VALUES (1, 'a1', 'a'), (2, 'a2', 'a'), (3, 'a3', 'a')");
    auto pool = sql::Pool::open(two_on_a_log(db));
    ASSERT_TRUE(pool.ok());
    auto idx = index::Index::make("notes", {"title", "body"}, *pool);
    ASSERT_TRUE(idx.ok());
    ASSERT_TRUE(idx->create().ok());
    ASSERT_TRUE(idx->create().ok()); // again at the next start: the columns are there
    EXPECT_EQ(shell(db, "SELECT rowid, id, '[' || tags || ']', at FROM notes_keys ORDER BY rowid"),
              "1|a1|[ inbox ]|1\n2|a2|[ sent ]|3\n3|a3|[ inbox ]|2\n");
    const auto ids = [&](std::optional<std::string> tag) {
        auto hits = idx->search("\"faktura\"*", std::string("a"), tag, 10);
        EXPECT_TRUE(hits.ok()) << hits.error();
        std::vector<std::string> out;
        for (const index::Hit& h : *hits)
            out.push_back(h.id);
        return out;
    };
    EXPECT_EQ(ids(std::nullopt), (std::vector<std::string>{"a2", "a3", "a1"})); // equal rank: newest first
    EXPECT_EQ(ids("inbox"), (std::vector<std::string>{"a3", "a1"}));
}

TEST(SearchIndex, PoolLimits) {
    test_peer::TempDir dir("sevo-pool");
    sql::Options options{(dir.path() / "p.db").string(), 2, std::chrono::milliseconds(50), std::chrono::minutes(30),
                         std::chrono::minutes(10), std::chrono::milliseconds(50), {"PRAGMA journal_mode=WAL"}};
    auto pool = sql::Pool::open(options);
    ASSERT_TRUE(pool.ok());
    {
        auto a = (*pool)->acquire();
        auto b = (*pool)->acquire();
        ASSERT_TRUE(a.ok() && b.ok());
        EXPECT_EQ((*pool)->open_count(), 2u);
        auto c = (*pool)->acquire();
        ASSERT_FALSE(c.ok());
        EXPECT_EQ(c.error(), "no database connection came free in time");
        // A connection given back meanwhile goes to the waiting caller.
        std::thread giver([moved = std::move(*a)]() mutable {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            auto gone = std::move(moved);
        });
        EXPECT_TRUE((*pool)->acquire().ok());
        giver.join();

    }
    {
        // A writer holding the lock makes another writer wait, then fail;
        // given back, its open transaction is rolled back.
        auto holder = (*pool)->acquire();
        auto other = (*pool)->acquire();
        ASSERT_TRUE(holder.ok() && other.ok());
        ASSERT_TRUE(holder->exec("CREATE TABLE t (x); BEGIN IMMEDIATE; INSERT INTO t VALUES (1)").ok());
        auto refused = other->exec("BEGIN IMMEDIATE");
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error(), "database is locked");
        { auto gone = std::move(*holder); }
        EXPECT_TRUE(other->exec("BEGIN IMMEDIATE; COMMIT").ok());
    }
    EXPECT_EQ(shell(dir.path() / "p.db", "SELECT COUNT(*) FROM t"), "0\n");

    // Connections past their life are closed rather than lent again.
    sql::Options short_lived = options;
    short_lived.max_lifetime = std::chrono::milliseconds(0);
    auto fresh = sql::Pool::open(short_lived);
    ASSERT_TRUE(fresh.ok());
    { auto c = (*fresh)->acquire(); }
    EXPECT_EQ((*fresh)->open_count(), 0u);
}

// A pause closes the connections of the file as it was, a lent one as it
// comes back, so that the file can be made anew under the pool; a statement
// that finds a file that is no database tells the pool's owner.
TEST(SearchIndex, APauseLeavesNoConnectionOfTheOldFileAndDamageIsTold) {
    test_peer::TempDir dir("sevo-pause");
    const auto file = dir.path() / "d.db";
    std::atomic<int> told = 0;
    sql::Options options{file.string(), 2, std::chrono::milliseconds(200), std::chrono::minutes(30),
                         std::chrono::minutes(10), std::chrono::seconds(5), {}};
    options.on_damaged = [&] { ++told; };
    auto pool = sql::Pool::open(options);
    ASSERT_TRUE(pool.ok());
    {
        auto lent = (*pool)->acquire();
        ASSERT_TRUE(lent.ok());
        ASSERT_TRUE(lent->exec("CREATE TABLE t (a TEXT); INSERT INTO t VALUES ('old')").ok());
        {
            const auto paused = (*pool)->pause(std::chrono::milliseconds(10));
            // Nothing is lent meanwhile.
            auto refused = (*pool)->acquire();
            ASSERT_FALSE(refused.ok());
            EXPECT_EQ(refused.error(), "no database connection came free in time");
            std::filesystem::rename(file, dir.path() / "d.db.old");
            std::ofstream(file, std::ios::binary) << std::string(4096, '\x5a');
        }
        // The connection lent across the pause still reads the old file.
        auto s = lent->prepare("SELECT a FROM t");
        ASSERT_TRUE(s.ok()) << s.error();
        ASSERT_TRUE(*(*s)->step());
        EXPECT_EQ((*s)->text(0), "old");
        EXPECT_EQ(told, 0);
    }
    EXPECT_EQ((*pool)->open_count(), 0u);
    auto fresh = (*pool)->acquire();
    ASSERT_TRUE(fresh.ok());
    auto s = fresh->prepare("SELECT a FROM t");
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error(), "file is not a database");
    EXPECT_EQ(told, 1);
}

// The log copied into the file beside the commits: the commit that fills it
// returns without the copy, which the pool makes once it has a connection.
TEST(SearchIndex, TheLogIsCopiedBesideTheCommits) {
    test_peer::TempDir dir("sevo-log");
    const auto file = dir.path() / "l.db";
    sql::Options options{file.string(), 1, std::chrono::seconds(10), std::chrono::minutes(30),
                         std::chrono::minutes(10), std::chrono::seconds(5), {"PRAGMA journal_mode=WAL"}};
    options.checkpoint_aside_pages = 10;
    auto pool = sql::Pool::open(options);
    ASSERT_TRUE(pool.ok());
    const auto size = [&] { return std::filesystem::file_size(file); };
    {
        auto c = (*pool)->acquire();
        ASSERT_TRUE(c.ok());
        ASSERT_TRUE(c->exec("CREATE TABLE t (x); BEGIN IMMEDIATE; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                            "SELECT i + 1 FROM n WHERE i < 200) INSERT INTO t SELECT randomblob(1000) FROM n; COMMIT")
                        .ok());
        // The only connection is still lent: nothing has been copied (the
        // span over which nothing may be).
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_LT(size(), 20u * 4096);
    }
    for (int i = 0; i < 500 && size() < 40u * 4096; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(size(), 40u * 4096);
    EXPECT_EQ(shell(file, "SELECT COUNT(*) FROM t"), "200\n");
}

TEST(SearchIndex, ATransactionThatReadsFirstKeepsItsWrite) {
    test_peer::TempDir dir("sevo-upgrade");
    auto pool = sql::Pool::open(two_on_a_log(dir.path() / "u.db"));
    ASSERT_TRUE(pool.ok());
    auto a = (*pool)->acquire();
    auto b = (*pool)->acquire();
    ASSERT_TRUE(a.ok() && b.ok());
    ASSERT_TRUE(a->exec("CREATE TABLE t (x)").ok());
    {
        auto tx = sql::Transaction::begin(*a);
        ASSERT_TRUE(tx.ok());
        ASSERT_TRUE(a->exec("SELECT COUNT(*) FROM t").ok());
        // Another connection writing meanwhile waits for this transaction;
        // it must not leave this one on an old snapshot whose write fails.
        std::thread other([&] { EXPECT_TRUE(b->exec("INSERT INTO t VALUES (2)").ok()); });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_TRUE(a->exec("INSERT INTO t VALUES (1)").ok());
        EXPECT_TRUE(tx->commit().ok());
        other.join();
    }
    EXPECT_EQ(shell(dir.path() / "u.db", "SELECT x FROM t ORDER BY rowid"), "1\n2\n");
}

TEST(SearchIndex, ASnapshotReadsOneState) {
    test_peer::TempDir dir("sevo-snapshot");
    auto pool = sql::Pool::open(two_on_a_log(dir.path() / "s.db"));
    ASSERT_TRUE(pool.ok());
    auto reader = (*pool)->acquire();
    auto writer = (*pool)->acquire();
    ASSERT_TRUE(reader.ok() && writer.ok());
    ASSERT_TRUE(writer->exec("CREATE TABLE t (x); INSERT INTO t VALUES (1)").ok());
    const auto count = [&] {
        auto s = reader->prepare("SELECT COUNT(*) FROM t");
        EXPECT_TRUE(s.ok());
        auto row = (*s)->step();
        EXPECT_TRUE(row.ok() && *row);
        return (*s)->integer(0);
    };
    {
        auto reading = sql::Snapshot::begin(*reader);
        ASSERT_TRUE(reading.ok()) << reading.error();
        EXPECT_EQ(count(), 1);
        // A write committed meanwhile is neither waited for nor seen.
        ASSERT_TRUE(writer->exec("INSERT INTO t VALUES (2)").ok());
        EXPECT_EQ(count(), 1);
    }
    EXPECT_EQ(count(), 2);
}

} // namespace
