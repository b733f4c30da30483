/*
 * Forwards TCP connections from a loopback port to a target port, and can break them on demand as
 * a failing network would. One acceptor thread takes clients and starts a pump thread for each
 * connection; the pump copies bytes both ways and closes both sockets at its end. The threads and
 * the Relay share one state: atomic flags tell the loops what to do, and the mutex guards the
 * listener, the socket set and the list of pumps. The loops look at the flags at least every 100
 * ms while idle, so a change takes effect without a signal to them.
 */
#include "test_peer/relay.hpp"

#include "listen.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

namespace test_peer {

struct Relay::State {
    int listener = -1; // -1 while refusing, under mu
    bool refusing = false;
    std::uint16_t target = 0;
    std::uint16_t port = 0;
    std::atomic<bool> stopping{false};
    std::atomic<bool> cut{false};
    std::atomic<bool> silent{false};
    mutable std::mutex mu;
    std::set<int> sockets; // both ends of every relayed connection
    std::vector<std::thread> pumps;
    std::size_t open = 0;
    std::thread acceptor;

    // Only shuts the sockets down, which wakes the pumps with an end of stream. Closing stays with
    // each pump, so that a descriptor is closed once and by its owner.
    void drop_all() {
        std::lock_guard lock(mu);
        for (int fd : sockets)
            ::shutdown(fd, SHUT_RDWR);
    }
};

namespace {

int connect_to(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Copies both ways until either side ends or the relay is cut.
void pump(const std::shared_ptr<Relay::State>& s, int a, int b) {
    char buffer[16384];
    pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
    while (!s->stopping && !s->cut) {
        // While silent, nothing is read and nothing closed: bytes wait in the kernel's buffers,
        // and flow again if the silence is lifted.
        if (s->silent) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        int n = ::poll(fds, 2, 100);
        if (n < 0 && errno != EINTR)
            break;
        bool done = false;
        for (int i = 0; i < 2 && !done; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            ssize_t got = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
            if (got <= 0) {
                done = true;
                break;
            }
            // send() may take only part of the data, so it goes on from where it stopped: of 16384
            // bytes with 10000 taken, the next call offers the remaining 6384.
            for (ssize_t sent = 0; sent < got;) {
                ssize_t w = ::send(fds[1 - i].fd, buffer + sent, std::size_t(got - sent), MSG_NOSIGNAL);
                if (w <= 0) {
                    done = true;
                    break;
                }
                sent += w;
            }
        }
        if (done)
            break;
    }
    {
        // The numbers leave the set before they are closed. Once closed, a number can be given to
        // another socket, which drop_all() would then shut down by mistake.
        std::lock_guard lock(s->mu);
        s->sockets.erase(a);
        s->sockets.erase(b);
        --s->open;
    }
    ::close(a);
    ::close(b);
}

} // namespace

Relay::Relay(std::uint16_t target) : s_(std::make_shared<State>()) {
    s_->target = target;
    std::tie(s_->listener, s_->port) = detail::listen_loopback(0, "the relay cannot listen");
    auto s = s_;
    s_->acceptor = std::thread([s] {
        while (!s->stopping) {
            int listener;
            {
                std::lock_guard lock(s->mu);
                listener = s->listener;
            }
            if (listener < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
            pollfd p{listener, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            // Held across the check and the accept, so refuse() cannot close the listener in
            // between and leave its number to some other socket.
            std::unique_lock held(s->mu);
            if (s->listener != listener)
                continue; // closed meanwhile
            int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            held.unlock();
            if (client < 0)
                continue;
            // A client that arrives while the relay is cut or silent is accepted and closed at
            // once; so is one whose target does not answer.
            int server = s->cut || s->silent ? -1 : connect_to(s->target);
            if (server < 0) {
                ::close(client);
                continue;
            }
            std::lock_guard lock(s->mu);
            s->sockets.insert(client);
            s->sockets.insert(server);
            ++s->open;
            s->pumps.emplace_back([s, client, server] { pump(s, client, server); });
        }
    });
}

Relay::~Relay() {
    s_->stopping = true;
    s_->drop_all();
    // The acceptor is joined first, so that no pump can be added after the list is taken. A pump
    // it started late sees `stopping` and ends by itself.
    if (s_->acceptor.joinable())
        s_->acceptor.join();
    std::vector<std::thread> pumps;
    {
        // The list is moved out under the lock but joined without it, because each pump takes the
        // same lock on its way out.
        std::lock_guard lock(s_->mu);
        pumps.swap(s_->pumps);
    }
    for (auto& t : pumps)
        t.join();
    if (s_->listener >= 0)
        ::close(s_->listener);
}

std::uint16_t Relay::port() const { return s_->port; }

// Stays in force until restore(): the port goes on accepting, but new clients are closed at once.
void Relay::cut() {
    s_->cut = true;
    s_->drop_all();
}

void Relay::fall_silent() { s_->silent = true; }

void Relay::refuse() {
    {
        std::lock_guard lock(s_->mu);
        // Shut first: a socket the acceptor still polls would otherwise go
        // on listening until its poll returns.
        if (s_->listener >= 0) {
            ::shutdown(s_->listener, SHUT_RDWR);
            ::close(s_->listener);
        }
        s_->listener = -1;
        s_->refusing = true;
    }
    s_->drop_all();
}

void Relay::restore() {
    {
        std::lock_guard lock(s_->mu);
        // Listens again on the port it had before, so clients keep their address. After a plain
        // cut or silence the listener was never closed and is left alone.
        if (s_->refusing)
            s_->listener = detail::listen_loopback(s_->port, "the relay cannot listen again").first;
        s_->refusing = false;
    }
    s_->cut = false;
    s_->silent = false;
}

std::size_t Relay::open() const {
    std::lock_guard lock(s_->mu);
    return s_->open;
}

} // namespace test_peer
