// The display list of a page: its header and footer records, then its main
// records, then the change bars; and the turning of upright characters in
// vertical text.
#include "scribola_layout/display.hpp"

#include <algorithm>
#include <iterator>
#include <cmath>

#include "core_base/text.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_layout/page.hpp"
#include "scribola_layout/wordart.hpp"

namespace scribola_layout::display {

namespace {

constexpr float kFade = 0.45f;

// The part ids of the hidden object's text boxes. A box of a linked chain
// shows the chain's one story, which is laid out under its first box.
std::vector<std::uint32_t> hidden_stories(const scribola_doc::Document& doc,
                                          const DisplayOptions& opt) {
    if (!opt.hidden_object)
        return {};
    const auto& h = *opt.hidden_object;
    const auto* block = doc.block(h.story, scribola_doc::Path(h.path));
    const auto* p = block ? block->para() : nullptr;
    const auto* obj = p ? p->object_at(h.offset) : nullptr;
    if (!obj)
        return {};
    std::vector<std::uint32_t> ids = obj->text_boxes();
    for (auto& id : ids)
        if (auto chain = doc.text_box_chain(id); chain && !chain->empty())
            id = chain->front();
    return ids;
}

// A table cell whose exact row height its content overflows: the cell's
// lines are cut at its box instead of running over the rows below.
struct ClipCell {
    Path path; // the table's path, then the row and the cell
    scribola_doc::StoryRef story;
    Box box;
};

std::vector<ClipCell> clip_cells(const std::vector<Placed>& list) {
    std::vector<ClipCell> cells;
    for (const auto& pl : list)
        if (const auto* t = std::get_if<Placed::TableBox>(&pl.v); t && t->clipped) {
            Path path = t->path;
            path.push_back(static_cast<std::uint32_t>(t->row));
            path.push_back(static_cast<std::uint32_t>(t->cell));
            cells.push_back({std::move(path), t->story, Box{t->x, t->y, t->w, t->h}});
        }
    return cells;
}

// The first clip cell that holds a paragraph piece (a nested table's piece
// too: the cell's path is a prefix of the piece's).
const ClipCell* clip_cell_of(const std::vector<ClipCell>& cells, const Placed& pl) {
    const auto* l = std::get_if<Placed::Lines>(&pl.v);
    if (!l)
        return nullptr;
    for (const auto& c : cells)
        if (c.story == l->story && c.path.size() <= l->path.size() &&
            std::equal(c.path.begin(), c.path.end(), l->path.begin()))
            return &c;
    return nullptr;
}

bool is_hidden(const Placed& pl, const DisplayOptions& opt,
               const std::vector<std::uint32_t>& stories) {
    if (!opt.hidden_object)
        return false;
    if (const auto* o = std::get_if<Placed::Object>(&pl.v))
        return *opt.hidden_object == ObjectPos{o->story, o->path, o->offset};
    if (const auto* l = std::get_if<Placed::Lines>(&pl.v))
        return !l->story.is_body &&
               std::find(stories.begin(), stories.end(), l->story.id) != stories.end();
    return false;
}

// About how many items the page makes: a line of busy text makes a couple of
// dozen (runs, rectangles, rules, marks), any other record one. Sizing the
// list once spares it growing and moving its items several times.
std::size_t expected_items(const Page& page) {
    std::size_t n = 0;
    for (const auto* list : {&page.header, &page.footer, &page.items})
        for (const auto& pl : *list) {
            const auto* l = std::get_if<Placed::Lines>(&pl.v);
            n +=
                l && l->end > l->first ? std::min<std::uint64_t>(l->end - l->first, 10000) * 24 : 1;
        }
    return n;
}

// The object a record stands for: the page keeps where it stands; the
// document keeps what it is.
const scribola_doc::para::InlineObject* record_object(const scribola_doc::Document& doc,
                                                      const Placed::Object& o) {
    const auto* block = doc.block(o.story, scribola_doc::Path(o.path));
    const auto* p = block ? block->para() : nullptr;
    return p ? p->object_at(o.offset) : nullptr;
}

// The warp and the text rectangle (the box less the text insets) of a text
// box record whose shape bends its text. Looked up per record as the page is
// walked, not gathered first: the box and a warp that can be made are what
// decide, and only the record at hand needs them.
std::optional<std::pair<const scribola_doc::wordart::TextWarp*, Box>>
text_warp(const scribola_doc::Document& doc, const Placed::Object& o) {
    if (!o.text_box)
        return std::nullopt;
    const auto* obj = record_object(doc, o);
    const auto* shape = obj ? obj->as<scribola_doc::para::InlineObject::Shape>() : nullptr;
    if (!shape || !shape->extra.warp)
        return std::nullopt;
    // Plain text and no shape are the two presets that keep the text flat on
    // purpose; they stay flat whatever warps the bending learns to draw.
    if (const auto& preset = shape->extra.warp->preset; preset == "textPlain" || preset == "textNoShape")
        return std::nullopt;
    // Bent text fills the box less the standard insets, never less than a
    // point each way.
    auto fin = [](float v) { return std::isfinite(v) ? v : 0.0f; };
    const Box rect{fin(o.x + 7.2f), fin(o.y + 3.6f), fin(std::max(o.w - 14.4f, 1.0f)),
                   fin(std::max(o.h - 7.2f, 1.0f))};
    if (!wordart::Warp::new_(*shape->extra.warp, rect, 0))
        return std::nullopt;
    return std::pair(&*shape->extra.warp, rect);
}

// A box's text bent by its warp. Only upright text bends: the lines of a
// turned or vertical box stand in turned groups, and are drawn flat.
void bend_box_text(std::vector<Draw>& text, const scribola_doc::wordart::TextWarp& warp, Box rect) {
    for (const auto& d : text)
        if (d.as<Draw::Turned>())
            return;
    wordart::warp_items(text, warp, rect);
}

void drop_links(std::vector<Draw>& items) {
    for (auto& d : items)
        if (auto* g = d.as<Draw::Glyphs>())
            g->link.reset();
}

} // namespace

void draw_placed(const scribola_doc::Document& doc, const Placed& placed,
                 const DisplayOptions& options, const Spin& parent, std::vector<Draw>& out,
                 float alpha) {
    if (const auto* l = std::get_if<Placed::Lines>(&placed.v)) {
        if (!l->layout)
            return;
        if (l->turn == 0) {
            para_lines(doc, l->story, l->path, *l->layout, l->first, l->end, options, l->x, l->y,
                       alpha, false, out, l->own());
            return;
        }
        if (l->turn > 2)
            return;
        std::vector<Draw> items;
        para_lines(doc, l->story, l->path, *l->layout, l->first, l->end, options, 0, 0, alpha,
                   l->turn == 1, items, l->own());
        drop_links(items);
        if (l->turn == 1)
            items = upright_runs(std::move(items));
        out.push_back(Draw{Draw::Turned{std::move(items), l->x, l->y, l->turn}});
        return;
    }
    if (const auto* f = std::get_if<Placed::Fill>(&placed.v)) {
        out.push_back(Draw{Draw::FillRect{{f->x, f->y, f->w, f->h}, alpha, f->color, false}});
        return;
    }
    if (const auto* r = std::get_if<Placed::Rule>(&placed.v)) {
        using BS = scribola_doc::props::BorderStyle;
        const auto style = r->dash <= std::uint8_t(BS::Wave) ? BS(r->dash) : BS::Single;
        const auto [ls, w] = border_line(style, r->width);
        out.push_back(Draw{Draw::LineSeg{std::nullopt,
                                         {r->from.first, r->from.second},
                                         {r->to.first, r->to.second},
                                         w,
                                         alpha,
                                         ls,
                                         r->color ? *r->color : Rgb{0, 0, 0}}});
        return;
    }
    // A floating object (one standing in a line is drawn with its line).
    const auto* o = std::get_if<Placed::Object>(&placed.v);
    if (!o || o->in_line)
        return;
    const auto* obj = record_object(doc, *o);
    if (!obj)
        return;
    const Box box{o->x, o->y, o->w, o->h};
    if (const auto* g = obj->as<scribola_doc::para::InlineObject::Graphic>()) {
        // A floating drawing shows all its items, not only those of ink.
        std::vector<Draw> items;
        if (g->graphic)
            draw_graphic(default_font_name(doc), *g->graphic, box, alpha, items);
        spin_wrap(object_spin(*obj), box, std::move(items), out);
        return;
    }
    // A canvas keeps its rectangle under the members: its fill and outline
    // are drawn nowhere else on the page.
    draw_object(*obj, box, parent, options.hide_ink, out, alpha, true);
}

// A box's text records follow it: PDF export draws one record at a time and
// hands these along with the box, so the story is bent as one.
std::size_t warped_text_records(const scribola_doc::Document& doc, const std::vector<Placed>& list,
                                std::size_t index) {
    const auto* o = index < list.size() ? std::get_if<Placed::Object>(&list[index].v) : nullptr;
    if (!o || o->line_held() || !text_warp(doc, *o))
        return 0;
    // The box's text follows its record: its lines with the shading and
    // border records between them.
    const auto story = scribola_doc::StoryRef::part(o->story_id);
    std::size_t last = index;
    for (std::size_t j = index + 1; j < list.size(); ++j) {
        const auto& v = list[j].v;
        if (const auto* l = std::get_if<Placed::Lines>(&v); l && l->story == story)
            last = j;
        else if (!std::holds_alternative<Placed::Fill>(v) && !std::holds_alternative<Placed::Rule>(v))
            break;
    }
    return last - index;
}

void draw_placed_list(const scribola_doc::Document& doc,
                      const std::vector<const std::vector<Placed>*>& lists,
                      const DisplayOptions& options, std::vector<Draw>& out, float alpha) {
    const auto hidden = hidden_stories(doc, options);
    for (const auto* list : lists) {
        if (!list)
            continue;
        const auto cells = clip_cells(*list);
        for (std::size_t i = 0; i < list->size(); ++i) {
            const auto& pl = (*list)[i];
            if (is_hidden(pl, options, hidden))
                continue;
            if (const auto* cell = clip_cell_of(cells, pl)) {
                std::vector<Draw> inside;
                draw_placed(doc, pl, options, Spin{}, inside, alpha);
                out.push_back(Draw{Draw::Clipped{std::move(inside), cell->box}});
                continue;
            }
            draw_placed(doc, pl, options, Spin{}, out, alpha);
            const auto* rec = std::get_if<Placed::Object>(&pl.v);
            const std::size_t warped = warped_text_records(doc, *list, i);
            // The text of a shape standing in its line is laid out in the
            // shape's unturned frame (the record's box) and turns with it.
            const auto* in_line = rec && rec->in_line && rec->text_box ? record_object(doc, *rec)
                                                                        : nullptr;
            const std::size_t n =
                warped ? warped
                : in_line ? std::min<std::size_t>(rec->span, list->size() - i - 1)
                          : 0;
            if (n == 0)
                continue;
            // A shape's text: its records drawn together, then bent or turned
            // as one. Bending takes the lines; the shading and borders of
            // the box's paragraphs stay flat, all of them under the bent
            // text, so that no later paragraph's shading covers it.
            std::vector<Draw> flat, text;
            for (std::size_t k = i + 1; k <= i + n; ++k) {
                const auto& item = (*list)[k];
                if (is_hidden(item, options, hidden))
                    continue;
                const bool stays_flat = warped && !std::holds_alternative<Placed::Lines>(item.v);
                draw_placed(doc, item, options, Spin{}, stays_flat ? flat : text, alpha);
            }
            if (warped) {
                const auto [warp, rect] = *text_warp(doc, *rec);
                bend_box_text(text, *warp, rect);
                flat.insert(flat.end(), std::make_move_iterator(text.begin()), std::make_move_iterator(text.end()));
                text = std::move(flat);
            }
            if (in_line)
                spin_wrap(object_spin(*in_line), Box{rec->x, rec->y, rec->w, rec->h},
                          std::move(text), out);
            else
                for (auto& d : text)
                    out.push_back(std::move(d));
            i += n;
        }
    }
}

void change_bars(const scribola_doc::Document& doc, const Page& page, const DisplayOptions& options,
                 std::vector<Draw>& out, float alpha) {
    const bool ins_del = options.show_insertions_deletions, fmt = options.show_formatting;
    if (!options.show_markup || !(ins_del || fmt) || options.changed_lines == ChangedLines::None)
        return;
    // Odd page numbers stand on the right, as mirrored margins place the pages.
    const bool right_hand = page.number % 2 == 1;
    const bool right = options.changed_lines == ChangedLines::Right ||
                       (options.changed_lines == ChangedLines::Outside &&
                        doc.settings->mirror_margins && right_hand);
    const float x = right ? page.body.x + page.body.width + 9 : page.body.x - 9;
    const Rgb color = options.changed_lines_color ? *options.changed_lines_color : Rgb{80, 80, 80};
    for (const auto& pl : page.items) {
        const auto* l = std::get_if<Placed::Lines>(&pl.v);
        if (!l || l->turn != 0 || !l->layout)
            continue;
        const auto* block = doc.block(l->story, scribola_doc::Path(l->path));
        const auto* p = block ? block->para() : nullptr;
        if (!p)
            continue;
        const auto& lay = *l->layout;
        const bool mark =
            (ins_del && (p->mark.ins || p->mark.del)) || (fmt && p->mark.rare->fmt_change);
        const bool props = fmt && (p->props.fmt_change || p->props.num_change);
        const std::size_t end = std::min<std::size_t>(l->end, lay.lines.size());
        if (l->first >= end)
            continue;
        const float top0 = lay.lines[l->first].top;
        for (std::size_t li = l->first; li < end; ++li) {
            const auto& line = lay.lines[li];
            bool bar = props || (mark && line.ending == 4);
            const std::uint64_t last = std::min<std::uint64_t>(line.end, lay.clusters.size());
            for (std::uint64_t k = std::min<std::uint64_t>(line.first, last); k < last && !bar;
                 ++k) {
                const auto ri = lay.clusters[k].style_run;
                if (ri >= lay.style_runs.size() || !lay.style_runs[ri].props)
                    continue;
                const auto& rc = *lay.style_runs[ri].props;
                bar = (ins_del && (rc.ins || rc.del)) || (fmt && rc.fmt_change_rev);
            }
            if (!bar)
                continue;
            const float t = l->y + line.top - top0;
            out.push_back(Draw{Draw::LineSeg{std::nullopt,
                                             {x, t},
                                             {x, t + line.height},
                                             0.75f,
                                             alpha,
                                             LineStyle::Solid,
                                             color}});
        }
    }
}

std::vector<Draw> page_display(const scribola_doc::Document& doc, const Page& page,
                               const DisplayOptions& options) {
    const float a = options.fade_margin_items ? kFade : 1.0f, b = options.fade_main ? kFade : 1.0f;
    std::vector<Draw> out;
    out.reserve(expected_items(page));
    draw_placed_list(doc, {&page.header, &page.footer}, options, out, a);
    draw_placed_list(doc, {&page.items}, options, out, b);
    change_bars(doc, page, options, out, b);
    // The room reserved ahead is generous (most lines draw far fewer items),
    // and a page's drawing may wait a while to be written out.
    if (out.capacity() > out.size() + out.size() / 8) out.shrink_to_fit();
    return out;
}

std::vector<PageLayer> page_layers(const scribola_doc::Document& doc, const Page& page,
                                   const DisplayOptions& options) {
    std::vector<PageLayer> layers(2);
    layers[1].items.reserve(expected_items(page));
    layers[0].alpha = options.fade_margin_items ? kFade : 1.0f;
    layers[1].alpha = options.fade_main ? kFade : 1.0f;
    draw_placed_list(doc, {&page.header, &page.footer}, options, layers[0].items, 1);
    draw_placed_list(doc, {&page.items}, options, layers[1].items, 1);
    change_bars(doc, page, options, layers[1].items, 1);
    return layers;
}

// ---- vertical text ----------------------------------------------------------------

bool is_upright_char(char32_t c) {
    auto in = [c](char32_t a, char32_t b) { return c >= a && c <= b; };
    return in(0x1100, 0x11FF) || in(0x2E80, 0x2FFF) || in(0x3001, 0x3007) || in(0x3012, 0x3013) ||
           in(0x3020, 0x302F) || in(0x3031, 0x30FB) || in(0x30FD, 0x4DBF) || in(0x4E00, 0x9FFF) ||
           in(0xA960, 0xA97F) || in(0xAC00, 0xD7FF) || in(0xF900, 0xFAFF) || in(0xFE30, 0xFE4F) ||
           in(0xFF01, 0xFF07) || in(0xFF0A, 0xFF0C) || in(0xFF0E, 0xFF3A) || c == 0xFF3C ||
           in(0xFF3E, 0xFF5A) || in(0xFFE0, 0xFFE6) || in(0x20000, 0x3FFFF);
}

namespace {
bool char_boundary(std::string_view s, std::size_t i) {
    if (i > s.size())
        return false;
    return i == 0 || i == s.size() || !core_base::text::utf8_continuation(s[i]);
}
} // namespace

bool upright_cluster(const std::vector<Draw::Range>& ranges, std::string_view text,
                     std::size_t index) {
    if (index >= ranges.size())
        return false;
    const auto [start, end] = ranges[index];
    if (start > end || !char_boundary(text, start) || !char_boundary(text, end) || start == end)
        return false;
    return is_upright_char(core_base::text::utf8_decode(text, start).c);
}

Draw::Glyphs run_slice(const Draw::Glyphs& run, std::size_t first, std::size_t end) {
    Draw::Glyphs out = run;
    out.glyphs.clear();
    out.text.clear();
    out.glyph_text.clear();
    if (first <= end && end <= run.glyphs.size())
        out.glyphs.assign(run.glyphs.begin() + std::ptrdiff_t(first),
                          run.glyphs.begin() + std::ptrdiff_t(end));
    if (first < end && end <= run.glyph_text.size()) {
        std::size_t lo = run.glyph_text[first].first, hi = run.glyph_text[first].second;
        for (std::size_t i = first; i < end; ++i)
            lo = std::min(lo, run.glyph_text[i].first), hi = std::max(hi, run.glyph_text[i].second);
        if (lo <= hi && char_boundary(run.text, lo) && char_boundary(run.text, hi))
            out.text = run.text.substr(lo, hi - lo);
        for (std::size_t i = first; i < end; ++i) {
            const auto [a, b] = run.glyph_text[i];
            out.glyph_text.emplace_back(a > lo ? a - lo : 0, b > lo ? b - lo : 0);
        }
    }
    return out;
}

std::vector<Draw> upright_runs(std::vector<Draw> items) {
    std::vector<Draw> out;
    out.reserve(items.size());
    for (auto& item : items) {
        const auto* run = item.as<Draw::Glyphs>();
        const std::size_t n = run ? run->glyphs.size() : 0;
        bool any = false;
        if (run && n == run->glyph_text.size())
            for (std::size_t i = 0; i < n && !any; ++i)
                any = upright_cluster(run->glyph_text, run->text, i);
        if (!any) {
            out.push_back(std::move(item));
            continue;
        }
        for (std::size_t i = 0; i < n;) {
            const bool up = upright_cluster(run->glyph_text, run->text, i);
            std::size_t j = i + 1;
            while (j < n && upright_cluster(run->glyph_text, run->text, j) == up)
                ++j;
            if (!up) {
                out.push_back(Draw{run_slice(*run, i, j)});
                i = j;
                continue;
            }
            for (; i < j; ++i) {
                const float x = run->glyphs[i].x, y = run->glyphs[i].y, size = run->size;
                float a = i + 1 < n ? run->glyphs[i + 1].x - x : size;
                if (!(a > 0 && a < 2 * size))
                    a = size;
                Draw::Glyphs one = run_slice(*run, i, i + 1);
                const char32_t ch =
                    core_base::text::utf8_decode(run->text, run->glyph_text[i].first).c;
                if (ch == 0x3001 || ch == 0x3002 || ch == 0xFF0C || ch == 0xFF0E)
                    one.glyphs[0].x += 0.55f * size, one.glyphs[0].y -= 0.55f * size;
                std::vector<Draw> kids;
                kids.push_back(Draw{std::move(one)});
                out.push_back(Draw{Draw::Spun{
                    std::move(kids), Spin{270, false, false}, {x + 0.5f * a, y - 0.38f * size}}});
            }
        }
    }
    return out;
}

} // namespace scribola_layout::display
