// Thread rows of the inbox, search results and pins, and the files posted in
// spaces.
#include "records.hpp"

template <> struct json::Record<sevo_app::net::Row> {
    using T = sevo_app::net::Row;
    static constexpr std::string_view name = "Row";
    static constexpr auto fields = std::make_tuple(
        json::required("thread", &T::thread), json::required("reason", &T::reason),
        json::required("title", &T::title), json::required("preview", &T::preview),
        json::required("domain", &T::domain), json::required("domain_name", &T::domain_name),
        json::required("space", &T::space), json::required("space_name", &T::space_name),
        json::required("last_at", &T::last_at), json::defaulted("counts", &T::counts),
        json::defaulted("draft", &T::draft), json::defaulted("call", &T::call));
};

template <> struct json::Record<sevo_app::net::Hit> {
    using T = sevo_app::net::Hit;
    static constexpr std::string_view name = "Hit";
    static constexpr auto fields = std::make_tuple(
        json::required("id", &T::id), json::required("thread", &T::thread),
        json::required("space_name", &T::space_name), json::required("author", &T::author),
        json::required("excerpt", &T::excerpt), json::required("at", &T::at),
        json::required("title", &T::title), json::required("files", &T::files),
        json::required("chat", &T::chat));
};

template <> struct json::Record<sevo_app::net::Place> {
    using T = sevo_app::net::Place;
    static constexpr std::string_view name = "Place";
    static constexpr auto fields = std::make_tuple(
        json::required("kind", &T::kind), json::required("id", &T::id),
        json::required("name", &T::name), json::defaulted("team", &T::team),
        json::required("domain", &T::domain), json::required("inside", &T::inside));
};

template <> struct json::Record<sevo_app::net::Pinned> {
    using T = sevo_app::net::Pinned;
    static constexpr std::string_view name = "Pinned";
    static constexpr auto fields = std::make_tuple(
        json::required("message", &T::message), json::required("thread", &T::thread),
        json::required("title", &T::title), json::required("author", &T::author),
        json::required("excerpt", &T::excerpt), json::required("at", &T::at));
};

template <> struct json::Record<sevo_app::net::Filed> {
    using T = sevo_app::net::Filed;
    static constexpr std::string_view name = "Filed";
    static constexpr auto fields = std::make_tuple(
        json::required("file", &T::file), json::required("name", &T::name),
        json::required("bytes", &T::bytes), json::required("mime", &T::mime),
        json::required("thread", &T::thread), json::required("author", &T::author),
        json::required("at", &T::at), json::defaulted("space", &T::space),
        json::defaulted("space_id", &T::space_id));
};

template <> struct json::Record<sevo_app::net::Recent> {
    using T = sevo_app::net::Recent;
    static constexpr std::string_view name = "Recent";
    static constexpr auto fields = std::make_tuple(
        json::required("id", &T::id), json::required("name", &T::name),
        json::defaulted("at", &T::at), json::required("by", &T::by),
        json::defaulted("space", &T::space), json::required("folder", &T::folder),
        json::required("place", &T::place), json::defaulted("snippet", &T::snippet));
};

template <> struct json::Record<sevo_app::net::FileHits> {
    using T = sevo_app::net::FileHits;
    static constexpr std::string_view name = "FileHits";
    static constexpr auto fields = std::make_tuple(json::required("library", &T::library),
                                                   json::required("attached", &T::attached));
};

JSON_READERS(sevo_app::net::Row);
JSON_READERS(std::vector<sevo_app::net::Row>);
JSON_READERS(sevo_app::net::Hit);
JSON_READERS(std::vector<sevo_app::net::Hit>);
JSON_READERS(sevo_app::net::Place);
JSON_READERS(std::vector<sevo_app::net::Place>);
JSON_READERS(sevo_app::net::Pinned);
JSON_READERS(std::vector<sevo_app::net::Pinned>);
JSON_READERS(sevo_app::net::Filed);
JSON_READERS(std::vector<sevo_app::net::Filed>);
JSON_READERS(sevo_app::net::Recent);
JSON_READERS(std::vector<sevo_app::net::Recent>);
JSON_READERS(sevo_app::net::FileHits);
