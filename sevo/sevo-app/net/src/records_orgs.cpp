// Organisations and teams, their emoji and people, and the user.
#include "records.hpp"

// --- organisations and teams ------------------------------------------------------------------

template <> struct jsonkit::Record<sevo_app::net::Emoji> {
    using T = sevo_app::net::Emoji;
    static constexpr std::string_view name = "Emoji";
    // Both keys are required, so an emoji that lacks its file fails to read.
    static constexpr auto fields =
        std::make_tuple(jsonkit::required("name", &T::name), jsonkit::required("file", &T::file));
};
template <> struct jsonkit::Record<sevo_app::net::Team> {
    using T = sevo_app::net::Team;
    static constexpr std::string_view name = "Team";
    // Default for rights that hold unless the server says otherwise. It is a function because
    // defaulted takes a pointer to one, called to produce the value when the key is absent.
    static bool yes() { return true; }
    // An object with only id and name is a complete team. Its may_create, may_delete, mention_team
    // and mention_channel then read as true through yes, while may_add names no such function and
    // takes the plain default. Passing or dropping &yes thus changes what an absent key means,
    // without any change in the server's data.
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("id", &T::id), jsonkit::required("name", &T::name),
        jsonkit::defaulted("private", &T::is_private), jsonkit::defaulted("role", &T::role),
        jsonkit::defaulted("members", &T::members), jsonkit::defaulted("description", &T::description),
        jsonkit::defaulted("picture", &T::picture), jsonkit::defaulted("hidden", &T::hidden),
        jsonkit::defaulted("archived", &T::archived),
        jsonkit::defaulted("may_create", &T::may_create, &yes),
        jsonkit::defaulted("may_delete", &T::may_delete, &yes),
        jsonkit::defaulted("may_add", &T::may_add),
        jsonkit::defaulted("mention_team", &T::mention_team, &yes),
        jsonkit::defaulted("mention_channel", &T::mention_channel, &yes),
        jsonkit::defaulted("code", &T::code));
};
template <> struct jsonkit::Record<sevo_app::net::Domain> {
    using T = sevo_app::net::Domain;
    static constexpr std::string_view name = "Domain";
    // A domain must state internal, spaces and people, but emoji and teams may be missing. They
    // stand last, so they can be left off the end of the array form too.
    static constexpr auto fields =
        std::make_tuple(jsonkit::required("id", &T::id), jsonkit::required("name", &T::name),
                        jsonkit::required("internal", &T::internal),
                        jsonkit::required("spaces", &T::spaces), jsonkit::required("people", &T::people),
                        jsonkit::defaulted("emoji", &T::emoji), jsonkit::defaulted("teams", &T::teams));
};
// The optional fields of the user record, like those of Person and Card,
// may be left out at the end of the array form; null still reads as none.
template <> struct jsonkit::Record<sevo_app::net::Me> {
    using T = sevo_app::net::Me;
    static constexpr std::string_view name = "Me";
    // Gives a user whose record has no settings key a value-initialised Settings, so the defaults
    // declared in that type apply.
    static sevo_app::net::Settings default_settings() { return {}; }
    // Only id and domains are required, and they come first; the six entries after them can be
    // absent. A new entry belongs at the end, since one placed earlier would move the array
    // positions of those behind it.
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("id", &T::id), jsonkit::required("domains", &T::domains),
        jsonkit::defaulted("quiet_from", &T::quiet_from), jsonkit::defaulted("quiet_to", &T::quiet_to),
        jsonkit::defaulted("hovory", &T::hovory), jsonkit::defaulted("editor", &T::editor),
        jsonkit::defaulted("admin", &T::admin),
        jsonkit::defaulted("settings", &T::settings, &default_settings));
};
template <> struct jsonkit::Record<sevo_app::net::Named> {
    using T = sevo_app::net::Named;
    static constexpr std::string_view name = "Named";
    static constexpr auto fields =
        std::make_tuple(jsonkit::required("id", &T::id), jsonkit::required("name", &T::name));
};
template <> struct jsonkit::Record<sevo_app::net::Colleague> {
    using T = sevo_app::net::Colleague;
    static constexpr std::string_view name = "Colleague";
    // The same two keys as Named, yet a table of its own: Record is specialised per type, so a
    // change to one doesn't reach the other.
    static constexpr auto fields =
        std::make_tuple(jsonkit::required("id", &T::id), jsonkit::required("name", &T::name));
};

JSON_READERS(sevo_app::net::Emoji);
JSON_READERS(std::vector<sevo_app::net::Emoji>);
JSON_READERS(sevo_app::net::Team);
JSON_READERS(std::vector<sevo_app::net::Team>);
JSON_READERS(sevo_app::net::Domain);
JSON_READERS(std::vector<sevo_app::net::Domain>);
// Me is the one record here named without a vector.
JSON_READERS(sevo_app::net::Me);
JSON_READERS(sevo_app::net::Named);
JSON_READERS(std::vector<sevo_app::net::Named>);
JSON_READERS(sevo_app::net::Colleague);
JSON_READERS(std::vector<sevo_app::net::Colleague>);
