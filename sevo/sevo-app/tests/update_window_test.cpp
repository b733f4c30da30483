// The app updates itself, end to end: the real program, installed as a
// bundle 0.1.81 in a folder of its own, finds 0.1.82 on the loopback team
// server's feed, brings it down and offers it; "Restartovat a aktualizovat"
// ends it, the copy it hands over to swaps 0.1.82 in, keeps 0.1.81 as a
// package and starts the new version, whose window opens. A bad 0.1.83
// (its program never comes up) is handed over by Ctrl+Q, goes back to
// 0.1.82 and is never fetched again. Releases are signed by the committed
// test signer; packages are made by GNU tar.
#include "main_window_harness.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core_base/release.hpp"
#include "core_pack/install.hpp"
#include "core_pack/linux.hpp"
#include "sevo_app/release.hpp"
#include "sevo_app/release/updates.hpp"

// Xlib's macros come last.
#include "real_window.hpp"

namespace {

using namespace real_window;
using main_window_harness::SignedIn;

std::string shell(const std::string& command) {
    const auto r = core_pack::linux_ops::run({"/bin/sh", "-c", command});
    EXPECT_TRUE(r) << (r ? "" : r.error());
    return r ? *r : std::string();
}

std::string sha256(const fs::path& file) {
    const auto h = core_pack::install::hash_file(file);
    return h ? h->sha256 : std::string();
}

// A bundle of the real program (or, when `broken`, of a program that
// never comes up) naming `version`.
void bundle(const fs::path& at, const std::string& version, bool broken = false) {
    fs::create_directories(at / "bin");
    test_peer::write_file(at / "sevo.bundle", R"({"product":"sevo","version":")" + version + R"("})");
    if (broken)
        test_peer::write_file(at / "bin" / "sevo", "#!/bin/sh\nexit 1\n");
    else
        fs::copy_file(std::getenv("SEVO_PATH"), at / "bin" / "sevo", fs::copy_options::overwrite_existing);
    fs::permissions(at / "bin" / "sevo", fs::perms(0755));
}

// Puts `version` on the feed: its package beside "stable.json", signed.
void offer(const fs::path& feed, const fs::path& work, const std::string& version, bool broken = false,
           const std::string& channel = "stable") {
    const fs::path src = work / ("src-" + version);
    bundle(src / "sevo", version, broken);
    const std::string name = "sevo-" + version + ".tar.zst";
    fs::create_directories(feed / version);
    shell("tar --zstd -C '" + src.string() + "' -cf '" + (feed / version / name).string() + "' sevo");
    fs::remove_all(src);
    const std::string manifest =
        R"({"product":"sevo","version":")" + version +
        R"(","channel":")" + channel + R"(","published_at":"2026-12-01T10:00:00Z","expires_at":"2099-01-01T00:00:00Z",)"
        R"("files":[{"name":")" + name + R"(","sha256":")" + sha256(feed / version / name) +
        R"(","size":)" + std::to_string(fs::file_size(feed / version / name)) + R"(,"target":")" +
        core_pack::install::machine_target() + R"("}],"notes":"Opravy"})";
    const fs::path manifest_file = work / "manifest.json";
    test_peer::write_file(manifest_file, manifest);
    const std::string keys = std::getenv("SEVO_RELEASE_KEYS_DIR");
    const auto signed_ = test_peer::python(test_peer::read_file(keys + "/sign_release.py"),
                                           {keys + "/release-test-key.hex", manifest_file.string()});
    ASSERT_TRUE(signed_.ok) << signed_.out;
    // Written through a rename: a check never reads half a feed.
    test_peer::write_file(feed / (channel + ".json.tmp"), signed_.out);
    fs::rename(feed / (channel + ".json.tmp"), feed / (channel + ".json"));
}

std::string marker(const fs::path& app) {
    const auto m = core_pack::linux_ops::read_marker(app);
    return m ? m->version : "";
}

std::optional<core_pack::Verdict> verdict(const fs::path& update) {
    return core_pack::install::last_verdict(update / "state");
}

template <class F> bool within(std::chrono::seconds limit, F done) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (done())
            return true;
        std::this_thread::sleep_for(200ms);
    }
    return done();
}

// Ends every program started from `folder` (the relaunched app and the
// apply processes are nobody's children here).
void end_programs_from(const fs::path& folder) {
    (void)core_pack::linux_ops::run({"pkill", "-KILL", "-f", folder.string()});
}

} // namespace

TEST(RealWindow, UpdateRoadSwapsInARelease_AndRollsBackABadOne) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/zstd", "/usr/bin/pkill"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    ASSERT_TRUE(std::getenv("SEVO_RELEASE_KEYS_DIR"));
    test_peer::TempDir work("sevo-update-road");
    const fs::path feed = work.path() / "feed";
    const fs::path app = work.path() / "opt" / "sevo";
    bundle(app, "0.1.81");
    offer(feed, work.path(), "0.1.82");

    test_team::Options options = demo_options();
    options.updates = feed.string();
    const sevo_app::ui::WindowPrefs prefs = tall_window();

    // Where the user menu's entries lie, learnt headless with an update ready.
    gui::Bounds me, restart;
    {
        SignedIn h(options, nullptr, prefs, true);
        gui::TestWindow& w = *h.main;
        w.window().set_inspecting(true);
        h.entity().update(h.t.app(), [](sevo_app::ui::Sevo& s, auto& cx) {
            s.pumps.ready_update = "0.1.82";
            cx.notify();
        });
        const auto png = artifact_folder() / "sevo-update-headless.png";
        me = h.learn("me", png);
        ASSERT_TRUE(w.click("me"));
        std::string id;
        for (int i = 0; i < 8 && id.empty(); ++i)
            if (w.text("user-menu-item-" + std::to_string(i)).find("Restartovat a aktualizovat") == 0)
                id = "user-menu-item-" + std::to_string(i);
        ASSERT_FALSE(id.empty()) << "the user menu offers no restart";
        restart = h.learn(id, png);
        h.t.app().quit();
    }

    test_team::TeamServer server(options);
    test_peer::EnvGuard env;
    env.set("SEVO_PATH", (app / "bin" / "sevo").string());
    SignedInProgram sevo(server, "sevo-update-window", prefs, "1280x1940");
    const fs::path home = sevo.home.path();
    const fs::path update = home / "data" / "sevo" / "update";
    struct Cleanup {
        fs::path a, b;
        ~Cleanup() {
            end_programs_from(a);
            end_programs_from(b);
        }
    } cleanup{app.parent_path(), update};
    ASSERT_TRUE(sevo.shown());
    EXPECT_TRUE(within(90s, [&] { return !journal_lines(home, "an update is ready").empty(); }))
        << journal_lines(home, "update");
    EXPECT_NE(journal_lines(home, "an update is ready").find("0.1.82"), std::string::npos);
    EXPECT_TRUE(fs::exists(update / "staging" / "0.1.82" / "release.json"));

    // The next release goes on the feed now: the new version checks as it starts.
    offer(feed, work.path(), "0.1.83", true);

    Driver drive(sevo);
    ASSERT_TRUE(drive.ready(server));
    ASSERT_TRUE(drive.click_shows(me)) << "the user menu does not open";
    (void)drive.shot("sevo-update-menu.png");
    int ended = -1;
    EXPECT_TRUE(drive.click_until(restart, [&] { return (ended = sevo.program->wait(0s)) != -1; }))
        << "the app does not end for its update";
    EXPECT_EQ(ended, 0) << "the app ends for its update";

    ASSERT_TRUE(within(120s, [&] { return verdict(update) && verdict(update)->version == "0.1.82"; }))
        << journal_lines(home, "update");
    EXPECT_EQ(verdict(update)->outcome, core_pack::Outcome::Done) << verdict(update)->reason;
    EXPECT_EQ(verdict(update)->from, "0.1.81");
    EXPECT_EQ(marker(app), "0.1.82");
    const std::string kept = shell("tar -tf '" + (update / "state" / "packages" / "0.1.81.tar.zst").string() + "'");
    EXPECT_NE(kept.find("sevo/bin/sevo"), std::string::npos) << kept;
    EXPECT_NE(kept.find("sevo/sevo.bundle"), std::string::npos) << kept;

    // The new version's window opens from the bundle, and it brings down 0.1.83.
    const std::string again = find_window(sevo.display, "^Jana", kWindowShows);
    ASSERT_FALSE(again.empty()) << "no main window after the update";
    EXPECT_TRUE(within(90s, [&] { return journal_lines(home, "an update is ready").find("0.1.83") != std::string::npos; }))
        << journal_lines(home, "update");

    // Ctrl+Q hands the bad one over without a restart; it goes back. The
    // key is pressed again while the window stays (a busy one lost it).
    EXPECT_TRUE(until_acted(
        [&] { on_display(sevo.display, "xdotool windowfocus --sync " + again + " key --delay 60 ctrl+q"); },
        [&] { return find_window(sevo.display, "^Jana", 0s).empty(); }, 20s))
        << "Ctrl+Q does not end the updated app";
    ASSERT_TRUE(within(150s, [&] { return verdict(update) && verdict(update)->version == "0.1.83"; }))
        << journal_lines(home, "update");
    EXPECT_EQ(verdict(update)->outcome, core_pack::Outcome::RolledBack);
    EXPECT_EQ(verdict(update)->reason, "the new version did not come up healthy");
    EXPECT_EQ(marker(app), "0.1.82");
    // The span over which no app may start.
    std::this_thread::sleep_for(2s);
    EXPECT_TRUE(find_window(sevo.display, "^Jana", 1s).empty()) << "no app started after the roll back";

    // The next start tells how it ended and leaves 0.1.83 alone.
    const std::string bad_package = "/updates/windows/0.1.83/sevo-0.1.83.tar.zst";
    const std::size_t feeds = server.requests_to("/updates/windows/stable.json").size();
    const std::size_t fetched = server.requests_to(bad_package).size();
    EXPECT_EQ(fetched, 1u);
    Program next(sevo.display, home, server.base_url());
    EXPECT_FALSE(find_window(sevo.display, "^Jana", kWindowShows).empty());
    EXPECT_TRUE(within(30s, [&] { return journal_lines(home, "the last update").find("RolledBack") != std::string::npos; }))
        << journal_lines(home, "the last update");
    EXPECT_TRUE(within(90s, [&] { return server.requests_to("/updates/windows/stable.json").size() > feeds; }));
    // The span over which the feed's answer may not fetch the package.
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(server.requests_to(bad_package).size(), fetched) << "a version that went back is not fetched again";
    EXPECT_FALSE(fs::exists(update / "staging" / "0.1.83"));
}

// With the ring "preview", the preview feed is asked first; a failure there
// is only logged and the stable feed answers; a preview release is taken
// without asking the stable one.
TEST(UpdateRoad, ThePreviewFeedFallsBackToTheStableOne) {
    ASSERT_TRUE(std::getenv("SEVO_RELEASE_KEYS_DIR"));
    test_peer::TempDir work("sevo-update-preview");
    const fs::path feed = work.path() / "feed";
    offer(feed, work.path(), "0.1.82", true);
    test_team::Options options;
    options.updates = feed.string();
    test_team::TeamServer server(options);
    core_pack::desktop::Desktop d = sevo_app::release::setup(server.base_url() + "/");
    EXPECT_EQ(d.feed, server.base_url() + "/updates/windows/stable.json");
    EXPECT_EQ(d.keys, std::vector<std::string>{"430f97b26ae5e2df233f71f8385a75d5bee103f389332db261fac197cf1db379"});
    d.folder = work.path() / "update";
    d.version = "0.1.81";

    sevo_app::release::set_ring("preview");
    auto o = sevo_app::release::check(d);
    ASSERT_TRUE(std::holds_alternative<sevo_app::release::Ready>(o));
    EXPECT_EQ(std::get<sevo_app::release::Ready>(o).version, "0.1.82");
    EXPECT_EQ(server.requests_to("/updates/windows/preview.json").size(), 1u);

    // A preview release: the stable feed is not asked.
    offer(feed, work.path(), "0.1.85", true, "preview");
    const std::size_t stable = server.requests_to("/updates/windows/stable.json").size();
    o = sevo_app::release::check(d);
    ASSERT_TRUE(std::holds_alternative<sevo_app::release::Ready>(o));
    EXPECT_EQ(std::get<sevo_app::release::Ready>(o).version, "0.1.85");
    EXPECT_EQ(server.requests_to("/updates/windows/stable.json").size(), stable);
    sevo_app::release::set_ring("stable");
}
