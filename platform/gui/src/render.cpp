#include "render.hpp"

#include "damage.hpp"
#include "gui/element.hpp"
#include "gui/window.hpp"
#include "text_impl.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <librsvg/rsvg.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <optional>

namespace gui {

namespace {

void set_color(cairo_t *cr, Hsla c) {
    Rgba r = to_rgba(c);
    cairo_set_source_rgba(cr, r.r, r.g, r.b, r.a);
}

Corners<float> clamp_radii(Bounds b, Corners<float> r) {
    float m = std::max(0.f, std::min(b.size.width, b.size.height) / 2);
    return {std::clamp(r.top_left, 0.f, m), std::clamp(r.top_right, 0.f, m),
            std::clamp(r.bottom_right, 0.f, m), std::clamp(r.bottom_left, 0.f, m)};
}

void rounded_rect(cairo_t *cr, Bounds b, Corners<float> radii) {
    Corners<float> r = clamp_radii(b, radii);
    double x = b.left(), y = b.top(), w = b.size.width, h = b.size.height;
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r.top_right, y + r.top_right, r.top_right, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r.bottom_right, y + h - r.bottom_right, r.bottom_right, 0, M_PI / 2);
    cairo_arc(cr, x + r.bottom_left, y + h - r.bottom_left, r.bottom_left, M_PI / 2, M_PI);
    cairo_arc(cr, x + r.top_left, y + r.top_left, r.top_left, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void set_background(cairo_t *cr, const Background &bg, Bounds b) {
    if (!bg.gradient) {
        set_color(cr, bg.color);
        return;
    }
    const auto &g = *bg.gradient;
    // 0 degrees points up, 90 to the right.
    double rad = (g.angle - 90) * M_PI / 180.0;
    double cx = b.center().x, cy = b.center().y;
    double half =
        (std::abs(std::cos(rad)) * b.size.width + std::abs(std::sin(rad)) * b.size.height) / 2;
    double dx = std::cos(rad) * half, dy = std::sin(rad) * half;
    cairo_pattern_t *p = cairo_pattern_create_linear(cx - dx, cy - dy, cx + dx, cy + dy);
    Rgba a = to_rgba(g.from), z = to_rgba(g.to);
    cairo_pattern_add_color_stop_rgba(p, g.from_position, a.r, a.g, a.b, a.a);
    cairo_pattern_add_color_stop_rgba(p, g.to_position, z.r, z.g, z.b, z.a);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
}

// A small solid circle without a border, as chart markers and presence dots
// are, is copied from a disc drawn once at that size and sub-pixel place:
// filling thousands of arcs one by one is what a dense chart's paint cost.
// Only while the drawing is not rotated or skewed; the place is rounded to
// a quarter of a device pixel.
bool draw_disc(cairo_t *cr, const Quad &q, RenderCache &cache) {
    const float w = q.bounds.size.width, h = q.bounds.size.height;
    if (q.background.gradient || q.background.color.transparent() || w <= 0 || w > 48 ||
        std::abs(w - h) > 0.01f)
        return false;
    const auto &bw = q.border_widths;
    if ((bw.top > 0 || bw.right > 0 || bw.bottom > 0 || bw.left > 0) && !q.border_color.transparent())
        return false;
    const float r = w / 2;
    for (float corner : {q.radii.top_left, q.radii.top_right, q.radii.bottom_right, q.radii.bottom_left})
        if (corner < r - 0.01f)
            return false;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xy != 0 || m.yx != 0 || m.xx != m.yy || m.xx <= 0)
        return false;
    // The target's own scale (a display of two pixels per point): the disc
    // is drawn in the target's pixels, never scaled up from fewer.
    double ds = 1, dsy = 1;
    cairo_surface_get_device_scale(cairo_get_target(cr), &ds, &dsy);
    if (ds != dsy || ds <= 0)
        return false;
    const double cx = (m.xx * (q.bounds.left() + r) + m.x0) * ds,
                 cy = (m.yy * (q.bounds.top() + r) + m.y0) * ds;
    const double d = m.xx * w * ds;
    const double x0 = std::floor(cx - d / 2) - 1, y0 = std::floor(cy - d / 2) - 1;
    cairo_surface_t *s = cache.disc(int(std::lround(d * 16)), int(std::lround((cx - x0) * 4)),
                                    int(std::lround((cy - y0) * 4)), to_rgba(q.background.color));
    if (!s)
        return false;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_scale(cr, 1 / ds, 1 / ds);
    cairo_set_source_surface(cr, s, x0, y0);
    cairo_paint(cr);
    cairo_restore(cr);
    return true;
}

// A layout drawn from the current point, by the lines that meet the clip's rows `top` to
// `bottom` (in the layout's own lengths, from its top): a long text wrapped into thousands of
// lines (a message of a megabyte) would otherwise be drawn whole in every frame and cut away.
void show_layout(cairo_t *cr, PangoLayout *layout, double top, double bottom) {
    if (pango_layout_get_line_count(layout) < 64) {
        pango_cairo_show_layout(cr, layout);
        return;
    }
    double x = 0, y = 0;
    cairo_get_current_point(cr, &x, &y);
    PangoLayoutIter *it = pango_layout_get_iter(layout);
    do {
        int y0 = 0, y1 = 0;
        pango_layout_iter_get_line_yrange(it, &y0, &y1);
        if (double(y1) / PANGO_SCALE < top)
            continue;
        if (double(y0) / PANGO_SCALE > bottom)
            break;
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(it, nullptr, &logical);
        cairo_move_to(cr, x + double(logical.x) / PANGO_SCALE,
                      y + double(pango_layout_iter_get_baseline(it)) / PANGO_SCALE);
        pango_cairo_show_layout_line(cr, pango_layout_iter_get_line_readonly(it));
    } while (pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
}

void draw_quad(cairo_t *cr, const Quad &q, RenderCache &cache) {
    if (draw_disc(cr, q, cache))
        return;
    if (!q.background.color.transparent() || q.background.gradient) {
        rounded_rect(cr, q.bounds, q.radii);
        set_background(cr, q.background, q.bounds);
        cairo_fill(cr);
    }
    const auto &bw = q.border_widths;
    if ((bw.top > 0 || bw.right > 0 || bw.bottom > 0 || bw.left > 0) &&
        !q.border_color.transparent() && q.border_style == BorderStyle::Dashed) {
        // A dashed border is a stroke along the middle of the border, as wide
        // as its widest side, so that it stays within the box.
        const float w = std::max({bw.top, bw.right, bw.bottom, bw.left});
        Bounds middle{{q.bounds.left() + w / 2, q.bounds.top() + w / 2},
                      {std::max(0.f, q.bounds.size.width - w), std::max(0.f, q.bounds.size.height - w)}};
        Corners<float> r = clamp_radii(q.bounds, q.radii);
        rounded_rect(cr, middle,
                     {std::max(0.f, r.top_left - w / 2), std::max(0.f, r.top_right - w / 2),
                      std::max(0.f, r.bottom_right - w / 2), std::max(0.f, r.bottom_left - w / 2)});
        const double dash = 3.0 * w;
        cairo_set_dash(cr, &dash, 1, 0);
        cairo_set_line_width(cr, w);
        set_color(cr, q.border_color);
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
    } else if ((bw.top > 0 || bw.right > 0 || bw.bottom > 0 || bw.left > 0) &&
               !q.border_color.transparent()) {
        Bounds inner{{q.bounds.left() + bw.left, q.bounds.top() + bw.top},
                     {std::max(0.f, q.bounds.size.width - bw.left - bw.right),
                      std::max(0.f, q.bounds.size.height - bw.top - bw.bottom)}};
        Corners<float> r = clamp_radii(q.bounds, q.radii);
        Corners<float> ir{std::max(0.f, r.top_left - std::max(bw.top, bw.left)),
                          std::max(0.f, r.top_right - std::max(bw.top, bw.right)),
                          std::max(0.f, r.bottom_right - std::max(bw.bottom, bw.right)),
                          std::max(0.f, r.bottom_left - std::max(bw.bottom, bw.left))};
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        rounded_rect(cr, q.bounds, q.radii);
        if (!inner.empty())
            rounded_rect(cr, inner, ir);
        set_color(cr, q.border_color);
        cairo_fill(cr);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    }
}

void draw_shadow(cairo_t *cr, const ShadowPrim &s) {
    Bounds b = s.bounds.offset(s.shadow.offset);
    float spread = s.shadow.spread;
    int steps = s.shadow.blur > 0 ? std::clamp(int(s.shadow.blur / 2), 2, 8) : 1;
    Rgba c = to_rgba(s.shadow.color);
    for (int i = steps; i >= 1; --i) {
        float grow = spread + s.shadow.blur * float(i) / float(steps) / 2;
        Bounds g{{b.left() - grow, b.top() - grow},
                 {b.size.width + 2 * grow, b.size.height + 2 * grow}};
        Corners<float> r{s.radii.top_left + grow, s.radii.top_right + grow,
                         s.radii.bottom_right + grow, s.radii.bottom_left + grow};
        rounded_rect(cr, g, r);
        cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a / float(steps));
        cairo_fill(cr);
    }
}

// Adds the region of a triangle where the edge distance, interpolated across
// it, is zero or more; cairo's anti-aliasing then smooths that edge. Every
// region is added counter-clockwise, so overlapping triangles of a shape join
// under the non-zero rule instead of cancelling out.
void add_inside_of_triangle(cairo_t *cr, const PathVertex *v) {
    Point kept[4];
    int n = 0;
    for (int j = 0; j < 3; ++j) {
        const PathVertex &a = v[j], &b = v[(j + 1) % 3];
        if (a.edge_distance >= 0)
            kept[n++] = a.position;
        if ((a.edge_distance >= 0) != (b.edge_distance >= 0)) {
            float t = a.edge_distance / (a.edge_distance - b.edge_distance);
            kept[n++] = {a.position.x + (b.position.x - a.position.x) * t,
                         a.position.y + (b.position.y - a.position.y) * t};
        }
    }
    if (n < 3)
        return;
    float area = 0;
    for (int j = 0; j < n; ++j)
        area += kept[j].x * kept[(j + 1) % n].y - kept[(j + 1) % n].x * kept[j].y;
    cairo_move_to(cr, kept[0].x, kept[0].y);
    for (int j = 1; j < n; ++j) {
        const Point &q = area >= 0 ? kept[j] : kept[n - j];
        cairo_line_to(cr, q.x, q.y);
    }
    cairo_close_path(cr);
}

// A triangle's corners all on one side of the area: it paints nothing there.
bool triangle_outside(const PathVertex *v, const Bounds &area) {
    auto all = [&](auto outside) { return outside(v[0]) && outside(v[1]) && outside(v[2]); };
    return all([&](const PathVertex &u) { return u.position.x < area.left(); }) ||
           all([&](const PathVertex &u) { return u.position.x > area.right(); }) ||
           all([&](const PathVertex &u) { return u.position.y < area.top(); }) ||
           all([&](const PathVertex &u) { return u.position.y > area.bottom(); });
}

// Fills of at least this many triangles (a pen's stroke) keep their coverage.
constexpr std::size_t kKeptFillTriangles = 256;

// A fill of triangles paints their union, so where only an area is drawn the
// triangles wholly outside it are left out.
void draw_path(cairo_t *cr, const PathPrim &p, const std::optional<Bounds> &area,
               const std::optional<Bounds> &reach, RenderCache &cache) {
    Bounds grown;
    const Bounds *cut = nullptr;
    if (area && !p.stroke) {
        grown = {{area->left() - 1, area->top() - 1},
                 {area->size.width + 2, area->size.height + 2}};
        cut = &grown;
    }
    // Where a small part of a large fill is drawn, its few triangles there are
    // filled sooner than its coverage is made; a coverage made already serves.
    if (!p.stroke &&
        cache.paint_fill(cr, p.path, p.color,
                         !cut || !reach || 2 * area_of(cut->intersect(*reach)) >= area_of(*reach)))
        return;
    cairo_new_path(cr);
    for (auto &s : p.path.segments) {
        switch (s.op) {
        case Path::Op::Move:
            cairo_move_to(cr, s.points[0].x, s.points[0].y);
            break;
        case Path::Op::Line:
            cairo_line_to(cr, s.points[0].x, s.points[0].y);
            break;
        case Path::Op::Curve:
            cairo_curve_to(cr, s.points[0].x, s.points[0].y, s.points[1].x, s.points[1].y,
                           s.points[2].x, s.points[2].y);
            break;
        case Path::Op::Close:
            cairo_close_path(cr);
            break;
        }
    }
    for (std::size_t i = 0; i + 2 < p.path.triangles.size(); i += 3)
        if (!cut || !triangle_outside(&p.path.triangles[i], *cut))
            add_inside_of_triangle(cr, &p.path.triangles[i]);
    set_color(cr, p.color);
    if (p.stroke) {
        cairo_set_line_width(cr, p.stroke->width);
        cairo_set_miter_limit(cr, p.stroke->miter_limit);
        std::vector<double> dashes(p.stroke->dashes.begin(), p.stroke->dashes.end());
        cairo_set_dash(cr, dashes.data(), int(dashes.size()), 0);
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
    } else {
        cairo_fill(cr);
    }
}

} // namespace

RenderCache::~RenderCache() {
    for (auto &[k, e] : images_)
        cairo_surface_destroy(e.surface);
    for (cairo_surface_t *s : spare_)
        cairo_surface_destroy(s);
    for (auto &[k, s] : svgs_)
        cairo_surface_destroy(s);
    for (auto &[k, s] : discs_)
        cairo_surface_destroy(s);
    for (auto &[k, c] : coverages_)
        cairo_surface_destroy(c.surface);
}

bool RenderCache::paint_fill(cairo_t *cr, const Path &path, Hsla colour, bool may_make) {
    const std::vector<PathVertex> &v = path.triangles;
    if (v.size() / 3 < kKeptFillTriangles || !path.segments.empty())
        return false;
    // The whole transform to the target's pixels: only scales and moves.
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    cairo_surface_t *target = cairo_get_target(cr);
    double sx = 1, sy = 1, ox = 0, oy = 0;
    cairo_surface_get_device_scale(target, &sx, &sy);
    cairo_surface_get_device_offset(target, &ox, &oy);
    if (m.xy != 0 || m.yx != 0 || m.xx <= 0 || m.yy <= 0 || ox != std::round(ox) ||
        oy != std::round(oy))
        return false;
    const double xx = m.xx * sx, yy = m.yy * sy, x0 = m.x0 * sx + ox, y0 = m.y0 * sy + oy;
    const double wx = std::floor(x0), wy = std::floor(y0);

    auto [known, fresh] =
        hashes_.try_emplace(std::pair<const void *, std::size_t>(v.data(), v.size()), 0);
    if (fresh) {
        std::uint64_t h = 0xcbf29ce484222325ull;
        for (const PathVertex &p : v)
            for (float f : {p.position.x, p.position.y, p.edge_distance}) {
                h ^= std::bit_cast<std::uint32_t>(f);
                h *= 0x100000001b3ull;
            }
        known->second = h;
    }
    const CoverageKey key{known->second, v.size(), xx, yy, x0 - wx, y0 - wy};
    auto it = coverages_.find(key);
    if (it == coverages_.end()) {
        if (!may_make)
            return false;
        const Bounds b = path.bounds();
        const double left = std::floor(b.left() * xx + x0) - 1,
                     top = std::floor(b.top() * yy + y0) - 1;
        const double right = std::ceil(b.right() * xx + x0) + 1,
                     bottom = std::ceil(b.bottom() * yy + y0) + 1;
        const int w = int(right - left), h = int(bottom - top);
        // A coverage larger than a screen is not kept.
        if (w <= 0 || h <= 0 || double(w) * double(h) > 8.0e6 || coverage_bytes_ > (64u << 20))
            return false;
        cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
        cairo_t *mc = cairo_create(s);
        cairo_matrix_t to_mask;
        cairo_matrix_init(&to_mask, xx, 0, 0, yy, x0 - left, y0 - top);
        cairo_set_matrix(mc, &to_mask);
        for (std::size_t i = 0; i + 2 < v.size(); i += 3)
            add_inside_of_triangle(mc, &v[i]);
        cairo_set_source_rgba(mc, 0, 0, 0, 1);
        cairo_fill(mc);
        cairo_destroy(mc);
        cairo_surface_flush(s);
        coverage_bytes_ += std::size_t(cairo_image_surface_get_stride(s)) * std::size_t(h);
        it = coverages_.emplace(key, Coverage{s, int(left - wx), int(top - wy), 0}).first;
    }
    Coverage &c = it->second;
    c.painted = frame_;
    // The coverage's pixels over the target's, without resampling.
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_pattern_t *mask = cairo_pattern_create_for_surface(c.surface);
    cairo_matrix_t from_user;
    cairo_matrix_init(&from_user, sx, 0, 0, sy, ox - (wx + c.x), oy - (wy + c.y));
    cairo_pattern_set_matrix(mask, &from_user);
    cairo_pattern_set_filter(mask, CAIRO_FILTER_NEAREST);
    set_color(cr, colour);
    cairo_mask(cr, mask);
    cairo_pattern_destroy(mask);
    cairo_restore(cr);
    return true;
}

cairo_surface_t *RenderCache::disc(int diameter16, int x4, int y4, Rgba colour) {
    const DiscKey key{diameter16, x4, y4, colour.r, colour.g, colour.b, colour.a};
    if (auto it = discs_.find(key); it != discs_.end())
        return it->second;
    // Sizes that change from frame to frame (an animation) would keep
    // adding discs: past a bound the kept ones are let go.
    if (discs_.size() >= 4096) {
        for (auto &[k, s] : discs_)
            cairo_surface_destroy(s);
        discs_.clear();
    }
    const double cx = x4 / 4.0, cy = y4 / 4.0, radius = diameter16 / 32.0;
    const int width = int(std::ceil(cx + radius)) + 1, height = int(std::ceil(cy + radius)) + 1;
    cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    cairo_t *cr = cairo_create(s);
    cairo_set_source_rgba(cr, colour.r, colour.g, colour.b, colour.a);
    cairo_arc(cr, cx, cy, radius, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    discs_[key] = s;
    return s;
}

cairo_surface_t *RenderCache::image(const std::shared_ptr<const ImageData> &data) {
    auto it = images_.find(data.get());
    if (it != images_.end() && it->second.data.lock() == data)
        return it->second.surface;
    if (it != images_.end()) {
        spare_.push_back(it->second.surface);
        images_.erase(it);
    }
    int w = int(data->width), h = int(data->height);
    cairo_surface_t *s = nullptr;
    for (auto at = spare_.begin(); at != spare_.end(); ++at)
        if (cairo_image_surface_get_width(*at) == w && cairo_image_surface_get_height(*at) == h) {
            s = *at;
            spare_.erase(at);
            break;
        }
    if (!s)
        s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_surface_flush(s);
    unsigned char *dst = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    bool bgra = data->format == ImageData::Format::Bgra8;
    for (int y = 0; y < h; ++y) {
        auto *row = reinterpret_cast<uint32_t *>(dst + y * stride);
        const uint8_t *src = data->pixels.data() + std::size_t(y) * std::size_t(w) * 4;
        // An opaque BGRA row (every row of a video picture) already is the
        // surface's own layout on a little-endian machine: a plain copy.
        if (bgra && std::endian::native == std::endian::little) {
            bool opaque = true;
            for (int x = 0; x < w; ++x)
                opaque &= src[x * 4 + 3] == 255;
            if (opaque) {
                std::memcpy(row, src, std::size_t(w) * 4);
                continue;
            }
        }
        for (int x = 0; x < w; ++x) {
            uint32_t r = src[x * 4 + (bgra ? 2 : 0)], g = src[x * 4 + 1],
                     b = src[x * 4 + (bgra ? 0 : 2)], a = src[x * 4 + 3];
            // An opaque pixel (every pixel of a video) needs no premultiplying.
            if (a != 255)
                r = r * a / 255, g = g * a / 255, b = b * a / 255;
            row[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    cairo_surface_mark_dirty(s);
    images_[data.get()] = {data, s};
    return s;
}

cairo_surface_t *RenderCache::svg(const SvgPrim &svg, int width, int height) {
    std::string key = svg.path + "@" + std::to_string(width) + "x" + std::to_string(height);
    if (auto it = svgs_.find(key); it != svgs_.end())
        return it->second;
    GError *error = nullptr;
    RsvgHandle *handle = rsvg_handle_new_from_data(
        reinterpret_cast<const guint8 *>(svg.data->data()), gsize(svg.data->size()), &error);
    cairo_surface_t *s =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, width), std::max(1, height));
    if (handle) {
        cairo_t *cr = cairo_create(s);
        RsvgRectangle viewport{0, 0, double(width), double(height)};
        rsvg_handle_render_document(handle, cr, &viewport, nullptr);
        cairo_destroy(cr);
        g_object_unref(handle);
    }
    if (error)
        g_error_free(error);
    svgs_[key] = s;
    return s;
}

void RenderCache::sweep() {
    ++frame_;
    hashes_.clear();
    for (auto it = coverages_.begin(); it != coverages_.end();) {
        if (it->second.painted + 2 < frame_) {
            coverage_bytes_ -= std::size_t(cairo_image_surface_get_stride(it->second.surface)) *
                               std::size_t(cairo_image_surface_get_height(it->second.surface));
            cairo_surface_destroy(it->second.surface);
            it = coverages_.erase(it);
        } else {
            ++it;
        }
    }
    // A spare that no image of the last scene took is let go, so that what
    // is kept is at most one scene's worth of replaced pictures.
    for (cairo_surface_t *s : spare_)
        cairo_surface_destroy(s);
    spare_.clear();
    for (auto it = images_.begin(); it != images_.end();) {
        if (it->second.data.expired()) {
            spare_.push_back(it->second.surface);
            it = images_.erase(it);
        } else {
            ++it;
        }
    }
}

void render_scene(const Scene &scene, cairo_t *cr, RenderCache &cache) {
    cache.sweep();
    render_scene_area(scene, cr, cache, std::nullopt);
}

void render_scene_area(const Scene &scene, cairo_t *cr, RenderCache &cache,
                       std::optional<Bounds> area) {
    std::vector<std::size_t> order(scene.primitives.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return scene.primitives[a].layer < scene.primitives[b].layer;
    });
    for (std::size_t i : order) {
        const Primitive &p = scene.primitives[i];
        if (p.mask.empty())
            continue;
        std::optional<Bounds> reach;
        if (area) {
            if (!p.mask.intersects(*area))
                continue;
            // What paints wholly outside the area is not drawn at all.
            reach = primitive_reach(p);
            if (reach && !Bounds{{reach->left() - 1, reach->top() - 1},
                                 {reach->size.width + 2, reach->size.height + 2}}
                              .intersects(*area))
                continue;
        }
        cairo_save(cr);
        cairo_rectangle(cr, p.mask.left(), p.mask.top(), p.mask.size.width, p.mask.size.height);
        cairo_clip(cr);
        const bool group = p.opacity < 1;
        if (group) {
            // A group surface is as large as the clip; the mask may be a whole
            // scroll area while the faded primitive is one icon, so the group
            // is cut to where the primitive can paint, on whole pixels (a
            // fractional clip would change its edges' coverage).
            if (auto extent = std::holds_alternative<PathPrim>(p.kind) ? std::nullopt
                              : reach                                  ? reach
                                                                       : primitive_reach(p)) {
                const double left = std::floor(extent->left()) - 1,
                             top = std::floor(extent->top()) - 1;
                cairo_rectangle(cr, left, top, std::ceil(extent->right()) + 1 - left,
                                std::ceil(extent->bottom()) + 1 - top);
                cairo_clip(cr);
            }
            cairo_push_group(cr);
        }
        if (auto *q = std::get_if<Quad>(&p.kind)) {
            draw_quad(cr, *q, cache);
        } else if (auto *s = std::get_if<ShadowPrim>(&p.kind)) {
            draw_shadow(cr, *s);
        } else if (auto *t = std::get_if<TextPrim>(&p.kind)) {
            cairo_move_to(cr, t->origin.x, t->origin.y);
            const double top = p.mask.top() - t->origin.y, bottom = p.mask.bottom() - t->origin.y;
            if (t->layout && t->layout->impl && t->layout->impl->scale != 1.f) {
                // Laid out at another size: drawn scaled, so that its glyphs are rendered at
                // the text's own size.
                const double k = t->layout->impl->scale;
                cairo_save(cr);
                cairo_translate(cr, t->origin.x, t->origin.y);
                cairo_scale(cr, k, k);
                cairo_move_to(cr, 0, 0);
                show_layout(cr, t->layout->impl->layout, top / k, bottom / k);
                cairo_restore(cr);
            } else if (t->layout && t->layout->impl)
                show_layout(cr, t->layout->impl->layout, top, bottom);
            else if (t->line && t->line->impl)
                pango_cairo_show_layout(cr, line_layout(*t->line));
        } else if (auto *im = std::get_if<ImagePrim>(&p.kind)) {
            if (im->image && im->image->width && im->image->height) {
                cairo_surface_t *s = cache.image(im->image);
                rounded_rect(cr, im->bounds, im->radii);
                cairo_clip(cr);
                cairo_translate(cr, im->bounds.left(), im->bounds.top());
                const double kx = im->bounds.size.width / float(im->image->width),
                             ky = im->bounds.size.height / float(im->image->height);
                cairo_scale(cr, kx, ky);
                cairo_set_source_surface(cr, s, 0, 0);
                // Down to half its size a picture reads as well from its four
                // nearest pixels as through the filter that averages whole
                // areas, which costs many times more (a call's pictures are
                // drawn thirty times a second); smaller ones are averaged.
                cairo_pattern_set_filter(cairo_get_source(cr),
                                         kx >= 0.5 && ky >= 0.5 ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_GOOD);
                cairo_paint(cr);
            }
        } else if (auto *sv = std::get_if<SvgPrim>(&p.kind)) {
            int w = int(std::lround(sv->bounds.size.width)),
                h = int(std::lround(sv->bounds.size.height));
            if (w > 0 && h > 0 && sv->data) {
                cairo_surface_t *s = cache.svg(*sv, w, h);
                set_color(cr, sv->color);
                cairo_mask_surface(cr, s, sv->bounds.left(), sv->bounds.top());
            }
        } else if (auto *path = std::get_if<PathPrim>(&p.kind)) {
            draw_path(cr, *path, area, reach, cache);
        }
        if (group) {
            cairo_pop_group_to_source(cr);
            cairo_paint_with_alpha(cr, p.opacity);
        }
        cairo_restore(cr);
    }
}

std::string window_png(Window &window) {
    const Size size = window.viewport_size();
    const int width = int(std::lround(size.width)), height = int(std::lround(size.height));
    if (width <= 0 || height <= 0)
        return {};
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t *cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    {
        RenderCache cache;
        render_scene(window.scene(), cr, cache);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    std::string out;
    auto append = [](void *closure, const unsigned char *data, unsigned int length) {
        static_cast<std::string *>(closure)->append(reinterpret_cast<const char *>(data), length);
        return CAIRO_STATUS_SUCCESS;
    };
    if (cairo_surface_write_to_png_stream(surface, append, &out) != CAIRO_STATUS_SUCCESS)
        out.clear();
    cairo_surface_destroy(surface);
    return out;
}

} // namespace gui
