// Steps the main window runs on its entity: files dropped on it and a
// meeting moved to another day; in the headless harness without workers.
#include "main_window_harness.hpp"
#include "test_peer/rows.hpp"
#include "../src/ui/window/regions.hpp"
#include "sevo_app/net/transport.hpp"

#include <sys/stat.h>

namespace {

using namespace main_window_harness;
using namespace sevo_app::ui;
using Paths = std::vector<std::filesystem::path>;

// Each row puts the window in one state, drops the same paths and sorts what was queued into three
// outcomes: one upload to a drive, one new thread, or an attachment per file. A shown drive wins
// even with a thread open, and so does a space pane over that thread; the thread gets the files
// only when the pane is neither.
TEST(WindowDrop, FilesGoToTheDriveShownElseTheSpaceElseTheThread) {
    test_peer::TempDir dir("sevo-drop");
    const Paths two = {dir.file("zpráva.pdf", "%PDF"), dir.file("b.png", "png")};
    struct Case {
        const char* name;
        Pane pane;
        // The first number is a space id, the second picks the list beside the chat. It leads to a
        // drive only when the id matches the pane and the list is 0: {8, 0} on pane 8 uploads,
        // while {7, 0} and {8, 1} fall back to a new thread in 8. The direct chat 9 does so even
        // with {9, 0}.
        std::optional<std::pair<std::int64_t, std::uint8_t>> side;
        bool thread;
        Paths paths;
        // With this and new_thread_in empty and attached 0, none of the three requests may appear.
        std::optional<net::DrivePlace> drive; // an upload into this drive
        std::optional<std::int64_t> new_thread_in;
        std::size_t attached;
    } cases[] = {
        {"the files pane", {PaneKind::Files, 0}, {}, true, two, net::DrivePlace::own(), {}, 0},
        {"a channel's files tab", {PaneKind::Space, 8}, {{8, 0}}, true, two,
         net::DrivePlace::space(8), {}, 0},
        {"a channel's chat", {PaneKind::Space, 8}, {}, true, two, {}, 8, 0},
        {"another space's files tab", {PaneKind::Space, 8}, {{7, 0}}, false, two, {}, 8, 0},
        {"a channel's pinned list", {PaneKind::Space, 8}, {{8, 1}}, false, two, {}, 8, 0},
        {"a direct chat's files", {PaneKind::Space, 9}, {{9, 0}}, false, two, {}, 9, 0},
        {"an open thread", {PaneKind::Inbox, 0}, {}, true, two, {}, {}, 2},
        {"nothing open", {PaneKind::Inbox, 0}, {}, false, two, {}, {}, 0},
        {"no files", {PaneKind::Space, 8}, {}, true, {}, {}, {}, 0},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        // A new harness per row, so that no pane, thread or queued request carries over from the
        // row before.
        Offline o;
        o.me();
        o.edit([&](Sevo& s, auto&) {
            s.nav.pane = c.pane;
            s.space_page.side = c.side;
            if (c.thread)
                s.nav.thread = conversation(12, 9);
        });
        o.drain(); // what the pane asks for
        o.edit([&](Sevo& s, gui::Context<Sevo>& cx) { regions::drop_files(s, c.paths, cx); });
        const auto queued = o.drain();
        // `attached` is also the index of the next expected path, so attachments must come in the
        // order of the drop; `at` throws if more come than were dropped.
        std::size_t uploads = 0, threads = 0, attached = 0;
        for (const auto& r : queued) {
            if (const auto* up = r.as<R::UploadToDrive>()) {
                ++uploads;
                // Stops the test before the empty optional is dereferenced below when an upload
                // comes that the row does not expect.
                ASSERT_TRUE(c.drive) << c.name;
                EXPECT_EQ(up->place.owner, c.drive->owner) << c.name;
                EXPECT_EQ(up->place.id, c.drive->id) << c.name;
                EXPECT_EQ(up->folder, "") << c.name;
                EXPECT_EQ(up->files, c.paths) << c.name;
            } else if (const auto* t = r.as<R::StartThreadWithFiles>()) {
                ++threads;
                EXPECT_EQ(t->space, c.new_thread_in) << c.name;
                EXPECT_EQ(t->text, "") << c.name; // titled after its first file
                EXPECT_EQ(t->files, c.paths) << c.name;
            } else if (const auto* a = r.as<R::AttachFile>()) {
                EXPECT_EQ(a->thread, 12) << c.name;
                EXPECT_EQ(a->path, c.paths.at(attached)) << c.name;
                ++attached;
            }
        }
        // Both files travel in one request, so two paths still count as 1 here; only attachments
        // are counted per file.
        EXPECT_EQ(uploads, c.drive ? 1u : 0u) << c.name;
        EXPECT_EQ(threads, c.new_thread_in ? 1u : 0u) << c.name;
        EXPECT_EQ(attached, c.attached) << c.name;
    }
}

// Only regular files within the upload limit are sent: a FIFO would keep
// the upload worker waiting on its open, a folder cannot be read as a file.
// What is left out is named; the rest still goes.
TEST(WindowDrop, OnlyRegularFilesWithinTheLimitGo) {
    test_peer::TempDir dir("sevo-drop-kinds");
    const auto file = dir.file("zpráva.txt", "ahoj");
    const auto limit = dir.file("limit.bin", "");
    // Sets the size without writing the content: exactly the limit must pass, and one byte more,
    // below, must not.
    std::filesystem::resize_file(limit, net::kUploadLimit);
    const auto big = dir.file("velký.bin", "");
    std::filesystem::resize_file(big, net::kUploadLimit + 1);
    const auto fifo = dir.path() / "roura";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto folder = dir.path() / "složka";
    std::filesystem::create_directory(folder);
    const auto link = dir.path() / "odkaz.txt";
    // The link counts as the regular file it points to, but the path sent is the link's own.
    std::filesystem::create_symlink(file, link);
    struct Case {
        const char* name;
        Paths dropped, sent;
        std::optional<std::string> error;
    } cases[] = {
        {"a file at the limit and a link to a file", {limit, link}, {limit, link}, {}},
        {"one byte over the limit", {big, file}, {file}, "soubor je větší než 32 MB"},
        {"a FIFO", {fifo, file}, {file}, "nelze číst soubor: roura"},
        {"a folder alone", {folder}, {}, "nelze číst soubor: složka"},
        {"a missing file", {dir.path() / "není"}, {}, "nelze číst soubor: není"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        Offline o;
        o.me();
        // With a thread open and no space shown, each accepted file becomes its own AttachFile,
        // which lets the loop below read back exactly what passed.
        o.edit([&](Sevo& s, auto&) {
            s.nav.pane = {PaneKind::Inbox, 0};
            s.nav.thread = conversation(12, 9);
        });
        o.drain();
        o.edit([&](Sevo& s, gui::Context<Sevo>& cx) { regions::drop_files(s, c.dropped, cx); });
        Paths sent;
        for (const auto& r : o.drain())
            if (const auto* a = r.as<R::AttachFile>())
                sent.push_back(a->path);
        EXPECT_EQ(sent, c.sent) << c.name;
        // An empty optional also demands that no error is shown when everything was sent.
        EXPECT_EQ(o.s().loaded.error_text.get(), c.error) << c.name;
    }
}

TEST(MeetingMove, KeepsTheLocalTimeAcrossDaylightSavingAndStaysOnItsOwnDay) {
    ZoneAndClock zone("Europe/Prague", [] { return std::int64_t(1774598400); });
    struct Case {
        const char* name;
        // `on_day` is any moment of the target local day; its time of day is ignored. In the first
        // row it is Monday 12:00 in Prague, yet the meeting lands at 9:00. Adding three times
        // 86400 s to the start would give 08:00Z, which is 10:00 in summer time.
        std::int64_t start, on_day;
        std::optional<std::string> moved_to;
    } cases[] = {
        // Friday 9:00 winter time to Monday: 9:00 summer time.
        {"forward across the change", 1774598400, 1774864800, "2026-03-30T07:00:00Z"},
        {"back across the change", 1774854000, 1774598400, "2026-03-27T08:00:00Z"},
        // Saturday 9:00 winter time onto the Sunday of the change: 9:00 summer time.
        {"onto the day of the change", 1774684800, 1774771200, "2026-03-29T07:00:00Z"},
        {"later the same day", 1774598400, 1774641600, std::nullopt},
        // 23:30 UTC the day before is 0:30 of the same local day.
        {"the same local day, another UTC day", 1774598400, 1774567800, std::nullopt},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        Offline o;
        o.edit([&](Sevo& s, auto&) {
            // The same offset is set for every row, though the expected answers need two: 9:00 is
            // 08:00Z before the change and 07:00Z after it.
            s.local.utc_offset = {1, 0, 0};
            s.move_meeting(3, c.start, c.on_day);
        });
        const auto queued = o.drain();
        if (c.moved_to) {
            // Nothing was drained beforehand, so the move must be the only request queued; the
            // check also guards the indexing below.
            ASSERT_EQ(queued.size(), 1u) << c.name;
            ASSERT_TRUE(queued[0].as<R::MoveBooking>()) << c.name;
            EXPECT_EQ(queued[0].as<R::MoveBooking>()->start, *c.moved_to) << c.name;
            EXPECT_EQ(o.s().view_state.moved_meeting, 3) << c.name;
        } else {
            // A move within the same local day must leave no trace: neither a request nor the mark
            // of a moved meeting.
            EXPECT_TRUE(queued.empty()) << c.name;
            EXPECT_FALSE(o.s().view_state.moved_meeting) << c.name;
        }
    }
}

} // namespace
