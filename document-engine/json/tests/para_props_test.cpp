// Paragraph properties with their numbering, frame and tracked change.
#include "scribola_engine/json/para_props.hpp"

#include <gtest/gtest.h>

#include "json/write.hpp"
#include "three_readers.hpp"

namespace sj = scribola_engine::json;
namespace props = scribola_doc::props;
using props::ParaProps;

namespace {

ParaProps every_para_field() {
    ParaProps p;
    p.style = "Heading1";
    p.align = props::Align::Justify;
    p.indent_left = 36;
    p.indent_right = 0;
    p.indent_first = -18;
    p.indent_left_chars = 2;
    p.indent_right_chars = 0.5f;
    p.indent_first_chars = -1;
    p.space_before = 12;
    p.space_after = 0;
    p.space_before_auto = false;
    p.space_after_auto = true;
    p.line_spacing = props::LineSpacing::multiple(1.15f);
    p.contextual_spacing = p.mirror_indents = p.keep_next = p.keep_lines = true;
    p.page_break_before = false;
    p.widow_control = true;
    p.outline_level = 0;
    p.numbering = props::NumRef{3, 8};
    p.tabs = std::vector<props::TabStop>{{72}, {144, props::TabAlign::Right, props::TabLeader::Dot}};
    p.shading = props::Rgb{0xEE, 0xEE, 0xEE};
    p.borders = props::Borders{};
    p.borders->between = props::Border{props::BorderStyle::Single, 0.5f, props::Rgb{}, 1};
    p.suppress_hyphens = p.suppress_line_numbers = p.bidi = false;
    p.drop_cap = 3;
    p.drop_cap_margin = true;
    p.drop_cap_distance = 2;
    p.drop_cap_font = "Aptos Display";
    props::TextFrame f;
    f.w = 144;
    f.x_align = "center";
    f.h_anchor = "margin";
    f.v_anchor = "page";
    f.wrap = "around";
    p.frame = f;
    p.kinsoku = p.word_wrap = p.overflow_punct = p.top_line_punct = true;
    p.auto_space_de = p.auto_space_dn = false;
    p.num_change = props::NumChange{4, "1."};
    ParaProps before;
    before.align = props::Align::Left;
    p.fmt_change = props::PropChange<ParaProps>{9, before};
    p.snap_to_grid = true;
    return p;
}

} // namespace

TEST(ParaProps, NumberingAndFrameInEveryReader) {
    const three::Case<props::NumRef> refs[] = {
        {"{\"num\": 3, \"level\": 0, \"x\": {}}", props::NumRef{3, 0}},
        {"[3, 0]", props::NumRef{3, 0}},
        {"{\"num\": 3}", {}, "missing field `level`"},
        {"{}", {}, "missing field `num`"},
        {"{\"num\": 3, \"level\": 256}", {}, "invalid value: integer `256`, expected u8"},
        {"{\"num\": 3, \"level\": 1.0}", {}, "invalid type: floating point `1.0`, expected u8"},
        {"{\"num\": -1, \"level\": 0}", {}, "invalid value: integer `-1`, expected u32"},
    };
    three::check_all(refs);
    EXPECT_EQ(sj::from_text<props::NumRef>("[3, 0, 1]").error().message, "trailing characters");
    const three::Case<props::NumChange> changes[] = {
        {"{}", props::NumChange{}},
        {"[]", props::NumChange{}},
        {"{\"rev\": 7}", props::NumChange{7, ""}},
        {"{\"original\": null}", {}, "invalid type: null, expected a string"},
    };
    three::check_all(changes);
    props::TextFrame wide;
    wide.w = 100;
    wide.h_exact = true;
    const three::Case<props::TextFrame> frames[] = {
        {"{}", props::TextFrame{}},
        {"{\"w\": 100, \"h\": null, \"hExact\": true, \"xAlign\": null}", wide},
        {"[100, null, true]", wide},
        {"{\"x\": null}", {}, "invalid type: null, expected f32"},
        {"{\"wrap\": null}", {}, "invalid type: null, expected a string"},
    };
    three::check_all(frames);
}

TEST(ParaProps, EveryFieldRoundTrips) {
    const ParaProps p = every_para_field();
    auto text = sj::to_pretty_text(p);
    ASSERT_TRUE(text);
    auto back = sj::from_text<ParaProps>(*text);
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_EQ(*back, p);
    EXPECT_EQ(*sj::to_pretty_text(*back), *text);
    auto via_value = sj::para_props_from_value(sj::para_props_to_value(p));
    ASSERT_TRUE(via_value) << via_value.error().text();
    EXPECT_EQ(*via_value, p);
    auto via_buffer = sj::para_props_from_buffer(sj::para_props_to_value(p));
    ASSERT_TRUE(via_buffer);
    EXPECT_EQ(*via_buffer, p);
    const json::Value v = sj::para_props_to_value(p);
    EXPECT_EQ(v.get_object().size(), 41u);
    EXPECT_EQ(json::to_string(*v.get("frame")),
              R"({"w":144.0,"h":null,"hExact":false,"x":0.0,"y":0.0,"xAlign":"center",)"
              R"("yAlign":null,"hAnchor":"margin","vAnchor":"page","wrap":"around",)"
              R"("hSpace":0.0,"vSpace":0.0})");
}

TEST(ParaProps, SetAndEmptyDiffersFromUnset) {
    ParaProps empty_tabs;
    empty_tabs.tabs = std::vector<props::TabStop>{};
    EXPECT_EQ(*sj::to_pretty_text(empty_tabs), "{\n  \"tabs\": []\n}");
    auto back = sj::from_text<ParaProps>("{\"tabs\": []}");
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, empty_tabs);
    EXPECT_EQ(*sj::from_text<ParaProps>("{\"tabs\": null}"), ParaProps{});
    EXPECT_EQ(*sj::to_pretty_text(ParaProps{}), "{}");
}
