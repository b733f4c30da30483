// One page call over both kinds of account: the same messages at Dovecot and
// at the test JMAP server give the same newest-first pages for every filter,
// and a JMAP server's own answers (a clamped position, no total, an odd query
// state, broken ids) are taken as the server meant them or refused.
#include <gtest/gtest.h>

#include "core_mail/backend.hpp"
#include "jsonkit/read.hpp"
#include "jsonkit/write.hpp"
#include "mail_peers.hpp"
#include "test_mail/jmap.hpp"
#include "test_peer/server.hpp"

namespace {

using namespace core_mail;
using test_mail::JmapServer;

// One message in a form that neither server uses: imap_account and jmap_account each translate it,
// so both inboxes hold the same four messages and one table of expected pages serves both.
struct Sample {
    const char* subject;
    const char* text;
    bool seen;
    bool flagged;
};

// Oldest first; each a day after the one before.
constexpr Sample kSamples[] = {
    {"Stara faktura", "platba faktura", true, false},
    {"Porada", "zitra v deset", false, true},
    {"Obed", "v poledne", true, true},
    {"Nova faktura", "faktura v priloze", false, false},
};

std::vector<std::string> subjects(const mail::Page& page) {
    std::map<std::string, std::string> by_id;
    for (const auto& s : page.summaries)
        by_id[s.id] = s.subject.value_or("");
    std::vector<std::string> out;
    for (const auto& id : page.ids)
        out.push_back(by_id.count(id) ? by_id[id] : "(no entry) " + id);
    return out;
}

// Appends the samples in array order and leaves the date out (None), so newest first here rests on
// the order of the appends. Each call appends four more messages to that user's INBOX, so a second
// call for the same user would upset the expected totals.
mail::Backend imap_account(const test_mail::Dovecot& server, const std::string& user) {
    for (int i = 0; i < 4; ++i) {
        const Sample& m = kSamples[i];
        // The backslashes are unescaped twice, once by C++ and once by Python: "\\\\Seen" here is
        // \\Seen in the script and \Seen in the flag list. "Porada", flagged and not seen, gets
        // (\Flagged).
        std::string flags = m.seen && m.flagged ? "(\\\\Seen \\\\Flagged)"
                            : m.seen            ? "(\\\\Seen)"
                            : m.flagged         ? "(\\\\Flagged)"
                                                : "()";
        // The escaped \\r\\n reaches Python as an escape and becomes the mail's line ending, while
        // the plain \n after the closing quote ends the first Python statement. Subject and text
        // are pasted into a single-quoted Python literal, so a sample must hold no apostrophe.
        mail_peers::py(server, user,
                       "msg = 'From: petr@example.test\\r\\nSubject: " + std::string(m.subject) +
                           "\\r\\n\\r\\n" + m.text + "\\r\\n'\n"
                           "imap.append('INBOX', '" + flags + "', None, msg.encode())");
    }
    account::ImapSettings s;
    s.address = user + "@example.org";
    s.imap = {"localhost", server.tls_port(), account::Security::Tls, user};
    return imap::Imap(s, test_mail::Dovecot::kPassword);
}

// The account returned talks to the given server's endpoint, so the server has to outlive it.
mail::Backend jmap_account(JmapServer& server) {
    for (int i = 0; i < 4; ++i) {
        const Sample& m = kSamples[i];
        std::vector<std::string> keywords;
        if (m.seen)
            keywords.push_back("$seen");
        if (m.flagged)
            keywords.push_back("$flagged");
        // The day comes from the index: "Stara faktura" arrives on 2026-12-01 and "Nova faktura"
        // on 2026-12-04. The fixed "0" before the digit holds for up to nine samples.
        server.deliver({"inbox", m.subject, "petr@example.test", m.text,
                        "2026-12-0" + std::to_string(i + 1) + "T08:00:00Z", keywords, std::nullopt, {}, {}});
    }
    auto client = jmap::Client::session(jmap::Auth::basic(JmapServer::kUser, JmapServer::kPassword),
                                        server.endpoint());
    // An ASSERT macro returns void and so cannot stand in a function that returns a value.
    EXPECT_TRUE(client.ok()) << client.error().text();
    return *mail::Jmap::make(std::move(*client));
}

TEST(MailPage, BothBackendsGiveTheSameNewestFirstPages) {
    ASSERT_TRUE(mail_peers::dovecot().running()) << mail_peers::dovecot().why();
    JmapServer jmap_server(mail_peers::ca());
    const mail::Backend accounts[] = {imap_account(mail_peers::dovecot(), "olga"), jmap_account(jmap_server)};
    // Same order as accounts, as the loop uses one index for both. The IMAP folder goes by its
    // name, the JMAP one by the id the server gave it.
    const std::string inboxes[] = {"INBOX", jmap_server.mailbox("inbox")};

    // Here total is the number of messages that pass the filter, whatever the window: position 1
    // with limit 2 wants two subjects and a total of 4.
    struct Case {
        const char* name;
        std::optional<std::string> text;
        bool unread, flagged;
        std::uint64_t position, limit;
        std::vector<std::string> want;
        std::uint64_t total;
    };
    // Newest first the samples stand as Nova faktura 0, Obed 1, Porada 2, Stara faktura 3, so the
    // window of two from 1 is Obed and Porada. "deset" occurs in a body alone, so that case fails
    // if just subjects are searched. Position 4 is the first one past the end and is still
    // reported as 4.
    const Case cases[] = {
        {"all", std::nullopt, false, false, 0, 200, {"Nova faktura", "Obed", "Porada", "Stara faktura"}, 4},
        {"unread", std::nullopt, true, false, 0, 200, {"Nova faktura", "Porada"}, 2},
        {"flagged", std::nullopt, false, true, 0, 200, {"Obed", "Porada"}, 2},
        {"text", "faktura", false, false, 0, 200, {"Nova faktura", "Stara faktura"}, 2},
        {"text, unread, flagged", "deset", true, true, 0, 200, {"Porada"}, 1},
        {"a window", std::nullopt, false, false, 1, 2, {"Obed", "Porada"}, 4},
        {"past the end", std::nullopt, false, false, 4, 2, {}, 4},
    };
    for (int b = 0; b < 2; ++b) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(b == 0 ? "IMAP, " : "JMAP, ") + c.name);
            mail::ListQuery q{inboxes[b], c.text, c.unread, c.flagged};
            auto page = mail::page(accounts[b], q, c.position, c.limit);
            ASSERT_TRUE(page.ok()) << page.error().text();
            EXPECT_EQ(subjects(*page), c.want);
            EXPECT_EQ(page->total, c.total);
            EXPECT_EQ(page->position, c.position);
            // subjects() walks the ids, so a summary whose id is not among them would show up here
            // alone.
            EXPECT_EQ(page->summaries.size(), c.want.size());
            EXPECT_FALSE(page->state.empty());
        }
    }
    EXPECT_EQ(mail::page(accounts[0], mail::ListQuery{}, 0, 10).error().text(),
              "the mail server: a page is of one folder");
}

// A JMAP server that answers every API request with the next scripted text.
TEST(MailPage, JmapAnswersAreTakenAsTheServerMeantThem) {
    test_peer::Server server;
    std::string answer;
    server.on("GET", "/.well-known/jmap", [&](const test_peer::Request&) {
        return test_peer::Response::json(
            200, R"({"username":"u","apiUrl":")" + server.base_url() +
                     R"(/api","downloadUrl":"d","uploadUrl":"u","state":"s","accounts":{"A":{"name":"u"}},)"
                     R"("primaryAccounts":{"urn:ietf:params:jmap:mail":"A"}})");
    });
    // Reads answer when the request comes, so each step below sets it before calling page(). The
    // status stays 200, which leaves the body as the one cause of a failure.
    server.on("POST", "/api", [&](const test_peer::Request&) { return test_peer::Response::json(200, answer); });
    auto client = jmap::Client::session(jmap::Auth::bearer("t"), server.base_url() + "/");
    ASSERT_TRUE(client.ok()) << client.error().text();
    const mail::Backend account = *mail::Jmap::make(std::move(*client));
    const std::string entry =
        R"({"id":"m1","threadId":"t1","mailboxIds":{"b":true},"keywords":{},"subject":"Ahoj",)"
        R"("receivedAt":"2026-12-01T08:00:00Z","preview":"","hasAttachment":false,"size":10})";
    // Pastes two JSON texts into one reply. The call ids "0" and "1" are those the request gives
    // its two calls.
    const auto answers = [&](const std::string& query, const std::string& get) {
        return R"({"methodResponses":[["Email/query",)" + query + R"(,"0"],["Email/get",)" + get +
               R"(,"1"]],"sessionState":"s"})";
    };
    // The state "e7" differs from the session's "s", so the check on page.state shows which of the
    // two was taken.
    const std::string got = R"({"state":"e7","list":[)" + entry + "]}";

    // Past the end the server names where the list ends; no total and a
    // query state that is no text leave those empty.
    answer = answers(R"({"ids":["m1"],"position":100,"queryState":7})", got);
    auto clamped = mail::page(account, {"b", std::nullopt, false, false}, 150, 200);
    ASSERT_TRUE(clamped.ok()) << clamped.error().text();
    EXPECT_EQ(clamped->position, 100u);
    EXPECT_FALSE(clamped->total);
    EXPECT_EQ(clamped->query_state, "");
    EXPECT_EQ(clamped->state, "e7");
    EXPECT_EQ(clamped->ids, std::vector<std::string>{"m1"});
    ASSERT_EQ(clamped->summaries.size(), 1u);
    EXPECT_EQ(clamped->summaries[0].subject, "Ahoj");

    // What the request asked for: both calls, the mail capability alone.
    auto sent = jsonkit::parse(server.requests().back().body);
    ASSERT_TRUE(sent.ok());
    EXPECT_EQ(jsonkit::to_string(*sent->get("using")), R"(["urn:ietf:params:jmap:mail"])");
    const jsonkit::Value& query = sent->get("methodCalls")->get_array()[0];
    // Compared as text, so the order of the keys counts too. The absent text and the two false
    // flags add nothing to the filter, and position 150 goes out as asked although the answer says
    // 100.
    EXPECT_EQ(jsonkit::to_string(query),
              R"(["Email/query",{"accountId":"A","filter":{"inMailbox":"b"},)"
              R"("sort":[{"property":"receivedAt","isAscending":false}],"position":150,"limit":200,)"
              R"("calculateTotal":true},"0"])");
    // The second call takes its ids from the result of the first, so a page needs one request and
    // not two.
    EXPECT_EQ(jsonkit::to_string(*sent->get("methodCalls")->get_array()[1].get_array()[1].get("#ids")),
              R"({"resultOf":"0","name":"Email/query","path":"/ids"})");

    // An Email that does not read is left out of the page and counted, and
    // the count is without it; the others are listed.
    answer = answers(R"({"ids":["m1","m2"],"total":2})",
                     R"({"state":"e7","list":[{"id":"m1"},{"id":"m2","threadId":"t","receivedAt":"r"}]})");
    // m1 has nothing but its id and is dropped; m2 reads with just id, threadId and receivedAt.
    // The server's total of 2 less the one unreadable entry gives 1.
    auto partly = mail::page(account, {"b", std::nullopt, false, false}, 0, 10);
    ASSERT_TRUE(partly.ok()) << partly.error().text();
    ASSERT_EQ(partly->summaries.size(), 1u);
    EXPECT_EQ(partly->summaries[0].id, "m2");
    EXPECT_EQ(partly->unreadable, 1u);
    EXPECT_EQ(partly->total, 1u);

    // Otherwise no partial page: each broken answer fails the whole call.
    struct Broken {
        std::string answer;
        Error error;
    };
    // Each case breaks one half of the reply and keeps the other readable. A missing list gives
    // the same error as a null one, and an empty list still needs its state.
    for (const Broken& c : {
             Broken{answers(R"({"ids":null})", got), Error::server("invalid type: null, expected a sequence")},
             Broken{answers(R"({"total":3})", got), Error::server("missing field `ids`")},
             Broken{answers(R"({"ids":[]})", R"({"state":"e7"})"),
                    Error::server("invalid type: null, expected a sequence")},
             Broken{answers(R"({"ids":[]})", R"({"state":"e7","list":{}})"),
                    Error::server("invalid type: map, expected a sequence")},
             Broken{answers(R"({"ids":[]})", R"({"list":[]})"), Error::server("no state")},
             Broken{R"({"methodResponses":[["error",{"type":"unsupportedFilter"},"0"],["Email/get",{},"1"]],)"
                    R"("sessionState":"s"})",
                    jmap::method_error(*jsonkit::parse(R"({"type":"unsupportedFilter"})"))},
         }) {
        SCOPED_TRACE(c.answer);
        answer = c.answer;
        auto page = mail::page(account, {"b", std::nullopt, false, false}, 0, 10);
        ASSERT_FALSE(page.ok());
        // Compares the whole error, not its text alone; the text is printed to explain a mismatch.
        EXPECT_EQ(page.error(), c.error) << page.error().text();
    }
}

} // namespace
