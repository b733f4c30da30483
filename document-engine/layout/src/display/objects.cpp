// Objects drawn into a box: pictures, shape groups with their canvas, the
// frame of an inline object in its line, and legacy check boxes.
#include "scribola_layout/display.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "core_base/text.hpp"
#include "scribola_doc/fill.hpp"
#include "scribola_doc/object_helpers.hpp"
#include "scribola_doc/para.hpp"

namespace scribola_layout::display {

namespace {

using IO = scribola_doc::para::InlineObject;
using scribola_doc::para::placement_of;

// Groups nest no deeper than this when drawn; deeper members are left out
// so that a hostile document cannot exhaust the stack.
constexpr int kMaxGroupDepth = 64;

float obj_finite(float v) {
    return std::isfinite(v) ? v : 0.0f;
}

bool blank_text(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto d = core_base::text::utf8_decode(s, i);
        if (d.length == 0)
            break;
        if (!core_base::text::is_white_space(d.c))
            return false;
        i += d.length;
    }
    return true;
}

// The image items of an ink drawing, scaled from the drawing's own size
// into the box.
void ink_pictures(const scribola_doc::graphic::Graphic& g, const Box& box, float alpha,
                  std::vector<Draw>& out) {
    const auto scale = [](float box_len, float own) {
        if (!std::isnormal(own) || !std::isfinite(box_len))
            return 1.0f;
        const float q = box_len / own;
        return q > 0 ? q : 0.0f;
    };
    const float sx = scale(box.width, g.w), sy = scale(box.height, g.h);
    for (const auto& item : g.items) {
        const auto* im = std::get_if<scribola_doc::graphic::ImageItem>(&item.item);
        if (!im)
            continue;
        Draw::Picture p;
        p.data = im->media;
        p.rect = {obj_finite(box.x + sx * im->rect[0]), obj_finite(box.y + sy * im->rect[1]),
                  obj_finite(std::max(sx * im->rect[2], 0.0f)),
                  obj_finite(std::max(sy * im->rect[3], 0.0f))};
        p.alpha = alpha;
        out.push_back(Draw{std::move(p)});
    }
}

void draw_object_at(const IO& obj, const Box& box, const Spin& parent, bool hide_ink,
                    std::vector<Draw>& out, float alpha, int depth, bool clip_group = false) {
    const Spin own = object_spin(obj);
    if (const auto* img = obj.as<IO::Image>()) {
        std::vector<Draw> items;
        // The picture's `label` and `flag` stay empty and 0: the model's
        // image holds no second byte string and no one-byte setting to
        // copy into them.
        Draw::Picture p;
        p.data = img->media;
        p.rect = box;
        std::copy(std::begin(img->crop), std::end(img->crop), p.crop.begin());
        p.alpha = alpha;
        items.push_back(Draw{std::move(p)});
        spin_wrap(own, box, std::move(items), out);
        return;
    }
    if (const auto* g = obj.as<IO::Graphic>()) {
        // Only ink keeps its pictures here; charts and diagrams draw nothing
        // in a line or group.
        if (!g->graphic || g->graphic->kind != scribola_doc::graphic::GraphicKind::Ink)
            return;
        std::vector<Draw> items;
        ink_pictures(*g->graphic, box, alpha, items);
        spin_wrap(own, box, std::move(items), out);
        return;
    }
    if (const auto* s = obj.as<IO::Shape>()) {
        std::vector<Draw> items;
        draw_shape(s->kind, box, s->fill, s->stroke, s->stroke_width,
                   corrected_effects(s->effects, parent, own), s->freeform.get(), s->extra,
                   hide_ink, items);
        // A shape with no text of its own speaks by its description: it goes
        // in a group that carries it, which the PDF tags as a figure with
        // that alternative text. A decorative one, or one with text, does not.
        if (!s->story && !s->float_.alt.decorative && !blank_text(s->float_.alt.text)) {
            std::vector<Draw> wrapped;
            spin_wrap(own, box, std::move(items), wrapped);
            out.push_back(Draw{Draw::Group{s->float_.alt.text, std::move(wrapped), 255}});
        } else {
            spin_wrap(own, box, std::move(items), out);
        }
        return;
    }
    const auto* group = obj.as<IO::Group>();
    if (!group)
        return;
    const Spin combined = combine_spin(parent, own);
    std::vector<Draw> members;
    if (depth < kMaxGroupDepth) {
        for (const auto& r : obj.group_rects(box.x, box.y, box.width, box.height)) {
            float w = 0, h = 0;
            const auto* f = placement_of(*r.obj, w, h);
            if (f && f->hidden)
                continue;
            const Box mb{obj_finite(r.x), obj_finite(r.y), std::max(obj_finite(r.w), 0.0f),
                         std::max(obj_finite(r.h), 0.0f)};
            draw_object_at(*r.obj, mb, combined, hide_ink, members, alpha, depth + 1);
        }
    }
    std::vector<Draw> items;
    if (group->canvas) {
        const auto& c = *group->canvas;
        Draw::Shape canvas;
        canvas.rect = box;
        if (c.fill)
            canvas.fill = paint_for(*c.fill, box);
        canvas.stroke = c.stroke;
        canvas.stroke_width = c.stroke_width;
        items.push_back(Draw{std::move(canvas)});
        items.push_back(Draw{Draw::Clipped{std::move(members), box}});
    } else if (clip_group) {
        items.push_back(Draw{Draw::Clipped{std::move(members), box}});
    } else {
        items = std::move(members);
    }
    spin_wrap(own, box, std::move(items), out);
}

} // namespace

Box object_frame(const IO* obj, float x, float y, float width, float height) {
    float own_w = 0, own_h = 0;
    const scribola_doc::para::Float* f = obj ? placement_of(*obj, own_w, own_h) : nullptr;
    const auto ext = f ? f->effect_extent() : std::array<float, 4>{};
    Box in{x + ext[0], y - height + ext[1], width - ext[0] - ext[2], height - ext[1] - ext[3]};
    in.width = std::max(in.width, 0.0f), in.height = std::max(in.height, 0.0f);
    in.x = obj_finite(in.x), in.y = obj_finite(in.y), in.width = obj_finite(in.width),
    in.height = obj_finite(in.height);
    if (!f || std::isnan(f->rot) || f->rot == 0)
        return in;
    own_w = std::clamp(obj_finite(own_w), 1.0f, 4000.0f),
    own_h = std::clamp(obj_finite(own_h), 1.0f, 4000.0f);
    float a = std::isfinite(f->rot) ? std::fmod(f->rot, 360.0f) : 0.0f;
    if (a < 0)
        a += 360.0f;
    const double rad = double(a) * 3.14159265358979323846 / 180.0;
    const double c = std::fabs(std::cos(rad)), s = std::fabs(std::sin(rad));
    const double bw = own_w * c + own_h * s, bh = own_w * s + own_h * c;
    // The turned object fills the box's width, unless that would take it
    // past the box's height: the line's box grows to hold the turned object
    // but never shrinks below the unturned size, so a wide object turned
    // upright stands in a box wider than it turns to.
    double scale = bw > 0 ? in.width / bw : 1.0;
    if (bh > 0 && in.height / bh < scale)
        scale = in.height / bh;
    const float fw = std::max(float(own_w * scale), 0.0f),
                fh = std::max(float(own_h * scale), 0.0f);
    Box out{in.x + (in.width - fw) / 2, in.y + (in.height - fh) / 2, fw, fh};
    if (!std::isfinite(out.x) || !std::isfinite(out.y) || !std::isfinite(out.width) ||
        !std::isfinite(out.height))
        return Box{};
    return out;
}

void draw_object(const IO& obj, const Box& box, const Spin& parent, bool hide_ink,
                 std::vector<Draw>& out, float alpha, bool clip_group) {
    draw_object_at(obj, box, parent, hide_ink, out, alpha, 0, clip_group);
}

void check_box(const Box& box, bool checked, Rgb color, std::vector<Draw>& out, float alpha) {
    const float w = obj_finite(box.width), h = obj_finite(box.height);
    const float e = obj_finite(std::max(std::min({0.25f * w, 1.16f, 0.25f * h}), 0.0f));
    const float x = obj_finite(box.x + e), y = obj_finite(box.y + e);
    const float sw = obj_finite(std::max(w - 2 * e, 0.5f)),
                sh = obj_finite(std::max(h - 2 * e, 0.5f));
    Draw::Shape square;
    square.rect = {x, y, sw, sh};
    square.stroke = color;
    square.stroke_width = 0.72f;
    out.push_back(Draw{std::move(square)});
    if (!checked)
        return;
    out.push_back(Draw{Draw::LineSeg{
        std::nullopt, {x, y}, {x + sw, y + sh}, 0.48f, alpha, LineStyle::Solid, color}});
    out.push_back(Draw{Draw::LineSeg{
        std::nullopt, {x + sw, y}, {x, y + sh}, 0.48f, alpha, LineStyle::Solid, color}});
}

} // namespace scribola_layout::display
