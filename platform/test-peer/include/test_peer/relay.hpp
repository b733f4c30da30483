#pragma once
// A loopback TCP relay in front of a server, which a test can cut (open
// connections are dropped, new ones closed at once), silence (open
// connections carry nothing), stop listening (connections refused) and
// restore, as a network or a server that goes away and comes back.
#include <cstdint>
#include <memory>
#include <string>

namespace test_peer {

class Relay {
public:
    // Relays connections to 127.0.0.1 at the port.
    explicit Relay(std::uint16_t target);
    ~Relay();
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

    // The relay's own loopback port.
    std::uint16_t port() const;
    void cut();
    // A network gone without a word: open connections stay open but carry
    // nothing either way, new ones are closed at once.
    void fall_silent();
    // A server that is not running: the port refuses connections (open
    // ones are dropped) until restore listens on it again.
    void refuse();
    void restore();
    // Connections relayed now.
    std::size_t open() const;

    struct State;

private:
    std::shared_ptr<State> s_;
};

} // namespace test_peer
