// The password grant against a real Secret Service (the tests run inside a
// private keyring session).
#include "core_mail/credentials.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core_base/credentials.hpp"

namespace {

using namespace core_mail;

// This is a view, not a copy, so it is valid only as long as the string. A temporary made from a
// literal lives until the end of the full statement, which is enough for the put() calls below.
std::span<const std::uint8_t> bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(PasswordGrant, ReadsTheStoredPassword) {
    // The first value is the key and the last the service under which the secret is stored.
    account::PasswordCredentials c{"jana@example.org", "imap", {}, "sevo-durad-test"};
    c.settings.address = "jana@example.org";
    ASSERT_TRUE(core_base::credentials::put(c.service, c.key, bytes("heslíčko")).ok());
    auto grant = c.grant();
    // The callable must hold its own copy of the key: it runs after this change, yet has to find
    // the entry stored under the old key and report that key. The cleanup spells the key out
    // because c no longer has it.
    c.key = "changed after the grant was made";
    auto got = grant();
    ASSERT_TRUE(got.ok()) << got.error().text();
    // The non-ASCII characters must come back byte for byte.
    EXPECT_EQ(got->password, "heslíčko");
    EXPECT_EQ(got->key, "jana@example.org");
    EXPECT_EQ(got->settings.address, "jana@example.org");
    (void)core_base::credentials::remove("sevo-durad-test", "jana@example.org");
}

// Two different causes share one message: no entry at all, and an entry that is not text. The
// first expectation needs an empty slot, so the entry is removed at the end.
TEST(PasswordGrant, NoUsablePasswordIsTold) {
    account::PasswordCredentials c{"petr@example.org", "", {}, "sevo-durad-test"};
    EXPECT_EQ(c.grant()().error().text(), "no password is kept");
    // The bytes FF and FE never occur in UTF-8, so this entry exists but cannot be read as a
    // password.
    ASSERT_TRUE(core_base::credentials::put(c.service, c.key, bytes("\xff\xfe")).ok());
    EXPECT_EQ(c.grant()().error().text(), "no password is kept");
    (void)core_base::credentials::remove(c.service, c.key);
}

} // namespace
