// Team and channel listings: tabs, webhooks, members, channels, teams and
// their activity.
#include "records.hpp"

// Maps JSON keys to the members of the listing types, so that replies about tabs, hooks, members,
// channels and teams can be read into structs. Each jsonkit::Record specialisation is a
// compile-time table: a key, a pointer to the member it fills, and whether the key must be
// present. The order of a table is also the order of the elements when a record arrives as an
// array, so entries can't be moved freely. The JSON_READERS lines at the end come after the tables
// they rely on, and name each record both alone and in a vector.
template <> struct jsonkit::Record<sevo_app::net::Tab> {
    using T = sevo_app::net::Tab;
    static constexpr std::string_view name = "Tab";
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("id", &T::id), jsonkit::required("kind", &T::kind),
        jsonkit::required("name", &T::name), jsonkit::defaulted("url", &T::url),
        jsonkit::defaulted("body", &T::body));
};

template <> struct jsonkit::Record<sevo_app::net::Hook> {
    using T = sevo_app::net::Hook;
    static constexpr std::string_view name = "Hook";
    static constexpr auto fields =
        std::make_tuple(jsonkit::required("name", &T::name), jsonkit::required("token", &T::token));
};

template <> struct jsonkit::Record<sevo_app::net::Member> {
    using T = sevo_app::net::Member;
    static constexpr std::string_view name = "Member";
    // The moderator entry stands first although it may be missing from an object. In the array
    // form the order is moderator, id, name, role, so only role can be dropped from the end;
    // dropping moderator would shift id into its place.
    static constexpr auto fields = std::make_tuple(
        jsonkit::defaulted("moderator", &T::moderator), jsonkit::required("id", &T::id),
        jsonkit::required("name", &T::name), jsonkit::defaulted("role", &T::role));
};

template <> struct jsonkit::Record<sevo_app::net::Channel> {
    using T = sevo_app::net::Channel;
    static constexpr std::string_view name = "Channel";
    // The key "private" fills is_private because private is a C++ keyword and can't name a member.
    // The same pairing recurs in the team and deleted channel tables below.
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("id", &T::id), jsonkit::required("name", &T::name),
        jsonkit::defaulted("topic", &T::topic), jsonkit::required("inside", &T::inside),
        jsonkit::required("members", &T::members), jsonkit::defaulted("private", &T::is_private));
};

template <> struct jsonkit::Record<sevo_app::net::TeamChannel> {
    using T = sevo_app::net::TeamChannel;
    static constexpr std::string_view name = "TeamChannel";
    // Close to Channel but not interchangeable with it: members is required there and defaulted
    // here, so an object with just id, name and inside reads as a TeamChannel and fails as a
    // Channel.
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("id", &T::id), jsonkit::required("name", &T::name),
        jsonkit::defaulted("topic", &T::topic), jsonkit::required("inside", &T::inside),
        jsonkit::defaulted("hidden", &T::hidden), jsonkit::defaulted("members", &T::members),
        jsonkit::defaulted("private", &T::is_private), jsonkit::defaulted("general", &T::general),
        jsonkit::defaulted("archived", &T::archived), jsonkit::defaulted("last_at", &T::last_at));
};

template <> struct jsonkit::Record<sevo_app::net::TeamListing> {
    using T = sevo_app::net::TeamListing;
    static constexpr std::string_view name = "TeamListing";
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("id", &T::id), jsonkit::required("name", &T::name),
        jsonkit::defaulted("private", &T::is_private), jsonkit::required("inside", &T::inside),
        jsonkit::defaulted("members", &T::members));
};

template <> struct jsonkit::Record<sevo_app::net::ChannelWeeks> {
    using T = sevo_app::net::ChannelWeeks;
    static constexpr std::string_view name = "ChannelWeeks";
    static constexpr auto fields =
        std::make_tuple(jsonkit::required("name", &T::name), jsonkit::required("weeks", &T::weeks));
};

template <> struct jsonkit::Record<sevo_app::net::DeletedChannel> {
    using T = sevo_app::net::DeletedChannel;
    static constexpr std::string_view name = "DeletedChannel";
    // deleted_at is required and comes last, so the array form has to carry all four elements, the
    // defaulted private among them.
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("id", &T::id), jsonkit::required("name", &T::name),
        jsonkit::defaulted("private", &T::is_private), jsonkit::required("deleted_at", &T::deleted_at));
};

// A list reader is named beside the reader of its element, so a new listing type needs both lines
// as well as its table.
JSON_READERS(std::vector<sevo_app::net::Tab>);
JSON_READERS(sevo_app::net::Tab);
JSON_READERS(std::vector<sevo_app::net::Hook>);
JSON_READERS(sevo_app::net::Hook);
JSON_READERS(std::vector<sevo_app::net::Member>);
JSON_READERS(sevo_app::net::Member);
JSON_READERS(std::vector<sevo_app::net::Channel>);
JSON_READERS(sevo_app::net::Channel);
JSON_READERS(std::vector<sevo_app::net::TeamChannel>);
JSON_READERS(sevo_app::net::TeamChannel);
JSON_READERS(std::vector<sevo_app::net::TeamListing>);
JSON_READERS(sevo_app::net::TeamListing);
JSON_READERS(std::vector<sevo_app::net::ChannelWeeks>);
JSON_READERS(sevo_app::net::ChannelWeeks);
JSON_READERS(std::vector<sevo_app::net::DeletedChannel>);
JSON_READERS(sevo_app::net::DeletedChannel);
