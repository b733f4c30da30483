#pragma once
// The server's small records that hang off messages, calls, polls, games and
// meetings, and the feed entries. Texts that name a kind or a state are kept
// as sent; the views compare them with the words they know.
#include "sevo_app/net/kinds.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sevo_app/net/few.hpp"
#include "sevo_core/who.hpp"

namespace sevo_app::net {

using sevo_core::who::Who;

struct Reaction {
    std::string emoji;
    std::uint64_t count = 0;
    bool mine = false;
    Few<Who, 2> who;
    friend bool operator==(const Reaction&, const Reaction&) = default;
};

struct Quote {
    Who author;
    std::string excerpt;
    friend bool operator==(const Quote&, const Quote&) = default;
};

struct File {
    std::int64_t id = 0;
    std::string name;
    std::int64_t bytes = 0;
    friend bool operator==(const File&, const File&) = default;
};

struct Link {
    std::string url;
    std::string title;
    std::string blurb;
    std::string site;
    friend bool operator==(const Link&, const Link&) = default;
};

struct Address {
    std::optional<std::string> name;
    std::string email;
    friend bool operator==(const Address&, const Address&) = default;
};

struct Attachment {
    std::string blob_id;
    std::optional<std::string> name;
    std::string kind;
    std::uint64_t size = 0;
    std::optional<std::string> cid;
    friend bool operator==(const Attachment&, const Attachment&) = default;
};

struct Happened {
    std::string kind;
    std::int64_t id = 0;
    std::int64_t at = 0;
    Who who;
    std::int64_t thread = 0;
    std::optional<std::int64_t> message;
    std::string space_name;
    std::string title;
    std::string excerpt;
    std::optional<std::string> emoji;
    std::optional<std::string> call_kind;
    bool unread = false;
    friend bool operator==(const Happened&, const Happened&) = default;
};

// The call that belongs to a thread.
struct Call {
    std::int64_t id = 0;
    std::string kind;
    std::string url;
    friend bool operator==(const Call&, const Call&) = default;
};

// The call card of a message.
struct CallTile {
    std::int64_t id = 0;
    std::string kind;
    std::string state;
    Who started_by;
    std::int64_t started_at = 0;
    std::optional<std::int64_t> ended_at{};
    std::vector<Who> here{};
    std::vector<Who> joined{};
    std::optional<std::string> url{};
    friend bool operator==(const CallTile&, const CallTile&) = default;
};

// The preview of the last message of a space.
struct Last {
    std::int64_t id = 0;
    Who author;
    std::string text;
    std::int64_t at = 0;
    bool call = false;
    friend bool operator==(const Last&, const Last&) = default;
};

struct PollOption {
    std::string text;
    std::uint64_t count = 0;
    std::vector<Who> who;
    friend bool operator==(const PollOption&, const PollOption&) = default;
};

struct PollCard {
    std::int64_t id = 0;
    std::string question;
    bool multiple = false;
    bool closed = false;
    Who author;
    bool may_close = false;
    std::vector<PollOption> options;
    std::uint64_t voters = 0;
    std::vector<std::uint64_t> chosen;
    friend bool operator==(const PollCard&, const PollCard&) = default;
};

struct GameCard {
    std::int64_t id = 0;
    std::string kind;
    std::string title;
    std::string status;
    Who host;
    Who guest;
    std::optional<std::uint8_t> seat;
    friend bool operator==(const GameCard&, const GameCard&) = default;
};

struct IceServer {
    std::string urls;
    std::optional<std::string> username;
    std::optional<std::string> credential;
    friend bool operator==(const IceServer&, const IceServer&) = default;
};

// The answer counts of a meeting.
struct Tally {
    std::uint64_t accepted = 0;
    std::uint64_t tentative = 0;
    std::uint64_t declined = 0;
    std::uint64_t none = 0;
    friend bool operator==(const Tally&, const Tally&) = default;
};

// The invitation card of a meeting inside a chat message.
struct MeetingCard {
    std::int64_t id = 0;
    std::string title;
    std::int64_t start = 0;
    std::int64_t end = 0;
    bool all_day = false;
    std::string repeat;
    bool online = false;
    bool cancelled = false;
    Who organizer;
    bool mine = false;
    std::string answer;
    Tally tally;
    friend bool operator==(const MeetingCard&, const MeetingCard&) = default;
};

// An invitee of a meeting occurrence.
struct Invitee {
    std::optional<std::int64_t> id;
    std::string name;
    std::string email;
    std::string answer;
    friend bool operator==(const Invitee&, const Invitee&) = default;
};

} // namespace sevo_app::net
