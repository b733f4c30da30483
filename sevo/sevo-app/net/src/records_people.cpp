// People: who someone is, as a name, a person and a card.
#include "records.hpp"

// --- people -------------------------------------------------------------------------------

template <> struct json::Record<sevo_core::who::Who> {
    using T = sevo_core::who::Who;
    static constexpr std::string_view name = "Who";
    static constexpr auto fields =
        std::make_tuple(json::required("id", &T::id), json::required("name", &T::name));
};

template <> struct json::Record<sevo_app::net::Person> {
    using T = sevo_app::net::Person;
    static constexpr std::string_view name = "Person";
    static constexpr auto fields =
        std::make_tuple(json::defaulted("id", &T::id), json::required("name", &T::name),
                        json::required("status", &T::status), json::required("label", &T::label),
                        json::required("note", &T::note), json::required("is_bot", &T::is_bot),
                        json::defaulted("job", &T::job), json::defaulted("place", &T::place),
                        json::defaulted("photo", &T::photo), json::defaulted("ooo", &T::ooo),
                        json::defaulted("guest", &T::guest), json::defaulted("email", &T::email));
};
template <> struct json::Record<sevo_app::net::Card> {
    using T = sevo_app::net::Card;
    static constexpr std::string_view name = "Card";
    static constexpr auto fields =
        std::make_tuple(json::required("id", &T::id), json::defaulted("email", &T::email),
                        json::defaulted("tz_offset", &T::tz_offset));
};

JSON_READERS(sevo_core::who::Who);
JSON_READERS(std::optional<sevo_core::who::Who>);
JSON_READERS(std::vector<sevo_core::who::Who>);
JSON_READERS(sevo_app::net::Person);
JSON_READERS(std::vector<sevo_app::net::Person>);
JSON_READERS(sevo_app::net::Card);
