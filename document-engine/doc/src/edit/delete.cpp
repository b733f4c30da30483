// Deleting a range of a story: text inside a paragraph, paragraphs joined
// across a block list, tables the range covers completely, with content-control
// markers kept whole and section breaks handing on their headers and footers.
#include <algorithm>
#include <utility>

#include "scribola_doc/document.hpp"

namespace scribola_doc {

using IO = InlineObject;
using Kept = std::vector<std::pair<Path, std::size_t>>;
using control::ControlEvent;

std::vector<std::size_t> kept_offsets(const Kept &kept, const Path &p) {
    std::vector<std::size_t> out;
    for (auto &[path, off] : kept)
        if (path == p)
            out.push_back(off);
    return out;
}

std::vector<Path> paras_under(const std::vector<std::uint32_t> &container,
                              const std::vector<Path> &all, std::uint32_t index) {
    std::vector<std::uint32_t> prefix = container;
    prefix.push_back(index);
    std::vector<Path> out;
    for (const Path &p : all)
        if (p.size() > prefix.size() && std::equal(prefix.begin(), prefix.end(), p.ix.begin()))
            out.push_back(p);
    return out;
}

bool has_cells_too_deep(const Block &b, std::size_t level) {
    const Table *t = b.table();
    if (!t || t->rows.empty())
        return false;
    if (level >= MAX_WALK_DEPTH) {
        for (auto &r : t->rows)
            if (!r.cells.empty())
                return true;
        return false;
    }
    for (auto &r : t->rows)
        for (auto &c : r.cells)
            for (auto &cb : c.blocks)
                if (has_cells_too_deep(*cb, level + 1))
                    return true;
    return false;
}

bool block_fully_listed(const Document &d, StoryRef s, const std::vector<std::uint32_t> &container,
                        std::uint32_t index) {
    const Blocks *list = d.story(s);
    if (!list || container.size() % 3 != 0)
        return false;
    for (std::size_t i = 0; i < container.size(); i += 3) {
        if (container[i] >= list->size())
            return false;
        const Table *t = (*list)[container[i]]->table();
        if (!t || container[i + 1] >= t->rows.size())
            return false;
        const Row &r = t->rows[container[i + 1]];
        if (container[i + 2] >= r.cells.size())
            return false;
        list = &r.cells[container[i + 2]].blocks;
    }
    if (index >= list->size())
        return false;
    return !has_cells_too_deep(*(*list)[index], container.size() / 3);
}

bool is_direct_para(std::size_t d, const Document &doc, const Pos &p) {
    return p.path.size() == d + 1 && doc.para_at(p) != nullptr;
}

std::vector<SectionProps> collect_section_breaks(const Blocks &run) {
    std::vector<SectionProps> out;
    for (auto &b : run)
        if (const Paragraph *p = b->para(); p && p->section)
            out.push_back(*p->section);
    return out;
}

namespace {

bool is_marker(const InlineObject *o) {
    return o && (o->is<IO::ControlStart>() || o->is<IO::ControlEnd>());
}

// The whole placeholder at (path, off) lies between s and e.
bool marker_inside(const Pos &s, const Pos &e, const Path &path, std::size_t off) {
    Pos a{s.story, path, off}, b{s.story, path, off + 3};
    return !(a < s) && !(e < b);
}

DocStatus check_end(const Document &d, const Pos &p) {
    const Block *b = d.block(p.story, p.path);
    if (!b || !b->is_para())
        return core_base::err(DocError::no_paragraph(p.path));
    if (!b->para()->is_boundary(p.off))
        return core_base::err(DocError::not_char_boundary(p.off));
    return core_base::ok;
}

Kept kept_markers(const Document &d, const Pos &s, const Pos &e) {
    Kept kept;
    auto paths = d.paths_between(s, e);
    bool any = false;
    for (const Path &p : paths)
        if (const Paragraph *para = d.para_at({s.story, p, 0}); para && para->has_control_marker())
            any = true;
    if (!any)
        return kept;

    std::vector<std::pair<Path, std::size_t>> range_markers;
    for (const ControlRange &r : d.control_ranges(s.story)) {
        bool start_in = marker_inside(s, e, r.start.path, r.start.off);
        bool end_in = marker_inside(s, e, r.end.path, r.end.off);
        if (start_in && !end_in)
            kept.emplace_back(r.start.path, r.start.off);
        if (end_in && !start_in)
            kept.emplace_back(r.end.path, r.end.off);
        range_markers.emplace_back(r.start.path, r.start.off);
        range_markers.emplace_back(r.end.path, r.end.off);
    }
    for (const Path &path : paths) {
        const Paragraph *para = d.para_at({s.story, path, 0});
        if (!para || !para->has_control_marker())
            continue;
        for (std::size_t off : para->object_offsets()) {
            if (!marker_inside(s, e, path, off) || !is_marker(para->object_at(off)))
                continue;
            if (std::find(range_markers.begin(), range_markers.end(), std::make_pair(path, off)) !=
                range_markers.end())
                continue;
            const Blocks *list = d.container(s.story, path);
            if (!list)
                continue;
            auto events = control::control_events(*list);
            auto pairs = control::pair_events(events);
            std::optional<std::size_t> me;
            for (std::size_t i = 0; i < events.size(); ++i)
                if (events[i].block == path.last() && events[i].at == off)
                    me = i;
            if (!me)
                continue;
            for (auto &pr : pairs.pairs) {
                bool keep = (pr.start == *me && !events[pr.end].inline_()) ||
                            (pr.end == *me && !events[pr.start].inline_());
                if (keep)
                    kept.emplace_back(path, off);
            }
        }
    }
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    return kept;
}

// The properties of the run that covers `off`, or the mark.
props::CharProps run_props_at(const Paragraph &p, std::size_t off) {
    std::size_t end = 0;
    for (auto &r : p.runs) {
        end += r.len;
        if (end > off)
            return r.props;
    }
    return p.mark;
}

} // namespace

DocResult<Pos> Document::delete_range(const Pos &a, const Pos &b) {
    // Named copies rather than a structured binding: the lambdas below
    // capture them, which clang 14 does not allow for bindings.
    auto ordered = edit::ordered(a, b);
    Pos s = std::move(ordered.first);
    Pos e = std::move(ordered.second);
    if (s.story != e.story)
        return core_base::err(DocError::invalid("range spans stories"));
    if (s == e)
        return s;
    SEVO_CHECK(check_end(*this, s));
    SEVO_CHECK(check_end(*this, e));
    Kept kept = kept_markers(*this, s, e);

    // Case A: one paragraph.
    if (s.path == e.path) {
        SEVO_TRY(Paragraph * p, para_mut(s.story, s.path));
        SEVO_CHECK(p->delete_except(s.off, e.off, kept_offsets(kept, s.path)));
        return s;
    }

    bool same_list = s.path.size() == e.path.size() &&
                     std::equal(s.path.ix.begin(), s.path.ix.end() - 1, e.path.ix.begin());
    if (same_list) {
        // Case B: paragraphs of one block list, joined.
        std::uint32_t si = s.path.last(), ei = e.path.last();
        std::vector<std::pair<InlineObject, props::CharProps>> moved;
        for (auto &[path, off] : kept) {
            if (path == s.path || path == e.path)
                continue;
            const Paragraph *p = para_at({s.story, path, 0});
            const InlineObject *o = p ? p->object_at(off) : nullptr;
            if (o)
                moved.emplace_back(*o, run_props_at(*p, off));
        }
        {
            SEVO_TRY(Paragraph * sp, para_mut(s.story, s.path));
            SEVO_CHECK(sp->delete_except(s.off, sp->text.size(), kept_offsets(kept, s.path)));
            for (auto &[o, pr] : moved)
                SEVO_CHECK(sp->insert_object(sp->text.size(), o, pr));
        }
        SEVO_TRY(Paragraph * ep, para_mut(e.story, e.path));
        SEVO_CHECK(ep->delete_except(0, e.off, kept_offsets(kept, e.path)));
        Paragraph tail = *ep;
        SEVO_TRY(Blocks * list, container_mut(s.story, s.path));
        Blocks between = list->slice(si + 1, ei);
        std::vector<SectionProps> breaks = collect_section_breaks(between);
        list->erase(si + 1, ei + 1);
        Boxed<SectionProps> tail_section = std::move(tail.section);
        tail.section.reset();
        Paragraph *sp = (*list)[si].make_mut().para();
        sp->append(std::move(tail));
        Boxed<SectionProps> former = std::move(sp->section);
        sp->section = std::move(tail_section);
        if (s.story.is_body && s.path.size() == 1) {
            SectionProps &governing = section_mut(si);
            for (auto it = breaks.rbegin(); it != breaks.rend(); ++it)
                governing.absorb(*it);
            if (former)
                governing.absorb(*former);
        }
        return s;
    }

    // Case C: the ends lie in different block lists.
    bool end_at_end = e.off == para_at(e)->text.size();
    auto paths = paths_between(s, e);
    for (auto it = paths.rbegin(); it != paths.rend(); ++it) {
        SEVO_TRY(Paragraph * p, para_mut(s.story, *it));
        std::size_t from = *it == s.path ? s.off : 0;
        std::size_t to = *it == e.path ? e.off : p->text.size();
        SEVO_CHECK(p->delete_except(from, to, kept_offsets(kept, *it)));
    }
    std::size_t m = 0;
    while (m < s.path.size() && m < e.path.size() && s.path[m] == e.path[m])
        ++m;
    std::size_t d = m / 3 * 3;
    if (!(d < s.path.size() && d < e.path.size()) || s.path[d] >= e.path[d])
        return s;
    std::uint32_t ah = s.path[d], ag = e.path[d];
    std::vector<std::uint32_t> container(s.path.ix.begin(), s.path.ix.begin() + d);
    auto all = para_paths(s.story);
    bool start_covered = false, end_covered = false;
    if (s.path.size() > d + 1 && s.off == 0 && block_fully_listed(*this, s.story, container, ah)) {
        auto under = paras_under(container, all, ah);
        start_covered = !under.empty() && under.front() == s.path;
    }
    if (e.path.size() > d + 1 && end_at_end && block_fully_listed(*this, s.story, container, ag)) {
        auto under = paras_under(container, all, ag);
        end_covered = !under.empty() && under.back() == e.path;
    }
    Path list_path(container);
    list_path.ix.push_back(ah);
    SEVO_TRY(Blocks * list, container_mut(s.story, list_path));
    long first = start_covered ? ah : ah + 1L;
    long last = end_covered ? ag : ag - 1L;
    last = std::min(last, static_cast<long>(list->size()) - 1);
    std::size_t n = 0;
    for (long i = last; i >= first; --i) {
        if (std::as_const(*list)[i]->is_table()) {
            list->erase(static_cast<std::size_t>(i), static_cast<std::size_t>(i) + 1);
            ++n;
        }
    }
    if (n == 0 || first > last)
        return s;
    if (list->empty() || list->back()->is_table())
        list->push_back(para_block(Paragraph()));
    auto at = [&](long i) {
        Path p(container);
        p.ix.push_back(static_cast<std::uint32_t>(std::max(i, 0L)));
        return Pos{s.story, p, 0};
    };
    Pos ns = start_covered ? at(ah) : s;
    Pos ne = end_covered ? at(static_cast<long>(ag) + 1 - static_cast<long>(n))
                         : at(static_cast<long>(ag) - static_cast<long>(n));
    if (is_direct_para(d, *this, ns) && is_direct_para(d, *this, ne) && !(ne.path < ns.path))
        return delete_range(ns, ne);
    return para_at(ns) ? ns : clamp(ns);
}

} // namespace scribola_doc
