/*
 * Checks the reading and writing of bindings and values through tables of cases, each row holding
 * an input and the wanted result or exact error text. Accepted binding texts are parsed, compared
 * with a binding built by hand and written out again; refused ones are compared by message, which
 * also fixes the order in which parts are checked. The value tests do the same for JSON trees and
 * end with a round trip from JSON to Value and back.
 */
#include "core_views/value.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "jsonkit/write.hpp"

using core_views::value::Binding;
using core_views::value::Value;
using jsonkit::Array;
using jsonkit::Object;

namespace {
constexpr const char* kUuid = "123e4567-e89b-42d3-a456-426614174000";

// Gives one string for both outcomes, so a text that is wrongly accepted shows up as "ok ..." with
// what was read, and a good result is not asked for its error.
std::string text_of(const core_base::Result<Binding, std::string>& r) {
    return r.ok() ? "ok " + r->fmt() : r.error();
}
} // namespace

TEST(Binding, ReadsEachVariant) {
    // want is built from the parts directly and not by from_str, so a mistake in the split cannot
    // hide on both sides. The row with "024h" shows that the window is kept as text.
    struct Case {
        std::string text;
        Binding want;
    } cases[] = {
        {"task:42", Binding::Entity{"task", "42", std::nullopt}},
        {"task:42.title", Binding::Entity{"task", "42", "title"}},
        {"task:Ab_c-9.status.label", Binding::Entity{"task", "Ab_c-9", "status.label"}},
        {kUuid, Binding::Asset{kUuid, std::nullopt}},
        {std::string(kUuid) + ".size", Binding::Asset{kUuid, "size"}},
        {"metric:cpu.load/15m", Binding::Metric{"cpu.load", "15m"}},
        {"metric:a-b_c/7d", Binding::Metric{"a-b_c", "7d"}},
        {"metric:x/024h", Binding::Metric{"x", "024h"}},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        auto got = Binding::from_str(c.text);
        ASSERT_TRUE(got.ok()) << c.text << ": " << got.error();
        EXPECT_EQ(*got, c.want) << c.text;
        EXPECT_EQ(got->fmt(), c.text); // writing gives the text back
    }
}

TEST(Binding, RefusesWithTheFirstFailingPart) {
    // Has the right length and hyphens, so only the case of its letters is refused.
    const std::string upper_uuid = "123E4567-E89B-42D3-A456-426614174000";
    // Rows with two faults fix the order: "metric:CPU/xx" has a bad name and a bad window and must
    // name the first. "Metric:cpu/5m" misses the lower-case prefix and is therefore read as an
    // entity with a bad kind.
    struct Case {
        std::string text;
        std::string want;
    } cases[] = {
        {"Task:42", "kind in @Task:42 is not a kind"},
        {":42", "kind in @:42 is not a kind"},
        {"Metric:cpu/5m", "kind in @Metric:cpu/5m is not a kind"},
        {"task:", "id in @task: is not an id"},
        {"task:4:2", "id in @task:4:2 is not an id"},
        {"task:4ž", "id in @task:4ž is not an id"},
        {"Task:4:2.X", "kind in @Task:4:2.X is not a kind"}, // kind is checked first
        {"task:4:2.X", "id in @task:4:2.X is not an id"},    // then the id, then the field
        {"task:42.", "field in @task:42. is not a field name"},
        {"task:42.Title", "field in @task:42.Title is not a field name"},
        {"", "@ does not name an asset id"},
        {"abc", "@abc does not name an asset id"},
        {upper_uuid, "@" + upper_uuid + " does not name an asset id"},
        {"123e4567e89b42d3a456426614174000", "@123e4567e89b42d3a456426614174000 does not name "
                                             "an asset id"},
        {"{" + std::string(kUuid) + "}", "@{" + std::string(kUuid) + "} does not name an asset id"},
        {"123e4567-e89b-42d3-a456_426614174000",
         "@123e4567-e89b-42d3-a456_426614174000 does not name an asset id"},
        {std::string(kUuid) + ".Size",
         "field in @" + std::string(kUuid) + ".Size is not a field name"},
        {"metric:cpu", "metric binding @metric:cpu has no window"},
        {"metric:cpu.load", "metric binding @metric:cpu.load has no window"},
        {"metric:/5m", "metric name in @metric:/5m is not a name"},
        {"metric:CPU/5m", "metric name in @metric:CPU/5m is not a name"},
        {"metric:CPU/xx", "metric name in @metric:CPU/xx is not a name"},
        {"metric:cpu/15", "window in @metric:cpu/15 is not like 15m, 24h or 7d"},
        {"metric:cpu/m", "window in @metric:cpu/m is not like 15m, 24h or 7d"},
        {"metric:cpu/15mm", "window in @metric:cpu/15mm is not like 15m, 24h or 7d"},
        {"metric:cpu/1w", "window in @metric:cpu/1w is not like 15m, 24h or 7d"},
        {"metric:cpu/5m/1h", "window in @metric:cpu/5m/1h is not like 15m, 24h or 7d"},
        {"metric:cpu/", "window in @metric:cpu/ is not like 15m, 24h or 7d"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(text_of(Binding::from_str(c.text)), c.want) << c.text;
    }
}

TEST(Value, ReadsLiteralsAndNestedLists) {
    // The last two rows put a binding alone and inside a list, since from_json must find it at
    // either depth.
    struct Case {
        jsonkit::Value in;
        Value want;
    } cases[] = {
        {jsonkit::Value(3), Value(3)},
        {jsonkit::Value(-2), Value(-2)},
        {jsonkit::Value(2.5), Value(2.5)},
        {jsonkit::Value("x"), Value("x")},
        {jsonkit::Value(true), Value(true)},
        {jsonkit::Value(), Value()},
        {Array{1, "a", Array{nullptr}}, Value::List{Value(1), Value("a"), Value::List{Value()}}},
        {Object{{"@", "task:42.title"}}, Binding(Binding::Entity{"task", "42", "title"})},
        {Array{Object{{"@", "metric:q/1h"}}}, Value::List{Binding(Binding::Metric{"q", "1h"})}},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        auto got = Value::from_json(c.in);
        ASSERT_TRUE(got.ok()) << jsonkit::to_string(c.in) << ": " << got.error();
        EXPECT_EQ(*got, c.want) << jsonkit::to_string(c.in);
    }
    // The number keeps the kind it was read as.
    EXPECT_EQ(Value::from_json(jsonkit::Value(-2))->as_number()->kind(), jsonkit::Number::Kind::NegInt);
    // 2.0 has an integral value, so this check fails if the number passes through an integer on
    // the way.
    EXPECT_EQ(Value::from_json(jsonkit::Value(2.0))->as_number()->kind(), jsonkit::Number::Kind::Float);
}

TEST(Value, RefusesObjectsThatAreNotBindings) {
    const std::string not_object = "a value is a literal or a binding, not an object";
    // The rows break the conditions for a binding one at a time: no member, a second member,
    // another key, a value that is no string. Only the last two reach Binding::from_str and carry
    // its messages.
    struct Case {
        jsonkit::Value in;
        std::string want;
    } cases[] = {
        {Object{}, not_object},
        {Object{{"@", "task:42"}, {"x", 1}}, not_object},
        {Object{{"x", "task:42"}}, not_object},
        {Object{{"@", 5}}, not_object},
        {Object{{"@", Object{}}}, not_object},
        {Object{{"@@", "task:42"}}, not_object},
        // The first failing element decides, however deep.
        {Array{1, Array{Object{{"@", "Task:1"}}}, Object{}}, "kind in @Task:1 is not a kind"},
        {Object{{"@", "metric:cpu"}}, "metric binding @metric:cpu has no window"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        auto got = Value::from_json(c.in);
        ASSERT_FALSE(got.ok()) << jsonkit::to_string(c.in);
        EXPECT_EQ(got.error(), c.want) << jsonkit::to_string(c.in);
    }
}

TEST(Value, WritesBackWhatItRead) {
    // The largest unsigned and the smallest signed 64-bit integer would not both survive a single
    // signed type, nor the first one a double. The empty list must not turn into null.
    jsonkit::Value tree = Array{nullptr,
                             true,
                             jsonkit::Value(std::numeric_limits<std::uint64_t>::max()),
                             jsonkit::Value(std::numeric_limits<std::int64_t>::min()),
                             0.5,
                             "text",
                             Array{},
                             Object{{"@", std::string(kUuid) + ".size"}},
                             Object{{"@", "metric:cpu/15m"}}};
    auto read = Value::from_json(tree);
    ASSERT_TRUE(read.ok()) << read.error();
    // Compares JSON with JSON, so a loss in either direction shows.
    EXPECT_EQ(read->to_json(), tree);
    // Built without from_str and compared as written text, so the key "@" and the missing dot
    // after an id without a field are checked exactly.
    EXPECT_EQ(jsonkit::to_string(Value(Binding(Binding::Entity{"task", "7", std::nullopt})).to_json()),
              R"({"@":"task:7"})");
}
