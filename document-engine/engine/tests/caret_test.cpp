// Caret movement commands: the logical movers, collapsing a selection,
// extending, visual moves in right-to-left text, line edges, vertical moves
// with their goal x, page moves, caret placement, and the layout-free
// fallbacks.
#include <gtest/gtest.h>

#include "scribola_engine/caret.hpp"
#include "scribola_engine/page_layout.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_layout/hit.hpp"
#include "support.hpp"

using namespace scribola_engine;
using scribola_doc::Document;
using scribola_doc::Pos;
using session::Selection;
using session::Session;
using support::J;
using support::sel_text;

namespace caret_tests {

void place(Session& s, std::uint32_t block, std::size_t off) {
    s.selection = Selection::caret(Pos::body(block, off));
}

// Runs a command that must succeed and answers the selection text.
std::string go(Session& s, std::string_view id, std::string_view args = "{}") {
    auto r = s.run(id, J(args));
    EXPECT_TRUE(r.ok()) << id << ": " << (r.ok() ? "" : r.error().text());
    return sel_text(s);
}

// A session whose layout service lays nothing out: every layout query is empty.
void without_layout(Session& s) {
    s.services.layout = [](const Document&, session::LayoutCache&, const session::LayoutOptions&) {
        return std::make_shared<const session::DocLayout>();
    };
}

const scribola_layout::DocLayout& pages(Session& s) {
    const auto* laid = session::pages_of(*s.layout());
    EXPECT_NE(laid, nullptr);
    return *laid;
}

struct MoveCase {
    const char* text; // paragraphs split at '\n'
    std::uint32_t block;
    std::size_t off;
    const char* id;
    const char* sel; // after the command
};

} // namespace caret_tests

using namespace caret_tests;

TEST(Caret, LogicalMovesInLeftToRightText) {
    const MoveCase cases[] = {
        // Characters: clusters as one step, across paragraph ends, stuck at the story's ends.
        {"abc\ndef", 0, 1, "caret.right", "0:2"},
        {"abc\ndef", 0, 3, "caret.right", "1:0"},
        {"abc\ndef", 1, 3, "caret.right", "1:3"},
        {"abc\ndef", 1, 0, "caret.left", "0:3"},
        {"abc\ndef", 0, 0, "caret.left", "0:0"},
        {"e\xCC\x81x", 0, 0, "caret.right", "0:3"},
        {"e\xCC\x81x", 0, 3, "caret.left", "0:0"},
        {"a\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", 0, 9, "caret.left", "0:1"},
        // Words.
        {"don't stop", 0, 0, "caret.wordRight", "0:6"},
        {"foo, bar", 0, 2, "caret.wordRight", "0:3"},
        {"foo, bar", 0, 3, "caret.wordRight", "0:5"},
        {"foo, bar", 0, 8, "caret.wordLeft", "0:5"},
        {"foo, bar", 0, 5, "caret.wordLeft", "0:0"},
        {"foo, bar", 0, 6, "caret.wordLeft", "0:5"},
        {"one two\nthree", 1, 0, "caret.wordLeft", "0:7"},
        {"one two\nthree", 0, 7, "caret.wordRight", "1:0"},
        {"one two\nthree", 1, 5, "caret.wordRight", "1:5"},
        // Paragraphs.
        {"one\ntwo\nthree", 1, 2, "caret.paraUp", "1:0"},
        {"one\ntwo\nthree", 1, 0, "caret.paraUp", "0:0"},
        {"one\ntwo\nthree", 0, 0, "caret.paraUp", "0:0"},
        {"one\ntwo\nthree", 0, 2, "caret.paraDown", "1:0"},
        {"one\ntwo\nthree", 2, 1, "caret.paraDown", "2:5"},
        // Document ends.
        {"one\ntwo\nthree", 1, 1, "caret.docStart", "0:0"},
        {"one\ntwo\nthree", 1, 1, "caret.docEnd", "2:5"},
    };
    for (const auto& c : cases) {
        Session s(Document::from_text(c.text));
        place(s, c.block, c.off);
        EXPECT_EQ(go(s, c.id), c.sel)
            << c.id << " from " << c.block << ":" << c.off << " in " << c.text;
    }
}

TEST(Caret, NextParagraphStepFromALastTableStaysAtItsStart) {
    Document d = Document::from_text("one");
    d.body.push_back(scribola_doc::table_block(scribola_doc::Table::new_(1, 1, 50)));
    Session s(std::move(d));
    const Pos at = cmd::caret::next_para_step(s, Pos::body(1, 5));
    EXPECT_EQ(at, Pos::body(1, 0));
}

TEST(Caret, ExtendKeepsTheAnchorOnlyForATrueFlag) {
    Session s(Document::from_text("one two\nthree"));
    place(s, 0, 4);
    EXPECT_EQ(go(s, "caret.wordRight", R"({"extend": true})"), "0:4-0:7");
    EXPECT_EQ(go(s, "caret.right", R"({"extend": true})"), "0:4-1:0");
    EXPECT_EQ(go(s, "caret.docEnd", R"({"extend": true})"), "0:4-1:5");
    EXPECT_EQ(go(s, "caret.paraUp", R"({"extend": true})"), "0:4-1:0");
    // Anything but JSON true moves without extending.
    for (const char* args : {R"({"extend": "yes"})", R"({"extend": 1})", "[true]", "null"}) {
        s.selection = Selection{Pos::body(0, 0), Pos::body(0, 4)};
        EXPECT_EQ(go(s, "caret.wordRight", args), "0:7") << args;
    }
}

TEST(Caret, ArrowsCollapseASelectionToTheirSide) {
    Session s(Document::from_text("one two three\n\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D "
                                  "\xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D"));
    scribola_doc::props::CharProps bold;
    bold.bold = true;
    const Selection two_words{Pos::body(0, 8), Pos::body(0, 0)};
    s.selection = two_words;
    s.pending_typing_props = bold;
    EXPECT_EQ(go(s, "caret.left"), "0:0");
    // A collapse is not a move: the waiting formatting stays.
    EXPECT_TRUE(s.pending_typing_props.has_value());
    s.selection = two_words;
    EXPECT_EQ(go(s, "caret.right"), "0:8");
    EXPECT_EQ(go(s, "caret.right"), "0:9");
    EXPECT_FALSE(s.pending_typing_props.has_value());
    // Extending from a selection moves its focus.
    s.selection = two_words;
    EXPECT_EQ(go(s, "caret.right", R"({"extend": true})"), "0:8-0:1");

    // In a right-to-left paragraph left is the selection's end, right its start.
    s.document.para_mut(scribola_doc::StoryRef::body(), scribola_doc::Path{1}).value()->props.bidi =
        true;
    const Selection hebrew{Pos::body(1, 0), Pos::body(1, 8)};
    s.selection = hebrew;
    EXPECT_EQ(go(s, "caret.left"), "1:8");
    s.selection = hebrew;
    EXPECT_EQ(go(s, "caret.right"), "1:0");
}

TEST(Caret, WordMovesSwapInRightToLeftParagraphs) {
    Document d =
        Document::from_text("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D");
    d.para_mut(scribola_doc::StoryRef::body(), scribola_doc::Path{0}).value()->props.bidi = true;
    Session s(std::move(d));
    place(s, 0, 0);
    // Left in a right-to-left paragraph goes on in text order.
    EXPECT_EQ(go(s, "caret.wordLeft"), "0:9");
    EXPECT_EQ(go(s, "caret.wordRight"), "0:0");
}

TEST(Caret, LayoutFreeFallbacks) {
    Session s(Document::from_text("one\n\xD7\x90\xD7\x91\xD7\x92\nthree"));
    without_layout(s);
    place(s, 1, 2);
    // Right-to-left text without a layout steps in text order.
    EXPECT_EQ(go(s, "caret.left"), "1:0");
    EXPECT_EQ(go(s, "caret.left"), "0:3");
    EXPECT_EQ(go(s, "caret.right"), "1:0");
    // No line: home and end stay put.
    EXPECT_EQ(go(s, "caret.end"), "1:0");
    EXPECT_EQ(go(s, "caret.home", R"({"extend": true})"), "1:0");
    // No line to move to: the story's ends, the goal x left alone.
    s.goal_x = 42.0f;
    EXPECT_EQ(go(s, "caret.down"), "2:5");
    EXPECT_EQ(go(s, "caret.up", R"({"extend": true})"), "2:5-0:0");
    EXPECT_EQ(s.goal_x, std::optional<float>(42.0f));
    // Not on any page: page moves change nothing.
    place(s, 1, 2);
    s.goal_x = 42.0f;
    EXPECT_EQ(go(s, "caret.pageDown"), "1:2");
    EXPECT_EQ(go(s, "caret.pageUp"), "1:2");
    EXPECT_EQ(s.goal_x, std::optional<float>(42.0f));
    EXPECT_EQ(s.page_hint(), 0u);
    // Any other move clears it.
    EXPECT_EQ(go(s, "caret.paraDown"), "2:0");
    EXPECT_FALSE(s.goal_x.has_value());
    auto r = s.run("caret.set", J(R"({"page": 0, "x": 10, "y": 10})"));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), CmdError::failed("no text on that page"));
}

namespace caret_tests {

const std::string LONG =
    "The quick brown fox jumps over the lazy dog while the editor keeps every line of this "
    "paragraph long enough to wrap at least once on the page and more.";
const std::string HEBREW_LONG =
    "\xD7\x96\xD7\x94\xD7\x95 \xD7\x9E\xD7\xA9\xD7\xA4\xD7\x98 \xD7\x90\xD7\xA8\xD7\x95\xD7\x9A "
    "\xD7\x91\xD7\xA2\xD7\x91\xD7\xA8\xD7\x99\xD7\xAA \xD7\xA9\xD7\xA0\xD7\x95\xD7\xA2\xD7\x93 "
    "\xD7\x9C\xD7\x9E\xD7\x9C\xD7\x90 \xD7\x90\xD7\xAA \xD7\x94\xD7\xA9\xD7\x95\xD7\xA8\xD7\x94 "
    "\xD7\x95\xD7\x9C\xD7\x92\xD7\xA8\xD7\x95\xD7\x9D \xD7\x9C\xD7\xA4\xD7\xA1\xD7\xA7\xD7\x94 "
    "\xD7\x9C\xD7\x94\xD7\xAA\xD7\xA4\xD7\xA8\xD7\xA1 \xD7\xA2\xD7\x9C \xD7\xA4\xD7\xA0\xD7\x99 "
    "\xD7\x99\xD7\x95\xD7\xAA\xD7\xA8 \xD7\x9E\xD7\xA9\xD7\x95\xD7\xA8\xD7\x94 "
    "\xD7\x90\xD7\x97\xD7\xAA "
    "\xD7\x91\xD7\xA2\xD7\x9E\xD7\x95\xD7\x93 \xD7\x94\xD7\x96\xD7\x94 \xD7\x95\xD7\x92\xD7\x9D "
    "\xD7\x91\xD7\xA2\xD7\x9E\xD7\x95\xD7\x93 \xD7\x94\xD7\x91\xD7\x90.";

// 0, 2: a wrapped English paragraph; 1: "x"; 3: English around a Hebrew word;
// 4: a single Hebrew letter (left-to-right paragraph); 5: a wrapped
// right-to-left paragraph.
Session mixed() {
    Document d = Document::from_text(
        LONG + "\nx\n" + LONG + "\nabc \xD7\x90\xD7\x91\xD7\x92 def\n\xD7\x90\n" + HEBREW_LONG);
    d.para_mut(scribola_doc::StoryRef::body(), scribola_doc::Path{5}).value()->props.bidi = true;
    return Session(std::move(d));
}

} // namespace caret_tests

TEST(Caret, VisualMovesFollowTheLine) {
    Session s = mixed();
    const auto& L = pages(s);
    // "abc אבג def": right from after "abc " enters the Hebrew word at its
    // visual left, which is its logical end, and walks it leftwards in text.
    place(s, 3, 4);
    const float x4 = L.caret_on(Pos::body(3, 4), 0)->x;
    const std::string walk[] = {go(s, "caret.left"), go(s, "caret.left"), go(s, "caret.left")};
    EXPECT_EQ(walk[0], "3:6");
    EXPECT_EQ(walk[1], "3:8");
    EXPECT_EQ(walk[2], "3:10");
    EXPECT_LT(L.caret_on(Pos::body(3, 10), 0)->x, x4);
    place(s, 3, 3);
    EXPECT_EQ(go(s, "caret.right"), "3:10");
    EXPECT_EQ(go(s, "caret.right", R"({"extend": true})"), "3:10-3:8");

    // A lone Hebrew letter in a left-to-right paragraph still follows the
    // layout: offset 0 stands at its right, so left stays in the paragraph.
    place(s, 4, 0);
    EXPECT_EQ(go(s, "caret.left"), "4:2");
    // At the line's left edge a left-to-right line heads for its start: the
    // end of the paragraph before.
    EXPECT_EQ(go(s, "caret.left"), "3:14");
    place(s, 4, 0);
    EXPECT_EQ(go(s, "caret.right"), "5:0");

    // A right-to-left paragraph of several lines: left at a line's left end
    // goes on to the next line's start; right at its right end goes back
    // before that start; left at the last line's end leaves the paragraph.
    const auto first = L.line_span(Pos::body(5, 0), 0);
    ASSERT_TRUE(first && !first->last);
    const std::size_t next_line = first->end.off;
    auto leftmost = [&](std::size_t from) {
        place(s, 5, from);
        std::string last;
        for (int i = 0; i < 200; ++i) {
            const std::string now = go(s, "caret.left");
            if (s.selection.focus.path.last() != 5 || now == last)
                break;
            const auto span = L.line_span(s.selection.focus, 0);
            if (span && span->start.off != first->start.off)
                break;
            last = now;
        }
        return sel_text(s);
    };
    EXPECT_EQ(leftmost(0), "5:" + std::to_string(next_line));
    const auto* para = s.document.para_at(Pos::body(5, 0));
    EXPECT_EQ(go(s, "caret.right"), "5:" + std::to_string(para->prev_boundary(next_line)));
    place(s, 5, para->text.size());
    EXPECT_EQ(go(s, "caret.left"), "5:" + std::to_string(para->text.size()));
}

TEST(Caret, HomeAndEndTakeTheLinesEdges) {
    Session s = mixed();
    const auto& L = pages(s);
    const auto second = L.line_span(Pos::body(0, 0), 0)->end.off; // the second line's start
    place(s, 0, second + 10);
    s.goal_x = 5.0f;
    EXPECT_EQ(go(s, "caret.home"), "0:" + std::to_string(second));
    EXPECT_FALSE(s.goal_x.has_value());
    EXPECT_EQ(go(s, "caret.end"), "0:" + std::to_string(LONG.size()));
    place(s, 0, 10);
    // A wrapped line's end stops before the space it broke at.
    EXPECT_EQ(go(s, "caret.end", R"({"extend": true})"), "0:10-0:" + std::to_string(second - 1));
    EXPECT_EQ(go(s, "caret.home", R"({"extend": true})"), "0:10-0:0");
}

TEST(Caret, UpAndDownKeepTheirColumn) {
    Session s = mixed();
    const auto& L = pages(s);
    place(s, 0, 10);
    const float x = L.caret_on(Pos::body(0, 10), 0)->x;
    std::vector<std::string> down;
    for (int i = 0; i < 3; ++i)
        down.push_back(go(s, "caret.down"));
    ASSERT_TRUE(s.goal_x.has_value());
    EXPECT_FLOAT_EQ(*s.goal_x, x);
    // Second line of the paragraph, the short paragraph's end, then the
    // next paragraph's first line under the starting column again.
    EXPECT_EQ(down[0].substr(0, 2), "0:");
    EXPECT_EQ(down[1], "1:1");
    EXPECT_EQ(down[2], "2:10");
    EXPECT_EQ(go(s, "caret.up"), "1:1");
    EXPECT_EQ(go(s, "caret.up"), down[0]);
    EXPECT_EQ(go(s, "caret.up", R"({"extend": true})"), down[0] + "-0:10");
    EXPECT_FLOAT_EQ(*s.goal_x, x);
    // Above the first line: the story's start; the goal x stays.
    EXPECT_EQ(go(s, "caret.up"), "0:0");
    EXPECT_FLOAT_EQ(*s.goal_x, x);
    // A sideways move forgets it.
    go(s, "caret.right");
    EXPECT_FALSE(s.goal_x.has_value());
}

namespace caret_tests {

// Enough wrapped paragraphs for three pages.
Session three_pages_of_prose() {
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += (i ? "\n" : "") + LONG;
    return Session(Document::from_text(text));
}

} // namespace caret_tests

TEST(Caret, PageMovesTakeTheSamePointOnTheNextPage) {
    Session s = three_pages_of_prose();
    const auto& L = pages(s);
    ASSERT_GE(L.pages.size(), 3u);
    const std::size_t last = L.pages.size() - 1;
    place(s, 1, 20);
    const auto start = *L.caret_on(Pos::body(1, 20), 0);
    s.goal_x = 7.0f;
    go(s, "caret.pageDown");
    EXPECT_EQ(s.page_hint(), 1u);
    EXPECT_EQ(*s.goal_x, 7.0f);
    const auto there = *L.caret_on(s.selection.focus, 1);
    EXPECT_EQ(there.page, 1u);
    EXPECT_NEAR(there.x, start.x, 6.0f);
    EXPECT_NEAR(there.y, start.y, 20.0f);
    go(s, "caret.pageUp");
    EXPECT_EQ(s.page_hint(), 0u);
    EXPECT_EQ(sel_text(s), "1:20");
    // Up on the first page and down on the last keep their page.
    EXPECT_EQ(go(s, "caret.pageUp"), "1:20");
    const Pos end = s.document.end_of(scribola_doc::StoryRef::body());
    s.selection = Selection::caret(end);
    s.set_page_hint(last);
    const std::string at_end = sel_text(s);
    EXPECT_EQ(go(s, "caret.pageDown"), at_end);
    EXPECT_EQ(s.page_hint(), last);
    // Extending keeps the anchor.
    place(s, 1, 20);
    s.set_page_hint(0);
    go(s, "caret.pageDown", R"({"extend": true})");
    EXPECT_EQ(s.selection.anchor, Pos::body(1, 20));
    EXPECT_GT(s.selection.focus, Pos::body(1, 20));
}

TEST(Caret, SetByPositionOrByPagePoint) {
    Session s = three_pages_of_prose();
    const auto& L = pages(s);
    s.goal_x = 3.0f;
    scribola_doc::props::CharProps bold;
    bold.bold = true;
    s.pending_typing_props = bold;
    // A position wins over a page point, and is clamped.
    EXPECT_EQ(
        go(s, "caret.set", R"({"pos": {"block": 2, "off": 999}, "page": 2, "x": 80, "y": 80})"),
        "2:" + std::to_string(LONG.size()));
    EXPECT_FALSE(s.goal_x.has_value());
    EXPECT_FALSE(s.pending_typing_props.has_value());
    EXPECT_EQ(s.page_hint(), 0u);
    EXPECT_EQ(go(s, "caret.set", R"({"pos": {"block": 1, "off": 3}, "extend": true})"),
              "2:" + std::to_string(LONG.size()) + "-1:3");

    // A page point: the fraction of the page dropped, the hint set to it.
    const auto c = *L.caret_on(Pos::body(40, 10), 2);
    ASSERT_EQ(c.page, 2u);
    const std::string point = R"({"page": 2.7, "x": )" + support::number(c.x) + R"(, "y": )" +
                              support::number(c.y + c.height / 2) + "}";
    s.set_page_hint(0);
    EXPECT_EQ(go(s, "caret.set", point), "40:10");
    EXPECT_EQ(s.page_hint(), 2u);

    struct Bad {
        const char* args;
        CmdError error;
    };
    const CmdError need = CmdError::bad_params("`pos` or `page`/`x`/`y` required");
    const Bad bad[] = {
        {R"({"pos": "here"})", CmdError::bad_params("bad `pos`")},
        // A null "pos" is given, and does not parse: not the page form.
        {R"({"pos": null, "page": 0, "x": 10, "y": 10})", CmdError::bad_params("bad `pos`")},
        {R"({"page": -1, "x": 10, "y": 10})", need},
        {R"({"page": 0, "x": 10})", need},
        {R"({"page": 0, "x": "10", "y": 10})", need},
        {R"({"page": 0, "x": 1e300, "y": 10})", need},
        {"{}", need},
        {R"({"page": 1e30, "x": 10, "y": 10})", CmdError::failed("no text on that page")},
        {R"({"page": 9, "x": 10, "y": 10})", CmdError::failed("no text on that page")},
    };
    for (const auto& b : bad) {
        s.selection = Selection::caret(Pos::body(3, 4));
        auto r = s.run("caret.set", J(b.args));
        ASSERT_FALSE(r.ok()) << b.args;
        EXPECT_EQ(r.error(), b.error) << b.args;
        EXPECT_EQ(sel_text(s), "3:4") << b.args;
    }
    // Only the page form's hint survives a failure.
    EXPECT_EQ(s.page_hint(), 9u);
}
