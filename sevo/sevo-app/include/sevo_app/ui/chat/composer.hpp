#pragma once
// The space composer and the pieces every composer shares: the completion
// popup beside the caret of the composer that owns the list, the format
// toggle and format bar, and the times of the send-later menu. They are
// render functions over the main entity and keep no state of their own.
#include "sevo_app/ui/state/sevo.hpp"
#include "sevo_app/ui/views/icon.hpp"
#include "sevo_app/when.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace richtext_model::state {
struct FormatState;
}

namespace sevo_app::ui {

// A 28 by 28 icon button with the icon in grey and a tooltip; the caller
// adds the click.
gui::Div accent_button(gui::ElementId id, views::Icon icon, std::string tooltip);

} // namespace sevo_app::ui

namespace sevo_app::ui::chat {

// The composers' square icon button: `height` high and `width` wide, corner
// radius 8, the icon in `icon_colour`; on `background` when given, else
// lit on hover. A `live` one shows the pointing hand and the tooltip; the
// caller adds the click.
struct Square {
    views::Icon icon;
    std::uint32_t icon_colour = 0x616061;
    float icon_size = 16;
    std::optional<std::uint32_t> background;
    std::string tooltip;
    float width = 28;
    bool live = true;
    float height = 28;
};
gui::Div square_button(gui::ElementId id, Square look);

// ---- completion popup ----

// The completion list next to the caret of its owner's editor, opening
// upwards; above the composer's box while the caret is not laid out yet.
// Nothing while no list is open.
std::optional<gui::AnyElement> render_completion_popup(const Sevo& s, gui::Window& window,
                                                        gui::Context<Sevo>& cx);
// Whether a composer draws the popup: it owns the open list.
bool owns_completion(const Sevo& s, ComposerSlot slot);
// The box around a composer's editor: while the editor owns the list it
// hands Up, Down and Enter on, and here they become the main window's
// HitUp, HitDown and Send.
gui::Div pass_completion_keys(gui::Div editor_box);

// ---- format toggle and bar ----

struct FormatButton {
    std::string_view tooltip;
    std::string_view shortcut; // empty: none
    views::Icon icon;
    std::uint8_t command; // as `Sevo::apply_format_command` takes it
};

inline constexpr std::array<FormatButton, 9> FORMAT_BUTTONS{{
    {"Tučně", "Ctrl+B", views::Icon::Bold, 0},
    {"Kurzíva", "Ctrl+I", views::Icon::Italic, 1},
    {"Škrtnuté", "Ctrl+D", views::Icon::Strike, 2},
    {"Kód", "", views::Icon::Code, 3},
    {"Blok kódu", "Ctrl+Shift+E", views::Icon::Fence, 7},
    {"Odkaz", "Ctrl+K", views::Icon::Link, 8},
    {"Citace", "Ctrl+Shift+.", views::Icon::Quote, 4},
    {"Odrážky", "Ctrl+Shift+8", views::Icon::List, 5},
    {"Číslovaný seznam", "Ctrl+Shift+7", views::Icon::Numbered, 6},
}};

// "Tučně (Ctrl+B)"; the text alone when the button has no shortcut.
std::string format_tooltip(const FormatButton& b);
// Which buttons of `FORMAT_BUTTONS` show active for the formatting at the
// selection. The list buttons never do.
std::array<bool, 9> active_formats(const richtext_model::state::FormatState& f);

// The button that shows or hides the format bar of every composer.
gui::AnyElement format_toggle(bool active, gui::ElementId id, const gui::WeakEntity<Sevo>& main);
// The nine formatting buttons acting on the composer of `slot`.
gui::AnyElement format_bar(const Sevo& s, ComposerSlot slot, gui::Window& window,
                            gui::Context<Sevo>& cx);

// ---- the space composer ----

// One time of the send-later menu.
struct LaterTime {
    std::string label;
    std::string detail; // "16. 12. 8:00"
    std::int64_t at = 0;
};
// In an hour; tomorrow at 08:00; next Monday at 08:00 (local days of `zone`).
std::array<LaterTime, 3> later_times(when::Zone zone, std::int64_t now);
// "Upozorní 1 člověka", "Upozorní 3 lidi", "Upozorní 5 lidí".
std::string notify_count_text(std::int64_t members);

// The writing area at the foot of a space page: in a channel a new post or
// announcement, in a direct chat a message. `focused` is the element that
// has the keyboard.
gui::AnyElement render_composer(const Sevo& s, std::int64_t space,
                                 std::optional<gui::FocusHandle> focused, gui::Window& window,
                                 gui::Context<Sevo>& cx);

// The polls button beside a composer ("compose-poll" with the composer's
// space, "thread-poll" without one): it opens a blank poll form.
gui::AnyElement polls_button(std::string id, std::optional<std::int64_t> space,
                             const gui::WeakEntity<Sevo>& main);

} // namespace sevo_app::ui::chat
