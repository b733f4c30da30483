// The real program's settings page in a real window against the loopback
// team server with its demo team: Ctrl+, opens "Nastavení" on "Obecné"; a
// colour scheme, the density, the send key, a working day, the end of the
// working day, the time scale, a notification level, quiet hours and a
// priority person are chosen, one of the two synced devices is retired, an
// out-of-office period is typed and saved with its note, a profile photo is
// framed in "Upravit fotku", sent and removed again, the diagnostics archive
// is written and the zoom set to 125 %. The server gets each account change
// once, as the page sends it; the archive passes `unzip -t` with its secrets
// masked; after Ctrl+Q the window file holds every local choice, and a new
// start opens with them: at 125 % in Grafit, with the reply composer a
// quarter taller, Enter in a post's reply makes a new line and Ctrl+Enter
// sends it, and the settings opened again show the working hours and the
// absence as the server keeps them. Where each element lies, and how the
// checked regions paint, is learnt from the same page drawn headless
// beforehand through the same steps.
#include "archive_check.hpp"
#include "main_window_harness.hpp"

#include "core_kit/theme.hpp"
#include "core_telemetry/journal.hpp"
#include "jsonkit/read.hpp"
#include "sevo_app/start.hpp"
#include "sevo_app/ui/photo/photo.hpp"
#include "sevo_app/ui/settings/settings.hpp"
#include "sevo_app/ui/state/prefs.hpp"
#include "sevo_app/when.hpp"
#include "test_peer/deadline.hpp"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>
#include <vector>

// Xlib's macros come last.
#include "real_window.hpp"

namespace {

using namespace real_window;
using main_window_harness::SignedIn;

// One click of the road: the element, and what the server then gets (a
// path, and the JSON body it must equal; no path: nothing to wait for).
struct SettingsStep {
    std::string id;
    std::string path;
    std::string body;
    std::string method = "POST";
    // Typed into the element after the click; "key" steps press Ctrl+, instead.
    std::string typed{};
    bool key = false;
    // The typed text takes the place of what the field held.
    bool replace = false;
    // Elements whose joint region of the real window, after the step, must
    // paint as the headless window does after it.
    std::vector<std::string> shows = {};
};

// The smallest bounds holding both.
gui::Bounds joint(const gui::Bounds& a, const gui::Bounds& b) {
    const float left = std::min(a.left(), b.left()), top = std::min(a.top(), b.top());
    return {{left, top}, {std::max(a.right(), b.right()) - left, std::max(a.bottom(), b.bottom()) - top}};
}

std::string window_file_text(const fs::path& config, const std::string& who) {
    test_peer::EnvGuard env;
    env.set("XDG_CONFIG_HOME", config.string());
    std::ifstream in(sevo_app::ui::config_dir_file(who));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool same_json(const std::string& a, const std::string& b) {
    auto x = jsonkit::parse(a), y = jsonkit::parse(b);
    return x && y && *x == *y;
}

TEST(RealWindow, SettingsHoldAcrossARestart) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/setxkbmap",
                                 "/usr/bin/unzip", "/usr/bin/python3"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    // Dates in Prague's time; the photo picker takes a fixture picture.
    test_peer::EnvGuard env;
    env.set("TZ", "Europe/Prague");
    test_peer::TempDir files("sevo-settings-files");
    std::vector<std::uint8_t> rgb(64 * 64 * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = std::uint8_t(i * 7);
    const auto jpeg = sevo_app::ui::photo::encode_jpeg(rgb.data(), 64, 64);
    ASSERT_TRUE(jpeg);
    env.set("SEVO_PICK", files.file("fotka.jpg", *jpeg).string());
    const sevo_app::when::Zone zone = sevo_app::when::current_zone();
    const std::int64_t now = sevo_app::when::now();
    // The absence is typed over the prefilled week: from the day after
    // tomorrow to the ninth day from now, whose end is the midnight after it.
    const std::int64_t away_from = sevo_app::when::to_timestamp(zone, now, 2);
    const std::int64_t away_to = sevo_app::when::to_timestamp(zone, now, 10);
    const std::string ooo = R"({"from":)" + std::to_string(away_from) + R"(,"to":)" +
                            std::to_string(away_to) + R"(,"note":"Na horách"})";
    const std::string typed_from = sevo_app::ui::settings::civil_date(zone, away_from);
    const std::string typed_to = sevo_app::ui::settings::civil_date(zone, away_to - 1);
    const test_team::Options options = demo_options();
    sevo_app::ui::WindowPrefs prefs;
    prefs.w = 1216;
    prefs.h = 1900;
    // The first priority candidate is the first of the demo's people by name.
    std::int64_t first_person = 0;
    std::vector<SettingsStep> steps = {
        {"settings-nav-1", "", ""},
        {"scheme-3", "", ""},
        {"density-1", "", ""},
        {"settings-nav-5", "", ""},
        {"send-key-1", "", ""},
        {"settings-nav-6", "", ""},
        {"work-day-4", "/api/settings", R"({"work":[15,480,1020]})"},
        {"work-to-up", "/api/settings", R"({"work":[15,480,1050]})"},
        {"time-scale-2", "", ""},
        {"settings-nav-3", "", ""},
        {"notify-1", "/api/settings", R"({"notify":{"mentions":"feed"}})"},
        {"quiet-2", "/api/quiet", R"({"from":1320,"to":420})"},
        {"settings-nav-2", "", ""},
        {"priority-0", "/api/settings", ""},
        {"settings-nav-8", "/api/devices", "", "GET", "", false, false, {"device-retire-0", "device-retire-1"}},
        {"device-retire-0", "/api/devices/31/retire", "{}"},
        {"settings-nav-7", "", ""},
        {"ooo-on", "", ""},
        {"OooFrom", "", "", "POST", typed_from, false, true},
        {"OooTo", "", "", "POST", typed_to, false, true},
        {"OooNote", "", "", "POST", "Na horách"},
        {"ooo-save", "/api/ooo", ooo},
        {"settings-nav-0", "", ""},
        {"photo-change", "", "", "POST", "", false, false, {"overlay-title"}},
        {"photo-save", "/api/profile/photo", ""},
        {"", "", "", "POST", "", true},
        {"photo-remove", "/api/profile/photo", "", "DELETE"},
        {"diagnostics", "", ""},
        {"zoom-4", "", ""},
    };

    std::vector<gui::Bounds> at(steps.size());
    // Where each step's shown elements lie, and the headless paint after it.
    std::vector<gui::Bounds> shown(steps.size());
    std::vector<gui::RenderedImage> painted(steps.size());
    gui::Bounds at_heading;
    gui::RenderedImage painted_open;
    float nav_row = 0;
    // The reply composer's closed face at 100 %, against which the restart's grows.
    float answer_height = 0;
    {
        SignedIn h(options, "Europe/Prague", prefs, true);
        test_peer::TempDir data("sevo-settings-headless-data");
        h.env.set("XDG_DATA_HOME", data.path().string());
        gui::TestWindow& w = *h.main;
        w.window().set_inspecting(true);
        const fs::path png = artifact_folder() / "sevo-settings-headless.png";
        answer_height =
            h.learn("answer-" + std::to_string(h.server.demo().tailed), png).size.height;
        h.entity().update(h.t.app(), [](sevo_app::ui::Sevo& s, auto& cx) { s.open_settings(0, cx); });
        h.t.run_until_parked();
        (void)h.learn("settings-heading", png);
        EXPECT_EQ(w.text("settings-heading"), "Obecné");
        nav_row = h.learn("settings-nav-1", png).size.height;
        at_heading = h.learn("settings-heading", png);
        painted_open = w.render();
        auto own_photo = [&] {
            for (const auto& [domain, people] : h.s().loaded.people)
                for (const auto& p : people)
                    if (p.id == h.s().loaded.me->id && p.photo)
                        return true;
            return false;
        };
        for (std::size_t i = 0; i < steps.size(); ++i) {
            if (steps[i].key) {
                h.entity().update(h.t.app(),
                                  [](sevo_app::ui::Sevo& s, auto& cx) { s.open_settings(0, cx); });
                h.t.run_until_parked();
                continue;
            }
            if (steps[i].id == "photo-remove") {
                EXPECT_TRUE(h.t.run_until(own_photo, test_peer::time_left())) << "headless: the photo is not listed";
            }
            at[i] = h.learn(steps[i].id, png);
            ASSERT_TRUE(w.click(steps[i].id)) << "headless: " << steps[i].id;
            h.t.run_until_parked();
            if (steps[i].id == "zoom-4") {
                // Every size of the window grows by a quarter.
                w.draw();
                const float row = h.learn("settings-nav-1", png).size.height;
                EXPECT_NEAR(row / nav_row, 1.25f, 0.06f) << row << " after " << nav_row;
            }
            if (!steps[i].typed.empty()) {
                if (steps[i].replace)
                    w.keystrokes("ctrl-a");
                w.type_text(steps[i].typed);
                h.t.run_until_parked();
            }
            if (steps[i].id == "photo-change") {
                // The dialog opens once the picked picture is read.
                EXPECT_TRUE(h.t.run_until(
                    [&] {
                        w.draw();
                        return w.text("overlay-title") == "Upravit fotku";
                    },
                    test_peer::time_left()))
                    << "headless: the photo dialog reads " << w.text("overlay-title");
            }
            if (steps[i].id == "priority-0") {
                const auto& list = h.s().loaded.me->settings.priority;
                ASSERT_EQ(list.size(), 1u);
                first_person = list[0].id;
            }
            if (steps[i].id == "settings-nav-8") {
                (void)h.wait_for("/api/devices", "GET");
                // The demo's two synced devices, each with its "Odebrat".
                (void)h.learn("device-retire-1", png);
                EXPECT_FALSE(w.find("device-retire-2")) << "headless: a third device";
            }
            if (steps[i].id == "device-retire-0") {
                // One is left once the list comes again.
                EXPECT_TRUE(h.t.run_until(
                    [&] {
                        w.draw();
                        return w.find("device-retire-0") && !w.find("device-retire-1");
                    },
                    test_peer::time_left()))
                    << "headless: the retired device is still listed";
                // Compared where both rows were, the names from the heading's left.
                shown[i] = shown[i - 1];
                painted[i] = w.render();
            }
            if (steps[i].id == "diagnostics") {
                // The page shows the written archive's path.
                ASSERT_TRUE(h.s().settings_page.diagnostics);
                const auto& [written, path] = *h.s().settings_page.diagnostics;
                EXPECT_TRUE(written) << path;
                w.draw();
                EXPECT_EQ(w.text("diagnostics-result"), path);
                EXPECT_TRUE(fs::is_regular_file(path)) << path;
            }
            if (!steps[i].shows.empty()) {
                gui::Bounds region = h.learn(steps[i].shows.front(), png);
                for (const std::string& id : steps[i].shows)
                    region = joint(region, h.learn(id, png));
                if (steps[i].id == "settings-nav-8")
                    region = joint(region, {{at_heading.left(), region.top()}, {1, 1}});
                shown[i] = region;
                painted[i] = w.render();
            }
        }
        h.t.app().quit();
    }
    // The choices are the process's own: later tests start from the defaults.
    core_kit::SCALE = 100;
    core_kit::RAIL = {};
    for (auto& step : steps)
        if (step.id == "priority-0")
            step.body = R"({"priority":[{"who":)" + std::to_string(first_person) + R"(,"on":true}]})";

    test_team::TeamServer server(options);
    SignedInProgram sevo(server, "sevo-settings-window", prefs, "1280x1940");
    ASSERT_TRUE(sevo.shown());
    const Driver drive(sevo);
    ASSERT_TRUE(drive.ready(server));
    // Whether `window`'s `region` comes to paint as `headless` does.
    auto paints_as = [&](const std::string& window, const gui::RenderedImage& headless,
                         const gui::Bounds& region, const std::string& name) {
        return comes_to_show(sevo.display, window, headless, region, name, {24, 0.002});
    };
    // A device choice made on an earlier day, which the archive carries too.
    {
        test_peer::EnvGuard config;
        config.set("XDG_CONFIG_HOME", (sevo.home.path() / "config").string());
        sevo_app::ui::devices::DeviceChoice choice;
        choice.noise_off = true;
        choice.save();
    }
    // A journal line with a secret in today's day file, beside the program's own.
    {
        test_peer::EnvGuard data;
        data.set("XDG_DATA_HOME", (sevo.home.path() / "data").string());
        auto started = core_telemetry::journal::start(sevo_app::data_folder() / "logs", "sevo", false);
        ASSERT_TRUE(started);
        auto& [sink, thread] = *started;
        sink.write(R"({"msg":"signed in","detail":"token=tajny-listek-123456"})");
        sink.flush();
        thread.detach();
    }
    drive.key("ctrl+comma");
    EXPECT_TRUE(paints_as(drive.window, painted_open, at_heading, "sevo-settings-open-heading"))
        << "Ctrl+, does not open on \"Obecné\"";
    EXPECT_FALSE(drive.shot("sevo-settings-open.png").empty());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const SettingsStep& step = steps[i];
        if (step.key) {
            EXPECT_TRUE(changes_after(drive.display, drive.window, [&] { drive.key("ctrl+comma"); }))
                << "Ctrl+, opens no settings";
            continue;
        }
        const std::size_t before = step.path.empty() ? 0 : request_count(server, step.path, step.method);
        const std::size_t people = request_count(server, "/api/people", "GET");
        // The window at rest under the pointer first: a step that opened a
        // section is drawn before a click lands on what the section shows.
        EXPECT_TRUE(point_at(drive.display, drive.window, at[i])) << "before " << step.id;
        // The keys below wait for the window to draw what the click opened.
        drive.click(at[i]);
        if (step.replace)
            drive.key("ctrl+a");
        if (!step.typed.empty())
            drive.type(step.typed);
        if (shown[i].size.width > 0) {
            EXPECT_TRUE(paints_as(drive.window, painted[i], shown[i], "sevo-settings-" + step.id))
                << "after " << step.id;
        }
        if (step.id == "scheme-3") {
            // The card comes to take the scheme's colours: its face is Grafit's.
            const std::uint32_t face =
                core_kit::palette_theme_colour(core_kit::PALETTES[3], 0xFDFDFC) & 0xFFFFFF;
            EXPECT_TRUE(soon([&] {
                const auto seen = colours(drive.shot("sevo-settings-grafit.png"), at_heading);
                return std::any_of(seen.begin(), seen.end(), [&](std::uint32_t p) {
                    auto near = [](std::uint32_t a, std::uint32_t b, int shift) {
                        return std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) <= 3;
                    };
                    return near(p, face, 16) && near(p, face, 8) && near(p, face, 0);
                });
            })) << "no " << std::hex << face << " under the heading";
        }
        // (The photo dialog, whose title is waited for above, opens once the
        // picked picture is read.)
        if (step.path.empty())
            continue;
        std::string last;
        EXPECT_TRUE(soon([&] {
            const auto sent = request_bodies(server, step.path, step.method);
            if (sent.size() <= before)
                return false;
            last = sent.back();
            return step.body.empty() || same_json(last, step.body);
        })) << step.id << " sent " << last << " to " << step.path;
        if (step.id == "photo-save") {
            EXPECT_TRUE(soon([&] { return request_count(server, "/api/people", "GET") > people; }))
                << "the people are asked for again";
            EXPECT_EQ(last.compare(0, 3, "\xFF\xD8\xFF"), 0) << "a JPEG";
            // The dialog gone and the new photo drawn before the next step.
            (void)comes_to_rest(drive.display, drive.window, kSettles);
        }
    }
    // The retired device leaves the list the server keeps.
    EXPECT_TRUE(soon([&] { return request_count(server, "/api/devices", "GET") >= 2; }));
    (void)drive.shot("sevo-settings-done.png");

    // The archive in the data folder: whole, with the build, the journal
    // and the window file, and no secret in the clear.
    const fs::path diagnostics = sevo.home.path() / "data";
    std::string archive;
    EXPECT_TRUE(soon([&] {
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(diagnostics, ec);
             it != fs::recursive_directory_iterator(); it.increment(ec))
            if (it->path().extension() == ".zip")
                archive = it->path().string();
        return !archive.empty();
    })) << "no archive under " << diagnostics;
    if (!archive.empty()) {
        EXPECT_TRUE(archive_check::sound(archive, "tajny-listek", "settings/zarizeni.txt")) << archive;
    }

    drive.key("Escape");
    EXPECT_EQ(quit_program(drive.display, drive.window, *sevo.program), 0);
    const std::string kept = window_file_text(sevo.home.path() / "config", server.options().account.name);
    for (const char* line : {"zoom=125", "scheme=4", "dark=1", "compact=1", "ctrl_enter=1",
                             "time_scale=60"})
        EXPECT_NE(kept.find(std::string(line) + "\n"), std::string::npos) << line << " in\n" << kept;

    // A new start reads them again. Where a post's reply opener lies with
    // them is learnt headless from the same window file.
    std::optional<sevo_app::ui::WindowPrefs> restart;
    {
        test_peer::EnvGuard config;
        config.set("XDG_CONFIG_HOME", (sevo.home.path() / "config").string());
        restart = sevo_app::ui::read_prefs(server.options().account.name);
    }
    ASSERT_TRUE(restart);
    const std::int64_t tailed = server.demo().tailed;
    const std::string answer = "answer-" + std::to_string(tailed);
    const std::string replies = path_with("/api/threads/{}/messages", tailed);
    gui::Bounds at_answer;
    // The calendar and out-of-office sections as a window with these
    // choices paints them once its server keeps the working hours and the
    // absence the real one was sent.
    // Each is compared where it shows a kept value (from the first element
    // to the last of a row), so that one digit of a time or a date counts.
    struct Section {
        const char* nav;
        std::vector<std::pair<const char*, const char*>> rows;
        gui::Bounds at_nav{};
        std::vector<gui::Bounds> at_rows{};
        gui::RenderedImage painted{};
    };
    gui::RenderedImage painted_answer;
    std::array<Section, 2> kept_sections = {
        Section{"settings-nav-6", {{"work-day-0", "work-day-6"}, {"work-from-down", "work-to-up"},
                                   {"time-scale-0", "time-scale-2"}}},
        Section{"settings-nav-7", {{"ooo-on", "ooo-on"}, {"OooFrom", "OooTo"}, {"OooNote", "OooNote"}}}};
    {
        SignedIn h(options, "Europe/Prague", restart, true);
        gui::TestWindow& w = *h.main;
        w.window().set_inspecting(true);
        const fs::path png = artifact_folder() / "sevo-settings-restart-headless.png";
        at_answer = h.learn(answer, png);
        painted_answer = w.render();
        // The reply composer is a quarter taller than at 100 %.
        EXPECT_NEAR(at_answer.size.height / answer_height, 1.25f, 0.06f)
            << at_answer.size.height << " after " << answer_height;
        EXPECT_EQ(core_kit::SCALE, 125u);
        EXPECT_EQ(core_kit::RAIL[2], 4);
        h.entity().update(h.t.app(), [&](sevo_app::ui::Sevo& s, auto&) {
            s.queue(sevo_app::net::Request::SetWorkHours{15, 480, 1050});
            s.queue(sevo_app::net::Request::SetOutOfOffice{
                sevo_app::net::Request::OooPeriod{away_from, away_to, "Na horách"}});
        });
        const auto work = h.wait_for("/api/settings", "POST");
        const auto away = h.wait_for("/api/ooo", "POST");
        ASSERT_EQ(work.size(), 1u);
        ASSERT_EQ(away.size(), 1u);
        EXPECT_TRUE(same_json(work[0].body, R"({"work":[15,480,1050]})")) << work[0].body;
        EXPECT_TRUE(same_json(away[0].body, ooo)) << away[0].body;
        h.entity().update(h.t.app(), [](sevo_app::ui::Sevo& s, auto&) {
            s.loaded.me.reset();
            s.queue(sevo_app::net::Request::LoadMe{});
        });
        ASSERT_TRUE(h.t.run_until([&] { return h.s().loaded.me.has_value(); }, test_peer::time_left()));
        h.entity().update(h.t.app(), [](sevo_app::ui::Sevo& s, auto& cx) { s.open_settings(0, cx); });
        h.t.run_until_parked();
        for (Section& section : kept_sections) {
            section.at_nav = h.learn(section.nav, png);
            ASSERT_TRUE(w.click(section.nav)) << "headless: " << section.nav;
            h.t.run_until_parked();
            for (const auto& [first, last] : section.rows)
                section.at_rows.push_back(joint(h.learn(first, png), h.learn(last, png)));
            section.painted = w.render();
        }
        // What the sections show is what the server keeps: Friday among the
        // working days, the day ending at 17:30, the absence's days and note.
        auto field = [&](sevo_app::ui::FieldId f) { return h.s().field_text(f, h.t.app()); };
        EXPECT_EQ(field(sevo_app::ui::FieldId::OooFrom), typed_from);
        EXPECT_EQ(field(sevo_app::ui::FieldId::OooTo), typed_to);
        EXPECT_EQ(field(sevo_app::ui::FieldId::OooNote), "Na horách");
        EXPECT_TRUE(h.s().loaded.me->settings.ooo.has_value());
        const auto& kept = h.s().loaded.me->settings;
        EXPECT_EQ((std::array{kept.work_days, kept.work_from, kept.work_to}),
                  (std::array<std::int64_t, 3>{15, 480, 1050}));
        h.t.app().quit();
    }
    core_kit::SCALE = 100;
    core_kit::RAIL = {};

    sevo.program.emplace(sevo.display, sevo.home.path(), server.base_url());
    const std::string again = find_window(sevo.display, "^([(][0-9]+[)] )?Jana", kWindowShows);
    ASSERT_FALSE(again.empty());
    sevo.main_window = again;
    const Driver restarted(sevo);
    EXPECT_TRUE(comes_to_rest(sevo.display, again)) << "the restarted window never comes to rest";
    on_display(sevo.display, "xdotool windowfocus --sync " + again);
    (void)screenshot(sevo.display, artifact_folder() / "sevo-settings-restarted.png");
    // The real window draws the reply composer as large as the headless one.
    EXPECT_TRUE(paints_as(again, painted_answer, at_answer, "sevo-settings-answer-125"));
    // Ctrl+Enter sends: Enter in the reply makes a new line and sends nothing.
    const std::size_t sent_before = request_count(server, replies, "POST");
    EXPECT_TRUE(changes_after(sevo.display, again, [&] { restarted.click(at_answer); }))
        << "the answer's editor does not open";
    restarted.type("prvni");
    restarted.key("Return");
    // The second line shown, so the Enter before it was taken; then the span
    // over which no reply may be sent.
    EXPECT_TRUE(restarted.type_shows("druhy")) << "the second line does not show";
    std::this_thread::sleep_for(700ms);
    EXPECT_EQ(request_count(server, replies, "POST"), sent_before) << "Enter sent the reply";
    restarted.key("ctrl+Return");
    std::string reply;
    EXPECT_TRUE(soon([&] {
        const auto bodies = request_bodies(server, replies, "POST");
        if (bodies.size() <= sent_before)
            return false;
        reply = bodies.back();
        return true;
    })) << "Ctrl+Enter sent nothing";
    EXPECT_NE(reply.find("prvni"), std::string::npos) << reply;
    EXPECT_NE(reply.find("druhy"), std::string::npos) << reply;
    EXPECT_EQ(reply.find("prvnidruhy"), std::string::npos) << "two lines: " << reply;
    (void)screenshot(sevo.display, artifact_folder() / "sevo-settings-replied.png");
    // Opened again, the settings show the working hours and the absence as
    // the server keeps them, at 125 % in Grafit.
    restarted.key("Escape");
    EXPECT_TRUE(changes_after(sevo.display, again, [&] { restarted.key("ctrl+comma"); }))
        << "Ctrl+, opens no settings";
    for (const Section& section : kept_sections) {
        restarted.click(section.at_nav);
        for (std::size_t r = 0; r < section.rows.size(); ++r)
            EXPECT_TRUE(paints_as(again, section.painted, section.at_rows[r],
                                  std::string("sevo-settings-kept-") + section.rows[r].first));
    }
    EXPECT_EQ(quit_program(sevo.display, sevo.main_window, *sevo.program), 0);
    const std::string after = window_file_text(sevo.home.path() / "config", server.options().account.name);
    for (const char* line : {"zoom=125", "scheme=4", "dark=1", "compact=1", "ctrl_enter=1"})
        EXPECT_NE(after.find(std::string(line) + "\n"), std::string::npos) << line << " in\n" << after;
}

} // namespace
