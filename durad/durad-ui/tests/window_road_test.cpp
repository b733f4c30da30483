// The mail window's commands against Dovecot and the test JMAP server, as
// the keys send them: the flag and the read state reach the server,
// Backspace's archive and Delete's Trash move the message, and Delete in
// the Trash, confirmed, removes it for good.
#include <gtest/gtest.h>

#include <kit/dialog.hpp>

#include "core_mail/imap.hpp"
#include "core_telemetry/filter.hpp"
#include "core_telemetry/log.hpp"
#include "core_telemetry/pipeline.hpp"
#include "durad_ui/actions.hpp"
#include "reading_fixture.hpp"
#include "test_mail/dovecot.hpp"
#include "test_mail/jmap.hpp"
#include "test_peer/rows.hpp"
#include "test_peer/deadline.hpp"
#include "views_fixture.hpp"

namespace {

using namespace std::chrono_literals;
using durad_ui::messages::MessageList;
using durad_ui::window::MailWindow;
using mail_fixture::box;
namespace mail = core_mail::mail;
namespace window = durad_ui::window;

// The mail window over one account whose session has connected.
class Road : public ::testing::Test {
protected:
    mail_fixture::Mail::AccountHandle connected(mail::Backend backend, std::vector<mail::Mailbox> folders) {
        EXPECT_EQ(test_peer::sqlite_shell(v_.dir.path() / "durad.db",
                                          ".timeout 2000\nINSERT OR IGNORE INTO accounts (id, label, url, username) "
                                          "VALUES ('a', 'a', 'x', 'jana');"),
                  "");
        auto a = v_.with_folders("a", std::move(folders));
        a.update(v_.app(), [&](durad_ui::account::Account& acc, auto&) {
            acc.backend = std::move(backend);
            acc.identities = {{"jana@example.org", "Jana", "jana@example.org"}};
        });
        gui::TestWindow& w = v_.show({a});
        v_.mw.update(v_.app(), [&](MailWindow& m, MailWindow::Cx&) { m.focus.focus(w.window()); });
        return a;
    }
    // Selects the listed row with the subject.
    void select(const std::string& subject) {
        ASSERT_TRUE(v_.test.run_until(
            [&] {
                for (const auto& r : v_.window().list.read(v_.app()).rows)
                    if (r.subject == subject)
                        return true;
                return false;
            },
            test_peer::time_left()))
            << subject << " is not listed";
        v_.window().list.update(v_.app(), [&](MessageList& l, gui::Context<MessageList>& lc) {
            for (std::size_t i = 0; i < l.rows.size(); ++i)
                if (l.rows[i].subject == subject)
                    l.selected = i;
            lc.notify();
        });
        v_.redraw();
    }
    void key(const gui::Action& action) {
        EXPECT_TRUE(v_.shown->dispatch(action)) << action.name();
        v_.redraw();
    }
    std::size_t dialogs() { return kit::dialog_count(v_.shown->window(), v_.app()); }

    views_fixture::ViewsFixture v_;
};

class WindowRoad : public Road {
protected:
    WindowRoad() : dovecot_(reading_fixture::ca()) {}

    mail_fixture::Mail::AccountHandle connected() {
        core_mail::account::ImapSettings s;
        s.address = "jana@example.org";
        s.name = "Jana";
        s.imap = {"localhost", dovecot_.tls_port(), core_mail::account::Security::Tls, "jana"};
        s.smtp = {"localhost", 1, core_mail::account::Security::Tls, "jana"};
        return Road::connected(mail::Backend(core_mail::imap::Imap(s, test_mail::Dovecot::kPassword)),
                               {box("INBOX", "inbox"), box("Archive", "archive"), box("Trash", "trash")});
    }
    std::string held(const std::string& folder) { return dovecot_.held("jana", folder); }
    bool soon(const std::string& folder, const std::string& want) {
        return v_.test.run_until([&] { return held(folder) == want; }, 20s);
    }

    test_mail::Dovecot dovecot_;
};

TEST_F(WindowRoad, FlagsReadStateArchiveTrashAndDeletionForGood) {
    ASSERT_TRUE(dovecot_.running()) << dovecot_.why();
    ASSERT_TRUE(dovecot_.python("jana", "imap.create('Archive')\nimap.create('Trash')\n"
                                        "for s in ('Prvni', 'Druha'):\n"
                                        "    imap.append('INBOX', None, None, ('From: petr@example.org\\r\\nSubject: ' + s +"
                                        " '\\r\\n\\r\\nobsah\\r\\n').encode())\n"))
        << dovecot_.why();
    auto a = connected();

    ASSERT_NO_FATAL_FAILURE(select("Prvni"));
    key(window::ToggleFlag{});
    key(window::ToggleRead{});
    EXPECT_TRUE(soon("INBOX", "Subject: Prvni FLAGS (\\Flagged \\Seen)\nSubject: Druha FLAGS ()\n")) << held("INBOX");
    key(window::MarkUnread{});
    EXPECT_TRUE(soon("INBOX", "Subject: Prvni FLAGS (\\Flagged)\nSubject: Druha FLAGS ()\n")) << held("INBOX");

    key(window::Archive{});
    EXPECT_TRUE(soon("Archive", "Subject: Prvni FLAGS (\\Flagged)\n")) << held("Archive");
    // The row that took the selection opened in the pane, and so was read.
    EXPECT_EQ(v_.window().reading.read(v_.app()).shown(), v_.window().list.read(v_.app()).rows.at(0).id);
    EXPECT_TRUE(soon("INBOX", "Subject: Druha FLAGS (\\Seen)\n")) << held("INBOX");
    key(window::Delete{});
    EXPECT_EQ(dialogs(), 0u);
    EXPECT_TRUE(soon("Trash", "Subject: Druha FLAGS (\\Seen)\n")) << held("Trash");
    EXPECT_TRUE(soon("INBOX", "")) << held("INBOX");
    EXPECT_TRUE(v_.window().list.read(v_.app()).rows.empty()) << "the rows went at once";

    // In the Trash: asked, then gone from the server.
    v_.change([&](MailWindow& m, MailWindow::Cx& cx) { m.open_folder(a, box("Trash", "trash"), cx); });
    ASSERT_NO_FATAL_FAILURE(select("Druha"));
    key(window::Delete{});
    ASSERT_EQ(dialogs(), 1u);
    v_.press("dialog-0-ok");
    EXPECT_TRUE(soon("Trash", "")) << held("Trash");
}

// Messages that do not read as they say, as the list and the pane draw
// them: a body cut by a boundary it never declared shows its text alone and
// has no paperclip; a subject sent as raw Latin-2 reads in that charset.
TEST_F(WindowRoad, MalformedMessagesShowTheirTextAndSubject) {
    ASSERT_TRUE(dovecot_.running()) << dovecot_.why();
    ASSERT_TRUE(dovecot_.python(
        "jana",
        "imap.append('INBOX', None, None, b'From: petr@example.org\\r\\nSubject: Rozbita\\r\\nMIME-Version: 1.0\\r\\n"
        "Content-Type: multipart/mixed; boundary=AAAA\\r\\n\\r\\n--BBBB\\r\\nContent-Type: text/plain\\r\\n\\r\\n"
        "Ahoj, plan plati.\\r\\n--BBBB--\\r\\n')\n"
        "imap.append('INBOX', None, None, b'From: petr@example.org\\r\\nSubject: \\xa9\\xbbastn\\xfd nov\\xfd rok\\r\\n"
        "MIME-Version: 1.0\\r\\nContent-Type: text/plain; charset=iso-8859-2\\r\\n"
        "Content-Transfer-Encoding: 8bit\\r\\n\\r\\nP\\xf8eji.\\r\\n')\n"))
        << dovecot_.why();
    auto a = connected();
    ASSERT_TRUE(v_.test.run_until([&] { return v_.window().list.read(v_.app()).rows.size() == 2; }, test_peer::time_left()));
    std::string broken, latin;
    for (const auto& r : v_.window().list.read(v_.app()).rows)
        (r.subject == "Rozbita" ? broken : latin) = r.id;
    ASSERT_FALSE(broken.empty());
    v_.redraw();
    EXPECT_EQ(v_.shown->text("subject-" + latin), "Šťastný nový rok");
    EXPECT_FALSE(v_.shown->find("clip-" + broken)) << "no file in it";

    ASSERT_NO_FATAL_FAILURE(select("Rozbita"));
    v_.window().reading.update(v_.app(), [&](durad_ui::reading::ReadingPane& p, auto& cx) { p.open(a, broken, cx); });
    ASSERT_TRUE(v_.test.run_until(
        [&] {
            v_.redraw();
            return v_.shown->find("body-" + broken + "-block-0").has_value();
        },
        test_peer::time_left()));
    std::string body;
    for (int i = 0; v_.shown->find("body-" + broken + "-block-" + std::to_string(i)); ++i)
        body += v_.shown->text("body-" + broken + "-block-" + std::to_string(i)) + "|";
    EXPECT_EQ(body, "Ahoj, plan plati.|");
    EXPECT_FALSE(v_.shown->find("clip-" + broken)) << "nor once it was opened";
}

// On JMAP a move changes the message's mailboxes: out of the one it was
// listed in, into the target.
class JmapWindowRoad : public Road {
protected:
    JmapWindowRoad() : jmap_(reading_fixture::ca()) {}

    mail_fixture::Mail::AccountHandle connected() {
        auto client = core_mail::jmap::Client::session(
            core_mail::jmap::Auth::basic(test_mail::JmapServer::kUser, test_mail::JmapServer::kPassword),
            jmap_.endpoint());
        EXPECT_TRUE(client.ok()) << client.error().text();
        std::vector<mail::Mailbox> folders;
        for (const char* role : {"inbox", "archive", "trash"})
            folders.push_back(box(jmap_.mailbox(role), role));
        return Road::connected(mail::Backend(*mail::Jmap::make(std::move(*client))), std::move(folders));
    }
    // The message's keywords and mailbox roles, "$flagged $seen | inbox".
    std::string held(const std::string& id) {
        const jsonkit::Value e = jmap_.email(id);
        if (e.is_null())
            return "gone";
        std::string out;
        if (const jsonkit::Value* keywords = e.get("keywords"); keywords && keywords->as_object())
            for (const auto& [k, on] : keywords->get_object())
                out += k + " ";
        out += "|";
        for (const auto& [m, on] : e.get("mailboxIds")->get_object())
            for (const char* role : {"inbox", "archive", "trash"})
                if (m == jmap_.mailbox(role))
                    out += std::string(" ") + role;
        return out;
    }
    bool soon(const std::string& id, const std::string& want) {
        return v_.test.run_until([&] { return held(id) == want; }, 20s);
    }

    test_mail::JmapServer jmap_;
};

TEST_F(JmapWindowRoad, FlagsArchiveTrashAndDeletionForGood) {
    const std::string first = jmap_.deliver({"inbox", "Prvni", "petr@example.test", "obsah", "2026-12-01T10:00:00Z"});
    const std::string second = jmap_.deliver({"inbox", "Druha", "petr@example.test", "obsah", "2026-12-01T09:00:00Z"});
    auto a = connected();
    ASSERT_NO_FATAL_FAILURE(select("Prvni"));
    key(window::ToggleFlag{});
    EXPECT_TRUE(soon(first, "$flagged | inbox")) << held(first);
    key(window::Archive{});
    EXPECT_TRUE(soon(first, "$flagged | archive")) << held(first);
    // The row that took the selection opened, and so was read.
    EXPECT_TRUE(soon(second, "$seen | inbox")) << held(second);
    ASSERT_NO_FATAL_FAILURE(select("Druha"));
    key(window::Delete{});
    EXPECT_EQ(dialogs(), 0u);
    EXPECT_TRUE(soon(second, "$seen | trash")) << held(second);

    v_.change([&](MailWindow& m, MailWindow::Cx& cx) { m.open_folder(a, box(jmap_.mailbox("trash"), "trash"), cx); });
    ASSERT_NO_FATAL_FAILURE(select("Druha"));
    key(window::Delete{});
    ASSERT_EQ(dialogs(), 1u);
    v_.press("dialog-0-ok");
    EXPECT_TRUE(soon(second, "gone")) << held(second);
}

// Warnings of the mail window logged on the test's thread, where the
// after-action task runs.
struct WindowWarnings : core_telemetry::pipeline::Layer {
    std::shared_ptr<std::vector<std::string>> seen = std::make_shared<std::vector<std::string>>();
    void on_event(const core_telemetry::pipeline::Event& e) override {
        if (e.level == core_telemetry::log::Level::Warn && e.target == "durad_ui::window")
            seen->emplace_back(e.message);
    }
};

// A mail action the server refuses is logged once, in the engine's own
// words, and the account is asked to synchronise all the same: its refused
// session tries again at once.
TEST_F(JmapWindowRoad, AFailedActionIsLoggedOnceAndTheAccountSynchronises) {
    auto a = connected();
    const auto refused = v_.refused;
    ASSERT_TRUE(v_.test.run_until([&] { return refused->asked >= 1; }, test_peer::time_left()));
    const int tries = refused->asked;
    auto layer = std::make_unique<WindowWarnings>();
    auto seen = layer->seen;
    std::vector<std::unique_ptr<core_telemetry::pipeline::Layer>> layers;
    layers.push_back(std::move(layer));
    core_telemetry::pipeline::ScopedDefault scope(std::make_shared<core_telemetry::pipeline::Pipeline>(
        std::make_shared<core_telemetry::filter::Reloadable>(*core_telemetry::filter::Filter::parse("warn")),
        std::move(layers)));

    v_.change([&](MailWindow& m, MailWindow::Cx& cx) { m.delete_for_good(a, "M-none", cx); });
    ASSERT_TRUE(v_.test.run_until([&] { return !seen->empty() && refused->asked > tries; }, test_peer::time_left()))
        << "warnings " << seen->size() << ", sign-in attempts " << refused->asked;
    v_.test.run_until_parked();
    EXPECT_EQ(*seen, std::vector<std::string>{"a mail action failed: " +
                                               core_mail::Error::refused("notFound", "M-none: no such Email").text()});
}

// An answer that ends after the user went on to another folder still takes
// the invitation out of the folder it lay in.
TEST_F(JmapWindowRoad, AnAnsweredInvitationLeavesTheFolderItLayIn) {
    const std::string id = jmap_.deliver({"inbox", "Porada", "petr@example.test", "pozvanka", "2026-12-01T10:00:00Z"});
    auto a = connected();
    v_.change([&](MailWindow& m, MailWindow::Cx& cx) { m.open_folder(a, box(jmap_.mailbox("archive"), "archive"), cx); });
    durad_ui::reading::ReadingEvent answered{durad_ui::reading::ReadingEvent::Kind::Answered, id, a,
                                             jmap_.mailbox("inbox")};
    v_.window().reading.update(v_.app(), [&](durad_ui::reading::ReadingPane&,
                                             durad_ui::reading::ReadingPane::Cx& pc) { pc.emit(answered); });
    EXPECT_TRUE(soon(id, "| trash")) << held(id);
}


// The counts a user reads follow new mail the session learns of, whichever
// folder is shown: the status bar's counts of the shown folder and the
// inbox's badge in the folder tree.
class CountsRoad : public ::testing::Test {
protected:
    CountsRoad() : dovecot_(reading_fixture::ca()) {}

    mail_fixture::Mail::AccountHandle account() {
        core_mail::account::Settings s;
        s.address = "olga@example.org";
        s.name = "Olga";
        s.imap = {"localhost", dovecot_.tls_port(), core_mail::account::Security::Tls, "olga"};
        s.smtp = {"localhost", dovecot_.tls_port(), core_mail::account::Security::Tls, "olga"};
        auto credentials = std::make_shared<mail_fixture::Given>(core_mail::account::Grant{
            core_mail::account::Endpoint::imap(s), core_mail::jmap::Auth::basic("olga", "heslo"), std::nullopt});
        return v_.app().new_entity<durad_ui::account::Account>([&](gui::Context<durad_ui::account::Account>& cx) {
            return durad_ui::account::Account::create("a", "a", credentials, v_.cache, cx);
        });
    }
    void deliver(const std::string& folder, const std::string& subject) {
        ASSERT_TRUE(dovecot_.python("olga", "imap.append('" + folder + "', None, None, ('From: petr@example.org\\r\\n"
                                            "Subject: " + subject + "\\r\\n\\r\\nobsah\\r\\n').encode())\n"))
            << dovecot_.why();
    }
    // What the window draws, read after everything pending ran.
    std::string drawn(const std::string& id) {
        v_.redraw();
        return v_.shown->find(id) ? v_.shown->text(id) : "";
    }
    bool drawn_soon(const std::string& id, const std::string& want) {
        return v_.test.run_until([&] { return drawn(id) == want; }, 20s);
    }

    views_fixture::ViewsFixture v_;
    test_mail::Dovecot dovecot_;
};

TEST_F(CountsRoad, CountsFollowNewMailInTheShownFolderAndAnother) {
    ASSERT_TRUE(dovecot_.running()) << dovecot_.why();
    ASSERT_TRUE(dovecot_.python("olga", "imap.create('Projekt')\n")) << dovecot_.why();
    deliver("INBOX", "Prvni");
    deliver("Projekt", "Plan");
    auto a = account();
    ASSERT_TRUE(v_.test.run_until([&] { return a.read(v_.app()).backend.has_value(); }, test_peer::time_left())) << "connected";
    v_.show({a});
    struct Case {
        const char* shown;
        const char* arrives;
        std::uint64_t total, unread;      // the shown folder's, once the new mail came
        const char* inbox, * projekt;     // the badges in the tree
    };
    // Mail in the inbox wakes the session; mail elsewhere it learns of when
    // the user sends and receives.
    const Case cases[] = {
        {"INBOX", "INBOX", 2, 2, "2", "1"},
        {"Projekt", "INBOX", 1, 1, "3", "1"},
        {"Projekt", "Projekt", 2, 2, "3", "2"},
        {"INBOX", "Projekt", 3, 3, "3", "3"},
    };
    int n = 0;
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        v_.change([&](MailWindow& m, MailWindow::Cx& cx) { m.open_folder(a, box(c.shown, std::nullopt), cx); });
        ASSERT_TRUE(v_.test.run_until([&] { return !v_.window().list.read(v_.app()).rows.empty(); }, test_peer::time_left()));
        deliver(c.arrives, "Nova " + std::to_string(++n));
        if (std::string_view(c.arrives) != "INBOX")
            v_.window().send_receive(v_.app());
        const std::string total = "Položky: " + std::to_string(c.total);
        const std::string unread = "Nepřečtené: " + std::to_string(c.unread);
        EXPECT_TRUE(drawn_soon("status-total", total)) << drawn("status-total");
        EXPECT_TRUE(drawn_soon("status-unread", unread)) << drawn("status-unread");
        EXPECT_TRUE(drawn_soon("folders-a/INBOX", std::string("Doručená pošta") + c.inbox)) << drawn("folders-a/INBOX");
        EXPECT_TRUE(drawn_soon("folders-a/Projekt", std::string("Projekt") + c.projekt)) << drawn("folders-a/Projekt");
    }
}

} // namespace
