/*
 * Draws the side pane that lists the people in the call and lets the user ring others in.
 * render_people builds the pane from the call state on each run: title, action buttons, the
 * invitation part while it is open, then one row per person. The helpers before it turn peers,
 * raised hands and flags into ordered entries, and narrow the conversation's members down to those
 * not in the call. Clicks leave the built elements alone: they change the main entity through a
 * weak handle and ask for a redraw. The user's own entry goes by kLocalPeer, the same key that
 * call.hands uses, and not by the id in call.me.
 */
#include "sevo_app/ui/incall/people.hpp"
#include "sevo_app/ui/drafts/controls.hpp"
#include "sevo_app/ui/incall/incall.hpp"

#include <core_kit/theme.hpp>

#include "sevo_app/ui/incall/call.hpp"
#include "sevo_app/ui/shared/message_bits.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/team/helpers.hpp"
#include "sevo_app/ui/views/avatar.hpp"

#include "core_kit/kit_theme.hpp"

#include <gui/div.hpp>
#include <gui/window.hpp>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <utility>

namespace sevo_app::ui::incall {

namespace {

using namespace std::chrono_literals;
using style::s;

// With the rail palette in high contrast the pane's greys and golds are
// fixed ones that read on its dark ground.
gui::Hsla people_ink(std::uint32_t design, std::uint32_t contrast) {
    // A non-zero RAIL[3] is the test for the high contrast palette. Only the design colour goes
    // through stage_ink; the contrast colour is used exactly as given.
    return core_kit::RAIL[3] != 0 ? gui::rgb(contrast) : stage_ink(design);
}

// A click that changes the main entity and draws it again; nothing once
// the entity is gone.
template <class F> kit::Handler on_people(gui::WeakEntity<Sevo> weak, F f) {
    // The handler owns f and a weak handle, so it may outlive the draw that made it without
    // keeping the entity alive. f is called as a const object, so a mutable lambda does not fit
    // here.
    return [weak, f = std::move(f)](gui::Window&, gui::App& app) {
        (void)weak.update(app, [&](Sevo& sv, gui::Context<Sevo>& cx) {
            // The redraw is asked for after f, and also when f returned early without a change.
            f(sv, cx);
            cx.notify();
        });
    };
}

// One row of the pane. For the user, peer is kLocalPeer and name already carries the "(vy)"
// suffix; for others both come from the room list.
struct PeopleEntry {
    std::int64_t peer = 0;
    std::string name;
};

// The user first, then everyone the room list names but the user.
std::vector<PeopleEntry> people_in_call(const Sevo& sv, const ActiveCall& call) {
    // The result holds at least the user. While call.me is unset no peer can be told apart as the
    // user, so all listed peers are kept.
    std::vector<PeopleEntry> out{{kLocalPeer, sv.session.who + " (vy)"}};
    for (const auto& p : call.peers)
        if (!call.me || p.id != *call.me)
            out.push_back({p.id, p.name});
    return out;
}

// Raised hands first, in the order raised, then the rest as listed.
std::vector<PeopleEntry> people_order(std::vector<PeopleEntry> people, const std::vector<std::int64_t>& hands) {
    // Works on its own copy of the list and moves entries out of it. With people {local, 5, 7} and
    // hands {7, local} the result is {7, local, 5}.
    std::vector<PeopleEntry> out;
    for (std::int64_t hand : hands) {
        auto it = std::find_if(people.begin(), people.end(),
                               [&](const PeopleEntry& p) { return p.peer == hand; });
        // A hand without an entry, such as that of a peer no longer listed, is passed over.
        // Erasing the entry at once also means a repeated hand cannot list a person twice.
        if (it != people.end()) {
            out.push_back(std::move(*it));
            people.erase(it);
        }
    }
    for (auto& p : people)
        out.push_back(std::move(p));
    return out;
}

// The user ids of the people in the call, from their tags.
std::set<std::int64_t> present_users(const ActiveCall& call) {
    // A set, so a user who is in the call as two peers with the same tag counts once.
    std::set<std::int64_t> out;
    for (const auto& p : call.peers) {
        if (call.me && p.id == *call.me)
            continue;
        // A peer whose tag is missing or not a whole number, so "abc" but not "12", adds nothing
        // and hides no member from the invitations.
        if (auto user = whole_number(p.tag))
            out.insert(*user);
    }
    return out;
}

// The members of the call's conversation who are not in the call.
std::vector<net::Member> invite_candidates(const Sevo& sv, const ActiveCall& call) {
    std::vector<net::Member> out;
    // members_last has to name the call's own conversation. Otherwise the list stays empty, and
    // the pane then leaves out the whole "Nejsou v hovoru" part.
    if (!sv.calling.call_place || sv.loaded.members_last != sv.calling.call_place)
        return out;
    const auto members = sv.loaded.members.find(*sv.calling.call_place);
    if (members == sv.loaded.members.end())
        return out;
    // Until the own account is loaded, own is 0 and the test below goes by presence for any member
    // with another id.
    const std::int64_t own = sv.loaded.me ? sv.loaded.me->id : 0;
    const std::set<std::int64_t> present = present_users(call);
    for (const auto& m : members->second)
        if (m.id != own && !present.contains(m.id))
            out.push_back(m);
    return out;
}

// face feeds the avatar's initials and name is the visible text; they differ for the user, whose
// "(vy)" must not count as part of the name. The name takes the free width and is cut when too
// long, so what callers append stays at the right edge.
gui::Div people_row(std::string_view face, std::string name) {
    return gui::div()
        .flex_row()
        .items_center()
        .gap(s(10))
        .h(gui::px(s(38)))
        .px_(s(16))
        .child(gui::AnyElement(views::initials_avatar(face, 26).rounded(s(999))))
        .child(gui::AnyElement(gui::div()
                                   .flex_1()
                                   .text_size(s(14))
                                   .whitespace_nowrap()
                                   .overflow_x_hidden()
                                   .text_ellipsis()
                                   .child(gui::AnyElement(std::move(name)))));
}

gui::AnyElement people_state_icon(views::Icon icon) {
    return gui::AnyElement(views::icon(icon, 0x616061, 14).color(people_ink(0x616061, 0xD8D8D8)));
}

gui::Div in_call_people_row(const Sevo& sv, const ActiveCall& call, const PeopleEntry& p) {
    const bool own = p.peer == kLocalPeer;
    gui::Div row = people_row(own ? std::string_view(sv.session.who) : std::string_view(p.name), p.name);
    const auto hand = std::find(call.hands.begin(), call.hands.end(), p.peer);
    // The number beside the hand is its place in call.hands counted from 1, so the first one
    // raised shows 1. The sort in people_order follows the same list.
    if (hand != call.hands.end()) {
        const gui::Hsla gold = people_ink(0x845F16, 0xFFD700);
        row.child(gui::AnyElement(
            gui::div()
                .id(gui::ElementId("people-hand", p.peer))
                .flex_row()
                .flex_none()
                .items_center()
                .gap(s(2))
                .text_size(s(12))
                .font_weight(600)
                .text_color(gold)
                .child(gui::AnyElement(views::icon(views::Icon::Hand, 0x845F16, 14).color(gold)))
                .child(gui::AnyElement(std::to_string(hand - call.hands.begin() + 1)))));
    }
    // The user's state is read from the call itself, that of others from call.flags. A peer
    // without an entry there is drawn with the defaults of PeerFlags.
    PeerFlags state;
    if (own) {
        state.muted = call.muted;
        state.camera_off = call.camera_off;
    } else if (auto f = call.flags.find(p.peer); f != call.flags.end()) {
        state = f->second;
    }
    row.child(people_state_icon(state.camera_off ? views::Icon::CameraOff : views::Icon::Video));
    row.child(people_state_icon(state.muted ? views::Icon::MicOff : views::Icon::Mic));
    return row;
}

} // namespace

// Appends the finished pane to slot. The references into sv serve only this draw; handlers capture
// values and reach the state again through the entity they are given.
void render_people(gui::Div& slot, Sevo& sv, const ActiveCall& call, gui::Context<Sevo>& cx) {
    const gui::WeakEntity<Sevo> weak = cx.weak_entity();
    const auto& c = sv.calling;

    kit::Button close = ui::tool_button(gui::ElementId("people-close"), views::Icon::X, "Zavřít");
    // 255 stands for no open side pane, the value toggle_side_pane sets and render_call tests for.
    close.on_click(on_people(weak, [](Sevo& s2, gui::Context<Sevo>&) { s2.calling.side_pane = 255; }));
    auto title = gui::div()
                     .flex_row()
                     .flex_none()
                     .items_center()
                     .h(gui::px(s(46)))
                     .px_(s(16))
                     .child(gui::AnyElement(
                         gui::div().flex_1().text_size(s(16)).font_weight(600).child(
                             gui::AnyElement("Lidé"))))
                     .child(gui::AnyElement(std::move(close)));

    kit::Button invite = style::secondary_button("people-invite");
    invite.label("Pozvat").on_click(on_people(weak, [](Sevo& s2, gui::Context<Sevo>&) {
        // link_copied is reset on opening and closing alike, so the copy button starts with its
        // first label each time.
        s2.calling.invite_open = !s2.calling.invite_open;
        s2.calling.link_copied = false;
    }));
    auto actions = gui::div().flex_row().flex_none().gap(s(6)).px_(s(16)).pb(s(8)).child(
        gui::AnyElement(std::move(invite)));
    if (c.call_host) {
        kit::Button mute_all = style::secondary_button("people-mute-all");
        mute_all.label("Ztlumit všechny").on_click(on_people(weak, [](Sevo& s2, gui::Context<Sevo>& c2) {
            controls::mute_everyone(s2, c2.app);
        }));
        actions.child(gui::AnyElement(std::move(mute_all)));
    }

    // Only the list scrolls; title and actions are flex_none and keep their height above it.
    auto list = gui::div()
                    .id("call-people-list")
                    .flex_col()
                    .flex_1()
                    .overflow_y_scroll()
                    .pb(s(10));
    if (c.invite_open) {
        kit::Button copy(gui::ElementId("invite-copy"));
        copy.icon(std::string(views::icon_name(views::Icon::Copy)))
            .label(c.link_copied ? "Odkaz zkopírován" : "Kopírovat odkaz")
            .full_width()
            .on_click(on_people(weak, [](Sevo& s2, gui::Context<Sevo>& c2) {
                // Without a link the flag below stays false, so the label does not report a copy
                // that did not happen.
                if (!s2.calling.call_link)
                    return;
                // Plain text only: the link is never opened from here.
                c2.app.write_to_clipboard({*s2.calling.call_link, {}, {}, {}});
                s2.calling.link_copied = true;
            }));
        list.child(gui::AnyElement(gui::div().px_(s(8)).child(gui::AnyElement(std::move(copy)))));
        const std::vector<net::Member> others = invite_candidates(sv, call);
        // An invitation carries the call's presence id, so without one no candidates are offered,
        // even when there are some.
        if (c.call_presence && !others.empty()) {
            list.child(section_caption("Nejsou v hovoru (" + std::to_string(others.size()) + ")"));
            const std::int64_t presence = *c.call_presence;
            for (const auto& m : others) {
                gui::Div row = people_row(m.name, m.name);
                // Someone already rung gets a text in place of the button, so this pane does not
                // ring them twice.
                if (c.rung.contains(m.id)) {
                    row.child(gui::AnyElement(gui::div()
                                                  .flex_none()
                                                  .text_size(s(12))
                                                  .text_color(people_ink(0x616061, 0xD8D8D8))
                                                  .child(gui::AnyElement("Vyzváno"))));
                } else {
                    kit::Button ring = style::primary_button_id(gui::ElementId("invite", m.id), "Zavolat");
                    // Copies the two ids: others and m are gone by the time of a click.
                    ring.on_click(on_people(weak, [presence, user = m.id](Sevo& s2, gui::Context<Sevo>&) {
                        s2.queue(net::Request::InviteToCall{presence, user});
                        // Marked as soon as the request is queued, without waiting for an answer,
                        // so the next draw already shows "Vyzváno".
                        s2.calling.rung.insert(user);
                    }));
                    row.child(gui::AnyElement(std::move(ring)));
                }
                list.child(gui::AnyElement(std::move(row)));
            }
        }
    }
    // The count in the caption includes the user: two other peers give "V hovoru (3)".
    const std::vector<PeopleEntry> people = people_order(people_in_call(sv, call), call.hands);
    list.child(section_caption("V hovoru (" + std::to_string(people.size()) + ")"));
    for (const auto& p : people)
        list.child(gui::AnyElement(
            in_call_people_row(sv, call, p).id(gui::ElementId("people-row", p.peer))));

    slot.child(gui::AnyElement(gui::div()
                                   .id("call-people")
                                   .flex_col()
                                   .size_full()
                                   .child(gui::AnyElement(std::move(title)))
                                   .child(gui::AnyElement(std::move(actions)))
                                   .child(gui::AnyElement(std::move(list)))));
}

} // namespace sevo_app::ui::incall
