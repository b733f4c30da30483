#pragma once
// The settings of a shape beyond its geometry, fill and outline colour: its
// id for connectors, the glued ends of a connector, arrowheads, the
// outline's dash, cap and fill, and the warp of its text.
#include <cstdint>
#include <optional>
#include <vector>

#include "scribola_doc/fill.hpp"
#include "scribola_doc/graphic.hpp"
#include "scribola_doc/line_dash.hpp"
#include "scribola_doc/wordart.hpp"

namespace scribola_doc::connector {

// Where one end of a connector is glued: the `id` of a shape and the index of
// one of its connection sites.
struct ConnEnd {
    std::uint32_t id = 0;
    std::uint32_t site = 0;
    bool operator==(const ConnEnd&) const = default;
};

struct ShapeExtra {
    std::uint32_t id = 0; // 0: no connector can glue to the shape
    std::optional<wordart::TextWarp> warp;
    std::optional<ConnEnd> start;
    std::optional<ConnEnd> end;
    bool arrow_start = false;
    bool arrow_end = false;
    std::optional<std::uint32_t> corner;
    line_dash::LineDash dash;
    line_dash::LineCap cap = line_dash::LineCap::Flat;
    std::optional<fill::Fill> outline_fill;

    // Every field at its default.
    bool is_empty() const { return *this == ShapeExtra{}; }
    bool operator==(const ShapeExtra&) const = default;
};

// The path of a connector of the given kind in its box, relative to the
// box's top-left corner; none for a kind that is no connector.
std::optional<std::vector<graphic::PathSeg>> connector_segs(graphic::ShapeKind kind, float w,
                                                            float h);

} // namespace scribola_doc::connector
