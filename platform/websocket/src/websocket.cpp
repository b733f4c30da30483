/*
 * Turns an Opening into a live WebSocket connection and then moves frames over it. dial checks the
 * opening, connects, runs TLS where asked, exchanges the HTTP upgrade and hands the socket to a
 * Connection inside an Impl. From then on bytes flow one way: read_some appends them to `in`,
 * parse_frame cuts frames off its front, and Impl::read joins fragments into `message` and answers
 * pings and closes. That state outlives a call, so a read that times out or is woken halfway is
 * resumed by the next one. Outgoing frames pass through send_frame and write_all.
 */
#include "websocket/websocket.hpp"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cstring>
#include <optional>

#include "core_base/bytes.hpp"
#include "core_base/sigpipe.hpp"
#include "core_base/text.hpp"
#include "http/client.hpp"
#include "http/url.hpp"
#include "core_base/system_error.hpp"

namespace websocket {

namespace {

using Clock = std::chrono::steady_clock;

// Left unscoped so that the values compare directly with the int taken from a frame's first byte.
// Inside this namespace a bare Text or Close is the opcode, while the message kinds need Kind::
// before them. Values from 8 up are control frames, which may arrive between the fragments of a
// message.
enum Opcode : int { Continuation = 0, Text = 1, Binary = 2, Close = 8, Ping = 9, Pong = 10 };

// Applies one limit to both directions. It is split into whole seconds and the remaining
// microseconds: 15'000 ms becomes 15 s and 0 us, 120 ms becomes 0 s and 120'000 us. A limit of 0
// would mean no time-out at all to the socket.
void set_timeouts(int fd, std::chrono::milliseconds limit) {
    timeval tv{};
    tv.tv_sec = static_cast<long>(limit.count() / 1000);
    tv.tv_usec = static_cast<long>(limit.count() % 1000) * 1000;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// Puts the certificate's verdict first, since that is the usual reason a handshake fails, and then
// whatever OpenSSL queued on this thread, joined by "; ".
std::string tls_error_text(SSL* ssl) {
    std::string out;
    long verify = SSL_get_verify_result(ssl);
    if (verify != X509_V_OK)
        out = std::string("certificate verify failed: ") + X509_verify_cert_error_string(verify);
    unsigned long e;
    // ERR_get_error removes what it returns, so the loop ends and leaves the thread's queue empty.
    while ((e = ERR_get_error()) != 0) {
        char buf[256];
        ERR_error_string_n(e, buf, sizeof buf);
        if (!out.empty())
            out += "; ";
        out += buf;
    }
    // Both sources can be empty, for instance when the peer just drops the connection, and the
    // caller still needs a text to report.
    return out.empty() ? "TLS handshake failed" : out;
}

} // namespace

// The views point at string literals, so they stay valid for good. Broken leaves the switch and
// shares the last return with any value outside the enum; without a default label the compiler can
// warn when a new enumerator is not handled.
std::string_view name(Error e) {
    switch (e) {
    case Error::BadAddress:
        return "bad address";
    case Error::BadHeader:
        return "bad header";
    case Error::Unreachable:
        return "unreachable";
    case Error::Tls:
        return "TLS failed";
    case Error::Refused:
        return "upgrade refused";
    case Error::TimedOut:
        return "timed out";
    case Error::Broken:
        break;
    }
    return "connection broken";
}

// Owns the descriptor and the TLS session and holds the parsing state between reads. There is no
// lock in it, and read sends pongs and closes itself, so calls on one connection must not overlap.
struct Connection::Impl {
    int fd = -1;
    SSL* ssl = nullptr;
    std::shared_ptr<const http::Tls> tls; // kept alive with the session
    DialLimits limits;
    std::string in;          // bytes read and not yet parsed
    std::string message;     // fragments of the message in progress
    // Stays set while an oversized message is being skipped, although `message` is empty then: it
    // is what tells a continuation that is due from one that comes out of turn.
    int message_opcode = -1; // opcode of the message in progress, -1 when none
    // An oversized message being passed over (skip_unfit): the bytes of
    // its current frame still to let go, and whether that frame is its last.
    bool skipping = false;
    std::uint64_t skip_left = 0;
    bool skip_ends = false;
    bool close_sent = false;

    // The session goes first because it still refers to the descriptor. SSL_set_fd does not hand
    // over ownership, so the descriptor needs its own close. Any early return in dial after the
    // connect also cleans up through here.
    ~Impl() {
        if (ssl)
            SSL_free(ssl);
        if (fd >= 0)
            ::close(fd);
    }

    // TimedOut means no bytes this time and the connection still usable; Closed covers both the
    // orderly end and every other failure.
    enum class Io { Data, TimedOut, Closed };
    Io read_some() {
        char buf[16384];
        if (ssl) {
            ERR_clear_error();
            // A stale errno must not turn the end of the stream into a time-out.
            errno = 0;
            int r = SSL_read(ssl, buf, sizeof buf);
            if (r > 0) {
                in.append(buf, static_cast<std::size_t>(r));
                return Io::Data;
            }
            // WANT_READ and WANT_WRITE appear when the socket's time-out strikes inside a record.
            // OpenSSL keeps the partial record, so a later call can go on with it.
            int e = SSL_get_error(ssl, r);
            if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE ||
                (e == SSL_ERROR_SYSCALL && r < 0 &&
                 (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)))
                return Io::TimedOut;
            return Io::Closed;
        }
        ssize_t r = ::recv(fd, buf, sizeof buf, 0);
        if (r > 0) {
            in.append(buf, static_cast<std::size_t>(r));
            return Io::Data;
        }
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return Io::TimedOut;
        return Io::Closed;
    }

    // Waits until the socket has something to read (data, its end or an
    // error), the deadline passes or `wake` is readable. The wait is one
    // poll, however long: an idle connection costs no wake-ups.
    enum class Ready { Socket, TimedOut, Woken };
    Ready wait_readable(std::optional<Clock::time_point> deadline, int wake) {
        // Bytes OpenSSL has already decrypted are no longer in the socket, so poll would not
        // report them and the read could sleep on data that is there.
        if (ssl && SSL_pending(ssl) > 0)
            return Ready::Socket;
        pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
        const nfds_t count = wake >= 0 ? 2 : 1;
        for (;;) {
            int timeout = -1;
            if (deadline) {
                // Rounded up, so that 0.4 ms left waits 1 ms; rounded down it would be 0, and the
                // loop would spin until the deadline. The cap keeps a very long wait within int,
                // and once it runs out the loop simply polls again.
                auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
                if (left.count() <= 0)
                    return Ready::TimedOut;
                timeout = static_cast<int>(std::min<long long>(left.count(), 1 << 30));
            }
            int r = ::poll(fds, count, timeout);
            if (r < 0 && errno == EINTR)
                continue;
            if (r == 0)
                continue; // the deadline is checked above
            // The socket is looked at before `wake`, so when both are readable the incoming bytes
            // are taken first. A `wake` left unread is still readable at the next poll and is
            // reported then.
            if (r < 0 || fds[0].revents != 0)
                return Ready::Socket; // the read says what it was
            return Ready::Woken;
        }
    }

    // Loops because a send may take only part of the data. False means the rest was not sent,
    // whether through an error or the send time-out, and part of a frame may already be out.
    bool write_all(std::string_view data) {
        // The plain branch passes MSG_NOSIGNAL, but SSL_write has no such flag, and writing to a
        // closed socket would otherwise raise SIGPIPE.
        core_base::sigpipe::Guard guard;
        while (!data.empty()) {
            long n;
            if (ssl) {
                ERR_clear_error();
                int r = SSL_write(ssl, data.data(), static_cast<int>(data.size()));
                n = r > 0 ? r : -1;
            } else {
                ssize_t r = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
                if (r < 0 && errno == EINTR)
                    continue;
                n = r > 0 ? r : -1;
            }
            if (n <= 0)
                return false;
            data.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }

    // Client frames are always masked with a fresh key.
    bool send_frame(int opcode, std::string_view payload) {
        // Header, key and payload are built in one buffer, so the masking works on a copy and the
        // caller's text stays as it was. Every frame goes out whole, with the final bit 0x80 set;
        // nothing is fragmented on sending.
        std::string out;
        out.push_back(static_cast<char>(0x80 | opcode));
        std::size_t n = payload.size();
        // The shortest of three length forms is used, each with the mask bit 0x80 in the second
        // byte. A payload of 5 gives 0x85; 300 gives 126 and then 0x01 0x2C; 70000 gives 127 and
        // then eight bytes ending in 0x01 0x11 0x70.
        if (n < 126) {
            out.push_back(static_cast<char>(0x80 | n));
        } else if (n < 65536) {
            out.push_back(static_cast<char>(0x80 | 126));
            out.push_back(static_cast<char>(n >> 8));
            out.push_back(static_cast<char>(n & 0xFF));
        } else {
            out.push_back(static_cast<char>(0x80 | 127));
            for (int i = 7; i >= 0; --i)
                out.push_back(static_cast<char>((static_cast<std::uint64_t>(n) >> (8 * i)) & 0xFF));
        }
        unsigned char key[4];
        RAND_bytes(key, sizeof key);
        out.append(reinterpret_cast<const char*>(key), 4);
        std::size_t start = out.size();
        out.append(payload);
        // The key repeats every four bytes, counted from the start of the payload and not of the
        // frame, so byte 5 is combined with key[1].
        for (std::size_t i = 0; i < n; ++i)
            out[start + i] = static_cast<char>(out[start + i] ^ key[i % 4]);
        return write_all(out);
    }

    struct Frame {
        bool fin;
        int opcode;
        std::string payload;
    };
    // Frame: a whole frame was taken out of `in`. Skip: only its header was, and read lets the
    // payload go. NeedMore: `in` is untouched, and the same header is parsed again once more bytes
    // are in. Error: the text says why, and the connection is to end.
    enum class Parse { Frame, Skip, NeedMore, Error };

    Parse parse_frame(Frame& f, std::string& error) {
        if (in.size() < 2)
            return Parse::NeedMore;
        auto b0 = static_cast<unsigned char>(in[0]), b1 = static_cast<unsigned char>(in[1]);
        // These bits have a meaning only under a negotiated extension, and dial puts no extension
        // header of its own into the request.
        if (b0 & 0x70)
            return error = "reserved bits set", Parse::Error;
        if (b1 & 0x80)
            return error = "a masked frame from the server", Parse::Error;
        f.fin = (b0 & 0x80) != 0;
        f.opcode = b0 & 0x0F;
        // The low seven bits are the length itself up to 125; 126 and 127 announce a 16-bit or
        // 64-bit big-endian length after them. The bytes 0x82 0x7E 0x07 0xD0 are a whole binary
        // frame of 2000 bytes with a four-byte header.
        std::uint64_t len = b1 & 0x7F;
        std::size_t head = 2;
        if (len == 126) {
            if (in.size() < 4)
                return Parse::NeedMore;
            len = core_base::bytes::be16(in, 2);
            head = 4;
        } else if (len == 127) {
            if (in.size() < 10)
                return Parse::NeedMore;
            len = core_base::bytes::be64(in, 2);
            if (len >> 63)
                return error = "a frame length with its top bit set", Parse::Error;
            head = 10;
        }
        bool control = f.opcode >= 8;
        // The protocol allows control frames 125 bytes at most and no fragments. That is why they
        // can be handled between the fragments of a message without any joining.
        if (control && (!f.fin || len > 125))
            return error = "a fragmented or long control frame", Parse::Error;
        if (!control && f.opcode != Continuation && f.opcode != Text && f.opcode != Binary)
            return error = "an unknown opcode", Parse::Error;
        if (f.opcode >= 3 && f.opcode <= 7)
            return error = "an unknown opcode", Parse::Error;
        if (f.opcode > 10)
            return error = "an unknown opcode", Parse::Error;
        // The limit is for the joined message, not for one frame: with a limit of 1000, a second
        // fragment of 600 after a first of 600 is over. `skipping` is tested beside it below
        // because the later fragments of a dropped message may be small and would otherwise be
        // taken for its beginning.
        const bool over = len > limits.max_message || message.size() + len > limits.max_message;
        if (!control && limits.skip_unfit && (over || skipping)) {
            // Only a frame that may come now is let go: the first of a new
            // message, or one that continues the message in progress. The
            // others are the protocol's faults, found below.
            const bool in_turn = f.opcode == Continuation ? message_opcode >= 0 : message_opcode < 0;
            if (in_turn) {
                if (f.opcode != Continuation)
                    message_opcode = f.opcode;
                // Swapping with an empty string gives the memory back, where clear would usually
                // keep the capacity of the fragments gathered so far.
                std::string().swap(message);
                skipping = true;
                skip_left = len;
                skip_ends = f.fin;
                in.erase(0, head);
                return Parse::Skip;
            }
        }
        // Decided from the header alone and before the wait for the payload, so a frame that
        // announces a huge length is turned down without its bytes being gathered in `in`.
        if (over)
            return error = "a message larger than the limit", Parse::Error;
        if (in.size() < head + len)
            return Parse::NeedMore;
        f.payload = in.substr(head, static_cast<std::size_t>(len));
        in.erase(0, head + static_cast<std::size_t>(len));
        return Parse::Frame;
    }

    Message fail(std::uint16_t code, std::string why) {
        send_close(code);
        return {Kind::Error, std::move(why)};
    }

    // The code travels as two big-endian bytes, 1002 as 0x03 0xEA. The flag is set before the send
    // and the result is not looked at: a close is tried once, whether it answers the peer, reports
    // a fault or comes from the caller.
    void send_close(std::uint16_t code) {
        if (close_sent)
            return;
        close_sent = true;
        std::string p;
        p.push_back(static_cast<char>(code >> 8));
        p.push_back(static_cast<char>(code & 0xFF));
        send_frame(Close, p);
    }

    // Waits for more bytes: nothing once they came, else what the read gives.
    std::optional<Message> more(std::optional<Clock::time_point> deadline, int wake) {
        switch (wait_readable(deadline, wake)) {
        case Ready::TimedOut:
            return Message{Kind::TimedOut, {}};
        case Ready::Woken:
            return Message{Kind::Woken, {}};
        case Ready::Socket:
            break;
        }
        // A time-out here is a TLS record not yet whole: wait again.
        if (read_some() == Io::Closed)
            return Message{Kind::Error, "the connection ended"};
        return std::nullopt;
    }

    // Each round first lets go of bytes being skipped, then parses one frame, and waits only when
    // `in` holds no whole one. Frames already buffered are therefore returned without touching the
    // socket. With a limit of 0 the deadline has passed by the first wait, so only bytes already
    // received and buffered here or in the TLS session can yield a message.
    Message read(std::chrono::milliseconds limit, int wake) {
        std::optional<Clock::time_point> deadline;
        if (limit.count() >= 0)
            deadline = Clock::now() + limit;
        for (;;) {
            if (skipping) {
                // Drops what has arrived of the current payload and counts it off: with 2000 to go
                // and 500 in `in`, 1500 remain. Bytes after the payload belong to the next frame
                // and must stay.
                const auto gone = static_cast<std::size_t>(std::min<std::uint64_t>(skip_left, in.size()));
                in.erase(0, gone);
                skip_left -= gone;
                if (skip_left > 0) {
                    if (auto m = more(deadline, wake))
                        return std::move(*m);
                    continue;
                }
                // When more fragments follow, control falls through to parse the next header with
                // `skipping` still set. A ping between them is thus answered as usual, and Skipped
                // comes just once, after the last fragment.
                if (skip_ends) {
                    skipping = skip_ends = false;
                    message_opcode = -1;
                    return {Kind::Skipped, {}};
                }
            }
            Frame f;
            std::string error;
            switch (parse_frame(f, error)) {
            case Parse::Error: {
                // The close code hangs on the wording: "larger" in parse_frame's text selects 1009
                // (too big), anything else 1002 (protocol error). Rewording that text, or using
                // the word in another one, changes the code sent.
                bool too_big = error.find("larger") != std::string::npos;
                return fail(too_big ? 1009 : 1002, error);
            }
            case Parse::Skip:
                continue;
            case Parse::NeedMore:
                if (auto m = more(deadline, wake))
                    return std::move(*m);
                continue;
            case Parse::Frame:
                break;
            }
            // Control frames return at once and leave `message` and `message_opcode` alone, so the
            // next read carries on with the fragments.
            switch (f.opcode) {
            case Ping:
                if (!send_frame(Pong, f.payload))
                    return {Kind::Error, "the connection ended"};
                return {Kind::Ping, std::move(f.payload)};
            case Pong:
                return {Kind::Pong, std::move(f.payload)};
            case Close: {
                // The peer's code is echoed; a close with no code in it is answered with 1000. If
                // a close was already sent, send_close does nothing and the frame is only passed
                // to the caller.
                std::uint16_t code = 1000;
                if (f.payload.size() >= 2)
                    code = core_base::bytes::be16(f.payload, 0);
                send_close(code);
                return {Kind::Close, std::move(f.payload)};
            }
            case Continuation:
                if (message_opcode < 0)
                    return fail(1002, "a continuation without a message");
                message += f.payload;
                break;
            // Only Text and Binary get here, as parse_frame has refused the unknown opcodes.
            default:
                if (message_opcode >= 0)
                    return fail(1002, "a new message inside a fragmented one");
                message_opcode = f.opcode;
                message = std::move(f.payload);
                break;
            }
            if (!f.fin)
                continue;
            // The kind comes from the first frame's opcode, because the last frame of a fragmented
            // message is a Continuation.
            Kind kind = message_opcode == Text ? Kind::Text : Kind::Binary;
            std::string data = std::move(message);
            message.clear();
            message_opcode = -1;
            // Checked on the joined text, since a fragment may end in the middle of a multi-byte
            // character. The message state is already reset, so after Skipped the next read begins
            // afresh.
            if (kind == Kind::Text && !core_base::text::utf8_valid(data)) {
                if (limits.skip_unfit)
                    return {Kind::Skipped, {}};
                return fail(1007, "a text message that is not UTF-8");
            }
            return {kind, std::move(data)};
        }
    }
};

Connection::Connection(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Connection::~Connection() = default;
Connection::Message Connection::read() {
    return impl_->read(impl_->limits.read, -1);
}
Connection::Message Connection::read(std::chrono::milliseconds limit, int wake) {
    return impl_->read(limit, wake);
}
bool Connection::send_text(std::string_view text) {
    return impl_->send_frame(Text, text);
}
// Ends the traffic both ways but keeps the descriptor, which ~Impl releases; its number cannot be
// reused for another file while this object still holds it.
void Connection::close(std::uint16_t code) {
    impl_->send_close(code);
    core_base::sigpipe::Guard guard;
    if (impl_->ssl)
        SSL_shutdown(impl_->ssl);
    ::shutdown(impl_->fd, SHUT_RDWR);
}

core_base::Result<Opening, Failure> opening_request(const std::string& address) {
    auto parts = http::url::parse(address);
    if (!parts)
        return core_base::err(
            Failure{Error::BadAddress, "not an absolute address with a host: " + address});
    if (parts->scheme != "ws" && parts->scheme != "wss")
        return core_base::err(Failure{Error::BadAddress, "not a ws or wss address: " + address});
    Opening o;
    o.scheme = parts->scheme;
    o.host = parts->host;
    o.port = parts->port;
    o.target = parts->target;
    return o;
}

namespace {

// Tries the resolved addresses in order until one connects, and gives a blocking descriptor that
// the caller owns. When all fail, the error of the last one tried is reported.
core_base::Result<int, Failure> connect_tcp(const Opening& o, std::chrono::milliseconds limit) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    std::string port = std::to_string(o.port);
    int rc = ::getaddrinfo(o.host.c_str(), port.c_str(), &hints, &found);
    if (rc != 0)
        return core_base::err(
            Failure{Error::Unreachable, "cannot resolve " + o.host + ": " + gai_strerror(rc)});
    std::string last = "no address";
    int fd = -1;
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        // Non-blocking during the connect, so that connect returns with EINPROGRESS and the poll
        // below applies the limit in place of the system's own, much longer one.
        int s =
            ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (s < 0) {
            last = core_base::system_error_text(errno);
            continue;
        }
        int r = ::connect(s, a->ai_addr, a->ai_addrlen);
        if (r != 0 && errno == EINPROGRESS) {
            pollfd p{s, POLLOUT, 0};
            if (::poll(&p, 1, static_cast<int>(limit.count())) == 1) {
                // The socket also becomes ready when the connect has failed; SO_ERROR tells the
                // two apart. Its value is put into errno because the failure branch below reads
                // the reason from there.
                int err = 0;
                socklen_t len = sizeof err;
                ::getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len);
                r = err == 0 ? 0 : -1;
                errno = err;
            } else {
                errno = ETIMEDOUT;
            }
        }
        if (r == 0) {
            fd = s;
        } else {
            last = core_base::system_error_text(errno);
            ::close(s);
        }
    }
    ::freeaddrinfo(found);
    if (fd < 0)
        return core_base::err(Failure{Error::Unreachable, last});
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Blocking again by now: the time-outs dial sets on the socket have no effect on a
    // non-blocking one.
    return fd;
}

std::string host_header(const Opening& o) {
    // A colon in the host means an IPv6 address, whose brackets must come back to set it off from
    // the port. Host "::1" with port 8080 gives "[::1]:8080"; "host" on 443 gives "host" under wss
    // but "host:443" under ws.
    std::string h = o.host.find(':') != std::string::npos ? "[" + o.host + "]" : o.host;
    bool default_port = (o.scheme == "wss" && o.port == 443) || (o.scheme == "ws" && o.port == 80);
    return default_port ? h : h + ":" + std::to_string(o.port);
}

// Every text that goes into the upgrade request's lines; checked before any
// connection is made.
bool openable(const Opening& o) {
    // The test for an empty target comes first because the next one looks at its first character.
    return !o.target.empty() && o.target[0] == '/' && http::url::printable(o.target) &&
           http::url::printable(o.host);
}

} // namespace

core_base::Result<std::unique_ptr<Connection>, Failure> dial(const Opening& o, DialLimits limits,
                                                             std::shared_ptr<const http::Tls> tls) {
    if (o.host.empty())
        return core_base::err(Failure{Error::BadAddress, "no host"});
    if (!openable(o))
        return core_base::err(
            Failure{Error::BadAddress,
                    "the address holds a space or a control character; nothing was sent"});
    for (const auto& [name, value] : o.headers)
        if (!http::header_safe(name) || !http::header_safe(value))
            return core_base::err(Failure{Error::BadHeader, "a header value holds a line break"});
    if (o.scheme == "wss" && !tls)
        return core_base::err(Failure{Error::Tls, "no TLS set-up"});
    SEVO_TRY(int fd, connect_tcp(o, limits.connect));
    auto impl = std::make_unique<Connection::Impl>();
    impl->fd = fd;
    impl->limits = limits;
    // Frames are often small, and without this the kernel could hold one back until earlier data
    // is acknowledged.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Must come before SSL_connect, which blocks on this socket and has no limit of its own.
    set_timeouts(fd, limits.handshake);

    if (o.scheme == "wss") {
        impl->tls = std::move(tls);
        impl->ssl = impl->tls->new_session(o.host);
        if (!impl->ssl)
            return core_base::err(Failure{Error::Tls, "TLS session refused"});
        SSL_set_fd(impl->ssl, fd);
        ERR_clear_error();
        core_base::sigpipe::Guard guard;
        if (SSL_connect(impl->ssl) != 1)
            return core_base::err(Failure{Error::Tls, tls_error_text(impl->ssl)});
    }

    // Sixteen random bytes, 24 characters in base64. The text in `key` is needed again further
    // down to check the answer.
    unsigned char nonce[16];
    RAND_bytes(nonce, sizeof nonce);
    std::string key = core_base::text::base64(
        std::string_view(reinterpret_cast<const char*>(nonce), sizeof nonce));
    std::string request =
        "GET " + o.target + " HTTP/1.1\r\nHost: " + host_header(o) +
        "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key +
        "\r\nSec-WebSocket-Version: 13\r\n";
    for (const auto& [name, value] : o.headers)
        request += name + ": " + value + "\r\n";
    request += "\r\n";
    if (!impl->write_all(request))
        return core_base::err(Failure{Error::Broken, "the upgrade request could not be sent"});

    // The socket's time-out starts anew with every read, so a server sending a byte now and then
    // would never meet it; this deadline ends the loop all the same.
    const auto deadline = Clock::now() + limits.handshake;
    std::size_t end;
    while ((end = impl->in.find("\r\n\r\n")) == std::string::npos) {
        if (impl->in.size() > 16384)
            return core_base::err(Failure{Error::Broken, "an oversized upgrade answer"});
        if (Clock::now() >= deadline)
            return core_base::err(Failure{Error::TimedOut, "no upgrade answer in time"});
        auto io = impl->read_some();
        if (io == Connection::Impl::Io::Closed)
            return core_base::err(
                Failure{Error::Broken, "the connection ended during the upgrade"});
        if (io == Connection::Impl::Io::TimedOut)
            return core_base::err(Failure{Error::TimedOut, "no upgrade answer in time"});
    }
    std::string head = impl->in.substr(0, end);
    // The server may send its first frames right behind the answer. What follows the blank line
    // stays in `in`, where the first read finds it.
    impl->in.erase(0, end + 4);
    std::string status_line = head.substr(0, head.find("\r\n"));
    // In "HTTP/1.1 101 Switching Protocols" the code stands at positions 9 to 11, hence the least
    // length of 12. For another code, such as 403, the number goes into the failure; a line too
    // short or without digits there gives 0.
    if (status_line.size() < 12 || status_line.compare(9, 3, "101") != 0) {
        int status = 0;
        if (status_line.size() >= 12 &&
            std::from_chars(status_line.data() + 9, status_line.data() + 12, status).ec !=
                std::errc())
            status = 0;
        return core_base::err(Failure{Error::Refused,
                                      "the server refused the upgrade: " + status_line, status});
    }
    std::string upgrade, connection, accept;
    std::size_t pos = head.find("\r\n");
    // `pos` stands on the line break before each header, so the status line is passed over and
    // every line begins at pos + 2. The last line has no break after it, since `head` was cut
    // before the blank line. Of a repeated header the last value counts.
    while (pos != std::string::npos && pos < head.size()) {
        std::size_t next = head.find("\r\n", pos + 2);
        std::string line =
            head.substr(pos + 2, next == std::string::npos ? std::string::npos : next - pos - 2);
        std::size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::string name = core_base::text::ascii_lower(line.substr(0, colon));
            std::string value = line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(" \t"));
            while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
                value.pop_back();
            // Two values are lowered because they are compared without regard to case; the accept
            // value is base64, where case matters, and is kept as it came.
            if (name == "upgrade")
                upgrade = core_base::text::ascii_lower(value);
            else if (name == "connection")
                connection = core_base::text::ascii_lower(value);
            else if (name == "sec-websocket-accept")
                accept = value;
        }
        pos = next;
    }
    // The server proves it understood the upgrade by hashing the key's base64 text, not the raw
    // bytes, together with this constant from the protocol.
    std::string src = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(src.data()), src.size(), digest);
    // Connection may be a list, such as "keep-alive, Upgrade", so it is searched rather than
    // compared.
    if (upgrade != "websocket" || connection.find("upgrade") == std::string::npos ||
        accept != core_base::text::base64(
                      std::string_view(reinterpret_cast<const char*>(digest), sizeof digest)))
        return core_base::err(
            Failure{Error::Broken, "the upgrade answer does not confirm the handshake"});

    // From here the read limit replaces the handshake's, and as set_timeouts covers both
    // directions it also bounds a send that is stuck.
    set_timeouts(fd, limits.read);
    return std::make_unique<Connection>(std::move(impl));
}

} // namespace websocket
