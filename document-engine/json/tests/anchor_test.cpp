// The placement of floating objects: the Float record with its wrap outline
// and alternative text, read three ways and written as text and values.
#include "scribola_engine/json/anchor.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "python_peer.hpp"
#include "scribola_engine/json/pretty.hpp"
#include "three_readers.hpp"
#include "jsonkit/write.hpp"
#include "scribola_engine/json/testing/generate.hpp"

namespace sj = scribola_engine::json;
namespace wrap = scribola_doc::wrap;
using scribola_doc::para::AltText;
using scribola_doc::para::Float;
using wrap::FloatAlign;
using wrap::RelativeFrom;
using wrap::WrapMode;
using wrap::WrapPolygon;
using wrap::WrapText;

namespace {

// What an empty placement reads as: the first name of every enumeration.
Float read_default() {
    Float f;
    f.v_rel = RelativeFrom::Column;
    return f;
}

Float with(void (*set)(Float&)) {
    Float f = read_default();
    set(f);
    return f;
}

using scribola_engine::json::testing::every_float_field;

} // namespace

TEST(Anchor, ReadersAgree) {
    const three::Case<Float> cases[] = {
        {"{}", read_default()},
        {"[]", read_default()},
        {R"(["square"])", with([](Float& f) { f.wrap = WrapMode::Square; })},
        {R"({"hAlign": null, "vAlign": null, "wrapPolygon": null})", read_default()},
        {R"({"hAlign": "center", "vRel": "page"})", with([](Float& f) {
             f.h_align = FloatAlign::Center;
             f.v_rel = RelativeFrom::Page;
         })},
        {R"({"wrap": {"tight": null}})", with([](Float& f) { f.wrap = WrapMode::Tight; })},
        {R"({"effect": [1, 2, 3, 4]})", with([](Float& f) {
             f.effect = {1, 2, 3, 4};
         })},
        {R"({"z": 4294967295})", with([](Float& f) { f.z = 4294967295u; })},
        {R"({"alt": {"title": "T"}})", with([](Float& f) { f.alt.title = "T"; })},
        {R"({"other": {"deep": [1, {"x": null}]}, "x": 2})", with([](Float& f) { f.x = 2; })},
        {R"({"wrapPolygon": {"points": [[0, 0], [-5, 7], [86400, 1]]}})", with([](Float& f) {
             f.wrap_polygon = WrapPolygon{false, {{0, 0}, {-5, 7}, {86400, 1}}};
         })},
        {R"({"wrapPolygon": {"edited": true}})", with([](Float& f) {
             f.wrap_polygon = WrapPolygon{true, {}};
         })},
        {R"({"effect": [1, 2, 3]})", {}, "invalid length 3, expected an array of length 4"},
        {R"({"effect": [1, 2, 3, 4, 5]})",
         {},
         "trailing characters",
         "invalid length 5, expected 4 elements in sequence",
         three::TextAndBuffer},
        {R"({"x": null})", {}, "invalid type: unit value, expected f32"},
        {R"({"alt": null})", {}, "invalid type: unit value, expected struct AltText"},
        {R"({"flipH": 1})", {}, "invalid type: integer `1`, expected a boolean"},
        {R"({"z": 4294967296})", {}, "invalid value: integer `4294967296`, expected u32"},
        {R"({"z": -1})", {}, "invalid value: integer `-1`, expected u32"},
        {R"({"z": 1.5})", {}, "invalid type: floating point `1.5`, expected u32"},
        {R"({"wrap": "Tight"})",
         {},
         "unknown variant `Tight`, expected one of `inline`, `square`, `tight`, `through`, "
         "`topAndBottom`, `behindText`, `inFrontOfText`"},
        {R"({"wrapText": "inline"})",
         {},
         "unknown variant `inline`, expected one of `bothSides`, `left`, `right`, `largest`"},
        {R"({"wrap": "left"})",
         {},
         "unknown variant `left`, expected one of `inline`, `square`, `tight`, `through`, "
         "`topAndBottom`, `behindText`, `inFrontOfText`"},
        {R"({"hRel": "Page"})",
         {},
         "unknown variant `Page`, expected one of `column`, `margin`, `page`, `paragraph`, "
         "`leftMargin`, `rightMargin`, `topMargin`, `bottomMargin`, `insideMargin`, "
         "`outsideMargin`, `character`, `line`"},
        {R"({"wrapPolygon": {"points": [[0, 0], [1, 0, 2]]}})",
         {},
         "trailing characters",
         "invalid length 3, expected 2 elements in sequence",
         three::TextAndBuffer},
        {R"({"wrapPolygon": {"points": [[0.5, 0]]}})",
         {},
         "invalid type: floating point `0.5`, expected i32"},
        {R"({"wrapPolygon": {"points": [[0]]}})",
         {},
         "invalid length 1, expected an array of length 2"},
        {R"({"wrapPolygon": {"points": [{"x": 0, "y": 0}]}})",
         {},
         "invalid type: map, expected an array of length 2"},
        {R"({"x": 1, "x": 2})", {}, "duplicate field `x`", nullptr, three::TextAndBuffer},
        {"true", {}, "invalid type: boolean `true`, expected struct Float"},
    };
    three::check_all(cases);
    // A value tree words an over-long array as the value form does.
    EXPECT_EQ(sj::float_from_value(*jsonkit::parse(R"({"effect": [1, 2, 3, 4, 5]})")).error().message,
              "invalid length 5, expected fewer elements in array");
    // Twenty values by position; a twenty-first is refused.
    const std::string twenty =
        R"(["inline", "bothSides", "column", "column", 0, 0, null, null, )"
        R"(0, 0, 0, [0, 0, 0, 0], 0, false, false, null, {}, false, false, 0)";
    EXPECT_EQ(*sj::from_text<Float>(twenty + "]"), read_default());
    EXPECT_EQ(sj::float_from_buffer(*jsonkit::parse(twenty + ", 1]")).error().message,
              "invalid length 21, expected 20 elements in sequence");
}

TEST(Anchor, WritesOnlyWhatTheRulesKeep) {
    // A default placement: the always-written members, in order.
    EXPECT_EQ(jsonkit::to_string(sj::float_value(Float{})),
              R"({"wrap":"inline","hRel":"column","vRel":"paragraph","x":0.0,"y":0.0,)"
              R"("dist":0.0,"distTop":0.0,"distBottom":0.0,"effect":[0.0,0.0,0.0,0.0]})");
    Float f;
    f.rot = -0.0f;
    f.alt.decorative = true;
    f.wrap_polygon = WrapPolygon{};
    const std::string text = *sj::to_pretty_text(f);
    EXPECT_EQ(text.find("\"rot\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"alt\": {\n    \"decorative\": true\n  }"), std::string::npos) << text;
    EXPECT_NE(text.find("\"wrapPolygon\": {\n    \"edited\": false,\n    \"points\": []\n  }"),
              std::string::npos)
        << text;
    // A turn or offset that is not a number would not read back: the write fails.
    for (auto set : {+[](Float& g) { g.rot = NAN; }, +[](Float& g) { g.x = INFINITY; }}) {
        Float bad;
        set(bad);
        auto out = sj::to_pretty_text(bad);
        ASSERT_FALSE(out);
        EXPECT_NE(out.error().find(std::isnan(bad.rot) ? "`rot`" : "`x`"), std::string::npos)
            << out.error();
    }
}

TEST(Anchor, EveryFieldRoundTrips) {
    const Float f = every_float_field();
    auto text = sj::to_pretty_text(f);
    ASSERT_TRUE(text);
    auto back = sj::from_text<Float>(*text);
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_EQ(*back, f);
    EXPECT_EQ(*sj::to_pretty_text(*back), *text);
    const jsonkit::Value value = sj::float_value(f);
    auto via_value = sj::float_from_value(value);
    ASSERT_TRUE(via_value) << via_value.error().text();
    EXPECT_EQ(*via_value, f);
    auto via_buffer = sj::float_from_buffer(value);
    ASSERT_TRUE(via_buffer) << via_buffer.error().text();
    EXPECT_EQ(*via_buffer, f);
    EXPECT_EQ(value.get_object().size(), 20u);
    // The member writers of an inline object.
    jsonkit::Object o;
    sj::float_to_value(o, f);
    EXPECT_EQ(jsonkit::to_string(jsonkit::Value(std::move(o))),
              "{\"float\":" + jsonkit::to_string(value) + "}");
}

TEST(Anchor, CanonicalTextIsWrittenBack) {
    const char* canonical = R"({
  "wrap": "square",
  "wrapText": "left",
  "hRel": "page",
  "vRel": "margin",
  "x": 72.0,
  "y": -0.5,
  "vAlign": "outside",
  "dist": 9.0,
  "distTop": 0.0,
  "distBottom": 0.0,
  "effect": [
    0.25,
    0.0,
    0.0,
    1e+13
  ],
  "rot": 90.0,
  "flipV": true,
  "wrapPolygon": {
    "edited": true,
    "points": [
      [
        0,
        -86400
      ],
      [
        21600,
        0
      ],
      [
        0,
        21600
      ]
    ]
  },
  "alt": {
    "text": "Graf"
  },
  "z": 3
})";
    auto f = sj::from_text<Float>(canonical);
    ASSERT_TRUE(f) << f.error().text();
    EXPECT_EQ(*sj::to_pretty_text(*f), canonical);
}

TEST(Anchor, WrapModeOfACommandArgument) {
    EXPECT_EQ(*sj::wrap_mode_from_value(*jsonkit::parse(R"("behindText")")), WrapMode::BehindText);
    EXPECT_EQ(*sj::wrap_mode_from_value(*jsonkit::parse(R"({"square": null})")), WrapMode::Square);
    EXPECT_EQ(sj::wrap_mode_from_value(*jsonkit::parse(R"({"square": 1})")).error().message,
              "invalid type: integer `1`, expected unit");
    EXPECT_EQ(*sj::wrap_text_from_buffer(*jsonkit::parse(R"("right")")), WrapText::Right);
    EXPECT_EQ(*sj::relative_from_from_buffer(*jsonkit::parse(R"("line")")), RelativeFrom::Line);
    EXPECT_EQ(*sj::pos_align_from_buffer(*jsonkit::parse(R"({"inside": null})")), FloatAlign::Inside);
    EXPECT_EQ(sj::pos_align_from_buffer(*jsonkit::parse(R"({"inside": {}})")).error().message,
              "invalid type: map, expected unit");
}

// A peer parses the written text to the tree the value form builds.
TEST(Anchor, PythonReadsTheTextAsTheValueForm) {
    // Numbers exact in decimal, so both sides print them alike.
    Float f = every_float_field();
    f.y = 0.25f;
    f.dist_top = 0.5f;
    f.dist_bottom = 1024;
    auto out = peer::python_compact(*sj::to_pretty_text(f), "float");
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, jsonkit::to_string(sj::float_value(f)));
}
