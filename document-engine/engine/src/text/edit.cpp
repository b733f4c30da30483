/*
 * Inserts, splits, joins and deletes text for a session, recording the changes as revisions when
 * change tracking is on. insert_text clears the selection through delete_selection, then
 * alternates between inserting segments and calling new_paragraph at separators, carrying forward
 * one position that becomes the caret. Tracked deletion runs through delete_para_range, which
 * marks text as deleted but really removes the author's own insertions. Marks on runs and
 * paragraphs hold indexes into the document's revision table; new_revision_at only appends to it,
 * so earlier indexes stay valid.
 */
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "core_base/text.hpp"
#include "scribola_doc/boundaries.hpp"
#include "scribola_doc/resolve.hpp"
#include "scribola_engine/edit.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_engine/speech.hpp"

namespace scribola_engine {

using scribola_doc::Block;
using scribola_doc::InlineObject;
using scribola_doc::Paragraph;
using scribola_doc::Path;
using scribola_doc::Pos;
using scribola_doc::Revision;
using scribola_doc::StoryRef;
using scribola_doc::props::CharProps;

namespace cmd {

bool is_letter(char32_t c) {
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    // U+00AA is the first alphabetic character above ASCII, so the comparison spares the ICU
    // lookup for 0x80 to 0xA9.
    return c >= 0xAA && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

namespace {

// Decodes the character starting at i; ill-formed bytes read as U+FFFD.
char32_t decode_at(std::string_view t, std::size_t& i) {
    UChar32 c;
    int32_t k = static_cast<int32_t>(i);
    // Needs i < t.size(). U8_NEXT moves on by at least one byte even on ill-formed input, so loops
    // stepping with decode_at end.
    U8_NEXT(reinterpret_cast<const uint8_t*>(t.data()), k, static_cast<int32_t>(t.size()), c);
    i = static_cast<std::size_t>(k);
    return c < 0 ? 0xFFFD : static_cast<char32_t>(c);
}

// Decodes the character ending at i and moves i back to its start. i must be above 0, because
// U8_PREV reads the byte before it unchecked; word_span tests that before both calls.
char32_t decode_before(std::string_view t, std::size_t& i) {
    UChar32 c;
    int32_t k = static_cast<int32_t>(i);
    U8_PREV(reinterpret_cast<const uint8_t*>(t.data()), 0, k, c);
    i = static_cast<std::size_t>(k);
    return c < 0 ? 0xFFFD : static_cast<char32_t>(c);
}

// Counts the typographic apostrophe U+2019 and the hyphen as part of a word, so a contraction or a
// hyphenated compound is one span.
bool speech_word_char(char32_t c) {
    return scribola_doc::bidi::is_word_char(c) || c == 0x2019 || c == '-';
}

} // namespace

} // namespace cmd

namespace speech {

// Returns the byte range of the word whose characters end at or run through off, or nothing when
// the character just before off is not part of a word. It grows both ways from off: in "ab-cd"
// with off 2 the span is 0 to 5.
std::optional<std::pair<std::size_t, std::size_t>> word_span(std::string_view text,
                                                             std::size_t off) {
    if (off == 0 || !core_base::text::utf8_boundary(text, off))
        return std::nullopt;
    std::size_t i = off;
    if (!cmd::speech_word_char(cmd::decode_before(text, i)))
        return std::nullopt;
    std::size_t start = off;
    while (start > 0) {
        std::size_t j = start;
        if (!cmd::speech_word_char(cmd::decode_before(text, j)))
            break;
        start = j;
    }
    std::size_t end = off;
    while (end < text.size()) {
        std::size_t j = end;
        if (!cmd::speech_word_char(cmd::decode_at(text, j)))
            break;
        end = j;
    }
    bool has_alnum = false;
    // Only the part before off has to hold a letter or digit. In "-a" with off 1 just the hyphen
    // is examined, so no word is reported although a letter follows.
    for (std::size_t k = start; k < off && !has_alnum;)
        has_alnum = scribola_doc::bidi::is_alnum(cmd::decode_at(text, k));
    if (!has_alnum)
        return std::nullopt;
    return std::pair(start, end);
}

} // namespace speech

namespace cmd {

namespace {

using session::Session;

const Paragraph* para_at_path(const scribola_doc::Document& d, StoryRef s, const Path& p) {
    const Block* b = d.block(s, p);
    return b ? b->para() : nullptr;
}

// True when the mark names an insertion by the session's current author. The index is checked
// against the table size before it is used to read the revision.
bool own_insertion(const Session& s, const CharProps& c) {
    return c.ins && *c.ins < s.document.revisions->size() &&
           (*s.document.revisions)[*c.ins].author == s.author();
}

// Whether the paragraph text so far holds a letter.
bool holds_letter(std::string_view text) {
    for (std::size_t i = 0; i < text.size();)
        if (is_letter(decode_at(text, i)))
            return true;
    return false;
}

// Automatic direction: neither the paragraph, the defaults nor its style chain set bidi.
bool direction_open(const scribola_doc::Document& d, const Paragraph& p) {
    // A paragraph that already holds a letter has its direction settled, so later typing does not
    // flip it. The style chain is walked last, after the cheaper tests.
    if (p.props.bidi || holds_letter(p.text) || d.styles->default_para.bidi)
        return false;
    for (const auto* st : d.styles->chain(p.props.style.value_or("Normal")))
        if (st->para.bidi)
            return false;
    return true;
}

// Breaks are dropped when typing into a single-line text, check box or drop-down control.
bool breaks_honoured(const Session& s, bool typed) {
    if (!typed)
        return true;
    auto c = s.document.control_at(s.selection.focus);
    if (!c)
        return true;
    const auto& k = c->control.kind.v;
    if (const auto* t = std::get_if<scribola_doc::ControlKind::Text>(&k))
        return t->multi_line;
    return !std::holds_alternative<scribola_doc::ControlKind::CheckBox>(k) &&
           !std::holds_alternative<scribola_doc::ControlKind::DropDown>(k);
}

} // namespace

core_base::Result<InsertOutcome, CmdError> insert_text(Session& s, std::string_view text,
                                                       bool typed) {
    // Read before the selection is deleted, while the session still stands on the text being
    // replaced.
    CharProps props = s.typing_props();
    if (s.selection.collapsed()) {
        const Pos p = s.document.past_field_ends(s.selection.focus);
        s.selection = session::Selection::caret(p);
    }
    SEVO_TRY(auto handed, s.services.prepare_edit(s));
    const bool took_formatting = handed.has_value();
    // Properties handed over by prepare_edit replace the typing properties entirely.
    if (handed)
        props = *handed;
    if (!typed)
        if (props.rare->sym_font)
            props.rare.mut().sym_font.reset();
    // Must come before the caret is read into `at` below, since deleting moves the caret to the
    // start of the range.
    SEVO_TRY(auto del, delete_selection(s));
    if (props.rare->fmt_change)
        props.rare.mut().fmt_change.reset();
    // The new text must not inherit revision marks from its surroundings: typed next to deleted
    // text, it would otherwise count as deleted itself.
    props.rtl.reset();
    props.del.reset();
    props.ins.reset();
    // Empty text merely deletes the selection, so no insertion revision is created for it.
    if (s.track_changes() && !text.empty())
        props.ins = new_revision(s, Revision::Kind::Insert);

    // Asked only when there is a break to honour: finding the control around
    // the caret is not free on a long document.
    const bool has_break = text.find('\r') != std::string_view::npos ||
                           text.find("\xE2\x80\xA9") != std::string_view::npos;
    const bool honour = has_break && breaks_honoured(s, typed);
    bool changed = del.changed;
    Pos at = s.selection.focus;
    std::size_t seg_start = 0;
    bool first = true;
    // The <= lets a trailing separator yield one last empty segment. "a\r" gives "a" and then ""
    // at seg_start 2, which still opens a new paragraph; the loop ends once a segment has no
    // separator after it.
    while (seg_start <= text.size()) {
        // The next separator: U+2029 (3 bytes) or U+000D.
        std::size_t cut = text.size(), sep_len = 0;
        for (std::size_t i = seg_start; i < text.size(); ++i) {
            if (text[i] == '\r') {
                cut = i, sep_len = 1;
                break;
            }
            if (text.compare(i, 3, "\xE2\x80\xA9") == 0) {
                cut = i, sep_len = 3;
                break;
            }
        }
        std::string_view seg = text.substr(seg_start, cut - seg_start);
        // A break is applied just before the segment that follows it. When breaks are not honoured
        // the separator simply vanishes, so "a\rb" goes in as "ab".
        if (!first && honour) {
            SEVO_TRY(auto next, new_paragraph(s, at, typed));
            at = next;
            changed = true;
        }
        first = false;
        if (!seg.empty()) {
            std::string copy(seg);
            for (char& c : copy)
                if (c == '\v')
                    c = '\n';
            const Paragraph* before = s.document.para_at(at);
            // Has to be decided before the insertion, because afterwards the paragraph may hold a
            // letter and direction_open would answer no.
            const bool auto_dir = before && direction_open(s.document, *before);
            SEVO_TRY(auto after, s.document.insert_text(at, copy, props));
            at = after;
            changed = true;
            if (auto_dir) {
                auto p = s.document.para_mut(at.story, at.path);
                if (p && scribola_doc::bidi::first_strong_is_rtl(p.value()->text)) {
                    p.value()->props.bidi = true;
                    p.value()->touch();
                }
            }
        }
        if (sep_len == 0)
            break;
        seg_start = cut + sep_len;
    }
    s.selection = session::Selection::caret(at);
    s.goal_x.reset();
    // The second flag is also true when only formatting was taken from prepare_edit and the
    // document text stayed as it was.
    return InsertOutcome{changed, changed || took_formatting};
}

// Takes a paragraph out of its list and clears its direct indents. Outside "ListParagraph" an
// explicit NumRef{0, 0} is stored rather than nothing, so numbering coming from the paragraph's
// style is overridden too; new_paragraph reads num 0 as no list.
Paragraph& leave_list(Paragraph& p) {
    if (p.props.style == "ListParagraph") {
        p.props.style.reset();
        p.props.numbering.reset();
    } else {
        p.props.numbering = scribola_doc::props::NumRef{0, 0};
    }
    p.props.indent_left.reset();
    p.props.indent_first.reset();
    p.props.indent_left_chars.reset();
    p.props.indent_first_chars.reset();
    p.touch();
    return p;
}

// Splits the paragraph at `at` and returns the start of the second half. Typing a break in an
// empty list item splits nothing: it steps one level out and returns `at`. An empty item at level
// 2 goes to 1, then 0, and the third break leaves the list.
core_base::Result<Pos, CmdError> new_paragraph(Session& s, const Pos& at, bool typed) {
    auto pm = s.document.para_mut(at.story, at.path);
    if (!pm)
        return core_base::err(CmdError::failed("no paragraph at caret"));
    Paragraph& p = *pm.value();
    std::optional<scribola_doc::props::NumRef> list = p.props.numbering;
    if (!list)
        list = s.document.styles->resolve_para_in(p.props).numbering;
    if (typed && p.text.empty() && list && list->num != 0) {
        if (list->level > 0) {
            p.props.numbering =
                scribola_doc::props::NumRef{list->num, static_cast<std::uint8_t>(list->level - 1)};
            p.touch();
        } else {
            leave_list(p);
        }
        return at;
    }
    // The marks, style and end test are copied before the split, while p still describes the whole
    // paragraph.
    const auto mark_ins = p.mark.ins;
    const auto mark_del = p.mark.del;
    const bool at_end = at.off >= p.text.size();
    const std::optional<std::string> style = p.props.style;
    SEVO_TRY(auto split, s.document.split_paragraph(at));
    const Pos next = split;
    // At the end of a paragraph, the new one takes the style that its style names as next, without
    // the numbering or mark formatting copied over. In mid-text both halves keep the same style.
    if (at_end && style) {
        const scribola_doc::Style* st = s.document.styles->get(*style);
        if (st && st->next && *st->next != *style) {
            auto np = s.document.para_mut(next.story, next.path);
            if (np) {
                np.value()->props.style = *st->next;
                np.value()->props.numbering.reset();
                np.value()->mark = CharProps{};
                np.value()->touch();
            }
        }
    }
    // The paragraph end that is new belongs to the first half, so that one is marked inserted. The
    // earlier end now closes the second half and gets its old marks back; this must follow the
    // style step above, which blanks the mark.
    if (s.track_changes()) {
        const std::uint32_t r = new_revision(s, Revision::Kind::Insert);
        if (auto first = s.document.para_mut(at.story, at.path)) {
            first.value()->mark.ins = r;
            first.value()->touch();
        }
        if (auto second = s.document.para_mut(next.story, next.path)) {
            second.value()->mark.ins = mark_ins;
            second.value()->mark.del = mark_del;
            second.value()->touch();
        }
    }
    return next;
}

namespace {

// The range inside the i-th of n paragraphs of start..end.
std::pair<std::size_t, std::size_t> range_in(const Paragraph& p, std::size_t i, std::size_t n,
                                             const Pos& start, const Pos& end) {
    // The first paragraph is cut at start.off, the last at end.off, and those between are whole.
    // Offsets are clamped to the text, and the end is never below the beginning.
    const std::size_t from = i == 0 ? std::min(start.off, p.text.size()) : 0;
    const std::size_t to = i + 1 == n ? std::min(end.off, p.text.size()) : p.text.size();
    return {from, std::max(from, to)};
}

} // namespace

// Tells whether a tracked deletion would still find something to mark, so that delete_selection
// creates no revision for a range already deleted.
bool has_untracked_content(const Session& s, const Pos& start, const Pos& end) {
    const auto paths = s.document.paths_between(start, end);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const Paragraph* p = para_at_path(s.document, start.story, paths[i]);
        if (!p)
            continue;
        auto [from, to] = range_in(*p, i, paths.size(), start, end);
        std::size_t rs = 0;
        for (const auto& r : p->runs) {
            const std::size_t re = rs + r.len;
            if (rs < to && re > from && !r.props.del)
                return true;
            rs = re;
        }
        // The end of a paragraph counts only if the range goes past it and a sibling paragraph
        // follows to join with.
        if (i + 1 < paths.size() &&
            para_at_path(s.document, start.story, paths[i].with_last(paths[i].last() + 1)) &&
            !p->mark.del)
            return true;
    }
    return false;
}

core_base::Result<DeleteOutcome, CmdError> delete_para_range(Session& s, const Pos& start,
                                                             const Pos& end, std::uint32_t rev) {
    const auto paths = s.document.paths_between(start, end);
    bool changed = false;
    // Goes backwards because join_next_para removes the following paragraph, which would shift the
    // paths of those still to come.
    for (std::size_t i = paths.size(); i-- > 0;) {
        const Path& path = paths[i];
        const Paragraph* p = para_at_path(s.document, start.story, path);
        if (!p)
            continue;
        auto [from, to] = range_in(*p, i, paths.size(), start, end);
        struct Piece {
            std::size_t a, b;
            bool own;
        };
        std::vector<Piece> pieces;
        std::size_t rs = 0;
        for (const auto& r : p->runs) {
            const std::size_t re = rs + r.len;
            // Keeps the part of the run inside the range. Runs of 0-3 (own insertion) and 3-6 with
            // a range of 1-5 give the pieces 1-3, to be removed, and 3-5, to be marked.
            if (rs < to && re > from && !r.props.del)
                pieces.push_back({std::max(rs, from), std::min(re, to), own_insertion(s, r.props)});
            rs = re;
        }
        if (!pieces.empty()) {
            SEVO_TRY(auto pm, s.document.para_mut(start.story, path));
            // Last piece first: delete_ shortens the text, which would invalidate the offsets of
            // later pieces.
            for (std::size_t k = pieces.size(); k-- > 0;) {
                const Piece& pc = pieces[k];
                SEVO_CHECK(pc.own ? pm->delete_(pc.a, pc.b)
                           : pm->format(pc.a, pc.b, [rev](CharProps& c) { c.del = rev; }));
                changed = true;
            }
        }
        if (i + 1 < paths.size() &&
            para_at_path(s.document, start.story, path.with_last(path.last() + 1))) {
            // Looked up again, since the paragraph may have been edited through para_mut since p
            // was fetched.
            const Paragraph* q = para_at_path(s.document, start.story, path);
            if (q->mark.del)
                continue;
            if (own_insertion(s, q->mark)) {
                SEVO_TRY(auto joined, join_next_para(s, start.story, path));
                changed = changed || joined;
            } else {
                SEVO_TRY(auto pm, s.document.para_mut(start.story, path));
                pm->mark.del = rev;
                pm->touch();
                changed = true;
            }
        }
    }
    return DeleteOutcome{start, changed};
}

core_base::Result<DeleteOutcome, CmdError> delete_selection(Session& s) {
    auto [start, end] = s.selection.ordered();
    if (start == end)
        return DeleteOutcome{start, false};
    // Asked before anything changes, so a refusal leaves both document and selection untouched.
    SEVO_CHECK(s.services.check_delete(s, start, end));
    DeleteOutcome out{start, false};
    if (!s.track_changes()) {
        SEVO_TRY(auto r, s.document.delete_range(start, end));
        out = {r, true};
    } else if (has_untracked_content(s, start, end)) {
        const std::uint32_t rev = new_revision(s, Revision::Kind::Delete);
        SEVO_TRY(auto d, delete_para_range(s, start, end, rev));
        out = d;
    }
    // The selection collapses even if all of it was already marked deleted and nothing changed.
    s.selection = session::Selection::caret(out.pos);
    return out;
}

// Merges the paragraph after `path` into it; false means there is no such pair. The end that
// survives is the second paragraph's, so its marks are saved before the deletion and put on the
// merged paragraph.
core_base::Result<bool, CmdError> join_next_para(Session& s, StoryRef story, const Path& path) {
    const Path next = path.with_last(path.last() + 1);
    const Paragraph* second = para_at_path(s.document, story, next);
    const Paragraph* first = para_at_path(s.document, story, path);
    if (!second || !first)
        return false;
    const auto ins = second->mark.ins;
    const auto del = second->mark.del;
    SEVO_CHECK(s.document.delete_range(Pos{story, path, first->text.size()}, Pos{story, next, 0}));
    SEVO_TRY(auto pm, s.document.para_mut(story, path));
    pm->mark.ins = ins;
    pm->mark.del = del;
    pm->touch();
    return true;
}

// Removes the paragraph only if it is empty, carries no section and is followed by a sibling
// paragraph; otherwise returns false and changes nothing.
core_base::Result<bool, CmdError> remove_empty_para(Session& s, StoryRef story, const Path& path) {
    const Paragraph* p = para_at_path(s.document, story, path);
    if (!p || !p->text.empty() || p->section)
        return false;
    if (!para_at_path(s.document, story, path.with_last(path.last() + 1)))
        return false;
    SEVO_CHECK(s.document.remove_block(story, path));
    return true;
}

std::vector<Path> selected_paths(const Session& s) {
    // A range of cells that are not one rectangle: the paragraphs of its
    // segments, which are exactly the selected cells' paragraphs. A column
    // block has one segment per line, so a wrapped paragraph would come back
    // once per line: it takes the paragraphs of the plain selection instead.
    const auto* segments = s.column_segments();
    if (s.cell_range() && segments) {
        std::vector<Path> out;
        out.reserve(segments->size());
        for (const auto& seg : *segments)
            out.push_back(seg.first.path);
        return out;
    }
    auto [a, b] = s.selection.ordered();
    return s.document.para_paths_in(a, b);
}

// ---- revisions ----

std::uint32_t new_revision_at(Session& s, Revision::Kind kind, std::uint64_t secs) {
    const std::string date = iso_from_unix_secs(secs);
    const auto& revs = *s.document.revisions;
    // The revision of a pending tracked cut is never shared with new changes.
    const bool has_cut = s.pending_move.has_value();
    const std::uint32_t cut = has_cut ? s.pending_move->revision : 0;
    for (std::size_t i = revs.size(); i-- > 0;) {
        const Revision& r = revs[i];
        if (r.kind == kind && r.author == s.author() && r.date == date && !r.move_name &&
            !(has_cut && cut == i))
            return static_cast<std::uint32_t>(i);
    }
    auto& changed = s.document.revisions.mut();
    changed.push_back(Revision{kind, s.author(), date, std::nullopt});
    return static_cast<std::uint32_t>(changed.size() - 1);
}

std::uint32_t new_revision(Session& s, Revision::Kind kind) {
    return new_revision_at(s, kind, now_secs());
}

} // namespace cmd
} // namespace scribola_engine
