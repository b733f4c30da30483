#pragma once
// The server's records of conversations, spaces, meeting occurrences,
// notification preferences and people, and the pages of messages.
#include "sevo_app/net/kinds.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sevo_app/net/msg.hpp"
#include "sevo_app/net/parts.hpp"

namespace sevo_app::net {

// The conversation page of a thread.
struct Conversation {
    bool more = false;
    std::int64_t id = 0;
    std::string title;
    std::string state;
    std::optional<Who> waiting_on;
    std::int64_t space = 0;
    std::string space_name;
    std::int64_t domain = 0;
    std::string domain_name;
    std::vector<Who> people;
    std::vector<Who> read_by;
    std::vector<Who> unread_by;
    std::optional<std::int64_t> first_unread;
    std::string topic;
    std::string draft;
    std::optional<Call> call;
    std::vector<Msg> messages;
    friend bool operator==(const Conversation&, const Conversation&) = default;
};

// One space (channel or chat) of an organisation.
struct Space {
    std::int64_t id = 0;
    std::string name{};
    std::optional<Who> with{};
    std::string kind{};
    bool is_private = false; // "private"
    std::optional<std::int64_t> team{};
    bool general = false;
    std::string posting = "anyone";
    bool may_start = true;
    std::string loudness = "normal";
    std::int64_t members = 0;
    bool archived = false;
    std::optional<std::int64_t> picture{};
    bool named = false;
    bool pinned = false;
    bool hidden = false;
    std::string topic{};
    bool moderated = false;
    bool replies = true;
    bool bots = true;
    bool may_reply = true;
    std::optional<Last> last{};
    friend bool operator==(const Space&, const Space&) = default;
};

// One occurrence of a meeting in the calendar.
struct Occurrence {
    std::int64_t meeting = 0;
    std::int64_t occurrence = 0;
    std::string series_title;
    std::string series_body;
    std::int64_t series_start = 0;
    std::int64_t series_end = 0;
    std::string title;
    std::string body;
    std::int64_t start = 0;
    std::int64_t end = 0;
    bool all_day = false;
    std::string repeat;
    Who organizer;
    bool mine = false;
    std::string answer;
    Tally tally;
    std::vector<Invitee> invitees;
    std::optional<std::int64_t> space;
    std::string space_name;
    std::optional<std::int64_t> thread;
    bool online = false;
    bool cancelled = false;
    std::optional<std::string> link;
    friend bool operator==(const Occurrence&, const Occurrence&) = default;
};

// Where notifications of one kind go.
enum class Delivery : std::uint8_t { Banner, Feed, Off };

struct Prefs {
    Delivery mentions = Delivery::Banner;
    Delivery replies = Delivery::Feed;
    Delivery reactions = Delivery::Feed;
    Delivery chat = Delivery::Banner;
    Delivery calls = Delivery::Banner;
    friend bool operator==(const Prefs&, const Prefs&) = default;
};

// An out-of-office period; `to` is exclusive.
struct Ooo {
    std::int64_t from = 0;
    std::int64_t to = 0;
    std::string note;
    friend bool operator==(const Ooo&, const Ooo&) = default;
};

// One app of the user's app list, with its pin.
struct AppSlot {
    std::string key;
    bool pinned = false;
    friend bool operator==(const AppSlot&, const AppSlot&) = default;
};

// The user's server-side settings. A default-constructed value is the one
// used before the server has sent any: every field at its value for an
// absent key, except that the status is "available" (an absent "status"
// key reads as the empty text, which the views also count as available).
struct Settings {
    std::string status = "available";
    std::optional<std::int64_t> status_until;
    std::string note;
    std::optional<std::int64_t> note_until;
    Prefs notify;
    bool receipts = true;
    bool sound = false;
    bool preview = true;
    bool in_calls = true;
    std::vector<Who> priority;
    std::int64_t work_days = 31;  // bit 0 Monday ... bit 6 Sunday
    std::int64_t work_from = 480; // minutes after local midnight
    std::int64_t work_to = 1020;
    std::optional<Ooo> ooo;
    std::vector<AppSlot> apps;
    friend bool operator==(const Settings&, const Settings&) = default;
};

// The chat page of a direct space.
struct Chat {
    std::int64_t space = 0;
    bool more = false;
    std::vector<Who> seen_by;
    std::optional<std::int64_t> thread;
    std::string draft;
    std::vector<Msg> messages;
    friend bool operator==(const Chat&, const Chat&) = default;
};

// One post of a space's post feed with the state of its thread.
struct FeedItem {
    std::int64_t thread = 0;
    std::string title;
    bool titled = false;
    std::vector<Msg> tail;
    std::int64_t replies = 0;
    std::vector<Who> repliers;
    std::int64_t unread = 0;
    std::string draft;
    Msg head;
    friend bool operator==(const FeedItem&, const FeedItem&) = default;
};

struct Feed {
    std::int64_t space = 0;
    std::string name;
    std::string topic;
    bool more = false;
    std::vector<FeedItem> items;
    friend bool operator==(const Feed&, const Feed&) = default;
};

// One earlier version of an edited message.
struct Version {
    std::string body;
    std::int64_t at = 0;
    friend bool operator==(const Version&, const Version&) = default;
};

// One person of an organisation.
struct Person {
    std::int64_t id = 0;
    std::string name;
    std::string status{};
    std::string label{};
    std::string note{};
    bool is_bot = false;
    std::string job{};
    std::string place{};
    std::optional<std::int64_t> photo{};
    std::optional<std::string> ooo{};
    bool guest = false;
    std::string email{};
    friend bool operator==(const Person&, const Person&) = default;
};

// Contact details of one person.
struct Card {
    std::int64_t id = 0;
    std::optional<std::string> email;
    std::optional<std::int64_t> tz_offset;
    friend bool operator==(const Card&, const Card&) = default;
};

// A custom emoji of an organisation.
struct Emoji {
    std::string name;
    std::int64_t file = 0;
    friend bool operator==(const Emoji&, const Emoji&) = default;
};

// A team of an organisation, as the signed-in user sees it.
struct Team {
    std::int64_t id = 0;
    std::string name{};
    bool is_private = false; // "private"
    std::string role{};
    std::int64_t members = 0;
    std::string description{};
    std::optional<std::int64_t> picture{};
    bool hidden = false;
    bool archived = false;
    bool may_create = true;
    bool may_delete = true;
    bool may_add = false;
    bool mention_team = true;
    bool mention_channel = true;
    std::optional<std::string> code{};
    friend bool operator==(const Team&, const Team&) = default;
};

// An organisation with the spaces, people, emoji and teams the user sees.
struct Domain {
    std::int64_t id = 0;
    std::string name{};
    bool internal = false;
    std::vector<Space> spaces{};
    std::vector<Who> people{};
    std::vector<Emoji> emoji{};
    std::vector<Team> teams{};
    friend bool operator==(const Domain&, const Domain&) = default;
};

// The signed-in user: organisations, quiet hours (minutes after midnight),
// the server's call-link prefix, the editor flag, the administration
// console and the server-side settings.
struct Me {
    std::int64_t id = 0;
    std::vector<Domain> domains;
    std::optional<std::int64_t> quiet_from;
    std::optional<std::int64_t> quiet_to;
    std::optional<std::string> hovory;
    bool editor = false;
    std::optional<std::string> admin;
    Settings settings;
    friend bool operator==(const Me&, const Me&) = default;
};

// A label offered by the drive policy.
struct Named {
    std::string id;
    std::string name;
    friend bool operator==(const Named&, const Named&) = default;
};

// A colleague listed with the booking kinds.
struct Colleague {
    std::int64_t id = 0;
    std::string name;
    friend bool operator==(const Colleague&, const Colleague&) = default;
};

} // namespace sevo_app::net
