// The IMAP connection: responses read within the time limits, commands sent
// with their literals, the connection secured and signed in, and what the
// server offers.
#include "core_mail/imap.hpp"

#include <algorithm>
#include <functional>
#include <future>
#include <iterator>
#include <limits>
#include <mutex>
#include <optional>
#include <shared_mutex>

#include "core_base/system_error.hpp"
#include "core_base/text.hpp"
#include "core_mail/imap_reader.hpp"
#include "core_mail/imap_text.hpp"
#include "http/tls_config.hpp"
#include "imap/connection.hpp"

namespace core_mail::imap {

namespace {

// A server could otherwise make one answer line or literal as large as memory.
constexpr std::size_t kLongestLine = 16u << 20;
constexpr std::uint64_t kLongestLiteral = 256u << 20;

// Read by every connection and listener, set by tests: a copy under a lock.
std::mutex& limits_mu() {
    static std::mutex mu;
    return mu;
}
TimeLimits& limits_in_force() {
    static TimeLimits l;
    return l;
}


// A command argument as a quoted string, or as a literal when it holds
// bytes beyond ASCII (a quoted string carries 7-bit text only, so 8-bit
// text must go as a literal). CR, LF and NUL could end the command early and smuggle
// in another one: they are refused before anything is written.
struct Arg {
    static core_base::Result<std::string, Error> of(std::string_view s, bool literal_plus, bool& sync_literal) {
        for (char c : s)
            if (c == '\r' || c == '\n' || c == '\0')
                return core_base::err(imap(Failure::invalid(c)));
        bool wide = std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
        if (!wide)
            return quote(s);
        if (!literal_plus)
            sync_literal = true;
        // Appended in place: GCC 12 at -O3 warns falsely about "{" + a
        // temporary.
        std::string literal = "{";
        literal += std::to_string(s.size());
        literal += literal_plus ? "+}\r\n" : "}\r\n";
        literal += s;
        return literal;
    }
};

} // namespace

Failure Failure::refused(const Response& r) {
    return {Kind::Refused, {}, "code: " + r.code.value_or("none") + ", info: " + (r.text.empty() ? "none" : r.text)};
}

Failure Failure::invalid(char c) {
    std::string shown = c == '\r' ? "\\r" : c == '\n' ? "\\n" : c == '\0' ? "\\0" : std::string(1, c);
    return {Kind::Invalid, {}, std::move(shown)};
}

Error imap(const Failure& failure) {
    switch (failure.kind) {
    case Failure::Kind::Io: return net(failure.io);
    case Failure::Kind::Refused: return Error::server(failure.text);
    case Failure::Kind::Lost: return Error::unreachable(kConnectionLost);
    case Failure::Kind::Parse: return Error::server("parse: " + failure.text);
    case Failure::Kind::Invalid: return Error::server("validate: invalid character in input: '" + failure.text + "'");
    case Failure::Kind::Append: return Error::server("could not append mail to mailbox");
    }
    return Error::server(failure.text);
}

Error net(const std::error_code& ec) { return Error::unreachable(core_base::system_error_text(ec)); }

TimeLimits limits() {
    std::lock_guard lock(limits_mu());
    return limits_in_force();
}
void testing::set_time_limits(const TimeLimits& l) {
    std::lock_guard lock(limits_mu());
    limits_in_force() = l;
}
void testing::resume_connections() { net::resume(); }

void testing::set_resolver(std::function<std::vector<std::string>(const std::string&)> resolver) {
    net::set_resolver(std::move(resolver));
}

Error Conn::io_error(const std::error_code& ec, bool silent) const {
    if (silent)
        return Error::unreachable(where() + " does not answer");
    // A stream that ends, or one reset after the server said goodbye, is a
    // connection lost.
    if (ec == asio::error::eof || ec == asio::ssl::error::stream_truncated ||
        (ec == asio::error::connection_reset && said_bye))
        return imap(Failure::lost());
    return net(ec);
}

Task<std::size_t> Conn::read_some(asio::mutable_buffer into, core_base::Result<void, Error>& failed) {
    std::chrono::steady_clock::duration wait = limits().silence;
    bool whole = false;
    if (due) {
        const auto left = *due - Clock::now();
        if (left <= Clock::duration::zero()) {
            broken = true;
            stream->close();
            failed = core_base::err(Error::unreachable("the command did not finish"));
            co_return 0;
        }
        if (left < wait) {
            wait = left;
            whole = true;
        }
    }
    std::error_code ec;
    bool silent = false;
    std::size_t n = co_await stream->read_within(into, wait, ec, silent);
    if (ec || silent) {
        broken = true;
        failed = core_base::err(silent && whole ? Error::unreachable("the command did not finish")
                                                : io_error(ec, silent));
        co_return 0;
    }
    co_return n;
}

Task<core_base::Result<std::string, Error>> Conn::line() {
    std::size_t searched = 0; // bytes past `used` known to hold no LF
    for (;;) {
        std::size_t lf = buf.find('\n', used + searched);
        if (lf != std::string::npos) {
            std::string out = buf.substr(used, lf + 1 - used);
            used = lf + 1;
            co_return out;
        }
        searched = buf.size() - used;
        if (searched > kLongestLine)
            co_return core_base::err(imap(Failure::parse("a line longer than 16 MiB")));
        char chunk[16384];
        core_base::Result<void, Error> read;
        std::size_t n = co_await read_some(asio::buffer(chunk), read);
        if (!read)
            co_return std::move(read).take_err();
        take_in(chunk, n);
    }
}

Task<core_base::Result<void, Error>> Conn::exactly(std::string& out, std::uint64_t n) {
    if (n > 0 && used < buf.size()) {
        std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(n, buf.size() - used));
        out.append(buf, used, take);
        used += take;
        n -= take;
    }
    // The rest is read straight into the end of `out`, so a long literal is
    // not copied again on its way. A read over TLS brings one record (16 KiB)
    // at most: the room to read into is made in steps that grow with what
    // came, each byte zeroed once (not a fresh 64 KiB for every record), and
    // a server that announces more than it sends is given no more room than
    // twice what it sent.
    const std::size_t start = out.size();
    std::size_t at = start;
    std::size_t room_end = start;
    while (n > 0) {
        if (at == room_end) {
            const std::uint64_t step = std::max<std::uint64_t>(65536, at - start);
            room_end = at + static_cast<std::size_t>(std::min<std::uint64_t>(n, step));
            out.resize(room_end);
        }
        core_base::Result<void, Error> read;
        std::size_t got = co_await read_some(asio::buffer(out.data() + at, room_end - at), read);
        at += got;
        n -= got;
        if (!read) {
            out.resize(at);
            co_return std::move(read).take_err();
        }
    }
    out.resize(at);
    co_return core_base::Ok{};
}

Task<core_base::Result<std::string, Error>> Conn::gather() {
    auto first = co_await line();
    if (!first)
        co_return std::move(first).take_err();
    std::string raw = std::move(*first);
    if (raw.size() >= 5 && raw.compare(0, 2, "* ") == 0 && core_base::text::ascii_iequal(raw.substr(2, 3), "BYE"))
        said_bye = true;
    std::uint64_t literals = 0;
    for (;;) {
        auto want = literal_wanted(raw);
        if (!want)
            break;
        literals += *want;
        if (*want > kLongestLiteral || literals > kLongestLiteral)
            co_return core_base::err(imap(Failure::parse("a literal longer than 256 MiB")));
        raw.reserve(raw.size() + static_cast<std::size_t>(*want) + 64);
        const std::size_t head = raw.size();
        auto got = co_await exactly(raw, *want);
        if (!got) {
            if (keep_cut && raw.size() > head) {
                CutShort cut{raw.substr(0, head), {}, *want};
                raw.erase(0, head);
                cut.got = std::move(raw);
                cut_short = std::move(cut);
            }
            co_return std::move(got).take_err();
        }
        auto more = co_await line();
        if (!more)
            co_return std::move(more).take_err();
        raw += *more;
    }
    co_return raw;
}

Task<core_base::Result<Response, Error>> Conn::next() { co_return co_await next_left(nullptr); }

Task<core_base::Result<Response, Error>> Conn::next_left(const RawTaker* take) {
    for (;;) {
        auto raw = co_await gather();
        if (!raw)
            co_return std::move(raw).take_err();
        if (take && (*take)(*raw))
            continue;
        if (pass_over) {
            // Read from the bytes as they stand, which a response that does
            // not read still needs for what it is passed over as.
            auto r = read_response(*raw);
            if (r)
                co_return std::move(*r);
            if ((*pass_over)(*raw))
                continue;
            co_return core_base::err(imap(Failure::parse(r.error())));
        }
        auto r = take_response(std::move(*raw));
        if (!r)
            co_return core_base::err(imap(Failure::parse(r.error())));
        co_return std::move(*r);
    }
}

Task<core_base::Result<void, Error>> Conn::send(std::string_view bytes) {
    std::error_code ec;
    co_await stream->write(bytes, ec);
    if (ec) {
        broken = true;
        co_return core_base::err(io_error(ec, false));
    }
    co_return core_base::Ok{};
}

namespace {
// Where the command's next synchronising literal announcement ends (the
// place to wait for the go-ahead) and the length of that literal, skipping
// the contents of every literal on the way, so that bytes inside one are
// never taken for an announcement.
std::pair<std::size_t, std::size_t> next_sync_cut(const std::string& wire, std::size_t from) {
    std::size_t i = from;
    while ((i = wire.find("}\r\n", i)) != std::string::npos) {
        std::size_t open = wire.rfind('{', i);
        bool plus = i > 0 && wire[i - 1] == '+';
        std::size_t digits_end = plus ? i - 1 : i;
        std::size_t content = i + 3;
        if (open == std::string::npos || open < from || open + 1 >= digits_end ||
            !std::all_of(wire.begin() + static_cast<long>(open) + 1, wire.begin() + static_cast<long>(digits_end),
                         [](char c) { return c >= '0' && c <= '9'; })) {
            i = content;
            continue;
        }
        auto n = core_base::text::plus_digits(std::string_view(wire).substr(open + 1, digits_end - open - 1));
        std::size_t length = n && *n <= wire.size() - content ? static_cast<std::size_t>(*n) : wire.size() - content;
        if (!plus)
            return {content, length};
        i = from = content + length;
    }
    return {std::string::npos, 0};
}
} // namespace

Task<core_base::Result<Response, Error>> Conn::run(std::string command, std::vector<Response>* untagged,
                                                   bool secret, const RawTaker* take) {
    const Within limit(*this, limits().command);
    std::string t = tag();
    std::string wire = t + " " + command + "\r\n";
    if (secret)
        net::wipe(command);
    auto failed = [&](Error e) -> core_base::Result<Response, Error> {
        if (secret)
            net::wipe(wire);
        return core_base::err(std::move(e));
    };
    std::size_t from = 0, scan = 0;
    for (;;) {
        auto [at, length] = next_sync_cut(wire, scan);
        std::string_view piece =
            std::string_view(wire).substr(from, at == std::string::npos ? std::string::npos : at - from);
        auto sent = co_await send(piece);
        if (!sent)
            co_return failed(std::move(sent).error());
        if (at == std::string::npos)
            break;
        for (;;) {
            auto r = co_await next_left(take);
            if (!r)
                co_return failed(std::move(r).error());
            if (r->kind == Response::Kind::Continuation)
                break;
            if (r->kind == Response::Kind::Tagged) {
                last_refusal = r->status;
                co_return failed(imap(Failure::refused(*r)));
            }
            if (untagged) {
                if (untagged->size() >= untagged_room)
                    co_return failed(flooded());
                untagged->push_back(std::move(*r));
            }
        }
        from = at;
        scan = at + length;
    }
    if (secret)
        net::wipe(wire);
    for (;;) {
        auto r = co_await next_left(take);
        if (!r)
            co_return std::move(r).take_err();
        if (r->kind == Response::Kind::Tagged && r->tag == t) {
            if (r->status == "OK")
                co_return std::move(*r);
            last_refusal = r->status;
            co_return core_base::err(imap(Failure::refused(*r)));
        }
        if (r->kind == Response::Kind::Untagged && r->status == "BYE")
            continue; // the tagged answer or the end of the stream follows
        if (r->kind == Response::Kind::Untagged)
            note_untagged(*r);
        if (untagged && r->kind == Response::Kind::Untagged) {
            if (untagged->size() >= untagged_room)
                co_return failed(flooded());
            untagged->push_back(std::move(*r));
        }
    }
}

Error Conn::flooded() {
    // What is still on its way is not read: the connection goes.
    broken = true;
    stream->close();
    return Error::server("too many answers to one command");
}

core_base::Result<std::string, Error> Conn::arg(std::string_view s) const {
    bool sync = false;
    return Arg::of(s, literal_plus, sync);
}

namespace {

// A line of the STARTTLS exchange is text: bytes that are not UTF-8 are a
// stream that cannot be read.
Error unreadable_line() { return Error::unreachable("stream did not contain valid UTF-8"); }

// The STARTTLS exchange on the plain connection: its bytes are fixed, and
// whatever the server sent past its OK is dropped before the handshake.
Task<core_base::Result<void, Error>> starttls(Conn& c) {
    auto greeting = co_await c.line();
    if (!greeting) {
        if (greeting.error().first != kConnectionLost)
            co_return std::move(greeting).take_err();
        // The stream ended before a whole line: what came of it is the
        // greeting, an empty one when nothing came.
        greeting = c.buf.substr(c.used);
        c.used = c.buf.size();
        if (greeting->compare(0, 4, "* OK") == 0)
            co_return core_base::err(Error::unreachable("the server closed the connection during STARTTLS"));
    }
    if (!core_base::text::utf8_valid(*greeting))
        co_return core_base::err(unreadable_line());
    if (greeting->compare(0, 4, "* OK") != 0)
        co_return core_base::err(
            Error::server("unexpected greeting: " + std::string(core_base::text::trim_white_space(*greeting))));
    auto sent = co_await c.send("S1 STARTTLS\r\n");
    if (!sent)
        co_return std::move(sent).take_err();
    for (;;) {
        auto l = co_await c.line();
        if (!l) {
            if (l.error().first == kConnectionLost)
                co_return core_base::err(Error::unreachable("the server closed the connection during STARTTLS"));
            co_return std::move(l).take_err();
        }
        if (!core_base::text::utf8_valid(*l))
            co_return core_base::err(unreadable_line());
        if (l->compare(0, 5, "S1 OK") == 0)
            break;
        if (l->compare(0, 3, "S1 ") == 0)
            co_return core_base::err(Error::server("STARTTLS refused: " + std::string(core_base::text::trim_white_space(*l))));
    }
    c.drop_buffered();
    co_return core_base::Ok{};
}

} // namespace

Task<core_base::Result<void, Error>> tls_connect(const std::string& host, net::Stream& stream) {
    // A host that is neither a name nor an address literal cannot be checked
    // against a certificate: no handshake is tried.
    if (!::http::tls::usable_server_name(host))
        co_return core_base::err(Error::server(host + ": invalid dns name"));
    auto tls = co_await stream.start_tls(host);
    if (!tls)
        co_return core_base::err(Error::unreachable("TLS with " + host + ": " + tls.error()));
    co_return core_base::Ok{};
}

// A connection to the server, secured as the settings say and signed in.
Task<core_base::Result<Conn, Error>> connect(const account::Server& server, std::string password) {
    Conn c;
    c.host = server.host;
    c.port = server.port;
    auto stream = co_await net::connect(server.host, server.port, limits().connect);
    if (!stream) {
        net::wipe(password);
        co_return std::move(stream).take_err();
    }
    c.stream = std::move(*stream);
    auto ex = co_await asio::this_coro::executor;
    auto fail = [&](Error e) -> core_base::Result<Conn, Error> {
        net::wipe(password);
        c.stream->close();
        return core_base::err(std::move(e));
    };
    if (server.security == account::Security::Plain) {
        // A password never crosses a network in the clear.
        if (!net::loopback_name(server.host))
            co_return fail(Error::server("the server offers no encryption"));
    } else {
        net::Deadline limit(ex, *c.stream, limits().set_up);
        if (server.security == account::Security::StartTls) {
            auto done = co_await starttls(c);
            if (limit.passed())
                co_return fail(Error::unreachable(c.where() + " does not answer"));
            if (!done)
                co_return fail(std::move(done).error());
        }
        auto tls = co_await tls_connect(server.host, *c.stream);
        if (limit.passed())
            co_return fail(Error::unreachable(c.where() + " does not answer"));
        if (!tls)
            co_return fail(std::move(tls).error());
    }
    bool sync = false;
    auto user = Arg::of(server.user, false, sync);
    auto pass = Arg::of(password, false, sync);
    net::wipe(password);
    if (!user)
        co_return fail(std::move(user).error());
    if (!pass)
        co_return fail(std::move(pass).error());
    std::string login = "LOGIN " + *user + " " + *pass;
    net::wipe(*pass);
    core_base::Result<Response, Error> answer = core_base::err(Error{});
    bool late;
    {
        net::Deadline limit(ex, *c.stream, limits().sign_in);
        answer = co_await c.run(std::move(login), nullptr, true);
        late = limit.passed();
    }
    if (late)
        co_return fail(Error::unreachable("the sign-in did not finish"));
    if (!answer) {
        // A tagged NO, whatever its code, is the server turning the
        // password down; a BAD is a fault of the exchange.
        if (c.last_refusal == "NO")
            co_return fail(Error::sign_in_refused());
        co_return fail(std::move(answer).error());
    }
    co_return std::move(c);
}

void take_offers(Conn& c, const std::vector<std::string_view>& names) {
    bool literal_minus = false;
    for (std::string_view name : names) {
        c.moves |= name == "MOVE";
        c.uidplus |= name == "UIDPLUS";
        c.literal_plus |= name == "LITERAL+";
        c.idle |= name == "IDLE";
        literal_minus |= name == "LITERAL-";
    }
    c.literal_plus |= literal_minus;
}

Task<core_base::Result<void, Error>> capabilities(Conn& c) {
    std::vector<Response> untagged;
    auto ex = co_await asio::this_coro::executor;
    core_base::Result<Response, Error> done = core_base::err(Error{});
    bool late;
    {
        net::Deadline limit(ex, *c.stream, limits().set_up);
        done = co_await c.run("CAPABILITY", &untagged);
        late = limit.passed();
    }
    if (late)
        co_return core_base::err(Error::unreachable(c.where() + " does not answer"));
    if (!done)
        co_return std::move(done).take_err();
    std::vector<std::string_view> names;
    for (const Response& r : untagged) {
        if (r.data.empty() || !core_base::text::ascii_iequal(r.data[0].text, "CAPABILITY"))
            continue;
        for (std::size_t i = 1; i < r.data.size(); ++i)
            names.push_back(r.data[i].text);
    }
    take_offers(c, names);
    co_return core_base::Ok{};
}

std::optional<std::uint64_t> number(const Value& v) {
    if (v.type != Value::Type::Atom)
        return std::nullopt;
    auto n = core_base::text::plus_digits(v.text);
    if (!n || v.text.front() == '+')
        return std::nullopt;
    return n;
}

std::optional<std::uint32_t> told_validity(const Response& r) {
    if (r.kind != Response::Kind::Untagged || r.status != "OK" || !r.code ||
        core_base::text::ascii_lower(r.code->substr(0, 12)) != "uidvalidity ")
        return std::nullopt;
    auto n = core_base::text::plus_digits(r.code->substr(12));
    if (!n || *n > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    return static_cast<std::uint32_t>(*n);
}

void Conn::note_untagged(const Response& r) {
    if (!selected)
        return;
    if (auto told = told_validity(r); told && *told != validity)
        selected.reset();
}

Error idle_refused(const core_base::Result<Response, Error>& answer) {
    if (!answer)
        return answer.error() == Error::unreachable(kConnectionLost) ? Error::unreachable("") : answer.error();
    const Response& r = *answer;
    if (r.status == "BAD")
        return Error::unreachable(r.text);
    // A NO ends the attempt too, rather than waiting on for a go-ahead that
    // will not come.
    return Error::server(r.text.empty() ? "IDLE refused" : r.text);
}

} // namespace core_mail::imap
