// Content controls with their kinds, locks and list entries.
#include "scribola_engine/json/controls.hpp"

#include <gtest/gtest.h>

#include "jsonkit/write.hpp"
#include "three_readers.hpp"
#include "scribola_engine/json/testing/generate.hpp"

namespace sj = scribola_engine::json;
namespace control = scribola_doc::control;
using control::ContentControl;
using control::ControlKind;

namespace {

// Every other field keeps its default, so a comparison with the result also shows that reading the
// kind touched nothing else.
ContentControl with_kind(ControlKind k) {
    ContentControl c;
    c.kind = std::move(k);
    return c;
}

using scribola_engine::json::testing::every_control_field;

} // namespace

// Expected records are built first, then shared by rows that spell the same control in different
// ways, as an object or as an array.
TEST(Controls, ReadersAgree) {
    ContentControl negative;
    negative.id = -5;
    // An empty `items` list reads as the default drop-down, yet leaving `items` out is an error,
    // so the list must be present even when it has nothing in it.
    ContentControl drop_empty = with_kind({ControlKind::DropDown{}});
    // The first entry gives no `value` and gets an empty one; the second is written as an array.
    // Both forms may be mixed within one list.
    ContentControl combo = with_kind({ControlKind::ComboBox{{{"A", ""}, {"B", "b"}}, ""}});
    // `☒` takes several bytes in UTF-8 but counts as one character. The rows with `ab` and with an
    // empty string show that exactly one is required.
    ContentControl boxed = with_kind({ControlKind::CheckBox{true, U'☒', "F", U'x', "G"}});
    ContentControl locked;
    locked.lock = control::ControlLock::ContentLocked;
    ContentControl kept;
    kept.extra = {"<a/>"};
    kept.rpr_xml = "<b>";
    // Null is accepted for `id` and `runProps` but refused for `tag`, `extra` and `items`, where
    // an absent key and a null one are different things. Unknown keys are skipped, both in the
    // control and in its kind. When a kind is an array, its tag comes first and is not counted in
    // the reported length: `["checkBox", true]` is length 1 of 5, and `["dropDown"]` is length 0
    // of 2. The large `id` is one past the i64 maximum.
    const three::Case<ContentControl> cases[] = {
        {"{}", ContentControl{}},
        {"[]", ContentControl{}},
        {"{\"id\": null, \"runProps\": null}", ContentControl{}},
        {"{\"id\": -5}", negative},
        {"[-5]", negative},
        {"{\"lock\": \"contentLocked\", \"other\": [1]}", locked},
        {"{\"extra\": [\"<a/>\"], \"rprXml\": \"<b>\"}", kept},
        {"{\"kind\": {\"type\": \"picture\", \"x\": 1}}", with_kind({ControlKind::Picture{}})},
        {"{\"kind\": {\"type\": \"dropDown\", \"items\": []}}", drop_empty},
        {"{\"kind\": {\"type\": \"comboBox\", \"items\": [{\"display\": \"A\"}, [\"B\", \"b\"]]}}",
         combo},
        {"{\"kind\": {\"type\": \"checkBox\", \"checked\": true, \"checkedChar\": \"☒\", "
         "\"checkedFont\": \"F\", \"uncheckedChar\": \"x\", \"uncheckedFont\": \"G\"}}",
         boxed},
        {"{\"kind\": [\"checkBox\", true, \"☒\", \"F\", \"x\", \"G\"]}", boxed},
        {"{\"kind\": {\"type\": \"checkBox\", \"checked\": true}}",
         {},
         "missing field `checkedChar`"},
        {"{\"kind\": {\"type\": \"dropDown\"}}", {}, "missing field `items`"},
        {"{\"kind\": {\"type\": \"comboBox\", \"items\": [1]}}",
         {},
         "invalid type: integer `1`, expected struct ListItem"},
        {"{\"kind\": {\"type\": \"comboBox\", \"items\": [[\"a\", \"b\", \"c\"]]}}",
         {},
         "invalid length 3, expected 2 elements in sequence"},
        {"{\"kind\": {\"type\": \"comboBox\", \"items\": [{\"display\": \"Yes\", \"value\": 1}]}}",
         {},
         "invalid type: integer `1`, expected a string"},
        {"{\"kind\": {\"type\": \"comboBox\", \"items\": [{\"display\": \"A\", \"display\": "
         "\"B\"}]}}",
         {},
         "duplicate field `display`",
         nullptr,
         three::TextAndBuffer},
        {"{\"kind\": {\"type\": \"comboBox\", \"items\": null}}",
         {},
         "invalid type: unit value, expected a sequence"},
        {"{\"kind\": {\"type\": \"checkBox\", \"checked\": true, \"checkedChar\": \"ab\", "
         "\"checkedFont\": \"F\", \"uncheckedChar\": \"x\", \"uncheckedFont\": \"G\"}}",
         {},
         "invalid value: string \"ab\", expected a character"},
        {"{\"kind\": {\"type\": \"checkBox\", \"checked\": true, \"checkedChar\": \"\", "
         "\"checkedFont\": \"F\", \"uncheckedChar\": \"x\", \"uncheckedFont\": \"G\"}}",
         {},
         "invalid value: string \"\", expected a character"},
        {"{\"kind\": {\"type\": \"text\", \"multiLine\": null}}",
         {},
         "invalid type: unit value, expected a boolean"},
        {"{\"kind\": {\"type\": \"date\", \"format\": 1}}",
         {},
         "invalid type: integer `1`, expected a string"},
        {"{\"kind\": {\"type\": \"calendar\"}}",
         {},
         "unknown variant `calendar`, expected one of `richText`, `text`, `checkBox`, "
         "`comboBox`, `dropDown`, `date`, `picture`, `gallery`, `repeatingSection`, "
         "`repeatingSectionItem`"},
        {"{\"kind\": {}}", {}, "missing field `type`"},
        {"{\"kind\": [\"checkBox\", true]}",
         {},
         "invalid length 1, expected struct variant ControlKind::CheckBox with 5 elements"},
        {"{\"kind\": [\"dropDown\"]}",
         {},
         "invalid length 0, expected struct variant ControlKind::DropDown with 2 elements"},
        {"{\"kind\": [\"richText\", 1]}", {}, "invalid length 1, expected 0 elements in sequence"},
        {"{\"lock\": \"locked\"}",
         {},
         "unknown variant `locked`, expected one of `unlocked`, `sdtLocked`, `contentLocked`, "
         "`sdtContentLocked`"},
        {"{\"id\": 1.0}", {}, "invalid type: floating point `1.0`, expected i64"},
        {"{\"id\": 9223372036854775808}",
         {},
         "invalid value: integer `9223372036854775808`, expected i64"},
        {"{\"extra\": null}", {}, "invalid type: unit value, expected a sequence"},
        {"{\"tag\": null}", {}, "invalid type: unit value, expected a string"},
        {"{\"tag\": \"a\", \"tag\": \"b\"}",
         {},
         "duplicate field `tag`",
         nullptr,
         three::TextAndBuffer},
        {"7", {}, "invalid type: integer `7`, expected struct ContentControl"},
    };
    three::check_all(cases);
    // Every value by position; one more is refused.
    const std::string all = R"([null, "", "", "unlocked", "", false, false, {"type": "richText"}, )"
                            R"("", false, "", null, [], "")";
    // `all` holds 14 elements and no closing bracket, so that it can be closed here or extended
    // with a fifteenth below. Each element is the default for its place, hence the comparison with
    // an untouched control.
    EXPECT_EQ(*sj::from_text<ContentControl>(all + "]"), ContentControl{});
    const std::string fifteen = all + ", 1]";
    EXPECT_EQ(sj::content_control_from_buffer(*jsonkit::parse(fifteen)).error().message,
              "invalid length 15, expected 14 elements in sequence");
}

// Inside buffered content a kind may be named by its position.
TEST(Controls, KindByIndexInBufferedContent) {
    // Positions count from 0 in the order the unknown variant message lists the names: `richText`
    // is 0, `checkBox` is 2 and `date` is 5.
    auto date = sj::content_control_from_buffer(*jsonkit::parse(R"({"kind": {"type": 5}})"));
    ASSERT_TRUE(date) << date.error().text();
    EXPECT_EQ(date->kind, ControlKind{ControlKind::Date{}});
    // The ten kinds take positions 0 to 9, so 10 is the first that must be refused.
    auto out = sj::control_kind_from_buffer(*jsonkit::parse(R"({"type": 10})"));
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().message, "invalid value: integer `10`, expected variant index 0 <= i < 10");
}

TEST(Controls, DefaultWritesOnlyWhatIsAlwaysWritten) {
    // Nine members appear even when they hold an empty string or false. Unset ones such as `id`,
    // `extra` and `rprXml` are left out, and the comparison also fixes the member order.
    EXPECT_EQ(jsonkit::to_string(sj::content_control_to_value(ContentControl{})),
              R"({"tag":"","title":"","lock":"unlocked","placeholder":"",)"
              R"("showingPlaceholder":false,"temporary":false,"kind":{"type":"richText"},)"
              R"("placeholderText":"","block":false})");
    // Every member of a kind is written, its tag first.
    const jsonkit::Value date = sj::content_control_to_value(with_kind({ControlKind::Date{}}));
    // `get` gives a pointer to the member, so this line relies on `kind` being among those written
    // for each control.
    EXPECT_EQ(jsonkit::to_string(*date.get("kind")),
              R"({"type":"date","fullDate":"","format":"","lid":"","calendar":"","storeAs":""})");
}

TEST(Controls, EveryFieldRoundTrips) {
    const ContentControl c = every_control_field();
    auto text = sj::to_pretty_text(c);
    ASSERT_TRUE(text);
    auto back = sj::from_text<ContentControl>(*text);
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_EQ(*back, c);
    // Writing the record again must give identical text, which would also show a difference that
    // the record's own comparison does not look at.
    EXPECT_EQ(*sj::to_pretty_text(*back), *text);
    auto via_value = sj::content_control_from_value(sj::content_control_to_value(c));
    ASSERT_TRUE(via_value) << via_value.error().text();
    EXPECT_EQ(*via_value, c);
    auto via_buffer = sj::content_control_from_buffer(sj::content_control_to_value(c));
    ASSERT_TRUE(via_buffer) << via_buffer.error().text();
    EXPECT_EQ(*via_buffer, c);
    // The kept markup stays text, escaped as any string.
    EXPECT_NE(text->find(R"("<w:dataBinding w:xpath=\"/a\"/>")"), std::string::npos) << *text;
    EXPECT_NE(text->find("\"uncheckedChar\": \"😀\""), std::string::npos) << *text;
    // With every field set no member is left out, so the count equals the 14 elements of the array
    // form. A new field changes this number and the array rows above.
    EXPECT_EQ(sj::content_control_to_value(c).get_object().size(), 14u);
}

TEST(Controls, EveryKindRoundTrips) {
    // The check box is not in this list; the sample in the test before carries it, as its
    // `uncheckedChar` shows. A kind added later has to be added here by hand, since nothing ties
    // the list to the type.
    const ControlKind kinds[] = {
        {ControlKind::RichText{}},
        {ControlKind::Text{true}},
        {ControlKind::ComboBox{{{"a", "1"}}, "1"}},
        {ControlKind::DropDown{{}, "x"}},
        {ControlKind::Date{"2026-12-17T00:00:00Z", "d.M.yyyy", "cs-CZ", "gregorian", "dateTime"}},
        {ControlKind::Picture{}},
        {ControlKind::Gallery{true, "Quick Parts", "General", true}},
        {ControlKind::RepeatingSection{"Řádky", true}},
        {ControlKind::RepeatingSectionItem{}},
    };
    // The drop-down without entries matters here: the reader insists on `items`, so the writer has
    // to put out the empty list for the control to read back.
    for (const auto& k : kinds) {
        const ContentControl c = with_kind(k);
        auto text = sj::to_pretty_text(c);
        ASSERT_TRUE(text);
        auto back = sj::from_text<ContentControl>(*text);
        // The streamed message is evaluated when the assertion fails, so `error()` is not called
        // on a good result.
        ASSERT_TRUE(back) << *text << back.error().text();
        EXPECT_EQ(*back, c) << *text;
        // The tree form is checked apart from the text, since it has its own writer and reader
        // calls.
        auto via_value = sj::content_control_from_value(sj::content_control_to_value(c));
        ASSERT_TRUE(via_value) << via_value.error().text();
        EXPECT_EQ(*via_value, c);
    }
}
