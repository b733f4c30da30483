// People: who someone is, as a name, a person and a card.
#include "records.hpp"

// --- people -------------------------------------------------------------------------------

template <> struct jsonkit::Record<sevo_core::who::Who> {
    using T = sevo_core::who::Who;
    static constexpr std::string_view name = "Who";
    // Both halves are needed: a Who without an id or without a name does not read.
    static constexpr auto fields =
        std::make_tuple(jsonkit::required("id", &T::id), jsonkit::required("name", &T::name));
};

// Unlike Who, a Person may come without an id, so an id taken from here has to be checked before
// it is used as a key. The fields from "job" to "email" may be absent too, while "status", "label"
// and "note" must be sent even when there is nothing to say.
template <> struct jsonkit::Record<sevo_app::net::Person> {
    using T = sevo_app::net::Person;
    static constexpr std::string_view name = "Person";
    static constexpr auto fields =
        std::make_tuple(jsonkit::defaulted("id", &T::id), jsonkit::required("name", &T::name),
                        jsonkit::required("status", &T::status), jsonkit::required("label", &T::label),
                        jsonkit::required("note", &T::note), jsonkit::required("is_bot", &T::is_bot),
                        jsonkit::defaulted("job", &T::job), jsonkit::defaulted("place", &T::place),
                        jsonkit::defaulted("photo", &T::photo), jsonkit::defaulted("ooo", &T::ooo),
                        jsonkit::defaulted("guest", &T::guest), jsonkit::defaulted("email", &T::email));
};
template <> struct jsonkit::Record<sevo_app::net::Card> {
    using T = sevo_app::net::Card;
    static constexpr std::string_view name = "Card";
    // A card of nothing but an id is complete; "email" and "tz_offset" then keep their defaults.
    static constexpr auto fields =
        std::make_tuple(jsonkit::required("id", &T::id), jsonkit::defaulted("email", &T::email),
                        jsonkit::defaulted("tz_offset", &T::tz_offset));
};

JSON_READERS(sevo_core::who::Who);
JSON_READERS(std::optional<sevo_core::who::Who>);
JSON_READERS(std::vector<sevo_core::who::Who>);
JSON_READERS(sevo_app::net::Person);
JSON_READERS(std::vector<sevo_app::net::Person>);
JSON_READERS(sevo_app::net::Card);
