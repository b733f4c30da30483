// Cutting a chunk of laid-out notes at a line boundary, for note areas that
// continue on the next page.
#include "page_ops.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace scribola_layout {

namespace {

// Lines of the chunk's own story at its top level, upright: the lines a cut
// may fall between.
bool cuttable_lines(const NoteBox &chunk, const Placed &item) {
    const auto *l = std::get_if<Placed::Lines>(&item.v);
    return l && !l->story.is_body && l->story.id == chunk.note && l->path.size() == 1 && l->turn == 0 &&
           l->layout && l->first < l->end && l->end <= l->layout->lines.size();
}

float line_bottom(const Placed::Lines &l, std::size_t i) {
    const auto &L = l.layout->lines;
    return l.y + L[i].top - L[l.first].top + L[i].height;
}

// The breaks of the chunk; of each stretch of lines only those down to the
// first below `up_to`.
std::vector<float> breaks_up_to(const NoteBox &chunk, float up_to) {
    std::vector<std::pair<float, float>> spans;
    std::vector<float> candidates;
    float greatest_top = -std::numeric_limits<float>::infinity();
    for (const auto &item : chunk.placed) {
        if (cuttable_lines(chunk, item)) {
            const auto &l = std::get<Placed::Lines>(item.v);
            const auto &L = l.layout->lines;
            // Lines stand in order: the last one's top is the greatest.
            greatest_top = std::max(greatest_top, l.y + L[l.end - 1].top - L[l.first].top);
            // Under widow control a cut leaves no paragraph's first line
            // alone above it; its last line may run on alone, as the office
            // suite lets a note's last line run on.
            const bool orphans = l.layout->props.widow_control && L.size() >= 2;
            for (std::size_t i = l.first; i < l.end; ++i) {
                const float h = line_bottom(l, i);
                if (!orphans || i != 0) candidates.push_back(h);
                if (h > up_to + 0.01f) break;
            }
        } else if (!std::holds_alternative<Placed::Fill>(item.v) && !std::holds_alternative<Placed::Rule>(item.v) &&
                   !item.line_held()) {
            spans.push_back(pageflow::extent(item));
        }
    }
    std::vector<float> out;
    for (float h : candidates) {
        if (!(h > 0.01f) || !(h <= greatest_top + 0.01f)) continue;
        const bool spanned = std::any_of(spans.begin(), spans.end(), [&](const auto &sp) {
            return sp.first < h - 0.01f && sp.second > h + 0.01f;
        });
        if (!spanned) out.push_back(h);
    }
    std::sort(out.begin(), out.end());
    std::vector<float> unique;
    for (float h : out)
        if (unique.empty() || h - unique.back() > 0.01f) unique.push_back(h);
    return unique;
}

} // namespace

std::vector<float> chunk_breaks(const NoteBox &chunk) {
    return breaks_up_to(chunk, std::numeric_limits<float>::infinity());
}

std::vector<float> chunk_breaks(const NoteBox &chunk, float up_to) {
    // A long note cut page after page looks only at the lines this page can
    // take; when none of them is a break, at all of them for the first.
    auto some = breaks_up_to(chunk, up_to);
    if (!some.empty() && some.front() <= up_to + 0.01f) return some;
    return chunk_breaks(chunk);
}

std::pair<NoteBox, NoteBox> split_chunk(const NoteBox &chunk, float h) {
    NoteBox upper, lower;
    upper.note = lower.note = chunk.note;
    upper.continued = chunk.continued;
    lower.continued = true;
    for (const auto &item : chunk.placed) {
        const auto [top, bottom] = pageflow::extent(item);
        if (bottom <= h + 0.01f) {
            upper.placed.push_back(item);
        } else if (top >= h - 0.01f) {
            lower.placed.push_back(item);
        } else if (const auto *l = std::get_if<Placed::Lines>(&item.v); l && l->layout) {
            std::size_t k = l->first;
            while (k < l->end && line_bottom(*l, k) <= h + 0.01f) ++k;
            if (k > l->first) {
                Placed up = item;
                std::get<Placed::Lines>(up.v).end = k;
                upper.placed.push_back(std::move(up));
            }
            if (k < l->end) {
                Placed down = item;
                auto &d = std::get<Placed::Lines>(down.v);
                d.y = l->y + l->layout->lines[k].top - l->layout->lines[l->first].top;
                d.first = k;
                lower.placed.push_back(std::move(down));
            }
        } else if (const auto *f = std::get_if<Placed::Fill>(&item.v)) {
            Placed up = item, down = item;
            auto &u = std::get<Placed::Fill>(up.v);
            auto &d = std::get<Placed::Fill>(down.v);
            u.h = std::max(h - f->y, 0.0f);
            d.y = h, d.h = std::max(f->y + f->h - h, 0.0f);
            upper.placed.push_back(std::move(up));
            lower.placed.push_back(std::move(down));
        } else if (std::holds_alternative<Placed::Rule>(item.v)) {
            Placed up = item, down = item;
            auto &u = std::get<Placed::Rule>(up.v);
            auto &d = std::get<Placed::Rule>(down.v);
            u.from.second = std::min(u.from.second, h), u.to.second = std::min(u.to.second, h);
            d.from.second = std::max(d.from.second, h), d.to.second = std::max(d.to.second, h);
            upper.placed.push_back(std::move(up));
            lower.placed.push_back(std::move(down));
        } else {
            upper.placed.push_back(item);
        }
    }
    upper.height = h;
    float shift = std::numeric_limits<float>::infinity();
    for (const auto &item : lower.placed)
        if (std::holds_alternative<Placed::Lines>(item.v)) shift = std::min(shift, pageflow::extent(item).first);
    if (!std::isfinite(shift)) shift = h;
    for (auto &item : lower.placed) {
        item.offset(0, -shift);
        if (auto *f = std::get_if<Placed::Fill>(&item.v); f && f->y < 0) {
            f->h = std::max(f->h + f->y, 0.0f);
            f->y = 0;
        }
    }
    lower.height = std::max(chunk.height - shift, 0.0f);
    lower.tail = std::min(chunk.tail, lower.height);
    return {std::move(upper), std::move(lower)};
}

} // namespace scribola_layout
