// The real program in a real window against the loopback team server with
// its demo team: Ctrl+P, "pod" and Enter open the channel "podpora" (the
// server is searched for "pod"); a post's "Přeposlat jinam" opens the
// palette as the forward target picker, and a thread chosen there gets the
// forward; the chat list's new-chat button, two people picked and
// "Otevřít konverzaci" ask for the group chat, which opens. Where the
// buttons lie is learnt from the same window drawn headless beforehand
// against a second server with the same demo, put through the same steps.
#include "main_window_harness.hpp"
#include "test_peer/deadline.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// Xlib's macros come last.
#include "real_window.hpp"

namespace {

using namespace real_window;
using main_window_harness::SignedIn;

std::size_t searched(const test_team::TeamServer& server, const std::string& query) {
    std::size_t n = 0;
    for (const auto& r : server.requests_to("/api/search"))
        n += r.method == "GET" && r.query == "q=" + query;
    return n;
}

// What the new-chat steps click, learnt headless.
struct Spots {
    gui::Bounds post, forward, chats, new_chat, first, second, go;
    // The new-chat overlay as it is drawn before each pick, and after both.
    gui::RenderedImage listed, one_picked, both_picked;
};

TEST(RealWindow, PaletteForwardingAndTheNewGroupChat) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    const test_team::Options options = demo_options();
    const sevo_app::ui::WindowPrefs prefs = tall_window();
    const auto d = test_team::TeamServer(options).demo();
    const std::string support_threads = path_with("/api/spaces/{}/threads", d.support);
    const std::string forward_path = path_with("/api/messages/{}/forward", d.card);
    const std::string post = "post-" + std::to_string(d.mentioned);
    const std::string fw = "fw-" + std::to_string(d.card);
    const std::string new_chat = "new-team-" + std::to_string(d.domain);
    const std::string pick_petr = "pick-" + std::to_string(d.petr);
    const std::string pick_eva = "pick-" + std::to_string(d.eva);
    Spots at;
    {
        SignedIn h(options, nullptr, prefs, true);
        gui::TestWindow& w = *h.main;
        w.window().set_inspecting(true);
        auto learn = [&](const std::string& id) {
            return h.learn(id, artifact_folder() / "sevo-palette-headless.png");
        };
        // The demo channel shown at the start: the card's post's forward button.
        at.post = learn(post);
        // The post's buttons show while the pointer is over it.
        for (int i = 0; i < 2; ++i) {
            w.mouse_move({at.post.origin.x + at.post.size.width / 2, at.post.origin.y + 20 + i});
            w.draw();
            h.t.run_until_parked();
        }
        at.forward = learn(fw);
        ASSERT_TRUE(w.click(fw));
        h.t.run_until_parked();
        (void)learn("palette-forward");
        w.type_text("sprinty");
        h.t.run_until_parked();
        w.keystrokes("enter");
        h.after(forward_path, "POST", 0);
        // The notice follows the server's answer, which may come later.
        EXPECT_TRUE(h.t.run_until([&] { return h.s().loaded.notice == "Přeposláno"; }, test_peer::time_left()))
            << "headless: the notice is \"" << h.s().loaded.notice.value_or("") << "\"";

        w.keystrokes("ctrl-p");
        h.t.run_until_parked();
        (void)learn("palette");
        w.type_text("pod");
        EXPECT_TRUE(h.t.run_until([&] { return searched(h.server, "pod") > 0; }, test_peer::time_left()));
        w.keystrokes("enter");
        h.after(support_threads, "GET", 0);
        EXPECT_EQ(h.s().nav.pane, (sevo_app::ui::Pane{sevo_app::ui::PaneKind::Space, d.support}));

        at.chats = learn("place-chat");
        ASSERT_TRUE(w.click("place-chat"));
        h.t.run_until_parked();
        at.new_chat = learn(new_chat);
        ASSERT_TRUE(w.click(new_chat));
        at.first = learn(pick_petr);
        at.listed = w.render();
        ASSERT_TRUE(w.click(pick_petr));
        at.second = learn(pick_eva);
        at.one_picked = w.render();
        ASSERT_TRUE(w.click(pick_eva));
        at.go = learn("group-go");
        at.both_picked = w.render();
        ASSERT_TRUE(w.click("group-go"));
        h.after("/api/direct", "POST", 0);
        // Petr, Eva and the user have their chat already: it opens.
        EXPECT_TRUE(h.t.run_until(
            [&] {
                return h.s().nav.pane == sevo_app::ui::Pane{sevo_app::ui::PaneKind::Space, d.chat};
            },
            test_peer::time_left()))
            << "headless: the group chat opens";
        h.t.app().quit();
    }

    test_team::TeamServer server(options);
    SignedInProgram sevo(server, "sevo-palette-window", prefs, "1280x1940");
    ASSERT_GT(sevo.display.pid, 0) << "no virtual display";
    ASSERT_TRUE(sevo.shown());
    Driver drive(sevo);
    ASSERT_TRUE(drive.ready(server));

    // The forward from the demo channel shown at the start, on the post's
    // toolbar that the pointer over it draws.
    drive.move({at.post.origin.x + at.post.size.width / 2, at.post.origin.y + 20});
    EXPECT_TRUE(changes_after(drive.display, drive.window, [&] { drive.click(at.forward); }))
        << "\"Přeposlat\" opens nothing";
    drive.type("sprinty");
    (void)drive.shot("sevo-palette-forward.png");
    drive.key("Return");
    EXPECT_TRUE(soon([&] { return request_count(server, forward_path, "POST") > 0; }))
        << "the forward is posted";
    const auto forwards = request_bodies(server, forward_path, "POST");
    ASSERT_EQ(forwards.size(), 1u);
    EXPECT_NE(forwards[0].find("\"note\":\"\""), std::string::npos) << forwards[0];
    (void)comes_to_rest(drive.display, drive.window, kSettles);
    (void)drive.shot("sevo-palette-forwarded.png");

    // Ctrl+P, "pod", Enter: the search, then the channel.
    EXPECT_TRUE(changes_after(drive.display, drive.window, [&] { drive.key("ctrl+p"); }))
        << "Ctrl+P opens no palette";
    drive.type("pod");
    EXPECT_TRUE(soon([&] { return searched(server, "pod") > 0; })) << "the server is searched";
    (void)drive.shot("sevo-palette-typed.png");
    drive.key("Return");
    EXPECT_TRUE(soon([&] { return request_count(server, support_threads, "GET") > 0; }))
        << "\"podpora\" opens";
    (void)comes_to_rest(drive.display, drive.window, kSettles);
    (void)drive.shot("sevo-palette-opened.png");

    // The new group chat with Petr and Eva, from the chat list.
    EXPECT_TRUE(changes_after(drive.display, drive.window, [&] { drive.click(at.chats); }))
        << "the chat list does not show";
    // Each click waits for what the one before it showed: a busy machine
    // may draw the overlay, or take a pick, late.
    drive.click(at.new_chat);
    EXPECT_TRUE(comes_to_show(sevo.display, sevo.main_window, at.listed, at.first, "sevo-palette-group-listed"));
    drive.click(at.first);
    EXPECT_TRUE(
        comes_to_show(sevo.display, sevo.main_window, at.one_picked, at.first, "sevo-palette-group-one-picked"));
    drive.click(at.second);
    EXPECT_TRUE(
        comes_to_show(sevo.display, sevo.main_window, at.both_picked, at.second, "sevo-palette-group-both-picked"));
    (void)drive.shot("sevo-palette-group.png");
    const std::string lunch = path_with("/api/spaces/{}/chat", d.chat);
    const std::size_t lunches = request_count(server, lunch, "GET");
    drive.click(at.go);
    EXPECT_TRUE(soon([&] { return request_count(server, "/api/direct", "POST") > 0; }))
        << "the group chat is asked for";
    const auto groups = request_bodies(server, "/api/direct", "POST");
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0], "{\"people\":[" + std::to_string(d.petr) + "," + std::to_string(d.eva) +
                             "],\"domain\":" + std::to_string(d.domain) + "}");
    // The answer names the chat of these three, which opens: its log is read.
    EXPECT_TRUE(soon([&] { return request_count(server, lunch, "GET") > lunches; }))
        << "the group chat opens";
    (void)comes_to_rest(drive.display, drive.window, kSettles);
    (void)drive.shot("sevo-palette-group-opened.png");

    EXPECT_EQ(quit_program(sevo.display, sevo.main_window, *sevo.program), 0);
}

// Eighty channels "linka 01" to "linka 80" in the demo's team, in that
// order; their ids.
std::vector<std::int64_t> add_lines(test_team::TeamServer& server, std::int64_t team) {
    std::vector<std::int64_t> ids;
    for (int i = 1; i <= 80; ++i) {
        const std::string name = (i < 10 ? "linka 0" : "linka ") + std::to_string(i);
        ids.push_back(server.add_channel(team, name));
    }
    return ids;
}

// The palette narrowed to the eighty channels by "linka": seventy presses
// of Down select "linka 71", the list shown scrolled to it as the headless
// window shows it, and Enter opens it; the wheel rolled down to the end of
// the list and a click on its last row open "linka 80". Where that row lies
// is learnt from the same window drawn headless beforehand.
TEST(RealWindow, ThePalettesEntriesPastItsBoxAreReachedByTheKeysAndTheWheel) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    const test_team::Options options = demo_options();
    sevo_app::ui::WindowPrefs prefs;
    prefs.w = 1216;
    prefs.h = 760;
    std::vector<std::int64_t> lines;
    gui::Bounds list, last;
    gui::RenderedImage selected;
    {
        SignedIn h(options, nullptr, prefs, true);
        gui::TestWindow& w = *h.main;
        w.window().set_inspecting(true);
        const fs::path failed = artifact_folder() / "sevo-palette-long-headless.png";
        lines = add_lines(h.server, h.server.demo().team);
        h.entity().update(h.t.app(), [](sevo_app::ui::Sevo& s, gui::Context<sevo_app::ui::Sevo>&) {
            s.queue(sevo_app::net::Request::LoadMe{});
        });
        ASSERT_TRUE(h.t.run_until([&] { return h.s().find_space(lines.back()) != nullptr; },
                                  test_peer::time_left()))
            << "headless: the channels are not loaded";
        auto open = [&] {
            w.keystrokes("ctrl-p");
            h.t.run_until_parked();
            (void)h.learn("palette", failed);
            const std::size_t asked = searched(h.server, "linka");
            w.type_text("linka");
            EXPECT_TRUE(h.t.run_until([&] { return searched(h.server, "linka") > asked; },
                                      test_peer::time_left()))
                << "headless: the server is not searched";
            w.draw();
        };
        open();
        for (int i = 0; i < 70; ++i)
            w.keystrokes("down");
        h.t.run_until_parked();
        w.draw();
        list = h.learn("palette-list", failed);
        ASSERT_TRUE(w.find("palette-70")) << "headless: the selection is not in view";
        selected = w.render();
        w.keystrokes("enter");
        h.t.run_until_parked();
        EXPECT_EQ(h.s().nav.pane, (sevo_app::ui::Pane{sevo_app::ui::PaneKind::Space, lines[70]}));

        open();
        w.scroll(list.center(), {0, -100000});
        w.draw();
        last = h.learn("palette-79", failed);
        w.click(last.center());
        h.t.run_until_parked();
        EXPECT_EQ(h.s().nav.pane, (sevo_app::ui::Pane{sevo_app::ui::PaneKind::Space, lines[79]}));
        h.t.app().quit();
    }

    test_team::TeamServer server(options);
    ASSERT_EQ(add_lines(server, server.demo().team), lines);
    SignedInProgram sevo(server, "sevo-palette-long", prefs);
    ASSERT_TRUE(sevo.shown());
    Driver drive(sevo);
    ASSERT_TRUE(drive.ready(server));
    drive.answered(server, "/api/inbox");
    // The pointer out of the list: no row is shown under it.
    drive.move({4, 4});
    auto open = [&] {
        EXPECT_TRUE(changes_after(drive.display, drive.window, [&] { drive.key("ctrl+p"); }))
            << "Ctrl+P opens no palette";
        const std::size_t asked = searched(server, "linka");
        drive.type("linka");
        EXPECT_TRUE(soon([&] { return searched(server, "linka") > asked; }))
            << "the server is not searched";
        // The hits drawn.
        EXPECT_TRUE(comes_to_rest(drive.display, drive.window));
    };

    open();
    std::string downs;
    for (int i = 0; i < 70; ++i)
        downs += " Down";
    drive.key(downs);
    EXPECT_TRUE(comes_to_show(sevo.display, sevo.main_window, selected, list,
                              "sevo-palette-long-keys"))
        << "the list is not shown scrolled to \"linka 71\"";
    drive.key("Return");
    EXPECT_TRUE(soon([&] {
        return request_count(server, path_with("/api/spaces/{}/threads", lines[70]), "GET") > 0;
    })) << "\"linka 71\" does not open";
    // The channel drawn, so that the palette's opening is what changes next.
    (void)comes_to_rest(drive.display, drive.window, kSettles);

    open();
    drive.move(list.center());
    const auto place = readable_place(sevo.display, sevo.main_window);
    const auto unrolled = grab(sevo.display);
    ASSERT_TRUE(place && unrolled);
    on_display(sevo.display, "xdotool click --repeat 40 --delay 60 5");
    // The list rolled and drawn at rest before the click on its last row.
    (void)rests_changed(sevo.display, sevo.main_window, *unrolled,
                        {{place->origin.x + list.origin.x, place->origin.y + list.origin.y}, list.size},
                        0.02);
    (void)drive.shot("sevo-palette-long-wheel.png");
    drive.click(last);
    EXPECT_TRUE(soon([&] {
        return request_count(server, path_with("/api/spaces/{}/threads", lines[79]), "GET") > 0;
    })) << "the last row under the wheel is not \"linka 80\"";

    EXPECT_EQ(quit_program(sevo.display, sevo.main_window, *sevo.program), 0);
}

} // namespace
