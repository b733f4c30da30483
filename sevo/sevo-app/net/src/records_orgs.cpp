// Organisations and teams, their emoji and people, and the user.
#include "records.hpp"

// --- organisations and teams ------------------------------------------------------------------

template <> struct json::Record<sevo_app::net::Emoji> {
    using T = sevo_app::net::Emoji;
    static constexpr std::string_view name = "Emoji";
    static constexpr auto fields =
        std::make_tuple(json::required("name", &T::name), json::required("file", &T::file));
};
template <> struct json::Record<sevo_app::net::Team> {
    using T = sevo_app::net::Team;
    static constexpr std::string_view name = "Team";
    static bool yes() { return true; }
    static constexpr auto fields = std::make_tuple(
        json::required("id", &T::id), json::required("name", &T::name),
        json::defaulted("private", &T::is_private), json::defaulted("role", &T::role),
        json::defaulted("members", &T::members), json::defaulted("description", &T::description),
        json::defaulted("picture", &T::picture), json::defaulted("hidden", &T::hidden),
        json::defaulted("archived", &T::archived),
        json::defaulted("may_create", &T::may_create, &yes),
        json::defaulted("may_delete", &T::may_delete, &yes),
        json::defaulted("may_add", &T::may_add),
        json::defaulted("mention_team", &T::mention_team, &yes),
        json::defaulted("mention_channel", &T::mention_channel, &yes),
        json::defaulted("code", &T::code));
};
template <> struct json::Record<sevo_app::net::Domain> {
    using T = sevo_app::net::Domain;
    static constexpr std::string_view name = "Domain";
    static constexpr auto fields =
        std::make_tuple(json::required("id", &T::id), json::required("name", &T::name),
                        json::required("internal", &T::internal),
                        json::required("spaces", &T::spaces), json::required("people", &T::people),
                        json::defaulted("emoji", &T::emoji), json::defaulted("teams", &T::teams));
};
// The optional fields of the user record, like those of Person and Card,
// may be left out at the end of the array form; null still reads as none.
template <> struct json::Record<sevo_app::net::Me> {
    using T = sevo_app::net::Me;
    static constexpr std::string_view name = "Me";
    static sevo_app::net::Settings default_settings() { return {}; }
    static constexpr auto fields = std::make_tuple(
        json::required("id", &T::id), json::required("domains", &T::domains),
        json::defaulted("quiet_from", &T::quiet_from), json::defaulted("quiet_to", &T::quiet_to),
        json::defaulted("hovory", &T::hovory), json::defaulted("editor", &T::editor),
        json::defaulted("admin", &T::admin),
        json::defaulted("settings", &T::settings, &default_settings));
};
template <> struct json::Record<sevo_app::net::Named> {
    using T = sevo_app::net::Named;
    static constexpr std::string_view name = "Named";
    static constexpr auto fields =
        std::make_tuple(json::required("id", &T::id), json::required("name", &T::name));
};
template <> struct json::Record<sevo_app::net::Colleague> {
    using T = sevo_app::net::Colleague;
    static constexpr std::string_view name = "Colleague";
    static constexpr auto fields =
        std::make_tuple(json::required("id", &T::id), json::required("name", &T::name));
};

JSON_READERS(sevo_app::net::Emoji);
JSON_READERS(std::vector<sevo_app::net::Emoji>);
JSON_READERS(sevo_app::net::Team);
JSON_READERS(std::vector<sevo_app::net::Team>);
JSON_READERS(sevo_app::net::Domain);
JSON_READERS(std::vector<sevo_app::net::Domain>);
JSON_READERS(sevo_app::net::Me);
JSON_READERS(sevo_app::net::Named);
JSON_READERS(std::vector<sevo_app::net::Named>);
JSON_READERS(sevo_app::net::Colleague);
JSON_READERS(std::vector<sevo_app::net::Colleague>);
