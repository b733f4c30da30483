// An IMAP account's road against a real Dovecot and aiosmtpd on loopback:
// IDLE waking the session, pages agreeing with the server's own search,
// flags, moves and deletions as an independent client (Python's imaplib)
// sees them, and a reply sent with attachments, kept in Sent, the original
// marked answered. A second Dovecot announces no MOVE, UIDPLUS or IDLE.
#include <gtest/gtest.h>

#include <algorithm>

#include "core_mail/imap.hpp"
#include "core_mail/imap_testing.hpp"
#include "core_mail/imap_text.hpp"
#include "mail_peers.hpp"

namespace {

using namespace core_mail;
using namespace std::chrono_literals;

imap::Imap backend(const test_mail::Dovecot& server, const std::string& user) {
    account::ImapSettings s;
    s.address = user + "@example.org";
    s.name = user;
    s.imap = {"localhost", server.tls_port(), account::Security::Tls, user};
    s.smtp = {"localhost", mail_peers::smtpd().starttls_port(), account::Security::StartTls, "jana"};
    return imap::Imap(s, test_mail::Dovecot::kPassword);
}

using mail_peers::numbers;
using mail_peers::py;

// Both ends count, so 1 to 40 puts in forty messages. In a mailbox nothing has used before, their
// UIDs come out as the same numbers, and the tests below rely on that when they write UIDs by
// hand.
void append(const test_mail::Dovecot& server, const std::string& user, int from, int to) {
    mail_peers::append(server, user, from, to, false, 7);
}

// The parsed id is dereferenced without a check, so pass only ids that a page returned. An id that
// does not parse has to be tested through parse_id itself, as the sending tests do.
std::uint32_t uid_of(const std::string& id) { return std::get<1>(*imap::parse_id(id)); }

class ImapRoad : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so a peer that did not start
    // is reported with its own reason and not as a puzzling mail error.
    void SetUp() override {
        ASSERT_TRUE(mail_peers::dovecot().running()) << mail_peers::dovecot().why();
        ASSERT_TRUE(mail_peers::reduced().running()) << mail_peers::reduced().why();
        ASSERT_TRUE(mail_peers::smtpd().running()) << mail_peers::smtpd().why();
    }
    // The ids of the folder's messages, newest first.
    static std::vector<std::string> ids(const imap::Imap& imap, const std::string& folder = "INBOX") {
        mail::ListQuery q;
        q.mailbox = folder;
        // The window starts at the top and is far larger than any folder filled here, so one page
        // holds every id.
        auto p = imap.page(q, 0, 1000);
        EXPECT_TRUE(p.ok()) << p.error().text();
        // A failed page has already been recorded as a failure and gives an empty list. Callers
        // therefore assert the size before they index into it.
        return p.ok() ? p->ids : std::vector<std::string>{};
    }
};

TEST_F(ImapRoad, IdleWakesTheSessionAndRefreshFindsTheNewMessage) {
    auto& server = mail_peers::dovecot();
    auto imap = backend(server, "adam");
    // The mailbox is still empty here, so whatever a later refresh fetches must come from the loop
    // below.
    auto before = imap.refresh("INBOX", {});
    ASSERT_TRUE(before.ok()) << before.error().text();
    EXPECT_TRUE(before->fetched.empty());
    auto notices = imap.listen();
    // The listener reaches IDLE on its own time: its first notice comes once
    // it has selected the inbox, and a message appended before then is found
    // by the pass that notice starts.
    std::optional<push::Changed> got;
    // Each round appends one more message and waits up to a second, stopping at the first notice.
    // One append might land before the listener is ready; repeating it gives up to twenty chances.
    for (int i = 1; i <= 20 && !got; ++i) {
        append(server, "adam", i, i);
        got = notices.next_for(1s);
    }
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, (push::Changed{true, true}));
    // As the pass that the notice starts does: the folder list first, which
    // brings the selected folder's view up to date, then the refresh.
    ASSERT_TRUE(imap.list_folders().ok());
    auto after = imap.refresh("INBOX", {});
    ASSERT_TRUE(after.ok()) << after.error().text();
    ASSERT_FALSE(after->fetched.empty());
    // The first fetched message is number 1 however many rounds the loop needed, so messages that
    // arrived before the notice are not lost.
    EXPECT_EQ(after->fetched.front().subject, "zprava 1");
}

TEST_F(ImapRoad, QuietIdleOverTlsIsRenewedOnOneConnection) {
    // The limits are set by a free function and not on this account, so they outlast the test
    // unless put back. They are shortened before listen() so that the quiet waits take
    // milliseconds.
    imap::TimeLimits fast;
    fast.idle_wait = std::chrono::milliseconds(300);
    imap::testing::set_time_limits(fast);
    auto& server = mail_peers::dovecot();
    auto imap = backend(server, "ivan");
    auto notices = imap.listen();
    // Each quiet wait ends at its limit with DONE and a notice, and IDLE
    // starts again on the same encrypted connection; news still wakes it.
    EXPECT_TRUE(notices.next_for(10s));
    EXPECT_TRUE(notices.next_for(10s));
    append(server, "ivan", 1, 1);
    EXPECT_TRUE(notices.next_for(10s));
    imap::testing::set_time_limits({});
}

TEST_F(ImapRoad, PagesAgreeWithTheServersSearch) {
    auto& server = mail_peers::dovecot();
    append(server, "filip", 1, 40);
    // The backslashes are halved twice, once by C++ and once by Python, so four here reach the
    // server as the single one of \Seen. Afterwards 1 to 10 are read and 5 to 15 flagged, so
    // unread and flagged together leave 11 to 15 before any text is matched.
    py(server, "filip", "imap.select('INBOX')\nimap.uid('STORE', '1:10', '+FLAGS', '(\\\\Seen)')\n"
                        "imap.uid('STORE', '5:15', '+FLAGS', '(\\\\Flagged)')");
    auto imap = backend(server, "filip");
    // Read through the independent client, so the expected ids are built without asking the code
    // under test for any part of them.
    const std::uint32_t validity = mail_peers::validity(server, "filip", "INBOX");
    struct Case {
        mail::ListQuery query;
        std::string criteria;
    };
    auto q = [](std::optional<std::string> text, bool unread, bool flagged) {
        mail::ListQuery out;
        out.mailbox = "INBOX";
        out.text = std::move(text);
        out.unread_only = unread;
        out.flagged_only = flagged;
        return out;
    };
    for (const Case& c : {Case{q(std::nullopt, false, false), "ALL"}, Case{q("slovo3", false, false), "TEXT slovo3"},
                          Case{q(std::nullopt, true, false), "UNSEEN"}, Case{q(std::nullopt, false, true), "FLAGGED"},
                          Case{q("slovo2", true, true), "UNSEEN FLAGGED TEXT slovo2"}}) {
        SCOPED_TRACE(c.criteria);
        auto want = numbers(py(server, "filip", "imap.select('INBOX')\nprint(imap.uid('SEARCH', '" + c.criteria +
                                                    "')[1][0].decode())"));
        // Sorting through reverse iterators puts the highest UID first, the order in which a page
        // lists its ids.
        std::sort(want.rbegin(), want.rend());
        // The limit of 200 exceeds the forty messages, so the page must hold every match and its
        // total must equal the length of the server's answer.
        auto page = imap.page(c.query, 0, 200);
        ASSERT_TRUE(page.ok()) << page.error().text();
        EXPECT_EQ(page->total, want.size());
        std::vector<std::string> want_ids;
        for (auto u : want)
            want_ids.push_back(imap::id(validity, u, "INBOX"));
        EXPECT_EQ(page->ids, want_ids);
        std::vector<std::string> entries;
        for (const auto& s : page->summaries)
            entries.push_back(s.id);
        // Only the ids promise an order. The summaries are compared as a sorted set: one for each
        // id, none missing and none extra.
        std::sort(entries.begin(), entries.end());
        std::sort(want_ids.begin(), want_ids.end());
        EXPECT_EQ(entries, want_ids);
    }
    // A window further down, and one past the end.
    auto window = imap.page(q(std::nullopt, false, false), 5, 10);
    ASSERT_TRUE(window.ok());
    ASSERT_EQ(window->ids.size(), 10u);
    EXPECT_EQ(uid_of(window->ids.front()), 35u);
    EXPECT_EQ(uid_of(window->ids.back()), 26u);
    EXPECT_EQ(window->position, 5u);
    // Position 40 is the first one past the end: an empty page, not an error, and the total is
    // still given.
    auto past = imap.page(q(std::nullopt, false, false), 40, 10);
    ASSERT_TRUE(past.ok());
    EXPECT_TRUE(past->ids.empty());
    EXPECT_TRUE(past->summaries.empty());
    EXPECT_EQ(past->total, 40u);
    EXPECT_EQ(imap.page(mail::ListQuery{}, 0, 10).error().text(), "the mail server: a page is of one folder");
}

// The pages of one listing continue the list its first page found: a
// message that arrives in between shows when the listing starts again, or
// once anything else has been asked of the server.
TEST_F(ImapRoad, PagesOfOneListingContinueItsFirstSearch) {
    auto& server = mail_peers::dovecot();
    append(server, "jiri", 1, 30);
    auto imap = backend(server, "jiri");
    mail::ListQuery q;
    q.mailbox = "INBOX";
    auto uids = [&](std::uint64_t position, std::uint64_t* total = nullptr) {
        auto p = imap.page(q, position, 10);
        EXPECT_TRUE(p.ok()) << p.error().text();
        std::vector<std::uint32_t> out;
        // The empty list returned here then fails the caller's comparison too, so a broken page
        // cannot pass for a right one.
        if (!p)
            return out;
        for (const auto& i : p->ids)
            out.push_back(uid_of(i));
        EXPECT_EQ(p->summaries.size(), out.size());
        if (total)
            *total = p->total.value_or(0);
        return out;
    };
    auto from = [](std::uint32_t top) {
        std::vector<std::uint32_t> out;
        // Ten UIDs downwards: from(30) is 30 to 21. The top must be at least 10, because below
        // that the unsigned subtraction wraps round and the list comes out empty.
        for (std::uint32_t u = top; u > top - 10; --u)
            out.push_back(u);
        return out;
    };
    std::uint64_t total = 0;
    EXPECT_EQ(uids(0), from(30));
    append(server, "jiri", 31, 31);
    // Message 31 is already on the server, but position 10 is counted in the list of thirty,
    // giving 20 to 11. Counted in a fresh list it would start at 21 and show that message a second
    // time.
    EXPECT_EQ(uids(10, &total), from(20));
    EXPECT_EQ(total, 30u);
    // Position 0 starts the listing again, so the new search finds 31 and the page is 31 to 22.
    EXPECT_EQ(uids(0, &total), from(31));
    EXPECT_EQ(total, 31u);
    append(server, "jiri", 32, 32);
    // Still the list of 31: skipping 31 to 22 leaves 21 to 12, and message 32 does not show yet.
    EXPECT_EQ(uids(10), from(21));
    // Any other request ends the kept list. The next page searches afresh although its position is
    // not 0: of 32 messages it skips 32 to 13 and gives 12 to 3.
    ASSERT_TRUE(imap.refresh("INBOX", {}).ok());
    EXPECT_EQ(uids(20, &total), from(12));
    EXPECT_EQ(total, 32u);
}

TEST_F(ImapRoad, FlagMoveAndDeleteAsAnotherClientSeesThem) {
    auto& server = mail_peers::dovecot();
    append(server, "bara", 1, 4);
    auto imap = backend(server, "bara");
    auto inbox = ids(imap); // 4, 3, 2, 1
    ASSERT_EQ(inbox.size(), 4u);
    // The list is newest first, so inbox[3] is UID 1 and inbox[0] is UID 4. Message 1 ends flagged
    // and read, 2 read and then unread again, 3 in Junk and 4 deleted.
    ASSERT_TRUE(imap.set_keyword({inbox[3]}, "$flagged", true).ok());
    ASSERT_TRUE(imap.set_keyword({inbox[3], inbox[2]}, "$seen", true).ok());
    ASSERT_TRUE(imap.set_keyword({inbox[2]}, "$seen", false).ok());
    ASSERT_TRUE(imap.apply({inbox[1]}, imap::Change::move_to("Junk")).ok());
    ASSERT_TRUE(imap.apply({inbox[0]}, imap::Change::remove()).ok());
    std::string seen = py(server, "bara",
                          "imap.select('INBOX')\n"
                          "print(imap.uid('SEARCH', 'ALL')[1][0].decode())\n"
                          "print(imap.uid('SEARCH', 'FLAGGED SEEN')[1][0].decode())\n"
                          "print(imap.uid('SEARCH', 'UNSEEN')[1][0].decode())\n"
                          "imap.select('Junk')\n"
                          "print(imap.search(None, 'HEADER Subject \"zprava 3\"')[1][0].decode())\n");
    // The last "1" is a sequence number and not a UID, since Junk is asked with a plain SEARCH:
    // the moved message is the first one there.
    EXPECT_EQ(seen, "1 2\n1\n2\n1\n");
    // Another account's ids, a bad id or a bad keyword fail before anything is sent.
    EXPECT_EQ(imap.apply({inbox[3], "nonsense"}, imap::Change::remove()).error(), Error::no_such_message());
    EXPECT_EQ(imap.set_keyword({inbox[3]}, "a b", true).error().kind, Error::Kind::Server);
    EXPECT_EQ(py(server, "bara", "imap.select('INBOX')\nprint(imap.uid('SEARCH', 'ALL')[1][0].decode())"), "1 2\n");
}

TEST_F(ImapRoad, WithoutUidplusOrMoveAnotherClientsDeletedMessageSurvives) {
    auto& server = mail_peers::reduced();
    append(server, "cyril", 1, 5);
    auto imap = backend(server, "cyril");
    auto offers = imap.check();
    ASSERT_TRUE(offers.ok()) << offers.error().text();
    EXPECT_FALSE(offers->moves);
    EXPECT_FALSE(offers->uidplus);
    // Another client marked message 5 and will expunge it in its own time.
    py(server, "cyril", "imap.select('INBOX')\nimap.uid('STORE', '5', '+FLAGS', '(\\\\Deleted)')");
    auto inbox = ids(imap); // 5, 4, 3, 2, 1
    ASSERT_EQ(inbox.size(), 5u);
    // UID 1 is removed here, and the next line moves UIDs 2 and 3.
    ASSERT_TRUE(imap.apply({inbox[4]}, imap::Change::remove()).ok());
    ASSERT_TRUE(imap.apply({inbox[3], inbox[2]}, imap::Change::move_to("Junk")).ok());
    std::string seen = py(server, "cyril",
                          "imap.select('INBOX')\n"
                          "print(imap.uid('SEARCH', 'ALL')[1][0].decode())\n"
                          "print(imap.uid('SEARCH', 'DELETED')[1][0].decode())\n"
                          "imap.select('Junk')\n"
                          "print(len(imap.search(None, 'ALL')[1][0].split()))\n");
    // Messages 4 and 5 remain, 5 still carries the other client's mark, and Junk holds the two
    // that were moved.
    EXPECT_EQ(seen, "4 5\n5\n2\n");
}

// Reads the message aiosmtpd kept with Python's email package.
std::string read_with_python_email(const std::string& path) {
    // get_content() gives a string for text parts but bytes for the PDF, so the expected output
    // below shows the PDF as a b'...' literal with its line breaks escaped.
    std::string script = "import email, email.policy, sys\n"
                         "m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)\n"
                         "print('in-reply-to', m['In-Reply-To'])\n"
                         "print('bcc', m['Bcc'])\n"
                         "print('text', m.get_body(('plain',)).get_content().strip())\n"
                         "for part in m.iter_attachments():\n"
                         "    print('file', part.get_filename(), part.get_content_type(), part.get_content())\n";
    test_peer::TempDir dir("sevo-read-mail");
    auto file = dir.file("read.py", script);
    // Standard error is joined to the output, so a Python traceback shows up in the failed
    // comparison instead of vanishing.
    std::string command = "/usr/bin/python3 " + file.string() + " " + path + " 2>&1";
    FILE* p = ::popen(command.c_str(), "r");
    std::string out;
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p))
        out.append(buf, n);
    ::pclose(p);
    return out;
}

TEST_F(ImapRoad, ReplyWithAttachmentsReachesTheServerAndIsKeptInSent) {
    auto& server = mail_peers::dovecot();
    py(server, "dana",
       "msg = ('From: Petr <petr@example.org>\\r\\nTo: dana@example.org\\r\\nSubject: puvodni\\r\\n'\n"
       "       'Message-ID: <orig@example.org>\\r\\nMIME-Version: 1.0\\r\\n'\n"
       "       'Content-Type: multipart/mixed; boundary=\"b1\"\\r\\n\\r\\n'\n"
       "       '--b1\\r\\nContent-Type: text/plain\\r\\n\\r\\nahoj\\r\\n'\n"
       "       '--b1\\r\\nContent-Type: text/plain; name=\"seznam.txt\"\\r\\n'\n"
       "       'Content-Disposition: attachment; filename=\"seznam.txt\"\\r\\n\\r\\nmleko, chleba\\r\\n--b1--\\r\\n')\n"
       "imap.append('INBOX', None, None, msg.encode())\n");
    auto imap = backend(server, "dana");
    auto inbox = ids(imap);
    ASSERT_EQ(inbox.size(), 1u);
    const std::string pdf = "%PDF-1.4\n1 0 obj <<>> endobj\ntrailer <<>>\n%%EOF\n";
    std::string uploaded = imap.upload("application/pdf", pdf);
    EXPECT_EQ(uploaded.size(), 39u);
    // Until it is sent, the upload can be read back under the id that upload() gave; the end of
    // the test checks that this stops after delivery.
    EXPECT_EQ(imap.blob(uploaded).value_or(""), pdf);
    // The line break before the boundary belongs to the boundary.
    EXPECT_EQ(imap.blob(inbox[0] + "#0").value_or(""), "mleko, chleba");

    mail::Draft d;
    d.to = {{"petr@example.org", "Petr"}};
    d.bcc = {{"skryty@example.org", std::nullopt}};
    d.subject = "Re: puvodni";
    d.text = "Dekuji za seznam";
    d.in_reply_to = {"orig@example.org"};
    d.references = {"orig@example.org"};
    // The two attachments come from different places: the first is the upload, the second is a
    // part of the received message, named by that message's id with "#0" added. Its size of 13 is
    // the length of "mleko, chleba".
    d.attachments = {{uploaded, "application/pdf", "zprava.pdf", std::nullopt, pdf.size()},
                     {inbox[0] + "#0", "text/plain", "seznam.txt", std::nullopt, 13}};
    d.replying_to = inbox[0];
    // send() needs the folder list to find where the sent copy belongs.
    auto folders = imap.list_folders();
    ASSERT_TRUE(folders.ok());
    // The SMTP server is shared by all tests, so the check is for one message more than before,
    // not for one in total.
    std::size_t before = mail_peers::smtpd().received().size();
    auto sent = imap.send({"dana@example.org", "Dana", "jana@example.org"}, d, folders->list);
    ASSERT_TRUE(sent.ok()) << sent.error().text();

    auto got = mail_peers::smtpd().received();
    ASSERT_EQ(got.size(), before + 1);
    EXPECT_EQ(got.back().from, "jana@example.org");
    // The hidden recipient must be in the envelope, or he gets nothing, yet the message itself
    // must not name him: the Python reader prints "bcc None".
    EXPECT_EQ(got.back().to, (std::vector<std::string>{"petr@example.org", "skryty@example.org"}));
    EXPECT_EQ(read_with_python_email(got.back().path),
              "in-reply-to <orig@example.org>\n"
              "bcc None\n"
              "text Dekuji za seznam\n"
              "file zprava.pdf application/pdf b'" + std::string("%PDF-1.4\\n1 0 obj <<>> endobj\\ntrailer <<>>\\n%%EOF\\n") +
                  "'\n"
                  "file seznam.txt text/plain mleko, chleba\n");

    // The copy in Sent is the one the id names, Bcc kept; the original is answered.
    auto copy = imap::parse_id(*sent);
    ASSERT_TRUE(copy) << *sent;
    EXPECT_EQ(std::get<2>(*copy), "Sent");
    // BODY.PEEK reads the header without setting \Seen, so a flag found here was already on the
    // copy.
    std::string kept = py(server, "dana",
                          "imap.select('Sent')\n"
                          "typ, data = imap.uid('FETCH', '" + std::to_string(std::get<1>(*copy)) +
                              "', '(FLAGS BODY.PEEK[HEADER.FIELDS (BCC SUBJECT)])')\n"
                              "print(b'Seen' in data[0][0], data[0][1].decode().strip())\n"
                              "imap.select('INBOX')\n"
                              "print(imap.uid('SEARCH', 'ANSWERED')[1][0].decode())\n");
    EXPECT_EQ(kept, "True Subject: Re: puvodni\r\nBcc: skryty@example.org\n" + std::to_string(uid_of(inbox[0])) + "\n");
    // Delivered: the upload is let go.
    EXPECT_EQ(imap.blob(uploaded).error(), Error::no_such_message());
}

TEST_F(ImapRoad, WithoutUidplusTheSentCopyIsFoundByItsMessageId) {
    auto& server = mail_peers::reduced();
    auto imap = backend(server, "emil");
    auto folders = imap.list_folders();
    ASSERT_TRUE(folders.ok()) << folders.error().text();
    mail::Draft d;
    d.to = {{"petr@example.org", std::nullopt}};
    d.subject = "kopie";
    d.text = "text";
    auto sent = imap.send({"emil@example.org", "", "jana@example.org"}, d, folders->list);
    ASSERT_TRUE(sent.ok()) << sent.error().text();
    auto copy = imap::parse_id(*sent);
    ASSERT_TRUE(copy) << *sent;
    // A stranger's message now follows the copy in Sent. The id must still lead to the copy by its
    // UID, not to whatever came last.
    py(server, "emil", "imap.append('Sent', None, None, b'Subject: cizi\\r\\n\\r\\nx\\r\\n')");
    std::string subject = py(server, "emil",
                             "imap.select('Sent')\n"
                             "print(imap.uid('FETCH', '" + std::to_string(std::get<1>(*copy)) +
                                 "', '(BODY.PEEK[HEADER.FIELDS (SUBJECT)])')[1][0][1].decode().strip())\n");
    EXPECT_EQ(subject, "Subject: kopie\n");
    // No folder with the role "sent": the Message-ID.
    auto bare = imap.send({"emil@example.org", "", "jana@example.org"}, d, {});
    ASSERT_TRUE(bare.ok());
    EXPECT_FALSE(imap::parse_id(*bare));
    EXPECT_EQ(bare->size(), 32u + std::string("@example.org").size());
    EXPECT_EQ(bare->substr(32), "@example.org");
}

TEST_F(ImapRoad, ListenerWithoutIdleWakesOnATimer) {
    imap::TimeLimits fast;
    // This server has no IDLE, so the listener can only ask from time to time. At 200 ms two
    // notices fit easily into the waits below.
    fast.poll = 200ms;
    imap::testing::set_time_limits(fast);
    auto imap = backend(mail_peers::reduced(), "hana");
    auto notices = imap.listen();
    auto first = notices.next_for(10s);
    auto second = notices.next_for(10s);
    // The limits go back before anything is checked, so later tests get the defaults whatever the
    // outcome. A wait that ran out holds no value and so fails the comparison.
    imap::testing::set_time_limits({});
    EXPECT_EQ(first, (push::Changed{true, true}));
    EXPECT_EQ(second, (push::Changed{true, true}));
}

} // namespace
