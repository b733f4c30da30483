// The target of direct character formatting and its application: column and
// cell segments first, then a selected text box, then the selection or the
// word at the caret, else the pending typing properties.
#include "scribola_engine/format.hpp"

#include <unicode/uchar.h>

#include "core_base/text.hpp"
#include "scribola_engine/objects.hpp"
#include "scribola_engine/session.hpp"

namespace scribola_engine::cmd::format {

using scribola_doc::Paragraph;
using scribola_doc::Pos;
using scribola_doc::props::CharProps;
using scribola_doc::resolve::ResolvedChar;

namespace {

// Runs are collected a paragraph (or segment) at a time until this many.
constexpr std::size_t RESOLVED_LIMIT = 10'000;

// The code point that ends at `at` (the one before the caret), if any.
std::optional<char32_t> code_point_before(std::string_view text, std::size_t at) {
    // An offset past the text gives no character, the same as the start of the text, so nothing is
    // read out of bounds.
    if (at == 0 || at > text.size())
        return std::nullopt;
    // Steps back over continuation bytes, at most four bytes from `at`, the longest UTF-8
    // sequence. For "aé" and at = 3, i goes from 2 to 1, where é starts.
    std::size_t i = at - 1;
    while (i > 0 && at - i < 4 && core_base::text::utf8_continuation(text[i]))
        --i;
    const auto d = core_base::text::utf8_decode(text, i);
    // The decoded character must end exactly at `at`. If it does not, the bytes are malformed and
    // the replacement character is returned instead of a wrong letter.
    if (i + d.length != at)
        return core_base::text::kReplacement;
    return d.c;
}

std::optional<char32_t> code_point_at(std::string_view text, std::size_t at) {
    if (at >= text.size())
        return std::nullopt;
    return core_base::text::utf8_decode(text, at).c;
}

// A null paragraph is allowed and resolves without a paragraph style, so callers may pass on the
// result of para_at unchecked.
ResolvedChar resolve_in(const Session& s, const Paragraph* p, const CharProps& props) {
    static const std::optional<std::string> no_style;
    return s.document.styles->resolve_char_in(p ? p->props.style : no_style, nullptr, props);
}

// Each pair clamped to the document, kept when both ends lie in one
// paragraph of one story and, unless `allow_empty`, when it holds text;
// start before end.
std::vector<Range> same_paragraph_ranges(const scribola_doc::Document& d, const std::vector<Range>& pairs,
                                         bool allow_empty) {
    std::vector<Range> out;
    for (const auto& [a0, b0] : pairs) {
        // Clamping comes before the tests because it can move an end: two different offsets may
        // become equal and then count as empty.
        Pos a = d.clamp(a0), b = d.clamp(b0);
        if (!(a.story == b.story) || a.path != b.path)
            continue;
        if (a.off == b.off && !allow_empty)
            continue;
        // The ends may come in either order: offsets 7 and 3 become 3 and 7.
        if (b.off < a.off)
            std::swap(a, b);
        out.emplace_back(std::move(a), std::move(b));
    }
    return out;
}

} // namespace

// An ASCII apostrophe belongs to the word, so "don't" is one word, while a hyphen ends it. Outside
// ASCII, letters and numbers of any kind count, such as "²", but the typographic apostrophe U+2019
// is punctuation and does not.
bool is_word_char(char32_t c) {
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '\'';
    const auto uc = static_cast<UChar32>(c);
    if (u_hasBinaryProperty(uc, UCHAR_ALPHABETIC))
        return true;
    const auto cat = u_charType(uc);
    return cat == U_DECIMAL_DIGIT_NUMBER || cat == U_LETTER_NUMBER || cat == U_OTHER_NUMBER;
}

// Gives none both when there are no segments and when no segment survives the filter, so callers
// fall back to the other targets in either case and never get an empty list.
std::optional<std::vector<Range>> segment_ranges(const Session& s) {
    const auto* segs = s.column_segments();
    if (!segs)
        return std::nullopt;
    // Within a cell selection an empty segment still counts.
    auto out = same_paragraph_ranges(s.document, *segs, s.cell_range() != nullptr);
    if (out.empty())
        return std::nullopt;
    return out;
}

std::optional<Range> text_box_range(const Session& s) {
    // Only a selected text box counts: a caret or a selection inside its text
    // formats that text like any other.
    const auto sel = objects::object_selection(s);
    const auto* sh = sel ? sel->object.as<scribola_doc::InlineObject::Shape>() : nullptr;
    if (!sh || !sh->story)
        return std::nullopt;
    const auto it = s.document.parts.find(*sh->story);
    if (it == s.document.parts.end() || it->second.kind != scribola_doc::PartKind::TextBox)
        return std::nullopt;
    const auto story = scribola_doc::StoryRef::part(*sh->story);
    return Range{s.document.start_of(story), s.document.end_of(story)};
}

// A real selection is returned as it is, even across paragraphs. A caret yields a word only when
// it stands between two word characters: "ab|cd" gives the word, "|abcd" and "abcd|" give none,
// and callers then turn to the typing properties.
std::optional<Range> selection_or_word(const Session& s) {
    auto [start, end] = s.selection.ordered();
    if (!(start == end))
        return Range{start, end};
    const Paragraph* p = s.document.para_at(start);
    if (!p)
        return std::nullopt;
    const auto before = code_point_before(p->text, start.off);
    const auto after = code_point_at(p->text, start.off);
    if (!before || !after || !is_word_char(*before) || !is_word_char(*after))
        return std::nullopt;
    auto [from, to] = p->word_at(start.off);
    // The end is held within the text before the loop below reads backwards from it.
    to = std::min(to, p->text.size());
    // Cut the spaces that follow the word.
    while (to > from) {
        const auto c = code_point_before(p->text, to);
        if (!c || !core_base::text::is_white_space(*c))
            break;
        // Moves by whole character boundaries, so a multi-byte space is cut as a unit. A span of
        // 0..5 over "word " ends as 0..4.
        to = p->prev_boundary(to);
    }
    return Range{Pos{start.story, start.path, from}, Pos{start.story, start.path, to}};
}

// The range must be ordered. From offset 3 of one paragraph to offset 2 of the second one after
// it, the visitor gets 3..end, then the whole middle paragraph, then 0..2. Its last argument is
// true only for the paragraph where the range starts, and returning false stops the walk.
void for_each_piece(const Session& s, const Range& range, const PieceVisitor& visit) {
    const auto& [a, b] = range;
    for (const auto& path : s.document.paths_between(a, b)) {
        const Paragraph* p = s.document.para_at(Pos{a.story, path, 0});
        if (!p)
            continue;
        const bool first = path == a.path;
        const std::size_t from = first ? a.off : 0;
        const std::size_t to = path == b.path ? b.off : p->text.size();
        if (!visit(*p, from, to, first))
            break;
    }
}

// The first target that exists takes the edit: segments, then a selected text box, then the
// selection or word. With none of them, only the typing properties change and existing text stays
// as it is.
CmdResult apply(Session& s, const CharEdit& edit) {
    if (auto segs = segment_ranges(s)) {
        for (const auto& [a, b] : *segs) {
            SEVO_CHECK(s.document.format_range(a, b, edit));
            // Empty segments get this far only from a cell selection; their paragraph is touched
            // explicitly.
            if (a.off == b.off) {
                SEVO_TRY(auto p, s.document.para_mut(a.story, a.path));
                p->touch();
            }
        }
        return sel_result(s);
    }
    auto range = text_box_range(s);
    if (!range)
        range = selection_or_word(s);
    if (range) {
        SEVO_CHECK(s.document.format_range(range->first, range->second, edit));
        return sel_result(s);
    }
    // The edit works on a copy of the current typing properties, so earlier pending choices stay:
    // bold followed by italic leaves both set.
    CharProps typing = s.typing_props();
    edit(typing);
    s.pending_typing_props = std::move(typing);
    const Pos& focus = s.selection.focus;
    // An empty paragraph has no run to hold the format, so its mark takes the edit too. A
    // paragraph that can't be opened for change is passed over, and the pending properties still
    // apply.
    if (const Paragraph* p = s.document.para_at(focus); p && p->text.empty()) {
        if (auto m = s.document.para_mut(focus.story, focus.path)) {
            edit(m.value()->mark);
            m.value()->touch();
        }
    }
    return sel_result(s);
}

// Follows the same order of targets as apply, so what is reported matches what an edit would
// change. The result holds at least one entry, as each path that finds no run adds a fallback.
std::vector<ResolvedChar> resolved_runs(const Session& s) {
    std::vector<ResolvedChar> out;
    auto add_runs = [&](const Paragraph& p, std::size_t from, std::size_t to) {
        std::size_t at = 0;
        for (const auto& r : p.runs) {
            const std::size_t end = at + r.len;
            // Takes a run that overlaps the range by at least one byte. With runs of 4 and 3 bytes
            // and the range 4..6, the first ends where the range starts and is left out; the
            // second, 4..7, is taken.
            if (at < to && from < end)
                out.push_back(resolve_in(s, &p, r.props));
            at = end;
        }
    };
    if (auto segs = segment_ranges(s)) {
        for (const auto& [a, b] : *segs) {
            const Paragraph* p = s.document.para_at(a);
            if (!p)
                continue;
            // An empty segment is described by the paragraph mark, since there may be no run to
            // read.
            if (a.off == b.off)
                out.push_back(resolve_in(s, p, p->mark));
            add_runs(*p, a.off, b.off);
            if (out.size() > RESOLVED_LIMIT)
                break;
        }
        if (!out.empty())
            return out;
    }
    const auto box = text_box_range(s);
    const auto range = box ? box : selection_or_word(s);
    if (range) {
        for_each_piece(s, *range, [&](const Paragraph& p, std::size_t from, std::size_t to, bool) {
            add_runs(p, from, to);
            return out.size() <= RESOLVED_LIMIT;
        });
        // No run was found in the range. An empty text box is described by its paragraph's mark,
        // any other range by the typing properties.
        if (out.empty()) {
            const Paragraph* p = s.document.para_at(range->first);
            out.push_back(box && p ? resolve_in(s, p, p->mark)
                                   : resolve_in(s, p, s.typing_props()));
        }
        return out;
    }
    out.push_back(resolve_in(s, s.document.para_at(s.selection.focus), s.typing_props()));
    return out;
}

} // namespace scribola_engine::cmd::format
