// The channel menus' routes: the account's own choices of a space and the
// removal of a team's channel.
#include "routes_menus.hpp"

#include "jsonkit/write.hpp"

#include <string>

namespace test_team::menus {

using test_peer::Response;

namespace {

Response refused(int status, const char* detail) {
    return Response::text(status, detail);
}

// Ends the handling of each accepted change: the model is told its spaces changed before the empty
// object is answered. A refused request returns earlier, so it tells the client nothing.
Response changed(model::Model& m) {
    m.spaces_changed();
    return Response::json(200, "{}");
}

// Null covers a body that is no object, a missing key and a value of another type. A flag sent as
// false still gives a non-null pointer, so callers test the pointer first and the flag second.
const jsonkit::Value* flag_of(const jsonkit::Value& body, const char* key) {
    const auto* v = body.is_object() ? body.get(key) : nullptr;
    return v && v->is_bool() ? v : nullptr;
}

// Only the account's own id enters or leaves the set, so other people's choices stay. Setting the
// same flag twice leaves the set as it was.
Response set_mine(model::Model& m, std::set<std::int64_t>& people, const jsonkit::Value& body) {
    const auto* on = flag_of(body, "on");
    if (!on)
        return refused(400, "on must be a flag");
    if (on->get_bool())
        people.insert(m.me);
    else
        people.erase(m.me);
    return changed(m);
}

// Why the account may not remove the channel; nothing when it may.
const char* removal_refused(const model::Model& m, const model::Space& s) {
    // Must come first, since the lookup below dereferences the team.
    if (!s.team)
        return "only a team's channel is removed";
    if (s.general)
        return "the general channel stays";
    // A team id the model doesn't hold is refused like a missing right, before the iterator is
    // read.
    const auto t = m.teams.find(*s.team);
    if (t == m.teams.end() || !(m.owns(t->second, m.me) || t->second.may_delete))
        return "only an owner may remove channels here";
    return nullptr;
}

} // namespace

Response space_pin(model::Model& m, model::Space& s, const jsonkit::Value& body) {
    return set_mine(m, s.pinned_by, body);
}

Response space_hide(model::Model& m, model::Space& s, const jsonkit::Value& body) {
    return set_mine(m, s.hidden_by, body);
}

Response space_loudness(model::Model& m, model::Space& s, const jsonkit::Value& body) {
    const auto* v = body.is_object() ? body.get("loudness") : nullptr;
    const std::string* level = v ? v->as_string() : nullptr;
    if (!level || (*level != "normal" && *level != "mentions" && *level != "muted"))
        return refused(400, "loudness must be normal, mentions or muted");
    // Normal is kept as the absence of an entry, so the map holds just the quieter choices.
    if (*level == "normal")
        s.loudness.erase(m.me);
    else
        s.loudness[m.me] = *level;
    return changed(m);
}

Response space_archive(model::Model& m, model::Space& s, const jsonkit::Value& body) {
    const auto* archived = flag_of(body, "archived");
    if (!archived)
        return refused(400, "archived must be a flag");
    // Asked after the body's shape, so a malformed request gets 400 even from someone without the
    // right. Restoring with false needs the same right as archiving.
    if (const char* why = removal_refused(m, s))
        return refused(403, why);
    s.archived = archived->get_bool();
    return changed(m);
}

Response space_delete(model::Model& m, model::Space& s, const jsonkit::Value& body) {
    if (!body.is_object())
        return refused(400, "the body must be an object");
    if (const char* why = removal_refused(m, s))
        return refused(403, why);
    // Deleting only stamps the time; the space stays in the model.
    s.deleted_at = m.record_time();
    return changed(m);
}

} // namespace test_team::menus
