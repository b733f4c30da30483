// 32-bit floats and integers, name aliases and untagged choices, read from
// text, buffered content and parsed values.
#include "jsonkit/record.hpp"

#include "test_peer/locale.hpp"
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <variant>
#include <vector>

namespace {

enum class SpacingRule { AtLeast, Exactly };

struct Box {
    float w = 0;
    std::int32_t id = 0;
};

inline constexpr char kPointName[] = "Coord";
using Coord = std::variant<float, std::string>;

template <class T> std::string f32_text_error(std::string_view text) {
    auto r = jsonkit::from_text<T>(text);
    return r ? std::string("(read)") : r.error().text();
}
template <class T> std::string f32_tree_error(std::string_view text, jsonkit::Tree::Mode mode) {
    auto v = jsonkit::parse(text);
    if (!v)
        return "(bad test)";
    auto r = mode == jsonkit::Tree::Mode::Content ? jsonkit::from_content<T>(*v)
                                                  : jsonkit::from_value<T>(*v);
    return r ? std::string("(read)") : r.error().text();
}

} // namespace

template <> struct jsonkit::Enum<SpacingRule> {
    // "atLeast" first; "min" is a further name of the same value.
    static constexpr std::array<std::string_view, 3> names = {"atLeast", "min", "exactly"};
    static constexpr std::array<std::uint8_t, 3> values = {0, 0, 1};
};
template <> struct jsonkit::Record<Box> {
    static constexpr std::string_view name = "Box";
    static constexpr auto fields =
        std::make_tuple(jsonkit::defaulted("w", &Box::w), jsonkit::defaulted("id", &Box::id));
};
template <> struct jsonkit::Codec<Coord> : jsonkit::UntaggedCodec<Coord, kPointName> {};
JSON_READERS(SpacingRule);
JSON_READERS(Box);
JSON_READERS(Coord);

TEST(Float32, TextReadsInOneRoundingLikeStrtof) {
    // The C library's printf and strtof are the reference in the C locale;
    // the reader itself is held to it under the users' locale too (the
    // table of the JSON forms).
    test_peer::LocaleGuard c_library("C");
    // Halfway and near-halfway cases between floats, where a detour through
    // a double rounds twice; subnormals and the top of the range.
    std::vector<std::string> cases = {"16777217",
                                      "16777217.0",
                                      "1.00000005960464477539062500001",
                                      "1.0000000596046447753906250",
                                      "0.1",
                                      "3.4028235e38",
                                      "3.40282356e38",
                                      "1.4e-45",
                                      "7e-46",
                                      "1e-46",
                                      "-0.0",
                                      "2.5e-5",
                                      "33554431",
                                      "1.17549435e-38",
                                      "9007199254740993",
                                      "123456789012345678901234567890"};
    std::mt19937_64 gen(7);
    for (int i = 0; i < 2000; ++i) {
        // The exact midpoint between a float and its successor, in decimal.
        float f;
        std::uint32_t bits = static_cast<std::uint32_t>(gen()) & 0x7F7FFFFF;
        std::memcpy(&f, &bits, 4);
        const double mid =
            (static_cast<double>(f) + static_cast<double>(std::nextafter(f, INFINITY))) / 2;
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.17g", mid);
        cases.emplace_back(buf);
    }
    // Short plain decimals (up to seven digits, up to ten after the point),
    // which take the reader's own short path.
    for (const char* c : {"0.0", "-0.0", "12.5", "-12.5", "0.1", "0.3", "9999999", "9999999.0",
                          "0.0000000001", "0.00000000001", "1234567.8", "100.0"})
        cases.emplace_back(c);
    for (int i = 0; i < 5000; ++i) {
        const unsigned m = static_cast<unsigned>(gen() % 10000000);
        const std::size_t k = static_cast<std::size_t>(gen() % 11);
        std::string digits = std::to_string(m);
        if (digits.size() <= k)
            digits.insert(0, k + 1 - digits.size(), '0');
        if (k > 0)
            digits.insert(digits.size() - k, 1, '.');
        cases.push_back((gen() & 1 ? "-" : "") + digits);
    }
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        auto got = jsonkit::from_text<float>(c);
        ASSERT_TRUE(got) << c << ": " << got.error().text();
        const float want = std::strtof(c.c_str(), nullptr);
        EXPECT_EQ(std::memcmp(&*got, &want, 4), 0) << c << " read " << *got << " want " << want;
        // With text after the literal, as inside a document, the reader
        // looks at more bytes at once: the same float.
        auto in_list = jsonkit::from_text<std::vector<float>>("[" + c + ",                 1]");
        ASSERT_TRUE(in_list) << c << ": " << in_list.error().text();
        EXPECT_EQ(std::memcmp(in_list->data(), &want, 4), 0)
            << c << " in a list read " << in_list->front() << " want " << want;
    }
}

// Decimals that look short but break the grammar fail as any number does,
// at the same place; decimals inside a list end where the literal ends.
TEST(Float32, MalformedDecimalsFailAsOtherNumbersDo) {
    for (const char* c : {"01.5", "00.1", "-01.5", "1.", "-.5", ".5", "1.5.3", "1.5e", "1.5E+", "-",
                          "1.5x", "0.1,", "--1.5", "1.25]"}) {
        for (const std::string& t : {std::string(c), std::string(c) + "                 "}) {
            auto f = jsonkit::from_text<float>(t);
            auto d = jsonkit::from_text<double>(t);
            ASSERT_FALSE(f) << t;
            ASSERT_FALSE(d) << t;
            EXPECT_EQ(f.error().text(), d.error().text()) << t;
        }
    }
    auto list = jsonkit::from_text<std::vector<float>>("[1.5,-0.25 , 10.125,0.0]");
    ASSERT_TRUE(list) << list.error().text();
    EXPECT_EQ(*list, (std::vector<float>{1.5f, -0.25f, 10.125f, 0.0f}));
    EXPECT_TRUE(std::signbit(*jsonkit::from_text<float>("-0.0")));
}

TEST(Float32, BeyondTheRangeIsRefusedInEveryReader) {
    EXPECT_EQ(f32_text_error<float>("1e39"), "number out of range at line 1 column 4");
    EXPECT_EQ(f32_text_error<float>("-3.5e38"), "number out of range at line 1 column 7");
    for (auto mode : {jsonkit::Tree::Mode::Content, jsonkit::Tree::Mode::Parsed})
        EXPECT_EQ(f32_tree_error<float>("1e39", mode),
                  "invalid value: floating point `1000000000000000000000000000000000000000.0`, "
                  "expected f32");
    // Past the largest float but rounding to it is still in range.
    auto near = jsonkit::from_value<float>(jsonkit::Value(jsonkit::Number::from_f64(3.4028235e38)));
    ASSERT_TRUE(near);
    EXPECT_EQ(*near, FLT_MAX);
    EXPECT_EQ(*jsonkit::from_text<float>("1e-50"), 0.0f);
    EXPECT_EQ(f32_text_error<float>("\"1\""),
              "invalid type: string \"1\", expected f32 at line 1 column 3");
    EXPECT_EQ(f32_text_error<float>("null"), "invalid type: null, expected f32 at line 1 column 4");
}

TEST(Int32, RangeAndKindsInEveryReader) {
    struct Case {
        const char* text;
        const char* message; // nullptr: read
        std::int32_t value;
    };
    const Case cases[] = {
        {"-2147483648", nullptr, INT32_MIN},
        {"2147483647", nullptr, INT32_MAX},
        {"2147483648", "invalid value: integer `2147483648`, expected i32", 0},
        {"-2147483649", "invalid value: integer `-2147483649`, expected i32", 0},
        {"-0", "invalid type: floating point `-0.0`, expected i32", 0},
        {"3.0", "invalid type: floating point `3.0`, expected i32", 0},
        {"true", "invalid type: boolean `true`, expected i32", 0},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        auto text = jsonkit::from_text<std::int32_t>(c.text);
        auto tree = jsonkit::from_value<std::int32_t>(*jsonkit::parse(c.text));
        if (!c.message) {
            ASSERT_TRUE(text && tree) << c.text;
            EXPECT_EQ(*text, c.value);
            EXPECT_EQ(*tree, c.value);
            continue;
        }
        ASSERT_FALSE(text) << c.text;
        EXPECT_EQ(text.error().message, c.message);
        ASSERT_FALSE(tree) << c.text;
        EXPECT_EQ(tree.error().message, c.message);
    }
}

// Integers of every length, alone and inside a list with room after them,
// read from text as the tree reader reads them from a parsed value: value
// or error message alike, whatever byte follows the digits.
TEST(Unsigned, IntegersOfEveryLengthReadAsTheTreeReadsThem) {
    std::vector<std::string> numbers = {"0",
                                        "00",
                                        "01",
                                        "007",
                                        "1.5",
                                        "12e3",
                                        "7E1",
                                        "255",
                                        "256",
                                        "-0",
                                        "-12",
                                        "12345678",
                                        "0.0",
                                        "1234567.5",
                                        "18446744073709551615",
                                        "18446744073709551616"};
    std::string digits;
    for (int k = 1; k <= 20; ++k) {
        digits += static_cast<char>('0' + (k * 7) % 10 + (k == 1));
        numbers.push_back(digits);
    }
    const auto same = [](const auto& text, const auto& tree, const std::string& what) {
        ASSERT_EQ(static_cast<bool>(text), static_cast<bool>(tree)) << what;
        if (text)
            EXPECT_EQ(*text, *tree) << what;
        else
            EXPECT_EQ(text.error().message, tree.error().message) << what;
    };
    for (const std::string& n : numbers) {
        for (const std::string& t : {n, "[" + n + "]", "[" + n + ",7]", "[" + n + "          ]",
                                     "[" + n + ",          7]"}) {
            auto value = jsonkit::parse(t);
            if (!value) {
                // Malformed numbers fail where and as the parser fails.
                auto read = jsonkit::from_text<std::vector<std::uint64_t>>(t);
                auto one = jsonkit::from_text<std::uint64_t>(t);
                ASSERT_FALSE(t[0] == '[' ? static_cast<bool>(read) : static_cast<bool>(one)) << t;
                EXPECT_EQ(t[0] == '[' ? read.error().text() : one.error().text(),
                          value.error().text())
                    << t;
                continue;
            }
            if (t[0] == '[') {
                same(jsonkit::from_text<std::vector<std::uint64_t>>(t),
                     jsonkit::from_value<std::vector<std::uint64_t>>(*value), t);
                same(jsonkit::from_text<std::vector<std::uint8_t>>(t),
                     jsonkit::from_value<std::vector<std::uint8_t>>(*value), t);
                same(jsonkit::from_text<std::vector<std::int64_t>>(t),
                     jsonkit::from_value<std::vector<std::int64_t>>(*value), t);
            } else {
                same(jsonkit::from_text<std::uint64_t>(t),
                     jsonkit::from_value<std::uint64_t>(*value), t);
            }
        }
    }
}

// Booleans, whole, cut short or misspelt, alone and with text after them
// (in a list of optional ones, as lists of bool are not read):
// the value the tree reader takes from the parsed text, or the parser's own
// error where the text is not JSON.
TEST(Bool, WordsReadAsTheParserReadsThem) {
    const auto check = [](const std::string& t, const auto& read, const auto& from_tree) {
        auto value = jsonkit::parse(t);
        if (!value) {
            ASSERT_FALSE(read) << t;
            EXPECT_EQ(read.error().text(), value.error().text()) << t;
            return;
        }
        auto want = from_tree(*value);
        ASSERT_EQ(static_cast<bool>(read), static_cast<bool>(want)) << t;
        if (read) {
            EXPECT_EQ(*read, *want) << t;
        }
    };
    for (const std::string word : {"true", "false", "tru", "fals", "t", "f", "trux", "falsy",
                                   "truefalse", "nul", "True", "fAlse"}) {
        check(word, jsonkit::from_text<bool>(word),
              [](const jsonkit::Value& v) { return jsonkit::from_value<bool>(v); });
        for (const std::string& t : {"[" + word + "]", "[" + word + ",true,false,  true]",
                                     "[" + word + "           ,false]"})
            check(t, jsonkit::from_text<std::vector<std::optional<bool>>>(t),
                  [](const jsonkit::Value& v) {
                      return jsonkit::from_value<std::vector<std::optional<bool>>>(v);
                  });
    }
}

TEST(Enum, AliasesNameTheSameValueAndAreListed) {
    EXPECT_EQ(*jsonkit::from_text<SpacingRule>("\"min\""), SpacingRule::AtLeast);
    EXPECT_EQ(*jsonkit::from_text<SpacingRule>("\"atLeast\""), SpacingRule::AtLeast);
    EXPECT_EQ(*jsonkit::from_value<SpacingRule>(*jsonkit::parse("{\"exactly\": null}")),
              SpacingRule::Exactly);
    EXPECT_EQ(f32_text_error<SpacingRule>("\"max\""),
              "unknown variant `max`, expected one of `atLeast`, `min`, `exactly` at line 1 "
              "column 5");
}

TEST(Record, FloatAndI32Fields) {
    auto s = jsonkit::from_text<Box>(R"({"w": 16777217, "id": -5})");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->w, 16777216.0f);
    EXPECT_EQ(s->id, -5);
    EXPECT_EQ(f32_text_error<Box>(R"({"w": 1e39})"), "number out of range at line 1 column 10");
}

TEST(Untagged, FirstAlternativeThatReadsWins) {
    auto a = jsonkit::from_text<Coord>("2.5");
    ASSERT_TRUE(a);
    EXPECT_EQ(std::get<float>(*a), 2.5f);
    auto b = jsonkit::from_value<Coord>(*jsonkit::parse("\"x\""));
    ASSERT_TRUE(b);
    EXPECT_EQ(std::get<std::string>(*b), "x");
    EXPECT_EQ(f32_text_error<Coord>(" [1]"),
              "data did not match any variant of untagged enum Coord at line 1 column 4");
    EXPECT_EQ(f32_tree_error<Coord>("null", jsonkit::Tree::Mode::Parsed),
              "data did not match any variant of untagged enum Coord");
}
