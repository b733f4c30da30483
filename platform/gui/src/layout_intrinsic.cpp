// Intrinsic widths (CSS Box Sizing: min-content and max-content sizes and contributions).
// Each node's are computed once a frame, on first use, and kept on the node.
//
// Percentages of the containing block are unknown while sizing intrinsically: percentage
// widths count as auto, percentage padding and margins as zero.
#include "layout.hpp"
#include "layout_internal.hpp"

#include <cmath>

namespace gui {

using namespace layout_detail;

float LayoutEngine::intrinsic_width(LayoutId id, bool max_content) {
    {
        const Node& n = nodes_[id];
        float cached = max_content ? n.max_content : n.min_content;
        if (cached >= 0)
            return cached;
    }
    const Style& s = *nodes_[id].style;
    Edges<float> pad = resolve_padding(s, std::nullopt, rem_);
    float pbw = pad.left + pad.right + s.border_widths.left + s.border_widths.right;
    float content = 0;
    if (nodes_[id].measure) {
        // A measured node answers an available width of 0 with its min-content width and an
        // infinite one with its max-content width.
        content = measure(id, std::nullopt, std::nullopt, max_content ? kInf : 0.f, kInf).width;
    } else {
        content = items_intrinsic_width(id, max_content);
        // Flex bases can hold a row's max-content below its min-content: never less.
        if (max_content)
            content = std::max(content, intrinsic_width(id, false) - pbw);
    }
    float out = content + pbw;
    Node& n = nodes_[id];
    (max_content ? n.max_content : n.min_content) = out;
    return out;
}

// A row lays its items side by side at their contributions, as far as they can flex from
// their bases, as browsers do. A wrapping row's min-content puts each on a line of its own;
// a column is as wide as its widest item.
float LayoutEngine::items_intrinsic_width(LayoutId id, bool max_content) {
    const Style& s = *nodes_[id].style;
    const bool row = !s.is_column();
    const bool each_alone = row && s.wrap == FlexWrap::Wrap && !max_content;
    const uint32_t first = nodes_[id].first_child, child_count = nodes_[id].child_count;
    auto in_flow = [&](LayoutId cid) {
        const Style& cs = *nodes_[cid].style;
        return cs.display != Display::None && cs.position != Position::Absolute;
    };
    if (!row || each_alone) {
        float widest = 0;
        for (uint32_t i = 0; i < child_count; ++i) {
            LayoutId cid = child_ids_[first + i];
            if (in_flow(cid))
                widest = std::max(widest, width_contribution(cid, max_content));
        }
        return !row && s.wrap == FlexWrap::Wrap && max_content ? column_wrap_width(id, widest)
                                                                : widest;
    }
    // Each item's contribution, held to its flex base size where it cannot flex away from
    // it: an item that does not grow gives no more than its base, and one that does not
    // shrink gives no less (to the min-content width only a base of its own, not its
    // content's).
    const float rem = rem_;
    auto res = [&](const Length& l) { return l.resolve(std::nullopt, rem); };
    float sum = 0;
    int count = 0;
    for (uint32_t i = 0; i < child_count; ++i) {
        LayoutId cid = child_ids_[first + i];
        if (!in_flow(cid))
            continue;
        ++count;
        const Style& cs = *nodes_[cid].style;
        Edges<float> pad = resolve_padding(cs, std::nullopt, rem);
        float pb = pad.left + pad.right + cs.border_widths.left + cs.border_widths.right;
        // A percentage basis is unknown here and counts as auto.
        std::optional<float> basis = res(cs.basis);
        if (!basis)
            basis = res(cs.width);
        float base = std::max(basis ? *basis : intrinsic_width(cid, true), pb);
        float margins = res(cs.margin.left).value_or(0) + res(cs.margin.right).value_or(0);
        float c = width_contribution(cid, max_content) - margins;
        if (cs.grow <= 0)
            c = std::min(c, base);
        if (cs.shrink <= 0 && (max_content || basis))
            c = std::max(c, base);
        // Never below the item's minimum, an automatic one included.
        float hi = res(cs.max_width).value_or(kInf);
        float lo = res(cs.min_width).value_or(0);
        if (cs.min_width.is_auto() && !scroll_container(cs)) {
            std::optional<float> w = res(cs.width);
            lo = std::min(
                w ? std::min(*w, intrinsic_width(cid, false)) : intrinsic_width(cid, false), hi);
        }
        c = clamp_min_max(c, std::max(lo, pb), hi);
        sum += c + margins;
    }
    float gap = s.gap_x.resolve(std::nullopt, rem).value_or(0);
    return sum + (count > 1 ? gap * float(count - 1) : 0);
}

// The max-content width of a wrapping column: its lines side by side, laid out with each
// item fitted into the widest item's width and each line as wide as its widest item's
// contribution; its lines break where its own height, or its maximum height, ends. Without
// either it is a single line as wide as its widest item. (Its min-content width is its
// widest item's, as the browser has it.)
float LayoutEngine::column_wrap_width(LayoutId id, float widest, std::optional<float> height) {
    const Style& s = *nodes_[id].style;
    const float rem = rem_;
    std::optional<float> h = height ? height : s.height.resolve(std::nullopt, rem);
    std::optional<float> max_h = s.max_height.resolve(std::nullopt, rem);
    if (!h && !max_h)
        return widest;
    Edges<float> pad = resolve_padding(s, std::nullopt, rem);
    const Edges<float>& border = s.border_widths;
    float pbw = pad.left + pad.right + border.left + border.right;
    float pbh = pad.top + pad.bottom + border.top + border.bottom;
    if (h)
        h = clamp_min_max(*h, std::max(s.min_height.resolve(std::nullopt, rem).value_or(0), pbh),
                          max_h.value_or(kInf));
    float extent = widest;
    layout_flex(id, widest + pbw, h, h.has_value(), false, pad, border, true, &extent);
    return extent;
}

// The max-content width of a wrapping column's border box when it is stretched to a
// definite `height` in its line: its lines break there.
float LayoutEngine::stretched_column_wrap_width(LayoutId id, float height) {
    const uint32_t first = nodes_[id].first_child, child_count = nodes_[id].child_count;
    float widest = 0;
    for (uint32_t i = 0; i < child_count; ++i) {
        LayoutId cid = child_ids_[first + i];
        const Style& cs = *nodes_[cid].style;
        if (cs.display != Display::None && cs.position != Position::Absolute)
            widest = std::max(widest, width_contribution(cid, true));
    }
    const Style& s = *nodes_[id].style;
    Edges<float> pad = resolve_padding(s, std::nullopt, rem_);
    float pbw = pad.left + pad.right + s.border_widths.left + s.border_widths.right;
    return std::max(column_wrap_width(id, widest, height), intrinsic_width(id, false) - pbw) + pbw;
}

float LayoutEngine::percent_padding_gap(LayoutId id, float cb_width) const {
    const Edges<Length>& p = nodes_[id].style->padding;
    float gap = 0;
    for (const Length* l : {&p.left, &p.right})
        if (l->kind == Length::Kind::Fraction)
            gap -= l->value * cb_width;
    return gap;
}

float LayoutEngine::width_contribution(LayoutId id, bool max_content) {
    const Style& s = *nodes_[id].style;
    const float rem = rem_;
    auto res = [&](const Length& l) { return l.resolve(std::nullopt, rem); };
    Edges<float> pad = resolve_padding(s, std::nullopt, rem);
    float pbw = pad.left + pad.right + s.border_widths.left + s.border_widths.right;
    std::optional<float> w = res(s.width);
    float v = w ? *w : intrinsic_width(id, max_content);
    v = clamp_min_max(v, std::max(res(s.min_width).value_or(0), pbw),
                      res(s.max_width).value_or(kInf));
    return v + res(s.margin.left).value_or(0) + res(s.margin.right).value_or(0);
}

} // namespace gui
