// The availability checks of the command table. Each looks at the session only
// and gives the first reason that applies.
#include "core_base/text.hpp"
#include "runtime/handlers.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_engine/table_cmds.hpp"

namespace scribola_engine::cmd::checks {

using session::SelectedObject;
using Kind = SelectedObject::Kind;
using GK = SelectedObject::GraphicKind;

namespace {

// Takes the first of the objects the session's services report as selected, or nothing for an
// empty list. The single-object checks below judge a multiple selection by this one alone.
std::optional<SelectedObject> first_object(const Session& s) {
    auto all = s.services.selected_objects(s);
    if (all.empty())
        return std::nullopt;
    return all.front();
}

// Decided by the depth of the position's path alone; the document isn't consulted.
bool in_table_path(const scribola_doc::Pos& p) {
    return p.path.size() >= 4;
}

// Body text is ruled out first because the lookup below is by part id. An id without a part counts
// as not being in a text box. Only the focus is examined, not the anchor.
bool in_text_box(const Session& s) {
    const auto& story = s.selection.focus.story;
    if (story.is_body)
        return false;
    auto it = s.document.parts.find(story.id);
    return it != s.document.parts.end() && it->second.kind == scribola_doc::PartKind::TextBox;
}

// A drawing canvas is stored as a group with a flag, so a test for Kind::Group alone lets canvases
// through as well.
bool is_canvas(const SelectedObject& o) {
    return o.kind == Kind::Group && o.canvas;
}

// Shared by the movable, sizable and floating checks, so that a chart or diagram is refused with
// the same words in each.
constexpr std::string_view NOT_MOVABLE = "charts and diagrams can't be moved or resized yet";
constexpr std::string_view PICK_OBJECT = "select a picture or shape first";

} // namespace

// Like the other checks, an empty result means available and a text is the reason for refusing.
R in_table(const Session& s) {
    return table::caret_in_table(s);
}

R in_outline_view(const Session& s) {
    if (s.view.mode != session::ViewMode::Outline)
        return "only in Outline view";
    return std::nullopt;
}

R editing_equation(const Session& s) {
    if (!s.equation_edit)
        return "not editing an equation";
    return std::nullopt;
}

// An equation being edited counts as one at the caret, so commands under this check work both
// inside an equation and beside it.
R equation_at_caret(const Session& s) {
    if (s.equation_edit)
        return std::nullopt;
    const scribola_doc::Pos& f = s.selection.focus;
    if (const auto* p = s.document.para_at(f)) {
        const auto* at = p->object_at(f.off);
        if (at && at->is<scribola_doc::InlineObject::Equation>())
            return std::nullopt;
        // An object takes three bytes of paragraph text, so off - 3 is the object that ends at the
        // caret: one at 5 is found from 5 and from 8. The comparison keeps the unsigned offset
        // from wrapping near the start.
        if (f.off >= 3) {
            const auto* before = p->object_at(f.off - 3);
            if (before && before->is<scribola_doc::InlineObject::Equation>())
                return std::nullopt;
        }
    }
    return "no equation at the caret";
}

// Stricter than needs_list: a list with field names and no rows passes there, where it can be
// edited, and is refused here.
R needs_records(const Session& s) {
    if (s.mail_merge.records.empty())
        return "select recipients first";
    return std::nullopt;
}

R needs_list(const Session& s) {
    if (s.mail_merge.fields.empty() && s.mail_merge.records.empty())
        return "select recipients first";
    return std::nullopt;
}

R has_selection(const Session& s) {
    if (s.selection.collapsed())
        return "nothing is selected";
    return std::nullopt;
}

R can_undo(const Session& s) {
    if (s.undo_stack.empty())
        return "there is nothing to undo";
    return std::nullopt;
}

// The equation test comes first, so inside an equation that reason is given even when the Spike is
// empty too.
R spike_not_empty(const Session& s) {
    if (s.equation_edit)
        return "leave the equation first";
    if (!s.fragment_store.count("Spike"))
        return "the Spike is empty";
    return std::nullopt;
}

R clipboard_items(const Session& s) {
    if (s.clip_history.empty())
        return "the Clipboard pane is empty";
    return std::nullopt;
}

// Just these two protection modes refuse; any other value, "comments" and "trackedChanges" among
// them, lets the command run.
R comments_editable(const Session& s) {
    const auto& k = s.document.settings->protection;
    if (k == "forms" || k == "readOnly")
        return "the document is protected";
    return std::nullopt;
}

R drop_cap_possible(const Session& s) {
    if (in_table_path(s.selection.focus))
        return "drop caps can't go in a table";
    const auto* p = s.document.para_at(s.selection.focus);
    if (!p || p->text.empty())
        return "the paragraph is empty";
    // Decoding at 0 is valid because empty text was refused just above.
    if (core_base::text::is_white_space(core_base::text::utf8_decode(p->text, 0).c))
        return "the paragraph starts with a space";
    return std::nullopt;
}

// The same test as canvas_allowed, kept apart for the wording of the reason.
R text_box_allowed(const Session& s) {
    if (in_text_box(s))
        return "text boxes can't go inside a text box";
    return std::nullopt;
}

R canvas_allowed(const Session& s) {
    if (in_text_box(s))
        return "a drawing canvas can't go inside a text box";
    return std::nullopt;
}

R picture_selected(const Session& s) {
    auto o = first_object(s);
    if (!o || o->kind != Kind::Picture)
        return "select a picture first";
    return std::nullopt;
}

R object_selected(const Session& s) {
    if (!first_object(s))
        return PICK_OBJECT;
    return std::nullopt;
}

// The chart and diagram reason is tested before the empty selection, so a selected chart isn't
// answered with "select a picture or shape first".
R movable_object_selected(const Session& s) {
    auto o = first_object(s);
    if (o && o->kind == Kind::Graphic)
        return NOT_MOVABLE;
    if (!o)
        return PICK_OBJECT;
    return std::nullopt;
}

// Wider than movable_object_selected: a graphic carrying chart or SmartArt data this program reads
// may be resized, though not moved.
R sizable_object_selected(const Session& s) {
    auto o = first_object(s);
    if (o && o->kind == Kind::Graphic &&
        !(o->chart_data || o->smart_art_data))
        return NOT_MOVABLE;
    if (!o)
        return PICK_OBJECT;
    return std::nullopt;
}

// An object in line with the text gets the same answer as no object at all.
R floating_object_selected(const Session& s) {
    auto o = first_object(s);
    if (o && o->kind == Kind::Graphic)
        return NOT_MOVABLE;
    if (!o || !o->floating)
        return "select a floating picture or shape first";
    return std::nullopt;
}

R two_objects_picked(const Session& s) {
    if (s.services.picked_objects(s) < 2)
        return "select two or more pictures or shapes first (Shift+click)";
    return std::nullopt;
}

// The canvas test must follow the kind test, since a canvas passes as a group; ink is looked at
// last.
R group_selected(const Session& s) {
    auto o = first_object(s);
    if (!o || o->kind != Kind::Group)
        return "select a group first";
    if (o->canvas)
        return "a drawing canvas can't be ungrouped";
    if (o->holds_ink)
        return "a group holding Word ink can't be ungrouped yet";
    return std::nullopt;
}

R shape_selected(const Session& s) {
    auto o = first_object(s);
    if (!o || o->kind != Kind::Shape)
        return "select a shape first";
    return std::nullopt;
}

R shape_or_canvas_selected(const Session& s) {
    auto o = first_object(s);
    if (!o || !(o->kind == Kind::Shape || is_canvas(*o)))
        return "select a shape first";
    return std::nullopt;
}

// Besides being a canvas the object must have `spanned` set, which shape_or_canvas_selected
// doesn't ask for.
R canvas_selected(const Session& s) {
    auto o = first_object(s);
    if (!o || !o->spanned || !is_canvas(*o))
        return "select a drawing canvas first";
    return std::nullopt;
}

R text_box_selected(const Session& s) {
    if (!s.services.text_box_target(s))
        return "select a text box first";
    return std::nullopt;
}

// Asks the text box service and not first_object. A box that already has links_on is refused, so a
// link must be broken before a new one is made.
R text_box_linkable(const Session& s) {
    auto t = s.services.text_box_target(s);
    if (!t)
        return "select a text box first";
    if (t->links_on)
        return "this text box is already linked: break the link first";
    return std::nullopt;
}

R text_box_linked(const Session& s) {
    auto t = s.services.text_box_target(s);
    if (!t || !t->links_on)
        return "select a text box linked to another first";
    return std::nullopt;
}

R connector_selected(const Session& s) {
    auto o = first_object(s);
    if (!o || o->kind != Kind::Shape || !o->connector)
        return "select a connector first";
    return std::nullopt;
}

namespace {
// A graphic that carries the data this program edits (`data`) is available,
// whatever kind it says it is; one of `kind` without any data this program
// reads was made elsewhere; anything else is not what the command edits.
R graphic_selected(const Session& s, bool SelectedObject::*data, GK kind, std::string_view pick,
                   std::string_view foreign) {
    auto o = first_object(s);
    if (!o || o->kind != Kind::Graphic)
        return pick;
    // `data` is a pointer to member: chart_selected passes chart_data and smart_art_selected
    // passes smart_art_data, so one body serves both.
    if ((*o).*data)
        return std::nullopt;
    // Reached only without the wanted data. A chart asked for as SmartArt falls through to `pick`,
    // because its own chart_data is set.
    if (!o->chart_data && !o->smart_art_data && o->graphic == kind)
        return foreign;
    return pick;
}
} // namespace

R chart_selected(const Session& s) {
    return graphic_selected(s, &SelectedObject::chart_data, GK::Chart, "select a chart first",
                            "this chart was made in another program: Scribola shows it but can't edit it");
}

R smart_art_selected(const Session& s) {
    return graphic_selected(s, &SelectedObject::smart_art_data, GK::SmartArt, "select a SmartArt graphic first",
                            "this SmartArt was made in another program: Scribola shows it but can't edit it");
}

} // namespace scribola_engine::cmd::checks

namespace scribola_engine::cmd {

// Gives records without a condition a real function to point at. A handler behind it has to cope
// with any session state itself.
std::optional<std::string_view> always_available(const Session&) {
    return std::nullopt;
}

} // namespace scribola_engine::cmd
