// The equation entry: the math face, size and colour of an equation, the
// prompt of an empty one, inline and display layout, numbered equation arrays
// with their numbers flush right, and long display equations broken into
// lines at their operators.
#include "scribola_layout/math.hpp"

#include "math/consts.hpp"
#include "para/utf8.hpp"
#include "scribola_doc/math_linear.hpp"
#include "scribola_fonts/fontdb.hpp"
#include "scribola_fonts/math.hpp"
#include "scribola_fonts/word.hpp"

#include <cmath>
#include <map>

namespace scribola_layout::math {

namespace {

float fin0(float v) { return std::isfinite(v) ? v : 0.0f; }

void fill_path(Bx &b, const std::vector<std::pair<std::uint64_t, std::uint64_t>> &path, float s) {
    fill_carets(b, path, s);
}

// Only a visible single-glyph atom counts, and its two class entries must agree on Bin or Rel. The
// index check comes before the reads of cls.
bool is_operator(const Bx &b, const std::vector<std::pair<std::uint8_t, std::uint8_t>> &cls, std::size_t i) {
    return b.glyph && !b.transparent && i < cls.size() && (cls[i].first == Bin || cls[i].first == Rel) &&
           cls[i].first == cls[i].second;
}

// The text of the first glyph run of exactly one character.
std::optional<char32_t> single_char(const Bx &b) {
    for (const auto &it : b.items)
        if (const auto *g = std::get_if<MItem::Glyphs>(&it.v)) {
            std::size_t len = 0;
            if (g->text.empty()) continue;
            const char32_t c = para::utf8::decode(g->text, 0, len);
            // Decoding one character that uses up the whole text proves that the run holds just
            // one; longer runs are passed over.
            if (len == g->text.size()) return c;
        }
    return std::nullopt;
}

// Lays out the row bodies as one array, then builds a number for each marked row and sets it flush
// right on that row's baseline. The counter belongs to the caller and carries on from one equation
// to the next.
Bx number_array(Ctx &ctx, const MNode::EqArr &arr, std::uint32_t &counter, float W) {
    const float size = ctx.size;
    std::vector<Nodes> bodies;
    std::vector<std::optional<NumberSplit>> splits;
    for (std::size_t r = 0; r < arr.rows.size() && r < kMaxRows; ++r) {
        auto sp = split_number_mark(arr.rows[r]);
        // The body is copied before the split is moved into the list on the next line; the reverse
        // order would read an emptied value.
        bodies.push_back(sp ? sp->body : arr.rows[r]);
        splits.push_back(std::move(sp));
    }
    // The array is the equation's only node, so index 0 is pushed for the layout of its contents
    // and popped once the numbers are done. The path entries (0, r) below name the same node and
    // its row r.
    ctx.node_stack.push_back(0);
    auto [array, ys] = layout_eq_array(ctx, bodies, kDisplay, 1);
    std::vector<std::pair<Bx, float>> numbers;
    for (std::size_t r = 0; r < splits.size(); ++r) {
        if (!splits[r]) continue;
        ctx.path.emplace_back(0, r);
        // A marked row uses up a number even when it spells out its own. From a counter of 3,
        // three marked rows whose second has its own text show (4), that text and (6). At the
        // largest value the counter stays put instead of wrapping to zero.
        if (counter != 0xFFFFFFFFu) ++counter;
        Bx nb;
        if (splits[r]->number.empty()) {
            MRun run;
            run.text = "(";
            run.text += std::to_string(counter);
            run.text += ')';
            auto parts = layout_run(ctx, run, kDisplay | kUpright, 0, ctx.path);
            std::vector<Bx> boxes;
            for (auto &[b, m] : parts) boxes.push_back(std::move(b));
            nb = pack_row(std::move(boxes), kDisplay, size);
            // The generated digits are not in the document, so their caret slots are dropped; the
            // slot just after the mark, added below, is the only one left.
            nb.slots.clear();
        } else {
            // The mark itself takes one character of the row, so the offsets of the number's own
            // text start at mark + 1.
            auto parts = layout_nodes(ctx, splits[r]->number, kDisplay, 2, splits[r]->mark + 1);
            std::vector<Bx> boxes;
            for (auto &p : parts) boxes.push_back(std::move(p.box));
            nb = pack_row(std::move(boxes), kDisplay, size);
        }
        Slot sl;
        sl.path = ctx.path, sl.offset = splits[r]->mark + 1;
        nb.slots.push_back(std::move(sl));
        fill_path(nb, ctx.path, size);
        ctx.path.pop_back();
        numbers.emplace_back(std::move(nb), r < ys.size() ? ys[r] : 0.0f);
    }
    ctx.node_stack.pop_back();
    float N = 0;
    for (const auto &[b, y] : numbers) N = std::max(N, b.width);
    const float E = array.width;
    float x = std::max((W - E) / 2, 0.0f);
    float total = N + size + E + x;
    // The array is centred unless that would crowd the numbers. With W 300, N 30 and size 12, an
    // array of 200 stays at x 50 (292 in total). One of 240 would need 312, so it moves left from
    // 30 to 18. One of 280 starts at 0 and makes the box 322 wide.
    if (W < total) {
        x = std::max(W - N - size - E, 0.0f);
        total = N + size + E + x;
    }
    Bx out;
    out.width = std::max(W, total);
    out.place(std::move(array), x, 0);
    for (auto &[b, y] : numbers) {
        const float bw = b.width;
        out.place(std::move(b), out.width - bw, y);
    }
    return out;
}

} // namespace

// Splits a row at its first '#' outside literal runs. The mark is an offset in the row where a run
// counts its characters and any other node counts as one. For the run "ab", a fraction and the run
// "c#(1)" it is 2 + 1 + 1 = 4, the body ends with "c" and the number is "(1)".
std::optional<NumberSplit> split_number_mark(const Nodes &row) {
    NumberSplit out;
    std::uint64_t count = 0;
    for (std::size_t i = 0; i < row.size(); ++i) {
        const auto *r = row[i].as<MNode::Run>();
        if (r && !r->run.lit) {
            const auto at = r->run.text.find('#');
            if (at != std::string::npos) {
                out.mark = count + chars_of(std::string_view(r->run.text).substr(0, at));
                // Empty pieces are not added, so a number left empty tells number_array to
                // generate one.
                if (at > 0) {
                    MRun before = r->run;
                    before.text = r->run.text.substr(0, at);
                    out.body.push_back(MNode::run(std::move(before)));
                }
                if (at + 1 < r->run.text.size()) {
                    MRun after = r->run;
                    after.text = r->run.text.substr(at + 1);
                    out.number.push_back(MNode::run(std::move(after)));
                }
                for (std::size_t j = i + 1; j < row.size(); ++j) out.number.push_back(row[j]);
                return out;
            }
        }
        // A literal run goes to the body whole, even with a '#' in it, and its characters still
        // count towards the mark.
        out.body.push_back(row[i]);
        count += r ? chars_of(r->run.text) : 1;
    }
    return std::nullopt;
}

std::uint64_t auto_numbers(const Nodes &nodes, bool display) {
    // These are the same conditions under which layout_equation_in numbers rows, so the two must
    // change together. The result includes marked rows with their own text, since those advance
    // the counter too.
    if (!display || nodes.size() != 1) return 0;
    const auto *arr = nodes.front().as<MNode::EqArr>();
    if (!arr) return 0;
    std::uint64_t n = 0;
    // Only the rows layout lays out take numbers: the count keeps in step.
    for (std::size_t r = 0; r < arr->rows.size() && r < kMaxRows; ++r) n += split_number_mark(arr->rows[r]) ? 1 : 0;
    return n;
}

std::optional<Bx> char_in_style_of(Ctx &ctx, const Bx &reference, char32_t c) {
    for (const auto &it : reference.items)
        if (const auto *g = std::get_if<MItem::Glyphs>(&it.v)) {
            // The reference's own face is kept when it has the character; otherwise the equation's
            // math face is used.
            const Face *face = g->face && g->face->covers(c) ? g->face : ctx.face;
            std::string t;
            para::utf8::append(t, c);
            Bx b = shape_math_text(*ctx.face, ctx.table, *face, t, 0, g->colour, g->size, g->synthetic_bold,
                                   g->synthetic_italic);
            // The box stands in for or repeats an operator, so it brings no carets of its own;
            // break_lines copies the slots of the original where they are needed.
            b.carets.clear();
            b.left_class = b.right_class = reference.left_class;
            return b;
        }
    return std::nullopt;
}

// Collects the possible break points, cuts the atoms into segments there, fills lines greedily
// with whole segments, then builds and stacks the lines. A segment wider than the line is not cut
// further.
Bx break_lines(Ctx &ctx, std::vector<Bx> atoms, const std::vector<float> &spaces, float W,
               const BreakSettings &st) {
    const std::size_t n = atoms.size();
    const float s = ctx.size;
    auto space = [&](std::size_t i) { return i < spaces.size() ? spaces[i] : 0.0f; };
    const auto cls = atom_classes(atoms);
    struct Cand {
        bool forced = false;
        std::uint8_t aln_at = 0;
        std::optional<std::size_t> repeat;
    };
    std::map<std::size_t, Cand> cands;
    std::vector<bool> op(n, false);
    for (std::size_t i = 0; i < n; ++i) op[i] = is_operator(atoms[i], cls, i);
    // Starting at 1 means that nothing breaks before the first atom, so a break flag on it has no
    // effect.
    for (std::size_t i = 1; i < n; ++i) {
        // With brk_bin 0 the break falls before the operator, otherwise after it. An operator at
        // the very end then gives no break, because p reaches n.
        const std::size_t p = op[i] && st.brk_bin != 0 ? i + 1 : i;
        if (p >= n) continue;
        if (!op[i] && !atoms[i].brk) continue;
        // Candidates are keyed by position, so an operator breaking after itself and a forced
        // break on the next atom share one entry. The map's order also yields the breaks in
        // ascending order.
        auto &c = cands[p];
        if (atoms[i].brk) c.forced = true, c.aln_at = atoms[i].aln_at;
        if (op[i] && st.brk_bin == 2) c.repeat = i;
    }
    // Repeat boxes: (end box, next box).
    std::map<std::size_t, std::pair<std::optional<Bx>, Bx>> repeats;
    for (const auto &[p, c] : cands) {
        if (!c.repeat) continue;
        const std::size_t i = *c.repeat;
        const auto ch = single_char(atoms[i]);
        if (!ch) continue;
        char32_t end = *ch, next = *ch;
        if (*ch == 0x2212 || *ch == 0x2D) {
            // A repeated minus may change sign across the break: brk_bin_sub 1 gives minus then
            // plus, 2 gives plus then minus, and other values give minus twice. Operators other
            // than a minus or hyphen repeat unchanged.
            end = st.brk_bin_sub == 2 ? 0x2B : 0x2212;
            next = st.brk_bin_sub == 1 ? 0x2B : 0x2212;
        }
        std::optional<Bx> end_box;
        // The operator already stands at the line's end, so an end box is needed only when the
        // character there has to change.
        if (end != *ch) end_box = char_in_style_of(ctx, atoms[i], end);
        auto next_box = char_in_style_of(ctx, atoms[i], next);
        if (!next_box) continue;
        repeats.emplace(i, std::pair{std::move(end_box), std::move(*next_box)});
    }
    // The indent takes at most half the width, which leaves room for text on continuation lines.
    const float indent = std::min(std::clamp(fin0(st.wrap_indent), 0.0f, 1584.0f), W / 2);
    std::vector<std::size_t> breaks{0};
    for (const auto &[p, c] : cands) breaks.push_back(p);
    breaks.push_back(n);
    const std::size_t segs = breaks.size() - 1;
    auto repeat_of = [&](std::size_t k) -> const std::pair<std::optional<Bx>, Bx> * {
        if (k == 0) return nullptr;
        auto it = cands.find(breaks[k]);
        if (it == cands.end() || !it->second.repeat) return nullptr;
        auto r = repeats.find(*it->second.repeat);
        return r == repeats.end() ? nullptr : &r->second;
    };
    std::vector<std::pair<std::size_t, std::size_t>> lines;
    float cur = 0;
    bool automatic = false;
    for (std::size_t k = 0; k < segs; ++k) {
        float seg = 0;
        // The space before a segment's first atom is left out here; it counts only when the
        // segment joins a line or follows a repeated operator.
        for (std::size_t j = breaks[k]; j < breaks[k + 1]; ++j) seg += atoms[j].width + (j > breaks[k] ? space(j) : 0.0f);
        const float space0 = space(breaks[k]);
        const Cand *entry = k == 0 ? nullptr : &cands[breaks[k]];
        const auto *rep = repeat_of(k);
        const float lead = rep ? space0 + rep->second.width : 0.0f;
        // The size test asks whether the line being filled is already a continuation line, since
        // the first one has no indent.
        const float avail = lines.size() >= 2 && !st.wrap_right ? W - indent : W;
        if (lines.empty() || !entry || entry->forced) {
            lines.emplace_back(k, k + 1);
            // With W 100, spaces of 4 and segments of 60, 30 and 50, the first two fit at 94; the
            // third would make 148 and starts a new line.
            cur = seg + lead;
        } else if (cur + space0 + seg <= avail + 0.01f) {
            lines.back().second = k + 1;
            cur += seg + space0;
        } else {
            lines.emplace_back(k, k + 1);
            cur = seg + lead;
            // Set only when the width forced a break, not for manual ones; it later widens the
            // block to the full W.
            automatic = true;
        }
    }
    struct Built {
        Bx box;
        bool manual = false;
        std::uint8_t aln_at = 0;
    };
    std::vector<Built> built;
    std::vector<float> align;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        const std::size_t a = breaks[lines[l].first], b = breaks[lines[l].second];
        Built ln;
        const Cand *entry = lines[l].first == 0 ? nullptr : &cands[a];
        ln.manual = entry && entry->forced;
        ln.aln_at = entry ? entry->aln_at : 0;
        float x = 0;
        const auto *rep = repeat_of(lines[l].first);
        if (rep) {
            Bx copy = rep->second;
            x = copy.width;
            ln.box.place(std::move(copy), 0, 0);
        }
        if (l + 1 < lines.size())
            if (const auto *nr = repeat_of(lines[l + 1].first); nr && nr->first) {
                const std::size_t r = *cands[breaks[lines[l + 1].first]].repeat;
                if (r >= a && r < b) {
                    // The replacement has to happen before the loop below moves the atoms into the
                    // line. The operator's slots are carried over with x scaled by the width
                    // ratio, so the carets still fall within the new glyph.
                    Bx e = *nr->first;
                    const float f = atoms[r].width > 0 ? e.width / atoms[r].width : 1.0f;
                    for (auto sl : atoms[r].slots) {
                        sl.x *= f;
                        e.slots.push_back(std::move(sl));
                    }
                    atoms[r] = std::move(e);
                }
            }
        for (std::size_t j = a; j < b; ++j) {
            // The leading space is dropped at the start of a line unless a repeated operator
            // stands in front of it.
            if (!(j == a && !rep)) x += space(j);
            // Records where the operators of the first line start, as alignment targets for the
            // manual lines after it.
            if (l == 0 && op[j]) align.push_back(x);
            const float w = atoms[j].width;
            ln.box.place(std::move(atoms[j]), x, 0);
            x += w;
        }
        ln.box.width = x;
        fill_carets(ln.box, ctx.path, s);
        built.push_back(std::move(ln));
    }
    float Wp = 0;
    for (const auto &b : built) Wp = std::max(Wp, b.box.width);
    if (automatic) Wp = std::max(W, Wp);
    Bx out;
    float y = 0, right = 0;
    for (std::size_t l = 0; l < built.size(); ++l) {
        auto &b = built[l];
        float x = 0;
        if (l > 0) {
            // aln_at counts from 1, so 2 aligns the line with the second operator of the first
            // line. Zero, or a value beyond the list, falls back to right alignment or the indent.
            if (b.manual && b.aln_at >= 1 && b.aln_at <= align.size()) x = align[b.aln_at - 1];
            else x = st.wrap_right ? std::max(Wp - b.box.width, 0.0f) : indent;
            // y grows upward, so each line goes lower. At size 10, a descent of 3 above an ascent
            // of 8 needs 13, which beats the minimum distance of 12.5.
            y -= std::max(0.2f * s + built[l - 1].box.descent + b.box.ascent, 1.25f * s);
        }
        right = std::max(right, x + b.box.width);
        out.place(std::move(b.box), x, y);
    }
    out.width = std::max(Wp, right);
    return out;
}

// Chooses between four layouts: the prompt of an empty equation, a numbered array, an inline row,
// and a display row that may be broken. The counter changes only in the numbered case.
MathLayout layout_equation_in(const Face &face, TableRef table, const scribola_doc::math::Math &math,
                              std::string_view linear, const para::ResolvedChar &props, bool display,
                              const BreakSettings &settings, std::uint32_t &counter, float max_width) {
    Nodes parsed;
    const Nodes *nodes = &math.nodes;
    if (math.nodes.empty() && !math.linear) {
        parsed = scribola_doc::math_linear::parse(linear);
        // parsed is declared outside this block because nodes points into it for the rest of the
        // function.
        nodes = &parsed;
    }
    using scribola_doc::props::VertAlign;
    float size = std::isfinite(props.size) ? props.size : 11.0f;
    // The reduction comes before the clamp, so a small script size still ends up at 1 or more.
    if (props.vert_align == VertAlign::Superscript || props.vert_align == VertAlign::Subscript) size *= 0.65f;
    size = std::clamp(size, 1.0f, 1638.0f);
    Ctx ctx;
    ctx.family = props.font;
    ctx.face = &face;
    ctx.table = std::move(table);
    ctx.units_per_em = std::max(float(face.units_per_em), 1.0f);
    ctx.size = size;
    if (!props.color.is_auto) ctx.colour = props.color.rgb;
    const float W = std::isfinite(max_width) ? std::clamp(max_width, 0.0f, 100000.0f) : 0.0f;
    Bx box;
    const auto *arr = nodes->size() == 1 ? nodes->front().as<MNode::EqArr>() : nullptr;
    bool numbered = false;
    if (display && arr && !arr->rows.empty())
        for (std::size_t r = 0; r < arr->rows.size() && r < kMaxRows && !numbered; ++r)
            numbered = split_number_mark(arr->rows[r]).has_value();
    if (nodes->empty()) {
        const auto r = scribola_fonts::word::resolve(ctx.family, false, false);
        box = shape_math_text(*ctx.face, ctx.table, *r.face, "Type an equation", 0, Rgb{128, 128, 128}, size,
                              r.synthetic_bold ? 1 : 0, r.synthetic_italic ? 1 : 0);
        // Items marked as placeholder are skipped by equation_items unless equation boxes are
        // shown.
        for (auto &it : box.items) it.placeholder = true;
        box.slots.clear();
        // The prompt is not document text, so its slots give way to a single default one, with a
        // minimum caret height based on the font size.
        Slot sl;
        sl.caret_ascent = std::max(box.ascent, 0.72f * size);
        sl.caret_descent = std::max(box.descent, 0.22f * size);
        box.slots.push_back(std::move(sl));
    } else if (numbered) {
        box = number_array(ctx, *arr, counter, W);
    } else if (!display) {
        box = layout_row(ctx, *nodes, 0, 0);
    } else {
        auto parts = layout_nodes(ctx, *nodes, kDisplay, 0, 0);
        std::vector<Bx> atoms;
        for (auto &p : parts) atoms.push_back(std::move(p.box));
        const auto spaces = atom_spacing(atoms, kDisplay, size);
        float total = 0;
        bool manual = false;
        for (std::size_t i = 0; i < atoms.size(); ++i) {
            total += atoms[i].width + spaces[i];
            manual = manual || (i > 0 && atoms[i].brk);
        }
        // A single atom has nowhere to break and is packed as it is, even when it is too wide.
        if (atoms.size() >= 2 && (total > W + 0.01f || manual)) {
            box = break_lines(ctx, std::move(atoms), spaces, W, settings);
        } else {
            box = pack_row(std::move(atoms), kDisplay, size);
            fill_carets(box, {}, size);
        }
    }
    MathLayout out;
    for (auto &sl : box.slots)
        if (sl.unset()) sl.caret_ascent = 0.75f * size, sl.caret_descent = 0.25f * size;
    out.items = std::move(box.items);
    out.slots = std::move(box.slots);
    out.width = std::max(fin0(box.width), 0.0f);
    out.ascent = std::max(fin0(box.ascent), 0.0f);
    out.descent = std::max(fin0(box.descent), 0.0f);
    return out;
}

MathLayout layout_equation(const scribola_doc::math::Math &math, std::string_view linear,
                           const para::ResolvedChar &props, bool display, const BreakSettings &settings,
                           std::uint32_t &counter, float max_width) {
    auto [face, table] = scribola_fonts::math::resolve_math("Cambria Math");
    return layout_equation_in(*face, std::move(table), math, linear, props, display, settings, counter, max_width);
}

} // namespace scribola_layout::math
