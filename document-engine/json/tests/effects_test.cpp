// Text effects: defaults of absent keys, null where it is taken, the three
// readers agreeing, and the written form.
#include "scribola_engine/json/effects.hpp"

#include <gtest/gtest.h>

#include "jsonkit/write.hpp"
#include "three_readers.hpp"

namespace sj = scribola_engine::json;
namespace wordart = scribola_doc::wordart;
using scribola_doc::props::Rgb;

// Each case pairs a JSON text with either the value it must give or the exact message it must fail
// with. An absent key and a null are different inputs here: an outline without `color` reads as
// black, one with `"color": null` reads as having no colour, while a null glow colour is refused.
TEST(TextEffects, InEveryReader) {
    using Opt = std::optional<wordart::TextEffects>;
    // Starts from default effects, so a case states just the member it is about and the others are
    // expected to stay unset. The result is wrapped in `Opt` because the table also holds `null`,
    // which reads as no effects at all.
    auto with = [](auto set) {
        wordart::TextEffects e;
        set(e);
        return Opt{e};
    };
    const three::Case<Opt> cases[] = {
        {"null", Opt{}},
        {"{}", Opt{wordart::TextEffects{}}},
        {"{\"glow\": {}}", with([](auto& e) { e.glow = wordart::Glow{{21, 96, 130}, 5, 60}; })},
        {"{\"shadow\": {}}",
         with([](auto& e) { e.shadow = wordart::Shadow{{0, 0, 0}, 60, 4, 3, 45, false}; })},
        {"{\"reflection\": {}}",
         with([](auto& e) { e.reflection = wordart::Reflection{50, 50, 0, 0.5f}; })},
        {"{\"outline\": {}}",
         with([](auto& e) { e.outline = wordart::TextOutline{Rgb{0, 0, 0}, 0.75f, 0}; })},
        {"{\"outline\": {\"color\": null}}",
         with([](auto& e) { e.outline = wordart::TextOutline{std::nullopt, 0.75f, 0}; })},
        {"[null, null, {}]", with([](auto& e) { e.shadow = wordart::Shadow{}; })},
        {"{\"fill\": null, \"glow\": null}", Opt{wordart::TextEffects{}}},
        {"{\"glow\": {\"color\": null}}", {},
         "invalid type: unit value, expected `[r, g, b]`, `RRGGBB` or `#RRGGBB`"},
        {"{\"shadow\": {\"rotWithShape\": 1}}", {},
         "invalid type: integer `1`, expected a boolean"},
        {"{\"fill\": {}}", {}, "missing field `type`"},
        {"[null, null, null, null, null, null]", {}, "trailing characters",
         "invalid length 6, expected fewer elements in array", three::All},
    };
    for (const auto& c : cases) {
        // Six elements are one more than the five members, and each reader words that differently:
        // the text reader meets unread characters, the tree reader counts 6, the buffer reader
        // names the 5 it wants. One expected message cannot cover that, so this case is checked by
        // hand and skips the shared check. The match is on the case's text, so change both
        // together.
        if (std::string_view(c.json).starts_with("[null, null, null, null, null, null]")) {
            EXPECT_EQ(sj::from_text<Opt>(c.json).error().message, c.error);
            EXPECT_EQ(sj::text_effects_from_value(*jsonkit::parse(c.json)).error().message,
                      c.tree_error);
            EXPECT_EQ(sj::text_effects_from_buffer(*jsonkit::parse(c.json)).error().message,
                      "invalid length 6, expected 5 elements in sequence");
            continue;
        }
        three::check(c);
    }
}

TEST(TextEffects, WrittenFormReadsBack) {
    wordart::TextEffects e;
    e.fill = wordart::TextFill{wordart::GradientTextFill{{{0, Rgb{1, 2, 3}, 0}}, 90}};
    // An outline without a colour has to be written as `"color":null`. If the key were left out,
    // reading it back would give black and the comparison below would fail.
    e.outline = wordart::TextOutline{std::nullopt, 1, 10};
    e.reflection = wordart::Reflection{};
    // Shadow and glow are unset and leave no key, while each member of a set effect is written
    // even at its default, as the reflection shows.
    EXPECT_EQ(jsonkit::to_string(sj::to_value(e)),
              R"({"fill":{"type":"gradient","stops":[{"pos":0.0,"color":[1,2,3],)"
              R"("transparency":0.0}],"angle":90.0},"outline":{"color":null,"width":1.0,)"
              R"("transparency":10.0},"reflection":{"transparency":50.0,"size":50.0,)"
              R"("distance":0.0,"blur":0.5}})");
    auto text = sj::to_pretty_text(e);
    ASSERT_TRUE(text);
    auto back = sj::from_text<wordart::TextEffects>(*text);
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_EQ(*back, e);
    EXPECT_EQ(*sj::text_effects_from_buffer(sj::to_value(e)), e);
    EXPECT_EQ(*sj::to_pretty_text(wordart::TextEffects{}), "{}");
}
