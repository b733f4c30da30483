#pragma once
// Opening the saved mail accounts, and the texts of the team-server
// sign-in's failures that the mail sign-in dialog shows.
#include <string>

#include "core_clients/native.hpp"
#include "core_mail/account.hpp"
#include "core_mail/cache.hpp"
#include "durad_ui/account.hpp"
#include "gui/app.hpp"

namespace durad_ui::accounts {

// A running account entity for the saved record: its session starts at
// once, reading the account's secret from the credential store's `service`
// when it needs it. A team-server account also gets the team server's
// people directory. Never fails: a missing password or an unusable server
// shows later as the account's trouble.
gui::Entity<account::Account> open(const core_mail::account::Saved& saved, const std::string& service,
                                   core_mail::cache::Cache cache, gui::App& app);

// The text shown for a failed team-server sign-in; empty when the user
// cancelled it.
std::string words(const core_clients::native::Error& failure);

} // namespace durad_ui::accounts
