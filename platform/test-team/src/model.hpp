#pragma once
// The team model behind the loopback server: plain records kept by id, the
// JSON the app reads of them, and the writes a server makes. Not locked by
// itself: the server holds its mutex around every call.
#include "drive.hpp"
#include "jsonkit/value.hpp"
#include "test_team/team_server.hpp"

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace test_team::model {

struct Person {
    std::int64_t id = 0;
    std::int64_t domain = 0;
    std::string name;
    std::string status;
    std::string note;
    // The person card's details.
    std::string email{};
    std::optional<std::int64_t> tz_offset{}; // minutes east of UTC
    // When the status and the note the person set fall back (Unix seconds).
    std::optional<std::int64_t> status_until{}, note_until{};
};

struct Team {
    std::int64_t id = 0;
    std::int64_t domain = 0;
    std::string name{};
    std::vector<std::int64_t> members;
    std::string code{}; // the code that joins it; empty for none
    // The team page's records: each member's role ("owner", "member",
    // "guest"; absent = "member"), the owner's settings and the states a
    // team goes through.
    std::map<std::int64_t, std::string> roles{};
    std::string description{};
    bool is_private = false;
    bool archived = false;
    bool deleted = false;
    std::set<std::int64_t> hidden_by{}; // people who hid it from their list
    std::string picture{};              // the JPEG last uploaded, empty for none
    std::int64_t picture_version = 0;
    bool may_create = true, may_delete = true, may_add = false;
    bool mention_team = true, mention_channel = true;
};

enum class SpaceKind { Channel, Group, Direct };

struct Space {
    std::int64_t id = 0;
    std::int64_t domain = 0;
    std::optional<std::int64_t> team{};
    std::string name{};
    SpaceKind kind = SpaceKind::Channel;
    std::string topic{};
    bool general = false;
    std::vector<std::int64_t> members;
    std::int64_t chat = 0;             // the thread of its chat messages
    std::vector<std::int64_t> threads; // its posts, oldest first (channels)
    std::string picture{};               // the JPEG last uploaded, empty for none
    std::int64_t picture_version = 0;  // counts the uploads
    // A name its people gave a group chat, instead of theirs.
    bool named = false;
    std::vector<std::pair<std::string, std::string>> hooks; // (sender's name, token)
    // Why a message here needs a stated reason; empty when none does.
    std::string reason_asked;
    // A channel's states and each person's own choices of it.
    bool is_private = false;
    bool archived = false;
    std::optional<std::int64_t> deleted_at; // a deleted channel, restorable
    bool moderated = false;
    std::vector<std::int64_t> moderators;
    std::set<std::int64_t> hidden_by, pinned_by;
    std::map<std::int64_t, std::string> loudness; // by person; absent = "normal"
    std::vector<std::int64_t> weeks; // messages per week, oldest first
    // A moderated channel's rules: replies and bots allowed, who starts posts.
    bool replies = true, bots = true;
    std::string posting = "anyone"; // "anyone", "owners" or "warn"
    // The own conversation of a meeting without a channel: reached through
    // the meeting, listed among no spaces.
    bool meeting_chat = false;
};

struct Message {
    std::int64_t id = 0;
    std::int64_t thread = 0;
    std::int64_t author = 0;
    std::string body;
    std::int64_t at = 0;
    std::optional<std::int64_t> edited_at;
    std::string priority;
    std::optional<std::int64_t> reply_to;
    // Who reacted with each emoji, in the order they did.
    std::vector<std::pair<std::string, std::vector<std::int64_t>>> reactions;
    std::optional<std::int64_t> pinned_by;
    std::vector<std::int64_t> files;
    std::optional<jsonkit::Value> screen;
    std::optional<std::int64_t> poll;
    std::optional<std::int64_t> game;
    // The texts an edit replaced, with when each was written, oldest first.
    std::vector<std::pair<std::string, std::int64_t>> earlier;
    // The people it names with "@" and their name.
    std::vector<std::int64_t> mentions;
    // Deleted by its author: listed without its text.
    bool deleted = false;
    // The people other than its author who have read it.
    std::set<std::int64_t> seen;
    // The call card of a call record (a call that ended in the chat).
    std::optional<jsonkit::Value> call;
};

struct Thread {
    std::int64_t id = 0;
    std::int64_t space = 0;
    std::string title;
    std::vector<std::int64_t> messages; // the head first, then the replies
    // Each account's unsent text, by person, and when it was last written.
    std::map<std::int64_t, std::string> drafts{};
    std::map<std::int64_t, std::int64_t> drafted_at{};
    // Who of the space has read the thread to its end, and each account's
    // first unread message.
    std::set<std::int64_t> read{};
    std::map<std::int64_t, std::int64_t> first_unread{};
};

struct Poll {
    std::int64_t id = 0;
    std::int64_t message = 0;
    std::int64_t author = 0;
    std::string question;
    std::vector<std::string> options;
    bool multiple = false;
    bool closed = false;
    std::map<std::int64_t, std::vector<std::uint64_t>> votes; // by person
};

struct File {
    std::int64_t id = 0;
    std::int64_t message = 0;
    std::string name;
    std::int64_t bytes = 0;
    std::string mime;
    // What "/api/files/{id}" serves; empty for a file listed only.
    std::string body{};
};

struct Tab {
    std::int64_t id = 0;
    std::int64_t space = 0;
    std::string kind;
    std::string name;
    std::string url;
    std::string body;
};

struct Game {
    std::int64_t id = 0;
    std::string kind;
    std::string title;
    std::int64_t host = 0;
    std::int64_t guest = 0;
};

// One call of the account's history.
struct CallLog {
    std::int64_t id = 0;
    std::int64_t space = 0;
    std::int64_t by = 0;
    std::string kind;      // "audio", "video" or "meeting"
    std::string direction; // "in" or "out"
    std::string outcome;   // "answered", "missed", "declined", "unanswered"
    std::int64_t at = 0;
    std::int64_t seconds = 0;
};

// A meeting series the account organises or is invited to.
struct Meeting {
    std::int64_t id = 0;
    std::string title;
    std::int64_t start = 0, end = 0;
    std::int64_t organizer = 0;
    std::string body{};
    std::string repeat = "none"; // "daily", "weekdays", "weekly", "monthly"
    bool all_day = false, online = true, cancelled = false;
    std::vector<std::int64_t> people{}; // invited members (the account among them when invited)
    std::vector<std::string> emails{};  // invited outside addresses
    std::optional<std::int64_t> space{};
    // The conversation of a meeting held without a channel (0 until made).
    std::int64_t chat_space = 0;
    std::int64_t tz_offset = 0; // minutes east of UTC at the start, as the planner sent it
    std::string tz{};
    // Answers to the whole series by member, and to one occurrence (by its
    // start) by member; occurrences cancelled alone, and moved ones (start
    // to new start and end).
    std::map<std::int64_t, std::string> answers{};
    std::map<std::pair<std::int64_t, std::int64_t>, std::string> occurrence_answers{};
    std::set<std::int64_t> cancelled_occurrences{};
    std::map<std::int64_t, std::pair<std::int64_t, std::int64_t>> moved_occurrences{};
};

// A call that rings or runs in a space's chat.
struct LiveCall {
    std::int64_t id = 0;
    std::int64_t space = 0;
    std::int64_t by = 0;
    std::string kind{}; // "audio" or "video"
    std::int64_t at = 0;
    // The accounts that have been in the call (the caller once it rings).
    std::set<std::int64_t> joined{};
    // Those in it now, by their presence reports.
    std::set<std::int64_t> present{};
    // While it rings another member: when the ring ends unanswered.
    std::optional<std::chrono::steady_clock::time_point> ring_until{};
};

// A post sent to be posted later: held until its time, then posted as its
// author would have posted it then.
struct HeldPost {
    std::int64_t space = 0;
    std::int64_t author = 0;
    std::string author_name{};
    std::string body{}, title{};
    std::int64_t at = 0;
};

// Where a realtime event goes: every socket, one account's only, or all but
// one account's. An event that alerts some accounts has a loud text for
// theirs and a quiet one for the others.
struct LiveRoute {
    std::optional<std::int64_t> only, except;
    std::set<std::int64_t> alert;
    std::string loud, quiet;
};

// What a failed write answers: its status and detail.
struct Refusal {
    int status = 400;
    std::string detail;
};

// An account's own settings as its settings page changes them; the
// server keeps them across sign-ins, each account's apart.
struct AccountSettings {
    // The "settings" record of "/api/me", members as last merged.
    jsonkit::Object record;
    std::optional<std::int64_t> quiet_from, quiet_to;
    // Its synced devices: (id, name, enrolment time).
    std::vector<std::tuple<std::string, std::string, std::optional<std::int64_t>>> devices;
    std::string photo; // the JPEG last uploaded, empty for none
    std::int64_t photo_version = 0;
};

// The account's booking calendar: its state ("off" until a key links it,
// "ok", "unlinked", "trouble" with `why`), its booked meetings, the kinds
// that can be booked with the colleagues who serve them, and the people's
// busy spans that "/api/freebusy" answers.
struct Booked {
    std::int64_t id = 0;
    std::string slug, title, with, email;
    std::int64_t start = 0, end = 0;
    bool cancelled = false;
    std::optional<std::string> staff;
    std::vector<std::pair<std::string, std::string>> guests; // (email, answer)
};
struct BookingKind {
    std::string slug, name;
    std::uint32_t minutes = 30;
};
struct Calendar {
    std::string state = "off";
    std::string why;
    std::vector<Booked> booked;
    std::vector<BookingKind> kinds;
    std::vector<std::pair<std::int64_t, std::string>> staff;
    std::map<std::int64_t, std::vector<std::pair<std::int64_t, std::int64_t>>> busy;
};

struct Model {
    // The signed-in account, a person of every domain.
    std::int64_t me = 0;
    std::string my_name;
    // The first account's person: the one the test hooks act for.
    std::int64_t first = 0;
    // Realtime events go here, each a JSON text, and where each goes.
    std::vector<std::string>* live = nullptr;
    std::vector<LiveRoute>* routes = nullptr;

    std::int64_t serial = 0;
    // The ids of the conversations the server makes for meetings, apart from
    // the others: making one changes no id the records get.
    std::int64_t meeting_serial = 900000000;
    std::int64_t clock = 1766131200; // seeded records are a minute apart from here
    // Records written through the server (a program's request, another
    // member speaking live) are dated by the time of day, as a server dates
    // them, unless a test set the clock: then by the clock, as seeded ones.
    bool clock_set = false;
    bool serving = false;
    std::int64_t last_served = 0;
    std::vector<std::int64_t> domains;
    std::map<std::int64_t, std::string> domain_names;
    std::map<std::int64_t, Person> people;
    std::map<std::int64_t, Team> teams;
    std::map<std::int64_t, Space> spaces;
    std::map<std::int64_t, Thread> threads;
    std::map<std::int64_t, Message> messages;
    std::map<std::int64_t, Poll> polls;
    std::map<std::int64_t, File> files;
    std::map<std::int64_t, Tab> tabs;
    std::map<std::int64_t, Game> games;
    std::vector<std::pair<std::string, std::string>> game_kinds;
    // The inbox: (thread, reason) in the server's order.
    std::vector<std::pair<std::int64_t, std::string>> inbox;
    // The chats each account has news in since it last read them (their
    // threads), listed in its inbox as unread.
    std::map<std::int64_t, std::set<std::int64_t>> unread_chats;
    // The messages each account saved for itself, the newest saved last.
    std::map<std::int64_t, std::vector<std::int64_t>> saved;
    // Each account's activity feed, newest first, and its calls, oldest first.
    std::map<std::int64_t, std::vector<ActivityItem>> feeds;
    std::map<std::int64_t, std::vector<CallLog>> call_logs;
    std::vector<ActivityItem>& feed(std::int64_t person) { return feeds[person]; }
    std::vector<CallLog>& calls_of(std::int64_t person) { return call_logs[person]; }
    // The share links of files: token to file id.
    std::map<std::string, std::int64_t> file_links;
    // The meetings the account is invited to, and the calls that ring or run.
    std::map<std::int64_t, Meeting> meetings;
    std::map<std::int64_t, LiveCall> live_calls;
    // The posts sent later, in the order they came.
    std::vector<HeldPost> held_posts;
    // The drives by key, made at their first use.
    std::map<std::string, drive::Drive> drives;
    Demo demo;
    // Each account's settings, by person; an account that changed none has
    // none kept.
    std::map<std::int64_t, AccountSettings> accounts;
    AccountSettings& account() { return accounts[me]; }
    const AccountSettings& account() const { return settings_of(me); }
    const AccountSettings& settings_of(std::int64_t person) const;
    // The unsent text the signed-in account keeps in the thread.
    const std::string& draft_of(const Thread& t) const;
    // The booking calendar (routes_planning.cpp).
    Calendar calendar;

    std::int64_t next_id();
    std::int64_t tick();
    // The time of a new record (a message, an activity entry, a drive
    // change): the time of day while serving, else tick(). Records of one
    // second share it; their order is that of their lists.
    std::int64_t record_time();
    // The moment a change made now is dated by, without moving the clock.
    std::int64_t now() const;

    // ---- lookups that throw std::invalid_argument on an unknown id (seeding)
    Space& space(std::int64_t id);
    Thread& thread(std::int64_t id);
    Message& message(std::int64_t id);
    const Person& person(std::int64_t id) const;

    // ---- seeding
    std::int64_t add_domain(std::string name);
    std::int64_t add_team(std::int64_t domain, std::string name);
    std::int64_t add_person(std::int64_t domain, std::string name, std::string status,
                            std::string note);
    std::int64_t add_space(std::int64_t domain, std::optional<std::int64_t> team, std::string name,
                           SpaceKind kind, std::vector<std::int64_t> members);
    void add_member(std::int64_t space, std::int64_t person);
    // A new thread in the space with its head message; gives the thread id.
    std::int64_t new_thread(std::int64_t space, std::int64_t author, std::string body,
                            std::string title);
    std::int64_t new_message(std::int64_t thread, std::int64_t author, std::string body);
    std::int64_t add_poll(std::int64_t space, std::int64_t author, std::string question,
                          std::vector<std::string> options, bool multiple);
    std::int64_t add_file(std::int64_t message, std::string name, std::int64_t bytes,
                          std::string mime);
    std::int64_t add_tab(std::int64_t space, std::string kind, std::string name, std::string url,
                         std::string body);
    Demo seed_demo();

    // ---- speaking: the model changes and the event goes out
    // A message into a space (its chat, or a new post in a channel) or a
    // thread; gives the message id.
    std::int64_t speak(std::int64_t person, std::int64_t where, std::string body);
    // The "message" event of a message just added.
    void announce(const Message& m);
    // Whether an event of `kind` ("mentions", "chat") from `author` alerts
    // `person`: as the person's notification choice of that kind says, and
    // while the person does not want to be disturbed, only from the people
    // given priority access.
    bool alerts(std::int64_t person, std::int64_t author, const std::string& kind) const;
    // Tells every member's list the newest message of the chat whose
    // thread this is (nothing for another thread).
    void chat_last(std::int64_t thread);
    // The people the message names ("@" and a person's full or first name,
    // not followed by a letter), and an activity entry for the account when
    // it is among them.
    void note_mentions(Message& m);
    // An entry at the top of the person's activity feed, about a message.
    void add_activity_about(const Message& m, std::string kind, std::int64_t who,
                            std::int64_t to);
    // The "reacted" event of the person's reaction, and the author's news
    // of it when it is another's reaction to their message.
    void react_noted(const Message& msg, std::int64_t person, const std::string& emoji, bool on,
                     jsonkit::Object event);
    void typing(std::int64_t person, std::int64_t where);
    void send_live(jsonkit::Object event);
    // The event for one account's sockets only, or for all but one's.
    void send_to(std::int64_t person, jsonkit::Object event);
    void send_except(std::int64_t person, jsonkit::Object event);
    // The event for every socket; those of the `alert` accounts get it with
    // "notify": "interrupt".
    void send_alerting(jsonkit::Object event, const std::set<std::int64_t>& alert);

    // ---- the records as the app reads them
    jsonkit::Value who(std::int64_t person) const;
    jsonkit::Value space_json(const Space& s) const;
    // The space's name as the signed-in account sees it: a chat nobody
    // named is called by its other people's names.
    std::string name_for_me(const Space& s) const;
    // A chat's newest message as its list row previews it; none for a
    // channel or a chat without messages.
    std::optional<jsonkit::Value> chat_last_json(const Space& s) const;
    jsonkit::Value message_json(const Message& m) const;
    jsonkit::Value poll_json(const Poll& p) const;
    jsonkit::Value me_json() const;
    jsonkit::Value people_json(std::int64_t domain) const;
    jsonkit::Value feed_json(const Space& s, std::optional<std::int64_t> before) const;
    jsonkit::Value chat_json(const Space& s, std::optional<std::int64_t> before) const;
    // A page of the thread: the newest messages, those before `before`, or
    // (`around`, a message of the thread) that message with the half page
    // before it and everything after it.
    jsonkit::Value conversation_json(const Thread& t, std::optional<std::int64_t> before,
                                     std::optional<std::int64_t> around = std::nullopt) const;
    jsonkit::Value thread_rows(const Space& s) const;
    // One list row of the thread, listed for `reason`.
    jsonkit::Value row_json(const Thread& t, const std::string& reason) const;
    jsonkit::Value inbox_json() const;
    // The account's saved messages, the newest saved first: each as the row
    // of its thread with the message's own text and time.
    jsonkit::Value saved_json() const;
    bool is_saved(std::int64_t message) const;
    jsonkit::Value members_json(const Space& s) const;
    jsonkit::Value pins_json(const Space& s) const;
    jsonkit::Value files_json(const Space& s) const;
    jsonkit::Value tabs_json(const Space& s) const;
    jsonkit::Value game_json(const Game& g) const;

    // ---- teams and channels as the team page, the menus and browse read them
    // The person's role in the team: "owner", "member" or "guest"; empty
    // for someone not in it.
    std::string role_of(const Team& t, std::int64_t person) const;
    bool owns(const Team& t, std::int64_t person) const { return role_of(t, person) == "owner"; }
    // A space the account sees: not deleted, not of a deleted team.
    bool shown(const Space& s) const;
    // A space nothing new goes into: archived itself, or of an archived team.
    bool archived(const Space& s) const;
    // The person has read the thread to its end: each message of another's
    // that they had not read yet counts them among its readers, and the
    // others' sockets get the "seen" event of the space when one did.
    void read_through(std::int64_t thread, std::int64_t person);
    jsonkit::Value team_json(const Team& t) const;
    jsonkit::Value team_members_json(const Team& t) const;
    jsonkit::Value team_channels_json(const Team& t) const;
    jsonkit::Value deleted_channels_json(const Team& t) const;
    jsonkit::Value team_activity_json(const Team& t) const;
    // Browse: the domain's teams the account may see (public or its own),
    // and the channels of its teams with whether it is inside.
    jsonkit::Value domain_teams_json(std::int64_t domain) const;
    jsonkit::Value domain_channels_json(std::int64_t domain) const;
    // Tells the client its spaces or teams changed ("/api/me" again).
    void spaces_changed();

    // ---- the conversation's details: read marks, cards, hooks, names, pins
    jsonkit::Value card_json(const Person& p) const;
    jsonkit::Value hooks_json(const Space& s) const;
    // A group chat's name from its people, or the one they gave it.
    void rename(Space& s, const std::string& name);
};

// The first line of a body, cut to 80 bytes at a character boundary.
std::string excerpt(const std::string& body);

} // namespace test_team::model
