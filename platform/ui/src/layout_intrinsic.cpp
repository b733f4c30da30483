// Intrinsic widths (CSS Box Sizing: min-content and max-content sizes and contributions).
// Each node's are computed once a frame, on first use, and kept on the node.
//
// Percentages of the containing block are unknown while sizing intrinsically: percentage
// widths count as auto, percentage padding and margins as zero.
#include "layout.hpp"
#include "layout_internal.hpp"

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
        // A row lays its items side by side (a wrapping one may put each on a line of its
        // own); a column stacks them, as wide as the widest. The items' flex bases play no
        // part here, as in browsers.
        const bool row = !s.is_column();
        const bool wraps = row && s.wrap == FlexWrap::Wrap && !max_content;
        float sum = 0, widest = 0;
        int count = 0;
        const uint32_t first = nodes_[id].first_child, child_count = nodes_[id].child_count;
        for (uint32_t i = 0; i < child_count; ++i) {
            LayoutId cid = child_ids_[first + i];
            const Style &cs = *nodes_[cid].style;
            if (cs.display == Display::None || cs.position == Position::Absolute)
                continue;
            float c = width_contribution(cid, max_content);
            sum += c;
            widest = std::max(widest, c);
            ++count;
        }
        if (row && !wraps) {
            float gap = s.gap_x.resolve(std::nullopt, rem_).value_or(0);
            content = sum + (count > 1 ? gap * float(count - 1) : 0);
        } else {
            content = widest;
        }
    }
    float out = content + pbw;
    Node &n = nodes_[id];
    (max_content ? n.max_content : n.min_content) = out;
    return out;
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
