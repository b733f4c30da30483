// The reading pane: its texts and drawing from a given state, and the road
// of a message against Dovecot with aiosmtpd and a loopback picture server:
// opened and marked read, its network picture fetched only after
// "Zobrazit obrázky" (its script never), its PDF opened and saved, its
// invitation answered.
#include <gtest/gtest.h>
#include "core_base/env.hpp"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core_mail/itip.hpp"
#include "durad_ui/links.hpp"
#include "durad_ui/reading.hpp"
#include "gui/scene.hpp"
#include "kit/content.hpp"
#include "mail_fixture.hpp"
#include "reading_fixture.hpp"
#include "core_mail/imap.hpp"
#include "core_mail/imap_text.hpp"
#include "test_peer/sockets.hpp"
#include "test_mail/dovecot.hpp"
#include "test_mail/smtpd.hpp"
#include "test_peer/deadline.hpp"
#include "test_peer/server.hpp"
#include "test_peer/support.hpp"

namespace {

using namespace std::chrono_literals;
using namespace reading_fixture;
namespace mail = core_mail::mail;

mail::Address addr(std::string email, std::optional<std::string> name = std::nullopt) {
    return {std::move(email), std::move(name)};
}

// The local zone is fixed for the texts that depend on it.
struct PragueTime {
    test_peer::EnvGuard zone{{"TZ", "Europe/Prague"}};
};

TEST(ReadingTexts, AddressesDatesSizesAndInvitationTimes) {
    PragueTime zone;
    EXPECT_EQ(durad_ui::reading::address_list(std::nullopt), "");
    EXPECT_EQ(durad_ui::reading::address_list(std::vector<mail::Address>{
                  addr("jana@x.cz", "Jana Nová"), addr("petr@y.cz", "  "), addr("eva@z.cz")}),
              "Jana Nová <jana@x.cz>, petr@y.cz, eva@z.cz");
    EXPECT_EQ(durad_ui::reading::header_date("2025-06-04T07:05:00Z"), "4. 6. 2025 9:05");
    EXPECT_EQ(durad_ui::reading::header_date("včera"), "");

    core_mail::itip::CalendarEvent e;
    e.start = 1781730000; // Wed 17 Jun 2026 23:00 in Prague
    e.end = e.start + 7200;
    EXPECT_EQ(durad_ui::reading::invitation_time(e), "st 17. 6. 2026 23:00–1:00");
    e.all_day = true;
    EXPECT_EQ(durad_ui::reading::invitation_time(e), "st 17. 6. 2026");
    e.start = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(durad_ui::reading::invitation_time(e), "");
}

// Whether the window paints the text (a tooltip has no id of its own).
bool painted(gui::TestWindow& w, std::string_view text) {
    w.draw();
    for (const auto& p : w.window().scene().primitives)
        if (const auto* t = std::get_if<gui::TextPrim>(&p.kind))
            if (t->layout && t->layout->text == text)
                return true;
    return false;
}

struct PaneFixture {
    mail_fixture::Mail m;
    gui::Entity<ReadingPane> pane =
        m.app().new_entity<ReadingPane>([](gui::Context<ReadingPane>&) { return ReadingPane{}; });
    std::vector<ReadingEvent> events;
    gui::Subscription listening = m.app().subscribe<ReadingEvent>(
        pane, [this](const ReadingEvent& e, gui::App&) { events.push_back(e); });
    std::optional<gui::TestWindow> w;

    PaneFixture() { with_kit(m.app()); }
    gui::TestWindow& window() {
        if (!w)
            w.emplace(m.test.open_window<PaneRoot>({800, 700}, [&](gui::Window&, gui::Context<PaneRoot>&) {
                return PaneRoot{pane};
            }));
        return *w;
    }
    template <class F> void with(F f) {
        pane.update(m.app(), [&](ReadingPane& p, ReadingPane::Cx& cx) {
            f(p, cx);
            cx.notify();
        });
        m.test.run_until_parked();
    }
    const ReadingPane& p() { return pane.read(m.app()); }
};

mail::Message sample() {
    mail::Message msg;
    msg.summary.id = "m1";
    msg.summary.subject = "   ";
    msg.summary.from = std::vector<mail::Address>{addr("petr@example.org", "")};
    msg.summary.cc = std::vector<mail::Address>{};
    msg.summary.received_at = "2025-06-04T07:05:00Z";
    msg.attachments = {{"b0", "image/png", "logo.png", "logo@x", 10},
                       {"b1", "application/pdf", "report.pdf", {}, 1536},
                       {"b2", "application/octet-stream", "faktura_za_sluzby_prosinec_2026.pdf.desktop", {}, 300}};
    msg.html = "<p>Ahoj <a href='mailto:eva@example.org?subject=Ahoj'>Evo</a> <a href='https://example.org/a'>web</a></p>"
               "<p><a href='https://zly.example/prihlaseni?x=1'>https://www.<b>banka.test</b>/prihlaseni</a> "
               "<a href='https://www.example.org/b'>example.org/b</a></p>";
    return msg;
}

// What the pane draws from its state: the header's fallbacks, one card per
// attachment that is not an inline picture (its index counting them all),
// the invitation's status before its buttons, and links by their kind.
TEST(ReadingPaneView, HeaderCardsInvitationAndLinks) {
    const test_peer::RecordingBrowser browser;
    PragueTime zone;
    PaneFixture f;
    auto& w = f.window();
    EXPECT_FALSE(w.find("reading-header"));
    f.with([](ReadingPane& p, auto&) { p.error = "Zpráva není k dispozici offline."; });
    EXPECT_EQ(w.text("reading-error"), "Zpráva není k dispozici offline.");

    f.with([](ReadingPane& p, auto&) {
        p.message = sample();
        p.refresh_html();
    });
    EXPECT_FALSE(w.find("reading-error")) << "an error is not drawn over a message";
    EXPECT_EQ(w.text("reading-subject"), "(bez předmětu)");
    EXPECT_EQ(w.text("reading-sender"), "petr@example.orgpetr@example.org");
    EXPECT_EQ(w.text("reading-date"), "4. 6. 2025 9:05");
    EXPECT_EQ(w.text("reading-to"), "Komu: ");
    EXPECT_FALSE(w.find("reading-cc"));
    EXPECT_FALSE(w.find("att-m1-0"));
    EXPECT_EQ(w.text("att-m1-1-name"), "report.pdf");
    EXPECT_EQ(w.text("att-m1-1-size"), "1 kB") << "1536 bytes, kilobytes rounded down";
    EXPECT_TRUE(w.find("save-att-1"));
    // A name too long for its card is cut before its extension, which
    // shows whole inside the card.
    EXPECT_EQ(w.text("att-m1-2-name"), "faktura_za_sluzby_prosinec_2026.pdf.desktop");
    bool extension_shown = false;
    const gui::Bounds card = w.bounds("att-m1-2");
    for (const auto& prim : w.window().scene().primitives)
        if (const auto* t = std::get_if<gui::TextPrim>(&prim.kind))
            if (t->layout && t->layout->text == ".desktop")
                extension_shown = !t->layout->ellipsised && card.contains(t->origin) &&
                                  t->origin.x + t->layout->size.width <= card.origin.x + card.size.width;
    EXPECT_TRUE(extension_shown);
    // The card's own click opens the file, as its tooltip tells.
    EXPECT_FALSE(painted(w, "Otevřít"));
    w.mouse_move(w.bounds("att-m1-1-name").center());
    f.m.test.advance_clock(2s);
    EXPECT_TRUE(painted(w, "Otevřít"));
    w.mouse_move({1, 1});
    EXPECT_FALSE(w.find("invitation"));
    EXPECT_FALSE(w.find("show-pictures"));

    // Offline, the card and its button only say so.
    f.with([&](ReadingPane& p, auto&) { p.account = f.m.quiet("a"); });
    ASSERT_TRUE(w.click("save-att-1"));
    f.m.test.run_until_parked();
    EXPECT_EQ(f.p().notice, "Příloha se stáhne po připojení.");
    EXPECT_EQ(w.text("reading-notice"), "Příloha se stáhne po připojení.");

    ASSERT_TRUE(w.click("body-m1-link-0"));
    ASSERT_TRUE(w.click("body-m1-link-1"));
    f.with([&](ReadingPane& p, auto& cx) {
        for (const char* other : {"ftp://example.org/x", "cid:logo@x", "http:", "/relative/link"})
            p.follow_link(other, other, w.window(), cx);
    });
    ASSERT_EQ(f.events.size(), 1u);
    EXPECT_EQ(f.events[0].kind, ReadingEvent::Kind::Compose);
    EXPECT_EQ(f.events[0].value, "eva@example.org");
    // The web link goes to the browser the user named.
    EXPECT_EQ(browser.opened(1), (std::vector<std::string>{"https://example.org/a"}));
    EXPECT_TRUE(f.m.test.platform().opened_urls.empty());


    auto invite = core_mail::itip::parse("BEGIN:VCALENDAR\r\nMETHOD:REQUEST\r\nBEGIN:VEVENT\r\nUID:u1\r\n"
                                         "DTSTART:20260617T210000Z\r\nDTEND:20260617T230000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    ASSERT_TRUE(invite);
    f.with([&](ReadingPane& p, auto&) { p.invitation = invite; });
    EXPECT_EQ(w.text("invitation-time"), "st 17. 6. 2026 23:00–1:00");
    EXPECT_EQ(w.text("accept"), "Přijmout");
    EXPECT_EQ(w.text("tentative"), "Nezávazně");
    EXPECT_EQ(w.text("decline"), "Odmítnout");
    ASSERT_TRUE(w.click("accept")); // offline: only the notice
    f.m.test.run_until_parked();
    EXPECT_EQ(f.p().notice, "Účet není připojený.");
    EXPECT_TRUE(w.find("accept"));
    f.with([](ReadingPane& p, auto&) { p.answer = Answer::Tentative; });
    EXPECT_EQ(w.text("invitation-status"), "Nezávazně");
    EXPECT_FALSE(w.find("accept"));
    f.with([](ReadingPane& p, auto&) { p.invitation->method = "CANCEL"; });
    EXPECT_EQ(w.text("invitation-status"), "Zrušeno");
}


// A link shows where it goes on hover; one whose text names another address
// opens only once the question naming its real target is answered.
TEST(ReadingPaneView, LinksShowTheirTargetAndAskWhenTheirTextNamesAnother) {
    const test_peer::RecordingBrowser browser;
    PaneFixture f;
    auto& w = f.window();
    f.with([](ReadingPane& p, auto&) {
        p.message = sample();
        p.refresh_html();
    });
    const std::string fished = "https://zly.example/prihlaseni?x=1";
    EXPECT_FALSE(painted(w, fished));
    w.mouse_move(w.bounds("body-m1-link-2").center());
    f.m.test.advance_clock(2s);
    EXPECT_TRUE(painted(w, fished)) << "the real target on hover";
    w.mouse_move({1, 1});

    const std::string question =
        "Text odkazu uvádí adresu „www.banka.test“, odkaz ale vede na „https://zly.example/prihlaseni?x=1“.";
    ASSERT_TRUE(w.click("body-m1-link-2"));
    f.m.test.run_until_parked();
    EXPECT_TRUE(browser.opened().empty());
    EXPECT_TRUE(painted(w, question));
    EXPECT_EQ(w.text("dialog-0-ok"), "Přesto otevřít");
    ASSERT_TRUE(w.click("dialog-0-cancel"));
    f.m.test.run_until_parked();
    EXPECT_FALSE(painted(w, question));
    EXPECT_TRUE(browser.opened().empty());
    ASSERT_TRUE(w.click("body-m1-link-2"));
    f.m.test.run_until_parked();
    ASSERT_TRUE(w.click("dialog-0-ok"));
    f.m.test.run_until_parked();
    EXPECT_EQ(browser.opened(1), (std::vector<std::string>{fished}));
    // Its own host, "www." aside: straight away (the link before is three
    // links, one for each of its styled parts).
    ASSERT_TRUE(w.click("body-m1-link-5"));
    f.m.test.run_until_parked();
    EXPECT_EQ(browser.opened(2), (std::vector<std::string>{fished, "https://www.example.org/b"}));
}

// A host that writes a letter of another script where a Latin one looks
// the same (a Cyrillic "а" in "bаnka.test") is shown in its ASCII form in
// the tooltip and in the question, where it cannot pass for the real one.
TEST(ReadingPaneView, ALookAlikeHostShowsInItsAsciiForm) {
    const test_peer::RecordingBrowser browser;
    PaneFixture f;
    auto& w = f.window();
    f.with([](ReadingPane& p, auto&) {
        p.message = sample();
        p.message->html = "<p><a href='https://b\u0430nka.test/prihlaseni'>banka.test</a></p>";
        p.refresh_html();
    });
    const std::string ascii = "https://xn--bnka-53d.test/prihlaseni";
    w.mouse_move(w.bounds("body-m1-link-0").center());
    f.m.test.advance_clock(2s);
    EXPECT_TRUE(painted(w, ascii)) << "the tooltip";
    w.mouse_move({1, 1});
    ASSERT_TRUE(w.click("body-m1-link-0"));
    f.m.test.run_until_parked();
    EXPECT_TRUE(painted(w, "Text odkazu uvádí adresu „banka.test“, odkaz ale vede na „" + ascii + "“."));
    EXPECT_TRUE(browser.opened().empty());
    EXPECT_EQ(kit::shown_address("https://jana@p\u0159\u00edli\u0161.example:8443/a.b?c"),
              "https://jana@xn--pli-rma35ctb.example:8443/a.b?c");
    EXPECT_EQ(kit::shown_address("mailto:eva@example.org"), "mailto:eva@example.org");
}

TEST(ReadingTexts, LinkTextsThatNameAnotherHost) {
    struct Case {
        const char* text;
        const char* href;
        bool another;
    };
    for (const Case& c : std::vector<Case>{
             {"https://www.banka.test/prihlaseni", "https://zly.example/prihlaseni", true},
             {"https://www.banka.test/", "https://www.banka.test@zly.example/", true},
             {"https://banka.test", "http://banka.test.zly.example/", true},
             {"  banka.test  ", "https://zly.example/", true},
             {"b\u0430nka.test", "https://banka.test/", true}, // a Cyrillic a
             {"www.banka.test", "https://banka.test/x", false},
             {"banka.test/prihlaseni", "https://www.banka.test/", false},
             {"HTTPS://WWW.BANKA.TEST.", "https://www.banka.test/", false},
             {"banka.test:8443/x", "https://jana@banka.test:443/", false},
             {"Přihlásit se", "https://zly.example/", false},
             {"jana@banka.test", "https://zly.example/", false},
             {"verze 1.2", "https://zly.example/", false},
             {"3.14", "https://zly.example/", false},
         }) {
        EXPECT_EQ(durad_ui::links::text_names_another_host(c.text, c.href), c.another) << c.text << " " << c.href;
    }
    EXPECT_EQ(durad_ui::links::named_host("https://www.banka.test/prihlaseni"), "www.banka.test");
    EXPECT_EQ(durad_ui::links::web_host("https://jana:heslo@Banka.Test:8443/x"), "banka.test");
}

// What a file is when opening it would start a program: by its extension,
// by the type the message gives, by its first bytes under a document's name.
TEST(ReadingTexts, FilesThatRunCode) {
    using durad_ui::reading::runs_code;
    std::string pe(128, '\0');
    pe[0] = 'M', pe[1] = 'Z', pe[60] = 64;
    pe.replace(64, 4, std::string("PE\0\0", 4));
    struct Case {
        std::string name, type, head;
        std::optional<std::string> kind;
    };
    for (const Case& c : std::vector<Case>{
             {"faktura.pdf.desktop", "application/octet-stream", "", "spouštěč aplikace (.desktop)"},
             {"faktura.pdf (2).DESKTOP", "", "", "spouštěč aplikace (.desktop)"},
             {"faktura.pdf", "application/pdf", "[Desktop Entry]\nExec=sh", "spouštěč aplikace (.desktop)"},
             {"instalace.sh", "", "", "skript (.sh)"},
             {"faktura.pdf", "application/pdf", "#!/bin/sh\n", "skript"},
             {"faktura", "application/x-shellscript", "", "skript"},
             {"setup.exe", "", "", "program pro Windows (.exe)"},
             {"faktura.pdf", "application/pdf", pe, "program pro Windows (.exe)"},
             {"nastroj.jar", "", "", "program v Javě (.jar)"},
             {"faktura.pdf", "", "\x7f" "ELF\x02\x01", "spustitelný program (ELF)"},
             {"hra", "application/x-executable", "", "spustitelný program (ELF)"},
             {"report.pdf", "application/pdf", "%PDF-1.4", std::nullopt},
             {"mzdy.txt", "text/plain", "MZDY za prosinec", std::nullopt},
             {"sh", "", "", std::nullopt},
         }) {
        EXPECT_EQ(runs_code(c.name, c.type, c.head), c.kind) << c.name;
    }
}

// Only the load asked for last shows; a clear drops a load still running.
TEST(ReadingPaneLoad, StaleLoadsAreDropped) {
    PaneFixture f;
    auto a = f.m.quiet("a");
    f.with([&](ReadingPane& p, auto& cx) {
        p.open(a, "outbox:none", cx);
        p.open(a, "outbox:none2", cx);
    });
    ASSERT_TRUE(f.m.test.run_until([&] { return f.p().error.has_value(); }, test_peer::time_left()));
    EXPECT_EQ(f.p().generation, 2u);
    f.with([&](ReadingPane& p, auto& cx) {
        p.open(a, "outbox:none", cx);
        p.clear(cx);
    });
    f.m.test.run_until([] { return false; }, 300ms);
    EXPECT_FALSE(f.p().error);
    EXPECT_FALSE(f.p().account);
}

// An account connected to the IMAP and SMTP ports given, on loopback (a
// server there may hold what it is asked), that sends as Jana.
auto held_account(PaneFixture& f, std::uint16_t imap, std::uint16_t smtp) {
    auto a = f.m.quiet("a");
    core_mail::account::ImapSettings s;
    s.address = "jana@example.org";
    s.imap = {"127.0.0.1", imap, core_mail::account::Security::Plain, "jana"};
    s.smtp = {"127.0.0.1", smtp, core_mail::account::Security::Plain, "jana"};
    a.update(f.m.app(), [&](durad_ui::account::Account& acc, gui::Context<durad_ui::account::Account>&) {
        acc.backend = core_mail::mail::Backend(core_mail::imap::Imap(s, "heslo"));
        acc.identities = {{"jana@example.org", "Jana", "jana@example.org"}};
    });
    return a;
}

// A message its server is slow to give: the pane says it is on its way once
// a moment has passed, and no longer once the load has ended.
TEST(ReadingPaneLoad, ALoadTheServerHoldsShowsThatItWaits) {
    PaneFixture f;
    std::uint16_t silent = 0;
    const int listener = test_peer::loopback_listener(silent, 4);
    ASSERT_GE(listener, 0);
    auto a = held_account(f, silent, 1);
    gui::TestWindow& w = f.window();
    // Not run until parked: the held load keeps the runtime busy.
    f.pane.update(f.m.app(), [&](ReadingPane& p, ReadingPane::Cx& cx) { p.open(a, core_mail::imap::id(7, 5, "INBOX"), cx); });
    w.draw();
    EXPECT_FALSE(w.find("reading-loading")) << "said at once";
    // The pane's clock is the test's: moved on past the moment.
    f.m.test.advance_clock(std::chrono::seconds(1));
    w.draw();
    EXPECT_TRUE(w.find("reading-loading")) << "a load the server holds shows no sign that it waits";
    EXPECT_EQ(w.text("reading-loading"), "Načítání zprávy…");
    ::close(listener);
    ASSERT_TRUE(f.m.test.run_until([&] { return f.p().error.has_value(); }, test_peer::time_left()));
    w.draw();
    EXPECT_FALSE(w.find("reading-loading"));
}

// An answer to an invitation that its server holds says it is on its way,
// and then why it did not go.
TEST(ReadingPaneLoad, AnAnswerTheServerHoldsShowsThatItGoes) {
    PaneFixture f;
    std::uint16_t silent = 0;
    const int listener = test_peer::loopback_listener(silent, 4);
    ASSERT_GE(listener, 0);
    auto a = held_account(f, 1, silent);
    auto invite = core_mail::itip::parse("BEGIN:VCALENDAR\r\nMETHOD:REQUEST\r\nBEGIN:VEVENT\r\nUID:u1\r\n"
                                         "ORGANIZER:mailto:petr@example.org\r\n"
                                         "DTSTART:20260617T210000Z\r\nDTEND:20260617T230000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    ASSERT_TRUE(invite);
    gui::TestWindow& w = f.window();
    f.with([&](ReadingPane& p, auto&) {
        p.account = a;
        p.message = sample();
        p.invitation = invite;
    });
    w.draw();
    ASSERT_TRUE(w.click("accept"));
    w.draw();
    EXPECT_EQ(w.text("reading-notice"), "Odesílá se odpověď…") << "an answer on its way shows nothing";
    ::close(listener);
    EXPECT_TRUE(f.m.test.run_until([&] { return f.p().notice.value_or("").starts_with("Odpověď se nepodařilo odeslat: "); },
                                   test_peer::time_left()))
        << f.p().notice.value_or("");
}

// A load that fails after another message was shown leaves the pane to its
// error: the message before is no longer shown, nor answered, as if it were
// the one the row asks for.
TEST(ReadingPaneLoad, AFailedLoadReplacesTheMessageShownBefore) {
    PaneFixture f;
    auto a = f.m.quiet("a");
    f.with([&](ReadingPane& p, auto& cx) {
        p.message = core_mail::mail::Message{};
        p.html = "<p>předchozí</p>";
        p.open(a, "outbox:none", cx);
    });
    ASSERT_TRUE(f.m.test.run_until([&] { return f.p().error.has_value(); }, test_peer::time_left()));
    EXPECT_FALSE(f.p().message);
    EXPECT_TRUE(f.p().html.empty());
    EXPECT_EQ(f.p().shown(), std::optional<std::string>("outbox:none"));
}

// A closed message leaves nothing of itself behind: body, pictures, notice.
TEST(ReadingPaneLoad, AClearReleasesWhatTheMessageHeld) {
    PaneFixture f;
    f.with([&](ReadingPane& p, auto& cx) {
        p.message = core_mail::mail::Message{};
        p.html = std::string(1 << 20, 'x');
        p.pictures = std::make_shared<const std::map<std::string, std::string>>(
            std::map<std::string, std::string>{{"cid", std::string(1 << 20, 'y')}});
        p.reach = std::make_shared<kit::HtmlReach>();
        p.notice.show("Stahuje se a.pdf");
        p.held_back = true;
        p.clear(cx);
    });
    EXPECT_FALSE(f.p().message);
    EXPECT_EQ(f.p().html.capacity() < 1024, true);
    EXPECT_TRUE(f.p().pictures->empty());
    EXPECT_FALSE(f.p().reach);
    EXPECT_FALSE(f.p().notice);
    EXPECT_FALSE(f.p().held_back);
}

} // namespace
