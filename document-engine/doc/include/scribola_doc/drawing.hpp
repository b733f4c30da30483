#pragma once
// Drawing data carried by inline objects. The model only keeps, copies and
// compares these records here; their geometry belongs to the drawing code.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "scribola_doc/props.hpp"

namespace scribola_doc::drawing {

// A chart, diagram or ink drawing, kept as its kind and its markup.
struct Graphic {
    std::string kind;
    std::string xml;
    bool operator==(const Graphic &) const = default;
};

// The kept markup of an embedded object.
struct Embedded {
    std::string prog_id;
    std::string xml;
    bool operator==(const Embedded &) const = default;
};

// Preset geometry name of a shape ("rect", "ellipse", ...).
struct ShapeKind {
    std::string preset = "rect";
    bool operator==(const ShapeKind &) const = default;
};

struct Fill {
    props::Rgb color;
    float alpha = 0;
    bool operator==(const Fill &) const = default;
};

struct ShapeEffects {
    std::optional<float> shadow;
    std::optional<float> glow;
    std::optional<float> soft_edge;
    bool operator==(const ShapeEffects &) const = default;
};

// `id` is the identifier connectors glue to.
struct ShapeExtra {
    std::uint32_t id = 0;
    std::string name;
    bool operator==(const ShapeExtra &) const = default;
};

struct Freeform {
    std::vector<std::vector<std::pair<float, float>>> paths;
    bool operator==(const Freeform &) const = default;
};

} // namespace scribola_doc::drawing
