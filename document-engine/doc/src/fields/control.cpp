// Content controls: pairing boundary markers, finding the control at a
// position, the text of a control and the repair of copied runs.
#include <memory>
#include <algorithm>

#include "scribola_doc/document.hpp"

namespace scribola_doc {

using control::ControlEvent;
using control::ControlPairs;
using IO = InlineObject;

namespace control {

namespace {

// A table counts as marked if controls open or close around it, or if a cell holds a marker. The
// cells go back through any_markers one level deeper, which is where the depth limit is applied.
bool block_has_markers(const Block &b, std::size_t depth) {
    if (const Table *t = b.table()) {
        if (!t->controls.open.empty() || t->controls.close > 0)
            return true;
        for (auto &row : t->rows)
            for (auto &cell : row.cells)
                if (any_markers(cell.blocks, depth + 1))
                    return true;
        return false;
    }
    return b.para()->has_control_marker();
}

} // namespace

// Only the top-level list, depth 0, uses the memory kept per chunk; lists in cells are scanned in
// full. Below the depth limit the answer is false, in line with the collecting walks, which also
// stop there.
bool any_markers(const Blocks &list, std::size_t depth) {
    if (depth > MAX_WALK_DEPTH)
        return false;
    if (depth > 0) {
        for (const BlockRef &b : list)
            if (block_has_markers(*b, depth))
                return true;
        return false;
    }
    // Typing asks before every keystroke whether the caret is inside a
    // content control; an edit replaces or rewrites one chunk of a story's
    // top-level list, so the others answer from what they remember.
    for (std::size_t c = 0; c < list.chunk_count(); ++c) {
        if (list.chunk_known_clean(c))
            continue;
        auto [first, last] = list.chunk_range(c);
        for (std::size_t i = first; i < last; ++i)
            if (block_has_markers(*list[i], depth))
                return true;
        // Reached only when no block in the chunk had a marker. A chunk with one returns earlier
        // and is never marked. The mark holds only until a block of the chunk, or a paragraph in
        // one of its table cells, gains a marker.
        list.mark_chunk_clean(c);
    }
    return false;
}

// Flattens one list into start and end events in document order, without entering table cells.
// Events from a paragraph carry an offset, those from a table none. The control pointers refer
// into the list, so the events must not outlive it or be used after it changes.
std::vector<ControlEvent> control_events(const Blocks &list) {
    std::vector<ControlEvent> out;
    std::size_t i = 0;
    for (auto it = list.begin(); it != list.end(); ++it, ++i) {
        const Block &block = **it;
        if (const Table *t = block.table()) {
            // The table's starts come before its ends, so a table with one of each pairs with
            // itself, while one with only a start stays open for a later block to close.
            for (auto &c : t->controls.open)
                out.push_back({ControlEvent::Kind::Start, i, std::nullopt, &c});
            // Caps the events made from a stored count, so a huge count can't fill memory.
            std::uint32_t n = std::min<std::uint32_t>(t->controls.close, 10000);
            for (std::uint32_t k = 0; k < n; ++k)
                out.push_back({ControlEvent::Kind::End, i, std::nullopt, nullptr});
            continue;
        }
        const Paragraph &p = *block.para();
        if (!p.has_control_marker())
            continue;
        for (std::size_t off : p.object_offsets()) {
            const InlineObject *o = p.object_at(off);
            if (!o)
                continue;
            if (auto cs = o->as<IO::ControlStart>())
                out.push_back({ControlEvent::Kind::Start, i, off, cs->control.get()});
            else if (o->is<IO::ControlEnd>())
                out.push_back({ControlEvent::Kind::End, i, off, nullptr});
        }
    }
    return out;
}

// Matches each end with the latest open start and works purely on event indices. Start 0, start 1,
// end 2, end 3, end 4 gives the pairs 1-2 at depth 1 and 0-3 at depth 0, and leaves 4 unmatched.
ControlPairs pair_events(const std::vector<ControlEvent> &events) {
    ControlPairs out;
    std::vector<std::size_t> open;
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (events[i].kind == ControlEvent::Kind::Start) {
            open.push_back(i);
        } else if (open.empty()) {
            out.unmatched.push_back(i);
        } else {
            std::size_t s = open.back();
            open.pop_back();
            out.pairs.push_back({s, i, open.size()});
        }
    }
    // Leftover starts are appended after the unmatched ends, so a sort is needed to return to
    // event order.
    out.unmatched.insert(out.unmatched.end(), open.begin(), open.end());
    std::sort(out.unmatched.begin(), out.unmatched.end());
    return out;
}

// Reports the controls whose two markers both sit in paragraphs, first for this list and then for
// each cell. Pairing is done per list, so no range crosses a cell border. Path is restored before
// returning.
void collect_ranges(StoryRef s, const Blocks &list, std::vector<std::uint32_t> &path,
                    std::size_t depth, std::vector<ControlRange> &out) {
    if (depth > MAX_WALK_DEPTH)
        return;
    auto events = control_events(list);
    auto pairs = pair_events(events);
    auto pos_of = [&](const ControlEvent &e) {
        Path p(path);
        p.ix.push_back(static_cast<std::uint32_t>(e.block));
        return Pos{s, p, *e.at};
    };
    for (auto &pr : pairs.pairs) {
        const ControlEvent &a = events[pr.start];
        const ControlEvent &b = events[pr.end];
        // A pair with an end on a table has no offset for pos_of to read, and a start may carry no
        // control. Such pairs give no range, though they still counted towards the depth of the
        // pairs inside them.
        if (!a.inline_() || !b.inline_() || !a.control)
            continue;
        out.push_back(ControlRange{*a.control, pos_of(a), pos_of(b), pr.depth});
    }
    std::uint32_t i = 0;
    for (auto it = list.begin(); it != list.end(); ++it, ++i) {
        const Table *t = (*it)->table();
        if (!t)
            continue;
        for (std::uint32_t r = 0; r < t->rows.size(); ++r)
            for (std::uint32_t c = 0; c < t->rows[r].cells.size(); ++c) {
                path.insert(path.end(), {i, r, c});
                collect_ranges(s, t->rows[r].cells[c].blocks, path, depth + 1, out);
                path.resize(path.size() - 3);
            }
    }
}

// Sorts unmatched markers by the way they must be removed: those in paragraphs by path and offset,
// those on tables by path and position in the table's own lists.
void collect_orphans(const Blocks &list, std::vector<std::uint32_t> &path, std::size_t depth,
                     std::vector<Document::ParaOrphan> &paras,
                     std::vector<Document::TableOrphan> &tables) {
    if (depth > MAX_WALK_DEPTH)
        return;
    auto events = control_events(list);
    auto pairs = pair_events(events);
    for (std::size_t idx : pairs.unmatched) {
        const ControlEvent &e = events[idx];
        Path p(path);
        p.ix.push_back(static_cast<std::uint32_t>(e.block));
        if (e.inline_()) {
            paras.push_back({p, *e.at});
        } else if (e.kind == ControlEvent::Kind::End) {
            // Ends on a table are only a count, so there is no index to record; remove_orphans
            // just lowers the count.
            tables.push_back({p, 0, false});
        } else {
            // Counts the starts of the same table that come before this event, which gives its
            // index in the open list. With starts A and B and one end, B is paired, A is the
            // orphan and n is 0.
            std::size_t n = 0;
            for (std::size_t k = 0; k < idx; ++k)
                if (events[k].kind == ControlEvent::Kind::Start && !events[k].inline_() &&
                    events[k].block == e.block)
                    ++n;
            tables.push_back({p, n, true});
        }
    }
    for (std::uint32_t i = 0; i < list.size(); ++i) {
        const Table *t = list[i]->table();
        if (!t)
            continue;
        for (std::uint32_t r = 0; r < t->rows.size(); ++r)
            for (std::uint32_t c = 0; c < t->rows[r].cells.size(); ++c) {
                path.insert(path.end(), {i, r, c});
                collect_orphans(t->rows[r].cells[c].blocks, path, depth + 1, paras, tables);
                path.resize(path.size() - 3);
            }
    }
}

// Repairs a loose block list by placing it in a temporary document as the body, since
// remove_orphans edits only the body story. The list is replaced only when something was removed.
void balance_blocks(Blocks &blocks) {
    std::vector<Document::ParaOrphan> paras;
    std::vector<Document::TableOrphan> tables;
    std::vector<std::uint32_t> path;
    collect_orphans(blocks, path, 0, paras, tables);
    if (paras.empty() && tables.empty())
        return;
    Document d = Document::new_();
    d.body = blocks;
    if (d.remove_orphans(std::move(paras), std::move(tables)) == 0)
        return;
    blocks = std::move(d.body);
}

ContentControl::ContentControl() = default;
ContentControl::ContentControl(const ContentControl&) = default;
ContentControl::ContentControl(ContentControl&&) noexcept = default;
ContentControl& ContentControl::operator=(const ContentControl&) = default;
ContentControl& ContentControl::operator=(ContentControl&&) noexcept = default;
ContentControl::~ContentControl() = default;
bool ContentControl::operator==(const ContentControl&) const = default;

} // namespace control

// Removes the given markers from the body and returns how many went. Neither step adds or removes
// blocks, so the collected paths stay valid throughout.
std::size_t Document::remove_orphans(std::vector<ParaOrphan> paras,
                                     std::vector<TableOrphan> tables) {
    std::size_t n = 0;
    std::sort(paras.begin(), paras.end(), [](const ParaOrphan &a, const ParaOrphan &b) {
        return a.path != b.path ? a.path < b.path : a.off < b.off;
    });
    // Back to front, so that each three-byte deletion leaves the offsets still to be handled
    // unchanged.
    for (auto it = paras.rbegin(); it != paras.rend(); ++it) {
        auto p = para_mut(StoryRef::body(), it->path);
        if (p && (*p)->delete_(it->off, it->off + 3))
            ++n;
    }
    // Within one table the higher index comes first, because erasing an entry shifts those after
    // it. For orphans 0 and 2, erasing 2 first keeps 0 correct.
    std::sort(tables.begin(), tables.end(), [](const TableOrphan &a, const TableOrphan &b) {
        return a.path != b.path ? a.path < b.path : a.index > b.index;
    });
    for (auto &o : tables) {
        auto t = table_mut(StoryRef::body(), o.path);
        if (!t)
            continue;
        ControlWrap &w = (*t)->controls;
        if (o.opening && o.index < w.open.size()) {
            w.open.erase(w.open.begin() + o.index);
            ++n;
        } else if (!o.opening && w.close > 0) {
            --w.close;
            ++n;
        }
    }
    return n;
}

// Tests for markers first, so a story without controls skips the pairing walk. A missing story
// gives an empty list.
std::vector<ControlRange> Document::control_ranges(StoryRef s) const {
    std::vector<ControlRange> out;
    const Blocks *list = story(s);
    if (!list || !control::any_markers(*list, 0))
        return out;
    std::vector<std::uint32_t> path;
    control::collect_ranges(s, *list, path, 0, out);
    return out;
}

namespace {

bool holds_start(const Paragraph &p) {
    for (auto &o : p.objects)
        if (o.is<IO::ControlStart>())
            return true;
    return false;
}

// Whether a control starts in one of the first `n` blocks of the list.
bool starts_in_first(const Blocks &list, std::size_t n) {
    std::size_t i = 0;
    for (auto it = list.begin(); i < n && it != list.end(); ++it, ++i) {
        const Block &b = **it;
        if (const Paragraph *p = b.para()) {
            if (holds_start(*p))
                return true;
            continue;
        }
        // Only starts inside paragraphs are looked for. Controls opened around the table itself
        // don't matter here, as control_ranges reports none that begin there.
        bool found = false;
        for_each_para(b, [&](const Paragraph &p) { found = found || holds_start(p); });
        if (found)
            return true;
    }
    return false;
}

// (path, offset) pairs in document order.
bool before_eq(const Path &pa, std::size_t oa, const Path &pb, std::size_t ob) {
    if (pa != pb)
        return pa < pb;
    return oa <= ob;
}

} // namespace

// Finds the innermost control around a position. The checks up front avoid building the ranges of
// the whole story in the usual case of text outside any control.
std::optional<ControlRange> Document::control_at(const Pos &p) const {
    const Paragraph *para = para_at(p);
    if (!para)
        return std::nullopt;
    if (!para->has_control_marker()) {
        // A control around p starts in p's top-level block or before it.
        const Blocks *list = story(p.story);
        if (!list || p.path.empty() || !control::any_markers(*list, 0) ||
            !starts_in_first(*list, std::size_t{p.path[0]} + 1))
            return std::nullopt;
    }
    std::optional<ControlRange> best;
    for (auto &r : control_ranges(p.story)) {
        if (r.start.story != p.story)
            continue;
        // Both limits are inclusive and are measured from the content, not the markers. With a
        // start at 0 and an end at 8, offsets 3 to 8 are inside, and offset 0, before the start
        // marker, is outside.
        if (!before_eq(r.start.path, r.start.off + 3, p.path, p.off))
            continue;
        if (!before_eq(p.path, p.off, r.end.path, r.end.off))
            continue;
        // Of the ranges around p, the one that starts last lies deepest, so a later start replaces
        // the best so far.
        if (!best || !(r.start < best->start))
            best = r;
    }
    return best;
}

// Moves a caret at the outer edge of a block-level control to the inside, so that typed text lands
// in the control. Two cases are handled, the front of the paragraph and its very end; elsewhere p
// is returned as it is.
Pos Document::typing_pos(const Pos &p) const {
    const Paragraph *para = para_at(p);
    if (!para)
        return p;
    auto block_start = [&](std::size_t off) {
        const InlineObject *o = para->object_at(off);
        auto cs = o ? o->as<IO::ControlStart>() : nullptr;
        return cs && cs->control && cs->control->block;
    };
    std::size_t o = p.off;
    // Markers at the front take three bytes each, so a caret among them can only be at 0, 3, 6 and
    // so on.
    if (o % 3 == 0 && block_start(o)) {
        bool leading = true;
        // All that precedes the caret must be block-level starts too. With starts at 0 and 3 and
        // text from 6, a caret at 0 or 3 moves to 6.
        for (std::size_t k = 0; k < o; k += 3)
            leading = leading && block_start(k);
        if (leading) {
            while (block_start(o))
                o += 3;
            return {p.story, p.path, o};
        }
    }
    auto end_at = [&](std::size_t off) {
        const InlineObject *obj = para->object_at(off);
        return obj && obj->is<IO::ControlEnd>();
    };
    // The ranges are built only once an end marker is known to sit just before the caret, as that
    // means walking the story.
    if (o == para->text.size() && o >= 3 && end_at(o - 3)) {
        auto ranges = control_ranges(p.story);
        // An end marker doesn't say which control it closes, so the control is found through the
        // range that ends at that spot.
        auto closes_block = [&](std::size_t off) {
            for (auto &r : ranges)
                if (r.end.path == p.path && r.end.off == off && r.control.block)
                    return true;
            return false;
        };
        // Steps back over ends of block-level controls and stops at the first other one. With a
        // start at 0, three letters and an end at 6, a caret at 9 moves to 6.
        while (o >= 3 && end_at(o - 3) && closes_block(o - 3))
            o -= 3;
        return {p.story, p.path, o};
    }
    return p;
}

// The position must be that of the start marker itself, not of the content after it; otherwise the
// result is null. The pointer refers into the document, which keeps ownership.
ContentControl *Document::control_mut(const Pos &p) {
    auto para = para_mut(p.story, p.path);
    if (!para)
        return nullptr;
    (*para)->touch();
    InlineObject *o = (*para)->object_at_mut(p.off);
    auto cs = o ? o->as<IO::ControlStart>() : nullptr;
    return cs && cs->control ? cs->control.get() : nullptr;
}

// Joins the paragraphs between the two markers with line breaks. Nothing is added before the first
// text, so empty paragraphs at the front leave no blank lines.
std::string Document::control_text(const ControlRange &r) const {
    std::string out;
    for (const Path &path : paths_between(r.content_start(), r.end)) {
        const Block *b = block(r.start.story, path);
        if (!b || !b->is_para())
            continue;
        const Paragraph &p = *b->para();
        if (!out.empty())
            out += '\n';
        // Only the first and last paragraphs are cut, just after the start marker and just before
        // the end marker; those between are taken whole.
        std::size_t from = path == r.start.path ? r.start.off + 3 : 0;
        std::size_t to = path == r.end.path ? r.end.off : p.text.size();
        if (to < from || !p.is_boundary(from) || !p.is_boundary(to))
            continue;
        std::size_t i = from;
        while (i < to) {
            // A placeholder is replaced by its object's text and skipped as a unit, even if no
            // object is found for it. Other bytes are copied one at a time, which keeps characters
            // whole because both limits are boundaries.
            if (p.text.compare(i, 3, para::OBJ) == 0 && i + 3 <= to) {
                if (const InlineObject *o = p.object_at(i))
                    out += para::object_text(*o);
                i += 3;
                continue;
            }
            out += p.text[i++];
        }
    }
    return out;
}

// Counts across all stories. A control nested in another counts separately, each by its own
// editable state.
std::size_t Document::fillable_controls() const {
    std::size_t n = 0;
    for (StoryRef s : all_stories())
        for (auto &r : control_ranges(s))
            if (r.control.editable())
                ++n;
    return n;
}

} // namespace scribola_doc
