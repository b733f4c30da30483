#pragma once
// The drives of the team model, one per drive key ("me", a space id,
// "team-" and a team id): folders and files with the bytes of every
// version, the trash, labels, keeping, an alarm and share links with the
// policy answer that links get.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace test_team::drive {

struct Version {
    std::string bytes;
    std::int64_t at = 0;
    std::string by;
};

// How an entry stood until a change at `until`: a library restore to an
// earlier moment puts it back so.
struct Past {
    std::int64_t until = 0;
    std::string parent, name;
    bool binned = false;
    std::size_t versions = 0;
};

struct Entry {
    std::string id;
    std::string parent; // the folder that holds it; the drive's top for the root
    bool folder = false;
    std::string name;
    std::vector<Version> versions; // oldest first; a folder has none
    std::optional<std::string> label, check;
    std::vector<std::pair<std::int64_t, std::string>> story; // (at, what)
    // In the trash since, by whom, and the folder it left.
    std::optional<std::int64_t> binned;
    std::string binned_by;
    std::int64_t at = 0;
    std::string by;
    std::int64_t made = 0;  // when it was first added
    std::vector<Past> past; // oldest first
};

// A legal hold: on one item, or on the whole place (no item).
struct Hold {
    std::string id;
    std::optional<std::string> item;
    std::string reason, by;
    std::int64_t at = 0;
};

struct Link {
    std::string id, item, gives, by;
    bool password = false;
    std::optional<std::int64_t> expires;
};

struct Drive {
    std::string top;
    std::map<std::string, Entry> entries; // by id
    std::vector<std::string> order;       // the entries as added
    std::vector<Link> links;
    bool manage = false;
    std::optional<std::string> alarm; // the alarm's id while it stands
    std::int64_t alarm_since = 0;
    std::string alarm_who;
    // What a new link is answered while set: "reason", "warn" or "block",
    // with the message.
    std::optional<std::pair<std::string, std::string>> link_policy;
    std::vector<Hold> holds;
    std::optional<std::int64_t> retention; // days
};

// An id of the drive's records: the letter, then the model's next number.
// Built by appending: GCC 12 at -O3 takes "i" + a temporary for an overlap.
inline std::string item_id(char letter, std::int64_t n) {
    std::string id(1, letter);
    id += std::to_string(n);
    return id;
}

} // namespace test_team::drive
