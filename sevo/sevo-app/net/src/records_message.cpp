// Messages and the pages of them: conversations, chats, feeds, versions.
#include "records.hpp"

// --- messages ---------------------------------------------------------------------------------

template <> struct jsonkit::Record<sevo_app::net::Msg> {
    using T = sevo_app::net::Msg;
    using E = sevo_app::net::MsgExtra;
    // Picks one member of MsgExtra at compile time. Ten entries of the table below point at the
    // same &T::extra, so the member pointer alone can't say which part a key fills; the codec's
    // argument does. For example "reply_to" and "poll" both go to extra, but through
    // Extra<&E::reply_to> and Extra<&E::poll>. The auto parameter lets one alias serve members of
    // different types. Moving a field between Msg and MsgExtra means changing its entry here too.
    template <auto M> using Extra = ExtraCodec<M>;
    static constexpr std::string_view name = "Msg";
    // The rare fields are read into the message's spare part.
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("id", &T::id), jsonkit::required("author", &T::author),
        jsonkit::required("body", &T::body), jsonkit::required("at", &T::at),
        jsonkit::optional("edited_at", &T::edited_at), jsonkit::required("deleted", &T::deleted),
        jsonkit::defaulted("reactions", &T::reactions),
        jsonkit::defaulted<Extra<&E::reply_to>>("reply_to", &T::extra),
        jsonkit::defaulted<Extra<&E::pinned_by>>("pinned_by", &T::extra),
        jsonkit::defaulted("files", &T::files), jsonkit::defaulted("saved", &T::saved),
        jsonkit::defaulted("mentions_me", &T::mentions_me),
        jsonkit::defaulted<Extra<&E::links>>("links", &T::extra),
        jsonkit::defaulted("announced", &T::announced),
        jsonkit::defaulted<Extra<&E::screen>>("screen", &T::extra),
        jsonkit::defaulted<Extra<&E::call>>("call", &T::extra),
        jsonkit::defaulted("thread", &T::thread), jsonkit::defaulted("replies", &T::replies),
        jsonkit::defaulted("repliers", &T::repliers), jsonkit::defaulted("unread", &T::unread),
        jsonkit::defaulted<Extra<&E::title>>("title", &T::extra),
        jsonkit::defaulted("titled", &T::titled), jsonkit::defaulted("tail", &T::tail),
        jsonkit::defaulted("priority", &T::priority),
        jsonkit::defaulted<Extra<&E::seen>>("seen", &T::extra),
        jsonkit::defaulted<Extra<&E::meeting>>("meeting", &T::extra),
        jsonkit::defaulted<Extra<&E::game>>("game", &T::extra),
        jsonkit::defaulted<Extra<&E::poll>>("poll", &T::extra));
};

// --- pages, spaces, meetings, people ------------------------------------------------------------

template <> struct jsonkit::Record<sevo_app::net::Conversation> {
    using T = sevo_app::net::Conversation;
    static constexpr std::string_view name = "Conversation";
    // Messages is required and comes last, so the array form must hold all 17 elements, even those
    // an object may omit. An entry added after it would change that count, and one added in the
    // middle would shift each element behind it.
    static constexpr auto fields = std::make_tuple(
        jsonkit::defaulted("more", &T::more), jsonkit::required("id", &T::id),
        jsonkit::required("title", &T::title), jsonkit::required("state", &T::state),
        jsonkit::optional("waiting_on", &T::waiting_on), jsonkit::required("space", &T::space),
        jsonkit::required("space_name", &T::space_name), jsonkit::required("domain", &T::domain),
        jsonkit::required("domain_name", &T::domain_name), jsonkit::required("people", &T::people),
        jsonkit::defaulted("read_by", &T::read_by), jsonkit::defaulted("unread_by", &T::unread_by),
        jsonkit::defaulted("first_unread", &T::first_unread), jsonkit::defaulted("topic", &T::topic),
        jsonkit::defaulted("draft", &T::draft), jsonkit::defaulted("call", &T::call),
        jsonkit::required("messages", &T::messages));
};

// Asks for far less than a conversation: an object with only space and messages is enough. The
// keys more, seen_by, thread and draft fall back to defaults when absent.
template <> struct jsonkit::Record<sevo_app::net::Chat> {
    using T = sevo_app::net::Chat;
    static constexpr std::string_view name = "Chat";
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("space", &T::space), jsonkit::defaulted("more", &T::more),
        jsonkit::defaulted("seen_by", &T::seen_by), jsonkit::defaulted("thread", &T::thread),
        jsonkit::defaulted("draft", &T::draft), jsonkit::required("messages", &T::messages));
};
template <> struct jsonkit::Record<sevo_app::net::FeedItem> {
    using T = sevo_app::net::FeedItem;
    static constexpr std::string_view name = "FeedItem";
    // The reply count is required here, while the message record defaults it. The title, titled,
    // tail, repliers and unread keys also appear in both tables, so a renamed key has to be
    // changed in each. The required head closes the array form at nine elements.
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("thread", &T::thread), jsonkit::defaulted("title", &T::title),
        jsonkit::defaulted("titled", &T::titled), jsonkit::defaulted("tail", &T::tail),
        jsonkit::required("replies", &T::replies), jsonkit::defaulted("repliers", &T::repliers),
        jsonkit::defaulted("unread", &T::unread), jsonkit::defaulted("draft", &T::draft),
        jsonkit::required("head", &T::head));
};
template <> struct jsonkit::Record<sevo_app::net::Feed> {
    using T = sevo_app::net::Feed;
    static constexpr std::string_view name = "Feed";
    // A feed with nothing to show must still carry the items key, since it is required. A missing
    // more or topic is accepted and takes its default.
    static constexpr auto fields =
        std::make_tuple(jsonkit::required("space", &T::space), jsonkit::required("name", &T::name),
                        jsonkit::defaulted("topic", &T::topic), jsonkit::defaulted("more", &T::more),
                        jsonkit::required("items", &T::items));
};
template <> struct jsonkit::Record<sevo_app::net::Version> {
    using T = sevo_app::net::Version;
    static constexpr std::string_view name = "Version";
    // Both keys are required, so an earlier text without its time fails to read instead of getting
    // a default time.
    static constexpr auto fields =
        std::make_tuple(jsonkit::required("body", &T::body), jsonkit::required("at", &T::at));
};

// Messages, feed items and versions are named alone and in a vector, while Conversation, Chat and
// Feed are named only alone. Reading a list of one of those three through this file needs another
// line here.
JSON_READERS(sevo_app::net::Msg);
JSON_READERS(std::vector<sevo_app::net::Msg>);
JSON_READERS(sevo_app::net::Conversation);
JSON_READERS(sevo_app::net::Chat);
JSON_READERS(sevo_app::net::FeedItem);
JSON_READERS(std::vector<sevo_app::net::FeedItem>);
JSON_READERS(sevo_app::net::Feed);
JSON_READERS(sevo_app::net::Version);
JSON_READERS(std::vector<sevo_app::net::Version>);
