// Spaces, meeting occurrences and the user's preferences and settings.
#include "records.hpp"

// The optional fields of a space take none also when the array form stops
// before them; only "id", "name" and "kind" must be there.
template <> struct jsonkit::Record<sevo_app::net::Space> {
    using T = sevo_app::net::Space;
    static constexpr std::string_view name = "Space";
    // These functions give the values for absent fields. They must stand above fields, because the
    // initializer of a static member sees only what the class has declared before it.
    static bool yes() { return true; }
    static std::string anyone() { return "anyone"; }
    static std::string normal() { return "normal"; }
    // In the array form a field is found by its position, so new fields belong at the end. "kind"
    // comes fourth, after the optional "with", so the shortest array that reads has four elements.
    // Leaving out "may_start", "replies", "bots" or "may_reply" means yes, not the false of a
    // plain bool; an absent "posting" means "anyone". The key "private" maps to is_private because
    // private is a C++ keyword.
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("id", &T::id), jsonkit::required("name", &T::name),
        jsonkit::defaulted("with", &T::with), jsonkit::required("kind", &T::kind),
        jsonkit::defaulted("private", &T::is_private), jsonkit::defaulted("team", &T::team),
        jsonkit::defaulted("general", &T::general), jsonkit::defaulted("posting", &T::posting, &anyone),
        jsonkit::defaulted("may_start", &T::may_start, &yes),
        jsonkit::defaulted("loudness", &T::loudness, &normal), jsonkit::defaulted("members", &T::members),
        jsonkit::defaulted("archived", &T::archived), jsonkit::defaulted("picture", &T::picture),
        jsonkit::defaulted("named", &T::named), jsonkit::defaulted("pinned", &T::pinned),
        jsonkit::defaulted("hidden", &T::hidden), jsonkit::defaulted("topic", &T::topic),
        jsonkit::defaulted("moderated", &T::moderated), jsonkit::defaulted("replies", &T::replies, &yes),
        jsonkit::defaulted("bots", &T::bots, &yes), jsonkit::defaulted("may_reply", &T::may_reply, &yes),
        jsonkit::defaulted("last", &T::last));
};

template <> struct jsonkit::Record<sevo_app::net::Occurrence> {
    using T = sevo_app::net::Occurrence;
    static constexpr std::string_view name = "Occurrence";
    // The series_ fields tell of the whole series and may be absent, while "title", "start" and
    // "end" belong to this occurrence and must be sent. A reader should not expect series values
    // on a meeting that does not repeat. "space", "space_name" and "thread" may be absent as well.
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("meeting", &T::meeting), jsonkit::defaulted("occurrence", &T::occurrence),
        jsonkit::defaulted("series_title", &T::series_title),
        jsonkit::defaulted("series_body", &T::series_body),
        jsonkit::defaulted("series_start", &T::series_start),
        jsonkit::defaulted("series_end", &T::series_end), jsonkit::required("title", &T::title),
        jsonkit::defaulted("body", &T::body), jsonkit::required("start", &T::start),
        jsonkit::required("end", &T::end), jsonkit::defaulted("all_day", &T::all_day),
        jsonkit::required("repeat", &T::repeat), jsonkit::required("organizer", &T::organizer),
        jsonkit::required("mine", &T::mine), jsonkit::required("answer", &T::answer),
        jsonkit::required("tally", &T::tally), jsonkit::defaulted("invitees", &T::invitees),
        jsonkit::defaulted("space", &T::space), jsonkit::defaulted("space_name", &T::space_name),
        jsonkit::defaulted("thread", &T::thread), jsonkit::required("online", &T::online),
        jsonkit::required("cancelled", &T::cancelled), jsonkit::defaulted("link", &T::link));
};

template <> struct jsonkit::Enum<sevo_app::net::Delivery> {
    // The position in this list is what links a text to its enumerator, so the order must follow
    // the declaration of Delivery: "banner" is the first, "off" the last.
    static constexpr std::array<std::string_view, 3> names{"banner", "feed", "off"};
};
template <> struct jsonkit::Record<sevo_app::net::Prefs> {
    using T = sevo_app::net::Prefs;
    static constexpr std::string_view name = "Prefs";
    // There are no partial preferences: all five kinds must be given, although Settings below lets
    // its own fields be absent.
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("mentions", &T::mentions), jsonkit::required("replies", &T::replies),
        jsonkit::required("reactions", &T::reactions), jsonkit::required("chat", &T::chat),
        jsonkit::required("calls", &T::calls));
};

template <> struct jsonkit::Record<sevo_app::net::Ooo> {
    using T = sevo_app::net::Ooo;
    static constexpr std::string_view name = "Ooo";
    static constexpr auto fields =
        std::make_tuple(jsonkit::required("from", &T::from), jsonkit::required("to", &T::to),
                        jsonkit::defaulted("note", &T::note));
};
template <> struct jsonkit::Record<sevo_app::net::AppSlot> {
    using T = sevo_app::net::AppSlot;
    static constexpr std::string_view name = "AppSlot";
    // "pinned" must be sent for both states, as leaving it out does not mean false here.
    static constexpr auto fields =
        std::make_tuple(jsonkit::required("key", &T::key), jsonkit::required("pinned", &T::pinned));
};
template <> struct jsonkit::Record<sevo_app::net::Settings> {
    using T = sevo_app::net::Settings;
    static constexpr std::string_view name = "Settings";
    // Used by "receipts", "preview" and "in_calls", which are on unless the server says otherwise.
    // "sound" has no such function and takes the plain default.
    static bool yes() { return true; }
    // A set of days kept as bits: 31 is 1 + 2 + 4 + 8 + 16, the five lowest bits, one for each
    // weekday.
    static std::int64_t weekdays() { return 31; }
    // Minutes since midnight: 8 * 60 = 480.
    static std::int64_t eight() { return 480; }
    // Counted the same way, 17 * 60 = 1020, so the working day by default lasts 1020 - 480 = 540
    // minutes, or nine hours.
    static std::int64_t five_pm() { return 1020; }
    // Every field has its value for absence; "status" alone reads as the
    // empty text, not as the "available" of a default-constructed value.
    static constexpr auto fields = std::make_tuple(
        jsonkit::defaulted("status", &T::status), jsonkit::defaulted("status_until", &T::status_until),
        jsonkit::defaulted("note", &T::note), jsonkit::defaulted("note_until", &T::note_until),
        jsonkit::defaulted("notify", &T::notify), jsonkit::defaulted("receipts", &T::receipts, &yes),
        jsonkit::defaulted("sound", &T::sound), jsonkit::defaulted("preview", &T::preview, &yes),
        jsonkit::defaulted("in_calls", &T::in_calls, &yes), jsonkit::defaulted("priority", &T::priority),
        jsonkit::defaulted("work_days", &T::work_days, &weekdays),
        jsonkit::defaulted("work_from", &T::work_from, &eight),
        jsonkit::defaulted("work_to", &T::work_to, &five_pm), jsonkit::defaulted("ooo", &T::ooo),
        jsonkit::defaulted("apps", &T::apps));
};

JSON_READERS(sevo_app::net::Space);
JSON_READERS(std::vector<sevo_app::net::Space>);
JSON_READERS(sevo_app::net::Occurrence);
JSON_READERS(std::vector<sevo_app::net::Occurrence>);
JSON_READERS(sevo_app::net::Delivery);
JSON_READERS(sevo_app::net::Prefs);
JSON_READERS(sevo_app::net::Ooo);
// Lets a missing out-of-office entry be told from one that is there.
JSON_READERS(std::optional<sevo_app::net::Ooo>);
JSON_READERS(sevo_app::net::AppSlot);
JSON_READERS(std::vector<sevo_app::net::AppSlot>);
JSON_READERS(sevo_app::net::Settings);
