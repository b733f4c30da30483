// Moving, promoting and sorting whole paragraphs. Sorting puts leading
// numbers first in numeric order, then the collation order of the
// paragraph's language. Blocks are rearranged as shared references, so each
// keeps its identity; in Outline view a heading moves with what it hides.
#include <algorithm>
#include <cmath>

#include "outline/outline.hpp"
#include "paragraphs/more_handlers.hpp"
#include "scribola_engine/para_cmds.hpp"
#include "scribola_doc/collate.hpp"
#include "scribola_engine/session.hpp"

namespace scribola_engine::cmd::para_more::handlers {

using scribola_doc::Paragraph;
using scribola_doc::Pos;

namespace {

struct SortItem {
    scribola_doc::BlockRef block;
    std::optional<double> number;
    scribola_doc::collate::SortKey key;
};

std::optional<double> leading_number(std::string_view t) {
    std::size_t a = 0;
    while (a < t.size() && (t[a] == ' ' || t[a] == '\t' || t[a] == '\n' || t[a] == '\r'))
        ++a;
    std::size_t b = a;
    while (b < t.size() && t[b] >= '0' && t[b] <= '9')
        ++b;
    if (b == a)
        return std::nullopt;
    double v = 0;
    for (std::size_t i = a; i < b; ++i)
        v = v * 10 + (t[i] - '0');
    return v;
}

} // namespace

CmdResult sort(Session& s, const jsonkit::Value& args) {
    const bool descending = p::boolean(args, "descending").value_or(false);
    const auto [start, end] = s.selection.ordered();
    auto parent = [](const scribola_doc::Path& p) {
        return std::vector<std::uint32_t>(p.ix.begin(), p.ix.end() - (p.ix.empty() ? 0 : 1));
    };
    if (!(start.story == end.story) || start.path.empty() || end.path.empty() ||
        start.path.size() != end.path.size() || parent(start.path) != parent(end.path))
        return core_base::err(CmdError::failed("select paragraphs in one place to sort"));
    const std::size_t first = start.path.last(), last = end.path.last();
    std::string lang;
    if (const Paragraph* p = s.document.para_at(Pos{start.story, start.path, 0}))
        lang = cmd::para_lang(s.document, *p);
    if (lang.empty())
        lang = cmd::doc_lang(s.document);
    SEVO_TRY(auto* list, s.document.container_mut(start.story, start.path));
    if (last >= list->size() || first > last)
        return core_base::err(CmdError::failed("bad range"));
    std::vector<SortItem> items;
    items.reserve(last - first + 1);
    for (std::size_t i = first; i <= last; ++i) {
        const auto& ref = (*list)[i];
        const Paragraph* p = ref->para();
        if (!p)
            return core_base::err(
                CmdError::failed("sorting tables isn't supported here; use Table › Sort"));
        const std::string text = p->plain_text();
        items.push_back(SortItem{ref, leading_number(text), scribola_doc::collate::sort_key(text, lang)});
    }
    auto less = [](const SortItem& a, const SortItem& b) {
        if (a.number.has_value() != b.number.has_value())
            return a.number.has_value();
        if (a.number && *a.number != *b.number)
            return *a.number < *b.number;
        return a.key < b.key;
    };
    if (descending)
        std::stable_sort(items.begin(), items.end(),
                         [&](const SortItem& a, const SortItem& b) { return less(b, a); });
    else
        std::stable_sort(items.begin(), items.end(), less);
    for (std::size_t i = 0; i < items.size(); ++i)
        (*list)[first + i] = std::move(items[i].block);
    Pos anchor = start;
    anchor.path = start.path.with_last(static_cast<std::uint32_t>(first));
    anchor.off = 0;
    s.selection = session::Selection{anchor, end};
    s.clamp_selection();
    return sel_result(s);
}

} // namespace scribola_engine::cmd::para_more::handlers

// ---- moves and promotion ----

namespace scribola_engine::cmd::para_more {

using scribola_doc::Paragraph;
using scribola_doc::Pos;

std::optional<std::uint8_t> heading_level(const Session& s, const scribola_doc::props::ParaProps& pp) {
    const auto r = s.document.styles->resolve_para_in(pp);
    if (r.outline_level && *r.outline_level <= 8)
        return static_cast<std::uint8_t>(*r.outline_level + 1);
    return std::nullopt;
}

namespace {

core_base::Result<void, CmdError> rotate_span(Session& s, scribola_doc::StoryRef story,
                                              const scribola_doc::Path& any, std::size_t from,
                                              std::size_t to, bool up, std::size_t unit_len) {
    SEVO_TRY(auto* list, s.document.container_mut(story, any));
    if (to >= list->size() || from > to)
        return core_base::err(CmdError::failed("bad range"));
    for (std::size_t i = from; i <= to; ++i)
        if (const Paragraph* p = (*list)[i]->para(); p && p->section)
            return core_base::err(CmdError::failed("paragraphs don't move across a section break"));
    std::vector<scribola_doc::BlockRef> span;
    for (std::size_t i = from; i <= to; ++i)
        span.push_back((*list)[i]);
    // Up moves the leading `unit_len` blocks behind the rest; down moves the
    // trailing ones in front.
    if (up)
        std::rotate(span.begin(), span.begin() + static_cast<std::ptrdiff_t>(unit_len), span.end());
    else
        std::rotate(span.begin(), span.end() - static_cast<std::ptrdiff_t>(unit_len), span.end());
    for (std::size_t i = 0; i < span.size(); ++i)
        (*list)[from + i] = std::move(span[i]);
    return {};
}

CmdResult move_outline(Session& s, bool up, std::size_t first, std::size_t last) {
    const auto levels = outline::levels(s.document);
    const auto hidden = outline::hidden(levels, s.view.outline);
    const std::size_t n = levels.size();
    std::size_t unit_end = last;
    while (unit_end + 1 < n && hidden[unit_end + 1])
        ++unit_end;
    std::size_t span_first = first, span_last = unit_end, moved = 0;
    std::ptrdiff_t d = 0;
    if (up) {
        std::size_t k = first;
        bool found = false;
        while (k > 0) {
            --k;
            if (!hidden[k]) {
                found = true;
                break;
            }
        }
        if (!found)
            return core_base::err(CmdError::failed("already at the top"));
        span_first = k;
        moved = first - k; // the blocks K.. that the unit jumps over go behind it
        d = -static_cast<std::ptrdiff_t>(first - k);
    } else {
        if (unit_end + 1 >= n)
            return core_base::err(CmdError::failed("already at the bottom"));
        std::size_t next_end = unit_end + 1;
        while (next_end + 1 < n && hidden[next_end + 1])
            ++next_end;
        span_last = next_end;
        moved = next_end - unit_end;
        d = static_cast<std::ptrdiff_t>(moved);
    }
    const scribola_doc::Path top{0};
    SEVO_CHECK(rotate_span(s, scribola_doc::StoryRef::body(), top, span_first, span_last, up, moved));
    const std::size_t count = s.document.body.size();
    s.selection.anchor = outline::remap_after_move(s.document, first, unit_end, d, count, s.selection.anchor);
    s.selection.focus = outline::remap_after_move(s.document, first, unit_end, d, count, s.selection.focus);
    s.clamp_selection();
    s.goal_x.reset();
    return sel_result(s);
}

CmdResult move(Session& s, bool up) {
    // Plain names, not a structured binding: the lambdas below capture them.
    const auto ordered = s.selection.ordered();
    const auto start = ordered.first, end = ordered.second;
    if (s.view.mode == session::ViewMode::Outline && start.story.is_body && end.story.is_body &&
        start.path.size() == 1 && end.path.size() == 1)
        if (auto range = outline::selected_block_range(s))
            return move_outline(s, up, range->first, range->second);
    auto parent = [](const scribola_doc::Path& p) {
        return std::vector<std::uint32_t>(p.ix.begin(), p.ix.end() - (p.ix.empty() ? 0 : 1));
    };
    if (!(start.story == end.story) || start.path.empty() || start.path.size() != end.path.size() ||
        parent(start.path) != parent(end.path))
        return core_base::err(CmdError::failed(
            "select paragraphs in one place (not across table cells) to move them"));
    const std::size_t first = start.path.last();
    std::size_t last = end.path.last();
    if (end.off == 0 && last > first)
        --last;
    const scribola_doc::Blocks* list = s.document.container(start.story, start.path);
    if (!list)
        return core_base::err(CmdError::failed("bad range"));
    std::size_t neighbour = 0;
    if (up) {
        if (first == 0)
            return core_base::err(CmdError::failed("already at the top"));
        neighbour = first - 1;
    } else {
        if (last + 1 >= list->size())
            return core_base::err(CmdError::failed("already at the bottom"));
        neighbour = last + 1;
    }
    if (neighbour >= list->size() || !(*list)[neighbour]->para())
        return core_base::err(CmdError::failed("a table is in the way"));
    const std::size_t count = list->size();
    SEVO_CHECK(rotate_span(s, start.story, start.path, up ? neighbour : first, up ? last : neighbour,
                           up, 1));
    auto remap = [&](Pos p) {
        if (!(p.story == start.story) || p.path.size() != start.path.size() ||
            parent(p.path) != parent(start.path))
            return p;
        const std::size_t b = p.path.last();
        if (b >= first && b <= last) {
            p.path = p.path.with_last(static_cast<std::uint32_t>(up ? b - 1 : b + 1));
        } else if (!up && b == last + 1 && p.off == 0) {
            if (last + 2 < count) {
                p.path = p.path.with_last(static_cast<std::uint32_t>(last + 2));
            } else {
                p.path = p.path.with_last(static_cast<std::uint32_t>(last + 1));
                p.off = SIZE_MAX;
            }
        }
        return s.document.clamp(p);
    };
    s.selection = session::Selection{remap(s.selection.anchor), remap(s.selection.focus)};
    s.goal_x.reset();
    return sel_result(s);
}

CmdResult promote(Session& s, bool up) {
    // The hidden headings under collapsed headings of the selection move with them.
    std::vector<std::pair<std::size_t, std::uint8_t>> hidden_heads;
    if (s.view.mode == session::ViewMode::Outline && !s.view.outline.collapsed.empty())
        if (auto range = outline::selected_block_range(s)) {
            const auto levels = outline::levels(s.document);
            std::vector<bool> taken(levels.size(), false);
            for (const auto& h : s.view.outline.collapsed) {
                if (h.index < range->first || h.index > range->second || h.index >= levels.size() ||
                    levels[h.index] > 9)
                    continue;
                for (std::size_t j = h.index + 1; j < levels.size() && levels[j] > levels[h.index]; ++j)
                    if (levels[j] <= 9 && !taken[j]) {
                        taken[j] = true;
                        hidden_heads.emplace_back(j, levels[j]);
                    }
            }
        }
    const auto [start, end] = s.selection.ordered();
    std::uint8_t reference = 1;
    for (const auto& path : s.document.para_paths(start.story)) {
        if (!(path < start.path))
            break;
        if (const Paragraph* p = s.document.para_at(Pos{start.story, path, 0}))
            if (auto l = heading_level(s, p->props))
                reference = *l;
    }
    bool changed = false;
    for (const auto& path : s.document.paths_between(start, end)) {
        const Paragraph* p = s.document.para_at(Pos{start.story, path, 0});
        if (!p)
            continue;
        if (p->props.numbering && p->props.numbering->num != 0) {
            const std::uint8_t lv = p->props.numbering->level;
            if ((up && lv == 0) || (!up && lv >= 8))
                continue;
            SEVO_TRY(auto pm, s.document.para_mut(start.story, path));
            pm->props.numbering->level = static_cast<std::uint8_t>(up ? lv - 1 : lv + 1);
            pm->touch();
            changed = true;
            continue;
        }
        std::optional<std::uint8_t> target;
        if (auto n = heading_level(s, p->props)) {
            if (up && *n > 1)
                target = static_cast<std::uint8_t>(*n - 1);
            else if (!up && *n < 9)
                target = static_cast<std::uint8_t>(*n + 1);
        } else if (up) {
            target = reference;
        }
        if (!target)
            continue;
        SEVO_CHECK(para::set_heading(s, start.story, path, true, *target));
        changed = true;
    }
    if (!changed)
        return core_base::err(CmdError::failed(up ? "nothing to promote" : "nothing to demote"));
    for (const auto& [index, w] : hidden_heads) {
        const std::uint8_t m = up ? static_cast<std::uint8_t>(std::max(1, w - 1))
                                  : static_cast<std::uint8_t>(std::min(9, w + 1));
        if (m != w)
            SEVO_CHECK(para::set_heading(s, scribola_doc::StoryRef::body(),
                                         scribola_doc::Path{static_cast<std::uint32_t>(index)}, true, m));
    }
    return sel_result(s);
}

} // namespace

namespace handlers {
CmdResult move_up(Session& s, const jsonkit::Value&) { return move(s, true); }
CmdResult move_down(Session& s, const jsonkit::Value&) { return move(s, false); }
CmdResult promote(Session& s, const jsonkit::Value&) { return para_more::promote(s, true); }
CmdResult demote(Session& s, const jsonkit::Value&) { return para_more::promote(s, false); }
} // namespace handlers

} // namespace scribola_engine::cmd::para_more
