// The drive UI headless: the file-name tests and sizes, the drive view's
// listing, path, trash and versions, what its rows and menu do, the share
// dialog's state and link requests, and the files section's tabs and lists.
#include "main_window_harness.hpp"
#include "sevo_app/ui/channel/space_page.hpp"
#include "sevo_app/ui/files/files.hpp"

#include "soubory/config.hpp"
#include "soubory/place.hpp"

#include <kit/menu.hpp>

// A namespace of its own: the unity build joins test files.
namespace drive_view_tests {

using namespace main_window_harness;
using namespace sevo_app::ui;
using Place = net::DrivePlace;

// Builds a drive row with just the fields most tests need. The author, label, check result and the
// rest keep the defaults of net::DriveItem, and a test that needs them sets them on the result.
// Without `bytes` the item has no size at all, which is not the same as a size of zero.
net::DriveItem item(std::string id, std::string name, bool folder = false,
                    std::optional<std::int64_t> bytes = std::nullopt) {
    net::DriveItem it;
    it.id = std::move(id);
    it.name = std::move(name);
    it.folder = folder;
    it.bytes = bytes;
    return it;
}

// The answer the server would give for one folder. `path` holds the crumbs below the top and ends
// with the folder itself, so the top of the drive has an empty path. The top's id is fixed to
// "root", and a listing whose folder is "root" is therefore the top one.
net::Drive listing(std::string folder, std::vector<net::Crumb> path,
                   std::vector<net::DriveItem> items) {
    net::Drive d;
    d.top = "root";
    d.folder = std::move(folder);
    d.path = std::move(path);
    d.items = std::move(items);
    return d;
}

// The base of the tests here: a window with no server behind it. Answers are put in with reply(),
// state is changed with edit(), and what the UI would send is taken out of a queue with drain().
// The constructor leaves the window on the own files with no listing loaded yet.
struct Drive : Offline {
    Drive() {
        me();
        // The own files of the files pane.
        edit([](Sevo& s, gui::Context<Sevo>& cx) {
            s.open_place(6, cx);
            files::choose_section(s, 1);
        });
        // Opening the pane and choosing the section queue requests of their own. They are dropped
        // here so that a test's first drain() holds just what the test caused.
        drain();
    }
    // Delivers a listing the way a server answer arrives, so it goes through the same reply
    // handling, then draws a frame so that rows can be found and clicked at once. Pass another
    // `place` to answer for a space's or a team's drive.
    void show(net::Drive d, Place place = Place::own()) {
        reply(net::Reply::Drive{place, std::move(d)});
        draw();
    }
    // Fills an item's menu directly, with no row or click, so a test can ask for the menu of an
    // item or a drive that is not on screen. "f1" is handed over as the folder shown; the delete
    // entry sends it back in its request, while the move dialog reads the folder from the loaded
    // listing.
    kit::PopupMenu menu(const Place& place, const net::DriveItem& it) {
        kit::PopupMenu m;
        files::fill_item_menu(m, entity.downgrade(), place, it, "f1", t.app());
        return m;
    }
    // The entries' texts in menu order, so that one comparison checks which entries there are,
    // which are missing and how they are sorted.
    std::vector<std::string> labels(const kit::PopupMenu& m) {
        std::vector<std::string> out;
        for (const auto& i : m.items)
            out.push_back(i.label);
        return out;
    }
    // Runs the handler of the first entry with this label and returns what it queued, after the
    // deferred work has settled. Requests left over from earlier steps come back too, so drain
    // first where the count matters. A missing label marks the test as failed and returns an empty
    // list; otherwise a check for "no requests" would pass on a mistyped label.
    std::vector<net::Request> choose(const kit::PopupMenu& m, const std::string& label) {
        for (const auto& i : m.items)
            if (i.label == label) {
                i.handler(w->window(), t.app());
                t.run_until_parked();
                return drain();
            }
        ADD_FAILURE() << "no entry " << label;
        return {};
    }
};

TEST(DriveNames, KindsOfficeDocumentsAndSizes) {
    struct Kind {
        const char* name;
        const char* mime;
        std::uint8_t kind;
    };
    // Kind 0 is a picture, 1 a document and 2 the rest. The ending is compared without regard to
    // case, and for "a.tar.gz" the result is 2. A name without an ending falls back to the content
    // type, which has to match whole: "application/pdf" gives 1, but the same type with a charset
    // after it gives 2.
    for (const Kind& c : {Kind{"a.JPEG", "", 0}, Kind{"README.MD", "", 1}, Kind{"a.tar.gz", "", 2},
                          Kind{"poznamky", "text/plain", 1}, Kind{"zprava", "application/pdf", 1},
                          Kind{"zprava", "application/pdf; charset=x", 2}, Kind{"x", "image/png", 0},
                          Kind{"x", "", 2}})
        EXPECT_EQ(files::file_kind(c.name, c.mime), c.kind) << c.name << " " << c.mime;
    struct Office {
        const char* name;
        bool office;
    };
    // The ending decides, again in either case. "docx" has no dot, so it is a bare name and not an
    // ending, and "a." has an empty ending; neither counts as an office document. Plain text does,
    // while PDF and Markdown do not.
    for (const Office& c : {Office{"a.PPTX", true}, Office{"a.txt", true}, Office{"a.pdf", false},
                            Office{"a.md", false}, Office{"docx", false}, Office{"a.", false}})
        EXPECT_EQ(files::is_office_document(c.name), c.office) << c.name;
}

// However narrow the body, the folder table draws every column: the name
// takes what the time, the author and the size leave.
TEST(DriveView, ANarrowBodyDrawsEveryColumn) {
    Drive o;
    net::DriveItem plan = item("i9", "zpráva-nová.bin", false, 10);
    // The author is set so that the author's column has a text to look for; item() leaves it at
    // its default.
    plan.by = "Eva";
    // The window shrinks before the listing comes, so the table's first layout already happens in
    // the narrow window.
    o.w->window().resize({640, 480});
    o.show(listing("root", {}, {plan}));
    o.draw(); // the second frame knows the body's width
    // Too narrow for the three columns and 340 of name beside them.
    ASSERT_LT(o.w->bounds("drive-body").size.width, 600);
    // The text of the body joins the headings and the cells. A column left out for lack of room
    // would take its heading and its value out of this string.
    const std::string body = o.w->text("drive-body");
    for (const char* shown : {"Název", "Změněno", "Změnil", "Velikost", "Eva", "10 B"})
        EXPECT_NE(body.find(shown), std::string::npos) << shown << " in " << body;
}

TEST(DriveView, OneListingPerDriveShowsItsFolderPathAndRows) {
    Drive o;
    // With no listing loaded, the path is the top crumb alone and the body shows its note for an
    // empty folder.
    EXPECT_EQ(o.w->text("drive-path"), "Moje soubory");
    EXPECT_NE(o.w->text("drive-body").find("Žádné soubory"), std::string::npos);
    net::DriveItem report = item("i1", "zprava.pdf", false, 5 * 1048576);
    // Two extra marks on the file: a check result, which the row shows as a warning text, and a
    // label. Both are looked for in the row's text further down.
    report.check = "found";
    report.label = "Důvěrné";
    o.show(listing("root", {}, {item("f1", "Projekty", true), report}));
    // The second listing is two folders deep and has a single row. That makes three things visible
    // at once: the stored list is replaced and not added to, the path has three crumbs, and the
    // second row of the older listing is gone.
    o.show(listing("f2", {{"f1", "Projekty"}, {"f2", "2026"}}, {item("i9", "plan.txt", false, 10)}));
    // The newer listing replaces the older one of the same drive.
    EXPECT_EQ(o.s().drive.drive_lists.size(), 1u);
    EXPECT_EQ(files::shown_folder(o.s(), Place::own()), "f2");
    // The texts of neighbouring elements are joined with nothing between them, so three crumbs
    // read as one word. The same holds for the other joined strings compared in these tests.
    EXPECT_EQ(o.w->text("drive-path"), "Moje souboryProjekty2026");
    EXPECT_FALSE(o.w->find("drive-open-1"));
    // Only the earlier crumbs lead somewhere; the trash closes before the listing comes.
    o.edit([](Sevo& s, auto&) { s.loaded.open_trash.show(net::Reply::Trash{Place::own(), {}}); });
    o.draw();
    EXPECT_EQ(o.w->text("drive-path"), "Moje souboryProjekty2026Koš");
    // Clears the queue so that the request counted next can come from the crumb alone.
    o.drain();
    // Crumb numbers start below the top, which has an id of its own. So 0 is "f1" and 1 is "f2",
    // the folder shown.
    o.click("drive-crumb-0");
    EXPECT_FALSE(o.s().loaded.open_trash);
    auto asked = o.drain();
    ASSERT_EQ(o.count<R::LoadDrive>(asked), 1u);
    EXPECT_EQ(asked[0].as<R::LoadDrive>()->folder, "f1");
    o.click("drive-crumb-1");
    EXPECT_EQ(o.count<R::LoadDrive>(o.drain()), 0u) << "the current crumb is inert";
    // A change of files the server announces asks for the shown folder again.
    o.reply(net::Reply::Live{net::live::FilesChanged{}});
    asked = o.drain();
    ASSERT_EQ(o.count<R::LoadDrive>(asked), 1u);
    EXPECT_EQ(asked[0].as<R::LoadDrive>()->folder, "f2");
    EXPECT_EQ(asked[0].as<R::LoadDrive>()->place, Place::own());

    // Back to the top folder: the listing of "f2" does not hold the file that the following checks
    // need in row 1.
    o.show(listing("root", {}, {item("f1", "Projekty", true), report}));
    const std::string row = o.w->text("drive-row-1");
    // The size is 5 * 1048576 bytes, shown as "5.0 MB", so the unit is counted in steps of 1024.
    for (const char* part : {"zprava.pdf", "Důvěrné", "škodlivý kód", "Stáhnout", "Sdílet", "5.0 MB"})
        EXPECT_NE(row.find(part), std::string::npos) << part << " in " << row;
    EXPECT_FALSE(o.w->find("drive-get-0")) << "a folder is not downloaded";
    // A row's chip: rounded by 8 and padded by 4 all round.
    const auto chip = o.w->find("drive-get-1");
    ASSERT_TRUE(chip);
    EXPECT_FLOAT_EQ(chip->style.corner_radii.top_left, 8);
    for (float pad : {chip->style.padding.left.value, chip->style.padding.right.value,
                      chip->style.padding.top.value, chip->style.padding.bottom.value})
        EXPECT_FLOAT_EQ(pad, 4);
    o.click("drive-get-1");
    auto got = o.drain();
    ASSERT_EQ(o.count<R::DownloadItem>(got), 1u);
    EXPECT_EQ(got[0].as<R::DownloadItem>()->item, "i1");
    // A download from the row names no version. The request carries a number only when it starts
    // from a version's own button, as below.
    EXPECT_FALSE(got[0].as<R::DownloadItem>()->version);
    // Versions under the item's row, the first one current.
    o.edit([](Sevo& s, auto&) {
        // Two entries share number 7, with different sizes and people, and both the text
        // "aktuální" and the device are expected under that number. Only the first entry names a
        // device, so finding "notebook" shows that the row found is the first one. Version 6 must
        // not be marked as current.
        s.loaded.open_versions.show(
            net::Reply::Versions{"i1", {{7, 2048, {}, "Petr", "notebook"}, {7, 10, {}, "Eva", {}},
                                        {6, 10, {}, "Eva", {}}}});
    });
    o.draw();
    EXPECT_NE(o.w->text("drive-version-7").find("Verze 7, aktuální, ze zařízení notebook"),
              std::string::npos);
    EXPECT_NE(o.w->text("drive-version-6").find("Verze 6"), std::string::npos);
    EXPECT_EQ(o.w->text("drive-version-6").find("aktuální"), std::string::npos);
    // The button's id holds the row of the item and then the version number: item "i1" is in row
    // 1. The 1 is no position among the versions, where number 6 stands third.
    o.click("drive-version-get-1-6");
    got = o.drain();
    ASSERT_EQ(o.count<R::DownloadItem>(got), 1u);
    EXPECT_EQ(got[0].as<R::DownloadItem>()->version, 6);
}

TEST(DriveView, TrashAndKeepingFollowTheDriveShown) {
    Drive o;
    o.show(listing("root", {}, {item("i1", "a.txt")}));
    // The button for keeping rules needs a keeping record that lets the user manage them. None has
    // come yet, so it is absent here and appears after the Keeping reply below.
    EXPECT_FALSE(o.w->find("drive-keeping"));
    // Another drive's trash leaves this drive's table.
    o.edit([](Sevo& s, auto&) { s.loaded.open_trash.show(net::Reply::Trash{Place::space(8), {}}); });
    o.draw();
    EXPECT_TRUE(o.w->find("drive-open-0"));
    o.drain();
    // The click only asks for the trash. The trash is shown once the answer for this drive
    // arrives, which the reply below plays.
    o.click("drive-bin");
    auto asked = o.drain();
    ASSERT_EQ(o.count<R::LoadTrash>(asked), 1u);
    EXPECT_EQ(asked[0].as<R::LoadTrash>()->place, Place::own());
    net::Binned gone;
    gone.id = "i2";
    gone.name = "stare.txt";
    gone.by = "Jana Nováková";
    // The answer must name the drive shown. The same reply for space 8 would be stored as well but
    // would leave this table as it is.
    o.reply(net::Reply::Trash{Place::own(), {gone}});
    o.draw();
    EXPECT_NE(o.w->text("drive-bin-row-0").find("stare.txt"), std::string::npos);
    EXPECT_FALSE(o.w->find("drive-purge-0")) << "no keeping record";
    o.click("drive-restore-0");
    asked = o.drain();
    ASSERT_EQ(o.count<R::RestoreItem>(asked), 1u);
    EXPECT_EQ(asked[0].as<R::RestoreItem>()->item, "i2");
    // Restoring was possible without this record; deleting for good is offered only after it has
    // come with `manage` set. The record is kept per drive, so the reply names the place too.
    net::Keeping keeping;
    keeping.manage = true;
    o.reply(net::Reply::Keeping{keeping, Place::own()});
    o.draw();
    EXPECT_TRUE(o.w->find("drive-keeping"));
    o.click("drive-purge-0");
    EXPECT_EQ(o.count<R::PurgeItem>(o.drain()), 1u);
    // "Koš" again closes it, and the folder is listed again with what came back.
    o.click("drive-bin");
    EXPECT_FALSE(o.s().loaded.open_trash);
    EXPECT_TRUE(o.w->find("drive-open-0"));
    asked = o.drain();
    EXPECT_EQ(o.count<R::LoadTrash>(asked), 0u);
    EXPECT_EQ(o.count<R::LoadDrive>(asked), 1u);
}

// With no listing of the drive yet, the top crumb over its trash still leads
// back: to the top of the drive.
TEST(DriveView, TheTopCrumbOverTheTrashLeadsBackWithoutAListing) {
    Drive o;
    o.edit([](Sevo& s, auto&) { s.loaded.open_trash.show(net::Reply::Trash{Place::own(), {}}); });
    o.draw();
    o.drain();
    // With no listing there is no folder id to send, and the request goes out with an empty
    // folder, which stands for the top of the drive. Compare the crumbs of a loaded listing, which
    // send their own ids.
    o.click("drive-crumb-top");
    EXPECT_FALSE(o.s().loaded.open_trash);
    const auto asked = o.drain();
    ASSERT_EQ(o.count<R::LoadDrive>(asked), 1u);
    EXPECT_EQ(asked[0].as<R::LoadDrive>()->folder, "");
}

TEST(DriveView, OpeningItems) {
    Drive o;
    // The rows are numbered from 0: a folder with a picture's name, two pictures, a PDF and an
    // archive. The upper-case endings also check that opening an item ignores case.
    o.show(listing("root", {}, {item("f1", "fotky.png", true), item("p1", "a.png"),
                                item("p2", "b.JPG"), item("d1", "SMLOUVA.PDF"), item("z1", "x.zip")}));
    // A folder with a picture's name is a folder still.
    o.edit([](Sevo& s, auto&) { s.loaded.open_versions.show(net::Reply::Versions{"p1", {}}); });
    o.click("drive-open-0");
    // Walking into a folder closes the versions that were open under a row of the old one.
    EXPECT_FALSE(o.s().loaded.open_versions);
    EXPECT_EQ(o.count<R::LoadDrive>(o.drain()), 1u);
    // A picture goes to the viewer over the listing's pictures; a cached one asks nothing.
    const std::string server = o.s().session.server;
    o.edit([&](Sevo& s, auto&) {
        // A cache entry with a null picture is enough here: the key being present is what stops a
        // request. The key is the server's address followed by the item's path, with "me" standing
        // for the own drive.
        s.pictures.image_cache[server + "/api/spaces/me/drive/items/p1"] = nullptr;
        s.pictures.image_cache[server + "/api/spaces/me/drive/items/p2"] = nullptr;
    });
    o.click("drive-open-2");
    ASSERT_TRUE(o.s().view_state.viewer);
    // The viewer counts pictures and not rows. Row 2 is the second of the two pictures, so its
    // index is 1; the folder "fotky.png" in row 0 is left out of the count, or the index would be
    // 2 and the size 3.
    EXPECT_EQ(o.s().view_state.viewer->index, 1u);
    EXPECT_EQ(o.s().view_state.viewer->pictures.size(), 2u);
    EXPECT_TRUE(o.drain().empty());
    // Closed again: it covers the listing.
    o.edit([](Sevo& s, auto&) { s.view_state.viewer.reset(); });
    o.draw();
    // A PDF opens in the browser's editor only for a user who may edit there.
    o.click("drive-open-3");
    EXPECT_EQ(o.count<R::DownloadItem>(o.drain()), 1u);
    o.edit([](Sevo& s, auto&) { s.loaded.me->editor = true; });
    o.click("drive-open-3");
    EXPECT_EQ(o.count<R::EditItem>(o.drain()), 1u);
    // The user may edit by now, yet an archive is still downloaded: the right to edit matters only
    // for files the editor takes.
    o.click("drive-open-4");
    EXPECT_EQ(o.count<R::DownloadItem>(o.drain()), 1u);
}

TEST(DriveView, ItemMenuFollowsTheItemUserAndDrive) {
    Drive o;
    const auto docx = item("i1", "ZPRAVA.DOCX");
    const auto folder = item("f1", "Projekty", true);
    // A folder has neither versions nor a conversation, so its menu starts with the history. The
    // full lists are compared because the order of the entries is part of what is checked.
    EXPECT_EQ(o.labels(o.menu(Place::space(7), folder)),
              (std::vector<std::string>{"Historie", "Přejmenovat", "Štítek", "Přesunout",
                                        "Kopírovat", "Odstranit"}));
    EXPECT_EQ(o.labels(o.menu(Place::space(7), docx)),
              (std::vector<std::string>{"Historie verzí", "Konverzace", "Historie", "Přejmenovat",
                                        "Štítek", "Přesunout", "Kopírovat", "Odstranit"}));
    // Each of the two rights adds one entry: `editor` puts the browser editing first, and the
    // right to manage keeping puts "Blokovat" after the label. Keeping records are stored under
    // the place's text, which is "7" for space 7.
    o.edit([](Sevo& s, auto&) {
        s.loaded.me->editor = true;
        s.loaded.drive_keeping["7"].manage = true;
    });
    EXPECT_EQ(o.labels(o.menu(Place::space(7), docx)),
              (std::vector<std::string>{"Upravit v prohlížeči", "Historie verzí", "Konverzace",
                                        "Historie", "Přejmenovat", "Štítek", "Blokovat",
                                        "Přesunout", "Kopírovat", "Odstranit"}));
    // In a team's drive the history comes directly second, with no conversation before it. The
    // editing entry is missing as well, although the user may edit, since a picture is no document
    // for the editor; otherwise the history would be further down.
    EXPECT_EQ(o.labels(o.menu(Place::team(30), item("p", "a.png")))[1], "Historie");
    // Every entry's dialog is drawn: none is disabled.
    for (const auto& entry : o.menu(Place::space(7), docx).items)
        EXPECT_FALSE(entry.disabled) << entry.label;
    // Rename opens its dialog over the full name, whatever the field held.
    o.set(FieldId::DriveName, "staré");
    o.choose(o.menu(Place::own(), docx), "Přejmenovat");
    ASSERT_TRUE(o.s().nav.overlay);
    EXPECT_EQ(o.s().nav.overlay->kind, OverlayKind::Rename);
    // The overlay carries what it is about, so the dialog knows its item without looking at the
    // rows or at the menu that opened it.
    EXPECT_EQ(std::get<DriveSubject>(o.s().nav.overlay->of).item, "i1");
    EXPECT_EQ(o.s().field_text(FieldId::DriveName, o.t.app()), "ZPRAVA.DOCX");
    // The versions toggle: a request for another item, none to close the shown one.
    auto asked = o.choose(o.menu(Place::own(), docx), "Historie verzí");
    EXPECT_EQ(o.count<R::LoadVersions>(asked), 1u);
    // Plays the answer so that the versions of this item count as open. Choosing the same entry
    // again then closes them, and closing needs no request.
    o.edit([](Sevo& s, auto&) { s.loaded.open_versions.show(net::Reply::Versions{"i1", {}}); });
    EXPECT_TRUE(o.choose(o.menu(Place::own(), docx), "Historie verzí").empty());
    EXPECT_FALSE(o.s().loaded.open_versions);
    // "Odstranit" sends at once, for the folder shown.
    asked = o.choose(o.menu(Place::own(), docx), "Odstranit");
    ASSERT_EQ(o.count<R::TrashItem>(asked), 1u);
    // This is the folder handed over when the menu was built. No listing of the drive is loaded in
    // this test, so it can come from nowhere else.
    EXPECT_EQ(asked[0].as<R::TrashItem>()->folder, "f1");
    o.choose(o.menu(Place::own(), docx), "Kopírovat");
    EXPECT_EQ(o.s().nav.overlay->kind, OverlayKind::MoveOrCopy);
    // Moving and copying share one dialog kind; the `copy` flag of the subject is what tells them
    // apart.
    EXPECT_TRUE(std::get<DriveSubject>(o.s().nav.overlay->of).copy);
}

// An open row menu is named in a problem report until it closes.
TEST(DriveView, AnOpenRowMenuIsNamedForTheReport) {
    Drive o;
    o.show(listing("f1", {}, {item("i1", "zprava.txt")}));
    ASSERT_TRUE(o.click("drive-more-0"));
    ASSERT_TRUE(o.w->find("dropdown-menu:drive-more-0-menu"));
    // While the menu is open, the state holds the id of its item. The report's text is made from
    // that, so the id has to be cleared on closing, or a later report would name a menu nobody
    // sees.
    EXPECT_EQ(o.s().drive.item_menu, "i1");
    o.edit([](Sevo& s, gui::Context<Sevo>& cx) {
        // The report's text is built by this call and not by drawing. That is why the test calls
        // it before reading `report_screen`.
        s.describe_view(cx);
    });
    EXPECT_EQ(o.s().view_state.report_screen, "files, files row menu");
    o.w->keystrokes("escape");
    o.draw();
    EXPECT_FALSE(o.w->find("dropdown-menu:drive-more-0-menu"));
    EXPECT_FALSE(o.s().drive.item_menu);
}

TEST(ShareDialog, ChoicesLinksAndThePolicyAnswer) {
    // Fixes the zone and the current time, since the links' dates are shown in local time. It is
    // declared before the fixture, so it is in force while the window is built and, as locals are
    // destroyed in reverse order, until the window is gone.
    ZoneAndClock tz("UTC", [] { return std::int64_t(1767607200); });
    Drive o;
    o.show(listing("root", {}, {item("i1", "a.txt"), item("f1", "Projekty", true)}));
    // A password left from an earlier link. Opening the dialog has to empty the field, or the old
    // password would guard a new link without the user noticing.
    o.set(FieldId::DrivePass, "staré");
    o.click("drive-share-0");
    ASSERT_TRUE(o.s().drive.share);
    EXPECT_EQ(o.count<R::LoadLinks>(o.drain()), 1u);
    EXPECT_EQ(o.s().field_text(FieldId::DrivePass, o.t.app()), "");
    EXPECT_TRUE(o.w->find("share-gives-1"));
    EXPECT_FALSE(o.w->find("share-gives-2")) << "a file has no upload-only links";
    // What the dialog offers before the user chooses anything: a link for reading that ends after
    // seven days.
    EXPECT_EQ(o.s().drive.share->days, 7);
    EXPECT_EQ(o.s().drive.share->mode, "read");
    net::DriveLink open{"L1", "read", false, std::nullopt, "Petr"};
    // The end is given in seconds. A link without one reads "bez omezení"; this one shows its day
    // and month, then the mark for a password, then the person.
    net::DriveLink guarded{"L2", "edit", true, 1772668800, "Jana Nováková"}; // 5 March 2026
    // Replies name the item they belong to. One that comes for a different item must not fill the
    // list of the dialog that is open now.
    o.reply(net::Reply::Links{Place::own(), "other", {open}});
    EXPECT_TRUE(o.s().drive.share->links.empty()) << "another item's links";
    o.reply(net::Reply::Links{Place::own(), "i1", {open, guarded}});
    o.draw();
    EXPECT_EQ(o.w->text("share-link-0"), "Zobrazit, bez omezení, Petr");
    EXPECT_EQ(o.w->text("share-link-1"), "Upravovat, do 5. 3., s heslem, Jana Nováková");
    o.click("share-revoke-1");
    auto asked = o.drain();
    ASSERT_EQ(o.count<R::RevokeLink>(asked), 1u);
    EXPECT_EQ(asked[0].as<R::RevokeLink>()->link, "L2");
    EXPECT_EQ(o.s().drive.share->links.size(), 2u) << "until the new list comes";

    // No check: no consent; the password goes as typed, and both fields are
    // empty as soon as the request has left, before any answer.
    o.click("share-gives-1");
    // This chip is the choice without an end, which is why the request below carries no number of
    // days in place of the initial 7.
    o.click("share-days-3");
    o.set(FieldId::DrivePass, " tajné ");
    // A leftover reason in the field while no check has asked for one. It must stay out of the
    // request: `consent` has to be absent, not filled with this text.
    o.set(FieldId::ConsentReason, "zbytek");
    o.click("share-go");
    asked = o.drain();
    ASSERT_EQ(o.count<R::CreateLink>(asked), 1u);
    const auto* made = asked[0].as<R::CreateLink>();
    EXPECT_EQ(made->gives, "edit");
    EXPECT_FALSE(made->days);
    EXPECT_EQ(made->password, " tajné ");
    EXPECT_FALSE(made->consent);
    EXPECT_EQ(o.s().field_text(FieldId::DrivePass, o.t.app()), "");
    EXPECT_EQ(o.s().field_text(FieldId::ConsentReason, o.t.app()), "");
    // A reason check: the button waits for a reason, which goes as "consent".
    o.reply(net::Reply::LinkRefused{Place::own(), "i1", "reason", "Mimo firmu"});
    o.draw();
    EXPECT_NE(o.w->text("share-check").find("Odkaz chce důvod: Mimo firmu"), std::string::npos);
    EXPECT_EQ(o.w->text("share-go"), "Kopírovat odkaz s důvodem");
    // The reason field was emptied when the first request left, so this click finds it empty and
    // must send nothing.
    o.click("share-go");
    EXPECT_EQ(o.count<R::CreateLink>(o.drain()), 0u);
    o.set(FieldId::ConsentReason, "Zákazník");
    // The password has to be typed again, because it too was emptied with the first request.
    o.set(FieldId::DrivePass, "znovu");
    o.click("share-go");
    asked = o.drain();
    ASSERT_EQ(o.count<R::CreateLink>(asked), 1u);
    EXPECT_EQ(asked[0].as<R::CreateLink>()->consent, "Zákazník");
    EXPECT_EQ(asked[0].as<R::CreateLink>()->password, "znovu");
    EXPECT_EQ(o.s().field_text(FieldId::ConsentReason, o.t.app()), "");
    EXPECT_EQ(o.s().field_text(FieldId::DrivePass, o.t.app()), "");
    EXPECT_FALSE(o.w->find("share-check"));
    // A password typed meanwhile for the next link outlives the answer.
    o.set(FieldId::DrivePass, "příští");
    o.reply(net::Reply::LinkCreated{"https://odkaz/0", Place::own(), "i1", {open, guarded, open}});
    EXPECT_EQ(o.s().field_text(FieldId::DrivePass, o.t.app()), "příští");
    EXPECT_EQ(o.s().drive.share->links.size(), 3u);
    // After a warning the reason field goes along, empty.
    o.reply(net::Reply::LinkRefused{Place::own(), "i1", "warn", "Pozor na data"});
    o.draw();
    EXPECT_EQ(o.w->text("share-go"), "Přesto kopírovat odkaz");
    o.click("share-go");
    asked = o.drain();
    ASSERT_EQ(o.count<R::CreateLink>(asked), 1u);
    // An engaged optional is required here: an absent `consent` would not equal "". The empty text
    // tells the server that the warning was seen, while the very first request had no `consent` at
    // all.
    EXPECT_EQ(asked[0].as<R::CreateLink>()->consent, "");
    // A block leaves the button without a click.
    o.reply(net::Reply::LinkRefused{Place::own(), "i1", "block", "Zakázáno"});
    o.draw();
    o.click("share-go");
    EXPECT_EQ(o.count<R::CreateLink>(o.drain()), 0u);
    // A link made for another item: its list stays, the link still reaches the clipboard.
    o.reply(net::Reply::LinkRefused{Place::own(), "other", "reason", "x"});
    // The refusal for the other item must not replace the check shown. If it did, the button would
    // come back to life for an item that is blocked.
    EXPECT_EQ(o.s().drive.share->check->first, "block");
    o.set(FieldId::DrivePass, "další");
    o.reply(net::Reply::LinkCreated{"https://odkaz/1", Place::own(), "other", {}});
    // The reply's list is empty and belongs to another item. The three links known for "i1"
    // staying in place shows that it was not taken over.
    EXPECT_EQ(o.s().drive.share->links.size(), 3u);
    EXPECT_EQ(o.s().field_text(FieldId::DrivePass, o.t.app()), "další");
    EXPECT_EQ(o.t.app().read_from_clipboard()->text, "https://odkaz/1");
    EXPECT_EQ(o.s().loaded.notice, "Odkaz je ve schránce");
    // A folder offers the third mode.
    o.edit([](Sevo& s, auto&) { s.nav.overlay.reset(); });
    o.draw();
    o.click("drive-share-1");
    EXPECT_TRUE(o.w->find("share-gives-2"));
}

// The data of the files section's other tabs. The first library has a team and opens inside the
// section; the second has only a space and opens that space's page. Of the two recent files, one
// has no space and so belongs to the own files.
net::DriveHome home() {
    net::DriveHome h;
    net::HomeLibrary team_lib;
    team_lib.space = 7;
    team_lib.team = 30;
    team_lib.name = "Vývoj";
    team_lib.is_private = true;
    net::HomeLibrary space_lib;
    space_lib.space = 8;
    space_lib.name = "Novinky";
    h.libraries = {team_lib, space_lib};
    net::Recent own_file;
    own_file.id = "r1";
    own_file.name = "moje.txt";
    own_file.folder = "f5";
    own_file.place = "Moje soubory";
    // A copy, so both recent files share the id "r1" and the name. Only the space, the folder and
    // the place's name tell them apart.
    net::Recent space_file = own_file;
    space_file.space = 8;
    space_file.folder = "f6";
    space_file.place = "Novinky";
    h.recent = {own_file, space_file};
    return h;
}

TEST(DriveView, AnItemsConversationTakesItsSpacesPageWhole) {
    Drive o;
    // The item's space shows its files beside the posts when the answer comes.
    o.edit([](Sevo& s, auto&) { s.space_page.side = std::pair{std::int64_t(7), std::uint8_t(0)}; });
    o.reply(net::Reply::ItemConversation{7, 70});
    EXPECT_EQ(o.s().nav.pane.kind, PaneKind::Space);
    EXPECT_EQ(o.s().nav.pane.id, 7);
    EXPECT_EQ(channel::side_of(o.s(), 7), 2) << "the files stay beside the item's conversation";
    EXPECT_EQ(o.count<net::Request::LoadSpaceThreads>(o.drain()), 1u);
}

TEST(FilesSection, TabsLibrariesAndRecentPlaces) {
    Drive o;
    o.show(listing("f3", {{"f3", "Doklady"}}, {}));
    o.reply(net::Reply::DriveHome{home()});
    // Only the own files ask for anything: the other tabs show what the pane
    // asked for as it opened.
    o.drain();
    // The order matters: the round ends on tab 0, the recent files, which the lines after the loop
    // read and click.
    for (const char* tab : {"papers-tabs-tab-2", "papers-tabs-tab-3", "papers-tabs-tab-0"}) {
        o.click(tab);
        EXPECT_TRUE(o.drain().empty()) << tab;
    }
    EXPECT_NE(o.w->text("recent-body").find("moje.txt"), std::string::npos);
    o.click("recent-open-0");
    auto asked = o.drain();
    ASSERT_EQ(o.count<R::DownloadItem>(asked), 1u);
    EXPECT_EQ(asked[0].as<R::DownloadItem>()->place, Place::own());
    // The own files list the folder they showed last, anew; the listings
    // already read, of a space's drive too, stay until the answer.
    o.reply(net::Reply::Drive{Place::space(8), listing("s1", {{"s1", "Zápisy"}}, {})});
    o.click("papers-tabs-tab-1");
    asked = o.drain();
    ASSERT_EQ(o.count<R::LoadDrive>(asked), 1u);
    EXPECT_EQ(asked[0].as<R::LoadDrive>()->folder, "f3");
    EXPECT_EQ(o.s().drive.drive_lists.size(), 2u);
    EXPECT_NE(o.w->text("drive-path").find("Doklady"), std::string::npos);
    // A recent file's place in the own files switches to them at its folder.
    o.click("papers-tabs-tab-0");
    o.drain();
    // The place and not the name is clicked, so no download starts. The folder asked for is the
    // file's own "f5", although the drive showed "f3" last.
    o.click("recent-place-0");
    EXPECT_EQ(o.s().drive.section, 1);
    asked = o.drain();
    ASSERT_EQ(o.count<R::LoadDrive>(asked), 1u);
    EXPECT_EQ(asked[0].as<R::LoadDrive>()->folder, "f5");
    // A team library opens in the section; the tab or "Knihovny" lists them again.
    o.click("papers-tabs-tab-2");
    EXPECT_NE(o.w->text("libraries-body").find("Novinky"), std::string::npos);
    o.drain();
    // A team's library is a drive not seen before, so both its listing and its keeping record are
    // asked for. Its path starts with a crumb that leads back to the list of libraries.
    o.click("library-0");
    asked = o.drain();
    EXPECT_EQ(o.count<R::LoadKeeping>(asked), 1u);
    EXPECT_EQ(o.count<R::LoadDrive>(asked), 1u);
    EXPECT_EQ(o.w->text("drive-path"), "KnihovnyVývoj");
    o.click("drive-crumb-libraries");
    EXPECT_TRUE(o.w->find("libraries-body"));
    o.click("library-0");
    o.click("papers-tabs-tab-2");
    EXPECT_TRUE(o.w->find("libraries-body"));
    // A space's library and a recent file of a space open the space's page on its files.
    o.drain();
    // This one has no team, so the pane itself changes to the space's page, with the files chosen
    // for its side.
    o.click("library-1");
    EXPECT_EQ(o.s().nav.pane, (Pane{PaneKind::Space, 8}));
    EXPECT_EQ(o.s().space_page.side, (std::pair<std::int64_t, std::uint8_t>{8, 0}));
    asked = o.drain();
    EXPECT_EQ(o.count<R::LoadSpaceThreads>(asked), 1u);
    EXPECT_EQ(o.count<R::LoadDrive>(asked), 1u);
    // The two counts are added so that one check covers both ways a space's conversation could be
    // loaded.
    EXPECT_EQ(o.count<R::LoadFeed>(asked) + o.count<R::LoadChat>(asked), 0u) << "the conversation is not asked for";
}

// A file sent in a chat. The author's id and name are separate, because two people may share a
// name, and a space of 0 with an empty name stands for a file with no place to filter by. The size
// is fixed at 1536 bytes, which is enough to check the rounding.
net::Filed filed(std::int64_t file, std::string name, std::string mime, std::int64_t author,
                 std::string author_name, std::int64_t space, std::string space_name) {
    net::Filed f;
    f.file = file;
    f.name = std::move(name);
    f.mime = std::move(mime);
    f.author = {author, std::move(author_name)};
    f.space_id = space;
    f.space = std::move(space_name);
    f.bytes = 1536;
    return f;
}

// `n` text files in one channel, each by a person of its own.
std::vector<net::Filed> files_of_people(int n) {
    std::vector<net::Filed> many;
    // The author ids start at 101 and do not repeat, so the filter by person gets `n` choices,
    // which is what makes its menu long.
    for (int i = 1; i <= n; ++i)
        many.push_back(filed(i, "f" + std::to_string(i) + ".txt", "", 100 + i, "Osoba " + std::to_string(i), 7,
                             "Obecné"));
    return many;
}

// The chats' files and their filters scroll as one column: the filters go
// up with the rows.
TEST(FilesSection, TheFiltersScrollWithTheRows) {
    Drive o;
    o.reply(net::Reply::Files{files_of_people(60)});
    o.edit([](Sevo& s, auto&) { files::choose_section(s, 3); });
    o.draw();
    ASSERT_TRUE(o.w->find("paper-drop-0"));
    // Taken before scrolling, to compare with afterwards. Sixty rows are more than the body holds,
    // so there is something to scroll.
    const float top = o.w->bounds("paper-drop-0").origin.y;
    const gui::Bounds body = o.w->bounds("papers-body");
    // The pointer is put well inside the body, over the rows and not over the filters. The rows
    // taking the wheel have to carry the filters up with them.
    o.w->scroll({body.origin.x + 40, body.origin.y + 200}, {0, -400});
    o.draw();
    EXPECT_LT(o.w->bounds("paper-drop-0").origin.y, top) << "the filters scroll away with the rows";
}

// A long list of people scrolls inside a menu no taller than 300.
TEST(FilesSection, TheFilterMenuStaysLow) {
    Drive o;
    o.reply(net::Reply::Files{files_of_people(40)});
    o.edit([](Sevo& s, auto&) { files::choose_section(s, 3); });
    o.draw();
    ASSERT_TRUE(o.click("paper-drop-0"));
    o.draw();
    const std::string panel = "dropdown-menu:paper-drop-0-menu";
    ASSERT_TRUE(o.w->find(panel));
    EXPECT_LE(o.w->bounds(panel).size.height, 300.f);
    // The lower bound matters as much as the upper one: a menu that collapsed to a few rows would
    // also be lower than 300.
    EXPECT_GT(o.w->bounds(panel).size.height, 200.f) << "the menu shows a screenful of people";
}

TEST(FilesSection, ChatFilesFilterWithoutAsking) {
    Drive o;
    o.reply(net::Reply::Files{{filed(1, "a.png", "", 9, "Petr", 7, "Obecné"),
                               filed(2, "zprava", "application/pdf", 10, "Petr", 7, "Obecné"),
                               filed(3, "b.zip", "", 9, "Petr", 0, ""),
                               filed(4, "c.txt", "", 5, "Eva", 8, "Novinky")}});
    o.edit([](Sevo& s, auto&) { files::choose_section(s, 3); });
    o.draw();
    // Same name, two ids: both, the id "10" before "9"; no place without a name.
    EXPECT_EQ(files::paper_choices(o.s(), false),
              (std::vector<std::pair<std::string, std::string>>{{"5", "Eva"}, {"10", "Petr"}, {"9", "Petr"}}));
    EXPECT_EQ(files::paper_choices(o.s(), true),
              (std::vector<std::pair<std::string, std::string>>{{"8", "Novinky"}, {"7", "Obecné"}}));
    // 1536 bytes are one and a half kilobytes, shown rounded to a whole number. The row's id holds
    // the file's id, not its position, so the ids stay the same while the filters hide other rows.
    EXPECT_NE(o.w->text("paper-1").find("2 kB"), std::string::npos);
    EXPECT_TRUE(o.w->find("context-menu-paper-1")) << "the row's menu is named by the row";
    o.drain();
    // The chips are shifted by one against the file kinds, as chip 0 lifts the filter: chip 2
    // shows files of kind 1. The picture and the archive go, the text file and the PDF without an
    // ending stay.
    o.click("paper-kind-2"); // "Dokumenty"
    EXPECT_TRUE(o.drain().empty());
    EXPECT_FALSE(o.w->find("paper-1"));
    EXPECT_TRUE(o.w->find("paper-2")) << "a PDF by its content type alone";
    EXPECT_FALSE(o.w->find("paper-3"));
    EXPECT_TRUE(o.w->find("paper-4"));
    // The filter holds the person's id. It works together with the chosen kind: this Petr sent a
    // picture and an archive, so with documents chosen nothing is left until the kind is lifted.
    o.edit([](Sevo& s, auto&) { s.drive.files_person_filter = "9"; });
    o.draw();
    EXPECT_FALSE(o.w->find("paper-4"));
    EXPECT_FALSE(o.w->find("paper-2")) << "another Petr";
    EXPECT_EQ(o.w->text("paper-drop-0"), "Osoba: Petr");
    o.click("paper-kind-0");
    EXPECT_TRUE(o.w->find("paper-1"));
    EXPECT_TRUE(o.w->find("paper-3"));
    // A person no longer listed keeps the filter set, named "kdokoli".
    o.edit([](Sevo& s, auto&) { s.drive.files_person_filter = "77"; });
    o.draw();
    EXPECT_EQ(o.w->text("paper-drop-0"), "Osoba: kdokoli");
    EXPECT_NE(o.w->text("papers-body").find("Žádné soubory"), std::string::npos);
    // The thread button does not open the file.
    o.edit([](Sevo& s, auto&) { s.drive.files_person_filter.reset(); });
    o.draw();
    // The button lies in the row, and a click on the row opens the file. The click must be used up
    // by the button, or both requests would go out.
    EXPECT_TRUE(o.click("paper-thread-2"));
    auto asked = o.drain();
    EXPECT_EQ(o.count<R::LoadThread>(asked), 1u);
    EXPECT_EQ(o.count<R::OpenFile>(asked), 0u);
}

TEST(SpaceDrive, OpeningClosesAnotherDrivesTrashAndAsksForTheShownFolder) {
    Drive o;
    // A listing of the space's drive is already known, so opening the drive has to ask for "f8"
    // again and not start from the top.
    o.reply(net::Reply::Drive{Place::space(7), listing("f8", {{"f8", "Zápisy"}}, {})});
    o.edit([](Sevo& s, auto&) {
        // Trash and versions are held once for the whole app and not per drive. If opening another
        // drive left them, the new drive would start out with what belonged to the old one.
        s.loaded.open_trash.show(net::Reply::Trash{Place::own(), {}});
        s.loaded.open_versions.show(net::Reply::Versions{"x", {}});
        files::open_drive(s, 7);
    });
    EXPECT_FALSE(o.s().loaded.open_trash);
    EXPECT_FALSE(o.s().loaded.open_versions);
    EXPECT_EQ(o.s().space_page.side, (std::pair<std::int64_t, std::uint8_t>{7, 0}));
    auto asked = o.drain();
    EXPECT_EQ(o.count<R::LoadPolicy>(asked), 1u);
    EXPECT_EQ(o.count<R::LoadKeeping>(asked), 1u);
    ASSERT_EQ(o.count<R::LoadDrive>(asked), 1u);
    // Several requests leave together, so the listing's one is searched for by its type; the test
    // does not depend on the order in which they are queued.
    for (const auto& r : asked) {
        if (const auto* d = r.as<R::LoadDrive>()) {
            EXPECT_EQ(d->folder, "f8");
        }
    }
    // A chat is no channel: its shared files instead.
    o.edit([](Sevo& s, auto&) { files::open_drive(s, 9); });
    asked = o.drain();
    EXPECT_EQ(o.count<R::LoadSpaceFiles>(asked), 1u);
    EXPECT_EQ(o.count<R::LoadDrive>(asked), 0u);
}

} // namespace drive_view_tests

namespace drive_view_tests {

TEST(DriveNameDialog, TheButtonFollowsTheNameAndSendsItTrimmed) {
    Drive o;
    o.show(listing("f1", {{"f1", "Projekty"}}, {item("i1", "a.txt")}));
    o.set(FieldId::DriveName, "staré");
    // The toolbar's button opens the same name field that renaming uses. The old text put in above
    // must be gone, or the new folder would start with another item's name.
    o.click("drive-new-folder");
    EXPECT_EQ(o.s().field_text(FieldId::DriveName, o.t.app()), "");
    EXPECT_EQ(o.w->text("overlay-title"), "Nová složka");
    struct Case {
        const char* typed;
        bool sends;
    };
    // A name with a slash of either kind or of spaces alone leaves the button without effect and
    // the dialog open, so the next name can be typed at once. The valid name has to come last,
    // since sending closes the dialog and the round would have no button left to click.
    for (const Case& c : {Case{"a/b", false}, Case{"a\\b", false}, Case{"   ", false},
                          Case{" Zápisy ", true}}) {
        o.set(FieldId::DriveName, c.typed);
        o.click("drive-name-go");
        const auto asked = o.drain();
        ASSERT_EQ(o.count<R::CreateFolder>(asked), c.sends ? 1u : 0u) << c.typed;
        if (c.sends) {
            EXPECT_EQ(asked[0].as<R::CreateFolder>()->name, "Zápisy");
            EXPECT_EQ(asked[0].as<R::CreateFolder>()->folder, "f1");
            EXPECT_FALSE(o.s().nav.overlay);
        }
    }
    // A rename of a drive without a listing sends an empty folder.
    o.edit([](Sevo& s, gui::Context<Sevo>& cx) {
        // The drive of team 30 has no listing here, so there is no shown folder to name. The
        // request must still go out, with the folder left empty.
        const Overlay ov{OverlayKind::Rename, DriveSubject{Place::team(30), "x1", {}, false}};
        files::start_naming(s, ov, "plan.txt", nullptr, cx.app);
    });
    o.draw();
    EXPECT_EQ(o.w->text("drive-name-go"), "Přejmenovat");
    o.click("drive-name-go");
    const auto asked = o.drain();
    ASSERT_EQ(o.count<R::RenameItem>(asked), 1u);
    EXPECT_EQ(asked[0].as<R::RenameItem>()->folder, "");
    EXPECT_EQ(asked[0].as<R::RenameItem>()->name, "plan.txt");

    // Enter in the name sends nothing: the button does.
    o.edit([&](Sevo& s, gui::Context<Sevo>& cx) {
        const Overlay ov{OverlayKind::Rename, DriveSubject{Place::team(30), "x1", {}, false}};
        // This time the window is passed along, unlike in the case above, and the key press below
        // goes through that window. The dialog must still be open after it.
        files::start_naming(s, ov, "plan2.txt", &o.w->window(), cx.app);
    });
    o.draw();
    o.w->keystrokes("enter");
    o.t.run_until_parked();
    EXPECT_EQ(o.count<R::RenameItem>(o.drain()), 0u) << "Enter renamed";
    EXPECT_TRUE(o.s().nav.overlay);
}

} // namespace drive_view_tests

namespace drive_view_tests {

TEST(DriveSync, LibrariesGoIntoTheAgentsSettingsByKeyAndName) {
    Drive o;
    o.show(listing("root", {}, {}));
    // Reads the settings file from the disk on each call, so the checks see what was really
    // written and not what the app holds in memory. The two are compared with each other further
    // down.
    const auto settings = [&] {
        return soubory::config::Config::load_from(soubory::place::dir() / "soubory.json").libraries;
    };
    o.click("drive-sync");
    o.click("drive-sync"); // gone: the state shows instead
    ASSERT_EQ(settings().size(), 1u);
    // The key is what names the library: "me" for the own files, the bare number for a space and
    // "team-" with the number for a team. The name is only for showing.
    EXPECT_EQ(settings()[0].key, "me");
    EXPECT_EQ(settings()[0].name, "Moje soubory");
    EXPECT_EQ(o.w->text("drive-sync-state"), "sevo Soubory neběží");
    // Space 7 is known to the loaded teams, space 77 is not, and no library of team 30 is open.
    // The last two therefore get a general name, but their keys still keep them apart.
    for (const Place& p : {Place::space(7), Place::space(77), Place::team(30)})
        o.edit([&](Sevo& s, auto&) { files::sync_library(s, p); });
    const auto libs = settings();
    ASSERT_EQ(libs.size(), 4u);
    EXPECT_EQ(libs[1].key, "7");
    EXPECT_EQ(libs[2].name, "Soubory") << "a space no loaded team has";
    EXPECT_EQ(libs[3].key, "team-30");
    EXPECT_EQ(libs[3].name, "Soubory") << "no team library open";
    EXPECT_EQ(o.s().local.sync_config.libraries, libs);
    // Only a folder of the settings that exists is opened.
    EXPECT_FALSE(files::open_sync_folder(o.s(), "/tmp"));
    EXPECT_FALSE(files::open_sync_folder(o.s(), libs[0].path)) << "not made yet";
    // Stopping removes the library of the drive shown and leaves the other three. The button to
    // start comes back in place of the state.
    o.click("drive-sync-stop");
    EXPECT_EQ(settings().size(), 3u);
    EXPECT_TRUE(o.w->find("drive-sync"));
    // An unreadable settings file is kept, with the notice of why.
    {
        // The stream is a temporary and closes at the end of this statement, so the broken text is
        // on the disk before the click reads it.
        std::ofstream(soubory::place::dir() / "soubory.json") << "{nečitelné";
    }
    o.click("drive-sync");
    // rfind with position 0 tests whether the text starts with this prefix; the reason after it
    // may vary. With no notice at all the empty text does not match, and the check fails without
    // reading an empty optional.
    EXPECT_EQ(o.s().loaded.notice.value_or("").rfind("Nastavení synchronizace nejde uložit: ", 0), 0u);
    EXPECT_EQ(main_window_harness::file_bytes((soubory::place::dir() / "soubory.json").string()),
              "{nečitelné");
}

} // namespace drive_view_tests

namespace drive_view_tests {

TEST(DriveView, ALongFolderBuildsOnlyTheRowsInView) {
    Drive o;
    std::vector<net::DriveItem> many;
    // Far more rows than the window can show. Elements exist only for rows that were built, so
    // finding the first and missing the last shows that the list is drawn in part.
    for (int i = 0; i < 2000; ++i)
        many.push_back(item("i" + std::to_string(i), "soubor " + std::to_string(i) + ".txt"));
    o.show(listing("root", {}, std::move(many)));
    EXPECT_TRUE(o.w->find("drive-open-0"));
    EXPECT_FALSE(o.w->find("drive-open-1999"));
    // Versions open under a row shift the rest, and a shorter listing is drawn whole.
    o.edit([](Sevo& s, auto&) {
        // The open versions make the first row taller than the others. The row after it must still
        // be found, so the choice of rows in view has to count with that height.
        s.loaded.open_versions.show(net::Reply::Versions{"i0", {{2, 1, {}, "Eva", {}}, {1, 1, {}, "Eva", {}}}});
    });
    o.draw();
    EXPECT_TRUE(o.w->find("drive-version-1"));
    EXPECT_TRUE(o.w->find("drive-open-1"));
    // Two rows after two thousand: the number of rows must come from the new listing, or the list
    // would reach for items that are gone.
    o.show(listing("root", {}, {item("a", "a.txt"), item("b", "b.txt")}));
    EXPECT_TRUE(o.w->find("drive-open-1"));
    EXPECT_FALSE(o.w->find("drive-open-2"));
}

} // namespace drive_view_tests

namespace drive_view_tests {

// The drive's dialogs: each opened from the menu or the toolbar as a user
// would, drawn, and confirmed.
struct Dialogs : Drive {
    // Row 0 is a folder and row 1 a labelled file, inside the folder "f0". The menus are built
    // with "f1" as the folder shown, so a request that carries "f0" must have taken it from this
    // listing.
    Dialogs() { show(listing("f0", {{"f0", "Dokumenty"}}, {item("f1", "Projekty", true), plan()})); }
    // Static, so a test can hand the same item to a menu without naming a window. It equals row 1
    // of the listing.
    static net::DriveItem plan() {
        net::DriveItem it = item("i1", "plan.txt", false, 10);
        it.label = "Důvěrné";
        return it;
    }
    // The menu entry `label` of the row, with the requests it queued.
    std::vector<net::Request> menu_entry(const Place& place, const net::DriveItem& it,
                                         const std::string& label) {
        auto asked = choose(menu(place, it), label);
        // The entry changes only the state; the dialog's elements can be found after this frame.
        draw();
        return asked;
    }
};

TEST(MoveCopyDialog, WalksTheFoldersAndSendsTheItemIntoTheOneShown) {
    // One walk for both modes: only the texts and the `copy` flag of the request may differ.
    for (const bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "copy" : "move");
        Dialogs o;
        auto asked = o.menu_entry(Place::own(), item("f1", "Projekty", true),
                                  copy ? "Kopírovat" : "Přesunout");
        ASSERT_EQ(o.count<R::LoadPlaces>(asked), 1u);
        EXPECT_EQ(asked[0].as<R::LoadPlaces>()->folder, "");
        // Before the places come: the library's top, no folders.
        EXPECT_EQ(o.w->text("overlay-title"), copy ? "Kopírovat" : "Přesunout");
        EXPECT_EQ(o.w->text("place-top"), "Knihovna");
        // The dialog opens at once and not after the answer, so it needs a name for the top and a
        // note for the empty list that hold without data.
        EXPECT_EQ(o.w->text("place-list"), "Žádné složky");
        EXPECT_EQ(o.w->text("place-go"), copy ? "Kopírovat sem" : "Přesunout sem");
        // The name of the top, the folder shown, the path to it and the folders inside. An empty
        // folder with an empty path is the top of the library.
        o.reply(net::Reply::Places{{"Moje soubory", "", {}, {{"f1", "Projekty"}, {"f2", "Zápisy"}}}});
        o.draw();
        EXPECT_EQ(o.w->text("place-top"), "Moje soubory");
        // The folder being moved is no place for itself.
        o.click("place-folder-0");
        EXPECT_EQ(o.count<R::LoadPlaces>(o.drain()), 0u);
        o.click("place-folder-1");
        asked = o.drain();
        ASSERT_EQ(o.count<R::LoadPlaces>(asked), 1u);
        EXPECT_EQ(asked[0].as<R::LoadPlaces>()->folder, "f2");
        EXPECT_EQ(o.w->text("place-list"), "ProjektyZápisy") << "until the places come";
        o.reply(net::Reply::Places{{"Moje soubory", "f2", {{"f2", "Zápisy"}}, {}}});
        o.draw();
        EXPECT_EQ(o.w->text("place-path"), "Moje souboryZápisy");
        o.click("place-go");
        asked = o.drain();
        ASSERT_EQ(o.count<R::MoveItem>(asked), 1u);
        const auto* moved = asked[0].as<R::MoveItem>();
        EXPECT_EQ(moved->item, "f1");
        EXPECT_EQ(moved->target, "f2");
        // The menu was built with "f1"; "f0" comes from the listing on screen.
        EXPECT_EQ(moved->folder, "f0") << "the folder the drive shows is listed again";
        EXPECT_EQ(moved->copy, copy);
        EXPECT_FALSE(o.s().nav.overlay);
        // Places that come after are nobody's.
        o.reply(net::Reply::Places{{"x", "f9", {}, {}}});
        EXPECT_FALSE(o.s().loaded.move_dialog_places);
    }
}

// A long list of folders or of changes is held by the dialog's body alone
// (560 and 600 high), not by a bound of its own.
TEST(DriveDialogs, ALongListFillsTheDialogsBody) {
    Dialogs o;
    (void)o.menu_entry(Place::own(), item("f1", "Projekty", true), "Přesunout");
    std::vector<net::Crumb> folders;
    for (int i = 0; i < 60; ++i)
        folders.push_back({"g" + std::to_string(i), "Složka " + std::to_string(i)});
    // Sixty folders need more room than the dialog has. The list must grow past 360 while the body
    // stays within 560; a list with a lower bound of its own would fail the first check.
    o.reply(net::Reply::Places{{"Moje soubory", "", {}, folders}});
    o.draw();
    EXPECT_GT(o.w->bounds("place-list").size.height, 360.f);
    EXPECT_LE(o.w->bounds("panel-body").size.height, 560.f);

    // The history gets a window of its own, so the first dialog has no part in the sizes measured.
    Dialogs h;
    (void)h.menu_entry(Place::own(), Dialogs::plan(), "Historie");
    std::vector<net::Story> stories(60, net::Story{std::nullopt, "Eva", "upravil"});
    h.reply(net::Reply::ItemHistory{"i1", stories});
    h.draw();
    EXPECT_GT(h.w->bounds("history-list").size.height, 480.f);
    EXPECT_LE(h.w->bounds("panel-body").size.height, 600.f);
}

TEST(RestoreDialog, StartsAtYesterdayShowsTheMomentAndSendsTheLookBack) {
    ZoneAndClock tz("UTC", [] { return std::int64_t(1767607200); }); // 5 January 2026, 10:00
    Dialogs o;
    // A choice left from an earlier opening, here one hour. Opening the dialog must set it back to
    // 86400 seconds, one day.
    o.edit([](Sevo& s, auto&) { s.local.restore_age = 3600; });
    o.click("drive-restore");
    EXPECT_EQ(o.w->text("overlay-title"), "Obnovit soubory");
    EXPECT_EQ(o.s().local.restore_age, 86400) << "every opening starts at yesterday";
    EXPECT_EQ(o.w->text("restore-at"), "4. 1. 2026, 10:00");
    // The request sends a span and the dialog shows a moment: 1814400 seconds are 21 days, and 21
    // days before 5 January, 10:00, are 15 December at the same hour.
    o.click("restore-when-3");
    EXPECT_EQ(o.w->text("restore-at"), "15. 12. 2025, 10:00");
    EXPECT_TRUE(o.drain().empty()) << "choosing sends nothing";
    o.click("restore-go");
    const auto asked = o.drain();
    ASSERT_EQ(o.count<R::RestoreLibrary>(asked), 1u);
    EXPECT_EQ(asked[0].as<R::RestoreLibrary>()->back, 1814400);
    EXPECT_EQ(asked[0].as<R::RestoreLibrary>()->place, Place::own());
    EXPECT_FALSE(o.s().nav.overlay);
}

TEST(LabelDialog, ShowsTheCurrentLabelAndSavesThePickedId) {
    Dialogs o;
    // A choice left from another item. If opening the dialog kept it, saving would put that label
    // on this item.
    o.edit([](Sevo& s, auto&) { s.loaded.drive_label_choice = "stará volba"; });
    auto asked = o.menu_entry(Place::own(), Dialogs::plan(), "Štítek");
    EXPECT_EQ(o.count<R::LoadPolicy>(asked), 1u);
    EXPECT_FALSE(o.s().loaded.drive_label_choice);
    // The policy lists the labels with id and name, while the item carries only its label's name.
    // The chips show names and the request sends the id.
    o.reply(net::Reply::Policy{{{{"l1", "Veřejné"}, {"l3", "Důvěrné"}}}});
    o.draw();
    EXPECT_EQ(o.w->text("label-chips"), "VeřejnéDůvěrné");
    // Nothing picked yet: the item's own label is shown, and nothing to save.
    o.click("label-go");
    EXPECT_EQ(o.count<R::LabelItem>(o.drain()), 0u);
    o.click("label-chip-0");
    EXPECT_EQ(o.s().loaded.drive_label_choice, "l1");
    o.click("label-go");
    asked = o.drain();
    ASSERT_EQ(o.count<R::LabelItem>(asked), 1u);
    EXPECT_EQ(asked[0].as<R::LabelItem>()->label, "l1") << "the id, not the name";
    EXPECT_EQ(asked[0].as<R::LabelItem>()->item, "i1");
    EXPECT_EQ(asked[0].as<R::LabelItem>()->folder, "f0");
    EXPECT_FALSE(o.s().nav.overlay);
    EXPECT_FALSE(o.s().loaded.drive_label_choice);
}

TEST(KeepingPage, RuleHoldsAndAWholePlaceHold) {
    ZoneAndClock tz("UTC", [] { return std::int64_t(1767607200); });
    Dialogs o;
    net::Keeping k;
    k.manage = true;
    o.reply(net::Reply::Keeping{k, Place::own()});
    o.draw();
    o.set(FieldId::HoldReason, "staré");
    o.click("drive-keeping");
    // A record is already loaded, but the page asks again as it opens, so it shows the rules as
    // they are now.
    EXPECT_EQ(o.count<R::LoadKeeping>(o.drain()), 1u);
    EXPECT_EQ(o.s().field_text(FieldId::HoldReason, o.t.app()), "");
    EXPECT_EQ(o.w->text("overlay-title"), "Uchování a blokace");
    EXPECT_NE(o.w->text("keeping-form").find("Uchování"), std::string::npos);
    // The record has no library name yet, so the row for it is left out. The second reply brings
    // the name, and both the row and the longer heading appear.
    EXPECT_FALSE(o.w->find("keep-library"));
    EXPECT_EQ(o.w->text("hold-list"), "Žádné blokace");
    k.library = "Moje soubory";
    k.retention = 1095;
    // A hold has an id, a name, a mark for the whole place, a reason, a person and an end. Where
    // the mark is set, the name given here must not be shown; the row says "Celé místo" in its
    // place. The second hold is for one item and has no end.
    k.holds = {{"h1", "jméno, které se nebere", true, "audit", "Petr", 1772668800},
               {"h2", "plan.txt", false, "spor", "Eva", std::nullopt}};
    o.reply(net::Reply::Keeping{k, Place::own()});
    o.draw();
    EXPECT_NE(o.w->text("keeping-form").find("Uchování knihovny"), std::string::npos);
    EXPECT_EQ(o.w->text("keep-library"), "Moje soubory");
    EXPECT_EQ(o.w->text("hold-row-0"), "Celé místoaudit, Petr, 5. 3.Uvolnit");
    EXPECT_EQ(o.w->text("hold-row-1"), "plan.txtspor, Eva, Uvolnit");
    struct Rule {
        const char* id;
        std::optional<std::int64_t> days;
    };
    // The first chip lifts the rule, which goes out as an absent number and not as zero. The last
    // one sends 3650 days.
    for (const Rule& r : {Rule{"keep-days-0", std::nullopt}, Rule{"keep-days-4", 3650}}) {
        o.click(r.id);
        const auto asked = o.drain();
        ASSERT_EQ(o.count<R::SetRetention>(asked), 1u) << r.id;
        EXPECT_EQ(asked[0].as<R::SetRetention>()->days, r.days) << r.id;
    }
    o.click("hold-lift-1");
    auto asked = o.drain();
    ASSERT_EQ(o.count<R::LiftHold>(asked), 1u);
    // The button's number is the row, while the request names the hold by its id.
    EXPECT_EQ(asked[0].as<R::LiftHold>()->hold, "h2");
    // A reason of spaces holds nothing; a typed one the whole place, and the page stays.
    o.set(FieldId::HoldReason, "   ");
    o.click("hold-go");
    EXPECT_EQ(o.count<R::PlaceHold>(o.drain()), 0u);
    o.set(FieldId::HoldReason, " soudní spor ");
    o.click("hold-go");
    asked = o.drain();
    ASSERT_EQ(o.count<R::PlaceHold>(asked), 1u);
    EXPECT_EQ(asked[0].as<R::PlaceHold>()->reason, "soudní spor");
    // No item in the request means that the hold covers the whole place; the dialog of a single
    // item fills it in.
    EXPECT_FALSE(asked[0].as<R::PlaceHold>()->item);
    EXPECT_EQ(o.s().field_text(FieldId::HoldReason, o.t.app()), "");
    ASSERT_TRUE(o.s().nav.overlay);
    EXPECT_EQ(o.s().nav.overlay->kind, OverlayKind::Retention);
}

TEST(HoldDialog, HoldsTheItemOfEachKindOfDrive) {
    for (const Place& place : {Place::own(), Place::space(7), Place::team(30)}) {
        SCOPED_TRACE(place.text());
        Dialogs o;
        // The menu offers the entry only where the user may manage keeping. The record is created
        // under the place's text, so the same line serves the three kinds of drive.
        o.edit([&](Sevo& s, auto&) { s.loaded.drive_keeping[place.text()].manage = true; });
        o.set(FieldId::HoldReason, "staré");
        o.menu_entry(place, Dialogs::plan(), "Blokovat");
        EXPECT_EQ(o.w->text("overlay-title"), "Blokovat");
        EXPECT_NE(o.w->text("hold-form").find("plan.txt"), std::string::npos);
        EXPECT_EQ(o.s().field_text(FieldId::HoldReason, o.t.app()), "");
        // The dialog layer opens after the frame and its field takes the focus on the next.
        for (int i = 0; i < 3; ++i) {
            o.t.run_until_parked();
            o.draw();
        }
        // Checked before anything is typed, as set() writes into the field directly and would work
        // without the focus.
        EXPECT_TRUE(o.w->window().contains_focus(o.s().field(FieldId::HoldReason).read(o.t.app()).focus));
        o.click("hold-item-go");
        EXPECT_EQ(o.count<R::PlaceHold>(o.drain()), 0u) << "no reason yet";
        o.set(FieldId::HoldReason, " audit ");
        o.click("hold-item-go");
        const auto asked = o.drain();
        ASSERT_EQ(o.count<R::PlaceHold>(asked), 1u);
        const auto* hold = asked[0].as<R::PlaceHold>();
        EXPECT_EQ(hold->place, place);
        EXPECT_EQ(hold->item, "i1");
        EXPECT_EQ(hold->reason, "audit");
        EXPECT_FALSE(o.s().nav.overlay);
        // The keeping page empties its field after sending, because it stays open for another
        // hold. This dialog closes, and the next opening empties the field, as seen above with the
        // old text.
        EXPECT_EQ(o.s().field_text(FieldId::HoldReason, o.t.app()), " audit ") << "left in its field";
    }
}

TEST(FileHistory, LoadsThenListsTheItemsStoryInOrder) {
    ZoneAndClock tz("UTC", [] { return std::int64_t(1767607200); });
    Dialogs o;
    // A history of the same item from an earlier opening. The dialog must drop it and show that it
    // is loading, or the old story would pass for the current one.
    o.edit([](Sevo& s, auto&) { (void)s.loaded.open_item_history.show(net::Reply::ItemHistory{"i1", {}}); });
    auto asked = o.menu_entry(Place::own(), Dialogs::plan(), "Historie");
    ASSERT_EQ(o.count<R::LoadItemHistory>(asked), 1u);
    EXPECT_EQ(asked[0].as<R::LoadItemHistory>()->item, "i1");
    EXPECT_EQ(o.w->text("overlay-title"), "Historie");
    EXPECT_TRUE(o.w->find("historie-souboru")) << "loading";
    // Another item's history is not this one's.
    o.reply(net::Reply::ItemHistory{"f1", {{1767600000, "Eva", "vytvořil"}}});
    o.draw();
    EXPECT_TRUE(o.w->find("historie-souboru"));
    // The second entry has neither a time nor a person and is older or newer than nothing. It must
    // stay second, so the rows follow the order of the answer and are not sorted.
    o.reply(net::Reply::ItemHistory{
        "i1", {{1767600000, "Eva", "nahrál"}, {std::nullopt, "", "přejmenoval"}, {1767500000, "Petr", "vytvořil"}}});
    o.draw();
    EXPECT_FALSE(o.w->find("historie-souboru"));
    EXPECT_NE(o.w->text("history-form").find("plan.txt"), std::string::npos);
    // 1767600000 is two hours before the clock set above, so 8:00 on 5 January. The third entry is
    // 100000 seconds earlier, which is 4:13 on the day before.
    EXPECT_EQ(o.w->text("history-row-0"), "5. 1., 8:00nahrálEva");
    EXPECT_EQ(o.w->text("history-row-1"), "přejmenoval") << "no time, nobody, in its place";
    EXPECT_EQ(o.w->text("history-row-2"), "4. 1., 4:13vytvořilPetr");
}

} // namespace drive_view_tests
