#pragma once
// The server's listings: inbox rows and search results, team and channel
// listings, files posted in spaces, the calendar and weather records, the
// activity feed and call history, and the drive's records and replies.
#include "sevo_app/net/kinds.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "sevo_app/net/pages.hpp"
#include "sevo_app/net/parts.hpp"

namespace sevo_app::net {

// ---- Files posted in spaces.

struct Filed {
    std::int64_t file = 0;
    std::string name;
    std::int64_t bytes = 0;
    std::string mime;
    std::int64_t thread = 0;
    Who author;
    std::int64_t at = 0;
    std::string space;
    std::int64_t space_id = 0;
    friend bool operator==(const Filed&, const Filed&) = default;
};

// ---- Inbox rows and search results.

// One thread in a list.
struct Row {
    std::int64_t thread = 0;
    std::string reason;
    std::string title;
    std::string preview;
    std::int64_t domain = 0;
    std::string domain_name;
    std::int64_t space = 0;
    std::string space_name;
    std::int64_t last_at = 0;
    bool counts = false;
    bool draft = false;
    bool call = false;
    friend bool operator==(const Row&, const Row&) = default;
};

// One message found by the search page.
struct Hit {
    std::int64_t id = 0;
    std::int64_t thread = 0;
    std::string space_name;
    Who author;
    std::string excerpt;
    std::int64_t at = 0;
    std::string title;
    bool files = false;
    bool chat = false;
    friend bool operator==(const Hit&, const Hit&) = default;
};

// One team or channel found by the search page.
struct Place {
    std::string kind;
    std::int64_t id = 0;
    std::string name;
    std::string team;
    std::int64_t domain = 0;
    bool inside = false;
    friend bool operator==(const Place&, const Place&) = default;
};

// One pinned message of a space.
struct Pinned {
    std::int64_t message = 0;
    std::int64_t thread = 0;
    std::string title;
    Who author;
    std::string excerpt;
    std::int64_t at = 0;
    friend bool operator==(const Pinned&, const Pinned&) = default;
};

// ---- Team and channel listings.

struct Tab {
    std::int64_t id = 0;
    std::string kind;
    std::string name;
    std::string url;
    std::string body;
    friend bool operator==(const Tab&, const Tab&) = default;
};

struct Hook {
    std::string name;
    std::string token;
    friend bool operator==(const Hook&, const Hook&) = default;
};

struct Member {
    bool moderator = false;
    std::int64_t id = 0;
    std::string name;
    std::string role;
    friend bool operator==(const Member&, const Member&) = default;
};

struct Channel {
    std::int64_t id = 0;
    std::string name;
    std::string topic;
    bool inside = false;
    std::int64_t members = 0;
    bool is_private = false; // "private"
    friend bool operator==(const Channel&, const Channel&) = default;
};

struct TeamChannel {
    std::int64_t id = 0;
    std::string name;
    std::string topic;
    bool inside = false;
    bool hidden = false;
    std::int64_t members = 0;
    bool is_private = false; // "private"
    bool general = false;
    bool archived = false;
    std::optional<std::int64_t> last_at;
    friend bool operator==(const TeamChannel&, const TeamChannel&) = default;
};

struct TeamListing {
    std::int64_t id = 0;
    std::string name;
    bool is_private = false; // "private"
    bool inside = false;
    std::int64_t members = 0;
    friend bool operator==(const TeamListing&, const TeamListing&) = default;
};

struct ChannelWeeks {
    std::string name;
    std::vector<std::int64_t> weeks;
    friend bool operator==(const ChannelWeeks&, const ChannelWeeks&) = default;
};

struct DeletedChannel {
    std::int64_t id = 0;
    std::string name;
    bool is_private = false; // "private"
    std::int64_t deleted_at = 0;
    friend bool operator==(const DeletedChannel&, const DeletedChannel&) = default;
};

// ---- Meetings, calendar and weather.

// A guest of an agenda entry.
struct Guest {
    std::string email;
    std::string name;
    std::string partstat;
    friend bool operator==(const Guest&, const Guest&) = default;
};

// An entry of the user's calendar agenda.
struct Meeting {
    std::int64_t id = 0;
    std::string title;
    std::string with;
    std::string email;
    std::string slug;
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::string place_kind;
    std::string place;
    bool is_call = false;
    bool cancelled = false;
    std::optional<std::string> staff;
    std::vector<Guest> attendees;
    friend bool operator==(const Meeting&, const Meeting&) = default;
};

// One busy time of a person.
struct Span {
    std::int64_t start = 0;
    std::int64_t end = 0;
    friend bool operator==(const Span&, const Span&) = default;
};

// A kind of meeting that can be booked.
struct Kind {
    std::string slug;
    std::string name;
    std::uint32_t minutes = 0;
    friend bool operator==(const Kind&, const Kind&) = default;
};

struct SkyDay {
    std::string day;
    std::string what;
    double high = 0;
    double low = 0;
    friend bool operator==(const SkyDay&, const SkyDay&) = default;
};

// The weather forecast.
struct Sky {
    double temp = 0;
    std::vector<SkyDay> days;
    friend bool operator==(const Sky&, const Sky&) = default;
};

// The user's calendar agenda and the state of the linked calendar.
struct Agenda {
    std::string state;
    std::vector<Meeting> meetings;
    std::string where;
    std::string why;
    friend bool operator==(const Agenda&, const Agenda&) = default;
};

// The busy times of one person.
struct BusyOf {
    std::int64_t id = 0;
    std::vector<Span> busy;
    friend bool operator==(const BusyOf&, const BusyOf&) = default;
};

// ---- Activity and call history.

struct Activity {
    std::uint64_t unread = 0;
    std::vector<Happened> items;
    friend bool operator==(const Activity&, const Activity&) = default;
};

// One call in the user's call history.
struct CallRecord {
    std::int64_t id = 0;
    std::int64_t thread = 0;
    std::int64_t space = 0;
    std::string space_name;
    bool direct = false;
    std::string kind;
    std::string direction;
    Who by;
    std::int64_t started_at = 0;
    std::int64_t seconds = 0;
    std::string outcome;
    friend bool operator==(const CallRecord&, const CallRecord&) = default;
};

// ---- Drive.

// One file or folder of a listed drive folder.
struct DriveItem {
    std::string id;
    bool folder = false;
    std::string name;
    std::optional<std::int64_t> bytes;
    std::optional<std::int64_t> at;
    std::optional<std::string> by;
    std::optional<std::string> check;
    std::optional<std::string> label;
    friend bool operator==(const DriveItem&, const DriveItem&) = default;
};

// One folder on a path of a drive.
struct Crumb {
    std::string id;
    std::string name;
    friend bool operator==(const Crumb&, const Crumb&) = default;
};

// Suspicious changes the server noticed in a drive.
struct Alarm {
    std::string id;
    std::optional<std::int64_t> since;
    std::string who;
    bool mine = false;
    friend bool operator==(const Alarm&, const Alarm&) = default;
};

// A recent file of the drive home, or a file hit of the search.
struct Recent {
    std::string id;
    std::string name;
    std::optional<std::int64_t> at;
    std::string by;
    std::optional<std::int64_t> space;
    std::string folder;
    std::string place;
    std::optional<std::string> snippet;
    friend bool operator==(const Recent&, const Recent&) = default;
};

// A library, the drive of a space, as the drive home lists it.
struct HomeLibrary {
    std::int64_t space = 0;
    std::string name;
    bool is_private = false; // "private"
    std::string domain;
    std::optional<std::int64_t> team;
    friend bool operator==(const HomeLibrary&, const HomeLibrary&) = default;
};

// A device enrolled to synchronise the user's files.
struct SyncDevice {
    std::string id;
    std::string name;
    std::optional<std::int64_t> enrolled;
    friend bool operator==(const SyncDevice&, const SyncDevice&) = default;
};

// A hold placed on the contents of a library.
struct HoldRow {
    std::string id;
    std::optional<std::string> name;
    bool whole = false;
    std::string reason;
    std::string by;
    std::optional<std::int64_t> at;
    friend bool operator==(const HoldRow&, const HoldRow&) = default;
};

struct DriveVersion {
    std::int64_t version = 0;
    std::int64_t bytes = 0;
    std::optional<std::int64_t> at;
    std::string by;
    std::optional<std::string> device;
    friend bool operator==(const DriveVersion&, const DriveVersion&) = default;
};

// One entry of a drive item's history.
struct Story {
    std::optional<std::int64_t> at;
    std::string who;
    std::string what;
    friend bool operator==(const Story&, const Story&) = default;
};

// One item in the trash of a drive.
struct Binned {
    std::string id;
    bool folder = false;
    std::string name;
    std::optional<std::int64_t> at;
    std::string by;
    std::optional<std::int64_t> until;
    friend bool operator==(const Binned&, const Binned&) = default;
};

// The folders to choose from in a drive.
struct Places {
    std::string library;
    std::string folder;
    std::vector<Crumb> path;
    std::vector<Crumb> folders;
    friend bool operator==(const Places&, const Places&) = default;
};

struct Policy {
    std::vector<Named> labels;
    friend bool operator==(const Policy&, const Policy&) = default;
};

struct Devices {
    std::vector<SyncDevice> devices;
    friend bool operator==(const Devices&, const Devices&) = default;
};

struct DriveHome {
    std::vector<HomeLibrary> libraries;
    std::vector<Recent> recent;
    friend bool operator==(const DriveHome&, const DriveHome&) = default;
};

// The listing of one drive folder.
struct Drive {
    std::string folder;
    std::string top;
    std::vector<Crumb> path;
    std::vector<DriveItem> items;
    std::optional<Alarm> alarm;
    friend bool operator==(const Drive&, const Drive&) = default;
};

// One share link of a drive item.
struct DriveLink {
    std::string id;
    std::string gives;
    bool password = false;
    std::optional<std::int64_t> expires;
    std::string by;
    friend bool operator==(const DriveLink&, const DriveLink&) = default;
};

// The keeping state of a library: holds and the retention period in days.
struct Keeping {
    bool manage = false;
    std::string library;
    std::vector<HoldRow> holds;
    std::optional<std::int64_t> retention;
    friend bool operator==(const Keeping&, const Keeping&) = default;
};

// Whose drive a request is about: the user's own, a space's or a team's.
struct DrivePlace {
    enum class Owner { Own, Space, Team };
    Owner owner = Owner::Own;
    std::int64_t id = 0;

    static DrivePlace own() { return {Owner::Own, 0}; }
    static DrivePlace space(std::int64_t id) { return {Owner::Space, id}; }
    static DrivePlace team(std::int64_t id) { return {Owner::Team, id}; }
    // The path segment after "/api/spaces/": "me", the space id, or
    // "team-" and the team id.
    std::string text() const;
    friend bool operator==(const DrivePlace&, const DrivePlace&) = default;
};

// ---- The search page.

// The files tab of the search page.
struct FileHits {
    std::vector<Recent> library;
    std::vector<Filed> attached;
    friend bool operator==(const FileHits&, const FileHits&) = default;
};

// What one search asked: sent with the request and handed back with its
// results, so the view can drop answers to searches it no longer shows.
struct SearchQuery {
    std::optional<std::int64_t> space;
    std::optional<std::int64_t> after;
    std::optional<std::string> from;
    bool files = false;
    bool mentions = false;
    std::string q;
    std::string tab;
    friend bool operator==(const SearchQuery&, const SearchQuery&) = default;
};

namespace search {
struct Messages {
    std::vector<Hit> hits;
    friend bool operator==(const Messages&, const Messages&) = default;
};
struct People {
    std::vector<Person> people;
    friend bool operator==(const People&, const People&) = default;
};
struct Files {
    FileHits hits;
    friend bool operator==(const Files&, const Files&) = default;
};
struct Places {
    std::vector<Place> places;
    friend bool operator==(const Places&, const Places&) = default;
};
} // namespace search

// The results of one search tab.
using SearchResults = std::variant<search::Messages, search::People, search::Files, search::Places>;

} // namespace sevo_app::net
