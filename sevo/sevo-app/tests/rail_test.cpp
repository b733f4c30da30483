// The chat list, its rows and the moves behind them, drawn by the main
// window's root render in the headless harness against the loopback team
// server with the real workers: what shows in which section, what a click,
// a hover, a right click or alt-arrow asks of the server, and how the list
// looks in each theme and scale.
#include "sevo_app/actions.hpp"
#include "sevo_app/keymap.hpp"
#include "sevo_app/ui/window/front.hpp"
#include "sevo_app/ui/window/main_window.hpp"
#include "sevo_app/ui/home/actions.hpp"
#include "sevo_app/ui/rail/rail.hpp"
#include "sevo_app/ui/state/sevo.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/team/team.hpp"
#include "sevo_app/when.hpp"

#include "core_kit/kit_theme.hpp"
#include "core_kit/theme.hpp"
#include "test_peer/deadline.hpp"
#include "test_peer/support.hpp"
#include "test_peer/warnings.hpp"
#include "test_team/team_server.hpp"

#include "sevo_app/net/pictures.hpp"
#include "sevo_app/ui/rail/faces.hpp"

#include <kit/dialog.hpp>
#include <kit/kit.hpp>
#include <gui/headless.hpp>

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdio>
#include <ctime>
#include <functional>

namespace {

namespace net = sevo_app::net;
namespace rail = sevo_app::ui::rail;
using namespace sevo_app::ui;
using namespace std::chrono_literals;

// Two domains: the company (an owned team, a team the user is a member of,
// a hidden and an archived team; every kind of space and flag; people) and
// a client organisation.
const char* kDomains = R"([
 {"id":1,"name":"Firma","internal":true,
  "people":[{"id":4,"name":"Jana Nováková"},{"id":5,"name":"Petr Malý"},{"id":6,"name":"Eva Dlouhá"},
            {"id":7,"name":"Karel Novák"}],
  "teams":[{"id":30,"name":"Vývoj","role":"owner","description":"Kód"},
           {"id":31,"name":"Prodej","role":"member"},
           {"id":32,"name":"Skrytý tým","hidden":true},
           {"id":33,"name":"Starý tým","archived":true}],
  "spaces":[
   {"id":7,"name":"Obecné","kind":"channel","team":30,"general":false},
   {"id":8,"name":"Novinky","kind":"channel","team":30,"pinned":true},
   {"id":10,"name":"Hlavní","kind":"channel","team":30,"general":true},
   {"id":11,"name":"Tajné","kind":"channel","team":30,"private":true},
   {"id":12,"name":"Schované","kind":"channel","team":30,"hidden":true},
   {"id":13,"name":"Staré","kind":"channel","team":30,"archived":true},
   {"id":14,"name":"Obchod","kind":"channel","team":31},
   {"id":15,"name":"Interní","kind":"channel","team":32},
   {"id":20,"name":"Petr Malý","kind":"direct","members":2,"with":{"id":5,"name":"Petr Malý"},
    "last":{"id":1,"author":{"id":5,"name":"Petr Malý"},"text":"ahoj","at":1000}},
   {"id":21,"name":"Parta","kind":"direct","members":3,
    "last":{"id":2,"author":{"id":6,"name":"Eva Dlouhá"},"text":"zítra","at":3000}},
   {"id":22,"name":"Eva Dlouhá","kind":"direct","members":2,"with":{"id":6,"name":"Eva Dlouhá"},
    "loudness":"muted","last":{"id":3,"author":{"id":4,"name":"Jana Nováková"},"text":"díky","at":2000}},
   {"id":23,"name":"Karel Novák","kind":"direct","members":2,"with":{"id":7,"name":"Karel Novák"}},
   {"id":24,"name":"Připnutý","kind":"direct","members":2,"pinned":true,"with":{"id":5,"name":"Petr Malý"}}]},
 {"id":2,"name":"Klient s.r.o.","internal":false,"people":[],"teams":[],
  "spaces":[{"id":40,"name":"Zakázka","kind":"channel"}]}])";

std::string inbox_row(std::int64_t thread, std::int64_t space, const char* reason, bool counts) {
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  R"({"thread":%lld,"reason":"%s","title":"","preview":"","domain":1,"domain_name":"Firma","space":%lld,"space_name":"","last_at":0,"counts":%s})",
                  static_cast<long long>(thread), reason, static_cast<long long>(space),
                  counts ? "true" : "false");
    return buf;
}

struct Rail {
    test_peer::TempDir config;
    test_peer::EnvGuard env;
    test_team::TeamServer server;
    gui::TestApp t;
    std::optional<gui::TestWindow> w;

    static test_team::Options options(std::string domains) {
        test_team::Options o;
        o.domains = std::move(domains);
        return o;
    }
    // `serve` adds routes to the server before the window asks it anything.
    explicit Rail(std::string inbox = {}, std::string domains = kDomains,
                  const std::function<void(test_peer::Server&)>& serve = {})
        : server(options(std::move(domains))) {
        env.unset("APPDATA");
        env.set("XDG_CONFIG_HOME", config.path().string());
        env.set("TZ", "Europe/Prague");
        tzset();
        if (inbox.empty())
            inbox = "[" + inbox_row(100, 7, "mentioned", true) + "," + inbox_row(101, 7, "blocking", true) +
                    "," + inbox_row(102, 14, "mentioned", false) + "," + inbox_row(103, 20, "unread", true) +
                    "," + inbox_row(104, 22, "draft", true) + "]";
        server.http().on("GET", "/api/inbox", [inbox](const test_peer::Request&) {
            return test_peer::Response::json(200, inbox);
        });
        if (serve)
            serve(server.http());
        kit::init(t.app());
        sevo_app::register_actions(t.app());
        sevo_app::keymap::bind(t.app());
        test_peer::take_warnings();
        open_main_window(t.app(), server.base_url(), {server.issue_ticket(), server.options().account.name},
                         std::nullopt);
        w.emplace(t, *remembered_main_window());
        w->window().set_inspecting(true);
        w->window().set_active(true);
        // Connected too: the connecting banner's going moves the page
        // under the pointer, and the window takes the press that follows
        // (a click made just then would do nothing).
        EXPECT_TRUE(t.run_until(
            [&] { return s().loaded.started && !s().loaded.inbox.empty() && s().loaded.connected; },
            test_peer::time_left()))
            << "headless: started " << s().loaded.started << ", inbox " << !s().loaded.inbox.empty()
            << ", connected " << s().loaded.connected;
        // The loads the user's record starts (the update ring, the games,
        // the first space's threads and feed, each organisation's people)
        // reach the server after the record came: a test that counts the
        // requests from a mark on counts its own only once they all have.
        EXPECT_TRUE(t.run_until([&] { return start_loads_came(); }, test_peer::time_left()))
            << "headless: the start's loads did not all come; the server saw "
            << ::testing::PrintToString(paths(0));
        t.run_until_parked();
        w->window().focus(s().nav.focus);
    }
    bool start_loads_came() {
        const Sevo& sv = s();
        if (!sv.loaded.me)
            return false;
        std::vector<std::string> wanted{"/core/updates/ring", "/api/games/kinds"};
        if (sv.nav.pane.kind == PaneKind::Space) {
            const std::string space = "/api/spaces/" + std::to_string(sv.nav.pane.id);
            wanted.push_back(space + "/threads");
            wanted.push_back(space + (sv.is_direct_space(sv.nav.pane.id) ? "/chat" : "/feed"));
        }
        const auto seen = paths(0);
        for (const std::string& p : wanted)
            if (std::find(seen.begin(), seen.end(), p) == seen.end())
                return false;
        return std::size_t(std::count(seen.begin(), seen.end(), "/api/people")) >=
               sv.loaded.me->domains.size();
    }
    ~Rail() {
        env.unset("TZ");
        tzset();
        test_peer::take_warnings();
    }
    gui::Entity<Sevo> entity() {
        return *std::static_pointer_cast<gui::Entity<Sevo>>(w->window().root_holder());
    }
    const Sevo& s() { return entity().read(t.app()); }
    // A click as a hand makes it: the pointer comes to the element from
    // elsewhere and presses there, with no frame between. The window takes
    // a press where the page moved under a resting pointer (the banner
    // coming or going), and on a busy machine a late answer can bring or
    // take the banner between a pointer's arrival and its press.
    bool click(std::string_view id) {
        const auto target = w->find(id);
        if (!target)
            return false;
        const gui::Point at = target->bounds.center();
        gui::Window& win = w->window();
        win.dispatch_mouse_move({gui::Point{0, 0}, std::nullopt, {}});
        win.dispatch_mouse_move({at, std::nullopt, {}});
        win.dispatch_mouse_down({gui::MouseButton::Left, at, {}, 1});
        win.dispatch_mouse_up({gui::MouseButton::Left, at, {}, 1});
        t.run_until_parked();
        return true;
    }
    template <class F> void edit(F f) {
        entity().update(t.app(), [&](Sevo& s, gui::Context<Sevo>& cx) {
            f(s, cx);
            cx.notify();
        });
        t.run_until_parked();
        w->draw();
    }
    // The server's paths from request `from` on (the realtime socket left
    // out, and the top bar's logo, which the start asks for whenever its
    // picture loader gets to it).
    std::vector<std::string> paths(std::size_t from) {
        std::vector<std::string> out;
        auto all = server.requests();
        for (std::size_t i = from; i < all.size(); ++i)
            if (all[i].path != "/ws" && all[i].path != "/core/branding/logo")
                out.push_back(all[i].path);
        return out;
    }
    std::size_t mark() { return server.requests().size(); }
    bool asked(std::size_t from, const std::string& path) {
        return t.run_until([&] {
            auto p = paths(from);
            return std::find(p.begin(), p.end(), path) != p.end();
        }, 5s);
    }
    bool shown(const char* id) { return w->find(id).has_value(); }
    float top(const char* id) { return w->bounds(id).origin.y; }
    // Teams mode on the first domain, nothing open.
    void teams() {
        edit([](Sevo& s, auto&) {
            s.nav.section = true;
            s.nav.pane = {PaneKind::Inbox, 0};
            s.nav.selected_domain = 1;
        });
    }
    void chats() {
        edit([](Sevo& s, auto&) {
            s.nav.section = false;
            s.nav.pane = {PaneKind::Inbox, 0};
            s.nav.selected_domain = 1;
        });
    }
};

TEST(ChatList, TeamsModeSectionsAndOrder) {
    Rail r;
    r.teams();
    // The domain header with the "+" that names a new team.
    EXPECT_TRUE(r.shown("new-team-1"));
    EXPECT_FALSE(r.shown("klient"));
    // Pinned channels on top, once; the teams in server order, the general
    // channel first; hidden and archived spaces only where they belong.
    for (const char* id : {"sec-1-5", "space-8", "team-30", "space-10", "space-7", "space-11",
                           "team-hidden-30", "team-31", "space-14", "sec-1-6", "team-32",
                           "browse-house-1", "sec-1-3"})
        EXPECT_TRUE(r.shown(id)) << id;
    EXPECT_LT(r.top("space-8"), r.top("team-30"));
    EXPECT_LT(r.top("space-10"), r.top("space-7"));
    EXPECT_LT(r.top("space-7"), r.top("space-11"));
    EXPECT_LT(r.top("team-31"), r.top("sec-1-6"));
    EXPECT_LT(r.top("browse-house-1"), r.top("sec-1-3"));
    EXPECT_FALSE(r.shown("space-12")); // hidden: counted on the team's row instead
    EXPECT_FALSE(r.shown("team-33"));  // archived team
    EXPECT_FALSE(r.shown("space-20")); // chats live in the other mode
    EXPECT_EQ(r.w->text("team-hidden-30"), "1 skrytý kanál");
    EXPECT_FALSE(r.shown("chat-unread"));
    // The archive starts folded; unfolded it lists the archived channel.
    EXPECT_FALSE(r.shown("space-13"));
    ASSERT_TRUE(r.click("sec-1-3"));
    r.t.run_until_parked();
    r.w->draw();
    EXPECT_TRUE(r.shown("space-13"));

    // The client organisation shows its mark; a channel outside any team
    // has no place in the list.
    r.edit([](Sevo& s, auto&) { s.nav.selected_domain = 2; });
    EXPECT_TRUE(r.shown("new-team-2"));
    EXPECT_NE(r.w->text("chat-list").find("klient"), std::string::npos);
    EXPECT_FALSE(r.shown("space-40"));
    EXPECT_FALSE(r.shown("space-7"));
    // A domain that is gone falls back to the first.
    r.edit([](Sevo& s, auto&) { s.nav.selected_domain = 99; });
    EXPECT_TRUE(r.shown("team-30"));
}

TEST(ChatList, ChatsModeRecentFiltersAndPeople) {
    Rail r;
    r.chats();
    EXPECT_TRUE(r.shown("chat-unread"));
    EXPECT_TRUE(r.shown("sec-1-4"));
    EXPECT_TRUE(r.shown("space-24"));
    // Newest first across one-to-one and group chats; a chat without a
    // message is not recent.
    EXPECT_LT(r.top("space-21"), r.top("space-22"));
    EXPECT_LT(r.top("space-22"), r.top("space-20"));
    EXPECT_FALSE(r.shown("space-23"));
    // Nor is one that holds nothing but the user's draft.
    r.edit([](Sevo& s, auto&) {
        net::Row draft;
        draft.thread = 230;
        draft.reason = "draft";
        draft.space = 23;
        draft.draft = true;
        s.loaded.inbox.push_back(draft);
    });
    EXPECT_FALSE(r.shown("space-23"));
    r.edit([](Sevo& s, auto&) { s.loaded.inbox.pop_back(); });
    EXPECT_FALSE(r.shown("team-30"));
    // A chat's second line: the user's own message, and a group's author.
    EXPECT_NE(r.w->text("space-22").find("Vy: díky"), std::string::npos);
    EXPECT_NE(r.w->text("space-21").find("Eva Dlouhá: zítra"), std::string::npos);
    EXPECT_NE(r.w->text("space-20").find("ahoj"), std::string::npos);

    struct Case {
        const char* chip;
        ChatFilter filter;
        std::vector<const char*> in, out;
    };
    const Case cases[] = {
        // Unread: any row but a draft; the muted chat's only row is a draft.
        {"chat-unread", ChatFilter::Unread, {"space-20"}, {"space-21", "space-22", "space-24"}},
        {"chat-unread", ChatFilter::None, {"space-20", "space-21", "space-22", "space-24"}, {}},
        {"chat-muted", ChatFilter::Muted, {"space-22"}, {"space-20", "space-21", "space-24"}},
        {"chat-unread", ChatFilter::Unread, {"space-20"}, {"space-22"}},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        ASSERT_TRUE(r.click(c.chip)) << c.chip;
        r.t.run_until_parked();
        r.w->draw();
        EXPECT_EQ(r.s().nav.chat_filter, c.filter) << c.chip;
        for (const char* id : c.in)
            EXPECT_TRUE(r.shown(id)) << c.chip << " " << id;
        for (const char* id : c.out)
            EXPECT_FALSE(r.shown(id)) << c.chip << " " << id;
    }
    r.edit([](Sevo& s, auto&) { s.nav.chat_filter = ChatFilter::None; });

    // While a new group chat is being made, the people without a chat are
    // listed to be picked.
    r.edit([](Sevo& s, auto&) {
        s.nav.overlay = Overlay{OverlayKind::NewGroupChat, DomainSubject{1}};
        s.view_state.group_picks.emplace(1, std::vector<std::pair<std::string, std::int64_t>>{});
    });
    EXPECT_TRUE(r.shown("dm-1-7"));  // Karel: a chat without a message
    EXPECT_FALSE(r.shown("dm-1-4")); // the user
    EXPECT_FALSE(r.shown("dm-1-5")); // Petr: a chat with messages
    r.edit([](Sevo& s, auto&) { home::pick_or_direct(s, 1, 7, "Karel Novák"); });
    ASSERT_TRUE(r.s().view_state.group_picks);
    EXPECT_EQ(r.s().view_state.group_picks->second,
              (std::vector<std::pair<std::string, std::int64_t>>{{"Karel Novák", 7}}));

    // Escape ends the dialog and the picking with it: the people rows go,
    // and a row of the list opens its chat again.
    r.w->draw();
    r.t.run_until_parked();
    ASSERT_EQ(kit::dialog_count(r.w->window(), r.t.app()), 1u);
    r.w->keystrokes("escape");
    r.t.run_until_parked();
    r.w->draw();
    r.t.run_until_parked();
    EXPECT_FALSE(r.s().nav.overlay);
    EXPECT_FALSE(r.s().view_state.group_picks) << "the side list stays in pick mode";
    EXPECT_FALSE(r.shown("dm-1-7"));
    // With no dialog, a person's pick is a direct chat with them.
    const auto from = r.mark();
    r.edit([](Sevo& s, auto&) { home::pick_or_direct(s, 1, 7, "Karel Novák"); });
    ASSERT_TRUE(r.asked(from, "/api/direct"));
    const std::string body = r.server.requests_to("/api/direct").back().body;
    EXPECT_NE(body.find("\"with\":7"), std::string::npos) << body;
    EXPECT_NE(body.find("\"domain\":1"), std::string::npos) << body;
}

TEST(ChatList, SectionsFoldAndShowTheirCountWhileFolded) {
    // 150 mentions in one pinned channel: the count has no cap.
    std::string inbox = "[";
    for (int i = 0; i < 150; ++i)
        inbox += (i ? "," : "") + inbox_row(1000 + i, 8, i % 2 ? "mentioned" : "blocking", true);
    inbox += "," + inbox_row(2000, 8, "mentioned", false) + "]";
    Rail r(inbox);
    r.teams();
    EXPECT_FALSE(r.shown("sec-count-1-5"));
    ASSERT_TRUE(r.click("sec-1-5"));
    r.t.run_until_parked();
    r.w->draw();
    EXPECT_TRUE(r.s().view_state.collapsed_groups.count({1, 5}));
    EXPECT_FALSE(r.shown("space-8"));
    EXPECT_EQ(r.w->text("sec-count-1-5"), "150");
    ASSERT_TRUE(r.click("sec-1-5"));
    r.t.run_until_parked();
    r.w->draw();
    EXPECT_TRUE(r.shown("space-8"));
    // Expanded, the row carries the badge instead.
    EXPECT_NE(r.w->text("space-8").find("150"), std::string::npos);
}

TEST(ChatRows, ClicksOpenTheSpaceInItsForm) {
    Rail r;
    r.teams();
    // A channel: its thread list and feed.
    auto from = r.mark();
    ASSERT_TRUE(r.click("space-7"));
    EXPECT_TRUE(r.asked(from, "/api/spaces/7/feed"));
    EXPECT_TRUE(r.asked(from, "/api/spaces/7/threads"));
    EXPECT_EQ(r.s().nav.pane, (Pane{PaneKind::Space, 7}));
    // Clicking the shown space again asks again.
    r.w->draw();
    from = r.mark();
    ASSERT_TRUE(r.click("space-7"));
    EXPECT_TRUE(r.asked(from, "/api/spaces/7/feed"));

    // A direct chat: its chat page; the list turns to chats mode.
    r.chats();
    from = r.mark();
    ASSERT_TRUE(r.click("space-20"));
    EXPECT_TRUE(r.asked(from, "/api/spaces/20/chat"));
    EXPECT_TRUE(r.asked(from, "/api/spaces/20/threads"));
    r.w->draw();
    EXPECT_TRUE(r.shown("chat-unread"));
}

// A channel, chat or team row offers its menu by the "…" its hover shows
// and by a right click.
TEST(ChatRows, RowsOfferTheirMenuByTheirMoreButtonAndARightClick) {
    Rail r;
    r.teams();
    struct Case {
        const char* row;
        const char* more;
        const char* menu;
    };
    for (const Case& c : {Case{"space-11", "space-more-11", "context-menu-space-row-11"},
                          Case{"team-31", "team-more-31", "context-menu-team-row-31"}}) {
        EXPECT_FALSE(r.shown(c.more)) << c.row;
        r.w->mouse_move(r.w->bounds(c.row).center());
        r.w->draw();
        EXPECT_TRUE(r.shown(c.more)) << c.row;
        r.w->click(r.w->bounds(c.row).center(), gui::MouseButton::Right);
        r.t.run_until_parked();
        r.w->draw();
        EXPECT_TRUE(r.shown(c.menu)) << c.row;
        r.w->keystrokes("escape");
        r.t.run_until_parked();
        r.w->draw();
    }
    r.chats();
    r.w->mouse_move(r.w->bounds("space-22").center());
    r.w->draw();
    EXPECT_TRUE(r.shown("space-more-22"));
}

TEST(TeamRows, FoldCountAndOpenThePageWithItsLoadsInOrder) {
    Rail r;
    r.teams();
    // Folded, the team shows the mentions of its visible channels (7: one
    // "mentioned" and one "blocking"); unfolded it never does.
    EXPECT_EQ(r.w->text("team-30").find('2'), std::string::npos);
    ASSERT_TRUE(r.click("team-30"));
    r.t.run_until_parked();
    r.w->draw();
    EXPECT_TRUE(r.s().rail_state.collapsed_teams.count(30));
    EXPECT_FALSE(r.shown("space-7"));
    EXPECT_NE(r.w->text("team-30").find('2'), std::string::npos);
    ASSERT_TRUE(r.click("team-30"));
    r.t.run_until_parked();
    r.w->draw();

    // The hidden-channels row opens the owner's team on its channels tab:
    // members, channels, people, activity, deleted channels, in this order.
    r.edit([](Sevo& s, auto&) { s.rail_state.open_team_menu = {true, 30}; });
    auto from = r.mark();
    ASSERT_TRUE(r.click("team-hidden-30"));
    ASSERT_TRUE(r.asked(from, "/api/teams/30/deleted"));
    EXPECT_EQ(r.paths(from), (std::vector<std::string>{"/api/teams/30/members", "/api/teams/30/channels",
                                                        "/api/people", "/api/teams/30/activity",
                                                        "/api/teams/30/deleted"}));
    EXPECT_EQ(r.server.requests_to("/api/people").back().query, "domain=1");
    EXPECT_EQ(r.s().nav.pane, (Pane{PaneKind::Team, 30}));
    EXPECT_EQ(r.s().rail_state.team_tab, TeamTab::Channels);
    EXPECT_FALSE(r.s().rail_state.open_team_menu.first);
    EXPECT_EQ(r.s().field_text(FieldId::TeamName, r.t.app()), "Vývoj");
    EXPECT_EQ(r.s().field_text(FieldId::TeamDesc, r.t.app()), "Kód");

    // A member's team: no activity or deleted channels. An unknown team:
    // members and channels only, the name fields kept, the searches emptied.
    struct Case {
        std::int64_t team;
        std::vector<std::string> paths;
    };
    const Case cases[] = {
        {31, {"/api/teams/31/members", "/api/teams/31/channels", "/api/people"}},
        {77, {"/api/teams/77/members", "/api/teams/77/channels"}},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        r.edit([](Sevo& s, gui::Context<Sevo>& cx) { s.set_field(FieldId::TeamSearch, "x", cx.app); });
        from = r.mark();
        r.edit([&](Sevo& s, gui::Context<Sevo>& cx) { s.open_team(c.team, TeamTab::Members, cx); });
        ASSERT_TRUE(r.asked(from, c.paths.back()));
        r.t.run_until([] { return false; }, 200ms);
        EXPECT_EQ(r.paths(from), c.paths) << c.team;
        EXPECT_EQ(r.s().nav.pane, (Pane{PaneKind::Team, c.team}));
        EXPECT_EQ(r.s().field_text(FieldId::TeamSearch, r.t.app()), "");
        // The unknown team leaves the name of the last loaded one.
        EXPECT_EQ(r.s().field_text(FieldId::TeamName, r.t.app()), "Prodej");
    }
    // A team page keeps the list in teams mode; its header looks chosen.
    r.w->draw();
    EXPECT_TRUE(r.shown("team-30"));
}

TEST(SpaceStepping, AltArrowsWalkTheChosenDomainInServerOrder) {
    Rail r;
    r.edit([](Sevo& s, auto&) {
        s.nav.pane = {PaneKind::Inbox, 0};
        s.nav.selected_domain = 1;
    });
    struct Case {
        const char* keys;
        Pane before, after;
        std::string path; // the request the move makes
    };
    const Case cases[] = {
        {"alt-right", {PaneKind::Inbox, 0}, {PaneKind::Space, 7}, "/api/spaces/7/feed"},
        {"alt-left", {PaneKind::Inbox, 0}, {PaneKind::Space, 24}, "/api/spaces/24/chat"},
        {"alt-right", {PaneKind::Space, 11}, {PaneKind::Space, 12}, "/api/spaces/12/feed"}, // hidden too
        {"alt-right", {PaneKind::Space, 12}, {PaneKind::Space, 13}, "/api/spaces/13/feed"}, // archived too
        {"alt-right", {PaneKind::Space, 24}, {PaneKind::Space, 24}, "/api/spaces/24/chat"}, // no wrap
        {"alt-left", {PaneKind::Space, 7}, {PaneKind::Inbox, 0}, "/api/inbox"},
        {"alt-right", {PaneKind::Space, 40}, {PaneKind::Space, 7}, "/api/spaces/7/threads"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        r.edit([&](Sevo& s, auto&) { s.nav.pane = c.before; });
        const auto from = r.mark();
        r.w->keystrokes(c.keys);
        EXPECT_TRUE(r.asked(from, c.path)) << c.keys << " from " << c.before.id;
        EXPECT_EQ(r.s().nav.pane, c.after) << c.keys << " from " << c.before.id;
    }
    // Without a chosen domain nothing moves.
    r.edit([](Sevo& s, auto&) {
        s.nav.selected_domain.reset();
        s.nav.pane = {PaneKind::Inbox, 0};
    });
    r.w->keystrokes("alt-right");
    r.t.run_until_parked();
    EXPECT_EQ(r.s().nav.pane, (Pane{PaneKind::Inbox, 0}));
}

TEST(MainState, MessageThreadAndNamingDialogs) {
    Rail r;
    r.edit([](Sevo& s, auto&) {
        net::Msg a;
        a.id = 1;
        net::Conversation open;
        open.id = 50;
        open.messages = {a};
        s.nav.thread = open;
        net::Msg head;
        head.id = 2;
        head.thread = 60;
        net::Msg reply;
        reply.id = 3;
        head.tail = {reply};
        net::Msg loose;
        loose.id = 4;
        net::Chat chat;
        chat.messages = {head, loose};
        chat.thread = 65;
        // A channel's posts: a post and a reply under it.
        net::FeedItem post;
        post.thread = 80;
        post.head.id = 7;
        post.head.author = {4, "Jana"};
        net::Msg under;
        under.id = 8;
        post.tail = {under};
        net::Feed feed;
        feed.items = {post};
        s.nav.space_conversation = Sevo::SpaceConversation{20, feed, chat};
        net::Msg cached;
        cached.id = 5;
        net::Msg cached_reply;
        cached_reply.id = 9;
        cached.tail = {cached_reply};
        s.loaded.thread_cache[70] = {cached};
    });
    const std::pair<std::int64_t, std::optional<std::int64_t>> cases[] = {
        {1, 50}, {2, 60}, {3, 60}, {4, 65}, {7, 80}, {8, 80}, {5, 70}, {9, 70}, {6, std::nullopt}};
    for (const auto& [message, thread] : cases) {
        EXPECT_EQ(r.s().message_thread(message), thread) << message;
        EXPECT_EQ(r.s().find_message(message) != nullptr, thread.has_value()) << message;
    }
    // A post of the user's own is found as the user's (its menu edits it).
    ASSERT_TRUE(r.s().find_message(7));
    EXPECT_EQ(r.s().find_message(7)->author.id, 4);

    // "Odkaz na zprávu" on a reply: its head's thread; on a message not
    // loaded nothing happens, not even a redraw.
    r.edit([](Sevo& s, gui::Context<Sevo>& cx) { s.copy_message_link(3, cx); });
    ASSERT_TRUE(r.t.platform().clipboard);
    EXPECT_EQ(r.t.platform().clipboard->text, "sevo://thread/60/message/3");
    EXPECT_EQ(r.s().loaded.notice, "Odkaz zkopírován");
    std::size_t redraws = 0;
    {
        auto counting = r.t.app().observe(r.entity(), [&](gui::App&) { ++redraws; });
        r.entity().update(r.t.app(), [](Sevo& s, gui::Context<Sevo>& cx) { s.copy_message_link(6, cx); });
        r.t.run_until_parked();
    }
    EXPECT_EQ(redraws, 0u);
    EXPECT_EQ(r.t.platform().clipboard->text, "sevo://thread/60/message/3");

    // The two name dialogs exclude each other and keep typed text; the
    // group chat starts empty for the last domain asked.
    r.edit([](Sevo& s, gui::Context<Sevo>& cx) {
        s.set_field(FieldId::Title, "Nápad", cx.app);
        s.rail_state.new_channel_private = true;
        s.open_name_dialog(1, 2, 0, nullptr, cx);
        s.open_name_dialog(1, 1, 31, nullptr, cx);
    });
    EXPECT_FALSE(r.s().view_state.new_team_in);
    EXPECT_EQ(r.s().view_state.new_channel_for, 31);
    EXPECT_FALSE(r.s().rail_state.new_channel_private);
    EXPECT_EQ(r.s().field_text(FieldId::Title, r.t.app()), "Nápad");
    EXPECT_EQ(*r.s().field(FieldId::Title).read(r.t.app()).placeholder, "");
    r.edit([](Sevo& s, gui::Context<Sevo>& cx) {
        s.view_state.new_channel_for.reset();
        s.open_name_dialog(1, 0, 0, nullptr, cx);
        s.view_state.group_picks->second.emplace_back("Eva", 6);
        s.open_name_dialog(2, 0, 0, nullptr, cx);
    });
    ASSERT_TRUE(r.s().view_state.group_picks);
    EXPECT_EQ(r.s().view_state.group_picks->first, 2);
    EXPECT_TRUE(r.s().view_state.group_picks->second.empty());
    EXPECT_EQ(std::get<DomainSubject>(r.s().nav.overlay->of).domain, 2);
}

// The chat list's entries open their dialogs: the browser of the domain,
// the naming dialog and the group chat.
TEST(ChatList, EntriesOpenTheirDialogs) {
    Rail r;
    r.teams();
    EXPECT_EQ(r.w->text("browse-house-1"), "Procházet týmy a kanály");
    ASSERT_TRUE(r.click("browse-house-1"));
    r.t.run_until_parked();
    r.w->draw();
    ASSERT_TRUE(r.s().nav.overlay);
    EXPECT_EQ(r.s().nav.overlay->kind, OverlayKind::BrowseChannels);
    EXPECT_TRUE(r.w->find("browse-code"));
    r.edit([](Sevo& s, auto&) { s.nav.overlay.reset(); });
    r.w->draw();
    r.t.run_until_parked();
    // The teams list's new-team button opens the naming dialog for its domain.
    ASSERT_TRUE(r.click("new-team-1"));
    r.t.run_until_parked();
    r.w->draw();
    r.t.run_until_parked();
    EXPECT_TRUE(r.s().view_state.new_team_in);
    EXPECT_EQ(kit::dialog_count(r.w->window(), r.t.app()), 1u);
    r.edit([](Sevo& s, auto&) { s.view_state.new_team_in.reset(); });
    r.w->draw();
    r.t.run_until_parked();
    // The chat list's new-chat buttons open the group chat dialog of their domain.
    for (const char* id : {"new-team-1", "make-1-0"}) {
        r.chats();
        ASSERT_TRUE(r.click(id)) << id;
        r.t.run_until_parked();
        r.w->draw();
        r.t.run_until_parked();
        ASSERT_TRUE(r.s().nav.overlay) << id;
        EXPECT_EQ(r.s().nav.overlay->kind, OverlayKind::NewGroupChat) << id;
        EXPECT_EQ(std::get<DomainSubject>(r.s().nav.overlay->of).domain, 1) << id;
        EXPECT_EQ(kit::dialog_count(r.w->window(), r.t.app()), 1u) << id;
        r.edit([](Sevo& s, auto&) { s.nav.overlay.reset(); });
        r.w->draw();
        r.t.run_until_parked();
    }
}

// A long list: the rows below the view come into it as the column scrolls,
// each the same distance from the one before.
TEST(ChatList, ScrollingReachesTheLastRowOfALongList) {
    Rail r;
    r.teams();
    r.edit([](Sevo& s, auto&) {
        auto& spaces = s.loaded.me->domains[0].spaces;
        for (int i = 0; i < 300; ++i) {
            net::Space c;
            c.id = 5000 + i;
            c.name = "Kanál " + std::to_string(i);
            c.kind = "channel";
            c.team = 31;
            spaces.push_back(c);
        }
    });
    EXPECT_TRUE(r.shown("space-8"));
    EXPECT_TRUE(r.shown("space-5000"));
    EXPECT_FALSE(r.shown("space-5299"));
    EXPECT_FALSE(r.shown("browse-house-1"));
    const float step = r.top("space-5001") - r.top("space-5000");
    for (int i = 0; i < 60 && !r.shown("browse-house-1"); ++i) {
        r.w->scroll(r.w->bounds("rail").center(), {0, -400});
        r.t.run_until_parked();
        r.w->draw();
    }
    ASSERT_TRUE(r.shown("browse-house-1"));
    EXPECT_TRUE(r.shown("space-5299"));
    EXPECT_FALSE(r.shown("space-8"));
    EXPECT_FLOAT_EQ(r.top("space-5299") - r.top("space-5298"), step);
    // The last row ends where the scrolled column's content ends.
    EXPECT_LE(r.w->bounds("browse-house-1").origin.y + r.w->bounds("browse-house-1").size.height,
              r.w->bounds("rail").origin.y + r.w->bounds("rail").size.height);
}

TEST(ChatList, EveryThemeAndScaleDrawsTheColumn) {
    Rail r;
    r.chats();
    struct Theme {
        const char* name;
        std::uint8_t dark, palette, contrast;
    };
    const Theme themes[] = {{"light", 0, 0, 0}, {"dark", 1, 0, 0}, {"palette", 0, 3, 0}, {"contrast", 0, 0, 1}};
    const auto kept = core_kit::RAIL;
    std::vector<std::uint32_t> backgrounds;
    for (std::uint32_t scale : {100u, 150u})
        for (const auto& th : themes) {
            TEST_ROW(themes, th);
            r.edit([&](Sevo&, gui::Context<Sevo>& cx) {
                style::scale = scale;
                cx.app.set_ui_scale(float(scale));
                core_kit::RAIL[1] = th.dark;
                core_kit::RAIL[2] = th.palette;
                core_kit::RAIL[3] = th.contrast;
            });
            const gui::Bounds list = r.w->bounds("chat-list");
            EXPECT_FLOAT_EQ(list.size.width, 240.0f * float(scale) / 100.0f) << th.name;
            const gui::Bounds row = r.w->bounds("space-20");
            EXPECT_NEAR(row.size.height, 54.0f * float(scale) / 100.0f, 12.0f * float(scale) / 100.0f)
                << th.name;
            const auto image = r.w->render();
            const gui::Bounds chip = r.w->bounds("chat-muted");
            backgrounds.push_back(image.at(int(list.origin.x + 4), int(chip.origin.y + chip.size.height + 1)));
        }
    core_kit::RAIL = kept;
    r.edit([](Sevo&, gui::Context<Sevo>& cx) {
        style::scale = 100;
        cx.app.set_ui_scale(100);
    });
    // Light, dark and high contrast draw the column differently.
    EXPECT_NE(backgrounds[0], backgrounds[1]);
    EXPECT_NE(backgrounds[0], backgrounds[3]);
}

TEST(RowTexts, TimeLabelsAcrossADaylightSavingChange) {
    test_peer::EnvGuard env;
    env.set("TZ", "Europe/Prague");
    tzset();
    const sevo_app::when::Zone zone = sevo_app::when::current_zone();
    // Wednesday 2 April 2025 12:00 summer time.
    const std::int64_t now = 1743588000;
    struct Case {
        std::int64_t at;
        const char* label;
    };
    const Case cases[] = {
        {now - 3 * 3600 + 5 * 60 - 3600, "8:05"},
        {1743373800, "po"},        // Monday 00:30 summer time, Sunday 23:30 by the winter offset
        {1743292800, "30. 3."},    // Sunday before: the week before
        {1736067600, "5. 1."},
        {1735650000, "31. 12. 2024"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(rail::time_label(zone, c.at, now), c.label) << c.at;
    }
    // The same clock text as the system's own tool.
    FILE* p = popen("date -d @1743588300 +%-H:%M", "r");
    char buf[32] = {};
    ASSERT_TRUE(p && fgets(buf, sizeof buf, p));
    pclose(p);
    EXPECT_EQ(rail::time_label(zone, 1743588300, now) + "\n", buf);
    env.unset("TZ");
    tzset();
}

TEST(RowTexts, PreviewsAndHiddenChannelCounts) {
    net::Space s;
    s.members = 2;
    EXPECT_EQ(rail::preview_text(s, 4), "");
    s.last = net::Last{1, {5, "Petr"}, "ahoj", 0, false};
    const struct {
        std::int64_t members, author;
        bool call;
        std::string text;
    } cases[] = {
        {2, 5, false, "ahoj"},       {3, 5, false, "Petr: ahoj"}, {3, 4, false, "Vy: ahoj"},
        {2, 4, false, "Vy: ahoj"},   {3, 5, true, "ahoj"},        {3, 4, true, "ahoj"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        s.members = c.members;
        s.last->author.id = c.author;
        s.last->call = c.call;
        EXPECT_EQ(rail::preview_text(s, 4), c.text) << c.members << " " << c.author << " " << c.call;
    }
    EXPECT_EQ(rail::preview_text(s, std::nullopt), "ahoj");
    // The server's preview text is shown as it comes, marks and all.
    s.members = 2;
    s.last->author.id = 5;
    for (const char* text : {"2 * 3 * 4", "*a* `b`"}) {
        s.last->text = text;
        EXPECT_EQ(rail::preview_text(s, 4), text);
    }
    const std::pair<std::uint64_t, const char*> hidden[] = {
        {1, "1 skrytý kanál"}, {2, "2 skryté kanály"}, {4, "4 skryté kanály"},
        {5, "5 skrytých kanálů"}, {22, "22 skrytých kanálů"}};
    for (const auto& [n, text] : hidden)
        EXPECT_EQ(team::hidden_channels_text(n), text);
}

TEST(RailPictures, OnlyCachedPicturesOfTheCurrentServerAreDrawn) {
    Rail r;
    auto image = std::make_shared<gui::ImageData>();
    image->width = image->height = 2;
    image->pixels.assign(16, 255);
    const std::string base = r.s().session.server;
    EXPECT_FALSE(space_picture(r.s(), std::nullopt));
    EXPECT_FALSE(space_picture(r.s(), 7));
    r.edit([&](Sevo& s, auto&) {
        s.pictures.image_cache["http://jinde/api/spaces/7/picture"] = image;
        s.pictures.image_cache[base + "/api/spaces/8/picture"] = image;
        s.pictures.image_cache[base + "/api/teams/30/picture?v=1"] = image;
    });
    EXPECT_FALSE(space_picture(r.s(), 7));
    EXPECT_TRUE(space_picture(r.s(), 8));
    EXPECT_FALSE(space_picture(r.s(), std::nullopt));
}

// The photo or picture once it is in the cache, the face of the name until
// then: read from the pixels at the picture's centre.
TEST(RailPictures, AvatarsAndTeamEmblemsTurnToTheirPictureOnceCached) {
    Rail r;
    auto red = std::make_shared<gui::ImageData>();
    // Pictures are drawn scaled down, never up.
    red->width = red->height = 64;
    for (int i = 0; i < 64 * 64; ++i)
        red->pixels.insert(red->pixels.end(), {255, 0, 0, 255});
    auto is_red = [](std::uint32_t argb) {
        return ((argb >> 16) & 0xFF) > 240 && ((argb >> 8) & 0xFF) < 20 && (argb & 0xFF) < 20;
    };
    r.chats();
    r.edit([](Sevo& s, auto&) {
        net::Person petr;
        petr.id = 5;
        petr.name = "Petr Malý";
        petr.photo = 1;
        s.loaded.people[1] = {petr};
    });
    auto avatar_pixel = [&] {
        const gui::Bounds row = r.w->bounds("space-20");
        return r.w->render().at(int(row.origin.x + 8 + 16), int(row.origin.y + row.size.height / 2));
    };
    EXPECT_FALSE(is_red(avatar_pixel()));
    const std::string base = r.s().session.server;
    r.edit([&](Sevo& s, auto&) { s.pictures.image_cache[base + "/api/people/5/photo"] = red; });
    EXPECT_TRUE(is_red(avatar_pixel()));

    r.teams();
    auto emblem_pixel = [&] {
        const gui::Bounds row = r.w->bounds("team-30");
        return r.w->render().at(int(row.origin.x + 6 + 11 + 8 + 11), int(row.origin.y + row.size.height / 2));
    };
    r.edit([&](Sevo& s, auto&) {
        s.loaded.me->domains[0].teams[0].picture = 3;
        s.pictures.image_cache[net::team_picture_url(base, 30, 3)] = red;
    });
    EXPECT_TRUE(is_red(emblem_pixel()));
    // A new upload: initials until the new address is cached.
    r.edit([](Sevo& s, auto&) { s.loaded.me->domains[0].teams[0].picture = 4; });
    EXPECT_FALSE(is_red(emblem_pixel()));
}

// A team picture the server serves turns the team's emblem into it: fetched
// and looked up under one address, which carries the picture's version.
TEST(RailPictures, ATeamPictureFromTheServerShowsAsItsEmblem) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 64, 64);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    std::string png;
    cairo_surface_write_to_png_stream(
        surface,
        [](void* out, const unsigned char* data, unsigned int n) {
            static_cast<std::string*>(out)->append(reinterpret_cast<const char*>(data), n);
            return CAIRO_STATUS_SUCCESS;
        },
        &png);
    cairo_surface_destroy(surface);

    std::string domains = kDomains;
    const std::string team = R"("id":30,"name":"Vývoj",)";
    domains.replace(domains.find(team), team.size(), team + R"("picture":3,)");
    Rail r({}, domains, [&](test_peer::Server& http) {
        http.on("GET", "/api/teams/30/picture",
                [png](const test_peer::Request&) { return test_peer::Response::text(200, png); });
    });
    r.teams();
    auto emblem_red = [&] {
        r.w->draw();
        const gui::Bounds row = r.w->bounds("team-30");
        const std::uint32_t argb = r.w->render().at(int(row.origin.x + 6 + 11 + 8 + 11),
                                                   int(row.origin.y + row.size.height / 2));
        return ((argb >> 16) & 0xFF) > 240 && ((argb >> 8) & 0xFF) < 20 && (argb & 0xFF) < 20;
    };
    EXPECT_TRUE(r.t.run_until(emblem_red, test_peer::time_left()));
    const auto asked = r.server.requests_to("/api/teams/30/picture");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].query, "v=3");
}

} // namespace
