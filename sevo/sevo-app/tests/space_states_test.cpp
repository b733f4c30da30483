// What a space's page shows of the state its server gives it, in the
// headless main window with its real workers against the loopback team
// server's demo team: an archived channel keeps the bottom bar of any other
// (the server refuses what cannot go), its menu offers what any other
// channel's does; a card's action, once the server took it, shows the card
// the server settled.
#include "main_window_harness.hpp"
#include "sevo_app/ui/home/actions.hpp"
#include "sevo_app/ui/rail/row_menus.hpp"
#include "test_peer/deadline.hpp"

#include <kit/menu.hpp>

#include <atomic>
#include <memory>
#include <thread>

namespace {

using namespace main_window_harness;
using namespace std::chrono_literals;

struct Demo : SignedInDemo {
    const net::Space* space(std::int64_t id) { return s().find_space(id); }
    bool archived(std::int64_t id) {
        const net::Space* sp = space(id);
        return sp && sp->archived;
    }
    std::vector<std::string> menu_labels(std::int64_t id) {
        kit::PopupMenu m;
        sevo_app::ui::channel::channel_menu(entity().downgrade(), id, m, t.app());
        std::vector<std::string> out;
        for (const auto& item : m.items)
            out.push_back(item.label);
        return out;
    }
};

bool has(const std::vector<std::string>& labels, const char* label) {
    return std::find(labels.begin(), labels.end(), label) != labels.end();
}

TEST(ArchivedSpace, ThePageAndTheMenuFollowTheArchivedState) {
    Demo h;
    const std::int64_t channel = h.d.second;
    ASSERT_TRUE(h.space(channel));
    h.entity().update(h.t.app(), [&](sevo_app::ui::Sevo& s, auto&) {
        s.queue(net::Request::ArchiveSpace{channel, true});
    });
    ASSERT_TRUE(h.t.run_until([&] { return h.archived(channel); }, test_peer::time_left()));

    h.entity().update(h.t.app(), [&](sevo_app::ui::Sevo& s, auto&) {
        sevo_app::ui::home::show_space(s, channel);
    });
    ASSERT_TRUE(h.t.run_until(
        [&] {
            h.main->draw();
            return h.s().nav.pane.id == channel && h.main->find("start-post").has_value();
        },
        test_peer::time_left()));
    EXPECT_FALSE(h.main->find("space-archived"));

    const auto labels = h.menu_labels(channel);
    EXPECT_TRUE(has(labels, "Archivovat kanál"));
    EXPECT_FALSE(has(labels, "Obnovit"));
    EXPECT_TRUE(has(labels, "Odstranit kanál"));
    h.entity().update(h.t.app(), [&](sevo_app::ui::Sevo& s, auto&) {
        s.queue(net::Request::ArchiveSpace{channel, false});
    });
    ASSERT_TRUE(h.t.run_until([&] { return h.space(channel) && !h.archived(channel); }, test_peer::time_left()));
    ASSERT_TRUE(h.t.run_until(
        [&] {
            h.main->draw();
            return h.main->find("start-post").has_value();
        },
        test_peer::time_left()));
    EXPECT_FALSE(h.main->find("space-archived"));
    EXPECT_TRUE(has(h.menu_labels(channel), "Archivovat kanál"));
}

// The text of the first drawn element holding `text`, if any.
std::optional<std::string> drawn_with(gui::TestWindow& w, const std::string& text) {
    for (const auto& e : w.window().inspected())
        if (e.text.find(text) != std::string::npos)
            return e.id;
    return std::nullopt;
}

// At 110 % in a window 1340 wide the general channel's tabs show whole, the
// last one too: the header's name and subtitle give way, not the tabs.
TEST(SpacePage, TabsKeepTheirWidthInANarrowHeader) {
    test_team::Options o = SignedInDemo::demo_team();
    sevo_app::ui::WindowPrefs prefs;
    prefs.w = 1340;
    prefs.h = 900;
    prefs.zoom = 110;
    SignedIn h(o, nullptr, prefs);
    h.main->window().set_inspecting(true);
    const test_team::Demo d = h.server.demo();
    h.entity().update(h.t.app(), [&](sevo_app::ui::Sevo& s, auto& cx) {
        sevo_app::ui::home::show_space(s, d.general);
        cx.notify();
    });
    // The demo's two tabs follow the three fixed ones.
    const std::string last = "space-tab-4";
    ASSERT_TRUE(h.t.run_until(
        [&] {
            h.main->draw();
            return h.main->find(last).has_value();
        },
        test_peer::time_left()));
    const gui::Bounds strip = h.main->bounds("space-tabs-strip-" + std::to_string(d.general));
    const gui::Bounds header = h.main->bounds("space-header");
    const gui::Bounds newest = h.main->bounds(last);
    EXPECT_LE(newest.right(), strip.right() + 0.5f) << "the last tab is cut by its bar";
    EXPECT_LE(strip.right(), header.right()) << "the bar runs past the header";
    EXPECT_FALSE(h.main->find("space-tabs-more")) << "a wide window keeps its tabs in the bar";
}

// While its server keeps the answer back, a space shows an empty area where
// its conversation will stand.
TEST(SpacePage, ASpaceShowsAnEmptyAreaWhileItsServerIsSlow) {
    Demo h;
    ASSERT_TRUE(h.t.run_until([&] { return h.s().nav.space_conversation.has_value(); }, test_peer::time_left()));
    // A space other than the one the window opened on.
    const std::int64_t other =
        h.s().nav.space_conversation->space == h.d.general ? h.d.second : h.d.general;
    // The answer is held until the test has looked at the page (however
    // late a busy machine lets it look), and goes when the test ends.
    struct Held {
        std::shared_ptr<std::atomic<bool>> go = std::make_shared<std::atomic<bool>>(false);
        ~Held() { *go = true; }
    } held;
    h.server.http().on("GET", "/api/spaces/" + std::to_string(other) + "/feed",
                       [go = held.go](const test_peer::Request&) {
                           (void)test_peer::eventually([&] { return go->load(); });
                           return test_peer::Response::text(503, "later");
                       });
    h.entity().update(h.t.app(), [&](sevo_app::ui::Sevo& s, auto& cx) {
        sevo_app::ui::home::show_space(s, other);
        cx.notify();
    });
    h.t.run_until_parked();
    h.main->draw();
    ASSERT_EQ(h.s().nav.pane.id, other);
    EXPECT_TRUE(h.main->find("space-waiting"));
    EXPECT_FALSE(h.main->find("space-loading"));
    EXPECT_FALSE(h.main->find("posts"));
}

TEST(CardAction, TheSettledCardIsDrawnOnceTheServerTookTheAction) {
    Demo h;
    h.entity().update(h.t.app(), [&](sevo_app::ui::Sevo& s, auto&) {
        sevo_app::ui::home::show_space(s, h.d.general);
    });
    const std::string approve = "m" + std::to_string(h.d.card) + "/schvalit";
    ASSERT_TRUE(h.t.run_until(
        [&] {
            h.main->draw();
            return h.main->find(approve).has_value();
        },
        test_peer::time_left()));
    ASSERT_TRUE(h.main->click(approve));
    h.t.run_until_parked();
    const std::string settled = "Schválit (" + h.server.options().account.name + ")";
    EXPECT_TRUE(h.t.run_until(
        [&] {
            h.main->draw();
            return drawn_with(*h.main, settled).has_value();
        },
        test_peer::time_left()))
        << "the card does not show what became of it";
    EXPECT_TRUE(drawn_with(*h.main, "Vyřízeno"));
    EXPECT_FALSE(h.main->find(approve));
    EXPECT_FALSE(h.main->find("m" + std::to_string(h.d.card) + "/zamitnout"));
}

// A session the server ends brings the sign-in window back, at the same
// server's ways of signing in: its form holds the step alone.
TEST(SignedOut, TheSignInWindowComesBackForTheSameServer) {
    Demo h;
    h.server.revoke(*h.s().session.token);
    h.entity().update(h.t.app(), [](sevo_app::ui::Sevo& s, auto&) { s.queue(net::Request::LoadMe{}); });
    std::optional<gui::WindowId> sign_in;
    ASSERT_TRUE(h.t.run_until(
        [&] {
            sign_in.reset();
            for (auto id : h.t.app().windows())
                if (h.t.app().window(id)->title() == "sevo")
                    sign_in = id;
            return sign_in.has_value() && h.t.app().windows().size() == 1;
        },
        test_peer::time_left()));
    h.main.reset();
    gui::TestWindow w(h.t, *sign_in);
    w.window().set_inspecting(true);
    ASSERT_TRUE(h.t.run_until(
        [&] {
            w.draw();
            return w.find("vstup-heslo").has_value();
        },
        test_peer::time_left()))
        << "the sign-in window does not offer the server's sign-in";
    EXPECT_EQ(w.text("vstup-form"), w.text("vstup-krok")) << "the form holds more than its step";
    h.t.app().quit();
}

// In the dark theme a drive row under the pointer darkens a little; it
// does not turn near white under its light text.
TEST(FilesPane, ADriveRowUnderThePointerStaysDarkInTheDarkTheme) {
    Demo h;
    h.server.add_drive_file("me", "", "plan.txt", "obsah");
    struct Dark {
        Dark() { core_kit::RAIL = {0, 1, 0, 0}; }
        ~Dark() { core_kit::RAIL = {}; }
    } dark;
    ASSERT_TRUE(h.t.run_until(
        [&] {
            h.main->draw();
            return h.main->find("place-papers").has_value();
        },
        test_peer::time_left()));
    ASSERT_TRUE(h.main->click("place-papers"));
    h.t.run_until_parked();
    h.main->draw();
    ASSERT_TRUE(h.main->click("papers-tabs-tab-1"));
    ASSERT_TRUE(h.t.run_until(
        [&] {
            h.main->draw();
            return h.main->find("drive-row-0").has_value();
        },
        test_peer::time_left()));
    const gui::Bounds row = h.main->bounds("drive-row-0");
    const gui::Point spot{row.origin.x + row.size.width - 6, row.origin.y + row.size.height / 2};
    h.main->mouse_move(spot);
    h.t.run_until_parked();
    h.main->draw();
    const auto frame = h.main->render();
    const std::uint32_t px = frame.at(int(spot.x), int(spot.y));
    for (int shift : {0, 8, 16})
        EXPECT_LE((px >> shift) & 0xFF, 0x60u) << std::hex << px;
}

// A file uploaded into the own drive while the files pane is open is among
// the recent files once "Nedávné" is chosen again.
TEST(FilesPane, RecentListsWhatWasJustUploadedOnceOpenedAgain) {
    Demo h;
    ASSERT_TRUE(h.t.run_until(
        [&] {
            h.main->draw();
            return h.main->find("place-papers").has_value();
        },
        test_peer::time_left()));
    ASSERT_TRUE(h.main->click("place-papers"));
    h.t.run_until_parked();
    ASSERT_TRUE(h.t.run_until([&] { return h.s().loaded.drive_home.has_value(); }, test_peer::time_left()));
    const auto file = h.config.file("zprava.txt", "obsah");
    h.entity().update(h.t.app(), [&](sevo_app::ui::Sevo& s, auto&) {
        s.queue(net::Request::UploadToDrive{net::DrivePlace::own(), "", {file}});
    });
    ASSERT_TRUE(h.t.run_until([&] { return !h.server.drive_entries("me").empty(); }, test_peer::time_left()));
    h.main->draw();
    // The tabs show what the pane asked for as it opened; opening the files
    // place again asks anew.
    ASSERT_TRUE(h.main->click("papers-tabs-tab-0"));
    ASSERT_TRUE(h.main->click("place-papers"));
    EXPECT_TRUE(h.t.run_until(
        [&] {
            h.main->draw();
            return drawn_with(*h.main, "zprava.txt").has_value() &&
                   h.main->find("recent-open-0").has_value();
        },
        test_peer::time_left()))
        << "the recent files do not show the upload";
}

// Alt+Right and Alt+Left step to the next and the previous space, Alt+Down
// and Alt+Up through the rows of the pane, whatever has the focus.
TEST(SpaceStepping, AltArrowsStepSpacesAndRows) {
    Demo h;
    h.entity().update(h.t.app(), [&](sevo_app::ui::Sevo& s, auto&) {
        sevo_app::ui::home::show_space(s, h.d.general);
    });
    h.t.run_until_parked();
    h.main->draw();
    const auto pane = [&] { return h.s().nav.pane.id; };
    ASSERT_EQ(pane(), h.d.general);
    h.main->keystrokes("alt-right");
    h.t.run_until_parked();
    EXPECT_NE(pane(), h.d.general) << "Alt+Right did not step";
    const std::int64_t next = pane();
    h.main->keystrokes("alt-left");
    h.t.run_until_parked();
    EXPECT_EQ(pane(), h.d.general) << "Alt+Left did not step back from " << next;
    // The space's rows come from the server again after the step back: the
    // person presses Alt+Down on rows they see.
    ASSERT_TRUE(h.t.run_until([&] { return !h.s().loaded.space_threads.empty(); }, test_peer::time_left()))
        << "the space's rows did not come";
    h.main->keystrokes("alt-down");
    h.t.run_until_parked();
    EXPECT_TRUE(h.t.run_until([&] { return h.s().nav.thread.has_value(); }, test_peer::time_left()))
        << "Alt+Down opened no row";
}

} // namespace
