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
        EXPECT_EQ(go(s, c.id), c.sel) << c.id << " from " << c.block << ":" << c.off << " in "
                                      << c.text;
    }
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
    s.document.para_mut(scribola_doc::StoryRef::body(), scribola_doc::Path{1})
        .value()
        ->props.bidi = true;
    const Selection hebrew{Pos::body(1, 0), Pos::body(1, 8)};
    s.selection = hebrew;
    EXPECT_EQ(go(s, "caret.left"), "1:8");
    s.selection = hebrew;
    EXPECT_EQ(go(s, "caret.right"), "1:0");
}

TEST(Caret, WordMovesSwapInRightToLeftParagraphs) {
    Document d = Document::from_text("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D");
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
