// The team page's "Nastavení" tab: picture, name and description, what
// members may do, mentions, the join code and the archive. The switches show
// the server's values: a click asks for the change and the next team record
// tells what came of it.
#include "sevo_app/ui/team/page.hpp"
#include "sevo_app/ui/drafts/controls.hpp"

#include "sevo_app/ui/team/team.hpp"
#include "../overlay/form_parts.hpp"

#include <gui/text_element.hpp>
#include <kit/controls.hpp>

namespace sevo_app::ui::team {

namespace {

using style::c;
using style::s;

using overlay::on_sevo;

// Draws the settings column from the team record and the two text fields, and turns its controls
// into requests. render_team_settings stacks titled blocks: switch_rows fills two of them from the
// Flag tables, and code_body picks the join code's buttons by whether a code exists. Handlers
// capture a weak handle and copied values, never the record, since they run after the render that
// made them. save_team_texts therefore looks the team up again when the button is clicked.
gui::Div section(const char* title, gui::AnyElement body) {
    return gui::div()
        .flex_col()
        .gap(s(8))
        .pb(s(16))
        .child(gui::div().text_size(s(14)).font_weight(600).child(
            gui::AnyElement(std::string(title))))
        .child(std::move(body));
}

kit::Button secondary(const char* id, const char* label) {
    kit::Button b = style::secondary_button(id);
    b.label(label);
    return b;
}

// One switch row as data: a further permission needs only a table entry, provided net::Team has a
// bool for it.
struct Flag {
    const char* id;
    const char* label;
    // Must name the same setting as value: the row displays value but sends key, so a mismatch
    // would show one setting and change another.
    const char* key;
    // A pointer to a member, not to a bool: it is read against a given team as team.*f.value,
    // which lets the tables be constexpr and serve every team.
    bool net::Team::*value;
};

constexpr Flag kPermissions[] = {
    {"perm-create", "Vytvářet a upravovat kanály", "may_create", &net::Team::may_create},
    {"perm-delete", "Archivovat a odstraňovat kanály", "may_delete", &net::Team::may_delete},
    {"perm-add", "Přidávat členy", "may_add", &net::Team::may_add},
};
constexpr Flag kMentions[] = {
    {"mention-team", "@tým a název sevo", "mention_team", &net::Team::mention_team},
    {"mention-channel", "@kanál, @všichni a @tady", "mention_channel", &net::Team::mention_channel},
};

// Taking a span lets the three permissions and the two mentions share this code, although their
// arrays differ in type.
gui::AnyElement switch_rows(std::span<const Flag> flags, const net::Team& team,
                            gui::WeakEntity<Sevo> weak) {
    auto col = gui::div().flex_col().gap(s(4));
    for (const Flag& f : flags) {
        // The value as drawn, captured by the click handler. team_switch receives this current
        // state, not the wanted one, so it must not be negated here.
        const bool on = team.*f.value;
        const std::int64_t id = team.id;
        // Points to a string literal, which lives as long as the program, so the handler may keep
        // the bare pointer.
        const char* key = f.key;
        Item row = style::clickable(f.id);
        row.content.flex_row().items_center().justify_between().gap(s(12)).py(s(4));
        row.child(gui::div().text_size(s(14)).child(gui::AnyElement(std::string(f.label))));
        // The switch has no handler of its own and only displays the state; the click is taken by
        // the whole row, label included.
        row.child(gui::AnyElement(
            kit::Switch(gui::ElementId(std::string(f.id) + "-switch")).checked(on)));
        row.pointing().on_click(on_sevo(weak, [id, key, on](Sevo& sv, gui::Window&, auto&) {
            controls::team_switch(sv, id, key, on);
        }));
        col.child(gui::AnyElement(std::move(row)));
    }
    return gui::AnyElement(std::move(col));
}

// Without a code there is one button to make it; with one, the code itself is followed by copy,
// renew and remove.
gui::AnyElement code_body(const net::Team& team, gui::WeakEntity<Sevo> weak) {
    const std::int64_t id = team.id;
    if (!team.code) {
        kit::Button make = secondary("code-make", "Vygenerovat");
        make.disabled(team.archived);
        // An archived team's button gets no handler at all, besides being drawn as disabled.
        if (!team.archived)
            make.on_click(on_sevo(weak, [id](Sevo& sv, gui::Window&, auto&) {
                // False asks for a code, be it the first one or a replacement: the renew button
                // below sends the very same request. True, sent by the remove button, takes the
                // code away.
                sv.queue(net::Request::SetTeamCode{id, false});
            }));
        return gui::AnyElement(gui::div().flex_row().child(gui::AnyElement(std::move(make))));
    }
    // Copied so that the handler owns it: the clipboard gets the code that was on screen, even if
    // the record has changed since.
    const std::string code = *team.code;
    kit::Button copy = secondary("code-copy", "Kopírovat");
    copy.on_click(on_sevo(weak, [code](Sevo& sv, gui::Window&, gui::Context<Sevo>& cx) {
        // Plain text only: the code is the server's, never markup.
        cx.app.write_to_clipboard({code, {}, {}, {}});
        sv.loaded.notice.show("Kód zkopírován");
    }));
    kit::Button reset = secondary("code-reset", "Obnovit");
    reset.on_click(on_sevo(weak, [id](Sevo& sv, gui::Window&, auto&) {
        sv.queue(net::Request::SetTeamCode{id, false});
    }));
    kit::Button off = secondary("code-off", "Odebrat");
    off.on_click(on_sevo(weak, [id](Sevo& sv, gui::Window&, auto&) {
        // The row goes back to the single "Vygenerovat" button once a team record without a code
        // is rendered.
        sv.queue(net::Request::SetTeamCode{id, true});
    }));
    return gui::AnyElement(gui::div()
                               .flex_row()
                               .items_center()
                               .gap(s(10))
                               .child(gui::div()
                                          .id("team-code")
                                          .font_family("JetBrains Mono")
                                          .text_size(s(20))
                                          .font_weight(600)
                                          .child(gui::AnyElement(code)))
                               .child(gui::AnyElement(std::move(copy)))
                               .child(gui::AnyElement(std::move(reset)))
                               .child(gui::AnyElement(std::move(off))));
}

} // namespace

// Sends only what differs, so one click queues no request, one or two. With "Alfa" stored and
// "Beta" typed over an unchanged description, only the rename goes out.
void save_team_texts(Sevo& sv, std::int64_t team, gui::App& app) {
    // Compared with the record as it is now, not as it was when the button was drawn, so a text
    // that has meanwhile become equal is not sent again. The team may also be gone by then, and
    // nothing is sent.
    const net::Team* stored = find_team(sv, team);
    if (!stored)
        return;
    // The texts as they stand, untrimmed, as the button's state compares
    // them: what enables the button is what is sent. Trimming here would
    // leave a change of blanks alone enabling a save that sends nothing.
    const std::string name = sv.field_text(FieldId::TeamName, app);
    const std::string desc = sv.field_text(FieldId::TeamDesc, app);
    if (name != stored->name)
        sv.queue(net::Request::RenameTeam{team, name});
    // The description travels in the general settings object, the name in a request of its own. An
    // emptied description is sent as an empty string, not left out.
    if (desc != stored->description)
        sv.queue(net::Request::SetTeamSettings{team, jsonkit::Object{{"description", desc}}});
}

gui::AnyElement render_team_settings(Sevo& sv, const net::Team& team, gui::Window&,
                                     gui::Context<Sevo>& cx) {
    auto weak = cx.weak_entity();
    const std::int64_t id = team.id;

    kit::Button picture = secondary("team-picture", "Nahrát obrázek");
    picture.on_click([weak, id](gui::Window&, gui::App& app) {
        (void)weak.update(app, [&](Sevo& sv2, gui::Context<Sevo>& c2) { sv2.pick_picture(2, id, c2); });
    });
    auto picture_row = gui::div()
                           .flex_row()
                           .items_center()
                           .gap(s(12))
                           .child(team_avatar(sv, team, 48))
                           .child(gui::AnyElement(std::move(picture)));

    // Worked out anew on each render from the live fields, so after a save the button switches off
    // once the record carries the same texts. The comparison has to match the one in
    // save_team_texts.
    const bool changed = sv.field_text(FieldId::TeamName, cx.app) != team.name ||
                         sv.field_text(FieldId::TeamDesc, cx.app) != team.description;
    // With nothing changed there is nothing to send: the button says so.
    kit::Button save = style::primary_button("team-save", "Uložit");
    save.disabled(!changed);
    // The handler exists only while there is a change, so the disabled look is not the only thing
    // that prevents an empty save.
    if (changed)
        save.on_click(on_sevo(weak, [id](Sevo& sv2, gui::Window&, gui::Context<Sevo>& c2) {
            save_team_texts(sv2, id, c2.app);
        }));
    auto texts = gui::div()
                     .flex_col()
                     .gap(s(8))
                     .child(gui::view(sv.field(FieldId::TeamName)))
                     .child(gui::view(sv.field(FieldId::TeamDesc)))
                     .child(gui::div().flex_row().child(gui::AnyElement(std::move(save))));

    // The two states use different ids, so they count as two separate elements and not as one
    // button whose label changes.
    kit::Button archive = team.archived ? secondary("team-unarchive", "Obnovit tým")
                                        : secondary("team-archive", "Archivovat tým");
    // Restoring is queued at once. Archiving only hands the team and the window's id to
    // confirm_team_action, and no ArchiveTeam request is queued here.
    if (team.archived)
        archive.on_click(on_sevo(weak, [id](Sevo& sv2, gui::Window&, auto&) {
            sv2.queue(net::Request::ArchiveTeam{id, false});
        }));
    else
        archive.on_click(on_sevo(weak, [id](Sevo& sv2, gui::Window& w, gui::Context<Sevo>& c2) {
            sv2.confirm_team_action(id, false, w.id(), c2);
        }));

    // The width is fixed at 640 so that the switches, pushed to the right edge of their rows, stay
    // close to their labels in a wide window.
    return gui::AnyElement(
        gui::div()
            .id("team-settings")
            .flex_col()
            .w(s(640))
            .child(section("Obrázek sevo", gui::AnyElement(std::move(picture_row))))
            .child(section("Název a popis", gui::AnyElement(std::move(texts))))
            .child(section("Oprávnění členů", switch_rows(kPermissions, team, weak)))
            .child(section("@zmínky", switch_rows(kMentions, team, weak)))
            .child(section("Kód sevo", code_body(team, weak)))
            .child(section("Archiv", gui::AnyElement(gui::div().flex_row().child(
                                         gui::AnyElement(std::move(archive)))))));
}

} // namespace sevo_app::ui::team
