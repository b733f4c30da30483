// Team and channel listings: tabs, webhooks, members, channels, teams and
// their activity.
#include "records.hpp"

template <> struct json::Record<sevo_app::net::Tab> {
    using T = sevo_app::net::Tab;
    static constexpr std::string_view name = "Tab";
    static constexpr auto fields = std::make_tuple(
        json::required("id", &T::id), json::required("kind", &T::kind),
        json::required("name", &T::name), json::defaulted("url", &T::url),
        json::defaulted("body", &T::body));
};

template <> struct json::Record<sevo_app::net::Hook> {
    using T = sevo_app::net::Hook;
    static constexpr std::string_view name = "Hook";
    static constexpr auto fields =
        std::make_tuple(json::required("name", &T::name), json::required("token", &T::token));
};

template <> struct json::Record<sevo_app::net::Member> {
    using T = sevo_app::net::Member;
    static constexpr std::string_view name = "Member";
    static constexpr auto fields = std::make_tuple(
        json::defaulted("moderator", &T::moderator), json::required("id", &T::id),
        json::required("name", &T::name), json::defaulted("role", &T::role));
};

template <> struct json::Record<sevo_app::net::Channel> {
    using T = sevo_app::net::Channel;
    static constexpr std::string_view name = "Channel";
    static constexpr auto fields = std::make_tuple(
        json::required("id", &T::id), json::required("name", &T::name),
        json::defaulted("topic", &T::topic), json::required("inside", &T::inside),
        json::required("members", &T::members), json::defaulted("private", &T::is_private));
};

template <> struct json::Record<sevo_app::net::TeamChannel> {
    using T = sevo_app::net::TeamChannel;
    static constexpr std::string_view name = "TeamChannel";
    static constexpr auto fields = std::make_tuple(
        json::required("id", &T::id), json::required("name", &T::name),
        json::defaulted("topic", &T::topic), json::required("inside", &T::inside),
        json::defaulted("hidden", &T::hidden), json::defaulted("members", &T::members),
        json::defaulted("private", &T::is_private), json::defaulted("general", &T::general),
        json::defaulted("archived", &T::archived), json::defaulted("last_at", &T::last_at));
};

template <> struct json::Record<sevo_app::net::TeamListing> {
    using T = sevo_app::net::TeamListing;
    static constexpr std::string_view name = "TeamListing";
    static constexpr auto fields = std::make_tuple(
        json::required("id", &T::id), json::required("name", &T::name),
        json::defaulted("private", &T::is_private), json::required("inside", &T::inside),
        json::defaulted("members", &T::members));
};

template <> struct json::Record<sevo_app::net::ChannelWeeks> {
    using T = sevo_app::net::ChannelWeeks;
    static constexpr std::string_view name = "ChannelWeeks";
    static constexpr auto fields =
        std::make_tuple(json::required("name", &T::name), json::required("weeks", &T::weeks));
};

template <> struct json::Record<sevo_app::net::DeletedChannel> {
    using T = sevo_app::net::DeletedChannel;
    static constexpr std::string_view name = "DeletedChannel";
    static constexpr auto fields = std::make_tuple(
        json::required("id", &T::id), json::required("name", &T::name),
        json::defaulted("private", &T::is_private), json::required("deleted_at", &T::deleted_at));
};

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
