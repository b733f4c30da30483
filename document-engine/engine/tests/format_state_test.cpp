// The formatting state of the selection that the ribbon shows: common values
// or null, switches on only when on everywhere, and the paragraph style.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "jsonkit/write.hpp"
#include "scribola_engine/format.hpp"
#include "scribola_engine/session.hpp"
#include "support.hpp"

namespace {

using scribola_doc::Document;
using scribola_doc::Paragraph;
using scribola_doc::Pos;
using scribola_doc::props::CharProps;
using scribola_doc::props::Rgb;
using scribola_doc::props::TextColor;
using scribola_engine::session::Selection;
using scribola_engine::session::Session;

// Gives the value as JSON text, so a string compares with its quotes, as in "\"Normal\"". A
// missing key gives "(absent)", which keeps it apart from a key that is present with the value
// null.
std::string key(const jsonkit::Value& state, std::string_view k) {
    const jsonkit::Value* v = state.get(k);
    return v ? jsonkit::to_string(*v) : std::string("(absent)");
}

jsonkit::Value state_of(Session& s) {
    return support::run_ok(s, "format.state", support::NONE);
}

// "first second": the two words as two runs with the given properties.
Document two_runs(const CharProps& first, const CharProps& second) {
    Document d = Document::from_text("first second");
    // Run lengths count bytes of the paragraph's text and must add up to it: "first " with its
    // space is 6 and "second" is 6, together the 12 of the whole text.
    support::body_para(d, 0).runs = {{6, first}, {6, second}};
    return d;
}

} // namespace

TEST(FormatState, APlainCaretInANewDocument) {
    Session s(Document::from_text("plain text"));
    s.selection = Selection::caret(Pos::body(0, 2));
    const auto state = state_of(s);
    std::vector<std::string> keys;
    for (const auto& [k, v] : *state.as_object())
        keys.push_back(k);
    // Compares the names in the order the object holds them, so a key that is added, dropped or
    // moved fails here, not only a changed value.
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "font",        "fontEastAsia",   "size",      "bold",   "italic",
                        "underline",   "underlineColor", "strike",    "border", "subscript",
                        "superscript", "smallCaps",      "caps",      "hidden", "spacing",
                        "kern",        "color",          "highlight", "style",  "styleName",
                        "lang",        "noProof"}));
    // The expected font is taken from the resolved run instead of a literal, so the check holds
    // whatever font a new document starts with.
    const auto resolved = scribola_engine::cmd::format::resolved_runs(s);
    EXPECT_EQ(key(state, "font"), "\"" + resolved[0].font + "\"");
    EXPECT_EQ(key(state, "bold"), "false");
    // An unset highlight is null, the same answer a mixed one gives, whereas an unset colour has
    // the value "auto" of its own.
    EXPECT_EQ(key(state, "highlight"), "null");
    EXPECT_EQ(key(state, "color"), "\"auto\"");
    EXPECT_EQ(key(state, "underlineColor"), "\"auto\"");
    EXPECT_EQ(key(state, "style"), "\"Normal\"");
    EXPECT_EQ(key(state, "styleName"), "\"Normal\"");
}

TEST(FormatState, MixedRunsGiveNullOrFalse) {
    CharProps bold_big, plain_small, yellow, green;
    bold_big.bold = true;
    bold_big.size = 20;
    plain_small.size = 10.5f;
    yellow.highlight = scribola_doc::props::Highlight::Yellow;
    green.color = TextColor::of(Rgb{0x00, 0xFF, 0x7F});
    // Shares its colour with `green` and its highlight with `yellow`. Beside `green` it therefore
    // gives a common colour and a mixed highlight in one row.
    CharProps yellow_green = yellow;
    yellow_green.color = green.color;
    struct Case {
        const char* what;
        CharProps a, b;
        std::vector<std::pair<const char*, const char*>> expect;
    };
    // Each row lists only the keys it is about. Size is a float and keeps its decimal in the text,
    // so 20 reads "20.0"; bold next to plain gives false, while 20 next to 10.5 has no common
    // value and gives null.
    const Case cases[] = {
        {"bold beside plain", bold_big, plain_small, {{"bold", "false"}, {"size", "null"}}},
        {"both bold", bold_big, bold_big, {{"bold", "true"}, {"size", "20.0"}}},
        {"one size widened", plain_small, plain_small, {{"size", "10.5"}}},
        {"one highlighted", yellow, {}, {{"highlight", "null"}}},
        {"both highlighted", yellow, yellow, {{"highlight", "\"FFFF00\""}}},
        {"explicit colour", green, yellow_green, {{"color", "\"00FF7F\""}, {"highlight", "null"}}},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        Session s(two_runs(c.a, c.b));
        s.selection = Selection{Pos::body(0, 0), Pos::body(0, 12)};
        const auto state = state_of(s);
        // No row sets a font, so both runs resolve to the same one and it must not turn null,
        // however much the other properties differ.
        EXPECT_NE(key(state, "font"), "null") << c.what;
        for (const auto& [k, v] : c.expect)
            EXPECT_EQ(key(state, k), v) << c.what << ": " << k;
    }
}

TEST(FormatState, StyleComesFromTheFocusParagraph) {
    Document d = Document::from_text("styled\nunknown");
    support::body_para(d, 0).props.style = "Heading1";
    // The document has no style with this id. The state then repeats the id as the name, whereas
    // "Heading1" is looked up and gives "Heading 1".
    support::body_para(d, 1).props.style = "NoSuchStyle";
    scribola_doc::Table t = scribola_doc::Table::new_(1, 1, 100);
    d.body.insert(2, scribola_doc::table_block(std::move(t)));
    Session s(std::move(d));
    struct Case {
        Pos focus;
        const char* style;
        const char* name;
    };
    // The last row's path goes down through block 2, the table, to the first paragraph in its only
    // cell. That paragraph has no style set, so it reports "Normal".
    const Case cases[] = {
        {Pos::body(0, 1), "\"Heading1\"", "\"Heading 1\""},
        {Pos::body(1, 1), "\"NoSuchStyle\"", "\"NoSuchStyle\""},
        {Pos{{}, {2, 0, 0, 0}, 0}, "\"Normal\"", "\"Normal\""},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        s.selection = Selection::caret(c.focus);
        const auto state = state_of(s);
        EXPECT_EQ(key(state, "style"), c.style) << c.style;
        EXPECT_EQ(key(state, "styleName"), c.name) << c.style;
    }
}

TEST(FormatState, ASelectedTextBoxReportsItsOwnText) {
    Document d = Document::from_text("body text");
    Paragraph first = Paragraph::with_text("in the box", {});
    first.props.style = "Quote";
    CharProps italic;
    italic.italic = true;
    first.runs = {{10, italic}};
    // The box's text is a story of its own. It has to be added first, because the shape refers to
    // it by the number returned here.
    const std::uint32_t box = d.add_part(
        scribola_doc::PartKind::TextBox,
        scribola_doc::Blocks{scribola_doc::para_block(std::move(first)),
                             scribola_doc::para_block(Paragraph::with_text("more", italic))});
    scribola_doc::InlineObject::Shape shape;
    shape.story = box;
    ASSERT_TRUE(d.insert_object(Pos::body(0, 9), shape, {}).ok());
    Session s(std::move(d));
    // The box sits after the 9 bytes of "body text" and takes 3 bytes in the paragraph, so 9 to 12
    // selects just the box. Both its paragraphs are italic, and the style comes from the first
    // one.
    s.selection = {Pos::body(0, 9), Pos::body(0, 12)};
    auto state = state_of(s);
    EXPECT_EQ(key(state, "italic"), "true");
    EXPECT_EQ(key(state, "style"), "\"Quote\"");
    // A caret in the body next to the box, or in the box's text, reports the
    // text there, not the whole box.
    s.selection = Selection::caret(Pos::body(0, 9));
    EXPECT_EQ(key(state_of(s), "italic"), "false");
    const auto in_box = scribola_doc::StoryRef::part(box);
    // Path {1} is the second paragraph inside the box. It is italic too but has no style set, so
    // the style changes from "Quote" to "Normal".
    s.selection = Selection::caret(Pos{in_box, {1}, 2});
    state = state_of(s);
    EXPECT_EQ(key(state, "italic"), "true");
    EXPECT_EQ(key(state, "style"), "\"Normal\"");
}

TEST(FormatState, PendingTypingPropertiesAreReported) {
    Session s(Document::from_text("word  word"));
    // Offset 5 lies between the two spaces and touches no word, so bold has no text to change and
    // is kept for what is typed next.
    s.selection = Selection::caret(Pos::body(0, 5));
    ASSERT_TRUE(s.run("format.bold", support::NONE).ok());
    EXPECT_EQ(key(state_of(s), "bold"), "true");
    // The agents' selection answer carries the same object.
    auto sel = s.run("document.selection", support::NONE);
    ASSERT_TRUE(sel.ok());
    EXPECT_EQ(key(*sel.value().get("format"), "bold"), "true");
}

// The Border button and the state agree: a border of style none or of width 0
// is no border at all once resolved, so the state shows the button off and
// pressing it adds a border; a visible one shows it on and pressing removes it.
TEST(FormatState, BorderAgreesWithTheBorderButton) {
    using scribola_doc::props::Border;
    using scribola_doc::props::BorderStyle;
    struct Case {
        Border direct;
        const char* before;
        const char* after;
    };
    // Width decides even when the style is Single: 0 reads as off and the button adds a border,
    // while 1 reads as on and the button removes it.
    const Case cases[] = {
        {Border{}, "false", "true"},
        {Border{BorderStyle::Single, 0, std::nullopt, 0}, "false", "true"},
        {Border{BorderStyle::Single, 1, std::nullopt, 0}, "true", "false"},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        CharProps bordered;
        bordered.rare.mut().border = c.direct;
        Session s(two_runs(bordered, {}));
        // Stops at the end of "first", inside the 6 bytes of the bordered run. Reaching into the
        // second run, which has no border, would make the selection mixed.
        s.selection = Selection{Pos::body(0, 0), Pos::body(0, 5)};
        EXPECT_EQ(key(state_of(s), "border"), c.before);
        ASSERT_TRUE(s.run("format.border", support::NONE).ok());
        EXPECT_EQ(key(state_of(s), "border"), c.after);
    }
}

