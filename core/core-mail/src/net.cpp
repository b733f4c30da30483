// The mail runtime and the byte streams under IMAP and SMTP: TLS, reads within
// their time limits, and deadlines.
#include "net.hpp"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <functional>
#include <mutex>
#include <thread>
#include <unordered_set>

#include "core_base/joined.hpp"
#include "core_base/system_error.hpp"
#include "core_base/thread.hpp"
#include "http/tls_config.hpp"

namespace core_mail::net {

namespace {

// How long the end of the process lets operations under way end by
// themselves (their streams closed, they end with "the program is ending")
// before the threads are stopped.
constexpr auto kEndWait = std::chrono::seconds(1);

// The network threads end before the program does (core_base::thread::
// end_with_process), not after it: a thread still running then holds its own
// storage (OpenSSL's per-thread blocks among it), which nothing frees. They
// are joined before OpenSSL's own exit clean-up, which the runtime sets going
// before it is made (a thread that used TLS runs OpenSSL's thread clean-up as
// it ends, which crashes once OpenSSL's exit clean-up has run).
struct Threads {
    Runtime* rt = nullptr;
    std::mutex mu;
    core_base::thread::Joined threads;

    void end() {
        stop();
        rt->keep_running.reset();
        {
            std::unique_lock lock(mu);
            if (!threads.wait_all_left(lock, kEndWait))
                rt->io.stop();
            threads.wait_all_left(lock);
            threads.join_left();
        }
        rt->blocking.stop();
        rt->blocking.join();
        // Asio's process-wide pool, on which the runtime hands the results
        // of its operations to the threads that wait for them (`wait`), ends
        // with the runtime rather than as the process ends; it starts its
        // threads when first used, and runs nothing once the runtime has
        // gone.
        auto& handing = asio::query(asio::system_executor(), asio::execution::context);
        handing.stop();
        handing.join();
    }
};

} // namespace

Runtime& Runtime::get() {
    // Never destroyed: a stream or a timer may still go while the process
    // ends, after the threads have.
    static Runtime* r = [] {
        (void)OPENSSL_init_ssl(0, nullptr);
        auto* rt = new Runtime;
        // Never destroyed either: a thread left running past the end's wait
        // still takes its lock.
        static auto* threads = new Threads;
        threads->rt = rt;
        core_base::thread::end_with_process([] { threads->end(); });
        std::lock_guard lock(threads->mu);
        // A handler that lets a failure out ends that handler's operation,
        // not the thread: the thread reports it and goes on serving the
        // others (the context runs on after a failure without a restart).
        for (int i = 0; i < 2; ++i)
            threads->threads.add(core_base::thread::spawn("durad-net", [rt] {
                while (!core_base::thread::last_resort([rt] { rt->io.run(); })) {
                }
                std::lock_guard left(threads->mu);
                threads->threads.leaving();
            }));
        return rt;
    }();
    return *r;
}

namespace {

// The streams alive now, for `stop`. Never destroyed: a stream may go while
// the process ends.
struct Streams {
    std::mutex mu;
    std::unordered_set<Stream*> live;
    std::atomic<bool> stopped{false};
};
Streams& streams() {
    static Streams* s = new Streams;
    return *s;
}

std::string tls_failure_text() {
    unsigned long e = ERR_get_error();
    ERR_clear_error();
    if (e == 0)
        return "tls handshake eof";
    char buf[256];
    ERR_error_string_n(e, buf, sizeof buf);
    return buf;
}
} // namespace

Task<core_base::Result<void, std::string>> Stream::start_tls(const std::string& host) {
    auto config = ::http::tls::sign_in_tls_config();
    ssl_st* ssl = config->new_session(host);
    if (!ssl)
        co_return core_base::err(std::string("the TLS set-up failed"));
    tls_ = std::make_unique<asio::ssl::stream<asio::ip::tcp::socket&>>(tcp_, ssl);
    std::error_code ec;
    ERR_clear_error();
    co_await tls_->async_handshake(asio::ssl::stream_base::client, redirect(ec));
    if (ec) {
        std::string why;
        long verify = SSL_get_verify_result(tls_->native_handle());
        if (verify != X509_V_OK)
            why = std::string("certificate: ") + X509_verify_cert_error_string(verify);
        else if (ec == asio::error::eof || ec == asio::ssl::error::stream_truncated)
            why = "tls handshake eof";
        else if (ec.category() == asio::error::get_ssl_category())
            why = tls_failure_text();
        else
            why = core_base::system_error_text(ec);
        co_return core_base::err(std::move(why));
    }
    co_return core_base::Ok{};
}

Task<std::size_t> Stream::read_some(asio::mutable_buffer into, std::error_code& ec) {
    if (stopped()) {
        close();
        ec = asio::error::operation_aborted;
        co_return 0;
    }
    if (tls_)
        co_return co_await tls_->async_read_some(into, redirect(ec));
    co_return co_await tcp_.async_read_some(into, redirect(ec));
}

// A large message comes in hundreds of reads, each with its own limit.
// Setting and cancelling a timer for every one of them costs more than the
// read itself, so one timer watches them all: it is set for the limit of
// the read that finds it unset (or set later than its own limit), and when
// it goes off it closes the connection if the read then waiting has passed
// its limit, else it is set again for that read's limit. Each read moves
// the limit on without touching the timer.
struct Stream::Watch {
    explicit Watch(asio::any_io_executor ex) : timer(std::move(ex)) {}
    asio::steady_timer timer;
    Stream* stream = nullptr;
    std::chrono::steady_clock::time_point until{}; // the waiting read's limit
    bool reading = false;
    bool late = false;
    bool armed = false;
    std::uint64_t round = 0; // which setting of the timer is in force

    static void arm(const std::shared_ptr<Watch>& w, std::chrono::steady_clock::time_point at) {
        const std::uint64_t mine = ++w->round;
        w->armed = true;
        w->timer.expires_at(at);
        w->timer.async_wait([w, mine](std::error_code ec) {
            if (ec || mine != w->round)
                return;
            w->armed = false;
            if (!w->reading || !w->stream)
                return;
            if (std::chrono::steady_clock::now() < w->until) {
                arm(w, w->until);
                return;
            }
            w->late = true;
            w->stream->close();
        });
    }
};

Stream::Stream(asio::ip::tcp::socket socket) : tcp_(std::move(socket)) {
    Streams& all = streams();
    std::lock_guard lock(all.mu);
    all.live.insert(this);
}

Stream::~Stream() {
    {
        Streams& all = streams();
        std::lock_guard lock(all.mu);
        all.live.erase(this);
    }
    if (!watch_)
        return;
    // Handed to the timer's strand: its handler may be about to run there.
    asio::post(watch_->timer.get_executor(), [w = watch_] {
        w->stream = nullptr;
        w->timer.cancel();
    });
}

Task<std::size_t> Stream::read_within(asio::mutable_buffer into, std::chrono::steady_clock::duration limit,
                                      std::error_code& ec, bool& late) {
    if (!watch_) {
        watch_ = std::make_shared<Watch>(co_await asio::this_coro::executor);
        watch_->stream = this;
    }
    const auto until = std::chrono::steady_clock::now() + limit;
    watch_->until = until;
    watch_->late = false;
    watch_->reading = true;
    if (!watch_->armed || watch_->timer.expiry() > until)
        Watch::arm(watch_, until);
    std::size_t n = co_await read_some(into, ec);
    watch_->reading = false;
    late = watch_->late;
    co_return n;
}

Task<void> Stream::write(std::string_view bytes, std::error_code& ec) {
    if (stopped()) {
        close();
        ec = asio::error::operation_aborted;
        co_return;
    }
    if (tls_)
        co_await asio::async_write(*tls_, asio::buffer(bytes), redirect(ec));
    else
        co_await asio::async_write(tcp_, asio::buffer(bytes), redirect(ec));
}

void Stream::cancel() {
    // The form that gives its failure back: the one that throws would throw
    // out of the handler of whatever woke the read (the end of the program
    // closing the socket first), and out of the network thread with it.
    std::error_code ignored;
    tcp_.cancel(ignored);
}

void Stream::close() {
    std::error_code ignored;
    tcp_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    tcp_.close(ignored);
}

void stop() {
    Streams& all = streams();
    std::lock_guard lock(all.mu);
    all.stopped = true;
    // Closed where its operations run: a socket is not closed under an
    // operation running on another thread. A stream gone before its turn
    // is passed over.
    for (Stream* s : all.live)
        asio::post(s->tcp().get_executor(), [s] {
            Streams& now = streams();
            std::lock_guard again(now.mu);
            if (now.live.count(s))
                s->close();
        });
}

bool stopped() { return streams().stopped.load(); }

void resume() { streams().stopped = false; }

struct Deadline::State {
    explicit State(asio::any_io_executor ex) : timer(std::move(ex)) {}
    asio::steady_timer timer;
    Stream* stream = nullptr;
    bool armed = true;
    bool passed = false;
};

Deadline::Deadline(asio::any_io_executor ex, Stream& stream, std::chrono::steady_clock::duration limit)
    : s_(std::make_shared<State>(std::move(ex))) {
    s_->stream = &stream;
    s_->timer.expires_after(limit);
    s_->timer.async_wait([s = s_](std::error_code ec) {
        if (ec || !s->armed)
            return;
        s->passed = true;
        s->stream->close();
    });
}

Deadline::~Deadline() {
    s_->armed = false;
    s_->timer.cancel();
}

bool Deadline::passed() const { return s_->passed; }

namespace {

std::mutex& seam_mu() {
    static std::mutex mu;
    return mu;
}
std::function<std::vector<std::string>(const std::string&)>& seam() {
    static std::function<std::vector<std::string>(const std::string&)> resolver;
    return resolver;
}

// The addresses of a host, as the system's resolver (or a test's stand-in)
// gives them. It blocks.
std::vector<asio::ip::tcp::endpoint> resolve_now(const std::string& host, std::uint16_t port, std::error_code& ec) {
    std::function<std::vector<std::string>(const std::string&)> stand_in;
    {
        std::lock_guard lock(seam_mu());
        stand_in = seam();
    }
    std::vector<asio::ip::tcp::endpoint> out;
    if (stand_in) {
        for (const std::string& address : stand_in(host))
            out.emplace_back(asio::ip::make_address(address, ec), port);
        return out;
    }
    asio::ip::tcp::resolver resolver(Runtime::get().blocking);
    for (const auto& entry : resolver.resolve(host, std::to_string(port), ec))
        out.push_back(entry.endpoint());
    return out;
}

// A resolution under way: its answer, once it came, and the wait for it.
struct Resolving {
    explicit Resolving(asio::any_io_executor ex) : timer(std::move(ex)) {}
    asio::steady_timer timer;
    std::mutex mu;
    bool done = false;
    std::vector<asio::ip::tcp::endpoint> found;
    std::error_code ec;
};

} // namespace

void set_resolver(std::function<std::vector<std::string>(const std::string&)> resolver) {
    std::lock_guard lock(seam_mu());
    seam() = std::move(resolver);
}

Task<core_base::Result<std::unique_ptr<Stream>, Error>> connect(const std::string& host, std::uint16_t port,
                                                                std::chrono::steady_clock::duration limit) {
    auto ex = co_await asio::this_coro::executor;
    std::string where = host + ":" + std::to_string(port);
    if (stopped())
        co_return core_base::err(Error::unreachable("the program is ending"));
    auto started = std::chrono::steady_clock::now();
    // Name resolution blocks, so it runs on the pool, not the network
    // threads; the limit counts from before it, and a resolver that does
    // not answer in time is left to finish on its own.
    auto resolving = std::make_shared<Resolving>(ex);
    resolving->timer.expires_after(limit);
    asio::post(Runtime::get().blocking, [resolving, host, port, ex] {
        std::error_code ec;
        std::vector<asio::ip::tcp::endpoint> found;
        // A failure of the look-up is the look-up's, not the pool's thread's.
        if (!core_base::thread::last_resort([&] { found = resolve_now(host, port, ec); })) {
            found.clear();
            ec = asio::error::no_recovery;
        }
        asio::post(ex, [resolving, found = std::move(found), ec]() mutable {
            std::lock_guard lock(resolving->mu);
            resolving->done = true;
            resolving->found = std::move(found);
            resolving->ec = ec;
            resolving->timer.cancel();
        });
    });
    std::error_code waited;
    co_await resolving->timer.async_wait(redirect(waited));
    std::vector<asio::ip::tcp::endpoint> found;
    {
        std::lock_guard lock(resolving->mu);
        if (!resolving->done)
            co_return core_base::err(Error::unreachable(where + " does not answer"));
        if (resolving->ec)
            co_return core_base::err(Error::unreachable(where + ": " + core_base::system_error_text(resolving->ec)));
        found = std::move(resolving->found);
    }
    if (std::chrono::steady_clock::now() - started >= limit)
        co_return core_base::err(Error::unreachable(where + " does not answer"));
    if (found.empty())
        co_return core_base::err(Error::unreachable(where + ": could not resolve to any address"));
    auto stream = std::make_unique<Stream>(asio::ip::tcp::socket(ex));
    if (stopped())
        co_return core_base::err(Error::unreachable("the program is ending"));
    Deadline deadline(ex, *stream, limit - (std::chrono::steady_clock::now() - started));
    std::error_code last;
    for (const auto& entry : found) {
        if (deadline.passed() || stopped())
            break;
        std::error_code ignored;
        stream->tcp().close(ignored);
        co_await stream->tcp().async_connect(entry, redirect(last));
        if (!last && !deadline.passed())
            co_return stream;
    }
    if (stopped())
        co_return core_base::err(Error::unreachable("the program is ending"));
    if (deadline.passed())
        co_return core_base::err(Error::unreachable(where + " does not answer"));
    co_return core_base::err(Error::unreachable(where + ": " + core_base::system_error_text(last)));
}

Task<AsyncMutex::Guard> AsyncMutex::lock() {
    if (!locked_) {
        locked_ = true;
        co_return Guard(this);
    }
    asio::steady_timer wake(co_await asio::this_coro::executor, asio::steady_timer::time_point::max());
    waiters_.push_back(&wake);
    std::error_code ec;
    co_await wake.async_wait(redirect(ec));
    // unlock() handed the lock over: it stays taken.
    co_return Guard(this);
}

void AsyncMutex::unlock() {
    if (waiters_.empty()) {
        locked_ = false;
        return;
    }
    asio::steady_timer* next = waiters_.front();
    waiters_.pop_front();
    next->cancel();
}

bool loopback_name(std::string_view host) { return host == "localhost" || host == "127.0.0.1" || host == "::1"; }

void wipe(std::string& secret) {
    // The whole buffer, not only the text it holds now: a string moved from
    // or shortened keeps the old bytes in place.
    secret.resize(secret.capacity());
    OPENSSL_cleanse(secret.data(), secret.size());
    secret.clear();
}

} // namespace core_mail::net
