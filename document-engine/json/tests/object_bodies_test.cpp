// The drawing objects' bodies (shape, group, graphic), an image's kept
// embedding, the placement and the equation object as members of the
// inline-object lists: the three readers agree, the writers agree, both
// round trips hold, and nesting stays bounded.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "jsonkit/pull.hpp"
#include "jsonkit/read.hpp"
#include "scribola_engine/json/blocks.hpp"
#include "scribola_engine/json/objects.hpp"
#include "scribola_engine/json/pretty.hpp"
#include "object_cases.hpp"
#include "scribola_engine/json/testing/generate.hpp"

namespace sj = scribola_engine::json;
namespace para = scribola_doc::para;
namespace fill = scribola_doc::fill;
using para::InlineObject;
using scribola_doc::props::Rgb;
using IO = InlineObject;

namespace object_bodies {

using object_cases::Case;
using object_cases::pretty;

// The shared checks, and the whole text read on its own.
void check_every_path(const Case& c) {
    object_cases::check(c);
    object_cases::expect("text", c, sj::inline_object_from_text(c.json));
}

using scribola_engine::json::testing::canvas_group;
using scribola_engine::json::testing::chart_graphic;
using scribola_engine::json::testing::embedding_image;
using scribola_engine::json::testing::text_box;

IO::Equation equation() {
    IO::Equation e;
    e.linear = "x^2";
    e.display = true;
    return e;
}

TEST(ObjectBodies, ReadersAgree) {
    IO::Shape minimal;
    minimal.kind = scribola_doc::graphic::ShapeKind::Ellipse;
    minimal.w = 1;
    minimal.h = 2;
    IO::Group empty_group;
    empty_group.w = 100;
    empty_group.h = 50;
    empty_group.ch_w = 200;
    empty_group.ch_h = 100;
    const Case cases[] = {
        // Shape: every member, in another order than written; then only
        // what is required, the rest at its default.
        {R"({"kind": "textBox", "type": "shape", "w": 120, "h": 40.5, "fill": [255, 0, 0],
             "stroke": [0, 0, 255], "stroke_width": 0.75, "story": 7,
             "float": {"wrap": "square", "x": 12, "vRel": "paragraph"},
             "freeform": {"w": 10, "h": 10, "paths": [{"pts": [[0, 0], [10, 5]], "closed": true}]},
             "effects": {"softEdge": 2.5, "glow": {}}, "extra": {"id": 3, "cap": "round"}})",
         InlineObject(text_box())},
        {R"({"type": "shape", "kind": "ellipse", "w": 1, "h": 2, "fill": null, "stroke": null,
             "story": null, "freeform": null, "unknown": [1]})",
         InlineObject(minimal)},
        {R"({"type": "shape", "w": 1, "h": 2})", std::nullopt, "missing field `kind`"},
        {R"({"type": "shape", "kind": "rect", "w": 1, "h": 2})", std::nullopt,
         "unknown variant `rect`, expected one of `rectangle`, `roundedRectangle`, `ellipse`, "
         "`flowchartOr`, `triangle`, `rightTriangle`, `diamond`, `line`, `arrow`, `arrowLeft`, "
         "`arrowUp`, `arrowDown`, `star`, `heart`, `textBox`, `freeform`, `straightConnector`, "
         "`elbowConnector`, `curvedConnector`"},
        {R"({"type": "shape", "kind": "line", "w": 1, "h": 2, "float": null})", std::nullopt,
         "invalid type: unit value, expected struct Float"},
        {R"({"type": "shape", "kind": "line", "w": 1, "h": 2, "story": -1})", std::nullopt,
         "invalid value: integer `-1`, expected u32"},
        // Group: the nested children are whole objects.
        {R"({"type": "group", "w": 100, "h": 50, "ch_w": 200, "ch_h": 100, "children": []})",
         InlineObject(empty_group)},
        {R"({"type": "group", "w": 100, "h": 50, "ch_w": 200, "ch_h": 100,
             "children": [{"x": 1, "y": 2, "obj": {"type": "group", "w": 1, "h": 1,
                                                  "ch_w": 1, "ch_h": 1, "children": [
                 {"x": 0, "y": 0, "obj": {"type": "shape", "kind": "heart"}}]}}]})",
         std::nullopt, "missing field `w`"},
        {R"({"type": "group", "h": 50, "ch_h": 100, "children": []})", std::nullopt,
         "missing field `w`"},
        {R"({"type": "group", "w": 1, "h": 1, "ch_w": 1, "ch_h": 1})", std::nullopt,
         "missing field `children`"},
        {R"({"type": "group", "w": 1, "h": 1, "ch_w": 1, "ch_h": 1, "children": null})",
         std::nullopt, "invalid type: unit value, expected a sequence"},
        // Graphic.
        {R"({"type": "graphic", "w": 300, "h": 200, "alt": "sales",
             "graphic": {"kind": "chart", "items": [], "w": 300, "h": 200}})",
         InlineObject(chart_graphic())},
        {R"({"type": "graphic", "w": 300, "h": 200})", std::nullopt, "missing field `graphic`"},
        // Image with its kept embedding.
        {R"({"type": "image", "media": "image1.emf", "w": 64, "h": 48,
             "ole": {"xml": "<o:OLEObject r:id=\"rId5\"/>", "refs": [
                 {"id": "rId5", "kind": "oleObject", "target": "embeddings/a.bin",
                  "external": false}]}})",
         InlineObject(embedding_image())},
        {R"({"type": "image", "media": "a", "w": 1, "h": 1, "ole": {"refs": []}})", std::nullopt,
         "missing field `xml`"},
        // Equation.
        {R"({"type": "equation", "linear": "x^2", "display": true})", InlineObject(equation())},
        {R"({"type": "equation", "display": true})", std::nullopt, "missing field `linear`"},
        // A "math" that states nothing is none, as the writer leaves it out.
        {R"({"type": "equation", "linear": "x^2", "display": true, "math": {"nodes": [], "x": 1}})",
         InlineObject(equation())},
    };
    for (const Case& c : cases)
        check_every_path(c);
}

TEST(ObjectBodies, WrittenLayout) {
    IO::Shape bare;
    bare.w = 10;
    bare.h = 20;
    // Absent fill, stroke and story are null; empty freeform, effects and
    // extras are left out; the placement is always there.
    const std::string want = "{\n"
                             "  \"type\": \"shape\",\n"
                             "  \"kind\": \"rectangle\",\n"
                             "  \"w\": 10.0,\n"
                             "  \"h\": 20.0,\n"
                             "  \"fill\": null,\n"
                             "  \"stroke\": null,\n"
                             "  \"stroke_width\": 0.0,\n"
                             "  \"float\": {\n"
                             "    \"wrap\": \"inline\",\n"
                             "    \"hRel\": \"column\",\n"
                             "    \"vRel\": \"paragraph\",\n"
                             "    \"x\": 0.0,\n"
                             "    \"y\": 0.0,\n"
                             "    \"dist\": 0.0,\n"
                             "    \"distTop\": 0.0,\n"
                             "    \"distBottom\": 0.0,\n"
                             "    \"effect\": [\n"
                             "      0.0,\n"
                             "      0.0,\n"
                             "      0.0,\n"
                             "      0.0\n"
                             "    ]\n"
                             "  },\n"
                             "  \"story\": null\n"
                             "}";
    EXPECT_EQ(pretty(InlineObject(bare)), want);
    // Canonical text reads to the model and writes back byte for byte.
    auto back = sj::inline_object_from_text(want);
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_EQ(pretty(*back), want);

    // The members follow in their order; an opaque solid fill is the bare
    // colour, a transparent one the tagged fill.
    const std::string shape = pretty(InlineObject(text_box()));
    for (const char* key : {"\"fill\"", "\"stroke\"", "\"stroke_width\"", "\"float\"", "\"story\": 7",
                            "\"freeform\"", "\"effects\"", "\"extra\""})
        EXPECT_NE(shape.find(key), std::string::npos) << key << "\n" << shape;
    EXPECT_LT(shape.find("\"story\""), shape.find("\"freeform\""));
    EXPECT_LT(shape.find("\"effects\""), shape.find("\"extra\""));
    const std::string group = pretty(InlineObject(canvas_group()));
    EXPECT_LT(group.find("\"children\""), group.find("\"canvas\""));
    EXPECT_NE(group.find("\"type\": \"solid\""), std::string::npos) << group;
    EXPECT_EQ(pretty(InlineObject(IO::Group{})).find("\"canvas\""), std::string::npos);
}

TEST(ObjectBodies, RoundTrips) {
    IO::Graphic no_drawing;
    no_drawing.w = 1;
    no_drawing.h = 1;
    const InlineObject objects[] = {
        InlineObject(text_box()), InlineObject(IO::Shape{}),   InlineObject(canvas_group()),
        InlineObject(chart_graphic()), InlineObject(no_drawing), InlineObject(embedding_image()),
        InlineObject(equation()),
    };
    for (const InlineObject& o : objects)
        object_cases::round_trips(o);
    // A paragraph's value holds them as its "objects", which read back.
    scribola_doc::Paragraph p;
    p.text = "\xEF\xBF\xBC\xEF\xBF\xBC";
    p.runs = {{p.text.size(), {}}};
    p.objects = {InlineObject(canvas_group()), InlineObject(embedding_image())};
    auto para_value = sj::paragraph_to_value(p);
    ASSERT_TRUE(para_value) << para_value.error();
    const jsonkit::Value* listed = para_value->as_object()->find("objects");
    ASSERT_NE(listed, nullptr);
    auto read_back = sj::inline_objects_from_value(*listed);
    ASSERT_TRUE(read_back) << read_back.error().text();
    EXPECT_TRUE(*read_back == p.objects);
}

TEST(ObjectBodies, WritersFailNamingTheMember) {
    // A width that is not a number cannot be read back: the write fails.
    IO::Shape s = text_box();
    s.w = std::numeric_limits<float>::quiet_NaN();
    IO::Group g = canvas_group();
    g.children.push_back({0, 0, InlineObject(s)});
    auto text = sj::to_pretty_text(InlineObject(g));
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error(), "cannot write `w`: the number is not finite");
}

InlineObject nested_groups(int depth) {
    InlineObject o{IO::FieldEnd{}};
    for (int i = 0; i < depth; ++i) {
        IO::Group g;
        g.children.push_back({0, 0, std::move(o)});
        o = InlineObject(std::move(g));
    }
    return o;
}

TEST(ObjectBodies, NestingIsBounded) {
    // Each group is three levels (the object, its "children", the child):
    // 42 groups stand within the 128 levels of the reader and the writer,
    // 43 do not, and both refuse them alike.
    for (int depth : {42, 43}) {
        SCOPED_TRACE(depth);
        const InlineObject o = nested_groups(depth);
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += R"({"type": "group", "w": 0, "h": 0, "ch_w": 0, "ch_h": 0, "children": [{"x": 0, "y": 0, "obj": )";
        text += R"({"type": "fieldEnd"})";
        for (int i = 0; i < depth; ++i)
            text += "}]}";
        auto written = sj::to_pretty_text(o);
        auto read = sj::inline_object_from_text(text);
        if (depth == 42) {
            ASSERT_TRUE(written) << written.error();
            ASSERT_TRUE(read) << read.error().text();
            EXPECT_TRUE(*read == o);
            EXPECT_EQ(pretty(*read), *written);
        } else {
            ASSERT_FALSE(written);
            EXPECT_EQ(written.error(), "cannot write `float`: recursion limit exceeded");
            ASSERT_FALSE(read);
            EXPECT_EQ(read.error().message, "recursion limit exceeded");
            // Nor does a paragraph holding it read in part.
            auto blocks = sj::from_text<sj::Blocks>(
                R"([{"kind": "para", "text": "\uFFFC", "runs": [{"len": 3}], "objects": [)" + text +
                "]}]");
            ASSERT_FALSE(blocks);
            EXPECT_EQ(blocks.error().message, "recursion limit exceeded");
        }
    }
}

} // namespace object_bodies
