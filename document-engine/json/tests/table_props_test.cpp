// Table, row and cell properties with the table's look and floating place.
#include "scribola_engine/json/table_props.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "jsonkit/write.hpp"
#include "three_readers.hpp"
#include "scribola_engine/json/testing/generate.hpp"

namespace sj = scribola_engine::json;
namespace table = scribola_doc::table;
namespace props = scribola_doc::props;

namespace {

// What a file without "look" means: header row, banded rows, first column.
table::TableProps file_default() {
    // A constructed TableProps has every look flag false, as WrittenMembers shows, so the look
    // must be set here to match what the readers give for a file that names none.
    table::TableProps t;
    // The flags go header row, total row, banded rows, first column, last column, banded columns.
    t.look = table::TableLook{true, false, true, true, false, false};
    return t;
}

// The readers give span 0 when the key is absent, while a constructed CellProps has span 1.
// Expected cells therefore start from this one and not from CellProps{}.
table::CellProps no_span() {
    table::CellProps c;
    c.span = 0;
    return c;
}

// What "float": {} reads as. It differs from a constructed TableFloat, which is placed by the
// paragraph vertically and allows overlap.
table::TableFloat file_float() {
    table::TableFloat f;
    f.v_rel = table::AnchorKind::Column;
    f.overlap = false;
    return f;
}

using scribola_engine::json::testing::every_table_field;

// Each ASSERT returns from this function only, before the failed result is dereferenced; the
// calling test goes on.
template <class T> void round_trips(const T& rec) {
    auto text = sj::to_pretty_text(rec);
    ASSERT_TRUE(text) << text.error();
    auto back = sj::from_text<T>(*text);
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_EQ(*back, rec);
    // Writing the record read back must give the same bytes, which pins the text as well as the
    // equality of the records.
    EXPECT_EQ(*sj::to_pretty_text(*back), *text);
    auto via_value = sj::from_value<T>(sj::to_value(rec));
    ASSERT_TRUE(via_value) << via_value.error().text();
    EXPECT_EQ(*via_value, rec);
    auto via_buffer = sj::from_buffer<T>(sj::to_value(rec));
    ASSERT_TRUE(via_buffer) << via_buffer.error().text();
    EXPECT_EQ(*via_buffer, rec);
}

} // namespace

TEST(TableProps, ReadersAgree) {
    table::TableProps no_header = file_default();
    // A look that names one flag keeps the file default for the others: banded rows and first
    // column stay true.
    no_header.look.header_row = false;
    table::TableProps margins = file_default();
    margins.cell_margins = std::array<float, 4>{0, 5.4f, 0, 5.4f};
    table::TableProps floating = file_default();
    floating.float_ = file_float();
    // An object or array without members gives the file defaults. Null is taken for style but
    // refused for look and fixed. No case sets a tree error, so the text reader and the tree
    // readers must give the same message.
    const three::Case<table::TableProps> tables[] = {
        {"{}", file_default()},
        {"[]", file_default()},
        {"{\"style\": null, \"look\": {\"headerRow\": false}}", no_header},
        {"{\"cellMargins\": [0, 5.4, 0, 5.4]}", margins},
        {"{\"float\": {}}", floating},
        {"{\"look\": null}", {}, "invalid type: unit value, expected struct TableLook"},
        {"{\"fixed\": null}", {}, "invalid type: unit value, expected a boolean"},
        {"{\"cellMargins\": [5.4, 5.4]}", {}, "invalid length 2, expected an array of length 4"},
        {"{\"float\": {\"vRel\": \"text\"}}",
         {},
         "unknown variant `text`, expected one of `column`, `margin`, `page`, `paragraph`, "
         "`leftMargin`, `rightMargin`, `topMargin`, `bottomMargin`, `insideMargin`, "
         "`outsideMargin`, `character`, `line`"},
        {"{\"fixed\": true, \"fixed\": false}",
         {},
         "duplicate field `fixed`",
         nullptr,
         three::TextAndBuffer},
        {"\"t\"", {}, "invalid type: string \"t\", expected struct TableProps"},
    };
    three::check_all(tables);

    table::RowProps shaded;
    // The exceptions are a table record of their own, so their look also starts from the file
    // default. They must be filled before the shading below can be set through them.
    shaded.exceptions = file_default();
    shaded.exceptions->shading = props::Rgb{255, 0, 0};
    // The two gridBefore errors differ: 1.0 is refused for its type although it is whole, while -1
    // is an integer and is refused for its value.
    const three::Case<table::RowProps> rows[] = {
        {"{}", table::RowProps{}},
        {"{\"exceptions\": {\"shading\": [255, 0, 0]}}", shaded},
        {"{\"exceptions\": null}", table::RowProps{}},
        {"{\"heightRule\": \"exactly\"}",
         {},
         "unknown variant `exactly`, expected one of `auto`, `atLeast`, `exact`"},
        {"{\"heightRule\": 2}", {}, "invalid type: integer `2`, expected string or map"},
        {"{\"gridBefore\": 1.0}", {}, "invalid type: floating point `1.0`, expected u32"},
        {"{\"gridBefore\": -1}", {}, "invalid value: integer `-1`, expected u32"},
        {"{\"fmtChange\": {\"old\": {}}}", {}, "missing field `rev`"},
    };
    three::check_all(rows);

    table::CellProps merged = no_span();
    merged.vmerge = props::VMerge::Continue;
    merged.span = 2;
    table::CellProps left_only = no_span();
    // A null slot stays unset, which is not the same as a margin of 0; only the second slot holds
    // a value here.
    left_only.partial_margins =
        std::array<std::optional<float>, 4>{std::nullopt, 3, std::nullopt, std::nullopt};
    // An absent span reads as 0, but an explicit null is an error.
    const three::Case<table::CellProps> cells[] = {
        {"{}", no_span()},
        {"{\"vmerge\": \"continue\", \"span\": 2}", merged},
        {"{\"partialMargins\": [null, 3, null, null]}", left_only},
        {"{\"valign\": \"both\"}",
         {},
         "unknown variant `both`, expected one of `top`, `center`, `bottom`"},
        {"{\"partialMargins\": [null, 3]}", {}, "invalid length 2, expected an array of length 4"},
        {"{\"span\": null}", {}, "invalid type: unit value, expected u32"},
    };
    three::check_all(cells);
}

// The strings are compared whole, so they pin the member order and which unset members are written
// as null (style) or left out (float).
TEST(TableProps, WrittenMembers) {
    EXPECT_EQ(jsonkit::to_string(sj::table_props_to_value(table::TableProps{})),
              R"({"style":null,"width":null,"widthPct":null,"align":null,"indent":null,)"
              R"("borders":null,"cellMargins":null,"fixed":false,)"
              R"("look":{"headerRow":false,"totalRow":false,"bandedRows":false,)"
              R"("firstColumn":false,"lastColumn":false,"bandedColumns":false},)"
              R"("shading":null,"caption":null})");
    EXPECT_EQ(jsonkit::to_string(sj::row_props_to_value(table::RowProps{})),
              R"({"height":null,"heightRule":"auto","header":false,"cantSplit":false})");
    table::CellProps c;
    // The whole numbers 1 and 2 are printed as 1.0 and 2.0, since the slots are floats.
    c.partial_margins = std::array<std::optional<float>, 4>{1, std::nullopt, std::nullopt, 2};
    c.text_direction_set = true;
    c.hide_mark = true;
    EXPECT_EQ(jsonkit::to_string(sj::cell_props_to_value(c)),
              R"({"width":null,"span":1,"vmerge":"none","shading":null,"borders":null,)"
              R"("margins":null,"partialMargins":[1.0,null,null,2.0],)"
              R"("textDirection":"horizontal","textDirectionSet":true,"noWrap":false,)"
              R"("hideMark":true})");
    table::TableProps t;
    // The float member is written only once it is set, so it has to be filled before get can find
    // it.
    t.float_ = table::TableFloat{};
    EXPECT_EQ(jsonkit::to_string(*sj::table_props_to_value(t).get("float")),
              R"({"hRel":"column","vRel":"paragraph","x":0.0,"y":0.0,"hAlign":null,)"
              R"("vAlign":null,"dist":[0.0,0.0,0.0,0.0],"overlap":true})");
}

TEST(TableProps, EveryFieldRoundTrips) {
    round_trips(every_table_field());
    table::RowProps r;
    r.height = 14.4f;
    r.height_rule = table::HeightRule::AtLeast;
    r.header = r.cant_split = true;
    r.exceptions = every_table_field();
    r.grid_before = 1;
    r.w_before = 20;
    r.grid_after = 2;
    r.w_after = 0;
    r.fmt_change = props::PropChange<table::RowProps>{0, table::RowProps{}};
    r.del = 3;
    round_trips(r);
    table::CellProps c;
    c.width = 100;
    c.width_pct = 25;
    c.span = 0;
    c.vmerge = props::VMerge::Restart;
    c.shading = props::Rgb{};
    c.borders = props::Borders{};
    c.valign = props::VAlign::Bottom;
    c.margins = std::array<float, 4>{1, 2, 3, 4};
    // The last slot is a set 0 beside unset ones, so a form that confused 0 with null would fail
    // here.
    c.partial_margins = std::array<std::optional<float>, 4>{std::nullopt, 3, std::nullopt, 0};
    c.text_direction = props::TextDirection::Down;
    c.text_direction_set = c.no_wrap = c.hide_mark = true;
    table::CellProps older;
    // The change nests two deep, from c to older to a constructed cell. That innermost cell has
    // span 1, which the writer must spell out because a missing span reads back as 0.
    older.fmt_change = props::PropChange<table::CellProps>{1, table::CellProps{}};
    c.fmt_change = props::PropChange<table::CellProps>{2, older};
    c.del = 4;
    round_trips(c);
}

TEST(TableProps, VAlignFromText) {
    jsonkit::Reader r("\"center\"");
    EXPECT_EQ(*sj::read_v_align(r), props::VAlign::Center);
    jsonkit::Reader n("null");
    // The star unwraps the reader's result; what is compared is the empty optional inside it.
    EXPECT_EQ(*sj::read_opt_v_align(n), std::nullopt);
    EXPECT_EQ(jsonkit::to_string(sj::v_align_to_value(props::VAlign::Bottom)), "\"bottom\"");
}

TEST(TableProps, UnwritableNumberFailsNamingTheKey) {
    table::TableProps t;
    // Without a float the writer would leave the member out and never reach x.
    t.float_ = table::TableFloat{};
    // JSON has no form for NaN, so the writer has to report an error.
    t.float_->x = std::numeric_limits<float>::quiet_NaN();
    auto text = sj::to_pretty_text(t);
    ASSERT_FALSE(text);
    // The backquotes make the search match the quoted key and not just any letter x in the
    // message.
    EXPECT_NE(text.error().find("`x`"), std::string::npos) << text.error();
}
