// Sending a composed message: base64 pictures, files read when sent, and
// the JMAP request that creates the draft and submits it.
#include "core_mail/outbox.hpp"

#include "test_peer/rows.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "core_mail/failures.hpp"
#include "core_mail/imap.hpp"
#include "core_mail/imap_testing.hpp"
#include "core_mail/jmap_client.hpp"
#include "jsonkit/readers.hpp"
#include "core_mail/sync.hpp"
#include "mail_peers.hpp"
#include "test_mail/jmap.hpp"
#include "jsonkit/write.hpp"
#include "test_peer/support.hpp"

namespace {

using namespace core_mail;
using test_mail::JmapServer;

TEST(Outbox, Base64OfPictures) {
    struct Case {
        const char* text;
        const char* decoded; // nullptr: fails with `why`
        const char* why;
    };
    const Case cases[] = {
        {"", "", nullptr},
        {"aGk=", "hi", nullptr},
        {"aGV5", "hey", nullptr},
        {"aA==", "h", nullptr},
        {"aGk", nullptr, "invalid padding length at 3"},
        {"aG", nullptr, "invalid padding length at 2"},
        {"aGV5a", nullptr, "invalid length at 5"},
        {"aG=k", nullptr, "invalid padding length at 3"},
        {"aG!=", nullptr, "invalid symbol at 2"},
        {"a===", nullptr, "invalid symbol at 1"},
        {"aGk=aGk=", nullptr, "invalid symbol at 3"},
        {"aB==", nullptr, "non-zero trailing bits at 1"},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        auto r = outbox::decode(c.text);
        if (c.decoded)
            EXPECT_EQ(r.value(), c.decoded) << c.text;
        else
            EXPECT_EQ(r.error(), c.why) << c.text;
    }
}

TEST(Outbox, FailuresAtTheCacheBoundary) {
    EXPECT_EQ(cache::store_error(core_base::Result<int, std::string>(core_base::err(std::string("disk I/O error"))))
                  .error()
                  .text(),
              "the local copy: disk I/O error");
    EXPECT_EQ(cache::store_error(core_base::Result<int, std::string>(7)).value(), 7);
    EXPECT_EQ(mail::created_draft(std::nullopt).error().text(), "the mail server: the draft was not made");
    EXPECT_EQ(mail::created_draft(std::string("d1")).value(), "d1");

}

TEST(Outbox, SendsOverJmapWithPicturesAndFilesInOrder) {
    JmapServer server(mail_peers::ca());
    auto client = jmap::Client::session(jmap::Auth::basic(JmapServer::kUser, JmapServer::kPassword), server.endpoint());
    ASSERT_TRUE(client.ok()) << client.error().text();
    mail::Backend backend(*mail::Jmap::make(std::move(*client)));
    auto ids = mail::identities(backend);
    ASSERT_TRUE(ids.ok() && !ids->empty());
    auto listed = jmap::mail_calls(std::get<mail::Jmap>(backend).client, {std::string(jmap::kMail)}, "Mailbox/get",
                                  jsonkit::Object{{"accountId", JmapServer::kAccount}, {"ids", nullptr}});
    auto mailboxes = mail::read_list<mail::Mailbox>(*listed).value();

    test_peer::TempDir dir;
    auto file = dir.file("smlouva.pdf", "%PDF-1.4 obsah");
    outbox::Pending p;
    p.id = "outbox:1";
    p.draft.to = {{"petr@example.test", std::nullopt}};
    p.draft.subject = "Smlouva";
    p.draft.text = "V příloze.";
    p.pictures = {{"obr1", "image/png", "iVBORw0K"}, {"obr2", "image/gif", "R0lGOA=="}};
    p.files = {{file.string(), "smlouva.pdf", "application/pdf", 3}};
    auto sent = outbox::send(backend, ids->front(), mailboxes, p);
    ASSERT_TRUE(sent.ok()) << sent.error().text();

    jsonkit::Value email = server.email(*sent);
    ASSERT_TRUE(email.is_object());
    EXPECT_EQ(server.submissions().size(), 1u) << jsonkit::to_string(email);
    EXPECT_TRUE(email.get("mailboxIds")->get(server.mailbox("sent"))) << jsonkit::to_string(email);
    EXPECT_FALSE(email.get("mailboxIds")->get(server.mailbox("drafts")));
    const auto& attachments = email.get("attachments")->get_array();
    ASSERT_EQ(attachments.size(), 3u);
    EXPECT_EQ(attachments[0].get("name")->get_string(), "obr1");
    EXPECT_EQ(attachments[1].get("name")->get_string(), "obr2");
    EXPECT_EQ(attachments[2].get("name")->get_string(), "smlouva.pdf");
    // The size read when sent, not the one the file had when picked.
    EXPECT_EQ(attachments[2].get("size")->get_number().u64(), 14u);
    EXPECT_EQ(server.blob(attachments[2].get("blobId")->get_string()), "%PDF-1.4 obsah");

    // A file gone since it was picked, a folder, and no Drafts folder stop the
    // send; a file that is gone stops it before any of its pictures goes to
    // the server, as it would at every attempt.
    const auto uploads = [&server] {
        std::size_t n = 0;
        for (const test_peer::Request& r : server.requests())
            n += r.path.starts_with("/jmap/upload/");
        return n;
    };
    const std::size_t uploaded = uploads();
    auto gone = p;
    gone.files = {{(dir.path() / "nic.pdf").string(), "nic.pdf", "application/pdf", 1}};
    EXPECT_EQ(outbox::send(backend, ids->front(), mailboxes, gone).error().text(),
              "the file: No such file or directory");
    EXPECT_EQ(uploads(), uploaded);
    gone.pictures.clear();
    gone.files = {{dir.path().string(), "x", "application/pdf", 1}};
    EXPECT_EQ(outbox::send(backend, ids->front(), mailboxes, gone).error().text(),
              "the file: " + dir.path().string() + " is not a file");
    std::erase_if(mailboxes, [](const mail::Mailbox& m) { return m.role == "drafts"; });
    EXPECT_EQ(mail::send_draft(backend, ids->front(), mailboxes, p.draft).error().text(),
              "the mail server: there is no Drafts folder");
}

// What an attempt that fails kept in an IMAP backend for its pictures and
// files goes with it: the next attempt uploads them anew, and an attempt at
// every notice would otherwise keep one more copy each time.
TEST(Outbox, AFailedSendLeavesNothingKeptInAnImapBackend) {
    auto& smtp = mail_peers::smtpd();
    ASSERT_TRUE(smtp.running()) << smtp.why();
    account::ImapSettings s;
    s.address = "jana@example.org";
    s.name = "Jana";
    s.imap = {"127.0.0.1", 1, account::Security::Plain, "jana"}; // no IMAP command comes before the delivery
    s.smtp = {"127.0.0.1", smtp.plain_port(), account::Security::Plain, "jana"};
    imap::Imap imap(s, "heslo");
    const mail::Backend backend(imap);
    test_peer::TempDir dir;
    outbox::Pending p;
    p.id = "outbox:2";
    p.draft.to = {{"busy@example.org", std::nullopt}};
    p.draft.subject = "Později";
    p.draft.text = "text";
    p.pictures = {{"obr1", "image/png", "iVBORw0K"}};
    p.files = {{dir.file("a.txt", "obsah").string(), "a.txt", "text/plain", 5}};
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto sent = outbox::send(backend, imap.identities().front(), {}, p);
        ASSERT_FALSE(sent.ok());
        EXPECT_EQ(sent.error().text(), "the mail server cannot be reached: transient error (451): try again later");
        EXPECT_EQ(imap::testing::kept_uploads(imap), 0u) << "attempt " << attempt;
    }
}

// A file read that cannot run to its end (here the memory for the file is
// refused) fails with the file error the send reports, rather than throwing
// into the session that sends the message.
TEST(Outbox, AReadThatCannotRunToItsEndIsAFileError) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocator does not give way under a lowered address-space limit";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the sanitizers' allocator does not give way under a lowered address-space limit";
#endif
#endif
    test_peer::TempDir dir("sevo-outbox-read");
    const auto big = dir.file("velky.bin", "");
    std::filesystem::resize_file(big, 200u << 20); // sparse: nothing on disk
    (void)files::read(dir.file("maly.txt", "x").string()); // the pool's threads are up
    long pages = 0;
    { std::ifstream("/proc/self/statm") >> pages; }
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_AS, &before), 0);
    rlimit tight = before;
    tight.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (64u << 20);
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &tight), 0);
    std::optional<core_base::Result<std::string, Error>> read;
    try {
        read.emplace(files::read(big.string()));
    } catch (...) {
    }
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &before), 0);
    ASSERT_TRUE(read) << "the read threw";
    ASSERT_FALSE(read->ok());
    EXPECT_EQ(read->error().text(), "the file: background task failed");
}

// One attempt at a time for each message, whichever road asks: a second
// claim waits for the first to end, and one the server asked to have later
// waits for its hold, for that message of that account alone.
TEST(Outbox, OneAttemptAtATimeForEachMessage) {
    using namespace std::chrono_literals;
    using outbox::Attempt;
    outbox::testing::set_try_later_hold(300ms);
    {
        auto first = Attempt::claim("a1", "m1");
        ASSERT_TRUE(first);
        EXPECT_FALSE(Attempt::claim("a1", "m1")) << "a second attempt while the first runs";
        EXPECT_TRUE(Attempt::claim("a1", "m2"));
        EXPECT_TRUE(Attempt::claim("a2", "m1"));
        first->deferred(Error::unreachable("transient error (451): later"));
    }
    EXPECT_FALSE(Attempt::claim("a1", "m1")) << "an attempt during the hold";
    const auto offer = Attempt::next_offer("a1");
    ASSERT_TRUE(offer);
    EXPECT_FALSE(Attempt::next_offer("a2"));
    std::this_thread::sleep_until(*offer);
    EXPECT_TRUE(Attempt::claim("a1", "m1")) << "no attempt after the hold";
    EXPECT_FALSE(Attempt::next_offer("a1"));
    outbox::testing::set_try_later_hold(60s);
}

// A hold holds the messages queued behind its message too, and each says
// why it waits until its next attempt has ended. A hold that ran out while
// no pass looked is due at once, until a pass serves it: the session is
// woken for it even when its end passed during other work, and never twice.
TEST(Outbox, AHoldLastsUntilTheNextAttemptAndIsServedOnce) {
    using outbox::Attempt;
    const Error later = Error::unreachable("transient error (451): later");
    {
        auto first = Attempt::claim("h1", "m1");
        ASSERT_TRUE(first);
        first->deferred(later, {"m2"});
    }
    for (const char* id : {"m1", "m2"}) {
        SCOPED_TRACE(id);
        auto held = Attempt::hold_of("h1", id);
        ASSERT_TRUE(held);
        EXPECT_EQ(held->why, later);
        EXPECT_EQ(held->behind, std::string(id) == "m2");
        EXPECT_FALSE(Attempt::claim("h1", id)) << "offered during its hold";
    }
    outbox::testing::end_holds();
    const auto due = Attempt::next_offer("h1");
    ASSERT_TRUE(due);
    EXPECT_LE(*due, Attempt::Clock::now());
    // A pass with only m1 still queued: m2's hold goes with it, m1's is
    // served and wakes the session no more.
    Attempt::offering("h1", {"m1"});
    EXPECT_FALSE(Attempt::hold_of("h1", "m2"));
    EXPECT_FALSE(Attempt::next_offer("h1"));
    {
        auto again = Attempt::claim("h1", "m1");
        ASSERT_TRUE(again);
        auto held = Attempt::hold_of("h1", "m1");
        ASSERT_TRUE(held) << "its reason went as its attempt started";
        EXPECT_TRUE(held->under_way);
    }
    EXPECT_FALSE(Attempt::hold_of("h1", "m1")) << "held after an attempt that was not put off";
}

} // namespace
