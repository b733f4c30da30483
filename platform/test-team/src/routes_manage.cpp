// Browsing a domain and managing one channel, answered from the team model.
#include "calls.hpp"

#include <algorithm>
#include <string>

namespace test_team::routes {

using model::Space;
using model::SpaceKind;

namespace {

std::optional<Response> unknown_domain(Call& c) {
    if (!c.m.domain_names.count(c.id()))
        return fail(404, "no such domain");
    return std::nullopt;
}

// The team channel of the call's id that the account is in, with what the
// account may do in it; else the refusal.
struct Channel {
    // Set once every check has passed. While it is null the refusal holds the answer, so callers
    // test this pointer before they read anything else.
    Space* space = nullptr;
    bool owner = false, may_edit = false;
    Response refusal;
};
Channel channel_of(Call& c) {
    Channel out;
    auto it = c.m.spaces.find(c.id());
    // A space the account is not shown gets the same answer as one that does not exist, so the
    // reply does not tell the two apart.
    if (it == c.m.spaces.end() || !c.m.shown(it->second)) {
        out.refusal = fail(404, "no such space");
        return out;
    }
    Space& s = it->second;
    if (!is_member(c.m, s)) {
        out.refusal = fail(403, "not a member");
        return out;
    }
    // This check has to come before the team is looked up, since it is what guarantees that
    // `s.team` holds a value.
    if (s.kind != SpaceKind::Channel || !s.team) {
        out.refusal = fail(400, "only a team's channels are managed");
        return out;
    }
    const auto& team = c.m.teams.at(*s.team);
    out.space = &s;
    out.owner = c.m.owns(team, c.m.me);
    // An owner may edit in any case. Anybody else needs both a role in the team and a team whose
    // may_create is on; with may_create off, a plain member gets false.
    out.may_edit = out.owner || (team.may_create && !c.m.role_of(team, c.m.me).empty());
    return out;
}

} // namespace

Response domain_teams(Call& c) {
    if (auto no = unknown_domain(c))
        return *no;
    return answer(200, c.m.domain_teams_json(c.id()));
}

Response domain_channels(Call& c) {
    if (auto no = unknown_domain(c))
        return *no;
    return answer(200, c.m.domain_channels_json(c.id()));
}

// The rights are checked on the channel of the call's id, but the name is written to `s`, so the
// caller must pass that same space.
Response rename_channel(Call& c, Space& s) {
    Channel ch = channel_of(c);
    if (!ch.space)
        return ch.refusal;
    const auto* name = field(c, "name");
    // The body is judged before the rights, so a bad name is answered with 400 even to a member
    // who could not edit the channel.
    if (!name || !name->is_string() || name->get_string().empty())
        return fail(400, "name must be text");
    if (!ch.may_edit)
        return fail(403, "the channel may not be edited");
    if (s.general)
        return fail(400, "the general channel keeps its name");
    s.name = name->get_string();
    c.m.spaces_changed();
    return done();
}

Response channel_topic(Call& c) {
    Channel ch = channel_of(c);
    if (!ch.space)
        return ch.refusal;
    const auto* topic = field(c, "topic");
    // Unlike a name, a topic may be empty, which is how it is cleared.
    if (!topic || !topic->is_string())
        return fail(400, "topic must be text");
    if (!ch.may_edit)
        return fail(403, "the channel may not be edited");
    ch.space->topic = topic->get_string();
    // The new topic goes out in an event of its own, ahead of the general notice that the spaces
    // changed.
    c.m.send_live(jsonkit::Object{{"t", "topic-changed"},
                                  {"space", jsonkit::Number::from_i64(ch.space->id)},
                                  {"topic", ch.space->topic}});
    c.m.spaces_changed();
    return done();
}

// Any of "moderated", "replies", "bots" (flags) and "posting" ("anyone",
// "owners" or "warn"); nothing changes unless every key given is right.
Response channel_moderation(Call& c) {
    Channel ch = channel_of(c);
    if (!ch.space)
        return ch.refusal;
    if (!c.body.is_object() || c.body.get_object().size() == 0)
        return fail(400, "the body must name a setting");
    // Stricter than for the name and the topic: may_edit is not enough here, the account must own
    // the team.
    if (!ch.owner)
        return fail(403, "only an owner moderates the channel");
    Space& s = *ch.space;
    // Ties a key of the body to the member it sets. Both passes below read the one table, so a
    // further flag needs a single new entry in it.
    struct Flag {
        const char* key;
        bool Space::*slot;
    };
    static constexpr Flag kFlags[] = {
        {"moderated", &Space::moderated}, {"replies", &Space::replies}, {"bots", &Space::bots}};
    // The first pass only checks. With {"moderated": true, "posting": "nobody"} the second key is
    // refused and `moderated` keeps its old value, because nothing has been written yet.
    for (const auto& [key, value] : c.body.get_object()) {
        const bool flag = std::any_of(std::begin(kFlags), std::end(kFlags),
                                      [&name = key](const Flag& f) { return name == f.key; });
        const bool posting = key == "posting" && value.is_string() &&
                             (value.get_string() == "anyone" || value.get_string() == "owners" ||
                              value.get_string() == "warn");
        if (!(flag && value.is_bool()) && !posting)
            return fail(400,
                        "moderated, replies and bots are flags; posting anyone, owners or warn");
    }
    for (const auto& [key, value] : c.body.get_object()) {
        if (key == "posting")
            s.posting = value.get_string();
        // "posting" matches no key of the table, so get_bool() is not called on its text; for the
        // other keys the first pass has made sure of a bool.
        for (const Flag& f : kFlags)
            if (key == f.key)
                s.*f.slot = value.get_bool();
    }
    c.m.spaces_changed();
    return done();
}

// "person" (a member of the channel) and "on".
Response channel_moderators(Call& c) {
    Channel ch = channel_of(c);
    if (!ch.space)
        return ch.refusal;
    const auto* person = field(c, "person");
    const auto* on = field(c, "on");
    const auto* n = person ? person->as_number() : nullptr;
    if (!n || !n->is_i64() || !on || !on->is_bool())
        return fail(400, "person must be an id and on a flag");
    if (!ch.owner)
        return fail(403, "only an owner names moderators");
    Space& s = *ch.space;
    const std::int64_t who = n->i64();
    if (std::find(s.members.begin(), s.members.end(), who) == s.members.end())
        return fail(404, "not a member of the channel");
    // Taken out first in both cases, so naming a moderator a second time leaves one entry, and
    // taking the role from somebody who does not have it changes nothing.
    std::erase(s.moderators, who);
    if (on->get_bool())
        s.moderators.push_back(who);
    c.m.spaces_changed();
    return done();
}

} // namespace test_team::routes
