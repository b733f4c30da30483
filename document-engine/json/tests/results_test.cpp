// Value trees of command results.
#include "scribola_engine/json/results.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "jsonkit/read.hpp"
#include "jsonkit/write.hpp"
#include "scribola_doc/math_edit.hpp"
#include "scribola_doc/pos.hpp"
#include "scribola_doc/resolve.hpp"
#include "scribola_doc/section.hpp"

namespace sj = scribola_engine::json;
namespace doc = scribola_doc;

TEST(Results, Positions) {
    // The first argument of Pos::body becomes a one-step path and the second the offset. The body
    // story is written as a plain string, while a part becomes an object that carries its number.
    const struct {
        doc::Pos pos;
        const char* json;
    } cases[] = {
        {doc::Pos::body(0, 0), R"({"story": "body", "path": [0], "off": 0})"},
        {{doc::StoryRef::part(3), doc::Path{1}, 7}, R"({"story": {"part": 3}, "path": [1], "off": 7})"},
        {{doc::StoryRef::body(), doc::Path{2, 0, 1, 4}, 5},
         R"({"story": "body", "path": [2, 0, 1, 4], "off": 5})"},
    };
    // Both sides are compared as trees, so the spacing in the expected literals has no effect.
    for (const auto& c : cases)
        EXPECT_TRUE(sj::pos_to_value(c.pos) == *jsonkit::parse(c.json)) << c.json;
    EXPECT_TRUE(sj::selection_to_value(doc::Pos::body(0, 1), doc::Pos::body(1, 0)) ==
                *jsonkit::parse(R"({"anchor": {"story": "body", "path": [0], "off": 1},
                                  "focus": {"story": "body", "path": [1], "off": 0}})"));
    doc::math_edit::MathPos caret;
    // Each step of a math path is a pair and becomes a two-element array; the offset stays outside
    // the path.
    caret.path = {{1, 0}, {0, 2}};
    caret.off = 3;
    EXPECT_TRUE(sj::math_pos_to_value(caret) ==
                *jsonkit::parse(R"({"path": [[1, 0], [0, 2]], "off": 3})"));
}

TEST(Results, CharFormat) {
    doc::resolve::ResolvedChar chr;
    // 12.1 has no exact float, so widening it to double shows as 12.100000381469727 below. 10.5 is
    // exact and later prints unchanged.
    chr.size = 12.1f;
    chr.spacing = std::numeric_limits<float>::infinity();
    const jsonkit::Value v = sj::char_format_to_value(chr);
    const jsonkit::Object& o = v.get_object();
    // The count and the first and last keys pin the layout of the object. Without `font_ea` its
    // key is missing altogether, while an unset underline colour and the infinite spacing keep
    // their keys with null.
    EXPECT_EQ(o.size(), 37u);
    EXPECT_EQ(o.at(0).first, "font");
    EXPECT_EQ(o.at(36).first, "italicCs");
    EXPECT_FALSE(o.contains("fontEa"));
    EXPECT_FALSE(o.contains("textEffects"));
    EXPECT_TRUE(o.find("underlineColor")->is_null());
    EXPECT_TRUE(o.find("spacing")->is_null());
    EXPECT_EQ(jsonkit::to_string(*o.find("size")), "12.100000381469727");
    EXPECT_TRUE(*o.find("underline") == jsonkit::Value("none"));

    // Setting this one field adds exactly one key, which takes the count from 37 to 38.
    chr.font_ea = "SimSun";
    chr.size = 10.5f;
    const jsonkit::Value with_ea = sj::char_format_to_value(chr);
    EXPECT_EQ(with_ea.get_object().size(), 38u);
    EXPECT_EQ(jsonkit::to_string(*with_ea.get_object().find("size")), "10.5");
}

TEST(Results, NamesListsAndPaths) {
    EXPECT_TRUE(sj::view_mode_variant(4) == jsonkit::Value("outline"));
    EXPECT_TRUE(sj::numeral_style_variant(1) == jsonkit::Value("hindi"));
    // 4 still has a name and 5 has none; a number without a name gives null instead of an error.
    EXPECT_TRUE(sj::view_mode_variant(5).is_null());
    EXPECT_TRUE(sj::items_to_value({{"a", "b"}, {}}) == *jsonkit::parse(R"([["a", "b"], []])"));
    EXPECT_TRUE(sj::numbers_to_value({1, 2}) == *jsonkit::parse("[1, 2]"));
    EXPECT_TRUE(sj::string_to_value(std::nullopt).is_null());
    EXPECT_TRUE(*sj::path_to_value(std::string("/tmp/ž.docx")) == jsonkit::Value("/tmp/ž.docx"));
    // The byte 0xFF never occurs in UTF-8, so this path cannot become a JSON string. The call
    // fails with a message instead of replacing the byte.
    auto bad = sj::path_to_value(std::string("/tmp/\xFF"));
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), "path contains invalid UTF-8 characters");

    // Only the start number is set; the other three properties keep their keys and are written as
    // null.
    doc::section::NoteProps props;
    props.num_start = 3;
    EXPECT_TRUE(sj::note_props_to_value(props) ==
                *jsonkit::parse(R"({"pos": null, "numFmt": null, "numStart": 3, "numRestart": null})"));
}

TEST(Results, OutlineView) {
    EXPECT_EQ(jsonkit::to_string(sj::outline_view_to_value({}, 0, false, false)),
              R"({"collapsed":[],"showLevel":0,"firstLineOnly":false,"hideFormatting":false})");
    // The state's order is kept, and keys use the whole unsigned 64-bit range.
    const sj::OutlineHeading headings[] = {{7, 18446744073709551615ull}, {2, 0}};
    EXPECT_EQ(jsonkit::to_string(sj::outline_view_to_value(headings, 255, true, true)),
              R"({"collapsed":[[7,18446744073709551615],[2,0]],"showLevel":255,)"
              R"("firstLineOnly":true,"hideFormatting":true})");
}
