// An account's session and its passes over a real cache file and the test
// JMAP server: the order of its events, its waits after a failure, the
// outbox pass that stops at a message that cannot go, the rules pass, the
// changes cycles with their fallbacks, and a server whose changes never end.
#include "core_mail/session.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "cache/cache_rows.hpp"
#include "core_mail/jmap_client.hpp"
#include "core_mail/outbox.hpp"
#include "core_mail/rules.hpp"
#include "mail_peers.hpp"
#include "test_peer/deadline.hpp"
#include "test_peer/warnings.hpp"
#include "test_mail/jmap.hpp"
#include "test_peer/support.hpp"
#include "test_peer/warnings.hpp"

namespace {

using namespace core_mail;
using namespace std::chrono_literals;
using test_mail::JmapServer;

// A provider that refuses, counting how often it was asked.
struct Refusing final : account::Credentials {
    mutable std::atomic<int> asked{0};
    core_base::Result<account::Grant, account::Denied> grant() const override {
        ++asked;
        return core_base::err(account::Denied{account::Denied::Kind::Expired, 0, {}});
    }
};

// A provider that throws: a failure no pass expects.
struct Throwing final : account::Credentials {
    core_base::Result<account::Grant, account::Denied> grant() const override {
        throw std::runtime_error("the keyring fell over");
    }
};

// The test server's own account, signed in with its password.
struct Basic final : account::Credentials {
    std::string endpoint;
    core_base::Result<account::Grant, account::Denied> grant() const override {
        return account::Grant{account::Endpoint::jmap(endpoint), jmap::Auth::basic("jana", "heslo"), std::nullopt};
    }
};

// Grants for a second, then refuses: the renewal is asked for when the
// grant runs out.
struct Brief final : account::Credentials {
    std::string endpoint;
    mutable std::atomic<int> asked{0};
    core_base::Result<account::Grant, account::Denied> grant() const override {
        if (++asked > 1)
            return core_base::err(account::Denied{account::Denied::Kind::NoMail, 0, {}});
        return account::Grant{account::Endpoint::jmap(endpoint), jmap::Auth::basic("jana", "heslo"),
                              std::chrono::seconds(1)};
    }
};

std::string kind(const session::Event& e) {
    if (auto* s = std::get_if<session::Status>(&e))
        return s->kind == session::Status::Kind::Connecting ? "Connecting"
               : s->kind == session::Status::Kind::Ready    ? "Ready"
                                                            : "Trouble " + s->trouble->text();
    if (auto* o = std::get_if<session::event::Outbox>(&e))
        return "Outbox " + std::to_string(o->count);
    if (std::holds_alternative<session::event::Connected>(e))
        return "Connected";
    if (std::holds_alternative<session::event::Synced>(e))
        return "Synced";
    return "Mailboxes";
}

std::vector<std::string> read(session::Events& events, std::size_t n, std::chrono::milliseconds limit = 20s) {
    std::vector<std::string> out;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (out.size() < n && std::chrono::steady_clock::now() < end)
        if (auto e = events.next_for(50ms))
            out.push_back(kind(*e));
    return out;
}

// Reads events until one of this kind comes; false at the time limit.
bool reaches(session::Events& events, const std::string& wanted) {
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < end)
        if (auto e = events.next_for(50ms); e && kind(*e) == wanted)
            return true;
    return false;
}

// The "*/changes" calls the server was asked, of one kind or of both.
std::size_t changes_asked(const JmapServer& server, std::string_view kind = {}) {
    const std::string call = kind.empty() ? std::string("/changes\",{") : "[\"" + std::string(kind) + "/changes\",{";
    std::size_t n = 0;
    for (const test_peer::Request& r : server.requests())
        for (std::size_t at = r.body.find(call); at != std::string::npos; at = r.body.find(call, at + 1))
            ++n;
    return n;
}

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Pings keep the event stream moving, as the server's own test of
        // the listener does.
        server_.ping_every(100ms);
        auto c = cache::open(dir_.path());
        ASSERT_TRUE(c.ok()) << c.error().text();
        cache_.emplace(std::move(*c));
    }
    mail::Backend backend() const {
        auto client = jmap::Client::session(jmap::Auth::basic("jana", "heslo"), server_.endpoint());
        EXPECT_TRUE(client.ok());
        return mail::Backend(*mail::Jmap::make(std::move(*client)));
    }
    // An account as its session leaves it once connected: with its row.
    session::Target account(const std::string& id = "a1") const {
        EXPECT_TRUE(cache::run(*cache_, cache::statements::kUpsertAccount, {id, "Účet", server_.endpoint(), "jana"}).ok());
        return {id, *cache_, core_base::Channel<session::Event>::unbounded()};
    }

    // An account with both states stored, as its first pass and the inbox
    // list's fetch leave it, and one message.
    mail::Backend synchronised() {
        auto b = backend();
        (void)account();
        server_.deliver({"inbox", "Novinka", "petr@example.test", "text", "2026-12-01T10:00:00Z"});
        EXPECT_TRUE(sync::sync(b, *cache_, "a1").ok());
        EXPECT_TRUE(sync::page(b, *cache_, "a1", server_.mailbox("inbox"), 0, 60).ok());
        return b;
    }

    JmapServer server_{mail_peers::ca()};
    test_peer::TempDir dir_;
    std::optional<cache::Cache> cache_;
};

TEST_F(SessionTest, ARefusedSignInWaitsAndEndsWithItsHandle) {
    auto provider = std::make_shared<Refusing>();
    auto [s, events] = session::Session::start("a1", "Účet", *cache_, provider);
    EXPECT_EQ(read(events, 3), (std::vector<std::string>{"Outbox 0", "Connecting", "Trouble the sign-in ran out"}));
    // Asking for the outbox count keeps the wait; synchronising ends it.
    ASSERT_TRUE(s.send(session::Command::SendOutbox));
    EXPECT_EQ(read(events, 1), (std::vector<std::string>{"Outbox 0"}));
    EXPECT_EQ(provider->asked, 1);
    ASSERT_TRUE(s.send(session::Command::Synchronise));
    EXPECT_EQ(read(events, 1), (std::vector<std::string>{"Trouble the sign-in ran out"}));
    EXPECT_EQ(provider->asked, 2);
    // Without a handle the task ends at its wait and lets its events go.
    auto channel = events.channel();
    { auto gone = std::move(s); }
    for (int i = 0; i < 100 && channel.use_count() > 2; ++i)
        std::this_thread::sleep_for(20ms);
    EXPECT_EQ(channel.use_count(), 2); // the receiver and this test
}

// A failure thrown inside one account's session ends that session only: the
// program and the other account go on, and the journal says why.
TEST_F(SessionTest, AFailureThrownEndsOnlyItsOwnSession) {
    (void)test_peer::take_warnings();
    auto [thrown, thrown_events] = session::Session::start("a1", "Účet", *cache_, std::make_shared<Throwing>());
    auto [other, other_events] = session::Session::start("a2", "Druhý", *cache_, std::make_shared<Refusing>());
    EXPECT_TRUE(reaches(other_events, "Trouble the sign-in ran out"));
    std::vector<test_peer::Warning> warnings;
    EXPECT_TRUE(test_peer::eventually([&] {
        for (auto& w : test_peer::take_warnings())
            warnings.push_back(std::move(w));
        return !warnings.empty();
    })) << "no warning of the session that ended";
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].target, "core_mail::session");
    EXPECT_EQ(warnings[0].message, "the session ended on a failure");
    EXPECT_EQ(warnings[0].fields.at(0).second, "the keyring fell over");
    // The ended session takes no more commands: none waits for it in vain.
    const session::Session& ended = thrown;
    EXPECT_TRUE(test_peer::eventually([&] { return !ended.send(session::Command::Synchronise); }));
    EXPECT_TRUE(other.send(session::Command::Synchronise));
}

TEST_F(SessionTest, ConnectsSynchronisesAndSendsItsQueue) {
    auto provider = std::make_shared<Basic>();
    provider->endpoint = server_.endpoint();
    auto [s, events] = session::Session::start("a1", "Účet", *cache_, provider);
    EXPECT_EQ(read(events, 4), (std::vector<std::string>{"Outbox 0", "Connecting", "Connected", "Ready"}));
    auto boxes = cache_->mailboxes("a1");
    ASSERT_TRUE(boxes.ok());
    EXPECT_EQ(boxes->size(), 5u);
    EXPECT_EQ(cache::texts(*cache_, "SELECT url || ' ' || username FROM accounts WHERE id = ?", {"a1"}).value(),
              std::vector<std::string>{server_.endpoint() + " jana"});

    // Mail delivered at the server reaches the cache by push, once the
    // listener's stream is open (what came before it, the next pass finds).
    ASSERT_TRUE(test_peer::eventually([&] { return server_.streams_opened() > 0; }))
        << "the push listener opened no stream";
    server_.deliver({"inbox", "Novinka", "petr@example.test", "text", "2026-12-01T10:00:00Z"});
    EXPECT_TRUE(reaches(events, "Synced"));

    // Three queued messages whose second cannot go: the first goes, the
    // pass stops there and says why.
    test_peer::TempDir files;
    auto ok = files.file("ok.txt", "text");
    std::vector<outbox::Pending> queued;
    for (int i = 0; i < 3; ++i) {
        mail::Draft d;
        d.to = {{"petr@example.test", std::nullopt}};
        d.subject = "zprava " + std::to_string(i);
        queued.push_back(outbox::Pending::make(d, {}, {}));
        queued.back().queued_at = "2026-12-0" + std::to_string(i + 1) + "T10:00:00+00:00";
        queued.back().files = {{i == 1 ? (files.path() / "gone.txt").string() : ok.string(), "f.txt", "text/plain", 4}};
        ASSERT_TRUE(outbox::queue(*cache_, "a1", queued.back()).ok());
    }
    (void)test_peer::take_warnings();
    ASSERT_TRUE(s.send(session::Command::SendOutbox));
    EXPECT_TRUE(reaches(events, "Outbox 2"));
    // A push notice still on its way may try the outbox too, before or
    // after the command: each pass that tries says why it stopped.
    std::vector<test_peer::Warning> warnings;
    EXPECT_TRUE(test_peer::eventually([&] {
        for (auto& w : test_peer::take_warnings())
            warnings.push_back(std::move(w));
        return !warnings.empty();
    })) << "no pass said why the outbox stopped";
    ASSERT_FALSE(warnings.empty());
    for (const auto& w : warnings) {
        EXPECT_EQ(w.message, "the outbox did not go");
        EXPECT_EQ(w.fields.at(0).second, "the file: No such file or directory");
    }
    EXPECT_EQ(server_.submissions().size(), 1u);
    auto left = cache_->outbox("a1");
    ASSERT_EQ(left->size(), 2u);
    EXPECT_EQ(left->front().id, queued[1].id);
}

TEST_F(SessionTest, ARefusedRenewalKeepsTheConnection) {
    auto provider = std::make_shared<Brief>();
    provider->endpoint = server_.endpoint();
    auto [s, events] = session::Session::start("a1", "Účet", *cache_, provider);
    EXPECT_EQ(read(events, 4), (std::vector<std::string>{"Outbox 0", "Connecting", "Connected", "Ready"}));
    EXPECT_TRUE(reaches(events, "Trouble the server has no mail set up"));
    EXPECT_EQ(provider->asked, 2);
    // Still connected: a command runs its pass.
    ASSERT_TRUE(s.send(session::Command::Synchronise));
    EXPECT_TRUE(reaches(events, "Synced"));
}

TEST_F(SessionTest, RulesActOnceOnUnexaminedInboxMessages) {
    auto b = backend();
    auto a = account();
    auto listed = sync::sync(b, *cache_, a.id);
    ASSERT_TRUE(listed.ok()) << listed.error().text();
    const std::string archive = server_.mailbox("archive"), inbox = server_.mailbox("inbox");
    // Without an email state the pass leaves messages to the list's fetch.
    ASSERT_TRUE(sync::page(b, *cache_, a.id, inbox, 0, 60).ok());
    rules::Rule rule{"r1", "Eva", true, {rules::FromContains{"eva"}}, {rules::MarkRead{}, rules::MoveTo{archive}}};
    for (auto [id, body] : {std::pair{"r0", std::string("{\"id\":")}, std::pair{"r1", rules::stored_form(rule)}})
        ASSERT_TRUE(cache::run(*cache_, cache::statements::kInsertRule, {a.id, id, id == std::string("r0") ? "0" : "1", body}).ok());
    std::string from_eva = server_.deliver({"inbox", "Ahoj", "eva@example.test", "text", "2026-12-01T10:00:00Z"});
    std::string from_petr = server_.deliver({"inbox", "Ahoj", "petr@example.test", "text", "2026-12-01T11:00:00Z"});
    auto outcome = sync::sync(b, *cache_, a.id);
    ASSERT_TRUE(outcome.ok()) << outcome.error().text();
    EXPECT_TRUE(outcome->emails_changed);

    EXPECT_TRUE(session::apply_rules(a, b));
    jsonkit::Value moved = server_.email(from_eva);
    EXPECT_TRUE(moved.get("mailboxIds")->get(archive));
    EXPECT_FALSE(moved.get("mailboxIds")->get(inbox));
    EXPECT_TRUE(moved.get("keywords")->get("$seen"));
    EXPECT_TRUE(server_.email(from_petr).get("mailboxIds")->get(inbox));
    EXPECT_EQ(cache::texts(*cache_, "SELECT id FROM ruled WHERE account = ? ORDER BY id", {a.id})->size(), 2u);
    // Examined once: a second pass finds nothing to do.
    EXPECT_FALSE(session::apply_rules(a, b));
}

TEST_F(SessionTest, ChangesCyclesAndWhatTheServerCannotCalculate) {
    auto b = backend();
    (void)account();
    const std::string inbox = server_.mailbox("inbox");
    auto first = sync::sync(b, *cache_, "a1");
    ASSERT_TRUE(first.ok()) << first.error().text();
    EXPECT_EQ(*first, sync::Outcome{});
    ASSERT_TRUE(sync::page(b, *cache_, "a1", inbox, 0, 60).ok());
    server_.deliver({"inbox", "Novinka", "petr@example.test", "text", "2026-12-01T10:00:00Z"});
    auto second = sync::sync(b, *cache_, "a1");
    ASSERT_TRUE(second.ok()) << second.error().text();
    EXPECT_TRUE(second->emails_changed);
    EXPECT_EQ(cache_->page("a1", inbox, 0, 10)->size(), 1u);

    server_.cannot_calculate("Mailbox/changes", true);
    auto reloaded = sync::sync(b, *cache_, "a1");
    ASSERT_TRUE(reloaded.ok()) << reloaded.error().text();
    EXPECT_TRUE(reloaded->mailboxes_changed);
    EXPECT_FALSE(reloaded->emails_reset);

    server_.cannot_calculate("Email/changes", true);
    auto reset = sync::sync(b, *cache_, "a1");
    ASSERT_TRUE(reset.ok()) << reset.error().text();
    EXPECT_TRUE(reset->emails_reset);
    EXPECT_TRUE(cache_->page("a1", inbox, 0, 10)->empty());
    EXPECT_FALSE(cache_->states("a1")->second);
    EXPECT_EQ(cache_->index().count().value(), 0);
}

TEST_F(SessionTest, APassTakesFewRoundsFromAServerThatNeverSettles) {
    // The server always says more changes wait: with nothing changed, with
    // nothing changed but a new state each time, or naming every record as
    // changed. A pass ends all the same, after one round of each half when
    // a round brings nothing and after 32 when every round brings some, and
    // says that the server has more.
    auto b = synchronised();
    const struct {
        JmapServer::Unsettled how;
        std::size_t rounds;
    } cases[] = {{JmapServer::Unsettled::Same, 1}, {JmapServer::Unsettled::Fresh, 1}, {JmapServer::Unsettled::Busy, 32}};
    for (const auto& c : cases) {
        server_.never_settle(c.how);
        const std::size_t boxes = changes_asked(server_, "Mailbox"), emails = changes_asked(server_, "Email");
        auto pass = std::async(std::launch::async, [&] { return sync::sync(b, *cache_, "a1"); });
        if (pass.wait_for(120s) != std::future_status::ready) {
            server_.never_settle(JmapServer::Unsettled::Off); // lets the pass end
            FAIL() << "the pass has not ended after " << changes_asked(server_) << " requests";
        }
        auto outcome = pass.get();
        ASSERT_TRUE(outcome.ok()) << outcome.error().text();
        EXPECT_TRUE(outcome->more_waiting);
        EXPECT_EQ(changes_asked(server_, "Mailbox") - boxes, c.rounds);
        EXPECT_EQ(changes_asked(server_, "Email") - emails, c.rounds);
    }
    // Settled, a pass says nothing waits.
    server_.never_settle(JmapServer::Unsettled::Off);
    auto settled = sync::sync(b, *cache_, "a1");
    ASSERT_TRUE(settled.ok()) << settled.error().text();
    EXPECT_FALSE(settled->more_waiting);
}

TEST_F(SessionTest, AServerThatNeverSettlesIsAskedAgainAfterGrowingWaits) {
    // A session whose server always has more and never sends any asks again
    // only after a wait, and longer each time: a few requests in seconds.
    (void)synchronised();
    server_.never_settle(JmapServer::Unsettled::Fresh);
    const std::size_t before = changes_asked(server_);
    auto provider = std::make_shared<Basic>();
    provider->endpoint = server_.endpoint();
    auto [s, events] = session::Session::start("a1", "Účet", *cache_, provider);
    // The pass went through: the folders are current, and what the server
    // still has comes with the pass that follows.
    EXPECT_EQ(read(events, 5), (std::vector<std::string>{"Mailboxes", "Outbox 0", "Connecting", "Connected", "Ready"}));
    // The pass of the sign-in and the one that follows it after its wait.
    const auto end = std::chrono::steady_clock::now() + 120s;
    while (changes_asked(server_) - before < 4 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(50ms);
    ASSERT_GE(changes_asked(server_) - before, 4u) << "no second pass";
    // The span over which the passes may not run on and on.
    std::this_thread::sleep_for(3s);
    EXPECT_LE(changes_asked(server_) - before, 12u);
    // Settled, the user's synchronising finds the folders current.
    server_.never_settle(JmapServer::Unsettled::Off);
    ASSERT_TRUE(s.send(session::Command::Synchronise));
    EXPECT_TRUE(reaches(events, "Ready"));
}

} // namespace
