// The block tree: block lists, paragraphs and runs, tables with rows and
// cells, content-control marks, part kinds and story names.
#include "scribola_engine/json/blocks.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "jsonkit/pull.hpp"
#include "jsonkit/read.hpp"
#include "scribola_engine/json/pretty.hpp"
#include "scribola_engine/json/table_props.hpp"
#include "scribola_engine/json/testing/generate.hpp"
#include "three_readers.hpp"

namespace sj = scribola_engine::json;
namespace doc = scribola_doc;
using doc::Blocks;
using doc::Paragraph;
using TextRun = doc::Run;
using doc::table::Table;

namespace {

// The run lengths are taken as given and never compared with the text, so a case that needs the
// two to match must add them up itself. They count UTF-8 bytes: `a`, U+FFFC and `b` take runs of
// 1, 3 and 1.
Paragraph para(std::string text, std::vector<TextRun> runs = {}) {
    Paragraph p;
    p.text = std::move(text);
    p.runs = std::move(runs);
    return p;
}

TextRun run(std::size_t len) {
    TextRun r;
    r.len = len;
    return r;
}

// The argument's type picks this overload or the one for a table, so cases of both kinds read
// alike. The block is moved into the list, which then owns it.
Blocks one(Paragraph p) {
    Blocks b;
    b.push_back(doc::para_block(std::move(p)));
    return b;
}

Blocks one(Table t) {
    Blocks b;
    b.push_back(doc::table_block(std::move(t)));
    return b;
}

// Absent properties read as an empty object does.
Table table(std::vector<float> grid) {
    // An expected table has to equal one that was read, so its properties come from the reader
    // itself, given an empty object. Filling them in by hand would tie every case here to the
    // reader's defaults.
    Table t;
    t.props = *sj::table_props_from_buffer(jsonkit::Object{});
    t.grid = std::move(grid);
    return t;
}

// Use this for a row that is compared with one that was read. Tests that look only at written
// members build a plain `Row` instead, since the properties do not matter there.
doc::table::Row form_row() {
    doc::table::Row r;
    r.props = *sj::row_props_from_buffer(jsonkit::Object{});
    return r;
}

// The same holds for cells: the properties are what the reader makes of an empty object, so a cell
// written as `{"blocks": [...]}` compares equal to this one.
doc::table::Cell form_cell() {
    doc::table::Cell c;
    c.props = *sj::cell_props_from_buffer(jsonkit::Object{});
    return c;
}

// A table holding `depth - 1` more tables, the innermost paragraph bold.
Table nested(int depth) {
    // This paragraph must stay the same as the one in `nested_text`, because the nesting test
    // compares the two as equal trees.
    Paragraph p = para("x", {run(1)});
    p.runs[0].props.bold = true;
    Blocks inner = one(std::move(p));
    // The tree grows from the inside out. Each pass wraps the current list in a cell, a row and a
    // table, and then makes that table the list for the next pass. With a depth of 3 the bold
    // paragraph is wrapped three times and the third table is returned bare, not in a list.
    for (int i = 0; i < depth; ++i) {
        doc::table::Cell cell = form_cell();
        cell.blocks = std::move(inner);
        doc::table::Row row = form_row();
        row.cells.push_back(std::move(cell));
        Table t = table({100});
        t.rows.push_back(std::move(row));
        // The last table is returned before it is wrapped in a list, so callers can pass it to
        // `one` or to `table_block`. The return after the loop is reached only for a depth of zero
        // or less.
        if (i + 1 == depth)
            return t;
        // `inner` was moved from when the cell was filled, so it has to be given a new list before
        // the next pass uses it.
        inner = one(std::move(t));
    }
    return {};
}

// Spells the text of `one(nested(depth))`. Each pass opens six levels: table object, rows, row
// object, cells, cell object and blocks. The second loop closes those six in reverse, so both
// loops must run the same number of times for the text to parse.
std::string nested_text(int depth) {
    std::string s = "[";
    for (int i = 0; i < depth; ++i)
        s += R"({"kind": "table", "grid": [100], "rows": [{"cells": [{"blocks": [)";
    s += R"({"kind": "para", "text": "x", "runs": [{"len": 1, "props": {"bold": true}}]})";
    for (int i = 0; i < depth; ++i)
        s += "]}]}]}";
    return s + "]";
}

// The whole text as written, or the writer's error.
std::string pretty(const Blocks& b) {
    // A failed write comes back as text, so a caller that compares the result with the expected
    // layout shows the writer's message in its failure.
    auto t = sj::to_pretty_text(b);
    return t ? *t : "error: " + t.error();
}

} // namespace

TEST(Blocks, ParagraphsReadersAgree) {
    Paragraph styled = para("ab", {run(1), run(1)});
    styled.runs[1].props.italic = true;
    styled.props.keep_next = true;
    // A section that is present but holds only defaults differs from no section at all. The cases
    // below tell them apart: `{}` gives this paragraph, while `null` gives one without a section.
    Paragraph sectioned = para("");
    sectioned.section = doc::SectionProps{};
    // Each case holds a text and either the wanted blocks or `nullopt` with the error. In the
    // array form the tag is not counted: `["para", ""]` has length 1 and fails because `runs` is
    // missing, while `["para", "", []]` is enough because the four later fields may be left out.
    // `null` stands for an absent section but is refused for `props`.
    const three::Case<Blocks> cases[] = {
        {"[]", Blocks{}},
        {R"([{"kind": "para", "text": "", "runs": []}])", one(para(""))},
        {R"([{"runs": [], "text": "", "kind": "para"}])", one(para(""))},
        {R"([{"kind": "para", "text": "ab", "runs": [[1], {"props": {"italic": true}, "len": 1}],
              "props": {"keepNext": true}, "extra": [1, {"a": 2}]}])",
         one(styled)},
        {R"([{"kind": "para", "text": "", "runs": [], "section": null}])", one(para(""))},
        {R"([{"kind": "para", "text": "", "runs": [], "section": {}}])", one(sectioned)},
        // The array form: the tag, then the fields in order.
        {R"([["para", "", []]])", one(para(""))},
        {R"([{"kind": "para", "text": ""}])", std::nullopt, "missing field `runs`"},
        {R"([{"text": "", "runs": []}])", std::nullopt, "missing field `kind`"},
        {R"([{"kind": "para", "text": "", "runs": [], "props": null}])", std::nullopt,
         "invalid type: unit value, expected struct ParaProps"},
        {R"([{"kind": "Para", "text": "", "runs": []}])", std::nullopt,
         "unknown variant `Para`, expected `para` or `table`"},
        {R"([["para", ""]])", std::nullopt,
         "invalid length 1, expected struct Paragraph with 6 elements"},
        {R"([["para", "", [], {}, {}, [], null, 0]])", std::nullopt,
         "invalid length 7, expected 6 elements in sequence"},
        {R"([{"kind": "para", "text": "", "text": "", "runs": []}])", std::nullopt,
         "duplicate field `text`", nullptr, three::TextAndBuffer},
        {R"({"kind": "para"})", std::nullopt, "invalid type: map, expected a sequence"},
    };
    three::check_all(cases);
}

// A list that fails part way keeps the handles of the blocks read before
// the failure and empty ones after them until it is dropped; dropping such a
// list, or a table holding one, must pass over the empty handles.
TEST(Blocks, ListFailingPartWayIsDroppedWhole) {
    // The good block is complete and the bad one lacks `runs`, so both are valid JSON and the
    // failure comes from reading the block, not from parsing the text.
    const std::string good = R"({"kind": "para", "text": "", "runs": []})";
    const std::string bad = R"({"kind": "para", "text": ""})";
    std::string many = "[";
    // Seventy finished blocks stand before the failing one, so the list has had to grow well past
    // a handful of elements by the time it is dropped.
    for (int i = 0; i < 70; ++i)
        many += good + ",";
    many += bad + "]";
    // Here the failure is inside a cell. Three paragraphs have been read into the cell's own list,
    // and the row, the table and the outer list around it are unfinished too, so dropping the
    // outermost one has to go through all of them.
    const std::string cells = R"([{"kind": "table", "grid": [], "rows": [{"cells": [{"blocks": [)" + good + "," +
                              good + "," + good + "," + bad + "]}]}]}]";
    // The first text fails at its third block of four, which leaves a block that is never reached.
    // The other two fail at their last block.
    const std::string texts[] = {"[" + good + "," + good + "," + bad + "," + good + "]", many, cells};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 120));
        EXPECT_FALSE(sj::from_text<Blocks>(text));
        // The tree must parse, since the next two readers start from it. That way the text, value
        // and buffer readers each fail and drop a partial list of their own.
        auto tree = jsonkit::parse(text);
        ASSERT_TRUE(tree);
        EXPECT_FALSE(sj::from_value<Blocks>(*tree));
        EXPECT_FALSE(sj::from_buffer<Blocks>(*tree));
    }
}

// Runs are read inside their paragraph's block, buffered on every path.
TEST(Blocks, RunsReadersAgree) {
    // More runs than the text reader gathers on the stack before a list of
    // its own, with properties on both sides of that line.
    std::vector<TextRun> six;
    // The lengths run from 1 to 6, so a run that is lost, repeated or moved while the list changes
    // its storage shows up as a wrong length. Properties sit on the second, fifth and sixth runs,
    // the last one in the separately held group of seldom-set fields.
    for (std::size_t i = 1; i <= 6; ++i)
        six.push_back(run(i));
    six[1].props.bold = true;
    six[4].props.italic = true;
    six[5].props.rare.mut().kern = 2;
    // Only the value of `runs` varies, and the loop below puts the paragraph around it. The length
    // 4294967296 is 2 to the 32nd, which would become 0 if it passed through a 32-bit integer.
    // `2.0` is refused although it is a whole number, because the type has to be an integer.
    struct Case {
        const char* runs;
        std::optional<std::vector<TextRun>> want;
        const char* error = "";
    } cases[] = {
        {"[]", std::vector<TextRun>{}},
        {"[[5]]", std::vector<TextRun>{run(5)}},
        {R"([{"len": 3, "style": 1}])", std::vector<TextRun>{run(3)}},
        {R"([{"len": 4294967296}])", std::vector<TextRun>{run(4294967296)}},
        {"[4]", std::nullopt, "invalid type: integer `4`, expected struct Run"},
        {"[[]]", std::nullopt, "invalid length 0, expected struct Run with 2 elements"},
        {"[[5, {}, 0]]", std::nullopt, "invalid length 3, expected 2 elements in sequence"},
        {R"([{"props": {}}])", std::nullopt, "missing field `len`"},
        {R"([{"len": -1}])", std::nullopt, "invalid value: integer `-1`, expected usize"},
        {R"([{"len": 2.0}])", std::nullopt, "invalid type: floating point `2.0`, expected usize"},
        {R"([{"len": "2"}])", std::nullopt, "invalid type: string \"2\", expected usize"},
        {"null", std::nullopt, "invalid type: unit value, expected a sequence"},
        {R"([{"len": 1}, {"len": 2, "props": {"bold": true}}, {"len": 3}, {"len": 4},
             {"len": 5, "props": {"italic": true}}, {"len": 6, "props": {"kern": 2}}])",
         six},
        {R"([{"len": 1}, {"len": 2}, {"len": 3}, {"len": 4}, {"len": 5}, {"len": -6}])",
         std::nullopt, "invalid value: integer `-6`, expected usize"},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        // The case built from this string holds a bare pointer into it, so the string has to be a
        // named local that outlives the check, not a temporary.
        const std::string text =
            std::string(R"([{"kind": "para", "text": "", "runs": )") + c.runs + "}]";
        // This stays empty for a case without wanted runs, which tells the check to expect the
        // error instead of a value.
        std::optional<Blocks> want;
        if (c.want)
            want = one(para("", *c.want));
        three::check(three::Case<Blocks>{text.c_str(), want, c.error});
    }
    three::check(
        three::Case<Blocks>{R"([{"kind": "para", "text": "", "runs": [{"len": 3, "len": 4}]}])",
                            std::nullopt, "duplicate field `len`", nullptr, three::TextAndBuffer});
}

// A paragraph read over one that held properties keeps none of them, nor
// writes through a group of them it shared with a copy.
TEST(Blocks, ParagraphReadOverAnotherKeepsNoneOfItsProperties) {
    // The target starts with a text, a run and every paragraph field set. Any field that the new
    // input does not mention and the reader fails to reset would therefore remain and break the
    // comparison.
    Paragraph held = para("x", {run(1)});
    held.props = scribola_engine::json::testing::every_para_field();
    // The copy is made before the read, so the two records may share a group of fields. Were the
    // reader to clear or set such a group in place, the change would show up in the copy too,
    // which the last check catches.
    const Paragraph copy = held;
    Paragraph want = para("ab", {run(2)});
    want.props.keep_next = true;
    want.props.indent_left = 10;
    jsonkit::Reader r(R"({"text": "ab", "runs": [{"len": 2}],
                          "props": {"keepNext": true, "indentLeft": 10}})");
    // `from_text` returns a new value, so it cannot show what happens to old contents. Calling the
    // table's text reader directly lets the test pass a paragraph that is already filled.
    const jsonkit::TypeReader& d = jsonkit::Readers<Paragraph>::table;
    ASSERT_TRUE(d.text(d, r, &held));
    EXPECT_EQ(held, want);
    EXPECT_EQ(copy.props, scribola_engine::json::testing::every_para_field());
}

TEST(Blocks, TablesReadersAgree) {
    // The cases that expect this table write the grid as whole numbers, `[100, 200]`, which are
    // accepted for float widths. The array form stops after the rows, since the fourth field, the
    // control marks, may be left out.
    Table plain = table({100, 200});
    // The table's marks leave out `open` and the row's give it as an empty list. Both must read as
    // the same record, with no opening marks and a close count of 2.
    Table closing = table({});
    closing.controls.close = 2;
    doc::table::Row row = form_row();
    row.controls.close = 2;
    closing.rows.push_back(row);
    // The four `missing field` cases go down one level at a time: table, table, row, cell. The
    // grid width `1e39` is a valid double but lies above the largest float, about 3.4e38, so it
    // must give an error and not infinity.
    const three::Case<Blocks> cases[] = {
        {R"([{"kind": "table", "grid": [100, 200], "rows": []}])", one(plain)},
        {R"([["table", {}, [100, 200], []]])", one(plain)},
        {R"([{"kind": "table", "grid": [], "controls": {"close": 2},
              "rows": [{"cells": [], "controls": {"open": [], "close": 2}}]}])",
         one(closing)},
        {R"([{"kind": "table", "rows": []}])", std::nullopt, "missing field `grid`"},
        {R"([{"kind": "table", "grid": []}])", std::nullopt, "missing field `rows`"},
        {R"([{"kind": "table", "grid": [], "rows": [{}]}])", std::nullopt, "missing field `cells`"},
        {R"([{"kind": "table", "grid": [], "rows": [{"cells": [{}]}]}])", std::nullopt,
         "missing field `blocks`"},
        {R"([["table", {}, []]])", std::nullopt,
         "invalid length 2, expected struct Table with 4 elements"},
        {R"([{"kind": "table", "grid": [], "rows": [], "controls": null}])", std::nullopt,
         "invalid type: unit value, expected struct ControlWrap"},
        {R"([{"kind": "table", "grid": [1e39], "rows": []}])", std::nullopt,
         "invalid value: floating point `1000000000000000000000000000000000000000.0`, expected "
         "f32"},
    };
    three::check_all(cases);
}

// Inside a cell blocks are buffered, so their tag may be an index; a story's
// own list is read from text, where it may not.
TEST(Blocks, TagIndexOnlyInsideCells) {
    // The index counts the kinds from zero in the order `para`, `table`, so 1 names a table. The
    // outer table has to use its name, since its own tag is not inside a cell.
    const char* in_cell =
        R"([{"kind": "table", "grid": [], "rows": [{"cells": [{"blocks": [{"kind": 1, "grid": [], "rows": []}]}]}]}])";
    auto read = sj::from_text<Blocks>(in_cell);
    ASSERT_TRUE(read) << read.error().text();
    EXPECT_TRUE((*read)[0]->table()->rows[0].cells[0].blocks[0]->is_table());

    // The same block at the top level must be refused, and the value reader below must refuse it
    // with the same message. Accepting the index there would make the outcome depend on which
    // reader was used.
    auto top = sj::from_text<Blocks>(R"([{"kind": 1, "grid": [], "rows": []}])");
    ASSERT_FALSE(top);
    EXPECT_EQ(top.error().message, "invalid type: integer `1`, expected variant identifier");
    auto value = sj::blocks_from_value(*jsonkit::parse(R"([{"kind": 1, "grid": [], "rows": []}])"));
    ASSERT_FALSE(value);
    EXPECT_EQ(value.error().message, "invalid type: integer `1`, expected variant identifier");
}

TEST(Blocks, WrittenLayout) {
    EXPECT_EQ(pretty(Blocks{}), "[]");
    EXPECT_EQ(pretty(one(para(""))), "[\n  {\n    \"kind\": \"para\",\n    \"text\": \"\",\n"
                                     "    \"runs\": []\n  }\n]");
    EXPECT_EQ(pretty(one(para("ab", {run(2)}))),
              "[\n  {\n    \"kind\": \"para\",\n    \"text\": \"ab\",\n    \"runs\": [\n"
              "      {\n        \"len\": 2\n      }\n    ]\n  }\n]");
    // Whole widths are written with a fraction, so 100 comes out as `100.0`. The width 0.5 has an
    // exact float form and prints without rounding digits.
    Table t = table({100, 0.5f});
    doc::table::Row row;
    doc::table::Cell cell;
    // Only the cell has marks. Its empty `open` list is still written once the record as a whole
    // is not the default one. Equal first and last positions at the end then prove that neither
    // the row nor the table wrote a `controls` key.
    cell.controls.close = 2;
    row.cells.push_back(cell);
    t.rows.push_back(row);
    const std::string text = pretty(one(t));
    EXPECT_NE(text.find("\"grid\": [\n      100.0,\n      0.5\n    ]"), std::string::npos) << text;
    EXPECT_NE(text.find("\"blocks\": [],\n"
                        "            \"controls\": {\n"
                        "              \"open\": [],\n"
                        "              \"close\": 2\n"),
              std::string::npos)
        << text;
    // The row has no marks: no "controls" key of its own.
    EXPECT_EQ(text.find("\"controls\""), text.rfind("\"controls\""));
}

// A run's properties, a paragraph's own and its mark are left out exactly
// when they equal the default record: each field set alone is written, and
// so is a seldom-set character field in a group shared with a copy, while a
// group made and then emptied is left out as the default one is.
TEST(Blocks, PropertiesLeftOutExactlyWhenDefault) {
    using doc::props::CharProps;
    using doc::props::ParaProps;
    const CharProps every_char = scribola_engine::json::testing::every_char_field();
    const ParaProps every_para = scribola_engine::json::testing::every_para_field();
    // The default record stands first as the case that must be left out. The loops that check for
    // a difference from the default start at index 1 because of it.
    std::vector<std::pair<std::string, CharProps>> chars = {{"none", CharProps{}}};
// The macro is applied to each name in the field list, so a field added to that list gets a case
// without any change here. The case copies that one field from the fully set record and is named
// after the field.
#define CHAR_ALONE(x)                                                                              \
    {                                                                                              \
        CharProps c;                                                                               \
        c.x = every_char.x;                                                                        \
        chars.emplace_back(#x, c);                                                                 \
    }
// Fields in the seldom-set group are reached through `mut()`, which gives a group that may be
// written to, while `rare->` only reads. That is why they need a macro of their own.
#define RARE_ALONE(x)                                                                              \
    {                                                                                              \
        CharProps c;                                                                               \
        c.rare.mut().x = every_char.rare->x;                                                       \
        chars.emplace_back(#x, c);                                                                 \
    }
    SCRIBOLA_CHAR_FIELDS(CHAR_ALONE)
    SCRIBOLA_CHAR_RARE_FIELDS(RARE_ALONE)
#undef CHAR_ALONE
#undef RARE_ALONE
    {
        // Setting and then resetting `kern` leaves a group that exists but holds nothing. It has
        // to compare equal to the default record, which has no such group, or the writer would put
        // out an empty `props` object.
        CharProps emptied;
        emptied.rare.mut().kern = 2;
        emptied.rare.mut().kern.reset();
        chars.emplace_back("group emptied", emptied);
        CharProps shared;
        shared.rare.mut().scale = 50;
        // The group now has more than one owner, and the field in it must still be seen and
        // written. The case after this does the same with the emptied group, which must still be
        // left out when shared.
        const CharProps copy = shared;
        chars.emplace_back("group shared", copy);
        CharProps emptied_shared = emptied;
        chars.emplace_back("emptied group shared", emptied_shared);
    }
    std::vector<std::pair<std::string, ParaProps>> paras = {{"none", ParaProps{}}};
#define PARA_ALONE(x)                                                                              \
    {                                                                                              \
        ParaProps p;                                                                               \
        p.x = every_para.x;                                                                        \
        paras.emplace_back(#x, p);                                                                 \
    }
    SCRIBOLA_PARA_FIELDS(PARA_ALONE)
#undef PARA_ALONE
    // Every field set alone is away from the default: the cases cover them all.
    for (std::size_t i = 1; i < chars.size() - 3; ++i)
        EXPECT_FALSE(chars[i].second == CharProps{}) << chars[i].first;
    for (std::size_t i = 1; i < paras.size(); ++i)
        EXPECT_FALSE(paras[i].second == ParaProps{}) << paras[i].first;

    // In text and in the value, the member is there exactly when the record
    // is not the default one.
    auto check = [](const Paragraph& p, const std::string& name, bool run_props, bool props,
                    bool mark) {
        auto text = sj::to_pretty_text(p);
        ASSERT_TRUE(text) << name;
        auto value = sj::paragraph_to_value(p);
        ASSERT_TRUE(value) << name;
        // The text and the value are produced by separate calls, so each is examined. A member
        // left out by one and written by the other would fail for just one of the two passes.
        for (const jsonkit::Value& v : {*jsonkit::parse(*text), *value}) {
            const jsonkit::Value& first_run = v.get("runs")->get_array().at(0);
            EXPECT_EQ(first_run.get("props") != nullptr, run_props) << name << "\n" << *text;
            EXPECT_EQ(v.get("props") != nullptr, props) << name << "\n" << *text;
            EXPECT_EQ(v.get("mark") != nullptr, mark) << name << "\n" << *text;
        }
    };
    for (const auto& [name, c] : chars) {
        Paragraph p = para("x", {run(1)});
        p.runs[0].props = c;
        p.mark = c;
        // The expected flag comes from comparing with the default record, not from the case's
        // name, so the rule under test is that writing and equality agree. The same record goes
        // into the run and the mark, so both must appear or vanish together while the paragraph's
        // own `props` stays absent.
        const bool written = !(c == CharProps{});
        check(p, name, written, false, written);
    }
    for (const auto& [name, props] : paras) {
        Paragraph p = para("x", {run(1)});
        p.props = props;
        check(p, name, false, !(props == ParaProps{}), false);
    }
}

// A table's, row's or cell's content-control marks are left out exactly
// when there are none.
TEST(Blocks, ControlMarksLeftOutExactlyWhenNone) {
    doc::ContentControl control;
    control.tag = "t";
    // The two halves of the record are tried one at a time. A writer that looked only at the
    // opening list would drop the close count, and one that looked only at the count would drop
    // the opening list.
    doc::ControlWrap opening;
    opening.open.push_back(control);
    doc::ControlWrap closing;
    closing.close = 1;
    const std::pair<const char*, doc::ControlWrap> cases[] = {
        {"none", doc::ControlWrap{}}, {"open", opening}, {"close", closing}};
    for (const auto& [name, marks] : cases) {
        Table t = table({10});
        doc::table::Row row;
        row.cells.emplace_back();
        // All three levels get the same marks, so one flag describes what is expected of the
        // table, its row and its cell.
        row.cells[0].controls = marks;
        row.controls = marks;
        t.rows.push_back(row);
        t.controls = marks;
        const bool written = !(marks == doc::ControlWrap{});
        auto value = sj::table_to_value(t);
        ASSERT_TRUE(value) << name;
        const jsonkit::Value text = *jsonkit::parse(pretty(one(t)));
        // The text holds a list around the table and the value holds the table itself, so the
        // first element is taken from the parsed text to make the two comparable.
        for (const jsonkit::Value& v : {*text.get(std::size_t{0}), *value}) {
            const jsonkit::Value& r = v.get("rows")->get_array().at(0);
            EXPECT_EQ(v.get("controls") != nullptr, written) << name;
            EXPECT_EQ(r.get("controls") != nullptr, written) << name;
            EXPECT_EQ(r.get("cells")->get_array().at(0).get("controls") != nullptr, written)
                << name;
        }
    }
}

// Canonical text reads and writes back byte for byte; the model reads back
// from its text and from its value equal.
TEST(Blocks, RoundTrips) {
    // The literal is split because a hex escape takes in every hex digit after it, and `b` is one.
    // U+FFFC takes three bytes, so the runs of 1, 3 and 1 cover all five bytes, and the single
    // mark matches the single object added below.
    Paragraph p = para("a\xEF\xBF\xBC"
                       "b",
                       {run(1), run(3), run(1)});
    p.runs[1].props.bold = true;
    p.mark.italic = true;
    p.props.keep_lines = true;
    p.objects.push_back(doc::InlineObject(doc::InlineObject::BookmarkStart{"here"}));
    p.section = doc::SectionProps{};
    Blocks blocks = one(std::move(p));
    // A nested table and a paragraph with a quote, a newline, a tab and a non-ASCII letter go
    // through the same list, so structure and escaping are checked together.
    blocks.push_back(doc::table_block(nested(3)));
    blocks.push_back(doc::para_block(para("\"quoted\"\n\ttab é")));

    const std::string text = pretty(blocks);
    auto back = sj::from_text<Blocks>(text);
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_TRUE(*back == blocks);
    // Equal models alone would not show a change in layout or number format, so the model that was
    // read back is written again and compared as text.
    EXPECT_EQ(pretty(*back), text);

    auto value = sj::blocks_to_value(blocks);
    ASSERT_TRUE(value) << value.error();
    auto from_value = sj::blocks_from_value(*value);
    ASSERT_TRUE(from_value) << from_value.error().text();
    EXPECT_TRUE(*from_value == blocks);
    // The value tree holds what the text says.
    EXPECT_TRUE(*jsonkit::parse(text) == *value);
}

// Each table level costs six levels: eighteen tables read back, twenty-one
// reach the 128th level. The writer refuses what the reader would.
TEST(Blocks, NestingBounded) {
    // The outer list is level 1 and each table adds six, so eighteen tables reach 109, and the
    // paragraph, its runs, the run and its properties take that to 113. With twenty-one tables the
    // blocks end at level 127, and the paragraph's object opens the 128th, which is refused.
    auto ok = sj::from_text<Blocks>(nested_text(18));
    ASSERT_TRUE(ok) << ok.error().text();
    EXPECT_TRUE(*ok == one(nested(18)));
    auto deep = sj::from_text<Blocks>(nested_text(21));
    ASSERT_FALSE(deep);
    EXPECT_EQ(deep.error().message, "recursion limit exceeded");
    auto parsed = jsonkit::parse(nested_text(21));
    EXPECT_FALSE(parsed);

    // Twenty-four tables give 1 + 24 * 6 = 145 levels before the innermost paragraph, well past
    // the limit. Without this refusal the writer could produce text that `from_text` then rejects.
    auto written = sj::to_pretty_text(one(nested(24)));
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().find("cannot write `"), std::string::npos) << written.error();
    EXPECT_TRUE(sj::to_pretty_text(one(nested(18))));
}

// A grid width that is not finite would be written as a null the reader
// refuses: the writer fails instead.
TEST(Blocks, NonFiniteGridFailsTheWrite) {
    Table t = table({std::numeric_limits<float>::infinity()});
    auto written = sj::to_pretty_text(one(t));
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), "cannot write `grid`: the number is not finite");
}

TEST(Blocks, StoryRefs) {
    struct Case {
        const char* json;
        std::optional<doc::StoryRef> want;
        const char* error;
    } cases[] = {
        {R"("body")", doc::StoryRef::body(), ""},
        {R"({"body": null})", doc::StoryRef::body(), ""},
        {R"({"part": 7})", doc::StoryRef::part(7), ""},
        {R"({"part": -1})", std::nullopt, "invalid value: integer `-1`, expected u32"},
        {R"("Body")", std::nullopt, "unknown variant `Body`, expected `body` or `part`"},
        {R"({"part": 1, "body": null})", std::nullopt,
         "invalid value: map, expected map with a single key"},
        {R"("part")", std::nullopt, "invalid type: unit variant, expected newtype variant"},
        {"3", std::nullopt, "invalid type: integer `3`, expected string or map"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // Only the value reader is tried here. `part` needs its number, so the bare string is
        // refused, while `body` carries nothing and may be a string or a key with `null`. An
        // object must have exactly one key.
        auto got = sj::story_ref_from_value(*jsonkit::parse(c.json));
        if (c.want) {
            ASSERT_TRUE(got) << got.error().text();
            EXPECT_EQ(*got, *c.want);
            // Both spellings of the body read as the same reference, but the writer has only one
            // form for it, the plain string. The longer spelling therefore cannot come back
            // unchanged and is excused by name.
            EXPECT_TRUE(sj::story_ref_to_value(*got) == *jsonkit::parse(c.json) ||
                        std::string_view(c.json) == R"({"body": null})");
        } else {
            ASSERT_FALSE(got);
            EXPECT_EQ(got.error().message, c.error);
        }
    }
}

TEST(Blocks, PartKindsAndSeparators) {
    // Names are matched with their exact case, so `textbox` is refused although it differs from
    // `textBox` in one letter.
    const three::Case<doc::PartKind> kinds[] = {
        {R"("textBox")", doc::PartKind::TextBox},
        {R"("header")", doc::PartKind::Header},
        {R"("textbox")", std::nullopt,
         "unknown variant `textbox`, expected one of `header`, `footer`, `footnote`, `endnote`, "
         "`comment`, `textBox`"},
    };
    three::check_all(kinds);

    // An absent separator and an empty one are different values: `null` gives no list, while `[]`
    // gives a list without blocks. Treating them alike would lose that difference.
    doc::NoteSeparators empty_separator;
    empty_separator.separator = Blocks{};
    const three::Case<doc::NoteSeparators> separators[] = {
        {R"({"separator": null})", doc::NoteSeparators{}},
        {R"({"separator": []})", empty_separator},
    };
    three::check_all(separators);
}

// Objects are kept as read even when the text's U+FFFC characters and the
// list disagree; looking one up stays within the list.
TEST(Blocks, ObjectsKeptWhenTextDisagrees) {
    auto read = sj::from_text<Blocks>(
        R"([{"kind": "para", "text": "\uFFFC\uFFFC", "runs": [{"len": 6}],
             "objects": [{"type": "fieldEnd"}]},
            {"kind": "para", "text": "a", "runs": [{"len": 9}],
             "objects": [{"type": "fieldEnd"}, {"type": "controlEnd"}]}])");
    ASSERT_TRUE(read) << read.error().text();
    // The text is two marks of three bytes each, at offsets 0 and 3, with one object. The first
    // mark finds it; the second would be entry 1 of a list of one, so the lookup gives null
    // instead of reading past the end.
    const Paragraph& two_marks = *(*read)[0]->para();
    EXPECT_EQ(two_marks.objects.size(), 1u);
    EXPECT_NE(two_marks.object_at(0), nullptr);
    EXPECT_EQ(two_marks.object_at(3), nullptr);
    // Here the list is longer than the number of marks, and the run claims 9 bytes of a one-byte
    // text. Both are kept as read. Offset 0 holds `a`, not a mark, so no object is returned even
    // though two are stored.
    const Paragraph& no_marks = *(*read)[1]->para();
    EXPECT_EQ(no_marks.objects.size(), 2u);
    EXPECT_EQ(no_marks.runs[0].len, 9u);
    EXPECT_EQ(no_marks.object_at(0), nullptr);
}

// Every paragraph read takes a stamp of its own, later ones larger.
TEST(Blocks, ParagraphsReadTakeGrowingStamps) {
    auto read = sj::from_text<Blocks>(R"([{"kind": "para", "text": "", "runs": []},
                                          {"kind": "para", "text": "", "runs": []}])");
    ASSERT_TRUE(read) << read.error().text();
    // Blocks are read in list order, so the second paragraph's stamp must be the larger. A first
    // stamp of 0 would fail.
    const std::uint64_t first = (*read)[0]->para()->rev, second = (*read)[1]->para()->rev;
    EXPECT_NE(first, 0u);
    EXPECT_LT(first, second);
}

// Blocks and inline objects whose tag comes first are read straight from
// the text; with the tag last they are buffered first. Both layouts of one
// block have the same length on one line, so that they must give the same
// value or the same error text, position included.
TEST(Blocks, TagFirstReadsAsBuffered) {
    // The decimal lies just above 1 + 2^-24, halfway between two floats. Rounded directly it goes
    // up to 1 + 2^-23, but as a double it first becomes the exact half and then rounds to the even
    // neighbour, 1. The integer is 2^55 + 2^31 + 1 and behaves the same way: up to 2^55 + 2^32
    // directly, down to 2^55 through a double. Both layouts must round alike.
    const char* paras[] = {
        R"("text": "ab", "runs": [{"len": 1}, {"len": 1, "props": {"bold": true, "size": 10.5}}])",
        R"("text": "a", "runs": [{"props": {"italic": true}, "len": 1}], "extra": {"k": [1]})",
        R"("text": "a", "runs": [[1], {"len": 0, "style": 2}], "props": {"keepNext": true})",
        R"("text": "￼￼￼￼", "runs": [{"len": 12}], "objects": [{"type": "field", "instr": "PAGE"}, )"
        R"({"instr": "X", "type": "fieldStart"}, {"type": "noteRef", "kind": {"endnote": null}, "id": 4}, )"
        R"({"type": "ruby", "base": "a", "ruby": "b", "align": "center", "size": 1, "raise": 1}])",
        R"("text": "", "runs": [], "mark": {"bold": true}, "section": {})",
        // Numbers whose float is not the nearest one once rounded through
        // the buffered double: a long decimal and a long integer.
        R"("text": "", "runs": [], "props": {"indentLeft": 1.000000059604644775390625000001})",
        R"("text": "", "runs": [], "props": {"indentLeft": 36028799166447617})",
        // Errors: in the block, its runs, its objects and their numbers.
        R"("text": "")",
        R"("text": "", "runs": [], "props": null)",
        R"("text": "", "text": "", "runs": [])",
        R"("text": "", "runs": [], "kind": "para")",
        R"("text": "", "runs": [{"len": -1}])",
        R"("text": "", "runs": [{"len": 1, "props": {"size": 1e39}}])",
        R"("text": "", "runs": [{"len": 1, "len": 2}])",
        R"("text": "", "runs": [], "objects": [{"type": "field"}])",
        R"("text": "", "runs": [], "objects": [{"type": "ruby", "base": "a", "ruby": "b", "align": "justify"}])",
        R"("text": "", "runs": [], "objects": [{"type": "shape", "rect": [0, 0, 1], "kind": "star"}])",
    };
    // In the first table the paragraphs inside the cell place their tag last and first, so both
    // orders also occur below a table whose own tag is moved.
    const char* tables[] = {
        R"("grid": [100], "rows": [{"cells": [{"blocks": [{"text": "x", "runs": [{"len": 1}], )"
        R"("kind": "para"}, {"kind": "para", "text": "y", "runs": [{"len": 1}]}]}]}])",
        R"("grid": [1e39], "rows": [])",
        R"("grid": [], "rows": [{"cells": [{"blocks": [{"kind": "para", "text": ""}]}]}])",
    };
    auto check = [](const char* kind, const char* rest) {
        const std::string tag = std::string(R"("kind": ")") + kind + "\"";
        // The two layouts hold the same characters in another order, so the closing brace falls at
        // the same column in both. The length check guards this, since the error texts compared
        // below include the position.
        const std::string first = "[{" + tag + ", " + rest + "}]";
        const std::string last = "[{" + std::string(rest) + ", " + tag + "}]";
        ASSERT_EQ(first.size(), last.size());
        SCOPED_TRACE(first);
        auto fast = sj::from_text<Blocks>(first);
        auto buffered = sj::from_text<Blocks>(last);
        // The streamed message is evaluated only when the assertion fails, which means exactly one
        // of the two reads failed. The conditional then picks the one that has an error.
        ASSERT_EQ(bool(fast), bool(buffered)) << (fast ? buffered.error() : fast.error()).text();
        if (fast)
            EXPECT_TRUE(*fast == *buffered);
        else
            EXPECT_EQ(fast.error().text(), buffered.error().text());
    };
    for (const char* rest : paras)
        check("para", rest);
    for (const char* rest : tables)
        check("table", rest);
    // The objects of a paragraph likewise: tag first, or last and buffered.
    const std::pair<const char*, const char*> objects[] = {
        {"shape",
         R"("kind": "textBox", "w": 120, "h": 40.5, "fill": [255, 0, 0], "story": 7, )"
         R"("float": {"wrap": "square", "x": 12}, "effects": {"softEdge": 2.5}, "extra": {"id": 3})"},
        {"shape", R"("kind": "ellipse", "w": 1, "h": 2, "fill": null, "unknown": [1])"},
        {"shape", R"("kind": "ellipse", "w": 1.000000059604644775390625000001, "h": 2)"},
        {"shape", R"("w": 1, "h": 2)"},
        {"shape", R"("kind": "ellipse", "w": 1, "h": 2, "w": 3)"},
        {"shape", R"("kind": "ellipse", "w": 1e39, "h": 2)"},
        {"group", R"("w": 100, "h": 50, "ch_w": 200, "ch_h": 100, "children": [{"x": 1, "y": 2, )"
                  R"("obj": {"type": "shape", "kind": "heart", "w": 1, "h": 1}}])"},
        {"group", R"("w": 1, "h": 1, "ch_w": 1, "ch_h": 1, "children": null)"},
        {"graphic",
         R"("w": 300, "h": 200, "alt": "sales", "graphic": {"kind": "chart", "items": [], "w": 300, "h": 200})"},
        {"graphic", R"("w": 300, "h": 200)"},
        {"equation", R"("linear": "x^2", "display": true, "math": {"nodes": [], "x": 1})"},
        {"equation",
         R"("linear": "x^2", "display": true, "math": {"nodes": [{"t": "run", "text": "x"}]})"},
        {"equation", R"("display": true)"},
    };
    for (const auto& [type, rest] : objects) {
        const std::string tag = std::string(R"("type": ")") + type + "\"";
        auto in_para = [](const std::string& object) {
            return R"([{"kind": "para", "text": "", "runs": [], "objects": [)" + object + "]}]";
        };
        const std::string first = in_para("{" + tag + ", " + rest + "}");
        const std::string last = in_para("{" + std::string(rest) + ", " + tag + "}");
        SCOPED_TRACE(first);
        auto fast = sj::from_text<Blocks>(first);
        auto buffered = sj::from_text<Blocks>(last);
        ASSERT_EQ(bool(fast), bool(buffered)) << (fast ? buffered.error() : fast.error()).text();
        if (fast)
            EXPECT_TRUE(*fast == *buffered);
        else
            EXPECT_EQ(fast.error().message, buffered.error().message);
    }
    // A tag written with an escape is found as well, on the buffered path.
    auto escaped = sj::from_text<Blocks>(R"([{"\u006bind": "para", "text": "", "runs": []}])");
    ASSERT_TRUE(escaped) << escaped.error().text();
    EXPECT_TRUE(*escaped == one(para("")));
}

// A paragraph's text is decoded whole however long it is and wherever its
// escapes fall, each paragraph into its own text, and its errors stand where
// the string reader puts them.
TEST(Blocks, ParagraphTextsDecodedWhole) {
    // Long enough that its decoded bytes come in several pieces.
    std::string long_json, long_text;
    // Each pass adds 13 bytes of JSON that decode to 7: a quote, a two-byte letter and a newline
    // are escaped. With the surrogate pair at the end, 1572 bytes of JSON become 844 bytes of
    // text.
    for (int i = 0; i < 120; ++i) {
        long_json += R"(ab\"c\u00e1\n)";
        long_text += "ab\"c\xC3\xA1\n";
    }
    long_json += R"(\ud83d\ude00)";
    long_text += "\xF0\x9F\x98\x80";
    // A short text with an escape and one without follow the long one. Pieces left over from an
    // earlier paragraph would show up in one of them.
    const std::string text = R"([{"kind": "para", "text": ")" + long_json +
                             R"(", "runs": []}, )"
                             R"({"kind": "para", "text": "x\ty", "runs": []}, )"
                             R"({"kind": "para", "text": "plain", "runs": []}])";
    auto got = sj::from_text<Blocks>(text);
    ASSERT_TRUE(got) << got.error().text();
    ASSERT_EQ(got->size(), 3u);
    EXPECT_EQ((*got)[0]->para()->text, long_text);
    EXPECT_EQ((*got)[1]->para()->text, "x\ty");
    EXPECT_EQ((*got)[2]->para()->text, "plain");
    jsonkit::Reader r(text);
    jsonkit::Value node;
    // The buffered path starts from a node read out of the same text, so its decoding can be
    // compared with the direct read.
    ASSERT_TRUE(jsonkit::read_value(r, node, true));
    auto buffered = sj::blocks_from_buffer(node);
    ASSERT_TRUE(buffered) << buffered.error().text();
    EXPECT_TRUE(*buffered == *got);

    struct Bad {
        std::string json;
        const char* error;
    };
    const std::string head = R"([{"kind": "para", "text": )";
    // The opening quote is column 27. A bad escape is reported at the offending byte: in `"a\x"`
    // the `x` is column 30. The invalid UTF-8 pair is reported at the closing quote, column 31. A
    // value of the wrong type is reported just past the whole block: for `12` the closing brace is
    // column 41 and the error says 42.
    const Bad bad[] = {
        {head + R"("a\x", "runs": []}])", "invalid escape at line 1 column 30"},
        {head + R"("a\ud800b", "runs": []}])", "unexpected end of hex escape at line 1 column 35"},
        {head + "\"a\x01\", \"runs\": []}]",
         "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 29"},
        {head + "\"a\xC3\x28\", \"runs\": []}]", "invalid unicode code point at line 1 column 31"},
        {head + R"(12, "runs": []}])",
         "invalid type: integer `12`, expected a string at line 1 column 42"},
        {head + R"(null, "runs": []}])",
         "invalid type: unit value, expected a string at line 1 column 44"},
        {head + R"("ab)", "EOF while parsing a string at line 1 column 29"},
        {head + "\"" + long_json + R"(\q", "runs": []}])", "invalid escape at line 1 column 1601"},
        // A paragraph's objects fail where their list reader stops.
        {head + R"("", "runs": [], "objects": [{"type": "fieldEnd"}, )"
                R"({"type": "bookmarkStart", "name": "a"}, {"type": "bookmarkEnd"}]}])",
         "missing field `name` at line 1 column 142"},
        {head + R"("", "runs": [], "objects": [{"type": "fieldEnd"}, 7]}])",
         "invalid type: integer `7`, expected internally tagged enum InlineObject at line 1 column "
         "80"},
        {head + R"("", "runs": [], "objects": [{"type": "fieldEnd"} {"type": "fieldEnd"}]}])",
         "expected `,` or `]` at line 1 column 76"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.json);
        auto failed = sj::from_text<Blocks>(b.json);
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error().text(), b.error);
    }
}

// Texts read again are shared with the copy read before them; texts that
// look alike at their ends and in their lengths, read in turns, each keep
// their own value.
TEST(Blocks, AlikeTextsKeepTheirOwnValues) {
    // The first two names share their length, their first eight and their last eight bytes, and
    // differ only in the ninth. The third has the same two ends without a middle byte. Comparing
    // only ends and length would mix up the first two. Repeated names, an empty one and one with
    // an escape are placed between them.
    const std::vector<std::string> names = {"abcdefgh1ijklmnop",
                                            "abcdefgh2ijklmnop",
                                            "abcdefghijklmnop",
                                            "",
                                            "a",
                                            "b",
                                            "Aptos",
                                            "Aptos Display",
                                            "Aptos",
                                            "abcdefgh1ijklmnop",
                                            "x\"y",
                                            "Arial"};
    std::string runs = "[";
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string escaped;
        // The quote is the only character in these names that JSON needs escaped. The escaped form
        // is used in the text, while the checks compare with the plain name.
        for (char c : names[i]) {
            if (c == '"')
                escaped += '\\';
            escaped += c;
        }
        // Each name is used for both the font and the style of its run, so the same text is read
        // twice in a row, once for each field.
        runs += (i ? ", " : "") + std::string(R"({"len": 1, "props": {"font": ")") + escaped +
                R"(", "style": ")" + escaped + "\"}}";
    }
    runs += "]";
    const std::string text = R"([{"kind": "para", "text": "", "runs": )" + runs + "}]";
    // Later rounds read texts that have all been read before, so a wrong match with an earlier
    // value would show up there even if the first round went well.
    for (int round = 0; round < 3; ++round) {
        auto got = sj::from_text<Blocks>(text);
        ASSERT_TRUE(got) << got.error().text();
        const auto& read = (*got)[0]->para()->runs;
        ASSERT_EQ(read.size(), names.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            SCOPED_TRACE(names[i]);
            ASSERT_TRUE(read[i].props.font.has_value());
            EXPECT_EQ(*read[i].props.font, names[i]);
            ASSERT_TRUE(read[i].props.style.has_value());
            EXPECT_EQ(*read[i].props.style, names[i]);
        }
    }
}
