// The real program in a real window against the loopback team server: the
// files place opens "Soubory", "Moje soubory" lists the root, "Projekty"
// opens and its crumb leads back; "Nahrát" and a file chosen in the
// toolkit's own file chooser post it into the folder; "Další",
// "Přejmenovat", a name and the dialog's button rename the row; "Stáhnout"
// leaves the file's bytes in the downloads folder. Where the controls lie is
// learnt from the same window drawn headless beforehand against a second
// server set up alike, put through the same steps.
#include "main_window_harness.hpp"
#include "sevo_app/ui/files/files.hpp"

#include "jsonkit/read.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <string>

#include "held_lock.hpp"
#include "soubory/place.hpp"
#include "test_peer/deadline.hpp"

// Xlib's macros come last.
#include "real_window.hpp"

namespace {

using namespace real_window;
using main_window_harness::SignedIn;

// Has a space and a non-ASCII letter on purpose of the checks below: the name typed at the
// keyboard must reach the server as these same UTF-8 bytes, because the entry's name is compared
// with this literal.
const char* const kRename = "plán 2026.txt";

// The own drive: "Projekty" with "plan.txt" in it. Gives the folder's id.
std::string set_up(test_team::TeamServer& server) {
    // An empty parent means the root. The twin's server and the real one are both filled through
    // this function, so rows and bounds agree between them.
    const std::string folder = server.add_drive_folder("me", "", "Projekty");
    server.add_drive_file("me", folder, "plan.txt", "řádek jedna\nřádek dvě\n");
    return folder;
}

// Places learnt in the twin and clicked in the real window. They hold only while both windows have
// the same size and prefs and have gone through the same steps. A step added to one half of the
// test has to be added to the other.
struct Spots {
    gui::Bounds papers, own, folder, more, rename, name_go, get, top, upload;
};

// Binary mode keeps line ends as they are. A file that can't be opened gives an empty string
// rather than an exception, so the caller's comparison is what fails.
std::string bytes_of(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The headless twin of the real window: where a control lies, and a click
// on it as the real window will get it.
struct Twin : SignedIn {
    fs::path png;
    // Inspecting is switched on here, before the first lookup by id, and stays on for the twin's
    // whole life.
    Twin(const test_team::Options& o, const sevo_app::ui::WindowPrefs& prefs, const char* shot)
        : SignedIn(o, nullptr, prefs, true), png(artifact_folder() / shot) {
        main->window().set_inspecting(true);
    }
    // Gives the bounds as they are at this moment. Ask before the click that changes the view:
    // afterwards the control may have moved or gone.
    gui::Bounds at(const std::string& id) { return learn(id, png); }
    // Lets the app run until it has nothing left to do and then draws, so that the next lookup or
    // text reads the frame after the click. A control that isn't found is recorded as a failure,
    // but the steps go on.
    void click(const std::string& id) {
        EXPECT_TRUE(main->click(id)) << "headless: " << id;
        t.run_until_parked();
        main->draw();
    }
    // The files place, then its own files once listed.
    void own_files(gui::Bounds& papers, gui::Bounds& own) {
        // Each place is learnt before its own click, as the tab can be found only once the files
        // place is open. The final wait is for the first listing request, so callers can look up
        // rows straight away.
        papers = at("place-papers");
        click("place-papers");
        own = at("papers-tabs-tab-1");
        click("papers-tabs-tab-1");
        after("/api/spaces/me/drive", "GET", 0);
    }
};

// The real program with a downloads folder of its own.
struct WithDownloads {
    // The order of these members matters. They are destroyed from the last to the first: the
    // program ends, then the environment is put back, and only then does the folder that the
    // program saves into go away.
    test_peer::TempDir downloads;
    test_peer::EnvGuard env;
    // Optional so that the start can wait for the constructor's body. As a plain member the
    // program would start before the downloads variable is set and would not inherit it.
    std::optional<SignedInProgram> sevo;
    WithDownloads(test_team::TeamServer& server, const char* name,
                  const sevo_app::ui::WindowPrefs& prefs)
        : downloads(std::string(name) + "-downloads") {
        env.set("XDG_DOWNLOAD_DIR", downloads.path().string());
        sevo.emplace(server, name, prefs, "1280x1940");
    }
};

// The real program's files place, then its own files once listed.
void own_files(const Driver& drive, const test_team::TeamServer& server, const gui::Bounds& papers,
               const gui::Bounds& own) {
    // The tab is clicked only after this click has changed the window, since its bounds were
    // learnt with the files place already open.
    EXPECT_TRUE(drive.click_shows(papers)) << "the files place does not show";
    // The count rises when the server gets the request, which is before the rows are painted.
    // Hence the wait for the window to come to rest: callers click on a row next.
    EXPECT_TRUE(drive.click_until(own, [&] { return request_count(server, "/api/spaces/me/drive", "GET") > 0; }))
        << "the own files are listed";
    (void)comes_to_rest(drive.display, drive.window);
}

// Runs in two halves. The block with the twin fills the spots and ends, server included, before
// the real server and program start. What the second half needs is therefore declared outside that
// block.
TEST(RealWindow, DriveBrowseUploadRenameDownload) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    const test_team::Options options = demo_options();
    const sevo_app::ui::WindowPrefs prefs = tall_window();
    // The id is built from the row and the entry's position in its menu, here row 0 and position
    // 2. A reordered menu would open something else, which the check of the name field after the
    // click would catch.
    const std::string menu_rename = "dropdown-menu:drive-more-0-menu-item-2";
    Spots at;
    std::string folder;
    {
        Twin h(options, prefs, "sevo-drive-headless.png");
        // This id belongs to the twin's server. The variable is set again from the real server,
        // and only that second value is compared with the upload's parent.
        folder = set_up(h.server);
        gui::TestWindow& w = *h.main;
        auto learn = [&](const std::string& id) { return h.at(id); };
        auto click = [&](const std::string& id) { h.click(id); };
        h.own_files(at.papers, at.own);
        EXPECT_NE(w.text("files-pane").find("Soubory"), std::string::npos) << "headless";
        at.folder = learn("drive-open-0");
        // Learnt at the root but clicked in the real window when the folder is open, so the button
        // has to lie at the same place in both views.
        at.upload = learn("drive-upload");
        click("drive-open-0");
        (void)learn("drive-crumb-0"); // the folder's listing has come
        // The text of the crumbs comes joined without a separator: "Moje soubory" and "Projekty"
        // read as one word.
        EXPECT_EQ(w.text("drive-path"), "Moje souboryProjekty") << "headless";
        at.top = learn("drive-crumb-top");
        // Learnt with "plan.txt" as the folder's only row, but used after the upload has added
        // "zprava.txt". The seeded file has to stay in row 0, under its old name and its new one,
        // or the rename and the download would hit the other file.
        at.get = learn("drive-get-0");
        at.more = learn("drive-more-0");
        click("drive-more-0");
        at.rename = learn(menu_rename);
        click(menu_rename);
        // The field starts with the present name, which also proves that the menu entry clicked
        // was the one for renaming.
        EXPECT_EQ(h.s().field_text(sevo_app::ui::FieldId::DriveName, h.t.app()), "plan.txt")
            << "headless";
        // Selecting everything first makes the typed text replace "plan.txt" instead of being
        // added to it.
        w.keystrokes("ctrl-a");
        w.type_text(kRename);
        w.draw();
        // Only the button's place is needed, so the twin neither presses it nor uploads anything.
        // The real window alone does both.
        at.name_go = learn("drive-name-go");
        h.t.app().quit();
    }

    test_team::TeamServer server(options);
    folder = set_up(server);
    WithDownloads real(server, "sevo-drive-window", prefs);
    SignedInProgram& sevo = *real.sevo;
    const fs::path downloads = real.downloads.path();
    ASSERT_TRUE(sevo.shown());
    Driver drive(sevo);
    ASSERT_TRUE(drive.ready(server));
    const std::string listing = "/api/spaces/me/drive";

    own_files(drive, server, at.papers, at.own);
    // The root and the folder are listed through the same path. The first request was the root's,
    // so only a second one shows that the folder was opened.
    EXPECT_TRUE(drive.click_until(at.folder, [&] { return request_count(server, listing, "GET") > 1; }))
        << "the folder is listed";
    (void)comes_to_rest(drive.display, drive.window);
    (void)drive.shot("sevo-drive-folder.png");

    // Upload through the toolkit's chooser: its location entry takes the path.
    const fs::path chosen = sevo.home.path() / "zprava.txt";
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // on disk before the chooser can offer it.
    std::ofstream(chosen, std::ios::binary) << "nahraný obsah";
    // The chooser is titled in the program's words, not by its identifier.
    std::string chooser;
    // The search is given no waiting time, because the condition is asked again and again while
    // the click is tried. The assignment inside it leaves the window's id in "chooser" for the
    // steps below, and it stays empty if none was found.
    EXPECT_TRUE(drive.click_until(at.upload, [&] {
        return !(chooser = find_window(sevo.display, "^Vybrat soubor$", 0s)).empty();
    })) << "no chooser titled \"Vybrat soubor\"; the display shows \""
        << on_display(sevo.display, "xdotool search --name . getwindowname %@").second << "\"";
    // The keys once the chooser is drawn and has the keyboard.
    if (!chooser.empty()) {
        (void)comes_to_rest(sevo.display, chooser);
        // The chooser is a window of its own, so the keyboard has to be moved to it before the
        // path is typed.
        on_display(sevo.display, "xdotool windowfocus --sync " + chooser);
    }
    (void)drive.shot("sevo-drive-chooser.png");
    // Going by the keyboard needs no bounds inside the chooser, which the twin never opens.
    drive.key("ctrl+l");
    drive.type(chosen.string());
    drive.key("Return");
    EXPECT_TRUE(soon([&] { return request_count(server, listing + "/upload", "POST") > 0; }))
        << "the chosen file is posted";
    const auto posts = server.requests_to(listing + "/upload");
    // The expectation above doesn't stop the test, so the list may be empty here and taking its
    // first element would be undefined.
    if (!posts.empty()) {
        // The header has to name the opened folder. An upload to the root would not carry this id.
        EXPECT_EQ(posts[0].header("x-sevo-parent"), folder);
        EXPECT_EQ(posts[0].body, "nahraný obsah");
    }
    // The main window again, with the uploaded row.
    EXPECT_TRUE(window_gone(sevo.display, "^Vybrat soubor$")) << "the chooser stays";
    // Done only after the chooser is gone, so that the two windows don't compete for the keys that
    // follow.
    on_display(sevo.display, "xdotool windowfocus --sync " + drive.window);
    (void)comes_to_rest(drive.display, drive.window);

    // Rename the first row from its menu.
    ASSERT_TRUE(drive.click_shows(at.more)) << "the row's menu does not open";
    // The entry can be clicked only while the row's menu is open. Both steps are assertions
    // because the keys after them would otherwise go to whatever has the focus.
    ASSERT_TRUE(drive.click_shows(at.rename)) << "\"Přejmenovat\" opens no name field";
    drive.key("ctrl+a");
    EXPECT_TRUE(drive.type_shows(kRename)) << "the name field shows no new name";
    (void)drive.shot("sevo-drive-rename.png");
    // Asks for the name the server holds, not merely for a request: a rename that was sent but not
    // carried out doesn't pass.
    const bool renamed = drive.click_until(at.name_go, [&] {
        for (const auto& e : server.drive_entries("me"))
            if (e.name == kRename)
                return true;
        return false;
    });
    EXPECT_TRUE(renamed) << "the row is renamed";
    (void)comes_to_rest(drive.display, drive.window);

    // Download it back, byte for byte.
    fs::path saved;
    // The folder was made for this program alone, so any entry in it is the download. The name it
    // was saved under is not checked.
    EXPECT_TRUE(drive.click_until(at.get, [&] {
        for (const auto& entry : fs::directory_iterator(downloads))
            saved = entry.path();
        return !saved.empty();
    })) << "the file is saved in the downloads folder";
    if (!saved.empty()) {
        // The text also tells the rows apart: had row 0 become the uploaded file, "nahraný obsah"
        // would be here.
        EXPECT_EQ(bytes_of(saved), "řádek jedna\nřádek dvě\n");
    }

    // The root's crumb leads back.
    const std::size_t before = request_count(server, listing, "GET");
    EXPECT_TRUE(drive.click_until(at.top, [&] { return request_count(server, listing, "GET") > before; }))
        << "the crumb lists the root";
    (void)comes_to_rest(drive.display, drive.window);
    (void)drive.shot("sevo-drive-root.png");

    // The exit status is part of the test: a program that crashes while closing fails here even if
    // every step before it passed.
    EXPECT_EQ(quit_program(sevo.display, sevo.main_window, *sevo.program), 0);
}

// The own drive with "plan.txt" at its root; new links of it need a reason.
void set_up_share(test_team::TeamServer& server) {
    server.add_drive_file("me", "", "plan.txt", "obsah");
    // The last argument is the wording the dialog has to show again, as "Odkaz chce důvod: mimo
    // firmu".
    server.set_link_policy("me", "reason", "mimo firmu");
}

// The password field and the send button are learnt twice, before and after the reason is asked,
// because the dialog has a different content then and may place them elsewhere.
struct ShareSpots {
    gui::Bounds papers, own, share, edit, days, password, go, reason, password_again,
        go_with_reason, revoke;
    gui::Bounds more, versions, version_get, remove, bin, restore;
    // The dialog asking a reason, the link made, the versions and the bin.
    gui::RenderedImage asking, made, listed, binned;
};

// A link is asked for twice: the first attempt is refused for want of a reason, the second carries
// it. Then the link is revoked, a version is downloaded, and the file goes to the bin and back.
// Pictures drawn by the twin tell when the real window has reached a state that no request count
// can show.
TEST(RealWindow, DriveShareVersionsTrash) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/xclip"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    const test_team::Options options = demo_options();
    const sevo_app::ui::WindowPrefs prefs = tall_window();
    // The entry's position is appended where it is used: "0" for the versions and "6" for
    // "Odstranit".
    const std::string menu = "dropdown-menu:drive-more-0-menu-item-";
    const char* password = "tajne heslo";
    const char* reason = "pro klienta";
    ShareSpots at;
    std::string item;
    {
        Twin h(options, prefs, "sevo-drive-share-headless.png");
        set_up_share(h.server);
        item = h.server.drive_entries("me").at(0).id;
        const std::string links = "/api/spaces/me/drive/items/" + item + "/links";
        gui::TestWindow& w = *h.main;
        auto learn = [&](const std::string& id) { return h.at(id); };
        auto click = [&](const std::string& id) { h.click(id); };
        h.own_files(at.papers, at.own);
        at.share = learn("drive-share-0");
        click("drive-share-0");
        // Position 1 of this choice must be sent as "gives" with "edit", and position 2 of the
        // days as 30. The second half reads both from the request's body.
        at.edit = learn("share-gives-1");
        click("share-gives-1");
        at.days = learn("share-days-2");
        click("share-days-2");
        at.password = learn("DrivePass");
        click("DrivePass");
        w.type_text(password);
        w.draw();
        at.go = learn("share-go");
        click("share-go");
        h.after(links, "POST", 0);
        // That the request was answered is not enough: the app has to take in the refusal before
        // the dialog can be drawn with its reason field.
        EXPECT_TRUE(h.t.run_until([&] { return h.s().drive.share && h.s().drive.share->check; }, test_peer::time_left()))
            << "headless: the server asks a reason";
        w.draw();
        EXPECT_NE(w.text("share-check").find("Odkaz chce důvod: mimo firmu"), std::string::npos)
            << "headless";
        at.reason = learn("ConsentReason");
        // Rendered before the field is clicked, so it shows the field empty and without focus, as
        // the real window does when the two are compared.
        at.asking = w.render();
        click("ConsentReason");
        w.type_text(reason);
        w.draw();
        // Sending clears the password, even when the link is refused. The second attempt has to
        // type it again or the link would be made without one.
        EXPECT_EQ(h.s().field_text(sevo_app::ui::FieldId::DrivePass, h.t.app()), "")
            << "headless: the first attempt took the password";
        at.password_again = learn("DrivePass");
        click("DrivePass");
        w.type_text(password);
        w.draw();
        EXPECT_EQ(w.text("share-go"), "Kopírovat odkaz s důvodem") << "headless";
        at.go_with_reason = learn("share-go");
        // The two times enclose the making of the link. If midnight passes between them the
        // expected day differs, and the line may show either.
        const std::time_t made_from = std::time(nullptr);
        click("share-go");
        h.after(links, "POST", 1);
        const std::time_t made_by = std::time(nullptr);
        EXPECT_TRUE(h.t.run_until([&] { return h.s().drive.share && !h.s().drive.share->links.empty(); }, test_peer::time_left()));
        w.draw();
        at.revoke = learn("share-revoke-0");
        at.made = w.render();
        const std::string line = w.text("share-link-0");
        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix.
        EXPECT_EQ(line.rfind("Upravovat, do ", 0), 0u) << "headless: " << line;
        // 30 days from the day it was made, by the clock, not by the server's
        // seeded records.
        auto until = [](std::time_t made) {
            // A link made on 10 March gives 9 April: 21 days lead to 31 March and nine more
            // follow. The text looked for is then ", do 9. 4.,". Months count from 0 in the
            // structure, hence the one added, and the words and comma around the date keep 9 from
            // matching inside 19.
            const std::time_t end = made + 30 * 86400;
            std::tm t{};
            localtime_r(&end, &t);
            return ", do " + std::to_string(t.tm_mday) + ". " + std::to_string(t.tm_mon + 1) + ".,";
        };
        EXPECT_TRUE(line.find(until(made_from)) != std::string::npos ||
                    line.find(until(made_by)) != std::string::npos)
            << "headless: " << line << " is not" << until(made_from);
        EXPECT_TRUE(line.ends_with(", s heslem, Jana Nováková")) << "headless: " << line;
        // The dialog has to be closed and the window drawn again before the row's menu button is
        // learnt and clicked.
        w.keystrokes("escape");
        h.t.run_until_parked();
        w.draw();
        at.more = learn("drive-more-0");
        click("drive-more-0");
        at.versions = learn(menu + "0");
        click(menu + "0");
        h.after("/api/spaces/me/drive/items/" + item + "/versions", "GET", 0);
        at.version_get = learn("drive-version-get-0-1");
        at.listed = w.render();
        click("drive-more-0");
        at.remove = learn(menu + "6");
        EXPECT_EQ(w.text(menu + "6"), "Odstranit") << "headless";
        click(menu + "6");
        // Waits on the app's own listing, which is null while none is held. The row must be gone
        // from it before the bin is opened.
        EXPECT_TRUE(h.t.run_until(
            [&] {
                const auto* d = sevo_app::ui::files::listing(h.s(), sevo_app::net::DrivePlace::own());
                return d && d->items.empty();
            },
            test_peer::time_left()))
            << "headless: the row goes";
        at.bin = learn("drive-bin");
        click("drive-bin");
        h.after("/api/spaces/me/drive/trash", "GET", 0);
        at.restore = learn("drive-restore-0");
        at.binned = w.render();
        h.t.app().quit();
    }

    test_team::TeamServer server(options);
    set_up_share(server);
    // The id learnt from the twin's server is used in the paths below. Were the ids to differ,
    // those conditions would wait for requests that can't come.
    ASSERT_EQ(server.drive_entries("me").at(0).id, item) << "both servers name the item alike";
    const std::string links = "/api/spaces/me/drive/items/" + item + "/links";
    WithDownloads real(server, "sevo-drive-share-window", prefs);
    SignedInProgram& sevo = *real.sevo;
    ASSERT_TRUE(sevo.shown());
    Driver drive(sevo);
    ASSERT_TRUE(drive.ready(server));

    own_files(drive, server, at.papers, at.own);

    // "Sdílet", "Upravovat", "30 dní", a password, "Kopírovat odkaz": a reason is asked.
    const auto like = [&](const gui::RenderedImage& painted, const gui::Bounds& region, const char* name) {
        // The region is that of one control, so the picture is held against the window where that
        // control must appear.
        return comes_to_show(drive.display, drive.window, painted, region, name);
    };
    ASSERT_TRUE(drive.click_shows(at.share)) << "\"Sdílet\" opens no dialog";
    // These clicks send nothing the test could wait for. Whether they took effect is seen later,
    // in the body of the second request.
    drive.click(at.edit);
    drive.click(at.days);
    drive.click(at.password);
    EXPECT_TRUE(drive.type_shows(password)) << "the password field shows nothing typed";
    EXPECT_TRUE(drive.click_until(at.go, [&] { return request_count(server, links, "POST") > 0; }));
    // The first request being counted doesn't mean its refusal is on screen. The reason field has
    // to be painted before it can be clicked.
    EXPECT_TRUE(like(at.asking, at.reason, "sevo-drive-share-reason")) << "no field for the reason";
    (void)drive.shot("sevo-drive-share-reason.png");
    drive.click(at.reason);
    EXPECT_TRUE(drive.type_shows(reason)) << "the reason field shows nothing typed";
    drive.click(at.password_again);
    EXPECT_TRUE(drive.type_shows(password)) << "the password field shows nothing typed";
    EXPECT_TRUE(drive.click_until(at.go_with_reason, [&] { return request_count(server, links, "POST") > 1; }))
        << "the link goes again with the reason";
    const auto posts = request_bodies(server, links, "POST");
    // Exactly two: a click repeated too often would have asked for a further link. It also guards
    // the index used next.
    ASSERT_EQ(posts.size(), 2u);
    auto sent = jsonkit::parse(posts[1]);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->get("consent")->get_string(), reason);
    EXPECT_EQ(sent->get("password")->get_string(), password);
    EXPECT_EQ(sent->get("gives")->get_string(), "edit");
    EXPECT_EQ(sent->get("days")->as_number()->i64(), 30);
    // The program can copy the address only after the server's answer, so the clipboard is asked
    // repeatedly. Only the start of the address is compared, as the rest is the server's to
    // choose.
    EXPECT_TRUE(soon([&] {
        return on_display(sevo.display, "xclip -o -selection clipboard").second.rfind(
                   server.base_url() + "/s/", 0) == 0;
    })) << "the link is on the clipboard";
    EXPECT_TRUE(like(at.made, at.revoke, "sevo-drive-share-made")) << "the made link shows no \"Odebrat\"";
    (void)drive.shot("sevo-drive-share-made.png");
    // The test doesn't know the link's id, so it looks through all requests for the path's ending
    // instead of a full path.
    EXPECT_TRUE(drive.click_until(at.revoke, [&] {
        for (const auto& r : server.requests())
            if (r.method == "POST" && r.path.ends_with("/revoke"))
                return true;
        return false;
    })) << "\"Odebrat\" revokes the link";
    EXPECT_TRUE(drive.key_shows("Escape")) << "Escape leaves the dialog open";
    (void)drive.shot("sevo-drive-share-closed.png");

    // The versions, and the first one downloaded.
    ASSERT_TRUE(drive.click_shows(at.more)) << "the row's menu does not open";
    // The pointer leaves the button first: its tooltip would cover the
    // first entry.
    drive.move({at.versions.origin.x + at.versions.size.width / 2,
                at.versions.origin.y + at.versions.size.height / 2});
    (void)drive.shot("sevo-drive-share-menu.png");
    EXPECT_TRUE(drive.click_until(at.versions, [&] {
        return request_count(server, "/api/spaces/me/drive/items/" + item + "/versions", "GET") > 0;
    }));
    // The version's button is clicked only once its row is painted, which comes later than the
    // request counted above.
    EXPECT_TRUE(like(at.listed, at.version_get, "sevo-drive-share-versions")) << "no version listed";
    EXPECT_TRUE(drive.click_until(at.version_get, [&] {
        // The ampersand in the search means that the version must follow another parameter in the
        // query.
        for (const auto& r : server.requests_to("/api/spaces/me/drive/items/" + item))
            if (r.query.find("&version=1") != std::string::npos)
                return true;
        return false;
    })) << "the version is asked for";

    // "Odstranit", "Koš", "Obnovit", and "Koš" again shows it back in its folder.
    ASSERT_TRUE(drive.click_shows(at.more)) << "the row's menu does not open";
    // Binning marks the entry and keeps it in the server's list, so taking the first one stays
    // valid here and when the same mark is cleared by the restore.
    EXPECT_TRUE(drive.click_until(at.remove, [&] { return server.drive_entries("me").at(0).binned; }));
    (void)comes_to_rest(drive.display, drive.window);
    ASSERT_TRUE(drive.click_shows(at.bin)) << "the bin does not show";
    EXPECT_TRUE(like(at.binned, at.restore, "sevo-drive-share-bin")) << "the bin lists nothing to restore";
    (void)drive.shot("sevo-drive-share-bin.png");
    EXPECT_TRUE(drive.click_until(at.restore, [&] { return !server.drive_entries("me").at(0).binned; }))
        << "restored";
    (void)comes_to_rest(drive.display, drive.window);
    // Counted after the window has come to rest, so that a listing caused by the restore itself
    // isn't taken for the one that follows the click. The same button that opened the bin leads
    // back out of it.
    const std::size_t lists = request_count(server, "/api/spaces/me/drive", "GET");
    EXPECT_TRUE(drive.click_until(at.bin, [&] { return request_count(server, "/api/spaces/me/drive", "GET") > lists; }));
    (void)comes_to_rest(drive.display, drive.window);
    (void)drive.shot("sevo-drive-share-back.png");

    EXPECT_EQ(quit_program(sevo.display, sevo.main_window, *sevo.program), 0);
}

// What the agent writes of itself while it works: its state, no library's
// error or last sync yet.
constexpr const char* kSyncing = R"({"state":"Syncing","libraries":[]})";

// Two of the places also serve as regions for comparing: the state line for "stopped" and
// "syncing", the list for "all" and "only_pictures".
struct SyncSpots {
    gui::Bounds papers, own, sync, state, chats, pictures, list;
    gui::RenderedImage stopped, syncing, all, only_pictures;
};

// No real agent runs. A state file and a held lock stand for one, and the window has to notice
// them by itself. The chats' files and their filter follow in the same window.
TEST(RealWindow, DriveSyncStateAndChatPictures) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/flock", "/usr/bin/python3"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    const test_team::Options options = demo_options();
    const sevo_app::ui::WindowPrefs prefs = tall_window();
    SyncSpots at;
    {
        Twin h(options, prefs, "sevo-drive-sync-headless.png");
        gui::TestWindow& w = *h.main;
        h.own_files(at.papers, at.own);
        at.sync = h.at("drive-sync");
        h.click("drive-sync");
        at.state = h.at("drive-sync-state");
        EXPECT_EQ(w.text("drive-sync-state"), "sevo Soubory neběží") << "headless";
        // Rendered while neither the state file nor the lock exists, so it is the picture of an
        // agent that isn't running.
        at.stopped = w.render();
        test_peer::write_file(soubory::place::dir() / "soubory-stav.json", kSyncing);
        // The state file is written before the lock is taken, so a state is already there to read
        // once the agent counts as running. The wait below asks for both.
        held_lock::HeldLock agent(soubory::place::dir() / "soubory-agent.lock");
        EXPECT_TRUE(h.t.run_until([&] { return h.s().local.sync_running && h.s().local.sync_status; }, test_peer::time_left()))
            << "headless: the agent is seen";
        w.draw();
        EXPECT_EQ(w.text("drive-sync-state"), "Synchronizuje se") << "headless";
        at.syncing = w.render();
        agent.release();
        at.chats = h.at("papers-tabs-tab-3");
        h.click("papers-tabs-tab-3");
        EXPECT_TRUE(h.t.run_until([&] { return !h.s().loaded.files.empty(); }, test_peer::time_left()))
            << "headless: the chats' files come";
        at.list = h.at("papers-body");
        EXPECT_NE(w.text("papers-body").find("hory.jpg"), std::string::npos) << "headless: the chats' files";
        // Settled: the pictures of the list are in.
        h.t.run_until([] { return false; }, 1s);
        w.draw();
        at.all = w.render();
        at.pictures = h.at("paper-kind-1");
        h.click("paper-kind-1");
        // This chip is number 1, but the kind it leaves is 0. An empty result would pass the loop
        // without a check.
        for (const auto* f : sevo_app::ui::files::paper_filter(h.s()))
            EXPECT_EQ(sevo_app::ui::files::file_kind(f->name, f->mime), 0) << "headless: " << f->name;
        // Strictly fewer than all files: a filter that does nothing fails here even if every file
        // were a picture.
        EXPECT_LT(sevo_app::ui::files::paper_filter(h.s()).size(), h.s().loaded.files.size())
            << "headless: something is left out";
        at.only_pictures = w.render();
        h.t.app().quit();
    }

    test_team::TeamServer server(options);
    WithDownloads real(server, "sevo-drive-sync-window", prefs);
    SignedInProgram& sevo = *real.sevo;
    ASSERT_TRUE(sevo.shown());
    Driver drive(sevo);
    ASSERT_TRUE(drive.ready(server));
    // The program has a home of its own, so its folder is spelled out here instead of being asked
    // of this process, as the twin does.
    const fs::path folder = sevo.home.path() / "config" / "sevo";

    own_files(drive, server, at.papers, at.own);
    drive.click(at.sync);
    // The agent's settings name the library by its key and name.
    const auto listed = [&] {
        // Prints each library as key=name, joined by semicolons, for example "me=Moje soubory".
        // While the file is missing or half written the script prints no such pair, and the caller
        // simply asks again.
        return on_display(sevo.display,
                          "python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); "
                          "print(\";\".join(l[\"key\"]+\"=\"+l[\"name\"] for l in d[\"libraries\"]))' " +
                              (folder / "soubory.json").string())
            .second;
    };
    EXPECT_TRUE(soon([&] { return listed().find("me=Moje soubory") != std::string::npos; }))
        << "soubory.json: " << listed();
    // The stopped state has to be on screen first. Otherwise the change that is timed below would
    // have no known start.
    EXPECT_TRUE(comes_to_show(sevo.display, drive.window, at.stopped, at.state, "sevo-drive-sync-stopped"));
    // An agent starts and writes its state: shown within 4 s.
    test_peer::write_file(folder / "soubory-stav.json", kSyncing);
    held_lock::HeldLock agent(folder / "soubory-agent.lock");
    // Without a process holding the lock the wait below could not succeed, so the test stops here.
    ASSERT_GT(agent.pid, 0);
    // The time runs from when the lock is held, on a clock that changes of the system time don't
    // move. Looking every 200 ms gives at most about 20 tries.
    const auto start = std::chrono::steady_clock::now();
    bool shown = false;
    while (!shown && std::chrono::steady_clock::now() - start < 4s) {
        shown = same_as_headless(sevo.display, drive.window, at.syncing, at.state, "sevo-drive-syncing");
        if (!shown)
            std::this_thread::sleep_for(200ms);
    }
    EXPECT_TRUE(shown) << "\"Synchronizuje se\" within 4 s";
    // The loop kept only yes or no. The comparison is made once more inside an expectation, so
    // that its own result gets into the report; the test has already failed by then.
    if (!shown) {
        EXPECT_TRUE(same_as_headless(sevo.display, drive.window, at.syncing, at.state, "sevo-drive-syncing"));
    }
    (void)drive.shot("sevo-drive-syncing.png");
    agent.release();

    // "Z chatů", then "Obrázky": only the pictures stay.
    EXPECT_TRUE(drive.click_until(at.chats, [&] { return request_count(server, "/api/files", "GET") > 0; }));
    // The full list has to be painted before the filter is clicked, or files still arriving could
    // pass for the change that the click should make.
    EXPECT_TRUE(comes_to_show(sevo.display, drive.window, at.all, at.list, "sevo-drive-chat-files"));
    EXPECT_TRUE(drive.click_shows(at.pictures)) << "\"Obrázky\" changes nothing";
    EXPECT_TRUE(comes_to_show(sevo.display, drive.window, at.only_pictures, at.list,
                              "sevo-drive-chat-pictures"));
    (void)drive.shot("sevo-drive-chat-pictures.png");

    EXPECT_EQ(quit_program(sevo.display, sevo.main_window, *sevo.program), 0);
}

// "Projekty" and "plan.txt" at the top of the own drive.
std::string set_up_move(test_team::TeamServer& server) {
    // The folder is added before the file, so the file is entry 1 on the server, which is where
    // the test takes its id from. The window must show it in row 1 as well.
    const std::string folder = server.add_drive_folder("me", "", "Projekty");
    server.add_drive_file("me", "", "plan.txt", "obsah");
    return folder;
}

// The file's menu is learnt twice: in row 1 at the root, and in row 0 once the file is alone in
// the folder.
struct MoveSpots {
    gui::Bounds papers, own, more, move, into, go, folder, more_inside, history;
    gui::Bounds list;
    gui::RenderedImage story;
};

// Moves the file through the picker, then opens the folder and compares the history there with the
// twin's picture of it.
TEST(RealWindow, DriveMoveAndHistory) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    const test_team::Options options = demo_options();
    const sevo_app::ui::WindowPrefs prefs = tall_window();
    const std::string menu = "dropdown-menu:drive-more-1-menu-item-";
    const std::string inside = "dropdown-menu:drive-more-0-menu-item-";
    MoveSpots at;
    std::string item;
    {
        Twin h(options, prefs, "sevo-drive-move-headless.png");
        const std::string folder = set_up_move(h.server);
        item = h.server.drive_entries("me").at(1).id;
        gui::TestWindow& w = *h.main;
        h.own_files(at.papers, at.own);
        at.more = h.at("drive-more-1");
        h.click("drive-more-1");
        at.move = h.at(menu + "4");
        // The label is checked along with the position, so a reordered menu fails here by name
        // instead of moving on with the wrong entry.
        EXPECT_EQ(w.text(menu + "4"), "Přesunout") << "headless";
        h.click(menu + "4");
        h.after("/api/spaces/me/drive/places", "GET", 0);
        at.into = h.at("place-folder-0");
        h.click("place-folder-0");
        (void)h.at("place-crumb-0"); // the folder's places have come
        EXPECT_EQ(w.text("place-path"), "Moje souboryProjekty") << "headless";
        at.go = h.at("place-go");
        h.click("place-go");
        h.after("/api/spaces/me/drive/items/" + item + "/move", "POST", 0);
        EXPECT_TRUE(h.t.run_until(
            [&] {
                // One item left means that only the folder remains at the root, so row 0 opened
                // next is surely "Projekty".
                const auto* d = sevo_app::ui::files::listing(h.s(), sevo_app::net::DrivePlace::own());
                return d && d->items.size() == 1;
            },
            test_peer::time_left()))
            << "headless: the row goes";
        at.folder = h.at("drive-open-0");
        h.click("drive-open-0");
        (void)h.at("drive-crumb-0");
        at.more_inside = h.at("drive-more-0");
        h.click("drive-more-0");
        at.history = h.at(inside + "1");
        EXPECT_EQ(w.text(inside + "1"), "Historie") << "headless";
        h.click(inside + "1");
        h.after("/api/spaces/me/drive/items/" + item + "/history", "GET", 0);
        (void)h.at("history-row-0");
        EXPECT_NE(w.text("history-row-0").find("přesunul"), std::string::npos) << "headless";
        at.list = h.at("history-list");
        at.story = w.render();
        h.t.app().quit();
    }

    test_team::TeamServer server(options);
    const std::string folder = set_up_move(server);
    // The folder's id comes from the real server, but the file's comes from the twin's. The paths
    // below are right only if both servers number alike.
    ASSERT_EQ(server.drive_entries("me").at(1).id, item) << "both servers name the item alike";
    WithDownloads real(server, "sevo-drive-move-window", prefs);
    SignedInProgram& sevo = *real.sevo;
    ASSERT_TRUE(sevo.shown());
    Driver drive(sevo);
    ASSERT_TRUE(drive.ready(server));

    own_files(drive, server, at.papers, at.own);
    // "Další", "Přesunout", into "Projekty", "Přesunout sem".
    const std::string places = "/api/spaces/me/drive/places";
    ASSERT_TRUE(drive.click_shows(at.more)) << "the row's menu does not open";
    EXPECT_TRUE(drive.click_until(at.move, [&] { return request_count(server, places, "GET") > 0; }));
    (void)comes_to_rest(drive.display, drive.window);
    // The picker asks for places once for the root and again for the folder entered, so the second
    // request shows that "Projekty" was opened.
    EXPECT_TRUE(drive.click_until(at.into, [&] { return request_count(server, places, "GET") > 1; }));
    (void)comes_to_rest(drive.display, drive.window);
    (void)drive.shot("sevo-drive-move-picker.png");
    // Looks at where the server holds the file. An id that isn't in the list counts as not moved
    // yet.
    EXPECT_TRUE(drive.click_until(at.go, [&] {
        for (const auto& e : server.drive_entries("me"))
            if (e.id == item)
                return e.parent == folder;
        return false;
    })) << "the file is moved into the folder";
    const auto moves = request_bodies(server, "/api/spaces/me/drive/items/" + item + "/move", "POST");
    ASSERT_EQ(moves.size(), 1u);
    // The body is compared as a whole string, so an added field or a different spacing fails too.
    EXPECT_EQ(moves[0], "{\"parent\":\"" + folder + "\"}");
    (void)comes_to_rest(drive.display, drive.window);

    // In the folder, its history lists the move.
    EXPECT_TRUE(drive.click_until(at.folder, [&] { return request_count(server, "/api/spaces/me/drive", "GET") > 2; }));
    (void)comes_to_rest(drive.display, drive.window);
    ASSERT_TRUE(drive.click_shows(at.more_inside)) << "the row's menu does not open";
    EXPECT_TRUE(drive.click_until(at.history, [&] {
        return request_count(server, "/api/spaces/me/drive/items/" + item + "/history", "GET") > 0;
    }));
    // Compared only within the list's bounds. The request counted above comes before its rows are
    // painted, hence a wait and not a single look.
    EXPECT_TRUE(comes_to_show(sevo.display, drive.window, at.story, at.list, "sevo-drive-history"));
    (void)drive.shot("sevo-drive-history.png");

    EXPECT_EQ(quit_program(sevo.display, sevo.main_window, *sevo.program), 0);
}

} // namespace
