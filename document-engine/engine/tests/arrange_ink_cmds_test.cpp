// Arranging a selected object against the text (move with text or fix on the
// page, the sides text flows on, the layer) and moving or erasing ink that is
// already on the page.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "jsonkit/write.hpp"
#include "scribola_engine/page_layout.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_layout/hit.hpp"
#include "scribola_layout/page.hpp"
#include "support.hpp"

using scribola_doc::Document;
using scribola_doc::InlineObject;
using scribola_doc::Pos;
using scribola_doc::para::Float;
using scribola_doc::para::FloatAlign;
using scribola_doc::para::RelativeFrom;
using scribola_doc::para::WrapMode;
using scribola_doc::para::WrapText;
using scribola_engine::session::Selection;
using scribola_engine::session::Session;

namespace {

// "first line\nsecond" with a 100 × 50 shape at the start of the second
// paragraph, placed as `f` says.
Document shape_doc(const Float& f) {
    Document d = Document::from_text("first line\nsecond");
    InlineObject::Shape sh;
    sh.w = 100;
    sh.h = 50;
    sh.float_ = f;
    EXPECT_TRUE(d.insert_object(Pos::body(1, 0), sh, {}).ok());
    return d;
}

void select_shape(Session& s) { s.selection = Selection{Pos::body(1, 0), Pos::body(1, 3)}; }

const Float& placement(const Session& s) {
    return s.document.body[1]->para()->object_at(0)->as<InlineObject::Shape>()->float_;
}

// The shape's top on its page as laid out now.
float placed_top(Session& s) {
    const auto layout = s.layout();
    const auto* pages = layout ? scribola_engine::session::pages_of(*layout) : nullptr;
    EXPECT_TRUE(pages) << "no page layout";
    const auto place = pages ? pages->object_on_page(Pos::body(1, 0), 0) : std::nullopt;
    EXPECT_TRUE(place) << "the shape is on no page";
    return place ? place->rect.y : -1;
}

} // namespace

TEST(ArrangeCmds, MoveWithTextSwitchesTheFrameAndKeepsThePlaceOnThePage) {
    support::use_test_fonts("arrange-ink-fonts");
    Float f;
    f.wrap = WrapMode::Square;
    f.v_rel = RelativeFrom::Paragraph;
    f.y = 20;
    Session s(shape_doc(f));
    select_shape(s);
    const float top = placed_top(s);
    ASSERT_GT(top, 72 + 20);  // below the first paragraph

    // Already moving with the text: nothing changes ("value" that is no
    // boolean means true).
    EXPECT_NE(support::run_text(s, "arrange.moveWithText", R"({"value": "yes"})").find(R"("object":)"), std::string::npos);
    EXPECT_EQ(placement(s).v_rel, RelativeFrom::Paragraph);
    EXPECT_EQ(placement(s).y, 20);

    support::run_text(s, "arrange.moveWithText", R"({"value": false})");
    EXPECT_EQ(placement(s).v_rel, RelativeFrom::Page);
    EXPECT_NEAR(placement(s).y, top, 0.01);
    EXPECT_NEAR(placed_top(s), top, 0.01);
    support::run_text(s, "arrange.moveWithText", R"({"value": true})");
    EXPECT_EQ(placement(s).v_rel, RelativeFrom::Paragraph);
    EXPECT_NEAR(placement(s).y, 20, 0.01);

    // Centred on the page: moving with the text drops the preset and keeps
    // the shape where the preset put it.
    Float centred;
    centred.wrap = WrapMode::Square;
    centred.v_rel = RelativeFrom::Page;
    centred.v_align = FloatAlign::Center;
    Session c(shape_doc(centred));
    select_shape(c);
    const float middle = placed_top(c);
    support::run_text(c, "arrange.moveWithText", R"({"value": true})");
    EXPECT_EQ(placement(c).v_rel, RelativeFrom::Paragraph);
    EXPECT_FALSE(placement(c).v_align);
    EXPECT_NEAR(placed_top(c), middle, 0.01);
}

// The presets place the object in the text area of the focus's section: the
// page less its margins and its gutter, never narrower or lower than 18.
TEST(ArrangeCmds, PositionPresetsMeasureTheTextAreaBesideTheGutter) {
    struct Case {
        float page_w, gutter;
        float x, y; // "bottomRight" for the 100 × 50 shape
    };
    const Case cases[] = {
        {612, 0, 368, 598},
        {612, 36, 332, 598},
        {150, 0, 18 - 100, 598},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        Float f;
        f.wrap = WrapMode::Square;
        Document d = shape_doc(f);
        d.last_section.mut().page_w = c.page_w;
        d.last_section.mut().gutter = c.gutter;
        Session s(std::move(d));
        select_shape(s);
        support::run_text(s, "arrange.position", R"({"preset": "bottomRight"})");
        EXPECT_EQ(placement(s).x, c.x);
        EXPECT_EQ(placement(s).y, c.y);
    }
}

// Only a frame of the margins or the page holds the object still; every other
// frame already moves it with the text, so asking for that changes nothing.
TEST(ArrangeCmds, MoveWithTextKnowsWhichFramesMove) {
    struct Case {
        RelativeFrom frame;
        bool value;
    };
    const Case cases[] = {
        {RelativeFrom::Column, true},       {RelativeFrom::Character, true},    {RelativeFrom::LeftMargin, true},
        {RelativeFrom::Line, true},         {RelativeFrom::Paragraph, true},    {RelativeFrom::Margin, false},
        {RelativeFrom::TopMargin, false},   {RelativeFrom::InsideMargin, false}, {RelativeFrom::OutsideMargin, false},
        {RelativeFrom::BottomMargin, false}, {RelativeFrom::Page, false},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        Float f;
        f.wrap = WrapMode::Square;
        f.v_rel = c.frame;
        f.y = 20;
        Session s(shape_doc(f));
        select_shape(s);
        support::run_text(s, "arrange.moveWithText", c.value ? R"({"value": true})" : R"({"value": false})");
        EXPECT_EQ(placement(s).v_rel, c.frame);
        EXPECT_EQ(placement(s).y, 20);
    }
}

TEST(ArrangeCmds, WrapTextSidesAndTheLayerAgainstTheText) {
    struct Case {
        const char* args;
        const char* error;  // nullptr: accepted
        WrapText side;
    };
    const Case sides[] = {
        {R"({"side": "left"})", nullptr, WrapText::Left},
        {R"({"side": " RIGHT "})", nullptr, WrapText::Right},
        {R"({"side": "largest"})", nullptr, WrapText::Largest},
        {R"({"side": 5})", nullptr, WrapText::BothSides},
        {"{}", nullptr, WrapText::BothSides},
        {R"({"side": "nowhere"})", "bad parameters: unknown side nowhere", WrapText::Left},
    };
    for (const Case& c : sides) {
        TEST_ROW(sides, c);
        Float inline_;
        inline_.wrap_text = WrapText::Left;
        Session s(shape_doc(inline_));  // set whatever the wrap kind is
        select_shape(s);
        const std::string answer = support::run_text(s, "arrange.wrapText", c.args);
        if (c.error) {
            EXPECT_EQ(answer, std::string("error: ") + c.error) << c.args;
        }
        EXPECT_EQ(placement(s).wrap_text, c.side) << c.args;
    }

    // In front of the text, floating with the usual distance; the stacking
    // number stays. A distance of its own is kept.
    for (const float dist : {0.0f, 4.0f}) {
        Float in_line;
        in_line.z = 5;
        in_line.dist = dist;
        Session s(shape_doc(in_line));
        select_shape(s);
        support::run_text(s, "arrange.bringForward");
        EXPECT_EQ(placement(s).wrap, WrapMode::InFrontOfText) << dist;
        EXPECT_EQ(placement(s).dist, dist == 0 ? 9 : dist);
        EXPECT_EQ(placement(s).z, 5u) << dist;
    }
}

namespace {

// A red stroke over the first page of a one-line document, caught with the
// lasso; its place in the text.
Pos lassoed_stroke(Session& s) {
    support::use_test_fonts("arrange-ink-fonts");
    s.selection = Selection::caret(Pos::body(0, 5));
    support::run_ok(s, "draw.pen", support::J(R"({"color": "FF0000"})"));
    const auto drawn = support::run_ok(
        s, "draw.stroke", support::J(R"({"page": 0, "points": [[100, 100], [300, 100], [300, 200], [100, 200]]})"));
    const jsonkit::Value* pos = drawn.get("pos");
    EXPECT_TRUE(pos && pos->get("off"));
    const Pos at = Pos::body(0, pos && pos->get("off") ? pos->get("off")->get_number().u64() : 0);
    const auto caught = support::run_ok(
        s, "draw.lasso", support::J(R"({"page": 0, "points": [[50, 50], [400, 50], [400, 300], [50, 300]]})"));
    EXPECT_EQ(jsonkit::to_string(*caught.get("count")), "1");
    return at;
}

const Float& ink_placement(const Session& s, const Pos& at) {
    return s.document.para_at(at)->object_at(at.off)->as<InlineObject::Shape>()->float_;
}

} // namespace

TEST(InkCmds, LassoMoveMovesWhatWasCaughtAgainAndAgain) {
    Session s(Document::from_text("Ink goes here over the text of the page"));
    const Pos at = lassoed_stroke(s);
    const Float start = ink_placement(s, at);
    ASSERT_NE(start.wrap, WrapMode::Inline);
    EXPECT_EQ(support::run_text(s, "draw.lassoMove", R"({"dx": 10, "dy": 5})"), R"({"moved":1})");
    EXPECT_EQ(support::run_text(s, "draw.lassoMove", R"({"dx": 10, "dy": 5})"), R"({"moved":1})");
    EXPECT_EQ(ink_placement(s, at).x, start.x + 20);
    EXPECT_EQ(ink_placement(s, at).y, start.y + 10);

    struct Case {
        const char* args;
        const char* error;
    };
    const Case refused[] = {
        {R"({"dx": "a", "dy": 5})", "bad parameters: `dx` (number) is required"},
        {R"({"dx": 1})", "bad parameters: `dy` (number) is required"},
        {R"({"dx": 1, "dy": 1e39})", "bad parameters: `dy` (number) is required"},
    };
    for (const Case& c : refused) {
        TEST_ROW(refused, c);
        EXPECT_EQ(support::run_text(s, "draw.lassoMove", c.args), std::string("error: ") + c.error) << c.args;
    }
    EXPECT_EQ(ink_placement(s, at).x, start.x + 20);

    // Steps are bounded; the lasso still holds the stroke afterwards.
    EXPECT_EQ(support::run_text(s, "draw.lassoMove", R"({"dx": -50000, "dy": 0})"), R"({"moved":1})");
    EXPECT_EQ(ink_placement(s, at).x, start.x + 20 - 10000);
    EXPECT_EQ(support::run_text(s, "draw.lassoMove", R"({"dx": 10000, "dy": 0})"), R"({"moved":1})");
    EXPECT_EQ(ink_placement(s, at).x, start.x + 20);
}

TEST(InkCmds, EraserChoosesTheModeOrErasesAtAPoint) {
    Session s(Document::from_text("Ink goes here over the text of the page"));
    const Pos at = lassoed_stroke(s);
    const std::string tools = support::run_text(s, "draw.eraser");
    EXPECT_EQ(tools.rfind(R"({"mode":"eraser",)", 0), 0u) << tools;
    EXPECT_EQ(s.ink_tools.mode, Session::InkTools::InkMode::Eraser);
    support::run_ok(s, "draw.pen", support::J(R"({"color": "FF0000"})"));
    EXPECT_EQ(support::run_text(s, "draw.eraser", R"({"page": 0, "x": 600, "y": 700})"), "error: no ink stroke there");
    const std::string erased = support::run_text(s, "draw.eraser", R"({"page": 0, "x": 200, "y": 101})");
    EXPECT_NE(erased.find(R"("erased":{)"), std::string::npos) << erased;
    EXPECT_EQ(s.document.para_at(at)->object_at(at.off), nullptr);
    // With a point the mode is left as it was.
    EXPECT_EQ(s.ink_tools.mode, Session::InkTools::InkMode::Pen);
}
