// Sorting the selected paragraphs by their text: leading numbers first in
// numeric order, then the collation order of the paragraph's language. The
// blocks are rearranged as shared references, so each keeps its identity.
#include <algorithm>
#include <cmath>

#include "paragraphs/more_handlers.hpp"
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
