// Headers and footers: which story a page shows, how far a header pushes the
// body down and a footer pulls its bottom up, and the page-by-page layout of
// the chosen stories once page numbers and counts are final.
#include "page_ops.hpp"
#include "scribola_layout/styleref.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>
#include <vector>

#include "scribola_doc/document.hpp"
#include "scribola_doc/object_helpers.hpp"
#include "scribola_doc/section.hpp"
#include "scribola_layout/outline.hpp"

namespace scribola_layout {

namespace {

using scribola_doc::section::HeaderSet;
using scribola_doc::section::SectionProps;

float hf_finite(float v) { return std::isfinite(v) ? v : 0.0f; }

float hf_text_width(const SectionProps &s) {
    return std::max(hf_finite(s.page_w) - hf_finite(s.margin_left) - hf_finite(s.margin_right) - hf_finite(s.gutter),
                    18.0f);
}

const scribola_doc::Part *hf_part(const fields::FieldCtx &ctx, std::optional<std::uint32_t> id) {
    if (!id || !ctx.document) return nullptr;
    const auto it = ctx.document->parts.find(*id);
    return it == ctx.document->parts.end() ? nullptr : &it->second;
}

// A header or footer story laid out at its section's text width. Page-count
// fields met here never ask the pass to run again.
// A story inherited from a section of another text width keeps the
// percentage widths of its tables at `made_for`, the width it was made for.
BlockFlow hf_flow(fields::FieldCtx &ctx, const scribola_doc::Part &part, std::uint32_t id, const SectionProps &s,
                  const AnchorArea &area, std::optional<float> made_for) {
    const auto watch = ctx.record_page_count;
    const auto base = ctx.percent_base;
    // A header or footer numbers its equations on its own, from 1 on every
    // page and every time it is measured: the body's count goes on after it.
    const auto equations = ctx.equation_number;
    ctx.record_page_count = 0;
    ctx.percent_base = made_for;
    ctx.equation_number = 0;
    auto out = flow_blocks(ctx, scribola_doc::StoryRef::part(id), part.blocks, {}, false, hf_text_width(s), nullptr, 0,
                           area);
    ctx.record_page_count = watch;
    ctx.percent_base = base;
    ctx.equation_number = equations;
    return out;
}

bool hf_names(const HeaderSet &set, std::uint32_t id) { return set.default_ == id || set.first == id || set.even == id; }

AnchorArea hf_area(const SectionProps &s, float y, std::uint32_t number, bool mirror) {
    AnchorArea a;
    a.page = &s;
    a.x = hf_finite(s.margin_left) + hf_finite(s.gutter);
    a.y = y;
    a.page_flags = number % 2 == 1 ? 1u : 0u;
    a.kind = mirror ? 1 : 0;
    return a;
}

std::optional<std::uint32_t> pick(const HeaderSet &set, bool first, bool even) {
    if (first) return set.first;
    if (even && set.even) return set.even;
    return set.default_;
}

} // namespace

HeaderChoice choose_header(const HeaderSet &headers, const HeaderSet &footers, bool title_page, bool first_of_section,
                           bool even_odd, std::uint32_t number) {
    HeaderChoice c;
    const bool first = title_page && first_of_section;
    const bool even = !first && even_odd && number % 2 == 0;
    c.kind = first ? 1 : even ? 2 : 0;
    c.header = pick(headers, first, even);
    c.footer = pick(footers, first, even);
    return c;
}

float header_bottom(fields::FieldCtx &ctx, const SectionProps &s, std::optional<std::uint32_t> header, bool mirror,
                    std::optional<float> made_for) {
    const auto *part = hf_part(ctx, header);
    if (!part) return hf_finite(s.margin_top);
    const float dist = hf_finite(s.header);
    const auto laid = hf_flow(ctx, *part, *header, s, hf_area(s, dist, 1, mirror), made_for);
    const float reach = dist + laid.height;
    return std::isnan(s.margin_top) ? reach : std::max(s.margin_top, reach);
}

float footer_top(fields::FieldCtx &ctx, const SectionProps &s, std::optional<std::uint32_t> footer,
                 std::optional<float> made_for) {
    const auto *part = hf_part(ctx, footer);
    if (!part) return pageflow::largest;
    const auto laid = hf_flow(ctx, *part, *footer, s, AnchorArea{nullptr, 0, 0, 0, 2}, made_for);
    const float t0 = hf_finite(s.page_h) - hf_finite(s.footer) - laid.height;
    float t = t0;
    // A flowing table at the top of the footer keeps the upper half of its
    // top border inside the footer area.
    std::vector<const Placed::TableBox *> cells;
    for (const auto &item : laid.placed)
        if (const auto *b = std::get_if<Placed::TableBox>(&item.v);
            b && !b->story.is_body && b->story.id == *footer && b->path.size() == 1 && b->path[0] < part->blocks.size())
            if (const auto *tb = std::get_if<scribola_doc::Table>(&part->blocks[b->path[0]]->v); tb && !tb->props.float_)
                cells.push_back(b);
    if (cells.empty()) return t;
    for (const auto &item : laid.placed) {
        const auto *r = std::get_if<Placed::Rule>(&item.v);
        if (!r || r->dash == 0 || !(r->width > 0) || std::fabs(r->from.second - r->to.second) >= 0.01f) continue;
        for (const auto *b : cells)
            if (std::fabs(b->y - r->from.second) < 0.01f && b->x + 0.01f >= r->from.first &&
                b->x + b->w - 0.01f <= r->to.first) {
                t = std::min(t, t0 + r->from.second - r->width * 0.5f);
                break;
            }
    }
    return t;
}

namespace pageflow {

namespace {

// Section `section`'s headers and footers with inheritance, over the first
// `count` sections; `props(i)` gives section i's properties.
template <class Props>
std::pair<HeaderSet, HeaderSet> inherited_stories(std::size_t section, std::size_t count, const Props &props) {
    std::pair<HeaderSet, HeaderSet> out;
    auto take = [](std::optional<std::uint32_t> &into, const std::optional<std::uint32_t> &from) {
        if (!into && from) into = from;
    };
    for (std::size_t i = std::min(section + 1, count); i-- > 0;) {
        const SectionProps &s = props(i);
        take(out.first.default_, s.headers.default_), take(out.first.first, s.headers.first);
        take(out.first.even, s.headers.even);
        take(out.second.default_, s.footers.default_), take(out.second.first, s.footers.first);
        take(out.second.even, s.footers.even);
    }
    return out;
}

// The text width of the nearest earlier section that names the story among
// its headers (or footers), when the story is inherited from it and that
// width differs from this section's; nothing otherwise. `props(i)` gives
// section i's properties.
template <class Props>
std::optional<float> hf_inherited_width(std::size_t section, std::optional<std::uint32_t> story, bool footer,
                                        const Props &props) {
    if (!story) return std::nullopt;
    const SectionProps &E = props(section);
    if (hf_names(footer ? E.footers : E.headers, *story)) return std::nullopt;
    for (std::size_t i = section; i-- > 0;) {
        const SectionProps &s = props(i);
        if (!hf_names(footer ? s.footers : s.headers, *story)) continue;
        const float w = hf_text_width(s);
        if (std::fabs(w - hf_text_width(E)) > 0.01f) return w;
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<float> inherited_width(const PassCtx &pass, std::size_t section, std::optional<std::uint32_t> story,
                                     bool footer) {
    if (section >= pass.sections.size()) return std::nullopt;
    return hf_inherited_width(section, story, footer,
                              [&](std::size_t i) -> const SectionProps & { return pass.sections[i].second; });
}

} // namespace

std::pair<HeaderSet, HeaderSet> section_stories(const PassCtx &pass, std::size_t section) {
    return inherited_stories(section, pass.sections.size(),
                             [&](std::size_t i) -> const SectionProps & { return pass.sections[i].second; });
}

float default_header_bottom(PassCtx &pass, const std::vector<SectionProps> &own, std::size_t section) {
    if (section >= own.size()) return 0;
    const auto sec = [&](std::size_t i) -> const SectionProps & { return own[i]; };
    const auto header = inherited_stories(section, own.size(), sec).first.default_;
    auto &f = pass.fields;
    const auto page = f.page;
    const float top =
        header_bottom(f, own[section], header, pass.mirror, hf_inherited_width(section, header, false, sec));
    f.page = page;
    return top;
}

SectionExtents section_extents(PassCtx &pass, std::size_t section) {
    SectionExtents x;
    if (section >= pass.sections.size()) return x;
    const auto &E = pass.sections[section].second;
    x.top_first = x.top_other = finite_or(E.margin_top);
    if (pass.view != ViewPrint || E.text_direction != scribola_doc::props::TextDirection::Horizontal || !pass.doc)
        return x;
    const auto [headers, footers] = section_stories(pass, section);
    const bool even_odd = pass.doc->settings->even_odd_headers;
    const auto other = choose_header(headers, footers, E.title_page, false, even_odd, 1);
    const auto first = choose_header(headers, footers, E.title_page, true, even_odd, 1);
    auto &f = pass.fields;
    const auto page = f.page;
    x.top_other = header_bottom(f, E, other.header, pass.mirror, inherited_width(pass, section, other.header, false));
    x.foot_other = footer_top(f, E, other.footer, inherited_width(pass, section, other.footer, true));
    if (E.title_page && E.first_margins) {
        // A title page with margins of its own keeps its header and its
        // text within them.
        scribola_doc::section::SectionProps own = E;
        own.margin_top = E.first_margins->first, own.margin_bottom = E.first_margins->second;
        x.top_first = header_bottom(f, own, first.header, pass.mirror, inherited_width(pass, section, first.header, false));
        x.bottom_first = own.margin_bottom;
    } else {
        x.top_first = first.header == other.header ? x.top_other
                                                   : header_bottom(f, E, first.header, pass.mirror,
                                                                   inherited_width(pass, section, first.header, false));
    }
    x.foot_first = first.footer == other.footer
                       ? x.foot_other
                       : footer_top(f, E, first.footer, inherited_width(pass, section, first.footer, true));
    f.page = page;
    return x;
}

std::vector<Placed> story_items(fields::FieldCtx &ctx, std::uint32_t story, const SectionProps &s, float y,
                                std::uint32_t number, bool mirror, std::optional<float> made_for) {
    const auto *part = hf_part(ctx, story);
    if (!part) return {};
    return hf_flow(ctx, *part, story, s, hf_area(s, y, number, mirror), made_for).placed;
}

namespace {

// The wraps of the floating objects of a header or footer laid out with its
// top left corner at (x, y) on the page.
std::vector<FloatInfo> story_wraps(PassCtx &pass, const BlockFlow &laid, float x, float y) {
    std::vector<FloatInfo> wraps;
    auto &f = pass.fields;
    for (const auto &item : laid.placed) {
        const auto *o = std::get_if<Placed::Object>(&item.v);
        // An object standing in a line is no float; a floating one wraps
        // like any other.
        if (!o || o->in_line) continue;
        const auto *block = pass.doc->block(o->story, scribola_doc::Path(o->path));
        const auto *p = block ? block->para() : nullptr;
        const auto *obj = p ? p->object_at(o->offset) : nullptr;
        const scribola_doc::para::Float *placement = obj ? scribola_doc::para::placement_of(*obj) : nullptr;
        if (!placement) continue;
        // A picture wrapped tightly or through wraps by its outline.
        std::vector<std::pair<float, float>> outline;
        if (f.cache)
            if (auto found = picture_wrap_outline(pass.doc->media, *f.cache, *obj); found && *found) outline = **found;
        const FloatInfo w = contour_for(x + o->x, y + o->y, o->w, o->h, *placement, outline);
        if (w.no_beside != 2) wraps.push_back(w);
    }
    return wraps;
}

// The last page's key in the header and footer wrap caches, and whether it
// is the first page of its section.
std::tuple<std::size_t, std::uint32_t, bool> wrap_key(const PageFlow &flow) {
    const auto &page = flow.pages.back();
    const std::size_t n = flow.pages.size();
    const bool first = n == 1 || flow.pages[n - 2].section != page.section;
    return {page.section, page.number, first};
}

// The header (or footer) of the page the key names, laid out where it stands
// on the page with that page's number, and its top left corner there; none
// without a section of horizontal text, a chosen story or its part.
struct PageStory {
    BlockFlow laid;
    float x = 0, y = 0;
};
std::optional<PageStory> page_story(PassCtx &pass, const std::tuple<std::size_t, std::uint32_t, bool> &key,
                                    bool footer) {
    const auto &[section, number, first] = key;
    if (section >= pass.sections.size()) return std::nullopt;
    const SectionProps &E = pass.sections[section].second;
    if (E.text_direction != scribola_doc::props::TextDirection::Horizontal) return std::nullopt;
    const auto [headers, footers] = section_stories(pass, section);
    const auto choice = choose_header(headers, footers, E.title_page, first, pass.doc->settings->even_odd_headers, number);
    const auto story = footer ? choice.footer : choice.header;
    auto &f = pass.fields;
    const auto *part = hf_part(f, story);
    if (!part) return std::nullopt;
    const auto saved_page = f.page;
    f.page.page = number;
    const auto made_for = inherited_width(pass, section, story, footer);
    PageStory out;
    out.x = finite_or(E.margin_left) + finite_or(E.gutter);
    out.y = finite_or(E.header);
    if (footer) {
        const auto measured = hf_flow(f, *part, *story, E, AnchorArea{nullptr, 0, 0, 0, 2}, made_for);
        out.y = finite_or(E.page_h) - finite_or(E.footer) - measured.height;
    }
    out.laid = hf_flow(f, *part, *story, E, hf_area(E, out.y, number, pass.mirror), made_for);
    f.page = saved_page;
    return out;
}

} // namespace

const std::vector<FloatInfo> &footer_float_wraps(PassCtx &pass, const PageFlow &flow) {
    static const std::vector<FloatInfo> none;
    if (pass.continuous || pass.view == ViewRead || flow.pages.empty() || !pass.doc) return none;
    const auto key = wrap_key(flow);
    if (const auto it = pass.footer_float_wraps.find(key); it != pass.footer_float_wraps.end()) return it->second;
    // Stored empty first: layouts made while it is computed see no footer wraps.
    pass.footer_float_wraps[key];
    const auto story = page_story(pass, key, true);
    auto &slot = pass.footer_float_wraps[key];
    if (story) slot = story_wraps(pass, story->laid, story->x, story->y);
    return slot;
}

const std::vector<Rect> &header_wraps(PassCtx &pass, const PageFlow &flow) {
    static const std::vector<Rect> none;
    if (flow.pages.empty() || !pass.doc) return none;
    const auto key = wrap_key(flow);
    if (const auto it = pass.header_wraps.find(key); it != pass.header_wraps.end()) return it->second;
    const auto story = page_story(pass, key, false);
    if (!story) return none;
    // What the header's floating objects and tables occupy, on the page.
    std::vector<Rect> rects;
    for (const auto &w : story_wraps(pass, story->laid, story->x, story->y)) rects.push_back({w.x, w.y, w.w, w.h});
    for (const auto &t : story->laid.float_tables)
        rects.push_back({story->x + t[0], story->y + t[1], t[2], t[3]});
    auto &slot = pass.header_wraps[key];
    slot = std::move(rects);
    return slot;
}

void lay_out_headers(PassCtx &pass, std::vector<Page> &pages, const std::vector<SectionProps> &own) {
    if (!pass.doc) return;
    auto &f = pass.fields;
    const auto saved_page = f.page;
    const auto saved_scope = f.styleref_page;
    const bool even_odd = pass.doc->settings->even_odd_headers;
    std::vector<bool> seen(own.size(), false);
    for (std::size_t pi = 0; pi < pages.size(); ++pi) {
        auto &page = pages[pi];
        if (page.section >= own.size() || page.section >= pass.sections.size()) continue;
        // A section that starts on a page another section opened has that
        // page as its first; a later page it opens is not a first page.
        const bool first_of_section =
            !seen[page.section] && (pi == 0 || own[page.section].start != scribola_doc::section::SectionStart::Continuous);
        seen[page.section] = true;
        const SectionProps &E = own[page.section];
        const auto [headers, footers] = section_stories(pass, page.section);
        const auto choice = choose_header(headers, footers, E.title_page, first_of_section, even_odd, page.number);
        page.header_kind = choice.kind;
        f.page.page = page.number;
        f.page.format = std::uint8_t(E.page_num_format);
        f.page.pages = pass.counts.total;
        f.page.section_pages = page.section < pass.counts.sections.size() ? pass.counts.sections[page.section] : 1;
        f.page.section = std::uint32_t(std::min<std::size_t>(page.section + 1, UINT32_MAX));
        f.styleref_page.reset();
        if (f.style_index) {
            std::optional<std::size_t> lo, hi;
            for (const auto &item : page.items) {
                const auto *l = std::get_if<Placed::Lines>(&item.v);
                if (!l || !l->story.is_body) continue;
                const auto it = f.style_index->by_path.find(scribola_doc::Path(l->path));
                if (it == f.style_index->by_path.end()) continue;
                lo = lo ? std::min(*lo, it->second) : it->second;
                hi = hi ? std::max(*hi, it->second) : it->second;
            }
            if (lo) {
                f.styleref_page = std::make_shared<const styleref::Scope>(styleref::Scope::page(*lo, *hi));
            } else {
                const auto &entries = f.style_index->entries;
                std::size_t at = 0;
                while (at < entries.size() && (entries[at].path.empty() || entries[at].path[0] < page.first_block)) ++at;
                f.styleref_page = std::make_shared<const styleref::Scope>(styleref::Scope::empty_page(at));
            }
        }
        const float x = finite_or(E.margin_left) + finite_or(E.gutter);
        page.header.clear(), page.footer.clear();
        page.header_story.reset(), page.footer_story.reset();
        const auto own_props = [&](std::size_t i) -> const SectionProps & { return own[i]; };
        if (hf_part(f, choice.header)) {
            const float dist = finite_or(E.header);
            page.header = story_items(f, *choice.header, E, dist, page.number, pass.mirror,
                                      hf_inherited_width(page.section, choice.header, false, own_props));
            move_items(page.header, 0, x, dist);
            page.header_story = choice.header;
        }
        if (const auto *part = hf_part(f, choice.footer)) {
            const auto made_for = hf_inherited_width(page.section, choice.footer, true, own_props);
            const auto measured = hf_flow(f, *part, *choice.footer, E, AnchorArea{nullptr, 0, 0, 0, 2}, made_for);
            const float y = finite_or(E.page_h) - finite_or(E.footer) - measured.height;
            page.footer = story_items(f, *choice.footer, E, y, page.number, pass.mirror, made_for);
            move_items(page.footer, 0, x, y);
            page.footer_story = choice.footer;
        }
    }
    f.page = saved_page;
    f.styleref_page = saved_scope;
}

} // namespace pageflow

} // namespace scribola_layout
