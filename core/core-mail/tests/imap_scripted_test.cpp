// The sign-in against a scripted server on loopback: the exchanges that a
// real server rarely shows (odd greetings, refusals, a dropped connection).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <thread>

#include "core_mail/imap.hpp"
#include "mail_peers.hpp"

namespace {

using namespace core_mail;

// One connection, served by the script on a thread of its own.
class Scripted {
public:
    using Script = std::function<void(Scripted&)>;
    explicit Scripted(Script script) {
        listener_ = mail_peers::loopback_listener(port_, 1);
        thread_ = std::thread([this, script] {
            fd_ = ::accept(listener_, nullptr, nullptr);
            if (fd_ >= 0) {
                script(*this);
                ::close(fd_);
            }
        });
    }
    ~Scripted() {
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        if (thread_.joinable())
            thread_.join();
    }
    // Waits for the script to end, once a client has connected and gone, so
    // that `lines` holds everything it read.
    void finish() { thread_.join(); }
    std::uint16_t port() const { return port_; }

    void send(const std::string& s) { (void)!::write(fd_, s.data(), s.size()); }
    std::string line() {
        std::string out;
        char c;
        while (::read(fd_, &c, 1) == 1) {
            out += c;
            if (c == '\n')
                break;
        }
        lines.push_back(out);
        return out;
    }
    std::vector<std::string> lines;

private:
    int listener_ = -1;
    int fd_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
};

core_base::Result<imap::Offers, Error> check(std::uint16_t port, account::Security security,
                                             std::string password = "pa\"ss\\", std::string host = "127.0.0.1") {
    account::ImapSettings s;
    s.imap = {std::move(host), port, security, "jana"};
    return imap::Imap(s, std::move(password)).check();
}

TEST(ImapScripted, StartTlsExchanges) {
    struct Case {
        Scripted::Script script;
        std::string want;
    } cases[] = {
        {[](Scripted& s) { s.send("* PREAUTH ready\r\n"); }, "the mail server: unexpected greeting: * PREAUTH ready"},
        // The stream ends before the greeting, or within it.
        {[](Scripted&) {}, "the mail server: unexpected greeting: "},
        {[](Scripted& s) { s.send("* BYE full "); }, "the mail server: unexpected greeting: * BYE full"},
        {[](Scripted& s) {
             s.send("* OK hi\r\n");
             s.line();
             s.send("* CAPABILITY IMAP4rev1\r\nS1 NO not now \r\n");
         },
         "the mail server: STARTTLS refused: S1 NO not now"},
        {[](Scripted& s) {
             s.send("* OK\r\n");
             s.line();
         },
         "the mail server cannot be reached: the server closed the connection during STARTTLS"},
        // The exchange is text: a line that is not UTF-8 is a stream that
        // cannot be read, the greeting and the answer alike.
        {[](Scripted& s) { s.send("* OK \xff\r\n"); }, "the mail server cannot be reached: stream did not contain valid UTF-8"},
        {[](Scripted& s) {
             s.send("* OK hi\r\n");
             s.line();
             s.send("* \xc3\r\nS1 OK go\r\n");
         },
         "the mail server cannot be reached: stream did not contain valid UTF-8"},
    };
    for (auto& c : cases) {
        TEST_ROW(cases, c);
        Scripted server(c.script);
        auto r = check(server.port(), account::Security::StartTls);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().text(), c.want);
    }
}

// Greets, takes LOGIN with the given answer, then CAPABILITY.
Scripted::Script plain_server(std::string login_answer, std::string capabilities) {
    return [=](Scripted& s) {
        s.send("* OK ready\r\n");
        std::string login = s.line();
        std::string tag = login.substr(0, login.find(' '));
        s.send(tag + " " + login_answer + "\r\n");
        std::string cap = s.line();
        if (cap.empty())
            return;
        std::string cap_tag = cap.substr(0, cap.find(' '));
        s.send("* CAPABILITY " + capabilities + "\r\n" + cap_tag + " OK done\r\n");
    };
}

TEST(ImapScripted, SignInAnswers) {
    {
        Scripted server(plain_server("OK signed in", "IMAP4rev1 LITERAL- MOVE"));
        auto r = check(server.port(), account::Security::Plain);
        ASSERT_TRUE(r.ok()) << r.error().text();
        EXPECT_TRUE(r->literal_plus);
        EXPECT_TRUE(r->moves);
        EXPECT_FALSE(r->uidplus);
        // The password went quoted, its quote and backslash escaped.
        EXPECT_EQ(server.lines.at(0).substr(server.lines.at(0).find(' ')), " LOGIN \"jana\" \"pa\\\"ss\\\\\"\r\n");
    }
    {
        Scripted server(plain_server("NO [AUTHENTICATIONFAILED] wrong", ""));
        EXPECT_EQ(check(server.port(), account::Security::Plain).error(), Error::sign_in_refused());
    }
    {
        Scripted server(plain_server("BAD [CLIENTBUG] what", ""));
        EXPECT_EQ(check(server.port(), account::Security::Plain).error().text(),
                  "the mail server: code: CLIENTBUG, info: what");
    }
    {
        Scripted server(plain_server("OK", "IMAP4rev1"));
        auto r = check(server.port(), account::Security::Plain);
        ASSERT_TRUE(r.ok());
        EXPECT_FALSE(r->literal_plus);
    }
    {
        // The offers come from the answer to CAPABILITY, asked after every
        // sign-in, whatever the sign-in's own answer names.
        Scripted server(plain_server("OK [CAPABILITY IMAP4rev1 UIDPLUS IDLE LITERAL+] signed in", "IMAP4rev1 MOVE"));
        auto r = check(server.port(), account::Security::Plain);
        ASSERT_TRUE(r.ok()) << r.error().text();
        ASSERT_EQ(server.lines.size(), 2u);
        EXPECT_NE(server.lines[1].find(" CAPABILITY\r\n"), std::string::npos);
        EXPECT_TRUE(r->moves);
        EXPECT_FALSE(r->uidplus);
        EXPECT_FALSE(r->idle);
        EXPECT_FALSE(r->literal_plus);
    }
    {
        // A server that says goodbye to the sign-in and closes: the
        // connection was lost, whoever ended it.
        Scripted server([](Scripted& s) {
            s.send("* OK ready\r\n");
            (void)s.line();
            s.send("* BYE going away\r\n");
        });
        EXPECT_EQ(check(server.port(), account::Security::Plain).error().text(),
                  "the mail server cannot be reached: the connection was lost");
    }
}

// A host that resolves but can name no TLS server ("127.1" is an address
// only to the resolver) ends before the handshake: no byte of TLS is sent.
TEST(ImapScripted, AHostThatIsNoNameGetsNoHandshake) {
    struct Case {
        account::Security security;
        Scripted::Script script;
    } cases[] = {
        {account::Security::Tls, [](Scripted& s) { s.line(); }},
        {account::Security::StartTls,
         [](Scripted& s) {
             s.send("* OK hi\r\n");
             s.line();
             s.send("S1 OK go\r\n");
             s.line();
         }},
    };
    for (auto& c : cases) {
        TEST_ROW(cases, c);
        Scripted server(c.script);
        auto r = check(server.port(), c.security, "secret", "127.1");
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().text(), "the mail server: 127.1: invalid dns name");
        server.finish();
        ASSERT_FALSE(server.lines.empty());
        EXPECT_EQ(server.lines.back(), "");
    }
}

TEST(ImapScripted, PasswordWithNonAsciiGoesAsALiteral) {
    Scripted server([](Scripted& s) {
        s.send("* OK ready\r\n");
        std::string login = s.line();
        s.send("+ go on\r\n");
        s.line(); // the literal and the end of the command
        std::string tag = login.substr(0, login.find(' '));
        s.send(tag + " NO nope\r\n");
    });
    auto r = check(server.port(), account::Security::Plain, "heslíčko");
    EXPECT_EQ(r.error(), Error::sign_in_refused());
    ASSERT_GE(server.lines.size(), 2u);
    EXPECT_NE(server.lines[0].find("LOGIN \"jana\" {10}\r\n"), std::string::npos);
    EXPECT_EQ(server.lines[1], "heslíčko\r\n");
}

// The search answer in the forms a server may give it: numbers read from
// the text, and one with more than numbers left to the full reader.
TEST(ImapScripted, PageOfSearchAnswers) {
    struct Case {
        const char* answers;
        std::vector<std::uint32_t> want;
    };
    for (const Case& c : {Case{"* SEARCH 3 10 7\r\n", {10, 7, 3}},
                          Case{"* search  3 10\r\n* SEARCH 7\r\n", {10, 7, 3}},
                          Case{"* SEARCH\r\n", {}},
                          Case{"* SEARCH 2 4 (MODSEQ 9)\r\n", {4, 2}},
                          Case{"* SEARCH 5 99999999999\r\n", {5}}}) {
        SCOPED_TRACE(c.answers);
        Scripted server([&](Scripted& s) {
            plain_server("OK", "IMAP4rev1")(s);
            std::string select = s.line();
            s.send("* OK [UIDVALIDITY 9] ok\r\n" + select.substr(0, select.find(' ')) + " OK [READ-WRITE] done\r\n");
            std::string search = s.line();
            s.send(std::string(c.answers) + search.substr(0, search.find(' ')) + " OK done\r\n");
            std::string fetch = s.line();
            if (!fetch.empty())
                s.send(fetch.substr(0, fetch.find(' ')) + " OK done\r\n");
            // The messages the answer left out were asked after: gone.
            std::string asked = s.line();
            if (!asked.empty())
                s.send("* SEARCH\r\n" + asked.substr(0, asked.find(' ')) + " OK done\r\n");
        });
        account::ImapSettings settings;
        settings.imap = {"127.0.0.1", server.port(), account::Security::Plain, "jana"};
        mail::ListQuery q;
        q.mailbox = "INBOX";
        auto page = imap::Imap(settings, "heslo").page(q, 0, 10);
        ASSERT_TRUE(page.ok()) << page.error().text();
        std::vector<std::string> want;
        for (std::uint32_t u : c.want)
            want.push_back("9:" + std::to_string(u) + ":INBOX");
        EXPECT_EQ(page->ids, want);
        EXPECT_EQ(page->total, c.want.size());
    }
}

// Folder names that are not modified UTF-7, as a server may list them:
// shown as they came, marked as written wrongly; the good ones decoded.
TEST(ImapScripted, FolderNamesAServerWroteWrongly) {
    Scripted server([&](Scripted& s) {
        plain_server("OK", "IMAP4rev1")(s);
        for (std::string line = s.line(); !line.empty(); line = s.line()) {
            const std::string tag = line.substr(0, line.find(' '));
            if (line.find(" LIST ") != std::string::npos)
                s.send("* LIST () \"/\" INBOX\r\n"
                       "* LIST () \"/\" \"&AAA\"\r\n"
                       "* LIST () \"/\" Projekty\r\n"
                       "* LIST () \"/\" \"Projekty/&Jjo!\"\r\n"
                       "* LIST () \"/\" \"Projekty/R&-D &AOE-\"\r\n");
            s.send(tag + " OK done\r\n");
        }
    });
    account::ImapSettings settings;
    settings.imap = {"127.0.0.1", server.port(), account::Security::Plain, "jana"};
    auto listed = imap::Imap(settings, "heslo").list_folders();
    ASSERT_TRUE(listed.ok()) << listed.error().text();
    std::vector<std::pair<std::string, std::string>> got;
    for (const mail::Mailbox& m : listed->list)
        got.emplace_back(m.id, m.name);
    const std::vector<std::pair<std::string, std::string>> want = {
        {"INBOX", "Inbox"},
        {"&AAA", "&AAA"},
        {"Projekty", "Projekty"},
        {"Projekty/&Jjo!", "&Jjo!"},
        {"Projekty/R&-D &AOE-", "R&D á"},
    };
    EXPECT_EQ(got, want);
}

// The folders' counts, asked folder by folder: each answer goes to the
// folder it names (the inbox in any case), an answer naming another folder,
// listed or not, gives the asked one nothing, a refusal leaves its folder
// without counts, and a name that must go as a literal is asked as one.
// Each folder the server lists, in its order, with its message and unread
// counts.
using Counts = std::pair<std::uint64_t, std::uint64_t>;
core_base::Result<std::vector<std::pair<std::string, Counts>>, core_mail::Error> folder_counts(Scripted& server) {
    account::ImapSettings settings;
    settings.imap = {"127.0.0.1", server.port(), account::Security::Plain, "jana"};
    auto listed = imap::Imap(settings, "heslo").list_folders();
    if (!listed.ok())
        return core_base::err(listed.error());
    std::vector<std::pair<std::string, Counts>> out;
    for (const mail::Mailbox& m : listed->list)
        out.push_back({m.id, {m.total_emails, m.unread_emails}});
    return out;
}

TEST(ImapScripted, FolderCountsAskedOneAfterAnother) {
    const std::string wide = "Přijaté";
    const std::string literal = "{" + std::to_string(wide.size()) + "}\r\n";
    Scripted server([&](Scripted& s) {
        plain_server("OK", "IMAP4rev1")(s);
        for (std::string line = s.line(); !line.empty(); line = s.line()) {
            const std::string tag = line.substr(0, line.find(' '));
            if (line.find(" LIST ") != std::string::npos) {
                s.send("* LIST () \"/\" INBOX\r\n* LIST () \"/\" Archiv\r\n* LIST () \"/\" Projekty\r\n"
                       "* LIST () \"/\" Jine\r\n* LIST () \"/\" " + literal + wide + "\r\n" + tag + " OK done\r\n");
            } else if (line.find(" STATUS " + literal) != std::string::npos) {
                s.send("+ go\r\n");
                s.line();
                s.send("* STATUS " + literal + wide + " (MESSAGES 2 UNSEEN 2)\r\n" + tag + " OK done\r\n");
            } else if (line.find(" STATUS \"INBOX\" ") != std::string::npos) {
                s.send("* STATUS inbox (MESSAGES 4 UNSEEN 1)\r\n" + tag + " OK done\r\n");
            } else if (line.find(" STATUS \"Archiv\" ") != std::string::npos) {
                s.send(tag + " NO [NONEXISTENT] gone\r\n");
            } else if (line.find(" STATUS \"Projekty\" ") != std::string::npos) {
                s.send("* STATUS Jine (MESSAGES 9 UNSEEN 9)\r\n* STATUS Projekty (MESSAGES 7 UNSEEN 0)\r\n" + tag +
                       " OK done\r\n");
            } else if (line.find(" STATUS \"Jine\" ") != std::string::npos) {
                s.send("* STATUS Neznama (MESSAGES 5 UNSEEN 5)\r\n" + tag + " OK done\r\n");
            } else {
                s.send(tag + " OK done\r\n");
            }
        }
    });
    const auto counts = folder_counts(server);
    ASSERT_TRUE(counts.ok()) << counts.error().text();
    const std::map<std::string, Counts> got(counts->begin(), counts->end());
    const std::map<std::string, Counts> want = {
        {"INBOX", {4, 1}}, {"Archiv", {0, 0}}, {"Projekty", {7, 0}}, {"Jine", {0, 0}}, {wide, {2, 2}}};
    EXPECT_EQ(got, want);
}

// A count that floods its answer, or a connection that breaks while the
// counts are asked for, costs counts only, never the list already read.
TEST(ImapScripted, CountsThatCannotBeHadLeaveTheListWithThemAt0) {
    Scripted server([&](Scripted& s) {
        plain_server("OK", "IMAP4rev1")(s);
        for (std::string line = s.line(); !line.empty(); line = s.line()) {
            const std::string tag = line.substr(0, line.find(' '));
            if (line.find(" LIST ") != std::string::npos) {
                s.send("* LIST () \"/\" INBOX\r\n* LIST () \"/\" Zaplava\r\n* LIST () \"/\" Archiv\r\n"
                       "* LIST () \"/\" Projekty\r\n" + tag + " OK done\r\n");
            } else if (line.find(" STATUS \"INBOX\" ") != std::string::npos) {
                s.send("* STATUS INBOX (MESSAGES 4 UNSEEN 1)\r\n" + tag + " OK done\r\n");
            } else if (line.find(" STATUS \"Zaplava\" ") != std::string::npos) {
                std::string flood;
                for (int i = 0; i < 100001; ++i)
                    flood += "* STATUS Zaplava (MESSAGES 1 UNSEEN 1)\r\n";
                s.send(flood + tag + " OK done\r\n");
            } else if (line.find(" STATUS ") != std::string::npos) {
                s.send("* STATUS Archiv (MESSA");
                return; // the connection ends mid-answer
            } else {
                s.send(tag + " OK done\r\n");
            }
        }
    });
    const auto got = folder_counts(server);
    ASSERT_TRUE(got.ok()) << got.error().text();
    const std::vector<std::pair<std::string, Counts>> want = {
        {"INBOX", {4, 1}}, {"Zaplava", {0, 0}}, {"Archiv", {0, 0}}, {"Projekty", {0, 0}}};
    EXPECT_EQ(*got, want);
}

} // namespace
