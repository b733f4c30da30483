// The IDLE listener: a connection of its own in IDLE on the inbox, a notice
// to the session whenever the server reports something there, and at least
// every nine minutes.
#include "core_mail/imap.hpp"

#include <atomic>

#include "core_base/thread.hpp"
#include "core_mail/imap_testing.hpp"
#include "core_telemetry/log.hpp"
#include "imap/connection.hpp"
#include "live.hpp"

namespace core_mail::imap {

namespace {

std::atomic<std::size_t> g_idle_reads{0};

// What the listener shares with the callbacks of its channel: they run on
// other threads and reach the listener only by posting to its strand.
struct Listener : std::enable_shared_from_this<Listener> {
    Listener(push::Sender s, std::shared_ptr<Inner> in)
        : sender(std::move(s)), inner(std::move(in)), strand(net::Runtime::get().strand()), timer(strand) {}
    push::Sender sender;
    std::shared_ptr<Inner> inner;
    net::Strand strand;
    asio::steady_timer timer; // every wait of the listener but the reads
    net::Stream* reading = nullptr; // the stream of the idle wait's read
    bool gone = false;
    live::Token live; // up to its logout

    // Wakes whatever the listener waits for.
    void wake() {
        asio::post(strand, [self = shared_from_this()] { self->timer.cancel(); });
    }
    void watch_receiver() {
        std::weak_ptr<Listener> weak = shared_from_this();
        if (!sender.on_close([weak] {
                if (auto self = weak.lock())
                    asio::post(self->strand, [self] {
                        self->gone = true;
                        self->timer.cancel();
                        if (self->reading)
                            self->reading->cancel();
                    });
            }))
            gone = true;
    }
    bool ended() { return gone || sender.closed(); }
};

constexpr push::Changed kNotice{true, true};

// Waits the time; false when the receiver went meanwhile.
Task<bool> sleep(Listener& l, Clock::duration d) {
    if (l.ended())
        co_return false;
    l.timer.expires_after(d);
    std::error_code ec;
    co_await l.timer.async_wait(net::redirect(ec));
    co_return !l.ended();
}

// Sends the notice, waiting for room; false when the receiver is gone.
Task<bool> deliver(Listener& l) {
    for (;;) {
        if (l.gone)
            co_return false;
        switch (l.sender.offer(kNotice, [self = l.shared_from_this()] { self->wake(); })) {
        case push::Sender::Offer::Sent: co_return true;
        case push::Sender::Offer::Closed: co_return false;
        case push::Sender::Offer::Full: break;
        }
        l.timer.expires_at(Clock::time_point::max());
        std::error_code ec;
        co_await l.timer.async_wait(net::redirect(ec));
    }
}

Task<void> logout(Conn& c) {
    (void)co_await c.run("LOGOUT", nullptr);
    c.stream->close();
}

enum class Waited { NewData, TimeLimit, Gone };

// More bytes into the connection's buffer, within the limit; the read ends
// early when the receiver goes.
Task<core_base::Result<Waited, Error>> read_more(Listener& l, Conn& c, Clock::duration limit) {
    struct Limit {
        bool armed = true;
        bool fired = false;
    };
    auto state = std::make_shared<Limit>();
    auto timer = std::make_shared<asio::steady_timer>(l.strand);
    timer->expires_after(limit);
    net::Stream* stream = c.stream.get();
    timer->async_wait([state, timer, stream](std::error_code ec) {
        if (ec || !state->armed)
            return;
        state->fired = true;
        stream->cancel();
    });
    char chunk[16384];
    std::error_code ec;
    l.reading = stream;
    ++g_idle_reads;
    std::size_t n = co_await stream->read_some(asio::buffer(chunk), ec);
    --g_idle_reads;
    l.reading = nullptr;
    state->armed = false;
    timer->cancel();
    c.take_in(chunk, n);
    if (n > 0)
        co_return Waited::NewData;
    if (state->fired)
        co_return Waited::TimeLimit;
    if (l.gone)
        co_return Waited::Gone;
    co_return core_base::err(c.io_error(ec, false));
}

// Keep-alives, continuations and stray completions tell nothing; any other
// response is news (dropped unread: the session's refresh finds what changed).
bool is_news(const Response& r) {
    return !(r.kind == Response::Kind::Continuation || r.kind == Response::Kind::Tagged ||
             (r.kind == Response::Kind::Untagged && r.status == "OK"));
}

// The idle wait: what is no news is absorbed; the first news ends it.
Task<core_base::Result<Waited, Error>> idle_wait(Listener& l, Conn& c) {
    for (;;) {
        if (l.gone)
            co_return Waited::Gone;
        if (!c.has_line()) {
            auto more = co_await read_more(l, c, limits().idle_wait);
            if (!more)
                co_return std::move(more).take_err();
            if (*more != Waited::NewData)
                co_return *more;
            continue;
        }
        auto r = co_await c.next();
        if (!r)
            co_return std::move(r).take_err();
        if (is_news(*r))
            co_return Waited::NewData;
    }
}

// Reads to the IDLE command's completion (or, when asked, the go-ahead
// before it); what comes on the way is dropped, and `news` is set when some
// of it was news.
Task<core_base::Result<Response, Error>> idle_answer(Conn& c, const std::string& tag, bool go_ahead,
                                                     bool* news = nullptr) {
    for (;;) {
        auto r = co_await c.next();
        if (!r || (go_ahead && r->kind == Response::Kind::Continuation) ||
            (r->kind == Response::Kind::Tagged && r->tag == tag))
            co_return r;
        if (news && is_news(*r))
            *news = true;
    }
}

// IDLE up to the server's go-ahead: whether news came before it (a message
// that arrived since the last notice, which the server tells before it
// idles: waiting for more would leave it unseen until the next). A refusal
// ends the attempt: waiting on would wait for good.
Task<core_base::Result<bool, Error>> idle_start(Conn& c, const std::string& tag) {
    auto sent = co_await c.send(tag + " IDLE\r\n");
    if (!sent)
        co_return std::move(sent).take_err();
    bool news = false;
    auto r = co_await idle_answer(c, tag, true, &news);
    if (r && r->kind == Response::Kind::Continuation)
        co_return news;
    co_return core_base::err(idle_refused(r));
}

Task<core_base::Result<void, Error>> idle_done(Conn& c, const std::string& tag) {
    auto sent = co_await c.send("DONE\r\n");
    if (!sent)
        co_return std::move(sent).take_err();
    auto r = co_await idle_answer(c, tag, false);
    if (!r)
        co_return std::move(r).take_err();
    if (r->status == "OK")
        co_return core_base::Ok{};
    co_return core_base::err(Error::server(r->text));
}

// One attempt: nothing when it ended because the receiver went, else why it
// failed. A connection tells of a change once it has selected the inbox:
// what came before it could report anything (since the session last looked,
// while the listener connected, while it was down after a failure, or what
// waited for the server to be back) is looked at then.
Task<std::optional<Error>> attempt(Listener& l) {
    auto c = co_await connect(l.inner->settings.imap, l.inner->password_copy());
    if (!c)
        co_return std::move(c).error();
    auto offered = co_await capabilities(*c);
    if (!offered) {
        c->stream->close();
        co_return std::move(offered).error();
    }
    if (!c->idle) {
        // Without IDLE the session is woken on a timer instead.
        co_await logout(*c);
        for (;;) {
            if (!co_await sleep(l, limits().poll))
                co_return std::nullopt;
            if (!co_await deliver(l))
                co_return std::nullopt;
        }
    }
    auto selected = co_await c->select("INBOX");
    if (!selected) {
        c->stream->close();
        co_return std::move(selected).error();
    }
    if (!co_await deliver(l)) {
        co_await logout(*c);
        co_return std::nullopt;
    }
    for (;;) {
        std::string tag = c->tag();
        auto started = co_await idle_start(*c, tag);
        if (!started) {
            c->stream->close();
            co_return std::move(started).error();
        }
        core_base::Result<Waited, Error> waited = Waited::NewData;
        if (!*started)
            waited = co_await idle_wait(l, *c);
        if (!waited) {
            c->stream->close();
            co_return std::move(waited).error();
        }
        auto done = co_await idle_done(*c, tag);
        if (!done) {
            c->stream->close();
            co_return std::move(done).error();
        }
        if (*waited == Waited::Gone || l.ended()) {
            co_await logout(*c);
            co_return std::nullopt;
        }
        if (!co_await deliver(l)) {
            co_await logout(*c);
            co_return std::nullopt;
        }
    }
}

Task<void> idle_loop(std::shared_ptr<Listener> l) {
    l->watch_receiver();
    // The wait grows with every failure and is never set back: a server that
    // keeps dropping the connection is not hammered.
    Clock::duration delay = limits().first_retry;
    while (!l->ended()) {
        auto failed = co_await attempt(*l);
        if (!failed || net::stopped())
            break;
        SEVO_INFO("core_mail::imap", "mail idle: " + failed->text());
        // The session is woken as for news: its own pass then finds the
        // server gone, and the account says so, rather than showing itself
        // connected until the user asks for mail. The failure itself stays
        // here; the pass tells what it meets.
        if (!co_await deliver(*l))
            break;
        if (!co_await sleep(*l, delay))
            break;
        delay = std::min<Clock::duration>(delay * 2, limits().longest_retry);
    }
}

} // namespace

std::size_t testing::idle_reads() { return g_idle_reads.load(); }

push::Receiver Imap::listen() const {
    auto [sender, receiver] = push::channel();
    auto l = std::make_shared<Listener>(std::move(sender), inner_);
    // What the loop lets out ends the listener, told as every thread's
    // failure is; the session sees its channel end and connects again.
    asio::co_spawn(l->strand, idle_loop(l), [](std::exception_ptr failure) {
        core_base::thread::report_uncaught(failure);
    });
    return std::move(receiver);
}

} // namespace core_mail::imap
