// Sending one message over SMTP: the client's settings, the exchange and its
// failures as the engine's errors.
#include "core_mail/smtp.hpp"

#include <unistd.h>

#include <atomic>
#include <climits>
#include <memory>

#include "core_base/system_error.hpp"
#include "core_base/text.hpp"
#include "http/tls_config.hpp"
#include "net.hpp"

namespace core_mail::smtp {

using net::Task;

Transport::~Transport() { net::wipe(password); }

// The computer's name as the greeting gives it; a name that would not stay
// one word of the EHLO line (a blank, CR or LF could end the command and add
// another) gives way to the address literal, as an unreadable one does.
std::string ehlo_name() {
    char buf[HOST_NAME_MAX + 1] = {};
    if (::gethostname(buf, sizeof buf - 1) != 0)
        return "[127.0.0.1]";
    std::string name = buf;
    bool usable = !name.empty() && core_base::text::utf8_valid(name) &&
                  name.find_first_of(" \t\r\n") == std::string::npos;
    return usable ? name : "[127.0.0.1]";
}

namespace {
std::atomic<std::chrono::seconds::rep> time_limit{60};
std::atomic<std::chrono::seconds::rep> final_reply_limit{600};
} // namespace

void testing::set_time_limit(std::chrono::seconds limit) { time_limit = limit.count(); }
void testing::set_final_reply_limit(std::chrono::seconds limit) { final_reply_limit = limit.count(); }

core_base::Result<Transport, Error> transport(const account::Server& server, std::string password) {
    Transport t;
    switch (server.security) {
    case account::Security::Tls:
    case account::Security::StartTls:
        // The certificate is checked against the host: one that is neither a
        // name nor an address literal cannot be, and nothing is tried.
        if (!::http::tls::usable_server_name(server.host)) {
            net::wipe(password);
            return core_base::err(Error::server(server.host + ": invalid dns name"));
        }
        t.tls = server.security == account::Security::Tls ? TlsMode::Tls : TlsMode::StartTls;
        break;
    case account::Security::Plain:
        if (!net::loopback_name(server.host)) {
            net::wipe(password);
            return core_base::err(Error::server("the server offers no encryption"));
        }
        t.tls = TlsMode::None;
        break;
    }
    t.host = server.host;
    t.port = server.port;
    t.user = server.user;
    t.password = std::move(password);
    t.ehlo_name = ehlo_name();
    t.timeout = std::chrono::seconds(time_limit.load());
    // Every step waits the minute; the reply to the message itself waits as
    // long as the standard lets a server take to answer it. Given up at a
    // minute, a server still writing the message to its disk would have it
    // while the client counts it as not taken.
    t.final_reply = std::chrono::seconds(final_reply_limit.load());
    return t;
}

std::string Failure::text() const {
    std::string head;
    switch (kind) {
    case Kind::Transient: head = "transient error (" + std::to_string(code) + ")"; break;
    case Kind::Permanent: head = "permanent error (" + std::to_string(code) + ")"; break;
    case Kind::Response: head = "response error"; break;
    case Kind::Client: head = "internal client error"; break;
    case Kind::Connection: head = "Connection error"; break;
    case Kind::Network: head = "network error"; break;
    case Kind::Tls: head = "tls error"; break;
    case Kind::Shutdown: head = "transport has been shut down"; break;
    }
    return cause.empty() ? head : head + ": " + cause;
}

Error failed(Failure failure) {
    bool reply = failure.kind == Failure::Kind::Transient || failure.kind == Failure::Kind::Permanent;
    if (reply && failure.code == 535)
        return Error::sign_in_refused();
    std::string text = failure.text();
    if (core_base::text::ascii_lower(text).find("authentication") != std::string::npos)
        return Error::sign_in_refused();
    return Error::unreachable(std::move(text));
}

namespace {

// The words of a server that let a step's time limit pass before the
// message was handed over (after it, the server may have taken it, and the
// failure says so in other words: the message is not offered again).
std::string silent_for(std::chrono::seconds limit) {
    return "no answer within " + std::to_string(limit.count()) + " seconds";
}
constexpr std::string_view kSilentBefore = "network error: no answer within ";
// The cause of every failure between the message handed over and its reply.
constexpr std::string_view kUnanswered = "the message was not answered";

} // namespace

bool unconfirmed(const Error& error) {
    if (error.kind != Error::Kind::Unreachable)
        return false;
    for (std::string_view kind : {std::string_view("network error: "), std::string_view("Connection error: "),
                                  std::string_view("response error: ")})
        if (error.first.starts_with(kind) && std::string_view(error.first).substr(kind.size()).starts_with(kUnanswered))
            return true;
    return false;
}

bool try_later(const Error& error) {
    if (error.kind != Error::Kind::Unreachable)
        return false;
    static constexpr std::string_view kRefused = ": Connection refused", kUnanswered = " does not answer";
    return error.first.starts_with("transient error (") || error.first.ends_with(kRefused) ||
           error.first.starts_with(kSilentBefore) ||
           (error.first.starts_with("Connection error: ") && error.first.ends_with(kUnanswered));
}

namespace {

constexpr std::size_t kLongestReply = 1u << 20;

struct Reply {
    std::uint16_t code = 0;
    std::vector<std::string> lines; // the text of each line, after the code
};

class Session {
public:
    Session(std::unique_ptr<net::Stream> stream, std::chrono::seconds limit, std::chrono::seconds final_reply)
        : stream_(std::move(stream)), limit_(limit), final_reply_(final_reply) {}
    ~Session() {
        if (stream_)
            stream_->close();
    }
    net::Stream& stream() { return *stream_; }

    Task<core_base::Result<Reply, Failure>> reply() {
        Reply r;
        for (;;) {
            std::size_t lf;
            while ((lf = buf_.find('\n')) == std::string::npos) {
                if (buf_.size() > kLongestReply)
                    co_return core_base::err(Failure{Failure::Kind::Response, 0, {}});
                char chunk[4096];
                std::error_code ec;
                bool late = false;
                const std::chrono::seconds limit = handed_over_ ? final_reply_ : limit_;
                std::size_t n = co_await stream_->read_within(asio::buffer(chunk), limit, ec, late);
                // Silent, or gone, once it has the message: it may have
                // taken it, which the failure says.
                if (late)
                    co_return core_base::err(Failure{Failure::Kind::Network, 0,
                                                      handed_over_ ? std::string(kUnanswered) + " within " +
                                                                         std::to_string(limit.count()) + " seconds"
                                                                   : silent_for(limit)});
                if (ec)
                    co_return core_base::err(Failure{Failure::Kind::Connection, 0,
                                                      (handed_over_ ? std::string(kUnanswered) + ": " : std::string()) +
                                                          core_base::system_error_text(ec)});
                buf_.append(chunk, n);
            }
            std::string line = buf_.substr(0, lf);
            buf_.erase(0, lf + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.size() < 3 || !std::isdigit(static_cast<unsigned char>(line[0])) ||
                !std::isdigit(static_cast<unsigned char>(line[1])) || !std::isdigit(static_cast<unsigned char>(line[2])) ||
                (line.size() > 3 && line[3] != ' ' && line[3] != '-'))
                co_return core_base::err(Failure{Failure::Kind::Response, 0, {}});
            std::uint16_t code = static_cast<std::uint16_t>(std::stoi(line.substr(0, 3)));
            if (!r.lines.empty() && code != r.code)
                co_return core_base::err(Failure{Failure::Kind::Response, 0, {}});
            r.code = code;
            r.lines.push_back(line.size() > 4 ? line.substr(4) : "");
            if (line.size() <= 3 || line[3] == ' ')
                co_return r;
        }
    }

    // Sends a line (or the message) and wants a reply of the given class
    // (or of the other one given).
    Task<core_base::Result<Reply, Failure>> exchange(std::string_view bytes, int want_first_digit, int or_digit = 0) {
        if (auto sent = co_await send(bytes); !sent)
            co_return std::move(sent).take_err();
        co_return co_await expect(want_first_digit, or_digit);
    }

    // Sends the bytes within the step's limit.
    Task<core_base::Result<void, Failure>> send(std::string_view bytes) {
        std::error_code ec;
        {
            // A server that stops reading fills the connection's buffers:
            // the write waits on it no longer than on an answer.
            net::Deadline limit(co_await asio::this_coro::executor, *stream_, limit_);
            co_await stream_->write(bytes, ec);
            if (limit.passed())
                co_return core_base::err(late());
        }
        if (ec)
            co_return core_base::err(Failure{Failure::Kind::Connection, 0, core_base::system_error_text(ec)});
        co_return core_base::Ok{};
    }

    // The TLS handshake, within the same limit as every other step.
    Task<core_base::Result<void, Failure>> secure(const std::string& host) {
        net::Deadline limit(co_await asio::this_coro::executor, *stream_, limit_);
        auto tls = co_await stream_->start_tls(host);
        if (limit.passed())
            co_return core_base::err(late());
        if (!tls)
            co_return core_base::err(Failure{Failure::Kind::Tls, 0, tls.error()});
        co_return core_base::Ok{};
    }

    // From here on the server may have the message, until it answers.
    void hand_over() { handed_over_ = true; }
    void answered() { handed_over_ = false; }

    Task<core_base::Result<Reply, Failure>> expect(int want_first_digit, int or_digit = 0) {
        auto r = co_await reply();
        if (!r)
            co_return r;
        if (r->code / 100 != want_first_digit && (or_digit == 0 || r->code / 100 != or_digit))
            co_return core_base::err(refusal(*r));
        co_return r;
    }

    void drop_buffer() { buf_.clear(); }

    static Failure refusal(const Reply& r) {
        std::string words;
        for (std::size_t i = 0; i < r.lines.size(); ++i)
            words += (i ? " " : "") + r.lines[i];
        Failure::Kind kind = r.code / 100 == 4 ? Failure::Kind::Transient
                             : r.code / 100 == 5 ? Failure::Kind::Permanent
                                                 : Failure::Kind::Response;
        return Failure{kind, r.code, words};
    }

private:
    Failure late() const { return Failure{Failure::Kind::Network, 0, silent_for(limit_)}; }

    std::unique_ptr<net::Stream> stream_;
    std::chrono::seconds limit_;
    std::chrono::seconds final_reply_;
    std::string buf_;
    bool handed_over_ = false;
};

bool offers(const Reply& ehlo, std::string_view keyword, std::string_view mechanism = {}) {
    for (std::size_t i = 1; i < ehlo.lines.size(); ++i) {
        std::string line = core_base::text::ascii_lower(ehlo.lines[i]);
        std::string key = core_base::text::ascii_lower(keyword);
        if (line.compare(0, key.size(), key) != 0 || (line.size() > key.size() && line[key.size()] != ' '))
            continue;
        if (mechanism.empty())
            return true;
        // Built by appending: GCC 12 at -O3 misreads `" " + std::string&&` as an overlapping copy.
        std::string words(1, ' ');
        words.append(line, key.size()).push_back(' ');
        std::string wanted(1, ' ');
        wanted.append(core_base::text::ascii_lower(mechanism)).push_back(' ');
        if (words.find(wanted) != std::string::npos)
            return true;
    }
    return false;
}

// Lines of the message with a leading dot doubled, ended by the lone dot.
std::string stuffed(const std::string& message) {
    std::string out;
    out.reserve(message.size() + 16);
    bool line_start = true;
    for (char c : message) {
        if (line_start && c == '.')
            out += '.';
        out += c;
        line_start = c == '\n';
    }
    if (!out.empty() && out.back() != '\n')
        out += "\r\n";
    out += ".\r\n";
    return out;
}

// Secures the connection as the transport says, greets and signs in.
Task<core_base::Result<void, Failure>> sign_in(Session& s, const Transport& t) {
    if (t.tls == TlsMode::Tls)
        if (auto step = co_await s.secure(t.host); !step)
            co_return std::move(step).take_err();
    if (auto step = co_await s.expect(2); !step)
        co_return std::move(step).take_err();
    std::string ehlo = "EHLO " + t.ehlo_name + "\r\n";
    auto hello = co_await s.exchange(ehlo, 2);
    if (!hello)
        co_return std::move(hello).take_err();
    if (t.tls == TlsMode::StartTls) {
        if (!offers(*hello, "STARTTLS"))
            co_return core_base::err(Failure{Failure::Kind::Client, 0, "the server offers no STARTTLS"});
        if (auto step = co_await s.exchange("STARTTLS\r\n", 2); !step)
            co_return std::move(step).take_err();
        s.drop_buffer();
        if (auto step = co_await s.secure(t.host); !step)
            co_return std::move(step).take_err();
        hello = co_await s.exchange(ehlo, 2);
        if (!hello)
            co_return std::move(hello).take_err();
    }
    core_base::Result<Reply, Failure> auth = core_base::err(Failure{});
    if (offers(*hello, "AUTH", "PLAIN")) {
        std::string secret = std::string(1, '\0') + t.user + '\0' + t.password;
        std::string line = "AUTH PLAIN " + core_base::text::base64(secret) + "\r\n";
        net::wipe(secret);
        auth = co_await s.exchange(line, 2);
        net::wipe(line);
    } else if (offers(*hello, "AUTH", "LOGIN")) {
        auth = co_await s.exchange("AUTH LOGIN\r\n", 3);
        if (auth)
            auth = co_await s.exchange(core_base::text::base64(t.user) + "\r\n", 3);
        if (auth) {
            std::string line = core_base::text::base64(t.password) + "\r\n";
            auth = co_await s.exchange(line, 2);
            net::wipe(line);
        }
    } else {
        auth = core_base::err(Failure{Failure::Kind::Client, 0, "the server offers no authentication we speak"});
    }
    if (!auth)
        co_return std::move(auth).take_err();
    co_return core_base::Ok{};
}

// A connection to the transport's server, secured and signed in.
Task<core_base::Result<std::unique_ptr<Session>, Error>> signed_in_session(const Transport& t) {
    auto connected = co_await net::connect(t.host, t.port, t.timeout);
    if (!connected)
        co_return core_base::err(failed(Failure{Failure::Kind::Connection, 0, std::move(connected.error().first)}));
    auto s = std::make_unique<Session>(std::move(*connected), t.timeout, t.final_reply);
    auto signed_in = co_await sign_in(*s, t);
    if (!signed_in)
        co_return core_base::err(failed(std::move(signed_in).error()));
    co_return s;
}

Task<core_base::Result<void, Error>> send_on(const Transport& t, const std::string& from,
                                             const std::vector<std::string>& recipients, const std::string& message) {
    auto fail = [](Failure f) -> core_base::Result<void, Error> { return core_base::err(failed(std::move(f))); };
    auto opened = co_await signed_in_session(t);
    if (!opened)
        co_return std::move(opened).take_err();
    Session& s = **opened;
    auto mail = co_await s.exchange("MAIL FROM:<" + from + ">\r\n", 2);
    if (!mail)
        co_return fail(std::move(mail).error());
    for (const std::string& to : recipients) {
        auto rcpt = co_await s.exchange("RCPT TO:<" + to + ">\r\n", 2);
        if (!rcpt)
            co_return fail(std::move(rcpt).error());
    }
    auto data = co_await s.exchange("DATA\r\n", 3);
    if (!data)
        co_return fail(std::move(data).error());
    // The message, ended by its lone dot. A write that fails or cannot end
    // in time has not handed the dot over, and the server cannot have taken
    // the message; once it has the dot, it may have.
    if (auto sent = co_await s.send(stuffed(message)); !sent)
        co_return fail(std::move(sent).error());
    // The final reply is positive of the second class or the third; one of
    // another class than a refusal's took nothing.
    s.hand_over();
    auto accepted = co_await s.expect(2, 3);
    s.answered();
    if (!accepted && accepted.error().kind == Failure::Kind::Response && accepted.error().code != 0)
        co_return core_base::err(Error::answered(500, std::move(accepted.error().cause)));
    // A reply that cannot be read does not say whether it took the message.
    if (!accepted && accepted.error().kind == Failure::Kind::Response)
        co_return fail(Failure{Failure::Kind::Response, 0, std::string(kUnanswered) + ": its reply cannot be read"});
    if (!accepted)
        co_return fail(std::move(accepted).error());
    (void)co_await s.exchange("QUIT\r\n", 2);
    co_return core_base::Ok{};
}

Task<core_base::Result<void, Error>> check_on(const Transport& t) {
    auto opened = co_await signed_in_session(t);
    if (!opened)
        co_return std::move(opened).take_err();
    Session& s = **opened;
    // Only a positive answer proves that the signed-in session works.
    // A negative answer is a session that does not work; a connection lost
    // or a server gone silent on the way is told as what it is.
    auto noop = co_await s.exchange("NOOP\r\n", 2);
    if (!noop) {
        const Failure::Kind kind = noop.error().kind;
        if (kind == Failure::Kind::Transient || kind == Failure::Kind::Permanent || kind == Failure::Kind::Response)
            co_return core_base::err(Error::unreachable("the mail server did not answer"));
        co_return core_base::err(failed(std::move(noop).error()));
    }
    (void)co_await s.exchange("QUIT\r\n", 2);
    co_return core_base::Ok{};
}

bool envelope_safe(const std::string& address) {
    return address.find_first_of("\r\n<>") == std::string::npos && !address.empty();
}

} // namespace

core_base::Result<void, Error> send(const Transport& transport, const std::string& from,
                                    const std::vector<std::string>& recipients, const std::string& message) {
    // An address could end the command and add another one.
    if (!envelope_safe(from))
        return core_base::err(Error::server("the sender's address cannot be sent: " + core_base::text::shown_in_error(from)));
    for (const std::string& to : recipients)
        if (!envelope_safe(to))
            return core_base::err(Error::server("a recipient's address cannot be sent: " +
                                                core_base::text::shown_in_error(to)));
    if (recipients.empty())
        return core_base::err(Error::server("the message has no recipients"));
    return net::wait(net::Runtime::get().strand(), send_on(transport, from, recipients, message));
}

core_base::Result<void, Error> check(const account::Server& server, std::string password) {
    SEVO_TRY(Transport t, transport(server, std::move(password)));
    return net::wait(net::Runtime::get().strand(), check_on(t));
}

} // namespace core_mail::smtp
