// The composer's priority menu: a choice sets the priority of the next
// message and hands the keyboard back to the composer; the menu closes as
// popup menus do.
#include "sevo_app/ui/posts/posts.hpp"

#include "sevo_app/ui/shared/menu_check.hpp"
#include "sevo_app/ui/shared/menu_item.hpp"
#include "sevo_app/ui/shared/style.hpp"

#include <gui/window.hpp>

#include <array>

namespace sevo_app::ui::chat {

void priority_menu(Priority current, const gui::WeakEntity<Sevo>& main, kit::PopupMenu& menu) {
    struct Row {
        Priority value;
        const char* label;
        views::Icon icon;
        std::uint32_t colour;
    };
    static constexpr std::array<Row, 3> kRows{{
        {Priority::Standard, "Standardní", views::Icon::Chat, 0x616061},
        {Priority::Important, "Důležité", views::Icon::CircleAlert, 0xA44B35},
        {Priority::Urgent, "Urgentní", views::Icon::CircleAlert, 0xA44B35},
    }};
    menu.min_width(220);
    for (const Row& row : kRows) {
        const Mark mark = row.value == current ? icon_mark(views::Icon::Check, 0x1D1C1D)
                                               : icon_mark(row.icon, row.colour);
        kit::MenuItem item = menu_item(mark, row.label, 0x1D1C1D, std::nullopt, true);
        item.label = row.label;
        // Once the menu has closed, so its own focus return cannot take the
        // keyboard back from the composer.
        item.handler = after_click(main, [p = row.value](Sevo& sv, gui::Window& w,
                                                         gui::Context<Sevo>& cx) {
            sv.composing.priority = p;
            w.focus(sv.composer_focus(ComposerSlot::Thread, cx.app));
        });
        menu.items.push_back(std::move(item));
    }
}

} // namespace sevo_app::ui::chat
