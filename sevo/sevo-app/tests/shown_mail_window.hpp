#pragma once
// The mail window of a signed-in session's main window, as the mail tests
// read it; none before the mail place was first shown.
#include "main_window_harness.hpp"

#include "../src/durad/durad.hpp"
#include "durad_ui/window.hpp"

namespace mail_helpers {

inline const durad_ui::window::MailWindow* shown_mail_window(main_window_harness::SignedIn& h) {
    if (!h.s().mail)
        return nullptr;
    return &h.s().mail->read(h.t.app()).window.read(h.t.app());
}

} // namespace mail_helpers
