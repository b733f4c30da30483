#pragma once
// The compose window's ribbon: a strip of tabs over one row of groups that
// format the message body, insert tables and pictures, and reach the window's
// own address book, name check, attachments and Bcc row. It is built anew on
// every render from the window's ribbon state and the formatting at the
// body's selection, so lit buttons follow the caret; it keeps nothing itself.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gui/any_element.hpp>
#include <gui/handles.hpp>
#include <kit/controls.hpp>

namespace kit {
class PopupMenu;
}
namespace richtext {
class RichText;
}

namespace durad_ui::compose {

// What the compose window keeps for its ribbon.
struct RibbonState {
    std::size_t tab = 1; // 0 "Soubor" … 7 "Rozložení"; the table tabs only count in a table
    bool show_bcc = false;
    bool picker_open = false;
    std::uint8_t picker_rows = 0, picker_cols = 0; // the highlighted cell; 0, 0 for none
};

// Runs a change of the ribbon state in the window that keeps it, then draws
// the window again; nothing when the window is gone.
using RibbonChange = std::function<void(const std::function<void(RibbonState&)>&, gui::App&)>;

// The compose window as the ribbon sees it.
struct RibbonHost {
    gui::Entity<richtext::RichText> body;
    std::optional<std::string> signature; // the account's, once loaded
    RibbonChange change;
    kit::Handler address_book, check_names, attach, pictures;
};

// The ribbon for a window `width` pixels wide (compact below 1180).
gui::AnyElement ribbon(const RibbonState& state, const RibbonHost& host, float width, gui::Window& window, gui::App& app);

// ---- the pieces the ribbon places ----

// The menus, filled into `menu` from the formatting current when built;
// each choice runs on the body and gives it the keyboard focus.
void font_menu(kit::PopupMenu& menu, const gui::Entity<richtext::RichText>& body, std::string_view family);
void size_menu(kit::PopupMenu& menu, const gui::Entity<richtext::RichText>& body, float size);
void spacing_menu(kit::PopupMenu& menu, const gui::Entity<richtext::RichText>& body, float spacing);
void paste_menu(kit::PopupMenu& menu, const gui::Entity<richtext::RichText>& body);
void table_menu(kit::PopupMenu& menu, const gui::Entity<richtext::RichText>& body);
kit::PopupMenu& borders_menu(kit::PopupMenu& menu, const gui::Entity<richtext::RichText>& body);
kit::PopupMenu& shading_menu(kit::PopupMenu& menu, const gui::Entity<richtext::RichText>& body);

// "11" for a whole size, else its shortest decimals with a comma ("10,5").
std::string point_label(float size);
// A line spacing factor with at most two decimals and a comma: "1,15", "2,0".
std::string spacing_label(float factor);
// A count typed in the split-cells dialog: 1 to 63, 1 for anything unreadable.
std::uint8_t split_count(std::string_view typed);

// The table styles of the gallery, in order.
struct TableStyle {
    const char* id;
    const char* name;
    std::optional<std::uint32_t> header, band; // 0xRRGGBB
    std::uint32_t line;
};
const std::vector<TableStyle>& table_styles();

// Asks for the two counts and splits the cell at the body's caret.
void open_split_dialog(const gui::Entity<richtext::RichText>& body, gui::Window& window, gui::App& app);

} // namespace durad_ui::compose
