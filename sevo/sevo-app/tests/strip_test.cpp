// The places strip in the main window's root render: domains with their
// mentions, places in the stored order with their counts, opening places
// and domains by click, pinning through the context menu, the menu of the
// places out of the column, dragging one place onto another (against the
// loopback team server, whose log shows the stored order), the themes and
// the UI scale.
#include "main_window_harness.hpp"

#include "sevo_app/ui/strip/strip.hpp"

#include "test_peer/deadline.hpp"
#include "test_team/team_server.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace main_window_harness;
using namespace std::chrono_literals;
using sevo_app::ui::Pane;
using sevo_app::ui::PaneKind;
using namespace sevo_app::ui::strip;
using R = net::Request;

net::Space space(std::int64_t id, const char* kind) {
    net::Space s;
    s.id = id;
    s.kind = kind;
    s.name = "Prostor " + std::to_string(id);
    return s;
}

net::Me two_firms() {
    net::Me me;
    me.id = 4;
    net::Domain firm;
    firm.id = 1;
    firm.name = "firma";
    firm.internal = true;
    firm.spaces = {space(7, "channel"), space(9, "direct"), space(10, "direct")};
    firm.spaces[0].team = 30;
    net::Domain client;
    client.id = 2;
    client.name = "Nová firma s.r.o.";
    client.spaces = {space(20, "channel"), space(21, "direct")};
    net::Domain odd;
    odd.id = 3;
    odd.name = "— !!";
    me.domains = {firm, client, odd};
    return me;
}

net::Row row(std::int64_t domain, std::int64_t space, std::string reason, bool counts = true) {
    net::Row r;
    r.thread = space * 100;
    r.domain = domain;
    r.space = space;
    r.reason = std::move(reason);
    r.counts = counts;
    return r;
}

std::vector<std::string> keys(const PlaceOrder& order) {
    std::vector<std::string> out;
    for (const auto& [place, pinned] : order)
        out.push_back(std::string(STRIP_PLACES[place].key) + (pinned ? "" : "-"));
    return out;
}

net::AppSlot slot(const char* key, bool pinned) {
    return {key, pinned};
}

// The place buttons drawn, top to bottom.
std::vector<std::string> drawn(RailWindow& o) {
    std::vector<std::pair<float, std::string>> at;
    for (const auto& p : STRIP_PLACES)
        if (auto e = o.w->find("place-" + std::string(p.key)))
            at.emplace_back(e->bounds.top(), std::string(p.key));
    std::sort(at.begin(), at.end());
    std::vector<std::string> out;
    for (auto& [y, key] : at)
        out.push_back(key);
    return out;
}

struct Signed : RailWindow {
    explicit Signed(gui::Size size = {1200, 800}) : RailWindow({}, "listek", size) {
        reply(net::Reply::Me{two_firms()});
        edit([](Sevo& s, auto&) { s.nav.pane = {PaneKind::Inbox, 0}; });
        drain();
    }
    void apps(std::vector<net::AppSlot> slots) {
        edit([&](Sevo& s, auto&) { s.loaded.me->settings.apps = std::move(slots); });
    }
};

const std::vector<std::string> kDefault = {"activity", "chat",  "teams", "mail",
                                           "calendar", "calls", "papers"};

TEST(PlaceOrder, FromTheStoredSlots) {
    Signed o;
    struct Case {
        const char* what;
        std::vector<net::AppSlot> apps;
        std::vector<std::string> order;
    } cases[] = {
        {"nothing stored", {}, kDefault},
        {"first slot of a place wins, unknown keys skipped",
         {slot("mail", false), slot("mail", true), slot("fax", true), slot("Chat", false)},
         {"mail-", "activity", "chat", "teams", "calendar", "calls", "papers"}},
        {"places the server lacks come last, pinned",
         {slot("papers", true), slot("calls", false)},
         {"papers", "calls-", "activity", "chat", "teams", "mail", "calendar"}},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        o.apps(c.apps);
        EXPECT_EQ(keys(place_order(o.s())), c.order) << c.what;
    }
    RailWindow signed_out;
    EXPECT_EQ(keys(place_order(signed_out.s())), kDefault);
}

TEST(PlaceOrder, DropMovesOntoTheTargetsPlace) {
    PlaceOrder order = {{0, true}, {1, true},  {2, false}, {3, true},
                        {4, true}, {5, false}, {6, true}};
    struct Case {
        const char* what;
        std::uint8_t dragged, target;
        std::optional<std::vector<std::string>> result;
    } cases[] = {
        {"last onto first", 6, 0,
         std::vector<std::string>{"papers", "activity", "chat", "teams-", "mail", "calendar",
                                  "calls-"}},
        {"first onto last", 0, 6,
         std::vector<std::string>{"chat", "teams-", "mail", "calendar", "calls-", "papers",
                                  "activity"}},
        {"unpinned onto pinned is pinned", 2, 4,
         std::vector<std::string>{"activity", "chat", "mail", "calendar", "teams", "calls-",
                                  "papers"}},
        {"pinned onto unpinned stays pinned", 1, 5,
         std::vector<std::string>{"activity", "teams-", "mail", "calendar", "calls-", "chat",
                                  "papers"}},
        {"unpinned onto unpinned stays unpinned", 5, 2,
         std::vector<std::string>{"activity", "chat", "calls-", "teams-", "mail", "calendar",
                                  "papers"}},
        {"onto itself", 3, 3, std::nullopt},
        {"a place not in the order", 9, 3, std::nullopt},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        auto moved = drop_order(order, c.dragged, c.target);
        ASSERT_EQ(moved.has_value(), c.result.has_value()) << c.what;
        if (moved) {
            EXPECT_EQ(keys(*moved), *c.result) << c.what;
        }
    }
}

TEST(PlacesStrip, DomainsPlacesAndTheirCounts) {
    Signed o;
    o.edit([](Sevo& s, auto&) {
        s.nav.selected_domain = 99; // gone: the first domain is chosen
        s.loaded.activity_unread = 100;
        s.loaded.inbox = {row(1, 7, "mentioned"), row(1, 7, "blocking"), row(1, 9, "mentioned"),
                   row(1, 10, "reply"),    row(2, 21, "draft"),   row(2, 20, "mentioned", false),
                   row(1, 10, "mentioned")};
        ++s.loaded.inbox_version;
    });
    o.draw();
    // The first domain: initials and three mentions; the others without a
    // badge, the one without letters or digits without text.
    EXPECT_EQ(o.w->text("house-1"), "F4");
    EXPECT_EQ(o.w->text("house-2"), "NF");
    EXPECT_EQ(o.w->text("house-3"), "");
    EXPECT_EQ(o.w->find("house-1")->style.border_widths.top, 2);
    EXPECT_EQ(o.w->find("house-2")->style.border_widths.top, 0);
    EXPECT_FLOAT_EQ(o.w->find("house-2")->style.opacity, 0.8f);
    EXPECT_EQ(drawn(o), kDefault);
    // Two direct spaces with rows that count (the draft does not); two
    // channel mentions; the activity count capped in the badge only.
    EXPECT_NE(o.w->text("place-chat").find('2'), std::string::npos) << o.w->text("place-chat");
    EXPECT_NE(o.w->text("place-teams").find('2'), std::string::npos) << o.w->text("place-teams");
    EXPECT_NE(o.w->text("place-activity").find("99+"), std::string::npos);
    EXPECT_EQ(o.w->text("place-mail"), "Pošta");
    EXPECT_EQ(strip_counts(o.s()).activity, 100u);

    // Counts 0, 1, 99, 100 and 5000 as badges.
    struct Badge {
        std::uint64_t count;
        const char* text;
    } badges[] = {{0, "Aktivita"}, {1, "1"}, {99, "99"}, {100, "99+"}, {5000, "99+"}};
    for (const auto& b : badges) {
        TEST_ROW(badges, b);
        o.edit([&](Sevo& s, auto&) { s.loaded.activity_unread = b.count; });
        o.draw();
        const std::string text = o.w->text("place-activity");
        EXPECT_EQ(text.substr(0, std::strlen(b.text)), b.text) << b.count << ": " << text;
        if (b.count == 100 || b.count == 99) {
            EXPECT_EQ(text.find("99+") != std::string::npos, b.count == 100) << text;
        }
    }
}

TEST(PlacesStrip, SignedOutShowsTheDefaultPlacesOnly) {
    RailWindow o;
    o.edit([](Sevo& s, auto&) {
        s.loaded.inbox = {row(1, 9, "mentioned"), row(1, 7, "blocking"), row(1, 9, "draft")};
    });
    o.draw();
    EXPECT_FALSE(o.w->find("house-1"));
    EXPECT_EQ(drawn(o), kDefault);
    const Counts counts = strip_counts(o.s());
    EXPECT_EQ(counts.chat, 0u);
    EXPECT_EQ(counts.teams, 2u);
    // Every place pinned: the menu of the others has nothing to open.
    ASSERT_TRUE(o.w->click("place-more"));
    EXPECT_FALSE(o.w->find("place-more-menu-menu"));

    // Unpinning without a user record still stores the whole order.
    ASSERT_TRUE(o.w->click("place-menu-mail", gui::MouseButton::Right));
    ASSERT_EQ(o.w->text("context-menu-place-menu-mail-item-0"), "Odepnout");
    ASSERT_TRUE(o.w->click("context-menu-place-menu-mail-item-0"));
    auto sent = o.drain();
    ASSERT_EQ(sent.size(), 1u);
    const auto* apps = sent[0].as<R::SetApps>();
    ASSERT_TRUE(apps);
    std::vector<net::AppSlot> expected;
    for (const auto& key : kDefault)
        expected.push_back({key, key != "mail"});
    EXPECT_EQ(apps->apps, expected);
    EXPECT_FALSE(o.s().loaded.me);
}

TEST(PlacesStrip, ClicksOpenPlacesAndDomains) {
    Signed o;
    struct Case {
        const char* id;
        Pane pane;
        std::vector<int> requests;
    } cases[] = {
        {"place-activity", {PaneKind::Activity, 0}, {R::index_of<R::LoadActivity>}},
        {"place-mail", {PaneKind::Mail, 0}, {}},
        {"place-calendar",
         {PaneKind::Calendar, 0},
         {R::index_of<R::LoadAgenda>, R::index_of<R::LoadBookingKinds>,
          R::index_of<R::LoadMeetings>}},
        {"place-calls", {PaneKind::Calls, 0}, {R::index_of<R::LoadCalls>}},
        {"place-papers",
         {PaneKind::Files, 0},
         {R::index_of<R::LoadDriveHome>, R::index_of<R::LoadFiles>}},
        {"place-teams",
         {PaneKind::Space, 7},
         {R::index_of<R::LoadSpaceThreads>, R::index_of<R::LoadFeed>}},
        {"place-chat",
         {PaneKind::Space, 9},
         {R::index_of<R::LoadSpaceThreads>, R::index_of<R::LoadChat>}},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        o.edit([](Sevo& s, auto&) { s.nav.pane = {PaneKind::Search, 0}; });
        o.draw();
        ASSERT_TRUE(o.w->click(c.id)) << c.id;
        EXPECT_EQ(o.s().nav.pane, c.pane) << c.id;
        // What the pane itself loads comes first (the frame may add more).
        std::vector<int> kinds;
        for (const auto& r : o.drain())
            kinds.push_back(r.index());
        kinds.resize(std::min(kinds.size(), c.requests.size()));
        EXPECT_EQ(kinds, c.requests) << c.id;
    }

    // A domain chosen from a pane that is neither chat nor teams keeps the
    // section; from a channel it goes on with the channels.
    o.edit([](Sevo& s, auto&) {
        s.nav.pane = {PaneKind::Calendar, 0};
        s.nav.section = false;
    });
    o.draw();
    ASSERT_TRUE(o.w->click("house-2"));
    EXPECT_EQ(o.s().nav.selected_domain, 2);
    EXPECT_EQ(o.s().nav.pane, (Pane{PaneKind::Space, 21}));
    o.edit([](Sevo& s, auto&) { s.nav.pane = {PaneKind::Space, 7}; });
    o.draw();
    ASSERT_TRUE(o.w->click("house-2"));
    EXPECT_TRUE(o.s().nav.section);
    EXPECT_EQ(o.s().nav.pane, (Pane{PaneKind::Space, 20}));
}

TEST(PlacesStrip, ChatOrTeamsFollowsWhatThePaneShows) {
    Signed o;
    struct Case {
        Pane pane;
        bool section;
        ChatTeams state;
    } cases[] = {
        {{PaneKind::Space, 9}, true, ChatTeams::Chats},
        {{PaneKind::Space, 7}, false, ChatTeams::Teams},
        {{PaneKind::Space, 555}, true, ChatTeams::Teams}, // unknown: by the section
        {{PaneKind::Search, 0}, true, ChatTeams::Neither},
        {{PaneKind::Saved, 0}, false, ChatTeams::Chats},
        {{PaneKind::Team, 30}, false, ChatTeams::Teams},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        o.edit([&](Sevo& s, auto&) {
            s.nav.pane = c.pane;
            s.nav.section = c.section;
        });
        EXPECT_EQ(chat_teams(o.s()), c.state) << int(c.pane.kind) << " " << c.pane.id;
    }
}

TEST(PlacesStrip, UnpinnedPlacesLiveInTheMoreMenuAndShowWhileOpen) {
    Signed o;
    o.draw();
    ASSERT_TRUE(o.w->click("place-menu-calls", gui::MouseButton::Right));
    ASSERT_EQ(o.w->text("context-menu-place-menu-calls-item-0"), "Odepnout");
    ASSERT_TRUE(o.w->click("context-menu-place-menu-calls-item-0"));
    auto sent = o.drain();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_TRUE(sent[0].as<R::SetApps>());
    EXPECT_EQ(sent[0].as<R::SetApps>()->apps, o.s().loaded.me->settings.apps);
    EXPECT_EQ(o.s().loaded.me->settings.apps.size(), 7u);
    o.draw();
    EXPECT_FALSE(o.w->find("place-calls"));

    // Chosen from the menu, the place opens and shows, still unpinned.
    ASSERT_TRUE(o.w->click("place-more"));
    ASSERT_EQ(o.w->text("place-more-menu-menu-item-0"), "Hovory");
    ASSERT_TRUE(o.w->click("place-more-menu-menu-item-0"));
    EXPECT_EQ(o.s().nav.pane.kind, PaneKind::Calls);
    ASSERT_EQ(o.drain().size(), 1u); // the calls, and no order stored
    o.draw();
    EXPECT_EQ(drawn(o), kDefault);
    ASSERT_TRUE(o.w->click("place-more"));
    EXPECT_EQ(o.w->text("place-more-menu-menu-item-0"), "Hovory");
    ASSERT_TRUE(o.w->click("place-menu-calls", gui::MouseButton::Right));
    EXPECT_EQ(o.w->text("context-menu-place-menu-calls-item-0"), "Připnout");

    o.edit([](Sevo& s, auto&) { s.nav.pane = {PaneKind::Inbox, 0}; });
    o.draw();
    EXPECT_FALSE(o.w->find("place-calls"));
}

TEST(PlacesStrip, ThemesAndScale) {
    struct Case {
        const char* theme;
        std::array<std::uint8_t, 4> flags;
        std::uint32_t scale;
        std::optional<std::uint32_t> strip, internal; // pixels where the theme fixes them
    } cases[] = {
        {"light", {0, 0, 0, 0}, 100, 0xF4F4F3, 0x5F7434},
        {"high contrast", {0, 0, 0, 1}, 150, 0x121212, 0xFFFF00},
        {"dark", {0, 1, 0, 0}, 150, std::nullopt, std::nullopt},
        {"palette", {0, 0, 3, 0}, 100, std::nullopt, std::nullopt},
    };
    auto near = [](std::uint32_t a, std::uint32_t b) {
        for (int shift : {0, 8, 16})
            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 2)
                return false;
        return true;
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        Signed o({1200, 1100});
        core_kit::RAIL = c.flags;
        core_kit::SCALE = c.scale;
        o.draw();
        const float k = float(c.scale) / 100.0f;
        const gui::Bounds strip = o.w->bounds("strip");
        EXPECT_NEAR(strip.size.width, 64 * k, 0.5) << c.theme;
        EXPECT_NEAR(o.w->bounds("house-1").size.width, 40 * k, 0.5) << c.theme;
        EXPECT_EQ(drawn(o), kDefault) << c.theme;
        const auto image = o.w->render();
        const std::uint32_t back =
            image.at(int(strip.left() + 4), int(strip.bottom() - 4)) & 0xFFFFFF;
        const gui::Bounds house = o.w->bounds("house-1");
        const std::uint32_t firm =
            image.at(int(house.left() + 6 * k), int(house.center().y)) & 0xFFFFFF;
        if (c.strip) {
            EXPECT_TRUE(near(back, *c.strip)) << c.theme << std::hex << " " << back;
        }
        if (c.internal) {
            EXPECT_TRUE(near(firm, *c.internal)) << c.theme << std::hex << " " << firm;
        }
    }
}

// In a small window (640 x 480) the menu bar stays whole, and the strip,
// taller than the window, draws every place and scrolls to its last one.
TEST(PlacesStrip, ScrollsInAShortWindowUnderAWholeMenuBar) {
    const gui::Size least{640, 480};
    Signed o(least);
    sevo_app::macos::menus(o.t.app());
    for (int i = 0; i < 3; ++i)
        o.draw();
    const gui::Bounds menu = o.w->bounds("menu-5-button");
    EXPECT_GT(menu.size.width, 0);
    EXPECT_LE(menu.origin.x + menu.size.width, least.width) << "the last menu is whole";
    // Every place stands in the strip, those below the window's edge reached
    // by scrolling it; none waits in the "more" menu for want of room.
    const std::vector<std::string> keys = {"activity", "chat",  "teams", "mail",
                                           "calendar", "calls", "papers"};
    std::set<std::string> seen;
    auto look = [&] {
        for (const std::string& key : keys)
            if (o.w->find("place-" + key))
                seen.insert(key);
    };
    look();
    auto last_place_shown = [&] {
        const auto e = o.w->find("place-papers");
        return e && e->bounds.origin.y + e->bounds.size.height <= least.height;
    };
    ASSERT_FALSE(last_place_shown()) << "the strip is taller than the window";
    o.w->scroll(o.w->bounds("strip").center(), {0, -600});
    o.draw();
    ASSERT_TRUE(last_place_shown());
    look();
    EXPECT_EQ(seen.size(), keys.size());
    ASSERT_TRUE(o.w->click("place-papers"));
    o.t.run_until_parked();
    EXPECT_EQ(o.s().nav.pane.kind, PaneKind::Files);
}

TEST(PlacesStrip, FindAndEscapeWorkWithTheFocusInTheStrip) {
    Signed o;
    o.draw();
    ASSERT_TRUE(o.w->click("place-mail"));
    // The first visit starts the mail client, which takes the keyboard once
    // its cache has opened off the UI thread: until then a press may land in
    // the strip or in the mail window, whichever the opening has reached.
    ASSERT_TRUE(o.t.run_until([&] { return o.s().mail.has_value() || o.s().mail_failure.has_value(); },
                              test_peer::time_left()))
        << "the mail client neither started nor failed";
    o.edit([](Sevo& s, auto&) {
        s.view_state.viewer = Sevo::Viewer{{Sevo::ViewerEntry{.file = 1, .name = "a.png"}}, 0};
        s.view_state.message_history = Sevo::MessageHistory{5, {}};
        s.nav.thread = net::Conversation{};
        s.nav.thread->id = 42;
    });
    o.w->keystrokes("escape"); // one thing per press: the viewer
    EXPECT_FALSE(o.s().view_state.viewer);
    EXPECT_TRUE(o.s().view_state.message_history);
    ASSERT_TRUE(o.w->click("place-mail"));
    o.w->keystrokes("ctrl-f");
    EXPECT_TRUE(o.s().nav.find_open);
}

// ---- against the loopback team server ----

TEST(PlacesStripOnline, DraggedPlaceIsStoredInItsNewOrder) {
    test_team::Options options;
    options.domains = R"([{"id":1,"name":"Firma","internal":true,"people":[],"teams":[],
      "spaces":[{"id":7,"name":"Obecné","kind":"channel"}]}])";
    test_team::TeamServer server(options);
    // The server keeps what it is sent and answers with the settings.
    server.http().on("POST", "/api/settings", [](const test_peer::Request& r) {
        return test_peer::Response::json(200, r.body);
    });
    RailWindow o(server.base_url(), server.issue_ticket());
    // Connected too: the connecting banner goes when the socket is up and
    // moves the page under the pointer, and the window takes the press that
    // follows, which would be the drag's.
    ASSERT_TRUE(o.t.run_until([&] { return o.s().loaded.started && o.s().loaded.connected; }, test_peer::time_left()));
    o.draw();
    ASSERT_EQ(drawn(o), kDefault);

    const gui::Bounds from = o.w->bounds("place-papers");
    const gui::Bounds onto = o.w->bounds("place-activity");
    o.w->drag(from.center(), onto.center());
    ASSERT_TRUE(o.t.run_until([&] { return !server.requests_to("/api/settings").empty(); }, test_peer::time_left()));
    EXPECT_EQ(server.requests_to("/api/settings")[0].body,
              R"({"apps":[{"key":"papers","pinned":true},{"key":"activity","pinned":true},)"
              R"({"key":"chat","pinned":true},{"key":"teams","pinned":true},)"
              R"({"key":"mail","pinned":true},{"key":"calendar","pinned":true},)"
              R"({"key":"calls","pinned":true}]})");
    o.draw();
    EXPECT_EQ(drawn(o), (std::vector<std::string>{"papers", "activity", "chat", "teams", "mail",
                                                  "calendar", "calls"}));
    // The settings the server answered with keep that order.
    ASSERT_TRUE(o.t.run_until(
        [&] { return o.s().loaded.me && o.s().loaded.me->settings.apps.size() == 7; }, test_peer::time_left()));
    EXPECT_EQ(o.s().loaded.me->settings.apps.front().key, "papers");

    // A drop of a place on itself stores nothing.
    const gui::Bounds self = o.w->bounds("place-mail");
    o.w->drag(self.center(), {self.center().x + 2, self.center().y + 2});
    o.t.run_until_parked();
    EXPECT_EQ(server.requests_to("/api/settings").size(), 1u);
}

// A place dragged is drawn over two soft shadows that grow with the UI scale.
TEST(Strip, TheDraggedPlacesShadowsGrowWithTheScale) {
    const UiScale scale(150);
    Signed o;
    o.draw();
    const gui::Bounds from = o.w->bounds("place-activity");
    o.w->mouse_move(from.center());
    o.w->mouse_down(from.center());
    o.w->mouse_move({from.center().x + 20, from.center().y + 40}, gui::MouseButton::Left);
    o.draw();
    const auto preview = o.w->find("place-drag");
    ASSERT_TRUE(preview) << "no drag preview";
    ASSERT_EQ(preview->style.shadows.size(), 2u);
    EXPECT_EQ(preview->style.shadows[0].offset, (gui::Point{0, 6}));
    EXPECT_FLOAT_EQ(preview->style.shadows[0].blur, 9);
    EXPECT_FLOAT_EQ(preview->style.shadows[0].spread, -1.5f);
    EXPECT_EQ(preview->style.shadows[1].offset, (gui::Point{0, 3}));
    EXPECT_FLOAT_EQ(preview->style.shadows[1].blur, 6);
    EXPECT_FLOAT_EQ(preview->style.shadows[1].spread, -3);
    o.w->mouse_up({from.center().x + 20, from.center().y + 40});
    o.t.run_until_parked();
}

} // namespace
