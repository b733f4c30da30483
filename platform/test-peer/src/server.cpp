/*
 * Runs a small HTTP/1.1 and WebSocket server on loopback, plain or over TLS, whose answers a test
 * scripts, including stalled, dripped and broken ones. An acceptor thread starts one worker per
 * connection; the worker reads a request, logs it, looks up a handler and writes the answer, until
 * either side ends the connection. Routes, log and thread lists are shared under one mutex, and
 * handlers run outside it. The condition variable announces both new requests and the stop, so
 * that a worker holding back an answer can still be ended. Stopping joins the acceptor before the
 * workers.
 */
#include "test_peer/server.hpp"

#include "listen.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <tuple>

#include "core_base/bytes.hpp"
#include "core_base/sigpipe.hpp"
#include "core_base/text.hpp"

namespace test_peer {

namespace {

std::string reason_of(int status) {
    switch (status) {
    case 101:
        return "Switching Protocols";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 413:
        return "Payload Too Large";
    case 422:
        return "Unprocessable Entity";
    case 423:
        return "Locked";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    // Any status not listed, such as 418, still gets a phrase, so the status line keeps its shape.
    default:
        return "Status";
    }
}

// One accepted socket, plain or TLS, with a read buffer.
struct Conn {
    int fd = -1;
    SSL* ssl = nullptr;
    std::string buf;

    // SSL_set_fd leaves the descriptor with its caller, so freeing the SSL object does not close
    // it and both steps are needed.
    ~Conn() {
        if (ssl)
            SSL_free(ssl);
        if (fd >= 0)
            ::close(fd);
    }

    // Waits up to timeout for readable data (or buffered TLS data).
    bool readable(int timeout_ms) {
        // Bytes OpenSSL has already decrypted are invisible to poll(), which could wait in vain
        // while they lie ready.
        if (ssl && SSL_pending(ssl) > 0)
            return true;
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, timeout_ms) > 0;
    }
    // End of stream and errors both come back as -1; callers only need to know that no more bytes
    // come.
    long read_some(char* out, std::size_t n) {
        if (ssl) {
            // A TLS read may write too (an alert), to a client that has gone.
            core_base::sigpipe::Guard guard;
            int r = SSL_read(ssl, out, static_cast<int>(n));
            return r > 0 ? r : -1;
        }
        ssize_t r = ::recv(fd, out, n, 0);
        return r > 0 ? r : -1;
    }
    // A negative timeout skips the poll and blocks in the read itself, until data comes, the peer
    // leaves or stop() shuts the socket down.
    bool fill(int timeout_ms = -1) {
        if (timeout_ms >= 0 && !readable(timeout_ms))
            return false;
        char tmp[16384];
        long r = read_some(tmp, sizeof tmp);
        if (r <= 0)
            return false;
        buf.append(tmp, static_cast<std::size_t>(r));
        return true;
    }
    bool write_all(std::string_view data) {
        // SSL_write writes to the socket without MSG_NOSIGNAL, so the guard covers the TLS branch
        // against a client that has gone.
        core_base::sigpipe::Guard guard;
        while (!data.empty()) {
            long w;
            if (ssl) {
                int r = SSL_write(ssl, data.data(), static_cast<int>(data.size()));
                w = r > 0 ? r : -1;
            } else {
                ssize_t r = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
                w = r > 0 ? r : -1;
            }
            if (w <= 0)
                return false;
            data.remove_prefix(static_cast<std::size_t>(w));
        }
        return true;
    }
    // Exactly n bytes from the stream.
    bool take(std::size_t n, std::string& out, int timeout_ms = -1) {
        // The timeout counts for each read, not for the whole, so a slow sender can take longer in
        // total. Whatever arrives beyond n bytes stays in `buf` for the next call.
        while (buf.size() < n)
            if (!fill(timeout_ms))
                return false;
        out = buf.substr(0, n);
        buf.erase(0, n);
        return true;
    }
};

// Turns frames into bytes and back on a connection it only borrows, so it must not outlive the
// Conn. It sends the opcode, fin and mask bits as the test gives them, without checking that they
// make sense together.
class ServerWebSocket : public WebSocket {
public:
    explicit ServerWebSocket(Conn& c) : c_(c) {}
    bool send_frame(const Frame& f) override {
        std::string out;
        // The top bit marks the last fragment and the low four hold the opcode: a whole text frame
        // (opcode 1) starts with 0x81.
        out.push_back(static_cast<char>((f.fin ? 0x80 : 0) | (f.opcode & 0x0F)));
        std::size_t n = f.payload.size();
        unsigned char mask_bit = f.masked ? 0x80 : 0;
        // The length takes the shortest of three forms, high byte first: 125 fits in the second
        // byte itself, 300 becomes 126 then 0x01 0x2C, and 70000 becomes 127 then eight bytes.
        if (n < 126) {
            out.push_back(static_cast<char>(mask_bit | n));
        } else if (n < 65536) {
            out.push_back(static_cast<char>(mask_bit | 126));
            out.push_back(static_cast<char>(n >> 8));
            out.push_back(static_cast<char>(n & 0xFF));
        } else {
            out.push_back(static_cast<char>(mask_bit | 127));
            for (int i = 7; i >= 0; --i)
                out.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
        }
        std::string payload = f.payload;
        if (f.masked) {
            // A fixed key is enough for a test: the receiver gets it in the frame and undoes the
            // mask with the same XOR.
            const char key[4] = {0x11, 0x22, 0x33, 0x44};
            out.append(key, 4);
            for (std::size_t i = 0; i < payload.size(); ++i)
                payload[i] ^= key[i % 4];
        }
        out += payload;
        return c_.write_all(out);
    }
    bool send_raw(std::string_view bytes) override { return c_.write_all(bytes); }
    std::optional<Frame> recv(std::chrono::milliseconds timeout) override {
        // Given to each read of the frame in turn. No value comes back on a timeout as well as on
        // a closed connection.
        int ms = static_cast<int>(timeout.count());
        std::string head;
        if (!c_.take(2, head, ms))
            return std::nullopt;
        Frame f;
        auto b0 = static_cast<unsigned char>(head[0]), b1 = static_cast<unsigned char>(head[1]);
        f.fin = (b0 & 0x80) != 0;
        f.opcode = b0 & 0x0F;
        f.masked = (b1 & 0x80) != 0;
        // The low seven bits are the length itself up to 125; 126 and 127 say that the real one
        // follows in two or eight bytes.
        std::uint64_t n = b1 & 0x7F;
        std::string ext;
        if (n == 126) {
            if (!c_.take(2, ext, ms))
                return std::nullopt;
            n = core_base::bytes::be16(ext, 0);
        } else if (n == 127) {
            if (!c_.take(8, ext, ms))
                return std::nullopt;
            n = core_base::bytes::be64(ext, 0);
        }
        std::string key;
        if (f.masked && !c_.take(4, key, ms))
            return std::nullopt;
        if (!c_.take(static_cast<std::size_t>(n), f.payload, ms))
            return std::nullopt;
        // Frames without a mask are accepted too; `masked` tells the test which kind came.
        if (f.masked)
            for (std::size_t i = 0; i < f.payload.size(); ++i)
                f.payload[i] ^= key[i % 4];
        return f;
    }
    // Ends the stream without a close frame, as a lost connection would. The descriptor itself is
    // still closed by Conn.
    void drop() override { ::shutdown(c_.fd, SHUT_RDWR); }

private:
    Conn& c_;
};

struct Route {
    std::string method, path;
    HttpHandler handler;
};
struct WsRoute {
    std::string path;
    WsHandler session;
    WsGate gate;
};

} // namespace

// The payload is the code in two bytes, high one first, then the reason: 1000 is sent as 0x03
// 0xE8. It only sends the frame (opcode 8) and does not wait for the client's own.
bool WebSocket::close(std::uint16_t code, std::string_view reason) {
    std::string p;
    p.push_back(static_cast<char>(code >> 8));
    p.push_back(static_cast<char>(code & 0xFF));
    p += reason;
    return send_frame({true, 8, false, p});
}

// Names compare without regard to case, and the first of several equal headers wins.
std::optional<std::string> Request::header(std::string_view name) const {
    std::string want = core_base::text::ascii_lower(name);
    for (const auto& h : headers)
        if (core_base::text::ascii_lower(h.name) == want)
            return h.value;
    return std::nullopt;
}

Response Response::text(int status, std::string body) {
    return Response{status, {{"content-type", "text/plain; charset=utf-8"}}, std::move(body)};
}
Response Response::json(int status, std::string body) {
    return Response{status, {{"content-type", "application/json"}}, std::move(body)};
}
Response Response::redirect(int status, std::string location) {
    return Response{status, {{"location", std::move(location)}}, {}};
}
// Status, headers and body stay as they were; only the way they are sent changes.
Response Response::dripping(Response answer, std::chrono::milliseconds every) {
    answer.mode = Mode::Drip;
    answer.drip = every;
    return answer;
}
Response Response::streamed(int status, std::vector<Header> headers,
                            std::function<void(BodyStream&)> body) {
    Response r;
    r.status = status;
    r.headers = std::move(headers);
    r.mode = Mode::Stream;
    r.stream = std::move(body);
    return r;
}

Response Response::never() {
    Response r;
    r.mode = Mode::NeverAnswer;
    return r;
}

// Held by shared pointer by the Server, the acceptor and every worker. The listening socket, port
// and TLS context are set before the acceptor starts and are read without the lock; the
// containers, fallback and counter need `mu`.
struct Server::State {
    int listen_fd = -1;
    std::uint16_t port = 0;
    SSL_CTX* ctx = nullptr;
    std::thread acceptor;
    std::atomic<bool> stopping{false};
    std::atomic<bool> silent{false};

    mutable std::mutex mu;
    // Serves two kinds of waiters: tests waiting for requests, and workers that wait for the stop.
    mutable std::condition_variable cv;
    std::vector<Route> routes;
    std::vector<WsRoute> ws_routes;
    HttpHandler fallback;
    std::vector<Request> log;
    std::vector<std::thread> workers;
    // Workers whose connection is over, to be joined at the next accept: a
    // thread never joined keeps its stack, and a long run opens thousands.
    std::vector<std::thread::id> finished;
    // Lets stop() shut down connections whose workers are blocked in a read.
    std::vector<int> open_fds;
    std::size_t accepted = 0;

    void accept_loop(const std::shared_ptr<State>& self);
    void serve(int fd);
    bool read_request(Conn& c, Request& req);
    void answer(Conn& c, const Request& req, const Response& r);
    void upgrade(Conn& c, const Request& req, const WsRoute& route);
};

namespace detail {

std::pair<int, std::uint16_t> listen_loopback(std::uint16_t port, const char* what) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Lets a port be bound again while old connections on it linger in TIME_WAIT, as the relay
    // does when it takes its own port back.
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    // With port 0 the kernel picks a free port at bind, and getsockname() tells which.
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 64) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(fd);
        throw std::runtime_error(what);
    }
    return {fd, ntohs(a.sin_port)};
}

} // namespace detail

Server::Server(Options options) : s_(std::make_shared<State>()) {
    // Listening starts before the thread does, so a client may connect as soon as the constructor
    // returns: the kernel queues it until the acceptor gets there.
    std::tie(s_->listen_fd, s_->port) = detail::listen_loopback(options.port, "test server cannot listen");
    if (options.tls) {
        s_->ctx = SSL_CTX_new(TLS_server_method());
        BIO* cb = BIO_new_mem_buf(options.tls->cert_pem.data(),
                                  static_cast<int>(options.tls->cert_pem.size()));
        X509* cert = PEM_read_bio_X509(cb, nullptr, nullptr, nullptr);
        BIO_free(cb);
        BIO* kb = BIO_new_mem_buf(options.tls->key_pem.data(),
                                  static_cast<int>(options.tls->key_pem.size()));
        EVP_PKEY* key = PEM_read_bio_PrivateKey(kb, nullptr, nullptr, nullptr);
        BIO_free(kb);
        if (!cert || !key || SSL_CTX_use_certificate(s_->ctx, cert) != 1 ||
            SSL_CTX_use_PrivateKey(s_->ctx, key) != 1)
            throw std::runtime_error("test server cannot use its identity");
        // The context holds its own references to both, so the local ones are given up.
        X509_free(cert);
        EVP_PKEY_free(key);
    }
    auto self = s_;
    s_->acceptor = std::thread([self] { self->accept_loop(self); });
}

Server::Server() : Server(Options{}) {}

Server::~Server() {
    stop();
}

void Server::stop() {
    // The exchange lets only the first call do the work, so the destructor may follow an explicit
    // stop(). It must not be called from a handler: the worker would have to join itself.
    if (!s_ || s_->stopping.exchange(true))
        return;
    ::shutdown(s_->listen_fd, SHUT_RDWR);
    // Joined before the workers are collected, so that none can be added afterwards.
    if (s_->acceptor.joinable())
        s_->acceptor.join();
    std::vector<std::thread> workers;
    {
        // Taking the lock after `stopping` was set also matters for the waiters: one that holds it
        // has either yet to see the flag or is already asleep by the time of the notify below, so
        // none misses the stop.
        std::lock_guard lock(s_->mu);
        for (int fd : s_->open_fds)
            ::shutdown(fd, SHUT_RDWR);
        workers.swap(s_->workers);
    }
    s_->cv.notify_all();
    // Joined without the lock, since each worker takes it at its end. Only then can the listener
    // and the TLS context go, as no thread uses them any more.
    for (auto& t : workers)
        t.join();
    ::close(s_->listen_fd);
    if (s_->ctx)
        SSL_CTX_free(s_->ctx);
    s_->ctx = nullptr;
}

void Server::on(std::string method, std::string path, HttpHandler handler) {
    std::lock_guard lock(s_->mu);
    for (auto& r : s_->routes)
        if (r.method == method && r.path == path) {
            // A second registration replaces the handler in place and keeps the route's position,
            // which counts because the first match wins.
            r.handler = std::move(handler);
            return;
        }
    s_->routes.push_back({std::move(method), std::move(path), std::move(handler)});
}
void Server::off(const std::string& method, const std::string& path) {
    std::lock_guard lock(s_->mu);
    std::erase_if(s_->routes, [&](const Route& r) { return r.method == method && r.path == path; });
}
void Server::otherwise(HttpHandler handler) {
    std::lock_guard lock(s_->mu);
    // Used when no route matches; without one the answer is an empty 404.
    s_->fallback = std::move(handler);
}
void Server::on_websocket(std::string path, WsHandler session, WsGate gate) {
    std::lock_guard lock(s_->mu);
    // Paths are not made unique here: the lookup runs through the whole list, so the latest entry
    // for a path is the one used.
    s_->ws_routes.push_back({std::move(path), std::move(session), std::move(gate)});
}
std::uint16_t Server::port() const {
    return s_->port;
}
std::string Server::base_url() const {
    return (s_->ctx ? "https://localhost:" : "http://127.0.0.1:") + std::to_string(s_->port);
}
std::vector<Request> Server::requests() const {
    std::lock_guard lock(s_->mu);
    return s_->log;
}
void Server::fall_silent(bool silent) {
    // Applies to requests looked up from now on. One already held back stays unanswered until the
    // server stops, even if the silence is lifted, and WebSocket upgrades are not affected.
    s_->silent = silent;
}

void Server::clear_requests() {
    std::lock_guard lock(s_->mu);
    // wait_requests() looks at the log's size, so its count starts again from zero here.
    s_->log.clear();
}
std::size_t Server::connections() const {
    std::lock_guard lock(s_->mu);
    return s_->accepted;
}
bool Server::wait_requests(std::size_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(s_->mu);
    // Returns true at once if enough requests are in the log already, and false when the time runs
    // out.
    return s_->cv.wait_for(lock, timeout, [&] { return s_->log.size() >= n; });
}

void Server::State::accept_loop(const std::shared_ptr<State>& self) {
    for (;;) {
        int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (stopping)
                return;
            // An interrupted call or a client that gave up before it was accepted does not end the
            // loop; other errors do.
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        std::vector<std::thread> done;
        {
            std::lock_guard lock(mu);
            // A connection that arrives just as the server stops is closed here instead of getting
            // a worker.
            if (stopping) {
                ::close(fd);
                return;
            }
            ++accepted;
            open_fds.push_back(fd);
            // Moves each worker whose id is in `finished` over to `done`, to be joined once the
            // lock is released.
            for (auto it = workers.begin(); !finished.empty() && it != workers.end();) {
                auto at = std::find(finished.begin(), finished.end(), it->get_id());
                if (at == finished.end()) {
                    ++it;
                    continue;
                }
                // The id goes too, because the system may give it to a later thread, which would
                // then seem finished while it runs.
                finished.erase(at);
                done.push_back(std::move(*it));
                it = workers.erase(it);
            }
            // Started under the lock, so the worker cannot report itself finished before it stands
            // in `workers`.
            workers.emplace_back([self, fd] { self->serve(fd); });
        }
        // They only return from here on, and never take the lock again.
        for (auto& t : done)
            t.join();
    }
}

// Takes exactly one request out of the buffer; what follows it stays for the next call. False
// means the client left or the request line is malformed, and the connection then ends without an
// answer.
bool Server::State::read_request(Conn& c, Request& req) {
    std::size_t end;
    while ((end = c.buf.find("\r\n\r\n")) == std::string::npos)
        if (!c.fill())
            return false;
    std::string head = c.buf.substr(0, end);
    c.buf.erase(0, end + 4);
    std::size_t line_end = head.find("\r\n");
    std::string line = head.substr(0, line_end);
    // Cuts at the first and last space: "GET /a?b=1 HTTP/1.1" gives the method "GET" and the
    // target "/a?b=1", split below into the path "/a" and the query "b=1". A line with fewer than
    // two spaces is turned down.
    std::size_t sp1 = line.find(' '), sp2 = line.rfind(' ');
    if (sp1 == std::string::npos || sp2 == sp1)
        return false;
    req.method = line.substr(0, sp1);
    req.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    std::size_t q = req.target.find('?');
    req.path = req.target.substr(0, q);
    req.query = q == std::string::npos ? "" : req.target.substr(q + 1);
    // With no header lines there is no line break in `head`, and the loop below is skipped.
    std::size_t pos = line_end == std::string::npos ? head.size() : line_end + 2;
    while (pos < head.size()) {
        std::size_t e = head.find("\r\n", pos);
        if (e == std::string::npos)
            e = head.size();
        std::string h = head.substr(pos, e - pos);
        std::size_t colon = h.find(':');
        if (colon != std::string::npos) {
            std::string value = h.substr(colon + 1);
            // A value of blanks alone finds no other character, so everything is erased and it
            // becomes empty.
            value.erase(0, value.find_first_not_of(" \t"));
            req.headers.push_back({h.substr(0, colon), value});
        }
        pos = e + 2;
    }
    // A client that sent this header may hold its body back until it hears 100, so the reply must
    // go out before the body is read.
    if (auto expect = req.header("expect");
        expect && core_base::text::ascii_lower(*expect) == "100-continue")
        c.write_all("HTTP/1.1 100 Continue\r\n\r\n");
    if (auto cl = req.header("content-length")) {
        std::size_t n = std::stoull(*cl);
        if (!c.take(n, req.body))
            return false;
    } else if (auto te = req.header("transfer-encoding");
               te && core_base::text::ascii_lower(*te) == "chunked") {
        for (;;) {
            std::size_t e;
            while ((e = c.buf.find("\r\n")) == std::string::npos)
                if (!c.fill())
                    return false;
            // Sizes are hexadecimal: "1a" means 26 bytes. The conversion stops at the first other
            // character, so an extension after a semicolon is ignored.
            std::size_t n = std::stoull(c.buf.substr(0, e), nullptr, 16);
            c.buf.erase(0, e + 2);
            std::string part;
            // The two extra bytes are the line break after the chunk's data. The closing chunk of
            // size 0 has one as well, so it is taken before the loop ends.
            if (!c.take(n + 2, part))
                return false;
            if (n == 0)
                break;
            req.body += part.substr(0, n);
        }
    }
    return true;
}

void Server::State::answer(Conn& c, const Request& req, const Response& r) {
    using Mode = Response::Mode;
    if (r.mode == Mode::Drop)
        return;
    if (r.mode == Mode::NeverAnswer) {
        // Keeps the connection open without a byte sent until the server stops, so the client's
        // own timeout is what ends its wait.
        std::unique_lock lock(mu);
        cv.wait(lock, [&] { return stopping.load(); });
        return;
    }
    std::string out = "HTTP/1.1 " + std::to_string(r.status) + " " + reason_of(r.status) + "\r\n";
    bool has_length = false;
    for (const auto& h : r.headers) {
        out += h.name + ": " + h.value + "\r\n";
        // A handler that sets its own length keeps it, even one that does not match the body.
        if (core_base::text::ascii_lower(h.name) == "content-length")
            has_length = true;
    }
    if (r.mode == Mode::Stream) {
        // No length is added, so the end of the connection marks the end of the body.
        out += "connection: close\r\n\r\n";
        if (!c.write_all(out) || !r.stream)
            return;
        struct Writer final : BodyStream {
            Conn& c;
            State& s;
            Writer(Conn& conn, State& state) : c(conn), s(state) {}
            bool send(std::string_view bytes) override { return c.write_all(bytes); }
            // True when the whole pause has passed, false as soon as the server stops, which tells
            // the body's function to give up.
            bool pause(std::chrono::milliseconds wait) override {
                std::unique_lock lock(s.mu);
                return !s.cv.wait_for(lock, wait, [&] { return s.stopping.load(); });
            }
        } writer(c, *this);
        r.stream(writer);
        return;
    }
    if (!has_length && req.method != "HEAD")
        out += "content-length: " + std::to_string(r.body.size()) + "\r\n";
    out += "\r\n";
    if (r.mode == Mode::Drip) {
        out += r.body;
        // The status line and headers drip as well as the body: 200 bytes at 10 ms each take about
        // two seconds. The wait ends early when the server stops.
        for (char byte : out) {
            if (!c.write_all(std::string_view(&byte, 1)))
                return;
            std::unique_lock lock(mu);
            if (cv.wait_for(lock, r.drip, [&] { return stopping.load(); }))
                return;
        }
        return;
    }
    // The headers above already announced the full length, unless the handler set another, and
    // only half follows: 5 bytes of 10. The client then sees the stream end early, or in the
    // stalling mode wait for the rest until the server stops.
    if (r.mode == Mode::CloseMidBody || r.mode == Mode::StallMidBody) {
        out += r.body.substr(0, r.body.size() / 2);
        c.write_all(out);
        if (r.mode == Mode::StallMidBody) {
            std::unique_lock lock(mu);
            cv.wait(lock, [&] { return stopping.load(); });
        }
        return;
    }
    out += r.body;
    c.write_all(out);
}

void Server::State::upgrade(Conn& c, const Request& req, const WsRoute& route) {
    // The gate is asked before the handshake is checked, and its refusal goes out as an ordinary
    // HTTP answer.
    if (route.gate) {
        if (auto refusal = route.gate(req)) {
            answer(c, req, *refusal);
            return;
        }
    }
    auto key = req.header("sec-websocket-key");
    auto connection = req.header("connection");
    // Connection may be a list such as "keep-alive, Upgrade", so it is searched rather than
    // compared. The key is 16 bytes in base64, which makes 24 characters.
    bool ok = req.method == "GET" &&
              core_base::text::ascii_lower(req.header("upgrade").value_or("")) == "websocket" &&
              connection &&
              core_base::text::ascii_lower(*connection).find("upgrade") != std::string::npos &&
              req.header("sec-websocket-version").value_or("") == "13" && key && key->size() == 24;
    if (!ok) {
        answer(c, req, Response::text(400, "bad handshake"));
        return;
    }
    // The WebSocket protocol fixes this text: the SHA-1 of the client's key and the text, in
    // base64, proves to the client that its handshake was understood.
    std::string src = *key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(src.data()), src.size(), digest);
    c.write_all("HTTP/1.1 101 Switching Protocols\r\nupgrade: websocket\r\nconnection: Upgrade\r\n"
                "sec-websocket-accept: " +
                core_base::text::base64(
                    std::string_view(reinterpret_cast<const char*>(digest), sizeof digest)) +
                "\r\n\r\n");
    // Built on the same Conn, so frames the client sent right behind its handshake are still found
    // in the buffer. The session runs on this worker, and the connection ends when it returns.
    ServerWebSocket ws(c);
    route.session(req, ws);
}

void Server::State::serve(int fd) {
    Conn c;
    c.fd = fd;
    // Without Nagle's delay small writes leave at once, which the dripped answers rely on for
    // their pace.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (ctx) {
        c.ssl = SSL_new(ctx);
        SSL_set_fd(c.ssl, fd);
        core_base::sigpipe::Guard guard;
        // A client that rejects the certificate ends up here, so it counts as a connection but
        // leaves no request in the log. The error queue belongs to the thread and is emptied
        // before the worker leaves.
        if (SSL_accept(c.ssl) != 1) {
            ERR_clear_error();
            goto done;
        }
    }
    for (;;) {
        Request req;
        if (!read_request(c, req))
            break;
        HttpHandler handler;
        const WsRoute* ws = nullptr;
        WsRoute ws_copy;
        {
            std::lock_guard lock(mu);
            // Logged before the handler runs, so a test woken by wait_requests() may find the
            // request there while its answer is still to come.
            log.push_back(req);
            for (const auto& r : ws_routes)
                if (r.path == req.path && req.header("upgrade")) {
                    // Route and handler are copied out, so that they can run without the lock: a
                    // handler may then change routes or read the log, and a route replaced
                    // meanwhile stays valid for this request.
                    ws_copy = r;
                    ws = &ws_copy;
                }
            if (!ws) {
                // "*" stands for any method. The first match wins, so an earlier "*" route hides a
                // later one for the same path.
                for (const auto& r : routes)
                    if ((r.method == "*" || r.method == req.method) && r.path == req.path) {
                        handler = r.handler;
                        break;
                    }
                if (!handler)
                    handler = fallback;
            }
        }
        cv.notify_all();
        if (ws) {
            upgrade(c, req, *ws);
            break;
        }
        // A silent server takes the request and never answers it.
        Response r = silent ? Response::never() : handler ? handler(req) : Response::text(404, "");
        answer(c, req, r);
        // The other modes leave the stream without a clean end to the answer, so no further
        // request can follow on it.
        if (r.mode != Response::Mode::Normal)
            break;
        if (core_base::text::ascii_lower(req.header("connection").value_or("")) == "close")
            break;
    }
done:
    if (c.ssl) {
        // SSL_shutdown writes a closing alert, perhaps to a client that has already gone.
        core_base::sigpipe::Guard guard;
        SSL_shutdown(c.ssl);
    }
    // `c` was declared first and so is destroyed last: the descriptor leaves `open_fds` before it
    // is closed, and stop() cannot shut down an unrelated socket that got the same number.
    std::lock_guard lock(mu);
    open_fds.erase(std::remove(open_fds.begin(), open_fds.end(), fd), open_fds.end());
    finished.push_back(std::this_thread::get_id());
}

} // namespace test_peer
