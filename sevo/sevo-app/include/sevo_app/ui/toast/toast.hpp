#pragma once
// Notices about a conversation or a meeting: a desktop notification while
// the session bus has a notification service, else a small toast window of
// the app's own at the bottom right of the primary display. Also what shapes
// a notice: whether its conversation is in view, its title and the preview
// of a message body.
#include "sevo_app/ui/state/sevo.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// Raises the notice, or drops it while a call runs and the user wants no
// notices in calls. Without the preview setting the body is a fixed text.
void notify_user(Sevo& s, ToastNote note);

// Whether the conversation of `thread` is in front of the user: the window
// is active and shows that thread, or the space whose chat (or one of whose
// chat messages' reply threads) it is.
bool is_in_view(const Sevo& s, std::int64_t thread);
// "{space}, {thread title}" from the inbox row (a direct chat's name alone),
// else the name of the space whose chat it is; empty when unknown.
std::string conversation_title(const Sevo& s, std::int64_t thread);
// The first line of text of a markup body, without its marks, cut to 140
// characters with "…".
std::string preview_text(std::string_view body);

// Where toast number `n` (0 the lowest) opens on a display: 364 x 132, 16
// in from the right, stacked upwards 142 apart.
gui::Bounds toast_bounds(const gui::Bounds& display, std::size_t n);
// The lowest place (0 the bottom) that none of the open toasts, given by
// their places, stands in.
std::size_t free_toast_place(const std::vector<std::size_t>& taken);

// The root view of a toast window.
class Toast {
public:
    std::size_t place = 0; // of toast_bounds
    std::uint8_t kind = 0;
    std::int64_t id = 0;
    std::string name;
    std::string subtitle;
    std::string body;
    gui::WeakEntity<Sevo> main;
    std::optional<gui::Entity<input::Field>> reply;
    std::optional<gui::Subscription> reply_changes;
    bool urgent = false;
    // The reply field was touched: the toast stays past its display time.
    bool engaged = false;
    // The reply went out: the toast goes at the next look, whatever else.
    bool replied = false;

    // Whether the toast stays open at its timer's look. Not once the main
    // window has gone: its reply could go nowhere, and a toast left alone
    // would keep the program running without a window to quit from.
    bool stays() const { return engaged && !replied && main.upgrade().has_value(); }
    gui::AnyElement render(gui::Window& window, gui::Context<Toast>& cx);
    // Any event of the reply field.
    void mark_engaged(gui::Context<Toast>& cx);
    // The reply field's trimmed text to the thread; nothing for a blank
    // text, which keeps the toast, or for a meeting's toast.
    void send(gui::Context<Toast>& cx);
};

} // namespace sevo_app::ui::toast
