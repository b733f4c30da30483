#include "sevo_app/ui/team/helpers.hpp"

#include "core_clients/utf8.hpp"
#include "../rail/rail_parts.hpp"

#include <gui/text_element.hpp>

#include <charconv>

namespace sevo_app::ui::chat {

kit::Button action_pill(gui::ElementId id, std::string tooltip) {
    kit::Button b{std::move(id)};
    b.ghost().size(kit::ButtonSize::Small).tooltip(std::move(tooltip));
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
    text = core_clients::trim_space(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text[0] < '0' || text[0] > '9')
        return std::nullopt;
    std::uint64_t n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    if (n > (negative ? std::uint64_t(INT64_MAX) + 1 : std::uint64_t(INT64_MAX)))
        return std::nullopt;
    return negative ? std::int64_t(0 - n) : std::int64_t(n);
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
