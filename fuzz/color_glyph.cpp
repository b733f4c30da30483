// Colour glyphs of any font bytes: layers, strikes and their outlines, and
// the painters' replay of them onto a small raster and into a PDF page.
#include "scribola_fonts/fontdb.hpp"
#include "scribola_render/picture.hpp"

#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace scribola_fonts::fontdb;
    auto bytes = std::make_shared<const std::string>(reinterpret_cast<const char*>(data), size);
    auto face = build_face(FontData{*bytes, bytes}, 0, "F", "Regular", "F", {});
    if (!face || !face->has_color_glyphs()) return 0;
    for (uint32_t g : {0u, 1u, 2u, 3u, face->glyph_for(U'A'), face->glyph_for(U'\U0001F600'), 0xFFFFu}) {
        for (float s : {0.0f, 16.0f, 109.0f, 5000.0f}) {
            auto cg = face->color_glyph(g, s);
            (void)cg;
        }
        (void)scribola_render::cached_color_glyph(*face, g, 40);
        (void)face->glyph_outline(g);
    }
    return 0;
}
