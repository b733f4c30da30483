// Counts and positions of command arguments, and the shared conventions of
// the small readers.
#include "scribola_engine/json/primitives.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "jsonkit/pull.hpp"
#include "jsonkit/read.hpp"
#include "jsonkit/write.hpp"
#include "scribola_engine/json/pretty.hpp"
#include "scribola_engine/json/props.hpp"
#include "three_readers.hpp"

namespace sj = scribola_engine::json;

namespace {
// A parse failure is only recorded here, because gtest's ASSERT macros need a void function. The
// caller then goes on with a default Value, so one bad literal can cause a second failure further
// down.
jsonkit::Value parsed(std::string_view text) {
    auto v = jsonkit::parse(text);
    EXPECT_TRUE(v) << text;
    return v ? *v : jsonkit::Value();
}
// Folds both outcomes into one string, so a case fits in one comparison. The parentheses keep a
// read index apart from an error: `0` gives "(read 0)", `-1` gives the message itself.
std::string index_error(std::string_view text) {
    auto r = sj::index_from_value(parsed(text));
    return r ? "(read " + std::to_string(*r) + ")" : r.error().text();
}
std::string pairs_error(std::string_view text) {
    auto r = sj::index_pairs_from_value(parsed(text));
    return r ? "(read)" : r.error().text();
}
} // namespace

TEST(Indices, OneIndex) {
    EXPECT_EQ(index_error("0"), "(read 0)");
    // This is 2^64 - 1, the largest value a 64-bit size_t holds, so the index must not pass
    // through a signed integer or a double on its way.
    EXPECT_EQ(index_error("18446744073709551615"), "(read 18446744073709551615)");
    EXPECT_EQ(index_error("-1"), "invalid value: integer `-1`, expected usize");
    // The form of the number decides, not its value: 3.0 is whole but still refused as an index.
    EXPECT_EQ(index_error("3.0"), "invalid type: floating point `3.0`, expected usize");
    EXPECT_EQ(index_error("\"3\""), "invalid type: string \"3\", expected usize");
    EXPECT_EQ(index_error("null"), "invalid type: unit value, expected usize");
    // The first element is a list, not an index, so reading starts at 1. Each successful call
    // moves `next` on: 4, then 5, then an empty optional at the end. The outer dereference takes
    // the result, the inner one the optional.
    const jsonkit::Value a = parsed("[[0, 1], 4, 5]");
    std::size_t next = 1;
    EXPECT_EQ(**sj::next_index_in_value(a.get_array(), next), 4u);
    EXPECT_EQ(**sj::next_index_in_value(a.get_array(), next), 5u);
    EXPECT_FALSE(*sj::next_index_in_value(a.get_array(), next));
    // Pointed at the inner list, the same call fails instead of passing over it. An error and the
    // end of the array are thus different answers.
    next = 0;
    EXPECT_EQ(sj::next_index_in_value(a.get_array(), next).error().message,
              "invalid type: sequence, expected usize");
}

TEST(Indices, PairLists) {
    EXPECT_TRUE(sj::index_pairs_from_value(parsed("[]"))->empty());
    auto two = sj::index_pairs_from_value(parsed("[[0, 1], [2, 0]]"));
    ASSERT_TRUE(two);
    EXPECT_EQ(*two, (std::vector<sj::IndexPair>{{0, 1}, {2, 0}}));
    // Too few and too many elements are worded differently: a short pair names the size it wants,
    // a long one asks for fewer elements.
    EXPECT_EQ(pairs_error("[[0]]"), "invalid length 1, expected a tuple of size 2");
    EXPECT_EQ(pairs_error("[[]]"), "invalid length 0, expected a tuple of size 2");
    EXPECT_EQ(pairs_error("[[0, 1, 2]]"), "invalid length 3, expected fewer elements in array");
    EXPECT_EQ(pairs_error("[0]"), "invalid type: integer `0`, expected a tuple of size 2");
    EXPECT_EQ(pairs_error("{\"a\": 1}"), "invalid type: map, expected a sequence");
    EXPECT_EQ(pairs_error("[[0, -1]]"), "invalid value: integer `-1`, expected usize");
    // Builds [[0,1],[1,1],...,[99999,1]], so the last pair starts with 99999 and a lost or
    // repeated element shows in the size or in that value.
    std::string many = "[";
    for (int i = 0; i < 100000; ++i)
        many += (i ? ",[" : "[") + std::to_string(i) + ",1]";
    many += "]";
    auto all = sj::index_pairs_from_value(parsed(many));
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 100000u);
    EXPECT_EQ(all->back().first, 99999u);
}

TEST(Conventions, NumbersByValueForm) {
    // An integer outside 0 to 255 is a wrong value, while a number in floating form is a wrong
    // type. `-0` falls in the second group because an integer cannot keep its sign, and so does
    // 2^64, one past the unsigned 64-bit range, which is shown as the nearest double.
    const three::Case<std::uint8_t> bytes[] = {
        {"255", std::uint8_t{255}},
        {"256", {}, "invalid value: integer `256`, expected u8"},
        {"-1", {}, "invalid value: integer `-1`, expected u8"},
        {"1.5", {}, "invalid type: floating point `1.5`, expected u8"},
        {"-0", {}, "invalid type: floating point `-0.0`, expected u8"},
        {"18446744073709551616", {},
         "invalid type: floating point `18446744073709552000.0`, expected u8"},
    };
    three::check_all(bytes);
    // Floats round without an error: 16777217 is 2^24 + 1, which a float cannot hold, so it
    // becomes 16777216, and 1e-50 lies below the smallest float and becomes 0.
    const three::Case<float> floats[] = {
        {"16777217", 16777216.0f},
        {"3", 3.0f},
        {"1e-50", 0.0f},
        {"true", {}, "invalid type: boolean `true`, expected f32"},
    };
    three::check_all(floats);
    const three::Case<sj::Quad> quads[] = {
        {"[1, 2, 3, 4.5]", sj::Quad{1, 2, 3, 4.5f}},
        {"[1, 2, 3]", {}, "invalid length 3, expected an array of length 4"},
        {"[1, 2, \"3\", 4]", {}, "invalid type: string \"3\", expected f32"},
    };
    three::check_all(quads);
    // Each reader words a fifth element in its own way, so the three are called one by one instead
    // of through a shared case. The text reader stops after four and finds a comma where the
    // bracket should close.
    EXPECT_EQ(sj::from_text<sj::Quad>("[1, 2, 3, 4, 5]").error().message, "trailing characters");
    EXPECT_EQ(sj::quad_from_buffer(parsed("[1, 2, 3, 4, 5]")).error().message,
              "invalid length 5, expected 4 elements in sequence");
    EXPECT_EQ(sj::from_value<sj::Quad>(parsed("[1, 2, 3, 4, 5]")).error().message,
              "invalid length 5, expected fewer elements in array");
}

// One nesting rule for all levels: the outermost object is level 1, the
// 128th level is refused, whether its value is read or passed over.
TEST(Conventions, NestingLimitCountsSkippedValues) {
    // The object counts as one level and the loops add levels - 1 arrays: nested(3) is {"x":
    // [[]]}. `levels` must be at least 2, since 1 would leave no value after the colon.
    auto nested = [](int levels) {
        std::string s = "{\"x\": ";
        for (int i = 1; i < levels; ++i)
            s += '[';
        for (int i = 1; i < levels; ++i)
            s += ']';
        return s + "}";
    };
    // `x` is no field of Borders, so its 126 arrays are passed over rather than read, and they
    // still count towards the limit.
    EXPECT_TRUE(sj::from_text<sj::Borders>(nested(127)));
    auto deep = sj::from_text<sj::Borders>(nested(128));
    ASSERT_FALSE(deep);
    EXPECT_EQ(deep.error().message, "recursion limit exceeded");
}

TEST(Conventions, TextSyntax) {
    EXPECT_EQ(sj::from_text<sj::Borders>("{} {}").error().message, "trailing characters");
    EXPECT_EQ(sj::from_text<sj::Borders>("[null, ]").error().message, "trailing comma");
    EXPECT_EQ(sj::from_text<sj::Borders>("").error().message, "EOF while parsing a value");
    EXPECT_EQ(sj::from_text<sj::Borders>("{\"top\": nul}").error().message, "expected ident");
    EXPECT_EQ(sj::from_text<sj::Borders>("{\"top\": {\"width\": 01}}").error().message,
              "invalid number");
    // 1e39 fits a double but not a float, whose largest value is about 3.4e38. Here text() is
    // compared instead of message, as it adds the position; column 22 is the last digit of the
    // number.
    EXPECT_EQ(sj::from_text<sj::Borders>("{\"top\": {\"width\": 1e39}}").error().text(),
              "number out of range at line 1 column 22");
}

TEST(Conventions, OptionalFloatElementsWriteNullForNonFinite) {
    sj::PrettyWriter w;
    ASSERT_TRUE(w.begin_array());
    for (std::optional<float> f : {std::optional<float>(1.5f), std::optional<float>(),
                                   std::optional<float>(INFINITY)}) {
        w.begin_array_element();
        sj::write_f32_element(w, f);
    }
    ASSERT_TRUE(w.end_array());
    EXPECT_EQ(w.output(), "[\n  1.5,\n  null,\n  null\n]");
    // Reading back is lossy by design of the format: the infinity was written as null, so it
    // returns as an empty optional, just like the absent element before it.
    jsonkit::Reader r(w.output());
    bool first = true;
    ASSERT_TRUE(jsonkit::begin_seq(r, "a sequence"));
    std::vector<std::optional<float>> back;
    while (jsonkit::seq_has_next(r, first) == jsonkit::Next::Item)
        back.push_back(*sj::read_opt_f32(r));
    EXPECT_EQ(back, (std::vector<std::optional<float>>{1.5f, std::nullopt, std::nullopt}));
    EXPECT_EQ(jsonkit::to_string(sj::point_to_value(2.5f, NAN)), "[2.5,null]");
}
