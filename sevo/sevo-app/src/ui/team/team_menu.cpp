// The popup menu of a team header in the chat list.
#include "sevo_app/ui/rail/row_menus.hpp"

#include "../rail/rail_parts.hpp"
#include "../rail/row_menu_parts.hpp"
#include "sevo_app/ui/shared/style.hpp"

#include <gui/window.hpp>

namespace sevo_app::ui {

namespace rail {

// The builder keeps only the weak handle and the team's id, so each run looks the team up afresh
// and its entries follow the role, rights and hidden flag of that moment. This overload returns a
// builder for any id; an unknown team shows up only when the builder runs, as a menu without
// entries.
std::optional<kit::MenuBuilder> team_menu(gui::WeakEntity<Sevo> weak, std::int64_t team) {
    return [weak, team](kit::PopupMenu& m, gui::Window&, gui::App& app) {
        team::team_menu(weak, team, m, app);
    };
}

} // namespace rail

namespace team {

// Fills the menu it is given and hands the same one back. If the main entity is gone or the id
// finds no team, the menu comes back as it was.
kit::PopupMenu& team_menu(gui::WeakEntity<Sevo> weak, std::int64_t id, kit::PopupMenu& menu,
                          gui::App& app) {
    using views::Icon;
    auto held = weak.upgrade();
    if (!held)
        return menu;
    const Sevo& s = held->read(app);
    std::int64_t domain = 0;
    const net::Team* found = s.find_team(id, &domain);
    if (!found)
        return menu;
    const net::Team team = *found;
    const bool owner = net::team_role(team.role) == net::TeamRole::Owner;
    // This helper captures by reference and serves only during this call. The actions passed to it
    // run later, on a click, so they hold the id and domain by value.
    const auto entry = [&](Icon icon, std::string label, chat::MenuAction action,
                           std::uint32_t colour = rail::kMenuText) {
        rail::row_menu_entry(menu, icon, std::move(label), colour, weak, std::move(action));
    };

    menu.min_width(220);
    entry(Icon::Gear, "Spravovat tým", [id](Sevo& sv, gui::Window&, gui::Context<Sevo>& cx) {
        sv.open_team(id, TeamTab::Members, cx);
    });
    // Either condition is enough: an owner gets the entry even with may_create false, and a
    // non-owner gets it with may_create true.
    if (owner || team.may_create)
        entry(Icon::Hash, "Přidat kanál",
              [id, domain](Sevo& sv, gui::Window& w, gui::Context<Sevo>& cx) {
                  sv.open_name_dialog(domain, 1, id, &w, cx);
              });
    if (owner || team.may_add)
        entry(Icon::Users, "Přidat člena", [id](Sevo& sv, gui::Window& w, gui::Context<Sevo>& cx) {
            sv.open_add_members(id, &w, cx);
        });
    entry(Icon::Link, "Získat odkaz na tým",
          [id](Sevo& sv, gui::Window&, gui::Context<Sevo>& cx) { sv.copy_team_link(id, cx); });
    rail::row_menu_separator(menu);
    // The label comes from the flag as it was when the menu was built, while the click toggles
    // whatever the state is by then.
    entry(Icon::EyeOff, team.hidden ? "Zobrazit" : "Skrýt",
          [id](Sevo& sv, gui::Window&, gui::Context<Sevo>&) { sv.toggle_team_hidden(id); });
    if (owner)
        entry(Icon::Pencil, "Upravit tým", [id](Sevo& sv, gui::Window&, gui::Context<Sevo>& cx) {
            sv.open_team(id, TeamTab::Settings, cx);
        });
    entry(Icon::LogOut, "Opustit tým",
          [id](Sevo& sv, gui::Window&, gui::Context<Sevo>&) { sv.leave_team(id); },
          rail::kMenuDanger);
    if (owner)
        rail::removal_entries(menu, weak, id, "Archivovat", "Odstranit tým",
                              &Sevo::confirm_team_action);
    return menu;
}

} // namespace team

} // namespace sevo_app::ui
