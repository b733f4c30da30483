/*
 * Checks how colours are read from JSON and written back, both the plain three-channel record and
 * the text colour that is either automatic or such a record. Tables of inputs go through the
 * shared reader check, each row giving the value or the exact error expected. Later tests cover
 * the stricter tagged form, the round trip through tree and text, and the position an error
 * reports when the colour sits inside a larger document.
 */
#include "scribola_engine/json/colours.hpp"

#include <gtest/gtest.h>

#include "jsonkit/pull.hpp"
#include "jsonkit/write.hpp"
#include "scribola_engine/json/pretty.hpp"
#include "three_readers.hpp"

namespace sj = scribola_engine::json;
using scribola_doc::props::Rgb;
using scribola_doc::props::TextColor;

namespace {
// The same colour in both notations: 0x1F is 31, 0x4E is 78 and 0x79 is 121, so the hex string
// rows and the `[31, 78, 121]` row must give one value.
constexpr Rgb kBlue{0x1F, 0x4E, 0x79};
constexpr const char* kRgbExpected = "`[r, g, b]`, `RRGGBB` or `#RRGGBB`";
} // namespace

TEST(Colours, RgbInEveryReader) {
    // Hex strings may have outer spaces, a leading `#` and either letter case, but need exactly
    // six hex digits. Arrays need exactly three integers: `31.0` is refused although it is whole,
    // and 256 is one past the largest u8.
    const three::Case<Rgb> cases[] = {
        {"\"1F4E79\"", kBlue},
        {"\"#1f4e79\"", kBlue},
        {"\"  1F4E79 \"", kBlue},
        {"[31, 78, 121]", kBlue},
        {"\"1F4E7\"", {}, "invalid value: string \"1F4E7\", expected `[r, g, b]`, `RRGGBB` or `#RRGGBB`"},
        {"\"1F4E7900\"", {},
         "invalid value: string \"1F4E7900\", expected `[r, g, b]`, `RRGGBB` or `#RRGGBB`"},
        {"\"1G4E79\"", {},
         "invalid value: string \"1G4E79\", expected `[r, g, b]`, `RRGGBB` or `#RRGGBB`"},
        {"[31, 78]", {}, "invalid length 2, expected `[r, g, b]`, `RRGGBB` or `#RRGGBB`"},
        {"[]", {}, "invalid length 0, expected `[r, g, b]`, `RRGGBB` or `#RRGGBB`"},
        {"[31, 78, 121, 0]", {}, "invalid length 4, expected `[r, g, b]`, `RRGGBB` or `#RRGGBB`"},
        {"[31.0, 78, 121]", {}, "invalid type: floating point `31.0`, expected u8"},
        {"[256, 0, 0]", {}, "invalid value: integer `256`, expected u8"},
        {"null", {}, "invalid type: unit value, expected `[r, g, b]`, `RRGGBB` or `#RRGGBB`"},
        {"{\"r\": 1}", {}, "invalid type: map, expected `[r, g, b]`, `RRGGBB` or `#RRGGBB`"},
        {"12", {}, "invalid type: integer `12`, expected `[r, g, b]`, `RRGGBB` or `#RRGGBB`"},
    };
    three::check_all(cases);
    (void)kRgbExpected;
}

TEST(Colours, TextColourInEveryReader) {
    using Opt = std::optional<TextColor>;
    const auto blue = TextColor::of(kBlue);
    // The words for automatic match in any case, while the tags `Auto` and `Rgb` must match
    // exactly. A bare array is refused here, since channels are accepted under the `Rgb` tag. Null
    // gives an unset optional, which is distinct from an automatic colour.
    const three::Case<Opt> cases[] = {
        {"null", Opt{}},
        {"\"auto\"", Opt{TextColor::automatic()}},
        {"\"Automatic\"", Opt{TextColor::automatic()}},
        {"\"AUTO\"", Opt{TextColor::automatic()}},
        {"\" #1f4e79 \"", Opt{blue}},
        {"{\"Auto\": null}", Opt{TextColor::automatic()}},
        {"{\"Rgb\": \"1F4E79\"}", Opt{blue}},
        {"{\"Rgb\": [31, 78, 121]}", Opt{blue}},
        {"\"Rgb\"", {}, "invalid value: string \"Rgb\", expected `auto`, `RRGGBB` or `#RRGGBB`"},
        {"[31, 78, 121]", {}, "invalid type: sequence, expected string or map"},
        {"{\"rgb\": [1, 2, 3]}", {}, "unknown variant `rgb`, expected `Auto` or `Rgb`"},
        {"{\"Auto\": 0}", {}, "invalid type: integer `0`, expected unit"},
        {"{}", {}, "invalid value: map, expected map with a single key"},
        {"{\"Auto\": null, \"Rgb\": [1, 2, 3]}", {},
         "invalid value: map, expected map with a single key"},
        {"{\"Rgb\": [1, 2]}", {}, "invalid length 2, expected `[r, g, b]`, `RRGGBB` or `#RRGGBB`"},
        // The tag first, then more: read from the text as from a tree.
        {"{\"Rgb\": [1, 2, 3], \"Auto\": null}", {},
         "invalid value: map, expected map with a single key"},
        // A key given twice is two keys, in text as in a buffered node.
        {"{\"Rgb\": [1, 2, 3], \"Rgb\": [4, 5, 6]}", {},
         "invalid value: map, expected map with a single key", nullptr, three::TextAndBuffer},
        {"{\"Auto\": null, \"Auto\": null}", {},
         "invalid value: map, expected map with a single key", nullptr, three::TextAndBuffer},
        {"{\"Rgb\": [1, 2, 3, 4]}", {}, "invalid length 4, expected `[r, g, b]`, `RRGGBB` or `#RRGGBB`"},
        {"{\"Rgb\": [256, 0, 0]}", {}, "invalid value: integer `256`, expected u8"},
        {"{ \"Rgb\" : [ 31 , 78 , 121 ] }", Opt{blue}},
    };
    three::check_all(cases);
}

// Read by the tagged reader, a bare `Auto` is a complete value because that tag carries no data. A
// bare `Rgb` lacks its channels and fails as a variant, whereas the optional reader above takes
// the same string for a malformed colour.
TEST(Colours, TaggedFormAlone) {
    auto a = sj::text_color_from_value(jsonkit::Value("Auto"));
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->is_auto);
    auto rgb = sj::text_color_from_value(jsonkit::Value("Rgb"));
    ASSERT_FALSE(rgb);
    EXPECT_EQ(rgb.error().message, "invalid type: unit variant, expected newtype variant");
}

TEST(Colours, WrittenFormsReadBack) {
    for (const TextColor& c : {TextColor::automatic(), TextColor::of(Rgb{255, 0, 7})}) {
        const jsonkit::Value v = sj::text_color_to_value(c);
        auto back = sj::opt_text_color_from_value(v);
        ASSERT_TRUE(back);
        // The first `*` opens the read result, the second the optional inside it.
        EXPECT_EQ(**back, c);
        auto text = sj::to_pretty_text(c);
        ASSERT_TRUE(text);
        auto again = sj::from_text<TextColor>(*text);
        ASSERT_TRUE(again) << *text;
        EXPECT_EQ(*again, c);
    }
    EXPECT_EQ(*sj::to_pretty_text(TextColor::of(Rgb{255, 0, 7})),
              "{\n  \"Rgb\": [\n    255,\n    0,\n    7\n  ]\n}");
    EXPECT_EQ(jsonkit::to_string(sj::text_color_to_value(TextColor::of(Rgb{1, 2, 3}))),
              R"({"Rgb":[1,2,3]})");
}

TEST(Colours, TextErrorsCarryThePosition) {
    jsonkit::Reader r("[\n  \"12345\"]");
    bool first = true;
    // The reader must be moved into the array and onto its first element before `read_rgb` can
    // take over.
    ASSERT_TRUE(jsonkit::begin_seq(r, "a sequence"));
    ASSERT_EQ(jsonkit::seq_has_next(r, first), jsonkit::Next::Item);
    auto c = sj::read_rgb(r);
    ASSERT_FALSE(c);
    EXPECT_EQ(c.error().text(),
              "invalid value: string \"12345\", expected `[r, g, b]`, `RRGGBB` or `#RRGGBB` at "
              "line 2 column 9");
}
