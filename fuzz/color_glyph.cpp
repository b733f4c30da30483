// Colour glyphs of any font bytes: layers, strikes and their outlines, and
// the painters' replay of them onto a small raster and into a PDF page.
#include "drevik_pdf/write.hpp"
#include "exporter.hpp"
#include "scribola_fonts/fontdb.hpp"
#include "scribola_render/picture.hpp"

#include <memory>
#include <set>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace scribola_fonts::fontdb;
    auto bytes = std::make_shared<const std::string>(reinterpret_cast<const char*>(data), size);
    auto face = build_face(FontData{*bytes, bytes}, 0, "F", "Regular", "F", {});
    if (!face || !face->has_color_glyphs()) return 0;
    scribola_layout::display::Draw::Glyphs run;
    run.face = face.get();
    run.size = 12;
    run.color = {10, 20, 30};
    for (uint32_t g : {0u, 1u, 2u, 3u, face->glyph_for(U'A'), face->glyph_for(U'\U0001F600'), 0xFFFFu}) {
        for (float s : {0.0f, 16.0f, 109.0f, 5000.0f}) {
            auto cg = face->color_glyph(g, s);
            (void)cg;
        }
        // Layers replayed onto a small raster (composites, sweeps and all).
        if (auto cg = scribola_render::cached_color_glyph(*face, g, 40))
            (void)scribola_render::raster_color_glyph(*cg, face->units_per_em, 0.02, run.color);
        (void)face->glyph_outline(g);
        run.glyph_text.push_back({run.text.size(), 1});
        run.glyphs.push_back({g, float(10 + 14 * run.text.size()), 40});
        run.text += 'x';
    }
    // And into a PDF page, with the raster for what PDF has no form for.
    auto doc = scribola_doc::Document::new_();
    scribola_layout::DocLayout layout;
    scribola_pdf::PdfOptions options;
    options.compress = false;
    const std::set<std::uint32_t> none;
    scribola_pdf::Exporter ex(doc, layout, options, none);
    auto writer = drevik_pdf::write::Writer::new_with_language({}, {}, std::nullopt);
    auto& surface = writer.start_page(200, 60);
    ex.draw_item(surface, scribola_layout::display::Draw{run});
    (void)std::move(writer).finish();
    return 0;
}
