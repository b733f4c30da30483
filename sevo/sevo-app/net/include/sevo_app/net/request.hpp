/*
 * Carries work from the UI to the network side and the answers back as two sets of plain structs,
 * a value holding one kind at a time behind a type-erased pointer. A kind's position in its Kinds
 * list is its tag: the constructor stores it and as<T>() compares it before handing out the
 * payload. A view wraps a kind in a Request, numbers it in `asked` and queues it; running it gives
 * an Outcome, and the Reply takes the number back over the ReplyChannel, which the realtime thread
 * shares. Failed and Answered name a request by its position in the request list, which is
 * numbered apart from the reply list. A new kind needs its struct and an entry in Kinds.
 */
#pragma once
// The request kinds of the server API that the views queue for the HTTP
// worker, the reply kinds that come back to the UI thread, and the outcome
// of running one request.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <type_traits>
#include <vector>

#include "core_base/channel.hpp"
#include "sevo_app/net/box.hpp"
#include "sevo_app/net/held.hpp"
#include "sevo_app/net/lists.hpp"
#include "sevo_app/net/live.hpp"
#include "sevo_app/net/pages.hpp"
#include "jsonkit/value.hpp"

namespace sevo_app::net {

// The kinds are aggregates, so a view fills one with braces and passes it where a Request is
// wanted. Their texts are std::string rather than views, because the request is run later on
// another thread, when the text it was made from may be gone. Ids are plain 64-bit integers
// whatever they name, so the compiler does not notice a thread id given where a space id belongs.
struct Request {
    // The period of an out-of-office note.
    struct OooPeriod {
        // The same three fields as net::Ooo, in which `to` is the first moment no longer covered.
        std::int64_t from = 0;
        std::int64_t to = 0;
        std::string note;
    };
    // Quiet hours: from and to.
    struct QuietHours {
        // Me holds the quiet hours it receives as minutes after midnight, in which 22:00 is 22 *
        // 60 = 1320. A period over midnight therefore has a `from` greater than its `to`.
        std::int64_t from = 0;
        std::int64_t to = 0;
    };
    // One entry of the activity feed to mark read.
    struct ActivityTarget {
        std::string kind;
        std::int64_t id = 0;
    };

    // A kind without fields says everything by its position in Kinds. It is still put on the heap
    // like the others, so that the holder needs no special case for it.
    struct LoadMe {};
    struct LoadBranding {};
    struct LoadUpdateRing {};
    struct LoadGameKinds {};
    struct StartGame {
        std::string kind;
        std::int64_t space = 0;
    };
    struct AnswerGame {
        std::int64_t game = 0;
        bool accept = false;
    };
    struct CreatePoll {
        std::optional<std::int64_t> space;
        std::optional<std::int64_t> thread;
        std::string question;
        std::vector<std::string> options;
        bool multiple = false;
    };
    // The choices go as numbers, in the element type of PollCard::chosen, and not as the option
    // texts with which CreatePoll made the poll. A vector lets one vote name several options, or
    // none.
    struct VotePoll {
        std::int64_t poll = 0;
        std::vector<std::uint64_t> options;
    };
    struct ClosePoll {
        std::int64_t poll = 0;
    };
    struct LoadInbox {};
    struct LoadThread {
        std::int64_t thread = 0;
    };
    // `before` is not optional here, unlike in LoadFeed and LoadChat: this kind exists for paging
    // back, while a first page of the thread is asked for with LoadThread.
    struct LoadOlderMessages {
        std::int64_t thread = 0;
        std::int64_t before = 0;
    };
    struct LoadSpaceThreads {
        std::int64_t space = 0;
    };
    struct LoadFeed {
        std::int64_t space = 0;
        // Unset for the first page, which keeps it apart from a real id of 0. When it is set, the
        // answering Reply::Feed has `older` on, so that the receiver can tell an added page from a
        // fresh one.
        std::optional<std::int64_t> before;
    };
    struct StartThread {
        std::int64_t space = 0;
        std::string body;
        std::string title;
        bool announcement = false;
        std::vector<std::int64_t> mentions;
    };
    struct StartThreadAt {
        std::int64_t space = 0;
        std::string body;
        std::string title;
        bool announcement = false;
        std::int64_t at = 0;
    };
    struct LoadChat {
        std::int64_t space = 0;
        std::optional<std::int64_t> before;
    };
    struct SendChatMessage {
        std::int64_t space = 0;
        std::string body;
        std::optional<std::int64_t> reply_to;
        std::string priority;
        std::optional<std::string> consent;
        std::vector<std::int64_t> mentions;
        // A number of the sender's own, not a server id. MessageSent, MessageNotSent and
        // MessageRefused have a field of the same name and type, by which an outcome can be put
        // down to one message when several are on their way.
        std::int64_t local = 0;
    };
    struct ReloadThread {
        std::int64_t thread = 0;
    };
    struct MarkThreadSeen {
        std::int64_t thread = 0;
    };
    struct StartThreadWithFiles {
        std::int64_t space = 0;
        std::string text;
        // Paths and not contents: the files are read when the request is run, so they must stay in
        // place and unchanged after it is queued.
        std::vector<std::filesystem::path> files;
        bool remove_after = false; // pasted files, removed once the server has them
    };
    struct SendMessage {
        std::int64_t thread = 0;
        std::string body;
        std::optional<std::int64_t> reply_to;
        std::string priority;
        std::optional<std::string> consent;
        std::vector<std::int64_t> mentions;
        // Optional here but a plain number in SendChatMessage and in the replies. Code that copies
        // it into a reply has to decide on a value for the unset case.
        std::optional<std::int64_t> local;
    };
    // Carries no wanted state, unlike PinSpace with its `on`, so the sender cannot say through it
    // whether the pin should be set or taken away.
    struct PinMessage {
        std::int64_t message = 0;
    };
    struct AttachFile {
        std::int64_t thread = 0;
        // Read when the request is run, as with StartThreadWithFiles, so the file has to outlast
        // the wait in the queue.
        std::filesystem::path path;
        std::string text;
        bool remove_after = false; // a pasted file, removed once the server has it
    };
    struct OpenFile {
        std::int64_t file = 0;
        std::string name;
    };
    struct DownloadFile {
        std::int64_t file = 0;
        std::string name;
    };
    struct SetLoudness {
        std::int64_t space = 0;
        std::string loudness;
    };
    struct SaveMessage {
        std::int64_t message = 0;
    };
    struct MarkMessageUnread {
        std::int64_t message = 0;
    };
    struct LoadSaved {};
    struct LoadFiles {};
    struct SetStatus {
        std::string status;
        std::optional<std::int64_t> until;
    };
    struct SendReport {
        jsonkit::Object report;
    };
    struct SetStatusNote {
        std::string note;
        std::optional<std::int64_t> note_until;
    };
    struct SetNotify {
        std::string key;
        std::string value;
    };
    struct SetReceipts {
        bool on = false;
    };
    struct SetSwitch {
        std::string key;
        bool on = false;
    };
    struct SetApps {
        // A vector rather than a single slot, so the order of the apps travels together with their
        // pins.
        std::vector<AppSlot> apps;
    };
    struct SetPriorityPerson {
        std::int64_t who = 0;
        bool on = false;
    };
    // Settings keeps the same values as work_days, work_from and work_to. Its defaults show the
    // form: 31 = 1 + 2 + 4 + 8 + 16 sets bits 0 to 4, Monday to Friday, and 480 and 1020 are 8 *
    // 60 and 17 * 60, from 08:00 to 17:00. The zeros here are not those defaults: left alone, they
    // mean no day at all.
    struct SetWorkHours {
        std::int64_t days = 0;
        std::int64_t from = 0;
        std::int64_t to = 0;
    };
    struct SetOutOfOffice {
        // Unset is a value of its own, different from a period whose fields are all zero. A sender
        // with no period must leave it unset rather than pass OooPeriod{}.
        std::optional<OooPeriod> period;
    };
    struct LoadPeople {
        std::int64_t domain = 0;
    };
    struct LoadSpaceMembers {
        std::int64_t space = 0;
    };
    struct CreateChannel {
        std::int64_t team = 0;
        std::string name;
        bool is_private = false; // "private"
    };
    struct LoadDomainTeams {
        std::int64_t domain = 0;
    };
    struct CreateTeam {
        std::int64_t domain = 0;
        std::string name;
        bool is_private = false; // "private"
    };
    struct LoadTeamMembers {
        std::int64_t team = 0;
    };
    struct RenameTeam {
        std::int64_t team = 0;
        std::string name;
    };
    struct DeleteTeam {
        std::int64_t team = 0;
    };
    struct ArchiveTeam {
        std::int64_t team = 0;
        bool archived = false;
    };
    struct SetTeamSettings {
        std::int64_t team = 0;
        // Built by the caller as JSON members, so a misspelt key or a value of the wrong type
        // passes the compiler.
        jsonkit::Object settings;
    };
    struct SetTeamPicture {
        std::int64_t team = 0;
        std::string picture;
    };
    struct SetTeamCode {
        std::int64_t team = 0;
        bool off = false;
    };
    struct JoinTeam {
        std::string code;
    };
    struct HideTeam {
        std::int64_t team = 0;
        bool on = false;
    };
    struct LoadTeamChannels {
        std::int64_t team = 0;
    };
    struct LoadTeamActivity {
        std::int64_t team = 0;
    };
    struct SetModeration {
        std::int64_t space = 0;
        jsonkit::Object settings;
    };
    struct SetModerator {
        std::int64_t space = 0;
        std::int64_t person = 0;
        bool on = false;
    };
    struct DeleteSpace {
        std::int64_t space = 0;
    };
    struct RestoreSpace {
        std::int64_t space = 0;
    };
    struct LoadDeletedChannels {
        std::int64_t team = 0;
    };
    struct SetTopic {
        std::int64_t space = 0;
        std::string topic;
    };
    struct LoadTabs {
        std::int64_t space = 0;
    };
    struct AddTab {
        std::int64_t space = 0;
        std::string kind;
        std::string name;
        std::string url;
    };
    // Three independent optionals let a change name just the parts it touches. With name "Plan"
    // and the other two unset, the request says nothing of url and body, whereas a url set to ""
    // does name the url, with an empty text.
    struct UpdateTab {
        std::int64_t tab = 0;
        std::optional<std::string> name;
        std::optional<std::string> url;
        std::optional<std::string> body;
    };
    struct RemoveTab {
        std::int64_t tab = 0;
        std::int64_t space = 0;
    };
    // One kind serves both directions, told apart by `remove`, which is off unless set. The person
    // and the role may each be left out, so a receiver has to test both before reading them.
    struct SetTeamMember {
        std::int64_t team = 0;
        std::optional<std::int64_t> person;
        bool remove = false;
        std::optional<std::string> role;
    };
    struct ArchiveSpace {
        std::int64_t space = 0;
        bool archived = false;
    };
    struct FetchPicture {
        // Comes back in Reply::Picture together with the bytes, so a picture is filed under the
        // address it was asked by. Whether the user's token may go along is a question of the
        // address, which server_address answers.
        std::string url;
    };
    struct RenameSpace {
        std::int64_t space = 0;
        std::string name;
    };
    struct SetSpacePicture {
        std::int64_t space = 0;
        std::string picture;
    };
    struct SetPhoto {
        std::string picture;
    };
    struct RemovePhoto {};
    struct SetSpaceMember {
        std::int64_t space = 0;
        std::optional<std::int64_t> person;
        bool remove = false;
    };
    struct LoadHooks {
        std::int64_t space = 0;
    };
    struct AddHook {
        std::int64_t space = 0;
        std::string name;
    };
    struct CreateThread {
        std::int64_t space = 0;
        std::string title;
        std::string body;
    };
    struct Search {
        std::string query;
    };
    struct EditMessage {
        std::int64_t message = 0;
        std::string body;
        std::vector<std::int64_t> mentions;
    };
    struct ActOnCard {
        std::int64_t message = 0;
        std::string name;
        // Holds JSON values of any type, while `fields` beside it holds texts only. Both are maps,
        // so a key occurs once in each, but the same key may stand in both.
        std::map<std::string, jsonkit::Value> args; // ordered by key
        std::map<std::string, std::string> fields;
    };
    struct DeleteMessage {
        std::int64_t message = 0;
    };
    struct React {
        std::int64_t message = 0;
        std::string emoji;
    };
    struct OpenDirect {
        std::int64_t with = 0;
        std::int64_t domain = 0;
    };
    struct OpenGroupChat {
        std::vector<std::int64_t> people;
        std::int64_t domain = 0;
    };
    struct LoadThreadAround {
        std::int64_t thread = 0;
        std::int64_t around = 0;
    };
    struct ForwardMessage {
        std::int64_t message = 0;
        std::int64_t to = 0;
        std::string note;
    };
    struct SaveDraft {
        std::int64_t thread = 0;
        std::string body;
    };
    struct SetQuietHours {
        std::optional<QuietHours> hours;
    };
    struct LoadDomainChannels {
        std::int64_t domain = 0;
    };
    struct LoadPinned {
        std::int64_t space = 0;
    };
    struct LoadSpaceFiles {
        std::int64_t space = 0;
    };
    struct LoadDriveHome {};
    struct LoadDrive {
        DrivePlace place;
        std::string folder;
    };
    struct UploadToDrive {
        DrivePlace place;
        std::string folder;
        // Paths again, read when the upload runs. One request may name several files for the same
        // folder.
        std::vector<std::filesystem::path> files;
    };
    struct CreateFolder {
        DrivePlace place;
        std::string folder;
        std::string name;
    };
    struct RenameItem {
        DrivePlace place;
        std::string folder;
        std::string item;
        std::string name;
    };
    struct TrashItem {
        DrivePlace place;
        std::string folder;
        std::string item;
    };
    struct RestoreItem {
        DrivePlace place;
        std::string item;
    };
    struct LoadTrash {
        DrivePlace place;
    };
    struct LoadVersions {
        DrivePlace place;
        std::string item;
    };
    struct LoadLinks {
        DrivePlace place;
        std::string item;
    };
    struct LoadPlaces {
        DrivePlace place;
        std::string folder;
    };
    struct LoadKeeping {
        DrivePlace place;
    };
    struct EditItem {
        DrivePlace place;
        std::string item;
    };
    struct OpenItemConversation {
        DrivePlace place;
        std::string item;
    };
    struct LoadItemHistory {
        DrivePlace place;
        std::string item;
    };
    struct ResolveAlarm {
        DrivePlace place;
        std::string alarm;
        bool restore = false;
    };
    struct PlaceHold {
        DrivePlace place;
        std::string reason;
        // Unset when the hold names no single item, in which case the place is all that the
        // request tells.
        std::optional<std::string> item;
    };
    struct LiftHold {
        DrivePlace place;
        std::string hold;
    };
    // Here `days` stands before `place`, the reverse of the other drive kinds that have a place.
    // Braces without field names must follow this order, and so must designated initialisers.
    struct SetRetention {
        std::optional<std::int64_t> days;
        DrivePlace place;
    };
    struct PurgeItem {
        DrivePlace place;
        std::string item;
    };
    struct RestoreLibrary {
        DrivePlace place;
        std::int64_t back = 0;
    };
    // `folder` and `target` are both plain texts side by side with `item`, so the compiler does
    // not catch two of them swapped. `copy` is off unless set.
    struct MoveItem {
        DrivePlace place;
        std::string folder;
        std::string item;
        std::string target;
        bool copy = false;
    };
    struct CreateLink {
        DrivePlace place;
        std::string item;
        std::string gives;
        // Unset differs from 0 days, so a link without a stated term must leave this unset instead
        // of passing 0.
        std::optional<std::int64_t> days;
        std::string password;
        std::optional<std::string> consent;
    };
    struct LoadPolicy {};
    struct LoadDevices {};
    struct RetireDevice {
        std::string device;
    };
    struct LabelItem {
        DrivePlace place;
        std::string folder;
        std::string item;
        std::string label;
    };
    struct RevokeLink {
        DrivePlace place;
        std::string item;
        std::string link;
    };
    struct DownloadItem {
        DrivePlace place;
        std::string item;
        // Unset when no version is named. Any number, 0 included, counts as a named version.
        std::optional<std::int64_t> version;
        std::string name;
    };
    struct CopyFileLink {
        std::int64_t file = 0;
    };
    struct MarkDomainRead {
        std::int64_t domain = 0;
    };
    struct LoadActivity {
        std::optional<std::string> filter;
    };
    struct MarkActivityRead {
        // Without a target the request names no entry. An ActivityTarget needs its kind as well as
        // its id, because the id is given together with a kind in the feed's entries too (see
        // Happened).
        std::optional<ActivityTarget> target;
    };
    struct LoadCalls {
        std::optional<std::string> filter;
    };
    struct PinSpace {
        std::int64_t space = 0;
        bool on = false;
    };
    struct HideSpace {
        std::int64_t space = 0;
        bool on = false;
    };
    struct StartCall {
        std::int64_t space = 0;
        std::string kind;
    };
    struct SetCallPresence {
        std::int64_t call = 0;
        bool here = false;
    };
    struct DeclineCall {
        std::int64_t call = 0;
    };
    struct InviteToCall {
        std::int64_t call = 0;
        std::int64_t person = 0;
    };
    struct EndCall {
        // The thread of the call and not the call's own id, unlike SetCallPresence, DeclineCall
        // and InviteToCall. Both are 64-bit integers, so a call id put here compiles and names the
        // wrong thing.
        std::int64_t thread = 0;
    };
    struct LoadAgenda {};
    struct LoadWeather {};
    struct SetCalendarKey {
        std::string key;
    };
    struct LoadBookingKinds {};
    // The bounds are texts, while LoadFreeBusy gives its `from` and `to` as integers. The two
    // pairs cannot be exchanged without a conversion.
    struct LoadBookingSlots {
        std::string slug;
        std::string from;
        std::string to;
    };
    struct BookSlot {
        std::string slug;
        // The text type of the entries in Reply::BookingSlots, so the start of a listed slot can
        // be passed back as it came, with no parsing and formatting that could alter it.
        std::string start;
        std::string name;
        std::string email;
        std::string note;
    };
    struct MoveBooking {
        std::int64_t booking = 0;
        std::string start;
    };
    struct CancelBooking {
        std::int64_t booking = 0;
    };
    // Each of the three changes can be present without the others: with `minutes` at 45 and the
    // rest unset, the request names a new length and neither a colleague nor a start.
    struct HandOverBooking {
        std::int64_t booking = 0;
        std::optional<std::int64_t> staff;
        std::optional<std::string> start;
        std::optional<std::uint32_t> minutes;
    };
    struct InviteToBooking {
        std::int64_t booking = 0;
        std::string email;
        std::string name;
        bool remove = false;
    };
    struct LoadPersonCard {
        std::int64_t person = 0;
    };
    struct SetClock {
        std::int64_t offset = 0;
    };
    struct LoadMessageHistory {
        std::int64_t message = 0;
    };
    struct LoadMeetings {};
    struct LoadFreeBusy {
        std::vector<std::int64_t> people;
        std::int64_t from = 0;
        std::int64_t to = 0;
    };
    struct CreateMeeting {
        // Made by meeting_body on the UI thread and sent as it is, so the zone offset and the rest
        // are fixed when the request is queued, not when it is run.
        jsonkit::Object body;
    };
    struct UpdateMeeting {
        std::int64_t meeting = 0;
        // Which occurrence is meant stands inside this object, under "occurrence". AnswerMeeting
        // and CancelMeeting have a field for it instead.
        jsonkit::Object body;
    };
    struct AnswerMeeting {
        std::int64_t meeting = 0;
        std::string answer;
        std::optional<std::int64_t> occurrence;
    };
    struct CancelMeeting {
        std::int64_t meeting = 0;
        std::optional<std::int64_t> occurrence;
    };
    struct JoinMeeting {
        std::int64_t meeting = 0;
    };
    struct CallPerson {
        std::int64_t with = 0;
        std::int64_t domain = 0;
        std::string kind;
    };
    struct SearchTab {
        SearchQuery query;
    };

    // In the declaration order of the request kinds.
    using Kinds = detail::KindList<
        LoadMe,
        LoadBranding,
        LoadUpdateRing,
        LoadGameKinds,
        StartGame,
        AnswerGame,
        CreatePoll,
        VotePoll,
        ClosePoll,
        LoadInbox,
        LoadThread,
        LoadOlderMessages,
        LoadSpaceThreads,
        LoadFeed,
        StartThread,
        StartThreadAt,
        LoadChat,
        SendChatMessage,
        ReloadThread,
        MarkThreadSeen,
        StartThreadWithFiles,
        SendMessage,
        PinMessage,
        AttachFile,
        OpenFile,
        DownloadFile,
        SetLoudness,
        SaveMessage,
        MarkMessageUnread,
        LoadSaved,
        LoadFiles,
        SetStatus,
        SendReport,
        SetStatusNote,
        SetNotify,
        SetReceipts,
        SetSwitch,
        SetApps,
        SetPriorityPerson,
        SetWorkHours,
        SetOutOfOffice,
        LoadPeople,
        LoadSpaceMembers,
        CreateChannel,
        LoadDomainTeams,
        CreateTeam,
        LoadTeamMembers,
        RenameTeam,
        DeleteTeam,
        ArchiveTeam,
        SetTeamSettings,
        SetTeamPicture,
        SetTeamCode,
        JoinTeam,
        HideTeam,
        LoadTeamChannels,
        LoadTeamActivity,
        SetModeration,
        SetModerator,
        DeleteSpace,
        RestoreSpace,
        LoadDeletedChannels,
        SetTopic,
        LoadTabs,
        AddTab,
        UpdateTab,
        RemoveTab,
        SetTeamMember,
        ArchiveSpace,
        FetchPicture,
        RenameSpace,
        SetSpacePicture,
        SetPhoto,
        RemovePhoto,
        SetSpaceMember,
        LoadHooks,
        AddHook,
        CreateThread,
        Search,
        EditMessage,
        ActOnCard,
        DeleteMessage,
        React,
        OpenDirect,
        OpenGroupChat,
        LoadThreadAround,
        ForwardMessage,
        SaveDraft,
        SetQuietHours,
        LoadDomainChannels,
        LoadPinned,
        LoadSpaceFiles,
        LoadDriveHome,
        LoadDrive,
        UploadToDrive,
        CreateFolder,
        RenameItem,
        TrashItem,
        RestoreItem,
        LoadTrash,
        LoadVersions,
        LoadLinks,
        LoadPlaces,
        LoadKeeping,
        EditItem,
        OpenItemConversation,
        LoadItemHistory,
        ResolveAlarm,
        PlaceHold,
        LiftHold,
        SetRetention,
        PurgeItem,
        RestoreLibrary,
        MoveItem,
        CreateLink,
        LoadPolicy,
        LoadDevices,
        RetireDevice,
        LabelItem,
        RevokeLink,
        DownloadItem,
        CopyFileLink,
        MarkDomainRead,
        LoadActivity,
        MarkActivityRead,
        LoadCalls,
        PinSpace,
        HideSpace,
        StartCall,
        SetCallPresence,
        DeclineCall,
        InviteToCall,
        EndCall,
        LoadAgenda,
        LoadWeather,
        SetCalendarKey,
        LoadBookingKinds,
        LoadBookingSlots,
        BookSlot,
        MoveBooking,
        CancelBooking,
        HandOverBooking,
        InviteToBooking,
        LoadPersonCard,
        SetClock,
        LoadMessageHistory,
        LoadMeetings,
        LoadFreeBusy,
        CreateMeeting,
        UpdateMeeting,
        AnswerMeeting,
        CancelMeeting,
        JoinMeeting,
        CallPerson,
        SearchTab>;

    // The position of K in Kinds, or -1 when K is not a request kind.
    template <class K> static constexpr int index_of = detail::kind_index<K>(Kinds{});

    // Built from one of its kinds exactly: choosing among the kinds by
    // conversion would cost every file that makes a request a large overload
    // resolution for each kind it makes.
    template <class T, class D = std::decay_t<T>, class = std::enable_if_t<(index_of<D> >= 0)>>
    Request(T&& k) : held_(index_of<D>, &detail::held_ops<D>, new D(std::forward<T>(k))) {}

    // The constructor template above does not take part when a Request is copied: Request is not
    // in Kinds, so index_of gives -1 and the template drops out. Without that condition, a
    // non-const Request would match T&& better than const Request& and the template would be
    // chosen for a plain copy.
    Request(const Request&) = default;
    // `asked` is a plain integer, which a move copies. A moved-from request therefore still shows
    // its number, although index() is -1 and its payload is gone.
    Request(Request&&) noexcept = default;
    // A copy can be made as a new object, but an existing request takes another's contents only by
    // a move, as in a = std::move(b) or a = Request(b).
    Request& operator=(const Request&) = delete;
    Request& operator=(Request&&) noexcept = default;
    // Has nothing to do itself: the payload allocated in the constructor belongs to held_, which
    // was given the operations for its type along with the pointer.
    ~Request() = default;

    // The position of the kind held in Kinds (-1 once moved from).
    int index() const { return held_.index(); }
    // Null when another kind is held, so a receiver can try one kind after another and act on the
    // one that answers. The position is compared before the cast, because held_ gives an untyped
    // pointer and a cast to the wrong kind would be undefined behaviour. The request keeps
    // ownership: the pointer must not be deleted or used after the request is gone.
    template <class T> T* as() {
        return index() == index_of<T> ? static_cast<T*>(held_.get()) : nullptr;
    }
    // The same test for a request that may only be read; the payload then comes out const as well.
    template <class T> const T* as() const {
        return index() == index_of<T> ? static_cast<const T*>(held_.get()) : nullptr;
    }

    // The number the window gave this request as it queued it, in the order
    // it asked (0: none given). Its reply carries it back, so that the
    // window finds what the asking was for, whatever came in between.
    std::uint64_t asked = 0;

private:
    // There is no default constructor, so a request starts out with a kind. It can lose it later
    // only by being moved from.
    detail::Held held_;
};

// Several kinds share their name with a record of the namespace, such as Feed, Chat, Me, Drive and
// Settings. Inside Reply the short name means the nested kind, so the record has to be written
// net::Feed; Box<Feed> within Feed would name the reply itself.
struct Reply {
    struct Branding {
        std::optional<std::string> logo;
    };
    struct GameKinds {
        std::vector<std::pair<std::string, std::string>> kinds; // kind, title
    };
    struct Game {
        GameCard game;
    };
    struct Feed {
        // A Box can be empty, as it is in a default-made Feed, so whoever makes the reply has to
        // fill it before a receiver reads through it.
        Box<net::Feed> feed;
        bool older = false; // the request named a message to page back from
    };
    struct Chat {
        Box<net::Chat> chat;
        bool older = false;
    };
    struct ThreadStarted {
        // Names the space and not the new thread; ThreadCreated does the opposite. A receiver of
        // this one knows where something was started but has no thread id to open.
        std::int64_t space = 0;
    };
    // Holds the same payload as Thread and OlderMessages. Nothing in the conversation tells the
    // three apart, so the receiver must go by the kind.
    struct ThreadReloaded {
        Box<Conversation> conversation;
    };
    struct Me {
        Box<net::Me> me;
    };
    struct Inbox {
        std::vector<Row> rows;
    };
    // The space goes along with the rows so that an answer arriving after another space was opened
    // can still be put down to the right one.
    struct SpaceThreads {
        std::vector<Row> rows;
        std::int64_t space = 0;
    };
    struct SearchRows {
        // The query these rows answer. If "ab" and then "abc" are searched, the view can compare
        // this with what it now shows and drop the rows that came for "ab".
        std::string query;
        std::vector<Row> rows;
    };
    struct Thread {
        Box<Conversation> conversation;
    };
    struct OlderMessages {
        Box<Conversation> conversation;
    };
    struct Notice {
        std::string text;
    };
    struct ThreadCreated {
        std::int64_t thread = 0;
    };
    struct DirectOpened {
        std::int64_t space = 0;
    };
    // The same single path as in FileSaved. What should happen with the file depends on which of
    // the two kinds arrived.
    struct Downloaded {
        std::filesystem::path path;
    };
    struct FileSaved {
        std::filesystem::path path;
    };
    struct Picture {
        std::string url;
        std::string bytes;
    };
    struct SavedList {
        std::vector<Row> rows;
    };
    struct People {
        std::vector<Person> people;
        std::int64_t domain = 0;
    };
    struct SpaceMembers {
        std::vector<Member> members;
        std::int64_t space = 0;
    };
    struct DomainTeams {
        std::vector<TeamListing> teams;
        std::int64_t domain = 0;
    };
    struct TeamMembers {
        std::vector<Member> members;
        std::int64_t team = 0;
    };
    struct TeamChannels {
        std::vector<TeamChannel> channels;
        std::int64_t team = 0;
    };
    struct DeletedChannels {
        std::vector<DeletedChannel> channels;
        std::int64_t team = 0;
    };
    struct TeamActivity {
        std::vector<ChannelWeeks> channels;
        std::int64_t team = 0;
    };
    struct Tabs {
        std::vector<Tab> tabs;
        std::int64_t space = 0;
    };
    struct TeamJoined {
        std::int64_t team = 0;
        std::int64_t domain = 0;
    };
    struct Hooks {
        std::vector<Hook> hooks;
        std::int64_t space = 0;
    };
    struct DomainChannels {
        std::vector<Channel> channels;
        std::int64_t domain = 0;
    };
    struct Pinned {
        std::vector<net::Pinned> pins;
        std::int64_t space = 0;
    };
    struct SpaceFiles {
        std::vector<Filed> files;
        std::int64_t space = 0;
    };
    struct Drive {
        DrivePlace place;
        Box<net::Drive> drive;
    };
    struct DriveHome {
        net::DriveHome home;
    };
    struct Trash {
        DrivePlace place;
        std::vector<Binned> items;
    };
    // Names the item but not its DrivePlace, as ItemHistory does too, while Links and Trash bring
    // the place. A receiver can match this one by item, or by the reply's `asked` number.
    struct Versions {
        std::string item;
        std::vector<DriveVersion> versions;
    };
    struct Links {
        DrivePlace place;
        std::string item;
        std::vector<DriveLink> links;
    };
    // Nothing in the payload says which place or folder was asked for, so `asked` is what ties it
    // to its request.
    struct Places {
        net::Places places;
    };
    struct Keeping {
        net::Keeping keeping;
        DrivePlace place;
    };
    struct ItemHistory {
        std::string item;
        std::vector<Story> stories;
    };
    struct ItemConversation {
        std::int64_t space = 0;
        std::int64_t thread = 0;
    };
    struct Policy {
        net::Policy policy;
    };
    struct Devices {
        net::Devices devices;
    };
    // Not a plain failure: the policy and the reason come in separate fields, and `local` tells
    // which message was turned down, so that its text need not be looked up by content.
    struct MessageRefused {
        std::string policy;
        std::string why;
        std::int64_t local = 0;
    };
    struct LinkRefused {
        DrivePlace place;
        std::string item;
        std::string policy;
        std::string why;
    };
    // Brings the drive's listing together with the summary, so a view can show the restored state
    // without a second request.
    struct LibraryRestored {
        DrivePlace place;
        Box<net::Drive> drive;
        std::string summary;
    };
    // Carries the item's links as Links does, besides the new address, so that one reply serves
    // both the address to show and the list.
    struct LinkCreated {
        std::string url;
        DrivePlace place;
        std::string item;
        std::vector<DriveLink> links;
    };
    struct Files {
        std::vector<Filed> files;
    };
    struct FileLink {
        std::string link;
    };
    // Filled by call_answer_from_value and call_answer_from_text. An answer {"url": "u", "kind":
    // 7} gives the url "u", leaves `call` at 0 and `thread` unset as they are absent, and keeps
    // the kind "video" because 7 is not a string.
    struct CallStarted {
        std::string url;
        std::int64_t call = 0;
        std::string kind = "video";
        std::optional<std::int64_t> thread;
    };
    struct Activity {
        net::Activity activity;
        // The filter type of LoadActivity, so unset (no filter) and an empty text remain different
        // here as well.
        std::optional<std::string> filter;
    };
    struct Calls {
        std::vector<CallRecord> calls;
        std::optional<std::string> filter;
    };
    struct Agenda {
        Box<net::Agenda> agenda;
    };
    struct Weather {
        Sky sky;
    };
    struct BookingKinds {
        std::vector<Kind> kinds;
        std::vector<Colleague> staff;
    };
    struct BookingSlots {
        std::vector<std::string> slots;
    };
    struct BookingChanged {};
    // Says that something changed but not what, so a view that shows the data has to ask for it
    // again. BookingChanged and MeetingSaved are bare in the same way.
    struct Changed {};
    struct Settings {
        Box<net::Settings> settings;
    };
    struct PersonCard {
        Card card;
    };
    struct MessageVersions {
        std::vector<Version> versions;
        std::int64_t message = 0;
    };
    struct Meetings {
        std::vector<Occurrence> meetings;
    };
    struct FreeBusy {
        std::vector<BusyOf> people;
    };
    struct MeetingSaved {};
    struct SearchResults {
        // Returned whole beside the results, so that results for an earlier query can be told from
        // those for the one now shown.
        SearchQuery query;
        net::SearchResults results;
    };
    struct MessageSent {
        std::int64_t local = 0;
    };
    // Used in place of Failed when the failure belongs to one message: `local` finds that message,
    // and `text` says what went wrong.
    struct MessageNotSent {
        std::string text;
        std::int64_t local = 0;
    };
    // One realtime event.
    struct Live {
        net::Live event;
    };
    // The state of the realtime connection, true for up. It reports a change on the socket and
    // answers no request.
    struct Connection {
        bool up = false;
    };
    // The realtime loop posts this kind too, when its address is unusable, and then there is no
    // request to name. A receiver has to test `request` before using it as an index.
    struct Failed {
        std::string text;
        // The load of the signed-in user's record failed: the window shows
        // nothing without it, so it names the failure and asks again.
        bool user_load = false;
        // The kind of the request that failed (its index among the request
        // kinds): a view waiting for that request's answer (a thread being
        // posted, a page being shown) learns that none comes, and does not
        // wait for ever.
        std::optional<std::size_t> request{};
    };
    // Posted by the realtime loop when the server refuses the token with 401, after which the loop
    // returns instead of reconnecting.
    struct SignedOut {};
    // The server took a request whose answer holds nothing to apply (a
    // draft saved, a reaction): the window learns that the server answers,
    // and which of its askings went through.
    struct Answered {
        // Must be set by whoever makes the reply, since the default 0 is no "unknown" but the
        // first kind's position. Take it before the request is moved from: index() then gives -1,
        // which as std::size_t becomes the largest value and fits no kind.
        std::size_t request = 0; // the request's kind, its index among the kinds
    };

    // In the declaration order of the reply kinds.
    using Kinds = detail::KindList<
        Branding,
        GameKinds,
        Game,
        Feed,
        Chat,
        ThreadStarted,
        ThreadReloaded,
        Me,
        Inbox,
        SpaceThreads,
        SearchRows,
        Thread,
        OlderMessages,
        Notice,
        ThreadCreated,
        DirectOpened,
        Downloaded,
        FileSaved,
        Picture,
        SavedList,
        People,
        SpaceMembers,
        DomainTeams,
        TeamMembers,
        TeamChannels,
        DeletedChannels,
        TeamActivity,
        Tabs,
        TeamJoined,
        Hooks,
        DomainChannels,
        Pinned,
        SpaceFiles,
        Drive,
        DriveHome,
        Trash,
        Versions,
        Links,
        Places,
        Keeping,
        ItemHistory,
        ItemConversation,
        Policy,
        Devices,
        MessageRefused,
        LinkRefused,
        LibraryRestored,
        LinkCreated,
        Files,
        FileLink,
        CallStarted,
        Activity,
        Calls,
        Agenda,
        Weather,
        BookingKinds,
        BookingSlots,
        BookingChanged,
        Changed,
        Settings,
        PersonCard,
        MessageVersions,
        Meetings,
        FreeBusy,
        MeetingSaved,
        SearchResults,
        MessageSent,
        MessageNotSent,
        Live,
        Connection,
        Failed,
        SignedOut,
        Answered>;

    // Positions in the reply list alone. Request::index_of counts in another list, so equal
    // numbers from the two mean unrelated kinds, and a request kind looked up here gives -1, which
    // also keeps the constructor below from taking one.
    template <class K> static constexpr int index_of = detail::kind_index<K>(Kinds{});

    // Built from one of its kinds exactly, as a request is.
    template <class T, class D = std::decay_t<T>, class = std::enable_if_t<(index_of<D> >= 0)>>
    Reply(T&& k) : held_(index_of<D>, &detail::held_ops<D>, new D(std::forward<T>(k))) {}

    int index() const { return held_.index(); }
    // Null unless T is the kind held, by the same comparison before the cast as in Request.
    template <class T> const T* as() const {
        return index() == index_of<T> ? static_cast<const T*>(held_.get()) : nullptr;
    }
    // The payload to move from, for the one who owns the reply.
    template <class T> T* as() {
        // Chosen when the reply is not const. Large contents such as rows or picture bytes can be
        // moved out of it; the kind stays as it was, so a second reader would find the same kind
        // with an emptied payload.
        return index() == index_of<T> ? static_cast<T*>(held_.get()) : nullptr;
    }

    // The `asked` number of the request this answers; 0 for what answers no
    // request of the window (a realtime event, the connection's state).
    std::uint64_t asked = 0;

private:
    // Owns the payload and knows its type through the operations given with it, so Reply needs no
    // switch over its kinds to free one.
    detail::Held held_;
};

// A call answer read from a JSON object whose "url" the caller found to be a
// string: "call" and "thread" count when they are integers fitting 64 signed
// bits, "kind" when it is a string ("video" otherwise).
Reply::CallStarted call_answer_from_value(const jsonkit::Value& answer, std::string url);
// The same from the answer's text: nothing when it is not a JSON object with
// a string "url".
std::optional<Reply::CallStarted> call_answer_from_text(std::string_view text);

// What running one request gives: a reply for the UI, nothing, or a failure text.
struct Outcome {
    // Nothing is a success that leaves no reply to deliver, and is kept apart from Failure so that
    // the caller need not read a missing reply as an error.
    enum class Kind { Reply, Nothing, Failure };
    Kind kind = Kind::Nothing;
    // Set when `kind` is Reply and empty for the other two. The struct does not enforce this; the
    // three functions below do, so an outcome is best made through them.
    std::optional<net::Reply> reply;
    std::string failure;

    // Takes the reply by value and moves it on, so a caller that passes a temporary or a moved
    // reply causes no copy of its payload.
    static Outcome of(net::Reply r) { return {Kind::Reply, std::move(r), {}}; }
    static Outcome nothing() { return {Kind::Nothing, std::nullopt, {}}; }
    // An empty text still makes a failure: `kind` decides, and not whether `failure` holds
    // anything.
    static Outcome failed(std::string text) {
        return {Kind::Failure, std::nullopt, std::move(text)};
    }
};

// Both unbounded and first-in-first-out: views send requests without
// blocking, and the two workers post replies in the order they make them.
using RequestQueue = core_base::Channel<Request>;
using ReplyChannel = core_base::Channel<Reply>;

} // namespace sevo_app::net
