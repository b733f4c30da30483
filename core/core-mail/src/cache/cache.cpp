// The mail cache's operations: entries with their placements, sync states,
// folders, fetched messages, search rows, the outbox, pages and the re-index.
#include "core_mail/cache.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "blocking.hpp"
#include "cache/take_over.hpp"
#include "core_base/files.hpp"
#include "core_base/system_error.hpp"
#include "core_base/thread.hpp"
#include "core_mail/actions.hpp"
#include "core_mail/failures.hpp"
#include "core_mail/text.hpp"
#include "core_search/fold.hpp"
#include "core_telemetry/log.hpp"

namespace core_mail::cache {

namespace st = statements;

namespace {

template <class T> using Outcome = core_base::Result<T, Error>;
using Done = core_base::Result<void, Error>;

// The database's failures, and those of its full-text table.
core_base::Err<Error> local(std::string why) { return core_base::err(Error::local_copy(std::move(why))); }
core_base::Err<Error> searching(std::string why) {
    return core_base::err(Error::local_copy("the search index: " + why));
}


// Waits for the work on the runtime's pool for blocking work: a few
// statements at a time, each short.
template <class F> auto blocking(F&& work) -> decltype(work()) {
    std::optional<decltype(work())> out;
    net::run_blocking([&] { out.emplace(work()); });
    return std::move(*out);
}

template <class F> auto on_connection(const Cache& cache, F&& work) -> decltype(work(std::declval<sql::Connection&>())) {
    auto c = cache.pool().acquire();
    if (!c)
        return local(std::move(c).error());
    return work(*c);
}

// The schema, in creation order; running it on an existing file changes
// nothing.
constexpr std::string_view kSchema[] = {
    "CREATE TABLE IF NOT EXISTS contacts (id TEXT PRIMARY KEY, body TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS rules (account TEXT NOT NULL, id TEXT NOT NULL, position INTEGER NOT NULL, "
    "body TEXT NOT NULL, PRIMARY KEY (account, id))",
    "CREATE TABLE IF NOT EXISTS ruled (account TEXT NOT NULL, id TEXT NOT NULL, PRIMARY KEY (account, id))",
    "CREATE TABLE IF NOT EXISTS local_labels (account TEXT NOT NULL, id TEXT NOT NULL, keyword TEXT NOT NULL, "
    "is_set INTEGER NOT NULL, PRIMARY KEY (account, id, keyword))",
    "CREATE TABLE IF NOT EXISTS signatures (account TEXT PRIMARY KEY, html TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS outbox (account TEXT NOT NULL, id TEXT NOT NULL, queued_at TEXT NOT NULL, "
    "body TEXT NOT NULL, PRIMARY KEY (account, id))",
    "CREATE TABLE IF NOT EXISTS outbox_refused (account TEXT NOT NULL, id TEXT NOT NULL, kind INTEGER NOT NULL, "
    "first TEXT NOT NULL, second TEXT NOT NULL, status INTEGER NOT NULL, PRIMARY KEY (account, id))",
    // The server's refusal of a queued message for good (or its silence
    // once it had the whole message), kept beside it so that the message is
    // not offered again and shows why. It goes with its
    // message, however the message leaves (sent, removed by the user, its
    // account removed, a statement of another caller): a refusal left behind
    // would still be counted for the account, for a message no longer there.
    "CREATE TRIGGER IF NOT EXISTS outbox_refusal_gone AFTER DELETE ON outbox BEGIN "
    "DELETE FROM outbox_refused WHERE account = old.account AND id = old.id; END",
    "CREATE TABLE IF NOT EXISTS accounts (id TEXT PRIMARY KEY, label TEXT NOT NULL, url TEXT NOT NULL, "
    "username TEXT NOT NULL, mailbox_state TEXT, email_state TEXT)",
    "CREATE TABLE IF NOT EXISTS mailboxes (account TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE, "
    "id TEXT NOT NULL, body TEXT NOT NULL, PRIMARY KEY (account, id))",
    "CREATE TABLE IF NOT EXISTS emails (account TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE, "
    "id TEXT NOT NULL, received_at TEXT NOT NULL, body TEXT NOT NULL, PRIMARY KEY (account, id))",
    "CREATE INDEX IF NOT EXISTS emails_by_time ON emails(account, received_at DESC);",
    "CREATE TABLE IF NOT EXISTS placed (account TEXT NOT NULL, mailbox TEXT NOT NULL, email TEXT NOT NULL, "
    "received_at TEXT NOT NULL, PRIMARY KEY (account, mailbox, email), FOREIGN KEY (account, email) "
    "REFERENCES emails(account, id) ON DELETE CASCADE)",
    "CREATE INDEX IF NOT EXISTS placed_by_time ON placed(account, mailbox, received_at DESC);",
    // A message's places are dropped by its id at every change of it, and go
    // with its entry by the cascade, which looks them up by (account, email):
    // the primary key leads with the folder, so without this index each of
    // those would read every place of the account.
    "CREATE INDEX IF NOT EXISTS placed_by_email ON placed(account, email);",
    "CREATE TABLE IF NOT EXISTS messages (account TEXT NOT NULL, id TEXT NOT NULL, body TEXT NOT NULL, "
    "PRIMARY KEY (account, id), FOREIGN KEY (account, id) REFERENCES emails(account, id) ON DELETE CASCADE)",
    "CREATE TABLE IF NOT EXISTS indexed (account TEXT NOT NULL, id TEXT NOT NULL, PRIMARY KEY (account, id), "
    "FOREIGN KEY (account, id) REFERENCES messages(account, id) ON DELETE CASCADE)",
    // A token is never given twice, so that paying one cannot pay another
    // writer's after a start has cleared the table.
    "CREATE TABLE IF NOT EXISTS rows_owed (token INTEGER PRIMARY KEY AUTOINCREMENT)",
};

// An account's rows go from these tables, in this order (the placements and
// messages before the entries they hang on).
constexpr std::string_view kAccountRows[] = {
    "DELETE FROM placed WHERE account = ?",   "DELETE FROM indexed WHERE account = ?",
    "DELETE FROM messages WHERE account = ?", "DELETE FROM emails WHERE account = ?",
    "DELETE FROM mailboxes WHERE account = ?",
    "DELETE FROM outbox WHERE account = ?",   "DELETE FROM outbox_refused WHERE account = ?",
    "DELETE FROM signatures WHERE account = ?",
    "DELETE FROM local_labels WHERE account = ?", "DELETE FROM rules WHERE account = ?",
    "DELETE FROM ruled WHERE account = ?",    "DELETE FROM accounts WHERE id = ?",
};

// One body of a statement on (account, id), read as a record; none when
// there is no row or it does not read: a damaged copy counts as not kept,
// and is fetched again rather than failing what asked for it.
template <class T, class Read>
Outcome<std::optional<T>> read_one(sql::Connection& c, std::string_view statement, std::string_view account,
                                   std::string_view id, Read read) {
    SEVO_TRY(sql::Statement * s, store_error(c.prepare(statement)));
    s->bind(1, account).bind(2, id);
    SEVO_TRY(bool row, store_error(s->step()));
    if (!row)
        return std::optional<T>();
    auto record = read(s->text(0));
    if (!record)
        return std::optional<T>();
    return std::optional<T>(std::move(*record));
}

// The stored message of an entry, for its search text or the reading pane.
Outcome<std::optional<mail::Message>> read_message(sql::Connection& c, std::string_view account,
                                                    std::string_view id) {
    SEVO_TRY(std::optional<mail::Message> m,
             read_one<mail::Message>(c, st::kSelectMessage, account, id, [](std::string_view b) { return mail::message_from_json(b); }));
    if (m)
        m->hide_invite_files();
    return m;
}

Outcome<std::optional<mail::Summary>> read_entry(sql::Connection& c, std::string_view account, std::string_view id) {
    return read_one<mail::Summary>(c, st::kSelectEntry, account, id, [](std::string_view b) { return mail::summary_from_json(b); });
}

struct Kept {
    std::string id;
    std::string keyword;
    bool set = false;
};

Outcome<std::vector<Kept>> kept_labels(sql::Connection& c, std::string_view account) {
    SEVO_TRY(sql::Statement * s, store_error(c.prepare(st::kSelectLabels)));
    s->bind(1, account);
    std::vector<Kept> out;
    for (;;) {
        SEVO_TRY(bool row, store_error(s->step()));
        if (!row)
            return out;
        out.push_back(Kept{std::string(s->text(0)), std::string(s->text(1)), s->integer(2) != 0});
    }
}

void lay_over(const std::vector<Kept>& kept, std::vector<mail::Summary>& batch) {
    for (const Kept& k : kept) {
        auto first = std::find_if(batch.begin(), batch.end(), [&](const mail::Summary& s) { return s.id == k.id; });
        if (first == batch.end())
            continue;
        if (k.set)
            first->keywords.insert_or_assign(k.keyword, true);
        else
            first->keywords.erase(k.keyword);
    }
}

Done overlay_on(sql::Connection& c, std::string_view account, std::vector<mail::Summary>& batch) {
    if (batch.empty())
        return core_base::ok;
    SEVO_TRY(std::vector<Kept> kept, kept_labels(c, account));
    lay_over(kept, batch);
    return core_base::ok;
}

Outcome<std::vector<mail::Summary>> summaries(sql::Statement& s, std::uint64_t* unreadable = nullptr) {
    return store_error(
        bodies<mail::Summary>(s, [](std::string_view b) { return mail::summary_from_json(b); }, unreadable));
}

Outcome<std::int64_t> count_of(sql::Connection& c, std::string_view statement) {
    SEVO_TRY(sql::Statement * s, store_error(c.prepare(statement)));
    SEVO_TRY(bool row, store_error(s->step()));
    return row ? s->integer(0) : std::int64_t{0};
}

// A write of full-text rows owed from the entries' transaction on: its token.
Outcome<std::int64_t> owe_rows(sql::Connection& c) {
    SEVO_TRY(sql::Statement * s, store_error(c.prepare(st::kOweRows)));
    SEVO_TRY(bool row, store_error(s->step()));
    if (!row)
        return local("no token for the owed search rows");
    const std::int64_t token = s->integer(0);
    SEVO_CHECK(store_error(s->run()));
    return token;
}

Done pay_rows(sql::Connection& c, std::int64_t token) {
    SEVO_TRY(sql::Statement * s, store_error(c.prepare(st::kPayRows)));
    return store_error(s->bind(1, token).run());
}

// Marks the full-text row of a fetched message as holding its whole text.
Done mark_whole(sql::Connection& c, std::string_view account, std::string_view id) {
    SEVO_TRY(sql::Statement * s, store_error(c.prepare(st::kMarkIndexed)));
    return store_error(s->bind(1, account).bind(2, id).run());
}

// Every entry's full-text row written again, many to a transaction. The
// entries are read as they come, on a connection of their own, rather than
// all held in memory first: an account's whole mail would otherwise sit
// there at once.
Done rebuild_text(const Cache& cache) {
    auto reading = cache.pool().acquire();
    if (!reading)
        return local(std::move(reading).error());
    auto writing = cache.pool().acquire();
    if (!writing)
        return local(std::move(writing).error());
    SEVO_TRY(sql::Statement * rows, store_error(reading->prepare(st::kSelectAllEntries)));
    constexpr int kBatch = 500;
    int in_batch = 0;
    std::optional<sql::Transaction> t;
    for (;;) {
        SEVO_TRY(bool row, store_error(rows->step()));
        if (!row)
            break;
        const std::string account(rows->text(0));
        auto entry = mail::summary_from_json(rows->text(1));
        if (!entry)
            continue;
        SEVO_TRY(std::optional<mail::Message> message, read_message(*reading, account, entry->id));
        if (!t) {
            auto begun = sql::Transaction::begin(*writing);
            if (!begun)
                return searching(std::move(begun).error());
            t.emplace(std::move(*begun));
        }
        auto put = cache.index().put(*writing, text::doc(account, *entry, message ? &*message : nullptr));
        if (!put)
            return searching(std::move(put).error());
        if (message)
            SEVO_CHECK(mark_whole(*writing, account, entry->id));
        if (++in_batch == kBatch) {
            auto committed = t->commit();
            t.reset();
            in_batch = 0;
            if (!committed)
                return searching(std::move(committed).error());
        }
    }
    if (t) {
        auto committed = t->commit();
        if (!committed)
            return searching(std::move(committed).error());
    }
    return core_base::ok;
}

// The rows of the fetched messages whose full-text row lacks their whole
// text (the process ended before it was written), with their marks, many to
// a transaction.
Done index_unmarked(const Cache& cache) {
    auto c = cache.pool().acquire();
    if (!c)
        return local(std::move(c).error());
    std::vector<std::pair<std::string, std::string>> missing;
    {
        SEVO_TRY(sql::Statement * rows, store_error(c->prepare(st::kSelectUnindexed)));
        for (;;) {
            SEVO_TRY(bool row, store_error(rows->step()));
            if (!row)
                break;
            missing.emplace_back(std::string(rows->text(0)), std::string(rows->text(1)));
        }
    }
    constexpr std::size_t kBatch = 100;
    for (std::size_t from = 0; from < missing.size(); from += kBatch) {
        SEVO_TRY(sql::Transaction t, store_error(sql::Transaction::begin(*c)));
        for (std::size_t i = from; i < std::min(missing.size(), from + kBatch); ++i) {
            const auto& [account, id] = missing[i];
            SEVO_TRY(std::optional<mail::Summary> entry, read_entry(*c, account, id));
            SEVO_TRY(std::optional<mail::Message> message, read_message(*c, account, id));
            if (!entry || !message)
                continue;
            auto put = cache.index().put(*c, text::doc(account, *entry, &*message));
            if (!put)
                return searching(std::move(put).error());
            SEVO_CHECK(mark_whole(*c, account, id));
        }
        SEVO_CHECK(store_error(t.commit()));
    }
    return core_base::ok;
}

// A copy of what the server holds is written without waiting for the disk:
// after a power cut it is fetched again, and the log keeps the database
// whole either way. The connection's own setting comes back after.
class Unsynced {
public:
    static Outcome<Unsynced> on(sql::Connection& c) {
        SEVO_TRY(sql::Statement * s, store_error(c.prepare("PRAGMA synchronous")));
        SEVO_TRY(bool row, store_error(s->step()));
        const std::int64_t was = row ? s->integer(0) : 2;
        SEVO_CHECK(store_error(c.exec(kLevels[1])));
        return Unsynced(c, was >= 0 && was <= 3 ? static_cast<int>(was) : 2);
    }
    Unsynced(Unsynced&& o) noexcept : c_(o.c_), was_(o.was_) { o.c_ = nullptr; }
    Unsynced& operator=(Unsynced&&) = delete;
    ~Unsynced() {
        if (c_)
            (void)c_->exec(kLevels[was_]);
    }

private:
    static constexpr std::string_view kLevels[] = {"PRAGMA synchronous = OFF", "PRAGMA synchronous = NORMAL",
                                                   "PRAGMA synchronous = FULL", "PRAGMA synchronous = EXTRA"};
    Unsynced(sql::Connection& c, int was) : c_(&c), was_(was) {}
    sql::Connection* c_;
    int was_;
};

// The later half of storing a fetched message: its full-text row and its
// mark in one transaction, while the message is still stored (it may have
// gone in between).
// The token of the entry's write is paid in the same transaction.
Done put_whole_row(const core_search::index::Index& index, const core_search::index::Document& doc,
                   std::string_view account, std::string_view id, std::optional<std::int64_t> token) {
    auto c = index.pool()->acquire();
    if (!c)
        return local(std::move(c).error());
    SEVO_TRY(Unsynced unsynced, Unsynced::on(*c));
    SEVO_TRY(sql::Transaction t, store_error(sql::Transaction::begin(*c)));
    if (token)
        SEVO_CHECK(pay_rows(*c, *token));
    SEVO_TRY(sql::Statement * stored, store_error(c->prepare(st::kHasMessage)));
    SEVO_TRY(bool there, store_error(stored->bind(1, account).bind(2, id).step()));
    if (!there)
        return store_error(t.commit());
    auto put = index.put(*c, doc);
    if (!put)
        return searching(std::move(put).error());
    SEVO_CHECK(mark_whole(*c, account, id));
    return store_error(t.commit());
}

// Makes the database file the user's alone before the database library
// writes to it (its journal files take the same mode). No descriptor of the
// file is opened here: another cache of this process may hold it, and closing
// any descriptor of a file drops every lock the process holds on it, which
// would let another process checkpoint and delete the journal under it.
Done make_private(const std::filesystem::path& file) {
    auto failed = [&] { return local(file.string() + ": " + core_base::system_error_text(errno)); };
    if (::mknod(file.c_str(), S_IFREG | 0600, 0) != 0 && errno != EEXIST)
        return failed();
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        return failed();
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return failed();
    }
    if (st.st_uid == ::geteuid() && (st.st_mode & 077) != 0 && ::chmod(file.c_str(), st.st_mode & 07700) != 0)
        return failed();
    return core_base::ok;
}

} // namespace

// --- writes --------------------------------------------------------------------------------

Done Cache::put_mailbox(sql::Connection& c, std::string_view account, const mail::Mailbox& mailbox) {
    SEVO_TRY(sql::Statement * s, store_error(c.prepare(st::kUpsertMailbox)));
    return store_error(s->bind(1, account).bind(2, mailbox.id).bind(3, mail::stored_form(mailbox)).run());
}

Done Cache::set_state(sql::Connection& c, std::string_view account, State column, std::string_view state) {
    SEVO_TRY(sql::Statement * s, store_error(c.prepare(column == State::Email ? st::kSetEmailState : st::kSetMailboxState)));
    return store_error(s->bind(1, state).bind(2, account).run());
}

// The work the cache does after it has answered, in the order given, on a
// thread of its own that starts with the first piece. The copies of a cache
// share it; the last copy to go waits for what is left.
class Cache::Later {
public:
    Later() = default;
    Later(const Later&) = delete;
    Later& operator=(const Later&) = delete;
    ~Later() {
        {
            std::lock_guard lock(mu_);
            stopping_ = true;
        }
        woken_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }

    // `entries`: the job writes entries or stored messages, which the
    // cache's reads and its other writes of entries wait for.
    void add(std::function<void()> job, bool entries = false) {
        {
            std::lock_guard lock(mu_);
            if (!thread_.joinable()) {
                auto started = core_base::thread::try_spawn("durad-cache", [this] { run(); });
                if (started)
                    thread_ = std::move(*started);
            }
            if (thread_.joinable()) {
                jobs_.push_back(std::move(job));
                ++added_;
                if (entries)
                    entries_ = added_;
                woken_.notify_all();
                return;
            }
        }
        // Without a thread of its own the work is done now.
        job();
    }

    void settle() {
        std::unique_lock lock(mu_);
        const std::uint64_t target = added_;
        finished_.wait(lock, [&] { return done_ >= target; });
    }

    // Waits only for the jobs up to the last one that writes entries.
    void settle_entries() {
        std::unique_lock lock(mu_);
        const std::uint64_t target = entries_;
        finished_.wait(lock, [&] { return done_ >= target; });
    }

private:
    void run() {
        std::unique_lock lock(mu_);
        for (;;) {
            woken_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty())
                return;
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            // A job that throws is one write lost, not the program.
            try {
                job();
            } catch (const std::exception& e) {
                SEVO_WARN("core_mail::cache", "a write after the answer failed", {{"error", std::string(e.what())}});
            } catch (...) {
                SEVO_WARN("core_mail::cache", "a write after the answer failed");
            }
            lock.lock();
            ++done_;
            finished_.notify_all();
        }
    }

    std::mutex mu_;
    std::condition_variable woken_, finished_;
    std::deque<std::function<void()>> jobs_;
    std::uint64_t added_ = 0, done_ = 0;
    std::uint64_t entries_ = 0; // the number of the last job that writes entries
    bool stopping_ = false;
    std::thread thread_;
};

Cache::Cache(core_search::index::Index index) : index_(std::move(index)), later_(std::make_shared<Later>()) {}

void Cache::settle() const { later_->settle(); }

void Cache::settle_entries() const { later_->settle_entries(); }

Done Cache::put_entry(sql::Connection& c, std::string_view account, const mail::Summary& s, std::string& body) {
    body.clear();
    mail::write(body, s);
    SEVO_TRY(sql::Statement * e1, store_error(c.prepare(st::kUpsertEntry)));
    SEVO_CHECK(store_error(e1->bind(1, account).bind(2, s.id).bind(3, s.received_at).bind(4, body).run()));
    SEVO_TRY(sql::Statement * p1, store_error(c.prepare(st::kUnplaceEntry)));
    SEVO_CHECK(store_error(p1->bind(1, account).bind(2, s.id).run()));
    for (const auto& [mailbox, in] : s.mailbox_ids) {
        if (!in)
            continue;
        SEVO_TRY(sql::Statement * p2, store_error(c.prepare(st::kPlaceEntry)));
        p2->bind(1, account).bind(2, mailbox).bind(3, s.id).bind(4, s.received_at);
        SEVO_CHECK(store_error(p2->run()));
    }
    return core_base::ok;
}

Done Cache::apply_fetched(std::string_view account, const mail::Message& message) const {
    // Both writes run in order on the cache's own thread: first the entry,
    // its placement and its stored form in one transaction, then the
    // full-text row. The message is handed on once both are in, or not at
    // all: a write that failed is the operation's failure. One transaction,
    // as the stored form refers to its entry, which a sync pass may drop
    // between two separate writes (the stored form's write then fails); the
    // owed token lets the next start write a full-text row that did not come.
    auto fetched = std::make_shared<const mail::Message>(message);
    struct Stored {
        std::optional<std::int64_t> owed; // set by the first write once it has committed, for the second to pay
        std::optional<Error> failed;
        std::promise<void> done;
    };
    auto stored = std::make_shared<Stored>();
    std::future<void> done = stored->done.get_future();
    later_->add(
        [index = index_, fetched, stored, account = std::string(account)] {
            auto written = [&]() -> Done {
                auto c = index.pool()->acquire();
                if (!c)
                    return local(std::move(c).error());
                SEVO_TRY(Unsynced unsynced, Unsynced::on(*c));
                SEVO_TRY(sql::Transaction t, store_error(sql::Transaction::begin(*c)));
                std::string body;
                SEVO_CHECK(put_entry(*c, account, fetched->summary, body));
                SEVO_TRY(sql::Statement * g1, store_error(c->prepare(st::kUpsertMessage)));
                SEVO_CHECK(store_error(g1->bind(1, account).bind(2, fetched->summary.id).bind(3, mail::stored_form(*fetched)).run()));
                // Its full-text row holds the whole text again only once the
                // later write below has run.
                SEVO_TRY(sql::Statement * g5, store_error(c->prepare(st::kUnmarkIndexed)));
                SEVO_CHECK(store_error(g5->bind(1, account).bind(2, fetched->summary.id).run()));
                SEVO_TRY(std::int64_t token, owe_rows(*c));
                SEVO_CHECK(store_error(t.commit()));
                stored->owed = token;
                return core_base::ok;
            }();
            if (!written)
                stored->failed = std::move(written.error());
        },
        true);
    later_->add([index = index_, fetched, stored, account = std::string(account)] {
        if (!stored->failed) {
            const auto doc = text::doc(account, fetched->summary, fetched.get());
            if (auto put = put_whole_row(index, doc, account, fetched->summary.id, stored->owed); !put)
                stored->failed = std::move(put.error());
        }
        stored->done.set_value();
    });
    done.wait();
    if (stored->failed)
        return core_base::err(std::move(*stored->failed));
    return core_base::ok;
}

Done Cache::apply_emails(std::string_view account, const std::vector<mail::Summary>& changed,
                         const std::vector<std::string>& destroyed, const std::optional<std::string>& state) const {
    // After the entries written since an answer: an entry destroyed here
    // does not come back with a fetched message's later write.
    later_->settle_entries();
    return blocking([&]() -> Done {
        std::optional<std::int64_t> owed;
        // Entries are a copy of the server's too: their commit waits for no
        // flush either, and the state stored with them is lost with them.
        SEVO_CHECK(on_connection(*this, [&](sql::Connection& c) -> Done {
            SEVO_TRY(Unsynced unsynced, Unsynced::on(c));
            SEVO_TRY(sql::Transaction t, store_error(sql::Transaction::begin(c)));
            std::string body;
            for (const mail::Summary& s : changed)
                SEVO_CHECK(put_entry(c, account, s, body));
            if (!changed.empty()) {
                SEVO_TRY(std::int64_t token, owe_rows(c));
                owed = token;
            }
            for (const std::string& id : destroyed) {
                SEVO_TRY(sql::Statement * e2, store_error(c.prepare(st::kDeleteEntry)));
                SEVO_CHECK(store_error(e2->bind(1, account).bind(2, id).run()));
            }
            if (state)
                SEVO_CHECK(set_state(c, account, State::Email, *state));
            return store_error(t.commit());
        }));
        // The full-text rows, after the commit, all in one transaction that
        // does not wait for the disk (a page of a first sync is hundreds of
        // rows, and a commit each cost a flush each): a failure here leaves
        // the entries stored and is mended by the re-index at the next start,
        // which the owed token tells of. The first sync of 2,000 messages at
        // a Dovecot on loopback (mail_first_sync_bench, release build, one
        // core) takes 172 ms so, against 810 ms with the entries' commit
        // waiting for the disk and a transaction with its flush per row;
        // mbsync pulls the same inbox in 269 ms.
        if (owed)
            SEVO_CHECK(on_connection(*this, [&](sql::Connection& c) -> Done {
                SEVO_TRY(Unsynced unsynced, Unsynced::on(c));
                SEVO_TRY(sql::Transaction t, store_error(sql::Transaction::begin(c)));
                for (const mail::Summary& s : changed) {
                    SEVO_TRY(std::optional<mail::Message> message, read_message(c, account, s.id));
                    auto put = index_.put(c, text::doc(account, s, message ? &*message : nullptr));
                    if (!put)
                        return searching(std::move(put).error());
                }
                SEVO_CHECK(pay_rows(c, *owed));
                return store_error(t.commit());
            }));
        for (const std::string& id : destroyed) {
            auto removed = index_.remove(text::doc_id(account, id));
            if (!removed)
                return searching(std::move(removed).error());
        }
        return core_base::ok;
    });
}

Done Cache::apply_mailboxes(std::string_view account, const std::vector<mail::Mailbox>& list,
                            std::string_view state) const {
    return blocking([&]() -> Done {
        return on_connection(*this, [&](sql::Connection& c) -> Done {
            SEVO_TRY(sql::Transaction t, store_error(sql::Transaction::begin(c)));
            SEVO_TRY(sql::Statement * m2, store_error(c.prepare(st::kDeleteMailboxes)));
            SEVO_CHECK(store_error(m2->bind(1, account).run()));
            for (const mail::Mailbox& m : list)
                SEVO_CHECK(put_mailbox(c, account, m));
            SEVO_CHECK(set_state(c, account, State::Mailbox, state));
            return store_error(t.commit());
        });
    });
}

Done Cache::remove_account(std::string_view account) const {
    // The writes still queued go first, so that none of them puts back a
    // row of the account after its rows are gone.
    later_->settle();
    return blocking([&]() -> Done {
        SEVO_CHECK(on_connection(*this, [&](sql::Connection& c) -> Done {
            SEVO_TRY(sql::Transaction t, store_error(sql::Transaction::begin(c)));
            for (std::string_view statement : kAccountRows) {
                SEVO_TRY(sql::Statement * s, store_error(c.prepare(statement)));
                SEVO_CHECK(store_error(s->bind(1, account).run()));
            }
            return store_error(t.commit());
        }));
        auto removed = index_.remove_scope(account);
        if (!removed)
            return searching(std::move(removed).error());
        return core_base::ok;
    });
}

Done Cache::reindex() const {
    return blocking([&]() -> Done {
        // A count that fails is the database's failure, as a read of the
        // entries would be; "the search index" names a document not put.
        auto rows = index_.count();
        if (!rows)
            return local(std::move(rows).error());
        SEVO_TRY(std::int64_t entries,
                 on_connection(*this, [&](sql::Connection& c) { return count_of(c, st::kCountEntries); }));
        // Fewer rows than entries: a write of the rows failed or was cut
        // short after its entries were committed.
        if (*rows < entries)
            SEVO_CHECK(rebuild_text(*this));
        return index_unmarked(*this);
    });
}

// --- reads ---------------------------------------------------------------------------------

Outcome<std::pair<std::optional<std::string>, std::optional<std::string>>>
Cache::states(std::string_view account) const {
    using States = std::pair<std::optional<std::string>, std::optional<std::string>>;
    return blocking([&]() -> Outcome<States> {
        return on_connection(*this, [&](sql::Connection& c) -> Outcome<States> {
            SEVO_TRY(sql::Statement * s, store_error(c.prepare(st::kSelectStates)));
            s->bind(1, account);
            SEVO_TRY(bool row, store_error(s->step()));
            States out;
            // Read as text: the columns' text affinity makes any number
            // written there text, and nothing writes a blob.
            if (row) {
                if (!s->is_null(0))
                    out.first = std::string(s->text(0));
                if (!s->is_null(1))
                    out.second = std::string(s->text(1));
            }
            return out;
        });
    });
}

Outcome<std::vector<mail::Mailbox>> Cache::mailboxes(std::string_view account, std::uint64_t* unreadable) const {
    return blocking([&]() -> Outcome<std::vector<mail::Mailbox>> {
        SEVO_TRY(std::vector<mail::Mailbox> list,
                 on_connection(*this, [&](sql::Connection& c) -> Outcome<std::vector<mail::Mailbox>> {
                     SEVO_TRY(sql::Statement * s, store_error(c.prepare(st::kSelectMailboxes)));
                     s->bind(1, account);
                     return store_error(bodies<mail::Mailbox>(
                         *s, [](std::string_view b) { return mail::mailbox_from_json(b); }, unreadable));
                 }));
        std::stable_sort(list.begin(), list.end(), [](const mail::Mailbox& a, const mail::Mailbox& b) {
            if (a.sort_order != b.sort_order)
                return a.sort_order < b.sort_order;
            return a.name < b.name;
        });
        return list;
    });
}

Outcome<std::vector<outbox::Pending>> Cache::outbox(std::string_view account, std::uint64_t* unreadable) const {
    return blocking([&]() -> Outcome<std::vector<outbox::Pending>> {
        return on_connection(*this, [&](sql::Connection& c) -> Outcome<std::vector<outbox::Pending>> {
            SEVO_TRY(sql::Statement * s, store_error(c.prepare(st::kSelectQueued)));
            s->bind(1, account);
            return store_error(bodies<outbox::Pending>(
                *s, [](std::string_view b) { return outbox::read_pending(b); }, unreadable));
        });
    });
}

Outcome<std::map<std::string, Error>> Cache::refusals(std::string_view account) const {
    return blocking([&]() -> Outcome<std::map<std::string, Error>> {
        return on_connection(*this, [&](sql::Connection& c) -> Outcome<std::map<std::string, Error>> {
            SEVO_TRY(sql::Statement * s, store_error(c.prepare(st::kSelectRefused)));
            s->bind(1, account);
            std::map<std::string, Error> out;
            for (;;) {
                SEVO_TRY(bool row, store_error(s->step()));
                if (!row)
                    return out;
                const std::int64_t kind = s->integer(1);
                if (kind < 0 || kind > std::int64_t(Error::Kind::File))
                    continue;
                out.emplace(std::string(s->text(0)),
                            Error{Error::Kind(kind), std::string(s->text(2)), std::string(s->text(3)),
                                  static_cast<std::uint16_t>(s->integer(4))});
            }
        });
    });
}

Outcome<std::optional<outbox::Pending>> Cache::queued(std::string_view account, std::string_view id) const {
    return blocking([&] {
        return on_connection(*this, [&](sql::Connection& c) {
            return read_one<outbox::Pending>(c, st::kSelectQueuedOne, account, id,
                                             [](std::string_view b) { return outbox::read_pending(b); });
        });
    });
}

Outcome<std::vector<contacts::Contact>> Cache::contacts() const {
    return blocking([&]() -> Outcome<std::vector<contacts::Contact>> {
        SEVO_TRY(std::vector<contacts::Contact> list,
                 on_connection(*this, [&](sql::Connection& c) -> Outcome<std::vector<contacts::Contact>> {
                     SEVO_TRY(sql::Statement * s, store_error(c.prepare(st::kSelectContacts)));
                     return store_error(bodies<contacts::Contact>(
                         *s, [](std::string_view b) { return contacts::contact_from_json(b); }));
                 }));
        std::vector<std::pair<std::string, contacts::Contact>> keyed;
        keyed.reserve(list.size());
        for (contacts::Contact& c : list) {
            std::string key = core_search::fold::fold(c.name.empty() ? c.email : c.name);
            keyed.emplace_back(std::move(key), std::move(c));
        }
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::size_t i = 0; i < keyed.size(); ++i)
            list[i] = std::move(keyed[i].second);
        return list;
    });
}

Outcome<std::vector<mail::Summary>> Cache::page(std::string_view account, std::string_view folder,
                                                std::uint64_t offset, std::uint64_t limit,
                                                std::uint64_t* unreadable) const {
    later_->settle_entries();
    return blocking([&]() -> Outcome<std::vector<mail::Summary>> {
        return on_connection(*this, [&](sql::Connection& c) -> Outcome<std::vector<mail::Summary>> {
            SEVO_TRY(sql::Statement * s, store_error(c.prepare(st::kSelectPage)));
            s->bind(1, account).bind(2, folder).bind(3, static_cast<std::int64_t>(limit));
            s->bind(4, static_cast<std::int64_t>(offset));
            SEVO_TRY(std::vector<mail::Summary> list, summaries(*s, unreadable));
            SEVO_CHECK(overlay_on(c, account, list));
            return list;
        });
    });
}

Outcome<std::vector<mail::Summary>> Cache::recent(std::string_view account, std::uint64_t limit) const {
    later_->settle_entries();
    return blocking([&]() -> Outcome<std::vector<mail::Summary>> {
        return on_connection(*this, [&](sql::Connection& c) -> Outcome<std::vector<mail::Summary>> {
            SEVO_TRY(sql::Statement * s, store_error(c.prepare(st::kSelectNewestEntries)));
            s->bind(1, account).bind(2, static_cast<std::int64_t>(limit));
            SEVO_TRY(std::vector<mail::Summary> list, summaries(*s));
            SEVO_CHECK(overlay_on(c, account, list));
            return list;
        });
    });
}

Outcome<std::optional<mail::Summary>> Cache::entry(std::string_view account, std::string_view id) const {
    later_->settle_entries();
    return blocking([&] {
        return on_connection(*this, [&](sql::Connection& c) { return read_entry(c, account, id); });
    });
}

Outcome<std::optional<mail::Message>> Cache::message(std::string_view account, std::string_view id) const {
    later_->settle_entries();
    return blocking([&] {
        return on_connection(*this, [&](sql::Connection& c) { return read_message(c, account, id); });
    });
}

} // namespace core_mail::cache

namespace core_mail::labels {

core_base::Result<void, Error> overlay(const cache::Cache& cache, std::string_view account,
                                       std::vector<mail::Summary>& batch) {
    if (batch.empty())
        return core_base::ok;
    return cache::blocking([&] {
        return cache::on_connection(cache, [&](cache::sql::Connection& c) { return cache::overlay_on(c, account, batch); });
    });
}

} // namespace core_mail::labels

namespace core_mail::cache {

// --- opening -------------------------------------------------------------------------------

namespace {

// The database library's words for a file that is not a sound database
// (random bytes, a file cut short, pages overwritten).
bool damaged(const Error& e) {
    if (e.kind != Error::Kind::LocalCopy)
        return false;
    for (std::string_view words :
         {"file is not a database", "database disk image is malformed", "malformed database schema"})
        if (e.first.find(words) != std::string::npos)
            return true;
    return false;
}

// Moves the file and its write-ahead log aside under one new name with the
// time, and drops its shared-memory index (it is made again). The log must
// go with the file: left beside a new file it would be played into it.
Outcome<std::filesystem::path> move_aside(const std::filesystem::path& file) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    std::filesystem::path aside = file;
    aside += std::string(".damaged-") + stamp;
    std::error_code ec;
    for (int n = 2; std::filesystem::exists(aside, ec); ++n) {
        aside = file;
        aside += std::string(".damaged-") + stamp + "-" + std::to_string(n);
    }
    const auto with = [](std::filesystem::path p, const char* suffix) { return p += suffix; };
    if (::rename(file.c_str(), aside.c_str()) != 0)
        return local(file.string() + ": " + core_base::system_error_text(errno));
    if (::rename(with(file, "-wal").c_str(), with(aside, "-wal").c_str()) != 0 && errno != ENOENT)
        return local(with(file, "-wal").string() + ": " + core_base::system_error_text(errno));
    if (::unlink(with(file, "-shm").c_str()) != 0 && errno != ENOENT)
        return local(with(file, "-shm").string() + ": " + core_base::system_error_text(errno));
    return aside;
}

// A file made ready: its pool, with the tables and the full-text table.
struct Made {
    std::optional<core_search::index::Index> index;
    // The file already had the record of owed writes.
    bool recorded = false;
};

Outcome<Made> make_file(const std::filesystem::path& folder, std::function<void()> on_damaged) {
    // The folder is the user's alone (0700), not open to all: the mail, the
    // contacts and the messages waiting to go lie in it.
    if (const std::error_code ec = core_base::files::private_folder(folder))
        return local(folder.string() + ": " + core_base::system_error_text(ec));
    const std::filesystem::path file = folder / "durad.db";
    SEVO_CHECK(make_private(file));
    sql::Options options;
    options.path = file.string();
    // The first 256 MiB of the file are read through a map of it rather
    // than copied in by a read call each time a connection's small page
    // cache has let them go (a search walks more pages than it holds).
    options.pragmas = {"PRAGMA journal_mode = WAL", "PRAGMA foreign_keys = ON", "PRAGMA mmap_size = 268435456"};
    // A page of a first sync is written while the next one is on its
    // way: the copy of the log into the file, and its wait for the disk,
    // is not to hold it up.
    options.checkpoint_aside_pages = 1000;
    options.on_damaged = std::move(on_damaged);
    auto pool = sql::Pool::open(options);
    if (!pool)
        return local(std::move(pool).error());
    Made made;
    // A file made before owed writes were recorded may owe rows unseen.
    SEVO_CHECK(store_error(sql::with(**pool, [&](sql::Connection& c) -> sql::Result<void> {
        SEVO_TRY(sql::Statement * s, c.prepare(st::kHasOwedTable));
        SEVO_TRY(bool row, s->step());
        made.recorded = row && s->integer(0) != 0;
        SEVO_CHECK(s->run());
        for (std::string_view statement : kSchema)
            SEVO_CHECK(c.exec(statement));
        return core_base::ok;
    })));
    std::vector<std::string> columns(std::begin(kTextColumns), std::end(kTextColumns));
    auto index = core_search::index::Index::make(std::string(kTextTable), std::move(columns), *pool);
    if (!index)
        return searching(std::move(index).error());
    if (auto created = index->create(); !created)
        return searching(std::move(created).error());
    made.index.emplace(std::move(*index));
    return made;
}

Outcome<Cache> open_in(const std::filesystem::path& folder, std::function<void()> on_damaged) {
    SEVO_TRY(Made made, make_file(folder, std::move(on_damaged)));
    Cache cache(std::move(*made.index));
    // The counts and the scans of the re-index read every entry and
    // search row: they run only when a write of rows is owed.
    std::optional<std::int64_t> last;
    if (made.recorded) {
        SEVO_CHECK(on_connection(cache, [&](sql::Connection& c) -> Done {
            SEVO_TRY(sql::Statement * s, store_error(c.prepare(st::kLastOwed)));
            SEVO_TRY(bool row, store_error(s->step()));
            if (row && !s->is_null(0))
                last = s->integer(0);
            return store_error(s->run());
        }));
        if (!last)
            return cache;
    }
    SEVO_CHECK(cache.reindex());
    // The tokens seen before the re-index are paid by it; those of writes
    // begun since stay for their writers.
    if (last)
        SEVO_CHECK(on_connection(cache, [&](sql::Connection& c) -> Done {
            SEVO_TRY(sql::Statement * s, store_error(c.prepare(st::kPayOwedUpTo)));
            return store_error(s->bind(1, *last).run());
        }));
    return cache;
}

// How long a recovery waits for the connections lent when it starts (those
// that come back later are closed then).
constexpr std::chrono::seconds kLentWait{10};

} // namespace

// A file found damaged once open. The first statement that finds it so (after
// the opening) has it moved aside and made anew on the cache's own thread,
// behind the work queued there; the pool lends nothing meanwhile.
class Cache::Damage : public std::enable_shared_from_this<Damage> {
public:
    explicit Damage(std::filesystem::path folder) : folder_(std::move(folder)) {}

    // From the end of the opening on; `used` when the opening recovered the
    // file already.
    void arm(const std::shared_ptr<Later>& later, const std::shared_ptr<sql::Pool>& pool, bool used) {
        std::lock_guard lock(mu_);
        later_ = later;
        pool_ = pool;
        used_ = used;
    }

    // On the thread of the statement, which holds its connection still.
    void found() {
        std::shared_ptr<Later> later;
        std::shared_ptr<sql::Pool> pool;
        {
            std::lock_guard lock(mu_);
            // Before the opening has ended there is no pool to pause yet:
            // nothing is queued, and `arm` sets `used_` anew.
            if (used_)
                return;
            used_ = true;
            later = later_.lock();
            pool = pool_.lock();
        }
        if (later && pool)
            later->add([self = shared_from_this(), pool] { self->recover(*pool); });
    }

    void listen(std::function<void(const Recovery&)> listener) {
        std::optional<Recovery> ready;
        {
            std::lock_guard lock(mu_);
            listener_ = listener;
            ready.swap(pending_);
        }
        if (ready && listener)
            listener(*ready);
    }

private:
    void recover(sql::Pool& pool) {
        std::optional<Recovery> done;
        {
            const sql::Pool::Paused paused = pool.pause(kLentWait);
            auto aside = move_aside(folder_ / "durad.db");
            if (!aside) {
                SEVO_WARN("core_mail::cache", "the damaged local copy could not be set aside",
                          {{"error", aside.error().first}});
                return;
            }
            SEVO_WARN("core_mail::cache", "the local copy turned out damaged and is set aside",
                      {{"file", aside->string()}});
            // The new file's own pool is closed before the cache's lends again.
            auto made = make_file(folder_, {});
            if (!made) {
                SEVO_WARN("core_mail::cache", "the local copy was not made anew", {{"error", made.error().first}});
                return;
            }
            done = Recovery{*aside, take_over(*aside, *made->index->pool())};
        }
        std::function<void(const Recovery&)> listener;
        {
            std::lock_guard lock(mu_);
            if (!listener_) {
                pending_ = std::move(done);
                return;
            }
            listener = listener_;
        }
        listener(*done);
    }

    const std::filesystem::path folder_;
    std::mutex mu_;
    std::weak_ptr<Later> later_;
    std::weak_ptr<sql::Pool> pool_;
    bool used_ = false;
    std::function<void(const Recovery&)> listener_;
    std::optional<Recovery> pending_;
};

void Cache::on_recovered(std::function<void(const Recovery&)> listener) const {
    if (damage_)
        damage_->listen(std::move(listener));
}

namespace {

constexpr std::string_view kInUse = "another program works on this folder";

// The lock file of a folder, held with an exclusive lock for as long as the
// value lives; closing the file lets it go.
struct FolderLock {
    int fd = -1;
    ~FolderLock() {
        if (fd >= 0)
            ::close(fd);
    }
};

// The process's one lock of each folder, shared by every cache opened on
// it here (a second lock of the same file from this process would refuse
// the process itself).
Outcome<std::shared_ptr<const void>> lock_folder(const std::filesystem::path& folder) {
    static std::mutex mu;
    static std::map<std::filesystem::path, std::weak_ptr<FolderLock>> held;
    std::lock_guard lock(mu);
    const std::filesystem::path key = folder.lexically_normal();
    if (auto kept = held[key].lock())
        return std::shared_ptr<const void>(kept);
    if (const std::error_code ec = core_base::files::private_folder(folder))
        return local(folder.string() + ": " + core_base::system_error_text(ec));
    auto made = std::make_shared<FolderLock>();
    made->fd = ::open((folder / "durad.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (made->fd < 0)
        return local(folder.string() + ": " + std::strerror(errno));
    if (::flock(made->fd, LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK ? local(folder.string() + ": " + std::string(kInUse))
                                    : local(folder.string() + ": " + std::strerror(errno));
    held[key] = made;
    return std::shared_ptr<const void>(made);
}

} // namespace

bool in_use(const Error& error) { return error.kind == Error::Kind::LocalCopy && error.first.ends_with(kInUse); }

core_base::Result<Cache, Error> open(const std::filesystem::path& folder) {
    return blocking([&]() -> core_base::Result<Cache, Error> {
        SEVO_TRY(std::shared_ptr<const void> held, lock_folder(folder));
        auto damage = std::make_shared<Cache::Damage>(folder);
        const auto found = [weak = std::weak_ptr<Cache::Damage>(damage)] {
            if (auto d = weak.lock())
                d->found();
        };
        std::optional<Recovery> recovered;
        auto opened = open_in(folder, found);
        if (!opened) {
            if (!damaged(opened.error()))
                return opened;
            // Everything of the first attempt is closed by now.
            auto aside = move_aside(folder / "durad.db");
            if (!aside)
                return opened;
            SEVO_WARN("core_mail::cache", "the local copy was damaged and is set aside",
                      {{"error", opened.error().first}, {"file", aside->string()}});
            auto again = open_in(folder, found);
            if (!again)
                return again;
            recovered = Recovery{*aside, take_over(*aside, again->pool())};
            opened = std::move(again);
        }
        opened->damage_ = damage;
        opened->held_ = std::move(held);
        opened->recovered_ = std::move(recovered);
        damage->arm(opened->later_, opened->index_.pool(), opened->recovered_.has_value());
        return opened;
    });
}

} // namespace core_mail::cache

namespace core_mail::text {

core_base::Result<std::vector<std::pair<std::string, mail::Summary>>, Error>
search(const cache::Cache& cache, std::string_view typed, const std::optional<std::string>& scope,
       const std::optional<std::string>& tag) {
    using Found = std::vector<std::pair<std::string, mail::Summary>>;
    using namespace cache;
    const std::optional<std::string> expression =
        cache.index().expression(core_search::query::Query::parse(typed), kFields);
    if (!expression)
        return Found();
    // The rows of messages opened just now are found too.
    cache.settle();
    return blocking([&]() -> core_base::Result<Found, Error> {
        return on_connection(cache, [&](sql::Connection& c) -> core_base::Result<Found, Error> {
            // The hits and their entries are read from one state of the
            // cache, under one read lock.
            SEVO_TRY(sql::Snapshot reading, store_error(sql::Snapshot::begin(c)));
            auto hits = cache.index().search(c, *expression, scope, tag, kHits);
            if (!hits)
                return searching(std::move(hits).error());
            Found out;
            // The kept labels of each account are read once and laid over
            // each of its hits alone, by the overlay's own step (`lay_over`):
            // within the snapshot they cannot change between two hits, and
            // the overlay's query per hit makes a search of 200 hits among
            // 100,000 cached messages with 2,000 kept labels take 77 ms in
            // place of 9 ms (mail_cache_bench, ours_search).
            std::vector<std::pair<std::string, std::vector<Kept>>> labels;
            for (const core_search::index::Hit& hit : *hits) {
                const std::size_t cut = hit.id.find('\x1f');
                if (cut == std::string::npos)
                    continue;
                const std::string_view account = std::string_view(hit.id).substr(0, cut);
                SEVO_TRY(std::optional<mail::Summary> entry, read_entry(c, account, std::string_view(hit.id).substr(cut + 1)));
                if (!entry)
                    continue;
                auto kept = std::find_if(labels.begin(), labels.end(), [&](const auto& k) { return k.first == account; });
                if (kept == labels.end()) {
                    SEVO_TRY(std::vector<Kept> rows, kept_labels(c, account));
                    labels.emplace_back(std::string(account), std::move(rows));
                    kept = labels.end() - 1;
                }
                std::vector<mail::Summary> one;
                one.push_back(std::move(*entry));
                lay_over(kept->second, one);
                out.emplace_back(std::string(account), std::move(one.front()));
            }
            return out;
        });
    });
}

} // namespace core_mail::text
