// Inserting content controls: around whole paragraphs (block level), around
// the selected text of one paragraph, or as a new control holding its
// placeholder (or a check mark, or a date) at the caret.
#include <cstdio>
#include <set>

#include "core_base/text.hpp"
#include "core_base/time.hpp"
#include "protection/control_handlers.hpp"
#include "scribola_doc/object_helpers.hpp"
#include "scribola_engine/controls.hpp"
#include "scribola_engine/date_picture.hpp"
#include "scribola_engine/edit.hpp"
#include "scribola_engine/session.hpp"
#include "shared/command_helpers.hpp"

namespace scribola_engine::cmd::controls {

namespace {

namespace tx = core_base::text;
using scribola_doc::ContentControl;
using scribola_doc::ControlKind;
using scribola_doc::InlineObject;
using scribola_doc::Paragraph;
using scribola_doc::Pos;
using K = scribola_doc::ControlKind;

// Gathers the ids in use across all stories, since an id must be free in the whole document. The
// search starts at 1000000 plus their number and steps over those taken: with ids 5 and 1000002 it
// starts at 1000002 and returns 1000003.
std::int64_t next_id(const scribola_doc::Document& d) {
    std::set<std::int64_t> ids;
    for (const auto& story : d.all_stories())
        if (const auto* blocks = d.story(story))
            scribola_doc::visit_controls(*blocks, [&](const ContentControl& c) {
                if (c.id)
                    ids.insert(*c.id);
            });
    std::int64_t id = 1000000 + static_cast<std::int64_t>(ids.size());
    while (ids.count(id))
        ++id;
    return id;
}

// Runs of length zero hold no character and are passed over; a paragraph without text gives the
// formatting of its mark. The result refers into the paragraph, so copy it before editing there.
const scribola_doc::CharProps& first_char_props(const Paragraph& p) {
    for (const auto& r : p.runs)
        if (r.len != 0)
            return r.props;
    return p.mark;
}

} // namespace

std::optional<std::string> text_arg(const jsonkit::Value& args, std::string_view key) {
    const auto v = p::str(args, key);
    if (!v)
        return std::nullopt;
    return helpers::clean_control_text(*v, helpers::CONTROL_TEXT_CHARS);
}

std::optional<std::vector<scribola_doc::control::ListItem>> list_items(const jsonkit::Value& args) {
    const auto* items = args.is_object() ? args.get("items") : nullptr;
    if (!items || !items->as_array())
        return std::nullopt;
    std::vector<scribola_doc::control::ListItem> out;
    for (auto& [display, value] : helpers::list_entries(*items))
        out.push_back({std::move(display), std::move(value)});
    return out;
}

// Looks only at the first ten characters after trimming and ignores the rest, so a stored
// "2024-02-29T00:00:00Z" parses as well. 2023-02-29 is refused, as that month has 28 days.
std::optional<std::tuple<std::int64_t, unsigned, unsigned>> parse_date(std::string_view text) {
    const std::string_view t = tx::trim_white_space(text);
    auto digits = [&](std::size_t from, std::size_t n) -> std::optional<unsigned> {
        unsigned v = 0;
        for (std::size_t i = from; i < from + n; ++i) {
            // Checking the index for each digit lets the three reads below run before the length
            // is known.
            if (i >= t.size() || t[i] < '0' || t[i] > '9')
                return std::nullopt;
            v = v * 10 + static_cast<unsigned>(t[i] - '0');
        }
        return v;
    };
    const auto y = digits(0, 4), m = digits(5, 2), d = digits(8, 2);
    if (!y || !m || !d || t.size() < 10 || t[4] != '-' || t[7] != '-')
        return std::nullopt;
    // The month is tested before days_in_month is called, so that function gets only 1 to 12.
    if (*y == 0 || *m < 1 || *m > 12 || *d < 1 || *d > core_base::time::days_in_month(*y, *m))
        return std::nullopt;
    return std::make_tuple(static_cast<std::int64_t>(*y), *m, *d);
}

std::string format_date_value(std::string_view picture, std::int64_t year, unsigned month, unsigned day) {
    // The day number is worked out only for a date that exists, and otherwise 0 is passed. The
    // range tests come before the calendar call for the same reason.
    const bool real = month <= 12 && day <= 31 && month >= 1 && day >= 1 && day <= core_base::time::days_in_month(year, month);
    return insert::format_date_parts(picture, year, month, day, insert::TimeOfDay{},
                                     real ? core_base::time::days_from_civil(year, month, day) : 0);
}

// Makes the control, fills it from the arguments and then takes one of three ways: markers round
// whole paragraphs, markers round the selected text, or a new control with its own text in place
// of the selection. The control is copied into its start marker, so all its fields must be set
// before that marker is inserted.
CmdResult insert(Session& s, const jsonkit::Value& args, ControlKind kind) {
    ContentControl c = scribola_doc::control::new_control(kind);
    c.id = next_id(s.document);
    if (auto t = text_arg(args, "title"))
        c.title = *t;
    if (auto t = text_arg(args, "tag"))
        c.tag = *t;
    if (auto* combo = std::get_if<K::ComboBox>(&c.kind.v)) {
        if (auto items = list_items(args))
            combo->items = *items;
    } else if (auto* drop = std::get_if<K::DropDown>(&c.kind.v)) {
        if (auto items = list_items(args))
            drop->items = *items;
    } else if (auto* box = std::get_if<K::CheckBox>(&c.kind.v)) {
        if (auto v = p::boolean(args, "checked"))
            box->checked = *v;
    } else if (auto* date = std::get_if<K::Date>(&c.kind.v)) {
        if (auto f = text_arg(args, "format"); f && !tx::trim_white_space(*f).empty())
            date->format = *f;
    }
    // Ordered, so start comes first even when the selection was made backwards.
    const auto [start, end] = s.selection.ordered();
    const Paragraph* sp = s.document.para_at(start);
    const Paragraph* ep = s.document.para_at(end);
    if (start.story != end.story || !sp || !ep)
        return core_base::err(CmdError::failed("no paragraph at the selection"));
    // A new control may not start inside one whose contents are locked.
    if (auto inner = s.document.control_at(start); inner && !inner->control.editable())
        return core_base::err(locked(s, "The contents of this content control can't be edited."));
    const bool rich = std::holds_alternative<K::RichText>(c.kind.v);
    const bool gallery = std::holds_alternative<K::Gallery>(c.kind.v);
    const bool repeating = std::holds_alternative<K::RepeatingSection>(c.kind.v);
    // True when the selection covers exactly the full text of one paragraph that is not empty.
    const bool whole = start.path == end.path && start.off == 0 && end.off == sp->text.size() && !sp->text.empty();
    // Galleries and repeating sections are always block level. Rich text is so only when the
    // selection spans paragraphs or covers a whole one; for a few words or a bare caret it stays
    // inline.
    const bool block = (rich || gallery || repeating) && (gallery || repeating || start.path != end.path || whole);
    // Only rich text, plain text and pictures keep a selection as their content. Check boxes,
    // lists and dates bring their own text and replace it.
    const bool wrap = !block &&
                      (rich || std::holds_alternative<K::Text>(c.kind.v) || std::holds_alternative<K::Picture>(c.kind.v)) &&
                      start.path == end.path && start != end;
    const auto& styles = *s.document.styles;
    if (block) {
        c.block = true;
        Pos first{start.story, start.path, 0};
        scribola_doc::Path last_path = start.path;
        // The last paragraph counts only if it is a sibling of the first: paths of equal length
        // that differ at most in the last index, such as 2,0,1 and 2,0,4. Otherwise the control
        // covers the first paragraph alone.
        if (start.path != end.path && start.path.size() == end.path.size() &&
            std::equal(start.path.ix.begin(), start.path.ix.end() - 1, end.path.ix.begin()))
            last_path = end.path;
        const auto start_props = without_placeholder_style(styles, first_char_props(*sp));
        std::optional<ContentControl> item;
        // A repeating section starts with one item in it, so the markers nest as section start,
        // item start, content, item end, section end.
        if (repeating) {
            item = scribola_doc::control::new_control(ControlKind{K::RepeatingSectionItem{}});
            item->block = true;
            item->id = *c.id + 1;
        }
        const bool one_empty = last_path == start.path && sp->text.empty();
        // The prompt is for a single empty paragraph only; text already there becomes the content.
        // It is inserted before the markers, which then go round it.
        if (one_empty && !c.placeholder_text.empty()) {
            c.showing_placeholder = true;
            SEVO_TRY(auto para, s.document.para_mut(start.story, start.path));
            SEVO_CHECK(para->insert_text(0, c.placeholder_text, placeholder_props(s, start_props)));
        }
        // Read after the prompt may have gone in, so that the length below includes it.
        const Paragraph* lp = s.document.para_at(Pos{start.story, last_path, 0});
        // The end markers take the formatting of the last character. Without text the first run's
        // is used if there is one, and otherwise the paragraph mark's.
        scribola_doc::CharProps end_props = lp->mark;
        if (!lp->text.empty())
            end_props = props_holding(*lp, lp->text.size() - 1);
        else if (!lp->runs.empty())
            end_props = lp->runs.front().props;
        Pos last_end{start.story, last_path, lp->text.size()};
        if (item) {
            // End markers go in before start markers, so that offset 0 is still right for the
            // start. The item's end comes first and the section's follows behind it: with a text
            // of length 5 they land at 5 and 8.
            SEVO_TRY(last_end, s.document.insert_object(last_end, InlineObject(InlineObject::ControlEnd{}), end_props));
        }
        SEVO_CHECK(s.document.insert_object(last_end, InlineObject(InlineObject::ControlEnd{}), end_props));
        SEVO_TRY(Pos caret, s.document.insert_object(first, InlineObject(InlineObject::ControlStart{c}), start_props));
        if (item) {
            // The position returned lies just behind the section's start marker, so the item opens
            // inside the section and the caret ends up within both.
            SEVO_TRY(caret, s.document.insert_object(caret, InlineObject(InlineObject::ControlStart{*item}), start_props));
        }
        s.selection = session::Selection::caret(caret);
        s.goal_x.reset();
        return sel_result(s);
    }
    // The markers take the formatting of the first character they hold (the
    // paragraph mark's at the end of the text), not of the one before them.
    const auto props = without_placeholder_style(styles, props_holding(*sp, start.off));
    if (wrap) {
        // The end marker goes in first, because a start marker in the same paragraph would push
        // the end offset on by 3.
        SEVO_CHECK(s.document.insert_object(end, InlineObject(InlineObject::ControlEnd{}), props));
        SEVO_CHECK(s.document.insert_object(start, InlineObject(InlineObject::ControlStart{c}), props));
        // Moves both ends past the new start marker so the same text stays selected: 4 to 9
        // becomes 7 to 12.
        s.selection = session::Selection{Pos{start.story, start.path, start.off + 3}, Pos{end.story, end.path, end.off + 3}};
        return sel_result(s);
    }
    // From here the control takes the place of the selection. props was read above, while the
    // first selected character was still there.
    SEVO_TRY(const auto del, cmd::delete_selection(s));
    const Pos q = s.document.typing_pos(del.pos);
    std::string text;
    scribola_doc::CharProps text_props = props;
    if (auto* box = std::get_if<K::CheckBox>(&c.kind.v)) {
        text = tx::utf8_encode(box->checked ? box->checked_char : box->unchecked_char);
    } else if (auto* date = std::get_if<K::Date>(&c.kind.v); date && p::str(args, "date")) {
        const auto parsed = parse_date(*p::str(args, "date"));
        if (!parsed)
            return core_base::err(CmdError::bad_params("date: YYYY-MM-DD"));
        const auto [y, m, d] = *parsed;
        char buf[40];
        std::snprintf(buf, sizeof buf, "%04lld-%02u-%02uT00:00:00Z", static_cast<long long>(y), m, d);
        date->full_date = buf;
        text = format_date_value(date->format, y, m, d);
    } else {
        // All other kinds open with their prompt, as does a date picker given no "date".
        c.showing_placeholder = true;
        text = c.placeholder_text;
        text_props = placeholder_props(s, props);
    }
    // Start marker, text and end marker are laid down in turn, each at the position the step
    // before it returned.
    SEVO_TRY(const Pos inside, s.document.insert_object(q, InlineObject(InlineObject::ControlStart{c}), props));
    SEVO_TRY(const Pos after_text, s.document.insert_text(inside, text, text_props));
    SEVO_CHECK(s.document.insert_object(after_text, InlineObject(InlineObject::ControlEnd{}), props));
    // The caret stands before the prompt, where prepare_edit finds it and selects the whole prompt
    // for the first typed text to replace.
    s.selection = session::Selection::caret(inside);
    s.goal_x.reset();
    return sel_result(s);
}

CmdResult rich_text(Session& s, const jsonkit::Value& a) { return insert(s, a, ControlKind{K::RichText{}}); }
CmdResult plain_text(Session& s, const jsonkit::Value& a) { return insert(s, a, ControlKind{K::Text{}}); }
CmdResult picture(Session& s, const jsonkit::Value& a) { return insert(s, a, ControlKind{K::Picture{}}); }
CmdResult building_block(Session& s, const jsonkit::Value& a) {
    return insert(s, a, ControlKind{K::Gallery{true, "Quick Parts", "General", false}});
}
CmdResult check_box(Session& s, const jsonkit::Value& a) { return insert(s, a, ControlKind{K::CheckBox{}}); }
CmdResult combo_box(Session& s, const jsonkit::Value& a) { return insert(s, a, ControlKind{K::ComboBox{}}); }
CmdResult drop_down(Session& s, const jsonkit::Value& a) { return insert(s, a, ControlKind{K::DropDown{}}); }
// The empty first field means no date is chosen yet. The "M/d/yyyy" format applies unless the
// arguments give another.
CmdResult date_picker(Session& s, const jsonkit::Value& a) {
    return insert(s, a, ControlKind{K::Date{"", "M/d/yyyy", "en-US", "gregorian", "dateTime"}});
}
CmdResult repeating_section(Session& s, const jsonkit::Value& a) {
    return insert(s, a, ControlKind{K::RepeatingSection{}});
}

} // namespace scribola_engine::cmd::controls
