// The parts of a message: reactions, quotes, files, links, addresses, attachments, happenings.
#include "records.hpp"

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

JSON_READERS(sevo_app::net::Reaction);
JSON_READERS(std::vector<sevo_app::net::Reaction>);
JSON_READERS(sevo_app::net::Quote);
JSON_READERS(std::optional<sevo_app::net::Quote>);
JSON_READERS(sevo_app::net::File);
JSON_READERS(std::vector<sevo_app::net::File>);
JSON_READERS(sevo_app::net::Link);
JSON_READERS(std::vector<sevo_app::net::Link>);
JSON_READERS(sevo_app::net::Address);
JSON_READERS(std::optional<std::vector<sevo_app::net::Address>>);
JSON_READERS(sevo_app::net::Attachment);
JSON_READERS(std::vector<sevo_app::net::Attachment>);
JSON_READERS(sevo_app::net::Happened);
JSON_READERS(std::vector<sevo_app::net::Happened>);
