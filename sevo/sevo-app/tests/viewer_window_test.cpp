// The real program in a real window against the loopback team server with
// its demo team: in the group chat "Výlet" a click on the second picture
// covers the window with the viewer, painted as the headless window paints
// it, at "2 / 3"; Right twice shows "1 / 3"; "viewer-get" saves that
// picture in the downloads folder byte for byte as the server sent it; and
// Escape closes the viewer. Where each element lies is learnt from the same
// window drawn headless beforehand through the same steps.
#include "main_window_harness.hpp"
#include "sevo_app/net/pictures.hpp"
#include "test_peer/deadline.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

// Xlib's macros come last.
#include "real_window.hpp"

namespace {

using namespace real_window;
using main_window_harness::SignedIn;

// The SHA-256 of a file as sha256sum(1) gives it: the hex digest alone.
std::string sha256_of(const fs::path& file) {
    std::string out;
    if (FILE* p = popen(("/usr/bin/sha256sum '" + file.string() + "'").c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, p))
            out += buf;
        pclose(p);
    }
    return out.substr(0, out.find(' '));
}

TEST(RealWindow, PicturesOfAChatOpenOverTheWindowStepAndDownload) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/sha256sum"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    // Both windows save into a folder of the test's own, and hand what they
    // open to a stand-in for the desktop's opener that notes what it was
    // asked to open.
    test_peer::TempDir downloads("sevo-viewer-downloads");
    test_peer::TempDir opener("sevo-viewer-opener");
    const fs::path opened = opener.path() / "opened";
    test_peer::write_recorder(opener.path() / "xdg-open", opened);
    test_peer::EnvGuard env;
    env.set("XDG_DOWNLOAD_DIR", downloads.path().string());
    env.set("PATH", opener.path().string() + ":" + core_base::env::get("PATH").value_or(""));
    const test_team::Options options = demo_options();
    const auto d = test_team::TeamServer(options).demo();
    sevo_app::ui::WindowPrefs prefs;
    prefs.w = 1216;
    prefs.h = 900;
    prefs.space = d.trip;
    const std::string second_shot = "shot-" + std::to_string(d.trip_pictures[1]);
    gui::Bounds at_shot, at_viewer, at_count, at_get, at_bar, at_rest;
    gui::RenderedImage chat, second, first, closed;
    {
        SignedIn h(options, nullptr, prefs, true);
        gui::TestWindow& w = *h.main;
        w.window().set_inspecting(true);
        auto learn = [&](const std::string& id) {
            return h.learn(id, artifact_folder() / "sevo-viewer-headless.png");
        };
        // Each picture that comes moves those below it: the positions are
        // learned once every preview of the chat is in.
        EXPECT_TRUE(h.t.run_until(
            [&] { return h.previews_came(d.trip_pictures); },
            test_peer::time_left()))
            << "headless: the chat's pictures did not come";
        w.draw();
        at_shot = learn(second_shot);
        chat = w.render();
        ASSERT_TRUE(w.click(second_shot));
        h.t.run_until_parked();
        at_viewer = learn("viewer");
        EXPECT_EQ(w.text("viewer-count"), "2 / 3");
        EXPECT_EQ(w.text("viewer-name"), "jezero.png");
        EXPECT_FALSE(w.find("nahled")) << "headless: the picture is not loaded";
        at_count = w.bounds("viewer-count");
        at_bar = w.bounds("viewer-bar");
        second = w.render();
        w.keystrokes("right right");
        h.t.run_until_parked();
        w.draw();
        EXPECT_EQ(w.text("viewer-count"), "1 / 3");
        at_get = w.bounds("viewer-get");
        first = w.render();
        // The pointer off the controls, so that no tooltip waits to show.
        at_rest = w.bounds("viewer-picture");
        w.mouse_move(at_rest.center());
        w.keystrokes("escape");
        h.t.run_until_parked();
        w.draw();
        EXPECT_FALSE(w.find("viewer"));
        closed = w.render();
        h.t.app().quit();
    }

    test_team::TeamServer server(options);
    SignedInProgram sevo(server, "sevo-viewer-window", prefs, "1280x940");
    ASSERT_TRUE(sevo.shown());
    const Driver drive(sevo);
    ASSERT_TRUE(drive.ready(server));
    await_answer(server, path_with("/api/spaces/{}/chat", d.trip));
    for (std::int64_t picture : d.trip_pictures)
        await_answer(server, path_with("/api/files/{}", picture));

    // The click lands where the headless window drew the second picture,
    // once the real window draws it there too.
    EXPECT_TRUE(soon([&] {
        return same_as_headless(drive.display, drive.window, chat, at_shot, "sevo-viewer-chat");
    })) << "the second picture is not where the headless window drew it";
    EXPECT_TRUE(drive.click_shows(at_shot)) << "a click on the second picture opens nothing";
    EXPECT_TRUE(comes_to_show(drive.display, drive.window, second, at_viewer, "sevo-viewer-second"))
        << "the second picture covers the window at \"2 / 3\"";
    (void)drive.shot("sevo-viewer-open.png");

    // Pressed once the viewer is at rest: pressed again, a key would step on.
    ASSERT_TRUE(comes_to_rest(drive.display, drive.window));
    drive.key("Right Right");
    EXPECT_TRUE(comes_to_show(drive.display, drive.window, first, at_count, "sevo-viewer-count"))
        << "Right twice shows \"1 / 3\"";

    const fs::path saved = downloads.path() / "hory.jpg";
    EXPECT_TRUE(drive.click_until(at_get, [&] { return fs::exists(saved) && fs::file_size(saved) > 0; }))
        << "no " << saved;
    test_peer::TempDir sent("sevo-viewer-served");
    const fs::path served = sent.path() / "hory.jpg";
    {
        std::ofstream out(served, std::ios::binary);
        out << server.file_body(d.trip_pictures[0]);
    }
    EXPECT_EQ(sha256_of(saved).size(), 64u);
    EXPECT_EQ(sha256_of(saved), sha256_of(served));
    // The picture saved opens in the program the system gives for its kind.
    std::string asked;
    EXPECT_TRUE(soon([&] {
        std::ifstream in(opened);
        return bool(std::getline(in, asked));
    })) << "the downloaded picture was not handed to the desktop's opener";
    EXPECT_EQ(asked, saved.string());

    drive.move(at_rest.center());
    (void)until_acted([&] { drive.key("Escape"); }, [&] {
        return bool(same_as_headless(drive.display, drive.window, closed, at_bar, "sevo-viewer-closed"));
    });
    EXPECT_TRUE(same_as_headless(drive.display, drive.window, closed, at_bar, "sevo-viewer-closed"))
        << "Escape closes the viewer";
    (void)drive.shot("sevo-viewer-closed.png");

    EXPECT_EQ(quit_program(drive.display, drive.window, *sevo.program), 0);
}

} // namespace
