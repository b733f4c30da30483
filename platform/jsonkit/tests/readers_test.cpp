// A unit that includes only the light header reads every scalar, and the
// lists and optionals of them, that the header says the library builds: each
// table is defined once in the library, so such a unit links whichever it
// reads. This file is a unit of its own (see CMakeLists.txt) so that no
// neighbour's copy of the reader machinery stands in for a missing table.
#include "jsonkit/readers.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

template <class T> T read_ok(std::string_view text) {
    auto r = jsonkit::from_text<T>(text);
    EXPECT_TRUE(r) << text << ": " << r.error().text();
    return r ? r.value() : T{};
}

template <class T> std::string read_error(std::string_view text) {
    auto r = jsonkit::from_text<T>(text);
    return r ? "(no error)" : r.error().text();
}

} // namespace

TEST(JsonReaders, UnsignedScalarsThroughTheLightHeader) {
    EXPECT_EQ(read_ok<std::uint8_t>("255"), 255);
    EXPECT_EQ(read_ok<std::uint32_t>("4294967295"), std::numeric_limits<std::uint32_t>::max());
    EXPECT_EQ(read_ok<std::uint64_t>("18446744073709551615"),
              std::numeric_limits<std::uint64_t>::max());
    EXPECT_NE(read_error<std::uint8_t>("256"), "(no error)");
    EXPECT_NE(read_error<std::uint32_t>("-1"), "(no error)");
    EXPECT_NE(read_error<std::uint64_t>("1.5"), "(no error)");
}

TEST(JsonReaders, EveryTableTheHeaderNamesLinks) {
    EXPECT_EQ(read_ok<std::string>(R"("a")"), "a");
    EXPECT_TRUE(read_ok<bool>("true"));
    EXPECT_EQ(read_ok<std::int64_t>("-9007199254740993"), -9007199254740993);
    EXPECT_EQ(read_ok<double>("0.5"), 0.5);
    EXPECT_EQ(read_ok<float>("0.25"), 0.25f);
    EXPECT_EQ(read_ok<std::int32_t>("-2147483648"), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(read_ok<std::optional<float>>("null"), std::nullopt);
    EXPECT_EQ(read_ok<std::optional<bool>>("false"), false);
    EXPECT_EQ(read_ok<std::optional<std::int32_t>>("7"), 7);
    EXPECT_EQ(read_ok<std::optional<std::uint32_t>>("8"), 8u);
    EXPECT_TRUE(read_ok<jsonkit::Value>("[1]").is_array());
    EXPECT_EQ(read_ok<std::optional<std::string>>(R"("b")"), "b");
    EXPECT_EQ(read_ok<std::optional<std::int64_t>>("null"), std::nullopt);
    EXPECT_EQ(read_ok<std::vector<std::string>>(R"(["x","y"])"),
              (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(read_ok<std::vector<std::int64_t>>("[1,2]"), (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(read_ok<std::optional<std::vector<std::string>>>("[]"),
              std::vector<std::string>{});
}
