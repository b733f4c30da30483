// The real program frames a space's picture in a real window against the
// loopback team server: with SEVO_PICK naming a fixture photo, the picture
// button of the group chat's settings panel (the header's gear opens it)
// opens "Upravit fotku", a drag and the zoom slider move the frame, and
// "Uložit" posts a JPEG that the imaging library reads as its own
// cut and Lanczos scale of the same frame; the server then announces the
// change and the picture is fetched. Where each element lies, and where the
// frame ends up, is learnt from the same window drawn headless beforehand
// through the same steps.
#include "main_window_harness.hpp"

#include "gui/img.hpp"
#include "sevo_app/ui/photo/photo.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

// Xlib's macros come last.
#include "real_window.hpp"

namespace {

using namespace real_window;
using main_window_harness::SignedIn;

TEST(RealWindow, SpacePictureFramedAndSent) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/setxkbmap", "/usr/bin/python3"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    const char* check = std::getenv("SEVO_PHOTO_CHECK");
    if (!check || std::system("/usr/bin/python3 -c 'import PIL' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3-pil is not installed";
    test_peer::TempDir files("sevo-photo-window");
    const fs::path fixture = files.path() / "fotka.jpg";
    const std::string py = std::string("/usr/bin/python3 ") + check + " ";
    ASSERT_EQ(std::system((py + "fixture " + fixture.string() + " 900 700").c_str()), 0);
    test_peer::EnvGuard env;
    env.set("SEVO_PICK", fixture.string());

    test_team::Options options;
    options.demo = true;
    sevo_app::ui::WindowPrefs prefs;
    prefs.w = 1216;
    prefs.h = 900;
    // The group chat's thread opens from its row of the home pane.
    std::int64_t group = 0, lunch = 0;
    {
        const test_team::TeamServer probe(options);
        group = probe.demo().chat;
        lunch = probe.chat_thread(group);
    }
    const std::string picture_path = path_with("/api/spaces/{}/picture", group);
    const std::string thread_path = path_with("/api/threads/{}", lunch);
    const std::string row = "row-" + std::to_string(lunch);
    const std::string picture = "space-picture-" + std::to_string(group);

    // Headless first: the bounds of the stage, slider and button, and the
    // frame the same drag and slider press leave.
    gui::Bounds at_back, at_row, at_gear, at_picture, at_stage, at_zoom, at_save;
    gui::Point grab, dropped, slid;
    std::string reference;
    std::uint32_t pw = 0, ph = 0;
    sevo_app::ui::photo::Photo framed;
    {
        SignedIn h(options, nullptr, prefs, true);
        gui::TestWindow& w = *h.main;
        w.window().set_inspecting(true);
        const fs::path png = artifact_folder() / "sevo-photo-headless.png";
        at_back = h.learn("back", png);
        ASSERT_TRUE(w.click("back"));
        at_row = h.learn(row, png);
        const std::size_t threads = request_count(h.server, thread_path, "GET");
        ASSERT_TRUE(w.click(row));
        h.after(thread_path, "GET", threads);
        // The gear of the chat's own header: until the thread's answer comes,
        // the header is the conversation's shown before.
        ASSERT_TRUE(h.shows([&] { return h.s().nav.thread && h.s().nav.thread->id == lunch; },
                            "the group chat's thread open"));
        at_gear = h.learn("space-settings", png);
        ASSERT_TRUE(w.click("space-settings"));
        at_picture = h.learn(picture, png);
        ASSERT_TRUE(w.click(picture));
        at_save = h.learn("photo-save", png);
        ASSERT_TRUE(w.find("photo-save")) << "headless: the photo dialog did not open";
        EXPECT_NE(w.text("dialog-0").find("Upravit fotku"), std::string::npos) << w.text("dialog-0");
        at_stage = w.bounds("photo-stage");
        at_zoom = w.bounds("photo-zoom");
        // Whole pixels, as the display's pointer has them.
        auto whole = [](float x, float y) { return gui::Point{std::round(x), std::round(y)}; };
        grab = whole(at_stage.origin.x + 150, at_stage.origin.y + 150);
        dropped = {grab.x + 60, grab.y - 30};
        slid = whole(at_zoom.origin.x + at_zoom.size.width * 0.25f, at_zoom.origin.y + 10);
        w.mouse_down(grab);
        w.mouse_move(dropped, gui::MouseButton::Left);
        w.mouse_up(dropped);
        w.click(slid);
        h.t.run_until_parked();
        ASSERT_TRUE(h.s().photo_edit.photo);
        framed = *h.s().photo_edit.photo;
        pw = framed.width(), ph = framed.height();
        for (std::size_t i = 0; i < framed.picture->pixels.size(); i += 4)
            reference.append(reinterpret_cast<const char*>(&framed.picture->pixels[i]), 3);
        h.t.app().quit();
    }
    // The drag and the slider both moved the frame off its start.
    ASSERT_NE(framed.zoom, 1.0f);
    ASSERT_NE(framed.offset_x, float(pw) / 2);
    const float side = float(std::min(pw, ph)) / framed.zoom;
    const auto left = std::uint32_t(std::max(framed.offset_x - side / 2, 0.0f));
    const auto top = std::uint32_t(std::max(framed.offset_y - side / 2, 0.0f));
    const std::uint32_t cut = std::min({std::uint32_t(side), pw - left, ph - top});

    test_team::TeamServer server(options);
    SignedInProgram sevo(server, "sevo-photo-window", prefs, "1280x940");
    ASSERT_TRUE(sevo.shown());
    const VirtualDisplay& display = sevo.display;
    const std::string& window = sevo.main_window;
    const Driver drive(sevo);
    ASSERT_TRUE(drive.ready(server));
    ASSERT_TRUE(drive.open_row(server, at_back, at_row, thread_path));
    const fs::path before = artifact_folder() / "sevo-photo-before.png";
    ASSERT_TRUE(screenshot(display, before));

    // The gear opens the settings panel, whose picture opens the dialog.
    ASSERT_TRUE(drive.click_shows(at_gear)) << "the gear opens no settings panel";
    const fs::path open = artifact_folder() / "sevo-photo-dialog.png";
    ASSERT_TRUE(drive.click_until(at_picture, [&] {
        return screenshot(display, open) && colours(open, at_stage).size() > 20;
    })) << "the preview is drawn";

    // The drag and the slider's press, each once the dialog is at rest, and
    // each seen to move the frame: done again, they would move it further.
    ASSERT_TRUE(comes_to_rest(display, window));
    EXPECT_TRUE(changes_after(display, window, [&] {
        drive.move(grab);
        on_display(display, "xdotool mousedown 1");
        drive.move({grab.x + 30, grab.y - 15});
        drive.move(dropped);
        on_display(display, "xdotool mouseup 1");
    })) << "the drag moves nothing";
    ASSERT_TRUE(point_at(display, window, {slid, {0, 0}}));
    EXPECT_TRUE(changes_after(display, window, [&] { on_display(display, "xdotool click 1"); }))
        << "the slider's press changes nothing";
    ASSERT_TRUE(comes_to_rest(display, window));
    (void)screenshot(display, artifact_folder() / "sevo-photo-framed.png");

    std::string jpeg;
    EXPECT_TRUE(drive.click_until(at_save, [&] {
        for (const auto& r : server.requests_to(picture_path))
            if (r.method == "POST")
                jpeg = r.body;
        return !jpeg.empty();
    })) << "the picture is posted";
    ASSERT_FALSE(jpeg.empty());
    const auto out = files.file("odeslano.jpg", jpeg);
    test_peer::write_file(artifact_folder() / "sevo-photo-sent.jpg", jpeg);
    const auto ref = files.file("ref.raw", reference);
    const std::string cmd = py + "upload " + out.string() + " " + ref.string() + " " +
                            std::to_string(pw) + " " + std::to_string(ph) + " " +
                            std::to_string(left) + " " + std::to_string(top) + " " +
                            std::to_string(cut);
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;

    // The server tells the account's windows; the window asks for the picture.
    const auto texts = server.live_events();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& t) {
        return t.find("spaces-changed") != std::string::npos;
    }));
    EXPECT_TRUE(soon([&] {
        for (const auto& r : server.requests_to(picture_path))
            if (r.method == "GET")
                return true;
        return false;
    })) << "the new picture is fetched";

    EXPECT_EQ(quit_program(display, sevo.main_window, *sevo.program), 0);
}

} // namespace
