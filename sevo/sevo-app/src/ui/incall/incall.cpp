#include "sevo_app/ui/incall/incall.hpp"

#include "core_kit/theme.hpp"
#include "sevo_app/ui/shared/style.hpp"


namespace sevo_app::ui::incall {

namespace {

bool g_narrow = false;

// A design colour with its fixed form for high contrast on the rail.
gui::Hsla contrast(std::uint32_t design, std::uint32_t fixed) {
    if (core_kit::RAIL[0] && core_kit::RAIL[3])
        return gui::rgb(fixed);
    return style::c(design);
}

} // namespace

void set_narrow_toolbar(bool narrow) { g_narrow = narrow; }

gui::Hsla stage_ink(std::uint32_t design) {
    if (core_kit::RAIL[0] != 0 && core_kit::RAIL[3] == 0 && core_kit::RAIL[2] == 0) {
        if (design == 0xA44B35)
            return gui::rgb(0xF2B1A0);
        if (design == 0x845F16)
            return gui::rgb(0xDCAC4E);
    }
    return style::c(design);
}

kit::Button call_button(gui::ElementId id, views::Icon icon, std::string label, std::string tooltip,
                        bool active) {
    using style::s;
    const bool narrow = g_narrow;
    const std::uint32_t ink = active ? 0x5F7434 : 0x1D1C1D;
    auto content = gui::div()
                       .flex_col()
                       .items_center()
                       .gap(gui::px(s(2)))
                       .text_size(s(12))
                       .font_weight(400)
                       .text_color(style::c(ink))
                       .child(gui::AnyElement(views::icon(icon, ink, 18)));
    if (!narrow)
        content.child(gui::AnyElement(std::move(label)));
    kit::Button b(std::move(id));
    b.tooltip(std::move(tooltip)).child(gui::AnyElement(std::move(content)));
    auto& look = b.overrides();
    look.radius = s(4);
    look.height = gui::px(s(narrow ? 40 : 52));
    look.pad_left = look.pad_right = look.pad_top = look.pad_bottom = 0;
    // The stage's own accent rings the button the keyboard is on: the kit's
    // ring is made for the theme's light surfaces.
    const gui::Hsla ring = style::c(0x5F7434);
    if (active) {
        // Hovered or not, an active button keeps its light accent fill.
        const gui::Hsla fill = contrast(0xEDF2E1, 0x3D3A00);
        b.custom({fill, style::c(ink), fill, fill, false, ring});
    } else {
        // The palette's own surface under the palette's own ink: the kit's
        // white would carry the stage's light ink.
        b.custom({style::c(0xFDFDFC), style::c(ink), style::c(0xE6E6E4), std::nullopt, false, ring});
    }
    const float width = s(narrow ? 40 : 48);
    b.refine([width](gui::StyleEdit& e) { e.w(gui::px(width)).flex_none(); });
    return b;
}

gui::Div ring_button(const char* id, views::Icon icon, std::string tooltip, std::uint32_t colour) {
    using style::s;
    return gui::div()
        .id(id)
        .flex_none()
        .size(s(40))
        .rounded(s(999))
        .flex()
        .items_center()
        .justify_center()
        .cursor_pointer()
        .bg(style::c(colour))
        .hover([colour](gui::StyleEdit& e) { e.bg(style::fade(colour, 0.85f)); })
        .tooltip(std::move(tooltip))
        .child(gui::AnyElement(views::icon(icon, 0xFFFFFF, 18)));
}

} // namespace sevo_app::ui::incall
