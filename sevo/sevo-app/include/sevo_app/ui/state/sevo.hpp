#pragma once
// The main window's entity: the signed-in session with its two workers,
// where the user is (pane, place, overlay, history), the composers and the
// forms' fields, everything loaded from the server, and the window's
// preferences. Only the UI thread touches it, inside updates; the workers
// see nothing but the channels.
#include "core_base/channel.hpp"
#include "sevo_app/input/field.hpp"
#include "sevo_app/net/kinds.hpp"
#include "sevo_app/net/request.hpp"
#include "sevo_app/ui/state/answered.hpp"
#include "sevo_app/ui/state/event_pumps.hpp"
#include "gui/forward.hpp"
#include "sevo_app/ui/state/prefs.hpp"
#include "sevo_app/ui/incall/call_state.hpp"
#include "sevo_app/ui/settings/devices.hpp"
#include "sevo_app/when.hpp"
#include "sevo_core/meeting.hpp"
#include "soubory/config.hpp"
#include "soubory/status.hpp"
#include "gui/app.hpp"
#include "gui/handles.hpp"
#include "gui/img.hpp"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

namespace gui {
struct ImageData;
}

// The composers are rich-text editors; their types stay out of this header.
namespace richtext {
class RichText;
struct RichTextEvent;
} // namespace richtext

namespace sevo_app::ui::photo {
struct Photo;
} // namespace sevo_app::ui::photo

// The mail client; its types stay out of this header.
namespace sevo_app::durad {
class Durad;
} // namespace sevo_app::durad

namespace kit {
struct MenuStack;
} // namespace kit

namespace sevo_app::ui {

// The search page's tabs and date filter.
enum class SearchTab : std::uint8_t { Messages, People, Files, Places };
enum class DateFilter : std::uint8_t { Any, Today, ThisWeek, ThisMonth };

enum class PaneKind : std::uint64_t {
    Inbox = 0,
    Space = 1, // id = space
    Search = 2,
    Saved = 3,
    Calendar = 4,
    Mail = 5,
    Files = 6,
    Activity = 7,
    Calls = 8,
    Team = 9, // id = team
};

struct Pane {
    PaneKind kind = PaneKind::Inbox;
    std::int64_t id = 0;
    // The same pane for the history: the id counts for spaces and teams only.
    bool same(const Pane& o) const {
        return kind == o.kind && ((kind != PaneKind::Space && kind != PaneKind::Team) || id == o.id);
    }
    friend bool operator==(const Pane&, const Pane&) = default;
};

enum class ComposerSlot : std::uint8_t {
    Conversation = 0,
    Thread = 1, // a new post
    Notes = 2,
    SpaceChat = 3,
    None = 255,
};

using Priority = net::Priority;

enum class OverlayKind : std::uint8_t {
    Space = 3,
    Reactions = 4,
    Person = 5,
    Palette = 6,
    BrowseChannels = 7,
    NewGroupChat = 8,
    Keys = 9,
    MoreOfMessage = 10,
    Settings = 11,
    ManageChannel = 12,
    TabOfSpace = 13,
    JoinWithCode = 14,
    NewMeeting = 15,
    NewPoll = 16,
    AddMembers = 17,
    Photo = 18,
    NewFolder = 19,
    Rename = 20,
    Share = 21,
    MoveOrCopy = 22,
    RestoreLibrary = 23,
    Label = 24,
    Reason = 25,
    Retention = 26,
    Hold = 27,
    StatusNote = 28,
    Report = 29,
    History = 30,
};

// What an overlay is about, one record per meaning; the kinds that name
// nothing carry `NoSubject`.
struct NoSubject {
    friend bool operator==(const NoSubject&, const NoSubject&) = default;
};
// The space panel (Space).
struct SpaceSubject {
    std::int64_t space = 0;
    friend bool operator==(const SpaceSubject&, const SpaceSubject&) = default;
};
// A message's reactions or its further actions (Reactions, MoreOfMessage).
struct MessageSubject {
    std::int64_t message = 0;
    friend bool operator==(const MessageSubject&, const MessageSubject&) = default;
};
// The person card (Person).
struct PersonSubject {
    std::int64_t person = 0;
    std::string name;
    friend bool operator==(const PersonSubject&, const PersonSubject&) = default;
};
// A new group chat in a domain (NewGroupChat).
struct DomainSubject {
    std::int64_t domain = 0;
    friend bool operator==(const DomainSubject&, const DomainSubject&) = default;
};
// A settings section (Settings).
struct SettingsSubject {
    std::uint8_t section = 0;
    friend bool operator==(const SettingsSubject&, const SettingsSubject&) = default;
};
// A channel's editor (ManageChannel).
struct ChannelSubject {
    std::int64_t channel = 0;
    friend bool operator==(const ChannelSubject&, const ChannelSubject&) = default;
};
// A space's tab, added or edited (TabOfSpace).
struct TabSubject {
    std::int64_t space = 0;
    std::int64_t tab = 0; // the edited tab
    bool edit = false;    // editing a tab rather than adding one
    friend bool operator==(const TabSubject&, const TabSubject&) = default;
};
// A team that gains members (AddMembers).
struct TeamSubject {
    std::int64_t team = 0;
    friend bool operator==(const TeamSubject&, const TeamSubject&) = default;
};
// An unsent message that needs a reason (Reason), by its local number.
struct UnsentSubject {
    std::int64_t local = 0;
    friend bool operator==(const UnsentSubject&, const UnsentSubject&) = default;
};
// A drive dialog's drive and item (NewFolder to Label, Retention, Hold,
// History): the item's id and name, and whether a move copies.
struct DriveSubject {
    net::DrivePlace drive;
    std::string item;
    std::string name;
    bool copy = false;
    friend bool operator==(const DriveSubject&, const DriveSubject&) = default;
};

// The dialog or side panel over the window, with what its kind is about.
struct Overlay {
    using Subject = std::variant<NoSubject, SpaceSubject, MessageSubject, PersonSubject,
                                 DomainSubject, SettingsSubject, ChannelSubject, TabSubject,
                                 TeamSubject, UnsentSubject, DriveSubject>;
    OverlayKind kind = OverlayKind::Palette;
    Subject of{};

    // The subject when it is of that type, else null.
    template <class T> const T* as() const { return std::get_if<T>(&of); }
    template <class T> T* as() { return std::get_if<T>(&of); }
    // The message whose reactions or further actions are open, when one is.
    std::optional<std::int64_t> message_bar() const {
        const MessageSubject* m = as<MessageSubject>();
        if (!m || (kind != OverlayKind::Reactions && kind != OverlayKind::MoreOfMessage))
            return std::nullopt;
        return m->message;
    }
    // The section shown, when this is the settings page (the first when it
    // names none).
    std::optional<std::uint8_t> settings_section() const {
        if (kind != OverlayKind::Settings)
            return std::nullopt;
        const SettingsSubject* page = as<SettingsSubject>();
        return page ? page->section : 0;
    }

    // Side panels and the person popover stay beside the window; every other
    // kind is a modal dialog.
    bool is_panel() const;
    // How the problem report names it ("palette", "person 12", ...).
    std::string report_name() const;
    friend bool operator==(const Overlay&, const Overlay&) = default;
};

struct CompletionEntry {
    std::string insert;
    std::string label{};
    std::string detail{};
    std::optional<std::pair<std::string, std::int64_t>> mention{};
    std::optional<std::string> picture{};
    std::uint8_t presence = 2; // 0 away, 1 online, 2 no dot
    friend bool operator==(const CompletionEntry&, const CompletionEntry&) = default;
};

struct Completion {
    std::string query;
    std::vector<CompletionEntry> entries; // 1..6
    std::size_t selected = 0;
    char trigger = '@'; // '@', ':', '/' or '!'
};

// The named fields of the window's forms, in the order they are made, then
// the ten poll options.
enum class FieldId : std::uint8_t {
    Subject, Finder, Title, Group, SpaceName, CalKey, GuestName, GuestMail, AskMail, HookName,
    Find, TeamSearch, TeamAdd, TeamName, TeamDesc, ChanName, ChanDesc, TabName, TabUrl,
    JoinCode, DriveName, DrivePass, ConsentReason, HoldReason, ReportText, StatusNote, OooFrom,
    OooTo, OooNote, PlanTitle, PlanWho, PlanDay, PlanTime, PlanEndDay, PlanEndTime, PlanBody,
    PollQuestion, PollOption1,
};
inline constexpr std::size_t kNamedFields = std::size_t(FieldId::PollOption1);
inline constexpr std::size_t kPollOptions = 10;
inline constexpr std::size_t kFields = kNamedFields + kPollOptions;

// A message sent and not yet confirmed by the server.
struct Unsent {
    std::int64_t local = 0;
    std::optional<std::int64_t> thread; // a message of a thread
    std::optional<std::int64_t> space;  // a chat message of a space
    std::string text;
    std::string priority{}; // "", "important" or "urgent"
    bool accepted = false;
    std::optional<std::string> error{};
    std::optional<std::string> policy{};
    std::vector<std::int64_t> mentions{};
    std::optional<std::int64_t> reply_to{}; // the message answered
    // The newest message its conversation showed when it went (0: none was
    // shown): a message of the user's with its text past that one is this
    // message, arrived.
    std::int64_t after = 0;
};

// A change of the user's text that the server has not confirmed: a draft
// saved (or emptied), an edit of a message, the text of a note. Each is the
// whole text of what it changes, so the newest of one thing stands for all
// before it. It is kept, the request as it went with the asking that sent
// it last, until the server takes it; one that failed in a way a later
// asking may get through is sent again once the server answers: the text
// would otherwise be lost, or an older one (an emptied draft) come back.
struct KeptChange {
    net::Request request;
    Asking asked = 0;
    bool failed = false;
    // Written to the account's file (a change of the same thing failed
    // once, or came from it): the changes of that thing stay there until
    // one is confirmed.
    bool kept = false;
};
// What a kept change changes: its request's kind and the thread, message
// or tab it is for.
using ChangeKey = std::pair<int, std::int64_t>;

// Someone typing in a thread, with the time of their last notice.
struct TypingEntry {
    std::int64_t thread = 0;
    std::int64_t user = 0;
    std::string name;
    gui::Instant at;
};

// Channels that the entity closes when it is released, so both workers end.
struct WorkerChannels {
    std::shared_ptr<net::RequestQueue> requests;
    std::shared_ptr<net::ReplyChannel> replies;
    std::shared_ptr<core_base::Channel<std::string>> live_commands;
    // The notification answers' channels: closing them ends their pumps.
    macos::CallResponses call_actions;
    macos::NoticeResponses notice_replies;
    // The device runs' channels: closing them ends the pumps and tells the
    // workers that nobody listens.
    std::shared_ptr<core_base::Channel<PreviewMsg>> preview;
    std::shared_ptr<core_base::Channel<LevelReport>> meter;
    // The staged-update reports: closing it ends their pump, whose worker
    // would otherwise wait on it for good, and tells the update thread that
    // this window no longer listens.
    std::shared_ptr<core_base::Channel<std::string>> updates;
    WorkerChannels() = default;
    WorkerChannels(const WorkerChannels&) = delete;
    WorkerChannels& operator=(const WorkerChannels&) = delete;
    ~WorkerChannels();
};

// The incoming call that rings now.
struct RingingCall {
    std::string caller;
    std::string kind; // "audio" or a video call
    std::int64_t call = 0;
    std::int64_t conversation = 0; // the call's thread
    std::string link{};              // the room's address
    // The ring sound: it lasts as long as the record, so every way the
    // ringing ends silences it. Empty under do-not-disturb or when no
    // sound could be started.
    std::shared_ptr<void> sound{};
    std::int64_t caller_id = 0;
};

class Sevo {
public:
    // Starts the workers, queues the first requests, makes the composers and
    // fields, wires their events and starts the tasks. `start_workers` false
    // leaves the channels without workers (benchmarks feed replies by hand).
    Sevo(std::string server, std::string who, std::optional<std::string> token,
         const std::optional<WindowPrefs>& prefs, gui::Context<Sevo>& cx,
         bool start_workers = true);
    // Defined beside the constructor: the entity has a great many members,
    // and a unit that only holds or updates it need not build their moves
    // and teardown again.
    Sevo(Sevo&&);
    ~Sevo();

    // The frame the UI framework asks the entity for: the main window's root view.
    gui::AnyElement render(gui::Window& window, gui::Context<Sevo>& cx);

    // A composer's editor: its placeholder, its height limit (scaled
    // pixels, none: it grows with its text) and whether Enter and Tab stay
    // in the editor rather than reaching the key bindings around it.
    static gui::Entity<richtext::RichText> new_rich_field(gui::App& app, std::string placeholder,
                                                          std::optional<float> height_limit,
                                                          bool multiline);

    // The entity's data sits in plain sub-states, one per concern (the session,
    // where the user is, the composers, what the server sent, each view's
    // own state); the operations stay on the entity.

    // ---- session and workers ----
    struct Session {
        std::string server;
        std::string who;
        std::optional<std::string> token;
        std::shared_ptr<net::RequestQueue> requests{};
        std::shared_ptr<net::ReplyChannel> replies{};
        std::shared_ptr<core_base::Channel<std::string>> live_commands{};
        // Answers to notifications; the posters hand clones to the delegate's slots.
        macos::CallResponses call_actions_tx{};
        macos::NoticeResponses notice_replies_tx{};
        std::optional<gui::Instant> typing_sent_at{};
        // The server refused the session: the window is on its way out.
        bool signed_out = false;
    } session;

    // ---- navigation ----
    struct SpaceConversation {
        std::int64_t space = 0;
        std::optional<net::Feed> feed;
        std::optional<net::Chat> chat;
    };
    // A post the posts list is to bring into view. One opened with a first
    // page of its feed asked for waits for that page: brought up on the feed
    // held before it, it would then be moved by that page's own rule for
    // where the list stands, or not, as the answer came before or after a
    // frame.
    struct PostToShow {
        std::int64_t space = 0, thread = 0;
        bool awaits_page = false;
        // The thread to bring up in the list of `feed_space` now, if any.
        std::optional<std::int64_t> shown_in(std::int64_t feed_space) const {
            if (awaits_page || feed_space != space)
                return std::nullopt;
            return thread;
        }
        bool operator==(const PostToShow&) const = default;
    };
    struct Navigation {
        std::optional<std::int64_t> place;
        Pane pane;
        Pane last_pane;
        std::vector<Pane> back_stack, forward_stack;
        std::optional<Overlay> overlay;
        bool section = false;
        std::optional<std::int64_t> selected_domain;
        ChatFilter chat_filter = ChatFilter::None;
        std::optional<net::Conversation> thread;
        // The asking whose answer put `thread` there: another thread's
        // answer takes its place only when asked for from then on.
        Asking thread_asked = 0;
        // The latest thread asked for and not answered yet (0: none): the
        // inbox's own pick of a thread to open waits for its answer, which
        // a pick asked after it would cover.
        Asking thread_wanted = 0;
        std::optional<std::int64_t> thread_message; // the message id the thread record named
        std::optional<SpaceConversation> space_conversation;
        ComposerSlot editing_slot = ComposerSlot::None;
        std::int64_t editing_message = 0;
        bool find_open = false;
        std::size_t find_hit = 0;
        std::optional<std::int64_t> scroll_mark;
        std::optional<std::pair<std::int64_t, std::optional<std::int64_t>>> scroll_request;
        std::optional<net::Conversation> peek_conversation;
        gui::ScrollHandle peek_list;
        gui::ScrollHandle thread_list;
        gui::ScrollHandle side_list_scroll;
        std::optional<std::int64_t> thread_link;
        std::optional<PostToShow> thread_highlight;
        std::optional<std::int64_t> reopen_thread, reopen_space;
        bool new_post_open = false, post_with_subject = false;
        gui::FocusHandle focus;
        // The activity feed's and the search page's result lists.
        gui::ScrollHandle activity_list, search_list;
    } nav;

    // ---- composers and completion ----
    struct Composing {
        gui::Entity<richtext::RichText> conversation_composer, thread_composer, notes_composer,
            space_chat_composer;
        std::optional<Completion> completion;
        ComposerSlot completion_owner = ComposerSlot::Conversation;
        Priority priority = Priority::Standard;
        std::int64_t next_local_id = 0;
        std::vector<Unsent> unsent;
        std::unordered_map<std::int64_t, std::string> drafts;
        // The threads whose draft this window has saved: from then on what it
        // keeps of them is newer than the server's copy on a page.
        std::unordered_set<std::int64_t> drafts_saved;
        // Texts a session of this user that the server refused left in its
        // composers: a thread's reply and a space's input, each given back
        // once when its thread or space comes.
        std::unordered_map<std::int64_t, std::string> kept_replies, kept_inputs;
        std::unordered_map<std::int64_t, std::int64_t> chat_threads;
        // The changes of the user's texts the server has not confirmed.
        std::map<ChangeKey, KeptChange> kept_changes;
        // What of the unsent queue, the kept changes and the new posts the
        // account's file on disk holds, as a short mark (see keep_outbox).
        std::string outbox_kept;
        // The thread whose draft the conversation composer holds: the one
        // its text was put in for or typed in, which a thread asked for and
        // not come yet has not replaced. None once saved and emptied.
        std::optional<std::int64_t> draft_thread;
        bool draft_dirty = false, post_dirty = false, notes_dirty = false, chat_dirty = false;
        std::vector<std::string> expected_texts;
        // A side panel's or dialog's title and width, written by `panel_body`
        // and taken (the title cleared) by the overlay frame.
        std::optional<std::string> panel_title;
        float panel_width = 0;
        std::optional<std::pair<std::int64_t, std::string>> quote;
        std::string tab_kind = "web";
    } composing;

    // ---- the search page's tab and filters ----
    struct Searching {
        SearchTab tab = SearchTab::Messages;
        DateFilter date = DateFilter::Any;
        std::optional<std::int64_t> place;
        std::optional<std::string> from; // an author's display name
        bool files = false, mentions = false;
        std::optional<std::int64_t> after; // the time bound the last search sent
    } searching;

    // ---- loaded from the server ----
    struct Loaded {
        std::optional<net::Me> me;
        std::uint64_t me_version = 0; // bumped by every new user record
        // The spaces a view wanted that the user's record did not hold, with
        // the record's version when it was asked for again on their account.
        std::unordered_map<std::int64_t, std::uint64_t> spaces_asked;
        // The threads a row named without their space, asked for once: the
        // asking, and the space its answer gave (none when it failed).
        struct ThreadPlace {
            Asking asked = 0;
            bool answered = false;
            std::optional<std::int64_t> space;
        };
        std::unordered_map<std::int64_t, ThreadPlace> thread_places;
        bool started = false;
        std::vector<net::Row> inbox, space_threads, search_rows, saved_rows;
        std::uint64_t inbox_version = 0; // bumped by every inbox reply
        std::string search_query;
        std::optional<net::Reply::SearchResults> search_results; // the search page's last answer
        std::unordered_map<std::int64_t, std::vector<net::Person>> people;
        // Where each person id was last seen in `people` (its domain and
        // place), and the shape of the lists then: views look people up for
        // every face they draw. A place is trusted only while the person
        // there still has that id, and a miss only while the lists keep
        // their shape (a list replaced by a reply has new storage).
        mutable std::unordered_map<std::int64_t, std::pair<std::int64_t, std::size_t>> person_places;
        mutable std::size_t person_places_shape = 0;
        std::unordered_set<std::int64_t> presence;
        std::vector<TypingEntry> typing;
        std::uint8_t my_status = 0;
        bool connected = false, was_connected = false;
        std::unordered_map<std::int64_t, std::vector<net::Msg>> thread_cache;
        std::unordered_map<std::int64_t, std::vector<net::Member>> members, team_members;
        // The space whose member list came last: the call's invite panel
        // offers candidates only while that is the call's conversation.
        std::optional<std::int64_t> members_last;
        std::unordered_map<std::int64_t, std::vector<net::TeamListing>> domain_teams;
        std::unordered_map<std::int64_t, std::vector<net::Channel>> domain_channels;
        std::unordered_map<std::int64_t, std::vector<net::TeamChannel>> team_channels;
        std::unordered_map<std::int64_t, std::vector<net::DeletedChannel>> deleted_channels;
        std::unordered_map<std::int64_t, std::vector<net::ChannelWeeks>> channel_weeks;
        std::unordered_map<std::int64_t, std::vector<net::Pinned>> pinned;
        std::unordered_map<std::int64_t, std::vector<net::Filed>> space_files;
        std::unordered_map<std::int64_t, std::vector<net::Tab>> tabs;
        std::unordered_map<std::int64_t, std::vector<net::Hook>> hooks;
        std::unordered_map<std::int64_t, net::Card> person_cards;
        net::Activity activity;
        // Whether a feed of the current filter has come: until then the feed
        // says it loads, not that nothing is new.
        bool activity_came = false;
        std::uint64_t activity_unread = 0;
        std::optional<std::string> activity_filter, calls_filter;
        std::vector<net::CallRecord> calls_list;
        std::vector<std::pair<std::string, std::string>> game_kinds;
        std::vector<net::Filed> files;
        std::optional<net::DriveHome> drive_home;
        std::optional<net::Policy> policy;
        std::optional<net::Devices> devices;
        std::optional<net::Reply::BookingKinds> calendar_kinds;
        // The free slots of the booking kind chosen last: a kind chosen
        // before it keeps its slots out, whichever answer comes first.
        Answered<std::vector<std::string>> calendar_slots;
        std::vector<net::Occurrence> meetings;
        std::optional<net::Agenda> agenda;
        std::optional<net::Sky> weather;
        std::map<std::string, net::Keeping> drive_keeping;                     // by place
        std::unordered_map<std::int64_t, std::vector<net::Span>> freebusy;
        std::optional<std::string> branding_logo;
        // The banner's error: a failure shows when it comes; what clears it
        // (its 8 s, a reply that says the server answers) clears only what
        // is not newer than itself.
        Answered<std::string> error_text;
        // The error a failed download showed and the asking of that download:
        // a download asked after it that comes clears it, while it is shown.
        std::optional<std::pair<std::string, Asking>> download_error;
        // Why the user's record could not be loaded, shown until it comes,
        // and the wait before it is asked again (doubled after each failure).
        std::optional<std::string> user_load_failure;
        std::chrono::seconds user_load_wait{0};
        // A confirmation of the last action ("Odkaz zkopírován", "Uloženo do
        // Stažených: …"), which the answers of earlier actions leave alone.
        Answered<std::string> notice;
        // Whether this frame's conversation composer showed the notice; the
        // window's foot shows it where no composer does.
        mutable bool notice_drawn = false;
        std::optional<std::uint64_t> badge_shown;
        // The asking each value that replies fill whole came from (a drive's
        // listing, the devices, the settings): a reply asked for before the
        // one shown never takes its place.
        std::unordered_map<std::string, Asking> answered;
        // Drive dialogs' open lists, which their views read.
        // Opening one asks for its list and fills it from the answer; what
        // was opened, closed or browsed to since keeps an older answer out.
        Answered<net::Reply::Trash> open_trash;
        Answered<net::Reply::Versions> open_versions;
        Answered<net::Reply::ItemHistory> open_item_history;
        Answered<net::Places> move_dialog_places;
        bool move_dialog_open = false;
        // The label picked in the label dialog (its id); none until a chip is.
        std::optional<std::string> drive_label_choice;
        std::optional<std::int64_t> open_tab;  // the tab open on the space page
        std::optional<std::int64_t> notes_tab; // the notes tab last opened
        bool space_details = false;
        bool team_page_flag = false;
        // Space chats held beside the pane's (a chat in a window of its
        // own), by space; realtime events keep them current.
        std::unordered_map<std::int64_t, net::Chat> chats;
    } loaded;

    // ---- realtime events that come in bursts ----
    // What realtime events ask of the server and of the user, held while
    // more of them keep coming: the first event after a quiet while asks
    // at once, and what the events after it ask, each reload and the
    // newest alert once, waits for the end of the while, which then starts
    // again. So a flood of events costs a few reloads and alerts a second,
    // whatever its rate.
    struct LiveGate {
        bool reloads_held = false, reloads_asked = false;
        // The events that asked at once since the last quiet while, and the
        // alerts raised at once since then.
        int reloads_at_once = 0, alerts_at_once = 0;
        bool inbox = false, feeds = false, pane = false, me = false, meetings = false;
        // Thread ids (loaded threads, the open thread, seen marks) and space
        // ids (chats, tab lists, shown conversations) to ask for.
        std::vector<std::int64_t> threads, open_threads, seen, chats, tabs, conversations;
        gui::Task reload_timer;
        bool alerts_held = false;
        // The newest alert held back (a toast, a notice, the attention notice).
        // It says whether it raised anything.
        std::function<bool(Sevo&, gui::App&)> alert;
        gui::Task alert_timer;
        // The newest messages (thread, message) a notice was raised for: an
        // event the socket delivers twice raises one.
        std::vector<std::pair<std::int64_t, std::int64_t>> noticed;
    } live_gate;

    // ---- the drive: its listings, the files section and the share dialog ----
    // What the share dialog makes its next link with, and what the server
    // said of the item's links and of the last attempt.
    struct ShareState {
        std::optional<std::int64_t> days = 7; // none: no limit
        std::string item, name;
        std::vector<net::DriveLink> links;
        // The server's policy answer to the last attempt: kind and message.
        std::optional<std::pair<std::string, std::string>> check;
        std::string mode = "read";
        bool upload = false; // a folder also offers upload-only links
    };
    struct DriveState {
        // One listing per drive, by its key's text form; its `folder` is the
        // one the drive shows.
        std::map<std::string, net::Drive> drive_lists;
        // The files section: 0 recent, 1 own files, 2 libraries, 3 and up chats.
        std::uint8_t section = 0;
        std::optional<std::pair<std::int64_t, std::string>> team_library; // (team, name)
        std::optional<ShareState> share;
        // The chat files' filters: person and place ids as text, the kind
        // (0 pictures, 1 documents, 2 other, 255 all).
        std::optional<std::string> files_person_filter, files_place_filter;
        std::uint8_t paper_kind = 255;
        // Where the shown folder's rows are scrolled: only those in view are built.
        gui::ScrollHandle rows;
        // The item whose row menu is open (its id), named in a problem report.
        std::optional<std::string> item_menu;
    } drive;
    // The chat files' two filters (`drive.files_person_filter`, `drive.files_place_filter`).
    enum class FilesFilter : std::uint8_t { Person, Place };
    void clear_files_filter(FilesFilter filter);
    void set_files_filter(FilesFilter filter, std::string value);
    // A drive item's menu: "Historie" and "Štítek" drop what was shown and
    // ask for the item's anew, then open their dialog; "Odstranit" sends the
    // item to the bin at once.
    void open_drive_history(const net::DrivePlace& drive, const net::DriveItem& item);
    void open_drive_label(const net::DrivePlace& drive, const net::DriveItem& item);
    void trash_drive_item(const net::DrivePlace& drive, const std::string& folder,
                          const std::string& item);

    // ---- pictures ----
    struct Pictures {
        std::unordered_map<std::string, std::shared_ptr<const gui::ImageData>> image_cache;
        // Every address whose fetch was queued, never taken out: a picture
        // that failed or made no image is not fetched again.
        std::unordered_set<std::string> pictures_asked;
    } pictures;


    // ---- local state read at start ----
    struct LocalState {
        bool compact = false, system_theme = false, ctrl_enter = false;
        CalendarView calendar_view = CalendarView::WorkWeek;
        std::uint32_t time_scale = 30;
        // The offset the system gave at start: only what its rules fall back
        // on where they give no answer for an instant.
        when::Offset utc_offset;
        // The zone every instant is shown and reckoned in: that instant's own
        // local time by the system's rules, so that a summer day seen in
        // winter reads as it will on its day, whatever the offset today.
        when::Zone zone() const { return when::Zone{true, utc_offset}; }
        // The offset in force now, for what concerns this moment alone (the
        // user's clock as the server is told it); never the time of another
        // instant, which zone() gives.
        when::Offset offset_now() const { return when::local_offset(zone(), when::now()); }
        devices::DeviceChoice device_choice;
        // Raised each time the microphone or the camera is chosen.
        std::uint64_t mic_version = 0, camera_version = 0;
        soubory::config::Config sync_config;
        std::optional<soubory::status::Status> sync_status;
        bool sync_running = false; // whether a file-sync agent holds its lock
        // None until first listed; a listing started later keeps an earlier
        // one's answer out.
        Answered<settings::DeviceLists> device_inventory;
        std::int64_t restore_age = 86400;
        gui::ScrollHandle calendar_scroll;
        std::int64_t calendar_time = 0; // the day the calendar shows
        gui::ScrollHandle agenda_scroll; // the calendar's side list, for the rows in view
    } local;

    // ---- forms ----
    struct Forms {
        std::array<gui::Entity<input::Field>, kFields> fields;
        std::optional<std::pair<std::int64_t, std::int64_t>> plan_span;
    } forms;

    // ---- kept for other views ----
    // A picture the viewer shows: a message's file (by its id) or a drive
    // item (by its drive and item id), with the name its top bar shows.
    // An entry holds what the viewer and its download read; the thread a
    // picture was found in is not among them, so it is not kept.
    struct ViewerEntry {
        std::optional<net::DrivePlace> drive{}; // none: a message's file
        std::int64_t file = 0;
        std::string item{};
        std::string name;
        friend bool operator==(const ViewerEntry&, const ViewerEntry&) = default;
    };
    struct Viewer {
        std::vector<ViewerEntry> pictures;
        std::size_t index = 0;
        // The viewer's own focus, so that its key context gets the arrows.
        gui::FocusHandle focus{};
    };
    struct MessageHistory {
        std::int64_t message = 0;
        std::vector<net::Version> versions;
    };
    struct PostDraft {
        std::string subject;
        std::string body;
        bool with_subject = false;
    };
    struct DragSlot {
        bool on = false;
        std::int64_t day = 0;    // local days since 1970-01-01
        std::int32_t minute = 0; // of the day, snapped to 15 minutes
        std::int32_t grab = 0;   // the minute inside the meeting where it was taken
        // The dragged meeting, whose length the preview takes.
        std::optional<std::int64_t> meeting{};
    };
    struct ViewState {
        std::optional<Viewer> viewer;
        std::optional<MessageHistory> message_history;
        bool palette_list = false; // a palette list view is kept
        std::optional<std::pair<std::int64_t, std::string>> post_quote;
        std::unordered_map<std::int64_t, PostDraft> post_drafts;
        // The posts sent and not yet answered, by the asking that sent them,
        // with their space: a failed one goes back into its composer. A slow
        // post's answer may come after a later one's, so each answer finds
        // its own post.
        std::map<Asking, std::pair<std::int64_t, PostDraft>> posts_sent;
        std::optional<std::int64_t> new_channel_for, new_team_in, rename_team, title_form_for;
        DragSlot drag_slot;
        // The minute of the day a meeting block was pressed at; the drag's
        // first move takes it as the grab point.
        std::optional<std::int32_t> drag_grab;
        float calendar_wheel = 0; // wheel pixels not yet a step of the calendar's date
        // The range pressed out on a day's time grid (minutes of that day),
        // and the time marked on the meeting details' time column.
        struct GridSelection {
            bool on = false;
            std::int64_t day = 0;
            std::int32_t start = 0, end = 0;
        } grid_selection;
        std::optional<std::int32_t> details_marker;
        std::optional<std::int64_t> moved_meeting;
        std::string report_screen;
        std::optional<std::pair<std::int64_t, std::optional<std::string>>> forward_pending;
        std::optional<std::pair<std::int64_t, std::vector<std::pair<std::string, std::int64_t>>>>
            group_picks;
        std::set<std::pair<std::int64_t, std::uint8_t>> collapsed_groups;
        gui::Point pointer;
        gui::Point card_anchor;
        // The settings page's out-of-office form open before the server
        // keeps a period.
        bool ooo_editor_open = false;
        // The booking panel's day ("2025-03-05") while it is open.
        std::optional<std::string> booking_day;
    } view_state;

    // ---- the picture viewer (src/ui/viewer) ----
    // The viewer over the whole window on `entries` at `index` (replacing
    // one that is open), the pictures the cache lacks asked for, any
    // overlay closed; it draws at the next frame.
    void open_viewer(std::vector<ViewerEntry> entries, std::size_t index);
    // The picture files of the conversation on screen, each once, with the
    // viewer opened on `file` (added at the end when it is not among them).
    void conversation_files(std::int64_t file);
    // The shown picture index moved by `step`, wrapping at both ends; false
    // (nothing changed) without a viewer or pictures.
    bool step_viewer(int step);
    // The shown picture comes down and opens with the system; the viewer stays.
    void download_viewed();
    void close_viewer(gui::Context<Sevo>& cx);

    // ---- the jump palette ----
    struct PaletteState {
        // Its field, made at its first render; every opening empties it.
        std::optional<gui::Entity<input::Field>> field;
        std::optional<gui::Subscription> changed;
        std::string query; // trimmed
        std::size_t selected = 0; // among the entries the query finds
        // Where its list stands: each new query starts at the top, and the
        // keys' selection is scrolled into view.
        gui::ScrollHandle list;
    } palette;

    // ---- chat list rows, team rows and the naming dialogs ----
    struct RailState {
        // Teams whose channels are folded away in the chat list.
        std::unordered_set<std::int64_t> collapsed_teams;
        // The team header or space row whose dropdown menu is open (flag, id).
        std::pair<bool, std::int64_t> open_team_menu{false, 0};
        std::pair<bool, std::int64_t> open_channel_menu{false, 0};
        TeamTab team_tab = TeamTab::Members;
        // The private choice of a new channel or team.
        bool new_channel_private = false;
        // Where the chat list is scrolled, kept from frame to frame.
        gui::ScrollHandle rail_scroll;
        // Where a team page's body is scrolled: only the member rows near the view are built.
        gui::ScrollHandle team_scroll;
    } rail_state;

    // Alt-right / alt-left: the next or previous space of the chosen domain.
    void step_space(int step, gui::Context<Sevo>& cx);
    // A loaded message, looked for in this order: the open conversation,
    // the pane space's chat, then its posts, then the loaded threads; each
    // message, then the replies it carries.
    const net::Msg* find_message(std::int64_t message) const;
    // The thread that holds it, in the same order: the open conversation's,
    // a chat message's own (else the chat's), a post's, a loaded thread's.
    std::optional<std::int64_t> message_thread(std::int64_t message) const;
    // "Odkaz na zprávu": the message's address in the clipboard and the
    // notice; nothing at all, no redraw either, for a message not loaded.
    void copy_message_link(std::int64_t message, gui::Context<Sevo>& cx);
    // "Otevřít odkaz": the link opened as a clicked one (`text` is what it
    // showed as).
    void open_link_text(const std::string& link, std::string_view text, gui::Window& window,
                        gui::Context<Sevo>& cx);
    // The team's page on `tab`, its fields prepared and its lists asked for.
    void open_team(std::int64_t team, TeamTab tab, gui::Context<Sevo>& cx);
    // The add-members dialog for the team, from an empty pick and search,
    // with the team's members and its domain's people asked for.
    void open_add_members(std::int64_t team, gui::Window* window, gui::Context<Sevo>& cx);
    // The manage-channel dialog of the space over its name and description
    // (the open conversation's topic when it is this space's, the freshest),
    // with the space's and its team's members asked for.
    void open_channel_editor(std::int64_t space, gui::Context<Sevo>& cx);
    // The photos of the domain's people just stored, each asked for once.
    void fetch_people_photos(std::int64_t domain);
    // The text on the clipboard, and the notice that says so.
    void copy_link(std::string text, gui::Context<Sevo>& cx);
    // Mode 0 new group chat (data: domain), 1 new channel (data: domain,
    // extra: team), 2 and above new team (data: domain).
    void open_name_dialog(std::int64_t data, std::uint8_t mode, std::int64_t extra,
                          gui::Window* window, gui::Context<Sevo>& cx);
    // ---- the channel and team menus, and the archive and delete questions ----
    // A question in `window` before the team or channel is archived (`remove`
    // false) or deleted, named by its loaded record; the row whose menu led
    // here is no longer marked. Nothing goes to the server before
    // "confirm-go"; a window gone by the next frame gets no question.
    void confirm_team_action(std::int64_t team, bool remove, gui::WindowId window,
                             gui::Context<Sevo>& cx);
    void confirm_channel_action(std::int64_t space, bool remove, gui::WindowId window,
                                gui::Context<Sevo>& cx);
    // What "confirm-go" of `confirm_team_action` and `confirm_channel_action`
    // does: the request, then the removed channel's pane and manage overlay,
    // or a deleted team's page, left for the inbox. An archived team keeps
    // its page.
    void finish_team_action(std::int64_t team, bool remove);
    void finish_channel_action(std::int64_t space, bool remove);
    // The menus' single steps. Pin and mute send the opposite of what the
    // menu saw when it was built; hiding a team reads its flag now.
    void toggle_channel_pin(std::int64_t space, bool pinned_seen);
    void set_channel_loudness(std::int64_t space, std::string loudness);
    void toggle_channel_mute(std::int64_t space, bool muted_seen);
    void hide_channel(std::int64_t space);
    void toggle_team_hidden(std::int64_t team);
    // "sevo://space/{id}" or "sevo://team/{id}" through `copy_link`.
    void copy_space_link(std::int64_t space, gui::Context<Sevo>& cx);
    void copy_team_link(std::int64_t team, gui::Context<Sevo>& cx);
    // The user leaves the team, unless the loaded members show them as its
    // only owner; a shown page of the team goes back to the inbox.
    void leave_team(std::int64_t team);

    // ---- the space composer and the composers' shared pieces ----
    struct ComposerBar {
        bool format_bar_open = false;    // one flag for the format bar of every composer
        bool compose_emoji_open = false; // the space composer's emoji picker
    } composer_bar;
    // Format 0 bold ... 8 link (as the format bar numbers them) on the
    // composer of `slot`, which takes the focus first.
    void apply_format_command(ComposerSlot slot, std::uint8_t command, gui::Window& window,
                              gui::Context<Sevo>& cx);
    // The space composer's text as a new thread of `space` posted at `at`
    // (Unix seconds); `detail` names that time in the notice.
    void post_later(std::int64_t space, std::int64_t at, const std::string& detail,
                    gui::Context<Sevo>& cx);
    // The files as a new thread of `space`, with the space composer's text.
    void post_files(std::int64_t space, std::vector<std::filesystem::path> files,
                    gui::Context<Sevo>& cx);

    // ---- conversation views: the reply target ----
    struct ReplyTarget {
        std::string author;
        std::int64_t message = 0;
        std::string preview;
    };
    struct ConversationView {
        std::optional<ReplyTarget> reply_target;
    } conversation_view;

    // ---- the posts of a channel ----
    struct Posts {
        // Where the feed is scrolled.
        gui::ScrollHandle feed_scroll;
        // Set by a first page that brings a newest post the feed did not end
        // with (or empties it): the next frame scrolls to the newest post.
        bool stick_to_newest = false;
    } posts;

    // ---- the picture being framed ----
    struct PhotoEdit {
        // Present from the load of the chosen file until "Uložit" or "Zrušit".
        std::shared_ptr<photo::Photo> photo;
        // The file chosen last, while it loads: a file chosen before it
        // that loads slower opens nothing.
        gui::Latest<std::filesystem::path> loading;
    } photo_edit;

    // ---- the problem report ----
    struct ReportState {
        // The main window as it looked when the report was asked for (PNG),
        // until the report is sent or cancelled.
        std::optional<std::string> screenshot;
        bool report_screenshot = false; // the screenshot goes with the report
    } report;

    // ---- the top bar's user menu and the popovers at the pointer ----
    struct TopBar {
        bool user_menu_open = false;
        // The open user menu, built when it opens and dropped when it closes,
        // so that every opening reads the state afresh.
        std::shared_ptr<kit::MenuStack> user_menu_view;
        // Where the user button lay at the last frame; the menu opens under it.
        std::shared_ptr<gui::Bounds> user_button = std::make_shared<gui::Bounds>();
        // The remembered "Obnovit stav po" choice (settings::ClearAfter),
        // none after "Nikdy".
        std::optional<std::uint8_t> clear_after;
        // Where the pointer was when the edit history opened.
        gui::Point history_anchor;
    } top_bar;

    // ---- window synchronisation ----
    struct WindowSync {
        Pane seen_pane;
        ModalState modal_state = ModalState::Closed;
        std::optional<gui::WindowId> window_id;
        std::string last_title;
        bool window_active = false;
        std::optional<gui::Subscription> activation_sub, appearance_sub;
        // The open dialog's field is still to take the focus: its tries go
        // on while this holds, and closing the dialog ends them.
        bool pending_focus = false;
        // The dialog the layer shows, as `dialog_shown` names it; another
        // one in its place starts in its own field.
        int dialog_seen = -1;
        // The pane is a chat the server has just opened or made, which the
        // loaded list may not hold yet: its composer takes the focus as any
        // chat's does.
        bool opened_chat = false;
        // The pane just entered wants its composer focused once drawn.
        bool focus_composer = false;
        // Whether a layer lay over the window at the last frame (a dialog,
        // an overlay, the viewer, the edit history, the find bar), and what
        // had the keyboard as the first of them opened: it gets it back.
        bool layer_seen = false;
        std::optional<gui::FocusHandle> return_focus;
        // What had the keyboard once the layer opened: the button whose
        // press opened it, say, which gives the keyboard back as the layer
        // goes.
        std::optional<gui::FocusHandle> focus_in_layer;
        // What had the keyboard when text was last typed with no layer open:
        // where the user was typing.
        std::optional<gui::FocusHandle> typing_focus;
    } window_sync;

    // ---- notifications, devices and updates (their pumps) ----
    struct Pumps {
        std::optional<RingingCall> ringing;
        PreviewRun preview;
        MeterRun meter;
        std::optional<std::string> ready_update;

        Pumps() = default;
        Pumps(Pumps&&) = default;
        Pumps& operator=(Pumps&&) = default;
        // Device runs still going when the state ends are told to stop and
        // their channels closed, so that neither a device's worker nor its
        // pump's outlives the window that started them.
        ~Pumps() {
            end(preview);
            end(meter);
        }
        template <class Run> static void end(Run& run) {
            if (run.stop)
                run.stop->store(true);
            if (run.receiver)
                run.receiver->close();
        }
    } pumps;

    // ---- the timer tasks (each rearms itself while the entity lives) ----
    // A timer that ticks only while it has work, so that a window at rest
    // is not woken: `armed` while a tick is due.
    struct Periodic {
        gui::Task task;
        bool armed = false;
    };
    struct Timers {
        Periodic typing, drafts;
        gui::Task sync_task, calendar_task;
        std::uint64_t calendar_ticks = 0;
        // The file-sync agent's files are read again when they change; the
        // 3 s timer only where the folder cannot be watched.
        std::unique_ptr<soubory::status::Watch> sync_watch;
        gui::Task sync_read; // the read in flight, off the UI thread
        gui::Task call_task; // the running call's second
    } timers;

    // ---- the controls' operations (src/ui/home) ----
    struct HomeState {
        // The status note dialog's choice of when the note ends: 0 never,
        // 1 today, 2 in an hour, 3 in four hours, 4 this week.
        std::uint8_t note_expiry = 0;
    } home;

    // ---- the settings page (src/ui/settings) ----
    struct SettingsPage {
        // The last diagnostics collection: (success, the archive's path or the error).
        std::optional<std::pair<bool, std::string>> diagnostics;
        gui::ScrollHandle scroll;
    } settings_page;

    // ---- the space page, its lists, the activity peek and the poll form ----
    struct SpacePage {
        // The side view of the page (0 files, 1 pinned) and the space it was
        // chosen in; in any other space it reads as none.
        std::optional<std::pair<std::int64_t, std::uint8_t>> side;
        // The space whose members popover is open.
        std::optional<std::int64_t> members_popover;
        // The activity entry shown in the peek (kind, id) and the message it names.
        std::optional<std::pair<std::string, std::int64_t>> selected_activity;
        std::optional<std::int64_t> peek_message;
        // The next chat page scrolls to the marked message (`nav.scroll_mark`).
        bool scroll_to_mark = false;
    } space_page;
    struct PollForm {
        // (space, thread) of the poll being written; none while no form is pending.
        std::optional<std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>>> target;
        std::size_t options = 2;
        bool multiple = false;
    } poll_form;
    // The people picked in the add-members dialog, in the order picked.
    struct MemberAdd {
        std::vector<net::Who> picked_members;
    } member_add;
    // A chat page of the shown space joined to what is held: an older page
    // goes in front, a refresh keeps only the held history before it.
    void merge_chat_page(net::Chat page, bool older);
    // The unsent queue as the send's replies and the reloads move it on.
    void mark_unsent_sent(std::int64_t key);
    void drop_delivered_unsent(bool by_space, std::int64_t space,
                               const std::vector<std::int64_t>& threads);
    void set_unsent_error(std::int64_t key, std::string text);
    void set_unsent_refusal(std::int64_t key, std::string message,
                            std::optional<std::string> policy);
    // The shown chat is read: its rows of the inbox no longer count (the
    // server marks it read with its page, but an inbox asked for before
    // that page still counts it).
    void read_shown_chat();
    // The answer to the post sent into a channel by the asking `asked`: a
    // post that went is forgotten; one that failed comes back as the
    // channel's post draft, into the open composer while the channel shows
    // and nothing else is written there.
    void post_answered(Asking asked, bool went, gui::App& app);
    // The user's own message of that text has arrived in that thread: the
    // first entry of it that still waits goes, else the first whose send
    // failed (a send that timed out may have reached the server all the same).
    void drop_arrived_unsent(std::int64_t thread, std::string_view text);
    // Entries whose send failed go once their conversation, as loaded now,
    // holds them (the server had them after all).
    void drop_loaded_unsent();
    // Whether the entry's conversation, as loaded, holds the user's message
    // of its text that came after the entry was sent.
    bool unsent_arrived(const Unsent& u) const;
    // The newest message id of the conversation an entry for that thread or
    // space goes to, as loaded (0 when nothing of it is).
    std::int64_t newest_loaded(std::optional<std::int64_t> thread,
                               std::optional<std::int64_t> space) const;
    // Whether the entry waits in the conversation of that thread or of that
    // space's chat: a chat's messages go to its space from its page and to
    // its thread from the pane or a notice, and the entry shows with the
    // chat either way.
    bool unsent_in(const Unsent& u, std::optional<std::int64_t> thread,
                   std::optional<std::int64_t> space) const;
    // The person's label while loaded and online, else "Offline".
    std::string presence_label(std::int64_t person) const;

    // ---- operations ----
    gui::Entity<input::Field> field(FieldId id) const { return forms.fields[std::size_t(id)]; }
    const std::string& field_text(FieldId id, gui::App& app) const;
    void set_field(FieldId id, std::string text, gui::App& app);
    // The field's text handed over and the field left empty; both tell the
    // field's subscribers, also when it was empty already.
    std::string take_field(FieldId id, gui::App& app);
    void clear_field(FieldId id, gui::App& app);
    gui::Entity<richtext::RichText> composer(ComposerSlot slot) const;
    // The composer's content as message markup; the composer keeps it.
    std::string composer_markup(ComposerSlot slot, gui::App& app) const;
    bool composer_empty(ComposerSlot slot, gui::App& app) const;
    gui::FocusHandle composer_focus(ComposerSlot slot, gui::App& app) const;
    // A composer as the views place it: the editor inside the "Composer" key
    // context, whose Enter sends or takes the completion list's entry.
    gui::Div composer_view(ComposerSlot slot) const;
    // The app the entity lives in, for steps that reach the composers from
    // outside an update context.
    gui::App& app() const { return *app_; }
    // Queues the request under the next asking's number, which it gives
    // back: an action whose state its reply is to change ties its ticket to
    // that number (`Answered::tie`).
    Asking queue(net::Request request);
    // Queues the request with the notice its action shows meanwhile ("Ukládám…"):
    // the reply, or its failure, changes that notice only while no newer action
    // has taken the notice over.
    void queue_saying(net::Request request, std::string notice);

    // Replies (one visit over every reply kind), the one reply pump, the badge.
    void apply_reply(net::Reply reply, gui::Context<Sevo>& cx);
    // The one reply pump: applies each reply in arrival order, then the badge.
    void receive_replies(gui::Context<Sevo>& cx);
    void refresh_badge();
    std::uint64_t unread_direct_count() const;
    bool is_online(std::int64_t person) const;
    void show_error(std::string text, gui::Context<Sevo>& cx);
    // The server answered something (a reply of the HTTP worker, a realtime
    // event, the socket coming up): the word that it is silent goes, and
    // what the silence kept back is asked for or sent again.
    void heard_from_server(bool reconnected);
    // The text of a draft save of the thread still on its way to the
    // server, which is newer than any draft a page of the server carries.
    const std::string* draft_on_way(std::int64_t thread) const;
    // The key of a request that changes a text of the user's, as a kept
    // change; none for any other request.
    static std::optional<ChangeKey> change_key(const net::Request& request);
    void apply_live(const net::Live& event, gui::Context<Sevo>& cx);
    // A space's newest chat page in place of the chat held for it in
    // `loaded.chats`, shown from its start with no older page offered; a
    // space without a held chat is left alone, unless a pop-out window of
    // the space waits for its first page.
    void refresh_chats_entry(const net::Chat& page);

    // Looking things up in the loaded domains.
    // The domain the user chose while it is loaded, else the first one; none
    // before the user record or without domains.
    const net::Domain* shown_domain() const;
    const net::Space* find_space(std::int64_t id) const;
    // A space's record for a view that draws by it. One the user's record
    // does not hold (a space made or joined since) has the record asked for
    // again, once a space: `loading` until that answer comes, and a space
    // the answer does not hold either is none.
    struct WantedSpace {
        const net::Space* rec = nullptr;
        bool loading = false;
    };
    WantedSpace want_space(std::int64_t id);
    // The first loaded team with the id, and the id of the domain it is in.
    const net::Team* find_team(std::int64_t id, std::int64_t* domain = nullptr) const;
    bool is_direct_space(std::int64_t space) const;
    bool shows_space(std::int64_t space) const {
        return nav.pane.kind == PaneKind::Space && nav.pane.id == space;
    }

    // Loading.
    void load_conversation(std::int64_t space);
    void load_thread(std::int64_t thread);
    void reload_pane_space();
    // Once the server is back after it was out of reach (the socket again,
    // an answer after a silence): what the window shows, asked for again.
    void reload_shown();
    void load_team(std::int64_t team);
    void reload_activity();
    void request_picture(const std::string& url);
    // The authors' photos and the picture attachments of the messages.
    void request_author_photos(const std::vector<net::Msg>& messages);
    void fetch_missing_pictures();
    // The previews of the messages' picture attachments (their replies'
    // too), each asked for once.
    void request_attachment_pictures(const std::vector<net::Msg>& messages);
    // The previews of one message's picture attachments that are neither
    // loaded nor asked for yet.
    void request_file_pictures(const net::Msg& message);
    // A page of the open space's post feed joined to the posts shown: an
    // older page goes in front, a first page keeps only the shown posts
    // older than its own. A post waiting to be shown (`thread_highlight`)
    // that is older than every loaded one asks for the next older page.
    void apply_feed_page(net::Feed page, bool older);

    // Composers.
    bool take_expected_text(const std::string& markup);
    void set_composer_text(ComposerSlot slot, std::string markup, gui::App& app);
    void keep_local_draft(gui::App& app);
    // The drafts the server keeps of the page's threads, as the post cards'
    // reply editors show them (their "Koncept" mark, the text they open
    // with), for the threads this window has not saved a draft of itself.
    void take_server_drafts(const net::Feed& page);
    // The text of composer `slot` has gone out, by whichever road (sent now,
    // sent later, with files): the draft kept of what it wrote into goes,
    // here and on the server, so that the sent text never comes back.
    // `space` is the space of the thread composer, otherwise unused.
    void drop_sent_draft(ComposerSlot slot, std::int64_t space);
    // A channel the user may not start posts in: a new post sent there, by
    // any road, is not sent and leaves the composer as it is.
    bool refuses_posts(std::int64_t space) const;
    // Whether the new-post composer may send now: text in the editor and,
    // for a post with a title, a title that is not blank.
    bool composer_has_text(gui::App& app) const;
    // The Unix time a status chosen with the reset choice `choice` (the
    // user menu's "Obnovit stav po", 0 "30 minut" to 4 "Tento týden")
    // ends at, reckoned from the clock now: 30 minutes, one or two hours on;
    // the local midnight that ends today; the local midnight that starts
    // next Monday. "Nikdy", and any value past it, gives none. Local days
    // follow the user's zone, so across an offset change a day is not 24
    // hours.
    std::optional<std::int64_t> status_until(std::uint64_t choice) const;
    // The space a thread lies in, as far as the window knows it.
    std::optional<std::int64_t> thread_space(std::int64_t thread) const;
    // What the user knows space `space` by: a chat of two by the other
    // member's name, any other space by its own; `given` (the name a reply
    // carried) when the space is not among the loaded ones.
    std::string space_title(std::optional<std::int64_t> space, std::string_view given) const;
    // The place of a row that names thread `thread` but not its space (an
    // activity entry, a search hit), as space_title names it: a thread or a
    // space the window does not know yet is asked for once, and until its
    // answer comes there is no name (the server's `given` may be the
    // user's own for a chat of two). A lookup that found nothing gives
    // `given`.
    std::optional<std::string> thread_place(std::int64_t thread, std::string_view given);
    // The conversation composer takes thread `c`: what it holds of another
    // thread goes back to that one, and an empty composer takes the reply
    // kept for `c`, else its draft.
    void take_thread_composer(const net::Conversation& c, gui::App& app);
    // What a change of pane leaves and takes up: the drafts of the space
    // left, the draft of the one entered. Run by the next frame, or by the
    // next reply when it comes first, so that the reply finds the composers
    // of the pane it answers for.
    void follow_pane(gui::App& app);
    void save_draft(gui::App& app);
    void flush_drafts(gui::App& app);
    // Started when a call starts (`generation`, `calling.generation` then):
    // every second, until the call is over or another one runs, drops the
    // reactions 3 s old and a notice past its deadline, and draws again (the
    // call's time on screen moves on).
    void start_call_tick(std::uint64_t generation, gui::Context<Sevo>& cx);
    // Reads the file-sync agent's settings, status and running flag off the
    // UI thread and takes them when anything differs from the copies.
    void read_sync(gui::Context<Sevo>& cx);
    // Start the typing sweep (0.9 s) and the draft saving (1 s) when there is
    // something for them: a typing notice kept, a composer changed. Each
    // ticks until nothing is left for it.
    void wake_typing_sweep(gui::Context<Sevo>& cx);
    void wake_drafts(gui::Context<Sevo>& cx);
    // Ends the edit of a message: its composer empties (the space chat's
    // also leaves the place).
    void leave_editing(gui::App& app);
    void on_conversation_composer_event(const richtext::RichTextEvent& e, gui::Context<Sevo>& cx);
    void on_space_composer_event(const richtext::RichTextEvent& e, gui::Context<Sevo>& cx);
    void on_notes_event(const richtext::RichTextEvent& e, gui::Context<Sevo>& cx);
    void on_reply_composer_event(const richtext::RichTextEvent& e, gui::Context<Sevo>& cx);
    // Completion under the caret: the list for the text before the caret
    // (the owner set first), accepting the highlighted entry, putting an
    // entry into the owner's composer, and telling each composer whether the
    // list is its own.
    void update_completion(std::string_view before_caret);
    void accept_completion(gui::Context<Sevo>& cx);
    void insert_completion(std::string query, std::string insert,
                           std::optional<std::pair<std::string, std::int64_t>> mention,
                           gui::Context<Sevo>& cx);
    void sync_completion_owner(gui::App& app);
    void apply_enter_setting(gui::App& app);
    // Sending from the composers: the focused one (`sevo::Send`), the
    // conversation's reply, a new post or direct-chat message of a space.
    void send(std::optional<gui::FocusHandle> focused, gui::Context<Sevo>& cx);
    void send_conversation(gui::Context<Sevo>& cx);
    void post_new_thread(std::int64_t space, gui::Context<Sevo>& cx);
    void send_space_chat(gui::Context<Sevo>& cx);
    std::vector<std::int64_t> composer_mentions(ComposerSlot slot, gui::App& app) const;
    // Lower-cased display name -> id text, without names two people share.
    std::unordered_map<std::string, std::string> name_index() const;
    // The emoji chosen in the composer's picker into the thread composer,
    // which takes the focus.
    void insert_emoji(std::string text, gui::Window& window, gui::Context<Sevo>& cx);
    void on_finder_event(gui::Context<Sevo>& cx);
    // ---- sending and the unsent queue ----
    struct Sending {
        // The space chat's message list, which follows its end after a send.
        gui::ScrollHandle chat_list;
    } sending;
    // A message into a thread: the next local number, an unsent entry and the
    // message request, always without a priority. A text whose first byte is
    // "/" is a command for the server: it goes out without a local number or
    // an entry, and without the consent.
    void send_text(std::int64_t thread, std::string markup, std::vector<std::int64_t> mentions = {},
                   std::optional<std::int64_t> reply_to = std::nullopt,
                   std::optional<std::string> consent = std::nullopt);
    // A new message in a space's chat with the composer's priority, which
    // applies to this one message only; the chat list then follows its end.
    void send_with_priority(std::int64_t space, std::string markup,
                            std::vector<std::int64_t> mentions = {},
                            std::optional<std::int64_t> reply_to = std::nullopt,
                            std::optional<std::string> consent = std::nullopt);
    // Sends the unsent entry with this local number again, as a new entry
    // with a new number; an unknown number changes nothing.
    void retry_unsent(std::int64_t local, std::optional<std::string> consent,
                      gui::Context<Sevo>& cx);

    // ---- the places strip ----
    // Opens place 0 to 6 of the strip (activity, chat, teams, mail,
    // calendar, calls, papers) with the loads it needs, and draws again.
    void open_place(std::uint8_t place, gui::Context<Sevo>& cx);
    // The ids of the direct spaces of the loaded domains.
    const std::unordered_set<std::int64_t>& direct_space_ids() const;

    // Completion candidates and the typing notice.
    std::vector<CompletionEntry> keyword_candidates(std::string_view query) const;
    std::vector<CompletionEntry> people_candidates(const std::vector<net::Who>& source,
                                                   std::string_view folded_query,
                                                   std::size_t limit) const;
    std::vector<CompletionEntry>
    emoji_candidates(const std::vector<std::pair<std::string, std::string>>& source,
                     std::string_view folded_query, std::size_t limit) const;
    void note_typing(std::int64_t thread, gui::Instant now);

    // Navigation.
    void open_space(std::int64_t space, gui::Window* window);
    void close_place();
    void set_section(bool channels);
    void go_domain(std::size_t index);
    void step_row(int step, gui::Window* window);
    void open_thread(std::int64_t thread, gui::Window* window);
    // A thread opened at one of its messages (an app link, a pin, a hit): the
    // draft kept, the message marked, the thread asked for around it; its
    // reply shows the thread in its space, framed on the message.
    void open_thread_at(std::int64_t thread, std::int64_t message);
    // "Někdo na vás čeká." as a desktop notification while the main window
    // is in the background; nothing while it is active or gone.
    // Whether a notice was posted (none while the window is in front).
    bool notify_waiting_guest(gui::App& app);
    void new_thread(gui::Window* window);
    void go_history(bool forward);
    void reload_pane(const Pane& p);
    void open_person_card(std::string name, std::int64_t person);
    // Chooses a file and frames it for the picture of `kind` 0 (the user),
    // 1 (the space `id`) or 2 (the team `id`): "space-picture",
    // "team-picture" and "photo-change" call it.
    void pick_picture(std::uint8_t kind, std::int64_t id, gui::Context<Sevo>& cx);
    void open_tab_editor(std::int64_t space, bool edit, std::int64_t tab, gui::Window* window,
                         gui::App& app);
    void refresh_space_info(std::int64_t space);
    // `now`: the reference time of a day without meetings (Unix seconds).
    void show_day(std::int64_t t, std::int64_t now);
    void describe_view(gui::Context<Sevo>& cx);

    // The finder, the find bar and formatting (formats 0 bold ... 8 link).
    void focus_finder(gui::Window& window, gui::App& app);
    void open_find_bar(gui::Window& window, gui::Context<Sevo>& cx);
    void apply_format(int format, gui::Window& window, gui::Context<Sevo>& cx);

    // A dragged meeting dropped on the calendar's day `day` (local days since
    // 1970-01-01): to the tracked time of that day, else to that day at its
    // own time of day.
    void meeting_drop(std::int64_t meeting, std::int64_t start, std::int64_t day,
                      gui::Context<Sevo>& cx);
    // A dragged meeting (starting at `start`) over day `day`, the pointer at
    // `minute` of it: the first move of a drag keeps where in the meeting it
    // was taken, and the preview starts there, snapped to 15 minutes.
    void drag_preview_step(std::int64_t meeting, std::int64_t start, std::int64_t day, std::int32_t minute,
                           gui::Context<Sevo>& cx);
    // The wheel over the calendar, `dy` pixels (up positive): every 50 in
    // one direction step the shown date back (up) or on by the view's span
    // (a week, a day, a month); the rest waits for more. In the week and
    // day views the time grid scrolls first while it can.
    void calendar_wheel(float dy, gui::Context<Sevo>& cx);
    // A meeting moved to the local day of `on_day` (any time of that day) at
    // its own local time of day; nothing on its own day.
    void move_meeting(std::int64_t meeting, std::int64_t start, std::int64_t on_day);
    // Moves a calendar entry to a new start, keeping its length: a booking
    // (id 0 and above) by the booking's move, a meeting the user may edit
    // (a negative id) by the meeting's update.
    void save_meeting(std::int64_t entry, std::int64_t start);
    // The loaded meeting of a negative calendar entry id.
    const net::Occurrence* meeting_entry(std::int64_t entry) const;

    // The window preferences as they stand, for the file.
    WindowPrefs current_prefs(const gui::Window* window) const;
    static void save_prefs(const std::string& who, const WindowPrefs& prefs);

    // Notification answers: the thread (draft saved, thread asked for) or the
    // meeting (the calendar) of a notification, with the window forward; the
    // ringing call answered or declined.
    void open_notified(bool meeting, std::int64_t id, gui::Context<Sevo>& cx);
    // The calendar on the meeting's next occurrence that has not ended (else
    // its first one), with the meetings asked for again.
    void open_meeting(std::int64_t meeting, gui::Context<Sevo>& cx);
    // A thread asked for by a link, a hit or a notification, as it arrives:
    // shown in its space, marked, with the space's lists asked for.
    void open_loaded_thread(net::Conversation c);
    void accept_ringing(bool camera, gui::Context<Sevo>& cx);
    void decline_ringing(gui::Context<Sevo>& cx);
    // The ringing call forgotten, its notifications taken back; the server
    // is not told (it stopped ringing elsewhere) and nothing is redrawn.
    void dismiss_ringing();
    // A device worker's run: a new run number, its channel and stop flag
    // kept, and its pump started. The worker itself comes with the device
    // views, which start it.
    void start_preview(std::shared_ptr<core_base::Channel<PreviewMsg>> channel,
                       std::shared_ptr<std::atomic<bool>> stop, gui::Context<Sevo>& cx);
    void start_meter(std::shared_ptr<core_base::Channel<LevelReport>> channel,
                     std::shared_ptr<std::atomic<bool>> stop, gui::Context<Sevo>& cx);
    // The versions the update check finds, as they come.
    void watch_updates(std::shared_ptr<core_base::Channel<std::string>> channel,
                       gui::Context<Sevo>& cx);

    // ---- interactive cards: what the user entered, kept across renders ----
    struct CardState {
        // A card field's entity, by "{card prefix}/{field name}".
        std::map<std::string, gui::Entity<input::Field>> fields;
        // A choice's chosen option value, by "{card prefix}/{choice name}".
        std::map<std::string, std::string> choices;
        // The action last clicked on a card (by its prefix) and when.
        std::map<std::string, std::pair<std::string, gui::Instant>> pending;
        // A details section's expanded flag, by its node path.
        std::map<std::string, bool> open;
    };
    // Mutable: the renders read the entity as const, yet the first render of
    // a card field makes its entity, and a render after a pending click's
    // twenty seconds drops it.
    mutable CardState cards;
    void set_card_value(const std::string& key, std::string value);
    // A click on a card's action: the card goes pending, and a message's card
    // sends the action with its own fields and choices.
    void run_card_action(const std::string& prefix, const std::string& name,
                         std::map<std::string, jsonkit::Value> args, gui::Context<Sevo>& cx);

    // ---- realtime events, the find bar, naming dialogs and settings ----
    struct LiveState {
        gui::Task ring_timer;
        // The change counts of the choices they run for (`local.camera_version`,
        // `local.mic_version`): a new pick, the same device again included,
        // starts them anew.
        std::uint64_t preview_version = 0, meter_version = 0;
    } live_state;
    // One reaction change on one message record: `on` counts the person in,
    // off counts them out; a reaction left at 0 goes.
    static void react(net::Msg& m, std::string_view emoji, bool on, const net::Who& who, bool mine);
    // An incoming call rings: it becomes `ringing`, posts the call notice
    // while the window is not active, and stops ringing after 31 seconds.
    void ring(const net::live::CallRinging& e, gui::Context<Sevo>& cx);
    // The ids of the messages of the shown conversation (the pane's space,
    // else the open thread) that hold the text of `Find`, replies after
    // their message.
    std::vector<std::int64_t> find_matches(gui::App& app) const;
    // Moves the find bar's current hit by `step` (wrapping), marks it in
    // `scroll_mark` and scrolls its row into view.
    void find_step(int step, gui::Context<Sevo>& cx);
    // The camera preview and the level meter run while the settings'
    // device section is open and no call holds the devices; each restarts
    // when its device choice changes. Stopping one sets its stop flag and
    // closes its channel, so the worker and the pump end.
    void sync_device_workers(gui::Context<Sevo>& cx);
    void stop_preview();
    void stop_meter();
    // The settings overlay on a section.
    void open_settings(std::uint8_t section, gui::Context<Sevo>& cx);
    // The open naming dialog's `Title`, trimmed, sent as what the dialog
    // makes (channel, team, team name, titled thread); the dialog closes.
    void submit_name_dialog(gui::Window& window, gui::Context<Sevo>& cx);

    // ---- people, as the small shared views show them ----
    // "Mimo kancelář: {}" while out of office, else the status note.
    std::string ooo_text(std::int64_t person) const;
    // A domain's custom emoji: name to picture address.
    std::map<std::string, std::string> custom_emoji(std::int64_t domain) const;
    // The first of the user's domains whose people list holds the person.
    std::optional<std::int64_t> person_domain(std::int64_t person) const;
    // The person card's address when it names one, else the people list's.
    std::optional<std::string> person_email(std::int64_t person) const;
    // A new mail to the address.
    void mail_to(const std::string& address, gui::App& app);

    // ---- the mail place ----
    // The mail client, there once its first start has ended; while that
    // start runs (and for good after it failed) `mail_starting` is set.
    std::optional<gui::Entity<durad::Durad>> mail;
    bool mail_starting = false;
    // Ctrl+N came while the mail place waited for its start: the message is
    // begun once the mail window is there.
    bool new_mail_waiting = false;
    // Why the start failed, which the mail place shows in its place.
    std::optional<std::string> mail_failure;
    // Takes the started mail client (dropping one before) and gives its
    // window the focus.
    void take_mail(gui::Entity<durad::Durad> started, gui::Context<Sevo>& cx);
    // What takes the keyboard when nothing in particular has it: the mail
    // window in the mail place once it is there (its keys live in its own
    // context), else the main view.
    gui::FocusHandle home_focus(gui::App& app) const;

    // ---- toast windows ----
    struct ToastWindows {
        // The windows of the toasts raised, oldest first. One that closed
        // (its timer, its buttons) stays listed until a new toast trims the
        // list: only the raising code keeps the list, and a closed window
        // costs nothing there, as trimming and placing pass over it.
        std::vector<gui::WindowId> open;
        gui::WeakEntity<Sevo> main;      // this entity, for the toasts' handlers
    } toasts;

    // ---- the pop-out windows ----
    // A space's chat in a window of its own; the chat it shows is the one
    // held for the space in `loaded.chats` (none until its first page came).
    struct PopOut {
        gui::WindowId window = 0;
    };
    struct PopOuts {
        std::map<std::int64_t, PopOut> chats; // by space, one window each
    } popouts;
    // The space's pop-out window brought forward, or a new one opened.
    void pop_out_conversation(std::int64_t space, gui::Context<Sevo>& cx);
    // The stage window closed while open, else opened while a call runs.
    void open_stage_window(gui::Context<Sevo>& cx);
    // A space's pop-out window went: its entry and its chat go with it,
    // unless a newer window of the space took its place meanwhile.
    void forget_popout(std::int64_t space, gui::WindowId window, gui::Context<Sevo>& cx);
    // The stage window went: when it was the recorded one (the user or the
    // system closed it), the call is left.
    void stage_window_closed(gui::WindowId window, gui::Context<Sevo>& cx);

    // ---- planning and booking meetings (src/ui/meeting) ----
    // The meeting being planned in the planning panel: a new one, a whole
    // series, or one occurrence of it.
    enum class PlanScope : std::uint8_t { New, WholeSeries, OneOccurrence };
    struct MeetingPlan {
        std::optional<std::int64_t> channel; // the space it is held in
        PlanScope scope = PlanScope::New;
        std::int64_t occurrence = 0; // of OneOccurrence
        std::string channel_name;    // shown for a change, where it stays fixed
        std::int64_t meeting = 0;    // of a change
        std::vector<net::Who> people; // invited people of the server, in order added
        std::vector<std::string> emails;
        bool all_day = false, online = false;
        sevo_core::meeting::Repeat repeat;
    };
    // The last free/busy question: the sorted ids and the window asked.
    struct FreeBusyKey {
        std::vector<std::int64_t> ids;
        std::int64_t from = 0, to = 0;
        friend bool operator==(const FreeBusyKey&, const FreeBusyKey&) = default;
    };
    struct Planning {
        std::optional<MeetingPlan> plan;
        std::optional<FreeBusyKey> freebusy_key;
        // The server's last agenda; `loaded.agenda` is built from it and the
        // meetings' occurrences, whose keys `occurrence_index` leads back
        // to their place in `loaded.meetings`.
        std::optional<net::Agenda> server_agenda;
        std::unordered_map<std::int64_t, std::size_t> occurrence_index;
        // The calendar item the side panel shows (a booking's id, or an
        // occurrence's key).
        std::optional<std::int64_t> calendar_pick;
        // The booking kind chosen while the booking panel is open
        // (`view_state.booking_day`); empty until one is chosen.
        std::string booking_slug;
        // The folded names of the people the who field searches, by their
        // place in the domain's list, each folded again only when its name
        // changed: a keystroke then folds the query alone.
        struct FoldedName {
            std::string name, folded;
        };
        mutable std::vector<FoldedName> folded_people;
    } planning;

    // ---- the running call (src/ui/incall) ----
    struct Calling {
        std::optional<incall::ActiveCall> call; // none: no call
        std::optional<incall::PreJoin> prejoin;
        std::optional<std::string> call_link;     // the room's address as given
        std::optional<std::int64_t> call_place;   // the conversation the call belongs to
        std::optional<std::int64_t> call_started; // Unix seconds
        std::optional<std::int64_t> call_presence; // the server call presence went to
        bool call_host = false, call_is_meeting = false;
        // Who started the running call, as its record, its ring, its start
        // or its changes name it: the one whose request to mute counts.
        std::optional<std::int64_t> call_host_id;
        // The call view's error line, and a passing notice of its status line
        // with when it goes. The call's own news shows when it comes; what
        // answers a switch the user turned on (a screen that cannot be
        // shared) only while nothing newer than that turn is shown.
        Answered<std::string> call_error;
        Answered<std::pair<std::string, gui::Instant>> call_notice;
        // When each switch (microphone, camera, screen) was last turned on,
        // as an asking of the call's: its answer comes later, as a notice.
        std::array<Asking, 3> switched{};
        // Every start counts on: a report of an earlier call is dropped.
        std::uint64_t call_generation = 0;
        std::uint32_t call_peak = 0; // most other people seen in this call
        std::optional<gui::Instant> muted_warned_at;
        float own_level = 0;
        std::shared_ptr<void> waiting_sound; // released: the waiting sound stops
        std::optional<std::int64_t> pinned;
        std::uint8_t speaker_view = 0; // 0 gallery, 1 the speaker large
        bool stage_expanded = false;
        std::uint8_t side_pane = 255; // 255 none, 0 chat, 1 people, 2 devices, 3 effects
        std::optional<gui::WindowId> stage_window;
        std::map<std::int64_t, incall::VideoFrame> frames;
        std::map<std::int64_t, gui::Instant> frame_times;
        // Pictures already made for the window, by the identity of the
        // pixel buffer they came from; those to release go to `released`.
        struct FrameImage {
            const void* pixels = nullptr;
            std::shared_ptr<const gui::ImageData> image;
        };
        std::map<std::int64_t, FrameImage> frame_images;
        std::vector<std::shared_ptr<const gui::ImageData>> released_images;
        // What a new picture notifies in place of the main state: only the
        // windows whose tiles read it are drawn again, so the main window
        // behind a popped-out stage (a chat, the activity) is not drawn
        // for every picture of every stream.
        struct Pictures {};
        gui::Entity<Pictures> pictures;
        std::set<std::int64_t> rung; // members rung from the people pane
        bool reactions_open = false; // the toolbar's reaction picker is open
        // The people pane's invite panel is open; its link was copied since
        // the panel was last opened or closed.
        bool invite_open = false, link_copied = false;
    } calling;
    // What the call screens call the call of a place: the calls list's
    // entry when it is shown, else the open conversation's title, else
    // "Schůzka" or "Hovor".
    std::string call_title(std::optional<std::int64_t> place) const;

    // ---- the device views (src/ui/devices) ----
    struct DeviceViews {
        // Present while the test sound plays; letting it go stops the sound.
        std::shared_ptr<void> sound_test;
        // Whether the device lists were asked for since a device view opened.
        bool lists_asked = false;
    } device_views;

private:
    // The app the entity lives in (it outlives every entity), for the
    // navigation steps that read or write the composers.
    gui::App* app_ = nullptr;
    std::unique_ptr<WorkerChannels> closer_;
    std::vector<gui::Task> tasks_;
    std::vector<gui::Subscription> subscriptions_;
    // The errors' clean-ups still to run, with when each runs.
    std::vector<std::pair<gui::Instant, gui::Task>> error_timers_;
    gui::Task user_load_retry_;
    // While the server is silent, the asking that tells when it answers again.
    gui::Task silence_probe_;
    bool probe_waits_ = false;
    // The direct spaces of the loaded domains, for the badge after every reply.
    mutable std::unordered_set<std::int64_t> direct_spaces_;
    mutable std::uint64_t direct_spaces_of_ = ~std::uint64_t(0);
    mutable std::optional<std::pair<std::pair<std::uint64_t, std::uint64_t>, std::uint64_t>>
        unread_direct_;

    void start_tasks(gui::Context<Sevo>& cx);
    void sync_watch_task(gui::Context<Sevo>& cx);
    // The call-action and notice-response channels with their pumps.
    void start_notice_pumps(gui::Context<Sevo>& cx);
    void composer_changed(ComposerSlot slot, std::optional<std::int64_t> typing_thread,
                          gui::Context<Sevo>& cx);
    void paste_file(ComposerSlot slot, const richtext::RichTextEvent& e, gui::App& app);
    friend struct Arms;
};

// The scrolling body of a side panel or dialog ("panel-body"): the title and
// width go to the entity for the overlay frame; the body is at most
// `height_limit` scaled pixels tall and scrolls beyond that.
gui::Div panel_body(Sevo& s, std::string title, float width, float height_limit,
                     gui::AnyElement content);

// Whether the local time `now` lies in the user's quiet hours (minutes after
// local midnight, running past midnight when they end before they start);
// never without both bounds.
bool in_quiet_hours(when::Zone zone, const net::Me& me, std::int64_t now);

// The person's two detail texts joined by ", ", leaving out an empty one.
std::string join_parts(const net::Person& person);

// The typing notice for the realtime worker: {"t":"typing","thread":N}.
std::string typing_text(std::int64_t thread);
void send_typing(core_base::Channel<std::string>& live_commands, std::int64_t thread);

// The pasted bytes in a private folder (0700, under $XDG_RUNTIME_DIR when
// set), as a new file of mode 0600 named "vloženo-{seconds}.{extension}" with
// the extension cut to ASCII letters and digits; nothing when it cannot be
// written. A name still taken by a file waiting for its upload gets a side
// folder of its own, so two pastes in one second keep their own pictures.
// The upload that carries it removes it once it has been sent.
std::optional<std::filesystem::path> write_pasted(std::string_view bytes,
                                                  std::string_view extension,
                                                  std::int64_t unix_seconds);
// That private folder itself, made when missing; nothing when it cannot be
// made or is not this user's alone.
std::optional<std::filesystem::path> private_runtime_folder();

// Whether a downloaded file may be opened with the system (`Opens`): a
// regular, non-executable file inside `downloads`, and not a launcher or a
// script. `Elsewhere`: no such file of `downloads`; `RunsCode`: one that
// would run a program (executable, a launcher or a script).
enum class DownloadOpening : std::uint8_t { Opens, Elsewhere, RunsCode };
DownloadOpening download_opening(const std::filesystem::path& file,
                                 const std::filesystem::path& downloads);

} // namespace sevo_app::ui
