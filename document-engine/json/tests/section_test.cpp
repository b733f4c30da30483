// Section properties with their columns, header sets and tracked change.
#include "scribola_engine/json/section.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "jsonkit/write.hpp"
#include "three_readers.hpp"
#include "scribola_engine/json/testing/generate.hpp"

namespace sj = scribola_engine::json;
namespace section = scribola_doc::section;
namespace props = scribola_doc::props;
using section::SectionProps;

namespace {

SectionProps a4() {
    SectionProps s;
    s.page_w = 595;
    s.page_h = 842;
    return s;
}

using scribola_engine::json::testing::every_section_field;

} // namespace

TEST(Section, ReadersAgree) {
    SectionProps odd;
    odd.start = section::SectionStart::OddPage;
    odd.page_w = 595;
    odd.page_h = 842;
    SectionProps no_start;
    no_start.page_num_start = 0;
    SectionProps justified;
    justified.valign = section::SectionVAlign::Justify;
    SectionProps uneven;
    uneven.columns.widths = {{200, 36}, {250, 0}};
    SectionProps story4;
    story4.headers.default_ = 4;
    SectionProps half;
    half.page_w = 612.5f;
    SectionProps notes;
    notes.footnote_pr.num_start = 2;
    SectionProps changed;
    changed.fmt_change = props::PropChange<SectionProps>{3, SectionProps{}};
    const three::Case<SectionProps> cases[] = {
        {"{}", SectionProps{}},
        {"[]", SectionProps{}},
        {"{\"pageW\": 595, \"pageH\": 842}", a4()},
        {"{\"pageW\": 612.5}", half},
        {"[\"oddPage\", 595, 842]", odd},
        {"{\"pageNumStart\": 0}", no_start},
        {"{\"pageNumStart\": null, \"lineNumbers\": null, \"docGrid\": null, "
         "\"pageBorders\": null, \"fmtChange\": null, \"formProt\": null}",
         SectionProps{}},
        {"{\"valign\": \"both\"}", justified},
        {"{\"valign\": \"justified\"}", justified},
        {"{\"valign\": \"justify\"}", justified},
        {"{\"columns\": {\"widths\": [[200, 36], [250, 0]]}}", uneven},
        {"{\"headers\": {\"default\": 4, \"odd\": [1, {}]}}", story4},
        {"{\"PageW\": \"wide\", \"x\": [[{}]]}", SectionProps{}},
        {"{\"footnotePr\": {\"numStart\": 2}, \"endnotePr\": {}}", notes},
        {"{\"fmtChange\": {\"rev\": 3, \"old\": {}}}", changed},
        {"{\"fmtChange\": [3, []]}", changed},
        {"{\"pageW\": \"wide\"}", {}, "invalid type: string \"wide\", expected f32"},
        {"{\"landscape\": null}", {}, "invalid type: unit value, expected a boolean"},
        {"{\"columns\": null}", {}, "invalid type: unit value, expected struct Columns"},
        {"{\"headers\": null}", {}, "invalid type: unit value, expected struct HeaderSet"},
        {"{\"footnotePr\": null}", {}, "invalid type: unit value, expected struct NoteProps"},
        {"{\"pageNumStart\": -1}", {}, "invalid value: integer `-1`, expected u32"},
        {"{\"pageNumStart\": 4294967296}", {}, "invalid value: integer `4294967296`, expected u32"},
        {"{\"pageNumStart\": 1.5}", {}, "invalid type: floating point `1.5`, expected u32"},
        {"{\"start\": \"NextPage\"}",
         {},
         "unknown variant `NextPage`, expected one of `nextPage`, `continuous`, `evenPage`, "
         "`oddPage`, `nextColumn`"},
        {"{\"valign\": \"middle\"}",
         {},
         "unknown variant `middle`, expected one of `top`, `center`, `both`, `justified`, "
         "`justify`, `bottom`"},
        {"{\"columns\": {\"widths\": [[200]]}}",
         {},
         "invalid length 1, expected a tuple of size 2"},
        {"{\"fmtChange\": {\"rev\": 3}}", {}, "missing field `old`"},
        {"{\"fmtChange\": [\"3\", {}]}", {}, "invalid type: string \"3\", expected u32"},
        {"{\"pageW\": 1, \"pageW\": 2}",
         {},
         "duplicate field `pageW`",
         nullptr,
         three::TextAndBuffer},
        {"{\"columns\": {}, \"columns\": {}}",
         {},
         "duplicate field `columns`",
         nullptr,
         three::TextAndBuffer},
        {"7", {}, "invalid type: integer `7`, expected struct SectionProps"},
    };
    three::check_all(cases);
    // Every value by position; one more is refused.
    const std::string all =
        "[\"nextPage\", 612, 792, false, 72, 72, 72, 72, 36, 36, 0, {}, {}, {}, false, null, "
        "\"decimal\", false, null, \"top\", null, null, false, \"horizontal\", false, null, "
        "null, {}, {}";
    EXPECT_EQ(*sj::from_text<SectionProps>(all + "]"), SectionProps{});
    EXPECT_EQ(*sj::section_props_from_value(*jsonkit::parse(all + "]")), SectionProps{});
    const std::string thirty = all + ", 1]";
    EXPECT_EQ(sj::from_text<SectionProps>(thirty).error().message, "trailing characters");
    EXPECT_EQ(sj::section_props_from_value(*jsonkit::parse(thirty)).error().message,
              "invalid length 30, expected fewer elements in array");
    EXPECT_EQ(sj::section_props_from_buffer(*jsonkit::parse(thirty)).error().message,
              "invalid length 30, expected 29 elements in sequence");
}

TEST(Section, DefaultWritesItsTwentyTwoKeys) {
    EXPECT_EQ(jsonkit::to_string(sj::section_props_to_value(SectionProps{})),
              R"({"start":"nextPage","pageW":612.0,"pageH":792.0,"landscape":false,)"
              R"("marginTop":72.0,"marginBottom":72.0,"marginLeft":72.0,"marginRight":72.0,)"
              R"("header":36.0,"footer":36.0,"gutter":0.0,)"
              R"("columns":{"count":1,"space":36.0,"separator":false,"widths":[]},)"
              R"("headers":{"default":null,"first":null,"even":null},)"
              R"("footers":{"default":null,"first":null,"even":null},"titlePage":false,)"
              R"("pageNumStart":null,"pageNumFormat":"decimal","lineNumbers":null,)"
              R"("valign":"top","pageBorders":null,"rtl":false,"docGrid":null})");
}

TEST(Section, OptionalMembersAndTheirFlags) {
    SectionProps s;
    s.text_direction_set = true;
    s.form_prot = false;
    s.footnote_pr.num_start = 3;
    s.valign = section::SectionVAlign::Justify;
    const jsonkit::Value v = sj::section_props_to_value(s);
    EXPECT_EQ(v.get("textDirection"), nullptr);
    EXPECT_EQ(jsonkit::to_string(*v.get("textDirectionSet")), "true");
    EXPECT_EQ(jsonkit::to_string(*v.get("formProt")), "false");
    EXPECT_EQ(jsonkit::to_string(*v.get("footnotePr")), R"({"numStart":3})");
    EXPECT_EQ(v.get("endnotePr"), nullptr);
    EXPECT_EQ(jsonkit::to_string(*v.get("valign")), "\"justify\"");
    EXPECT_EQ(v.get("pageNumSet"), nullptr);
}

TEST(Section, EveryFieldRoundTrips) {
    const SectionProps s = every_section_field();
    auto text = sj::to_pretty_text(s);
    ASSERT_TRUE(text);
    auto back = sj::from_text<SectionProps>(*text);
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_EQ(*back, s);
    EXPECT_EQ(*sj::to_pretty_text(*back), *text);
    auto via_value = sj::section_props_from_value(sj::section_props_to_value(s));
    ASSERT_TRUE(via_value) << via_value.error().text();
    EXPECT_EQ(*via_value, s);
    auto via_buffer = sj::section_props_from_buffer(sj::section_props_to_value(s));
    ASSERT_TRUE(via_buffer) << via_buffer.error().text();
    EXPECT_EQ(*via_buffer, s);
    // The change nested in the change is written inside the outer "old".
    const jsonkit::Value v = sj::section_props_to_value(s);
    EXPECT_EQ(v.get_object().size(), 29u);
    EXPECT_EQ(jsonkit::to_string(*v.get("fmtChange")->get("old")->get("fmtChange")->get("rev")), "1");
    EXPECT_EQ(jsonkit::to_string(*v.get("columns")),
              R"({"count":2,"space":24.0,"separator":true,"widths":[[200.0,36.0],[250.0,0.0]]})");
    EXPECT_NE(text->find("\"widths\": [\n      [\n        200.0,\n        36.0\n      ],"),
              std::string::npos)
        << *text;
}

TEST(Section, UnwritableNumberFailsNamingTheKey) {
    SectionProps s;
    s.page_w = std::numeric_limits<float>::infinity();
    auto text = sj::to_pretty_text(s);
    ASSERT_FALSE(text);
    EXPECT_NE(text.error().find("pageW"), std::string::npos) << text.error();
}
