// The discovery's network on this computer: https through the HTTP client
// with the process's TLS set-up (certificates always checked), DNS records
// through c-ares with the system's resolver configuration, and TCP probes
// through the system's name resolution.
#include <ares.h>
#include <arpa/nameser.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "core_base/joined.hpp"
#include "core_base/thread.hpp"
#include "core_mail/discovery.hpp"
#include "http/client.hpp"
#include "http/tls_config.hpp"

namespace core_mail::discover {

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<std::int64_t> g_lookup_delay_ms{0};

// The system's lookups under way, which nobody may wait for any more (a
// lookup cannot be cut short): each thread is joined once it has ended, by
// the next lookup or as the program ends (core_base::thread::
// end_with_process), which waits a while for those still under way and cuts
// short the test's delay before one.
struct Lookups {
    std::mutex mu;
    std::condition_variable wake;
    bool ending = false;
    core_base::thread::Joined threads;
};
// Never destroyed: a lookup left past the end's wait still takes its lock.
Lookups& lookups() {
    static auto* l = [] {
        auto* made = new Lookups;
        core_base::thread::end_with_process([made] {
            made->threads.end_pool(made->mu, made->ending, made->wake, std::chrono::seconds(5));
        });
        return made;
    }();
    return *l;
}

// The documents are small; a longer answer is none of them.
constexpr std::size_t kAnswerLimit = 1024 * 1024;

void init_library() {
    static std::once_flag once;
    std::call_once(once, [] { ares_library_init(ARES_LIB_INIT_ALL); });
}

// One c-ares channel over the system's configuration (or the given servers),
// asked one name at a time and waited for up to the limit.
class Resolver {
public:
    explicit Resolver(const std::string& servers) {
        init_library();
        ares_options options{};
        options.timeout = 3000; // each try; the whole lookup has its own limit
        options.tries = 3;
        if (ares_init_options(&channel_, &options, ARES_OPT_TIMEOUTMS | ARES_OPT_TRIES) != ARES_SUCCESS) {
            channel_ = nullptr;
            return;
        }
        if (!servers.empty() && ares_set_servers_ports_csv(channel_, servers.c_str()) != ARES_SUCCESS) {
            ares_destroy(channel_);
            channel_ = nullptr;
        }
    }
    ~Resolver() {
        if (channel_)
            ares_destroy(channel_);
    }
    Resolver(const Resolver&) = delete;
    Resolver& operator=(const Resolver&) = delete;
    bool ok() const { return channel_ != nullptr; }

    // The answer's bytes, or none when the lookup failed or ran out of time.
    std::optional<std::string> query(const std::string& name, int type, std::chrono::seconds limit) {
        struct Box {
            bool done = false;
            std::optional<std::string> answer;
        } box;
        ares_query(
            channel_, name.c_str(), ns_c_in, type,
            [](void* arg, int status, int, unsigned char* bytes, int length) {
                auto* b = static_cast<Box*>(arg);
                b->done = true;
                if (status == ARES_SUCCESS && bytes)
                    b->answer.emplace(reinterpret_cast<const char*>(bytes), std::size_t(length));
            },
            &box);
        const auto deadline = Clock::now() + limit;
        while (!box.done) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) {
                ares_cancel(channel_); // runs the callback with ARES_ECANCELLED
                break;
            }
            ares_socket_t sockets[ARES_GETSOCK_MAXNUM];
            const int mask = ares_getsock(channel_, sockets, ARES_GETSOCK_MAXNUM);
            std::vector<pollfd> fds;
            for (int i = 0; i < ARES_GETSOCK_MAXNUM; ++i) {
                short events = 0;
                if (ARES_GETSOCK_READABLE(mask, i))
                    events |= POLLIN;
                if (ARES_GETSOCK_WRITABLE(mask, i))
                    events |= POLLOUT;
                if (events)
                    fds.push_back(pollfd{sockets[i], events, 0});
            }
            timeval tv{};
            timeval max{left.count() / 1000, (left.count() % 1000) * 1000};
            timeval* next = ares_timeout(channel_, &max, &tv);
            const int wait_ms = int(next->tv_sec * 1000 + next->tv_usec / 1000);
            ::poll(fds.data(), fds.size(), std::max(wait_ms, 1));
            if (fds.empty()) {
                ares_process_fd(channel_, ARES_SOCKET_BAD, ARES_SOCKET_BAD);
                continue;
            }
            for (const pollfd& p : fds)
                ares_process_fd(channel_, (p.revents & (POLLIN | POLLERR | POLLHUP)) ? p.fd : ARES_SOCKET_BAD,
                                (p.revents & POLLOUT) ? p.fd : ARES_SOCKET_BAD);
        }
        return std::move(box.answer);
    }

private:
    ares_channel channel_ = nullptr;
};

class SystemNet final : public Net {
public:
    explicit SystemNet(std::string servers) : resolver_(servers) {}

    std::optional<Answer> get(const std::string& url, std::chrono::seconds limit) override {
        return exchange("GET", url, {}, {}, limit);
    }
    std::optional<Answer> post(const std::string& url, const std::string& body, const std::string& type,
                               std::chrono::seconds limit) override {
        return exchange("POST", url, body, type, limit);
    }
    bool resolver() override { return resolver_.ok(); }

    std::vector<SrvRecord> srv(const std::string& name, std::chrono::seconds limit) override {
        return records<ares_srv_reply, SrvRecord>(name, ns_t_srv, limit, ares_parse_srv_reply, [](const ares_srv_reply& r) {
            return SrvRecord{r.priority, r.weight, r.port, r.host};
        });
    }

    std::vector<MxRecord> mx(const std::string& name, std::chrono::seconds limit) override {
        return records<ares_mx_reply, MxRecord>(name, ns_t_mx, limit, ares_parse_mx_reply,
                                                [](const ares_mx_reply& r) { return MxRecord{r.priority, r.host}; });
    }

    bool connects(const std::string& host, std::uint16_t port, std::chrono::seconds limit) override {
        // The limit covers the name lookup too.
        const auto deadline = Clock::now() + limit;
        addrinfo* found = looked_up(host, port, deadline);
        if (!found)
            return false;
        bool opened = false;
        for (addrinfo* a = found; a && !opened; a = a->ai_next)
            opened = open_within(*a, deadline);
        ::freeaddrinfo(found);
        return opened;
    }

private:
    // The system's addresses of the host, or none when the lookup failed or
    // did not end by the deadline. The system's lookup cannot be cut short:
    // it runs on a thread of its own, which frees what it found when nobody
    // waits for it any more.
    static addrinfo* looked_up(const std::string& host, std::uint16_t port, Clock::time_point deadline) {
        struct Lookup {
            std::mutex mu;
            std::condition_variable done_cv;
            bool done = false;
            bool abandoned = false;
            addrinfo* found = nullptr;
        };
        auto lookup = std::make_shared<Lookup>();
        const std::chrono::milliseconds delay(g_lookup_delay_ms.load());
        Lookups& all = lookups();
        // Added under the lock the thread takes before it leaves.
        std::unique_lock started(all.mu);
        all.threads.join_left();
        auto spawned = core_base::thread::try_spawn("durad-lookup", [lookup, host, service = std::to_string(port), delay] {
            Lookups& all = lookups();
            if (delay.count() > 0) {
                std::unique_lock lock(all.mu);
                all.wake.wait_for(lock, delay, [&] { return all.ending; });
            }
            addrinfo hints{};
            hints.ai_socktype = SOCK_STREAM;
            hints.ai_family = AF_UNSPEC;
            addrinfo* found = nullptr;
            if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0)
                found = nullptr;
            std::lock_guard lock(lookup->mu);
            if (lookup->abandoned) {
                if (found)
                    ::freeaddrinfo(found);
            } else {
                lookup->found = found;
            }
            lookup->done = true;
            lookup->done_cv.notify_all();
            std::lock_guard left(all.mu);
            all.threads.leaving();
        });
        if (!spawned)
            return nullptr;
        all.threads.add(std::move(*spawned));
        started.unlock();
        std::unique_lock lock(lookup->mu);
        if (!lookup->done_cv.wait_until(lock, deadline, [&] { return lookup->done; })) {
            lookup->abandoned = true;
            return nullptr;
        }
        return lookup->found;
    }

    // The records of one name as c-ares reads them from its answer; empty
    // when the lookup or the reading failed.
    template <class Reply, class Out, class Parse, class Make>
    std::vector<Out> records(const std::string& name, int type, std::chrono::seconds limit, Parse parse, Make make) {
        std::vector<Out> out;
        auto answer = resolver_.ok() ? resolver_.query(name, type, limit) : std::nullopt;
        Reply* replies = nullptr;
        if (!answer ||
            parse(reinterpret_cast<const unsigned char*>(answer->data()), int(answer->size()), &replies) != ARES_SUCCESS)
            return out;
        for (Reply* r = replies; r; r = r->next)
            if (r->host)
                out.push_back(make(*r));
        ares_free_data(replies);
        return out;
    }

    static bool open_within(const addrinfo& a, Clock::time_point deadline) {
        const int fd = ::socket(a.ai_family, a.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a.ai_protocol);
        if (fd < 0)
            return false;
        bool opened = ::connect(fd, a.ai_addr, a.ai_addrlen) == 0;
        if (!opened && errno == EINPROGRESS) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            pollfd p{fd, POLLOUT, 0};
            if (left.count() > 0 && ::poll(&p, 1, int(left.count())) == 1) {
                int problem = 0;
                socklen_t size = sizeof problem;
                opened = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &problem, &size) == 0 && problem == 0;
            }
        }
        ::close(fd);
        return opened;
    }

    std::optional<Answer> exchange(const char* method, const std::string& url, std::string_view body,
                                   const std::string& type, std::chrono::seconds limit) {
        if (!url.starts_with("https://"))
            return std::nullopt; // the documents tell where to send a password
        http::Request request;
        request.method = method;
        request.url = url;
        if (!type.empty())
            request.headers.emplace_back("content-type", type);
        request.body = body;
        request.body_limit = kAnswerLimit;
        request.time_limit = limit;
        auto tls = http::tls::sign_in_tls_config();
        if (!client_ || tls_ != tls) {
            client_.reset();
            tls_ = tls;
            client_ = std::make_unique<http::Client>(tls);
        }
        auto reply = client_->perform(request);
        if (!reply || reply->body_error)
            return std::nullopt;
        return Answer{reply->status, std::move(reply->body), std::move(reply->content_type)};
    }

    Resolver resolver_;
    std::shared_ptr<const http::tls::TlsConfig> tls_;
    std::unique_ptr<http::Client> client_;
};

} // namespace

std::unique_ptr<Net> system_net(std::string dns_servers) { return std::make_unique<SystemNet>(std::move(dns_servers)); }

void testing::delay_probe_lookups(std::chrono::milliseconds delay) { g_lookup_delay_ms = delay.count(); }

} // namespace core_mail::discover
