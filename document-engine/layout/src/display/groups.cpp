// What the object drawer needs beyond its own walk of groups: shadows kept
// steady on the page, and ink drawings as their pictures.
#include "display/object_parts.hpp"

namespace scribola_layout::display {

scribola_doc::drawing::ShapeEffects corrected_effects(const scribola_doc::drawing::ShapeEffects &effects,
                                                      const Spin &parent, const Spin &own) {
    auto out = effects;
    if (out.shadow) out.shadow->angle = shadow_angle(out.shadow->angle, out.shadow->rot_with_shape, parent, own);
    return out;
}

void draw_ink_images(const scribola_doc::drawing::Graphic &graphic, const Box &box, const Spin &own,
                     std::vector<Draw> &out, float alpha) {
    if (graphic.kind != scribola_doc::graphic::GraphicKind::Ink) return;
    const float sx = drawing_scale(box.width, graphic.w), sy = drawing_scale(box.height, graphic.h);
    std::vector<Draw> items;
    for (const auto &gi : graphic.items) {
        const auto *img = std::get_if<scribola_doc::graphic::ImageItem>(&gi.item);
        if (!img) continue;
        Draw::Picture p;
        p.data = img->media;
        p.rect = drawing_rect(box, sx, sy, img->rect);
        p.alpha = alpha;
        items.push_back(Draw{std::move(p)});
    }
    spin_wrap(own, box, std::move(items), out);
}

} // namespace scribola_layout::display
