// Editor commands and the formatting state on a real session.
#include "model_fixtures.hpp"

#include <limits>

namespace {

using namespace rtm;
using richtext_model::EditCommand;
using richtext_model::state::Rgb;
using Kind = EditCommand::Kind;
using rtfx::text;

// What one command sends from a caret at the start of the first paragraph.
std::string sent(Model &m, const EditCommand &c) {
    Recorder rec(m);
    (void)m.command(c);
    return rec.last_change();
}

TEST(EditCommands, PayloadsBecomeArguments) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        EditCommand command;
        const char *sent;
    } cases[] = {
        {Kind::Bold, "format.bold {}"},
        {EditCommand::font("Georgia"), R"(format.font {"name":"Georgia"})"},
        {EditCommand::size(12.5f), R"(format.size {"size":12.5})"},
        {EditCommand::size(inf), R"(format.size {"size":null})"},
        {EditCommand::size(nan), R"(format.size {"size":null})"},
        {EditCommand::colour(Rgb{0xAB, 0x0C, 0x01}), R"(format.color {"color":"AB0C01"})"},
        {EditCommand::colour(std::nullopt), R"(format.color {"color":"auto"})"},
        {EditCommand::highlight("yellow"), R"(format.highlight {"color":"yellow"})"},
        {EditCommand::highlight(std::nullopt), R"(format.highlight {"color":"none"})"},
        {EditCommand::aligned(scribola_doc::props::Align::Distribute),
         R"(para.align {"value":"justify"})"},
        {EditCommand::aligned(scribola_doc::props::Align::Center),
         R"(para.align {"value":"center"})"},
        {EditCommand::line_spacing(nan), R"(para.lineSpacing {"value":null})"},
        {EditCommand::insert_table(0, 0), R"(insert.table {"rows":1,"cols":1})"},
        {EditCommand::insert_table(2, 3), R"(insert.table {"rows":2,"cols":3})"},
        {Kind::Indent, "para.indent {}"},
        {Kind::Outdent, "para.outdent {}"},
        {Kind::Quote, R"(para.style {"style":"Quote"})"},
        {Kind::CodeBlock, R"(para.style {"style":"Code"})"},
        {EditCommand::heading(0), R"(para.style {"style":"Heading1"})"},
        {EditCommand::heading(7), R"(para.style {"style":"Heading3"})"},
        {Kind::CodeFont, R"(format.font {"name":"Courier New"})"},
        {Kind::ClearFormatting, "format.clear {}"},
    };
    for (const auto &c : cases) {
        Model m = model_of({text("words")});
        ASSERT_TRUE(m.select(at({0}, 0), at({0}, 5)).ok());
        EXPECT_EQ(sent(m, c.command), c.sent) << static_cast<int>(c.command.kind);
    }
}

TEST(EditCommands, TableCommandsSendTheirArguments) {
    const struct {
        EditCommand command;
        const char *sent;
    } cases[] = {
        {EditCommand::split_cells(0, 2), R"(table.split {"columns":1,"rows":2})"},
        {EditCommand::table_style("Grid"), R"(table.style {"style":"Grid"})"},
        {EditCommand::look(Kind::HeaderRow, true), R"(table.look {"headerRow":true})"},
        {EditCommand::look(Kind::BandedRows, false), R"(table.look {"bandedRows":false})"},
        {EditCommand::look(Kind::FirstColumn, true), R"(table.look {"firstColumn":true})"},
        {EditCommand::borders("all"), R"(table.borders {"kind":"all"})"},
        {EditCommand::shading(Rgb{1, 2, 3}), R"(table.shading {"color":"010203"})"},
        {EditCommand::shading(std::nullopt), R"(table.shading {"color":null})"},
        {Kind::InsertRowBelow, "table.insertRowBelow {}"},
    };
    for (const auto &c : cases) {
        Model m = model_of({table({{"a", "b"}, {"c", "d"}})});
        caret(m, at({0, 0, 0, 0}, 0));
        EXPECT_EQ(sent(m, c.command), c.sent) << static_cast<int>(c.command.kind);
    }
    // Outside a table the engine refuses; the model does not check first.
    Model m = model_of({text("x")});
    EXPECT_FALSE(m.command(Kind::DeleteRow).ok());
}

TEST(EditCommands, ListIndentFollowsTheListLevel) {
    const struct {
        std::uint8_t level;
        Kind kind;
        const char *sent;
    } cases[] = {
        {8, Kind::Indent, R"(para.listLevel {"level":8})"},
        {2, Kind::Indent, R"(para.listLevel {"level":3})"},
        {2, Kind::Outdent, R"(para.listLevel {"level":1})"},
        {0, Kind::Outdent, R"(para.numbering {"off":true})"},
    };
    for (const auto &c : cases) {
        Model m = model_of({rtfx::item("x", false, c.level)});
        EXPECT_EQ(m.format().list_level, c.level);
        EXPECT_EQ(sent(m, c.kind), c.sent) << int(c.level);
    }
    Model off = model_of({rtfx::item("x", false, 0)});
    ASSERT_TRUE(off.command(Kind::Outdent).ok());
    EXPECT_EQ(off.format().list, 2);
}

TEST(EditCommands, TogglesDependOnTheParagraphAndFont) {
    Model m = model_of({text("a")});
    ASSERT_TRUE(m.command(EditCommand::heading(2)).ok());
    EXPECT_EQ(m.format().para_kind, 1);
    EXPECT_EQ(m.format().heading_level, 2);
    EXPECT_EQ(sent(m, EditCommand::heading(3)), R"(para.style {"style":"Heading3"})");
    EXPECT_EQ(sent(m, EditCommand::heading(3)), "para.normal {}");
    EXPECT_EQ(m.format().para_kind, 0);

    ASSERT_TRUE(m.command(Kind::Quote).ok());
    EXPECT_EQ(m.format().para_kind, 3);
    EXPECT_EQ(sent(m, Kind::Quote), "para.normal {}");

    Model mono = model_of({rtfx::para({{"code", font("Courier New")}})});
    ASSERT_TRUE(mono.select(at({0}, 0), at({0}, 4)).ok());
    EXPECT_TRUE(mono.format().mono);
    EXPECT_EQ(sent(mono, Kind::CodeFont), R"(format.font {"name":"Aptos"})");

    Model block =
        model_of({rtfx::kind(rtfx::para({{"x", font("Courier New")}}), fm::ParaKind::Code)});
    EXPECT_EQ(block.format().para_kind, 4);
    EXPECT_FALSE(block.format().mono);
    EXPECT_EQ(sent(block, Kind::CodeFont), R"(format.font {"name":"Courier New"})");
    EXPECT_EQ(sent(block, Kind::CodeBlock), "para.normal {}");
}

TEST(EditCommands, EachCommandIsOneUndoStepAndUndoIsNeverMerged) {
    Model m = model_of({text("word")});
    ASSERT_TRUE(m.select(at({0}, 0), at({0}, 4)).ok());
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(m.command(Kind::Bold).ok());
    EXPECT_EQ(undo_depth(m), 5u);
    EXPECT_TRUE(m.format().can_undo);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(m.command(Kind::Undo).ok());
    EXPECT_EQ(undo_depth(m), 0u);
    EXPECT_TRUE(m.format().can_redo);
    ASSERT_TRUE(m.command(Kind::Redo).ok());
    EXPECT_EQ(undo_depth(m), 1u);
}

TEST(FormatState, ReadsTheSelectionStart) {
    fm::Fmt red = rtfx::bold();
    red.color = fm::Rgb{200, 0, 0};
    red.size = 20;
    fm::Para p =
        rtfx::para({{"plain ", {}}, {"strong", red}, {" site", rtfx::linked("https://l.example")}});
    p.align = scribola_doc::props::Align::Center;
    Model m = model_of({p});
    m.set_selection(at({0}, 12), at({0}, 7)); // backwards: the start is 7
    auto f = m.format();
    EXPECT_TRUE(f.bold);
    EXPECT_EQ(f.size, 20.0f);
    EXPECT_EQ(f.font, "Aptos");
    EXPECT_EQ(f.align, 1);
    EXPECT_EQ(f.line_spacing, 1.0f);
    EXPECT_FALSE(f.in_table);
    EXPECT_FALSE(f.table_style);
    EXPECT_FALSE(f.link);

    caret(m, at({0}, 14));
    f = m.format();
    EXPECT_EQ(f.link, "https://l.example");
    ASSERT_TRUE(m.command(EditCommand::colour(Rgb{1, 2, 3})).ok());
    EXPECT_EQ(m.format().color, (Rgb{1, 2, 3}));
}

TEST(FormatState, TheInnermostTableCounts) {
    auto doc = rtfx::doc_of({table({{"outer"}})});
    auto *outer = doc.body[0].make_mut().table();
    outer->props.style = "Outer";
    outer->props.look.header_row = true;
    auto inner_doc = rtfx::doc_of({table({{"inner"}})});
    auto inner = *inner_doc.body[0]->table();
    inner.props.style.reset();
    inner.props.look = {};
    inner.props.look.banded_rows = true;
    outer->rows[0].cells[0].blocks.push_back(scribola_doc::table_block(inner));
    Model m = model_of(std::move(doc));

    caret(m, at({0, 0, 0, 0}, 1));
    auto f = m.format();
    EXPECT_TRUE(f.in_table);
    EXPECT_EQ(f.table_style, std::optional<std::optional<std::string>>(std::string("Outer")));
    EXPECT_TRUE(f.header_row);

    caret(m, at({0, 0, 0, 1, 0, 0, 0}, 1));
    f = m.format();
    EXPECT_TRUE(f.in_table);
    EXPECT_EQ(f.table_style, std::optional<std::optional<std::string>>(std::in_place));
    EXPECT_FALSE(f.header_row);
    EXPECT_TRUE(f.banded_rows);
}

TEST(FormatState, RgbHexIsUpperCase) {
    EXPECT_EQ((Rgb{0xFF, 0x0A, 0x00}).hex(), "FF0A00");
}

} // namespace
