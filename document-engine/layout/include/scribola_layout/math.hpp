#pragma once
// Equation layout: an equation's node tree becomes a flat list of drawn items
// (glyph runs, rules, line segments, placeholder ink) with caret positions and
// three metrics. Inside a box x grows to the right from its left edge and y
// grows upward from its baseline; lengths are points.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "scribola_doc/math.hpp"
#include "scribola_doc/rgb.hpp"
#include "scribola_layout/para.hpp"

namespace scribola_fonts::math {
struct MathTable;
struct Construction;
} // namespace scribola_fonts::math

namespace scribola_layout::math {

using scribola_doc::math::MNode;
using scribola_doc::math::MRun;
using scribola_doc::math::Nodes;
using Rgb = scribola_doc::Rgb;
using Face = scribola_fonts::fontdb::FontFace;
using TableRef = std::shared_ptr<const scribola_fonts::math::MathTable>;

// Atom classes of the spacing table.
enum Atom : std::uint8_t { Ord, Op, Bin, Rel, Open, Close, Punct, Inner };

// One drawn item. Placeholder ink (the prompt of an empty equation, the
// outline of an empty slot) carries the flag; the display list decides how
// it is drawn.
struct MItem {
    struct Glyphs {
        std::vector<para::Glyph> glyphs;
        std::string text; // the characters shaped into these glyphs
        // Per glyph, the bytes of `text` it shows (empty when unknown).
        std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
        const Face* face = nullptr; // a registered face, valid for the process
        float size = 0;
        std::uint8_t synthetic_bold = 0, synthetic_italic = 0;
        Rgb colour;
    };
    struct Rule {
        float x = 0, y = 0, width = 0, height = 0; // y: lower edge
        Rgb colour;
    };
    struct Segment {
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0, line_width = 0;
        Rgb colour;
        std::uint8_t dashed = 0;
    };
    std::variant<Glyphs, Rule, Segment> v;
    bool placeholder = false;
};

// A caret position.
struct Slot {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> path;
    std::uint64_t offset = 0;
    float x = 0, y = 0;
    float caret_ascent = 0, caret_descent = 0;
    bool unset() const { return caret_ascent <= 0 && caret_descent <= 0; }
};

struct GlyphInfo {
    const Face* face = nullptr;
    std::uint32_t id = 0;
    float attach = 0; // top-accent attachment x
};

// One box under construction.
struct Bx {
    std::vector<MItem> items;
    std::vector<Slot> slots;
    std::vector<float> carets;
    std::optional<GlyphInfo> glyph;
    float width = 0, ascent = 0, descent = 0, italic = 0;
    std::uint8_t brk = 0, aln_at = 0, transparent = 0;
    std::uint8_t left_class = Ord, right_class = Ord;

    // Moves the child's items and slots in at (dx, dy), drops its carets and
    // raises this box's ascent and descent to cover it; the width stays.
    void place(Bx child, float dx, float dy);
};

struct RunPart {
    Bx box;
    std::uint64_t group = 0;
};

// The laid-out equation, shared read-only.
struct MathLayout {
    std::vector<MItem> items;
    std::vector<Slot> slots;
    float width = 0, ascent = 0, descent = 0;
};

// The equation context of one layout call.
struct Ctx {
    std::string family;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> path;
    std::vector<std::uint64_t> node_stack;
    const Face* face = nullptr;
    TableRef table;
    std::uint64_t steps = 0;
    float units_per_em = 1000;
    float size = 11;
    Rgb colour;
};

// Style word: bits 24-25 the script level, bit 0 display, bit 8 cramped,
// bit 16 upright.
constexpr std::uint32_t kDisplay = 1, kCramped = 0x100, kUpright = 0x10000;
inline std::uint32_t level_of(std::uint32_t style) { return (style >> 24) & 3; }
inline std::uint32_t with_level(std::uint32_t style, std::uint32_t level) {
    return (style & ~(0xFFu << 24)) | (std::min<std::uint32_t>(level, 2) << 24);
}
inline std::uint32_t child_level(std::uint32_t style) { return level_of(style) == 0 ? 1 : 2; }

// Bounds of one layout: node visits, nesting depth, matrix rows and cells.
constexpr std::uint64_t kMaxSteps = 200000, kMaxDepth = 64, kMaxRows = 1000, kMaxCells = 64;

// The document's line-breaking settings for display equations.
struct BreakSettings {
    float wrap_indent = 72;
    std::uint8_t brk_bin = 0, brk_bin_sub = 0;
    bool wrap_right = false;
};

// ---- the entry ------------------------------------------------------------

MathLayout layout_equation(const scribola_doc::math::Math& math, std::string_view linear,
                           const para::ResolvedChar& props, bool display, const BreakSettings& settings,
                           std::uint32_t& counter, float max_width);
// The same with a math face and table chosen by the caller.
MathLayout layout_equation_in(const Face& face, TableRef table, const scribola_doc::math::Math& math,
                              std::string_view linear, const para::ResolvedChar& props, bool display,
                              const BreakSettings& settings, std::uint32_t& counter, float max_width);
std::uint64_t auto_numbers(const Nodes& nodes, bool display);
struct NumberSplit {
    Nodes body, number;
    std::uint64_t mark = 0;
};
std::optional<NumberSplit> split_number_mark(const Nodes& row);
std::optional<Bx> char_in_style_of(Ctx& ctx, const Bx& reference, char32_t c);

// ---- building blocks ------------------------------------------------------

// The scale of a script level: 1, then the table's percentages (70 and 50
// when missing or out of range).
float level_scale(const Ctx& ctx, std::uint32_t level);
float level_size(const Ctx& ctx, std::uint32_t style);
// A MATH constant (index into the table's constants) at size s, or the
// fallback times s without a table.
float constant(const Ctx& ctx, int index, float s, float fallback);

Bx shape_math_text(const Face& math_face, const TableRef& table, const Face& face, std::string_view text,
                   std::uint8_t level, Rgb colour, float size, std::uint8_t synthetic_bold,
                   std::uint8_t synthetic_italic);

std::vector<std::pair<std::uint8_t, std::uint8_t>> atom_classes(const std::vector<Bx>& boxes);
std::vector<float> atom_spacing(const std::vector<Bx>& boxes, std::uint32_t style, float size);
Bx pack_row(std::vector<Bx> boxes, std::uint32_t style, float size);
Bx concat_row(std::vector<Bx> boxes);
Bx layout_row(Ctx& ctx, const Nodes& nodes, std::uint32_t style, std::uint64_t depth);
std::pair<Bx, std::vector<float>> stack_rows(Ctx& ctx, std::vector<std::pair<Bx, float>> rows,
                                             std::uint32_t style, float gap, float min);
Bx placeholder_box(Ctx& ctx, std::uint32_t style);
Bx shape_part(const Ctx& ctx, const Face& face, std::string_view text, std::uint8_t level, Rgb colour,
              float size, std::uint8_t synthetic_italic, const std::vector<std::pair<std::uint64_t, std::uint64_t>>& path,
              std::uint64_t first);
// Fills the unset slots of `path` from the box's extents at size s.
void fill_carets(Bx& box, const std::vector<std::pair<std::uint64_t, std::uint64_t>>& path, float s);

Bx attach_scripts(Ctx& ctx, Bx base, std::optional<Bx> sub, std::optional<Bx> sup, std::uint32_t style,
                  bool base_is_glyph);
Bx attach_limits(Ctx& ctx, Bx base, std::optional<Bx> lower, std::optional<Bx> upper, std::uint32_t style,
                 bool op, float italic_shift);

// The atom class of a typed character (U+0027, U+002D, U+002A mapped first).
std::uint8_t char_class(char32_t c);
// Parts with their alignment-mark flag.
std::vector<std::pair<Bx, bool>> layout_run(Ctx& ctx, const MRun& run, std::uint32_t style, std::uint64_t first,
                                            const std::vector<std::pair<std::uint64_t, std::uint64_t>>& path);
Bx char_box(Ctx& ctx, char32_t c, float size);
// The equation's colour, not a packed word: equation nodes carry no colour
// of their own.
Bx glyph_box(const Face& face, const TableRef& table, std::uint32_t glyph, Rgb colour, float size);

std::optional<Bx> stretch_glyph(Ctx& ctx, const scribola_fonts::math::Construction& con, bool vertical,
                                float overlap, float target, float size);
std::optional<Bx> stretch_vertical(Ctx& ctx, std::uint32_t glyph, float target, float size);
std::optional<Bx> stretch_horizontal(Ctx& ctx, std::uint32_t glyph, float target, float size);
Bx delimiter_box(Ctx& ctx, char32_t c, std::uint32_t style, bool grow, bool match, float ascent, float descent);

std::vector<RunPart> layout_nodes(Ctx& ctx, const Nodes& nodes, std::uint32_t style, std::uint64_t depth,
                                  std::uint64_t first);
std::pair<Bx, std::vector<float>> layout_eq_array(Ctx& ctx, const std::vector<Nodes>& rows, std::uint32_t style,
                                                  std::uint64_t depth);
std::vector<Bx> layout_operator(Ctx& ctx, const MNode& node, std::uint32_t style, std::uint64_t depth);
// Display line breaking of the top-level atoms.
Bx break_lines(Ctx& ctx, std::vector<Bx> atoms, const std::vector<float>& spaces, float W,
               const BreakSettings& settings);

} // namespace scribola_layout::math
