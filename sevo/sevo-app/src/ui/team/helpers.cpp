#include "sevo_app/ui/team/helpers.hpp"

#include "core_base/text.hpp"

#include "core_clients/utf8.hpp"
#include "../rail/rail_parts.hpp"

#include "sevo_app/ui/shared/style.hpp"

#include <gui/text_element.hpp>


namespace sevo_app::ui::chat {

kit::Button action_pill(gui::ElementId id, std::string tooltip) {
    kit::Button b{std::move(id)};
    b.ghost().size(kit::ButtonSize::Small);
    // A quick reaction's pill shows its emoji and needs no tooltip.
    if (!tooltip.empty())
        b.tooltip(std::move(tooltip));
    b.overrides().radius = style::s(999);
    return b;
}

} // namespace sevo_app::ui::chat

namespace sevo_app::ui::incall {

gui::AnyElement section_caption(std::string text) {
    return gui::AnyElement(gui::div()
                               .pt(style::s(10))
                               .pl(style::s(16))
                               .pr(style::s(16))
                               .pb(style::s(4))
                               .text_size(style::s(12))
                               .text_color(rail::contrast_or(0x616061, 0xD8D8D8))
                               .child(gui::AnyElement(std::move(text))));
}

} // namespace sevo_app::ui::incall

namespace sevo_app::ui::meeting {

namespace {

// A signed decimal: one optional sign, then digits only, within 64 bits.
std::optional<std::int64_t> whole(std::string_view text) {
    return core_base::text::signed_digits(core_clients::trim_space(text));
}

} // namespace

std::optional<std::uint32_t> parse_clock(std::string_view text) {
    text = core_clients::trim_space(text);
    const auto cut = text.find_first_of(":.");
    if (cut == std::string_view::npos)
        return std::nullopt;
    const auto hour = whole(text.substr(0, cut));
    const auto minute = whole(text.substr(cut + 1));
    // Compared as unsigned: any negative value is refused, minus zero is 0.
    if (!hour || !minute || std::uint64_t(*hour) > 23 || std::uint64_t(*minute) > 59)
        return std::nullopt;
    return std::uint32_t(*hour * 60 + *minute);
}

} // namespace sevo_app::ui::meeting
