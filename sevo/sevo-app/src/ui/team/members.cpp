// A team member's row with the owner's role menu and removal, and the small
// pieces the team page's lists and tables share.
#include "sevo_app/ui/team/page.hpp"

#include "sevo_app/ui/chat/menu.hpp"
#include "sevo_app/ui/shared/closures.hpp"
#include "sevo_app/ui/shared/menu_check.hpp"
#include "sevo_app/ui/views/icon.hpp"
#include "../rail/rail_parts.hpp"

#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/rail/faces.hpp"

#include <gui/text_element.hpp>
#include <kit/menu.hpp>

namespace sevo_app::ui::team {

namespace {

using style::s;

// Builds one member row and turns its controls into queued server requests. member_roles decides
// once whether the row can be edited: such a row gets a role dropdown and a removal cross, any
// other shows the role as plain text. Both controls capture a weak handle and plain ids, and both
// end in SetTeamMember followed by LoadTeamMembers; the loaded list itself is not touched here.
// The role wording comes from closures::role_items by position, with the owner entry at index 1
// and the member entry at index 0.
std::string role_label(bool owner) {
    return closures::role_items(owner)[owner ? 1 : 0].label;
}

// What an entry of a member's role menu carries.
struct RolePick {
    // Taken from the role item's key and sent unchanged as the new role.
    std::string role; // "member" or "owner"
    std::int64_t team = 0;
    std::int64_t person = 0;
    bool current = false; // the member has this role already
};

// The role change; nothing is sent for the role the member already has. The
// list is asked for again, and the row reads the server's answer.
void choose_role(Sevo& sv, const RolePick& pick, gui::Window&, gui::Context<Sevo>&) {
    if (pick.current)
        return;
    // The false means "do not remove": the row's cross sends true there and no role. The change is
    // queued ahead of the reload, since a list read first could still hold the old role.
    sv.queue(net::Request::SetTeamMember{pick.team, pick.person, false, pick.role});
    sv.queue(net::Request::LoadTeamMembers{pick.team});
}

// The tick and RolePick::current both come from item.selected, so picking the ticked entry always
// ends in choose_role's early return.
void role_menu(kit::PopupMenu& menu, const gui::WeakEntity<Sevo>& weak, std::int64_t team,
               std::int64_t person, bool owner) {
    menu.min_width(160);
    for (const closures::RoleItem& item : closures::role_items(owner))
        menu.items.push_back(menu_check_item<RolePick>(
            item.label, item.selected, weak, &choose_role,
            RolePick{item.key, team, person, item.selected}));
}

} // namespace

gui::AnyElement section_heading(std::string text) {
    return gui::AnyElement(gui::div()
                               .text_size(s(12))
                               .font_weight(600)
                               .text_color(rail::contrast_or(0x616061, 0xD8D8D8))
                               .pt(s(10))
                               .pb(s(4))
                               .child(gui::AnyElement(std::move(text))));
}

// The width is given unscaled, because s() is applied here; a caller passing s(90) would scale it
// twice. flex_none holds the width in a tight row, which keeps table columns aligned.
gui::Div muted_cell(float width) {
    return gui::div()
        .flex_none()
        .w(s(width))
        .text_size(s(12))
        .text_color(rail::contrast_or(0x616061, 0xD8D8D8));
}

gui::AnyElement member_roles(Sevo& sv, bool can_manage, std::int64_t team, const net::Member& m,
                             gui::Context<Sevo>& cx) {
    // With no account loaded this is 0, so a row then counts as the user's own only if its id is
    // 0.
    const std::int64_t me = sv.loaded.me ? sv.loaded.me->id : 0;
    const bool is_me = m.id == me;
    // Owners get no controls on their own row, so they cannot demote or remove themselves from
    // this list.
    const bool editable = can_manage && !is_me;
    const bool owner = net::team_role(m.role) == net::TeamRole::Owner;
    // The handlers below run after this call has returned, so they capture copied ids and not m,
    // which refers into the caller's list.
    const std::int64_t person = m.id;
    auto weak = cx.weak_entity();

    // The s(40) height must stay equal to kRowHeight in page.cpp: members_tab computes row
    // positions and empty space from that number without measuring. The id is keyed by person, not
    // by position, because rows come and go with scrolling and the search.
    auto row = gui::div()
                   .id(gui::ElementId("team-member", person))
                   .flex_row()
                   .items_center()
                   .gap(s(10))
                   .h(s(40))
                   .px_(s(8))
                   .rounded(s(8))
                   .hover([](gui::StyleEdit& e) { e.bg(rail::contrast_or(0xF4F4F3, 0x121212)); })
                   .child(avatar_with_presence(sv, net::Who{m.id, m.name}, 28))
                   .child(gui::div().flex_1().text_size(s(14)).truncate().child(
                       gui::AnyElement(is_me ? m.name + " (vy)" : m.name)));
    // The same 130 wide in both branches, so the name column does not depend on whether a 110 wide
    // button or plain text follows.
    auto role = gui::div().flex_none().w(s(130));
    if (editable) {
        kit::Button button = style::secondary_button_id(gui::ElementId("team-role", person));
        button.label(role_label(owner));
        auto& o = button.overrides();
        o.height = gui::px(s(26));
        o.text_size = s(12);
        o.font_weight = 600;
        button.refine([](gui::StyleEdit& e) { e.w(s(110)); });
        role.child(gui::AnyElement(
            kit::DropdownMenu(gui::ElementId("team-role-drop", person))
                .trigger(gui::AnyElement(std::move(button)))
                .menu([weak, team, person, owner](kit::PopupMenu& menu, gui::Window&, gui::App&) {
                    role_menu(menu, weak, team, person, owner);
                })));
    } else {
        role.text_size(s(12))
            .text_color(rail::contrast_or(0x616061, 0xD8D8D8))
            .child(gui::AnyElement(role_label(owner)));
    }
    row.child(std::move(role));
    if (editable)
        row.child(gui::div()
                      .id(gui::ElementId("team-out", person))
                      .flex_none()
                      .size(s(26))
                      .rounded(s(8))
                      .flex()
                      .items_center()
                      .justify_center()
                      .cursor_pointer()
                      .hover([](gui::StyleEdit& e) { e.bg(rail::contrast_or(0xF7E9E4, 0x3A1010)); })
                      .child(views::icon(views::Icon::X, 0x616061, 13))
                      .on_click([weak, team, person](const gui::ClickEvent&, gui::Window&,
                                                     gui::App& app) {
                          // Removed without a question, as an owner expects.
                          (void)weak.update(app, [&](Sevo& s2, gui::Context<Sevo>& c2) {
                              // True asks for removal, so there is no role to send.
                              s2.queue(net::Request::SetTeamMember{team, person, true, std::nullopt});
                              s2.queue(net::Request::LoadTeamMembers{team});
                              // Only asks for a redraw: the row disappears when the reloaded list
                              // arrives without this person.
                              c2.notify();
                          });
                      }));
    return gui::AnyElement(std::move(row));
}

} // namespace sevo_app::ui::team
