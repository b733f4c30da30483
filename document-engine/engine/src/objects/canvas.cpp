// Drawing canvases: inserting one, fitting, expanding and scaling its frame,
// editing its members, and taking new pictures and shapes as members while it
// is selected.
#include <algorithm>
#include <cmath>
#include <type_traits>

#include "objects/handlers.hpp"
#include "scribola_engine/edit.hpp"
#include "scribola_engine/objects.hpp"
#include "scribola_engine/session.hpp"

namespace scribola_engine::cmd {

using scribola_doc::InlineObject;
using scribola_doc::Pos;
using Group = InlineObject::Group;

namespace canvas {

// The commands here work on the selected object when it is a group that holds a `canvas` value.
// `edit_canvas` is the shared road of fitting, expanding, scaling and member changes: it finds the
// object again in the mutable paragraph, runs the given change on its group, marks the session
// modified and answers with the object's JSON. Each of those changes ends in `normalise`, which
// holds the frame to 9..4000 and keeps `ch_w`/`ch_h` equal to `w`/`h`. `canvas_add_member` repeats
// these steps itself because it answers with an index, and `insert_canvas` leaves its new canvas
// selected, ready for the others.
constexpr float CANVAS_NEAR = 9, CANVAS_FAR = 4000;
// Tested only when a member is added: a canvas of 999 members takes one more, one of 1000 refuses.
constexpr std::size_t MOST_MEMBERS = 1000;

CmdError not_canvas() { return CmdError{CmdError::Kind::Unavailable, "select a drawing canvas first"}; }

// A plain group has no `canvas` value and fails here just as a picture does.
bool is_canvas(const InlineObject& o) {
    const auto* g = o.as<Group>();
    return g && g->canvas.has_value();
}

// The member's width (or height) for the kinds that have a size, else null.
template <class Object> auto* width_of(Object& o, bool height) {
    using F = std::conditional_t<std::is_const_v<Object>, const float, float>;
    // Width and height hang on the same test of the kind, so a non-null width means a non-null
    // height too. Callers rely on this and test only the width before reading both.
    if (auto* i = o.template as<InlineObject::Image>())
        return static_cast<F*>(height ? &i->h : &i->w);
    if (auto* g = o.template as<InlineObject::Graphic>())
        return static_cast<F*>(height ? &g->h : &g->w);
    if (auto* sh = o.template as<InlineObject::Shape>())
        return static_cast<F*>(height ? &sh->h : &sh->w);
    if (auto* gr = o.template as<Group>())
        return static_cast<F*>(height ? &gr->h : &gr->w);
    // The cast is needed because `auto*` can't be deduced from a bare `nullptr`.
    return static_cast<F*>(nullptr);
}

void set_member_size(InlineObject& o, float w, float h) {
    if (float* pw = width_of(o, false))
        *pw = w;
    if (float* ph = width_of(o, true))
        *ph = h;
    // A nested canvas must keep its coordinate space equal to its frame. A plain group keeps
    // `ch_w` and `ch_h`, so only its outer size changes.
    if (auto* g = o.as<Group>(); g && g->canvas)
        g->ch_w = w, g->ch_h = h;
}

// The frame's own size is also its members' coordinate space.
void normalise(Group& g) {
    // NaN and infinity both become 0 and so end at 9, not at 4000; finite sides are just clamped,
    // 5000 to 4000 and 2 to 9.
    const auto side = [](float v) { return std::clamp(std::isfinite(v) ? v : 0.0f, CANVAS_NEAR, CANVAS_FAR); };
    g.w = side(g.w), g.h = side(g.h);
    g.ch_w = g.w, g.ch_h = g.h;
}

// The box of the members that have a size; members of other kinds are moved
// by their offsets only and take no room.
std::optional<std::array<float, 4>> member_bounds(const Group& g) {
    const auto fin = [](float v) { return std::isfinite(v) ? v : 0.0f; };
    std::optional<std::array<float, 4>> b;
    for (const auto& c : g.children) {
        const float* pw = width_of(c.obj, false);
        const float* ph = width_of(c.obj, true);
        if (!pw || !ph)
            continue;
        const float x = fin(c.x), y = fin(c.y);
        const std::array<float, 4> r{x, y, x + fin(*pw), y + fin(*ph)};
        if (!b)
            b = r;
        else
            *b = {std::min((*b)[0], r[0]), std::min((*b)[1], r[1]), std::max((*b)[2], r[2]), std::max((*b)[3], r[3])};
    }
    // Members at (10, 20) sized 30x40 and at (-5, 0) sized 10x10 give {-5, 0, 40, 60}: left, top,
    // right, bottom. The result is empty when no member has a size, and callers must allow for
    // that.
    return b;
}

using CanvasChange = std::function<std::optional<CmdError>(Group&)>;

CmdResult edit_canvas(Session& s, const CanvasChange& change) {
    const auto sel = objects::object_selection(s);
    if (!sel || !is_canvas(sel->object))
        return core_base::err(not_canvas());
    SEVO_TRY(auto para, s.document.para_mut(sel->pos.story, sel->pos.path));
    InlineObject* o = para->object_at_mut(sel->pos.off);
    if (!o)
        return core_base::err(CmdError::failed("object vanished"));
    // The change is made on the object found at this position, so its kind is tested once more
    // before the group is dereferenced.
    if (!is_canvas(*o))
        return core_base::err(not_canvas());
    // Nothing is rolled back on a refusal, so a change must refuse before it alters the group. A
    // refusal leaves the generation and the modified flag as they were.
    if (auto refused = change(*o->as<Group>()))
        return core_base::err(std::move(*refused));
    para->touch();
    // The counter stops at its top value instead of wrapping to 0.
    if (s.generation != UINT64_MAX)
        ++s.generation;
    s.modified = true;
    return jsonkit::Value(jsonkit::Object{{"object", objects::object_json(*o)}});
}

std::optional<float> number(const jsonkit::Value& args, std::string_view key) { return p::f32(args, key); }

} // namespace canvas

namespace handlers {

using namespace canvas;

// An empty optional is not an error: no canvas is selected and nothing was changed. Otherwise the
// value is the new member's index.
core_base::Result<std::optional<std::size_t>, CmdError> canvas_add_member(Session& s, const InlineObject& given) {
    const auto sel = objects::object_selection(s);
    if (!sel || !is_canvas(sel->object))
        return std::optional<std::size_t>{};
    if (sel->object.as<Group>()->children.size() >= MOST_MEMBERS)
        return core_base::err(CmdError::failed("the drawing canvas is full"));
    // Both sizes are dereferenced below without a test, so only kinds that `width_of` knows may
    // pass here.
    if (!objects::selectable(given))
        return core_base::err(CmdError::bad_params("not a picture or shape"));
    InlineObject obj = given;
    const auto* frame = sel->object.as<Group>();
    const float ow = *width_of(obj, false), oh = *width_of(obj, true);
    // Shrinks to fit with the proportions kept, and never enlarges: 864x864 in a 432x216 frame
    // gives min(0.5, 0.25, 1) = 0.25, so 216x216. The inner `max` keeps a zero size out of the
    // division.
    const float k = std::min({frame->w / std::max(ow, 1.0f), frame->h / std::max(oh, 1.0f), 1.0f});
    const float nw = std::max(ow * k, 1.0f), nh = std::max(oh * k, 1.0f);
    set_member_size(obj, nw, nh);
    // A member is placed by the x and y stored beside it in the group, so the copy's own `float_`
    // goes back to its default.
    if (auto* i = obj.as<InlineObject::Image>())
        i->float_ = {};
    else if (auto* g = obj.as<InlineObject::Graphic>())
        g->float_ = {};
    else if (auto* sh = obj.as<InlineObject::Shape>())
        sh->float_ = {};
    else if (auto* gr = obj.as<Group>())
        gr->float_ = {};
    SEVO_TRY(auto para, s.document.para_mut(sel->pos.story, sel->pos.path));
    InlineObject* o = para->object_at_mut(sel->pos.off);
    if (!o)
        return core_base::err(CmdError::failed("object vanished"));
    if (!is_canvas(*o))
        return core_base::err(not_canvas());
    auto* g = o->as<Group>();
    const std::size_t n = g->children.size();
    const float dx = g->w - nw, dy = g->h - nh;
    // Shifts each new member so that it doesn't cover the last one exactly, starting over after
    // six. In a 432x216 frame a 100x50 member with n = 1 lands at 166 + 12 = 178 and 83 + 12 = 95.
    const float cascade = 12.0f * float(n % 6);
    // `std::clamp` needs an upper limit not below the lower one, hence the inner `max`. A member
    // as wide as the frame stays at 0 whatever the cascade.
    const float x = std::clamp(dx / 2 + cascade, 0.0f, std::max(dx, 0.0f));
    const float y = std::clamp(dy / 2 + cascade, 0.0f, std::max(dy, 0.0f));
    g->children.push_back(scribola_doc::para::GroupChild{x, y, std::move(obj)});
    normalise(*g);
    para->touch();
    if (s.generation != UINT64_MAX)
        ++s.generation;
    s.modified = true;
    return std::optional<std::size_t>(n);
}

CmdResult insert_canvas(Session& s, const jsonkit::Value& args) {
    float w = 432, h = 216;
    scribola_doc::para::CanvasStyle style;
    if (args.is_object()) {
        w = std::clamp(number(args, "width").value_or(432), CANVAS_NEAR, CANVAS_FAR);
        h = std::clamp(number(args, "height").value_or(216), CANVAS_NEAR, CANVAS_FAR);
        if (const auto f = p::str(args, "fill"))
            if (const auto c = scribola_doc::props::Rgb::parse(*f))
                style.fill = scribola_doc::drawing::Fill{scribola_doc::fill::SolidFill{*c, 0}};
        // An outline that can't be parsed clears the stroke, while an absent one keeps the style's
        // default. An unreadable fill, by contrast, changes nothing.
        if (const auto o = p::str(args, "outline"))
            style.stroke = scribola_doc::props::Rgb::parse(*o);
    }
    style.stroke_width = 0.75f;
    // Taken before the deletion, so they describe the selection as it stood.
    const auto props = s.typing_props();
    SEVO_TRY(auto deleted, delete_selection(s));
    (void)deleted;
    // Must be read after the deletion, which may move the caret.
    const Pos at = s.selection.focus;
    Group g;
    g.w = g.ch_w = w;
    g.h = g.ch_h = h;
    g.canvas = style;
    SEVO_TRY(auto after, s.document.insert_object(at, InlineObject{std::move(g)}, props));
    s.selection = session::Selection{at, after};
    return sel_result(s);
}

CmdResult canvas_fit(Session& s, const jsonkit::Value&) {
    return edit_canvas(s, [](Group& g) -> std::optional<CmdError> {
        // With a box of {-5, 0, 40, 60} each member moves right by 5 and the frame becomes 45x60.
        // Members without a size move along, and if none has a size only `normalise` acts.
        if (const auto b = member_bounds(g)) {
            for (auto& c : g.children) {
                c.x = std::clamp(c.x - (*b)[0], -CANVAS_FAR, CANVAS_FAR);
                c.y = std::clamp(c.y - (*b)[1], -CANVAS_FAR, CANVAS_FAR);
            }
            g.w = (*b)[2] - (*b)[0];
            g.h = (*b)[3] - (*b)[1];
        }
        normalise(g);
        return std::nullopt;
    });
}

CmdResult canvas_expand(Session& s, const jsonkit::Value& args) {
    // A negative amount counts as 0, so this command doesn't shrink a frame to below its size.
    const float by = std::clamp(number(args, "by").value_or(36), 0.0f, CANVAS_FAR);
    return edit_canvas(s, [by](Group& g) -> std::optional<CmdError> {
        const auto b = member_bounds(g);
        // Growth is to the right and bottom; members stay put. A frame of 432 with `by` 36 becomes
        // 468, or 500 if a member reaches that far.
        g.w = std::max(g.w + by, b ? (*b)[2] : 0.0f);
        g.h = std::max(g.h + by, b ? (*b)[3] : 0.0f);
        normalise(g);
        return std::nullopt;
    });
}

CmdResult canvas_scale(Session& s, const jsonkit::Value& args) {
    const auto factor = number(args, "factor");
    if (!factor)
        return core_base::err(CmdError::bad_params("`factor` (number) is required"));
    if (*factor < 0.1f || *factor > 10.0f)
        return core_base::err(CmdError::bad_params("`factor` must be between 0.1 and 10"));
    const float f = *factor;
    return edit_canvas(s, [f](Group& g) -> std::optional<CmdError> {
        g.w *= f;
        g.h *= f;
        for (auto& c : g.children) {
            c.x = std::clamp(c.x * f, -CANVAS_FAR, CANVAS_FAR);
            c.y = std::clamp(c.y * f, -CANVAS_FAR, CANVAS_FAR);
            // Factor 0.5 turns a member at x 100 sized 80x60 into one at 50 sized 40x30. A member
            // without a size is only moved.
            if (float* w = width_of(c.obj, false)) {
                const float nw = std::clamp(*w * f, 1.0f, CANVAS_FAR);
                const float nh = std::clamp(*width_of(c.obj, true) * f, 1.0f, CANVAS_FAR);
                set_member_size(c.obj, nw, nh);
            }
        }
        normalise(g);
        return std::nullopt;
    });
}

CmdResult canvas_member(Session& s, const jsonkit::Value& args) {
    // A fraction is dropped; a number past every member saturates.
    const std::optional<std::size_t> index = args.is_object() ? p::u64(args, "index") : std::nullopt;
    // Without an index the members are listed from the selection, and the document is not touched.
    if (!index) {
        const auto sel = objects::object_selection(s);
        if (!sel || !is_canvas(sel->object))
            return core_base::err(not_canvas());
        jsonkit::Array members;
        const auto num = [](float v) { return std::isfinite(v) ? jsonkit::Value(double(v)) : jsonkit::Value(); };
        const auto& kids = sel->object.as<Group>()->children;
        for (std::size_t i = 0; i < kids.size(); ++i) {
            InlineObject probe = kids[i].obj;
            const float* w = width_of(probe, false);
            const float* h = width_of(probe, true);
            // A member without a size is listed with width and height 0, so that indexes still
            // match the group's order.
            members.push_back(jsonkit::Object{{"index", std::uint64_t(i)},
                                              {"x", num(kids[i].x)},
                                              {"y", num(kids[i].y)},
                                              {"width", num(w ? *w : 0)},
                                              {"height", num(h ? *h : 0)}});
        }
        return jsonkit::Value(jsonkit::Object{{"members", std::move(members)}});
    }
    const bool remove = p::boolean(args, "delete") == std::optional<bool>(true);
    const auto x = number(args, "x"), y = number(args, "y");
    const auto w = number(args, "width"), h = number(args, "height");
    const std::size_t i = *index;
    return edit_canvas(s, [&](Group& g) -> std::optional<CmdError> {
        // Must come before any change, as `edit_canvas` can't undo one.
        if (i >= g.children.size())
            return CmdError::bad_params("no member " + std::to_string(i) + " (the canvas has " +
                                        std::to_string(g.children.size()) + ")");
        if (remove) {
            // Later members move down by one, so indexes from an earlier listing no longer hold.
            // The frame keeps its size.
            g.children.erase(g.children.begin() + std::ptrdiff_t(i));
        } else {
            auto& c = g.children[i];
            if (x)
                c.x = std::clamp(*x, -CANVAS_FAR, CANVAS_FAR);
            if (y)
                c.y = std::clamp(*y, -CANVAS_FAR, CANVAS_FAR);
            if (float* cw = width_of(c.obj, false)) {
                // A side not given keeps its present value, so width and height change
                // independently and proportions may alter. A given 0 becomes 1.
                const float nw = std::clamp(w.value_or(*cw), 1.0f, CANVAS_FAR);
                const float nh = std::clamp(h.value_or(*width_of(c.obj, true)), 1.0f, CANVAS_FAR);
                set_member_size(c.obj, nw, nh);
            }
        }
        normalise(g);
        return std::nullopt;
    });
}

} // namespace handlers

} // namespace scribola_engine::cmd
