// Display-list items without a page: paints, rule styles, mark styles,
// spins and shadows, author colours, object frames, objects and groups,
// check boxes, and the upright glyphs of vertical text.
#include "scribola_layout/display.hpp"

#include "scribola_doc/document.hpp"
#include "scribola_doc/fill.hpp"
#include "scribola_doc/para.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

// A namespace of its own: the test files share compilation units.
namespace display_items_test {

using namespace scribola_layout::display;
using scribola_doc::InlineObject;
using scribola_doc::Rgb;
namespace fill = scribola_doc::fill;

namespace {

fill::Fill linear_fill(float angle, bool scaled) {
    auto g = std::make_shared<fill::Gradient>();
    g->stops = {{0, Rgb{255, 0, 0}, 0}, {100, Rgb{0, 0, 255}, 50}};
    g->kind.kind = fill::LinearGradient{angle, scaled};
    fill::Fill f;
    f.kind = std::shared_ptr<const fill::Gradient>(g);
    return f;
}

// The picture tests look for this fixed media name in the drawn item, so a change here must be
// made there too. The sizes are stored unchecked, which lets callers pass negative, NaN or huge
// values.
InlineObject image(float w, float h, float rot = 0, bool flip_h = false) {
    InlineObject::Image im;
    im.media = "media/pic.png";
    im.w = w, im.h = h;
    im.float_.rot = rot, im.float_.flip_h = flip_h;
    return InlineObject(im);
}

InlineObject shape_with_alt(std::string alt, bool decorative = false, bool text_box = false) {
    InlineObject::Shape s;
    s.w = s.h = 10;
    s.float_.alt.text = std::move(alt);
    s.float_.alt.decorative = decorative;
    // Having a story is what makes the shape a text box here; the value itself is not checked by
    // the tests.
    if (text_box)
        s.story = 3;
    return InlineObject(s);
}

// The group's outer size and its inner coordinate size are both 100, so in a 100 by 100 box
// members are drawn at scale 1 and the offset of 10 stays 10. The members come in by value and are
// moved into the group, so a caller can reuse its own vector.
InlineObject group_of(std::vector<InlineObject> members, bool canvas) {
    InlineObject::Group g;
    g.w = g.h = g.ch_w = g.ch_h = 100;
    for (auto& m : members)
        g.children.push_back({10, 10, std::move(m)});
    if (canvas) {
        scribola_doc::fill::Fill half;
        // 50 is transparency in percent, so the canvas is expected as a solid paint of alpha 0.5.
        half.kind = scribola_doc::fill::SolidFill{Rgb{10, 20, 30}, 50};
        g.canvas = scribola_doc::para::CanvasStyle{half, std::nullopt, 0};
    }
    return InlineObject(g);
}

} // namespace

TEST(DisplayPaint, FillsBecomePaintsOverTheirBox) {
    fill::Fill solid;
    solid.kind = fill::SolidFill{Rgb{1, 2, 3}, 100};
    // A fully transparent fill still gives a paint, with alpha 0, rather than no paint at all.
    EXPECT_EQ(paint_for(solid, {0, 0, 10, 10}), (Paint{Paint::Solid{Rgb{1, 2, 3}, 0}}));

    struct Case {
        float angle;
        // When set, the angle follows the box's proportions: each part of the direction is divided
        // by the box's width or height before it is normalised.
        bool scaled;
        Box box;
        float x0, y0, x1, y1;
    };
    const float k = 1 / std::sqrt(5.0f); // (1/200, 1/100) normalised is (1, 2)/sqrt 5
    // Half the length of the box projected on that direction. Here k * half is 200 / 5 = 40, so
    // the scaled row expects a line from (60, -30) to (140, 130): it passes through the centre
    // (100, 50) and its ends lie outside the box.
    const float half = (200 * k + 100 * 2 * k) / 2;
    // Unscaled, 0 degrees runs left to right at mid-height and 90 degrees runs from top to bottom
    // at mid-width, since y grows downwards.
    for (const auto& c : std::vector<Case>{
             {0, false, {0, 0, 100, 50}, 0, 25, 100, 25},
             {90, false, {0, 0, 100, 50}, 50, 0, 50, 50},
             {45,
              true,
              {0, 0, 200, 100},
              100 - k * half,
              50 - 2 * k * half,
              100 + k * half,
              50 + 2 * k * half},
         }) {
        const auto p = paint_for(linear_fill(c.angle, c.scaled), c.box);
        ASSERT_TRUE(p) << c.angle;
        const auto& l = std::get<Paint::Linear>(p->v);
        EXPECT_NEAR(l.x0, c.x0, 1e-3) << c.angle;
        EXPECT_NEAR(l.y0, c.y0, 1e-3) << c.angle;
        EXPECT_NEAR(l.x1, c.x1, 1e-3) << c.angle;
        EXPECT_NEAR(l.y1, c.y1, 1e-3) << c.angle;
        ASSERT_EQ(l.stops.size(), 2u);
        // Offsets are fractions of the line, so the stop at 100 percent ends up at 1.
        EXPECT_FLOAT_EQ(l.stops[1].offset, 1);
        EXPECT_FLOAT_EQ(l.stops[1].alpha, 0.5f);
    }

    auto radial = std::make_shared<fill::Gradient>();
    radial->kind.kind = fill::PathGradient{};
    radial->stops = {{0, Rgb{1, 1, 1}, 0}, {100, Rgb{2, 2, 2}, 0}};
    fill::Fill rf;
    // The fill shares this gradient instead of copying it, so clearing the stops through radial
    // further down also changes what rf paints.
    rf.kind = std::shared_ptr<const fill::Gradient>(radial);
    // An empty box would give radius 0; the radius is held at no less than 0.01.
    EXPECT_FLOAT_EQ(std::get<Paint::Radial>(paint_for(rf, {0, 0, 0, 0})->v).radius, 0.01f);
    // The radius is half the diagonal, so the circle reaches the corners: sqrt(30 * 30 + 40 * 40)
    // / 2 = 25. The paint is kept by value and can still be checked after the stops are cleared.
    const auto wide = std::get<Paint::Radial>(paint_for(rf, {0, 0, 30, 40})->v);
    // A gradient without stops paints nothing.
    radial->stops.clear();
    EXPECT_FALSE(paint_for(rf, {0, 0, 30, 40}));
    EXPECT_FLOAT_EQ(wide.cx, 15);
    EXPECT_FLOAT_EQ(wide.radius, 25);

    // Fading multiplies each stop's alpha, 1 * 0.5 = 0.5 and 0.5 * 0.5 = 0.25, and leaves colours
    // and offsets alone.
    const Paint faded = paint_for(linear_fill(0, false), {0, 0, 10, 10})->faded(0.5f);
    const auto& fl = std::get<Paint::Linear>(faded.v);
    EXPECT_FLOAT_EQ(fl.stops[0].alpha, 0.5f);
    EXPECT_FLOAT_EQ(fl.stops[1].alpha, 0.25f);
    EXPECT_EQ(fl.stops[1].color, (Rgb{0, 0, 255}));
    EXPECT_FLOAT_EQ(fl.stops[1].offset, 1);
}

TEST(DisplayItems, BorderStylesMapToLineStylesAndLeastWidths) {
    using BS = scribola_doc::props::BorderStyle;
    struct Case {
        BS style;
        float width;
        LineStyle line;
        // The width to draw, after the style's least width has been applied.
        float drawn;
    };
    // Thick rules are at least 1.5 wide and single ones at least 0.25. A NaN width falls back to
    // that least width instead of reaching the drawing. None keeps its width of 2, so this
    // function does not suppress the rule; a caller has to do that.
    for (const auto& c : std::vector<Case>{{BS::Thick, 0.5f, LineStyle::Solid, 1.5f},
                                           {BS::Single, 0.1f, LineStyle::Solid, 0.25f},
                                           {BS::None, 2, LineStyle::Solid, 2},
                                           {BS::Double, 1, LineStyle::Double, 1},
                                           {BS::Dotted, 1, LineStyle::DenseDotted, 1},
                                           {BS::Dashed, 1, LineStyle::DenseDashed, 1},
                                           {BS::Triple, 1, LineStyle::Triple, 1},
                                           {BS::DotDash, 1, LineStyle::DashDot, 1},
                                           {BS::Wave, 1, LineStyle::Wave, 1},
                                           {BS::Thick, std::nanf(""), LineStyle::Solid, 1.5f},
                                           {BS::Single, std::nanf(""), LineStyle::Solid, 0.25f}}) {
        const auto [line, w] = border_line(c.style, c.width);
        EXPECT_EQ(line, c.line) << int(c.style);
        EXPECT_FLOAT_EQ(w, c.drawn) << int(c.style) << " " << c.width;
    }
}

TEST(DisplayItems, MarkStyleNamesParseWholeAndExact) {
    EXPECT_EQ(DeleteMark::parse("doubleStrikethrough"),
              DeleteMark(DeleteMark::DoubleStrikethrough));
    // The numeric values are pinned as well as the names, so reordering or inserting enumerators
    // shows up here.
    EXPECT_EQ(int(DeleteMark::parse("doubleStrikethrough")->value), 1);
    EXPECT_EQ(int(DeleteMark::parse("none")->value), 7);
    EXPECT_EQ(int(DeleteMark::parse("doubleUnderline")->value), 10);
    // Matching is case-sensitive and trims nothing; an unknown or empty name gives no value
    // instead of a default.
    for (const char* bad : {"DoubleStrikethrough", " hash", "hash ", "", "colour"})
        EXPECT_FALSE(DeleteMark::parse(bad)) << bad;
    // Insert marks have their own set of names and numbers; a name outside that set is refused.
    EXPECT_EQ(int(InsertMark::parse("colorOnly")->value), 5);
    EXPECT_FALSE(InsertMark::parse("hidden"));
}

TEST(DisplaySpin, WrapCountsTurnsAndMirrorsOnly) {
    struct Case {
        Spin spin;
        bool wrapped;
    };
    // The angle is reduced by full turns before it is tested: 360 leaves 0 and needs no wrapper,
    // 720.5 leaves 0.5 and does, and -90 counts as a turn. A NaN angle counts as no turn. The
    // infinite row also carries a mirror, and a mirror alone is enough to wrap.
    for (const auto& c :
         std::vector<Case>{{{360, false, false}, false},
                           {{720.5f, false, false}, true},
                           {{0, true, false}, true},
                           {{std::nanf(""), false, false}, false},
                           {{std::numeric_limits<float>::infinity(), false, true}, true},
                           {{-90, false, false}, true}}) {
        std::vector<Draw> out;
        std::vector<Draw> items;
        items.push_back(Draw{Draw::FillRect{}});
        spin_wrap(c.spin, {10, 20, 30, 40}, std::move(items), out);
        // One item goes in and one comes out in both cases: either the item itself or a Spun that
        // holds it.
        ASSERT_EQ(out.size(), 1u) << c.spin.angle;
        const auto* spun = out[0].as<Draw::Spun>();
        EXPECT_EQ(spun != nullptr, c.wrapped) << c.spin.angle;
        if (spun) {
            // The centre of the box: 10 + 30 / 2 = 25 and 20 + 40 / 2 = 40.
            EXPECT_EQ(spun->centre, (scribola_layout::display::Point{25, 40}));
            EXPECT_EQ(spun->children.size(), 1u);
        }
    }
    std::vector<Draw> out;
    spin_wrap({0, true, false}, {}, {}, out);
    EXPECT_EQ(out.size(), 1u) << "a mirrored spin wraps even no items";

    // A clockwise quarter turn on a page whose y grows downwards.
    const auto m = Spin{90, false, false}.matrix(0, 0);
    // The matrix is applied as x' = m0 x + m2 y + m4 and y' = m1 x + m3 y + m5. The point (1, 0)
    // must land on (0, 1), below the origin; a turn in the other direction would give (0, -1).
    EXPECT_NEAR(m[0] * 1 + m[2] * 0 + m[4], 0, 1e-6);
    EXPECT_NEAR(m[1] * 1 + m[3] * 0 + m[5], 1, 1e-6);
}

TEST(DisplaySpin, CombinedSpinsAndShadowCorrection) {
    // A mirror in the first spin reverses the second one's turn: 30 - 20 = 10. A mirror in the
    // second only carries over, so the next line adds 350 + 20 = 370 and reduces it to 10. The
    // order of the arguments therefore matters.
    EXPECT_EQ(combine_spin({30, true, false}, {20, false, false}), (Spin{10, true, false}));
    EXPECT_EQ(combine_spin({350, false, false}, {20, false, true}), (Spin{10, false, true}));
    // A NaN angle makes the combined angle 0; the other spin's 20 does not survive.
    EXPECT_EQ(combine_spin({std::nanf(""), false, false}, {20, false, false}).angle, 0);

    struct Case {
        float angle;
        bool with_shape;
        Spin parent, own;
        float expect;
    };
    // The total turn is taken off the angle so that the shadow keeps its direction on the page: 45
    // - 90 = -45, which is 315, and with a parent 45 - (90 + 30) = -75, which is 285. Shadows that
    // turn with their shape are left alone. In the fifth row the parent's mirror gives 10 - 30 =
    // -20 and 45 + 20 = 65, which is then mirrored to 180 - 65 = 115. The last row's other mirror
    // negates 30 to 330.
    for (const auto& c : std::vector<Case>{{45, false, {}, {90, false, false}, 315},
                                           {45, true, {}, {90, false, false}, 45},
                                           {45, false, {}, {360, false, false}, 45},
                                           {45, false, {90, false, false}, {30, false, false}, 285},
                                           {45, false, {10, true, false}, {30, false, false}, 115},
                                           {30, false, {}, {0, false, true}, 330}}) {
        EXPECT_NEAR(shadow_angle(c.angle, c.with_shape, c.parent, c.own), c.expect, 1e-3)
            << c.angle << " " << c.parent.angle << " " << c.own.angle;
    }
}

TEST(DisplayItems, AuthorColoursFollowFirstAppearance) {
    std::vector<scribola_doc::Revision> revs(3);
    revs[0].author = "Ana", revs[1].author = "Ana", revs[2].author = "Ben";
    // The index counts distinct authors in order of first appearance, so Ana's second revision
    // does not push Ben to 2. An author with no revision gets 0, the same index as the first
    // author.
    EXPECT_EQ(author_index(revs, "Ana"), 0u);
    EXPECT_EQ(author_index(revs, "Ben"), 1u);
    EXPECT_EQ(author_index(revs, "Cy"), 0u);
    EXPECT_EQ(author_color(1), (Rgb{0x1E, 0x6E, 0xB0}));
    // Colours repeat for large indices instead of running past the palette: 7 gives the same
    // colour as 1.
    EXPECT_EQ(author_color(7), (Rgb{0x1E, 0x6E, 0xB0}));
}

TEST(DisplayObjects, FrameInsideTheLineBox) {
    struct Case {
        const char* name;
        InlineObject obj;
        // Extents in the order left, top, right, bottom.
        std::array<float, 4> effect;
        // The line's box by its left edge and its bottom: the top is y - h.
        float x, y, w, h;
        Box expect;
    };
    auto with = [](InlineObject o, std::array<float, 4> e) {
        // The pointer is used without a check, so each row's object has to be an image.
        auto* im = o.as<InlineObject::Image>();
        for (int i = 0; i < 4; ++i)
            im->float_.effect[i] = e[i];
        return o;
    };
    // The first row insets the box by its extents: x 72 + 7.2, top 700 - 50 + 3.6, width 100 -
    // 14.4. Sizes stop at 0 when the extents exceed the box. The 5000 is capped at 1584 and the -3
    // counts as 0. Turned pictures are centred on the box by their unturned size: 100 by 50 around
    // (25, 50) starts at (-25, 25). After a full turn the picture is upright and must fit the
    // width of 50, so it is scaled by half to 50 by 25.
    const std::vector<Case> cases = {
        {"effect extent",
         image(100, 50),
         {7.2f, 3.6f, 7.2f, 3.6f},
         72,
         700,
         100,
         50,
         {79.2f, 653.6f, 85.6f, 42.8f}},
        {"extent larger than the box",
         image(10, 10),
         {60, 30, 60, 30},
         0,
         100,
         100,
         50,
         {60, 80, 0, 0}},
        {"capped and negative extents",
         image(10, 10),
         {5000, -3, 0, 0},
         0,
         2000,
         2000,
         100,
         {1584, 1900, 416, 100}},
        {"turned a quarter", image(100, 50, 90), {}, 0, 100, 50, 100, {-25, 25, 100, 50}},
        {"turned a full turn", image(100, 50, 360), {}, 0, 100, 50, 100, {0, 37.5f, 50, 25}},
        // The line gives a turned object room for both its sizes: a wide one
        // turned upright is not blown up past the box's height.
        {"turned upright in the line's box", image(200, 40, 90), {}, 0, 200, 200, 200, {0, 80, 200, 40}},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        InlineObject o = with(c.obj, c.effect);
        const Box b = object_frame(&o, c.x, c.y, c.w, c.h);
        EXPECT_NEAR(b.x, c.expect.x, 1e-3) << c.name;
        EXPECT_NEAR(b.y, c.expect.y, 1e-3) << c.name;
        EXPECT_NEAR(b.width, c.expect.width, 1e-3) << c.name;
        EXPECT_NEAR(b.height, c.expect.height, 1e-3) << c.name;
    }
    // Without an object the line's box comes back as it is, with the top at 50 - 10 = 40.
    EXPECT_EQ(object_frame(nullptr, 5, 50, 20, 10), (Box{5, 40, 20, 10}));
    InlineObject bad = image(std::nanf(""), 1e30f, std::numeric_limits<float>::infinity());
    const Box b = object_frame(&bad, std::nanf(""), 10, 10, std::nanf(""));
    // A comparison with NaN is false, so the tests for at least 0 also rule out NaN sizes.
    EXPECT_TRUE(std::isfinite(b.x) && std::isfinite(b.y) && b.width >= 0 && b.height >= 0);
}

TEST(DisplayObjects, PicturesCarryTheirBytesAndTurn) {
    std::vector<Draw> out;
    // Even a very large box passes through unclamped, and the last argument becomes the picture's
    // alpha.
    draw_object(image(30000, 30000), {0, 0, 30000, 30000}, {}, false, out, 0.45f);
    ASSERT_EQ(out.size(), 1u);
    const auto* pic = out[0].as<Draw::Picture>();
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->data, "media/pic.png");
    EXPECT_EQ(pic->rect, (Box{0, 0, 30000, 30000}));
    EXPECT_FLOAT_EQ(pic->alpha, 0.45f);

    struct Case {
        float rot;
        bool flip;
        bool spun;
    };
    // The same rule as in spin_wrap: a full turn draws the bare picture, while a quarter turn or a
    // mirror without any turn puts it inside a Spun.
    for (const auto& c :
         std::vector<Case>{{360, false, false}, {90, false, true}, {0, true, true}}) {
        std::vector<Draw> o;
        draw_object(image(10, 10, c.rot, c.flip), {0, 0, 10, 20}, {}, false, o, 1);
        ASSERT_EQ(o.size(), 1u);
        EXPECT_EQ(o[0].as<Draw::Spun>() != nullptr, c.spun) << c.rot;
        if (const auto* s = o[0].as<Draw::Spun>()) {
            EXPECT_EQ(s->centre, (scribola_layout::display::Point{5, 10}));
        }
    }
}

TEST(DisplayObjects, ShapeAlternativeTextMakesAGroup) {
    struct Case {
        InlineObject obj;
        bool group;
    };
    // A group is made only for text with something other than white space, on a shape that is
    // neither decorative nor a text box.
    for (const auto& c : std::vector<Case>{{shape_with_alt("   \t"), false},
                                           {shape_with_alt(" word "), true},
                                           {shape_with_alt("word", true), false},
                                           {shape_with_alt("word", false, true), false}}) {
        std::vector<Draw> out;
        draw_object(c.obj, {0, 0, 10, 10}, {}, false, out, 1);
        const auto alt = c.obj.as<InlineObject::Shape>()->float_.alt.text;
        // The list is checked first because a shape may leave nothing to draw, and reading the
        // first item of an empty list would be undefined.
        ASSERT_EQ(!out.empty() && out[0].as<Draw::Group>(), c.group) << alt;
        if (c.group) {
            // The blanks around the word are kept: they are ignored when deciding whether there is
            // text, not cut from the result.
            EXPECT_EQ(out[0].as<Draw::Group>()->alt_text, " word ");
            EXPECT_EQ(out[0].as<Draw::Group>()->graphic_kind, 255);
        }
    }
}

TEST(DisplayObjects, GroupsDrawMembersUnderTheirCanvas) {
    std::vector<InlineObject> members{image(10, 10), image(10, 10)};
    members[1].as<InlineObject::Image>()->float_.hidden = true;
    std::vector<Draw> with_canvas, bare;
    draw_object(group_of(members, true), {0, 0, 100, 100}, {}, false, with_canvas, 1);
    draw_object(group_of(members, false), {0, 0, 100, 100}, {}, false, bare, 1);
    // The order is the paint order: the canvas comes first so that the members, gathered in one
    // clipped item, lie on top of it.
    ASSERT_EQ(with_canvas.size(), 2u);
    const auto* canvas = with_canvas[0].as<Draw::Shape>();
    ASSERT_TRUE(canvas);
    EXPECT_EQ(canvas->rect, (Box{0, 0, 100, 100}));
    EXPECT_EQ(canvas->kind, scribola_doc::drawing::ShapeKind::Rectangle);
    ASSERT_TRUE(canvas->fill);
    EXPECT_EQ(canvas->fill, (Paint{Paint::Solid{Rgb{10, 20, 30}, 0.5f}}));
    const auto* clip = with_canvas[1].as<Draw::Clipped>();
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->clip, (Box{0, 0, 100, 100}));
    ASSERT_EQ(clip->children.size(), 1u) << "the hidden member is left out";
    // One item here as well, because the hidden member is skipped with or without a canvas.
    ASSERT_EQ(bare.size(), 1u);
    EXPECT_TRUE(bare[0].as<Draw::Picture>()) << "without a canvas the members are not clipped";
    EXPECT_EQ(bare[0].as<Draw::Picture>()->rect, (Box{10, 10, 10, 10}));
}

TEST(DisplayObjects, HostileGroupsStayBounded) {
    // A member box of negative width is drawn 0 wide.
    InlineObject::Group g;
    g.w = g.h = 100, g.ch_w = g.ch_h = 100;
    g.children.push_back({0, 0, image(-5, 10)});
    g.children.push_back({std::nanf(""), 0, image(5, 10)});
    std::vector<Draw> out;
    draw_object(InlineObject(g), {0, 0, 100, 100}, {}, false, out, 1);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].as<Draw::Picture>()->rect.width, 0);
    // A NaN offset is taken as 0, so the member is still drawn.
    EXPECT_EQ(out[1].as<Draw::Picture>()->rect.x, 0);

    // Groups nested thousands deep draw without exhausting the stack.
    InlineObject deep = image(10, 10);
    for (int i = 0; i < 3000; ++i) {
        InlineObject::Group outer;
        outer.w = outer.h = outer.ch_w = outer.ch_h = 100;
        // Each level gets a canvas because a group with one draws its members inside a Clipped
        // item; the loop below counts levels by those items.
        outer.canvas.emplace();
        // The inner object is moved, not copied, so building 3000 levels does not copy the whole
        // nest at each step. The next statement gives deep a value again.
        outer.children.push_back({0, 0, std::move(deep)});
        deep = InlineObject(std::move(outer));
    }
    std::vector<Draw> nested;
    draw_object(deep, {0, 0, 100, 100}, {}, false, nested, 1);
    int depth = 0;
    // Follows the last item of each level, since the clipped members come after any canvas shape,
    // and stops at an empty level or at an item that is not a clip.
    for (const std::vector<Draw>* level = &nested; !level->empty(); ++depth) {
        const auto* clip = level->back().as<Draw::Clipped>();
        if (!clip)
            break;
        level = &clip->children;
    }
    // The document's member boxes leave nested groups out today; whatever
    // they give, the drawing stays far from the nesting of the document.
    EXPECT_GE(depth, 1);
    EXPECT_LE(depth, 65);
}

TEST(DisplayObjects, InkDrawsItsPicturesScaledIntoTheBox) {
    namespace gr = scribola_doc::graphic;
    auto drawing = [](gr::GraphicKind kind, float w, float h) {
        gr::Graphic g;
        g.kind = kind, g.w = w, g.h = h;
        g.items.push_back({gr::ImageItem{{10, 10, 20, 20}, "media/ink.png"}});
        // A shape item beside the picture shows that it adds no Picture of its own; the loop below
        // skips whatever else is drawn.
        g.items.push_back({gr::ShapeItem{}});
        InlineObject::Graphic o;
        o.graphic = scribola_doc::Shared<gr::Graphic>(g);
        return InlineObject(o);
    };
    struct Case {
        const char* name;
        InlineObject obj;
        std::vector<Box> pictures;
    };
    // The box of 200 by 100 is twice the ink's size of 100 by 50, so {10, 10, 20, 20} doubles to
    // {20, 20, 40, 40}. With a size of 0 there is nothing to divide by and the scale stays 1.
    // Charts and diagrams give no Picture even though they hold the same items.
    for (const auto& c : std::vector<Case>{
             {"ink", drawing(gr::GraphicKind::Ink, 100, 50), {{20, 20, 40, 40}}},
             {"ink without a size", drawing(gr::GraphicKind::Ink, 0, 0), {{10, 10, 20, 20}}},
             {"chart", drawing(gr::GraphicKind::Chart, 100, 50), {}},
             {"diagram", drawing(gr::GraphicKind::Diagram, 100, 50), {}}}) {
        std::vector<Draw> out;
        draw_object(c.obj, {0, 0, 200, 100}, {}, false, out, 0.5f);
        std::vector<Box> got;
        for (const auto& d : out)
            if (const auto* p = d.as<Draw::Picture>()) {
                got.push_back(p->rect);
                EXPECT_EQ(p->data, "media/ink.png");
            }
        EXPECT_EQ(got, c.pictures) << c.name;
    }
}

TEST(DisplaySpin, ShapeShadowsKeepTheirPageDirection) {
    scribola_doc::drawing::ShapeEffects fx;
    fx.shadow = scribola_doc::effects::Shadow{};
    fx.shadow->angle = 45;
    // The rule of shadow_angle applied to a whole set of effects: 45 - 90 gives 315, unless the
    // shadow turns with the shape.
    EXPECT_FLOAT_EQ(corrected_effects(fx, {}, {90, false, false}).shadow->angle, 315);
    fx.shadow->rot_with_shape = true;
    EXPECT_FLOAT_EQ(corrected_effects(fx, {}, {90, false, false}).shadow->angle, 45);
    fx.shadow.reset();
    fx.soft_edge = 2;
    // Without a shadow nothing is corrected, and the other effects, here the soft edge, come back
    // unchanged.
    EXPECT_EQ(corrected_effects(fx, {}, {90, false, false}), fx);
}

TEST(DisplayObjects, CheckBoxes) {
    std::vector<Draw> out;
    check_box({0, 0, 10, 10}, true, Rgb{1, 2, 3}, out, 0.5f);
    // A ticked box is the square plus the two strokes of a cross; an unticked one is the square
    // alone.
    ASSERT_EQ(out.size(), 3u);
    const auto* sq = out[0].as<Draw::Shape>();
    ASSERT_TRUE(sq);
    // The square is inset by 1.16 on each side: 10 - 2 * 1.16 = 7.68. Its far edge is at 1.16 +
    // 7.68 = 8.84, where the strokes of the cross meet it.
    EXPECT_NEAR(sq->rect.x, 1.16f, 1e-5);
    EXPECT_NEAR(sq->rect.width, 7.68f, 1e-5);
    EXPECT_FLOAT_EQ(sq->stroke_width, 0.72f);
    EXPECT_FALSE(sq->fill);
    const auto* d1 = out[1].as<Draw::LineSeg>();
    const auto* d2 = out[2].as<Draw::LineSeg>();
    ASSERT_TRUE(d1 && d2);
    EXPECT_FLOAT_EQ(d1->width, 0.48f);
    EXPECT_NEAR(d1->to.x, 8.84f, 1e-5);
    EXPECT_NEAR(d2->from.x, 8.84f, 1e-5);
    EXPECT_NEAR(d2->to.y, 8.84f, 1e-5);

    std::vector<Draw> small;
    check_box({0, 0, 2, 2}, false, Rgb{}, small, 1);
    ASSERT_EQ(small.size(), 1u);
    // The same inset would leave 2 - 2.32, less than nothing, so the side is held at 1 and the
    // square is centred: (2 - 1) / 2 = 0.5.
    EXPECT_EQ(small[0].as<Draw::Shape>()->rect, (Box{0.5f, 0.5f, 1, 1}));
}

TEST(DisplayVertical, UprightCharactersAndRuns) {
    // Ideographic and fullwidth commas and full stops, ideographs, Hangul, and the supplementary
    // ideographs up to 0x3FFFD.
    for (char32_t c : {0x3001, 0x3002, 0xFF0C, 0xFF0E, 0x4E00, 0xAC00, 0x20000, 0x3FFFD})
        EXPECT_TRUE(is_upright_char(c)) << std::hex << unsigned(c);
    // East Asian characters are not all upright: the ideographic space, the long vowel mark and
    // the fullwidth bracket are refused, as are an emoji, a code point just past the ideographic
    // planes and a Latin letter.
    for (char32_t c : {0x3000, 0x30FC, 0xFF08, 0x1F600, 0x40000, 0x41})
        EXPECT_FALSE(is_upright_char(c)) << std::hex << unsigned(c);

    const std::string text = "a\xE4\xB8\x80"; // a, U+4E00
    // Ranges are byte offsets into UTF-8 text: the letter is byte 0 and the ideograph takes bytes
    // 1 to 3, with an exclusive end of 4. The last argument picks the glyph, and unusable ranges
    // or indices give false.
    EXPECT_TRUE(upright_cluster({{1, 4}}, text, 0));
    EXPECT_FALSE(upright_cluster({{1, 1}}, text, 0)) << "empty range";
    EXPECT_FALSE(upright_cluster({{2, 4}}, text, 0)) << "inside a character";
    EXPECT_FALSE(upright_cluster({{1, 9}}, text, 0)) << "past the end";
    EXPECT_FALSE(upright_cluster({{1, 4}}, text, 1)) << "no such glyph";
}

TEST(DisplayVertical, RunSlices) {
    Draw::Glyphs run;
    run.glyphs = {{1, 0, 0}, {2, 5, 0}, {3, 10, 0}};
    run.text = "abcde\xE4\xB8\x80";
    // The glyphs are not in text order: the first one stands for the last character. A slice
    // therefore cannot assume that its text begins at its first glyph's range.
    run.glyph_text = {{5, 8}, {0, 2}, {2, 5}};
    run.size = 12, run.color = Rgb{9, 9, 9}, run.link = "x";

    const auto one = run_slice(run, 0, 1);
    EXPECT_EQ(one.text, "\xE4\xB8\x80");
    // Ranges are rebased to the slice's own text: 5 to 8 becomes 0 to 3.
    EXPECT_EQ(one.glyph_text, (std::vector<Draw::Range>{{0, 3}}));
    EXPECT_EQ(one.glyphs.size(), 1u);

    const auto two = run_slice(run, 1, 3);
    EXPECT_EQ(two.text, "abcde") << "the smallest start to the largest end";
    EXPECT_EQ(two.glyph_text, (std::vector<Draw::Range>{{0, 2}, {2, 5}}));

    const auto none = run_slice(run, 2, 2);
    EXPECT_TRUE(none.glyphs.empty() && none.text.empty() && none.glyph_text.empty());
    // An empty slice still keeps the run's style and link.
    EXPECT_EQ(none.color, run.color);
    EXPECT_EQ(none.link, run.link);

    Draw::Glyphs fewer = run;
    // There are now fewer glyphs than ranges. Slicing past the glyphs gives none of them, while
    // the text still follows the ranges.
    fewer.glyphs.resize(1);
    const auto no_glyphs = run_slice(fewer, 1, 3);
    EXPECT_TRUE(no_glyphs.glyphs.empty());
    EXPECT_EQ(no_glyphs.text, "abcde");
}

TEST(DisplayVertical, UprightRunsTurnEachUprightGlyph) {
    // "abc" then two ideographs, 12 pt, 12 pt apart.
    Draw::Glyphs run;
    run.text = "abc\xE4\xB8\x80\xE3\x80\x82";
    run.glyph_text = {{0, 1}, {1, 2}, {2, 3}, {3, 6}, {6, 9}};
    // The gap from 18 to 48 is deliberately wider than the type size, to show which of the two is
    // used as the advance.
    run.glyphs = {{1, 0, 20}, {2, 6, 20}, {3, 12, 20}, {4, 18, 20}, {5, 48, 20}};
    run.size = 12;
    std::vector<Draw> items;
    items.push_back(Draw{run});
    Draw::Glyphs latin;
    latin.text = "xy";
    latin.glyph_text = {{0, 1}, {1, 2}};
    latin.glyphs = {{1, 0, 0}, {2, 5, 0}};
    items.push_back(Draw{latin});
    Draw::Glyphs bare = latin;
    // Without ranges a glyph cannot be matched to its character, so the run cannot be split.
    bare.glyph_text.clear();
    items.push_back(Draw{bare});

    const auto out = upright_runs(items);
    // The mixed run splits into three, the Latin letters together and each upright glyph alone,
    // and the other two runs follow in their order.
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[0].as<Draw::Glyphs>()->text, "abc");
    const auto* first = out[1].as<Draw::Spun>();
    const auto* stop = out[2].as<Draw::Spun>();
    ASSERT_TRUE(first && stop);
    EXPECT_EQ(first->spin, (Spin{270, false, false}));
    // The next glyph stands 30 pt on, not below 24: the advance is the size.
    EXPECT_FLOAT_EQ(first->centre.x, 18 + 6);
    // The centre lies above the baseline by 0.38 of the size: 20 - 4.56 = 15.44.
    EXPECT_FLOAT_EQ(first->centre.y, 20 - 0.38f * 12);
    const auto& full_stop = *stop->children[0].as<Draw::Glyphs>();
    EXPECT_EQ(full_stop.text, "\xE3\x80\x82");
    // The full stop is also moved inside its turned cell by 0.55 of the size, 6.6 to the right and
    // 6.6 up, while the centre of the turn stays where it would be for any upright glyph.
    EXPECT_FLOAT_EQ(full_stop.glyphs[0].x, 48 + 6.6f);
    EXPECT_FLOAT_EQ(full_stop.glyphs[0].y, 20 - 6.6f);
    EXPECT_FLOAT_EQ(stop->centre.x, 48 + 6) << "the last glyph uses the size as its advance";
    EXPECT_EQ(out[3], items[1]) << "Latin runs pass unchanged";
    EXPECT_EQ(out[4], items[2]) << "runs without glyph ranges pass unchanged";
}

} // namespace display_items_test
