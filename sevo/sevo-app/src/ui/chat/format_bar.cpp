// The format toggle, the format bar and the icon button the composers share.
#include "sevo_app/ui/views/motion.hpp"
#include "sevo_app/ui/chat/composer.hpp"

#include "richtext/editor.hpp"
#include "richtext_model/state.hpp"
#include "sevo_app/ui/state/composer_steps.hpp"
#include "sevo_app/ui/shared/style.hpp"

#include <gui/window.hpp>

namespace sevo_app::ui {

using style::c;
using style::s;

// Builds the composers' icon buttons from one base, a rounded square that centres an icon and
// takes its size, fill and tooltip from a Square. The format bar reads the format state of the
// editor in its slot, turns it into one flag per button position, and draws the buttons in that
// order. Clicks go back through a weak handle to the main entity, which flips the bar's open flag
// or applies a command to the slot.
gui::Div accent_button(gui::ElementId id, views::Icon icon, std::string tooltip) {
    return chat::square_button(std::move(id), {icon, 0x616061, 16, std::nullopt, std::move(tooltip)});
}

} // namespace sevo_app::ui

namespace sevo_app::ui::chat {

using style::c;
using style::s;

std::string format_tooltip(const FormatButton& b) {
    std::string out(b.tooltip);
    // With tooltip "Bold" and shortcut "Ctrl+B" the result is "Bold (Ctrl+B)"; without a shortcut
    // no empty brackets are left.
    if (!b.shortcut.empty()) {
        out += " (";
        out += b.shortcut;
        out += ")";
    }
    return out;
}

// Position is the only link to FORMAT_BUTTONS: flag i lights button i, so both orders must change
// together. A paragraph of kind 3 sets flag 6, one of kind 4 sets flag 4, and the last two flags
// are never set.
std::array<bool, 9> active_formats(const richtext_model::state::FormatState& f) {
    constexpr std::uint8_t kQuote = 3, kCode = 4; // paragraph kinds
    return {f.bold, f.italic, f.strikethrough, f.mono, f.para_kind == kCode, f.link.has_value(),
            f.para_kind == kQuote, false, false};
}

gui::Div square_button(gui::ElementId id, Square look) {
    auto b = gui::div()
                 .id(std::move(id))
                 .w(s(look.width))
                 .h(s(look.height))
                 .flex_none()
                 .flex()
                 .items_center()
                 .justify_center()
                 .rounded(s(8))
                 .child(views::icon(look.icon, look.icon_colour, look.icon_size));
    // A given fill stays as it is under the pointer; only a button without one turns grey on
    // hover.
    if (look.background)
        b.bg(c(*look.background));
    else
        b.hover([](gui::StyleEdit& e) { e.bg(c(0xF4F4F3)); });
    if (look.live) {
        b.cursor_pointer();
        if (!look.tooltip.empty())
            b.tooltip(std::move(look.tooltip));
    }
    return b;
}

namespace {

// The toggle's and the bar's buttons: light green while active.
gui::Div format_square(gui::ElementId id, views::Icon icon, bool active, std::string tooltip) {
    return square_button(std::move(id),
                         {icon, active ? 0x5F7434u : 0x616061u, 16,
                          active ? std::optional<std::uint32_t>(0xEDF2E1) : std::nullopt,
                          std::move(tooltip)});
}

} // namespace

gui::AnyElement format_toggle(bool active, gui::ElementId id, const gui::WeakEntity<Sevo>& main) {
    return format_square(std::move(id), views::Icon::TextPen, active, views::kFormatTooltip)
        .on_click([main](const gui::ClickEvent&, gui::Window&, gui::App& app) {
            (void)main.update(app, [](Sevo& sv, gui::Context<Sevo>& cx) {
                // Flips the stored flag, not the `active` value the button was drawn with.
                sv.composer_bar.format_bar_open = !sv.composer_bar.format_bar_open;
                cx.notify();
            });
        });
}

gui::AnyElement format_bar(const Sevo& sv, ComposerSlot slot, gui::Window&,
                            gui::Context<Sevo>& cx) {
    // Stays all false when the slot has no composer, so the buttons are still drawn, just unlit.
    std::array<bool, 9> active{};
    if (const auto editor = sv.composer(slot))
        active = active_formats(editor.read(cx.app).model.format());
    const auto weak = cx.weak_entity();
    auto row = gui::div().flex_row().items_center().gap(s(2));
    // `active` has nine places, so FORMAT_BUTTONS must not grow past nine without widening it.
    for (std::size_t i = 0; i < FORMAT_BUTTONS.size(); ++i) {
        const FormatButton& b = FORMAT_BUTTONS[i];
        const std::uint8_t command = b.command;
        row.add_child(
            format_square(gui::ElementId("fmt", std::int64_t(i)), b.icon, active[i],
                          format_tooltip(b))
                .on_click([weak, slot, command](const gui::ClickEvent&, gui::Window& w,
                                                gui::App& app) {
                    (void)weak.update(app, [&](Sevo& s2, gui::Context<Sevo>& c2) {
                        s2.apply_format_command(slot, command, w, c2);
                    });
                }));
    }
    return row;
}

} // namespace sevo_app::ui::chat
