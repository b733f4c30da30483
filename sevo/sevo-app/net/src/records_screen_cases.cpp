// The records of prose blocks and shown results, each a case of a union in
// records_screen.cpp.
#include "records.hpp"

// Makes the Record of one block. The field list comes in as __VA_ARGS__ and is expanded after T is
// declared, so &T::runs means the member of that block. #Type is joined to the literal before it:
// Item gives "Prose::Item". The closing semicolon is left to the line that uses the macro.
#define SEVO_PROSE_CASE(Type, ...)                                                                 \
    template <> struct jsonkit::Record<sevo_app::net::prose::Type> {                                  \
        using T = sevo_app::net::prose::Type;                                                      \
        static constexpr std::string_view kind = "struct variant";                                 \
        static constexpr std::string_view name = "Prose::" #Type;                                  \
        static constexpr auto fields = std::make_tuple(__VA_ARGS__);                               \
    }
SEVO_PROSE_CASE(Paragraph, jsonkit::required("runs", &T::runs));
SEVO_PROSE_CASE(Quote, jsonkit::required("runs", &T::runs));
// "ordered" is sent beside "marker", so whether a list is numbered need not be worked out from the
// marker text.
SEVO_PROSE_CASE(Item, jsonkit::required("marker", &T::marker), jsonkit::required("ordered", &T::ordered),
                jsonkit::required("runs", &T::runs));
// Code holds plain "text" where the other blocks with content hold "runs", so it has no styles or
// links inside it.
SEVO_PROSE_CASE(Code, jsonkit::required("language", &T::language), jsonkit::required("text", &T::text));
// A blank line is its tag alone; the record has an empty tuple of fields.
SEVO_PROSE_CASE(Blank);
#undef SEVO_PROSE_CASE

template <> struct jsonkit::Record<sevo_app::net::shown::Node> {
    using T = sevo_app::net::shown::Node;
    static constexpr std::string_view kind = "struct variant";
    static constexpr std::string_view name = "Shown::Node";
    // The key "node" appears twice in different roles: as the value of the "shown" tag and as a
    // field here. Which of "children", "prose", "diff" and "plot" are sent is up to the server;
    // the record does not check them against the node.
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("id", &T::id), jsonkit::required("node", &T::node),
        jsonkit::defaulted("children", &T::children), jsonkit::defaulted("prose", &T::prose),
        jsonkit::defaulted("diff", &T::diff), jsonkit::defaulted("plot", &T::plot));
};
template <> struct jsonkit::Record<sevo_app::net::shown::Pending> {
    using T = sevo_app::net::shown::Pending;
    static constexpr std::string_view kind = "struct variant";
    static constexpr std::string_view name = "Shown::Pending";
    // A pending result has only its id, the key that Node and Rejected carry as well, so a later
    // result can be matched to it.
    static constexpr auto fields = std::make_tuple(jsonkit::required("id", &T::id));
};
template <> struct jsonkit::Record<sevo_app::net::shown::Rejected> {
    using T = sevo_app::net::shown::Rejected;
    static constexpr std::string_view kind = "struct variant";
    static constexpr std::string_view name = "Shown::Rejected";
    // The reason is required, so a rejection always has something to show.
    static constexpr auto fields =
        std::make_tuple(jsonkit::required("id", &T::id), jsonkit::required("reason", &T::reason));
};

JSON_READERS(sevo_app::net::prose::Paragraph);
JSON_READERS(sevo_app::net::prose::Quote);
JSON_READERS(sevo_app::net::prose::Item);
JSON_READERS(sevo_app::net::prose::Code);
JSON_READERS(sevo_app::net::prose::Blank);
JSON_READERS(sevo_app::net::shown::Node);
JSON_READERS(sevo_app::net::shown::Pending);
JSON_READERS(sevo_app::net::shown::Rejected);
