// The layout driver and one layout pass: set-up, the section loop, the end of
// the flow and the post-passes.
#include "page_ops.hpp"
#include "../floats/floats_para.hpp"
#include "notes_lines.hpp"
#include "notes_numbers.hpp"
#include "../ahead.hpp"
#include "scribola_layout/balloons.hpp"
#include "scribola_layout/outline_view.hpp"
#include "scribola_layout/place.hpp"
#include "scribola_layout/styleref.hpp"
#include "scribola_layout/table.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <chrono>
#include <cmath>
#include <memory>
#include <set>

#include "scribola_doc/document.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_doc/section.hpp"
#include "scribola_layout/cache.hpp"
#include "scribola_layout/fields.hpp"

namespace scribola_layout {

namespace {

using namespace pageflow;
using scribola_doc::section::SectionProps;
using scribola_doc::section::SectionStart;

const scribola_doc::para::Paragraph *block_para(const scribola_doc::Document &doc, std::size_t b) {
    if (b >= doc.body.size()) return nullptr;
    return doc.body[b]->para();
}

// Page lengths made usable: non-finite values become 0.
SectionProps sane_section(const SectionProps &in) {
    SectionProps s = in;
    for (float *v : {&s.page_w, &s.page_h, &s.margin_top, &s.margin_bottom, &s.margin_left, &s.margin_right,
                     &s.header, &s.footer, &s.gutter, &s.columns.space})
        *v = finite_or(*v);
    for (auto &[w, after] : s.columns.widths) w = finite_or(w), after = finite_or(after);
    return s;
}

// The single page geometry of the views other than print.
SectionProps view_section(const SectionProps &first, const LayoutOptions &o) {
    SectionProps s = first;
    s.page_w = std::isfinite(o.view_width) ? std::clamp(o.view_width, 144.0f, 20000.0f) : 300.0f;
    s.margin_top = s.margin_left = s.margin_right = 18;
    s.gutter = 0;
    s.columns = {};
    s.columns.count = 1, s.columns.space = 36, s.columns.separator = false;
    s.valign = scribola_doc::section::SectionVAlign::Top;
    if (o.view_mode == ViewRead) {
        s.page_h = std::isfinite(o.view_height) ? std::clamp(o.view_height, 144.0f, 20000.0f) : 500.0f;
        s.margin_bottom = 18;
        s.page_borders.reset();
        s.line_numbers.reset();
    }
    return s;
}

// A section with turned text is laid out in a frame turned a quarter turn:
// page sizes swapped, margins and page borders moved round. `top` is the body
// top its default header leaves.
SectionProps turned_section(const SectionProps &in, float top) {
    SectionProps s = in;
    std::swap(s.page_w, s.page_h);
    s.gutter = 0;
    const bool up = in.text_direction == scribola_doc::props::TextDirection::Up;
    if (up) {
        s.margin_top = in.margin_left + in.gutter, s.margin_left = in.margin_bottom;
        s.margin_bottom = in.margin_right, s.margin_right = top;
    } else {
        s.margin_top = in.margin_right, s.margin_left = top;
        s.margin_bottom = in.margin_left + in.gutter, s.margin_right = in.margin_bottom;
    }
    if (s.page_borders) {
        const auto &b = in.page_borders->borders;
        auto &n = s.page_borders->borders;
        if (up) n.top = b.left, n.left = b.bottom, n.bottom = b.right, n.right = b.top;
        else n.top = b.right, n.left = b.top, n.bottom = b.left, n.right = b.bottom;
    }
    return s;
}

// The box of an item (left, top, right, bottom); lines by the span their
// lines may fill, so that body text a box stands over is not taken for the
// box's own.
std::array<float, 4> item_box(const Placed &item) {
    const auto [top, bottom] = extent(item);
    float left = 0, right = 0;
    if (const auto *l = std::get_if<Placed::Lines>(&item.v)) {
        left = right = l->x;
        if (l->layout && l->first < l->end && l->end <= l->layout->lines.size()) {
            left = std::numeric_limits<float>::max(), right = std::numeric_limits<float>::lowest();
            for (auto i = l->first; i < l->end; ++i)
                left = std::min(left, l->x + l->layout->lines[i].x_start),
                right = std::max(right, l->x + l->layout->lines[i].x_end);
        }
    } else if (const auto *r = std::get_if<Placed::Rule>(&item.v))
        left = std::min(r->from.first, r->to.first), right = std::max(r->from.first, r->to.first);
    else if (const auto *f = std::get_if<Placed::Fill>(&item.v)) left = f->x, right = f->x + f->w;
    else if (const auto *t = std::get_if<Placed::TableBox>(&item.v)) left = t->x, right = t->x + t->w;
    else if (const auto *o = std::get_if<Placed::Object>(&item.v)) left = o->x, right = o->x + o->w;
    return {left, top, right, bottom};
}

// Brings the pages of turned sections back into page coordinates. A text
// box turns with the page, but its content only follows it: it keeps its
// own orientation inside the box.
void turn_pages_back(std::vector<Page> &pages, const std::vector<SectionProps> &own) {
    struct Box {
        scribola_doc::StoryRef story;
        std::array<float, 4> was; // left, top, right, bottom before the turn
        float dx = 0, dy = 0;
    };
    for (auto &page : pages) {
        if (page.section >= own.size()) continue;
        const auto &s = own[page.section];
        if (s.text_direction == scribola_doc::props::TextDirection::Horizontal) continue;
        const float W = s.page_w, H = s.page_h;
        const bool up = s.text_direction == scribola_doc::props::TextDirection::Up;
        page.width = W, page.height = H;
        const Rect b = page.body;
        page.body = up ? Rect{b.y, H - b.x - b.width, b.height, b.width} : Rect{W - b.y - b.height, b.x, b.height, b.width};
        const auto turn = [&](Placed &item) {
            if (up) item.turn(2, 0, H);
            else item.turn(1, W, 0);
        };
        std::vector<Box> boxes;
        std::vector<std::uint8_t> turned(page.items.size(), 0);
        for (std::size_t i = 0; i < page.items.size(); ++i) {
            const auto *o = std::get_if<Placed::Object>(&page.items[i].v);
            if (!o || !o->text_box) continue;
            const float x = o->x, y = o->y;
            Box box{scribola_doc::StoryRef::part(o->story_id), {x, y, x + o->w, y + o->h}};
            turn(page.items[i]);
            box.dx = o->x - x, box.dy = o->y - y;
            boxes.push_back(box);
            turned[i] = 1;
        }
        for (std::size_t i = 0; i < page.items.size(); ++i) {
            if (turned[i]) continue;
            auto &item = page.items[i];
            // The box of the item's own story that holds it, else the
            // smallest that holds it, else one of its own story: lines of a
            // box's story follow it wherever they stand.
            const Box *in = nullptr;
            int in_rank = 3;
            float in_area = 0;
            const auto *l = std::get_if<Placed::Lines>(&item.v);
            const auto r = boxes.empty() ? std::array<float, 4>{} : item_box(item);
            for (const auto &bx : boxes) {
                const auto &w = bx.was;
                const bool holds =
                    r[0] >= w[0] - 0.5f && r[1] >= w[1] - 0.5f && r[2] <= w[2] + 0.5f && r[3] <= w[3] + 0.5f;
                const bool mine = l && l->story == bx.story;
                const int rank = holds && mine ? 0 : holds ? 1 : mine ? 2 : 3;
                const float area = (w[2] - w[0]) * (w[3] - w[1]);
                if (rank < in_rank || (rank < 3 && rank == in_rank && area < in_area))
                    in = &bx, in_rank = rank, in_area = area;
            }
            if (in) item.offset(in->dx, in->dy);
            else turn(item);
        }
    }
}

} // namespace

void merge_float_map(FloatMap &into, const FloatMap &found) {
    for (const auto &[page, list] : found) {
        auto &mine = into[page];
        for (const auto &entry : list) {
            const std::size_t k1 = std::get<0>(entry), k2 = std::get<1>(entry);
            const FloatInfo &nw = std::get<2>(entry);
            auto it = std::find_if(mine.begin(), mine.end(),
                                   [&](const auto &e) { return std::get<0>(e) == k1 && std::get<1>(e) == k2; });
            if (it == mine.end()) {
                mine.emplace_back(k1, k2, nw);
                continue;
            }
            auto &old = std::get<2>(*it);
            if (wrap_covers(old, nw)) continue;
            const float x = std::min(old.x, nw.x), y = std::min(old.y, nw.y);
            const float r = std::max(old.x + old.w, nw.x + nw.w), b = std::max(old.y + old.h, nw.y + nw.h);
            FloatInfo u = nw;
            u.x = finite_or(x), u.y = finite_or(y);
            u.w = std::max(finite_or(r - x), 0.0f), u.h = std::max(finite_or(b - y), 0.0f);
            u.contour.reset();
            u.no_beside = old.side != nw.side ? 1 : std::max(old.no_beside, nw.no_beside);
            old = u;
        }
        std::sort(mine.begin(), mine.end(), [](const auto &a, const auto &b) {
            return std::pair(std::get<0>(a), std::get<1>(a)) < std::pair(std::get<0>(b), std::get<1>(b));
        });
    }
}

namespace {

// Whether a paragraph shows nothing: no text but its objects, all markers.
bool shows_nothing(const scribola_doc::Paragraph &p) {
    for (std::size_t at = 0; at < p.text.size(); at += scribola_doc::para::OBJ.size())
        if (p.text.compare(at, scribola_doc::para::OBJ.size(), scribola_doc::para::OBJ) != 0) return false;
    return markers_only(p);
}

// The blocks that take no room: the paragraph showing nothing that ends the
// section before a continuous one (a bookmark a writer set there made it a
// line the office suite does not give it), and empty paragraphs with a
// hidden mark.
std::vector<std::size_t> skip_list(const scribola_doc::Document &doc,
                                   const std::vector<std::pair<std::size_t, const SectionProps *>> &secs,
                                   bool show_hidden) {
    std::vector<std::size_t> out;
    for (std::size_t s = 1; s < secs.size(); ++s)
        if (secs[s].second->start == SectionStart::Continuous)
            if (const auto *p = block_para(doc, secs[s - 1].first); p && shows_nothing(*p)) out.push_back(secs[s - 1].first);
    if (!show_hidden)
        for (std::size_t b = 0; b < doc.body.size(); ++b)
            if (const auto *p = block_para(doc, b); p && p->text.empty() && p->objects.empty()) {
                const auto mark = doc.styles->resolve_char_in(p->props.style, nullptr, p->mark);
                if (mark.hidden) out.push_back(b);
            }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// The section holding a top-level block.
std::size_t section_of(const PassCtx &pass, std::size_t block) {
    for (std::size_t s = 0; s < pass.sections.size(); ++s)
        if (pass.sections[s].first >= block) return s;
    return pass.sections.empty() ? 0 : pass.sections.size() - 1;
}

// A finished page's items keep no spare room: the doubling of a growing list
// would otherwise leave up to half of every page's room unused until the end
// of the pass.
void trim_items(Page &page) {
    if (page.items.capacity() > page.items.size()) page.items.shrink_to_fit();
}

void run_sections(PassCtx &pass, PageFlow &flow) {
    const auto &doc = *pass.doc;
    const std::size_t nblocks = doc.body.size();
    std::size_t first_block = 0;
    std::size_t trimmed = 0; // pages before this one are trimmed
    for (std::size_t s = 0; s < pass.sections.size(); ++s) {
        const auto &E = pass.sections[s].second;
        const std::size_t last = std::min(pass.sections[s].first, nblocks ? nblocks - 1 : 0);
        flow.section_props = &E;
        flow.section_index = s;
        pass.fields.grid = para::Grid::of(doc, E);
        // Footnotes beneath the text by the section's setting, else the document's.
        flow.notes_beneath = E.footnote_pr.pos.value_or(doc.settings->footnote_pr.pos.value_or(
                                 scribola_doc::section::NotePosition::PageBottom)) == scribola_doc::section::NotePosition::BeneathText;
        flow.valign = std::uint8_t(E.valign);
        // The note separators at the section's text width; the continuous
        // views have no note area.
        flow.separators = {};
        if (!pass.continuous) {
            const auto &seps = *doc.footnote_separators;
            const float width = std::max(finite_or(E.page_w) - finite_or(E.margin_left) - finite_or(E.margin_right) -
                                             finite_or(E.gutter),
                                         18.0f);
            const std::optional<scribola_doc::Blocks> *stories[3] = {&seps.separator, &seps.continuation_separator,
                                                                     &seps.continuation_notice};
            for (std::size_t k = 0; k < 3; ++k)
                if (*stories[k]) flow.separators[k] = notes::layout_note_separator(pass.fields, width, **stories[k]);
        }
        // Numbering that restarts with each section counts from its first line,
        // whether the section opens a page or continues on the current one.
        if (E.line_numbers && E.line_numbers->restart == scribola_doc::section::LineNumberRestart::Section)
            flow.line_number = 0;
        pass.fields.page.section = std::uint32_t(std::min<std::size_t>(s + 1, UINT32_MAX));
        pass.fields.page.section_pages = s < pass.counts.sections.size() ? pass.counts.sections[s] : 1;
        const auto extents = section_extents(pass, s);
        const float top_first = extents.top_first, top_other = extents.top_other;
        const float foot_first = extents.foot_first, foot_other = extents.foot_other;
        if (pass.continuous) {
            flow.footer_height = foot_other;
            flow.next_breaks = false;
            flow.column_break_page.reset();
        } else {
            const auto S = E.start;
            const std::size_t N = flow.pages.size();
            if (S == SectionStart::Continuous && N > 0) {
                const float y = std::max(flow.y, flow.max_y);
                column_rules(flow, y);
                // Notes the text above the columns brought stand across the
                // page's foot, and those of the columns with them.
                if (!flow.notes.empty()) flow.page_wide_notes = true;
                flow.columns = E.column_boxes();
                flow.column = 0;
                flow.y = flow.column_top = flow.max_y = y;
                flow.rule_section = &E;
            } else {
                if (flow.at_page_top && flow.y <= flow.column_top + 0.01f && flow.notes.empty() && N >= 2 &&
                    flow.pages.back().items.size() <= flow.first_item) {
                    flow.pages.pop_back();
                    flow.page_item_base.pop_back();
                    if (flow.page_number > 0) --flow.page_number;
                    flow.at_page_top = false;
                    flow.first_item = flow.pages.back().items.size();
                    // The page now last drew its rules between the columns
                    // when the dropped page opened.
                    flow.rule_section = nullptr;
                }
                // Counted once an empty page is dropped: the next page's side
                // comes from the pages that stay.
                const std::size_t n = flow.pages.size();
                const bool even = S == SectionStart::EvenPage, odd = S == SectionStart::OddPage;
                std::optional<std::uint32_t> R = E.page_num_start;
                if ((even || odd) && R && (*R % 2 == 1) != odd && *R < UINT32_MAX) ++*R;
                bool blank = false;
                if (s > 0 && n > 0) {
                    if (S == SectionStart::NextPage) {
                        blank = doc.settings->even_odd_headers && R && (*R % 2) == (n % 2);
                    } else if (even || odd) {
                        const std::uint64_t next = std::uint64_t(flow.page_number) + 1;
                        const bool wrong = odd ? next % 2 == 0 : next % 2 == 1;
                        blank = wrong && (!R || doc.settings->even_odd_headers || pass.mirror);
                    }
                }
                if (blank) {
                    const auto &P = pass.sections[s - 1].second;
                    flow.section_props = &P, flow.section_index = s - 1;
                    const auto before = section_extents(pass, s - 1);
                    flow.footer_height = before.foot_other;
                    new_page(flow, first_block, before.top_other);
                    flow.section_props = &E, flow.section_index = s;
                }
                if (R) flow.restart_number = R;
                flow.footer_height = foot_first;
                flow.page_margin_bottom = extents.bottom_first;
                new_page(flow, first_block, top_first);
                flow.footer_height = foot_other;
                flow.page_margin_bottom.reset();
            }
            flow.next_breaks =
                s + 1 < pass.sections.size() && pass.sections[s + 1].second.start != SectionStart::Continuous;
        }
        // Columns before a continuous section are balanced on their last page.
        std::optional<Checkpoint> section_cp;
        if (!pass.continuous && flow.columns.size() >= 2 && flow.valign == 0 && s + 1 < pass.sections.size() &&
            pass.sections[s + 1].second.start == SectionStart::Continuous)
            section_cp = take_checkpoint(pass, flow, first_block);
        for (std::size_t b = first_block; b <= last && b < nblocks; ++b) {
            std::optional<Checkpoint> block_cp;
            if (section_cp) block_cp = take_checkpoint(pass, flow, b);
            const std::size_t pages_before = flow.pages.size();
            const std::size_t count = flow.pages.empty() ? 0 : flow.pages.back().items.size();
            const std::size_t base = flow.page_item_base.empty() ? 0 : flow.page_item_base.back();
            flow.para_starts.push_back(count > base ? count - base : 0);
            const bool outline = pass.view == ViewOutline;
            if (const auto *p = block_para(doc, b)) {
                if (outline) place_outline_para(pass, flow, *p, b, top_other);
                else flow_paragraph(pass, flow, *p, b, top_other);
            } else if (const auto *t = std::get_if<scribola_doc::Table>(&doc.body[b]->v)) {
                if (!outline || b >= pass.outline_hidden.size() || !pass.outline_hidden[b])
                    place_table(pass, flow, *t, b, top_other);
            }
            // Balancing only ever flows again the part on the last page.
            if (block_cp && flow.pages.size() != pages_before) section_cp = std::move(block_cp);
            // Between blocks nothing holds on to items of the pages before
            // the last one.
            for (trimmed = std::min(trimmed, flow.pages.size()); trimmed + 1 < flow.pages.size(); ++trimmed)
                trim_items(flow.pages[trimmed]);
        }
        if (section_cp) balance_columns(pass, flow, *section_cp, std::min(last + 1, nblocks), top_other);
        first_block = last + 1;
        // Endnotes placed at the end of their section: those of this
        // section and of earlier ones still waiting.
        const auto pos = E.endnote_pr.pos ? E.endnote_pr.pos : doc.settings->endnote_pr.pos;
        if (pos == scribola_doc::section::NotePosition::SectEnd && !flow.pages.empty()) {
            std::vector<std::uint32_t> ids;
            std::size_t k = 0;
            while (k < pass.endnotes.size() && pass.endnotes[k].second <= s) ids.push_back(pass.endnotes[k++].first);
            pass.endnotes.erase(pass.endnotes.begin(), pass.endnotes.begin() + std::ptrdiff_t(k));
            place_endnotes(pass, flow, ids, last);
        }
    }
    if (flow.pages.empty()) {
        const auto *E = flow.section_props;
        new_page(flow, 0, E ? finite_or(E->margin_top) : 72.0f);
    }
    {
        std::vector<std::uint32_t> ids;
        for (const auto &e : pass.endnotes) ids.push_back(e.first);
        pass.endnotes.clear();
        // A format that sets a document's endnotes apart (OpenDocument's
        // endnote pages) starts them on a page of their own.
        if (!ids.empty() && doc.settings->endnotes_own_page && !pass.continuous &&
            (flow.y > flow.column_top + 0.01f || flow.column > 0))
            new_page(flow, nblocks ? nblocks - 1 : 0, flow.pages.back().body.y);
        place_endnotes(pass, flow, ids, nblocks ? nblocks - 1 : 0);
    }
    align_page(flow);
    notes_and_rules(flow);
    flow.page_finished = true;
    for (int k = 0; k < 10000 && !flow.carried_notes.empty(); ++k) {
        new_page(flow, nblocks ? nblocks - 1 : 0, flow.column_top);
        notes_and_rules(flow);
        flow.page_finished = true;
    }
    flow.carried_notes.clear();
}

} // namespace

namespace {

// The body path an item of a page places content of: its lines, a cell of
// one of its tables or one of its pictures, drawings and object boxes; none
// for rules, fills and the content of other stories. A note area, a text box
// or a balloon carries its own story's paths, whose first index names no
// body block, so its records cannot say which section a page shows.
const Path *body_path(const Placed &item) {
    const Path *path = nullptr;
    bool body = false;
    if (const auto *l = std::get_if<Placed::Lines>(&item.v)) {
        path = &l->path;
        body = l->story.is_body;
    } else if (const auto *o = std::get_if<Placed::Object>(&item.v)) {
        path = &o->path;
        body = o->story.is_body;
    } else if (const auto *t = std::get_if<Placed::TableBox>(&item.v)) {
        path = &t->path;
        body = t->story.is_body;
    }
    return body && path && !path->empty() ? path : nullptr;
}

} // namespace

PageCounts pageflow::count_pages(const PassCtx &pass, const std::vector<Page> &pages) {
    PageCounts c;
    c.sections.assign(pass.sections.size(), 0);
    for (const auto &page : pages) {
        std::set<std::size_t> seen;
        for (const auto &item : page.items)
            if (const Path *path = body_path(item)) seen.insert(section_of(pass, path->front()));
        for (auto s : seen)
            if (s < c.sections.size() && c.sections[s] < UINT32_MAX) ++c.sections[s];
    }
    for (auto &v : c.sections) v = std::max<std::uint32_t>(v, 1);
    c.total = std::uint32_t(std::clamp<std::size_t>(pages.size(), 1, UINT32_MAX));
    return c;
}

namespace {

// Even pages of mirrored margins: the body and its items move by the
// difference of the side margins.
// Pages stand in their sections' own coordinates by now (turned pages are
// turned back), so the move comes from the sections as the document has them.
void mirror_pages(const std::vector<SectionProps> &own, std::vector<Page> &pages) {
    for (auto &page : pages) {
        if (page.number % 2 != 0 || page.section >= own.size()) continue;
        const auto &s = own[page.section];
        const float d = s.margin_right - s.margin_left - s.gutter;
        if (!std::isfinite(d) || std::fabs(d) < 0.001f) continue;
        const std::size_t deco = decorations(s).size();
        move_items(page.items, std::min(deco, page.items.size()), d, 0);
        move_items(page.header, 0, d, 0);
        move_items(page.footer, 0, d, 0);
        page.body.x += d;
    }
}

} // namespace

namespace {

// The pass context before the section loop: view flags, the field context,
// the sections as the pass lays them out (`own` gets the print view's sections
// as the document has them) and, when asked for, the blocks that take no room.
void start_pass(PassCtx &pass, const scribola_doc::Document &doc, LayoutCache &cache, const LayoutOptions &o,
                const PageCounts &page_counts, std::vector<SectionProps> &own, bool with_skip = true) {
    pass.doc = &doc;
    pass.options = &o;
    pass.counts = page_counts;

    pass.hide_deleted = o.no_markup || o.hide_deleted || o.revision_balloons;
    pass.hide_moved = o.no_markup || o.revision_balloons || o.hide_moved_from;
    pass.view = o.view_mode <= ViewOutline ? o.view_mode : std::uint8_t(ViewPrint);
    pass.continuous = pass.view == ViewWeb || pass.view == ViewDraft || pass.view == ViewOutline;
    pass.non_print = pass.view != ViewPrint;
    pass.mirror = doc.settings->mirror_margins && pass.view == ViewPrint;

    auto &f = pass.fields;
    // The document outlives the pass; the context only borrows it.
    f.document = std::shared_ptr<const scribola_doc::Document>(std::shared_ptr<const scribola_doc::Document>(), &doc);
    f.cache = &cache;
    // Built before the helpers that lay paragraphs out ahead share the context.
    {
        auto chains = std::make_shared<floats::TextBoxChainIndex>();
        floats::text_box_chain_index(*chains, doc);
        f.chain_index = std::move(chains);
    }
    // Headers and footers showing STYLEREF read one index shared by all pages
    // and passes; documents without them pay nothing.
    if (styleref::headers_use_styleref(doc)) {
        f.style_index = cache.style_index(doc);
        f.has_style_index = f.style_index != nullptr;
    }
    if (o.typing_word)
        f.view.typing_word = std::pair(std::get<0>(*o.typing_word),
                                       std::pair<std::uint64_t, std::uint64_t>(std::get<1>(*o.typing_word),
                                                                               std::get<2>(*o.typing_word)));
    if (pass.view == ViewRead && o.read_param)
        f.view.line_spacing = o.read_param, f.view.line_spacing_mode = 3;
    f.view.proofing = o.check_spelling;
    f.view.proofing_mode = o.mark_grammar ? 1 : 0;
    f.view.proofing_options = {std::uint8_t(o.ignore_uppercase), std::uint8_t(o.ignore_numbers),
                               std::uint8_t(o.ignore_internet)};
    f.view.show_hidden = o.show_hidden;
    f.view.field_codes = o.field_codes;
    f.view.numerals = resolve_numeral_mode(o.numeral_mode, std::nullopt);
    f.hide_deletions = pass.hide_deleted, f.hide_moves = pass.hide_moved;
    f.part_hide_deletions = o.no_markup || o.hide_deleted;
    f.part_hide_moves = o.no_markup || o.hide_moved_from;
    // Body paragraphs note page-count fields; headers and footers, measured
    // later, do not.
    f.record_page_count = 1;
    f.title = std::make_shared<const std::string>(doc.core->title);
    f.author = std::make_shared<const std::string>(doc.core->creator);
    if (o.file_name) f.file_name = o.file_name;
    if (o.file_path) f.file_path = o.file_path;
    f.page = {1, page_counts.total, page_counts.sections.empty() ? 1 : page_counts.sections.front(), 1, 0, 0};

    const auto secs = doc.sections();
    if (with_skip) pass.skip = skip_list(doc, secs, o.show_hidden);
    if (pass.view == ViewOutline) {
        pass.outline_levels = outline::levels(doc);
        outline::OutlineView view;
        view.level = o.outline_level;
        if (o.outline_state != 2) {
            view.collapsed.emplace();
            for (auto c : o.collapsed) view.collapsed->insert(std::uint32_t(std::min<std::uint64_t>(c, UINT32_MAX)));
        }
        pass.outline_hidden = outline::hidden(pass.outline_levels, view);
    }
    if (pass.non_print) {
        const auto view = view_section(sane_section(*secs.front().second), o);
        for (const auto &[last, props] : secs) pass.sections.emplace_back(last, view);
    } else {
        for (const auto &[last, props] : secs) {
            own.push_back(sane_section(*props));
            const auto &E = own.back();
            pass.sections.emplace_back(last, E.text_direction == scribola_doc::props::TextDirection::Horizontal
                                                 ? E
                                                 : turned_section(E, default_header_bottom(pass, own, own.size() - 1)));
        }
    }
}

} // namespace

PassOutcome layout_pass(const scribola_doc::Document &doc, LayoutCache &cache, const LayoutOptions &o,
                        const NotePages &note_pages, const PageCounts &page_counts, bool may_restart_counts,
                        const FloatMap &floats, bool may_move_floats) {
    PassCtx pass;
    cache.pass_start(doc, o);
    std::vector<SectionProps> own; // the print view's sections as the document has them
    start_pass(pass, doc, cache, o, page_counts, own);
    auto &f = pass.fields;
    f.note_numbers = fields::number_notes(doc, note_pages, pass.hide_deleted, pass.hide_moved);
    f.notes = fields::notes_fingerprint(*f.note_numbers);
    {
        std::vector<std::tuple<std::uint32_t, std::uint32_t, std::size_t>> order;
        for (const auto &[id, n] : *f.note_numbers)
            if (const auto it = doc.parts.find(id); it != doc.parts.end() && it->second.kind == scribola_doc::PartKind::Endnote)
                order.emplace_back(n.ordinal, id, n.section);
        std::sort(order.begin(), order.end());
        for (const auto &[ordinal, id, section] : order) pass.endnotes.emplace_back(id, section);
    }
    // Helpers lay body paragraphs out ahead while the loop below places them;
    // they stop when the pass returns.
    const auto ahead = lay_out_ahead(pass, cache);

    PageFlow flow;
    flow.continuous = pass.continuous;
    flow.floats_final = pass.view == ViewPrint && !may_move_floats;
    flow.prev_floats = &floats;
    flow.section_props = &pass.sections.front().second;
    run_sections(pass, flow);

    DocLayout out;
    out.pages = std::move(flow.pages);
    turn_pages_back(out.pages, own);
    if (pass.continuous && !out.pages.empty()) {
        float bottom = 0;
        for (const auto &item : out.pages.front().items)
            if (std::holds_alternative<Placed::Lines>(item.v)) bottom = std::max(bottom, extent(item).second);
        out.pages.front().height = 36 + bottom;
    }
    if (pass.view == ViewPrint && may_move_floats && !pass.placed_floats.empty()) {
        FloatMap found;
        for (const auto &[k1, k2, page, info] : pass.placed_floats) found[page].emplace_back(k1, k2, info);
        for (auto &[page, list] : found) {
            std::sort(list.begin(), list.end(), [](const auto &a, const auto &b) {
                return std::pair(std::get<0>(a), std::get<1>(a)) < std::pair(std::get<0>(b), std::get<1>(b));
            });
            const auto old = floats.find(page);
            for (const auto &entry : list) {
                const std::size_t k1 = std::get<0>(entry), k2 = std::get<1>(entry);
                const FloatInfo &info = std::get<2>(entry);
                const bool known = old != floats.end() && std::any_of(old->second.begin(), old->second.end(), [&](const auto &e) {
                                       return std::get<0>(e) == k1 && std::get<1>(e) == k2 && wrap_covers(std::get<2>(e), info);
                                   });
                if (!known) return FloatsMoved{std::move(found)};
            }
        }
    }
    if (pass.view == ViewPrint) {
        auto counts = count_pages(pass, out.pages);
        if (may_restart_counts && f.uses_page_count && counts != page_counts) return PassRecount{std::move(counts)};
        f.record_page_count = 0;
        pass.counts = std::move(counts);
        // Headers, footers and balloons laid out from here on show the pages
        // of the body's bookmarks.
        if (parts_use_pageref(doc)) {
            f.marks = std::make_shared<std::map<std::string, std::pair<std::uint32_t, scribola_doc::NumFormat>>>(
                bookmark_pages(pass, out.pages));
            f.page.marks = f.marks_key();
        }
        lay_out_headers(pass, out.pages, own);
        if (pass.mirror) mirror_pages(own, out.pages);
    }
    // Floating objects stack across the whole page (and across its header
    // and its footer), not in the order the paragraphs placed them: an object
    // behind the text must be drawn before it, and the document's z-order,
    // not the order of the anchoring paragraphs, decides which covers which.
    for (auto &page : out.pages) {
        floats::stack_objects(doc, page.items);
        floats::stack_objects(doc, page.header);
        floats::stack_objects(doc, page.footer);
    }
    cache.pass_end();
    if (o.line_index) index_lines(out);
    // The balloon cards come last, once everything else on the pages is final.
    if (o.balloons && (pass.view == ViewPrint || pass.view == ViewRead)) balloons::add(f, out);
    out.placements = pass.placements > pass.balance_discount ? pass.placements - pass.balance_discount : 0;
    return PassDone{std::move(out)};
}

DocLayout run_passes(const scribola_doc::Document &doc, bool multi, const PassFn &run) {
    const auto secs = doc.sections();
    PageCounts counts;
    counts.sections.assign(secs.size(), 1);
    counts.total = 1;
    NotePages notes;
    FloatMap floats;
    int p = 1, r = 0, fl = 0;
    const int limit = multi ? 3 : 1;
    for (;;) {
        auto outcome = run(notes, counts, r < 3, floats, fl < 3);
        if (auto *c = std::get_if<PassRecount>(&outcome)) {
            counts = std::move(c->counts);
            if (r < 3) ++r;
            continue;
        }
        if (auto *m = std::get_if<FloatsMoved>(&outcome)) {
            merge_float_map(floats, m->floats);
            if (fl < 3) ++fl;
            continue;
        }
        auto &done = std::get<PassDone>(outcome).layout;
        if (!multi || p >= limit) return std::move(done);
        NotePages found;
        // A footnote's first page is where its lines or a cell of its table
        // first stand.
        for (std::size_t pi = 0; pi < done.pages.size(); ++pi)
            for (const auto &item : done.pages[pi].items) {
                const scribola_doc::StoryRef *story = nullptr;
                if (const auto *l = std::get_if<Placed::Lines>(&item.v))
                    story = &l->story;
                else if (const auto *t = std::get_if<Placed::TableBox>(&item.v))
                    story = &t->story;
                if (!story || story->is_body) continue;
                auto part = doc.parts.find(story->id);
                if (part != doc.parts.end() && part->second.kind == scribola_doc::PartKind::Footnote)
                    found.emplace(story->id, pi);
            }
        if (found == notes) return std::move(done);
        notes = std::move(found);
        ++p;
    }
}

void index_lines(DocLayout &layout) {
    std::size_t parts = 0;
    for (const auto &page : layout.pages)
        for (const auto &item : page.items) parts += std::holds_alternative<Placed::Lines>(item.v) ? 1 : 0;
    layout.lines.reserve(parts);
    for (std::size_t pi = 0; pi < layout.pages.size(); ++pi)
        for (std::size_t ii = 0; ii < layout.pages[pi].items.size(); ++ii)
            if (const auto *l = std::get_if<Placed::Lines>(&layout.pages[pi].items[ii].v))
                layout.lines[LineKey{l->story, l->path}].emplace_back(pi, ii);
}

DocLayout layout(const scribola_doc::Document &doc, LayoutCache &cache, const LayoutOptions &o) {
    const auto start = std::chrono::steady_clock::now();
    // Footnotes that restart on every page need the pages of a pass before:
    // a section's own rule, else the document's.
    using scribola_doc::section::NoteRestart;
    bool multi = false;
    if (o.view_mode == ViewPrint)
        for (const auto &[last, props] : doc.sections())
            multi = multi || props->footnote_pr.num_restart.value_or(doc.settings->footnote_pr.num_restart.value_or(
                                 NoteRestart::Continuous)) == NoteRestart::EachPage;
    auto result = run_passes(doc, multi, [&](const NotePages &notes, const PageCounts &counts, bool may_count,
                                             const FloatMap &floats, bool may_move) {
        return layout_pass(doc, cache, o, notes, counts, may_count, floats, may_move);
    });
    // The pass must not have left an empty result behind.
    if (result.pages.empty()) result.pages.emplace_back();
    // The pages live as long as the view shows them: no spare room kept.
    for (auto &page : result.pages)
        for (auto *items : {&page.items, &page.header, &page.footer})
            if (items->capacity() > items->size() + items->size() / 8) items->shrink_to_fit();
    const auto end = std::chrono::steady_clock::now();
    result.elapsed_ms = std::chrono::duration<double, std::milli>(end - start).count();
    return result;
}

} // namespace scribola_layout
