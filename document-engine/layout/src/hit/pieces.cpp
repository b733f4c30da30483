// Where a paragraph's lines sit on the pages: its pieces, the line holding an
// offset, and the upright lines of a page.
#include "hit_util.hpp"

#include <algorithm>
#include <limits>

namespace scribola_layout::hit {

// The spans view the page's own vectors, so they hold only while the page lives and its lists stay
// unchanged. A header or footer story also searches the page's items, after its header and footer,
// so callers still filter each item with of_story.
std::vector<std::span<const Placed>> page_items(const Page &page, scribola_doc::StoryRef story) {
    if (story.is_body) return {std::span<const Placed>(page.items)};
    return {std::span<const Placed>(page.header), std::span<const Placed>(page.footer),
            std::span<const Placed>(page.items)};
}

// Each LineHit keeps bare pointers to the path and layout of its placed item; the pages must
// outlive the result.
std::vector<LineHit> page_lines(const Page &page, scribola_doc::StoryRef story) {
    std::vector<LineHit> out;
    // Every click and caret move lists a page's lines: room for a full page
    // at once spares the growing buffer's copies.
    out.reserve(64);
    for (const auto list : page_items(page, story)) {
        for (const auto &item : list) {
            const auto *l = std::get_if<Placed::Lines>(&item.v);
            if (!l || l->turn != 0 || !l->layout || !detail::of_story(*l, story)) continue;
            const auto &L = l->layout->lines;
            // Without this check the read of the first line's top below could run past the lines.
            if (l->first >= L.size()) continue;
            // Line tops count from the paragraph's start, while y is where this piece begins on
            // the page. For a piece at y 72 whose first line has top 300, a line with top 314 and
            // height 14 spans 86 to 100.
            const float first_top = L[l->first].top;
            for (std::uint64_t i = l->first; i < l->end && i < L.size(); ++i) {
                LineHit h;
                h.story = l->story;
                h.path = &l->path;
                h.layout = l->layout.get();
                h.line = i;
                h.x = l->x;
                h.top = l->y + (L[i].top - first_top);
                h.bottom = h.top + L[i].height;
                h.left = l->x + L[i].x_start;
                h.right = l->x + L[i].x_end;
                out.push_back(h);
            }
        }
    }
    return out;
}

// Unlike page_lines, this keeps turned pieces and those with a null layout, so callers test the
// layout before using it. A page index past the end gives an empty list.
std::vector<Piece> pieces_on_page(const std::vector<Page> &pages, std::size_t page, std::uint32_t part,
                                  const Path &path) {
    std::vector<Piece> out;
    if (page >= pages.size()) return out;
    const auto story = scribola_doc::StoryRef::part(part);
    for (const auto list : page_items(pages[page], story))
        for (const auto &item : list)
            if (const auto *l = std::get_if<Placed::Lines>(&item.v); l && detail::of_story(*l, story) && l->path == path)
                out.push_back({page, l});
    return out;
}

namespace {

// The smallest first line and the largest end line of some pieces.
std::pair<std::uint64_t, std::uint64_t> pieces_span(const std::vector<Piece> &ps) {
    // An empty list would give the largest integer and 0, so callers pass only lists that hold a
    // piece. Pieces 0 to 5 and 5 to 9 give 0 and 9.
    std::uint64_t m = std::numeric_limits<std::uint64_t>::max(), M = 0;
    for (const auto &p : ps) m = std::min<std::uint64_t>(m, p.lines->first), M = std::max<std::uint64_t>(M, p.lines->end);
    return {m, M};
}

} // namespace

std::vector<Piece> para_pieces(const DocLayout &layout, scribola_doc::StoryRef story, const Path &path,
                               std::size_t hint) {
    std::vector<Piece> out;
    const auto &pages = layout.pages;
    if (story.is_body) {
        // Body paragraphs are found through the layout's index of page and item numbers; the hint
        // plays no part here.
        auto it = layout.lines.find(LineKey{story, path});
        if (it == layout.lines.end()) return out;
        for (const auto &[pi, ii] : it->second) {
            if (pi >= pages.size() || ii >= pages[pi].items.size()) continue;
            if (const auto *l = std::get_if<Placed::Lines>(&pages[pi].items[ii].v)) out.push_back({pi, l});
        }
        return out;
    }
    // Headers and footers repeat on many pages: the copy on the page the user
    // looks at comes first, and only the pages next to it that continue the
    // paragraph join it.
    std::size_t start = pages.size();
    if (hint < pages.size()) {
        out = pieces_on_page(pages, hint, story.id, path);
        if (!out.empty()) start = hint;
    }
    // A start equal to the page count means no copy was found yet. The first page with one ends
    // the search, and the hint page, already tried, is skipped.
    for (std::size_t p = 0; start == pages.size() && p < pages.size(); ++p) {
        if (p == hint) continue;
        out = pieces_on_page(pages, p, story.id, path);
        if (!out.empty()) start = p;
    }
    if (out.empty()) return out;
    auto [m, M] = pieces_span(out);
    const auto *layout0 = out.front().lines->layout.get();
    // A null layout counts as no lines, which keeps the forward walk from running.
    const std::uint64_t n = layout0 ? layout0->lines.size() : 0;
    for (std::size_t p = start; m > 0 && p-- > 0;) {
        auto more = pieces_on_page(pages, p, story.id, path);
        if (more.empty()) break;
        m = std::min(m, pieces_span(more).first);
        out.insert(out.end(), more.begin(), more.end());
    }
    for (std::size_t p = start + 1; M < n && p < pages.size(); ++p) {
        auto more = pieces_on_page(pages, p, story.id, path);
        if (more.empty()) break;
        M = std::max(M, pieces_span(more).second);
        out.insert(out.end(), more.begin(), more.end());
    }
    return out;
}

std::optional<std::size_t> line_holding(const para::ParaLayout &layout, std::uint64_t offset) {
    const auto &L = layout.lines;
    if (L.empty()) return std::nullopt;
    for (std::size_t i = 0; i + 1 < L.size(); ++i) {
        if (offset < L[i + 1].start_offset) return i;
        const auto k = L[i].ending;
        if (k >= 1 && k <= 3 && offset < L[i].end_offset) return i;
    }
    return L.size() - 1;
}

namespace detail {

std::optional<Located> locate(const DocLayout &layout, const scribola_doc::Pos &pos, std::size_t hint) {
    for (const auto &piece : para_pieces(layout, pos.story, pos.path.ix, hint)) {
        const auto *L = piece.lines->layout.get();
        if (!L) continue;
        const auto line = line_holding(*L, pos.off);
        if (!line) return std::nullopt;
        // The end is exclusive, so a line at a page split matches the piece that starts with it,
        // not the one before.
        if (*line >= piece.lines->first && *line < piece.lines->end) return Located{piece, *line};
    }
    return std::nullopt;
}

} // namespace detail
} // namespace scribola_layout::hit
