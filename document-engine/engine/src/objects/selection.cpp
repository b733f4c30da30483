// The drawing objects of the selection: which objects a selection holds, the
// object selection proper, the objects added to it, the Selection Pane order,
// the edit of the first selected object, and the answers the availability
// checks read through the session's services.
#include <algorithm>

#include "objects/handlers.hpp"
#include "scribola_engine/objects.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_geom/picture.hpp"
#include "scribola_metafile/picture.hpp"

namespace scribola_engine::cmd::objects {

using scribola_doc::InlineObject;
using scribola_doc::Paragraph;
using scribola_doc::Path;
using scribola_doc::Pos;

// Works out which drawing objects the session's selection means and hands them to the commands and
// the availability checks. An object takes three offsets in its paragraph, so a selection from its
// offset to that offset plus 3 is the object selection proper; select_object writes that form and
// object_selection recognises it. selected_all is looser and also accepts a caret beside an object
// or a longer range of text, while picked_objects extends the strict form with the session's added
// objects. edit_first_object is the path by which a change reaches the document.
bool selectable(const InlineObject& obj) {
    return obj.is<InlineObject::Image>() || obj.is<InlineObject::Graphic>() ||
           obj.is<InlineObject::Shape>() || obj.is<InlineObject::Group>();
}

namespace {

const Paragraph* paragraph_at(const Session& s, scribola_doc::StoryRef story, const Path& path) {
    const auto* b = s.document.block(story, path);
    return b ? b->para() : nullptr;
}

const InlineObject* selectable_at(const Session& s, const Pos& pos) {
    const Paragraph* p = paragraph_at(s, pos.story, pos.path);
    if (!p)
        return nullptr;
    const InlineObject* o = p->object_at(pos.off);
    return o && selectable(*o) ? o : nullptr;
}

} // namespace

std::vector<SelectedObject> selected_all(const Session& s, std::size_t limit) {
    std::vector<SelectedObject> out;
    const auto [start, end] = s.selection.ordered();
    const bool collapsed = start == end;
    // A caret yields at most one object, whatever limit the caller passed, even 0.
    if (collapsed)
        limit = 1;
    if (limit == 0)
        return out;
    std::vector<Path> paths;
    // Within one paragraph its own path is enough; paths_between is asked when the ends differ.
    if (collapsed || (start.story == end.story && start.path == end.path))
        paths.push_back(start.path);
    else
        paths = s.document.paths_between(start, end);
    for (const Path& path : paths) {
        const Paragraph* p = paragraph_at(s, start.story, path);
        if (!p)
            continue;
        const bool first = path == start.path, last = path == end.path;
        for (std::size_t off : p->object_offsets()) {
            if (collapsed) {
                // The caret counts as on the object right before or right after it: an object at 5
                // answers to carets at 5 and 8. Between objects at 5 and 8, a caret at 8 touches
                // both, and the limit of 1 keeps whichever object_offsets gives first.
                if (start.off != off && start.off != off + 3)
                    continue;
            } else {
                // The range is half open and tests where an object begins. A range from 5 to 8
                // takes objects at 5 or 6 and leaves out those at 4 or 8. The paragraphs between
                // the first and the last are taken whole.
                if (first && off < start.off)
                    continue;
                if (last && off >= end.off)
                    continue;
            }
            const InlineObject* o = p->object_at(off);
            if (!o || !selectable(*o))
                continue;
            out.push_back({Pos{start.story, path, off}, *o});
            if (out.size() >= limit)
                return out;
        }
    }
    return out;
}

std::optional<SelectedObject> object_selection(const Session& s) {
    const auto [start, end] = s.selection.ordered();
    // A caret or a range of any other length is refused here, even when selected_all would find an
    // object in it.
    if (start.story != end.story || start.path != end.path || end.off != start.off + 3)
        return std::nullopt;
    const InlineObject* o = selectable_at(s, start);
    if (!o)
        return std::nullopt;
    return SelectedObject{start, *o};
}

std::vector<Pos> picked_objects(const Session& s) {
    std::vector<Pos> out;
    auto sel = object_selection(s);
    // Added objects count only beside an object selection; without one the result is empty,
    // however many the session holds.
    if (!sel)
        return out;
    out.push_back(sel->pos);
    // The selected object stays first. Repeated positions are dropped, as are those where no
    // selectable object stands any longer.
    for (const Pos& p : s.added_objects) {
        if (std::find(out.begin(), out.end(), p) != out.end())
            continue;
        if (selectable_at(s, p))
            out.push_back(p);
    }
    return out;
}

// Walks the paragraphs of the body alone, in the order para_paths gives them; objects inside a
// group are not listed separately.
std::vector<SelectedObject> all_objects(const Session& s) {
    std::vector<SelectedObject> out;
    const auto body = scribola_doc::StoryRef::body();
    for (const Path& path : s.document.para_paths(body)) {
        const Paragraph* p = paragraph_at(s, body, path);
        if (!p)
            continue;
        for (std::size_t off : p->object_offsets())
            if (const InlineObject* o = p->object_at(off); o && selectable(*o))
                out.push_back({Pos{body, path, off}, *o});
    }
    return out;
}

// The caller must pass the offset of an object, as it isn't checked here. The session's added
// objects are left as they are.
void select_object(Session& s, const Pos& pos) {
    Pos end = pos;
    end.off += 3;
    s.selection = {pos, end};
}

CmdResult edit_first_object(Session& s, const ObjectChange& change) {
    auto first = selected_all(s, 1);
    if (first.empty())
        return core_base::err(
            CmdError{CmdError::Kind::Unavailable, "no picture or shape selected"});
    const Pos& pos = first.front().pos;
    // The object is looked up again through the mutable paragraph, because selected_all reads the
    // document as const.
    SEVO_TRY(auto para, s.document.para_mut(pos.story, pos.path));
    InlineObject* obj = para->object_at_mut(pos.off);
    if (!obj)
        return core_base::err(CmdError::failed("object vanished"));
    // A refusal returns before touch() and nothing here undoes an edit, so a change has to refuse
    // before it alters the object.
    if (auto refused = change(*obj))
        return core_base::err(std::move(*refused));
    InlineObject copy = *obj;
    para->touch();
    return jsonkit::Value(jsonkit::Object{{"object", object_json(copy)}});
}

std::optional<NaturalSize> original_size(const Session& s, std::string_view media) {
    std::string id(media);
    // A picture with an entry here is measured by the media that entry names instead of its own.
    if (auto it = s.picture_originals.find(id); it != s.picture_originals.end())
        id = it->second;
    auto found = s.document.media.find(id);
    if (found == s.document.media.end() || !found->second)
        return std::nullopt;
    const auto& bytes = *found->second;
    const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Bitmaps are tried first and carry both pixel and scaled sizes: 400 by 200 pixels gives 300
    // by 150. A metafile has no pixel size, so those fields are 0.
    if (auto px = scribola_geom::picture::image_size(view)) {
        return NaturalSize{true, px->width, px->height, static_cast<float>(px->width) * 0.75f,
                           static_cast<float>(px->height) * 0.75f};
    }
    if (auto mf = scribola_metafile::metafile_size(view))
        return NaturalSize{false, 0, 0, mf->width, mf->height};
    return std::nullopt;
}

// ---- the answers of the availability checks ----

namespace {

session::SelectedObject check_view(const InlineObject& o) {
    using K = session::SelectedObject::Kind;
    using GK = session::SelectedObject::GraphicKind;
    session::SelectedObject v;
    // Stays null for an object of none of the four kinds, which then reads as not floating.
    const scribola_doc::para::Float* placement = nullptr;
    if (const auto* img = o.as<InlineObject::Image>()) {
        v.kind = K::Picture;
        placement = &img->float_;
    } else if (const auto* sh = o.as<InlineObject::Shape>()) {
        v.kind = K::Shape;
        placement = &sh->float_;
        using SK = scribola_doc::drawing::ShapeKind;
        v.connector = sh->kind == SK::StraightConnector || sh->kind == SK::ElbowConnector ||
                      sh->kind == SK::CurvedConnector;
    } else if (const auto* g = o.as<InlineObject::Group>()) {
        v.kind = K::Group;
        placement = &g->float_;
        v.canvas = g->canvas.has_value();
        // Looks at the direct children; ink inside a nested group doesn't set the flag.
        for (const auto& child : g->children)
            if (const auto* cg = child.obj.as<InlineObject::Graphic>())
                if (cg->graphic && cg->graphic->kind == scribola_doc::graphic::GraphicKind::Ink)
                    v.holds_ink = true;
    } else if (const auto* gr = o.as<InlineObject::Graphic>()) {
        v.kind = K::Graphic;
        placement = &gr->float_;
        // A graphic without loaded content keeps this value, as does one of a kind the switch
        // doesn't name.
        v.graphic = GK::Other;
        if (gr->graphic) {
            switch (gr->graphic->kind) {
            case scribola_doc::graphic::GraphicKind::Chart:
                v.graphic = GK::Chart;
                break;
            case scribola_doc::graphic::GraphicKind::Diagram:
                v.graphic = GK::SmartArt;
                break;
            case scribola_doc::graphic::GraphicKind::Ink:
                v.graphic = GK::Ink;
                break;
            }
            v.chart_data = gr->graphic->chart.has_value();
            v.smart_art_data = gr->graphic->smart_art.has_value();
        }
    }
    v.floating = placement && placement->wrap != scribola_doc::para::WrapMode::Inline;
    return v;
}

} // namespace

std::vector<session::SelectedObject> selected_for_checks(const Session& s) {
    std::vector<session::SelectedObject> out;
    const auto spanned = object_selection(s);
    for (const auto& o : selected_all(s, 1)) {
        out.push_back(check_view(o.object));
        // Tells an object selection from a caret beside the object or a range of text holding it:
        // for an object at 5, the selection 5 to 8 is spanned and a caret at 8 is not.
        out.back().spanned = spanned && spanned->pos == o.pos;
    }
    return out;
}

std::size_t picked_count(const Session& s) {
    return picked_objects(s).size();
}

} // namespace scribola_engine::cmd::objects
