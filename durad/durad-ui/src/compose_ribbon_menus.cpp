// The compose ribbon's choices: its drop-down menus, the table picker, the
// table style gallery and the split-cells dialog. Each acts on the message
// body and then gives it the keyboard focus.
#include <charconv>
#include <cmath>
#include <cstdio>

#include <core_base/number.hpp>
#include <core_base/text.hpp>
#include <gui/div.hpp>
#include <gui/text_element.hpp>
#include <kit/dialog.hpp>
#include <kit/input.hpp>
#include <kit/menu.hpp>
#include <kit/theme.hpp>

#include "compose_ribbon_parts.hpp"
#include "durad_ui/ui.hpp"

namespace durad_ui::compose {

using parts::Body;
using parts::Command;
using parts::run;
using K = Command::Kind;

namespace {

// A family outside this list can still be at the caret: the ribbon button shows its name, and the
// menu then has no ticked entry.
const char* const kFamilies[] = {"Aptos",  "Calibri", "Arial",           "Cambria", "Georgia",
                                 "Segoe UI", "Tahoma", "Times New Roman", "Verdana", "Courier New"};
// The sizes lie at least half a point apart. size_menu() relies on that gap when it compares with
// a tolerance.
const float kSizes[] = {8, 9, 10, 10.5f, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
const float kSpacings[] = {1, 1.15f, 1.5f, 2, 2.5f, 3};

// Splits a 0xRRGGBB number into its three bytes; each cast keeps the lowest eight bits and drops
// the rest. For 0xE2EFDA the shifts give E2, then E2EF cut to EF, then DA.
richtext_model::state::Rgb rgb(std::uint32_t hex) {
    return {std::uint8_t(hex >> 16), std::uint8_t(hex >> 8), std::uint8_t(hex)};
}

} // namespace

// Writes a size with a decimal comma and without needless zeros: 12 becomes "12" and 10.5 becomes
// "10,5".
std::string point_label(float size) {
    // The upper limit keeps the cast below within the range of long long, since converting a float
    // that does not fit is undefined. Infinity equals its own truncation but fails the limit, and
    // a NaN fails the first test, so neither of them reaches the cast.
    if (size == std::trunc(size) && std::fabs(size) < 1e9f)
        return std::to_string(static_cast<long long>(size));
    char buf[32];
    // to_chars gives the shortest text that reads back as the same float and ignores the locale.
    // The decimal mark is therefore known to be a point, which the loop below turns into a comma.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, size);
    std::string text = ec == std::errc() ? std::string(buf, end) : std::string("0");
    for (char& c : text)
        if (c == '.')
            c = ',';
    return text;
}

// Writes a line spacing with at least one decimal: 1.15 becomes "1,15".
std::string spacing_label(float factor) {
    std::string text = core_base::number::text(factor, {core_base::number::Format::Form::Fixed, 2, true, ','});
    // A whole factor that comes back bare, as "2", gets its decimal here and reads "2,0".
    if (text.find(',') == std::string::npos)
        text += ",0";
    return text;
}

// Turns what was typed into a count from 1 to 63 and has no way to report an error. Anything that
// is not a plain number counts as 1: "", "abc", "-3" and "2,5" all give 1, while " +12 " gives 12.
std::uint8_t split_count(std::string_view typed) {
    std::string_view t = core_base::text::trim_white_space(typed);
    // One leading plus is accepted. A lone "+" leaves nothing and gives 1 below, and in "++2" the
    // second plus fails the digit test.
    if (!t.empty() && t.front() == '+')
        t.remove_prefix(1);
    if (t.empty())
        return 1;
    unsigned value = 0;
    for (char c : t) {
        if (c < '0' || c > '9')
            return 1;
        // The limit is checked after each digit, so the value is at most 255 before this step and
        // at most 2559 after it; a long row of digits cannot overflow. "300" goes 3, 30, 300 and
        // then gives 1.
        value = value * 10 + unsigned(c - '0');
        if (value > 255) // not an 8-bit count
            return 1;
    }
    if (value == 0)
        return 1;
    // Numbers from 64 to 255 are cut to 63, whereas 256 and above have already become 1. The
    // result fits eight bits, so the cast loses nothing.
    return std::uint8_t(std::min(value, 63u));
}

// The tick needs an exact match of the name, upper and lower case included. `family` is read only
// while the menu is being filled and is not kept by the entries.
void font_menu(kit::PopupMenu& menu, const Body& body, std::string_view family) {
    for (const char* name : kFamilies)
        menu.entry(name, run(body, Command::font(name))).checked(family == name);
}

// The tolerance ticks 10.5 for a size such as 10.52 that picked up a small error on the way. It is
// far below the half point between neighbours, so at most one entry is ticked.
void size_menu(kit::PopupMenu& menu, const Body& body, float size) {
    for (float pt : kSizes)
        menu.entry(point_label(pt), run(body, Command::size(pt))).checked(std::fabs(size - pt) < 0.05f);
}

void spacing_menu(kit::PopupMenu& menu, const Body& body, float spacing) {
    for (float f : kSpacings)
        menu.entry(spacing_label(f), run(body, Command::line_spacing(f))).checked(std::fabs(spacing - f) < 0.01f);
}

void paste_menu(kit::PopupMenu& menu, const Body& body) {
    menu.heading("Možnosti vložení:");
    // The same number picks the label and is handed to paste_as(), so the two stay paired. The
    // click handler copies it, because the loop variable is gone by the time of the click.
    for (std::uint8_t option = 0; option < 3; ++option)
        menu.entry(richtext::paste_option_label(option), [body, option](gui::Window& w, gui::App& app) {
            parts::on_body(body, w, app,
                           [&](richtext::RichText& rt, richtext::RichText::Cx& cx) { rt.paste_as(option, cx); });
        });
}

void table_menu(kit::PopupMenu& menu, const Body& body) {
    menu.entry("Odstranit řádky", run(body, K::DeleteRow))
        .entry("Odstranit sloupce", run(body, K::DeleteColumn))
        .entry("Odstranit tabulku", run(body, K::DeleteTable));
}

// The first text of each pair is shown and the second is the key the command carries, so a label
// can be reworded without touching the action. The menu is returned so that more can be chained to
// it.
kit::PopupMenu& borders_menu(kit::PopupMenu& menu, const Body& body) {
    static const std::pair<const char*, const char*> kBorders[] = {
        {"Všechna ohraničení", "all"}, {"Vnější ohraničení", "outside"}, {"Vnitřní ohraničení", "inside"},
        {"Bez ohraničení", "none"},    {"Horní ohraničení", "top"},      {"Dolní ohraničení", "bottom"},
        {"Levé ohraničení", "left"},   {"Pravé ohraničení", "right"}};
    for (const auto& [label, key] : kBorders)
        menu.entry(label, run(body, Command::borders(key)));
    return menu;
}

// No entry is ticked, as the function is not told the cell's present shade.
kit::PopupMenu& shading_menu(kit::PopupMenu& menu, const Body& body) {
    static const std::pair<const char*, std::uint32_t> kShades[] = {
        {"Žlutá, světlá", 0xFFF2CC},    {"Zelená, světlá", 0xE2EFDA}, {"Modrá, světlá", 0xDDEBF7},
        {"Šedá, světlá", 0xEDEDED},     {"Oranžová, světlá", 0xFCE4D6}, {"Žlutá", 0xFFFF00},
        {"Zelená", 0x92D050},           {"Světle modrá", 0x00B0F0}};
    for (const auto& [label, hex] : kShades)
        menu.entry(label, run(body, Command::shading(rgb(hex))));
    // The last entry sends nullopt in place of a colour, which is how the command says that the
    // shading is to go.
    return menu.separator().entry("Bez barvy", run(body, Command::shading(std::nullopt)));
}

// The id is what the command sends and what the gallery compares with the current style; the name
// is only its tooltip. A colour given as nullopt is drawn in the plain background. style_gallery()
// shows two rows of five by index without asking for the size, so the list must keep at least ten
// entries, and an eleventh would not appear.
const std::vector<TableStyle>& table_styles() {
    static const std::vector<TableStyle> styles = {
        {"PlainTable1", "Prostá tabulka 1", std::nullopt, 0xF2F2F2, 0xBFBFBF},
        {"GridTable1Light", "Tabulka s mřížkou 1 – světlá", std::nullopt, std::nullopt, 0x999999},
        {"GridTable4AccentBlue", "Tabulka s mřížkou 4 – modrá", 0x156082, 0xC1E4F5, 0xC1E4F5},
        {"GridTable4AccentOrange", "Tabulka s mřížkou 4 – oranžová", 0xE97132, 0xFBE2D5, 0xFBE2D5},
        {"GridTable4AccentGreen", "Tabulka s mřížkou 4 – zelená", 0x196B24, 0xC1F0C8, 0xC1F0C8},
        {"GridTable4AccentPurple", "Tabulka s mřížkou 4 – fialová", 0x712E8D, 0xE5D2EE, 0xE5D2EE},
        {"ListTable3AccentBlue", "Tabulka seznamu 3 – modrá", 0x156082, std::nullopt, 0x156082},
        {"ListTable3AccentOrange", "Tabulka seznamu 3 – oranžová", 0xE97132, std::nullopt, 0xE97132},
        {"ListTable3AccentGreen", "Tabulka seznamu 3 – zelená", 0x196B24, std::nullopt, 0x196B24},
        {"ListTable3AccentPurple", "Tabulka seznamu 3 – fialová", 0x712E8D, std::nullopt, 0x712E8D},
    };
    return styles;
}

namespace {

// The fixed widths for the label and the field make the dialog's two rows line up.
gui::Div field_row(const char* label, const gui::Entity<kit::InputState>& input, const char* id) {
    return gui::div()
        .flex_row()
        .items_center()
        .gap(gui::rems(0.5f))
        .child(gui::div().w(120).child(gui::text(label)))
        .child(gui::div().w(80).child(kit::input(input, id)));
}

// The text can only be set with the field's own context, hence the update right after the field is
// created.
gui::Entity<kit::InputState> count_field(gui::App& app, const char* text) {
    auto field = kit::InputState::create(app);
    field.update(app, [&](kit::InputState& s, gui::Context<kit::InputState>& cx) { s.set_value(text, cx); });
    return field;
}

} // namespace

void open_split_dialog(const Body& body, gui::Window& window, gui::App& app) {
    // Each dialog starts again from two columns and one row.
    auto columns = count_field(app, "2");
    // The fields are created here and not inside the content callback, which may run again when
    // the dialog is redrawn; made there, they would lose what had been typed.
    auto rows = count_field(app, "1");
    kit::DialogOptions d;
    d.title = "Rozdělit buňky";
    d.width = 300;
    d.close_button = false;
    d.content = [body, columns, rows](gui::Window&, gui::App&) {
        auto ok = kit::Button("split-ok").label("OK").primary().on_click([body, columns, rows](gui::Window& w,
                                                                                              gui::App& a) {
            // The typed text is read at the click, while the dialog is still open. Bad input does
            // not hold the dialog back, as split_count() makes 1 of it.
            const std::uint8_t cols = split_count(ui::input_text(columns.read(a)));
            const std::uint8_t rws = split_count(ui::input_text(rows.read(a)));
            // The dialog closes before the command runs, so that the focus which run() gives the
            // body comes last and is not taken away by the closing.
            kit::close_dialog(w, a);
            // Columns come first in this command, while insert_table() takes the rows first.
            run(body, Command::split_cells(cols, rws))(w, a);
        });
        auto cancel = kit::Button("split-cancel").label("Zrušit").on_click([](gui::Window& w, gui::App& a) {
            kit::close_dialog(w, a);
        });
        return gui::AnyElement(
            gui::div()
                .flex_col()
                .gap(gui::rems(0.75f))
                .child(gui::div()
                           .flex_col()
                           .gap(gui::rems(0.25f))
                           .child(field_row("Počet sloupců", columns, "split-columns"))
                           .child(field_row("Počet řádků", rows, "split-rows")))
                .child(gui::div().flex_row().justify_end().gap(8).child(std::move(ok)).child(std::move(cancel))));
    };
    kit::open_dialog(window, app, std::move(d));
}

namespace parts {

// Draws the grid purely from the state. Moving over a cell stores its row and column through
// host.change, and the next build lights the area and writes the caption.
gui::AnyElement table_picker(const RibbonState& state, const RibbonHost& host, gui::App& app) {
    const auto& c = kit::colors(app);
    // The caption names columns before rows: pointing at the third cell of the second row gives
    // "Tabulka 3 × 2".
    const std::string caption = state.picker_rows == 0
                                    ? std::string("Vložit tabulku")
                                    : "Tabulka " + std::to_string(state.picker_cols) + " × " +
                                          std::to_string(state.picker_rows);
    auto grid = gui::div().flex_col().gap(2);
    for (std::uint8_t r = 1; r <= 8; ++r) {
        auto line = gui::div().flex_row().gap(2);
        // The cell id, r * 16 + col, is unique only while a row has no more than 16 columns: the
        // last cell of row 1 gets 26 and the first of row 2 gets 33.
        for (std::uint8_t col = 1; col <= 10; ++col) {
            // Rows and columns count from 1, so a stored 0 lights nothing. With 2 rows and 3
            // columns stored, the six cells in the top left corner are lit.
            const bool lit = r <= state.picker_rows && col <= state.picker_cols;
            const bool here = r == state.picker_rows && col == state.picker_cols;
            auto change = host.change;
            auto body = host.body;
            line.child(
                gui::div()
                    // "table-cell", not "table": that is the name of the
                    // button that opens the picker, and a cell must not be
                    // taken for it.
                    .id(gui::ElementId("table-cell", r * 16 + col))
                    .flex_none()
                    .size(16)
                    .border(1)
                    .bg(kit::col(lit ? c.selection : c.background))
                    // Lit cells and the current table style share one highlight border.
                    .border_color(kit::col(lit ? c.selection : c.border))
                    .on_mouse_move([change, here, r, col](const gui::MouseMoveEvent&, gui::Window&, gui::App& a) {
                        // Moving within the cell that is already lit draws nothing again.
                        if (here)
                            return;
                        change(
                            [r, col](RibbonState& s) {
                                s.picker_rows = r;
                                s.picker_cols = col;
                            },
                            a);
                    })
                    .on_click([change, body, r, col](const gui::ClickEvent&, gui::Window& w, gui::App& a) {
                        // Closes the picker and clears the highlight in one change, so no build in
                        // between shows an open picker without its cell.
                        change(
                            [](RibbonState& s) {
                                s.picker_open = false;
                                s.picker_rows = s.picker_cols = 0;
                            },
                            a);
                        // Uses the row and column captured with the cell, because those in the
                        // state have just been set back to 0.
                        run(body, Command::insert_table(r, col))(w, a);
                    }));
        }
        grid.child(std::move(line));
    }
    return gui::div()
        .flex_col()
        .gap(6)
        .child(gui::div().id("table-picker-caption").text_size(gui::rems(0.875f)).child(gui::text(caption)))
        .child(std::move(grid));
}

// Shows each style as a tiny striped table; a click applies the style to the table at the caret.
gui::AnyElement style_gallery(const std::optional<std::string>& current, const Body& body, gui::App& app) {
    const auto& c = kit::colors(app);
    const gui::Hsla plain = kit::col(c.background);
    auto swatch = [&](const TableStyle& s) {
        const gui::Hsla line = gui::rgb(s.line);
        // A style without a header or band colour gets the theme's background there, so its stripe
        // looks like an unfilled row.
        auto fill = [&](std::optional<std::uint32_t> hex) { return hex ? gui::rgb(*hex) : plain; };
        auto stripes = gui::div().id(std::string(s.id) + "-stripes").flex_col();
        // The four stripes stand for a header and three body rows, of which the first and third
        // are banded. GridTable4AccentBlue gives a dark stripe, a light one, a plain one and a
        // light one.
        for (gui::Hsla f : {fill(s.header), fill(s.band), plain, fill(s.band)})
            stripes.child(gui::div().h(5).flex_none().bg(f).border_b(1).border_color(line));
        // The current style is tested for presence before it is compared, so without one all
        // swatches get the ordinary border. The click handler stores its own copy of the id.
        return gui::div()
            .id(s.id)
            .flex_none()
            .w(38)
            .h(28)
            .p(2)
            .border(1)
            .rounded(kit::base(app).radius)
            .border_color(kit::col(current && *current == s.id ? c.selection : c.border))
            .tooltip(s.name)
            .cursor_pointer()
            .on_click([body, id = std::string(s.id)](const gui::ClickEvent&, gui::Window& w, gui::App& a) {
                run(body, Command::table_style(id))(w, a);
            })
            .child(std::move(stripes));
    };
    auto rows = gui::div().flex_col().gap(3);
    // The rows start at entries 0 and 5 of table_styles(), so the order of that list is the order
    // on screen, left to right and then down.
    for (std::size_t first : {std::size_t{0}, std::size_t{5}}) {
        auto line = gui::div().flex_row().items_center().gap(3);
        for (std::size_t i = first; i < first + 5; ++i)
            line.child(swatch(table_styles()[i]));
        rows.child(std::move(line));
    }
    return rows;
}

} // namespace parts

} // namespace durad_ui::compose
