#include "core_mail/message.hpp"

#include <gtest/gtest.h>

namespace {

using namespace core_mail;

mail::Summary summary(const std::string& raw) {
    return imap::summary_of("5:1:INBOX", {"\\Seen"}, "2024-01-01T00:00:00Z", 77, raw, "INBOX");
}

TEST(ImapMessage, SummaryFromHeaders) {
    auto s = summary("From: \"  \" <a@example.org>\r\n"
                     "To: undisclosed-recipients:;\r\n"
                     "Cc: Jana =?utf-8?q?Nov=C3=A1kov=C3=A1?= <jana@example.org>, b@example.org\r\n"
                     "Subject: first\r\nSubject: second\r\n"
                     "Date: Tue, 2 Jan 2024 10:00:00 -0500\r\n\r\n"
                     "Hello\r\n  there,\r\n\r\n   friend  \r\n");
    EXPECT_EQ(s.id, "5:1:INBOX");
    EXPECT_EQ(s.thread_id, "5:1:INBOX");
    EXPECT_EQ(s.mailbox_ids, (std::map<std::string, bool>{{"INBOX", true}}));
    EXPECT_TRUE(s.seen());
    ASSERT_TRUE(s.from);
    EXPECT_EQ(s.from->at(0), (mail::Address{"a@example.org", std::nullopt}));
    EXPECT_FALSE(s.to);
    ASSERT_TRUE(s.cc);
    EXPECT_EQ(s.cc->at(0).name, "Jana Nováková");
    EXPECT_EQ(s.cc->size(), 2u);
    EXPECT_EQ(s.subject, "second");
    EXPECT_EQ(s.sent_at, "2024-01-02T10:00:00-05:00");
    EXPECT_EQ(s.preview, "Hello there, friend");
    EXPECT_FALSE(s.has_attachment);
    EXPECT_EQ(s.size, 77u);
    EXPECT_EQ(s.received_at, "2024-01-01T00:00:00Z");
    EXPECT_EQ(summary("Date: Tue, 2 Jan 2024 10:00:00 +0000\r\n\r\nx").sent_at, "2024-01-02T10:00:00Z");
}

TEST(ImapMessage, PreviewLimits) {
    auto ascii = summary("Subject: a\r\n\r\n" + std::string(1000, 'a'));
    EXPECT_EQ(ascii.preview, std::string(256, 'a'));
    std::string czech;
    for (int i = 0; i < 1000; ++i)
        czech += "č";
    auto wide = summary("Subject: a\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" + czech);
    std::string want;
    for (int i = 0; i < 198; ++i)
        want += "č";
    EXPECT_EQ(wide.preview, want + "...");
}

const std::string kInvitation = "From: a@example.org\r\nSubject: meet\r\nMessage-ID: <m1@example.org>\r\n"
                                "In-Reply-To: <p1@example.org>\r\nReferences: <p0@example.org> <p1@example.org>\r\n"
                                "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n"
                                "--b\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<p>Hi &amp; <b>bye</b></p>\r\n"
                                "--b\r\nContent-Type: text/calendar; name=invite.ics\r\n"
                                "Content-Disposition: attachment; filename=invite.ics\r\n"
                                "Content-ID: <cal@x>\r\n\r\nBEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n"
                                "--b\r\nContent-Disposition: attachment\r\nContent-Transfer-Encoding: base64\r\n\r\n"
                                "AAEC\r\n--b--\r\n";

TEST(ImapMessage, FullMessageWithInvitation) {
    EXPECT_TRUE(summary(kInvitation).has_attachment); // multipart/mixed
    auto m = imap::message_of("5:1:INBOX", {}, "2024-01-01T00:00:00Z", 9, kInvitation, "INBOX");
    ASSERT_TRUE(m.ok()) << m.error().text();
    // The untyped part is an attachment that is no invitation.
    EXPECT_TRUE(m->summary.has_attachment);
    ASSERT_EQ(m->attachments.size(), 2u);
    EXPECT_EQ(m->attachments[0].blob_id, "5:1:INBOX#0");
    EXPECT_EQ(m->attachments[0].kind, "text/calendar");
    EXPECT_EQ(m->attachments[0].name, "invite.ics");
    EXPECT_EQ(m->attachments[0].cid, "cal@x");
    EXPECT_EQ(m->attachments[1].kind, "application/octet-stream");
    EXPECT_FALSE(m->attachments[1].name);
    EXPECT_EQ(m->attachments[1].size, 3u);
    EXPECT_EQ(m->message_id, (std::vector<std::string>{"m1@example.org"}));
    EXPECT_EQ(m->in_reply_to, (std::vector<std::string>{"p1@example.org"}));
    EXPECT_EQ(m->references, (std::vector<std::string>{"p0@example.org", "p1@example.org"}));
    EXPECT_EQ(m->text, "Hi & bye\n");
    EXPECT_EQ(m->html, "<p>Hi &amp; <b>bye</b></p>");
    EXPECT_EQ(m->calendar, "BEGIN:VCALENDAR\r\nEND:VCALENDAR");
}

TEST(ImapMessage, PlainTextOnlyHasNoHtml) {
    auto m = imap::message_of("1:1:X", {}, "t", 0, "Subject: s\r\n\r\nplain body\r\n", "X");
    ASSERT_TRUE(m.ok());
    EXPECT_EQ(m->text, "plain body\r\n");
    EXPECT_FALSE(m->html);
    EXPECT_TRUE(m->attachments.empty());
}

} // namespace
