// The call server of the test team: rooms at "/ws/{room}" that speak the
// call signalling (join, welcome, the door, peers coming and going, signals
// relayed to the addressed peer, pong, error), with cues that make a room
// silent or drop its sockets; the call tickets, each good for its own call
// only, the presence reports, and the second account's sign-in.
#include "calls.hpp"
#include "state.hpp"

#include "jsonkit/read.hpp"
#include "jsonkit/write.hpp"

#include <chrono>
#include <cstdio>
#include <deque>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>

namespace test_team {

using test_peer::Request;
using test_peer::Response;

struct CallRooms {
    struct Peer {
        std::string name;
        std::optional<std::string> tag;
        bool host = false;
        bool in = false;         // in the call (else at the door)
        bool declined = false;   // to be closed once its queue is out
        std::deque<std::string> out;
    };
    struct Room {
        RoomOptions options;
        std::map<std::uint64_t, Peer> peers; // in the call and at the door
        bool silent = false;
        std::uint64_t drops = 0;
        std::vector<std::string> joins;
    };
    // What a ticket vouches for: the account it was given to (its tag), the
    // conversation it was asked for in and the room of its call. A ticket
    // asked for in a conversation without a running call is the call's of
    // the room it first enters, a room of its own conversation's call or
    // one of no conversation (a room a test opened).
    struct Vouch {
        std::string tag;
        std::optional<std::int64_t> space;
        std::optional<std::string> room;
    };
    // The conversation (its space) whose call each call room is.
    std::map<std::string, std::int64_t> conversation_of;
    mutable std::mutex mu;
    std::map<std::string, Room> rooms;
    std::uint64_t next_peer = 1;
    // By the ticket; a ticket leaves with its call.
    std::map<std::string, Vouch> vouches;
    std::vector<std::string> tickets;
    std::vector<Presence> presence;

    Room& room(const std::string& name) {
        auto it = rooms.find(name);
        if (it == rooms.end())
            throw std::invalid_argument("no such room: " + name);
        return it->second;
    }
};

std::shared_ptr<CallRooms> make_call_rooms() { return std::make_shared<CallRooms>(); }

namespace {

using namespace std::chrono_literals;

// No member hears a message larger than this from another: it is dropped
// unread, and its sender stays in the call. The members' own sockets take
// no more either.
constexpr std::size_t kLargestMessage = 1024 * 1024;

jsonkit::Value num(std::uint64_t n) { return jsonkit::Number::from_u64(n); }

jsonkit::Value peer_json(std::uint64_t id, const CallRooms::Peer& p) {
    jsonkit::Object o{{"id", num(id)}, {"name", p.name}};
    o.push("tag", p.tag ? jsonkit::Value(*p.tag) : jsonkit::Value());
    return o;
}

void tell_hosts(CallRooms::Room& room, const jsonkit::Value& msg, std::uint64_t except = 0) {
    for (auto& [id, p] : room.peers)
        if (p.in && p.host && id != except)
            p.out.push_back(jsonkit::to_string(msg));
}

// The peer enters the call: its welcome, the others' news, and for a host
// the guests at the door.
void let_in(CallRooms::Room& room, std::uint64_t id) {
    auto& me = room.peers.at(id);
    me.in = true;
    jsonkit::Array others;
    jsonkit::Array waiting;
    for (const auto& [other, p] : room.peers) {
        if (other == id)
            continue;
        if (p.in)
            others.push_back(peer_json(other, p));
        else
            waiting.push_back(peer_json(other, p));
    }
    auto ice = jsonkit::parse(room.options.ice);
    jsonkit::Object welcome{{"t", "welcome"}, {"you", num(id)}, {"peers", std::move(others)}};
    welcome.push("ice", ice ? std::move(*ice) : jsonkit::Value(jsonkit::Array{}));
    me.out.push_back(jsonkit::to_string(welcome));
    if (me.host)
        me.out.push_back(jsonkit::to_string(jsonkit::Object{{"t", "you-are-host"}, {"waiting", std::move(waiting)}}));
    const std::string joined =
        jsonkit::to_string(jsonkit::Object{{"t", "peer-joined"}, {"peer", peer_json(id, me)}});
    for (auto& [other, p] : room.peers)
        if (other != id && p.in)
            p.out.push_back(joined);
}

void leave(CallRooms::Room& room, std::uint64_t id) {
    auto it = room.peers.find(id);
    if (it == room.peers.end())
        return;
    const bool was_in = it->second.in;
    room.peers.erase(it);
    if (was_in) {
        const std::string left = jsonkit::to_string(jsonkit::Object{{"t", "peer-left"}, {"id", num(id)}});
        for (auto& [other, p] : room.peers)
            if (p.in)
                p.out.push_back(left);
    } else {
        tell_hosts(room, jsonkit::Object{{"t", "left-the-door"}, {"id", num(id)}});
    }
}

const std::string* text_of(const jsonkit::Value& v, const char* key) {
    const jsonkit::Value* m = v.get(key);
    return m ? m->as_string() : nullptr;
}

std::optional<std::uint64_t> id_of(const jsonkit::Value& v, const char* key) {
    const jsonkit::Value* m = v.get(key);
    if (!m || !m->as_number() || !m->as_number()->is_u64())
        return std::nullopt;
    return m->as_number()->u64();
}

// One message of a peer in the call.
void act(CallRooms::Room& room, std::uint64_t id, const jsonkit::Value& msg) {
    const std::string* t = text_of(msg, "t");
    if (!t)
        return;
    auto& me = room.peers.at(id);
    if (*t == "ping") {
        if (!room.silent)
            me.out.push_back(R"({"t":"pong"})");
    } else if (*t == "signal" && me.in) {
        auto to = id_of(msg, "to");
        const jsonkit::Value* data = msg.get("data");
        if (!to || !data || !room.peers.contains(*to) || !room.peers.at(*to).in)
            return;
        std::string relayed = jsonkit::to_string(jsonkit::Object{{"t", "signal"}, {"from", num(id)}, {"data", *data}});
        if (relayed.size() <= kLargestMessage)
            room.peers.at(*to).out.push_back(std::move(relayed));
    } else if ((*t == "admit" || *t == "decline") && me.in && me.host) {
        auto guest = id_of(msg, "id");
        if (!guest || !room.peers.contains(*guest) || room.peers.at(*guest).in)
            return;
        tell_hosts(room, jsonkit::Object{{"t", "left-the-door"}, {"id", num(*guest)}});
        if (*t == "admit") {
            let_in(room, *guest);
        } else {
            auto& g = room.peers.at(*guest);
            g.out.push_back(R"({"t":"declined"})");
            g.declined = true;
        }
    }
}

// A member's text messages from its frames: fragments joined, and a message
// over the largest size let go whole.
class Texts {
public:
    // The text once the frame ends one; nothing for a fragment, a message
    // let go and every other kind of frame.
    std::optional<std::string> take(test_peer::Frame& frame) {
        if (frame.opcode == 1) {
            open_ = true;
            too_big_ = false;
            text_.clear();
        } else if (frame.opcode != 0 || !open_) {
            return std::nullopt;
        }
        if (!too_big_ && text_.size() + frame.payload.size() <= kLargestMessage)
            text_ += frame.payload;
        else
            too_big_ = true, std::string().swap(text_);
        if (!frame.fin)
            return std::nullopt;
        open_ = false;
        if (too_big_)
            return std::nullopt;
        return std::move(text_);
    }

private:
    std::string text_;
    bool open_ = false;
    bool too_big_ = false;
};

void session(const TeamServer::State* s, CallRooms& rooms, const std::string& name, test_peer::WebSocket& ws) {
    auto first = ws.recv(5s);
    if (!first || first->opcode != 1 || !first->fin || first->payload.size() > kLargestMessage)
        return;
    auto join = jsonkit::parse(first->payload);
    const std::string* t = join ? text_of(*join, "t") : nullptr;
    const std::string* who = join ? text_of(*join, "name") : nullptr;
    if (!t || *t != "join" || !who) {
        ws.send_text(R"({"t":"error","message":"nejdřív join"})");
        return;
    }
    const std::string* ticket = text_of(*join, "ticket");
    std::uint64_t id = 0;
    std::uint64_t drops = 0;
    {
        std::lock_guard lock(rooms.mu);
        auto& room = rooms.room(name);
        room.joins.push_back(first->payload);
        // A ticket enters its own call's room alone: not another call's,
        // and no room once its call is over.
        const auto vouched = ticket ? rooms.vouches.find(*ticket) : rooms.vouches.end();
        const auto conversation = rooms.conversation_of.find(name);
        const auto elsewhere = [&](const CallRooms::Vouch& v) {
            if (v.room)
                return *v.room != name;
            return conversation != rooms.conversation_of.end() && v.space != conversation->second;
        };
        if (ticket && (vouched == rooms.vouches.end() || elsewhere(vouched->second))) {
            ws.send_text(R"({"t":"error","message":"Vstupenka k hovoru neplatí."})");
            return;
        }
        if (ticket)
            vouched->second.room = name;
        id = rooms.next_peer++;
        drops = room.drops;
        CallRooms::Peer p;
        p.name = *who;
        // The tag names whom the member stands for (the host's tools go by
        // it): it is the account the ticket was given to, whatever tag the
        // join names, and a member without a ticket has none.
        if (ticket)
            p.tag = vouched->second.tag;
        p.host = room.options.door && ticket;
        room.peers[id] = std::move(p);
        if (room.options.door && !ticket) {
            room.peers.at(id).out.push_back(R"({"t":"knocking"})");
            tell_hosts(room, jsonkit::Object{{"t", "at-the-door"}, {"peer", peer_json(id, room.peers.at(id))}}, id);
        } else {
            let_in(room, id);
        }
    }
    Texts texts;
    for (;;) {
        std::deque<std::string> out;
        bool declined = false;
        {
            std::lock_guard lock(rooms.mu);
            auto& room = rooms.room(name);
            if (room.drops != drops || s->stopping) {
                leave(room, id);
                ws.drop(); // as a lost connection: no close frame
                return;
            }
            auto& me = room.peers.at(id);
            if (!room.silent)
                out.swap(me.out);
            declined = me.declined;
        }
        for (const auto& text : out)
            ws.send_text(text);
        if (declined) {
            std::lock_guard lock(rooms.mu);
            rooms.room(name).peers.erase(id);
            ws.close(1000);
            return;
        }
        const auto asked = std::chrono::steady_clock::now();
        auto frame = ws.recv(100ms);
        if (!frame && std::chrono::steady_clock::now() - asked < 50ms)
            break; // the client has gone
        if (!frame)
            continue;
        if (frame->opcode == 8)
            break;
        auto text = texts.take(*frame);
        if (!text)
            continue;
        auto msg = jsonkit::parse(*text);
        if (!msg)
            continue;
        std::lock_guard lock(rooms.mu);
        act(rooms.room(name), id, *msg);
    }
    std::lock_guard lock(rooms.mu);
    leave(rooms.room(name), id);
}

} // namespace

void open_call_room(TeamServer::State& s, const std::string& room, const RoomOptions& options) {
    {
        std::lock_guard lock(s.rooms->mu);
        if (s.rooms->rooms.contains(room))
            return;
        s.rooms->rooms[room].options = options;
    }
    // The state outlives the sessions: the server stops, and waits for
    // them, before the state goes.
    const TeamServer::State* state = &s;
    s.http->on_websocket("/ws/" + room, [state, rooms = s.rooms, room](const Request&, test_peer::WebSocket& ws) {
        session(state, *rooms, room, ws);
    });
}

void bind_call_room(TeamServer::State& s, const std::string& room, std::int64_t space) {
    std::lock_guard lock(s.rooms->mu);
    s.rooms->conversation_of[room] = space;
}

const Account& TeamServer::State::account_of(const Request& r) const {
    auto auth = r.header("authorization");
    std::lock_guard lock(mu);
    if (auth && auth->rfind("Bearer ", 0) == 0 && second_tickets.contains(auth->substr(7)))
        return options.second;
    return options.account;
}

namespace routes {

namespace {

// Whether the request carries a ticket of the second account (the routes
// run with the state locked).
bool by_second(const Call& c) {
    auto auth = c.r.header("authorization");
    return auth && auth->size() > 7 && c.s.second_tickets.contains(auth->substr(7));
}

// 128 bits from the system's random source, in hex: a ticket that another
// member cannot work out from its own.
std::string unguessable() {
    std::random_device source;
    std::string out;
    for (int i = 0; i < 4; ++i) {
        char part[9];
        std::snprintf(part, sizeof part, "%08x", unsigned(source()));
        out += part;
    }
    return out;
}

jsonkit::Value person(const Call& c, std::int64_t id) {
    if (id == c.m.me)
        return jsonkit::Object{{"id", jsonkit::Number::from_i64(id)}, {"name", c.m.my_name}};
    return c.m.who(id);
}

} // namespace

// A ticket for the call of the thread's conversation: the room of the call
// that runs in its space, when one does.
Response call_ticket(Call& c) {
    const Account& a = by_second(c) ? c.s.options.second : c.s.options.account;
    std::optional<std::string> room;
    std::optional<std::int64_t> space;
    if (auto thread = c.m.threads.find(c.id()); thread != c.m.threads.end()) {
        space = thread->second.space;
        for (const auto& [id, call] : c.m.live_calls)
            if (call.space == thread->second.space)
                room = "calls/" + std::to_string(id);
    }
    std::lock_guard lock(c.s.rooms->mu);
    std::string ticket = "vstupenka-" + unguessable();
    c.s.rooms->tickets.push_back(ticket);
    c.s.rooms->vouches[ticket] = {std::to_string(a.id), space, room};
    return answer(200, jsonkit::Object{{"ticket", ticket}, {"tag", std::to_string(a.id)}, {"name", a.name}});
}

Response call_presence(Call& c) {
    const jsonkit::Value* here = field(c, "here");
    if (!here || !here->is_bool())
        return fail(400, "here must be true or false");
    const std::int64_t who = by_second(c) ? c.s.options.second.id : c.s.options.account.id;
    {
        std::lock_guard lock(c.s.rooms->mu);
        c.s.rooms->presence.push_back({c.id(), here->get_bool(), who});
    }
    // A call that all who were in it have left is over.
    if (auto it = c.m.live_calls.find(c.id()); it != c.m.live_calls.end()) {
        auto& call = it->second;
        if (here->get_bool()) {
            call.joined.insert(who);
            call.present.insert(who);
        } else {
            call.present.erase(who);
            if (call.present.empty() && !call.joined.empty())
                finish_call(c.s, c.id(), "ended");
        }
    }
    return done();
}

} // namespace routes

void end_call_tickets(TeamServer::State& s, std::int64_t call) {
    const std::string room = "calls/" + std::to_string(call);
    std::lock_guard lock(s.rooms->mu);
    std::erase_if(s.rooms->vouches, [&](const auto& entry) { return entry.second.room == room; });
}

namespace routes {

void ring_others(Call& c, const model::Space& s, std::int64_t call, const std::string& kind) {
    open_call_room(c.s, "calls/" + std::to_string(call), {});
    bind_call_room(c.s, "calls/" + std::to_string(call), s.id);
    const bool second = by_second(c);
    const std::int64_t caller = second ? c.s.options.second.id : c.s.options.account.id;
    const std::int64_t other = second ? c.s.options.account.id : c.s.options.second.id;
    c.m.live_calls[call] = {call, s.id, caller, kind, wall_clock()};
    if (other == 0 || std::find(s.members.begin(), s.members.end(), other) == s.members.end())
        return;
    c.m.live_calls[call].ring_until = std::chrono::steady_clock::now() + c.s.options.ring_for;
    jsonkit::Object ringing{{"t", "call-ringing"},
                            {"thread", jsonkit::Number::from_i64(s.chat)},
                            {"call", jsonkit::Number::from_i64(call)},
                            {"from", person(c, caller)},
                            {"kind", kind},
                            {"url", c.s.base + "/calls/" + std::to_string(call)}};
    c.s.live_direct.emplace_back(other, jsonkit::to_string(ringing));
}

} // namespace routes

void TeamServer::second_account_is(std::int64_t person) {
    std::lock_guard lock(s_->mu);
    s_->options.second.id = person;
}

std::string TeamServer::issue_second_ticket() {
    std::lock_guard lock(s_->mu);
    std::string t = s_->ticket();
    s_->second_tickets.insert(t);
    return t;
}

std::string TeamServer::open_room(const std::string& room, RoomOptions options) {
    open_call_room(*s_, room, options);
    return s_->base + "/" + room;
}

void TeamServer::silence_room(const std::string& room, bool silent) {
    std::lock_guard lock(s_->rooms->mu);
    s_->rooms->room(room).silent = silent;
}

void TeamServer::drop_room(const std::string& room) {
    std::lock_guard lock(s_->rooms->mu);
    ++s_->rooms->room(room).drops;
}

std::vector<std::string> TeamServer::room_joins(const std::string& room) const {
    std::lock_guard lock(s_->rooms->mu);
    return s_->rooms->room(room).joins;
}

std::size_t TeamServer::room_size(const std::string& room) const {
    std::lock_guard lock(s_->rooms->mu);
    std::size_t n = 0;
    for (const auto& [id, p] : s_->rooms->room(room).peers)
        n += p.in ? 1 : 0;
    return n;
}

std::vector<std::string> TeamServer::call_tickets() const {
    std::lock_guard lock(s_->rooms->mu);
    return s_->rooms->tickets;
}

std::vector<Presence> TeamServer::presence() const {
    std::lock_guard lock(s_->rooms->mu);
    return s_->rooms->presence;
}

} // namespace test_team
