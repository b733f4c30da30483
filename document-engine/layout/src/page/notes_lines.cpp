// Footnotes of placed lines, the small operations on placed lists the note
// area and text boxes share, and the note separator stories.
#include "notes_lines.hpp"
#include "page_ops.hpp"

#include <algorithm>
#include <cmath>

#include "scribola_doc/document.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_doc/section.hpp"

namespace scribola_layout::notes {

namespace {

float notes_fin(float v) { return std::isfinite(v) ? v : 0.0f; }

float heights(const std::vector<NoteBox> &boxes) {
    float h = 0;
    for (const auto &b : boxes) h += b.height;
    return h;
}


bool cites(const std::vector<NoteBox> &boxes, std::uint32_t id) {
    return std::any_of(boxes.begin(), boxes.end(), [&](const NoteBox &b) { return b.note == id; });
}

// The lowest bottom of the page's body text from its first content item on.
float content_bottom(const PageFlow &flow) {
    float c = flow.column_top;
    if (flow.pages.empty()) return c;
    const auto &items = flow.pages.back().items;
    bool any = false;
    for (std::size_t i = flow.first_item; i < items.size(); ++i) {
        const auto &item = items[i];
        float b = 0;
        if (const auto *l = std::get_if<Placed::Lines>(&item.v)) {
            if (!l->story.is_body) continue;
            // Turned lines reach down by their width.
            if (const auto tb = item.turned_bounds()) b = (*tb)[1] + (*tb)[3];
            else b = pageflow::extent(item).second;
        } else if (const auto *t = std::get_if<Placed::TableBox>(&item.v)) {
            if (!t->story.is_body) continue;
            b = t->y + t->h;
        } else {
            continue;
        }
        c = any ? std::max(c, b) : b, any = true;
    }
    return c;
}

// The width notes are set at: their column's on a page of columns that
// keeps notes under each column, else the page's text width.
float page_text_width(const PageFlow &flow) {
    if (pageflow::column_notes(flow) && flow.column < flow.columns.size())
        return std::max(notes_fin(flow.columns[flow.column].second), 18.0f);
    static const scribola_doc::section::SectionProps fallback;
    const auto &s = flow.section_props ? *flow.section_props : fallback;
    return std::max(notes_fin(s.page_w) - notes_fin(s.margin_left) - notes_fin(s.margin_right) - notes_fin(s.gutter),
                    18.0f);
}

} // namespace

// The room of the separator the page's note area starts with: the
// continuation separator when its first note continues one. A document that
// gives none has the office suite's: a half-point rule with 0.1 cm above and
// below it, 6.17 pt in all. A whole line's room (12 pt) left the body a line
// short of its pages: of the six documents with footnotes in the page tests
// against the office suite, 12 pt keeps one page-equal where 6.17 pt keeps
// all six, and small pages whose last line fits or not by a quarter point
// find the office suite's room at 6.17 pt on the .odt and .docx roads.
NoteBox note_box(std::vector<Placed> placed, std::uint32_t id, float height) {
    const float tail = std::max(height - pageflow::items_bottom(placed), 0.0f);
    return NoteBox{std::move(placed), id, height, notes_fin(tail), false};
}

float separator_room(const PageFlow &flow, bool continued) {
    const auto &sep = flow.separators[continued ? 1 : 0];
    return sep ? sep->second : 2 * SEPARATOR_GAP + 0.5f;
}

PartNotes part_notes(const scribola_doc::Document &doc, const scribola_doc::para::Paragraph &p,
                     const para::ParaLayout &layout) {
    PartNotes out;
    out.refs = layout.note_refs;
    const bool boxes = std::any_of(p.objects.begin(), p.objects.end(),
                                   [](const auto &o) { return !o.text_boxes().empty(); });
    if (!boxes) return out;
    using scribola_doc::para::InlineObject;
    for (std::size_t c = 0; c < layout.clusters.size(); ++c) {
        const auto &cl = layout.clusters[c];
        if (cl.kind != para::ClusterKind::Object || layout.cluster_object(c) >= p.objects.size()) continue;
        const auto &o = p.objects[layout.cluster_object(c)];
        bool hidden = false;
        if (const auto *i = o.as<InlineObject::Image>()) hidden = i->float_.hidden;
        else if (const auto *g = o.as<InlineObject::Graphic>()) hidden = g->float_.hidden;
        else if (const auto *s = o.as<InlineObject::Shape>()) hidden = s->float_.hidden;
        else if (const auto *g2 = o.as<InlineObject::Group>()) hidden = g2->float_.hidden;
        if (hidden) continue;
        for (auto box : o.text_boxes())
            for (auto id : doc.notes_in_text_box(box)) out.refs.emplace_back(c, id);
    }
    return out;
}

std::vector<NoteBox> line_notes(PassCtx &pass, const PageFlow &flow, const PartNotes &part, const para::Line &line) {
    std::vector<NoteBox> out;
    if (flow.continuous || !pass.doc) return out;
    for (const auto &[cluster, id] : part.refs) {
        if (cluster < line.first || cluster >= line.end) continue;
        if (cites(flow.notes, id) || cites(part.pending, id) || cites(out, id)) continue;
        const auto it = pass.doc->parts.find(id);
        if (it == pass.doc->parts.end() || it->second.kind != scribola_doc::PartKind::Footnote) continue;
        auto laid = flow_blocks(pass.fields, scribola_doc::StoryRef::part(id), it->second.blocks, {}, false,
                                page_text_width(flow), nullptr, 0, AnchorArea{nullptr, 0, 0, 0, 2});
        out.push_back(note_box(std::move(laid.placed), id, notes_fin(laid.height)));
    }
    return out;
}

float note_limit(const PageFlow &flow, const PartNotes &part, const std::vector<NoteBox> &fresh) {
    const bool brings = !part.pending.empty() || !fresh.empty();
    const float H = flow.notes.empty() && brings ? separator_room(flow, false) : 0.0f;
    // The page's last note keeps its space after once notes follow it; the
    // last of those keeps none.
    float tails = 0;
    if (brings) {
        if (!flow.notes.empty()) tails -= flow.notes.back().tail;
        tails += fresh.empty() ? part.pending.back().tail : fresh.back().tail;
    }
    return flow.bottom - heights(part.pending) - heights(fresh) - H + tails;
}

bool may_split_last(const PageFlow &flow, const PartNotes &part, const std::vector<NoteBox> &fresh, float bottom) {
    if (fresh.empty()) return false;
    const NoteBox &N = fresh.back();
    const auto breaks = chunk_breaks(N);
    const float head = breaks.empty() ? N.height : std::min(N.height, breaks.front());
    const bool continued = !flow.notes.empty() && flow.notes.front().continued;
    const auto &notice = flow.separators[2];
    const float others = heights(flow.notes) + heights(part.pending) + heights(fresh) - N.height;
    return std::max(content_bottom(flow), bottom) + separator_room(flow, continued) + others + head +
               (notice ? notice->second : 0.0f) <=
           flow.body_bottom + 0.01f;
}

void keep_part_notes(PageFlow &flow, PartNotes &part, std::uint64_t cluster_end, float last_bottom) {
    const float before = pageflow::notes_height(flow);
    for (auto &box : part.pending) {
        const bool cited = std::any_of(part.refs.begin(), part.refs.end(), [&](const auto &r) {
            return r.second == box.note && r.first < cluster_end;
        });
        if (cited) flow.notes.push_back(std::move(box));
    }
    part.pending.clear();
    const float after = pageflow::notes_height(flow);
    if (flow.balance_limit) {
        flow.bottom = flow.body_bottom - after;
        if (flow.balance_limit->first + 1 == flow.pages.size())
            flow.bottom = std::min(flow.bottom, flow.column_top + flow.balance_limit->second);
    } else {
        flow.bottom -= after - before;
    }
    // A line kept although its last note only fits in part: the note area
    // starts below the text, never over it, and the note is cut to fit.
    if (!flow.notes.empty() && !flow.continuous && last_bottom > flow.bottom + 0.01f)
        flow.bottom = std::min(std::max(std::max(content_bottom(flow), last_bottom), flow.bottom), flow.body_bottom);
}

float placed_top(const Placed &item) {
    if (const auto b = item.turned_bounds()) return (*b)[1];
    return pageflow::extent(item).first;
}

std::vector<Placed> clip_placed(std::vector<Placed> items, float limit) {
    const float L = limit + 0.5f;
    std::vector<Placed> out;
    bool first_lines = true;
    for (auto &item : items) {
        if (auto *l = std::get_if<Placed::Lines>(&item.v)) {
            const bool was_first = first_lines;
            first_lines = false;
            if (!l->layout || l->end <= l->first || l->end > l->layout->lines.size()) continue;
            const auto &lines = l->layout->lines;
            if (l->turn != 0) {
                // Lines running up the page start their widest line's width above y.
                const auto tb = item.turned_bounds();
                if ((tb ? (*tb)[1] : l->y) < L) out.push_back(std::move(item));
                continue;
            }
            const float top0 = lines[l->first].top;
            std::uint64_t end = l->first;
            while (end < l->end && l->y + (lines[end].top + lines[end].height - top0) <= L) ++end;
            if (end == l->first && was_first) end = l->first + 1;
            if (end == l->first) continue;
            l->end = end;
            out.push_back(std::move(item));
        } else if (auto *f = std::get_if<Placed::Fill>(&item.v)) {
            if (!(f->y < L)) continue;
            f->h = std::max(std::min(f->h, L - f->y), 0.0f);
            out.push_back(std::move(item));
        } else if (auto *r = std::get_if<Placed::Rule>(&item.v)) {
            if (!(std::min(r->from.second, r->to.second) < L)) continue;
            r->from.second = std::min(r->from.second, L), r->to.second = std::min(r->to.second, L);
            out.push_back(std::move(item));
        } else if (placed_top(item) < L) {
            out.push_back(std::move(item));
        }
    }
    return out;
}

std::pair<std::vector<Placed>, float> layout_note_separator(fields::FieldCtx &ctx, float width,
                                                            const scribola_doc::Blocks &blocks) {
    auto laid = flow_blocks(ctx, scribola_doc::StoryRef::part(4294967295u), blocks, {}, false, width, nullptr, 0,
                            AnchorArea{nullptr, 0, 0, 0, 2});
    std::vector<Placed> rules;
    using scribola_doc::para::InlineObject;
    for (const auto &item : laid.placed) {
        const auto *l = std::get_if<Placed::Lines>(&item.v);
        if (!l || l->turn != 0 || l->path.size() != 1 || l->path[0] >= blocks.size() || !l->layout) continue;
        const auto *p = std::get_if<scribola_doc::para::Paragraph>(&blocks[l->path[0]]->v);
        if (!p) continue;
        const auto &L = *l->layout;
        if (l->first >= L.lines.size()) continue;
        const float top0 = L.lines[l->first].top;
        for (auto i = l->first; i < l->end && i < L.lines.size(); ++i) {
            const auto &line = L.lines[i];
            for (auto c = line.first; c < line.end && c < L.clusters.size(); ++c) {
                const auto &cl = L.clusters[c];
                if (cl.kind != para::ClusterKind::Object || L.cluster_object(c) >= p->objects.size()) continue;
                const auto *o = p->objects[L.cluster_object(c)].as<InlineObject::Opaque>();
                if (!o || o->format != "docx" ||
                    (o->xml != "<w:r><w:continuationSeparator/></w:r>" && o->xml != "<w:r><w:separator/></w:r>"))
                    continue;
                const auto k = c - line.first;
                float a = 0, b = 0;
                // A reordered line keeps each item's own extent; otherwise
                // the next item's x is where this one ends.
                if (k < line.pieces.size()) a = line.pieces[k].x, b = a + line.pieces[k].width;
                else if (k + 1 < line.positions.size()) a = line.positions[k], b = line.positions[k + 1];
                const float y = l->y + (line.top - top0) + line.height / 2;
                rules.push_back({Placed::Rule{std::nullopt, 0.5f, 1, 0, {l->x + std::min(a, b), y},
                                              {l->x + std::max(a, b), y}}});
            }
        }
    }
    for (auto &r : rules) laid.placed.push_back(std::move(r));
    return {std::move(laid.placed), notes_fin(laid.height)};
}

} // namespace scribola_layout::notes
