#pragma once
// What the arms of run_request share: the call they serve, one declaration
// per request kind (each endpoint family's file defines its own), and the
// small steps that make URLs and JSON bodies.
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "sevo_app/net/request.hpp"
#include "sevo_app/net/worker.hpp"
#include "jsonkit/value.hpp"

namespace sevo_app::net {

// The request kinds in their declaration order.
#define SEVO_REQUEST_KINDS(X) \
    X(LoadMe) \
    X(LoadBranding) \
    X(LoadUpdateRing) \
    X(LoadGameKinds) \
    X(StartGame) \
    X(AnswerGame) \
    X(CreatePoll) \
    X(VotePoll) \
    X(ClosePoll) \
    X(LoadInbox) \
    X(LoadThread) \
    X(LoadOlderMessages) \
    X(LoadSpaceThreads) \
    X(LoadFeed) \
    X(StartThread) \
    X(StartThreadAt) \
    X(LoadChat) \
    X(SendChatMessage) \
    X(ReloadThread) \
    X(MarkThreadSeen) \
    X(StartThreadWithFiles) \
    X(SendMessage) \
    X(PinMessage) \
    X(AttachFile) \
    X(OpenFile) \
    X(DownloadFile) \
    X(SetLoudness) \
    X(SaveMessage) \
    X(MarkMessageUnread) \
    X(LoadSaved) \
    X(LoadFiles) \
    X(SetStatus) \
    X(SendReport) \
    X(SetStatusNote) \
    X(SetNotify) \
    X(SetReceipts) \
    X(SetSwitch) \
    X(SetApps) \
    X(SetPriorityPerson) \
    X(SetWorkHours) \
    X(SetOutOfOffice) \
    X(LoadPeople) \
    X(LoadSpaceMembers) \
    X(CreateChannel) \
    X(LoadDomainTeams) \
    X(CreateTeam) \
    X(LoadTeamMembers) \
    X(RenameTeam) \
    X(DeleteTeam) \
    X(ArchiveTeam) \
    X(SetTeamSettings) \
    X(SetTeamPicture) \
    X(SetTeamCode) \
    X(JoinTeam) \
    X(HideTeam) \
    X(LoadTeamChannels) \
    X(LoadTeamActivity) \
    X(SetModeration) \
    X(SetModerator) \
    X(DeleteSpace) \
    X(RestoreSpace) \
    X(LoadDeletedChannels) \
    X(SetTopic) \
    X(LoadTabs) \
    X(AddTab) \
    X(UpdateTab) \
    X(RemoveTab) \
    X(SetTeamMember) \
    X(ArchiveSpace) \
    X(FetchPicture) \
    X(RenameSpace) \
    X(SetSpacePicture) \
    X(SetPhoto) \
    X(RemovePhoto) \
    X(SetSpaceMember) \
    X(LoadHooks) \
    X(AddHook) \
    X(CreateThread) \
    X(Search) \
    X(EditMessage) \
    X(ActOnCard) \
    X(DeleteMessage) \
    X(React) \
    X(OpenDirect) \
    X(OpenGroupChat) \
    X(LoadThreadAround) \
    X(ForwardMessage) \
    X(SaveDraft) \
    X(SetQuietHours) \
    X(LoadDomainChannels) \
    X(LoadPinned) \
    X(LoadSpaceFiles) \
    X(LoadDriveHome) \
    X(LoadDrive) \
    X(UploadToDrive) \
    X(CreateFolder) \
    X(RenameItem) \
    X(TrashItem) \
    X(RestoreItem) \
    X(LoadTrash) \
    X(LoadVersions) \
    X(LoadLinks) \
    X(LoadPlaces) \
    X(LoadKeeping) \
    X(EditItem) \
    X(OpenItemConversation) \
    X(LoadItemHistory) \
    X(ResolveAlarm) \
    X(PlaceHold) \
    X(LiftHold) \
    X(SetRetention) \
    X(PurgeItem) \
    X(RestoreLibrary) \
    X(MoveItem) \
    X(CreateLink) \
    X(LoadPolicy) \
    X(LoadDevices) \
    X(RetireDevice) \
    X(LabelItem) \
    X(RevokeLink) \
    X(DownloadItem) \
    X(CopyFileLink) \
    X(MarkDomainRead) \
    X(LoadActivity) \
    X(MarkActivityRead) \
    X(LoadCalls) \
    X(PinSpace) \
    X(HideSpace) \
    X(StartCall) \
    X(SetCallPresence) \
    X(DeclineCall) \
    X(InviteToCall) \
    X(EndCall) \
    X(LoadAgenda) \
    X(LoadWeather) \
    X(SetCalendarKey) \
    X(LoadBookingKinds) \
    X(LoadBookingSlots) \
    X(BookSlot) \
    X(MoveBooking) \
    X(CancelBooking) \
    X(HandOverBooking) \
    X(InviteToBooking) \
    X(LoadPersonCard) \
    X(SetClock) \
    X(LoadMessageHistory) \
    X(LoadMeetings) \
    X(LoadFreeBusy) \
    X(CreateMeeting) \
    X(UpdateMeeting) \
    X(AnswerMeeting) \
    X(CancelMeeting) \
    X(JoinMeeting) \
    X(CallPerson) \
    X(SearchTab)

// One run of one request: the worker's agent, the server base URL and the
// signed-in user's identifier.
struct Exchange {
    Api& api;
    const std::string& server;
    const std::string& who;

    // Where the first address asked for is noted, when someone wants it:
    // the request's subject, which later requests of the same subject share.
    std::string* first_path = nullptr;

    std::string url(const std::string& path) const {
        if (first_path && first_path->empty())
            *first_path = path;
        return server + path;
    }
};

#define SEVO_DECLARE_ARM(K) Outcome run(const Exchange& call, Request::K& r);
SEVO_REQUEST_KINDS(SEVO_DECLARE_ARM)
#undef SEVO_DECLARE_ARM

namespace body {

inline std::string id(std::int64_t v) {
    return std::to_string(v);
}

inline jsonkit::Value number(std::int64_t v) {
    return jsonkit::Value(static_cast<long long>(v));
}

inline jsonkit::Value numbers(const std::vector<std::int64_t>& ids) {
    jsonkit::Array out;
    out.reserve(ids.size());
    for (auto v : ids)
        out.push_back(number(v));
    return out;
}

template <class T> jsonkit::Value or_null(const std::optional<T>& v) {
    if (!v)
        return nullptr;
    if constexpr (std::is_same_v<T, std::int64_t>)
        return number(*v);
    else
        return jsonkit::Value(*v);
}

// A member that is a JSON integer fitting 64 signed bits.
inline std::optional<std::int64_t> integer_member(const jsonkit::Value& v, const char* key) {
    const auto* m = v.get(key);
    if (!m || !m->is_number() || !m->get_number().is_integer() || !m->get_number().is_i64())
        return std::nullopt;
    return m->get_number().i64();
}

} // namespace body

// Load: GET the path, decode the body with `decode`, wrap the value with
// `wrap`; a failed GET or decode is a failure with its text.
template <class Decode, class Wrap>
Outcome load_reply(const Exchange& call, const std::string& path, Decode decode, Wrap wrap) {
    auto got = get(call.api, call.url(path));
    if (!got)
        return Outcome::failed(std::move(got).error());
    auto value = decode(*got);
    if (!value)
        return Outcome::failed(std::move(value).error());
    return Outcome::of(wrap(std::move(*value)));
}

// Act: POST the body; the answer is dropped. Success gives nothing.
Outcome act_quietly(const Exchange& call, const std::string& path, const jsonkit::Value& body);
// A picture upload or removal sent as built: any status outside 2xx is a
// failure with the server's text, never a change the UI would believe in.
Outcome picture_change(const Exchange& call, Outgoing req);
// Act and change: as act_quietly, but success gives Reply::Changed.
Outcome act_changed(const Exchange& call, const std::string& path, const jsonkit::Value& body);

// The text of a failed upload of a pasted picture, which says where the
// picture stays for another try: the composer is empty by then, and the
// sender's text alone would leave the user no way to the picture.
std::string kept_pasted(std::string why, const std::filesystem::path& file);

} // namespace sevo_app::net
