// What the IMAP side makes of a scripted server's answers that a real server
// gives only when something goes wrong: a folder list whose counts cannot all
// be had, an IDLE refused.
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core_mail/imap.hpp"
#include "core_mail/imap_reader.hpp"
#include "imap/connection.hpp"
#include "scripted_imap.hpp"
#include "test_peer/rows.hpp"

namespace {

using namespace core_mail;
using namespace scripted_imap;

// Lists three folders, then answers the counts with `status`, which reads
// the STATUS commands as the client sends them, one after another.
ScriptedServer::Script three_folders(std::function<void(ScriptedServer::Conn&)> status) {
    // The script holds its own copy of `status`, since it runs after this function has returned.
    // The connection number goes unused, so a client that connected again would be given the same
    // answers.
    return [status](ScriptedServer::Conn& c, int) {
        sign_in(c, "IMAP4rev1 LITERAL+");
        // The tag of the LIST command is needed below: the three folders are untagged lines, and
        // the client takes the list as complete at the OK that bears its own tag.
        std::string list = c.line();
        c.send("* LIST () \"/\" \"INBOX\"\r\n* LIST () \"/\" \"Archiv\"\r\n* LIST () \"/\" \"Prace\"\r\n" + tag_of(list) +
               " OK done\r\n");
        status(c);
        c.drain();
    };
}

// The untagged answer to one STATUS: counts("INBOX", 5, 2) gives * STATUS "INBOX" (MESSAGES 5
// UNSEEN 2). The name is quoted but not escaped, so it must hold no quote or backslash.
std::string counts(const std::string& folder, int messages, int unseen) {
    return "* STATUS \"" + folder + "\" (MESSAGES " + std::to_string(messages) + " UNSEEN " + std::to_string(unseen) +
           ")\r\n";
}

TEST(ImapAnswers, CountsThatCannotBeHadAreZeroAndTheListStands) {
    struct Case {
        const char* name;
        std::function<void(ScriptedServer::Conn&)> status;
        std::vector<std::string> want; // "name total/unread" of each folder
    } cases[] = {
        {"the connection breaks after the first answer",
         [](ScriptedServer::Conn& c) {
             // The tag comes from the command just read, so this answer cannot go out before the
             // first STATUS has arrived. Closing both directions then leaves Archiv and Prace
             // without counts.
             c.send(counts("INBOX", 5, 2) + tag_of(c.line()) + " OK done\r\n");
             ::shutdown(c.fd, SHUT_RDWR);
         },
         {"Inbox 5/2", "Archiv 0/0", "Prace 0/0"}},
        {"one folder refused",
         [](ScriptedServer::Conn& c) {
             c.send(counts("INBOX", 5, 2) + tag_of(c.line()) + " OK done\r\n");
             // Commands are read in the order of the list, so the second is Archiv's. A NO costs
             // that folder its counts alone: Prace, answered after it, still shows 7/0.
             c.send(tag_of(c.line()) + " NO no rights\r\n");
             c.send(counts("Prace", 7, 0) + tag_of(c.line()) + " OK done\r\n");
         },
         {"Inbox 5/2", "Archiv 0/0", "Prace 7/0"}},
        {"the server goes silent",
         [](ScriptedServer::Conn& c) {
             // The BYE follows the completed answer, so Inbox keeps 5/2. Only the sending side is
             // shut, which lets the script go on reading what the client still sends.
             c.send(counts("INBOX", 5, 2) + tag_of(c.line()) + " OK done\r\n* BYE going away\r\n");
             ::shutdown(c.fd, SHUT_WR);
         },
         {"Inbox 5/2", "Archiv 0/0", "Prace 0/0"}},
    };
    for (auto& c : cases) {
        TEST_ROW(cases, c);
        ScriptedServer server(three_folders(c.status));
        auto listed = backend(server.port()).list_folders();
        // Missing counts must not fail the listing itself; the loop below also needs a list to
        // read.
        ASSERT_TRUE(listed.ok()) << listed.error().text();
        std::vector<std::string> got;
        for (const mail::Mailbox& m : listed->list)
            got.push_back(m.name + " " + std::to_string(m.total_emails) + "/" + std::to_string(m.unread_emails));
        EXPECT_EQ(got, c.want);
    }
}

TEST(ImapAnswers, WhyAnIdleGotNoGoAhead) {
    struct Case {
        const char* answer; // nullptr: the stream ended
        const char* want;
    } cases[] = {
        {"A7 BAD [CLIENTBUG] IDLE not here\r\n", "the mail server cannot be reached: IDLE not here"},
        {"A7 BAD\r\n", "the mail server cannot be reached: "},
        {"A7 NO not now\r\n", "the mail server: not now"},
        {nullptr, "the mail server cannot be reached: "},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        // Starts as the failure that stands for an ended stream, which the nullptr row keeps and
        // the others overwrite. Its own words do not reach the expected text, which ends after the
        // colon.
        core_base::Result<imap::Response, Error> answer = core_base::err(Error::unreachable("the connection was lost"));
        if (c.answer) {
            auto r = imap::read_response(c.answer);
            ASSERT_TRUE(r) << r.error();
            answer = std::move(*r);
        }
        // BAD and a lost stream read as a server that cannot be reached, NO as the server's own
        // refusal. A bracketed code such as [CLIENTBUG] is left out of the text.
        EXPECT_EQ(imap::idle_refused(answer).text(), c.want);
    }
}

} // namespace
