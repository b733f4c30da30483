// Font bytes through the PDF embedding road: prepared as a writer font, drawn
// on a page, and subset into the finished file.
#include "drevik_pdf/write.hpp"

#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace drevik_pdf::write;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The first byte picks a face index and one variation coordinate.
    uint32_t index = size ? data[0] % 3 : 0;
    std::optional<std::vector<Variation>> vars;
    if (size > 8 && (data[1] & 1)) {
        float value;
        std::memcpy(&value, data + 2, 4);
        vars = std::vector<Variation>{{0x77676874, value}};
    }
    auto font = drevik_pdf::write::font(bytes, index, vars);
    if (!font) return 0;
    (void)trial_subset(*font);
    auto writer = Writer::new_with_language({Version::V1_7, true, true}, {}, std::nullopt);
    auto& page = writer.start_page(200, 200);
    GlyphRun run;
    run.font = *font;
    for (uint32_t g = 0; g < 8; ++g) {
        run.glyphs.push_back({g * 37 % 300, 10.0 + g * 8, 50});
        run.texts.push_back(std::string(1, char('a' + g)));
    }
    page.glyphs(run);
    (void)std::move(writer).finish();
    return 0;
}
