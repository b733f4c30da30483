// Drive changes that end with a fresh listing, link list or keeping state.
#include <chrono>
#include <limits>

#include "run.hpp"
#include "sevo_app/net/decode.hpp"
#include "sevo_app/net/refresh.hpp"

namespace sevo_app::net {

namespace {

// A failed request and an undecodable reply both end as the error of the same Refreshed<T>, so
// callers have a single check to make. T follows from the decoder that is passed in.
template <class T>
Refreshed<T> refresh_get(Api& api, const std::string& url, Decoded<T> (*decode)(std::string_view)) {
    auto got = get(api, url);
    if (!got)
        return core_base::err(std::move(got).error());
    return decode(*got);
}

// This gives a full URL, server included, for the GET requests. refresh_path below leaves the
// server out, because refresh_after and call.url add it; swapping the two would double the server
// or lose it.
std::string refresh_space(const std::string& server, const DrivePlace& place) {
    return server + "/api/spaces/" + place.text() + "/drive";
}

// Wraps refresh_drive for the run overloads: the place is returned with the listing, so the
// receiver can tell which drive it describes.
Outcome refresh_drive_reply(const Exchange& call, const DrivePlace& place, const std::string& folder) {
    auto drive = refresh_drive(call.api, call.server, call.who, place, folder);
    if (!drive)
        return Outcome::failed(std::move(drive).error());
    return Outcome::of(Reply::Drive{place, std::move(*drive)});
}

Outcome refresh_keeping_reply(const Exchange& call, const DrivePlace& place) {
    auto keeping = refresh_keeping(call.api, call.server, call.who, place);
    if (!keeping)
        return Outcome::failed(std::move(keeping).error());
    return Outcome::of(Reply::Keeping{std::move(*keeping), place});
}

// Links are listed per item, so the reply carries both the place and the item.
Outcome refresh_links_reply(const Exchange& call, const DrivePlace& place, const std::string& item) {
    auto links = refresh_links(call.api, call.server, call.who, place, item);
    if (!links)
        return Outcome::failed(std::move(links).error());
    return Outcome::of(Reply::Links{place, item, std::move(*links)});
}

// POST the change; only when it went through, fetch afresh.
template <class Then>
Outcome refresh_after(const Exchange& call, const std::string& path, const jsonkit::Value& body,
                      Then then) {
    // A failed POST returns at once and nothing is fetched. If the fetch in then fails, the
    // outcome is a failure even though the server has already taken the change.
    auto sent = post_json(call.api, call.server + path, body);
    if (!sent)
        return Outcome::failed(std::move(sent).error());
    return then();
}

// Holds neither server nor query; ids inside rest must be encoded by the caller.
std::string refresh_path(const DrivePlace& place, const std::string& rest) {
    return "/api/spaces/" + place.text() + "/drive" + rest;
}

std::string refresh_item(const DrivePlace& place, const std::string& item, const char* what) {
    return refresh_path(place, "/items/" + encode(item) + "/" + what);
}

} // namespace

// Takes the api, server and user singly instead of an Exchange, so that code without one can fetch
// a listing too. The same goes for refresh_links and refresh_keeping. The folder parameter is
// written even when the folder is empty.
Refreshed<Drive> refresh_drive(Api& api, const std::string& server, const std::string& who,
                               const DrivePlace& place, const std::string& folder) {
    return refresh_get(api,
                       refresh_space(server, place) + "?who=" + encode(who) + "&folder=" +
                           encode(folder),
                       decode_drive);
}

// The item is part of the path here, so who is the first parameter and takes the "?".
Refreshed<std::vector<DriveLink>> refresh_links(Api& api, const std::string& server,
                                                const std::string& who, const DrivePlace& place,
                                                const std::string& item) {
    return refresh_get(api,
                       refresh_space(server, place) + "/items/" + encode(item) + "/links?who=" +
                           encode(who),
                       decode_drive_links);
}

Refreshed<Keeping> refresh_keeping(Api& api, const std::string& server, const std::string& who,
                                   const DrivePlace& place) {
    return refresh_get(api, refresh_space(server, place) + "/keeping?who=" + encode(who),
                       decode_keeping);
}

Outcome run(const Exchange& call, Request::LoadDrive& r) {
    return refresh_drive_reply(call, r.place, r.folder);
}

Outcome run(const Exchange& call, Request::LoadLinks& r) {
    return refresh_links_reply(call, r.place, r.item);
}

Outcome run(const Exchange& call, Request::LoadKeeping& r) {
    return refresh_keeping_reply(call, r.place);
}

// The same folder serves twice: as the parent of the new folder and as the listing fetched
// afterwards, in which the new folder should appear.
Outcome run(const Exchange& call, Request::CreateFolder& r) {
    return refresh_after(call, refresh_path(r.place, "/folder"),
                         jsonkit::Object{{"parent", r.folder}, {"name", r.name}},
                         [&] { return refresh_drive_reply(call, r.place, r.folder); });
}

// The item names what is changed, the folder names the listing to show again; trashing and
// labelling use the two in the same way.
Outcome run(const Exchange& call, Request::RenameItem& r) {
    return refresh_after(call, refresh_item(r.place, r.item, "rename"), jsonkit::Object{{"name", r.name}},
                         [&] { return refresh_drive_reply(call, r.place, r.folder); });
}

Outcome run(const Exchange& call, Request::TrashItem& r) {
    return refresh_after(call, refresh_item(r.place, r.item, "trash"), jsonkit::Object{},
                         [&] { return refresh_drive_reply(call, r.place, r.folder); });
}

// Unlike the changes to single items, this one fetches the listing with an empty folder, not with
// one taken from the request.
Outcome run(const Exchange& call, Request::ResolveAlarm& r) {
    return refresh_after(call, refresh_path(r.place, "/alarms/" + encode(r.alarm) + "/resolve"),
                         jsonkit::Object{{"restore", r.restore}},
                         [&] { return refresh_drive_reply(call, r.place, std::string()); });
}

// Copy and move differ only in the last part of the path. The item goes to r.target, but the
// listing fetched is that of r.folder: with folder A and target B, the server is told to put the
// item under B and the reply shows A.
Outcome run(const Exchange& call, Request::MoveItem& r) {
    return refresh_after(call, refresh_item(r.place, r.item, r.copy ? "copy" : "move"),
                         jsonkit::Object{{"parent", r.target}},
                         [&] { return refresh_drive_reply(call, r.place, r.folder); });
}

Outcome run(const Exchange& call, Request::LabelItem& r) {
    return refresh_after(call, refresh_item(r.place, r.item, "label"), jsonkit::Object{{"label", r.label}},
                         [&] { return refresh_drive_reply(call, r.place, r.folder); });
}

// A hold without an item sends "item" as null instead of leaving the key out. The reply is the
// keeping state, not a listing, and the same holds for lifting a hold and setting the retention.
Outcome run(const Exchange& call, Request::PlaceHold& r) {
    return refresh_after(call, refresh_path(r.place, "/hold"),
                         jsonkit::Object{{"item", body::or_null(r.item)}, {"reason", r.reason}},
                         [&] { return refresh_keeping_reply(call, r.place); });
}

Outcome run(const Exchange& call, Request::LiftHold& r) {
    return refresh_after(call, refresh_path(r.place, "/holds/" + encode(r.hold) + "/lift"),
                         jsonkit::Object{}, [&] { return refresh_keeping_reply(call, r.place); });
}

Outcome run(const Exchange& call, Request::SetRetention& r) {
    return refresh_after(call, refresh_path(r.place, "/retention"),
                         jsonkit::Object{{"days", body::or_null(r.days)}},
                         [&] { return refresh_keeping_reply(call, r.place); });
}

// The link's id is enough to revoke it; the item is needed only to fetch that item's remaining
// links.
Outcome run(const Exchange& call, Request::RevokeLink& r) {
    return refresh_after(call, refresh_path(r.place, "/links/" + encode(r.link) + "/revoke"),
                         jsonkit::Object{}, [&] { return refresh_links_reply(call, r.place, r.item); });
}

namespace {

// The message of a library restore from the answer's counts.
std::string restore_summary(const jsonkit::Value& answer) {
    // An answer that is not an object, or a key that is missing or not an integer, counts as 0, so
    // an odd answer still gives a message instead of an error.
    auto count = [&](const char* key) {
        return answer.is_object() ? body::integer_member(answer, key).value_or(0) : 0;
    };
    // Counts the server gives are added without wrapping around.
    std::int64_t changes = 0;
    // Conflicts are left out of this sum, since they count what did not come back.
    for (const char* key : {"versions", "moved", "trashed", "untrashed"}) {
        // On overflow the builtin returns true and leaves the wrapped sum in changes, so it is
        // replaced by the limit on the side of the number being added. With changes at the 64-bit
        // maximum and a count of 1, the wrapped sum is the minimum, and changes is set back to the
        // maximum.
        if (__builtin_add_overflow(changes, count(key), &changes))
            changes = count(key) < 0 ? std::numeric_limits<std::int64_t>::min()
                                     : std::numeric_limits<std::int64_t>::max();
    }
    auto conflicts = count("conflicts");
    // Conflicts are tested first because they must be told even when nothing changed. With
    // versions 2, moved 1 and conflicts 1, the message gives 3 changes and 1 name conflict.
    if (conflicts != 0)
        return "Obnoveno, změn: " + std::to_string(changes) +
               ", kvůli obsazenému jménu se nevrátilo: " + std::to_string(conflicts);
    if (changes != 0)
        return "Obnoveno, změn: " + std::to_string(changes);
    return "Soubory už takhle vypadaly";
}

} // namespace

Outcome run(const Exchange& call, Request::RestoreLibrary& r) {
    auto now = std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
    // The moment comes from this machine's clock in whole seconds, so r.back must be in seconds
    // too: at 1700000000, going back 86400 gives 1699913600. A clock set before 1970 is taken as 0
    // before the subtraction.
    std::int64_t at = (now < 0 ? 0 : now) - r.back;
    auto sent = post_json(call.api, call.url(refresh_path(r.place, "/restore")),
                          jsonkit::Object{{"at", body::number(at)}});
    if (!sent)
        return Outcome::failed(std::move(sent).error());
    auto answer = decode_value(*sent);
    if (!answer)
        return Outcome::failed(std::move(answer).error());
    // The summary can be made only from the answer to the POST, as the listing fetched next is a
    // Drive without these counts. Both go out in one reply, so if the listing fails, the outcome
    // is that failure and the summary is not shown.
    auto summary = restore_summary(*answer);
    auto drive = refresh_drive(call.api, call.server, call.who, r.place, std::string());
    if (!drive)
        return Outcome::failed(std::move(drive).error());
    return Outcome::of(Reply::LibraryRestored{r.place, std::move(*drive), std::move(summary)});
}

// The link password is the user's input for this link alone: it travels in
// this body and is kept nowhere.
Outcome run(const Exchange& call, Request::CreateLink& r) {
    // post_checked is used instead of post_json because a policy may refuse the link, and the
    // dialog needs the policy and its reason, not just an error text. Days and consent that are
    // not set travel as null.
    auto reply = post_checked(call.api, call.url(refresh_item(r.place, r.item, "links")),
                              jsonkit::Object{{"gives", r.gives},
                                             {"days", body::or_null(r.days)},
                                             {"password", r.password},
                                             {"consent", body::or_null(r.consent)}});
    switch (reply.kind) {
    case CheckedReply::Kind::Failed:
        return Outcome::failed(std::move(reply.text));
    // A refusal is a regular reply, not a failed outcome, and carries the place and item so the
    // dialog can be matched to its request.
    case CheckedReply::Kind::Refused:
        return Outcome::of(
            Reply::LinkRefused{r.place, r.item, std::move(reply.policy), std::move(reply.why)});
    // The other two kinds have returned, so the code after the switch runs for an accepted link
    // alone, with reply.text holding the server's answer.
    case CheckedReply::Kind::Accepted:
        break;
    }
    auto answer = decode_value(reply.text);
    if (!answer)
        return Outcome::failed(std::move(answer).error());
    // An answer without a string "url" leaves this empty, and the link is still reported as
    // created, along with the list.
    std::string url;
    if (const auto* u = answer->get("url"); u && u->is_string())
        url = u->get_string();
    // Fetched after the link was made, so that the list can include it. A failure here is returned
    // as the outcome although the link already exists on the server.
    auto links = refresh_links(call.api, call.server, call.who, r.place, r.item);
    if (!links)
        return Outcome::failed(std::move(links).error());
    return Outcome::of(Reply::LinkCreated{std::move(url), r.place, r.item, std::move(*links)});
}

} // namespace sevo_app::net
