// A body table on the pages: laid out once at the column's width, then row by
// row over columns and pages (split rows, repeated header rows, rows that a
// keep-with-next paragraph chains together), or positioned by its floating
// placement with the text flowing around it.
#include "scribola_layout/table.hpp"
#include "util.hpp"

#include "../page/notes_lines.hpp"
#include "../page/page_ops.hpp"
#include "scribola_layout/cache.hpp"
#include "scribola_layout/fields.hpp"
#include "scribola_layout/page.hpp"

#include "scribola_doc/document.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_doc/section.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace scribola_layout::table {

using scribola_doc::table::TableFloat;

// Declared ahead because position_table calls it before its definition, which stands outside the
// unnamed namespace.
std::array<float, 4> avoid_overlap(std::array<float, 4> rect, const TableFloat &f, std::span<const Rect> obstacles,
                                   bool adjust_x, float left_limit);

namespace {

using scribola_doc::table::HeightRule;

struct Margins {
    float ml = 0, mr = 0, g = 0, pw = 612, ph = 792, mt = 0, mb = 0;
};
Margins margins(const PageFlow &flow) {
    // Without section properties the defaults stand: a page of 612 by 792 with no margins.
    Margins m;
    if (const auto *s = flow.section_props) {
        m.ml = fin(s->margin_left), m.mr = fin(s->margin_right), m.g = fin(s->gutter);
        m.pw = fin(s->page_w, 612), m.ph = fin(s->page_h, 792), m.mt = fin(s->margin_top), m.mb = fin(s->margin_bottom);
    }
    return m;
}
// Margins may eat up the page, so the width has a floor: 200 wide with margins of 100 and 95 gives
// 18, not 5.
float text_width(const Margins &m) { return std::max(m.pw - m.ml - m.mr - m.g, 18.0f); }

// (x, width) of the current column relative to the text area's left edge.
std::pair<float, float> column(const PageFlow &flow) {
    if (flow.column < flow.columns.size())
        return {fin(flow.columns[flow.column].first), std::max(fin(flow.columns[flow.column].second, 18), 18.0f)};
    return {0.0f, text_width(margins(flow))};
}

// Tells whether y has moved down from the column's top, with eps for rounding. The row loop uses
// it to see that a move to another column would gain nothing.
bool column_empty(const PageFlow &flow) { return flow.y <= flow.column_top + eps; }

// Copies the row's items instead of moving them, since a header row is placed again in later
// columns, and shifts them to x and flow.y. The notes cited in the new items are collected last,
// which can raise the foot of the column, so flow.bottom must be read again after each row.
void place_row(PassCtx &pass, PageFlow &flow, const RowLayout &row, float x) {
    if (!flow.pages.empty()) {
        auto &items = flow.pages.back().items;
        const std::size_t first = items.size();
        for (const auto &p : row.placed) {
            items.push_back(p);
            items.back().offset(x, flow.y);
        }
        ++pass.placements;
        flow.y += row.height;
        flow.max_bottom = std::max(flow.max_bottom, flow.y);
        collect_row_notes(pass, flow, std::span<const Placed>(items).subspan(first));
        return;
    }
    // Without a page there is nothing to draw on, but the row still takes its height.
    flow.y += row.height;
    flow.max_bottom = std::max(flow.max_bottom, flow.y);
}

// A cell merged over rows that run on past the column: its items wait until
// the column's share of those rows is known. At each move its text is cut
// between lines where that share ends, and the rest goes on with the rows.
struct MergeCarry {
    RowLayout cell;       // the cell's items, y from the top of its part here
    float top = 0, x = 0; // where that part starts
    std::size_t at = 0;   // the page item its row's items start at
    std::size_t last = 0; // the merge's last row
};

// Puts a carried cell's items among its row's on the last page.
void place_carried(PassCtx &pass, PageFlow &flow, const RowLayout &cell, const MergeCarry &c) {
    if (flow.pages.empty()) return;
    auto &items = flow.pages.back().items;
    // The cell goes in where its row's items begin, ahead of what was added to the page since. The
    // cap keeps a position past the end of the list from being used.
    const std::size_t at = std::min(c.at, items.size());
    items.insert(items.begin() + std::ptrdiff_t(at), cell.placed.begin(), cell.placed.end());
    for (std::size_t i = at; i < at + cell.placed.size(); ++i) items[i].offset(c.x, c.top);
    ++pass.placements;
    // flow.y stays as it is, since the rows the cell spans have already taken that height.
    flow.max_bottom = std::max(flow.max_bottom, c.top + cell.height);
    collect_row_notes(pass, flow, std::span<const Placed>(items).subspan(at, cell.placed.size()));
}

// Whether the rule of a table row makes it move rather than split.
bool row_at_least_over(const scribola_doc::Table &t, std::size_t r, float room) {
    if (r >= t.rows.size()) return false;
    const auto &p = t.rows[r].props;
    // Only an at-least height counts: 100 with a room of 80 answers true, even if the row's
    // content could be cut to fit.
    return p.height_rule == HeightRule::AtLeast && p.height && *p.height > room + eps;
}

// The horizontal span a placement refers to, as left edge and width in the page's coordinates.
struct Reference {
    float left = 0, extent = 0;
};
Reference h_reference(const PageFlow &flow, const TableFloat &f, bool mirror) {
    const Margins m = margins(flow);
    float shift = 0;
    const float d = m.mr - m.ml - m.g;
    // Positions are kept as on an odd page, with the text area starting at ml + g. On a mirrored
    // even page the text really starts at mr, so the page's edge moves in these coordinates
    // instead. With ml 90, mr 60 and no gutter, d is -30 and the page's left edge lies at 30,
    // which leaves 60 up to the text.
    if (mirror && flow.page_number % 2 == 0 && std::isfinite(d)) shift = d;
    using K = scribola_doc::table::AnchorKind;
    Reference r;
    if (f.h_rel == K::Margin) {
        r.left = (shift != 0 ? m.mr : m.ml + m.g) - shift;
        r.extent = text_width(m);
    } else if (f.h_rel == K::Page) {
        r.left = -shift, r.extent = m.pw;
    } else {
        const auto [cx, cw] = column(flow);
        r.left = m.ml + m.g + cx, r.extent = cw;
    }
    return r;
}

// The items of a page as boxes for the overlap test of a positioned table.
// Lines count where their clusters stand on each line: a laid-out line keeps
// the extents of its clusters, not the kinds of item they came from.
bool overlaps_content(const std::vector<Placed> &items, const std::array<float, 4> &pos) {
    const float L = pos[0], R = pos[0] + pos[2], T = pos[1], B = pos[1] + pos[3];
    // The comparisons are strict, so boxes that merely touch do not overlap.
    auto hit = [&](float x, float y, float w, float h) { return x < R && L < x + w && y < B && T < y + h; };
    for (const auto &it : items) {
        if (const auto *f = std::get_if<Placed::Fill>(&it.v)) {
            if (hit(f->x, f->y, f->w, f->h)) return true;
        } else if (const auto *o = std::get_if<Placed::Object>(&it.v)) {
            // An object its line holds is measured with that line.
            if (!o->line_held() && hit(o->x, o->y, o->w, o->h)) return true;
        } else if (const auto *t = std::get_if<Placed::TableBox>(&it.v)) {
            if (hit(t->x, t->y, t->w, t->h)) return true;
        } else if (const auto *r = std::get_if<Placed::Rule>(&it.v)) {
            // The ends of a rule may come in either order. A horizontal rule has no height, yet
            // still counts when it lies strictly inside the box.
            const float x = std::min(r->from.first, r->to.first), y = std::min(r->from.second, r->to.second);
            if (hit(fin(x), fin(y), fin(std::fabs(r->to.first - r->from.first)),
                    fin(std::fabs(r->to.second - r->from.second))))
                return true;
        } else if (const auto *l = std::get_if<Placed::Lines>(&it.v)) {
            // An empty range, or one that reaches past the layout's lines, is passed over, since
            // the lines are indexed with it below.
            if (!l->layout || l->first >= l->end || l->end > l->layout->lines.size()) continue;
            const auto &lines = l->layout->lines;
            for (std::uint64_t i = l->first; i < l->end; ++i) {
                const auto &ln = lines[i];
                // Line tops count from the start of the layout, so the top of the first line shown
                // is taken off: if that is 40, a line at 54 stands 14 below l->y.
                const float y = l->y + ln.top - lines[l->first].top, h = std::max(ln.height, 0.0f);
                if (!(y < B && T < y + h)) continue;
                for (const auto &[a, b] : ln.spans(ln.first, ln.end))
                    if (l->x + a < R && L < l->x + b) return true;
            }
        }
    }
    return false;
}

// Stacks the rows from the corner of pos without touching flow.y. Afterwards the table, widened by
// its distances, is entered both as a float and as an obstacle, so that what follows can take it
// into account.
void place_positioned(PassCtx &pass, PageFlow &flow, const TableLayout &tl, std::size_t block,
                      const std::array<float, 4> &pos, const TableFloat &f) {
    if (!flow.pages.empty()) {
        auto &page = flow.pages.back();
        float y = pos[1];
        for (const auto &row : tl.rows) {
            const std::size_t first = page.items.size();
            for (const auto &p : row.placed) {
                page.items.push_back(p);
                page.items.back().offset(pos[0], y);
            }
            // A note cited in the table is printed on the page the table
            // lands on, like any other.
            collect_row_notes(pass, flow, std::span<const Placed>(page.items).subspan(first));
            y += row.height;
        }
        page.floating_tables.push_back(Path{std::uint32_t(std::min<std::size_t>(block, UINT32_MAX))});
    }
    // The limits are those of avoid_overlap, so the box entered here has the same distances as the
    // one tested there.
    auto d = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1584.0f) : 0.0f; };
    const float l = d(f.dist[0]), t = d(f.dist[1]), r = d(f.dist[2]), b = d(f.dist[3]);
    // A table at 100, 200 of 300 by 50 with distances of 9 left and right and none above or below
    // gives the box 91, 200, 318, 50.
    Rect W{fin(pos[0] - l), fin(pos[1] - t), fin(std::max(pos[2] + l + r, 0.0f)), fin(std::max(pos[3] + t + b, 0.0f))};
    FloatInfo info;
    info.x = W.x, info.y = W.y, info.w = W.width, info.h = W.height;
    info.table = true;
    flow.floats.push_back(info);
    flow.obstacles.push_back(W);
}

// A floating table: positions it, or answers the offset at which it flows
// instead.
std::optional<float> position_table(PassCtx &pass, PageFlow &flow, const scribola_doc::Table &t,
                                    const TableLayout &tl, std::size_t block, float body_top) {
    const TableFloat &f = *t.props.float_;
    const scribola_doc::Document &doc = *pass.doc;
    // In the older modes an offset placement moves left by the first cell's margin, so that the
    // cell's text and not its edge stands at the offset.
    const float c = doc.settings->compat_mode < 15 ? first_cell_left_margin(doc, t) : 0.0f;
    double hsum = 0;
    for (const auto &r : tl.rows) hsum += r.height;
    auto clampn = [](double v, float lo, float hi) {
        // NaN is unequal to itself; it becomes 0 here, because clamp would let it through.
        if (v != v) return 0.0f;
        return float(std::clamp<double>(v, lo, hi));
    };
    const float w = clampn(tl.width, 1, 100000), h = clampn(hsum, 0, 100000);
    const float yoff = std::isfinite(f.y) ? std::clamp(f.y, -31680.0f, 31680.0f) : 0.0f;
    const float N = pageflow::notes_height(flow);
    // The room an otherwise empty column would have once the notes already on the page are taken
    // off.
    const float A = flow.body_bottom - N - flow.column_top + eps;
    if (hsum > A) {
        const Margins m = margins(flow);
        // A table taller than a whole column has to be split, so it flows. The offset is given
        // relative to the column, whose left edge x_now in flow_table adds again for each row.
        return table_float_x(flow, f, pass.mirror, tl.width, c) - (m.ml + m.g + column(flow).first);
    }
    // Allows one move to the next column. The second round places the table wherever it comes out,
    // so the loop ends.
    bool first = true;
    for (;;) {
        // Read anew in each round, since next_column can lead to a page with other margins or to
        // another column.
        const Margins m = margins(flow);
        const Reference ref = h_reference(flow, f, pass.mirror);
        float x = table_float_x(flow, f, pass.mirror, w, c);
        using K = scribola_doc::table::AnchorKind;
        float top = flow.y, extent = 0;
        if (f.v_rel == K::Margin) top = m.mt, extent = std::max(m.ph - m.mt - m.mb, 18.0f);
        else if (f.v_rel == K::Page) top = 0, extent = m.ph;
        float y = top + yoff;
        // An alignment replaces the offset altogether. The values without a case of their own put
        // the table's foot at the end of the extent: an extent of 600 and a height of 100 give top
        // + 500.
        if (f.v_align) {
            using A2 = scribola_doc::table::PosAlign;
            switch (*f.v_align) {
            case A2::Start:
            case A2::Inside: y = top; break;
            case A2::Center: y = top + (extent - h) / 2; break;
            default: y = top + extent - h;
            }
        }
        x = fin(x), y = fin(y);
        // The header's floating objects first, then what the flow holds.
        std::vector<Rect> obstacles;
        // avoid_overlap ignores the obstacles of a table that may overlap, so the header's are
        // gathered only for one that may not.
        if (!f.overlap && !flow.continuous && pass.view != ViewRead && !flow.pages.empty())
            obstacles = pageflow::header_wraps(pass, flow);
        obstacles.insert(obstacles.end(), flow.obstacles.begin(), flow.obstacles.end());
        const auto pos = avoid_overlap({x, y, w, h}, f, obstacles, c == 0, ref.left);
        // The foot to hold against the column's bottom. A table placed by its paragraph is always
        // tested. One placed by the page or margin is tested only where it would cover content,
        // and then as if it stood at flow.y; otherwise it stays where it is.
        float b = 0;
        bool test = true;
        if (f.v_rel == K::Paragraph) {
            b = pos[1] + pos[3];
        } else if (!flow.pages.empty() && overlaps_content(flow.pages.back().items, pos)) {
            b = flow.y + h;
        } else {
            test = false;
        }
        // In a column with nothing in it yet a move would win no room, so the table is placed
        // there even if it runs over.
        if (test && b > flow.bottom + eps && first && flow.y > flow.column_top + eps) {
            pageflow::next_column(flow, block, body_top);
            first = false;
            continue;
        }
        place_positioned(pass, flow, tl, block, pos, f);
        return std::nullopt;
    }
}

} // namespace

} // namespace scribola_layout::table

namespace scribola_layout {

// The x of a floating table on the page. The cell margin c is taken off an offset but not off an
// aligned position.
float table_float_x(const PageFlow &flow, const scribola_doc::table::TableFloat &f, bool mirror, float width, float c) {
    using namespace table;
    const Reference ref = h_reference(flow, f, mirror);
    if (!f.h_align) {
        const float off = std::isfinite(f.x) ? std::clamp(f.x, -31680.0f, 31680.0f) : 0.0f;
        return ref.left + off - c;
    }
    using A = scribola_doc::table::PosAlign;
    A a = *f.h_align;
    const bool odd = flow.page_number % 2 == 1;
    // Inside and outside are settled by the page's number: inside is the left on page 3 and the
    // right on page 4.
    if (a == A::Inside) a = odd ? A::Start : A::End;
    else if (a == A::Outside) a = odd ? A::End : A::Start;
    // With the reference at 72, an extent of 468 and a width of 300 the table starts at 156. A
    // table wider than the extent sticks out equally on both sides.
    if (a == A::Center) return ref.left + (ref.extent - width) / 2;
    if (a == A::End) return ref.left + ref.extent - width;
    return ref.left;
}

} // namespace scribola_layout

namespace scribola_layout::table {

// Pushes a table down until its box, widened by its distances, is clear of the obstacles. Each
// push may run into another obstacle, so the test is repeated, for at most 64 rounds. The size
// never changes, and a table that may overlap comes back as it was.
std::array<float, 4> avoid_overlap(std::array<float, 4> rect, const TableFloat &f, std::span<const Rect> obstacles,
                                   bool adjust_x, float left_limit) {
    if (obstacles.empty() || f.overlap) return rect;
    auto d = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1584.0f) : 0.0f; };
    const float l = d(f.dist[0]), t = d(f.dist[1]), r = d(f.dist[2]), b = d(f.dist[3]);
    // x may change only for a table placed by an offset of 0 or more. The test on h_rel goes by
    // the enumerator's number, so the order of AnchorKind's values matters here.
    const bool move_x = adjust_x && !f.h_align && f.x >= 0 && std::uint8_t(f.h_rel) < 2;
    for (int round = 0; round < 64; ++round) {
        const float bx = rect[0] - l, by = rect[1] - t, bw = l + rect[2] + r, bh = t + rect[3] + b;
        auto hit = [&](const Rect &o) {
            return o.x < bx + bw && o.x + o.width > bx && o.y < by + bh && o.y + o.height > by;
        };
        std::size_t i = 0;
        while (i < obstacles.size() && !hit(obstacles[i])) ++i;
        if (i == obstacles.size()) break;
        // Goes below the lowest foot among the obstacles hit at this position, which saves a round
        // for each of them.
        float S = obstacles[i].y + obstacles[i].height;
        for (std::size_t k = i + 1; k < obstacles.size(); ++k)
            if (hit(obstacles[k])) S = std::max(S, obstacles[k].y + obstacles[k].height);
        // With a foot at 300 and a distance of 10 the table lands at 310. Its widened box then
        // starts at 300, and touching is no hit.
        rect[1] = t + S;
        // Keeps the left distance too from reaching over the limit.
        if (move_x) rect[0] = std::max(rect[0], l + left_limit);
    }
    return rect;
}

} // namespace scribola_layout::table

namespace scribola_layout {

// Lays out the footnotes cited in the given items, adds them to the page's notes and takes their
// height off the column. A continuous flow gets none.
void collect_row_notes(PassCtx &pass, PageFlow &flow, std::span<const Placed> items) {
    using namespace table;
    if (flow.continuous || !pass.doc) return;
    const float old_h = pageflow::notes_height(flow);
    std::vector<std::uint32_t> ids;
    for (const auto &it : items) {
        const auto *l = std::get_if<Placed::Lines>(&it.v);
        if (!l || !l->story.is_body || !l->layout || l->first >= l->end || l->end > l->layout->lines.size()) continue;
        const auto &L = *l->layout;
        // Only references on the lines shown count, from lo up to but not including hi. So for a
        // split row each part brings the notes cited in its own lines.
        const std::uint64_t lo = L.lines[l->first].first, hi = L.lines[l->end - 1].end;
        for (const auto &[cluster, note] : L.note_refs) {
            if (cluster < lo || cluster >= hi) continue;
            if (std::find(ids.begin(), ids.end(), note) != ids.end()) continue;
            bool have = false;
            // A note already on the page, or met earlier in these items, is not added a second
            // time.
            for (const auto &nb : flow.notes) have = have || nb.note == note;
            if (!have) ids.push_back(note);
        }
    }
    if (ids.empty()) return;
    const float width = text_width(margins(flow));
    for (auto id : ids) {
        auto pit = pass.doc->parts.find(id);
        // A reference to a part that does not exist or is not a footnote takes no room.
        if (pit == pass.doc->parts.end() || pit->second.kind != scribola_doc::PartKind::Footnote) continue;
        auto f = flow_blocks(pass.fields, scribola_doc::StoryRef::part(id), pit->second.blocks, {}, false, width,
                             nullptr, 0, AnchorArea{});
        flow.notes.push_back(notes::note_box(std::move(f.placed), id, f.height));
    }
    // Only the growth is taken off, since earlier notes have lowered the bottom already: from 40
    // to 65 it falls by 25.
    flow.bottom -= pageflow::notes_height(flow) - old_h;
}

} // namespace scribola_layout

namespace scribola_layout::table {

namespace {

// Objects of a table's cells that stand against the page go on the page the
// table starts on, each once however often its cell was laid out there: those
// behind the text now, before the page's text; those in front of it are
// returned, to come after the table's rows there.
bool on_page(const std::vector<Placed> &items, const Placed::Object &o) {
    // An object is known again by its place in the document (offset, story and path), not by where
    // it stands on the page.
    return std::any_of(items.begin(), items.end(), [&](const Placed &p) {
        const auto *q = std::get_if<Placed::Object>(&p.v);
        return q && q->offset == o.offset && q->story == o.story && q->path == o.path;
    });
}

// An object record and the text-box content that follows it: [from, end).
std::size_t record_end(const std::vector<Placed> &items, std::size_t from) {
    const auto *o = std::get_if<Placed::Object>(&items[from].v);
    // An object at 4 with a span of 3 ends at 8. The span is capped at the items that are left,
    // and an item that is no object is a record of its own.
    return from + 1 + (o ? std::min<std::size_t>(o->span, items.size() - from - 1) : 0);
}

std::vector<Placed> place_page_objects(PageFlow &flow, std::vector<Placed> objects) {
    std::vector<Placed> front;
    if (flow.pages.empty()) return front;
    auto &items = flow.pages.back().items;
    const std::size_t base = flow.page_item_base.empty() ? 0 : flow.page_item_base.back();
    // Objects behind the text go in at this point, ahead of the items that follow. This shifts the
    // indices of those items, so it has to happen before flow_table notes positions for its
    // carried cells.
    std::size_t at = std::min(flow.first_item + base, items.size());
    for (std::size_t i = 0, end = 0; i < objects.size(); i = end) {
        end = record_end(objects, i);
        const auto *o = std::get_if<Placed::Object>(&objects[i].v);
        // A record already on the page is dropped whole, together with its text-box content.
        if (!o || on_page(items, *o)) continue;
        const auto first = std::make_move_iterator(objects.begin() + std::ptrdiff_t(i));
        const auto last = std::make_move_iterator(objects.begin() + std::ptrdiff_t(end));
        if (o->wrap_text != std::uint8_t(scribola_doc::para::WrapMode::BehindText)) {
            front.insert(front.end(), first, last);
            continue;
        }
        items.insert(items.begin() + std::ptrdiff_t(at), first, last);
        at += end - i;
        // The page's base grows with each insertion, so that a later call inserts after these
        // objects and keeps their order.
        if (!flow.page_item_base.empty()) flow.page_item_base.back() += end - i;
    }
    return front;
}

void place_front_objects(PageFlow &flow, std::size_t page, std::vector<Placed> front) {
    // Callers pass size() - 1, which wraps to the largest value when there are no pages; this test
    // catches that as well.
    if (page >= flow.pages.size()) return;
    auto &items = flow.pages[page].items;
    for (std::size_t i = 0, end = 0; i < front.size(); i = end) {
        end = record_end(front, i);
        const auto *o = std::get_if<Placed::Object>(&front[i].v);
        // Tested again here because the list itself may hold an object twice: the first copy
        // inserted makes the second one count as present.
        if (!o || on_page(items, *o)) continue;
        items.insert(items.end(), std::make_move_iterator(front.begin() + std::ptrdiff_t(i)),
                     std::make_move_iterator(front.begin() + std::ptrdiff_t(end)));
    }
}

} // namespace

// Lays the table out once and then places it. A floating table that fits is done after
// position_table. Any other first goes below floats in its way, then has its keep chains worked
// out and its start checked, and finally goes row by row, where a row is placed, split or moved to
// the next column.
void flow_table(PassCtx &pass, PageFlow &flow, const scribola_doc::Table &t, std::size_t block, float body_top) {
    flow.prev_style.reset();
    // The space after the paragraph above the table must not collapse with
    // the space before the paragraph below it.
    flow.prev_space_after = 0;
    const auto [col_x, col_w] = column(flow);
    const Path path{std::uint32_t(std::min<std::size_t>(block, UINT32_MAX))};
    auto &ctx = pass.fields;
    ctx.page_geometry = flow.continuous ? nullptr : flow.section_props;
    ctx.page_flags = flow.page_number % 2 == 1 ? 1u : 0u;
    ctx.page_kind = pass.mirror ? 1 : 0;
    // A table whose first paragraph starts a page starts on a new page, as
    // that paragraph would on its own.
    if (!t.props.float_ && !flow.continuous && pass.doc && !column_empty(flow) && !t.rows.empty() &&
        !t.rows.front().cells.empty() && !t.rows.front().cells.front().blocks.empty())
        if (const auto *first = t.rows.front().cells.front().blocks.front()->para();
            first && pass.doc->styles->resolve_para_in(first->props).page_break_before) {
            new_page(flow, block, body_top);
            // The new page has another number, so the flag is set again before the cells are laid
            // out with it.
            ctx.page_flags = flow.page_number % 2 == 1 ? 1u : 0u;
        }
    // Rows that go on in another column keep the width of this one, since the layout is not
    // repeated.
    TableLayout tl = layout_table(ctx, scribola_doc::StoryRef::body(), t, path, 1, col_w);
    // The geometry is meant for this layout alone. The notes of the rows are laid out through the
    // same context later and must not see it.
    ctx.page_geometry = nullptr;
    const std::size_t n = tl.rows.size();
    float offset = tl.x;
    if (t.props.float_ && !flow.continuous && pass.doc) {
        auto off = position_table(pass, flow, t, tl, block, body_top);
        // The table has been positioned and flow.y is unchanged. Only now is its page settled,
        // since position_table may have moved on by a column.
        if (!off) {
            auto front = place_page_objects(flow, std::move(tl.page_placed));
            place_front_objects(flow, flow.pages.size() - 1, std::move(front));
            return;
        }
        offset = *off;
    }
    const Margins m0 = margins(flow);
    // Push-down below the floats in the table's way: the page's, its
    // footer's among them.
    {
        const float L = m0.ml + m0.g + col_x + offset, Rt = L + tl.width;
        const auto &footer = pageflow::footer_float_wraps(pass, flow);
        // Going below one float can run into the next, so this repeats until none is in the way.
        // Only a float that starts at or above flow.y and ends below it counts: at 100, one from
        // 80 to 150 moves the table to 150, while one starting at 120 does not.
        for (int round = 0; round < 64; ++round) {
            bool any = false;
            float low = flow.y;
            for (const std::vector<FloatInfo> *list : {&footer, &std::as_const(flow.floats)})
                for (const auto &f : *list) {
                    if (f.y <= flow.y + eps && f.y + f.h > flow.y && f.x < Rt && f.x + f.w > L) {
                        any = true;
                        low = std::max(low, f.y + f.h);
                    }
                }
            if (!any) break;
            flow.y = low;
        }
    }
    // A table without rows still has its page objects placed.
    if (n == 0) {
        auto front = place_page_objects(flow, std::move(tl.page_placed));
        place_front_objects(flow, flow.pages.size() - 1, std::move(front));
        return;
    }
    auto x_now = [&] {
        // Worked out at each call, because next_column may have changed the column or the page's
        // margins since.
        const Margins m = margins(flow);
        return m.ml + m.g + column(flow).first + offset;
    };
    // Header rows.
    std::size_t H = 0;
    while (H < t.rows.size() && t.rows[H].props.header) ++H;
    // H counts the header rows from the first row on without a gap; a marked row after a body row
    // is not among them. Their height is what a new column loses to the repetition.
    float header_h = 0;
    for (std::size_t h = 0; h < H && h < n; ++h) header_h += tl.rows[h].height;
    // Keep chains.
    std::vector<std::pair<std::size_t, float>> chain(n);
    // Each row starts as its own chain: the first value is the chain's last row, the second the
    // height of the rows before that one. If rows 2 and 3, 20 and 30 high, keep with the next, row
    // 2 gets {4, 50} and row 3 gets {4, 30}.
    for (std::size_t r = 0; r < n; ++r) chain[r] = {r, 0.0f};
    // Goes upwards because a chain builds on that of the row below. Header rows take no part, and
    // the break at 0 comes before the unsigned index could wrap.
    for (std::size_t r = n >= 2 ? n - 2 : 0; n >= 2 && r + 1 > H; --r) {
        const auto &row = tl.rows[r];
        bool keep = false;
        if (!row.cells.empty() && row.cells[0].start < row.cells[0].end && row.cells[0].end <= row.placed.size()) {
            const auto &c0 = row.cells[0];
            // The box with the shortest path in the first cell belongs to this table, longer ones
            // to tables nested in it. The cell's first paragraph then has a path three steps
            // longer that ends in 0: for a box at {5}, four numbers with 0 as the last.
            std::size_t d = SIZE_MAX;
            const Placed::TableBox *box = nullptr;
            for (std::size_t i = c0.start; i < c0.end; ++i)
                if (const auto *tb = std::get_if<Placed::TableBox>(&row.placed[i].v); tb && tb->path.size() < d)
                    d = tb->path.size(), box = tb;
            if (box)
                for (std::size_t i = c0.start; i < c0.end; ++i) {
                    const auto *l = std::get_if<Placed::Lines>(&row.placed[i].v);
                    if (!l || l->path.size() != d + 3 || l->path.back() != 0) continue;
                    // Paths may coincide between stories, so lines from another story, such as a
                    // text box, must not decide.
                    const bool same = l->story.is_body == box->story.is_body &&
                                      (box->story.is_body || l->story == box->story);
                    if (!same) continue;
                    keep = l->layout && l->layout->props.keep_next;
                    break;
                }
        }
        if (keep) chain[r] = {chain[r + 1].first, chain[r + 1].second + row.height};
        if (r == 0) break;
    }
    // Start check: no header rows left alone at the bottom of a column.
    if (!column_empty(flow) && H < n) {
        // The room left for the first body row once the header rows stand above it.
        const float A = flow.bottom - flow.y - header_h;
        const RowLayout &F = tl.rows[H];
        bool start = F.height + F.fit_extra <= A + eps;
        if (!start) {
            if (H < t.rows.size()) {
                const auto &p = t.rows[H].props;
                // A row with a larger at-least height moves even if it could be split, as in the
                // row loop below. Otherwise the table starts here if a part of the row fits.
                if (p.height_rule == HeightRule::AtLeast && p.height && *p.height > A + eps) start = false;
                else if (p.cant_split) start = false;
                else start = split_row(F, A).has_value();
            } else {
                start = split_row(F, A).has_value();
            }
        }
        if (!start) pageflow::next_column(flow, block, body_top);
    }
    // Taken after the start check, which may have turned the page. The objects in front of the
    // text go on this page at the end, even if the rows have run on to later ones.
    const std::size_t start_page = flow.pages.empty() ? 0 : flow.pages.size() - 1;
    auto front = place_page_objects(flow, std::move(tl.page_placed));
    // Remembered because the header rows will have moved y by the time the first body row asks.
    const bool started_at_top = column_empty(flow);
    std::uint32_t repeats = 0;
    std::vector<MergeCarry> carries;
    // A row whose merged cells' rows all fit in the column is placed whole;
    // otherwise those cells are held back.
    auto place_body_row = [&](const RowLayout &B, std::size_t r, bool is_header) {
        // The height from this row to the merge's last one. For the rest of a split row, B brings
        // its own smaller height, and the rows below count in full.
        auto merged_height = [&](const CellPart &cp) {
            float h = B.height;
            for (std::size_t k = r + 1; k < r + cp.rows && k < n; ++k) h += tl.rows[k].height;
            return h;
        };
        bool holds = false;
        if (!is_header && !flow.continuous && !flow.pages.empty())
            for (const auto &cp : B.cells)
                holds = holds || (cp.rows > 1 && flow.y + merged_height(cp) > flow.bottom + eps);
        if (!holds) {
            place_row(pass, flow, B, x_now());
            return;
        }
        RowLayout rest;
        // Keeps the full row height although some cells are held back, so that the next row starts
        // where it should.
        rest.height = B.height;
        for (const auto &cp : B.cells) {
            const std::size_t a = std::min(cp.start, B.placed.size()), b = std::min(cp.end, B.placed.size());
            if (cp.rows > 1 && flow.y + merged_height(cp) > flow.bottom + eps) {
                // The item position is noted before the other cells are placed, so the held cell
                // later goes in ahead of them. The last row of a merge over 3 rows from row 4 is
                // 6.
                MergeCarry c{{}, flow.y, x_now(), flow.pages.back().items.size(), r + cp.rows - 1};
                c.cell.placed.assign(B.placed.begin() + std::ptrdiff_t(a), B.placed.begin() + std::ptrdiff_t(b));
                c.cell.cells.push_back(cp);
                c.cell.cells.back().start = 0, c.cell.cells.back().end = b - a;
                c.cell.height = merged_height(cp), c.cell.top_inset = B.top_inset, c.cell.bottom_inset = B.bottom_inset;
                carries.push_back(std::move(c));
            } else {
                rest.placed.insert(rest.placed.end(), B.placed.begin() + std::ptrdiff_t(a),
                                   B.placed.begin() + std::ptrdiff_t(b));
            }
        }
        place_row(pass, flow, rest, x_now());
    };
    for (std::size_t r = 0; r < n; ++r) {
        const bool is_header = r < H;
        bool keep_whole = is_header;
        if (r < t.rows.size()) {
            const auto &p = t.rows[r].props;
            keep_whole = keep_whole || p.cant_split ||
                         (p.height_rule == HeightRule::Exact && p.height && *p.height > 0);
        }
        // The first body row of a table that began at the column's top has only header rows above
        // it, so a larger at-least height alone does not make it move.
        const bool first_at_top = r == H && started_at_top;
        std::uint32_t moves = 0;
        bool moved = false;
        // The part of the row still to be placed after a split; while it is set, it stands in for
        // the row of the layout.
        std::optional<RowLayout> pending;
        for (;;) {
            const RowLayout &B = pending ? *pending : tl.rows[r];
            bool must_move = false;
            // Only the first row of a chain asks whether the chain has to move. Inside the chain
            // the question is already settled.
            const bool chain_start = r == 0 || chain[r - 1].first < r;
            if (flow.y + B.height <= flow.bottom + eps && !flow.continuous && !pending && !moved &&
                !column_empty(flow) && chain_start) {
                // The chain stays if its last row, or a part of it, fits after the others. With
                // 100 left, 50 for the rows before and a last row of 80, 50 remain, so the chain
                // moves unless that row can be cut there. If the rows before it would not fit even
                // in a new column, moving is no help and the chain is ignored.
                const std::size_t e = chain[r].first;
                const float fresh = flow.bottom - body_top - header_h;
                const float rest = flow.bottom - flow.y - chain[r].second;
                if (e != r && e < t.rows.size() && e < n && chain[r].second <= fresh + eps &&
                    tl.rows[e].height > rest + eps) {
                    const auto &p = t.rows[e].props;
                    if (e < H || p.cant_split) must_move = true;
                    else if (p.height_rule == HeightRule::AtLeast && p.height)
                        must_move = rest + eps < *p.height && *p.height <= fresh + eps
                                        ? true
                                        : !split_row(tl.rows[e], rest).has_value();
                    else if (p.height_rule == HeightRule::Exact && p.height && *p.height > 0) must_move = true;
                    else must_move = !split_row(tl.rows[e], rest).has_value();
                }
            }
            // fit_extra has to fit in the column as well but is not added to flow.y.
            if (!must_move && flow.y + B.height + B.fit_extra <= flow.bottom + eps) {
                place_body_row(B, r, is_header);
                break;
            }
            const bool no_split = must_move || keep_whole ||
                                  (!pending && !first_at_top && !column_empty(flow) && !moved &&
                                   row_at_least_over(t, r, flow.bottom - flow.y));
            bool split_done = false;
            if (!no_split) {
                auto parts = split_row(B, flow.bottom - flow.y);
                // The last row of a merge, higher for the merged cell, is cut
                // at the foot of the column even where its own content fits:
                // the rest is as high as the cell's text left over needs.
                float rest = -1;
                if (!parts)
                    for (const auto &c : carries)
                        if (c.last == r)
                            rest = std::max(rest, split_merged_cell(c.cell, flow.bottom - c.top).second.height);
                // rest is still -1 if no carried cell ends in this row, and then there is nothing
                // to clip for; 0 already counts as a cut.
                if (!parts && rest >= 0) parts = clip_row(B, flow.bottom - flow.y, rest);
                if (parts) {
                    place_body_row(parts->first, r, is_header);
                    RowLayout tail = std::move(parts->second);
                    // B may refer to pending and so is not read again in this round; the next
                    // round binds it to the new rest.
                    pending = std::move(tail);
                    split_done = true;
                }
            }
            if (!split_done) {
                // Another column would offer no more room, so the row is placed here even if it
                // runs over the bottom. Without this a row taller than the column would move on
                // for ever.
                if (column_empty(flow) || moved) {
                    place_body_row(B, r, is_header);
                    break;
                }
            }
            ++moves;
            // Each carried cell is cut where the rows of this column end. This must come before
            // next_column, since place_carried writes to the last page.
            for (auto &c : carries) {
                auto parts = split_merged_cell(c.cell, flow.y - c.top);
                place_carried(pass, flow, parts.first, c);
                c.cell = std::move(parts.second);
            }
            pageflow::next_column(flow, block, body_top);
            // A header row that moves itself does not repeat the rows before it.
            if (!is_header && H > 0)
                for (std::size_t h = 0; h < H && h < n; ++h) {
                    // The count runs over the whole table; past the limit the rows go on without
                    // repeated headers.
                    if (repeats > 199999) break;
                    place_row(pass, flow, tl.rows[h], x_now());
                    ++repeats;
                }
            // Only now, below the repeated header rows, is it known where the carried cells go on.
            for (auto &c : carries) {
                c.top = flow.y, c.x = x_now();
                c.at = flow.pages.empty() ? 0 : flow.pages.back().items.size();
            }
            // Stays set for the rest of this row, so the chain test is not made again and the row
            // cannot be put off a second time without a split.
            moved = true;
            if (moves >= 1000) {
                // A row that is still not done after 1000 moves is placed with all that is left of
                // it, which bounds the loop.
                place_body_row(pending ? *pending : tl.rows[r], r, is_header);
                break;
            }
        }
        // A merge whose last row is placed puts the rest of its cell there.
        for (std::size_t i = carries.size(); i-- > 0;)
            if (carries[i].last <= r || r + 1 == n) {
                place_carried(pass, flow, carries[i].cell, carries[i]);
                // Going backwards, erasing an entry does not shift those still to be visited. The
                // last row of the table empties the list, even for a merge said to reach further.
                carries.erase(carries.begin() + std::ptrdiff_t(i));
            }
    }
    // Added after all rows, so these objects come later in the page's items than the table's text.
    place_front_objects(flow, start_page, std::move(front));
}

} // namespace scribola_layout::table

namespace scribola_layout {

// Opens the row flow to callers outside the table namespace.
void place_table(PassCtx &pass, PageFlow &flow, const scribola_doc::Table &t, std::size_t block, float body_top) {
    table::flow_table(pass, flow, t, block, body_top);
}
// Gives other callers the same push-down rule that position_table uses, so both settle overlaps
// alike.
std::array<float, 4> avoid_table_overlap(std::array<float, 4> rect, const scribola_doc::table::TableFloat &placement,
                                         std::span<const Rect> obstacles, bool adjust_x, float left_limit) {
    return table::avoid_overlap(rect, placement, obstacles, adjust_x, left_limit);
}

} // namespace scribola_layout
