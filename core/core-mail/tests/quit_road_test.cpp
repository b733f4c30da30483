// Starts of an account whose outbox holds a message its server answers 451,
// each ended as the program ends while the account's listener idles, against
// Dovecot and aiosmtpd on loopback: every one ends, and no thread lets a
// failure out on the way. The end closes the listener's socket and the
// session's end wakes the listener's read at nearly the same moment, so a
// run of many starts meets each order of the two (a stress run sets
// SEVO_QUIT_STARTS, a hundred or more; the suite runs a few).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "cache/cache_rows.hpp"
#include "core_base/thread.hpp"
#include "core_mail/cache.hpp"
#include "core_mail/imap_testing.hpp"
#include "core_mail/outbox.hpp"
#include "core_mail/session.hpp"
#include "mail_peers.hpp"
#include "test_peer/deadline.hpp"
#include "test_peer/support.hpp"

namespace {

using namespace core_mail;
using namespace std::chrono_literals;

struct Granting final : account::Credentials {
    account::Settings settings;
    core_base::Result<account::Grant, account::Denied> grant() const override {
        return account::Grant{account::Endpoint::imap(settings),
                              jmap::Auth::basic(settings.imap.user, test_mail::Dovecot::kPassword), std::nullopt};
    }
};

int starts() {
    const char* asked = std::getenv("SEVO_QUIT_STARTS");
    const int n = asked ? std::atoi(asked) : 0;
    return n > 0 ? n : 3;
}

TEST(QuitRoad, StartsWithAQueuedMessageAgainstA451ServerEndQuietly) {
    auto& dovecot = mail_peers::dovecot();
    auto& smtpd = mail_peers::smtpd();
    ASSERT_TRUE(dovecot.running()) << dovecot.why();
    ASSERT_TRUE(smtpd.running()) << smtpd.why();
    std::atomic<int> let_out{0};
    core_base::thread::set_uncaught_report([&](std::string_view, std::string_view) { ++let_out; });
    auto provider = std::make_shared<Granting>();
    provider->settings.address = "olga@example.org";
    provider->settings.name = "Olga";
    provider->settings.imap = {"localhost", dovecot.tls_port(), account::Security::Tls, "olga"};
    provider->settings.smtp = {"127.0.0.1", smtpd.plain_port(), account::Security::Plain, "jana"};
    const int n = starts();
    for (int start = 0; start < n; ++start) {
        SCOPED_TRACE("start " + std::to_string(start + 1));
        test_peer::TempDir dir;
        auto cache = cache::open(dir.path());
        ASSERT_TRUE(cache.ok()) << cache.error().text();
        mail::Draft d;
        d.to = {{"busy@example.org", std::nullopt}};
        d.subject = "Čeká";
        d.text = "text";
        ASSERT_TRUE(outbox::queue(*cache, "a1", outbox::Pending::make(d, {}, {})).ok());
        std::thread stopper;
        struct Joined {
            std::thread& t;
            ~Joined() {
                if (t.joinable())
                    t.join();
            }
        } joined{stopper};
        {
            auto [s, events] = session::Session::start("a1", "Účet", *cache, provider);
            // Connected, the outbox met its 451, and the listener idles.
            bool connected = false, passed = false;
            while (!passed && test_peer::time_left() > 0s)
                if (auto e = events.next_for(50ms)) {
                    connected = connected || std::holds_alternative<session::event::Connected>(*e);
                    passed = connected && std::holds_alternative<session::event::Outbox>(*e);
                }
            ASSERT_TRUE(passed) << "the outbox pass did not run";
            while (imap::testing::idle_reads() == 0 && test_peer::time_left() > 0s)
                std::this_thread::sleep_for(5ms);
            ASSERT_GT(imap::testing::idle_reads(), 0u) << "the listener does not idle";
            // The views go, and the end of the program comes while they go:
            // at once, or as late as the session's end takes to reach the
            // listener, a little later at each start.
            stopper = std::thread([start] {
                std::this_thread::sleep_for(std::chrono::milliseconds(start % 25 * 10));
                session::stop_all();
            });
        }
        if (stopper.joinable())
            stopper.join();
        EXPECT_TRUE(session::settle(10s)) << "the account did not end";
        imap::testing::resume_connections();
    }
    core_base::thread::set_uncaught_report({});
    EXPECT_EQ(let_out.load(), 0) << "a thread let a failure out";
}

} // namespace
