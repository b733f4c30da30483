#include "gtk_picture.hpp"

#include <cstddef>
#include <optional>

namespace gui {

namespace {

// Patches kept over the drawing before they are joined into one: each is
// painted again wherever GTK repaints, and a long pile costs its walk.
constexpr std::size_t kMaxPatches = 16;
// A change that covers more of the window than this is drawn whole: the
// patch would cost as much and leave more under it.
constexpr float kWholeShare = 0.5f;

bool inside(const Bounds &inner, const Bounds &outer) {
    return inner.left() >= outer.left() && inner.top() >= outer.top() &&
           inner.right() <= outer.right() && inner.bottom() <= outer.bottom();
}

} // namespace

PatchedPicture::~PatchedPicture() {
    drop_patches();
    if (whole_)
        gsk_render_node_unref(whole_);
}

void PatchedPicture::drop_patches() {
    for (const Patch &p : patches_)
        gsk_render_node_unref(p.node);
    patches_.clear();
}

// A part is drawn here into an image of its own, in the window's pixels,
// and handed to GTK as a copy of that image: handed as drawing commands, it
// would be played again (each pen stroke filled again) wherever GTK repaints.
GskRenderNode *PatchedPicture::draw(const Scene &scene, Bounds area, bool whole,
                                    RenderCache &cache) const {
    const graphene_rect_t r =
        GRAPHENE_RECT_INIT(area.left(), area.top(), area.size.width, area.size.height);
    GskRenderNode *node = gsk_cairo_node_new(&r);
    cairo_t *cr = gsk_cairo_node_get_draw_context(node);
    const int sf = scale_;
    cairo_surface_t *image = cairo_image_surface_create(
        CAIRO_FORMAT_ARGB32, int(area.size.width) * sf, int(area.size.height) * sf);
    cairo_surface_set_device_scale(image, sf, sf);
    cairo_surface_set_device_offset(image, -area.left() * sf, -area.top() * sf);
    cairo_t *ic = cairo_create(image);
    cairo_set_source_rgb(ic, 1, 1, 1);
    cairo_paint(ic);
    render_scene_area(scene, ic, cache, whole ? std::nullopt : std::optional<Bounds>(area));
    cairo_destroy(ic);
    cairo_surface_flush(image);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_rectangle(cr, area.left(), area.top(), area.size.width, area.size.height);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(image);
    return node;
}

void PatchedPicture::draw_whole(const Scene &scene, RenderCache &cache) {
    drop_patches();
    if (whole_)
        gsk_render_node_unref(whole_);
    whole_ = draw(scene, Bounds{{0, 0}, {float(width_), float(height_)}}, true, cache);
    ++whole_draws_;
}

void PatchedPicture::update(const Scene &scene, const Damage &damage, int width, int height,
                            int scale, RenderCache &cache) {
    const bool resized = width != width_ || height != height_ || scale != scale_;
    scale_ = scale;
    if (whole_ && !resized && !damage.everything && damage.rects.empty())
        return;
    cache.sweep();
    width_ = width, height_ = height;
    const float window = float(width) * float(height);
    float changed = 0;
    for (const Bounds &r : damage.rects)
        changed += area_of(r);
    if (!whole_ || resized || damage.everything || changed > kWholeShare * window) {
        draw_whole(scene, cache);
        return;
    }
    for (const Bounds &r : damage.rects) {
        // A patch wholly under the new one no longer shows.
        std::erase_if(patches_, [&](const Patch &p) {
            if (!inside(p.area, r))
                return false;
            gsk_render_node_unref(p.node);
            return true;
        });
        patches_.push_back({r, draw(scene, r, false, cache)});
    }
    if (patches_.size() <= kMaxPatches)
        return;
    Bounds all = patches_.front().area;
    for (const Patch &p : patches_)
        all = unite(all, p.area);
    if (area_of(all) > kWholeShare * window) {
        draw_whole(scene, cache);
        return;
    }
    drop_patches();
    patches_.push_back({all, draw(scene, all, false, cache)});
}

void PatchedPicture::append_to(GtkSnapshot *snapshot) const {
    if (whole_)
        gtk_snapshot_append_node(snapshot, whole_);
    for (const Patch &p : patches_)
        gtk_snapshot_append_node(snapshot, p.node);
}

} // namespace gui
