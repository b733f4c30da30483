// Alignment, line spacing and tab stops in the three readers, and their
// written forms.
#include "scribola_engine/json/para_values.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "jsonkit/write.hpp"
#include "three_readers.hpp"

namespace sj = scribola_engine::json;
namespace props = scribola_doc::props;
using props::LineSpacing;
using props::TabStop;

TEST(ParaValues, LineSpacing) {
    const three::Case<LineSpacing> cases[] = {
        {"{\"value\": 1.5, \"rule\": \"multiple\"}", LineSpacing::multiple(1.5f)},
        {"{\"rule\": \"exactly\", \"value\": 12, \"x\": [null]}", LineSpacing::exactly(12)},
        {"[\"atLeast\", 14]", LineSpacing::at_least(14)},
        {"{\"rule\": {\"atLeast\": null}, \"value\": 14}", LineSpacing::at_least(14)},
        {"{\"rule\": \"multiple\"}", {}, "missing field `value`"},
        {"{\"value\": 2}", {}, "missing field `rule`"},
        {"{\"rule\": \"multiple\", \"value\": null}", {}, "invalid type: unit value, expected f32"},
        {"{\"rule\": \"double\", \"value\": 2}", {},
         "unknown variant `double`, expected one of `multiple`, `atLeast`, `exactly`"},
        {"[\"atLeast\"]", {}, "invalid length 1, expected struct LineSpacing with 2 elements"},
        {"[]", {}, "invalid length 0, expected struct LineSpacing with 2 elements"},
        {"{\"rule\": \"exactly\", \"rule\": \"exactly\", \"value\": 1}", {},
         "duplicate field `rule`", nullptr, three::TextAndBuffer},
    };
    three::check_all(cases);
    EXPECT_EQ(jsonkit::to_string(sj::line_spacing_to_value(LineSpacing::at_least(14))),
              R"({"rule":"atLeast","value":14.0})");
    EXPECT_EQ(jsonkit::to_string(sj::line_spacing_to_value(LineSpacing::exactly(NAN))),
              R"({"rule":"exactly","value":null})");
}

TEST(ParaValues, TabStopsAndAlignment) {
    const three::Case<TabStop> stops[] = {
        {"{\"pos\": 72}", TabStop{72}},
        {"[72]", TabStop{72}},
        {"[90, \"decimal\", \"dot\"]", TabStop{90, props::TabAlign::Decimal, props::TabLeader::Dot}},
        {"{\"align\": \"right\"}", {}, "missing field `pos`"},
        {"[]", {}, "invalid length 0, expected struct TabStop with 3 elements"},
        {"{\"pos\": 1, \"leader\": \"dash\"}", {},
         "unknown variant `dash`, expected one of `none`, `dot`, `hyphen`, `underscore`, "
         "`middleDot`"},
        {"{\"pos\": 1, \"align\": null}", {}, "expected value",
         "invalid type: unit value, expected string or map"},
    };
    three::check_all(stops);
    auto two = sj::tab_stops_from_value(*jsonkit::parse("[{\"pos\": 144}, {\"pos\": 72}]"));
    ASSERT_TRUE(two);
    EXPECT_EQ(*two, (std::vector<TabStop>{TabStop{144}, TabStop{72}}));
    EXPECT_EQ(jsonkit::to_string(sj::tab_stop_to_value(
                  {TabStop{90, props::TabAlign::Decimal, props::TabLeader::Dot}})),
              R"([{"pos":90.0,"align":"decimal","leader":"dot"}])");
    const three::Case<props::Align> align[] = {
        {"{\"center\": null}", props::Align::Center},
        {"{\"center\": 1}", {}, "invalid type: integer `1`, expected unit"},
        {"{\"left\": null, \"right\": null}", {}, "expected value",
         "invalid value: map, expected map with a single key"},
    };
    three::check_all(align);
}
