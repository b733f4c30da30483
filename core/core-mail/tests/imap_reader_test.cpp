// The IMAP response reader against well-formed, damaged and hostile answers.
#include "core_mail/imap_reader.hpp"
#include "core_mail/message.hpp"
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

namespace {

using namespace core_mail::imap;

TEST(ImapReader, FetchWithLiterals) {
    std::string raw = "* 3 FETCH (UID 17 FLAGS (\\Seen $Work) RFC822.SIZE 99 BODY[HEADER] {12}\r\n"
                      "Subject: x\r\n BODY[TEXT]<0> {4}\r\nab)c)\r\n";
    auto r = read_response(raw);
    ASSERT_TRUE(r.ok()) << r.error();
    ASSERT_TRUE(is_fetch(*r));
    EXPECT_EQ(fetch_uid(*r), 17u);
    EXPECT_EQ(fetch_item(*r, "body[header]")->text, "Subject: x\r\n");
    EXPECT_EQ(fetch_item_prefix(*r, "BODY[TEXT]")->text, "ab)c");
    EXPECT_EQ(fetch_item(*r, "FLAGS")->items.size(), 2u);
}

// A response handed over gives its large literal the received bytes; what
// stands before and after it reads as from a copy, and a second large
// literal, or one inside a list passed over, is copied as before.
TEST(ImapReader, TakenResponseKeepsItsLargeLiteral) {
    const std::string body = "From: a\r\n\r\n" + std::string(300000, 'x') + "}\r\n{5}\r\n)";
    const std::string text(300000, 'y');
    const std::string raw = "* 3 FETCH (UID 17 FLAGS (\\Seen) BODY[] {" + std::to_string(body.size()) + "}\r\n" +
                            body + " BODY[TEXT] {" + std::to_string(text.size()) + "}\r\n" + text +
                            " RFC822.SIZE 99 BODY[HEADER] {3}\r\nabc)\r\n";
    std::string handed = raw;
    auto taken = take_response(std::move(handed));
    auto copied = read_response(raw);
    ASSERT_TRUE(taken.ok()) << taken.error();
    ASSERT_TRUE(copied.ok()) << copied.error();
    EXPECT_EQ(fetch_uid(*taken), 17u);
    EXPECT_EQ(fetch_item(*taken, "FLAGS")->items.size(), 1u);
    EXPECT_EQ(fetch_item(*taken, "BODY[]")->text, body);
    EXPECT_EQ(fetch_item(*taken, "BODY[TEXT]")->text, text);
    EXPECT_EQ(fetch_item(*taken, "RFC822.SIZE")->text, "99");
    EXPECT_EQ(fetch_item(*taken, "BODY[HEADER]")->text, "abc");
    EXPECT_EQ(fetch_item(*copied, "BODY[]")->text, body);

    std::string deep(100, '(');
    std::string passed = "* 3 FETCH (UID 5 BODYSTRUCTURE " + deep + "{" + std::to_string(text.size()) + "}\r\n" +
                         text + std::string(100, ')') + " BODY[HEADER] {3}\r\nabc)\r\n";
    auto r = take_response(std::move(passed));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(fetch_uid(*r), 5u);
    EXPECT_EQ(fetch_item(*r, "BODY[HEADER]")->text, "abc");

    std::string short_of = "* 3 FETCH (BODY[] {400000}\r\n" + text + ")\r\n";
    EXPECT_FALSE(take_response(std::move(short_of)).ok());
}

TEST(ImapReader, StatusResponsesAndData) {
    auto ok = read_response("A1 OK [READ-WRITE] Select completed.\r\n");
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(ok->kind, Response::Kind::Tagged);
    EXPECT_EQ(ok->tag, "A1");
    EXPECT_EQ(ok->status, "OK");
    EXPECT_EQ(ok->code, "READ-WRITE");
    EXPECT_EQ(ok->text, "Select completed.");

    auto validity = read_response("* OK [UIDVALIDITY 1700000000] UIDs valid\r\n");
    EXPECT_EQ(validity->code, "UIDVALIDITY 1700000000");

    auto list = read_response("* LIST (\\HasNoChildren \\Sent) \"/\" \"Sent \\\"x\\\"\"\r\n");
    ASSERT_TRUE(list.ok());
    ASSERT_EQ(list->data.size(), 4u);
    EXPECT_EQ(list->data[1].items[1].text, "\\Sent");
    EXPECT_EQ(list->data[2].text, "/");
    EXPECT_EQ(list->data[3].text, "Sent \"x\"");

    auto nil = read_response("* LIST () NIL INBOX\r\n");
    EXPECT_EQ(nil->data[2].type, Value::Type::Nil);
    EXPECT_EQ(read_response("+ go ahead\r\n")->kind, Response::Kind::Continuation);
}

TEST(ImapReader, RefusesWhatDoesNotAddUp) {
    for (const char* bad : {
             "* 1 FETCH (UID 1 BODY[] {50}\r\nshort)\r\n", // a literal longer than what came
             "* 1 FETCH (UID 1\r\n",                       // a list that does not end
             "* 1 FETCH (UID \"open\r\n",                  // a quoted string that does not end
             "A1 SOMETHING\r\n",                           // a tagged answer without status
             "* 1 FETCH UID 1)\r\n",                       // a list that never began
             "\r\n",
         })
        EXPECT_FALSE(read_response(bad).ok()) << bad;
    std::string unclosed = "* X " + std::string(200, '(') + std::string(199, ')') + "\r\n";
    EXPECT_FALSE(read_response(unclosed).ok());
}

// A list nested deeper than any sensible BODYSTRUCTURE reads as NIL; the
// items around it still read, so the message is listed all the same.
TEST(ImapReader, AListTooDeepIsPassedOver) {
    std::string deep(10000, '(');
    deep += "\"a)\" {3}\r\n)((";
    deep += std::string(10000, ')');
    auto r = read_response("* 3 FETCH (UID 17 BODYSTRUCTURE " + deep +
                           " BODY[HEADER] {11}\r\nSubject: x\n FLAGS (\\Seen))\r\n");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(fetch_uid(*r), 17u);
    const Value* structure = fetch_item(*r, "BODYSTRUCTURE");
    ASSERT_TRUE(structure);
    const Value* header = fetch_item(*r, "BODY[HEADER]");
    ASSERT_TRUE(header);
    EXPECT_EQ(header->text, "Subject: x\n");
    auto entries = core_mail::imap::entries_of({*r}, 4, "INBOX");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].subject, "x");
}

// Of the header and text sections, the first of either form with content
// counts, in the answer's order.
TEST(ImapReader, TheFirstSectionWithContentCounts) {
    struct Case {
        const char* items;
        const char* subject;
    } cases[] = {
        {"RFC822.HEADER {14}\r\nSubject: A\r\n\r\n BODY[HEADER] {14}\r\nSubject: B\r\n\r\n", "A"},
        {"BODY[HEADER] NIL RFC822.HEADER {14}\r\nSubject: C\r\n\r\n", "C"},
        {"BODY[HEADER] {14}\r\nSubject: D\r\n\r\n RFC822.HEADER {14}\r\nSubject: E\r\n\r\n", "D"},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        auto r = read_response(std::string("* 1 FETCH (UID 5 ") + c.items + " RFC822.TEXT {2}\r\nxy BODY[TEXT]<0> {2}\r\nzw)\r\n");
        ASSERT_TRUE(r.ok()) << r.error();
        auto entries = core_mail::imap::entries_of({*r}, 4, "INBOX");
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].subject, c.subject);
        EXPECT_EQ(entries[0].preview, "xy");
    }
}

TEST(ImapReader, LiteralAnnouncements) {
    EXPECT_EQ(literal_wanted("* 1 FETCH (BODY[] {42}\r\n"), 42u);
    EXPECT_EQ(literal_wanted("* 1 FETCH (BODY[] {0}\r\n"), 0u);
    EXPECT_EQ(literal_wanted("A1 OK done\r\n"), std::nullopt);
    EXPECT_EQ(literal_wanted("* OK {text}\r\n"), std::nullopt);
    EXPECT_EQ(literal_wanted("* 1 FETCH (BODY[] {99999999999999999999999}\r\n"), UINT64_MAX);
}

} // namespace
