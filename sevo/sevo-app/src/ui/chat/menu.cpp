// Deferred menu items and the operations they run.
#include "sevo_app/ui/chat/menu.hpp"

#include "core_clients/utf8.hpp"
#include "sevo_app/ui/home/actions.hpp"
#include "sevo_app/ui/meeting/planning.hpp"
#include "sevo_app/ui/shared/menu_check.hpp"
#include "sevo_app/ui/shared/menu_item.hpp"

#include <gui/window.hpp>

namespace sevo_app::ui::chat {

kit::Handler deferred(gui::WeakEntity<Sevo> main, MenuAction action) {
    return after_click(std::move(main), std::move(action));
}

void meet_now(Sevo& s, std::int64_t space) {
    s.queue(net::Request::StartCall{space, "video"});
}

// The proposed meeting begins at the half hour that next_half_hour picks for now and lasts 1800
// seconds: a start of 36000 gives an end of 37800.
void plan_meeting(Sevo& s, std::int64_t space, std::int64_t now) {
    const std::int64_t start = home::next_half_hour(now);
    meeting::open_meeting_editor(s, space, {}, start, start + 1800, s.app());
}

void call_again(Sevo& s, std::int64_t space, const std::string& kind) {
    s.queue(net::Request::StartCall{space, kind});
}

void chat_of_call(Sevo& s, std::int64_t space, std::int64_t thread) {
    home::show_space(s, space);
    s.load_thread(thread);
}

// Only the value 1 in picture leads to the conversation's files inside the app; every other value
// queues an OpenFile request.
void open_file(Sevo& s, const FileRef& file) {
    if (file.picture == 1)
        s.conversation_files(file.id);
    else
        s.queue(net::Request::OpenFile{file.id, file.name});
}

void save_file(Sevo& s, const FileRef& file) {
    s.queue(net::Request::DownloadFile{file.id, file.name});
}

void copy_file_link(Sevo& s, std::int64_t file) {
    s.queue_saying(net::Request::CopyFileLink{file}, "Dělám odkaz…");
}

// The request names the message alone, not whether to pin or unpin, so message_menu runs this same
// operation under both of its pin labels.
void toggle_pin(Sevo& s, std::int64_t message) {
    s.queue(net::Request::PinMessage{message});
}


// The pane decides where an edit is typed: outside a space in the conversation's composer, in a
// direct space in the thread's, in any other space in the space chat's.
ComposerSlot edit_slot(const Sevo& s) {
    if (s.nav.pane.kind != PaneKind::Space)
        return ComposerSlot::Conversation;
    return s.is_direct_space(s.nav.pane.id) ? ComposerSlot::Thread : ComposerSlot::SpaceChat;
}

void edit_message(Sevo& s, std::int64_t message, gui::Window& window) {
    s.nav.overlay.reset();
    const ComposerSlot slot = edit_slot(s);
    if (slot == ComposerSlot::Thread)
        s.conversation_view.reply_target.reset();
    // An edit under way in another slot is left while editing_slot still names that slot, so this
    // must come before the two assignments below. A second edit in the same slot skips this and
    // simply replaces the text.
    if (s.nav.editing_slot != ComposerSlot::None && s.nav.editing_slot != slot)
        s.leave_editing(s.app());
    if (slot == ComposerSlot::SpaceChat)
        s.nav.place = s.message_thread(message);
    s.nav.editing_message = message;
    s.nav.editing_slot = slot;
    const net::Msg* m = s.find_message(message);
    // Through the composer's own setter, which also notes the text as one the
    // program put in: the change event the load sends is then not taken for
    // the user's typing (no typing notice, no draft of the message's body).
    s.set_composer_text(slot, m ? m->body : std::string(), s.app());
    window.focus(s.composer_focus(slot, s.app()));
}

void delete_message(Sevo& s, std::int64_t message) {
    s.queue(net::Request::DeleteMessage{message});
}

void edit_in_browser(Sevo& s, const net::DrivePlace& place, const std::string& item) {
    s.queue(net::Request::EditItem{place, item});
}

void toggle_versions(Sevo& s, const net::DrivePlace& place, const std::string& item) {
    // The second click on the same item closes its versions and asks the server nothing; a click
    // on another item goes on to load that one.
    if (s.loaded.open_versions && s.loaded.open_versions->item == item) {
        s.loaded.open_versions.clear();
        return;
    }
    // The claim is taken before the request is queued, then tied to what queue returns, so the
    // answer awaited belongs to this opening and not to an earlier one.
    const auto asked = s.loaded.open_versions.claim();
    s.loaded.open_versions.tie(s.queue(net::Request::LoadVersions{place, item}), asked);
}

void item_conversation(Sevo& s, const net::DrivePlace& place, const std::string& item) {
    s.queue(net::Request::OpenItemConversation{place, item});
}

void hold_item(Sevo& s, const net::DrivePlace& place, const net::DriveItem& item,
               gui::Window& window) {
    // The field is shared by all items, so it is emptied first; a reason typed for one item would
    // otherwise show up in the next item's overlay.
    s.clear_field(FieldId::HoldReason, window.app());
    s.nav.overlay = Overlay{OverlayKind::Hold, DriveSubject{place, item.id, item.name, false}};
    window.focus(s.field(FieldId::HoldReason).read(window.app()).focus);
}

namespace {

// True when the body is all there is to edit. A message with a card fails, and so does one whose
// body trims to nothing, such as one that holds just spaces.
bool plain_text(const net::Msg& m) {
    return !(m.call() || m.meeting() || m.game() || m.poll() || m.screen()) &&
           !core_clients::trim_space(m.body).empty();
}

kit::MenuItem entry(views::Icon icon, std::string label, std::uint32_t colour, kit::Handler h) {
    // The label is read here before it is moved into the item below; in the other order menu_item
    // would be given a moved-from string.
    kit::MenuItem item = menu_item(icon_mark(icon, colour), label, colour, std::nullopt, true);
    item.label = std::move(label);
    item.handler = std::move(h);
    return item;
}

} // namespace

// Appends the items that fit the message's state. A deleted message gets the link alone; someone
// else's, or one that is not found, gets pin and link; an own message adds delete, and edit too
// when plain_text holds. If the main entity is gone, the menu comes back untouched.
kit::PopupMenu& message_menu(const MessageRef& ref, std::int64_t message, kit::PopupMenu& menu,
                             gui::App& app) {
    const auto main = ref.main.upgrade();
    if (!main)
        return menu;
    const Sevo& s = main->read(app);
    const net::Msg* m = s.find_message(message);
    const bool deleted = m && m->deleted;
    const bool pinned = m && m->pinned_by();
    const std::int64_t me = s.loaded.me ? s.loaded.me->id : 0;
    const bool own = m && m->author.id == me;
    menu.width(210);
    // The handlers capture the message's id and not m, since m points into state that may have
    // changed by the time an item is clicked.
    auto act = [&](MenuAction a) { return deferred(ref.main, std::move(a)); };
    if (!deleted)
        menu.items.push_back(
            entry(views::Icon::Pin, pinned ? "Odepnout" : "Připnout ve vlákně", 0x1D1C1D,
                  act([message](Sevo& sv, gui::Window&, auto&) { toggle_pin(sv, message); })));
    // Not through `act`: a message no longer loaded redraws nothing.
    menu.items.push_back(entry(views::Icon::Link, "Odkaz na zprávu", 0x1D1C1D,
                               [main = ref.main, message](gui::Window&, gui::App& a) {
                                   a.defer([main, message](gui::App& later) {
                                       (void)main.update(later, [&](Sevo& sv, gui::Context<Sevo>& cx) {
                                           sv.copy_message_link(message, cx);
                                       });
                                   });
                               }));
    // own is true only when m is set and is tested first, so plain_text never receives a null m.
    if (!deleted && own && plain_text(*m))
        menu.items.push_back(entry(
            views::Icon::Pencil, "Upravit", 0x1D1C1D,
            act([message](Sevo& sv, gui::Window& w, auto&) { edit_message(sv, message, w); })));
    if (!deleted && own)
        menu.items.push_back(
            entry(views::Icon::Trash, "Smazat", 0xA44B35,
                  act([message](Sevo& sv, gui::Window&, auto&) { delete_message(sv, message); })));
    return menu;
}

} // namespace sevo_app::ui::chat

namespace sevo_app::ui {

// When the message's thread is not known, nothing happens at all: the clipboard keeps its content
// and no notice appears. For message 42 in thread 7 the copied text ends in "7/message/42".
void Sevo::copy_message_link(std::int64_t message, gui::Context<Sevo>& cx) {
    const auto thread = message_thread(message);
    if (!thread)
        return;
    cx.app.write_to_clipboard(
        {"sevo://thread/" + std::to_string(*thread) + "/message/" + std::to_string(message),
         {},
         {},
         {}});
    loaded.notice.show("Odkaz zkopírován");
    // The link item does not go through deferred, so the redraw that brings up the notice is asked
    // for here.
    cx.notify();
}

} // namespace sevo_app::ui
