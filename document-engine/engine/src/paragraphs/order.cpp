// Moving, promoting and sorting whole paragraphs. Sorting puts leading
// numbers first in numeric order, then the collation order of the
// paragraph's language. Blocks are rearranged as shared references, so each
// keeps its identity; in Outline view a heading moves with what it hides.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "core_base/text.hpp"
#include "outline/outline.hpp"
#include "scribola_layout/outline_view.hpp"
#include "paragraphs/more_handlers.hpp"
#include "scribola_engine/para_cmds.hpp"
#include "scribola_doc/collate.hpp"
#include "scribola_engine/session.hpp"

namespace scribola_engine::cmd::para {

using scribola_doc::Paragraph;
using scribola_doc::Pos;

namespace {

// A paragraph's place in the sort: its leading number, if any, and its key's
// bytes in one buffer shared by all. The sixteen bytes after what every key
// begins with are kept beside it, so most comparisons read no key at all.
struct SortItem {
    double number = 0;
    bool numbered = false;
    std::uint32_t index = 0;
    std::size_t key_at = 0, key_len = 0;
    std::uint64_t head[2] = {0, 0};
};

std::uint64_t big_endian(std::string_view bytes) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < 8; ++i)
        v = (v << 8) | (i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u);
    return v;
}

std::optional<double> leading_number(std::string_view t) {
    // Any Unicode white space before the digits is trimmed, a no-break space
    // or a page break as much as a space.
    std::size_t a = 0;
    while (a < t.size()) {
        const auto d = core_base::text::utf8_decode(t, a);
        if (!d.valid || !core_base::text::is_white_space(d.c))
            break;
        a += d.length;
    }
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
    if (lang.empty() && s.default_language)
        lang = *s.default_language;
    SEVO_TRY(auto* list, s.document.container_mut(start.story, start.path));
    if (last >= list->size() || first > last)
        return core_base::err(CmdError::failed("bad range"));
    std::vector<SortItem> items;
    items.reserve(last - first + 1);
    std::string keys;
    keys.reserve((last - first + 1) * 64);
    std::string spelled;
    // The blocks are read chunk by chunk of the list, each looked up once.
    const scribola_doc::Blocks& read = *list;
    for (std::size_t c = read.chunk_of(first), i = first; i <= last; ++c) {
        const auto handles = read.chunk(c);
        for (std::size_t k = i - read.chunk_range(c).first; k < handles.size() && i <= last; ++k, ++i) {
            const Paragraph* p = handles[k]->para();
            if (!p)
                return core_base::err(
                    CmdError::failed("sorting tables isn't supported here; use Table › Sort"));
            // Only objects make the plain text differ from the paragraph's own.
            std::string_view text = p->text;
            if (!p->objects.empty()) {
                spelled = p->plain_text();
                text = spelled;
            }
            const auto number = leading_number(text);
            const std::size_t at = keys.size();
            scribola_doc::collate::append_sort_bytes(keys, text, lang);
            items.push_back(SortItem{number.value_or(0), number.has_value(),
                                     static_cast<std::uint32_t>(i - first), at, keys.size() - at});
        }
    }
    const std::string_view all_keys = keys;
    auto key_of = [&](const SortItem& it) { return all_keys.substr(it.key_at, it.key_len); };
    std::size_t common = items.empty() ? 0 : items.front().key_len;
    for (const SortItem& it : items) {
        const auto a = key_of(items.front()), b = key_of(it);
        std::size_t n = 0;
        const std::size_t most = std::min({common, a.size(), b.size()});
        while (n < most && a[n] == b[n])
            ++n;
        common = n;
    }
    for (SortItem& it : items) {
        const auto k = key_of(it);
        const auto rest = k.substr(std::min(common, k.size()));
        it.head[0] = big_endian(rest);
        it.head[1] = big_endian(rest.substr(std::min<std::size_t>(8, rest.size())));
    }
    // Numbered paragraphs first, by number; then by key; equal ones keep
    // their order either way. The sort goes in two passes: first by what
    // each item holds (number and the key's first sixteen bytes past the
    // common prefix), then each run that those leave equal by the whole key.
    // The keys lie in paragraph order, so a comparison reaching them after
    // the first pass has shuffled the items waits for memory; the runs are
    // known before the second pass, which fetches the keys of the runs ahead
    // while it sorts one.
    auto by_head = [](const SortItem& a, const SortItem& b) {
        if (a.numbered != b.numbered)
            return a.numbered ? -1 : 1;
        if (a.numbered && a.number != b.number)
            return a.number < b.number ? -1 : 1;
        for (int h = 0; h < 2; ++h)
            if (a.head[h] != b.head[h])
                return a.head[h] < b.head[h] ? -1 : 1;
        return 0;
    };
    auto by_key = [&](const SortItem& a, const SortItem& b) {
        const int c = key_of(a).compare(key_of(b));
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    };
    const int sign = descending ? -1 : 1;
    std::sort(items.begin(), items.end(), [&](const SortItem& a, const SortItem& b) {
        const int c = sign * by_head(a, b);
        return c != 0 ? c < 0 : a.index < b.index;
    });
    // Keys of at most sixteen bytes past the common prefix lie whole in the
    // heads: a run of such keys of one length is a run of equal keys, left
    // in the order of the first pass.
    const auto settled = [&](std::size_t a, std::size_t b) {
        for (std::size_t k = a; k < b; ++k)
            if (items[k].key_len > common + 16 || items[k].key_len != items[a].key_len)
                return false;
        return true;
    };
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    for (std::size_t a = 0; a < items.size();) {
        std::size_t b = a + 1;
        while (b < items.size() && by_head(items[a], items[b]) == 0)
            ++b;
        if (b - a > 1 && !settled(a, b))
            runs.emplace_back(a, b);
        a = b;
    }
    constexpr std::size_t AHEAD = 32;
    auto fetch = [&](std::size_t r) {
        for (std::size_t k = runs[r].first; k < runs[r].second; ++k) {
            const char* key = all_keys.data() + items[k].key_at;
            __builtin_prefetch(key + common);
            __builtin_prefetch(key + items[k].key_len - 1);
        }
    };
    for (std::size_t r = 0; r < std::min(AHEAD, runs.size()); ++r)
        fetch(r);
    for (std::size_t r = 0; r < runs.size(); ++r) {
        if (r + AHEAD < runs.size())
            fetch(r + AHEAD);
        std::sort(items.begin() + std::ptrdiff_t(runs[r].first), items.begin() + std::ptrdiff_t(runs[r].second),
                  [&](const SortItem& a, const SortItem& b) {
                      const int c = sign * by_key(a, b);
                      return c != 0 ? c < 0 : a.index < b.index;
                  });
    }
    // The handles move out in their old order and back in the new one: no
    // block's count of owners is touched in an order that jumps about. Each
    // chunk of the list is looked up, and made the list's own, once.
    std::vector<std::optional<scribola_doc::BlockRef>> held;
    held.reserve(items.size());
    auto each_handle = [&](auto&& f) {
        for (std::size_t c = list->chunk_of(first), i = first; i <= last; ++c) {
            const auto handles = list->chunk_mut(c);
            for (std::size_t k = i - list->chunk_range(c).first; k < handles.size() && i <= last; ++k, ++i)
                f(handles[k], i - first);
        }
    };
    each_handle([&](scribola_doc::BlockRef& h, std::size_t) { held.emplace_back(std::move(h)); });
    each_handle([&](scribola_doc::BlockRef& h, std::size_t i) { h = std::move(*held[items[i].index]); });
    Pos anchor = start;
    anchor.path = start.path.with_last(static_cast<std::uint32_t>(first));
    anchor.off = 0;
    s.selection = session::Selection{anchor, end};
    s.clamp_selection();
    return sel_result(s);
}

} // namespace scribola_engine::cmd::para

// ---- moves and promotion ----

namespace scribola_engine::cmd::para {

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
    const auto levels = scribola_layout::outline::levels(s.document);
    const auto hidden = outline::hidden(levels, s.view.outline.view());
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

} // namespace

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
            const auto levels = scribola_layout::outline::levels(s.document);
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

namespace handlers {
CmdResult move_up(Session& s, const jsonkit::Value&) { return para::move(s, true); }
CmdResult move_down(Session& s, const jsonkit::Value&) { return para::move(s, false); }
CmdResult promote(Session& s, const jsonkit::Value&) { return para::promote(s, true); }
CmdResult demote(Session& s, const jsonkit::Value&) { return para::promote(s, false); }
} // namespace handlers

} // namespace scribola_engine::cmd::para
