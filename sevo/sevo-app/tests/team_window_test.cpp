// The real program in a real window against the loopback team server with
// the demo and a team of three beside it: "Spravovat tým" from the team
// row's right-click menu opens its page, whose members tab reads "Vlastníci (1)"
// and "Členové (2)"; "Vlastník" from a member's role menu posts the role and
// the reloaded row reads "Vlastník"; "Připojit se" on the channels tab joins
// a channel; the settings tab renames the team, "Vygenerovat" makes a join
// code and "Kopírovat" leaves it on the clipboard as text. Where each
// element lies, and what the page shows, is learnt from the same window
// drawn headless beforehand against a second server seeded the same way.
#include "main_window_harness.hpp"

#include "sevo_app/net/worker.hpp"
#include "test_peer/deadline.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

// Xlib's macros come last.
#include "real_window.hpp"

namespace {

using namespace real_window;
using main_window_harness::SignedIn;

struct Seeded {
    std::int64_t team = 0, petr = 0, shifts = 0;
};

// "Provoz": the account owns it, two people of the demo are its members; the
// account is not in "Směny".
Seeded seed(test_team::TeamServer& server) {
    const test_team::Demo d = server.demo();
    Seeded s;
    s.team = server.add_team(d.domain, "Provoz");
    s.petr = d.petr;
    server.set_role(s.team, d.petr, "member");
    server.set_role(s.team, d.eva, "member");
    (void)server.add_channel(s.team, "Obecné provozu");
    s.shifts = server.add_channel(s.team, "Směny");
    server.leave_channel(s.shifts, server.options().account.id);
    return s;
}

// The team's join code as the owner reads it from the server.
std::optional<std::string> code_of(test_team::TeamServer& server, std::int64_t team) {
    sevo_app::net::Api api{server.issue_ticket()};
    auto o = sevo_app::net::run_request(api, server.base_url(), "jana",
                                        sevo_app::net::Request::LoadMe{});
    if (!o.reply || !o.reply->as<sevo_app::net::Reply::Me>())
        return std::nullopt;
    for (const auto& d : o.reply->as<sevo_app::net::Reply::Me>()->me->domains)
        for (const auto& t : d.teams)
            if (t.id == team)
                return t.code;
    return std::nullopt;
}

TEST(RealWindow, TeamPageRolesChannelsNameAndCode) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/xclip"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    const test_team::Options options = demo_options();
    sevo_app::ui::WindowPrefs prefs;
    prefs.w = 1216;
    prefs.h = 1000;
    const std::string members_path = "/api/teams/{}/members";
    Seeded ids;
    gui::Bounds at_row, at_manage, at_tab0, at_tab1, at_tab2, at_role, at_item, at_petr, at_lists,
        at_join, at_name, at_save, at_make, at_copy;
    gui::RenderedImage members_shown, owner_shown, code_shown;
    {
        SignedIn h(options, nullptr, prefs, true);
        ids = seed(h.server);
        h.server.push_live(R"({"t":"spaces-changed"})");
        gui::TestWindow& w = *h.main;
        w.window().set_inspecting(true);
        const fs::path png = artifact_folder() / "sevo-team-headless.png";
        auto learn = [&](const std::string& id) { return h.learn(id, png); };
        const std::string team = std::to_string(ids.team), petr = std::to_string(ids.petr);
        const std::string members = path_with(members_path.c_str(), ids.team);

        at_row = learn("team-" + team);
        w.click(at_row.center(), gui::MouseButton::Right);
        h.t.run_until_parked();
        const std::string manage = "context-menu-team-row-" + team + "-item-0";
        at_manage = learn(manage);
        EXPECT_EQ(w.text(manage), "Spravovat tým");
        ASSERT_TRUE(w.click(manage));
        at_tab0 = learn("team-tabs-tab-0");
        at_tab1 = w.bounds("team-tabs-tab-1");
        at_tab2 = w.bounds("team-tabs-tab-2");
        ASSERT_TRUE(w.click("team-tabs-tab-0"));
        h.after(members, "GET", 0);
        at_petr = learn("team-member-" + petr);
        at_lists = w.bounds("team-body");
        const std::string body = w.text("team-body");
        EXPECT_NE(body.find("Vlastníci (1)"), std::string::npos) << body;
        EXPECT_NE(body.find("Členové (2)"), std::string::npos) << body;
        members_shown = w.render();

        at_role = learn("team-role-" + petr);
        ASSERT_TRUE(w.click("team-role-" + petr));
        const std::string item = "team-role-drop-" + petr + "-menu-item-1";
        at_item = learn(item);
        EXPECT_EQ(w.text(item), "Vlastník");
        const std::size_t loads = h.wait_for(members, "GET").size();
        ASSERT_TRUE(w.click(item));
        h.after(members, "GET", loads);
        // The menu's own frame goes once the pointer leaves it.
        w.mouse_move({at_lists.origin.x + 4, at_lists.origin.y + at_lists.size.height - 4});
        EXPECT_TRUE(h.t.run_until(
            [&] {
                w.draw();
                return w.text("team-member-" + petr).ends_with("Vlastník");
            },
            test_peer::time_left()))
            << "headless: the row reads " << w.text("team-member-" + petr);
        owner_shown = w.render();

        ASSERT_TRUE(w.click("team-tabs-tab-1"));
        const std::string act = "team-channel-act-" + std::to_string(ids.shifts);
        at_join = learn(act);
        EXPECT_EQ(w.text(act), "Připojit se");

        ASSERT_TRUE(w.click("team-tabs-tab-2"));
        at_name = learn("TeamName");
        at_save = w.bounds("team-save");
        at_make = w.bounds("code-make");
        ASSERT_TRUE(w.click("code-make"));
        h.after(path_with("/api/teams/{}/code", ids.team), "POST", 0);
        at_copy = learn("code-copy");
        code_shown = w.render();
        h.t.app().quit();
    }

    test_team::TeamServer server(options);
    ASSERT_EQ(seed(server).team, ids.team);
    SignedInProgram sevo(server, "sevo-team-window", prefs, "1280x1040");
    ASSERT_TRUE(sevo.shown());
    const Driver drive(sevo);
    ASSERT_TRUE(drive.ready(server)) << "the window is not ready";
    const std::string members = path_with(members_path.c_str(), ids.team);

    // The team row's "Spravovat tým" opens the page; the members tab.
    ASSERT_TRUE(drive.click_shows(at_row, 3)) << "the team row's menu does not open";
    (void)drive.shot("sevo-team-menu.png");
    ASSERT_TRUE(drive.click_until(at_manage, [&] { return request_count(server, members, "GET") > 0; }))
        << "the page asks for no members";
    const auto members_like = [&] {
        return same_as_headless(drive.display, drive.window, members_shown, at_lists,
                                "sevo-team-members");
    };
    (void)drive.click_until(at_tab0, [&] { return bool(members_like()); });
    EXPECT_TRUE(members_like()) << "the members tab shows \"Vlastníci (1)\" and \"Členové (2)\"";
    (void)drive.shot("sevo-team-members.png");

    // "Vlastník" from Petr's role menu.
    const std::size_t loads = request_count(server, members, "GET");
    ASSERT_TRUE(drive.click_shows(at_role)) << "Petr's role menu does not open";
    ASSERT_TRUE(drive.click_until(at_item, [&] { return request_count(server, members, "POST") >= 1; }))
        << "the role is not posted";
    ASSERT_EQ(request_count(server, members, "POST"), 1u);
    EXPECT_EQ(request_bodies(server, members, "POST")[0],
              R"({"person":)" + std::to_string(ids.petr) + R"(,"remove":false,"role":"owner"})");
    EXPECT_TRUE(soon([&] { return request_count(server, members, "GET") > loads; }));
    drive.move({at_lists.origin.x + 4, at_lists.origin.y + at_lists.size.height - 4});
    EXPECT_TRUE(comes_to_show(drive.display, drive.window, owner_shown, at_petr, "sevo-team-owner"))
        << "the row reads \"Vlastník\" after the reload";
    (void)drive.shot("sevo-team-owner.png");

    // "Připojit se" on the channels tab.
    const std::string join = path_with("/api/spaces/{}/members", ids.shifts);
    ASSERT_TRUE(drive.click_shows(at_tab1)) << "the channels tab does not show";
    ASSERT_TRUE(drive.click_until(at_join, [&] { return request_count(server, join, "POST") >= 1; }))
        << "no join";
    ASSERT_EQ(request_count(server, join, "POST"), 1u);
    EXPECT_EQ(request_bodies(server, join, "POST")[0], R"({"person":null,"remove":false})");
    (void)drive.shot("sevo-team-joined.png");

    // The settings: a new name, then a code on the clipboard.
    const std::string name_path = path_with("/api/teams/{}/name", ids.team);
    ASSERT_TRUE(drive.click_shows(at_tab2)) << "the settings tab does not show";
    drive.click(at_name);
    drive.key("ctrl+a");
    ASSERT_TRUE(drive.type_shows("Provoz nonstop ")) << "the name field shows no new name";
    ASSERT_TRUE(drive.click_until(at_save, [&] { return request_count(server, name_path, "POST") >= 1; }))
        << "no rename";
    ASSERT_EQ(request_count(server, name_path, "POST"), 1u);
    // Sent as typed, as the button compared it.
    EXPECT_EQ(request_bodies(server, name_path, "POST")[0], R"({"name":"Provoz nonstop "})");
    const std::string code_path = path_with("/api/teams/{}/code", ids.team);
    ASSERT_TRUE(drive.click_until(at_make, [&] { return request_count(server, code_path, "POST") >= 1; }))
        << "no code";
    const auto code = code_of(server, ids.team);
    ASSERT_TRUE(code);
    // "Kopírovat" shows once the new code has come back.
    ASSERT_TRUE(comes_to_show(drive.display, drive.window, code_shown, at_copy, "sevo-team-copy"))
        << "no \"Kopírovat\" beside the new code";
    std::string copied;
    EXPECT_TRUE(drive.click_until(at_copy, [&] {
        copied = on_display(drive.display, "xclip -o -selection clipboard").second;
        return copied == *code;
    })) << "the clipboard holds \"" << copied << "\", the code is " << *code;
    (void)drive.shot("sevo-team-code.png");
    EXPECT_EQ(request_count(server, code_path, "POST"), 1u);

    EXPECT_EQ(quit_program(drive.display, drive.window, *sevo.program), 0);
}

} // namespace
