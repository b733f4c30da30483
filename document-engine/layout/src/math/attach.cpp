// Scripts and limits attached to a base by the MATH constants, and glyphs
// that stretch: size variants, glyph assemblies and delimiters grown to their
// contents.
#include "scribola_layout/math.hpp"

#include "math/consts.hpp"
#include "para/utf8.hpp"
#include "scribola_fonts/math.hpp"

#include <cmath>

namespace scribola_layout::math {

namespace fm = scribola_fonts::math;

// Works with y growing upward from the base's baseline: the superscript goes at +up and the
// subscript at -down. Both shifts are settled before either script is placed, because placing
// moves the boxes away.
Bx attach_scripts(Ctx &ctx, Bx base, std::optional<Bx> sub, std::optional<Bx> sup, std::uint32_t style,
                  bool base_is_glyph) {
    const float s = level_size(ctx, style);
    auto C = [&](int i, float f) { return constant(ctx, i, s, f); };
    Bx out;
    // The metrics are copied here because the base is moved into the output before they are
    // needed.
    const float bw = base.width, bi = base.italic, ba = base.ascent, bd = base.descent;
    out.left_class = base.left_class, out.right_class = base.right_class;
    out.place(std::move(base), 0, 0);
    float up = 0, down = 0;
    if (sup) {
        const float rise = (style & kCramped) ? C(k::SuperscriptShiftUpCramped, 0.29f) : C(k::SuperscriptShiftUp, 0.36f);
        up = std::max(rise, sup->descent + C(k::SuperscriptBottomMin, 0.11f));
        // A base that is not a plain glyph can be tall, so the superscript is also tied to the
        // base's top, and the subscript below to its bottom.
        if (!base_is_glyph) up = std::max(up, ba - C(k::SuperscriptBaselineDropMax, 0.25f));
    }
    if (sub) {
        down = std::max(C(k::SubscriptShiftDown, 0.2f), sub->ascent - C(k::SubscriptTopMax, 0.36f));
        if (!base_is_glyph) down = std::max(down, bd + C(k::SubscriptBaselineDropMin, 0.05f));
    }
    if (sub && sup) {
        const float bottom = up - sup->descent;
        const float gap = bottom - (sub->ascent - down);
        const float min_gap = C(k::SubSuperscriptGapMin, 0.2f);
        // A missing gap is made up by lowering the subscript alone. With up 3.6, superscript
        // descent 0.5, subscript ascent 4 and down 2, the gap is 3.1 - 2 = 1.1; a minimum of 2
        // moves down to 2.9.
        if (gap < min_gap) down += min_gap - gap;
        const float lift = C(k::SuperscriptBottomMaxWithSubscript, 0.36f) - bottom;
        // Both scripts rise by the same amount, so the gap just settled is kept. Continuing with
        // those numbers, a limit of 3.6 against a bottom of 3.1 gives up 4.1 and down 2.4.
        if (lift > 0) up += lift, down -= lift;
    }
    float w = bw;
    if (sup) {
        w = std::max(w, bw + bi + sup->width);
        // The superscript starts after the base's italic correction, while the subscript starts at
        // the plain width, so on a slanted base the two are not left-aligned.
        out.place(std::move(*sup), bw + bi, up);
    }
    if (sub) {
        w = std::max(w, bw + sub->width);
        out.place(std::move(*sub), bw, -down);
    }
    if (w > bw) w += C(k::SpaceAfterScript, 0.05f);
    out.width = w;
    return out;
}

// Centres the base and its limits in the widest of the three. With op set, the limits must also
// keep a minimum baseline distance; otherwise only the gap counts.
Bx attach_limits(Ctx &ctx, Bx base, std::optional<Bx> lower, std::optional<Bx> upper, std::uint32_t style, bool op,
                 float italic_shift) {
    const float s = level_size(ctx, style);
    auto C = [&](int i, float f) { return constant(ctx, i, s, f); };
    const float w = std::max({base.width, lower ? lower->width : 0.0f, upper ? upper->width : 0.0f});
    const float ba = base.ascent, bd = base.descent, bw = base.width;
    Bx out;
    out.place(std::move(base), (w - bw) / 2, 0);
    if (upper) {
        const float gap = C(k::UpperLimitGapMin, 0.1f);
        const float rise = op ? std::max(C(k::UpperLimitBaselineRiseMin, 0.2f), gap + upper->descent) : gap + upper->descent;
        const float uw = upper->width;
        // The italic shift is split between the limits, right for the upper and left for the
        // lower. With width 20, limits 10 wide and a shift of 2, they start at 6 and 4.
        out.place(std::move(*upper), (w - uw) / 2 + italic_shift / 2, rise + ba);
    }
    if (lower) {
        const float gap = C(k::LowerLimitGapMin, 0.1f);
        const float drop = op ? std::max(C(k::LowerLimitBaselineDropMin, 0.6f), gap + lower->ascent) : gap + lower->ascent;
        const float lw = lower->width;
        out.place(std::move(*lower), (w - lw) / 2 - italic_shift / 2, -(drop + bd));
    }
    out.width = w;
    return out;
}

// Tries ready-made variants first, then builds an assembly from parts. Lengths are compared in
// font units and scaled by kk only on output, so overlap must be in font units while target is in
// the units of size.
std::optional<Bx> stretch_glyph(Ctx &ctx, const fm::Construction &con, bool vertical, float overlap, float target,
                                float size) {
    const Face &face = *ctx.face;
    const float upem = float(std::max(face.units_per_em, 1.0));
    const float kk = size / upem;
    // Written as a negated test so that a NaN scale is rejected too.
    if (!(kk > 0) || !std::isfinite(target)) return std::nullopt;
    const float T = target / kk;
    for (const auto &[g, adv] : con.variants)
        if (adv >= T - 1) return glyph_box(face, ctx.table, g, ctx.colour, size);
    if (con.parts.empty()) {
        if (con.variants.empty()) return std::nullopt;
        // Without parts to assemble, the last variant is used even though it is too short.
        return glyph_box(face, ctx.table, con.variants.back().first, ctx.colour, size);
    }
    std::size_t N = 0, E = 0;
    float Lfix = 0, Lext = 0;
    for (const auto &p : con.parts) {
        if (p.extender) ++E, Lext += p.full_advance;
        else ++N, Lfix += p.full_advance;
    }
    int r = 0;
    if (E > 0) {
        auto length = [&](int rep) {
            const float P = float(N + std::size_t(rep) * E);
            return Lfix + float(rep) * Lext - (P > 0 ? (P - 1) * overlap : 0.0f);
        };
        while (r < 100 && length(r) < T) ++r;
    }
    std::vector<const fm::GlyphPart *> chosen;
    for (const auto &p : con.parts) {
        if (!p.extender) chosen.push_back(&p);
        else
            for (int i = 0; i < r; ++i) chosen.push_back(&p);
    }
    if (chosen.empty()) return std::nullopt;
    const std::size_t P = chosen.size();
    float total = 0;
    for (const auto *p : chosen) total += p->full_advance;
    // The excess is shared over the joints: 1500 against 1400 with three joints adds about 33 to
    // each overlap.
    const float extra = P > 1 ? std::max(total - overlap * float(P - 1) - T, 0.0f) / float(P - 1) : 0.0f;
    std::vector<float> pos(P, 0.0f);
    for (std::size_t j = 0; j + 1 < P; ++j) {
        // A joint overlaps no more than the shorter of its two connectors allows, but never less
        // than the minimum overlap, so the result may stay longer than the target.
        const float ov = std::min(overlap + extra,
                                  std::max(std::min(chosen[j]->end_connector, chosen[j + 1]->start_connector), overlap));
        pos[j + 1] = pos[j] + chosen[j]->full_advance - ov;
    }
    const float len = pos.back() + chosen.back()->full_advance;
    Bx b;
    MItem::Glyphs run;
    run.face = &face;
    run.size = size;
    run.colour = ctx.colour;
    for (std::size_t j = 0; j < P; ++j) {
        const auto bb = fm::glyph_bounds(face, chosen[j]->glyph);
        if (vertical) {
            // Subtracting the lower bound puts the bottom of the ink, not the glyph's origin, at
            // the part's position.
            run.glyphs.push_back(para::Glyph{chosen[j]->glyph, 0, (pos[j] - (bb ? (*bb)[1] : 0.0f)) * kk});
            b.width = std::max(b.width, kk * float(face.advance(chosen[j]->glyph)));
        } else {
            run.glyphs.push_back(para::Glyph{chosen[j]->glyph, pos[j] * kk, 0});
            if (bb) b.ascent = std::max(b.ascent, kk * (*bb)[3]), b.descent = std::max(b.descent, -kk * (*bb)[1]);
        }
    }
    // A vertical assembly stands entirely above the baseline; the caller has to shift it, as
    // delimiter_box does.
    if (vertical) b.ascent = len * kk, b.descent = 0;
    else b.width = len * kk;
    b.items.push_back(MItem{std::move(run), false});
    return b;
}

std::optional<Bx> stretch_vertical(Ctx &ctx, std::uint32_t glyph, float target, float size) {
    if (!ctx.table) return std::nullopt;
    auto it = ctx.table->vertical.find(glyph);
    if (it == ctx.table->vertical.end()) return std::nullopt;
    return stretch_glyph(ctx, it->second, true, ctx.table->min_connector_overlap, target, size);
}

std::optional<Bx> stretch_horizontal(Ctx &ctx, std::uint32_t glyph, float target, float size) {
    if (!ctx.table) return std::nullopt;
    auto it = ctx.table->horizontal.find(glyph);
    if (it == ctx.table->horizontal.end()) return std::nullopt;
    return stretch_glyph(ctx, it->second, false, ctx.table->min_connector_overlap, target, size);
}

namespace {
// A stretched glyph run shows the character it was made from.
void name_glyphs(Bx &b, char32_t c) {
    for (auto &it : b.items)
        if (auto *g = std::get_if<MItem::Glyphs>(&it.v); g && g->text.empty() && !g->glyphs.empty()) {
            std::string t;
            para::utf8::append(t, c);
            g->text = t;
            // One cluster: all its glyphs show the one character.
            g->ranges.assign(g->glyphs.size(), {0, std::uint32_t(t.size())});
            return;
        }
}
} // namespace

void name_stretched(Bx &b, char32_t c) { name_glyphs(b, c); }

Bx delimiter_box(Ctx &ctx, char32_t c, std::uint32_t style, bool grow, bool match, float a, float d) {
    const float s = level_size(ctx, style);
    const float axis = constant(ctx, k::AxisHeight, s, 0.25f);
    Bx box = char_box(ctx, c, s);
    if (!grow) return box;
    // Without match the delimiter is symmetric about the axis and must cover the farther side: a
    // 10, d 4 and axis 2.5 give 2 * max(7.5, 6.5) = 15.
    const float target = match ? a + d : 2 * std::max(a - axis, d + axis);
    if (box.ascent + box.descent < target - 0.02f * s) {
        const std::uint32_t g = ctx.face->glyph_for(c);
        // Glyph 0 stands for a missing character and is not stretched; the plain box is returned
        // instead.
        if (g != 0)
            if (auto S = stretch_vertical(ctx, g, target, s)) {
                name_glyphs(*S, c);
                const float centre = match ? (a - d) / 2 : axis;
                Bx out;
                out.width = S->width;
                const float sa = S->ascent, sd = S->descent;
                // Moves the middle of the stretched box to the centre. A box with ascent 15 and
                // descent 0 around 2.5 moves by -5 and then covers -5 to 10.
                out.place(std::move(*S), 0, centre - (sa - sd) / 2);
                return out;
            }
    }
    return box;
}

} // namespace scribola_layout::math
