// The JMAP records read from server answers and from the cache's bodies.
#include "core_mail/jmap.hpp"

#include <gtest/gtest.h>

#include "core_mail/error.hpp"
#include "core_mail/jmap_client.hpp"
#include "core_mail/mail.hpp"
#include "jsonkit/read.hpp"
#include "test_peer/rows.hpp"

namespace {

using namespace core_mail;

// The smallest entry that reads has an id, a thread id and a received time. What else is left out
// falls back in one of two ways: the sender and the subject stay unset, so absent can be told from
// empty, while the preview, the attachment flag and the size take plain defaults.
TEST(JmapRecords, EmailEntries) {
    auto bare = mail::summary_from_json(R"({"id":"e1","threadId":"t1","receivedAt":"2024-01-01T00:00:00Z"})");
    ASSERT_TRUE(bare.ok()) << bare.error();
    EXPECT_TRUE(bare->mailbox_ids.empty());
    EXPECT_FALSE(bare->from);
    EXPECT_FALSE(bare->subject);
    EXPECT_EQ(bare->preview, "");
    EXPECT_FALSE(bare->has_attachment);
    EXPECT_EQ(bare->size, 0u);

    // The received time "r" is taken as it stands, so this reader does not check for a date. A
    // null "to" reads like a missing one, and "bodyValues", which is no field of the summary, does
    // not make the entry fail.
    auto full = mail::summary_from_json(R"({"id":"e1","threadId":"t1","receivedAt":"r","keywords":{"$seen":false},
        "mailboxIds":{"m1":true},"from":[{"email":"a@x"}],"to":null,"bodyValues":{"1":{"value":"x"}},
        "subject":"Hi","size":12,"hasAttachment":true})");
    ASSERT_TRUE(full.ok()) << full.error();
    EXPECT_TRUE(full->seen()); // the key counts, not its value
    EXPECT_EQ(full->from->at(0), (mail::Address{"a@x", std::nullopt}));
    EXPECT_FALSE(full->to);

    // Each row lacks or spoils one thing in an entry that would otherwise read, so a pass points
    // at that one rule. A repeated key is an error; neither value wins over the other.
    for (const char* bad : {
             R"({"id":"e1","receivedAt":"r"})",                                       // no threadId
             R"({"id":"e1","id":"e2","threadId":"t","receivedAt":"r"})",              // id twice
             R"({"id":"e1","threadId":"t","receivedAt":"r","mailboxIds":{"m":1}})",   // not a boolean
             R"({"id":"e1","threadId":"t","receivedAt":"r","from":[{"name":"A"}]})", // no email
         })
        EXPECT_FALSE(mail::summary_from_json(bad).ok()) << bad;
}

// A field's number is its place in this list, from 0 for "id" to 12 for "size", so the order here
// is part of what is checked. A name outside the list gets 13, one past the last. Case counts:
// "ID" and "sentat" are unknown.
TEST(JmapRecords, FieldNumbers) {
    const char* keys[] = {"id",       "threadId", "mailboxIds", "keywords", "from",          "to",  "cc",
                          "subject",  "receivedAt", "sentAt",   "preview",  "hasAttachment", "size"};
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(jmap::email_field(keys[i]), i) << keys[i];
    for (const char* other : {"bodyValues", "ID", "", "sentat"})
        EXPECT_EQ(jmap::email_field(other), 13) << other;
}

TEST(JmapRecords, MailboxesReadAndStored) {
    auto m = mail::mailbox_from_json(R"({"id":"m1","name":"Inbox","role":"inbox","totalEmails":5})");
    ASSERT_TRUE(m.ok()) << m.error();
    EXPECT_EQ(m->total_emails, 5u);
    // 4294967296 is 2^32, one more than 32 unsigned bits hold; the record is refused, the number
    // neither cut nor wrapped to 0.
    EXPECT_FALSE(mail::mailbox_from_json(R"({"id":"m1","name":"x","sortOrder":4294967296})").ok());
    auto plain = mail::mailbox_from_json(R"({"id":"m2","name":"Work"})");
    // The comparison is of text, so the order of the keys counts too. Unset fields are written
    // out, as null or 0, and not dropped.
    EXPECT_EQ(mail::stored_form(*plain), R"({"id":"m2","name":"Work","parentId":null,"role":null,)"
                                         R"("sortOrder":0,"totalEmails":0,"unreadEmails":0})");
    // The stored form reads back as the same record.
    EXPECT_EQ(*mail::mailbox_from_json(mail::stored_form(*m)), *m);
}

TEST(JmapRecords, AnswersAndAccounts) {
    // The text put before the list is 19 characters long, so the list's first character stands in
    // column 20. The columns expected below count from there and shift if this prefix changes.
    const auto answers = [](std::string_view list) {
        return jmap::read_response(std::string(R"({"methodResponses":)") + std::string(list) + R"(,"sessionState":"s"})");
    };
    // A method that failed is an entry like the others, named "error", and does not make the
    // reading fail.
    auto a = answers(R"([["Mailbox/get",{"list":[],"state":"s"},"0"],["error",{"type":"x"},"1"]])");
    ASSERT_TRUE(a.ok()) << a.error();
    ASSERT_EQ(a->list.size(), 2u);
    EXPECT_EQ(a->list[1].name, "error");
    EXPECT_EQ(a->list[1].call_id, "1");
    EXPECT_EQ(a->list[0].arguments.get("state")->get_string(), "s");
    // What is not a list of [name, arguments, call id] is refused in the
    // reader's words, with where it stopped.
    struct Case {
        const char* list;
        // The whole message, compared word for word.
        const char* error;
    } cases[] = {
        {R"({"a":1})", "invalid type: map, expected a sequence at line 1 column 19"},
        {R"([[]])", "invalid length 0, expected tuple struct Answer with 3 elements at line 1 column 22"},
        {R"([["Mailbox/get"]])", "invalid length 1, expected tuple struct Answer with 3 elements at line 1 column 35"},
        {R"([["Mailbox/get",{}]])",
         "invalid length 2, expected tuple struct Answer with 3 elements at line 1 column 38"},
        {R"([["Mailbox/get",{},"0",1]])", "trailing characters at line 1 column 42"},
        {R"([[1,{},"0"]])", "invalid type: integer `1`, expected a string at line 1 column 22"},
        {R"([["Mailbox/get",{},7]])", "invalid type: integer `7`, expected a string at line 1 column 39"},
        {R"([["Mailbox/get",{},"0"],"x"])",
         "invalid type: string \"x\", expected tuple struct Answer at line 1 column 46"},
    };
    // For example, in [[]] the brackets open in columns 20 and 21 and the inner one closes in 22,
    // where the missing elements are noticed. A wrong type in place of the list is told before its
    // first character is consumed, hence column 19.
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        const auto read = answers(c.list);
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error(), c.error);
    }

    // The session's accounts, as its reader reads them.
    const std::string head = R"({"username":"u","apiUrl":"a","downloadUrl":"d","uploadUrl":"p","state":"s",)"
                             "\n" R"("accounts":)";
    // The head ends its first line before "accounts", and the brace added here closes the session
    // object.
    const auto accounts = [&](const std::string& json) { return jmap::read_session(head + json + "}"); };
    auto session = accounts(R"({"b":{"name":"B","isPersonal":true},"a":{"name":"A"}})");
    ASSERT_TRUE(session.ok()) << session.error();
    const auto& acc = session->accounts;
    // The accounts come in the order of their ids, not of the text, which has "b" first.
    EXPECT_EQ(acc.begin()->first, "a");
    EXPECT_FALSE(acc.at("a").is_personal);
    EXPECT_TRUE(acc.at("b").is_personal);
    // A refusal names the record and where the reading stopped (the
    // accounts start the text's second line).
    const struct {
        const char* json;
        const char* error;
    } refused[] = {
        {R"({"a":[]})", "invalid length 0, expected struct SessionAccount with 3 elements at line 2 column 18"},
        {R"({"a":{"isPersonal":true}})", "missing field `name` at line 2 column 35"},
        {"{\"a\":{\"name\":\"A\",\n\"name\":\"B\"}}", "duplicate field `name` at line 3 column 6"},
        {R"({"a":"A"})", "invalid type: string \"A\", expected struct SessionAccount at line 2 column 19"},
    };
    for (const auto& c : refused) {
        TEST_ROW(refused, c);
        const auto got = accounts(c.json);
        ASSERT_FALSE(got.ok());
        EXPECT_EQ(got.error(), c.error);
    }

    auto call = jmap::Call::make("Email/get", jsonkit::Value("args"), "0");
    EXPECT_EQ(call.method, "Email/get");
    EXPECT_EQ(call.id, "0");
}

TEST(MailErrors, Texts) {
    EXPECT_EQ(Error::answered(503, "busy").text(), "the mail server answered 503: busy");
    EXPECT_EQ(Error::answered(0, "").text(), "the mail server answered 0: ");
    // With empty details the fixed parts of the text remain, down to the space or colon at the
    // end.
    EXPECT_EQ(Error::refused("forbidden", "").text(), "the mail server: forbidden ");
    EXPECT_EQ(Error::server("").text(), "the mail server: ");
    // Only the length is held here, so a rewording of the same length would pass.
    EXPECT_EQ(Error::sign_in_refused().text().size(), 35u);
    EXPECT_EQ(Error::no_such_message().text(), "no such message");
    using D = account::Denied;
    // The status shows in the text for Answered; Other gives its own words with nothing added.
    EXPECT_EQ((D{D::Kind::Answered, 500, {}}).text(), "the server answered 500");
    EXPECT_EQ((D{D::Kind::Other, 0, "x"}).text(), "x");
    EXPECT_EQ((D{D::Kind::NoMail, 0, {}}).text(), "the server has no mail set up");
    EXPECT_EQ((D{D::Kind::NoPassword, 0, {}}).text(), "no password is kept");
}

} // namespace
