// The real program in a real window against the loopback team server: the
// files place opens "Soubory", "Moje soubory" lists the root, "Projekty"
// opens and its crumb leads back; "Nahrát" and a file chosen in the
// toolkit's own file chooser post it into the folder; "Další",
// "Přejmenovat", a name and the dialog's button rename the row; "Stáhnout"
// leaves the file's bytes in the downloads folder. Where the controls lie is
// learnt from the same window drawn headless beforehand against a second
// server set up alike, put through the same steps.
#include "main_window_harness.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

// Xlib's macros come last.
#include "real_window.hpp"

namespace {

using namespace real_window;
using main_window_harness::SignedIn;

const char* const kRename = "plán 2026.txt";

// The own drive: "Projekty" with "plan.txt" in it. Gives the folder's id.
std::string set_up(test_team::TeamServer& server) {
    const std::string folder = server.add_drive_folder("me", "", "Projekty");
    server.add_drive_file("me", folder, "plan.txt", "řádek jedna\nřádek dvě\n");
    return folder;
}

struct Spots {
    gui::Bounds papers, own, folder, more, rename, name_go, get, top, upload;
};

std::string bytes_of(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(RealWindow, DriveBrowseUploadRenameDownload) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    const test_team::Options options = demo_options();
    const sevo_app::ui::WindowPrefs prefs = tall_window();
    const std::string menu_rename = "dropdown-menu:drive-more-0-menu-item-2";
    Spots at;
    std::string folder;
    {
        SignedIn h(options, nullptr, prefs, true);
        folder = set_up(h.server);
        gui::TestWindow& w = *h.main;
        w.window().set_inspecting(true);
        auto learn = [&](const std::string& id) {
            return h.learn(id, artifact_folder() / "sevo-drive-headless.png");
        };
        auto click = [&](const std::string& id) {
            EXPECT_TRUE(w.click(id)) << "headless: " << id;
            h.t.run_until_parked();
            w.draw();
        };
        at.papers = learn("place-papers");
        click("place-papers");
        EXPECT_NE(w.text("files-pane").find("Soubory"), std::string::npos) << "headless";
        at.own = learn("papers-tabs-tab-1");
        click("papers-tabs-tab-1");
        h.after("/api/spaces/me/drive", "GET", 0);
        at.folder = learn("drive-open-0");
        at.upload = learn("drive-upload");
        click("drive-open-0");
        h.after("/api/spaces/me/drive", "GET", 1);
        EXPECT_EQ(w.text("drive-path"), "Moje souboryProjekty") << "headless";
        at.top = learn("drive-crumb-top");
        at.get = learn("drive-get-0");
        at.more = learn("drive-more-0");
        click("drive-more-0");
        at.rename = learn(menu_rename);
        click(menu_rename);
        EXPECT_EQ(h.s().field_text(sevo_app::ui::FieldId::DriveName, h.t.app()), "plan.txt")
            << "headless";
        w.keystrokes("ctrl-a");
        w.type_text(kRename);
        w.draw();
        at.name_go = learn("drive-name-go");
        h.t.app().quit();
    }

    test_team::TeamServer server(options);
    folder = set_up(server);
    test_peer::TempDir downloads("sevo-drive-downloads");
    test_peer::EnvGuard env;
    env.set("XDG_DOWNLOAD_DIR", downloads.path().string());
    SignedInProgram sevo(server, "sevo-drive-window", prefs, "1280x1940");
    ASSERT_TRUE(sevo.shown());
    Driver drive(sevo);
    ASSERT_TRUE(drive.ready(server));
    const std::string listing = "/api/spaces/me/drive";

    drive.click(at.papers);
    std::this_thread::sleep_for(700ms);
    drive.click(at.own);
    EXPECT_TRUE(soon([&] { return request_count(server, listing, "GET") > 0; }))
        << "the own files are listed";
    std::this_thread::sleep_for(700ms);
    drive.click(at.folder);
    EXPECT_TRUE(soon([&] { return request_count(server, listing, "GET") > 1; }))
        << "the folder is listed";
    std::this_thread::sleep_for(700ms);
    (void)drive.shot("sevo-drive-folder.png");

    // Upload through the toolkit's chooser: its location entry takes the path.
    const fs::path chosen = sevo.home.path() / "zprava.txt";
    std::ofstream(chosen, std::ios::binary) << "nahraný obsah";
    drive.click(at.upload);
    std::this_thread::sleep_for(1500ms);
    (void)drive.shot("sevo-drive-chooser.png");
    drive.key("ctrl+l");
    drive.type(chosen.string());
    drive.key("Return");
    EXPECT_TRUE(soon([&] { return request_count(server, listing + "/upload", "POST") > 0; }))
        << "the chosen file is posted";
    const auto posts = server.requests_to(listing + "/upload");
    if (!posts.empty()) {
        EXPECT_EQ(posts[0].header("x-sevo-parent"), folder);
        EXPECT_EQ(posts[0].body, "nahraný obsah");
    }
    std::this_thread::sleep_for(1000ms);

    // Rename the first row from its menu.
    drive.click(at.more);
    std::this_thread::sleep_for(500ms);
    drive.click(at.rename);
    std::this_thread::sleep_for(700ms);
    drive.key("ctrl+a");
    drive.type(kRename);
    (void)drive.shot("sevo-drive-rename.png");
    drive.click(at.name_go);
    bool renamed = soon([&] {
        for (const auto& e : server.drive_entries("me"))
            if (e.name == kRename)
                return true;
        return false;
    });
    EXPECT_TRUE(renamed) << "the row is renamed";
    std::this_thread::sleep_for(700ms);

    // Download it back, byte for byte.
    drive.click(at.get);
    fs::path saved;
    EXPECT_TRUE(soon([&] {
        for (const auto& entry : fs::directory_iterator(downloads.path()))
            saved = entry.path();
        return !saved.empty();
    })) << "the file is saved in the downloads folder";
    if (!saved.empty()) {
        EXPECT_EQ(bytes_of(saved), "řádek jedna\nřádek dvě\n");
    }

    // The root's crumb leads back.
    const std::size_t before = request_count(server, listing, "GET");
    drive.click(at.top);
    EXPECT_TRUE(soon([&] { return request_count(server, listing, "GET") > before; }))
        << "the crumb lists the root";
    std::this_thread::sleep_for(500ms);
    (void)drive.shot("sevo-drive-root.png");

    on_display(sevo.display, "xdotool key ctrl+q");
    EXPECT_EQ(sevo.program->wait(15s), 0);
}

} // namespace
