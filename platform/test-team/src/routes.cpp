// The team model's routes: path patterns whose "{}" take a decimal id, each
// answering one request of the space views from the model, or changing it
// and sending the change's realtime event.
#include "calls.hpp"
#include "routes_menus.hpp"

#include "jsonkit/read.hpp"
#include "jsonkit/write.hpp"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <optional>
#include <string_view>

namespace test_team {

using model::Model;
using model::SpaceKind;
using test_peer::Request;
using test_peer::Response;

namespace {

// A whole decimal id: digits only, no sign, no leading zero, within 64 bits.
std::optional<std::int64_t> id_of(std::string_view text) {
    if (text.empty() || text.size() > 18 || (text.size() > 1 && text[0] == '0'))
        return std::nullopt;
    std::int64_t n = 0;
    for (char c : text)
        if (c < '0' || c > '9')
            return std::nullopt;
    std::from_chars(text.data(), text.data() + text.size(), n);
    return n;
}

// The path against a pattern segment by segment; each "{}" takes an id,
// each "{*}" any segment as text.
bool match(std::string_view pattern, std::string_view path, std::vector<std::int64_t>& ids,
           std::vector<std::string>& words) {
    ids.clear();
    words.clear();
    while (!pattern.empty() || !path.empty()) {
        if (pattern.empty() || path.empty() || pattern[0] != '/' || path[0] != '/')
            return false;
        pattern.remove_prefix(1);
        path.remove_prefix(1);
        auto p_end = std::min(pattern.find('/'), pattern.size());
        auto s_end = std::min(path.find('/'), path.size());
        auto p = pattern.substr(0, p_end);
        auto s = path.substr(0, s_end);
        if (p == "{}") {
            auto id = id_of(s);
            if (!id)
                return false;
            ids.push_back(*id);
        } else if (p == "{*}") {
            if (s.empty())
                return false;
            words.push_back(decode(s));
        } else if (p != s) {
            return false;
        }
        pattern.remove_prefix(p_end);
        path.remove_prefix(s_end);
    }
    return true;
}

} // namespace

namespace routes {

Response answer(int status, const jsonkit::Value& body) {
    return Response::json(status, jsonkit::to_string(body));
}

// A refusal says why in plain text, which the app shows after what failed.
Response fail(int status, const char* detail) {
    return Response::text(status, detail);
}

Response done() {
    return Response::json(200, "{}");
}

const jsonkit::Value* field(const Call& c, const char* key) {
    return c.body.is_object() ? c.body.get(key) : nullptr;
}

const std::string* text_field(const Call& c, const char* key) {
    const auto* v = field(c, key);
    return v ? v->as_string() : nullptr;
}

std::optional<std::int64_t> id_field(const Call& c, const char* key) {
    const auto* v = field(c, key);
    const auto* n = v ? v->as_number() : nullptr;
    if (!n || !n->is_i64())
        return std::nullopt;
    return n->i64();
}

bool is_member(const Model& m, const model::Space& s) {
    return std::find(s.members.begin(), s.members.end(), m.me) != s.members.end();
}

model::Team* team_of(Call& c, Response& refusal) {
    auto it = c.m.teams.find(c.id());
    if (it == c.m.teams.end()) {
        refusal = fail(404, "no such team");
        return nullptr;
    }
    return &it->second;
}

void add_own_status(const Model& m, jsonkit::Object& me) {
    const auto own = m.people.find(m.me);
    if (own == m.people.end())
        return;
    const model::Person& p = own->second;
    jsonkit::Value* settings = me.find("settings");
    if (!settings)
        settings = &me.push("settings", jsonkit::Object{});
    jsonkit::Object& record = settings->get_object();
    auto end = [](const std::optional<std::int64_t>& at) {
        return at ? jsonkit::Value(jsonkit::Number::from_i64(*at)) : jsonkit::Value();
    };
    record.set("status", p.status);
    record.set("status_until", end(p.status_until));
    record.set("note", p.note);
    record.set("note_until", end(p.note_until));
}

} // namespace routes

namespace {

using namespace routes;

// A query id: nothing when absent, an error when not an id.
struct QueryId {
    bool bad = false;
    std::optional<std::int64_t> id;
};
QueryId query_id(const Call& c, std::string_view key) {
    auto raw = c.query(key);
    if (!raw)
        return {};
    auto id = id_of(*raw);
    return id ? QueryId{false, id} : QueryId{true, std::nullopt};
}

// The record of the call's first id in `map`, when the account is in the
// space it belongs to (`space_id` of the record); else the refusal is set.
template <class Map, class SpaceId>
auto* record_of(const Call& c, Map& map, const char* missing, SpaceId space_id, Response& refusal) {
    auto it = map.find(c.id());
    if (it == map.end()) {
        refusal = fail(404, missing);
        return static_cast<decltype(&it->second)>(nullptr);
    }
    if (!is_member(c.m, c.m.spaces.at(space_id(it->second)))) {
        refusal = fail(403, "not a member");
        return static_cast<decltype(&it->second)>(nullptr);
    }
    return &it->second;
}

model::Space* space_of(const Call& c, Response& refusal) {
    return record_of(
        c, c.m.spaces, "no such space", [](const model::Space& s) { return s.id; }, refusal);
}

model::Thread* thread_of(const Call& c, Response& refusal) {
    return record_of(
        c, c.m.threads, "no such thread", [](const model::Thread& t) { return t.space; }, refusal);
}

model::Message* message_of(const Call& c, Response& refusal) {
    return record_of(
        c, c.m.messages, "no such message",
        [&](const model::Message& m) { return c.m.threads.at(m.thread).space; }, refusal);
}

model::Tab* tab_of(const Call& c, Response& refusal) {
    return record_of(
        c, c.m.tabs, "no such tab", [](const model::Tab& t) { return t.space; }, refusal);
}

model::Poll* poll_of(const Call& c, Response& refusal) {
    return record_of(
        c, c.m.polls, "no such poll",
        [&](const model::Poll& p) {
            return c.m.threads.at(c.m.messages.at(p.message).thread).space;
        },
        refusal);
}

void tabs_changed(Model& m, std::int64_t space) {
    m.send_live(
        jsonkit::Object{{"t", "tabs-changed"}, {"space", jsonkit::Number::from_i64(space)}});
}

void poll_changed(Model& m, const model::Poll& p) {
    const auto& thread = m.threads.at(m.messages.at(p.message).thread);
    m.send_live(jsonkit::Object{{"t", "poll-changed"},
                                {"thread", jsonkit::Number::from_i64(thread.id)},
                                {"space", jsonkit::Number::from_i64(thread.space)}});
}

// Nothing new goes into an archived space or a channel of an archived team.
std::optional<Response> refuse_archived(Call& c, std::int64_t space) {
    if (!c.m.archived(c.m.spaces.at(space)))
        return std::nullopt;
    return fail(409, "the space is archived");
}

// A message of the account from a send's body ("body", "priority",
// "reply_to"), added to the thread and announced. Gives the answer.
Response send_into(Call& c, std::int64_t thread) {
    if (auto no = refuse_archived(c, c.m.threads.at(thread).space))
        return *no;
    const auto* body = text_field(c, "body");
    if (!body)
        return fail(400, "body must be text");
    const auto* priority = text_field(c, "priority");
    // A space that asks for a reason refuses the message until one comes.
    const auto* consent = text_field(c, "consent");
    const auto& why = c.m.spaces.at(c.m.threads.at(thread).space).reason_asked;
    if (!why.empty() && (!consent || consent->empty()))
        return answer(403, jsonkit::Object{{"policy", "reason"}, {"why", why}});
    auto id = c.m.new_message(thread, c.m.me, *body);
    auto& msg = c.m.messages.at(id);
    if (priority)
        msg.priority = *priority;
    if (auto quoted = id_field(c, "reply_to"); quoted && c.m.messages.count(*quoted))
        msg.reply_to = quoted;
    c.m.note_mentions(msg);
    c.m.announce(msg);
    return answer(200, jsonkit::Object{{"id", jsonkit::Number::from_i64(id)}});
}

using Handler = Response (*)(Call&);

// A handler of one record: the record of the call's first id, found by
// `lookup` in the account's spaces, else the lookup's refusal.
template <class R, R* (*lookup)(const Call&, Response&), Response (*handle)(Call&, R&)>
Response with(Call& c) {
    Response no;
    R* record = lookup(c, no);
    return record ? handle(c, *record) : no;
}
template <Response (*h)(Call&, model::Space&)>
constexpr Handler on_space = with<model::Space, space_of, h>;
template <Response (*h)(Call&, model::Thread&)>
constexpr Handler on_thread = with<model::Thread, thread_of, h>;
template <Response (*h)(Call&, model::Message&)>
constexpr Handler on_message = with<model::Message, message_of, h>;
template <Response (*h)(Call&, model::Tab&)> constexpr Handler on_tab = with<model::Tab, tab_of, h>;
template <Response (*h)(Call&, model::Poll&)>
constexpr Handler on_poll = with<model::Poll, poll_of, h>;

// A space route of its own file, given the space and the body.
template <menus::SpaceRoute h> Response space_body(Call& c, model::Space& s) {
    return h(c.m, s, c.body);
}

struct Route {
    const char* method;
    const char* pattern;
    Handler handler;
    bool raw = false; // the body is taken as it came, not read as JSON
};

// ---- pictures ------------------------------------------------------------------------------

// A space's picture: the JPEG as the client sent it, kept for the GET and
// announced to the account's other windows.
Response picture_upload(Call& c, model::Space& s) {
    if (c.r.header("content-type") != "image/jpeg")
        return fail(415, "the picture must be sent as image/jpeg");
    if (c.r.body.size() < 4 || c.r.body.compare(0, 3, "\xFF\xD8\xFF") != 0)
        return fail(400, "the body is not a JPEG");
    s.picture = c.r.body;
    ++s.picture_version;
    c.m.spaces_changed();
    return done();
}

Response picture_read(Call&, model::Space& s) {
    if (s.picture.empty())
        return fail(404, "the space has no picture");
    return Response{200, {{"content-type", "image/jpeg"}}, s.picture};
}

// ---- reads ---------------------------------------------------------------------------------

// A list of the space's records.
template <jsonkit::Value (Model::*list)(const model::Space&) const>
Response space_list(Call& c, model::Space& s) {
    return answer(200, (c.m.*list)(s));
}

// A page of the space's posts or chat, before the "before" id when given.
template <jsonkit::Value (Model::*page)(const model::Space&, std::optional<std::int64_t>) const>
Response space_page(Call& c, model::Space& s) {
    auto before = query_id(c, "before");
    if (before.bad)
        return fail(400, "before must be an id");
    return answer(200, (c.m.*page)(s, before.id));
}

// The newest page of a chat is what its reader sees: the chat is read.
Response chat_page(Call& c, model::Space& s) {
    auto page = space_page<&Model::chat_json>(c, s);
    if (page.status == 200 && !c.query("before")) {
        c.m.unread_chats[c.m.me].erase(s.chat);
        c.m.read_through(s.chat, c.m.me);
    }
    return page;
}

Response thread_read(Call& c, model::Thread& t) {
    auto before = query_id(c, "before");
    auto around = query_id(c, "around");
    if (before.bad || around.bad)
        return fail(400, "before and around must be ids");
    if (around.id && std::find(t.messages.begin(), t.messages.end(), *around.id) == t.messages.end())
        return fail(404, "no such message in the thread");
    return answer(200, c.m.conversation_json(t, around.id ? std::nullopt : before.id, around.id));
}

Response people(Call& c) {
    auto domain = query_id(c, "domain");
    if (domain.bad || !domain.id)
        return fail(400, "domain must be an id");
    if (!c.m.domain_names.count(*domain.id))
        return fail(404, "no such domain");
    return answer(200, c.m.people_json(*domain.id));
}

Response inbox(Call& c) {
    return answer(200, c.m.inbox_json());
}

Response game_kinds(Call& c) {
    jsonkit::Array out;
    for (const auto& [kind, title] : c.m.game_kinds)
        out.push_back(jsonkit::Object{{"kind", kind}, {"title", title}});
    return answer(200, out);
}

// ---- writes --------------------------------------------------------------------------------

Response chat_send(Call& c, model::Space& s) {
    return send_into(c, s.chat);
}

Response thread_send(Call& c, model::Thread& t) {
    return send_into(c, t.id);
}

// A new post: "title" and "body" (null for a post whose files follow).
// A chat has no posts: what comes for one goes into its conversation, whose
// thread is the answer, so that the files that follow land there as
// messages; a text that comes with it is a message of its own.
// A post or a chat message made now by the signed-in account: the new
// thread, or the chat's, whose id is answered.
std::int64_t post_now(Model& m, model::Space& s, const std::string& body, const std::string& title) {
    if (s.kind != SpaceKind::Channel) {
        if (!body.empty()) {
            auto& msg = m.messages.at(m.new_message(s.chat, m.me, body));
            m.note_mentions(msg);
            m.announce(msg);
        }
        return s.chat;
    }
    auto thread = m.new_thread(s.id, m.me, body, title);
    auto& head = m.messages.at(m.threads.at(thread).messages.front());
    m.note_mentions(head);
    m.announce(head);
    return thread;
}

Response thread_start(Call& c, model::Space& s) {
    if (auto no = refuse_archived(c, s.id))
        return *no;
    const auto* title = text_field(c, "title");
    const auto* body = field(c, "body");
    if ((field(c, "title") && !title) || !body || (!body->is_null() && !body->is_string()))
        return fail(400, "title and body must be text");
    const std::string text = body->is_string() ? body->get_string() : "";
    // Sent to be posted later: nobody sees it before its time.
    if (const auto at = id_field(c, "at"); at && *at > wall_clock()) {
        c.m.held_posts.push_back({s.id, c.m.me, c.m.my_name, text, title ? *title : "", *at});
        return answer(200, jsonkit::Object{{"at", jsonkit::Number::from_i64(*at)}});
    }
    return answer(200, jsonkit::Object{{"id", jsonkit::Number::from_i64(
                                                  post_now(c.m, s, text, title ? *title : ""))}});
}

// A file sent into the thread: its bytes as the body, its name in
// "x-sevo-name" and the text that goes with it in "x-sevo-body" (both
// percent-encoded). A post made for its files takes the first on its head;
// any other file comes as a message of its own.
Response thread_attach(Call& c, model::Thread& t) {
    if (auto no = refuse_archived(c, t.space))
        return *no;
    const auto name_h = c.r.header("x-sevo-name");
    if (!name_h || decode(*name_h).empty())
        return fail(400, "x-sevo-name is required");
    const auto body_h = c.r.header("x-sevo-body");
    const std::string text = body_h ? decode(*body_h) : std::string();
    const auto type_h = c.r.header("content-type");
    std::int64_t message = 0;
    bool announced = false;
    // A chat's conversation has no post waiting for its files.
    if (!t.messages.empty() && c.m.spaces.at(t.space).chat != t.id) {
        auto& last = c.m.messages.at(t.messages.back());
        if (t.messages.size() == 1 && last.author == c.m.me && last.body.empty() &&
            last.files.empty()) {
            message = last.id;
            last.body = text;
            announced = true;
        }
    }
    if (!message)
        message = c.m.new_message(t.id, c.m.me, text);
    const auto file = c.m.add_file(message, decode(*name_h), std::int64_t(c.r.body.size()),
                                   type_h ? std::string(*type_h) : "application/octet-stream");
    c.m.files.at(file).body = c.r.body;
    auto& msg = c.m.messages.at(message);
    if (!announced) {
        c.m.note_mentions(msg);
        c.m.announce(msg);
    }
    return answer(200, jsonkit::Object{{"id", jsonkit::Number::from_i64(message)},
                                       {"file", jsonkit::Number::from_i64(file)}});
}

Response thread_draft(Call& c, model::Thread& t) {
    const auto* body = text_field(c, "body");
    if (!body)
        return fail(400, "body must be text");
    t.drafts[c.m.me] = *body;
    t.drafted_at[c.m.me] = c.m.now();
    return done();
}

// The account has read the thread to its end: the others see it among
// those who read it.
Response thread_seen(Call& c, model::Thread& t) {
    c.m.unread_chats[c.m.me].erase(t.id);
    const bool first = t.read.insert(c.m.me).second;
    c.m.read_through(t.id, c.m.me);
    if (first)
        c.m.send_except(c.m.me, jsonkit::Object{{"t", "seen"},
                                                {"space", jsonkit::Number::from_i64(t.space)},
                                                {"who", c.m.who(c.m.me)}});
    return done();
}

// "person" (null: the account itself) joins or, with "remove", leaves.
Response space_member_set(Call& c, model::Space& s) {
    const auto* person = field(c, "person");
    const auto* remove = field(c, "remove");
    auto who =
        person && person->is_null() ? std::optional<std::int64_t>(c.m.me) : id_field(c, "person");
    if (!who || !remove || !remove->is_bool())
        return fail(400, "person must be an id or null, remove a flag");
    auto p = c.m.people.find(*who);
    if (p == c.m.people.end() || (p->second.domain != s.domain && *who != c.m.me))
        return fail(404, "no such person");
    auto at = std::find(s.members.begin(), s.members.end(), *who);
    if (remove->get_bool() && at != s.members.end())
        s.members.erase(at);
    else if (!remove->get_bool() && at == s.members.end())
        s.members.push_back(*who);
    c.m.spaces_changed();
    return done();
}

// A team channel the account joins by itself, else a change by a member.
Response space_members_post(Call& c) {
    if (auto joined = join_team_channel(c))
        return *joined;
    return on_space<space_member_set>(c);
}

Response tab_add(Call& c, model::Space& s) {
    const auto* kind = text_field(c, "kind");
    const auto* name = text_field(c, "name");
    const auto* url = text_field(c, "url");
    if (!kind || (*kind != "web" && *kind != "note") || !name || !url)
        return fail(400, "kind must be web or note, name and url text");
    c.m.add_tab(s.id, *kind, *name, *url, {});
    tabs_changed(c.m, s.id);
    return done();
}

Response tab_update(Call& c, model::Tab& tab) {
    if (!c.body.is_object())
        return fail(400, "the body must be an object");
    const char* keys[] = {"name", "url", "body"};
    std::string* slots[] = {&tab.name, &tab.url, &tab.body};
    for (const auto* k : keys)
        if (field(c, k) && !text_field(c, k))
            return fail(400, "name, url and body must be text");
    for (int i = 0; i < 3; ++i)
        if (const auto* v = text_field(c, keys[i]))
            *slots[i] = *v;
    tabs_changed(c.m, tab.space);
    return done();
}

Response tab_remove(Call& c, model::Tab& tab) {
    const auto space = tab.space;
    c.m.tabs.erase(tab.id);
    tabs_changed(c.m, space);
    return done();
}

// "options": the chosen positions, each once; at most one unless the poll
// takes several; none takes the vote back.
Response poll_vote(Call& c, model::Poll& p) {
    if (p.closed)
        return fail(409, "the poll is closed");
    const auto* options = field(c, "options");
    if (!options || !options->is_array())
        return fail(400, "options must be a list");
    std::vector<std::uint64_t> chosen;
    for (const auto& o : options->get_array()) {
        const auto* n = o.as_number();
        if (!n || !n->is_u64() || n->u64() >= p.options.size() ||
            std::find(chosen.begin(), chosen.end(), n->u64()) != chosen.end())
            return fail(400, "each option must be a position of the poll, once");
        chosen.push_back(n->u64());
    }
    if (chosen.size() > 1 && !p.multiple)
        return fail(400, "the poll takes one option");
    std::sort(chosen.begin(), chosen.end());
    p.votes[c.m.me] = std::move(chosen);
    poll_changed(c.m, p);
    return done();
}

Response poll_close(Call& c, model::Poll& p) {
    if (p.author != c.m.me)
        return fail(403, "only its author closes a poll");
    p.closed = true;
    poll_changed(c.m, p);
    return done();
}

// "emoji" on or off for the account.
Response react(Call& c, model::Message& msg) {
    const auto* emoji = text_field(c, "emoji");
    if (!emoji || emoji->empty())
        return fail(400, "emoji must be text");
    auto it = std::find_if(msg.reactions.begin(), msg.reactions.end(),
                           [&](const auto& r) { return r.first == *emoji; });
    if (it == msg.reactions.end())
        it = msg.reactions.insert(msg.reactions.end(), {*emoji, {}});
    auto mine = std::find(it->second.begin(), it->second.end(), c.m.me);
    const bool on = mine == it->second.end();
    if (on)
        it->second.push_back(c.m.me);
    else
        it->second.erase(mine);
    c.m.react_noted(msg, c.m.me, *emoji, on,
                    jsonkit::Object{{"t", "reacted"},
                                    {"message", jsonkit::Number::from_i64(msg.id)},
                                    {"emoji", *emoji},
                                    {"who", c.m.who(c.m.me)},
                                    {"on", on}});
    return done();
}

Response edit(Call& c, model::Message& msg) {
    const auto* body = text_field(c, "body");
    if (!body)
        return fail(400, "body must be text");
    if (msg.author != c.m.me)
        return fail(403, "only its author edits a message");
    msg.earlier.emplace_back(msg.body, msg.edited_at.value_or(msg.at));
    msg.body = *body;
    msg.edited_at = c.m.record_time();
    c.m.send_live(jsonkit::Object{{"t", "message-edited"},
                                  {"id", jsonkit::Number::from_i64(msg.id)},
                                  {"body", msg.body},
                                  {"edited_at", jsonkit::Number::from_i64(*msg.edited_at)}});
    return done();
}

// A card's action: "name", "args" and "fields" (the card's own inputs).
Response act(Call& c, model::Message& msg) {
    if (!msg.screen)
        return fail(404, "the message has no card");
    const auto* name = text_field(c, "name");
    const auto* args = field(c, "args");
    const auto* fields = field(c, "fields");
    if (!name || !args || !args->is_object() || !fields || !fields->is_object())
        return fail(400, "name must be text, args and fields objects");
    // The card is settled: its actions give way to a line saying which one
    // was chosen and by whom, and every reader gets the new card.
    jsonkit::Value* top = msg.screen->is_object() ? msg.screen->get_object().find("root") : nullptr;
    jsonkit::Object* root = top ? top->as_object() : nullptr;
    jsonkit::Value* shown = root ? root->find("children") : nullptr;
    jsonkit::Value* node = root ? root->find("node") : nullptr;
    jsonkit::Value* order =
        node && node->is_object() ? node->get_object().find("children") : nullptr;
    if (!shown || !shown->is_array() || !order || !order->is_array())
        return done();
    std::string label = *name;
    const auto person = c.m.people.find(c.m.me);
    const std::string who = person != c.m.people.end() ? person->second.name : c.m.my_name;
    jsonkit::Array kept, kept_order;
    for (const auto& child : shown->get_array()) {
        const auto* o = child.as_object();
        const auto* n = o ? o->find("node") : nullptr;
        const auto* kind = n && n->is_object() ? n->get_object().find("kind") : nullptr;
        if (kind && kind->is_string() && kind->get_string() == "Action") {
            const auto* action = n->get_object().find("name");
            const auto* text = n->get_object().find("label");
            if (action && action->is_string() && action->get_string() == *name && text &&
                text->is_string())
                label = text->get_string();
            continue;
        }
        kept.push_back(child);
        if (const auto* id = o ? o->find("id") : nullptr)
            kept_order.push_back(*id);
    }
    kept.push_back(jsonkit::Object{
        {"shown", "node"},
        {"id", "vysledek"},
        {"node", jsonkit::Object{{"kind", "Kv"},
                                 {"pairs", jsonkit::Array{jsonkit::Array{
                                               "Vyřízeno", label + " (" + who + ")"}}}}}});
    kept_order.push_back("vysledek");
    *shown = std::move(kept);
    *order = std::move(kept_order);
    c.m.send_live(jsonkit::Object{{"t", "view-changed"},
                                  {"id", jsonkit::Number::from_i64(msg.id)},
                                  {"screen", *msg.screen}});
    return done();
}

// A chat with "with" (one person) or "people": the one there is with just
// them, else a new one.
Response open_direct(Call& c) {
    auto domain = id_field(c, "domain");
    if (!domain || !c.m.domain_names.count(*domain))
        return fail(400, "domain must be a domain's id");
    std::vector<std::int64_t> people;
    if (auto with = id_field(c, "with")) {
        people.push_back(*with);
    } else if (const auto* list = field(c, "people"); list && list->is_array()) {
        for (const auto& v : list->get_array()) {
            const auto* n = v.as_number();
            if (!n || !n->is_i64())
                return fail(400, "people must be ids");
            if (n->i64() != c.m.me &&
                std::find(people.begin(), people.end(), n->i64()) == people.end())
                people.push_back(n->i64());
        }
    }
    if (people.empty())
        return fail(400, "with or people must name someone");
    for (auto p : people) {
        auto it = c.m.people.find(p);
        if (it == c.m.people.end() || it->second.domain != *domain || p == c.m.me)
            return fail(404, "no such person");
    }
    std::vector<std::int64_t> want = people;
    want.push_back(c.m.me);
    std::sort(want.begin(), want.end());
    const auto kind = people.size() == 1 ? SpaceKind::Direct : SpaceKind::Group;
    for (const auto& [id, s] : c.m.spaces) {
        auto have = s.members;
        std::sort(have.begin(), have.end());
        if (s.kind == kind && s.domain == *domain && have == want)
            return answer(200, jsonkit::Object{{"space", jsonkit::Number::from_i64(id)}});
    }
    std::string name;
    for (auto p : people)
        name += (name.empty() ? "" : ", ") + c.m.people.at(p).name;
    auto id = c.m.add_space(*domain, std::nullopt, name, kind, people);
    // Called by its people's names until they name it.
    c.m.spaces.at(id).named = false;
    c.m.spaces_changed();
    return answer(200, jsonkit::Object{{"space", jsonkit::Number::from_i64(id)}});
}

Response call(Call& c, model::Space& s) {
    const auto* kind = text_field(c, "kind");
    if (!kind || (*kind != "video" && *kind != "audio"))
        return fail(400, "kind must be video or audio");
    auto id = c.m.next_id();
    ring_others(c, s, id, *kind);
    return answer(200, jsonkit::Object{{"url", c.s.base + "/calls/" + std::to_string(id)},
                                       {"call", jsonkit::Number::from_i64(id)},
                                       {"kind", *kind},
                                       {"thread", jsonkit::Number::from_i64(s.chat)}});
}

// A game of a known kind between the account and another member of the
// space, posted into the space.
Response start_game(Call& c) {
    auto space = id_field(c, "space");
    const auto* kind = text_field(c, "kind");
    if (!space || !kind)
        return fail(400, "space must be an id, kind text");
    auto s = c.m.spaces.find(*space);
    if (s == c.m.spaces.end() || !is_member(c.m, s->second))
        return fail(404, "no such space");
    auto k = std::find_if(c.m.game_kinds.begin(), c.m.game_kinds.end(),
                          [&](const auto& e) { return e.first == *kind; });
    if (k == c.m.game_kinds.end())
        return fail(400, "no such game kind");
    std::int64_t guest = 0;
    for (auto p : s->second.members)
        if (p != c.m.me && !guest)
            guest = p;
    model::Game g{c.m.next_id(), k->first, k->second, c.m.me, guest};
    c.m.games[g.id] = g;
    auto message = c.m.speak(c.m.me, s->first, {});
    c.m.messages.at(message).game = g.id;
    return answer(200, c.m.game_json(g));
}

// ---- the conversation's details: read marks, person cards, hooks, names, pins ----------------

Response person_card(Call& c) {
    auto it = c.m.people.find(c.id());
    if (it == c.m.people.end())
        return fail(404, "no such person");
    return answer(200, c.m.card_json(it->second));
}

Response hooks_list(Call& c, model::Space& s) {
    return answer(200, c.m.hooks_json(s));
}

// "name": the sender's name; the token is the server's.
Response hook_add(Call& c, model::Space& s) {
    const auto* name = text_field(c, "name");
    if (!name || name->empty())
        return fail(400, "name must be text");
    s.hooks.emplace_back(*name, "hook-" + std::to_string(c.m.next_id()));
    return done();
}

// A group chat's name; an empty one gives back its people's names.
Response space_rename(Call& c, model::Space& s) {
    const auto* name = text_field(c, "name");
    if (!name)
        return fail(400, "name must be text");
    if (s.kind == SpaceKind::Channel)
        return rename_channel(c, s);
    if (s.kind != SpaceKind::Group)
        return fail(400, "only group chats take a name");
    c.m.rename(s, *name);
    c.m.spaces_changed();
    return done();
}

// Pins the message for the space, or takes the pin away.
Response pin(Call& c, model::Message& msg) {
    if (msg.pinned_by)
        msg.pinned_by.reset();
    else
        msg.pinned_by = c.m.me;
    c.m.send_live(jsonkit::Object{{"t", "pinned"},
                                  {"message", jsonkit::Number::from_i64(msg.id)},
                                  {"who", msg.pinned_by ? c.m.who(*msg.pinned_by)
                                                        : jsonkit::Value(nullptr)}});
    return done();
}

// Saving is the account's own: a second save takes the message back out.
Response save(Call& c, model::Message& msg) {
    auto& list = c.m.saved[c.m.me];
    if (const auto at = std::find(list.begin(), list.end(), msg.id); at != list.end())
        list.erase(at);
    else
        list.push_back(msg.id);
    return done();
}

Response saved(Call& c) {
    return answer(200, c.m.saved_json());
}

// ---- the jump palette and forwarding ------------------------------------------------------

// With "tab", the search page's tabs; else
// "q": the rows of the account's threads whose title or any message holds
// the text (ASCII letters in any case), newest thread first.
Response search(Call& c) {
    if (const auto tab = c.query("tab"))
        return search_tab(c, *tab);
    const auto raw = c.query("q");
    if (!raw)
        return fail(400, "q is missing");
    const std::string q = ascii_lower(decode(*raw));
    jsonkit::Array out;
    for (auto it = c.m.threads.rbegin(); it != c.m.threads.rend(); ++it) {
        const auto& t = it->second;
        if (!is_member(c.m, c.m.spaces.at(t.space)) || t.messages.empty())
            continue;
        bool hit = ascii_lower(t.title).find(q) != std::string::npos;
        for (auto m : t.messages)
            hit = hit || ascii_lower(c.m.messages.at(m).body).find(q) != std::string::npos;
        if (hit)
            out.push_back(c.m.row_json(t, ""));
    }
    return answer(200, out);
}

// "to": a thread of the account's; "note": text put above the copy.
Response forward(Call& c, model::Message& msg) {
    const auto to = id_field(c, "to");
    const auto* note = text_field(c, "note");
    if (!to || !note)
        return fail(400, "to must be a thread's id and note text");
    auto target = c.m.threads.find(*to);
    if (target == c.m.threads.end())
        return fail(404, "no such thread");
    if (!is_member(c.m, c.m.spaces.at(target->second.space)))
        return fail(403, "not a member");
    // The original travels as the message's quote, its author's name on
    // it, so that nobody takes another's words for the forwarder's; the
    // note is the forwarder's own text.
    auto id = c.m.new_message(*to, c.m.me, *note);
    c.m.messages.at(id).reply_to = msg.id;
    c.m.announce(c.m.messages.at(id));
    return answer(200, jsonkit::Object{{"id", jsonkit::Number::from_i64(id)}});
}

// ---- the edit history ----------------------------------------------------------------------

// Every version of the message's text, oldest first, the current one last.
Response message_history(Call&, model::Message& msg) {
    jsonkit::Array out;
    auto version = [&](const std::string& body, std::int64_t at) {
        out.push_back(jsonkit::Object{{"body", body}, {"at", jsonkit::Number::from_i64(at)}});
    };
    for (const auto& [body, at] : msg.earlier)
        version(body, at);
    version(msg.body, msg.edited_at.value_or(msg.at));
    return answer(200, out);
}

// ---- the main window's dialogs --------------------------------------------------------------

// A new poll: "space" or "thread" (the other null), "question", two or more
// "options" and "multiple". A space's poll opens a post of its own in a
// channel and is a chat message elsewhere; a thread's is a reply in it.
Response poll_add(Call& c) {
    const auto space = id_field(c, "space");
    const auto thread = id_field(c, "thread");
    const auto* question = text_field(c, "question");
    const auto* options = field(c, "options");
    const auto* multiple = field(c, "multiple");
    if (space.has_value() == thread.has_value())
        return fail(400, "a poll goes to a space or a thread");
    if (!question || question->empty() || !options || !options->is_array() || !multiple ||
        !multiple->is_bool())
        return fail(400, "question, options and multiple must be given");
    std::vector<std::string> texts;
    for (const auto& o : options->get_array()) {
        if (!o.is_string() || o.get_string().empty())
            return fail(400, "each option must be text");
        texts.push_back(o.get_string());
    }
    if (texts.size() < 2)
        return fail(400, "a poll needs two options");
    std::int64_t where = space ? *space : 0;
    if (thread) {
        auto it = c.m.threads.find(*thread);
        if (it == c.m.threads.end())
            return fail(404, "no such thread");
        where = it->second.space;
    }
    auto s = c.m.spaces.find(where);
    if (s == c.m.spaces.end())
        return fail(404, "no such space");
    if (!is_member(c.m, s->second))
        return fail(403, "not a member");
    std::int64_t id = 0;
    if (thread) {
        const auto message = c.m.new_message(*thread, c.m.me, {});
        id = c.m.next_id();
        c.m.polls[id] = model::Poll{id,    message, c.m.me, *question, std::move(texts),
                                    multiple->get_bool(), false, {}};
        c.m.messages.at(message).poll = id;
    } else {
        id = c.m.add_poll(where, c.m.me, *question, std::move(texts), multiple->get_bool());
    }
    c.m.announce(c.m.messages.at(c.m.polls.at(id).message));
    return answer(200, jsonkit::Object{{"id", jsonkit::Number::from_i64(id)}});
}

// "code": the team whose code it is takes the account in, with its
// channels; the answer names the team and its domain.
Response team_join(Call& c) {
    const auto* code = text_field(c, "code");
    if (!code || code->empty())
        return fail(400, "code must be text");
    for (auto& [id, team] : c.m.teams) {
        if (team.code != *code)
            continue;
        for (auto& [sid, space] : c.m.spaces)
            if (space.team == id)
                c.m.add_member(sid, c.m.me);
        if (std::find(team.members.begin(), team.members.end(), c.m.me) == team.members.end())
            team.members.push_back(c.m.me);
        c.m.spaces_changed();
        return answer(200, jsonkit::Object{{"id", jsonkit::Number::from_i64(id)},
                                           {"domain", jsonkit::Number::from_i64(team.domain)}});
    }
    return fail(404, "no team has this code");
}

Response team_members(Call& c) {
    Response no;
    auto* team = team_of(c, no);
    if (!team)
        return no;
    return answer(200, c.m.team_members_json(*team));
}

// "person" (an id of the team's domain), "remove" and "role" (null or
// text): the person joins or leaves the team and its channels.
Response team_member_set(Call& c) {
    Response no;
    auto* team = team_of(c, no);
    if (!team)
        return no;
    // No person: the account itself, as when it leaves the team.
    const auto* person = field(c, "person");
    const auto who = person && person->is_null() ? std::optional(c.m.me) : id_field(c, "person");
    const auto* remove = field(c, "remove");
    const auto* role = field(c, "role");
    if (!who || !remove || !remove->is_bool() || !role || (!role->is_null() && !role->is_string()))
        return fail(400, "person must be an id or null, remove a flag and role null or text");
    auto p = c.m.people.find(*who);
    if (*who != c.m.me && (p == c.m.people.end() || p->second.domain != team->domain))
        return fail(404, "no such person");
    // Only an owner changes who is in the team and their roles; anyone may
    // leave it.
    // A public team also takes in the account that asks, without a role.
    const bool joins = *who == c.m.me && !remove->get_bool() && !team->is_private &&
                       role->is_null();
    if (!c.m.owns(*team, c.m.me) && !(*who == c.m.me && remove->get_bool()) && !joins)
        return fail(403, "only an owner changes the members");
    if (role->is_string() && role->get_string() != "owner" && role->get_string() != "member" &&
        role->get_string() != "guest")
        return fail(400, "role must be owner, member or guest");
    if (remove->get_bool()) {
        team->roles.erase(*who);
        std::erase(team->members, *who);
        for (auto& [sid, space] : c.m.spaces)
            if (space.team == team->id)
                std::erase(space.members, *who);
    } else {
        for (auto& [sid, space] : c.m.spaces)
            if (space.team == team->id)
                c.m.add_member(sid, *who);
        if (std::find(team->members.begin(), team->members.end(), *who) == team->members.end())
            team->members.push_back(*who);
        if (role->is_string())
            team->roles[*who] = role->get_string();
    }
    c.m.spaces_changed();
    return done();
}

// ---- the account's own status and note ------------------------------------------------------

// {"status": a status key, "until": seconds or null} or {"note": text,
// "note_until": seconds or null}: the account's person takes it, and the
// account's windows hear of it.
Response own_status(Call& c) {
    static constexpr const char* kKeys[] = {"available",     "away",    "busy",   "do-not-disturb",
                                            "be-right-back", "offline", "in-call"};
    auto end_of = [&](const char* key, std::optional<std::int64_t>& out) {
        const auto* v = field(c, key);
        if (!v || v->is_null()) {
            out.reset();
            return true;
        }
        out = id_field(c, key);
        return out.has_value();
    };
    // A server without seeded domains has no record of the account yet.
    auto [it, added] = c.m.people.try_emplace(c.m.me);
    model::Person& me = it->second;
    if (added)
        me = model::Person{c.m.me, 0, c.m.my_name, "available", {}};
    if (const auto* status = text_field(c, "status")) {
        if (std::find(std::begin(kKeys), std::end(kKeys), *status) == std::end(kKeys))
            return fail(400, "status must be a status key");
        std::optional<std::int64_t> until;
        if (!end_of("until", until))
            return fail(400, "until must be seconds or null");
        me.status = *status;
        me.status_until = until;
    } else if (const auto* note = text_field(c, "note")) {
        std::optional<std::int64_t> until;
        if (!end_of("note_until", until))
            return fail(400, "note_until must be seconds or null");
        me.note = *note;
        me.note_until = until;
    } else {
        return fail(400, "status or note must be text");
    }
    c.m.send_live(jsonkit::Object{{"t", "spaces-changed"}});
    return done();
}

// ---- problem reports ---------------------------------------------------------------------

// A report as the client composes it: every value text, the screenshot text
// or null; the test reads what arrived from the request log.
Response report(Call& c) {
    static constexpr const char* kTexts[] = {"text", "version", "commit", "os",
                                             "server", "screen", "log", "call_log"};
    for (const char* key : kTexts)
        if (!text_field(c, key))
            return fail(400, "report fields must be text");
    const auto* shot = field(c, "screenshot");
    if (!shot || !(shot->is_null() || shot->as_string()))
        return fail(400, "screenshot must be text or null");
    const auto* text = text_field(c, "text");
    if (text->empty())
        return fail(400, "text must not be empty");
    return done();
}

constexpr Route kRoutes[] = {
    {"GET", "/api/spaces/{}/threads", on_space<space_list<&Model::thread_rows>>},
    {"POST", "/api/spaces/{}/threads", on_space<thread_start>},
    {"GET", "/api/spaces/{}/feed", on_space<space_page<&Model::feed_json>>},
    {"GET", "/api/spaces/{}/chat", on_space<chat_page>},
    {"POST", "/api/spaces/{}/chat", on_space<chat_send>},
    {"GET", "/api/spaces/{}/members", on_space<space_list<&Model::members_json>>},
    {"POST", "/api/spaces/{}/members", space_members_post},
    {"GET", "/api/spaces/{}/pinned", on_space<space_list<&Model::pins_json>>},
    {"GET", "/api/spaces/{}/files", on_space<space_list<&Model::files_json>>},
    {"GET", "/api/spaces/{}/tabs", on_space<space_list<&Model::tabs_json>>},
    {"POST", "/api/spaces/{}/tabs", on_space<tab_add>},
    {"POST", "/api/spaces/{}/call", on_space<call>},
    {"GET", "/api/threads/{}", on_thread<thread_read>},
    {"POST", "/api/threads/{}/messages", on_thread<thread_send>},
    {"POST", "/api/threads/{}/draft", on_thread<thread_draft>},
    {"POST", "/api/threads/{}/attach", on_thread<thread_attach>, true},
    {"POST", "/api/threads/{}/seen", on_thread<thread_seen>},
    {"POST", "/api/tabs/{}", on_tab<tab_update>},
    {"DELETE", "/api/tabs/{}", on_tab<tab_remove>},
    {"POST", "/api/polls/{}/vote", on_poll<poll_vote>},
    {"POST", "/api/polls/{}/close", on_poll<poll_close>},
    {"POST", "/api/messages/{}/react", on_message<react>},
    {"POST", "/api/messages/{}/edit", on_message<edit>},
    {"POST", "/api/messages/{}/act", on_message<act>},
    {"POST", "/api/direct", open_direct},
    {"GET", "/api/people", people},
    {"GET", "/api/inbox", inbox},
    {"GET", "/api/games/kinds", game_kinds},
    {"POST", "/api/games", start_game},
    // the conversation's details
    {"GET", "/api/people/{}/card", person_card},
    {"GET", "/api/spaces/{}/hooks", on_space<hooks_list>},
    {"POST", "/api/spaces/{}/hooks", on_space<hook_add>},
    {"POST", "/api/spaces/{}/name", on_space<space_rename>},
    {"POST", "/api/messages/{}/pin", on_message<pin>},
    // saved for later
    {"POST", "/api/messages/{}/save", on_message<save>},
    {"GET", "/api/saved", saved},
    // pictures
    {"POST", "/api/spaces/{}/picture", on_space<picture_upload>, true},
    {"GET", "/api/spaces/{}/picture", on_space<picture_read>},
    // the jump palette's search and forwarding
    {"GET", "/api/search", search},
    {"POST", "/api/messages/{}/forward", on_message<forward>},
    // the edit history popover
    {"GET", "/api/messages/{}/history", on_message<message_history>},
    // the main window's dialogs: polls, joining by code, a team's members
    {"POST", "/api/polls", poll_add},
    {"POST", "/api/teams/join", team_join},
    {"GET", "/api/teams/{}/members", team_members},
    {"POST", "/api/teams/{}/members", team_member_set},
    // problem reports
    {"POST", "/api/reports", report},
    // the team page: its lists, the owner's changes, and channels joined or brought back
    {"GET", "/api/teams/{}/channels", team_channels},
    {"POST", "/api/teams/{}/channels", team_channel_add},
    {"GET", "/api/teams/{}/deleted", team_deleted},
    {"GET", "/api/teams/{}/activity", team_activity},
    {"POST", "/api/teams/{}/name", team_rename},
    {"POST", "/api/teams/{}/archive", team_archive},
    {"POST", "/api/teams/{}/settings", team_settings},
    {"POST", "/api/teams/{}/code", team_code},
    {"POST", "/api/teams/{}/delete", team_delete},
    {"POST", "/api/teams/{}/hide", team_hide},
    {"POST", "/api/teams/{}/picture", team_picture, true},
    {"GET", "/api/teams/{}/picture", team_picture_read},
    {"POST", "/api/spaces/{}/restore", space_restore},
    // the channel menus: the account's choices of a space, archiving and deleting it
    {"POST", "/api/spaces/{}/pin", on_space<space_body<menus::space_pin>>},
    {"POST", "/api/spaces/{}/loudness", on_space<space_body<menus::space_loudness>>},
    {"POST", "/api/spaces/{}/hide", on_space<space_body<menus::space_hide>>},
    {"POST", "/api/spaces/{}/archive", on_space<space_body<menus::space_archive>>},
    {"POST", "/api/spaces/{}/delete", on_space<space_body<menus::space_delete>>},
    // browsing a domain and managing a channel
    {"GET", "/api/domains/{}/teams", domain_teams},
    {"GET", "/api/domains/{}/channels", domain_channels},
    {"POST", "/api/spaces/{}/topic", channel_topic},
    {"POST", "/api/spaces/{}/moderation", channel_moderation},
    {"POST", "/api/spaces/{}/moderators", channel_moderators},
    // the user menu and the status note: the account's own status
    {"POST", "/api/status", own_status},
    // the activity feed: its entries by filter, and marking them read
    {"GET", "/api/activity", activity},
    {"POST", "/api/activity/read", activity_read},
    // the calls list: the account's call history
    {"GET", "/api/calls", calls_list},
    // a call's ticket for its conversation, and the presence in a call
    {"POST", "/api/threads/{}/call/ticket", call_ticket, true},
    {"POST", "/api/calls/{}/presence", call_presence},
    {"POST", "/api/calls/{}/decline", call_decline},
    {"POST", "/api/threads/{}/call", call_end},
    // what the accounts do to each other: deleting, new teams, share links
    {"POST", "/api/messages/{}/delete", message_delete},
    {"POST", "/api/domains/{}/teams", team_create},
    {"POST", "/api/files/{}/link", file_link},
    // the pictures of messages: a file's bytes, for its people
    {"GET", "/api/files/{}", file_read},
    // what other members do live: the meetings they invite the account to
    {"GET", "/api/meetings", meetings},
    // the settings page: the account's settings, absence, quiet hours, devices and photo
    {"POST", "/api/settings", settings_post},
    {"POST", "/api/ooo", ooo_post},
    {"POST", "/api/quiet", quiet_post},
    {"GET", "/api/devices", devices_list},
    {"POST", "/api/devices/{}/retire", device_retire},
    {"POST", "/api/profile/photo", profile_photo, true},
    {"DELETE", "/api/profile/photo", profile_photo},
    {"GET", "/api/people/{}/photo", person_photo},
    // the drives: listings, uploads, folders, items, the trash, versions, links
    {"GET", "/api/drive/home", drive_home},
    {"GET", "/api/files", chat_files},
    {"GET", "/api/policy", policy},
    {"GET", "/api/spaces/{*}/drive", drive_list},
    {"POST", "/api/spaces/{*}/drive/upload", drive_upload, true},
    {"POST", "/api/spaces/{*}/drive/folder", drive_folder},
    {"GET", "/api/spaces/{*}/drive/trash", drive_trash},
    {"GET", "/api/spaces/{*}/drive/keeping", drive_keeping},
    {"GET", "/api/spaces/{*}/drive/places", drive_places},
    {"POST", "/api/spaces/{*}/drive/alarms/{*}/resolve", drive_alarm},
    {"POST", "/api/spaces/{*}/drive/links/{*}/revoke", drive_revoke},
    {"GET", "/api/spaces/{*}/drive/items/{*}", drive_download},
    {"GET", "/api/spaces/{*}/drive/items/{*}/versions", drive_versions},
    {"GET", "/api/spaces/{*}/drive/items/{*}/history", drive_history},
    {"GET", "/api/spaces/{*}/drive/items/{*}/links", drive_links},
    {"POST", "/api/spaces/{*}/drive/items/{*}/links", drive_link},
    {"POST", "/api/spaces/{*}/drive/items/{*}/rename", drive_rename},
    {"POST", "/api/spaces/{*}/drive/items/{*}/trash", drive_to_trash},
    {"POST", "/api/spaces/{*}/drive/items/{*}/restore", drive_restore},
    {"POST", "/api/spaces/{*}/drive/items/{*}/purge", drive_purge},
    {"POST", "/api/spaces/{*}/drive/items/{*}/label", drive_label},
    {"POST", "/api/spaces/{*}/drive/items/{*}/edit", drive_edit},
    {"POST", "/api/spaces/{*}/drive/items/{*}/conversation", drive_conversation},
    // the drive's dialogs: move, copy, holds, retention, a library restore
    {"POST", "/api/spaces/{*}/drive/items/{*}/move", drive_move},
    {"POST", "/api/spaces/{*}/drive/items/{*}/copy", drive_copy},
    {"POST", "/api/spaces/{*}/drive/hold", drive_hold},
    {"POST", "/api/spaces/{*}/drive/holds/{*}/lift", drive_lift},
    {"POST", "/api/spaces/{*}/drive/retention", drive_retention},
    {"POST", "/api/spaces/{*}/drive/restore", drive_restore_library},
    // the account's meetings: planning, changing, answering, cancelling, joining
    {"POST", "/api/meetings", meeting_create},
    {"PUT", "/api/meetings/{}", meeting_update},
    {"POST", "/api/meetings/{}/answer", meeting_answer},
    {"POST", "/api/meetings/{}/cancel", meeting_cancel},
    {"POST", "/api/meetings/{}/join", meeting_join},
    {"POST", "/api/calendar/{}/move", booked_move},
    {"POST", "/api/calendar/{}/cancel", booked_cancel},
    {"POST", "/api/calendar/{}/hand-over", booked_hand_over},
    {"POST", "/api/calendar/{}/invite", booked_invite},
    // planning and booking: the agenda, busy spans, the booking kinds and slots, the key
    {"GET", "/api/agenda", agenda},
    {"GET", "/api/weather", weather},
    {"POST", "/api/clock", clock},
    {"GET", "/api/freebusy", freebusy},
    {"GET", "/api/calendar/kinds", booking_kinds},
    {"GET", "/api/calendar/slots", booking_slots},
    {"POST", "/api/calendar/book", booking_book},
    {"POST", "/api/calendar/key", calendar_key},
};

} // namespace

void post_due(TeamServer::State& s) {
    const std::int64_t now = wall_clock();
    auto due = std::stable_partition(s.model.held_posts.begin(), s.model.held_posts.end(),
                                     [now](const model::HeldPost& h) { return h.at > now; });
    std::vector<model::HeldPost> posts(std::make_move_iterator(due),
                                       std::make_move_iterator(s.model.held_posts.end()));
    s.model.held_posts.erase(due, s.model.held_posts.end());
    for (const auto& h : posts) {
        auto space = s.model.spaces.find(h.space);
        if (space == s.model.spaces.end())
            continue;
        AsAccount as(s.model, h.author, h.author_name);
        Serving serving(s.model);
        (void)post_now(s.model, space->second, h.body, h.title);
    }
}

Response answer_model(TeamServer::State& s, const Request& r) {
    std::vector<std::int64_t> ids;
    std::vector<std::string> words;
    const Route* found = nullptr;
    bool path_known = false;
    for (const auto& route : kRoutes) {
        if (!match(route.pattern, r.path, ids, words))
            continue;
        path_known = true;
        if (r.method == route.method) {
            found = &route;
            break;
        }
    }
    if (!found)
        return path_known ? fail(405, "method not allowed") : fail(404, "not found");
    if (!s.valid(r))
        return fail(401, "unauthorized");
    jsonkit::Value body;
    if (r.method != "GET" && r.method != "DELETE" && !found->raw) {
        auto parsed = jsonkit::parse(r.body);
        if (!parsed)
            return fail(400, "the body is not JSON");
        body = std::move(*parsed);
    }
    const Account who = s.account_of(r);
    std::lock_guard lock(s.mu);
    // What was held for now shows before anything asked now is answered.
    post_due(s);
    AsAccount as(s.model, who.id, who.name);
    Serving serving(s.model);
    Call call{s, s.model, r, std::move(ids), std::move(body), std::move(words)};
    return found->handler(call);
}

} // namespace test_team
