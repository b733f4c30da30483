// Card nodes: the tagged union of what a card shows, and its enumerations.
#include "records.hpp"

// --- card nodes -------------------------------------------------------------------------------

// The card enumerations take a name only, also in buffered content: cards
// name their values, and a number there fails as a wrong type. Only an
// event's NotifyMode, which the server may send as its index, takes one.
template <> struct jsonkit::Enum<core_views::node::ChartKind> {
    static constexpr std::array<std::string_view, 2> names{"line", "bar"};
};
template <> struct jsonkit::Enum<core_views::node::EffectVerb> {
    static constexpr std::array<std::string_view, 3> names{"create", "change", "remove"};
};
template <> struct jsonkit::Enum<core_views::node::InputKind> {
    static constexpr std::array<std::string_view, 4> names{"text", "number", "secret", "multiline"};
};
template <> struct jsonkit::Enum<core_views::show::Tone> {
    static constexpr std::array<std::string_view, 6> names{"normal", "done", "attention",
                                                           "alarm",  "busy", "off"};
};

template <> struct jsonkit::Record<core_views::node::Series> {
    using T = core_views::node::Series;
    static constexpr std::string_view name = "Series";
    static constexpr bool deny_unknown = true;
    static constexpr auto fields =
        std::make_tuple(jsonkit::required("label", &T::label), jsonkit::required("data", &T::data));
};

template <> struct jsonkit::Union<core_views::node::Node> {
    static constexpr std::string_view name = "Node";
    static constexpr std::string_view tag = "kind";
    static constexpr std::array<std::string_view, 18> names{
        "Text", "Heading",  "List",  "Table",  "Kv",     "Status",   "Chart", "Asset",   "Effect",
        "Diff", "Approval", "Field", "Choice", "Action", "Progress", "Stack", "Details", "Columns"};
};

JSON_READERS(core_views::node::ChartKind);
JSON_READERS(core_views::node::EffectVerb);
JSON_READERS(core_views::node::InputKind);
JSON_READERS(core_views::show::Tone);
JSON_READERS(std::optional<core_views::show::Tone>);
JSON_READERS(core_views::node::Series);
JSON_READERS(std::vector<core_views::node::Series>);
JSON_READERS(core_views::node::Node);
