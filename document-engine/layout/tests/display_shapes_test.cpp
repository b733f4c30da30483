// Shapes, connectors, freeforms, drawings and the shapes and drawings inside
// groups as display items, checked by what the items hold.
#include "scribola_layout/display.hpp"

#include "layout_fonts.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_fonts/word.hpp"
#include "scribola_layout/flow.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace display_shapes_test {

using namespace scribola_layout::display;
// Named, not only opened: a test grouped before this one in a unit opens the
// layout's namespace at file scope, whose own Point would be ambiguous here.
using scribola_layout::display::Point;
using scribola_doc::InlineObject;
using scribola_doc::Rgb;
using Kind = scribola_doc::drawing::ShapeKind;
namespace dr = scribola_doc::drawing;
namespace gr = scribola_doc::graphic;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// head_of compares each arrowhead's fill with this colour, so a test that passes its arrowheads to
// head_of has to stroke in kRed.
const Rgb kRed{200, 0, 0};

// Default arguments for one draw_shape call; a test changes just the fields it is about. The
// default box spans (10, 20) to (110, 70) with a red outline 1 wide, and several expected values
// below are worked from those numbers.
struct ShapeIn {
    Kind kind = Kind::Rectangle;
    Box box{10, 20, 100, 50};
    std::optional<dr::Fill> fill;
    std::optional<Rgb> stroke = kRed;
    float width = 1;
    dr::ShapeEffects effects;
    // Borrowed, so the freeform must outlive the draw() calls. Changes made to it between two
    // draws show up in the second one, which the ink checks use.
    const dr::Freeform* freeform = nullptr;
    dr::ShapeExtra extra;
    bool hide_ink = false;

    // Starts from an empty vector on each call, so the counts and indexes in a test refer to that
    // one draw.
    std::vector<Draw> draw() const {
        std::vector<Draw> out;
        draw_shape(kind, box, fill, stroke, width, effects, freeform, extra, hide_ink, out);
        return out;
    }
};

PathSeg mv(float x, float y) {
    return {PathSeg::Move{x, y}};
}
PathSeg ln(float x, float y) {
    return {PathSeg::Line{x, y}};
}
template <class K> bool is(const PathSeg& s) {
    return std::holds_alternative<K>(s.seg);
}

// Gives the point where a segment ends. A cubic's two control points are ignored, and a Close,
// which has no point of its own, gives a default Point.
Point seg_point(const PathSeg& s) {
    if (const auto* m = std::get_if<PathSeg::Move>(&s.seg))
        return {m->x, m->y};
    if (const auto* l = std::get_if<PathSeg::Line>(&s.seg))
        return {l->x, l->y};
    if (const auto* c = std::get_if<PathSeg::Cubic>(&s.seg))
        return {c->x, c->y};
    return {};
}

// An arrowhead as its tip, the middle of its base and its half width.
struct Head {
    Point tip, base;
    float half;
};
// Checks that an item is an arrowhead and measures it. The path must be a Move to the tip, two
// Lines to the base corners and a Close, filled solid and without outline. With another type or
// segment count it returns an empty Head, so a caller's comparison fails instead of an index
// running past the end. The checks are EXPECT because ASSERT can't be used in a function that
// returns a value.
Head head_of(const Draw& d) {
    const auto* p = d.as<Draw::SegPath>();
    EXPECT_TRUE(p);
    if (!p || p->segs.size() != 4)
        return {};
    EXPECT_TRUE(is<PathSeg::Move>(p->segs[0]));
    EXPECT_TRUE(is<PathSeg::Close>(p->segs[3]));
    EXPECT_EQ(p->fill, (Paint{Paint::Solid{kRed, 1}}));
    EXPECT_FALSE(p->stroke);
    EXPECT_EQ(p->stroke_width, 0);
    EXPECT_TRUE(p->dash.empty());
    // The base corners lie on either side of the axis. Corners at (15.75, -25) and (-15.75, -25)
    // give a base of (0, -25) and a half width of 15.75.
    const Point a = seg_point(p->segs[1]), b = seg_point(p->segs[2]);
    return {seg_point(p->segs[0]),
            {(a.x + b.x) / 2, (a.y + b.y) / 2},
            std::hypot(a.x - b.x, a.y - b.y) / 2};
}

// Transparency is a percentage, the reverse of the alpha in the drawn paint: 25 here is expected
// as alpha 0.75.
dr::Fill solid(Rgb c, float transparency = 0) {
    dr::Fill f;
    f.kind = dr::Fill::Solid{c, transparency};
    return f;
}

} // namespace

// Covers the item order of a connector, which is the line, the start arrowhead, then the end
// arrowhead. The fill is set only to show that it is dropped.
TEST(DisplayShapes, StraightConnectorWithBothArrows) {
    ShapeIn s;
    s.kind = Kind::StraightConnector;
    s.extra.arrow_start = s.extra.arrow_end = true;
    s.extra.cap = scribola_doc::line_dash::LineCap::Round;
    s.fill = solid({0, 255, 0});
    const auto out = s.draw();
    ASSERT_EQ(out.size(), 3u);
    const auto* line = out[0].as<Draw::SegPath>();
    ASSERT_TRUE(line);
    ASSERT_EQ(line->segs.size(), 2u);
    // The path runs from the box's top left corner to the opposite one: 10 + 100 and 20 + 50 give
    // (110, 70).
    EXPECT_EQ(line->segs[0], mv(10, 20));
    EXPECT_EQ(line->segs[1], ln(110, 70));
    EXPECT_FALSE(line->fill) << "a connector is never filled";
    EXPECT_EQ(line->stroke, kRed);
    EXPECT_EQ(line->stroke_width, 1);
    EXPECT_EQ(line->cap, scribola_doc::line_dash::LineCap::Round);
    // 3.5 x 1 is below the shortest arrowhead of 7.
    const double ux = 100 / std::hypot(100.0, 50.0), uy = 50 / std::hypot(100.0, 50.0);
    // Both heads point outwards, so each base lies 7 inwards along the line. The unit vector is
    // about (0.894, 0.447), which puts the start's base near (16.26, 23.13).
    const Head start = head_of(out[1]), end = head_of(out[2]);
    EXPECT_EQ(start.tip, (Point{10, 20}));
    EXPECT_NEAR(start.base.x, 10 + 7 * ux, 1e-4);
    EXPECT_NEAR(start.base.y, 20 + 7 * uy, 1e-4);
    // The half width is 0.45 of the length: 0.45 x 7 = 3.15.
    EXPECT_NEAR(start.half, 3.15, 1e-4);
    EXPECT_EQ(end.tip, (Point{110, 70}));
    EXPECT_NEAR(end.base.x, 110 - 7 * ux, 1e-4);
    EXPECT_NEAR(end.base.y, 70 - 7 * uy, 1e-4);
}

// Pins how a connector's width is limited before use. Zero, negative, NaN and infinite widths
// count as not given and become 0.75, while other widths are held between 0.25 and 200.
TEST(DisplayShapes, ConnectorWidthsAndArrowLengths) {
    struct Case {
        float width, stroked, arrow;
    };
    // The arrow length is 3.5 times the stroked width, at least 7: 200 gives 700 and 4 gives 14,
    // but 0.75 would give 2.625 and so becomes 7. Infinity takes the default width, not the upper
    // limit.
    for (const auto& c : std::vector<Case>{{0, 0.75f, 7},
                                           {-3, 0.75f, 7},
                                           {500, 200, 700},
                                           {0.1f, 0.25f, 7},
                                           {4, 4, 14},
                                           {kNaN, 0.75f, 7},
                                           {kInf, 0.75f, 7}}) {
        ShapeIn s;
        s.kind = Kind::CurvedConnector;
        // With no height the curve ends level, so the whole arrow length shows up as the
        // difference in x between tip and base.
        s.box = {0, 0, 100, 0};
        s.width = c.width;
        s.extra.arrow_end = true;
        s.extra.dash =
            scribola_doc::line_dash::LineDash::of(scribola_doc::line_dash::DashStyle::Dash);
        const auto out = s.draw();
        ASSERT_EQ(out.size(), 2u) << c.width;
        const auto* p = out[0].as<Draw::SegPath>();
        EXPECT_EQ(p->stroke_width, c.stroked) << c.width;
        EXPECT_TRUE(is<PathSeg::Cubic>(p->segs.at(1)));
        EXPECT_EQ(p->dash, s.extra.dash.pattern(c.stroked)) << "dashes follow the stroked width";
        const Head h = head_of(out[1]);
        EXPECT_NEAR(h.tip.x - h.base.x, c.arrow, 1e-3) << c.width;
        EXPECT_NEAR(h.half, 0.45f * c.arrow, 1e-3) << c.width;
    }
}

TEST(DisplayShapes, ElbowArrowsLeaveLevelOrUpright) {
    struct Case {
        float w, h;
        Point along; // from base to tip of the end arrowhead, as a unit vector
    };
    // The end arrowhead follows the last leg, not the diagonal: an 80 x 40 box gives a level
    // arrow. A width of 0.005 is small enough to count as none and gives an upright one, and a box
    // of no size still gets a level direction.
    for (const auto& c : std::vector<Case>{
             {0.005f, 40, {0, 1}}, {0, 0, {1, 0}}, {80, 40, {1, 0}}, {0, -40, {0, 1}}}) {
        ShapeIn s;
        s.kind = Kind::ElbowConnector;
        s.box = {5, 5, c.w, c.h};
        s.extra.arrow_end = true;
        const auto out = s.draw();
        ASSERT_EQ(out.size(), 2u);
        // The path keeps its four segments even where the box has no width, no height or neither.
        EXPECT_EQ(out[0].as<Draw::SegPath>()->segs.size(), 4u);
        const Head h = head_of(out[1]);
        EXPECT_EQ(h.tip, (Point{5 + c.w, 5 + c.h}));
        // At width 1 the arrowhead is 7 long, so dividing by 7 turns the offset from base to tip
        // into a unit vector.
        EXPECT_NEAR((h.tip.x - h.base.x) / 7, c.along.x, 1e-5) << c.w << "x" << c.h;
        EXPECT_NEAR((h.tip.y - h.base.y) / 7, c.along.y, 1e-5) << c.w << "x" << c.h;
    }
}

// A Line is drawn as a preset Shape item, unlike the connectors, which become paths. Its width of
// 0.1 is therefore not raised to 0.25. The fill and the corner are set to show that both are
// dropped, while the effects are kept.
TEST(DisplayShapes, PlainLineIsAPresetWithArrowsAtItsCorners) {
    ShapeIn s;
    s.kind = Kind::Line;
    s.box = {0, 0, 40, 30};
    s.width = 0.1f;
    s.fill = solid({0, 0, 255});
    s.effects.soft_edge = 2;
    s.extra.arrow_start = s.extra.arrow_end = true;
    s.extra.corner = 5;
    const auto out = s.draw();
    ASSERT_EQ(out.size(), 3u);
    const auto* line = out[0].as<Draw::Shape>();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->kind, Kind::Line);
    EXPECT_EQ(line->stroke_width, 0.1f) << "a line keeps its width as given";
    EXPECT_FALSE(line->fill) << "nor does it take a fill";
    EXPECT_FALSE(line->corner);
    EXPECT_EQ(line->effects.soft_edge, 2.0f);
    EXPECT_EQ(line->rect, s.box);
    EXPECT_EQ(head_of(out[1]).tip, (Point{0, 30})) << "the start at the bottom left";
    const Head end = head_of(out[2]);
    EXPECT_EQ(end.tip, (Point{40, 0})) << "the end at the top right";
    // From (0, 30) to (40, 0) the line is 50 long, so its direction is (0.8, -0.6). Going back 7
    // from the tip puts the base at (34.4, 4.2).
    EXPECT_NEAR(end.base.x, 40 - 7 * 0.8, 1e-4);
    EXPECT_NEAR(end.base.y, 7 * 0.6, 1e-4);

    // The Shape item itself stays without an outline, so the count falls from 3 to 1 and not to 0.
    s.stroke.reset();
    EXPECT_EQ(s.draw().size(), 1u) << "no outline colour, no arrowheads";
}

TEST(DisplayShapes, PresetsCarryPaintDashCapAndCorner) {
    auto grad = std::make_shared<scribola_doc::fill::Gradient>();
    // Stop positions and transparencies are both percentages, so the 50 on the second stop comes
    // out as alpha 0.5.
    grad->stops = {{0, Rgb{255, 0, 0}, 0}, {100, Rgb{0, 0, 255}, 50}};
    grad->kind.kind = scribola_doc::fill::LinearGradient{90, false};
    dr::Fill gf;
    // The fill shares grad instead of copying it. Clearing the stops further down therefore
    // empties the fill already held in s.
    gf.kind = std::shared_ptr<const scribola_doc::fill::Gradient>(grad);

    ShapeIn s;
    s.kind = Kind::RoundedRectangle;
    s.fill = gf;
    s.width = 2;
    s.extra.corner = 12;
    s.extra.cap = scribola_doc::line_dash::LineCap::Square;
    s.extra.dash = scribola_doc::line_dash::LineDash::of(scribola_doc::line_dash::DashStyle::Dot);
    s.extra.arrow_end = true; // presets have no ends to mark
    s.effects.shadow = scribola_doc::effects::Shadow{};
    const auto out = s.draw();
    ASSERT_EQ(out.size(), 1u);
    const auto* sh = out[0].as<Draw::Shape>();
    ASSERT_TRUE(sh);
    EXPECT_EQ(sh->kind, Kind::RoundedRectangle);
    EXPECT_EQ(sh->rect, (Box{10, 20, 100, 50}));
    EXPECT_EQ(sh->corner, 12u);
    EXPECT_EQ(sh->cap, scribola_doc::line_dash::LineCap::Square);
    EXPECT_EQ(sh->dash, s.extra.dash.pattern(2));
    EXPECT_EQ(sh->stroke_width, 2);
    EXPECT_TRUE(sh->effects.shadow);
    // The check for a missing fill makes the ASSERT below fail cleanly instead of reading an empty
    // optional.
    const auto* lin = sh->fill ? std::get_if<Paint::Linear>(&sh->fill->v) : nullptr;
    ASSERT_TRUE(lin);
    // At 90 degrees the gradient runs straight down the middle of the box: x is 10 + 100 / 2 = 60,
    // and y goes from 20 to 20 + 50 = 70.
    EXPECT_EQ((Point{lin->x0, lin->y0}), (Point{60, 20}));
    EXPECT_EQ((Point{lin->x1, lin->y1}), (Point{60, 70}));
    ASSERT_EQ(lin->stops.size(), 2u);
    EXPECT_FLOAT_EQ(lin->stops[1].alpha, 0.5f);

    // A gradient without stops fills nothing; a freeform kind without its
    // data is a preset like any other.
    grad->stops.clear();
    s.kind = Kind::Freeform;
    // s.freeform is still null here, which is what makes this a freeform kind without data.
    const auto bare = s.draw();
    ASSERT_EQ(bare.size(), 1u);
    EXPECT_FALSE(bare[0].as<Draw::Shape>()->fill);
    EXPECT_EQ(bare[0].as<Draw::Shape>()->kind, Kind::Freeform);
}

TEST(DisplayShapes, FreeformsFillStrokeAndInk) {
    dr::Freeform ff;
    // The freeform's own space is 10 x 10 and the box is 20 x 20 at (100, 200), so points are
    // doubled and then moved: (10, 0) lands on (120, 200).
    ff.w = ff.h = 10;
    ff.alpha = 0.5f;
    // One closed and one open path, since the two are drawn differently. The open one repeats its
    // last point on purpose: the arrowhead has to look further back to find a direction.
    ff.paths = {{{{0, 0}, {10, 0}, {10, 10}}, true},
                {{{0, 10}, {5, 5}, {10, 10}, {10, 10}}, false}};
    ShapeIn s;
    s.kind = Kind::Freeform;
    s.box = {100, 200, 20, 20};
    s.freeform = &ff;
    s.extra.arrow_end = true;

    // Unfilled: the closed path is a filled path of no paint, the open one
    // a polyline with its arrowhead first.
    auto out = s.draw();
    // The closed path adds no arrowhead although arrow_end is set, as it has no end to mark. The
    // three items are the closed path, the arrowhead and the polyline.
    ASSERT_EQ(out.size(), 3u);
    const auto* closed = out[0].as<Draw::SegPath>();
    ASSERT_TRUE(closed);
    ASSERT_EQ(closed->segs.size(), 4u);
    EXPECT_EQ(closed->segs[1], ln(120, 200));
    EXPECT_TRUE(is<PathSeg::Close>(closed->segs[3]));
    EXPECT_FALSE(closed->fill);
    EXPECT_EQ(closed->stroke_width, 1);
    const Head h = head_of(out[1]);
    EXPECT_EQ(h.tip, (Point{120, 220}));
    // The direction comes from (5, 5) to (10, 10), a diagonal, so the base lies 7 / sqrt(2), about
    // 4.95, back from the tip on each axis.
    EXPECT_NEAR(h.base.x, 120 - 7 / std::sqrt(2.0f), 1e-4)
        << "the direction of the last distinct point";
    const auto* poly = out[2].as<Draw::Polyline>();
    ASSERT_TRUE(poly);
    EXPECT_EQ(poly->points.size(), 4u);
    EXPECT_EQ(poly->alpha, 0.5f) << "the freeform's own opacity";
    EXPECT_EQ(poly->color, kRed);

    // Filled: both are paths, the open one followed by its arrowhead.
    s.fill = solid({0, 0, 255}, 25);
    s.width = 0;
    out = s.draw();
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].as<Draw::SegPath>()->fill, (Paint{Paint::Solid{Rgb{0, 0, 255}, 0.75f}}));
    EXPECT_EQ(out[0].as<Draw::SegPath>()->stroke_width, 0.75f) << "no width strokes at 0.75";
    const auto* open = out[1].as<Draw::SegPath>();
    ASSERT_TRUE(open);
    // A Move and three Lines: the repeated last point is kept in the path and skipped only when
    // the arrowhead's direction is worked out.
    EXPECT_EQ(open->segs.size(), 4u);
    EXPECT_FALSE(is<PathSeg::Close>(open->segs.back()));
    // Called for the checks inside it; the measurements are not needed here.
    head_of(out[2]);

    // Without an outline an unfilled open path draws nothing.
    s.fill.reset();
    s.stroke.reset();
    out = s.draw();
    // The item left is the closed path, which is kept even with neither fill nor outline.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(out[0].as<Draw::SegPath>());

    // Ink: always polylines, a closed stroke back to its first point; gone
    // under hide_ink, while a freeform that is not ink stays.
    ff.ink = scribola_doc::freeform::InkTool::Pen;
    s.stroke = kRed;
    // A fill is set again because it would turn an ordinary freeform's open path into a SegPath;
    // ink has to stay a polyline in spite of it.
    s.fill = solid({0, 0, 255});
    s.extra.arrow_end = false;
    out = s.draw();
    ASSERT_EQ(out.size(), 2u);
    const auto* ring = out[0].as<Draw::Polyline>();
    ASSERT_TRUE(ring);
    // Three points plus the first one repeated, since a polyline has no Close to join its ends.
    ASSERT_EQ(ring->points.size(), 4u);
    EXPECT_EQ(ring->points.back(), ring->points.front());
    // s.width is still 0 from above. Ink of no width is stroked at 0.25, where an ordinary outline
    // got 0.75.
    EXPECT_EQ(ring->width, 0.25f);
    s.hide_ink = true;
    EXPECT_TRUE(s.draw().empty());
    ff.ink.reset();
    // hide_ink is still on, so this shows that it looks at the freeform's ink and not at its kind.
    EXPECT_EQ(s.draw().size(), 2u);
}

// arrowhead() gives nothing when no direction can be found: too few points, points that all
// coincide, or a coordinate that is not a number.
TEST(DisplayShapes, ArrowheadNeedsADirection) {
    EXPECT_FALSE(arrowhead({}, 1, kRed));
    EXPECT_FALSE(arrowhead({{1, 1}}, 1, kRed));
    EXPECT_FALSE(arrowhead({{1, 1}, {1, 1}, {1, 1}}, 1, kRed)) << "all points coincide";
    EXPECT_FALSE(arrowhead({{kNaN, 1}, {1, 1}}, 1, kRed));
    // The repeated last point is skipped, so the direction is from (0, 0) to (0, 10). At width 10
    // the head is 35 long, longer than the line itself, and it is not shortened to fit: the base
    // ends up at y = -25.
    const auto a = arrowhead({{0, 0}, {0, 10}, {0, 10}}, 10, kRed);
    ASSERT_TRUE(a);
    const Head h = head_of(Draw{*a});
    EXPECT_EQ(h.tip, (Point{0, 10}));
    EXPECT_EQ(h.base, (Point{0, 10 - 35}));
    EXPECT_NEAR(h.half, 0.45 * 35, 1e-4);
}

// Runs each kind through unusable boxes and widths. Each combination must still give at least one
// item, and no path may have a stroke wider than 200.
TEST(DisplayShapes, HostileSizesDrawWithoutFailing) {
    dr::Freeform ff;
    // The freeform has no usable size to scale by, and its second point is far outside any page.
    ff.w = kNaN, ff.h = 0;
    ff.paths = {{{{0, 0}, {1e30f, -1e30f}}, false}};
    const std::vector<Box> boxes{
        {kNaN, kNaN, kNaN, kNaN}, {0, 0, 30000, 30000}, {0, 0, kInf, -kInf}, {0, 0, -5, 0}};
    for (const auto kind : {Kind::Line, Kind::StraightConnector, Kind::ElbowConnector,
                            Kind::CurvedConnector, Kind::Freeform, Kind::Star})
        for (const auto& box : boxes)
            for (const float width : {kNaN, -1.0f, 1e30f}) {
                ShapeIn s;
                s.kind = kind;
                s.box = box;
                s.width = width;
                s.freeform = &ff;
                s.extra.arrow_start = s.extra.arrow_end = true;
                const auto out = s.draw();
                EXPECT_FALSE(out.empty());
                for (const auto& d : out) {
                    const auto* p = d.as<Draw::SegPath>();
                    // Items that are not paths count as 0 and pass. A NaN stroke width fails too,
                    // since no comparison with NaN is true.
                    EXPECT_LE(p ? p->stroke_width : 0, 200)
                        << "strokes stay within what a page can hold";
                }
            }
    // A connector of no finite size is drawn from its corner.
    ShapeIn c;
    c.kind = Kind::StraightConnector;
    // An infinite width and a NaN height both count as 0, so the path starts and ends at (5, 5).
    c.box = {5, 5, kInf, kNaN};
    c.extra.arrow_end = true;
    const auto out = c.draw();
    // The arrowhead is still there although the path has no length; arrowhead() given only
    // coinciding points would return none.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].as<Draw::SegPath>()->segs[1], ln(5, 5));
    EXPECT_EQ(head_of(out[1]).tip, (Point{5, 5})) << "its arrowhead where the path ends";
}

// ---- drawings ----------------------------------------------------------------

namespace {

gr::GraphicItem text_item(std::string text, float size, gr::TextAlign align = gr::TextAlign::Center,
                          gr::ItemRect rect = {0, 0, 100, 20}) {
    gr::TextItem t;
    t.rect = rect;
    t.text = std::move(text);
    t.size = size;
    t.color = Rgb{1, 2, 3};
    t.align = align;
    t.font = "Liberation Sans";
    return {t};
}

// Draws with a fixed default font and a fresh vector. A test of another default font has to call
// draw_graphic itself.
std::vector<Draw> graphic_items(const gr::Graphic& g, Box box, float alpha = 1) {
    std::vector<Draw> out;
    draw_graphic("Liberation Sans", g, box, alpha, out);
    return out;
}

} // namespace

// The drawing is 100 x 50 and the box 200 x 200 at (100, 100), so x scales by 2 and y by 4. The
// shape's (10, 10, 20, 5) becomes (120, 140, 40, 20).
TEST(DisplayDrawings, ItemsScaleIntoTheBox) {
    gr::Graphic g;
    g.w = 100, g.h = 50;
    gr::ShapeItem sh{{10, 10, 20, 5}, Kind::Ellipse, Rgb{9, 9, 9}, kRed, 1};
    gr::PathItem path;
    path.segs = {
        {gr::PathSeg::Move{0, 0}}, {gr::PathSeg::Cubic{1, 1, 2, 2, 3, 3}}, {gr::PathSeg::Close{}}};
    path.stroke = kRed;
    path.stroke_width = 2;
    gr::ImageItem img{{50, 25, -10, 10}, "media/chart.png"};
    g.items = {{sh}, {path}, {img}};

    const auto out = graphic_items(g, {100, 100, 200, 200}, 0.45f);
    ASSERT_EQ(out.size(), 3u);
    const auto* s = out[0].as<Draw::Shape>();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->rect, (Box{120, 140, 40, 20}));
    EXPECT_EQ(s->kind, Kind::Ellipse);
    // The 0.45 passed to draw_graphic does not reach the shape's fill, which stays at 1; the
    // picture below does take it.
    EXPECT_EQ(s->fill, (Paint{Paint::Solid{Rgb{9, 9, 9}, 1}}));
    EXPECT_EQ(s->stroke, kRed);
    EXPECT_EQ(s->stroke_width, 3) << "widths scale by the mean of 2 and 4";
    EXPECT_TRUE(s->dash.empty());
    EXPECT_FALSE(s->corner);
    const auto* p = out[1].as<Draw::SegPath>();
    ASSERT_TRUE(p);
    ASSERT_EQ(p->segs.size(), 3u);
    // Control points are placed like end points: (1, 1) becomes (100 + 2, 100 + 4).
    EXPECT_EQ(p->segs[1], (PathSeg{PathSeg::Cubic{102, 104, 104, 108, 106, 112}}));
    EXPECT_FALSE(p->fill);
    EXPECT_EQ(p->stroke_width, 6);
    const auto* pic = out[2].as<Draw::Picture>();
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->data, "media/chart.png");
    EXPECT_EQ(pic->rect, (Box{200, 200, 0, 40})) << "a reversed width is drawn 0 wide";
    EXPECT_EQ(pic->alpha, 0.45f);
    EXPECT_EQ(pic->crop, (std::array<float, 4>{}));

    // A drawing without a usable size of its own is drawn at its own scale.
    struct Case {
        float w, h, bw;
        float x, width;
    };
    // At its own scale the shape stays 20 wide and starts at 100 + 10 = 110. The 1e-40 is not
    // zero, but 200 / 1e-40 overflows a float to infinity, so it has to be caught as well. A
    // negative box width is different: it scales x by 0, and everything collapses onto the box's
    // left edge.
    for (const auto& c : std::vector<Case>{{0, 50, 200, 110, 20},
                                           {kNaN, 50, 200, 110, 20},
                                           {1e-40f, 50, 200, 110, 20},
                                           {100, 50, kInf, 110, 20},
                                           {100, 50, -100, 100, 0}}) {
        g.w = c.w, g.h = c.h;
        const auto o = graphic_items(g, {100, 100, c.bw, 200});
        EXPECT_EQ(o[0].as<Draw::Shape>()->rect.x, c.x) << c.w << " " << c.bw;
        EXPECT_EQ(o[0].as<Draw::Shape>()->rect.width, c.width) << c.w << " " << c.bw;
    }
}

// Segments with a coordinate that is not finite are dropped one by one, and the rest of the path
// is still drawn.
TEST(DisplayDrawings, PathsDropWhatCannotBePlaced) {
    using S = gr::PathSeg;
    gr::PathItem path;
    path.fill = Rgb{0, 0, 255};
    // The first Move is dropped, so the Line and Close after it have no start point and go too.
    // After Move (2, 2) the bad Line and the bad Cubic are left out and the figure goes on. The
    // last Line follows a Close without a new Move, so it is dropped as well.
    path.segs = {{S::Move{kNaN, 0}},
                 {S::Line{1, 1}},
                 {S::Close{}},
                 {S::Move{2, 2}},
                 {S::Line{kInf, 3}},
                 {S::Line{4, 4}},
                 {S::Cubic{5, 5, kNaN, 5, 6, 6}},
                 {S::Close{}},
                 {S::Line{7, 7}}};
    gr::Graphic g;
    g.w = g.h = 10;
    g.items = {{path}};
    // The box matches the drawing's size, so the scale is 1 and the coordinates below can be
    // compared as written.
    const auto out = graphic_items(g, {0, 0, 10, 10});
    const auto* p = out.at(0).as<Draw::SegPath>();
    ASSERT_TRUE(p);
    const std::vector<PathSeg> want{mv(2, 2), ln(4, 4), {PathSeg::Close{}}};
    EXPECT_EQ(p->segs, want);
    EXPECT_EQ(p->fill, (Paint{Paint::Solid{Rgb{0, 0, 255}, 1}}));
    EXPECT_FALSE(p->stroke);
}

TEST(DisplayDrawings, TextIsShapedSizedAndPlaced) {
    // Has to come before the first resolve, so that the face looked up here and the one used in
    // drawing both come from the test fonts.
    layout_fonts::use_test_fonts();
    const auto* face = scribola_fonts::word::resolve("Liberation Sans", false, false).face.get();
    ASSERT_TRUE(face);
    const double upem = face->units_per_em;
    const auto [asc, desc] = scribola_fonts::word::line_metrics(*face);

    gr::Graphic g;
    g.w = 100, g.h = 50;
    g.items = {text_item("ab", 10, gr::TextAlign::Left)};
    auto out = graphic_items(g, {0, 0, 200, 200}, 0.5f);
    ASSERT_EQ(out.size(), 1u);
    const auto* run = out[0].as<Draw::Glyphs>();
    ASSERT_TRUE(run);
    EXPECT_EQ(run->size, 30) << "10 pt scaled by the mean of 2 and 4";
    // The run keeps the source text beside its glyphs.
    EXPECT_EQ(run->text, "ab");
    EXPECT_TRUE(run->glyph_text.empty());
    EXPECT_EQ(run->face, face);
    EXPECT_EQ(run->alpha, 0.5f);
    EXPECT_EQ(run->color, (Rgb{1, 2, 3}));
    EXPECT_FALSE(run->link);
    ASSERT_EQ(run->glyphs.size(), 2u);
    EXPECT_EQ(run->glyphs[0].id, face->glyph_for('a'));
    EXPECT_FLOAT_EQ(run->glyphs[0].x, 0);
    // The second glyph starts one advance of the first after it; 30 / upem turns font units into
    // the run's size.
    EXPECT_NEAR(run->glyphs[1].x, 30 / upem * face->advance(face->glyph_for('a')), 1e-3);
    // The box is (0, 0, 200, 80): the text sits centred on its middle.
    EXPECT_NEAR(run->glyphs[0].y, 40 + 30 / upem * (asc - desc) / 2, 1e-3);

    struct Case {
        float size;
        float want;
    };
    // A drawing of no size is drawn at its own scale, so the sizes below are not scaled and show
    // only the limits: at least 1, at most 400.
    g.w = g.h = 0;
    for (const auto& c : std::vector<Case>{{0.1f, 1}, {1000, 400}, {12, 12}}) {
        g.items = {text_item("x", c.size)};
        out = graphic_items(g, {0, 0, 100, 20});
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].as<Draw::Glyphs>()->size, c.want) << c.size;
    }

    // Right-aligned text wider than its box starts left of it.
    g.items = {text_item("a long line of text", 12, gr::TextAlign::Right, {0, 0, 10, 20})};
    // The item's box spans x from 50 to 60. The text is wider than those 10 and ends at the right
    // edge, so it has to begin before 50.
    out = graphic_items(g, {50, 0, 100, 100});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_LT(out[0].as<Draw::Glyphs>()->glyphs[0].x, 50);

    // Hebrew is shaped right to left: the second letter's glyph comes first.
    g.items = {text_item("\xD7\x90\xD7\x91", 12, gr::TextAlign::Left)};
    out = graphic_items(g, {0, 0, 100, 100});
    ASSERT_EQ(out.size(), 1u);
    const auto& heb = out[0].as<Draw::Glyphs>()->glyphs;
    ASSERT_EQ(heb.size(), 2u);
    // Taken from the run, not from the face resolved above: glyph ids mean something only in the
    // face that shaped them, and Hebrew may need another one.
    const auto* heb_face = out[0].as<Draw::Glyphs>()->face;
    EXPECT_EQ(heb[0].id, heb_face->glyph_for(0x05D1));
    EXPECT_EQ(heb[1].id, heb_face->glyph_for(0x05D0));
    EXPECT_LT(heb[0].x, heb[1].x);

    // A font named "" is the default font; bold without a bold face is faked.
    auto named = text_item("x", 12);
    std::get<gr::TextItem>(named.item).font = "";
    g.items = {named};
    out.clear();
    // Called directly because graphic_items fixes the default font to Liberation Sans, which would
    // hide whether the default is used at all.
    draw_graphic("DejaVu Sans", g, {0, 0, 100, 100}, 1, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].as<Draw::Glyphs>()->face,
              scribola_fonts::word::resolve("DejaVu Sans", false, false).face.get());

    // Items that cannot be placed, or show nothing, give no run.
    g.items = {text_item("", 12), text_item("x", kInf),
               text_item("x", 12, gr::TextAlign::Left, {kNaN, 0, 1, 1})};
    // An empty text, an infinite size and a NaN position are drawn together; one run from any of
    // them would fail this.
    EXPECT_TRUE(graphic_items(g, {0, 0, 100, 100}).empty());
}

// ---- shapes and drawings in objects and groups ----------------------------------

namespace {

// A 10 x 10 member with a red outline and a shadow, turned by rot. Having no float position set,
// it lands wherever its parent puts it.
InlineObject shape_obj(float rot, float shadow_angle, Kind kind = Kind::Rectangle) {
    InlineObject::Shape s;
    s.kind = kind;
    s.w = s.h = 10;
    s.stroke = kRed;
    s.stroke_width = 1;
    s.float_.rot = rot;
    s.effects.shadow = scribola_doc::effects::Shadow{};
    s.effects.shadow->angle = shadow_angle;
    return InlineObject(s);
}

// Holds one shape and one picture, so a test can tell whether all items were drawn. The object is
// 20 x 20 whatever w and h are, so a 10 x 10 drawing is doubled in it.
InlineObject graphic_obj(gr::GraphicKind kind, float w, float h) {
    gr::Graphic g;
    g.kind = kind;
    g.w = w, g.h = h;
    g.items = {{gr::ShapeItem{{0, 0, 5, 5}, Kind::Rectangle, std::nullopt, kRed, 1}},
               {gr::ImageItem{{5, 5, 5, 5}, "media/ink.png"}}};
    InlineObject::Graphic o;
    o.w = o.h = 20;
    o.graphic = g;
    return InlineObject(o);
}

InlineObject group_obj(std::vector<InlineObject> members, float rot = 0) {
    InlineObject::Group g;
    // The group's size equals that of its members' space, so in a 100 x 100 box the members are
    // drawn at scale 1. Each of them sits at (0, 0).
    g.w = g.h = g.ch_w = g.ch_h = 100;
    g.float_.rot = rot;
    for (auto& m : members)
        g.children.push_back({0, 0, std::move(m)});
    return InlineObject(g);
}

// Searches depth first through the three item types that hold children, so a test need not know
// how deeply a shape is wrapped. The pointer leads into items and is valid only while that vector
// is unchanged.
const Draw::Shape* first_shape(const std::vector<Draw>& items) {
    for (const auto& d : items) {
        if (const auto* s = d.as<Draw::Shape>())
            return s;
        const std::vector<Draw>* kids = nullptr;
        if (const auto* sp = d.as<Draw::Spun>())
            kids = &sp->children;
        if (const auto* c = d.as<Draw::Clipped>())
            kids = &c->children;
        if (const auto* g = d.as<Draw::Group>())
            kids = &g->children;
        if (kids)
            if (const auto* s = first_shape(*kids))
                return s;
    }
    return nullptr;
}

} // namespace

TEST(DisplayGroups, ShadowsKeepTheirDirectionOnThePage) {
    struct Case {
        float group_rot, shape_rot;
        bool turns_with_shape;
        float want;
    };
    // A Spun item turns the shadow along with its shape, so a shadow that keeps to the page has
    // the turns subtracted first: 45 - (90 + 30) = -75, which is 285, and 45 - 90 = -45, which is
    // 315. One that turns with its shape keeps its 45.
    for (const auto& c : std::vector<Case>{{90, 30, false, 285}, // corrected for 120 degrees
                                           {0, 90, false, 315},
                                           {90, 30, true, 45},
                                           {0, 0, false, 45}}) {
        auto shape = shape_obj(c.shape_rot, 45);
        shape.as<InlineObject::Shape>()->effects.shadow->rot_with_shape = c.turns_with_shape;
        std::vector<Draw> out;
        draw_object(group_obj({shape}, c.group_rot), {0, 0, 100, 100}, {}, false, out, 1);
        const auto* s = first_shape(out);
        ASSERT_TRUE(s);
        EXPECT_NEAR(s->effects.shadow->angle, c.want, 1e-3) << c.group_rot << " " << c.shape_rot;
        // The rectangle stays unturned; the rotation is held by the Spun items around it.
        EXPECT_EQ(s->rect, (Box{0, 0, 10, 10}));
    }
    // The group and its member each turn by their own Spun item.
    std::vector<Draw> out;
    draw_object(group_obj({shape_obj(30, 45)}, 90), {0, 0, 100, 100}, {}, false, out, 1);
    ASSERT_EQ(out.size(), 1u);
    const auto* outer = out[0].as<Draw::Spun>();
    ASSERT_TRUE(outer);
    EXPECT_EQ(outer->spin.angle, 90);
    ASSERT_EQ(outer->children.size(), 1u);
    const auto* inner = outer->children[0].as<Draw::Spun>();
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->spin.angle, 30);
    // The middle of the 10 x 10 member at (0, 0), given in the group's coordinates before the
    // group itself is turned.
    EXPECT_EQ(inner->centre, (Point{5, 5}));
}

TEST(DisplayGroups, MembersDrawTheirShapes) {
    dr::Freeform ink;
    // The ink's space is 1 x 1 and its member is 10 x 10, so the stroke's last point (1, 1) is
    // expected at (10, 10).
    ink.w = ink.h = 1;
    ink.ink = scribola_doc::freeform::InkTool::Highlighter;
    ink.paths = {{{{0, 0}, {1, 1}}, false}};
    auto stroke = shape_obj(0, 45, Kind::Freeform);
    stroke.as<InlineObject::Shape>()->freeform = ink;

    // A chart member draws nothing; the connector and the ink stroke draw
    // as their paths, in member order.
    const auto group = group_obj({graphic_obj(gr::GraphicKind::Chart, 10, 10),
                                  shape_obj(0, 45, Kind::StraightConnector), stroke});
    std::vector<Draw> out;
    draw_object(group, {0, 0, 100, 100}, {}, false, out, 0.45f);
    ASSERT_EQ(out.size(), 2u);
    ASSERT_TRUE(out[0].as<Draw::SegPath>());
    EXPECT_EQ(out[0].as<Draw::SegPath>()->segs.back(), ln(10, 10));
    ASSERT_TRUE(out[1].as<Draw::Polyline>());
    EXPECT_EQ(out[1].as<Draw::Polyline>()->points.back(), (Point{10, 10}));

    out.clear();
    // The same group with hide_ink on: the ink stroke goes and the connector stays.
    draw_object(group, {0, 0, 100, 100}, {}, true, out, 1);
    ASSERT_EQ(out.size(), 1u) << "hide_ink reaches the members";
    EXPECT_TRUE(out[0].as<Draw::SegPath>());
}

// The counterpart of the chart member above: a chart that floats on its own is drawn with both its
// items, and turned as a whole.
TEST(DisplayGroups, FloatingDrawingsShowEveryItem) {
    scribola_doc::Document doc;
    auto para = scribola_doc::Paragraph::with_text("a", {});
    auto chart = graphic_obj(gr::GraphicKind::Chart, 10, 10);
    chart.as<InlineObject::Graphic>()->float_.rot = 90;
    // Inserted at offset 0 of the first paragraph. The path and offset set on the placed object
    // below must name this same spot, since draw_placed finds the drawing through them.
    ASSERT_TRUE(para.insert_object(0, chart, {}));
    doc.body.push_back(scribola_doc::para_block(para));
    scribola_layout::Placed::Object o;
    o.story = scribola_doc::StoryRef::body();
    o.path = {0};
    o.offset = 0;
    o.x = 100, o.y = 100, o.w = 20, o.h = 20;
    std::vector<Draw> out;
    draw_placed(doc, scribola_layout::Placed{o}, DisplayOptions{}, {}, out, 1);
    ASSERT_EQ(out.size(), 1u);
    const auto* spun = out[0].as<Draw::Spun>();
    ASSERT_TRUE(spun);
    // The middle of the placed box: 100 + 20 / 2 on both axes.
    EXPECT_EQ(spun->centre, (Point{110, 110}));
    ASSERT_EQ(spun->children.size(), 2u);
    // The 10 x 10 drawing fills a 20 x 20 box, so sizes double: the 5 x 5 shape becomes 10 x 10,
    // and the picture at (5, 5) moves to (110, 110).
    EXPECT_EQ(spun->children[0].as<Draw::Shape>()->rect, (Box{100, 100, 10, 10}));
    EXPECT_EQ(spun->children[1].as<Draw::Picture>()->rect, (Box{110, 110, 10, 10}));
}

} // namespace display_shapes_test
