// Graphics, their items and path steps, charts, SmartArt, kept markup and
// freeforms: read three ways with the same errors, written alike as text
// and values, and carried through both round trips.
#include "scribola_engine/json/graphics.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "three_readers.hpp"
#include "written_forms.hpp"
#include "jsonkit/write.hpp"

namespace sj = scribola_engine::json;
namespace graphic = scribola_doc::graphic;
namespace chart = scribola_doc::chart;
namespace smart_art = scribola_doc::smart_art;
namespace freeform = scribola_doc::freeform;
using graphic::Graphic;
using graphic::GraphicItem;
using graphic::PathSeg;
using scribola_doc::props::Rgb;

namespace {

// NaN is unequal even to itself, so a record that holds it cannot be checked by comparing records;
// the tests look at the written text or the error instead.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Fill, stroke and stroke width are left empty or 0, which is what reading just a rect and a kind
// must produce.
GraphicItem shape_item(graphic::ShapeKind kind) {
    return {graphic::ShapeItem{{0, 0, 10, 10}, kind, {}, {}, 0}};
}

TEST(GraphicItem, InEveryReader) {
    // Centre is the alignment a reader assumes when none is given, and bold is false and the font
    // empty; neither JSON form of this item mentions the three.
    graphic::TextItem q1{
        {0, 0, 50, 12}, "Q1", 9, Rgb{0, 0, 0}, false, graphic::TextAlign::Center, {}};
    // One step of each kind, with "close" as a bare string among the single-key maps.
    graphic::PathItem four;
    four.segs = {{PathSeg::Move{0, 0}},
                 {PathSeg::Line{10, 0}},
                 {PathSeg::Cubic{10, 5, 5, 10, 0, 10}},
                 {PathSeg::Close{}}};
    // In the list form the tag comes first and is not counted: ["path", []] has length 1. Fill and
    // stroke may be null there but not left out, while the stroke width may be missing and becomes
    // 0. Unknown members are skipped, and "strokeWidth" is one of them, since the member is
    // spelled stroke_width; the 3 is lost and the item keeps 0. A step is a map with exactly one
    // key, and step names are matched by case, so "Move" is refused.
    const three::Case<GraphicItem> cases[] = {
        {R"({"type": "shape", "rect": [0, 0, 10, 10], "kind": "ellipse"})",
         shape_item(graphic::ShapeKind::Ellipse)},
        {R"({"rect": [0, 0, 50, 12], "text": "Q1", "size": 9, "color": [0, 0, 0], "type": "text"})",
         GraphicItem{q1}},
        {R"(["text", [0, 0, 50, 12], "Q1", 9, "000000"])", GraphicItem{q1}},
        {R"(["path", [], null, null])", GraphicItem{graphic::PathItem{}}},
        {R"({"type": "path", "segs": [{"move": [0, 0]}, {"line": [10, 0]},
             {"cubic": [10, 5, 5, 10, 0, 10]}, "close"]})",
         GraphicItem{four}},
        {R"({"type": "path", "segs": [{"close": null}], "strokeWidth": 3})",
         GraphicItem{graphic::PathItem{{{PathSeg::Close{}}}, {}, {}, 0}}},
        {R"({"type": "image", "rect": [1, 2, 3, 4], "media": "m1.png", "alt": "x"})",
         GraphicItem{graphic::ImageItem{{1, 2, 3, 4}, "m1.png"}}},
        {R"({"type": "text", "rect": [0, 0, 50, 12], "text": "Q1", "color": [0, 0, 0]})",
         {},
         "missing field `size`"},
        {R"({"type": "image", "rect": [0, 0, 1, 1]})", {}, "missing field `media`"},
        {R"({"type": "shape", "rect": [0, 0, 1], "kind": "star"})",
         {},
         "invalid length 3, expected an array of length 4"},
        {R"(["path", []])",
         {},
         "invalid length 1, expected struct variant GraphicItem::Path with 4 elements"},
        {R"({"type": "path", "segs": [{"line": [1]}]})",
         {},
         "invalid length 1, expected tuple variant PathSeg::Line with 2 elements"},
        {R"({"type": "path", "segs": ["line"]})",
         {},
         "invalid type: unit variant, expected tuple variant"},
        {R"({"type": "path", "segs": [{"Move": [0, 0]}]})",
         {},
         "unknown variant `Move`, expected one of `move`, `line`, `cubic`, `close`"},
        {R"({"type": "path", "segs": [{"move": [0, 0], "line": [1, 1]}]})",
         {},
         "invalid value: map, expected map with a single key"},
        {R"({"type": "path", "segs": [{"close": [1]}]})",
         {},
         "invalid type: sequence, expected unit"},
        {R"({"type": "path", "segs": [{"cubic": [1, 2, 3, 4]}]})",
         {},
         "invalid length 4, expected tuple variant PathSeg::Cubic with 6 elements"},
        {R"({"type": "path", "segs": [7]})",
         {},
         "invalid type: integer `7`, expected string or map"},
        {R"({"type": "text", "rect": [0, 0, 1, 1], "text": "", "size": 1, "color": [0, 0, 0], "align": "justify"})",
         {},
         "unknown variant `justify`, expected one of `left`, `center`, `right`"},
        {R"({"type": "circle"})",
         {},
         "unknown variant `circle`, expected one of `shape`, `path`, `text`, `image`"},
    };
    three::check_all(cases);
    // Inside buffered content a tag may be given by its position.
    auto path = sj::graphic_item_from_buffer(
        *jsonkit::parse(R"({"type": 1, "segs": [], "fill": null, "stroke": null})"));
    // Positions count from 0 in the order shape, path, text, image, so 1 selects a path and the 4
    // tried below is one past the last.
    ASSERT_TRUE(path) << path.error().text();
    EXPECT_TRUE(std::holds_alternative<graphic::PathItem>(path->item));
    EXPECT_FALSE(
        sj::graphic_item_from_buffer(*jsonkit::parse(R"({"type": 4, "rect": [0, 0, 1, 1]})")));
    // "close" carries nothing: null under its name, in buffered content too.
    auto segs = sj::path_segs_from_buffer(*jsonkit::parse(R"(["close", {"close": null}])"));
    // Both spellings have to give a step, hence the count of two. An empty map is not taken for
    // null, as the next check shows.
    ASSERT_TRUE(segs);
    EXPECT_EQ(segs->size(), 2u);
    auto empty = sj::path_segs_from_buffer(*jsonkit::parse(R"([{"close": {}}])"));
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error().message, "invalid type: map, expected unit");
}

TEST(Graphic, InEveryReader) {
    // Width and height default to 0, matching a reader that finds neither member.
    auto graphic_of = [](graphic::GraphicKind k, float w = 0, float h = 0) {
        Graphic g;
        g.kind = k;
        g.w = w;
        g.h = h;
        return g;
    };
    // The chart is built from a type alone, so this row also checks that a nested record fills in
    // its own defaults.
    Graphic with_chart = graphic_of(graphic::GraphicKind::Chart);
    with_chart.chart = chart::ChartSpec{chart::ChartType::Pie, {}, {}, {}, {}, false};
    // Only the kind is required, in the object as in the list, so ["diagram"] is enough. Null
    // means absent for the optional chart, yet it is an error for items and w, which have a
    // default but no empty state. Repeating "chart" fails even though both values are null, so a
    // reader must remember the key and not just whether a chart was set. A "title" directly on the
    // graphic is unknown and skipped whatever its type. The references of a source have no
    // defaults: without "external" both forms fail.
    const three::Case<Graphic> cases[] = {
        {R"({"kind": "chart"})", graphic_of(graphic::GraphicKind::Chart)},
        {R"({"kind": "ink", "w": 72})", graphic_of(graphic::GraphicKind::Ink, 72)},
        {R"(["diagram"])", graphic_of(graphic::GraphicKind::Diagram)},
        {R"(["diagram", [], 10, 20.5, null, null, null])",
         graphic_of(graphic::GraphicKind::Diagram, 10, 20.5f)},
        {R"({"kind": "chart", "chart": {"type": "pie"}, "title": 1})", with_chart},
        {R"({"kind": "chart", "chart": null})", graphic_of(graphic::GraphicKind::Chart)},
        {"[]", {}, "invalid length 0, expected struct Graphic with 7 elements"},
        {R"({"kind": "Chart"})",
         {},
         "unknown variant `Chart`, expected one of `chart`, `diagram`, `ink`"},
        {R"({"w": 1})", {}, "missing field `kind`"},
        {R"({"kind": "chart", "items": null})", {}, "invalid type: unit value, expected a sequence"},
        {R"({"kind": "chart", "w": null})", {}, "invalid type: unit value, expected f32"},
        {R"({"kind": "chart", "chart": null, "chart": null})",
         {},
         "duplicate field `chart`",
         nullptr,
         three::TextAndBuffer},
        {R"({"kind": "chart", "source": {"xml": "<a/>", "refs": [{"id": "rId1", "kind": "k", "target": "t"}]}})",
         {},
         "missing field `external`"},
        {R"({"kind": "chart", "source": {"xml": "", "refs": [{"id": "", "kind": "", "target": "", "external": "true"}]}})",
         {},
         "invalid type: string \"true\", expected a boolean"},
        {R"({"kind": "chart", "source": {"xml": "", "refs": [["rId1", "k", "t"]]}})",
         {},
         "invalid length 3, expected struct EmbeddedRef with 4 elements"},
        {"3", {}, "invalid type: integer `3`, expected struct Graphic"},
    };
    three::check_all(cases);
    auto shared = sj::graphic_from_buffer(*jsonkit::parse(R"({"kind": "ink"})"));
    ASSERT_TRUE(shared);
    // This reader hands back a pointer to the graphic, hence the extra get() before the kind is
    // reached.
    EXPECT_EQ(shared->get()->kind, graphic::GraphicKind::Ink);
}

TEST(ChartAndSmartArt, InEveryReader) {
    // The empty second value is a gap in the series. It keeps its place, so North still has one
    // entry for each of the two categories.
    chart::ChartSpec column{chart::ChartType::Column,         {"Q1", "Q2"},
                            {{"North", {1.0, std::nullopt}}}, {},
                            chart::LegendPos::Bottom,         true};
    chart::ChartSpec top{chart::ChartType::Pie, {}, {}, "T", chart::LegendPos::Top, false};
    // A legend is a plain name or a map from that name to null, and both must give the same
    // position. Values are numbers or null: 1 reads as 1.0, but "2" in quotes is refused. An
    // unknown member such as "style" is skipped, while a known one of the wrong type, such as a
    // null dataLabels, fails.
    const three::Case<chart::ChartSpec> charts[] = {
        {R"({"type": "pie"})", chart::ChartSpec{chart::ChartType::Pie, {}, {}, {}, {}, false}},
        {R"(["pie"])", chart::ChartSpec{chart::ChartType::Pie, {}, {}, {}, {}, false}},
        {R"({"type": "column", "categories": ["Q1", "Q2"], "series": [{"name": "North",
             "values": [1, null]}], "legend": "bottom", "dataLabels": true, "style": 3})",
         column},
        {R"({"type": "pie", "title": "T", "legend": {"top": null}})", top},
        {"{}", {}, "missing field `type`"},
        {"[]", {}, "invalid length 0, expected struct ChartSpec with 6 elements"},
        {R"({"type": "pie", "legend": "Bottom"})",
         {},
         "unknown variant `Bottom`, expected one of `right`, `left`, `top`, `bottom`"},
        {R"({"type": "pie", "dataLabels": null})", {}, "invalid type: unit value, expected a boolean"},
        {R"({"type": "pie", "series": [{"values": []}]})", {}, "missing field `name`"},
        {R"({"type": "pie", "series": [["s", [1, "2"]]]})",
         {},
         "invalid type: string \"2\", expected f64"},
        {R"({"type": "pie", "series": [[]]})",
         {},
         "invalid length 0, expected struct ChartSeries with 2 elements"},
        {R"({"type": "radar"})",
         {},
         "unknown variant `radar`, expected one of `column`, `columnStacked`, `bar`, "
         "`barStacked`, `line`, `area`, `pie`, `doughnut`, `scatter`"},
    };
    three::check_all(charts);

    using smart_art::SmartArtSpec;
    // Levels are held in 8 bits. 255 is the largest accepted, and 256 and -1 must be refused, not
    // wrapped round to 0 and 255. An item may be an object or a list, and its level is 0 when
    // missing. The unknown "id" is skipped.
    const three::Case<SmartArtSpec> diagrams[] = {
        {R"({"layout": "cycle"})", SmartArtSpec{smart_art::SmartArtLayout::Cycle, {}, {}}},
        {R"({"layout": {"venn": null}, "colors": "colorful", "items": [{"text": "A"},
             ["B", 1], {"text": "C", "level": 255, "id": 4}]})",
         SmartArtSpec{smart_art::SmartArtLayout::Venn,
                      {{"A", 0}, {"B", 1}, {"C", 255}},
                      smart_art::SmartArtColors::Colorful}},
        {R"({"items": []})", {}, "missing field `layout`"},
        {R"({"layout": "BasicList"})",
         {},
         "unknown variant `BasicList`, expected one of `basicList`, `process`, `cycle`, "
         "`hierarchy`, `pyramid`, `radial`, `matrix`, `venn`"},
        {R"({"layout": "venn", "colors": "Accent1"})",
         {},
         "unknown variant `Accent1`, expected one of `accent1`, `accent2`, `accent3`, "
         "`accent4`, `accent5`, `accent6`, `colorful`"},
        {R"({"layout": "venn", "items": [{"text": "A", "level": 256}]})",
         {},
         "invalid value: integer `256`, expected u8"},
        {R"({"layout": "venn", "items": [{"text": "A", "level": -1}]})",
         {},
         "invalid value: integer `-1`, expected u8"},
        {R"({"layout": "venn", "items": [{"level": 1}]})", {}, "missing field `text`"},
    };
    three::check_all(diagrams);
}

TEST(Freeform, InEveryReader) {
    freeform::Freeform triangle;
    // Three ways to give a path: a full object, an empty object that becomes an open path without
    // points, and a list holding only the points, where closed falls back to false.
    triangle.paths = {{{{0, 0}, {10, 0}, {10, 10}}, true}, {{}, false}, {{{0, 0}, {5, 5}}, false}};
    triangle.ink = freeform::InkTool::Highlighter;
    // Order is optional, and 0 is a real value that must stay distinct from an order that was
    // never set.
    triangle.order = 0;
    // A point is a list of exactly two numbers, so neither an object with x and y nor a null
    // coordinate will do. 4294967296 is 2 to the power 32, one more than an unsigned 32-bit order
    // can hold.
    const three::Case<freeform::Freeform> cases[] = {
        {"{}", freeform::Freeform{}},
        {R"({"paths": [{"pts": [[0, 0], [10, 0], [10, 10]], "closed": true}, {},
             [[[0, 0], [5, 5]]]], "ink": "highlighter", "order": 0})",
         triangle},
        {R"({"paths": [{"pts": [[1]]}]})", {}, "invalid length 1, expected an array of length 2"},
        {R"({"paths": [{"pts": [{"x": 1, "y": 2}]}]})",
         {},
         "invalid type: map, expected an array of length 2"},
        {R"({"paths": [{"closed": 1}]})", {}, "invalid type: integer `1`, expected a boolean"},
        {R"({"paths": [{"pts": [[1, null]]}]})", {}, "invalid type: unit value, expected f32"},
        {R"({"ink": "marker"})",
         {},
         "unknown variant `marker`, expected one of `pen`, `pencil`, `highlighter`"},
        {R"({"order": 4294967296})", {}, "invalid value: integer `4294967296`, expected u32"},
        {R"({"paths": [5]})", {}, "invalid type: integer `5`, expected struct FreePath"},
    };
    three::check_all(cases);
    // A point that is too long has its own wording in the buffer reader, unlike the too short [1]
    // above, so it is checked against that reader alone.
    auto point3 = sj::free_paths_from_buffer(*jsonkit::parse(R"([{"pts": [[1, 2, 3]]}])"));
    ASSERT_FALSE(point3);
    EXPECT_EQ(point3.error().message, "invalid length 3, expected 2 elements in sequence");
}

TEST(GraphicWriters, MembersInOrderAndLeftOutWhenAbsent) {
    Graphic bare;
    // Chart, smartArt and source disappear when they are absent, but an empty items list and zero
    // sizes are still written.
    EXPECT_EQ(written::both_forms(bare), R"({"kind":"chart","items":[],"w":0,"h":0})");

    Graphic g;
    g.kind = graphic::GraphicKind::Diagram;
    // One half is exact in binary, so float and double print the same digits and the two written
    // forms can be compared as strings.
    g.w = 0.5f;
    // One item of each type, to pin the order of the members. Unlike the graphic's own optional
    // parts, an item's empty fill, stroke and font are written as null and not left out.
    g.items = {
        shape_item(graphic::ShapeKind::Star),
        {graphic::PathItem{{{PathSeg::Move{0, 0}}, {PathSeg::Line{1, 2}}, {PathSeg::Close{}}},
                           Rgb{1, 1, 1},
                           {},
                           2}},
        {graphic::TextItem{{0, 0, 5, 5}, "A", 9, Rgb{}, true, graphic::TextAlign::Right, {}}},
        {graphic::ImageItem{{0, 0, 1, 1}, "m"}}};
    // The colours are left at their default, which the writer still spells out as "accent1".
    g.smart_art = smart_art::SmartArtSpec{smart_art::SmartArtLayout::Radial, {{"Goal", 0}}, {}};
    EXPECT_EQ(
        written::both_forms(g),
        R"({"kind":"diagram","items":[)"
        R"({"type":"shape","rect":[0,0,10,10],"kind":"star","fill":null,"stroke":null,"stroke_width":0},)"
        R"({"type":"path","segs":[{"move":[0,0]},{"line":[1,2]},"close"],"fill":[1,1,1],"stroke":null,"stroke_width":2},)"
        R"({"type":"text","rect":[0,0,5,5],"text":"A","size":9,"color":[0,0,0],"bold":true,"align":"right","font":null},)"
        R"({"type":"image","rect":[0,0,1,1],"media":"m"}],)"
        R"("w":0.5,"h":0,"smartArt":{"layout":"radial","items":[{"text":"Goal","level":0}],"colors":"accent1"}})");
    // The text form writes the float's shortest digits.
    g.w = 0.1f;
    // The comma in the searched text matters. The float nearest to 0.1, widened to double, would
    // print as 0.10000000149011612, and the search would then find no "0.1," there.
    EXPECT_NE(sj::to_pretty_text(g)->find("\"w\": 0.1,"), std::string::npos);
    written::round_trips(g);

    const double nan = std::nan("");
    // A missing value and a NaN both become null in a series. The text writer accepts this NaN,
    // whereas a NaN coordinate makes it fail. The NaN would come back as a gap, so the chart is
    // compared as written text and not sent through a round trip.
    chart::ChartSpec c{
        chart::ChartType::Bar, {"a", "b", "c"}, {{"s", {0.1, std::nullopt, nan}}}, {}, {}, false};
    EXPECT_EQ(written::both_forms(c), R"({"type":"bar","categories":["a","b","c"],)"
                                      R"("series":[{"name":"s","values":[0.1,null,null]}],)"
                                      R"("title":null,"legend":null,"dataLabels":false})");
    EXPECT_EQ(written::compact(sj::chart_spec_to_value(c)), written::both_forms(c));
}

TEST(GraphicWriters, EveryRecordRoundTrips) {
    Graphic g;
    g.kind = graphic::GraphicKind::Chart;
    g.w = 300;
    g.h = 200.5f;
    // The name mixes letters outside ASCII with quotes, so escaping has to survive both
    // directions. The second item has a stroke but no fill, the reverse of the path in the test
    // above.
    g.items = {{graphic::TextItem{{1, 2, 3, 4},
                                  "Ünïcode \"q\"",
                                  10.5f,
                                  Rgb{1, 2, 3},
                                  false,
                                  graphic::TextAlign::Left,
                                  "Inter"}},
               {graphic::PathItem{{{PathSeg::Cubic{1, 2, 3, 4, 5, 6}}}, {}, Rgb{9, 9, 9}, 0.75f}}};
    // The value -1e300 lies far outside the range of a float, so it survives only if series values
    // stay doubles all the way.
    g.chart = chart::ChartSpec{chart::ChartType::Scatter,
                               {"1", "2"},
                               {{"S1", {2.1, 3.4}}, {"S2", {std::nullopt, -1e300}}},
                               "Title",
                               chart::LegendPos::Left,
                               true};
    // Kept markup is carried as text, whatever it says.
    g.source = graphic::Embedded{R"(<c:chart r:id="rId7" xmlns:c="x"><![CDATA[&]]></c:chart>)",
                                 {{"rId7", "http://x/chart", "../charts/chart1.xml", false},
                                  {"rId8", "http://x/link", "file:///etc/passwd", true}}};
    written::round_trips(g);

    freeform::Freeform ink;
    ink.w = 100;
    ink.h = 50;
    // A closed path without points must keep its flag, and the negative and fractional coordinates
    // are exact as floats.
    ink.paths = {{{{0, 0}, {1.5f, -2}}, false}, {{}, true}};
    ink.alpha = 0.5f;
    ink.ink = freeform::InkTool::Pencil;
    ink.order = 0;
    written::round_trips(ink);
    EXPECT_EQ(written::both_forms(ink),
              R"({"w":100,"h":50,"paths":[{"pts":[[0,0],[1.5,-2]],"closed":false},)"
              R"({"pts":[],"closed":true}],"alpha":0.5,"ink":"pencil","order":0})");
    // An untouched freeform is written with alpha 1, and its ink and order are left out. The ink
    // above shows order 0 being written, so the writer must test for presence, not for a non-zero
    // value.
    EXPECT_EQ(written::both_forms(freeform::Freeform{}), R"({"w":0,"h":0,"paths":[],"alpha":1})");
    // Layout, colours and one level differ from their defaults, so a member lost on the way could
    // not be hidden by a default filled in by the reader.
    written::round_trips(smart_art::SmartArtSpec{smart_art::SmartArtLayout::Matrix,
                                                 {{"S", 0}, {"W", 3}},
                                                 smart_art::SmartArtColors::Accent6});
}

// A number the reader would refuse is never written: the text writer fails
// naming the member, the value form holds null.
TEST(GraphicWriters, NotFiniteNumbers) {
    freeform::Freeform f;
    // The NaN sits in a coordinate, which has no name of its own, so the error is expected to name
    // the nearest member, pts.
    f.paths = {{{{1, kNaN}}, false}};
    auto text = sj::to_pretty_text(f);
    ASSERT_FALSE(text);
    EXPECT_NE(text.error().find("`pts`"), std::string::npos) << text.error();
    // The value form keeps the pair's length by putting null in place of the NaN. Such a point
    // does not read back: a null coordinate is refused with "expected f32" in the freeform cases.
    EXPECT_EQ(written::compact(sj::to_value(f)),
              R"({"w":0,"h":0,"paths":[{"pts":[[1,null]],"closed":false}],"alpha":1})");

    Graphic g;
    // Here the NaN lies three levels down, in a step of a path among the graphic's items, and the
    // failure must still travel up to the whole write.
    g.items = {{graphic::PathItem{{{PathSeg::Line{kNaN, 0}}}, {}, {}, 0}}};
    EXPECT_FALSE(sj::to_pretty_text(g));
}

} // namespace
