#pragma once
// A team server on loopback that signs in one test account: the sign-in
// options, the password and second-factor steps, a browser sign-in through
// an identity provider that the server plays itself, the user record, the
// branding with its logo picture, the update ring and the realtime socket
// (which a test can drop). Every ticket it issues works until it is revoked;
// a revoked or unknown ticket gets 401. It records every request
// (`requests()`), passwords and codes included, for tests.
//
// Behind the sign-in it keeps a small team model in memory: domains, teams,
// spaces (channels, group and direct chats), people, threads with their
// posts and replies, chat pages, polls, cards, pins, files, tabs, members and
// game kinds. A test seeds it through the add_* calls (each gives back the
// new record's id) or starts with the demo (`Options::demo`); the server
// answers the space views' requests from it, changes it on every write and
// sends the write's realtime event to the open realtime sockets. All ids
// come from one sequence, so an id names one record only; the first
// account is the person `Account::id` of every domain. Each request is
// answered for the account its ticket names: the second account posts,
// reacts, votes, reads, plans and calls as its own person, and the events
// meant for one account (a mention of it, a reaction to its message, an
// invitation, another's typing notice) go to that account's sockets only.
// The test hooks act on the first account's feed and history.
#include "test_peer/server.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace test_team {

struct Account {
    std::int64_t id = 4;
    std::string login = "jana";
    std::string password = "heslo";
    std::string name = "Jana Nováková";
    std::string code = "123456";
    // Whether the password step asks for the code.
    bool second_factor = true;
};

struct Provider {
    std::string name;
    std::string display_name;
};

// An entry of the account's activity feed; `id` is given by the server.
struct ActivityItem {
    std::string kind; // "reply", "mention", "reaction", "call", "meeting", "announced"
    std::int64_t who = 0; // a person of the model
    std::int64_t thread = 0;
    std::optional<std::int64_t> message{};
    std::string space_name{}, title{}, excerpt{};
    std::optional<std::string> emoji{}, call_kind{};
    bool unread = true;
    std::int64_t id = 0, at = 0;
};

struct Options {
    Account account;
    bool password = true;
    // Each provider's authorization address is the server's own
    // "/authorize", which sends the browser straight back with a code.
    std::vector<Provider> providers = {{"zkouska", "Zkušební účet"}};
    std::string ring = "stable";
    std::string logo = "sevo";
    // The "domains" array of "/api/me" as JSON text.
    std::string domains = "[]";
    // The loopback port; 0 takes a free one.
    std::uint16_t port = 0;
    // The app's update feed: "/updates/windows/{stable,preview}.json" and
    // "/updates/windows/{version}/{name}" are this folder's files of the
    // same names (404 when missing); empty: every update path is 404.
    std::string updates;
    // Starts with the demo team model (seed_demo). Once the model has a
    // domain, "/api/me" lists the model's domains instead of `domains`.
    bool demo = false;
    // The account's administration address ("admin" of "/api/me"); empty: none.
    std::string admin;
    // How long the answer to a user name and password waits (a sign-in
    // that takes its time).
    std::chrono::milliseconds password_wait{0};
    // Set, that answer also waits until it holds (a sign-in held until the
    // test has looked at the window meanwhile).
    std::shared_ptr<std::atomic<bool>> password_held;
    // A second account that signs in beside the first (no second factor).
    // Its id 0 stands for the demo's "Petr Svoboda"; without the demo a
    // test names its person with `second_account_is`.
    Account second{0, "petr", "heslo", "Petr Svoboda", "654321", false};
    // How long a call rings the other member before it ends unanswered (as
    // missed for them), as long as the ring itself lasts in the app.
    std::chrono::milliseconds ring_for{31000};
    // "/api/me" answers an account only a second after a realtime socket of
    // it opened (waiting at most 30 s for one): the program then hears of its
    // connection before it has its user record.
    bool me_after_live = false;
};

// A room of the call server: "/ws/{room}". With a door, a join without a
// call ticket knocks and waits for a host; a join with a ticket goes in and
// makes its peer a host, who is told of the guests at the door.
struct RoomOptions {
    bool door = false;
    // The "ice" array of the welcome, as JSON text.
    std::string ice = "[]";
};

// A presence report of "/api/calls/{}/presence", with the account that sent it.
struct Presence {
    std::int64_t call = 0;
    bool here = false;
    std::int64_t account = 0;
};

// The ids of the demo's records, for tests that act on them.
struct Demo {
    std::int64_t domain = 0;
    std::int64_t team = 0;
    std::int64_t general = 0; // the first channel, with posts, a card, a poll, a pin and a file
    std::int64_t second = 0;  // the second channel
    std::int64_t support = 0; // "podpora", a channel without posts
    std::int64_t chat = 0;    // the group chat
    std::int64_t petr = 0;
    std::int64_t eva = 0;
    std::int64_t tailed = 0; // the post thread with three replies
    std::int64_t poll = 0;
    std::int64_t card = 0;   // the message with the card
    std::int64_t pinned = 0; // the pinned message
    std::int64_t welcome = 0; // its thread, the first post
    std::int64_t web_tab = 0;
    std::int64_t note_tab = 0;
    std::int64_t mentioned = 0; // the thread of the inbox row that mentions the account
    // The group chat "Výlet", whose three messages carry a picture each
    // (hory.jpg, jezero.png, chata.jpg), and those pictures' file ids.
    std::int64_t trip = 0;
    std::int64_t trip_pictures[3] = {0, 0, 0};
};

class TeamServer {
public:
    // The default options are made in the library, not in each caller: built
    // in the caller's frame they drew GCC's may-be-uninitialized warning at -O3.
    TeamServer();
    explicit TeamServer(Options options);
    ~TeamServer();
    TeamServer(const TeamServer&) = delete;
    TeamServer& operator=(const TeamServer&) = delete;

    std::string base_url() const;
    // The underlying server, for routes a test adds or replaces (its
    // `otherwise` answers the team model's routes).
    test_peer::Server& http();
    std::vector<test_peer::Request> requests() const;
    // Requests to one path, in order.
    std::vector<test_peer::Request> requests_to(const std::string& path) const;

    // A ticket as a finished sign-in would get it.
    std::string issue_ticket();
    // The ticket stops working: every authorised request with it gets 401.
    void revoke(const std::string& ticket);
    // The tickets issued so far, in order.
    std::vector<std::string> tickets() const;

    const Options& options() const;

    // Text frames the realtime sockets received (typing notices and the
    // like), in order. A typing notice {"t": "typing", "thread": id} goes on
    // to the other accounts' sockets as the sender's "typing" event.
    std::vector<std::string> live_texts() const;
    // Sends a text frame to every open realtime socket at its next turn.
    void push_live(std::string text);
    // Realtime sockets open now.
    std::size_t live_sockets() const;
    // Whether the user record it answers the first account lists a space
    // that is not archived: the program then opens one of them at its start.
    bool lists_a_space() const;
    // The realtime events sent so far (pushed and the model's), in order;
    // an event that alerts some accounts as the first account's sockets got it.
    std::vector<std::string> live_events() const;
    // Drops every open realtime socket within a turn (200 ms), as a lost
    // connection does: no close frame. With `hold_off`, new sockets are
    // refused (503) until `allow_live`.
    void drop_live(bool hold_off = false);
    void allow_live();

    // ---- the account's mail. "/mail/token" and "/core/mail/token" (POST,
    // with a valid ticket)
    // answers a fresh token for the JMAP server at `jmap`, running out after
    // `expires_in` seconds; without a JMAP address it answers "jmap": null.
    void set_mail(std::string jmap, std::uint64_t expires_in = 3600);
    // The next mail-token requests get this status (401, 404, 409, ...)
    // until it is set back to 0.
    void answer_mail(int status);
    // The mail tokens issued so far, in order.
    std::vector<std::string> mail_tokens() const;

    // ---- the people search. "/people?q=..." and "/core/people?q=..." (GET,
    // with a valid ticket)
    // answers the people with an e-mail address (the person card's) whose
    // name or address holds the query, ASCII letters in any case, by name:
    // [{"name": ..., "email": ...}]. Until set back to 0, it answers this
    // status instead.
    void answer_people(int status);
    // The queries the people search received, decoded, in order.
    std::vector<std::string> people_queries() const;

    // ---- the team model. Seeding sends no realtime event; an unknown id
    // given to a call throws std::invalid_argument.
    std::int64_t add_domain(std::string name);
    std::int64_t add_team(std::int64_t domain, std::string name);
    // A person of the domain; `status` is the presence word ("available",
    // "away", "busy", "do-not-disturb", "be-right-back", "offline", "in-call").
    std::int64_t add_person(std::int64_t domain, std::string name, std::string status = "available",
                            std::string note = {});
    // A channel of the team; the account and the team's members belong to it.
    std::int64_t add_channel(std::int64_t team, std::string name, std::string topic = {});
    // A chat of the account with the people: direct with one person unless
    // a name is given, else a group chat (without a name, one called by its
    // people's names, which they may name).
    std::int64_t add_chat(std::int64_t domain, std::vector<std::int64_t> people,
                          std::string name = {});
    // The one name the server keeps for a chat of two, as the member who
    // opened it had it: the entries, hits and pages that carry a space's
    // name give this one, while the user's record still names the chat by
    // its other member.
    void keep_space_name(std::int64_t space, std::string name);
    void add_member(std::int64_t space, std::int64_t person);
    // A post in a channel: a new thread whose head message has the body.
    // Gives the thread id.
    std::int64_t add_post(std::int64_t space, std::int64_t author, std::string body,
                          std::string title = {});
    // A reply in a thread, or a chat message in a chat space's thread. Gives
    // the message id.
    std::int64_t add_reply(std::int64_t thread, std::int64_t author, std::string body);
    std::int64_t add_chat_message(std::int64_t space, std::int64_t author, std::string body);
    // A post carrying a poll; gives the poll id.
    std::int64_t add_poll(std::int64_t space, std::int64_t author, std::string question,
                          std::vector<std::string> options, bool multiple = false);
    // A post carrying a card: `screen` is the card record as JSON text
    // ("root", "facts"). Gives the message id.
    std::int64_t add_card(std::int64_t space, std::int64_t author, std::string body,
                          std::string screen);
    void pin(std::int64_t message, std::int64_t by);
    // The thread's read marks: the person has read it; the account's first
    // unread message.
    void mark_read(std::int64_t thread, std::int64_t person);
    void set_first_unread(std::int64_t thread, std::int64_t message);
    // The person card's e-mail address and UTC offset in minutes.
    void set_card(std::int64_t person, std::string email, std::optional<std::int64_t> tz_offset);
    // An entry at the top of the account's activity feed, stamped with the
    // model's clock; gives its id.
    std::int64_t add_activity(ActivityItem item);
    // The feed as it stands (read flags included), newest first.
    std::vector<ActivityItem> activity() const;
    // A webhook of the space; its address ends in the token.
    void add_hook(std::int64_t space, std::string name, std::string token);
    // A file attached to a message; gives the file id.
    std::int64_t add_file(std::int64_t message, std::string name, std::int64_t bytes,
                          std::string mime);
    // The bytes "/api/files/{id}" serves for the file; empty for a file
    // listed without them.
    std::string file_body(std::int64_t file) const;
    // A tab of the space: kind "web" with a url, or "note" with its markup.
    std::int64_t add_tab(std::int64_t space, std::string kind, std::string name, std::string url,
                         std::string body = {});
    // The person's role in the team ("owner", "member", "guest"); joins
    // them to it first when they are not in it.
    void set_role(std::int64_t team, std::int64_t person, std::string role);
    // The person is no longer a member of the channel (a team channel they
    // have not joined).
    void leave_channel(std::int64_t space, std::int64_t person);
    // The person leaves the team and its channels.
    void leave_team(std::int64_t team, std::int64_t person);
    // The account has hidden the channel from its list.
    void hide_channel(std::int64_t space);
    // The channel was deleted at `at` (Unix seconds); its team's owner may
    // bring it back.
    void delete_channel(std::int64_t space, std::int64_t at);
    // The code that joins the team ("/api/teams/join").
    void set_team_code(std::int64_t team, std::string code);
    // Messages sent into the space without a reason are refused by the
    // "reason" policy with `why` as the refusal's text.
    void ask_reason(std::int64_t space, std::string why);
    void add_game_kind(std::string kind, std::string title);
    // A row of the inbox for the thread, listed for `reason` ("unread",
    // "mentioned", ...), after the rows added before.
    void add_inbox_row(std::int64_t thread, std::string reason);
    // A call of the account's history in the space, placed by `by`: kind
    // "audio", "video" or "meeting", direction "in" or "out", outcome
    // "answered", "missed", "declined" or "unanswered", its length in
    // seconds. "/api/calls" lists the newest first. Gives the record's id.
    std::int64_t add_call(std::int64_t space, std::int64_t by, std::string kind,
                          std::string direction, std::string outcome, std::int64_t seconds);
    // The thread that holds a space's chat messages.
    std::int64_t chat_thread(std::int64_t space) const;
    // The message that opens a thread.
    std::int64_t head_of(std::int64_t thread) const;
    // Seeds the demo into the model and gives its ids.
    Demo seed_demo();
    // The demo's ids when the options started with it.
    Demo demo() const;

    // ---- the drives by key ("me", a space id, "team-" and a team id). A
    // folder or a file (its bytes, the first version) in `parent` (empty: the
    // top); gives the new item's id.
    std::string add_drive_folder(const std::string& key, const std::string& parent,
                                 std::string name);
    std::string add_drive_file(const std::string& key, const std::string& parent, std::string name,
                               std::string bytes);
    // New links of the drive are answered {"policy": policy, "message": message}
    // until the consent passes ("reason": a non-empty one, "warn": any, "block":
    // never); an empty policy ends it.
    void set_link_policy(const std::string& key, std::string policy, std::string message);
    // Whether the account manages the drive's keeping (purging the trash).
    void set_drive_manage(const std::string& key, bool manage);
    // The drive's items by name as they stand (trash included): (id, name, binned).
    struct DriveEntry {
        std::string id, name, parent;
        bool folder = false, binned = false;
        std::vector<std::string> versions; // the bytes, oldest first
    };
    std::vector<DriveEntry> drive_entries(const std::string& key) const;
    // The drive's files keep only their current version (a long run that
    // uploads the same file again and again).
    void drop_old_versions(const std::string& key);

    // Messages that programs and other members write are dated by the time
    // of day; once a test sets the model's clock, by that clock (a minute
    // later with each record, as seeded ones are).
    void set_clock(std::int64_t unix_seconds);

    // ---- other members, live. `where` is a space (a chat message, or a new
    // post in a channel) or a thread (a reply): the model changes and the
    // "message" event goes out. Gives the message id.
    std::int64_t post_as(std::int64_t person, std::int64_t where, std::string text);
    // A "typing" event of the person in the space's chat thread, or in the thread.
    void type_as(std::int64_t person, std::int64_t where);
    // A message of `post_as` that names the account ("@" and its full or
    // first name) alerts it and adds a "mention" entry to its activity feed.
    // The person nudges the account in the thread: the "nudge" event.
    void nudge_as(std::int64_t person, std::int64_t thread, std::string text);
    // The person's reaction to a message goes on or off: the "reacted"
    // event; on the account's own message it alerts the account and adds a
    // "reaction" entry to its feed.
    void react_as(std::int64_t person, std::int64_t message, std::string emoji, bool on = true);
    // The person invites the account to a meeting ("/api/meetings" lists it,
    // the feed gets a "meeting" entry): the "meeting-invited" event. Gives
    // the meeting's id.
    std::int64_t invite_as(std::int64_t person, std::string title, std::int64_t start,
                           std::int64_t end);
    // The person calls the account in the space's chat ("audio" or
    // "video"): the "call-ringing" event. Gives the call's id.
    std::int64_t ring_as(std::int64_t person, std::int64_t space, std::string kind);
    // The call's state ("live", "missed", "declined", "ended") with the
    // people in it: the "call-changed" event. A call that is over goes into
    // the account's history ("ended" without the account counts as missed),
    // and a missed one into its feed as a "call" entry.
    void change_call(std::int64_t call, std::string state, std::vector<std::int64_t> here = {});

    // ---- the account's booking calendar ("/api/agenda", "/api/calendar/...")
    // and people's busy times ("/api/freebusy"). The agenda's state is "off"
    // until a key links it; "ok", "unlinked" or "trouble" (with `why`).
    void set_agenda_state(std::string state, std::string why = {});
    // A kind of meeting that can be booked, and a colleague who serves them.
    void add_booking_kind(std::string slug, std::string name, std::uint32_t minutes);
    void add_staff(std::int64_t id, std::string name);
    void add_busy(std::int64_t person, std::int64_t start, std::int64_t end);
    // The booked meetings as they stand.
    struct BookedEntry {
        std::int64_t id = 0;
        std::string slug, name, email;
        std::int64_t start = 0, end = 0;
        bool cancelled = false;
    };
    std::vector<BookedEntry> booked() const;

    // ---- the second account and the call server
    // The person the second account signs in as.
    void second_account_is(std::int64_t person);
    // A ticket of the second account, as its finished sign-in would get it.
    std::string issue_second_ticket();
    // Opens a room of the call server and gives the call link that leads
    // there ("{base}/{room}", whose signalling address is "/ws/{room}").
    // "/api/spaces/{}/call" opens the room "calls/{id}" of the call it starts.
    std::string open_room(const std::string& room, RoomOptions options = {});
    // The room's server goes silent (sends nothing, answers no ping) or
    // speaks again.
    void silence_room(const std::string& room, bool silent);
    // Drops every socket of the room within a turn (100 ms), without a
    // close frame, as a lost connection does.
    void drop_room(const std::string& room);
    // The join messages the room received, in order.
    std::vector<std::string> room_joins(const std::string& room) const;
    // The peers in the room now (not those at the door).
    std::size_t room_size(const std::string& room) const;
    // The call tickets "/api/threads/{}/call/ticket" issued, in order.
    std::vector<std::string> call_tickets() const;
    // The presence reports, in order.
    std::vector<Presence> presence() const;

    struct State;

private:
    std::shared_ptr<State> s_;
    test_peer::Server http_;
};

} // namespace test_team
