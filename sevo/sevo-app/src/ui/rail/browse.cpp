// The browser of a domain's teams and channels. It keeps nothing: the
// domain's listings arrive while it is open and every render shows what
// the entity holds; the archived teams come from the user record.
#include "sevo_app/ui/rail/browse.hpp"

#include "../overlay/form_parts.hpp"
#include "sevo_app/ui/home/actions.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/team/team.hpp"
#include "sevo_app/ui/views/avatar.hpp"

#include <gui/text.hpp>
#include <gui/window.hpp>

namespace sevo_app::ui::browse_view {

namespace {

using overlay::on_sevo;
using style::c;
using style::s;
using views::Icon;

// Returned as a Div and not as a finished element, so callers can go on chaining, as archived_row
// does with flex_1 and truncate.
gui::Div grey(float size, std::string text) {
    return gui::div()
        .text_size(s(size))
        .text_color(c(0x616061))
        .child(gui::AnyElement(std::move(text)));
}

gui::Div team_row() {
    return gui::div().flex_row().items_center().gap(s(8)).px_(s(10)).py(s(8));
}

// A row for a team the user owns that is archived, with one button to manage it and one to restore
// it. The avatar and the name have no click of their own.
gui::AnyElement archived_row(const Sevo& sv, const net::Team& t, gui::WeakEntity<Sevo> weak) {
    // The team's id is part of each button's element id: two archived teams
    // would else share one, and with it the state kept under it (hover, press).
    kit::Button manage = style::secondary_button_id(gui::ElementId("browse-manage", t.id));
    // The id is copied into the handler. The team reference points into the domain's list, which
    // may have changed by the time of the click.
    manage.label("Spravovat").on_click(on_sevo(weak, [id = t.id](Sevo& s2, gui::Window&, auto& cx) {
        home::manage_team(s2, id, cx);
    }));
    kit::Button restore =
        style::primary_button_id(gui::ElementId("browse-restore", t.id), "Obnovit");
    restore.on_click(on_sevo(weak, [id = t.id](Sevo& s2, gui::Window&, auto&) {
        // The flag is false because this button takes the team out of the archive. The row is not
        // changed here: the request is only queued, and the row goes once the team's record no
        // longer says archived.
        s2.queue(net::Request::ArchiveTeam{id, false});
    }));
    // The name takes the width left by the avatar and the buttons. The minimum width of zero lets
    // it shrink below its text, without which truncate would have nothing to cut.
    return gui::AnyElement(team_row()
                               .id(gui::ElementId("browse-team", t.id))
                               .child(team::team_avatar(sv, t, 22))
                               .child(grey(14, t.name).flex_1().min_w(gui::px(0)).truncate())
                               .child(gui::AnyElement(std::move(manage)))
                               .child(gui::AnyElement(std::move(restore))));
}

// A row for a team of the domain's listing. Such a team need not be among the user's own, so the
// avatar is made from the name's initials and the domain comes in as a parameter.
gui::AnyElement listing_row(const net::TeamListing& t, std::int64_t domain,
                            gui::WeakEntity<Sevo> weak) {
    // Each line cut with "…": a name or a topic of any length stays in the dialog.
    auto name =
        gui::div().flex_row().items_center().gap(s(6)).min_w(gui::px(0)).text_size(s(14)).font_weight(500).child(
            gui::div().flex_shrink().min_w(gui::px(0)).truncate().child(gui::AnyElement(t.name)));
    // The lock is a sibling of the shrinking name box, not part of its text, so a long name is cut
    // and the lock stays visible.
    if (t.is_private)
        name.child(views::icon(Icon::Lock, 0x616061, 12));
    auto row = team_row()
                   .child(views::initials_avatar(t.name, 22).rounded(s(5)))
                   .child(gui::div()
                              .flex_col()
                              .flex_1()
                              .min_w(gui::px(0))
                              .child(std::move(name))
                              .child(grey(12, people_count(t.members))));
    // Someone already inside sees "člen" in place of the button, so the row offers no second join.
    if (t.inside) {
        row.child(grey(12, "člen"));
    } else {
        kit::Button join = style::secondary_button_id(gui::ElementId("join-team", t.id));
        join.label("Připojit")
            .on_click(on_sevo(weak, [id = t.id, domain](Sevo& s2, gui::Window&, auto&) {
                home::join_team(s2, id, domain);
            }));
        row.child(gui::AnyElement(std::move(join)));
    }
    return gui::AnyElement(std::move(row));
}

// Here the whole row is the click target, unlike the team rows, where the buttons are. It works
// for members and non-members alike.
gui::AnyElement channel_row(const net::Channel& ch, std::int64_t domain,
                            gui::WeakEntity<Sevo> weak) {
    Item row = style::clickable_b(gui::ElementId("browse", ch.id));
    row.hover_bg(c(0xF4F4F3));
    auto& o = row.shell.overrides();
    o.pad_top = o.pad_bottom = s(8);
    o.pad_left = o.pad_right = s(10);
    row.content.flex_row().items_center().gap(s(8));
    row.child(gui::AnyElement(
        gui::div().w(s(22)).flex_none().flex().items_center().justify_center().child(
            views::icon(ch.is_private ? Icon::Lock : Icon::Hash, 0x616061, 14))));
    const std::string count = people_count(ch.members);
    // The second line joins the count and the topic, for instance "5 lidí, Plánování"; with an
    // empty topic the count stands alone, without a trailing comma.
    row.child(gui::AnyElement(
        gui::div()
            .flex_col()
            .flex_1()
            .min_w(gui::px(0))
            .overflow_hidden()
            .gap(s(1))
            .child(gui::div().text_size(s(14)).font_weight(500).truncate().child(gui::AnyElement(ch.name)))
            .child(grey(12, ch.topic.empty() ? count : count + ", " + ch.topic).truncate())));
    // The "Vstoupit" pill is only a sign without a handler of its own; a click on it is a click on
    // the row.
    if (!ch.inside)
        row.child(gui::AnyElement(gui::div()
                                      .flex_none()
                                      .px_(s(8))
                                      .py(s(2))
                                      .rounded(s(999))
                                      .text_size(s(12))
                                      .text_color(c(0x5F7434))
                                      .bg(c(0xEDF2E1))
                                      .child(gui::AnyElement(std::string("Vstoupit")))));
    // Whether the user is inside is captured as the row was drawn and passed on with the ids, so
    // join_channel can tell entering from joining.
    row.on_click(
        on_sevo(weak, [id = ch.id, domain, inside = ch.inside](Sevo& s2, gui::Window&, auto&) {
            home::join_channel(s2, id, domain, inside);
        }));
    return gui::AnyElement(std::move(row));
}

} // namespace

} // namespace sevo_app::ui::browse_view

namespace sevo_app::ui {

// Czech has three forms: 1 gives "1 člověk", 2 to 4 give "lidé", and the rest, zero included, give
// "lidí". So 3 is "3 lidé" and 22 is "22 lidí", as only the whole number is compared, not its last
// digit. A negative count is shown as 0.
std::string people_count(std::int64_t count) {
    if (count < 0)
        count = 0;
    if (count == 1)
        return "1 člověk";
    return std::to_string(count) + (count >= 2 && count <= 4 ? " lidé" : " lidí");
}

gui::Div browse_caption(std::string text) {
    return gui::div()
        .truncate() // a domain's name of any length heads the channels on one line
        .mt(style::s(8))
        .px_(style::s(10))
        .pb(style::s(2))
        .text_size(style::s(12))
        .text_color(style::c(0x616061))
        .child(gui::AnyElement(std::move(text)));
}

// Builds the panel from top to bottom: the code button, the user's archived teams, the domain's
// teams, then its channels. The rows copy the ids they need, so nothing built here holds a pointer
// into the entity after the render.
gui::AnyElement render_browse(Sevo& sv, gui::Window&, gui::WeakEntity<Sevo> weak) {
    auto body = gui::div().id("browse-body").flex_col().gap(style::s(2));
    kit::Button code = style::secondary_button("browse-code");
    code.label("Připojit se kódem")
        .on_click(overlay::on_sevo(
            weak, [](Sevo& s2, gui::Window& w, auto& cx) { home::open_join_code(s2, w, cx.app); }));
    body.child(gui::div()
                   .flex_row()
                   .px_(style::s(10))
                   .pt(style::s(4))
                   .child(gui::AnyElement(std::move(code))));

    // Without a shown domain the panel still opens and offers the code button, which needs no
    // domain.
    if (const net::Domain* d = sv.shown_domain()) {
        // The pointers lead into the domain's own team list and are used up within this render.
        // Collecting them first tells whether the caption is needed at all.
        std::vector<const net::Team*> archived;
        // Only owners get these rows, as both buttons act on the team itself. An archived team in
        // which the user has another role is left out.
        for (const auto& t : d->teams)
            if (t.archived && net::team_role(t.role) == net::TeamRole::Owner)
                archived.push_back(&t);
        if (!archived.empty()) {
            body.child(browse_caption("Archivované týmy"));
            for (const net::Team* t : archived)
                body.child(browse_view::archived_row(sv, *t, weak));
        }
        // A missing entry means no listing is held for this domain, and nothing is drawn. An entry
        // with an empty list still draws the "Týmy" caption, with no rows below it.
        if (auto it = sv.loaded.domain_teams.find(d->id); it != sv.loaded.domain_teams.end()) {
            body.child(browse_caption("Týmy"));
            for (const auto& t : it->second)
                body.child(browse_view::listing_row(t, d->id, weak));
        }
        // Looked up apart from the teams, so either listing can be shown while the other is still
        // absent.
        if (auto it = sv.loaded.domain_channels.find(d->id);
            it != sv.loaded.domain_channels.end()) {
            // Every channel listed is of this one domain: its name heads them once.
            if (!it->second.empty() && !d->name.empty())
                body.child(browse_caption(d->name));
            for (const auto& ch : it->second)
                body.child(browse_view::channel_row(ch, d->id, weak));
        }
    }
    return gui::AnyElement(
        panel_body(sv, "Týmy a kanály", 560, 470, gui::AnyElement(std::move(body))));
}

} // namespace sevo_app::ui
