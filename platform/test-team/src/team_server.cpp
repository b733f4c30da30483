/*
 * Runs a loopback HTTP server that signs accounts in, feeds realtime sockets and lets a test seed
 * and read the team model. Route handlers and the public methods meet in one shared State behind a
 * mutex that is not recursive, so nothing that locks it may be called while it is held. The
 * constructor fills the state first and registers the routes after. A login ends in a ticket,
 * which the user routes and the socket upgrade then ask for. Events are appended to lists in the
 * state, and each socket's loop reads them from its own position, so nothing is handed from thread
 * to thread directly.
 */
#include "test_team/team_server.hpp"

#include "calls.hpp"
#include "state.hpp"

#include "jsonkit/read.hpp"
#include "jsonkit/write.hpp"

#include <chrono>
#include <stdexcept>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

namespace test_team {

using test_peer::Request;
using test_peer::Response;

namespace {

// The value of one hex digit, 0 to 15, or -1 for any other character; decode tests for the -1
// before it uses the value.
int hex(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

// Turns "a%2Bb+c" into "a+b c": %2B gives 2 * 16 + 11 = 43, the plus sign, while a bare "+"
// becomes a space. The result may hold any bytes, zero included.
std::string decode(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // The escape needs two characters after the "%", so the last index read is i + 2. A broken
        // one, such as "%zz" or a "%" at the very end, fails the test and is copied as it stands.
        if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
            out += char(hex(s[i + 1]) * 16 + hex(s[i + 2]));
            // Skips the two digits; the loop's own step passes the "%".
            i += 2;
        } else {
            out += s[i] == '+' ? ' ' : s[i];
        }
    }
    return out;
}

namespace {

// Where a realtime socket's events start: the gate that answers the upgrade
// takes it and the socket's session, on the same thread, reads it.
struct LiveStart {
    // Positions in live_out and live_direct: the first events this socket has still to read.
    std::size_t sent = 0, direct = 0;
    // The count of drops at the upgrade; once the state's count differs, the socket is to end.
    std::uint64_t drops = 0;
};
// One per thread, so two upgrades at the same time can't take each other's start. The session
// empties it after reading, so that a later socket on the same thread doesn't begin from an old
// position.
thread_local std::optional<LiveStart> live_start;

// A missing key and a value that is not text both give an empty string, so callers can compare the
// result without checking the shape first.
std::string member(const jsonkit::Value& v, const char* key) {
    const jsonkit::Value* m = v.get(key);
    return m && m->is_string() ? m->get_string() : std::string();
}

// The raw (still encoded) value of one query parameter.
std::string query_value(const std::string& query, std::string_view key) {
    // Walks the pairs between the "&" signs. For "a=1&b=2" and the key "b" the first pair ends at
    // 3, the next starts at 4 and gives "2". The first match wins; an absent key, or one without
    // "=", gives an empty string.
    std::size_t at = 0;
    while (at <= query.size()) {
        std::size_t end = query.find('&', at);
        if (end == std::string::npos)
            end = query.size();
        std::string_view pair(query.data() + at, end - at);
        // The length is tested first, so reading the character at key.size() stays inside the
        // pair. The "=" must follow the key at once, or "state" would also match "state2=x".
        if (pair.size() > key.size() && pair.substr(0, key.size()) == key &&
            pair[key.size()] == '=')
            return std::string(pair.substr(key.size() + 1));
        // After the last pair this is query.size() + 1, which ends the loop.
        at = end + 1;
    }
    return {};
}

// A drive's share link: the item's current bytes, a folder's names; one
// with a password asks for it, one whose days are over is gone.
Response drive_link_answer(const model::Model& m, const std::string& id) {
    // Links are kept with their drives, so the id is looked for in all of them in turn; the first
    // link with the id decides the answer.
    for (const auto& [key, drive] : m.drives)
        for (const auto& link : drive.links) {
            if (link.id != id)
                continue;
            // The link names an item by id, so it serves what the item holds now. An item in the
            // bin or gone answers as if the link did not exist.
            const auto entry = drive.entries.find(link.item);
            if (entry == drive.entries.end() || entry->second.binned)
                return Response::text(404, "not found");
            // Expiry is measured on the model's clock, and a link is still good in the very second
            // it expires. This comes before the password, so an expired link with a password
            // answers 410 and not 401.
            if (link.expires && m.now() > *link.expires)
                return Response::text(410, "the link has expired");
            if (link.password)
                return Response::text(401, "the link asks for its password");
            const auto& e = entry->second;
            // The last version is the current one; a file without any version answers with an
            // empty body.
            if (!e.folder)
                return Response{200, {{"content-type", "application/octet-stream"}},
                                e.versions.empty() ? std::string() : e.versions.back().bytes};
            // The folder's direct children that are not in the bin, one name to a line; an empty
            // folder gives an empty text. Subfolders are listed by name and not entered.
            std::string names;
            for (const auto& [child, c] : drive.entries)
                if (c.parent == e.id && !c.binned)
                    names += c.name + "\n";
            return Response::text(200, names);
        }
    return Response::text(404, "not found");
}

// A typing notice of the client ({"t": "typing", "thread": id}) goes to
// the other accounts' sockets as the person's "typing" event, when the
// thread is one of a space the person is in.
void relay_typing(TeamServer::State& s, std::int64_t account, const std::string& text) {
    // The caller holds the state's lock. The text comes from the client as it was typed, so
    // whatever is not JSON or not a typing notice is dropped without an answer.
    auto notice = jsonkit::parse(text);
    if (!notice || member(*notice, "t") != "typing")
        return;
    const jsonkit::Value* thread = notice->get("thread");
    const auto* n = thread ? thread->as_number() : nullptr;
    // A fraction or a number outside 64 bits can't be a thread's id.
    if (!n || !n->is_i64())
        return;
    auto& m = s.model;
    auto t = m.threads.find(n->i64());
    // The person must be in the model, since the event below is made from that person's record; an
    // account without one sends no typing events.
    if (t == m.threads.end() || !m.people.count(account))
        return;
    const auto& members = m.spaces.at(t->second.space).members;
    if (std::find(members.begin(), members.end(), account) == members.end())
        return;
    // Sent around the typing account, so none of its own sockets hears its own notice.
    m.send_except(account, jsonkit::Object{{"t", "typing"},
                                           {"thread", jsonkit::Number::from_i64(t->first)},
                                           {"who", m.who(account)}});
}

// The "presence" event of an account coming online or going offline.
jsonkit::Object presence_object(const model::Model& m, std::int64_t account, bool online) {
    // Kept apart from the text form below because the two ways of sending differ: send_except
    // takes the object, while live_direct holds finished text.
    return jsonkit::Object{{"t", "presence"}, {"who", m.who(account)}, {"online", online}};
}
std::string presence_event(const model::Model& m, std::int64_t account, bool online) {
    return jsonkit::to_string(jsonkit::Value(presence_object(m, account, online)));
}

// The one 401 answer of the sign-in and user routes, so a wrong password, a used code and a
// missing ticket look alike to the client.
Response refused() {
    return Response::json(401, "{\"detail\":\"unauthorized\"}");
}

// The domains the user record lists for the account the model stands for:
// the model's, else the fixed list of the options.
jsonkit::Value listed_domains(const model::Model& m, const std::string& fixed) {
    // As soon as the model has one domain the fixed list no longer counts. If that list is not
    // valid JSON, the answer is an empty array and not an error.
    if (!m.domains.empty())
        return m.me_json();
    if (auto listed = jsonkit::parse(fixed))
        return std::move(*listed);
    return jsonkit::Array{};
}

} // namespace

// The port is read here, before the body moves the options into the state.
TeamServer::TeamServer(Options options)
    : s_(std::make_shared<State>()), http_(test_peer::Server::Options{{}, options.port}) {
    s_->options = std::move(options);
    s_->base = http_.base_url();
    // "me" is changed for the time of a request by AsAccount, while "first" keeps standing for the
    // first account; the seeding methods that mean that account use "first".
    s_->model.me = s_->options.account.id;
    s_->model.first = s_->options.account.id;
    s_->model.my_name = s_->options.account.name;
    // The model writes its events and their routes straight into the state's two lists, which are
    // matched by index. Both pointers must be set before anything can send an event.
    s_->model.live = &s_->live_out;
    s_->model.routes = &s_->live_routes;
    // Comes after the account's id and name are in the model, and before the second account's id
    // is taken from the seeded people below.
    if (s_->options.demo)
        s_->model.demo = s_->model.seed_demo();
    s_->rooms = make_call_rooms();
    s_->http = &http_;
    // A second account given without an id takes that of a seeded person; an id set in the options
    // is kept.
    if (s_->options.demo && s_->options.second.id == 0)
        s_->options.second.id = s_->model.demo.petr;
    // The demo account has signed in on two machines before.
    if (s_->options.demo)
        s_->model.accounts[s_->model.first].devices = {{"31", "Pracovní notebook", 1741132800},
                                     {"32", "Telefon", std::nullopt}};
    // The handlers hold their own share of the state, so it lives as long as any of them does.
    auto s = s_;
    http_.otherwise([s](const Request& r) {
        // The update feed and its files, read from the test's folder as
        // they are asked for (a test changes them between checks).
        constexpr std::string_view feed = "/updates/windows/";
        // A prefix test: rfind with position 0 looks at the start of the path alone.
        if (r.path.rfind(feed, 0) == 0) {
            const std::string rest = r.path.substr(feed.size());
            // Any ".." in the rest is refused, so a path can't climb out of the test's folder; a
            // name such as "a..b" is refused with it. With no folder set there is no feed, and all
            // of it is 404.
            if (s->options.updates.empty() || rest.find("..") != std::string::npos || r.method != "GET")
                return Response::text(404, "not found");
            // Opened as binary, so line ends and other bytes arrive unchanged on Windows too.
            std::ifstream in(s->options.updates + "/" + rest, std::ios::binary);
            if (!in)
                return Response::text(404, "not found");
            std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            return Response::text(200, std::move(body));
        }
        // A share link answers anyone who has it.
        if (r.path.rfind("/s/", 0) == 0 && r.method == "GET") {
            // Held until the answer is built, since the link, the file and the drives are read by
            // reference from the model.
            std::lock_guard lock(s->mu);
            const auto& m = s->model;
            const auto link = m.file_links.find(r.path.substr(3));
            // An id that is no message file's link may still be a drive's; that search also gives
            // the 404 for an unknown one.
            if (link == m.file_links.end())
                return drive_link_answer(m, r.path.substr(3));
            const auto& file = m.files.at(link->second);
            // A file listed without its bytes is shown by name.
            if (file.body.empty())
                return Response{200, {{"content-type", "text/plain; charset=utf-8"}},
                                file.name + " (" + std::to_string(file.bytes) + " B)\n"};
            return Response{200, {{"content-type", file.mime}}, file.body};
        }
        // Paths that are neither the feed nor a share link go to the model's routes. The lock is
        // not held here.
        return answer_model(*s, r);
    });

    http_.on("GET", "/core/login/native", [s](const Request&) {
        // Tells the client how it may sign in: the providers, which all lead to this server's own
        // "/authorize", and whether a password is taken.
        jsonkit::Array providers;
        for (const auto& p : s->options.providers)
            providers.push_back(jsonkit::Object{{"name", p.name},
                                                {"display_name", p.display_name},
                                                {"authorization_endpoint", s->base + "/authorize"},
                                                {"client_id", "sevo"},
                                                {"scopes", "openid profile"}});
        return Response::json(
            200, jsonkit::to_string(jsonkit::Object{{"providers", std::move(providers)},
                                                    {"password", s->options.password}}));
    });
    http_.on("POST", "/core/login/device", [s](const Request& r) {
        // Both waits come before the lock is taken, so other requests and the sockets go on while
        // a sign-in is held back.
        std::this_thread::sleep_for(s->options.password_wait);
        // When the options carry the flag, the answer waits until a test sets it, looking every 10
        // ms. After five minutes it goes on anyway, so a flag never set can't hang the request for
        // good.
        if (const auto held = s->options.password_held)
            for (const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(5);
                 !held->load() && std::chrono::steady_clock::now() < until;)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        auto body = jsonkit::parse(r.body);
        const Account& a = s->options.account;
        // The second account signs in with its password alone.
        const Account& b = s->options.second;
        // Tried before the first account. The ticket goes into second_tickets as well as the
        // issued list: the one makes it valid, the other tells whose it is. No second factor is
        // asked of this account.
        if (body && member(*body, "name") == b.login && member(*body, "password") == b.password) {
            std::lock_guard lock(s->mu);
            std::string token = s->ticket();
            s->second_tickets.insert(token);
            return Response::json(200, jsonkit::to_string(jsonkit::Object{{"token", token}}));
        }
        if (!body || member(*body, "name") != a.login || member(*body, "password") != a.password)
            return refused();
        std::lock_guard lock(s->mu);
        // With a second factor the password earns no ticket yet, just the name of a waiting step,
        // which the client must send back with its code.
        if (a.second_factor) {
            std::string pending = s->next("krok-");
            s->pending.insert(pending);
            return Response::json(200,
                                  jsonkit::to_string(jsonkit::Object{{"second_factor", pending}}));
        }
        return Response::json(200, jsonkit::to_string(jsonkit::Object{{"token", s->ticket()}}));
    });
    http_.on("POST", "/core/login/second-factor", [s](const Request& r) {
        auto body = jsonkit::parse(r.body);
        if (!body)
            return refused();
        std::lock_guard lock(s->mu);
        std::string pending = member(*body, "pending");
        // A wrong code leaves the step in place, so the client may try again with the same one.
        // Once the code is right the step is erased and can't yield a second ticket.
        if (!s->pending.count(pending) || member(*body, "code") != s->options.account.code)
            return refused();
        s->pending.erase(pending);
        return Response::json(200, jsonkit::to_string(jsonkit::Object{{"token", s->ticket()}}));
    });
    // The identity provider: it knows the user already and sends the browser
    // straight back to the redirect with a one-time code.
    http_.on("GET", "/authorize", [s](const Request& r) {
        // The redirect is decoded because it is used as an address. The state stays encoded, since
        // it goes straight back into a query: "a%2Bb" returns as "a%2Bb", where decoding would
        // turn it into another value.
        std::string redirect = decode(query_value(r.query, "redirect_uri"));
        std::string state = query_value(r.query, "state");
        if (redirect.rfind("http://localhost:", 0) != 0 &&
            redirect.rfind("http://127.0.0.1:", 0) != 0)
            return Response::text(400, "bad redirect");
        std::string code;
        {
            // The code must be in the set before the redirect is answered, as the client may
            // exchange it at once.
            std::lock_guard lock(s->mu);
            code = s->next("kod-");
            s->codes.insert(code);
        }
        // The code is joined on with "?", so the redirect is taken to have no query of its own.
        return Response::redirect(302, redirect + "?code=" + code + "&state=" + state);
    });
    http_.on("POST", "/core/login/native", [s](const Request& r) {
        auto body = jsonkit::parse(r.body);
        if (!body)
            return refused();
        std::lock_guard lock(s->mu);
        // erase returns how many it removed: 1 for a code that was waiting, which is now used up,
        // and 0 for one unknown or already exchanged. Test and removal are one step under the
        // lock.
        if (!s->codes.erase(member(*body, "code")))
            return refused();
        return Response::json(200, jsonkit::to_string(jsonkit::Object{{"token", s->ticket()}}));
    });
    http_.on("GET", "/core/me", [s](const Request& r) {
        // valid() takes the lock itself, so it has to run before a handler locks.
        if (!s->valid(r))
            return refused();
        return Response::json(
            200, jsonkit::to_string(jsonkit::Object{{"name", s->account_of(r).name}}));
    });
    http_.on("GET", "/api/me", [s](const Request& r) {
        if (!s->valid(r))
            return refused();
        const Account a = s->account_of(r);
        // Holds the user record back until the account has a socket open, at most 1500 looks 20 ms
        // apart, about 30 seconds. A server being stopped ends the wait early.
        if (s->options.me_after_live) {
            for (int i = 0; i < 1500 && !s->stopping; ++i) {
                {
                    // Locked for the look alone and released before the sleep; the socket's thread
                    // needs the same lock to count itself in.
                    std::lock_guard lock(s->mu);
                    if (s->live_online[a.id] > 0)
                        break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            // Time for the program to hear of its connection first.
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        std::lock_guard lock(s->mu);
        // Declared after the lock, so it is destroyed first: the model is set back to its former
        // account before any other thread can see it.
        AsAccount as(s->model, a.id, a.name);
        jsonkit::Object me{{"id", jsonkit::Number::from_i64(a.id)},
                           {"domains", listed_domains(s->model, s->options.domains)},
                           {"account", jsonkit::Object{{"name", a.name}}}};
        // Without an admin value the key is left out, not sent empty.
        if (!s->options.admin.empty())
            me.push("admin", s->options.admin);
        routes::add_account_settings(s->model, me);
        routes::add_own_status(s->model, me);
        return Response::json(200, jsonkit::to_string(me));
    });
    http_.on("GET", "/core/branding", [s](const Request&) {
        return Response::json(200, jsonkit::to_string(jsonkit::Object{
                                       {"branding", jsonkit::Object{{"logo", s->options.logo}}}}));
    });
    http_.on("GET", "/core/updates/ring", [s](const Request&) {
        return Response::json(200, jsonkit::to_string(jsonkit::Object{{"ring", s->options.ring}}));
    });
    http_.on("POST", "/auth/out", [s](const Request& r) {
        if (!s->valid(r))
            return refused();
        auto auth = *r.header("authorization");
        std::lock_guard lock(s->mu);
        // Cuts off "Bearer ", seven characters; valid() has already made sure they are there. The
        // ticket stays in the issued list, and the revoked set overrules it.
        s->revoked.insert(auth.substr(7));
        return Response::json(200, "{}");
    });
    http_.on_websocket(
        "/ws",
        [s](const Request& upgrade, test_peer::WebSocket& ws) {
            using namespace std::chrono;
            std::size_t sent = 0;
            std::uint64_t drops = 0;
            // Events for one account: those of this socket's account.
            const std::int64_t account = s->account_of(upgrade).id;
            std::size_t direct = 0;
            {
                // Reading the start, counting the socket and announcing it form one step under the
                // lock, so no event can slip in between and be lost or sent twice.
                std::lock_guard lock(s->mu);
                // A new socket gets only the events after its upgrade was
                // answered (the gate's look, on this thread): the client may
                // act on the answer before this thread runs on.
                const LiveStart start = live_start.value_or(LiveStart{s->live_out.size(), s->live_direct.size(),
                                                                      s->live_drops});
                live_start.reset();
                direct = start.direct;
                sent = start.sent;
                drops = start.drops;
                ++s->live_open;
                // Who is online already comes first on this socket; the
                // others learn that this account came. An account whose
                // "came" event this socket reads anyway (it came between
                // this upgrade's answer and now, on another thread) is not
                // told twice: a second "online" would read as news.
                for (const auto& [other, sockets] : s->live_online) {
                    const auto came = s->live_came_at.find(other);
                    // The "came" event stands at an index of live_out. If that is 5 and this
                    // socket starts at 5 or lower, it will read the event itself; starting at 6 it
                    // has missed it and needs the direct one.
                    const bool read_anyway = came != s->live_came_at.end() && came->second >= start.sent;
                    if (other != account && sockets > 0 && !read_anyway)
                        s->live_direct.emplace_back(account, presence_event(s->model, other, true));
                }
                // Only the first socket of an account announces it; a second one just raises the
                // count.
                if (s->live_online[account]++ == 0) {
                    // Noted before the event is sent, as the size now is the index the event will
                    // get.
                    s->live_came_at[account] = s->live_out.size();
                    s->model.send_except(account, presence_object(s->model, account, true));
                }
            }
            // Takes the count back on every way out of the session, and tells the others once the
            // account's last socket has gone. Its destructor locks, so it has to run with the lock
            // free.
            struct Closed {
                State& s;
                std::int64_t account;
                ~Closed() {
                    std::lock_guard lock(s.mu);
                    --s.live_open;
                    if (--s.live_online[account] == 0)
                        s.model.send_except(account, presence_object(s.model, account, false));
                }
            } closed{*s, account};
            while (!s->stopping) {
                std::vector<std::string> out;
                {
                    std::lock_guard lock(s->mu);
                    // A drop counted after this socket's upgrade ends it. The return leaves the
                    // inner block first, which frees the lock before Closed takes it again.
                    if (s->live_drops != drops) {
                        ws.drop(); // as a lost connection: no close frame
                        return;
                    }
                    // The sockets' turns are the server's clock: a ring
                    // run out ends its call here, a post held till now goes.
                    end_unanswered(*s);
                    post_due(*s);
                    // The position moves on also past events meant for other accounts, so each
                    // event is looked at once by this socket.
                    for (; sent < s->live_out.size(); ++sent)
                        if (auto text = s->live_for(sent, account))
                            out.push_back(std::move(*text));
                    for (; direct < s->live_direct.size(); ++direct)
                        if (s->live_direct[direct].first == account)
                            out.push_back(s->live_direct[direct].second);
                }
                // Sent from a copy with the lock free, so a slow client holds up neither the other
                // sockets nor the requests.
                for (const auto& text : out)
                    ws.send_text(text);
                const auto asked = steady_clock::now();
                // The wait also sets the pace of the loop: with a silent client, a new event goes
                // out within about 200 ms.
                auto frame = ws.recv(milliseconds(200));
                // Nothing long before the time-out: the client has gone.
                if (!frame && steady_clock::now() - asked < milliseconds(100))
                    return;
                if (!frame)
                    continue;
                // WebSocket opcodes: 8 is a close, 9 a ping, 1 a text. The close is answered
                // before the session ends.
                if (frame->opcode == 8) {
                    ws.close(1000);
                    return;
                }
                // The pong, opcode 10, must carry the ping's payload back.
                if (frame->opcode == 9)
                    ws.send_frame({true, 10, false, frame->payload});
                // The text is kept whatever it says, and relayed only if it proves to be a typing
                // notice. Both need the lock, which relay_typing does not take itself.
                if (frame->opcode == 1) {
                    std::lock_guard lock(s->mu);
                    s->live_texts.push_back(frame->payload);
                    relay_typing(*s, account, frame->payload);
                }
            }
        },
        [s](const Request& r) -> std::optional<Response> {
            // A bad ticket answers 401 even while sockets are held; 503 is for clients that could
            // otherwise connect.
            if (!s->valid(r))
                return refused();
            std::lock_guard lock(s->mu);
            if (s->live_held)
                return Response::json(503, "{\"detail\":\"unavailable\"}");
            // Taken as the last step before the upgrade is let through, under the lock, so that
            // anything sent from now on lies at or after these positions.
            live_start = LiveStart{s->live_out.size(), s->live_direct.size(), s->live_drops};
            return std::nullopt;
        });
    add_branding_routes(http_, s);
    add_mail_routes(http_, s);
    add_people_routes(http_, s);
}

TeamServer::TeamServer() : TeamServer(Options{}) {}

TeamServer::~TeamServer() {
    // Set before the server is stopped: the socket loops and the held "/api/me" look at this flag
    // to end, and would otherwise go on waiting.
    s_->stopping = true;
    http_.stop();
}

std::string TeamServer::base_url() const {
    return s_->base;
}
test_peer::Server& TeamServer::http() {
    return http_;
}
std::vector<test_peer::Request> TeamServer::requests() const {
    return http_.requests();
}

// Works on the copy requests() returns, which lives until the loop ends, so its items can be moved
// out without touching the server's record.
std::vector<test_peer::Request> TeamServer::requests_to(const std::string& path) const {
    std::vector<test_peer::Request> out;
    for (auto& r : http_.requests())
        if (r.path == path)
            out.push_back(std::move(r));
    return out;
}

// A ticket without any sign-in. It is not put among the second account's, so it speaks for the
// first.
std::string TeamServer::issue_ticket() {
    std::lock_guard lock(s_->mu);
    return s_->ticket();
}

// Takes any text; a ticket never issued is simply noted, and is refused already for not being
// issued.
void TeamServer::revoke(const std::string& ticket) {
    std::lock_guard lock(s_->mu);
    s_->revoked.insert(ticket);
}

std::vector<std::string> TeamServer::tickets() const {
    std::lock_guard lock(s_->mu);
    return s_->issued;
}

// Returned by reference and without the lock: the code here writes the options in the constructor
// alone.
const Options& TeamServer::options() const {
    return s_->options;
}

std::vector<std::string> TeamServer::live_texts() const {
    std::lock_guard lock(s_->mu);
    return s_->live_texts;
}

std::size_t TeamServer::live_sockets() const {
    std::lock_guard lock(s_->mu);
    return s_->live_open;
}

// True at the first space that is not archived. A space with no "archived" flag counts as open;
// domains without a list of spaces are passed over.
bool TeamServer::lists_a_space() const {
    std::lock_guard lock(s_->mu);
    const jsonkit::Value domains = listed_domains(s_->model, s_->options.domains);
    const jsonkit::Array* list = domains.as_array();
    if (!list)
        return false;
    for (const auto& d : *list) {
        const jsonkit::Value* spaces = d.get("spaces");
        if (!spaces || !spaces->as_array())
            continue;
        for (const auto& sp : *spaces->as_array()) {
            const jsonkit::Value* archived = sp.get("archived");
            if (!(archived && archived->as_bool() && *archived->as_bool()))
                return true;
        }
    }
    return false;
}

// The events as they were appended, whoever they are for; the routes that pick or change the text
// for an account are not applied.
std::vector<std::string> TeamServer::live_events() const {
    std::lock_guard lock(s_->mu);
    return s_->live_out;
}

void TeamServer::push_live(std::string text) {
    std::lock_guard lock(s_->mu);
    s_->live_out.push_back(std::move(text));
    // An empty route, meaning everyone. It keeps the two lists the same length: without it the
    // route of the next event would stand one place too early and be applied to this text.
    s_->live_routes.emplace_back();
}

// ---- the team model ------------------------------------------------------------------------

std::int64_t TeamServer::add_domain(std::string name) {
    std::lock_guard lock(s_->mu);
    return s_->model.add_domain(std::move(name));
}

std::int64_t TeamServer::add_team(std::int64_t domain, std::string name) {
    std::lock_guard lock(s_->mu);
    return s_->model.add_team(domain, std::move(name));
}

std::int64_t TeamServer::add_person(std::int64_t domain, std::string name, std::string status,
                                    std::string note) {
    std::lock_guard lock(s_->mu);
    return s_->model.add_person(domain, std::move(name), std::move(status), std::move(note));
}

// The channel takes its domain from its team, so the team must exist; an unknown one throws before
// anything is added.
std::int64_t TeamServer::add_channel(std::int64_t team, std::string name, std::string topic) {
    std::lock_guard lock(s_->mu);
    auto& m = s_->model;
    auto t = m.teams.find(team);
    if (t == m.teams.end())
        throw std::invalid_argument("no such team: " + std::to_string(team));
    auto id = m.add_space(t->second.domain, team, std::move(name), model::SpaceKind::Channel, {});
    m.spaces.at(id).topic = std::move(topic);
    return id;
}

std::int64_t TeamServer::add_chat(std::int64_t domain, std::vector<std::int64_t> people,
                                  std::string name) {
    std::lock_guard lock(s_->mu);
    // One person and no name make a direct chat. One person with a name, or several people, make a
    // group.
    const bool direct = people.size() == 1 && name.empty();
    // Noted before the loop fills the name in: a name made up from the people, such as "A, B",
    // must not count as one that was given.
    const bool named = !name.empty();
    if (name.empty())
        for (auto p : people)
            name += (name.empty() ? "" : ", ") + s_->model.person(p).name;
    const auto id = s_->model.add_space(domain, std::nullopt, std::move(name),
                                        direct ? model::SpaceKind::Direct : model::SpaceKind::Group,
                                        std::move(people));
    s_->model.space(id).named = named && !direct;
    return id;
}

void TeamServer::keep_space_name(std::int64_t space, std::string name) {
    std::lock_guard lock(s_->mu);
    s_->model.space(space).name = std::move(name);
}

void TeamServer::add_member(std::int64_t space, std::int64_t person) {
    std::lock_guard lock(s_->mu);
    s_->model.add_member(space, person);
}

std::int64_t TeamServer::add_post(std::int64_t space, std::int64_t author, std::string body,
                                  std::string title) {
    std::lock_guard lock(s_->mu);
    // A chat has one running thread, reached with add_chat_message; a post would open a second
    // one.
    if (s_->model.space(space).kind != model::SpaceKind::Channel)
        throw std::invalid_argument("only channels have posts");
    return s_->model.new_thread(space, author, std::move(body), std::move(title));
}

std::int64_t TeamServer::add_reply(std::int64_t thread, std::int64_t author, std::string body) {
    std::lock_guard lock(s_->mu);
    return s_->model.new_message(thread, author, std::move(body));
}

std::int64_t TeamServer::add_chat_message(std::int64_t space, std::int64_t author,
                                          std::string body) {
    std::lock_guard lock(s_->mu);
    return s_->model.new_message(s_->model.space(space).chat, author, std::move(body));
}

std::int64_t TeamServer::add_poll(std::int64_t space, std::int64_t author, std::string question,
                                  std::vector<std::string> options, bool multiple) {
    std::lock_guard lock(s_->mu);
    return s_->model.add_poll(space, author, std::move(question), std::move(options), multiple);
}

std::int64_t TeamServer::add_card(std::int64_t space, std::int64_t author, std::string body,
                                  std::string screen) {
    // Parsed before anything is written, so a bad card throws and leaves no message without its
    // card behind.
    auto card = jsonkit::parse(screen);
    if (!card || !card->is_object())
        throw std::invalid_argument("a card is a JSON object");
    std::lock_guard lock(s_->mu);
    auto& m = s_->model;
    const auto& s = m.space(space);
    // Both ways end in a message id. In a channel the card opens a new thread and new_thread gives
    // the thread's id, so its first message is looked up; in a chat it joins the running thread.
    auto id = s.kind == model::SpaceKind::Channel
                  ? m.threads.at(m.new_thread(space, author, std::move(body), {})).messages.front()
                  : m.new_message(s.chat, author, std::move(body));
    m.messages.at(id).screen = std::move(*card);
    return id;
}

void TeamServer::pin(std::int64_t message, std::int64_t by) {
    std::lock_guard lock(s_->mu);
    // The result is dropped; the person is looked up before the message is changed.
    s_->model.person(by);
    s_->model.message(message).pinned_by = by;
}

void TeamServer::mark_read(std::int64_t thread, std::int64_t person) {
    std::lock_guard lock(s_->mu);
    s_->model.person(person);
    s_->model.thread(thread).read.insert(person);
}

void TeamServer::set_first_unread(std::int64_t thread, std::int64_t message) {
    std::lock_guard lock(s_->mu);
    s_->model.message(message);
    // Kept per account; this sets it for the first one, whoever the model answers as.
    s_->model.thread(thread).first_unread[s_->model.first] = message;
}

void TeamServer::set_card(std::int64_t person, std::string email,
                          std::optional<std::int64_t> tz_offset) {
    std::lock_guard lock(s_->mu);
    s_->model.person(person);
    auto& p = s_->model.people.at(person);
    p.email = std::move(email);
    p.tz_offset = tz_offset;
}

std::int64_t TeamServer::add_activity(ActivityItem item) {
    std::lock_guard lock(s_->mu);
    (void)s_->model.person(item.who);
    // The id and time in the given item are replaced by the model's next ones, so items keep the
    // order in which they were added.
    item.id = s_->model.next_id();
    item.at = s_->model.tick();
    auto& feed = s_->model.feed(s_->model.first);
    // Newest first, so the item just added is the front one, whose id is returned.
    feed.insert(feed.begin(), std::move(item));
    return feed.front().id;
}

std::vector<ActivityItem> TeamServer::activity() const {
    std::lock_guard lock(s_->mu);
    const auto& feeds = s_->model.feeds;
    // Looked up with find, which adds nothing: an account without a feed gives an empty list.
    const auto it = feeds.find(s_->model.first);
    return it == feeds.end() ? std::vector<ActivityItem>{} : it->second;
}

void TeamServer::add_hook(std::int64_t space, std::string name, std::string token) {
    std::lock_guard lock(s_->mu);
    s_->model.space(space).hooks.emplace_back(std::move(name), std::move(token));
}

void TeamServer::set_role(std::int64_t team, std::int64_t person, std::string role) {
    std::lock_guard lock(s_->mu);
    if (!s_->model.teams.count(team))
        throw std::invalid_argument("no such team");
    s_->model.person(person);
    auto& t = s_->model.teams.at(team);
    // A person with a role is also a member. Setting a role again replaces the old one and does
    // not list the person twice.
    if (std::find(t.members.begin(), t.members.end(), person) == t.members.end())
        t.members.push_back(person);
    t.roles[person] = std::move(role);
}

void TeamServer::leave_channel(std::int64_t space, std::int64_t person) {
    std::lock_guard lock(s_->mu);
    std::erase(s_->model.space(space).members, person);
}

// Takes the person out of the team, its roles and all its channels, so no trace of membership is
// left in one of them. Leaving a team one is not in changes nothing.
void TeamServer::leave_team(std::int64_t team, std::int64_t person) {
    std::lock_guard lock(s_->mu);
    auto it = s_->model.teams.find(team);
    if (it == s_->model.teams.end())
        throw std::invalid_argument("no such team");
    std::erase(it->second.members, person);
    it->second.roles.erase(person);
    for (auto& [id, space] : s_->model.spaces)
        if (space.team == team)
            std::erase(space.members, person);
}

void TeamServer::hide_channel(std::int64_t space) {
    std::lock_guard lock(s_->mu);
    auto& m = s_->model;
    // Hidden for the account the model stands for now; between requests that is the first one
    // again.
    m.space(space).hidden_by.insert(m.me);
}

void TeamServer::delete_channel(std::int64_t space, std::int64_t at) {
    std::lock_guard lock(s_->mu);
    // The channel is marked with the time and stays in the model, so its threads are kept and it
    // can be brought back.
    s_->model.space(space).deleted_at = at;
}

void TeamServer::set_team_code(std::int64_t team, std::string code) {
    std::lock_guard lock(s_->mu);
    if (!s_->model.teams.count(team))
        throw std::invalid_argument("no such team");
    s_->model.teams.at(team).code = std::move(code);
}

void TeamServer::ask_reason(std::int64_t space, std::string why) {
    std::lock_guard lock(s_->mu);
    s_->model.space(space).reason_asked = std::move(why);
}

std::int64_t TeamServer::add_file(std::int64_t message, std::string name, std::int64_t bytes,
                                  std::string mime) {
    std::lock_guard lock(s_->mu);
    return s_->model.add_file(message, std::move(name), bytes, std::move(mime));
}

// Empty both for an unknown file and for one listed without its bytes; the result doesn't tell the
// two apart.
std::string TeamServer::file_body(std::int64_t file) const {
    std::lock_guard lock(s_->mu);
    auto it = s_->model.files.find(file);
    return it == s_->model.files.end() ? std::string() : it->second.body;
}

std::int64_t TeamServer::add_tab(std::int64_t space, std::string kind, std::string name,
                                 std::string url, std::string body) {
    std::lock_guard lock(s_->mu);
    return s_->model.add_tab(space, std::move(kind), std::move(name), std::move(url),
                             std::move(body));
}

namespace {

// The drive is made at its first use, by whichever seeding call comes first. Its top folder's id
// follows from the key: "a" gives "top-a". An existing drive is returned as it is.
drive::Drive& seeded_drive(model::Model& m, const std::string& key) {
    auto [it, made] = m.drives.try_emplace(key);
    if (made)
        it->second.top = "top-" + key;
    return it->second;
}

// Adds a folder when there are no bytes and a file when there are; an empty string still makes a
// file, with one empty version. The caller holds the lock.
std::string seed_entry(model::Model& m, const std::string& key, const std::string& parent,
                       std::string name, std::optional<std::string> bytes) {
    drive::Drive& d = seeded_drive(m, key);
    drive::Entry e;
    e.id = drive::item_id(bytes ? 'i' : 'f', m.next_id());
    // An empty parent means the drive's top folder, which has no entry of its own and so is let
    // through by the check below.
    e.parent = parent.empty() ? d.top : parent;
    if (e.parent != d.top && !d.entries.count(e.parent))
        throw std::invalid_argument("no such folder");
    e.folder = !bytes;
    e.name = std::move(name);
    e.at = m.tick();
    e.made = e.at;
    e.by = m.my_name;
    if (bytes)
        e.versions.push_back({std::move(*bytes), e.at, m.my_name});
    // The id goes into both the order and the entries; drive_entries looks up each ordered id and
    // throws if it has no entry.
    d.order.push_back(e.id);
    // Copied out before the entry is moved into the map, because it is still needed as the key and
    // as the result.
    const std::string id = e.id;
    d.entries.emplace(id, std::move(e));
    return id;
}

} // namespace

std::string TeamServer::add_drive_folder(const std::string& key, const std::string& parent,
                                         std::string name) {
    std::lock_guard lock(s_->mu);
    return seed_entry(s_->model, key, parent, std::move(name), std::nullopt);
}

std::string TeamServer::add_drive_file(const std::string& key, const std::string& parent,
                                       std::string name, std::string bytes) {
    std::lock_guard lock(s_->mu);
    return seed_entry(s_->model, key, parent, std::move(name), std::move(bytes));
}

void TeamServer::set_link_policy(const std::string& key, std::string policy, std::string message) {
    std::lock_guard lock(s_->mu);
    auto& d = seeded_drive(s_->model, key);
    // An empty policy takes the drive's policy away, and the message is then ignored.
    if (policy.empty())
        d.link_policy.reset();
    else
        d.link_policy = std::pair{std::move(policy), std::move(message)};
}

void TeamServer::set_drive_manage(const std::string& key, bool manage) {
    std::lock_guard lock(s_->mu);
    seeded_drive(s_->model, key).manage = manage;
}

std::vector<TeamServer::DriveEntry> TeamServer::drive_entries(const std::string& key) const {
    std::lock_guard lock(s_->mu);
    std::vector<DriveEntry> out;
    auto it = s_->model.drives.find(key);
    if (it == s_->model.drives.end())
        return out;
    // In the order the entries were added. Those in the bin are included with their flag set, and
    // a file's versions run from the oldest to the newest.
    for (const auto& id : it->second.order) {
        const auto& e = it->second.entries.at(id);
        DriveEntry de{e.id, e.name, e.parent, e.folder, e.binned.has_value(), {}};
        for (const auto& v : e.versions)
            de.versions.push_back(v.bytes);
        out.push_back(std::move(de));
    }
    return out;
}

void TeamServer::drop_old_versions(const std::string& key) {
    std::lock_guard lock(s_->mu);
    auto it = s_->model.drives.find(key);
    if (it == s_->model.drives.end())
        return;
    for (auto& [id, e] : it->second.entries) {
        // Keeps the last version: of a, b and c just c stays. The size is tested first because an
        // empty list, as folders have, has no last element to stop before.
        if (e.versions.size() > 1)
            e.versions.erase(e.versions.begin(), e.versions.end() - 1);
        e.past.clear();
    }
}

void TeamServer::add_game_kind(std::string kind, std::string title) {
    std::lock_guard lock(s_->mu);
    s_->model.game_kinds.emplace_back(std::move(kind), std::move(title));
}

std::int64_t TeamServer::chat_thread(std::int64_t space) const {
    std::lock_guard lock(s_->mu);
    return s_->model.space(space).chat;
}

void TeamServer::add_inbox_row(std::int64_t thread, std::string reason) {
    std::lock_guard lock(s_->mu);
    // The id is taken from the thread found, so the row is tied to a thread of the model.
    s_->model.inbox.emplace_back(s_->model.thread(thread).id, std::move(reason));
}

std::int64_t TeamServer::add_call(std::int64_t space, std::int64_t by, std::string kind,
                                  std::string direction, std::string outcome,
                                  std::int64_t seconds) {
    std::lock_guard lock(s_->mu);
    auto& m = s_->model;
    // Space and person are looked up first, before an id is used or the call is written down.
    m.space(space);
    m.person(by);
    const std::int64_t id = m.next_id();
    // Filed in the first account's history alone, so the direction is as that account sees it.
    m.calls_of(m.first).push_back({id, space, by, std::move(kind), std::move(direction), std::move(outcome),
                       m.tick(), seconds});
    return id;
}

std::int64_t TeamServer::head_of(std::int64_t thread) const {
    std::lock_guard lock(s_->mu);
    const auto& t = s_->model.thread(thread);
    // front() on an empty list is undefined, so a thread without messages throws instead.
    if (t.messages.empty())
        throw std::invalid_argument("the thread has no message yet");
    return t.messages.front();
}

Demo TeamServer::seed_demo() {
    std::lock_guard lock(s_->mu);
    // Keeps the seeded ids in the model as well, where demo() finds them later.
    return s_->model.demo = s_->model.seed_demo();
}

Demo TeamServer::demo() const {
    std::lock_guard lock(s_->mu);
    return s_->model.demo;
}

void TeamServer::set_clock(std::int64_t unix_seconds) {
    std::lock_guard lock(s_->mu);
    s_->model.clock = unix_seconds;
    // The flag goes with the value, so that a clock set to 0 can still be told from one never set.
    s_->model.clock_set = true;
}

std::int64_t TeamServer::post_as(std::int64_t person, std::int64_t where, std::string text) {
    std::lock_guard lock(s_->mu);
    s_->model.person(person);
    // Marks the post as made through the server and not as seeding. Declared after the lock, it is
    // switched off again before the lock is freed, even if speak throws.
    Serving serving(s_->model);
    return s_->model.speak(person, where, std::move(text));
}

void TeamServer::type_as(std::int64_t person, std::int64_t where) {
    std::lock_guard lock(s_->mu);
    s_->model.typing(person, where);
}

} // namespace test_team
