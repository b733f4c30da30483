// The real program in a real window against the loopback team server with
// its demo team: the user menu sets "Nerušit" (the server is told
// {"status":"do-not-disturb","until":null}) and, through "Nastavit stavovou
// zprávu", a note; a right click on a member's face in the channel's
// information panel offers the person menu, whose "Chat" asks for the
// direct chat, which opens. Where each
// element lies is learnt from the same window drawn headless beforehand
// against a second server with the same demo, put through the same steps.
#include "main_window_harness.hpp"
#include "test_peer/deadline.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

// Xlib's macros come last.
#include "real_window.hpp"

namespace {

using namespace real_window;
using main_window_harness::SignedIn;

// What the steps click, learnt headless.
struct Spots {
    // Bounds in the window's own coordinates. They are filled in the headless run and clicked in
    // the real one, so they hold only while both windows share the same preferences and the same
    // demo data.
    gui::Bounds me, status, dnd, note, note_save, info, face, chat;
};

// Compared with the request body character for character, so the order of the keys and the
// explicit null count, not just the meaning of the JSON.
constexpr const char* kDnd = R"({"status":"do-not-disturb","until":null})";
constexpr const char* kNote = R"({"note":"Na obědě","note_until":null})";

TEST(RealWindow, UserMenuStatusNoteAndThePersonMenu) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    const test_team::Options options = demo_options();
    const sevo_app::ui::WindowPrefs prefs = tall_window();
    // The server here is a temporary that is gone after this line; its ids are used for both later
    // servers, which rests on equal options giving an equal demo.
    const auto d = test_team::TeamServer(options).demo();
    const std::string face = "info-face-" + std::to_string(d.petr);
    const std::string face_menu = "context-menu-info-face-menu-" + std::to_string(d.petr);
    const std::string direct_body =
        "{\"with\":" + std::to_string(d.petr) + ",\"domain\":" + std::to_string(d.domain) + "}";
    Spots at;
    // The space of the direct chat as the headless server numbered it. The real run builds a path
    // from it for the second server, so both runs must create the same spaces in the same order.
    std::int64_t direct = 0;
    {
        // Lives in its own block, so the headless window and its server are gone before the real
        // program starts.
        SignedIn h(options, nullptr, prefs, true);
        gui::TestWindow& w = *h.main;
        w.window().set_inspecting(true);
        const auto png = artifact_folder() / "sevo-people-headless.png";
        auto learn = [&](const std::string& id) { return h.learn(id, png); };
        at.me = learn("me");
        ASSERT_TRUE(w.click("me"));
        at.status = learn("user-menu-item-2");
        // The submenu opens on hover, not on a click: the pointer has to rest on the middle of the
        // status row before the submenu's item can be located.
        w.mouse_move({at.status.origin.x + at.status.size.width / 2,
                      at.status.origin.y + at.status.size.height / 2});
        at.dnd = learn("user-menu-sub-1-item-2");
        ASSERT_TRUE(w.click("user-menu-sub-1-item-2"));
        // The last argument equals the number of posts to this path made before the click: 0 for
        // the status, 1 for the note below.
        h.after("/api/status", "POST", 0);
        EXPECT_EQ(request_bodies(h.server, "/api/status", "POST"), std::vector<std::string>{kDnd});

        ASSERT_TRUE(w.click("me"));
        at.note = learn("user-menu-item-3");
        ASSERT_TRUE(w.click("user-menu-item-3"));
        at.note_save = learn("note-save");
        w.type_text("Na obědě");
        ASSERT_TRUE(w.click("note-save"));
        h.after("/api/status", "POST", 1);
        // The earlier status post is still in the list, so the note is the last entry and not the
        // sole one.
        EXPECT_EQ(request_bodies(h.server, "/api/status", "POST").back(), kNote);

        // Each element is located only once the step before has brought it up: the toggle first,
        // then the face in the opened panel, then the item in the face's menu.
        at.info = learn("info-toggle");
        ASSERT_TRUE(w.click("info-toggle"));
        at.face = learn(face);
        ASSERT_TRUE(w.click(face, gui::MouseButton::Right));
        at.chat = learn(face_menu + "-item-0");
        EXPECT_EQ(w.text(face_menu + "-item-0"), "Chat");
        ASSERT_TRUE(w.click(face_menu + "-item-0"));
        h.after("/api/direct", "POST", 0);
        EXPECT_EQ(request_bodies(h.server, "/api/direct", "POST"),
                  std::vector<std::string>{direct_body});
        // Being on a space is not enough to tell that the chat opened, because the general channel
        // is a space too; the id has to differ from it as well.
        EXPECT_TRUE(h.t.run_until(
            [&] {
                const auto& pane = h.s().nav.pane;
                return pane.kind == sevo_app::ui::PaneKind::Space && pane.id != d.general;
            },
            test_peer::time_left()))
            << "headless: the direct chat opens";
        direct = h.s().nav.pane.id;
        h.t.app().quit();
    }

    test_team::TeamServer server(options);
    // Takes the same preferences as the headless window, since the learnt bounds would miss their
    // elements in a window of another size.
    SignedInProgram sevo(server, "sevo-people-window", prefs, "1280x1940");
    ASSERT_TRUE(sevo.shown());
    Driver drive(sevo);
    ASSERT_TRUE(drive.ready(server));

    // "Nerušit" from the status submenu, which opens under the pointer.
    EXPECT_TRUE(changes_after(drive.display, drive.window, [&] { drive.click(at.me); }))
        << "the user's menu does not open";
    // Same point as in the headless run, the middle of the status row; without this move the
    // submenu would not be there for the next click.
    drive.move({at.status.origin.x + at.status.size.width / 2,
                at.status.origin.y + at.status.size.height / 2});
    (void)drive.shot("sevo-people-status-menu.png");
    drive.click(at.dnd);
    // The program runs in a process of its own, so the request arrives some time after the click
    // and has to be waited for.
    EXPECT_TRUE(soon([&] { return request_count(server, "/api/status", "POST") > 0; }))
        << "the status is sent";
    // Equality with a list of one also fails if the click sent the status twice.
    EXPECT_EQ(request_bodies(server, "/api/status", "POST"), std::vector<std::string>{kDnd});
    (void)comes_to_rest(drive.display, drive.window, kSettles);
    (void)drive.shot("sevo-people-status-set.png");

    // The note, through "Nastavit stavovou zprávu".
    EXPECT_TRUE(changes_after(drive.display, drive.window, [&] { drive.click(at.me); }))
        << "the user's menu does not open";
    // Waits for the dialog to show up on screen before typing, or the first letters could go to
    // the window behind it.
    EXPECT_TRUE(changes_after(drive.display, drive.window, [&] { drive.click(at.note); }))
        << "the note's dialog does not open";
    drive.type("Na obědě");
    (void)drive.shot("sevo-people-note.png");
    drive.click(at.note_save);
    // More than one, because the status post from the first part is already counted.
    EXPECT_TRUE(soon([&] { return request_count(server, "/api/status", "POST") > 1; }))
        << "the note is sent";
    const auto sent = request_bodies(server, "/api/status", "POST");
    // Has to be fatal: the next line indexes the second entry, which does not exist if the note
    // was never sent.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], kNote);

    // The person menu on Petr's face in the information panel, and its "Chat".
    const std::string members = path_with("/api/spaces/{}/members", d.general);
    // The members may have been read before the panel is opened, so the test remembers the count
    // and looks for growth instead of a first request.
    const std::size_t member_loads = request_count(server, members, "GET");
    EXPECT_TRUE(drive.click_until(at.info, [&] { return request_count(server, members, "GET") > member_loads; }))
        << "the information panel asks for no members";
    EXPECT_TRUE(comes_to_rest(drive.display, drive.window)) << "the information panel never comes to rest";
    EXPECT_TRUE(changes_after(drive.display, drive.window, [&] {
        // Button 3 is the right button, which the person menu needs. With --window the coordinates
        // count from the window's corner, as the learnt bounds do, and the casts cut them to whole
        // pixels.
        on_display(sevo.display,
                   "xdotool mousemove --window " + sevo.main_window + " " +
                       std::to_string(int(at.face.origin.x + at.face.size.width / 2)) + " " +
                       std::to_string(int(at.face.origin.y + at.face.size.height / 2)) + " click 3");
    })) << "the person menu does not open";
    (void)drive.shot("sevo-people-person-menu.png");
    const std::string chat_path = path_with("/api/spaces/{}/chat", direct);
    // Taken before the click, so that a read of the chat made earlier does not pass for its
    // opening.
    const std::size_t chats = request_count(server, chat_path, "GET");
    EXPECT_TRUE(drive.click_until(at.chat, [&] { return request_count(server, "/api/direct", "POST") > 0; }))
        << "the direct chat is asked for";
    EXPECT_EQ(request_bodies(server, "/api/direct", "POST"), std::vector<std::string>{direct_body});
    // The post only asks for the direct chat; reading that chat's messages is what shows that the
    // window went on to open it.
    EXPECT_TRUE(soon([&] { return request_count(server, chat_path, "GET") > chats; }))
        << "the direct chat opens";
    (void)comes_to_rest(drive.display, drive.window);
    (void)drive.shot("sevo-people-direct.png");

    // The closing check: a crash or an error while shutting down shows as an exit code other than
    // 0.
    EXPECT_EQ(quit_program(sevo.display, sevo.main_window, *sevo.program), 0);
}

} // namespace
