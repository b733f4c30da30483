// The IMAP side's time limits and the listener's refusals, against a
// scripted server on loopback, with the limits shortened so that the test
// does not wait for them.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core_mail/cache.hpp"
#include "core_mail/imap.hpp"
#include "core_mail/jmap_client.hpp"
#include "core_mail/session.hpp"
#include "mail_peers.hpp"
#include "scripted_imap.hpp"
#include "core_mail/imap_testing.hpp"
#include "cache/cache_rows.hpp"
#include "net.hpp"
#include "test_peer/support.hpp"

namespace {

using namespace core_mail;
using namespace std::chrono_literals;
using namespace scripted_imap;

// Jana's account on the scripted IMAP server, sending through the SMTP peer.
account::ImapSettings sending_settings(std::uint16_t imap_port, std::uint16_t smtp_port) {
    account::ImapSettings s;
    s.address = "jana@example.org";
    s.name = "Jana";
    s.imap = {"127.0.0.1", imap_port, account::Security::Plain, "jana"};
    s.smtp = {"127.0.0.1", smtp_port, account::Security::Plain, "jana"};
    return s;
}

// Until `n` operations wait for the account's connection behind the one
// that has it: the sign that they asked for it after that one, in the order
// they asked (a pause would be a guess on a busy machine).
void waiting_behind(const imap::Imap& imap, std::size_t n) {
    for (int i = 0; i < 3000 && imap::testing::waiting_for_connection(imap) < n; ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_GE(imap::testing::waiting_for_connection(imap), n);
}

class ImapLimits : public ::testing::Test {
protected:
    void SetUp() override {
        // Short waits between attempts; the silence limit stays long enough
        // for a loaded machine, except where a test shortens it itself.
        imap::TimeLimits fast;
        fast.silence = 10s;
        fast.first_retry = 50ms;
        fast.longest_retry = 200ms;
        imap::testing::set_time_limits(fast);
    }
    void TearDown() override { imap::testing::set_time_limits({}); }
};

TEST_F(ImapLimits, ASilentServerIsUnreachableAndItsConnectionDropped) {
    imap::TimeLimits fast;
    fast.silence = 300ms;
    imap::testing::set_time_limits(fast);
    ScriptedServer server([](ScriptedServer::Conn& c, int n) {
        sign_in(c);
        if (n == 0) {
            (void)c.line(); // SELECT: no answer, not a byte
            c.drain();
            return;
        }
        std::string select = c.line();
        c.send("* OK [UIDVALIDITY 7] ok\r\n" + tag_of(select) + " OK [READ-WRITE] selected\r\n");
        c.drain();
    });
    auto imap = backend(server.port());
    auto silent = selected(imap, "INBOX");
    ASSERT_FALSE(silent.ok());
    EXPECT_EQ(silent.error().text(),
              "the mail server cannot be reached: 127.0.0.1:" + std::to_string(server.port()) + " does not answer");
    // The next operation signs in afresh.
    auto again = selected(imap, "INBOX");
    ASSERT_TRUE(again.ok()) << again.error().text();
    EXPECT_EQ(server.connections(), 2);
}

// The connect limit counts from before the name is resolved: a resolver
// that keeps its answer is not waited for past the limit.
TEST_F(ImapLimits, ANameThatDoesNotResolveInTimeDoesNotAnswer) {
    imap::TimeLimits fast;
    fast.connect = 300ms;
    imap::testing::set_time_limits(fast);
    ScriptedServer server([](ScriptedServer::Conn& c, int) { sign_in(c); c.drain(); });
    auto imap = backend(server.port());
    std::future<core_base::Result<imap::Folders, Error>> listing;
    std::promise<void> released;
    std::shared_future<void> release = released.get_future().share();
    imap::testing::set_resolver([release](const std::string&) {
        release.wait();
        return std::vector<std::string>{"127.0.0.1"};
    });
    // Released before the listing is waited for, whatever the test found.
    struct Back {
        std::promise<void>& released;
        ~Back() {
            released.set_value();
            imap::testing::set_resolver({});
        }
    } back{released};
    listing = std::async(std::launch::async, [&] { return imap.list_folders(); });
    ASSERT_EQ(listing.wait_for(10s), std::future_status::ready) << "the resolver was waited for";
    auto listed = listing.get();
    ASSERT_FALSE(listed.ok());
    EXPECT_EQ(listed.error().text(),
              "the mail server cannot be reached: 127.0.0.1:" + std::to_string(server.port()) + " does not answer");
    EXPECT_EQ(server.connections(), 0);
}

TEST_F(ImapLimits, AnAnswerSlowerThanTheSilenceLimitInAllButNeverSilentThatLongIsRead) {
    imap::TimeLimits fast;
    fast.silence = 300ms;
    imap::testing::set_time_limits(fast);
    ScriptedServer server([](ScriptedServer::Conn& c, int) {
        sign_in(c);
        std::string select = c.line();
        // A second in all, in pieces a tenth of a second apart.
        for (int i = 0; i < 10; ++i) {
            if (!c.offer("* " + std::to_string(i) + " EXISTS\r\n"))
                return;
            std::this_thread::sleep_for(100ms);
        }
        c.send("* OK [UIDVALIDITY 7] ok\r\n" + tag_of(select) + " OK [READ-WRITE] selected\r\n");
        c.drain();
    });
    auto imap = backend(server.port());
    auto done = selected(imap, "INBOX");
    ASSERT_TRUE(done.ok()) << done.error().text();
    EXPECT_EQ(server.connections(), 1);
}

TEST_F(ImapLimits, ADrippedAnswerEndsAtTheCommandsLimitAndTheNextCommandReconnects) {
    imap::TimeLimits fast;
    fast.silence = 10s;
    fast.command = 300ms;
    imap::testing::set_time_limits(fast);
    std::atomic<bool> dripping{false};
    ScriptedServer server([&](ScriptedServer::Conn& c, int n) {
        sign_in(c);
        if (n == 0) {
            // A literal announced whole and sent a byte at a time: never
            // silent for long, never done. Given up after a few seconds,
            // when it completes the answer.
            std::string select = c.line();
            c.send("* 1 EXISTS\r\n* OK [UIDVALIDITY 5] x\r\n* 1 FETCH (BODY[] {100000}\r\n");
            dripping = true;
            for (int i = 0; i < 250; ++i) {
                if (!c.offer("x"))
                    return;
                std::this_thread::sleep_for(20ms);
            }
            (void)c.offer(std::string(100000 - 250, 'x') + ")\r\n" + tag_of(select) + " OK selected\r\n");
            c.drain();
            return;
        }
        for (;;) {
            std::string command = c.line();
            if (command.empty())
                return;
            c.send("* OK [UIDVALIDITY 9] ok\r\n" + tag_of(command) + " OK [READ-WRITE] selected\r\n");
        }
    });
    auto imap = backend(server.port());
    // Another folder asked for while the first answer drips: it waits for
    // the connection only until the stuck command's limit.
    std::optional<core_base::Result<void, Error>> other;
    std::thread beside([&] {
        while (!dripping)
            std::this_thread::sleep_for(5ms);
        other.emplace(selected(imap, "Archiv"));
    });
    auto stuck = selected(imap, "INBOX");
    beside.join();
    ASSERT_FALSE(stuck.ok());
    EXPECT_EQ(stuck.error(), Error::unreachable("the command did not finish"));
    ASSERT_TRUE(other && other->ok()) << (other ? other->error().text() : "");
    EXPECT_EQ(server.connections(), 2);
}

// Answers the first command of the first connection with a literal sent a
// byte at a time, never finished while the client listens; later
// connections are signed in and told nothing more.
// Answers the command it reads with a literal sent a byte at a time, for as
// long as the client listens.
void drip_a_literal(ScriptedServer::Conn& c, std::atomic<bool>& dripping) {
    (void)c.line();
    c.send("* 1 FETCH (BODY[] {100000}\r\n");
    dripping = true;
    while (c.offer("x"))
        std::this_thread::sleep_for(20ms);
}

ScriptedServer::Script dripping_first(std::atomic<bool>& dripping) {
    return [&dripping](ScriptedServer::Conn& c, int n) {
        sign_in(c);
        if (n == 0) {
            drip_a_literal(c, dripping);
            return;
        }
        c.drain();
    };
}

// The end of the program while a command drips: the operation under way and
// the one waiting for the connection both end at once, and nothing connects
// again; the account's session ends with them.
class Quitting : public ImapLimits {
protected:
    void TearDown() override {
        imap::testing::resume_connections();
        ImapLimits::TearDown();
    }
    static void wait_for(const std::atomic<bool>& flag) {
        for (int i = 0; i < 1000 && !flag; ++i)
            std::this_thread::sleep_for(10ms);
        ASSERT_TRUE(flag);
    }
};

TEST_F(Quitting, AStuckCommandAndItsWaitersEndAtOnce) {
    std::atomic<bool> dripping{false};
    ScriptedServer server(dripping_first(dripping));
    auto imap = backend(server.port());
    auto stuck = std::async(std::launch::async, [&] { return selected(imap, "INBOX"); });
    wait_for(dripping);
    auto waiting = std::async(std::launch::async, [&] { return selected(imap, "Archiv"); });
    // Stopped once the second waits behind the stuck one.
    waiting_behind(imap, 1);
    session::stop_all();
    ASSERT_EQ(stuck.wait_for(5s), std::future_status::ready);
    ASSERT_EQ(waiting.wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(stuck.get().ok());
    EXPECT_FALSE(waiting.get().ok());
    EXPECT_EQ(server.connections(), 1);
}

TEST_F(Quitting, TheSessionEndsWhileItsFirstCommandDrips) {
    struct Granting final : account::Credentials {
        account::Settings settings;
        core_base::Result<account::Grant, account::Denied> grant() const override {
            return account::Grant{account::Endpoint::imap(settings), jmap::Auth::basic("jana", "heslo"), std::nullopt};
        }
    };
    std::atomic<bool> dripping{false};
    ScriptedServer server(dripping_first(dripping));
    test_peer::TempDir dir;
    auto cache = cache::open(dir.path());
    ASSERT_TRUE(cache.ok()) << cache.error().text();
    auto provider = std::make_shared<Granting>();
    provider->settings.address = "jana@example.org";
    provider->settings.imap = {"127.0.0.1", server.port(), account::Security::Plain, "jana"};
    {
        auto started = session::Session::start("a1", "Účet", *cache, provider);
        wait_for(dripping);
        // The views go, as they do when the window closes; then the quit.
    }
    session::stop_all();
    EXPECT_TRUE(session::settle(5s));
    EXPECT_EQ(server.connections(), 1);
}

// The first command of the first connection is answered late: after the
// given while (a slow server's answer), or never (its answer drips for as
// long as the client listens). Every other command is answered at once (a
// folder's UIDVALIDITY 9 and an empty search), and the commands are noted in
// the order they came.
class FirstAnswerHeld {
public:
    explicit FirstAnswerHeld(std::optional<std::chrono::milliseconds> slow = std::nullopt)
        : server_([this, slow](ScriptedServer::Conn& c, int n) {
              sign_in(c);
              for (bool first = n == 0;; first = false) {
                  if (first && !slow) {
                      drip_a_literal(c, asked);
                      return;
                  }
                  std::string command = c.line();
                  if (command.empty())
                      return;
                  {
                      std::lock_guard lock(mu_);
                      commands_.push_back(command.substr(command.find(' ') + 1));
                  }
                  if (first) {
                      asked = true;
                      std::this_thread::sleep_for(*slow);
                  }
                  c.send("* OK [UIDVALIDITY 9] ok\r\n* SEARCH\r\n" + tag_of(command) + " OK done\r\n");
              }
          }) {}
    std::uint16_t port() const { return server_.port(); }
    int connections() const { return server_.connections(); }
    std::vector<std::string> commands() {
        std::lock_guard lock(mu_);
        return commands_;
    }
    void wait_until_asked() {
        for (int i = 0; i < 1000 && !asked; ++i)
            std::this_thread::sleep_for(10ms);
        ASSERT_TRUE(asked);
    }
    std::atomic<bool> asked{false};

private:
    std::mutex mu_;
    std::vector<std::string> commands_;
    ScriptedServer server_;
};

// A slow answer holds the account's connection: what is asked for meanwhile,
// by the session or by the user, waits its turn in the order asked, and
// nothing is cut.
TEST_F(ImapLimits, OperationsTakeTheConnectionInTheOrderTheyAskedForIt) {
    FirstAnswerHeld server(2500ms);
    auto imap = backend(server.port());
    auto first = std::async(std::launch::async, [&] { return selected(imap, "INBOX"); });
    server.wait_until_asked();
    auto second = std::async(std::launch::async, [&] { return selected(imap, "Trash"); });
    waiting_behind(imap, 1);
    auto third = std::async(std::launch::async, [&] { return selected(imap, "Archiv"); });
    for (auto* done : {&first, &second, &third}) {
        ASSERT_EQ(done->wait_for(20s), std::future_status::ready);
        auto r = done->get();
        EXPECT_TRUE(r.ok()) << r.error().text();
    }
    EXPECT_EQ(server.commands(),
              (std::vector<std::string>{"SELECT \"INBOX\"\r\n", "SELECT \"Trash\"\r\n", "SELECT \"Archiv\"\r\n"}));
    EXPECT_EQ(server.connections(), 1);
}

// The FETCH answer of message n of a page, its header literal announced as
// `declared` bytes (its true length when none is given).
std::string fetched(int n, std::optional<std::size_t> declared = std::nullopt) {
    const std::string header = "Subject: zprava " + std::to_string(n) + "\r\nFrom: eva@example.org\r\n\r\n";
    return "* " + std::to_string(n) + " FETCH (UID " + std::to_string(n) +
           " FLAGS () INTERNALDATE \"01-Jan-2024 10:0" + std::to_string(n) + ":00 +0100\" RFC822.SIZE 100 BODY[HEADER] {" +
           std::to_string(declared.value_or(header.size())) + "}\r\n" + header + " BODY[TEXT]<0> {4}\r\ntelo)\r\n";
}

// A folder of three messages; `fetch` answers the page's FETCH on the
// connection with the given number.
ScriptedServer::Script three_messages(std::function<void(ScriptedServer::Conn&, int, const std::string&)> fetch) {
    return [fetch](ScriptedServer::Conn& c, int n) {
        sign_in(c);
        for (;;) {
            std::string command = c.line();
            if (command.empty())
                return;
            const std::string tag = tag_of(command);
            if (command.find(" SELECT ") != std::string::npos)
                c.send("* 3 EXISTS\r\n* OK [UIDVALIDITY 4] ok\r\n" + tag + " OK [READ-WRITE] selected\r\n");
            else if (command.find(" UID SEARCH ") != std::string::npos)
                c.send("* SEARCH 1 2 3\r\n" + tag + " OK done\r\n");
            else if (command.find(" UID FETCH ") != std::string::npos)
                fetch(c, n, tag);
            else
                c.send(tag + " OK done\r\n");
        }
    };
}

mail::Page page_of_inbox(std::uint16_t port, core_base::Result<mail::Page, Error>* failed = nullptr) {
    mail::ListQuery q;
    q.mailbox = "INBOX";
    auto page = mail::page(mail::Backend(backend(port)), q, 0, 50);
    if (failed)
        *failed = page;
    return page.ok() ? *page : mail::Page{};
}

TEST_F(ImapLimits, AByeInTheMiddleOfAPageIsAskedAgainOnANewConnection) {
    ScriptedServer server(three_messages([](ScriptedServer::Conn& c, int n, const std::string& tag) {
        if (n == 0) {
            c.send(fetched(3) + "* BYE shutting down\r\n");
            ::shutdown(c.fd, SHUT_WR);
            c.drain();
            return;
        }
        c.send(fetched(3) + fetched(2) + fetched(1) + tag + " OK done\r\n");
    }));
    core_base::Result<mail::Page, Error> page = core_base::err(Error{});
    page_of_inbox(server.port(), &page);
    ASSERT_TRUE(page.ok()) << page.error().text();
    EXPECT_EQ(page->summaries.size(), 3u);
    EXPECT_EQ(page->total, 3u);
    EXPECT_EQ(server.connections(), 2);
}

TEST_F(ImapLimits, AByeThatComesAgainEndsThePageWithWhatHappened) {
    ScriptedServer server(three_messages([](ScriptedServer::Conn& c, int, const std::string&) {
        c.send(fetched(3) + "* BYE shutting down\r\n");
        ::shutdown(c.fd, SHUT_WR);
        c.drain();
    }));
    core_base::Result<mail::Page, Error> page = core_base::err(Error{});
    page_of_inbox(server.port(), &page);
    ASSERT_FALSE(page.ok());
    EXPECT_EQ(page.error(), Error::unreachable("the connection was lost"));
    EXPECT_EQ(server.connections(), 2);
}

// A header literal shorter than announced takes in the answer after it: one
// that then does not read, and one that reads whole with the next message's
// answer inside it. Either way the page says it failed rather than show the
// messages it kept.
TEST_F(ImapLimits, ALiteralShorterThanAnnouncedFailsThePage) {
    const std::size_t header = std::string("Subject: zprava 2\r\nFrom: eva@example.org\r\n\r\n").size();
    const std::size_t rest = std::string(" BODY[TEXT]<0> {4}\r\ntelo)\r\n").size();
    for (std::size_t declared : {header + 40, header + rest + fetched(1).size() - 3}) {
        SCOPED_TRACE(declared);
        ScriptedServer server(three_messages([declared](ScriptedServer::Conn& c, int, const std::string& tag) {
            c.send(fetched(3) + fetched(2, declared) + fetched(1) + tag + " OK done\r\n");
        }));
        core_base::Result<mail::Page, Error> page = core_base::err(Error{});
        page_of_inbox(server.port(), &page);
        ASSERT_FALSE(page.ok()) << page->summaries.size();
        EXPECT_EQ(page.error(), Error::server("the answer about a message cannot be read"));
    }
}

// A SEARCH that names a UID its FETCH never answers: the folder's messages
// are the page, the count is theirs, and the page says how many the server
// left out, on the connection that served it.
TEST_F(ImapLimits, AMessageTheServerListsAndDoesNotDeliverIsLeftOutAndCounted) {
    ScriptedServer server(three_messages([](ScriptedServer::Conn& c, int, const std::string& tag) {
        c.send(fetched(3) + fetched(1) + tag + " OK done\r\n");
    }));
    core_base::Result<mail::Page, Error> page = core_base::err(Error{});
    page_of_inbox(server.port(), &page);
    ASSERT_TRUE(page.ok()) << page.error().text();
    EXPECT_EQ(page->summaries.size(), 2u);
    EXPECT_EQ(page->ids.size(), 2u);
    EXPECT_EQ(page->total, 2u);
    EXPECT_EQ(page->undelivered, 1u);
    EXPECT_EQ(server.connections(), 1);
}

// An answer about a message that does not read, and that names its message,
// costs that message alone: the others are the page, the count is theirs and
// the page says how many did not read, on the connection that served it. One
// that names none fails the page with what the reader found, rather than
// leave a message out unsaid.
TEST_F(ImapLimits, AnAnswerThatDoesNotReadIsLeftOutAndCountedWhenItNamesItsMessage) {
    const struct {
        std::string answer;
        bool listed;
    } cases[] = {
        {"* 2 FETCH (UID 2 FLAGS (\\Seen)\r\n", true},
        {"* 2 FETCH (UID 2 FLAGS () BODYSTRUCTURE ((\"text\" \"plain\" (\"charset\" \"utf-8\") NIL NIL \"7bit\" 4 1)"
         "(\"application\" \"pdf\" (\"name\" \"UID 9.pdf\") NIL NIL \"base64\" 900) \"mixed\")\r\n",
         true},
        {"* 2 FETCH (FLAGS (\\Seen)\r\n", false},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.answer);
        ScriptedServer server(three_messages([&one](ScriptedServer::Conn& c, int, const std::string& tag) {
            c.send(fetched(3) + one.answer + fetched(1) + tag + " OK done\r\n");
        }));
        core_base::Result<mail::Page, Error> page = core_base::err(Error{});
        page_of_inbox(server.port(), &page);
        if (!one.listed) {
            ASSERT_FALSE(page.ok());
            EXPECT_EQ(page.error().kind, Error::Kind::Server);
            EXPECT_TRUE(page.error().first.starts_with("parse: ")) << page.error().text();
            continue;
        }
        ASSERT_TRUE(page.ok()) << page.error().text();
        ASSERT_EQ(page->summaries.size(), 2u);
        EXPECT_EQ(page->summaries[0].subject, "zprava 3");
        EXPECT_EQ(page->summaries[1].subject, "zprava 1");
        EXPECT_EQ(page->ids, (std::vector<std::string>{"4:3:INBOX", "4:1:INBOX"}));
        EXPECT_EQ(page->total, 2u);
        EXPECT_EQ(page->unreadable, 1u);
        EXPECT_EQ(page->undelivered, 0u);
        EXPECT_EQ(server.connections(), 1);
    }
}

// A server that signs in and hands every command, with its tag, to
// `answer`, until that gives false or the client goes.
ScriptedServer::Script answering(std::function<bool(ScriptedServer::Conn&, const std::string&, const std::string&)> answer) {
    return [answer](ScriptedServer::Conn& c, int) {
        sign_in(c);
        for (;;) {
            const std::string command = c.line();
            if (command.empty() || !answer(c, command, tag_of(command)))
                return;
        }
    };
}

// A message whose stream ends inside it, or whose server sends less than
// it announced and then ends its answer: what came is the message, told as
// cut and sized as the server said; the connection goes with the stream.
TEST_F(ImapLimits, AMessageWhoseStreamEndsInsideItComesAsFarAsItCame) {
    const std::string came = "Subject: Faktura\r\nContent-Type: text/plain\r\n\r\n" + std::string(200, 'a');
    for (const bool answer_ends : {false, true}) {
        SCOPED_TRACE(answer_ends ? "the answer ends short" : "the stream ends");
        ScriptedServer server(answering([&](ScriptedServer::Conn& c, const std::string& command, const std::string& tag) {
            if (command.find(" SELECT ") != std::string::npos) {
                c.send("* 1 EXISTS\r\n* OK [UIDVALIDITY 4] ok\r\n" + tag + " OK [READ-WRITE] selected\r\n");
            } else if (command.find(" UID FETCH ") != std::string::npos) {
                c.send("* 1 FETCH (UID 5 FLAGS (\\Seen) RFC822.SIZE 900 BODY[] {900}\r\n" + came +
                       (answer_ends ? ")\r\n" + tag + " OK done\r\n" : ""));
                if (!answer_ends) {
                    ::shutdown(c.fd, SHUT_WR);
                    c.drain();
                    return false;
                }
            } else {
                c.send(tag + " OK done\r\n");
            }
            return true;
        }));
        if (answer_ends) {
            imap::TimeLimits quick;
            quick.silence = 2s;
            imap::testing::set_time_limits(quick);
        }
        auto fetched = backend(server.port()).fetch("INBOX", 4, 5);
        ASSERT_TRUE(fetched.ok()) << fetched.error().text();
        EXPECT_TRUE(fetched->cut);
        EXPECT_EQ(fetched->raw, came);
        EXPECT_EQ(fetched->size, 900u);
        EXPECT_EQ(fetched->flags, std::vector<std::string>{"\\Seen"});
    }
}

// A folder whose LIST line does not read costs itself alone: the others are
// listed, with their counts, and the list says how many were left out.
TEST_F(ImapLimits, AFolderWhoseLineDoesNotReadIsLeftOutAndCounted) {
    ScriptedServer server(answering([](ScriptedServer::Conn& c, const std::string& command, const std::string& tag) {
        const std::size_t status = command.find("STATUS ");
        if (command.find(" LIST ") != std::string::npos)
            c.send("* LIST () \"/\" INBOX\r\n* LIST (\\HasNoChildren \"/\" \"Rozbita\r\n* LIST () \"/\"\r\n"
                   "* LIST () \"/\" Archiv\r\n" + tag + " OK done\r\n");
        else if (status != std::string::npos)
            c.send("* STATUS " + command.substr(status + 7, command.find(" (") - status - 7) +
                   " (MESSAGES 2 UNSEEN 1)\r\n" + tag + " OK done\r\n");
        else
            c.send(tag + " OK done\r\n");
        return true;
    }));
    auto listed = backend(server.port()).list_folders();
    ASSERT_TRUE(listed.ok()) << listed.error().text();
    ASSERT_EQ(listed->list.size(), 2u);
    EXPECT_EQ(listed->list[0].id, "INBOX");
    EXPECT_EQ(listed->list[1].id, "Archiv");
    EXPECT_EQ(listed->list[1].total_emails, 2u);
    EXPECT_EQ(listed->unreadable, 2u);
    EXPECT_EQ(server.connections(), 1);
}

// A pass held by a dripping answer, with nobody asking for anything else:
// when the command is cut, the status says what happened.
TEST_F(ImapLimits, AStuckSynchronisationEndsAtTheCommandLimit) {
    imap::TimeLimits fast;
    fast.command = 3s;
    imap::testing::set_time_limits(fast);
    FirstAnswerHeld server;
    account::ImapSettings settings;
    settings.imap = {"127.0.0.1", server.port(), account::Security::Plain, "jana"};
    test_peer::TempDir dir;
    auto cache = cache::open(dir.path());
    ASSERT_TRUE(cache.ok()) << cache.error().text();
    ASSERT_TRUE(cache::run(*cache, cache::statements::kUpsertAccount, {"a1", "Účet", "imap://x", "jana"}).ok());
    session::Target target{"a1", *cache, core_base::Channel<session::Event>::unbounded()};
    session::sync_pass(target, mail::Backend(imap::Imap(settings, "heslo")));
    std::vector<std::string> seen;
    while (auto e = target.events->try_recv())
        if (auto* st = std::get_if<session::Status>(&*e))
            seen.push_back(st->kind == session::Status::Kind::Connecting ? "Connecting"
                           : st->kind == session::Status::Kind::Ready    ? "Ready"
                                                                         : "Trouble " + st->trouble->text());
    EXPECT_EQ(seen, (std::vector<std::string>{"Trouble the mail server cannot be reached: the command did not finish"}));
}

TEST_F(ImapLimits, AFloodOfUntaggedAnswersFailsTheCommandAndDropsTheConnection) {
    ScriptedServer server([](ScriptedServer::Conn& c, int n) {
        sign_in(c);
        std::string select = c.line();
        if (n == 0) {
            std::string lines;
            for (int i = 0; i < 1000; ++i)
                lines += "* 1 EXISTS\r\n";
            for (int i = 0; i < 101; ++i)
                if (!c.offer(lines))
                    return;
        }
        (void)c.offer("* OK [UIDVALIDITY 3] ok\r\n" + tag_of(select) + " OK selected\r\n");
        c.drain();
    });
    auto imap = backend(server.port());
    auto flooded = selected(imap, "INBOX");
    ASSERT_FALSE(flooded.ok());
    EXPECT_EQ(flooded.error(), Error::server("too many answers to one command"));
    auto again = selected(imap, "INBOX");
    ASSERT_TRUE(again.ok()) << again.error().text();
    EXPECT_EQ(server.connections(), 2);
}

// A send made while a slow answer holds the account's connection delivers at
// once, then waits its turn for the mark and the Sent copy, and gives the
// copy's id.
TEST_F(ImapLimits, TheSentCopyWaitsForTheConnectionAndIsWhatTheSendGives) {
    auto& smtp = mail_peers::smtpd();
    ASSERT_TRUE(smtp.running()) << smtp.why();
    std::atomic<bool> asked{false};
    std::mutex mu;
    std::vector<std::string> commands;
    ScriptedServer server([&](ScriptedServer::Conn& c, int) {
        sign_in(c);
        for (bool first = true;; first = false) {
            std::string command = c.line();
            if (command.empty())
                return;
            const std::string tag = tag_of(command);
            {
                std::lock_guard lock(mu);
                commands.push_back(command.substr(command.find(' ') + 1, command.find_first_of(" \r", command.find(' ') + 1) - command.find(' ') - 1));
            }
            const std::size_t open = command.rfind('{');
            if (first) {
                asked = true;
                std::this_thread::sleep_for(1500ms);
                c.send("* OK [UIDVALIDITY 3] ok\r\n" + tag + " OK [READ-WRITE] selected\r\n");
            } else if (command.find(" APPEND ") != std::string::npos && open != std::string::npos) {
                c.send("+ go\r\n");
                (void)c.bytes(std::stoul(command.substr(open + 1)));
                (void)c.line();
                c.send(tag + " OK appended\r\n");
            } else if (command.find(" SELECT ") != std::string::npos) {
                c.send("* OK [UIDVALIDITY 7] ok\r\n" + tag + " OK [READ-WRITE] selected\r\n");
            } else if (command.find(" UID SEARCH HEADER") != std::string::npos) {
                c.send("* SEARCH 12\r\n" + tag + " OK found\r\n");
            } else {
                c.send(tag + " OK done\r\n");
            }
        }
    });
    imap::Imap imap(sending_settings(server.port(), smtp.plain_port()), "heslo");
    auto stuck = std::async(std::launch::async, [&] { return selected(imap, "INBOX"); });
    for (int i = 0; i < 1000 && !asked; ++i)
        std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(asked);
    mail::Draft draft;
    draft.to = {{"petr@example.org", std::nullopt}};
    draft.subject = "Odpověď";
    draft.text = "text";
    draft.replying_to = "3:5:INBOX";
    const std::vector<mail::Mailbox> boxes = {{"Sent", "Sent", std::nullopt, "sent", 0, 0, 0}};
    const std::size_t before = smtp.received().size();
    auto sent = imap.send({"jana@example.org", "Jana", "jana@example.org"}, draft, boxes);
    ASSERT_TRUE(sent.ok()) << sent.error().text();
    EXPECT_EQ(*sent, "7:12:Sent");
    EXPECT_EQ(smtp.received().size(), before + 1);
    ASSERT_TRUE(stuck.get().ok());
    std::lock_guard lock(mu);
    EXPECT_EQ(commands, (std::vector<std::string>{"SELECT", "UID", "APPEND", "SELECT", "UID"}));
}

// The Sent copy goes as a synchronising literal: a LITERAL- server refuses a
// non-synchronising one over 4096 bytes, and the copy would be lost.
TEST_F(ImapLimits, TheSentCopyWaitsForTheGoAheadOfALiteralMinusServer) {
    auto& smtp = mail_peers::smtpd();
    ASSERT_TRUE(smtp.running()) << smtp.why();
    std::atomic<std::size_t> appended{0};
    ScriptedServer server([&](ScriptedServer::Conn& c, int) {
        sign_in(c, "IMAP4rev1 LITERAL-");
        for (;;) {
            std::string command = c.line();
            if (command.empty())
                return;
            const std::string tag = tag_of(command);
            const std::size_t open = command.rfind('{');
            if (command.find(" APPEND ") != std::string::npos && open != std::string::npos) {
                const std::size_t count = std::stoul(command.substr(open + 1));
                if (command.ends_with("+}\r\n") && count > 4096) {
                    c.send(tag + " BAD literal too big\r\n");
                    continue;
                }
                c.send("+ go\r\n");
                appended = c.bytes(count).size();
                (void)c.line(); // the end of the command
                c.send(tag + " OK appended\r\n");
            } else if (command.find(" SELECT ") != std::string::npos) {
                c.send("* OK [UIDVALIDITY 1]\r\n" + tag + " OK [READ-WRITE] selected\r\n");
            } else if (command.find("UID SEARCH HEADER") != std::string::npos) {
                c.send("* SEARCH 5\r\n" + tag + " OK found\r\n");
            } else {
                c.send(tag + " NO not here\r\n");
            }
        }
    });
    imap::Imap imap(sending_settings(server.port(), smtp.plain_port()), "heslo");
    mail::Draft draft;
    draft.to = {{"petr@example.org", std::nullopt}};
    draft.subject = "Dlouhá zpráva";
    draft.text = std::string(6000, 'x');
    const std::vector<mail::Mailbox> boxes = {{"Sent", "Sent", std::nullopt, "sent", 0, 0, 0}};
    auto sent = imap.send({"jana@example.org", "Jana", "jana@example.org"}, draft, boxes);
    ASSERT_TRUE(sent.ok()) << sent.error().text();
    EXPECT_EQ(*sent, "1:5:Sent");
    EXPECT_GT(appended.load(), 6000u);
}

TEST_F(ImapLimits, ListenerEndsAnAttemptOnARefusedIdleAndTriesAgain) {
    std::mutex mu;
    std::vector<std::string> idles;
    ScriptedServer server([&](ScriptedServer::Conn& c, int n) {
        sign_in(c);
        std::string select = c.line();
        c.send("* 3 EXISTS\r\n" + tag_of(select) + " OK [READ-WRITE] selected\r\n");
        std::string idle = c.line();
        {
            std::lock_guard lock(mu);
            idles.push_back(idle.substr(idle.find(' ') + 1));
        }
        if (n == 0) {
            c.send(tag_of(idle) + " NO not now\r\n");
            c.drain();
            return;
        }
        // The second attempt idles; a new message ends the wait.
        c.send("+ idling\r\n* OK still here\r\n* 4 EXISTS\r\n");
        std::string done = c.line();
        c.send(tag_of(idle) + " OK idle done\r\n");
        {
            std::lock_guard lock(mu);
            idles.push_back(done);
        }
        c.drain();
    });
    auto imap = backend(server.port());
    auto notices = imap.listen();
    // Each connection tells of a change once it has selected the inbox; the
    // refusal wakes the session, whose own pass then finds out what the
    // server does; the new message ends the second connection's wait.
    for (const char* what : {"the first selection", "the refusal", "the second selection", "the new message"}) {
        auto got = notices.next_for(10s);
        ASSERT_TRUE(got) << what;
        EXPECT_EQ(*got, (push::Changed{true, true})) << what;
    }
    EXPECT_EQ(server.connections(), 2);
    // The notice comes as the new message is read; DONE follows it, so the
    // server may not have it yet.
    for (int i = 0; i < 200; ++i) {
        {
            std::lock_guard lock(mu);
            if (idles.size() >= 3)
                break;
        }
        std::this_thread::sleep_for(50ms);
    }
    std::lock_guard lock(mu);
    EXPECT_EQ(idles, (std::vector<std::string>{"IDLE\r\n", "IDLE\r\n", "DONE\r\n"}));
}

// A server that signs in, selects and then idles for as long as it is asked,
// noting each command (DONE, or the command without its tag) in `seen`;
// `go_ahead(n)` is what it answers the nth IDLE with.
std::function<void(ScriptedServer::Conn&, int)> idling(std::mutex& mu, std::vector<std::string>& seen,
                                                      std::function<std::string(int)> go_ahead) {
    return [&mu, &seen, go_ahead](ScriptedServer::Conn& c, int) {
        sign_in(c);
        std::string select = c.line();
        c.send("* 3 EXISTS\r\n" + tag_of(select) + " OK [READ-WRITE] selected\r\n");
        std::string idle_tag;
        int idles = 0;
        for (;;) {
            std::string line = c.line();
            if (line.empty())
                return;
            {
                std::lock_guard lock(mu);
                seen.push_back(line == "DONE\r\n" ? line : line.substr(line.find(' ') + 1));
            }
            if (line.find(" IDLE") != std::string::npos) {
                idle_tag = tag_of(line);
                c.send(go_ahead(++idles));
            } else if (line == "DONE\r\n") {
                c.send(idle_tag + " OK done\r\n");
            } else if (line.find(" LOGOUT") != std::string::npos) {
                c.send("* BYE\r\n" + tag_of(line) + " OK bye\r\n");
                return;
            }
        }
    };
}

// The end of the program while a listener idles, its session going at the
// same moment: the socket is closed under the listener's read, then the
// receiver's going wakes that read. Both wake-ups wait their turn on the
// listener's strand while the runtime's threads are held, so they come in
// that order every time (at a quit they do now and then): the listener ends
// without a failure, and nothing of the process goes with it.
TEST_F(Quitting, AListenerWokenAfterItsSocketClosedEndsQuietly) {
    std::mutex mu;
    std::vector<std::string> seen;
    ScriptedServer server(idling(mu, seen, [](int) { return std::string("+ idling\r\n"); }));
    auto imap = backend(server.port());
    std::optional<push::Receiver> notices = imap.listen();
    ASSERT_TRUE(notices->next_for(10s)) << "the inbox was not selected";
    for (int i = 0; i < 1000 && imap::testing::idle_reads() == 0; ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(imap::testing::idle_reads(), 1u) << "the listener does not wait in IDLE";

    // Both threads of the runtime held, so that nothing runs on the strand
    // until the two wake-ups are queued there.
    std::atomic<int> held{0};
    std::promise<void> released;
    std::shared_future<void> release = released.get_future().share();
    for (int i = 0; i < 2; ++i)
        asio::post(net::Runtime::get().io, [&held, release] {
            ++held;
            release.wait();
        });
    for (int i = 0; i < 1000 && held < 2; ++i)
        std::this_thread::sleep_for(10ms);
    if (held < 2)
        released.set_value();
    ASSERT_EQ(held.load(), 2) << "the runtime's threads were not held";
    session::stop_all();
    notices.reset();
    released.set_value();
    EXPECT_TRUE(session::settle(10s)) << "the listener did not end";
}

// A message that arrives after the inbox was selected, or between one idle
// wait and the next, is told before the server idles again: it wakes the
// session then, not at the end of the next wait.
TEST_F(ImapLimits, NewsBeforeTheGoAheadWakesTheSessionAtOnce) {
    std::mutex mu;
    std::vector<std::string> seen;
    ScriptedServer server(idling(mu, seen, [](int n) {
        return n == 1 ? std::string("* 4 EXISTS\r\n+ idling\r\n") : std::string("+ idling\r\n");
    }));
    {
        auto imap = backend(server.port());
        auto notices = imap.listen();
        // The selection's notice, then the one of the message told on the
        // way to the first go-ahead, long before the wait's nine minutes.
        EXPECT_TRUE(notices.next_for(5s)) << "the selection";
        EXPECT_TRUE(notices.next_for(5s)) << "the message told before the go-ahead";
        EXPECT_FALSE(notices.next_for(300ms)) << "the second wait has no news";
    }
    std::lock_guard lock(mu);
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[0], "IDLE\r\n");
    EXPECT_EQ(seen[1], "DONE\r\n");
    EXPECT_EQ(seen[2], "IDLE\r\n");
}

TEST_F(ImapLimits, QuietIdleIsRenewedAndAGoneReceiverLogsOut) {
    imap::TimeLimits fast;
    fast.idle_wait = 200ms;
    imap::testing::set_time_limits(fast);
    std::mutex mu;
    std::vector<std::string> seen;
    ScriptedServer server(idling(mu, seen, [](int) { return std::string("+ idling\r\n"); }));
    {
        auto imap = backend(server.port());
        auto notices = imap.listen();
        // No news: the wait ends at its limit, each time with a notice.
        EXPECT_TRUE(notices.next_for(5s));
        EXPECT_TRUE(notices.next_for(5s));
    }
    for (int i = 0; i < 200; ++i) {
        {
            std::lock_guard lock(mu);
            if (!seen.empty() && seen.back() == "LOGOUT\r\n")
                break;
        }
        std::this_thread::sleep_for(20ms);
    }
    std::lock_guard lock(mu);
    ASSERT_GE(seen.size(), 5u);
    EXPECT_EQ(seen.back(), "LOGOUT\r\n");
    EXPECT_EQ(seen[0], "IDLE\r\n");
    EXPECT_EQ(seen[1], "DONE\r\n");
    EXPECT_EQ(server.connections(), 1);
}

} // namespace

namespace {

TEST(ImapBlobs, UploadsAndIdsThatNameNoAttachment) {
    auto imap = backend(1); // nothing listens there
    std::string a = imap.upload("application/pdf", "%PDF");
    std::string b = imap.upload("application/pdf", "%PDF");
    std::string empty = imap.upload("text/plain", "");
    EXPECT_NE(a, b);
    for (const std::string& id : {a, b, empty}) {
        ASSERT_EQ(id.size(), 39u);
        EXPECT_EQ(id.substr(0, 7), "upload:");
        EXPECT_EQ(id.find_first_not_of("0123456789abcdef", 7), std::string::npos);
    }
    // Answered from memory, with no server to ask.
    EXPECT_EQ(imap.blob(a).value_or("?"), "%PDF");
    EXPECT_EQ(imap.blob(empty).value_or("?"), "");
    // Nor is the server asked for a position that is no 64-bit number.
    for (const char* id : {"3:17:INBOX", "3:17:INBOX#", "3:17:INBOX#-1", "3:17:INBOX#x", "INBOX#0", "upload:abc",
                           "3:17:INBOX#+", "3:17:INBOX#++0", "3:17:INBOX#18446744073709551616",
                           "3:17:INBOX#99999999999999999999999"})
        EXPECT_EQ(imap.blob(id).error(), Error::no_such_message()) << id;
    // A position with a plus sign is a position, and so is the largest one:
    // the server is asked.
    for (const char* id : {"3:17:Sl#zka#+0", "3:17:INBOX#18446744073709551615"})
        EXPECT_EQ(imap.blob(id).error().kind, Error::Kind::Unreachable) << id;
}

TEST(PushChannel, RoomEndAndGoneReceiver) {
    auto [sender, receiver] = push::channel();
    for (std::size_t i = 0; i < push::kRoom; ++i)
        EXPECT_EQ(sender.offer({true, true}, [] {}), push::Sender::Offer::Sent);
    bool woken = false;
    EXPECT_EQ(sender.offer({true, false}, [&] { woken = true; }), push::Sender::Offer::Full);
    EXPECT_EQ(receiver.next(), (push::Changed{true, true}));
    EXPECT_TRUE(woken);
    {
        auto [s2, r2] = push::channel();
        EXPECT_TRUE(s2.send({false, true}));
        std::thread([s = std::move(s2)]() mutable { (void)s; }).join(); // the listener ends
        EXPECT_FALSE(r2.ended());
        EXPECT_EQ(r2.next(), (push::Changed{false, true}));
        EXPECT_EQ(r2.next(), std::nullopt);
        EXPECT_TRUE(r2.ended());
    }
    bool closed = false;
    EXPECT_TRUE(sender.on_close([&] { closed = true; }));
    { push::Receiver gone = std::move(receiver); }
    EXPECT_TRUE(closed);
    EXPECT_TRUE(sender.closed());
    EXPECT_FALSE(sender.send({true, true}));
    EXPECT_EQ(sender.offer({true, true}, [] {}), push::Sender::Offer::Closed);
}

} // namespace
