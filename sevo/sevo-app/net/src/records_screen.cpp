// Shown results, prose, facts and the screens they make up.
#include "records.hpp"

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

JSON_READERS(core_views::show::DiffLine);
JSON_READERS(std::vector<core_views::show::DiffLine>);
JSON_READERS(core_views::show::Fact);
JSON_READERS(std::map<std::string, core_views::show::Fact>);
JSON_READERS(core_views::show::Plot);
JSON_READERS(sevo_app::net::Run);
JSON_READERS(std::vector<sevo_app::net::Run>);
JSON_READERS(sevo_app::net::Prose);
JSON_READERS(std::vector<sevo_app::net::Prose>);
JSON_READERS(sevo_app::net::Shown);
JSON_READERS(sevo_app::net::Screen);
