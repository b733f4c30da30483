#pragma once
// Notices about a conversation or a meeting, raised as desktop
// notifications. This is the notification road only; the in-app toast
// windows, the titles and previews come with the activity views.
#include "sevo_app/ui/state/sevo.hpp"

#include <cstdint>
#include <string>

namespace sevo_app::ui::toast {

struct ToastNote {
    std::uint8_t kind = 0; // 0 a thread, 1 a meeting
    std::int64_t id = 0;
    std::string title;
    std::string subtitle;
    std::string body;
    bool urgent = false;
    bool reply = false; // the user may answer with a text from the notice
};

// Posts the notice when there is a notification service, after handing the
// entity's answer channel to the notifications' slot; without a service the
// notice is dropped.
void notify_user(Sevo& s, ToastNote note); // replaced at merge

// A message that arrived over the realtime socket, as a notice: not for the
// user's own messages, those the server marks as needing none, or the open
// thread of the active window.
void notify_message(Sevo& s, const net::live::Message& m); // replaced at merge

} // namespace sevo_app::ui::toast
