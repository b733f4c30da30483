// Comment threads for the balloon column: anchors in document order and the
// replies of each thread, with their bounds; the cards laid out beside the
// pages of the small page of round metrics.
#include "scribola_layout/balloons.hpp"

#include <gtest/gtest.h>

#include "round_page.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_layout/display.hpp"
#include "scribola_layout/hit.hpp"

// A namespace of its own: the test files share compilation units.
namespace balloons_test {

using namespace scribola_layout::balloons;
using scribola_doc::para::InlineObject;

namespace {

scribola_doc::CommentInfo comment(std::optional<std::uint32_t> parent = std::nullopt) {
    scribola_doc::CommentInfo c;
    c.author = "Ann";
    c.parent = parent;
    return c;
}

// A body paragraph "x" with start marks of the ids before it.
scribola_doc::BlockRef marked(std::initializer_list<std::uint32_t> ids) {
    auto p = scribola_doc::Paragraph::with_text("x", {});
    for (auto id : ids) EXPECT_TRUE(p.insert_object(p.text.size(), InlineObject(InlineObject::CommentStart{id}), {}));
    return scribola_doc::para_block(p);
}

} // namespace

TEST(Balloons, AnchorsOfThreadRootsInDocumentOrder) {
    auto doc = scribola_doc::Document::new_();
    EXPECT_TRUE(anchors(doc).empty());
    auto& c = doc.comments.mut();
    c[1] = comment();
    c[2] = comment(1);  // a reply: no balloon of its own
    c[3] = comment(99); // its parent was deleted: a thread of its own
    c[4] = comment(5);  // two comments naming each other
    c[5] = comment(4);
    c[6] = comment(7);  // a cycle of three: 64 steps end elsewhere
    c[7] = comment(8);
    c[8] = comment(6);
    doc.body.clear();
    doc.body.push_back(marked({2, 1}));
    doc.body.push_back(marked({3, 1, 42, 4, 5, 6}));
    const auto got = anchors(doc);
    std::vector<std::uint32_t> ids;
    for (const auto& a : got) ids.push_back(a.id);
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{1, 3, 4, 5}));
    // The first mark wins: comment 1 stands in the first paragraph, after
    // its reply's mark.
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0].pos.path, scribola_doc::Path{0});
    EXPECT_EQ(got[0].pos.off, 4u);
    EXPECT_EQ(doc.block(scribola_doc::StoryRef::body(), scribola_doc::Path{0})->para()->object_at(got[0].pos.off)->as<InlineObject::CommentStart>()->id, 1u);

    const auto r = replies(doc);
    EXPECT_EQ(r, (std::map<std::uint32_t, std::vector<std::uint32_t>>{{1, {2}}, {6, {8}}, {7, {6}}, {8, {7}}}));
}

TEST(Balloons, BoundsOnAnchorsAndReplies) {
    auto doc = scribola_doc::Document::new_();
    auto& c = doc.comments.mut();
    c[0] = comment();
    for (std::uint32_t i = 1; i <= 250; ++i) c[i] = comment(0);
    for (std::uint32_t i = 1000; i < 6100; ++i) c[i] = comment();
    doc.body.clear();
    for (std::uint32_t i = 1000; i < 6100; i += 100) {
        std::vector<std::uint32_t> ids;
        auto p = scribola_doc::Paragraph::with_text("x", {});
        for (std::uint32_t k = i; k < i + 100; ++k)
            ASSERT_TRUE(p.insert_object(p.text.size(), InlineObject(InlineObject::CommentStart{k}), {}));
        doc.body.push_back(scribola_doc::para_block(p));
    }
    EXPECT_EQ(anchors(doc).size(), max_anchors);
    const auto r = replies(doc);
    ASSERT_EQ(r.at(0).size(), max_replies);
    EXPECT_EQ(r.at(0).front(), 1u);
    EXPECT_EQ(r.at(0).back(), 200u);
}

namespace {

using scribola_layout::Placed;
using scribola_layout::Page;
using scribola_doc::props::Rgb;

// A comment of the author with one round line of text in part `part`.
void add_comment(round_page::Env &e, std::uint32_t id, std::string author, std::optional<std::uint32_t> parent = {}) {
    const std::uint32_t part = 1000 + id;
    auto info = comment(parent);
    info.author = std::move(author);
    info.part = part;
    e.doc.comments.mut()[id] = info;
    scribola_doc::Part story;
    story.kind = scribola_doc::PartKind::Comment;
    story.blocks.push_back(scribola_doc::para_block(round_page::para(0, "note")));
    e.doc.parts[part] = std::move(story);
}

// A body paragraph of round lines with start marks of the ids at the
// beginning of line `line`.
scribola_doc::Paragraph anchored(int lines, int line, std::initializer_list<std::uint32_t> ids) {
    auto p = round_page::para(lines);
    std::size_t at = std::size_t(line) * 20;
    for (auto id : ids) {
        EXPECT_TRUE(p.insert_object(at, InlineObject(InlineObject::CommentStart{id}), round_page::chars()));
        at += 3;
    }
    return p;
}

struct CardSeen {
    float top = 0, height = 0;
    Rgb color;
    std::vector<std::string> authors;
    std::size_t separators = 0, texts = 0;
};

// The cards of a page, read back from its items: a white 198 pt fill opens one.
std::vector<CardSeen> cards_of(const Page &page) {
    std::vector<CardSeen> out;
    for (std::size_t i = 0; i < page.items.size(); ++i) {
        const auto &v = page.items[i].v;
        if (const auto *f = std::get_if<Placed::Fill>(&v); f && f->w == 198 && f->color == Rgb{255, 255, 255}) {
            out.push_back({f->y, f->h, {}, {}, 0, 0});
            if (i + 1 < page.items.size())
                if (const auto *bar = std::get_if<Placed::Fill>(&page.items[i + 1].v)) out.back().color = bar->color;
            continue;
        }
        if (out.empty()) continue;
        if (const auto *r = std::get_if<Placed::Rule>(&v); r && r->color == Rgb{200, 200, 200}) ++out.back().separators;
        if (const auto *l = std::get_if<Placed::Lines>(&v)) {
            if (const auto *own = l->own()) out.back().authors.push_back(own->text);
            else if (!l->story.is_body) ++out.back().texts;
        }
    }
    return out;
}

} // namespace

TEST(Balloons, CardsBesideTheirAnchorsOnEveryPageWidened) {
    round_page::Env e;
    // Comments 1 (two replies, the second by a blank author) and 4 on the
    // second line of a page tall enough for both cards; a second page
    // without comments.
    e.doc.last_section.mut().page_h = 400;
    e.add(anchored(26, 1, {1, 4}));
    add_comment(e, 1, "Ann");
    add_comment(e, 2, "Bob", 1);
    add_comment(e, 3, " ", 1);
    add_comment(e, 4, "Cid");
    const auto plain = e.run();
    e.options.balloons = true;
    const auto d = e.run();
    ASSERT_EQ(d.pages.size(), 2u);
    for (const auto &page : d.pages) {
        EXPECT_EQ(page.width, 416);
        EXPECT_EQ(page.balloon_width, 216);
    }
    EXPECT_EQ(plain.pages.front().width, 200);
    EXPECT_TRUE(cards_of(d.pages[1]).empty());

    const auto cards = cards_of(d.pages[0]);
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0].authors, (std::vector<std::string>{"Ann", "Bob", "Author"}));
    EXPECT_EQ(cards[0].separators, 2u);
    EXPECT_EQ(cards[0].texts, 3u);
    EXPECT_EQ(cards[1].authors, (std::vector<std::string>{"Cid"}));
    EXPECT_EQ(cards[1].separators, 0u);
    // Authors take colours by first appearance: Ann, Bob, " ", Cid.
    EXPECT_EQ(cards[0].color, scribola_layout::display::author_color(0));
    EXPECT_EQ(cards[1].color, scribola_layout::display::author_color(3));
    // The second line's bottom is 50 + 24: the first card starts 10 above
    // it, the second 6 below the first.
    EXPECT_FLOAT_EQ(cards[0].top, 64);
    EXPECT_FLOAT_EQ(cards[1].top, cards[0].top + cards[0].height + 6);
    // Three comments, each an author line and a 12 pt text line, and two
    // separators of 6 between them.
    EXPECT_GT(cards[0].height, 5 + 3 * (2 + 12) + 2 * 6 + 5);
    // The leader from the anchor to the page edge and on to the card.
    bool leader = false;
    for (const auto &item : d.pages[0].items)
        if (const auto *r = std::get_if<Placed::Rule>(&item.v); r && r->dash == 4 && r->to.first == 200)
            leader = leader || (r->from.second == 74 && r->color == cards[0].color);
    EXPECT_TRUE(leader);
    // The body is where it was without the column.
    EXPECT_EQ(round_page::stretches(d, 0), round_page::stretches(plain, 0));
}

TEST(Balloons, CardsKeepAboveTheBottomAndColoursCycle) {
    round_page::Env e;
    // Seven authors anchored on the last line of the page.
    e.add(anchored(8, 7, {1, 2, 3, 4, 5, 6, 7}));
    const char *names[] = {"A", "B", "C", "D", "E", "F", "G"};
    for (std::uint32_t i = 0; i < 7; ++i) add_comment(e, i + 1, names[i]);
    e.options.balloons = true;
    const auto d = e.run();
    const auto cards = cards_of(d.pages.at(0));
    ASSERT_EQ(cards.size(), 7u);
    EXPECT_EQ(cards[6].color, scribola_layout::display::author_color(0));
    EXPECT_EQ(cards[1].color, scribola_layout::display::author_color(1));
    // Pushed up to end at the page height less 12, 6 apart.
    EXPECT_FLOAT_EQ(cards[6].top + cards[6].height, 188);
    for (std::size_t i = 1; i < cards.size(); ++i)
        EXPECT_FLOAT_EQ(cards[i - 1].top + cards[i - 1].height + 6, cards[i].top);
}

TEST(Balloons, NoCommentsNoColumn) {
    round_page::Env e;
    e.add(round_page::para(2));
    add_comment(e, 1, "Ann"); // never anchored
    e.options.balloons = true;
    const auto d = e.run();
    EXPECT_EQ(d.pages.front().width, 200);
    EXPECT_EQ(d.pages.front().balloon_width, 0);
}

} // namespace balloons_test
