// Spaces, meeting occurrences and the user's preferences and settings.
#include "records.hpp"

// The optional fields of a space take none also when the array form stops
// before them; only "id", "name" and "kind" must be there.
template <> struct json::Record<sevo_app::net::Space> {
    using T = sevo_app::net::Space;
    static constexpr std::string_view name = "Space";
    static bool yes() { return true; }
    static std::string anyone() { return "anyone"; }
    static std::string normal() { return "normal"; }
    static constexpr auto fields = std::make_tuple(
        json::required("id", &T::id), json::required("name", &T::name),
        json::defaulted("with", &T::with), json::required("kind", &T::kind),
        json::defaulted("private", &T::is_private), json::defaulted("team", &T::team),
        json::defaulted("general", &T::general), json::defaulted("posting", &T::posting, &anyone),
        json::defaulted("may_start", &T::may_start, &yes),
        json::defaulted("loudness", &T::loudness, &normal), json::defaulted("members", &T::members),
        json::defaulted("archived", &T::archived), json::defaulted("picture", &T::picture),
        json::defaulted("named", &T::named), json::defaulted("pinned", &T::pinned),
        json::defaulted("hidden", &T::hidden), json::defaulted("topic", &T::topic),
        json::defaulted("moderated", &T::moderated), json::defaulted("replies", &T::replies, &yes),
        json::defaulted("bots", &T::bots, &yes), json::defaulted("may_reply", &T::may_reply, &yes),
        json::defaulted("last", &T::last));
};

template <> struct json::Record<sevo_app::net::Occurrence> {
    using T = sevo_app::net::Occurrence;
    static constexpr std::string_view name = "Occurrence";
    static constexpr auto fields = std::make_tuple(
        json::required("meeting", &T::meeting), json::defaulted("occurrence", &T::occurrence),
        json::defaulted("series_title", &T::series_title),
        json::defaulted("series_body", &T::series_body),
        json::defaulted("series_start", &T::series_start),
        json::defaulted("series_end", &T::series_end), json::required("title", &T::title),
        json::defaulted("body", &T::body), json::required("start", &T::start),
        json::required("end", &T::end), json::defaulted("all_day", &T::all_day),
        json::required("repeat", &T::repeat), json::required("organizer", &T::organizer),
        json::required("mine", &T::mine), json::required("answer", &T::answer),
        json::required("tally", &T::tally), json::defaulted("invitees", &T::invitees),
        json::defaulted("space", &T::space), json::defaulted("space_name", &T::space_name),
        json::defaulted("thread", &T::thread), json::required("online", &T::online),
        json::required("cancelled", &T::cancelled), json::defaulted("link", &T::link));
};

template <> struct json::Enum<sevo_app::net::Delivery> {
    static constexpr std::array<std::string_view, 3> names{"banner", "feed", "off"};
};
template <> struct json::Record<sevo_app::net::Prefs> {
    using T = sevo_app::net::Prefs;
    static constexpr std::string_view name = "Prefs";
    static constexpr auto fields = std::make_tuple(
        json::required("mentions", &T::mentions), json::required("replies", &T::replies),
        json::required("reactions", &T::reactions), json::required("chat", &T::chat),
        json::required("calls", &T::calls));
};

template <> struct json::Record<sevo_app::net::Ooo> {
    using T = sevo_app::net::Ooo;
    static constexpr std::string_view name = "Ooo";
    static constexpr auto fields =
        std::make_tuple(json::required("from", &T::from), json::required("to", &T::to),
                        json::defaulted("note", &T::note));
};
template <> struct json::Record<sevo_app::net::AppSlot> {
    using T = sevo_app::net::AppSlot;
    static constexpr std::string_view name = "AppSlot";
    static constexpr auto fields =
        std::make_tuple(json::required("key", &T::key), json::required("pinned", &T::pinned));
};
template <> struct json::Record<sevo_app::net::Settings> {
    using T = sevo_app::net::Settings;
    static constexpr std::string_view name = "Settings";
    static bool yes() { return true; }
    static std::int64_t weekdays() { return 31; }
    static std::int64_t eight() { return 480; }
    static std::int64_t five_pm() { return 1020; }
    // Every field has its value for absence; "status" alone reads as the
    // empty text, not as the "available" of a default-constructed value.
    static constexpr auto fields = std::make_tuple(
        json::defaulted("status", &T::status), json::defaulted("status_until", &T::status_until),
        json::defaulted("note", &T::note), json::defaulted("note_until", &T::note_until),
        json::defaulted("notify", &T::notify), json::defaulted("receipts", &T::receipts, &yes),
        json::defaulted("sound", &T::sound), json::defaulted("preview", &T::preview, &yes),
        json::defaulted("in_calls", &T::in_calls, &yes), json::defaulted("priority", &T::priority),
        json::defaulted("work_days", &T::work_days, &weekdays),
        json::defaulted("work_from", &T::work_from, &eight),
        json::defaulted("work_to", &T::work_to, &five_pm), json::defaulted("ooo", &T::ooo),
        json::defaulted("apps", &T::apps));
};

JSON_READERS(sevo_app::net::Space);
JSON_READERS(std::vector<sevo_app::net::Space>);
JSON_READERS(sevo_app::net::Occurrence);
JSON_READERS(std::vector<sevo_app::net::Occurrence>);
JSON_READERS(sevo_app::net::Delivery);
JSON_READERS(sevo_app::net::Prefs);
JSON_READERS(sevo_app::net::Ooo);
JSON_READERS(std::optional<sevo_app::net::Ooo>);
JSON_READERS(sevo_app::net::AppSlot);
JSON_READERS(std::vector<sevo_app::net::AppSlot>);
JSON_READERS(sevo_app::net::Settings);
