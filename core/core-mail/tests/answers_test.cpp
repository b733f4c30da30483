// The readers of */changes and /get answers and of identities.
#include <gtest/gtest.h>

#include "core_mail/jmap_client.hpp"
#include "core_mail/sync.hpp"
#include "jsonkit/read.hpp"

namespace {

using namespace core_mail;

// Sets the given array text unescaped into a response envelope, so `responses` has to be valid
// JSON itself: "[]" becomes {"methodResponses":[],"sessionState":"s"}.
jmap::Answers answers(const std::string& responses) {
    auto r = jmap::read_response(R"({"methodResponses":)" + responses + R"(,"sessionState":"s"})");
    EXPECT_TRUE(r.ok());
    return std::move(*r);
}

// Dereferences the parse without a check, so it takes well-formed literals only.
jsonkit::Value value(std::string_view json) { return *jsonkit::parse(json); }

TEST(JmapAnswers, ChangesRecords) {
    // Of the three id lists only `destroyed` is sent; the two left out read as empty. `accountId`
    // has no place in Changes and does not hinder the reading.
    auto got = mail::read_changes(answers(R"([["Email/changes",{"accountId":"A1","oldState":"1","newState":"2",
        "hasMoreChanges":true,"destroyed":["m9"]},"0"]])"));
    ASSERT_TRUE(got.ok()) << got.error().text();
    EXPECT_EQ(*got, (mail::Changes{"1", "2", true, {}, {}, {"m9"}}));
    // The array form reads too.
    EXPECT_TRUE(mail::read_changes(answers(R"([["Email/changes",["1","2",false,[],[],[]],"0"]])")).ok());

    // Unlike the id lists, `hasMoreChanges` has no default: a guess could end the paging too
    // early. The error names the call and the field.
    EXPECT_EQ(mail::read_changes(answers(R"([["Email/changes",{"oldState":"1","newState":"2"},"0"]])"))
                  .error()
                  .text(),
              "the mail server: call 0: missing field `hasMoreChanges`");
    // An "error" answer keeps its type in the refusal, so a caller can tell cannotCalculateChanges
    // from other failures.
    auto refused = mail::read_changes(answers(R"([["error",{"type":"cannotCalculateChanges"},"0"]])"));
    EXPECT_EQ(refused.error(), Error::refused("cannotCalculateChanges", ""));
    // An error without a type reads as serverFail.
    EXPECT_EQ(mail::read_changes(answers(R"([["error",{},"0"]])")).error().text(), "the mail server: serverFail ");
    // No answer at all is a failure, not an empty set of changes.
    EXPECT_EQ(mail::read_changes(answers("[]")).error().text(), "the mail server: no answer for call 0");
}

TEST(JmapAnswers, ListsAndIdentities) {
    // A missing `list` gives an empty result, while one that is present but is a map or null, as
    // below, is an error.
    EXPECT_TRUE(mail::read_list<mail::Mailbox>(value(R"({"state":"1"})"))->empty());
    auto boxes = mail::read_list<mail::Mailbox>(value(R"({"list":[{"id":"MB1","name":"Inbox","role":"inbox"}]})"));
    ASSERT_TRUE(boxes.ok());
    EXPECT_EQ(boxes->at(0).role, "inbox");
    EXPECT_EQ(mail::read_list<mail::Mailbox>(value(R"({"list":{}})")).error().text(),
              "the mail server: invalid type: map, expected a sequence");
    EXPECT_EQ(mail::read_list<mail::Mailbox>(value(R"({"list":null})")).error().text(),
              "the mail server: invalid type: null, expected a sequence");
    // A record that does not read costs itself alone, and is counted.
    std::uint64_t unreadable = 0;
    // The first record has no id and the third has a number for one, so two are counted and MB1 is
    // kept.
    auto kept = mail::read_list<mail::Mailbox>(
        value(R"({"list":[{"name":"b"},{"id":"MB1","name":"a"},{"id":7,"name":"c"}]})"), mail::NoList::Empty,
        &unreadable);
    ASSERT_TRUE(kept.ok());
    ASSERT_EQ(kept->size(), 1u);
    EXPECT_EQ(kept->at(0).id, "MB1");
    EXPECT_EQ(unreadable, 2u);
    // Cleared so that the count below is of the next read alone.
    unreadable = 0;
    // m1 has nothing but its id, which is too little for a Summary. m2 reads although it has
    // neither subject nor sender.
    auto emails = mail::read_list<mail::Summary>(
        value(R"({"list":[{"id":"m1"},{"id":"m2","threadId":"t","mailboxIds":{},"keywords":{},"receivedAt":"2026-01-01T00:00:00Z","preview":"","hasAttachment":false,"size":1}]})"),
        mail::NoList::Empty, &unreadable);
    ASSERT_TRUE(emails.ok()) << emails.error().text();
    ASSERT_EQ(emails->size(), 1u);
    EXPECT_EQ(emails->at(0).id, "m2");
    EXPECT_EQ(unreadable, 1u);

    // The unknown field `x` is passed over, and the missing name becomes an empty one.
    auto ids = mail::read_list<mail::Identity>(value(R"({"list":[{"id":"I1","email":"jana@example.org","x":1}]})"));
    ASSERT_TRUE(ids.ok());
    EXPECT_EQ(ids->at(0), (mail::Identity{"I1", "", "jana@example.org"}));
    // A null name is not a missing one: the record is dropped, and the read still succeeds with an
    // empty list.
    EXPECT_TRUE(mail::read_list<mail::Identity>(value(R"({"list":[{"id":"I1","name":null,"email":"a"}]})"))->empty());

    account::ImapSettings s;
    s.address = "jana@example.org";
    s.name = "Jana";
    // No server runs here: the single identity comes from the account's own settings.
    auto imap = mail::identities(mail::Backend(imap::Imap(s, "heslo")));
    ASSERT_TRUE(imap.ok());
    ASSERT_EQ(imap->size(), 1u);
    EXPECT_EQ(imap->at(0).email, "jana@example.org");
}

} // namespace
