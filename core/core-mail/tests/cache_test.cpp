// The mail cache on a real "durad.db", read back by the SQLite shell.
#include "core_mail/cache.hpp"
#include "core_mail/actions.hpp"
#include "core_mail/text.hpp"

#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <chrono>
#include <thread>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>

#include "test_peer/locale.hpp"
#include "test_peer/rows.hpp"
#include "test_peer/support.hpp"

namespace {

using namespace core_mail;
namespace st = cache::statements;

mail::Summary entry(std::string id, std::string received, std::map<std::string, bool> boxes,
                    std::string subject = "Zpráva") {
    mail::Summary s;
    s.id = std::move(id);
    s.thread_id = "t-" + s.id;
    s.received_at = std::move(received);
    s.mailbox_ids = std::move(boxes);
    s.subject = std::move(subject);
    s.from = std::vector<mail::Address>{{"jana@example.org", "Jana Nováková"}};
    s.preview = "náhled zprávy";
    return s;
}

struct Opened {
    test_peer::TempDir dir{"sevo-cache"};
    std::filesystem::path db = dir.path() / "data" / "durad.db";
    std::optional<cache::Cache> cache;

    Opened() { reopen(); }
    void reopen() {
        cache.reset();
        auto c = cache::open(dir.path() / "data");
        ASSERT_TRUE(c.ok()) << c.error().text();
        cache.emplace(std::move(*c));
    }
    std::string shell(const std::string& statements) const { return test_peer::sqlite_shell(db, statements); }
    // Runs a catalogue statement with text values.
    void run(std::string_view statement, std::initializer_list<std::string_view> values) const {
        auto done = cache::sql::with(cache->pool(), [&](cache::sql::Connection& c) -> cache::sql::Result<void> {
            SEVO_TRY(cache::sql::Statement * s, c.prepare(statement));
            int at = 1;
            for (std::string_view v : values)
                s->bind(at++, v);
            return s->run();
        });
        ASSERT_TRUE(done.ok()) << done.error();
    }
    void account(std::string_view id) const { run(st::kUpsertAccount, {id, "Účet", "imaps://x:993", "jana"}); }
    std::vector<std::string> ids(const std::vector<mail::Summary>& list) const {
        std::vector<std::string> out;
        for (const auto& s : list)
            out.push_back(s.id);
        return out;
    }
};

TEST(MailCache, OpensItsFileWithTheTables) {
    Opened o;
    struct stat st {};
    ASSERT_EQ(::stat(o.db.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string schema = "SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' AND name NOT "
                               "LIKE 'mail_text_%' ORDER BY rowid;";
    const std::string expected = "table|contacts\ntable|rules\ntable|ruled\ntable|local_labels\ntable|signatures\n"
                                 "table|outbox\ntable|outbox_refused\ntrigger|outbox_refusal_gone\ntable|accounts\ntable|mailboxes\ntable|emails\nindex|emails_by_time\n"
                                 "table|placed\nindex|placed_by_time\nindex|placed_by_email\ntable|messages\ntable|indexed\n"
                                 "table|rows_owed\ntable|mail_text\n";
    EXPECT_EQ(o.shell(schema), expected);
    EXPECT_EQ(o.shell("PRAGMA journal_mode;"), "wal\n");
    o.account("a");
    // A file that others were let to read is the user's alone again.
    ASSERT_EQ(::chmod(o.db.c_str(), 0644), 0);
    o.reopen();
    ASSERT_EQ(::stat(o.db.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(o.shell(schema), expected);
    EXPECT_EQ(o.shell("SELECT id, label FROM accounts;"), "a|Účet\n");

    auto fk = cache::sql::with(o.cache->pool(), [](cache::sql::Connection& c) -> cache::sql::Result<std::int64_t> {
        SEVO_TRY(cache::sql::Statement * s, c.prepare("PRAGMA foreign_keys"));
        SEVO_TRY(bool row, s->step());
        return row ? s->integer(0) : -1;
    });
    EXPECT_EQ(*fk, 1);
}

// The file is a copy of the servers': one that is no sound database (random
// bytes, a file cut to half its length) is moved aside whole, with its
// journal, and a new one is made in its place.
TEST(MailCache, ADamagedFileIsSetAsideAndMadeAnew) {
    const auto read = [](const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    for (int variant = 0; variant < 2; ++variant) {
        SCOPED_TRACE(variant);
        Opened o;
        EXPECT_FALSE(o.cache->recovered());
        std::string damaged;
        if (variant == 0) {
            damaged.resize(64 * 1024);
            std::uint32_t x = 12345;
            for (char& c : damaged)
                c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
        } else {
            o.account("a");
            std::vector<mail::Summary> list;
            for (int i = 0; i < 400; ++i)
                list.push_back(entry("m" + std::to_string(i), "2026-12-01T10:00:00Z", {{"inbox", true}},
                                     "Zpráva číslo " + std::to_string(i) + std::string(200, 'x')));
            ASSERT_TRUE(o.cache->apply_emails("a", list, {}, std::string("s1")).ok());
            o.cache.reset();
            o.shell("PRAGMA wal_checkpoint(TRUNCATE);");
            damaged = read(o.db);
            ASSERT_GT(damaged.size(), 100'000u);
            damaged.resize(damaged.size() / 2);
        }
        o.cache.reset();
        std::filesystem::remove(std::filesystem::path(o.db.string() + "-wal"));
        std::filesystem::remove(std::filesystem::path(o.db.string() + "-shm"));
        {
            std::ofstream out(o.db, std::ios::binary | std::ios::trunc);
            out << damaged;
        }
        o.reopen();
        ASSERT_TRUE(o.cache);
        ASSERT_TRUE(o.cache->recovered());
        const std::filesystem::path aside = o.cache->recovered()->aside;
        EXPECT_EQ(aside.parent_path(), o.db.parent_path());
        EXPECT_TRUE(aside.filename().string().starts_with("durad.db.damaged-")) << aside;
        EXPECT_EQ(read(aside), damaged);
        // The new file is whole and takes the account's copy again.
        EXPECT_EQ(o.shell("PRAGMA integrity_check;"), "ok\n");
        EXPECT_EQ(o.shell("SELECT count(*) FROM emails;"), "0\n");
        o.account("a");
        ASSERT_TRUE(o.cache->apply_emails("a", {entry("m1", "2026-12-01T10:00:00Z", {{"inbox", true}})}, {},
                                          std::string("s2"))
                        .ok());
        EXPECT_EQ(o.ids(*o.cache->page("a", "inbox", 0, 10)), std::vector<std::string>{"m1"});
        // Opened again, it is the one kept.
        o.reopen();
        EXPECT_FALSE(o.cache->recovered());
        EXPECT_EQ(o.shell("SELECT count(*) FROM emails;"), "1\n");
    }
}

// What only the cache holds (signatures, rules, contacts, the outbox, kept
// labels) is taken over by the new file where the damaged one still reads
// it, and what is not is named; a damage that the opening does not meet is
// found by the statement that reads it, which has the file recovered the
// same way, once.
struct Kept : Opened {
    static constexpr int kContacts = 120;
    void fill() {
        account("a");
        run(st::kUpsertSignature, {"a", "<p>Jana</p>"});
        run(st::kInsertRule, {"a", "r1", "0", "{\"id\":\"r1\"}"});
        run(st::kMarkRuled, {"a", "m0"});
        for (int i = 0; i < kContacts; ++i) {
            const std::string id = "c" + std::to_string(1000 + i);
            run(st::kUpsertContact, {id, "{\"id\":\"" + id + "\",\"note\":\"" + std::string(200, 'x') + "\"}"});
        }
        run(st::kQueueMessage, {"a", "q1", "2026-12-01T10:00:00Z", "{\"id\":\"q1\"}"});
        run(st::kRefuseQueued, {"a", "q1", "0", "permanent error (554): ne", "", "0"});
        run(st::kUpsertLabel, {"a", "m1", "$flagged", "1"});
        std::vector<mail::Summary> list;
        for (int i = 0; i < 300; ++i)
            list.push_back(entry("m" + std::to_string(i), "2026-12-01T10:00:00Z", {{"inbox", true}},
                                 "Zpráva " + std::to_string(i) + std::string(200, 'y')));
        ASSERT_TRUE(cache->apply_emails("a", list, {}, std::string("s1")).ok());
        cache.reset();
    }
    std::int64_t number(const std::string& query) const { return std::stoll(shell(query)); }
    // Random bytes over one page of the file.
    void spoil_page(std::int64_t page) const {
        const std::int64_t size = number("PRAGMA page_size;");
        std::fstream f(db, std::ios::binary | std::ios::in | std::ios::out);
        f.seekp((page - 1) * size);
        std::uint32_t x = 99;
        for (std::int64_t i = 0; i < size; ++i)
            f.put(static_cast<char>((x = x * 1103515245u + 12345u) >> 24));
    }
    std::vector<std::filesystem::path> aside() const {
        std::vector<std::filesystem::path> out;
        for (const auto& e : std::filesystem::directory_iterator(db.parent_path()))
            if (e.path().filename().string().starts_with("durad.db.damaged-") &&
                !e.path().filename().string().ends_with("-wal"))
                out.push_back(e.path());
        return out;
    }
    // What the new file holds of the kept rows.
    std::string kept() const {
        return shell("SELECT html FROM signatures; SELECT id, position FROM rules; SELECT id FROM ruled; "
                     "SELECT id FROM outbox; SELECT id, first FROM outbox_refused; SELECT id, keyword, is_set FROM local_labels; "
                     "SELECT id, label, email_state IS NULL FROM accounts;");
    }
};

constexpr std::string_view kAllKept =
    "<p>Jana</p>\nr1|0\nm0\nq1\nq1|permanent error (554): ne\nm1|$flagged|1\na|Účet|1\n";

TEST(MailCache, ADamagedFileHandsOverWhatOnlyTheCacheHolds) {
    using Own = cache::Own;
    struct Case {
        const char* name;
        // Spoils the closed file; true when the opening meets it.
        std::function<bool(Kept&)> spoil;
        std::vector<Own> lost;
        bool contacts_whole;
    };
    const std::vector<Case> cases = {
        {"the file cut short",
         [](Kept& k) {
             std::filesystem::resize_file(k.db, std::filesystem::file_size(k.db) / 2);
             return true;
         },
         {}, true},
        // Cut before the end of its schema: the tables it no longer names
        // are lost, not taken for tables the file never had.
        {"the file cut to a tenth",
         [](Kept& k) {
             std::filesystem::resize_file(k.db, std::filesystem::file_size(k.db) / 10);
             return true;
         },
         {Own::Signatures, Own::Rules, Own::Contacts, Own::Outbox, Own::Labels}, false},
        {"a page of the entries overwritten",
         [](Kept& k) {
             k.spoil_page(k.number("SELECT rootpage FROM sqlite_master WHERE name = 'emails';"));
             return false;
         },
         {}, true},
        {"a page of the contacts overwritten",
         [](Kept& k) {
             k.spoil_page(k.number("SELECT pageno FROM dbstat WHERE name = 'contacts' AND pagetype = 'leaf' "
                                   "ORDER BY pageno LIMIT 1 OFFSET 1;"));
             return false;
         },
         {Own::Contacts}, false},
        {"no database at all",
         [](Kept& k) {
             std::ofstream out(k.db, std::ios::binary | std::ios::trunc);
             out << std::string(64 * 1024, '\x5a');
             return true;
         },
         {Own::Signatures, Own::Rules, Own::Contacts, Own::Outbox, Own::Labels}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Kept k;
        k.fill();
        ASSERT_EQ(k.kept(), std::string(kAllKept).replace(kAllKept.size() - 2, 1, "0"));
        ASSERT_EQ(k.number("SELECT count(*) FROM contacts;"), Kept::kContacts);
        const bool at_open = c.spoil(k);
        k.reopen();
        std::optional<cache::Recovery> recovered;
        if (at_open) {
            ASSERT_TRUE(k.cache->recovered());
            recovered = k.cache->recovered();
        } else {
            EXPECT_FALSE(k.cache->recovered());
            std::mutex mu;
            std::condition_variable cv;
            int told = 0;
            k.cache->on_recovered([&](const cache::Recovery& r) {
                std::lock_guard lock(mu);
                recovered = r;
                ++told;
                cv.notify_all();
            });
            // The read that meets the damage fails, and starts the recovery.
            if (c.contacts_whole)
                EXPECT_FALSE(k.cache->page("a", "inbox", 0, 10).ok());
            else
                EXPECT_FALSE(k.cache->contacts().ok());
            {
                std::unique_lock lock(mu);
                ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(120), [&] { return told > 0; }))
                    << "the damaged file was not recovered";
            }
            // The new file answers, and is not set aside again.
            EXPECT_TRUE(k.cache->page("a", "inbox", 0, 10)->empty());
            EXPECT_TRUE(k.cache->contacts().ok());
            k.cache->settle();
            std::lock_guard lock(mu);
            EXPECT_EQ(told, 1);
        }
        ASSERT_TRUE(recovered);
        EXPECT_EQ(k.aside(), std::vector<std::filesystem::path>{recovered->aside});
        // The damaged file's journal lies beside it only when it holds something.
        const std::filesystem::path journal = recovered->aside.string() + "-wal";
        EXPECT_TRUE(!std::filesystem::exists(journal) || std::filesystem::file_size(journal) > 0) << journal;
        EXPECT_EQ(recovered->lost, c.lost);
        EXPECT_EQ(k.shell("PRAGMA integrity_check;"), "ok\n");
        EXPECT_EQ(k.number("SELECT count(*) FROM emails;"), 0);
        const std::int64_t contacts = k.number("SELECT count(*) FROM contacts;");
        if (c.lost.size() == 5) {
            EXPECT_EQ(k.kept(), "");
            EXPECT_EQ(contacts, 0);
            continue;
        }
        EXPECT_EQ(k.kept(), kAllKept);
        if (c.contacts_whole) {
            EXPECT_EQ(contacts, Kept::kContacts);
        } else {
            // Only the rows of the overwritten page are gone: those before
            // it and those after it are read.
            EXPECT_GT(contacts, Kept::kContacts / 2);
            EXPECT_LT(contacts, Kept::kContacts);
            EXPECT_EQ(k.shell("SELECT count(*) FROM contacts WHERE id = 'c1119';"), "1\n");
        }
        // The new file is the one kept at the next start.
        k.reopen();
        EXPECT_FALSE(k.cache->recovered());
        EXPECT_EQ(k.kept(), kAllKept);
    }
}

// Another process (the shell) that opens and closes the file checkpoints it
// and deletes its journal when it finds no lock of ours on it: a second
// cache opened in this process must not take the first one's locks away.
TEST(MailCache, ASecondOpenKeepsTheFirstCachesWritesInTheFile) {
    Opened o;
    auto second = cache::open(o.dir.path() / "data");
    ASSERT_TRUE(second.ok()) << second.error().text();
    EXPECT_EQ(o.shell("SELECT count(*) FROM accounts;"), "0\n");
    o.account("a");
    EXPECT_EQ(o.shell("SELECT id FROM accounts;"), "a\n");
    EXPECT_EQ(*second->states("a"), std::make_pair(std::optional<std::string>(), std::optional<std::string>()));
}

// Another program on the same folder (here flock(1), holding the folder's
// lock as a running program does) keeps this one out, with the error that
// says so; once it ends, the folder opens. Within one program a second open
// shares the lock (above).
TEST(MailCache, AnotherProgramOnTheFolderKeepsThisOneOut) {
    test_peer::TempDir dir{"sevo-cache"};
    const std::filesystem::path folder = dir.path() / "data";
    {
        auto first = cache::open(folder);
        ASSERT_TRUE(first.ok()) << first.error().text();
    }
    test_peer::LockHolder other(folder / "durad.lock");
    ASSERT_TRUE(other.held()) << "the other program never took the folder";
    auto second = cache::open(folder);
    EXPECT_TRUE(!second.ok() && cache::in_use(second.error())) << "a second program opened the folder";
    other.release();
    auto after = cache::open(folder);
    EXPECT_TRUE(after.ok()) << after.error().text();
}

// A read of one row leaves no snapshot held by the idle connection, which
// would keep a checkpoint from restarting the journal.
TEST(MailCache, IdleConnectionsHoldNoSnapshot) {
    Opened o;
    o.account("a");
    ASSERT_TRUE(o.cache->states("a").ok());
    ASSERT_TRUE(o.cache->entry("a", "m1").ok());
    EXPECT_EQ(o.shell("PRAGMA wal_checkpoint(RESTART);").substr(0, 2), "0|");
}

TEST(MailCache, EntriesWithPlacementsStatesAndSearchRows) {
    Opened o;
    o.account("a");
    const auto& c = *o.cache;
    ASSERT_TRUE(c.apply_emails("a",
                               {entry("m1", "2024-01-01T10:00:00Z", {{"inbox", true}, {"red", true}, {"x", false}}),
                                entry("m2", "2024-01-02T10:00:00Z", {}, "Faktura")},
                               {}, std::string("s1"))
                    .ok());
    EXPECT_EQ(o.shell("SELECT id, received_at, body = json(body) FROM emails ORDER BY id;"),
              "m1|2024-01-01T10:00:00Z|1\nm2|2024-01-02T10:00:00Z|1\n");
    EXPECT_EQ(o.shell("SELECT json_extract(body, '$.from[0].name') FROM emails WHERE id = 'm1';"), "Jana Nováková\n");
    EXPECT_EQ(o.shell("SELECT mailbox, email FROM placed ORDER BY mailbox;"), "inbox|m1\nred|m1\n");
    EXPECT_EQ(o.shell("SELECT replace(id, char(31), '/'), scope, '[' || tags || ']', at, subject, sender, body "
                      "FROM mail_text ORDER BY id;"),
              "a/m1|a|[ inbox red ]|1704103200|Zpráva|Jana Nováková jana@example.org|náhled zprávy\n"
              "a/m2|a|[  ]|1704189600|Faktura|Jana Nováková jana@example.org|náhled zprávy\n");
    EXPECT_EQ(*c.states("a"), std::make_pair(std::optional<std::string>(), std::optional<std::string>("s1")));
    EXPECT_EQ(*c.states("nobody"), std::make_pair(std::optional<std::string>(), std::optional<std::string>()));

    // A fetched message gives the body and file names of the row written
    // next; its invitation file is hidden.
    mail::Message m;
    m.summary = entry("m1", "2024-01-03T10:00:00Z", {{"archive", true}});
    m.text = "tělo zprávy";
    m.calendar = "BEGIN:VCALENDAR";
    m.attachments = {{"b1", "text/calendar", "pozvanka.ics", std::nullopt, 1},
                     {"b2", "application/pdf", "smlouva.pdf", std::nullopt, 1}};
    o.run(st::kUpsertMessage, {"a", "m1", mail::stored_form(m)});
    // Listed again in another folder, twice in one batch: the later wins;
    // only the state moves with a batch that has one.
    ASSERT_TRUE(c.apply_emails("a", {entry("m1", "2024-01-03T09:00:00Z", {{"inbox", true}}), m.summary}, {},
                               std::nullopt)
                    .ok());
    EXPECT_EQ(o.shell("SELECT mailbox, email, received_at FROM placed;"), "archive|m1|2024-01-03T10:00:00Z\n");
    EXPECT_EQ(o.shell("SELECT body, files, tags FROM mail_text WHERE id = 'a' || char(31) || 'm1';"),
              "tělo zprávy|smlouva.pdf| archive \n");
    EXPECT_EQ(c.states("a")->second, "s1");
    auto cached = c.message("a", "m1");
    ASSERT_TRUE(cached.ok() && *cached);
    EXPECT_EQ((*cached)->attachments.size(), 1u);

    // A damaged stored message counts as none.
    o.run("UPDATE messages SET body = body || 'x'", {});
    EXPECT_FALSE(*c.message("a", "m1"));
    ASSERT_TRUE(c.apply_emails("a", {m.summary}, {}, std::nullopt).ok());
    EXPECT_EQ(o.shell("SELECT body, files FROM mail_text WHERE id = 'a' || char(31) || 'm1';"), "náhled zprávy|\n");

    // Destroyed: the entry, its placement, its message and its row go; an id
    // that is not cached changes nothing.
    ASSERT_TRUE(c.apply_emails("a", {}, {"m1", "never"}, std::string("s2")).ok());
    EXPECT_EQ(o.shell("SELECT (SELECT COUNT(*) FROM emails), (SELECT COUNT(*) FROM placed), (SELECT COUNT(*) FROM "
                      "messages), (SELECT COUNT(*) FROM mail_text), (SELECT email_state FROM accounts);"),
              "1|0|0|1|s2\n");
    ASSERT_TRUE(c.apply_emails("a", {}, {}, std::nullopt).ok());

    // Entries need their account's row: nothing of the batch remains.
    auto orphan = c.apply_emails("b", {entry("z", "r", {{"inbox", true}})}, {}, std::string("s"));
    ASSERT_FALSE(orphan.ok());
    EXPECT_EQ(orphan.error().text(), "the local copy: FOREIGN KEY constraint failed");
    EXPECT_EQ(o.shell("SELECT COUNT(*) FROM emails WHERE account = 'b';"), "0\n");
}

// The rows written under the users' Czech locale, whose C library writes
// and reads numbers with a comma and its messages in Czech, are the rows
// written under the C locale, and read back alike.
TEST(MailCache, RowsAreWrittenAndReadAlikeUnderTheUsersLocale) {
    std::vector<std::string> dumps, back;
    test_peer::in_c_and_users_locale([&](const char*) {
        Opened o;
        o.account("a");
        mail::Message m;
        m.summary = entry("m1", "2024-03-05T14:30:00.5+01:00", {{"inbox", true}}, "Částka 1234,5 Kč");
        m.text = "tělo zprávy";
        m.attachments = {{"b2", "application/pdf", "smlouva.pdf", std::nullopt, 1536}};
        ASSERT_TRUE(o.cache->apply_emails("a", {m.summary, entry("m2", "2024-03-06T08:05:00Z", {})}, {},
                                          std::string("s1"))
                        .ok());
        o.run(st::kUpsertMessage, {"a", "m1", mail::stored_form(m)});
        dumps.push_back(o.shell(".dump"));
        const auto cached = o.cache->message("a", "m1");
        ASSERT_TRUE(cached.ok() && *cached);
        back.push_back(mail::stored_form(**cached));
    });
    ASSERT_EQ(dumps.size(), 2u);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(dumps[1], dumps[0]);
    EXPECT_EQ(back[1], back[0]);
    EXPECT_NE(dumps[0].find("1709645400"), std::string::npos) << "the received time as a number";
}

TEST(MailCache, FoldersAndTheirOrder) {
    Opened o;
    o.account("a");
    const auto& c = *o.cache;
    const auto folder = [](std::string id, std::string name, std::uint32_t order) {
        mail::Mailbox m;
        m.id = std::move(id);
        m.name = std::move(name);
        m.sort_order = order;
        return m;
    };
    ASSERT_TRUE(c.apply_mailboxes("a", {folder("1", "inbox", 1), folder("2", "Inbox", 1), folder("3", "Zz", 0),
                                        folder("4", "Inbox", 1), folder("5", "In", 1)},
                                  "ms1")
                    .ok());
    o.run(st::kUpsertMailbox, {"a", "6", "{\"id\":\"6\""}); // damaged: left out
    auto list = c.mailboxes("a");
    ASSERT_TRUE(list.ok());
    std::vector<std::string> ids;
    for (const auto& m : *list)
        ids.push_back(m.id);
    EXPECT_EQ(ids.size(), 5u);
    EXPECT_EQ(ids[0], "3");
    EXPECT_EQ(ids[1], "5");
    EXPECT_EQ(ids[4], "1"); // upper case before lower; the two "Inbox" keep their row order between them
    EXPECT_EQ(c.states("a")->first, "ms1");

    ASSERT_TRUE(c.apply_mailboxes("a", {folder("9", "Jediná", 0)}, "ms2").ok());
    EXPECT_EQ(o.shell("SELECT id, body FROM mailboxes;"),
              "9|{\"id\":\"9\",\"name\":\"Jediná\",\"parentId\":null,\"role\":null,\"sortOrder\":0,"
              "\"totalEmails\":0,\"unreadEmails\":0}\n");

    // A row that does not read hides no other folder, and is counted.
    o.run(st::kUpsertMailbox, {"a", "8", "{\"id\":\"8\""});
    std::uint64_t unreadable = 0;
    auto kept = c.mailboxes("a", &unreadable);
    ASSERT_TRUE(kept.ok());
    ASSERT_EQ(kept->size(), 1u);
    EXPECT_EQ(kept->at(0).id, "9");
    EXPECT_EQ(unreadable, 1u);
}

TEST(MailCache, ListReadsWithKeptLabels) {
    Opened o;
    o.account("a");
    o.account("b");
    const auto& c = *o.cache;
    std::vector<mail::Summary> batch;
    for (int i = 0; i < 5; ++i)
        batch.push_back(entry("m" + std::to_string(i), "2024-01-0" + std::to_string(i + 1) + "T00:00:00Z",
                              {{"inbox", true}, {i % 2 ? "odd" : "even", true}}));
    batch[2].keywords = {{"$seen", true}};
    ASSERT_TRUE(c.apply_emails("a", batch, {}, std::nullopt).ok());
    ASSERT_TRUE(c.apply_emails("b", {entry("m1", "2024-02-01T00:00:00Z", {{"inbox", true}})}, {}, std::nullopt).ok());
    o.run("UPDATE emails SET body = '{}' WHERE account = 'a' AND id = 'm3'", {});
    o.run(st::kUpsertLabel, {"a", "m4", "$flagged", "1"});
    o.run(st::kUpsertLabel, {"a", "m2", "$seen", "0"});
    o.run(st::kUpsertLabel, {"a", "m1", "$junk", "0"});
    o.run(st::kUpsertLabel, {"b", "m1", "$flagged", "1"});

    std::uint64_t unreadable = 0;
    auto page = c.page("a", "inbox", 0, 3, &unreadable);
    ASSERT_TRUE(page.ok());
    EXPECT_EQ(o.ids(*page), (std::vector<std::string>{"m4", "m2"})); // m3 does not read
    EXPECT_EQ(unreadable, 1u);                                         // and is counted
    EXPECT_TRUE((*page)[0].keywords.count("$flagged"));
    EXPECT_FALSE((*page)[1].seen());
    EXPECT_EQ(o.ids(*c.page("a", "inbox", 3, 3)), (std::vector<std::string>{"m1", "m0"}));
    EXPECT_EQ(o.ids(*c.page("a", "odd", 0, 10)), (std::vector<std::string>{"m1"}));
    EXPECT_TRUE(c.page("a", "nowhere", 0, 10)->empty());
    EXPECT_EQ(o.ids(*c.recent("a", 2)), (std::vector<std::string>{"m4"})); // the newest two, one unreadable
    EXPECT_FALSE(c.recent("a", 10)->at(2).keywords.count("$flagged"));
    EXPECT_FALSE(*c.entry("a", "m3"));
    EXPECT_EQ((*c.entry("b", "m1"))->received_at, "2024-02-01T00:00:00Z");

    std::vector<mail::Summary> twice = {batch[4], batch[4]};
    ASSERT_TRUE(labels::overlay(c, "a", twice).ok());
    EXPECT_TRUE(twice[0].keywords.count("$flagged"));
    EXPECT_FALSE(twice[1].keywords.count("$flagged"));
}

TEST(MailCache, SearchRowsFindEntries) {
    Opened o;
    o.account("a");
    o.account("b");
    const auto& c = *o.cache;
    ASSERT_TRUE(c.apply_emails("a", {entry("m1", "2024-01-01T00:00:00Z", {{"red", true}, {"blue", true}}, "Faktura"),
                                     entry("m2", "2024-01-02T00:00:00Z", {{"reddish", true}}, "Faktury za leden")},
                               {}, std::nullopt)
                    .ok());
    ASSERT_TRUE(c.apply_emails("b", {entry("m1", "2024-01-03T00:00:00Z", {{"red", true}}, "Jiná faktura")}, {},
                               std::nullopt)
                    .ok());
    o.run(st::kUpsertLabel, {"b", "m1", "$flagged", "1"});
    const auto found = [&](std::string typed, std::optional<std::string> scope = {},
                           std::optional<std::string> tag = {}) {
        auto r = text::search(c, typed, scope, tag);
        EXPECT_TRUE(r.ok()) << r.error().text();
        std::vector<std::string> out;
        for (const auto& [account, s] : *r)
            out.push_back(account + "/" + s.id + (s.keywords.count("$flagged") ? "!" : ""));
        return out;
    };
    // The shortest subject ranks best; equal ranks go newest first.
    EXPECT_EQ(found("faktur"), (std::vector<std::string>{"a/m1", "b/m1!", "a/m2"}));
    EXPECT_EQ(found("FAKTUR", "a"), (std::vector<std::string>{"a/m1", "a/m2"}));
    EXPECT_EQ(found("faktur", std::nullopt, "red"), (std::vector<std::string>{"a/m1", "b/m1!"}));
    EXPECT_EQ(found("předmět:leden"), (std::vector<std::string>{"a/m2"}));
    EXPECT_EQ(found("od:nováková zprávy"), (std::vector<std::string>{"a/m1", "b/m1!", "a/m2"}));
    EXPECT_TRUE(found("*** ()").empty());
    // A row whose entry went meanwhile gives nothing.
    o.run("DELETE FROM emails WHERE account = 'a' AND id = 'm2'", {});
    EXPECT_EQ(found("faktur", "a"), (std::vector<std::string>{"a/m1"}));
    EXPECT_EQ(o.shell("SELECT replace(id, char(31), '/') FROM mail_text WHERE mail_text MATCH '\"faktur\"*' "
                      "AND scope = 'a' ORDER BY bm25(mail_text), at DESC;"),
              "a/m1\na/m2\n");
}

TEST(MailCache, SearchRowsRebuiltAtStart) {
    Opened o;
    o.account("a");
    std::vector<mail::Summary> batch;
    for (int i = 0; i < 600; ++i)
        batch.push_back(entry("m" + std::to_string(i), "2024-01-01T00:00:00Z", {{"inbox", true}}, "slovo" + std::to_string(i)));
    ASSERT_TRUE(o.cache->apply_emails("a", batch, {}, std::nullopt).ok());
    // The rows written, the write's token paid.
    EXPECT_EQ(o.shell("SELECT COUNT(*) FROM rows_owed;"), "0\n");
    // A write of the rows cut short, and one that never came (each row goes
    // with its key, as they are written together): the entries' token stays.
    const std::string cut_short = "INSERT INTO rows_owed DEFAULT VALUES;";
    o.shell("DELETE FROM mail_text WHERE rowid % 3 = 0; DELETE FROM mail_text_keys WHERE rowid % 3 = 0;" + cut_short);
    EXPECT_EQ(o.shell("SELECT COUNT(*) FROM mail_text;"), "400\n");
    o.reopen();
    EXPECT_EQ(o.shell("SELECT COUNT(*), COUNT(DISTINCT id) FROM mail_text;"), "600|600\n");
    EXPECT_EQ(o.shell("SELECT COUNT(*) FROM rows_owed;"), "0\n");
    o.shell("DELETE FROM mail_text; DELETE FROM mail_text_keys;" + cut_short);
    o.reopen();
    EXPECT_EQ(o.shell("SELECT COUNT(*) FROM mail_text WHERE mail_text MATCH 'slovo42';"), "1\n");
    // As many rows as entries: left as they are.
    o.shell("UPDATE mail_text SET body = 'kept' WHERE subject = 'slovo7';" + cut_short);
    o.reopen();
    EXPECT_EQ(o.shell("SELECT body FROM mail_text WHERE subject = 'slovo7';"), "kept\n");
    // Nothing owed: the rows are not counted, so none missing is written.
    o.shell("DELETE FROM mail_text WHERE subject = 'slovo8'; DELETE FROM mail_text_keys WHERE rowid NOT IN "
            "(SELECT rowid FROM mail_text);");
    o.reopen();
    EXPECT_EQ(o.shell("SELECT COUNT(*) FROM mail_text;"), "599\n");
    // A file made before owed writes were recorded is checked once.
    o.shell("DROP TABLE rows_owed;");
    o.reopen();
    EXPECT_EQ(o.shell("SELECT COUNT(*) FROM mail_text;"), "600\n");
}

// A re-index that fails says where: the count of the search rows is the
// local copy's own failure, a row that could not be written the search
// index's.
TEST(MailCache, AReindexThatFailsSaysWhere) {
    const struct {
        const char* name;
        std::string broken;
        std::string failure;
    } rows[] = {
        {"count", "DROP TABLE mail_text_keys;", "the local copy: no such table: mail_text_keys"},
        {"put", "DELETE FROM mail_text_keys; DROP TABLE mail_text; CREATE TABLE mail_text (x);",
         "the local copy: the search index: table mail_text has no column named id"},
    };
    for (const auto& r : rows) {
        TEST_ROW(rows, r);
        Opened o;
        o.account("a");
        ASSERT_TRUE(o.cache->apply_emails("a", {entry("m1", "2024-01-01T00:00:00Z", {{"inbox", true}}, "dopis")}, {},
                                          std::nullopt)
                        .ok());
        o.cache->settle();
        o.shell(r.broken);
        auto done = o.cache->reindex();
        ASSERT_FALSE(done.ok());
        EXPECT_EQ(done.error().text(), r.failure);
    }
}

// A message fetched whole: its entry and stored form commit together, its
// search row follows on the cache's own thread, which a search waits for.
// Whatever of the row is missing at the next start is written then: no row
// at all, or only the preview row of a message listed before it was
// fetched (the process ended between the two writes).
TEST(MailCache, FetchedMessageIndexedAfterItsRows) {
    Opened o;
    o.account("a");
    mail::Message m;
    m.summary = entry("m1", "2024-01-01T00:00:00Z", {{"inbox", true}}, "dopis");
    std::string html;
    for (int i = 0; i < 20000; ++i)
        html += "<p>Odstavec " + std::to_string(i) + "</p>";
    m.html = html + "<p>posledni slovo zaverecnicek</p>";
    const auto found_by_search = [&] {
        auto hits = text::search(*o.cache, "zaverecnicek", std::nullopt, std::nullopt);
        return hits.ok() && hits->size() == 1 && hits->front().second.id == "m1";
    };
    const std::string found = "SELECT COUNT(*) FROM mail_text WHERE mail_text MATCH 'zaverecnicek';";

    ASSERT_TRUE(o.cache->apply_fetched("a", m).ok());
    EXPECT_TRUE(found_by_search());
    EXPECT_EQ(o.shell(found), "1\n");
    EXPECT_EQ(o.shell("SELECT COUNT(*) FROM placed;"), "1\n");
    EXPECT_EQ(o.shell("SELECT COUNT(*) FROM rows_owed;"), "0\n");
    // The process ended before the row's write: its token stays.
    const std::string cut_short = "INSERT INTO rows_owed DEFAULT VALUES;";
    o.shell("DELETE FROM mail_text; DELETE FROM mail_text_keys;" + cut_short);
    o.reopen();
    EXPECT_EQ(o.shell(found), "1\n");
    auto stored = o.cache->message("a", "m1");
    ASSERT_TRUE(stored.ok() && *stored);
    EXPECT_EQ(**stored, m);

    // Listed first, then its stored form committed and no more: as many
    // rows as entries, the row holding the preview alone.
    mail::Message listed = m;
    listed.summary.id = "m2";
    ASSERT_TRUE(o.cache->apply_emails("a", {listed.summary}, {}, std::nullopt).ok());
    o.run(st::kUpsertMessage, {"a", "m2", mail::stored_form(listed)});
    o.shell(cut_short);
    EXPECT_EQ(o.shell(found), "1\n");
    o.reopen();
    EXPECT_EQ(o.shell(found), "2\n");
    EXPECT_EQ(o.shell("SELECT COUNT(*) FROM indexed;"), "2\n");

    // Gone right after it was stored: no row is left behind for it.
    ASSERT_TRUE(o.cache->apply_emails("a", {}, {"m1", "m2"}, std::nullopt).ok());
    ASSERT_TRUE(o.cache->apply_fetched("a", m).ok());
    ASSERT_TRUE(o.cache->apply_emails("a", {}, {"m1"}, std::nullopt).ok());
    o.cache->settle();
    EXPECT_EQ(o.shell("SELECT COUNT(*) FROM mail_text;"), "0\n");
    EXPECT_EQ(o.shell("SELECT COUNT(*) FROM indexed;"), "0\n");
    EXPECT_EQ(o.shell("SELECT COUNT(*) FROM rows_owed;"), "0\n");
}

TEST(MailCache, OutboxContactsAndAccountRemoval) {
    Opened o;
    o.account("a");
    o.account("b");
    const auto& c = *o.cache;
    mail::Draft d;
    d.subject = "S";
    const auto queue = [&](std::string account, std::string id, std::string at) {
        outbox::Pending p = outbox::Pending::make(d, {}, {});
        p.id = id;
        p.queued_at = at;
        o.run(st::kQueueMessage, {account, id, at, *outbox::stored_form(p)});
    };
    queue("a", "q3", "2024-01-03T00:00:00+00:00");
    queue("a", "q1", "2024-01-01T00:00:00+00:00");
    queue("b", "q0", "2024-01-01T00:00:00+00:00");
    o.run(st::kQueueMessage, {"a", "q2", "2024-01-02T00:00:00+00:00", "{\"id\":"});
    queue("a", "q4", "2024-01-04T00:00:00+00:00");
    auto queued = c.outbox("a");
    ASSERT_TRUE(queued.ok());
    std::vector<std::string> ids;
    for (const auto& p : *queued)
        ids.push_back(p.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"q1", "q3", "q4"}));
    // One of them by its whole id, within its account; a row that does not
    // read is none.
    struct One {
        const char* account;
        const char* id;
        bool found;
    } ones[] = {{"a", "q3", true}, {"b", "q0", true}, {"b", "q3", false}, {"a", "q", false}, {"a", "q2", false}};
    for (const One& one : ones) {
        auto read = c.queued(one.account, one.id);
        ASSERT_TRUE(read.ok()) << one.account << " " << one.id;
        EXPECT_EQ(read->has_value(), one.found) << one.account << " " << one.id;
        if (*read) {
            EXPECT_EQ((*read)->id, one.id);
        }
    }

    // A refusal is kept with its message, with the engine's error whole, and
    // goes with it.
    o.run(st::kRefuseQueued, {"a", "q3", std::to_string(int(Error::Kind::Unreachable)),
                              "permanent error (554): 5.7.1 odmítnuto", "", "0"});
    o.run(st::kRefuseQueued, {"b", "q0", std::to_string(int(Error::Kind::Refused)), "forbiddenToSend", "send: ne", "0"});
    auto refused = c.refusals("a");
    ASSERT_TRUE(refused.ok()) << refused.error().text();
    EXPECT_EQ(*refused, (std::map<std::string, Error>{
                            {"q3", Error::unreachable("permanent error (554): 5.7.1 odmítnuto")}}));
    o.run(st::kDeleteQueued, {"a", "q3"});
    EXPECT_TRUE(c.refusals("a")->empty());
    EXPECT_EQ(c.refusals("b")->size(), 1u);
    queue("a", "q3", "2024-01-03T00:00:00+00:00");

    const auto contact = [&](std::string id, std::string name, std::string email) {
        o.run(st::kUpsertContact, {id, contacts::stored_form({id, name, email, "", "", ""})});
    };
    contact("1", "Žofie", "z@x");
    contact("2", "", "adam@x");
    contact("3", "zdeněk", "d@x");
    contact("4", "Čeněk", "c@x");
    o.run(st::kUpsertContact, {"5", "{\"id\":\"5\",\"name\":\"N\",\"email\":\"n@x\",\"phone\":null}"});
    std::vector<std::string> order;
    auto book = c.contacts();
    ASSERT_TRUE(book.ok());
    for (const auto& k : *book)
        order.push_back(k.id);
    EXPECT_EQ(order, (std::vector<std::string>{"2", "4", "3", "1"}));

    ASSERT_TRUE(c.apply_emails("a", {entry("m1", "r", {{"inbox", true}})}, {}, std::string("s")).ok());
    ASSERT_TRUE(c.apply_emails("b", {entry("m1", "r", {{"inbox", true}})}, {}, std::string("s")).ok());
    o.run(st::kUpsertSignature, {"a", "<p>sig</p>"});
    o.run(st::kUpsertLabel, {"a", "m1", "$seen", "1"});
    o.run(st::kInsertRule, {"a", "r1", "0", "{}"});
    o.run(st::kMarkRuled, {"a", "m1"});
    o.run(st::kMarkRuled, {"a", "m1"});
    ASSERT_TRUE(c.remove_account("a").ok());
    const std::string counts =
        "SELECT (SELECT COUNT(*) FROM placed) || (SELECT COUNT(*) FROM messages) || (SELECT COUNT(*) FROM emails) || "
        "(SELECT COUNT(*) FROM mailboxes) || (SELECT COUNT(*) FROM outbox) || (SELECT COUNT(*) FROM signatures) || "
        "(SELECT COUNT(*) FROM local_labels) || (SELECT COUNT(*) FROM rules) || (SELECT COUNT(*) FROM ruled) || "
        "(SELECT COUNT(*) FROM accounts) || (SELECT COUNT(*) FROM mail_text) || (SELECT COUNT(*) FROM contacts) || "
        "(SELECT COUNT(*) FROM outbox_refused);";
    // b's entry, placement, outbox row with its refusal, account and search row
    EXPECT_EQ(o.shell(counts), "1010100001151\n");
}

} // namespace
