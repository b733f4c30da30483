#pragma once
// Shaping one run of text in one face, the characters that symbol fonts draw,
// and the character scans that choose fallback faces and extra breaks.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core_base/bytes.hpp"

namespace scribola_fonts::fontdb {
class FontFace;
}

namespace scribola_layout::para {

// A run whose font is a legacy symbol font: the requested name, the face it
// resolved to, and whether that face is the symbol font itself.
struct SymbolMap {
    std::string font;
    const scribola_fonts::fontdb::FontFace* face = nullptr;
    bool own_glyphs = false;
};

// One glyph of the shaper, in font units (y up).
struct ShapedGlyph {
    std::uint64_t cluster = 0; // byte offset in the run text
    std::uint32_t id = 0;
    std::int32_t x_advance = 0;
    std::int32_t x_offset = 0;
    std::int32_t y_offset = 0;
    bool operator==(const ShapedGlyph&) const = default;
};

// An OpenType feature setting over buffer positions [start, end).
struct Feature {
    std::uint32_t tag = 0;
    std::uint32_t value = 0;
    std::uint32_t start = 0;
    std::uint32_t end = 0xFFFFFFFFu;
};
constexpr std::uint32_t feature_tag(const char (&t)[5]) {
    return core_base::bytes::tag(t);
}

// The character drawn for `c` in a symbol-font run; `c` without a map.
char32_t map_symbol_char(const SymbolMap* map, char32_t c);

// The character the shaper is given for `c`, which a symbol map left alone.
// A no-break space is drawn as a space and a non-breaking hyphen as the run's
// own hyphen: they differ from those only in where a line may end. Word
// processors draw them so; a face without U+2011 (most text faces) would
// otherwise send the hyphen to a fallback face whose taller ascent and
// descent make its line taller than the others.
constexpr char32_t drawn_char(char32_t c) {
    return c == 0xA0 ? U' ' : c == 0x2011 ? U'-' : c;
}

// Where a face the shaper cannot open lacks a character below U+0100, whether
// U+F000 plus the character (the private codes of symbol fonts) is tried:
// only in a symbol-encoded map (text), or in any map (drawing text).
enum class PrivateCodes : std::uint8_t { SymbolMaps, AnyMap };

// Glyphs of one run: script runs shaped one after another in text order, each
// in the given direction (visual order for right-to-left). caps 1: all
// capitals. A face the shaper cannot open maps characters through its
// character map without shaping, with the face's own advances; one that
// nothing can read gives no glyphs.
std::vector<ShapedGlyph> shape_run(const scribola_fonts::fontdb::FontFace& face,
                                   std::string_view text, const std::vector<Feature>& features,
                                   const SymbolMap* map, std::uint8_t caps, bool right_to_left,
                                   PrivateCodes private_codes = PrivateCodes::SymbolMaps);

// One script run of a text as `shape_run` shapes it: bytes [start, end) and
// the script the shaper finds for the whole run (its first character with a
// script of its own, as mapped for the run; 0 when none has one).
struct ScriptRun {
    std::size_t start = 0, end = 0;
    std::uint32_t script = 0;
};
// The script runs `shape_run` shapes the text in, with a symbol map and caps.
std::vector<ScriptRun> shaping_runs(std::string_view text, const SymbolMap* map, std::uint8_t caps);

// The glyphs of text[from, to) of a longer left-to-right run, as `shape_run`
// gives those of the whole run where nothing reaches across the part's ends:
// each of the whole's script runs (`runs`, from `shaping_runs` of the whole
// text with the same map and caps) shapes its share of the part with the
// run's script and the rest of the run around the part as the shaper's
// context; clusters are offsets in `text`. `cuts` receives, ascending, the
// offsets inside the part before which the glyphs may be cut: shaping the
// text on either side of one apart gives the same glyphs.
std::vector<ShapedGlyph> shape_run_part(const scribola_fonts::fontdb::FontFace& face,
                                        std::string_view text, std::size_t from, std::size_t to,
                                        const std::vector<Feature>& features, const SymbolMap* map,
                                        std::uint8_t caps, const std::vector<ScriptRun>& runs,
                                        std::vector<std::uint64_t>& cuts);

// The East Asian characters of the text that the face has no glyph for, in
// text order.
std::vector<char32_t> cjk_uncovered(std::string_view text,
                                               const scribola_fonts::fontdb::FontFace& face);

// Offsets of slashes that may take a break before them: after white space
// (not a no-break space) and before a letter or digit.
std::vector<std::uint64_t> slash_break_points(std::string_view text);

// The free span (start, end) less the exclusion (left, right): the span
// itself when the exclusion lies wholly to one side (touching included), else
// the piece before it and the piece after it, untrimmed (either may be empty
// or of negative width).
std::vector<std::pair<float, float>> split_free_span(std::pair<float, float> span, std::pair<float, float> exclusion);

} // namespace scribola_layout::para
