// Placing a body paragraph into the page flow: the space above it, page
// breaks before it, keeping it whole or with the next paragraph, fitting its
// lines into what is left of the column, widow and orphan control, explicit
// page and column breaks, and the parts it leaves on every column and page.
#include "scribola_layout/cache.hpp"
#include "scribola_layout/fields.hpp"
#include "scribola_layout/flow.hpp"
#include "scribola_layout/place.hpp"
#include "../ahead.hpp"
#include "../floats/floats_para.hpp"
#include "../page/notes_lines.hpp"
#include "../page/page_ops.hpp"

#include "scribola_doc/document.hpp"
#include "scribola_doc/object_helpers.hpp"
#include "scribola_doc/para.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace scribola_layout {

namespace {

using scribola_doc::para::Paragraph;
using LayoutRef = std::shared_ptr<const para::ParaLayout>;
using LineRule = scribola_doc::props::LineSpacing::Rule;

constexpr float eps = 0.01f;
constexpr int relayout_bound = 64;

float fin(float v, float d = 0) { return std::isfinite(v) ? v : d; }

const Paragraph *body_para(const scribola_doc::Document &doc, std::size_t k) {
    if (k >= doc.body.size()) return nullptr;
    return std::get_if<Paragraph>(&doc.body[k]->v);
}

bool body_table(const scribola_doc::Document &doc, std::size_t k) {
    return k < doc.body.size() && std::holds_alternative<scribola_doc::Table>(doc.body[k]->v);
}

// Whether a body block is a paragraph whose formatting has borders, resolved
// once per block and pass: most paragraphs have none, and then no group.
bool bordered(PassCtx &pass, const scribola_doc::Document &doc, std::size_t k) {
    if (k >= doc.body.size()) return false;
    if (pass.bordered.size() != doc.body.size()) pass.bordered.assign(doc.body.size(), -1);
    auto &known = pass.bordered[k];
    if (known < 0) {
        const Paragraph *p = body_para(doc, k);
        if (!p) {
            known = 0;
        } else if (auto *cache = pass.fields.cache) {
            known = cache->traits(doc, *p).borders ? 1 : 0;
        } else {
            known = doc.styles->resolve_para_in(p->props).borders ? 1 : 0;
        }
    }
    return known == 1;
}

bool same_group(PassCtx &pass, const scribola_doc::Document &doc, std::size_t a, std::size_t b) {
    return bordered(pass, doc, a) && bordered(pass, doc, b) &&
           same_border_group(doc, doc.body, doc.body.size(), a, 1, b, nullptr);
}

// The current column's x on the page and its width.
std::pair<float, float> column_of(const PageFlow &flow) {
    const auto *s = flow.section_props;
    const float left = s ? fin(s->margin_left) + fin(s->gutter) : 0.0f;
    if (flow.column < flow.columns.size())
        return {left + fin(flow.columns[flow.column].first),
                std::max(fin(flow.columns[flow.column].second, 18.0f), 18.0f)};
    const float w = s ? fin(s->page_w) - fin(s->margin_left) - fin(s->margin_right) - fin(s->gutter) : 468.0f;
    return {left, std::max(fin(w, 18.0f), 18.0f)};
}

// Whether the flow's column starts at the top of the page's body: a
// continuous section's columns start lower, where the text above them ends.
bool column_at_page_top(const PageFlow &flow) {
    return !flow.pages.empty() && flow.column_top <= flow.pages.back().body.y + eps;
}

// A line is forced into a column only when the column is empty: at its top,
// and that top is the page's body top (a continuous section's columns start
// lower, below text that may fill the page).
bool in_empty_column(const PageFlow &flow, float y) {
    return y <= flow.column_top + eps && column_at_page_top(flow);
}
bool in_empty_column(const PageFlow &flow) { return in_empty_column(flow, flow.y); }

// To the next column, or a new page after the last one.
void move_on(PageFlow &flow, std::size_t block, float body_top) {
    flow.max_y = std::max(flow.max_y, flow.y);
    if (flow.column + 1 < flow.columns.size()) {
        pageflow::enter_next_column(flow);
    } else {
        new_page(flow, block, body_top);
    }
}


bool is_field(const Paragraph &p, std::size_t i, std::string_view name) {
    const auto *f = p.objects[i].as<scribola_doc::para::InlineObject::Field>();
    return f && fields::field_name(f->instr) == name;
}

bool has_page_field(const Paragraph &p) {
    for (std::size_t i = 0; i < p.objects.size(); ++i)
        if (is_field(p, i, "PAGE")) return true;
    return false;
}

std::string_view line_text(const Paragraph &p, const para::Line &l) {
    const std::size_t a = std::min<std::size_t>(l.start_offset, p.text.size());
    const std::size_t b = std::clamp<std::size_t>(l.end_offset, a, p.text.size());
    return std::string_view(p.text).substr(a, b - a);
}

// A line of nothing but page and column break characters.
bool only_breaks(std::string_view t, bool page_only) {
    if (t.empty()) return false;
    for (char c : t)
        if (!(c == '\f' || (!page_only && c == '\x0E'))) return false;
    return true;
}

// A line that is empty or holds only markers (field, control, bookmark,
// comment and permission starts and ends) at U+FFFC.
bool only_markers(const Paragraph &p, const para::Line &l) {
    using IO = scribola_doc::para::InlineObject;
    const auto t = line_text(p, l);
    std::size_t at = std::min<std::size_t>(l.start_offset, p.text.size());
    std::size_t i = 0;
    while (i < t.size()) {
        if (t.compare(i, 3, "\xEF\xBF\xBC") != 0) return false;
        // The object's index is the number of U+FFFC before it.
        std::size_t index = 0;
        for (std::size_t k = 0; k < at + i; ++k)
            if (p.text.compare(k, 3, "\xEF\xBF\xBC") == 0) ++index;
        if (index >= p.objects.size()) return false;
        const auto &o = p.objects[index];
        if (!(o.is<IO::FieldStart>() || o.is<IO::FieldEnd>() || o.is<IO::ControlStart>() || o.is<IO::ControlEnd>() ||
              o.is<IO::BookmarkStart>() || o.is<IO::BookmarkEnd>() || o.is<IO::CommentStart>() ||
              o.is<IO::CommentEnd>() || o.is<IO::PermStart>() || o.is<IO::PermEnd>()))
            return false;
        i += 3;
    }
    return true;
}

// Whether body block k ends a section after which the next one starts a new
// page: a paragraph there that keeps with the next has its next on another
// page whatever it does, so the chain it is in ends with it, and it is kept
// whole, as close to that page as it can stand.
bool ends_before_new_page(const PassCtx &pass, std::size_t k) {
    const auto &secs = pass.sections;
    const auto it = std::lower_bound(secs.begin(), secs.end(), k,
                                     [](const auto &sec, std::size_t b) { return sec.first < b; });
    return it != secs.end() && it->first == k && it + 1 != secs.end() &&
           (it + 1)->second.start != scribola_doc::section::SectionStart::Continuous;
}

// The body of `spaces_meet`, which the page's paragraphs take inline: it
// runs for each of them.
[[gnu::always_inline]] inline std::pair<float, float> meet_spaces(const SpacedPara &prev,
                                                                 const para::ResolvedPara &pr, bool labelled,
                                                                 bool sum_spacing, bool same_style) {
    float sp = fin(pr.space_before), a = prev.after;
    if (same_style && prev.style == pr.style) {
        if (prev.contextual) sp = std::max(sp - a, 0.0f), a = 0;
        if (pr.contextual_spacing) sp = 0;
    }
    if (prev.listed && labelled) {
        if (prev.after_auto) a = 0;
        if (pr.space_before_auto) sp = 0;
    }
    if (sp > 0 && a > 0 && !sum_spacing) sp = std::max(sp - a, 0.0f);
    return {a, sp};
}

} // namespace

std::pair<float, float> spaces_meet(const SpacedPara &prev, const para::ResolvedPara &pr, bool labelled,
                                    bool sum_spacing, bool same_style) {
    return meet_spaces(prev, pr, labelled, sum_spacing, same_style);
}

float keep_chain_height(PassCtx &pass, std::size_t k, float budget, scribola_doc::numbering::Counters counters,
                        float width, const SpacedPara *head) {
    if (!pass.doc) return 0;
    const auto &doc = *pass.doc;
    auto &ctx = pass.fields;
    const bool sum_spacing = doc.settings->sum_paragraph_spacing;
    float sum = 0;
    // The paragraph above the one measured, once the chain has one.
    SpacedPara prev;
    LayoutRef prev_layout; // holds the style `prev` reads
    if (head) prev = *head;
    bool has_prev = head != nullptr;
    // Where the chain ends before a paragraph, the space after above stands whole.
    const auto ended = [&] { return sum + (has_prev ? prev.after : 0.0f); };
    // The chain is followed only as far as it matters: once it is taller than
    // the budget, its further paragraphs change nothing.
    for (std::size_t n = k + 1;; k = n++) {
        if (n >= doc.body.size()) return ended();
        if (body_table(doc, n)) return ended() + 24;
        const Paragraph *p = body_para(doc, n);
        if (!p) return ended();
        // Laid out on its own, past the cache: the look-ahead leaves the cache
        // as the placement finds it, and the equation numbering where it was.
        const auto label = next_list_label(doc, counters, *p);
        const auto eq = ctx.equation_number;
        const LayoutRef L = lay_out_uncached(ctx, *p, label, width);
        ctx.equation_number = eq;
        const auto &pr = L->props;
        // A paragraph that opens a page of its own leaves nothing of itself
        // to keep on this one.
        if (pr.page_break_before) return ended();
        const float top = pr.borders && !same_group(pass, doc, k, n) ? border_band(pr.borders->top) : 0.0f;
        float before = fin(pr.space_before);
        if (has_prev) {
            const auto [a, sp] = spaces_meet(prev, pr, label.has_value(), sum_spacing);
            before = a + sp;
        }
        const bool at_break = pr.keep_next && ends_before_new_page(pass, n);
        if (pr.keep_next && !at_break) {
            const float bottom =
                pr.borders && !same_group(pass, doc, n, n + 1) ? border_band(pr.borders->bottom) : 0.0f;
            sum += top + before + fin(L->height) + bottom;
            if (sum > budget) return sum;
            prev = {pr.style, fin(pr.space_after), pr.contextual_spacing, pr.space_after_auto, label.has_value()};
            prev_layout = L;
            has_prev = true;
            continue;
        }
        float part = 0;
        const auto &ls = L->lines;
        // What must stand at the column's foot: the lines orphan control
        // keeps together there, or the whole paragraph where it has more
        // lines than those but too few to leave the widows their own.
        const std::size_t first = std::min<std::size_t>(pr.orphans, ls.size());
        if (pr.keep_lines || at_break || (ls.size() > first && ls.size() < first + pr.widows))
            part = fin(L->height);
        else if (first > 0) part = fin(ls[first - 1].top + ls[first - 1].height - ls[0].top);
        return sum + top + before + part;
    }
}

namespace {

// A body paragraph being placed: the flow it goes into, its layouts and what
// the steps of `place_paragraph` hand on to one another.
struct ParaPlacement {
    ParaPlacement(PassCtx &pass_ctx, PageFlow &page_flow, const Paragraph &para, std::size_t index,
                  float top, const scribola_doc::Document &document)
        : pass(pass_ctx), flow(page_flow), p(para), block(index), body_top(top), doc(document),
          ctx(pass_ctx.fields), cache(ctx.cache ? *ctx.cache : own.emplace()) {}

    PassCtx &pass;
    PageFlow &flow;
    const Paragraph &p;
    const std::size_t block;
    const float body_top;
    const scribola_doc::Document &doc;
    fields::FieldCtx &ctx;
    std::optional<LayoutCache> own;
    LayoutCache &cache;
    bool continuous = false;
    float col_x = 0, W = 0; // the column's x and width
    // The width the paragraph is laid out at, and the stretches of its lines
    // set to another column's measure: (the first such line's top, that
    // measure) in line order. A part running on into a column of another
    // width takes that column's measure from its first line on, the lines
    // before it keeping theirs.
    float lay_W = 0;
    std::vector<std::pair<float, float>> measures;
    std::optional<para::LabelSpec> label;
    std::uint32_t eq_entry = 0;
    std::size_t entry_pages = 0, entry_column = 0;
    LayoutRef L; // the layout the lines are placed from
    std::uint32_t laid_page = 0;
    // Every layout of the paragraph resolves the same formatting: the first
    // one's is read throughout and kept alive while later ones replace it.
    LayoutRef first_layout;
    const para::ResolvedPara *pr = nullptr;
    float B = 0;        // the space before
    // Where the flow stood before the space before was added: the column
    // holds nothing yet when it is its top.
    float entry_y = 0;
    // The paragraph before keeps with this one: the chain they are in was
    // measured where it began.
    bool kept_by_prev = false;
    float T = 0, U = 0; // the top and bottom border bands
    std::size_t f = 0;  // the first line of the part being placed
    // Where continued parts start and the page they show in their page fields.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> line_pages;
    int page_relayouts = 0;
    notes::PartNotes notes; // the footnotes of the part being placed
    // The paragraph's floating objects: the page wraps there were before it,
    // where they were placed (pages, column) and whether they are on the page.
    std::size_t keep_floats = 0;
    std::vector<floats::Anchored> anchored;
    std::optional<std::pair<std::size_t, std::size_t>> floats_at;
    bool floats_placed = false;
    // The wraps the lines are laid out around, from the first line's top.
    std::vector<contour::WrapObstacle> wraps;

    // Layouts of a continued part show the earlier parts' pages in their
    // page fields.
    bool part_pages = false;

    // The paragraph laid out again around other wraps.
    LayoutRef relayout_with(const std::vector<contour::WrapObstacle> &around) {
        auto keep = std::move(wraps);
        wraps = around;
        const bool swap_pages = part_pages && !line_pages.empty();
        if (swap_pages) ctx.page.page = laid_page, std::swap(ctx.line_pages, line_pages);
        auto fresh = relayout();
        if (swap_pages) std::swap(ctx.line_pages, line_pages);
        wraps = std::move(keep);
        return fresh;
    }
    // Every layout after the first numbers its equations as the first did.
    LayoutRef relayout() {
        const auto eq = ctx.equation_number;
        ctx.equation_number = eq_entry;
        LayoutRef fresh;
        if (measures.empty()) {
            fresh = cache.para(ctx, p, nullptr, wraps, label, lay_W);
        } else {
            auto around = wraps;
            measure_wraps(around);
            fresh = cache.para(ctx, p, nullptr, around, label, lay_W);
        }
        ctx.equation_number = eq;
        return fresh;
    }
    // The stretches of narrower measure as wraps beside their lines, from
    // just inside a stretch's first line to just above the next stretch.
    void measure_wraps(std::vector<contour::WrapObstacle> &out) const {
        const float ir = fin(pr->indent_right);
        for (std::size_t k = 0; k < measures.size(); ++k) {
            const auto &[top, w] = measures[k];
            if (!(w < lay_W - 0.5f)) continue;
            contour::WrapObstacle o;
            o.top = top + 0.25f;
            o.bottom = k + 1 < measures.size() ? measures[k + 1].first - 0.25f : 1.0e30f;
            o.left = w - ir, o.right = 1.0e30f;
            o.measure = 1;
            out.push_back(std::move(o));
        }
    }
    // The lines from line `end` on set to the measure `w` of the column the
    // flow has moved to: laid out again at that width when line `end` still
    // starts there, else at the widest measure of the paragraph's parts with
    // the narrower ones kept beside their lines. Returns line `end`'s index
    // in the layout taken.
    std::size_t take_measure(std::size_t end, float w) {
        const std::uint64_t start = L->lines[end].start_offset;
        const float top = L->lines[end].top;
        auto find = [&](const LayoutRef &fresh) {
            for (std::size_t i = 0; i < fresh->lines.size(); ++i)
                if (fresh->lines[i].start_offset == start) return i;
            return fresh->lines.size();
        };
        auto keep = [&](LayoutRef fresh, std::size_t i) {
            L = std::move(fresh), laid_page = ctx.page.page;
            return i;
        };
        W = w;
        if (measures.empty()) {
            const float was = lay_W;
            lay_W = w;
            auto fresh = relayout();
            if (const auto i = find(fresh); i < fresh->lines.size()) return keep(std::move(fresh), i);
            lay_W = was;
        }
        auto was = std::pair{measures, lay_W};
        if (measures.empty()) measures.emplace_back(-1.0e30f, lay_W);
        while (!measures.empty() && measures.back().first >= top) measures.pop_back();
        measures.emplace_back(top, w);
        lay_W = 0;
        for (const auto &m : measures) lay_W = std::max(lay_W, m.second);
        auto fresh = relayout();
        if (const auto i = find(fresh); i < fresh->lines.size()) return keep(std::move(fresh), i);
        // The lines before broke otherwise: the layout stays as it was.
        std::tie(measures, lay_W) = std::move(was);
        return end;
    }
    // The paragraph laid out again for the column the flow is in now.
    void relayout_in_column() {
        std::tie(col_x, W) = column_of(flow);
        lay_W = W;
        measures.clear();
        wraps.clear();
        pageflow::set_page_fields(pass, flow);
        L = relayout();
        laid_page = ctx.page.page;
    }
};

// The lines of one part: those from line `f` that fit where the flow is.
struct LinePart {
    std::size_t n = 0;   // the layout's lines
    float y0 = 0;        // the top of the part's first line
    float top_f = 0;     // that line's top in the layout
    std::size_t end = 0; // the end of the part's lines
    std::uint8_t break_kind = 0; // 2 page, 3 column
    bool take_rest = false;
};

void lay_out_first(ParaPlacement &s) {
    PageFlow &flow = s.flow;
    if (flow.pages.empty()) new_page(flow, s.block, s.body_top);
    s.continuous = flow.continuous;
    std::tie(s.col_x, s.W) = column_of(flow);
    s.lay_W = s.W;
    s.label = para_label(s.ctx, s.p);
    s.eq_entry = s.ctx.equation_number;
    s.entry_pages = flow.pages.size(), s.entry_column = flow.column;
    pageflow::set_page_fields(s.pass, flow);
    s.L = s.cache.para(s.ctx, s.p, nullptr, {}, s.label, s.W);
    s.laid_page = s.ctx.page.page;
    s.first_layout = s.L;
    s.pr = &s.first_layout->props;
    s.keep_floats = flow.floats.size();
}

// Returns whether the page broke.
bool break_page_before(ParaPlacement &s) {
    PageFlow &flow = s.flow;
    if (!s.L->props.page_break_before || s.continuous) return false;
    // A section that starts below the page's top has the page's text above
    // its first column's top: the break stands there too.
    const bool below_top = flow.y > flow.column_top + eps ||
                           (flow.column == 0 && !flow.pages.empty() && flow.column_top > flow.pages.back().body.y + eps);
    if (below_top) {
        new_page(flow, s.block, s.body_top);
        return true;
    }
    return false;
}

// The space before, less the previous paragraph's space after, none at the
// top of a column.
void add_space_before(ParaPlacement &s, bool broke) {
    PageFlow &flow = s.flow;
    const auto &pr0 = *s.pr;
    const float B = s.B = fin(pr0.space_before);
    const bool top_entry = flow.at_page_top;
    flow.at_page_top = false;
    const bool had_prev = flow.prev_style.has_value();
    s.kept_by_prev = had_prev && flow.prev_keep_next;
    const std::string prev_style = flow.prev_style.value_or(std::string());
    const float A = flow.prev_space_after;
    const bool prev_contextual = flow.prev_contextual, prev_auto = flow.prev_after_auto,
               prev_list = flow.prev_is_list;
    flow.prev_style.reset();
    // Summed spacing adds the space after and before instead of taking the
    // larger; before compatibility mode 15 a page break before keeps the space.
    const bool sum_spacing = s.doc.settings->sum_paragraph_spacing;
    const bool modern = s.doc.settings->compat_mode >= 15;
    float S = B;
    if (flow.y <= flow.column_top + eps) {
        if (top_entry || (broke && modern)) S = 0;
        else if (!had_prev || sum_spacing) S = B;
        else S = std::max(B - std::max(A, 0.0f), 0.0f);
    } else if (had_prev) {
        const auto [a, sp] = meet_spaces({prev_style, A, prev_contextual, prev_auto, prev_list}, pr0,
                                         s.label.has_value(), sum_spacing, true);
        // A space after the meeting drops is taken back.
        flow.y -= A - a;
        S = sp;
    }
    if (s.block == 0 && pr0.space_before_auto) S = 0;
    s.entry_y = flow.y;
    flow.y += S;
}

// Border bands: a group draws its top rule above the first member and its
// bottom rule below the last.
void find_border_bands(ParaPlacement &s) {
    const auto &pr0 = *s.pr;
    if (!pr0.borders) return;
    const std::size_t block = s.block;
    s.T = block > 0 && same_group(s.pass, s.doc, block - 1, block) ? 0.0f : border_band(pr0.borders->top);
    const bool next_joins =
        block + 1 < s.doc.body.size() && same_group(s.pass, s.doc, block, block + 1);
    s.U = next_joins ? 0.0f : border_band(pr0.borders->bottom);
}

// Keep together, keep with next: to the next column when what is kept does
// not fit here. A paragraph kept whole moves only when it fits an empty
// column; a chain of paragraphs kept with the next moves from where it
// begins, also when it is longer than a column: it then fills the columns
// from the top of the next one and goes on at each foot, as the paragraphs
// of the chain after its first do not move on their own.
void keep_together(ParaPlacement &s) {
    PageFlow &flow = s.flow;
    const auto &pr0 = *s.pr;
    const bool at_break = pr0.keep_next && ends_before_new_page(s.pass, s.block);
    const bool whole = pr0.keep_lines || at_break;
    const bool chain_head = pr0.keep_next && !s.kept_by_prev && !at_break;
    if (!whole && !chain_head) return;
    const float need = s.T + fin(s.L->height) + s.U;
    bool measure = true;
    float chain = 0;
    if (!whole && flow.y + need > flow.bottom + eps) measure = false;
    // What is kept with the next paragraph includes the space after it,
    // which stands between the two.
    if (measure && chain_head) {
        const SpacedPara head{pr0.style, fin(pr0.space_after), pr0.contextual_spacing, pr0.space_after_auto,
                              s.label.has_value()};
        chain = keep_chain_height(s.pass, s.block, flow.bottom - flow.y - need, s.ctx.counters, s.W, &head);
    }
    // At the top of a column that starts mid-page, below a continuous
    // section, what is kept moves as anywhere else on the page; it moves
    // when it fits the column it goes to, the next of the page's columns or
    // a new page's. A column that holds nothing but the paragraph's own
    // space before gains nothing by the move: the next one is no taller.
    if (measure && flow.y + need + chain > flow.bottom + eps && !in_empty_column(flow, s.entry_y)) {
        float notes = 0;
        if (!flow.notes.empty()) {
            notes = notes::separator_room(flow, flow.notes.front().continued);
            for (const auto &nb : flow.notes) notes += nb.height;
        }
        const bool on_page = flow.column + 1 < flow.columns.size() || flow.pages.empty();
        const float next_top = on_page ? flow.column_top : flow.pages.back().body.y;
        if (need + (chain_head ? 0.0f : chain) <= flow.body_bottom - notes - next_top + eps) {
            // At the top of a page only a negative space before survives the
            // move; a column that starts lower on the page keeps it all.
            move_on(flow, s.block, s.body_top);
            flow.y += column_at_page_top(flow) ? std::min(s.B, 0.0f) : s.B;
        }
    }
}

// A move or a new width lays the paragraph out again.
void relayout_if_moved(ParaPlacement &s) {
    if (s.flow.pages.size() != s.entry_pages || s.flow.column != s.entry_column)
        s.relayout_in_column();
}

// Page fields of a continued part show the part's page: the paragraph is laid
// out again with the part's page from its first line on.
void relayout_for_part_page(ParaPlacement &s) {
    PageFlow &flow = s.flow;
    if (s.f == 0 || s.continuous || !(s.L->page_fields && has_page_field(s.p)) ||
        s.page_relayouts >= relayout_bound)
        return;
    auto &line_pages = s.line_pages;
    const std::uint32_t P = line_pages.empty() ? s.laid_page : line_pages.back().second;
    if (P == flow.page_number) return;
    const std::uint64_t start = s.L->lines[s.f].start_offset;
    line_pages.emplace_back(start, flow.page_number);
    s.ctx.page.page = s.laid_page;
    std::swap(s.ctx.line_pages, line_pages);
    auto fresh = s.relayout();
    std::swap(s.ctx.line_pages, line_pages);
    ++s.page_relayouts;
    std::size_t found = fresh->lines.size();
    for (std::size_t i = 0; i < fresh->lines.size(); ++i)
        if (fresh->lines[i].start_offset == start) {
            found = i;
            break;
        }
    if (found < fresh->lines.size()) s.L = fresh, s.f = found;
    else line_pages.pop_back();
}

// The lines from line f that fit above the flow's bottom, up to a page or
// column break.
LinePart fit_lines(ParaPlacement &s) {
    PageFlow &flow = s.flow;
    const auto &pr = *s.pr;
    const auto &p = s.p;
    const std::size_t f = s.f;
    const auto &lines = s.L->lines;
    LinePart part;
    const std::size_t n = part.n = lines.size();
    pageflow::set_page_fields(s.pass, flow);
    const float F0 = f == 0 ? std::max(fin(lines[0].top), 0.0f) + s.T : 0.0f;
    const float y0 = part.y0 = flow.y + F0;
    const float top_f = part.top_f = lines[f].top;
    part.end = f;
    const auto *sec = flow.section_props;
    const bool foot_of_page = sec && flow.bottom >= fin(sec->page_h) - fin(sec->margin_bottom) - eps;
    for (std::size_t i = f; i < n; ++i) {
        const auto &li = lines[i];
        // The line's footnotes: neither the page nor the part holds them yet.
        auto fresh = notes::line_notes(s.pass, flow, s.notes, li);
        float bottom_i = y0 + (li.top + li.height - top_f);
        // The extra spacing of a line at the foot of the page may hang below
        // the bottom, but not into a note area.
        if (foot_of_page && flow.notes.empty() && s.notes.pending.empty() && fresh.empty() &&
            pr.line_spacing.rule == LineRule::Multiple && pr.line_spacing.value > 1.0f) {
            const float ink = std::clamp(li.baseline - li.top + li.descent, 0.0f, li.height);
            bottom_i = y0 + (li.top + ink - top_f);
        }
        // The last line's space after need not fit: at the foot of a column
        // it is cut off there, as the office suite cuts it, so a paragraph
        // that ends exactly at the bottom keeps all its lines, and a heading
        // kept with it does not stay behind alone. Its bottom rule and the
        // room above that rule must fit: they are drawn, and never below the
        // column's foot.
        const float R = i + 1 == n ? bottom_i + s.U : bottom_i;
        // The line's footnotes must fit below it with those the part brought,
        // unless the last of them may continue on the next page.
        const float Lim = notes::note_limit(flow, s.notes, fresh);
        bool ends_part = false;
        if (R > Lim + eps) {
            if (!fresh.empty() && bottom_i > Lim + eps && notes::may_split_last(flow, s.notes, fresh, bottom_i)) {
                ends_part = true;
            } else {
                if (i > f) break;
                const bool at_top = in_empty_column(flow);
                const bool breaks_only =
                    li.ending >= 2 && li.ending <= 3 && only_breaks(line_text(p, li), false);
                const bool section_mark = p.text.empty() && p.section && flow.next_breaks;
                if (!(at_top || breaks_only || section_mark)) break;
            }
        }
        part.end = i + 1;
        for (auto &box : fresh) s.notes.pending.push_back(std::move(box));
        if (ends_part) break;
        if ((li.ending == 2 || li.ending == 3) && !s.continuous) {
            part.break_kind = li.ending;
            // A page break with nothing or only markers after it takes the
            // rest along, so the next page starts with no empty line.
            if (li.ending == 2 && (i + 1 == n || (i + 2 == n && only_markers(p, lines[i + 1]))))
                part.end = n, part.take_rest = true;
            break;
        }
    }
    return part;
}

// The measure of the column the flow goes on in after this one: the next
// column of the page, or the first of the next page; 0 when there is none.
float next_column_width(const PageFlow &flow) {
    const std::size_t next = flow.column + 1 < flow.columns.size() ? flow.column + 1 : 0;
    return next < flow.columns.size() ? fin(flow.columns[next].second) : 0.0f;
}

// Whether the paragraph's last line, running on alone into the next column,
// is too wide for that narrower column's measure: it breaks there into more
// than one line, so it is no widow.
bool breaks_in_next_column(const ParaPlacement &s, const para::Line &last) {
    const float w = next_column_width(s.flow);
    if (!(w > 0 && w < s.W - 0.5f)) return false;
    // The line's text, not its box: a line's box spans the measure it was
    // laid out at whatever it holds.
    const auto spans = last.spans(last.first, last.end);
    if (spans.empty()) return false;
    return fin(spans.back().second) - fin(spans.front().first) >
           w - fin(s.pr->indent_left) - fin(s.pr->indent_right) + eps;
}

// Lines that run on into a wider column are set to its measure there and
// may join into fewer: the widows are counted as they will stand, lines
// held back until the rest takes enough of them at that measure. Only a
// break into a wider column lays the rest out on trial.
void hold_back_for_wider_column(ParaPlacement &s, std::size_t &held) {
    const float w = next_column_width(s.flow);
    const std::size_t widows = s.pr->widows;
    if (!(w > s.W + 0.5f) || held <= s.f) return;
    const LayoutRef L = s.L;
    const auto measures = s.measures;
    const float W = s.W, lay_W = s.lay_W;
    const std::uint32_t laid_page = s.laid_page;
    while (held > s.f) {
        const std::size_t at = s.take_measure(held, w);
        const std::size_t rest = s.L->lines.size() - at;
        s.L = L, s.measures = measures, s.W = W, s.lay_W = lay_W, s.laid_page = laid_page;
        if (rest >= widows) break;
        --held;
    }
}

// Widow and orphan control: the part that breaks at a column's foot leaves
// the next column at least `widows` lines, and a first part holds at least
// `orphans` or moves whole (where the column is not empty anyway); lines
// bound to the line before them stay with it.
void hold_back_lines(ParaPlacement &s, LinePart &part) {
    const PageFlow &flow = s.flow;
    const std::size_t f = s.f, n = part.n;
    std::size_t &end = part.end;
    const auto &pr = *s.pr;
    if (part.break_kind == 0 && f < end && end < n && n >= 2 && (pr.orphans > 1 || pr.widows > 1)) {
        std::size_t held = end;
        const bool short_end = n - end < pr.widows;
        if (short_end && !(n - end == 1 && breaks_in_next_column(s, s.L->lines[n - 1])))
            held = n > pr.widows ? n - pr.widows : 0;
        if (pr.widows > 1) hold_back_for_wider_column(s, held);
        // A continued part keeps what it can; it never gives up all its lines.
        if (f > 0) end = held > f ? held : end;
        else if (held >= pr.orphans) end = held;
        else if (!in_empty_column(flow)) end = 0;
    }
    const auto &lines = s.L->lines;
    while (end > f + 1 && end < n && lines[end].band_continued) --end;
}

// When nothing fits: one line forced into an empty column, else on to the
// next column. Returns whether a part is to be placed here.
bool force_line_or_move_on(ParaPlacement &s, LinePart &part) {
    if (in_empty_column(s.flow)) {
        part.end = s.f + 1;
        return true;
    }
    move_on(s.flow, s.block, s.body_top);
    if (s.f == 0) {
        s.relayout_in_column();
        // A paragraph moved whole into a column that starts lower on the
        // page than its top keeps its space before there.
        if (!column_at_page_top(s.flow)) s.flow.y += s.B;
    }
    return false;
}

// The part's lines, border rules and line numbers on the page.
void place_part(ParaPlacement &s, const LinePart &part) {
    PageFlow &flow = s.flow;
    const auto &pr = *s.pr;
    const std::size_t f = s.f, end = part.end, block = s.block;
    const auto &lines = s.L->lines;
    float shift = 0;
    if (pr.mirror_indents && !s.continuous && flow.page_number % 2 == 0)
        shift = pr.bidi ? pr.indent_left - pr.indent_right : pr.indent_right - pr.indent_left;
    const float x0 = s.col_x + fin(shift);
    float join = 0;
    if (f == 0 && block > 0 && same_group(s.pass, s.doc, block - 1, block) && flow.last_para_end) {
        const auto &[pg, column, bottom] = *flow.last_para_end;
        if (pg == flow.pages.size() && column == flow.column)
            join = std::max(part.y0 - s.T - bottom, 0.0f);
    }
    auto &items = flow.pages.back().items;
    const float last_bottom =
        place_lines(items, scribola_doc::StoryRef::body(), Path{std::uint32_t(block)}, s.L, f, end,
                    x0, part.y0, s.W, f == 0 ? s.T : 0.0f, end == part.n ? s.U : 0.0f, join);
    // The paragraph's objects are anchored at its column and its top before
    // its space before; a part on a later page at that part's top.
    const std::array<float, 2> anchor{s.col_x, f == 0 ? part.y0 - s.B : part.y0};
    floats::place_inline_objects(s.ctx, items, scribola_doc::StoryRef::body(), Path{std::uint32_t(block)}, s.p, *s.L,
                                 f, end, x0, part.y0, anchor, s.pass.view);
    flow.last_para_end = std::tuple{flow.pages.size(), flow.column, last_bottom};
    place_line_numbers(s.ctx, flow, *s.L, f, end, part.y0, items);
    ++s.pass.placements;
    flow.y = part.y0 + (lines[end - 1].top + lines[end - 1].height - part.top_f);
    flow.max_bottom = std::max(flow.max_bottom, flow.y);
}

// The lines from `end` on in the column the flow has moved to, at its
// measure; `end`'s index in the layout they are placed from.
std::size_t into_column(ParaPlacement &s, std::size_t end) {
    const auto [nx, nw] = column_of(s.flow);
    s.col_x = nx;
    if (std::fabs(nw - s.W) <= 0.5f || end >= s.L->lines.size()) {
        s.W = nw;
        return end;
    }
    pageflow::set_page_fields(s.pass, s.flow);
    return s.take_measure(end, nw);
}

// After a part: the page or column break it ended with, or the next column
// for the lines left. Returns whether lines are left to place.
bool go_past_part(ParaPlacement &s, const LinePart &part) {
    PageFlow &flow = s.flow;
    std::size_t end = part.end;
    const std::size_t n = part.n;
    if (part.break_kind == 2) {
        new_page(flow, s.block, s.body_top);
        if (part.take_rest) {
            flow.at_page_top = true;
            return false;
        }
        if (end == 1 && s.f == 0 && only_breaks(line_text(s.p, s.L->lines[0]), true))
            flow.y += std::max(s.B, 0.0f);
        s.f = end;
        return true;
    }
    if (part.break_kind == 3) {
        flow.column_break_page = flow.pages.size() - 1;
        move_on(flow, s.block, s.body_top);
        s.f = into_column(s, end);
        return true;
    }
    if (end < n) {
        move_on(flow, s.block, s.body_top);
        end = into_column(s, end);
    }
    s.f = end;
    return true;
}

bool has_floats(const Paragraph &p) {
    for (const auto &o : p.objects)
        if (const auto *f = scribola_doc::para::placement_of(o);
            f && f->wrap != scribola_doc::para::WrapMode::Inline && !f->hidden)
            return true;
    return false;
}

// The lowest bottom of the layout's lines.
float lines_end(const para::ParaLayout &L) {
    return L.lines.empty() ? 0.0f : fin(L.lines.back().top) + fin(L.lines.back().height);
}

// The paragraph laid out around `used` and those of `more` that reach its
// lines (`again`: `used` alone asks for a new layout). A wrap starting below
// the last line narrows no line, so the layout around it is the same and it
// is left out; as narrowed lines make the paragraph longer, it may reach
// more of them, taken in at most eight rounds. None when nothing asked for a
// new layout; `used` holds the wraps of the one returned.
LayoutRef lay_out_around(ParaPlacement &s, std::vector<contour::WrapObstacle> &used,
                         const std::vector<contour::WrapObstacle> &more, bool again) {
    LayoutRef L;
    const para::ParaLayout *at = s.L.get();
    // Nor does a wrap wholly beside the column, past the widest its lines
    // reach with their indents (either way, for right-to-left lines).
    const auto &pr = s.L->props;
    const float reach = std::max({std::fabs(fin(pr.indent_left)), std::fabs(fin(pr.indent_right)),
                                  std::fabs(fin(pr.indent_left) + fin(pr.indent_first))}) + 1.0f;
    auto beside = [&](const contour::WrapObstacle &o) { return o.right <= -reach || o.left >= s.W + reach; };
    // A wrap is seen from the paragraph's top: the same float seen from a
    // paragraph placed at another height differs only by rounding, which is
    // snapped away (to 1/256 pt) so that the layout around it is found again.
    auto snapped = [](contour::WrapObstacle o) {
        auto snap = [](float &v) {
            if (std::isfinite(v) && std::fabs(v) < 1.0e6f) v = std::round(v * 256.0f) / 256.0f;
        };
        snap(o.top), snap(o.bottom), snap(o.left), snap(o.right);
        return o;
    };
    std::vector<char> taken(more.size(), 0);
    for (int round = 0; round < 8; ++round) {
        const float end = lines_end(*at) + 1.0f;
        for (std::size_t i = 0; i < more.size(); ++i)
            if (!taken[i] && more[i].top < end && !beside(more[i]))
                taken[i] = 1, used.push_back(snapped(more[i])), again = true;
        if (!again) break;
        L = s.relayout_with(used);
        at = L.get();
        again = false;
    }
    return L;
}

// Before the first part where the flow now is: the paragraph's floats placed
// against this page and column, and the paragraph laid out around the page's
// wraps.
void wrap_around_floats(ParaPlacement &s) {
    PageFlow &flow = s.flow;
    if (s.continuous || s.f != 0 || s.floats_placed || flow.pages.empty()) return;
    const std::pair<std::size_t, std::size_t> here{flow.pages.size(), flow.column};
    if (s.floats_at == here) return;
    const bool own = has_floats(s.p);
    const auto &footer = pageflow::footer_float_wraps(s.pass, flow);
    if (!own && flow.floats.empty() && footer.empty()) return;
    s.floats_at = here;
    const float line_top = flow.y + (s.L->lines.empty() ? 0.0f : std::max(fin(s.L->lines[0].top), 0.0f)) + s.T;
    if (own)
        s.anchored = floats::register_floats(s.pass, flow, s.p, s.block, s.keep_floats, s.col_x, s.W, line_top - s.B);
    std::vector<contour::WrapObstacle> used;
    if (auto L = lay_out_around(s, used, floats::page_exclusions(flow, footer, s.col_x, line_top), false))
        s.L = std::move(L), s.wraps = std::move(used);
}

// A part continued in another column or on another page is laid out again
// around the wraps there: the lines already placed keep the wraps they were
// laid out around (cut off at the part's first line), the lines from there on
// meet those of where they go now. When the lines before the part break
// otherwise, the layout stays as it was.
void wrap_continued_part(ParaPlacement &s) {
    PageFlow &flow = s.flow;
    if (s.continuous || s.f == 0 || s.f >= s.L->lines.size() || flow.pages.empty()) return;
    const std::pair<std::size_t, std::size_t> here{flow.pages.size(), flow.column};
    if (s.floats_at == here) return;
    s.floats_at = here;
    const float top_f = fin(s.L->lines[s.f].top);
    const auto &footer = pageflow::footer_float_wraps(s.pass, flow);
    std::vector<contour::WrapObstacle> wraps;
    bool changed = false;
    for (auto o : s.wraps) {
        if (!(o.top < top_f)) {
            changed = true;
            continue;
        }
        // A plain box is cut at the part; an outline keeps its proportions.
        if (o.bottom > top_f && !o.contour) o.bottom = top_f, changed = true;
        wraps.push_back(std::move(o));
    }
    std::vector<contour::WrapObstacle> fresh;
    if (!flow.floats.empty() || !footer.empty())
        for (auto o : floats::page_exclusions(flow, footer, s.col_x, flow.y - top_f)) {
            if (!(o.bottom > top_f)) continue;
            if (!o.contour) o.top = std::max(o.top, top_f);
            fresh.push_back(std::move(o));
        }
    const std::uint64_t start = s.L->lines[s.f].start_offset;
    // Page fields of earlier parts keep showing their parts' pages.
    s.part_pages = true;
    auto L = lay_out_around(s, wraps, fresh, changed);
    s.part_pages = false;
    if (!L) return;
    // Line f's text start alone decides: the part is placed from the new line
    // f's own top, so a top moved by the lines above it misplaces nothing,
    // where keeping the old layout would leave the part unwrapped.
    for (std::size_t i = 0; i < L->lines.size(); ++i)
        if (L->lines[i].start_offset == start) {
            s.L = std::move(L), s.f = i, s.wraps = std::move(wraps);
            return;
        }
}

// The lines part by part, over as many columns and pages as they need.
void place_parts(ParaPlacement &s) {
    while (s.f < s.L->lines.size()) {
        relayout_for_part_page(s);
        wrap_around_floats(s);
        wrap_continued_part(s);
        s.notes = s.pass.doc ? notes::part_notes(*s.pass.doc, s.p, *s.L) : notes::PartNotes{};
        LinePart part = fit_lines(s);
        hold_back_lines(s, part);
        if (part.end <= s.f && !force_line_or_move_on(s, part)) continue;
        const bool first_part = s.f == 0;
        place_part(s, part);
        if (first_part && !s.floats_placed && !s.anchored.empty()) {
            floats::place_anchored(s.pass, s.flow, s.p, s.block, s.anchored);
            s.floats_placed = true;
        }
        notes::keep_part_notes(s.flow, s.notes, s.L->lines[part.end - 1].end, s.flow.y);
        if (!go_past_part(s, part)) break;
    }
}

// Space after and what the next paragraph's spacing reads.
void add_space_after(ParaPlacement &s) {
    PageFlow &flow = s.flow;
    const auto &pr = *s.pr;
    if (!flow.at_page_top) flow.y += fin(pr.space_after) + s.U;
    flow.prev_style = pr.style;
    flow.prev_space_after = flow.at_page_top ? 0.0f : fin(pr.space_after);
    flow.prev_contextual = pr.contextual_spacing;
    flow.prev_after_auto = pr.space_after_auto;
    flow.prev_is_list = s.label.has_value();
    flow.prev_keep_next = pr.keep_next && !ends_before_new_page(s.pass, s.block);
}

// A framed paragraph stands at its frame's width and place, against its
// paragraph, the margins or the page, and the text after it runs round it:
// it takes no room in the flow. The continuous views keep it in the flow.
bool place_framed(ParaPlacement &s) {
    PageFlow &flow = s.flow;
    if (s.continuous || flow.pages.empty() || !s.pr->frame || !s.pass.doc) return false;
    const auto &fr = *s.pr->frame;
    // The frame's box holds its rules and their room round the text: the
    // top and bottom ones of its border group, the side ones of every
    // paragraph. A frame of a width of its own is that wide, rules and
    // all, its text the narrower; one as wide as its text is wider by them.
    const auto &bd = s.pr->borders;
    const float top = bd && !(s.block > 0 && same_group(s.pass, s.doc, s.block - 1, s.block)) ? border_band(bd->top) : 0.0f;
    const float bottom = bd && !same_group(s.pass, s.doc, s.block, s.block + 1) ? border_band(bd->bottom) : 0.0f;
    const float left = bd ? border_band(bd->left) : 0.0f, right = bd ? border_band(bd->right) : 0.0f;
    float fw = frame_width(fr, *s.L);
    if (fr.w) fw = std::max(fw - left - right, 1.0f);
    if (std::fabs(fw - s.W) > eps) s.L = s.cache.para(s.ctx, s.p, nullptr, {}, s.label, fw);
    const auto fl = frame_placement(fr);
    const float bw = fw + left + right, fh = frame_height(fr, *s.L) + top + bottom;
    AnchorArea area;
    area.page = flow.section_props;
    area.page_flags = flow.page_number % 2 == 1 ? 1u : 0u;
    area.kind = s.pass.mirror ? 1 : 0;
    auto at = anchor_position(area, fl, s.col_x, s.W, flow.y, bw, fh);
    // Paragraphs one after the other with the same frame share it, each
    // under the one before.
    if (flow.last_frame && s.block > 0) {
        const auto &[block, page, box] = *flow.last_frame;
        const Paragraph *before = s.block == block + 1 ? body_para(s.doc, block) : nullptr;
        if (before && page == flow.pages.size() && before->props.frame == s.p.props.frame)
            at[0] = box[0], at[1] = box[1] + box[3];
    }
    flow.last_frame = std::tuple{s.block, flow.pages.size(), std::array<float, 4>{at[0], at[1], bw, fh}};
    auto &items = flow.pages.back().items;
    const float tx = at[0] + left, ty = at[1] + top;
    place_lines(items, scribola_doc::StoryRef::body(), Path{std::uint32_t(s.block)}, s.L, 0, s.L->lines.size(), tx, ty,
                fw, top, bottom, 0);
    floats::place_inline_objects(s.ctx, items, scribola_doc::StoryRef::body(), Path{std::uint32_t(s.block)}, s.p,
                                 *s.L, 0, s.L->lines.size(), tx, ty, {tx, ty}, s.pass.view);
    ++s.pass.placements;
    const FloatInfo wrap = contour_for(at[0], at[1], bw, fh, fl, {});
    if (wrap.no_beside != 2) flow.floats.push_back(wrap);
    return true;
}

} // namespace

void place_paragraph(PassCtx &pass, PageFlow &flow, const Paragraph &p, std::size_t block, float body_top) {
    static const scribola_doc::Document empty_doc;
    ParaPlacement s(pass, flow, p, block, body_top, pass.doc ? *pass.doc : empty_doc);
    lay_out_first(s);
    if (place_framed(s)) return;
    const bool broke = break_page_before(s);
    add_space_before(s, broke);
    find_border_bands(s);
    keep_together(s);
    relayout_if_moved(s);
    place_parts(s);
    add_space_after(s);
}

void flow_paragraph(PassCtx &pass, PageFlow &flow, const Paragraph &p, std::size_t block, float body_top) {
    if (!std::binary_search(pass.skip.begin(), pass.skip.end(), block)) {
        place_paragraph(pass, flow, p, block, body_top);
        return;
    }
    // A section-break paragraph standing first in an empty column of its own
    // section is placed as any other.
    if (pass.doc && p.section && p.objects.empty()) {
        const auto &doc = *pass.doc;
        const bool shown = pass.fields.view.show_hidden ||
                           !doc.styles->resolve_char_in(p.props.style, nullptr, p.mark).hidden;
        const Paragraph *before = block > 0 ? body_para(doc, block - 1) : nullptr;
        const bool after_break = block == 0 || (before && before->section);
        const bool own_section = !flow.pages.empty() && flow.pages.back().section == flow.section_index;
        if (shown && !has_list_label(doc, p) && after_break && own_section &&
            flow.y <= flow.column_top + eps) {
            place_paragraph(pass, flow, p, block, body_top);
            return;
        }
    }
    const std::size_t pages = flow.pages.size(), column = flow.column;
    const float y = flow.y, max_y = flow.max_y, max_bottom = flow.max_bottom, bottom = flow.bottom;
    const bool next_breaks = flow.next_breaks;
    const auto column_break = flow.column_break_page;
    // The paragraph before stays the one the next paragraph's spacing sees.
    auto prev_style = flow.prev_style;
    const float prev_space_after = flow.prev_space_after;
    const bool prev_contextual = flow.prev_contextual, prev_after_auto = flow.prev_after_auto,
               prev_is_list = flow.prev_is_list, prev_keep_next = flow.prev_keep_next;
    flow.bottom = 8.5070587e37f; // 2^126: it always fits where it is
    place_paragraph(pass, flow, p, block, body_top);
    if (flow.pages.size() == pages) flow.bottom = bottom;
    if (pages != 0 && flow.pages.size() == pages && flow.column == column) {
        flow.y = y, flow.max_y = max_y, flow.max_bottom = max_bottom;
        flow.next_breaks = next_breaks, flow.column_break_page = column_break;
        flow.prev_style = std::move(prev_style), flow.prev_space_after = prev_space_after;
        flow.prev_contextual = prev_contextual, flow.prev_after_auto = prev_after_auto;
        flow.prev_is_list = prev_is_list, flow.prev_keep_next = prev_keep_next;
    }
}

} // namespace scribola_layout
