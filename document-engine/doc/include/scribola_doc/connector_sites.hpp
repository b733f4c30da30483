#pragma once
// Where connectors glue to shapes: the connection sites of each preset
// shape, their page positions on a turned and mirrored shape, the nearest
// site to a point, and rerouting the connectors of a group after its members
// moved.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "scribola_doc/graphic.hpp"
#include "scribola_doc/para.hpp"

namespace scribola_doc::connector {

struct Point {
    float x = 0, y = 0;
    bool operator==(const Point&) const = default;
};
struct Box {
    float x = 0, y = 0, w = 0, h = 0;
};
struct Placement {
    float rotation = 0; // degrees clockwise
    bool flip_h = false, flip_v = false;
};
struct NearestSite {
    float x = 0, y = 0;
    std::uint32_t index = 0;
    float distance = 0;
};

// The point at offset (dx, dy) from `centre` on a shape placed so: the offset
// mirrored on each flipped axis, then turned clockwise by the rotation
// (reduced into [0, 360), 0 when not finite).
Point turned_offset(Point centre, float dx, float dy, Placement place);
// Each point of a shape carried so about the shape's centre.
std::vector<Point> transformed_points(std::vector<Point> points, Point centre, Placement place);

// The sites in the shape's own unturned box, from its top-left corner.
std::vector<Point> sites(graphic::ShapeKind kind, float w, float h);
std::optional<Point> site_point(graphic::ShapeKind kind, Box box, Placement place,
                                std::uint32_t index);
std::optional<NearestSite> nearest_site(graphic::ShapeKind kind, Box box, Placement place, float px,
                                        float py);
// Moves the ends of the group's connectors onto the sites they are glued to;
// whether any connector changed.
bool reroute_group(para::InlineObject& group);

} // namespace scribola_doc::connector
