#include "sevo_app/ui/incall/incall.hpp"

#include "sevo_app/ui/shared/style.hpp"

namespace sevo_app::ui::incall {

kit::Button tool_button(gui::ElementId id, views::Icon icon, std::string label,
                        std::string tooltip, bool active) {
    const gui::Hsla under = style::fade(0xE6E6E4, 0.7f);
    kit::Button b(std::move(id));
    b.custom(
         {gui::transparent_black(), style::c(active ? 0x5F7434 : 0x1D1C1D), under, under, false})
        .icon(std::string(views::icon_name(icon)))
        .label(std::move(label))
        .tooltip(std::move(tooltip));
    return b;
}

} // namespace sevo_app::ui::incall
