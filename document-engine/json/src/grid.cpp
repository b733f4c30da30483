// Line numbering and the document grid.
#include "scribola_engine/json/grid.hpp"

#include "describe.hpp"

namespace section = scribola_doc::section;

// Describes line numbering and the document grid as tables of keys, members and defaults, and
// offers functions that read them. Each of the two records can be read from a text reader or a
// value as an optional, and from a buffered node as the plain record. All these roads share one
// table, so a changed default takes effect on each of them.
template <> struct jsonkit::Enum<section::LineNumberRestart> {
    static constexpr const auto& names = section::line_number_restart_names;
};
template <> struct jsonkit::Enum<section::DocGridType> {
    static constexpr const auto& names = section::doc_grid_type_names;
};

// A file that names no start counts from 1, whatever a new record holds.
template <> struct jsonkit::Record<section::LineNumbering> {
    static constexpr std::string_view name = "LineNumbering";
    // The functions supply the value when the key is missing: {"countBy": 5} gives a count_by of 5
    // and a start of 1. The plus sign turns each lambda into a plain function pointer.
    static constexpr auto fields = std::make_tuple(
        defaulted("countBy", &section::LineNumbering::count_by, +[] { return std::uint32_t{1}; }),
        defaulted("start", &section::LineNumbering::start, +[] { return std::uint32_t{1}; }),
        defaulted("distance", &section::LineNumbering::distance),
        defaulted("restart", &section::LineNumbering::restart));
};

// A grid without a pitch has lines 18 points apart.
template <> struct jsonkit::Record<section::DocGrid> {
    static constexpr std::string_view name = "DocGrid";
    // Only the pitch has a default of its own here, so {} gives a line_pitch of 18, while type and
    // charSpace use the ordinary default.
    static constexpr auto fields =
        std::make_tuple(defaulted("type", &section::DocGrid::type),
                        defaulted("linePitch", &section::DocGrid::line_pitch, +[] { return 18.0f; }),
                        defaulted("charSpace", &section::DocGrid::char_space));
};

ENGINE_JSON_DESCRIBED(section::LineNumberRestart);
ENGINE_JSON_DESCRIBED(section::DocGridType);
ENGINE_JSON_DESCRIBED(section::LineNumbering);
ENGINE_JSON_DESCRIBED(section::DocGrid);
ENGINE_JSON_DESCRIBED(std::optional<section::LineNumbering>);
ENGINE_JSON_DESCRIBED(std::optional<section::DocGrid>);

namespace scribola_engine::json {

// The result has two layers: the outer one tells whether reading worked, the inner one whether
// there is any numbering.
Read<std::optional<LineNumbering>> read_line_numbering(jsonkit::Reader& r) {
    return scribola_engine::json::read<std::optional<LineNumbering>>(r);
}
Read<std::optional<LineNumbering>> opt_line_numbering_from_value(const jsonkit::Value& v) {
    return scribola_engine::json::from_value<std::optional<LineNumbering>>(v);
}
// Asks for the record itself, not an optional, so the result cannot say that there is no
// numbering.
Read<LineNumbering> line_numbering_from_buffer(const jsonkit::Value& node) {
    return from_buffer<LineNumbering>(node);
}
Read<std::optional<DocGrid>> read_doc_grid(jsonkit::Reader& r) {
    return scribola_engine::json::read<std::optional<DocGrid>>(r);
}
Read<std::optional<DocGrid>> opt_doc_grid_from_value(const jsonkit::Value& v) {
    return scribola_engine::json::from_value<std::optional<DocGrid>>(v);
}
// Like line_numbering_from_buffer, this has no way to return an absent grid.
Read<DocGrid> doc_grid_from_buffer(const jsonkit::Value& node) {
    return from_buffer<DocGrid>(node);
}

} // namespace scribola_engine::json
