// Fills and the fill of letters: the three readers agree; written text is
// canonical and reads back.
#include "scribola_engine/json/fills.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "jsonkit/record.hpp"
#include "jsonkit/write.hpp"
#include "scribola_engine/json/pretty.hpp"
#include "three_readers.hpp"

namespace sj = scribola_engine::json;
namespace fill = scribola_doc::fill;
namespace wordart = scribola_doc::wordart;
using scribola_doc::props::Rgb;

namespace {

// The transparency defaults to 0, the value a reader has to give when the text names a colour
// alone. A bare "#FF0000" therefore has to equal solid(Rgb{255, 0, 0}).
fill::Fill solid(Rgb c, float t = 0) {
    fill::Fill f;
    f.kind = fill::SolidFill{c, t};
    return f;
}

// The gradient is moved into a shared pointer to const, so a finished Fill cannot have its stops
// edited through it. Change the Gradient first and wrap it afterwards, as the writing tests do.
// Fills that were read hold a gradient of their own, so the equality checks below rely on contents
// being compared, not pointers.
fill::Fill gradient(fill::Gradient g) {
    fill::Fill f;
    f.kind = std::make_shared<const fill::Gradient>(std::move(g));
    return f;
}

// Returned by value, so a test may alter its copy without touching the others. Tile, flip and
// rot_with_shape stay at their defaults, which the JSON case without those members depends on.
fill::Gradient two_stop_path() {
    fill::Gradient g;
    g.stops = {{0, Rgb{255, 0, 0}, 0}, {100, Rgb{0, 0, 255}, 50}};
    g.kind.kind = fill::PathGradient{fill::PathShape::Rect, {50, 50, 50, 50}};
    return g;
}

// Each form is tried in turn and its own error dropped, so one message has to serve for failures
// as different as a missing colour and an unknown type.
constexpr const char* kNoMatch = "data did not match any variant of untagged enum AnyForm";

} // namespace

TEST(Fills, ReadersTryAColourFirstThenTheTaggedForms) {
    fill::Gradient linear;
    linear.stops = {{0, Rgb{1, 2, 3}, 0}};
    linear.kind.kind = fill::LinearGradient{90, true};
    linear.tile = fill::Insets{0, 0, 10, 10};
    linear.flip = fill::TileFlip::Xy;
    // Both a colour and a tagged fill may be a list, so the contents decide: [1, 2, 3] is a
    // colour, while ["solid", [9, 9, 9]] fails as a colour and is then read by its tag. [1, 2] is
    // too short for the first and has no tag for the second. In an object the tag may stand last,
    // as in the row with transparency first.
    const three::Case<fill::Fill> cases[] = {
        {"\"#FF0000\"", solid(Rgb{255, 0, 0})},
        {"[1, 2, 3]", solid(Rgb{1, 2, 3})},
        {"{\"transparency\": 25, \"color\": \"0000FF\", \"type\": \"solid\"}",
         solid(Rgb{0, 0, 255}, 25)},
        {"[\"solid\", [9, 9, 9]]", solid(Rgb{9, 9, 9})},
        {R"({"type": "gradient", "stops": [{"pos": 0, "color": [255, 0, 0]},
              {"pos": 100, "color": [0, 0, 255], "transparency": 50}],
             "kind": {"type": "path", "shape": "rect", "focus": [50, 50, 50, 50]}})",
         gradient(two_stop_path())},
        {R"({"type": "gradient", "stops": [{"pos": 0, "color": "010203"}],
             "kind": {"angle": 90, "scaled": true, "type": "linear"},
             "tile": [0, 0, 10, 10], "flip": "xy", "rotWithShape": false})",
         gradient(linear)},
        // The errors of the single attempts are not reported.
        {"{\"type\": \"solid\"}", {}, kNoMatch},
        {"{\"type\": \"pattern\"}", {}, kNoMatch},
        {"{\"type\": \"gradient\", \"stops\": []}", {}, kNoMatch},
        {"[1, 2]", {}, kNoMatch},
        {"null", {}, kNoMatch},
    };
    three::check_all(cases);
}

// The gradient's parts keep their own messages when read on their own.
TEST(Fills, GradientPartsNameTheirErrors) {
    fill::GradientKind path;
    // Four different numbers, so that two swapped sides of the focus would show up as a mismatch.
    path.kind = fill::PathGradient{fill::PathShape::Circle, {1, 2, 3, 4}};
    // With {"type": "path"} both shape and focus are absent, and the message names shape, so the
    // order in which missing members are checked is part of what is tested.
    const three::Case<fill::GradientKind> kinds[] = {
        {R"({"type": "path", "shape": "circle", "focus": [1, 2, 3, 4]})", path},
        {R"({"type": "linear"})", {}, "missing field `angle`"},
        {R"({"angle": 90})", {}, "missing field `type`"},
        {R"({"type": "path"})", {}, "missing field `shape`"},
        {R"({"type": "path", "focus": [1, 2, 3], "shape": "circle"})", {},
         "invalid length 3, expected an array of length 4"},
        {R"({"type": "radial"})", {}, "unknown variant `radial`, expected `linear` or `path`"},
    };
    three::check_all(kinds);
    // A list may leave out the transparency, which becomes 0, but not the colour: [50] stops at
    // length 1. The message still speaks of 3 elements, the full count. A number in quotes is not
    // converted.
    const three::Case<wordart::GradStop> stops[] = {
        {"[100, [0, 0, 255]]", wordart::GradStop{100, Rgb{0, 0, 255}, 0}},
        {"[50]", {}, "invalid length 1, expected struct GradStop with 3 elements"},
        {"[]", {}, "invalid length 0, expected struct GradStop with 3 elements"},
        {R"({"pos": "50", "color": "000000"})", {}, "invalid type: string \"50\", expected f32"},
        {"1", {}, "invalid type: integer `1`, expected struct GradStop"},
    };
    three::check_all(stops);
}

TEST(Fills, TextFillInEveryReader) {
    using Opt = std::optional<wordart::TextFill>;
    auto of = [](auto v) {
        wordart::TextFill f;
        f.kind = v;
        return Opt{f};
    };
    // Opt{} wants a successful read that gives no fill, whereas a bare {} beside a message wants a
    // failure. Unlike a whole fill, this type goes straight by its tag, so each failure keeps its
    // own message. A member that the chosen variant lacks is skipped unchecked, as with "color": 5
    // under none. The duplicate tag is asked of the text and buffer readers alone.
    const three::Case<Opt> cases[] = {
        {"null", Opt{}},
        {"{\"type\": \"none\"}", of(wordart::NoTextFill{})},
        {"{\"type\": \"none\", \"color\": 5}", of(wordart::NoTextFill{})},
        {"{\"color\": [1, 2, 3], \"type\": \"solid\"}", of(wordart::SolidTextFill{Rgb{1, 2, 3}, 0})},
        {"{\"type\": \"gradient\", \"stops\": []}", of(wordart::GradientTextFill{{}, 0})},
        {"{}", {}, "missing field `type`"},
        {"{\"type\": \"solid\"}", {}, "missing field `color`"},
        {"{\"type\": \"gradient\"}", {}, "missing field `stops`"},
        {"{\"type\": \"pattern\"}", {},
         "unknown variant `pattern`, expected one of `none`, `solid`, `gradient`"},
        {"{\"type\": \"none\", \"type\": \"solid\"}", {}, "duplicate field `type`", nullptr,
         three::TextAndBuffer},
    };
    three::check_all(cases);
}

// A letter fill read from the text with its tag first takes what the node
// would give it, and a failure keeps the node's text and position, inside a
// list as alone.
TEST(Fills, TextFillFromTheTextAsFromItsNode) {
    struct Row {
        const char* json;
        const char* error; // "" when it reads
        std::size_t line, column;
    };
    // Positions differ with the moment a fault is noticed. A bad or repeated colour is reported
    // after the whole object: column 35 and column 42 are both the "]" behind its closing brace. A
    // second "type" is reported at once, at the closing quote of that key, column 24. An empty
    // error also marks the malformed rows, such as the last one without its "]"; the loop tells
    // them apart by parsing.
    const Row rows[] = {
        {R"([{"type": "solid", "color": [1, 2, 3], "transparency": 0.5}, null])", "", 0, 0},
        {R"([{"type": "gradient", "stops": [{"pos": 0.5, "color": [9, 9, 9]}], "angle": 45}])", "",
         0, 0},
        {R"([{"type": "solid", "extra": {"a": [1]}, "color": [1, 2, 3]}])", "", 0, 0},
        {R"([{"type": "solid", "color": "red"}])", "invalid value: string \"red\", expected `[r, g, b]`, `RRGGBB` or `#RRGGBB`", 1, 35},
        {R"([{"type": "solid",
  "color": [1, 2, 3], "color": [1, 2, 3]}])",
         "duplicate field `color`", 2, 42},
        {R"([{"type": "none", "type": "solid"}])", "duplicate field `type`", 1, 24},
        {R"([{"type": "gradient", "angle": 1e999}])", "", 0, 0},
        {R"([{"type": "solid", "color": [1, 2, 3]})", "", 0, 0},
    };
    for (const Row& row : rows) {
        // An ASSERT that fails leaves the whole test, so later rows do not run; the trace shows
        // which row stopped it.
        SCOPED_TRACE(row.json);
        auto text = jsonkit::from_text<std::vector<std::optional<wordart::TextFill>>>(row.json);
        jsonkit::Reader nr(row.json);
        jsonkit::Value node;
        const bool parsed = jsonkit::read_value(nr, node, true);
        if (*row.error) {
            ASSERT_FALSE(text);
            EXPECT_EQ(text.error().message, row.error);
            EXPECT_EQ(text.error().line, row.line);
            EXPECT_EQ(text.error().column, row.column);
            continue;
        }
        if (!parsed) {
            // Malformed text fails the same way on both roads.
            ASSERT_FALSE(text);
            EXPECT_EQ(text.error().text(), nr.error().text());
            continue;
        }
        // Reached only by rows that parse and expect no error, so both roads must succeed before
        // their lists are compared. The null in the first row must come out as an empty entry
        // after the fill.
        ASSERT_TRUE(text) << text.error().text();
        auto from_node =
            jsonkit::from_content<std::vector<std::optional<wordart::TextFill>>>(node);
        ASSERT_TRUE(from_node) << from_node.error().text();
        EXPECT_TRUE(*text == *from_node);
    }
}

TEST(Fills, WrittenTextIsCanonicalAndReadsBack) {
    fill::Gradient g = two_stop_path();
    g.rot_with_shape = true;
    const fill::Fill f = gradient(g);
    sj::PrettyWriter w;
    ASSERT_TRUE(sj::write_fill(w, f));
    // Colours are written as number lists even when they were read from hex, floats keep a
    // fraction part, and the unset tile and flip leave no member behind.
    const char* canonical = R"({
  "type": "gradient",
  "stops": [
    {
      "pos": 0.0,
      "color": [
        255,
        0,
        0
      ],
      "transparency": 0.0
    },
    {
      "pos": 100.0,
      "color": [
        0,
        0,
        255
      ],
      "transparency": 50.0
    }
  ],
  "kind": {
    "type": "path",
    "shape": "rect",
    "focus": [
      50.0,
      50.0,
      50.0,
      50.0
    ]
  },
  "rotWithShape": true
})";
    EXPECT_EQ(w.output(), canonical);
    auto back = sj::from_text<fill::Fill>(w.output());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, f);
    auto via_value = sj::fill_from_buffer(sj::fill_to_value(f));
    ASSERT_TRUE(via_value);
    EXPECT_EQ(*via_value, f);
    // Writing what was read has to give the same text again, so canonical text is a fixed point.
    EXPECT_EQ(*sj::to_pretty_text(*back), canonical);
    EXPECT_EQ(jsonkit::to_string(sj::fill_to_value(solid(Rgb{1, 2, 3}, 10))),
              R"({"type":"solid","color":[1,2,3],"transparency":10.0})");
    // A default TextFill holds the none variant and is written as an object; null is kept for the
    // absence of a fill.
    wordart::TextFill hollow;
    EXPECT_EQ(*sj::to_pretty_text(hollow), "{\n  \"type\": \"none\"\n}");
}

TEST(Fills, AFillThatCannotReadBackIsNotWritten) {
    fill::Gradient g = two_stop_path();
    // One bad stop makes the whole write fail. The message names the member but not which stop it
    // belongs to.
    g.stops[1].pos = NAN;
    auto text = sj::to_pretty_text(gradient(g));
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error(), "cannot write `pos`: the number is not finite");
}
