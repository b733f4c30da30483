/*
 * Compares the text that jsonkit writes for values with exact literals, so a changed digit,
 * escape, space or member order fails a test. Another test checks the equality rules and number
 * kinds of the values themselves. The last one makes the round trip: it writes doubles, reads them
 * back and compares the texts gathered under each locale.
 */
#include "jsonkit/write.hpp"

#include "jsonkit/readers.hpp"
#include "test_peer/locale.hpp"
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using jsonkit::Array;
using jsonkit::Number;
using jsonkit::Object;
using jsonkit::Value;

// A double with a whole value keeps a fraction or an exponent, so 1.0 does not turn into the
// integer 1. Plain digits reach 1e15, while 1e16 takes the exponent form. NaN, which JSON cannot
// express, becomes null.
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
    // The explicit length keeps the leading NUL; built from the bare literal, the string would end
    // before it.
    EXPECT_EQ(jsonkit::to_string(Value(std::string("\0\x1f", 2))), "\"\\u0000\\u001f\"");
}

TEST(JsonWrite, ObjectsKeepInsertionOrder) {
    Object o{{"zeta", 1}, {"alpha", Array{true, nullptr, "x"}}, {"mid", Object{}}};
    o.set("zeta", 2); // replaced in place
    // A key not yet present goes to the end, after "mid".
    o["new"] = Array{};
    EXPECT_EQ(jsonkit::to_string(o), R"({"zeta":2,"alpha":[true,null,"x"],"mid":{},"new":[]})");
    // Empty containers stay on one line in the pretty form too.
    EXPECT_EQ(jsonkit::to_string_pretty(o), "{\n  \"zeta\": 2,\n  \"alpha\": [\n    true,\n    null,\n"
                                         "    \"x\"\n  ],\n  \"mid\": {},\n  \"new\": []\n}");
    EXPECT_TRUE(o.erase("alpha"));
    EXPECT_EQ(jsonkit::to_string(o), R"({"zeta":2,"mid":{},"new":[]})");
}

TEST(JsonValue, NumbersKeepTheirKind) {
    EXPECT_EQ(Value(5).get_number().kind(), Number::Kind::PosInt);
    EXPECT_EQ(Value(-5).get_number().kind(), Number::Kind::NegInt);
    // Equality takes in the number's kind, and for objects the order of members.
    EXPECT_NE(Value(1), Value(1.0));
    EXPECT_EQ(Value(Object{{"a", 1}}), Value(Object{{"a", 1}}));
    EXPECT_NE(Value(Object{{"a", 1}, {"b", 2}}), Value(Object{{"b", 2}, {"a", 1}}));
}

// The JSON forms of files, settings and requests are written and read alike
// under the users' Czech locale, whose printf and strtod take a comma.
TEST(JsonForms, DoublesAreWrittenAndReadAlikeUnderTheUsersLocale) {
    const std::vector<double> values = {0.5, -14.25, 36.5, 0.1, 1e20, 1.5e-7, 123456.789, 5e-324,
                                        1.7976931348623157e308};
    Array list;
    for (double v : values)
        list.emplace_back(v);
    const Value form(Object{{"lengths", Value(list)}, {"size", Value(9.5)}});
    std::vector<std::string> written;
    // The callback runs once per locale and adds one text each time, hence the two entries
    // expected below.
    test_peer::in_c_and_users_locale([&](const char*) {
        written.push_back(jsonkit::to_string(form) + "\n" + jsonkit::to_string_pretty(form));
        const auto back = jsonkit::from_text<std::vector<double>>(jsonkit::to_string(Value(list)));
        ASSERT_TRUE(back);
        // Exact comparison is right here: the shortest digits must still read back to the same
        // double.
        EXPECT_EQ(*back, values);
        const auto size = jsonkit::from_text<float>("9.5");
        ASSERT_TRUE(size);
        EXPECT_EQ(*size, 9.5f);
    });
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[1], written[0]);
    // Two equal texts could both hold a decimal comma, so the point is checked by itself.
    EXPECT_NE(written[0].find(R"("size":9.5)"), std::string::npos) << written[0];
}
