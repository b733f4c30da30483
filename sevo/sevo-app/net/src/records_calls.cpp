// Calls, polls, games and meetings as cards.
#include "records.hpp"

// --- calls, polls, games, meetings ----------------------------------------------------------

template <> struct jsonkit::Record<sevo_app::net::Call> {
    using T = sevo_app::net::Call;
    static constexpr std::string_view name = "Call";
    // Only url is required, though it comes third in the array form, behind the two keys that may
    // be missing.
    static constexpr auto fields =
        std::make_tuple(jsonkit::defaulted("id", &T::id), jsonkit::defaulted("kind", &T::kind),
                        jsonkit::required("url", &T::url));
};
template <> struct jsonkit::Record<sevo_app::net::CallTile> {
    using T = sevo_app::net::CallTile;
    static constexpr std::string_view name = "CallTile";
    // The reverse of Call: here id and kind are required and url may be missing. The keys a tile
    // may lack, ended_at, here, joined and url, stand together at the end, places 5 to 8 of the
    // array form counted from 0.
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("id", &T::id), jsonkit::required("kind", &T::kind),
        jsonkit::required("state", &T::state), jsonkit::required("started_by", &T::started_by),
        jsonkit::required("started_at", &T::started_at), jsonkit::defaulted("ended_at", &T::ended_at),
        jsonkit::defaulted("here", &T::here), jsonkit::defaulted("joined", &T::joined),
        jsonkit::defaulted("url", &T::url));
};
template <> struct jsonkit::Record<sevo_app::net::Last> {
    using T = sevo_app::net::Last;
    static constexpr std::string_view name = "Last";
    // call may be left out, but text may not, even when call is given.
    static constexpr auto fields =
        std::make_tuple(jsonkit::required("id", &T::id), jsonkit::required("author", &T::author),
                        jsonkit::required("text", &T::text), jsonkit::required("at", &T::at),
                        jsonkit::defaulted("call", &T::call));
};
template <> struct jsonkit::Record<sevo_app::net::PollOption> {
    using T = sevo_app::net::PollOption;
    static constexpr std::string_view name = "PollOption";
    // count is read from its own key and not worked out from who, so an option may say count 4 and
    // leave who out. Code that needs the number should take count, not the length of who.
    static constexpr auto fields =
        std::make_tuple(jsonkit::required("text", &T::text), jsonkit::required("count", &T::count),
                        jsonkit::defaulted("who", &T::who));
};
template <> struct jsonkit::Record<sevo_app::net::PollCard> {
    using T = sevo_app::net::PollCard;
    static constexpr std::string_view name = "PollCard";
    // The flags multiple, closed and may_close may be left out, and so may voters and chosen.
    // options may not: a poll without that key is refused as a whole.
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("id", &T::id), jsonkit::required("question", &T::question),
        jsonkit::defaulted("multiple", &T::multiple), jsonkit::defaulted("closed", &T::closed),
        jsonkit::required("author", &T::author), jsonkit::defaulted("may_close", &T::may_close),
        jsonkit::required("options", &T::options), jsonkit::defaulted("voters", &T::voters),
        jsonkit::defaulted("chosen", &T::chosen));
};
template <> struct jsonkit::Record<sevo_app::net::GameCard> {
    using T = sevo_app::net::GameCard;
    static constexpr std::string_view name = "GameCard";
    // seat is the only key that may be missing; host and guest must both be sent, whatever the
    // status.
    static constexpr auto fields =
        std::make_tuple(jsonkit::required("id", &T::id), jsonkit::required("kind", &T::kind),
                        jsonkit::required("title", &T::title), jsonkit::required("status", &T::status),
                        jsonkit::required("host", &T::host), jsonkit::required("guest", &T::guest),
                        jsonkit::defaulted("seat", &T::seat));
};
template <> struct jsonkit::Record<sevo_app::net::IceServer> {
    using T = sevo_app::net::IceServer;
    static constexpr std::string_view name = "IceServer";
    // username and credential are the only entries in this file described as optional and not as
    // defaulted. Each is described by itself, so one can be read without the other.
    static constexpr auto fields =
        std::make_tuple(jsonkit::required("urls", &T::urls), jsonkit::optional("username", &T::username),
                        jsonkit::optional("credential", &T::credential));
};
template <> struct jsonkit::Record<sevo_app::net::Tally> {
    using T = sevo_app::net::Tally;
    static constexpr std::string_view name = "Tally";
    // All four are required, so an answer that nobody gave still has to be sent. The array form 3,
    // 1, 0, 2 means accepted 3, tentative 1, declined 0 and none 2; a changed order here would
    // count people under the wrong answer.
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("accepted", &T::accepted), jsonkit::required("tentative", &T::tentative),
        jsonkit::required("declined", &T::declined), jsonkit::required("none", &T::none));
};
template <> struct jsonkit::Record<sevo_app::net::MeetingCard> {
    using T = sevo_app::net::MeetingCard;
    static constexpr std::string_view name = "MeetingCard";
    // all_day is the only key that may be missing. cancelled is required here but defaulted in the
    // calendar's Meeting record, so a description cannot be copied from one to the other without a
    // look at each rule.
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("id", &T::id), jsonkit::required("title", &T::title),
        jsonkit::required("start", &T::start), jsonkit::required("end", &T::end),
        jsonkit::defaulted("all_day", &T::all_day), jsonkit::required("repeat", &T::repeat),
        jsonkit::required("online", &T::online), jsonkit::required("cancelled", &T::cancelled),
        jsonkit::required("organizer", &T::organizer), jsonkit::required("mine", &T::mine),
        jsonkit::required("answer", &T::answer), jsonkit::required("tally", &T::tally));
};
template <> struct jsonkit::Record<sevo_app::net::Invitee> {
    using T = sevo_app::net::Invitee;
    static constexpr std::string_view name = "Invitee";
    // answer is the one required key. An invitee may come with any mix of id, name and email, or
    // with none of them, so code that shows one cannot count on a particular one being filled.
    static constexpr auto fields =
        std::make_tuple(jsonkit::defaulted("id", &T::id), jsonkit::defaulted("name", &T::name),
                        jsonkit::defaulted("email", &T::email), jsonkit::required("answer", &T::answer));
};

// The std::optional lines serve places that may hold no such card, the std::vector lines serve
// lists. PollOption, IceServer and Invitee are built as lists, Tally as a single record only. A
// new record needs its description above this block.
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
