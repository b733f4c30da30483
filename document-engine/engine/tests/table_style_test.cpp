// The table style commands: new, modify and delete, the part and edge
// vocabulary, applying to the caret's table, and restyling on delete.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "scribola_engine/session.hpp"
#include "scribola_engine/table_style.hpp"
#include "script_support.hpp"
#include "support.hpp"

using namespace scribola_engine;
using scribola_doc::Document;
using scribola_doc::Path;
using scribola_doc::Pos;
using scribola_doc::StoryRef;
using scribola_doc::props::Border;
using scribola_doc::props::BorderStyle;
using scribola_doc::styles::PartFormat;
using scribola_doc::styles::TablePart;
using session::Session;

namespace table_style_test {

scribola_doc::Table one_cell(std::string text, std::optional<std::string> style = "TableGrid") {
    auto t = scribola_doc::Table::new_(1, 1, 100);
    t.rows[0].cells[0].blocks = {
        scribola_doc::para_block(scribola_doc::Paragraph::with_text(text, {}))};
    t.props.style = std::move(style);
    return t;
}

// "before" | a table of style TableGrid | "after".
Document with_table() {
    Document d = Document::from_text("before\nafter");
    EXPECT_TRUE(d.insert_block(StoryRef::body(), Path{1}, scribola_doc::Block(one_cell("x"))).ok());
    return d;
}

void caret_in_table(Session& s) {
    s.selection = session::Selection::caret(Pos{StoryRef::body(), Path{1, 0, 0, 0}, 0});
}

const scribola_doc::Style& style(const Session& s, std::string_view id) {
    const auto* st = s.document.styles->get(id);
    EXPECT_TRUE(st) << id;
    static const scribola_doc::Style none;
    return st ? *st : none;
}

std::optional<std::string> caret_table_style(const Session& s) {
    return s.document.body[1]->table()->props.style;
}

PartFormat part(const Session& s, std::string_view id, TablePart p) {
    return style(s, id).table_part(p);
}

} // namespace table_style_test

using namespace table_style_test;

TEST(TableStyleCommands, NewStyle) {
    Session s(with_table());
    caret_in_table(s);
    script::run(s,
                {
                    {.id = "table.newStyle", .args = R"({"name": "  Plain  "})"},
                    {.id = "table.newStyle",
                     .args = R"({"name": "plain"})",
                     .error = "a style named `plain` already exists"},
                    {.id = "table.newStyle",
                     .args = R"({"name": "table grid"})",
                     .error = "a style named `table grid` already exists"},
                    {.id = "table.newStyle",
                     .args = R"({"name": "   "})",
                     .error = "bad parameters: name is empty"},
                    {.id = "table.newStyle",
                     .args = R"({"name": 3})",
                     .error = "bad parameters: `name` (string) is required"},
                    {.id = "table.newStyle",
                     .args = R"({"name": "A", "bold": true})",
                     .error = "bad parameters: `bold` is a part field: give `part`, or put it in a "
                              "part (`wholeTable`, "
                              "`headerRow`\u2026)"},
                    {.id = "table.newStyle",
                     .args = R"({"name": "A", "basedOn": "Nope"})",
                     .error = "bad parameters: no table style `Nope`"},
                    {.id = "table.newStyle",
                     .args = R"({"name": "A", "part": "HEADERROW", "bold": true, "apply": false})"},
                });
    const auto& plain = style(s, "Plain");
    EXPECT_EQ(plain.name, "Plain");
    EXPECT_EQ(plain.based_on, "TableGrid");
    EXPECT_EQ(plain.priority, 99u);
    EXPECT_EQ(plain.table->band_size, 1u);
    EXPECT_EQ(plain.table->col_band_size, 1u);
    EXPECT_TRUE(s.styles_changed);
    // "Plain" was applied to the caret's table; "A" was created with apply false.
    EXPECT_EQ(caret_table_style(s), "Plain");
    EXPECT_EQ(part(s, "A", TablePart::FirstRow).chr.bold, true);

    // A parent that sets band sizes passes them on; outside tables nothing is applied.
    s.selection = session::Selection::caret(Pos::body(0, 0));
    script::run(
        s, {{.id = "table.newStyle", .args = R"({"name": "Child", "basedOn": "Plain Table 1"})"}});
    EXPECT_FALSE(style(s, "Child").table);
    EXPECT_EQ(caret_table_style(s), "Plain");
}

TEST(TableStyleCommands, PartFields) {
    Session s(with_table());
    caret_in_table(s);
    auto make = [&](const char* name, std::string args) {
        script::run(
            s, {{.id = "table.newStyle",
                 .args = (std::string(R"({"name": ")") + name + "\", " + args + "}").c_str()}});
    };
    make("Alias", R"("headerRow": {"fill": "111111", "bold": true}, "firstRow": {"fill": "222222"})");
    PartFormat header = part(s, "Alias", TablePart::FirstRow);
    EXPECT_EQ(header.fill, scribola_doc::props::Rgb::parse("222222"));
    EXPECT_EQ(header.chr.bold, true);
    EXPECT_EQ(header.chr.bold_cs, true);

    make("Big", R"("wholeTable": {"size": 2000, "font": "  Serif  ", "cellAlign": "BOTTOMright"},
                   "band2Horz": {"size": 0.5, "underline": true, "align": "end", "vAlign": "middle"},
                   "swCell": {"size": "12", "color": "00FF00"})");
    EXPECT_EQ(part(s, "Big", TablePart::WholeTable).chr.size, 1638);
    EXPECT_EQ(part(s, "Big", TablePart::WholeTable).chr.font, "Serif");
    EXPECT_EQ(part(s, "Big", TablePart::WholeTable).align, scribola_doc::props::Align::Right);
    EXPECT_EQ(part(s, "Big", TablePart::WholeTable).v_align, scribola_doc::props::VAlign::Bottom);
    PartFormat band = part(s, "Big", TablePart::Band2Horz);
    EXPECT_EQ(band.chr.size, 1);
    EXPECT_EQ(band.chr.underline, scribola_doc::props::Underline::Single);
    EXPECT_EQ(band.align, scribola_doc::props::Align::Right);
    EXPECT_EQ(band.v_align, scribola_doc::props::VAlign::Center);
    EXPECT_FALSE(part(s, "Big", TablePart::SwCell).chr.size);
    EXPECT_EQ(part(s, "Big", TablePart::SwCell).chr.color,
              scribola_doc::props::TextColor::of(*scribola_doc::props::Rgb::parse("00FF00")));

    make("Lines", R"("wholeTable": {"borders": true, "borderWidth": 10, "borderColor": "0000FF"},
                     "firstRow": {"borders": {"edges": "box", "style": "DOUBLE"}},
                     "lastRow": {"borders": [{"edges": "all"}, {"edges": "none"}]})");
    const Border wide{BorderStyle::Single, 6, scribola_doc::props::Rgb::parse("0000FF"), 0};
    EXPECT_EQ(part(s, "Lines", TablePart::WholeTable).borders,
              (scribola_doc::props::Borders{wide, wide, wide, wide, wide, wide}));
    auto boxed = *part(s, "Lines", TablePart::FirstRow).borders;
    EXPECT_EQ(boxed.top->style, BorderStyle::Double);
    EXPECT_EQ(boxed.right->width, 0.5f);
    EXPECT_FALSE(boxed.between || boxed.inside_v);
    const Border none{BorderStyle::None, 0, std::nullopt, 0};
    EXPECT_EQ(part(s, "Lines", TablePart::LastRow).borders,
              (scribola_doc::props::Borders{none, none, none, none, none, none}));

    struct Band {
        const char* value;
        std::optional<std::uint32_t> want;
    };
    const Band bands[] = {{"0", 1}, {"5000", 1000}, {"3", 3}, {"-1", {}}, {"2.5", {}}, {"null", {}}};
    int n = 0;
    for (const Band& b : bands) {
        const std::string name = "Band" + std::to_string(n++);
        make(name.c_str(), std::string(R"("bandSize": )") + b.value);
        EXPECT_EQ(style(s, name).table->band_size, b.want) << b.value;
    }

    // Only the first 64 elements of "parts" apply.
    std::string parts = R"("parts": [)";
    for (int i = 1; i <= 70; ++i)
        parts += (i > 1 ? ", " : "") + std::string(R"({"part": "band2Vert", "size": )") +
                 std::to_string(i) + "}";
    make("Many", parts + "]");
    EXPECT_EQ(part(s, "Many", TablePart::Band2Vert).chr.size, 64);
}

TEST(TableStyleCommands, ArgumentErrorsLeaveTheSheet) {
    Session s(with_table());
    caret_in_table(s);
    struct Case {
        const char* args;
        const char* error;
    };
    const Case cases[] = {
        {R"({"name": "E", "wholeTable": 3})", "a part is an object"},
        {R"({"name": "E", "wholeTable": {"fill": "nope"}})", "`fill`: bad colour `nope`"},
        {R"({"name": "E", "wholeTable": {"color": 7}})", R"(`color` is "RRGGBB" or null)"},
        {R"({"name": "E", "wholeTable": {"underline": "zigzag"}})", R"(unknown underline "zigzag")"},
        {R"({"name": "E", "wholeTable": {"underline": 1}})", "`underline` is a bool or a style name"},
        {R"({"name": "E", "wholeTable": {"font": 1}})", "`font` is a name or null"},
        {R"({"name": "E", "wholeTable": {"align": "middle"}})", "unknown alignment `middle`"},
        {R"({"name": "E", "wholeTable": {"vAlign": 1}})", "`vAlign` is a name or null"},
        {R"({"name": "E", "wholeTable": {"cellAlign": "middle"}})", "unknown cell alignment `middle`"},
        {R"({"name": "E", "wholeTable": {"borders": "thin"}})",
         R"(`borders` is true, false, null or {"edges", "style", "width", "color"})"},
        {R"({"name": "E", "wholeTable": {"borders": {"style": 2}}})", "border `style` is a name"},
        {R"({"name": "E", "wholeTable": {"borders": {"style": "zig"}}})", "unknown border style `zig`"},
        {R"({"name": "E", "wholeTable": {"borders": {"edges": "middle"}}})",
         "unknown border edges `middle`"},
        {R"({"name": "E", "part": 1})", "`part` is a part name"},
        {R"({"name": "E", "part": "corner"})", "no table style part `corner`"},
        {R"({"name": "E", "parts": {}})", "`parts` is a list"},
        {R"({"name": "E", "parts": [{"size": 3}]})", "each of `parts` names its `part`"},
        {R"({"name": "E", "para": {"align": 5}})", nullptr},
    };
    const auto sheet = s.document.styles;
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        auto r = s.run("table.newStyle", support::J(c.args));
        ASSERT_FALSE(r.ok()) << c.args;
        if (c.error)
            EXPECT_EQ(r.error().text(), std::string("bad parameters: ") + c.error);
        else
            EXPECT_EQ(r.error().text().rfind("bad parameters: para: ", 0), 0u) << r.error().text();
        EXPECT_TRUE(s.document.styles == sheet) << c.args;
    }
}

TEST(TableStyleCommands, ModifyStyle) {
    Session s(with_table());
    caret_in_table(s);
    script::run(s, {
                       {.id = "table.newStyle", .args = R"({"name": "Base", "apply": false})"},
                       {.id = "table.newStyle",
                        .args = R"({"name": "Kid", "basedOn": "Base", "apply": false})"},
                       {.id = "table.modifyStyle",
                        .args = R"({"style": "base", "basedOn": "Kid"})",
                        .error = "bad parameters: a style can't be based on itself"},
                       {.id = "table.modifyStyle",
                        .args = R"({"style": "Kid", "name": "base"})",
                        .error = "a style named `base` already exists"},
                       {.id = "table.modifyStyle",
                        .args = R"({"style": "Nope"})",
                        .error = "bad parameters: no table style `Nope`"},
                       // Without "style": the caret table's style, and without "apply" it stays.
                       {.id = "table.modifyStyle",
                        .args = R"({"name": "Kid", "lastCol": {"italic": true}})",
                        .error = "a style named `Kid` already exists"},
                       {.id = "table.modifyStyle",
                        .args = R"({"name": " Grid Renamed ", "lastCol": {"italic": true},
                                  "para": {"align": "center", "style": "Heading1"}})"},
                       {.id = "table.modifyStyle",
                        .args = R"({"style": "Kid", "name": "Kid", "bandSize": 4, "apply": true})"},
                   });
    const auto& grid = style(s, "TableGrid");
    EXPECT_EQ(grid.name, "Grid Renamed");
    EXPECT_EQ(grid.table_part(TablePart::LastCol).chr.italic, true);
    EXPECT_EQ(grid.para.align, scribola_doc::props::Align::Center);
    EXPECT_FALSE(grid.para.style);
    EXPECT_EQ(style(s, "Kid").table->band_size, 4u);
    EXPECT_EQ(caret_table_style(s), "Kid");

    s.selection = session::Selection::caret(Pos::body(0, 0));
    auto r = s.run("table.modifyStyle", support::J("{}"));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(),
              "not available: table.modifyStyle: the cursor isn't in a table with a style");
}

TEST(TableStyleCommands, DeleteStyleRestylesTablesAndRebasesChildren) {
    Document d = Document::from_text("text");
    // A table using "Gone" with a nested table using it too, and a header table.
    auto outer = one_cell("o", "Gone");
    outer.rows[0].cells[0].blocks.push_back(scribola_doc::table_block(one_cell("n", "Gone")));
    outer.rows[0].cells[0].blocks.push_back(
        scribola_doc::para_block(scribola_doc::Paragraph::with_text("", {})));
    ASSERT_TRUE(d.insert_block(StoryRef::body(), Path{0}, scribola_doc::Block(std::move(outer))).ok());
    ASSERT_TRUE(d.insert_block(StoryRef::body(), Path{1}, scribola_doc::Block(one_cell("k"))).ok());
    d.add_part(scribola_doc::PartKind::Header, {scribola_doc::table_block(one_cell("h", "Gone"))});
    Session s(std::move(d));
    s.selection = session::Selection::caret(Pos::body(2, 0));
    script::run(
        s,
        {
            {.id = "table.newStyle",
             .args = R"({"name": "Gone", "headerRow": {"fill": "123456"}, "bandSize": 2})"},
            {.id = "table.newStyle",
             .args =
                 R"({"name": "Heir", "basedOn": "Gone", "headerRow": {"bold": true}, "bandSize": 3})"},
            {.id = "table.deleteStyle",
             .args = R"({"style": "TableGrid"})",
             .error = "`Table Grid` is a built-in table style and can't be deleted"},
            {.id = "table.deleteStyle",
             .args = R"({"style": "Normal"})",
             .error = "bad parameters: no table style `Normal`"},
        });
    auto r = s.run("table.deleteStyle", support::J(R"({"style": "Gone"})"));
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(r.value(), support::J(R"({"deleted": "Gone", "tables": 3, "rebased": ["Heir"]})"));
    EXPECT_FALSE(s.document.styles->get("Gone"));
    const auto& heir = style(s, "Heir");
    EXPECT_EQ(heir.based_on, "TableGrid");
    EXPECT_EQ(heir.table_part(TablePart::FirstRow).fill, scribola_doc::props::Rgb::parse("123456"));
    EXPECT_EQ(heir.table_part(TablePart::FirstRow).chr.bold, true);
    EXPECT_EQ(heir.table->band_size, 3u);
    const auto& outer_t = *s.document.body[0]->table();
    EXPECT_EQ(outer_t.props.style, "TableGrid");
    EXPECT_EQ(outer_t.rows[0].cells[0].blocks[1]->table()->props.style, "TableGrid");
    // Undo gives the style and the tables back.
    ASSERT_TRUE(s.run("edit.undo", support::NONE).ok());
    EXPECT_TRUE(s.document.styles->get("Gone"));
    EXPECT_EQ(s.document.body[0]->table()->props.style, "Gone");
}

TEST(TableStyleCommands, BuiltInTableStyles) {
    using cmd::table_style::is_builtin_table_style;
    scribola_doc::Style st;
    st.kind = scribola_doc::styles::StyleKind::Table;
    struct Case {
        const char* id;
        const char* name;
        bool builtin;
        bool want;
    };
    const Case cases[] = {
        {"tablegrid", "x", false, true},   {"x", "NORMAL TABLE", false, true},
        {"x", "Table normal", false, true}, {"x", "y", true, true},
        {"Mine", "Mine", false, false},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        st.id = c.id, st.name = c.name, st.builtin = c.builtin;
        EXPECT_EQ(is_builtin_table_style(st), c.want) << c.id << " " << c.name;
    }
}
