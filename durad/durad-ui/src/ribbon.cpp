// The mail ribbon: its tabs, buttons, groups and the content rows of the tabs
// other than "Domů".
#include "durad_ui/ribbon.hpp"

#include <utility>

#include <core_base/text.hpp>
#include <gui/div.hpp>
#include <gui/svg.hpp>
#include <gui/text_element.hpp>
#include <kit/theme.hpp>

#include "look.hpp"

namespace durad_ui::ribbon {

namespace {

// Every mail ribbon button has this look: flat until hovered.
kit::Button ribbon_button(gui::ElementId id) {
    kit::Button b(std::move(id));
    b.ghost();
    return b;
}

} // namespace

// The position of a label is the tab's number: the window's ribbon band picks its content by it,
// with "Soubor" at 0 and "Domů" at 1. A label put in the middle shifts the numbers after it. The
// list is built once and handed out by reference.
const std::vector<std::string>& tab_labels() {
    static const std::vector<std::string> labels = {"Soubor", "Domů", "Odeslat a přijmout", "Složka",
                                                    "Zobrazení"};
    return labels;
}

// Nothing is remembered here: the caller passes the selected index in, and the click handler has
// to store the new one and ask for a redraw.
gui::AnyElement tabs(std::size_t selected, kit::IndexHandler on_click) {
    return kit::TabBar("ribbon-tabs").tabs(tab_labels()).selected(selected).on_click(std::move(on_click));
}

// Breaks a long label at its last space, so "Odeslat a přijmout vše" gives "Odeslat a přijmout"
// and "vše". The limit counts characters and not bytes: "Nový e-mail" has 11 and stays whole,
// though it takes 12 bytes, while "Nové položky" has 12 and is split. A label without a space
// stays on one line at any length.
std::vector<std::string> label_lines(std::string_view label) {
    auto space = label.rfind(' ');
    if (space == std::string_view::npos || core_base::text::utf8_count(label) <= 11)
        return {std::string(label)};
    return {std::string(label.substr(0, space)), std::string(label.substr(space + 1))};
}

// Stacks an icon over one or two lines of text. The lines are copies, so the whole label is still
// there to become the tooltip; moving it into the tooltip before label_lines() has run would leave
// the button without its text.
kit::Button large(gui::ElementId id, std::string icon, std::string label) {
    auto lines = gui::div().flex_col().items_center().text_size(gui::rems(0.75f)).line_height(14);
    for (auto& line : label_lines(label))
        lines.child(gui::text(std::move(line)));
    auto content = gui::div()
                       .flex_col()
                       .items_center()
                       .gap(gui::rems(0.25f))
                       .child(gui::svg().path("icons/" + icon + ".svg").size(gui::rems(1.25f)).flex_none())
                       .child(std::move(lines));
    kit::Button b = ribbon_button(std::move(id));
    // The width and height are fixed, so one-line and two-line buttons come out the same size and
    // line up across the ribbon.
    b.tooltip(std::move(label)).child(std::move(content)).refine([](gui::StyleEdit& s) {
        s.w(62).h(56).flex_none().flex_col();
        s.st().padding.top = s.st().padding.bottom = gui::rems(0.5f);
    });
    return b;
}

kit::Button small(gui::ElementId id, std::string icon, std::string label, bool compact) {
    kit::Button b = ribbon_button(std::move(id));
    // The tooltip takes a copy of the label, because the label may be moved into the button below.
    // It is set in both forms: in the compact one the icon stands alone and the tooltip is what
    // names the button.
    b.size(kit::ButtonSize::XSmall).icon(std::move(icon)).tooltip(label);
    if (!compact)
        b.label(std::move(label));
    return b;
}

gui::AnyElement stack_of(std::vector<gui::AnyElement> items) {
    auto col = gui::div().flex_col().items_start().justify_center().gap(2);
    for (auto& e : items)
        col.child(std::move(e));
    return col;
}

namespace {

// Wraps the buttons as general elements so that stack_of() can lay them out; the three stack()
// overloads end here.
gui::AnyElement column(std::vector<kit::Button> buttons) {
    std::vector<gui::AnyElement> items;
    for (auto& b : buttons)
        items.push_back(gui::AnyElement(std::move(b)));
    return stack_of(std::move(items));
}

} // namespace

// The overloads fill the vector with push_back because an initializer list would copy the buttons
// instead of moving them.
gui::AnyElement stack(kit::Button a) {
    std::vector<kit::Button> v;
    v.push_back(std::move(a));
    return column(std::move(v));
}

gui::AnyElement stack(kit::Button a, kit::Button b) {
    std::vector<kit::Button> v;
    v.push_back(std::move(a));
    v.push_back(std::move(b));
    return column(std::move(v));
}

gui::AnyElement stack(kit::Button a, kit::Button b, kit::Button c) {
    std::vector<kit::Button> v;
    v.push_back(std::move(a));
    v.push_back(std::move(b));
    v.push_back(std::move(c));
    return column(std::move(v));
}

// Puts the children in a row over a caption, with a divider on the right. The divider belongs to
// the group, so the last group of a tab has one too.
gui::AnyElement group(std::string label, std::vector<gui::AnyElement> children, gui::App& app) {
    const auto& c = kit::colors(app);
    // The row takes the height left over by the caption, which keeps the captions of neighbouring
    // groups at the same level along the bottom.
    auto row = gui::div().flex_row().flex_1().items_center().gap(gui::rems(0.25f));
    for (auto& child : children)
        row.child(std::move(child));
    auto column = gui::div()
                      .flex_col()
                      .h_full()
                      .items_center()
                      .child(std::move(row))
                      .child(gui::div()
                                 .text_size(gui::rems(0.75f))
                                 .text_color(kit::col(c.muted_foreground))
                                 .whitespace_nowrap()
                                 .child(gui::text(std::move(label))));
    // The line is 1 wide with a margin of 4 on either side, so it takes 9 between two groups.
    auto divider = gui::div().flex_none().w(1).h(64).mx(4).bg(kit::col(c.border));
    return gui::div().flex_row().h_full().items_center().child(std::move(column)).child(std::move(divider));
}

gui::AnyElement group(std::string label, gui::AnyElement child, gui::App& app) {
    std::vector<gui::AnyElement> children;
    children.push_back(std::move(child));
    return group(std::move(label), std::move(children), app);
}

gui::AnyElement row(std::vector<gui::AnyElement> groups) {
    // The groups' dividers and their margins keep the groups apart.
    auto r = gui::div().flex_row().h_full().items_stretch();
    for (auto& g : groups)
        r.child(std::move(g));
    return r;
}

namespace {

// Collects elements of different types into one vector. The comma fold pushes them from left to
// right, so the order of the arguments is the order on screen, and temporaries are moved in.
template <class... E> std::vector<gui::AnyElement> elements(E&&... e) {
    std::vector<gui::AnyElement> v;
    (v.push_back(gui::AnyElement(std::forward<E>(e))), ...);
    return v;
}

} // namespace

// Just the large send and receive button has a handler; the other two are disabled. Here, as in
// the tabs below, compact changes the small buttons alone, since large ones keep their text.
gui::AnyElement send_receive_tab(bool compact, kit::Handler send_receive, gui::App& app) {
    return row(elements(
        group("Odeslat a přijmout",
              elements(large("send-receive", "refresh-cw", "Odeslat a přijmout vše").on_click(std::move(send_receive)),
                       stack(small("update-folder", "folder", "Aktualizovat složku", compact).disabled())), app),
        group("Předvolby", elements(large("work-offline", "wifi-off", "Pracovat offline").disabled()), app)));
}

// All the buttons are disabled and carry no handler, so the tab needs no window handle; app is
// passed on for the group colours.
gui::AnyElement folder_tab(bool compact, gui::App& app) {
    return row(elements(
        group("Nový", elements(large("new-folder", "folder-plus", "Nová složka").disabled()), app),
        group("Akce", elements(stack(small("rename-folder", "folder-pen", "Přejmenovat složku", compact).disabled(),
                                     small("delete-folder", "folder-x", "Odstranit složku", compact).disabled(),
                                     small("all-read", "mail-check", "Označit vše jako přečtené", compact)
                                         .disabled())), app),
        group("Oblíbené", elements(large("show-favorites", "inbox", "Zobrazit v Oblíbených").disabled()), app)));
}

gui::AnyElement view_tab(bool compact, gui::App& app) {
    return row(elements(
        group("Zprávy", elements(large("conversations", "messages-square", "Zobrazit jako konverzace").disabled()), app),
        group("Uspořádání", elements(large("arrange", "arrow-down-up", "Uspořádat podle").disabled()), app),
        group("Rozložení", elements(stack(small("folder-pane", "panel-left", "Podokno složek", compact).disabled(),
                                          small("reading-pane", "panel-left", "Podokno čtení", compact).disabled())), app)));
}

} // namespace durad_ui::ribbon
