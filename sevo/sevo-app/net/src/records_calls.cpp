// Calls, polls, games and meetings as cards.
#include "records.hpp"

// --- calls, polls, games, meetings ----------------------------------------------------------

template <> struct json::Record<sevo_app::net::Call> {
    using T = sevo_app::net::Call;
    static constexpr std::string_view name = "Call";
    static constexpr auto fields =
        std::make_tuple(json::defaulted("id", &T::id), json::defaulted("kind", &T::kind),
                        json::required("url", &T::url));
};
template <> struct json::Record<sevo_app::net::CallTile> {
    using T = sevo_app::net::CallTile;
    static constexpr std::string_view name = "CallTile";
    static constexpr auto fields = std::make_tuple(
        json::required("id", &T::id), json::required("kind", &T::kind),
        json::required("state", &T::state), json::required("started_by", &T::started_by),
        json::required("started_at", &T::started_at), json::defaulted("ended_at", &T::ended_at),
        json::defaulted("here", &T::here), json::defaulted("joined", &T::joined),
        json::defaulted("url", &T::url));
};
template <> struct json::Record<sevo_app::net::Last> {
    using T = sevo_app::net::Last;
    static constexpr std::string_view name = "Last";
    static constexpr auto fields =
        std::make_tuple(json::required("id", &T::id), json::required("author", &T::author),
                        json::required("text", &T::text), json::required("at", &T::at),
                        json::defaulted("call", &T::call));
};
template <> struct json::Record<sevo_app::net::PollOption> {
    using T = sevo_app::net::PollOption;
    static constexpr std::string_view name = "PollOption";
    static constexpr auto fields =
        std::make_tuple(json::required("text", &T::text), json::required("count", &T::count),
                        json::defaulted("who", &T::who));
};
template <> struct json::Record<sevo_app::net::PollCard> {
    using T = sevo_app::net::PollCard;
    static constexpr std::string_view name = "PollCard";
    static constexpr auto fields = std::make_tuple(
        json::required("id", &T::id), json::required("question", &T::question),
        json::defaulted("multiple", &T::multiple), json::defaulted("closed", &T::closed),
        json::required("author", &T::author), json::defaulted("may_close", &T::may_close),
        json::required("options", &T::options), json::defaulted("voters", &T::voters),
        json::defaulted("chosen", &T::chosen));
};
template <> struct json::Record<sevo_app::net::GameCard> {
    using T = sevo_app::net::GameCard;
    static constexpr std::string_view name = "GameCard";
    static constexpr auto fields =
        std::make_tuple(json::required("id", &T::id), json::required("kind", &T::kind),
                        json::required("title", &T::title), json::required("status", &T::status),
                        json::required("host", &T::host), json::required("guest", &T::guest),
                        json::optional("seat", &T::seat));
};
template <> struct json::Record<sevo_app::net::IceServer> {
    using T = sevo_app::net::IceServer;
    static constexpr std::string_view name = "IceServer";
    static constexpr auto fields =
        std::make_tuple(json::required("urls", &T::urls), json::optional("username", &T::username),
                        json::optional("credential", &T::credential));
};
template <> struct json::Record<sevo_app::net::Tally> {
    using T = sevo_app::net::Tally;
    static constexpr std::string_view name = "Tally";
    static constexpr auto fields = std::make_tuple(
        json::required("accepted", &T::accepted), json::required("tentative", &T::tentative),
        json::required("declined", &T::declined), json::required("none", &T::none));
};
template <> struct json::Record<sevo_app::net::MeetingCard> {
    using T = sevo_app::net::MeetingCard;
    static constexpr std::string_view name = "MeetingCard";
    static constexpr auto fields = std::make_tuple(
        json::required("id", &T::id), json::required("title", &T::title),
        json::required("start", &T::start), json::required("end", &T::end),
        json::defaulted("all_day", &T::all_day), json::required("repeat", &T::repeat),
        json::required("online", &T::online), json::required("cancelled", &T::cancelled),
        json::required("organizer", &T::organizer), json::required("mine", &T::mine),
        json::required("answer", &T::answer), json::required("tally", &T::tally));
};
template <> struct json::Record<sevo_app::net::Invitee> {
    using T = sevo_app::net::Invitee;
    static constexpr std::string_view name = "Invitee";
    static constexpr auto fields =
        std::make_tuple(json::defaulted("id", &T::id), json::defaulted("name", &T::name),
                        json::defaulted("email", &T::email), json::required("answer", &T::answer));
};

JSON_READERS(sevo_app::net::Call);
JSON_READERS(std::optional<sevo_app::net::Call>);
JSON_READERS(sevo_app::net::CallTile);
JSON_READERS(std::optional<sevo_app::net::CallTile>);
JSON_READERS(sevo_app::net::Last);
JSON_READERS(std::optional<sevo_app::net::Last>);
JSON_READERS(sevo_app::net::PollOption);
JSON_READERS(std::vector<sevo_app::net::PollOption>);
JSON_READERS(sevo_app::net::PollCard);
JSON_READERS(std::optional<sevo_app::net::PollCard>);
JSON_READERS(sevo_app::net::GameCard);
JSON_READERS(std::optional<sevo_app::net::GameCard>);
JSON_READERS(sevo_app::net::IceServer);
JSON_READERS(std::vector<sevo_app::net::IceServer>);
JSON_READERS(sevo_app::net::Tally);
JSON_READERS(sevo_app::net::MeetingCard);
JSON_READERS(std::optional<sevo_app::net::MeetingCard>);
JSON_READERS(sevo_app::net::Invitee);
JSON_READERS(std::vector<sevo_app::net::Invitee>);
