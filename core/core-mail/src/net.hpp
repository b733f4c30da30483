#pragma once
// The mail runtime and the byte streams under IMAP and SMTP (private: Asio
// stays out of the public headers). Every operation of an account runs as a
// coroutine on the account's strand, so the objects of one account are never
// touched by two threads at once.
// Asio reads the standard library's configuration (whether it has
// aligned_alloc) without including it: included first, it would pick another
// allocation for its coroutine frames in this file than in those that include
// a standard header before it, and a frame one of them cached would be freed
// by the other with a call that does not match the one that made it.
#include <cstddef>
// Asio looks for clang's coroutines only in libc++'s experimental header;
// with the standard library's <coroutine> they are there all the same.
#if defined(__clang__) && !defined(ASIO_HAS_CO_AWAIT) && __has_include(<coroutine>)
#define ASIO_HAS_CO_AWAIT 1
#endif
#include <asio.hpp>
#include <asio/ssl.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core_base/result.hpp"
#include "core_mail/error.hpp"

namespace core_mail::net {

using Strand = asio::strand<asio::io_context::executor_type>;
template <class T> using Task = asio::awaitable<T>;

// Two network threads ("durad-net") and a pool for blocking work (name
// resolution), made on first use and kept for the process's life.
struct Runtime {
    asio::io_context io;
    // Keeps the threads running while no operation is queued.
    asio::executor_work_guard<asio::io_context::executor_type> keep_running = asio::make_work_guard(io);
    asio::thread_pool blocking{2};
    static Runtime& get();
    Strand strand() { return asio::make_strand(io); }
};

// The result in a default-constructible box, which a future needs.
template <class T> Task<std::optional<T>> boxed(Task<T> task) { co_return co_await std::move(task); }

// Runs the coroutine on the strand and waits for its result.
template <class T> T wait(Strand strand, Task<T> task) {
    std::future<std::optional<T>> f = asio::co_spawn(strand, boxed(std::move(task)), asio::use_future);
    return std::move(*f.get());
}

inline auto redirect(std::error_code& ec) { return asio::redirect_error(asio::use_awaitable, ec); }

// A plain TCP connection, or TLS over it.
class Stream {
public:
    // Every stream is known to `stop`, from here until it goes.
    explicit Stream(asio::ip::tcp::socket socket);
    ~Stream();
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    asio::ip::tcp::socket& tcp() { return tcp_; }
    bool encrypted() const { return tls_ != nullptr; }
    // The TLS handshake with the process's configuration, the certificate
    // checked against the host. The error text says why it failed.
    Task<core_base::Result<void, std::string>> start_tls(const std::string& host);
    Task<std::size_t> read_some(asio::mutable_buffer into, std::error_code& ec);
    // The same within a time limit: `late` tells that the limit passed first
    // (the connection is then closed).
    Task<std::size_t> read_within(asio::mutable_buffer into, std::chrono::steady_clock::duration limit,
                                  std::error_code& ec, bool& late);
    Task<void> write(std::string_view bytes, std::error_code& ec);
    // Ends the reads and writes under way (they complete as aborted); on a
    // stream already closed it does nothing.
    void cancel();
    void close();

private:
    struct Watch;
    asio::ip::tcp::socket tcp_;
    std::unique_ptr<asio::ssl::stream<asio::ip::tcp::socket&>> tls_;
    // The one timer that watches the reads within a limit, made on the first.
    std::shared_ptr<Watch> watch_;
};

// A time limit on whatever runs on the stream while the value lives: when it
// passes, the connection is closed, so the pending operation ends.
class Deadline {
public:
    Deadline(asio::any_io_executor ex, Stream& stream, std::chrono::steady_clock::duration limit);
    ~Deadline();
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;
    bool passed() const;

private:
    struct State;
    std::shared_ptr<State> s_;
};

// Connects to the first address of host that answers, within the limit.
// Errors are the user's texts ("{host}:{port}: ..." or "... does not answer").
Task<core_base::Result<std::unique_ptr<Stream>, Error>> connect(const std::string& host, std::uint16_t port,
                                                                std::chrono::steady_clock::duration limit);

// The tests' stand-in for the system's name resolution: the address texts
// of a host; none restores the system's. The program never sets one.
void set_resolver(std::function<std::vector<std::string>(const std::string&)> resolver);

// A lock that suspends its waiters instead of blocking a thread; waiters are
// served in arrival order. Used on one strand only.
class AsyncMutex {
public:
    class Guard {
    public:
        explicit Guard(AsyncMutex* m) : m_(m) {}
        Guard(Guard&& o) noexcept : m_(o.m_) { o.m_ = nullptr; }
        Guard& operator=(Guard&&) = delete;
        ~Guard() {
            if (m_)
                m_->unlock();
        }

    private:
        AsyncMutex* m_;
    };
    Task<Guard> lock();
    // How many wait for the lock now (read on its strand).
    std::size_t waiting() const { return waiters_.size(); }

private:
    void unlock();
    bool locked_ = false;
    std::deque<asio::steady_timer*> waiters_;
};

// The end of the program: every stream of the process is closed on its own
// strand, so that the commands under way fail at once, and from now on no
// connection is made and no stream reads or writes. Whatever a server does,
// nothing of the mail engine then waits on the network.
void stop();
bool stopped();
// Lets connections be made again (for tests, which stop and go on).
void resume();

// Whether the host is one of the three loop-back names, as written.
bool loopback_name(std::string_view host);

// Overwrites a secret before its memory is given back.
void wipe(std::string& secret);

} // namespace core_mail::net
