// Opening pages, the note area at the foot of a page and the vertical
// alignment of a finished page.
#include "page_ops.hpp"
#include "notes_lines.hpp"
#include "scribola_layout/place.hpp"

#include <algorithm>
#include <cmath>

#include "scribola_doc/section.hpp"

namespace scribola_layout {

using pageflow::finite_or;

namespace pageflow {

void set_page_fields(PassCtx &pass, const PageFlow &flow) {
    auto &pg = pass.fields.page;
    pg.page = flow.page_number;
    pg.pages = pass.counts.total;
    pg.section_pages = flow.section_index < pass.counts.sections.size() ? pass.counts.sections[flow.section_index] : 1;
    pg.section = std::uint32_t(std::min<std::size_t>(flow.section_index + 1, UINT32_MAX));
    pg.format = flow.section_props ? std::uint8_t(flow.section_props->page_num_format) : 0;
}

std::pair<float, float> extent(const Placed &item) {
    if (const auto *l = std::get_if<Placed::Lines>(&item.v)) {
        if (!l->layout || l->end <= l->first || l->end > l->layout->lines.size()) return {l->y, l->y};
        const auto &L = l->layout->lines;
        return {l->y, l->y + L[l->end - 1].top + L[l->end - 1].height - L[l->first].top};
    }
    if (const auto *o = std::get_if<Placed::Object>(&item.v)) return {o->y, o->y + o->h};
    if (const auto *f = std::get_if<Placed::Fill>(&item.v)) return {f->y, f->y + f->h};
    if (const auto *t = std::get_if<Placed::TableBox>(&item.v)) return {t->y, t->y + t->h};
    const auto &r = std::get<Placed::Rule>(item.v);
    return {std::min(r.from.second, r.to.second), std::max(r.from.second, r.to.second)};
}

float items_bottom(const std::vector<Placed> &items) {
    float bottom = 0;
    for (const auto &it : items) {
        if (it.line_held()) continue;
        if (const auto b = it.turned_bounds()) bottom = std::max(bottom, (*b)[1] + (*b)[3]);
        else bottom = std::max(bottom, extent(it).second);
    }
    return bottom;
}

std::vector<Placed> decorations(const scribola_doc::section::SectionProps &s) { return page_border_lines(s); }

void column_rules(PageFlow &flow, float bottom) {
    const auto *s = flow.rule_section;
    flow.rule_section = nullptr;
    const float top = flow.column_top;
    // Never through the notes that columns set at their feet.
    bottom = std::min(bottom, flow.notes_top);
    if (!s || !s->columns.separator || flow.continuous || flow.pages.empty() || !(bottom > top)) return;
    const float left = finite_or(s->margin_left) + finite_or(s->gutter);
    const auto boxes = s->column_boxes();
    for (std::size_t i = 0; i + 1 < boxes.size(); ++i) {
        // Between the right edge of one box and the left edge of the next,
        // whichever side the boxes run from.
        const auto [ax, aw] = boxes[i];
        const auto [bx, bw] = boxes[i + 1];
        const float edge_a = ax < bx ? ax + aw : ax, edge_b = ax < bx ? bx : bx + bw;
        const float x = left + (edge_a + edge_b) / 2;
        flow.pages.back().items.push_back({Placed::Rule{std::nullopt, 0.5f, 1, 0, {x, top}, {x, bottom}}});
    }
}

void enter_next_column(PageFlow &flow) {
    if (column_notes(flow) && !flow.notes.empty()) {
        flow.notes_top = std::min(flow.notes_top, flow.body_bottom - notes_height(flow));
        place_notes(flow);
        // The next column's foot is free of the notes just placed, but for
        // what of them did not fit: that goes on at the next column's foot.
        flow.notes = std::move(flow.carried_notes);
        flow.carried_notes.clear();
        flow.bottom = flow.notes.empty() ? flow.body_bottom
                                         : std::max(flow.body_bottom - notes_height(flow), flow.column_top);
        if (flow.balance_limit && flow.balance_limit->first + 1 == flow.pages.size())
            flow.bottom = std::min(flow.bottom, flow.column_top + flow.balance_limit->second);
    }
    ++flow.column;
    flow.y = flow.column_top;
}

void notes_and_rules(PageFlow &flow) {
    const float rules_end = flow.body_bottom - notes_height(flow);
    place_notes(flow);
    column_rules(flow, rules_end);
}

float notes_height(const PageFlow &flow) {
    if (flow.notes.empty()) return 0;
    float h = notes::separator_room(flow, flow.notes.front().continued);
    for (const auto &n : flow.notes) h += n.height;
    return h - flow.notes.back().tail;
}

void move_items(std::vector<Placed> &items, std::size_t first, float dx, float dy) {
    for (std::size_t i = first; i < items.size(); ++i) items[i].offset(dx, dy);
}

void next_column(PageFlow &flow, std::size_t block, float body_top) {
    flow.max_y = std::max(flow.max_y, flow.y);
    flow.max_bottom = std::max(flow.max_bottom, flow.y);
    if (flow.column + 1 < flow.columns.size()) {
        enter_next_column(flow);
        return;
    }
    new_page(flow, block, body_top);
}

} // namespace pageflow

void new_page(PageFlow &flow, std::size_t block, float t) {
    using namespace pageflow;
    if (!flow.pages.empty() && !flow.page_finished) {
        align_page(flow);
        notes_and_rules(flow);
    }
    flow.page_finished = false;
    static const scribola_doc::section::SectionProps fallback;
    const auto &s = flow.section_props ? *flow.section_props : fallback;
    t = finite_or(t);
    const std::size_t index = flow.pages.size();

    flow.floats.clear();
    flow.obstacles.clear();
    if (flow.prev_floats)
        if (auto it = flow.prev_floats->find(index); it != flow.prev_floats->end())
            for (const auto &e : it->second) flow.floats.push_back(std::get<2>(e));
    flow.prev_float_count = flow.floats.size();

    if (flow.restart_number) {
        flow.page_number = *flow.restart_number;
        flow.restart_number.reset();
    } else if (flow.page_number < UINT32_MAX) {
        ++flow.page_number;
    }
    if (s.line_numbers && s.line_numbers->restart == scribola_doc::section::LineNumberRestart::Page)
        flow.line_number = 0;

    const float W = finite_or(s.page_w), H = finite_or(s.page_h);
    const float left = finite_or(s.margin_left) + finite_or(s.gutter);
    const float margin_bottom = flow.page_margin_bottom ? *flow.page_margin_bottom : s.margin_bottom;
    float b = std::min(H - finite_or(margin_bottom), std::max(flow.footer_height, t + 36));
    b = finite_or(b, t + 36);

    Page page;
    if (!flow.continuous) page.items = decorations(s);
    flow.first_item = page.items.size();
    const float width = std::max(W - finite_or(s.margin_left) - finite_or(s.margin_right) - finite_or(s.gutter), 18.0f);
    page.body = Rect{finite_or(left), t, finite_or(width, 18), std::max(finite_or(b - t, 36), 36.0f)};
    page.width = W;
    page.height = flow.continuous ? unbounded_height : H;
    page.section = flow.section_index;
    page.first_block = block;
    page.number = flow.page_number;
    flow.pages.push_back(std::move(page));

    flow.page_item_base.push_back(0);
    flow.para_starts.clear();
    flow.columns = s.column_boxes();
    flow.column = 0;
    flow.column_top = flow.y = flow.max_y = flow.max_bottom = t;
    flow.notes_top = 1e30f;
    flow.page_wide_notes = false;
    flow.rule_section = &s;
    flow.body_bottom = flow.bottom = flow.continuous ? unbounded_limit : b;
    flow.column_break_page.reset();
    flow.page_notes_beneath = flow.notes_beneath;

    if (!flow.carried_notes.empty() && !flow.continuous) {
        for (auto &n : flow.carried_notes) flow.notes.push_back(std::move(n));
        flow.carried_notes.clear();
    }
    // Notes carried over take the page's room, but never more than its body:
    // what does not fit is cut again and carried on.
    if (!flow.notes.empty()) flow.bottom = std::max(flow.body_bottom - notes_height(flow), flow.column_top);
    if (flow.balance_limit && flow.balance_limit->first == index)
        flow.bottom = std::min(flow.bottom, t + flow.balance_limit->second);
}

// The notes go where the note area is: at the foot of the body (of the
// current column on a page whose columns keep their own notes), or right
// below its text when the notes stand beneath it. Without a separator story
// a short rule stands 6 pt into the area (the whole width for a continued
// note), and a note that does not fit is cut at its last line that does and
// carried on: to the next column's foot, or to the next page. Not fixed gaps
// of 12 and 8 pt: the room a page keeps for its notes (`notes_height`) and
// the notes carried on are measured by this same rule, so placing them
// otherwise would let them overrun it.
void place_notes(PageFlow &flow) {
    using namespace pageflow;
    if (flow.notes.empty() || flow.pages.empty()) return;
    auto &page = flow.pages.back();
    const bool cont = flow.notes.front().continued;
    const auto &sep = flow.separators[cont ? 1 : 0];
    const float s = notes::separator_room(flow, cont);
    float total = s - flow.notes.back().tail;
    for (const auto &n : flow.notes) total += n.height;
    const float limit = flow.body_bottom;
    const float avail = (limit - flow.bottom) + 0.01f;
    float n = flow.bottom;
    if (total <= avail) {
        n = limit - total;
        if (flow.page_notes_beneath) {
            float c = flow.column_top;
            bool any = false;
            // The body's text: a table's cell boxes reach below their text by
            // the cell's bottom margin and border; a box continuing a vertical
            // merge is left out, and so is the text of a text box.
            for (std::size_t i = flow.first_item; i < page.items.size(); ++i) {
                const auto &v = page.items[i].v;
                const auto *box = std::get_if<Placed::TableBox>(&v);
                const auto *lines = std::get_if<Placed::Lines>(&v);
                if ((lines && lines->story.is_body) || (box && box->story.is_body && !box->continued))
                    c = any ? std::max(c, extent(page.items[i]).second) : extent(page.items[i]).second, any = true;
            }
            n = std::min(c, limit - total);
        }
    }
    // A page of columns sets each column's notes under it.
    const bool in_column = column_notes(flow) && flow.column < flow.columns.size();
    const float left = page.body.x + (in_column ? finite_or(flow.columns[flow.column].first) : 0.0f);
    if (sep) {
        for (auto item : sep->first) {
            item.offset(left, n);
            page.items.push_back(std::move(item));
        }
    } else {
        const float width = in_column ? finite_or(flow.columns[flow.column].second) : page.body.width;
        const float len = cont ? width : in_column ? std::min(144.0f, width) : 144.0f;
        const float at = n + notes::SEPARATOR_GAP + 0.25f;
        page.items.push_back({Placed::Rule{std::nullopt, 0.5f, 1, 0, {left, at}, {left + len, at}}});
    }
    // All notes fit: each goes under the one before. Else the first that
    // runs past the limit is cut at a line boundary (its remainder, and every
    // note after it, waits for the next page), or waits whole; a first note
    // that cannot be cut is placed whole so that it lands somewhere.
    float y = n + s;
    std::vector<NoteBox> waiting = std::move(flow.notes);
    flow.notes.clear();
    auto put = [&](const NoteBox &box) {
        for (auto item : box.placed) {
            item.offset(left, y);
            page.items.push_back(std::move(item));
        }
        y += box.height;
    };
    bool placed_any = false, moved_on = false, cut = false;
    for (auto &box : waiting) {
        if (moved_on) {
            flow.carried_notes.push_back(std::move(box));
            continue;
        }
        if (total <= avail || box.height - box.tail <= limit - y + 0.01f) {
            put(box);
            placed_any = true;
            continue;
        }
        const auto &notice = flow.separators[2];
        const float q = notice ? notice->second : 0.0f;
        const auto breaks = chunk_breaks(box, limit - y - q);
        std::optional<float> at;
        for (float b : breaks)
            if (b <= (limit - y - q) + 0.01f) at = b;
        if (!at && !placed_any && !breaks.empty()) at = breaks.front();
        if (at) {
            auto [upper, lower] = split_chunk(box, *at);
            put(upper);
            flow.carried_notes.push_back(std::move(lower));
            moved_on = cut = true;
        } else if (!placed_any) {
            put(box);
        } else {
            flow.carried_notes.push_back(std::move(box));
            moved_on = true;
        }
        placed_any = true;
    }
    if (cut && flow.separators[2])
        for (auto item : flow.separators[2]->first) {
            item.offset(left, y);
            page.items.push_back(std::move(item));
        }
}

void align_page(PageFlow &flow) {
    using namespace pageflow;
    if (flow.continuous || flow.pages.empty()) return;
    auto &items = flow.pages.back().items;
    const float free = std::max(flow.body_bottom - notes_height(flow) - flow.y, 0.0f);
    if (!(free > 0) || flow.first_item >= items.size()) return;
    if (flow.valign == 1 || flow.valign == 3) {
        move_items(items, flow.first_item, 0, flow.valign == 1 ? free / 2 : free);
    } else if (flow.valign == 2 && flow.columns.size() < 2) {
        const std::size_t base = flow.page_item_base.empty() ? 0 : flow.page_item_base.back();
        std::vector<std::size_t> starts;
        for (auto p : flow.para_starts)
            if (p > flow.first_item && p < items.size() - std::min(base, items.size())) starts.push_back(p);
        std::sort(starts.begin(), starts.end());
        starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
        if (starts.empty()) return;
        const float step = free / float(starts.size());
        for (std::size_t i = base + flow.first_item; i < items.size(); ++i) {
            const std::size_t rel = i - base;
            const auto k = std::upper_bound(starts.begin(), starts.end(), rel) - starts.begin();
            if (k) items[i].offset(0, step * float(k));
        }
    }
}

} // namespace scribola_layout
