#pragma once
// Pages put together by hand for the hit-testing tests: paragraph pieces of
// hand-made or real paragraph layouts placed where a test wants them, with
// the body's pieces entered in the layout's piece index.
#include "scribola_layout/hit.hpp"
#include "scribola_layout/page.hpp"
#include "synthetic.hpp"

#include <memory>
#include <ostream>
#include <utility>
#include <vector>

namespace scribola_doc {
// Readable positions in test failures.
inline void PrintTo(const Pos &p, std::ostream *os) { *os << p.story.text() << " " << p.path.text() << " @" << p.off; }
} // namespace scribola_doc

namespace hit_pages {

using scribola_doc::StoryRef;
using scribola_layout::DocLayout;
using scribola_layout::Page;
using scribola_layout::Path;
using scribola_layout::Placed;
using LayoutPtr = std::shared_ptr<const scribola_layout::para::ParaLayout>;

// A hand-made paragraph (6 pt letters, see synthetic.hpp) filled at a width.
inline LayoutPtr made(std::string_view text, float width, std::vector<std::uint8_t> levels = {}) {
    return std::make_shared<const scribola_layout::para::ParaLayout>(
        synthetic::fill(synthetic::make(text, std::move(levels)), width));
}

enum class List { Items, Header, Footer };

// Places lines [first, end) of a layout at (x, y) on a page (added as needed).
inline void place(DocLayout &d, std::size_t page, StoryRef story, Path path, LayoutPtr layout, float x, float y,
                  std::uint64_t first = 0, std::uint64_t end = UINT64_MAX, std::uint8_t turn = 0,
                  List list = List::Items) {
    while (d.pages.size() <= page) {
        Page p;
        p.width = 600, p.height = 800;
        d.pages.push_back(p);
    }
    Placed::Lines l;
    l.path = std::move(path), l.story = story, l.layout = layout;
    l.first = first, l.end = std::min<std::uint64_t>(end, layout->lines.size());
    l.x = x, l.y = y, l.turn = turn;
    auto &pg = d.pages[page];
    auto &to = list == List::Items ? pg.items : list == List::Header ? pg.header : pg.footer;
    to.push_back({l});
    if (list == List::Items && story.is_body)
        d.lines[scribola_layout::LineKey{story, l.path}].emplace_back(page, to.size() - 1);
}

inline scribola_doc::Pos at(Path path, std::size_t off, StoryRef story = StoryRef::body()) {
    return scribola_doc::Pos{story, scribola_doc::Path(std::move(path)), off};
}

} // namespace hit_pages
