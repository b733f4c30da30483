// The IMAP backend's state and its one shared connection: opened with the
// account's password on first use, probed after a minute unused, dropped
// when an operation on it failed.
#include "core_mail/imap.hpp"

#include <mutex>
#include <shared_mutex>

#include "imap/connection.hpp"

namespace core_mail::imap {

Inner::~Inner() {
    net::wipe(password);
    for (auto& [id, file] : uploads)
        net::wipe(file.second);
}

Task<core_base::Result<Conn, Error>> open(Inner& in) {
    auto c = co_await connect(in.settings.imap, in.password_copy());
    if (!c)
        co_return std::move(c).take_err();
    auto offered = co_await capabilities(*c);
    if (!offered) {
        c->stream->close();
        co_return std::move(offered).take_err();
    }
    c->last_used = Clock::now();
    co_return std::move(*c);
}

Task<core_base::Result<Conn*, Error>> take_slot(Inner& in) {
    if (in.conn && Clock::now() - in.conn->last_used >= limits().probe_after) {
        auto ex = co_await asio::this_coro::executor;
        bool ok;
        {
            net::Deadline limit(ex, *in.conn->stream, limits().probe);
            auto r = co_await in.conn->run("NOOP", nullptr);
            ok = r.ok() && !limit.passed();
        }
        if (!ok)
            drop_conn(in);
    }
    if (!in.conn) {
        auto c = co_await open(in);
        if (!c)
            co_return std::move(c).take_err();
        in.conn.emplace(std::move(*c));
    }
    in.conn->last_used = Clock::now();
    co_return &*in.conn;
}

namespace {
thread_local bool background_work = false;
constexpr const char* kGaveWay = "the command gave way to the user's";
} // namespace

BackgroundWork::BackgroundWork() : was_(background_work) { background_work = true; }
BackgroundWork::~BackgroundWork() { background_work = was_; }

bool gave_way(const Error& error) { return error == gave_way_error(); }
Error gave_way_error() { return Error::unreachable(kGaveWay); }

Use current_use() { return Use{background_work, std::nullopt}; }

bool supersedes(const Use& waiting, const Use& holding) {
    if (waiting.background)
        return false;
    if (holding.background)
        return true;
    return waiting.page_of && holding.page_of && *waiting.page_of != *holding.page_of;
}

struct GiveWay::State {
    explicit State(asio::any_io_executor ex) : timer(std::move(ex)) {}
    asio::steady_timer timer;
    bool waiting = true;
};

GiveWay::GiveWay(const std::shared_ptr<Inner>& in, const Use& use, asio::any_io_executor ex)
    : s_(std::make_shared<State>(std::move(ex))) {
    s_->timer.expires_after(limits().give_way);
    std::weak_ptr<Inner> weak = in;
    s_->timer.async_wait([s = s_, weak, use](std::error_code ec) {
        auto inner = weak.lock();
        if (ec || !s->waiting || !inner || !inner->slot.busy() || inner->cut == inner->takes ||
            !supersedes(use, inner->holder))
            return;
        inner->cut = inner->takes;
        if (inner->conn) {
            inner->conn->broken = true;
            inner->conn->stream->close();
        }
    });
}

GiveWay::~GiveWay() {
    s_->waiting = false;
    s_->timer.cancel();
}

void drop_conn(Inner& in) {
    if (!in.conn)
        return;
    in.conn->stream->close();
    in.conn.reset();
}

Imap::Imap(account::ImapSettings settings, std::string password)
    : inner_(std::make_shared<Inner>(std::move(settings), std::move(password))) {}

std::string Imap::password() const {
    std::shared_lock lock(inner_->password_mu);
    return inner_->password;
}

void Imap::set_password(std::string password) {
    std::unique_lock lock(inner_->password_mu);
    net::wipe(inner_->password);
    inner_->password = std::move(password);
}

std::vector<mail::Identity> Imap::identities() const {
    const auto& s = inner_->settings;
    return {mail::Identity{s.address, s.name, s.address}};
}

const account::ImapSettings& Imap::settings() const { return inner_->settings; }

core_base::Result<Offers, Error> Imap::check() const {
    return net::wait(inner_->strand, take_conn<Offers>(inner_, [](Conn& c) -> Task<core_base::Result<Offers, Error>> {
                         co_return Offers{c.moves, c.uidplus, c.literal_plus, c.idle};
                     }));
}

} // namespace core_mail::imap
