// The loopback receiver of the browser's redirect. It listens on loopback
// only, so no other machine can hand it a code, and it accepts a code only
// with the state that this sign-in made.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core_base/text.hpp"
#include "core_clients/native.hpp"
#include "core_base/system_error.hpp"

namespace core_clients::native {

namespace {

using Clock = std::chrono::steady_clock;

// A field is empty when its key never came; "code=" gives a present but empty text, which is a
// different case.
struct Query {
    std::optional<std::string> code, state, error;
};

// The request line's target, when it carries a query at the root ("/?...").
std::optional<std::string> query_of(const std::string& request) {
    // Only the request line matters; headers are never looked at. Without a newline the whole text
    // is taken as the line.
    std::string line = core_base::text::utf8_lossy(request.substr(0, request.find('\n')));
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    // Split at Unicode white space, a character at a time.
    std::vector<std::string> words;
    std::size_t i = 0;
    // Also reports the byte length of the character at `at`, so that the loops below step over
    // whole characters and never split one.
    const auto space_at = [&line](std::size_t at, std::size_t& length) {
        const core_base::text::Decoded d = core_base::text::utf8_decode(line, at);
        length = d.length;
        return core_base::text::is_white_space(d.c);
    };
    while (i < line.size()) {
        std::size_t length = 0;
        while (i < line.size() && space_at(i, length))
            i += length;
        const std::size_t start = i;
        while (i < line.size() && !space_at(i, length))
            i += length;
        if (i > start)
            words.push_back(line.substr(start, i - start));
    }
    // "GET /?code=a HTTP/1.1" splits into three words; the second is the target and "code=a" is
    // returned. A plain "/" or "/favicon.ico" yields nothing.
    if (words.size() < 2)
        return std::nullopt;
    const std::string& target = words[1];
    if (target.size() < 2 || target.compare(0, 2, "/?") != 0)
        return std::nullopt;
    return target.substr(2);
}

Query parse_query(const std::string& query) {
    Query q;
    std::size_t pos = 0;
    // The "<=" allows one last empty part after a trailing "&" or for an empty query; it matches
    // no key.
    while (pos <= query.size()) {
        std::size_t amp = query.find('&', pos);
        std::string part =
            query.substr(pos, amp == std::string::npos ? std::string::npos : amp - pos);
        auto take = [&](const char* key, std::optional<std::string>& slot) {
            std::string prefix = std::string(key) + "=";
            // The first occurrence of a key wins and later duplicates are ignored. Decoding
            // happens only after the split at "&", so an encoded "%26" stays inside its value.
            if (!slot && part.compare(0, prefix.size(), prefix) == 0)
                slot = unescape(std::string_view(part).substr(prefix.size()));
        };
        take("code", q.code);
        take("state", q.state);
        take("error", q.error);
        if (amp == std::string::npos)
            break;
        pos = amp + 1;
    }
    return q;
}

void write_all(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        // MSG_NOSIGNAL matters: a browser that has already closed the connection would otherwise
        // raise SIGPIPE, which by default ends the whole process.
        ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        // A page that cannot be delivered is dropped without a report, since the caller has
        // settled the outcome before it answers.
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

// No content-length is sent; the end of the body is marked by closing the connection, so the
// caller must close fd afterwards.
void answer(int fd, const char* status, const std::string& body) {
    std::string out = std::string("HTTP/1.1 ") + status +
                      "\r\ncontent-type: text/plain; charset=utf-8\r\ncache-control: no-store\r\n"
                      "connection: close\r\n\r\n" +
                      body + "\n";
    write_all(fd, out);
}

// Waits for a connection on any listener for at most `slice`.
int accept_one(const Listeners& l, std::chrono::milliseconds slice) {
    std::vector<pollfd> fds;
    for (int fd : l.sockets())
        fds.push_back({fd, POLLIN, 0});
    // A timeout, an interrupted poll and a failed accept all come back as -1. The caller then goes
    // round its loop, which is where cancel and the deadline are checked.
    int n = ::poll(fds.data(), fds.size(), static_cast<int>(slice.count()));
    if (n <= 0)
        return -1;
    // When both listeners are ready, only the first is served; the other connection stays queued
    // for the next call.
    for (const auto& p : fds)
        if (p.revents & POLLIN)
            return ::accept4(p.fd, nullptr, nullptr, SOCK_CLOEXEC);
    return -1;
}

} // namespace

// The source's list is emptied so that its destructor does not close sockets that now belong to
// this object.
Listeners::Listeners(Listeners&& o) noexcept : fds_(std::move(o.fds_)), port_(o.port_) {
    o.fds_.clear();
}
Listeners& Listeners::operator=(Listeners&& o) noexcept {
    if (this != &o) {
        // The sockets held so far are closed first, as nothing else would release them once the
        // list is replaced.
        for (int fd : fds_)
            ::close(fd);
        fds_ = std::move(o.fds_);
        o.fds_.clear();
        port_ = o.port_;
    }
    return *this;
}
Listeners::~Listeners() {
    for (int fd : fds_)
        ::close(fd);
}

core_base::Result<Listeners, std::string> listen() {
    Listeners l;
    int v4 = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (v4 < 0)
        return core_base::err(core_base::system_error_text(errno));
    // The port stays zero from the initialisation, which asks the system to pick a free one.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(v4, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(v4, 16) != 0) {
        // The text is taken before close, which may overwrite errno.
        std::string e = core_base::system_error_text(errno);
        ::close(v4);
        return core_base::err(e);
    }
    // From here on `l` owns the socket, so the early return below closes it through the
    // destructor.
    l.fds_.push_back(v4);
    socklen_t len = sizeof a;
    if (::getsockname(v4, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return core_base::err(core_base::system_error_text(errno));
    l.port_ = ntohs(a.sin_port);

    int v6 = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (v6 >= 0) {
        int one = 1;
        ::setsockopt(v6, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
        sockaddr_in6 b{};
        b.sin6_family = AF_INET6;
        b.sin6_addr = in6addr_loopback;
        b.sin6_port = htons(l.port_);
        if (::bind(v6, reinterpret_cast<sockaddr*>(&b), sizeof b) == 0 && ::listen(v6, 16) == 0)
            l.fds_.push_back(v6);
        else
            ::close(v6);
    }
    return l;
}

core_base::Result<std::string, Error>
wait_for_code(const Listeners& listeners, const std::string& state, const std::string& success_text,
              const std::string& failure_text, const std::atomic<bool>& cancel, WaitLimits limits) {
    // Measured on the steady clock, so setting the system time does not move it. It is checked
    // only between connections: with the default limits the wait can run over by about 250 ms for
    // the accept plus 2 s for a silent connection.
    const auto deadline = Clock::now() + limits.deadline;
    for (;;) {
        if (cancel.load(std::memory_order_relaxed))
            return core_base::err(Error::of(Error::Kind::Silent));
        if (Clock::now() >= deadline)
            return core_base::err(Error::of(Error::Kind::TimedOut));
        int fd = accept_one(listeners, limits.slice);
        if (fd < 0)
            continue;

        // Browsers may open a connection and send nothing on it; the read limit keeps such a one
        // from blocking the real redirect for long.
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(limits.read.count())) <= 0) {
            ::close(fd); // a silent connection gets no answer
            continue;
        }
        char buf[4096] = {};
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        // A failed or empty read becomes an empty request, which is answered with 404 like any
        // other stray one.
        std::string request = core_base::text::utf8_lossy(
            std::string_view(buf, n > 0 ? static_cast<std::size_t>(n) : 0));

        enum class Outcome { None, Code, Refused } outcome = Outcome::None;
        Query q;
        if (auto query = query_of(request))
            q = parse_query(*query);
        // A missing or different state leaves the outcome at None, so a stray or forged request
        // gets a 404 and the wait goes on. With the right state, a code takes precedence over an
        // error in the same query.
        if (q.code && q.state && *q.state == state)
            outcome = Outcome::Code;
        else if (q.state && q.error && *q.state == state)
            outcome = Outcome::Refused;

        switch (outcome) {
        case Outcome::None:
            answer(fd, "404 Not Found", "");
            break;
        case Outcome::Code:
            answer(fd, "200 OK", success_text);
            break;
        case Outcome::Refused:
            answer(fd, "200 OK", failure_text);
            break;
        }
        ::close(fd);
        // Returned only after the page is sent and the connection closed, so the user sees the
        // result while the sign-in continues.
        if (outcome == Outcome::Code)
            return *q.code;
        if (outcome == Outcome::Refused)
            return core_base::err(Error::of(Error::Kind::ProviderFailed));
    }
}

} // namespace core_clients::native
