#include "jsonkit/write.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using jsonkit::Array;
using jsonkit::Number;
using jsonkit::Object;
using jsonkit::Value;

TEST(JsonWrite, NumbersExactAndShortest) {
    struct Case {
        Value v;
        const char* want;
    } cases[] = {
        {Value(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
        {Value(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
        {Value(0), "0"},
        {Value(0.1), "0.1"},
        {Value(1.0), "1.0"},
        {Value(-2.5), "-2.5"},
        {Value(1e20), "1e20"},
        {Value(1e15), "1000000000000000.0"},
        {Value(1e16), "1e16"},
        {Value(1.5e-7), "1.5e-7"},
        {Value(0.00001), "0.00001"},
        {Value(123456.789), "123456.789"},
        {Value(-0.0), "-0.0"},
        {Value(std::nan("")), "null"},
        {Value(5e-324), "5e-324"},
        {Value(1.7976931348623157e308), "1.7976931348623157e308"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(jsonkit::to_string(c.v), c.want);
    }
}

TEST(JsonWrite, StringsEscapeOnlyWhatTheyMust) {
    EXPECT_EQ(jsonkit::to_string(Value("a\"b\\c/\n\t\x01 ž \xF0\x9F\x98\x80")),
              "\"a\\\"b\\\\c/\\n\\t\\u0001 ž \xF0\x9F\x98\x80\"");
    EXPECT_EQ(jsonkit::to_string(Value(std::string("\0\x1f", 2))), "\"\\u0000\\u001f\"");
}

TEST(JsonWrite, ObjectsKeepInsertionOrder) {
    Object o{{"zeta", 1}, {"alpha", Array{true, nullptr, "x"}}, {"mid", Object{}}};
    o.set("zeta", 2); // replaced in place
    o["new"] = Array{};
    EXPECT_EQ(jsonkit::to_string(o), R"({"zeta":2,"alpha":[true,null,"x"],"mid":{},"new":[]})");
    EXPECT_EQ(jsonkit::to_string_pretty(o), "{\n  \"zeta\": 2,\n  \"alpha\": [\n    true,\n    null,\n"
                                         "    \"x\"\n  ],\n  \"mid\": {},\n  \"new\": []\n}");
    EXPECT_TRUE(o.erase("alpha"));
    EXPECT_EQ(jsonkit::to_string(o), R"({"zeta":2,"mid":{},"new":[]})");
}

TEST(JsonValue, NumbersKeepTheirKind) {
    EXPECT_EQ(Value(5).get_number().kind(), Number::Kind::PosInt);
    EXPECT_EQ(Value(-5).get_number().kind(), Number::Kind::NegInt);
    EXPECT_NE(Value(1), Value(1.0));
    EXPECT_EQ(Value(Object{{"a", 1}}), Value(Object{{"a", 1}}));
    EXPECT_NE(Value(Object{{"a", 1}, {"b", 2}}), Value(Object{{"b", 2}, {"a", 1}}));
}
