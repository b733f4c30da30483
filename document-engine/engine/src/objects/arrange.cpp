// The Layout › Arrange commands: wrapping, position and alignment, in front
// of or behind the text, turning and mirroring, nudging, the Selection Pane,
// picking objects, and grouping and ungrouping.
#include <algorithm>
#include "scribola_doc/object_helpers.hpp"
#include <cmath>
#include <numbers>

#include "objects/handlers.hpp"
#include "scribola_doc/connector_sites.hpp"
#include "scribola_engine/json/anchor.hpp"
#include "objects/placed.hpp"
#include "page/handlers.hpp"
#include "scribola_engine/objects.hpp"
#include "scribola_engine/paste.hpp"
#include "scribola_engine/page_layout.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_layout/flow.hpp"
#include "scribola_layout/hit.hpp"
#include "scribola_layout/page.hpp"

namespace scribola_engine::cmd {

using scribola_doc::InlineObject;
using scribola_doc::Pos;
using scribola_doc::para::Float;
using scribola_doc::para::RelativeFrom;
using scribola_doc::para::WrapMode;
using scribola_doc::para::placement_of;

namespace arrange {

constexpr float FARTHEST = 4000;
constexpr std::size_t MOST_CHILDREN = 1000;

float norm(float a) {
    if (!std::isfinite(a))
        return 0;
    float m = std::fmod(a, 360.0f);
    if (m < 0)
        m += 360;
    return m >= 0 && m < 360 ? m : 0;
}

CmdError unavailable(std::string text) { return CmdError{CmdError::Kind::Unavailable, std::move(text)}; }
CmdError not_laid_out() { return CmdError::failed("the object isn't laid out"); }

std::pair<float, float> size_of(const InlineObject& o) {
    if (auto* i = o.as<InlineObject::Image>())
        return {i->w, i->h};
    if (auto* g = o.as<InlineObject::Graphic>())
        return {g->w, g->h};
    if (auto* sh = o.as<InlineObject::Shape>())
        return {sh->w, sh->h};
    if (auto* gr = o.as<InlineObject::Group>())
        return {gr->w, gr->h};
    return {0, 0};
}

void set_size(InlineObject& o, float w, float h) {
    if (auto* i = o.as<InlineObject::Image>())
        i->w = w, i->h = h;
    else if (auto* g = o.as<InlineObject::Graphic>())
        g->w = w, g->h = h;
    else if (auto* sh = o.as<InlineObject::Shape>())
        sh->w = w, sh->h = h;
    else if (auto* gr = o.as<InlineObject::Group>()) {
        if (gr->canvas)
            gr->ch_w = w, gr->ch_h = h;
        gr->w = w, gr->h = h;
    }
}

// A change of the placement of the first selected object.
CmdResult edit_float(Session& s, const std::function<std::optional<CmdError>(Float&, InlineObject&)>& change) {
    return objects::edit_first_object(s, [&](InlineObject& o) -> std::optional<CmdError> {
        Float* f = placement_of(o);
        if (!f)
            return unavailable("no picture or shape selected");
        const WrapMode before = f->wrap;
        if (auto refused = change(*f, o))
            return refused;
        // An object that leaves the line keeps the text at a distance.
        if (before == WrapMode::Inline && f->wrap != WrapMode::Inline && f->dist == 0)
            f->dist = 9;
        return std::nullopt;
    });
}

// The width and height between the margins (and beside the gutter) of the
// focus's section, never below 18.
std::pair<float, float> text_area(const Session& s) {
    const auto sect = page::sect(s);
    return {std::max(sect.page_w - sect.margin_left - sect.margin_right - sect.gutter, 18.0f),
            std::max(sect.page_h - sect.margin_top - sect.margin_bottom, 18.0f)};
}

std::optional<objects::PlacedObject> placed(Session& s, const Pos& pos) {
    auto lay = s.layout();
    const auto* pages = lay ? session::pages_of(*lay) : nullptr;
    return pages ? objects::find_placed(s, *pages, pos, s.page_hint()) : std::nullopt;
}

// An aligned position becomes offsets where the object is drawn now.
std::optional<CmdError> pin_alignment(Session& s, const Pos& pos, Float& f) {
    if (!f.h_align && !f.v_align)
        return std::nullopt;
    const auto at = placed(s, pos);
    if (!at)
        return not_laid_out();
    if (f.h_align) {
        f.h_align.reset();
        f.h_rel = RelativeFrom::Column;
        f.x = std::clamp(at->rect.x - at->anchor_x, -FARTHEST, FARTHEST);
    }
    if (f.v_align) {
        f.v_align.reset();
        f.v_rel = RelativeFrom::Paragraph;
        f.y = std::clamp(at->rect.y - at->anchor_y, -FARTHEST, FARTHEST);
    }
    return std::nullopt;
}

// One member of a group as drawn: its frame, turn and mirroring.
struct ChildRect {
    float rot = 0;
    bool flip_h = false, flip_v = false;
    float x = 0, y = 0, w = 0, h = 0;
    InlineObject obj{InlineObject::Image{}};
};

std::vector<ChildRect> flatten_group(const InlineObject& group, float x, float y, float w, float h) {
    std::vector<ChildRect> out;
    const auto* g = group.as<InlineObject::Group>();
    if (!g)
        return out;
    const auto fin = [](float v) { return std::isfinite(v) ? v : 0.0f; };
    x = fin(x), y = fin(y), w = fin(w), h = fin(h);
    const float gr = norm(g->float_.rot);
    const bool f = g->float_.flip_h, e = g->float_.flip_v;
    const double th = gr * std::numbers::pi / 180;
    for (const auto& r : group.group_rects(x, y, w, h)) {
        InlineObject child = *r.obj;
        const Float* cf = placement_of(child);
        const float rc = cf ? norm(cf->rot) : 0;
        ChildRect c;
        c.rot = norm(f != e ? gr - rc : gr + rc);
        c.flip_h = (cf && cf->flip_h) != f;
        c.flip_v = (cf && cf->flip_v) != e;
        double dx = r.x + r.w / 2 - (x + w / 2), dy = r.y + r.h / 2 - (y + h / 2);
        if (f)
            dx = -dx;
        if (e)
            dy = -dy;
        const double cx = x + w / 2 + dx * std::cos(th) - dy * std::sin(th);
        const double cy = y + h / 2 + dx * std::sin(th) + dy * std::cos(th);
        c.x = float(cx - r.w / 2), c.y = float(cy - r.h / 2), c.w = r.w, c.h = r.h;
        c.obj = std::move(child);
        out.push_back(std::move(c));
    }
    return out;
}

bool in_table(const Pos& p) { return p.path.ix.size() > 3; }

bool header_or_footer(const Session& s, const scribola_doc::StoryRef& story) {
    if (story.is_body)
        return true;
    const auto it = s.document.parts.find(story.id);
    return it != s.document.parts.end() &&
           (it->second.kind == scribola_doc::PartKind::Header || it->second.kind == scribola_doc::PartKind::Footer);
}

// Where an object may be moved to in the text: a paragraph of its own story,
// the object itself in the body text, a header or a footer.
core_base::Result<Pos, CmdError> check_move_target(const Session& s, const Pos& obj, const Pos& to) {
    if (obj.path.size() > 1 || !header_or_footer(s, obj.story))
        return core_base::err(unavailable("only objects in the body text, headers and footers can be moved"));
    const auto* b = s.document.block(to.story, to.path);
    if (!(to.story == obj.story) || !b || !b->para())
        return core_base::err(CmdError::bad_params("`to` must be a position in the object's own text"));
    return s.document.clamp(to);
}

void mark_changed(Session& s) {
    if (s.generation != UINT64_MAX)
        ++s.generation;
    s.modified = true;
}

// Moves the object's placeholder to the target, with the formatting of the
// run that held it or (placed on the page) with none; its new position.
core_base::Result<Pos, CmdError> move_placeholder(Session& s, const Pos& from, Pos to, bool keep_formatting) {
    const auto* b = s.document.block(from.story, from.path);
    const auto* para = b ? b->para() : nullptr;
    const InlineObject* o = para ? para->object_at(from.off) : nullptr;
    if (!o)
        return core_base::err(CmdError::failed("object vanished"));
    InlineObject copy = *o;
    scribola_doc::props::CharProps props;
    if (keep_formatting) {
        props = para->mark;
        std::size_t at = 0;
        for (const auto& run : para->runs) {
            if (from.off < at + run.len) {
                props = run.props;
                break;
            }
            at += run.len;
        }
    }
    Pos end = from;
    end.off += 3;
    SEVO_TRY(auto gone, s.document.delete_range(from, end));
    (void)gone;
    if (to.story == from.story && to.path == from.path && to.off > from.off)
        to.off = to.off >= 3 ? to.off - 3 : 0;
    to = s.document.clamp(to);
    SEVO_TRY(auto after, s.document.insert_object(to, std::move(copy), props));
    (void)after;
    return to;
}

// Puts the object's top-left at (x, y) on a page, anchored in the paragraph
// under the point; floats an object in line with text.
core_base::Result<Pos, CmdError> place_on_page(Session& s, Pos pos, std::optional<std::size_t> want_page, float x,
                                               float y, float w, float h) {
    auto lay = s.layout();
    const auto* pages = lay ? session::pages_of(*lay) : nullptr;
    const auto at = pages ? objects::find_placed(s, *pages, pos, s.page_hint()) : std::nullopt;
    if (!at)
        return core_base::err(not_laid_out());
    const std::size_t own_page = at->page;
    const std::size_t page = want_page.value_or(own_page);
    x = std::isnan(x) ? 12 - w : std::max(x, 12 - w);
    y = std::isnan(y) ? 12 - h : std::max(y, 12 - h);
    const auto set = [&](const std::function<void(Float&)>& f) -> core_base::Result<void, CmdError> {
        SEVO_TRY(auto para, s.document.para_mut(pos.story, pos.path));
        InlineObject* o = para->object_at_mut(pos.off);
        Float* fl = o ? placement_of(*o) : nullptr;
        if (!fl)
            return core_base::err(CmdError::failed("object vanished"));
        f(*fl);
        para->touch();
        mark_changed(s);
        return {};
    };
    // Moving the placeholder reflows the text, which can carry the object
    // to another page: it is placed again from where it went, three times
    // at most.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (in_table(pos) || !header_or_footer(s, pos.story))
            return core_base::err(unavailable("only objects in the body text, headers and footers can be moved"));
        lay = s.layout();
        pages = lay ? session::pages_of(*lay) : nullptr;
        if (!pages || page >= pages->pages.size())
            return core_base::err(CmdError::bad_params("no page " + std::to_string(page)));
        x = std::min(x, pages->pages[page].width - 12);
        y = std::min(y, std::min(pages->pages[page].height, 4000.0f) - 12);
        Pos anchor;
        bool by_paragraph = false;
        if (auto para = objects::anchor_paragraph(s.document, *pages, page, pos.story, x + w / 2, y)) {
            anchor = Pos{pos.story, *para, 0};
            by_paragraph = true;
        } else if (auto line = objects::nearest_line_start(*pages, page, pos.story, y)) {
            anchor = *line;
        } else {
            return core_base::err(CmdError::bad_params("no text on that page to anchor to"));
        }
        if (!(by_paragraph && anchor.path == pos.path && anchor.story == pos.story)) {
            SEVO_TRY(Pos moved, move_placeholder(s, pos, anchor, false));
            pos = moved;
        }
        SEVO_CHECK(set([&](Float& f) {
            if (f.wrap == WrapMode::Inline)
                f.wrap = WrapMode::Square;
            f.h_rel = f.v_rel = RelativeFrom::Page;
            f.h_align.reset();
            f.v_align.reset();
            f.x = std::clamp(x, -FARTHEST, FARTHEST);
            f.y = std::clamp(y, -FARTHEST, FARTHEST);
        }));
        if (by_paragraph) {
            lay = s.layout();
            pages = lay ? session::pages_of(*lay) : nullptr;
            const auto now = pages ? objects::find_placed(s, *pages, pos, page) : std::nullopt;
            if (!now)
                return core_base::err(not_laid_out());
            SEVO_CHECK(set([&](Float& f) {
                f.h_rel = RelativeFrom::Column;
                f.v_rel = RelativeFrom::Paragraph;
                f.x = std::clamp(x - now->anchor_x, -FARTHEST, FARTHEST);
                f.y = std::clamp(y - now->anchor_y, -FARTHEST, FARTHEST);
            }));
        }
        if (page == own_page)
            break;
        lay = s.layout();
        pages = lay ? session::pages_of(*lay) : nullptr;
        const auto went = pages ? objects::find_placed(s, *pages, pos, page) : std::nullopt;
        // Found on no page: nothing to compare, so no further attempt.
        if (!went || went->page == page)
            break;
    }
    return pos;
}

// Where `to` puts an object in line with text: none when not given.
core_base::Result<std::optional<Pos>, CmdError> parse_to(const jsonkit::Value& args, const InlineObject& obj) {
    const auto* t = args.is_object() ? args.get("to") : nullptr;
    if (!t || t->is_null())
        return std::optional<Pos>{};
    const Float* f = placement_of(const_cast<InlineObject&>(obj));
    if (f && f->wrap != WrapMode::Inline)
        return core_base::err(
            CmdError::bad_params("`to` places an In Line with Text object; move a floating one by `x` and `y`"));
    auto to = parse_pos(*t);
    if (!to)
        return core_base::err(CmdError::bad_params("bad `to`"));
    return to;
}

// Moves an object in line with text to a text position, keeping the
// formatting of the run that held it; its new position.
core_base::Result<Pos, CmdError> move_inline_object(Session& s, const Pos& pos, const Pos& to) {
    SEVO_TRY(Pos target, check_move_target(s, pos, to));
    if (target.story == pos.story && target.path == pos.path &&
        (target.off == pos.off || target.off == pos.off + 3))
        return pos;
    return move_placeholder(s, pos, target, true);
}

CmdError nothing_to_group() { return CmdError::failed("nothing to group"); }

// A member's placement as its group takes it: no alternative text of its own.
Float group_float(const Float& member) {
    Float f = member;
    f.alt = {};
    return f;
}

// The members of a new group, placed from the group's top-left.
std::vector<scribola_doc::para::GroupChild> group_children(std::vector<ChildRect> rects, float x0, float y0) {
    std::vector<scribola_doc::para::GroupChild> out;
    for (auto& r : rects) {
        InlineObject child = std::move(r.obj);
        set_size(child, r.w, r.h);
        if (Float* f = placement_of(child)) {
            Float fresh;
            fresh.alt = f->alt;
            fresh.rot = r.rot;
            fresh.flip_h = r.flip_h, fresh.flip_v = r.flip_v;
            *f = std::move(fresh);
        }
        out.push_back(scribola_doc::para::GroupChild{r.x - x0, r.y - y0, std::move(child)});
    }
    return out;
}

// The members of a group standing alone where they were drawn, each placed
// as the group was.
std::vector<InlineObject> ungrouped_children(std::vector<ChildRect> rects, const Float& gf) {
    std::vector<InlineObject> out;
    for (auto& r : rects) {
        InlineObject child = std::move(r.obj);
        const auto* sh = child.as<InlineObject::Shape>();
        const float least = sh && sh->story ? 18 : 4;
        const float w = std::max(r.w, least), h = std::max(r.h, least);
        set_size(child, w, h);
        if (Float* f = placement_of(child)) {
            Float placed_f = gf;
            placed_f.alt = f->alt;
            placed_f.x = std::clamp(gf.x + r.x - (w - r.w) / 2, -FARTHEST, FARTHEST);
            placed_f.y = std::clamp(gf.y + r.y - (h - r.h) / 2, -FARTHEST, FARTHEST);
            placed_f.rot = r.rot;
            placed_f.flip_h = r.flip_h, placed_f.flip_v = r.flip_v;
            *f = std::move(placed_f);
        }
        out.push_back(std::move(child));
    }
    return out;
}

} // namespace arrange

namespace handlers {

using namespace arrange;

CmdResult arrange_rotate(Session& s, const jsonkit::Value& args) {
    const std::string dir(p::str(args, "direction").value_or("right"));
    float turn = 0;
    bool mh = false, mv = false;
    if (dir == "right")
        turn = 90;
    else if (dir == "left")
        turn = 270;
    else if (dir == "flipH" || dir == "flipHorizontal")
        mh = true;
    else if (dir == "flipV" || dir == "flipVertical")
        mv = true;
    else
        return core_base::err(CmdError::bad_params("unknown direction `" + dir + "`"));
    return edit_float(s, [=](Float& f, InlineObject&) -> std::optional<CmdError> {
        const float sign = mh != mv ? -1.0f : 1.0f;
        f.rot = norm(norm(sign * norm(f.rot) + turn));
        f.flip_h = f.flip_h != mh;
        f.flip_v = f.flip_v != mv;
        return std::nullopt;
    });
}

CmdResult arrange_rotation(Session& s, const jsonkit::Value& args) {
    const auto deg = p::f32(args, "degrees");
    if (!deg)
        return core_base::err(CmdError::bad_params("`degrees` (number) is required"));
    const auto fh = p::boolean(args, "flipH"), fv = p::boolean(args, "flipV");
    return edit_float(s, [&](Float& f, InlineObject&) -> std::optional<CmdError> {
        f.rot = norm(norm(*deg));
        if (fh)
            f.flip_h = *fh;
        if (fv)
            f.flip_v = *fv;
        return std::nullopt;
    });
}

CmdResult arrange_wrap(Session& s, const jsonkit::Value& args) {
    const jsonkit::Value* given = args.is_object() ? args.get("wrap") : nullptr;
    WrapMode mode = WrapMode::Square;
    if (given) {
        auto read = json::wrap_mode_from_value(*given);
        if (!read)
            return core_base::err(CmdError::bad_params(read.error().text()));
        mode = read.value();
    }
    return edit_float(s, [=](Float& f, InlineObject&) -> std::optional<CmdError> {
        f.wrap = mode;
        return std::nullopt;
    });
}

CmdResult arrange_wrap_text(Session& s, const jsonkit::Value& args) {
    const std::string side(p::str(args, "side").value_or("bothSides"));
    const auto read = scribola_doc::wrap::wrap_text_from_ooxml(side);
    if (!read)
        return core_base::err(CmdError::bad_params("unknown side " + side));
    return edit_float(s, [&](Float& f, InlineObject&) -> std::optional<CmdError> {
        f.wrap_text = *read;
        return std::nullopt;
    });
}

CmdResult arrange_move_with_text(Session& s, const jsonkit::Value& args) {
    const bool with_text = p::boolean(args, "value").value_or(true);
    auto first = objects::selected_all(s, 1);
    if (first.empty())
        return core_base::err(unavailable("select a floating picture or shape first"));
    const Pos pos = first.front().pos;
    const Float* now = placement_of(first.front().object);
    if (!now)
        return core_base::err(unavailable("select a floating picture or shape first"));
    // Only the margins and the page hold an object still; every other frame
    // moves it with its paragraph.
    const auto fixed = {RelativeFrom::Margin,       RelativeFrom::Page,         RelativeFrom::TopMargin,
                        RelativeFrom::BottomMargin, RelativeFrom::InsideMargin, RelativeFrom::OutsideMargin};
    const bool moves = std::find(fixed.begin(), fixed.end(), now->v_rel) == fixed.end();
    std::optional<objects::PlacedObject> at;
    if (moves != with_text) {
        at = placed(s, pos);
        if (!at)
            return core_base::err(not_laid_out());
    }
    return edit_float(s, [&](Float& f, InlineObject&) -> std::optional<CmdError> {
        if (!at)
            return std::nullopt;
        f.v_align.reset();
        f.v_rel = with_text ? RelativeFrom::Paragraph : RelativeFrom::Page;
        f.y = std::clamp(with_text ? at->rect.y - at->anchor_y : at->rect.y, -FARTHEST, FARTHEST);
        return std::nullopt;
    });
}

CmdResult arrange_position(Session& s, const jsonkit::Value& args) {
    const std::string preset(p::str(args, "preset").value_or("middleCenter"));
    const auto x = p::f32(args, "x"), y = p::f32(args, "y");
    auto first = objects::selected_all(s, 1);
    auto [w, h] = first.empty() ? std::pair<float, float>{72, 72} : size_of(first.front().object);
    const auto [aw, ah] = first.empty() ? std::pair<float, float>{0, 0} : text_area(s);
    const float H = aw - w, V = ah - h;
    const auto ends = [&](std::string_view t) { return preset.size() >= t.size() && preset.ends_with(t); };
    float hx = ends("Left") ? 0 : ends("Right") ? H : H / 2;
    float vy = preset.starts_with("top") ? 0 : preset.starts_with("bottom") ? V : V / 2;
    if (x)
        hx = *x;
    if (y)
        vy = *y;
    return edit_float(s, [=](Float& f, InlineObject&) -> std::optional<CmdError> {
        if (f.wrap == WrapMode::Inline)
            f.wrap = WrapMode::Square;
        f.h_rel = f.v_rel = RelativeFrom::Margin;
        f.h_align.reset();
        f.v_align.reset();
        f.x = hx;
        f.y = vy;
        return std::nullopt;
    });
}

CmdResult arrange_align(Session& s, const jsonkit::Value& args) {
    const std::string value(p::str(args, "value").value_or("center"));
    auto first = objects::selected_all(s, 1);
    const float w = first.empty() ? 72 : size_of(first.front().object).first;
    const float H = (first.empty() ? 0 : text_area(s).first) - w;
    const float x = value == "left" ? 0 : value == "right" ? H : H / 2;
    return edit_float(s, [=](Float& f, InlineObject&) -> std::optional<CmdError> {
        if (f.wrap == WrapMode::Inline)
            f.wrap = WrapMode::Square;
        f.h_rel = RelativeFrom::Margin;
        f.h_align.reset();
        f.x = x;
        return std::nullopt;
    });
}

CmdResult arrange_bring_forward(Session& s, const jsonkit::Value&) {
    return edit_float(s, [](Float& f, InlineObject&) -> std::optional<CmdError> {
        f.wrap = WrapMode::InFrontOfText;
        return std::nullopt;
    });
}

CmdResult arrange_send_backward(Session& s, const jsonkit::Value&) {
    return edit_float(s, [](Float& f, InlineObject&) -> std::optional<CmdError> {
        f.wrap = WrapMode::BehindText;
        return std::nullopt;
    });
}

CmdResult arrange_nudge(Session& s, const jsonkit::Value& args) {
    const float dx = std::clamp(p::f32(args, "dx").value_or(0), -FARTHEST, FARTHEST);
    const float dy = std::clamp(p::f32(args, "dy").value_or(0), -FARTHEST, FARTHEST);
    auto first = objects::selected_all(s, 1);
    if (first.empty())
        return core_base::err(unavailable("no picture or shape selected"));
    const Pos pos = first.front().pos;
    Float pinned;
    if (const Float* f = placement_of(first.front().object)) {
        pinned = *f;
        if (auto refused = pin_alignment(s, pos, pinned))
            return core_base::err(std::move(*refused));
    }
    return objects::edit_first_object(s, [&](InlineObject& o) -> std::optional<CmdError> {
        Float* f = placement_of(o);
        if (!f)
            return unavailable("no picture or shape selected");
        f->h_align = pinned.h_align, f->v_align = pinned.v_align;
        f->h_rel = pinned.h_rel, f->v_rel = pinned.v_rel;
        f->x = std::clamp(pinned.x + dx, -FARTHEST, FARTHEST);
        f->y = std::clamp(pinned.y + dy, -FARTHEST, FARTHEST);
        return std::nullopt;
    });
}

CmdResult select_objects(Session& s, const jsonkit::Value& args) {
    // A fraction is dropped and a number past every object saturates.
    const std::size_t index = args.is_object() ? p::u64(args, "index").value_or(0) : 0;
    const auto all = objects::all_objects(s);
    if (index >= all.size())
        return core_base::err(CmdError::failed("no such object"));
    objects::select_object(s, all[index].pos);
    return sel_result(s);
}

CmdResult select_add_object(Session& s, const jsonkit::Value& args) {
    std::vector<const jsonkit::Value*> items;
    if (args.is_object()) {
        if (const auto* list = args.get("objects"); list && list->as_array()) {
            const auto& arr = *list->as_array();
            for (std::size_t i = 0; i < arr.size() && i < 1000; ++i)
                items.push_back(&arr[i]);
        }
        if (const auto* pos = args.get("pos"))
            items.push_back(pos);
        if (const auto* ix = args.get("index"))
            items.push_back(ix);
    }
    if (items.empty())
        return core_base::err(CmdError::bad_params("`pos`, `index` or `objects` required"));
    const auto all = objects::all_objects(s);
    const auto picked = [&]() {
        jsonkit::Array out;
        for (const Pos& p : objects::picked_objects(s))
            out.push_back(pos_json(p));
        return out;
    };
    for (const auto* item : items) {
        std::optional<Pos> pos;
        if (const auto* num = item->as_number(); num && num->is_u64()) {
            if (num->u64() < all.size())
                pos = all[num->u64()].pos;
        } else if (auto read = parse_pos(*item)) {
            if (header_or_footer(s, read->story))
                pos = read;
        }
        const auto* b = pos ? s.document.block(pos->story, pos->path) : nullptr;
        const auto* para = b ? b->para() : nullptr;
        const auto* obj = para ? para->object_at(pos->off) : nullptr;
        if (!obj || !objects::selectable(*obj))
            return core_base::err(CmdError::bad_params("no picture or shape there"));
        const auto sel = objects::object_selection(s);
        if (!sel) {
            s.added_objects.clear();
            objects::select_object(s, *pos);
        } else if (sel->pos != *pos) {
            auto it = std::find(s.added_objects.begin(), s.added_objects.end(), *pos);
            if (it != s.added_objects.end())
                s.added_objects.erase(it);
            else
                s.added_objects.push_back(*pos);
        }
    }
    return jsonkit::Value(jsonkit::Object{{"selected", picked()}});
}

CmdResult arrange_selection_pane(Session& s, const jsonkit::Value&) {
    jsonkit::Array out;
    const auto all = objects::all_objects(s);
    for (std::size_t i = 0; i < all.size(); ++i) {
        const InlineObject& o = all[i].object;
        const std::string n = std::to_string(i + 1);
        std::string kind, name;
        if (const auto* img = o.as<InlineObject::Image>()) {
            kind = "picture";
            name = img->alt.empty() ? "Picture " + n : img->alt;
        } else if (const auto* g = o.as<InlineObject::Graphic>()) {
            kind = "graphic";
            static constexpr std::string_view names[] = {"Chart", "Diagram", "Ink"};
            name = std::string(names[g->graphic ? std::size_t(g->graphic->kind) : 0]) + " " + n;
        } else if (const auto* sh = o.as<InlineObject::Shape>()) {
            kind = "shape";
            std::string k(scribola_doc::graphic::shape_kind_names[std::size_t(sh->kind)]);
            k[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(k[0])));
            name = k + " " + n;
        } else {
            kind = "group";
            name = "Group " + n;
        }
        const auto [w, h] = size_of(o);
        const auto num = [](float v) { return std::isfinite(v) ? jsonkit::Value(double(v)) : jsonkit::Value(); };
        Float f;
        if (const Float* pf = placement_of(const_cast<InlineObject&>(o)))
            f = *pf;
        out.push_back(jsonkit::Value(jsonkit::Object{{"index", std::uint64_t(i)},
                                                     {"kind", kind},
                                                     {"name", name},
                                                     {"pos", pos_json(all[i].pos)},
                                                     {"size", jsonkit::Array{num(w), num(h)}},
                                                     {"hidden", f.hidden}}));
    }
    return jsonkit::Value(std::move(out));
}

CmdResult arrange_group(Session& s, const jsonkit::Value&) {
    auto positions = objects::picked_objects(s);
    if (positions.size() < 2)
        return core_base::err(unavailable("select two or more pictures or shapes first"));
    std::sort(positions.begin(), positions.end());
    for (const Pos& p : positions)
        if (!(p.story == positions.front().story))
            return core_base::err(
                unavailable("objects in different stories (body, header, footer) can't be grouped"));
    auto lay = s.layout();
    const auto* pages = lay ? session::pages_of(*lay) : nullptr;
    std::vector<ChildRect> rects;
    std::vector<std::size_t> pages_found;
    std::optional<Float> first_float;
    for (const Pos& p : positions) {
        if (in_table(p) || !header_or_footer(s, p.story))
            return core_base::err(
                unavailable("only objects in the body text, headers and footers (not in tables) can be grouped"));
        const auto* b = s.document.block(p.story, p.path);
        const auto* o = b && b->para() ? b->para()->object_at(p.off) : nullptr;
        if (!o)
            return core_base::err(CmdError::failed("object vanished"));
        if (o->is<InlineObject::Graphic>())
            return core_base::err(unavailable("charts and diagrams can't be moved or resized yet"));
        const auto* g = o->as<InlineObject::Group>();
        if (g && g->canvas)
            return core_base::err(unavailable("a drawing canvas can't be grouped"));
        InlineObject copy = *o;
        const Float* f = placement_of(copy);
        if (!f || f->wrap == WrapMode::Inline)
            return core_base::err(unavailable(
                "objects in line with text can't be grouped: choose a text wrapping for them first"));
        if (!first_float)
            first_float = *f;
        const auto at = pages ? objects::find_placed(s, *pages, p, s.page_hint()) : std::nullopt;
        if (!at)
            return core_base::err(not_laid_out());
        pages_found.push_back(at->page);
        if (g) {
            for (auto& c : flatten_group(copy, at->rect.x, at->rect.y, at->rect.width, at->rect.height))
                rects.push_back(std::move(c));
        } else {
            rects.push_back(ChildRect{norm(at->rotation), at->flip_h, at->flip_v, at->rect.x, at->rect.y,
                                      at->rect.width, at->rect.height, std::move(copy)});
        }
    }
    // Every member is checked on its own before their pages are compared.
    const std::size_t page = pages_found.front();
    for (const std::size_t other : pages_found)
        if (other != page)
            return core_base::err(unavailable("objects on different pages can't be grouped"));
    if (rects.empty())
        return core_base::err(nothing_to_group());
    if (rects.size() > MOST_CHILDREN)
        return core_base::err(unavailable("too many objects to group (at most 1000)"));
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    const auto fin = [](float v) { return std::isfinite(v) ? v : 0.0f; };
    for (const auto& r : rects) {
        const double th = r.rot * std::numbers::pi / 180;
        const float w = std::max(fin(r.w), 0.0f), h = std::max(fin(r.h), 0.0f);
        const float bw = float(w * std::fabs(std::cos(th)) + h * std::fabs(std::sin(th)));
        const float bh = float(w * std::fabs(std::sin(th)) + h * std::fabs(std::cos(th)));
        const float bx = fin(r.x) + (w - bw) / 2, by = fin(r.y) + (h - bh) / 2;
        x0 = std::min(x0, bx), y0 = std::min(y0, by);
        x1 = std::max(x1, bx + bw), y1 = std::max(y1, by + bh);
    }
    const float W = std::clamp(x1 - x0, 1.0f, FARTHEST), H = std::clamp(y1 - y0, 1.0f, FARTHEST);
    InlineObject::Group group;
    group.w = group.ch_w = W;
    group.h = group.ch_h = H;
    group.children = group_children(std::move(rects), x0, y0);
    Float gf = group_float(*first_float);
    gf.rot = 0;
    gf.flip_h = gf.flip_v = false;
    group.float_ = std::move(gf);
    InlineObject made{std::move(group)};
    scribola_doc::connector::reroute_group(made);
    for (auto it = positions.rbegin(); it != positions.rend(); ++it) {
        Pos end = *it;
        end.off += 3;
        SEVO_TRY(auto gone, s.document.delete_range(*it, end));
        (void)gone;
    }
    Pos at = s.document.clamp(positions.front());
    SEVO_TRY(auto after, s.document.insert_object(at, made, {}));
    (void)after;
    mark_changed(s);
    // The group goes where its members were drawn, on their page.
    SEVO_TRY(Pos placed_at, place_on_page(s, at, page, x0, y0, W, H));
    at = placed_at;
    s.added_objects.clear();
    objects::select_object(s, at);
    const auto* b = s.document.block(at.story, at.path);
    const auto* o = b && b->para() ? b->para()->object_at(at.off) : nullptr;
    return jsonkit::Value(jsonkit::Object{{"object", o ? objects::object_json(*o) : jsonkit::Value()},
                                          {"pos", pos_json(at)}});
}

CmdResult arrange_ungroup(Session& s, const jsonkit::Value&) {
    auto first = objects::selected_all(s, 1);
    if (first.empty() || !first.front().object.is<InlineObject::Group>())
        return core_base::err(unavailable("select a group first"));
    Pos pos = first.front().pos;
    InlineObject group = first.front().object;
    auto* g = group.as<InlineObject::Group>();
    for (const auto& c : g->children)
        if (const auto* cg = c.obj.as<InlineObject::Graphic>())
            if (cg->graphic && cg->graphic->kind == scribola_doc::graphic::GraphicKind::Ink)
                return core_base::err(unavailable("a group holding Word ink can't be ungrouped yet"));
    if (g->float_.wrap != WrapMode::Inline) {
        if (auto refused = pin_alignment(s, pos, g->float_))
            return core_base::err(std::move(*refused));
    } else {
        if (in_table(pos) || !header_or_footer(s, pos.story))
            return core_base::err(unavailable(
                "only groups in the body text, headers and footers can be ungrouped in line with text"));
        // Floated first where its line draws it, keeping its size.
        const auto at = placed(s, pos);
        if (!at)
            return core_base::err(not_laid_out());
        SEVO_TRY(Pos floated, place_on_page(s, pos, at->page, at->rect.x, at->rect.y, g->w, g->h));
        pos = floated;
        const auto* b = s.document.block(pos.story, pos.path);
        const auto* o = b && b->para() ? b->para()->object_at(pos.off) : nullptr;
        if (!o || !o->is<InlineObject::Group>())
            return core_base::err(CmdError::failed("object vanished"));
        group = *o;
        g = group.as<InlineObject::Group>();
    }
    const Float gf = g->float_;
    std::vector<InlineObject> out = ungrouped_children(flatten_group(group, 0, 0, g->w, g->h), gf);
    if (out.empty())
        return core_base::err(CmdError::failed("the group is empty"));
    Pos end = pos;
    end.off += 3;
    SEVO_TRY(auto gone, s.document.delete_range(pos, end));
    (void)gone;
    Pos at = s.document.clamp(pos);
    std::vector<Pos> made;
    for (auto& child : out) {
        SEVO_TRY(Pos next, s.document.insert_object(at, std::move(child), {}));
        made.push_back(at);
        at = next;
    }
    objects::select_object(s, made.front());
    s.added_objects.assign(made.begin() + 1, made.end());
    return sel_result(s);
}

CmdResult arrange_bounds(Session& s, const jsonkit::Value& args) {
    auto first = objects::selected_all(s, 1);
    if (first.empty())
        return core_base::err(unavailable("no picture or shape selected"));
    Pos pos = first.front().pos;
    const InlineObject obj = first.front().object;
    const auto x = p::f32(args, "x"), y = p::f32(args, "y");
    if (x.has_value() != y.has_value())
        return core_base::err(CmdError::bad_params("`x` and `y` go together"));
    SEVO_TRY(const std::optional<Pos> to, parse_to(args, obj));
    if (to && x)
        return core_base::err(CmdError::bad_params("`to` or `x`/`y`, not both"));
    const auto* sh = obj.as<InlineObject::Shape>();
    const float least = sh && sh->story ? 18 : 4;
    const auto [cw, ch] = size_of(obj);
    const float w = std::clamp(p::f32(args, "width").value_or(std::isfinite(cw) ? cw : least), least, FARTHEST);
    const float h = std::clamp(p::f32(args, "height").value_or(std::isfinite(ch) ? ch : least), least, FARTHEST);
    if (w != cw || h != ch) {
        auto sized = objects::edit_first_object(s, [&](InlineObject& o) -> std::optional<CmdError> {
            set_size(o, w, h);
            return std::nullopt;
        });
        if (!sized)
            return core_base::err(sized.error());
    }
    if (x) {
        // A page that is no whole number leaves the object on its own page.
        SEVO_TRY(Pos moved, place_on_page(s, pos, objects::whole_arg(args, "page"), *x, *y, w, h));
        pos = moved;
    } else if (to) {
        SEVO_TRY(Pos moved, move_inline_object(s, pos, *to));
        pos = moved;
    }
    objects::select_object(s, pos);
    const auto* b = s.document.block(pos.story, pos.path);
    const auto* o = b && b->para() ? b->para()->object_at(pos.off) : nullptr;
    return jsonkit::Value(jsonkit::Object{{"object", o ? objects::object_json(*o) : jsonkit::Value()},
                                          {"pos", pos_json(pos)}});
}

CmdResult arrange_copy_to(Session& s, const jsonkit::Value& args) {
    auto first = objects::selected_all(s, 1);
    if (first.empty())
        return core_base::err(unavailable("no picture or shape selected"));
    const Pos pos = first.front().pos;
    Pos end = pos;
    end.off += 3;
    SEVO_TRY(const std::optional<Pos> to, parse_to(args, first.front().object));
    const auto x = p::f32(args, "x"), y = p::f32(args, "y");
    if (to) {
        if (x || y)
            return core_base::err(CmdError::bad_params("`to` or `x`/`y`, not both"));
        SEVO_TRY(Pos target, check_move_target(s, pos, *to));
        auto fragment = s.document.copy_range(pos, end);
        s.selection = session::Selection::caret(target);
        SEVO_CHECK(paste::insert(s, std::move(fragment)));
        target = s.document.clamp(target);
        objects::select_object(s, target);
        const auto* b = s.document.block(target.story, target.path);
        const auto* o = b && b->para() ? b->para()->object_at(target.off) : nullptr;
        return jsonkit::Value(jsonkit::Object{{"object", o ? objects::object_json(*o) : jsonkit::Value()},
                                              {"pos", pos_json(target)}});
    }
    if (!x || !y)
        return core_base::err(CmdError::bad_params("`x` and `y` are required"));
    auto fragment = s.document.copy_range(pos, end);
    s.selection = session::Selection::caret(end);
    SEVO_CHECK(paste::insert(s, std::move(fragment)));
    mark_changed(s);
    Pos copy = end;
    Pos copy_end = end;
    copy_end.off += 3;
    s.selection = session::Selection{copy, copy_end};
    return arrange_bounds(s, args);
}

} // namespace handlers

namespace objects {

std::optional<std::uint64_t> whole_arg(const jsonkit::Value& args, std::string_view key) {
    const auto* v = args.is_object() ? args.get(key) : nullptr;
    const auto* n = v ? v->as_number() : nullptr;
    if (!n || (n->is_f64() && std::trunc(n->f64()) != n->f64()))
        return std::nullopt;
    return p::u64(args, key);
}

} // namespace objects

} // namespace scribola_engine::cmd
