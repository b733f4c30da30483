#pragma once
// What a click on a person offers wherever a view shows one: the person
// menu (write, call, copy the address, open the card) on the secondary
// button, and the round face that opens the card.
#include "sevo_app/net/lists.hpp"
#include "sevo_app/ui/shared/message_bits.hpp"
#include "sevo_app/ui/state/sevo.hpp"

#include <kit/menu.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace sevo_app::ui {

// How the person can be reached, as the main state knows it now: nobody
// writes to themselves (nor, before the user record, to the id 0) or to a
// bot; people in no loaded list can be written to.
struct Contact {
    bool can_contact = true;
    std::int64_t domain = 0; // the domain a new chat or call names
    std::optional<std::string> email;
};
Contact contact_of(const Sevo& s, std::int64_t person);

// "Chat", "Videohovor", "Hovor" (grey and disabled when the person cannot
// be reached), "Kopírovat adresu" (disabled without an address) and
// "Zobrazit profil". Each acts after the menu has closed, with the person
// and domain as they were when the menu opened.
kit::PopupMenu& person_menu(const PersonPopover& who, kit::PopupMenu& menu, gui::Window& window,
                            gui::App& app);

// `element` with the person menu on the secondary button; its menu panel is
// "context-menu-" and `id`.
gui::AnyElement with_person_card(gui::AnyElement element, PersonPopover who, gui::ElementId id);

} // namespace sevo_app::ui

namespace sevo_app::ui::manage {

// The person's round face `size` (unscaled) across, with no dot and no
// name; element id ("face", `key`), `key` keeping the faces of one view
// apart. A click opens the person's card (or closes it when it shows them).
gui::AnyElement member_chip(const Sevo& s, const net::Who& who, std::int64_t key,
                            const gui::WeakEntity<Sevo>& main, float size);

} // namespace sevo_app::ui::manage
