// Character property values and borders: the three readers agree, and what
// the writers write reads back.
#include "scribola_engine/json/props.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "jsonkit/write.hpp"
#include "scribola_engine/json/pretty.hpp"
#include "three_readers.hpp"

namespace sj = scribola_engine::json;
namespace props = scribola_doc::props;
using props::Border;
using props::Borders;
using props::BorderStyle;
using props::EastAsianLayout;
using props::Highlight;
using props::Ligatures;
using props::Underline;

TEST(CharValues, EnumerationNames) {
    // A name may stand alone or as the single key of an object whose value is null. Names are
    // matched by exact case. Where a row has two messages, the second is the one for the value
    // tree, which sees a whole map where the text reader is still looking for a key.
    const three::Case<Underline> underline[] = {
        {"\"single\"", Underline::Single},
        {"{\"single\": null}", Underline::Single},
        {"\"doubleWave\"", Underline::DoubleWave},
        {"{\"single\": true}", {}, "invalid type: boolean `true`, expected unit"},
        {"\"Single\"", {},
         "unknown variant `Single`, expected one of `none`, `single`, `words`, `double`, "
         "`thick`, `dotted`, `dash`, `dotDash`, `dotDotDash`, `wave`, `doubleWave`"},
        {"{}", {}, "expected value", "invalid value: map, expected map with a single key"},
        {"{\"single\": null, \"double\": null}", {}, "expected value",
         "invalid value: map, expected map with a single key"},
        {"10", {}, "invalid type: integer `10`, expected string or map"},
        {"null", {}, "invalid type: unit value, expected string or map"},
        {"[]", {}, "invalid type: sequence, expected string or map"},
        {"true", {}, "invalid type: boolean `true`, expected string or map"},
        // The value under the name is null in every reader.
        {"{\"none\": {}}", {}, "invalid type: map, expected unit"},
    };
    three::check_all(underline);
    // Text only: what follows the brace must be a key.
    const std::pair<const char*, const char*> underline_text[] = {
        {"{1: null}", "key must be a string"},
        {"{", "EOF while parsing an object"},
        {"{ ", "EOF while parsing an object"},
    };
    for (const auto& [json, error] : underline_text)
        EXPECT_EQ(sj::from_text<Underline>(json).error().message, error) << json;
    // `darkGreen` looks plausible beside `darkBlue` and `darkRed` but is not in the list, so it
    // must fail and not fall back to `green`.
    const three::Case<Highlight> highlight[] = {
        {"\"green\"", Highlight::Green},
        {"\"brightGreen\"", Highlight::BrightGreen},
        {"\"darkGreen\"", {},
         "unknown variant `darkGreen`, expected one of `none`, `yellow`, `brightGreen`, "
         "`turquoise`, `pink`, `blue`, `red`, `darkBlue`, `teal`, `green`, `violet`, "
         "`darkRed`, `darkYellow`, `gray50`, `gray25`, `black`, `white`"},
        {"{\"none\": {}}", {}, "invalid type: map, expected unit"},
    };
    three::check_all(highlight);
}

TEST(CharValues, LigaturesAndEastAsianLayout) {
    // Fields come by key or by position. Missing ones stay false, so [true, false, true] leaves
    // the fourth unset, and an unknown key is passed over with its whole nested value. A null is
    // not taken as false. The row with a repeated key is limited to the text and buffer readers.
    const three::Case<Ligatures> ligatures[] = {
        {"{}", Ligatures{}},
        {"{\"standard\": true, \"x\": [1, {\"y\": 2}]}", Ligatures{true, false, false, false}},
        {"[true, false, true]", Ligatures{true, false, true, false}},
        {"{\"standard\": null}", {}, "invalid type: unit value, expected a boolean"},
        {"[true, true, true, true, true]", {}, "trailing characters",
         "invalid length 5, expected fewer elements in array"},
        {"{\"contextual\": true, \"contextual\": false}", {}, "duplicate field `contextual`",
         nullptr, three::TextAndBuffer},
        {"7", {}, "invalid type: integer `7`, expected struct Ligatures"},
    };
    for (const auto& c : ligatures) {
        // Buffered nodes name the over-long array by its field count.
        if (std::string_view(c.json).starts_with("[true, true")) {
            // This input has three different messages but a case holds only two. The shared check
            // therefore covers text and buffered nodes, with the buffer's wording in the second
            // place.
            three::check(three::Case<Ligatures>{c.json, {}, c.error,
                                                "invalid length 5, expected 4 elements in sequence",
                                                three::TextAndBuffer});
            // The value reader is called directly with the row's own tree message, and `continue`
            // then keeps the row away from the general check below.
            jsonkit::Value v = *jsonkit::parse(c.json);
            EXPECT_EQ(sj::from_value<Ligatures>(v).error().message, c.tree_error);
            continue;
        }
        three::check(c);
    }
    // The expected layouts are set field by field, so whatever a row does not mention must come
    // back equal to the default.
    EastAsianLayout square;
    square.combine = true;
    square.combine_brackets = props::CombineBrackets::Square;
    EastAsianLayout minus5;
    minus5.id = -5;
    EastAsianLayout top;
    top.id = 2147483647;
    // 2147483647 is 2^31 - 1, the largest i32, and the next integer is refused. A null leaves a
    // field unset, as `vert` shows by key and the first array element by position. The bracket
    // kind may be a bare name or a one-key object, as with the enumerations above.
    const three::Case<EastAsianLayout> layouts[] = {
        {"{\"combine\": true, \"combineBrackets\": \"square\"}", square},
        {"{\"combine\": true, \"combineBrackets\": {\"square\": null}, \"foo\": 1}", square},
        {"{\"id\": -5}", minus5},
        {"{\"id\": 2147483647, \"vert\": null}", top},
        {"[null, true, \"square\"]", square},
        {"{\"id\": 2147483648}", {}, "invalid value: integer `2147483648`, expected i32"},
        {"{\"id\": 1.5}", {}, "invalid type: floating point `1.5`, expected i32"},
    };
    three::check_all(layouts);
}

TEST(Borders, InEveryReader) {
    // These two match rows that leave fields out or give all four. ["single", 0.5] fills style and
    // width by position, and colour and space keep their defaults: none and 0.
    Border single_half{BorderStyle::Single, 0.5f, std::nullopt, 0};
    Border thick{BorderStyle::Thick, 1, props::Rgb{255, 0, 0}, 2};
    // `null` means no border at all, while `{}` is a border with every field at its default;
    // mixing them up would lose the difference between the two. A null colour is allowed and means
    // none, but a null width is an error.
    const three::Case<std::optional<Border>> border[] = {
        {"null", std::optional<Border>{}},
        {"{}", std::optional<Border>{Border{}}},
        {"[\"single\", 0.5]", std::optional<Border>{single_half}},
        {"{\"style\": {\"thick\": null}, \"width\": 1, \"color\": \"FF0000\", \"space\": 2}",
         std::optional<Border>{thick}},
        {"{\"color\": null}", std::optional<Border>{Border{}}},
        {"[\"single\", 0.5, null, 0, 1]", {}, "trailing characters",
         "invalid length 5, expected fewer elements in array", three::All},
        {"{\"style\": \"dotDotDash\"}", {},
         "unknown variant `dotDotDash`, expected one of `none`, `single`, `double`, `dotted`, "
         "`dashed`, `thick`, `triple`, `dotDash`, `wave`"},
        {"{\"style\": \"Single\"}", {},
         "unknown variant `Single`, expected one of `none`, `single`, `double`, `dotted`, "
         "`dashed`, `thick`, `triple`, `dotDash`, `wave`"},
        {"{\"width\": null}", {}, "invalid type: unit value, expected f32"},
        {"{\"style\": 5}", {}, "invalid type: integer `5`, expected string or map"},
        {"{\"style\": \"single\", \"style\": \"double\"}", {}, "duplicate field `style`", nullptr,
         three::TextAndBuffer},
        {"{\"color\": [1, 2]}", {},
         "invalid length 2, expected `[r, g, b]`, `RRGGBB` or `#RRGGBB`"},
        {"\"single\"", {}, "invalid type: string \"single\", expected struct Border"},
    };
    // The over-long array is compared with the text and value readers directly, each against its
    // own message; the other rows go through the shared check.
    for (const auto& c : border) {
        if (std::string_view(c.json).starts_with("[\"single\", 0.5, null")) {
            EXPECT_EQ(sj::from_text<std::optional<Border>>(c.json).error().message, c.error);
            EXPECT_EQ(sj::from_value<std::optional<Border>>(*jsonkit::parse(c.json)).error().message,
                      c.tree_error);
            continue;
        }
        three::check(c);
    }
    // The third array element lands in `bottom`, because positions follow the field order top,
    // left, bottom, right, between, inside_v.
    Borders bottom_only;
    bottom_only.bottom = Border{BorderStyle::Single, 0, std::nullopt, 0};
    // The key is `inside_v`. The spelling `insideV` counts as unknown and is passed over, so the
    // first row gives empty borders even though it holds a valid border.
    const three::Case<Borders> borders[] = {
        {"{\"top\": null, \"insideV\": {\"style\": \"single\"}}", Borders{}},
        {"[null, null, {\"style\": \"single\"}]", bottom_only},
        {"{\"inside_v\": {}, \"inside_v\": {}}", {}, "duplicate field `inside_v`", nullptr,
         three::TextAndBuffer},
    };
    three::check_all(borders);
}

namespace {

// The sample mixes set and unset edges, a colour and no colour, and floats that are exact in
// binary (0.75, 1.5) with one that is not (1e-7f), so each of these forms appears in the written
// text.
Borders sample_borders() {
    Borders b;
    b.top = Border{BorderStyle::Double, 0.75f, props::Rgb{0, 0x80, 0xFF}, 1.5f};
    b.inside_v = Border{BorderStyle::Wave, 1e-7f, std::nullopt, 0};
    return b;
}

} // namespace

TEST(Borders, WrittenTextIsCanonicalAndReadsBack) {
    const Borders b = sample_borders();
    auto text = sj::to_pretty_text(b);
    ASSERT_TRUE(text);
    // Unset edges and colours are written as null instead of being left out, a colour becomes
    // three numbers (0x80 gives 128), and a whole float keeps its fraction, as in 0.0. Any change
    // to order, indentation or number form breaks this comparison.
    const char* canonical = R"({
  "top": {
    "style": "double",
    "width": 0.75,
    "color": [
      0,
      128,
      255
    ],
    "space": 1.5
  },
  "left": null,
  "bottom": null,
  "right": null,
  "between": null,
  "inside_v": {
    "style": "wave",
    "width": 1e-7,
    "color": null,
    "space": 0.0
  }
})";
    EXPECT_EQ(*text, canonical);
    // model -> text -> model, model -> value -> model, canonical text -> model -> text.
    auto back = sj::from_text<Borders>(*text);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, b);
    auto via_value = sj::from_value<Borders>(sj::to_value(b));
    ASSERT_TRUE(via_value);
    EXPECT_EQ(*via_value, b);
    // Writing the re-read model must give the same text byte for byte, which also guards details
    // that model equality would not show.
    EXPECT_EQ(*sj::to_pretty_text(*back), canonical);
    // The value form lists the same keys in the same order as the text, and
    // holds the exact widening of each float.
    const jsonkit::Value v = sj::to_value(b);
    const jsonkit::Value parsed = *jsonkit::parse(canonical);
    // Keys are gathered into vectors because their order matters here, and vectors compare element
    // by element in sequence. Only the outer object's keys are compared.
    std::vector<std::string> keys, text_keys;
    for (const auto& [k, _] : v.get_object())
        keys.push_back(k);
    for (const auto& [k, _] : parsed.get_object())
        text_keys.push_back(k);
    EXPECT_EQ(keys, text_keys);
    // 1e-7f widened to double is about 1.00000001169e-7, not the double 1e-7, so a comparison with
    // the plain literal would fail. The text form shows the short 1e-7 instead.
    EXPECT_EQ(v.get("inside_v")->get("width")->get_number().f64(), static_cast<double>(1e-7f));
}

TEST(Borders, NumbersThatCannotBeReadBackAreNotWritten) {
    // JSON has no infinity. The text writer refuses the whole write and names the field, so a
    // document is not saved with a width that could not be read back: a null width is an error in
    // the Border reader.
    Border b{BorderStyle::Single, INFINITY, std::nullopt, 0};
    auto text = sj::to_pretty_text(b);
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error(), "cannot write `width`: the number is not finite");
    // The value form (command results) writes null, as it always has.
    EXPECT_TRUE(sj::border_to_value(b).get("width")->is_null());
    sj::PrettyWriter w;
    ASSERT_TRUE(w.begin_object());
    // An absent border is not a failure: the key is still written, with null. The call needs an
    // open object around it, hence begin_object before and end_object after.
    ASSERT_TRUE(sj::write_border(w, "border", std::nullopt));
    ASSERT_TRUE(w.end_object());
    EXPECT_EQ(w.output(), "{\n  \"border\": null\n}");
}

TEST(CharValues, WritersOfLayoutAndLigatures) {
    // Layout fields that are unset are left out, so an empty layout is `{}`.
    EastAsianLayout none;
    EXPECT_EQ(*sj::to_pretty_text(none), "{}");
    EastAsianLayout l;
    l.id = -3;
    // False is a set value and differs from unset, so it must be written; dropping it would make
    // the read-back below unequal.
    l.vert = false;
    EXPECT_EQ(*sj::to_pretty_text(l), "{\n  \"id\": -3,\n  \"vert\": false\n}");
    EXPECT_EQ(*sj::from_text<EastAsianLayout>(*sj::to_pretty_text(l)), l);
    // Ligatures behave differently from the layout: all four flags are written even when every one
    // is false.
    EXPECT_EQ(jsonkit::to_string(sj::to_value(Ligatures{})),
              R"({"standard":false,"contextual":false,"historical":false,"discretional":false})");
    EXPECT_EQ(jsonkit::to_string(sj::to_value(Underline::DotDotDash)), "\"dotDotDash\"");
}
