#pragma once
// The mail ribbon: its five tabs, the big icon-over-label button, small
// icon buttons in stacks, labelled groups, and the content rows of the tabs
// "Odeslat a přijmout", "Složka" and "Zobrazení" ("Domů" is in menus.hpp).
// Icons are names in the icon set ("refresh-cw" is "icons/refresh-cw.svg").
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <kit/controls.hpp>

namespace durad_ui::ribbon {

// The tabs, in order; 0 has no content row (the account page shows instead).
const std::vector<std::string>& tab_labels();

// The tab bar "ribbon-tabs"; a click hands over the tab's index.
gui::AnyElement tabs(std::size_t selected, kit::IndexHandler on_click);

// The lines a large button shows: a label of more than 11 characters that
// has a space is split at its last space.
std::vector<std::string> label_lines(std::string_view label);

// Enabled and without a click handler: the caller disables it or gives it one.
kit::Button large(gui::ElementId id, std::string icon, std::string label);
// The label shows beside the icon unless compact; it is always the tooltip.
kit::Button small(gui::ElementId id, std::string icon, std::string label, bool compact);
gui::AnyElement stack(kit::Button a);
gui::AnyElement stack(kit::Button a, kit::Button b);
gui::AnyElement stack(kit::Button a, kit::Button b, kit::Button c);
// A column of small buttons some of which open menus.
gui::AnyElement stack_of(std::vector<gui::AnyElement> items);
// A group of controls: the controls side by side, the caption below them in
// the theme's caption colour, and a divider after it that parts it from the
// next group. One element and a list of one look the same.
gui::AnyElement group(std::string label, std::vector<gui::AnyElement> children, gui::App& app);
gui::AnyElement group(std::string label, gui::AnyElement child, gui::App& app);
// A tab's content row: its groups side by side.
gui::AnyElement row(std::vector<gui::AnyElement> groups);

// The content rows of tabs 2 to 4. Only "Odeslat a přijmout vše" acts.
gui::AnyElement send_receive_tab(bool compact, kit::Handler send_receive, gui::App& app);
gui::AnyElement folder_tab(bool compact, gui::App& app);
gui::AnyElement view_tab(bool compact, gui::App& app);

} // namespace durad_ui::ribbon
