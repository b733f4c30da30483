#pragma once
// Jana's IMAP account at the test Dovecot and aiosmtpd as the mail sign-in
// keeps it: its record in the accounts file of the team server's user, the
// team mailbox hidden (its password goes to the keyring separately, by
// `keep_password`).
#include "../src/durad/durad.hpp"
#include "core_base/credentials.hpp"
#include "core_mail/account.hpp"
#include "test_mail/dovecot.hpp"
#include "test_mail/smtpd.hpp"
#include "test_team/team_server.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace seeded_mail_account {

inline core_mail::account::Saved jana(const test_mail::Dovecot& imap, const test_mail::Smtpd& smtp) {
    namespace account = core_mail::account;
    account::Settings s;
    s.address = "jana@example.org";
    s.name = "Jana";
    s.imap = {"localhost", imap.tls_port(), account::Security::Tls, "jana"};
    s.smtp = {"localhost", smtp.starttls_port(), account::Security::StartTls, "jana"};
    auto endpoint = account::Endpoint::imap(s);
    return {account::mailbox_key("jana@example.org", endpoint), "", "jana@example.org",
            account::Mailbox{endpoint, "jana"}};
}

// Jana's password ("heslo") in the keyring, under her saved account's key.
inline bool keep_password(const core_mail::account::Saved& saved) {
    const std::string secret = "heslo";
    return core_base::credentials::put(
               std::string(sevo_app::durad::kService), saved.server,
               std::span(reinterpret_cast<const std::uint8_t*>(secret.data()), secret.size()))
        .ok();
}

inline void seed(const test_team::TeamServer& server, const core_mail::account::Saved& saved) {
    const std::filesystem::path file = sevo_app::durad::accounts_file(server.options().account.name);
    EXPECT_TRUE(core_mail::account::remember(file, saved).ok());
    EXPECT_TRUE(core_mail::account::hide(file, server.base_url(), "jana@example.test").ok());
}

} // namespace seeded_mail_account
