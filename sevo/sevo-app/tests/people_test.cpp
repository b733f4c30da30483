// The people views: the checkable menu entry, the user menu, the person menu
// and the person's face, the person card's actions and the small chat list
// and device helpers.
#include "main_window_harness.hpp"

#include "sevo_app/net/worker.hpp"
#include "sevo_app/ui/chat/log.hpp"
#include "sevo_app/ui/rail/rail.hpp"

#include "sevo_app/ui/people/clear_after.hpp"
#include "sevo_app/ui/people/person_menu.hpp"
#include "sevo_app/ui/shared/menu_check.hpp"
#include "sevo_app/ui/shared/status_dot.hpp"
#include "sevo_app/ui/topbar/user_menu.hpp"

#include <kit/menu.hpp>

#include "test_peer/rows.hpp"
#include "test_peer/deadline.hpp"

#include <gtest/gtest.h>

namespace {

using namespace main_window_harness;
namespace sui = sevo_app::ui;

using sui::settings::ClearAfter;

// The texts painted on the row of each check mark, top to bottom.
std::vector<std::string> checked(gui::TestWindow& w) {
    // Marks and texts are gathered first and matched afterwards, so it does not matter which of
    // the two is painted first.
    std::vector<gui::Bounds> marks;
    std::vector<std::pair<gui::Bounds, std::string>> texts;
    for (auto& p : w.window().scene().primitives) {
        if (auto* svg = std::get_if<gui::SvgPrim>(&p.kind); svg && svg->path == "icons/check.svg")
            marks.push_back(svg->bounds);
        if (auto* t = std::get_if<gui::TextPrim>(&p.kind); t && t->layout)
            texts.push_back({gui::Bounds{t->origin, t->layout->size}, t->layout->text});
    }
    std::vector<std::string> out;
    for (const gui::Bounds& m : marks)
        for (const auto& [b, text] : texts) {
            // A text belongs to a mark when the mark's middle lies within the text's height and
            // the text starts less than 20 to the right of the mark. A mark from y 100 to 116 has
            // its middle at 108, so a text from 98 to 118 matches, and one from 120 on, in the
            // next row, does not.
            const float mid = m.origin.y + m.size.height / 2;
            if (b.top() <= mid && mid <= b.bottom() && b.left() > m.right() &&
                b.left() < m.right() + 20)
                out.push_back(text);
        }
    return out;
}

// Clicks where `text` is painted.
void click_text(gui::TestWindow& w, std::string_view text) {
    // The ASSERT leaves this helper alone when the text is not painted; the calling test runs on
    // with nothing clicked.
    auto layout = view_sheet::painted_text(w, text);
    ASSERT_TRUE(layout) << text;
    // The layout found does not say where it was painted, so the primitive that holds the same
    // layout object is looked up for its origin.
    for (auto& p : w.window().scene().primitives)
        if (auto* t = std::get_if<gui::TextPrim>(&p.kind); t && t->layout == layout) {
            // Just inside the left edge and at half height, which hits even a very short text.
            w.click(gui::Point{t->origin.x + 2, t->origin.y + t->layout->size.height / 2});
            return;
        }
}

// The signed-in user's window without workers, its user menu a click away.
struct MenuWindow : Offline {
    // Without with_me the window stands as it does before the user record has come.
    explicit MenuWindow(bool with_me = true) {
        t.app().set_asset_source(&sevo_app::assets::Icons::source);
        if (with_me)
            me();
        draw();
    }
    bool shows(std::string_view text) { return view_sheet::painted_text(*w, text) != nullptr; }
    // The menu opened, and with `sub` its status submenu too.
    void open(bool sub = false) {
        // The menu is reached by clicking, as a user would, and drawn before it is looked up. A
        // failed ASSERT ends this method but not the test that called it.
        ASSERT_TRUE(w->click("me"));
        draw();
        ASSERT_TRUE(w->find("user-menu"));
        if (sub)
            hover(status_entry());
    }
    // With an update ready, the status entry stands three places further down, at index 5 instead
    // of 2. An entry added above it in the menu has to be counted here too.
    std::string status_entry() { return s().pumps.ready_update ? "user-menu-item-5" : "user-menu-item-2"; }
    // Moves the pointer to the middle of the element and draws, so that whatever the hover opens
    // can be looked up right after.
    void hover(const std::string& id) {
        const gui::Bounds b = w->bounds(id);
        w->mouse_move({b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2});
        draw();
    }
    void pick(std::string_view text) {
        click_text(*w, text);
        draw();
    }
    // Draining empties the request queue, so each call gives the status requests made since the
    // last drain, in order, and drops requests of other kinds.
    std::vector<R::SetStatus> sent() {
        std::vector<R::SetStatus> out;
        for (auto& r : drain())
            if (is<R::SetStatus>(r))
                out.push_back(*r.as<R::SetStatus>());
        return out;
    }
};

// The clock is handed over as a plain function without parameters, so the time it gives has to
// live outside it. The value stays from one test to the next; a test that depends on the time sets
// it first.
std::int64_t g_now = 0;
std::int64_t fixed_now() {
    return g_now;
}

TEST(UserMenu, ShowsTheStateItWasOpenedWith) {
    // Here checks lists the marked entries from top to bottom, the status before the time after
    // which it is cleared, and submenu is the name of the user's present state.
    struct Case {
        const char* what;
        bool me;
        std::function<void(Sevo&)> set;
        std::vector<std::string> shown, hidden, checks;
        std::string submenu;
    };
    const Case cases[] = {
        {"no user record", false, [](Sevo&) {},
         {"Nastavit stavovou zprávu", "Uložené", "Ctrl+,", "Klávesové zkratky", "Ctrl+/",
          "Nahlásit problém", "Ctrl+Shift+F", "Odhlásit se", "Změnit fotku"},
         {"Aktualizace připravena", "Zapnuto"},
         {"K dispozici", "Nikdy"},
         "K dispozici"},
        {"a stored status with an end, a note, an update and out of office", true,
         [](Sevo& s) {
             // An end and a remembered choice together put the mark on "1 hodina". The third case
             // has the end without the choice, and then no clearing time is marked, as the end
             // alone does not tell which one was picked.
             s.loaded.me->settings.status_until = 99;
             s.loaded.me->settings.note = "Na obědě";
             s.loaded.me->settings.ooo = net::Ooo{};
             s.top_bar.clear_after = std::uint8_t(ClearAfter::Hour);
             s.pumps.ready_update = "2.4.1";
             s.loaded.my_status = 2;
         },
         {"Aktualizace připravena", "Restartovat a aktualizovat", "2.4.1", "Na obědě", "Zapnuto"},
         {"Nastavit stavovou zprávu"},
         {"Zaneprázdněno", "1 hodina"},
         "Zaneprázdněno"},
        {"an end stored but no choice remembered", true,
         [](Sevo& s) { s.loaded.me->settings.status_until = 99; }, {}, {}, {"Zaneprázdněno"},
         "K dispozici"},
        {"an unknown status while in a call", true,
         [](Sevo& s) {
             // The mark follows the stored status and the state's name follows my_status, so the
             // two can differ. "Busy" with a capital is no known key and marks "K dispozici",
             // while the name shown is "V hovoru".
             s.loaded.me->settings.status = "Busy";
             s.loaded.my_status = 6;
         },
         {}, {}, {"K dispozici", "Nikdy"}, "V hovoru"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MenuWindow m(c.me);
        // The state is changed before the menu is opened, since the menu is to show what held at
        // its opening.
        m.edit([&](Sevo& s, auto&) { c.set(s); });
        m.open(true);
        EXPECT_TRUE(m.shows(c.submenu));
        for (const auto& text : c.shown)
            EXPECT_TRUE(m.shows(text)) << text;
        for (const auto& text : c.hidden)
            EXPECT_FALSE(m.shows(text)) << text;
        // The whole list is compared, so one mark too many fails as well as one missing.
        EXPECT_EQ(checked(*m.w), c.checks);
        EXPECT_TRUE(m.w->find("user-menu-sub-1"));
    }
}

TEST(UserMenu, StatusChoicesAreSentWithTheEndOfTheRememberedChoice) {
    g_now = 1'780'000'000;
    // Set up before the window, so that whatever the window reckons from the clock uses g_now and
    // Prague time.
    ZoneAndClock zone("Europe/Prague", &fixed_now);
    MenuWindow m;
    m.open(true);
    m.pick("Nerušit");
    auto sent = m.sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].status, "do-not-disturb");
    EXPECT_EQ(sent[0].until, std::nullopt);
    // No server answers in this window, so the new status can only come from the click itself.
    EXPECT_EQ(m.s().loaded.my_status, sui::status::DoNotDisturb) << "shown before the answer";
    EXPECT_EQ(m.s().loaded.me->settings.status, "do-not-disturb");
    // Picking a status closes the menu, which is why each further pick below opens it again.
    EXPECT_FALSE(m.s().top_bar.user_menu_open);

    // "30 minut" sends the stored status again, with its end.
    m.open(true);
    m.pick("30 minut");
    sent = m.sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].status, "do-not-disturb");
    // Thirty minutes are 1800 seconds, so the end is 1'780'001'800.
    EXPECT_EQ(sent[0].until, g_now + 1800);
    EXPECT_EQ(m.s().loaded.me->settings.status_until, g_now + 1800);

    // A later status reckons the end afresh.
    g_now += 600;
    // Ten minutes on, the remembered "30 minut" counts from the new time: the end becomes
    // 1'780'002'400, not the earlier 1'780'001'800.
    m.open(true);
    EXPECT_EQ(checked(*m.w), (std::vector<std::string>{"Nerušit", "30 minut"}));
    m.pick("Zobrazovat jako nepřítomný");
    sent = m.sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].status, "away");
    EXPECT_EQ(sent[0].until, g_now + 1800);

    // "Nikdy" forgets the choice; so does every status after it.
    m.open(true);
    m.pick("Nikdy");
    m.open(true);
    m.pick("K dispozici");
    // Both picks are drained together: the first request is the stored "away" sent again without
    // an end, the second is the newly picked "available", also without one.
    sent = m.sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].status, "away");
    EXPECT_EQ(sent[1].status, "available");
    EXPECT_EQ(sent[0].until, std::nullopt);
    EXPECT_EQ(sent[1].until, std::nullopt);
    EXPECT_FALSE(m.s().top_bar.clear_after);
}

TEST(UserMenu, EntriesOpenTheirPlaces) {
    // The check gets the state after the pick and the requests it caused, since some entries open
    // an overlay while "Uložené" changes the pane and asks the server for its content.
    struct Case {
        const char* entry;
        std::function<void(const Sevo&, const std::vector<net::Request>&)> check;
    };
    const Case cases[] = {
        {"Na obědě",
         [](const Sevo& s, const auto&) {
             ASSERT_TRUE(s.nav.overlay);
             EXPECT_EQ(s.nav.overlay->kind, sui::OverlayKind::StatusNote);
             // The check receives the state as const, but the field's text is read through the
             // app, which needs the cast.
             EXPECT_EQ(s.field_text(sui::FieldId::StatusNote, const_cast<Sevo&>(s).app()),
                       "Na obědě");
         }},
        {"Uložené",
         [](const Sevo& s, const auto& asked) {
             EXPECT_EQ(s.nav.pane, (sui::Pane{sui::PaneKind::Saved, 0}));
             EXPECT_TRUE(std::any_of(asked.begin(), asked.end(), is<R::LoadSaved>));
         }},
        {"Nastavení",
         [](const Sevo& s, const auto&) {
             ASSERT_TRUE(s.nav.overlay);
             EXPECT_EQ(s.nav.overlay->kind, sui::OverlayKind::Settings);
             // "Nastavení" and "Mimo kancelář" open the same overlay and differ in the section: 0
             // here, 7 for out of office.
             EXPECT_EQ(s.nav.overlay->settings_section(), 0);
         }},
        {"Klávesové zkratky",
         [](const Sevo& s, const auto&) {
             ASSERT_TRUE(s.nav.overlay);
             EXPECT_EQ(s.nav.overlay->kind, sui::OverlayKind::Keys);
         }},
        {"Nahlásit problém",
         [](const Sevo& s, const auto&) {
             ASSERT_TRUE(s.nav.overlay);
             EXPECT_EQ(s.nav.overlay->kind, sui::OverlayKind::Report);
         }},
        {"Mimo kancelář",
         [](const Sevo& s, const auto&) {
             ASSERT_TRUE(s.nav.overlay);
             EXPECT_EQ(s.nav.overlay->kind, sui::OverlayKind::Settings);
             EXPECT_EQ(s.nav.overlay->settings_section(), 7);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        MenuWindow m;
        // With a note stored, its text stands in the menu in place of "Nastavit stavovou zprávu",
        // so the first case can be picked by it.
        m.edit([](Sevo& s, auto&) { s.loaded.me->settings.note = "Na obědě"; });
        // "Mimo kancelář" lies in the status submenu, so that case alone needs the submenu open.
        m.open(std::string_view(c.entry) == "Mimo kancelář");
        m.pick(c.entry);
        // The report's form opens a moment after its entry is chosen.
        m.t.advance_clock(std::chrono::milliseconds(200));
        EXPECT_FALSE(m.s().top_bar.user_menu_open);
        c.check(m.s(), m.drain());
    }
}

// The update shown may be gone from the updater's folder by the time the
// entry is chosen (the test's data folder stages none): the app goes on.
TEST(UserMenu, RestartWithoutAStagedUpdateLeavesTheAppRunning) {
    MenuWindow m;
    // This sets just the version the menu goes by, which is enough to make the restart entry
    // appear.
    m.edit([](Sevo& s, auto&) { s.pumps.ready_update = "2.4.1"; });
    m.open();
    // Taken before the pick, so that the comparison below notices a window closed or opened by it.
    const auto windows = m.t.app().windows();
    m.pick("Restartovat a aktualizovat");
    // Whatever the pick has set going must have run to its end before the checks, or a quit still
    // to come would be missed.
    m.t.run_until_parked();
    EXPECT_FALSE(m.t.app().quitting());
    EXPECT_FALSE(m.t.platform().quit_requested);
    EXPECT_EQ(m.t.app().windows(), windows);
    m.draw();
    EXPECT_TRUE(m.w->find("me")) << "the main window still draws";
}

TEST(UserMenu, SigningOutEndsTheSessionAndForgetsTheTicket) {
    SignedIn h(kDomainsJson);
    // Copied while the user is signed in, because the stored ticket is looked up by this address
    // again after the sign-out.
    const std::string server = h.server.base_url();
    ASSERT_TRUE(h.s().session.token);
    // The test stores the ticket itself and checks that it can be loaded; otherwise finding none
    // after the sign-out would prove nothing.
    soubory::sign_in::save("sevo", server, {*h.s().session.token, "Jana Nováková"});
    ASSERT_TRUE(core_clients::native::load("sevo", server));
    // The window is followed by its id, as the window itself is expected to go away and must not
    // be touched through h.main afterwards.
    const gui::WindowId main = h.main->window().id();
    h.main->window().set_inspecting(true);
    h.main->draw();
    ASSERT_TRUE(h.main->click("me"));
    h.main->draw();
    click_text(*h.main, "Odhlásit se");
    ASSERT_TRUE(h.t.run_until([&] { return h.t.app().window(main) == nullptr; }, test_peer::time_left()));
    EXPECT_FALSE(core_clients::native::load("sevo", server)) << "the ticket is forgotten";
    // The sign-out request may reach the server later than the window closes, so it is waited for
    // on its own.
    EXPECT_TRUE(h.t.run_until([&] { return !h.server.requests_to("/auth/out").empty(); }, test_peer::time_left()))
        << "the session is ended";
    EXPECT_EQ(h.t.app().windows().size(), 1u) << "the sign-in window";
    test_peer::take_warnings();
}

TEST(UserMenu, TheTestServerKeepsTheStatusItIsSentAndRefusesOthers) {
    test_team::TeamServer server;
    net::Api api{server.issue_ticket()};
    // Only the kind of the outcome is returned, because the checks below ask no more than whether
    // the server refused.
    auto run = [&](net::Request r) {
        return net::run_request(api, server.base_url(), "jana", std::move(r)).kind;
    };
    EXPECT_NE(run(R::SetStatus{"do-not-disturb", std::nullopt}), net::Outcome::Kind::Failure);
    EXPECT_NE(run(R::SetStatus{"away", 1780000000}), net::Outcome::Kind::Failure);
    EXPECT_NE(run(R::SetStatusNote{"Na obědě", std::nullopt}), net::Outcome::Kind::Failure);
    // The app reads the unknown "Busy" as available, but the server does not take it as a status
    // to store.
    EXPECT_EQ(run(R::SetStatus{"Busy", std::nullopt}), net::Outcome::Kind::Failure);
    test_peer::take_warnings();
}

// A role choice as a member row offers it.
struct Role {
    std::string key;
    std::int64_t member = 0;
};

TEST(MenuCheckItem, MarksTheCheckedEntryAndHandsThePickedValueOverAfterTheClick) {
    MainSheet m;
    std::vector<std::string> picked;
    // Each pick leaves one string made of the value's key, its member and the signed-in name,
    // which shows at once that the right value and the live main state both arrived.
    const sui::CheckHandler<Role> handler = [&](Sevo& s, const Role& r, gui::Window&,
                                                gui::Context<Sevo>&) {
        picked.push_back(r.key + " " + std::to_string(r.member) + " " + s.session.who);
    };
    const gui::WeakEntity<Sevo> weak = m.main.downgrade();
    auto w = m.f.open([&](gui::Window&, gui::App&) {
        return gui::AnyElement(
            kit::DropdownMenu("role")
                .trigger(kit::Button("role-button").label("Role"))
                .menu([&](kit::PopupMenu& menu, gui::Window&, gui::App&) {
                    menu.items.push_back(
                        sui::menu_check_item<Role>("Člen", false, weak, handler, {"member", 7}));
                    menu.items.push_back(
                        sui::menu_check_item<Role>("Vlastník", true, weak, handler, {"owner", 7}));
                }));
    });
    // Counts the marks in the whole scene, so a mark on the unchecked entry would show as 2.
    auto check_marks = [&] {
        int n = 0;
        for (auto& p : w.window().scene().primitives)
            if (auto* svg = std::get_if<gui::SvgPrim>(&p.kind))
                n += svg->path == "icons/check.svg";
        return n;
    };
    ASSERT_TRUE(w.click("role-button"));
    EXPECT_EQ(check_marks(), 1);
    const gui::Bounds owner = w.bounds("role-menu-item-1");
    // Takes the place of the first mark painted. The empty bounds at the end are for a scene
    // without any, which the count of 1 above has already spoken against.
    const auto mark = [&] {
        for (auto& p : w.window().scene().primitives)
            if (auto* svg = std::get_if<gui::SvgPrim>(&p.kind))
                if (svg->path == "icons/check.svg")
                    return svg->bounds;
        return gui::Bounds{};
    }();
    // The count alone does not tell which entry is marked; the mark's corner has to lie within the
    // second one.
    EXPECT_TRUE(owner.contains(mark.origin)) << "the owner's entry carries the mark";

    ASSERT_TRUE(w.click("role-menu-item-0"));
    // The value is handed over after the click has been dealt with, so the pending work has to run
    // before the list is read.
    m.f.t.run_until_parked();
    EXPECT_EQ(picked, std::vector<std::string>{"member 7 Jana Nováková"});

    // Picked once the main state is gone: nothing happens.
    auto orphan = sui::menu_check_item<Role>("Vlastník", true, {}, handler, {"owner", 7});
    // The handler is called directly, with an empty weak handle in place of the main state. The
    // list must stay at the one pick made before.
    orphan.handler(w.window(), m.f.t.app());
    m.f.t.run_until_parked();
    EXPECT_EQ(picked.size(), 1u);
}

TEST(StatusKind, KeysAreExactAndEveryKindNamesItself) {
    struct Case {
        const char* text;
        sui::StatusKind kind;
    };
    const Case cases[] = {
        {"available", sui::status::Available}, {"away", sui::status::Away},
        {"busy", sui::status::Busy},           {"do-not-disturb", sui::status::DoNotDisturb},
        {"be-right-back", sui::status::BeRightBack}, {"offline", sui::status::Offline},
        {"in-call", sui::status::InCall},      {"", sui::status::Available},
        {"Busy", sui::status::Available},      {"busy ", sui::status::Available},
        {"do_not_disturb", sui::status::Available},
    };
    // Keys are compared letter by letter: a capital, a trailing space or underscores for hyphens
    // make a text unknown, and an unknown or empty text counts as available.
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(sui::status_kind(c.text), c.kind) << c.text;
    }
    // The kinds run from 0 to 6, and each must come back from its own key. A new kind needs this
    // bound raised to be covered.
    for (sui::StatusKind k = 0; k < 7; ++k)
        EXPECT_EQ(sui::status_kind(sui::status_key(k)), k) << "the key reads back";
    // A status has two wordings: the name says what state somebody is in, the choice is what the
    // menu offers for setting it.
    EXPECT_EQ(sui::status_name(sui::status::Away), "Nepřítomno");
    EXPECT_EQ(sui::status_choice(sui::status::Away), "Zobrazovat jako nepřítomný");
    EXPECT_EQ(sui::status_choice(sui::status::Offline), "Zobrazovat jako offline");
    EXPECT_EQ(sui::status_name(sui::status::InCall), "V hovoru");
    EXPECT_EQ(sui::status_name(200), "K dispozici") << "past the end reads as available";
}

net::Person person(std::int64_t id, std::string name, std::string status = "available",
                   std::string email = {}, bool bot = false) {
    net::Person p;
    p.id = id;
    p.name = std::move(name);
    p.status = std::move(status);
    // Built from p.status because the parameter has already been moved from. "away" gives "label
    // away", a text that can be told apart from any real wording in the presence test.
    p.label = "label " + p.status;
    p.email = std::move(email);
    p.is_bot = bot;
    return p;
}

// The main state beside a sheet that shows one face: the signed-in Jana (4)
// in domains 1 and 2; Petr (5, with an address) and a bot (6) in domain 2's
// list, Eva (7, no address) in domain 1's.
struct Faces : MainSheet {
    Faces() {
        // The lists are keyed by domain id, and the second domain has to be in the user record
        // too, since the tests expect a person's domain to be found by way of the user's domains.
        edit([](Sevo& s) {
            s.loaded.me = sample_me();
            net::Domain second;
            second.id = 2;
            s.loaded.me->domains.push_back(second);
            s.loaded.people[2] = {person(5, "Petr", "away", "petr@firma.example"),
                                  person(6, "Robot", "available", {}, true)};
            s.loaded.people[1] = {person(7, "Eva", "offline")};
        });
    }
    // Labels of the person menu, "-" for the separator, "(off)" after a
    // disabled entry.
    std::vector<std::string> menu_of(std::int64_t id, gui::Window& w) {
        // The menu is filled directly, without being opened on the screen, so its entries can be
        // compared as plain strings such as "Chat (off)".
        kit::PopupMenu menu;
        sui::person_menu({"?", id, main.downgrade()}, menu, w, f.t.app());
        std::vector<std::string> out;
        for (const auto& item : menu.items)
            out.push_back(item.kind == kit::MenuItem::Kind::Separator
                              ? "-"
                              : item.label + (item.selectable() ? "" : " (off)"));
        return out;
    }
    // Takes requests until the queue is empty, so each call returns what was asked since the one
    // before.
    std::vector<net::Request> asked() {
        std::vector<net::Request> out;
        while (auto r = s().session.requests->try_recv())
            out.push_back(std::move(*r));
        return out;
    }
};

TEST(PersonMenu, OffersWhatThePersonCanBeReachedBy) {
    Faces f;
    // Nothing is looked at in this window; it is there because filling the menu takes one.
    auto w = f.f.open([](gui::Window&, gui::App&) { return gui::AnyElement(gui::div()); });
    const std::vector<std::string> all = {"Chat", "Videohovor", "Hovor", "-", "Kopírovat adresu",
                                          "Zobrazit profil"};
    // The user and a bot can be neither written to nor called, and their address cannot be copied,
    // but the profile stays open to view.
    const std::vector<std::string> unreachable = {
        "Chat (off)", "Videohovor (off)", "Hovor (off)", "-", "Kopírovat adresu (off)",
        "Zobrazit profil"};
    struct Case {
        const char* who;
        std::int64_t id;
        std::vector<std::string> menu;
        std::int64_t domain;
    };
    // Being in a list gives the domain: Petr and the bot get 2. The user and person 99 are in none
    // and fall back to the first domain, 1. Person 99 can still be contacted, and lacks just the
    // address to copy.
    const Case cases[] = {
        {"a colleague with an address, in the second list", 5, all, 2},
        {"the signed-in user", 4, unreachable, 1},
        {"a bot", 6, unreachable, 2},
        {"somebody in no list, without an address",
         99,
         {"Chat", "Videohovor", "Hovor", "-", "Kopírovat adresu (off)", "Zobrazit profil"},
         1},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(f.menu_of(c.id, w.window()), c.menu) << c.who;
        EXPECT_EQ(sui::contact_of(f.s(), c.id).domain, c.domain) << c.who;
    }
    // Nobody in a list: the chosen domain when it is the user's, else the first.
    f.edit([](Sevo& s) { s.nav.selected_domain = 2; });
    EXPECT_EQ(sui::contact_of(f.s(), 99).domain, 2);
    // The user has domains 1 and 2, so a chosen 3 is passed over for the first one.
    f.edit([](Sevo& s) { s.nav.selected_domain = 3; });
    EXPECT_EQ(sui::contact_of(f.s(), 99).domain, 1);
    // Before the user record nobody is the user but the id 0.
    f.edit([](Sevo& s) { s.loaded.me.reset(); });
    // With no record the user's own id is unknown and stands at 0, so Jana's id 4 counts as
    // somebody else. Petr is still in the list of domain 2, yet gets domain 0, as there are no
    // user's domains to look through.
    EXPECT_FALSE(sui::contact_of(f.s(), 0).can_contact);
    EXPECT_TRUE(sui::contact_of(f.s(), 4).can_contact);
    EXPECT_EQ(sui::contact_of(f.s(), 5).domain, 0);
}

TEST(PersonMenu, PresenceFollowsTheOnlineSetAndTheRecord) {
    Faces f;
    f.edit([](Sevo& s) {
        // Person 8 is left out on purpose: the record says busy, but the online set does not have
        // him.
        s.loaded.presence = {5, 7, 99};
        s.loaded.people[2].push_back(person(8, "Jan", "busy"));
    });
    struct Case {
        std::int64_t id;
        bool online;
        const char* label;
    };
    // Being online takes both the set and a record that does not say offline, while the label
    // comes from the record. So 99 is online yet labelled "Offline" for want of a record, and 8 is
    // labelled "Offline" although his record says busy.
    const Case cases[] = {
        {5, true, "label away"},  // away is still online
        {7, false, "Offline"},    // the record says offline
        {99, true, "Offline"},    // online, in no list
        {8, false, "Offline"},    // in a list, not online
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(f.s().is_online(c.id), c.online) << c.id;
        EXPECT_EQ(f.s().presence_label(c.id), c.label) << c.id;
    }
}

TEST(PersonFace, OpensTheCardAndOffersThePersonMenu) {
    Faces f;
    const gui::WeakEntity<Sevo> weak = f.main.downgrade();
    // The same person is drawn twice, with 1 and 2 as the numbers that keep the element ids apart.
    // Without them the two faces could not be clicked or given menus separately.
    auto w = f.f.open([&](gui::Window&, gui::App& app) {
        const Sevo& s = f.main.read(app);
        return gui::AnyElement(gui::div()
                                   .flex_row()
                                   .child(sui::manage::member_chip(s, {5, "Petr"}, 1, weak, 32))
                                   .child(sui::manage::member_chip(s, {5, "Petr"}, 2, weak, 20)));
    });
    ASSERT_TRUE(w.find("face-1") && w.find("face-2")) << "one person, two faces";
    EXPECT_FLOAT_EQ(w.bounds("face-1").size.width, 32);
    ASSERT_TRUE(w.click("face-1"));
    f.f.t.run_until_parked();
    ASSERT_TRUE(f.s().nav.overlay);
    EXPECT_EQ(f.s().nav.overlay->kind, sui::OverlayKind::Person);
    EXPECT_EQ(std::get<sui::PersonSubject>(f.s().nav.overlay->of).person, 5);
    // The second face stands for the person whose card is already open, so the click closes the
    // card instead of opening it anew.
    ASSERT_TRUE(w.click("face-2"));
    f.f.t.run_until_parked();
    EXPECT_FALSE(f.s().nav.overlay) << "the card of the same person closes";
    (void)f.asked();

    // The item is the entry's place in the person menu: 0 is the chat, 1 the video call and 2 the
    // call. The separator takes place 3, so copying the address is 4 and the profile 5.
    struct Case {
        std::size_t item;
        std::function<void(const std::vector<net::Request>&)> check;
    };
    const Case cases[] = {
        {0, [](const auto& asked) {
             ASSERT_EQ(asked.size(), 1u);
             ASSERT_TRUE(is<R::OpenDirect>(asked[0]));
             EXPECT_EQ(asked[0].template as<R::OpenDirect>()->with, 5);
             // Petr is in the list of domain 2, so the chat is opened there and not in the first
             // domain.
             EXPECT_EQ(asked[0].template as<R::OpenDirect>()->domain, 2);
         }},
        {1, [](const auto& asked) {
             ASSERT_EQ(asked.size(), 1u);
             ASSERT_TRUE(is<R::CallPerson>(asked[0]));
             EXPECT_EQ(asked[0].template as<R::CallPerson>()->kind, "video");
         }},
        {2, [](const auto& asked) {
             ASSERT_EQ(asked.size(), 1u);
             ASSERT_TRUE(is<R::CallPerson>(asked[0]));
             EXPECT_EQ(asked[0].template as<R::CallPerson>()->kind, "audio");
             EXPECT_EQ(asked[0].template as<R::CallPerson>()->with, 5);
         }},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        ASSERT_TRUE(w.click("face-1", gui::MouseButton::Right));
        // The menu's id carries the face's number, which ties it to the face that was clicked.
        ASSERT_TRUE(w.find("context-menu-face-menu-1"));
        ASSERT_TRUE(w.click("context-menu-face-menu-1-item-" + std::to_string(c.item)));
        f.f.t.run_until_parked();
        SCOPED_TRACE(c.item);
        // Reading the requests also empties the queue, so each case sees its own request and must
        // find exactly one.
        c.check(f.asked());
    }
    ASSERT_TRUE(w.click("face-1", gui::MouseButton::Right));
    ASSERT_TRUE(w.click("context-menu-face-menu-1-item-4"));
    f.f.t.run_until_parked();
    // The address is copied within the app, and the notice tells the user so, as nothing else on
    // the screen would show it.
    EXPECT_EQ(f.f.t.app().read_from_clipboard()->text, "petr@firma.example");
    EXPECT_EQ(f.s().loaded.notice, "Adresa je ve schránce.");
    ASSERT_TRUE(w.click("face-1", gui::MouseButton::Right));
    ASSERT_TRUE(w.click("context-menu-face-menu-1-item-5"));
    f.f.t.run_until_parked();
    ASSERT_TRUE(f.s().nav.overlay);
    EXPECT_EQ(f.s().nav.overlay->kind, sui::OverlayKind::Person);
    EXPECT_EQ(std::get<sui::PersonSubject>(f.s().nav.overlay->of).name, "Petr");
}

TEST(ChatListHelpers, FilterChipsToggleTheirFilter) {
    using sui::ChatFilter;
    struct Case {
        ChatFilter before;
        const char* chip;
        ChatFilter after;
    };
    // There is one filter at a time: a chip turns its own filter on, replaces another one, and
    // turns its own off when clicked again.
    const Case cases[] = {
        {ChatFilter::None, "chat-unread", ChatFilter::Unread},
        {ChatFilter::Unread, "chat-unread", ChatFilter::None},
        {ChatFilter::Unread, "chat-muted", ChatFilter::Muted},
        {ChatFilter::Muted, "chat-muted", ChatFilter::None},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        // Each case has its own state and window, so the filter left by one click does not reach
        // the next case.
        MainSheet m;
        m.edit([&](Sevo& s) { s.nav.chat_filter = c.before; });
        const auto weak = m.main.downgrade();
        auto w = m.f.open([&](gui::Window&, gui::App& app) {
            // The filter is read whenever the view is built, so both chips are handed the value of
            // that moment.
            const ChatFilter now = m.main.read(app).nav.chat_filter;
            return gui::AnyElement(
                gui::div()
                    .flex_row()
                    .child(sui::rail::filter_chip(now, weak, "chat-unread", "Nepřečtené",
                                                  ChatFilter::Unread, app))
                    .child(sui::rail::filter_chip(now, weak, "chat-muted", "Ztlumené",
                                                  ChatFilter::Muted, app)));
        });
        ASSERT_TRUE(w.click(c.chip));
        EXPECT_EQ(m.s().nav.chat_filter, c.after) << c.chip << " from " << int(c.before);
    }
}

TEST(ChatListHelpers, TeamSpacesPutTheGeneralChannelFirstAndKeepTheRest) {
    auto space = [](std::int64_t id, std::optional<std::int64_t> team, bool general) {
        net::Space s;
        s.id = id;
        s.team = team;
        s.general = general;
        return s;
    };
    // Team 30 has the spaces 1, 3, 5 and 6 with 5 as its general channel, team 31 has the single
    // space 2, and space 4 belongs to no team, so it must appear in neither result.
    const std::vector<net::Space> all = {space(1, 30, false), space(2, 31, true),
                                         space(3, 30, false), space(4, std::nullopt, false),
                                         space(5, 30, true),  space(6, 30, false)};
    // These point into the vector above, which therefore must neither change nor go away while the
    // list is in use.
    std::vector<const net::Space*> list;
    for (const auto& s : all)
        list.push_back(&s);
    auto ids = [](const std::vector<const net::Space*>& spaces) {
        std::vector<std::int64_t> out;
        for (const auto* s : spaces)
            out.push_back(s->id);
        return out;
    };
    // The general channel 5 moves to the front and the others keep their order 1, 3, 6; sorting by
    // id would not give this.
    EXPECT_EQ(ids(sui::rail::team_spaces(list, 30)), (std::vector<std::int64_t>{5, 1, 3, 6}));
    EXPECT_EQ(ids(sui::rail::team_spaces(list, 31)), (std::vector<std::int64_t>{2}));
    // Index 4 holds space 5. Only the pointer is removed, the space itself stays.
    list.erase(list.begin() + 4); // no general channel left in team 30
    EXPECT_EQ(ids(sui::rail::team_spaces(list, 30)), (std::vector<std::int64_t>{1, 3, 6}));
}

TEST(ChatListHelpers, MessageTimesNameTheDayOnlyOnTheFirstMessage) {
    const std::int64_t today_9_05 = 1774253100; // 2026-03-23 09:05 in Prague
    // The present is 10:05 of the same day, so the first time is today's and the other two are
    // yesterday's.
    g_now = today_9_05 + 3600;
    ZoneAndClock zone("Europe/Prague", &fixed_now);
    MainSheet m;
    struct Case {
        std::size_t index;
        std::int64_t at;
        const char* text;
    };
    // A day back and five hours on from 9:05 is yesterday at 14:05. The first message says "včera"
    // before it, while the message at index 3 shows the bare time for the very same moment.
    const Case cases[] = {
        {0, today_9_05, "9:05"},
        {0, today_9_05 - 86400 + 5 * 3600, "včera 14:05"},
        {3, today_9_05 - 86400 + 5 * 3600, "14:05"},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        net::Msg msg;
        msg.at = c.at;
        auto w = m.f.open([&](gui::Window&, gui::App& app) {
            return gui::AnyElement(gui::div().id("label").child(
                sui::chat::message_time(c.index, m.main.read(app), msg, true)));
        });
        EXPECT_TRUE(view_sheet::painted_text(w, c.text)) << c.text;
    }
}

TEST(ClearAfter, EndsAtTheLocalMidnightsAcrossOffsetChanges) {
    // Local times in Prague (CET, CEST from 29 March 2026 02:00).
    struct Case {
        // An empty until means that the status has no end.
        const char* what;
        std::int64_t now;
        ClearAfter choice;
        std::optional<std::int64_t> until;
    };
    const std::int64_t mon_23_mar = 1774220400; // 2026-03-23 00:00 CET
    // The clocks go forward on the Sunday of this week, so it lasts 7 * 86400 - 3600 = 601200
    // seconds, and adding seven full days would end it at 1:00 on Monday. For the same reason 22
    // hours after that Sunday's midnight is already 23:00. At 23:59:59 today ends one second
    // later.
    const Case cases[] = {
        {"half an hour", mon_23_mar + 100, ClearAfter::HalfHour, mon_23_mar + 1900},
        {"two hours", mon_23_mar, ClearAfter::TwoHours, mon_23_mar + 7200},
        {"today at 23:30", mon_23_mar + 23 * 3600 + 1800, ClearAfter::Today, mon_23_mar + 86400},
        {"today at 23:59:59", mon_23_mar + 86399, ClearAfter::Today, mon_23_mar + 86400},
        {"the week from its Monday midnight, over the change", mon_23_mar, ClearAfter::ThisWeek,
         mon_23_mar + 7 * 86400 - 3600},
        {"the week on its Sunday at 23:00", mon_23_mar + 6 * 86400 + 22 * 3600,
         ClearAfter::ThisWeek, mon_23_mar + 7 * 86400 - 3600},
        {"never", mon_23_mar, ClearAfter::Never, std::nullopt},
        {"past the choices", mon_23_mar, ClearAfter(9), std::nullopt},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        // The time is set before the state is made, and zone and state are new for each case, so
        // no case sees the clock of another.
        g_now = c.now;
        ZoneAndClock zone("Europe/Prague", &fixed_now);
        Offline o;
        // The choice is passed as a number, so a value beyond the known choices, such as 9, can
        // come in. It must give no end, the same as "never".
        EXPECT_EQ(o.s().status_until(std::uint64_t(c.choice)), c.until) << c.what;
    }
}

} // namespace
