// The real program in a real window on an IMAP inbox of 2,000 messages at
// Dovecot: the mouse wheel rolled down over the message list reads the
// folder page by page, from the cache and then from the server, until its
// oldest message is in view; a click on the last row opens that message,
// which Dovecot then holds as read. Where the list lies is learnt from the
// same window drawn headless beforehand.
#include "core_base/credentials.hpp"
#include "durad_ui/window.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// Xlib's macros come last.
#include "jana_mail_place.hpp"

namespace {

using namespace real_window;
namespace account = core_mail::account;
namespace durad = sevo_app::durad;

constexpr int kMessages = 2000;

// "zprava 0000" (the oldest) to "zprava 1999", one a minute, appended in
// pipelined batches.
std::string fill_inbox() {
    return "import time\n"
           "start = time.time() - 86400 * 30\n"
           "parts = []\n"
           "for i in range(" + std::to_string(kMessages) + "):\n"
           "    m = ('From: Eva <eva@example.org>\\r\\nTo: jana@example.org\\r\\n'\n"
           "         'Subject: zprava %04d\\r\\n\\r\\nText zpravy %d.\\r\\n' % (i, i)).encode()\n"
           "    when = imaplib.Time2Internaldate(start + 60 * i)\n"
           "    parts.append(b'P%d APPEND INBOX %s {%d+}\\r\\n' % (i, when.encode(), len(m)) + m + b'\\r\\n')\n"
           "for at in range(0, len(parts), 250):\n"
           "    batch = parts[at:at + 250]\n"
           "    imap.send(b''.join(batch))\n"
           "    last = b'P%d ' % (at + len(batch) - 1)\n"
           "    while not imap.readline().startswith(last):\n"
           "        pass\n"
           "imap.select('INBOX')\n"
           "print(len(imap.uid('SEARCH', 'ALL')[1][0].split()))\n";
}

struct ListPlaces {
    gui::Bounds mail_place, list;
};

// The same window headless, on the same servers, until the inbox is listed.
ListPlaces learn_list(const test_team::Options& options, const account::Saved& saved) {
    ListPlaces at;
    jana_mail::Headless headless(options, saved, "sevo-mail-paging");
    auto& h = headless.h;
    const fs::path& png = headless.png;
    at.mail_place = headless.mail_place;
    EXPECT_TRUE(headless.until([&] { return headless.rows() >= 60; }))
        << "the inbox did not fill headless";
    at.list = h.learn("message-list-rows", png);
    h.t.app().quit();
    return at;
}

TEST(RealWindow, TheWheelReadsAnInboxOfTwoThousandToItsOldestMessage) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    const jana_mail::Servers mail;
    ASSERT_TRUE(mail.running());
    const auto filled = mail.dovecot.python("jana", fill_inbox());
    ASSERT_TRUE(filled) << mail.dovecot.why();
    ASSERT_EQ(*filled, std::to_string(kMessages) + "\n");

    const account::Saved saved = mail.jana();
    const test_team::Options options = demo_options();
    ASSERT_TRUE(seeded_mail_account::keep_password(saved));
    const ListPlaces at = learn_list(options, saved);
    ASSERT_GT(at.list.size.height, 200) << "the list was not found headless";

    test_peer::EnvGuard env;
    env.set("SSL_CERT_FILE", mail_helpers::ca().cert_file);
    test_team::TeamServer server(options);
    std::optional<SignedInProgram> sevo;
    sevo.emplace(server, "sevo-mail-paging", jana_mail::prefs(), "1280x940");
    ASSERT_TRUE(sevo->shown());
    const Driver drive(*sevo);
    const std::string placed = "SELECT count(*) FROM placed WHERE account = '" + saved.server + "' AND mailbox = 'INBOX'";
    ASSERT_TRUE(jana_mail::open_mail_place(*sevo, drive, server, env, saved, at.mail_place,
                                           {placed, [](const std::string& n) { return std::atoi(n.c_str()) >= 60; }}));
    const fs::path db = jana_mail::cache_file(*sevo);
    const auto cached = [&] { return std::atoi(mail_helpers::sqlite(db, placed).c_str()); };

    // Rolled down over the list, round after round: each round reaches the
    // end of what is listed, and the list reads its next pages meanwhile.
    drive.move({at.list.origin.x + at.list.size.width / 2, at.list.origin.y + at.list.size.height / 2});
    const auto started = std::chrono::steady_clock::now();
    int before = -1;
    while (std::chrono::steady_clock::now() - started < 240s) {
        on_display(sevo->display, "xdotool click --repeat 400 --delay 2 5");
        // The round rolled and drawn (or, while pages come, ten seconds of it).
        (void)comes_to_rest(sevo->display, sevo->main_window, kSettles);
        const int now = cached();
        if (now >= kMessages && now == before)
            break;
        before = now;
    }
    EXPECT_EQ(cached(), kMessages) << "the folder was not read to its end";
    on_display(sevo->display, "xdotool click --repeat 400 --delay 2 5");
    EXPECT_TRUE(comes_to_rest(sevo->display, sevo->main_window)) << "the list does not come to rest at its end";
    (void)drive.shot("sevo-mail-paging-end.png");

    // The last row in view is the oldest message: opened, Dovecot holds it read.
    drive.click({{at.list.origin.x, at.list.bottom() - 50}, {at.list.size.width, 20}});
    EXPECT_TRUE(soon([&] {
        return mail.dovecot.held("jana", "INBOX").find("Subject: zprava 0000 FLAGS (\\Seen)") != std::string::npos;
    })) << "the oldest message was not the last row";
    (void)drive.shot("sevo-mail-paging-oldest.png");
    (void)core_base::credentials::remove(std::string(durad::kService), saved.server);
}

} // namespace
