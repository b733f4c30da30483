#pragma once
// A small layer over SQLite: a pool of connections to one database file,
// statements prepared once per connection, every value bound. Errors are the
// database library's texts. A connection serves one caller at a time; the
// pool hands each caller its own.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core_base/result.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace core_search::sql {

using Failure = std::string;
template <class T> using Result = core_base::Result<T, Failure>;

struct Options {
    std::string path;                 // the database file, made when missing
    std::size_t max_connections = 4;
    std::chrono::milliseconds acquire_timeout{30'000};
    std::chrono::milliseconds max_lifetime{30 * 60'000};
    std::chrono::milliseconds idle_timeout{10 * 60'000};
    std::chrono::milliseconds busy_timeout{5'000}; // a locked database is waited for this long
    // Run on every new connection, in order (journal mode, foreign keys).
    std::vector<std::string> pragmas;
    // With a write-ahead log: once a commit leaves this many pages or more
    // in it, the log is copied into the database file (and that waits for
    // the disk) on a thread of the pool's own, not inside the commit that
    // grew it. 0: the commit does it, as the database library does.
    int checkpoint_aside_pages = 0;
    // Opens the file for reading only (it must exist).
    bool read_only = false;
    // Called, on the thread of the statement, each time one finds the file
    // damaged or no database; it must not wait for the pool.
    std::function<void()> on_damaged{};
};

class Pool;

// A prepared statement of a connection. Values are bound by position from 1;
// columns are read from 0 while the statement stands on a row.
class Statement {
public:
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int at, std::string_view text);
    Statement& bind(int at, std::int64_t number);
    Statement& bind_null(int at);

    // Steps to the next row: true on a row, false once done.
    Result<bool> step();
    // Steps to the end, for statements without rows.
    Result<void> run();

    std::string_view text(int column) const;
    std::int64_t integer(int column) const;
    bool is_null(int column) const;

private:
    friend class Connection;
    Statement(::sqlite3* db, ::sqlite3_stmt* s, Pool* pool) : db_(db), s_(s), pool_(pool) {}
    ::sqlite3* db_;
    ::sqlite3_stmt* s_;
    Pool* pool_;
    int bind_error_ = 0;
};

// A connection lent by the pool; given back when the value goes.
class Connection {
public:
    Connection(Connection&& o) noexcept;
    Connection& operator=(Connection&&) = delete;
    Connection(const Connection&) = delete;
    ~Connection();

    // The statement ready to be bound (reset, its old values cleared). The
    // text is prepared once per connection and kept.
    Result<Statement*> prepare(std::string_view sql);
    // Statements without parameters, one after another.
    Result<void> exec(std::string_view sql);

    Result<void> begin();
    // A read that holds one state of the database over several statements.
    Result<void> begin_read();
    Result<void> commit();
    // Without effect outside a transaction.
    void rollback();

private:
    friend class Pool;
    struct Open;
    Connection(Pool* pool, std::unique_ptr<Open> open);
    Pool* pool_;
    std::unique_ptr<Open> open_;
};

// A transaction on a lent connection: rolled back when it goes uncommitted.
class Transaction {
public:
    static Result<Transaction> begin(Connection& c);
    Transaction(Transaction&& o) noexcept : c_(o.c_) { o.c_ = nullptr; }
    Transaction& operator=(Transaction&&) = delete;
    ~Transaction();
    Connection& connection() { return *c_; }
    Result<void> commit();

private:
    explicit Transaction(Connection* c) : c_(c) {}
    Connection* c_;
};

// Reads on a lent connection that see one state of the database, the
// changes other connections commit meanwhile left out, and take the read
// lock once rather than once per statement; ended when the value goes.
class Snapshot {
public:
    static Result<Snapshot> begin(Connection& c);
    Snapshot(Snapshot&& o) noexcept : c_(o.c_) { o.c_ = nullptr; }
    Snapshot& operator=(Snapshot&&) = delete;
    ~Snapshot();

private:
    explicit Snapshot(Connection* c) : c_(c) {}
    Connection* c_;
};

class Pool : public std::enable_shared_from_this<Pool> {
public:
    // Opens the first connection (which also makes the file) to find faults
    // at once.
    static Result<std::shared_ptr<Pool>> open(Options options);
    ~Pool();

    // A free connection, a new one while fewer than the most are open, or
    // the next one given back; fails after the acquire timeout.
    Result<Connection> acquire();

    // Connections open now (lent or idle).
    std::size_t open_count() const;

    // While it stands, the pool lends no connection and has none open of
    // the file as it was: every idle one is closed at once, lent ones as
    // they come back (the first ones waited for up to `wait`). The file can
    // then be moved and made anew; connections lent after it are new ones.
    class Paused {
    public:
        Paused(Paused&& o) noexcept : pool_(o.pool_) { o.pool_ = nullptr; }
        Paused& operator=(Paused&&) = delete;
        ~Paused();

    private:
        friend class Pool;
        explicit Paused(Pool* pool) : pool_(pool) {}
        Pool* pool_;
    };
    Paused pause(std::chrono::milliseconds wait);

    const Options& options() const { return options_; }

private:
    friend class Connection;
    friend class Statement;
    explicit Pool(Options options);
    // A statement found the file damaged.
    void damaged() const;
    Result<std::unique_ptr<Connection::Open>> connect(std::uint64_t generation);
    // A commit left the log at its limit (called inside that commit); false
    // when no thread could take the copy, which the commit then makes.
    bool log_full();
    void copy_logs();
    static int on_log_grown(void* pool, ::sqlite3* db, const char* name, int pages);
    void give_back(std::unique_ptr<Connection::Open> open);
    void sweep(); // with the lock held

    Options options_;
    mutable std::mutex m_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<Connection::Open>> idle_;
    std::size_t open_ = 0;
    // Connections made before the last pause are not lent again.
    std::uint64_t generation_ = 0;
    bool paused_ = false;
    struct Aside; // the thread that copies the log, once it is needed
    std::unique_ptr<Aside> aside_;
};

// Runs `work` on a connection of the pool.
template <class F> auto with(Pool& pool, F&& work) -> decltype(work(std::declval<Connection&>())) {
    auto c = pool.acquire();
    if (!c)
        return core_base::err(std::move(c).error());
    return work(*c);
}

} // namespace core_search::sql
