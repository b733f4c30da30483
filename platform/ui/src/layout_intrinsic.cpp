// Intrinsic widths (CSS Box Sizing: min-content and max-content sizes and contributions).
// Each node's are computed once a frame, on first use, and kept on the node.
//
// Percentages of the containing block are unknown while sizing intrinsically: percentage
// widths count as auto, percentage padding and margins as zero.
#include "layout.hpp"
#include "layout_internal.hpp"

#include <cmath>

namespace ui {

using namespace layout_detail;

float LayoutEngine::intrinsic_width(LayoutId id, bool max_content) {
    {
        const Node &n = nodes_[id];
        float cached = max_content ? n.max_content : n.min_content;
        if (cached >= 0)
            return cached;
    }
    const Style &s = *nodes_[id].style;
    Edges<float> pad = resolve_padding(s, std::nullopt, rem_);
    float pbw = pad.left + pad.right + s.border_widths.left + s.border_widths.right;
    float content = 0;
    if (nodes_[id].measure) {
        // A measured node answers an available width of 0 with its min-content width and an
        // infinite one with its max-content width.
        content = measure(id, std::nullopt, std::nullopt, max_content ? kInf : 0.f, kInf).width;
    } else {
        content = items_intrinsic_width(id, max_content);
    }
    float out = content + pbw;
    Node &n = nodes_[id];
    (max_content ? n.max_content : n.min_content) = out;
    return out;
}

// A row lays its items side by side: for max-content as far as they can flex towards their
// contributions from their bases (CSS flexbox's intrinsic main sizes), for min-content at
// their min-content contributions, as browsers do. A wrapping row's min-content puts each on
// a line of its own; a column is as wide as its widest item.
float LayoutEngine::items_intrinsic_width(LayoutId id, bool max_content) {
    const Style &s = *nodes_[id].style;
    const bool row = !s.is_column();
    const bool each_alone = row && s.wrap == FlexWrap::Wrap && !max_content;
    const uint32_t first = nodes_[id].first_child, child_count = nodes_[id].child_count;
    auto in_flow = [&](LayoutId cid) {
        const Style &cs = *nodes_[cid].style;
        return cs.display != Display::None && cs.position != Position::Absolute;
    };
    // A row's min-content width is the sum of its items' min-content contributions.
    if (row && !each_alone && !max_content) {
        float sum = 0;
        int n = 0;
        for (uint32_t i = 0; i < child_count; ++i) {
            LayoutId cid = child_ids_[first + i];
            if (in_flow(cid)) {
                sum += width_contribution(cid, false);
                ++n;
            }
        }
        float gap = s.gap_x.resolve(std::nullopt, rem_).value_or(0);
        return sum + (n > 1 ? gap * float(n - 1) : 0);
    }
    if (!row || each_alone) {
        float widest = 0;
        for (uint32_t i = 0; i < child_count; ++i) {
            LayoutId cid = child_ids_[first + i];
            if (in_flow(cid))
                widest = std::max(widest, width_contribution(cid, max_content));
        }
        return widest;
    }
    const float rem = rem_;
    auto res = [&](const Length &l) { return l.resolve(std::nullopt, rem); };
    // Each item's desired flex fraction; the line's chosen one is the greatest.
    float chosen = -kInf;
    float grow_sum = 0, shrink_sum = 0;
    int count = 0;
    // The children's own intrinsic widths first: the loop below then recurses no more and
    // keeps its parts to itself.
    for (uint32_t i = 0; i < child_count; ++i) {
        LayoutId cid = child_ids_[first + i];
        if (!in_flow(cid))
            continue;
        intrinsic_width(cid, true);
        intrinsic_width(cid, max_content);
        ++count;
    }
    parts_.clear();
    for (uint32_t i = 0; i < child_count; ++i) {
        LayoutId cid = child_ids_[first + i];
        if (!in_flow(cid))
            continue;
        const Style &cs = *nodes_[cid].style;
        Edges<float> pad = resolve_padding(cs, std::nullopt, rem);
        float pb = pad.left + pad.right + cs.border_widths.left + cs.border_widths.right;
        std::optional<float> basis = res(cs.basis);
        if (!basis && cs.basis.is_auto())
            basis = res(cs.width);
        float base = std::max(basis ? *basis : intrinsic_width(cid, true), pb);
        float margins = res(cs.margin.left).value_or(0) + res(cs.margin.right).value_or(0);
        float lo = std::max(res(cs.min_width).value_or(0), pb);
        float hi = res(cs.max_width).value_or(kInf);
        float contribution = width_contribution(cid, max_content) - margins;
        float desired = contribution - base;
        float scaled_shrink = cs.shrink * (base - pb);
        float fraction;
        if (desired > 0)
            fraction = cs.grow >= 1 ? desired / cs.grow : desired * cs.grow;
        else if (desired < 0)
            fraction = scaled_shrink > 0 ? desired / scaled_shrink : -kInf;
        else
            fraction = 0;
        chosen = std::max(chosen, fraction);
        grow_sum += cs.grow;
        shrink_sum += cs.shrink;
        parts_.push_back({base, margins, cs.grow, scaled_shrink, lo, hi});
    }
    if (count == 0)
        return 0;
    if (chosen > 0 && grow_sum < 1)
        chosen /= grow_sum;
    else if (chosen < 0 && shrink_sum < 1)
        chosen *= shrink_sum;
    float sum = 0;
    for (const IntrinsicPart &p : parts_) {
        float factor = chosen > 0 ? p.grow : p.scaled_shrink;
        float flexed = p.base + (factor > 0 && std::isfinite(chosen) ? factor * chosen : 0);
        sum += clamp_min_max(flexed, p.lo, p.hi) + p.outer_margins;
    }
    float gap = s.gap_x.resolve(std::nullopt, rem).value_or(0);
    return sum + gap * float(count - 1);
}

float LayoutEngine::percent_padding_gap(LayoutId id, float cb_width) const {
    const Edges<Length> &p = nodes_[id].style->padding;
    float gap = 0;
    for (const Length *l : {&p.left, &p.right})
        if (l->kind == Length::Kind::Fraction)
            gap -= l->value * cb_width;
    return gap;
}

float LayoutEngine::width_contribution(LayoutId id, bool max_content) {
    const Style &s = *nodes_[id].style;
    const float rem = rem_;
    auto res = [&](const Length &l) { return l.resolve(std::nullopt, rem); };
    Edges<float> pad = resolve_padding(s, std::nullopt, rem);
    float pbw = pad.left + pad.right + s.border_widths.left + s.border_widths.right;
    std::optional<float> w = res(s.width);
    float v = w ? *w : intrinsic_width(id, max_content);
    v = clamp_min_max(v, std::max(res(s.min_width).value_or(0), pbw),
                      res(s.max_width).value_or(kInf));
    return v + res(s.margin.left).value_or(0) + res(s.margin.right).value_or(0);
}

} // namespace ui
