// A message that waits in the outbox, against Dovecot and aiosmtpd on
// loopback behind relays the test can cut or stop: written while the
// submission port refuses, or while its server answers 451, or 451 and then
// 554, it goes exactly once when the servers are back, on F9 or with the
// next message sent, or it shows its refusal (in its row and its pane) and
// is never offered again; the messages queued after it still go.
#include <gtest/gtest.h>

#include <map>
#include <span>
#include <thread>

#include "core_base/credentials.hpp"
#include "core_base/text.hpp"
#include "core_mail/account.hpp"
#include "core_mail/cache.hpp"
#include "core_mail/imap_testing.hpp"
#include "core_mail/outbox.hpp"
#include "core_mail/smtp.hpp"
#include "durad_ui/accounts.hpp"
#include "durad_ui/compose.hpp"
#include "durad_ui/messages.hpp"
#include "durad_ui/reading.hpp"
#include "durad_ui/window.hpp"
#include "test_ca.hpp"
#include "test_mail/dovecot.hpp"
#include "test_mail/smtpd.hpp"
#include "test_peer/deadline.hpp"
#include "test_peer/relay.hpp"
#include "test_peer/rows.hpp"
#include "views_fixture.hpp"

namespace outbox_road {

using namespace std::chrono_literals;
using durad_ui::window::MailWindow;

constexpr const char* kService = "sevo-durad-outbox";

// The peers every case shares; each case signs in as a user of its own.
test_mail::Dovecot& dovecot() {
    static test_mail::Dovecot server(mail_test_ca());
    return server;
}
test_mail::Smtpd& smtpd() {
    static test_mail::Smtpd server(mail_test_ca());
    return server;
}

// How the first attempts fail.
enum class Failure : std::uint8_t { RefusedPort, Later, LaterThenRefused };
// What makes the outbox try again.
enum class Trigger : std::uint8_t { ServerBack, SendReceive, AnotherSend };

struct Case {
    const char* name;
    Failure failure;
    Trigger trigger;
    std::size_t user; // of test_mail::Dovecot::kUsers
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The account of one user of Dovecot, behind relays, in the mail window.
class ServersRoad : public ::testing::Test {
protected:
    explicit ServersRoad(std::size_t user) : user_(user) {}
    void SetUp() override {
        ASSERT_TRUE(dovecot().running()) << dovecot().why();
        ASSERT_TRUE(smtpd().running()) << smtpd().why();
        smtpd().answer_switched({});
        // The listener's waits after a lost connection, short.
        core_mail::imap::TimeLimits quick;
        quick.first_retry = 200ms;
        quick.longest_retry = 1s;
        core_mail::imap::testing::set_time_limits(quick);
        // A message its server asked to have later is held back a second,
        // not a minute.
        core_mail::outbox::testing::set_try_later_hold(1s);
        const std::string password = test_mail::Dovecot::kPassword;
        ASSERT_TRUE(core_base::credentials::put(kService, saved().server,
                                                std::span(reinterpret_cast<const std::uint8_t*>(password.data()),
                                                          password.size()))
                        .ok());
    }
    void TearDown() override {
        smtpd().answer_switched({});
        if (account) {
            account.reset();
            v_.mw = {};
            v_.shown.reset();
            v_.test.run_until_parked();
        }
        core_mail::imap::testing::set_time_limits({});
        core_mail::outbox::testing::set_try_later_hold(60s);
        core_mail::smtp::testing::set_final_reply_limit(600s);
        (void)core_base::credentials::remove(kService, saved().server);
    }

    // A user of this case's own: its messages and its address are apart.
    std::string user() const { return test_mail::Dovecot::kUsers[user_]; }
    std::string recipient() const { return "switch-" + user() + "@example.test"; }

    core_mail::account::Saved saved() const {
        core_mail::account::Settings s;
        s.address = user() + "@example.org";
        s.name = user();
        s.imap = {"localhost", imap_relay_.port(), core_mail::account::Security::Tls, user()};
        // aiosmtpd lets "jana" sign in, with the same password.
        s.smtp = {"localhost", smtp_relay_.port(), core_mail::account::Security::StartTls, "jana"};
        auto endpoint = core_mail::account::Endpoint::imap(s);
        return {core_mail::account::mailbox_key(s.address, endpoint), "", s.address,
                core_mail::account::Mailbox{endpoint, user()}};
    }

    const durad_ui::account::Account& a() { return account->read(v_.app()); }

    // The account opened, connected, and shown in the mail window.
    void connect() {
        account = durad_ui::accounts::open(saved(), kService, v_.cache, v_.app());
        ASSERT_TRUE(v_.test.run_until([&] { return a().status.kind == core_mail::session::Status::Kind::Ready; },
                                      test_peer::time_left()))
            << "the account did not connect";
        gui::TestWindow& w = v_.show({*account});
        v_.mw.update(v_.app(), [&](MailWindow& m, MailWindow::Cx&) { m.focus.focus(w.window()); });
        v_.redraw();
    }

    // A message written in the compose window and sent with Ctrl+Enter;
    // false when the window did not close.
    bool write_to(const std::string& to) {
        durad_ui::compose::open(*account, durad_ui::compose::Kind::New, std::nullopt, std::nullopt, v_.app());
        v_.test.run_until_parked();
        std::optional<gui::TestWindow> compose;
        for (gui::WindowId w : v_.app().windows())
            if (v_.app().window(w)->title() == "Nepojmenovaná - Zpráva (HTML)")
                compose.emplace(v_.test, w);
        if (!compose)
            return false;
        compose->window().set_active(true);
        compose->draw();
        compose->type_text(to);
        // Taken before the send: a refused port fails it at once, and the
        // window can be gone by the time the keys have been handled.
        const gui::WindowId id = compose->id();
        auto entity = *std::static_pointer_cast<gui::Entity<durad_ui::compose::Compose>>(compose->window().root_holder());
        compose->keystrokes("ctrl-enter");
        const bool closed = v_.test.run_until(
            [&] {
                // A send that failed leaves the window open with a note.
                if (v_.app().window(id) && entity.read(v_.app()).note && !entity.read(v_.app()).sending)
                    return true;
                return v_.app().window(id) == nullptr;
            },
            test_peer::time_left());
        if (closed && v_.app().window(id)) {
            ADD_FAILURE() << "the send failed: " << entity.read(v_.app()).note.value_or("");
            return false;
        }
        return closed;
    }

    // A message to this case's recipient written and sent while its server
    // does not take it: it waits in the outbox.
    void queue_one() {
        ASSERT_TRUE(write_to(recipient())) << "the compose window did not close";
        ASSERT_TRUE(v_.test.run_until([&] { return a().outbox_count == 1; }, test_peer::time_left()))
            << "the message was not queued";
    }

    // The first row of the list selected, as a click does: the pane opens it.
    void select_first() {
        v_.window().list.update(v_.app(), [&](durad_ui::messages::MessageList& l, auto& lc) {
            l.selected = 0;
            lc.emit(durad_ui::messages::ListEvent{durad_ui::messages::ListEvent::Kind::Select});
        });
    }
    // Whether the reading pane comes to say that the message was refused.
    bool pane_tells_refusal() {
        return v_.test.run_until(
            [&] {
                v_.redraw();
                return v_.shown->find("reading-refusal").has_value();
            },
            test_peer::time_left());
    }

    // F9 in the mail window.
    void send_receive() {
        v_.shown->window().set_active(true);
        v_.mw.update(v_.app(), [&](MailWindow& m, MailWindow::Cx&) { m.focus.focus(v_.shown->window()); });
        v_.redraw();
        ASSERT_TRUE(v_.shown->dispatch(durad_ui::window::SendReceive{})) << "F9 was not taken";
        v_.redraw();
    }

    std::size_t arrived(const std::string& to) {
        std::size_t n = 0;
        for (const auto& r : smtpd().received())
            n += std::count(r.to.begin(), r.to.end(), to);
        return n;
    }
    bool arrives(const std::string& to, std::size_t count) {
        return v_.test.run_until([&] { return arrived(to) >= count; }, test_peer::time_left());
    }

    // A message put in the outbox behind the session's back: it goes only
    // when a pass of the outbox runs, which is how a case knows one ran.
    // Queued later than anything queued before it.
    void queue_probe(const std::string& to) {
        core_mail::mail::Draft d;
        d.to = {{to, std::nullopt}};
        d.subject = "sonda";
        d.text = "sonda";
        auto p = core_mail::outbox::Pending::make(d, {}, {});
        p.queued_at += "~" + std::to_string(++probes_);
        ASSERT_TRUE(core_mail::outbox::queue(v_.cache, a().id, p).ok());
    }

    // The outbox shown: its rows as the list draws them.
    void show_outbox() {
        v_.change([&](MailWindow& m, MailWindow::Cx& cx) { m.open_folder(*account, a().outbox(), cx); });
        ASSERT_TRUE(v_.test.run_until(
            [&] {
                v_.redraw();
                const auto& l = v_.window().list.read(v_.app());
                return l.rows.size() == 1 && l.refusals.size() == 1;
            },
            test_peer::time_left()))
            << "the outbox shows no refusal";
    }

    // What the status bar says of the connection.
    std::string link() {
        v_.redraw();
        return v_.shown->text("status-link");
    }

    // The rows of the outbox as the list draws them: each id's text, by the
    // element that tells why it waits ("refusal-", "held-").
    std::map<std::string, std::string> outbox_rows(const std::string& kind) {
        std::map<std::string, std::string> out;
        for (const auto& r : v_.window().list.read(v_.app()).rows)
            if (v_.shown->find(kind + r.id))
                out[r.id] = v_.shown->text(kind + r.id);
        return out;
    }
    void open_outbox() {
        v_.change([&](MailWindow& m, MailWindow::Cx& cx) { m.open_folder(*account, a().outbox(), cx); });
    }

    std::size_t user_;
    int probes_ = 0;
    views_fixture::ViewsFixture v_;
    test_peer::Relay imap_relay_{dovecot().tls_port()}, smtp_relay_{smtpd().starttls_port()};
    std::optional<gui::Entity<durad_ui::account::Account>> account;
};

class OutboxRoad : public ServersRoad, public ::testing::WithParamInterface<Case> {
protected:
    OutboxRoad() : ServersRoad(GetParam().user) {}
};

// The road of one case of its own, for the user of that number.
template <std::size_t User> class RoadOf : public ServersRoad {
protected:
    RoadOf() : ServersRoad(User) {}
};

TEST_P(OutboxRoad, AWaitingMessageGoesOnceOrShowsItsRefusal) {
    const Case& c = GetParam();
    const bool refused = c.failure == Failure::LaterThenRefused;
    ASSERT_NO_FATAL_FAILURE(connect());
    if (c.failure == Failure::RefusedPort && c.trigger == Trigger::ServerBack)
        imap_relay_.cut(); // every server gone, as when the network goes
    switch (c.failure) {
    case Failure::RefusedPort: smtp_relay_.refuse(); break;
    case Failure::Later: smtpd().answer_switched({"451 4.3.0 try again later"}); break;
    case Failure::LaterThenRefused:
        smtpd().answer_switched({"451 4.3.0 try again later", "554 5.7.1 not accepted here"});
        break;
    }

    // Written and sent: it waits in the outbox.
    ASSERT_NO_FATAL_FAILURE(queue_one());
    EXPECT_EQ(arrived(recipient()), 0u);
    if (refused) {
        // The second attempt, right after the queueing, is refused for good.
        ASSERT_TRUE(v_.test.run_until([&] { return a().outbox_refused == 1; }, test_peer::time_left()))
            << "the refusal was not kept";
    }
    const std::size_t offered = smtpd().switched_attempts(recipient());

    // What makes the outbox try again, once the servers take mail.
    switch (c.trigger) {
    case Trigger::ServerBack:
        imap_relay_.cut();
        smtp_relay_.restore();
        smtpd().answer_switched(refused ? std::vector<std::string>{"554 5.7.1 not accepted here"}
                                        : std::vector<std::string>{});
        imap_relay_.restore();
        break;
    case Trigger::SendReceive:
        smtp_relay_.restore();
        if (!refused)
            smtpd().answer_switched({});
        ASSERT_NO_FATAL_FAILURE(send_receive());
        break;
    case Trigger::AnotherSend:
        smtp_relay_.restore();
        if (!refused)
            smtpd().answer_switched({});
        ASSERT_TRUE(write_to("eva@example.test"));
        ASSERT_TRUE(arrives("eva@example.test", 1)) << "the other message did not go";
        break;
    }
    if (!refused) {
        ASSERT_TRUE(arrives(recipient(), 1)) << "the waiting message did not go";
        EXPECT_TRUE(v_.test.run_until([&] { return a().outbox_count == 0; }, test_peer::time_left()));
    }

    // One more pass of the outbox, with a message of its own behind: the
    // waiting message does not go again, a refused one is not offered again,
    // and neither holds back what was queued after it.
    const std::string probe = "probe-" + user() + "@example.test";
    ASSERT_NO_FATAL_FAILURE(queue_probe(probe));
    ASSERT_NO_FATAL_FAILURE(send_receive());
    ASSERT_TRUE(arrives(probe, 1)) << "the message queued after it did not go";
    EXPECT_EQ(arrived(recipient()), refused ? 0u : 1u);
    if (refused) {
        EXPECT_EQ(smtpd().switched_attempts(recipient()), offered) << "a refused message was offered again";
        EXPECT_TRUE(v_.test.run_until([&] { return v_.cache.outbox(a().id)->size() == 1; }, test_peer::time_left()))
            << "the message sent after it was kept";
        // Its row and its pane say so, in the server's words.
        ASSERT_NO_FATAL_FAILURE(show_outbox());
        const auto& list = v_.window().list.read(v_.app());
        const std::string id = list.rows[0].id;
        const std::string row = v_.shown->text("refusal-" + id);
        EXPECT_EQ(row, "Zprávu nelze odeslat: Server odpověděl 554: 5.7.1 not accepted here");
        select_first();
        EXPECT_TRUE(pane_tells_refusal()) << "the pane does not say it was refused";
        EXPECT_EQ(v_.shown->text("reading-refusal"), row);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, OutboxRoad,
    ::testing::Values(Case{"RefusedPortThenServerBack", Failure::RefusedPort, Trigger::ServerBack, 1},
                      Case{"RefusedPortThenF9", Failure::RefusedPort, Trigger::SendReceive, 2},
                      Case{"RefusedPortThenAnotherSend", Failure::RefusedPort, Trigger::AnotherSend, 3},
                      Case{"LaterThenServerBack", Failure::Later, Trigger::ServerBack, 4},
                      Case{"LaterThenF9", Failure::Later, Trigger::SendReceive, 5},
                      Case{"LaterThenAnotherSend", Failure::Later, Trigger::AnotherSend, 6},
                      Case{"RefusedAfterLaterThenServerBack", Failure::LaterThenRefused, Trigger::ServerBack, 7},
                      Case{"RefusedAfterLaterThenF9", Failure::LaterThenRefused, Trigger::SendReceive, 8},
                      Case{"RefusedAfterLaterThenAnotherSend", Failure::LaterThenRefused, Trigger::AnotherSend, 9}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// With its IMAP server gone the account says so by itself, once the engine
// finds the server cannot be reached, and says it is connected again once
// the server is back: no click, no F9.
using StatusRoad = RoadOf<10>;

TEST_F(StatusRoad, TheStatusBarFollowsTheServerWithoutAUserAction) {
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_TRUE(v_.test.run_until([&] { return link() == "Připojeno"; }, test_peer::time_left())) << link();
    imap_relay_.refuse();
    EXPECT_TRUE(v_.test.run_until([&] { return link() == "Odpojeno"; }, test_peer::time_left())) << link();
    imap_relay_.restore();
    EXPECT_TRUE(v_.test.run_until([&] { return link() == "Připojeno"; }, test_peer::time_left())) << link();
    EXPECT_TRUE(v_.test.run_until(
        [&] {
            v_.redraw();
            return v_.shown->text("status-sync") == "Všechny složky jsou aktuální.";
        },
        test_peer::time_left()))
        << v_.shown->text("status-sync");
}

// A queued message open in the reading pane when its server refuses it for
// good shows the refusal there and then, without being opened again.
using RefusalRoad = RoadOf<11>;

TEST_F(RefusalRoad, TheRefusalComesIntoThePaneThatShowsTheMessage) {
    ASSERT_NO_FATAL_FAILURE(connect());
    smtpd().answer_switched({"451 4.3.0 try again later"});
    ASSERT_NO_FATAL_FAILURE(queue_one());

    // Opened from the outbox while it waits: no refusal yet.
    v_.change([&](MailWindow& m, MailWindow::Cx& cx) { m.open_folder(*account, a().outbox(), cx); });
    ASSERT_TRUE(v_.test.run_until([&] { return v_.window().list.read(v_.app()).rows.size() == 1; },
                                  test_peer::time_left()));
    const std::string id = v_.window().list.read(v_.app()).rows[0].id;
    select_first();
    ASSERT_TRUE(v_.test.run_until(
        [&] {
            const auto& pane = v_.window().reading.read(v_.app());
            return pane.message && pane.message->summary.id == id;
        },
        test_peer::time_left()))
        << "the pane did not open the message";
    v_.redraw();
    EXPECT_FALSE(v_.shown->find("reading-refusal"));

    // Refused on the next attempt: the open pane says so.
    smtpd().answer_switched({"554 5.7.1 not accepted here"});
    ASSERT_NO_FATAL_FAILURE(send_receive());
    EXPECT_TRUE(pane_tells_refusal()) << "the open pane does not say it was refused";
    EXPECT_EQ(v_.shown->text("reading-refusal"), "Zprávu nelze odeslat: Server odpověděl 554: 5.7.1 not accepted here");
    EXPECT_EQ(v_.window().reading.read(v_.app()).message->summary.id, id);
}

// A message its server answered 451 when the compose window sent it is not
// offered again by the outbox pass that its queueing starts: one attempt at
// a time, the next once its hold is over, and it goes once when accepted.
using OneAttemptRoad = RoadOf<13>;

TEST_F(OneAttemptRoad, AMessageAnswered451IsOfferedOnceAtATime) {
    // Held for as long as the program holds it: the count below is taken
    // well inside the while.
    core_mail::outbox::testing::set_try_later_hold(60s);
    ASSERT_NO_FATAL_FAILURE(connect());
    smtpd().answer_switched({"451 4.3.0 try again later"});
    // Counted once the pass that the queueing asked for has run.
    ASSERT_NO_FATAL_FAILURE(queue_one());
    EXPECT_EQ(smtpd().switched_attempts(recipient()), 1u) << "offered again by the pass after its queueing";
    // F9 during the hold offers nothing more; once it is over, it does.
    ASSERT_NO_FATAL_FAILURE(send_receive());
    const std::string probe = "probe-" + user() + "@example.test";
    ASSERT_NO_FATAL_FAILURE(queue_probe(probe));
    ASSERT_NO_FATAL_FAILURE(send_receive());
    ASSERT_TRUE(arrives(probe, 1)) << "no pass of the outbox ran";
    EXPECT_EQ(smtpd().switched_attempts(recipient()), 1u) << "offered again during its hold";
    // Its row in the outbox says why it waits and when it goes next.
    v_.change([&](MailWindow& m, MailWindow::Cx& cx) { m.open_folder(*account, a().outbox(), cx); });
    std::string row;
    const bool told = v_.test.run_until(
        [&] {
            v_.redraw();
            const auto& l = v_.window().list.read(v_.app());
            row.clear();
            for (const auto& r : l.rows)
                if (v_.shown->find("held-" + r.id))
                    row = v_.shown->text("held-" + r.id);
            return !row.empty();
        },
        test_peer::time_left());
    ASSERT_TRUE(told) << "the held message's row does not say why it waits";
    const std::string why = "Čeká, server ji zatím nepřijal: Server odpověděl 451: 4.3.0 try again later. Další pokus v ";
    EXPECT_TRUE(row.starts_with(why)) << row;
    const auto next = durad_ui::messages::clock_time(core_base::time::Clock::now() + 60s);
    const auto sooner = durad_ui::messages::clock_time(core_base::time::Clock::now());
    EXPECT_TRUE(row == why + next + "." || row == why + sooner + ".") << row;
    smtpd().answer_switched({});
    core_mail::outbox::testing::end_holds();
    ASSERT_NO_FATAL_FAILURE(send_receive());
    ASSERT_TRUE(arrives(recipient(), 1)) << "the message did not go after its hold";
    EXPECT_TRUE(v_.test.run_until([&] { return a().outbox_count == 0; }, test_peer::time_left()));
    EXPECT_EQ(smtpd().switched_attempts(recipient()), 2u);
    EXPECT_EQ(arrived(recipient()), 1u);
}

// Every attempt of one queued message, from the compose window's to the one
// that goes, carries the same Message-ID, so that a server that took an
// attempt whose answer was lost can tell the next one for a repeat.
using MessageIdRoad = RoadOf<12>;

TEST_F(MessageIdRoad, AQueuedMessageKeepsItsMessageIdFromItsFirstAttemptToItsLast) {
    ASSERT_NO_FATAL_FAILURE(connect());
    // The server takes the whole message each time, then answers 451.
    smtpd().answer_switched({"DATA 451 4.3.0 try again later"});
    ASSERT_NO_FATAL_FAILURE(queue_one());
    for (std::size_t tried = 2; tried <= 3; ++tried) {
        ASSERT_NO_FATAL_FAILURE(send_receive());
        ASSERT_TRUE(v_.test.run_until([&] { return smtpd().switched_message_ids(recipient()).size() >= tried; },
                                      test_peer::time_left()))
            << "attempt " << tried << " did not come";
    }
    smtpd().answer_switched({});
    ASSERT_NO_FATAL_FAILURE(send_receive());
    ASSERT_TRUE(arrives(recipient(), 1)) << "the message did not go";

    const std::vector<std::string> ids = smtpd().switched_message_ids(recipient());
    ASSERT_GE(ids.size(), 4u);
    ASSERT_TRUE(ids.front().starts_with("<") && ids.front().ends_with("@example.org>")) << ids.front();
    for (const std::string& id : ids)
        EXPECT_EQ(id, ids.front());
    std::size_t delivered = 0;
    for (const auto& r : smtpd().received())
        if (std::count(r.to.begin(), r.to.end(), recipient())) {
            ++delivered;
            EXPECT_NE(core_base::text::ascii_lower(r.bytes).find("message-id: " + core_base::text::ascii_lower(ids.front()) + "\r\n"),
                      std::string::npos)
                << r.bytes.substr(0, 600);
        }
    EXPECT_EQ(delivered, 1u);
}

// A message its server was given whole and never answered may have been
// delivered: it stays in the outbox held back as such, says so, and goes
// neither on F9, nor at a new connection's pass, nor with the messages
// after it, which go by themselves; only the user's "Odeslat znovu" sends it
// once more. Sent from the compose window or from the outbox alike.
enum class From : std::uint8_t { Compose, Outbox };
struct SilentCase {
    const char* name;
    From from;
    std::size_t user;
};
void PrintTo(const SilentCase& c, std::ostream* os) { *os << c.name; }

class SilentAfterTheDot : public ServersRoad, public ::testing::WithParamInterface<SilentCase> {
protected:
    SilentAfterTheDot() : ServersRoad(GetParam().user) {}
};

TEST_P(SilentAfterTheDot, AMessageNeverAnsweredGoesAgainOnlyAtTheUsersWord) {
    const SilentCase& c = GetParam();
    core_mail::smtp::testing::set_final_reply_limit(1s);
    ASSERT_NO_FATAL_FAILURE(connect());
    smtpd().answer_switched({"DATA silent"});
    const std::string behind = "behind-" + user() + "@example.test";
    if (c.from == From::Compose) {
        ASSERT_TRUE(write_to(recipient())) << "the compose window did not close";
    } else {
        // Queued while the account could not send, and a message after it.
        ASSERT_NO_FATAL_FAILURE(queue_probe(recipient()));
        ASSERT_NO_FATAL_FAILURE(queue_probe(behind));
        ASSERT_NO_FATAL_FAILURE(send_receive());
        // The pass goes on past the message it does not know the fate of.
        ASSERT_TRUE(arrives(behind, 1)) << "the message after it did not go by itself";
    }
    ASSERT_TRUE(v_.test.run_until([&] { return a().outbox_refused == 1 && a().outbox_count == 1; },
                                  test_peer::time_left()))
        << "the message is not held back in the outbox";
    EXPECT_EQ(smtpd().switched_message_ids(recipient()).size(), 1u);

    // The server is back; F9 and a new connection each run a pass (the
    // message queued after it goes), and neither offers it again.
    smtpd().answer_switched({});
    ASSERT_NO_FATAL_FAILURE(queue_probe("probe-" + user() + "@example.test"));
    ASSERT_NO_FATAL_FAILURE(send_receive());
    ASSERT_TRUE(arrives("probe-" + user() + "@example.test", 1)) << "no pass ran on F9";
    imap_relay_.cut();
    ASSERT_NO_FATAL_FAILURE(queue_probe("again-" + user() + "@example.test"));
    imap_relay_.restore();
    ASSERT_TRUE(arrives("again-" + user() + "@example.test", 1)) << "no pass ran on the new connection";
    EXPECT_EQ(smtpd().switched_message_ids(recipient()).size(), 1u) << "a message that may have gone went again";
    EXPECT_EQ(arrived(recipient()), 0u);
    // The last message's row is gone (it went behind the session's back,
    // which no count of the account shows).
    ASSERT_TRUE(v_.test.run_until([&] { return v_.cache.outbox(a().id)->size() == 1; }, test_peer::time_left()));

    // Its row and its pane say what became of it.
    open_outbox();
    std::map<std::string, std::string> rows;
    ASSERT_TRUE(v_.test.run_until(
        [&] {
            v_.redraw();
            rows = outbox_rows("refusal-");
            return v_.window().list.read(v_.app()).rows.size() == 1 && rows.size() == 1;
        },
        test_peer::time_left()))
        << "the outbox row does not say why it waits: " << v_.window().list.read(v_.app()).rows.size()
        << " rows, " << v_.window().list.read(v_.app()).refusals.size() << " refusals read, " << rows.size()
        << " drawn";
    const std::string said = "Server nepotvrdil přijetí zprávy, takže už mohla být doručena. Znovu se odešle, jen "
                             "když ji otevřete a zvolíte Odeslat znovu.";
    EXPECT_EQ(rows.begin()->second, said);
    select_first();
    ASSERT_TRUE(v_.test.run_until(
        [&] {
            v_.redraw();
            return v_.shown->find("reading-send-again").has_value();
        },
        test_peer::time_left()))
        << "the pane offers no second send";
    EXPECT_EQ(v_.shown->text("reading-refusal"), said);

    // The user's word: it goes once more, and once.
    ASSERT_TRUE(v_.shown->click("reading-send-again"));
    ASSERT_TRUE(arrives(recipient(), 1)) << "the message did not go at the user's word";
    EXPECT_TRUE(v_.test.run_until([&] { return a().outbox_count == 0; }, test_peer::time_left()));
    EXPECT_EQ(smtpd().switched_message_ids(recipient()).size(), 2u);
    const auto ids = smtpd().switched_message_ids(recipient());
    EXPECT_EQ(ids.front(), ids.back()) << "the second send is not the same message";
}

INSTANTIATE_TEST_SUITE_P(Table, SilentAfterTheDot,
                         ::testing::Values(SilentCase{"FromTheComposeWindow", From::Compose, 14},
                                           SilentCase{"FromTheOutbox", From::Outbox, 15}),
                         [](const ::testing::TestParamInfo<SilentCase>& info) { return std::string(info.param.name); });

// Every message the outbox holds back says why and when it is tried next:
// the one its server asked to have later, and the one queued after it that
// waits for it. Both go once the hold is over.
using HeldRowsRoad = RoadOf<16>;

TEST_F(HeldRowsRoad, EveryHeldRowSaysWhyAndWhenItIsTriedNext) {
    core_mail::outbox::testing::set_try_later_hold(60s);
    ASSERT_NO_FATAL_FAILURE(connect());
    smtpd().answer_switched({"451 4.3.0 try again later"});
    const std::string behind = "behind-" + user() + "@example.test";
    ASSERT_NO_FATAL_FAILURE(queue_probe(recipient()));
    ASSERT_NO_FATAL_FAILURE(queue_probe(behind));
    ASSERT_NO_FATAL_FAILURE(send_receive());
    open_outbox();
    std::map<std::string, std::string> rows;
    const bool told = v_.test.run_until(
        [&] {
            v_.redraw();
            rows = outbox_rows("held-");
            return rows.size() == 2;
        },
        test_peer::time_left());
    ASSERT_TRUE(told) << "held rows that say nothing: " << 2 - rows.size();
    const auto& list = v_.window().list.read(v_.app());
    ASSERT_EQ(list.rows.size(), 2u);
    // In the order they were queued, the first one first.
    const std::string first = list.rows[0].id, second = list.rows[1].id;
    const auto next = " Další pokus v " + durad_ui::messages::clock_time(core_base::time::Clock::now() + 60s) + ".";
    const auto sooner = " Další pokus v " + durad_ui::messages::clock_time(core_base::time::Clock::now()) + ".";
    const std::map<std::string, std::string> why = {
        {first, "Čeká, server ji zatím nepřijal: Server odpověděl 451: 4.3.0 try again later."},
        {second, "Čeká na odeslání zprávy před ní."}};
    for (const auto& [id, text] : why) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(rows.count(id));
        EXPECT_TRUE(rows[id] == text + next || rows[id] == text + sooner) << rows[id];
    }
    EXPECT_EQ(arrived(behind), 0u);
    smtpd().answer_switched({});
    core_mail::outbox::testing::end_holds();
    ASSERT_NO_FATAL_FAILURE(send_receive());
    ASSERT_TRUE(arrives(recipient(), 1));
    ASSERT_TRUE(arrives(behind, 1));
}

} // namespace outbox_road
