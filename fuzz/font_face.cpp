// Building faces from font bytes and asking them the layout queries.
#include "scribola_fonts/fontdb.hpp"
#include "scribola_fonts/word.hpp"

#include <memory>
#include <string>

// Reads the face records in the input, builds a face from each of the first four and runs glyph,
// coverage, advance and line queries on it; only a crash counts as failure.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace scribola_fonts::fontdb;
    auto bytes = std::make_shared<const std::string>(reinterpret_cast<const char*>(data), size);
    auto recs = read_font_records(*bytes);
    // Input without records still reaches build_face through this made-up record.
    if (recs.empty()) recs.push_back(FaceRecord{"F", "Regular", "F"});
    for (size_t i = 0; i < recs.size() && i < 4; ++i) {
        auto& r = recs[i];
        auto face = build_face(FontData{*bytes, bytes}, r.index, r.family, r.style, r.legacy_family,
                               r.variations);
        if (!face) continue;
        // Samples of Latin, Thai, Chinese, emoji and the private use area.
        for (char32_t c : {U'A', U'\u0E01', U'\u4E2D', U'\U0001F600', U'\uF041'}) {
            uint32_t g = face->glyph_for(c);
            (void)face->covers(c);
            (void)face->advance(g);
        }
        (void)face->chars();
        (void)face->is_east_asian();
        (void)face->advance(0xFFFFFFFFu);
        (void)scribola_fonts::word::line_metrics(*face);
    }
    return 0;
}
