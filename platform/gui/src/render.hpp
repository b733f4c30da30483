#pragma once
// Draws a scene with cairo; shared by the headless backend and the windows.
#include "gui/app.hpp"
#include "gui/scene.hpp"

#include <cairo.h>

#include <map>
#include <memory>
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
    // Drops the copies of images that no longer exist.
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
};

void render_scene(const Scene &scene, cairo_t *cr, RenderCache &cache);

} // namespace gui
