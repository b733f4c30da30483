// Alignment, line spacing, tab stops and text direction.
#include "scribola_engine/json/para_values.hpp"

#include "describe.hpp"

namespace props = scribola_doc::props;

template <> struct jsonkit::Enum<props::Align> {
    static constexpr const auto& names = props::align_names;
};
template <> struct jsonkit::Enum<props::TabAlign> {
    static constexpr const auto& names = props::tab_align_names;
};
template <> struct jsonkit::Enum<props::TabLeader> {
    static constexpr const auto& names = props::tab_leader_names;
};
template <> struct jsonkit::Enum<props::TextDirection> {
    static constexpr const auto& names = props::text_direction_names;
};
template <> struct jsonkit::Enum<props::LineSpacing::Rule> {
    static constexpr const auto& names = props::LineSpacing::rule_names;
};

// The rule is the tag and the amount its content; both are needed.
template <> struct jsonkit::Record<props::LineSpacing> {
    static constexpr std::string_view name = "LineSpacing";
    static constexpr auto fields = std::make_tuple(required("rule", &props::LineSpacing::rule),
                                                   required("value", &props::LineSpacing::value));
};

template <> struct jsonkit::Record<props::TabStop> {
    static constexpr std::string_view name = "TabStop";
    static constexpr auto fields = std::make_tuple(required("pos", &props::TabStop::pos),
                                                   defaulted("align", &props::TabStop::align),
                                                   defaulted("leader", &props::TabStop::leader));
};

ENGINE_JSON_DESCRIBED(props::Align);
ENGINE_JSON_DESCRIBED(props::TabAlign);
ENGINE_JSON_DESCRIBED(props::TabLeader);
ENGINE_JSON_DESCRIBED(props::TextDirection);
ENGINE_JSON_DESCRIBED(props::LineSpacing::Rule);
ENGINE_JSON_DESCRIBED(props::LineSpacing);
ENGINE_JSON_DESCRIBED(props::TabStop);
ENGINE_JSON_DESCRIBED(std::optional<props::Align>);
ENGINE_JSON_DESCRIBED(std::optional<props::LineSpacing>);
ENGINE_JSON_DESCRIBED(std::vector<props::TabStop>);
ENGINE_JSON_DESCRIBED(std::optional<std::vector<props::TabStop>>);

namespace scribola_engine::json {

Read<std::optional<LineSpacing>> read_line_spacing(jsonkit::Reader& r) {
    return scribola_engine::json::read<std::optional<LineSpacing>>(r);
}
Read<std::optional<LineSpacing>> line_spacing_from_value(const jsonkit::Value& v) {
    return scribola_engine::json::from_value<std::optional<LineSpacing>>(v);
}
jsonkit::Value line_spacing_to_value(const LineSpacing& spacing) {
    return to_value(spacing);
}
Read<std::optional<std::vector<TabStop>>> read_tab_stop(jsonkit::Reader& r) {
    return scribola_engine::json::read<std::optional<std::vector<TabStop>>>(r);
}
Read<std::vector<TabStop>> tab_stops_from_value(const jsonkit::Value& v) {
    return scribola_engine::json::from_value<std::vector<TabStop>>(v);
}
jsonkit::Value tab_stop_to_value(const std::vector<TabStop>& stops) {
    return to_value(stops);
}

} // namespace scribola_engine::json
