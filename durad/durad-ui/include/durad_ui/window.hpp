#pragma once
// What the mail window does after each of its mail actions: once the action
// has ended, the account is asked to synchronise (whether the action went
// or not), and a failure is logged.
#include <string>
#include <vector>

#include "core_mail/backend.hpp"
#include "core_mail/session.hpp"
#include "durad_ui/runtime.hpp"

namespace durad_ui::window {

namespace detail {
void after(const core_mail::session::Session& session, const std::string* failure);
}

// The after-action task of an action's join handle over the account
// session's command sender; detached, it runs to its end.
template <class T> void refresh(gui::App& app, const runtime::Join<T>& action, core_mail::session::Session session) {
    runtime::run<T>(app, action, [session = std::move(session)](runtime::Outcome<T> outcome, gui::App&) {
        detail::after(session, outcome ? nullptr : &outcome.error());
    }).detach();
}

// Moves the messages from the mailbox they are in to the target (archiving,
// filing, deleting to Trash) through the account's connection.
runtime::Join<void> move_task(runtime::Runtime& rt, core_mail::mail::Backend backend, std::vector<std::string> ids,
                              std::string from, std::string to);

} // namespace durad_ui::window
