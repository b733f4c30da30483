// Display-list items: paints, the border-style mapping, mark styles, spins
// and author colours shared by every builder.
#include "scribola_layout/display.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "scribola_doc/document.hpp"
#include "scribola_doc/fill.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_geom/spin.hpp"

namespace scribola_layout::display {

namespace {

// The result can be empty; callers here then treat the angle as no turn.
std::optional<float> reduced_angle(float a) { return scribola_geom::reduced_degrees(a); }

// A flip counts even at angle 0. Without flips, the reduced angle must lie strictly between 0 and
// 360.
bool spin_counts(const Spin& s) {
    if (s.flip_h || s.flip_v)
        return true;
    const auto r = reduced_angle(s.angle);
    return r && *r > 0 && *r < 360.0f;
}

// Turns percent transparency into opacity: 25 gives 0.75, values outside 0 to 100 are clamped, and
// a value that is not finite counts as opaque.
float percent_alpha(float transparency) {
    const float t = std::isfinite(transparency) ? std::clamp(transparency, 0.0f, 100.0f) : 0.0f;
    return 1.0f - t / 100.0f;
}

} // namespace

// Comparing children compares everything nested below the group, so the cost grows with the whole
// subtree.
bool Draw::Group::operator==(const Group& o) const {
    return alt_text == o.alt_text && children == o.children && graphic_kind == o.graphic_kind;
}
bool Draw::Turned::operator==(const Turned& o) const {
    return children == o.children && dx == o.dx && dy == o.dy && turn == o.turn;
}
bool Draw::Spun::operator==(const Spun& o) const {
    return children == o.children && spin == o.spin && centre == o.centre;
}
bool Draw::Clipped::operator==(const Clipped& o) const {
    return children == o.children && clip == o.clip;
}

std::pair<LineStyle, float> border_line(scribola_doc::props::BorderStyle style, float width) {
    using BS = scribola_doc::props::BorderStyle;
    // Thick has no line style of its own and falls to Solid, so this larger minimum is what sets
    // it apart: Thick at 0.5 becomes Solid at 1.5.
    const float least = style == BS::Thick ? 1.5f : 0.25f;
    // std::max would return a not-a-number width unchanged, so it is replaced by the minimum
    // first.
    const float w = std::isnan(width) ? least : std::max(width, least);
    switch (style) {
    case BS::Double:
        return {LineStyle::Double, w};
    case BS::Dotted:
        return {LineStyle::DenseDotted, w};
    case BS::Dashed:
        return {LineStyle::DenseDashed, w};
    case BS::Triple:
        return {LineStyle::Triple, w};
    case BS::DotDash:
        return {LineStyle::DashDot, w};
    case BS::Wave:
        return {LineStyle::Wave, w};
    default:
        return {LineStyle::Solid, w};
    }
}

std::array<double, 6> Spin::matrix(float cx, float cy) const {
    return scribola_geom::Spin{angle, flip_h, flip_v}.matrix_exact(cx, cy);
}

// Works on a copy and multiplies each alpha, so fading adds up: 0.8 faded by 0.5 is 0.4. A paint
// kind other than Solid must have stops, or the visitor will not compile.
Paint Paint::faded(float factor) const {
    Paint p = *this;
    std::visit(
        [&](auto& k) {
            using K = std::decay_t<decltype(k)>;
            if constexpr (std::is_same_v<K, Solid>)
                k.alpha *= factor;
            else
                for (auto& s : k.stops)
                    s.alpha *= factor;
        },
        p.v);
    return p;
}

// Returns nothing when sanitizing rejects the fill, when it is neither solid nor gradient, or when
// the gradient pointer is null. Path gradients become radial paints and the others linear ones,
// placed in the box's page coordinates.
std::optional<Paint> paint_for(const scribola_doc::fill::Fill& document_fill, const Box& box) {
    using scribola_doc::fill::Gradient;
    // safe has to live to the end of the function, since fill, and the pointers taken from it,
    // refer into it.
    const auto safe = document_fill.sanitized();
    if (!safe)
        return std::nullopt;
    const scribola_doc::fill::Fill& fill = *safe;
    if (const auto* solid = std::get_if<scribola_doc::fill::SolidFill>(&fill.kind))
        return Paint{Paint::Solid{solid->color, percent_alpha(solid->transparency)}};
    const auto* gp = std::get_if<std::shared_ptr<const Gradient>>(&fill.kind);
    if (!gp || !*gp)
        return std::nullopt;
    const Gradient& g = **gp;
    std::vector<PaintStop> stops;
    stops.reserve(g.stops.size());
    for (const auto& s : g.stops) {
        const float pos = std::isfinite(s.pos) ? std::clamp(s.pos, 0.0f, 100.0f) : 0.0f;
        stops.push_back({pos / 100.0f, s.color, percent_alpha(s.transparency)});
    }
    auto fin = [](float v) { return std::isfinite(v) ? v : 0.0f; };
    const float x = fin(box.x), y = fin(box.y), w = fin(box.width), h = fin(box.height);
    if (const auto* path = std::get_if<scribola_doc::fill::PathGradient>(&g.kind.kind)) {
        // The focus holds percent insets from left, top, right and bottom, and the gradient's
        // centre is the middle of what they leave. Four insets of 50 in a 200 by 100 box at the
        // origin put it at (100, 50).
        const auto& f = path->focus;
        const float l = fin(f[0]), t = fin(f[1]), r = fin(f[2]), b = fin(f[3]);
        const float ax = x + w * l / 100, ay = y + h * t / 100;
        const float bx = x + w - w * r / 100, by = y + h - h * b / 100;
        const float cx = (ax + bx) / 2, cy = (ay + by) / 2;
        // Reaching the farthest corner lets the last stop cover the whole box; for that example
        // the radius is about 111.8. An empty box would give 0, so 0.01 is the least.
        float radius = 0;
        for (const auto& [px, py] : {std::pair{x, y}, {x + w, y}, {x, y + h}, {x + w, y + h}})
            radius = std::max(radius, std::hypot(px - cx, py - cy));
        if (!(radius >= 0.01f))
            radius = 0.01f;
        return Paint{Paint::Radial{radius, cx, cy, std::move(stops)}};
    }
    const auto& lin = std::get<scribola_doc::fill::LinearGradient>(g.kind.kind);
    const double theta = double(fin(lin.angle)) * 3.14159265358979323846 / 180.0;
    double dx = std::cos(theta), dy = std::sin(theta);
    // Dividing by the sides bends the angle to the box's shape. At 45 degrees in a 200 by 100 box
    // the direction becomes about (0.447, 0.894), so the line of middle colour runs along a
    // diagonal.
    if (lin.scaled && w > 0 && h > 0)
        dx /= w, dy /= h;
    const double len = std::hypot(dx, dy);
    // A zero or otherwise unusable length cannot be normalised, so the gradient runs left to
    // right.
    if (!std::isnormal(len)) {
        dx = 1, dy = 0;
    } else {
        dx /= len, dy /= len;
    }
    const double cx = x + w / 2.0, cy = y + h / 2.0;
    // Half the box's extent along the direction, so the ends of the line fall level with the
    // outermost corners. A 200 by 100 box at an unscaled 45 degrees gives about 106.
    const double half = (w * std::fabs(dx) + h * std::fabs(dy)) / 2;
    return Paint{Paint::Linear{float(cx - dx * half), float(cy - dy * half), float(cx + dx * half),
                               float(cy + dy * half), std::move(stops)}};
}

// The position in names is taken as the enum value, so both must keep the same order. Only an
// exact match counts.
std::optional<InsertMark> InsertMark::parse(std::string_view name) {
    for (std::size_t i = 0; i < std::size(names); ++i)
        if (name == names[i])
            return InsertMark(Value(i));
    return std::nullopt;
}

// Depends on the order of its own names table in the same way as InsertMark::parse.
std::optional<DeleteMark> DeleteMark::parse(std::string_view name) {
    for (std::size_t i = 0; i < std::size(names); ++i)
        if (name == names[i])
            return DeleteMark(Value(i));
    return std::nullopt;
}

// Takes over items. Without an effective spin they join out directly, with no extra nesting;
// otherwise they become one Spun draw that turns about the box's centre.
void spin_wrap(const Spin& spin, const Box& box, std::vector<Draw> items, std::vector<Draw>& out) {
    if (!spin_counts(spin)) {
        if (out.empty())
            out = std::move(items);
        else
            out.insert(out.end(), std::make_move_iterator(items.begin()),
                       std::make_move_iterator(items.end()));
        return;
    }
    out.push_back(
        Draw{Draw::Spun{std::move(items), spin, {box.x + box.width / 2, box.y + box.height / 2}}});
}

// A single flip in the parent reverses the sense in which the child turns, so its angle is
// subtracted: a parent at 30 with flip_h and a child at 10 give 20. Two flips keep the sense.
// Equal flips in parent and child cancel out.
Spin combine_spin(const Spin& parent, const Spin& child) {
    const float sum =
        parent.flip_h == parent.flip_v ? parent.angle + child.angle : parent.angle - child.angle;
    const auto r = reduced_angle(sum);
    return Spin{r ? *r : 0.0f, parent.flip_h != child.flip_h, parent.flip_v != child.flip_v};
}

// Finds the angle to use inside the spun shape so that the shadow keeps its direction on the page.
// The turn is taken off first, then the flips are undone: 45 under a turn of 90 becomes -45 before
// reduction, and 45 under flip_h alone becomes 135.
float shadow_angle(float angle, bool rot_with_shape, const Spin& parent, const Spin& own) {
    if (rot_with_shape)
        return angle;
    const Spin s = combine_spin(parent, own);
    if (!spin_counts(s))
        return angle;
    constexpr double deg = 3.14159265358979323846 / 180.0;
    const auto turned = reduced_angle(s.angle);
    const double a = double(angle) * deg, r = (turned ? *turned : 0.0f) * deg;
    const double h = s.flip_h ? -1 : 1, v = s.flip_v ? -1 : 1;
    const auto out =
        reduced_angle(float(std::atan2(v * std::sin(a - r), h * std::cos(a - r)) / deg));
    return out ? *out : 0.0f;
}

// Changes only the shadow's angle, in a copy; effects without a shadow come back as they were.
scribola_doc::drawing::ShapeEffects
corrected_effects(const scribola_doc::drawing::ShapeEffects& effects, const Spin& parent,
                  const Spin& own) {
    scribola_doc::drawing::ShapeEffects out = effects;
    if (out.shadow)
        out.shadow->angle =
            shadow_angle(out.shadow->angle, out.shadow->rot_with_shape, parent, own);
    return out;
}

// Objects other than these four kinds have no float to read and get the default spin.
Spin object_spin(const scribola_doc::para::InlineObject& obj) {
    using IO = scribola_doc::para::InlineObject;
    const scribola_doc::para::Float* f = nullptr;
    if (const auto* i = obj.as<IO::Image>())
        f = &i->float_;
    else if (const auto* g = obj.as<IO::Graphic>())
        f = &g->float_;
    else if (const auto* s = obj.as<IO::Shape>())
        f = &s->float_;
    else if (const auto* gr = obj.as<IO::Group>())
        f = &gr->float_;
    if (!f)
        return {};
    const auto s = f->spin();
    return Spin{s.angle, s.flip_h, s.flip_v};
}

// Numbers authors by first appearance: with revisions by A, B, A and C, C gets 2. An author not in
// the list gets 0, the same as the first one. The views in seen point into revisions.
std::uint32_t author_index(const std::vector<scribola_doc::Revision>& revisions,
                           std::string_view author) {
    std::vector<std::string_view> seen;
    for (const auto& r : revisions) {
        if (std::find(seen.begin(), seen.end(), std::string_view(r.author)) != seen.end())
            continue;
        if (r.author == author)
            return std::uint32_t(seen.size());
        seen.push_back(r.author);
    }
    return 0;
}

// Colours repeat after six, so index 6 looks the same as index 0.
Rgb author_color(std::uint32_t index) {
    static constexpr Rgb palette[6] = {{0xB0, 0x1E, 0x8F}, {0x1E, 0x6E, 0xB0}, {0x2E, 0x8B, 0x3E},
                                       {0xC0, 0x5A, 0x10}, {0x70, 0x3C, 0xB0}, {0x0E, 0x7C, 0x86}};
    return palette[index % 6];
}

} // namespace scribola_layout::display
