// The desktop notification that someone waits for the user.
#include "sevo_app/macos/notices.hpp"
#include "sevo_app/ui/state/sevo.hpp"

#include <gui/app.hpp>
#include <gui/window.hpp>

namespace sevo_app::ui {

bool Sevo::notify_waiting_guest(gui::App& app) {
    if (!window_sync.window_id)
        return false;
    bool posted = false;
    // A window that has gone answers "window not found", which says nothing
    // to anyone here.
    (void)app.update_window(*window_sync.window_id, [&posted](gui::Window& window, gui::App&) {
        if (window.is_active())
            return;
        // The desktop's notification service, the one every notice of the
        // app goes through, stands in for the system's own notice tool.
        auto* centre = macos::notification_center();
        if (!centre)
            return;
        // Each call its own notice; an answer to it names no thread or
        // meeting and goes nowhere.
        const std::string thread = "waiting";
        centre->post({macos::next_notice_request(thread), thread, "sevo", "Někdo na vás čeká.", {},
                      false});
        posted = true;
    });
    return posted;
}

} // namespace sevo_app::ui
