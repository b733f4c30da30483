// The whole first sync of an IMAP account whose inbox holds 2,000 messages,
// at a Dovecot on loopback over TLS, into an empty mail cache: the folder
// list with its counts, then every message's list entry fetched page by page
// (200 a page, newest first, as the message list reads a folder to its end)
// and written into the cache with its search text; against mbsync pulling
// the same inbox into an empty Maildir; and against the floor of the
// transfer itself: the plainest client, one TLS connection that signs in,
// opens the inbox and asks for the same items of all 2,000 messages in one
// UID FETCH, reading the answer to its end and keeping none of it. Each run
// signs in afresh, as mbsync does. Between ours and the plainest client,
// ours_pages_fetched_into_no_cache fetches the same pages as the sync (its
// folder list aside) and keeps nothing: what the sync costs above it is the
// cache's writing, what it costs below the plainest client is the paging.
#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core_mail/backend.hpp"
#include "core_mail/cache.hpp"
#include "core_mail/sync.hpp"
#include "fresh_mail_cache.hpp"
#include "http/tls_config.hpp"
#include "mbsync_peer.hpp"

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

namespace {

using namespace core_mail;
constexpr int kMessages = 2000;
constexpr std::uint64_t kPage = 200;

struct Account : MbsyncPeer {
    Account() : MbsyncPeer("sevo-mail-first-sync") { fill_inbox(kMessages); }
};

Account& account() {
    static Account made; // its Dovecot stops when the program ends
    return made;
}

// One first sync into an empty cache: its seconds, or why it failed.
std::variant<double, std::string> ours_once(Account& a, std::size_t& entries) {
    FreshMailCache fresh("sevo-mail-first-sync-cache");
    auto started = bench_child::Clock::now();
    const mail::Backend backend = a.backend();
    auto synced = sync::sync(backend, *fresh.cache, "a");
    if (!synced)
        return synced.error().text();
    entries = 0;
    for (std::uint64_t at = 0;; at += kPage) {
        auto page = sync::page(backend, *fresh.cache, "a", "INBOX", at, kPage);
        if (!page)
            return page.error().text();
        entries += page->entries.size();
        if (page->entries.empty() || (page->total && at + kPage >= *page->total))
            break;
    }
    const double seconds = std::chrono::duration<double>(bench_child::Clock::now() - started).count();
    auto cached = fresh.cache->page("a", "INBOX", 0, kMessages + 1);
    if (!cached || cached->size() != std::size_t(kMessages))
        return std::string("the cache does not hold every message");
    return seconds;
}

// Each row first runs once untimed: the server builds its own caches of the
// inbox on the first reading, and this process loads its certificates once,
// costs that would otherwise fall on whichever row ran first.
void ours_first_sync_into_an_empty_cache(benchmark::State& state) {
    Account& a = account();
    std::size_t entries = 0;
    if (auto warm = ours_once(a, entries); std::holds_alternative<std::string>(warm)) {
        state.SkipWithError(std::get<std::string>(warm).c_str());
        return;
    }
    for (auto _ : state) {
        auto ran = ours_once(a, entries);
        if (auto* why = std::get_if<std::string>(&ran)) {
            state.SkipWithError(why->c_str());
            return;
        }
        state.SetIterationTime(std::get<double>(ran));
    }
    state.counters["entries"] = double(entries);
}

// Every page of the inbox fetched as the sync fetches it, newest first,
// with nothing written anywhere: its seconds, or why it failed.
std::variant<double, std::string> pages_once(Account& a, std::size_t& entries) {
    const auto started = bench_child::Clock::now();
    const mail::Backend backend = a.backend();
    mail::ListQuery inbox;
    inbox.mailbox = "INBOX";
    entries = 0;
    for (std::uint64_t at = 0;; at += kPage) {
        auto page = mail::page(backend, inbox, at, kPage);
        if (!page)
            return page.error().text();
        entries += page->summaries.size();
        if (page->summaries.empty() || (page->total && at + kPage >= *page->total))
            break;
    }
    return std::chrono::duration<double>(bench_child::Clock::now() - started).count();
}

void ours_pages_fetched_into_no_cache(benchmark::State& state) {
    Account& a = account();
    std::size_t entries = 0;
    if (auto warm = pages_once(a, entries); std::holds_alternative<std::string>(warm)) {
        state.SkipWithError(std::get<std::string>(warm).c_str());
        return;
    }
    for (auto _ : state) {
        auto ran = pages_once(a, entries);
        if (auto* why = std::get_if<std::string>(&ran)) {
            state.SkipWithError(why->c_str());
            return;
        }
        state.SetIterationTime(std::get<double>(ran));
    }
    state.counters["entries"] = double(entries);
}

// The plainest client: a blocking TLS socket, one command at a time, the
// answer read line by line with its literals skipped unread into a buffer.
class PlainFetch {
public:
    explicit PlainFetch(std::uint16_t port) {
        fd_ = connect_loopback(port, "the plain client");
        ssl_ = http::tls::sign_in_tls_config()->new_session("localhost");
        if (!ssl_ || SSL_set_fd(ssl_, fd_) != 1 || SSL_connect(ssl_) != 1)
            throw std::runtime_error("the plain client's TLS handshake failed");
        line(); // the greeting
    }
    ~PlainFetch() {
        if (ssl_)
            SSL_free(ssl_);
        ::close(fd_);
    }
    PlainFetch(const PlainFetch&) = delete;
    PlainFetch& operator=(const PlainFetch&) = delete;

    // Sends the command and reads its answer to the tagged line; the bytes
    // of the answer.
    std::size_t exchange(const std::string& tag, const std::string& command) {
        const std::string out = tag + " " + command + "\r\n";
        if (SSL_write(ssl_, out.data(), static_cast<int>(out.size())) != static_cast<int>(out.size()))
            throw std::runtime_error("the plain client could not send");
        std::size_t bytes = 0;
        for (;;) {
            const std::string got = line();
            bytes += got.size() + 2;
            // A line that ends in {n} is followed by n bytes of literal.
            if (got.size() > 2 && got.back() == '}') {
                const std::size_t open = got.rfind('{');
                if (open != std::string::npos) {
                    const std::size_t n = std::strtoul(got.c_str() + open + 1, nullptr, 10);
                    skip(n);
                    bytes += n;
                    continue;
                }
            }
            if (got.rfind(tag + " ", 0) != 0)
                continue;
            if (got.rfind(tag + " OK", 0) != 0)
                throw std::runtime_error("the server refused: " + got);
            return bytes;
        }
    }

private:
    bool fill() {
        if (at_ == kept_.size()) {
            kept_.clear();
            at_ = 0;
        }
        char buf[16384];
        const int n = SSL_read(ssl_, buf, sizeof buf);
        if (n <= 0)
            return false;
        kept_.append(buf, static_cast<std::size_t>(n));
        return true;
    }
    std::string line() {
        for (;;) {
            if (auto end = kept_.find("\r\n", at_); end != std::string::npos) {
                std::string got = kept_.substr(at_, end - at_);
                at_ = end + 2;
                return got;
            }
            if (!fill())
                throw std::runtime_error("the plain client lost its connection");
        }
    }
    void skip(std::size_t n) {
        while (kept_.size() - at_ < n) {
            n -= kept_.size() - at_;
            at_ = kept_.size();
            if (!fill())
                throw std::runtime_error("the plain client lost its connection");
        }
        at_ += n;
    }
    int fd_ = -1;
    SSL* ssl_ = nullptr;
    std::string kept_;
    std::size_t at_ = 0;
};

// One plain fetch of every summary: its seconds and the answer's bytes.
std::pair<double, std::size_t> plain_once(Account& a) {
    const auto started = bench_child::Clock::now();
    PlainFetch c(a.dovecot->tls_port());
    c.exchange("a1", std::string("LOGIN jana ") + test_mail::Dovecot::kPassword);
    c.exchange("a2", "SELECT INBOX");
    const std::size_t bytes =
        c.exchange("a3", "UID FETCH 1:* (UID FLAGS INTERNALDATE RFC822.SIZE BODY.PEEK[HEADER] BODY.PEEK[TEXT]<0.4096>)");
    const double seconds = std::chrono::duration<double>(bench_child::Clock::now() - started).count();
    c.exchange("a4", "LOGOUT");
    return {seconds, bytes};
}

void plain_one_fetch_of_every_summary(benchmark::State& state) {
    Account& a = account();
    std::size_t bytes = 0;
    try {
        (void)plain_once(a);
        for (auto _ : state) {
            auto [seconds, read] = plain_once(a);
            state.SetIterationTime(seconds);
            bytes = read;
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    state.counters["answer_KiB"] = double(bytes) / 1024;
}

void mbsync_first_pull_into_an_empty_maildir(benchmark::State& state) {
    Account& a = account();
    a.empty_maildir();
    if (!a.mbsync().ok) {
        state.SkipWithError("mbsync failed");
        return;
    }
    for (auto _ : state) {
        a.empty_maildir();
        auto ran = a.mbsync();
        if (!ran.ok) {
            state.SkipWithError("mbsync failed");
            return;
        }
        state.SetIterationTime(ran.seconds);
    }
    std::size_t files = 0;
    for (auto& e : std::filesystem::recursive_directory_iterator(a.scratch.dir / "maildir" / "INBOX"))
        files += e.is_regular_file() &&
                 (e.path().parent_path().filename() == "cur" || e.path().parent_path().filename() == "new");
    state.counters["messages"] = double(files);
}

BENCHMARK(ours_first_sync_into_an_empty_cache)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(ours_pages_fetched_into_no_cache)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(plain_one_fetch_of_every_summary)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(mbsync_first_pull_into_an_empty_maildir)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
