#pragma once
// The JSON declarations of the server's records: each record once, with its
// keys in declaration order (the order of its array form), presence rules
// and the codecs of fields whose type alone does not say how they are read.
#include <tuple>

#include "core_views/node.hpp"
#include "core_views/show.hpp"
#include "core_views/value.hpp"
#include "sevo_app/net/cards.hpp"
#include "sevo_app/net/live.hpp"
#include "sevo_app/net/msg.hpp"
#include "sevo_app/net/pages.hpp"
#include "sevo_app/net/parts.hpp"
#include "json/record.hpp"

namespace sevo_app::net::records {

// A card value: any JSON value, converted by the card value reader, whose
// refusal text becomes the error.
struct CardValueCodec {
    using V = core_views::value::Value;
    static bool read(::json::Reader& r, V& out);
    static bool read(::json::Tree& t, const ::json::Value& v, V& out);
};

} // namespace sevo_app::net::records

template <>
struct json::Codec<core_views::value::Value> : sevo_app::net::records::CardValueCodec {};

// A boxed card reads like an optional one: null is none.
template <class X> struct json::Codec<sevo_app::net::Box<X>> {
    static bool read(json::Reader& r, sevo_app::net::Box<X>& out) {
        bool is_null = false;
        if (!json::read_null_if_present(r, is_null))
            return false;
        if (is_null) {
            out.reset();
            return true;
        }
        return json::Codec<X>::read(r, out.emplace());
    }
    static bool read(json::Tree& t, const json::Value& v, sevo_app::net::Box<X>& out) {
        if (v.is_null()) {
            out.reset();
            return true;
        }
        return json::Codec<X>::read(t, v, out.emplace());
    }
};

// --- people -------------------------------------------------------------------------------

template <> struct json::Record<sevo_core::who::Who> {
    using T = sevo_core::who::Who;
    static constexpr std::string_view name = "Who";
    static constexpr auto fields =
        std::make_tuple(json::required("id", &T::id), json::required("name", &T::name));
};

// --- message parts --------------------------------------------------------------------------

template <> struct json::Record<sevo_app::net::Reaction> {
    using T = sevo_app::net::Reaction;
    static constexpr std::string_view name = "Reaction";
    static constexpr auto fields = std::make_tuple(
        json::required("emoji", &T::emoji), json::required<json::Usize>("count", &T::count),
        json::required("mine", &T::mine), json::defaulted("who", &T::who));
};
template <> struct json::Record<sevo_app::net::Quote> {
    using T = sevo_app::net::Quote;
    static constexpr std::string_view name = "Quote";
    static constexpr auto fields = std::make_tuple(json::required("author", &T::author),
                                                   json::required("excerpt", &T::excerpt));
};
template <> struct json::Record<sevo_app::net::File> {
    using T = sevo_app::net::File;
    static constexpr std::string_view name = "File";
    static constexpr auto fields =
        std::make_tuple(json::required("id", &T::id), json::required("name", &T::name),
                        json::required("bytes", &T::bytes));
};
template <> struct json::Record<sevo_app::net::Link> {
    using T = sevo_app::net::Link;
    static constexpr std::string_view name = "Link";
    static constexpr auto fields =
        std::make_tuple(json::required("url", &T::url), json::required("title", &T::title),
                        json::required("blurb", &T::blurb), json::required("site", &T::site));
};
template <> struct json::Record<sevo_app::net::Address> {
    using T = sevo_app::net::Address;
    static constexpr std::string_view name = "Address";
    static constexpr auto fields =
        std::make_tuple(json::optional("name", &T::name), json::required("email", &T::email));
};
template <> struct json::Record<sevo_app::net::Attachment> {
    using T = sevo_app::net::Attachment;
    static constexpr std::string_view name = "Attachment";
    static constexpr auto fields =
        std::make_tuple(json::required("blob_id", &T::blob_id), json::optional("name", &T::name),
                        json::required("kind", &T::kind), json::required("size", &T::size),
                        json::optional("cid", &T::cid));
};
template <> struct json::Record<sevo_app::net::Happened> {
    using T = sevo_app::net::Happened;
    static constexpr std::string_view name = "Happened";
    static constexpr auto fields = std::make_tuple(
        json::required("kind", &T::kind), json::required("id", &T::id),
        json::required("at", &T::at), json::required("who", &T::who),
        json::required("thread", &T::thread), json::optional("message", &T::message),
        json::required("space_name", &T::space_name), json::required("title", &T::title),
        json::defaulted("excerpt", &T::excerpt), json::optional("emoji", &T::emoji),
        json::optional("call_kind", &T::call_kind), json::required("unread", &T::unread));
};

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

// --- card nodes -------------------------------------------------------------------------------

template <> struct json::Enum<core_views::node::ChartKind> {
    static constexpr std::array<std::string_view, 2> names{"line", "bar"};
};
template <> struct json::Enum<core_views::node::EffectVerb> {
    static constexpr std::array<std::string_view, 3> names{"create", "change", "remove"};
};
template <> struct json::Enum<core_views::node::InputKind> {
    static constexpr std::array<std::string_view, 4> names{"text", "number", "secret", "multiline"};
};
template <> struct json::Enum<core_views::show::Tone> {
    static constexpr std::array<std::string_view, 6> names{"normal", "done", "attention",
                                                           "alarm",  "busy", "off"};
};

template <> struct json::Record<core_views::node::Series> {
    using T = core_views::node::Series;
    static constexpr std::string_view name = "Series";
    static constexpr bool deny_unknown = true;
    static constexpr auto fields =
        std::make_tuple(json::required("label", &T::label), json::required("data", &T::data));
};

#define SEVO_NODE_CASE(Type, ...)                                                                  \
    template <> struct json::Record<core_views::node::Type> {                                      \
        using T = core_views::node::Type;                                                          \
        static constexpr std::string_view kind = "struct variant";                                 \
        static constexpr std::string_view name = "Node::" #Type;                                   \
        static constexpr bool deny_unknown = true;                                                 \
        static constexpr auto fields = std::make_tuple(__VA_ARGS__);                               \
    }

SEVO_NODE_CASE(Text, json::required("body", &T::body));
SEVO_NODE_CASE(Heading, json::required("text", &T::text),
               json::defaulted(
                   "level", &T::level, +[]() -> std::uint8_t { return 1; }),
               json::optional("tag", &T::tag));
SEVO_NODE_CASE(List, json::required("items", &T::items), json::defaulted("ordered", &T::ordered));
SEVO_NODE_CASE(Table, json::required("columns", &T::columns), json::required("rows", &T::rows));
SEVO_NODE_CASE(Kv, json::required("pairs", &T::pairs));
SEVO_NODE_CASE(Status, json::required("label", &T::label), json::required("state", &T::state));
SEVO_NODE_CASE(Chart, json::required("chart", &T::chart), json::required("series", &T::series));
SEVO_NODE_CASE(Asset, json::required("target", &T::target));
SEVO_NODE_CASE(Effect, json::required("verb", &T::verb), json::required("target", &T::target),
               json::defaulted("what", &T::what), json::defaulted("detail", &T::detail));
SEVO_NODE_CASE(Diff, json::required("before", &T::before), json::required("after", &T::after));
SEVO_NODE_CASE(Approval, json::required("subject", &T::subject),
               json::required("actions", &T::actions));
SEVO_NODE_CASE(Field, json::required("name", &T::name), json::required("label", &T::label),
               json::defaulted("input", &T::input));
SEVO_NODE_CASE(Choice, json::required("name", &T::name), json::required("label", &T::label),
               json::required("options", &T::options));
SEVO_NODE_CASE(Action, json::required("name", &T::name), json::required("label", &T::label),
               json::defaulted("args", &T::args), json::defaulted("danger", &T::danger));
SEVO_NODE_CASE(Progress, json::required("stages", &T::stages));
SEVO_NODE_CASE(Stack, json::required("children", &T::children));
SEVO_NODE_CASE(Details, json::required("summary", &T::summary),
               json::required("children", &T::children), json::defaulted("open", &T::open));
SEVO_NODE_CASE(Columns, json::required("children", &T::children));
#undef SEVO_NODE_CASE

template <> struct json::Union<core_views::node::Node> {
    static constexpr std::string_view name = "Node";
    static constexpr std::string_view tag = "kind";
    static constexpr std::array<std::string_view, 18> names{
        "Text", "Heading",  "List",  "Table",  "Kv",     "Status",   "Chart", "Asset",   "Effect",
        "Diff", "Approval", "Field", "Choice", "Action", "Progress", "Stack", "Details", "Columns"};
};

// --- shown results, prose, facts, screens -------------------------------------------------------

template <> struct json::Record<core_views::show::DiffLine> {
    using T = core_views::show::DiffLine;
    static constexpr std::string_view name = "DiffLine";
    static constexpr auto fields =
        std::make_tuple(json::required("op", &T::op), json::required("text", &T::text));
};
template <> struct json::Record<core_views::show::Fact> {
    using T = core_views::show::Fact;
    static constexpr std::string_view name = "Fact";
    static constexpr bool deny_unknown = true;
    static constexpr auto fields =
        std::make_tuple(json::required("value", &T::value), json::required("read_at", &T::read_at),
                        json::defaulted("tone", &T::tone));
};
template <> struct json::Record<core_views::show::Plot> {
    using T = core_views::show::Plot;
    static constexpr std::string_view name = "Plot";
    static constexpr auto fields =
        std::make_tuple(json::required("xs", &T::xs), json::required("ys", &T::ys));
};
template <> struct json::Record<sevo_app::net::Run> {
    using T = sevo_app::net::Run;
    static constexpr std::string_view name = "Run";
    static constexpr auto fields =
        std::make_tuple(json::required("text", &T::text), json::required("style", &T::style),
                        json::defaulted("href", &T::href));
};

#define SEVO_PROSE_CASE(Type, ...)                                                                 \
    template <> struct json::Record<sevo_app::net::prose::Type> {                                  \
        using T = sevo_app::net::prose::Type;                                                      \
        static constexpr std::string_view kind = "struct variant";                                 \
        static constexpr std::string_view name = "Prose::" #Type;                                  \
        static constexpr auto fields = std::make_tuple(__VA_ARGS__);                               \
    }
SEVO_PROSE_CASE(Paragraph, json::required("runs", &T::runs));
SEVO_PROSE_CASE(Quote, json::required("runs", &T::runs));
SEVO_PROSE_CASE(Item, json::required("marker", &T::marker), json::required("ordered", &T::ordered),
                json::required("runs", &T::runs));
SEVO_PROSE_CASE(Code, json::required("language", &T::language), json::required("text", &T::text));
SEVO_PROSE_CASE(Blank);
#undef SEVO_PROSE_CASE

template <> struct json::Union<sevo_app::net::Prose> {
    static constexpr std::string_view name = "Prose";
    static constexpr std::string_view tag = "block";
    static constexpr std::array<std::string_view, 5> names{"paragraph", "quote", "item", "code",
                                                           "blank"};
};

template <> struct json::Record<sevo_app::net::shown::Node> {
    using T = sevo_app::net::shown::Node;
    static constexpr std::string_view kind = "struct variant";
    static constexpr std::string_view name = "Shown::Node";
    static constexpr auto fields = std::make_tuple(
        json::required("id", &T::id), json::required("node", &T::node),
        json::defaulted("children", &T::children), json::defaulted("prose", &T::prose),
        json::defaulted("diff", &T::diff), json::defaulted("plot", &T::plot));
};
template <> struct json::Record<sevo_app::net::shown::Pending> {
    using T = sevo_app::net::shown::Pending;
    static constexpr std::string_view kind = "struct variant";
    static constexpr std::string_view name = "Shown::Pending";
    static constexpr auto fields = std::make_tuple(json::required("id", &T::id));
};
template <> struct json::Record<sevo_app::net::shown::Rejected> {
    using T = sevo_app::net::shown::Rejected;
    static constexpr std::string_view kind = "struct variant";
    static constexpr std::string_view name = "Shown::Rejected";
    static constexpr auto fields =
        std::make_tuple(json::required("id", &T::id), json::required("reason", &T::reason));
};
template <> struct json::Union<sevo_app::net::Shown> {
    static constexpr std::string_view name = "Shown";
    static constexpr std::string_view tag = "shown";
    static constexpr std::array<std::string_view, 3> names{"node", "pending", "rejected"};
    static auto& get(sevo_app::net::Shown& s) { return s.v; }
};
template <> struct json::Record<sevo_app::net::Screen> {
    using T = sevo_app::net::Screen;
    static constexpr std::string_view name = "Screen";
    static constexpr auto fields =
        std::make_tuple(json::required("root", &T::root), json::required("facts", &T::facts),
                        json::defaulted("problems", &T::problems));
};

// --- messages ---------------------------------------------------------------------------------

template <> struct json::Record<sevo_app::net::Msg> {
    using T = sevo_app::net::Msg;
    static constexpr std::string_view name = "Msg";
    static constexpr auto fields = std::make_tuple(
        json::required("id", &T::id), json::required("author", &T::author),
        json::required("body", &T::body), json::required("at", &T::at),
        json::optional("edited_at", &T::edited_at), json::required("deleted", &T::deleted),
        json::defaulted("reactions", &T::reactions), json::defaulted("reply_to", &T::reply_to),
        json::defaulted("pinned_by", &T::pinned_by), json::defaulted("files", &T::files),
        json::defaulted("saved", &T::saved), json::defaulted("mentions_me", &T::mentions_me),
        json::defaulted("links", &T::links), json::defaulted("announced", &T::announced),
        json::defaulted("screen", &T::screen), json::defaulted("call", &T::call),
        json::defaulted("thread", &T::thread), json::defaulted("replies", &T::replies),
        json::defaulted("repliers", &T::repliers), json::defaulted("unread", &T::unread),
        json::defaulted("title", &T::title), json::defaulted("titled", &T::titled),
        json::defaulted("tail", &T::tail), json::defaulted("priority", &T::priority),
        json::defaulted("seen", &T::seen), json::defaulted("meeting", &T::meeting),
        json::defaulted("game", &T::game), json::defaulted("poll", &T::poll));
};

// --- pages, spaces, meetings, people ------------------------------------------------------------

template <> struct json::Record<sevo_app::net::Conversation> {
    using T = sevo_app::net::Conversation;
    static constexpr std::string_view name = "Conversation";
    static constexpr auto fields = std::make_tuple(
        json::defaulted("more", &T::more), json::required("id", &T::id),
        json::required("title", &T::title), json::required("state", &T::state),
        json::optional("waiting_on", &T::waiting_on), json::required("space", &T::space),
        json::required("space_name", &T::space_name), json::required("domain", &T::domain),
        json::required("domain_name", &T::domain_name), json::required("people", &T::people),
        json::defaulted("read_by", &T::read_by), json::defaulted("unread_by", &T::unread_by),
        json::defaulted("first_unread", &T::first_unread), json::defaulted("topic", &T::topic),
        json::defaulted("draft", &T::draft), json::defaulted("call", &T::call),
        json::required("messages", &T::messages));
};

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

template <> struct json::Record<sevo_app::net::Chat> {
    using T = sevo_app::net::Chat;
    static constexpr std::string_view name = "Chat";
    static constexpr auto fields = std::make_tuple(
        json::required("space", &T::space), json::defaulted("more", &T::more),
        json::defaulted("seen_by", &T::seen_by), json::defaulted("thread", &T::thread),
        json::defaulted("draft", &T::draft), json::required("messages", &T::messages));
};
template <> struct json::Record<sevo_app::net::FeedItem> {
    using T = sevo_app::net::FeedItem;
    static constexpr std::string_view name = "FeedItem";
    static constexpr auto fields = std::make_tuple(
        json::required("thread", &T::thread), json::defaulted("title", &T::title),
        json::defaulted("titled", &T::titled), json::defaulted("tail", &T::tail),
        json::required("replies", &T::replies), json::defaulted("repliers", &T::repliers),
        json::defaulted("unread", &T::unread), json::defaulted("draft", &T::draft),
        json::required("head", &T::head));
};
template <> struct json::Record<sevo_app::net::Feed> {
    using T = sevo_app::net::Feed;
    static constexpr std::string_view name = "Feed";
    static constexpr auto fields =
        std::make_tuple(json::required("space", &T::space), json::required("name", &T::name),
                        json::defaulted("topic", &T::topic), json::defaulted("more", &T::more),
                        json::required("items", &T::items));
};
template <> struct json::Record<sevo_app::net::Version> {
    using T = sevo_app::net::Version;
    static constexpr std::string_view name = "Version";
    static constexpr auto fields =
        std::make_tuple(json::required("body", &T::body), json::required("at", &T::at));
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

// --- realtime events ----------------------------------------------------------------------------

template <> struct json::Enum<sevo_app::net::NotifyMode> {
    static constexpr std::array<std::string_view, 3> names{"interrupt", "quietly", "nothing"};
};

namespace sevo_app::net::records {
inline NotifyMode nothing() {
    return NotifyMode::Nothing;
}
} // namespace sevo_app::net::records

#define SEVO_LIVE_CASE(Type, ...)                                                                  \
    template <> struct json::Record<sevo_app::net::live::Type> {                                   \
        using T = sevo_app::net::live::Type;                                                       \
        static constexpr std::string_view kind = "struct variant";                                 \
        static constexpr std::string_view name = "Live::" #Type;                                   \
        static constexpr auto fields = std::make_tuple(__VA_ARGS__);                               \
    }
SEVO_LIVE_CASE(Message, json::required("thread", &T::thread), json::required("id", &T::id),
               json::required("author", &T::author), json::defaulted("mentions", &T::mentions),
               json::required("body", &T::body), json::required("at", &T::at),
               json::defaulted("files", &T::files), json::defaulted("screen", &T::screen),
               json::defaulted("notify", &T::notify, &sevo_app::net::records::nothing));
SEVO_LIVE_CASE(ThreadState, json::required("thread", &T::thread),
               json::required("state", &T::state), json::optional("who", &T::who));
SEVO_LIVE_CASE(Presence, json::required("who", &T::who), json::required("online", &T::online));
SEVO_LIVE_CASE(Typing, json::required("thread", &T::thread), json::required("who", &T::who));
SEVO_LIVE_CASE(MessageEdited, json::required("id", &T::id), json::required("body", &T::body),
               json::required("edited_at", &T::edited_at));
SEVO_LIVE_CASE(MessageDeleted, json::required("id", &T::id));
SEVO_LIVE_CASE(ViewChanged, json::required("id", &T::id), json::required("screen", &T::screen));
SEVO_LIVE_CASE(Reacted, json::required("message", &T::message), json::required("emoji", &T::emoji),
               json::required("who", &T::who), json::required("on", &T::on),
               json::defaulted("notify", &T::notify, &sevo_app::net::records::nothing));
SEVO_LIVE_CASE(SpacesChanged);
SEVO_LIVE_CASE(Pinned, json::required("message", &T::message), json::optional("who", &T::who));
SEVO_LIVE_CASE(StatusChanged, json::required("who", &T::who), json::required("status", &T::status),
               json::defaulted("note", &T::note), json::defaulted("ooo", &T::ooo));
SEVO_LIVE_CASE(TopicChanged, json::required("space", &T::space),
               json::required("topic", &T::topic));
SEVO_LIVE_CASE(CallChanged, json::required("thread", &T::thread),
               json::defaulted("tile", &T::tile));
SEVO_LIVE_CASE(Seen, json::required("space", &T::space), json::required("who", &T::who));
SEVO_LIVE_CASE(TabsChanged, json::required("space", &T::space));
SEVO_LIVE_CASE(CallRinging, json::required("thread", &T::thread), json::required("call", &T::call),
               json::required("from", &T::from), json::required("kind", &T::kind),
               json::required("url", &T::url));
SEVO_LIVE_CASE(Nudge, json::required("thread", &T::thread), json::required("author", &T::author),
               json::required("body", &T::body),
               json::defaulted("notify", &T::notify, &sevo_app::net::records::nothing));
SEVO_LIVE_CASE(MeetingInvited, json::required("meeting", &T::meeting),
               json::required("title", &T::title), json::required("start", &T::start),
               json::required("from", &T::from),
               json::defaulted("notify", &T::notify, &sevo_app::net::records::nothing));
SEVO_LIVE_CASE(MeetingChanged, json::required("meeting", &T::meeting));
SEVO_LIVE_CASE(GameChanged, json::required("space", &T::space));
SEVO_LIVE_CASE(PollChanged, json::required("thread", &T::thread),
               json::required("space", &T::space));
SEVO_LIVE_CASE(FilesChanged);
SEVO_LIVE_CASE(ChatLast, json::required("space", &T::space), json::defaulted("last", &T::last));
#undef SEVO_LIVE_CASE

template <> struct json::Union<sevo_app::net::Live> {
    static constexpr std::string_view name = "Live";
    static constexpr std::string_view tag = "t";
    static constexpr std::array<std::string_view, 23> names{
        "message",         "thread-state",   "presence",
        "typing",          "message-edited", "message-deleted",
        "view-changed",    "reacted",        "spaces-changed",
        "pinned",          "status-changed", "topic-changed",
        "call-changed",    "seen",           "tabs-changed",
        "call-ringing",    "nudge",          "meeting-invited",
        "meeting-changed", "game-changed",   "poll-changed",
        "files-changed",   "chat-last"};
};
