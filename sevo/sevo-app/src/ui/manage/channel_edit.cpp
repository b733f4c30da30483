// The manage-channel dialog: name and description for those who may edit
// the channel, moderation and moderators for the owners of its team, and
// archiving or deleting for those who may remove it. The switches and
// boxes show the loaded records; a click sends the change and the next
// records show it.
#include "sevo_app/ui/manage/manage.hpp"
#include "sevo_app/ui/drafts/controls.hpp"

#include "../overlay/form_parts.hpp"
#include "sevo_app/ui/channel/actions.hpp"
#include "sevo_app/ui/rail/faces.hpp"


#include <gui/text.hpp>
#include <gui/window.hpp>

#include <algorithm>

namespace sevo_app::ui::manage::edit_view {

namespace {

using overlay::on_sevo;
using style::c;
using style::s;

// All false by default, which is also the answer for a channel without a team or in a team that is
// not among the person's own.
struct Rights {
    bool owner = false, edit = false, remove = false;
};

// Finds the channel's team among the teams of the signed-in person's domains and reads the rights
// from it. The person's record must already be loaded, as it is dereferenced without a check;
// render_channel_edit ensures this by returning early when there is none.
Rights rights_of(const Sevo& sv, const net::Space& space) {
    if (!space.team)
        return {};
    for (const auto& d : sv.loaded.me->domains)
        for (const auto& t : d.teams)
            if (t.id == *space.team) {
                const bool owner = net::team_role(t.role) == net::TeamRole::Owner;
                // Owning the team brings both other rights. A non-owner with may_create but not
                // may_delete gets edit alone, and so sees the name field but no archive section.
                return {owner, owner || t.may_create, owner || t.may_delete};
            }
    return {};
}

// Queues a request holding just the one setting that was clicked. The local record is not touched
// here, so the controls keep showing the old value until new records arrive.
void set_moderation(Sevo& sv, std::int64_t space, const char* key, const char* value) {
    sv.queue(net::Request::SetModeration{space, jsonkit::Object{{key, value}}});
}

// One person in the moderator list. An owner is shown as checked whatever the moderator flag says,
// with a caption and no click handler; anybody else can be switched by clicking anywhere on the
// row.
gui::AnyElement moderator_row(const Sevo& sv, std::int64_t space, const net::Member& m, bool owner,
                              gui::WeakEntity<Sevo> weak) {
    Item row = style::check_row("mod-" + std::to_string(space) + "-" + std::to_string(m.id));
    auto& o = row.shell.overrides();
    o.pad_top = o.pad_bottom = s(6);
    o.pad_left = o.pad_right = s(8);
    o.radius = s(8);
    row.content.flex_row().items_center().gap(s(8));
    row.child(gui::AnyElement(kit::Checkbox(gui::ElementId("moderator-" + std::to_string(m.id)))
                                  .checked(owner || m.moderator)));
    row.child(avatar_with_presence(sv, net::Who{m.id, m.name}, 22));
    row.child(gui::AnyElement(
        gui::div().flex_1().min_w(gui::px(0)).text_size(s(14)).child(gui::AnyElement(m.name))));
    if (owner) {
        row.child(gui::AnyElement(gui::div()
                                      .text_size(s(12))
                                      .text_color(c(0x616061))
                                      .child(gui::AnyElement(std::string("vlastník")))));
    } else {
        row.hover_bg(c(0xF4F4F3));
        // The handler carries the moderator flag as it stood at this render, and toggle_moderator
        // receives that current value, not the wanted one.
        row.on_click(
            on_sevo(weak, [space, id = m.id, on = m.moderator](Sevo& s2, gui::Window&, auto&) {
                channel::toggle_moderator(s2, space, id, on);
            }));
    }
    return gui::AnyElement(std::move(row));
}

// The moderation switches and, while moderated, who starts posts, the
// reply and bot switches and the moderators.
void add_moderation(gui::Div& body, const Sevo& sv, const net::Space& space, bool owners_only,
                    bool warning, gui::WeakEntity<Sevo> weak) {
    const std::int64_t id = space.id;
    gui::App& app = sv.app();
    body.child(gui::AnyElement(
        style::space_switch_row("moderated", "Moderování", space.moderated, id, weak)));
    // With moderation off, the switch above is all that is offered from this group; the settings
    // below appear once a record with moderation on is loaded.
    if (space.moderated) {
        auto starts = gui::div().flex_row().flex_wrap().gap(s(6));
        // Lit for every posting value other than "owners", so it also shows as chosen while the
        // warning setting is in force.
        starts.child(gui::AnyElement(
            style::choice(gui::ElementId("starts", std::int64_t(0)), "Všichni", !owners_only, app)
                .on_click(on_sevo(weak, [id](Sevo& s2, gui::Window& w, auto&) {
                    set_moderation(s2, id, "posting", "anyone");
                    // As after the other choices made in the app's panels,
                    // the window file takes the record as it stands now.
                    Sevo::save_prefs(s2.session.who, s2.current_prefs(&w));
                }))));
        starts.child(
            gui::AnyElement(style::choice(gui::ElementId("starts", std::int64_t(1)),
                                          "Vlastníci a moderátoři", owners_only, app)
                                .on_click(on_sevo(weak, [id](Sevo& s2, gui::Window& w, auto&) {
                                    set_moderation(s2, id, "posting", "owners");
                                    Sevo::save_prefs(s2.session.who, s2.current_prefs(&w));
                                }))));
        body.child(
            style::section("Kdo může zahájit příspěvek", gui::AnyElement(std::move(starts))));
        body.child(gui::AnyElement(style::space_switch_row("replies", "Členové mohou odpovídat",
                                                           space.replies, id, weak)));
        body.child(gui::AnyElement(
            style::space_switch_row("bots", "Boti a konektory mohou psát", space.bots, id, weak)));

        // Owners are gathered from the team's member list, because a person's role in the
        // channel's own list may not show that they own the team. If the team's list is not
        // loaded, this stays empty and the channel roles alone decide.
        std::vector<std::int64_t> owners;
        if (auto it = sv.loaded.team_members.find(*space.team); it != sv.loaded.team_members.end())
            for (const auto& m : it->second)
                if (net::team_role(m.role) == net::TeamRole::Owner)
                    owners.push_back(m.id);
        auto list = gui::div().id("moderators").flex_col();
        if (auto it = sv.loaded.members.find(id); it != sv.loaded.members.end())
            for (const auto& m : it->second) {
                // Either source is enough: a person listed as an ordinary channel member but as an
                // owner in the team list still gets the fixed owner row.
                const bool owner = net::team_role(m.role) == net::TeamRole::Owner ||
                                   std::find(owners.begin(), owners.end(), m.id) != owners.end();
                list.child(moderator_row(sv, id, m, owner, weak));
            }
        body.child(style::section("Moderátoři", gui::AnyElement(std::move(list))));
    }
    // Stands outside the moderation block, so the general channel offers the warning with
    // moderation off too. It is hidden while only owners and moderators may start posts: both
    // settings are values of the single posting field and cannot hold together.
    if (space.general && !owners_only) {
        Item warn = style::clickable("warn");
        warn.pointing();
        warn.content.flex_row().items_center().justify_between().gap(s(8));
        warn.child(gui::AnyElement(gui::div().text_size(s(14)).child(
            gui::AnyElement(std::string("Upozornit, že příspěvek dostanou všichni")))));
        warn.child(gui::AnyElement(kit::Switch(gui::ElementId("warn-switch")).checked(warning)));
        // As with the moderators, the value passed on is the one displayed at this render.
        warn.on_click(on_sevo(weak, [id, warning](Sevo& s2, gui::Window&, auto&) {
            controls::warn_everyone_switch(s2, id, warning);
        }));
        body.child(gui::AnyElement(std::move(warn)));
    }
}

} // namespace

} // namespace sevo_app::ui::manage::edit_view

namespace sevo_app::ui::manage {

// Builds the dialog anew from the loaded records and the two text fields. The click handlers
// capture the channel's id and plain flags, not the record pointer, so they do not depend on that
// record still being in place when the click comes.
gui::AnyElement render_channel_edit(Sevo& sv, std::int64_t space, gui::Window&,
                                    gui::WeakEntity<Sevo> weak) {
    using style::s;
    auto body = gui::div().id("chan-edit").flex_col();
    // The lookup is made only once the person's own record is loaded. Without that record or the
    // channel, the same panel is returned with an empty body, so its title and size do not change
    // when the data arrives.
    const net::Space* rec = sv.loaded.me ? sv.find_space(space) : nullptr;
    if (!rec)
        return gui::AnyElement(
            panel_body(sv, "Spravovat kanál", 560, 560, gui::AnyElement(std::move(body))));
    gui::App& app = sv.app();
    const edit_view::Rights may = edit_view::rights_of(sv, *rec);
    // A topic from open_topic takes precedence over the one in the channel's record; a null
    // pointer means falling back to the record.
    const std::string* open = open_topic(sv, space);
    const std::string& description = open ? *open : rec->topic;
    const std::string& name = sv.field_text(FieldId::ChanName, app);
    // An empty name does not count as a change: with "design" stored, clearing the field leaves
    // this false, and typing "design2" makes it true. The general channel cannot be renamed,
    // whatever the rights.
    const bool name_changed = may.edit && !rec->general && !name.empty() && name != rec->name;
    // Unlike the name, an emptied description does count as a change, so a description can be
    // removed.
    const bool description_changed = sv.field_text(FieldId::ChanDesc, app) != description;
    const bool owners_only = rec->posting == "owners";
    const bool warning = net::posting(rec->posting) == net::Posting::Warn;

    auto texts = gui::div().flex_col().gap(s(8));
    if (may.edit && !rec->general)
        texts.child(gui::view(sv.field(FieldId::ChanName)));
    texts.child(gui::view(sv.field(FieldId::ChanDesc)));
    // With nothing changed the button is disabled and the dialog stays open.
    kit::Button save = style::primary_button("chan-save", "Uložit");
    // The two flags are computed at this render and travel with the click, so save_channel is told
    // which of the two texts to save.
    if (name_changed || description_changed)
        save.on_click(overlay::on_sevo(
            weak, [space, name_changed, description_changed](Sevo& s2, gui::Window&, auto& cx) {
                channel::save_channel(s2, space, name_changed, description_changed, cx.app);
            }));
    else
        save.disabled();
    texts.child(gui::div().flex_row().child(gui::AnyElement(std::move(save))));
    body.child(style::section("Název a popis", gui::AnyElement(std::move(texts))));

    // Moderation is offered for public channels of a team the person owns. The owner check also
    // covers the need of add_moderation for a team.
    if (net::space_kind(rec->kind) == net::SpaceKind::Channel && may.owner && !rec->is_private)
        edit_view::add_moderation(body, sv, *rec, owners_only, warning, weak);

    // The general channel can be neither archived nor deleted from here, even by an owner.
    if (may.remove && !rec->general) {
        kit::Button archive = style::secondary_button("chan-archive");
        archive.label("Archivovat kanál")
            .on_click(overlay::on_sevo(weak, [space](Sevo& s2, gui::Window& w, auto& c2) {
                channel::archive_channel(s2, space, w, c2);
            }));
        kit::Button remove = style::secondary_button("chan-delete");
        // The caption is a coloured child element instead of a plain label, so that deleting
        // stands out from archiving beside it.
        remove
            .child(gui::AnyElement(gui::div()
                                       .text_color(style::c(0xA44B35))
                                       .child(gui::AnyElement(std::string("Odstranit kanál")))))
            .on_click(overlay::on_sevo(weak, [space](Sevo& s2, gui::Window& w, auto& c2) {
                channel::delete_channel(s2, space, w, c2);
            }));
        body.child(style::section("Archiv",
                                  gui::AnyElement(gui::div()
                                                      .flex_row()
                                                      .flex_wrap()
                                                      .gap(s(6))
                                                      .child(gui::AnyElement(std::move(archive)))
                                                      .child(gui::AnyElement(std::move(remove))))));
    }
    return gui::AnyElement(
        panel_body(sv, "Spravovat kanál", 560, 560, gui::AnyElement(std::move(body))));
}

} // namespace sevo_app::ui::manage
