// Administration of one space: members and moderators, moderation, name,
// topic, picture, loudness, archiving, deletion, tabs and webhooks.
#include "run.hpp"
#include "sevo_app/net/decode.hpp"

namespace sevo_app::net {

namespace {

// Joins `what` on unescaped, so callers pass fixed words: space 7 with "tabs" gives
// "/api/spaces/7/tabs".
std::string space_path(std::int64_t space, const char* what) {
    return "/api/spaces/" + body::id(space) + "/" + what;
}

// Shared by the plain load and by SetModerator's reload. The reply carries the space id next to
// the list, so the receiver can tell whose members these are. Capturing by reference is enough
// because load_reply calls the lambda before it returns.
Outcome space_members(const Exchange& call, std::int64_t space) {
    return load_reply(call, space_path(space, "members"), decode_members,
                      [&](std::vector<Member> members) {
                          return Reply::SpaceMembers{std::move(members), space};
                      });
}

Outcome space_tabs(const Exchange& call, std::int64_t space) {
    return load_reply(call, space_path(space, "tabs"), decode_tabs, [&](std::vector<Tab> tabs) {
        return Reply::Tabs{std::move(tabs), space};
    });
}

Outcome space_hooks(const Exchange& call, std::int64_t space) {
    return load_reply(call, space_path(space, "hooks"), decode_hooks, [&](std::vector<Hook> hooks) {
        return Reply::Hooks{std::move(hooks), space};
    });
}

// Act and reload: the list is fetched only after the change went through.
template <class Reload>
Outcome space_act_and_reload(const Exchange& call, const std::string& path,
                             const jsonkit::Value& body, Reload reload) {
    // When the call notes its subject, url() keeps only the first path. This POST's path therefore
    // becomes the subject, and the reload's GET leaves it alone.
    auto sent = post_json(call.api, call.url(path), body);
    if (!sent)
        return Outcome::failed(std::move(sent).error());
    // The outcome is the reload's own: if the POST went through but the GET fails, the caller gets
    // a failure although the server has accepted the change.
    return reload();
}

} // namespace

Outcome run(const Exchange& call, Request::LoadSpaceMembers& r) {
    return space_members(call, r.space);
}

Outcome run(const Exchange& call, Request::LoadTabs& r) {
    return space_tabs(call, r.space);
}

Outcome run(const Exchange& call, Request::LoadHooks& r) {
    return space_hooks(call, r.space);
}

Outcome run(const Exchange& call, Request::SetLoudness& r) {
    return act_changed(call, space_path(r.space, "loudness"), jsonkit::Object{{"loudness", r.loudness}});
}

Outcome run(const Exchange& call, Request::SetModeration& r) {
    return act_changed(call, space_path(r.space, "moderation"), r.settings);
}

// The change is posted to "moderators" but the list is read back from "members", so success gives
// Reply::SpaceMembers and not Reply::Changed.
Outcome run(const Exchange& call, Request::SetModerator& r) {
    return space_act_and_reload(call, space_path(r.space, "moderators"),
                                jsonkit::Object{{"person", body::number(r.person)}, {"on", r.on}},
                                [&] { return space_members(call, r.space); });
}

Outcome run(const Exchange& call, Request::SetSpaceMember& r) {
    // A person without a value is sent as null, not left out, so the body has both members every
    // time.
    return act_changed(call, space_path(r.space, "members"),
                       jsonkit::Object{{"person", body::or_null(r.person)}, {"remove", r.remove}});
}

Outcome run(const Exchange& call, Request::RenameSpace& r) {
    return act_changed(call, space_path(r.space, "name"), jsonkit::Object{{"name", r.name}});
}

Outcome run(const Exchange& call, Request::SetTopic& r) {
    // Success gives an empty outcome here, where the rename above gives Reply::Changed.
    return act_quietly(call, space_path(r.space, "topic"), jsonkit::Object{{"topic", r.topic}});
}

Outcome run(const Exchange& call, Request::ArchiveSpace& r) {
    return act_changed(call, space_path(r.space, "archive"), jsonkit::Object{{"archived", r.archived}});
}

Outcome run(const Exchange& call, Request::DeleteSpace& r) {
    // The path says everything, but post_json still needs a JSON body, so an empty object goes
    // along.
    return act_changed(call, space_path(r.space, "delete"), jsonkit::Object{});
}

Outcome run(const Exchange& call, Request::RestoreSpace& r) {
    return act_changed(call, space_path(r.space, "restore"), jsonkit::Object{});
}

Outcome run(const Exchange& call, Request::SetSpacePicture& r) {
    // Built by hand because the body is raw picture bytes and post_json sends only JSON. The
    // user's identifier is percent-encoded since it travels in a header, and send refuses header
    // values with a line break.
    auto req = with_jpeg_type(with_who_header(
        authorized_post(call.api, call.url(space_path(r.space, "picture"))), encode(call.who)));
    // The bytes are moved out of the request, so r.picture must not be read after this.
    req.body = std::move(r.picture);
    return picture_change(call, std::move(req));
}

Outcome run(const Exchange& call, Request::AddTab& r) {
    return space_act_and_reload(call, space_path(r.space, "tabs"),
                                jsonkit::Object{{"kind", r.kind}, {"name", r.name}, {"url", r.url}},
                                [&] { return space_tabs(call, r.space); });
}

// Only the fields that are set are pushed, so a change of name alone posts just {"name": ...}.
// With none set, an empty object is still posted.
Outcome run(const Exchange& call, Request::UpdateTab& r) {
    jsonkit::Object o;
    if (r.name)
        o.push("name", *r.name);
    if (r.url)
        o.push("url", *r.url);
    if (r.body)
        o.push("body", *r.body);
    return act_quietly(call, "/api/tabs/" + body::id(r.tab), o);
}

Outcome run(const Exchange& call, Request::RemoveTab& r) {
    // send fails only when no usable answer came; a refusal such as 403 still arrives as a reply,
    // which is why read_body has to check the status below.
    auto got = send(call.api, authorized_delete(call.api, call.url("/api/tabs/" + body::id(r.tab))),
                    kTextLimit);
    if (!got)
        return Outcome::failed(describe_error(got.error()));
    auto answer = read_body(*got);
    if (!answer)
        return Outcome::failed(std::move(answer).error());
    // Reached only after a 2xx answer. The tab id was enough for the DELETE; the space id is
    // needed here to fetch the remaining tabs.
    return space_tabs(call, r.space);
}

Outcome run(const Exchange& call, Request::AddHook& r) {
    return space_act_and_reload(call, space_path(r.space, "hooks"), jsonkit::Object{{"name", r.name}},
                                [&] { return space_hooks(call, r.space); });
}

} // namespace sevo_app::net
