// Footnotes and endnotes: inserting a note (its own story, with the reference
// mark in the text and again at the start of the note), converting between
// the two kinds, going to the next footnote, listing the notes, and the note
// options of the document and its sections.
#include <algorithm>
#include <cmath>
#include <limits>

#include "core_base/text.hpp"
#include "jsonkit/write.hpp"
#include "page/handlers.hpp"
#include "references/list_handlers.hpp"
#include "scribola_doc/fragment.hpp"
#include "scribola_doc/resolve.hpp"
#include "scribola_engine/edit.hpp"
#include "scribola_engine/json/results.hpp"
#include "scribola_engine/references.hpp"
#include "scribola_engine/session.hpp"

namespace scribola_engine::cmd::notes {

namespace {

namespace tx = core_base::text;
using scribola_doc::InlineObject;
using scribola_doc::para::NoteKind;
using scribola_doc::NumFormat;
using scribola_doc::Paragraph;
using scribola_doc::PartKind;
using scribola_doc::Pos;
using scribola_doc::StoryRef;
using scribola_doc::section::NotePosition;
using scribola_doc::section::NoteProps;
using scribola_doc::section::NoteRestart;

// Going through the JSON writer puts the argument in quotes and escapes what needs it, so a value
// such as a"b stays readable inside the error message.
std::string quoted(std::string_view text) { return jsonkit::to_string(jsonkit::Value(std::string(text))); }

// The C0 controls, DEL and the C1 controls, U+0080 to U+009F.
bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// The custom mark: trimmed, control characters dropped, at most ten characters.
std::string clean_mark(std::string_view raw) {
    // Trimming comes before the control characters are dropped, so a space that stood behind a
    // leading control character stays in the mark.
    const std::string_view t = tx::trim_white_space(raw);
    std::string out;
    std::size_t kept = 0;
    // The limit counts decoded characters, not bytes: ten daggers pass whole although they take
    // thirty bytes. A dropped control character doesn't count towards the ten, but the index still
    // moves past it.
    for (std::size_t i = 0; i < t.size() && kept < 10;) {
        const auto d = tx::utf8_decode(t, i);
        if (!is_control(d.c)) {
            out.append(t.substr(i, d.length));
            ++kept;
        }
        i += d.length;
    }
    return out;
}

// insert_note gives these properties to both copies of the mark, so the one in the text and the
// one in the note share a style.
scribola_doc::CharProps ref_props(NoteKind kind) {
    scribola_doc::CharProps p;
    p.style = std::string(kind == NoteKind::Footnote ? "FootnoteReference" : "EndnoteReference");
    return p;
}

// Story order, then the path step by step (a prefix first), then the offset.
bool pos_before(const Pos& a, const Pos& b) { return a < b; }

// Whatever isn't a footnote reads as an endnote, so the caller has to sort out other part kinds
// first, as list does.
std::string_view kind_name(PartKind k) { return k == PartKind::Footnote ? "footnote" : "endnote"; }

// The options in effect for a section, by the rules for each kind.
jsonkit::Value effective(const scribola_doc::Settings& set, const NoteProps* sec, bool footnote) {
    // For each option the section's own value wins, then the document's, then the default. A null
    // `sec` leaves the last two.
    const NoteProps& doc = footnote ? set.footnote_pr : set.endnote_pr;
    NotePosition pos = sec && sec->pos ? *sec->pos : doc.pos.value_or(footnote ? NotePosition::PageBottom : NotePosition::DocEnd);
    // A position that belongs to the other kind counts as the default: a footnote with SectEnd
    // stored is answered as PageBottom.
    if (footnote && pos != NotePosition::PageBottom && pos != NotePosition::BeneathText)
        pos = NotePosition::PageBottom;
    if (!footnote && pos != NotePosition::SectEnd && pos != NotePosition::DocEnd)
        pos = NotePosition::DocEnd;
    // The document's number format comes from the settings themselves, not from the num_fmt of
    // `doc`, because that is where options() writes it.
    const NumFormat fmt =
        sec && sec->num_fmt ? *sec->num_fmt : (footnote ? set.footnote_format : set.endnote_format);
    // A stored start outside 1 to 32767 is brought into range for the answer, so 0 shows as 1; the
    // stored value isn't changed.
    std::uint32_t start = sec && sec->num_start ? *sec->num_start : doc.num_start.value_or(1);
    start = std::clamp<std::uint32_t>(start, 1, 32767);
    const NoteRestart restart =
        sec && sec->num_restart ? *sec->num_restart : doc.num_restart.value_or(NoteRestart::Continuous);
    return json::note_props_to_value(NoteProps{pos, fmt, start, restart});
}

// A number format by its exact OOXML name.
core_base::Result<std::optional<NumFormat>, CmdError> format_arg(const jsonkit::Value& args, std::string_view key) {
    // A missing key is a success holding an empty optional, which lets options() tell "not given"
    // from a wrong name.
    const auto v = p::str(args, key);
    if (!v)
        return std::optional<NumFormat>();
    // The index of the name becomes the enum value, so the name table must keep the order of
    // NumFormat.
    for (std::size_t i = 0; i < scribola_doc::section::num_format_names.size(); ++i)
        if (scribola_doc::section::num_format_names[i] == *v)
            return std::optional<NumFormat>(static_cast<NumFormat>(i));
    return core_base::err(CmdError::bad_params("unknown number format " + quoted(*v)));
}

} // namespace

// Works from the inside out: the note gets its part and its content first, then the selection is
// replaced by the reference, and last the caret moves into the note.
CmdResult insert_note(Session& s, const jsonkit::Value& args, NoteKind kind) {
    const std::string text(p::str(args, "text").value_or(""));
    const std::string mark = clean_mark(p::str(args, "mark").value_or(""));
    const PartKind part = kind == NoteKind::Footnote ? PartKind::Footnote : PartKind::Endnote;
    // The part starts empty because its id has to be known before the reference, which carries it,
    // can be built.
    SEVO_TRY(const std::uint32_t id, s.document.try_add_part(part, scribola_doc::Blocks{}));
    // One object serves both places, so the mark in the text and the mark in the note agree in
    // kind, id and custom mark.
    const InlineObject ref(InlineObject::NoteRef{kind, id, mark});
    Paragraph para;
    para.props.style = std::string(kind == NoteKind::Footnote ? "FootnoteText" : "EndnoteText");
    SEVO_CHECK(para.insert_object(0, ref, ref_props(kind)));
    // The mark already takes up bytes in the paragraph's text, so the note's words are added at
    // the current end, after a space. With no `text` the paragraph is the mark and that space.
    SEVO_CHECK(para.insert_text(para.text.size(), " " + text, scribola_doc::CharProps()));
    scribola_doc::Blocks blocks;
    blocks.push_back(scribola_doc::para_block(std::move(para)));
    SEVO_CHECK(s.document.set_story(StoryRef::part(id), std::move(blocks)));
    // The reference takes the place of any selected text; del.pos is where the deletion left off.
    SEVO_TRY(const auto del, cmd::delete_selection(s));
    SEVO_CHECK(s.document.insert_object(del.pos, ref, ref_props(kind)));
    // The caret ends up behind the note's text, so typing goes on in the note and not in the body.
    s.selection = session::Selection::caret(s.document.end_of(StoryRef::part(id)));
    jsonkit::Object o;
    o.push("id", static_cast<std::uint64_t>(id));
    return jsonkit::Value(std::move(o));
}

CmdResult footnote(Session& s, const jsonkit::Value& args) { return insert_note(s, args, NoteKind::Footnote); }
CmdResult endnote(Session& s, const jsonkit::Value& args) { return insert_note(s, args, NoteKind::Endnote); }

CmdResult convert(Session& s, const jsonkit::Value& args) {
    const auto to = p::str(args, "to");
    if (!to)
        return core_base::err(CmdError::bad_params("`to` (string) is required"));
    bool f2e = false, e2f = false;
    // Singular and plural are both taken. "swap" sets both flags.
    if (*to == "endnote" || *to == "endnotes")
        f2e = true;
    else if (*to == "footnote" || *to == "footnotes")
        e2f = true;
    else if (*to == "swap")
        f2e = e2f = true;
    else
        return core_base::err(CmdError::bad_params("unknown `to` " + quoted(*to) + "; use endnote, footnote or swap"));
    // Both directions go in one call. Two calls in a row would turn the notes converted by the
    // first one back again.
    const std::size_t n = s.document.convert_notes(f2e, e2f);
    jsonkit::Object o;
    o.push("converted", static_cast<std::uint64_t>(n));
    return jsonkit::Value(std::move(o));
}

CmdResult next_footnote(Session& s, const jsonkit::Value&) {
    std::vector<Pos> refs;
    // The walk covers the body story and gathers references in paragraph order, then by offset,
    // which the search below relies on.
    for (const auto& path : s.document.para_paths(StoryRef::body())) {
        const auto* b = s.document.block(StoryRef::body(), path);
        const Paragraph* p = b ? b->para() : nullptr;
        if (!p)
            continue;
        for (std::size_t off : p->object_offsets())
            if (const auto* o = p->object_at(off); o)
                if (const auto* n = o->as<InlineObject::NoteRef>(); n && n->kind == NoteKind::Footnote)
                    refs.push_back(Pos{StoryRef::body(), path, off});
    }
    // Without any footnote the selection stays where it was, and the command still answers with
    // it.
    if (!refs.empty()) {
        const Pos& focus = s.selection.focus;
        // The comparison is strict because the caret lands right on a reference's offset;
        // otherwise the command would stay there. With references at 5 and 20 in one paragraph, a
        // focus at 5 goes to 20, and a focus at 20 finds none later and wraps round to 5.
        auto it = std::find_if(refs.begin(), refs.end(), [&](const Pos& p) { return pos_before(focus, p); });
        s.selection = session::Selection::caret(it == refs.end() ? refs.front() : *it);
    }
    return sel_result(s);
}

CmdResult list(Session& s, const jsonkit::Value&) {
    jsonkit::Array out;
    // The parts hold other kinds of story too, so those are passed over.
    for (const auto& [id, part] : s.document.parts) {
        if (part.kind != PartKind::Footnote && part.kind != PartKind::Endnote)
            continue;
        std::string text;
        scribola_doc::blocks_text(part.blocks, text, 0, scribola_doc::TextMode::All);
        // One closing line break is taken off; further ones, from empty paragraphs at the end of
        // the note, stay.
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        jsonkit::Object o;
        o.push("id", static_cast<std::uint64_t>(id));
        o.push("kind", std::string(kind_name(part.kind)));
        o.push("text", std::move(text));
        out.push_back(jsonkit::Value(std::move(o)));
    }
    return jsonkit::Value(std::move(out));
}

CmdResult options(Session& s, const jsonkit::Value& args) {
    // The arguments are all read and checked before the first change, so a call that fails on one
    // of them leaves the document as it was. A new option should be parsed up here too.
    SEVO_TRY(const auto foot_fmt, format_arg(args, "footnoteFormat"));
    SEVO_TRY(const auto end_fmt, format_arg(args, "endnoteFormat"));
    bool footnote = true;
    if (const auto k = p::str(args, "kind")) {
        if (*k == "endnote")
            footnote = false;
        else if (*k != "footnote")
            return core_base::err(CmdError::bad_params("unknown `kind` " + quoted(*k) + "; use footnote or endnote"));
    }
    std::optional<NotePosition> pos;
    // Which positions are accepted depends on the kind settled above, so "docEnd" without a `kind`
    // is an error, since the kind is then footnote.
    if (const auto v = p::str(args, "pos")) {
        if (footnote && *v == "pageBottom")
            pos = NotePosition::PageBottom;
        else if (footnote && *v == "beneathText")
            pos = NotePosition::BeneathText;
        else if (!footnote && *v == "sectEnd")
            pos = NotePosition::SectEnd;
        else if (!footnote && *v == "docEnd")
            pos = NotePosition::DocEnd;
        else
            return core_base::err(CmdError::bad_params("`pos` " + quoted(*v) + " doesn't apply here; use " +
                                                       (footnote ? "pageBottom or beneathText" : "sectEnd or docEnd")));
    }
    std::optional<NoteRestart> restart;
    if (const auto v = p::str(args, "numRestart")) {
        if (*v == "continuous")
            restart = NoteRestart::Continuous;
        else if (*v == "eachSect")
            restart = NoteRestart::EachSect;
        else if (*v == "eachPage") {
            // Restarting on each page is a footnote option; for endnotes it is refused rather than
            // stored.
            if (!footnote)
                return core_base::err(CmdError::bad_params("endnotes can't start again on each page"));
            restart = NoteRestart::EachPage;
        } else
            return core_base::err(CmdError::bad_params("unknown `numRestart` " + quoted(*v) +
                                                       "; use continuous, eachSect or eachPage"));
    }
    SEVO_TRY(const auto fmt, format_arg(args, "numFmt"));
    std::optional<std::uint32_t> start;
    // A `numStart` that isn't a number is ignored, unlike the wrong strings above, which give an
    // error.
    if (const auto* v = args.is_object() ? args.get("numStart") : nullptr; v && v->as_number()) {
        const double d = v->as_number()->f64();
        if (std::isfinite(d) && std::fabs(d) <= double(std::numeric_limits<float>::max()))
            start = static_cast<std::uint32_t>(std::clamp(std::trunc(d), 1.0, 32767.0));
    }
    bool section_scope = false;
    if (const auto v = p::str(args, "scope")) {
        if (*v == "section")
            section_scope = true;
        else if (*v != "document")
            return core_base::err(CmdError::bad_params("unknown `scope` " + quoted(*v) + "; use document or section"));
    }
    // Sets just the options that were given. The number format is left to the callers, because the
    // document keeps it in the settings and a section in its own num_fmt.
    auto apply = [&](NoteProps& np) {
        if (pos)
            np.pos = pos;
        if (start)
            np.num_start = start;
        if (restart)
            np.num_restart = restart;
    };
    if (pos || restart || fmt || start) {
        if (!section_scope) {
            auto& set = s.document.settings.mut();
            apply(footnote ? set.footnote_pr : set.endnote_pr);
            if (fmt)
                (footnote ? set.footnote_format : set.endnote_format) = *fmt;
            // The section ends are copied first, since sections() hands out pointers to properties
            // that section_mut is about to change.
            std::vector<std::size_t> ends;
            for (const auto& [last, props] : s.document.sections())
                ends.push_back(last);
            // A section's own value would win over the new document value, so it is cleared for
            // the options given: a section starting at 5 would go on starting at 5 after the
            // document was set to 1.
            for (std::size_t last : ends) {
                auto& np = footnote ? s.document.section_mut(last).footnote_pr : s.document.section_mut(last).endnote_pr;
                if (pos)
                    np.pos.reset();
                if (start)
                    np.num_start.reset();
                if (restart)
                    np.num_restart.reset();
                if (fmt)
                    np.num_fmt.reset();
            }
        } else {
            // The command answers with the note options, not the section.
            (void)page::update_sections(s, [&](scribola_doc::section::SectionProps& sp) {
                NoteProps& np = footnote ? sp.footnote_pr : sp.endnote_pr;
                apply(np);
                if (fmt)
                    np.num_fmt = fmt;
            });
        }
    }
    // These two come after the scoped change, so with document scope `footnoteFormat` wins over a
    // `numFmt` given for footnotes in the same call.
    if (foot_fmt)
        s.document.settings.mut().footnote_format = *foot_fmt;
    if (end_fmt)
        s.document.settings.mut().endnote_format = *end_fmt;
    // Read afresh after the changes, so the answer shows the new state for the section that holds
    // the focus. An index past the list leaves the document's options alone to count.
    const auto secs = s.document.sections();
    const std::size_t k = page::section_index_of_focus(s);
    const scribola_doc::SectionProps* sec = k < secs.size() ? secs[k].second : nullptr;
    const auto& set = *s.document.settings;
    jsonkit::Object o;
    o.push("footnote", effective(set, sec ? &sec->footnote_pr : nullptr, true));
    o.push("endnote", effective(set, sec ? &sec->endnote_pr : nullptr, false));
    o.push("footnoteFormat", std::string(scribola_doc::section::ooxml(set.footnote_format)));
    o.push("endnoteFormat", std::string(scribola_doc::section::ooxml(set.endnote_format)));
    return jsonkit::Value(std::move(o));
}

} // namespace scribola_engine::cmd::notes

namespace scribola_engine::cmd::references {

// The size comes from the run that holds the offset, resolved through the styles; a position
// outside a paragraph gives 10.5.
float font_size_at(const Session& s, const scribola_doc::Pos& pos) {
    const auto* b = s.document.block(pos.story, pos.path);
    const scribola_doc::Paragraph* p = b ? b->para() : nullptr;
    if (!p)
        return 10.5f;
    const scribola_doc::CharProps* props = &p->mark;
    std::size_t end = 0;
    for (const auto& run : p->runs) {
        end += run.len;
        // An offset on the border between two runs belongs to the later one: with runs of 5 and 3
        // bytes, offset 5 takes the second. At 8, the end of the text, no run matches and the
        // paragraph mark's properties stay.
        if (end > pos.off) {
            props = &run.props;
            break;
        }
    }
    const float size = s.document.styles->resolve_char_in(p->props.style, nullptr, *props).size;
    // This test has to come before the clamp, which can't bring a NaN into range.
    if (!std::isfinite(size))
        return 10.5f;
    return std::clamp(size, 1.0f, 1584.0f);
}

} // namespace scribola_engine::cmd::references
