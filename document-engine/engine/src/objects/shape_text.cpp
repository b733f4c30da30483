// The shape's outline and effects, and its text box: the direction and
// vertical anchor of its text, and the links that let the text of one box
// run on into the next.
#include <algorithm>
#include <cmath>

#include "core_base/text.hpp"
#include "objects/handlers.hpp"
#include "scribola_doc/shape_effects.hpp"
#include "scribola_engine/json/document.hpp"
#include "scribola_engine/json/shapes.hpp"
#include "scribola_engine/objects.hpp"
#include "scribola_engine/session.hpp"

namespace scribola_engine::cmd {

using scribola_doc::InlineObject;
using scribola_doc::Pos;
using scribola_doc::props::Rgb;
using Shape = InlineObject::Shape;

namespace shape_text {

// A text box found in the document: where its object stands and which story holds its text. The
// two are kept together because edits change the part by its story id, then have to mark the
// object at the position as touched.
struct BoxTarget {
    Pos pos; // the shape, or the group holding it
    std::uint32_t story = 0;
};

// An id with no entry in the parts map gives false, so callers can pass the id of any story
// without checking first that it exists.
bool is_text_box_part(const Session& s, std::uint32_t id) {
    const auto it = s.document.parts.find(id);
    return it != s.document.parts.end() && it->second.kind == scribola_doc::PartKind::TextBox;
}

// The selected text box, or the one the caret is in.
std::optional<BoxTarget> text_box_target(const Session& s) {
    // A selected shape takes precedence over the caret. If the selected object is no shape, has no
    // story, or its story isn't a text box, the search goes on to the caret instead of failing.
    if (auto first = objects::selected_all(s, 1); !first.empty())
        if (const auto* sh = first.front().object.as<Shape>(); sh && sh->story && is_text_box_part(s, *sh->story))
            return BoxTarget{first.front().pos, *sh->story};
    // The caret names a story, not an object, so the object showing that story has to be found
    // through its anchor. The body and stories of other kinds are ruled out first.
    const auto& focus = s.selection.focus;
    if (focus.story.is_body || !is_text_box_part(s, focus.story.id))
        return std::nullopt;
    // The object showing the box, in the body or any other story (headers
    // and footers included); the anchor lies just after its character.
    auto at = s.document.text_box_anchor(focus.story.id);
    // The step back below takes three from the offset, so an anchor nearer the start than that can
    // have no object character before it.
    if (!at || at->off < 3)
        return std::nullopt;
    // The object's character takes up three offsets: an anchor at 10 means the object stands at 7.
    at->off -= 3;
    return BoxTarget{*at, focus.story.id};
}

// Reads a JSON number as a finite float. A missing member, a value of another type and a number
// too large for a float, such as 1e300, all come back empty, so callers can put their default in
// with value_or.
std::optional<float> finite(const jsonkit::Value* v) {
    const auto* n = v ? v->as_number() : nullptr;
    if (!n)
        return std::nullopt;
    const float f = float(n->f64());
    return std::isfinite(f) ? std::optional<float>(f) : std::nullopt;
}

// The match is exact and case-sensitive; a value that isn't a string is never "none".
bool is_none(const jsonkit::Value& v) { return v.as_string() && *v.as_string() == "none"; }

// The shared path of the direction and anchor commands: find the box, let the callback change its
// part in place, then touch the object that shows it. The callback runs only once the part has
// been found, so with no target nothing is changed.
CmdResult set_part_field(Session& s, const std::function<void(scribola_doc::Part&)>& change) {
    const auto t = text_box_target(s);
    if (!t)
        return core_base::err(CmdError{CmdError::Kind::Unavailable, "select a text box first"});
    auto it = s.document.parts.find(t->story);
    if (it == s.document.parts.end())
        return core_base::err(CmdError::failed("text box vanished"));
    change(it->second);
    // The change went into the part, while the object that shows it sits in another story's
    // paragraph; touching that object is what ties the edit to the place where the box appears.
    SEVO_CHECK(objects::touch_object(s, t->pos));
    // The properties are read back from the part after the change, so the caller receives the
    // stored values and not its own arguments.
    return jsonkit::Value(
        jsonkit::Object{{"textBox", std::uint64_t(t->story)}, {"body", scribola_engine::json::text_box_props_to_value(it->second)}});
}

} // namespace shape_text

namespace handlers {

// Tells callers which text box a command would act on, and whether it already links onward,
// without changing the session.
std::optional<session::TextBoxTarget> text_box_target_check(const Session& s) {
    const auto t = shape_text::text_box_target(s);
    if (!t)
        return std::nullopt;
    // Both ways through text_box_target have checked that the story is in the parts map, so this
    // lookup can't throw.
    const auto& part = s.document.parts.at(t->story);
    return session::TextBoxTarget{t->story, part.next.has_value()};
}

// Sets the outline of a shape or of a drawing canvas. A colour that is absent or can't be parsed
// leaves the optional empty and so clears the stroke, while an absent width keeps the present one.
CmdResult shape_outline(Session& s, const jsonkit::Value& args) {
    const jsonkit::Value* c = args.is_object() ? args.get("color") : nullptr;
    const std::optional<Rgb> colour = c && c->as_string() ? Rgb::parse(*c->as_string()) : std::nullopt;
    auto width = shape_text::finite(args.is_object() ? args.get("width") : nullptr);
    // Widths are held to 0 to 72: 100 becomes 72 and -3 becomes 0.
    if (width)
        *width = std::clamp(*width, 0.0f, 72.0f);
    return objects::edit_first_object(s, [&](InlineObject& o) -> std::optional<CmdError> {
        if (auto* sh = o.as<Shape>()) {
            sh->stroke = colour;
            // A separate outline fill is dropped, so that the shape is left with just the stroke
            // set here.
            sh->extra.outline_fill.reset();
            if (width)
                sh->stroke_width = *width;
        } else if (auto* g = o.as<InlineObject::Group>(); g && g->canvas) {
            // A group has a stroke of its own only through its canvas. A group without one falls
            // through to the plain success return below and stays as it was.
            g->canvas->stroke = colour;
            if (width)
                g->canvas->stroke_width = *width;
        }
        return std::nullopt;
    });
}

// Works in three stages: read each argument into a local value and an action, collect the target
// shapes, then apply the actions to each target. A bad argument therefore returns before any shape
// has been changed.
CmdResult shape_effects(Session& s, const jsonkit::Value& args) {
    using scribola_doc::effects::Glow;
    using scribola_doc::effects::Shadow;
    // Leave is for an effect the arguments don't mention and keeps what each shape has; Remove
    // clears it. Without the distinction, a call that sets only a glow would wipe the shadows.
    enum class Do { Leave, Remove, Set };
    Do shadow_do = Do::Leave, glow_do = Do::Leave, soft_do = Do::Leave;
    Shadow shadow;
    Glow glow;
    float soft = 0;
    if (args.is_object()) {
        if (const auto* v = args.get("shadow")) {
            // Null, false and "none" all ask for removal. This test has to come before the plain
            // boolean one below, which takes any boolean left over as true.
            if (v->is_null() || (v->as_bool() && !*v->as_bool()) || shape_text::is_none(*v)) {
                shadow_do = Do::Remove;
            } else if (v->as_bool()) {
                // For `true` the shadow stays as it was default-constructed.
                shadow_do = Do::Set;
            } else if (v->as_string()) {
                const auto pre = scribola_doc::effects::Shadow::preset(*v->as_string());
                if (!pre)
                    return core_base::err(CmdError::bad_params("unknown shadow preset `" + *v->as_string() + "`"));
                shadow = *pre;
                shadow_do = Do::Set;
            } else if (v->is_object()) {
                // The preset is loaded first and the other members are laid over it, so {"preset":
                // p, "blur": 4} is that preset with only its blur changed. An unknown preset is an
                // error, but a colour that can't be parsed is passed over.
                if (const auto* pn = v->get("preset"); pn && pn->as_string()) {
                    const auto pre = scribola_doc::effects::Shadow::preset(*pn->as_string());
                    if (!pre)
                        return core_base::err(
                            CmdError::bad_params("unknown shadow preset `" + *pn->as_string() + "`"));
                    shadow = *pre;
                }
                if (const auto* cv = v->get("color"); cv && cv->as_string())
                    if (const auto col = Rgb::parse(*cv->as_string()))
                        shadow.color = *col;
                // Each number falls back to the one already in the shadow, from the preset or the
                // default, and is then clamped; a missing or non-finite number never resets a
                // preset's value.
                shadow.transparency =
                    std::clamp(shape_text::finite(v->get("transparency")).value_or(shadow.transparency), 0.0f, 100.0f);
                shadow.blur = std::clamp(shape_text::finite(v->get("blur")).value_or(shadow.blur), 0.0f, 100.0f);
                shadow.distance =
                    std::clamp(shape_text::finite(v->get("distance")).value_or(shadow.distance), 0.0f, 200.0f);
                // The angle is brought into the range from 0 up to but not including 360. fmod
                // keeps the sign, so -90 stays -90 and then becomes 270, and 450 becomes 90.
                float a = std::clamp(shape_text::finite(v->get("angle")).value_or(shadow.angle), -1e6f, 1e6f);
                a = std::fmod(a, 360.0f);
                if (a < 0)
                    a += 360;
                // A tiny negative angle plus 360 can round to exactly 360 in a float; that is
                // stored as 0 to keep the range half open.
                shadow.angle = a < 360 ? a : 0;
                shadow_do = Do::Set;
            } else {
                return core_base::err(CmdError::bad_params("`shadow`: a preset name, an object or null"));
            }
            // Set after every accepted form, so a preset's own value for this flag doesn't
            // survive.
            shadow.rot_with_shape = false;
        }
        if (const auto* v = args.get("glow")) {
            if (v->is_null() || shape_text::is_none(*v)) {
                glow_do = Do::Remove;
            } else if (v->as_number()) {
                // A bare number gives only the size; colour and transparency stay at the defaults
                // of Glow.
                glow.size = std::clamp(shape_text::finite(v).value_or(0), 0.0f, 150.0f);
                glow_do = Do::Set;
            } else if (v->is_object()) {
                if (const auto* cv = v->get("color"); cv && cv->as_string())
                    if (const auto col = Rgb::parse(*cv->as_string()))
                        glow.color = *col;
                // In the object form the size falls back to 5 and the transparency to 60, so an
                // empty object still gives a glow.
                glow.size = std::clamp(shape_text::finite(v->get("size")).value_or(5), 0.0f, 150.0f);
                glow.transparency = std::clamp(shape_text::finite(v->get("transparency")).value_or(60), 0.0f, 100.0f);
                glow_do = Do::Set;
            } else {
                return core_base::err(CmdError::bad_params("`glow`: a size in points, an object or null"));
            }
        }
        if (const auto* v = args.get("softEdge")) {
            if (v->is_null()) {
                soft_do = Do::Remove;
            } else if (v->as_number()) {
                // The radius isn't clamped here; it passes through sanitized() together with the
                // other effects before it is stored.
                soft = shape_text::finite(v).value_or(0);
                soft_do = Do::Set;
            } else {
                return core_base::err(CmdError::bad_params("`softEdge`: a radius in points or null"));
            }
        }
    }
    // Positions are collected, not pointers, and each object is looked up again through para_mut
    // when it is written.
    std::vector<Pos> targets;
    for (const auto& o : objects::selected_all(s, 10000))
        if (o.object.is<Shape>())
            targets.push_back(o.pos);
    for (const Pos& p : objects::picked_objects(s)) {
        // A shape may be both selected and picked. Skipping the second mention keeps it from being
        // edited twice and keeps the reported count right.
        if (std::find(targets.begin(), targets.end(), p) != targets.end())
            continue;
        const auto* b = s.document.block(p.story, p.path);
        // A picked position is only a place in the text, so it counts only if its block is a
        // paragraph with a shape at that offset.
        const auto* o = b && b->para() ? b->para()->object_at(p.off) : nullptr;
        if (o && o->is<Shape>())
            targets.push_back(p);
    }
    if (targets.empty())
        return core_base::err(CmdError{CmdError::Kind::Unavailable, "no shape selected"});
    jsonkit::Value last;
    for (const Pos& p : targets) {
        SEVO_TRY(auto para, s.document.para_mut(p.story, p.path));
        InlineObject* o = para->object_at_mut(p.off);
        auto* sh = o ? o->as<Shape>() : nullptr;
        if (!sh)
            return core_base::err(CmdError::failed("object vanished"));
        // The actions are applied to a copy of the shape's own effects, so effects marked Leave
        // differ from shape to shape and are kept.
        auto fx = sh->effects;
        if (shadow_do == Do::Remove)
            fx.shadow.reset();
        else if (shadow_do == Do::Set)
            fx.shadow = shadow;
        if (glow_do == Do::Remove)
            fx.glow.reset();
        else if (glow_do == Do::Set)
            fx.glow = glow;
        if (soft_do == Do::Remove)
            fx.soft_edge.reset();
        else if (soft_do == Do::Set)
            fx.soft_edge = soft;
        // Sanitizing comes before the extent is taken, so the space kept for wrapping fits the
        // effects that are really stored.
        sh->effects = fx.sanitized();
        // How far the effects reach past the box on each side, for wrapping.
        sh->float_.effect = sh->effects.extent();
        // Overwritten on each pass: the result carries the effects of the last shape, next to the
        // number of all shapes changed.
        last = scribola_engine::json::shape_effects_to_value(sh->effects);
        para->touch();
    }
    return jsonkit::Value(jsonkit::Object{{"shapes", std::uint64_t(targets.size())}, {"effects", std::move(last)}});
}

// Maps the accepted names to the four stored ones, so "rotate90" is saved as "vert" and
// "wordArtVert" as "stacked". A missing argument means horizontal, and an unknown name is refused
// before the target is looked for.
CmdResult shape_text_direction(Session& s, const jsonkit::Value& args) {
    const std::string dir(p::str(args, "dir").value_or("horz"));
    std::string vert;
    if (dir == "horz" || dir == "horizontal")
        vert = "horz";
    else if (dir == "vert" || dir == "rotate90")
        vert = "vert";
    else if (dir == "vert270" || dir == "rotate270")
        vert = "vert270";
    else if (dir == "stacked" || dir == "wordArtVert")
        vert = "stacked";
    else
        return core_base::err(CmdError::bad_params("unknown text direction `" + dir + "`"));
    return shape_text::set_part_field(s, [&](scribola_doc::Part& part) { part.vert = vert; });
}

// Takes short and long names alike and stores only "top", "center" or "bottom"; a missing anchor
// means top.
CmdResult shape_align_text(Session& s, const jsonkit::Value& args) {
    const std::string a(p::str(args, "anchor").value_or("t"));
    std::string anchor;
    if (a == "t" || a == "top")
        anchor = "top";
    else if (a == "ctr" || a == "middle" || a == "center")
        anchor = "center";
    else if (a == "b" || a == "bottom")
        anchor = "bottom";
    else
        return core_base::err(CmdError::bad_params("unknown text alignment `" + a + "`"));
    return shape_text::set_part_field(s, [&](scribola_doc::Part& part) { part.anchor = anchor; });
}

// Links the source box to the target so that its text runs on there. Every check comes before the
// single write, which keeps the chains free of loops and forks: a box has at most one next, and at
// most one box leads to it.
CmdResult shape_link(Session& s, const jsonkit::Value& args) {
    const auto source = shape_text::text_box_target(s);
    if (!source)
        return core_base::err(CmdError{CmdError::Kind::Unavailable, "select a text box first"});
    const jsonkit::Value* target_arg = args.is_object() ? args.get("target") : nullptr;
    if (!target_arg)
        return core_base::err(CmdError::bad_params("`target`: the text box to link to"));
    std::optional<Pos> at;
    const auto all = objects::all_objects(s);
    // An unsigned number is an index into the list of all objects, so with three objects only 0 to
    // 2 match. Anything else, a negative number included, is tried as a position.
    if (const auto* n = target_arg->as_number(); n && n->is_u64()) {
        if (n->u64() < all.size())
            at = all[n->u64()].pos;
    } else {
        at = parse_pos(*target_arg);
    }
    if (!at)
        return core_base::err(CmdError::bad_params("no object there"));
    const auto* b = s.document.block(at->story, at->path);
    const auto* o = b && b->para() ? b->para()->object_at(at->off) : nullptr;
    const auto* sh = o ? o->as<Shape>() : nullptr;
    if (!sh || !sh->story || !shape_text::is_text_box_part(s, *sh->story))
        return core_base::err(CmdError::bad_params("the target isn't a text box"));
    const std::uint32_t target = *sh->story;
    // The link is a single field, so writing a new one would silently cut off the box that follows
    // now.
    if (s.document.parts.at(source->story).next)
        return core_base::err(CmdError::failed("this text box is already linked: break the link first"));
    for (const auto& chain : s.document.text_box_chains()) {
        // If both boxes are in one chain, a link could close a ring: with A, B, C already linked,
        // joining C to A would let the text run round without end.
        if (objects::contains_id(chain, source->story) && objects::contains_id(chain, target))
            return core_base::err(
                CmdError::failed("a text box can't link to itself or to a box its text already runs through"));
        // Starts at 1 because no box leads to the first of a chain. With the chain 4, 7, 9, a new
        // link to 7 or 9 is refused here, while 4 passes this test.
        for (std::size_t i = 1; i < chain.size(); ++i)
            if (chain[i] == target)
                return core_base::err(CmdError::failed("another text box already links to that one"));
    }
    // Covers a box linked to itself when it appears in none of the chains gone through above.
    if (target == source->story)
        return core_base::err(
            CmdError::failed("a text box can't link to itself or to a box its text already runs through"));
    // The target's own text would stand in the way of the text that runs in. Only white space
    // counts as empty.
    const std::string text = s.document.plain_text(scribola_doc::StoryRef::part(target));
    if (!core_base::text::trim_white_space(text).empty())
        return core_base::err(CmdError::failed("the text box to link to must be empty"));
    s.document.parts.at(source->story).next = target;
    // The link changes what both boxes show, so both objects are touched, the target as well as
    // the source.
    for (const auto& box : {*source, shape_text::BoxTarget{*at, target}})
        SEVO_CHECK(objects::touch_object(s, box.pos));
    return jsonkit::Value(jsonkit::Object{{"textBox", std::uint64_t(source->story)}, {"next", std::uint64_t(target)}});
}

// Cuts only the link leading out of this box. In a chain A, B, C, breaking it at A leaves B linked
// to C.
CmdResult shape_break_link(Session& s, const jsonkit::Value&) {
    const auto t = shape_text::text_box_target(s);
    if (!t)
        return core_base::err(CmdError{CmdError::Kind::Unavailable, "select a text box first"});
    auto it = s.document.parts.find(t->story);
    if (it == s.document.parts.end())
        return core_base::err(CmdError::failed("text box vanished"));
    if (!it->second.next)
        return core_base::err(CmdError{CmdError::Kind::Unavailable, "this text box isn't linked to another"});
    it->second.next.reset();
    SEVO_CHECK(objects::touch_object(s, t->pos));
    return jsonkit::Value(jsonkit::Object{{"textBox", std::uint64_t(t->story)}});
}

} // namespace handlers

namespace objects {

bool contains_id(const std::vector<std::uint32_t>& ids, std::uint32_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

} // namespace objects

} // namespace scribola_engine::cmd
