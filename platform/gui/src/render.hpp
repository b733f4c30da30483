#pragma once
// Draws a scene with cairo; shared by the headless backend and the windows.
#include "gui/app.hpp"
#include "gui/scene.hpp"

#include <cairo.h>

#include <cstdint>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gui {

class RenderCache {
public:
    RenderCache() = default;
    ~RenderCache();
    RenderCache(const RenderCache &) = delete;
    RenderCache &operator=(const RenderCache &) = delete;
    cairo_surface_t *image(const std::shared_ptr<const ImageData> &data);
    cairo_surface_t *svg(const SvgPrim &svg, int width, int height);
    // A solid disc drawn once into a small surface of its own: its diameter
    // in sixteenths of a device pixel, its centre in quarters of a pixel
    // from the surface's corner, its colour premultiplied.
    cairo_surface_t *disc(int diameter16, int x4, int y4, Rgba colour);
    // Paints a large fill of triangles (a pen's stroke) in `colour` through
    // its coverage, an alpha surface kept while frames paint the same
    // triangles (a stroke finished, repainted beside a change or fading to
    // another colour); made here when `may_make`. False when the caller is
    // to fill it.
    bool paint_fill(cairo_t *cr, const Path &path, Hsla colour, bool may_make);
    // Drops the copies of images that no longer exist, and the coverages
    // the last two frames did not paint; a new frame begins.
    void sweep();
    std::size_t image_count() const { return images_.size(); }

private:
    struct ImageEntry {
        std::weak_ptr<const ImageData> data;
        cairo_surface_t *surface;
    };
    std::map<const ImageData *, ImageEntry> images_;
    // Surfaces of images let go, kept for the next image of their size: a
    // video's pictures replace one another at the same size, and a fresh
    // surface for each would fault in a megabyte of new pages a picture.
    std::vector<cairo_surface_t *> spare_;
    std::map<std::string, cairo_surface_t *> svgs_;
    struct DiscKey {
        int diameter16, x4, y4;
        float r, g, b, a;
        auto operator<=>(const DiscKey &) const = default;
    };
    std::map<DiscKey, cairo_surface_t *> discs_;
    // A fill's coverage is kept by its triangles, the target's scale and the
    // fraction of a pixel it stands at; its place is counted from the whole
    // pixels of that offset.
    struct CoverageKey {
        std::uint64_t hash;
        std::size_t count;
        double xx, yy, fx, fy;
        auto operator<=>(const CoverageKey &) const = default;
    };
    struct Coverage {
        cairo_surface_t *surface = nullptr;
        int x = 0, y = 0;          // its corner, in the target's pixels from the whole offset
        std::uint64_t painted = 0; // the frame it was last asked for
    };
    std::map<CoverageKey, Coverage> coverages_;
    std::size_t coverage_bytes_ = 0;
    std::uint64_t frame_ = 0;
    // Each fill's triangles are hashed once a frame, however many areas paint it.
    std::map<std::pair<const void *, std::size_t>, std::uint64_t> hashes_;
};

// Sweeps the cache and draws the whole scene.
void render_scene(const Scene &scene, cairo_t *cr, RenderCache &cache);
// Draws the primitives that can paint inside `area` (all without one),
// leaving the cache as it is; the caller clips to the area.
void render_scene_area(const Scene &scene, cairo_t *cr, RenderCache &cache,
                       std::optional<Bounds> area);

} // namespace gui
