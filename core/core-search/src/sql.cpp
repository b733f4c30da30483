#include "core_search/sql.hpp"

#include <sys/resource.h>
#include <unistd.h>
#include <sqlite3.h>

#include <thread>
#include <unordered_map>

#include "core_base/thread.hpp"

namespace core_search::sql {

namespace {

using Clock = std::chrono::steady_clock;

Failure message_of(::sqlite3* db) { return db ? ::sqlite3_errmsg(db) : "out of memory"; }

// The codes of a file that is damaged or no database at all.
bool damage(int rc) { return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB; }

struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

} // namespace

struct Connection::Open {
    ::sqlite3* db = nullptr;
    std::unordered_map<std::string, ::sqlite3_stmt*, TextHash, std::equal_to<>> prepared;
    std::unordered_map<::sqlite3_stmt*, std::unique_ptr<Statement>> handles;
    Clock::time_point born = Clock::now();
    Clock::time_point used = Clock::now();
    std::uint64_t generation = 0;

    ~Open() {
        for (auto& [text, s] : prepared)
            ::sqlite3_finalize(s);
        ::sqlite3_close_v2(db);
    }
};

// --- statements ----------------------------------------------------------------------------

Statement& Statement::bind(int at, std::string_view text) {
    const int rc = ::sqlite3_bind_text64(s_, at, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK && !bind_error_)
        bind_error_ = rc;
    return *this;
}

Statement& Statement::bind(int at, std::int64_t number) {
    const int rc = ::sqlite3_bind_int64(s_, at, number);
    if (rc != SQLITE_OK && !bind_error_)
        bind_error_ = rc;
    return *this;
}

Statement& Statement::bind_null(int at) {
    const int rc = ::sqlite3_bind_null(s_, at);
    if (rc != SQLITE_OK && !bind_error_)
        bind_error_ = rc;
    return *this;
}

Result<bool> Statement::step() {
    if (bind_error_) {
        const int rc = bind_error_;
        bind_error_ = 0;
        return core_base::err(Failure(::sqlite3_errstr(rc)));
    }
    const int rc = ::sqlite3_step(s_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    if (damage(rc) && pool_)
        pool_->damaged();
    Failure why = message_of(db_);
    ::sqlite3_reset(s_);
    return core_base::err(std::move(why));
}

Result<void> Statement::run() {
    for (;;) {
        auto row = step();
        if (!row)
            return std::move(row).take_err();
        if (!*row)
            return core_base::ok;
    }
}

std::string_view Statement::text(int column) const {
    const auto* p = reinterpret_cast<const char*>(::sqlite3_column_text(s_, column));
    const int n = ::sqlite3_column_bytes(s_, column);
    return p ? std::string_view(p, static_cast<std::size_t>(n)) : std::string_view();
}

std::int64_t Statement::integer(int column) const { return ::sqlite3_column_int64(s_, column); }

bool Statement::is_null(int column) const { return ::sqlite3_column_type(s_, column) == SQLITE_NULL; }

// --- connections ---------------------------------------------------------------------------

Connection::Connection(Pool* pool, std::unique_ptr<Open> open) : pool_(pool), open_(std::move(open)) {}

Connection::Connection(Connection&& o) noexcept : pool_(o.pool_), open_(std::move(o.open_)) { o.pool_ = nullptr; }

Connection::~Connection() {
    if (pool_ && open_)
        pool_->give_back(std::move(open_));
}

Result<Statement*> Connection::prepare(std::string_view text) {
    auto found = open_->prepared.find(text);
    ::sqlite3_stmt* s = nullptr;
    if (found != open_->prepared.end()) {
        s = found->second;
        ::sqlite3_reset(s);
        ::sqlite3_clear_bindings(s);
    } else {
        const int rc = ::sqlite3_prepare_v3(open_->db, text.data(), static_cast<int>(text.size()),
                                            SQLITE_PREPARE_PERSISTENT, &s, nullptr);
        if (rc != SQLITE_OK) {
            ::sqlite3_finalize(s);
            if (damage(rc) && pool_)
                pool_->damaged();
            return core_base::err(message_of(open_->db));
        }
        open_->prepared.emplace(std::string(text), s);
    }
    auto& handle = open_->handles[s];
    if (!handle)
        handle.reset(new Statement(open_->db, s, pool_));
    handle->bind_error_ = 0;
    return handle.get();
}

Result<void> Connection::exec(std::string_view text) {
    char* why = nullptr;
    const std::string whole(text);
    if (const int rc = ::sqlite3_exec(open_->db, whole.c_str(), nullptr, nullptr, &why); rc != SQLITE_OK) {
        if (damage(rc) && pool_)
            pool_->damaged();
        Failure f = why ? why : message_of(open_->db);
        ::sqlite3_free(why);
        return core_base::err(std::move(f));
    }
    return core_base::ok;
}

// Every transaction begun here writes. Taking the write lock at the start makes a
// second writer wait for it through the busy timeout; a deferred one that
// read first would instead have its write refused at once ("database is
// locked") once another connection had written meanwhile.
Result<void> Connection::begin() {
    SEVO_TRY(Statement * s, prepare("BEGIN IMMEDIATE"));
    return s->run();
}

// Deferred: the first read takes the read lock, and nothing here writes.
Result<void> Connection::begin_read() {
    SEVO_TRY(Statement * s, prepare("BEGIN DEFERRED"));
    return s->run();
}

Result<void> Connection::commit() {
    SEVO_TRY(Statement * s, prepare("COMMIT"));
    return s->run();
}

void Connection::rollback() {
    if (::sqlite3_get_autocommit(open_->db))
        return;
    if (auto s = prepare("ROLLBACK"))
        (void)(*s)->run();
}

// --- transactions --------------------------------------------------------------------------

Result<Transaction> Transaction::begin(Connection& c) {
    SEVO_CHECK(c.begin());
    return Transaction(&c);
}

Transaction::~Transaction() {
    if (c_)
        c_->rollback();
}

Result<void> Transaction::commit() {
    Connection* c = c_;
    c_ = nullptr;
    auto done = c->commit();
    if (!done)
        c->rollback();
    return done;
}

Result<Snapshot> Snapshot::begin(Connection& c) {
    SEVO_CHECK(c.begin_read());
    return Snapshot(&c);
}

// Ending a read has nothing to keep, so it is rolled back.
Snapshot::~Snapshot() {
    if (c_)
        c_->rollback();
}

// --- the pool ------------------------------------------------------------------------------

Result<std::shared_ptr<Pool>> Pool::open(Options options) {
    std::shared_ptr<Pool> pool(new Pool(std::move(options)));
    auto first = pool->connect(0);
    if (!first)
        return std::move(first).take_err();
    std::lock_guard lock(pool->m_);
    pool->open_ = 1;
    pool->idle_.push_back(std::move(*first));
    return pool;
}

struct Pool::Aside {
    std::mutex m;
    std::condition_variable woken;
    bool full = false;
    bool stopping = false;
    std::thread thread;
};

Pool::Pool(Options options) : options_(std::move(options)), aside_(std::make_unique<Aside>()) {}

Pool::~Pool() {
    {
        std::lock_guard lock(aside_->m);
        aside_->stopping = true;
    }
    aside_->woken.notify_all();
    if (aside_->thread.joinable())
        aside_->thread.join();
}

bool Pool::log_full() {
    std::lock_guard lock(aside_->m);
    if (aside_->stopping)
        return false;
    if (!aside_->thread.joinable()) {
        auto started = core_base::thread::try_spawn("sql-log", [this] { copy_logs(); });
        if (!started)
            return false;
        aside_->thread = std::move(*started);
    }
    aside_->full = true;
    aside_->woken.notify_all();
    return true;
}

void Pool::copy_logs() {
    // The copy runs at a low priority: a search typed while it runs (right
    // after a page of a sync, say) keeps most of its core rather than
    // sharing it evenly with the copy. Not the idle class: on a machine
    // busy with other work that would starve the copy, and the pool's end
    // waits for a copy under way.
    (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
    for (;;) {
        {
            std::unique_lock lock(aside_->m);
            aside_->woken.wait(lock, [&] { return aside_->stopping || aside_->full; });
            if (aside_->stopping)
                return;
            aside_->full = false;
        }
        // A copy that readers keep from finishing is taken up again after
        // the next commit that finds the log full.
        if (auto c = acquire())
            (void)c->exec("PRAGMA wal_checkpoint(PASSIVE)");
    }
}

int Pool::on_log_grown(void* pool, ::sqlite3* db, const char* name, int pages) {
    auto* p = static_cast<Pool*>(pool);
    if (pages >= p->options_.checkpoint_aside_pages && !p->log_full())
        (void)::sqlite3_wal_checkpoint(db, name);
    return SQLITE_OK;
}

void Pool::damaged() const {
    if (options_.on_damaged)
        options_.on_damaged();
}

Result<std::unique_ptr<Connection::Open>> Pool::connect(std::uint64_t generation) {
    auto open = std::make_unique<Connection::Open>();
    open->generation = generation;
    const int flags = (options_.read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
                      SQLITE_OPEN_NOMUTEX;
    if (::sqlite3_open_v2(options_.path.c_str(), &open->db, flags, nullptr) != SQLITE_OK)
        return core_base::err(message_of(open->db));
    ::sqlite3_extended_result_codes(open->db, 0);
    ::sqlite3_busy_timeout(open->db, static_cast<int>(options_.busy_timeout.count()));
    for (const std::string& pragma : options_.pragmas)
        if (::sqlite3_exec(open->db, pragma.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            return core_base::err(message_of(open->db));
    // In place of the library's own copy at the end of a commit.
    if (options_.checkpoint_aside_pages > 0)
        ::sqlite3_wal_hook(open->db, &on_log_grown, this);
    return open;
}

void Pool::sweep() {
    // Idle connections past their time are closed rather than lent again.
    const auto now = Clock::now();
    std::erase_if(idle_, [&](const std::unique_ptr<Connection::Open>& open) {
        const bool old = now - open->born >= options_.max_lifetime || now - open->used >= options_.idle_timeout;
        if (old)
            --open_;
        return old;
    });
}

Result<Connection> Pool::acquire() {
    std::unique_lock lock(m_);
    const auto until = Clock::now() + options_.acquire_timeout;
    for (;;) {
        sweep();
        if (paused_) {
            if (freed_.wait_until(lock, until) == std::cv_status::timeout && paused_)
                return core_base::err(Failure("no database connection came free in time"));
            continue;
        }
        if (!idle_.empty()) {
            std::unique_ptr<Connection::Open> open = std::move(idle_.back());
            idle_.pop_back();
            return Connection(this, std::move(open));
        }
        if (open_ < options_.max_connections) {
            ++open_;
            const std::uint64_t generation = generation_;
            lock.unlock();
            auto made = connect(generation);
            if (!made) {
                lock.lock();
                --open_;
                freed_.notify_all();
                return std::move(made).take_err();
            }
            return Connection(this, std::move(*made));
        }
        if (freed_.wait_until(lock, until) == std::cv_status::timeout && idle_.empty() &&
            open_ >= options_.max_connections)
            return core_base::err(Failure("no database connection came free in time"));
    }
}

void Pool::give_back(std::unique_ptr<Connection::Open> open) {
    // A connection handed back inside a transaction (a failure between the
    // statements) is brought back to a clean state first.
    if (!::sqlite3_get_autocommit(open->db))
        ::sqlite3_exec(open->db, "ROLLBACK", nullptr, nullptr, nullptr);
    // A read that stopped at its first row still holds its snapshot, which
    // keeps checkpoints from getting past it while the connection idles.
    for (auto& [text, s] : open->prepared)
        ::sqlite3_reset(s);
    const auto now = Clock::now();
    std::lock_guard lock(m_);
    if (now - open->born >= options_.max_lifetime || open->generation != generation_) {
        --open_;
        open.reset();
    } else {
        open->used = now;
        // The most recently used is lent again first; the others age.
        idle_.push_back(std::move(open));
    }
    sweep();
    // A pause waits for every lent connection, beside those waiting for one.
    if (paused_)
        freed_.notify_all();
    else
        freed_.notify_one();
}

Pool::Paused Pool::pause(std::chrono::milliseconds wait) {
    std::unique_lock lock(m_);
    paused_ = true;
    ++generation_;
    open_ -= idle_.size();
    idle_.clear();
    freed_.wait_for(lock, wait, [&] { return open_ == 0; });
    return Paused(this);
}

Pool::Paused::~Paused() {
    if (!pool_)
        return;
    {
        std::lock_guard lock(pool_->m_);
        pool_->paused_ = false;
    }
    pool_->freed_.notify_all();
}

std::size_t Pool::open_count() const {
    std::lock_guard lock(m_);
    return open_;
}

} // namespace core_search::sql
