// A one-picture page rendered to pixels, the picture's media being the
// input: decoding, the crop window, metafile vectors and their text.
#include "scribola_doc/document.hpp"
#include "scribola_layout/page.hpp"
#include "painter.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto doc = scribola_doc::Document::new_();
    doc.media["pic"] = scribola_doc::Bytes(std::vector<std::uint8_t>(data, data + size));
    std::vector<std::uint8_t> pixels(100 * 100 * 4);
    cairo_surface_t* cs = cairo_image_surface_create_for_data(pixels.data(), CAIRO_FORMAT_ARGB32, 100, 100, 400);
    cairo_t* cr = cairo_create(cs);
    scribola_layout::display::Draw::Picture pic;
    pic.data = "pic";
    pic.rect = {5, 5, 80, 60};
    pic.crop = {0.25f, 0.1f, 0, 0};
    for (float alpha : {1.0f, 0.5f})
        scribola_render::draw_item(cr, doc, scribola_layout::display::Draw{[&] { pic.alpha = alpha; return pic; }()},
                                   {1, 0, 0, 1, 0, 0}, {-40, -40, 140, 140}, scribola_render::RenderOptions{});
    cairo_destroy(cr);
    cairo_surface_destroy(cs);
    return 0;
}
