// Shape fill, the change of a shape's preset geometry, and gluing connectors
// to shapes: the ends follow their shapes whenever an object command moved
// something.
#include <algorithm>
#include <cmath>

#include "objects/handlers.hpp"
#include "scribola_doc/connector_sites.hpp"
#include "scribola_doc/story_walk.hpp"
#include "objects/placed.hpp"
#include "scribola_engine/effect_args.hpp"
#include "scribola_engine/list_args.hpp"
#include "scribola_engine/objects.hpp"
#include "scribola_engine/page_layout.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_layout/hit.hpp"
#include "scribola_layout/page.hpp"

namespace scribola_engine::cmd {

using scribola_doc::InlineObject;
using scribola_doc::Pos;
using scribola_doc::drawing::Fill;
using scribola_doc::drawing::ShapeKind;
using scribola_doc::para::WrapMode;
using Shape = InlineObject::Shape;

namespace shape_format {

// Sets shape fills, swaps preset geometry and keeps connector ends on the shapes they are glued
// to. A glued end stores a shape id and a site number; end_point turns these into a point on the
// laid-out page, and apply_box writes the box between two such points back to the connector.
// shape_connect makes or drops the glue, and reroute brings connectors after their shapes once
// something has moved. Points come from the layout while edits go to the document, so the
// session's generation is raised between an edit and the next layout request that depends on it.
constexpr float CONNECTOR_FAR = 4000, GLUE_REACH = 12;

bool is_connector(ShapeKind k) {
    return k == ShapeKind::StraightConnector || k == ShapeKind::ElbowConnector || k == ShapeKind::CurvedConnector;
}

CmdError color_error() { return CmdError::bad_params("`color`: \"RRGGBB\""); }
CmdError gradient_error(std::string detail) { return CmdError::bad_params("`gradient`: " + detail); }

// A missing value, one that is no number and one that isn't finite all give the fallback.
float num_or(const jsonkit::Value* v, float fallback) {
    const auto* n = v ? v->as_number() : nullptr;
    return n && std::isfinite(n->f64()) ? float(n->f64()) : fallback;
}

// A rectangle of four percentages; a missing one, or one that is no number, at `missing`.
scribola_doc::fill::Insets insets(const jsonkit::Value& g, std::string_view key, float missing) {
    // The outer fallback covers the case where no rectangle can be read at all; all four sides
    // then get `missing`.
    return effect_args::four_numbers_arg(g, key, missing)
        .value_or(scribola_doc::fill::Insets{missing, missing, missing, missing});
}

core_base::Result<Fill, CmdError> read_gradient(const jsonkit::Value& g) {
    namespace fill = scribola_doc::fill;
    if (!g.is_object())
        return core_base::err(gradient_error("an object"));
    const auto* stops = g.get("stops");
    if (!stops || !stops->as_array())
        return core_base::err(gradient_error("`stops` is a list"));
    // Counted before the cut to 64, so that cut can't bring the list below two.
    if (stops->as_array()->size() < 2)
        return core_base::err(gradient_error("two or more stops"));
    auto grad = std::make_shared<fill::Gradient>();
    // At most 64 stops are read; a fill draws at most ten of them.
    const jsonkit::Array& all = *stops->as_array();
    const jsonkit::Array first(all.begin(), all.begin() + std::min<std::size_t>(all.size(), 64));
    SEVO_TRY(grad->stops, list_args::read_grad_stops(first));
    // Without a `type` the gradient is linear, at 90 unless `angle` says otherwise.
    const std::string type(p::str(g, "type").value_or("linear"));
    if (type == "linear") {
        grad->kind.kind = fill::LinearGradient{num_or(g.get("angle"), 90), p::boolean(g, "scaled").value_or(false)};
    } else if (type == "radial" || type == "rectangular" || type == "path") {
        const auto shape = type == "radial"        ? fill::PathShape::Circle
                           : type == "rectangular" ? fill::PathShape::Rect
                                                   : fill::PathShape::Shape;
        // A missing focus is 50 on each of the four sides.
        grad->kind.kind = fill::PathGradient{shape, insets(g, "focus", 50)};
    } else {
        return core_base::err(gradient_error("unknown type `" + type + "`"));
    }
    grad->rot_with_shape = p::boolean(g, "rotateWithShape").value_or(true);
    grad->tile = insets(g, "tile", 0);
    Fill f;
    // From here the gradient is shared as const, so every field has to be set before this line.
    f.kind = std::shared_ptr<const fill::Gradient>(std::move(grad));
    // sanitized() may give back nothing, which is reported as a gradient without stops; otherwise
    // its result is used, not `f` itself.
    auto safe = f.sanitized();
    if (!safe)
        return core_base::err(gradient_error("no stops"));
    return *safe;
}

// The ends of a connector as drawn: the corners its flips name.
std::pair<scribola_doc::connector::Point, scribola_doc::connector::Point>
current_ends(const objects::PlacedObject& at) {
    // The unflipped connector runs from top left to bottom right, and each flip swaps one axis. A
    // box at (100, 50) of 200 by 80 with flip_h starts at (300, 50) and ends at (100, 130).
    // Rotation is not applied.
    const auto& r = at.rect;
    const float x1 = at.flip_h ? r.x + r.width : r.x, y1 = at.flip_v ? r.y + r.height : r.y;
    const float x2 = at.flip_h ? r.x : r.x + r.width, y2 = at.flip_v ? r.y : r.y + r.height;
    return {{x1, y1}, {x2, y2}};
}

// The returned pointer leads into the layout that `keep` owns, so the caller must hold `keep` for
// as long as it uses the pages. Null means there is no layout.
const scribola_layout::DocLayout* pages_now(Session& s, std::shared_ptr<const session::DocLayout>& keep) {
    keep = s.layout();
    return keep ? session::pages_of(*keep) : nullptr;
}

// Puts the connector in the box between the two points, measured against its
// drawn frame; whether anything changed.
bool apply_box(Session& s, const Pos& pos, scribola_doc::connector::Point a, scribola_doc::connector::Point b,
               const objects::PlacedObject& at) {
    const auto fin = [](float v) { return std::isfinite(v) ? v : 0.0f; };
    a = {fin(a.x), fin(a.y)}, b = {fin(b.x), fin(b.y)};
    // The reverse of current_ends: the box takes the smaller coordinates and the flips remember
    // the direction. From (300, 50) to (100, 130) gives a box at (100, 50) of 200 by 80, with fh
    // set and fv clear.
    const float bx = std::min(a.x, b.x), by = std::min(a.y, b.y);
    const float bw = std::fabs(b.x - a.x), bh = std::fabs(b.y - a.y);
    const bool fh = a.x > b.x, fv = a.y > b.y;
    auto para = s.document.para_mut(pos.story, pos.path);
    if (!para)
        return false;
    InlineObject* o = para.value()->object_at_mut(pos.off);
    Shape* sh = o ? o->as<Shape>() : nullptr;
    if (!sh)
        return false;
    auto& f = sh->float_;
    // Differences below 0.01 count as none, so a connector already in place leaves its paragraph
    // untouched and reroute doesn't report a change.
    if (std::fabs(bx - at.rect.x) < 0.01f && std::fabs(by - at.rect.y) < 0.01f && std::fabs(bw - sh->w) < 0.01f &&
        std::fabs(bh - sh->h) < 0.01f && f.flip_h == fh && f.flip_v == fv && f.rot == 0)
        return false;
    const auto keep = [&](float v) { return std::clamp(std::isfinite(v) ? v : 0.0f, -CONNECTOR_FAR, CONNECTOR_FAR); };
    // With a plain offset the move is added as a difference, which keeps whatever the offset is
    // measured from. An offset of 20 for a box drawn at 100 that should stand at 130 becomes 50.
    if (!f.h_align) {
        f.x = keep(f.x + bx - at.rect.x);
    } else {
        // An aligned connector has no offset to shift, so the alignment is dropped and the
        // position is measured from the column's left edge: 130 with the column at 72 gives 58.
        f.h_align.reset();
        f.h_rel = scribola_doc::para::RelativeFrom::Column;
        f.x = keep(bx - at.anchor_x);
    }
    if (!f.v_align) {
        f.y = keep(f.y + by - at.rect.y);
    } else {
        // The same on the vertical axis, measured from the top of the anchor paragraph.
        f.v_align.reset();
        f.v_rel = scribola_doc::para::RelativeFrom::Paragraph;
        f.y = keep(by - at.anchor_y);
    }
    sh->w = std::clamp(bw, 0.0f, CONNECTOR_FAR);
    sh->h = std::clamp(bh, 0.0f, CONNECTOR_FAR);
    // The box and its flips alone now give both ends; a rotation left over would turn them away
    // from the points.
    f.rot = 0;
    f.flip_h = fh, f.flip_v = fv;
    para.value()->touch();
    return true;
}

using IdMap = std::map<std::uint32_t, Pos>;

// The point on the page where a glued end belongs. It is empty for an end that isn't glued, an id
// no shape in the map has, a shape on another page or a site the shape doesn't offer; reroute then
// leaves that end where it is drawn.
std::optional<scribola_doc::connector::Point> end_point(const Session& s, const scribola_layout::DocLayout& pages,
                                                         const IdMap& ids,
                                                         const std::optional<scribola_doc::connector::ConnEnd>& end,
                                                         std::size_t page) {
    if (!end)
        return std::nullopt;
    const auto it = ids.find(end->id);
    if (it == ids.end())
        return std::nullopt;
    const auto at = objects::find_placed(s, pages, it->second, page);
    // find_placed goes on to other pages when the given one has no such object, so the page is
    // compared again.
    if (!at || at->page != page)
        return std::nullopt;
    const auto* b = s.document.block(it->second.story, it->second.path);
    const auto* o = b && b->para() ? b->para()->object_at(it->second.off) : nullptr;
    const auto* sh = o ? o->as<Shape>() : nullptr;
    if (!sh)
        return std::nullopt;
    return scribola_doc::connector::site_point(
        sh->kind, {at->rect.x, at->rect.y, at->rect.width, at->rect.height},
        {at->rotation, at->flip_h, at->flip_v}, end->site);
}

} // namespace shape_format

namespace handlers {

using namespace shape_format;

// Tells by the command's id whether reroute is due after it: four whole families, and
// `insert.shape` by its exact name.
bool reroutes_after(std::string_view id) {
    return id.starts_with("arrange.") || id.starts_with("shape.") || id.starts_with("picture.") ||
           id.starts_with("draw.") || id == "insert.shape";
}

bool reroute(Session& s) {
    const auto body = scribola_doc::StoryRef::body();
    IdMap ids;
    // The walk collects positions and the edits come afterwards, so no paragraph is changed while
    // its objects are being listed.
    std::vector<Pos> groups, connectors;
    for (const auto& path : s.document.para_paths(body)) {
        const auto* b = s.document.block(body, path);
        const auto* para = b ? b->para() : nullptr;
        if (!para)
            continue;
        for (std::size_t off : para->object_offsets()) {
            const InlineObject* o = para->object_at(off);
            if (!o)
                continue;
            const Pos pos{body, path, off};
            if (const auto* g = o->as<InlineObject::Group>()) {
                // One child with a glued end is enough to list the group, and the break keeps it
                // from being listed twice.
                for (const auto& c : g->children)
                    if (const auto* cs = c.obj.as<Shape>(); cs && (cs->extra.start || cs->extra.end)) {
                        groups.push_back(pos);
                        break;
                    }
            } else if (const auto* sh = o->as<Shape>()) {
                // An id of 0 marks a shape without one. When two shapes share an id, emplace keeps
                // the first in document order.
                if (sh->extra.id != 0)
                    ids.emplace(sh->extra.id, pos);
                // Inline connectors are passed over, since apply_box works on floating offsets.
                if (is_connector(sh->kind) && sh->float_.wrap != WrapMode::Inline && (sh->extra.start || sh->extra.end))
                    connectors.push_back(pos);
            }
        }
    }
    bool changed = false;
    for (const Pos& g : groups) {
        auto para = s.document.para_mut(g.story, g.path);
        if (!para)
            continue;
        // Groups are handled by reroute_group on the object alone, without the page layout.
        if (InlineObject* o = para.value()->object_at_mut(g.off); o && scribola_doc::connector::reroute_group(*o)) {
            para.value()->touch();
            changed = true;
        }
    }
    // With no glued floating connector, or no shape to follow, the layout isn't asked for.
    if (connectors.empty() || ids.empty())
        return changed;
    // The groups have just changed the document, so the generation moves on before the layout is
    // requested. At its maximum it stays, as a further step would wrap to 0.
    if (changed && s.generation != UINT64_MAX)
        ++s.generation;
    std::shared_ptr<const session::DocLayout> keep;
    const auto* pages = pages_now(s, keep);
    if (!pages)
        return changed;
    for (const Pos& c : connectors) {
        const auto at = objects::find_placed(s, *pages, c, s.page_hint());
        if (!at)
            continue;
        const auto* b = s.document.block(c.story, c.path);
        const auto* o = b && b->para() ? b->para()->object_at(c.off) : nullptr;
        const auto* sh = o ? o->as<Shape>() : nullptr;
        if (!sh)
            continue;
        // Both ends start from where they are drawn, so a connector glued at one end keeps the
        // other in place.
        auto [a, z] = current_ends(*at);
        if (auto p1 = end_point(s, *pages, ids, sh->extra.start, at->page))
            a = *p1;
        if (auto p2 = end_point(s, *pages, ids, sh->extra.end, at->page))
            z = *p2;
        // apply_box stands first because `||` would skip the call once `changed` is true.
        changed = apply_box(s, c, a, z, *at) || changed;
    }
    return changed;
}

CmdResult shape_fill(Session& s, const jsonkit::Value& args) {
    // Remove stands when the arguments give neither a gradient nor a colour; a null `color` counts
    // as none.
    enum class Ask { Remove, Gradient, Solid, ColourOnly } ask = Ask::Remove;
    Fill gradient;
    scribola_doc::props::Rgb colour;
    float transparency = 0;
    if (args.is_object()) {
        // A gradient takes precedence over a colour. Even a null one is read, and refused as no
        // object.
        if (const auto* g = args.get("gradient")) {
            SEVO_TRY(gradient, read_gradient(*g));
            ask = Ask::Gradient;
        } else if (const auto* c = args.get("color"); c && !c->is_null()) {
            const auto parsed = c->as_string() ? scribola_doc::props::Rgb::parse(*c->as_string()) : std::nullopt;
            if (!parsed)
                return core_base::err(color_error());
            colour = *parsed;
            const auto t = p::f32(args, "transparency");
            // Without a `transparency` the colour changes alone, and each target keeps the
            // transparency it has.
            ask = t ? Ask::Solid : Ask::ColourOnly;
            transparency = t.value_or(0);
        }
    }
    std::vector<Pos> targets;
    // Shapes and groups with a canvas can be filled. The loop below relies on this test when it
    // reaches into `g->canvas` for anything that is no shape.
    const auto wanted = [](const InlineObject& o) {
        const auto* g = o.as<InlineObject::Group>();
        return o.is<Shape>() || (g && g->canvas);
    };
    for (const auto& o : objects::selected_all(s, 10000))
        if (wanted(o.object))
            targets.push_back(o.pos);
    // Objects added to the selection lie outside its text range, so they are joined here, those
    // already listed being skipped.
    for (const Pos& p : objects::picked_objects(s)) {
        if (std::find(targets.begin(), targets.end(), p) != targets.end())
            continue;
        const auto* b = s.document.block(p.story, p.path);
        const auto* o = b && b->para() ? b->para()->object_at(p.off) : nullptr;
        if (o && wanted(*o))
            targets.push_back(p);
    }
    if (targets.empty())
        return core_base::err(CmdError{CmdError::Kind::Unavailable, "no shape selected"});
    jsonkit::Value last;
    for (const Pos& p : targets) {
        SEVO_TRY(auto para, s.document.para_mut(p.story, p.path));
        InlineObject* o = para->object_at_mut(p.off);
        if (!o)
            return core_base::err(CmdError::failed("object vanished"));
        auto* sh = o->as<Shape>();
        auto* g = o->as<InlineObject::Group>();
        // Shapes and canvases keep their fill in the same optional type, so one switch serves
        // both.
        std::optional<Fill>& slot = sh ? sh->fill : g->canvas->fill;
        switch (ask) {
        case Ask::Remove: slot.reset(); break;
        case Ask::Gradient: slot = gradient; break;
        case Ask::Solid: slot = Fill{scribola_doc::fill::SolidFill{colour, transparency}}; break;
        case Ask::ColourOnly: {
            // A solid fill passes its transparency on: recolouring one at 0.4 keeps 0.4. A
            // gradient, or no fill at all, starts from 0.
            float keep = 0;
            if (slot)
                if (const auto* solid = std::get_if<scribola_doc::fill::SolidFill>(&slot->kind))
                    keep = solid->transparency;
            slot = Fill{scribola_doc::fill::SolidFill{colour, keep}}.sanitized();
            break;
        }
        }
        // Overwritten on each round, so the reply shows the last target filled, beside the count
        // of them all.
        last = objects::object_json(*o);
        para->touch();
    }
    return jsonkit::Value(jsonkit::Object{{"object", std::move(last)}, {"count", std::uint64_t(targets.size())}});
}

CmdResult shape_change(Session& s, const jsonkit::Value& args) {
    // Without a `kind` the shape becomes a rectangle.
    ShapeKind kind = ShapeKind::Rectangle;
    if (const auto* v = args.is_object() ? args.get("kind") : nullptr) {
        // Read before the edit starts, so an unknown kind is refused with the document unchanged.
        auto read = insert::shape_kind_arg(*v);
        if (!read)
            return core_base::err(CmdError::bad_params(read.error()));
        kind = read.value();
    }
    return objects::edit_first_object(s, [kind](InlineObject& o) -> std::optional<CmdError> {
        if (auto* sh = o.as<Shape>())
            sh->kind = kind;
        return std::nullopt;
    });
}

CmdResult shape_connect(Session& s, const jsonkit::Value& args) {
    using scribola_doc::connector::ConnEnd;
    using scribola_doc::connector::Point;
    auto first = objects::selected_all(s, 1);
    const auto* conn = first.empty() ? nullptr : first.front().object.as<Shape>();
    if (!conn || !is_connector(conn->kind))
        return core_base::err(CmdError{CmdError::Kind::Unavailable, "select a connector first"});
    const Pos pos = first.front().pos;
    // The same limits as in reroute, which walks the body and skips inline connectors; glue
    // outside them would not be followed.
    if (!pos.story.is_body || conn->float_.wrap == WrapMode::Inline)
        return core_base::err(
            CmdError{CmdError::Kind::Unavailable, "only floating connectors in the body text can be glued"});
    std::shared_ptr<const session::DocLayout> keep;
    const auto* pages = pages_now(s, keep);
    const auto at = pages ? objects::find_placed(s, *pages, pos, s.page_hint()) : std::nullopt;
    if (!at)
        return core_base::err(CmdError::failed("the connector isn't laid out"));
    auto [p1, p2] = current_ends(*at);
    // Glue and points are worked on as copies and reach the connector after both ends have been
    // read, so a refused end leaves the connector as it was.
    std::optional<ConnEnd> start = conn->extra.start, end = conn->extra.end;
    for (const bool is_start : {true, false}) {
        const std::string key = is_start ? "start" : "end";
        const jsonkit::Value* v = args.is_object() ? args.get(key) : nullptr;
        // An end that isn't named keeps both its glue and its drawn point.
        if (!v)
            continue;
        std::optional<ConnEnd>& slot = is_start ? start : end;
        Point& point = is_start ? p1 : p2;
        // Null releases the end, which stays where it is drawn.
        if (v->is_null()) {
            slot.reset();
            continue;
        }
        const auto bad = [&](std::string what) { return core_base::err(CmdError::bad_params("`" + key + "`: " + what)); };
        if (!v->is_object())
            return bad("a shape or a point");
        std::optional<Pos> target;
        std::optional<std::uint32_t> site;
        // Without a `path` the value is a point on the page, which glues if a shape is near
        // enough. A missing y is taken from the end's present position.
        if (!v->get("path")) {
            const auto x = p::f32(*v, "x");
            if (!x)
                return bad("a shape or a point");
            const float y = p::f32(*v, "y").value_or(point.y);
            if (const auto pg = objects::whole_arg(*v, "page"); pg && *pg != at->page)
                return core_base::err(CmdError::bad_params("a connector's ends stay on its page"));
            // The nearest site of another shape on the page within reach, the
            // shapes taken in the page's order.
            std::optional<std::pair<Pos, scribola_doc::connector::NearestSite>> best;
            for (const auto& oat : objects::placed_on_page(s, *pages, at->page)) {
                // The connector itself and objects of other stories are no targets.
                if (!oat.pos.story.is_body || oat.pos == pos)
                    continue;
                const auto* b = s.document.block(oat.pos.story, oat.pos.path);
                const auto* o = b && b->para() ? b->para()->object_at(oat.pos.off) : nullptr;
                const auto* sh = o ? o->as<Shape>() : nullptr;
                if (!sh || is_connector(sh->kind))
                    continue;
                const auto near = scribola_doc::connector::nearest_site(
                    sh->kind, {oat.rect.x, oat.rect.y, oat.rect.width, oat.rect.height},
                    {oat.rotation, oat.flip_h, oat.flip_v}, *x, y);
                // A site exactly 12 away is still in reach, and on equal distances the earlier
                // shape stays. Of sites at 12, 8 and 8, the first one at 8 wins.
                if (near && near->distance <= GLUE_REACH && (!best || near->distance < best->second.distance))
                    best = {oat.pos, *near};
            }
            // With nothing in reach the end comes loose and moves to the given point; the rest of
            // the loop is for glued ends.
            if (!best) {
                slot.reset();
                point = {*x, y};
                continue;
            }
            target = best->first;
            site = best->second.index;
        } else {
            target = parse_pos(*v);
            if (!target)
                return bad("no shape there");
        }
        // A `path` may name an object on any page, while both ends are measured in the coordinates
        // of the connector's page.
        const auto oat = objects::find_placed(s, *pages, *target, at->page);
        if (!oat || oat->page != at->page)
            return bad("no shape there on this page");
        const auto* b = s.document.block(target->story, target->path);
        const auto* o = b && b->para() ? b->para()->object_at(target->off) : nullptr;
        const auto* sh = o ? o->as<Shape>() : nullptr;
        if (!sh || is_connector(sh->kind))
            return bad("connectors glue to shapes and text boxes");
        const scribola_doc::connector::Box box{oat->rect.x, oat->rect.y, oat->rect.width, oat->rect.height};
        const scribola_doc::connector::Placement place{oat->rotation, oat->flip_h, oat->flip_v};
        if (!site) {
            // The range is checked before the cast to 32 bits, where a larger number would wrap to
            // another site. An index that doesn't qualify falls through to the nearest site.
            if (const auto u = objects::whole_arg(*v, "site"); u && *u <= 0xFFFFFFFFu) {
                if (!scribola_doc::connector::site_point(sh->kind, box, place, std::uint32_t(*u)))
                    return bad("no such connection site");
                site = std::uint32_t(*u);
            } else {
                // A shape without sites glues at site 0.
                const auto near = scribola_doc::connector::nearest_site(sh->kind, box, place, point.x, point.y);
                site = near ? near->index : 0;
            }
        }
        std::uint32_t id = sh->extra.id;
        // Glue refers to the target by its id, and 0 means it has none, so a fresh one is written
        // to the shape first. Without it reroute could not find the shape.
        if (id == 0) {
            id = s.document.next_shape_id();
            SEVO_TRY(auto para, s.document.para_mut(target->story, target->path));
            auto* tsh = para->object_at_mut(target->off) ? para->object_at_mut(target->off)->as<Shape>() : nullptr;
            if (!tsh)
                return core_base::err(CmdError::bad_params("connectors glue to shapes and text boxes"));
            tsh->extra.id = id;
            para->touch();
        }
        slot = ConnEnd{id, *site};
        // A site with no point leaves the end where it was, though the glue is still recorded.
        if (auto pt = scribola_doc::connector::site_point(sh->kind, box, place, *site))
            point = *pt;
    }
    {
        // The block ends the use of this mutable paragraph before apply_box fetches it again.
        SEVO_TRY(auto para, s.document.para_mut(pos.story, pos.path));
        auto* o = para->object_at_mut(pos.off);
        auto* sh = o ? o->as<Shape>() : nullptr;
        if (!sh)
            return core_base::err(CmdError::failed("object vanished"));
        sh->extra.start = start;
        sh->extra.end = end;
        para->touch();
    }
    // Measured against the frame found at the start, so it has to run before a new layout is asked
    // for.
    apply_box(s, pos, p1, p2, *at);
    // The glue and perhaps the box have changed, so the generation is raised before reroute
    // requests the layout.
    if (s.generation != UINT64_MAX)
        ++s.generation;
    reroute(s);
    // Looked up afresh, because reroute may have moved the connector once more and the reply
    // should show its final state.
    const auto* b = s.document.block(pos.story, pos.path);
    const auto* o = b && b->para() ? b->para()->object_at(pos.off) : nullptr;
    return jsonkit::Value(jsonkit::Object{{"object", o ? objects::object_json(*o) : jsonkit::Value()}});
}

} // namespace handlers

} // namespace scribola_engine::cmd
