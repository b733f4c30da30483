#pragma once
// Glyph outlines as paths in font units with y growing downward, the origin
// on the baseline: what PDF export and rendering draw text with.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace scribola_fonts::fontdb {

struct PathEl {
    enum Kind : std::uint8_t { Move, Line, Quad, Cubic, Close };
    Kind kind = Move;
    std::array<double, 6> pts{}; // end point last: (x, y), (c, x, y) or (c1, c2, x, y)
    bool operator==(const PathEl&) const = default;
};
using Path = std::vector<PathEl>;
using SharedPath = std::shared_ptr<const Path>;

// Receives a glyph's outline from the font reader (y upward) and appends it to
// one path with every y negated.
class FlipPen {
public:
    explicit FlipPen(Path& path) : path_(path) {}
    void move_to(float x, float y);
    void line_to(float x, float y);
    void quad_to(float cx, float cy, float x, float y);
    void curve_to(float c1x, float c1y, float c2x, float c2y, float x, float y);
    void close();

private:
    Path& path_;
};

// Appends a close-path when the path ends inside an open contour.
void close_open_contour(Path& path);

} // namespace scribola_fonts::fontdb
