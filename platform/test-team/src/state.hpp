#pragma once
// What the loopback team server keeps: the sign-in's tickets and steps, the
// realtime sockets' traffic and the team model, all behind one mutex.
#include "model.hpp"
#include "test_team/team_server.hpp"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace test_team {

struct TeamServer::State {
    Options options;
    std::string base;
    std::atomic<bool> stopping{false};
    mutable std::mutex mu;
    std::vector<std::string> issued;
    std::set<std::string> revoked;
    std::set<std::string> pending; // second-factor steps waiting for their code
    std::set<std::string> codes;   // provider codes not yet exchanged
    std::uint64_t serial = 0;
    std::vector<std::string> live_texts;
    std::vector<std::string> live_out; // sent by the sockets at their next turn
    std::vector<model::LiveRoute> live_routes; // where each of live_out goes
    std::size_t live_open = 0;
    // The realtime sockets open for each account: an account with one is
    // online, and the others are told when it comes and goes.
    std::map<std::int64_t, int> live_online;
    // Where in live_out each online account's "came" event stands: a socket
    // whose events start before it reads that event and needs no other.
    std::map<std::int64_t, std::size_t> live_came_at;
    // The drop cue: each drop ends the sockets open before it; while held,
    // new sockets are refused.
    std::uint64_t live_drops = 0;
    bool live_held = false;
    model::Model model;
    // The account's mail: its JMAP address, the tokens' lifetime, a status
    // on cue, and the tokens issued.
    std::string mail_jmap;
    std::uint64_t mail_expires_in = 3600;
    int mail_status = 0;
    std::vector<std::string> mail_tokens;
    int people_status = 0; // the people search's cue; 0: answer
    std::vector<std::string> people_queries;

    // ---- the second account and the call server (call_server.cpp)
    std::set<std::string> second_tickets;
    // Events for one account's realtime sockets only: (account id, text).
    std::vector<std::pair<std::int64_t, std::string>> live_direct;
    std::shared_ptr<struct CallRooms> rooms;
    test_peer::Server* http = nullptr;
    // The account whose ticket the request carries (the first one unless
    // it is the second's).
    const Account& account_of(const test_peer::Request& r) const;

    // The text of live_out[i] that a socket of the account sends; nothing
    // when the event is not for that account.
    std::optional<std::string> live_for(std::size_t i, std::int64_t account) const {
        if (i >= live_routes.size())
            return live_out[i];
        const auto& route = live_routes[i];
        if ((route.only && *route.only != account) || (route.except && *route.except == account))
            return std::nullopt;
        if (!route.alert.empty())
            return route.alert.contains(account) ? route.loud : route.quiet;
        return live_out[i];
    }

    std::string next(const char* prefix) { return prefix + std::to_string(++serial); }
    std::string ticket() {
        std::string t = next("listek-");
        issued.push_back(t);
        return t;
    }
    bool valid(const test_peer::Request& r) const {
        auto auth = r.header("authorization");
        const std::string bearer = "Bearer ";
        if (!auth || auth->rfind(bearer, 0) != 0)
            return false;
        std::string token = auth->substr(bearer.size());
        std::lock_guard lock(mu);
        return std::find(issued.begin(), issued.end(), token) != issued.end() &&
               !revoked.count(token);
    }
};

// For the time of one request the model answers as the request's account:
// "me" is its person (the second account without a person stays the first).
struct AsAccount {
    model::Model& m;
    std::int64_t me;
    std::string name;
    AsAccount(model::Model& model, std::int64_t id, std::string account_name)
        : m(model), me(model.me), name(model.my_name) {
        if (id != 0) {
            m.me = id;
            m.my_name = std::move(account_name);
        }
    }
    ~AsAccount() {
        m.me = me;
        m.my_name = std::move(name);
    }
    AsAccount(const AsAccount&) = delete;
    AsAccount& operator=(const AsAccount&) = delete;
};

// A write made through the server, not a test's seeding, while it lives.
struct Serving {
    model::Model& m;
    explicit Serving(model::Model& model) : m(model) { m.serving = true; }
    ~Serving() { m.serving = false; }
    Serving(const Serving&) = delete;
    Serving& operator=(const Serving&) = delete;
};

// The answer of the model's routes to a request no exact route took: the
// routes' own answer, 404 for an unknown path, 405 for a known path with
// another method, 401 without a valid ticket.
// A query value with its %XX escapes and "+" taken back to bytes.
std::string decode(std::string_view s);

test_peer::Response answer_model(TeamServer::State& s, const test_peer::Request& r);

// The branding's logo picture, served at "/core/branding/logo".
void add_branding_routes(test_peer::Server& http, std::shared_ptr<TeamServer::State> s);

// The mail-token request, "/mail/token".
void add_mail_routes(test_peer::Server& http, std::shared_ptr<TeamServer::State> s);

// The people search of the mail views, "/people".
void add_people_routes(test_peer::Server& http, std::shared_ptr<TeamServer::State> s);

// The call is over ("ended" or "declined"): the history, the chat's call
// record and the "call-changed" event (routes_accounts.cpp). The state is
// locked.
void finish_call(TeamServer::State& s, std::int64_t call, const std::string& state);
// The call is over: its tickets let nobody in any more (the state locked,
// the rooms not).
void end_call_tickets(TeamServer::State& s, std::int64_t call);
// Ends the calls whose ring has run out with nobody but the caller in them
// (the state locked).
void end_unanswered(TeamServer::State& s);
// Posts the held posts whose time has come (the state locked).
void post_due(TeamServer::State& s);
// The time of day in UNIX seconds: calls are dated and timed by it, as a
// server's are, whatever the seeded records' clock says.
std::int64_t wall_clock();

// The call server's state (call_server.cpp).
std::shared_ptr<CallRooms> make_call_rooms();
// Opens the room's "/ws/{room}" when it is not open yet.
void open_call_room(TeamServer::State& s, const std::string& room, const RoomOptions& options);
// The room is the call of the conversation of `space`: a ticket asked for in
// another conversation enters it not (the rooms not locked).
void bind_call_room(TeamServer::State& s, const std::string& room, std::int64_t space);

} // namespace test_team
