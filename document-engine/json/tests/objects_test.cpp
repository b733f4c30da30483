// Inline objects: the plain kinds, their tags and enumerations, the array
// form, and group children.
#include "scribola_engine/json/objects.hpp"

#include <gtest/gtest.h>

#include "jsonkit/pull.hpp"
#include "jsonkit/read.hpp"
#include "scribola_engine/json/pretty.hpp"
#include "object_cases.hpp"
#include "three_readers.hpp"

namespace sj = scribola_engine::json;
namespace para = scribola_doc::para;
using para::InlineObject;
using IO = InlineObject;

namespace {

using object_cases::Case;
using object_cases::check;
using object_cases::pretty;

// Alignment, language and character properties stay at their defaults, so this equals what is read
// from JSON that leaves those members out. Tests that need one of them set it on their copy.
IO::Ruby ruby() {
    IO::Ruby r;
    r.base = "漢";
    r.ruby = "かん";
    r.size = 5;
    r.raise = 10;
    return r;
}

// The placement is not set, so this is the expected result for an image read without a "float",
// whether its tag comes first, last or as the head of an array.
IO::Image image() {
    IO::Image img;
    img.media = "a.png";
    img.w = 10;
    img.h = 20;
    return img;
}


} // namespace

// Each row is read as a buffered node, as the single element of a buffered list and, unless it
// repeats a key, as a value tree.
TEST(Objects, PlainKindsReadersAgree) {
    IO::Ruby distributed = ruby();
    distributed.align = para::RubyAlign::DistributeLetter;
    // A numeric tag counts the kinds from 0 in the order the unknown-variant message lists them:
    // 17 is `ruby`, 19 is `opaque`, and 20 is out of range. Only buffered nodes take such numbers;
    // a value tree refuses them, hence the separate last error in those rows. In the array form
    // the tag is not counted: ["image", "a.png", 10] has length 2 and lacks the height, while one
    // more element is enough and the remaining members take their defaults.
    const Case cases[] = {
        {R"({"type": "field", "instr": "PAGE"})", InlineObject(IO::Field{"PAGE", "", false, false, false, ""})},
        {R"({"instr": "PAGE", "locked": true, "type": "fieldStart"})",
         InlineObject(IO::FieldStart{"PAGE", true, false})},
        {R"({"type": "fieldEnd", "instr": 5, "x": [1]})", InlineObject(IO::FieldEnd{})},
        {R"(["fieldEnd"])", InlineObject(IO::FieldEnd{})},
        {R"({"type": "noteRef", "kind": "endnote", "id": 4})",
         InlineObject(IO::NoteRef{para::NoteKind::Endnote, 4, ""})},
        {R"({"type": "noteRef", "kind": {"endnote": null}, "id": 4})",
         InlineObject(IO::NoteRef{para::NoteKind::Endnote, 4, ""})},
        {R"({"type": "noteRef", "kind": {"endnote": {}}, "id": 4})", {},
         "invalid type: map, expected unit"},
        {R"({"type": 17, "base": "漢", "ruby": "かん", "size": 5, "raise": 10})",
         InlineObject(ruby()), "", false, "invalid type: integer `17`, expected variant identifier"},
        {R"({"type": "ruby", "base": "漢", "ruby": "かん", "align": "distributeLetter",
             "size": 5, "raise": 10})",
         InlineObject(distributed)},
        {R"({"type": "positionalTab", "align": "center", "relative_to": "indent", "leader": "dot"})",
         InlineObject(IO::PositionalTab{para::PTabAlign::Center, para::PTabBase::Indent,
                                        scribola_doc::props::TabLeader::Dot})},
        {R"({"type": "permStart", "id": 2, "group": "everyone"})",
         InlineObject(IO::PermStart{2, "everyone", ""})},
        {R"({"type": "opaque", "format": "w", "xml": "<w:x/>"})",
         InlineObject(IO::Opaque{"w", "<w:x/>", ""})},
        {R"({"type": "bookmarkEnd", "name": "b"})", InlineObject(IO::BookmarkEnd{"b"})},
        {R"({"type": "commentStart", "id": 3})", InlineObject(IO::CommentStart{3})},
        // An image without a placement reads with the default one.
        {R"({"type": "image", "media": "a.png", "w": 10, "h": 20})", InlineObject(image())},
        {R"({"media": "a.png", "w": 10, "h": 20, "type": "image"})", InlineObject(image())},
        {R"(["image", "a.png", 10, 20])", InlineObject(image())},
        {R"({"type": "image", "w": 10, "h": 20})", std::nullopt, "missing field `media`"},
        {R"(["image", "a.png", 10])", std::nullopt,
         "invalid length 2, expected struct variant InlineObject::Image with 8 elements"},
        {R"({"type": "image", "media": "a", "w": 1, "w": 2, "h": 3})", std::nullopt,
         "duplicate field `w`", true},
        {R"({"type": "image", "type": "image", "media": "a", "w": 1, "h": 3})", std::nullopt,
         "duplicate field `type`", true},
        {R"({"type": "image", "media": "a", "w": "10", "h": 3})", std::nullopt,
         "invalid type: string \"10\", expected f32"},
        {R"({"type": "image", "media": "a", "w": 1, "h": 3, "alt": null})", std::nullopt,
         "invalid type: unit value, expected a string"},
        {R"({"type": "commentEnd", "id": -1})", std::nullopt,
         "invalid value: integer `-1`, expected u32"},
        {R"({"type": 20})", std::nullopt,
         "invalid value: integer `20`, expected variant index 0 <= i < 20", false,
         "invalid type: integer `20`, expected variant identifier"},
        {R"({"type": "Image"})", std::nullopt,
         "unknown variant `Image`, expected one of `image`, `graphic`, `shape`, `group`, "
         "`field`, `fieldStart`, `fieldEnd`, `controlStart`, `controlEnd`, `noteRef`, "
         "`bookmarkStart`, `bookmarkEnd`, `commentStart`, `commentEnd`, `permStart`, "
         "`permEnd`, `equation`, `ruby`, `positionalTab`, `opaque`"},
        {R"({"instr": "x"})", std::nullopt, "missing field `type`"},
        {R"(["fieldEnd", 1])", std::nullopt, "invalid length 1, expected 0 elements in sequence"},
        {R"({"type": "noteRef", "kind": {"endnote": 1}, "id": 4})", std::nullopt,
         "invalid type: integer `1`, expected unit"},
        {R"({"type": "noteRef", "kind": {"footnote": null, "endnote": null}, "id": 4})",
         std::nullopt, "invalid value: map, expected map with a single key"},
        {R"({"type": "noteRef", "kind": 0, "id": 4})", std::nullopt,
         "invalid type: integer `0`, expected string or map"},
        {R"({"type": "ruby", "base": "a", "ruby": "b", "align": "justify", "size": 1, "raise": 1})",
         std::nullopt,
         "unknown variant `justify`, expected one of `center`, `distributeLetter`, "
         "`distributeSpace`, `left`, `right`, `rightVertical`"},
    };
    for (const Case& c : cases)
        check(c);
}

TEST(Objects, WrittenLayout) {
    // A kind without members is written as an object holding its tag alone, not as a bare string.
    EXPECT_EQ(pretty(InlineObject(IO::FieldEnd{})), "{\n  \"type\": \"fieldEnd\"\n}");
    // An empty "custom" is written out here, unlike the empty members of a field further down.
    // Whether an empty member is left out depends on the kind.
    EXPECT_EQ(pretty(InlineObject(IO::NoteRef{para::NoteKind::Endnote, 4, ""})),
              "{\n  \"type\": \"noteRef\",\n  \"kind\": \"endnote\",\n  \"id\": 4,\n"
              "  \"custom\": \"\"\n}");
    EXPECT_EQ(pretty(InlineObject(IO::PositionalTab{para::PTabAlign::Center,
                                                    para::PTabBase::Indent,
                                                    scribola_doc::props::TabLeader::None})),
              "{\n  \"type\": \"positionalTab\",\n  \"align\": \"center\",\n"
              "  \"relative_to\": \"indent\",\n  \"leader\": \"none\"\n}");
    // A field leaves out what is false or empty.
    EXPECT_EQ(pretty(InlineObject(IO::Field{"PAGE", "3", true, false, false, ""})),
              "{\n  \"type\": \"field\",\n  \"instr\": \"PAGE\",\n  \"result\": \"3\",\n"
              "  \"locked\": true\n}");
    IO::Ruby r = ruby();
    r.align = para::RubyAlign::DistributeLetter;
    const std::string text = pretty(InlineObject(r));
    EXPECT_NE(text.find("\"ruby\": \"かん\",\n  \"align\": \"distributeLetter\",\n  \"size\": 5.0"),
              std::string::npos)
        << text;
}

TEST(Objects, RoundTrips) {
    IO::Ruby styled = ruby();
    styled.lang = "ja-JP";
    // The properties are optional: they must hold a value before `bold` can be set through the
    // arrow on the next line.
    styled.props = scribola_doc::props::CharProps{};
    styled.props->bold = true;
    scribola_doc::ContentControl control;
    control.tag = "t";
    // Fifteen of the twenty kinds stand here, most with members away from their defaults so that a
    // dropped member would break the equality. Image, graphic, shape, group and equation make
    // their round trips in object_bodies_test.cpp.
    const InlineObject objects[] = {
        IO::Field{"PAGE", "3", true, true, true, "form"},
        IO::FieldStart{"REF x", false, true},
        IO::FieldEnd{},
        IO::ControlStart{control},
        IO::ControlEnd{},
        IO::NoteRef{para::NoteKind::Footnote, 9, "*"},
        IO::BookmarkStart{"a"},
        IO::BookmarkEnd{"a"},
        IO::CommentStart{1},
        IO::CommentEnd{1},
        IO::PermStart{5, "g", "e"},
        IO::PermEnd{5},
        styled,
        IO::PositionalTab{para::PTabAlign::Right, para::PTabBase::Margin,
                          scribola_doc::props::TabLeader::MiddleDot},
        IO::Opaque{"w", "<w:x a=\"1\"/>", "x"},
    };
    // The helper compares text, value tree and model in both directions, and traces the kind's
    // name so that a failure tells which row it came from.
    for (const InlineObject& o : objects)
        object_cases::round_trips(o);
}

TEST(Objects, GroupChildren) {
    // The second child has its keys in another order, its object in the array form, and a negative
    // and a fractional coordinate.
    const char* text =
        R"([{"x": 1, "y": 2, "obj": {"type": "fieldEnd"}}, {"obj": ["bookmarkEnd", "b"], "y": 0.5, "x": -3}])";
    // The same text is read under both tree modes, which must give equal children here.
    for (auto mode : {jsonkit::Tree::Mode::Content, jsonkit::Tree::Mode::Parsed}) {
        jsonkit::Reader r(text);
        jsonkit::Value node;
        ASSERT_TRUE(jsonkit::read_value(r, node, true));
        jsonkit::Tree t{mode, {}};
        std::vector<para::GroupChild> children;
        ASSERT_TRUE(sj::read_group_children(t, node, children)) << t.error.message;
        ASSERT_EQ(children.size(), 2u);
        EXPECT_EQ(children[1].x, -3);
        EXPECT_TRUE(children[1].obj == InlineObject(IO::BookmarkEnd{"b"}));

        // The children are written to a value and read back in the same mode. The second read gets
        // a tree of its own, so it starts with an empty error.
        auto value = sj::group_children_to_value(children);
        ASSERT_TRUE(value) << value.error();
        jsonkit::Tree back_tree{mode, {}};
        std::vector<para::GroupChild> back;
        ASSERT_TRUE(sj::read_group_children(back_tree, *value, back));
        EXPECT_TRUE(back == children);
    }
    // Read straight from text, the failure is reported by the reader itself, not by a tree. A
    // child has no default position: leaving out "y" is an error.
    jsonkit::Reader r(R"([{"x": 1, "obj": {"type": "fieldEnd"}}])");
    std::vector<para::GroupChild> children;
    EXPECT_FALSE(sj::read_group_children(r, children));
    EXPECT_EQ(r.error().message, "missing field `y`");
}

// A child's object read from the text with its tag first is what its node
// gives; a failure inside it keeps the node's text and position.
TEST(Objects, GroupChildFromTheTextAsFromItsNode) {
    struct Row {
        const char* json;
        const char* error; // "" when it reads
        // Compared only in rows that fail; the rows that read leave both at 0.
        std::size_t line, column;
    };
    // Columns count from 1, and in each failing row the expected one is the brace that closes the
    // child, just past the object's own. With "w": "4" the string starts at column 70, the object
    // closes at 81 and the error stands at 82: a failure inside the object is placed at its end,
    // not at the member. The second row has its tag after "name", so the rows that read cover both
    // orders.
    const Row rows[] = {
        {R"([{"x": 1, "y": 2, "obj": {"type": "bookmarkEnd", "name": "b"}},
  {"x": 0, "y": 0, "obj": {"type": "shape", "kind": "rectangle", "w": 4, "h": 5}}])", "", 0, 0},
        {R"([{"x": 1, "y": 2, "obj": {"name": "b", "type": "bookmarkEnd"}}])", "", 0, 0},
        {R"([{"x": 1, "y": 2, "obj": {"type": "bookmarkEnd"}}])", "missing field `name`", 1, 49},
        {R"([{"x": 1, "y": 2, "obj": {"type": "shape", "kind": "rectangle", "w": "4", "h": 5}}])",
         "invalid type: string \"4\", expected f32", 1, 82},
        {R"([{"x": 1, "y": 2, "obj": {"type": "bookmarkEnd", "name": "b", "name": "c"}}])",
         "duplicate field `name`", 1, 75},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.json);
        jsonkit::Reader r(row.json);
        std::vector<para::GroupChild> children;
        const bool ok = sj::read_group_children(r, children);
        // An empty error text marks a row that must read. Failing rows stop at the `continue`,
        // since they have no children to compare with a node's.
        if (*row.error) {
            ASSERT_FALSE(ok);
            EXPECT_EQ(r.error().message, row.error);
            EXPECT_EQ(r.error().line, row.line);
            EXPECT_EQ(r.error().column, row.column);
            continue;
        }
        ASSERT_TRUE(ok) << r.error().text();
        // The first reader has already consumed the text, so the node is built by a fresh one over
        // the same JSON.
        jsonkit::Reader nr(row.json);
        jsonkit::Value node;
        ASSERT_TRUE(jsonkit::read_value(nr, node, true));
        jsonkit::Tree t{jsonkit::Tree::Mode::Content, {}};
        std::vector<para::GroupChild> from_node;
        ASSERT_TRUE(sj::read_group_children(t, node, from_node)) << t.error.message;
        // Both ways must give equal children, so the direct reading from text cannot drift from
        // the buffered one unnoticed.
        EXPECT_TRUE(children == from_node);
    }
}

