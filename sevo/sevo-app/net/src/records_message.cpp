// Messages and the pages of them: conversations, chats, feeds, versions.
#include "records.hpp"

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

JSON_READERS(sevo_app::net::Msg);
JSON_READERS(std::vector<sevo_app::net::Msg>);
JSON_READERS(sevo_app::net::Conversation);
JSON_READERS(sevo_app::net::Chat);
JSON_READERS(sevo_app::net::FeedItem);
JSON_READERS(std::vector<sevo_app::net::FeedItem>);
JSON_READERS(sevo_app::net::Feed);
JSON_READERS(sevo_app::net::Version);
JSON_READERS(std::vector<sevo_app::net::Version>);
