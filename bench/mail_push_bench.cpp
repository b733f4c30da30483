// New mail reaching the cache: another client APPENDs a message to the inbox
// of a Dovecot on loopback over TLS; timed from the moment the server has
// taken it (its OK) until our cache has the row committed: the IDLE listener's
// notice, then a sync pass. Against mbsync started at that same moment on a
// Maildir it has synced already, pulling the one new message. Both sign in
// afresh for nothing else: ours keeps its connections, as the session does.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <utility>

#include "core_mail/cache.hpp"
#include "core_mail/sync.hpp"
#include "mbsync_peer.hpp"

namespace {

using namespace core_mail;
using namespace std::chrono_literals;
const std::string kAccount = "bench";

// The other client: one plain connection on loopback, signed in, that
// appends with non-synchronising literals and waits for each OK.
class Appender {
public:
    explicit Appender(std::uint16_t port) {
        fd_ = connect_loopback(port, "the appending client");
        line(); // the greeting
        exchange("L", std::string("LOGIN jana ") + test_mail::Dovecot::kPassword);
    }
    ~Appender() { ::close(fd_); }
    Appender(const Appender&) = delete;
    Appender& operator=(const Appender&) = delete;

    void append(int n) {
        const std::string m = "From: Eva Mala <eva@example.org>\r\nTo: jana@example.org\r\nSubject: nova zprava " +
                              std::to_string(n) + "\r\nMessage-ID: <push" + std::to_string(n) +
                              "@example.org>\r\nDate: Mon, 1 Jan 2024 10:00:00 +0100\r\n\r\nDobry den.\r\n";
        exchange("A", "APPEND INBOX {" + std::to_string(m.size()) + "+}\r\n" + m);
    }

private:
    void exchange(const std::string& tag, const std::string& command) {
        const std::string out = tag + " " + command + "\r\n";
        if (::send(fd_, out.data(), out.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(out.size()))
            throw std::runtime_error("the appending client could not send");
        for (;;) {
            const std::string got = line();
            if (got.rfind(tag + " ", 0) != 0)
                continue;
            if (got.rfind(tag + " OK", 0) != 0)
                throw std::runtime_error("the server refused: " + got);
            return;
        }
    }
    std::string line() {
        for (;;) {
            if (auto end = kept_.find("\r\n"); end != std::string::npos) {
                std::string got = kept_.substr(0, end);
                kept_.erase(0, end + 2);
                return got;
            }
            char buf[1024];
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0)
                throw std::runtime_error("the appending client lost its connection");
            kept_.append(buf, static_cast<std::size_t>(n));
        }
    }
    int fd_ = -1;
    std::string kept_;
};

struct Server : MbsyncPeer {
    std::unique_ptr<Appender> appender;
    int appended = 0;

    Server() : MbsyncPeer("sevo-push-bench") {
        appender = std::make_unique<Appender>(dovecot->plain_port());
        // A few messages there before either client first syncs.
        for (int i = 0; i < 20; ++i)
            append();
    }

    void append() { appender->append(++appended); }
};

Server& server() {
    static Server made; // its Dovecot stops when the program ends
    return made;
}

std::size_t maildir_files(const std::filesystem::path& inbox) {
    std::size_t files = 0;
    for (const char* sub : {"new", "cur"})
        if (std::filesystem::exists(inbox / sub))
            for (auto& e : std::filesystem::directory_iterator(inbox / sub))
                files += e.is_regular_file();
    return files;
}

std::int64_t cached_entries(const cache::Cache& cache) {
    auto n = cache::sql::with(cache.pool(), [](cache::sql::Connection& c) -> cache::sql::Result<std::int64_t> {
        SEVO_TRY(cache::sql::Statement * s, c.prepare(cache::statements::kCountEntries));
        SEVO_TRY(bool row, s->step());
        return row ? s->integer(0) : std::int64_t{0};
    });
    return n ? *n : -1;
}

void ours_push_to_committed_row(benchmark::State& state) {
    Server& srv = server();
    ScratchDir folder{"sevo-push-cache"};
    auto opened = cache::open(folder.dir / "data");
    if (!opened) {
        state.SkipWithError(opened.error().text().c_str());
        return;
    }
    const cache::Cache& cache = *opened;
    auto added = cache::sql::with(cache.pool(), [](cache::sql::Connection& c) -> cache::sql::Result<void> {
        SEVO_TRY(cache::sql::Statement * s, c.prepare(cache::statements::kUpsertAccount));
        return s->bind(1, kAccount).bind(2, "Pošta").bind(3, "imaps://localhost").bind(4, "jana").run();
    });
    const imap::Imap imap = srv.backend();
    // As the session starts: the folders, then the inbox's first page.
    if (!added || !sync::sync_imap(imap, cache, kAccount) || !sync::page(imap, cache, kAccount, "INBOX", 0, 200)) {
        state.SkipWithError("the cache could not be filled");
        return;
    }
    auto notices = imap.listen();
    // The listener reaches IDLE on its own time; until then an append is no
    // news to it.
    bool idle = false;
    for (int i = 0; i < 50 && !idle; ++i) {
        srv.append();
        idle = notices.next_for(200ms).has_value();
    }
    if (!idle || !sync::sync_imap(imap, cache, kAccount)) {
        state.SkipWithError("no notice came from the listener");
        return;
    }
    double to_notice = 0; // of the whole, the wait for the first notice
    for (auto _ : state) {
        // A late notice of the last round would wake the pass early.
        while (notices.next_for(50ms)) {
        }
        const std::int64_t before = cached_entries(cache);
        srv.append();
        const auto started = bench_child::Clock::now();
        std::int64_t now = before;
        bool first = true;
        while (now == before) {
            if (!notices.next_for(10s)) {
                state.SkipWithError("the listener gave no notice of the new message");
                return;
            }
            if (std::exchange(first, false))
                to_notice += std::chrono::duration<double>(bench_child::Clock::now() - started).count();
            auto pass = sync::sync_imap(imap, cache, kAccount);
            if (!pass) {
                state.SkipWithError(pass.error().text().c_str());
                return;
            }
            now = cached_entries(cache);
        }
        state.SetIterationTime(std::chrono::duration<double>(bench_child::Clock::now() - started).count());
    }
    state.counters["entries"] = double(cached_entries(cache));
    state.counters["notice_ms"] = 1000 * to_notice / double(state.iterations());
}

void mbsync_started_at_the_append(benchmark::State& state) {
    Server& srv = server();
    srv.empty_maildir();
    if (!srv.mbsync().ok) {
        state.SkipWithError("mbsync failed");
        return;
    }
    const auto inbox = srv.scratch.dir / "maildir" / "INBOX";
    for (auto _ : state) {
        const std::size_t before = maildir_files(inbox);
        srv.append();
        auto ran = srv.mbsync();
        if (!ran.ok || maildir_files(inbox) != before + 1) {
            state.SkipWithError("mbsync did not pull the new message");
            return;
        }
        state.SetIterationTime(ran.seconds);
    }
    state.counters["files"] = double(maildir_files(inbox));
}

} // namespace

BENCHMARK(ours_push_to_committed_row)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(mbsync_started_at_the_append)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
