// The stand-ins for views that come later, and the small message elements.
#include "seams.hpp"

#include "sevo_app/ui/meeting/planning.hpp"
#include "core_clients/percent.hpp"
#include "core_telemetry/log.hpp"
#include "sevo_app/ui/shared/style.hpp"

#include <gui/text_element.hpp>

#include <array>
#include <utility>

namespace sevo_app::ui::chat::seams {

using style::c;
using style::s;

gui::AnyElement render_rsvp(std::int64_t meeting, const std::string& answer,
                             const std::string& prefix, gui::Context<Sevo>& cx) {
    // The view goes along as a weak handle, so the buttons do not keep it alive.
    return meeting::render_rsvp(meeting, answer, prefix, nullptr, cx.weak_entity());
}

void open_call_link(Sevo&, const std::string& url, gui::App& app) {
    // The checked opener refuses every scheme but http, https, mailto and the app's own.
    app.open_url(url);
}

void mail_to(gui::App& app, std::string_view address) {
    app.open_url("mailto:" + core_clients::percent_encode(address));
}

// A click makes no link itself: it queues the request and shows a notice at once, so the user sees
// that something is under way. The handler holds the file's number and a weak handle, and does
// nothing once the main entity is gone.
gui::AnyElement file_link_button(std::int64_t file, const gui::WeakEntity<Sevo>& main) {
    // The file's number is part of the id, so the buttons of several files drawn together stay
    // apart.
    kit::Button b{gui::ElementId("link", file)};
    b.ghost()
        .size(kit::ButtonSize::XSmall)
        .icon(std::string(views::icon_name(views::Icon::Link)))
        .tooltip("Odkaz ven z týmu")
        .on_click([main, file](gui::Window&, gui::App& app) {
            (void)main.update(app, [file](Sevo& s, gui::Context<Sevo>& cx) {
                s.queue(net::Request::CopyFileLink{file});
                s.loaded.notice = "Dělám odkaz…";
                // Draws again, as the notice would otherwise wait for some other change to be
                // seen.
                cx.notify();
            });
        });
    return b;
}

} // namespace sevo_app::ui::chat::seams
