/*
 * Drawing items go through an Exporter onto a PDF page, and the checks look for the exact
 * operators in the page's content text. Canvas holds the document, layout, options and writer that
 * one exporter needs; its draw method sends the items through, finishes the file and cuts out the
 * page's stream. Some tests also read the links, tags and outline fonts that the exporter gathers
 * while drawing. Options and the outline set have to be changed before drawing, and a canvas
 * serves for a single draw, because that call uses up the writer.
 */
#include "exporter.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "scribola_layout/cache.hpp"

using namespace scribola_pdf;
namespace display = scribola_layout::display;

namespace {

// One exporter over an empty document, drawing onto one uncompressed page.
struct Canvas {
    scribola_doc::Document doc = scribola_doc::Document::new_();
    scribola_layout::DocLayout layout;
    PdfOptions options;
    std::set<std::uint32_t> outlines;
    // Built from the four members above, so they must stay declared before it. Tests fill
    // `outlines` and set `options.tagged` once the canvas exists, and count on the exporter seeing
    // those changes.
    Exporter ex{doc, layout, options, outlines};
    pdf::Writer writer = pdf::Writer::new_with_language({pdf::Version::V1_7, true, false}, {}, std::nullopt);
    // Refers to a page inside `writer`, so it has to follow it and is not to be used after `draw`
    // has moved the writer away.
    pdf::Surface& surface = writer.start_page(612, 792);

    // The page's content after drawing the items.
    std::string draw(const std::vector<Draw>& items, bool tagged = false) {
        for (const auto& d : items) tagged ? ex.draw_tagged(surface, d) : ex.draw_item(surface, d);
        auto bytes = std::move(writer).finish();
        EXPECT_TRUE(bytes);
        // The page's stream is known by its first operator, which flips the y axis on a page 792
        // high: item coordinates run down from the top left corner. Skipping 7 characters drops
        // "stream" and its newline but keeps the flip in the result. If no stream starts this way,
        // the result is empty.
        auto at = bytes->find("stream\n1 0 0 -1 0 792 cm\n");
        auto end = bytes->find("endstream", at);
        return at == std::string::npos ? std::string() : bytes->substr(at + 7, end - at - 7);
    }
};

Draw line(float width, display::LineStyle style, float length = 100) {
    return Draw{Draw::LineSeg{std::nullopt, {10, 10}, {10 + length, 10}, width, 1, style, {0, 0, 0}}};
}

// Makes one glyph for each byte, so the text must be ASCII. Glyphs stand 6 apart on a baseline at
// y 100, whatever the face's real advances are: "ab" at 10 puts its glyphs at 10 and 16.
Draw run(const scribola_fonts::fontdb::FontFace* face, std::string text, float x, float scale = 1) {
    Draw::Glyphs g;
    g.face = face;
    g.size = 12;
    g.text = text;
    for (std::size_t i = 0; i < text.size(); ++i) {
        g.glyphs.push_back({face->glyph_for(char32_t(text[i])), x + 6.0f * i, 100});
        g.glyph_text.push_back({i, i + 1});
    }
    g.scale = scale;
    return Draw{g};
}

} // namespace

TEST(Painter, LinesByWidthAndStyle) {
    // `want` must occur in the content and `absent` must not; a null skips that check. Width 500
    // is held to 100 and a NaN width becomes 0.5. Dashes grow with the width: dots of width 2 give
    // 2 on, 4 off. A wave of length 0.0005 and a line with an end at 2,000,000 are not stroked at
    // all.
    struct Case {
        Draw item;
        const char* want;
        const char* absent;
    } cases[] = {
        {line(500, display::LineStyle::Solid), "100 w", nullptr},
        {line(2, display::LineStyle::Dotted), "[2 4 ] 0 d", nullptr},
        {line(1, display::LineStyle::DashDot), "[3 1 1 1 ] 0 d", nullptr},
        {line(NAN, display::LineStyle::Solid), "0.5 w", nullptr},
        {line(0.1f, display::LineStyle::Wave), "0.08 w\n1 J", nullptr},
        {line(1, display::LineStyle::Wave, 0.0005f), nullptr, "S\n"},
        {line(1, display::LineStyle::Double), "10 10.9 m", nullptr},
        {Draw{Draw::LineSeg{std::nullopt, {2e6f, 0}, {0, 0}, 1, 1, display::LineStyle::Solid, {}}}, nullptr, "S\n"},
    };
    for (auto& c : cases) {
        TEST_ROW(cases, c);
        Canvas canvas;
        auto content = canvas.draw({c.item});
        if (c.want) {
            EXPECT_NE(content.find(c.want), std::string::npos) << c.want << "\n" << content;
        }
        if (c.absent) {
            EXPECT_EQ(content.find(c.absent), std::string::npos) << content;
        }
    }
    // A wave of width 0.1 swings 0.8 to either side: arcs of 1.6 whose
    // control point lies 0.8 off the line (two thirds of it in cubic form).
    Canvas canvas;
    // The first arc runs from x 10 to 11.6 with its control point at (10.8, 9.2). Two thirds of
    // 0.8 is 0.5333, which gives the cubic points 10.5333 and 11.0667, both at y 9.4667.
    auto wave = canvas.draw({line(0.1f, display::LineStyle::Wave, 10)});
    EXPECT_NE(wave.find("10.5333 9.4667 11.0667 9.4667 11.6 10 c"), std::string::npos) << wave;
}

TEST(Painter, RectanglesClipsPolylinesAndTurns) {
    // The clip has a negative height, so nothing inside it may be drawn.
    Draw clipped{Draw::Clipped{{Draw{Draw::FillRect{{0, 0, 50, 50}, 1, {255, 0, 0}}}}, {0, 0, 10, -5}}};
    // The far point is dropped and one point is left. It comes out as a line from (5, 5) to
    // itself, which shows as a dot only because caps and joins are round.
    Draw dot{Draw::Polyline{{{5, 5}, {2e6f, 3}}, 2, 1, {0, 0, 0}}};
    // Minus 90 degrees has cosine 0 and sine -1, hence the matrix 0 -1 1 0. The NaN angle below
    // must fall back to the identity matrix, and the single turn moves the origin to (10, 20).
    Draw spun{Draw::Spun{{Draw{Draw::FillRect{{0, 0, 5, 5}, 1, {}}}}, {-90, false, false}, {0, 0}}};
    Draw nan_spin{Draw::Spun{{}, {NAN, false, false}, {0, 0}}};
    Draw turned{Draw::Turned{{}, 10, 20, 1}};
    Canvas canvas;
    auto content = canvas.draw({Draw{Draw::FillRect{{0, 0, 0, 10}, 1, {}}}, clipped, dot, spun, nan_spin, turned});
    EXPECT_EQ(content.find("50 50 re"), std::string::npos) << content;
    EXPECT_EQ(content.find("0 0 0 10 re"), std::string::npos);
    EXPECT_NE(content.find("5 5 m\n5 5 l\n"), std::string::npos) << content;
    EXPECT_NE(content.find("1 J\n1 j"), std::string::npos);
    EXPECT_NE(content.find("0 -1 1 0 0 0 cm"), std::string::npos) << content;
    EXPECT_NE(content.find("1 0 0 1 0 0 cm"), std::string::npos);
    EXPECT_NE(content.find("0 1 -1 0 10 20 cm"), std::string::npos);
}

TEST(Painter, ShapesAndPaths) {
    using K = ShapeKind;
    Draw::Shape line_shape;
    line_shape.kind = K::Line;
    line_shape.rect = {0, 0, 100, 0};
    // A line has no area, so this fill must be ignored: 1, 2 and 3 out of 255 would be written as
    // 0.0039 0.0078 0.0118.
    line_shape.fill = display::Paint{display::Paint::Solid{{1, 2, 3}, 1}};
    Draw::Shape soft;
    soft.kind = K::Ellipse;
    soft.rect = {0, 0, 100, 50};
    soft.fill = display::Paint{display::Paint::Solid{{9, 9, 9}, 1}};
    soft.stroke = scribola_doc::props::Rgb{0, 0, 0};
    // With a soft edge the ellipse's outline is left out even though a stroke colour is set.
    soft.effects.soft_edge = 6;
    Draw::SegPath seg;
    seg.segs = {{scribola_doc::graphic::MoveSeg{0, 0}}, {scribola_doc::graphic::LineSeg{10, 10}}};
    seg.stroke = scribola_doc::props::Rgb{0, 0, 0};
    Canvas canvas;
    auto content = canvas.draw({Draw{line_shape}, Draw{soft}, Draw{seg}});
    EXPECT_EQ(content.find("0.0039 0.0078 0.0118 rg"), std::string::npos) << content;
    EXPECT_EQ(content.find("0 0 0 RG\n0.75 w\n0 J\n0 j\n10 M\n[] 0 d\n0 0 m"), content.rfind("0 0 0 RG"))
        << "only the path is stroked\n" << content;
    EXPECT_GE(std::count(content.begin(), content.end(), 'f'), 3);

    // Rounded rectangle corners: 0.16 of the shorter side, or the adjustment capped at a half.
    auto plain = preset_path(K::RoundedRectangle, 0, 0, 100, 40, std::nullopt);
    ASSERT_TRUE(plain);
    // 0.16 of 40 is 6.4, so the top edge runs from 6.4 to 93.6; the check reads just the start of
    // that second number.
    EXPECT_EQ(plain->ops().substr(0, 10), "6.4 0 m\n93");
    // Half of 40 is 20, so the top edge starts at 20 and ends at 80.
    auto capped = preset_path(K::RoundedRectangle, 0, 0, 100, 40, 80000);
    EXPECT_EQ(capped->ops().substr(0, 8), "20 0 m\n8");
    auto star = preset_path(K::Star, 0, 0, 100, 100, std::nullopt);
    EXPECT_EQ(star->ops().substr(0, 8), "50 0 m\n6");
    // Zero height still makes a line, but a rectangle without height gives no path.
    EXPECT_TRUE(preset_path(K::Line, 0, 0, 100, 0, std::nullopt));
    EXPECT_FALSE(preset_path(K::Rectangle, 0, 0, 100, 0, std::nullopt));
    EXPECT_TRUE(preset_path(K::ArrowUp, 0, 0, 40, 100, std::nullopt));
}

TEST(Painter, ShadowLayersSitBeneathTheShape) {
    Draw::Shape sh;
    sh.kind = ShapeKind::Rectangle;
    sh.rect = {100, 100, 50, 50};
    sh.fill = display::Paint{display::Paint::Solid{{255, 255, 255}, 1}};
    scribola_doc::effects::Shadow shadow;
    // Without blur the shadow is a single layer with the shape's own corners, so its path can be
    // matched exactly.
    shadow.blur = 0;
    shadow.transparency = 60;
    shadow.distance = 10;
    // y grows downwards, so -90 degrees moves the shadow by 10 towards the top: its upper edge
    // lies at 90 instead of 100.
    shadow.angle = -90;
    sh.effects.shadow = shadow;
    Canvas canvas;
    auto content = canvas.draw({Draw{sh}});
    // One layer at opacity 0.4, ten points up, then the white shape.
    auto under = content.find("/GS0 gs\n0 0 0 rg\n100 90 m\n150 90 l");
    auto shape = content.find("100 100 m\n150 100 l");
    ASSERT_NE(under, std::string::npos) << content;
    EXPECT_LT(under, shape);
}

TEST(Painter, GlyphRunsScaleLinkAndStyle) {
    auto face = scribola_fonts::fontdb::default_face();
    Canvas canvas;
    auto a = run(face.get(), "ab", 10), b = run(face.get(), "cd", 25), c = run(face.get(), "ef", 40);
    // Neighbouring runs with the same target share one link box despite the gap between them: it
    // starts at 10 and reaches past the last glyph at 31. The third run has another target and
    // gets its own box.
    a.as<Draw::Glyphs>()->link = b.as<Draw::Glyphs>()->link = "https://a.example";
    c.as<Draw::Glyphs>()->link = "https://b.example";
    auto narrow = run(face.get(), "xy", 10, 0.5f);
    auto nearly = run(face.get(), "xy", 10, 1.00005f);
    auto styled = run(face.get(), "st", 10);
    styled.as<Draw::Glyphs>()->fake_bold = styled.as<Draw::Glyphs>()->fake_italic = true;
    auto content = canvas.draw({a, b, c, narrow, nearly, styled});
    ASSERT_EQ(canvas.ex.links.size(), 2u);
    EXPECT_FLOAT_EQ(canvas.ex.links[0].x0, 10);
    EXPECT_GT(canvas.ex.links[0].x1, 31);
    EXPECT_FLOAT_EQ(canvas.ex.links[0].y0, 100 - 0.85f * 12);
    // Scaling by 0.5 keeps the run's start in place: 0.5 × 10 + 5 is 10 again. A scale as near to
    // 1 as 1.00005 gets no such matrix.
    EXPECT_NE(content.find("0.5 0 0 1 5 0 cm"), std::string::npos) << content;
    EXPECT_EQ(content.find("1.0001 0 0 1"), std::string::npos);
    // The slant moves x by -0.21 × 100 = -21 at the baseline, and the shift of 21 brings it back.
    // The made-up bold fills and strokes the glyphs, with a line of 0.36 at size 12.
    EXPECT_NE(content.find("1 0 -0.21 1 21 0 cm"), std::string::npos) << content;
    EXPECT_NE(content.find("0.36 w\n2 Tr"), std::string::npos) << content;
    EXPECT_NE(content.find("] TJ"), std::string::npos);
    // Sizes of zero, below zero or above the upper limit draw no text.
    for (auto size : {0.0f, -1.0f, 5000.5f}) {
        Canvas c2;
        auto r = run(face.get(), "z", 10);
        r.as<Draw::Glyphs>()->size = size;
        EXPECT_EQ(c2.draw({r}).find("TJ"), std::string::npos) << size;
    }
}

TEST(Painter, OutlineFacesDrawPathsWithoutText) {
    auto face = scribola_fonts::fontdb::default_face();
    Canvas canvas;
    // Listing the face's id makes its glyphs filled curves instead of text; it has to be in the
    // set before drawing.
    canvas.outlines.insert(face->id);
    auto content = canvas.draw({run(face.get(), "Hi", 10)});
    EXPECT_EQ(content.find("TJ"), std::string::npos);
    EXPECT_NE(content.find(" c\n"), std::string::npos) << content;
    EXPECT_NE(content.find("f\n"), std::string::npos);
}

TEST(Painter, TaggedPicturesAndGroups) {
    Draw described{Draw::Picture{"media1", "", {0, 0, 10, 10}, {}, 1, 0}};
    Draw decorative{Draw::Picture{"media2", "logo", {0, 0, 10, 10}, {}, 1, 1}};
    Draw group{Draw::Group{"", {}, 1}};
    Draw spun{Draw::Spun{{described, decorative}, {30, false, false}, {5, 5}}};
    Canvas canvas;
    canvas.options.tagged = true;
    auto content = canvas.draw({spun, group}, true);
    // The two tags belong to the picture without a description, found inside the turned item, and
    // to the group; both get the alt text "picture". The one marked decorative becomes an
    // artifact, so "logo" does not turn up as an alt text.
    ASSERT_EQ(canvas.ex.tags.size(), 2u);
    for (const auto& t : canvas.ex.tags) {
        EXPECT_EQ(t.kind, pdf::TagKind::Div);
        const pdf::Tag& fig = *std::get<pdf::TagBox>(t.children.at(0));
        EXPECT_EQ(fig.kind, pdf::TagKind::Figure);
        EXPECT_EQ(fig.alt, "picture");
    }
    EXPECT_NE(content.find("/Artifact BMC"), std::string::npos);
}

// An object its page places but the document no longer holds is tagged by
// the kind of graphic its drawing shows.
TEST(Painter, AnObjectNotFoundIsTaggedByItsDrawingsKind) {
    Canvas canvas;
    canvas.options.tagged = true;
    scribola_layout::Placed::Object o;
    // The document is new and empty, so this path leads to no object.
    o.path = {7};
    const scribola_layout::Placed placed{o};
    Draw::Group chart;
    chart.graphic_kind = 0;
    canvas.ex.tag_body_item(canvas.surface, placed, {Draw{chart}});
    ASSERT_EQ(canvas.ex.tags.size(), 1u);
    EXPECT_EQ(std::get<pdf::TagBox>(canvas.ex.tags[0].children.at(0))->alt, "chart");
}

TEST(Painter, UnreadableFaceBecomesAnOutlineFaceForThePass) {
    scribola_fonts::fontdb::FontFace broken;
    broken.family = "Broken";
    broken.style = "Regular";
    broken.id = 0xFFFFFF00u; // above any id the database hands out
    static const std::string garbage = "definitely not a font";
    broken.data.bytes = garbage;
    Canvas canvas;
    Draw::Glyphs g;
    g.face = &broken;
    g.size = 12;
    g.text = "ab";
    // Glyph numbers are written by hand, since a face with unreadable data cannot look them up.
    g.glyphs = {{1, 10, 10}, {2, 16, 10}};
    auto content = canvas.draw({Draw{g}});
    EXPECT_EQ(content.find("TJ"), std::string::npos);
    // An unreadable face does not stop the export: its id is noted among the pass's outline fonts,
    // no error is set, and asking for its font gives nothing.
    EXPECT_TRUE(canvas.ex.pass_outline_fonts.count(broken.id));
    EXPECT_FALSE(canvas.ex.error);
    EXPECT_FALSE(canvas.ex.font_for(broken));
}

// A WordArt outline is stroked at its width with butt caps and round joins
// (the effects keep the width within 0.25..20 before it gets here).
TEST(Painter, WordArtOutlineStroke) {
    // A width of 2 is kept, while 1000 comes out as 20, the top of the range. Width, cap and join
    // must stand directly after one another in the content.
    struct Case {
        float width;
        const char* ops;
    } cases[] = {
        {2, "2 w\n0 J\n1 j\n"},
        {1000, "20 w\n0 J\n1 j\n"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        Draw::ArtPath art;
        using display::ArtSeg;
        art.path = {{ArtSeg::Move, {10, 10}}, {ArtSeg::Line, {60, 10}}, {ArtSeg::Line, {60, 60}}, {ArtSeg::Close, {}}};
        art.effects.outline = scribola_doc::wordart::TextOutline{};
        art.effects.outline->width = c.width;
        Canvas canvas;
        auto content = canvas.draw({Draw{art}});
        EXPECT_NE(content.find(c.ops), std::string::npos) << content;
    }
}
