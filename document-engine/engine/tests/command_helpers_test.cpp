// The shared argument readers: sort keys against the recipient list's
// fields, macro steps, ink points, and the permission ranges a user may edit.
#include <cmath>

#include "jsonkit/write.hpp"
#include "scribola_engine/session.hpp"
#include "shared/command_helpers.hpp"
#include "support.hpp"

namespace helpers = scribola_engine::cmd::helpers;

TEST(CommandHelpers, SortKeysMacroStepsAndInkPoints) {
    const std::vector<std::string> fields = {"name", "City"};
    // Names match without regard to case or surrounding space, and the result uses the spelling of
    // the field list: "Name" gives "name" and " city " gives "City". A plain string sorts
    // ascending, so its flag is false.
    auto keys = helpers::sort_keys(support::J(R"(["Name", {"field": " city ", "descending": true}])"), fields);
    ASSERT_TRUE(keys.ok()) << keys.error();
    EXPECT_EQ(keys.value(), (std::vector<std::pair<std::string, bool>>{{"name", false}, {"City", true}}));
    EXPECT_EQ(helpers::sort_keys(support::J("[5]"), fields).error(), "each sort key needs a `field`");
    // The message quotes the name as it was given, with its leading space, although matching trims
    // it.
    EXPECT_EQ(helpers::sort_keys(support::J(R"([" Town"])"), fields).error(),
              "no field named ` Town` in the recipient list");
    // White space is trimmed by characters: the last bytes of "à", "Š" and
    // "ą" are not spaces.
    const std::vector<std::string> accented = {"Città", "KOŠ", "Mąką"};
    // In UTF-8 these names end in the byte A0 or 85. As code points those numbers are a no-break
    // space and a next-line control, so trimming byte by byte would cut a letter in half.
    for (const char* name : {"Città", "KOŠ", "Mąką"}) {
        const std::string json = std::string("[\"") + name + "\"]";
        auto got = helpers::sort_keys(support::J(json), accented);
        ASSERT_TRUE(got.ok()) << got.error();
        EXPECT_EQ(got.value().at(0).first, name);
    }
    // A real no-break space, by contrast, is trimmed. The raw string leaves the escape for the
    // JSON reader to decode.
    auto spaced = helpers::sort_keys(support::J(R"([" Name\u00A0"])"), fields);
    ASSERT_TRUE(spaced.ok()) << spaced.error();
    EXPECT_EQ(spaced.value().at(0).first, "name");

    // Elements without a string "command" are dropped. Missing params become an empty object, and
    // params of another type are passed on as they are.
    const auto steps = helpers::macro_steps(support::J(R"([{"command": "edit.undo"}, 3, {"command": 1},
        {"command": "text.insert", "params": [1]}])"));
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(jsonkit::to_string(steps[0].second), "{}");
    EXPECT_EQ(jsonkit::to_string(steps[1].second), "[1]");

    // The limit of 4 counts elements read, not points kept: two of the first four are malformed,
    // and [7, 8] is fifth, so it is never reached. Coordinates are clamped, so -3 becomes 0 and
    // 500 becomes 100.
    const auto points = helpers::ink_points(support::J(R"([[-3, 500], ["1", 2], [1], [5, 6], [7, 8]])"), 4, 200, 100);
    EXPECT_EQ(points, (std::vector<std::pair<float, float>>{{0, 100}, {5, 6}}));
}

TEST(CommandHelpers, ListEntriesFromItems) {
    using Entries = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(helpers::list_entries(support::J(
                  R"(["Red", {"display": "Blue", "value": "b"}, {"display": "Green"}, {"value": "x"},)"
                  R"( 7, "", "\u0001", {"display": "A\uFFFCB\u0085", "value": 3}])")),
              (Entries{{"Red", "Red"}, {"Blue", "b"}, {"Green", "Green"}, {"AB", "AB"}}));
    const auto long_one = helpers::list_entries(
        jsonkit::Value(jsonkit::Array{jsonkit::Value(std::string(2000, 'x'))}));
    ASSERT_EQ(long_one.size(), 1u);
    // Long texts are shortened to 1024, not refused.
    EXPECT_EQ(long_one[0].first.size(), 1024u);
    jsonkit::Array many;
    for (int i = 0; i < 1200; ++i)
        many.push_back(jsonkit::Value(std::to_string(i)));
    EXPECT_EQ(helpers::list_entries(jsonkit::Value(std::move(many))).size(), 1000u);
    // Skipped elements count towards the bound: a number first, then 1000 texts.
    jsonkit::Array skipped;
    skipped.push_back(jsonkit::Value(7));
    for (int i = 1; i <= 1000; ++i)
        skipped.push_back(jsonkit::Value(std::to_string(i)));
    const auto taken = helpers::list_entries(jsonkit::Value(std::move(skipped)));
    // Of the 1001 elements the first 1000 are looked at: the number 7 and the texts "1" to "999".
    // That leaves 999 entries, the last being "999".
    ASSERT_EQ(taken.size(), 999u);
    EXPECT_EQ(taken.back().first, "999");
}

TEST(CommandHelpers, CustomPenValue) {
    using scribola_engine::cmd::draw::CustomPen;
    using scribola_doc::freeform::InkTool;
    EXPECT_EQ(jsonkit::to_string(CustomPen{InkTool::Pencil, {0, 128, 255}, 1.5f}.into_value()),
              R"({"kind":"pencil","color":"0080FF","width":1.5})");
    // JSON has no infinity, so a width that is not finite is written as null.
    EXPECT_EQ(jsonkit::to_string(CustomPen{InkTool::Highlighter, {255, 128, 0}, INFINITY}.into_value()),
              R"({"kind":"highlighter","color":"FF8000","width":null})");
}

TEST(CommandHelpers, CharPropsDifferenceKeepsStyleLinkAndMarks) {
    using scribola_doc::CharProps;
    // Both sides have bold, so it drops out, and italic stays because only the first has it. The
    // style stays although both sides share it.
    CharProps a, b;
    a.bold = true;
    a.italic = true;
    a.style = "Emphasis";
    b.bold = true;
    b.style = "Emphasis";
    CharProps want;
    want.italic = true;
    want.style = "Emphasis";
    EXPECT_EQ(helpers::char_props_difference(a, b), want);
    // Equal properties without style, link or marks leave nothing; a value
    // that differs is kept, and so are a link and a revision mark b shares.
    CharProps c;
    c.bold = true;
    EXPECT_EQ(helpers::char_props_difference(c, c), CharProps{});
    CharProps d = c;
    d.bold = false;
    d.link = "http://example.org/";
    // Revision index 0 is a real mark and must not be taken for "no mark".
    d.ins = 0;
    CharProps e = d;
    e.bold = true;
    CharProps kept;
    kept.bold = false;
    kept.link = "http://example.org/";
    kept.ins = 0;
    // Bold is kept as false, the value of the first argument, because the second has true.
    EXPECT_EQ(helpers::char_props_difference(d, e), kept);
    EXPECT_TRUE(helpers::char_props_map(CharProps{}).empty());
}
