// Drive browsing that needs no listing refresh: the drive home, trash,
// versions, places, history, an item's conversation, policy and devices.
#include "core_clients/native.hpp"
#include "run.hpp"
#include "sevo_app/net/address.hpp"
#include "sevo_app/net/decode.hpp"

namespace sevo_app::net {

namespace {

// Starts the query with "?", so it comes right after the path, and further parameters are joined
// with "&", as LoadPlaces does.
std::string drive_who(const Exchange& call) {
    return "?who=" + encode(call.who);
}

// "/api/spaces/{place}/drive" and what follows; item ids are encoded.
std::string drive_path(const DrivePlace& place, const std::string& rest) {
    // Nothing is encoded here: rest must begin with a slash and have its ids encoded already, as
    // drive_item does.
    return "/api/spaces/" + place.text() + "/drive" + rest;
}

// The item is encoded because it comes from outside; what is a literal of the callers in this file
// and goes in as it stands.
std::string drive_item(const DrivePlace& place, const std::string& item, const char* what) {
    return drive_path(place, "/items/" + encode(item) + "/" + what);
}

// Shared by loading, restoring and purging, so all three answer with the same Reply::Trash and a
// list fresh from the server.
Outcome drive_trash(const Exchange& call, const DrivePlace& place) {
    return load_reply(call, drive_path(place, "/trash") + drive_who(call), decode_drive_trash,
                      [&](std::vector<Binned> items) { return Reply::Trash{place, std::move(items)}; });
}

// Shared by loading the devices and by retiring one, which has to show the list afterwards.
Outcome drive_devices(const Exchange& call) {
    return load_reply(call, "/api/devices" + drive_who(call), decode_devices,
                      [](Devices devices) { return Reply::Devices{std::move(devices)}; });
}

// POST and, when it went through, run the reload.
template <class Reload>
Outcome drive_then(const Exchange& call, const std::string& path, const jsonkit::Value& body,
                   Reload reload) {
    // The answer's content is dropped, since the reload fetches the new state. When the POST
    // fails, the reload does not run. When the reload fails, the outcome is a failure although the
    // change has gone through, so a failed outcome does not prove that nothing changed.
    auto sent = post_json(call.api, call.url(path), body);
    if (!sent)
        return Outcome::failed(std::move(sent).error());
    return reload();
}

} // namespace

Outcome run(const Exchange& call, Request::LoadDriveHome&) {
    return load_reply(call, "/api/drive/home" + drive_who(call), decode_drive_home,
                      [](DriveHome home) { return Reply::DriveHome{std::move(home)}; });
}

Outcome run(const Exchange& call, Request::LoadTrash& r) {
    return drive_trash(call, r.place);
}

Outcome run(const Exchange& call, Request::RestoreItem& r) {
    // Capturing by reference is fine because drive_then calls the lambda before it returns, while
    // call and r are still alive.
    return drive_then(call, drive_item(r.place, r.item, "restore"), jsonkit::Object{},
                      [&] { return drive_trash(call, r.place); });
}

Outcome run(const Exchange& call, Request::PurgeItem& r) {
    return drive_then(call, drive_item(r.place, r.item, "purge"), jsonkit::Object{},
                      [&] { return drive_trash(call, r.place); });
}

Outcome run(const Exchange& call, Request::LoadVersions& r) {
    return load_reply(call, drive_item(r.place, r.item, "versions") + drive_who(call),
                      decode_drive_versions, [&](std::vector<DriveVersion> versions) {
                          // The item goes back with the list, so the receiver knows whose versions
                          // these are.
                          return Reply::Versions{r.item, std::move(versions)};
                      });
}

Outcome run(const Exchange& call, Request::LoadPlaces& r) {
    return load_reply(call,
                      drive_path(r.place, "/places") + drive_who(call) + "&folder=" + encode(r.folder),
                      decode_drive_places, [](Places places) { return Reply::Places{std::move(places)}; });
}

Outcome run(const Exchange& call, Request::LoadItemHistory& r) {
    return load_reply(call, drive_item(r.place, r.item, "history") + drive_who(call),
                      decode_drive_history, [&](std::vector<Story> stories) {
                          // Here too the item is returned with the stories, for the receiver to
                          // match them to its request.
                          return Reply::ItemHistory{r.item, std::move(stories)};
                      });
}

Outcome run(const Exchange& call, Request::OpenItemConversation& r) {
    auto sent =
        post_json(call.api, call.url(drive_item(r.place, r.item, "conversation")), jsonkit::Object{});
    if (!sent)
        return Outcome::failed(std::move(sent).error());
    auto answer = decode_value(*sent);
    if (!answer)
        return Outcome::failed(std::move(answer).error());
    // The POST has succeeded by now, so an answer without an integer "thread" ends quietly rather
    // than as an error. So does a place whose owner is not a space: the reply passes place.id on
    // as the space of the conversation, which holds only for that kind of owner.
    auto thread = body::integer_member(*answer, "thread");
    if (!thread || r.place.owner != DrivePlace::Owner::Space)
        return Outcome::nothing();
    return Outcome::of(Reply::ItemConversation{r.place.id, *thread});
}

// The editor's address comes from the server: only a safe one reaches the
// browser, and anything else reads as no answer from the editor.
Outcome run(const Exchange& call, Request::EditItem& r) {
    auto sent = post_json(call.api, call.url(drive_item(r.place, r.item, "edit")), jsonkit::Object{});
    if (!sent)
        return Outcome::failed(std::move(sent).error());
    auto answer = decode_value(*sent);
    if (!answer)
        return Outcome::failed(std::move(answer).error());
    const auto* url = answer->get("url");
    // The order of the tests matters: get_string is reached only once the member is known to exist
    // and to be a string, and the address check then decides whether it may be opened.
    if (!url || !url->is_string() || !safe_browser_address(url->get_string()))
        return Outcome::failed("Editor neodpověděl.");
    // A browser that does not start gets its own message, apart from that of an unusable answer.
    // On success there is nothing to hand back, as the editor opens outside the app.
    if (!core_clients::native::open_browser(url->get_string()))
        return Outcome::failed("Prohlížeč se nepodařilo otevřít.");
    return Outcome::nothing();
}

Outcome run(const Exchange& call, Request::LoadPolicy&) {
    return load_reply(call, "/api/policy" + drive_who(call), decode_policy,
                      [](Policy policy) { return Reply::Policy{std::move(policy)}; });
}

Outcome run(const Exchange& call, Request::LoadDevices&) {
    return drive_devices(call);
}

// The device list is fetched again after the change, so the view does not have to work out the new
// state itself.
Outcome run(const Exchange& call, Request::RetireDevice& r) {
    return drive_then(call, "/api/devices/" + encode(r.device) + "/retire", jsonkit::Object{},
                      [&] { return drive_devices(call); });
}

} // namespace sevo_app::net
