// Equations: the equation record and its node tree, the equation inline
// object, the document's equation settings and the editor's caret.
#include "scribola_engine/json/equations.hpp"
#include "scribola_engine/json/results.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "python_peer.hpp"
#include "three_readers.hpp"
#include "jsonkit/pull.hpp"
#include "jsonkit/write.hpp"
#include "scribola_engine/json/testing/generate.hpp"

namespace sj = scribola_engine::json;
namespace math = scribola_doc::math;
using math::Math;
using math::MNode;
using math::MRun;
using math::Nodes;

namespace {

MNode run(std::string text) {
    return MNode::run(std::move(text));
}

Nodes x() {
    return {run("x")};
}

using scribola_engine::json::testing::every_math_field;

// `depth` boxes, each the only node of the one inside it.
Nodes boxes(std::size_t depth) {
    // Builds from the inside out: each round moves the list so far into a new box and makes that
    // box the whole list. A depth of 0 gives the bare run, and 2 gives a box holding a box holding
    // the run.
    Nodes n = x();
    for (std::size_t i = 0; i < depth; ++i)
        n = {MNode::Boxed{std::move(n)}};
    return n;
}

// The text of the tree that `boxes` builds for the same depth. Each box opens an array and an
// object, so a depth of 1 is already two levels of JSON around the run's own list, and the second
// loop must close as many as the first opened.
std::string boxes_text(std::size_t depth) {
    std::string s;
    for (std::size_t i = 0; i < depth; ++i)
        s += R"([{"t": "boxed", "e": )";
    s += R"([{"t": "run", "text": "x"}])";
    for (std::size_t i = 0; i < depth; ++i)
        s += "}]";
    return s;
}

} // namespace

// Checks single nodes first through the shared readers and then inside an equation's node list.
// Members that give a node its structure, such as `e`, `num` and `chr`, must be present; the
// missing-field cases pin that, while options such as `kind` or `grow` may be left out.
TEST(Equations, NodeReadersAgree) {
    MRun plain;
    plain.text = "x";
    MRun sized = plain;
    sized.size = 12;
    // Delimiters grow with their content unless a file says otherwise.
    MNode::Delim open;
    open.grow = true;
    // One element that is itself empty, matching `[[]]`. The `bare` case below has no elements,
    // matching `[]`, and the readers must keep the two apart.
    open.elems = {{}};
    MNode::Delim bare;
    bare.grow = true;
    MNode::Nary sum;
    sum.chr = U'∑';
    MNode::BorderBox top;
    // The four flags are read by position, and the array must have exactly four; the case with
    // three flags is refused.
    top.hide = {true, false, false, false};
    // In the array form the tag comes first and the members follow in order. The tag is not
    // counted in the length errors, so `["frac", "bar"]` is reported as length 1 of 3. In the
    // object form the tag may come after other keys, and an unknown key such as `note` is ignored.
    // A character member takes exactly one code point, so both an empty string and `∑∑` fail.
    const three::Case<MNode> cases[] = {
        {R"({"t": "boxed", "e": []})", MNode{MNode::Boxed{}}},
        {R"({"t": "frac", "num": [], "den": []})", MNode{MNode::Frac{}}},
        {R"({"t": "delim", "elems": [[]]})", MNode{open}},
        {R"({"t": "delim", "beg": null, "elems": []})", MNode{bare}},
        {R"({"t": "phant", "e": []})", MNode{MNode::Phant{}}},
        {R"({"t": "nary", "chr": "∑", "e": [], "lim_loc": null})", MNode{sum}},
        {R"({"t": "borderBox", "hide": [true, false, false, false], "e": []})", MNode{top}},
        {R"({"t": "run", "text": "x", "sty": null})", MNode::run(plain)},
        {R"({"t": "run", "text": "x", "size": 12})", MNode::run(sized)},
        {R"(["frac", "skewed", [], []])", MNode{MNode::Frac{math::FracKind::Skewed, {}, {}}}},
        {R"({"t": "bar", "top": true, "e": [], "note": 1})", MNode{MNode::Bar{true, {}}}},
        {R"({"e": [{"t": "run", "text": "x"}], "t": "acc", "chr": "̃"})",
         MNode{MNode::Acc{U'\u0303', x()}}},
        {R"({"t": "boxed"})", {}, "missing field `e`"},
        {R"({"t": "frac", "den": []})", {}, "missing field `num`"},
        {R"({"t": "nary", "e": []})", {}, "missing field `chr`"},
        {R"({"t": "nary", "chr": "", "e": []})",
         {},
         "invalid value: string \"\", expected a character"},
        {R"({"t": "nary", "chr": "∑∑", "e": []})",
         {},
         "invalid value: string \"∑∑\", expected a character"},
        {R"({"t": "acc", "chr": 1, "e": []})", {}, "invalid type: integer `1`, expected a character"},
        {R"({"t": "acc", "chr": ["~"], "e": []})", {}, "invalid type: sequence, expected a character"},
        {R"({"t": "lim", "e": [], "lim": []})", {}, "missing field `upper`"},
        {R"({"t": "borderBox", "hide": [true, false, false], "e": []})",
         {},
         "invalid length 3, expected an array of length 4"},
        {R"({"t": "run"})", {}, "missing field `text`"},
        {R"({"t": "run", "text": "x", "scr": null})",
         {},
         "invalid type: unit value, expected string or map"},
        {R"({"t": "run", "text": "x", "brk": 256})",
         {},
         "invalid value: integer `256`, expected u8"},
        {R"({"t": "run", "text": "x", "brk": 1.5})",
         {},
         "invalid type: floating point `1.5`, expected u8"},
        {R"({"t": "Frac"})",
         {},
         "unknown variant `Frac`, expected one of `run`, `frac`, `script`, `rad`, `nary`, "
         "`delim`, `func`, `lim`, `acc`, `bar`, `borderBox`, `boxed`, `groupChr`, `eqArr`, "
         "`matrix`, `phant`"},
        {R"(["frac", "bar"])",
         {},
         "invalid length 1, expected struct variant MNode::Frac with 3 elements"},
        {R"(["run"])", {}, "invalid length 0, expected struct MRun with 9 elements"},
        {R"(["delim"])",
         {},
         "invalid length 0, expected struct variant MNode::Delim with 6 elements"},
        {R"({"t": "func", "name": null, "e": []})", {}, "invalid type: unit value, expected a sequence"},
        {R"({"t": "eqArr", "rows": [{}]})", {}, "invalid type: map, expected a sequence"},
        {R"({"t": "matrix", "rows": [[[]], [7]]})",
         {},
         "invalid type: integer `7`, expected a sequence"},
        {R"({"t": "bar", "top": true, "top": false, "e": []})",
         {},
         "duplicate field `top`",
         nullptr,
         three::TextAndBuffer},
        {"[]", {}, "missing field `t`"},
        {"7", {}, "invalid type: integer `7`, expected internally tagged enum MNode"},
    };
    three::check_all(cases);
    // In a node list read from text each node is read straight from the
    // text when its tag comes first: the same nodes and errors as buffered.
    for (const auto& c : cases) {
        // Wraps the case as the one entry of a node list, so that the same good and bad inputs
        // also go through the list reader.
        const std::string math = std::string(R"({"nodes": [)") + c.json + "]}";
        SCOPED_TRACE(math);
        jsonkit::Reader r(math);
        auto text = sj::read_math(r);
        // Reading advances a reader, so the buffered path needs its own over the same text. It
        // first loads the whole text into a value and then converts that, where `read_math` above
        // builds the nodes as it goes.
        jsonkit::Reader nodes(math);
        jsonkit::Value node;
        // This has to succeed for the failing cases too: their texts are well-formed JSON and are
        // wrong just in shape, which is for the conversion below to report.
        ASSERT_TRUE(jsonkit::read_value(nodes, node, true));
        auto buffered = sj::math_from_buffer(node);
        // Both paths must agree on success before either result is opened, since the branches
        // below read the value or the error of both.
        ASSERT_EQ(bool(text), bool(buffered));
        if (text)
            EXPECT_TRUE(*text == *buffered);
        else
            EXPECT_EQ(text.error().message, buffered.error().message);
    }
    // Buffered content may name a kind by its position.
    auto rad = sj::math_node_from_buffer(*jsonkit::parse(R"({"t": 3, "e": []})"));
    ASSERT_TRUE(rad) << rad.error().text();
    // Positions count from zero in the order the unknown-variant message lists the kinds: `run` 0,
    // `frac` 1, `script` 2, `rad` 3.
    EXPECT_EQ(*rad, MNode{MNode::Rad{}});
    // There are 16 kinds, so `phant` is 15 and 16 is the first position out of range. Adding a
    // kind changes this bound as well as the list of names expected above.
    EXPECT_EQ(sj::math_node_from_buffer(*jsonkit::parse(R"({"t": 16})")).error().message,
              "invalid value: integer `16`, expected variant index 0 <= i < 16");
}

// Every member of an equation may be left out, so `{}` and `[]` both give an empty one. Null does
// not stand for absent here: `jc`, `omml` and `nodes` each refuse it.
TEST(Equations, MathReadersAgree) {
    Math left;
    left.jc = math::MathJc::Left;
    Math built;
    built.nodes = x();
    built.omml = "<m/>";
    // In the array form the nodes come first and the kept markup second, and a short array leaves
    // the rest at defaults. An alignment may be given as a name or as a map from the name to null,
    // and its spelling is case-sensitive.
    const three::Case<Math> cases[] = {
        {"{}", Math{}},
        {"[]", Math{}},
        {R"({"nodes": [], "jc": "left"})", left},
        {R"([[{"t": "run", "text": "x"}], "<m/>"])", built},
        {R"({"jc": {"centerGroup": null}, "linear": false})", Math{}},
        {R"({"jc": null})", {}, "invalid type: unit value, expected string or map"},
        {R"({"omml": null})", {}, "invalid type: unit value, expected a string"},
        {R"({"nodes": null})", {}, "invalid type: unit value, expected a sequence"},
        {R"({"linear": "yes"})", {}, R"(invalid type: string "yes", expected a boolean)"},
        {R"({"jc": "Left"})",
         {},
         "unknown variant `Left`, expected one of `centerGroup`, `center`, `left`, `right`"},
        {R"("x")", {}, R"(invalid type: string "x", expected struct Math)"},
    };
    three::check_all(cases);
}

TEST(Equations, WritesEveryStructureMemberAndOnlyTheRunsThatAreSet) {
    // x squared, as the form writes it.
    Math sq;
    // The subscript is empty on purpose: a structure writes its unused lists as `[]`, which the
    // readers need for members they require. The runs show the opposite rule, with nothing but `t`
    // and `text` because no other member is set.
    sq.nodes = {MNode::Script{math::ScriptKind::Sup, x(), {}, {run("2")}}};
    EXPECT_EQ(jsonkit::to_string(sj::math_nodes_to_value(sq.nodes)),
              R"([{"t":"script","kind":"sup","base":[{"t":"run","text":"x"}],"sub":[],)"
              R"("sup":[{"t":"run","text":"2"}]}])");
    const Nodes delim = {MNode::Delim{U'(', U')', std::nullopt, true, false, {x()}}};
    // These raw strings use the delimiter `j` because the expected text contains a parenthesis
    // followed by a quote, which would end a plain raw string early. The unset separator is
    // written as null, not left out.
    EXPECT_EQ(jsonkit::to_string(sj::math_nodes_to_value(delim)),
              R"j([{"t":"delim","beg":"(","end":")","sep":null,"grow":true,"shp_match":false,)j"
              R"j("elems":[[{"t":"run","text":"x"}]]}])j");
    const Nodes frac = {MNode::Frac{math::FracKind::Bar, x(), {}}};
    EXPECT_EQ(jsonkit::to_string(sj::math_nodes_to_value(frac)),
              R"([{"t":"frac","kind":"bar","num":[{"t":"run","text":"x"}],"den":[]}])");
    // A list of node lists: one array per list, an empty list as [].
    EXPECT_EQ(jsonkit::to_string(sj::math_rows_to_value({x(), {}, frac})),
              R"([[{"t":"run","text":"x"}],[],[{"t":"frac","kind":"bar",)"
              R"("num":[{"t":"run","text":"x"}],"den":[]}]])");
    EXPECT_EQ(jsonkit::to_string(sj::math_rows_to_value({})), "[]");
    // An empty equation writes nothing of itself.
    EXPECT_EQ(*sj::to_pretty_text(Math{}), "{}");
    // A size that is not a number is null, and reads back as none.
    MRun nan;
    nan.text = "y";
    // The size counts as set, so its key is still written. JSON has no spelling for NaN, which is
    // why the value becomes null and why this run would not compare equal after a round trip.
    nan.size = NAN;
    EXPECT_EQ(jsonkit::to_string(sj::math_nodes_to_value({MNode::run(nan)})),
              R"([{"t":"run","text":"y","size":null}])");
}

// Takes one equation from the generator through text, value tree and buffer, and expects the same
// equation from each. A new member is covered here as far as `every_math_field` fills it in.
TEST(Equations, EveryKindRoundTrips) {
    const Math m = every_math_field();
    auto text = sj::to_pretty_text(m);
    ASSERT_TRUE(text);
    auto back = sj::from_text<Math>(*text);
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_TRUE(*back == m) << *text;
    // Writing the result again must give the same text, which would also show a difference that
    // the equality operator does not compare.
    EXPECT_EQ(*sj::to_pretty_text(*back), *text);
    const jsonkit::Value value = sj::to_value(m);
    auto via_value = sj::math_from_value(value);
    ASSERT_TRUE(via_value) << via_value.error().text();
    EXPECT_TRUE(*via_value == m);
    auto via_buffer = sj::math_from_buffer(value);
    ASSERT_TRUE(via_buffer) << via_buffer.error().text();
    EXPECT_TRUE(*via_buffer == m);
    // Each kind on its own as well, by the node writers.
    for (const MNode& n : m.nodes) {
        // Each node is written alone in a list of one, so a failure prints the JSON of the kind at
        // fault instead of the whole equation.
        const jsonkit::Value one = sj::math_nodes_to_value({n});
        auto read = sj::math_node_list_from_buffer(one);
        ASSERT_TRUE(read) << read.error().text();
        EXPECT_TRUE(*read == Nodes{n}) << jsonkit::to_string(one);
    }
}

TEST(Equations, CanonicalTextIsWrittenBack) {
    // Goes the other way from the round trip above, from text to equation and back to text. The
    // comparison is exact, so the two-space indent, the order of keys and the `[]` for empty lists
    // are all part of the expected form. Reindenting this literal breaks the test.
    const char* canonical = R"({
  "nodes": [
    {
      "t": "nary",
      "chr": "∫",
      "lim_loc": null,
      "grow": false,
      "sub_hide": false,
      "sup_hide": true,
      "sub": [
        {
          "t": "run",
          "text": "0",
          "sty": "plain",
          "size": 8.5,
          "color": [
            255,
            0,
            0
          ],
          "brk": 1
        }
      ],
      "sup": [],
      "e": [
        {
          "t": "matrix",
          "rows": [
            [
              [],
              [
                {
                  "t": "run",
                  "text": "a",
                  "scr": "doubleStruck",
                  "nor": true
                }
              ]
            ]
          ],
          "col_jc": [
            "center",
            "right"
          ]
        }
      ]
    }
  ],
  "omml": "<m:oMath/>",
  "jc": "center"
})";
    auto m = sj::from_text<Math>(canonical);
    ASSERT_TRUE(m) << m.error().text();
    EXPECT_EQ(*sj::to_pretty_text(*m), canonical);
}

TEST(Equations, NestingIsBoundedOnEveryPath) {
    // Within the bound a deep tree reads back from every path.
    const Nodes deep = boxes(sj::kMaxMathDepth - 2);
    // Two boxes fewer than the limit constant must still read. The tree is handed over as a value,
    // so this part exercises the equation reader's own depth count and not the text parser's.
    Math m;
    m.nodes = deep;
    const jsonkit::Value value = sj::to_value(m);
    auto back = sj::math_from_value(value);
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_TRUE(back->nodes == deep);
    // A text nests too deep for the reader long before the stack is in danger.
    const std::string text = R"({"nodes": )" + boxes_text(200) + "}";
    // 200 boxes nest 400 arrays and objects before the innermost run is reached, and the read must
    // end in an error, not a crash.
    auto from_text = sj::from_text<Math>(text);
    ASSERT_FALSE(from_text);
    EXPECT_EQ(from_text.error().message, "recursion limit exceeded");
    // A value tree built in memory may nest without end: the readers stop.
    jsonkit::Value built = jsonkit::Array{jsonkit::Object{{"t", "run"}, {"text", "x"}}};
    // Each round makes the list so far the content of a new box and puts that box in a new list.
    // Moving `built` avoids copying the growing tree each time, and it is assigned again before
    // the next round uses it. No text parser is involved, so the conversion itself has to stop.
    for (int i = 0; i < 1000; ++i) {
        jsonkit::Object box;
        box.push("t", "boxed");
        box.push("e", std::move(built));
        jsonkit::Array list;
        list.push_back(std::move(box));
        built = std::move(list);
    }
    auto list = sj::math_node_list_from_buffer(built);
    ASSERT_FALSE(list);
    EXPECT_EQ(list.error().message, "recursion limit exceeded");
    // The same tree as the nodes of a whole equation, through the value reader this time, so that
    // both entry points are shown to carry the limit.
    auto whole = sj::math_from_value(jsonkit::Object{{"nodes", built}});
    ASSERT_FALSE(whole);
    EXPECT_EQ(whole.error().message, "recursion limit exceeded");
    // And the writer refuses a tree the readers would refuse, naming the member.
    Math too_deep;
    // The writer has to fail here instead of producing a text that could not be read again. The
    // check looks for the member name `e` in the message and leaves the rest of the wording free.
    too_deep.nodes = boxes(100);
    auto written = sj::to_pretty_text(too_deep);
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().find("`e`"), std::string::npos) << written.error();
}

TEST(Equations, EquationObjectLeavesOutAnEquationThatStatesNothing) {
    // No equation tree is set at this point, just the linear form and the display flag, so the
    // object written below has no `math` key.
    sj::Equation e;
    e.linear = "x^2";
    e.display = true;
    jsonkit::Object o;
    // The members are added to an object the caller supplies, so they can sit next to members
    // written by others.
    sj::equation_members_to_value(o, e);
    EXPECT_EQ(jsonkit::to_string(jsonkit::Value(o)), R"({"linear":"x^2","display":true})");
    // Kept markup alone is enough to keep the equation.
    e.math = Math{};
    e.math->omml = "<m:oMath/>";
    // A fresh object is needed because `o` already holds `linear` and `display` from the first
    // call.
    jsonkit::Object kept;
    sj::equation_members_to_value(kept, e);
    EXPECT_EQ(jsonkit::to_string(jsonkit::Value(kept)),
              R"({"linear":"x^2","display":true,"math":{"omml":"<m:oMath/>"}})");
    auto back = sj::equation_from_buffer(jsonkit::Value(kept));
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_EQ(*back, e);
    // `linear` is the one member that must be present. The next read shows the rest falling back:
    // `display` to false and `math` to unset.
    EXPECT_EQ(sj::equation_from_buffer(*jsonkit::parse("{}")).error().message,
              "missing field `linear`");
    auto bare = sj::equation_from_buffer(*jsonkit::parse(R"({"linear": "a"})"));
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->display);
    EXPECT_FALSE(bare->math);
}

TEST(Equations, SettingsFromText) {
    using math::BrkBin;
    using math::BrkBinSub;
    using math::MathProps;
    // The settings reader stops after one value, so a successful read is followed by a check that
    // the text ends there. Anything left over turns the result into the reader's error.
    const auto read = [](const char* text) {
        jsonkit::Reader r(text);
        auto got = sj::read_math_settings(r);
        if (got && !jsonkit::end_of_text(r))
            return sj::Read<std::optional<MathProps>>(core_base::err(r.take_error()));
        return got;
    };
    // `{}` gives settings with their defaults, while `null` gives no settings at all. The defaults
    // are breaking before, `MinusMinus`, an indent of 72 and no right wrap. The array form lists
    // the members in that order and may stop early.
    const struct {
        const char* text;
        std::optional<MathProps> want;
        const char* error;
    } cases[] = {
        {"{}", MathProps{}, ""},
        {"null", std::nullopt, ""},
        {R"({"wrapIndent": 36})", MathProps{BrkBin::Before, BrkBinSub::MinusMinus, 36, false}, ""},
        {R"({"brkBin": {"after": null}, "note": [1, {"a": 2}]})",
         MathProps{BrkBin::After, BrkBinSub::MinusMinus, 72, false}, ""},
        {R"(["after"])", MathProps{BrkBin::After, BrkBinSub::MinusMinus, 72, false}, ""},
        {R"(["repeat", "plusMinus", 10, true])",
         MathProps{BrkBin::Repeat, BrkBinSub::PlusMinus, 10, true}, ""},
        {R"({"wrapIndent": "36"})",
         {},
         R"(invalid type: string "36", expected f32 at line 1 column 19)"},
        {R"({"brkBin": "Before"})",
         {},
         "unknown variant `Before`, expected one of `before`, `after`, `repeat` at line 1 "
         "column 19"},
        {R"(["after", "plusMinus", 10, true, 1])", {}, "trailing characters at line 1 column 34"},
        {R"({"wrapRight": 1})",
         {},
         "invalid type: integer `1`, expected a boolean at line 1 column 15"},
        {R"({"brkBin": "after", "brkBin": "before"})",
         {},
         "duplicate field `brkBin` at line 1 column 28"},
        {"nul", {}, "EOF while parsing a value at line 1 column 3"},
        {"nux", {}, "expected ident at line 1 column 3"},
        {"7", {}, "invalid type: integer `7`, expected struct MathProps at line 1 column 1"},
    };
    // The full error text is compared, position included, and the column is that of the last
    // character read. In `{"wrapIndent": "36"}` the string fills columns 16 to 19, so its type
    // error is reported at 19; the repeated `brkBin` key ends at column 28.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto got = read(c.text);
        // An empty message marks a case that must succeed: its first character is the terminating
        // zero, which tests false.
        if (*c.error) {
            ASSERT_FALSE(got);
            EXPECT_EQ(got.error().text(), c.error);
        } else {
            ASSERT_TRUE(got) << got.error().text();
            EXPECT_EQ(*got, c.want);
        }
    }
    // What is written reads back.
    const MathProps set{BrkBin::Repeat, BrkBinSub::MinusPlus, 18.5f, true};
    // Every member of `set` differs from its default, so one that the writer dropped would come
    // back as the default and fail the comparison.
    auto text = sj::to_pretty_text(std::optional<MathProps>(set));
    ASSERT_TRUE(text);
    EXPECT_EQ(*read(text->c_str()), std::optional<MathProps>(set));
}

TEST(Equations, CaretOfTheEditor) {
    using scribola_doc::math_edit::MathPos;
    // A caret is a path of number pairs and an offset. The path may be left out and is then empty,
    // but the offset must be present and cannot be negative. In the array form the path comes
    // first, so `[[]]` is a path with no offset and fails with length 1.
    const struct {
        const char* json;
        std::optional<MathPos> want;
        const char* error;
    } cases[] = {
        {R"({"path": [[0, 1], [2, 0]], "off": 3})", MathPos{{{0, 1}, {2, 0}}, 3}, ""},
        {R"({"off": 0, "other": true})", MathPos{{}, 0}, ""},
        {R"([[[4, 5]], 6])", MathPos{{{4, 5}}, 6}, ""},
        {R"({"path": []})", {}, "missing field `off`"},
        {R"({"path": [[0]], "off": 1})", {}, "invalid length 1, expected a tuple of size 2"},
        {R"({"off": -1})", {}, "invalid value: integer `-1`, expected usize"},
        {R"({"off": null})", {}, "invalid type: unit value, expected usize"},
        {R"([[]])", {}, "invalid length 1, expected struct MathPos with 2 elements"},
        {R"([[], 1, 2])", {}, "invalid length 3, expected fewer elements in array"},
        {R"("here")", {}, R"(invalid type: string "here", expected struct MathPos)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto got = sj::parse_math_pos(*jsonkit::parse(c.json));
        if (*c.error) {
            ASSERT_FALSE(got);
            EXPECT_EQ(got.error().message, c.error);
        } else {
            ASSERT_TRUE(got) << got.error().text();
            EXPECT_EQ(*got, *c.want);
            // Each accepted form must also survive being written and parsed again, including those
            // given as arrays.
            EXPECT_EQ(*sj::parse_math_pos(sj::math_pos_to_value(*got)), *got);
        }
    }
}

// A peer parses the written text to the tree the value form builds.
TEST(Equations, PythonReadsTheTextAsTheValueForm) {
    const Math m = every_math_field();
    // The indented text is parsed and printed compactly by Python, then compared as a string with
    // the compact print of the value tree. Key order and the spelling of numbers therefore have to
    // agree too, not just the parsed content.
    auto out = peer::python_compact(*sj::to_pretty_text(m), "math");
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, jsonkit::to_string(sj::to_value(m)));
}
