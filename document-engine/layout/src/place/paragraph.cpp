// Placing a body paragraph into the page flow: the space above it, page
// breaks before it, keeping it whole or with the next paragraph, fitting its
// lines into what is left of the column, widow and orphan control, explicit
// page and column breaks, and the parts it leaves on every column and page.
#include "scribola_layout/cache.hpp"
#include "scribola_layout/fields.hpp"
#include "scribola_layout/place.hpp"

#include "scribola_doc/document.hpp"
#include "scribola_doc/para.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

namespace scribola_layout {

namespace {

using scribola_doc::para::Paragraph;
using LayoutRef = std::shared_ptr<const para::ParaLayout>;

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

float band(const std::optional<scribola_doc::props::Border> &b) {
    return b && b->visible() ? fin(b->width) + fin(b->space) : 0.0f;
}

// The current column's x on the page and its width.
std::pair<float, float> column_of(const PageFlow &flow) {
    const auto *s = flow.section_props;
    const float left = s ? fin(s->margin_left) + fin(s->gutter) : 0.0f;
    if (flow.column < flow.columns.size())
        return {left + fin(flow.columns[flow.column].first),
                std::clamp(fin(flow.columns[flow.column].second, 18.0f), 18.0f, 1.0e6f)};
    const float w = s ? fin(s->page_w) - fin(s->margin_left) - fin(s->margin_right) - fin(s->gutter) : 468.0f;
    return {left, std::clamp(fin(w, 18.0f), 18.0f, 1.0e6f)};
}

// A line is forced into a column only when the column is empty: at its top,
// and that top is the page's body top (a continuous section's columns start
// lower, below text that may fill the page).
bool in_empty_column(const PageFlow &flow) {
    return flow.y <= flow.column_top + eps && !flow.pages.empty() &&
           flow.column_top <= flow.pages.back().body.y + eps;
}

// To the next column, or a new page after the last one.
void move_on(PageFlow &flow, std::size_t block, float body_top) {
    flow.max_y = std::max(flow.max_y, flow.y);
    if (flow.column + 1 < flow.columns.size()) {
        ++flow.column;
        flow.y = flow.column_top;
    } else {
        new_page(flow, block, body_top);
    }
}

// The page values fields show at the flow's position.
void set_page_fields(PassCtx &pass, const PageFlow &flow) {
    auto &pg = pass.fields.page;
    pg.page = flow.page_number;
    pg.pages = pass.counts.total;
    pg.section_pages = flow.section_index < pass.counts.sections.size() ? pass.counts.sections[flow.section_index] : 1;
    pg.section = std::uint32_t(std::min<std::size_t>(flow.section_index + 1, UINT32_MAX));
    pg.format = flow.section_props ? std::uint8_t(flow.section_props->page_num_format) : 0;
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

} // namespace

float keep_chain_height(PassCtx &pass, std::size_t k, std::uint32_t depth,
                        scribola_doc::numbering::Counters counters, float width) {
    if (!pass.doc) return 0;
    const auto &doc = *pass.doc;
    const std::size_t n = k + 1;
    if (n >= doc.body.size()) return 0;
    if (body_table(doc, n)) return 24;
    const Paragraph *p = body_para(doc, n);
    if (!p) return 0;
    // Through the cache: the paragraph is laid out at this width with this
    // label when it is placed, so the look-ahead costs nothing then.
    auto &ctx = pass.fields;
    std::optional<LayoutCache> own;
    LayoutCache &cache = ctx.cache ? *ctx.cache : own.emplace();
    const auto label = next_list_label(doc, counters, *p);
    const auto eq = ctx.equation_number;
    const LayoutRef L = cache.para(ctx, *p, nullptr, {}, label, width);
    ctx.equation_number = eq;
    const auto &pr = L->props;
    const float top = pr.borders && !same_group(pass, doc, k, n) ? band(pr.borders->top) : 0.0f;
    const float before = fin(pr.space_before);
    if (depth <= 7 && pr.keep_next) {
        const float bottom = pr.borders && !same_group(pass, doc, n, n + 1) ? band(pr.borders->bottom) : 0.0f;
        return top + before + fin(L->height) + bottom + fin(pr.space_after) +
               keep_chain_height(pass, n, depth + 1, std::move(counters), width);
    }
    float part = 0;
    const auto &ls = L->lines;
    if (pr.keep_lines) part = fin(L->height);
    else if (pr.widow_control && ls.size() >= 2) part = fin(ls[1].top + ls[1].height - ls[0].top);
    else if (!ls.empty()) part = fin(ls[0].height);
    return top + before + part;
}

void place_paragraph(PassCtx &pass, PageFlow &flow, const Paragraph &p, std::size_t block, float body_top) {
    static const scribola_doc::Document empty_doc;
    const auto &doc = pass.doc ? *pass.doc : empty_doc;
    auto &ctx = pass.fields;
    std::optional<LayoutCache> own;
    LayoutCache &cache = ctx.cache ? *ctx.cache : own.emplace();
    if (flow.pages.empty()) new_page(flow, block, body_top);
    const bool continuous = flow.continuous;

    float col_x = 0, W = 0; // plain variables: lambdas below capture them
    std::tie(col_x, W) = column_of(flow);
    const auto label = para_label(ctx, p);
    const std::uint32_t eq_entry = ctx.equation_number;
    const std::size_t entry_pages = flow.pages.size(), entry_column = flow.column;

    set_page_fields(pass, flow);
    LayoutRef L = cache.para(ctx, p, nullptr, {}, label, W);
    std::uint32_t laid_page = ctx.page.page;
    // Every layout after the first numbers its equations as the first did.
    auto relayout = [&] {
        const auto eq = ctx.equation_number;
        ctx.equation_number = eq_entry;
        auto fresh = cache.para(ctx, p, nullptr, {}, label, W);
        ctx.equation_number = eq;
        return fresh;
    };

    // Every layout of the paragraph resolves the same formatting: the first
    // one's is read throughout and kept alive while later ones replace it.
    const LayoutRef first_layout = L;
    const auto &pr0 = first_layout->props;

    // Page break before.
    bool broke = false;
    if (L->props.page_break_before && flow.y > flow.column_top + eps && !continuous) {
        new_page(flow, block, body_top);
        broke = true;
    }

    // Space before.
    const float B = fin(pr0.space_before);
    const bool top_entry = flow.at_page_top;
    flow.at_page_top = false;
    const bool had_prev = flow.prev_style.has_value();
    const std::string prev_style = flow.prev_style.value_or(std::string());
    const float A = flow.prev_space_after;
    const bool prev_contextual = flow.prev_contextual, prev_auto = flow.prev_after_auto, prev_list = flow.prev_is_list;
    flow.prev_style.reset();
    // No document setting asks for summed spacing or an old compatibility mode yet.
    constexpr bool sum_spacing = false;
    constexpr bool modern = true;
    float S = B;
    if (flow.y <= flow.column_top + eps) {
        if (top_entry || (broke && modern)) S = 0;
        else if (!had_prev || sum_spacing) S = B;
        else S = std::max(B - std::max(A, 0.0f), 0.0f);
    } else if (had_prev) {
        float s = B, a = A;
        if (prev_style == pr0.style) {
            if (prev_contextual) flow.y -= a, s = std::max(s - a, 0.0f), a = 0;
            if (pr0.contextual_spacing) s = 0;
        }
        if (prev_list && label) {
            if (prev_auto) flow.y -= a, a = 0;
            if (pr0.space_before_auto) s = 0;
        }
        if (s > 0 && a > 0 && !sum_spacing) s = std::max(s - a, 0.0f);
        S = s;
    }
    if (block == 0 && pr0.space_before_auto) S = 0;
    flow.y += S;

    // Border bands: a group draws its top rule above the first member and its
    // bottom rule below the last.
    float T = 0, U = 0;
    if (pr0.borders) {
        T = block > 0 && same_group(pass, doc, block - 1, block) ? 0.0f : band(pr0.borders->top);
        const bool next_joins = block + 1 < doc.body.size() && same_group(pass, doc, block, block + 1);
        U = next_joins ? 0.0f : band(pr0.borders->bottom);
    }

    // Keep together, keep with next.
    if (pr0.keep_lines || pr0.keep_next) {
        const float need = T + fin(L->height) + U;
        bool measure = true;
        float chain = 0;
        if (!pr0.keep_lines && flow.y + need > flow.bottom + eps) measure = false;
        if (measure && pr0.keep_next) chain = keep_chain_height(pass, block, 0, ctx.counters, W);
        if (measure && flow.y + need + chain > flow.bottom + eps && flow.y > flow.column_top + eps) {
            float notes = 0;
            if (!flow.notes.empty()) {
                const auto &sep = flow.separators[flow.notes.front().continued ? 1 : 0];
                notes = sep ? sep->second : 12.0f;
                for (const auto &nb : flow.notes) notes += nb.height;
            }
            if (need + chain <= flow.body_bottom - notes - flow.column_top + eps) {
                // Only a negative space before survives the move.
                move_on(flow, block, body_top);
                flow.y += std::min(B, 0.0f);
            }
        }
    }

    // A move or a new width lays the paragraph out again.
    if (flow.pages.size() != entry_pages || flow.column != entry_column) {
        std::tie(col_x, W) = column_of(flow);
        set_page_fields(pass, flow);
        L = relayout();
        laid_page = ctx.page.page;
    }

    const auto &pr = pr0;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> line_pages;
    int page_relayouts = 0;
    std::size_t f = 0;
    while (f < L->lines.size()) {
        // Page fields of a continued part show the part's page.
        if (f > 0 && !continuous && (L->page_fields || has_page_field(p)) && page_relayouts < relayout_bound) {
            const std::uint32_t P = line_pages.empty() ? laid_page : line_pages.back().second;
            if (P != flow.page_number) {
                const std::uint64_t start = L->lines[f].start_offset;
                line_pages.emplace_back(start, flow.page_number);
                ctx.page.page = laid_page;
                std::swap(ctx.line_pages, line_pages);
                auto fresh = relayout();
                std::swap(ctx.line_pages, line_pages);
                ++page_relayouts;
                std::size_t found = fresh->lines.size();
                for (std::size_t i = 0; i < fresh->lines.size(); ++i)
                    if (fresh->lines[i].start_offset == start) {
                        found = i;
                        break;
                    }
                if (found < fresh->lines.size()) L = fresh, f = found;
                else line_pages.pop_back();
            }
        }
        const auto &lines = L->lines;
        const std::size_t n = lines.size();
        set_page_fields(pass, flow);
        const float F0 = f == 0 ? std::max(fin(lines[0].top), 0.0f) + T : 0.0f;
        const float y0 = flow.y + F0;
        const float top_f = lines[f].top;

        // Fit the lines.
        std::size_t end = f;
        std::uint8_t break_kind = 0; // 2 page, 3 column
        bool take_rest = false;
        const auto *sec = flow.section_props;
        const bool foot_of_page =
            sec && flow.bottom >= fin(sec->page_h) - fin(sec->margin_bottom) - eps && flow.notes.empty();
        for (std::size_t i = f; i < n; ++i) {
            const auto &li = lines[i];
            float bottom_i = y0 + (li.top + li.height - top_f);
            if (foot_of_page && pr.line_spacing.rule == scribola_doc::props::LineSpacing::Rule::Multiple &&
                pr.line_spacing.value > 1.0f)
                bottom_i = y0 + (li.top + std::clamp(li.baseline - li.top + li.descent, 0.0f, li.height) - top_f);
            float G = 0;
            if (i + 1 == n) {
                G = std::max(fin(pr.space_after), 0.0f);
                const Paragraph *next = body_para(doc, block + 1);
                if (next && ((pr.contextual_spacing && doc.styles->resolve_para_in(next->props).style == pr.style) ||
                             (label && pr.space_after_auto && is_numbered(doc, *next))))
                    G = 0;
            }
            const float R = bottom_i + G;
            const float Lim = flow.bottom;
            if (R > Lim + eps) {
                if (i > f) break;
                const bool at_top = in_empty_column(flow);
                const bool breaks_only = li.ending >= 2 && li.ending <= 3 && only_breaks(line_text(p, li), false);
                const bool section_mark = p.text.empty() && p.section && flow.next_breaks;
                if (!(at_top || breaks_only || section_mark)) break;
            }
            end = i + 1;
            if ((li.ending == 2 || li.ending == 3) && !continuous) {
                break_kind = li.ending;
                // A page break with nothing or only markers after it takes the
                // rest along, so the next page starts with no empty line.
                if (li.ending == 2 && (i + 1 == n || (i + 2 == n && only_markers(p, lines[i + 1]))))
                    end = n, take_rest = true;
                break;
            }
        }

        // Widow and orphan control; lines bound to the line before them.
        if (break_kind == 0 && end < n && n >= 2 && pr.widow_control) {
            const std::size_t placed = end - f, remaining = n - end;
            const bool at_top = flow.y <= flow.column_top + eps;
            if (f == 0 && placed == 1) {
                if (!at_top) end = 0;
            } else if (remaining == 1) {
                if (placed >= 3 || (f > 0 && placed == 2)) --end;
                else if (f == 0 && placed == 2 && !at_top) end = 0;
            }
        }
        while (end > f + 1 && end < n && lines[end].band_continued) --end;

        // Nothing fits.
        if (end <= f) {
            if (in_empty_column(flow)) {
                end = f + 1;
            } else {
                move_on(flow, block, body_top);
                if (f == 0) {
                    std::tie(col_x, W) = column_of(flow);
                    set_page_fields(pass, flow);
                    L = relayout();
                    laid_page = ctx.page.page;
                }
                continue;
            }
        }

        // Emit the part.
        float shift = 0;
        if (pr.mirror_indents && !continuous && flow.page_number % 2 == 0)
            shift = pr.bidi ? pr.indent_left - pr.indent_right : pr.indent_right - pr.indent_left;
        const float x0 = col_x + fin(shift);
        float join = 0;
        if (f == 0 && block > 0 && same_group(pass, doc, block - 1, block) && flow.last_para_end) {
            const auto &[pg, column, bottom] = *flow.last_para_end;
            if (pg == flow.pages.size() && column == flow.column) join = std::max(y0 - T - bottom, 0.0f);
        }
        auto &items = flow.pages.back().items;
        const float last_bottom = place_lines(items, scribola_doc::StoryRef::body(), Path{std::uint32_t(block)}, L, f,
                                              end, x0, y0, W, f == 0 ? T : 0.0f, end == n ? U : 0.0f, join);
        flow.last_para_end = std::tuple{flow.pages.size(), flow.column, last_bottom};
        place_line_numbers(ctx, flow, *L, f, end, y0, items);
        ++pass.placements;
        flow.y = y0 + (lines[end - 1].top + lines[end - 1].height - top_f);
        flow.max_bottom = std::max(flow.max_bottom, flow.y);

        // After the part.
        if (break_kind == 2) {
            if (take_rest) {
                new_page(flow, block, body_top);
                flow.at_page_top = true;
                break;
            }
            new_page(flow, block, body_top);
            if (end == 1 && f == 0 && only_breaks(line_text(p, lines[0]), true)) flow.y += std::max(B, 0.0f);
            f = end;
            continue;
        }
        if (break_kind == 3) {
            flow.column_break_page = flow.pages.size() - 1;
            move_on(flow, block, body_top);
            const auto [nx, nw] = column_of(flow);
            if (std::fabs(nw - W) > 0.5f && end < n) {
                const std::uint64_t start = lines[end].start_offset;
                col_x = nx, W = nw;
                set_page_fields(pass, flow);
                auto fresh = relayout();
                for (std::size_t i = 0; i < fresh->lines.size(); ++i)
                    if (fresh->lines[i].start_offset == start) {
                        L = fresh, end = i;
                        laid_page = ctx.page.page;
                        break;
                    }
            } else {
                col_x = nx, W = nw;
            }
            f = end;
            continue;
        }
        if (end < n) {
            move_on(flow, block, body_top);
            std::tie(col_x, W) = column_of(flow);
        }
        f = end;
    }

    // Space after and what the next paragraph's spacing reads.
    if (!flow.at_page_top) flow.y += fin(pr.space_after) + U;
    flow.prev_style = pr.style;
    flow.prev_space_after = flow.at_page_top ? 0.0f : fin(pr.space_after);
    flow.prev_contextual = pr.contextual_spacing;
    flow.prev_after_auto = pr.space_after_auto;
    flow.prev_is_list = label.has_value();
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
    flow.bottom = 8.5070587e37f; // 2^126: it always fits where it is
    place_paragraph(pass, flow, p, block, body_top);
    if (flow.pages.size() == pages) flow.bottom = bottom;
    if (pages != 0 && flow.pages.size() == pages && flow.column == column) {
        flow.y = y, flow.max_y = max_y, flow.max_bottom = max_bottom;
        flow.next_breaks = next_breaks, flow.column_break_page = column_break;
    }
}

} // namespace scribola_layout
