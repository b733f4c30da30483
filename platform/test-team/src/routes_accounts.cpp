// What the two accounts do to each other: deleting a message, creating a
// team, a file's share link, declining and ending a call, and the end of a
// call written into the history and the chat.
#include "calls.hpp"

#include "jsonkit/write.hpp"

#include <algorithm>
#include <chrono>

namespace test_team {

namespace routes {

namespace {

jsonkit::Value acc_num(std::int64_t n) {
    return jsonkit::Number::from_i64(n);
}

// The space a message belongs to, when the account is in it.
const model::Space* space_of_message(const Model& m, const model::Message& msg) {
    const auto& s = m.spaces.at(m.threads.at(msg.thread).space);
    return is_member(m, s) ? &s : nullptr;
}

} // namespace

Response message_delete(Call& c) {
    auto it = c.m.messages.find(c.id());
    if (it == c.m.messages.end() || !space_of_message(c.m, it->second))
        return fail(404, "no such message");
    auto& msg = it->second;
    if (msg.author != c.m.me)
        return fail(403, "only its author deletes a message");
    if (!msg.deleted) {
        msg.deleted = true;
        msg.pinned_by.reset();
        c.m.send_live(jsonkit::Object{{"t", "message-deleted"}, {"id", acc_num(msg.id)}});
        c.m.chat_last(msg.thread);
    }
    return done();
}

// {"name", "private"}: a new team of the domain, the account its owner,
// with its general channel.
Response team_create(Call& c) {
    if (!c.m.domain_names.count(c.id()))
        return fail(404, "no such domain");
    const auto* name = text_field(c, "name");
    const auto* is_private = field(c, "private");
    if (!name || name->empty() || !is_private || !is_private->is_bool())
        return fail(400, "name must be text and private a flag");
    const std::int64_t team = c.m.add_team(c.id(), *name);
    c.m.teams.at(team).is_private = is_private->get_bool();
    c.m.add_space(c.id(), team, "Obecné", model::SpaceKind::Channel, {});
    c.m.spaces_changed();
    return answer(200, jsonkit::Object{{"id", acc_num(team)}});
}

// A link anyone may open to the file: "{base}/s/{token}".
Response file_link(Call& c) {
    auto file = c.m.files.find(c.id());
    if (file == c.m.files.end() || !space_of_message(c.m, c.m.messages.at(file->second.message)))
        return fail(404, "no such file");
    for (const auto& [token, id] : c.m.file_links)
        if (id == file->first)
            return answer(200, jsonkit::Object{{"link", c.s.base + "/s/" + token}});
    const std::string token = c.s.next("sdileno-");
    c.m.file_links[token] = file->first;
    return answer(200, jsonkit::Object{{"link", c.s.base + "/s/" + token}});
}

Response call_decline(Call& c) {
    auto it = c.m.live_calls.find(c.id());
    if (it == c.m.live_calls.end() || !is_member(c.m, c.m.spaces.at(it->second.space)))
        return fail(404, "no such call");
    if (it->second.by == c.m.me)
        return fail(409, "the caller ends the call instead");
    if (it->second.joined.contains(c.m.me))
        return fail(409, "the call was answered");
    finish_call(c.s, c.id(), "declined");
    return done();
}

// {"end": true}: the call of the thread's conversation ends for everyone.
Response call_end(Call& c) {
    const auto* end = field(c, "end");
    if (!end || !end->is_bool())
        return fail(400, "end must be a flag");
    auto thread = c.m.threads.find(c.id());
    if (thread == c.m.threads.end() || !is_member(c.m, c.m.spaces.at(thread->second.space)))
        return fail(404, "no such thread");
    if (!end->get_bool())
        return done();
    for (const auto& [id, call] : c.m.live_calls)
        if (call.space == thread->second.space) {
            finish_call(c.s, id, "ended");
            return done();
        }
    return done();
}

} // namespace routes

// The call is over: each account in its space gets its history entry (and
// a missed call its feed entry), the chat gets the call's record, and the
// "call-changed" event tells everyone.
void finish_call(TeamServer::State& s, std::int64_t call, const std::string& state) {
    auto& m = s.model;
    auto found = m.live_calls.find(call);
    if (found == m.live_calls.end())
        return;
    const model::LiveCall lc = found->second;
    m.live_calls.erase(found);
    end_call_tickets(s, call);
    const auto& space = m.spaces.at(lc.space);
    const std::int64_t now = wall_clock();
    const bool answered =
        std::any_of(lc.joined.begin(), lc.joined.end(), [&](std::int64_t p) { return p != lc.by; });
    for (const std::int64_t account : {s.options.account.id, s.options.second.id}) {
        if (account == 0 ||
            std::find(space.members.begin(), space.members.end(), account) == space.members.end())
            continue;
        const bool caller = account == lc.by;
        std::string outcome;
        if (state == "declined")
            outcome = "declined";
        else if (caller)
            outcome = answered ? "answered" : "unanswered";
        else
            outcome = lc.joined.contains(account) ? "answered" : "missed";
        m.calls_of(account).push_back({lc.id, lc.space, lc.by, lc.kind, caller ? "out" : "in",
                                       outcome, lc.at, answered ? now - lc.at : 0});
        if (outcome == "missed") {
            ActivityItem item;
            item.kind = "call";
            item.who = lc.by;
            item.thread = space.chat;
            item.space_name = space.name;
            item.call_kind = lc.kind;
            item.id = m.next_id();
            item.at = now;
            auto& feed = m.feed(account);
            feed.insert(feed.begin(), std::move(item));
        }
    }
    jsonkit::Array joined;
    for (auto p : lc.joined)
        joined.push_back(m.who(p));
    const std::string shown = state == "ended" && !answered ? "missed" : state;
    jsonkit::Object tile{{"id", routes::acc_num(lc.id)},
                         {"kind", lc.kind},
                         {"state", shown},
                         {"started_by", m.who(lc.by)},
                         {"started_at", routes::acc_num(lc.at)},
                         {"ended_at", routes::acc_num(now)},
                         {"here", jsonkit::Array{}},
                         {"joined", std::move(joined)}};
    const std::int64_t record = m.new_message(space.chat, lc.by, {});
    // Dated when the call ended, as its tile is, not by the seeded story's
    // clock: a call made today is shown as today's.
    m.messages.at(record).at = now;
    m.messages.at(record).call = jsonkit::Value(tile);
    m.announce(m.messages.at(record));
    m.send_live(jsonkit::Object{{"t", "call-changed"},
                                {"thread", routes::acc_num(space.chat)},
                                {"tile", std::move(tile)}});
}

void end_unanswered(TeamServer::State& s) {
    const auto now = std::chrono::steady_clock::now();
    std::vector<std::int64_t> over;
    for (const auto& entry : s.model.live_calls) {
        const model::LiveCall& call = entry.second;
        const std::int64_t caller = call.by;
        if (call.ring_until && now >= *call.ring_until &&
            std::all_of(call.joined.begin(), call.joined.end(), [caller](std::int64_t p) { return p == caller; }))
            over.push_back(entry.first);
    }
    // An unanswered end: missed for the one rung, unanswered for the caller.
    for (const std::int64_t id : over)
        finish_call(s, id, "ended");
}

std::int64_t wall_clock() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace test_team
