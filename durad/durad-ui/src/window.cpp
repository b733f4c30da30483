#include "durad_ui/window.hpp"

#include "core_mail/actions.hpp"
#include "core_telemetry/log.hpp"

namespace durad_ui::window::detail {

void after(const core_mail::session::Session& session, const std::string* failure) {
    // A session that has ended refuses the command; nothing is to be done.
    (void)session.send(core_mail::session::Command::Synchronise);
    if (failure)
        SEVO_WARN("durad_ui::window", "a mail action failed: " + *failure);
}

} // namespace durad_ui::window::detail

namespace durad_ui::window {

runtime::Join<void> move_task(runtime::Runtime& rt, core_mail::mail::Backend backend, std::vector<std::string> ids,
                              std::string from, std::string to) {
    return rt.spawn([backend = std::move(backend), ids = std::move(ids), from = std::move(from), to = std::move(to)] {
        return core_mail::mail::move_messages(backend, ids, from, to);
    });
}

} // namespace durad_ui::window
