// Raw messages turned into list entries and full messages.
#include "core_mail/message.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "core_base/text.hpp"
#include "core_mail/mail.hpp"

#include <string>
#include <vector>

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
    // Runs of white space, ASCII or not, become one space; none at the ends.
    auto spaced = summary("Subject: a\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n"
                          " \t\u00a0Dobr\u00fd\r\n\r\n \u00a0den\u2003 \u3000a\fkonec\u00a0\r\n");
    EXPECT_EQ(spaced.preview, "Dobr\u00fd den a konec");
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

// A header given more than once counts by its last copy, for every address
// header and both thread headers, in the list entry and the full message.
TEST(ImapMessage, ARepeatedHeaderCountsByItsLastCopy) {
    const std::string raw = "From: a1@example.org\r\nFrom: a2@example.org\r\n"
                            "To: t1@example.org\r\nTo: t2@example.org\r\n"
                            "Cc: c1@example.org\r\nCc: c2@example.org\r\n"
                            "Reply-To: r1@example.org\r\nReply-To: r2@example.org\r\n"
                            "Bcc: b1@example.org\r\nBcc: b2@example.org\r\n"
                            "In-Reply-To: <i1@example.org>\r\nIn-Reply-To: <i2@example.org>\r\n"
                            "References: <f1@example.org>\r\nReferences: <f2@example.org>\r\n"
                            "Subject: s\r\n\r\nbody\r\n";
    const auto only = [](const std::optional<std::vector<mail::Address>>& list) {
        return list && list->size() == 1 ? list->front().email : std::string("?");
    };
    for (const mail::Summary& s : {summary(raw), imap::message_of("5:1:INBOX", {}, "t", 0, raw, "INBOX")->summary}) {
        EXPECT_EQ(only(s.from), "a2@example.org");
        EXPECT_EQ(only(s.to), "t2@example.org");
        EXPECT_EQ(only(s.cc), "c2@example.org");
    }
    auto m = imap::message_of("5:1:INBOX", {}, "t", 0, raw, "INBOX");
    ASSERT_TRUE(m.ok()) << m.error().text();
    EXPECT_EQ(only(m->reply_to), "r2@example.org");
    EXPECT_EQ(only(m->bcc), "b2@example.org");
    EXPECT_EQ(m->in_reply_to, (std::vector<std::string>{"i2@example.org"}));
    EXPECT_EQ(m->references, (std::vector<std::string>{"f2@example.org"}));
}

// A thread header is its ids in angle brackets, or, naming none, its text
// as the one element; an empty one is none.
TEST(ImapMessage, ThreadHeadersAsTextLists) {
    struct Case {
        const char* header;
        std::optional<std::vector<std::string>> want;
    } cases[] = {
        {"<a@example.org> <b@example.org>", std::vector<std::string>{"a@example.org", "b@example.org"}},
        {"bare-id@example.org", std::vector<std::string>{"bare-id@example.org"}},
        {"  ", std::nullopt},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        const std::string raw =
            std::string("In-Reply-To: ") + c.header + "\r\nReferences: " + c.header + "\r\nSubject: s\r\n\r\nbody\r\n";
        auto m = imap::message_of("5:1:INBOX", {}, "t", 0, raw, "INBOX");
        ASSERT_TRUE(m.ok()) << m.error().text();
        EXPECT_EQ(m->in_reply_to, c.want);
        EXPECT_EQ(m->references, c.want);
    }
}

TEST(ImapMessage, PlainTextOnlyHasNoHtml) {
    auto m = imap::message_of("1:1:X", {}, "t", 0, "Subject: s\r\n\r\nplain body\r\n", "X");
    ASSERT_TRUE(m.ok());
    EXPECT_EQ(m->text, "plain body\r\n");
    EXPECT_FALSE(m->html);
    EXPECT_TRUE(m->attachments.empty());
}

// The text of an HTML body: tags dropped (whatever their case), block ends
// as line breaks, style and script contents left out, the common references
// read; the preview is made of the same text.
TEST(ImapMessage, TextOfHtmlBody) {
    const std::pair<const char*, const char*> cases[] = {
        {"<P>a</P><BR>b", "a\n\nb"},
        {"x<STYLE type=x>p{}</style >y", "xy"},
        {"x<script>a<b</SCRIPT>y<sCrIpT>", "xy"},
        {"&amp;lt; &nbsp;&copy;&", "&lt;  &copy;&"},
        {"<table><tr><td>1</td></tr><tr><td>2</td></tr></table>", "1\n2\n"},
        {"<div>a</div><ul><li>b</li></ul><span>c", "a\nb\nc"},
        {"a<b", "a"},
    };
    for (const auto& [html, text] : cases) {
        const std::string raw = std::string("Subject: t\r\nContent-Type: text/html; charset=utf-8\r\n\r\n") + html;
        auto m = imap::message_of("1:1:X", {}, "t", 0, raw, "X");
        ASSERT_TRUE(m.ok()) << html;
        EXPECT_EQ(m->text, text) << html;
        EXPECT_EQ(m->summary.preview, summary(raw).preview) << html;
    }
}

// An inline picture comes out in base64 on one line for its data address:
// the message's own text when it is sent well formed in base64, else the
// decoded bytes encoded again; either way the same bytes the saving gives,
// and their size.
TEST(ImapMessage, InlinePicturesInBase64) {
    struct Case {
        const char* encoding;
        const char* body;
        const char* kept; // the base64 given, or null when made again
    };
    const Case cases[] = {
        {"base64", "iVBO\r\n Rw0K\r\nGgo=\r\n", "iVBORw0KGgo="},
        {"base64", "iVBORw0KGgoA", "iVBORw0KGgoA"},
        {"base64", "iVBO*Rw0K\r\nGgo=", nullptr},  // a stray character
        {"base64", "iVBO=Rw0KGgo=", nullptr},      // padding inside
        {"base64", "iVBORw0KGg", nullptr},          // cut short
        {"base64", "iVBORw0K\r\nGgoA\nAAAA\r\n", "iVBORw0KGgoAAAAA"}, // CR LF and LF lines
        {"base64", "iVBORw0K\r\nGgo=\r\n\r\n", "iVBORw0KGgo="},      // padded, an empty line after
        {"base64", "iVBORw0K\rGgo=\r\n", "iVBORw0KGgo="},          // a lone CR inside a line
        {"base64", "iVBORw0KGg==\r\nAAAA\r\n", nullptr},            // text after the padding
        {"base64", "iVBORw0KG===\r\n", nullptr},                      // three padding signs
        {"quoted-printable", "=89PNG=0D=0A", nullptr},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        const std::string raw = std::string("Subject: p\r\nMIME-Version: 1.0\r\n"
                                            "Content-Type: multipart/related; boundary=b\r\n\r\n"
                                            "--b\r\nContent-Type: text/html\r\n\r\n<img src=\"cid:p@x\">\r\n"
                                            "--b\r\nContent-Type: image/png\r\nContent-ID: <p@x>\r\n"
                                            "Content-Transfer-Encoding: ") +
                                c.encoding + "\r\n\r\n" + c.body + "\r\n--b--\r\n";
        std::map<std::string, std::string> pictures;
        auto m = imap::message_of("1:1:X", {}, "t", 0, raw, "X", &pictures);
        ASSERT_TRUE(m.ok()) << c.body;
        ASSERT_EQ(pictures.count("p@x"), 1u) << c.body;
        const std::string& base64 = pictures["p@x"];
        if (c.kept) {
            EXPECT_EQ(base64, c.kept);
        }
        auto bytes = imap::attachment_at(raw, 0);
        ASSERT_TRUE(bytes) << c.body;
        EXPECT_EQ(core_base::text::base64_decode(base64), *bytes) << c.body;
        ASSERT_EQ(m->attachments.size(), 1u);
        EXPECT_EQ(m->attachments[0].size, bytes->size()) << c.body;
    }
}

// An attached message shows the size of what its attachment gives: its raw
// text as the message holds it, not the text written again from it.
TEST(ImapMessage, AnAttachedMessagesSizeIsThatOfItsRawText) {
    const std::string raw = "Subject: fwd\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n"
                            "--b\r\nContent-Type: text/plain\r\n\r\nviz níže\r\n"
                            "--b\r\nContent-Type: message/rfc822\r\n\r\n"
                            "From:   Petr <petr@example.org>\r\nSubject:  původní\r\n\r\ntext   zprávy\r\n"
                            "--b--\r\n";
    auto m = imap::message_of("1:1:X", {}, "t", 0, raw, "X", nullptr);
    ASSERT_TRUE(m.ok());
    ASSERT_EQ(m->attachments.size(), 1u);
    auto bytes = imap::attachment_at(raw, 0);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(m->attachments[0].size, bytes->size()) << *bytes;
}

TEST(ImapMessage, AMessageOfTooManyPartsIsCutWithANotice) {
    // Parts of attachments, under boundaries declared each way the parser
    // reads them; lines of dashes in a body are no parts.
    for (const char* declared : {"boundary=b", "boundary=\"b\"", "boundary*=utf-8''b", "BOUNDARY = b"}) {
        std::string raw = std::string("Content-Type: multipart/mixed; ") + declared +
                          "\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\nahoj\r\n-- \r\n--\r\n";
        for (int i = 0; i < 10100; ++i)
            raw += "--b\r\nContent-Type: application/pdf\r\n\r\n%\r\n";
        raw += "--b--\r\n";
        auto m = imap::message_of("1:2:INBOX", {}, "2024-01-01T00:00:00Z", raw.size(), raw, "INBOX");
        ASSERT_TRUE(m.ok()) << declared;
        EXPECT_LT(m->attachments.size(), 10000u) << declared;
        EXPECT_GT(m->attachments.size(), 9990u) << declared;
        ASSERT_TRUE(m->text) << declared;
        EXPECT_TRUE(m->text->starts_with("ahoj")) << declared;
        EXPECT_TRUE(m->text->ends_with("Zpráva má příliš mnoho částí; zobrazeno je jen prvních 10 000.")) << declared;
        // The attachments are found again where the list put them.
        EXPECT_EQ(imap::attachment_at(raw, m->attachments.size() - 1).value_or("").substr(0, 1), "%") << declared;
        EXPECT_FALSE(imap::attachment_at(raw, m->attachments.size())) << declared;
    }
    // Many lines of dashes and no parts: nothing is cut.
    std::string dashes = "Subject: x\r\n\r\n";
    for (int i = 0; i < 12000; ++i)
        dashes += "-- komentar\r\n";
    auto plain = imap::message_of("1:3:INBOX", {}, "2024-01-01T00:00:00Z", dashes.size(), dashes, "INBOX");
    ASSERT_TRUE(plain.ok());
    ASSERT_TRUE(plain->text);
    EXPECT_EQ(plain->text->find("Zpráva má"), std::string::npos);
}

TEST(ImapMessage, ABodyTooLongIsCutAndAnAttachmentMeasuredWhole) {
    const std::string body((17u << 20) + 5, 'a');
    const std::string file(3u << 20, 'z');
    // Measured as decoded, and as sent when sent without a transfer encoding.
    for (const char* encoding : {"base64", "8bit"}) {
        const bool base64 = std::string_view(encoding) == "base64";
        std::string raw = std::string("Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n"
                                      "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: ") +
                          encoding + "\r\n\r\n" + (base64 ? core_base::text::base64(body) : body) +
                          "\r\n--b\r\nContent-Type: application/octet-stream\r\nContent-Transfer-Encoding: " +
                          encoding + "\r\n\r\n" + (base64 ? core_base::text::base64(file) : file) + "\r\n--b--\r\n";
        auto m = imap::message_of("1:4:INBOX", {}, "2024-01-01T00:00:00Z", raw.size(), raw, "INBOX");
        ASSERT_TRUE(m.ok()) << encoding;
        ASSERT_TRUE(m->text) << encoding;
        EXPECT_LT(m->text->size(), body.size()) << encoding;
        EXPECT_TRUE(m->text->starts_with("aaaa")) << encoding;
        EXPECT_TRUE(m->text->ends_with("Text zprávy je příliš dlouhý; zobrazen je jen jeho začátek.")) << encoding;
        ASSERT_EQ(m->attachments.size(), 1u) << encoding;
        EXPECT_EQ(m->attachments[0].size, file.size()) << encoding;
    }
}

} // namespace

// A message that does not read as it says it should still shows its text:
// the body of a multipart whose boundary never comes, a text in a charset
// nobody knows, a part whose transfer encoding is made up.
TEST(ImapMessage, AMalformedMessageShowsItsTextAsPlainText) {
    struct Case {
        const char* name;
        std::string raw;
        std::string text;
    };
    const std::string head = "From: a@example.org\r\nSubject: s\r\nMIME-Version: 1.0\r\n";
    const Case cases[] = {
        {"boundary that never comes",
         head + "Content-Type: multipart/mixed; boundary=nikde\r\n\r\nDobrý den,\r\n\r\nposílám plán.\r\n",
         "Dobrý den,\n\nposílám plán.\n"},
        {"body cut by a boundary it does not declare",
         head + "Content-Type: multipart/mixed; boundary=nikde\r\n\r\n--jinde\r\n"
                "Content-Type: text/plain; charset=utf-8\r\n\r\nDobrý den,\r\n\r\nposílám plán.\r\n--jinde--\r\n",
         "Dobrý den,\r\n\r\nposílám plán."},
        {"unknown charset", head + "Content-Type: text/plain; charset=x-nikdo\r\n\r\nAhoj, plán platí.\r\n",
         "Ahoj, plán platí.\r\n"},
        {"unknown charset in a part",
         head + "Content-Type: multipart/alternative; boundary=b\r\n\r\n--b\r\n"
                "Content-Type: text/plain; charset=x-nikdo\r\n\r\nAhoj.\r\n--b--\r\n",
         "Ahoj."},
        {"unknown charset, bytes not UTF-8",
         head + "Content-Type: text/plain; charset=x-nikdo\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
                "Pl\xE1n plat\xED.\r\n",
         "Pl\uFFFDn plat\uFFFD.\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = imap::message_of("5:1:INBOX", {}, "2024-01-01T00:00:00Z", 1, c.raw, "INBOX", nullptr);
        ASSERT_TRUE(m.ok());
        EXPECT_EQ(m->text.value_or("(none)"), c.text) << core_base::text::shown_in_error(m->text.value_or(""));
        EXPECT_FALSE(m->html);
        // Nothing in these is a file: no paperclip in the list, none after.
        EXPECT_TRUE(m->attachments.empty());
        EXPECT_FALSE(m->summary.has_attachment);
        EXPECT_FALSE(imap::summary_of("5:1:INBOX", {}, "", 1, c.raw, "INBOX").has_attachment);
    }
}

// A message read by the boundary its body uses keeps its real file.
TEST(ImapMessage, ABodyCutByAnUndeclaredBoundaryKeepsItsFile) {
    const std::string raw = "From: a@example.org\r\nSubject: s\r\nMIME-Version: 1.0\r\n"
                            "Content-Type: multipart/mixed; boundary=AAAA\r\n\r\n--BBBB\r\n"
                            "Content-Type: text/plain\r\n\r\nV příloze.\r\n--BBBB\r\n"
                            "Content-Type: application/pdf; name=plan.pdf\r\nContent-Transfer-Encoding: base64\r\n\r\n"
                            "JVBERg==\r\n--BBBB--\r\n";
    auto m = imap::message_of("5:1:INBOX", {}, "", 1, raw, "INBOX", nullptr);
    ASSERT_TRUE(m.ok());
    EXPECT_EQ(m->text.value_or("(none)"), "V příloze.");
    ASSERT_EQ(m->attachments.size(), 1u);
    EXPECT_EQ(m->attachments[0].name.value_or(""), "plan.pdf");
    EXPECT_EQ(m->attachments[0].size, 4u);
    EXPECT_TRUE(m->summary.has_attachment);
    EXPECT_EQ(imap::attachment_at(raw, 0).value_or(""), "%PDF");
}

// Header bytes above 127 that no encoded word declares: UTF-8 when they
// are, else the charset of the message's text.
TEST(ImapMessage, UndeclaredEightBitHeadersReadAsUtf8OrTheTextsCharset) {
    struct Case {
        const char* name;
        std::string subject, from, charset;
        const char* shown_subject;
        const char* shown_name;
    };
    const Case cases[] = {
        {"ISO-8859-2", "\xA9\xBB" "astn\xFD nov\xFD rok", "\xA9imon <s@example.org>", "iso-8859-2",
         "Šťastný nový rok", "Šimon"},
        {"UTF-8 in a Latin-2 message", "Šťastný nový rok", "Šimon <s@example.org>", "iso-8859-2",
         "Šťastný nový rok", "Šimon"},
        {"windows-1250", "\x8A\x9D" "astn\xFD", "\x8Aimon <s@example.org>", "windows-1250", "Šťastný", "Šimon"},
        {"encoded word in a Latin-2 message", "=?utf-8?q?=C5=A0=C5=A5astn=C3=BD?=", "s@example.org", "iso-8859-2",
         "Šťastný", ""},
        // Blanks around the text, in 8-bit and as UTF-8: the same subject
        // either way.
        {"ISO-8859-2 with blanks", "  \xA9\xBB" "astn\xFD  ", "s@example.org", "iso-8859-2", "Šťastný", ""},
        {"UTF-8 with blanks", "  Šťastný  ", "s@example.org", "utf-8", "Šťastný", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string raw = "From: " + c.from + "\r\nSubject: " + c.subject +
                                "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=" + c.charset +
                                "\r\nContent-Transfer-Encoding: 8bit\r\n\r\nP\xF8" "eji.\r\n";
        auto m = imap::message_of("5:1:INBOX", {}, "", 1, raw, "INBOX", nullptr);
        ASSERT_TRUE(m.ok());
        EXPECT_EQ(m->summary.subject.value_or(""), c.shown_subject);
        ASSERT_TRUE(m->summary.from);
        EXPECT_EQ(m->summary.from->at(0).name.value_or(""), c.shown_name);
        EXPECT_EQ(imap::summary_of("5:1:INBOX", {}, "", 1, raw, "INBOX").subject.value_or(""), c.shown_subject);
    }
}


namespace {

// A message with a text and a PDF, cut as a server that sends less than it
// says: what came is the message, and what never came is told. A size
// alone is no cut (some servers only estimate it); an open structure or a
// stream that ended inside the message is.
TEST(ImapMessage, AMessageThatCameInPartSaysWhatNeverCame) {
    const std::string pdf(6000, 'J');
    const std::string whole = "Subject: Faktura\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
                              "--b\r\nContent-Type: text/plain\r\n\r\nDobrý den, posílám fakturu.\r\n"
                              "--b\r\nContent-Type: application/pdf; name=\"faktura.pdf\"\r\n"
                              "Content-Transfer-Encoding: base64\r\n\r\n" +
                              pdf + "\r\n--b--\r\n";
    const std::string plain = "Subject: Krátká\r\n\r\n" + std::string(3000, 'a') + "\r\n";
    const struct {
        std::string raw;
        std::uint64_t size;
        bool cut;
        std::optional<mail::Partial> partial;
    } cases[] = {
        {whole, whole.size(), false, std::nullopt},
        {whole.substr(0, whole.size() - 3000), whole.size(), false,
         mail::Partial{whole.size() - 3000, whole.size(), {"1:7:INBOX#0"}, false}},
        {whole.substr(0, 120), whole.size(), false, mail::Partial{120, whole.size(), {}, true}},
        {whole, whole.size() + 40, false, std::nullopt},
        {plain.substr(0, 1000), plain.size() + 2000, false, std::nullopt},
        {plain.substr(0, 1000), plain.size(), true, mail::Partial{1000, plain.size(), {}, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.raw.size()) + " of " + std::to_string(c.size) + (c.cut ? ", cut" : ""));
        auto m = imap::message_of("1:7:INBOX", {}, "2024-01-01T00:00:00Z", c.size, c.raw, "INBOX", nullptr, c.cut);
        ASSERT_TRUE(m.ok()) << m.error().text();
        EXPECT_EQ(m->partial, c.partial);
        if (c.raw.size() > 200) {
            EXPECT_TRUE(m->text && m->text->starts_with(c.raw.starts_with("Subject: K") ? "aaa" : "Dobrý den"));
        }
        const auto cut = imap::cut_attachments(c.raw, c.size, c.cut);
        EXPECT_EQ(cut, c.partial && !c.partial->cut_files.empty() ? std::vector<std::uint64_t>{0}
                                                                   : std::vector<std::uint64_t>{});
    }
}

} // namespace
