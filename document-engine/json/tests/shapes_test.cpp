// Shapes: kinds, extras and effects read three ways with the same errors,
// written alike as text and values, and carried through both round trips.
#include "scribola_engine/json/shapes.hpp"

#include <gtest/gtest.h>

#include "three_readers.hpp"
#include "written_forms.hpp"
#include "jsonkit/write.hpp"
#include "scribola_engine/json/pretty.hpp"

namespace sj = scribola_engine::json;
namespace connector = scribola_doc::connector;
namespace line_dash = scribola_doc::line_dash;
namespace fill = scribola_doc::fill;
using connector::ConnEnd;
using connector::ShapeExtra;
using line_dash::DashStyle;
using line_dash::LineDash;
using scribola_doc::effects::Glow;
using scribola_doc::effects::Shadow;
using scribola_doc::effects::ShapeEffects;
using scribola_doc::graphic::ShapeKind;
using scribola_doc::para::CanvasStyle;
using scribola_doc::props::Rgb;

namespace {

template <class F> ShapeExtra extra(F set) {
    ShapeExtra e;
    set(e);
    return e;
}

fill::Fill solid(Rgb c, float transparency = 0) {
    fill::Fill f;
    f.kind = fill::SolidFill{c, transparency};
    return f;
}

constexpr char kCaps[] = "unknown variant `Round`, expected one of `flat`, `square`, `round`";

TEST(ShapeExtra, InEveryReader) {
    const three::Case<ShapeExtra> cases[] = {
        {"{}", ShapeExtra{}},
        {"[]", ShapeExtra{}},
        {R"({"dash": {"custom": []}})", extra([](auto& e) { e.dash = LineDash::custom_of({}); })},
        {R"({"dash": {"custom": [[100000, 50000]]}})", extra([](auto& e) {
             e.dash = LineDash::custom_of({{100000, 50000}});
         })},
        {R"({"dash": {"solid": null}, "cap": "square"})",
         extra([](auto& e) { e.cap = line_dash::LineCap::Square; })},
        {R"({"dash": "longDashDot"})",
         extra([](auto& e) { e.dash = LineDash::of(DashStyle::LongDashDot); })},
        {R"({"warp": {"preset": "textArchUp", "adj": [["adj", 10800000]]}, "corner": null})",
         extra([](auto& e) {
             e.warp = scribola_doc::wordart::TextWarp{"textArchUp", {{"adj", 10800000}}};
         })},
        {R"({"id": 4, "end": {"site": 2, "id": 9}, "arrowEnd": true, "outlineFill": "FF0000"})",
         extra([](auto& e) {
             e.id = 4;
             e.end = ConnEnd{9, 2};
             e.arrow_end = true;
             e.outline_fill = solid(Rgb{255, 0, 0});
         })},
        {R"([7, null, [1, 2], null, true])", extra([](auto& e) {
             e.id = 7;
             e.start = ConnEnd{1, 2};
             e.arrow_start = true;
         })},
        {R"({"unknown": [1, {"x": 2}], "corner": 3})", extra([](auto& e) { e.corner = 3; })},
        {R"({"dash": "custom"})", {}, "invalid type: unit variant, expected newtype variant"},
        {R"({"dash": null})", {}, "invalid type: unit value, expected string or map"},
        {R"({"dash": {"solid": 1}})", {}, "invalid type: integer `1`, expected unit"},
        {R"({"dash": {"dot": null, "dash": null}})",
         {},
         "invalid value: map, expected map with a single key"},
        {R"({"dash": "dotted"})",
         {},
         "unknown variant `dotted`, expected one of `solid`, `dot`, `dash`, `longDash`, "
         "`dashDot`, `longDashDot`, `longDashDotDot`, `systemDash`, `systemDot`, "
         "`systemDashDot`, `systemDashDotDot`, `custom`"},
        {R"({"dash": {"custom": [[3]]}})", {}, "invalid length 1, expected a tuple of size 2"},
        {R"({"dash": {"custom": [[1, -2]]}})", {}, "invalid value: integer `-2`, expected u32"},
        {R"({"start": {"id": 3}})", {}, "missing field `site`"},
        {R"({"warp": {"adj": []}})", {}, "missing field `preset`"},
        {R"({"warp": {"preset": "textWave1", "adj": [["adj", 1.5]]}})",
         {},
         "invalid type: floating point `1.5`, expected i64"},
        {R"({"cap": "Round"})", {}, kCaps},
        {R"({"arrowStart": null})", {}, "invalid type: unit value, expected a boolean"},
        {R"({"id": 1, "id": 2})", {}, "duplicate field `id`", nullptr, three::TextAndBuffer},
        {R"("x")", {}, "invalid type: string \"x\", expected struct ShapeExtra"},
    };
    three::check_all(cases);
    // Past its ten members the array form is refused.
    auto eleven = sj::shape_extra_from_buffer(
        *jsonkit::parse("[0, null, null, null, false, false, null, \"solid\", \"flat\", null, 1]"));
    ASSERT_FALSE(eleven);
    EXPECT_EQ(eleven.error().message, "invalid length 11, expected 10 elements in sequence");
}

// A pair of the wrong length is counted by the form the dash was read from.
TEST(ShapeExtra, OverlongDashPair) {
    const char* text = R"({"dash": {"custom": [[1, 2, 3]]}})";
    EXPECT_EQ(sj::from_text<ShapeExtra>(text).error().message,
              "invalid length 3, expected 2 elements in sequence");
    EXPECT_EQ(sj::shape_extra_from_buffer(*jsonkit::parse(text)).error().message,
              "invalid length 3, expected 2 elements in sequence");
    EXPECT_EQ(sj::from_value<ShapeExtra>(*jsonkit::parse(text)).error().message,
              "invalid length 3, expected fewer elements in array");
}

TEST(ShapeEffects, InEveryReader) {
    auto effects = [](std::optional<Shadow> s, std::optional<Glow> g, std::optional<float> e) {
        return ShapeEffects{s, g, e};
    };
    const three::Case<ShapeEffects> cases[] = {
        {"{}", ShapeEffects{}},
        {R"({"softEdge": 5})", effects({}, {}, 5)},
        {R"({"softEdge": null, "glow": null})", ShapeEffects{}},
        {"[null, null, 2.5]", effects({}, {}, 2.5f)},
        {R"({"shadow": {"angle": 90}, "glow": {"size": 2}})",
         effects(Shadow{{0, 0, 0}, 60, 4, 3, 90, false}, Glow{{21, 96, 130}, 2, 60}, {})},
        {R"({"softEdge": "2"})", {}, "invalid type: string \"2\", expected f32"},
        {"true", {}, "invalid type: boolean `true`, expected struct ShapeEffects"},
    };
    three::check_all(cases);
}

TEST(ShapeKind, NamesAndTheCommandArgument) {
    const three::Case<ShapeKind> cases[] = {
        {R"("curvedConnector")", ShapeKind::CurvedConnector},
        {R"({"ellipse": null})", ShapeKind::Ellipse},
        {R"("Rectangle")",
         {},
         "unknown variant `Rectangle`, expected one of `rectangle`, `roundedRectangle`, "
         "`ellipse`, `flowchartOr`, `triangle`, `rightTriangle`, `diamond`, `line`, `arrow`, "
         "`arrowLeft`, `arrowUp`, `arrowDown`, `star`, `heart`, `textBox`, `freeform`, "
         "`straightConnector`, `elbowConnector`, `curvedConnector`"},
    };
    three::check_all(cases);
    EXPECT_FALSE(sj::shape_kind_variant("rect"));
    EXPECT_EQ(*sj::shape_kind_variant("heart"), ShapeKind::Heart);
    EXPECT_EQ(*sj::line_cap_variant("round"), line_dash::LineCap::Round);
    EXPECT_EQ(sj::line_cap_variant("Round").error().message, kCaps);
    EXPECT_EQ(*sj::shape_kind_from_value(*jsonkit::parse(R"("ellipse")")), ShapeKind::Ellipse);
    EXPECT_EQ(*sj::shape_kind_from_value(*jsonkit::parse(R"({"ellipse": null})")), ShapeKind::Ellipse);
    for (const char* bad : {"{}", R"({"ellipse": null, "star": null})", "5", R"({"star": 1})"})
        EXPECT_FALSE(sj::shape_kind_from_value(*jsonkit::parse(bad))) << bad;
}

TEST(ShapeWriters, MembersLeftOutAtTheirDefaults) {
    struct Case {
        const char* what;
        ShapeExtra extra;
        const char* value;
    };
    const Case cases[] = {
        {"default", ShapeExtra{}, "{}"},
        {"cap", extra([](auto& e) { e.cap = line_dash::LineCap::Round; }), R"({"cap":"round"})"},
        {"custom dash", extra([](auto& e) {
             e.dash = LineDash::custom_of({{3, 1}, {1, 1}});
         }),
         R"({"dash":{"custom":[[3,1],[1,1]]}})"},
        {"named dash", extra([](auto& e) { e.dash = LineDash::of(DashStyle::DashDot); }),
         R"({"dash":"dashDot"})"},
        {"warp", extra([](auto& e) {
             e.warp = scribola_doc::wordart::TextWarp{"textArchUp", {}};
         }),
         R"({"warp":{"preset":"textArchUp"}})"},
        {"warp adj", extra([](auto& e) {
             e.warp = scribola_doc::wordart::TextWarp{"textArchUp", {{"adj1", -5000}}};
         }),
         R"({"warp":{"preset":"textArchUp","adj":[["adj1",-5000]]}})"},
        {"end only", extra([](auto& e) {
             e.end = ConnEnd{2, 3};
         }),
         R"({"end":{"id":2,"site":3}})"},
        {"solid outline fill", extra([](auto& e) {
             e.outline_fill = solid(Rgb{1, 2, 3});
         }),
         R"({"outlineFill":[1,2,3]})"},
        {"translucent outline fill", extra([](auto& e) {
             e.outline_fill = solid(Rgb{1, 2, 3}, 0.25f);
         }),
         R"({"outlineFill":{"type":"solid","color":[1,2,3],"transparency":0.25}})"},
        {"all in order", extra([](auto& e) {
             e.outline_fill = solid(Rgb{0, 0, 0});
             e.cap = line_dash::LineCap::Square;
             e.corner = 0;
             e.arrow_end = e.arrow_start = true;
             e.start = ConnEnd{};
             e.id = 1;
         }),
         R"({"id":1,"start":{"id":0,"site":0},"arrowStart":true,"arrowEnd":true,"corner":0,)"
         R"("cap":"square","outlineFill":[0,0,0]})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(written::both_forms(c.extra), c.value);
        auto back = sj::from_text<ShapeExtra>(*sj::to_pretty_text(c.extra));
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, c.extra);
        auto via_value = sj::from_value<ShapeExtra>(sj::to_value(c.extra));
        ASSERT_TRUE(via_value);
        EXPECT_EQ(*via_value, c.extra);
    }

    EXPECT_EQ(written::compact(sj::shape_effects_to_value(ShapeEffects{{}, {}, 2.5f})),
              R"({"softEdge":2.5})");
    EXPECT_EQ(written::both_forms(ShapeEffects{Shadow{}, Glow{}, {}}),
              R"({"shadow":{"color":[0,0,0],"transparency":60,"blur":4,"distance":3,"angle":45,)"
              R"("rotWithShape":false},"glow":{"color":[21,96,130],"size":5,"transparency":60}})");
    EXPECT_EQ(written::both_forms(CanvasStyle{}), R"({"fill":null,"stroke":null,"strokeWidth":0})");
    EXPECT_EQ(written::both_forms(CanvasStyle{solid(Rgb{9, 9, 9}, 50), Rgb{1, 1, 1}, 0.5f}),
              R"({"fill":{"type":"solid","color":[9,9,9],"transparency":50},"stroke":[1,1,1],)"
              R"("strokeWidth":0.5})");
}

TEST(CanvasStyle, InEveryReader) {
    const three::Case<CanvasStyle> cases[] = {
        {"{}", CanvasStyle{}},
        {"[]", CanvasStyle{}},
        {R"({"fill": null, "stroke": [0, 0, 0]})", CanvasStyle{{}, Rgb{0, 0, 0}, 0}},
        {R"(["00FF00", null, 2])", CanvasStyle{solid(Rgb{0, 255, 0}), {}, 2}},
        {R"({"fill": "red"})", {}, "data did not match any variant of untagged enum AnyForm"},
        {R"({"strokeWidth": "1"})", {}, "invalid type: string \"1\", expected f32"},
    };
    three::check_all(cases);
}

} // namespace
