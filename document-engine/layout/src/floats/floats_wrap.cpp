// Where an anchored object goes on its page, and whether one wrap covers
// another closely enough for a remembered float place to stand.
#include "scribola_layout/flow.hpp"
#include "scribola_layout/page.hpp"

#include <algorithm>
#include <cmath>

#include "scribola_doc/para.hpp"
#include "scribola_doc/section.hpp"

namespace scribola_layout {

namespace {

// A non-finite value becomes 0, so one bad measure in the file cannot spread NaN through the sums
// below.
float fw_fin(float v) { return std::isfinite(v) ? v : 0.0f; }
// Negative, zero and non-finite sizes all become 0, and larger ones stop at 4000.
float fw_size(float v) { return std::isfinite(v) && v > 0 ? std::min(v, 4000.0f) : 0.0f; }
float fw_offset(float v) { return std::clamp(fw_fin(v), -31680.0f, 31680.0f); }

} // namespace

// The result is relative to the area's origin. The caller's x, width and y stand wherever the
// anchor relation is not a page one or there is no page. The returned width and height are the
// limited ones, which is why floating_table_place writes its own back afterwards.
std::array<float, 4> anchor_position(const AnchorArea &area, const scribola_doc::para::Float &f, float caller_x,
                                     float caller_w, float caller_y, float width, float height) {
    using scribola_doc::para::FloatAlign;
    using RF = scribola_doc::wrap::RelativeFrom;
    const float w = fw_size(width), h = fw_size(height);
    float x = fw_fin(caller_x), hspan = fw_fin(caller_w), y = fw_fin(caller_y), vspan = 0;
    const bool page = area.kind != 2 && area.page;
    bool valign = page;
    const bool odd = (area.page_flags & 1u) != 0;
    if (page) {
        const auto &s = *area.page;
        const float pw = fw_fin(s.page_w), ph = fw_fin(s.page_h), top = fw_fin(s.margin_top),
                    bottom = fw_fin(s.margin_bottom), left = fw_fin(s.margin_left), right = fw_fin(s.margin_right),
                    gutter = fw_fin(s.gutter);
        float shift = 0, inner = left + gutter, outer = right;
        // On an even page of kind 1 the side margins swap. With left 72, gutter 0 and right 54,
        // shift is -18, inner 54 and outer 72; Margin then starts at 54 + 18 = 72 before area.x is
        // taken off, the same place as on an odd page.
        if (area.kind == 1 && !odd && std::isfinite(right - (left + gutter)))
            shift = right - (left + gutter), inner = right, outer = left + gutter;
        auto horizontal = [&](float origin, float span) { x = origin - shift - area.x, hspan = span; };
        switch (f.h_rel) {
        case RF::Margin: horizontal(inner, std::max(pw - left - right - gutter, 18.0f)); break;
        case RF::Page: horizontal(0, pw); break;
        case RF::LeftMargin: horizontal(0, inner); break;
        case RF::RightMargin: horizontal(pw - outer, outer); break;
        case RF::InsideMargin:
            if (odd) horizontal(0, left + gutter);
            else horizontal(pw - outer, outer);
            break;
        case RF::OutsideMargin:
            if (!odd) horizontal(0, inner);
            else horizontal(pw - right, right);
            break;
        default: break;
        }
        // Only page relations set a vertical span. For the others vspan stays 0, so Center gives y
        // - h / 2 and End gives y - h.
        auto vertical = [&](float origin, float span) { y = origin - area.y, vspan = span; };
        switch (f.v_rel) {
        case RF::Margin: vertical(top, ph - top - bottom); break;
        case RF::Page: vertical(0, ph); break;
        case RF::TopMargin:
        case RF::InsideMargin: vertical(0, top); break;
        case RF::BottomMargin:
        case RF::OutsideMargin: vertical(ph - bottom, bottom); break;
        default: break;
        }
    }
    float ox = x + fw_offset(f.x);
    // An alignment replaces the offset altogether; f.x counts only without one.
    if (f.h_align) {
        // Inside is the left edge on odd pages and the right on even ones; without a page it is
        // the left.
        const bool inside_left = !page || odd;
        switch (*f.h_align) {
        case FloatAlign::Start: ox = x; break;
        case FloatAlign::Center: ox = x + (hspan - w) / 2; break;
        case FloatAlign::End: ox = x + hspan - w; break;
        case FloatAlign::Inside: ox = inside_left ? x : x + hspan - w; break;
        case FloatAlign::Outside: ox = inside_left ? x + hspan - w : x; break;
        }
    }
    float oy = y + fw_offset(f.y);
    // Without a page a vertical alignment is ignored here and the offset stands.
    if (f.v_align && valign) {
        switch (*f.v_align) {
        case FloatAlign::Start:
        case FloatAlign::Inside: oy = y; break;
        case FloatAlign::Center: oy = y + (vspan - h) / 2; break;
        case FloatAlign::End:
        case FloatAlign::Outside: oy = y + vspan - h; break;
        }
    }
    return {fw_fin(ox), fw_fin(oy), w, h};
}

bool wrap_covers(const FloatInfo &old, const FloatInfo &nw) {
    const float t = 0.5f;
    // The new wrap may stick out by half a point on each side: with old.x at 100, a new x of 99.6
    // passes and 99.4 does not.
    const bool inside = nw.x >= old.x - t && nw.y >= old.y - t && nw.x + nw.w <= old.x + old.w + t &&
                        nw.y + nw.h <= old.y + old.h + t;
    bool same;
    if (std::fabs(nw.x - old.x) < t && std::fabs(nw.y - old.y) < t && std::fabs(nw.w - old.w) < t) {
        // An old rectangle covers a smaller wrap inside it, but an outline must match in height
        // and points, since its edge differs from line to line.
        if (!old.contour) same = true;
        else
            same = std::fabs(nw.h - old.h) < t && nw.contour &&
                   (nw.contour == old.contour || (nw.contour->key == old.contour->key &&
                                                  nw.contour->points == old.contour->points));
    } else {
        same = !old.contour;
    }
    // A wrap with no text beside it covers either side setting, so sides need not match then; the
    // reverse does not hold.
    const bool old_tb = old.no_beside == 1, new_tb = nw.no_beside == 1;
    // A wrap probed with the exact line height (a floating table's) meets
    // other lines than one probed with the line's own: they never stand in
    // for each other.
    return same && old.exact_probe == nw.exact_probe && old.table == nw.table && (old.side == nw.side || old_tb) && inside &&
           (!new_tb || old_tb);
}

} // namespace scribola_layout
