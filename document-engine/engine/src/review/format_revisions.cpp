// The formatting-revision pass and the settling of formatting change records.
#include "scribola_engine/fmt_revisions.hpp"

#include "scribola_engine/session.hpp"

namespace scribola_engine::cmd::fmt_revisions {

namespace {

using scribola_doc::Blocks;
using scribola_doc::CharProps;
using scribola_doc::Paragraph;
using scribola_doc::Revision;
using scribola_doc::SectionProps;
using scribola_doc::props::ParaProps;
using scribola_doc::table::CellProps;
using scribola_doc::table::RowProps;
using scribola_doc::table::TableProps;

// The guards test for greater than this, so depths 0 to 16 are handled and anything deeper is left
// as it is.
constexpr std::size_t MAX_TRACK_DEPTH = 16;

// One name for six property types lets reconcile() reduce a record to the part it compares,
// whatever its type.
CharProps plain(const CharProps& p) { return p.formatting(); }
ParaProps plain(const ParaProps& p) { return p.formatting(); }
TableProps plain(const TableProps& p) { return plain_table_props(p); }
RowProps plain(const RowProps& p) { return bare_row_props(p); }
CellProps plain(const CellProps& p) { return plain_cell_props(p); }
SectionProps plain(const SectionProps& p) { return plain_section_props(p); }

// Carries out a verdict of reconcile(): false leaves the record alone, true with a value writes
// that change, and true without a value removes the one that is there.
template <class T> void apply_change(T& record, const std::pair<bool, std::optional<PropChange<T>>>& r) {
    if (!r.first)
        return;
    if (r.second)
        scribola_doc::props::fmt_change_mut(record) = *r.second;
    else if (scribola_doc::props::fmt_change_of(record))
        scribola_doc::props::fmt_change_mut(record).reset();
}

// A formatting change noted for the byte span [start, end) of a paragraph.
struct SpanNote {
    std::size_t start, end;
    // Empty means that an existing change record is to be removed from the span, not that there is
    // nothing to do.
    std::optional<PropChange<CharProps>> change;
};

// Planning is kept apart from writing so that track_blocks can skip a paragraph without asking for
// a mutable copy of it.
struct ParaPlan {
    std::vector<SpanNote> spans;
    // The outer optional says whether there is anything to do, the pair inside is the verdict for
    // apply_change().
    std::optional<std::pair<bool, std::optional<PropChange<CharProps>>>> mark;
    std::optional<std::pair<bool, std::optional<PropChange<ParaProps>>>> props;
    bool empty() const { return spans.empty() && !mark && !props; }
};

// Text the same author has inserted gets no formatting record on top of the insertion. Another
// author's insertion does. The index is looked up in the live document's list, which the
// after-paragraph refers to.
bool inserted_by(const Tracker& t, const CharProps& p) {
    if (!p.ins)
        return false;
    const auto& revs = *t.live->revisions;
    return *p.ins < revs.size() && revs[*p.ins].author == t.author;
}

// What the pass would change in the after-paragraph, looked at without writing it.
ParaPlan plan_paragraph(Tracker& t, const Paragraph& b, const Paragraph& a) {
    // Walks the runs of both paragraphs side by side and compares their overlaps, which needs both
    // texts to be the same. Runs of 5 and 3 bytes against 2 and 6 give the spans [0,2), [2,5) and
    // [5,8).
    ParaPlan plan;
    std::size_t bi = 0, ai = 0, bstart = 0, astart = 0;
    while (bi < b.runs.size() && ai < a.runs.size()) {
        const auto& br = b.runs[bi];
        const auto& ar = a.runs[ai];
        const std::size_t bend = bstart + br.len, aend = astart + ar.len;
        const std::size_t lo = std::max(bstart, astart), hi = std::min(bend, aend);
        if (lo < hi && !inserted_by(t, ar.props)) {
            auto r = reconcile(t, br.props, ar.props);
            if (r.first)
                plan.spans.push_back({lo, hi, std::move(r.second)});
        }
        // When both runs end at the same byte both sides advance; otherwise the one ending first
        // does, and the longer run is compared again with the next.
        const bool step_b = bend <= aend, step_a = aend <= bend;
        if (step_b) {
            ++bi;
            bstart = bend;
        }
        if (step_a) {
            ++ai;
            astart = aend;
        }
    }
    // Outside the loop, so an empty paragraph still has its mark and its properties compared.
    if (auto r = reconcile(t, b.mark, a.mark); r.first)
        plan.mark = std::move(r);
    if (auto r = reconcile(t, b.props, a.props); r.first)
        plan.props = std::move(r);
    return plan;
}

void apply_plan(Paragraph& a, const ParaPlan& plan) {
    // Spans are byte offsets, and formatting does not move text, so splitting runs for one span
    // leaves the others valid. Normalising waits until the spans, mark and properties are written.
    for (const auto& n : plan.spans) {
        const auto change = n.change;
        (void)a.format(n.start, n.end, [&change](CharProps& p) {
            if (change)
                p.rare.mut().fmt_change = *change;
            else if (p.rare->fmt_change)
                p.rare.mut().fmt_change.reset();
        });
    }
    if (plan.mark)
        apply_change(a.mark, *plan.mark);
    if (plan.props)
        apply_change(a.props, *plan.props);
    a.normalize();
    a.touch();
}

bool same_grid(const scribola_doc::table::Table& x, const scribola_doc::table::Table& y) {
    return x.grid == y.grid;
}

void track_table(Tracker& t, const scribola_doc::table::Table& b, scribola_doc::table::Table& a,
                 std::size_t depth) {
    apply_change(a.props, reconcile(t, b.props, a.props));
    // Rows are paired by index without a check of their own; track_blocks has already made sure
    // that the row counts agree.
    for (std::size_t r = 0; r < b.rows.size(); ++r) {
        const auto& brow = b.rows[r];
        auto& arow = a.rows[r];
        apply_change(arow.props, reconcile(t, brow.props, arow.props));
        // With differing cell counts the cells cannot be paired, so the row's own properties are
        // tracked and its cells passed over.
        if (brow.cells.size() != arow.cells.size() || brow.cells.empty())
            continue;
        for (std::size_t c = 0; c < brow.cells.size(); ++c) {
            apply_change(arow.cells[c].props, reconcile(t, brow.cells[c].props, arow.cells[c].props));
            track_blocks(t, brow.cells[c].blocks, arow.cells[c].blocks, depth + 1);
        }
    }
}

} // namespace

TableProps plain_table_props(const TableProps& p) {
    TableProps c = p;
    c.fmt_change.reset();
    return c;
}

// A row's or cell's tracked deletion is a change of its own, not one of its
// formatting.
RowProps bare_row_props(const RowProps& p) {
    RowProps c = p;
    c.fmt_change.reset();
    c.del.reset();
    return c;
}

CellProps plain_cell_props(const CellProps& p) {
    CellProps c = p;
    c.fmt_change.reset();
    c.del.reset();
    // Merging is structure rather than formatting, so both sides get the same neutral values
    // before they are compared. resolve_cell() relies on this and keeps the current span and
    // merge.
    c.span = 0;
    c.vmerge = scribola_doc::props::VMerge::None;
    return c;
}

SectionProps plain_section_props(const SectionProps& p) {
    SectionProps c = p;
    c.fmt_change.reset();
    // Header and footer references are left out of the comparison, and so out of the stored
    // baseline; resolve_section() puts back the current ones.
    c.headers = {};
    c.footers = {};
    return c;
}

std::uint32_t format_revision(Tracker& t) {
    // reconcile() calls this once it has a change to record, so a pass that finds none adds no
    // revision. The search runs from the newest record back, and the index is then kept for the
    // rest of the pass.
    if (t.cached)
        return *t.cached;
    const auto& revs = *t.live->revisions;
    for (std::size_t i = revs.size(); i-- > 0;) {
        const Revision& r = revs[i];
        if (r.kind == Revision::Kind::Format && r.author == t.author && r.date == t.date) {
            t.cached = static_cast<std::uint32_t>(i);
            return *t.cached;
        }
    }
    auto& changed = t.live->revisions.mut();
    changed.push_back(Revision{Revision::Kind::Format, t.author, t.date, std::nullopt});
    t.cached = static_cast<std::uint32_t>(changed.size() - 1);
    return *t.cached;
}

// The flag says whether the after-record must be touched, the optional what to write, empty
// meaning removal. The formatting is compared without the change records, which are weighed
// separately.
template <class T>
std::pair<bool, std::optional<PropChange<T>>> reconcile(Tracker& t, const T& before,
                                                        const T& after) {
    using Out = std::pair<bool, std::optional<PropChange<T>>>;
    const T pb = plain(before);
    const T pa = plain(after);
    const PropChange<T>* cb = scribola_doc::props::fmt_change_of(before).get();
    const PropChange<T>* ca = scribola_doc::props::fmt_change_of(after).get();
    if (pb == pa) {
        if (ca)
            return Out{false, std::nullopt};
        // The formatting is the same but the edit dropped the earlier change record, so that
        // record is put back.
        if (cb)
            return Out{true, *cb};
        return Out{false, std::nullopt};
    }
    const auto& before_revs = *t.before_revisions;
    // A change the same author already has pending keeps its first baseline. Regular text made
    // bold and later bold italic still records regular as the old state. With another author's
    // record, the baseline is the formatting just before this edit.
    const bool own = cb && cb->rev < before_revs.size() && before_revs[cb->rev].author == t.author;
    const T& baseline = own ? cb->old : pb;
    // The formatting is back at the baseline, for instance bold switched on and off again, so no
    // change is left to show.
    if (baseline == pa)
        return ca ? Out{true, std::nullopt} : Out{false, std::nullopt};
    const std::uint32_t rev = own ? cb->rev : format_revision(t);
    // The wanted record is already in place, so reporting no change spares the paragraph a write.
    if (ca && ca->rev == rev && ca->old == baseline)
        return Out{false, std::nullopt};
    return Out{true, PropChange<T>{rev, baseline}};
}

// The template's body is in this source file, so other sources can link against just the types
// instantiated here.
template std::pair<bool, std::optional<PropChange<CharProps>>>
reconcile(Tracker&, const CharProps&, const CharProps&);
template std::pair<bool, std::optional<PropChange<ParaProps>>>
reconcile(Tracker&, const ParaProps&, const ParaProps&);
template std::pair<bool, std::optional<PropChange<TableProps>>>
reconcile(Tracker&, const TableProps&, const TableProps&);
template std::pair<bool, std::optional<PropChange<RowProps>>>
reconcile(Tracker&, const RowProps&, const RowProps&);
template std::pair<bool, std::optional<PropChange<CellProps>>>
reconcile(Tracker&, const CellProps&, const CellProps&);
template std::pair<bool, std::optional<PropChange<SectionProps>>>
reconcile(Tracker&, const SectionProps&, const SectionProps&);

// The caller must make sure both texts are equal, as compare() does; the check that track_blocks
// makes is not repeated.
void track_paragraph(Tracker& t, const Paragraph& before, Paragraph& after) {
    const ParaPlan plan = plan_paragraph(t, before, after);
    if (!plan.empty())
        apply_plan(after, plan);
}

void track_blocks(Tracker& t, const Blocks& before, Blocks& after, std::size_t depth) {
    // Blocks are paired by index, so after a block was added or removed nothing at this level is
    // tracked.
    if (depth > MAX_TRACK_DEPTH || before.size() != after.size() || before.empty())
        return;
    const Blocks& after_view = after;
    for (std::size_t i = 0; i < before.size(); ++i) {
        const scribola_doc::BlockRef& b = before[i];
        // Both sides share the very same block, so nothing in it can have changed.
        if (b.same(after_view[i]))
            continue;
        const scribola_doc::Block& a = *after_view[i];
        if (const Paragraph* bp = b->para()) {
            const Paragraph* ap = a.para();
            // A paragraph whose text changed is skipped, since its runs can no longer be lined up
            // by offset.
            if (!ap || ap->text != bp->text)
                continue;
            ParaPlan plan = plan_paragraph(t, *bp, *ap);
            std::optional<std::pair<bool, std::optional<PropChange<SectionProps>>>> section;
            if (bp->section && ap->section)
                if (auto r = reconcile(t, *bp->section, *ap->section); r.first)
                    section = std::move(r);
            if (plan.empty() && !section)
                continue;
            Paragraph& w = *after[i].make_mut().para();
            if (!plan.empty())
                apply_plan(w, plan);
            if (section)
                apply_change(*w.section, *section);
        } else if (const auto* bt = b->table()) {
            const auto* at = a.table();
            // Rows and cells are paired by position, which needs the same number of rows and an
            // unchanged grid.
            if (!at || at->rows.size() != bt->rows.size() || !same_grid(*bt, *at))
                continue;
            track_table(t, *bt, *after[i].make_mut().table(), depth);
        }
    }
}

void track(Session& s, const scribola_doc::Document& before) {
    // The earlier document's own revision list goes along because the change records in its blocks
    // index into that list, not the live one. One tracker serves the body and the parts, so they
    // share one formatting revision.
    Tracker t{s.author(), iso_from_unix_secs(now_secs()), &*before.revisions, &s.document,
              std::nullopt};
    track_blocks(t, before.body, s.document.body, 0);
    for (const auto& [id, part] : before.parts) {
        // Parts are matched by id; one that exists on just one side has nothing to be compared
        // with.
        auto it = s.document.parts.find(id);
        if (it != s.document.parts.end())
            track_blocks(t, part.blocks, it->second.blocks, 0);
    }
}

// ---- settling change records ----

void resolve_char(CharProps& p, bool accept) {
    if (!p.rare->fmt_change)
        return;
    PropChange<CharProps> change = std::move(*p.rare->fmt_change);
    if (p.rare->fmt_change)
        p.rare.mut().fmt_change.reset();
    // Accepting keeps the current formatting and needs no more than the record's removal.
    if (accept)
        return;
    CharProps restored = std::move(change.old);
    // Link, insertion and deletion stay as they are now: rejecting a formatting change must not
    // settle a tracked insertion or deletion of the same text.
    restored.link = std::move(p.link);
    restored.ins = p.ins;
    restored.del = p.del;
    if (restored.rare->fmt_change)
        restored.rare.mut().fmt_change.reset();
    p = std::move(restored);
}

void resolve_para(ParaProps& p, bool accept) {
    // The numbering change goes whether or not there is a formatting change, on acceptance and
    // rejection alike. It is cleared again below because the restored record could bring its own.
    p.num_change.reset();
    if (!p.fmt_change)
        return;
    PropChange<ParaProps> change = std::move(*p.fmt_change);
    p.fmt_change.reset();
    if (accept)
        return;
    p = std::move(change.old);
    p.num_change.reset();
    p.fmt_change.reset();
}

void resolve_section(SectionProps& p, bool accept) {
    if (!p.fmt_change)
        return;
    PropChange<SectionProps> change = std::move(*p.fmt_change);
    p.fmt_change.reset();
    if (accept)
        return;
    SectionProps restored = std::move(change.old);
    restored.headers = p.headers;
    restored.footers = p.footers;
    restored.fmt_change.reset();
    p = std::move(restored);
}

namespace {
// Takes the record's change out; a rejection puts back the whole old record.
template <class T> void resolve_whole(T& props, bool accept) {
    if (!props.fmt_change)
        return;
    // The change lives inside the record it restores, so it is moved out before that record is
    // overwritten.
    PropChange<T> change = std::move(*props.fmt_change);
    props.fmt_change.reset();
    if (!accept) {
        props = std::move(change.old);
        props.fmt_change.reset();
    }
}
} // namespace

void resolve_table(scribola_doc::table::Table& t, bool accept) { resolve_whole(t.props, accept); }

void resolve_row(scribola_doc::table::Row& r, bool accept) {
    // The stored baseline has no deletion mark, as bare_row_props() clears it. Without this copy,
    // rejecting a formatting change would also drop the row's tracked deletion.
    const auto del = r.props.del;
    resolve_whole(r.props, accept);
    r.props.del = del;
}

void resolve_cell(scribola_doc::table::Cell& c, bool accept) {
    if (!c.props.fmt_change)
        return;
    PropChange<CellProps> change = std::move(*c.props.fmt_change);
    c.props.fmt_change.reset();
    if (accept)
        return;
    CellProps restored = std::move(change.old);
    // The baseline holds span 0 and no vertical merge, so restoring it whole would undo the cell's
    // merging and its tracked deletion.
    restored.span = c.props.span;
    restored.vmerge = c.props.vmerge;
    restored.del = c.props.del;
    restored.fmt_change.reset();
    c.props = std::move(restored);
}

// Settles tables, rows, cells and sections, going down into nested tables. The character and
// paragraph records of the paragraphs it passes are not touched here.
void resolve_containers(Blocks& blocks, bool accept, std::size_t depth) {
    if (depth > MAX_TRACK_DEPTH || blocks.empty())
        return;
    const Blocks& view = blocks;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const scribola_doc::Block& b = *view[i];
        if (b.is_table()) {
            auto& t = *blocks[i].make_mut().table();
            resolve_table(t, accept);
            for (auto& row : t.rows) {
                resolve_row(row, accept);
                for (auto& cell : row.cells) {
                    resolve_cell(cell, accept);
                    resolve_containers(cell.blocks, accept, depth + 1);
                }
            }
        } else if (const Paragraph* p = b.para(); p && p->section && p->section->fmt_change) {
            // A mutable copy is requested just for a paragraph whose section has a pending change;
            // others are merely read.
            auto& w = *blocks[i].make_mut().para();
            resolve_section(*w.section, accept);
            w.touch();
        }
    }
}

} // namespace scribola_engine::cmd::fmt_revisions
