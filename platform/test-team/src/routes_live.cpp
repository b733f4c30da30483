// What other members do live, as the account sees it: mentions that reach
// its activity feed, nudges, reactions, meeting invitations and calls that
// ring and change.
#include "calls.hpp"

#include <algorithm>
#include <stdexcept>

namespace test_team {

namespace {

jsonkit::Value live_num(std::int64_t n) {
    return jsonkit::Number::from_i64(n);
}

// Whether the byte starts or continues a letter or digit (any non-ASCII
// byte counts, so that "@Jano" does not name "Jan" and "@Janě" neither).
bool word_byte(char c) {
    // A plain char may be signed, so a byte from 0x80 up would come out negative and fail the
    // first test without the cast.
    const auto b = static_cast<unsigned char>(c);
    return b >= 0x80 || (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
}

// Whether the text holds "@" and the name, not followed by a letter.
bool names(const std::string& text, const std::string& name) {
    // With an empty name the search below would look for a bare "@" and take "@ 5" for a mention.
    if (name.empty())
        return false;
    const std::string at = "@" + name;
    // The search goes on after a rejected hit: in "@Janek and @Jan" with the name "Jan", the hit
    // at 0 is followed by "e" and passed over, while the one at 11 ends the text and counts.
    for (auto i = text.find(at); i != std::string::npos; i = text.find(at, i + 1)) {
        const auto end = i + at.size();
        if (end == text.size() || !word_byte(text[end]))
            return true;
    }
    return false;
}

// The call that rings or runs; an unknown one throws std::invalid_argument.
model::LiveCall& live_call(model::Model& m, std::int64_t call) {
    auto it = m.live_calls.find(call);
    if (it == m.live_calls.end())
        throw std::invalid_argument("no such call: " + std::to_string(call));
    // The reference points into live_calls and is good until the entry is erased, as change_call
    // does when a call is over.
    return it->second;
}

} // namespace

namespace model {

// Puts one item about the message into the feed of `to`. The message's thread and that thread's
// space must already be in the model, since both are looked up with at(), which throws for a
// missing key.
void Model::add_activity_about(const Message& m, std::string kind, std::int64_t by,
                               std::int64_t to) {
    const Thread& t = threads.at(m.thread);
    ActivityItem item;
    item.kind = std::move(kind);
    item.who = by;
    item.thread = t.id;
    item.message = m.id;
    item.space_name = spaces.at(t.space).name;
    // An untitled thread goes by an excerpt of its first message, so it must hold at least one
    // message by the time this runs.
    item.title = t.title.empty() ? excerpt(messages.at(t.messages.front()).body) : t.title;
    item.excerpt = excerpt(m.body);
    item.id = next_id();
    item.at = record_time();
    auto& entries = feed(to);
    // The newest item goes to the front. react_noted relies on this when it fills in the emoji
    // afterwards.
    entries.insert(entries.begin(), std::move(item));
}

void Model::note_mentions(Message& m) {
    // The list is built anew from the present body, so running this on a message that already has
    // mentions does not add to the earlier ones.
    m.mentions.clear();
    const Space& s = spaces.at(threads.at(m.thread).space);
    for (const auto& [id, p] : people) {
        // The author is skipped, and so is anybody from another domain than the space's, except
        // the two people whose ids are `me` and `first`. That `first` is not the text of the same
        // name, which is declared after this line.
        if (id == m.author || (p.domain != s.domain && id != me && id != first))
            continue;
        // A name without a space gives npos, and substr then returns it whole. The first name
        // alone is enough for a mention, so "@Jan" marks everyone in reach whose first name is
        // Jan.
        const std::string first = p.name.substr(0, p.name.find(' '));
        if (names(m.body, p.name) || names(m.body, first))
            m.mentions.push_back(id);
    }
    // Each person named finds it in their own feed.
    for (auto id : m.mentions)
        add_activity_about(m, "mention", m.author, id);
}

void Model::react_noted(const Message& msg, std::int64_t person, const std::string& emoji, bool on,
                        jsonkit::Object event) {
    // Only a reaction to one's own message is news to its author, who finds
    // it in their feed.
    if (on && msg.author != person) {
        add_activity_about(msg, "reaction", person, msg.author);
        // add_activity_about has just put its item at the front of the author's feed, so the emoji
        // lands on that item. Nothing may be inserted into the feed between these two calls.
        feed(msg.author).front().emoji = emoji;
        return send_alerting(std::move(event), {msg.author});
    }
    // A reaction taken back, or one to a person's own message, goes out as a plain live event and
    // leaves no item in a feed.
    send_live(std::move(event));
}

} // namespace model

// The nudge is put straight into a live event; this method adds no message to the thread and no
// item to a feed.
void TeamServer::nudge_as(std::int64_t person, std::int64_t thread, std::string text) {
    std::lock_guard lock(s_->mu);
    auto& m = s_->model;
    m.person(person);
    m.send_live(jsonkit::Object{{"t", "nudge"},
                                {"thread", live_num(m.thread(thread).id)},
                                {"author", m.who(person)},
                                {"body", std::move(text)},
                                {"notify", "interrupt"}});
}

void TeamServer::react_as(std::int64_t person, std::int64_t message, std::string emoji, bool on) {
    std::lock_guard lock(s_->mu);
    auto& m = s_->model;
    m.person(person);
    auto& msg = m.message(message);
    auto it = std::find_if(msg.reactions.begin(), msg.reactions.end(),
                           [&](const auto& r) { return r.first == emoji; });
    // The first use of an emoji appends an entry with nobody in it yet, so the reactions stay in
    // the order in which their emoji were first used.
    if (it == msg.reactions.end())
        it = msg.reactions.insert(msg.reactions.end(), {emoji, {}});
    auto& by = it->second;
    // Reacting again with the same emoji must not list the person twice. The event below is sent
    // whether or not the list changed.
    const bool had = std::find(by.begin(), by.end(), person) != by.end();
    if (on && !had)
        by.push_back(person);
    if (!on)
        std::erase(by, person);
    jsonkit::Object event{{"t", "reacted"},   {"message", live_num(msg.id)}, {"emoji", emoji},
                          {"who", m.who(person)}, {"on", on}};
    // Only a reaction to the account's own message is the account's news.
    m.react_noted(msg, person, emoji, on, std::move(event));
}

std::int64_t TeamServer::invite_as(std::int64_t person, std::string title, std::int64_t start,
                                   std::int64_t end) {
    std::lock_guard lock(s_->mu);
    auto& m = s_->model;
    m.person(person);
    const std::int64_t id = m.next_id();
    m.meetings[id] = {id, title, start, end, person};
    // The account must be among the people: the meeting routes look for it there, or as the
    // organiser, before they show the meeting or let it be answered.
    m.meetings[id].people.push_back(m.me);
    ActivityItem item;
    item.kind = "meeting";
    item.who = person;
    // Copied rather than moved, because the event further down still needs the title and is the
    // last to take it.
    item.title = title;
    item.id = m.next_id();
    item.at = m.tick();
    auto& feed = m.feed(m.me);
    feed.insert(feed.begin(), std::move(item));
    m.send_live(jsonkit::Object{{"t", "meeting-invited"},
                                {"meeting", live_num(id)},
                                {"title", std::move(title)},
                                {"start", live_num(start)},
                                {"from", m.who(person)},
                                {"notify", "interrupt"}});
    return id;
}

std::int64_t TeamServer::ring_as(std::int64_t person, std::int64_t space, std::string kind) {
    std::lock_guard lock(s_->mu);
    auto& m = s_->model;
    m.person(person);
    const auto& s = m.space(space);
    const std::int64_t id = m.next_id();
    // The time of the ring is kept from wall_clock(), the same clock change_call later subtracts
    // it from to get the length of the call. The kind is copied here, as the event below moves it
    // away.
    m.live_calls[id] = {id, space, person, kind, wall_clock()};
    // The room's name repeats the path of the url sent below: for call 12 the room is "calls/12"
    // and the url ends in "/calls/12". The two have to be changed together.
    bind_call_room(*s_, "calls/" + std::to_string(id), space);
    m.send_live(jsonkit::Object{{"t", "call-ringing"},
                                {"thread", live_num(s.chat)},
                                {"call", live_num(id)},
                                {"from", m.who(person)},
                                {"kind", std::move(kind)},
                                {"url", s_->base + "/calls/" + std::to_string(id)}});
    return id;
}

void TeamServer::change_call(std::int64_t call, std::string state, std::vector<std::int64_t> here) {
    std::lock_guard lock(s_->mu);
    auto& m = s_->model;
    // A copy, not a reference: the entry is erased below when the call is over, and the tile built
    // after that still reads its fields.
    const model::LiveCall c = live_call(m, call);
    jsonkit::Array in_call;
    for (auto p : here)
        in_call.push_back(m.who(p));
    // These three states end the call. With any other state the call stays in live_calls, and the
    // method does no more than send the new tile.
    const bool over = state == "missed" || state == "declined" || state == "ended";
    if (over) {
        // The account's history keeps how it went for the account.
        const bool was_here = std::find(here.begin(), here.end(), m.me) != here.end();
        // The outcome is the account's own view: a call that "ended" counts as "answered" if the
        // account is in `here`, and as "missed" if the others talked without it. "missed" and
        // "declined" are kept as they are.
        const std::string outcome =
            state == "ended" ? (was_here ? "answered" : "missed") : state;
        const std::int64_t now = wall_clock();
        // The length runs from the ring to now, and is held at 0 in case the wall clock was set
        // back in between.
        m.calls_of(m.me).push_back(
            {c.id, c.space, c.by, c.kind, "in", outcome, c.at, std::max<std::int64_t>(0, now - c.at)});
        // A missed call becomes news in the account's feed; one that was answered or declined is
        // found in the call history alone.
        if (outcome == "missed") {
            ActivityItem item;
            item.kind = "call";
            item.who = c.by;
            item.thread = m.spaces.at(c.space).chat;
            item.space_name = m.spaces.at(c.space).name;
            item.call_kind = c.kind;
            item.id = m.next_id();
            item.at = now;
            auto& feed = m.feed(m.me);
            feed.insert(feed.begin(), std::move(item));
        }
        // From here on the id is unknown to live_call, so a further change of this call throws
        // std::invalid_argument.
        m.live_calls.erase(call);
        end_call_tickets(*s_, call);
    }
    // `state` is moved into the tile, so everything decided from it, such as `over` and the
    // outcome, has to come before this point.
    jsonkit::Object tile{{"id", live_num(c.id)},
                         {"kind", c.kind},
                         {"state", std::move(state)},
                         {"started_by", m.who(c.by)},
                         {"started_at", live_num(c.at)},
                         {"here", std::move(in_call)}};
    m.send_live(jsonkit::Object{{"t", "call-changed"},
                                {"thread", live_num(m.spaces.at(c.space).chat)},
                                {"tile", std::move(tile)}});
}

} // namespace test_team
