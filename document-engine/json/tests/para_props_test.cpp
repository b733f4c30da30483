// Paragraph properties with their numbering, frame and tracked change.
#include "scribola_engine/json/para_props.hpp"

#include <gtest/gtest.h>

#include "jsonkit/write.hpp"
#include "three_readers.hpp"
#include "scribola_engine/json/testing/generate.hpp"

namespace sj = scribola_engine::json;
namespace props = scribola_doc::props;
using props::ParaProps;

namespace {

using scribola_engine::json::testing::every_para_field;

} // namespace

TEST(ParaProps, NumberingAndFrameInEveryReader) {
    // A reference is read from an object or from an array in field order, and both fields are
    // required. An unknown key such as `x` is passed over whatever its value. The level must be a
    // whole number that fits a u8, so 256 and 1.0 are both refused.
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
    // An element too many is checked in the text reader alone, whose message speaks of the
    // characters left over.
    EXPECT_EQ(sj::from_text<props::NumRef>("[3, 0, 1]").error().message, "trailing characters");
    // Both fields may be absent here, so an empty object and an empty array give the default.
    // Absent is not the same as null: a null `original` is an error.
    const three::Case<props::NumChange> changes[] = {
        {"{}", props::NumChange{}},
        {"[]", props::NumChange{}},
        {"{\"rev\": 7}", props::NumChange{7, ""}},
        {"{\"original\": null}", {}, "invalid type: unit value, expected a string"},
    };
    three::check_all(changes);
    props::TextFrame wide;
    wide.w = 100;
    wide.h_exact = true;
    // Null is accepted for `h` and `xAlign`, which may be unset, but not for `x` or `wrap`, which
    // have a default only when the key is absent. The array form may stop early: its three
    // elements fill `w`, `h` and `hExact`, and the rest keep their defaults.
    const three::Case<props::TextFrame> frames[] = {
        {"{}", props::TextFrame{}},
        {"{\"w\": 100, \"h\": null, \"hExact\": true, \"xAlign\": null}", wide},
        {"[100, null, true]", wide},
        {"{\"x\": null}", {}, "invalid type: unit value, expected f32"},
        {"{\"wrap\": null}", {}, "invalid type: unit value, expected a string"},
    };
    three::check_all(frames);
}

// The old properties of a change read as a paragraph's own do, errors and
// their places included.
TEST(ParaProps, OldPropertiesOfAChangeInEveryReader) {
    ParaProps changed;
    changed.fmt_change = props::PropChange<ParaProps>{4, {}};
    changed.fmt_change->old.keep_next = true;
    changed.fmt_change->old.indent_left = 5;
    // In the array form `indentLeft` is the third element, and the nulls before it leave their
    // fields unset. The last case repeats a key, which a value tree cannot hold, so it runs in the
    // text and buffer readers only; the repeat is refused even though its second value is null.
    const three::Case<ParaProps> cases[] = {
        {R"({"fmtChange": {"rev": 4, "old": {"keepNext": true, "indentLeft": 5}}})", changed},
        {R"({"fmtChange": {"old": {"indentLeft": 5, "x": [], "keepNext": true}, "rev": 4}})",
         changed},
        {R"({"fmtChange": {"rev": 4, "old": [null, null, 5]}})",
         [] {
             ParaProps p;
             p.fmt_change = props::PropChange<ParaProps>{4, {}};
             p.fmt_change->old.indent_left = 5;
             return p;
         }()},
        {R"({"fmtChange": {"rev": 4, "old": {"indentLeft": "5"}}})",
         {},
         "invalid type: string \"5\", expected f32"},
        {R"({"fmtChange": {"rev": 4, "old": {"keepNext": true, "keepNext": null}}})",
         {},
         "duplicate field `keepNext`",
         nullptr,
         three::TextAndBuffer},
    };
    three::check_all(cases);
}

TEST(ParaProps, EveryFieldRoundTrips) {
    // The later checks cover only the fields this helper sets, so a new field must be set there as
    // well.
    const ParaProps p = every_para_field();
    auto text = sj::to_pretty_text(p);
    ASSERT_TRUE(text);
    auto back = sj::from_text<ParaProps>(*text);
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_EQ(*back, p);
    // Writing the result again must give the same text byte for byte, which also pins the order
    // and form of what is written.
    EXPECT_EQ(*sj::to_pretty_text(*back), *text);
    auto via_value = sj::para_props_from_value(sj::para_props_to_value(p));
    ASSERT_TRUE(via_value) << via_value.error().text();
    EXPECT_EQ(*via_value, p);
    // The buffer reader is given the same kind of tree as the value reader, so one written form
    // has to suit both.
    auto via_buffer = sj::para_props_from_buffer(sj::para_props_to_value(p));
    ASSERT_TRUE(via_buffer);
    EXPECT_EQ(*via_buffer, p);
    const jsonkit::Value v = sj::para_props_to_value(p);
    EXPECT_EQ(v.get_object().size(), 43u);
    // A frame writes its twelve keys whether set or not, with null for an unset height or
    // alignment, unlike the paragraph around it, which leaves its unset fields out.
    EXPECT_EQ(jsonkit::to_string(*v.get("frame")),
              R"({"w":144.0,"h":null,"hExact":false,"x":0.0,"y":0.0,"xAlign":"center",)"
              R"("yAlign":null,"hAnchor":"margin","vAnchor":"page","wrap":"around",)"
              R"("hSpace":0.0,"vSpace":0.0})");
}

TEST(ParaProps, SetAndEmptyDiffersFromUnset) {
    ParaProps empty_tabs;
    // The member holds an optional list, so an empty list is a set value: it is written as `[]`
    // and read back as set. Null reads as unset, and an unset list writes no key.
    empty_tabs.tabs = std::vector<props::TabStop>{};
    EXPECT_EQ(*sj::to_pretty_text(empty_tabs), "{\n  \"tabs\": []\n}");
    auto back = sj::from_text<ParaProps>("{\"tabs\": []}");
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, empty_tabs);
    EXPECT_EQ(*sj::from_text<ParaProps>("{\"tabs\": null}"), ParaProps{});
    EXPECT_EQ(*sj::to_pretty_text(ParaProps{}), "{}");
}
