#pragma once
// The server's records of conversations, spaces, meeting occurrences,
// notification preferences and people, and the pages of messages.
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
    std::string name;
    std::optional<Who> with;
    std::string kind;
    bool is_private = false; // "private"
    std::optional<std::int64_t> team;
    bool general = false;
    std::string posting = "anyone";
    bool may_start = true;
    std::string loudness = "normal";
    std::int64_t members = 0;
    bool archived = false;
    std::optional<std::int64_t> picture;
    bool named = false;
    bool pinned = false;
    bool hidden = false;
    std::string topic;
    bool moderated = false;
    bool replies = true;
    bool bots = true;
    bool may_reply = true;
    std::optional<Last> last;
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
    std::string status;
    std::string label;
    std::string note;
    bool is_bot = false;
    std::string job;
    std::string place;
    std::optional<std::int64_t> photo;
    std::optional<std::string> ooo;
    bool guest = false;
    std::string email;
    friend bool operator==(const Person&, const Person&) = default;
};

// Contact details of one person.
struct Card {
    std::int64_t id = 0;
    std::optional<std::string> email;
    std::optional<std::int64_t> tz_offset;
    friend bool operator==(const Card&, const Card&) = default;
};

} // namespace sevo_app::net
