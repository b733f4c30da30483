// The SMTP transport against aiosmtpd on loopback.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "core_mail/smtp.hpp"
#include "mail_peers.hpp"
#include "test_peer/rows.hpp"

namespace {

using namespace core_mail;

TEST(SmtpTransport, SettingsFromTheServerRecord) {
    auto tls = smtp::transport({"smtp.example.org", 465, account::Security::Tls, "jana"}, "heslo");
    ASSERT_TRUE(tls.ok());
    EXPECT_EQ(tls->tls, smtp::TlsMode::Tls);
    EXPECT_EQ(tls->user, "jana");
    EXPECT_EQ(tls->timeout, std::chrono::seconds(60));
    // The reply to the message itself has the ten minutes a server may take.
    EXPECT_EQ(tls->final_reply, std::chrono::seconds(600));
    EXPECT_FALSE(tls->ehlo_name.empty());
    for (const char* host : {"localhost", "127.0.0.1", "::1"})
        EXPECT_EQ(smtp::transport({host, 25, account::Security::Plain, ""}, "")->tls, smtp::TlsMode::None);
    for (const char* host : {"LOCALHOST", " localhost", "127.0.0.2", "smtp.example.org"})
        EXPECT_EQ(smtp::transport({host, 25, account::Security::Plain, ""}, "").error().text(),
                  "the mail server: the server offers no encryption")
            << host;
    // A host the certificate cannot be checked against makes no settings.
    for (auto security : {account::Security::Tls, account::Security::StartTls})
        EXPECT_EQ(smtp::transport({"bad host!", 465, security, "jana"}, "heslo").error().text(),
                  "the mail server: bad host!: invalid dns name");
}

TEST(SmtpTransport, FailuresAsErrors) {
    using F = smtp::Failure;
    EXPECT_EQ(smtp::failed(F{F::Kind::Permanent, 535, "5.7.8 bad"}), Error::sign_in_refused());
    EXPECT_EQ(smtp::failed(F{F::Kind::Permanent, 530, "5.7.0 Authentication required"}), Error::sign_in_refused());
    EXPECT_EQ(smtp::failed(F{F::Kind::Permanent, 550, "mailbox unavailable"}).text(),
              "the mail server cannot be reached: permanent error (550): mailbox unavailable");
    EXPECT_EQ(smtp::failed(F{F::Kind::Transient, 451, "later"}).text(),
              "the mail server cannot be reached: transient error (451): later");
    EXPECT_EQ(smtp::failed(F{F::Kind::Network, 0, ""}).text(), "the mail server cannot be reached: network error");
}

class SmtpServer : public ::testing::Test {
protected:
    static void SetUpTestSuite() { smtpd_ = &mail_peers::smtpd(); }
    void SetUp() override { ASSERT_TRUE(smtpd_->running()) << smtpd_->why(); }

    static core_base::Result<void, Error> send(account::Security security, std::string password,
                                               std::vector<std::string> to = {"petr@example.org"},
                                               std::string message = "Subject: hi\r\n\r\nbody\r\n") {
        std::uint16_t port = security == account::Security::Tls        ? smtpd_->tls_port()
                             : security == account::Security::StartTls ? smtpd_->starttls_port()
                                                                       : smtpd_->plain_port();
        std::string host = security == account::Security::Plain ? "127.0.0.1" : "localhost";
        auto t = smtp::transport({host, port, security, "jana"}, std::move(password));
        if (!t)
            return std::move(t).take_err();
        return smtp::send(*t, "jana@example.org", to, message);
    }

    static test_mail::Smtpd* smtpd_;
};

test_mail::Smtpd* SmtpServer::smtpd_ = nullptr;

TEST_F(SmtpServer, SendsOverEachSecurity) {
    std::size_t before = smtpd_->received().size();
    for (auto security : {account::Security::Tls, account::Security::StartTls, account::Security::Plain}) {
        auto r = send(security, "heslo");
        ASSERT_TRUE(r.ok()) << r.error().text();
    }
    auto got = smtpd_->received();
    ASSERT_EQ(got.size(), before + 3);
    EXPECT_EQ(got.back().from, "jana@example.org");
    EXPECT_EQ(got.back().to, (std::vector<std::string>{"petr@example.org"}));
    EXPECT_EQ(got.back().bytes, "Subject: hi\r\n\r\nbody\r\n");
}

TEST_F(SmtpServer, RefusalsOnCue) {
    EXPECT_EQ(send(account::Security::Tls, "spatne").error().text(), "the mail server refused the sign-in");
    EXPECT_EQ(send(account::Security::StartTls, "heslo", {"reject@example.org"}).error().text(),
              "the mail server cannot be reached: permanent error (550): mailbox unavailable");
    EXPECT_EQ(send(account::Security::Tls, "heslo", {"busy@example.org"}).error().text(),
              "the mail server cannot be reached: transient error (451): try again later");
    // The connection lost once the server has the message, before it
    // answers it: the server may have taken it.
    auto dropped = send(account::Security::Plain, "heslo", {"drop@example.org"});
    ASSERT_FALSE(dropped.ok());
    EXPECT_EQ(dropped.error().kind, Error::Kind::Unreachable);
    EXPECT_TRUE(dropped.error().first.starts_with("Connection error")) << dropped.error().first;
    EXPECT_TRUE(smtp::unconfirmed(dropped.error())) << dropped.error().first;
    // An address that could add a command is never sent.
    EXPECT_EQ(send(account::Security::Tls, "heslo", {"a@example.org>\r\nRCPT TO:<b@example.org"}).error().kind,
              Error::Kind::Server);
    // STARTTLS required of a server that does not offer it fails the send.
    auto t = smtp::transport({"localhost", smtpd_->plain_port(), account::Security::StartTls, "jana"}, "heslo");
    auto r = smtp::send(*t, "jana@example.org", {"petr@example.org"}, "x\r\n");
    EXPECT_EQ(r.error().text(), "the mail server cannot be reached: internal client error: the server offers no STARTTLS");
}

// A port that refuses connections: free on loopback, nobody listening.
std::uint16_t closed_port() {
    std::uint16_t closed = 0;
    const int fd = mail_peers::loopback_listener(closed, 1);
    EXPECT_GE(fd, 0);
    ::close(fd);
    return closed;
}

TEST(SmtpTransport, AConnectionThatCannotBeOpenedIsAConnectionError) {
    const std::uint16_t closed = closed_port();
    const account::Server server{"127.0.0.1", closed, account::Security::Plain, "jana"};
    const std::string want =
        "the mail server cannot be reached: Connection error: 127.0.0.1:" + std::to_string(closed) + ": Connection refused";
    auto t = smtp::transport(server, "heslo");
    ASSERT_TRUE(t.ok());
    EXPECT_EQ(smtp::send(*t, "jana@example.org", {"petr@example.org"}, "x\r\n").error().text(), want);
    EXPECT_EQ(smtp::check(server, "heslo").error().text(), want);
}

TEST_F(SmtpServer, WhatMayGoLaterFromTheOutbox) {
    const std::uint16_t closed = closed_port();
    const auto to_closed = [&] {
        auto t = smtp::transport({"127.0.0.1", closed, account::Security::Plain, "jana"}, "heslo");
        return smtp::send(*t, "jana@example.org", {"petr@example.org"}, "x\r\n");
    };
    struct Case {
        const char* name;
        core_base::Result<void, Error> sent;
        bool later;
    } cases[] = {
        {"a transient reply", send(account::Security::Tls, "heslo", {"busy@example.org"}), true},
        {"a refused port", to_closed(), true},
        {"a permanent reply", send(account::Security::Tls, "heslo", {"reject@example.org"}), false},
        {"the connection lost before the message was answered",
         send(account::Security::Plain, "heslo", {"drop@example.org"}),
         false},
        {"a refused sign-in", send(account::Security::Tls, "spatne"), false},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        ASSERT_FALSE(c.sent.ok());
        EXPECT_EQ(smtp::try_later(c.sent.error()), c.later) << c.sent.error().text();
    }
}

// An account whose user name is empty still signs in, with that name.
TEST_F(SmtpServer, AnEmptyUserNameSignsIn) {
    auto t = smtp::transport({"localhost", smtpd_->tls_port(), account::Security::Tls, ""}, "heslo");
    ASSERT_TRUE(t.ok());
    auto sent = smtp::send(*t, "jana@example.org", {"petr@example.org"}, "Subject: hi\r\n\r\nbody\r\n");
    EXPECT_TRUE(sent.ok()) << sent.error().text();
    EXPECT_EQ(smtp::check({"localhost", smtpd_->tls_port(), account::Security::Tls, ""}, "spatne").error(),
              Error::sign_in_refused());
}

TEST_F(SmtpServer, CheckSignsInAndSendsNothing) {
    std::size_t before = smtpd_->received().size();
    EXPECT_TRUE(smtp::check({"localhost", smtpd_->tls_port(), account::Security::Tls, "jana"}, "heslo").ok());
    EXPECT_TRUE(
        smtp::check({"localhost", smtpd_->starttls_port(), account::Security::StartTls, "jana"}, "heslo").ok());
    EXPECT_EQ(smtp::check({"localhost", smtpd_->tls_port(), account::Security::Tls, "jana"}, "spatne").error(),
              Error::sign_in_refused());
    EXPECT_EQ(smtpd_->received().size(), before);
    // Plain SMTP to another computer is refused before any connection.
    EXPECT_EQ(smtp::check({"mail.example.invalid", 25, account::Security::Plain, "jana"}, "heslo").error(),
              Error::server("the server offers no encryption"));
}

// The reply to the message itself is positive of the second class or the
// third; one of another class than a refusal's took nothing.
TEST_F(SmtpServer, TheFinalReplyOfTheThirdClassIsPositive) {
    struct Case {
        const char* reply;
        const char* error; // none: sent
    } cases[] = {
        {"DATA 354 taken all the same", nullptr},
        {"DATA 199 odd", "the mail server answered 500: odd"},
        {"DATA 554 5.7.1 refused", "the mail server cannot be reached: permanent error (554): 5.7.1 refused"},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        smtpd_->answer_switched({c.reply});
        auto sent = send(account::Security::Tls, "heslo", {"switch-final@example.org"});
        if (!c.error)
            EXPECT_TRUE(sent.ok()) << sent.error().text();
        else
            EXPECT_EQ(sent.error().text(), c.error);
    }
}

TEST_F(SmtpServer, DotsAtLineStartsSurvive) {
    std::size_t before = smtpd_->received().size();
    ASSERT_TRUE(send(account::Security::Tls, "heslo", {"petr@example.org"}, "Subject: d\r\n\r\n.\r\n..x\r\nend").ok());
    auto got = smtpd_->received();
    ASSERT_EQ(got.size(), before + 1);
    EXPECT_EQ(got.back().bytes, "Subject: d\r\n\r\n.\r\n..x\r\nend\r\n");
}

} // namespace

namespace {

// A server on loopback that plays one connection by a script: for each
// line it reads, the answer (none: it closes the connection); it greets
// first when told to, and once the script is played it is silent until it
// is dropped. A DATA answered with its go-ahead is followed by the message,
// which it reads to the lone dot (the next line of the script answers the
// message) and counts.
class ScriptedSmtp {
public:
    ScriptedSmtp(std::optional<std::string> greeting, std::vector<std::pair<std::string, std::string>> script)
        : listener_(mail_peers::loopback_listener(port_, 4)) {
        worker_ = std::thread([this, greeting = std::move(greeting), script = std::move(script)] {
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0)
                return;
            held_ = fd;
            const auto silent = [&] {
                std::unique_lock lock(mu_);
                done_.wait(lock, [&] { return ending_; });
            };
            if (!greeting)
                return silent();
            (void)!::write(fd, greeting->data(), greeting->size());
            std::string buf;
            // The message after DATA's go-ahead, to its lone dot; false when
            // the client closed first.
            const auto read_message = [&] {
                std::string line;
                do
                    line = test_peer::next_line(fd, buf);
                while (!line.empty() && line != ".\r\n");
                if (line.empty())
                    return false;
                ++messages_;
                return true;
            };
            bool message_follows = false;
            for (const auto& [starts, answer] : script) {
                if (message_follows) {
                    message_follows = false;
                    if (!read_message())
                        return;
                } else {
                    const std::string line = test_peer::next_line(fd, buf);
                    if (line.empty() || !line.starts_with(starts)) {
                        ::shutdown(fd, SHUT_RDWR);
                        return;
                    }
                    message_follows = line.starts_with("DATA") && answer.starts_with("3");
                }
                if (answer.empty()) {
                    ::shutdown(fd, SHUT_RDWR);
                    return;
                }
                (void)!::write(fd, answer.data(), answer.size());
            }
            if (message_follows)
                (void)read_message();
            // The script played, it says nothing more.
            silent();
        });
    }
    ~ScriptedSmtp() {
        {
            std::lock_guard lock(mu_);
            ending_ = true;
        }
        done_.notify_all();
        ::shutdown(listener_, SHUT_RDWR);
        worker_.join();
        if (held_ >= 0)
            ::close(held_);
        ::close(listener_);
    }
    std::uint16_t port() const { return port_; }
    // The messages read whole, to their lone dot.
    int messages() const { return messages_; }

private:
    std::uint16_t port_ = 0;
    int listener_ = -1;
    int held_ = -1;
    std::mutex mu_;
    std::condition_variable done_;
    bool ending_ = false;
    std::atomic<int> messages_{0};
    std::thread worker_;
};

// A server that goes silent, or away, at a step of the send: given up
// within the step's limit, or the wait for the reply to the message itself.
// Before the server has the whole message the failure may pass and the
// message can go later from the outbox; once it has it, the server may have
// taken it, and the message is not offered again (it may be delivered).
TEST(SmtpTransport, ASilentServerIsGivenUpWithinTheLimit) {
    smtp::testing::set_time_limit(std::chrono::seconds(1));
    smtp::testing::set_final_reply_limit(std::chrono::seconds(2));
    using Script = std::vector<std::pair<std::string, std::string>>;
    const Script signed_in = {{"EHLO", "250-ok\r\n250 AUTH PLAIN\r\n"}, {"AUTH", "235 ok\r\n"},
                              {"MAIL", "250 ok\r\n"}, {"RCPT", "250 ok\r\n"}};
    const auto then = [&](Script more) {
        Script s = signed_in;
        s.insert(s.end(), more.begin(), more.end());
        return s;
    };
    constexpr const char* kSilent = "the mail server cannot be reached: network error: no answer within 1 seconds";
    struct Case {
        const char* name;
        account::Security security;
        std::optional<std::string> greeting; // none: silent from the start
        Script script;
        const char* error; // the whole text, or its start
        bool later;
        bool unconfirmed;
        int messages; // read whole at the server
    } cases[] = {
        {"the TLS handshake", account::Security::Tls, std::nullopt, {}, kSilent, true, false, 0},
        {"the greeting", account::Security::Plain, std::nullopt, {}, kSilent, true, false, 0},
        {"the answer to DATA", account::Security::Plain, "220 ok\r\n", signed_in, kSilent, true, false, 0},
        {"silent after the dot", account::Security::Plain, "220 ok\r\n", then({{"DATA", "354 go\r\n"}}),
         "the mail server cannot be reached: network error: the message was not answered within 2 seconds", false,
         true, 1},
        {"gone after the dot", account::Security::Plain, "220 ok\r\n", then({{"DATA", "354 go\r\n"}, {".", ""}}),
         "the mail server cannot be reached: Connection error: the message was not answered: ", false, true, 1},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        ScriptedSmtp server(c.greeting, c.script);
        auto t = smtp::transport(
            {c.security == account::Security::Tls ? "localhost" : "127.0.0.1", server.port(), c.security, "jana"},
            "heslo");
        ASSERT_TRUE(t.ok());
        const auto started = std::chrono::steady_clock::now();
        auto sent = smtp::send(*t, "jana@example.org", {"petr@example.org"}, "x\r\n");
        ASSERT_FALSE(sent.ok());
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
        EXPECT_TRUE(sent.error().text().starts_with(c.error)) << sent.error().text();
        EXPECT_EQ(smtp::try_later(sent.error()), c.later) << sent.error().text();
        EXPECT_EQ(smtp::unconfirmed(sent.error()), c.unconfirmed) << sent.error().text();
        EXPECT_EQ(server.messages(), c.messages);
    }
    smtp::testing::set_time_limit(std::chrono::seconds(60));
    smtp::testing::set_final_reply_limit(std::chrono::seconds(600));
}

// The check's NOOP: a negative answer is a server that did not answer; a
// connection lost on the way is told as such.
TEST(SmtpTransport, TheCheckTellsALostConnectionFromANegativeAnswer) {
    struct Case {
        const char* name;
        const char* noop_answer; // empty: the connection is closed
        const char* error;
    } cases[] = {
        {"a negative answer", "500 no\r\n", "the mail server cannot be reached: the mail server did not answer"},
        {"the connection lost", "", "the mail server cannot be reached: Connection error: "},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        ScriptedSmtp server("220 ok\r\n",
                            {{"EHLO", "250-ok\r\n250 AUTH PLAIN\r\n"}, {"AUTH", "235 ok\r\n"}, {"NOOP", c.noop_answer}});
        auto checked = smtp::check({"127.0.0.1", server.port(), account::Security::Plain, "jana"}, "heslo");
        ASSERT_FALSE(checked.ok());
        EXPECT_TRUE(checked.error().text().starts_with(c.error)) << checked.error().text();
    }
}

} // namespace
