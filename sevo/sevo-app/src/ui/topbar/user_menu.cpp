/*
 * Builds the user menu and carries out what its entries choose. user_menu_inputs copies what the
 * menu shows out of the entity, and user_menu lays the entries out from that copy alone, with
 * status_choices filling the status submenu. A pick goes back to the entity through the weak
 * handle in the inputs. The status handlers change the loaded settings first and then queue the
 * request, so the interface shows the choice without waiting for an answer. The open flag and the
 * built menu both live in top_bar: the flag asks for the menu, and the kept view stops it from
 * being built again at each frame.
 */
#include "sevo_app/ui/topbar/user_menu.hpp"

#include "sevo_app/release/updates.hpp"
#include "../rail/rail_parts.hpp"

#include "sevo_app/actions.hpp"
#include "sevo_app/net/pictures.hpp"
#include "sevo_app/ui/chat/log.hpp"
#include "sevo_app/ui/photo/photo.hpp"
#include "sevo_app/ui/shared/menu_check.hpp"
#include "sevo_app/ui/shared/menu_item.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/views/avatar.hpp"
#include "sevo_app/vstup/vstup.hpp"
#include "soubory/sign_in.hpp"

#include "core_kit/theme.hpp"

#include <gui/div.hpp>
#include <gui/img.hpp>
#include <gui/window.hpp>

namespace sevo_app::ui::topbar {

namespace {

using settings::ClearAfter;
using rail::contrast_or;
using style::s;
using views::Icon;

constexpr std::uint32_t kInk = 0x1D1C1D, kMuted = 0x616061;

// The menu's separator, never two in a row nor one at the top.
void separate(kit::PopupMenu& menu) {
    // The empty test has to come first, since back() on an empty list is undefined. Callers can
    // therefore ask for a separator after an optional block without knowing whether the block
    // added anything.
    if (!menu.items.empty() && menu.items.back().kind != kit::MenuItem::Kind::Separator)
        menu.separator();
}

// An entry drawn by the app's row; the kit's label names it for the keys and
// the tests.
void add(kit::PopupMenu& menu, Mark mark, std::string label, std::optional<std::string> hint,
         kit::Handler pick) {
    // The label is used twice: menu_item gets it here, and only the next line may move it away.
    kit::MenuItem item = menu_item(mark, label, kInk, std::move(hint), true);
    item.label = std::move(label);
    item.handler = std::move(pick);
    menu.items.push_back(std::move(item));
}

// A caption between entries: muted, disabled and without a handler, so there is nothing for a pick
// to run.
void heading(kit::PopupMenu& menu, std::string label) {
    kit::MenuItem item = menu_item(NO_MARK, label, kMuted, std::nullopt, false);
    item.label = std::move(label);
    item.disabled = true;
    menu.items.push_back(std::move(item));
}

// Fills the submenu with the statuses, the times after which the status is cleared, and the
// out-of-office entry. The tick follows settings_kind, the status held in the account's settings,
// while the submenu's own title in user_menu uses shown_kind.
void status_choices(kit::PopupMenu& menu, const UserMenuInputs& in) {
    // A kit menu stops at 420 high unless told otherwise, and these fourteen
    // entries are taller than that: the submenu gets the room the menu itself
    // has, so that the choices need no scrolling in a window tall enough.
    menu.min_width(250);
    // Both terms are in design units, before the UI zoom: a window_height of 800 leaves 736 for
    // the submenu. user_menu uses the same sum, so change the two together.
    menu.max_height(in.window_height - 56 - 8);
    for (StatusKind k : {status::Available, status::Busy, status::DoNotDisturb,
                         status::BeRightBack, status::Away, status::Offline})
        add(menu, k == in.settings_kind ? icon_mark(Icon::Check, kInk) : status_mark(k),
            std::string(status_choice(k)), std::nullopt,
            after_click(in.main, [k](Sevo& sv, gui::Window&, auto&) { set_status(sv, k); }));
    separate(menu);
    heading(menu, "Obnovit stav po");
    // The ticked row is the one user_menu_inputs worked out; the other rows keep NO_MARK in the
    // same place.
    for (ClearAfter c : settings::kClearAfter)
        add(menu, in.clear_after == c ? icon_mark(Icon::Check, kInk) : NO_MARK,
            std::string(settings::clear_after_label(c)), std::nullopt,
            after_click(in.main, [c](Sevo& sv, gui::Window&, auto&) { clear_after(sv, c); }));
    separate(menu);
    add(menu, icon_mark(Icon::Calendar, kInk), "Mimo kancelář",
        in.out_of_office ? std::optional<std::string>("Zapnuto") : std::nullopt,
        after_click(in.main, [](Sevo& sv, gui::Window&, gui::Context<Sevo>& cx) {
            // The settings' out-of-office section.
            sv.open_settings(7, cx);
        }));
}

} // namespace

// Takes a snapshot for one opening of the menu. The top bar calls this when it builds the view and
// keeps the result in the menu's closure, so later changes in the entity do not reach a menu
// already built. Before the account is loaded, me is null and each field that needs it gets a
// fallback.
UserMenuInputs user_menu_inputs(const Sevo& sv, gui::Window& window, gui::WeakEntity<Sevo> main) {
    UserMenuInputs in;
    const net::Me* me = sv.loaded.me ? &*sv.loaded.me : nullptr;
    // No end time on the status means Never, even if top_bar still remembers an earlier choice.
    // With an end time, the remembered choice is ticked; if none is remembered, for example when
    // the time came with the loaded settings, clear_after keeps its default.
    if (!me || !me->settings.status_until)
        in.clear_after = ClearAfter::Never;
    else if (sv.top_bar.clear_after)
        in.clear_after = ClearAfter(*sv.top_bar.clear_after);
    in.name = sv.session.who;
    const std::int64_t own = me ? me->id : 0;
    if (me)
        in.email = sv.person_email(own);
    in.settings_note = me ? me->settings.note : std::string();
    in.update_version = sv.pumps.ready_update;
    in.main = std::move(main);
    // The lookup runs even when own is 0 for a missing account; the test of me then discards
    // whatever it found. A photo not in the cache leaves in.photo unset, and the header draws
    // initials.
    if (auto it = sv.pictures.image_cache.find(net::person_photo_url(sv.session.server, own));
        me && it != sv.pictures.image_cache.end())
        in.photo = it->second;
    // Turns the viewport's height into design units by undoing the zoom, which is a percentage:
    // 1000 at a SCALE of 125 gives 800.
    in.window_height = window.viewport_size().height * 100 / float(core_kit::SCALE);
    in.online = me && sv.loaded.presence.count(own) > 0;
    in.out_of_office = me && me->settings.ooo.has_value();
    // Two sources for the status: my_status is what the dot and the submenu's title show,
    // settings.status is what the tick follows. set_status writes both.
    in.shown_kind = sv.loaded.my_status;
    in.settings_kind = me ? status_kind(me->settings.status) : status::Available;
    return in;
}

kit::PopupMenu& user_menu(kit::PopupMenu& menu, const UserMenuInputs& in, gui::Window&,
                          gui::App&) {
    menu.min_width(290);
    menu.max_height(in.window_height - 56 - 8);
    const ProfileHeader header{in.name, in.email, in.photo, in.online, in.shown_kind};
    // The drawing closure holds its own copy of the header, because it runs after this function
    // has returned and its locals are gone.
    menu.custom([header](gui::Window&, gui::App&) { return profile_header(header); },
                after_click(in.main, [](Sevo& s, gui::Window&, gui::Context<Sevo>& cx) {
                    photo::pick_file(photo::Target{0, 0}, s, cx);
                }));
    separate(menu);
    // update_version is both the condition for this block and the hint beside the entry.
    if (in.update_version) {
        heading(menu, "Aktualizace připravena");
        add(menu, icon_mark(Icon::Download, kInk), "Restartovat a aktualizovat", in.update_version,
            after_click(in.main, [](Sevo& sv, gui::Window&, gui::Context<Sevo>& cx) {
                // The staged update may have gone since the menu opened;
                // then the app stays as it is.
                const auto updater = release::setup(sv.session.server);
                if (!updater.ready())
                    return;
                // The copy of the app that installs the update waits for
                // this one to end, then starts the new version.
                release::hand_over(updater, true);
                // Once this update of the entity is over: the quit saves the
                // drafts through the entity.
                cx.app.defer([](gui::App& a) { a.quit(); });
            }));
        separate(menu);
    }
    // The inputs are captured by value: the reference passed to user_menu need not live until the
    // submenu is filled.
    menu.submenu(std::string(status_name(in.shown_kind)),
                 [in](kit::PopupMenu& sub, gui::Window&, gui::App&) { status_choices(sub, in); });
    // The row shows the saved note itself as its label, and the prompt to set one only while the
    // note is empty.
    add(menu, icon_mark(Icon::Pencil, kInk),
        in.settings_note.empty() ? std::string("Nastavit stavovou zprávu") : in.settings_note,
        std::nullopt, after_click(in.main, &open_status_note));
    separate(menu);
    add(menu, icon_mark(Icon::Bookmark, kInk), "Uložené", std::nullopt,
        after_click(in.main, [](Sevo& sv, gui::Window&, auto&) {
            sv.queue(net::Request::LoadSaved{});
            sv.nav.pane = Pane{PaneKind::Saved, 0};
        }));
    add(menu, icon_mark(Icon::Gear, kInk), "Nastavení", "Ctrl+,",
        after_click(in.main, [](Sevo& sv, gui::Window&, gui::Context<Sevo>& cx) {
            sv.open_settings(0, cx);
        }));
    add(menu, icon_mark(Icon::Keyboard, kInk), "Klávesové zkratky", "Ctrl+/",
        after_click(in.main, [](Sevo& sv, gui::Window&, auto&) {
            sv.nav.overlay = Overlay{OverlayKind::Keys};
        }));
    // This entry needs the window, not the entity, so it does without after_click. It keeps the
    // window's id instead of a reference, since the deferred closure runs after the reference's
    // call has ended.
    add(menu, icon_mark(Icon::Info, kInk), "Nahlásit problém", "Ctrl+Shift+F",
        [](gui::Window& window, gui::App& app) {
            // The key's own road: the window's action, once the menu is gone.
            app.defer([id = window.id()](gui::App& a) {
                (void)a.update_window(id, [](gui::Window& w, gui::App&) {
                    (void)w.dispatch_action(sevo_app::sevo::ReportProblem{});
                });
            });
        });
    separate(menu);
    add(menu, icon_mark(Icon::LogOut, kInk), "Odhlásit se", std::nullopt,
        after_click(in.main, [](Sevo& sv, gui::Window&, gui::Context<Sevo>& cx) {
            sign_out(sv, cx);
        }));
    return menu;
}

gui::AnyElement profile_header(const ProfileHeader& h) {
    // A radius of 9999 is far above half of 48, so photo and initials both come out as circles.
    gui::AnyElement face = h.photo ? gui::AnyElement(gui::img(h.photo).size(s(48)).rounded(9999))
                                   : gui::AnyElement(views::initials_avatar(h.name, 48).rounded(9999));
    // The dot sits over the corner of the face on a round patch; the padding of 2 on each side
    // leaves a rim that separates the dot from the picture.
    auto avatar = gui::div()
                      .relative_position()
                      .flex_none()
                      .size(s(48))
                      .child(std::move(face))
                      .child(gui::div()
                                 .absolute()
                                 .right(0)
                                 .bottom(0)
                                 .p(s(2))
                                 .rounded(9999)
                                 .bg(contrast_or(0xFDFDFC, 0x000000))
                                 .child(status_dot(h.shown_kind, h.online, 10)));
    // A minimum width of 0 lets the column shrink below the width of a long name or address.
    auto names = gui::div().flex_col().min_w(gui::px(0)).child(
        gui::div().font_weight(600).child(gui::AnyElement(h.name)));
    if (h.email && !h.email->empty())
        names.child(gui::div()
                        .text_size(s(12))
                        .text_color(contrast_or(kMuted, 0xD8D8D8))
                        .child(gui::AnyElement(*h.email)));
    names.child(gui::div()
                    .pt(s(2))
                    .text_size(s(12))
                    .text_color(contrast_or(0x5F7434, 0xFFFF00))
                    .child(gui::AnyElement(std::string("Změnit fotku"))));
    return gui::AnyElement(gui::div()
                               .id("profile-header")
                               .flex()
                               .flex_row()
                               .items_center()
                               .gap(s(12))
                               .py(s(6))
                               .child(std::move(avatar))
                               .child(std::move(names)));
}

// Runs when the kit reports the menu closed. Flag and view go together: with the flag left set,
// the next frame would build the menu again, and with the view left, the next opening could show
// old inputs.
void user_menu_dismissed(Sevo& sv, gui::Context<Sevo>& cx) {
    sv.top_bar.user_menu_open = false;
    sv.top_bar.user_menu_view.reset();
    cx.notify();
}

// Applies a status at once and queues it for the server. The end time is worked out anew from the
// remembered choice at each pick; with no choice remembered it is empty, which also removes an
// earlier end time from the settings.
void set_status(Sevo& sv, StatusKind kind) {
    std::optional<std::int64_t> until;
    if (sv.top_bar.clear_after)
        until = sv.status_until(*sv.top_bar.clear_after);
    sv.loaded.my_status = kind;
    const std::string key(status_key(kind));
    if (sv.loaded.me) {
        sv.loaded.me->settings.status = key;
        sv.loaded.me->settings.status_until = until;
    }
    sv.queue(net::Request::SetStatus{key, until});
}

// Changes only when the status ends. A choice for which status_until gives no time clears the
// remembered one, so later calls of set_status send no end either.
void clear_after(Sevo& sv, ClearAfter choice) {
    const std::optional<std::int64_t> until = sv.status_until(std::uint64_t(choice));
    if (until)
        sv.top_bar.clear_after = std::uint8_t(choice);
    else
        sv.top_bar.clear_after.reset();
    // The request carries status and end time together, so the current status has to be sent again
    // with the new time. Going through status_kind and back yields one of the known keys; without
    // a loaded account it is the key of Available.
    std::string key(status_key(status::Available));
    if (sv.loaded.me) {
        key = status_key(status_kind(sv.loaded.me->settings.status));
        sv.loaded.me->settings.status_until = until;
    }
    sv.queue(net::Request::SetStatus{std::move(key), until});
}

void open_status_note(Sevo& sv, gui::Window&, gui::Context<Sevo>& cx) {
    // The field is filled before the dialog is shown, so it opens with the saved note; without an
    // account the empty string removes text left from before.
    sv.set_field(FieldId::StatusNote, sv.loaded.me ? sv.loaded.me->settings.note : std::string(),
                 cx.app);
    // Only the flag is cleared here; the top bar drops the view at its next frame.
    sv.top_bar.user_menu_open = false;
    // The dialog starts in its field once it is drawn.
    sv.nav.overlay = Overlay{OverlayKind::StatusNote};
}

void sign_out(Sevo& sv, gui::Context<Sevo>& cx) {
    // Server and window id are copied, because the timer's closure runs when sv can no longer be
    // relied on.
    const std::string server = sv.session.server;
    soubory::sign_in::sign_out("sevo", server);
    const auto window = sv.window_sync.window_id;
    // From the event loop, not from the effects of the click that chose the
    // entry: the window must outlive the handling of its own event.
    cx.app.timer(gui::Duration::zero(), [server, window](gui::App& app) {
        // The window may have closed before the timer fired; then no sign-in window is opened.
        if (!window || !app.window(*window))
            return;
        (void)vstup::open_window(app, server, std::nullopt);
        // Closed only after the new window has been opened, so the app is not left without one in
        // between.
        app.close_window(*window);
    }).detach();
}

} // namespace sevo_app::ui::topbar
