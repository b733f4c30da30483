// Picture addresses, the choice of pictures still to fetch, and the fetch.
#include "sevo_app/net/pictures.hpp"

#include "core_base/text.hpp"
#include "core_telemetry/log.hpp"
#include "http/url.hpp"
#include "run.hpp"
#include "sevo_app/net/pages.hpp"

namespace sevo_app::net {

// This address carries no version, nor does the one of a space picture. It stays the same when the
// picture changes, so a set of addresses already asked for cannot show the change.
std::string person_photo_url(const std::string& server, std::int64_t person) {
    return server + "/api/people/" + std::to_string(person) + "/photo";
}

std::string space_picture_url(const std::string& server, std::int64_t space) {
    return server + "/api/spaces/" + std::to_string(space) + "/picture";
}

// The version makes a changed picture a new address, which missing_pictures then does not find
// among those asked for, so it is offered again. Team 4 at version 2 ends in
// /api/teams/4/picture?v=2.
std::string team_picture_url(const std::string& server, std::int64_t team, std::int64_t version) {
    return server + "/api/teams/" + std::to_string(team) + "/picture?v=" + std::to_string(version);
}

// The version is free text here, not a number as for a team, so it is encoded.
std::string branding_logo_url(const std::string& server, std::string_view version) {
    return server + "/core/branding/logo?v=" + encode(version);
}

std::string file_preview_url(const std::string& server, std::int64_t file) {
    return server + "/api/files/" + std::to_string(file);
}

// Judges by what follows the last dot, letter case aside: "Photo.PNG" passes, "photo.png.txt" does
// not. A name without a dot passes only when whole_name is set and the name itself is an
// extension, such as "png".
bool previewable_file(std::string_view name, bool whole_name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos && !whole_name)
        return false;
    const std::string ext = core_base::text::ascii_lower(
        dot == std::string_view::npos ? name : name.substr(dot + 1));
    for (const char* known : {"png", "jpg", "jpeg", "gif", "bmp", "webp"})
        if (ext == known)
            return true;
    return false;
}

// Spaces of all domains come first, then teams. The set of addresses asked for is only read, so
// the caller must add what it goes on to fetch, or the next call offers it again. Without a Me the
// list is empty.
std::vector<std::string> missing_pictures(const Me* me, const std::string& server,
                                          const std::unordered_set<std::string>& asked) {
    std::vector<std::string> out;
    if (!me)
        return out;
    // Needed beside asked, which does not grow during the call: a space or team listed under two
    // domains would otherwise be offered twice.
    std::unordered_set<std::string> yielded;
    auto offer = [&](std::string url) {
        if (!asked.contains(url) && yielded.insert(url).second)
            out.push_back(std::move(url));
    };
    for (const auto& domain : me->domains)
        for (const auto& space : domain.spaces)
            if (space.picture)
                offer(space_picture_url(server, space.id));
    for (const auto& domain : me->domains)
        for (const auto& team : domain.teams)
            if (team.picture)
                offer(team_picture_url(server, team.id, *team.picture));
    return out;
}

// Scheme, host and port must all agree; the path plays no part. An https server does not match the
// same host over http, and an address that does not parse, on either side, matches nothing.
bool server_address(std::string_view url, std::string_view server) {
    auto a = ::http::url::parse(url);
    auto b = ::http::url::parse(server);
    return a && b && (a->scheme == "http" || a->scheme == "https") && a->scheme == b->scheme &&
           a->host == b->host && a->port == b->port;
}

// Quiet: a picture that does not come leaves its placeholder and a line in
// the journal, never a message to the user, and no reply. An address
// elsewhere than the server is not fetched at all, so the token never
// leaves for it.
Outcome run(const Exchange& call, Request::FetchPicture& r) {
    auto not_fetched = [&](const std::string& error) {
        SEVO_WARN("sevo_app::net", "a picture was not fetched", {{"error", error}, {"url", r.url}});
        return Outcome::nothing();
    };
    if (!server_address(r.url, call.server))
        return not_fetched("not an address of the server");
    auto reply = send(call.api, authorized_get(call.api, r.url), kPictureLimit);
    if (!reply)
        return not_fetched(reply.error().description);
    auto bytes = read_picture(*reply);
    if (!bytes)
        return not_fetched(bytes.error());
    return Outcome::of(Reply::Picture{r.url, std::move(*bytes)});
}

} // namespace sevo_app::net
