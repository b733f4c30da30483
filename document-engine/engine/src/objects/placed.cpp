// The boxes of body objects on the laid-out pages.
#include "objects/placed.hpp"

#include <algorithm>
#include <cmath>

#include "scribola_engine/session.hpp"
#include "scribola_layout/flow.hpp"
#include "scribola_layout/hit.hpp"

namespace scribola_engine::cmd::objects {

using scribola_doc::Pos;

namespace {

// Answers two kinds of question about the laid-out pages: which box a page recorded for an object,
// and which place in the document belongs to a point on a page. The box lookups copy what the page
// holds into PlacedObject values, with find_placed trying placed_on page after page. The point
// lookups compare the positions of text lines with the point, anchor_paragraph by column and
// paragraph start, nearest_line_start by vertical distance. They read the document and the pages
// without changing them, and a search that finds nothing returns an empty list or nullopt.
Pos pos_of(const scribola_layout::Placed::Object& o) {
    return Pos{o.story, scribola_doc::Path{o.path}, std::size_t(o.offset)};
}

} // namespace

std::vector<PlacedObject> placed_on_page(const session::Session&, const scribola_layout::DocLayout& pages,
                                         std::size_t index) {
    std::vector<PlacedObject> out;
    if (index >= pages.pages.size())
        return out;
    // Every object the page places, floating or in a line of text, of the
    // body and of what the body holds (text boxes, notes): each command
    // picks the stories it works on.
    for (const auto& item : pages.pages[index].items)
        if (const auto* o = std::get_if<scribola_layout::Placed::Object>(&item.v))
            out.push_back({pos_of(*o), index, {o->x, o->y, o->w, o->h}, o->rot, o->flip_h, o->flip_v, o->anchor_x,
                           o->anchor_y});
    return out;
}

std::optional<PlacedObject> placed_on(const session::Session&, const scribola_layout::DocLayout& pages,
                                      const Pos& pos, std::size_t page) {
    if (auto p = pages.object_on_page(pos, page))
        return PlacedObject{pos, page, p->rect, p->rotation, p->flip_h, p->flip_v, p->anchor.first, p->anchor.second};
    return std::nullopt;
}

std::optional<PlacedObject> find_placed(const session::Session& s, const scribola_layout::DocLayout& pages,
                                        const Pos& pos, std::size_t hint) {
    // An object recorded on several pages is answered with the hinted page if it is there,
    // otherwise with the lowest page index that has it.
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
    // With no edges, column_of puts every x in column 0, so in a part story the column test of
    // anchor_paragraph lets every start through.
    if (!story.is_body)
        return lefts;
    const auto sections = doc.sections();
    // A section index past the end of the list falls back to the document's last section.
    const scribola_doc::SectionProps* props =
        page.section < sections.size() ? sections[page.section].second : &*doc.last_section;
    for (const auto& [x, width] : props->column_boxes()) {
        const float left = page.body.x + x;
        // A NaN edge would break the ordering std::sort relies on, so columns with a non-finite
        // edge are left out.
        if (std::isfinite(left) && std::isfinite(left + width))
            lefts.push_back(left);
    }
    std::sort(lefts.begin(), lefts.end());
    return lefts;
}

// Takes the last column whose left edge is at or before x, with half a point of tolerance, which
// needs `lefts` in ascending order. With edges 72 and 320, x = 319.6 gives column 1 and x = 200
// gives column 0. An x left of every edge, or an empty list, also gives 0.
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
            // `first == 0` keeps paragraphs whose opening line is on this page; one that merely
            // continues from the page before is no candidate.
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
    // These pointers lead into `starts`, which must not grow from here on.
    std::vector<const Start*> candidates;
    for (const Start& st : starts)
        if (column_of(lefts, st.x) == column)
            candidates.push_back(&st);
    if (candidates.empty())
        for (const Start& st : starts)
            candidates.push_back(&st);
    if (candidates.empty())
        return std::nullopt;
    // The last candidate in page order that passes the test wins, not the one with the greatest
    // top. With tops 100, 200 and 300, y = 250 picks 200, and y = 50 leaves the first one
    // standing.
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
        // The distance is 0 inside the line. For a line from 100 to 114, y = 90 gives 10 and y =
        // 120 gives 6.
        const float d = y < line.top ? line.top - y : std::max(y - line.bottom, 0.0f);
        // The strict comparison keeps the earlier line on a tie.
        if (!best || d < best_d) {
            best = Pos{story, scribola_doc::Path{*line.path}, std::size_t(line.layout->lines[line.line].start_offset)};
            best_d = d;
        }
    }
    return best;
}

} // namespace scribola_engine::cmd::objects
