// The stand-ins of the chat log's entries for views that come later.
#include "log_seams.hpp"

#include "../rail_parts.hpp"
#include "sevo_app/ui/chat/log.hpp"
#include "sevo_app/ui/style.hpp"

namespace sevo_app::ui::chat::log_seams {

::ui::AnyElement member_chip(const Sevo& s, const net::Who& who, std::int64_t key, ::ui::App&,
                             float size) {
    return ::ui::div()
        .id(::ui::ElementId("member-chip", key))
        .flex_none()
        .size(style::s(size))
        .child(s.avatar(who, size));
}

::ui::AnyElement with_person_card(::ui::AnyElement element, std::string, std::int64_t) {
    return element;
}

::ui::AnyElement time_label(const Sevo& s, const net::Msg& m, std::size_t i, TimeMode mode) {
    const when::Zone zone = log_zone(s);
    std::string text = when::time_text(zone, m.at);
    if (i == 0)
        text = when::date_text(zone, m.at) + " " + text;
    auto label = ::ui::div()
                     .flex_none()
                     .whitespace_nowrap()
                     .text_size(style::s(12))
                     .text_color(rail::contrast_or(0x616061, 0xD8D8D8))
                     .child(::ui::AnyElement(std::move(text)));
    if (mode == TimeMode::Hover)
        label.visible_on_group_hover("msg");
    return label;
}

} // namespace sevo_app::ui::chat::log_seams
