// Arbitrary bytes read as an OpenType MATH table, and as a font whose MATH
// table is read and whose glyphs' ink boxes are taken.
#include "scribola_fonts/fontdb.hpp"
#include "scribola_fonts/math.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    namespace math = scribola_fonts::math;
    using namespace scribola_fonts::fontdb;
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    if (auto t = math::parse(bytes)) {
        for (const auto &[glyph, c] : t->vertical)
            if (c.variants.size() > 256 || c.parts.size() > 64) __builtin_trap();
    }
    auto owned = std::make_shared<const std::string>(bytes);
    auto recs = read_font_records(*owned);
    if (recs.empty()) return 0;
    const auto &r = recs.front();
    auto face = build_face(FontData{*owned, owned}, r.index, r.family, r.style, r.legacy_family, r.variations);
    if (!face) return 0;
    (void)math::table(*face);
    for (std::uint32_t g : {0u, 1u, 3u, 100u, 0xFFFFu, 0xFFFFFFFFu}) (void)math::glyph_bounds(*face, g);
    return 0;
}
