// Alignment, line spacing and tab stops in the three readers, and their
// written forms.
#include "scribola_engine/json/para_values.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "jsonkit/write.hpp"
#include "scribola_engine/json/para_props.hpp"
#include "three_readers.hpp"

namespace sj = scribola_engine::json;
namespace props = scribola_doc::props;
using props::LineSpacing;
using props::TabStop;

// The three readers take the rule in slightly different notations, so a
// case gives each reader's outcome: nullptr reads `want`, else the error.
struct SpacingCase {
    // The one input handed to each reader in turn; it also labels a failure.
    const char* json;
    // Must be set in a row where at least one reader succeeds, because it is dereferenced then.
    // Rows that fail in every reader leave it empty.
    std::optional<LineSpacing> want;
    const char* text;
    const char* buffer;
    const char* value; // kNoTree: the text repeats a key, which a value tree cannot hold
};
// This marker and the next are recognised by address, not by their characters, so a row has to use
// the constant itself and not a literal spelled alike.
constexpr const char* kNoTree = "-";
constexpr const char* same = "="; // the text's error

// A template, so that one check serves whatever result type a reader returns, as long as it tests
// as true on success, dereferences to the spacing and otherwise gives an error with a message.
template <class R>
void expect_spacing(const char* path, const SpacingCase& c, const R& got, const char* error) {
    SCOPED_TRACE(std::string(path) + ": " + c.json);
    // Resolved before the null test, so `same` beside a text column of `ok` would expect success
    // as well.
    if (error == same)
        error = c.text;
    if (!error) {
        // A failed ASSERT leaves only this function, so the caller goes on to the other readers
        // and rows.
        ASSERT_TRUE(got) << got.error().text();
        EXPECT_TRUE(*got == *c.want);
    } else {
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error().message, error);
    }
}

TEST(ParaValues, LineSpacing) {
    // Names the null pointer, so that a success stands out among the error texts in the table.
    constexpr const char* ok = nullptr;
    const char* const variant_1 = "invalid type: integer `1`, expected variant identifier";
    const char* const rule_1 = "invalid type: integer `1`, expected string or map";
    const char* const one_key = "invalid value: map, expected map with a single key";
    const char* const unit = "invalid type: map, expected unit";
    // The text reader refuses 1e39 while reading the number. The other two hold it as a double,
    // where it fits, and refuse it only on narrowing to a float, whose largest value is about
    // 3.4e38; hence the different message.
    const char* const too_large =
        "invalid value: floating point `1000000000000000000000000000000000000000.0`, expected f32";
    // The columns are input, wanted spacing, then the outcome for text, buffer and value. An
    // integer rule shows the split best: in `[1, 14]` only the buffer reader takes 1 as an index,
    // counting `multiple` as 0, so it gets `atLeast` 14. Index 5 is past the last, 2, and fails
    // there too, with a message of its own.
    const SpacingCase cases[] = {
        {R"({"value": 1.5, "rule": "multiple"})", LineSpacing::multiple(1.5f), ok, ok, ok},
        {R"({"rule": "exactly", "value": 12, "x": [null]})", LineSpacing::exactly(12), ok, ok, ok},
        {R"(["atLeast", 14])", LineSpacing::at_least(14), ok, ok, ok},
        {R"({"rule": {"atLeast": null}, "value": 14})", LineSpacing::at_least(14), ok, ok, ok},
        {R"({"rule": {"atLeast": {}}, "value": 14})", {}, unit, same, same},
        {R"([1, 14])", LineSpacing::at_least(14), variant_1, ok, variant_1},
        {R"([5, 14])",
         {},
         "invalid type: integer `5`, expected variant identifier",
         "invalid value: integer `5`, expected variant index 0 <= i < 3",
         same},
        {R"([{"atLeast": null}, 14])",
         {},
         "invalid type: map, expected variant identifier",
         same,
         same},
        {R"({"rule": 1, "value": 14})", {}, rule_1, same, same},
        {R"({"rule": {}, "value": 14})", {}, "expected value", one_key, one_key},
        {R"({"rule": {"atLeast": null, "exactly": null}, "value": 14})",
         {},
         "expected value",
         one_key,
         one_key},
        // A value met before the rule waits for it.
        {R"({"value": "twelve"})", {}, "missing field `rule`", same, same},
        {R"({"value": "twelve", "rule": "exactly"})",
         {},
         "invalid type: string \"twelve\", expected f32",
         same,
         same},
        // ...and is then read as the text reads a number, whatever the order.
        {R"({"value": null, "rule": "exactly"})", {}, "invalid type: unit value, expected f32",
         same, same},
        {R"({"rule": "exactly", "value": null})", {}, "invalid type: unit value, expected f32",
         same, same},
        {R"({"value": 1e39, "rule": "exactly"})", {}, "number out of range", too_large, too_large},
        {R"({"rule": "exactly", "value": 1e39})", {}, "number out of range", too_large, too_large},
        {R"({"rule": "multiple"})", {}, "missing field `value`", same, same},
        {R"({"rule": "multiple", "value": true})",
         {},
         "invalid type: boolean `true`, expected f32",
         same,
         same},
        {R"({"rule": "double", "value": 2})",
         {},
         "unknown variant `double`, expected one of `multiple`, `atLeast`, `exactly`",
         same,
         same},
        {R"(["atLeast"])",
         {},
         "invalid length 1, expected adjacently tagged enum LineSpacing",
         same,
         same},
        {R"([])", {}, "invalid length 0, expected adjacently tagged enum LineSpacing", same, same},
        {R"(["atLeast", 14, 1])",
         {},
         "trailing characters",
         "invalid length 3, expected 2 elements in sequence",
         "invalid length 3, expected fewer elements in array"},
        {R"("atLeast")",
         {},
         "invalid type: string \"atLeast\", expected adjacently tagged enum LineSpacing",
         same,
         same},
        {R"({"rule": "exactly", "rule": "exactly", "value": 1})",
         {},
         "duplicate field `rule`",
         same,
         kNoTree},
        {R"({"value": 1, "rule": "exactly", "value": 2})",
         {},
         "duplicate field `value`",
         same,
         kNoTree},
    };
    for (const auto& c : cases) {
        expect_spacing("text", c, sj::from_text<LineSpacing>(c.json), c.text);
        // The buffer is filled by `read_value` and not by `parse`, because the rows that repeat a
        // key expect the buffer reader to meet both copies and report the duplicate.
        jsonkit::Reader r(c.json);
        jsonkit::Value node;
        ASSERT_TRUE(jsonkit::read_value(r, node, true)) << c.json;
        expect_spacing("buffer", c, sj::from_buffer<LineSpacing>(node), c.buffer);
        // The value reader comes last in the loop, so skipping the rest of the row loses no other
        // check.
        if (c.value == kNoTree)
            continue;
        auto v = jsonkit::parse(c.json);
        ASSERT_TRUE(v) << c.json;
        expect_spacing("value", c, sj::from_value<LineSpacing>(*v), c.value);
    }
    // A paragraph's buffered properties read it the buffered way, and text
    // the text way; null is no line spacing.
    auto buffered = sj::para_props_from_buffer(*jsonkit::parse(R"({"lineSpacing": [2, 12]})"));
    // Index 2 is `exactly`, so `[2, 12]` reads as exactly 12 on this road, while the same
    // characters read as text fail below. Nesting in a paragraph must not change which notation a
    // reader accepts.
    ASSERT_TRUE(buffered) << buffered.error().text();
    EXPECT_EQ(buffered->line_spacing, LineSpacing::exactly(12));
    auto text = sj::from_text<props::ParaProps>(R"({"lineSpacing": [2, 12]})");
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().message, "invalid type: integer `2`, expected variant identifier");
    auto none = sj::line_spacing_from_value(jsonkit::Value(nullptr));
    // Two layers are tested: the outer result says that null was read without error, the inner
    // optional that it holds no spacing.
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
    EXPECT_EQ(jsonkit::to_string(sj::line_spacing_to_value(LineSpacing::at_least(14))),
              R"({"rule":"atLeast","value":14.0})");
    // Writing does not fail on NaN but puts null in its place. That form does not read back, since
    // the table above has a null value refused with `expected f32`.
    EXPECT_EQ(jsonkit::to_string(sj::line_spacing_to_value(LineSpacing::exactly(NAN))),
              R"({"rule":"exactly","value":null})");
}

TEST(ParaValues, TabStopsAndAlignment) {
    // Only `pos` is required. `[72]` leaves alignment and leader at their defaults, but an empty
    // array lacks the position and fails by its length. A null alignment is an error and does not
    // stand for the default.
    const three::Case<TabStop> stops[] = {
        {"{\"pos\": 72}", TabStop{72}},
        {"[72]", TabStop{72}},
        {"[90, \"decimal\", \"dot\"]", TabStop{90, props::TabAlign::Decimal, props::TabLeader::Dot}},
        {"{\"align\": \"right\"}", {}, "missing field `pos`"},
        {"[]", {}, "invalid length 0, expected struct TabStop with 3 elements"},
        {"{\"pos\": 1, \"leader\": \"dash\"}", {},
         "unknown variant `dash`, expected one of `none`, `dot`, `hyphen`, `underscore`, "
         "`middleDot`"},
        {"{\"pos\": 1, \"align\": null}", {}, "invalid type: unit value, expected string or map"},
    };
    three::check_all(stops);
    auto two = sj::tab_stops_from_value(*jsonkit::parse("[{\"pos\": 144}, {\"pos\": 72}]"));
    ASSERT_TRUE(two);
    // The stops keep the order of the input, 144 before 72; reading does not sort them by
    // position.
    EXPECT_EQ(*two, (std::vector<TabStop>{TabStop{144}, TabStop{72}}));
    // The inner braces make a list of one stop, hence the array around the object in the expected
    // text.
    EXPECT_EQ(jsonkit::to_string(sj::tab_stop_to_value(
                  {TabStop{90, props::TabAlign::Decimal, props::TabLeader::Dot}})),
              R"([{"pos":90.0,"align":"decimal","leader":"dot"}])");
    // An alignment may also be given as an object whose single key is its name and whose value is
    // null. With two keys the text reader stops at the second and says `expected value`, while a
    // reader working on a tree sees the whole map and reports that, so the row carries a second
    // message.
    const three::Case<props::Align> align[] = {
        {"{\"center\": null}", props::Align::Center},
        {"{\"center\": 1}", {}, "invalid type: integer `1`, expected unit"},
        {"{\"left\": null, \"right\": null}", {}, "expected value",
         "invalid value: map, expected map with a single key"},
    };
    three::check_all(align);
}
