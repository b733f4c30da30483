#pragma once
// A team server on loopback that signs in one test account: the sign-in
// options, the password and second-factor steps, a browser sign-in through
// an identity provider that the server plays itself, the user record, the
// branding, the update ring and the realtime socket. Every ticket it issues
// works until it is revoked; a revoked or unknown ticket gets 401. It records
// every request (`requests()`), passwords and codes included, for tests.
#include "test_peer/server.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace test_team {

struct Account {
    std::int64_t id = 4;
    std::string login = "jana";
    std::string password = "heslo";
    std::string name = "Jana Nováková";
    std::string code = "123456";
    // Whether the password step asks for the code.
    bool second_factor = true;
};

struct Provider {
    std::string name;
    std::string display_name;
};

struct Options {
    Account account;
    bool password = true;
    // Each provider's authorization address is the server's own
    // "/authorize", which sends the browser straight back with a code.
    std::vector<Provider> providers = {{"zkouska", "Zkušební účet"}};
    std::string ring = "stable";
    std::string logo = "sevo";
    // The "domains" array of "/api/me" as JSON text.
    std::string domains = "[]";
    // The loopback port; 0 takes a free one.
    std::uint16_t port = 0;
};

class TeamServer {
public:
    // The default options are made in the library, not in each caller: built
    // in the caller's frame they drew GCC's may-be-uninitialized warning at -O3.
    TeamServer();
    explicit TeamServer(Options options);
    ~TeamServer();
    TeamServer(const TeamServer&) = delete;
    TeamServer& operator=(const TeamServer&) = delete;

    std::string base_url() const;
    // The underlying server, for routes a test adds or replaces.
    test_peer::Server& http();
    std::vector<test_peer::Request> requests() const;
    // Requests to one path, in order.
    std::vector<test_peer::Request> requests_to(const std::string& path) const;

    // A ticket as a finished sign-in would get it.
    std::string issue_ticket();
    // The ticket stops working: every authorised request with it gets 401.
    void revoke(const std::string& ticket);
    // The tickets issued so far, in order.
    std::vector<std::string> tickets() const;

    const Options& options() const;

    // Text frames the realtime socket received (typing notices and the like),
    // in order.
    std::vector<std::string> live_texts() const;
    // Sends a text frame to every open realtime socket at its next turn.
    void push_live(std::string text);
    // Realtime sockets open now.
    std::size_t live_sockets() const;

    struct State;

private:
    std::shared_ptr<State> s_;
    test_peer::Server http_;
};

} // namespace test_team
