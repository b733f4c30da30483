// The IMAP backend's state and its one shared connection: opened with the
// account's password on first use, probed after a minute unused, dropped
// when an operation on it failed.
#include "core_mail/imap.hpp"

#include <cstdint>
#include <mutex>
#include <random>
#include <shared_mutex>

#include "imap/connection.hpp"

namespace core_mail::imap {

std::size_t Inner::KeyedHash::operator()(const std::string& id) const {
    static const std::uint64_t key = [] {
        std::random_device random;
        return (std::uint64_t(random()) << 32) ^ random();
    }();
    // FNV-1a from the process's key.
    std::uint64_t h = key ^ 0xcbf29ce484222325ull;
    for (const char c : id) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ull;
    }
    return static_cast<std::size_t>(h);
}

Inner::~Inner() {
    net::wipe(password);
    for (auto& [id, file] : uploads)
        net::wipe(file.second);
}

Task<core_base::Result<Conn, Error>> Conn::open(Inner& in) {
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
        auto c = co_await Conn::open(in);
        if (!c)
            co_return std::move(c).take_err();
        in.conn.emplace(std::move(*c));
    }
    in.conn->last_used = Clock::now();
    co_return &*in.conn;
}

std::size_t testing::waiting_for_connection(const Imap& imap) {
    return net::wait(imap.inner_->strand, [](std::shared_ptr<Inner> in) -> Task<std::size_t> {
        co_return in->slot.waiting();
    }(imap.inner_));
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
    return net::wait(inner_->strand, take_conn<Offers>([](Conn& c) -> Task<core_base::Result<Offers, Error>> {
                         co_return Offers{c.moves, c.uidplus, c.literal_plus, c.idle};
                     }));
}

} // namespace core_mail::imap
