// WordArt outlines: glyph runs as paths, warps into arches and envelopes,
// the effects of a run and the painting layers of text drawn as outlines.
#include "scribola_layout/wordart.hpp"

#include <algorithm>
#include <cmath>

#include "scribola_doc/shape_effects.hpp"
#include "scribola_fonts/fontdb.hpp"

namespace scribola_layout::wordart {

namespace {

// Turns glyph runs into outlines, bends them to a text warp and splits an outline into painting
// layers. Bending works in two passes: warp_item_frames first gathers the outlines of all frames
// and their common box, then Warp::new_ picks the shape from the preset and warp_path maps each
// point through it. The common box must be complete before anything is bent, since a point's place
// in it decides where it lands. Separately, run_effects merges a run's simple flags with its
// explicit effects, and art_layers turns effects into fills and strokes.
constexpr double kPi = 3.14159265358979323846;
// Largest gap allowed between a curve and the lines replacing it, in the path's own units; flatten
// derives its step count from it.
constexpr double kTolerance = 0.05;
constexpr std::size_t kMaxSteps = 256;
// A bent path holds at most this many elements: every line of it may be cut
// into 256 steps, so a large hostile path could otherwise grow without end.
constexpr std::size_t kMaxWarped = 250'000;

// Takes control points as well as end points, so the box surely holds each curve but can be larger
// than the ink. An empty path leaves the infinities in place, which finite_box then rejects. A NaN
// coordinate never wins a comparison here and is passed over.
std::array<double, 4> path_bounds(const Path& path) {
    std::array<double, 4> b{INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (const auto& s : path) {
        const int n = s.kind == ArtSeg::Cubic ? 3 : s.kind == ArtSeg::Quad ? 2 : s.kind == ArtSeg::Close ? 0 : 1;
        for (int i = 0; i < n; ++i) {
            b[0] = std::min(b[0], s.pts[2 * i]), b[1] = std::min(b[1], s.pts[2 * i + 1]);
            b[2] = std::max(b[2], s.pts[2 * i]), b[3] = std::max(b[3], s.pts[2 * i + 1]);
        }
    }
    return b;
}

// Tells a usable box from one that no point has touched or that an infinite coordinate has
// stretched.
bool finite_box(const std::array<double, 4>& b) {
    return std::isfinite(b[0]) && std::isfinite(b[1]) && std::isfinite(b[2]) && std::isfinite(b[3]);
}

// Transparency in percent as an opacity factor.
float opaque_part(float transparency) { return 1 - std::clamp(transparency, 0.0f, 100.0f) / 100; }

// Lines through a quadratic or cubic curve within the tolerance.
template <class Emit>
void flatten(double x0, double y0, const ArtSeg& s, Emit&& emit) {
    // The deviation is how far the curve can stray from a single chord, and it shrinks with the
    // square of the number of pieces, hence the square root below. A quadratic from (0,0) over
    // (10,20) to (20,0) gives 40 / 4 = 10, so sqrt(10 / 0.05) = 14.1 and 15 lines.
    const auto& p = s.pts;
    double dev;
    if (s.kind == ArtSeg::Quad) dev = std::hypot(x0 - 2 * p[0] + p[2], y0 - 2 * p[1] + p[3]) / 4;
    else
        dev = std::max(std::hypot(x0 - 2 * p[0] + p[2], y0 - 2 * p[1] + p[3]),
                       std::hypot(p[0] - 2 * p[2] + p[4], p[1] - 2 * p[3] + p[5])) * 0.75;
    // A deviation that is not finite must not reach the cast to an integer, so such a curve
    // becomes one line.
    std::size_t n = std::isfinite(dev) ? std::size_t(std::ceil(std::sqrt(dev / kTolerance))) : 1;
    n = std::clamp<std::size_t>(n, 1, 1024);
    // Starts at 1 because the caller already stands on the curve's start; the last step has t = 1
    // and lands on its end point.
    for (std::size_t k = 1; k <= n; ++k) {
        const double t = double(k) / n, u = 1 - t;
        if (s.kind == ArtSeg::Quad)
            emit(u * u * x0 + 2 * u * t * p[0] + t * t * p[2], u * u * y0 + 2 * u * t * p[1] + t * t * p[3]);
        else
            emit(u * u * u * x0 + 3 * u * u * t * p[0] + 3 * u * t * t * p[2] + t * t * t * p[4],
                 u * u * u * y0 + 3 * u * u * t * p[1] + 3 * u * t * t * p[3] + t * t * t * p[5]);
    }
}

} // namespace

// Scales outlines from font units to the run's size and sets them at the glyph positions, all in
// one path. There is no flip of y, so outline and page must share the same y direction.
Path glyph_path(const display::Face& face, const std::vector<display::Draw::Glyph>& glyphs, bool oblique, float size) {
    auto& db = scribola_fonts::fontdb::init_system_db();
    // The floor of 1 keeps the division below from blowing up on a zero, negative or NaN em size.
    const double upem = std::isnan(face.units_per_em) ? 1 : std::max(face.units_per_em, 1.0);
    // The slant moves x against y: at size 10 with 1000 units per em, e is 0.01 and m is -0.0021,
    // so a point 700 units above the baseline (y = -700) moves right by 1.47.
    const double e = size / upem, m = oblique ? -0.21 * e : 0;
    Path out;
    for (const auto& g : glyphs) {
        // One glyph with a broken position is dropped alone, so that it cannot spoil the bounds of
        // the whole run.
        if (!std::isfinite(g.x) || !std::isfinite(g.y)) continue;
        const auto outline = db.outline(face, g.id);
        for (const auto& el : *outline) {
            ArtSeg s;
            // A plain cast: the outline's kinds and ArtSeg::Kind must keep the same numeric
            // values.
            s.kind = ArtSeg::Kind(el.kind);
            for (int i = 0; i < 3; ++i) {
                const double px = el.pts[2 * i], py = el.pts[2 * i + 1];
                s.pts[2 * i] = g.x + e * px + m * py;
                s.pts[2 * i + 1] = g.y + e * py;
            }
            if (s.kind == ArtSeg::Close) s.pts = {};
            out.push_back(s);
        }
    }
    return out;
}

// Gives the top and bottom edge of the text at u, as shares of the target height with 0 at the
// top; u runs from 0 at the left to 1 at the right and a is the strength of the bend. SlantUp with
// a = 0.4 goes from {0.4, 1} at the left to {0, 0.6} at the right.
std::pair<float, float> profile_edges(Profile profile, float u, float a) {
    // 1 at both ends and 0 in the middle, which gives chevrons and triangles their point.
    const float k = std::fabs(2 * u - 1);
    switch (profile) {
    case Profile::Wave: {
        // Both edges move by the same sine, so the band keeps a height of 1 - 2a throughout.
        const float s = std::sin(2 * float(kPi) * u);
        return {a - a * s, 1 - a - a * s};
    }
    case Profile::SlantUp: return {a * (1 - u), 1 - a * u};
    case Profile::SlantDown: return {a * u, 1 - a * (1 - u)};
    case Profile::Inflate: {
        // The sine is 0 at the ends and 1 in the middle: Inflate reaches the full height in the
        // middle, Deflate at the ends.
        const float s = std::sin(float(kPi) * u);
        return {a * (1 - s), 1 - a * (1 - s)};
    }
    case Profile::Deflate: {
        const float s = std::sin(float(kPi) * u);
        return {a * s, 1 - a * s};
    }
    case Profile::Chevron: return {a * k, 1 - a * (1 - k)};
    case Profile::ChevronInverted: return {a * (1 - k), 1 - a * k};
    case Profile::Triangle: return {a * k, 1};
    case Profile::TriangleInverted: return {0, 1 - a * k};
    }
    return {0, 1};
}

std::optional<Warp> Warp::new_(const scribola_doc::wordart::TextWarp& tw, display::Box rect, float ratio) {
    if (!std::isfinite(rect.width) || !std::isfinite(rect.height) || !(rect.width > 0.5f) || !(rect.height > 0.5f))
        return std::nullopt;
    const auto adj = tw.adj_value("adj");
    // For arches the adjustment divided by 60000 is an angle in degrees, kept within 10 to 350:
    // 10800000 gives 180 degrees, the same half circle as without an adjustment.
    const float arch = adj ? float(std::clamp(double(*adj) / 60000, 10.0, 350.0) * 0.017453292) : float(kPi);
    struct Row {
        const char* name;
        Profile profile;
        float fallback, most;
    };
    // Name, profile, strength without an adjustment, and the strongest bend allowed. The upper
    // limits keep the top edge above the bottom edge: Inflate at 0.45 still leaves a tenth of the
    // height at its ends.
    static constexpr Row rows[] = {
        {"textWave1", Profile::Wave, 0.125f, 0.3f},
        {"textSlantUp", Profile::SlantUp, 0.4f, 0.9f},
        {"textSlantDown", Profile::SlantDown, 0.4f, 0.9f},
        {"textInflate", Profile::Inflate, 0.3f, 0.45f},
        {"textDeflate", Profile::Deflate, 0.3f, 0.45f},
        {"textChevron", Profile::Chevron, 0.4f, 0.9f},
        {"textChevronInverted", Profile::ChevronInverted, 0.4f, 0.9f},
        {"textTriangle", Profile::Triangle, 0.5f, 0.9f},
        {"textTriangleInverted", Profile::TriangleInverted, 0.5f, 0.9f},
    };
    Warp w;
    w.rect = rect;
    for (const auto& r : rows) {
        if (tw.preset != r.name) continue;
        w.shape = Envelope{r.profile};
        // Here the adjustment counts in 100000ths of the height, so 12500 means 0.125.
        w.amount = adj ? std::clamp(float(double(*adj) / 100000), 0.0f, r.most) : r.fallback;
        return w;
    }
    Arch a;
    // Angles run counterclockwise from the right, and a negative sweep goes clockwise. A half
    // circle upwards starts at pi and sweeps by -pi, from left over the top to right; downwards it
    // runs from pi to 2 pi through the bottom. The circle ignores the adjustment and leaves a gap
    // of 0.04 radians at the bottom, so its ends do not meet.
    if (tw.preset == "textArchUp") a = {true, float(kPi / 2 + arch / 2), -arch};
    else if (tw.preset == "textArchDown") a = {false, 4.712389f - arch / 2, arch};
    else if (tw.preset == "textCircle") a = {true, 4.692389f, -6.2431855f};
    else return std::nullopt;
    w.shape = a;
    const float r = std::isfinite(ratio) ? std::clamp(ratio, 0.0f, 10.0f) : 0.2f;
    // With an outer radius of 1 the sweep is also the arc's length, so ratio times sweep keeps the
    // text's proportions: 0.1 over a half circle gives 0.314. The limits keep the band visible and
    // its inner edge away from the centre.
    w.thickness = std::clamp(r * std::fabs(a.sweep), 0.08f, 0.6f);
    return w;
}

// Maps a path from its bounds into the warp's rectangle. Straight lines must be cut up first,
// since moving only their ends would leave them straight. Bounds may be wider than the path, as
// when several runs are bent together.
Path warp_path(const Path& path, std::array<double, 4> bounds, const Warp& warp) {
    const double w = std::max(bounds[2] - bounds[0], 0.001), h = std::max(bounds[3] - bounds[1], 0.001);
    // A line across the full width takes 96 pieces, fewer once the text is narrower than 24, where
    // the floor of 0.25 takes over.
    const double step = std::max(w / 96, 0.25);
    auto map = [&](double x, double y) -> std::array<double, 2> {
        float u = float((x - bounds[0]) / w), v = float((y - bounds[1]) / h);
        if (!std::isfinite(u)) u = 0;
        if (!std::isfinite(v)) v = 0;
        const auto& r = warp.rect;
        if (const auto* e = std::get_if<Warp::Envelope>(&warp.shape)) {
            // The edges are only looked up within -1 to 2, while the x position below uses the
            // unclamped u.
            const auto [top, bottom] = profile_edges(e->profile, std::clamp(u, -1.0f, 2.0f), warp.amount);
            return {double(r.x + u * r.width), double(r.y + (top + v * (bottom - top)) * r.height)};
        }
        const auto& a = std::get<Warp::Arch>(warp.shape);
        const float theta = a.start + u * a.sweep;
        // On an upward arch the text's top (v = 0) lies on the outer edge; on a downward one it
        // lies on the inner edge, so letters stay upright in both.
        const float rad = a.up ? 1 - v * warp.thickness : 1 - warp.thickness + v * warp.thickness;
        const float hw = r.width / 2, hh = r.height / 2;
        // Half width and half height serve as separate radii, so the arch follows an ellipse
        // filling the rectangle; sine is subtracted because y grows downwards.
        return {double(r.x + hw + hw * rad * std::cos(theta)), double(r.y + hh - hh * rad * std::sin(theta))};
    };
    Path out;
    std::optional<std::array<double, 2>> last;
    // Takes source coordinates and remembers them in source space, so pieces are spaced evenly
    // before bending. Without an earlier point it starts a subpath instead.
    auto line_to = [&](double x, double y) {
        if (!last) {
            const auto q = map(x, y);
            out.push_back({ArtSeg::Move, {q[0], q[1], 0, 0, 0, 0}});
            last = {x, y};
            return;
        }
        const double dx = x - (*last)[0], dy = y - (*last)[1];
        double steps = std::ceil(std::hypot(dx, dy) / step);
        // Written as a negation to catch NaN as well as the 0 of a line without length.
        if (!(steps >= 1)) steps = 1;
        const std::size_t n = std::size_t(std::min<double>(steps, kMaxSteps));
        for (std::size_t k = 1; k <= n && out.size() < kMaxWarped; ++k) {
            const auto q = map((*last)[0] + dx * double(k) / n, (*last)[1] + dy * double(k) / n);
            out.push_back({ArtSeg::Line, {q[0], q[1], 0, 0, 0, 0}});
        }
        last = {x, y};
    };
    double cx = 0, cy = 0; // the flattening's current point
    for (const auto& s : path) {
        if (out.size() >= kMaxWarped) break;
        switch (s.kind) {
        case ArtSeg::Move: {
            const auto q = map(s.pts[0], s.pts[1]);
            out.push_back({ArtSeg::Move, {q[0], q[1], 0, 0, 0, 0}});
            last = {s.pts[0], s.pts[1]};
            cx = s.pts[0], cy = s.pts[1];
            break;
        }
        case ArtSeg::Line:
            line_to(s.pts[0], s.pts[1]);
            cx = s.pts[0], cy = s.pts[1];
            break;
        case ArtSeg::Quad:
        case ArtSeg::Cubic:
            // Each flattened piece passes through line_to and may be cut again.
            flatten(cx, cy, s, line_to);
            cx = s.pts[s.kind == ArtSeg::Quad ? 2 : 4], cy = s.pts[s.kind == ArtSeg::Quad ? 3 : 5];
            break;
        case ArtSeg::Close: out.push_back({ArtSeg::Close, {}}); break;
        }
    }
    return out;
}

namespace {

// A path moved by (dx, dy).
Path shifted(Path path, double dx, double dy) {
    if (dx == 0 && dy == 0) return path;
    for (auto& seg : path) {
        if (seg.kind == ArtSeg::Close) continue;
        const std::size_t n = seg.kind == ArtSeg::Cubic ? 6 : seg.kind == ArtSeg::Quad ? 4 : 2;
        for (std::size_t k = 0; k < n; k += 2) seg.pts[k] += dx, seg.pts[k + 1] += dy;
    }
    return path;
}

} // namespace

// Bends the runs of several frames as one text. False means nothing was warped and the items are
// unchanged, because the first pass only copies outlines.
bool warp_item_frames(const std::vector<WarpFrame>& frames, const scribola_doc::wordart::TextWarp& tw,
                      display::Box rect) {
    using display::Draw;
    // The outline of every run, unwarped and in the common frame, and the
    // union of their boxes.
    std::vector<std::vector<std::optional<Path>>> paths(frames.size());
    std::array<double, 4> all{INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (std::size_t f = 0; f < frames.size(); ++f) {
        auto& items = *frames[f].items;
        paths[f].resize(items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            auto& path = paths[f][i];
            // Runs that are already transparent get no outline, but the second pass still keeps
            // them among the unseen ones.
            if (const auto* g = items[i].as<Draw::Glyphs>(); g && g->face && g->alpha > 0)
                path = glyph_path(*g->face, g->glyphs, g->fake_italic, g->size);
            else if (const auto* a = items[i].as<Draw::ArtPath>())
                path = a->path;
            if (!path) continue;
            // Adding the frame's offset puts all outlines in one coordinate system; the second
            // pass subtracts it again.
            path = shifted(std::move(*path), frames[f].dx, frames[f].dy);
            const auto b = path_bounds(*path);
            // A run of spaces has an empty outline and must not make the common box infinite.
            if (!finite_box(b)) continue;
            all = {std::min(all[0], b[0]), std::min(all[1], b[1]), std::max(all[2], b[2]), std::max(all[3], b[3])};
        }
    }
    if (!finite_box(all)) return false;
    const double width = std::max(all[2] - all[0], 0.001);
    const auto warp = Warp::new_(tw, rect, float((all[3] - all[1]) / width));
    if (!warp) return false;
    // Per frame: the bent outlines in order, then every run unseen, so that
    // the text stays extractable without being drawn among the outlines.
    // Shading and rules have no outline to bend and are left out.
    for (std::size_t f = 0; f < frames.size(); ++f) {
        auto& items = *frames[f].items;
        std::vector<Draw> out, unseen;
        out.reserve(items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            auto* g = items[i].as<Draw::Glyphs>();
            if (paths[f][i]) {
                // Bent in the common frame, drawn in the items' own.
                auto bent = shifted(warp_path(*paths[f][i], all, *warp), -frames[f].dx, -frames[f].dy);
                if (auto* a = items[i].as<Draw::ArtPath>()) {
                    a->path = std::move(bent);
                    a->background.reset();
                    out.push_back(std::move(items[i]));
                } else if (g && !bent.empty()) {
                    // Has to read the run's alpha before it is set to 0 below, or the outline
                    // would vanish too.
                    out.push_back(Draw{Draw::ArtPath{std::move(bent), TextEffects{}, std::nullopt, g->alpha, g->color}});
                }
            }
            if (g) {
                g->alpha = 0;
                g->background.reset();
                unseen.push_back(std::move(items[i]));
            }
        }
        for (auto& d : unseen) out.push_back(std::move(d));
        items = std::move(out);
    }
    return true;
}

bool warp_items(std::vector<display::Draw>& items, const scribola_doc::wordart::TextWarp& tw, display::Box rect) {
    // A single frame without an offset is its own common frame.
    return warp_item_frames({WarpFrame{&items, 0, 0}}, tw, rect);
}

// Yields nothing when the run has neither flags nor explicit effects. Otherwise effects are built
// from the flags first and the explicit ones are laid over them.
std::optional<TextEffects> run_effects(const scribola_doc::resolve::ResolvedChar& rc, display::Rgb color) {
    const TextEffects* explicit_fx = rc.text_effects ? &*rc.text_effects : nullptr;
    if (!rc.outline && !rc.shadow && !rc.emboss && !rc.engrave) {
        if (explicit_fx) return *explicit_fx;
        return std::nullopt;
    }
    TextEffects fx;
    if (rc.outline) {
        // An outlined run is hollow: no fill, just a thin line in the text colour.
        fx.fill = scribola_doc::wordart::TextFill{scribola_doc::wordart::TextFill::None{}};
        fx.outline = scribola_doc::wordart::TextOutline{color, 0.5f, 0};
    }
    if (rc.shadow || rc.emboss || rc.engrave) {
        scribola_doc::wordart::Shadow sh;
        sh.color = {128, 128, 128};
        sh.transparency = 0;
        sh.blur = 0;
        // A twentieth of the text size: 24 gives 1.2, and from 120 upwards it stays at 6.
        sh.distance = std::clamp(rc.size / 20, 0.5f, 6.0f);
        // With y downwards, 45 throws the shadow to the lower right and 225 to the upper left.
        // Engrave wins if several flags are set.
        sh.angle = rc.engrave ? 225 : 45;
        sh.rot_with_shape = false;
        fx.shadow = sh;
    }
    if (explicit_fx) fx.overlay(*explicit_fx);
    return fx;
}

// Lists the layers from back to front: reflection, shadow, glow, fill, outline. An empty path or
// one without a finite box has no layers.
std::vector<ArtLayer> art_layers(const Path& path, const TextEffects& raw, display::Rgb color, float opacity) {
    std::vector<ArtLayer> out;
    const TextEffects fx = raw.sanitized();
    opacity = std::isfinite(opacity) ? std::clamp(opacity, 0.0f, 1.0f) : 1;
    const auto b = path_bounds(path);
    if (path.empty() || !finite_box(b)) return out;
    using scribola_doc::wordart::TextFill;
    const TextFill fill = fx.fill ? *fx.fill : TextFill{TextFill::Solid{color, 0}};
    // An outline without a colour counts as none; the colour is dereferenced only behind this
    // check.
    const bool outlined = fx.outline && fx.outline->color;
    // The colour the reflection is painted in.
    display::Rgb key = color;
    // A gradient lends its stop at half the count, which is the second of two or three. The
    // outline's colour serves only when there is no such fill.
    if (const auto* s = std::get_if<TextFill::Solid>(&fill.kind)) key = s->color;
    else if (const auto* g = std::get_if<TextFill::Gradient>(&fill.kind); g && !g->stops.empty())
        key = g->stops[g->stops.size() / 2].color;
    else if (outlined) key = *fx.outline->color;

    if (const auto& r = fx.reflection) {
        ArtLayer l;
        // Mirrors y so that the bottom edge lands just below itself by the distance. With top 80,
        // bottom 100 and distance 4 the axis is 204: 100 becomes 104 and 80 becomes 124.
        const double axis = 2 * b[3] + r->distance;
        for (auto s : path) {
            for (int i = 1; i < 6; i += 2)
                if (s.kind != ArtSeg::Close) s.pts[i] = axis - s.pts[i];
            l.path.push_back(s);
        }
        const float top = float(b[3] + r->distance);
        // The fade covers size percent of the text's height, from the mirrored edge down; at least
        // a hundredth, so that the gradient keeps a length.
        ArtLayer::Linear lin{float(b[0]), top, float(b[0]), top + std::max(r->size / 100, 0.01f) * float(b[3] - b[1]), {}};
        lin.stops = {{0, key, opacity * opaque_part(r->transparency)}, {1, key, 0}};
        l.paint = ArtLayer::Fill{};
        l.brush = std::move(lin);
        out.push_back(std::move(l));
    }
    auto alpha0 = [&](float transparency) {
        // A transparency that is not finite counts as 60 percent.
        return std::isfinite(transparency) ? opacity * opaque_part(transparency) : opacity * 0.39999998f;
    };
    if (const auto& sh = fx.shadow) {
        double angle = std::isfinite(sh->angle) ? std::clamp<double>(sh->angle, -1e6, 1e6) : 45;
        angle = std::fmod(angle, 360.0);
        if (angle < 0) angle += 360;
        double rad = angle * 0.017453292;
        // Adding 360 to a tiny negative angle can round to exactly 360, which is then taken as 0.
        if (!std::isfinite(rad) || !(angle < 360)) rad = 0;
        const double dist = std::isfinite(sh->distance) ? std::clamp<double>(sh->distance, 0, 200) : 0;
        const double dx = dist * std::cos(rad), dy = dist * std::sin(rad);
        Path moved = path;
        for (auto& s : moved)
            if (s.kind != ArtSeg::Close)
                for (int i = 0; i < 6; i += 2) s.pts[i] += dx, s.pts[i + 1] += dy;
        for (auto [offset, a] : scribola_doc::effects::bands(0, sh->blur * 0.5f, alpha0(sh->transparency))) {
            out.push_back({moved, ArtLayer::Fill{}, ArtLayer::Solid{sh->color, a}, false});
            // A stroke is centred on the outline, so twice the offset reaches that offset
            // outwards. The innermost bands are too thin to need one.
            if (offset > 0.05f) out.push_back({moved, ArtLayer::Stroke{2 * offset}, ArtLayer::Solid{sh->color, a}, false});
        }
    }
    // Glow consists of strokes alone, with no fill of its own.
    if (const auto& g = fx.glow)
        for (auto [offset, a] : scribola_doc::effects::bands(0, g->size, alpha0(g->transparency)))
            if (offset > 0.05f) out.push_back({path, ArtLayer::Stroke{2 * offset}, ArtLayer::Solid{g->color, a}, false});
    if (const auto* s = std::get_if<TextFill::Solid>(&fill.kind)) {
        out.push_back({path, ArtLayer::Fill{}, ArtLayer::Solid{s->color, opacity * opaque_part(s->transparency)}, true});
    } else if (const auto* g = std::get_if<TextFill::Gradient>(&fill.kind)) {
        const double a = g->angle * kPi / 180;
        const double cx = (b[0] + b[2]) / 2, cy = (b[1] + b[3]) / 2;
        // Half the box's extent along the gradient's direction, so the end stops fall on its edges
        // or corners: a box of 100 by 20 gives 50 at 0 degrees and 10 at 90.
        const double L = ((b[2] - b[0]) * std::fabs(std::cos(a)) + (b[3] - b[1]) * std::fabs(std::sin(a))) / 2;
        if (std::isfinite(L) && std::isfinite(a)) {
            ArtLayer::Linear lin{float(cx - L * std::cos(a)), float(cy - L * std::sin(a)), float(cx + L * std::cos(a)),
                                 float(cy + L * std::sin(a)), {}};
            for (const auto& st : g->stops) lin.stops.push_back({st.pos / 100, st.color, opacity * opaque_part(st.transparency)});
            out.push_back({path, ArtLayer::Fill{}, std::move(lin), true});
        }
    }
    // Comes last so that it lies over the fill, and is never thinner than 0.25.
    if (outlined)
        out.push_back({path, ArtLayer::Stroke{std::max(fx.outline->width, 0.25f)},
                       ArtLayer::Solid{*fx.outline->color, opacity * opaque_part(fx.outline->transparency)}, true});
    return out;
}

} // namespace scribola_layout::wordart
