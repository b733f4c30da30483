#pragma once
// The OpenType MATH table of a face: layout constants, italic corrections,
// top-accent positions and the size variants and assemblies of stretchy
// glyphs; the face an equation is laid out with; and the ink box of a glyph.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "scribola_fonts/fontdb.hpp"

namespace scribola_fonts::math {

struct GlyphPart {
    std::uint32_t glyph = 0;
    float start_connector = 0, end_connector = 0, full_advance = 0;
    bool extender = false;
    bool operator==(const GlyphPart &) const = default;
};

struct Construction {
    std::vector<std::pair<std::uint32_t, float>> variants; // (glyph, advance), smallest first
    std::vector<GlyphPart> parts;                          // bottom or left part first
    bool operator==(const Construction &) const = default;
};

// All values in font units.
struct MathTable {
    std::array<float, 51> constants{};
    std::unordered_map<std::uint32_t, float> italics_correction;
    std::unordered_map<std::uint32_t, float> top_accent_attachment;
    std::unordered_map<std::uint32_t, Construction> vertical;
    std::unordered_map<std::uint32_t, Construction> horizontal;
    float script_percent_scale_down = 0;
    float script_script_percent_scale_down = 0;
    float delimited_sub_formula_min_height = 0;
    float display_operator_min_height = 0;
    float radical_degree_bottom_raise_percent = 60;
    float min_connector_overlap = 0;
};
using MathRef = std::shared_ptr<const MathTable>;

// Coverage indexes with no glyph hold this.
inline constexpr std::uint32_t no_glyph = 0xFFFFFFFFu;

// Reads MATH table bytes (version 1); every offset and count is checked
// against the data. None when the table is not usable.
std::optional<MathTable> parse(std::string_view bytes);
// The glyphs of a coverage table by coverage index.
std::vector<std::uint32_t> read_coverage(std::string_view data, std::size_t at);
// A coverage and its MathValueRecords as a glyph map.
std::unordered_map<std::uint32_t, float> read_glyph_values(std::string_view data, std::size_t at);
// `count` construction offsets (from `base`) read at `list`, for the glyphs
// of the coverage table at `coverage`.
std::unordered_map<std::uint32_t, Construction> read_constructions(std::string_view data, std::size_t base,
                                                                   std::size_t coverage, std::size_t list,
                                                                   std::size_t count);

// The face's MATH data, parsed once per face.
MathRef table(const fontdb::FontFace &face);
// The face an equation in this font is laid out with, and its MATH data.
std::pair<fontdb::FaceRef, MathRef> resolve_math(std::string_view font);
// The glyph's ink box (x_min, y_min, x_max, y_max) in font units, y up.
std::optional<std::array<float, 4>> glyph_bounds(const fontdb::FontFace &face, std::uint32_t glyph);
// The ink box of a path in font units with y down, curve extrema included.
std::optional<std::array<double, 4>> path_bounds(const fontdb::Path &path);

// The math faces looked for after the requested one, in order.
inline constexpr std::array<std::string_view, 10> math_candidates = {
    "Cambria Math",         "STIX Two Math",         "XITS Math",         "Libertinus Math",
    "TeX Gyre Termes Math", "TeX Gyre Pagella Math", "Latin Modern Math", "DejaVu Math TeX Gyre",
    "Asana Math",           "Noto Sans Math"};

} // namespace scribola_fonts::math
