// The parts of a message: reactions, quotes, files, links, addresses, attachments, happenings.
#include "records.hpp"

// --- message parts --------------------------------------------------------------------------

template <> struct jsonkit::Record<sevo_app::net::Reaction> {
    using T = sevo_app::net::Reaction;
    // The name is a plain literal, apart from the C++ type, so renaming the struct does not change
    // it and the two must be kept in step by hand.
    static constexpr std::string_view name = "Reaction";
    // "count" names its read type, jsonkit::Usize, while the other fields leave the type to the
    // member pointer. A reaction without "who" still reads and takes the default; one without
    // "emoji", "count" or "mine" does not.
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("emoji", &T::emoji), jsonkit::required<jsonkit::Usize>("count", &T::count),
        jsonkit::required("mine", &T::mine), jsonkit::defaulted("who", &T::who));
};
// Both fields must be there, so a quote is whole or not there at all; a message that quotes
// nothing is the case for the std::optional table below. This is not prose::Quote, which is a
// block of runs.
template <> struct jsonkit::Record<sevo_app::net::Quote> {
    using T = sevo_app::net::Quote;
    static constexpr std::string_view name = "Quote";
    static constexpr auto fields = std::make_tuple(jsonkit::required("author", &T::author),
                                                   jsonkit::required("excerpt", &T::excerpt));
};
template <> struct jsonkit::Record<sevo_app::net::File> {
    using T = sevo_app::net::File;
    static constexpr std::string_view name = "File";
    static constexpr auto fields =
        std::make_tuple(jsonkit::required("id", &T::id), jsonkit::required("name", &T::name),
                        jsonkit::required("bytes", &T::bytes));
};
template <> struct jsonkit::Record<sevo_app::net::Link> {
    using T = sevo_app::net::Link;
    static constexpr std::string_view name = "Link";
    static constexpr auto fields =
        std::make_tuple(jsonkit::required("url", &T::url), jsonkit::required("title", &T::title),
                        jsonkit::required("blurb", &T::blurb), jsonkit::required("site", &T::site));
};
template <> struct jsonkit::Record<sevo_app::net::Address> {
    using T = sevo_app::net::Address;
    static constexpr std::string_view name = "Address";
    // An address of just {"email": ...} is complete and reads with no name, so code that shows it
    // needs something to fall back on.
    static constexpr auto fields =
        std::make_tuple(jsonkit::optional("name", &T::name), jsonkit::required("email", &T::email));
};
// Keyed by "blob_id", where File above has "id"; the two are not interchangeable. Both "name" and
// "cid" may be absent.
template <> struct jsonkit::Record<sevo_app::net::Attachment> {
    using T = sevo_app::net::Attachment;
    static constexpr std::string_view name = "Attachment";
    static constexpr auto fields =
        std::make_tuple(jsonkit::required("blob_id", &T::blob_id), jsonkit::optional("name", &T::name),
                        jsonkit::required("kind", &T::kind), jsonkit::required("size", &T::size),
                        jsonkit::optional("cid", &T::cid));
};
// One flat record serves all kinds of happening: "kind" is an ordinary field here and does not
// choose which others are read, as the tag of a Union would. Nothing ties "message", "emoji" or
// "call_kind" to a certain kind, so code that uses them has to test for absence.
template <> struct jsonkit::Record<sevo_app::net::Happened> {
    using T = sevo_app::net::Happened;
    static constexpr std::string_view name = "Happened";
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("kind", &T::kind), jsonkit::required("id", &T::id),
        jsonkit::required("at", &T::at), jsonkit::required("who", &T::who),
        jsonkit::required("thread", &T::thread), jsonkit::optional("message", &T::message),
        jsonkit::required("space_name", &T::space_name), jsonkit::required("title", &T::title),
        jsonkit::defaulted("excerpt", &T::excerpt), jsonkit::optional("emoji", &T::emoji),
        jsonkit::optional("call_kind", &T::call_kind), jsonkit::required("unread", &T::unread));
};

// These lines have to stay below the Record specializations. An explicit specialization must be
// declared before the first use that would instantiate it.
JSON_READERS(sevo_app::net::Reaction);
JSON_READERS(std::vector<sevo_app::net::Reaction>);
JSON_READERS(sevo_app::net::Quote);
JSON_READERS(std::optional<sevo_app::net::Quote>);
JSON_READERS(sevo_app::net::File);
JSON_READERS(std::vector<sevo_app::net::File>);
JSON_READERS(sevo_app::net::Link);
JSON_READERS(std::vector<sevo_app::net::Link>);
JSON_READERS(sevo_app::net::Address);
// The optional goes around the whole list, so a missing list of addresses stays distinct from an
// empty one.
JSON_READERS(std::optional<std::vector<sevo_app::net::Address>>);
JSON_READERS(sevo_app::net::Attachment);
JSON_READERS(std::vector<sevo_app::net::Attachment>);
JSON_READERS(sevo_app::net::Happened);
JSON_READERS(std::vector<sevo_app::net::Happened>);
