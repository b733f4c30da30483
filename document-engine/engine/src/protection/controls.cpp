// The content-control guards that typing, deleting and pasting call.
#include <algorithm>

#include "core_base/text.hpp"
#include "scribola_engine/controls.hpp"
#include "scribola_engine/protect.hpp"
#include "scribola_engine/session.hpp"

namespace scribola_engine::cmd::controls {

namespace {

using scribola_doc::CharProps;
using scribola_doc::ControlRange;
using scribola_doc::Pos;
using session::Selection;
using IO = scribola_doc::InlineObject;
using Kind = scribola_doc::ControlKind;

constexpr std::string_view CONTENTS_LOCKED = "The contents of this content control can't be edited.";
constexpr std::string_view CANT_DELETE = "This content control can't be deleted.";
// Caps the walk out of neighbouring controls in prepare_edit, so the loop ends even if the caret
// keeps landing on another edge.
constexpr std::size_t MAX_EDGE_STEPS = 16;

bool delete_locked(const scribola_doc::ContentControl& c) {
    return (static_cast<int>(c.lock) & 1) != 0;
}

bool content_locked(const scribola_doc::ContentControl& c) { return !c.editable(); }

// The sum is done in signed numbers so that by may be negative; the caller must keep the result at
// 0 or above.
Pos moved(Pos p, std::ptrdiff_t by) {
    p.off = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(p.off) + by);
    return p;
}

// Compares full positions, so a control that ends in another paragraph is not empty even when the
// offsets agree.
bool is_empty(const ControlRange& r) { return r.end == r.content_start(); }

// The refusal for typing into this control, if any.
std::optional<std::string_view> typing_refusal(const scribola_doc::ContentControl& c) {
    // The lock comes first, so a locked drop-down list reports the lock and not the hint about
    // choosing an entry. Combo boxes and dates have no refusal of their own and can be typed into.
    if (content_locked(c))
        return CONTENTS_LOCKED;
    if (std::holds_alternative<Kind::CheckBox>(c.kind.v))
        return "Click the check box (or use Toggle Check Box) to change it.";
    if (std::holds_alternative<Kind::DropDown>(c.kind.v))
        return "Choose an entry from the list.";
    if (std::holds_alternative<Kind::Picture>(c.kind.v))
        return "This content control holds a picture.";
    return std::nullopt;
}

// In a read-only or comments-only document, a caret at the edge of a range
// open to the user goes inside it.
Pos into_open_range(const Session& s, Pos p) {
    const auto& mode = s.document.settings->protection;
    if (!mode || (*mode != "readOnly" && *mode != "comments"))
        return p;
    const scribola_doc::Paragraph* para = s.document.para_at(p);
    if (!para || para->objects.empty())
        return p;
    const std::vector<std::uint32_t> open = protect::open_ids(s.document, s.author());
    auto is_open = [&](std::uint32_t id) {
        return std::find(open.begin(), open.end(), id) != open.end();
    };
    auto start_at = [&](std::size_t off) {
        const IO* o = para->object_at(off);
        const auto* ps = o ? o->as<IO::PermStart>() : nullptr;
        return ps && is_open(ps->id);
    };
    auto end_at = [&](std::size_t off) {
        const IO* o = para->object_at(off);
        const auto* pe = o ? o->as<IO::PermEnd>() : nullptr;
        return pe && is_open(pe->id);
    };
    // Only one direction is tried, so a caret that has stepped in over a start marker is not taken
    // back again. Markers standing side by side are all passed: before two open starts at 0 and 3,
    // the caret goes to 6.
    if (start_at(p.off)) {
        while (start_at(p.off))
            p.off += 3;
    } else {
        while (p.off >= 3 && end_at(p.off - 3))
            p.off -= 3;
    }
    return p;
}

} // namespace

// Gives the formatting of the run that covers the offset. With runs of length 5 and 3, offset 4 is
// in the first, 5 in the second, and 8 is past both and gives the paragraph mark. The result
// refers into the paragraph, so copy it before editing there.
const CharProps& props_holding(const scribola_doc::Paragraph& p, std::size_t at) {
    std::size_t start = 0;
    for (const auto& run : p.runs) {
        if (at >= start && at < start + run.len)
            return run.props;
        start += run.len;
    }
    return p.mark;
}

// Records the refusal in the session as well as returning it, so both carry the same text.
CmdError locked(Session& s, std::string_view text) {
    s.last_error = std::string(text);
    return CmdError::failed(std::string(text));
}

core_base::Result<void, CmdError> check_edit(Session& s, const Pos& from, const Pos& to) {
    if (from.story != to.story)
        return core_base::ok;
    // Both comparisons are strict, so an edit that only touches the content is allowed. With
    // locked content from 13 to 18, an edit of 18 to 20 passes and one of 17 to 20 is refused.
    for (const auto& r : s.document.control_ranges(from.story))
        if (content_locked(r.control) && from < r.end && r.content_start() < to)
            return core_base::err(locked(s, CONTENTS_LOCKED));
    return core_base::ok;
}

// Tells removing a control from cutting into it. A range that takes in both markers asks only for
// the delete lock; one that covers part of the content asks for the edit lock.
core_base::Result<void, CmdError> check_delete(Session& s, const Pos& from, const Pos& to) {
    if (from.story != to.story)
        return core_base::ok;
    for (const auto& r : s.document.control_ranges(from.story)) {
        // The end marker has to be covered too, hence the 3: with markers at 10 and 18, deleting
        // 10 to 21 removes the control, while 10 to 20 only cuts into it.
        if (from <= r.start && moved(r.end, 3) <= to) {
            if (delete_locked(r.control))
                return core_base::err(locked(s, CANT_DELETE));
            continue;
        }
        if (from < r.end && r.content_start() < to && content_locked(r.control))
            return core_base::err(locked(s, CONTENTS_LOCKED));
    }
    return core_base::ok;
}

// Readies the selection for an edit and may move it. A prompt on show is selected whole, and the
// formatting for the new text is returned; an empty optional means there is no prompt to replace.
// A control that cannot be typed into gives an error.
core_base::Result<std::optional<CharProps>, CmdError> prepare_edit(Session& s) {
    scribola_doc::Document& d = s.document;
    if (s.selection.collapsed()) {
        const Pos caret = s.selection.focus;
        const Pos p = into_open_range(s, d.typing_pos(caret));
        if (!(p == caret))
            s.selection = Selection::caret(p);
    }
    // A caret at the edge of a control that refuses typing steps outside it, over the nearer
    // marker, and the new place is tested again since another such control may stand there. A
    // caret in the middle stays and is refused below.
    for (std::size_t i = 0; i < MAX_EDGE_STEPS && s.selection.collapsed(); ++i) {
        auto r = d.control_at(s.selection.focus);
        if (!r || !typing_refusal(r->control))
            break;
        if (s.selection.focus == r->end)
            s.selection = Selection::caret(moved(r->end, 3));
        else if (s.selection.focus == r->content_start())
            s.selection = Selection::caret(r->start);
        else
            break;
    }
    const auto [start, end] = s.selection.ordered();
    auto r = d.control_at(start);
    if (!r)
        return std::optional<CharProps>{};
    if (auto why = typing_refusal(r->control))
        return core_base::err(locked(s, *why));
    // Applies only when the whole selection lies within the prompt.
    if (r->control.showing_placeholder && end.story == r->start.story &&
        r->content_start() <= end && end <= r->end) {
        CharProps props;
        // Formatting set on the control itself wins. Otherwise it comes from the content, without
        // its character style.
        if (r->control.run_props) {
            props = without_placeholder_style(*d.styles, *r->control.run_props);
        } else {
            props = content_props(s, *r);
            props.style.reset();
        }
        s.selection = Selection{r->content_start(), r->end};
        // Cleared now, because what goes in next is real content.
        if (auto* c = d.control_mut(r->start))
            c->showing_placeholder = false;
        return std::optional<CharProps>{std::move(props)};
    }
    return std::optional<CharProps>{};
}

// The counterpart of prepare_edit: a control left empty gets its prompt back. Kinds without one,
// such as check boxes and pictures, stay empty unless the control has its own text.
core_base::Result<void, CmdError> restore_placeholder(Session& s) {
    scribola_doc::Document& d = s.document;
    auto r = d.control_at(s.selection.focus);
    if (!r || !is_empty(*r) || r->control.showing_placeholder)
        return core_base::ok;
    std::string text = r->control.placeholder_text;
    if (text.empty())
        text = std::string(default_placeholder(r->control.kind));
    if (text.empty())
        return core_base::ok;
    const CharProps props = placeholder_props(s, content_props(s, *r));
    const Pos at = r->content_start();
    SEVO_CHECK(d.insert_text(at, text, props));
    if (auto* c = d.control_mut(r->start))
        c->showing_placeholder = true;
    // Before the prompt, so that the next prepare_edit selects it again.
    s.selection = Selection::caret(at);
    return core_base::ok;
}

CharProps content_props(const Session& s, const ControlRange& r) {
    const scribola_doc::Paragraph* p = s.document.para_at(r.start);
    if (!p)
        return CharProps{};
    // An empty control has no first character, so the formatting of its start marker is used;
    // otherwise the character right behind that marker counts.
    const std::size_t at = is_empty(r) ? r.start.off : r.start.off + 3;
    return without_placeholder_style(*s.document.styles, props_holding(*p, at));
}

// Tests for the usual id and for the one this style sheet really uses, as the two can differ.
CharProps without_placeholder_style(const scribola_doc::styles::StyleSheet& styles,
                                    CharProps props) {
    if (props.style &&
        (*props.style == "PlaceholderText" || *props.style == placeholder_style_id(styles)))
        props.style.reset();
    return props;
}

// Adds the style to the document if it has none. placeholder_style_id then returns the same id the
// new style is given, so the formatting refers to a style that exists.
CharProps placeholder_props(Session& s, CharProps props) {
    const std::string id = placeholder_style_id(*s.document.styles);
    if (!s.document.styles->get(id)) {
        scribola_doc::styles::Style st;
        st.id = "PlaceholderText";
        st.name = "Placeholder Text";
        st.kind = scribola_doc::styles::StyleKind::Character;
        st.based_on = "DefaultParagraphFont";
        st.priority = 99;
        st.builtin = true;
        st.chr.color = scribola_doc::props::TextColor::of({0x66, 0x66, 0x66});
        s.document.styles.mut().styles.push_back(std::move(st));
    }
    props.style = id;
    props.link.reset();
    return props;
}

// Searches by name, ignoring ASCII case, since a document may hold the style under another id.
std::string placeholder_style_id(const scribola_doc::styles::StyleSheet& styles) {
    for (const auto& st : styles.styles)
        if (st.kind == scribola_doc::styles::StyleKind::Character &&
            core_base::text::ascii_iequal(st.name, "Placeholder Text"))
            return st.id;
    return "PlaceholderText";
}

// The empty result for the remaining kinds is what makes restore_placeholder leave them without
// text.
std::string_view default_placeholder(const scribola_doc::control::ControlKind& kind) {
    return std::visit(
        [](const auto& k) -> std::string_view {
            using T = std::decay_t<decltype(k)>;
            if constexpr (std::is_same_v<T, Kind::ComboBox> || std::is_same_v<T, Kind::DropDown>)
                return "Pick an option.";
            else if constexpr (std::is_same_v<T, Kind::Date>)
                return "Pick a date.";
            else if constexpr (std::is_same_v<T, Kind::RichText> || std::is_same_v<T, Kind::Text> ||
                               std::is_same_v<T, Kind::Gallery>)
                return "Type here.";
            else
                return "";
        },
        kind.v);
}

} // namespace scribola_engine::cmd::controls
