// The team page's routes: a team's channel, deleted-channel and activity
// lists, the owner's changes to the team (name, archive, settings, code,
// picture, delete), hiding it, and the channels joined or brought back from
// its tables. What a real server would allow only an owner answers 403 to
// anyone else; each change tells the client its teams or spaces changed.
#include "calls.hpp"

#include <algorithm>

namespace test_team::routes {

namespace {

bool in_team(const Model& m, const model::Team& t) {
    return !m.role_of(t, m.me).empty();
}

// The team of the call, for its members or, with `owner`, its owners only.
model::Team* team_for(Call& c, Response& refusal, bool owner) {
    model::Team* team = team_of(c, refusal);
    if (!team)
        return nullptr;
    if (owner ? !c.m.owns(*team, c.m.me) : !in_team(c.m, *team)) {
        refusal = fail(403, owner ? "only an owner may do this" : "not a member of the team");
        return nullptr;
    }
    return team;
}

const jsonkit::Value* bool_field(const Call& c, const char* key) {
    const auto* v = field(c, key);
    return v && v->is_bool() ? v : nullptr;
}

// A join code of eight letters and digits, different each time.
std::string new_code(Model& m) {
    static constexpr char kLetters[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::uint64_t x = std::uint64_t(m.next_id()) * 0x9E3779B97F4A7C15ull;
    std::string code;
    for (int i = 0; i < 8; ++i) {
        x ^= x >> 29;
        x *= 0xBF58476D1CE4E5B9ull;
        code += kLetters[(x >> 32) % 32];
    }
    return code;
}

bool is_jpeg(const Request& r) {
    return r.header("content-type") == "image/jpeg" && r.body.size() >= 4 &&
           r.body.compare(0, 3, "\xFF\xD8\xFF") == 0;
}

} // namespace

Response team_channels(Call& c) {
    Response no;
    auto* team = team_for(c, no, false);
    return team ? answer(200, c.m.team_channels_json(*team)) : no;
}

// "name" (not blank) and "private": a channel of the team with the account
// in it; an owner, or a member where members may create channels.
Response team_channel_add(Call& c) {
    Response no;
    auto* team = team_for(c, no, false);
    if (!team)
        return no;
    if (!c.m.owns(*team, c.m.me) && !team->may_create)
        return fail(403, "members may not create channels here");
    const auto* name = text_field(c, "name");
    const auto* is_private = field(c, "private");
    if (!name || name->find_first_not_of(" \t\n") == std::string::npos || !is_private ||
        !is_private->is_bool())
        return fail(400, "name must be text and private a flag");
    const auto id = c.m.add_space(team->domain, team->id, *name, model::SpaceKind::Channel, {});
    auto& space = c.m.spaces.at(id);
    space.is_private = is_private->get_bool();
    if (space.is_private)
        space.members = {c.m.me};
    c.m.spaces_changed();
    return answer(200, jsonkit::Object{{"id", jsonkit::Number::from_i64(id)}});
}

Response team_deleted(Call& c) {
    Response no;
    auto* team = team_for(c, no, true);
    return team ? answer(200, c.m.deleted_channels_json(*team)) : no;
}

Response team_activity(Call& c) {
    Response no;
    auto* team = team_for(c, no, true);
    return team ? answer(200, c.m.team_activity_json(*team)) : no;
}

Response team_rename(Call& c) {
    Response no;
    auto* team = team_for(c, no, true);
    if (!team)
        return no;
    const auto* name = text_field(c, "name");
    if (!name || name->find_first_not_of(" \t\n") == std::string::npos)
        return fail(400, "name must be text, not blank");
    team->name = *name;
    c.m.spaces_changed();
    return done();
}

Response team_archive(Call& c) {
    Response no;
    auto* team = team_for(c, no, true);
    if (!team)
        return no;
    const auto* archived = bool_field(c, "archived");
    if (!archived)
        return fail(400, "archived must be a flag");
    team->archived = archived->get_bool();
    c.m.spaces_changed();
    return done();
}

// One or more of "description" (text) and the owner's switches (flags).
Response team_settings(Call& c) {
    Response no;
    auto* team = team_for(c, no, true);
    if (!team)
        return no;
    static constexpr std::pair<const char*, bool model::Team::*> kFlags[] = {
        {"may_create", &model::Team::may_create},
        {"may_delete", &model::Team::may_delete},
        {"may_add", &model::Team::may_add},
        {"mention_team", &model::Team::mention_team},
        {"mention_channel", &model::Team::mention_channel},
    };
    const auto* body = c.body.as_object();
    if (!body || body->size() == 0)
        return fail(400, "the settings must be an object");
    model::Team changed = *team;
    for (const auto& [key, value] : *body) {
        if (key == "description" && value.is_string()) {
            changed.description = value.get_string();
            continue;
        }
        const auto flag = std::find_if(std::begin(kFlags), std::end(kFlags),
                                       [&name = key](const auto& f) { return name == f.first; });
        if (flag == std::end(kFlags) || !value.is_bool())
            return fail(400, "unknown setting or wrong type");
        changed.*(flag->second) = value.get_bool();
    }
    *team = std::move(changed);
    c.m.spaces_changed();
    return done();
}

// "off": the code goes; else a new one replaces any old one.
Response team_code(Call& c) {
    Response no;
    auto* team = team_for(c, no, true);
    if (!team)
        return no;
    const auto* off = bool_field(c, "off");
    if (!off)
        return fail(400, "off must be a flag");
    if (!off->get_bool() && team->archived)
        return fail(409, "an archived team takes no new members");
    team->code = off->get_bool() ? std::string() : new_code(c.m);
    c.m.spaces_changed();
    return done();
}

Response team_delete(Call& c) {
    Response no;
    auto* team = team_for(c, no, true);
    if (!team)
        return no;
    team->deleted = true;
    team->code.clear();
    c.m.spaces_changed();
    return done();
}

// "on": the team leaves the account's own list, or comes back to it.
Response team_hide(Call& c) {
    Response no;
    auto* team = team_for(c, no, false);
    if (!team)
        return no;
    const auto* on = bool_field(c, "on");
    if (!on)
        return fail(400, "on must be a flag");
    if (on->get_bool())
        team->hidden_by.insert(c.m.me);
    else
        team->hidden_by.erase(c.m.me);
    c.m.spaces_changed();
    return done();
}

Response team_picture(Call& c) {
    Response no;
    auto* team = team_for(c, no, true);
    if (!team)
        return no;
    if (!is_jpeg(c.r))
        return fail(415, "the picture must be a JPEG sent as image/jpeg");
    team->picture = c.r.body;
    ++team->picture_version;
    c.m.spaces_changed();
    return done();
}

Response team_picture_read(Call& c) {
    Response no;
    auto* team = team_for(c, no, false);
    if (!team)
        return no;
    if (team->picture.empty())
        return fail(404, "the team has no picture");
    return Response{200, {{"content-type", "image/jpeg"}}, team->picture};
}

// A deleted channel back in its team; for the team's owners.
Response space_restore(Call& c) {
    auto it = c.m.spaces.find(c.id());
    if (it == c.m.spaces.end() || !it->second.team)
        return fail(404, "no such channel");
    auto& space = it->second;
    const auto team = c.m.teams.find(*space.team);
    if (team == c.m.teams.end() || !c.m.owns(team->second, c.m.me))
        return fail(403, "only an owner may do this");
    if (!space.deleted_at)
        return fail(409, "the channel is not deleted");
    space.deleted_at.reset();
    c.m.spaces_changed();
    return done();
}

std::optional<Response> join_team_channel(Call& c) {
    const auto it = c.m.spaces.find(c.id());
    const auto* person = field(c, "person");
    const auto* remove = bool_field(c, "remove");
    if (it == c.m.spaces.end() || is_member(c.m, it->second) || !person || !person->is_null() ||
        !remove || remove->get_bool())
        return std::nullopt;
    auto& space = it->second;
    const auto team = space.team ? c.m.teams.find(*space.team) : c.m.teams.end();
    // Only an open channel of a team the account is in takes it in by itself.
    if (team == c.m.teams.end() || !in_team(c.m, team->second) || space.is_private ||
        !c.m.shown(space))
        return fail(403, "not a channel to join");
    space.members.push_back(c.m.me);
    c.m.spaces_changed();
    return done();
}

} // namespace test_team::routes
