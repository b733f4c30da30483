// The reading pane against Dovecot, aiosmtpd and a loopback picture
// server: a newsletter opens marked read with its inline picture, its
// network picture is fetched only after "Zobrazit obrázky" and its script
// never; its PDF is opened from the downloads folder and saved over a file
// the user chose; an invitation's answer reaches the organizer as a REPLY,
// for the message it was sent for even when another one is open by then.
#include <gtest/gtest.h>
#include "core_base/env.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core_mail/imap.hpp"
#include "core_base/text.hpp"
#include "core_mail/fetching.hpp"
#include "core_mail/sync.hpp"
#include "durad_ui/reading.hpp"
#include "mail_fixture.hpp"
#include "reading_fixture.hpp"
#include "test_mail/dovecot.hpp"
#include "test_mail/smtpd.hpp"
#include "test_peer/deadline.hpp"
#include "test_peer/relay.hpp"
#include "test_peer/rows.hpp"
#include "test_peer/server.hpp"

namespace {

using namespace std::chrono_literals;
using namespace reading_fixture;
namespace mail = core_mail::mail;

bool fs_exists(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::exists(p, ec);
}

std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

constexpr const char* kPdf = "%PDF-1.4\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n";

class ReadingRoad : public ::testing::Test {
protected:
    ReadingRoad() : dovecot_(ca()), smtpd_(ca()) {
        home_env_.set("HOME", home_.path().string());
        pictures_.on("GET", "/pic.png", [](const test_peer::Request&) {
            test_peer::Response r = test_peer::Response::text(200, std::string(png_bytes()));
            r.headers = {{"Content-Type", "image/png"}};
            return r;
        });
        with_kit(m_.app());
    }

    static const std::string& png_bytes() {
        static const std::string bytes = [] {
            gui::ImageData image;
            image.width = image.height = 4;
            image.pixels.assign(64, 0xC0);
            return gui::encode_png(image);
        }();
        return bytes;
    }

    // The account as the pane sees it once its session has connected, to
    // the server or to a relay in front of it.
    mail_fixture::Mail::AccountHandle connected(std::uint16_t imap_port = 0) {
        core_mail::account::ImapSettings s;
        s.address = "jana@example.org";
        s.name = "Jana";
        s.imap = {"localhost", imap_port ? imap_port : dovecot_.tls_port(), core_mail::account::Security::Tls, "jana"};
        s.smtp = {"localhost", smtpd_.starttls_port(), core_mail::account::Security::StartTls, "jana"};
        auto a = m_.quiet("a");
        EXPECT_EQ(test_peer::sqlite_shell(m_.dir.path() / "durad.db",
                                          ".timeout 2000\nINSERT OR IGNORE INTO accounts (id, label, url, username) "
                                          "VALUES ('a', 'a', 'x', 'jana');"),
                  "");
        a.update(m_.app(), [&](durad_ui::account::Account& acc, auto&) {
            acc.backend = mail::Backend(core_mail::imap::Imap(s, test_mail::Dovecot::kPassword));
            acc.identities = {{"jana@example.org", "Jana", "jana@example.org"}};
        });
        return a;
    }

    void append(const std::string& python_message) {
        auto out = dovecot_.python("jana", python_message + "imap.append('INBOX', None, None, msg.as_bytes())\n");
        ASSERT_TRUE(out) << dovecot_.why();
    }

    // The id of the inbox message with the subject, from the server's page.
    std::string id_of(const mail::Backend& backend, const std::string& subject) {
        mail::ListQuery q;
        q.mailbox = "INBOX";
        auto page = std::get<core_mail::imap::Imap>(backend).page(q, 0, 20);
        EXPECT_TRUE(page.ok());
        for (const auto& id : page->ids) {
            auto m = core_mail::sync::message(backend, m_.cache, "a", id);
            if (m && m->summary.subject == subject) return id;
        }
        ADD_FAILURE() << "no message " << subject;
        return {};
    }

    std::string flags(int n) {
        auto out = dovecot_.python("jana", "imap.select('INBOX')\nprint(imap.fetch('" + std::to_string(n) +
                                               "', '(FLAGS)')[1][0].decode())\n");
        return out.value_or("");
    }

    // The text drawn in the window that holds the words (a question's),
    // else nothing.
    static std::string drawn_with(gui::TestWindow& w, std::string_view words) {
        w.draw();
        for (const auto& p : w.window().scene().primitives)
            if (const auto* t = std::get_if<gui::TextPrim>(&p.kind))
                if (t->layout && t->layout->text.find(words) != std::string::npos)
                    return t->layout->text;
        return std::string();
    }

    void open(const mail_fixture::Mail::AccountHandle& a, const std::string& id) {
        pane_.update(m_.app(), [&](ReadingPane& p, ReadingPane::Cx& cx) { p.open(a, id, cx); });
        ASSERT_TRUE(m_.test.run_until(
            [&] { return pane_.read(m_.app()).message && pane_.read(m_.app()).message->summary.id == id; }, test_peer::time_left()))
            << pane_.read(m_.app()).error.value_or("");
    }

    test_mail::Dovecot dovecot_;
    test_mail::Smtpd smtpd_;
    test_peer::Server pictures_;
    test_peer::TempDir home_{"sevo-reading-home"};
    test_peer::EnvGuard home_env_;
    mail_fixture::Mail m_;
    gui::Entity<ReadingPane> pane_ =
        m_.app().new_entity<ReadingPane>([](gui::Context<ReadingPane>&) { return ReadingPane{}; });
    std::vector<ReadingEvent> events_;
    gui::Subscription listening_ = m_.app().subscribe<ReadingEvent>(
        pane_, [this](const ReadingEvent& e, gui::App&) { events_.push_back(e); });
};

TEST_F(ReadingRoad, NewsletterPicturesAndItsPdf) {
    ASSERT_TRUE(dovecot_.running()) << dovecot_.why();
    const std::string base = pictures_.base_url();
    append("import base64\n"
           "from email.mime.multipart import MIMEMultipart\n"
           "from email.mime.text import MIMEText\n"
           "from email.mime.image import MIMEImage\n"
           "from email.mime.application import MIMEApplication\n"
           "msg = MIMEMultipart('mixed')\n"
           "msg['From'] = 'Zpravodaj <news@example.org>'\nmsg['To'] = 'jana@example.org'\nmsg['Subject'] = 'Novinky'\n"
           "rel = MIMEMultipart('related')\n"
           "rel.attach(MIMEText('<p>Ahoj <img src=\"cid:logo@x\" alt=\"logo\"></p><p><img src=\"" + base +
           "/pic.png\" alt=\"foto\"></p><script>fetch(\"" + base +
           "/script\")</script><p onload=\"fetch(1)\">konec</p>', 'html'))\n"
           "img = MIMEImage(base64.b64decode('" + core_base::text::base64(png_bytes()) + "'), 'png')\n"
           "img['Content-ID'] = '<logo@x>'\nrel.attach(img)\nmsg.attach(rel)\n"
           "pdf = MIMEApplication(b'" + std::string("%PDF-1.4\\n1 0 obj<<>>endobj\\ntrailer<<>>\\n%%EOF\\n") + "', 'pdf')\n"
           "pdf.add_header('Content-Disposition', 'attachment', filename='zpráva/1:2.pdf')\nmsg.attach(pdf)\n");
    auto a = connected();
    const std::string id = id_of(*a.read(m_.app()).backend, "Novinky");
    auto w = m_.test.open_window<PaneRoot>({900, 800}, [&](gui::Window&, gui::Context<PaneRoot>&) { return PaneRoot{pane_}; });
    open(a, id);
    m_.test.run_until_parked();

    EXPECT_NE(flags(1).find("\\Seen"), std::string::npos) << flags(1);
    ASSERT_EQ(events_.size(), 1u);
    EXPECT_EQ(events_[0].kind, ReadingEvent::Kind::Seen);
    EXPECT_EQ(events_[0].value, id);
    EXPECT_EQ(w.text("reading-subject"), "Novinky");
    // The inline picture is drawn once decoded; the network one is held back.
    ASSERT_TRUE(m_.test.run_until([&] {
        w.draw();
        return w.text("body-" + id + "-block-0") == "Ahoj ";
    }, test_peer::time_left())) << w.text("body-" + id + "-block-0");
    EXPECT_EQ(w.text("show-pictures"), "Zobrazit obrázky");
    EXPECT_EQ(w.text("body-" + id + "-block-2"), "konec");
    m_.test.run_until([] { return false; }, 300ms);
    EXPECT_TRUE(pictures_.requests().empty());

    ASSERT_TRUE(w.click("show-pictures"));
    ASSERT_TRUE(pictures_.wait_requests(1, test_peer::time_left()));
    ASSERT_TRUE(m_.test.run_until([&] {
        w.draw();
        return !w.find("show-pictures") && w.text("body-" + id + "-block-1").empty();
    }, test_peer::time_left()));
    m_.test.run_until([] { return false; }, 300ms);
    const auto requests = pictures_.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/pic.png");
    EXPECT_FALSE(requests[0].header("Cookie"));
    EXPECT_FALSE(requests[0].header("Referer"));
    EXPECT_FALSE(requests[0].header("Authorization"));

    // The PDF: named as it is saved, and opened from the downloads folder
    // under that name, twice.
    const std::string card = "att-" + id + "-1";
    ASSERT_EQ(w.text(card + "-name"), "zpráva_1_2.pdf");
    // Each notice the pane shows: the local server may have sent the whole
    // file before the click's work is done, and the notice gone with it.
    std::vector<std::string> notices;
    const gui::Subscription noting = m_.app().observe(pane_, [&](gui::App& app) {
        if (const auto& notice = pane_.read(app).notice)
            notices.push_back(*notice);
    });
    ASSERT_TRUE(w.click(card + "-name"));
    EXPECT_NE(std::find(notices.begin(), notices.end(), "Stahuje se zpráva_1_2.pdf"), notices.end());
    ASSERT_TRUE(m_.test.run_until([&] { return m_.test.platform().opened_files.size() == 1; }, test_peer::time_left()));
    ASSERT_TRUE(w.click(card + "-name"));
    ASSERT_TRUE(m_.test.run_until([&] { return m_.test.platform().opened_files.size() == 2; }, test_peer::time_left()));
    const auto downloads = home_.path() / "Downloads";
    EXPECT_EQ(m_.test.platform().opened_files,
              (std::vector<std::filesystem::path>{downloads / "zpráva_1_2.pdf", downloads / "zpráva_1_2 (2).pdf"}));
    EXPECT_EQ(slurp(downloads / "zpráva_1_2.pdf"), kPdf);
    struct stat st {};
    ASSERT_EQ(::stat((downloads / "zpráva_1_2.pdf").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0111, 0u) << "no execute bits";
    EXPECT_FALSE(pane_.read(m_.app()).notice);

    // Saved as: the dialog starts in the downloads folder with the safe
    // name; the chosen file is replaced whole; a dismissed dialog does
    // nothing.
    const auto chosen = home_.path() / "vybrany.pdf";
    {
        std::ofstream(chosen) << "old";
    }
    std::vector<std::pair<std::filesystem::path, std::string>> asked;
    m_.test.platform().answer_new_path = [&](const std::filesystem::path& dir, const std::string& name) {
        asked.emplace_back(dir, name);
        return std::optional<std::filesystem::path>(chosen);
    };
    pane_.update(m_.app(), [](ReadingPane& p, auto&) { p.notice.show("před uložením"); });
    // The downloads folder is looked up on the mail runtime: the dialog
    // comes once that is done, not from the click itself.
    pane_.update(m_.app(), [&](ReadingPane& p, ReadingPane::Cx& cx) { p.save_attachment(1, w.window(), cx); });
    EXPECT_TRUE(asked.empty());
    // Done once the pane has its outcome: the notice goes.
    ASSERT_TRUE(m_.test.run_until([&] { return !pane_.read(m_.app()).notice; }, test_peer::time_left()));
    EXPECT_EQ(slurp(chosen), kPdf);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], (std::pair<std::filesystem::path, std::string>{downloads, "zpráva_1_2.pdf"}));
    std::size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(home_.path())) files += e.is_regular_file();
    EXPECT_EQ(files, 1u) << "no temporary file stays";
    m_.test.platform().answer_new_path = [&](const std::filesystem::path&, const std::string&) {
        return std::optional<std::filesystem::path>();
    };
    pane_.update(m_.app(), [](ReadingPane& p, auto&) { p.notice.show("dřív"); });
    ASSERT_TRUE(w.click("save-att-1"));
    m_.test.run_until([] { return false; }, 300ms);
    EXPECT_EQ(pane_.read(m_.app()).notice, "dřív");

    // A folder that does not exist is not made: the save fails, saying why.
    const auto missing = home_.path() / "chybi";
    m_.test.platform().answer_new_path = [&](const std::filesystem::path&, const std::string&) {
        return std::optional<std::filesystem::path>(missing / "x.pdf");
    };
    // Said as the save starts, then why it failed.
    notices.clear();
    pane_.update(m_.app(), [&](ReadingPane& p, ReadingPane::Cx& cx) { p.save_attachment(1, w.window(), cx); });
    ASSERT_TRUE(m_.test.run_until([&] { return pane_.read(m_.app()).notice.value_or("").starts_with("Přílohu "); },
                                  test_peer::time_left()))
        << pane_.read(m_.app()).notice.value_or("");
    EXPECT_EQ(pane_.read(m_.app()).notice, "Přílohu se nepodařilo uložit: Soubor nebo složka neexistuje.");
    EXPECT_NE(std::find(notices.begin(), notices.end(), "Stahuje se zpráva_1_2.pdf"), notices.end())
        << ::testing::PrintToString(notices);
    EXPECT_FALSE(std::filesystem::exists(missing));
}

// Two attachments clicked one after the other while the server holds its
// answers: the first one's outcome comes after the second click, and leaves
// the second one's notice alone (it is no longer about the first), while the
// first file is still kept where it went.
TEST_F(ReadingRoad, AnEarlierDownloadsOutcomeLeavesTheNoticeOfALaterOne) {
    ASSERT_TRUE(dovecot_.running()) << dovecot_.why();
    append("from email.mime.multipart import MIMEMultipart\n"
           "from email.mime.text import MIMEText\n"
           "from email.mime.application import MIMEApplication\n"
           "msg = MIMEMultipart('mixed')\n"
           "msg['From'] = 'Petr <petr@example.org>'\nmsg['To'] = 'jana@example.org'\nmsg['Subject'] = 'Dve'\n"
           "msg.attach(MIMEText('Dve prilohy.', 'plain'))\n"
           "s = MIMEApplication(b'#!/bin/sh\\necho hotovo\\n', 'pdf')\n"
           "s.add_header('Content-Disposition', 'attachment', filename='faktura.pdf')\nmsg.attach(s)\n"
           "p = MIMEApplication(b'" + std::string("%PDF-1.4\\n%%EOF\\n") + "', 'pdf')\n"
           "p.add_header('Content-Disposition', 'attachment', filename='zprava.pdf')\nmsg.attach(p)\n");
    test_peer::Relay relay(dovecot_.tls_port());
    auto a = connected(relay.port());
    const std::string id = id_of(*a.read(m_.app()).backend, "Dve");
    auto w = m_.test.open_window<PaneRoot>({900, 800}, [&](gui::Window&, gui::Context<PaneRoot>&) { return PaneRoot{pane_}; });
    open(a, id);
    m_.test.run_until_parked();
    w.draw();
    std::vector<std::optional<std::string>> notices;
    const gui::Subscription noting =
        m_.app().observe(pane_, [&](gui::App& app) { notices.push_back(pane_.read(app).notice.get()); });
    relay.fall_silent();
    ASSERT_TRUE(w.click("att-" + id + "-0-name"));
    ASSERT_TRUE(w.click("att-" + id + "-1-name"));
    relay.restore();
    const auto downloads = home_.path() / "Downloads";
    ASSERT_TRUE(m_.test.run_until([&] {
        return m_.test.platform().opened_files.size() == 1 && pane_.read(m_.app()).kept_programs.size() == 1;
    }, test_peer::time_left())) << ::testing::PrintToString(notices);
    EXPECT_EQ(m_.test.platform().opened_files[0], downloads / "zprava.pdf");
    EXPECT_EQ(slurp(downloads / "faktura.pdf"), "#!/bin/sh\necho hotovo\n");
    // From the second click on, the notice speaks only of the second file.
    const auto second = std::find(notices.begin(), notices.end(), std::optional<std::string>("Stahuje se zprava.pdf"));
    ASSERT_NE(second, notices.end()) << ::testing::PrintToString(notices);
    for (auto n = second; n != notices.end(); ++n)
        EXPECT_TRUE(!*n || n->value().find("faktura") == std::string::npos) << ::testing::PrintToString(notices);
    EXPECT_FALSE(pane_.read(m_.app()).notice);
}

// A file whose name is longer than a file system takes is saved, and
// proposed for saving, under a shortened name that keeps its extension; a
// download the disk refuses says why in Czech.
TEST_F(ReadingRoad, ALongNameIsShortenedAndADownloadThatFailsSaysWhyInCzech) {
    ASSERT_TRUE(dovecot_.running()) << dovecot_.why();
    const std::string stem(300, 'n');
    append("from email.mime.multipart import MIMEMultipart\n"
           "from email.mime.text import MIMEText\n"
           "from email.mime.application import MIMEApplication\n"
           "msg = MIMEMultipart('mixed')\n"
           "msg['From'] = 'Petr <petr@example.org>'\nmsg['To'] = 'jana@example.org'\nmsg['Subject'] = 'Dlouhy'\n"
           "msg.attach(MIMEText('Viz priloha.', 'plain'))\n"
           "s = MIMEApplication(b'%PDF-1.4 dlouhy', 'pdf')\n"
           "s.add_header('Content-Disposition', 'attachment', filename='" + stem + ".pdf')\nmsg.attach(s)\n");
    auto a = connected();
    const std::string id = id_of(*a.read(m_.app()).backend, "Dlouhy");
    auto w = m_.test.open_window<PaneRoot>({900, 800}, [&](gui::Window&, gui::Context<PaneRoot>&) { return PaneRoot{pane_}; });
    open(a, id);
    m_.test.run_until_parked();
    const std::string card = "att-" + id + "-0";
    const std::string shortened = std::string(236, 'n') + ".pdf";
    const auto downloads = home_.path() / "Downloads";
    ASSERT_TRUE(w.click(card + "-name"));
    ASSERT_TRUE(m_.test.run_until([&] { return m_.test.platform().opened_files.size() == 1; }, test_peer::time_left()))
        << pane_.read(m_.app()).notice.value_or("");
    EXPECT_EQ(m_.test.platform().opened_files[0], downloads / shortened);
    std::vector<std::string> proposed;
    m_.test.platform().answer_new_path = [&](const std::filesystem::path&, const std::string& name) {
        proposed.push_back(name);
        return std::optional<std::filesystem::path>();
    };
    pane_.update(m_.app(), [&](ReadingPane& p, ReadingPane::Cx& cx) { p.save_attachment(0, w.window(), cx); });
    ASSERT_TRUE(m_.test.run_until([&] { return !proposed.empty(); }, test_peer::time_left()));
    EXPECT_EQ(proposed[0], shortened);

    // The downloads folder is no folder: the open fails, in Czech.
    std::filesystem::remove_all(downloads);
    { std::ofstream(downloads) << "x"; }
    ASSERT_TRUE(w.click(card + "-name"));
    ASSERT_TRUE(m_.test.run_until([&] {
        const auto& n = pane_.read(m_.app()).notice;
        return n && n->starts_with("Přílohu se nepodařilo stáhnout: ");
    }, test_peer::time_left())) << pane_.read(m_.app()).notice.value_or("");
    EXPECT_EQ(pane_.read(m_.app()).notice, "Přílohu se nepodařilo stáhnout: Cesta nevede do složky.");
}

// A name that turns the direction of its text around ("smlouva", a
// right-to-left override, "fdp.sh" shows as "smlouvahs.pdf") is named with
// the override made "_" in the question, which reads as written, as a
// control character is, and is saved so.
TEST_F(ReadingRoad, ANameThatTurnsItsTextAroundIsNamedWithoutTheTurn) {
    ASSERT_TRUE(dovecot_.running()) << dovecot_.why();
    append("from email.mime.multipart import MIMEMultipart\n"
           "from email.mime.text import MIMEText\n"
           "from email.mime.application import MIMEApplication\n"
           "msg = MIMEMultipart('mixed')\n"
           "msg['From'] = 'Petr <petr@example.org>'\nmsg['To'] = 'jana@example.org'\nmsg['Subject'] = 'Smlouva'\n"
           "msg.attach(MIMEText('Smlouva v příloze.', 'plain'))\n"
           "s = MIMEApplication(b'#!/bin/sh\\necho hotovo\\n', 'pdf')\n"
           "s.add_header('Content-Disposition', 'attachment', filename='smlouva\\u202efdp.sh')\nmsg.attach(s)\n");
    auto a = connected();
    const std::string id = id_of(*a.read(m_.app()).backend, "Smlouva");
    auto w = m_.test.open_window<PaneRoot>({900, 800}, [&](gui::Window&, gui::Context<PaneRoot>&) { return PaneRoot{pane_}; });
    open(a, id);
    m_.test.run_until_parked();
    w.draw();
    const std::string card = "att-" + id + "-0";
    ASSERT_TRUE(w.click(card + "-name"));
    m_.test.run_until_parked();
    EXPECT_EQ(drawn_with(w, " je skript"), "„smlouva_fdp.sh“ je skript (.sh), ne dokument: otevřením by se spustil program. Uložit ho do "
                     "složky Stažené soubory?");
    ASSERT_TRUE(w.click("dialog-0-ok"));
    const auto saved = home_.path() / "Downloads" / "smlouva_fdp.sh";
    ASSERT_TRUE(m_.test.run_until([&] { return pane_.read(m_.app()).notice == "Uloženo do " + saved.string(); },
                                  test_peer::time_left()))
        << pane_.read(m_.app()).notice.value_or("");
    EXPECT_EQ(slurp(saved), "#!/bin/sh\necho hotovo\n");
}

// A name that would read as another file (a mark that turns its text
// around, an escape before a second extension, line breaks that spread it
// over the card as if a header followed, a NUL) is spelt one way wherever
// it is shown: on its card, in the question or notice a click gives, and
// in the save dialog.
TEST_F(ReadingRoad, EachNameIsSpeltOneWayOnItsCardTheQuestionAndTheSaveDialog) {
    ASSERT_TRUE(dovecot_.running()) << dovecot_.why();
    const struct {
        const char* name;
        std::string sent;   // the name the message gives, as Python writes it
        std::string shown;  // on the card, in the question and in the dialog
        bool asks;          // whether a click asks first (a program) or downloads
    } rows[] = {
        {"RLO", "smlouva\\u202efdp.sh", "smlouva_fdp.sh", true},
        {"ESC", "faktura\\x1b.pdf.exe", "faktura_.pdf.exe", true},
        // Escape sequences that would hide ".exe" in a terminal: a PDF, as
        // the system takes it, each escape shown as the override is.
        {"escape sequences", "faktura\\x1b[8m.exe\\x1b[0m.pdf", "faktura_[8m.exe_[0m.pdf", false},
        {"CR LF", "zprava.exe\\r\\nContent-Type: text/plain", "zprava.exe__Content-Type_ text_plain", false},
        // The name ends at its NUL as the message is read: what follows is
        // in no place, the file saved included.
        {"NUL", "obraz.png\\x00.exe", "obraz.png", false},
        // A dot at the end, which the system would see as no extension.
        {"dot at the end", "zprava.pdf.", "zprava.pdf", false},
    };
    std::string parts;
    for (const auto& r : rows)
        parts += "p = MIMEApplication(b'data', 'octet-stream')\n"
                 "p.add_header('Content-Disposition', 'attachment', filename=('utf-8', '', '" + r.sent + "'))\n"
                 "msg.attach(p)\n";
    append("from email.mime.multipart import MIMEMultipart\n"
           "from email.mime.text import MIMEText\n"
           "from email.mime.application import MIMEApplication\n"
           "msg = MIMEMultipart('mixed')\n"
           "msg['From'] = 'Petr <petr@example.org>'\nmsg['To'] = 'jana@example.org'\nmsg['Subject'] = 'Jmena'\n"
           "msg.attach(MIMEText('Soubory.', 'plain'))\n" + parts);
    auto a = connected();
    const std::string id = id_of(*a.read(m_.app()).backend, "Jmena");
    auto w = m_.test.open_window<PaneRoot>({900, 800}, [&](gui::Window&, gui::Context<PaneRoot>&) { return PaneRoot{pane_}; });
    open(a, id);
    m_.test.run_until_parked();
    std::vector<std::string> proposed;
    m_.test.platform().answer_new_path = [&](const std::filesystem::path&, const std::string& name) {
        proposed.push_back(name);
        return std::optional<std::filesystem::path>();
    };
    const auto asked = [&] { return drawn_with(w, "otevřením by se spustil program"); };
    // Each notice as the pane shows it: a download from the local server may
    // have ended, and its notice gone, by the time the click returns.
    std::vector<std::string> notices;
    const gui::Subscription noting = m_.app().observe(pane_, [&](gui::App& app) {
        if (const auto& notice = pane_.read(app).notice)
            notices.push_back(*notice);
    });
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& r = rows[i];
        TEST_ROW(rows, r);
        const std::string card = "att-" + id + "-" + std::to_string(i);
        w.draw();
        EXPECT_EQ(w.text(card + "-name"), r.shown);
        pane_.update(m_.app(), [](ReadingPane& p, auto&) { p.notice.clear(); });
        notices.clear();
        ASSERT_TRUE(w.click(card + "-name"));
        if (r.asks) {
            m_.test.run_until_parked();
            EXPECT_EQ(asked().rfind("„" + r.shown + "“ je ", 0), 0u) << asked();
            ASSERT_TRUE(w.click("dialog-0-cancel"));
        } else {
            // Said as the download starts.
            EXPECT_NE(std::find(notices.begin(), notices.end(), "Stahuje se " + r.shown), notices.end())
                << ::testing::PrintToString(notices);
        }
        proposed.clear();
        pane_.update(m_.app(), [&, i](ReadingPane& p, ReadingPane::Cx& cx) { p.save_attachment(i, w.window(), cx); });
        ASSERT_TRUE(m_.test.run_until([&] { return !proposed.empty(); }, test_peer::time_left()));
        EXPECT_EQ(proposed[0], r.shown);
    }
}

// A launcher under a document's name, and a script under a PDF's name and
// type: neither is handed to the desktop's opener. The launcher is named
// for what it is in a question that offers only to save it; the script,
// whose name says nothing, is found out from its bytes once downloaded and
// stays saved, unopened.
TEST_F(ReadingRoad, ProgramsAreSavedNotOpened) {
    ASSERT_TRUE(dovecot_.running()) << dovecot_.why();
    append("from email.mime.multipart import MIMEMultipart\n"
           "from email.mime.text import MIMEText\n"
           "from email.mime.application import MIMEApplication\n"
           "msg = MIMEMultipart('mixed')\n"
           "msg['From'] = 'Účtárna <ucty@example.org>'\nmsg['To'] = 'jana@example.org'\nmsg['Subject'] = 'Faktura'\n"
           "msg.attach(MIMEText('V příloze je faktura.', 'plain'))\n"
           "d = MIMEApplication(b'[Desktop Entry]\\nType=Application\\nName=faktura.pdf\\nExec=sh -c true\\n', 'octet-stream')\n"
           "d.add_header('Content-Disposition', 'attachment', filename='faktura.pdf.desktop')\nmsg.attach(d)\n"
           "s = MIMEApplication(b'#!/bin/sh\\necho hotovo\\n', 'pdf')\n"
           "s.add_header('Content-Disposition', 'attachment', filename='faktura.pdf')\nmsg.attach(s)\n");
    auto a = connected();
    const std::string id = id_of(*a.read(m_.app()).backend, "Faktura");
    auto w = m_.test.open_window<PaneRoot>({900, 800}, [&](gui::Window&, gui::Context<PaneRoot>&) { return PaneRoot{pane_}; });
    open(a, id);
    m_.test.run_until_parked();
    w.draw();
    const std::string launcher = "att-" + id + "-0", script = "att-" + id + "-1";
    ASSERT_EQ(w.text(launcher + "-name"), "faktura.pdf.desktop");
    const auto downloads = home_.path() / "Downloads";
    auto dialog_text = [&] { return drawn_with(w, "„faktura.pdf.desktop“"); };

    // Asked first; dismissed, nothing is fetched.
    ASSERT_TRUE(w.click(launcher + "-name"));
    m_.test.run_until_parked();
    EXPECT_EQ(dialog_text(), "„faktura.pdf.desktop“ je spouštěč aplikace (.desktop), ne dokument: otevřením by se "
                             "spustil program. Uložit ho do složky Stažené soubory?");
    EXPECT_EQ(w.text("dialog-0-ok"), "Uložit");
    ASSERT_TRUE(w.click("dialog-0-cancel"));
    m_.test.run_until([] { return false; }, 300ms);
    EXPECT_FALSE(fs_exists(downloads / "faktura.pdf.desktop"));
    // Saved when asked to, and still not opened.
    ASSERT_TRUE(w.click(launcher + "-name"));
    m_.test.run_until_parked();
    ASSERT_TRUE(w.click("dialog-0-ok"));
    ASSERT_TRUE(m_.test.run_until([&] {
        return pane_.read(m_.app()).notice == "Uloženo do " + (downloads / "faktura.pdf.desktop").string();
    }, test_peer::time_left())) << pane_.read(m_.app()).notice.value_or("");
    EXPECT_EQ(slurp(downloads / "faktura.pdf.desktop").rfind("[Desktop Entry]", 0), 0u);

    ASSERT_TRUE(w.click(script + "-name"));
    ASSERT_TRUE(m_.test.run_until([&] {
        const auto& n = pane_.read(m_.app()).notice;
        return n && n->rfind("Soubor ", 0) == 0;
    }, test_peer::time_left())) << pane_.read(m_.app()).notice.value_or("");
    EXPECT_EQ(pane_.read(m_.app()).notice, "Soubor faktura.pdf je ve skutečnosti skript, proto se neotevřel. Je uložen v " +
                                               (downloads / "faktura.pdf").string() + ".");
    EXPECT_EQ(slurp(downloads / "faktura.pdf"), "#!/bin/sh\necho hotovo\n");
    struct stat st {};
    ASSERT_EQ(::stat((downloads / "faktura.pdf").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0111, 0u);
    EXPECT_TRUE(m_.test.platform().opened_files.empty());

    // Clicked again, each card says where its file is and writes no copy.
    const std::string script_saved = *pane_.read(m_.app()).notice;
    for (const std::string& card : {launcher, script}) {
        pane_.update(m_.app(), [](durad_ui::reading::ReadingPane& p, auto& cx) {
            p.notice.clear();
            cx.notify();
        });
        ASSERT_TRUE(w.click(card + "-name"));
        m_.test.run_until([] { return false; }, 300ms);
        EXPECT_EQ(dialog_text(), "") << "asked again";
        EXPECT_EQ(pane_.read(m_.app()).notice,
                  card == script ? script_saved : "Uloženo do " + (downloads / "faktura.pdf.desktop").string());
    }
    std::vector<std::string> written;
    for (const auto& e : std::filesystem::directory_iterator(downloads))
        written.push_back(e.path().filename().string());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"faktura.pdf", "faktura.pdf.desktop"}));
    EXPECT_TRUE(m_.test.platform().opened_files.empty());
}

TEST_F(ReadingRoad, InvitationAnsweredForItsOwnMessage) {
    ASSERT_TRUE(dovecot_.running()) << dovecot_.why();
    ASSERT_TRUE(smtpd_.running()) << smtpd_.why();
    append("from email.mime.multipart import MIMEMultipart\n"
           "from email.mime.text import MIMEText\n"
           "msg = MIMEMultipart('mixed')\n"
           "msg['From'] = 'Petr <petr@example.org>'\nmsg['To'] = 'jana@example.org'\nmsg['Subject'] = 'Porada'\n"
           "msg.attach(MIMEText('Pozvánka', 'plain'))\n"
           "msg.attach(MIMEText('BEGIN:VCALENDAR\\r\\nMETHOD:REQUEST\\r\\nBEGIN:VEVENT\\r\\nUID:porada-9\\r\\n"
           "SUMMARY:Porada\\r\\nDTSTART:20261221T080000Z\\r\\nDTEND:20261221T090000Z\\r\\n"
           "ORGANIZER;CN=Petr:mailto:petr@example.org\\r\\n"
           "ATTENDEE;CN=\"Jana Nováková\";PARTSTAT=NEEDS-ACTION:mailto:jana@example.org\\r\\n"
           "END:VEVENT\\r\\nEND:VCALENDAR\\r\\n', 'calendar'))\n"
           "msg.get_payload()[1].set_param('method', 'REQUEST')\n");
    append("from email.mime.text import MIMEText\n"
           "msg = MIMEText('Jen text', 'plain')\n"
           "msg['From'] = 'Eva <eva@example.org>'\nmsg['To'] = 'jana@example.org'\nmsg['Subject'] = 'Jiná'\n");
    auto a = connected();
    // An account without a display name answers under the name the
    // organizer wrote for its address.
    a.update(m_.app(), [](durad_ui::account::Account& acc, auto&) {
        acc.identities = {{"jana@example.org", "", "jana@example.org"}};
    });
    const std::string invite = id_of(*a.read(m_.app()).backend, "Porada");
    const std::string other = id_of(*a.read(m_.app()).backend, "Jiná");
    auto w = m_.test.open_window<PaneRoot>({900, 800}, [&](gui::Window&, gui::Context<PaneRoot>&) { return PaneRoot{pane_}; });
    open(a, invite);
    m_.test.run_until_parked();
    ASSERT_TRUE(pane_.read(m_.app()).invitation);
    ASSERT_TRUE(w.find("accept"));

    // Answered, then another message opened before the answer has gone.
    events_.clear();
    ASSERT_TRUE(w.click("accept"));
    open(a, other);
    ASSERT_TRUE(m_.test.run_until([&] {
        return std::any_of(events_.begin(), events_.end(),
                           [](const ReadingEvent& e) { return e.kind == ReadingEvent::Kind::Answered; });
    }, test_peer::time_left())) << pane_.read(m_.app()).notice.value_or("");
    for (const ReadingEvent& e : events_)
        if (e.kind == ReadingEvent::Kind::Answered) {
            EXPECT_EQ(e.value, invite);
            EXPECT_EQ(e.folder, "INBOX") << "where it lay when answered";
            EXPECT_TRUE(e.account && *e.account == a);
        }
    EXPECT_FALSE(pane_.read(m_.app()).answer) << "the other message was not answered";
    EXPECT_FALSE(pane_.read(m_.app()).invitation);

    ASSERT_EQ(smtpd_.received().size(), 1u);
    const auto got = smtpd_.received()[0];
    EXPECT_EQ(got.to, (std::vector<std::string>{"petr@example.org"}));
    EXPECT_EQ(test_mail::calendar_answer(got.path), "REPLY porada-9 ACCEPTED\n");
    EXPECT_EQ(test_peer::python("import sys, email, icalendar\n"
                                "msg = email.message_from_binary_file(open(sys.argv[1], 'rb'))\n"
                                "for part in msg.walk():\n"
                                "    if part.get_content_type() == 'text/calendar':\n"
                                "        e = icalendar.Calendar.from_ical(part.get_payload(decode=True)).walk('VEVENT')[0]\n"
                                "        print(e['ATTENDEE'].params['CN'])\n",
                                {got.path})
                  .out,
              "Jana Nováková\n");

    // Answered while shown: the buttons give way to the answer.
    open(a, invite);
    ASSERT_TRUE(w.click("decline"));
    ASSERT_TRUE(m_.test.run_until([&] { return pane_.read(m_.app()).answer == Answer::Declined; }, test_peer::time_left()));
    w.draw();
    EXPECT_EQ(w.text("invitation-status"), "Odmítnuto");
    EXPECT_FALSE(w.find("accept"));
}

} // namespace

namespace {

// A network picture is fetched plainly: http or https only, no login from
// the address, no redirect followed, nothing but a 2xx answer kept.
TEST(RemotePicture, OnlyPlainFetchesOfPictures) {
    test_peer::Server server;
    server.on("GET", "/p.png", [](const test_peer::Request&) { return test_peer::Response::text(200, "PNG"); });
    server.on("GET", "/moved", [&](const test_peer::Request&) {
        return test_peer::Response::redirect(302, server.base_url() + "/p.png");
    });
    server.on("GET", "/gone", [](const test_peer::Request&) { return test_peer::Response::text(404, "no"); });
    const std::string base = server.base_url();
    EXPECT_EQ(durad_ui::reading::remote_picture(base + "/p.png"), "PNG");
    EXPECT_FALSE(durad_ui::reading::remote_picture(base + "/moved"));
    EXPECT_FALSE(durad_ui::reading::remote_picture(base + "/gone"));
    EXPECT_FALSE(durad_ui::reading::remote_picture("http://jana:heslo@" + base.substr(7) + "/p.png"));
    EXPECT_FALSE(durad_ui::reading::remote_picture("ftp://" + base.substr(7) + "/p.png"));
    const auto got = server.requests();
    ASSERT_EQ(got.size(), 3u);
    for (const auto& r : got) {
        EXPECT_FALSE(r.header("Authorization"));
        EXPECT_FALSE(r.header("Cookie"));
        EXPECT_FALSE(r.header("Referer"));
    }
}

} // namespace
