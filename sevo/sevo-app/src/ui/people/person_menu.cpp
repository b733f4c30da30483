#include "sevo_app/ui/people/person_menu.hpp"
#include "sevo_app/ui/people/candidates.hpp"
#include "../state/people.hpp"

#include "sevo_app/ui/details/details.hpp"
#include "sevo_app/ui/shared/menu_check.hpp"
#include "sevo_app/ui/shared/menu_item.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/views/copy_entry.hpp"
#include "sevo_app/ui/rail/faces.hpp"

#include <gui/div.hpp>
#include "sevo_core/markup.hpp"

namespace sevo_app::ui {

std::int64_t candidate_self(const Sevo& sv) {
    return sv.loaded.me ? sv.loaded.me->id : 0;
}

bool name_admits(std::string_view name, std::string_view folded_query) {
    return folded_query.empty() ||
           sevo_core::markup::fold(name).find(folded_query) != std::string::npos;
}

namespace {

using views::Icon;

constexpr std::uint32_t kInk = 0x1D1C1D, kMuted = 0x616061;

void entry(kit::PopupMenu& menu, Icon icon, std::string label, bool enabled, kit::Handler pick) {
    const std::uint32_t colour = enabled ? kInk : kMuted;
    kit::MenuItem item = menu_item(icon_mark(icon, colour), label, colour, std::nullopt, enabled);
    item.label = std::move(label);
    item.disabled = !enabled;
    if (enabled)
        item.handler = std::move(pick);
    menu.items.push_back(std::move(item));
}

} // namespace

Contact contact_of(const Sevo& sv, std::int64_t person) {
    Contact c;
    const net::Person* record = find_loaded_person(sv, person);
    if (sv.loaded.me ? person == sv.loaded.me->id : person == 0)
        c.can_contact = false;
    if (record && record->is_bot)
        c.can_contact = false;
    c.domain = details::card_domain(sv, person);
    c.email = sv.person_email(person);
    return c;
}

kit::PopupMenu& person_menu(const PersonPopover& who, kit::PopupMenu& menu, gui::Window&,
                            gui::App& app) {
    const auto held = who.main.upgrade();
    if (!held)
        return menu;
    const Contact c = contact_of(held->read(app), who.person);
    const std::int64_t person = who.person, domain = c.domain;
    entry(menu, Icon::Chat, "Chat", c.can_contact,
          after_click(who.main, [person, domain](Sevo& sv, gui::Window&, auto&) {
              sv.queue(net::Request::OpenDirect{person, domain});
          }));
    for (const bool video : {true, false})
        entry(menu, video ? Icon::Video : Icon::Phone, video ? "Videohovor" : "Hovor", c.can_contact,
              after_click(who.main, [person, domain, video](Sevo& sv, gui::Window&, auto&) {
                  sv.queue(net::Request::CallPerson{person, domain, video ? "video" : "audio"});
              }));
    if (!menu.items.empty() && menu.items.back().kind != kit::MenuItem::Kind::Separator)
        menu.separator();
    if (c.email) {
        kit::MenuItem copy = views::copy_entry(who.main, Icon::Copy, "Kopírovat adresu", *c.email,
                                               "Adresa je ve schránce.");
        copy.label = "Kopírovat adresu";
        menu.items.push_back(std::move(copy));
    } else {
        entry(menu, Icon::Copy, "Kopírovat adresu", false, {});
    }
    entry(menu, Icon::Users, "Zobrazit profil", true,
          after_click(who.main, [name = who.name, person](Sevo& sv, gui::Window&, auto&) {
              sv.open_person_card(name, person);
          }));
    return menu;
}

gui::AnyElement with_person_card(gui::AnyElement element, PersonPopover who, gui::ElementId id) {
    return gui::AnyElement(kit::ContextMenu(std::move(id))
                               .child(std::move(element))
                               .menu([who = std::move(who)](kit::PopupMenu& menu, gui::Window& w,
                                                            gui::App& app) {
                                   person_menu(who, menu, w, app);
                               }));
}

} // namespace sevo_app::ui

namespace sevo_app::ui::manage {

gui::AnyElement member_chip(const Sevo& sv, const net::Who& who, std::int64_t key,
                            const gui::WeakEntity<Sevo>& main, float size) {
    Item face = style::clickable_b(gui::ElementId("face", key));
    // The avatar alone: no border around it.
    face.shell.overrides().border_width = 0;
    face.shell.refine([](gui::StyleEdit& e) { e.flex_none(); });
    face.pointing();
    face.child(avatar(sv, who, size));
    face.on_click([main, who](gui::Window&, gui::App& app) {
        (void)main.update(app, [&](Sevo& s2, gui::Context<Sevo>& cx) {
            s2.open_person_card(who.name, who.id);
            cx.notify();
        });
    });
    return with_person_card(gui::AnyElement(std::move(face)), open_handler(who, main),
                            gui::ElementId("face-menu", key));
}

} // namespace sevo_app::ui::manage
