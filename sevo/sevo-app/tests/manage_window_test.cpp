// The real program in a real window against the loopback team server with
// its demo team: the channel's information panel shows its description and
// members as the headless window paints them; the browser's "Vstoupit"
// joins a channel the user is not in and opens it; the browser's "Připojit
// se kódem" joins a team with the trimmed code. Where each element lies is
// learnt from the same window drawn headless beforehand against a second
// server with the same demo, put through the same steps.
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
using sevo_app::ui::Pane;
using sevo_app::ui::PaneKind;

// The demo with a second team the account is not in, joined by a code, and
// the support channel the account has left.
struct Seeded {
    test_team::Demo d;
    std::int64_t team = 0;
};
Seeded seed(test_team::TeamServer& server) {
    Seeded out{server.demo(), 0};
    out.team = server.add_team(out.d.domain, "Marketing");
    server.set_team_code(out.team, "MARKETING-1");
    server.leave_team(out.team, server.options().account.id);
    server.leave_channel(out.d.support, server.options().account.id);
    return out;
}

sevo_app::ui::WindowPrefs on_general() {
    sevo_app::ui::WindowPrefs prefs;
    prefs.w = 1280;
    prefs.h = 860;
    prefs.space = test_team::TeamServer(demo_options()).demo().general;
    return prefs;
}

constexpr const char* kTopic = "Novinky a domluva celého týmu";

gui::Point middle(const gui::Bounds& b) {
    return {b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2};
}

std::size_t posts_to(const test_team::TeamServer& server, const std::string& path) {
    return request_bodies(server, path, "POST").size();
}

TEST(RealWindow, BrowseJoinsAChannelAndATeamAndTheInfoPanelShowsTheChannel) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    const test_team::Options options = demo_options();
    const sevo_app::ui::WindowPrefs prefs = on_general();
    const auto d = test_team::TeamServer(options).demo();
    const std::string browse_row = "browse-house-" + std::to_string(d.domain);
    const std::string support = "browse-" + std::to_string(d.support);
    const std::string support_members = "/api/spaces/" + std::to_string(d.support) + "/members";
    const std::string pin = "info-pin-" + std::to_string(d.pinned);
    gui::Bounds at_pin, at_toggle, at_info, at_browse, at_browse_again, at_support, at_code,
        at_field, at_go;
    std::optional<gui::RenderedImage> info_painted;
    {
        SignedIn h(options, nullptr, prefs, true);
        const Seeded seeded = seed(h.server);
        // The window signed in before the seeding: it reads its spaces again.
        h.server.push_live(R"({"t":"spaces-changed"})");
        EXPECT_TRUE(h.t.run_until([&] { return !h.s().find_space(d.support); }, test_peer::time_left()));
        gui::TestWindow& w = *h.main;
        w.window().set_inspecting(true);
        auto learn = [&](const std::string& id) {
            return h.learn(id, artifact_folder() / "sevo-manage-headless.png");
        };
        auto click = [&](const std::string& id) {
            EXPECT_TRUE(w.click(id)) << "headless: " << id;
            h.t.run_until_parked();
            w.draw();
        };
        // The information panel over the channel's loads.
        at_toggle = learn("info-toggle");
        const std::string members = "/api/spaces/" + std::to_string(d.general) + "/members";
        const std::size_t loads = h.server.requests_to(members).size();
        click("info-toggle");
        h.after(members, "GET", loads);
        at_info = learn("info");
        EXPECT_TRUE(h.t.run_until(
            [&] {
                w.draw();
                return w.find("info-face-" + std::to_string(d.petr)).has_value();
            },
            test_peer::time_left()))
            << "headless: no face of a member";
        EXPECT_NE(w.text("info").find("Členové (4)"), std::string::npos) << w.text("info");
        // The description is the open conversation's: the pin opens one.
        at_pin = learn(pin);
        click(pin);
        EXPECT_TRUE(h.t.run_until(
            [&] {
                w.draw();
                return w.text("info-description") == kTopic;
            },
            test_peer::time_left()))
            << "headless: the panel's description reads " << w.text("info-description");
        info_painted = w.render();

        // "Vstoupit" on the channel the user left: joined, then shown.
        at_browse = learn(browse_row);
        click(browse_row);
        at_support = learn(support);
        EXPECT_NE(w.text(support).find("Vstoupit"), std::string::npos);
        click(support);
        h.after(support_members, "POST", 0);
        EXPECT_TRUE(h.t.run_until(
            [&] {
                return h.s().nav.pane == Pane{PaneKind::Space, d.support};
            },
            test_peer::time_left()));

        // "Připojit se kódem": the code typed with spaces around it. The
        // joined channel's row has come above the browser's.
        EXPECT_TRUE(h.t.run_until([&] { return h.s().find_space(d.support) != nullptr; }, test_peer::time_left()));
        at_browse_again = learn(browse_row);
        click(browse_row);
        at_code = learn("browse-code");
        click("browse-code");
        at_field = learn("JoinCode");
        w.type_text(" MARKETING-1 ");
        at_go = learn("join-go");
        click("join-go");
        h.after("/api/teams/join", "POST", 0);
        EXPECT_TRUE(h.t.run_until(
            [&] {
                return h.s().nav.pane == Pane{PaneKind::Team, seeded.team};
            },
            test_peer::time_left()));
        h.t.app().quit();
    }
    ASSERT_TRUE(info_painted);

    test_team::TeamServer server(options);
    const Seeded seeded = seed(server);
    SignedInProgram sevo(server, "sevo-manage-window", prefs, "1280x900");
    ASSERT_TRUE(sevo.shown());
    const Driver drive(sevo);
    ASSERT_TRUE(drive.ready(server));
    await_answer(server, "/api/spaces/" + std::to_string(d.general) + "/feed");

    // The panel paints the description and the faces as the headless one.
    const std::string pinned = "/api/spaces/" + std::to_string(d.general) + "/pinned";
    EXPECT_TRUE(drive.click_until(at_toggle, [&] { return request_count(server, pinned, "GET") > 0; }))
        << "the panel asks for no pins";
    const std::string thread_path = "/api/threads/" + std::to_string(d.welcome);
    EXPECT_TRUE(drive.click_until(at_pin, [&] { return request_count(server, thread_path, "GET") > 0; }))
        << "the pin opens no conversation";
    EXPECT_TRUE(comes_to_show(sevo.display, sevo.main_window, *info_painted, at_info,
                              "sevo-manage-info"));
    (void)drive.shot("sevo-manage-info.png");

    // "Vstoupit": the join goes out, and the channel opens.
    const std::string channels = "/api/domains/" + std::to_string(d.domain) + "/channels";
    drive.move(middle(at_browse));
    EXPECT_TRUE(drive.click_until(at_browse, [&] { return request_count(server, channels, "GET") > 0; }))
        << "the browser asks for no channels ";
    (void)drive.shot("sevo-manage-browse.png");
    EXPECT_TRUE(drive.click_until(at_support, [&] { return posts_to(server, support_members) >= 1; }))
        << "no join of the channel";
    const auto joins = request_bodies(server, support_members, "POST");
    ASSERT_EQ(joins.size(), 1u);
    EXPECT_EQ(joins[0], R"({"person":null,"remove":false})");
    EXPECT_TRUE(soon([&] {
        return request_count(server, "/api/spaces/" + std::to_string(d.support) + "/threads",
                             "GET") > 0;
    })) << "the joined channel is not shown";
    (void)comes_to_rest(drive.display, drive.window);
    (void)drive.shot("sevo-manage-joined.png");

    // "Připojit se kódem": the server sees the trimmed code.
    drive.move(middle(at_browse_again));
    ASSERT_TRUE(drive.click_shows(at_browse_again)) << "the browser does not open again";
    ASSERT_TRUE(drive.click_shows(at_code)) << "\"Připojit se kódem\" shows no field";
    drive.click(at_field);
    EXPECT_TRUE(drive.type_shows(" MARKETING-1 ")) << "the code field shows nothing typed";
    (void)drive.shot("sevo-manage-code.png");
    EXPECT_TRUE(drive.click_until(at_go, [&] { return posts_to(server, "/api/teams/join") >= 1; }))
        << "no join by code";
    const auto codes = request_bodies(server, "/api/teams/join", "POST");
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_EQ(codes[0], R"({"code":"MARKETING-1"})");
    EXPECT_TRUE(soon([&] {
        return request_count(server, "/api/teams/" + std::to_string(seeded.team) + "/members",
                             "GET") > 0;
    })) << "the joined team's page is not shown";
    (void)comes_to_rest(drive.display, drive.window);
    (void)drive.shot("sevo-manage-team.png");

    EXPECT_EQ(quit_program(sevo.display, sevo.main_window, *sevo.program), 0);
}

} // namespace
