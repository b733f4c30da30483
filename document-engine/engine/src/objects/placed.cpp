// The boxes of body objects on the laid-out pages.
#include "objects/placed.hpp"
#include "scribola_doc/object_helpers.hpp"

#include <algorithm>
#include <cmath>

#include "scribola_engine/session.hpp"
#include "scribola_layout/flow.hpp"
#include "scribola_layout/hit.hpp"

namespace scribola_engine::cmd::objects {

using scribola_doc::InlineObject;
using scribola_doc::Pos;
using scribola_doc::para::FloatAlign;
using scribola_doc::para::RelativeFrom;

namespace {

float fin(float v) { return std::isfinite(v) ? v : 0.0f; }

float aligned(std::optional<FloatAlign> a, float offset, float start, float room, float size) {
    if (!a)
        return start + fin(offset);
    switch (*a) {
    case FloatAlign::Center: return start + (room - size) / 2;
    case FloatAlign::End:
    case FloatAlign::Outside: return start + room - size;
    default: return start;
    }
}

// The box a floating object's placement gives it, with the paragraph's top.
PlacedObject reckon(const scribola_layout::Page& page, std::size_t index, const Pos& pos, const InlineObject& o,
                    float para_top) {
    float w = 0, h = 0;
    const auto* f = scribola_doc::para::placement_of(o, w, h);
    PlacedObject p;
    p.pos = pos;
    p.page = index;
    p.rotation = f->rot;
    p.flip_h = f->flip_h, p.flip_v = f->flip_v;
    p.anchor_x = page.body.x;
    p.anchor_y = para_top;
    const bool page_x = f->h_rel == RelativeFrom::Page;
    const float x0 = page_x ? 0 : page.body.x, xw = page_x ? page.width : page.body.width;
    float y0 = page.body.y, yh = page.body.height;
    if (f->v_rel == RelativeFrom::Page)
        y0 = 0, yh = page.height;
    else if (f->v_rel == RelativeFrom::Paragraph || f->v_rel == RelativeFrom::Line)
        y0 = para_top, yh = page.body.y + page.body.height - para_top;
    p.rect = {aligned(f->h_align, f->x, x0, xw, w), aligned(f->v_align, f->y, y0, yh, h), fin(w), fin(h)};
    return p;
}

Pos pos_of(const scribola_layout::Placed::Object& o) {
    return Pos{o.story, scribola_doc::Path{o.path}, std::size_t(o.offset)};
}

} // namespace

std::vector<PlacedObject> placed_on_page(const session::Session& s, const scribola_layout::DocLayout& pages,
                                         std::size_t index) {
    std::vector<PlacedObject> out;
    if (index >= pages.pages.size())
        return out;
    const auto& page = pages.pages[index];
    for (const auto& item : page.items)
        if (const auto* o = std::get_if<scribola_layout::Placed::Object>(&item.v); o && o->story.is_body)
            out.push_back({pos_of(*o), index, {o->x, o->y, o->w, o->h}, o->rot, o->flip_h, o->flip_v, o->anchor_x,
                           o->anchor_y});
    // Floating objects the page does not record: by the placement, against the
    // top of the paragraph's first lines on this page.
    std::vector<scribola_doc::Path> seen;
    for (const auto& item : page.items) {
        const auto* l = std::get_if<scribola_layout::Placed::Lines>(&item.v);
        if (!l || !l->story.is_body || l->first != 0)
            continue;
        const scribola_doc::Path path{l->path};
        if (std::find(seen.begin(), seen.end(), path) != seen.end())
            continue;
        seen.push_back(path);
        const auto* b = s.document.block(scribola_doc::StoryRef::body(), path);
        const auto* para = b ? b->para() : nullptr;
        if (!para || !l->layout || l->layout->lines.empty())
            continue;
        const float top = l->y;
        for (std::size_t off : para->object_offsets()) {
            const InlineObject* o = para->object_at(off);
            float w = 0, h = 0;
            const auto* f = o ? scribola_doc::para::placement_of(*o, w, h) : nullptr;
            if (!f || f->wrap == scribola_doc::para::WrapMode::Inline || f->hidden)
                continue;
            const Pos pos{scribola_doc::StoryRef::body(), path, off};
            if (std::any_of(out.begin(), out.end(), [&](const PlacedObject& p) { return p.pos == pos; }))
                continue;
            out.push_back(reckon(page, index, pos, *o, top));
        }
    }
    return out;
}

std::optional<PlacedObject> placed_on(const session::Session& s, const scribola_layout::DocLayout& pages,
                                      const Pos& pos, std::size_t page) {
    if (auto p = pages.object_on_page(pos, page))
        return PlacedObject{pos, page, p->rect, p->rotation, p->flip_h, p->flip_v, p->anchor_x, p->anchor_y};
    if (!pos.story.is_body)
        return std::nullopt;
    for (auto& p : placed_on_page(s, pages, page))
        if (p.pos == pos)
            return p;
    return std::nullopt;
}

std::optional<PlacedObject> find_placed(const session::Session& s, const scribola_layout::DocLayout& pages,
                                        const Pos& pos, std::size_t hint) {
    if (auto p = placed_on(s, pages, pos, hint))
        return p;
    for (std::size_t i = 0; i < pages.pages.size(); ++i)
        if (i != hint)
            if (auto p = placed_on(s, pages, pos, i))
                return p;
    return std::nullopt;
}

namespace {

// The left edges of the body's text columns on the page, in page points and
// in order; part stories have none.
std::vector<float> column_lefts(const scribola_doc::Document& doc, const scribola_layout::Page& page,
                                scribola_doc::StoryRef story) {
    std::vector<float> lefts;
    if (!story.is_body)
        return lefts;
    const auto sections = doc.sections();
    const scribola_doc::SectionProps* props =
        page.section < sections.size() ? sections[page.section].second : &*doc.last_section;
    for (const auto& [x, width] : props->column_boxes()) {
        const float left = page.body.x + x;
        if (std::isfinite(left) && std::isfinite(left + width))
            lefts.push_back(left);
    }
    std::sort(lefts.begin(), lefts.end());
    return lefts;
}

std::size_t column_of(const std::vector<float>& lefts, float x) {
    std::size_t column = 0;
    for (std::size_t i = 0; i < lefts.size(); ++i)
        if (lefts[i] <= x + 0.5f)
            column = i;
    return column;
}

} // namespace

std::optional<scribola_doc::Path> anchor_paragraph(const scribola_doc::Document& doc,
                                                   const scribola_layout::DocLayout& pages, std::size_t page,
                                                   scribola_doc::StoryRef story, float x, float y) {
    if (page >= pages.pages.size())
        return std::nullopt;
    const scribola_layout::Page& on = pages.pages[page];
    struct Start {
        scribola_doc::Path path;
        float x, top;
    };
    std::vector<Start> starts;
    auto take = [&](const std::vector<scribola_layout::Placed>& items) {
        for (const auto& item : items) {
            const auto* l = std::get_if<scribola_layout::Placed::Lines>(&item.v);
            if (l && l->story == story && l->first == 0 && l->path.size() <= 3)
                starts.push_back({scribola_doc::Path{l->path}, l->x, l->y});
        }
    };
    take(on.items);
    if (!story.is_body) {
        take(on.header);
        take(on.footer);
    }
    const std::vector<float> lefts = column_lefts(doc, on, story);
    const std::size_t column = column_of(lefts, x);
    std::vector<const Start*> candidates;
    for (const Start& st : starts)
        if (column_of(lefts, st.x) == column)
            candidates.push_back(&st);
    if (candidates.empty())
        for (const Start& st : starts)
            candidates.push_back(&st);
    if (candidates.empty())
        return std::nullopt;
    const Start* won = candidates.front();
    for (const Start* st : candidates)
        if (st->top <= y + 0.5f)
            won = st;
    return won->path;
}

std::optional<Pos> nearest_line_start(const scribola_layout::DocLayout& pages, std::size_t page,
                                      scribola_doc::StoryRef story, float y) {
    if (page >= pages.pages.size())
        return std::nullopt;
    std::optional<Pos> best;
    float best_d = 0;
    for (const auto& line : scribola_layout::hit::page_lines(pages.pages[page], story)) {
        if (!line.path || line.path->size() > 3 || !line.layout || line.line >= line.layout->lines.size())
            continue;
        const float d = y < line.top ? line.top - y : std::max(y - line.bottom, 0.0f);
        if (!best || d < best_d) {
            best = Pos{story, scribola_doc::Path{*line.path}, std::size_t(line.layout->lines[line.line].start_offset)};
            best_d = d;
        }
    }
    return best;
}

} // namespace scribola_engine::cmd::objects
