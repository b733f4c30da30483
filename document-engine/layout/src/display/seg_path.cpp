// Segment paths widened for the painters.
#include "scribola_layout/display.hpp"

namespace scribola_layout::display {

// Turns each variant segment into a flat one with six coordinate slots, in the same order. Move
// and Line use the first two slots, Cubic puts both control points before its end point, and
// whatever else arrives becomes a Close.
std::vector<ArtSeg> seg_path(const std::vector<PathSeg>& segs) {
    using namespace scribola_doc::graphic;
    std::vector<ArtSeg> out;
    out.reserve(segs.size());
    for (const auto& s : segs) {
        if (const auto* m = std::get_if<MoveSeg>(&s.seg)) out.push_back({ArtSeg::Move, {m->x, m->y, 0, 0, 0, 0}});
        else if (const auto* l = std::get_if<LineSeg>(&s.seg)) out.push_back({ArtSeg::Line, {l->x, l->y, 0, 0, 0, 0}});
        else if (const auto* c = std::get_if<CubicSeg>(&s.seg))
            out.push_back({ArtSeg::Cubic, {c->x1, c->y1, c->x2, c->y2, c->x, c->y}});
        else out.push_back({ArtSeg::Close, {}});
    }
    return out;
}

} // namespace scribola_layout::display
