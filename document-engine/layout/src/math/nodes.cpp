// Equation node layout: a node list becomes boxes, one per structure node
// (two for an n-ary operator or a function), built from the boxes of the
// node's argument lists with the constants of the face's MATH table; and the
// equation arrays whose rows line up at their alignment marks.
#include "scribola_layout/math.hpp"

#include "math/consts.hpp"
#include "para/utf8.hpp"
#include "scribola_fonts/fontdb.hpp"
#include "scribola_fonts/math.hpp"

#include <cmath>

namespace scribola_layout::math {

namespace fm = scribola_fonts::math;
using scribola_doc::math::FracKind;
using scribola_doc::math::ScriptKind;

namespace {

// Gives the index that child() and layout_eq_array() put in a path entry. With an empty stack it
// answers 0, so callers must push the node's own index first and pop it afterwards, as
// layout_nodes does.
std::uint64_t top_index(const Ctx &ctx) { return ctx.node_stack.empty() ? 0 : ctx.node_stack.back(); }

// Child list number k of the node on top of the node stack.
Bx child(Ctx &ctx, const Nodes &list, std::uint64_t k, std::uint32_t style, std::uint64_t depth) {
    // The entry (node index, list number) stays on ctx.path just while the list is laid out, so
    // that slots made inside carry the whole address. The pop below must match it, or later
    // siblings would inherit a wrong path.
    ctx.path.emplace_back(top_index(ctx), k);
    // An empty list becomes a placeholder box rather than an empty row.
    Bx b = list.empty() ? placeholder_box(ctx, style) : layout_row(ctx, list, style, depth);
    ctx.path.pop_back();
    return b;
}

// Adds a rule whose lower left corner is (x, y), with y counted upwards from the baseline, and
// raises ascent and descent to cover it; the width is left to the caller. The rule goes in with a
// default colour, which callers then overwrite through items.back(), so nothing may be pushed
// between the two steps.
void cover_rule(Bx &b, float x, float y, float w, float h) {
    b.items.push_back(MItem{MItem::Rule{x, y, w, h, Rgb{}}, false});
    b.ascent = std::max(b.ascent, y + h);
    b.descent = std::max(b.descent, -y);
}

// Leaves the box's extents alone: border_box, which draws its strikes with this, sets them itself.
void segment(Bx &b, float x0, float y0, float x1, float y1, float w, Rgb c) {
    b.items.push_back(MItem{MItem::Segment{x0, y0, x1, y1, w, c, 0}, false});
}

// Clears the display bit and keeps the level and the other flags.
std::uint32_t no_display(std::uint32_t s) { return s & ~kDisplay; }

// Picks one of three constructions: a row with a slash, a skewed pair around U+2044, or a vertical
// stack. In the stack u and d are the distances of the two baselines above and below the main one,
// both counted as positive.
Bx frac_box(Ctx &ctx, const MNode::Frac &f, std::uint32_t style, std::uint64_t depth) {
    const float s = level_size(ctx, style);
    auto C = [&](int i, float fb) { return constant(ctx, i, s, fb); };
    const bool disp = style & kDisplay;
    // Linear fractions keep the full style for both parts, since nothing is raised or reduced.
    if (f.kind == FracKind::Linear) {
        Bx n = child(ctx, f.num, 0, style, depth + 2);
        Bx slash = shape_math_text(*ctx.face, ctx.table, *ctx.face, "/", std::uint8_t(level_of(style)), ctx.colour, s, 0, 0);
        Bx d = child(ctx, f.den, 1, style, depth + 2);
        std::vector<Bx> v;
        v.push_back(std::move(n)), v.push_back(std::move(slash)), v.push_back(std::move(d));
        return concat_row(std::move(v));
    }
    if (f.kind == FracKind::Skewed) {
        // Both skewed parts drop display style and go to the child level; the denominator is
        // cramped as well.
        const std::uint32_t ns = with_level(no_display(style), child_level(style));
        Bx N = child(ctx, f.num, 0, ns, depth + 2);
        Bx D = child(ctx, f.den, 1, ns | kCramped, depth + 2);
        Bx F = shape_math_text(*ctx.face, ctx.table, *ctx.face, "\u2044", 0, ctx.colour, s, 0, 0);
        const float h = C(k::SkewedFractionHorizontalGap, 0.35f) / 2, vg = C(k::SkewedFractionVerticalGap, 0.1f);
        Bx out;
        // Widths are read before the boxes are moved into place, because a moved-from box must not
        // be measured. The other builders keep the same order.
        const float nw = N.width, fw = F.width, dw = D.width;
        // Half the vertical gap goes to each part: with an axis height of 2.5 and vg of 1, the
        // numerator's baseline rises to 3 and the denominator's drops to -0.5. The clamp keeps the
        // numerator from falling below the baseline.
        out.place(std::move(N), 0, std::max(C(k::AxisHeight, 0.25f) + vg / 2, 0.0f));
        out.place(std::move(F), nw + h, 0);
        const float x = nw + h + fw + h;
        out.place(std::move(D), x, -vg / 2);
        out.width = x + dw;
        return out;
    }
    // A display fraction keeps its parts at the same level and just drops the display flag;
    // elsewhere the parts go to the child level. A fraction nested in a display fraction therefore
    // takes the non-display constants.
    const std::uint32_t ns = with_level(no_display(style), disp ? level_of(style) : child_level(style));
    Bx N = child(ctx, f.num, 0, ns, depth + 2);
    Bx D = child(ctx, f.den, 1, ns | kCramped, depth + 2);
    float u, d;
    const float a = C(k::AxisHeight, 0.25f);
    if (f.kind == FracKind::NoBar) {
        u = disp ? C(k::StackTopDisplayStyleShiftUp, 0.68f) : C(k::StackTopShiftUp, 0.44f);
        d = disp ? C(k::StackBottomDisplayStyleShiftDown, 0.69f) : C(k::StackBottomShiftDown, 0.34f);
        const float g = disp ? C(k::StackDisplayStyleGapMin, 0.28f) : C(k::StackGapMin, 0.12f);
        // c is the clear space between the numerator's bottom and the denominator's top. With u =
        // 6, d = 3, a numerator descent of 2 and a denominator ascent of 7, c is 4 - 4 = 0; a
        // minimum of 1.2 then moves both parts by 0.6, to 6.6 and 3.6.
        const float c = (u - N.descent) - (D.ascent - d);
        if (g > c) u += (g - c) / 2, d += (g - c) / 2;
    } else {
        const float t = C(k::FractionRuleThickness, 0.05f);
        // The second operand is the lowest numerator baseline that still leaves the minimum gap
        // above the bar's upper edge, a + t / 2. A deep numerator is pushed up by it, a shallow
        // one keeps the standard shift.
        u = std::max(disp ? C(k::FractionNumeratorDisplayStyleShiftUp, 0.68f) : C(k::FractionNumeratorShiftUp, 0.39f),
                     a + t / 2 + (disp ? C(k::FractionNumDisplayStyleGapMin, 0.12f) : C(k::FractionNumeratorGapMin, 0.04f)) +
                         N.descent);
        // The mirror of the numerator: the denominator's top, D.ascent - d, has to stay the
        // minimum gap below a - t / 2. The axis height is subtracted because the bar already sits
        // above the baseline.
        d = std::max(disp ? C(k::FractionDenominatorDisplayStyleShiftDown, 0.69f)
                          : C(k::FractionDenominatorShiftDown, 0.34f),
                     (disp ? C(k::FractionDenomDisplayStyleGapMin, 0.12f) : C(k::FractionDenominatorGapMin, 0.04f)) +
                         t / 2 - a + D.ascent);
    }
    // Padding on both sides of the wider part, with the bar reaching halfway into it. At size 10,
    // p is 0.8: parts 20 and 12 wide give W = 21.6, the narrower part starts at 4.8, and the bar
    // runs from 0.4 for 20.8.
    const float p = 0.08f * s;
    const float W = 2 * p + std::max(N.width, D.width);
    Bx out;
    const float nw = N.width, dw = D.width;
    out.place(std::move(N), (W - nw) / 2, u);
    out.place(std::move(D), (W - dw) / 2, -d);
    out.width = W;
    if (f.kind == FracKind::Bar) {
        const float th = std::max(C(k::FractionRuleThickness, 0.05f), 0.4f);
        if (W - p > 0) {
            cover_rule(out, p / 2, a - th / 2, W - p, th);
            std::get<MItem::Rule>(out.items.back().v).colour = ctx.colour;
        }
    }
    return out;
}

// The list numbers are fixed at base 0, subscript 1 and superscript 2, whichever scripts the kind
// has, so paths do not depend on the kind.
Bx script_box(Ctx &ctx, const MNode::Script &sc, std::uint32_t style, std::uint64_t depth) {
    Bx B = child(ctx, sc.base, 0, style, depth + 2);
    const std::uint32_t sub_style = with_level(no_display(style), child_level(style)) | kCramped;
    const std::uint32_t sup_style = with_level(no_display(style), child_level(style));
    std::optional<Bx> sub, sup;
    if (sc.kind != ScriptKind::Sup) sub = child(ctx, sc.sub, 1, sub_style, depth + 2);
    if (sc.kind != ScriptKind::Sub) sup = child(ctx, sc.sup, 2, sup_style, depth + 2);
    if (sc.kind != ScriptKind::Pre) {
        // Read ahead of the call, since the order in which the arguments are evaluated is
        // unspecified and B is moved from in the same call.
        const bool glyph = B.glyph.has_value();
        return attach_scripts(ctx, std::move(B), std::move(sub), std::move(sup), style, glyph);
    }
    // Prescripts are attached to an empty base, and the real base is then set to their right. The
    // outer classes come from that base, so the neighbours are spaced as if the scripts were not
    // there.
    Bx scripts = attach_scripts(ctx, Bx{}, std::move(sub), std::move(sup), style, false);
    const float sw = scripts.width, bw = B.width;
    Bx out = std::move(scripts);
    out.left_class = B.left_class, out.right_class = B.right_class;
    out.place(std::move(B), sw, 0);
    out.width = sw + bw;
    return out;
}

// Sizes the sign from the radicand, then hangs everything from T, the height of the rule's upper
// edge. The radicand is list 1 and the degree list 0, although the radicand is laid out first.
Bx rad_box(Ctx &ctx, const MNode::Rad &r, std::uint32_t style, std::uint64_t depth) {
    const float s = level_size(ctx, style);
    auto C = [&](int i, float fb) { return constant(ctx, i, s, fb); };
    Bx R = child(ctx, r.e, 1, style | kCramped, depth + 2);
    const float t = std::max(C(k::RadicalRuleThickness, 0.05f), 0.4f);
    float g = (style & kDisplay) ? C(k::RadicalDisplayStyleVerticalGap, 0.15f) : C(k::RadicalVerticalGap, 0.05f);
    // The height the sign has to span: rule, gap and the whole radicand.
    const float need = t + g + R.ascent + R.descent;
    std::optional<Bx> S;
    // glyph_for gives 0 when the face has no such glyph; that case and a failed stretch both fall
    // back to the sign shaped as ordinary text.
    if (const std::uint32_t gl = ctx.face->glyph_for(0x221A)) S = stretch_vertical(ctx, gl, need, s);
    if (!S) S = shape_math_text(*ctx.face, ctx.table, *ctx.face, "\u221A", 0, ctx.colour, s, 0, 0);
    else name_stretched(*S, 0x221A);
    const float H = S->ascent + S->descent;
    // A sign taller than needed shares its excess between the top and bottom of the radicand. With
    // need = 12, H = 14 and g = 1, the gap becomes 2 and the other 1 hangs below. A sign that is
    // too short leaves g as it is.
    if (H - need > 0) g += (H - need) / 2;
    const float T = R.ascent + g + t;
    Bx sign;
    sign.width = S->width;
    const float sa = S->ascent, sd = S->descent;
    // Shifts the sign so that its top meets the rule's upper edge: its ascent sa plus T - sa is T.
    sign.place(std::move(*S), 0, T - sa);
    Bx out;
    float x0 = 0;
    if (!r.deg_hide) {
        // The degree is set at level 2 whatever the level of the radical itself.
        Bx Dg = child(ctx, r.deg, 0, with_level(no_display(style) | kCramped, 2), depth + 2);
        const float kb = C(k::RadicalKernBeforeDegree, 0.28f), ka = C(k::RadicalKernAfterDegree, -0.55f);
        const float pct = ctx.table ? ctx.table->radical_degree_bottom_raise_percent : 60.0f;
        const float dw = Dg.width;
        // T - sa - sd is the sign's bottom, and the degree's baseline is raised from there by a
        // percentage of the sign's height. With H = 20, T = 15 and 60 percent it lies at -5 + 12 =
        // 7.
        out.place(std::move(Dg), kb, pct / 100 * H + (T - sa - sd));
        // A negative ka pulls the sign back under the degree: 2.8 + 4 - 5.5 starts it at 1.3. With
        // a very narrow degree the sum can go below zero, and the clamp then keeps the sign at the
        // box's left edge.
        x0 = std::max(kb + dw + ka, 0.0f);
    }
    const float sw = sign.width, rw = R.width;
    out.place(std::move(sign), x0, 0);
    if (t > 0 && rw > 0) {
        cover_rule(out, x0 + sw, T - t, rw, t);
        std::get<MItem::Rule>(out.items.back().v).colour = ctx.colour;
    }
    out.place(std::move(R), x0 + sw, 0);
    out.width = x0 + sw + rw;
    // Reserves the extra room above the rule even when the radicand has no width and no rule was
    // drawn.
    out.ascent = std::max(out.ascent, T + C(k::RadicalExtraAscender, 0.05f));
    return out;
}

// Works in two passes, because the brackets and separators are sized from the greatest ascent and
// descent of the elements, which are known only after the last one is laid out.
Bx delim_box(Ctx &ctx, const MNode::Delim &dl, std::uint32_t style, std::uint64_t depth) {
    std::vector<Bx> elems;
    float A = 0, D = 0;
    for (std::size_t i = 0; i < dl.elems.size(); ++i) {
        // Elements are numbered by their own index; separators take no number and have no path of
        // their own.
        elems.push_back(child(ctx, dl.elems[i], i, style, depth + 2));
        A = std::max(A, elems.back().ascent), D = std::max(D, elems.back().descent);
    }
    // Separators go through the same sizing as the outer brackets and differ just in class: Open,
    // Ord or Close.
    auto bracket = [&](char32_t c, std::uint8_t cls) {
        Bx b = delimiter_box(ctx, c, style, dl.grow, dl.shp_match, A, D);
        b.left_class = b.right_class = cls;
        return b;
    };
    std::vector<Bx> parts;
    if (dl.beg) parts.push_back(bracket(*dl.beg, Open));
    for (std::size_t i = 0; i < elems.size(); ++i) {
        if (i > 0 && dl.sep) parts.push_back(bracket(*dl.sep, Ord));
        // An element is spaced as one Inner atom, whatever its first and last atoms are.
        elems[i].left_class = elems[i].right_class = Inner;
        parts.push_back(std::move(elems[i]));
    }
    if (dl.end) parts.push_back(bracket(*dl.end, Close));
    Bx out = concat_row(std::move(parts));
    // A side without a bracket shows the class Inner to its neighbours instead of Open or Close.
    out.left_class = dl.beg ? Open : Inner;
    out.right_class = dl.end ? Close : Inner;
    return out;
}

// Macrons and overlines, which acc_box draws as a rule over the full base width instead of a
// glyph.
bool overbar_accent(char32_t c) { return c == 0x304 || c == 0x305 || c == 0xAF || c == 0x203E; }
// Horizontal brackets, parentheses, braces, arrows and harpoons that acc_box may widen to fit the
// base. Other accents keep their natural width.
bool stretchy_accent(char32_t c) {
    switch (c) {
    case 0x23B4: case 0x23B5: case 0x23DC: case 0x23DD: case 0x23DE: case 0x23DF: case 0x20D0:
    case 0x20D1: case 0x20D6: case 0x20D7: case 0x20E1: case 0x2190: case 0x2192: case 0x2194:
        return true;
    default:
        return false;
    }
}

// Lines up the attachment point b of the base with the attachment point a of the accent. The base
// is set in cramped style, and its width, italic and classes are copied to the result, so the
// accent does not change how the whole is spaced.
Bx acc_box(Ctx &ctx, const MNode::Acc &ac, std::uint32_t style, std::uint64_t depth) {
    const float s = level_size(ctx, style);
    auto C = [&](int i, float fb) { return constant(ctx, i, s, fb); };
    Bx B = child(ctx, ac.e, 0, style | kCramped, depth + 2);
    Bx out;
    const float bw = B.width, ba = B.ascent, bitalic = B.italic;
    const std::uint8_t lc = B.left_class, rc = B.right_class;
    // The base's glyph supplies its own attachment point; a composite base is attached at half its
    // width.
    const float b = B.glyph ? B.glyph->attach : bw / 2;
    out.place(std::move(B), 0, 0);
    out.width = bw, out.italic = bitalic, out.left_class = lc, out.right_class = rc;
    if (overbar_accent(ac.chr)) {
        const float t = std::max(C(k::OverbarRuleThickness, 0.05f), 0.4f);
        if (bw > 0 && t > 0) {
            cover_rule(out, 0, ba + C(k::OverbarVerticalGap, 0.15f), bw, t);
            std::get<MItem::Rule>(out.items.back().v).colour = ctx.colour;
        }
        return out;
    }
    const std::uint32_t gl = ctx.face->glyph_for(ac.chr);
    // Converts font units to the current size; the max prevents a division by zero.
    const float kk = s / std::max(ctx.units_per_em, 1.0f);
    Bx A;
    if (gl) {
        const auto bb = fm::glyph_bounds(*ctx.face, gl);
        // A base has to be wider than 1.2 times the accent's ink before stretching is tried: an
        // accent 5 wide stays plain over a base 5.5 wide and is stretched over one 7 wide. Without
        // bounds the threshold is 0.
        const float w0 = bb ? 1.2f * ((*bb)[2] - (*bb)[0]) * kk : 0.0f;
        std::optional<Bx> st;
        if (stretchy_accent(ac.chr) && w0 < bw) st = stretch_horizontal(ctx, gl, bw, s);
        A = st ? std::move(*st) : glyph_box(*ctx.face, ctx.table, gl, ctx.colour, s);
        name_stretched(A, ac.chr);
    } else {
        A = char_box(ctx, ac.chr, s);
    }
    // Half the width is the starting value and stays for an accent made of several pieces. A
    // single glyph refines it, from the table's attachment point if the glyph belongs to the face
    // the table describes, otherwise from the middle of its ink.
    float a = A.width / 2;
    if (A.items.size() == 1)
        if (const auto *g = std::get_if<MItem::Glyphs>(&A.items.front().v); g && g->glyphs.size() == 1) {
            const std::uint32_t id = g->glyphs.front().id;
            // Without a table the iterator is merely value-initialised and must not be compared or
            // dereferenced, so the test below has to check ctx.table first. The decltype operand
            // is not evaluated, so it does not touch a null table.
            const auto it = ctx.table ? ctx.table->top_accent_attachment.find(id)
                                      : decltype(ctx.table->top_accent_attachment.end()){};
            if (ctx.table && g->face == ctx.face && it != ctx.table->top_accent_attachment.end())
                a = it->second * kk;
            else if (const auto bb = fm::glyph_bounds(*g->face, id))
                a = ((*bb)[0] + (*bb)[2]) / 2 * (g->size / float(std::max(g->face->units_per_em, 1.0)));
        }
    float x = b - a;
    // An accent wider than the base that would stick out on the left is centred instead. With b =
    // 3, a = 5, A.width = 9 and bw = 6, x changes from -2 to -1.5.
    if (A.width > bw && x < 0) x = (bw - A.width) / 2;
    // Accent glyphs are drawn to suit a base of height AccentBaseHeight, so just the excess lifts
    // them: a base 7 high against 4.5 raises the accent by 2.5. Lower bases leave it where the
    // font put it.
    out.place(std::move(A), x, std::max(ba - C(k::AccentBaseHeight, 0.45f), 0.0f));
    return out;
}

Bx bar_box(Ctx &ctx, const MNode::Bar &br, std::uint32_t style, std::uint64_t depth) {
    const float s = level_size(ctx, style);
    auto C = [&](int i, float fb) { return constant(ctx, i, s, fb); };
    Bx B = child(ctx, br.e, 0, style, depth + 2);
    const float bw = B.width, ba = B.ascent, bd = B.descent;
    Bx out;
    out.left_class = B.left_class, out.right_class = B.right_class;
    out.place(std::move(B), 0, 0);
    out.width = bw;
    if (br.top) {
        const float t = std::max(C(k::OverbarRuleThickness, 0.05f), 0.4f);
        const float y0 = ba + C(k::OverbarVerticalGap, 0.15f);
        if (bw > 0 && t > 0) {
            cover_rule(out, 0, y0, bw, t);
            std::get<MItem::Rule>(out.items.back().v).colour = ctx.colour;
        }
        // Done outside the width test, so that an empty base still reserves the height of rule and
        // clearance.
        out.ascent = std::max(out.ascent, y0 + t + C(k::OverbarExtraAscender, 0.05f));
    } else {
        const float t = std::max(C(k::UnderbarRuleThickness, 0.05f), 0.4f);
        // y0 is the lower edge of the rule. With bd = 2, a gap of 1.5 and t = 0.5 it is -4, and an
        // extra descender of 0.5 then makes the descent 4.5.
        const float y0 = -(bd + C(k::UnderbarVerticalGap, 0.15f) + t);
        if (bw > 0 && t > 0) {
            cover_rule(out, 0, y0, bw, t);
            std::get<MItem::Rule>(out.items.back().v).colour = ctx.colour;
        }
        out.descent = std::max(out.descent, C(k::UnderbarExtraDescender, 0.05f) - y0);
    }
    return out;
}

// The frame lies outside the padded content: top is the inner edge of the upper rule, T its outer
// edge, and y1 the outer edge of the lower one.
Bx border_box(Ctx &ctx, const MNode::BorderBox &bb, std::uint32_t style, std::uint64_t depth) {
    const float s = level_size(ctx, style);
    Bx B = child(ctx, bb.e, 0, style, depth + 2);
    const float p = 0.12f * s, t = std::max(constant(ctx, k::FractionRuleThickness, s, 0.05f), 0.4f);
    const float W = B.width + 2 * p + 2 * t;
    const float top = B.ascent + p, T = top + t, y1 = -(B.descent + p + t);
    // The middle of the padded content, where the horizontal strike goes. With an ascent of 7, a
    // descent of 3 and p = 1 it is (8 - 4) / 2 = 2.
    const float m = (top - (B.descent + p)) / 2;
    Bx out;
    out.place(std::move(B), p + t, 0);
    out.width = W;
    auto rule = [&](float x, float y, float w, float h) {
        out.items.push_back(MItem{MItem::Rule{x, y, w, h, ctx.colour}, false});
    };
    if (t > 0) {
        // The hide flags run top, bottom, left, right.
        if (!bb.hide[0] && W > 0) rule(0, top, W, t);
        if (!bb.hide[1] && W > 0) rule(0, y1, W, t);
        if (!bb.hide[2] && T - y1 > 0) rule(0, y1, t, T - y1);
        if (!bb.hide[3] && T - y1 > 0) rule(W - t, y1, t, T - y1);
    }
    // The strikes run horizontal, vertical, rising to the right, falling to the right; the last
    // two join the frame's outer corners.
    if (bb.strike[0]) segment(out, 0, m, W, m, t, ctx.colour);
    if (bb.strike[1]) segment(out, W / 2, y1, W / 2, T, t, ctx.colour);
    if (bb.strike[2]) segment(out, 0, y1, W, T, t, ctx.colour);
    if (bb.strike[3]) segment(out, 0, T, W, y1, t, ctx.colour);
    // The extents are set here because neither rule() nor segment() touches them. They do not look
    // at the hide flags, so a hidden side keeps its space.
    out.ascent = std::max(out.ascent, T);
    out.descent = std::max(out.descent, -y1);
    return out;
}

// Stretches the character to the base's width, or takes it at normal size if the glyph is missing
// or will not stretch. The wider of the two sets the box's width and the other is centred in it.
Bx group_box(Ctx &ctx, const MNode::GroupChr &gc, std::uint32_t style, std::uint64_t depth) {
    const float s = level_size(ctx, style);
    Bx B = child(ctx, gc.e, 0, style, depth + 2);
    std::optional<Bx> Cb;
    if (const std::uint32_t gl = ctx.face->glyph_for(gc.chr)) Cb = stretch_horizontal(ctx, gl, B.width, s);
    if (Cb) name_stretched(*Cb, gc.chr);
    else Cb = char_box(ctx, gc.chr, s);
    const float W = std::max(B.width, Cb->width);
    const float bw = B.width, ba = B.ascent, bd = B.descent, cw = Cb->width, ca = Cb->ascent, cd = Cb->descent;
    Bx out;
    out.place(std::move(B), (W - bw) / 2, 0);
    // y is the character's baseline, so its descent is added above the base and its ascent below
    // it; that way the gap is measured between the facing edges.
    const float y = gc.top ? ba + constant(ctx, k::StretchStackGapAboveMin, s, 0.1f) + cd
                           : -(bd + constant(ctx, k::StretchStackGapBelowMin, s, 0.1f) + ca);
    out.place(std::move(*Cb), (W - cw) / 2, y);
    out.width = W;
    return out;
}

Bx matrix_box(Ctx &ctx, const MNode::Matrix &mx, std::uint32_t style, std::uint64_t depth) {
    const float s = level_size(ctx, style);
    std::vector<std::vector<Bx>> cells;
    // Cells are numbered through the whole matrix, row after row, and those beyond kMaxCells are
    // counted although they are not laid out. Later rows thus keep the numbers of the document: in
    // a matrix with three columns, the first cell of the second row is 3.
    std::uint64_t number = 0;
    for (std::size_t r = 0; r < mx.rows.size() && r < kMaxRows; ++r) {
        auto &row = cells.emplace_back();
        for (std::size_t c = 0; c < mx.rows[r].size(); ++c, ++number)
            if (c < kMaxCells) row.push_back(child(ctx, mx.rows[r][c], number, style, depth + 2));
    }
    std::size_t n = 0;
    for (const auto &row : cells) n = std::max(n, row.size());
    // Rows may differ in length; a column takes the width of its widest cell among the rows that
    // reach it.
    std::vector<float> cw(n, 0.0f);
    for (const auto &row : cells)
        for (std::size_t j = 0; j < row.size(); ++j) cw[j] = std::max(cw[j], row[j].width);
    const float G = 0.8f * s;
    std::vector<std::pair<Bx, float>> rows;
    for (auto &row : cells) {
        Bx rb;
        float x = 0;
        for (std::size_t j = 0; j < row.size(); ++j) {
            // A column without a stated justification is centred.
            const auto jc = j < mx.col_jc.size() ? mx.col_jc[j] : scribola_doc::math::ColJc::Center;
            const float free = cw[j] - row[j].width;
            const float off = jc == scribola_doc::math::ColJc::Left ? 0 : jc == scribola_doc::math::ColJc::Right ? free : free / 2;
            rb.place(std::move(row[j]), x + off, 0);
            x += cw[j] + G;
        }
        // Takes off the gap added after the last cell; for a row without cells that would give -G,
        // hence the clamp.
        rb.width = std::max(x - G, 0.0f);
        rows.emplace_back(std::move(rb), 0.0f);
    }
    auto [out, ys] = stack_rows(ctx, std::move(rows), style, 0.25f * s, 1.2f * s);
    float w = 0;
    for (float v : cw) w += v;
    // Set from the columns, so shorter rows do not matter: at size 10, columns 10 and 20 wide give
    // 30 + 8 = 38. The test for n == 0 is needed because n is unsigned and n - 1 would wrap.
    out.width = n == 0 ? 0 : w + G * float(n - 1);
    // A structured binding is not moved implicitly on return, so the move is spelled out.
    return std::move(out);
}

// The content is laid out even when hidden, because its size is what remains. Clearing the items
// removes the drawing but not the slots, so caret positions inside survive.
Bx phant_box(Ctx &ctx, const MNode::Phant &ph, std::uint32_t style, std::uint64_t depth) {
    Bx B = child(ctx, ph.e, 0, style, depth + 2);
    if (!ph.show) B.items.clear();
    if (ph.zero_wid) B.width = 0;
    if (ph.zero_asc) B.ascent = 0;
    if (ph.zero_desc) B.descent = 0;
    // The box may no longer match the glyph it came from, so code that treats a bare glyph
    // specially, such as the attachment point in acc_box, must not see one.
    B.glyph.reset();
    return B;
}

// Builds the box of a structure node. Runs, n-ary operators and functions are taken by
// layout_nodes before they get here; a kind that matches nothing gives an empty box, which still
// receives its two edge slots.
Bx node_box(Ctx &ctx, const MNode &node, std::uint32_t style, std::uint64_t depth) {
    if (const auto *f = node.as<MNode::Frac>()) return frac_box(ctx, *f, style, depth);
    if (const auto *sc = node.as<MNode::Script>()) return script_box(ctx, *sc, style, depth);
    if (const auto *r = node.as<MNode::Rad>()) return rad_box(ctx, *r, style, depth);
    if (const auto *dl = node.as<MNode::Delim>()) return delim_box(ctx, *dl, style, depth);
    if (const auto *l = node.as<MNode::Lim>()) {
        Bx B = child(ctx, l->e, 0, style, depth + 2);
        // Upright is dropped along with display, because a function's name is laid out upright and
        // a limit inside that name should not inherit it. A lower limit is cramped too.
        const std::uint32_t ls = with_level(style & ~(kDisplay | kUpright), child_level(style));
        Bx L = child(ctx, l->lim, 1, l->upper ? ls : ls | kCramped, depth + 2);
        const std::uint8_t lc = B.left_class, rc = B.right_class;
        Bx out = l->upper ? attach_limits(ctx, std::move(B), std::nullopt, std::move(L), style, false, 0)
                          : attach_limits(ctx, std::move(B), std::move(L), std::nullopt, style, false, 0);
        out.left_class = lc, out.right_class = rc;
        return out;
    }
    if (const auto *a = node.as<MNode::Acc>()) return acc_box(ctx, *a, style, depth);
    if (const auto *b = node.as<MNode::Bar>()) return bar_box(ctx, *b, style, depth);
    if (const auto *bb = node.as<MNode::BorderBox>()) return border_box(ctx, *bb, style, depth);
    // Draws nothing of its own; the node's list becomes the box directly.
    if (const auto *bx = node.as<MNode::Boxed>()) return child(ctx, bx->e, 0, style, depth + 2);
    if (const auto *g = node.as<MNode::GroupChr>()) return group_box(ctx, *g, style, depth);
    if (const auto *e = node.as<MNode::EqArr>()) return layout_eq_array(ctx, e->rows, style, depth + 2).first;
    if (const auto *m = node.as<MNode::Matrix>()) return matrix_box(ctx, *m, style, depth);
    if (const auto *p = node.as<MNode::Phant>()) return phant_box(ctx, *p, style, depth);
    return {};
}

// A node counts as one position in its list: a node at offset 4 gets slot 4 on its first box and
// slot 5 at the right edge of its last. Both references may name the same box, so the two pushes
// have to work on it in turn.
void edge_slots(Bx &first, Bx &last, const std::vector<std::pair<std::uint64_t, std::uint64_t>> &path,
                std::uint64_t offset) {
    Slot a;
    a.path = path, a.offset = offset;
    Slot b = a;
    b.offset = offset + 1, b.x = last.width;
    first.slots.push_back(std::move(a));
    last.slots.push_back(std::move(b));
}

} // namespace

// Turns a list into parts in order, each with the number of its alignment group. first is the
// offset of the list's first position; runs advance it by their characters and other nodes by one,
// so that slots agree with positions in the document.
std::vector<RunPart> layout_nodes(Ctx &ctx, const Nodes &nodes, std::uint32_t style, std::uint64_t depth,
                                  std::uint64_t first) {
    std::vector<RunPart> out;
    // Ends the recursion through nested lists; the caller gets an empty list of parts.
    if (depth > kMaxDepth) return out;
    std::uint64_t offset = first, group = 0;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        // The counter lives in ctx and is shared by nested lists, so it bounds the total work and
        // not the length of one list. Past the limit the parts made so far are returned.
        if (++ctx.steps > kMaxSteps) break;
        const MNode &node = nodes[i];
        const auto path = ctx.path;
        if (const auto *r = node.as<MNode::Run>()) {
            auto parts = layout_run(ctx, r->run, style, offset, path);
            const std::size_t at = out.size();
            for (auto &[b, mark] : parts) {
                // Counted before the push, so a marked part opens the new group: one mark before
                // an equals sign puts what precedes it in group 0 and the sign in group 1.
                if (mark) ++group;
                out.push_back(RunPart{std::move(b), group});
            }
            // A manual break belongs to the first box of the run; a run that gave no boxes has
            // nowhere to record it.
            if (out.size() > at && r->run.brk) out[at].box.brk = 1, out[at].box.aln_at = *r->run.brk;
            offset += chars_of(r->run.text);
            continue;
        }
        if (node.is<MNode::Nary>() || node.is<MNode::Func>()) {
            // child() reads this index for its path entries, so it has to be on the stack while
            // the node is laid out and off it before the next node.
            ctx.node_stack.push_back(i);
            auto boxes = layout_operator(ctx, node, style, depth + 1);
            ctx.node_stack.pop_back();
            // The operator and its operand stay separate parts, so the slot before the node goes
            // on the first and the slot after it on the last.
            if (!boxes.empty()) edge_slots(boxes.front(), boxes.back(), path, offset);
            for (auto &b : boxes) out.push_back(RunPart{std::move(b), group});
            offset += 1;
            continue;
        }
        ctx.node_stack.push_back(i);
        // At the depth limit a structure shrinks to an empty box, but it keeps its slots and its
        // offset, so the positions after it do not shift.
        Bx b = depth >= kMaxDepth ? Bx{} : node_box(ctx, node, style, depth);
        ctx.node_stack.pop_back();
        edge_slots(b, b, path, offset);
        out.push_back(RunPart{std::move(b), group});
        offset += 1;
    }
    return out;
}

// Lays out the rows one by one, splits them into groups at the alignment marks, and gives the
// groups common column widths so that the marks line up. Returns the stacked box and the second
// result of stack_rows.
std::pair<Bx, std::vector<float>> layout_eq_array(Ctx &ctx, const std::vector<Nodes> &rows, std::uint32_t style,
                                                  std::uint64_t depth) {
    const float s = level_size(ctx, style);
    const std::uint64_t p = top_index(ctx);
    struct Row {
        std::vector<std::pair<std::uint64_t, std::uint64_t>> path;
        std::vector<Bx> groups;
    };
    std::vector<Row> laid;
    for (std::size_t r = 0; r < rows.size() && r < kMaxRows; ++r) {
        ctx.path.emplace_back(p, r);
        Row row;
        // Copied while the row's entry is still pushed; fill_carets needs it after the pop.
        row.path = ctx.path;
        std::vector<RunPart> parts;
        if (rows[r].empty()) parts.push_back(RunPart{placeholder_box(ctx, style), 0});
        else parts = layout_nodes(ctx, rows[r], style, depth, 0);
        ctx.path.pop_back();
        // A row has at least one group, and otherwise one more than its highest group number.
        std::uint64_t count = 1;
        for (const auto &pt : parts) count = std::max(count, pt.group + 1);
        count = std::min<std::uint64_t>(count, kMaxCells);
        std::vector<Bx> boxes;
        for (auto &pt : parts) boxes.push_back(std::move(pt.box));
        // Spacing is worked out over the whole row before it is split, so atoms on either side of
        // an alignment mark still count as neighbours.
        const auto spaces = atom_spacing(boxes, style, s);
        std::vector<std::vector<Bx>> groups(count);
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            Bx b = std::move(boxes[i]);
            // The space goes inside the box, on its left, so it travels with the atom into its
            // group and counts towards the column width.
            if (spaces[i] > 0) {
                Bx w;
                w.left_class = b.left_class, w.right_class = b.right_class;
                w.width = b.width + spaces[i];
                w.place(std::move(b), spaces[i], 0);
                b = std::move(w);
            }
            // Parts beyond the group limit collect in the last group instead of being lost.
            groups[std::min<std::uint64_t>(parts[i].group, count - 1)].push_back(std::move(b));
        }
        for (auto &g : groups) row.groups.push_back(concat_row(std::move(g)));
        laid.push_back(std::move(row));
    }
    std::size_t J = 0;
    for (const auto &r : laid) J = std::max(J, r.groups.size());
    std::vector<float> cw(J, 0.0f);
    float K = 0;
    for (const auto &r : laid) {
        // Rows without a mark are kept out of the column widths, so that a long one does not push
        // the first column apart; they count just in K.
        if (r.groups.size() > 1)
            for (std::size_t i = 0; i < r.groups.size(); ++i) cw[i] = std::max(cw[i], r.groups[i].width);
        else if (!r.groups.empty())
            K = std::max(K, r.groups[0].width);
    }
    float L = 0;
    for (float v : cw) L += v;
    const float A = std::max(L, K);
    std::vector<std::pair<Bx, float>> stacked;
    for (auto &r : laid) {
        const bool single = r.groups.size() == 1;
        Bx rb;
        float x = 0, reach = 0;
        for (std::size_t i = 0; i < r.groups.size(); ++i) {
            const float gw = r.groups[i].width;
            // Even groups are set flush right and odd ones flush left, so they meet at the mark.
            // With first groups 6 and 18 wide the narrower moves right by 12, and both end at 18,
            // where the next group begins.
            const float d = (!single && i % 2 == 0) ? cw[i] - gw : 0.0f;
            rb.place(std::move(r.groups[i]), x + d, 0);
            x += single ? gw : cw[i];
            reach = std::max(reach, x);
        }
        rb.width = reach;
        fill_carets(rb, r.path, s);
        // Aligned rows are centred by the full width L even if they have fewer groups, so they
        // share one shift. With L = 40 and K = 60 they move by 10, while an unmarked row 30 wide
        // moves by 15.
        const float w = single ? rb.width : L;
        stacked.emplace_back(std::move(rb), std::max((A - w) / 2, 0.0f));
    }
    auto res = stack_rows(ctx, std::move(stacked), style, 0.1f * s, 1.1f * s);
    res.first.width = std::max(res.first.width, A);
    return res;
}

// Returns two boxes, operator first and argument second, or none for another kind of node;
// layout_nodes relies on this order for its slots.
std::vector<Bx> layout_operator(Ctx &ctx, const MNode &node, std::uint32_t style, std::uint64_t depth) {
    std::vector<Bx> out;
    const float s = level_size(ctx, style);
    auto C = [&](int i, float fb) { return constant(ctx, i, s, fb); };
    if (const auto *f = node.as<MNode::Func>()) {
        // The name is upright and classed as Op; the argument has the flag removed, so a function
        // within another function's name does not pass it on.
        Bx name = child(ctx, f->name, 0, style | kUpright, depth);
        Bx arg = child(ctx, f->e, 1, style & ~kUpright, depth);
        name.left_class = name.right_class = Op;
        out.push_back(std::move(name));
        out.push_back(std::move(arg));
        return out;
    }
    const auto *n = node.as<MNode::Nary>();
    if (!n) return out;
    // Laid out before the operator, since a growing operator is sized from its height, although it
    // is list 2 after the two limits.
    Bx operand = child(ctx, n->e, 2, style, depth);
    const float h = operand.ascent + operand.descent;
    const char32_t c = n->chr;
    using scribola_doc::math::LimLoc;
    const bool integral = (c >= 0x222B && c <= 0x2233) || c == 0x2A0C;
    // Without a stated location, integrals take their limits at the side and other operators above
    // and below.
    const LimLoc loc = n->lim_loc ? *n->lim_loc : integral ? LimLoc::SubSup : LimLoc::UndOvr;
    const bool display = style & kDisplay;
    // Outside display style the limits go to the side even if the node asks for under and over.
    const bool under_over = display && loc == LimLoc::UndOvr;
    const std::uint32_t g = ctx.face->glyph_for(c);
    Bx op;
    if (!g) {
        op = char_box(ctx, c, display ? 1.4f * s : s);
    } else if (!display && !n->grow) {
        op = glyph_box(*ctx.face, ctx.table, g, ctx.colour, s);
    } else {
        // T is the wanted height: the display minimum in display style, otherwise the operand's
        // height, as this branch is reached without display only for growing operators.
        float T = display ? (ctx.table ? ctx.table->display_operator_min_height * s / std::max(ctx.units_per_em, 1.0f)
                                       : 1.5f * s)
                          : std::max(h, 0.0f);
        if (display && n->grow) T = std::max(T, h);
        std::optional<Bx> made;
        if (n->grow && T > 0) {
            if (ctx.table) made = stretch_vertical(ctx, g, T, s);
            if (!made) made = glyph_box(*ctx.face, ctx.table, g, ctx.colour, s);
        } else if (T > 0 && ctx.table) {
            // The target in font units, capped at 1.2 times the size. At size 10 with 1000 units
            // per em, T = 14 is cut to 12 and m is 1200.
            const float m = std::min(T, 1.2f * s) * ctx.units_per_em / s;
            std::uint32_t chosen = g;
            float r = 1;
            if (auto it = ctx.table->vertical.find(g); it != ctx.table->vertical.end() && !it->second.variants.empty()) {
                const auto *best = &it->second.variants.front();
                // Takes the variant nearest to m, the earlier one on a tie. For m = 1200, variants
                // of 1000 and 1500 give the first, with r = 1.2.
                for (const auto &v : it->second.variants)
                    if (std::abs(v.second - m) < std::abs(best->second - m)) best = &v;
                chosen = best->first;
                r = best->second > 0 ? m / best->second : 1.0f;
                // The rest is made up by scaling, within limits so that strokes do not get too
                // thin or heavy; a variant within a tenth of the target is used unscaled.
                r = std::clamp(r, 0.6f, 1.5f);
                if (r >= 0.9f && r <= 1.1f) r = 1;
            }
            made = glyph_box(*ctx.face, ctx.table, chosen, ctx.colour, r * s);
        } else {
            made = glyph_box(*ctx.face, ctx.table, g, ctx.colour, s);
        }
        op = std::move(*made);
    }
    name_stretched(op, c);
    Bx centred;
    centred.width = op.width, centred.italic = op.italic;
    const float oa = op.ascent, od = op.descent;
    // Brings the operator's middle to the math axis: with oa = 10 and od = 4 the middle is at 3,
    // so an axis height of 2.5 shifts it by -0.5.
    centred.place(std::move(op), 0, C(k::AxisHeight, 0.25f) - (oa - od) / 2);
    const std::uint32_t lower_style = with_level(no_display(style), child_level(style)) | kCramped;
    const std::uint32_t upper_style = with_level(no_display(style), child_level(style));
    std::optional<Bx> lower, upper;
    if (!n->sub_hide) lower = child(ctx, n->sub, 0, lower_style, depth);
    if (!n->sup_hide) upper = child(ctx, n->sup, 1, upper_style, depth);
    Bx result;
    if (under_over) {
        const float it = centred.italic;
        result = attach_limits(ctx, std::move(centred), std::move(lower), std::move(upper), style, true, it);
    } else {
        const float i = centred.italic, w = centred.width, d = centred.descent;
        // The italic is cleared before attach_scripts sees the box, because it is applied here by
        // hand: the superscript is attached to the full operator, and the lower limit is tucked in
        // to the left.
        centred.italic = 0;
        result = attach_scripts(ctx, std::move(centred), std::nullopt, std::move(upper), style, false);
        if (lower) {
            // With w = 10 and i = 3 the lower limit starts at 7, following the slant of an
            // integral sign.
            const float x = std::max(w - i, 0.0f);
            // The largest of three drops wins: the standard shift, the one that keeps the script's
            // top below SubscriptTopMax, and the one that follows the operator's bottom. Drops of
            // 2, 2.4 and 5 give y = -5.
            const float y = -std::max({C(k::SubscriptShiftDown, 0.2f), lower->ascent - C(k::SubscriptTopMax, 0.36f),
                                       d + C(k::SubscriptBaselineDropMin, 0.05f)});
            const float lw = lower->width;
            result.place(std::move(*lower), x, y);
            result.width = std::max(result.width, x + lw + C(k::SpaceAfterScript, 0.05f));
        }
    }
    result.left_class = result.right_class = Op;
    out.push_back(std::move(result));
    out.push_back(std::move(operand));
    return out;
}

} // namespace scribola_layout::math
