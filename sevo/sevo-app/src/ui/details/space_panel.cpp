// The settings panel under a conversation's header: a group chat's picture
// and name, who is in the space, the webhooks that post into it, and the
// ways to leave or archive it.
#include "sevo_app/ui/details/details.hpp"

#include "details_parts.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/select/selectable.hpp"
#include "sevo_app/ui/rail/faces.hpp"

#include "core_clients/utf8.hpp"

#include <gui/view_element.hpp>
#include <gui/window.hpp>

#include <unordered_set>

namespace sevo_app::ui::details {

using style::c;
using style::s;
using views::Icon;

namespace {

using Weak = gui::WeakEntity<Sevo>;

// Common look of the panel's buttons. The icon is optional: "clear-name" passes nullopt and gets a
// label alone.
kit::Button panel_button(gui::ElementId id, std::string label, std::optional<Icon> icon) {
    kit::Button b = style::secondary_button_id(std::move(id));
    b.label(std::move(label));
    if (icon)
        b.icon(std::string(views::icon_name(*icon)));
    return b;
}

// One person of the domain as a pill that shows and switches membership. The member flag decides
// both the colours and the request sent on click. The chip does not flip by itself: its state is
// worked out again from conv.people at each drawing, so it changes once that list does.
gui::AnyElement member_chip(const Sevo& sv, std::int64_t space, const net::Person& p,
                            bool member, const Weak& weak) {
    // The id holds both the space and the person ("m-5-7"), so the same person's chip in another
    // space's panel counts as a different element.
    Item chip = style::check_row("m-" + std::to_string(space) + "-" + std::to_string(p.id));
    kit::ButtonStyle& o = chip.shell.overrides();
    o.auto_height = false;
    o.height = gui::px(s(28));
    o.pad_left = s(4);
    o.pad_right = s(12);
    o.radius = s(999);
    o.border_width = 1;
    o.border_color = c(member ? 0x5F7434 : 0xE6E6E4);
    o.text_size = s(12);
    o.font_weight = member ? 600 : 400;
    // A member's pill is filled at rest; the others have no fill and only get a background under
    // the pointer.
    if (member)
        o.background = c(0xEDF2E1);
    else
        chip.hover_background = c(0xF4F4F3);
    chip.text_colour = c(member ? 0x5F7434 : 0x1D1C1D);
    chip.pointing();
    chip.content.flex_row().items_center().gap(s(4)).whitespace_nowrap();
    chip.child(avatar_with_presence(sv, net::Who{p.id, p.name}, 18));
    chip.child(gui::AnyElement(p.name));
    // The click sends the membership as drawn. Ids are captured by value because p belongs to a
    // list that can be reloaded before the click.
    chip.on_click(on_main(weak, [space, person = p.id, member](Sevo& s2, gui::App&) {
        toggle_member(s2, space, person, member);
    }));
    return gui::AnyElement(std::move(chip));
}

// A webhook as name, address and copy icon, where a click anywhere on the row copies. The address
// is built once and used for both the text and the clipboard, so the two can't differ.
gui::AnyElement hook_row(const Sevo& sv, const net::Hook& hook) {
    const std::string address = hook_address(sv, hook.token);
    Item row = style::check_row("h-" + hook.token);
    row.pointing();
    row.content.flex_row().items_center().gap(s(8));
    row.child(gui::div()
                  .flex_none()
                  .text_size(s(12))
                  .text_color(c(0x5F7434))
                  .whitespace_nowrap()
                  .child(gui::AnyElement(hook.name)));
    // The address takes the width left between name and icon and is cut with an ellipsis. The zero
    // basis and minimum let it shrink, so the copy icon stays in the row.
    row.child(gui::div()
                  .flex_1()
                  .flex_basis(gui::px(0))
                  .min_w(gui::px(0))
                  .font_family(select::CODE_FAMILY)
                  .text_size(s(12))
                  .text_color(c(0x616061))
                  .whitespace_nowrap()
                  .text_ellipsis()
                  .child(gui::AnyElement(address)));
    row.child(gui::div().flex_none().child(views::icon(Icon::Copy, 0x616061, 13)));
    // The whole address, as plain text, whatever part of it shows.
    row.on_click([address](gui::Window&, gui::App& app) {
        app.write_to_clipboard(gui::ClipboardItem{address, {}, {}, {}});
    });
    return gui::AnyElement(std::move(row));
}

// Picture and name of a group chat. The caller draws it only for a direct space with at least
// three members. The picture button opens the picker, and the name is edited in the shared
// SpaceName field that toggle_space_panel filled.
gui::AnyElement group_section(const Sevo& sv, const net::Space& space, const Weak& weak) {
    Item picture = style::clickable_b(gui::ElementId("space-picture", space.id));
    kit::ButtonStyle& o = picture.shell.overrides();
    o.auto_height = false;
    o.height = gui::px(s(44));
    o.radius = s(9999);
    o.border_width = 1;
    o.border_color = c(0x8C8C89);
    o.background = c(0xFDFDFC);
    // Width equals the height of 44, so the large radius gives a circle. The clipping is needed
    // because the picture is drawn at the full 44 by 44 and its corners would otherwise stick out.
    picture.shell.refine([w = s(44)](gui::StyleEdit& e) { e.w(gui::px(w)).flex_none().overflow_hidden(); });
    picture.hover_background = c(0xF4F4F3);
    picture.content.flex().items_center().justify_center();
    // Without a picture to show, the button carries the group icon, so there is still something to
    // click to choose one.
    if (auto img = space_picture(sv, space.id))
        picture.child(gui::AnyElement(std::move(*img).size(gui::px(s(44)))));
    else
        picture.child(views::icon(Icon::Users, 0x616061, 18));
    // This handler goes through weak.update itself because pick_picture and notify need the
    // entity's own context, while on_main hands its callback only the app.
    picture.on_click([weak, id = space.id](gui::Window&, gui::App& app) {
        (void)weak.update(app, [&](Sevo& s2, gui::Context<Sevo>& cx) {
            s2.pick_picture(1, id, cx);
            cx.notify();
        });
    });

    auto buttons = gui::div().flex_row().items_center().gap(s(6));
    kit::Button save = panel_button(gui::ElementId("save-name", space.id),
                                    space.named ? "Přejmenovat" : "Pojmenovat", Icon::Pencil);
    // The handler carries just the id. The text is read from the field at the click, so it is what
    // the user has typed by then, not what stood there when the button was drawn.
    save.on_click(on_main(weak, [id = space.id](Sevo& s2, gui::App& app) {
        save_space_name(s2, id, app);
    }));
    buttons.add_child(gui::AnyElement(std::move(save)));
    // Going back to the members' names makes sense only when a name was given. The "teď:" text
    // shows the name in the record, which can differ from the field beside it while the user is
    // editing.
    if (space.named) {
        kit::Button clear =
            panel_button(gui::ElementId("clear-name", space.id), "Zpět na jména", std::nullopt);
        clear.on_click(on_main(weak, [id = space.id](Sevo& s2, gui::App& app) {
            clear_space_name(s2, id, app);
        }));
        buttons.add_child(gui::AnyElement(std::move(clear)));
        buttons.add_child(gui::div()
                              .flex_1()
                              .min_w(gui::px(0))
                              .text_size(s(12))
                              .text_color(c(0x616061))
                              .whitespace_nowrap()
                              .text_ellipsis()
                              .child(gui::AnyElement("teď: " + space.name)));
    }
    auto names = gui::div()
                     .flex_col()
                     .flex_1()
                     .flex_basis(gui::px(0))
                     .min_w(gui::px(0))
                     .gap(s(4))
                     .child(gui::div().id("space-name-field").child(
                         gui::view(sv.field(FieldId::SpaceName))))
                     .child(std::move(buttons));
    return gui::div()
        .flex_col()
        .gap(s(8))
        .child(icon_heading(Icon::Users, "Skupina"))
        .child(gui::div()
                   .flex_row()
                   .items_center()
                   .gap(s(10))
                   .child(gui::AnyElement(std::move(picture)))
                   .child(std::move(names)));
}

} // namespace

gui::AnyElement icon_heading(Icon icon, std::string text) {
    return gui::div()
        .flex_row()
        .items_center()
        .gap(s(6))
        .text_size(s(12))
        .text_color(c(0x616061))
        .child(views::icon(icon, 0x616061, 12))
        .child(gui::AnyElement(std::move(text)));
}

// Joins the parts as they are, with no slash handling: server "srv" and token "abc" give
// "srv/hook/abc", so the server is expected without a slash at its end.
std::string hook_address(const Sevo& sv, const std::string& token) {
    return sv.session.server + "/hook/" + token;
}

// Both names go trimmed and a hook's name of blanks is none, as the space
// settings panel takes its fields; the hook's field empties once it is sent.
void add_hook(Sevo& sv, std::int64_t space, gui::App& app) {
    // The text is copied into a string of its own first, so emptying the field below can't touch
    // the name that goes into the request.
    std::string name(core_clients::trim_space(sv.field_text(FieldId::HookName, app)));
    if (name.empty())
        return;
    sv.set_field(FieldId::HookName, {}, app);
    sv.queue(net::Request::AddHook{space, std::move(name)});
}

// Unlike add_hook, this does not stop at a blank name. "  Team " is sent as "Team", and a field of
// spaces is sent as an empty name, which is the same request that clear_space_name makes.
void save_space_name(Sevo& sv, std::int64_t space, gui::App& app) {
    sv.queue(net::Request::RenameSpace{
        space, std::string(core_clients::trim_space(sv.field_text(FieldId::SpaceName, app)))});
}

// The field is emptied together with the request. If the old text stayed in it, the next press of
// the rename button would send that name again.
void clear_space_name(Sevo& sv, std::int64_t space, gui::App& app) {
    sv.set_field(FieldId::SpaceName, {}, app);
    sv.queue(net::Request::RenameSpace{space, {}});
}

// The last value passed is the present membership, not the wanted one. In this request true takes
// the person out, as leave_space shows, so a member (true) is removed and a non-member (false) is
// added. Don't negate it.
void toggle_member(Sevo& sv, std::int64_t space, std::int64_t person, bool member) {
    sv.queue(net::Request::SetSpaceMember{space, person, member});
}

// Leaving is the same request as removing a member, with no person given in place of the user's
// own id. The panel closes and the inbox opens at once, without waiting for an answer, because the
// space on screen is the one being left.
void leave_space(Sevo& sv, std::int64_t space) {
    sv.queue(net::Request::SetSpaceMember{space, std::nullopt, true});
    sv.nav.overlay.reset();
    sv.nav.pane = {PaneKind::Inbox, 0};
}

// Takes the same way out as leave_space: the overlay goes first from view, then the pane turns to
// the inbox, while the request is still only queued.
void archive_space(Sevo& sv, std::int64_t space) {
    sv.queue(net::Request::ArchiveSpace{space, true});
    sv.nav.overlay.reset();
    sv.nav.pane = {PaneKind::Inbox, 0};
}

// Gives nullopt when there is no panel to draw under this conversation, a short loading panel
// while the record is on its way, and the full panel after that. It takes sv as non-const and
// reads people and hooks from sv.loaded, which toggle_space_panel asked to be filled.
std::optional<gui::AnyElement> render_space_panel(Sevo& sv, const net::Conversation& conv,
                                                   gui::Context<Sevo>& cx) {
    const auto& overlay = sv.nav.overlay;
    const SpaceSubject* shown = overlay ? overlay->as<SpaceSubject>() : nullptr;
    // A panel opened for another space (the conversation shown before this
    // one came) is not drawn under this one's header.
    if (!shown || overlay->kind != OverlayKind::Space || shown->space != conv.space)
        return std::nullopt;
    // The id is copied out because shown points into the overlay. The handlers below run later,
    // and leaving or archiving resets that overlay.
    const std::int64_t space = shown->space;
    const Weak weak = cx.weak_entity();
    // The record can still be null once loading is over, so later uses test it. In that case the
    // space is treated as a channel, and the buttons to leave and archive are offered.
    const auto [rec, loading] = sv.want_space(space);
    const bool direct = rec && net::space_kind(rec->kind) == net::SpaceKind::Direct;

    auto panel = gui::div()
                     .id("space-panel")
                     .flex_col()
                     .flex_none()
                     .gap(s(8))
                     .py(s(12))
                     .px_(s(20))
                     .bg(c(0xF4F4F3))
                     .border_b(1)
                     .border_color(c(0xE6E6E4));
    // Until the record of the space comes its kind is unknown: the panel of
    // a channel drawn meanwhile would be another kind's.
    if (loading) {
        panel.add_child(gui::div()
                            .id("space-panel-loading")
                            .text_size(s(12))
                            .text_color(c(0x616061))
                            .child(gui::AnyElement(std::string("Načítání…"))));
        return gui::AnyElement(std::move(panel));
    }
    // direct is true only with a record present, so rec needs no second test here. A direct space
    // with 2 members gets no group section, one with 3 does.
    if (direct && rec->members >= 3)
        panel.add_child(group_section(sv, *rec, weak));
    panel.add_child(icon_heading(Icon::Users, direct ? "Kdo je v konverzaci" : "Kdo je v kanálu"));

    // The ids of those in the conversation go into a set, so each person of the domain is looked
    // up without walking the list again. With 1 and 2 in the conversation and 1, 2 and 3 in the
    // domain, chips 1 and 2 are drawn as members and 3 as one who can be added.
    std::unordered_set<std::int64_t> members;
    for (const net::Who& w : conv.people)
        members.insert(w.id);
    auto chips = gui::div().id("space-chips").flex_row().flex_wrap().gap(s(4));
    // The chips follow the domain's list, without bots. Until that list is loaded the row stays
    // empty. The lookup uses find, so drawing never inserts an empty entry.
    if (auto it = sv.loaded.people.find(conv.domain); it != sv.loaded.people.end())
        for (const net::Person& p : it->second)
            if (!p.is_bot)
                chips.add_child(member_chip(sv, space, p, members.count(p.id) > 0, weak));
    panel.add_child(std::move(chips));

    panel.add_child(icon_heading(Icon::Link, "Odesílá sem stroj"));
    const auto hooks = sv.loaded.hooks.find(space);
    // A list that was never loaded and one that is empty are drawn alike, and the first test must
    // come first because the end iterator can't be dereferenced.
    if (hooks == sv.loaded.hooks.end() || hooks->second.empty()) {
        panel.add_child(gui::div()
                            .text_size(s(12))
                            .text_color(c(0x616061))
                            .child(gui::AnyElement("Žádné webhooky")));
    } else {
        auto list = gui::div().flex_col().gap(s(4));
        for (const net::Hook& h : hooks->second)
            list.add_child(hook_row(sv, h));
        panel.add_child(std::move(list));
    }

    // Uses the same trimming as add_hook, so a field of spaces disables the button. The value
    // holds for this drawing only, and add_hook tests the text again at the click.
    const bool blank = core_clients::trim_space(sv.field_text(FieldId::HookName, cx.app)).empty();
    kit::Button add = panel_button("add-hook", "Přidat adresu", Icon::Plus);
    add.disabled(blank);
    if (!blank)
        add.on_click(on_main(weak, [space](Sevo& s2, gui::App& app) {
            add_hook(s2, space, app);
        }));
    panel.add_child(gui::div()
                        .flex_row()
                        .items_center()
                        .gap(s(6))
                        .child(gui::div().id("hook-name-field").w(s(220)).flex_none().child(
                            gui::view(sv.field(FieldId::HookName))))
                        .child(gui::AnyElement(std::move(add))));

    // The general space offers neither leaving nor archiving. The buttons are built inside the
    // condition, so no empty row is left at the bottom of the panel.
    if (!rec || !rec->general) {
        kit::Button leave = panel_button("leave", "Opustit", Icon::LogOut);
        leave.on_click(on_main(weak, [space](Sevo& s2, gui::App&) { leave_space(s2, space); }));
        kit::Button archive = panel_button("archive", "Archivovat", Icon::Archive);
        archive.on_click(
            on_main(weak, [space](Sevo& s2, gui::App&) { archive_space(s2, space); }));
        panel.add_child(gui::div()
                            .flex_row()
                            .gap(s(6))
                            .pt(s(4))
                            .child(gui::AnyElement(std::move(leave)))
                            .child(gui::AnyElement(std::move(archive))));
    }
    return gui::AnyElement(std::move(panel));
}

// The settings panel is all that is drawn here, and its nullopt is passed on unchanged for the
// caller to handle.
std::optional<gui::AnyElement> render_space_dialogs(Sevo& sv, const net::Conversation& conv,
                                                     gui::Context<Sevo>& cx) {
    return render_space_panel(sv, conv, cx);
}

} // namespace sevo_app::ui::details
