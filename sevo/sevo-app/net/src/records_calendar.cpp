// The calendar agenda and its guests, busy times, booking kinds, the
// weather, the activity feed and the call history.
#include "records.hpp"

// The strings are the keys on the wire and the member pointers say where each value goes, so
// renaming a member leaves the format alone, while editing a string changes it.
template <> struct jsonkit::Record<sevo_app::net::Guest> {
    using T = sevo_app::net::Guest;
    static constexpr std::string_view name = "Guest";
    // Only email must be there: a guest without name or partstat is still read, one without email
    // is refused.
    static constexpr auto fields =
        std::make_tuple(jsonkit::required("email", &T::email), jsonkit::defaulted("name", &T::name),
                        jsonkit::defaulted("partstat", &T::partstat));
};

template <> struct jsonkit::Record<sevo_app::net::Meeting> {
    using T = sevo_app::net::Meeting;
    static constexpr std::string_view name = "Meeting";
    // The order here is also that of the array form. Counted from 0, id is at 0, with at 2, start
    // at 5 and end at 6; a key put in between would shift all that follow it.
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("id", &T::id), jsonkit::required("title", &T::title),
        jsonkit::required("with", &T::with), jsonkit::defaulted("email", &T::email),
        jsonkit::defaulted("slug", &T::slug), jsonkit::required("start", &T::start),
        jsonkit::required("end", &T::end), jsonkit::defaulted("place_kind", &T::place_kind),
        jsonkit::defaulted("place", &T::place), jsonkit::defaulted("is_call", &T::is_call),
        jsonkit::defaulted("cancelled", &T::cancelled), jsonkit::defaulted("staff", &T::staff),
        jsonkit::defaulted("attendees", &T::attendees));
};

template <> struct jsonkit::Record<sevo_app::net::Span> {
    using T = sevo_app::net::Span;
    static constexpr std::string_view name = "Span";
    // Both ends are required, so half a span is refused and not read as an open one.
    static constexpr auto fields =
        std::make_tuple(jsonkit::required("start", &T::start), jsonkit::required("end", &T::end));
};

template <> struct jsonkit::Record<sevo_app::net::Kind> {
    using T = sevo_app::net::Kind;
    static constexpr std::string_view name = "Kind";
    // In the array form minutes comes third, after slug and name.
    static constexpr auto fields =
        std::make_tuple(jsonkit::required("slug", &T::slug), jsonkit::required("name", &T::name),
                        jsonkit::required("minutes", &T::minutes));
};

template <> struct jsonkit::Record<sevo_app::net::SkyDay> {
    using T = sevo_app::net::SkyDay;
    static constexpr std::string_view name = "SkyDay";
    // high stands before low: a day whose array form ends in 21, 9 has high 21 and low 9. Swapping
    // the two entries would put each number in the other member.
    static constexpr auto fields =
        std::make_tuple(jsonkit::required("day", &T::day), jsonkit::required("what", &T::what),
                        jsonkit::required("high", &T::high), jsonkit::required("low", &T::low));
};

template <> struct jsonkit::Record<sevo_app::net::Sky> {
    using T = sevo_app::net::Sky;
    static constexpr std::string_view name = "Sky";
    // temp is enough on its own; days may be left out.
    static constexpr auto fields =
        std::make_tuple(jsonkit::required("temp", &T::temp), jsonkit::defaulted("days", &T::days));
};

template <> struct jsonkit::Record<sevo_app::net::Agenda> {
    using T = sevo_app::net::Agenda;
    static constexpr std::string_view name = "Agenda";
    // An agenda that carries nothing but state still reads, so code that uses it must be ready for
    // meetings, where and why to hold their defaults.
    static constexpr auto fields =
        std::make_tuple(jsonkit::required("state", &T::state), jsonkit::defaulted("meetings", &T::meetings),
                        jsonkit::defaulted("where", &T::where), jsonkit::defaulted("why", &T::why));
};

template <> struct jsonkit::Record<sevo_app::net::BusyOf> {
    using T = sevo_app::net::BusyOf;
    static constexpr std::string_view name = "BusyOf";
    // busy is required: leaving the key out is an error, not a way of saying that there are no
    // busy times.
    static constexpr auto fields =
        std::make_tuple(jsonkit::required("id", &T::id), jsonkit::required("busy", &T::busy));
};

template <> struct jsonkit::Record<sevo_app::net::Activity> {
    using T = sevo_app::net::Activity;
    static constexpr std::string_view name = "Activity";
    static constexpr auto fields =
        std::make_tuple(jsonkit::required("unread", &T::unread), jsonkit::required("items", &T::items));
};

template <> struct jsonkit::Record<sevo_app::net::CallRecord> {
    using T = sevo_app::net::CallRecord;
    static constexpr std::string_view name = "CallRecord";
    // direct is the only key that may be missing, yet it stands in the middle: it has place 4 of
    // the array form, counted from 0, and kind to outcome have places 5 to 10.
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("id", &T::id), jsonkit::required("thread", &T::thread),
        jsonkit::required("space", &T::space), jsonkit::required("space_name", &T::space_name),
        jsonkit::defaulted("direct", &T::direct), jsonkit::required("kind", &T::kind),
        jsonkit::required("direction", &T::direction), jsonkit::required("by", &T::by),
        jsonkit::required("started_at", &T::started_at), jsonkit::required("seconds", &T::seconds),
        jsonkit::required("outcome", &T::outcome));
};

// These lines stay below the descriptions, because a template specialization has to be declared
// before the first use that would instantiate it. A list of records has a line of its own beside
// the record's.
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
// Sky and Agenda are built as single records only, with no list beside them.
JSON_READERS(sevo_app::net::Sky);
JSON_READERS(sevo_app::net::Agenda);
JSON_READERS(sevo_app::net::BusyOf);
JSON_READERS(std::vector<sevo_app::net::BusyOf>);
JSON_READERS(sevo_app::net::Activity);
JSON_READERS(sevo_app::net::CallRecord);
JSON_READERS(std::vector<sevo_app::net::CallRecord>);
