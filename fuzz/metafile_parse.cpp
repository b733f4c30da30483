// Parsing EMF and WMF files and placing what they draw.
#include "scribola_metafile/picture.hpp"

#include <string_view>

// Parses the input, then places the picture in one fixed box and lays out its text items; the
// results are dropped, so a target run fails only by crashing.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace scribola_metafile;
    auto pic = parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!pic.ok()) return 0;
    auto placed = pic->place(0, 0, 500, 400, {0.1f, 0.1f, 0.1f, 0.1f});
    for (const auto& item : pic->items)
        if (auto* t = std::get_if<Text>(&item)) {
            std::vector<GlyphInput> glyphs;
            // One glyph for each unit of the stored text, numbered by its offset.
            for (size_t i = 0; i < t->text.size(); ++i) glyphs.push_back({i, 500, 0, 0});
            (void)t->layout(glyphs, 1000, 800, 200);
        }
    return 0;
}
