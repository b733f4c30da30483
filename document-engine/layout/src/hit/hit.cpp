// The position under a point, the caret of a position, the line around a
// position, and where an anchored object was placed.
#include "hit_util.hpp"

#include <algorithm>
#include <limits>

namespace scribola_layout {

using scribola_doc::Pos;
using scribola_doc::StoryRef;

std::optional<Pos> DocLayout::hit(std::size_t page_index, StoryRef story, float x, float y) const {
    if (page_index >= pages.size()) return std::nullopt;
    const Page &page = pages[page_index];
    // Turned text first: its box, with a little slack, takes the point.
    for (const auto list : hit::page_items(page, story)) {
        for (const auto &item : list) {
            const auto *l = std::get_if<Placed::Lines>(&item.v);
            if (!l || !hit::detail::of_story(*l, story)) continue;
            const auto r = item.turned_bounds();
            if (!r) continue;
            const float bx = hit::detail::finite0((*r)[0] - 2), by = hit::detail::finite0((*r)[1] - 2);
            float bw = (*r)[2] + 4, bh = (*r)[3] + 4;
            bw = std::isfinite(bw) && bw > 0 ? bw : 0.0f;
            bh = std::isfinite(bh) && bh > 0 ? bh : 0.0f;
            if (x >= bx && x <= bx + bw && y >= by && y <= by + bh) {
                if (auto p = hit::detail::turned_pos(*l, x, y)) return p;
            }
        }
    }
    // A line of a floating table is hit only from inside that table: the
    // page keeps its floating tables' paths rather than a list of areas, and
    // their bounds are read from its cell boxes.
    std::vector<hit::TableBounds> areas;
    if (story.is_body) areas = hit::table_bounds(page.floating_tables, page.items);
    const auto lines = hit::page_lines(page, story);
    if (!lines.empty()) {
        std::vector<char> skip(lines.size());
        bool any = false;
        for (std::size_t i = 0; i < lines.size(); ++i)
            any |= !(skip[i] = hit::outside_boxes(areas, x, y, *lines[i].path));
        const hit::LineHit *best = nullptr;
        std::int32_t best_key = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (any && skip[i]) continue;
            const auto &l = lines[i];
            // Height counts four times as much as width: a point beside the
            // text takes the line at its height.
            const float dy = std::max({l.top - y, y - l.bottom, 0.0f});
            const float dx = std::max({(l.left - 4) - x, x - (l.right + 4), 0.0f});
            const std::int32_t key = hit::detail::total_key(4 * dy + dx);
            if (!best || key < best_key) best = &l, best_key = key;
        }
        return hit::detail::pos_in(best->story, *best->path, best->layout->off_at_x(best->line, x - best->x));
    }
    const auto exclude = [&](const Path &p) { return hit::outside_boxes(areas, x, y, p); };
    if (auto p = hit::hit_placed(page, story, exclude, x, y)) return p;
    return hit::hit_placed(page, story, hit::no_filter, x, y);
}

namespace {

// The x after the last cluster of the line that is not a space: the right
// end of the text a caret may stand at, trailing spaces aside.
float text_end(const para::ParaLayout &L, const para::Line &line) {
    const std::uint64_t n = L.clusters.size();
    for (std::uint64_t k = line.end; k-- > line.first;) {
        if (k >= n || L.clusters[k].kind == para::ClusterKind::Space) continue;
        const std::uint64_t edge = k + 1 - line.first;
        return edge < line.positions.size() ? line.positions[edge] : line.x_start;
    }
    return line.positions.empty() ? line.x_start : line.positions.front();
}

} // namespace

std::optional<Caret> DocLayout::caret_on(const Pos &pos, std::size_t hint) const {
    const auto at = hit::detail::locate(*this, pos, hint);
    if (!at) return std::nullopt;
    const auto &l = *at->piece.lines;
    const auto &L = *l.layout;
    const auto &line = L.lines[at->line];
    const auto ox = L.x_of(at->line, pos.off);
    if (!ox) return std::nullopt;
    float cx = *ox;
    // Without reordering, trailing spaces that run past the line box do not
    // carry the caret beyond its right end.
    if (line.pieces.empty()) cx = std::min(cx, std::max(text_end(L, line), line.x_end));
    using hit::detail::finite0;
    const float first_top = l.first < L.lines.size() ? finite0(L.lines[l.first].top) : 0.0f;
    const float top = finite0(line.top), height = finite0(line.height), base = finite0(line.baseline);
    const float a = std::min(finite0(line.ascent), base - top);
    const float d = std::min(finite0(line.descent), top + height - base);
    const float t = finite0(std::max(base - a, top) - first_top);
    const float h = std::max(finite0(base - first_top + d - t), 4.0f);
    Caret c;
    c.page = at->piece.page;
    switch (l.turn) {
    case 1:
        c.x = l.x - t - h, c.y = l.y + cx, c.width = h;
        break;
    case 2:
        c.x = l.x + t, c.y = l.y - cx, c.width = h;
        break;
    default:
        c.x = l.x + cx, c.y = l.y + t, c.height = h;
        break;
    }
    c.x = finite0(c.x), c.y = finite0(c.y);
    return c;
}

std::optional<std::pair<Pos, Pos>> DocLayout::line_bounds(const Pos &pos, std::size_t hint) const {
    const auto at = hit::detail::locate(*this, pos, hint);
    if (!at) return std::nullopt;
    const auto &L = *at->piece.lines->layout;
    const auto &line = L.lines[at->line];
    std::uint64_t end = line.end_offset;
    if (line.ending >= 1 && line.ending <= 3 && line.start_offset < line.end_offset) {
        // A forced break ends the line: the range stops before it.
        const std::uint64_t k = line.end > 0 ? line.end - 1 : 0;
        if (k < L.clusters.size()) end = L.clusters[k].start;
    } else if (line.ending == 0) {
        const auto stops = L.line_offsets(at->line);
        if (!stops.empty()) end = *std::max_element(stops.begin(), stops.end());
    }
    Pos s = pos, e = pos;
    s.off = line.start_offset, e.off = end;
    return std::pair{s, e};
}

std::optional<LineSpan> DocLayout::line_span(const Pos &pos, std::size_t hint) const {
    const auto at = hit::detail::locate(*this, pos, hint);
    if (!at) return std::nullopt;
    const auto &L = *at->piece.lines->layout;
    const auto &line = L.lines[at->line];
    const bool last = at->line + 1 == L.lines.size();
    const std::uint64_t end = last ? line.end_offset : L.lines[at->line + 1].start_offset;
    LineSpan s{pos, pos, last};
    s.start.off = line.start_offset;
    s.end.off = std::max(end, line.start_offset);
    return s;
}

std::optional<ObjectPlacement> DocLayout::object_on_page(const Pos &key, std::size_t page_index) const {
    if (page_index >= pages.size()) return std::nullopt;
    const Page &page = pages[page_index];
    for (const auto *list : {&page.items, &page.header, &page.footer}) {
        // The record drawn last is the one on top.
        for (auto it = list->rbegin(); it != list->rend(); ++it) {
            const auto *o = std::get_if<Placed::Object>(&it->v);
            if (!o || o->story.is_body != key.story.is_body) continue;
            if (!key.story.is_body && o->story.id != key.story.id) continue;
            if (o->path != key.path.ix || o->offset != key.off) continue;
            ObjectPlacement p;
            p.path = o->path;
            p.story = o->story;
            if (o->text_box) p.text_box = o->story_id;
            p.rotation = o->rot;
            p.flip_h = o->flip_h, p.flip_v = o->flip_v;
            p.page = page_index;
            p.rect = Rect{o->x, o->y, o->w, o->h};
            p.offset = o->offset;
            p.anchor = {o->anchor_x, o->anchor_y};
            p.flag = o->wrap_text;
            return p;
        }
    }
    return std::nullopt;
}

std::optional<ObjectPlacement> DocLayout::object(const Pos &key, std::size_t hint) const {
    if (auto p = object_on_page(key, hint)) return p;
    for (std::size_t i = 0; i < pages.size(); ++i)
        if (i != hint)
            if (auto p = object_on_page(key, i)) return p;
    return std::nullopt;
}

} // namespace scribola_layout
