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

template <> struct json::Union<sevo_app::net::Prose> {
    static constexpr std::string_view name = "Prose";
    static constexpr std::string_view tag = "block";
    static constexpr std::array<std::string_view, 5> names{"paragraph", "quote", "item", "code",
                                                           "blank"};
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
