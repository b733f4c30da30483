// The equation box model's joins: placing a child box, the atom classes of a
// row and the spaces between its atoms, side-by-side rows, vertical stacks
// centred on the math axis, the square of an empty slot and text parts with
// their caret slots.
#include "scribola_layout/math.hpp"

#include "math/consts.hpp"
#include "scribola_fonts/math.hpp"

#include <cmath>

namespace scribola_layout::math {

namespace {

// Shifts one drawing item in place. Glyph runs move glyph by glyph, and a segment moves at both
// ends so that its length and slope stay the same.
void move_item(MItem &it, float dx, float dy) {
    if (auto *g = std::get_if<MItem::Glyphs>(&it.v)) {
        for (auto &q : g->glyphs) q.x += dx, q.y += dy;
    } else if (auto *r = std::get_if<MItem::Rule>(&it.v)) {
        r->x += dx, r->y += dy;
    } else if (auto *s = std::get_if<MItem::Segment>(&it.v)) {
        s->x0 += dx, s->y0 += dy, s->x1 += dx, s->y1 += dy;
    }
}

// Takes the maximum but ignores a NaN on either side, so one bad extent can't spread through place
// into each box around it. If both are NaN the result is NaN.
float larger(float a, float b) {
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return std::max(a, b);
}

// Spaces in eighteenths of the size; negative ones only at level 0.
constexpr std::int8_t kSpacing[8][8] = {
    {0, 3, -4, -5, 0, 0, 0, -3},    {3, 3, 0, -5, 0, 0, 0, -3},     {-4, -4, 0, 0, -4, 0, 0, -4},
    {-5, -5, 0, 0, -5, 0, 0, -5},   {0, 0, 0, 0, 0, 0, 0, 0},       {0, 3, -4, -5, 0, 0, 0, -3},
    {-3, -3, 0, -3, -3, -3, -3, -3}, {-3, 3, -4, -5, -3, 0, -3, -3},
};

// True where a binary operator would have no right operand; a negative value stands for no
// following atom.
bool ends_bin_context(int next) { return next < 0 || next == Rel || next == Close || next == Punct; }

} // namespace

// Takes the child over and moves its items and slots into this box's coordinates, where a positive
// dy is up. A child with ascent 5 and descent 2 placed at dy 3 counts as ascent 8 and descent -1.
// Width, classes and italic are left as they are, so callers must set them.
void Bx::place(Bx child, float dx, float dy) {
    for (auto &it : child.items) {
        move_item(it, dx, dy);
        items.push_back(std::move(it));
    }
    for (auto &s : child.slots) {
        s.x += dx, s.y += dy;
        slots.push_back(std::move(s));
    }
    ascent = larger(ascent, child.ascent + dy);
    descent = larger(descent, child.descent - dy);
}

// Percentages outside the accepted range, NaN included, fail the comparison and give way to 70 at
// level 1 and 50 at deeper levels.
float level_scale(const Ctx &ctx, std::uint32_t level) {
    if (level == 0) return 1;
    if (level == 1) {
        const float v = ctx.table ? ctx.table->script_percent_scale_down : 0;
        return (v >= 30 && v <= 100 ? v : 70) / 100;
    }
    const float v = ctx.table ? ctx.table->script_script_percent_scale_down : 0;
    return (v >= 20 && v <= 100 ? v : 50) / 100;
}

float level_size(const Ctx &ctx, std::uint32_t style) { return ctx.size * level_scale(ctx, level_of(style)); }

// Without a table the fallback is a fraction of the size. With a table, an index it doesn't hold
// gives 0, not the fallback. A constant of 250 at 1000 units per em and size 12 gives 3.
float constant(const Ctx &ctx, int index, float s, float fallback) {
    if (!ctx.table) return fallback * s;
    if (index < 0 || std::size_t(index) >= ctx.table->constants.size()) return 0;
    const float v = ctx.table->constants[std::size_t(index)] * s / std::max(ctx.units_per_em, 1.0f);
    return std::isfinite(v) ? v : 0.0f;
}

// Turns Bin into Ord where an operand is missing on one side, looking through transparent boxes.
// In a row of Ord, Bin, Bin, Ord the first Bin stays and the second becomes Ord.
std::vector<std::pair<std::uint8_t, std::uint8_t>> atom_classes(const std::vector<Bx> &boxes) {
    std::vector<std::pair<std::uint8_t, std::uint8_t>> c;
    c.reserve(boxes.size());
    // The mask keeps both classes within 0 to 7, the index range of kSpacing.
    for (const auto &b : boxes) c.emplace_back(std::uint8_t(b.left_class & 7), std::uint8_t(b.right_class & 7));
    std::vector<std::size_t> atoms;
    for (std::size_t i = 0; i < boxes.size(); ++i)
        if (!boxes[i].transparent) atoms.push_back(i);
    for (std::size_t k = 0; k < atoms.size(); ++k) {
        auto &[l, r] = c[atoms[k]];
        // The next atom's left class is still uncorrected here, while the previous atom's right
        // class, read further down, has already been corrected. The loop must therefore run from
        // left to right.
        const int next = k + 1 < atoms.size() ? c[atoms[k + 1]].first : -1;
        if (k == 0) {
            if (l == Bin) {
                l = Ord;
                if (r == Bin) r = Ord;
            } else if (r == Bin && ends_bin_context(next)) {
                r = Ord;
            }
            continue;
        }
        const int prev = c[atoms[k - 1]].second;
        // After one of these classes there is no left operand, so the sign is read as part of what
        // follows.
        if (l == Bin && (prev == Op || prev == Bin || prev == Rel || prev == Open || prev == Punct)) {
            l = Ord;
            if (r == Bin) r = Ord;
        } else if (l == Bin) {
            if (r == Bin && ends_bin_context(next)) l = Ord, r = Ord;
        } else if (r == Bin && ends_bin_context(next)) {
            r = Ord;
        }
    }
    return c;
}

// Returns for each box the space to add before it. The first atom and transparent boxes get 0.
std::vector<float> atom_spacing(const std::vector<Bx> &boxes, std::uint32_t style, float size) {
    std::vector<float> out(boxes.size(), 0.0f);
    const auto c = atom_classes(boxes);
    const bool level0 = (style >> 24) == 0;
    std::optional<std::size_t> prev;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (boxes[i].transparent) continue;
        if (prev) {
            // The row is the right class of the previous atom, the column the left class of this
            // one. With size 18, an entry of -4 gives 4 at level 0 and 0 at other levels, while an
            // entry of 3 gives 3 at both.
            int v = kSpacing[c[*prev].second][c[i].first];
            v = level0 ? std::abs(v) : std::max(v, 0);
            out[i] = size * float(v) / 18;
        }
        // Transparent boxes never get here, so a space between two atoms survives an invisible box
        // between them.
        prev = i;
    }
    return out;
}

// Joins boxes on one baseline with atom spacing. A single box is returned untouched, so it keeps
// its glyph data, carets and transparency, which a joined row doesn't take over.
Bx pack_row(std::vector<Bx> boxes, std::uint32_t style, float size) {
    if (boxes.empty()) return {};
    if (boxes.size() == 1) return std::move(boxes.front());
    const auto spaces = atom_spacing(boxes, style, size);
    Bx out;
    // The row shows its outermost visible classes to its neighbours, or Ord if all its boxes are
    // transparent.
    std::uint8_t lc = Ord, rc = Ord;
    bool first = true;
    for (const auto &b : boxes)
        if (!b.transparent) {
            if (first) lc = b.left_class, first = false;
            rc = b.right_class;
        }
    out.italic = boxes.back().italic;
    float x = 0;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        x += spaces[i];
        const float w = boxes[i].width;
        out.place(std::move(boxes[i]), x, 0);
        x += w;
    }
    out.width = x;
    out.left_class = lc, out.right_class = rc;
    return out;
}

// Joins boxes without atom spacing. The classes come from the outermost boxes even if these are
// transparent, and unlike in pack_row a single box is wrapped too and loses its italic value.
Bx concat_row(std::vector<Bx> boxes) {
    Bx out;
    if (boxes.empty()) return out;
    out.left_class = boxes.front().left_class, out.right_class = boxes.back().right_class;
    float x = 0;
    for (auto &b : boxes) {
        const float w = b.width;
        out.place(std::move(b), x, 0);
        x += w;
    }
    out.width = x;
    return out;
}

void fill_carets(Bx &box, const std::vector<std::pair<std::uint64_t, std::uint64_t>> &path, float s) {
    for (auto &sl : box.slots)
        if (sl.unset() && sl.path == path) {
            // Caret extents are measured from the slot's own y: in a box of ascent 10, a slot at y
            // 2 gets ascent 8. The fractions of the size keep the caret usable in low or empty
            // rows.
            sl.caret_ascent = std::max(box.ascent, 0.72f * s) - sl.y;
            sl.caret_descent = std::max(box.descent, 0.22f * s) + sl.y;
        }
}

Bx layout_row(Ctx &ctx, const Nodes &nodes, std::uint32_t style, std::uint64_t depth) {
    auto parts = layout_nodes(ctx, nodes, style, depth, 0);
    std::vector<Bx> boxes;
    boxes.reserve(parts.size());
    for (auto &p : parts) boxes.push_back(std::move(p.box));
    const float s = level_size(ctx, style);
    Bx out = pack_row(std::move(boxes), style, s);
    // Carets are filled after packing because the full height of the row is known only now.
    fill_carets(out, ctx.path, s);
    return out;
}

// Stacks rows, each with its own x offset, and returns the box with the final baselines. With gap
// 2, descent 3 and next ascent 7 the baselines lie 12 apart, or min if that is larger.
std::pair<Bx, std::vector<float>> stack_rows(Ctx &ctx, std::vector<std::pair<Bx, float>> rows, std::uint32_t style,
                                             float gap, float min) {
    if (rows.empty()) return {};
    std::vector<float> ys(rows.size(), 0.0f);
    for (std::size_t i = 1; i < rows.size(); ++i)
        ys[i] = ys[i - 1] - std::max(gap + rows[i - 1].first.descent + rows[i].first.ascent, min);
    const float s = level_size(ctx, style);
    const float axis = constant(ctx, k::AxisHeight, s, 0.25f);
    // Moves the midpoint between the top of the first row and the bottom of the last onto the
    // axis. A single row of ascent 8 and descent 2 has its midpoint at 3.
    const float shift = axis - (rows.front().first.ascent + ys.back() - rows.back().first.descent) / 2;
    Bx out;
    float w = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        w = std::max(w, rows[i].second + rows[i].first.width);
        ys[i] += shift;
        out.place(std::move(rows[i].first), rows[i].second, ys[i]);
    }
    out.width = w;
    return {std::move(out), std::move(ys)};
}

Bx placeholder_box(Ctx &ctx, std::uint32_t style) {
    const float s = level_size(ctx, style);
    const float t = 0.56f * s, u = 0.05f * s;
    Bx b;
    b.width = t + 2 * u;
    b.ascent = 0.7f * s, b.descent = 0.06f * s;
    // The lower limit keeps the frame visible at small sizes: size 10 would give 0.35 and gets
    // 0.4.
    const float lw = std::max(0.035f * s, 0.4f);
    const float pts[5][2] = {{u, -0.06f * s}, {t + u, -0.06f * s}, {t + u, 0.7f * s}, {u, 0.7f * s}, {u, -0.06f * s}};
    const Rgb grey{96, 96, 96};
    auto side = [&](int i) {
        return MItem{MItem::Segment{pts[i][0], pts[i][1], pts[i + 1][0], pts[i + 1][1], lw, grey, 1}, true};
    };
    b.items = {side(0), side(1), side(2), side(3)};
    Slot sl;
    sl.path = ctx.path;
    sl.x = u;
    b.slots.push_back(std::move(sl));
    fill_carets(b, ctx.path, s);
    return b;
}

// Shapes a text and turns each caret into a slot counted from first. A text of n characters yields
// n + 1 slots, the last one behind the text.
Bx shape_part(const Ctx &ctx, const Face &face, std::string_view text, std::uint8_t level, Rgb colour, float size,
              std::uint8_t synthetic_italic, const std::vector<std::pair<std::uint64_t, std::uint64_t>> &path,
              std::uint64_t first) {
    Bx b = shape_math_text(*ctx.face, ctx.table, face, text, level, colour, size, 0, synthetic_italic);
    for (std::size_t k = 0; k < b.carets.size(); ++k) {
        Slot sl;
        sl.path = path;
        sl.offset = first + k;
        sl.x = b.carets[k];
        b.slots.push_back(std::move(sl));
    }
    // The positions now live in the slots, so the list is emptied to avoid holding them twice.
    b.carets.clear();
    return b;
}

} // namespace scribola_layout::math
