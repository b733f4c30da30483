// Thread rows of the inbox, search results and pins, and the files posted in
// spaces.
#include "records.hpp"

template <> struct jsonkit::Record<sevo_app::net::Row> {
    using T = sevo_app::net::Row;
    static constexpr std::string_view name = "Row";
    // Ids and display names travel side by side, as in "space" and "space_name", and both must be
    // sent. Only "counts", "draft" and "call" may be left out, so a row without a draft or a call
    // in progress can simply drop the key.
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("thread", &T::thread), jsonkit::required("reason", &T::reason),
        jsonkit::required("title", &T::title), jsonkit::required("preview", &T::preview),
        jsonkit::required("domain", &T::domain), jsonkit::required("domain_name", &T::domain_name),
        jsonkit::required("space", &T::space), jsonkit::required("space_name", &T::space_name),
        jsonkit::required("last_at", &T::last_at), jsonkit::defaulted("counts", &T::counts),
        jsonkit::defaulted("draft", &T::draft), jsonkit::defaulted("call", &T::call));
};

// No field has a default: a hit that lacks any of the nine keys does not read, and that includes
// "files" and "chat" for hits where they say little.
template <> struct jsonkit::Record<sevo_app::net::Hit> {
    using T = sevo_app::net::Hit;
    static constexpr std::string_view name = "Hit";
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("id", &T::id), jsonkit::required("thread", &T::thread),
        jsonkit::required("space_name", &T::space_name), jsonkit::required("author", &T::author),
        jsonkit::required("excerpt", &T::excerpt), jsonkit::required("at", &T::at),
        jsonkit::required("title", &T::title), jsonkit::required("files", &T::files),
        jsonkit::required("chat", &T::chat));
};

// "kind" goes with "id" and is needed to know what the id refers to. Only "team" may be absent.
template <> struct jsonkit::Record<sevo_app::net::Place> {
    using T = sevo_app::net::Place;
    static constexpr std::string_view name = "Place";
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("kind", &T::kind), jsonkit::required("id", &T::id),
        jsonkit::required("name", &T::name), jsonkit::defaulted("team", &T::team),
        jsonkit::required("domain", &T::domain), jsonkit::required("inside", &T::inside));
};

// The pinned message is under "message", not "id" as in Hit, so the two records cannot stand in
// for each other although they share most other keys.
template <> struct jsonkit::Record<sevo_app::net::Pinned> {
    using T = sevo_app::net::Pinned;
    static constexpr std::string_view name = "Pinned";
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("message", &T::message), jsonkit::required("thread", &T::thread),
        jsonkit::required("title", &T::title), jsonkit::required("author", &T::author),
        jsonkit::required("excerpt", &T::excerpt), jsonkit::required("at", &T::at));
};

// The space is spelled differently from Row: there the pair is "space" and "space_name", here it
// is "space" and "space_id". Do not carry a value across by its key alone. Both may be absent
// here, while "thread" must be there.
template <> struct jsonkit::Record<sevo_app::net::Filed> {
    using T = sevo_app::net::Filed;
    static constexpr std::string_view name = "Filed";
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("file", &T::file), jsonkit::required("name", &T::name),
        jsonkit::required("bytes", &T::bytes), jsonkit::required("mime", &T::mime),
        jsonkit::required("thread", &T::thread), jsonkit::required("author", &T::author),
        jsonkit::required("at", &T::at), jsonkit::defaulted("space", &T::space),
        jsonkit::defaulted("space_id", &T::space_id));
};

// "at" has a default here, though Hit, Pinned and Filed require it, so code that sorts mixed lists
// by time must expect the default value from a Recent. "by", "folder" and "place" must be sent;
// "space" and "snippet" need not be.
template <> struct jsonkit::Record<sevo_app::net::Recent> {
    using T = sevo_app::net::Recent;
    static constexpr std::string_view name = "Recent";
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("id", &T::id), jsonkit::required("name", &T::name),
        jsonkit::defaulted("at", &T::at), jsonkit::required("by", &T::by),
        jsonkit::defaulted("space", &T::space), jsonkit::required("folder", &T::folder),
        jsonkit::required("place", &T::place), jsonkit::defaulted("snippet", &T::snippet));
};

// Two results in one answer. Both keys are required, so a search that finds nothing on one side
// still has to send that side.
template <> struct jsonkit::Record<sevo_app::net::FileHits> {
    using T = sevo_app::net::FileHits;
    static constexpr std::string_view name = "FileHits";
    static constexpr auto fields = std::make_tuple(jsonkit::required("library", &T::library),
                                                   jsonkit::required("attached", &T::attached));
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
// FileHits is the one record here without a vector table, as it is an answer in itself and not a
// row of one.
JSON_READERS(sevo_app::net::FileHits);
