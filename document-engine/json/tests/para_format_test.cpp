// The effective paragraph formatting as a value tree: its fixed keys, the
// two written only when present, and numbers that are not finite.
#include "scribola_engine/json/para_format.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "jsonkit/write.hpp"
#include "scribola_doc/resolve.hpp"

namespace {

// Keys come back in the object's own iteration order, so comparing the result checks position as
// well as presence.
std::vector<std::string> para_format_keys(const jsonkit::Value& v) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : v.get_object())
        keys.push_back(key);
    return keys;
}

} // namespace

TEST(ParaFormat, KeysInOrderWithTheOptionalOnesOnlyWhenPresent) {
    scribola_doc::resolve::ResolvedPara para;
    // JSON has no notation for NaN, so it shows how a number that is not finite is written between
    // two that are.
    para.indent_right_chars = std::numeric_limits<float>::quiet_NaN();
    para.indent_first_chars = 2;
    const jsonkit::Value plain = scribola_engine::json::para_format_to_value(para);
    // The 35 keys written when neither a drop cap font nor a frame is set. A key added to the
    // output or moved in it must change here too, and the count and indexes checked further down
    // follow from this list.
    const std::vector<std::string> plain_keys = {"style",
                                                 "align",
                                                 "indentLeft",
                                                 "indentRight",
                                                 "indentFirst",
                                                 "spaceBefore",
                                                 "spaceAfter",
                                                 "beforeAuto",
                                                 "afterAuto",
                                                 "lineSpacing",
                                                 "contextualSpacing",
                                                 "mirrorIndents",
                                                 "keepNext",
                                                 "keepLines",
                                                 "pageBreakBefore",
                                                 "widowControl",
                                                 "outlineLevel",
                                                 "numbering",
                                                 "tabs",
                                                 "shading",
                                                 "borders",
                                                 "bidi",
                                                 "dropCap",
                                                 "dropCapMargin",
                                                 "dropCapDistance",
                                                 "suppressHyphens",
                                                 "suppressLineNumbers",
                                                 "kinsoku",
                                                 "wordWrap",
                                                 "overflowPunct",
                                                 "topLinePunct",
                                                 "autoSpaceDe",
                                                 "autoSpaceDn",
                                                 "snapToGrid",
                                                 "indentChars"};
    EXPECT_EQ(para_format_keys(plain), plain_keys);
    const jsonkit::Object& o = plain.get_object();
    // The slots are left, right and first line. The untouched left indent gives 0.0, the NaN gives
    // null in its own slot, and 2 gives 2.0, so the array keeps its three places and a reader can
    // still go by position.
    EXPECT_EQ(jsonkit::to_string(*o.find("indentChars")), "[0.0,null,2.0]");
    // Unset values such as these keep their key and hold null, and a paragraph without tab stops
    // gives an empty array, not null.
    EXPECT_TRUE(o.find("outlineLevel")->is_null());
    EXPECT_TRUE(o.find("numbering")->is_null());
    EXPECT_EQ(jsonkit::to_string(*o.find("tabs")), "[]");
    EXPECT_EQ(jsonkit::to_string(*o.find("lineSpacing")), R"({"rule":"multiple","value":1.0})");

    // The same paragraph is filled in further, so the differences from the first tree come from
    // these four members alone.
    para.drop_cap_font = "Serif";
    para.frame = scribola_doc::props::TextFrame{};
    para.numbering = scribola_doc::props::NumRef{4, 2};
    para.shading = scribola_doc::props::Rgb{1, 2, 3};
    const jsonkit::Value full = scribola_engine::json::para_format_to_value(para);
    const auto full_keys = para_format_keys(full);
    // This has to be an ASSERT, since the lines below index into the vector. The font and the
    // frame add two keys to the 35, while numbering and shading only replace the values of keys
    // already there.
    ASSERT_EQ(full_keys.size(), 37u);
    // Both optional keys go in right after `dropCapDistance`, which is at index 24, and push
    // `suppressHyphens` from 25 to 27. `indentChars` stays last.
    EXPECT_EQ(full_keys[25], "dropCapFont");
    EXPECT_EQ(full_keys[26], "frame");
    EXPECT_EQ(full_keys.back(), "indentChars");
    EXPECT_EQ(jsonkit::to_string(*full.get("numbering")), R"({"num":4,"level":2})");
    EXPECT_EQ(jsonkit::to_string(*full.get("shading")), "[1,2,3]");
}
