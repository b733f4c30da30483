// Shown results, prose, facts and the screens they make up.
#include "records.hpp"

// --- shown results, prose, facts, screens -------------------------------------------------------

template <> struct jsonkit::Record<core_views::show::DiffLine> {
    using T = core_views::show::DiffLine;
    static constexpr std::string_view name = "DiffLine";
    // A line is its operation and its text, kept apart, so the text does not carry the mark of the
    // operation.
    static constexpr auto fields =
        std::make_tuple(jsonkit::required("op", &T::op), jsonkit::required("text", &T::text));
};
template <> struct jsonkit::Record<core_views::show::Fact> {
    using T = core_views::show::Fact;
    static constexpr std::string_view name = "Fact";
    // Facts are strict, unlike the other records here: a key besides "value", "read_at" and "tone"
    // is an error. A new key must therefore be added to this record before the server starts to
    // send it.
    static constexpr bool deny_unknown = true;
    static constexpr auto fields =
        std::make_tuple(jsonkit::required("value", &T::value), jsonkit::required("read_at", &T::read_at),
                        jsonkit::defaulted("tone", &T::tone));
};
template <> struct jsonkit::Record<core_views::show::Plot> {
    using T = core_views::show::Plot;
    static constexpr std::string_view name = "Plot";
    // The two lists are read as separate fields, and their lengths are not compared at this point.
    static constexpr auto fields =
        std::make_tuple(jsonkit::required("xs", &T::xs), jsonkit::required("ys", &T::ys));
};
template <> struct jsonkit::Record<sevo_app::net::Run> {
    using T = sevo_app::net::Run;
    static constexpr std::string_view name = "Run";
    // "style" must be sent for plain text too; only "href" may be left out, for a run that is not
    // a link.
    static constexpr auto fields =
        std::make_tuple(jsonkit::required("text", &T::text), jsonkit::required("style", &T::style),
                        jsonkit::defaulted("href", &T::href));
};

template <> struct jsonkit::Union<sevo_app::net::Prose> {
    static constexpr std::string_view name = "Prose";
    static constexpr std::string_view tag = "block";
    // The order ties each name to its case, from Paragraph to Blank. There is no `other` flag as
    // in ServerMsg and no case for unknown blocks, so a new kind of block needs a name and a case
    // here before it is sent.
    static constexpr std::array<std::string_view, 5> names{"paragraph", "quote", "item", "code",
                                                           "blank"};
};

template <> struct jsonkit::Union<sevo_app::net::Shown> {
    static constexpr std::string_view name = "Shown";
    static constexpr std::string_view tag = "shown";
    static constexpr std::array<std::string_view, 3> names{"node", "pending", "rejected"};
    // Shown keeps its cases in the member v instead of being the union itself, so the reader has
    // to be led to it. The return type must stay a reference, or the reader would fill a copy.
    static auto& get(sevo_app::net::Shown& s) { return s.v; }
};
template <> struct jsonkit::Record<sevo_app::net::Screen> {
    using T = sevo_app::net::Screen;
    static constexpr std::string_view name = "Screen";
    // A screen without "problems" is complete, but "facts" must be there even when there are none.
    static constexpr auto fields =
        std::make_tuple(jsonkit::required("root", &T::root), jsonkit::required("facts", &T::facts),
                        jsonkit::defaulted("problems", &T::problems));
};

JSON_READERS(core_views::show::DiffLine);
JSON_READERS(std::vector<core_views::show::DiffLine>);
JSON_READERS(core_views::show::Fact);
// The comma in the map type splits it into two macro arguments, so JSON_READERS has to accept more
// than one and join them again.
JSON_READERS(std::map<std::string, core_views::show::Fact>);
JSON_READERS(core_views::show::Plot);
JSON_READERS(sevo_app::net::Run);
JSON_READERS(std::vector<sevo_app::net::Run>);
JSON_READERS(sevo_app::net::Prose);
JSON_READERS(std::vector<sevo_app::net::Prose>);
JSON_READERS(sevo_app::net::Shown);
JSON_READERS(sevo_app::net::Screen);
