// The column tables of the file lists and the drive view's small builders.
#include "blocks.hpp"

#include <gui/any_element.hpp>
#include <gui/div.hpp>
#include <gui/text_element.hpp>
#include <gui/window.hpp>

namespace sevo_app::ui::files {

using style::c;
using style::s;

namespace {

// Lays out the file lists as columns and builds the small controls used around them. table puts an
// optional header over rows that the caller has made with table_row, and the two line up because
// they use the same cell builder, side padding and gap, so both need the same widths. The first
// column has no width in that list and takes whatever space is left. crumb opens its folder by
// itself, while the other builders return a button or Item with no click handler, for the caller
// to add one.
gui::Div cell(float width) {
    return gui::div().flex_none().w(s(width)).min_w(gui::px(0)).overflow_hidden();
}

} // namespace

// Cells pair with widths by position and the shorter list decides: three cells with two widths
// draw two, and the third is dropped.
gui::AnyElement table_row(gui::ElementId id, gui::AnyElement first,
                          std::vector<gui::AnyElement> cells, const std::vector<float>& widths) {
    auto row = gui::div().id(std::move(id)).flex_row().items_center().w_full().min_h(s(36))
                   .pl(s(20)).pr(s(20)).gap(s(8)).border_b(1).border_color(c(0xE6E6E4));
    // The zero minimum width lets this column shrink below its content, so a long name is clipped
    // instead of pushing the fixed columns out of the row.
    row.child(gui::div().flex_1().min_w(gui::px(0)).overflow_hidden().child(std::move(first)));
    for (std::size_t i = 0; i < cells.size() && i < widths.size(); ++i)
        row.child(cell(widths[i]).text_color(c(0x616061)).child(std::move(cells[i])));
    return gui::AnyElement(std::move(row));
}

// Null or empty headers give a table with no header row.
gui::AnyElement table(const std::vector<std::string>* headers, const std::vector<float>& widths,
                      std::vector<gui::AnyElement> rows) {
    auto column = gui::div().flex_col().w_full();
    if (headers && !headers->empty()) {
        auto head = gui::div().flex_row().items_center().w_full().h(s(32)).pl(s(20)).pr(s(20)).gap(s(8))
                        .text_size(s(12)).font_weight(600).text_color(c(0x616061))
                        .border_b(1).border_color(c(0xE6E6E4));
        head.child(gui::div().flex_1().min_w(gui::px(0)).child(gui::text((*headers)[0])));
        // Header 0 belongs to the flexible column, so header i takes widths[i - 1]: with widths
        // {100, 80}, header 1 is 100 wide and header 2 is 80.
        for (std::size_t i = 1; i < headers->size() && i - 1 < widths.size(); ++i)
            head.child(cell(widths[i - 1]).child(gui::text((*headers)[i])));
        column.child(gui::AnyElement(std::move(head)));
    }
    for (auto& r : rows)
        column.child(std::move(r));
    return gui::AnyElement(std::move(column));
}

kit::Button toolbar_button(gui::ElementId id, views::Icon icon, std::string label) {
    kit::Button b(std::move(id));
    b.ghost().size(kit::ButtonSize::Small).icon(std::string(views::icon_name(icon)))
        .label(std::move(label));
    return b;
}

// Three forms: the current folder in bold, a plain label when there is no target, and otherwise a
// link. current is tested first, so the current crumb is not clickable even with a target.
gui::AnyElement crumb(gui::WeakEntity<Sevo> weak, const net::DrivePlace& drive, gui::ElementId id,
                      std::string label, std::optional<std::string> target, bool current) {
    auto el = gui::div().id(std::move(id)).whitespace_nowrap().child(gui::text(std::move(label)));
    if (current)
        return gui::AnyElement(std::move(el).font_weight(600));
    el.font_weight(400);
    if (!target)
        return gui::AnyElement(std::move(el));
    const gui::Hsla dark = c(0x1D1C1D);
    el.text_color(c(0x616061)).cursor_pointer()
        .hover([dark](gui::StyleEdit& e) { e.text_color(dark); })
        .on_click([weak, drive, folder = std::move(*target)](const gui::ClickEvent&, gui::Window& w,
                                                            gui::App& app) {
            // The handler made by on_sevo is called at once, inside this click, so its captures by
            // reference do not outlive drive and folder.
            on_sevo(weak, [&](Sevo& sv, gui::Window&, gui::App&) { open_folder(sv, drive, folder); })(
                w, app);
        });
    return gui::AnyElement(std::move(el));
}

Item named_link(gui::ElementId id, views::Icon icon, std::uint32_t colour, std::string name) {
    Item link = style::clickable_b(std::move(id));
    link.pointing();
    link.content.flex_row().items_center().gap(s(8)).min_w(gui::px(0));
    // The icon keeps its size; the name gives way, cut with "…" rather than through a letter.
    link.child(gui::AnyElement(
        gui::div().flex_none().flex().child(gui::AnyElement(views::icon(icon, colour, 16)))));
    // Both the shrinking and the zero minimum are needed: without them the text would keep its
    // full width and truncate would have nothing to cut.
    link.child(gui::AnyElement(
        gui::div().flex_shrink().min_w(gui::px(0)).truncate().child(gui::text(std::move(name)))));
    return link;
}

Item row_button(gui::ElementId id, views::Icon icon, std::string label) {
    Item chip = style::clickable_b(std::move(id));
    // A reference into the chip's shell, so the assignments below change the chip itself.
    auto& o = chip.shell.overrides();
    // Rounded by 8, padded by 4 on every side.
    o.radius = s(8);
    o.pad_left = o.pad_right = o.pad_top = o.pad_bottom = s(4);
    o.background = c(0xF4F4F3);
    o.text_size = s(12);
    chip.hover_background = c(0xE6E6E4);
    chip.content.flex_row().items_center().gap(s(4)).whitespace_nowrap();
    chip.child(gui::AnyElement(views::icon(icon, 0x616061, 13)));
    chip.child(gui::AnyElement(gui::text(std::move(label))));
    return chip;
}

} // namespace sevo_app::ui::files
