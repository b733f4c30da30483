// The outline view: outline levels, the blocks it hides, and body
// paragraphs shown as an indented tree with a marker before each.
#include "../floats/floats_para.hpp"
#include "page_ops.hpp"
#include "scribola_layout/outline_view.hpp"
#include "scribola_layout/place.hpp"

#include <algorithm>
#include <cmath>

#include "scribola_doc/document.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_doc/section.hpp"
#include "scribola_layout/cache.hpp"

namespace scribola_layout {

namespace outline {

std::uint8_t para_level(const scribola_doc::Document &doc, const scribola_doc::para::Paragraph &p) {
    const auto r = doc.styles->resolve_para_in(p.props);
    return r.outline_level && *r.outline_level < 9 ? std::uint8_t(*r.outline_level + 1) : std::uint8_t(10);
}

std::vector<std::uint8_t> levels(const scribola_doc::Document &doc) {
    std::vector<std::uint8_t> out;
    out.reserve(doc.body.size());
    for (std::size_t b = 0; b < doc.body.size(); ++b) {
        const auto *p = doc.body[b]->para();
        out.push_back(p ? para_level(doc, *p) : std::uint8_t(10));
    }
    return out;
}

std::vector<bool> hidden(const std::vector<std::uint8_t> &lv, const OutlineView &view) {
    const std::uint8_t shown = view.level >= 1 && view.level <= 9 ? view.level : 10;
    std::vector<bool> out(lv.size(), false);
    bool inside = false;
    std::uint8_t top = 0;
    for (std::size_t i = 0; i < lv.size(); ++i) {
        const std::uint8_t l = lv[i];
        if (view.collapsed && inside && top < l) {
            out[i] = true;
            continue;
        }
        inside = false;
        if (l > shown) out[i] = true;
        else if (l != 10 && view.collapsed && view.collapsed->count(std::uint32_t(std::min<std::size_t>(i, UINT32_MAX))))
            inside = true, top = l;
    }
    return out;
}

} // namespace outline

namespace {

float ov_fin(float v) { return std::isfinite(v) ? v : 0.0f; }

// The paragraph with its layout formatting left to its style: indents,
// spacing, borders, shading, keeps and breaks unset; its runs keep their
// text, their character style and their basic formatting (font, bold,
// italic, underline, strike) and lose the rest of their own.
scribola_doc::para::Paragraph stripped(const scribola_doc::para::Paragraph &p) {
    scribola_doc::para::Paragraph q = p;
    auto &pp = q.props;
    pp.indent_left.reset(), pp.indent_right.reset(), pp.indent_first.reset();
    pp.indent_left_chars.reset(), pp.indent_right_chars.reset(), pp.indent_first_chars.reset();
    pp.space_before.reset(), pp.space_after.reset();
    pp.space_before_auto.reset(), pp.space_after_auto.reset();
    pp.contextual_spacing.reset(), pp.mirror_indents.reset();
    pp.keep_next.reset(), pp.keep_lines.reset(), pp.page_break_before.reset();
    pp.borders = std::nullopt;
    pp.shading.reset();
    pp.drop_cap.reset();
    auto plain = [](scribola_doc::props::CharProps &c) {
        c.size.reset(), c.size_cs.reset(), c.spacing.reset(), c.position.reset();
        c.color.reset(), c.shading.reset(), c.highlight.reset();
        c.caps.reset(), c.small_caps.reset(), c.vert_align.reset();
        if (c.rare->text_effects || c.rare->scale || c.rare->kern || c.rare->border || c.rare->east_asian_layout ||
            c.rare->double_strike || c.rare->outline || c.rare->shadow || c.rare->emboss || c.rare->engrave) {
            auto &r = c.rare.mut();
            r.text_effects.reset();
            r.scale.reset(), r.kern.reset(), r.border.reset(), r.east_asian_layout.reset();
            r.double_strike.reset(), r.outline.reset(), r.shadow.reset(), r.emboss.reset(), r.engrave.reset();
        }
    };
    for (auto &run : q.runs) plain(run.props);
    plain(q.mark);
    return q;
}

} // namespace

void place_outline_para(PassCtx &pass, PageFlow &flow, const scribola_doc::para::Paragraph &p, std::size_t block,
                        float body_top) {
    if (!pass.doc) return;
    auto &ctx = pass.fields;
    // List numbers count hidden items too, so later numbers stay right.
    const auto label = para_label(ctx, p);
    if (block < pass.outline_hidden.size() && pass.outline_hidden[block]) return;
    if (flow.pages.empty()) new_page(flow, block, body_top);
    const std::uint8_t level = block < pass.outline_levels.size() ? pass.outline_levels[block] : 10;
    // A heading sits one step left of its level; body text is indented by
    // the level of the heading it follows, one step right of that heading.
    std::uint8_t d = 0;
    if (level < 10) {
        d = std::uint8_t(level - 1);
    } else {
        for (std::size_t b = std::min(block, pass.outline_levels.size()); b-- > 0;)
            if (pass.outline_levels[b] < 10) {
                d = pass.outline_levels[b];
                break;
            }
    }
    static const scribola_doc::section::SectionProps fallback;
    const auto &s = flow.section_props ? *flow.section_props : fallback;
    float x0 = ov_fin(s.margin_left) + ov_fin(s.gutter);
    float w0 = std::max(ov_fin(s.page_w) - ov_fin(s.margin_left) - ov_fin(s.margin_right) - ov_fin(s.gutter), 18.0f);
    if (flow.column < flow.columns.size()) x0 += flow.columns[flow.column].first, w0 = flow.columns[flow.column].second;
    const float indent = 21.6f * float(d);
    const float width = std::max(w0 - indent - 16, 72.0f);
    const float x = x0 + indent + 16;
    const auto q = stripped(p);
    const auto L = ctx.cache ? ctx.cache->para(ctx, q, nullptr, {}, label, width) : nullptr;
    if (!L || L->lines.empty()) return;
    // What the style leaves of spacing and borders still spaces the tree.
    const auto &pr = L->props;
    const float top_band = pr.borders ? border_band(pr.borders->top) : 0.0f;
    const float bottom_band = pr.borders ? border_band(pr.borders->bottom) : 0.0f;
    const float y = flow.y + std::max(ov_fin(pr.space_before), 0.0f) + top_band;
    const bool body = level >= 10;
    const std::size_t end = body && pass.options && pass.options->outline_first_line ? 1 : L->lines.size();
    auto &items = flow.pages.back().items;
    // The marker first: a grey square, for headings with a white minus (a
    // plus when it has content below it) and a grey underline when collapsed.
    // The square is a filled rectangle: a page record has no shape of its
    // own, the objects' shapes are drawn from the document.
    const auto &first = L->lines.front();
    const float h = std::max(first.baseline - first.top, 4.0f);
    const float cx = x - 10, cy = y + 0.62f * h;
    const scribola_doc::props::Rgb grey{110, 110, 110}, white{255, 255, 255};
    if (!body) {
        items.push_back({Placed::Fill{grey, cx - 4.6f, cy - 4.6f, 9.2f, 9.2f}});
        items.push_back({Placed::Rule{white, 1.1f, 1, 0, {cx - 2.6f, cy}, {cx + 2.6f, cy}}});
        bool below = false;
        for (std::size_t b = block + 1; b < pass.outline_levels.size() && pass.outline_levels[b] > level; ++b)
            below = true;
        if (below) items.push_back({Placed::Rule{white, 1.1f, 1, 0, {cx, cy - 2.6f}, {cx, cy + 2.6f}}});
        if (block + 1 < pass.outline_hidden.size() && pass.outline_hidden[block + 1] && below) {
            const float w1 = first.positions.empty() ? 0.0f : first.positions.back();
            const float uy = y + (first.baseline - first.top) + 3;
            items.push_back({Placed::Rule{grey, 0.75f, 8, 0, {x, uy}, {x + std::max(w1, 12.0f), uy}}});
        }
    } else {
        items.push_back({Placed::Fill{grey, cx - 2, cy - 2, 4, 4}});
    }
    const Path path{std::uint32_t(std::min<std::size_t>(block, UINT32_MAX))};
    const float bottom = place_lines(items, scribola_doc::StoryRef::body(), path, L, 0, end, x, y, width, top_band,
                                     bottom_band, 0);
    floats::place_inline_objects(ctx, items, scribola_doc::StoryRef::body(), path, q, *L, 0, end, x, y, {x, y},
                                 pass.view);
    flow.y = bottom + bottom_band + std::max(ov_fin(pr.space_after), 0.0f);
    flow.max_bottom = std::max(flow.max_bottom, flow.y);
}

} // namespace scribola_layout
