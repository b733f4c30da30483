#include "scribola_layout/flow.hpp"
#include "floats/floats_para.hpp"
#include "scribola_doc/object_helpers.hpp"
#include "scribola_layout/cache.hpp"
#include "scribola_layout/fields.hpp"
#include "scribola_layout/outline.hpp"
#include "scribola_layout/table.hpp"

#include "scribola_doc/document.hpp"
#include "scribola_doc/para.hpp"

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

BlockFlow flow_blocks(fields::FieldCtx &ctx, scribola_doc::StoryRef story, const scribola_doc::Blocks &blocks,
                      const Path &path_prefix, bool in_cell, float width, const para::TableFormatting *cell_text,
                      std::uint32_t depth, const AnchorArea &area) {
    BlockFlow out;
    width = std::clamp(flow_finite(width, 1.0f), 1.0f, 1000000.0f);
    LayoutCache own_cache;
    LayoutCache &cache = ctx.cache ? *ctx.cache : own_cache;
    const std::uint8_t saved_del = ctx.hide_deletions, saved_moves = ctx.hide_moves;
    std::vector<FlowObstacle> obstacles;
    std::vector<std::array<float, 4>> float_rects;
    float y = 0, floats_bottom = 0, last_top = 0;
    struct Prev {
        std::string style;
        float after = 0;
        bool contextual = false;
        float bottom = 0; // where its placed lines end
    };
    std::optional<Prev> prev;
    std::vector<std::shared_ptr<const para::ParaLayout>> layouts(blocks.size());
    auto para_of = [&](std::size_t k) -> const scribola_doc::para::Paragraph * {
        if (k >= blocks.size()) return nullptr;
        return std::get_if<scribola_doc::para::Paragraph>(&blocks[k]->v);
    };
    // List labels count over the walk of one story: the body's counters for
    // the cells of body tables, a walk of its own for any other story.
    scribola_doc::numbering::Counters own_counters;
    auto &counters = story.is_body ? ctx.counters : own_counters;
    std::vector<std::optional<para::LabelSpec>> labels(blocks.size());
    auto layout_of = [&](std::size_t k) {
        if (!layouts[k]) {
            if (ctx.document) labels[k] = next_list_label(*ctx.document, counters, *para_of(k));
            layouts[k] = cache.para(ctx, *para_of(k), cell_text, {}, labels[k], width);
        }
        return layouts[k];
    };
    auto same_group = [&](std::size_t a, std::size_t b) {
        return ctx.document && same_border_group(*ctx.document, blocks, blocks.size(), a, 1, b, cell_text);
    };
    // Frames float (except inside text boxes): placed against the box, they
    // leave y and the previous paragraph as they were.
    bool frames = true;
    if (!story.is_body && ctx.document) {
        auto it = ctx.document->parts.find(story.id);
        frames = it == ctx.document->parts.end() || it->second.kind != scribola_doc::PartKind::TextBox;
    }
    auto place_frame = [&](std::size_t k, const Path &path, std::shared_ptr<const para::ParaLayout> laid, float at_y) {
        const auto &fr = *laid->props.frame;
        float fw = 0;
        if (fr.w) {
            fw = *fr.w;
        } else {
            for (std::size_t i = 0; i < laid->lines.size(); ++i) {
                const auto a = laid->x_of(i, laid->lines[i].start_offset), b = laid->x_of(i, laid->lines[i].end_offset);
                if (a && b) fw = std::max(fw, std::fabs(*b - *a));
            }
            fw += std::max(laid->props.indent_left, 0.0f) + std::max(laid->props.indent_right, 0.0f);
        }
        fw = std::clamp(flow_finite(fw, 1.0f), 1.0f, 1584.0f);
        if (std::fabs(fw - width) > 0.01f) laid = cache.para(ctx, *para_of(k), cell_text, {}, labels[k], fw);
        float fh = flow_finite(laid->height);
        if (fr.h && std::isfinite(*fr.h)) fh = fr.h_exact ? *fr.h : std::max(*fr.h, fh);
        Float fl;
        using scribola_doc::para::WrapMode;
        fl.wrap = fr.wrap == "notBeside" ? WrapMode::TopAndBottom
                  : fr.wrap == "through" ? WrapMode::Through
                  : fr.wrap == "none"    ? WrapMode::InFrontOfText
                  : fr.wrap == "tight"   ? WrapMode::Tight
                                         : WrapMode::Square;
        fl.dist = fr.h_space, fl.dist_top = fl.dist_bottom = fr.v_space;
        // Placed against the box until anchoring against the page is at hand.
        float fx = std::clamp(flow_finite(fr.x), -31680.0f, 31680.0f);
        if (fr.x_align == "left") fx = 0;
        else if (fr.x_align == "center") fx = (width - fw) / 2;
        else if (fr.x_align == "right") fx = width - fw;
        float fy = at_y + std::clamp(flow_finite(fr.y), -31680.0f, 31680.0f);
        if (fr.y_align == "top") fy = at_y;
        place_lines(out.placed, story, path, laid, 0, laid->lines.size(), fx, fy, fw, 0, 0, 0);
        FlowObstacle o = contour_for(fx, fy, fw, fh, fl, {});
        if (o.no_beside != 2) obstacles.push_back(o);
        float_rects.push_back({fx, fy, fw, fh});
    };
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        Path path = path_prefix;
        path.push_back(std::uint32_t(k));
        last_top = y;
        const auto *para = para_of(k);
        if (!para) {
            // Tables nested deeper than 8 levels are skipped. Spacing is not
            // compared across a table.
            prev.reset();
            const auto *t = k < blocks.size() ? std::get_if<scribola_doc::Table>(&blocks[k]->v) : nullptr;
            if (!t || depth >= 8) continue;
            auto tl = table::layout_table(ctx, story, *t, path, depth + 1, width);
            for (auto &o : tl.page_placed) out.page_placed.push_back(std::move(o));
            for (const auto &row : tl.rows) {
                for (const auto &item : row.placed) {
                    out.placed.push_back(item);
                    out.placed.back().offset(tl.x, y);
                }
                y += row.height;
            }
            continue;
        }
        auto laid = layout_of(k);
        const auto &props = laid->props;
        if (props.frame && frames) {
            place_frame(k, path, laid, y);
            continue;
        }
        float before = props.space_before;
        float prev_after = prev ? prev->after : 0.0f;
        if (prev && prev->style == props.style) {
            if (prev->contextual) y -= prev_after, before = std::max(before - prev_after, 0.0f), prev_after = 0;
            if (props.contextual_spacing) before = 0;
        }
        if (k > 0 && before > 0 && prev_after > 0) before = std::max(before - prev_after, 0.0f);
        if (k == 0 && props.space_before_auto) before = 0;
        if (k > 0) before = std::max(before, 0.0f);
        const float top = y + before;
        // Floating objects anchored here: against the page when the box sits
        // on one, else against the box.
        const auto offsets = para->object_offsets();
        for (std::size_t oi = 0; oi < para->objects.size(); ++oi) {
            const auto &obj = para->objects[oi];
            float w = 0, h = 0;
            const Float *f = placement_of(obj, w, h);
            if (!f || f->wrap == scribola_doc::para::WrapMode::Inline || f->hidden) continue;
            w = std::clamp(flow_finite(w, 1.0f), 1.0f, 4000.0f), h = std::clamp(flow_finite(h, 1.0f), 1.0f, 4000.0f);
            // In a cell of the body on the page being built, such an object
            // goes on the page where the file puts it and keeps no text of
            // the cell away.
            if (in_cell && story.is_body && ctx.page_geometry && against_the_page(*f)) {
                const AnchorArea page{ctx.page_geometry, 0, 0, ctx.page_flags, ctx.page_kind};
                const auto r = anchor_position(page, *f, 0, width, top, w, h);
                out.page_placed.push_back({Placed::Object{.path = path,
                                                          .story = story,
                                                          .rot = f->rot,
                                                          .x = r[0],
                                                          .y = r[1],
                                                          .w = r[2],
                                                          .h = r[3],
                                                          .offset = oi < offsets.size() ? text_offset(offsets[oi]) : 0,
                                                          .wrap_text = std::uint8_t(f->wrap),
                                                          .flip_h = f->flip_h,
                                                          .flip_v = f->flip_v}});
                continue;
            }
            float ox = std::clamp(flow_finite(f->x), -31680.0f, 31680.0f);
            using scribola_doc::para::FloatAlign;
            if (f->h_align == FloatAlign::Center) ox = (width - w) / 2;
            else if (f->h_align == FloatAlign::End) ox = width - w;
            else if (f->h_align == FloatAlign::Start) ox = 0;
            float oy = (f->v_rel == scribola_doc::para::RelativeFrom::Paragraph ? top : 0.0f) + std::clamp(flow_finite(f->y), -31680.0f, 31680.0f);
            if (area.kind != 2 && area.page) {
                const auto r = anchor_position(area, *f, 0, width, top, w, h);
                ox = r[0], oy = r[1];
            }
            std::vector<std::pair<float, float>> poly;
            if (ctx.document) {
                if (auto outline = picture_wrap_outline(ctx.document->media, cache, obj); outline && *outline)
                    poly = **outline;
            }
            FlowObstacle o = contour_for(ox, oy, w, h, *f, poly);
            if (o.no_beside != 2) {
                obstacles.push_back(o);
                floats_bottom = std::max(floats_bottom, o.y + o.h);
            }
            out.placed.push_back({Placed::Object{.path = path,
                                                 .story = story,
                                                 .rot = f->rot,
                                                 .x = ox,
                                                 .y = oy,
                                                 .w = w,
                                                 .h = h,
                                                 .anchor_x = 0,
                                                 .anchor_y = top,
                                                 .offset = oi < offsets.size() ? text_offset(offsets[oi]) : 0,
                                                 .wrap_text = std::uint8_t(wrap_kind(*f)),
                                                 .flip_h = f->flip_h,
                                                 .flip_v = f->flip_v}});
        }
        float top_band = 0, bottom_band = 0;
        if (props.borders) {
            if (props.borders->top && props.borders->top->width > 0)
                top_band = props.borders->top->width + props.borders->top->space;
            if (props.borders->bottom && props.borders->bottom->width > 0)
                bottom_band = props.borders->bottom->width + props.borders->bottom->space;
            if (k > 0 && same_group(k - 1, k)) top_band = 0;
            if (same_group(k, k + 1)) bottom_band = 0;
        }
        const float text_top0 = top + top_band;
        auto local = local_obstacles(obstacles, 0, text_top0);
        if (!local.empty()) laid = cache.para(ctx, *para, cell_text, local, labels[k], width);
        const float first_top = laid->lines.empty() ? 0.0f : std::max(laid->lines.front().top, 0.0f);
        const float text_top = text_top0 + first_top;
        const bool joined = k > 0 && same_group(k - 1, k) && prev;
        const float join = joined ? std::max(text_top - prev->bottom, 0.0f) : 0.0f;
        const float bottom = place_lines(out.placed, story, path, laid, 0, laid->lines.size(), 0, text_top, width,
                                         top_band, bottom_band, join);
        floats::place_inline_boxes(ctx, out.placed, story, path, *para, *laid, 0, laid->lines.size(), 0, text_top);
        const bool last = k + 1 == blocks.size();
        const float after = props.space_after_auto && last ? 0.0f : props.space_after;
        y = top + top_band + flow_finite(laid->height) + bottom_band + after;
        prev = Prev{props.style, after, props.contextual_spacing, bottom};
    }
    for (const auto &r : float_rects) floats_bottom = std::max(floats_bottom, r[1] + r[3]);
    ctx.hide_deletions = saved_del, ctx.hide_moves = saved_moves;
    out.height = std::max(y, 0.0f);
    out.floats_bottom = floats_bottom;
    out.last_top = std::max(last_top, 0.0f);
    return out;
}

} // namespace scribola_layout
