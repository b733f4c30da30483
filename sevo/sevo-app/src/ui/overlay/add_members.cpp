// The add-members dialog: the search in the team's domain, the picked chips
// and the requests that add the picked people.
#include "sevo_app/ui/overlay/add_members.hpp"

#include "core_clients/utf8.hpp"
#include "sevo_app/ui/views/icon.hpp"
#include "sevo_app/ui/rail/faces.hpp"
#include "sevo_core/markup.hpp"
#include "sevo_app/ui/people/candidates.hpp"

#include "form_parts.hpp"

#include <algorithm>

namespace sevo_app::ui::overlay {

namespace {

using style::c;
using style::s;

// Lets the user search for people, collect them as chips and add them to a team in one go. The
// picks live in the shared state, so a click on an offer or a chip edits that list and the next
// render draws the dialog from it. The search text is read from the field on each render and
// turned into a short list of offers. Nothing is requested until the picks are confirmed;
// confirming or cancelling empties the list and closes the overlay.
constexpr std::size_t kMaxCandidates = 6;

// Searches the signed-in user's domains for the one holding the team. No value comes back before
// the user is loaded or when no domain lists the team, and the dialog then offers nobody.
std::optional<std::int64_t> team_domain(const Sevo& sv, std::int64_t team) {
    if (!sv.loaded.me)
        return std::nullopt;
    for (const net::Domain& d : sv.loaded.me->domains)
        for (const net::Team& t : d.teams)
            if (t.id == team)
                return d.id;
    return std::nullopt;
}

// Trimmed before folding, so a field holding nothing but spaces counts as empty and brings no
// offers.
std::string folded_query(const Sevo& sv) {
    return sevo_core::markup::fold(core_clients::trim_space(sv.field_text(FieldId::TeamAdd, sv.app())));
}

gui::Div picked_chip(const Sevo& sv, const net::Who& who, std::size_t i, gui::WeakEntity<Sevo> weak) {
    // Taken by value for the click handler, since the reference points into the list that the
    // handler erases from. The element's id uses the position instead, which keeps two chips of
    // one person apart.
    const std::int64_t id = who.id;
    // A click on the chip takes the person away, every time they were picked.
    return gui::div()
        .id(gui::ElementId("team-picked", std::int64_t(i)))
        .flex_row()
        .items_center()
        .gap(s(4))
        .rounded(s(999))
        .px_(s(8))
        .py(s(2))
        .max_w(gui::relative(1))
        .min_w(gui::px(0))
        .bg(c(0xF4F4F3))
        .cursor_pointer()
        .child(avatar(sv, who, 18))
        // No wider than the row of chips: a name of any length is cut with "…".
        .child(gui::div().flex_shrink().min_w(gui::px(0)).truncate().child(gui::AnyElement(who.name)))
        .child(gui::AnyElement(views::icon(views::Icon::X, 0x616061, 11)))
        .on_click([weak, id](const gui::ClickEvent&, gui::Window&, gui::App& app) {
            (void)weak.update(app, [&](Sevo& s2, gui::Context<Sevo>& cx) {
                std::erase_if(s2.member_add.picked_members, [id](const net::Who& p) { return p.id == id; });
                cx.notify();
            });
        });
}

gui::Div offer_row(const Sevo& sv, const net::Person& p, gui::WeakEntity<Sevo> weak) {
    // The handler captures this small copy of the id and name and so does not depend on the loaded
    // person still being there at the click.
    const net::Who who{p.id, p.name};
    // Each line cut with "…": a name or a detail of any length stays in the dialog.
    auto text = gui::div().flex_col().flex_shrink().min_w(gui::px(0)).child(
        gui::div().truncate().child(gui::AnyElement(p.guest ? p.name + " (host)" : p.name)));
    // A person without details gets a single line rather than an empty second one.
    if (std::string details = join_parts(p); !details.empty())
        text.child(gui::div().text_size(s(12)).text_color(c(0x616061)).truncate().child(
            gui::AnyElement(std::move(details))));
    return gui::div()
        .id(gui::ElementId("team-offer-" + std::to_string(p.id)))
        .flex_row()
        .items_center()
        .gap(s(8))
        .cursor_pointer()
        .child(avatar_with_presence(sv, who, 22))
        .child(std::move(text))
        .on_click([weak, who](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
            (void)weak.update(app, [&](Sevo& s2, gui::Context<Sevo>& cx) {
                // The pick is stored before the field is cleared. The cleared field makes the next
                // query empty, so the offers disappear and just the new chip remains until
                // something is typed.
                s2.member_add.picked_members.push_back(who);
                // The dialog's own search field: the team page's member
                // filter under it keeps its text.
                s2.set_field(FieldId::TeamAdd, {}, app);
                // Puts the focus back in the search field, so the next name can be typed straight
                // after a click.
                w.focus(s2.field(FieldId::TeamAdd).read(app).focus);
                cx.notify();
            });
        });
}

} // namespace

// The pickers' common filter, then the dialog's own rule: nobody before a
// letter is typed, no bots and none of the team's members (they cannot be
// added again), and a short list under the field.
std::vector<const net::Person*> member_candidates(const Sevo& sv, std::int64_t team,
                                                  std::string_view query) {
    // The result holds pointers, not copies: it is meant for the render that asked for it, where
    // offer_row copies what its handler needs.
    std::vector<const net::Person*> out;
    const auto domain = team_domain(sv, team);
    if (query.empty() || !domain)
        return out;
    auto people = sv.loaded.people.find(*domain);
    if (people == sv.loaded.people.end())
        return out;
    // This may find nothing while the team's members are not loaded; the loop checks for that
    // before it compares ids.
    const auto members = sv.loaded.team_members.find(team);
    std::vector<std::int64_t> chosen;
    for (const net::Who& w : sv.member_add.picked_members)
        chosen.push_back(w.id);
    for (const net::Person* p : people_candidates(sv, people->second, chosen, query)) {
        if (p->is_bot)
            continue;
        if (members != sv.loaded.team_members.end() &&
            std::any_of(members->second.begin(), members->second.end(),
                        [&](const net::Member& m) { return m.id == p->id; }))
            continue;
        out.push_back(p);
        // Counted after the bots and members are skipped, so they take none of the six places.
        // With ten matches of which three are members, six of the other seven are offered.
        if (out.size() == kMaxCandidates)
            break;
    }
    return out;
}

void add_picked_members(Sevo& sv, std::int64_t team) {
    // The exchange empties the shared list as it hands the picks over, so the dialog starts
    // without chips the next time. One request is queued for each pick.
    for (const net::Who& who : std::exchange(sv.member_add.picked_members, {}))
        sv.queue(net::Request::SetTeamMember{team, who.id, false, std::nullopt});
    // Queued after the additions, so that the list is asked for once they have been put in line.
    // With no picks this reload would be the only request.
    sv.queue(net::Request::LoadTeamMembers{team});
    sv.nav.overlay.reset();
}

std::optional<gui::AnyElement> render_add_members(Sevo& sv, gui::Window&,
                                                  gui::WeakEntity<Sevo> weak) {
    // The overlay may be closed or about another subject; in both cases there is no team to add to
    // and nothing is drawn.
    const TeamSubject* about = sv.nav.overlay ? sv.nav.overlay->as<TeamSubject>() : nullptr;
    if (!about)
        return std::nullopt;
    const std::int64_t team = about->team;
    auto body = gui::div().id("team-add").flex_col().gap(s(8));
    if (!sv.member_add.picked_members.empty()) {
        auto chips = gui::div().flex_row().flex_wrap().gap(s(6));
        for (std::size_t i = 0; i < sv.member_add.picked_members.size(); ++i)
            chips.child(picked_chip(sv, sv.member_add.picked_members[i], i, weak));
        body.child(std::move(chips));
    }
    body.child(gui::view(sv.field(FieldId::TeamAdd)));
    // Computed once per render from the field drawn just above, so the offers match the text the
    // user sees.
    const std::string query = folded_query(sv);
    if (auto offers = member_candidates(sv, team, query); !offers.empty()) {
        auto list = gui::div().flex_col().gap(s(4));
        for (const net::Person* p : offers)
            list.child(offer_row(sv, *p, weak));
        body.child(std::move(list));
    }
    kit::Button close = style::secondary_button("team-add-close");
    close.label("Zrušit").on_click(on_sevo(weak, [](Sevo& s2, gui::Window&, auto&) {
        // The picks are not part of the overlay, so closing it would not remove them; left here,
        // they would show up as chips in the next team's dialog.
        s2.member_add.picked_members.clear();
        s2.nav.overlay.reset();
    }));
    kit::Button go = style::primary_button("team-add-go", "Přidat");
    // Confirming needs at least one pick, which keeps an empty list from reaching
    // add_picked_members through this button.
    go.disabled(sv.member_add.picked_members.empty());
    // The team's number is captured by value, because the subject it came from goes away when the
    // overlay is reset.
    go.on_click(on_sevo(weak, [team](Sevo& s2, gui::Window&, auto&) { add_picked_members(s2, team); }));
    body.child(cancel_and_go(std::move(close), std::move(go)).pt(s(8)));
    return gui::AnyElement(panel_body(sv, "Přidat člena", 460, 380, gui::AnyElement(std::move(body))));
}

} // namespace sevo_app::ui::overlay

