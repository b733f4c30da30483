// The channel members popover: the domain's people, members first, with the
// add and remove toggles where the user may manage the channel.
#include "sevo_app/ui/channel/space_lists.hpp"

#include "sevo_app/ui/chat/windowing.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/rail/faces.hpp"

#include <algorithm>
#include <unordered_set>

namespace sevo_app::ui::channel {

using style::c;
using style::s;

namespace {

// Draws the popover that lists a channel's people and lets those who may manage it add and remove
// them. Two loaded lists are joined by person id: the domain's people supply the rows, and the
// space's members say who is in and who owns it. member_rules decides first what the user may do,
// and that settles which people are listed, whether a row can be clicked and whether the leave
// button is shown. Clicks only queue requests; the rows change once the member list asked for
// afterwards has arrived.
const std::vector<net::Member>* member_list(const Sevo& sv, std::int64_t space) {
    auto it = sv.loaded.members.find(space);
    return it == sv.loaded.members.end() ? nullptr : &it->second;
}

// Picks the selected domain if it is one of the user's own, else the first. With domains 4 and 9,
// a selection of 9 gives 9, while none, or 7, gives 4. The result is null when nobody is signed
// in, the user has no domain, or that domain's people are not loaded.
const std::vector<net::Person>* domain_people(const Sevo& sv) {
    if (!sv.loaded.me || sv.loaded.me->domains.empty())
        return nullptr;
    std::int64_t domain = sv.loaded.me->domains.front().id;
    for (const auto& d : sv.loaded.me->domains)
        if (sv.nav.selected_domain && d.id == *sv.nav.selected_domain)
            domain = d.id;
    auto it = sv.loaded.people.find(domain);
    return it == sv.loaded.people.end() ? nullptr : &it->second;
}

} // namespace

// The pairs read may_manage, then leave_hidden. The order of the checks matters: the general space
// is settled before privacy is looked at, so there nobody manages members or sees the leave button
// even if it is private. In other public spaces anyone may manage; in private ones only an owner.
MemberRules member_rules(const Sevo& sv, std::int64_t space) {
    if (!sv.loaded.me)
        return {true, false};
    const net::Space* found = sv.find_space(space);
    if (!found)
        return {true, false};
    if (found->general)
        return {false, true};
    if (!found->is_private)
        return {true, false};
    // Ownership can only be read from the member list, so until that has loaded a private space
    // offers no managing.
    const auto* members = member_list(sv, space);
    if (!members || members->empty())
        return {false, false};
    const std::int64_t me = sv.loaded.me->id;
    const bool owner = std::any_of(members->begin(), members->end(), [me](const net::Member& m) {
        return m.id == me && net::team_role(m.role) == net::TeamRole::Owner;
    });
    return {owner, false};
}

// The rows come from the domain's people, so a member who is not among them is neither drawn nor
// counted.
gui::AnyElement render_members_popover(std::int64_t space, const Sevo& sv, gui::Window& window,
                                       gui::Context<Sevo>& cx) {
    const gui::WeakEntity<Sevo> main = cx.weak_entity();
    const MemberRules rules = member_rules(sv, space);
    const auto* members = member_list(sv, space);
    std::unordered_set<std::int64_t> ids;
    std::unordered_set<std::int64_t> owners;
    if (members)
        for (const auto& m : *members) {
            ids.insert(m.id);
            if (net::team_role(m.role) == net::TeamRole::Owner)
                owners.insert(m.id);
        }
    const bool signed_in = sv.loaded.me.has_value();
    // The 0 only fills the place when nobody is signed in; it is compared with an id only after
    // signed_in has been checked.
    const std::int64_t me = signed_in ? sv.loaded.me->id : 0;

    std::vector<const net::Person*> rows;
    if (const auto* people = domain_people(sv))
        for (const auto& p : *people) {
            const bool member = ids.count(p.id) > 0;
            // Bots are left out altogether, guests unless they are already members, and other
            // non-members unless the user could add them.
            if (p.is_bot || (p.guest && !member) || (!rules.may_manage && !member))
                continue;
            rows.push_back(&p);
        }
    // Members move to the front while both groups keep the order of the domain's list: of A, B, C,
    // D with B and D as members, the result is B, D, A, C.
    std::stable_partition(rows.begin(), rows.end(),
                          [&](const net::Person* p) { return ids.count(p->id) > 0; });
    // Counted from the rows rather than the member list, so the figure matches what is listed; a
    // bot that is a member does not add to it.
    const std::size_t count = std::size_t(
        std::count_if(rows.begin(), rows.end(), [&](const net::Person* p) { return ids.count(p->id) > 0; }));

    auto content = gui::div().flex_col().text_color(c(0x1D1C1D));
    content.child(gui::div()
                      .text_size(s(12))
                      .text_color(c(0x616061))
                      .px_(s(8))
                      .pt(s(6))
                      .pb(s(4))
                      .child("V kanálu " + std::to_string(count)));
    // Builds one row on demand by its index. It refers to the locals of this function, so it must
    // not be kept beyond the call; the click handler inside copies the ids it needs.
    auto row_of = [&](std::size_t i) -> gui::AnyElement {
        const net::Person* p = rows[i];
        const bool member = ids.count(p->id) > 0;
        const bool mine = signed_in && p->id == me;
        auto parts = gui::div().flex_row().items_center().gap(s(8)).min_h(gui::px(s(32))).px_(s(8));
        parts.child(avatar_with_presence(sv, net::Who{p->id, p->name}, 22));
        auto texts = gui::div().flex_col().flex_1().min_w(gui::px(0));
        texts.child(gui::div()
                        .text_color(c(member ? 0x1D1C1D : 0x616061))
                        .truncate()
                        .child(p->guest ? p->name + " (host)" : p->name));
        if (p->ooo) {
            const std::string away = sv.ooo_text(p->id);
            if (!away.empty())
                texts.child(gui::div().text_size(s(12)).text_color(c(0x616061)).truncate().child(away));
        }
        parts.child(std::move(texts));
        // The first match wins: an owner sees "vy" on their own row, not "vlastník". "přidat"
        // tells that a click adds the person. An ordinary member gets no word.
        std::string role;
        if (mine)
            role = "vy";
        else if (member && owners.count(p->id))
            role = "vlastník";
        else if (!member && rules.may_manage)
            role = "přidat";
        if (!role.empty())
            parts.child(gui::div()
                            .flex_none()
                            .text_size(s(12))
                            .text_color(c(member ? 0x616061 : 0x5F7434))
                            .child(std::move(role)));
        // The whole row becomes the button. The user's own row stays plain, as leaving has its own
        // button below.
        if (rules.may_manage && !mine) {
            kit::Button toggle(gui::ElementId("member-" + std::to_string(space) + "-" +
                                              std::to_string(p->id)));
            toggle.ghost();
            // The row brings its own padding and minimum height, so the button's are switched off;
            // otherwise clickable and plain rows would not line up.
            toggle.overrides().auto_height = true;
            toggle.overrides().pad_left = toggle.overrides().pad_right = 0;
            toggle.child(gui::AnyElement(parts.w_full()));
            toggle.on_click([main, space, person = p->id, member](gui::Window&, gui::App& app) {
                (void)main.update(app, [&](Sevo& s2, gui::Context<Sevo>& c2) {
                    // The last field asks for removal: a current member is taken out and anyone
                    // else is added. It holds the state from when the row was drawn.
                    s2.queue(net::Request::SetSpaceMember{space, person, member});
                    // Queued after the change, so that the list asked for is the one that follows
                    // it.
                    s2.queue(net::Request::LoadSpaceMembers{space});
                    c2.notify();
                });
            });
            return gui::AnyElement(std::move(toggle));
        }
        return gui::AnyElement(std::move(parts));
    };
    // A domain may hold people by the thousand: the rows scroll in a box 400 high at most
    // and only those near its view are built, so that what a frame builds stays bounded by
    // what it shows (as the team page's members: 5,000 rows built whole took 35.5 ms a
    // frame, 0.85 ms so).
    content.child(chat::scrolled_rows(window, "members-rows", s(400), 0, rows.size(), row_of));
    if (!rules.leave_hidden) {
        content.child(gui::div().h(gui::px(1)).bg(c(0xE6E6E4)).my(s(4)));
        kit::Button leave(gui::ElementId("leave-channel"));
        leave.ghost().label("Opustit kanál");
        leave.refine([red = c(0xA44B35)](gui::StyleEdit& e) { e.text_color(red); });
        leave.on_click([main, space](gui::Window&, gui::App& app) {
            (void)main.update(app, [&](Sevo& s2, gui::Context<Sevo>& c2) {
                // No person id is given here, which makes the request about the user, and true
                // removes, as in the row's toggle.
                s2.queue(net::Request::SetSpaceMember{space, std::nullopt, true});
                s2.space_page.members_popover.reset();
                // The open conversation of the channel left goes with it (its
                // draft kept): its composer would write where the user no
                // longer belongs.
                s2.close_place();
                s2.nav.pane = Pane{};
                c2.notify();
            });
        });
        content.child(std::move(leave));
    }
    return gui::AnyElement(std::move(content));
}

} // namespace sevo_app::ui::channel
