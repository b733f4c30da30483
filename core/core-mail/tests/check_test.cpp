// The account test (`check`) of new settings against Dovecot, aiosmtpd and the
// JMAP server of the tests.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>

#include "core_mail/check.hpp"
#include "mail_peers.hpp"
#include "test_mail/jmap.hpp"

namespace {

using namespace core_mail;

// The address and the IMAP login come from one name, while the SMTP login is passed apart, so a
// case can let the two servers see different users. The password is not part of the settings; each
// test hands it to check(). The default port is evaluated at every call that omits it, which asks
// dovecot() for its port then.
account::Endpoint checked_account(const std::string& user, std::string smtp_user,
                               std::uint16_t imap_port = mail_peers::dovecot().tls_port()) {
    account::Settings s;
    s.address = user + "@example.org";
    s.imap = {"localhost", imap_port, account::Security::Tls, user};
    s.smtp = {"localhost", mail_peers::smtpd().tls_port(), account::Security::Tls, std::move(smtp_user)};
    return account::Endpoint::imap(std::move(s));
}

// A server that is not running ends the test here with its own reason; otherwise it would show up
// below as a misleading sign-in or transport error.
TEST(AccountCheck, ImapThenSmtpEachSignedIn) {
    ASSERT_TRUE(mail_peers::dovecot().running()) << mail_peers::dovecot().why();
    ASSERT_TRUE(mail_peers::smtpd().running()) << mail_peers::smtpd().why();
    // The second argument has no say for an IMAP endpoint: the logins come from the settings, so
    // any text there must still pass.
    auto passed = mail::check(checked_account("jana", "jana"), "ignored", "heslo");
    EXPECT_TRUE(passed.ok()) << passed.error().text();

    // The IMAP server lets "petr" in; the SMTP server refuses him.
    EXPECT_EQ(mail::check(checked_account("petr", "petr"), "", "heslo").error(), Error::sign_in_refused());
    // A wrong password gives the same error as the SMTP refusal above, so the error does not tell
    // which server refused.
    EXPECT_EQ(mail::check(checked_account("jana", "jana"), "", "spatne").error(), Error::sign_in_refused());

    // No IMAP server there: a transport failure.
    std::uint16_t closed;
    ::close(mail_peers::loopback_listener(closed, 1));
    // The port number was taken by a listener that is already closed, so nothing answers on it.
    auto gone = mail::check(checked_account("jana", "jana", closed), "", "heslo");
    ASSERT_FALSE(gone.ok());
    // Only the kind is compared, since the text of a transport failure may vary; it is printed if
    // the kind is wrong.
    EXPECT_EQ(gone.error().kind, Error::Kind::Unreachable) << gone.error().text();
}

// With JMAP the user name does travel as the second argument of check(), because the endpoint
// holds none of the account settings used above.
TEST(AccountCheck, JmapWantsASessionWithAMailAccount) {
    test_mail::JmapServer server(mail_peers::ca());
    auto endpoint = account::Endpoint::jmap(server.endpoint());
    auto passed = mail::check(endpoint, test_mail::JmapServer::kUser, test_mail::JmapServer::kPassword);
    EXPECT_TRUE(passed.ok()) << passed.error().text();
    EXPECT_EQ(mail::check(endpoint, test_mail::JmapServer::kUser, "spatne").error(), Error::sign_in_refused());
}

} // namespace
