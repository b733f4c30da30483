#include "scribola_layout/flow.hpp"
#include "floats/floats_para.hpp"
#include "scribola_doc/object_helpers.hpp"
#include "scribola_layout/cache.hpp"
#include "scribola_layout/fields.hpp"
#include "scribola_layout/outline.hpp"
#include "scribola_layout/place.hpp"
#include "scribola_layout/table.hpp"

#include "scribola_doc/document.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_doc/styles.hpp"
#include "scribola_doc/wrap.hpp"

#include <algorithm>
#include <cmath>

namespace scribola_layout {
namespace {

using scribola_doc::para::Float;
using scribola_doc::para::InlineObject;
using scribola_doc::para::placement_of;

// Whether a floating object in a cell stands against the page rather than
// the cell: set so in the file, with a page reference both ways.
bool against_the_page(const Float &f) {
    using RF = scribola_doc::wrap::RelativeFrom;
    const auto h = f.h_rel, v = f.v_rel;
    const bool page_h = h == RF::Margin || h == RF::Page || h == RF::LeftMargin || h == RF::RightMargin ||
                        h == RF::InsideMargin || h == RF::OutsideMargin;
    const bool page_v = v == RF::Margin || v == RF::Page || v == RF::TopMargin || v == RF::BottomMargin ||
                        v == RF::InsideMargin || v == RF::OutsideMargin;
    return f.outside_cell && page_h && page_v;
}

float flow_finite(float v, float d = 0) { return std::isfinite(v) ? v : d; }
float wrap_distance(float d) { return std::isfinite(d) && d > 0 ? std::min(d, 1584.0f) : 0.0f; }

enum class Wrap { None, Square, Tight, Through, TopAndBottom };

Wrap wrap_kind(const Float &f) {
    using scribola_doc::para::WrapMode;
    switch (f.wrap) {
    case WrapMode::Square: return Wrap::Square;
    case WrapMode::Tight: return Wrap::Tight;
    case WrapMode::Through: return Wrap::Through;
    case WrapMode::TopAndBottom: return Wrap::TopAndBottom;
    default: return Wrap::None; // inline, behind and in front of the text
    }
}

} // namespace

// Every record of a page is as large as the largest kind, and a long
// table's pages hold hundreds of thousands of them.
static_assert(sizeof(Placed) <= 80, "a kind of placed record grew past 72 bytes");

namespace {

// Holds what an item's own paragraph needs kept; the layout itself is freed
// by the pointer this deleter came with.
struct OwnKeep {
    std::shared_ptr<const para::ParaLayout> layout;
    std::shared_ptr<const scribola_doc::para::Paragraph> own;
    void operator()(const para::ParaLayout *) const {}
};

} // namespace

std::shared_ptr<const para::ParaLayout> with_own(std::shared_ptr<const para::ParaLayout> layout,
                                                 std::shared_ptr<const scribola_doc::para::Paragraph> own) {
    const para::ParaLayout *p = layout.get();
    return std::shared_ptr<const para::ParaLayout>(p, OwnKeep{std::move(layout), std::move(own)});
}

const scribola_doc::para::Paragraph *Placed::Lines::own() const {
    const auto *keep = std::get_deleter<OwnKeep>(layout);
    return keep ? keep->own.get() : nullptr;
}

void Placed::offset(float dx, float dy) {
    std::visit(
        [&](auto &it) {
            using T = std::decay_t<decltype(it)>;
            if constexpr (std::is_same_v<T, Rule>) {
                it.from.first += dx, it.from.second += dy, it.to.first += dx, it.to.second += dy;
            } else if constexpr (std::is_same_v<T, Object>) {
                // The area the object is anchored in moves with it.
                it.x += dx, it.y += dy, it.anchor_x += dx, it.anchor_y += dy;
            } else {
                it.x += dx, it.y += dy;
            }
        },
        v);
}

FlowObstacle contour_for(float x, float y, float w, float h, const Float &f,
                         std::span<const std::pair<float, float>> polygon) {
    FlowObstacle o;
    const Wrap wrap = wrap_kind(f);
    if (wrap == Wrap::None) {
        o.no_beside = 2;
        return o;
    }
    x = flow_finite(x), y = flow_finite(y), w = std::max(flow_finite(w), 0.0f), h = std::max(flow_finite(h), 0.0f);
    o.side = std::uint8_t(f.wrap_text);
    float rot = std::isfinite(f.rot) ? std::fmod(f.rot, 360.0f) : 0.0f;
    const float rad = rot * 0.017453292f;
    const float cx = x + w / 2, cy = y + h / 2;
    const float dist = wrap_distance(f.dist), top = wrap_distance(f.dist_top), bottom = wrap_distance(f.dist_bottom);
    if ((wrap == Wrap::Tight || wrap == Wrap::Through) && !polygon.empty()) {
        std::vector<contour::Point> pts;
        const float c = std::cos(rad), s = std::sin(rad);
        for (std::size_t i = 0; i < polygon.size() && i < contour::max_points; ++i) {
            float px = x + polygon[i].first * w, py = y + polygon[i].second * h;
            if (f.flip_h) px = 2 * cx - px;
            if (f.flip_v) py = 2 * cy - py;
            const float dx = px - cx, dy = py - cy;
            pts.emplace_back(cx + dx * c - dy * s, cy + dx * s + dy * c);
        }
        auto box = contour::Contour::make(pts, wrap == Wrap::Through, dist, top, bottom);
        if (box.contour) {
            o.x = box.x, o.y = box.y, o.w = box.w, o.h = box.h;
            o.contour = std::move(box.contour);
            return o;
        }
    }
    const float tw = std::fabs(std::cos(rad)) * w + std::fabs(std::sin(rad)) * h;
    const float th = std::fabs(std::sin(rad)) * w + std::fabs(std::cos(rad)) * h;
    o.x = cx - tw / 2 - dist, o.y = cy - th / 2 - top;
    o.w = tw + 2 * dist, o.h = th + top + bottom;
    o.no_beside = wrap == Wrap::TopAndBottom ? 1 : 0;
    return o;
}

std::vector<contour::WrapObstacle> local_obstacles(std::span<const FlowObstacle> obstacles, float ox, float oy) {
    std::vector<contour::WrapObstacle> out;
    for (const auto &f : obstacles) {
        contour::WrapObstacle o;
        o.top = f.y - oy, o.bottom = f.y + f.h - oy, o.left = f.x - ox, o.right = f.x + f.w - ox;
        if (!(o.bottom > 0)) continue;
        o.contour = f.contour;
        o.side = f.side, o.no_beside = f.no_beside, o.exact_probe = f.exact_probe;
        out.push_back(std::move(o));
    }
    return out;
}

std::vector<std::uint8_t> object_visibility(const scribola_doc::Document &doc, const scribola_doc::para::Paragraph &p,
                                            const para::TableFormatting *cell_text, bool show_hidden,
                                            bool hide_deletions, bool hide_moves) {
    std::vector<std::uint8_t> out;
    if (p.objects.empty() || (show_hidden && !hide_deletions && !hide_moves)) return out;
    out.assign(p.objects.size(), 0);
    const auto offsets = p.object_offsets();
    const scribola_doc::props::CharProps *cell = cell_text ? &cell_text->chr : nullptr;
    // Text past the last run is in the paragraph mark's formatting.
    std::size_t run = 0, run_end = p.runs.empty() ? 0 : p.runs[0].len;
    std::optional<bool> hidden; // of the current run, resolved once
    for (std::size_t k = 0; k < offsets.size() && k < out.size(); ++k) {
        while (run < p.runs.size() && offsets[k] >= run_end) {
            ++run, hidden.reset();
            if (run < p.runs.size()) run_end += p.runs[run].len;
        }
        if (!hidden) {
            const auto &props = run < p.runs.size() ? p.runs[run].props : p.mark;
            hidden = para::out_of_view(doc.styles->resolve_char_in(p.props.style, cell, props), doc, show_hidden,
                                 hide_deletions, hide_moves);
        }
        out[k] = *hidden ? 1 : 0;
    }
    return out;
}

float border_band(const std::optional<scribola_doc::props::Border> &border) {
    return border && border->visible() ? flow_finite(border->width) + flow_finite(border->space) : 0.0f;
}

float place_lines(std::vector<Placed> &out, scribola_doc::StoryRef story, const Path &path,
                  const std::shared_ptr<const para::ParaLayout> &layout, std::uint64_t first, std::uint64_t end,
                  float x, float y, float width, float band_top, float band_bottom, float join) {
    if (!layout || first >= layout->lines.size() || end == 0 || end > layout->lines.size() || end <= first)
        return y;
    const auto &L = *layout;
    const auto &p = L.props;
    const float a = std::min(p.indent_left, p.indent_left + p.indent_first), b = p.indent_right;
    float left = p.bidi ? x + b : x + a, right = p.bidi ? x + width - a : x + width - b;
    const float top = y - band_top - join;
    const float lines_bottom = y + (L.lines[end - 1].top + L.lines[end - 1].height - L.lines[first].top);
    const float box_bottom = lines_bottom + band_bottom;
    auto sane = [](float v) { return std::isfinite(v) && v > 0 ? v : 0.0f; };
    if (p.shading) {
        const float pad = !p.borders ? 0.0f : !p.borders->left ? 4.0f : p.borders->left->space;
        out.push_back({Placed::Fill{*p.shading, left - pad, top, sane(right - left + 2 * pad), sane(box_bottom - top)}});
    }
    out.push_back({Placed::Lines{path, story, layout, std::uint32_t(first), std::uint32_t(end), x, y, 0}});
    if (p.borders) {
        const auto &bd = *p.borders;
        left -= bd.left ? bd.left->space : 0.0f;
        right += bd.right ? bd.right->space : 0.0f;
        auto rule = [&](const scribola_doc::props::Border &br, std::pair<float, float> from, std::pair<float, float> to) {
            out.push_back({Placed::Rule{br.color, br.width, std::uint8_t(br.style), 0, from, to}});
        };
        if (bd.top && bd.top->visible() && band_top > 0) {
            const float ry = y - bd.top->space - bd.top->width / 2;
            rule(*bd.top, {left, ry}, {right, ry});
        }
        if (bd.bottom && bd.bottom->visible() && band_bottom > 0) {
            const float ry = lines_bottom + bd.bottom->space + bd.bottom->width / 2;
            rule(*bd.bottom, {left, ry}, {right, ry});
        }
        if (bd.left && bd.left->visible()) rule(*bd.left, {left, top}, {left, box_bottom});
        if (bd.right && bd.right->visible()) rule(*bd.right, {right, top}, {right, box_bottom});
    }
    return lines_bottom;
}

bool same_border_group(const scribola_doc::Document &doc, const scribola_doc::Blocks &blocks, std::size_t count,
                       std::size_t a, std::uint8_t compare, std::size_t b, const para::TableFormatting *cell) {
    if (compare != 1 || a >= count || b >= count || a >= blocks.size() || b >= blocks.size()) return false;
    const auto *pa = std::get_if<scribola_doc::para::Paragraph>(&blocks[a]->v);
    const auto *pb = std::get_if<scribola_doc::para::Paragraph>(&blocks[b]->v);
    if (!pa || !pb) return false;
    const auto ra = doc.styles->resolve_para_in(pa->props, cell ? &cell->para : nullptr);
    if (!ra.borders) return false;
    const auto rb = doc.styles->resolve_para_in(pb->props, cell ? &cell->para : nullptr);
    return ra.borders && rb.borders && *ra.borders == *rb.borders && ra.indent_left == rb.indent_left &&
           ra.indent_right == rb.indent_right;
}

namespace {

// The previous paragraph of a flow, for the spacing and borders of the next.
struct FlowPrev {
    std::string style;
    float after = 0;
    bool contextual = false;
    float bottom = 0; // where its placed lines end
    bool after_auto = false;
    bool listed = false; // it showed a list label
};

// One call of `flow_blocks`: its input, the cache and list counters it uses,
// and what each block hands on to the next: y, the obstacles and float
// rectangles, the previous paragraph, and each paragraph's layout and label.
struct BlockWalk {
    BlockWalk(fields::FieldCtx &context, scribola_doc::StoryRef walk_story, const scribola_doc::Blocks &list,
              bool cell, float box_width, const para::TableFormatting *text, std::uint32_t nesting,
              const AnchorArea &anchor_area, LayoutCache &layout_cache, scribola_doc::numbering::Counters &list_counters,
              BlockFlow &flow)
        : ctx(context), story(walk_story), blocks(list), in_cell(cell), width(box_width), cell_text(text),
          depth(nesting), area(anchor_area), cache(layout_cache), counters(list_counters), out(flow),
          layouts(list.size()), labels(list.size()) {}

    fields::FieldCtx &ctx;
    scribola_doc::StoryRef story;
    const scribola_doc::Blocks &blocks;
    bool in_cell;
    float width;
    const para::TableFormatting *cell_text;
    std::uint32_t depth;
    const AnchorArea &area;
    LayoutCache &cache;
    scribola_doc::numbering::Counters &counters;
    BlockFlow &out;
    bool frames = true;
    std::vector<FlowObstacle> obstacles;
    std::vector<std::array<float, 4>> float_rects;
    float y = 0, floats_bottom = 0, last_top = 0;
    std::optional<FlowPrev> prev;
    std::vector<std::shared_ptr<const para::ParaLayout>> layouts;
    std::vector<std::optional<para::LabelSpec>> labels;

    const scribola_doc::para::Paragraph *para_of(std::size_t k) const {
        if (k >= blocks.size()) return nullptr;
        return std::get_if<scribola_doc::para::Paragraph>(&blocks[k]->v);
    }
    std::shared_ptr<const para::ParaLayout> layout_of(std::size_t k) {
        if (!layouts[k]) {
            if (ctx.document) labels[k] = next_list_label(*ctx.document, counters, *para_of(k));
            layouts[k] = cache.para(ctx, *para_of(k), cell_text, {}, labels[k], width);
        }
        return layouts[k];
    }
    bool same_group(std::size_t a, std::size_t b) const {
        return ctx.document && same_border_group(*ctx.document, blocks, blocks.size(), a, 1, b, cell_text);
    }
};

// Frames float (except inside text boxes): placed against the box, they
// leave y and the previous paragraph as they were.
bool frames_float(const fields::FieldCtx &ctx, scribola_doc::StoryRef story) {
    if (story.is_body || !ctx.document) return true;
    auto it = ctx.document->parts.find(story.id);
    return it == ctx.document->parts.end() || it->second.kind != scribola_doc::PartKind::TextBox;
}

// A table block: its rows one under the other at y. Tables nested deeper
// than 8 levels are skipped. Spacing is not compared across a table.
// Where a floating table of the flow goes, in flow coordinates: by its
// anchors, alignments and offsets as a floating object, then clear of the
// floating tables and frames before it unless it may overlap them.
std::array<float, 4> floating_table_place(const BlockWalk &w, const scribola_doc::Table &t,
                                          const scribola_doc::table::TableFloat &tf, const table::TableLayout &tl) {
    double rows = 0;
    for (const auto &r : tl.rows) rows += r.height;
    const float width = std::clamp(flow_finite(tl.width), 1.0f, 100000.0f);
    const float height = float(std::clamp(std::isfinite(rows) ? rows : 0.0, 0.0, 100000.0));
    Float f;
    f.h_rel = tf.h_rel, f.v_rel = tf.v_rel, f.h_align = tf.h_align, f.v_align = tf.v_align;
    f.x = tf.x, f.y = tf.y;
    using RF = scribola_doc::wrap::RelativeFrom;
    const bool no_page = !(w.area.kind != 2 && w.area.page);
    // Without a page a margin or page anchor keeps the table at the flow's y.
    if (no_page && (tf.v_rel == RF::Margin || tf.v_rel == RF::Page))
        f.y = 0, f.v_align.reset();
    auto at = anchor_position(w.area, f, 0, w.width, w.y, width, height);
    at[2] = width, at[3] = height;
    // Against the text a y alignment still holds without a page: the flow's y
    // is its origin, with no room to align in.
    if (no_page && f.v_align) {
        using scribola_doc::para::FloatAlign;
        const float y = flow_finite(w.y);
        switch (*f.v_align) {
        case FloatAlign::Start:
        case FloatAlign::Inside: at[1] = y; break;
        case FloatAlign::Center: at[1] = y - height / 2; break;
        case FloatAlign::End:
        case FloatAlign::Outside: at[1] = y - height; break;
        }
    }
    // Older documents shift an offset-placed table left by its first cell's margin.
    if (!tf.h_align && w.ctx.document && w.ctx.document->settings->compat_mode < 15)
        at[0] -= table::first_cell_left_margin(*w.ctx.document, t);
    for (float &v : at) v = flow_finite(v);
    std::vector<Rect> before;
    for (const auto &r : w.float_rects) before.push_back({r[0], r[1], r[2], r[3]});
    return avoid_table_overlap(at, tf, before, false, 0);
}

void flow_table_block(BlockWalk &w, std::size_t k, const Path &path) {
    const auto *t = k < w.blocks.size() ? std::get_if<scribola_doc::Table>(&w.blocks[k]->v) : nullptr;
    // Tables nest eight deep; one deeper is left out.
    if (!t || w.depth > 8) return;
    const auto &tf = t->props.float_;
    using RF = scribola_doc::wrap::RelativeFrom;
    // A footer measured on its own leaves out a table that floats against the page.
    if (tf && tf->v_rel == RF::Page && !w.in_cell && w.area.kind == 2 && !w.story.is_body && w.ctx.document) {
        const auto part = w.ctx.document->parts.find(w.story.id);
        if (part != w.ctx.document->parts.end() && part->second.kind == scribola_doc::PartKind::Footer) return;
    }
    auto tl = table::layout_table(w.ctx, w.story, *t, path, w.depth + 1, w.width);
    for (auto &o : tl.page_placed) w.out.page_placed.push_back(std::move(o));
    auto place_rows = [&](float x, float y) {
        for (const auto &row : tl.rows) {
            for (const auto &item : row.placed) {
                w.out.placed.push_back(item);
                w.out.placed.back().offset(x, y);
            }
            y += row.height;
        }
        return y;
    };
    if (tf) {
        // It floats: the flow's y and the previous paragraph stay as they were.
        const auto at = floating_table_place(w, *t, *tf, tl);
        place_rows(at[0], at[1]);
        auto d = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1584.0f) : 0.0f; };
        const float l = d(tf->dist[0]), top = d(tf->dist[1]), r = d(tf->dist[2]), b = d(tf->dist[3]);
        const std::array<float, 4> outer{at[0] - l, at[1] - top, std::max(at[2] + l + r, 0.0f),
                                         std::max(at[3] + top + b, 0.0f)};
        w.out.float_tables.push_back(outer);
        w.float_rects.push_back(outer);
        FlowObstacle o;
        o.x = outer[0], o.y = outer[1], o.w = outer[2], o.h = outer[3];
        o.exact_probe = 1;
        o.table = true;
        w.obstacles.push_back(o);
        if (tf->v_rel == RF::Page) w.out.page_obstacles.push_back(o);
        return;
    }
    w.prev.reset();
    // An inline table starts below the obstacles that reach into its band.
    float start = w.y;
    const float left = tl.x, right = tl.x + tl.width;
    for (int tries = 0; tries < 64; ++tries) {
        std::optional<float> below;
        for (const auto &o : w.obstacles)
            if (o.y <= start + 0.01f && o.y + o.h > start && o.x < right && o.x + o.w > left)
                below = std::max(below.value_or(o.y + o.h), o.y + o.h);
        if (!below) break;
        start = *below;
    }
    w.y = place_rows(tl.x, start);
}

} // namespace

float frame_width(const scribola_doc::props::TextFrame &fr, const para::ParaLayout &laid) {
    float fw = 0;
    if (fr.w) {
        fw = *fr.w;
    } else {
        for (std::size_t i = 0; i < laid.lines.size(); ++i) {
            const auto a = laid.x_of(i, laid.lines[i].start_offset), b = laid.x_of(i, laid.lines[i].end_offset);
            if (a && b) fw = std::max(fw, std::fabs(*b - *a));
        }
        fw += std::max(laid.props.indent_left, 0.0f) + std::max(laid.props.indent_right, 0.0f);
    }
    return std::clamp(flow_finite(fw, 1.0f), 1.0f, 1584.0f);
}

float frame_height(const scribola_doc::props::TextFrame &fr, const para::ParaLayout &laid) {
    float fh = flow_finite(laid.height);
    if (fr.h && std::isfinite(*fr.h)) fh = fr.h_exact ? *fr.h : std::max(*fr.h, fh);
    return fh;
}

Float frame_placement(const scribola_doc::props::TextFrame &fr) {
    Float fl;
    using scribola_doc::para::WrapMode;
    fl.wrap = fr.wrap == "notBeside" ? WrapMode::TopAndBottom
              : fr.wrap == "through" ? WrapMode::Through
              : fr.wrap == "none"    ? WrapMode::InFrontOfText
              : fr.wrap == "tight"   ? WrapMode::Tight
                                     : WrapMode::Square;
    fl.dist = fr.h_space, fl.dist_top = fl.dist_bottom = fr.v_space;
    // The frame in the terms of a floating object, placed by the same rule:
    // against its column, paragraph, margin or page.
    using scribola_doc::para::FloatAlign;
    using RF = scribola_doc::wrap::RelativeFrom;
    fl.h_rel = fr.h_anchor == "margin" ? RF::Margin : fr.h_anchor == "page" ? RF::Page : RF::Column;
    fl.v_rel = fr.v_anchor == "margin" ? RF::Margin : fr.v_anchor == "page" ? RF::Page : RF::Paragraph;
    auto align_of = [](const auto &name, std::string_view start, std::string_view end) -> std::optional<FloatAlign> {
        if (!name) return std::nullopt;
        if (*name == start) return FloatAlign::Start;
        if (*name == "center") return FloatAlign::Center;
        if (*name == end) return FloatAlign::End;
        if (*name == "inside") return FloatAlign::Inside;
        if (*name == "outside") return FloatAlign::Outside;
        return std::nullopt;
    };
    fl.h_align = align_of(fr.x_align, "left", "right");
    fl.v_align = align_of(fr.y_align, "top", "bottom");
    fl.x = fr.x, fl.y = fr.y;
    return fl;
}

namespace {

// The room the paragraph's top and bottom borders take; none between
// paragraphs that share one border group.
std::pair<float, float> paragraph_border_bands(const BlockWalk &w, std::size_t k, const para::ResolvedPara &props) {
    float top_band = 0, bottom_band = 0;
    if (props.borders) {
        if (props.borders->top && props.borders->top->width > 0)
            top_band = props.borders->top->width + props.borders->top->space;
        if (props.borders->bottom && props.borders->bottom->width > 0)
            bottom_band = props.borders->bottom->width + props.borders->bottom->space;
        if (k > 0 && w.same_group(k - 1, k)) top_band = 0;
        if (w.same_group(k, k + 1)) bottom_band = 0;
    }
    return {top_band, bottom_band};
}

// A framed paragraph at its frame's size and place, an obstacle to the text
// that follows.
void place_framed_paragraph(BlockWalk &w, std::size_t k, const Path &path,
                            std::shared_ptr<const para::ParaLayout> laid, float at_y) {
    const float width = w.width;
    const auto &fr = *laid->props.frame;
    const float fw = frame_width(fr, *laid);
    if (std::fabs(fw - width) > 0.01f) laid = w.cache.para(w.ctx, *w.para_of(k), w.cell_text, {}, w.labels[k], fw);
    const float fh = frame_height(fr, *laid);
    const Float fl = frame_placement(fr);
    const auto at = anchor_position(w.area, fl, 0, width, at_y, fw, fh);
    const float fx = at[0], fy = at[1];
    const auto [top_band, bottom_band] = paragraph_border_bands(w, k, laid->props);
    place_lines(w.out.placed, w.story, path, laid, 0, laid->lines.size(), fx, fy + top_band, fw, top_band,
                bottom_band, 0);
    FlowObstacle o = contour_for(fx, fy, fw, fh, fl, {});
    if (o.no_beside != 2) w.obstacles.push_back(o);
    w.float_rects.push_back({fx, fy, fw, fh});
}

// Space before: collapsed against the previous paragraph's space after, and
// dropped between paragraphs of one style with contextual spacing.
float paragraph_top(BlockWalk &w, std::size_t k, const para::ResolvedPara &props) {
    float before = props.space_before;
    if (w.prev) {
        const auto *settings = w.ctx.document ? &*w.ctx.document->settings : nullptr;
        // Older documents that allow the space of one style in tables keep it
        // between the paragraphs of a cell.
        const bool legacy_cell = w.in_cell && settings && settings->allow_space_of_same_style_in_table &&
                                 (settings->compat_mode == 11 || settings->compat_mode == 12 || settings->compat_mode == 14);
        const bool sum_spacing = settings && settings->sum_paragraph_spacing;
        const auto [a, sp] =
            spaces_meet({w.prev->style, w.prev->after, w.prev->contextual, w.prev->after_auto, w.prev->listed}, props,
                        k > 0 && w.labels[k].has_value(), sum_spacing, !legacy_cell);
        // A space after the meeting drops is taken back.
        w.y -= w.prev->after - a;
        before = sp;
    }
    if (k == 0 && props.space_before_auto) before = 0;
    if (k > 0) before = std::max(before, 0.0f);
    return w.y + before;
}

// In a cell of the body on the page being built, an object set against the
// page goes on the page where the file puts it and keeps no text of the
// cell away.
void place_object_on_page(BlockWalk &w, const Path &path, const InlineObject &obj, const Float &f,
                          std::uint32_t offset, float top, float ow, float oh) {
    const AnchorArea page{w.ctx.page_geometry, 0, 0, w.ctx.page_flags, w.ctx.page_kind};
    const auto r = anchor_position(page, f, 0, w.width, top, ow, oh);
    Placed::Object rec{.path = path,
                       .story = w.story,
                       .rot = f.spin().angle,
                       .x = r[0],
                       .y = r[1],
                       .w = r[2],
                       .h = r[3],
                       .offset = offset,
                       .wrap_text = std::uint8_t(f.wrap),
                       .flip_h = f.flip_h,
                       .flip_v = f.flip_v};
    // Its text box goes to the page with it, right after its record.
    auto content = floats::floating_box_content(w.ctx, obj, rec, ViewPrint, w.depth);
    w.out.page_placed.push_back({rec});
    for (auto &c : content) w.out.page_placed.push_back(std::move(c));
}

// Any other floating object against the box, or against the page the box
// sits on; one that wraps is an obstacle to the text.
void place_object_in_box(BlockWalk &w, const Path &path, const InlineObject &obj, const Float &f,
                         std::uint32_t offset, float top, float ow, float oh) {
    // Against the paragraph from where it stands before its space before,
    // against anything else from its text's top.
    const float caller_y = f.v_rel == scribola_doc::para::RelativeFrom::Paragraph ? w.y : top;
    const auto at = anchor_position(w.area, f, 0, w.width, caller_y, ow, oh);
    const float ox = at[0], oy = at[1];
    std::vector<std::pair<float, float>> poly;
    if (w.ctx.document) {
        if (auto outline = picture_wrap_outline(w.ctx.document->media, w.cache, obj); outline && *outline)
            poly = **outline;
    }
    FlowObstacle o = contour_for(ox, oy, ow, oh, f, poly);
    if (o.no_beside != 2) {
        w.obstacles.push_back(o);
        // The lowest point of the object itself, turned, without its
        // distance from the text.
        const float r = f.spin().angle * 0.017453292f;
        const float a = std::fabs(ow * std::sin(r)), b = std::fabs(oh * std::cos(r));
        const float th = (std::isfinite(a) ? a : 0.0f) + (std::isfinite(b) ? b : 0.0f);
        w.floats_bottom = std::max(w.floats_bottom, oy + (oh - th) / 2 + std::max(th, 0.0f));
    }
    Placed::Object rec{.path = path,
                       .story = w.story,
                       .rot = f.spin().angle,
                       .x = ox,
                       .y = oy,
                       .w = ow,
                       .h = oh,
                       .anchor_x = 0,
                       .anchor_y = w.y,
                       .offset = offset,
                       .wrap_text = std::uint8_t(f.wrap),
                       .flip_h = f.flip_h,
                       .flip_v = f.flip_v};
    // A text box shows its text here as it does in the body: a header's,
    // a cell's or a note's box is no empty frame.
    auto content = floats::floating_box_content(w.ctx, obj, rec, ViewPrint, w.depth);
    w.out.placed.push_back({rec});
    for (auto &c : content) w.out.placed.push_back(std::move(c));
}

// The floating objects anchored in a paragraph: against the page when the
// box sits on one, else against the box.
void place_anchored_objects(BlockWalk &w, const scribola_doc::para::Paragraph &para, const Path &path, float top) {
    const auto offsets = para.object_offsets();
    const auto kept_out =
        w.ctx.document ? object_visibility(*w.ctx.document, para, w.cell_text, w.ctx.view.show_hidden,
                                           w.ctx.hide_deletions != 0, w.ctx.hide_moves != 0)
                       : std::vector<std::uint8_t>{};
    for (std::size_t oi = 0; oi < para.objects.size(); ++oi) {
        const auto &obj = para.objects[oi];
        float ow = 0, oh = 0;
        const Float *f = placement_of(obj, ow, oh);
        if (!f || f->wrap == scribola_doc::para::WrapMode::Inline || f->hidden) continue;
        if (oi < kept_out.size() && kept_out[oi]) continue;
        ow = std::clamp(flow_finite(ow, 1.0f), 1.0f, 4000.0f), oh = std::clamp(flow_finite(oh, 1.0f), 1.0f, 4000.0f);
        const std::uint32_t offset = oi < offsets.size() ? text_offset(offsets[oi]) : 0;
        if (w.in_cell && w.story.is_body && w.ctx.page_geometry && against_the_page(*f))
            place_object_on_page(w, path, obj, *f, offset, top, ow, oh);
        else
            place_object_in_box(w, path, obj, *f, offset, top, ow, oh);
    }
}

// The paragraph's lines, wrapped around the obstacles so far, with its
// inline boxes; y moves past it and its space after.
void place_paragraph_lines(BlockWalk &w, std::size_t k, const Path &path, const scribola_doc::para::Paragraph &para,
                           std::shared_ptr<const para::ParaLayout> laid, const para::ResolvedPara &props,
                           float top) {
    const auto [top_band, bottom_band] = paragraph_border_bands(w, k, props);
    // The wrap is measured from where the lines start, below the top
    // border's band: measured from the paragraph's top, every obstacle would
    // stand that band too high against the text.
    const float text_top0 = top + top_band;
    auto local = local_obstacles(w.obstacles, 0, text_top0);
    if (!local.empty()) laid = w.cache.para(w.ctx, para, w.cell_text, local, w.labels[k], w.width);
    const float first_top = laid->lines.empty() ? 0.0f : std::max(laid->lines.front().top, 0.0f);
    const float text_top = text_top0 + first_top;
    const bool joined = k > 0 && w.same_group(k - 1, k) && w.prev;
    const float join = joined ? std::max(text_top - w.prev->bottom, 0.0f) : 0.0f;
    const float bottom = place_lines(w.out.placed, w.story, path, laid, 0, laid->lines.size(), 0, text_top, w.width,
                                     top_band, bottom_band, join);
    floats::place_inline_objects(w.ctx, w.out.placed, w.story, path, para, *laid, 0, laid->lines.size(), 0, text_top,
                                 {0, w.y}, ViewPrint, w.depth);
    const bool last = k + 1 == w.blocks.size();
    const float after = props.space_after_auto && last ? 0.0f : props.space_after;
    w.y = top + top_band + flow_finite(laid->height) + bottom_band + after;
    w.prev = FlowPrev{props.style, after, props.contextual_spacing, bottom, props.space_after_auto, w.labels[k].has_value()};
}

// A paragraph block: framed, or in the flow after its space before and its
// anchored objects.
void flow_paragraph_block(BlockWalk &w, std::size_t k, const Path &path, const scribola_doc::para::Paragraph &para) {
    auto laid = w.layout_of(k);
    const auto &props = laid->props;
    if (props.frame && w.frames) {
        place_framed_paragraph(w, k, path, std::move(laid), w.y);
        return;
    }
    const float top = paragraph_top(w, k, props);
    place_anchored_objects(w, para, path, top);
    place_paragraph_lines(w, k, path, para, std::move(laid), props, top);
}

} // namespace

BlockFlow flow_blocks(fields::FieldCtx &ctx, scribola_doc::StoryRef story, const scribola_doc::Blocks &blocks,
                      const Path &path_prefix, bool in_cell, float width, const para::TableFormatting *cell_text,
                      std::uint32_t depth, const AnchorArea &area) {
    BlockFlow out;
    width = std::max(flow_finite(width, 1.0f), 1.0f);
    LayoutCache own_cache;
    LayoutCache &cache = ctx.cache ? *ctx.cache : own_cache;
    const std::uint8_t saved_del = ctx.hide_deletions, saved_moves = ctx.hide_moves;
    if (!story.is_body)
        ctx.hide_deletions = ctx.part_hide_deletions, ctx.hide_moves = ctx.part_hide_moves;
    // List labels count over the walk of one story: the body's counters for
    // the cells of body tables, a walk of its own for any other story, since
    // a header, footer or note laid out again on every page would otherwise
    // move the body's lists on each time.
    scribola_doc::numbering::Counters own_counters;
    BlockWalk w(ctx, story, blocks, in_cell, width, cell_text, depth, area, cache,
                story.is_body ? ctx.counters : own_counters, out);
    w.frames = frames_float(ctx, story);
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        Path path = path_prefix;
        path.push_back(std::uint32_t(k));
        w.last_top = w.y;
        if (const auto *para = w.para_of(k)) flow_paragraph_block(w, k, path, *para);
        else flow_table_block(w, k, path);
    }
    for (const auto &r : w.float_rects) w.floats_bottom = std::max(w.floats_bottom, r[1] + r[3]);
    ctx.hide_deletions = saved_del, ctx.hide_moves = saved_moves;
    out.height = std::max(w.y, 0.0f);
    out.floats_bottom = w.floats_bottom;
    out.last_top = std::max(w.last_top, 0.0f);
    return out;
}

} // namespace scribola_layout
