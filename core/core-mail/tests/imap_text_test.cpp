// The IMAP side's translations: ids, flags, quoting, UID sets, criteria and
// folder names.
#include "core_mail/imap_text.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <tuple>

namespace {

using namespace core_mail;
using imap::Listed;

imap::Response fetch(const std::string& raw) {
    auto r = imap::read_response(raw);
    EXPECT_TRUE(r.ok()) << raw;
    return r.ok() ? *r : imap::Response{};
}

TEST(ImapIds, WrittenAndReadBack) {
    EXPECT_EQ(imap::id(1700000000, 42, "INBOX"), "1700000000:42:INBOX");
    using T = std::tuple<std::uint32_t, std::uint32_t, std::string>;
    EXPECT_EQ(imap::parse_id("1:2:Work:Projects"), (T{1, 2, "Work:Projects"}));
    EXPECT_EQ(imap::parse_id("+1:02:INBOX"), (T{1, 2, "INBOX"}));
    for (const char* bad : {"0:0:", "1:2", "1:-2:INBOX", "1: 2:INBOX", "4294967296:1:INBOX", "a:1:INBOX", ""})
        EXPECT_FALSE(imap::parse_id(bad)) << bad;
}

TEST(ImapFlags, KeywordsAndFlagTexts) {
    auto f = fetch("* 1 FETCH (UID 7 FLAGS (\\Seen \\Recent \\* Junk))\r\n");
    EXPECT_EQ(imap::flags(f), (std::vector<std::string>{"\\Seen", "Junk"}));
    auto k = imap::keywords({"\\Seen", "\\Deleted", "$Forwarded", "\\SEEN"});
    EXPECT_EQ(k, (std::map<std::string, bool>{{"$forwarded", true}, {"$seen", true}}));
    EXPECT_TRUE(imap::keywords({}).empty());
    EXPECT_EQ(imap::flag_of("$seen"), "\\Seen");
    EXPECT_EQ(imap::flag_of("$draft"), "\\Draft");
    EXPECT_EQ(imap::flag_of("$Seen"), "$Seen");
    EXPECT_EQ(imap::flag_of("$junk"), "$junk");
}

TEST(ImapTexts, QuoteAndUidSets) {
    EXPECT_EQ(imap::quote("a\"b"), "\"a\\\"b\"");
    EXPECT_EQ(imap::quote("a\\b"), "\"a\\\\b\"");
    EXPECT_EQ(imap::uid_set({7, 3, 4, 5, 9, 4}), "3:5,7,9");
    EXPECT_EQ(imap::uid_set({}), "");
    EXPECT_EQ(imap::uid_set({5}), "5");
    EXPECT_EQ(imap::uid_set({1, 2}), "1:2");
    EXPECT_EQ(imap::uid_set({4294967295u, 1}), "1,4294967295");
}

TEST(ImapTexts, SearchCriteria) {
    struct Case {
        std::optional<std::string> text;
        bool unread, flagged, literal_plus;
        std::string want;
    } cases[] = {
        {std::nullopt, false, false, true, "ALL"},
        {std::nullopt, true, false, true, "UNSEEN"},
        {"  invoice ", false, false, true, "TEXT \"invoice\""},
        {"   ", true, true, true, "UNSEEN FLAGGED"},
        {"faktura č", false, true, true, "CHARSET UTF-8 FLAGGED TEXT {10+}\r\nfaktura č"},
        {"faktura č", false, true, false, "CHARSET UTF-8 FLAGGED TEXT \"faktura č\""},
        // A line break in the search text cannot end the command.
        {"a\r\nA2 LOGOUT", false, false, true, "TEXT \"a  A2 LOGOUT\""},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        mail::ListQuery q;
        q.text = c.text;
        q.unread_only = c.unread;
        q.flagged_only = c.flagged;
        EXPECT_EQ(imap::search(q, c.literal_plus), c.want);
    }
}

TEST(ImapTexts, ReceiveTimes) {
    EXPECT_EQ(imap::received(fetch("* 1 FETCH (UID 1 INTERNALDATE \"17-Jul-1996 02:44:25 -0700\")\r\n")),
              "1996-07-17T09:44:25Z");
    EXPECT_EQ(imap::received(fetch("* 1 FETCH (UID 1 INTERNALDATE \" 1-Jan-2024 00:00:00 +0100\")\r\n")),
              "2023-12-31T23:00:00Z");
    // Looser spacing and a day of three digits' width read as they always did.
    for (const char* loose : {"17-Jul-1996  02:44:25 -0700", "017-Jul-1996 2:44:25 -0700", "17-jul-1996 02:44:25 -700"})
        EXPECT_EQ(imap::utc_text(imap::internal_date(loose).value()), "1996-07-17T09:44:25Z") << loose;
    // Unreadable: the current time, still in the UTC form.
    std::string now = imap::received(fetch("* 1 FETCH (UID 1 INTERNALDATE \"yesterday\")\r\n"));
    EXPECT_EQ(now.size(), 20u);
    EXPECT_EQ(now.back(), 'Z');
    // Any year the pattern reads is a time, far from now as it may be; a day
    // the month does not have, or a year no calendar holds, is none.
    struct Year {
        const char* date;
        const char* utc;
    } years[] = {
        {"17-Jul-2300 02:44:25 -0700", "2300-07-17T09:44:25Z"}, {"01-Jan-1600 00:00:00 +0000", "1600-01-01T00:00:00Z"},
        {"17-Jul-9446 02:44:25 -0700", "9446-07-17T09:44:25Z"}, {"31-Dec-2261 23:59:59 -1200", "2262-01-01T11:59:59Z"},
        {" 1-Jan-1678 00:00:00 +1400", "1677-12-31T10:00:00Z"}, {"29-Feb-2024 12:00:00 +0000", "2024-02-29T12:00:00Z"},
        {" 1-Jan-0099 00:00:00 +0000", "0099-01-01T00:00:00Z"},
    };
    for (const Year& y : years) {
        TEST_ROW(years, y);
        EXPECT_EQ(imap::received(fetch("* 1 FETCH (UID 1 INTERNALDATE \"" + std::string(y.date) + "\")\r\n")), y.utc);
    }
    for (const char* outside : {"1-Jan-2147483647 00:00:00 +0000", "31-Feb-2024 12:00:00 +0000",
                                "31-Apr-2024 12:00:00 +0000", "29-Feb-2023 12:00:00 +0000"})
        EXPECT_FALSE(imap::internal_date(outside)) << outside;
}

TEST(ImapFolders, Utf7Names) {
    EXPECT_EQ(imap::utf7_decode("Odeslan&AOE- po&AWE-ta"), "Odeslaná pošta");
    EXPECT_EQ(imap::utf7_decode("A&-B"), "A&B");
    EXPECT_EQ(imap::utf7_decode("A&B"), "A&B");       // no "-": as sent
    EXPECT_EQ(imap::utf7_decode("A&B-C"), "A&B-C");   // one base64 character
    EXPECT_EQ(imap::utf7_decode("&2D3eAA-"), "\xF0\x9F\x98\x80");
    // A run that decodes to what cannot be shown stays as sent too: half a
    // surrogate pair, a control character (zeros, which would end the
    // label where it is drawn).
    EXPECT_EQ(imap::utf7_decode("&2D0-"), "&2D0-");
    EXPECT_EQ(imap::utf7_decode("&2D3e-x"), "&2D3e-x");
    EXPECT_EQ(imap::utf7_decode("&AAAA-&AOE-"), "&AAAA-á");
    EXPECT_EQ(imap::utf7_decode("&AAoA4Q-"), "&AAoA4Q-");
    // What does not decode stays as sent, beside what does; bytes that are
    // no UTF-8 show as the replacement character.
    EXPECT_EQ(imap::utf7_decode("&AOE-&AO!-x"), "á&AO!-x");
    EXPECT_EQ(imap::utf7_decode("Po\xE8ta &AOE-\xFF&AO\xC3-"), "Po\xEF\xBF\xBDta á\xEF\xBF\xBD&AO\xEF\xBF\xBD-");
    EXPECT_EQ(imap::utf7_decode("Pošta"), "Pošta");
}

TEST(ImapFolders, RolesParentsAndNames) {
    std::vector<Listed> listed = {
        {"INBOX", {}, "."},
        {"INBOX.Sent", {"\\Sent"}, "."},
        {"INBOX.Drafts", {}, "."},
        {"Lists", {"\\Noselect"}, "/"},
        {"Lists/Sent Mail", {"\\Sent"}, "/"},
        {"Trash", {}, "/"},
        {"Deleted Items", {}, "/"},
        {"Odeslan&AOE- po&AWE-ta", {}, "/"},
        {"Gone", {"\\NONEXISTENT"}, "/"},
        {"Ends/", {}, "/"},
    };
    auto m = imap::folders(listed);
    ASSERT_EQ(m.size(), 8u);
    EXPECT_EQ(m[0].name, "Inbox");
    EXPECT_EQ(m[0].role, "inbox");
    EXPECT_FALSE(m[0].parent_id);
    EXPECT_EQ(m[1].name, "Sent");
    EXPECT_EQ(m[1].role, "sent");
    EXPECT_EQ(m[1].parent_id, "INBOX");
    EXPECT_EQ(m[2].role, "drafts");
    EXPECT_EQ(m[3].id, "Lists/Sent Mail");
    EXPECT_EQ(m[3].name, "Sent Mail");
    EXPECT_FALSE(m[3].parent_id); // its parent cannot be opened
    EXPECT_EQ(m[4].role, "trash");
    EXPECT_FALSE(m[5].role); // the role is taken already
    EXPECT_EQ(m[6].name, "Odeslaná pošta");
    EXPECT_FALSE(m[6].role); // "sent" came from an attribute first
    EXPECT_EQ(m[7].name, "");
    EXPECT_EQ(imap::attribute("\\NoSelect"), "\\Noselect");
    EXPECT_EQ(imap::attribute("\\Marked"), "");
    EXPECT_EQ(imap::attribute("\\X-Custom"), "\\X-Custom");
}

TEST(ImapFolders, StoredFormAndState) {
    mail::Mailbox m{"a\"b", "Koš/\x01", std::nullopt, "trash", 0, 3, 1};
    EXPECT_EQ(mail::stored_form(m), "{\"id\":\"a\\\"b\",\"name\":\"Koš/\\u0001\",\"parentId\":null,\"role\":"
                                    "\"trash\",\"sortOrder\":0,\"totalEmails\":3,\"unreadEmails\":1}");
    // FNV-1a of "[]".
    EXPECT_EQ(imap::folder_state({}), "09612b07b5ecb5a5");
    auto before = imap::folder_state({m});
    EXPECT_EQ(before, imap::folder_state({m}));
    m.unread_emails = 2;
    EXPECT_NE(before, imap::folder_state({m}));
}

} // namespace
