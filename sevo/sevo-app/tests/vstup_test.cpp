// The sign-in window against the loopback team server: the real view in the
// headless harness, driven by keys, typing and clicks, its workers' results
// awaited, the clock moved by hand.
#include "sevo_app/actions.hpp"
#include "sevo_app/keymap.hpp"
#include "sevo_app/macos.hpp"
#include "sevo_app/vstup/handwriting.hpp"
#include "sevo_app/vstup/vstup.hpp"

#include "core_clients/native.hpp"
#include "core_kit/kit_theme.hpp"
#include "core_kit/theme.hpp"
#include "soubory/sign_in.hpp"
#include "test_peer/deadline.hpp"
#include "test_peer/support.hpp"
#include "test_peer/warnings.hpp"
#include "test_team/team_server.hpp"

#include <kit/dialog.hpp>
#include <kit/kit.hpp>
#include <kit/theme.hpp>
#include <gui/headless.hpp>

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

namespace vs = sevo_app::vstup;
using namespace std::chrono_literals;

struct SignInWindow {
    test_team::TeamServer server;
    gui::TestApp t;
    std::optional<gui::TestWindow> w;
    gui::WindowId id = 0;

    explicit SignInWindow(test_team::Options options = {}) : server(std::move(options)) {
        kit::init(t.app());
        sevo_app::register_actions(t.app());
        sevo_app::keymap::bind(t.app());
        test_peer::take_warnings();
    }
    // Opens the window and lets the greeting finish writing, so the form is
    // in place.
    void open(std::optional<std::string> address, std::optional<std::string> join = {},
              vs::SignedIn signed_in = {}) {
        auto opened =
            vs::open_window(t.app(), std::move(address), std::move(join), {}, std::move(signed_in));
        ASSERT_TRUE(opened.ok());
        id = *opened;
        w.emplace(t, id);
        w->window().set_inspecting(true);
        w->window().set_active(true);
        t.advance_clock(std::chrono::duration_cast<gui::Duration>(
            std::chrono::duration<float>(vs::WRITING->end + 0.5f)));
    }
    gui::Entity<vs::Vstup> entity() {
        return *std::static_pointer_cast<gui::Entity<vs::Vstup>>(w->window().root_holder());
    }
    const vs::Vstup& view() { return entity().read(t.app()); }
    template <class S> bool at() { return std::holds_alternative<S>(view().step); }
    template <class S> bool wait_for() {
        return t.run_until([&] { return open_now() && at<S>(); }, test_peer::time_left());
    }
    bool open_now() { return t.app().window(id) != nullptr; }
    std::string error() { return view().error.value_or(""); }
    std::string field_text(const vs::Vstup::Field vs::Vstup::*field) {
        return (view().*field).read(t.app()).text;
    }
    // The titles of the windows other than the sign-in window.
    std::vector<std::string> others() {
        std::vector<std::string> out;
        for (auto other : t.app().windows())
            if (other != id)
                out.push_back(t.app().window(other)->title());
        return out;
    }
    // Types an address, confirms it and waits for the choice.
    void choose() {
        open(std::nullopt);
        w->type_text(server.base_url());
        w->keystrokes("enter");
        ASSERT_TRUE(wait_for<vs::Step::Choose>()) << error();
    }
    // The user name, Tab, the password, Enter, as a person would.
    void password(const std::string& name, const std::string& pass) {
        ASSERT_TRUE(w->click("SignIn"));
        w->type_text(name);
        w->keystrokes("tab");
        w->type_text(pass);
        w->keystrokes("enter");
    }
    bool quiet(std::string_view button) { return quiet_in(*w, button); }
    bool quiet_in(gui::TestWindow& in, std::string_view button) {
        in.draw();
        auto e = in.find(button);
        return e && e->style.background &&
               e->style.background->color !=
                   kit::col(kit::colors(t.app()).primary_button.background) &&
               e->style.text.weight == 600.0f && e->style.cursor != gui::CursorStyle::PointingHand;
    }
};

// A browser for the provider sign-in: it follows the address to the
// server's provider, which sends it back with a code; or it does nothing.
struct Browser {
    test_peer::TempDir dir{"sevo-vstup"};
    test_peer::EnvGuard env;
    enum Kind { Follows, Idle, Fails };
    explicit Browser(Kind kind) {
        auto script = dir.path() / "browser";
        std::ofstream(script) << (kind == Follows
                                      ? "#!/usr/bin/python3\n"
                                        "import sys, urllib.request\n"
                                        "urllib.request.urlopen(sys.argv[1], timeout=5).read()\n"
                                  : kind == Idle ? "#!/bin/sh\nexit 0\n"
                                                 : "#!/bin/sh\necho 'no browser' >&2\nexit 3\n");
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        env.set("CORE_BROWSER", script.string());
    }
};

TEST(SignInWindow, OpensAtTheAddressWithoutAServer) {
    for (std::optional<std::string> start :
         {std::optional<std::string>(), std::optional<std::string>(""),
          std::optional<std::string>("  ")}) {
        SignInWindow s;
        s.open(start);
        EXPECT_TRUE(s.at<vs::Step::Server>());
        EXPECT_TRUE(s.quiet("vstup-pokracovat"));
        EXPECT_FALSE(s.w->find("vstup-znovu"));
        // The address field has the keys.
        s.w->type_text("  ");
        EXPECT_EQ(s.field_text(&vs::Vstup::server_field), "  ");
        EXPECT_TRUE(s.quiet("vstup-pokracovat")) << "spaces are no address";
        s.w->keystrokes("enter");
        EXPECT_EQ(s.error(), "Tohle není adresa serveru.");
        EXPECT_TRUE(s.at<vs::Step::Server>());
        EXPECT_TRUE(s.server.requests().empty());
    }
}

TEST(SignInWindow, PasswordAndCodeOpenTheMainWindowAndKeepTheTicket) {
    SignInWindow s;
    s.choose();
    EXPECT_EQ(s.view().server, s.server.base_url());
    EXPECT_TRUE(s.w->find("vstup-poskytovatel-0"));
    EXPECT_TRUE(s.w->find("vstup-oddelovac"));
    EXPECT_TRUE(s.quiet("vstup-heslo"));
    // The keys are with the view, not a field: letters go nowhere and Enter
    // does nothing yet.
    EXPECT_TRUE(s.view().focus.is_focused(s.w->window()));
    s.w->type_text("x");
    EXPECT_EQ(s.field_text(&vs::Vstup::user_field), "");
    s.w->keystrokes("enter");
    EXPECT_TRUE(s.at<vs::Step::Choose>());
    EXPECT_EQ(s.server.requests().size(), 1u);

    // A wrong password: the sentence, the password emptied, the name kept.
    s.password("jana", "spatne");
    ASSERT_TRUE(s.t.run_until([&] { return !s.error().empty(); }, test_peer::time_left()));
    EXPECT_TRUE(s.at<vs::Step::Choose>());
    EXPECT_EQ(s.error(), "Jméno nebo heslo nesedí.");
    EXPECT_EQ(s.field_text(&vs::Vstup::password_field), "");
    EXPECT_EQ(s.field_text(&vs::Vstup::user_field), "jana");

    // The keys stay in the password field; the sentence stays until the next
    // attempt starts.
    s.w->type_text("heslo");
    s.w->draw();
    EXPECT_EQ(s.error(), "Jméno nebo heslo nesedí.");
    EXPECT_FALSE(s.quiet("vstup-heslo"));
    ASSERT_TRUE(s.w->click("vstup-heslo"));
    EXPECT_EQ(s.error(), "");
    ASSERT_TRUE(s.wait_for<vs::Step::Code>()) << s.error();

    EXPECT_TRUE(s.quiet("vstup-overit"));
    ASSERT_TRUE(s.w->click("SignIn"));
    s.w->type_text("000000");
    s.w->keystrokes("enter");
    ASSERT_TRUE(s.t.run_until([&] { return !s.error().empty(); }, test_peer::time_left()));
    EXPECT_EQ(s.error(), "Kód nesedí, zkuste ho znovu.");
    EXPECT_EQ(s.field_text(&vs::Vstup::code_field), "");

    s.w->type_text(" 123456 ");
    s.w->keystrokes("enter");
    ASSERT_TRUE(s.t.run_until([&] { return !s.open_now(); }, test_peer::time_left()));
    EXPECT_EQ(s.others(), std::vector<std::string>{"Jana Nováková | sevo"});

    auto tickets = s.server.tickets();
    ASSERT_EQ(tickets.size(), 1u);
    // The ticket is kept in the background; the main window did not wait.
    ASSERT_TRUE(soubory::sign_in::settle_keeping());
    auto kept = core_clients::native::load("sevo", s.server.base_url());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->first, tickets[0]);
    EXPECT_EQ(kept->second, "Jana Nováková");
    EXPECT_EQ(soubory::sign_in::remembered_server(), s.server.base_url());
    // No secret reaches the journal or a title.
    for (const auto& warning : test_peer::take_warnings()) {
        std::string all = warning.message;
        for (const auto& f : warning.fields)
            all += " " + f.second;
        for (const std::string secret : {"spatne", "heslo", "123456", tickets[0].c_str()})
            EXPECT_EQ(all.find(secret), std::string::npos) << all;
    }
    soubory::sign_in::forget("sevo", s.server.base_url());
}

// A server whose options wait for the test, then fail.
struct HeldOptions {
    test_peer::Server http;
    std::atomic<bool> go{false};
    HeldOptions() {
        http.on("GET", "/core/login/native", [this](const test_peer::Request&) {
            for (int i = 0; i < 500 && !go; ++i)
                std::this_thread::sleep_for(10ms);
            return test_peer::Response::json(500, "{}");
        });
    }
};

TEST(SignInWindow, FailedOptionsGoBackWhereTheyStarted) {
    const std::string refused = "Tento server přihlášení nenabízí.";
    // Typed: back at the address, which stays in the field as normalised.
    HeldOptions typed_server;
    SignInWindow typed;
    typed.open(std::nullopt);
    typed.w->type_text(typed_server.http.base_url() + "//");
    ASSERT_TRUE(typed.w->click("vstup-pokracovat"));
    EXPECT_EQ(typed.w->text("vstup-stav"), "Přihlašuje se…");
    EXPECT_TRUE(typed.view().focus.is_focused(typed.w->window()))
        << "the view itself has the keys while it loads";
    typed_server.go = true;
    ASSERT_TRUE(typed.wait_for<vs::Step::Server>());
    EXPECT_EQ(typed.error(), refused);
    EXPECT_EQ(typed.field_text(&vs::Vstup::server_field), typed_server.http.base_url());

    // Known at opening: "Zkusit znovu", which loads again.
    HeldOptions known_server;
    SignInWindow known;
    known.open(known_server.http.base_url());
    EXPECT_EQ(known.w->text("vstup-stav"), "Přihlašuje se…");
    EXPECT_FALSE(known.w->find("SignIn"));
    EXPECT_EQ(known.field_text(&vs::Vstup::server_field), "");
    known_server.go = true;
    ASSERT_TRUE(known.wait_for<vs::Step::Failed>());
    EXPECT_EQ(known.w->text("vstup-chyba"), refused);
    known.w->keystrokes("enter"); // Enter starts nothing here
    EXPECT_TRUE(known.at<vs::Step::Failed>());
    known_server.go = false;
    ASSERT_TRUE(known.w->click("vstup-znovu"));
    EXPECT_EQ(known.w->text("vstup-stav"), "Přihlašuje se…");
    EXPECT_EQ(known.error(), "");
    known_server.go = true;
    ASSERT_TRUE(known.wait_for<vs::Step::Failed>());
    // Each load asks under "/core" alone, where the app signs in.
    EXPECT_EQ(known_server.http.requests().size(), 2u);
    for (const auto& r : known_server.http.requests())
        EXPECT_EQ(r.path, "/core/login/native");
}

TEST(SignInWindow, TheChoiceFollowsTheServersOptions) {
    struct Case {
        const char* what;
        std::vector<test_team::Provider> providers;
        bool password;
        std::vector<const char*> present, absent;
        std::vector<const char*> secondary; // provider buttons drawn in the secondary look
    } cases[] = {
        {"providers only",
         {{"a", "A"}, {"b", "B"}},
         false,
         {"vstup-poskytovatel-0", "vstup-poskytovatel-1"},
         {"SignIn", "vstup-oddelovac", "vstup-heslo"},
         {"vstup-poskytovatel-1"}},
        {"nothing offered still offers the password",
         {},
         false,
         {"SignIn", "vstup-heslo"},
         {"vstup-oddelovac", "vstup-poskytovatel-0"},
         {}},
        {"microsoft by name in any case, at any place",
         {{"MicroSoft", "M"}, {"microsoft-work", "W"}},
         true,
         {"vstup-microsoft-0", "vstup-poskytovatel-1", "vstup-oddelovac"},
         {"vstup-poskytovatel-0", "vstup-microsoft-1"},
         {"vstup-poskytovatel-1"}},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        test_team::Options options;
        options.providers = c.providers;
        options.password = c.password;
        SignInWindow s(options);
        s.choose();
        for (const char* id : c.present)
            EXPECT_TRUE(s.w->find(id)) << c.what << ": " << id;
        for (const char* id : c.absent)
            EXPECT_FALSE(s.w->find(id)) << c.what << ": " << id;
        for (const char* id : c.secondary)
            EXPECT_NE(s.w->find(id)->style.background->color,
                      kit::col(kit::colors(s.t.app()).primary_button.background))
                << c.what << ": " << id;
        if (!c.password && !c.providers.empty()) {
            s.w->keystrokes("enter");
            EXPECT_TRUE(s.at<vs::Step::Choose>()) << c.what;
        }
    }
}

TEST(SignInWindow, BrowserSignInAndItsCancel) {
    {
        Browser browser(Browser::Follows);
        SignInWindow s;
        s.choose();
        ASSERT_TRUE(s.w->click("vstup-poskytovatel-0"));
        ASSERT_TRUE(s.t.run_until([&] { return !s.open_now(); }, test_peer::time_left()));
        EXPECT_EQ(s.others(), std::vector<std::string>{"Jana Nováková | sevo"});
        soubory::sign_in::forget("sevo", s.server.base_url());
    }
    Browser browser(Browser::Idle);
    SignInWindow s;
    s.choose();
    ASSERT_TRUE(s.w->click("vstup-poskytovatel-0"));
    EXPECT_EQ(s.w->text("vstup-stav"), "Čeká se na prohlížeč");
    auto first = s.view().cancel;
    ASSERT_TRUE(first);
    ASSERT_TRUE(s.w->click("vstup-zrusit"));
    EXPECT_TRUE(*first);
    EXPECT_TRUE(s.at<vs::Step::Choose>());
    EXPECT_EQ(s.error(), "");

    // A second attempt at once; the first one's late end must not touch it.
    ASSERT_TRUE(s.w->click("vstup-poskytovatel-0"));
    auto second = s.view().cancel;
    s.t.run_until([] { return false; }, 600ms);
    EXPECT_TRUE(s.at<vs::Step::Browser>());
    EXPECT_EQ(s.view().cancel, second);
    ASSERT_TRUE(s.w->click("vstup-zrusit"));
    EXPECT_TRUE(*second);
    s.t.run_until([] { return false; }, 600ms);
    EXPECT_TRUE(s.at<vs::Step::Choose>());
    EXPECT_EQ(s.error(), "");
}

// A password sign-in that takes its time shows only that it is under way:
// nothing to press until its answer comes, and Enter changes nothing.
TEST(SignInWindow, APasswordSignInOnItsWayShowsOnlyItsWait) {
    // The answer is held until the wait has been looked at (and goes when
    // the test ends, whatever happened).
    test_team::Options slow;
    struct Held {
        std::shared_ptr<std::atomic<bool>> go = std::make_shared<std::atomic<bool>>(false);
        ~Held() { *go = true; }
    } held;
    slow.password_held = held.go;
    SignInWindow s(slow);
    s.choose();
    s.password("jana", "heslo");
    s.w->draw();
    ASSERT_TRUE(s.at<vs::Step::Loading>());
    EXPECT_EQ(s.w->text("vstup-krok"), "Přihlašuje se…");
    EXPECT_FALSE(s.w->find("vstup-zrusit"));
    s.w->keystrokes("enter");
    EXPECT_TRUE(s.at<vs::Step::Loading>());
    *held.go = true;
    ASSERT_TRUE(s.wait_for<vs::Step::Code>()) << s.error();
    EXPECT_EQ(s.server.requests_to("/core/login/device").size(), 1u);
}

// A browser command that fails at once is an error shown at once, not a wait
// for a browser that never comes.
TEST(SignInWindow, ABrowserThatFailsToStartIsShownAtOnce) {
    Browser browser(Browser::Fails);
    SignInWindow s;
    s.choose();
    ASSERT_TRUE(s.w->click("vstup-poskytovatel-0"));
    ASSERT_TRUE(s.t.run_until([&] { return !s.at<vs::Step::Browser>(); }, test_peer::time_left()))
        << s.w->text("vstup-stav");
    EXPECT_TRUE(s.at<vs::Step::Choose>());
    EXPECT_EQ(s.w->text("vstup-chyba"), "Prohlížeč se nepodařilo otevřít.");
    EXPECT_FALSE(s.view().cancel);
}

TEST(SignInWindow, ASecondTicketOpensNoSecondWindow) {
    SignInWindow s;
    s.choose();
    const soubory::sign_in::DeviceTicket ticket{s.server.issue_ticket(), "Jana Nováková"};
    (void)s.entity().update(s.t.app(), [&](vs::Vstup& v, gui::Context<vs::Vstup>& cx) {
        v.finish(s.server.base_url(), ticket, cx);
        v.finish(s.server.base_url(), ticket, cx);
    });
    s.t.run_until_parked();
    EXPECT_FALSE(s.open_now());
    EXPECT_EQ(s.others().size(), 1u);
    soubory::sign_in::forget("sevo", s.server.base_url());
}

// The sign-in window stands, as it was, until the main window has opened,
// and closes after it.
TEST(SignInWindow, StandsUntilTheMainWindowHasOpened) {
    SignInWindow s;
    std::optional<bool> hidden;
    s.open(std::nullopt, std::nullopt, [&](gui::App& app, auto&, auto&, auto) {
        hidden = app.window(s.id) && app.window(s.id)->is_hidden();
    });
    const soubory::sign_in::DeviceTicket ticket{s.server.issue_ticket(), "Jana Nováková"};
    (void)s.entity().update(s.t.app(), [&](vs::Vstup& v, gui::Context<vs::Vstup>& cx) {
        v.finish(s.server.base_url(), ticket, cx);
    });
    s.t.run_until_parked();
    ASSERT_TRUE(hidden.has_value()) << "the main window was not opened";
    EXPECT_FALSE(*hidden) << "the sign-in window went out of sight first";
    EXPECT_FALSE(s.open_now());
    ASSERT_TRUE(soubory::sign_in::settle_keeping());
    soubory::sign_in::forget("sevo", s.server.base_url());
}

TEST(SignInWindow, AResultAfterTheWindowClosedIsDropped) {
    SignInWindow s;
    // The answer is held until the window has closed (and goes when the
    // test ends, whatever happened).
    struct Held {
        std::shared_ptr<std::atomic<bool>> go = std::make_shared<std::atomic<bool>>(false);
        ~Held() { *go = true; }
    } held;
    s.server.http().on("POST", "/core/login/device", [go = held.go](const test_peer::Request&) {
        (void)test_peer::eventually([&] { return go->load(); });
        return test_peer::Response::json(200, "{\"token\":\"listek-1\"}");
    });
    s.choose();
    s.password("jana", "heslo");
    EXPECT_TRUE(s.at<vs::Step::Loading>());
    s.t.app().close_window(s.id);
    *held.go = true;
    ASSERT_TRUE(s.server.http().wait_requests(2, test_peer::time_left()));
    s.t.run_until([] { return false; }, 600ms);
    EXPECT_TRUE(s.others().empty());
    EXPECT_FALSE(core_clients::native::load("sevo", s.server.base_url()));
}

// The form fades in and rises 12 pixels into place as the greeting's last
// stroke ends, from 0.2 s before it to 0.25 s after; its field takes typing
// from the first frame.
TEST(SignInWindow, TheFormFadesInAsTheGreetingEndsAndTakesTypingAtOnce) {
    SignInWindow s;
    auto opened = vs::open_window(s.t.app(), std::nullopt, std::nullopt);
    ASSERT_TRUE(opened.ok());
    gui::TestWindow w(s.t, *opened);
    w.window().set_inspecting(true);
    w.window().set_active(true);
    w.draw();
    const auto start = *w.find("vstup-form");
    EXPECT_EQ(start.style.opacity, 0);
    // Typed at once, long before the last stroke of the greeting.
    w.type_text("https://x");
    const auto& view =
        std::static_pointer_cast<gui::Entity<vs::Vstup>>(w.window().root_holder())->read(s.t.app());
    EXPECT_EQ(view.server_field.read(s.t.app()).text, "https://x");
    EXPECT_FALSE(s.quiet_in(w, "vstup-pokracovat"));

    const float end = vs::WRITING->end;
    auto at = [&](float seconds) {
        s.t.advance_clock(std::chrono::duration_cast<gui::Duration>(
            std::chrono::duration<float>(seconds)));
        w.draw();
        return *w.find("vstup-form");
    };
    // Half way: x = 0.5, e = 1 - 0.5^4.
    float clock = 0;
    const auto half = at((end - 0.2f + 0.225f) - clock);
    clock = end + 0.025f;
    EXPECT_NEAR(half.style.opacity, 0.9375f, 0.01f);
    EXPECT_NEAR(start.bounds.origin.y - half.bounds.origin.y, 12 * 0.9375f, 0.1f);
    const auto settled = at(end + 0.25f - clock);
    EXPECT_EQ(settled.style.opacity, 1);
    EXPECT_NEAR(start.bounds.origin.y - settled.bounds.origin.y, 12, 0.01f);
    EXPECT_EQ(w.bounds("vstup").size.width, 440);
}

// The code step holds the code field and "Ověřit", nothing else: a wrong
// code leaves it there, ready for another.
TEST(SignInWindow, TheCodeStepHoldsTheFieldAndItsButton) {
    SignInWindow s;
    s.choose();
    s.password("jana", "heslo");
    ASSERT_TRUE(s.wait_for<vs::Step::Code>()) << s.error();
    s.w->draw();
    EXPECT_TRUE(s.w->find("vstup-overit"));
    EXPECT_FALSE(s.w->find("vstup-zpet"));
    EXPECT_EQ(s.w->text("vstup-krok"), "Ověřit");
}

} // namespace

namespace {

// Before a sign-in there are no preferences: the window takes the
// desktop's appearance, dark or light, and the kit's colours with it.
TEST(SignInWindow, TakesTheDesktopsAppearance) {
    for (const bool night : {true, false}) {
        SCOPED_TRACE(night ? "dark" : "light");
        SignInWindow s;
        s.t.platform().appearance_value = night ? gui::Appearance::Dark : gui::Appearance::Light;
        s.open(std::nullopt);
        s.w->draw();
        EXPECT_EQ(core_kit::RAIL[1], night ? 1 : 0);
        const gui::Hsla background = kit::col(kit::colors(s.t.app()).background);
        EXPECT_EQ(background.l < 0.5f, night) << background.l;
    }
    core_kit::RAIL[1] = 0;
}

// The app's menu bar stands above the greeting, and its entries act in the
// window: the edit entries on the address field, "O aplikaci sevo" with its
// dialog.
TEST(SignInWindow, CarriesTheMenuBarWhoseEntriesActThere) {
    SignInWindow s;
    sevo_app::macos::menus(s.t.app());
    s.open(std::nullopt);
    s.w->draw();
    ASSERT_TRUE(s.w->find("menu-bar")) << "no menu bar in the sign-in window";
    EXPECT_EQ(s.w->text("menu-0-button"), "sevo");
    EXPECT_GE(s.w->bounds("vstup").top(), s.w->bounds("menu-bar").bottom() - 0.5f);
    // Every menu's name is in the window.
    EXPECT_LE(s.w->bounds("menu-5-button").right(), s.w->window().bounds().size.width);

    const auto choose = [&](int menu, const std::string& title) {
        EXPECT_TRUE(s.w->click("menu-" + std::to_string(menu) + "-button"));
        s.w->draw();
        const std::string prefix = "menu-" + std::to_string(menu) + "-menu-item-";
        for (int i = 0; i < 40; ++i)
            if (auto e = s.w->find(prefix + std::to_string(i)); e && e->text.starts_with(title)) {
                EXPECT_TRUE(s.w->click(prefix + std::to_string(i)));
                s.t.run_until_parked();
                s.w->draw();
                return;
            }
        ADD_FAILURE() << "no " << title << " in menu " << menu;
    };
    s.w->type_text("https://tym.example");
    choose(2, "Vybrat vše");
    choose(2, "Vyjmout");
    EXPECT_EQ(s.field_text(&vs::Vstup::server_field), "");
    ASSERT_TRUE(s.t.platform().clipboard);
    EXPECT_EQ(s.t.platform().clipboard->text, "https://tym.example");
    choose(2, "Vložit");
    EXPECT_EQ(s.field_text(&vs::Vstup::server_field), "https://tym.example");

    choose(0, "O aplikaci sevo");
    EXPECT_EQ(kit::dialog_count(s.w->window(), s.t.app()), 1u);
}

TEST(SignInWindow, SizesFollowTheUiScale) {
    struct Case {
        std::uint32_t scale;
        float window_w, window_h, form_w;
    } cases[] = {{100, 440, 520, 320}, {125, 550, 650, 400}, {150, 660, 780, 480}};
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        core_kit::SCALE = c.scale;
        SignInWindow s;
        s.open(std::nullopt);
        EXPECT_EQ(s.w->window().bounds().size.width, c.window_w) << c.scale;
        EXPECT_EQ(s.w->window().bounds().size.height, c.window_h) << c.scale;
        EXPECT_EQ(s.w->bounds("vstup-form").size.width, c.form_w) << c.scale;
        EXPECT_EQ(s.w->bounds("vstup-form").origin.y - s.w->bounds("vstup").origin.y,
                  104 * float(c.scale) / 100)
            << c.scale;
    }
    core_kit::SCALE = 100;
}

} // namespace
