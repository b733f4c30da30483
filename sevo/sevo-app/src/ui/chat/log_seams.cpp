// The stand-ins of the chat log's entries for views that come later.
#include "log_seams.hpp"

#include "../rail/rail_parts.hpp"
#include "sevo_app/ui/chat/log.hpp"
#include "sevo_app/ui/shared/style.hpp"

namespace sevo_app::ui::chat::log_seams {

gui::AnyElement time_label(const Sevo& s, const net::Msg& m, std::size_t i, TimeMode mode) {
    // One zone serves both the clock and the date, so the two parts of the first message's label
    // always speak of the same local day.
    const when::Zone zone = log_zone(s);
    std::string text = when::time_text(zone, m.at);
    if (i == 0)
        text = when::date_text(zone, m.at) + " " + text;
    auto label = gui::div()
                     .flex_none()
                     .whitespace_nowrap()
                     .text_size(style::s(12))
                     .text_color(rail::contrast_or(0x616061, 0xD8D8D8))
                     .child(gui::AnyElement(std::move(text)));
    // Header mode leaves the label as built. Hover mode depends on an enclosing element that is
    // the group "msg"; this function does not create it.
    if (mode == TimeMode::Hover)
        label.visible_on_group_hover("msg");
    return label;
}

} // namespace sevo_app::ui::chat::log_seams
