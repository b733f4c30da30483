#include "sevo_app/ui/toast/toast.hpp"

#include "sevo_app/macos/notices.hpp"

namespace sevo_app::ui::toast {

void notify_user(Sevo& s, ToastNote note) {
    auto* centre = macos::notification_center();
    if (!centre)
        return;
    bool sound = false;
    if (s.loaded.me) {
        if (!s.loaded.me->settings.preview)
            note.body = note.kind == 0 ? "Nová zpráva" : "Nová pozvánka";
        sound = s.loaded.me->settings.sound;
    }
    macos::fill_notice_response_slot(s.session.notice_replies_tx);
    const std::string thread = macos::notice_thread(note.kind == 1, note.id);
    // The desktop service shows a title and a body; the subtitle has no place.
    centre->post({macos::next_notice_request(thread), thread, std::move(note.title), std::move(note.body),
                  note.reply ? "reply" : "", sound});
}

void notify_message(Sevo& s, const net::live::Message& m) {
    if (m.notify == net::NotifyMode::Nothing || (s.loaded.me && m.author.id == s.loaded.me->id))
        return;
    if (s.window_sync.window_active && s.nav.thread && s.nav.thread->id == m.thread)
        return;
    notify_user(s, {0, m.thread, m.author.name, "", m.body, false, true});
}

} // namespace sevo_app::ui::toast
