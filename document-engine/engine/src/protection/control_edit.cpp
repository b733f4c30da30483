// Working on an existing content control: describing it, changing its
// properties, setting its value as a form user does (check box, list item,
// date), removing it while keeping its content, and the design-mode flag.
#include <cmath>
#include <cstdio>

#include "core_base/text.hpp"
#include "jsonkit/write.hpp"
#include "protection/control_handlers.hpp"
#include "scribola_engine/controls.hpp"
#include "scribola_engine/session.hpp"

namespace scribola_engine::cmd::controls {

namespace {

namespace tx = core_base::text;
using scribola_doc::ControlRange;
using scribola_doc::InlineObject;
using scribola_doc::Pos;
using K = scribola_doc::ControlKind;

// The three value setters refuse with this text when editable() is false; locked() also leaves it
// in the session's last_error.
constexpr std::string_view LOCKED = "The contents of this content control can't be edited.";

// The index of the variant's active alternative picks the name, so this list must keep the order
// of the alternatives in ControlKind and hold one entry for each of them.
std::string_view kind_name(const scribola_doc::ControlKind& k) {
    static constexpr std::string_view NAMES[] = {"richText", "plainText", "checkBox", "comboBox", "dropDown",
                                                 "date", "picture", "buildingBlock", "repeatingSection",
                                                 "repeatingSectionItem"};
    return NAMES[k.v.index()];
}

// Resolves the control a command acts on. A "control" argument must equal a tag or title exactly,
// and a miss is an error: it does not fall back to the selection. Without a name the position is
// "at" if it parses, otherwise the focus of the selection, so a malformed "at" is ignored.
core_base::Result<ControlRange, CmdError> find_control(Session& s, const jsonkit::Value& args) {
    const auto& d = s.document;
    if (const auto name = p::str(args, "control")) {
        // The ranges come in the order their end markers close (an inner
        // control before the one round it): the first by its start marker wins.
        for (const auto story : {s.selection.focus.story, scribola_doc::StoryRef::body()}) {
            // The story with the focus is searched first, so a name there wins over the same name
            // in the body. With the focus already in the body, the second pass repeats the first
            // and changes nothing.
            std::optional<ControlRange> first;
            for (auto& r : d.control_ranges(story))
                if ((r.control.tag == *name || r.control.title == *name) && (!first || r.start < first->start))
                    first = std::move(r);
            if (first)
                return *first;
        }
        // Passing the name through a JSON value quotes and escapes it for the message.
        return core_base::err(CmdError::failed("no content control is called " +
                                               jsonkit::to_string(jsonkit::Value(std::string(*name)))));
    }
    Pos at = s.selection.focus;
    if (const auto* v = args.is_object() ? args.get("at") : nullptr)
        if (auto parsed = parse_pos(*v))
            at = *parsed;
    if (auto r = d.control_at(at))
        return *r;
    // A caret that touches a control from outside still counts as in it. With a start marker at 10
    // and an end marker at 18, a caret at 10 is tried again at 13 and one at 21 is tried again at
    // 18. The step is 3 because a marker takes three offsets in the text.
    if (const auto* p = d.para_at(at)) {
        if (const auto* o = p->object_at(at.off); o && o->is<InlineObject::ControlStart>())
            if (auto r = d.control_at(Pos{at.story, at.path, at.off + 3}))
                return *r;
        // Offsets are unsigned, so this test has to come before the subtraction near the start of
        // a paragraph.
        if (at.off >= 3)
            if (const auto* o = p->object_at(at.off - 3); o && o->is<InlineObject::ControlEnd>())
                if (auto r = d.control_at(Pos{at.story, at.path, at.off - 3}))
                    return *r;
    }
    return core_base::err(CmdError{CmdError::Kind::Unavailable, "the selection isn't in a content control"});
}

// Builds the JSON reply for one control: the shared fields first, then those of its kind. The
// settings come from r.control, so after a change the range must be fetched again, as properties
// does.
jsonkit::Value describe(const Session& s, const ControlRange& r) {
    const auto& c = r.control;
    jsonkit::Object o;
    o.push("type", std::string(kind_name(c.kind)));
    o.push("title", c.title);
    o.push("tag", c.tag);
    o.push("id", c.id ? jsonkit::Value(static_cast<std::int64_t>(*c.id)) : jsonkit::Value());
    // The lock is read as two bits: 1 forbids deleting the control and 2 forbids editing its
    // contents, so 3 means both and 0 neither.
    const int lock = static_cast<int>(c.lock);
    o.push("lockDelete", (lock & 1) != 0);
    o.push("lockEdit", (lock & 2) != 0);
    o.push("temporary", c.temporary);
    o.push("block", c.block);
    o.push("showingPlaceholder", c.showing_placeholder);
    // A control without its own prompt reports the built-in one for its kind, which may be empty.
    o.push("placeholder", c.placeholder_text.empty() ? std::string(default_placeholder(c.kind)) : c.placeholder_text);
    // A prompt on show is not a value, so the text is reported as empty until the control has real
    // content.
    o.push("text", c.showing_placeholder ? std::string() : s.document.control_text(r));
    o.push("start", pos_json(r.start));
    o.push("end", pos_json(r.end));
    if (const auto* box = std::get_if<K::CheckBox>(&c.kind.v)) {
        o.push("checked", box->checked);
        o.push("checkedSymbol", tx::utf8_encode(box->checked_char));
        o.push("uncheckedSymbol", tx::utf8_encode(box->unchecked_char));
    } else if (const auto* t = std::get_if<K::Text>(&c.kind.v)) {
        o.push("multiLine", t->multi_line);
    } else if (const auto* date = std::get_if<K::Date>(&c.kind.v)) {
        // Only the day is reported: "2024-03-05T00:00:00Z" gives "2024-03-05". Anything shorter
        // than ten characters, such as a date not yet chosen, gives an empty string.
        o.push("date", date->full_date.size() >= 10 ? date->full_date.substr(0, 10) : std::string());
        o.push("format", date->format);
    } else {
        // Combo boxes and drop-down lists are separate types with the same two fields, so pointers
        // let one loop serve both. For other kinds items stays null and no list is written.
        const std::vector<scribola_doc::control::ListItem>* items = nullptr;
        const std::string* last = nullptr;
        if (const auto* cb = std::get_if<K::ComboBox>(&c.kind.v))
            items = &cb->items, last = &cb->last_value;
        else if (const auto* dd = std::get_if<K::DropDown>(&c.kind.v))
            items = &dd->items, last = &dd->last_value;
        if (items) {
            jsonkit::Array list;
            for (const auto& it : *items) {
                jsonkit::Object e;
                e.push("display", it.display);
                // An entry without a value stands for its display text. choose_item applies the
                // same rule, so a value reported here can be sent back to it.
                e.push("value", it.value.empty() ? it.display : it.value);
                list.push_back(jsonkit::Value(std::move(e)));
            }
            o.push("items", jsonkit::Value(std::move(list)));
            o.push("value", *last);
        }
    }
    return jsonkit::Value(std::move(o));
}

// Replaces all that lies between the two markers and returns the position after the new text,
// where the end marker now sits. With content from 13 to 18 and a new text of two bytes, that is
// 15. The start marker does not move but r.end is out of date afterwards, so callers reach the
// control again through r.start. Locks are for the caller to check.
core_base::Result<Pos, CmdError> replace_content(Session& s, const ControlRange& r, const std::string& text,
                                                 const scribola_doc::CharProps& props) {
    const Pos start = r.content_start();
    SEVO_CHECK(s.document.delete_range(start, r.end));
    SEVO_TRY(const Pos after, s.document.insert_text(start, text, props));
    return after;
}

// Reads an argument that must be exactly one character. Nullopt covers both absent and unusable,
// and properties then keeps the symbol it has.
std::optional<char32_t> symbol_arg(const jsonkit::Value& args, std::string_view key) {
    const auto v = p::str(args, key);
    if (!v || v->empty())
        return std::nullopt;
    const auto d = tx::utf8_decode(*v, 0);
    // The decoded character must use up the whole string, so "ab" is refused (length 1 against
    // size 2). Control characters are refused too, and so is U+FFFC, which must not occur as
    // ordinary text.
    if (d.length != v->size() || d.c < 0x20 || (d.c >= 0x7F && d.c <= 0x9F) || d.c == 0xFFFC)
        return std::nullopt;
    return d.c;
}

// For a control of the wrong kind. Unlike locked(), this leaves last_error as it was.
CmdError not_here(std::string text) { return CmdError{CmdError::Kind::Unavailable, std::move(text)}; }

} // namespace

// Without a boolean "value" the flag flips; with one it is set, so repeating the call is harmless.
// The reply carries the resulting state.
CmdResult design_mode(Session& s, const jsonkit::Value& args) {
    s.view.design_mode = p::boolean(args, "value").value_or(!s.view.design_mode);
    jsonkit::Object o;
    o.push("designMode", s.view.design_mode);
    return jsonkit::Value(std::move(o));
}

CmdResult control(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(const auto r, find_control(s, args));
    return describe(s, r);
}

// Changes a copy of the control, rewrites the visible content if the change shows in it, and
// stores the copy last, so a failed rewrite leaves the stored settings alone. Arguments that are
// not given keep their setting. No lock is checked here, which is what lets a locked control be
// unlocked.
CmdResult properties(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(const auto r, find_control(s, args));
    scribola_doc::ContentControl c = r.control;
    if (auto t = text_arg(args, "title"))
        c.title = *t;
    if (auto t = text_arg(args, "tag"))
        c.tag = *t;
    int lock = static_cast<int>(c.lock);
    // Each argument touches only its own bit: from lock 3, lockDelete false gives 3 & ~1 = 2, and
    // the edit lock stays.
    if (auto v = p::boolean(args, "lockDelete"))
        lock = *v ? lock | 1 : lock & ~1;
    if (auto v = p::boolean(args, "lockEdit"))
        lock = *v ? lock | 2 : lock & ~2;
    c.lock = static_cast<scribola_doc::control::ControlLock>(lock);
    if (auto v = p::boolean(args, "temporary"))
        c.temporary = *v;
    // Set only when the visible text has to be written again. Left empty, the content and its
    // formatting are not touched.
    std::optional<std::string> content;
    if (auto t = text_arg(args, "placeholder"); t && !tx::trim_white_space(*t).empty()) {
        // Taken before the new prompt is stored, as the test below compares the new text with the
        // one now on show and skips a rewrite that would change nothing.
        const std::string shown =
            c.placeholder_text.empty() ? std::string(default_placeholder(c.kind)) : c.placeholder_text;
        c.placeholder_text = *t;
        if (c.showing_placeholder && *t != shown)
            content = *t;
    }
    if (auto* text = std::get_if<K::Text>(&c.kind.v)) {
        if (auto v = p::boolean(args, "multiLine"))
            text->multi_line = *v;
    } else if (auto* box = std::get_if<K::CheckBox>(&c.kind.v)) {
        if (auto ch = symbol_arg(args, "checkedSymbol"))
            box->checked_char = *ch;
        if (auto ch = symbol_arg(args, "uncheckedSymbol"))
            box->unchecked_char = *ch;
        // The mark is written again on every call, from the symbol for the current state. It also
        // replaces any content chosen for the placeholder above.
        content = tx::utf8_encode(box->checked ? box->checked_char : box->unchecked_char);
    } else if (auto* cb = std::get_if<K::ComboBox>(&c.kind.v)) {
        // A given list replaces the old one as a whole; entries are not merged.
        if (auto items = list_items(args))
            cb->items = *items;
    } else if (auto* dd = std::get_if<K::DropDown>(&c.kind.v)) {
        if (auto items = list_items(args))
            dd->items = *items;
    } else if (auto* date = std::get_if<K::Date>(&c.kind.v)) {
        if (auto f = text_arg(args, "format"); f && !tx::trim_white_space(*f).empty()) {
            date->format = *f;
            // The chosen day is shown again in the new format. parse_date ignores the time part of
            // full_date, and an empty full_date does not parse, so a picker without a date keeps
            // its text.
            if (auto parsed = parse_date(date->full_date); parsed && !c.showing_placeholder) {
                const auto [y, m, d] = *parsed;
                content = format_date_value(date->format, y, m, d);
            }
        }
    }
    if (content) {
        // Has to be read before the replacement, since it looks at the first character of the old
        // content.
        scribola_doc::CharProps props = content_props(s, r);
        if (c.showing_placeholder)
            props = placeholder_props(s, props);
        SEVO_TRY(const Pos after, replace_content(s, r, *content, props));
        (void)after;
    }
    // r.start is still right after the replacement, because only text behind the start marker has
    // changed.
    if (auto* stored = s.document.control_mut(r.start))
        *stored = c;
    // Looked up again because the end may have moved and r still holds the old settings.
    if (auto now = s.document.control_at(r.content_start()))
        return describe(s, *now);
    return sel_result(s);
}

// Sets the state from "value", or flips it without one. The mark is replaced first and the flag
// stored after, so a failed replacement does not leave a flag that disagrees with the text.
CmdResult toggle_check_box(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(const auto r, find_control(s, args));
    const auto* box = std::get_if<K::CheckBox>(&r.control.kind.v);
    if (!box)
        return core_base::err(not_here("the selection isn't in a check box"));
    if (!r.control.editable())
        return core_base::err(locked(s, LOCKED));
    const bool checked = p::boolean(args, "value").value_or(!box->checked);
    scribola_doc::CharProps props = content_props(s, r);
    // Each state can name its own font for its symbol; an empty name keeps the font of the
    // content.
    if (const std::string& font = checked ? box->checked_font : box->unchecked_font; !font.empty())
        props.font = font;
    const std::string text = tx::utf8_encode(checked ? box->checked_char : box->unchecked_char);
    SEVO_TRY(const Pos after, replace_content(s, r, text, props));
    (void)after;
    // box points into the range found above, so the new state has to be written through
    // control_mut to reach the document.
    if (auto* c = s.document.control_mut(r.start)) {
        if (auto* b = std::get_if<K::CheckBox>(&c->kind.v))
            b->checked = checked;
        // With this flag left on, describe would report the text as empty.
        c->showing_placeholder = false;
    }
    jsonkit::Object o;
    o.push("checked", checked);
    return jsonkit::Value(std::move(o));
}

// Picks a list entry by index, value or display text, tried in that order. The first one given
// decides alone: an index out of range is an error even if a valid "value" came with it. Text that
// matches no entry is refused for combo boxes as well as for drop-down lists.
CmdResult choose_item(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(const auto r, find_control(s, args));
    const std::vector<scribola_doc::control::ListItem>* items = nullptr;
    if (const auto* cb = std::get_if<K::ComboBox>(&r.control.kind.v))
        items = &cb->items;
    else if (const auto* dd = std::get_if<K::DropDown>(&r.control.kind.v))
        items = &dd->items;
    if (!items)
        return core_base::err(not_here("the selection isn't in a combo box or drop-down list"));
    if (!r.control.editable())
        return core_base::err(locked(s, LOCKED));
    auto value_of = [](const scribola_doc::control::ListItem& it) { return it.value.empty() ? it.display : it.value; };
    const scribola_doc::control::ListItem* chosen = nullptr;
    const auto none = CmdError::bad_params("no such entry");
    // A fraction is dropped; a number past every entry saturates.
    const std::optional<std::uint64_t> at = args.is_object() ? p::u64(args, "index") : std::nullopt;
    // The index counts from 0, so in a list of three entries 2 is the last one and 3 is refused.
    if (at) {
        if (*at >= items->size())
            return core_base::err(none);
        chosen = &(*items)[*at];
    } else if (const auto v = p::str(args, "value")) {
        // Of several entries with the same value, the first in the list wins.
        for (const auto& it : *items)
            if (value_of(it) == *v) {
                chosen = &it;
                break;
            }
        if (!chosen)
            return core_base::err(none);
    } else if (const auto t = p::str(args, "text")) {
        for (const auto& it : *items)
            if (it.display == *t) {
                chosen = &it;
                break;
            }
        if (!chosen)
            return core_base::err(none);
    } else {
        return core_base::err(CmdError::bad_params("give index, value or text"));
    }
    const std::string display = chosen->display, value = value_of(*chosen);
    // The document shows the display text, while the value behind it is kept in last_value below.
    SEVO_TRY(const Pos after, replace_content(s, r, display, content_props(s, r)));
    if (auto* c = s.document.control_mut(r.start)) {
        if (auto* cb = std::get_if<K::ComboBox>(&c->kind.v))
            cb->last_value = value;
        else if (auto* dd = std::get_if<K::DropDown>(&c->kind.v))
            dd->last_value = value;
        c->showing_placeholder = false;
    }
    // after is the offset of the end marker, so adding 3 puts the caret behind the control: from
    // 18 it goes to 21.
    s.selection = session::Selection::caret(Pos{after.story, after.path, after.off + 3});
    jsonkit::Object o;
    o.push("display", display);
    o.push("value", value);
    return jsonkit::Value(std::move(o));
}

// Stores the day and shows it in the picker's own format. The kind is checked first, then the
// lock, then the argument, so a locked picker reports its lock even when the date is bad.
CmdResult set_date(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(const auto r, find_control(s, args));
    const auto* date = std::get_if<K::Date>(&r.control.kind.v);
    if (!date)
        return core_base::err(not_here("the selection isn't in a date picker"));
    if (!r.control.editable())
        return core_base::err(locked(s, LOCKED));
    const auto given = p::str(args, "date");
    // A missing date and a malformed one both end up as nullopt and give the same error.
    const auto parsed = given ? parse_date(*given) : std::nullopt;
    if (!parsed)
        return core_base::err(CmdError::bad_params("date: YYYY-MM-DD"));
    const auto [y, m, d] = *parsed;
    const std::string text = format_date_value(date->format, y, m, d);
    SEVO_TRY(const Pos after, replace_content(s, r, text, content_props(s, r)));
    // parse_date reads a year of exactly four digits, so the text takes ten characters and its
    // terminator.
    char day[16];
    std::snprintf(day, sizeof day, "%04lld-%02u-%02u", static_cast<long long>(y), m, d);
    if (auto* c = s.document.control_mut(r.start)) {
        // Stored as midnight with a time part; describe cuts this back to the day and properties
        // parses it again when the format changes.
        if (auto* dt = std::get_if<K::Date>(&c->kind.v))
            dt->full_date = std::string(day) + "T00:00:00Z";
        c->showing_placeholder = false;
    }
    s.selection = session::Selection::caret(Pos{after.story, after.path, after.off + 3});
    jsonkit::Object o;
    o.push("date", std::string(day));
    o.push("text", text);
    return jsonkit::Value(std::move(o));
}

// Takes out the two markers and leaves the content where it was. Only the delete bit of the lock
// matters here; a control locked against editing alone can still be removed.
CmdResult remove_control(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(const auto r, find_control(s, args));
    if ((static_cast<int>(r.control.lock) & 1) != 0)
        return core_base::err(locked(s, "This content control can't be deleted."));
    // The prompt belongs to the control and not to the user's text, so it goes with it.
    if (r.control.showing_placeholder)
        SEVO_CHECK(s.document.delete_range(r.content_start(), r.end));
    // Deleting the prompt moves the end marker, so its position has to be looked up again.
    Pos end = r.end;
    if (auto now = s.document.control_at(r.content_start()))
        end = now->end;
    // The end marker goes first. With markers at 10 and 18 in one paragraph, taking out the start
    // first would move the end to 15, and the offset held here would be wrong.
    SEVO_TRY(auto* ep, s.document.para_mut(end.story, end.path));
    SEVO_CHECK(ep->delete_(end.off, end.off + 3));
    SEVO_TRY(auto* sp, s.document.para_mut(r.start.story, r.start.path));
    SEVO_CHECK(sp->delete_(r.start.off, r.start.off + 3));
    // With the start marker gone, r.start is where the kept content begins.
    s.selection = session::Selection::caret(s.document.clamp(r.start));
    return sel_result(s);
}

} // namespace scribola_engine::cmd::controls
