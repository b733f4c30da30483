// Drawn-object anchors: each FSPA of the main or header drawing becomes a
// floating picture, shape or group.
#include <algorithm>
#include <cmath>

#include "internal.hpp"

namespace scribola_docbin::drawing {

namespace {

using scribola_doc::InlineObject;
using scribola_doc::para::Float;
using scribola_doc::wrap::FloatAlign;
using scribola_doc::wrap::RelativeFrom;
using scribola_doc::wrap::WrapMode;
using scribola_doc::drawing::ShapeKind;

// Bound for positions, sizes and scales inside a group, so that factors multiplied from one
// nesting level to the next stay finite.
constexpr float LIMIT = 10000000.0f;

// Infinity and NaN become 0 rather than a bound; std::clamp alone would hand a NaN straight back.
float clampf(float v, float lo, float hi) { return std::isfinite(v) ? std::clamp(v, lo, hi) : 0.0f; }

// An empty result makes the caller drop the object, and type 0 gets it even when a text story is
// linked. A type not listed becomes a text box if linked, otherwise a rectangle.
std::optional<ShapeKind> kind_of(std::uint16_t type, bool linked) {
    switch (type) {
    case 0: return std::nullopt;
    case 2: return ShapeKind::RoundedRectangle;
    case 3: return ShapeKind::Ellipse;
    case 4: return ShapeKind::Diamond;
    case 5: return ShapeKind::Triangle;
    case 6: return ShapeKind::RightTriangle;
    case 12:
    case 187: return ShapeKind::Star;
    case 13:
    case 69: return ShapeKind::Arrow;
    case 20:
    case 32: return ShapeKind::Line;
    case 66: return ShapeKind::ArrowLeft;
    case 67: return ShapeKind::ArrowDown;
    case 68: return ShapeKind::ArrowUp;
    case 74: return ShapeKind::Heart;
    case 202: return ShapeKind::TextBox;
    default: return linked ? ShapeKind::TextBox : ShapeKind::Rectangle;
    }
}

// A point is 12700 EMU, so 114300 gives 9 pt. Present values are capped at 1584 pt; the fallback
// is returned as it is.
float emu_pt(std::optional<std::uint32_t> v, float absent) {
    return v ? std::min(float(*v) / 12700.0f, 1584.0f) : absent;
}

// Serves both anchored objects and group members. It stores w and h untouched, so they are points
// for the former and group units for the latter. A picture reference wins over the shape type, and
// an empty result means there is nothing to draw.
std::optional<InlineObject> object_for_node(const officeart::ShapeValues& s, const Float& place,
                                            float w, float h, const Inputs& in) {
    if (s.pib) {
        auto& cache = in.store->blip_cache;
        std::optional<std::string> name;
        if (auto it = cache.find(*s.pib); it != cache.end()) {
            name = it->second;
        } else if (in.store->cached() < media::CACHE_LIMIT && *s.pib >= 1 &&
                   *s.pib <= in.group->blips.size()) {
            // pib counts from 1, so 1 selects blips[0]; 0 or a number past the end leaves name
            // empty, as does a full store.
            if (auto pic = officeart::blip_data(in.group->blips[*s.pib - 1], *in.delay, in.store->remaining()))
                name = media::register_picture(*in.store, std::move(pic->bytes), pic->format, pic->not_drawable);
            // Failures are stored too, so a picture used by many shapes is tried once and not
            // decoded again for each of them.
            cache[*s.pib] = name;
        }
        // A picture that cannot be had drops the object; it does not turn into a plain rectangle.
        if (!name)
            return std::nullopt;
        InlineObject::Image img;
        img.media = *name;
        img.alt = s.description;
        img.float_ = place;
        std::copy(s.crop.begin(), s.crop.end(), img.crop);
        img.w = w;
        img.h = h;
        return InlineObject(std::move(img));
    }
    // Looked up before the kind is chosen, because a linked story decides what an unlisted shape
    // type becomes.
    std::optional<std::uint32_t> story;
    if (s.spid)
        if (auto it = in.text_boxes->find(*s.spid); it != in.text_boxes->end())
            story = it->second;
    const auto kind = kind_of(s.shape_type, story.has_value());
    if (!kind)
        return std::nullopt;
    InlineObject::Shape shape;
    shape.kind = *kind;
    const bool line_type = s.shape_type == 20 || s.shape_type == 32;
    // A missing fill flag counts as filled, and a fill without a usable colour is white. Line
    // types get no fill.
    if (!line_type && s.filled.value_or(true)) {
        scribola_doc::drawing::Fill fill;
        const scribola_doc::Rgb white{255, 255, 255};
        fill.kind = scribola_doc::drawing::Fill::Solid{s.fill && s.fill->usable ? s.fill->rgb : white, 0};
        shape.fill = fill;
    }
    // A missing line flag counts as outlined: black and 0.75 pt unless the shape says otherwise,
    // with the width capped at 100 pt.
    if (s.lined.value_or(true)) {
        shape.stroke = s.line && s.line->usable ? s.line->rgb : scribola_doc::Rgb{0, 0, 0};
        shape.stroke_width = s.line_width ? std::min(float(*s.line_width) / 12700.0f, 100.0f) : 0.75f;
    }
    if ((s.text_box || s.shape_type == 202) && story) {
        shape.story = story;
        if (in.box_text) {
            // Entries are kept per story. If two shapes share one, the later shape's insets and
            // fit remain, while inset_given stays true once either of them gave a side.
            BoxText& t = (*in.box_text)[*story];
            // What a side leaves out is the usual room: 0.1 inch across,
            // 0.05 inch above and below.
            static constexpr std::uint32_t usual[4] = {91440, 45720, 91440, 45720};
            for (std::size_t k = 0; k < 4; ++k) {
                // Insets stay in EMU here, unlike the distances in points: 91440 of 914400 per
                // inch is 0.1 inch.
                t.inset[k] = s.text_inset[k].value_or(usual[k]);
                t.inset_given = t.inset_given || s.text_inset[k].has_value();
            }
            t.fit = s.fit_text;
        }
    }
    shape.float_ = place;
    shape.w = w;
    shape.h = h;
    return InlineObject(std::move(shape));
}

// Flattens nested groups into one list in the coordinates of the outermost group: a child
// coordinate c lands at ox + sx * c, and likewise down. A node without a child anchor is skipped
// together with everything below it.
void group_children(const std::vector<officeart::Node>& nodes, float ox, float oy, float sx, float sy,
                    int depth, const Inputs& in, std::vector<scribola_doc::para::GroupChild>& out) {
    for (const auto& n : nodes) {
        // out is shared by all levels, so the cap of 1000 holds for the whole group tree, not for
        // each level.
        if (out.size() >= 1000)
            return;
        if (!n.shape.child_anchor)
            continue;
        const auto& a = *n.shape.child_anchor;
        if (!n.group) {
            // A reversed anchor gives a negative size, which this range lets through; top-level
            // sizes are held at 0 or more.
            const float w = clampf(sx * float(double(a[2]) - a[0]), -LIMIT, LIMIT);
            const float h = clampf(sy * float(double(a[3]) - a[1]), -LIMIT, LIMIT);
            Float place;
            place.flip_h = (n.shape.flags & 0x40) != 0;
            place.flip_v = (n.shape.flags & 0x80) != 0;
            if (auto obj = object_for_node(n.shape, place, w, h, in)) {
                out.push_back(scribola_doc::para::GroupChild{clampf(ox + sx * float(a[0]), -LIMIT, LIMIT),
                                                             clampf(oy + sy * float(a[1]), -LIMIT, LIMIT),
                                                             std::move(*obj)});
            }
            continue;
        }
        // Bounds the recursion. The anchored group starts at depth 0, so eight levels of nested
        // groups are followed and deeper ones are left out.
        if (depth >= 8)
            continue;
        // Without a group rectangle of positive size the scale stays 1. A degenerate rectangle
        // still supplies its left and top as the origin.
        float fx = 1, fy = 1, rl = 0, rt = 0;
        if (const auto& r = n.shape.group_rect) {
            const double rw = double((*r)[2]) - (*r)[0], rh = double((*r)[3]) - (*r)[1];
            if (rw > 0 && rh > 0) {
                fx = float((double(a[2]) - a[0]) / rw);
                fy = float((double(a[3]) - a[1]) / rh);
            }
            rl = float((*r)[0]);
            rt = float((*r)[1]);
        }
        // Places the inner rectangle's corner on the anchor's corner. With ox 0, sx 1, an anchor
        // from 100 to 300 and a rectangle from 1000 to 1400, fx is 0.5 and nox is 100 - 500 =
        // -400; a child at 1200 then lands at 200, the middle of both.
        const float nox = clampf(ox + sx * (float(a[0]) - fx * rl), -LIMIT, LIMIT);
        const float noy = clampf(oy + sy * (float(a[1]) - fy * rt), -LIMIT, LIMIT);
        group_children(n.children, nox, noy, clampf(sx * fx, -LIMIT, LIMIT), clampf(sy * fy, -LIMIT, LIMIT),
                       depth + 1, in, out);
    }
}

} // namespace

// Returns objects paired with their character position, shifted by cp_base and in ascending order.
// The pointers in Inputs must be set, except box_text, which may be null.
std::vector<std::pair<std::uint32_t, InlineObject>>
anchors(std::string_view table, std::optional<std::pair<std::uint32_t, std::uint32_t>> plc,
        std::uint32_t cp_base, bool headers, const Inputs& in) {
    std::vector<std::pair<std::uint32_t, InlineObject>> out;
    if (!plc)
        return out;
    const auto& map = headers ? in.group->headers : in.group->main;
    const auto items = plc_items(table, plc->first, plc->second, 26);
    if (items.empty() || map.empty())
        return out;
    for (const auto& [cp, fspa] : items) {
        // The first four bytes of an entry are the shape id. An id with no shape in the chosen
        // drawing is passed over without a warning.
        const auto it = map.find(bin::u32(fspa, 0));
        if (it == map.end())
            continue;
        const officeart::Node& node = it->second;
        const std::int32_t l = bin::i32(fspa, 4), t = bin::i32(fspa, 8), r = bin::i32(fspa, 12),
                           b = bin::i32(fspa, 16);
        const std::uint16_t flags = bin::u16(fspa, 20);
        float x = std::clamp(float(l) / 20.0f, -3168.0f, 3168.0f);
        float y = std::clamp(float(t) / 20.0f, -3168.0f, 3168.0f);
        // Edges are in twentieths of a point, so 1440 is 72 pt. The difference is taken in double
        // because two 32-bit edges can lie too far apart for an int32; a right edge left of the
        // left one gives width 0.
        float w = std::clamp(std::clamp(float(double(r) - l) / 20.0f, -3168.0f, 3168.0f), 0.0f, 1584.0f);
        float h = std::clamp(std::clamp(float(double(b) - t) / 20.0f, -3168.0f, 3168.0f), 0.0f, 1584.0f);
        const auto& s = node.shape;
        float rot = 0;
        if (s.rotation && std::isfinite(*s.rotation)) {
            // fmod keeps the sign, so -90 is brought to 270. A tiny negative angle can round to
            // exactly 360 after the addition, which the range test below turns into 0.
            double m = std::fmod(*s.rotation, 360.0);
            if (m < 0)
                m += 360.0;
            rot = m >= 0 && m < 360 ? float(m) : 0.0f;
        }
        // Nearer to a quarter turn than to upright, the sides swap about an unchanged centre. A
        // 200 by 100 box at (100, 100) becomes 100 by 200 at (150, 50), still centred on (200,
        // 150). The new corner must be computed before the swap.
        if ((rot >= 45 && rot < 135) || (rot >= 225 && rot < 315)) {
            const float nx = x + (w - h) / 2, ny = y + (h - w) / 2;
            std::swap(w, h);
            x = nx;
            y = ny;
        }
        Float place;
        place.x = x;
        place.y = y;
        // Bits 5 to 8 hold the wrap mode. Mode 3 has no wrapping, and bit 0x4000 then decides the
        // side: 0x0060 is in front of the text, 0x4060 behind it.
        switch ((flags >> 5) & 0xF) {
        case 1: place.wrap = WrapMode::TopAndBottom; break;
        case 3: place.wrap = (flags & 0x4000) ? WrapMode::BehindText : WrapMode::InFrontOfText; break;
        case 4: place.wrap = WrapMode::Tight; break;
        case 5: place.wrap = WrapMode::Through; break;
        default: place.wrap = WrapMode::Square; break;
        }
        static constexpr RelativeFrom hrel[4] = {RelativeFrom::Margin, RelativeFrom::Page,
                                                 RelativeFrom::Column, RelativeFrom::Character};
        static constexpr RelativeFrom vrel[4] = {RelativeFrom::Margin, RelativeFrom::Page,
                                                 RelativeFrom::Paragraph, RelativeFrom::Line};
        // A relation given by the shape overrides the two-bit one in the flags. The flags cannot
        // exceed 3, so the fallbacks below serve only shape values of 4 or more.
        const std::uint32_t bx = s.rel_h ? *s.rel_h : (flags >> 1) & 3;
        const std::uint32_t by = s.rel_v ? *s.rel_v : (flags >> 3) & 3;
        place.h_rel = bx < 4 ? hrel[bx] : RelativeFrom::Column;
        place.v_rel = by < 4 ? vrel[by] : RelativeFrom::Paragraph;
        static constexpr FloatAlign aligns[5] = {FloatAlign::Start, FloatAlign::Center, FloatAlign::End,
                                                 FloatAlign::Inside, FloatAlign::Outside};
        // Values 1 to 5 index the table; 0 or anything larger leaves the alignment untouched.
        if (s.pos_h && *s.pos_h >= 1 && *s.pos_h <= 5)
            place.h_align = aligns[*s.pos_h - 1];
        if (s.pos_v && *s.pos_v >= 1 && *s.pos_v <= 5)
            place.v_align = aligns[*s.pos_v - 1];
        // Both sides share one distance, so the larger wins; a missing side counts as 9 pt, a
        // missing top or bottom as 0.
        place.dist = std::max(emu_pt(s.wrap_dist[0], 9), emu_pt(s.wrap_dist[2], 9));
        place.dist_top = emu_pt(s.wrap_dist[1], 0);
        place.dist_bottom = emu_pt(s.wrap_dist[3], 0);
        place.rot = rot;
        place.flip_h = (s.flags & 0x40) != 0;
        place.flip_v = (s.flags & 0x80) != 0;
        std::optional<InlineObject> obj;
        if (!node.group) {
            obj = object_for_node(s, place, w, h, in);
        } else {
            InlineObject::Group g;
            // Shifts the rectangle's corner to (0, 0) at scale 1, so children keep the group's own
            // units.
            const float ox = s.group_rect ? -float((*s.group_rect)[0]) : 0.0f;
            const float oy = s.group_rect ? -float((*s.group_rect)[1]) : 0.0f;
            group_children(node.children, ox, oy, 1, 1, 0, in, g.children);
            // A group with no drawable child leaves obj empty and is reported below as one dropped
            // object.
            if (!g.children.empty()) {
                float cw = w, ch = h;
                if (s.group_rect) {
                    const double rw = double((*s.group_rect)[2]) - (*s.group_rect)[0];
                    const double rh = double((*s.group_rect)[3]) - (*s.group_rect)[1];
                    if (rw > 0 && rh > 0) {
                        cw = float(rw);
                        ch = float(rh);
                    }
                }
                // The child space falls back to the size in points without a valid rectangle, and
                // is at least 1, so it cannot be zero.
                g.ch_w = std::max(cw, 1.0f);
                g.ch_h = std::max(ch, 1.0f);
                g.w = w;
                g.h = h;
                g.float_ = place;
                obj = InlineObject(std::move(g));
            }
        }
        const std::uint32_t at = bin::sat_add(cp_base, cp);
        if (!obj) {
            media::drop_warning(*in.store, at, false);
            continue;
        }
        out.emplace_back(at, std::move(*obj));
    }
    // Stable, so objects anchored at the same character keep their table order.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

} // namespace scribola_docbin::drawing
