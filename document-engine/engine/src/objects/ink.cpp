// Ink: the pens, pencil and highlighter, strokes drawn on a page and anchored
// in the body text, the lasso, the eraser, replay, Hide Ink, and turning
// strokes into shapes.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "objects/handlers.hpp"
#include "objects/placed.hpp"
#include "scribola_doc/connector_sites.hpp"
#include "scribola_engine/ink_shapes.hpp"
#include "scribola_engine/lasso.hpp"
#include "scribola_engine/objects.hpp"
#include "scribola_engine/page_layout.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_layout/flow.hpp"
#include "scribola_layout/hit.hpp"
#include "scribola_layout/page.hpp"
#include "scribola_layout/para.hpp"
#include "shared/command_helpers.hpp"

namespace scribola_engine::cmd {

using scribola_doc::InlineObject;
using scribola_doc::Pos;
using scribola_doc::freeform::FreePath;
using scribola_doc::freeform::Freeform;
using scribola_doc::freeform::InkTool;
using scribola_doc::props::Rgb;
using Shape = InlineObject::Shape;
using Tools = Session::InkTools;

namespace draw {

// MOST_STROKES counts the ink of one page and MOST_PENS the whole gallery. The error texts of
// draw_stroke and draw_add_pen spell out 2000 and 24 by hand, so a changed limit has to be changed
// there too.
constexpr std::size_t MOST_POINTS = 5000, MOST_STROKES = 2000, MOST_PENS = 24, LASSO_SAMPLES = 512;
// Limits of a stroke width, applied by clamping rather than refusing: a width of 100 becomes 72
// and one of 0.1 becomes 0.25.
constexpr float THINNEST = 0.25f, THICKEST = 72;

// The reference points into the given tools, so assigning to it changes that tool's width and
// colour in place. A tool that is neither the pen nor the pencil gets the highlighter's setting.
Tools::ToolSetting& setting(Tools& t, InkTool tool) {
    return tool == InkTool::Pen ? t.pen : tool == InkTool::Pencil ? t.pencil : t.highlighter;
}

// Returned by value, because the tools it reads from are a local that ends with the call.
Tools::ToolSetting default_setting(InkTool tool) {
    Tools fresh;
    return setting(fresh, tool);
}

// The tool state as the host shows it, as "view.state" shows it under "draw".
jsonkit::Value tools_result(Session& s) { return json::ink_tools_to_value(s.ink_tools); }

// A stroke that names no tool takes the tool in hand while the mode is Pen. In the select, eraser
// or lasso mode it falls back to the plain pen, even when `tool` still remembers a highlighter.
InkTool current_tool(const Tools& t) { return t.mode == Tools::InkMode::Pen ? t.tool : InkTool::Pen; }

// A checked page number together with the layout it was checked against. `pages` is taken from
// `keep`, so the two must stay together: letting go of `keep` could leave `pages` dangling once
// the session lays out again.
struct PageRef {
    std::size_t page = 0;
    std::shared_ptr<const session::DocLayout> keep;
    const scribola_layout::DocLayout* pages = nullptr;
};

// A non-negative index, a fraction dropped; one past every page or pen
// saturates instead of wrapping.
std::optional<std::size_t> index_arg(const jsonkit::Value& args, std::string_view key) {
    // Arguments that are no object count as a missing index, and the caller reports it in its own
    // words.
    if (!args.is_object())
        return std::nullopt;
    return p::u64(args, key);
}

// Reads `page` before asking for the layout, so a call without it fails early. A missing layout
// and a number past the end give the same answer: in a document of three pages, page 3 is refused
// because 3 >= 3.
core_base::Result<PageRef, CmdError> page_param(Session& s, const jsonkit::Value& args) {
    const auto page = index_arg(args, "page");
    if (!page)
        return core_base::err(CmdError::bad_params("`page` (0-based) is required"));
    PageRef r;
    r.page = *page;
    r.keep = s.layout();
    r.pages = r.keep ? session::pages_of(*r.keep) : nullptr;
    if (!r.pages || *page >= r.pages->pages.size())
        return core_base::err(CmdError::bad_params("no page " + std::to_string(*page)));
    return r;
}

// Both page sides are raised to at least 1 before they go to the shared reader, so a page without
// width or height still gives it a usable area. The result may be empty, which callers check for
// themselves.
core_base::Result<std::vector<std::pair<float, float>>, CmdError> points_param(const jsonkit::Value& args, float w,
                                                                               float h) {
    const auto* pts = args.is_object() ? args.get("points") : nullptr;
    if (!pts || !pts->is_array())
        return core_base::err(CmdError::bad_params("`points` ([[x, y], …]) is required"));
    return helpers::ink_points(*pts, MOST_POINTS, std::max(w, 1.0f), std::max(h, 1.0f));
}

// Null when the position has no block, when the block is no paragraph, or when no object starts at
// that offset. The pointer leads into the document, so look the object up again after an edit
// instead of keeping it.
const InlineObject* object_at(const Session& s, const Pos& p) {
    const auto* b = s.document.block(p.story, p.path);
    return b && b->para() ? b->para()->object_at(p.off) : nullptr;
}

// Ink is a freeform shape that still carries its tool. A stroke turned into a figure loses that
// mark, and with it hiding, erasing and replay no longer apply to it. Null is accepted and gives
// false.
bool is_ink(const InlineObject* o) {
    const auto* sh = o ? o->as<Shape>() : nullptr;
    return sh && sh->freeform && sh->freeform->ink;
}

// One stroke as laid out on a page: `rect` is its box there, and the turn and mirroring are those
// of the placement. It is held by value, so `pos` can still be reported after the stroke itself is
// deleted.
struct PlacedInk {
    Pos pos;
    float rotation = 0;
    bool flip_h = false, flip_v = false;
    scribola_doc::Shared<Freeform> freeform;
    scribola_layout::Rect rect;
    std::optional<Rgb> stroke;
    float stroke_width = 0;
};

// The list keeps the order in which placed_on_page gives the objects. ink_at relies on this when
// it searches from the back.
std::vector<PlacedInk> ink_on(const Session& s, const scribola_layout::DocLayout& pages, std::size_t page) {
    std::vector<PlacedInk> out;
    for (const auto& placed : objects::placed_on_page(s, pages, page)) {
        const InlineObject* obj = object_at(s, placed.pos);
        if (!is_ink(obj))
            continue;
        const auto* sh = obj->as<Shape>();
        out.push_back({placed.pos, placed.rotation, placed.flip_h, placed.flip_v, sh->freeform, placed.rect,
                       sh->stroke, sh->stroke_width});
    }
    return out;
}

// One more than the highest number among the freeforms of the body, so 4 and 9 give 10, and 1 when
// none is numbered. Converted lines and polygons are looked at too, not just ink.
std::uint32_t next_drawing_order(const Session& s) {
    const auto body = scribola_doc::StoryRef::body();
    std::optional<std::uint32_t> top;
    for (const auto& path : s.document.para_paths(body)) {
        const auto* b = s.document.block(body, path);
        if (!b || !b->para())
            continue;
        for (std::size_t off : b->para()->object_offsets())
            if (const auto* o = b->para()->object_at(off))
                if (const auto* sh = o->as<Shape>(); sh && sh->freeform && sh->freeform->order)
                    top = std::max(top.value_or(0), *sh->freeform->order);
    }
    if (!top)
        return 1;
    // At the top of the range the number repeats instead of wrapping to 0, which would put the
    // newest stroke first in a replay. Equal numbers are then told apart by page and placement.
    return *top == 0xFFFFFFFFu ? *top : *top + 1;
}

// An object takes up three units of offset in its paragraph, so a selection end behind the new
// object moves by three: with an insertion at 0, a caret at 5 goes to 8. An end exactly at the
// insertion point stays in front of the object.
void shift_selection_after_insert(Session& s, const Pos& at) {
    for (Pos* end : {&s.selection.anchor, &s.selection.focus})
        if (end->story == at.story && end->path == at.path && end->off > at.off)
            end->off += 3;
}

// Removes the three units the object takes up and pulls back the selection ends behind it: with
// the object at 4, a caret at 9 goes to 6. Positions held elsewhere, such as the lasso's, are not
// adjusted here, so callers see to those themselves.
core_base::Result<void, CmdError> delete_object_at(Session& s, const Pos& at) {
    Pos end = at;
    end.off += 3;
    SEVO_TRY(auto gone, s.document.delete_range(at, end));
    (void)gone;
    for (Pos* e : {&s.selection.anchor, &s.selection.focus})
        if (e->story == at.story && e->path == at.path && e->off > at.off)
            e->off = std::max(at.off, e->off - 3);
    return {};
}

// Carries a position from before a set of deletions to after it. Both `p` and `deleted` must be
// given as they were before the first deletion: offset 10 with objects deleted at 1 and 7 becomes
// 4. Deletions in other paragraphs or at `p` itself don't count, and a position listed twice would
// count twice.
Pos shift_after_deletions(Pos p, const std::vector<Pos>& deleted) {
    std::size_t by = 0;
    for (const Pos& d : deleted)
        if (d.story == p.story && d.path == p.path && d.off < p.off)
            by += 3;
    p.off = p.off >= by ? p.off - by : 0;
    return p;
}

// Marks the document as changed in the middle of a command. Code here calls it between an edit and
// the s.layout() that has to show that edit. It also makes a lasso selection of the earlier
// generation stale, see lasso_valid.
void bump_generation(Session& s) {
    // The counter stops at its maximum instead of wrapping to 0 and meeting old generations again.
    if (s.generation != UINT64_MAX)
        ++s.generation;
    s.modified = true;
}

// Builds a one-path freeform whose points are relative to a box of w by h. No tool and no drawing
// number are set, so the result is a plain shape and not ink.
scribola_doc::Shared<Freeform> freeform_shape(std::vector<ink_shape::InkPoint> pts, bool closed, float w, float h) {
    Freeform f;
    f.w = w, f.h = h;
    FreePath path;
    for (const auto& p : pts)
        path.pts.push_back({p[0], p[1]});
    path.closed = closed;
    f.paths.push_back(std::move(path));
    return scribola_doc::Shared<Freeform>(f.sanitized());
}

// Rewrites the shape at `pos` in place, so its position in the text stays valid. The figure is
// expected in the coordinates of the shape's own box. Outline colour and width are left alone and
// so carry over from the stroke. The generation isn't raised here, which is up to the caller.
core_base::Result<void, CmdError> apply_shape(Session& s, const Pos& pos, const ink_shape::InkShape& shape) {
    using scribola_doc::drawing::ShapeKind;
    SEVO_TRY(auto para, s.document.para_mut(pos.story, pos.path));
    InlineObject* o = para->object_at_mut(pos.off);
    Shape* sh = o ? o->as<Shape>() : nullptr;
    if (!sh)
        return core_base::err(CmdError::failed("no drawing there"));
    // The figure's box within the old one. Each branch below fills in minx and miny, and the shape
    // is moved by them at the end.
    float minx = 0, miny = 0, w = 1, h = 1;
    // Sets minx, miny, w and h from the points, so it has to run before `relative`, which
    // subtracts that corner. A line from (10, 40) to (110, 40) gives the corner (10, 40) and a box
    // of 100 by 1, as no side goes below 1.
    const auto box_of = [&](const std::vector<ink_shape::InkPoint>& pts) {
        float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
        for (const auto& p : pts)
            x0 = std::min(x0, p[0]), y0 = std::min(y0, p[1]), x1 = std::max(x1, p[0]), y1 = std::max(y1, p[1]);
        minx = x0, miny = y0, w = std::max(x1 - x0, 1.0f), h = std::max(y1 - y0, 1.0f);
    };
    const auto relative = [&](std::vector<ink_shape::InkPoint> pts) {
        for (auto& p : pts)
            p[0] -= minx, p[1] -= miny;
        return pts;
    };
    if (const auto* l = std::get_if<ink_shape::InkLine>(&shape.v)) {
        box_of({l->from, l->to});
        sh->kind = ShapeKind::Freeform;
        sh->freeform = freeform_shape(relative({l->from, l->to}), false, w, h);
        sh->w = w, sh->h = h;
    } else if (const auto* a = std::get_if<ink_shape::InkArrow>(&shape.v)) {
        // A connector holds no points, just a box, so its direction goes into the mirroring. From
        // (90, 10) to (20, 60) the box starts at (20, 10) and measures 70 by 50, with flip_h set
        // because 90 > 20 and flip_v not.
        box_of({a->from, a->to});
        sh->kind = ShapeKind::StraightConnector;
        sh->float_.flip_h = a->from[0] > a->to[0];
        sh->float_.flip_v = a->from[1] > a->to[1];
        sh->extra.arrow_start = a->head_start;
        sh->extra.arrow_end = a->head_end;
        // The kind alone describes the connector now. With the freeform goes its drawing number,
        // so arrows, rectangles and ellipses no longer count in next_drawing_order or in a replay.
        sh->freeform.reset();
        // The plain extent, without the lower limit of 1 that box_of applies: a level arrow has
        // the height 0.
        sh->w = std::fabs(a->to[0] - a->from[0]);
        sh->h = std::fabs(a->to[1] - a->from[1]);
    } else if (const auto* r = std::get_if<ink_shape::InkRect>(&shape.v)) {
        minx = r->x, miny = r->y, w = std::max(r->w, 1.0f), h = std::max(r->h, 1.0f);
        sh->kind = ShapeKind::Rectangle;
        sh->freeform.reset();
        sh->w = w, sh->h = h;
    } else if (const auto* e = std::get_if<ink_shape::InkEllipse>(&shape.v)) {
        minx = e->x, miny = e->y, w = std::max(e->w, 1.0f), h = std::max(e->h, 1.0f);
        sh->kind = ShapeKind::Ellipse;
        sh->freeform.reset();
        sh->w = w, sh->h = h;
    } else {
        // The remaining alternative of the variant. Were another kind of figure added without its
        // own branch above, std::get would throw here.
        const auto& v = std::get<ink_shape::InkPolygon>(shape.v).vertices;
        box_of(v);
        sh->kind = ShapeKind::Freeform;
        sh->freeform = freeform_shape(relative(v), true, w, h);
        sh->w = w, sh->h = h;
    }
    sh->fill.reset();
    // The figure may start inside the stroke's old box, so the box moves by that much to keep the
    // drawing where it was on the page: a stroke at x 50 whose figure begins at 10 ends up at x
    // 60.
    sh->float_.x += minx;
    sh->float_.y += miny;
    para->touch();
    return {};
}

// The points of a stroke in its own box.
std::vector<ink_shape::InkPoint> stroke_points(const Shape& sh) {
    // Scales the path to the shape's size with the corner at (0, 0), the coordinates apply_shape
    // takes back. Just the first path is read, which is enough because callers let through
    // single-path shapes.
    std::vector<ink_shape::InkPoint> out;
    if (!sh.freeform)
        return out;
    const auto placed = sh.freeform->placed(0, 0, sh.w, sh.h);
    if (!placed.empty())
        for (const auto& p : placed.front().pts)
            out.push_back({p[0], p[1]});
    return out;
}

// A single unturned, unmirrored stroke of the pen or the pencil: the figures
// are recognised in the stroke's own box.
bool pen_stroke(const Shape& sh) {
    return sh.freeform && sh.freeform->ink && *sh.freeform->ink != InkTool::Highlighter &&
           sh.freeform->paths.size() == 1 && sh.float_.rot == 0 && !sh.float_.flip_h && !sh.float_.flip_v;
}

// An empty result means that nothing was changed: the object is gone, isn't a plain pen or pencil
// stroke, or looks like no known figure. Callers treat that as a normal outcome, while an error
// comes from the edit itself.
core_base::Result<std::optional<std::string>, CmdError> convert_stroke(Session& s, const Pos& pos) {
    const InlineObject* o = object_at(s, pos);
    const auto* sh = o ? o->as<Shape>() : nullptr;
    if (!sh || !pen_stroke(*sh))
        return std::optional<std::string>{};
    const auto shape = ink_shape::recognise(stroke_points(*o->as<Shape>()));
    if (!shape)
        return std::optional<std::string>{};
    SEVO_CHECK(apply_shape(s, pos, *shape));
    return std::optional<std::string>(std::string(shape->name()));
}

// The point carried from the page into the stroke's unturned, unmirrored box.
std::pair<float, float> to_local(const PlacedInk& k, float x, float y) {
    const float cx = k.rect.x + k.rect.width / 2, cy = k.rect.y + k.rect.height / 2;
    // Brings the angle into 0 to 360, so -90 becomes 270 and 450 becomes 90. An angle that isn't
    // finite counts as no turn.
    float rot = std::isfinite(k.rotation) ? std::fmod(k.rotation, 360.0f) : 0;
    if (rot < 0)
        rot += 360;
    const double a = rot * std::numbers::pi / 180;
    // The turn is undone first and the mirroring after it, both about the centre of the box. With
    // the centre at (0, 0) and a turn of 90 degrees, the page point (0, 10) comes back as (10, 0).
    const float sx = k.flip_h ? -1 : 1, sy = k.flip_v ? -1 : 1;
    const float dx = x - cx, dy = y - cy;
    return {cx + sx * float(dx * std::cos(a) + dy * std::sin(a)), cy + sy * float(dy * std::cos(a) - dx * std::sin(a))};
}

// The stroke under a point, or none. Hidden ink can't be hit. The search runs from the last placed
// stroke to the first, so where strokes cross, the later one in the placement order wins.
std::optional<PlacedInk> ink_at(Session& s, const scribola_layout::DocLayout& pages, std::size_t page, float x,
                                float y) {
    if (!std::isfinite(x) || !std::isfinite(y) || s.view.hide_ink)
        return std::nullopt;
    const auto strokes = ink_on(s, pages, page);
    for (auto it = strokes.rbegin(); it != strokes.rend(); ++it) {
        // Half the stroke's width plus 3 points of tolerance, so a stroke 2 wide is hit up to 4
        // away from its path. The width is capped at 72, and one that isn't finite gives a reach
        // of 3.5.
        const float reach = std::isfinite(it->stroke_width) ? std::clamp(it->stroke_width, 0.0f, 72.0f) / 2 + 3 : 3.5f;
        // The path is stored unturned, so the point is turned back instead of turning every point
        // of the stroke.
        const auto [lx, ly] = to_local(*it, x, y);
        const auto best = it->freeform->distance(it->rect.x, it->rect.y, it->rect.width, it->rect.height, lx, ly);
        if (best && *best <= reach)
            return *it;
    }
    return std::nullopt;
}

// The lasso holds positions in the text, which any edit may shift, so it counts only for the
// generation it was stamped with. Commands that edit and want to keep the selection stamp it one
// ahead, and it becomes valid again once the generation has risen by one.
bool lasso_valid(const Session& s) {
    return s.ink_tools.lasso && s.ink_tools.lasso->generation == s.generation && !s.ink_tools.lasso->items.empty();
}

CmdError nothing_lassoed() { return CmdError::failed("nothing is selected with the lasso"); }


// One stroke that may take part in a two-stroke arrow, in page points.
struct ArrowPiece {
    // `parts` is in page points so that strokes from different boxes can be compared. `box` is
    // kept to bring a finished arrow back into the coordinates of its shaft.
    Pos pos;
    scribola_layout::Rect box;
    ink_shape::ArrowParts parts;
    std::optional<std::uint32_t> order;
};

std::optional<ArrowPiece> make_piece(const Session& s, const objects::PlacedObject& placed) {
    // Visible pen and pencil strokes, and the lines and triangles that earlier
    // conversions made of them; nothing turned or mirrored, on the page or in
    // the object.
    const InlineObject* o = object_at(s, placed.pos);
    const auto* sh = o ? o->as<Shape>() : nullptr;
    if (!sh || !sh->freeform || placed.rotation != 0 || placed.flip_h || placed.flip_v)
        return std::nullopt;
    if (sh->freeform->ink) {
        if (!pen_stroke(*sh) || s.view.hide_ink)
            return std::nullopt;
    } else {
        // An open path of two points is a converted line and a closed one of three a converted
        // triangle. Anything else without a tool, such as a closed path of four points, takes no
        // part in an arrow.
        const auto& paths = sh->freeform->paths;
        if (sh->kind != scribola_doc::drawing::ShapeKind::Freeform || paths.size() != 1 || sh->float_.rot != 0 ||
            sh->float_.flip_h || sh->float_.flip_v)
            return std::nullopt;
        const std::size_t n = paths.front().pts.size();
        if (!(n == 2 && !paths.front().closed) && !(n == 3 && paths.front().closed))
            return std::nullopt;
    }
    auto pts = stroke_points(*sh);
    // A closed path reads as coming back to where it began.
    if (!pts.empty() && sh->freeform->paths.front().closed)
        pts.push_back(pts.front());
    const auto& r = placed.rect;
    // The placed box may differ in size from the shape, so points are scaled as well as moved: a
    // shape 100 wide placed 200 wide at x 30 carries x 25 to 80. A side of 0 is left unscaled,
    // which avoids dividing by it.
    const float sx = sh->w > 0 ? r.width / sh->w : 1, sy = sh->h > 0 ? r.height / sh->h : 1;
    for (auto& q : pts)
        q = {r.x + q[0] * sx, r.y + q[1] * sy};
    return ArrowPiece{placed.pos, r, ink_shape::arrow_parts(pts), sh->freeform->order};
}

// Two boxes are near when, grown by a fifth of the largest side, they overlap.
bool near(const scribola_layout::Rect& a, const scribola_layout::Rect& b) {
    // Coordinates that aren't finite count as 0, and an unusable margin makes the boxes not near.
    // With a largest side of 100 the margin is 20 on either box, so a gap below 40 still counts as
    // near.
    const auto fin = [](float v) { return std::isfinite(v) ? v : 0.0f; };
    const float m = 0.2f * std::max({a.width, a.height, b.width, b.height});
    if (!std::isfinite(m))
        return false;
    return fin(a.x) - m < fin(b.x) + fin(b.width) + m && fin(b.x) - m < fin(a.x) + fin(a.width) + m &&
           fin(a.y) - m < fin(b.y) + fin(b.height) + m && fin(b.y) - m < fin(a.y) + fin(a.height) + m;
}

// A new stroke joined with a neighbour into one arrow: the arrow's position.
core_base::Result<std::optional<Pos>, CmdError> pair_with_neighbour(Session& s, std::size_t page, const Pos& pos) {
    // The new stroke has just been inserted or moved, so the generation is raised before the
    // layout is fetched. This happens even when no arrow comes of it.
    bump_generation(s);
    auto keep = s.layout();
    const auto* pages = keep ? session::pages_of(*keep) : nullptr;
    const auto mine = pages ? objects::find_placed(s, *pages, pos, page) : std::nullopt;
    // A stroke that isn't found on this page is simply not paired. That is no error, and the
    // caller goes on to look at it alone.
    if (!mine)
        return std::optional<Pos>{};
    std::optional<ArrowPiece> fresh;
    std::vector<ArrowPiece> others;
    for (const auto& placed : objects::placed_on_page(s, *pages, page)) {
        // The new stroke is let through without the test for nearness, since it has to be found in
        // this same walk.
        if (!(placed.pos == pos) && !near(placed.rect, mine->rect))
            continue;
        if (auto piece = make_piece(s, placed)) {
            if (piece->pos == pos)
                fresh = std::move(piece);
            else
                others.push_back(std::move(*piece));
        }
    }
    if (!fresh)
        return std::optional<Pos>{};
    // The stroke drawn last is tried first: numbered pieces come before unnumbered ones, higher
    // numbers before lower, and then later positions before earlier. Pieces numbered 3, none and 7
    // are tried as 7, 3, none.
    std::sort(others.begin(), others.end(), [](const ArrowPiece& a, const ArrowPiece& b) {
        if (a.order.has_value() != b.order.has_value())
            return a.order.has_value();
        if (a.order && *a.order != *b.order)
            return *a.order > *b.order;
        return b.pos < a.pos;
    });
    // Either stroke may be the shaft. The older one is tried as the shaft with the new stroke as
    // its head, then the other way round, so it doesn't matter which was drawn first. The first
    // pair that fits ends the search.
    for (const ArrowPiece& other : others) {
        const ArrowPiece* shaft = &other;
        const ArrowPiece* head = &*fresh;
        auto arrow = ink_shape::pair_parts(other.parts, fresh->parts.heads);
        if (!arrow) {
            arrow = ink_shape::pair_parts(fresh->parts, other.parts.heads);
            shaft = &*fresh;
            head = &other;
        }
        if (!arrow)
            continue;
        const Pos shaft_pos = shaft->pos, head_pos = head->pos;
        // The shaft is rewritten before the head is deleted, while both positions still hold. The
        // arrow is in page points and apply_shape works in the shaft's box, hence the offset by
        // its corner. Deleting a head at 0 then moves a shaft at 3 of the same paragraph to 0,
        // which the returned position allows for.
        SEVO_CHECK(apply_shape(s, shaft_pos, arrow->offset(shaft->box.x, shaft->box.y)));
        SEVO_CHECK(delete_object_at(s, head_pos));
        return std::optional<Pos>(shift_after_deletions(shaft_pos, {head_pos}));
    }
    return std::optional<Pos>{};
}

// Changes are gathered in a copy and stored at the end, so a bad colour leaves the setting, the
// mode and the tool as they were. A colour or width that isn't given keeps the tool's last value.
CmdResult take_up(Session& s, const jsonkit::Value& args, InkTool tool) {
    Tools::ToolSetting& ts = setting(s.ink_tools, tool);
    Tools::ToolSetting next = ts;
    if (args.is_object()) {
        if (const auto c = p::str(args, "color")) {
            const auto parsed = Rgb::parse(*c);
            if (!parsed)
                return core_base::err(CmdError::bad_params("`color` is RRGGBB"));
            next.color = *parsed;
        }
        if (const auto w = p::f32(args, "width"))
            next.width = std::clamp(*w, THINNEST, THICKEST);
    }
    ts = next;
    s.ink_tools.mode = Tools::InkMode::Pen;
    s.ink_tools.tool = tool;
    return tools_result(s);
}

// A pen of the gallery as the arguments give it.
core_base::Result<Tools::CustomPen, CmdError> custom_pen(const jsonkit::Value& args) {
    if (!args.is_object())
        return core_base::err(CmdError::bad_params("a pen is {\"kind\", \"color\", \"width\"}"));
    // The kind is read first, because the missing colour and width are filled in from the defaults
    // of that kind. These are the built-in defaults, not what the session's tool is set to at the
    // moment.
    Tools::CustomPen pen;
    if (const auto k = p::str(args, "kind")) {
        const auto tool = scribola_doc::freeform::ink_tool_parse(*k);
        if (!tool)
            return core_base::err(CmdError::bad_params("`kind` is pen, pencil or highlighter"));
        pen.kind = *tool;
    }
    const auto base = default_setting(pen.kind);
    pen.color = base.color;
    if (const auto c = p::str(args, "color")) {
        const auto parsed = Rgb::parse(*c);
        if (!parsed)
            return core_base::err(CmdError::bad_params("`color` is RRGGBB"));
        pen.color = *parsed;
    }
    pen.width = std::clamp(p::f32(args, "width").value_or(base.width), THINNEST, THICKEST);
    return pen;
}

// Every shown stroke of the document with its page, in the order it was
// drawn: pages and placements in order, then a stable sort by the drawing
// number (none counting as 0).
std::vector<std::pair<std::size_t, PlacedInk>> strokes_in_drawing_order(Session& s) {
    std::vector<std::pair<std::size_t, PlacedInk>> all;
    if (s.view.hide_ink)
        return all;
    // Held for the whole walk, because `pages` points into it. Without a layout the loop doesn't
    // run and the list stays empty.
    auto keep = s.layout();
    const auto* pages = keep ? session::pages_of(*keep) : nullptr;
    for (std::size_t i = 0; pages && i < pages->pages.size(); ++i)
        for (auto& k : ink_on(s, *pages, i))
            all.emplace_back(i, std::move(k));
    // Strokes numbered 2, none and 1 come out as none, 1, 2. Because the sort is stable, equal
    // numbers keep the page and placement order from above.
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
        return a.second.freeform->order.value_or(0) < b.second.freeform->order.value_or(0);
    });
    return all;
}

} // namespace draw

namespace handlers {

using namespace draw;

// Just the mode changes. The last tool and its width and colour stay in place.
CmdResult draw_select(Session& s, const jsonkit::Value&) {
    s.ink_tools.mode = Tools::InkMode::Select;
    return tools_result(s);
}
CmdResult draw_pen(Session& s, const jsonkit::Value& args) { return take_up(s, args, InkTool::Pen); }
CmdResult draw_pencil(Session& s, const jsonkit::Value& args) { return take_up(s, args, InkTool::Pencil); }
CmdResult draw_highlighter(Session& s, const jsonkit::Value& args) { return take_up(s, args, InkTool::Highlighter); }

// Adding a pen also takes it up: its kind's setting is overwritten, the mode becomes Pen and its
// kind the current tool. The arguments and the limit are checked before anything changes. The same
// pen may be added twice, and the returned index is that of the last entry.
CmdResult draw_add_pen(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(const Tools::CustomPen pen, custom_pen(args));
    if (s.ink_tools.pens.size() >= MOST_PENS)
        return core_base::err(CmdError::failed("the pen gallery holds at most 24 pens"));
    s.ink_tools.pens.push_back(pen);
    setting(s.ink_tools, pen.kind) = {pen.width, pen.color};
    s.ink_tools.mode = Tools::InkMode::Pen;
    s.ink_tools.tool = pen.kind;
    return jsonkit::Value(jsonkit::Object{{"pen", pen.into_value()},
                                          {"index", std::uint64_t(s.ink_tools.pens.size() - 1)},
                                          {"pens", std::uint64_t(s.ink_tools.pens.size())}});
}

// Later pens move down by one, so after pen 1 is removed the former pen 2 answers to index 1. The
// current tool and its setting stay, even when they came from the removed pen.
CmdResult draw_remove_pen(Session& s, const jsonkit::Value& args) {
    const auto index = index_arg(args, "index");
    if (!index)
        return core_base::err(CmdError::bad_params("`index` (0-based) is required"));
    auto& pens = s.ink_tools.pens;
    if (*index >= pens.size())
        return core_base::err(CmdError::bad_params("no pen " + std::to_string(*index)));
    // A copy, taken before the erase moves the next pen into this slot.
    const auto removed = pens[*index];
    pens.erase(pens.begin() + std::ptrdiff_t(*index));
    return jsonkit::Value(jsonkit::Object{{"removed", removed.into_value()}, {"pens", std::uint64_t(pens.size())}});
}

// The stroke goes in at its place on the page, is laid out once to learn where its anchor lies,
// and is then tied to the column and paragraph. After that it may become a figure or join a
// neighbour into an arrow. The order matters, since each step uses the position or layout the one
// before produced.
CmdResult draw_stroke(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(PageRef ref, page_param(s, args));
    InkTool tool = current_tool(s.ink_tools);
    if (const auto t = p::str(args, "tool")) {
        const auto parsed = scribola_doc::freeform::ink_tool_parse(*t);
        if (!parsed)
            return core_base::err(CmdError::bad_params("`tool` is pen, pencil or highlighter"));
        tool = *parsed;
    }
    // A colour or width in the arguments applies to this one stroke, and the tool's own setting
    // isn't changed.
    const auto& ts = setting(s.ink_tools, tool);
    Rgb colour = ts.color;
    if (const auto c = p::str(args, "color")) {
        const auto parsed = Rgb::parse(*c);
        if (!parsed)
            return core_base::err(CmdError::bad_params("`color` is RRGGBB"));
        colour = *parsed;
    }
    const float width = std::clamp(p::f32(args, "width").value_or(ts.width), THINNEST, THICKEST);
    const auto& page = ref.pages->pages[ref.page];
    SEVO_TRY(auto pts, points_param(args, page.width, page.height));
    // The reader may leave out points it can't use, so the list can be empty although `points` was
    // given. The box and the anchor below both need a first point.
    if (pts.empty())
        return core_base::err(CmdError::bad_params("`points` has no usable point"));
    if (ink_on(s, *ref.pages, ref.page).size() >= MOST_STROKES)
        return core_base::err(CmdError::failed("page " + std::to_string(ref.page) + " already has 2000 ink strokes"));
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const auto& [x, y] : pts)
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    // The box goes around the drawn line and not just its points, so it grows by half the width on
    // each side. With x from 100 to 160 and a width of 4, it starts at 98 and is 64 wide. Either
    // side is at least 1.
    float ox = x0 - width / 2, oy = y0 - width / 2;
    float bw = std::max(width + x1 - x0, 1.0f), bh = std::max(width + y1 - y0, 1.0f);
    std::vector<scribola_doc::freeform::FreePoint> stroke;
    stroke.reserve(pts.size());
    // The freeform keeps its points relative to the box, so in that example the point at 100 is
    // stored as 2.
    for (const auto& [x, y] : pts)
        stroke.push_back({x - ox, y - oy});
    Freeform f = scribola_doc::freeform::ink(tool, std::move(stroke), bw, bh);
    f.order = next_drawing_order(s);
    Shape sh;
    sh.kind = scribola_doc::drawing::ShapeKind::Freeform;
    sh.w = bw, sh.h = bh;
    sh.stroke = colour;
    sh.stroke_width = width;
    sh.freeform = scribola_doc::Shared<Freeform>(std::move(f));
    // Highlighter strokes lie behind the text, so the letters stay on top of them, while pen and
    // pencil strokes cover it.
    sh.float_.wrap = tool == InkTool::Highlighter ? scribola_doc::para::WrapMode::BehindText
                                                  : scribola_doc::para::WrapMode::InFrontOfText;
    // The anchor: the paragraph under the first point, else the nearest line.
    const float fx = pts.front().first, fy = pts.front().second;
    const scribola_doc::StoryRef body = scribola_doc::StoryRef::body();
    Pos at;
    bool by_paragraph = false;
    // With a paragraph under the first point, the stroke is anchored at its start and later
    // follows it. Otherwise the nearest line gives the anchor and the stroke keeps the fixed page
    // position set below.
    if (auto para = objects::anchor_paragraph(s.document, *ref.pages, ref.page, body, fx, fy)) {
        at = Pos{body, *para, 0};
        by_paragraph = true;
    } else if (auto line = objects::nearest_line_start(*ref.pages, ref.page, body, fy)) {
        at = *line;
    } else {
        return core_base::err(CmdError::bad_params("no text on that page to anchor to"));
    }
    sh.float_.h_rel = sh.float_.v_rel = scribola_doc::para::RelativeFrom::Page;
    sh.float_.x = ox, sh.float_.y = oy;
    SEVO_TRY(auto after, s.document.insert_object(at, InlineObject{std::move(sh)}, {}));
    (void)after;
    shift_selection_after_insert(s, at);
    if (by_paragraph) {
        // The insertion has to show in the layout fetched next, or the new stroke couldn't be
        // found in it. `ref` still holds the earlier layout, so its pages stay usable alongside
        // the new one.
        bump_generation(s);
        std::shared_ptr<const session::DocLayout> keep = s.layout();
        const auto* pages = keep ? session::pages_of(*keep) : nullptr;
        const auto placed = pages ? objects::find_placed(s, *pages, at, ref.page) : std::nullopt;
        if (!placed)
            return core_base::err(CmdError::failed("the stroke isn't laid out"));
        // Offsets from the column and the paragraph, so the stroke moves with
        // its paragraph; the layout just drew it at the page point wanted.
        SEVO_TRY(auto para, s.document.para_mut(at.story, at.path));
        if (auto* o = para->object_at_mut(at.off))
            if (auto* placed_sh = o->as<Shape>()) {
                placed_sh->float_.h_rel = scribola_doc::para::RelativeFrom::Column;
                placed_sh->float_.v_rel = scribola_doc::para::RelativeFrom::Paragraph;
                // The offset is the wanted page point less where the layout put the anchor's
                // origin: a box meant for x 98 with its origin at 72 gets 26. The stroke looks
                // unmoved but now has its paragraph as reference.
                placed_sh->float_.x = ox - placed->anchor_x;
                placed_sh->float_.y = oy - placed->anchor_y;
            }
        para->touch();
    }
    // Stays null in the answer when the stroke is kept as ink.
    jsonkit::Value shape_name;
    Pos result_pos = at;
    // Highlighter strokes are not turned into shapes. Pairing comes first, because a single stroke
    // recognised as a line beforehand would already have lost its tool and drawing number.
    if (tool != InkTool::Highlighter && s.ink_tools.ink_to_shape) {
        SEVO_TRY(auto arrow, pair_with_neighbour(s, ref.page, at));
        if (arrow) {
            result_pos = *arrow;
            shape_name = "arrow";
            bump_generation(s);
            auto keep = s.layout();
            const auto* pages = keep ? session::pages_of(*keep) : nullptr;
            // The answer reports the arrow's box as laid out. If it isn't found on this page, the
            // box of the drawn stroke stands, as it does for a stroke converted on its own.
            if (const auto placed = pages ? objects::find_placed(s, *pages, *arrow, ref.page) : std::nullopt) {
                ox = placed->rect.x, oy = placed->rect.y, bw = placed->rect.width, bh = placed->rect.height;
            }
        } else {
            SEVO_TRY(auto name, convert_stroke(s, at));
            if (name)
                shape_name = *name;
        }
    }
    // JSON has no form for infinity or NaN, so such a number is answered as null.
    const auto num = [](float v) { return std::isfinite(v) ? jsonkit::Value(double(v)) : jsonkit::Value(); };
    return jsonkit::Value(jsonkit::Object{{"pos", pos_json(result_pos)},
                                          {"page", std::uint64_t(ref.page)},
                                          {"rect", jsonkit::Array{num(ox), num(oy), num(bw), num(bh)}},
                                          {"shape", std::move(shape_name)}});
}

// Deletes the whole stroke under the point, not a part of it. `hit` is a copy, so its position can
// still be reported after the deletion, as it was before.
CmdResult draw_erase(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(PageRef ref, page_param(s, args));
    const auto x = p::f32(args, "x");
    if (!x)
        return core_base::err(CmdError::bad_params("`x` (number) is required"));
    const auto y = p::f32(args, "y");
    if (!y)
        return core_base::err(CmdError::bad_params("`y` (number) is required"));
    const auto hit = ink_at(s, *ref.pages, ref.page, *x, *y);
    if (!hit)
        return core_base::err(CmdError::failed("no ink stroke there"));
    SEVO_CHECK(delete_object_at(s, hit->pos));
    return jsonkit::Value(jsonkit::Object{{"erased", pos_json(hit->pos)}});
}

// Without any of `page`, `x` and `y` this picks up the eraser. With even one of them it counts as
// an attempt to erase, and draw.erase reports whichever is missing.
CmdResult draw_eraser(Session& s, const jsonkit::Value& args) {
    if (!args.is_object() || (!args.get("page") && !args.get("x") && !args.get("y"))) {
        s.ink_tools.mode = Tools::InkMode::Eraser;
        return tools_result(s);
    }
    return s.run("draw.erase", args);
}

// Three uses in one: no `points` and no true `clear` takes up the lasso tool, a true `clear` drops
// the selection, even when points come with it, and otherwise the loop selects. A `clear` of false
// counts as if it were absent.
CmdResult draw_lasso(Session& s, const jsonkit::Value& args) {
    if (!args.is_object() || (!args.get("points") && p::boolean(args, "clear") != std::optional<bool>(true))) {
        s.ink_tools.mode = Tools::InkMode::Lasso;
        return tools_result(s);
    }
    if (p::boolean(args, "clear") == std::optional<bool>(true)) {
        s.ink_tools.lasso.reset();
        return jsonkit::Value(jsonkit::Object{{"selected", jsonkit::Array{}}, {"count", std::uint64_t(0)}});
    }
    SEVO_TRY(PageRef ref, page_param(s, args));
    const auto& page = ref.pages->pages[ref.page];
    SEVO_TRY(auto loop, points_param(args, page.width, page.height));
    // Thins a long loop by keeping every k-th point, with k rounded up so that the limit holds:
    // 1300 points give k = 3 and leave 434. The minimum of three points is checked after this.
    if (loop.size() > LASSO_SAMPLES) {
        const std::size_t k = (loop.size() + LASSO_SAMPLES - 1) / LASSO_SAMPLES;
        std::vector<std::pair<float, float>> thin;
        for (std::size_t i = 0; i < loop.size(); i += k)
            thin.push_back(loop[i]);
        loop = std::move(thin);
    }
    if (loop.size() < 3)
        return core_base::err(CmdError::bad_params("a lasso loop needs at least three points"));
    std::vector<Pos> caught;
    for (const auto& placed : objects::placed_on_page(s, *ref.pages, ref.page)) {
        const Pos pos = placed.pos;
        const InlineObject* o = object_at(s, pos);
        // The same position may turn up more than once among the placements, and it is caught
        // once.
        if (!o || !objects::selectable(*o) || std::find(caught.begin(), caught.end(), pos) != caught.end())
            continue;
        const auto& r = placed.rect;
        bool in = false;
        // Ink is judged by its points as they appear on the page, turned and mirrored. Any other
        // object is judged by the centre of its box alone.
        if (is_ink(o)) {
            if (s.view.hide_ink)
                continue;
            const PlacedInk k{pos, placed.rotation, placed.flip_h, placed.flip_v, o->as<Shape>()->freeform, r,
                              std::nullopt, 0};
            std::vector<scribola_doc::connector::Point> local;
            for (const auto& path : k.freeform->placed(r.x, r.y, r.width, r.height))
                for (const auto& q : path.pts)
                    local.push_back({q[0], q[1]});
            std::vector<std::pair<float, float>> pts;
            for (const auto& q : scribola_doc::connector::transformed_points(std::move(local),
                                                               {r.x + r.width / 2, r.y + r.height / 2},
                                                               {k.rotation, k.flip_h, k.flip_v}))
                pts.emplace_back(q.x, q.y);
            // Rounded up so that at most 64 points are tested: 200 points give a step of 4 and 50
            // tests.
            const std::size_t step = std::max<std::size_t>(1, (pts.size() + 63) / 64);
            // Ink is caught when at least six tenths of the tested points lie inside, so 30 of 50
            // are enough and 29 are not. Whole numbers keep that limit exact, and a stroke without
            // points isn't caught.
            const auto c = count_inside_loop(pts, step, loop);
            in = c.visited > 0 && c.inside * 10 >= c.visited * 6;
        } else {
            in = inside_loop({r.x + r.width / 2, r.y + r.height / 2}, loop);
        }
        if (in)
            caught.push_back(pos);
    }
    jsonkit::Array list;
    for (const Pos& p : caught)
        list.push_back(pos_json(p));
    // An empty catch drops the earlier selection as well. The stamp is the current generation,
    // with nothing added, because selecting edits nothing.
    if (caught.empty())
        s.ink_tools.lasso.reset();
    else
        s.ink_tools.lasso = Tools::LassoSelection{caught, ref.page, s.generation};
    return jsonkit::Value(jsonkit::Object{
        {"page", std::uint64_t(ref.page)}, {"count", std::uint64_t(caught.size())}, {"selected", std::move(list)}});
}

// Moves each caught object that floats, up to 10000 points each way. Objects in line with the text
// are passed over, and it is an error when that leaves none. Offsets in the text don't change, so
// the caught positions stay correct.
CmdResult draw_lasso_move(Session& s, const jsonkit::Value& args) {
    if (!lasso_valid(s))
        return core_base::err(nothing_lassoed());
    const auto dx = p::f32(args, "dx");
    if (!dx)
        return core_base::err(CmdError::bad_params("`dx` (number) is required"));
    const auto dy = p::f32(args, "dy");
    if (!dy)
        return core_base::err(CmdError::bad_params("`dy` (number) is required"));
    const float mx = std::clamp(*dx, -10000.0f, 10000.0f), my = std::clamp(*dy, -10000.0f, 10000.0f);
    std::size_t moved = 0;
    for (const Pos& p : s.ink_tools.lasso->items) {
        SEVO_TRY(auto para, s.document.para_mut(p.story, p.path));
        InlineObject* o = para->object_at_mut(p.off);
        scribola_doc::para::Float* f = nullptr;
        if (o) {
            if (auto* i = o->as<InlineObject::Image>())
                f = &i->float_;
            else if (auto* g = o->as<InlineObject::Graphic>())
                f = &g->float_;
            else if (auto* sh = o->as<Shape>())
                f = &sh->float_;
            else if (auto* gr = o->as<InlineObject::Group>())
                f = &gr->float_;
        }
        if (!f || f->wrap == scribola_doc::para::WrapMode::Inline)
            continue;
        // A side placed by alignment takes no offset, so it is left alone and the other side may
        // still move. An object aligned on both still counts as moved.
        if (!f->h_align)
            f->x += mx;
        if (!f->v_align)
            f->y += my;
        para->touch();
        ++moved;
    }
    if (moved == 0)
        return core_base::err(CmdError::failed("nothing selected can be moved"));
    // Stamped one ahead for this command's own edit, so that the same objects can be moved again
    // without a new loop.
    s.ink_tools.lasso->generation = s.generation + 1;
    return jsonkit::Value(jsonkit::Object{{"moved", std::uint64_t(moved)}});
}

// Recolours the outline of any caught shape, ink or not, and passes over pictures and groups. If
// no shape was caught, it is an error and the selection stays as it was.
CmdResult draw_lasso_color(Session& s, const jsonkit::Value& args) {
    if (!lasso_valid(s))
        return core_base::err(nothing_lassoed());
    const auto text = p::str(args, "color");
    if (!text)
        return core_base::err(CmdError::bad_params("`color` (string) is required"));
    const auto colour = Rgb::parse(*text);
    if (!colour)
        return core_base::err(CmdError::bad_params("`color` is RRGGBB"));
    std::size_t count = 0;
    for (const Pos& p : s.ink_tools.lasso->items) {
        SEVO_TRY(auto para, s.document.para_mut(p.story, p.path));
        InlineObject* o = para->object_at_mut(p.off);
        if (auto* sh = o ? o->as<Shape>() : nullptr) {
            sh->stroke = *colour;
            para->touch();
            ++count;
        }
    }
    if (count == 0)
        return core_base::err(CmdError::failed("nothing selected has an outline to recolour"));
    s.ink_tools.lasso->generation = s.generation + 1;
    return jsonkit::Value(jsonkit::Object{{"recolored", std::uint64_t(count)}, {"color", colour->hex()}});
}

CmdResult draw_lasso_delete(Session& s, const jsonkit::Value&) {
    if (!lasso_valid(s))
        return core_base::err(nothing_lassoed());
    // A copy, because the selection is dropped before the deleting begins.
    auto items = s.ink_tools.lasso->items;
    std::sort(items.begin(), items.end());
    items.erase(std::unique(items.begin(), items.end()), items.end());
    s.ink_tools.lasso.reset();
    std::size_t deleted = 0;
    // From the last position to the first, so that each deletion leaves the remaining ones valid.
    // With objects at 2 and 8 of one paragraph, deleting 2 first would move the other to 5.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (!object_at(s, *it))
            continue;
        SEVO_CHECK(delete_object_at(s, *it));
        ++deleted;
    }
    if (deleted == 0)
        return core_base::err(CmdError::failed("nothing selected to delete"));
    return jsonkit::Value(jsonkit::Object{{"deleted", std::uint64_t(deleted)}});
}

// Without `value` this switches between on and off. Turning it on fails when no stroke is shown,
// which includes hidden ink, and the flag is set after that check.
CmdResult draw_replay(Session& s, const jsonkit::Value& args) {
    const bool on = p::boolean(args, "value").value_or(!s.ink_tools.replaying);
    if (!on) {
        s.ink_tools.replaying = false;
        return jsonkit::Value(jsonkit::Object{{"replaying", false}, {"strokes", jsonkit::Array{}}});
    }
    // The strokes in the order they were drawn; the host plays them back.
    const auto all = strokes_in_drawing_order(s);
    if (all.empty())
        return core_base::err(CmdError::failed("there is no ink to replay"));
    s.ink_tools.replaying = true;
    jsonkit::Array strokes;
    for (const auto& [page, k] : all) {
        const auto& f = *k.freeform;
        std::size_t points = 0;
        for (const auto& path : f.paths)
            points += path.pts.size();
        // The tool's name is looked up by the number of its enumerator, so ink_tool_names must
        // keep the order of InkTool.
        strokes.push_back(jsonkit::Object{
            {"page", std::uint64_t(page)},
            {"pos", pos_json(k.pos)},
            {"order", f.order ? jsonkit::Value(std::uint64_t(*f.order)) : jsonkit::Value()},
            {"tool", f.ink ? jsonkit::Value(std::string(scribola_doc::freeform::ink_tool_names[
                                 static_cast<std::size_t>(*f.ink)]))
                           : jsonkit::Value()},
            {"points", std::uint64_t(points)}});
    }
    return jsonkit::Value(jsonkit::Object{{"replaying", true}, {"strokes", std::move(strokes)}});
}

// A setting of the view: the strokes stay in the document. While it is on, hit testing, the lasso,
// pairing and replay pass over ink.
CmdResult review_hide_ink(Session& s, const jsonkit::Value& args) {
    s.view.hide_ink = p::boolean(args, "value").value_or(!s.view.hide_ink);
    return jsonkit::Value(jsonkit::Object{{"value", s.view.hide_ink}});
}

// Works in two passes. Pairs that form an arrow are converted first, then each stroke left over is
// tried alone. The heads of the arrows are deleted last, so every position from the lasso holds
// throughout both passes.
CmdResult convert_ink(Session& s, const jsonkit::Value&) {
    if (!lasso_valid(s) || s.ink_tools.lasso->items.empty())
        return core_base::err(nothing_lassoed());
    // A copy, as the selection is replaced at the end while its old positions are still needed.
    const auto lasso = *s.ink_tools.lasso;
    auto keep = s.layout();
    const auto* pages = keep ? session::pages_of(*keep) : nullptr;
    std::vector<ArrowPiece> pieces;
    if (pages)
        for (const auto& placed : objects::placed_on_page(s, *pages, lasso.page)) {
            if (std::find(lasso.items.begin(), lasso.items.end(), placed.pos) == lasso.items.end())
                continue;
            if (auto piece = make_piece(s, placed))
                pieces.push_back(std::move(*piece));
        }
    std::vector<bool> used(pieces.size());
    std::vector<Pos> to_delete;
    std::vector<std::pair<Pos, std::string>> entries;
    // Each piece goes into one arrow at most. A line takes the first fitting head in placement
    // order, and `used` then shuts both out of further pairs.
    for (std::size_t si = 0; si < pieces.size(); ++si) {
        if (!pieces[si].parts.line)
            continue;
        for (std::size_t hi = 0; hi < pieces.size(); ++hi) {
            if (hi == si || used[si] || used[hi] || pieces[hi].parts.heads.empty() ||
                !near(pieces[si].box, pieces[hi].box))
                continue;
            const auto arrow = ink_shape::pair_parts(pieces[si].parts, pieces[hi].parts.heads);
            if (!arrow)
                continue;
            SEVO_CHECK(apply_shape(s, pieces[si].pos, arrow->offset(pieces[si].box.x, pieces[si].box.y)));
            used[si] = used[hi] = true;
            to_delete.push_back(pieces[hi].pos);
            entries.emplace_back(pieces[si].pos, "arrow");
        }
    }
    for (const Pos& p : lasso.items) {
        bool in_arrow = false;
        for (std::size_t i = 0; i < pieces.size(); ++i)
            in_arrow = in_arrow || (used[i] && pieces[i].pos == p);
        // Shaft and head are both done with: the shaft is already an arrow, and the head is about
        // to be deleted.
        if (in_arrow)
            continue;
        SEVO_TRY(auto name, convert_stroke(s, p));
        if (name)
            entries.emplace_back(p, *name);
    }
    // Every edit so far has added an entry, so an empty list means that the document is unchanged.
    if (entries.empty())
        return core_base::err(CmdError::failed("none of the selected strokes looks like a shape"));
    std::sort(to_delete.begin(), to_delete.end());
    for (auto it = to_delete.rbegin(); it != to_delete.rend(); ++it)
        SEVO_CHECK(delete_object_at(s, *it));
    // The converted figures stay selected, along with strokes that weren't recognised, while the
    // deleted heads drop out. With items at 0, 3 and 9 of one paragraph and a head at 3, the new
    // selection is 0 and 6.
    Tools::LassoSelection next{{}, lasso.page, s.generation + 1};
    for (const Pos& p : lasso.items)
        if (std::find(to_delete.begin(), to_delete.end(), p) == to_delete.end())
            next.items.push_back(shift_after_deletions(p, to_delete));
    s.ink_tools.lasso = std::move(next);
    jsonkit::Array converted;
    // The entries were noted before the heads went, so their positions are shifted here in the
    // same way as the selection's.
    for (const auto& [p, name] : entries)
        converted.push_back(jsonkit::Object{{"pos", pos_json(shift_after_deletions(p, to_delete))}, {"shape", name}});
    return jsonkit::Value(
        jsonkit::Object{{"count", std::uint64_t(entries.size())}, {"converted", std::move(converted)}});
}

// With `value` it sets whether new strokes are converted as they are drawn. Without it, a valid
// lasso that holds ink has that ink converted and the setting stays, and otherwise the setting is
// switched over.
CmdResult draw_ink_to_shape(Session& s, const jsonkit::Value& args) {
    if (const auto v = p::boolean(args, "value")) {
        s.ink_tools.ink_to_shape = *v;
        return jsonkit::Value(jsonkit::Object{{"value", *v}});
    }
    // The first ink found settles it. Returning at once also matters because the conversion
    // replaces the list being walked here.
    if (lasso_valid(s))
        for (const Pos& p : s.ink_tools.lasso->items)
            if (is_ink(object_at(s, p)))
                return s.run("draw.convertInk", jsonkit::Value(jsonkit::Object{}));
    s.ink_tools.ink_to_shape = !s.ink_tools.ink_to_shape;
    return jsonkit::Value(jsonkit::Object{{"value", s.ink_tools.ink_to_shape}});
}

} // namespace handlers

} // namespace scribola_engine::cmd
