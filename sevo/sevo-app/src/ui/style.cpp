/*
 * Makes the kit's buttons in the app's look: semibold text, scaled side padding and, for the
 * secondary one, a border in a theme colour. The variants taking a plain string wrap it in an
 * element id and pass it on, so the look is set in one place per kind. The leading `::ui` is
 * needed because a bare `ui` here would mean the enclosing namespace.
 */
#include "sevo_app/ui/style.hpp"

#include "core_kit/theme.hpp"

namespace sevo_app::ui::style {

::ui::Hsla mapped(std::uint32_t design) {
    const core_kit::Rgba c = core_kit::c(design);
    return ::ui::to_hsla(::ui::Rgba{c.r, c.g, c.b, c.a});
}

kit::Button primary_button_id(::ui::ElementId id, std::string label) {
    const float pad = s(12);
    return std::move(kit::Button(std::move(id))
                         .refine([pad](::ui::StyleEdit& e) { e.font_weight(600).pl(pad).pr(pad); })
                         .primary()
                         .label(std::move(label)));
}

kit::Button primary_button(const char* id, std::string label) {
    return primary_button_id(::ui::ElementId(id), std::move(label));
}

kit::Button secondary_button_id(::ui::ElementId id) {
    const float pad = s(12);
    // Worked out before the closure, which keeps its own copy for whenever the refinement is
    // applied.
    const ::ui::Hsla border = mapped(0xE6E6E4);
    return std::move(kit::Button(std::move(id)).refine([pad, border](::ui::StyleEdit& e) {
        e.font_weight(600).pl(pad).pr(pad).border_color(border);
    }));
}

kit::Button secondary_button(const char* id) {
    return secondary_button_id(::ui::ElementId(id));
}

} // namespace sevo_app::ui::style
