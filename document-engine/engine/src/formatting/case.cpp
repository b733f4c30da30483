// Change Case: the letters of the selection (or of the word at the caret) in
// upper, lower, title, sentence or toggled case, each character keeping its
// formatting; under change tracking the old letters are marked deleted and
// the new ones inserted after them.
#include <algorithm>

#include <unicode/uchar.h>

#include "autocorrect/handlers.hpp"
#include "core_base/case_map.hpp"
#include "scribola_doc/border_style.hpp"
#include "scribola_doc/enclosure.hpp"
#include "core_base/text.hpp"
#include "formatting/case_handlers.hpp"
#include "scribola_engine/controls.hpp"
#include "scribola_engine/edit.hpp"
#include "scribola_engine/format.hpp"
#include "scribola_engine/session.hpp"

namespace scribola_engine::cmd::format {

using core_base::text::Case;
using scribola_doc::Paragraph;
using scribola_doc::Pos;

namespace {

// Follows the Unicode Alphabetic property, so letters of scripts without case count as letters
// here, though is_upper and is_lower are both false for them.
bool is_letter(char32_t c) {
    return (c < 128 && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) ||
           u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}
// Not the opposite of is_lower: digits, caseless letters and title-case letters such as "ǅ" are
// neither.
bool is_upper(char32_t c) {
    if (c < 128)
        return c >= 'A' && c <= 'Z';
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE);
}
bool is_lower(char32_t c) {
    if (c < 128)
        return c >= 'a' && c <= 'z';
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE);
}

} // namespace

std::vector<LiveChar> live_chars(const Session& s, const Paragraph& p, std::size_t from, std::size_t to) {
    std::vector<LiveChar> out;
    std::size_t at = 0;
    for (const auto& run : p.runs) {
        const std::size_t a = at, b = std::min(at + run.len, p.text.size());
        // The offset advances before any run is skipped. Otherwise a deleted run would shift the
        // positions of all characters after it.
        at += run.len;
        if (run.props.del || b <= from || a >= to)
            continue;
        // Style and language are resolved once for the whole run. The run's own language decides
        // the Turkic rule, then the session's default, then none.
        const auto rc = s.document.styles->resolve_char_in(p.props.style, nullptr, run.props);
        const bool turkic = autocorrect::is_turkic(rc.lang.value_or(s.default_language.value_or("")));
        bool own = false;
        // The insertion mark is an index into the revision list. An index out of range leaves the
        // character as not the author's own, so a tracked change marks it instead of replacing it.
        if (run.props.ins && *run.props.ins < s.document.revisions->size())
            own = (*s.document.revisions)[*run.props.ins].author == s.author();
        // `from` must lie on a character boundary, because decoding starts right there.
        for (std::size_t i = std::max(a, from); i < std::min(b, to);) {
            const auto d = core_base::text::utf8_decode(p.text, i);
            // A decode of length zero still moves one byte, so the loop ends.
            const std::size_t len = d.length ? d.length : 1;
            out.push_back(LiveChar{i, len, d.c, turkic, own});
            i += len;
        }
    }
    return out;
}

std::vector<std::string> case_changed_texts(const Session& s, const std::vector<scribola_doc::Path>& paths,
                                            const Pos& start, const Pos& end) {
    std::vector<std::string> out;
    for (const auto& path : paths) {
        const Paragraph* p = s.document.para_at(Pos{start.story, path, 0});
        // A path without a paragraph adds no text, so the result can be shorter than `paths`. A
        // paragraph whose characters are all deleted still adds an empty string.
        if (!p)
            continue;
        const std::size_t from = path == start.path ? start.off : 0;
        const std::size_t to = path == end.path ? end.off : p->text.size();
        std::string text;
        for (const LiveChar& l : live_chars(s, *p, from, to))
            text.append(p->text, l.off, l.len);
        out.push_back(std::move(text));
    }
    return out;
}

std::string lower_char(const std::vector<LiveChar>& chars, std::size_t i) {
    const char32_t c = chars[i].c;
    // Capital sigma is the one letter that needs its neighbours: the last letter of "ΟΔΟΣ" becomes
    // "ς", while a sigma before another letter, or standing alone, takes the general mapping.
    // Neighbours are read from `chars`, so deleted text between two letters does not separate
    // them.
    if (c == 0x03A3) {
        const bool prev_letter = i > 0 && is_letter(chars[i - 1].c);
        const bool next_letter = i + 1 < chars.size() && is_letter(chars[i + 1].c);
        if (prev_letter && !next_letter)
            return "\u03C2";
    }
    return cmd::tools::lowercase_char(c, chars[i].turkic);
}

namespace {

// Returns a string because one character can become several: "ß" gives "SS". With the "tr" rules,
// "i" gives "İ".
std::string upper(char32_t c, bool turkic) {
    std::string out;
    core_base::text::append_case_mapped(out, c, Case::Upper, turkic ? "tr" : "");
    return out;
}

// One replaced span: off and old_end are offsets in the text before the edits, new_len is the
// length of everything that takes its place.
struct Change {
    std::size_t off, old_end, new_len;
};

// Carries an offset of the old text over to the edited text. With the change 3..5 to length 1,
// offset 3 stays, 4 lies inside and becomes 4, the end of the new text, and 8 becomes 7. Shifts of
// several changes add up, so all of them must use old offsets.
Pos map_pos(Pos p, const std::vector<Change>& changes) {
    std::size_t off = p.off;
    std::ptrdiff_t shift = 0;
    for (const Change& c : changes) {
        if (p.off <= c.off)
            continue;
        if (p.off >= c.old_end)
            shift += static_cast<std::ptrdiff_t>(c.new_len) - static_cast<std::ptrdiff_t>(c.old_end - c.off);
        else
            off = c.off + c.new_len; // inside: to the end of its new text
    }
    // The sum is done in signed numbers because a shorter mapping gives a negative shift.
    p.off = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(off) + shift);
    return p;
}

} // namespace

// Works on a selected text box, else the selection, else the word at the caret; with nothing to
// change it returns without error. Each paragraph is mapped in full first and edited afterwards,
// then the selection is carried over to the new offsets.
CmdResult change_case(Session& s, const jsonkit::Value& args) {
    std::optional<format::Range> target = format::text_box_range(s);
    if (!target) {
        auto ordered = s.selection.ordered();
        target = format::Range{ordered.first, ordered.second};
        if (target->first == target->second)
            target = format::selection_or_word(s);
    }
    if (!target || target->first == target->second)
        return sel_result(s);
    // Both ends are kept as offsets in the old text. They stay valid through the loop because each
    // paragraph is read before its own edits.
    const Pos start = target->first, end = target->second;
    // Tested before the first edit, so a refusal leaves the whole range unchanged.
    SEVO_CHECK(controls::check_edit(s, start, end));
    const auto paths = s.document.paths_between(start, end);
    auto part_of = [&](const scribola_doc::Path& path, const Paragraph& p) {
        const std::size_t from = path == start.path ? start.off : 0;
        const std::size_t to = path == end.path ? end.off : p.text.size();
        return std::make_pair(from, to);
    };
    std::string mode;
    if (auto m = p::str(args, "mode")) {
        mode = std::string(*m);
    } else {
        std::string live;
        for (const std::string& text : case_changed_texts(s, paths, start, end)) {
            if (!live.empty())
                live += '\n';
            live += text;
        }
        // Without a mode, the case found in the live text picks the next one, so repeated use
        // cycles: "ab cd" has no capital and becomes "AB CD", which has no small letter and
        // becomes "Ab Cd", which has both and becomes "ab cd".
        bool up = false, low = false;
        for (std::size_t i = 0; i < live.size();) {
            const auto d = core_base::text::utf8_decode(live, i);
            up = up || is_upper(d.c);
            low = low || is_lower(d.c);
            i += d.length ? d.length : 1;
        }
        mode = !up ? "upper" : !low ? "title" : "lower";
    }
    // Anchor and focus are followed separately, so a selection made backwards keeps its direction.
    Pos anchor = s.selection.anchor, focus = s.selection.focus;
    for (const auto& path : paths) {
        const Paragraph* p = s.document.para_at(Pos{start.story, path, 0});
        if (!p)
            continue;
        // Each paragraph's tracked replacements get revisions of their own.
        std::optional<std::uint32_t> del_rev, ins_rev;
        const auto [from, to] = part_of(path, *p);
        const std::vector<LiveChar> chars = live_chars(s, *p, from, to);
        // All mappings are worked out before the text changes, since lower_char needs the original
        // neighbours.
        std::vector<std::string> mapped(chars.size());
        // A piece always starts a word, but starts a sentence only at the paragraph's beginning. A
        // selection from the middle of a paragraph gets its first sentence capital after a ".",
        // "!" or "?" within it.
        bool word_start = true;
        bool sentence_start = from == 0;
        for (std::size_t i = 0; i < chars.size(); ++i) {
            const char32_t c = chars[i].c;
            if (mode == "upper") {
                mapped[i] = upper(c, chars[i].turkic);
            } else if (mode == "lower") {
                mapped[i] = lower_char(chars, i);
            } else if (mode == "toggle") {
                mapped[i] = is_upper(c) ? lower_char(chars, i) : upper(c, chars[i].turkic);
            } else if (mode == "title") {
                // Only a letter uses up the word start, so "(hello" becomes "(Hello". Only white
                // space sets it again, so "well-known" becomes "Well-known".
                if (is_letter(c) && word_start) {
                    mapped[i] = upper(c, chars[i].turkic);
                    word_start = false;
                } else {
                    mapped[i] = lower_char(chars, i);
                }
                if (core_base::text::is_white_space(c))
                    word_start = true;
            } else {
                // Any mode not named above lands here and is treated as sentence case. Spaces and
                // quotes after a full stop leave the start pending until the next letter.
                if (is_letter(c) && sentence_start) {
                    mapped[i] = upper(c, chars[i].turkic);
                    sentence_start = false;
                } else {
                    mapped[i] = lower_char(chars, i);
                }
                if (c == '.' || c == '!' || c == '?')
                    sentence_start = true;
            }
        }
        const bool tracking = s.track_changes();
        std::vector<Change> changes;
        bool any_tracked = false;
        // Looks ahead for at least one change that must be tracked, so a paragraph already in the
        // wanted case creates no revisions.
        for (std::size_t i = 0; i < chars.size(); ++i)
            if (mapped[i] != std::string_view(p->text).substr(chars[i].off, chars[i].len) && tracking &&
                !chars[i].own_insert)
                any_tracked = true;
        if (any_tracked) {
            del_rev = new_revision(s, scribola_doc::Revision::Kind::Delete);
            ins_rev = new_revision(s, scribola_doc::Revision::Kind::Insert);
        }
        // The offsets in `chars` refer to this text; the paragraph's own text changes during the
        // loop, so comparisons use the copy.
        const std::string text_copy = p->text;
        SEVO_TRY(auto pm, s.document.para_mut(start.story, path));
        // Goes from the last character to the first, so an edit that changes the length does not
        // move the characters still to be handled.
        for (std::size_t k = chars.size(); k-- > 0;) {
            const LiveChar& l = chars[k];
            if (mapped[k] == std::string_view(text_copy).substr(l.off, l.len))
                continue;
            // Read before the edit, while the old character is still there and not yet marked
            // deleted, so the new text takes over its formatting.
            scribola_doc::CharProps props = pm->props_at(l.off + l.len);
            // The author's own tracked insertion takes the other branch: its text is simply
            // replaced, and its properties keep the existing insertion mark.
            if (tracking && !l.own_insert) {
                SEVO_CHECK(pm->format(l.off, l.off + l.len,
                                      [&](scribola_doc::CharProps& cp) { cp.del = *del_rev; }));
                // The new text is an insertion only: not deleted, and no
                // formatting change of its own.
                props.ins = *ins_rev;
                props.del.reset();
                if (props.rare->fmt_change)
                    props.rare.mut().fmt_change.reset();
                // For "a" at 4..5 the "A" goes in at 5 and the recorded change is 4..5 to length
                // 2, so a selection end at 5 moves to 6.
                SEVO_TRY(auto done, pm->insert_text(l.off + l.len, mapped[k], props));
                (void)done;
                // The old letter stays, marked deleted, before its new text:
                // the replaced span grows by the new text, so a selection
                // that ended after the letter ends after its new text too.
                changes.push_back(Change{l.off, l.off + l.len, l.len + mapped[k].size()});
            } else {
                SEVO_CHECK(pm->delete_(l.off, l.off + l.len));
                SEVO_TRY(auto done, pm->insert_text(l.off, mapped[k], props));
                (void)done;
                changes.push_back(Change{l.off, l.off + l.len, mapped[k].size()});
            }
        }
        pm->touch();
        std::sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) { return a.off < b.off; });
        // Only an end in this paragraph is moved; edits here don't shift offsets in other
        // paragraphs.
        if (anchor.story == start.story && anchor.path == path)
            anchor = map_pos(anchor, changes);
        if (focus.story == start.story && focus.path == path)
            focus = map_pos(focus, changes);
    }
    s.selection = session::Selection{anchor, focus};
    s.clamp_selection();
    return sel_result(s);
}


// ---- enclosed characters ----

std::optional<EncloseTarget> enclosure_at(const Paragraph& p, const Pos& at, std::size_t off) {
    const auto* obj = p.object_at(off);
    const auto* field = obj ? obj->as<scribola_doc::InlineObject::Field>() : nullptr;
    if (!field)
        return std::nullopt;
    // Other kinds of field fail to parse as an enclosure and are treated as no enclosure.
    auto e = scribola_doc::eq::Enclosure::parse(field->instr);
    if (!e)
        return std::nullopt;
    Pos a = at, b = at;
    a.off = off;
    // The placeholder U+FFFC takes three bytes in UTF-8, so the range covers exactly the field.
    // Its text comes from the parsed instruction, not from the paragraph, which holds only the
    // placeholder.
    b.off = off + 3;
    return EncloseTarget{a, b, e->text, p.props_at(off + 3), e};
}

// Finds the target without changing anything. A caret matches only an existing enclosure next to
// it; a selection is either exactly one enclosure or plain characters that fit into one.
core_base::Result<EncloseTarget, CmdError> enclose_target(const Session& s) {
    const auto [start, end] = s.selection.ordered();
    if (!(start.story == end.story) || start.path != end.path)
        return core_base::err(CmdError::failed("select characters within one paragraph"));
    const Paragraph* p = s.document.para_at(start);
    if (!p)
        return core_base::err(CmdError::failed("no paragraph at the selection"));
    if (start.off == end.off) {
        const std::size_t at = start.off;
        // The enclosure before the caret is tried first, so between two of them the left one is
        // the target. The test for 3 bytes keeps the offset from going below zero.
        if (at >= 3 && p->text.compare(at - 3, 3, "\uFFFC") == 0)
            if (auto t = enclosure_at(*p, start, at - 3))
                return *t;
        if (auto t = enclosure_at(*p, start, at))
            return *t;
        return core_base::err(CmdError::failed("select the characters to enclose"));
    }
    // Both ends must lie on character boundaries, or the cut below would split a character.
    if (!core_base::text::utf8_boundary(p->text, start.off) || !core_base::text::utf8_boundary(p->text, end.off))
        return core_base::err(CmdError::failed("bad selection"));
    const std::string text = p->text.substr(start.off, end.off - start.off);
    if (text == "\uFFFC")
        if (auto t = enclosure_at(*p, start, start.off))
            return *t;
    if (!scribola_doc::eq::fits_enclosure(text))
        return core_base::err(
            CmdError::failed("select one full-width character or up to two half-width characters"));
    const auto first = core_base::text::utf8_decode(text, 0);
    // With mixed formatting the first character decides: the properties are read at the offset
    // where it ends.
    return EncloseTarget{start, end, text, p->props_at(start.off + first.length), std::nullopt};
}

// Checks all arguments before it touches the selection or the text. It then removes the target and
// puts either a new enclosure field or, for a null shape, the plain characters in its place.
CmdResult enclose(Session& s, const jsonkit::Value& args) {
    // A missing "shape" and an explicit null differ: the first is an error, the second asks for
    // removal.
    const jsonkit::Value* shape_arg = args.is_object() ? args.get("shape") : nullptr;
    if (!shape_arg)
        return core_base::err(CmdError::bad_params(
            "`shape` is required: circle, square, triangle, diamond, or null to remove"));
    std::optional<scribola_doc::eq::EncloseShape> shape;
    if (!shape_arg->is_null()) {
        const std::string* t = shape_arg->as_string();
        if (t)
            shape = scribola_doc::eq::EncloseShape::parse(*t);
        if (!shape)
            return core_base::err(CmdError::bad_params("shape: circle|square|triangle|diamond|null"));
    }
    std::optional<scribola_doc::eq::EncloseStyle> style;
    if (auto st = p::str(args, "style")) {
        style = scribola_doc::eq::parse_enclose_style(*st);
        if (!style)
            return core_base::err(CmdError::bad_params("style: shrink|enlarge"));
    }
    std::optional<std::string> given;
    // The text is looked at only when a shape is given; on removal the characters come from the
    // existing field.
    if (auto t = p::str(args, "text"); t && shape) {
        if (!scribola_doc::eq::fits_enclosure(*t))
            return core_base::err(
                CmdError::bad_params("text: one full-width character or up to two half-width characters"));
        given = std::string(*t);
    }
    auto found = enclose_target(s);
    EncloseTarget target;
    if (!found) {
        // A missing target is accepted only for a caret with text given: the enclosure is then
        // created at the caret with the typing properties. For a real selection the error is
        // passed on.
        if (!(given && s.selection.collapsed()))
            return core_base::err(found.error());
        target = EncloseTarget{s.selection.focus, s.selection.focus, *given, s.typing_props(), std::nullopt};
    } else {
        target = std::move(found).value();
        // Given text replaces the target's characters, but its range and properties stay.
        if (given)
            target.text = *given;
    }
    if (!shape && !target.existing)
        return core_base::err(CmdError::failed("no enclosed characters at the selection"));
    // delete_selection works on the session's selection, so this is set to the target first. That
    // matters for a caret next to an enclosure, where the target is wider than the selection.
    s.selection = session::Selection{target.start, target.end};
    Pos at = target.start;
    if (target.start != target.end) {
        SEVO_TRY(auto done, cmd::delete_selection(s));
        // The insertion goes where the deletion says it ended, not at the old start.
        at = done.pos;
    }
    Pos after = at;
    if (!shape) {
        auto r = s.document.insert_text(at, target.text, target.props);
        if (!r)
            return core_base::err(CmdError::from(r.error()));
        after = r.value();
    } else {
        scribola_doc::eq::Enclosure e;
        e.text = target.text;
        e.shape = *shape;
        // Without a style, an existing enclosure keeps its own, so changing only the shape does
        // not alter the size rule. A new one defaults to not enlarged.
        const bool enlarge = style ? *style == scribola_doc::eq::EncloseStyle::Enlarge
                                   : (target.existing && target.existing->enlarge);
        e.enlarge = enlarge;
        scribola_doc::InlineObject::Field field;
        field.instr = e.instr();
        // The characters are stored twice, in the instruction and as the field's result, and both
        // are set from the same text.
        field.result = target.text;
        auto r = s.document.insert_object(at, scribola_doc::InlineObject(std::move(field)), target.props);
        if (!r)
            return core_base::err(CmdError::from(r.error()));
        after = r.value();
    }
    // The result is left selected, so the command can be run again on the same characters, for
    // instance to change the shape or remove it.
    s.selection = session::Selection{at, after};
    return sel_result(s);
}


} // namespace scribola_engine::cmd::format
