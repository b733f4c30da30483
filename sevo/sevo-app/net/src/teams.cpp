// Teams, domains and people: listings, team changes and joining by code.
#include "run.hpp"
#include "sevo_app/net/decode.hpp"
#include "sevo_app/net/transport.hpp"
#include "jsonkit/write.hpp"

namespace sevo_app::net {

namespace {

// The team counterpart of space_path: team 4 with "code" gives "/api/teams/4/code". `what` is not
// escaped.
std::string teams_path(std::int64_t team, const char* what) {
    return "/api/teams/" + body::id(team) + "/" + what;
}

} // namespace

Outcome run(const Exchange& call, Request::LoadPeople& r) {
    // The domain goes in the query as a plain decimal number, so it needs no percent-encoding.
    return load_reply(call, "/api/people?domain=" + body::id(r.domain), decode_people,
                      [&](std::vector<Person> people) {
                          return Reply::People{std::move(people), r.domain};
                      });
}

Outcome run(const Exchange& call, Request::LoadDomainTeams& r) {
    return load_reply(call, "/api/domains/" + body::id(r.domain) + "/teams", decode_team_listings,
                      [&](std::vector<TeamListing> teams) {
                          return Reply::DomainTeams{std::move(teams), r.domain};
                      });
}

// Uses the same decoder as a space's members; the reply type and the team id in it keep the two
// lists apart.
Outcome run(const Exchange& call, Request::LoadTeamMembers& r) {
    return load_reply(call, teams_path(r.team, "members"), decode_members,
                      [&](std::vector<Member> members) {
                          return Reply::TeamMembers{std::move(members), r.team};
                      });
}

Outcome run(const Exchange& call, Request::LoadTeamChannels& r) {
    return load_reply(call, teams_path(r.team, "channels"), decode_team_channels,
                      [&](std::vector<TeamChannel> channels) {
                          return Reply::TeamChannels{std::move(channels), r.team};
                      });
}

Outcome run(const Exchange& call, Request::LoadTeamActivity& r) {
    return load_reply(call, teams_path(r.team, "activity"), decode_channel_weeks,
                      [&](std::vector<ChannelWeeks> channels) {
                          return Reply::TeamActivity{std::move(channels), r.team};
                      });
}

Outcome run(const Exchange& call, Request::LoadDeletedChannels& r) {
    return load_reply(call, teams_path(r.team, "deleted"), decode_deleted_channels,
                      [&](std::vector<DeletedChannel> channels) {
                          return Reply::DeletedChannels{std::move(channels), r.team};
                      });
}

// A new team has no id yet, so it is posted under its domain, at the address LoadDomainTeams
// reads. act_changed drops the answer, so the caller learns that something changed but not the new
// team's id.
Outcome run(const Exchange& call, Request::CreateTeam& r) {
    return act_changed(call, "/api/domains/" + body::id(r.domain) + "/teams",
                       jsonkit::Object{{"name", r.name}, {"private", r.is_private}});
}

// Posts to the address LoadTeamChannels reads; the new channel's id is not passed on either.
Outcome run(const Exchange& call, Request::CreateChannel& r) {
    return act_changed(call, teams_path(r.team, "channels"),
                       jsonkit::Object{{"name", r.name}, {"private", r.is_private}});
}

Outcome run(const Exchange& call, Request::RenameTeam& r) {
    return act_changed(call, teams_path(r.team, "name"), jsonkit::Object{{"name", r.name}});
}

Outcome run(const Exchange& call, Request::DeleteTeam& r) {
    return act_changed(call, teams_path(r.team, "delete"), jsonkit::Object{});
}

Outcome run(const Exchange& call, Request::ArchiveTeam& r) {
    return act_changed(call, teams_path(r.team, "archive"), jsonkit::Object{{"archived", r.archived}});
}

Outcome run(const Exchange& call, Request::HideTeam& r) {
    return act_changed(call, teams_path(r.team, "hide"), jsonkit::Object{{"on", r.on}});
}

Outcome run(const Exchange& call, Request::SetTeamSettings& r) {
    // The settings go out as the whole body, without a wrapping object, unlike the single values
    // in the neighbouring calls.
    return act_changed(call, teams_path(r.team, "settings"), r.settings);
}

Outcome run(const Exchange& call, Request::SetTeamCode& r) {
    return act_changed(call, teams_path(r.team, "code"), jsonkit::Object{{"off", r.off}});
}

// The same call adds, removes and sets a member's role, so "role" goes along
// (null when unchanged).
Outcome run(const Exchange& call, Request::SetTeamMember& r) {
    // For example, person 12 with remove set and no role posts
    // {"person":12,"remove":true,"role":null}. or_null keeps the key in the body when the value is
    // absent.
    return act_changed(call, teams_path(r.team, "members"),
                       jsonkit::Object{{"person", body::or_null(r.person)},
                                      {"remove", r.remove},
                                      {"role", body::or_null(r.role)}});
}

Outcome run(const Exchange& call, Request::SetTeamPicture& r) {
    // No who header is added here, unlike for a space's picture. The content type is image/jpeg
    // whatever the bytes are, so the picture must already be a JPEG.
    auto req = with_jpeg_type(authorized_post(call.api, call.url(teams_path(r.team, "picture"))));
    // Moved, not copied: r.picture is spent once the request is built.
    req.body = std::move(r.picture);
    return picture_change(call, std::move(req));
}

// Calls post_json directly because the answer is needed: a code does not say which team it belongs
// to, and act_changed would drop the ids the server returns.
Outcome run(const Exchange& call, Request::JoinTeam& r) {
    auto sent = post_json(call.api, call.url("/api/teams/join"), jsonkit::Object{{"code", r.code}});
    if (!sent)
        return Outcome::failed(std::move(sent).error());
    // A 2xx body that broke off on the way comes from read_body as an empty string, so it is here,
    // at decoding, that it turns into a failure.
    auto answer = decode_value(*sent);
    if (!answer)
        return Outcome::failed(std::move(answer).error());
    // integer_member gives nothing for a missing key, a non-number or a value beyond 64 signed
    // bits: 5 is taken, the string "5" is not.
    auto team = body::integer_member(*answer, "id");
    auto domain = body::integer_member(*answer, "domain");
    // Tests presence, not value, so an id of 0 would pass. The server has already answered 2xx by
    // now, so this failure means the reply could not be used, not that the join was refused.
    if (!team || !domain)
        return Outcome::failed("server neřekl, do kterého sevou");
    return Outcome::of(Reply::TeamJoined{*team, *domain});
}

} // namespace sevo_app::net
