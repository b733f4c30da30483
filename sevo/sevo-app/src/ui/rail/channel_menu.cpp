// The popup menu of a space row: a direct chat's three entries, or a
// channel's notification levels and management entries. Each entry keeps
// what it acts on as the menu was built.
#include "sevo_app/ui/rail/row_menus.hpp"

#include "rail_parts.hpp"
#include "row_menu_parts.hpp"
#include "sevo_app/ui/shared/menu_item.hpp"
#include "sevo_app/ui/shared/style.hpp"

#include <gui/window.hpp>

#include <array>
#include <utility>

namespace sevo_app::ui {

namespace rail {

// Makes one entry whose label lives in two places: in the drawn content and in the item's own
// label field. The label is passed to menu_item before it is moved into the item; the other way
// round the drawn text would be empty.
kit::MenuItem row_menu_item(std::optional<views::Icon> icon, std::string label, std::uint32_t colour,
                            gui::WeakEntity<Sevo> weak, chat::MenuAction action, bool checked) {
    kit::MenuItem item =
        menu_item(icon ? icon_mark(*icon, colour) : NO_MARK, label, colour, std::nullopt, true);
    item.label = std::move(label);
    if (icon)
        item.icon = std::string(views::icon_name(*icon));
    item.checked = checked;
    // The action is wrapped by chat::deferred with the weak handle, so an entry does not keep the
    // main entity alive while the menu is open.
    item.handler = chat::deferred(std::move(weak), std::move(action));
    return item;
}

void row_menu_entry(kit::PopupMenu& menu, std::optional<views::Icon> icon, std::string label,
                    std::uint32_t colour, gui::WeakEntity<Sevo> weak, chat::MenuAction action,
                    bool checked) {
    menu.items.push_back(
        row_menu_item(icon, std::move(label), colour, std::move(weak), std::move(action), checked));
}

// Adds nothing to an empty menu or after another separator, so callers can ask for one before each
// group without knowing whether the group before it added anything.
void row_menu_separator(kit::PopupMenu& menu) {
    if (!menu.items.empty() && menu.items.back().kind != kit::MenuItem::Kind::Separator)
        menu.separator();
}

// Adds two entries in a fixed order, archive and then remove. Both call the same member function
// of Sevo, given as a pointer, and differ in the flag: false for archive, true for remove. The
// menu itself carries nothing out; what follows is up to that function.
void removal_entries(kit::PopupMenu& menu, const gui::WeakEntity<Sevo>& weak, std::int64_t id,
                     const char* archive, const char* remove, AskRemoval ask) {
    for (const bool deleting : {false, true})
        row_menu_entry(menu, deleting ? views::Icon::Trash : views::Icon::Archive,
                       deleting ? remove : archive, deleting ? kMenuDanger : kMenuText, weak,
                       [id, deleting, ask](Sevo& sv, gui::Window& w, gui::Context<Sevo>& cx) {
                           (sv.*ask)(id, deleting, w.id(), cx);
                       });
}

// Returns a builder, not a menu. It holds only the weak handle and the id, so the space is looked
// up when the builder runs and the entries show its state at that time.
std::optional<kit::MenuBuilder> channel_menu(gui::WeakEntity<Sevo> weak, std::int64_t space) {
    return [weak, space](kit::PopupMenu& m, gui::Window&, gui::App& app) {
        channel::channel_menu(weak, space, m, app);
    };
}

} // namespace rail

namespace channel {

namespace {

using views::Icon;

// Both rights start as false, so the early returns with {} in channel_rights refuse everything.
struct ChannelRights {
    bool edit = false, remove = false;
};

// The team decides: its owner may do everything, anyone else what the
// team allows its members. A team that is not loaded allows nothing.
ChannelRights channel_rights(const Sevo& s, const net::Space& space) {
    if (!space.team)
        return {};
    const net::Team* team = s.find_team(*space.team);
    if (!team)
        return {};
    const bool owner = net::team_role(team->role) == net::TeamRole::Owner;
    // The order follows the struct: edit, then remove. A member of a team with may_create but not
    // may_delete gets {true, false} and sees "Upravit kanál" without the archive and remove
    // entries.
    return {owner || team->may_create, owner || team->may_delete};
}

// The first string is shown, the second is the key compared with the space's loudness and handed
// to set_channel_loudness. The keys must match the stored values exactly, or no level would be
// ticked.
constexpr std::array<std::pair<const char*, const char*>, 3> kLevels{{
    {"Veškerá aktivita", "normal"},
    {"Jen zmínky", "mentions"},
    {"Vypnuto", "muted"},
}};

} // namespace

kit::MenuItem choice_entry(gui::WeakEntity<Sevo> weak, const std::string& current, std::int64_t space,
                           std::string label, std::string key) {
    // Compared before the key is moved into the handler below. A current value that equals none of
    // the keys leaves every level without a tick.
    const bool chosen = current == key;
    return rail::row_menu_item(
        chosen ? std::optional(Icon::Check) : std::nullopt, std::move(label), rail::kMenuText,
        std::move(weak),
        [space, key = std::move(key)](Sevo& sv, gui::Window&, gui::Context<Sevo>&) {
            sv.set_channel_loudness(space, key);
        },
        chosen);
}

// Fills the given menu and returns the same reference. If the main entity is gone or the space is
// not found, the menu comes back as it was, with no entries added.
kit::PopupMenu& channel_menu(gui::WeakEntity<Sevo> weak, std::int64_t id, kit::PopupMenu& menu,
                             gui::App& app) {
    auto held = weak.upgrade();
    if (!held)
        return menu;
    const Sevo& s = held->read(app);
    const net::Space* found = s.find_space(id);
    if (!found)
        return menu;
    // A copy, so the rest of the building does not lean on a pointer into the entity's list. The
    // handlers take single values from it, never a reference.
    const net::Space space = *found;
    const auto entry = [&](std::optional<Icon> icon, std::string label, chat::MenuAction action,
                           std::uint32_t colour = rail::kMenuText) {
        rail::row_menu_entry(menu, icon, std::move(label), colour, weak, std::move(action));
    };
    const auto pin = [&] {
        // The label and the handler use the same captured state. If the pin changes elsewhere
        // while the menu is open, the click still acts on what the label said.
        entry(Icon::Pin, space.pinned ? "Odepnout" : "Připnout",
              [id, pinned = space.pinned](Sevo& sv, gui::Window&, gui::Context<Sevo>&) {
                  sv.toggle_channel_pin(id, pinned);
              });
    };
    const auto hide = [&](std::string label, Icon icon) {
        entry(icon, std::move(label),
              [id](Sevo& sv, gui::Window&, gui::Context<Sevo>&) { sv.hide_channel(id); });
    };

    // A direct chat is done after pin, mute and hide. It returns before the rights are looked up,
    // as levels and management entries belong to channels only.
    if (net::space_kind(space.kind) == net::SpaceKind::Direct) {
        menu.min_width(180);
        pin();
        const bool muted = net::loudness(space.loudness) == net::Loudness::Muted;
        entry(Icon::BellOff, muted ? "Zrušit ztlumení" : "Ztlumit",
              [id, muted](Sevo& sv, gui::Window&, gui::Context<Sevo>&) {
                  sv.toggle_channel_mute(id, muted);
              });
        hide("Skrýt", Icon::Archive);
        return menu;
    }

    const ChannelRights rights = channel_rights(s, space);
    menu.min_width(230);
    kit::MenuItem header = menu_item(NO_MARK, "Oznámení kanálu", 0x616061, std::nullopt, false);
    header.label = "Oznámení kanálu";
    // The heading is an ordinary item that is disabled, so it is drawn in line with the levels but
    // cannot be chosen.
    header.disabled = true;
    menu.items.push_back(std::move(header));
    for (const auto& [label, key] : kLevels)
        menu.items.push_back(choice_entry(weak, space.loudness, id, label, key));
    rail::row_menu_separator(menu);
    pin();
    // The general channel can be neither hidden nor, further below, archived or removed, whatever
    // the user's rights.
    if (!space.general)
        hide("Skrýt kanál", Icon::EyeOff);
    // Shared by "Spravovat kanál" and "Upravit kanál". The first is offered to everybody, the
    // second only with the edit right; both open the same editor.
    const auto manage = [id](Sevo& sv, gui::Window&, gui::Context<Sevo>& cx) {
        sv.open_channel_editor(id, cx);
    };
    entry(Icon::Gear, "Spravovat kanál", manage);
    entry(Icon::Link, "Získat odkaz na kanál",
          [id](Sevo& sv, gui::Window&, gui::Context<Sevo>& cx) { sv.copy_space_link(id, cx); });
    if (rights.edit)
        entry(Icon::Pencil, "Upravit kanál", manage);
    // The separator is asked for only when removal entries follow, so the menu cannot end with a
    // line.
    if (!space.general && rights.remove) {
        rail::row_menu_separator(menu);
        rail::removal_entries(menu, weak, id, "Archivovat kanál", "Odstranit kanál",
                              &Sevo::confirm_channel_action);
    }
    return menu;
}

} // namespace channel

} // namespace sevo_app::ui
