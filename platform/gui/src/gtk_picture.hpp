#pragma once
// What a window hands GTK to show: a drawing of the whole window and, over
// it, patches drawn where later frames changed. GTK repaints, and copies to
// the display, only where the nodes it is handed differ from the frame
// before; the drawing and the older patches are the same node objects as
// then, so a frame that changes a small area (a caret, a small animation)
// costs that area instead of two copies of the whole window.
#include "damage.hpp"
#include "render.hpp"

#include <gtk/gtk.h>

#include <cstdint>
#include <vector>

namespace gui {

class PatchedPicture {
public:
    PatchedPicture() = default;
    PatchedPicture(const PatchedPicture &) = delete;
    PatchedPicture &operator=(const PatchedPicture &) = delete;
    ~PatchedPicture();

    // Brings the picture to `scene`, which paints what the last one did
    // outside `damage`, at the area's size.
    void update(const Scene &scene, const Damage &damage, int width, int height, int scale,
                RenderCache &cache);
    // Appends the drawing and its patches, bottom first.
    void append_to(GtkSnapshot *snapshot) const;

    // How many times the whole window was drawn.
    std::uint64_t whole_draws() const { return whole_draws_; }

private:
    GskRenderNode *draw(const Scene &scene, Bounds area, bool whole, RenderCache &cache) const;
    void draw_whole(const Scene &scene, RenderCache &cache);
    void drop_patches();

    struct Patch {
        Bounds area;
        GskRenderNode *node = nullptr;
    };
    GskRenderNode *whole_ = nullptr;
    std::vector<Patch> patches_;
    int width_ = 0, height_ = 0, scale_ = 1;
    std::uint64_t whole_draws_ = 0;
};

} // namespace gui
