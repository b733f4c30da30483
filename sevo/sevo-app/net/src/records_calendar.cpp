// The calendar agenda and its guests, busy times, booking kinds, the
// weather, the activity feed and the call history.
#include "records.hpp"

template <> struct json::Record<sevo_app::net::Guest> {
    using T = sevo_app::net::Guest;
    static constexpr std::string_view name = "Guest";
    static constexpr auto fields =
        std::make_tuple(json::required("email", &T::email), json::defaulted("name", &T::name),
                        json::defaulted("partstat", &T::partstat));
};

template <> struct json::Record<sevo_app::net::Meeting> {
    using T = sevo_app::net::Meeting;
    static constexpr std::string_view name = "Meeting";
    static constexpr auto fields = std::make_tuple(
        json::required("id", &T::id), json::required("title", &T::title),
        json::required("with", &T::with), json::defaulted("email", &T::email),
        json::defaulted("slug", &T::slug), json::required("start", &T::start),
        json::required("end", &T::end), json::defaulted("place_kind", &T::place_kind),
        json::defaulted("place", &T::place), json::defaulted("is_call", &T::is_call),
        json::defaulted("cancelled", &T::cancelled), json::defaulted("staff", &T::staff),
        json::defaulted("attendees", &T::attendees));
};

template <> struct json::Record<sevo_app::net::Span> {
    using T = sevo_app::net::Span;
    static constexpr std::string_view name = "Span";
    static constexpr auto fields =
        std::make_tuple(json::required("start", &T::start), json::required("end", &T::end));
};

template <> struct json::Record<sevo_app::net::Kind> {
    using T = sevo_app::net::Kind;
    static constexpr std::string_view name = "Kind";
    static constexpr auto fields =
        std::make_tuple(json::required("slug", &T::slug), json::required("name", &T::name),
                        json::required("minutes", &T::minutes));
};

template <> struct json::Record<sevo_app::net::SkyDay> {
    using T = sevo_app::net::SkyDay;
    static constexpr std::string_view name = "SkyDay";
    static constexpr auto fields =
        std::make_tuple(json::required("day", &T::day), json::required("what", &T::what),
                        json::required("high", &T::high), json::required("low", &T::low));
};

template <> struct json::Record<sevo_app::net::Sky> {
    using T = sevo_app::net::Sky;
    static constexpr std::string_view name = "Sky";
    static constexpr auto fields =
        std::make_tuple(json::required("temp", &T::temp), json::defaulted("days", &T::days));
};

template <> struct json::Record<sevo_app::net::Agenda> {
    using T = sevo_app::net::Agenda;
    static constexpr std::string_view name = "Agenda";
    static constexpr auto fields =
        std::make_tuple(json::required("state", &T::state), json::defaulted("meetings", &T::meetings),
                        json::defaulted("where", &T::where), json::defaulted("why", &T::why));
};

template <> struct json::Record<sevo_app::net::BusyOf> {
    using T = sevo_app::net::BusyOf;
    static constexpr std::string_view name = "BusyOf";
    static constexpr auto fields =
        std::make_tuple(json::required("id", &T::id), json::required("busy", &T::busy));
};

template <> struct json::Record<sevo_app::net::Activity> {
    using T = sevo_app::net::Activity;
    static constexpr std::string_view name = "Activity";
    static constexpr auto fields =
        std::make_tuple(json::required("unread", &T::unread), json::required("items", &T::items));
};

template <> struct json::Record<sevo_app::net::CallRecord> {
    using T = sevo_app::net::CallRecord;
    static constexpr std::string_view name = "CallRecord";
    static constexpr auto fields = std::make_tuple(
        json::required("id", &T::id), json::required("thread", &T::thread),
        json::required("space", &T::space), json::required("space_name", &T::space_name),
        json::defaulted("direct", &T::direct), json::required("kind", &T::kind),
        json::required("direction", &T::direction), json::required("by", &T::by),
        json::required("started_at", &T::started_at), json::required("seconds", &T::seconds),
        json::required("outcome", &T::outcome));
};

JSON_READERS(sevo_app::net::Guest);
JSON_READERS(std::vector<sevo_app::net::Guest>);
JSON_READERS(sevo_app::net::Meeting);
JSON_READERS(std::vector<sevo_app::net::Meeting>);
JSON_READERS(sevo_app::net::Span);
JSON_READERS(std::vector<sevo_app::net::Span>);
JSON_READERS(sevo_app::net::Kind);
JSON_READERS(std::vector<sevo_app::net::Kind>);
JSON_READERS(sevo_app::net::SkyDay);
JSON_READERS(std::vector<sevo_app::net::SkyDay>);
JSON_READERS(sevo_app::net::Sky);
JSON_READERS(sevo_app::net::Agenda);
JSON_READERS(sevo_app::net::BusyOf);
JSON_READERS(std::vector<sevo_app::net::BusyOf>);
JSON_READERS(sevo_app::net::Activity);
JSON_READERS(sevo_app::net::CallRecord);
JSON_READERS(std::vector<sevo_app::net::CallRecord>);
