#include "durad_ui/window.hpp"

#include "core_telemetry/log.hpp"

namespace durad_ui::window::detail {

void after(const core_mail::session::Session& session, const std::string* failure) {
    // A session that has ended refuses the command; nothing is to be done.
    (void)session.send(core_mail::session::Command::Synchronise);
    if (failure)
        SEVO_WARN("durad_ui::window", "a mail action failed: " + *failure);
}

} // namespace durad_ui::window::detail
