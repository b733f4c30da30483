// Page layout with a font of round metrics: every character is 5 pt wide at
// 10 pt and every line exactly 12 pt tall, so breaks are counted by hand.
#include "layout_fonts.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_doc/section.hpp"
#include "scribola_layout/cache.hpp"
#include "scribola_layout/page.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <tuple>

using namespace scribola_layout;
using scribola_doc::Block;
using scribola_doc::BlockRef;
using scribola_doc::CharProps;
using scribola_doc::Paragraph;
using scribola_doc::SectionProps;
using scribola_doc::StoryRef;
using scribola_doc::section::SectionStart;

namespace {

// A paragraph of `lines` lines at a text width of 100 pt (20 characters):
// four words of four letters fill one line.
Paragraph page_para(int lines, const std::string &word = "abcd") {
    CharProps c;
    c.font = "Fixture Round";
    c.size = 10;
    std::string text;
    for (int i = 0; i < 4 * lines; ++i) text += (i ? " " : "") + word;
    Paragraph p = Paragraph::with_text(text, c);
    p.mark = c;
    p.props.style = "Normal";
    p.props.space_before = 0, p.props.space_after = 0;
    p.props.line_spacing = scribola_doc::props::LineSpacing::exactly(12);
    return p;
}

// A page of 200 x 200 pt with 50 pt margins: a body 100 pt wide and tall,
// which holds eight lines.
SectionProps page_small() {
    SectionProps s;
    s.page_w = 200, s.page_h = 200;
    s.margin_top = s.margin_bottom = s.margin_left = s.margin_right = 50;
    return s;
}

struct PageEnv {
    scribola_doc::Document doc = scribola_doc::Document::new_();
    LayoutCache cache;
    LayoutOptions options;
    PageEnv() {
        layout_fonts::use_test_fonts();
        doc.body = {};
        doc.last_section = page_small();
    }
    void add(Paragraph p) { doc.body.push_back(BlockRef(Block(std::move(p)))); }
    // Ends the section at the last paragraph with these properties.
    void end_section(SectionProps s) {
        auto &b = doc.body[doc.body.size() - 1];
        Paragraph p = *b->para();
        p.section = s;
        b = BlockRef(Block(std::move(p)));
    }
    DocLayout run() { return layout(doc, cache, options); }
};

// (page, first line, end line) of every piece of block b.
using PagePiece = std::tuple<std::size_t, std::uint64_t, std::uint64_t>;
std::vector<PagePiece> page_pieces(const DocLayout &d, std::uint32_t b) {
    std::vector<PagePiece> out;
    auto it = d.lines.find(LineKey{StoryRef::body(), {b}});
    if (it == d.lines.end()) return out;
    for (auto [pi, ii] : it->second) {
        const auto &l = std::get<Placed::Lines>(d.pages[pi].items[ii].v);
        out.emplace_back(pi, l.first, l.end);
    }
    return out;
}

const Placed::Lines &page_piece_at(const DocLayout &d, std::uint32_t b, std::size_t k) {
    auto [pi, ii] = d.lines.at(LineKey{StoryRef::body(), {b}}).at(k);
    return std::get<Placed::Lines>(d.pages[pi].items[ii].v);
}

} // namespace

TEST(PageLayout, LinesFillPagesAndContinueOnTheNext) {
    PageEnv e;
    e.add(page_para(3));
    e.add(page_para(20));
    auto d = e.run();
    ASSERT_EQ(d.pages.size(), 3u);
    EXPECT_EQ(page_pieces(d, 0), (std::vector<PagePiece>{{0, 0, 3}}));
    EXPECT_EQ(page_pieces(d, 1), (std::vector<PagePiece>{{0, 0, 5}, {1, 5, 13}, {2, 13, 20}}));
    // A piece's y is the page y of the top of its first shown line.
    EXPECT_FLOAT_EQ(page_piece_at(d, 1, 0).y, 50 + 36);
    EXPECT_FLOAT_EQ(page_piece_at(d, 1, 1).y, 50);
    EXPECT_FLOAT_EQ(page_piece_at(d, 1, 1).x, 50);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(d.pages[i].number, i + 1);
        EXPECT_EQ(d.pages[i].body, (Rect{50, 50, 100, 100}));
    }
}
