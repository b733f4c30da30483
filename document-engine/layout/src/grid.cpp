/*
 * Turns settings into values the layout can use: a name into a numeral mode, and a section's
 * document grid into line and character pitches held to finite, positive ranges. It also supplies
 * a fallback for the hyphen glyph lookup.
 */
#include "scribola_layout/para.hpp"

#include "scribola_doc/document.hpp"
#include "scribola_doc/section.hpp"

#include <algorithm>
#include <cmath>

namespace scribola_layout {

// Only ASCII capitals of the input are folded, so "Hindi" matches "hindi"; an empty or unknown
// name falls through to Arabic.
NumeralMode numeral_mode_from_name(std::string_view name) {
    auto is = [&](std::string_view want) {
        return name.size() == want.size() &&
               std::equal(name.begin(), name.end(), want.begin(), [](char a, char b) {
                   return (a >= 'A' && a <= 'Z' ? char(a + 32) : a) == b;
               });
    };
    if (is("hindi")) return NumeralMode::Hindi;
    if (is("context")) return NumeralMode::Context;
    if (is("system")) return NumeralMode::System;
    return NumeralMode::Arabic;
}

namespace para {

Grid Grid::of(const scribola_doc::Document &doc, const scribola_doc::section::SectionProps &s) {
    using scribola_doc::section::DocGridType;
    Grid g;
    if (!s.doc_grid || s.doc_grid->type == DocGridType::Default) {
        g.base_size = 0;
        return g;
    }
    const auto &dg = *s.doc_grid;
    g.present = 1;
    // The finite test comes first because std::clamp would let NaN through.
    g.line_pitch = std::isfinite(dg.line_pitch) ? std::clamp(dg.line_pitch, 1.0f, 1584.0f) : 18.0f;
    g.char_grid = dg.type == DocGridType::LinesAndChars || dg.type == DocGridType::SnapToChars;
    const float normal = doc.styles.resolve_char_in(std::string("Normal"), nullptr, {}).size;
    g.base_size = std::isfinite(normal) ? std::clamp(normal, 1.0f, 1584.0f) : 10.5f;
    if (g.char_grid) {
        // The bound divided by 4096 is 1584, the same as the pitch limit. With a base of 10.5, a
        // char_space of 2048 gives a pitch of 11.
        const float space = float(std::clamp<std::int32_t>(dg.char_space, -0x630000, 0x630000));
        g.char_pitch = std::clamp(g.base_size + space / 4096.0f, 1.0f, 1584.0f);
    } else {
        g.char_pitch = 10.5f;
    }
    g.snap_all = dg.type == DocGridType::SnapToChars ? 1 : 0;
    return g;
}

// The filler's hyphen when shaping supplies none: no glyph and no width.
[[gnu::weak]] std::tuple<std::uint32_t, std::uint32_t, float>
hyphen_glyph(const std::vector<StyleRun> &, std::uint32_t run, HyphenCache &) {
    // Being weak, this gives way at link time to a strong definition of the same function.
    return {run, 0, 0.0f};
}

} // namespace para
} // namespace scribola_layout
