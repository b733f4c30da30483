// The main window's small pieces that need no window: the preference files,
// where the window opens, the zone name, the badge label, completion
// candidates, the typing notice, pasted files and opening downloads.
#include "sevo_app/macos.hpp"
#include "sevo_app/ui/window/main_window.hpp"
#include "sevo_app/ui/state/prefs.hpp"
#include "sevo_app/ui/state/sevo.hpp"
#include "sevo_app/when.hpp"

#include "core_kit/kit_theme.hpp"
#include "core_telemetry/filter.hpp"
#include "core_telemetry/pipeline.hpp"
#include "core_kit/theme.hpp"
#include "test_peer/support.hpp"

#include "test_peer/locale.hpp"
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace sevo_app::ui;

// Whatever is neither a letter nor a digit turns into an underscore, so both the dot and the @ of
// "jan.novak@firma" do, while accented letters stay as they are. Fifty letters are cut to forty,
// and an empty name gives an empty key instead of a made-up one.
TEST(FileKey, KeepsLettersAndDigitsOfTheFirstFortyCharacters) {
    EXPECT_EQ(file_key("Jana Nováková"), "Jana_Nováková");
    EXPECT_EQ(file_key("jan.novak@firma"), "jan_novak_firma");
    EXPECT_EQ(file_key(std::string(50, 'a')), std::string(40, 'a'));
    EXPECT_EQ(file_key(""), "");
}

TEST(ConfigFolder, FollowsTheEnvironmentAndKeepsBothFilesSideBySide) {
    test_peer::TempDir dir;
    // APPDATA is left without a value and HOME names a folder that does not exist, so the path
    // expected below can only come from XDG_CONFIG_HOME.
    test_peer::EnvGuard env{{"APPDATA", std::nullopt},
                            {"XDG_CONFIG_HOME", dir.path().string()},
                            {"HOME", "/nonexistent-home"}};
    EXPECT_EQ(config_dir_file("Jana Nováková"), dir.path() / "sevo" / "window-Jana_Nováková.txt");
    // Nothing has been written yet at this point: asking for the path is what made the folder.
    EXPECT_TRUE(fs::is_directory(dir.path() / "sevo"));

    devices::DeviceChoice choice;
    choice.mic = "USB Audio";
    choice.noise_off = true;
    choice.background = devices::Effect::from_key("colour-2");
    choice.save();
    // Devices that were not chosen are written as empty values, and loading has to turn those back
    // into "not chosen" for the comparison below to hold. The switch is stored by its effect:
    // noise_off = true becomes noise=off.
    EXPECT_EQ(test_peer::read_file(dir.path() / "sevo" / "devices.txt"),
              "mic=USB Audio\nspeaker=\ncamera=\nnoise=off\nbackground=colour-2\n");
    EXPECT_EQ(devices::DeviceChoice::load(), choice);

    // The values are given by position, so a field added in the middle of the struct shifts those
    // after it. The coordinates are whole numbers because the file stores them rounded; a fraction
    // would not come back equal.
    WindowPrefs p{10, 20, 800, 600, 12, std::nullopt, true, false, true, 110, true, false, 15, 4, 3};
    write_prefs("Jana Nováková", p);
    EXPECT_EQ(read_prefs("Jana Nováková"), p);
}

// Under the usual umask, and over a folder and a file that an earlier
// version left readable to all, both files are the owner's alone and are
// replaced whole, with nothing left beside them.
TEST(ConfigFolder, ThePreferenceFilesAreTheOwnersAlone) {
    test_peer::TempDir dir;
    test_peer::EnvGuard env{{"APPDATA", std::nullopt}, {"XDG_CONFIG_HOME", dir.path().string()}};
    // Under 022 a plainly created file would get 0644 and a folder 0755, so the stricter modes
    // checked below must be set by the code itself. The umask belongs to the whole process, hence
    // it is put back right after the writes.
    const mode_t umask_was = ::umask(022);
    const fs::path folder = dir.path() / "sevo";
    fs::create_directory(folder);
    ::chmod(folder.c_str(), 0755);
    // Only the window file exists beforehand. This way one write replaces an old file with loose
    // rights and the other, devices.txt, creates a new one. The old text also lacks a width, so
    // reading it back would fail if it had survived.
    test_peer::write_file(folder / "window-Jana.txt", "x=1\n");
    ::chmod((folder / "window-Jana.txt").c_str(), 0644);
    WindowPrefs wide;
    wide.w = 800;
    wide.h = 600;
    write_prefs("Jana", wide);
    devices::DeviceChoice{}.save();
    ::umask(umask_was);
    auto mode = [](const fs::path& p) {
        // A path that cannot be examined gives 0, which matches none of the expected modes, so a
        // missing file fails the check.
        struct stat st {};
        return ::stat(p.c_str(), &st) == 0 ? unsigned(st.st_mode & 0777) : 0u;
    };
    EXPECT_EQ(mode(folder), 0700u);
    EXPECT_EQ(mode(folder / "window-Jana.txt"), 0600u);
    EXPECT_EQ(mode(folder / "devices.txt"), 0600u);
    EXPECT_EQ(read_prefs("Jana"), wide);
    EXPECT_EQ(test_peer::names_in(folder),
              (std::vector<std::string>{"devices.txt", "window-Jana.txt"}))
        << "a temporary file was left";
}

// Every event the thread logs, by its message.
class Logged final : public core_telemetry::pipeline::Layer {
public:
    // The layer is handed over to the pipeline, so the list is shared: the test keeps its own
    // pointer to read the messages afterwards.
    explicit Logged(std::shared_ptr<std::vector<std::string>> out) : out_(std::move(out)) {}
    void on_event(const core_telemetry::pipeline::Event& e) override {
        out_->emplace_back(e.message);
    }

private:
    std::shared_ptr<std::vector<std::string>> out_;
};

// A configuration folder that cannot be made (its parent is a file): both
// files go unwritten, and nothing says so, not even the journal.
TEST(ConfigFolder, AFileThatCannotBeWrittenIsPassedOverInSilence) {
    test_peer::TempDir dir;
    // A folder cannot be created below a regular file whoever runs the test, whereas a folder with
    // its write permission removed would not stop root.
    const fs::path blocker = dir.file("plain", "x");
    test_peer::EnvGuard env{{"APPDATA", std::nullopt}, {"XDG_CONFIG_HOME", blocker.string()}};
    auto logged = std::make_shared<std::vector<std::string>>();
    std::vector<std::unique_ptr<core_telemetry::pipeline::Layer>> layers;
    layers.push_back(std::make_unique<Logged>(logged));
    auto pipeline = std::make_shared<core_telemetry::pipeline::Pipeline>(
        std::make_shared<core_telemetry::filter::Reloadable>(
            std::move(core_telemetry::filter::Filter::parse("trace").value())),
        std::move(layers));
    core_telemetry::pipeline::ScopedDefault scope(pipeline);
    WindowPrefs p;
    p.w = 800;
    p.h = 600;
    write_prefs("Jana", p);
    devices::DeviceChoice{}.save();
    EXPECT_FALSE(read_prefs("Jana"));
    // The file standing in the way keeps its content: it is not replaced by a folder to make the
    // write succeed.
    EXPECT_EQ(test_peer::read_file(blocker), "x");
    EXPECT_EQ(*logged, std::vector<std::string>{});
}

// Halves go away from zero: 2.5 becomes 3 and 1340.5 becomes 1341, where rounding to even, as
// printf commonly does, would give 2 and 1340. The sign survives rounding, so -0.4 is written as
// -0. A place that is not set keeps its line with an empty value.
TEST(WindowPrefs, WritesFifteenLinesRoundedAwayFromZero) {
    WindowPrefs p;
    p.x = -0.4f;
    p.y = 2.5f;
    p.w = 1340.5f;
    p.h = 880;
    p.thread = -5;
    p.zoom = 100;
    p.calendar = 2;
    EXPECT_EQ(prefs_text(p), "x=-0\ny=3\nw=1341\nh=880\nthread=-5\nspace=\ncompact=0\ndark=0\n"
                             "system=0\nzoom=100\nctrl_enter=0\ncontrast=0\ntime_scale=0\n"
                             "calendar=2\nscheme=0\n");
}

// The users' Czech locale, whose printf and strtod take a comma, changes
// neither the file written nor what is read from it.
TEST(WindowPrefs, TheFileIsWrittenAndReadAlikeUnderTheUsersLocale) {
    WindowPrefs p;
    p.x = 10.5f;
    p.y = -3.5f;
    p.w = 1340.5f;
    p.h = 880.25f;
    p.zoom = 110;
    std::vector<std::string> written;
    test_peer::in_c_and_users_locale([&](const char*) {
        written.push_back(prefs_text(p));
        // The fractions matter here: a strtod that expects a comma stops at the dot and would read
        // 12.75 as 12.
        const auto back = parse_prefs("x=12.75\ny=-3.5\nw=1340.5\nh=880.25\n");
        ASSERT_TRUE(back);
        EXPECT_EQ(back->x, 12.75f);
        EXPECT_EQ(back->w, 1340.5f);
        EXPECT_EQ(back->h, 880.25f);
    });
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[1], written[0]);
    // The first 22 characters are the four coordinates without the last line break. -3.5 gives -4,
    // away from zero, and 880.25 gives 880.
    EXPECT_EQ(written[0].substr(0, 22), "x=11\ny=-4\nw=1341\nh=880");
}

TEST(WindowPrefs, ReadsWhatItCanAndRefusesBrokenOrSmallWindows) {
    // These four lines are the base for the optional ones. The rows that follow show the
    // difference: an unreadable x or a missing w refuses the whole text, while a broken optional
    // line costs only its own value.
    const std::string ok = "x=1\ny=2\nw=800\nh=600\n";
    struct Case {
        std::string text;
        bool present;
        std::function<void(const WindowPrefs&)> check;
    } cases[] = {
        {ok, true, [](const WindowPrefs& p) { EXPECT_EQ(p.w, 800); }},
        {"x=1\ny=2\nw=399\nh=600\n", false, {}},
        {"x=1\ny=2\nw=800\nh=299\n", false, {}},
        {"x=left\ny=2\nw=800\nh=600\n", false, {}},
        {"x=1\ny=2\nh=600\n", false, {}},
        {ok + "zoom=abc\n", true, [](const WindowPrefs& p) { EXPECT_EQ(p.zoom, 0u); }},
        {ok + "zoom=+81\n", true, [](const WindowPrefs& p) { EXPECT_EQ(p.zoom, 81u); }},
        {ok + "thread=\nspace=-5\n", true,
         [](const WindowPrefs& p) {
             // An empty value means no thread, not thread 0, and a negative id is accepted.
             EXPECT_FALSE(p.thread);
             EXPECT_EQ(p.space, -5);
         }},
        {ok + "thread=+-5\nspace=+7\n", true,
         [](const WindowPrefs& p) {
             // One leading sign is allowed, two are not: +7 reads as 7, +-5 as nothing.
             EXPECT_FALSE(p.thread);
             EXPECT_EQ(p.space, 7);
         }},
        {ok + "dark=true\ncompact=1\n", true,
         [](const WindowPrefs& p) {
             // A flag is on for 1, the form in which it is written; the word "true" does not
             // count.
             EXPECT_FALSE(p.dark);
             EXPECT_TRUE(p.compact);
         }},
        {ok + "calendar=300\nscheme=3\n", true,
         [](const WindowPrefs& p) {
             // 300 is not cut to its low byte, which would give 44; it leaves 0, and the next line
             // is still read.
             EXPECT_EQ(p.calendar, 0);
             EXPECT_EQ(p.scheme, 3);
         }},
        {"x = 1\r\ny=2\r\nw=800\nh=600\nzoom=90\nzoom=125\nnoise\n", true,
         [](const WindowPrefs& p) {
             // Spaces around the equals sign and carriage returns are dropped, a line without an
             // equals sign is skipped, and of two zoom lines the later one wins.
             EXPECT_EQ(p.x, 1);
             EXPECT_EQ(p.zoom, 125u);
         }},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        auto p = parse_prefs(c.text);
        ASSERT_EQ(p.has_value(), c.present) << c.text;
        // Rows that expect a refusal carry an empty function, and calling one would throw.
        if (p && c.check)
            c.check(*p);
    }
}

TEST(DeviceChoice, ReadsTrimmedNamesStrictSwitchesAndEffects) {
    // Only the exact "off" turns noise off, so OFF leaves the switch alone. A key without an
    // equals sign and a key with an empty value both leave the device unchosen.
    auto c = devices::DeviceChoice::parse(
        "mic = USB Audio \ncamera\nnoise=OFF\nbackground=colour 7\nspeaker=\n");
    EXPECT_EQ(c.mic, "USB Audio");
    EXPECT_FALSE(c.camera);
    EXPECT_FALSE(c.speaker);
    EXPECT_FALSE(c.noise_off);
    EXPECT_EQ(c.background.key(), "none");

    struct Case {
        const char* key;
        const char* read_as;
    } effects[] = {{"none", "none"},           {"blur", "blur-standard"},
                   {"blur-portrait", "blur-portrait"}, {"colour-+1", "colour-1"},
                   {"colour-3", "none"},       {"colour-x", "none"},
                   {"sepia", "none"}};
    // Each key is read and written out again, so read_as is the normal spelling: "blur" gains its
    // strength and "colour-+1" loses its sign. colour-2 survived the round trip through the file
    // above, but colour-3 is already out of range and becomes none.
    for (const auto& e : effects) {
        TEST_ROW(effects, e);
        EXPECT_EQ(devices::Effect::from_key(e.key).key(), e.read_as) << e.key;
    }
}

TEST(CalendarViews, StoredAsOneThreeTwoFour) {
    for (CalendarView view : {CalendarView::Month, CalendarView::Week, CalendarView::WorkWeek,
                              CalendarView::Day})
        EXPECT_EQ(calendar_from_stored(stored_calendar(view)), view);
    // The round trip would hold with other numbers too. Fixing one of them guards the numbers
    // already stored in users' files.
    EXPECT_EQ(stored_calendar(CalendarView::Week), 3);
    EXPECT_EQ(calendar_from_stored(std::nullopt), CalendarView::WorkWeek);
    EXPECT_EQ(calendar_from_stored(9), CalendarView::WorkWeek);
}

TEST(OpeningPlace, StoredPlaceOnTheDisplayElseCentred) {
    const std::vector<gui::Monitor> big{{gui::bounds(0, 0, 2560, 1440), gui::bounds(0, 0, 2560, 1440)}};
    const std::vector<gui::Monitor> small{{gui::bounds(0, 0, 1280, 800), gui::bounds(0, 0, 1280, 800)}};
    WindowPrefs p;
    p.x = -30;
    p.y = 100;
    p.w = 900;
    p.h = 700;
    // The window sticks out 30 to the left of the display, yet the stored place is kept because
    // most of it is still visible there.
    auto at = main_window_bounds(p, big);
    EXPECT_EQ(at.origin.x, -30);
    EXPECT_EQ(at.size.width, 900);

    p.x = 3000; // a display that is gone
    at = main_window_bounds(p, big);
    EXPECT_EQ(at.size.width, 1340);
    EXPECT_EQ(at.size.height, 880);
    // The default width of 1340 on a display 2560 wide leaves 1220, half on each side, so the
    // window starts at 610.
    EXPECT_EQ(at.origin.x, (2560 - 1340) / 2.0f);

    at = main_window_bounds(std::nullopt, small);
    // The default 1340 by 880 does not fit on 1280 by 800, so the window is made smaller than the
    // display: 64 narrower and 80 lower.
    EXPECT_EQ(at.size.width, 1216);
    EXPECT_EQ(at.size.height, 720);
    // With no display known there is nothing to fit into, and the default size stands.
    EXPECT_EQ(main_window_bounds(std::nullopt, {}).size.width, 1340);
}

TEST(OpeningTheme, FlagsAndScaleFromThePreferences) {
    struct Case {
        std::optional<WindowPrefs> prefs;
        std::uint8_t dark, scheme;
        std::uint32_t scale;
    };
    WindowPrefs stored{0, 0, 800, 600};
    auto with = [&](auto f) {
        WindowPrefs p = stored;
        f(p);
        return std::optional(p);
    };
    // Schemes count from 1, so scheme 3 is entry 2 of the table. Its row stores the opposite dark
    // flag on purpose: the palette's own darkness has to win, whichever it is.
    const std::uint8_t palette3_dark = core_kit::PALETTES[2].dark ? 1 : 0;
    Case cases[] = {
        {std::nullopt, 0, 0, 100},
        {with([](WindowPrefs& p) { p.zoom = 50; }), 0, 0, 80},
        {with([](WindowPrefs& p) { p.zoom = 200; }), 0, 0, 150},
        {with([](WindowPrefs& p) { p.zoom = 115; }), 0, 0, 115},
        {with([](WindowPrefs& p) { p.dark = true; p.scheme = 11; }), 1, 0, 100},
        {with([](WindowPrefs& p) { p.dark = !core_kit::PALETTES[2].dark; p.scheme = 3; }),
         palette3_dark, 3, 100},
    };
    // Zoom is held between 80 and 150, and preferences without one give 100. An unknown scheme
    // such as 11 falls back to 0, and then the stored dark flag counts.
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        apply_window_prefs(c.prefs);
        EXPECT_EQ(core_kit::RAIL[1], c.dark);
        EXPECT_EQ(core_kit::RAIL[2], c.scheme);
        EXPECT_EQ(core_kit::SCALE, c.scale);
    }
    // The theme values are global, so they are set back to the defaults for the tests that run
    // after this one.
    apply_window_prefs(std::nullopt);
}

TEST(LocalZone, NamedAfterZoneinfoInTheLinkTarget) {
    test_peer::TempDir dir;
    // The name is taken from the text of the link, as whatever follows zoneinfo/ in its target. A
    // link that points elsewhere and a link that does not exist both give no name.
    fs::create_symlink("/usr/share/zoneinfo/Europe/Prague", dir.path() / "a");
    fs::create_symlink("/etc/somewhere/else", dir.path() / "b");
    EXPECT_EQ(sevo_app::when::local_zone_name(dir.path() / "a"), "Europe/Prague");
    EXPECT_FALSE(sevo_app::when::local_zone_name(dir.path() / "b"));
    EXPECT_FALSE(sevo_app::when::local_zone_name(dir.path() / "missing"));
}

TEST(DockBadge, LabelRuleAndOnlyFromTheMainThread) {
    EXPECT_FALSE(sevo_app::macos::dock_badge_label(0));
    EXPECT_EQ(sevo_app::macos::dock_badge_label(99), "99");
    EXPECT_EQ(sevo_app::macos::dock_badge_label(100), "99+");
    std::vector<std::optional<std::string>> seen;
    sevo_app::macos::set_dock_badge_sink([&](std::optional<std::string> l) { seen.push_back(l); });
    sevo_app::macos::set_dock_badge(3);
    // Joining first means that a label set from the other thread would already be in the list when
    // it is counted.
    std::thread([] { sevo_app::macos::set_dock_badge(5); }).join();
    // The sink holds a reference to the local list, so it is removed before the first ASSERT,
    // which may leave the function early.
    sevo_app::macos::set_dock_badge_sink({});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "3");
}

TEST(TypingNotice, CompactJsonOnTheRealtimeQueue) {
    EXPECT_EQ(typing_text(42), R"({"t":"typing","thread":42})");
    // The length leaves no room for a space or a line break: 24 characters around the two digits
    // of the id.
    EXPECT_EQ(typing_text(42).size(), 26u);
    core_base::Channel<std::string> queue;
    queue.close();
    send_typing(queue, 1); // a gone worker is not an error
}

TEST(PastedFiles, PrivateFolderNewFileCleanExtension) {
    test_peer::TempDir dir;
    test_peer::EnvGuard env{{"XDG_RUNTIME_DIR", dir.path().string()}};
    // The extension comes from outside and ends up in a path, so slashes, dots and spaces are
    // stripped from it: "p/../n g" becomes png and cannot lead out of the folder. The number goes
    // into the name as it is.
    auto path = write_pasted("PNG!", "p/../n g", 1700000000);
    ASSERT_TRUE(path);
    EXPECT_EQ(path->filename(), "vloženo-1700000000.png");
    struct stat st {};
    ASSERT_EQ(::stat(path->parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(path->c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(test_peer::read_file(*path), "PNG!");
    // A name that is already there is never written through: a second paste
    // of the same second keeps the name in a private side folder.
    auto second = write_pasted("other", "png", 1700000000);
    ASSERT_TRUE(second);
    EXPECT_NE(*second, *path);
    EXPECT_EQ(second->filename(), path->filename());
    EXPECT_EQ(test_peer::read_file(*path), "PNG!");
    EXPECT_EQ(test_peer::read_file(*second), "other");
    ASSERT_EQ(::stat(second->parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    fs::remove(*path);
    fs::remove(*second);
    EXPECT_FALSE(fs::exists(*path));
    // The emptied side folder goes with the next paste.
    auto third = write_pasted("x", "gif", 1700000001);
    ASSERT_TRUE(third);
    // The first paste's folder is still needed for the check at the end; it is the second paste's
    // own folder that must be gone.
    EXPECT_FALSE(fs::exists(second->parent_path()));
    fs::remove(*third);

    // A folder that others can enter is refused.
    const fs::path shared = path->parent_path();
    // Unlike the configuration folder, which is tightened to its owner, this one is not repaired:
    // the paste fails and returns no path.
    fs::permissions(shared, fs::perms::all);
    EXPECT_FALSE(write_pasted("x", "png", 1));
}

TEST(Downloads, OnlyPlainFilesInsideTheFolderOpen) {
    test_peer::TempDir dir;
    const fs::path downloads = dir.path() / "Stažené";
    fs::create_directories(downloads);
    // Returns the path it has just written, so a row of the table below can create its file in
    // place.
    auto make = [&](const fs::path& p, std::string_view bytes, bool exec = false) {
        test_peer::write_file(p, bytes);
        if (exec)
            fs::permissions(p, fs::perms::owner_exec, fs::perm_options::add);
        return p;
    };
    // The link lies inside the folder but its target does not. It has to count as elsewhere, so
    // the place is judged by where the link leads.
    fs::create_symlink(make(dir.path() / "outside.pdf", "%PDF"), downloads / "link.pdf");
    using enum DownloadOpening;
    // Scripts and programs are recognised by more than the extension: bez-pripony has none and is
    // caught all the same. The last two rows create nothing, as the folder itself and a missing
    // file are no plain files in it. The ELF literal is split in two because E is a hex digit and
    // would otherwise become part of the \x7f escape.
    struct Case {
        fs::path file;
        DownloadOpening opens;
    } cases[] = {
        {make(downloads / "zprava.pdf", "%PDF"), Opens},
        {make(downloads / "spust.desktop", "[Desktop Entry]"), RunsCode},
        {make(downloads / "skript.sh", "echo"), RunsCode},
        {make(downloads / "bez-pripony", "#!/bin/sh\n"), RunsCode},
        {make(downloads / "program", "\x7f" "ELF", true), RunsCode},
        {downloads / "link.pdf", Elsewhere},
        {dir.path() / "outside.pdf", Elsewhere},
        {downloads, Elsewhere},
        {downloads / "chybi.pdf", Elsewhere},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(download_opening(c.file, downloads), c.opens) << c.file;
    }
}

} // namespace
