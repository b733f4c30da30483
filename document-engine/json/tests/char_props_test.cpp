// Character properties: the three readers agree on every edge of the form;
// the writers leave out what is unset and read back whole.
#include "scribola_engine/json/char_props.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "jsonkit/write.hpp"
#include "python_peer.hpp"
#include "scribola_engine/json/testing/generate.hpp"
#include "three_readers.hpp"

namespace sj = scribola_engine::json;
namespace props = scribola_doc::props;
namespace wordart = scribola_doc::wordart;
using props::CharProps;
using props::Rgb;

namespace {

CharProps only(void (*set)(CharProps&)) {
    CharProps c;
    set(c);
    return c;
}

using scribola_engine::json::testing::every_char_field;

} // namespace

TEST(CharProps, InEveryReader) {
    const three::Case<CharProps> cases[] = {
        {"{}", CharProps{}},
        {"[]", CharProps{}},
        {"{\"bold\": null}", CharProps{}},
        {"{\"bold\": false}", only([](CharProps& c) { c.bold = false; })},
        {"{\"highlight\": \"none\"}",
         only([](CharProps& c) { c.highlight = props::Highlight::None; })},
        {"{\"size\": 12}", only([](CharProps& c) { c.size = 12; })},
        {"{\"size\": 12.0}", only([](CharProps& c) { c.size = 12; })},
        {"{\"ins\": 4294967295}", only([](CharProps& c) { c.ins = 4294967295u; })},
        {"{\"Bold\": true, \"font_cs\": \"x\"}", CharProps{}},
        {"[\"S\", \"F\", \"Sym\"]", only([](CharProps& c) {
             c.style = "S";
             c.font = "F";
             c.rare.mut().sym_font = "Sym";
         })},
        {"{\"color\": \"automatic\"}", only([](CharProps& c) { c.color = props::TextColor{}; })},
        {"{\"fmtChange\": {\"rev\": 3, \"old\": {\"italic\": true}}}", only([](CharProps& c) {
             c.rare.mut().fmt_change =
                 props::PropChange<CharProps>{3, only([](CharProps& o) { o.italic = true; })};
         })},
        {"{\"size\": \"12\"}", {}, "invalid type: string \"12\", expected f32"},
        {"{\"font\": 3}", {}, "invalid type: integer `3`, expected a string"},
        {"{\"ins\": 4294967296}", {}, "invalid value: integer `4294967296`, expected u32"},
        {"{\"ins\": -1}", {}, "invalid value: integer `-1`, expected u32"},
        {"{\"ins\": 1.5}", {}, "invalid type: floating point `1.5`, expected u32"},
        {"{\"ins\": [1]}", {}, "invalid type: sequence, expected u32"},
        {"{\"underline\": \"wavyDouble\"}",
         {},
         "unknown variant `wavyDouble`, expected one of `none`, `single`, `words`, `double`, "
         "`thick`, `dotted`, `dash`, `dotDash`, `dotDotDash`, `wave`, `doubleWave`"},
        {"{\"italic\": null, \"italic\": true}",
         {},
         "duplicate field `italic`",
         nullptr,
         three::TextAndBuffer},
        {"{\"fmtChange\": {\"old\": {}}}", {}, "missing field `rev`"},
        {"{\"fmtChange\": {\"rev\": 1}}", {}, "missing field `old`"},
        {"{\"fmtChange\": [1]}",
         {},
         "invalid length 1, expected struct PropChange with 2 elements"},
        {"\"bold\"", {}, "invalid type: string \"bold\", expected struct CharProps"},
        {"null", {}, "invalid type: unit value, expected struct CharProps"},
    };
    three::check_all(cases);
    // 45 values are one too many.
    std::string long_array = "[";
    for (int i = 0; i < 45; ++i)
        long_array += i ? ", null" : "null";
    long_array += "]";
    EXPECT_EQ(sj::from_text<CharProps>(long_array).error().message, "trailing characters");
    EXPECT_EQ(sj::char_props_from_value(*jsonkit::parse(long_array)).error().message,
              "invalid length 45, expected fewer elements in array");
    EXPECT_EQ(sj::char_props_from_buffer(*jsonkit::parse(long_array)).error().message,
              "invalid length 45, expected 44 elements in sequence");
}

TEST(CharProps, WrittenOnlyWhereSet) {
    EXPECT_EQ(*sj::to_pretty_text(CharProps{}), "{}");
    EXPECT_EQ(jsonkit::to_string(sj::char_props_to_value(CharProps{})), "{}");
    EXPECT_EQ(*sj::to_pretty_text(only([](CharProps& c) { c.bold = false; })),
              "{\n  \"bold\": false\n}");
    EXPECT_EQ(jsonkit::to_string(sj::char_props_to_value(only([](CharProps& c) {
                  c.color = props::TextColor{};
                  c.underline = props::Underline::None;
                  c.rare.mut().fmt_change = props::PropChange<CharProps>{7, {}};
              }))),
              R"({"underline":"none","color":"Auto","fmtChange":{"rev":7,"old":{}}})");
    // An optional number that is not finite is written as null, which reads
    // back as unset; the member is not left out.
    auto nan = sj::to_pretty_text(only([](CharProps& c) { c.size = NAN; }));
    EXPECT_TRUE(nan);
    EXPECT_EQ(*nan, "{\n  \"size\": null\n}");
}

TEST(CharProps, EveryFieldRoundTrips) {
    const CharProps c = every_char_field();
    auto text = sj::to_pretty_text(c);
    ASSERT_TRUE(text);
    auto back = sj::from_text<CharProps>(*text);
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_EQ(*back, c);
    EXPECT_EQ(*sj::to_pretty_text(*back), *text);
    auto via_value = sj::char_props_from_value(sj::char_props_to_value(c));
    ASSERT_TRUE(via_value) << via_value.error().text();
    EXPECT_EQ(*via_value, c);
    auto via_buffer = sj::char_props_from_buffer(sj::char_props_to_value(c));
    ASSERT_TRUE(via_buffer);
    EXPECT_EQ(*via_buffer, c);
    // Text and value list the same members in the same order.
    const jsonkit::Value v = sj::char_props_to_value(c);
    const jsonkit::Value t = *jsonkit::parse(*text);
    ASSERT_EQ(v.get_object().size(), 44u);
    for (std::size_t i = 0; i < 44; ++i)
        EXPECT_EQ(v.get_object().at(i).first, t.get_object().at(i).first);
}

// The members are written in the order the array form reads its elements,
// the seldom-set ones among the others.
TEST(CharProps, WrittenInTheOrderOfTheArrayForm) {
    const CharProps c = every_char_field();
    const jsonkit::Value written = *jsonkit::parse(*sj::to_pretty_text(c));
    jsonkit::Array elements;
    for (const auto& [key, value] : written.get_object())
        elements.push_back(value);
    auto back = sj::char_props_from_value(jsonkit::Value(std::move(elements)));
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_EQ(*back, c);
}

TEST(CharProps, DeepChangesStopAtTheNestingLimit) {
    // Each change adds two levels: fmtChange's object and old's object.
    auto nested = [](int n) {
        CharProps c;
        c.bold = true;
        for (int i = 0; i < n; ++i) {
            CharProps outer;
            outer.rare.mut().fmt_change =
                props::PropChange<CharProps>{static_cast<std::uint32_t>(i), c};
            c = outer;
        }
        return c;
    };
    auto fits = sj::to_pretty_text(nested(63));
    ASSERT_TRUE(fits);
    EXPECT_TRUE(sj::from_text<CharProps>(*fits));
    auto too_deep = sj::to_pretty_text(nested(64));
    ASSERT_FALSE(too_deep);
    EXPECT_EQ(too_deep.error(), "cannot write `fmtChange`: recursion limit exceeded");
}

// A record read again (a list or a field read over what it held) keeps none
// of its old values, and a group shared with a copy is not written through.
// A key of the seldom-set group that only says null makes no group.
TEST(CharProps, ReadOverAHeldRecordReplacesEveryField) {
    const struct {
        const char* text;
        CharProps want;
    } cases[] = {
        {"{}", CharProps{}},
        {"{\"bold\": true}", only([](CharProps& c) { c.bold = true; })},
        {"{\"kern\": null, \"fontCs\": null}", CharProps{}},
        {"{\"kern\": 2, \"italic\": false}", only([](CharProps& c) {
             c.rare.mut().kern = 2;
             c.italic = false;
         })},
        {"[\"S\"]", only([](CharProps& c) { c.style = "S"; })},
    };
    const CharProps held = every_char_field();
    for (const auto& k : cases) {
        CharProps c = held;
        jsonkit::Reader r(k.text);
        const jsonkit::TypeReader& d = jsonkit::Readers<CharProps>::table;
        ASSERT_TRUE(d.text(d, r, &c)) << k.text;
        EXPECT_EQ(c, k.want) << k.text;
        EXPECT_EQ(c.rare.shares(CharProps{}.rare), k.want.rare.shares(CharProps{}.rare)) << k.text;
        EXPECT_EQ(held, every_char_field()) << k.text;
    }
}

// A peer parses the written text to the tree the value form builds.
TEST(CharProps, PythonReadsTheTextAsTheValueForm) {
    const CharProps c = every_char_field();
    auto out = peer::python_compact(*sj::to_pretty_text(c), "char_props");
    ASSERT_TRUE(out);
    // Every float of the sample is exact in decimal, so both sides print alike.
    EXPECT_EQ(*out, jsonkit::to_string(sj::char_props_to_value(c)));
}
