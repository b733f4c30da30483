// The table commands that compute, reorder and resize: formulas and their
// fields, sorting, text to table, quick tables, AutoFit and distribution, the
// pen and eraser on laid-out pages and border drags. Command steps run
// through the typed-script runner, which also checks undo and redo.
#include <gtest/gtest.h>

#include <cmath>

#include "scribola_doc/object_helpers.hpp"
#include "scribola_engine/page_layout.hpp"
#include "scribola_engine/references.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_engine/table_cmds.hpp"
#include "script_support.hpp"
#include "support.hpp"
#include "table_fixture.hpp"
#include "tables/table_draw.hpp"
#include "tables/table_formula.hpp"
#include "tables/table_resize.hpp"
#include "test_peer/rows.hpp"

using namespace scribola_engine;
using scribola_doc::Document;
using scribola_doc::Path;
using scribola_doc::Pos;
using scribola_doc::StoryRef;
using scribola_doc::Table;
using session::Selection;
using session::Session;
namespace tf = cmd::table_formula;

using namespace table_fixture;

namespace table_tools_test {

std::string eval(const Table& t, std::size_t row, std::size_t cell, std::string_view formula) {
    auto r = tf::evaluate_field_with(t, nullptr, std::nullopt, row, cell, formula);
    return r.ok() ? r.value() : "error: " + r.error().text();
}

} // namespace table_tools_test

using namespace table_tools_test;

TEST(TableFormula, Evaluation) {
    // Column A: Qty, 1, 2, (empty), formula row; column B: 1, x, 2, 3, formula row.
    const Table t = text_table({{"Qty", "1"}, {"1", "x"}, {"2", "2"}, {"", "3"}, {"", ""}});
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"=SUM(ABOVE)", "3"},
        {"=-2^2", "4"},
        {"=2^3^2", "512"},
        {"=10/4", "2.50"},
        {"=7", "7"},
        {"=1<2", "1"},
        {"=MOD(-7,3)", "2"},
        {"=INT(-2.5)", "-3"},
        {"=ROUND(-2.5,0)", "-3"},
        {"=ROUND(1234.5,-2)", "1200"},
        {"=TRUE()", "1"},
        {"=IF(0,1/0,5)", "5"},
        {"=DEFINED(1/0)", "0"},
        {"=SUM(A2:A3)", "3"},
        {"=A3*B4", "6"},
        {"=COUNT(B1:B4)", "3"},
        {"=1234.5 \\# \"#,##0.00\"", "1,234.50"},
        // The picture after \# begins and ends at Unicode white space.
        {"=1234.5 \\#\u00A0#,##0.00\u2003x", "1,234.50"},
        {"=3 \\* roman", "iii"},
        {"=1/0", "error: division by zero"},
        {"=MOD(5,0)", "error: division by zero"},
        {"=ABOVE", "error: syntax error: a range or ABOVE/LEFT/RIGHT/BELOW needs a function, such as SUM"},
        {"=1+ABOVE", "error: syntax error: a range can only be used inside a function"},
        {"=IF(1,ABOVE,0)", "error: syntax error: a range can only be used inside a function"},
        {"=SUM()", "error: syntax error: SUM() needs an argument"},
        {"=TRUE(1)", "error: TRUE takes no arguments"},
        {"=FOO(1)", "error: unknown formula function `FOO`"},
        {"=b9", "error: B9 doesn't hold a number"},
        {"=1<2=1", "error: syntax error: unexpected text after the formula"},
        {"=SUM(A1", "error: syntax error: `SUM` needs `,` or `)` between its arguments"},
        {"=SUM(", "error: syntax error: the formula ends too soon"},
        {"=A1:", "error: syntax error: a range ends with a cell reference, such as B4"},
        {"=A1:ABOVE", "error: syntax error: `ABOVE` isn't a cell reference"},
        {"=BL1", "error: syntax error: `BL1` isn't a cell reference or a function"},
        {"=1..2", "error: syntax error: `1..2` isn't a number"},
        {"=1 & 2", "error: syntax error: `&` isn't part of a formula"},
        {"=AND(LEFT)", "error: AND has no numbers to test"},
    };
    for (auto [formula, shown] : cases)
        EXPECT_EQ(eval(t, 4, 0, formula), shown) << formula;
    // The B column walk: 3, 2 and then x ends it.
    EXPECT_EQ(eval(t, 4, 1, "=SUM(ABOVE)"), "5");
    // In the first row and column.
    EXPECT_EQ(eval(t, 0, 0, "=SUM(ABOVE)"), "0");
    EXPECT_EQ(eval(t, 0, 0, "=PRODUCT(LEFT)"), "1");
    // Nesting: 32 levels pass, 33 fail; so does a long row of minus signs.
    const std::string deep32 = "=" + std::string(32, '(') + "1" + std::string(32, ')');
    const std::string deep33 = "=" + std::string(33, '(') + "1" + std::string(33, ')');
    EXPECT_EQ(eval(t, 0, 0, deep32), "1");
    EXPECT_EQ(eval(t, 0, 0, deep33), "error: syntax error: the formula is nested too deeply");
    EXPECT_EQ(eval(t, 0, 0, "=" + std::string(33, '-') + "1"), "error: syntax error: the formula is nested too deeply");
    EXPECT_EQ(eval(t, 0, 0, "=" + std::string(513, '1')),
              "error: syntax error: the formula is longer than 512 characters");
    // Lookups are bounded: a range of every cell, summed many times over.
    std::string heavy = "=SUM(";
    for (int i = 0; i < 170; ++i)
        heavy += std::string(i ? "," : "") + "A1:BK32767";
    heavy += ")";
    const Table big = Table::new_(200, 63, 600);
    EXPECT_EQ(eval(big, 0, 0, heavy).substr(0, 30), "error: syntax error: the formu");
    std::string many = "=SUM(";
    for (int i = 0; i < 9; ++i)
        many += std::string(i ? "," : "") + "A1:BK200";
    many += ")";
    EXPECT_EQ(eval(big, 0, 0, many), "error: Formula too complex");
}

TEST(TableFormula, NumbersAndPictures) {
    const std::pair<std::string_view, std::optional<double>> numbers[] = {
        {"(1,234.50)", -1234.5}, {"$ 1 234", 1234}, {"12%", 12}, {" 7 ", 7}, {"x", std::nullopt}, {"", std::nullopt},
        // One sign at most.
        {"+5", 5}, {"-5", -5}, {"+-5", std::nullopt}, {"++5", std::nullopt}};
    for (auto [text, want] : numbers)
        EXPECT_EQ(tf::parse_number(text, std::nullopt), want) << text;
    const std::tuple<std::string_view, double, std::string_view> pictures[] = {
        {"#,##0.00", 1234.5, "1,234.50"}, {"0.0%", 0.25, "25.0%"}, {"$#,##0;($#,##0)", -1234, "($1,234)"},
        {"#.##", 0.5, ".5"},              {"00", 7, "07"},         {"0.00", -0.001, "0.00"},
    };
    for (auto [picture, value, want] : pictures)
        EXPECT_EQ(tf::format_picture(picture, value), want) << picture;
    using Ref = std::optional<std::pair<std::uint32_t, std::uint32_t>>;
    const std::pair<std::string_view, Ref> refs[] = {
        {"A1", Ref({0, 0})}, {"b3", Ref({2, 1})}, {"BK32767", Ref({32766, 62})}, {"BL1", std::nullopt},
        {"A32768", std::nullopt}, {"A0", std::nullopt}, {"A", std::nullopt}, {"1A", std::nullopt},
        {"A1B", std::nullopt}, {"A-1", std::nullopt}, {"A 1", std::nullopt}, {"", std::nullopt},
        {"AAAAAAAAAAAAAAAA1", std::nullopt}, {"A99999999999999999999999", std::nullopt}};
    for (auto [text, want] : refs)
        EXPECT_EQ(tf::cell_ref(text), want) << text;
    auto [formula, switches] = tf::split_switch("=SUM(ABOVE)  \\# \"0.00\"");
    EXPECT_EQ(formula, "=SUM(ABOVE)");
    EXPECT_EQ(*switches, "\\# \"0.00\"");
    EXPECT_FALSE(tf::split_switch("=1").second);
    // Unicode white space before the switch is not part of the formula, so it
    // does not count towards the length limit either.
    EXPECT_EQ(tf::split_switch(" =1\u00A0\u2003\\# 0").first, " =1");
    const Table t = text_table({{"1"}});
    std::string longest = "=01"; // 511 bytes: 1+0+0+...
    while (longest.size() < 511)
        longest += "+0";
    EXPECT_EQ(eval(t, 0, 0, longest + "\u00A0\\# 0.0"), "1.0");
    EXPECT_EQ(eval(t, 0, 0, longest + "+0\u00A0\\# 0.0"),
              "error: syntax error: the formula is longer than 512 characters");
}

TEST(TableFormula, CommandAndFieldUpdate) {
    Session s(with_table(text_table({{"Qty", "Price"}, {"1", "10"}, {"2", "5"}, {"", ""}})));
    at(s, 3, 0);
    script::run(s, {{.id = "table.formula",
                     .doc = "Before | T[Qty ; Price / 1 ; 10 / 2 ; 5 / «=SUM(ABOVE)=3» ; ] | After",
                     .sel = "1.3.0.0:3",
                     .result = R"~({"result":"3","formula":"=SUM(ABOVE)"})~"}});
    // A bare function name takes ABOVE when a number stands above, else LEFT.
    at(s, 3, 1);
    script::run(s, {{.id = "table.formula", .args = R"({"formula": " max "})",
                     .result = R"~({"result":"10","formula":"=MAX(ABOVE)"})~"}});
    at(s, 0, 1);
    script::run(s, {{.id = "table.formula", .args = R"({"formula": "sum"})",
                     .result = R"~({"result":"0","formula":"=SUM(LEFT)"})~"}});
    // A name with a switch part is no bare name: it is worked out as written, and fails.
    at(s, 3, 1);
    script::run(s, {{.id = "table.formula", .args = R"({"formula": "sum \\# 0.0"})",
                     .error = "syntax error: `SUM` isn't a cell reference or a function",
                     .unchanged = true}});
    // A failing formula inserts nothing.
    at(s, 3, 1);
    script::run(s, {{.id = "table.formula", .args = R"({"formula": "=1/0"})", .error = "division by zero",
                     .unchanged = true}});
    // Updating fields works the formula out again from the table.
    auto& cell = s.document.table_mut(StoryRef::body(), Path{1}).value()->rows[1].cells[0];
    cell.blocks = {scribola_doc::para_block(scribola_doc::Paragraph::with_text("40", {}))};
    ASSERT_TRUE(cmd::references::update_fields_in(s, true).ok());
    EXPECT_NE(script::render(s.document).find("«=SUM(ABOVE)=42»"), std::string::npos) << script::render(s.document);
    // A table in a header is worked out from its own cells.
    scribola_doc::Blocks in_header;
    in_header.push_back(s.document.body[1]);
    const auto header = s.document.add_part(scribola_doc::PartKind::Header, std::move(in_header));
    s.document.table_mut(StoryRef::part(header), Path{0}).value()->rows[1].cells[0].blocks = {
        scribola_doc::para_block(scribola_doc::Paragraph::with_text("100", {}))};
    ASSERT_TRUE(cmd::references::update_fields_in(s, true).ok());
    const std::string head = script::render_blocks(s.document.parts.at(header).blocks);
    EXPECT_NE(head.find("«=SUM(ABOVE)=102»"), std::string::npos) << head;
    // Outside a table the command is not available.
    s.selection = Selection::caret(Pos::body(0, 0));
    script::run(s, {{.id = "table.formula", .error = "not available: table.formula: the cursor isn't in a table"}});
}

// A document without a language of its own takes the region setting of the
// options, not the language kept for new documents.
TEST(TableLanguage, TheRegionSettingIsTheLastFallback) {
    struct Case {
        std::optional<std::string> doc_lang, region, for_new_documents;
        const char* result;
        const char* sorted;
    } cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, "0.25", "Before | T[\u00C4rlig / Zeta] | After"},
        {std::nullopt, "sv-SE", std::nullopt, "0,25", "Before | T[Zeta / \u00C4rlig] | After"},
        {std::nullopt, std::nullopt, "sv-SE", "0.25", "Before | T[\u00C4rlig / Zeta] | After"},
        {"en-US", "sv-SE", std::nullopt, "0.25", "Before | T[\u00C4rlig / Zeta] | After"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        Session s(with_table(text_table({{"Zeta"}, {"\u00C4rlig"}})));
        s.document.styles.mut().default_chr.lang = c.doc_lang;
        if (auto* normal = s.document.styles.mut().get_mut("Normal"))
            normal->chr.lang.reset();
        s.prefs.region = c.region;
        s.default_language = c.for_new_documents;
        at(s, 0, 0);
        script::run(s, {{.id = "table.sort", .doc = c.sorted}});
        s.selection = Selection::caret(Pos::body(0, 0));
        ASSERT_TRUE(s.document.insert_block(StoryRef::body(), Path{2},
                                            scribola_doc::Block(text_table({{""}}))).ok());
        s.selection = Selection::caret(Pos{StoryRef::body(), Path{2, 0, 0, 0}, 0});
        const auto r = s.run("table.formula", support::J(R"({"formula": "=1/4"})"));
        ASSERT_TRUE(r.ok()) << r.error().text();
        EXPECT_EQ(*r.value().get("result")->as_string(), c.result);
        // The field update works it out in the same language.
        ASSERT_TRUE(cmd::references::update_fields_in(s, true).ok());
        const std::string shown = script::render(s.document);
        EXPECT_NE(shown.find(std::string("=1/4=") + c.result), std::string::npos) << shown;
    }
}

TEST(TableSort, OrderAndHeaders) {
    Session s(with_table(text_table({{"10"}, {"9"}, {"apple"}, {"100"}})));
    at(s, 0, 0);
    script::run(s, {{.id = "table.sort", .doc = "Before | T[9 / 10 / 100 / apple] | After"},
                    {.id = "table.sort", .args = R"({"descending": true})",
                     .doc = "Before | T[apple / 100 / 10 / 9] | After"}});
    // Equal numbers ("2.0" and "2") are equal keys and keep their order in
    // both directions; a header row marked as such stays.
    auto t = text_table({{"Name", "n"}, {"a", "2.0"}, {"b", "2"}, {"c", "1"}});
    t.rows[0].props.header = true;
    Session h(with_table(t));
    at(h, 1, 0);
    script::run(h, {{.id = "table.sort", .args = R"({"column": 1})",
                     .doc = "Before | T[Name ; n / c ; 1 / a ; 2.0 / b ; 2] | After"},
                    {.id = "table.sort", .args = R"({"column": 1, "descending": true})",
                     .doc = "Before | T[Name ; n / a ; 2.0 / b ; 2 / c ; 1] | After"},
                    {.id = "table.sort", .args = R"({"header": false})",
                     .doc = "Before | T[a ; 2.0 / b ; 2 / c ; 1 / Name ; n] | After"}});
    // The same from the other order: "2" stays before "2.0".
    auto u = text_table({{"b", "2"}, {"a", "2.0"}, {"c", "3"}});
    Session e(with_table(u));
    at(e, 0, 0);
    const auto stamp = [&](std::size_t row) {
        return e.document.body[1]->table()->rows[row].cells[0].blocks[0]->para()->rev;
    };
    const std::uint64_t before = stamp(0); // "b"
    script::run(e, {{.id = "table.sort", .args = R"({"column": 1, "descending": true})",
                     .doc = "Before | T[c ; 3 / b ; 2 / a ; 2.0] | After"}});
    // The sorted table's paragraphs are marked changed.
    EXPECT_NE(stamp(1), before);
    // A row without the sort column's cell sorts as empty text, after the numbers.
    auto ragged = text_table({{"x", "b"}, {"y", "3"}, {"z", "a"}});
    ragged.rows[0].cells.pop_back();
    Session r(with_table(ragged));
    at(r, 0, 0);
    script::run(r, {{.id = "table.sort", .args = R"({"column": 1})", .doc = "Before | T[y ; 3 / x / z ; a] | After"}});
}

// After a sort the runtime passes over the sorted table when it fills empty
// cells, since the rows keep their cells; a cell emptied outside the commands,
// in the sorted table or in another one, still gets its paragraph.
TEST(TableSort, CellsEmptiedOutsideCommandsStillGetAParagraph) {
    const auto all_filled = [](const Document& d) {
        for (const auto& b : d.body)
            if (const Table* t = b->table())
                for (const auto& row : t->rows)
                    for (const auto& cell : row.cells)
                        if (cell.blocks.empty() || !cell.blocks.back()->is_para())
                            return false;
        return true;
    };
    const std::optional<std::uint32_t> emptied[] = {std::nullopt, 1, 3};
    for (const auto table : emptied) {
        Document d = with_table(text_table({{"b", "2"}, {"a", "1"}, {"c", "3"}}));
        ASSERT_TRUE(d.insert_block(StoryRef::body(), Path{3}, scribola_doc::Block(text_table({{"x", "y"}}))).ok());
        Session s(std::move(d));
        if (table)
            s.document.table_mut(StoryRef::body(), Path{*table}).value()->rows[0].cells[1].blocks.clear();
        at(s, 0, 0);
        ASSERT_TRUE(s.run("table.sort", support::NONE).ok());
        EXPECT_TRUE(all_filled(s.document)) << (table ? *table : 0);
        EXPECT_EQ(script::render_blocks(table_of(s).rows[0].cells[0].blocks), "a");
        EXPECT_EQ(script::render_blocks(table_of(s).rows[1].cells[1].blocks), table == 1u ? "" : "2");
    }
    // Rows already in order change nothing and leave no undo step.
    Session same(with_table(text_table({{"a"}, {"b"}})));
    at(same, 0, 0);
    script::run(same, {{.id = "table.sort", .doc = "Before | T[a / b] | After"}});
    EXPECT_TRUE(same.undo_stack.empty());
}

namespace table_tools_test {

// The character formatting each row's first cell is laid out with on the first page.
std::vector<scribola_doc::resolve::ResolvedChar> first_cell_looks(Session& s) {
    auto laid = s.layout();
    std::vector<scribola_doc::resolve::ResolvedChar> out;
    for (const auto& item : session::pages_of(*laid)->pages[0].items)
        if (const auto* l = std::get_if<scribola_layout::Placed::Lines>(&item.v))
            if (l->path.size() == 4 && l->path[2] == 0 && l->path[3] == 0 && l->layout &&
                !l->layout->style_runs.empty() && l->layout->style_runs.front().props) {
                out.resize(std::max<std::size_t>(out.size(), l->path[1] + 1));
                out[l->path[1]] = *l->layout->style_runs.front().props;
            }
    return out;
}

} // namespace table_tools_test

// Sorting moves paragraphs without giving them new stamps: the layout must
// still lay each out for the row it lands in (the table style formats a
// header row's text apart from a body row's).
TEST(TableSort, RowsAreLaidOutWhereTheyLand) {
    support::use_test_fonts("table-sort-fonts");
    Session s(Document::from_text("Before\nAfter"));
    s.selection = Selection::caret(Pos::body(0, 6));
    ASSERT_TRUE(s.run("table.quick", support::NONE).ok());
    const auto before = first_cell_looks(s);
    s.selection = Selection::caret(Pos{StoryRef::body(), Path{1, 1, 0, 0}, 0});
    script::run(s, {{.id = "table.sort", .args = R"({"header": false})"}});
    ASSERT_EQ(script::render_blocks(table_of(s).rows[1].cells[0].blocks), "Item");
    const auto after = first_cell_looks(s);
    // The same document with every paragraph stamped anew is laid out afresh.
    Session fresh(s.document);
    ASSERT_TRUE(cmd::table::mark_table_changed(fresh, Path{1}).ok());
    const auto cold = first_cell_looks(fresh);
    ASSERT_EQ(after.size(), 7u);
    EXPECT_EQ(after, cold);
    EXPECT_NE(before[0], after[1]) << "the header row's formatting should differ from a body row's";
}

TEST(TableText, FromText) {
    Session s(Document::from_text("a\tb\nc\nd\te\tf\nend"));
    s.selection = Selection{Pos::body(0, 0), Pos::body(2, 1)};
    script::run(s, {{.id = "table.fromText",
                     .doc = "T[a ; b ;  / c ;  ;  / d ; e ; f] | end",
                     .sel = "0.0.0.0:0"}});
    Session two(Document::from_text("a\tb\nc\nd\te\tf\nend"));
    two.selection = Selection{Pos::body(0, 0), Pos::body(2, 1)};
    script::run(two, {{.id = "table.fromText", .args = R"({"columns": 2})",
                       .doc = "T[a ; b / c ;  / d ; e / f ; ] | end"}});
    Session comma(Document::from_text("x , y,,z"));
    comma.selection = Selection::caret(Pos::body(0, 0));
    script::run(comma, {{.id = "table.fromText", .args = R"({"separator": "comma", "width": 72})",
                         .doc = "T[x ; y ;  ; z] | "}});
    for (const auto& c : table_of(comma, 0).rows[0].cells)
        EXPECT_FLOAT_EQ(*c.props.width, 72);
    Session paras(Document::from_text("1\n2\n3\n4\n5\n6"));
    paras.selection = Selection{Pos::body(0, 0), Pos::body(5, 0)};
    script::run(paras, {{.id = "table.fromText", .args = R"({"separator": "paragraph", "columns": 3, "autofit": "window"})",
                         .doc = "T[1 ; 2 ; 3 / 4 ; 5 ; 6] | "}});
    EXPECT_EQ(table_of(paras, 0).props.width_pct, 100.0f);
    // A table that ends its story is followed by a plain empty paragraph.
    Session heading(Document::from_text("a\tb"));
    heading.document.body[0].make_mut().para()->props.style = "Heading1";
    heading.selection = Selection::caret(Pos::body(0, 0));
    script::run(heading, {{.id = "table.fromText", .doc = R"(T[{"style":"Heading1"}a ; {"style":"Heading1"}b] | )"}});
    ASSERT_EQ(heading.document.body.size(), 2u);
    EXPECT_FALSE(heading.document.body[1]->para()->props.style);
    const std::pair<const char*, const char*> errors[] = {
        {R"({"separator": "semicolon"})", "bad parameters: unknown separator `semicolon`"},
        {R"({"separator": "other", "char": "\n"})",
         "bad parameters: `char` (the separating character) is required with `other`"},
        {R"({"autofit": "tight"})", "bad parameters: unknown AutoFit behavior `tight`"},
        {R"({"width": 2000})", "bad parameters: `width` must be between 0 and 1584 pt (22 in)"},
        {nullptr, nullptr},
    };
    for (auto [args, error] : errors) {
        // 64 pieces in one paragraph are one column too many.
        std::string wide = "a";
        for (int i = 0; i < 63; ++i)
            wide += "\tb";
        Session e(Document::from_text(args ? "a\tb" : wide));
        e.selection = Selection::caret(Pos::body(0, 0));
        script::run(e, {{.id = "table.fromText",
                         .args = args ? args : "",
                         .error = error ? error : "a table can have at most 63 columns",
                         .unchanged = true}});
    }
    // A selection that reaches into a table is refused.
    Session mixed(with_table(text_table({{"a"}})));
    mixed.selection = Selection{Pos::body(0, 0), Pos{StoryRef::body(), Path{1, 0, 0, 0}, 0}};
    script::run(mixed, {{.id = "table.fromText", .error = "select paragraphs to convert"}});
    mixed.selection = Selection{Pos::body(0, 0), Pos::body(2, 0)};
    script::run(mixed, {{.id = "table.fromText", .error = "select only paragraphs to convert"}});
}

TEST(TableText, ToText) {
    Session s(with_table(text_table({{"a", "b", "c"}, {"d", "e", "f"}, {"g", "h", "i"}})));
    at(s, 1, 1);
    script::run(s, {{.id = "table.toText", .doc = "Before | a\tb\tc | d\te\tf | g\th\ti | After", .sel = "1:0"}});
    // The middle row alone, as a cell range: the table is cut around it.
    Session m(with_table(text_table({{"a", "b"}, {"c", "d"}, {"e", "f"}})));
    at(m, 1, 0);
    ASSERT_TRUE(m.run("table.selectRow", support::NONE).ok());
    script::run(m, {{.id = "table.toText", .args = R"({"separator": "comma"})",
                     .doc = "Before | T[a ; b] | c,d | T[e ; f] | After", .sel = "2:0"}});
    Session p(with_table(text_table({{"a", "b"}})));
    at(p, 0, 0);
    script::run(p, {{.id = "table.toText", .args = R"({"separator": "paragraph"})", .doc = "Before | a | b | After"},
                    {.id = "table.toText", .error = "not available: table.toText: the cursor isn't in a table"}});
}

namespace table_tools_test {

scribola_doc::ContentControl tagged(std::string tag) {
    auto c = scribola_doc::control::new_control(scribola_doc::ControlKind{});
    c.tag = std::move(tag);
    return c;
}

// A paragraph's text with its control starts as "<tag" and ends as ">".
std::string with_controls(const scribola_doc::Paragraph& p) {
    std::string out;
    std::size_t k = 0;
    for (std::size_t i = 0; i < p.text.size();) {
        if (p.text.compare(i, 3, scribola_doc::para::OBJ) == 0) {
            const auto& o = p.objects[k++];
            if (const auto* st = o.as<scribola_doc::InlineObject::ControlStart>())
                out += "<" + st->control->tag;
            else if (o.is<scribola_doc::InlineObject::ControlEnd>())
                out += ">";
            i += 3;
        } else {
            out += p.text[i++];
        }
    }
    return out;
}

std::vector<std::string> body_with_controls(const Session& s) {
    std::vector<std::string> out;
    for (const auto& b : s.document.body)
        out.push_back(b->para() ? with_controls(*b->para()) : "T");
    return out;
}

} // namespace table_tools_test

TEST(TableText, ToTextKeepsContentControls) {
    using V = std::vector<std::string>;
    // Controls around the table, its second row and one cell.
    auto t = text_table({{"a", "b"}, {"c", "d"}});
    t.controls.open = {tagged("all")};
    t.controls.close = 1;
    t.rows[1].controls.open = {tagged("row")};
    t.rows[1].controls.close = 1;
    t.rows[0].cells[1].controls.open = {tagged("cell")};
    t.rows[0].cells[1].controls.close = 1;
    Session s(with_table(t));
    at(s, 0, 0);
    script::run(s, {{.id = "table.toText"}});
    EXPECT_EQ(body_with_controls(s), (V{"Before", "<alla\t<cellb>", "<rowc\td>>", "After"}));
    // Each cell a paragraph: the cell's control wraps its own paragraph.
    Session p(with_table(t));
    at(p, 0, 0);
    script::run(p, {{.id = "table.toText", .args = R"({"separator": "paragraph"})"}});
    EXPECT_EQ(body_with_controls(p), (V{"Before", "<alla", "<cellb>", "<rowc", "d>>", "After"}));
    // Converting only the middle row leaves the table's own controls on the
    // parts that stay tables and carries the row's over.
    auto three = text_table({{"a"}, {"b"}, {"c"}});
    three.controls.open = {tagged("all")};
    three.controls.close = 1;
    three.rows[1].controls.open = {tagged("row")};
    three.rows[1].controls.close = 1;
    Session m(with_table(three));
    at(m, 1, 0);
    ASSERT_TRUE(m.run("table.selectRow", support::NONE).ok());
    script::run(m, {{.id = "table.toText"}});
    EXPECT_EQ(body_with_controls(m), (V{"Before", "T", "<rowb>", "T", "After"}));
    EXPECT_EQ(m.document.body[1]->table()->controls.open.size(), 1u);
    EXPECT_EQ(m.document.body[3]->table()->controls.close, 1u);
    // A paragraph takes at most 1024 end markers.
    auto many = text_table({{"x"}});
    many.controls.close = 5000;
    Session e(with_table(many));
    at(e, 0, 0);
    script::run(e, {{.id = "table.toText"}});
    EXPECT_EQ(s.document.body.size(), 4u);
    EXPECT_EQ(e.document.body[1]->para()->objects.size(), 1024u);
}

TEST(TableColumnSelection, CellStartAndSameRow) {
    const Pos inside{StoryRef::body(), Path{4, 1, 2, 0}, 7};
    EXPECT_EQ(cmd::table::cell_start_pos(3, inside), (Pos{StoryRef::body(), Path{4, 1, 2, 0}, 0}));
    EXPECT_EQ(cmd::table::cell_start_pos(6, inside), (Pos{StoryRef::body(), Path{0}, 0}));
    session::CellRange r;
    r.path = Path{1};
    r.first_row = r.last_row = 2;
    r.first_col = 0;
    r.last_col = 1;
    EXPECT_TRUE(cmd::table::is_same_row_range(StoryRef::body(), Path{1}, 2, 0, 1, r));
    EXPECT_FALSE(cmd::table::is_same_row_range(StoryRef::body(), Path{1}, 2, 0, 2, r));
    EXPECT_FALSE(cmd::table::is_same_row_range(StoryRef::part(3), Path{1}, 2, 0, 1, r));
    r.last_row = 3;
    EXPECT_FALSE(cmd::table::is_same_row_range(StoryRef::body(), Path{1}, 2, 0, 1, r));
}

TEST(TableSizing, AutofitDistributeAndMargins) {
    auto t = text_table({{"a", "b", "c"}, {"d", "e", "f"}}, 180);
    t.grid = {100, 50, 30};
    t.rows[0].props.height = 30;
    Session s(with_table(t));
    at(s, 0, 0);
    script::run(s, {{.id = "table.distributeColumns"}, {.id = "table.distributeRows"}});
    EXPECT_EQ(table_of(s).grid, (std::vector<float>{60, 60, 60}));
    EXPECT_EQ(*table_of(s).rows[1].props.height, 30);
    EXPECT_EQ(*table_of(s).rows[0].cells[0].props.width, 60);
    script::run(s, {{.id = "table.autofit", .args = R"({"mode": "window"})"}});
    EXPECT_EQ(table_of(s).grid, (std::vector<float>{156, 156, 156}));
    EXPECT_EQ(table_of(s).props.width_pct, 100.0f);
    script::run(s, {{.id = "table.autofit", .args = R"({"mode": "fixed"})"}});
    EXPECT_TRUE(table_of(s).props.fixed);
    EXPECT_EQ(table_of(s).grid, (std::vector<float>{156, 156, 156}));
    script::run(s, {{.id = "table.autofit", .args = R"({"mode": "contents"})"}});
    EXPECT_FALSE(table_of(s).props.fixed);
    for (float w : table_of(s).grid)
        EXPECT_GE(w, 6);
    EXPECT_LE(table_of(s).grid[0], 156);
    script::run(s, {{.id = "table.columnWidth", .args = R"({"width": 2000})"},
                    {.id = "table.rowHeight", .args = R"({"height": 0.5})"},
                    {.id = "table.rowHeight", .args = R"({"height": 5, "rule": "auto"})",
                     .error = "bad parameters: unknown height rule `auto`"},
                    {.id = "table.cellMargins", .args = R"({"left": 200, "top": 3})"}});
    EXPECT_EQ(table_of(s).grid[0], 1584);
    EXPECT_EQ(*table_of(s).rows[0].props.height, 1);
    EXPECT_EQ(table_of(s).rows[0].props.height_rule, scribola_doc::table::HeightRule::AtLeast);
    ASSERT_TRUE(table_of(s).props.cell_margins);
    EXPECT_EQ((*table_of(s).props.cell_margins)[0], 3);
    EXPECT_EQ((*table_of(s).props.cell_margins)[1], 144);
    script::run(s, {{.id = "table.borderPainter", .args = R"({"kind": "outside", "width": 2})"}});
    // Without borders set on the rows yet, rows take the default distribution height.
    Session bare(with_table(text_table({{"a"}, {"b"}})));
    at(bare, 0, 0);
    script::run(bare, {{.id = "table.distributeRows"}});
    EXPECT_EQ(*table_of(bare).rows[0].props.height, 18);
    EXPECT_EQ(table_of(bare).rows[0].props.height_rule, scribola_doc::table::HeightRule::Auto);
}

TEST(TableBorders, ThePainterRunsTheBordersCommand) {
    Session outside(Document::from_text("x"));
    EXPECT_EQ(support::run_error(outside, "table.borderPainter", support::NONE),
              "not available: table.borders: the cursor isn't in a table");
    Session s(with_table(text_table({{"a", "b"}})));
    at(s, 0, 0);
    script::run(s, {{.id = "table.borderPainter", .args = R"({"width": "x", "color": 7})"}});
    ASSERT_TRUE(table_of(s).props.borders && table_of(s).props.borders->top);
    EXPECT_EQ(*table_of(s).props.borders->top,
              (scribola_doc::props::Border{scribola_doc::props::BorderStyle::Single, 0.5f, std::nullopt, 0}));
}

TEST(TableSizing, ColumnWidthTakesPairsPastAShortRow) {
    // Row 0 is one cell spanning two of the three grid columns: the selected
    // pair (0, 1) names the grid column after its cells, column 2.
    auto t = text_table({{"a", "b", "c"}, {"d", "e", "f"}}, 300);
    t.rows[0].cells.erase(t.rows[0].cells.begin() + 1, t.rows[0].cells.end());
    t.rows[0].cells[0].props.span = 2;
    Session s(with_table(t));
    s.selection = {Pos{StoryRef::body(), Path{1, 0, 0, 0}, 0}, Pos{StoryRef::body(), Path{1, 1, 1, 0}, 0}};
    script::run(s, {{.id = "table.columnWidth", .args = R"({"width": 50})"}});
    EXPECT_EQ(table_of(s).grid, (std::vector<float>{50, 50, 50}));
}

TEST(TableQuick, ReadyMadeTables) {
    Session s(Document::from_text("ab"));
    s.selection = Selection::caret(Pos::body(0, 1));
    script::run(s, {{.id = "table.quick", .sel = "1.0.0.0:0"}});
    const auto& t = table_of(s);
    EXPECT_EQ(t.rows.size(), 7u);
    EXPECT_EQ(*t.props.style, "GridTable4AccentBlue");
    EXPECT_TRUE(t.rows[0].props.header);
    EXPECT_EQ(script::render_blocks(t.rows[0].cells[1].blocks), "Needed");
    Session c(Document::from_text(""));
    script::run(c, {{.id = "table.quick", .args = R"({"kind": "calendar"})"}});
    const auto& cal = table_of(c, 1);
    EXPECT_EQ(cal.rows.size(), 7u);
    EXPECT_EQ(cal.rows[1].cells.size(), 7u);
    EXPECT_EQ(script::render_blocks(cal.rows[1].cells[2].blocks), "1");
    EXPECT_EQ(script::render_blocks(cal.rows[1].cells[1].blocks), "");
    EXPECT_EQ(*cal.props.style, "GridTable1Light");
}

namespace {

// The laid-out cells of the first page.
std::vector<cmd::table_draw::PlacedCell> cells_of(Session& s) {
    auto laid = s.layout();
    return cmd::table_draw::placed_cells(*session::pages_of(*laid), 0);
}

const cmd::table_draw::PlacedCell& cell_at(const std::vector<cmd::table_draw::PlacedCell>& cells, std::size_t row,
                                           std::size_t cell) {
    for (const auto& c : cells)
        if (c.row == row && c.cell == cell)
            return c;
    ADD_FAILURE() << "no cell " << row << "," << cell;
    return cells.front();
}

std::string pen(float x0, float y0, float x1, float y1) {
    return R"({"page": 0, "x0": )" + support::number(x0) + R"(, "y0": )" + support::number(y0) + R"(, "x1": )" +
           support::number(x1) + R"(, "y1": )" + support::number(y1) + "}";
}

std::string point(float x, float y) {
    return R"({"page": 0, "x": )" + support::number(x) + R"(, "y": )" + support::number(y) + "}";
}


// A press on the cell's left border at mid-height, dragged `dx` to the right.
std::string left_border_drag(const cmd::table_draw::PlacedCell& c, float dx) {
    const std::string y = support::number(c.y + c.h / 2);
    return R"({"page": 0, "x": )" + support::number(c.x) + R"(, "y": )" + y + R"(, "toX": )" +
           support::number(c.x + dx) + R"(, "toY": )" + y + "}";
}

} // namespace

TEST(TablePen, CellTestsKeepOffBorders) {
    // A cell 100 pt wide and 40 pt high at (50, 100).
    cmd::table_draw::PlacedCell c;
    c.x = 50, c.y = 100, c.w = 100, c.h = 40;
    struct Case {
        float at, from, to;
        bool crosses;
    };
    // Horizontal lines: 2 pt below the top is on the border; 4 pt below and
    // across 60 % of the width crosses; across 40 % does not.
    for (auto [y, x0, x1, want] : {Case{102, 40, 160, false}, Case{104, 50, 110, true}, Case{104, 50, 90, false},
                                   Case{137, 0, 200, false}, Case{136, 100, 200, true}})
        EXPECT_EQ(cmd::table_draw::cell_under_horizontal_stroke(c, y, x0, x1), want) << y << " " << x0 << "-" << x1;
    // Vertical lines likewise against the sides and the height.
    for (auto [x, y0, y1, want] : {Case{52, 90, 150, false}, Case{54, 100, 124, true}, Case{54, 100, 116, false},
                                   Case{148, 90, 150, false}, Case{146, 120, 150, true}})
        EXPECT_EQ(cmd::table_draw::cell_under_vertical_stroke(c, x, y0, y1), want) << x << " " << y0 << "-" << y1;
}

TEST(TablePen, MergingDownKeepsTheLowerCellsTablesAndText) {
    support::use_test_fonts("table-pen-fonts");
    Session s(with_table(text_table({{"top"}, {"x"}})));
    // The lower cell holds an empty paragraph, a table, "x" and an empty paragraph.
    auto& lower = s.document.table_mut(scribola_doc::StoryRef::body(), Path{1}).value()->rows[1].cells[0].blocks;
    lower.insert(0, scribola_doc::table_block(scribola_doc::Table::new_(1, 1, 100)));
    lower.insert(0, scribola_doc::para_block(scribola_doc::Paragraph::with_text("", {})));
    lower.push_back(scribola_doc::para_block(scribola_doc::Paragraph::with_text("", {})));
    const auto cells = cells_of(s);
    const auto top = cell_at(cells, 0, 0);
    const std::string under = point(top.x + top.w / 2, top.y + top.h);
    script::run(s, {{.id = "table.eraser", .args = under.c_str()}});
    std::vector<std::string> texts;
    for (const auto& b : table_of(s).rows[0].cells[0].blocks)
        texts.push_back(b->para() ? b->para()->text : "[table]");
    EXPECT_EQ(texts, (std::vector<std::string>{"top", "[table]", "x"}));
    ASSERT_EQ(table_of(s).rows[1].cells[0].blocks.size(), 1u);
    EXPECT_EQ(table_of(s).rows[1].cells[0].blocks[0]->para()->text, "");
}

TEST(TablePen, DrawSplitAndErase) {
    support::use_test_fonts("table-pen-fonts");
    Session s(with_table(text_table({{"a", "b"}, {"c", "d"}})));
    auto cells = cells_of(s);
    ASSERT_EQ(cells.size(), 4u);
    // A vertical line through the middle of cell (0, 0) splits it there.
    const auto a = cell_at(cells, 0, 0);
    const std::string line = pen(a.x + a.w / 2, a.y + 1, a.x + a.w / 2 + 2, a.y + a.h - 1);
    script::run(s, {{.id = "table.draw", .args = line.c_str(), .sel = "1.0.1.0:0"}});
    EXPECT_EQ(spans(table_of(s)), "1,1,1 / 2,1");
    EXPECT_EQ(table_of(s).grid.size(), 3u);
    // Erasing below the left half: the cell below spans two columns, so the
    // border is hidden instead of merged.
    cells = cells_of(s);
    const auto half = cell_at(cells, 0, 0);
    const std::string below = point(half.x + half.w / 2, half.y + half.h);
    script::run(s, {{.id = "table.eraser", .args = below.c_str(), .sel = "1.0.0.0:0"}});
    EXPECT_EQ(spans(table_of(s)), "1,1,1 / 2,1");
    ASSERT_TRUE(table_of(s).rows[0].cells[0].props.borders);
    EXPECT_EQ(table_of(s).rows[0].cells[0].props.borders->bottom->style, scribola_doc::props::BorderStyle::None);
    EXPECT_EQ(table_of(s).rows[1].cells[0].props.borders->top->style, scribola_doc::props::BorderStyle::None);
    // A horizontal line across cell (1, 1) splits its row; the others span both rows.
    cells = cells_of(s);
    const auto d = cell_at(cells, 1, 1);
    const std::string across = pen(d.x + 1, d.y + d.h / 2, d.x + d.w - 1, d.y + d.h / 2);
    script::run(s, {{.id = "table.draw", .args = across.c_str(), .sel = "1.2.1.0:0"}});
    EXPECT_EQ(spans(table_of(s)), "1,1,1 / 2R,1 / 2C,1");
    // The eraser between the two halves of the first cell merges them again.
    cells = cells_of(s);
    const auto left = cell_at(cells, 0, 0);
    const std::string erase = point(left.x + left.w + 1, left.y + left.h / 2);
    script::run(s, {{.id = "table.eraser", .args = erase.c_str(), .sel = "1.0.0.0:0"}});
    EXPECT_EQ(spans(table_of(s)), "2,1 / 2R,1 / 2C,1");
    // Below the right column the cells match: they merge down.
    cells = cells_of(s);
    const auto top = cell_at(cells, 0, 1);
    const std::string under = point(top.x + top.w / 2, top.y + top.h);
    script::run(s, {{.id = "table.eraser", .args = under.c_str()}});
    EXPECT_EQ(spans(table_of(s)), "2,1R / 2R,1C / 2C,1");

    const std::pair<std::string, const char*> errors[] = {
        {pen(a.x + 1, a.y + 1, a.x + 40, a.y + 40),
         "draw a rectangle (at least 12 pt each way) outside a table, or a straight horizontal or vertical line "
         "across table cells"},
        {R"({"page": 0, "x0": 1, "y0": 1, "x1": 1e39, "y1": 3})", "bad parameters: `x1` (number) is required"},
        {R"({"page": 9, "x0": 1, "y0": 1, "x1": 2, "y1": 3})", "bad parameters: no page 9"},
        {R"({"x0": 1, "y0": 1, "x1": 2, "y1": 3})", "bad parameters: `page` (number) is required"},
    };
    for (const auto& [args, error] : errors)
        script::run(s, {{.id = "table.draw", .args = args.c_str(), .error = error}});
    script::run(s, {{.id = "table.eraser", .args = R"({"page": 0, "x": 1, "y": 1})",
                     .error = "there's no border between two cells there"}});
}

// A line drawn across a row marked as deleted splits it into a new row below
// that carries neither the row's mark nor its cells'.
TEST(TablePen, TheRowASplitAddsIsNotDeleted) {
    support::use_test_fonts("table-pen-fonts");
    Table t = text_table({{"a", "b"}, {"c", "d"}});
    t.rows[1].props.del = 0;
    t.rows[1].cells[1].props.del = 0;
    Session s(with_table(t));
    const auto d = cell_at(cells_of(s), 1, 1);
    const std::string across = pen(d.x + 1, d.y + d.h / 2, d.x + d.w - 1, d.y + d.h / 2);
    script::run(s, {{.id = "table.draw", .args = across.c_str(), .sel = "1.2.1.0:0"}});
    ASSERT_EQ(table_of(s).rows.size(), 3u);
    EXPECT_TRUE(table_of(s).rows[1].props.del);
    EXPECT_FALSE(table_of(s).rows[2].props.del);
    for (const auto& c : table_of(s).rows[2].cells)
        EXPECT_FALSE(c.props.del);
}

TEST(TablePen, NewTableFromARectangle) {
    support::use_test_fonts("table-pen-fonts");
    Session s(Document::from_text("Hello world\nsecond"));
    auto laid = s.layout();
    const auto& page = session::pages_of(*laid)->pages[0];
    const float x = page.body.x + 40, y = page.body.y + 2;
    // 20 × 11 pt is too flat to be a table.
    const std::string flat = pen(x, y, x + 20, y + 11);
    script::run(s, {{.id = "table.draw", .args = flat.c_str(),
                     .error = "draw a rectangle (at least 12 pt each way) outside a table, or a straight horizontal "
                              "or vertical line across table cells"}});
    const std::string rect = pen(x, y, x + 100, y + 30);
    script::run(s, {{.id = "table.draw", .args = rect.c_str()}});
    // Started inside the first word: the paragraph is split there.
    ASSERT_EQ(s.document.body.size(), 4u);
    const Table& t = table_of(s);
    EXPECT_FLOAT_EQ(*t.props.width, 100);
    ASSERT_TRUE(t.props.indent);
    EXPECT_NEAR(*t.props.indent, 40, 0.01);
    EXPECT_FLOAT_EQ(*t.rows[0].props.height, 30);
    EXPECT_EQ(t.rows[0].props.height_rule, scribola_doc::table::HeightRule::AtLeast);
}

TEST(TableResize, DragsBordersAndTheHandle) {
    support::use_test_fonts("table-pen-fonts");
    auto t = text_table({{"a", "b", "c"}}, 300);
    Session s(with_table(t));
    auto cells = cells_of(s);
    const auto b = cell_at(cells, 0, 1);
    // The border between the first two columns moves 20 pt right; the second gives it up.
    const std::string drag = left_border_drag(b, 20);
    script::run(s, {{.id = "table.resizeDrag", .args = drag.c_str()}});
    const auto& g = table_of(s).grid;
    ASSERT_EQ(g.size(), 3u);
    EXPECT_NEAR(g[0] - g[1], 40, 0.5);
    EXPECT_NEAR(g[0] + g[1] + g[2], 300, 0.5);
    // A row's bottom border sets its height.
    cells = cells_of(s);
    const auto a = cell_at(cells, 0, 0);
    const std::string down = R"({"page": 0, "x": )" + support::number(a.x + 10) + R"(, "y": )" +
                             support::number(a.y + a.h) + R"(, "toX": )" + support::number(a.x + 10) + R"(, "toY": )" +
                             support::number(a.y + a.h + 30) + "}";
    script::run(s, {{.id = "table.resizeDrag", .args = down.c_str()}});
    // The row as drawn is what the drag asked for, the layout's extra taken off the set height.
    EXPECT_NEAR(cell_at(cells_of(s), 0, 0).h, a.h + 30, 0.1);
    EXPECT_LE(*table_of(s).rows[0].props.height, a.h + 30);
    // The left edge moves the indent; the first column makes up the difference.
    cells = cells_of(s);
    const auto first = cell_at(cells, 0, 0);
    const float first_w = table_of(s).grid[0];
    const std::string edge = R"({"page": 0, "x": )" + support::number(first.x) + R"(, "y": )" +
                             support::number(first.y + first.h / 2) + R"(, "toX": )" + support::number(first.x + 20) +
                             R"(, "toY": )" + support::number(first.y + first.h / 2) + "}";
    script::run(s, {{.id = "table.resizeDrag", .args = edge.c_str()}});
    EXPECT_NEAR(table_of(s).grid[0], first_w - 20, 0.5);
    EXPECT_NEAR(cell_at(cells_of(s), 0, 0).x, first.x + 20, 0.1);
    script::run(s, {{.id = "table.resizeDrag", .args = R"({"page": 0, "x": 2, "y": 2, "toX": 5, "toY": 5})",
                     .error = "there's no table border or resize handle there"}});
}

TEST(TableMouse, SelectorsButtonsHandleAndFit) {
    support::use_test_fonts("table-pen-fonts");
    Session s(with_table(text_table({{"a", "b", "c"}, {"d", "e", "f"}, {"g", "h", "i"}})));
    auto cells = cells_of(s);
    const auto first = cell_at(cells, 0, 0), middle = cell_at(cells, 1, 1), last = cell_at(cells, 2, 2);
    const float left = first.x, top = first.y, right = last.x + last.w;
    auto at_point = [](float x, float y, const std::string& more = "") {
        return R"({"page": 0, "x": )" + support::number(x) + R"(, "y": )" + support::number(y) + more + "}";
    };
    auto range = [&]() {
        const auto* r = s.cell_range();
        return r ? std::to_string(r->first_row) + "-" + std::to_string(r->last_row) + "x" + std::to_string(r->first_col) + "-" +
                       std::to_string(r->last_col)
                 : std::string("none");
    };
    // Just above the middle column, clear of its borders: the column.
    const std::string above = at_point(middle.x + middle.w / 2, top - 4);
    script::run(s, {{.id = "table.selectAt", .args = above.c_str()}});
    EXPECT_EQ(range(), "0-2x1-1");
    // Left of the middle row: the row; a drag down to the last row takes both.
    const std::string beside = at_point(left - 10, middle.y + middle.h / 2);
    script::run(s, {{.id = "table.selectAt", .args = beside.c_str()}});
    EXPECT_EQ(range(), "1-1x0-2");
    const std::string beside_drag =
        at_point(left - 10, middle.y + middle.h / 2, R"(, "toX": 0, "toY": )" + support::number(last.y + 2));
    script::run(s, {{.id = "table.selectAt", .args = beside_drag.c_str()}});
    EXPECT_EQ(range(), "1-2x0-2");
    // The page margin beside the table is a row area too; Shift keeps the anchor row.
    const std::string margin = at_point(5, last.y + last.h / 2, R"(, "extend": true, "anchorRow": 1000)");
    script::run(s, {{.id = "table.selectAt", .args = margin.c_str()}});
    EXPECT_EQ(range(), "2-2x0-2");
    // The strip along a cell's left edge, past the border's reach: the cell.
    const std::string strip = at_point(middle.x + 4.5f, middle.y + middle.h / 2);
    script::run(s, {{.id = "table.selectAt", .args = strip.c_str()}});
    EXPECT_EQ(range(), "1-1x1-1");
    // On a border the resize drag takes the point.
    const std::string border = at_point(middle.x + 0.5f, middle.y + middle.h / 2);
    script::run(s, {{.id = "table.selectAt", .args = border.c_str(),
                     .error = "there's no table selection area or button there"}});
    // The insert button above a column border adds a column there, selected.
    const std::string button = at_point(middle.x + 2, top - 12);
    script::run(s, {{.id = "table.selectAt", .args = button.c_str(),
                     .error = "there's an insert button there, not a selection area"},
                    {.id = "table.insertAt", .args = button.c_str()}});
    EXPECT_EQ(table_of(s).grid.size(), 4u);
    EXPECT_EQ(range(), "0-2x1-1");
    // Left of the border between rows 1 and 2: a row below row 1.
    cells = cells_of(s);
    const auto row1 = cell_at(cells, 1, 0);
    const std::string row_button = at_point(row1.x - 10, row1.y + row1.h + 1);
    script::run(s, {{.id = "table.insertAt", .args = row_button.c_str()}});
    EXPECT_EQ(table_of(s).rows.size(), 4u);
    EXPECT_EQ(range(), "2-2x0-3");
    cells = cells_of(s);
    const auto a0 = cell_at(cells, 0, 0);
    const std::string strip0 = at_point(a0.x + 4.5f, a0.y + a0.h / 2);
    script::run(s, {{.id = "table.insertAt", .args = strip0.c_str(),
                     .error = "there's a selection area there, not an insert button"}});
    // The column border's double-click fits the first column to its contents.
    cells = cells_of(s);
    const auto b = cell_at(cells, 0, 1);
    const std::string fit = at_point(b.x, b.y + b.h / 2);
    const float before = table_of(s).grid[0];
    script::run(s, {{.id = "table.fitColumn", .args = fit.c_str()}});
    EXPECT_LT(table_of(s).grid[0], before);
    script::run(s, {{.id = "table.fitColumn", .args = above.c_str(), .error = "there's no column border there"}});
    // The move handle past the top-left corner makes the table float where it lands.
    cells = cells_of(s);
    const auto corner = cell_at(cells, 0, 0);
    const std::string handle = at_point(corner.x - 6, corner.y - 6, R"(, "toX": )" + support::number(corner.x + 44) +
                                                                      R"(, "toY": )" + support::number(corner.y + 24));
    script::run(s, {{.id = "table.moveDrag", .args = handle.c_str()}});
    ASSERT_TRUE(table_of(s).props.float_);
    cells = cells_of(s);
    const auto moved = cell_at(cells, 0, 0);
    EXPECT_NEAR(moved.x, corner.x + 50, 1);
    EXPECT_NEAR(moved.y, corner.y + 30, 1);
    script::run(s, {{.id = "table.moveDrag", .args = R"({"page": 0, "x": 1, "y": 1, "toX": 5})",
                     .error = "bad parameters: `toY` (number) is required"}});
    (void)right;
}

TEST(TableResize, SelectedRowsOnly) {
    support::use_test_fonts("table-pen-fonts");
    Session s(with_table(text_table({{"a", "b", "c"}, {"d", "e", "f"}, {"g", "h", "i"}}, 300)));
    // Cells of rows 1 and 2 selected: their border moves, row 0 keeps its own.
    s.selection = Selection{Pos{StoryRef::body(), Path{1, 1, 0, 0}, 0}, Pos{StoryRef::body(), Path{1, 2, 1, 0}, 0}};
    auto cells = cells_of(s);
    const auto e = cell_at(cells, 1, 1);
    const std::string drag = left_border_drag(e, 20);
    script::run(s, {{.id = "table.resizeDrag", .args = drag.c_str()}});
    EXPECT_EQ(spans(table_of(s)), "1,2,1 / 2,1,1 / 2,1,1");
    ASSERT_EQ(table_of(s).grid.size(), 4u);
    EXPECT_NEAR(table_of(s).grid[1], 20, 0.5);
    // The press outside the selected rows moves the border in every row.
    Session all(with_table(text_table({{"a", "b"}, {"c", "d"}, {"e", "f"}}, 200)));
    all.selection = Selection{Pos{StoryRef::body(), Path{1, 1, 0, 0}, 0}, Pos{StoryRef::body(), Path{1, 2, 1, 0}, 0}};
    cells = cells_of(all);
    const auto b = cell_at(cells, 0, 1);
    const std::string top = left_border_drag(b, 20);
    script::run(all, {{.id = "table.resizeDrag", .args = top.c_str()}});
    EXPECT_EQ(spans(table_of(all)), "1,1 / 1,1 / 1,1");
    EXPECT_NEAR(table_of(all).grid[0], 120, 0.5);
}

TEST(TableResize, MergedCellLeavingTheSelectionMovesEveryRow) {
    support::use_test_fonts("table-pen-fonts");
    auto t = text_table({{"a", "b", "c"}, {"d", "e", "f"}, {"g", "h", "i"}, {"j", "k", "l"}}, 300);
    // The cell on the dragged border of the last selected row goes on in the row below.
    t.rows[2].cells[1].props.vmerge = scribola_doc::props::VMerge::Restart;
    t.rows[3].cells[1].props.vmerge = scribola_doc::props::VMerge::Continue;
    Session s(with_table(std::move(t)));
    s.selection = Selection{Pos{StoryRef::body(), Path{1, 1, 0, 0}, 0}, Pos{StoryRef::body(), Path{1, 2, 1, 0}, 0}};
    const auto e = cell_at(cells_of(s), 1, 1);
    const std::string drag = left_border_drag(e, 20);
    script::run(s, {{.id = "table.resizeDrag", .args = drag.c_str()}});
    EXPECT_EQ(spans(table_of(s)), "1,1,1 / 1,1,1 / 1,1R,1 / 1,1C,1");
    ASSERT_EQ(table_of(s).grid.size(), 3u);
    EXPECT_NEAR(table_of(s).grid[0], 120, 0.5);
}

TEST(TableResize, NearlyEqualBordersGoToTheDeeperTable) {
    namespace tr = cmd::table_resize;
    // One column border per table at the given x, for a press at x 50.
    auto table = [](std::vector<std::uint32_t> path, float border) {
        tr::DrawnTable t;
        t.path = std::move(path);
        t.edges = {0, border, 200};
        t.rows = {tr::DrawnRow{0, 0, 100, {0, 1, 2}}};
        return t;
    };
    struct Case {
        float first;
        bool first_deep;
        float second;
        bool second_deep;
        bool second_wins;
    };
    const std::vector<Case> cases = {
        {52.0f, false, 52.005f, true, true}, // within 0.01 pt: the deeper one
        {52.005f, true, 52.0f, false, false},
        {52.0f, false, 52.005f, false, false}, // the same depth keeps the one found first
        {52.005f, false, 52.0f, false, false},
        {52.0f, true, 51.98f, false, true}, // more than 0.01 pt nearer wins at any depth
        {51.98f, false, 52.0f, true, false},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        const std::vector<tr::DrawnTable> tables{
            table(c.first_deep ? std::vector<std::uint32_t>{1, 0, 0, 0} : std::vector<std::uint32_t>{1}, c.first),
            table(c.second_deep ? std::vector<std::uint32_t>{2, 0, 0, 0} : std::vector<std::uint32_t>{2}, c.second)};
        const auto found = tr::resize_target(tables, 50, 50, 5);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->kind, tr::ResizeTarget::Kind::ColumnBorder);
        EXPECT_EQ(found->path == tables[1].path, c.second_wins);
    }
}
