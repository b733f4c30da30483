// The popover of a calendar item (the right-click menu of a month chip or a
// grid block): open, join, copy the link, chat, the answers; and the steps
// its entries run.
#include "sevo_app/ui/meeting/planning.hpp"

#include "sevo_app/ui/shared/menu_check.hpp"
#include "sevo_app/ui/shared/menu_item.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/views/copy_entry.hpp"

#include <gui/window.hpp>

namespace sevo_app::ui::meeting {

// Builds the popover of a calendar item and runs the steps behind its entries. meeting_menu looks
// the item up by its key, copies it and appends entries whose handlers carry what they need, since
// they run later than the build. A click goes through the weak handle to the app state, where a
// step sets the selected item, queues a request or passes the answer on. An item that is not an
// occurrence gets the open entry and nothing more.
void select_item(Sevo& s, std::int64_t id) {
    s.planning.calendar_pick = id;
}

void join_meeting(Sevo& s, std::int64_t meeting) {
    s.queue(net::Request::JoinMeeting{meeting});
}

// Without a thread the call returns before it touches the draft or the scroll mark. With one, the
// draft is saved ahead of the queued load, while the state still belongs to the thread being left.
void open_meeting_chat(Sevo& s, std::optional<std::int64_t> thread, gui::App& app) {
    if (!thread)
        return;
    s.save_draft(app);
    s.nav.scroll_mark.reset();
    s.queue(net::Request::LoadThread{*thread});
}

void answer_from_popover(Sevo& s, const net::Occurrence& o, const std::string& answer,
                         std::int64_t item, gui::App& app) {
    // A repeating meeting asks in the side panel whether the answer is for
    // this event or the series.
    if (repeats(o)) {
        // Nothing is sent here: selecting the item opens the panel, and the answer picked in the
        // menu is dropped until it is given again there.
        select_item(s, item);
        return;
    }
    act_on_meeting(s, o, Action{Action::Answer, answer}, true, app);
}

namespace {

constexpr std::uint32_t kText = 0x1D1C1D, kMuted = 0x616061;

// A disabled entry is drawn in the muted colour and gets no handler, so its step is ignored and
// may be empty, as the missing link's entry passes it.
kit::MenuItem popover_entry(views::Icon icon, const char* label, bool enabled,
                            gui::WeakEntity<Sevo> main, MenuStep step) {
    kit::MenuItem item = menu_item(icon_mark(icon, enabled ? kText : kMuted), label,
                                   enabled ? kText : kMuted, std::nullopt, enabled);
    // The kit's own label names the entry for keyboard search.
    item.label = label;
    item.disabled = !enabled;
    if (enabled)
        item.handler = after_click(std::move(main), std::move(step));
    return item;
}

} // namespace

kit::PopupMenu& meeting_menu(std::int64_t key, gui::WeakEntity<Sevo> main, kit::PopupMenu& menu,
                             gui::App& app) {
    menu.min_width(210);
    // Added before the lookup below, so that an item with no occurrence behind it can still be
    // opened; it needs the key alone.
    menu.items.push_back(popover_entry(views::Icon::Calendar, "Otevřít", true, main,
                                       [key](Sevo& s, gui::Window&, gui::Context<Sevo>&) {
                                           select_item(s, key);
                                       }));
    auto held = main.upgrade();
    if (!held)
        return menu;
    const net::Occurrence* found = occurrence_of(held->read(app), key);
    if (!found)
        return menu;
    // A copy, because the answer handlers capture the occurrence and run after this function has
    // returned, when the pointer into the state may no longer hold.
    const net::Occurrence o = *found;
    // Joining needs all three: not cancelled, online and with a thread. A cancelled online meeting
    // therefore shows the entry greyed out, while its chat below stays open to a click.
    const bool joinable = !o.cancelled && o.online && o.thread;
    menu.items.push_back(popover_entry(views::Icon::Video, "Připojit se", joinable, main,
                                       [m = o.meeting](Sevo& s, gui::Window&, gui::Context<Sevo>&) {
                                           join_meeting(s, m);
                                       }));
    if (o.link) {
        menu.items.push_back(views::copy_entry(main, views::Icon::Link, "Kopírovat odkaz", *o.link,
                                               "Odkaz je ve schránce."));
        // Set by hand for the same keyboard search that popover_entry serves, as this entry is not
        // built there.
        menu.items.back().label = "Kopírovat odkaz";
    } else
        menu.items.push_back(popover_entry(views::Icon::Link, "Kopírovat odkaz", false, main, {}));
    menu.items.push_back(popover_entry(views::Icon::Chat, "Chat", o.thread.has_value(), main,
                                       [t = o.thread](Sevo& s, gui::Window&, gui::Context<Sevo>& cx) {
                                           open_meeting_chat(s, t, cx.app);
                                       }));
    // One's own meeting and a cancelled one take no answer, so the menu ends at the chat.
    if (o.cancelled || o.mine)
        return menu;
    if (menu.items.back().kind != kit::MenuItem::Kind::Separator)
        menu.separator();
    // The first of each pair is shown; the second is compared with the stored answer and sent.
    // With a stored "tentative" the middle entry is checked, and with a value outside the three
    // none is.
    const std::pair<const char*, const char*> answers[] = {
        {"Přijmout", "accepted"}, {"Nezávazně", "tentative"}, {"Odmítnout", "declined"}};
    for (const auto& [label, answer] : answers) {
        kit::MenuItem item = check_entry(
            label, o.answer == answer, main,
            [o, answer = std::string(answer), key](Sevo& s, gui::Window&, gui::Context<Sevo>& cx) {
                answer_from_popover(s, o, answer, key, cx.app);
            });
        menu.items.push_back(std::move(item));
    }
    return menu;
}

} // namespace sevo_app::ui::meeting
