// The activity feed column in a headless main window without workers: the
// entry lines by kind, the filter menu, a row's click and "mark all read".
#include "main_window_harness.hpp"
#include "petrs_chat.hpp"
#include "test_peer/rows.hpp"

#include "sevo_app/net/worker.hpp"
#include "test_team/team_server.hpp"

namespace activity_feed_tests {

namespace net = sevo_app::net;
using namespace sevo_app::ui;
using main_window_harness::is;
using main_window_harness::Offline;

net::Happened entry(std::string kind, std::int64_t id, bool unread = false) {
    net::Happened h;
    h.kind = std::move(kind);
    h.id = id;
    h.at = 1000;
    h.who = {5, "Petr"};
    h.thread = 70;
    h.unread = unread;
    return h;
}

struct Feed : Offline {
    Feed() {
        me();
        // The entries' thread is known, as a thread of the inbox in
        // channel 8 (a channel whose record holds no name of its own).
        edit([](Sevo& s, auto&) {
            s.nav.pane = {PaneKind::Activity, 0};
            s.loaded.inbox = {main_window_harness::row(70, 8)};
        });
        draw();
        drain();
    }
    void show(std::vector<net::Happened> items, std::uint64_t unread) {
        net::Activity a;
        a.unread = unread;
        a.items = std::move(items);
        reply(net::Reply::Activity{a, s().loaded.activity_filter});
        draw();
    }
    std::string row(std::size_t i) { return w->text("activity-" + std::to_string(i)); }
};

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(ActivityFeed, EntryLinesByKind) {
    struct Case {
        net::Happened h;
        std::vector<std::string> shown, absent;
    };
    auto with = [](net::Happened h, auto f) {
        f(h);
        return h;
    };
    const Case cases[] = {
        {with(entry("call", 1), [](auto& h) { h.call_kind = "audio"; }), {"Zmeškaný hovor"}, {"video"}},
        {entry("call", 2), {"Zmeškaný videohovor"}, {}},
        {with(entry("reaction", 3), [](auto& h) { h.emoji = "👍"; }), {"Reakce 👍"}, {}},
        {entry("reaction", 4), {"Reakce "}, {}},
        {with(entry("mention", 5), [](auto& h) {
             h.who.name.clear();
             h.space_name = "Novinky";
             h.title = "Nasazení";
         }),
         {"Novinky", "Zmínka", "v Novinky", "Nasazení"}, {}},
        {with(entry("reply", 6), [](auto& h) {
             h.title = "Nadpis";
             h.excerpt = "Výňatek";
         }),
         {"Petr", "Odpověď", "Výňatek"}, {"Nadpis", "v "}},
        {entry("meeting", 7), {"Pozvánka na schůzku"}, {}},
        {entry("announced", 8), {"Oznámení"}, {}},
        {entry("poll", 9), {"Čeká na vás"}, {}},
    };
    Feed f;
    std::vector<net::Happened> items;
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        items.push_back(c.h);
    }
    items.back().unread = true;
    // Unread entries but a count of 0: no "mark all read".
    f.show(items, 0);
    EXPECT_FALSE(f.w->find("activity-read-all"));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string text = f.row(i);
        for (const auto& part : cases[i].shown)
            EXPECT_TRUE(has(text, part)) << i << ": " << text;
        for (const auto& part : cases[i].absent)
            EXPECT_FALSE(has(text, part)) << i << ": " << text;
    }
    EXPECT_LT(f.row(4).find("Novinky"), f.row(4).find("Zmínka")) << "the name line falls back to the space";
    EXPECT_FALSE(has(f.w->text("activity"), "Nic nového"));

    // The third line is the excerpt's text without its marks, as every
    // message's text in a line is; a long one wraps in its box rather than
    // ending in "…".
    const std::string longer = "Nasazení nové verze proběhne zítra ráno, prosím o kontrolu všech služeb předem";
    f.show({with(entry("reply", 10), [](auto& h) { h.excerpt = "*hotovo*"; }),
            with(entry("reply", 11), [&](auto& h) { h.excerpt = longer; })},
           0);
    EXPECT_TRUE(has(f.row(0), "hotovo")) << f.row(0);
    EXPECT_FALSE(has(f.row(0), "*")) << f.row(0);
    const auto third = view_sheet::painted_text(*f.w, longer);
    ASSERT_TRUE(third) << f.row(0);
    EXPECT_GE(third->line_count, 2);
    EXPECT_FALSE(third->ellipsised);

    f.show({}, 0);
    EXPECT_TRUE(has(f.w->text("activity"), "Nic nového"));
    EXPECT_TRUE(f.w->find("activity-body"));
}

// The user's chat with Petr is named by Petr in the feed, as in the chat
// list, whatever name the server's entry gives it (here the user's own).
TEST(ActivityFeed, AOneToOneChatIsNamedByTheOtherMember) {
    Feed f;
    f.edit([](Sevo& s, auto&) {
        net::Space& chat = s.loaded.me->domains[0].spaces[2]; // space 9
        chat.name = "Jana Nováková";
        chat.with = net::Who{5, "Petr Svoboda"};
        chat.members = 2;
        s.loaded.inbox = {main_window_harness::row(90, 9)};
    });
    net::Happened h = entry("mention", 1);
    h.who.name.clear();
    h.thread = 90;
    h.space_name = "Jana Nováková";
    f.show({h}, 0);
    EXPECT_TRUE(has(f.row(0), "v Petr Svoboda")) << f.row(0);
    EXPECT_FALSE(has(f.row(0), "Jana")) << f.row(0);
}

// Signed in to the demo, the user's record read before Petr opened a chat
// with the user: the feed's mention there names it by the name the server
// keeps, the user's own. The row asks for the thread's place once and,
// once the chat is known, names it by Petr, as the chat's header does.
TEST(ActivityFeed, AChatTheRecordLacksIsNamedByTheOtherMemberOnceItIsKnown) {
    main_window_harness::SignedInDemo h;
    const std::int64_t chat = petrs_chat::unlisted_chat_named_as_petr_opened_it(h);
    const std::int64_t thread = h.server.chat_thread(chat);
    test_team::ActivityItem mention{"mention", h.d.petr, thread};
    mention.space_name = "Jana Nováková";
    mention.excerpt = "Ahoj, máš chvilku?";
    h.server.add_activity(mention);
    gui::TestWindow& w = *h.main;
    ASSERT_TRUE(h.shows([&] { return w.find("place-activity").has_value(); }, "the activity place"));
    ASSERT_TRUE(w.click("place-activity"));
    const auto row = [&] { return w.find("activity-0") ? w.text("activity-0") : std::string(); };
    EXPECT_TRUE(h.shows([&] { return has(row(), "Zmínka") && has(row(), "v Petr Svoboda"); },
                        "the mention named by Petr"))
        << row();
    EXPECT_FALSE(has(row(), "Jana")) << row();
    EXPECT_NE(h.s().find_space(chat), nullptr);
    const std::string path = "/api/threads/" + std::to_string(thread);
    // Asked for at most once (not at all when the inbox brought the thread).
    EXPECT_LE(h.wait_for(path, "GET", 2, std::chrono::milliseconds(300)).size(), 1u)
        << "the place is asked for again";
}

// What a row shows while the place of its thread is asked for, and after:
// the server's name only when the lookup found nothing.
TEST(ActivityFeed, APlaceNotKnownYetIsAskedForOnce) {
    Feed f;
    net::Happened h = entry("mention", 1);
    h.thread = 91;
    h.space_name = "Jana Nováková";
    f.show({h}, 0);
    EXPECT_TRUE(has(f.row(0), "Načítání…")) << f.row(0);
    EXPECT_FALSE(has(f.row(0), "Jana")) << f.row(0);
    f.draw();
    const auto asked = f.drain();
    ASSERT_EQ(asked.size(), 1u) << "one lookup, however often the row is drawn";
    const auto* lookup = asked[0].as<net::Request::ReloadThread>();
    ASSERT_TRUE(lookup);
    EXPECT_EQ(lookup->thread, 91);
    // The thread lies in space 9, a chat of two with Petr.
    f.edit([](Sevo& s, auto&) {
        net::Space& chat = s.loaded.me->domains[0].spaces[2];
        chat.with = net::Who{5, "Petr Svoboda"};
        chat.members = 2;
    });
    net::Conversation c;
    c.id = 91;
    c.space = 9;
    f.reply(net::Reply::ThreadReloaded{c});
    f.draw();
    EXPECT_TRUE(has(f.row(0), "v Petr Svoboda")) << f.row(0);

    // A lookup that fails leaves the server's name, without a word.
    h.thread = 92;
    f.show({h}, 0);
    const auto second = f.drain();
    ASSERT_EQ(second.size(), 1u);
    net::Reply failed = net::Reply::Failed{"HTTP 404", false, second[0].index()};
    failed.asked = second[0].asked;
    f.reply(std::move(failed));
    f.draw();
    EXPECT_TRUE(has(f.row(0), "v Jana Nováková")) << f.row(0);
    EXPECT_FALSE(f.s().loaded.error_text.has_value());
}

// Before its first answer the feed says it loads: "Nic nového" would tell
// of a feed the server has not given. An empty answer says nothing is new.
TEST(ActivityFeed, LoadingBeforeTheFirstAnswerEmptyAfterIt) {
    Feed f;
    EXPECT_TRUE(has(f.w->text("activity"), "Načítání…")) << f.w->text("activity");
    EXPECT_FALSE(has(f.w->text("activity"), "Nic nového"));
    f.show({}, 0);
    EXPECT_TRUE(has(f.w->text("activity"), "Nic nového")) << f.w->text("activity");
    EXPECT_FALSE(has(f.w->text("activity"), "Načítání…"));
}

TEST(ActivityFeed, FilterMenuAsksForTheChosenKey) {
    Feed f;
    f.show({entry("reply", 1)}, 0);
    EXPECT_EQ(f.w->text("activity-filter"), "Vše");
    auto choose = [&](int i) {
        ASSERT_TRUE(f.click("activity-filter"));
        const std::string item = "dropdown-menu:activity-filter-menu-item-" + std::to_string(i);
        ASSERT_TRUE(f.w->find(item)) << item;
        ASSERT_TRUE(f.click(item));
    };
    choose(5);
    auto asked = f.drain();
    ASSERT_EQ(asked.size(), 1u);
    ASSERT_TRUE(is<net::Request::LoadActivity>(asked[0]));
    EXPECT_EQ(asked[0].as<net::Request::LoadActivity>()->filter, "missed");
    EXPECT_EQ(f.w->text("activity-filter"), "Zmeškané hovory");

    ASSERT_TRUE(f.click("activity-filter"));
    ASSERT_TRUE(f.click("dropdown-menu:activity-filter-menu-item-0"));
    asked = f.drain();
    ASSERT_EQ(asked.size(), 1u);
    ASSERT_TRUE(is<net::Request::LoadActivity>(asked[0]));
    EXPECT_FALSE(asked[0].as<net::Request::LoadActivity>()->filter);
    EXPECT_EQ(f.w->text("activity-filter"), "Vše");
}

TEST(ActivityFeed, RowClickAndMarkAllRead) {
    Feed f;
    auto mention = entry("mention", 5, true);
    mention.message = 71;
    f.show({entry("reply", 1, true), mention}, 2);
    ASSERT_TRUE(f.w->find("activity-read-all"));

    ASSERT_TRUE(f.click("activity-1"));
    auto asked = f.drain();
    ASSERT_EQ(asked.size(), 2u);
    const auto* read = asked[0].as<net::Request::MarkActivityRead>();
    ASSERT_TRUE(read && read->target);
    EXPECT_EQ(read->target->kind, "mention");
    EXPECT_EQ(read->target->id, 5);
    const auto* around = asked[1].as<net::Request::LoadThreadAround>();
    ASSERT_TRUE(around);
    EXPECT_EQ(around->thread, 70);
    EXPECT_EQ(around->around, 71);
    EXPECT_EQ(f.s().loaded.activity_unread, 1u);
    EXPECT_FALSE(f.s().loaded.activity.items[1].unread);
    EXPECT_EQ(f.s().space_page.selected_activity, (std::pair<std::string, std::int64_t>{"mention", 5}));

    ASSERT_TRUE(f.click("activity-read-all"));
    asked = f.drain();
    ASSERT_EQ(asked.size(), 2u);
    const auto* all = asked[0].as<net::Request::MarkActivityRead>();
    ASSERT_TRUE(all);
    EXPECT_FALSE(all->target);
    EXPECT_TRUE(is<net::Request::LoadActivity>(asked[1]));
    EXPECT_FALSE(f.w->find("activity-read-all"));
    EXPECT_FALSE(f.s().loaded.activity.items[0].unread);
}

// The test server's feed as the app's requests see it: filters narrow the
// items but not the unread count, and read marks stick.
TEST(ActivityFeed, ServerFiltersAndMarksRead) {
    test_team::TeamServer server;
    const std::int64_t domain = server.add_domain("Firma");
    const std::int64_t petr = server.add_person(domain, "Petr");
    test_team::ActivityItem reply{"reply", petr, 70};
    reply.excerpt = "Hotovo";
    const std::int64_t first = server.add_activity(reply);
    test_team::ActivityItem mention{"mention", petr, 71, 5};
    mention.space_name = "Novinky";
    const std::int64_t second = server.add_activity(mention);
    test_team::ActivityItem call{"call", petr, 72};
    call.call_kind = "audio";
    call.unread = false;
    server.add_activity(call);

    net::Api api{server.issue_ticket()};
    auto run = [&](net::Request r) {
        return net::run_request(api, server.base_url(), "jana", std::move(r));
    };
    auto feed = [&](std::optional<std::string> filter) {
        auto out = run(net::Request::LoadActivity{filter});
        EXPECT_EQ(out.kind, net::Outcome::Kind::Reply) << out.failure;
        const auto* got = out.reply ? out.reply->as<net::Reply::Activity>() : nullptr;
        if (!got) {
            ADD_FAILURE() << "no activity reply";
            return net::Activity{};
        }
        EXPECT_EQ(got->filter, filter);
        return got->activity;
    };
    net::Activity all = feed(std::nullopt);
    EXPECT_EQ(all.unread, 2u);
    ASSERT_EQ(all.items.size(), 3u);
    EXPECT_EQ(all.items[0].call_kind, "audio");
    EXPECT_EQ(all.items[1].id, second);
    EXPECT_EQ(all.items[1].who.name, "Petr");
    EXPECT_EQ(all.items[1].message, 5);
    EXPECT_EQ(all.items[1].space_name, "Novinky");
    EXPECT_EQ(all.items[2].excerpt, "Hotovo");
    EXPECT_TRUE(all.items[2].unread);

    struct Case {
        const char* filter;
        std::vector<std::string> kinds;
    };
    for (const Case& c : {Case{"mentions", {"mention"}}, Case{"missed", {"call"}},
                          Case{"unread", {"mention", "reply"}}, Case{"reactions", {}}}) {
        net::Activity got = feed(c.filter);
        std::vector<std::string> kinds;
        for (const auto& h : got.items)
            kinds.push_back(h.kind);
        EXPECT_EQ(kinds, c.kinds) << c.filter;
        EXPECT_EQ(got.unread, 2u) << c.filter;
    }

    run(net::Request::MarkActivityRead{net::Request::ActivityTarget{"reply", first}});
    EXPECT_FALSE(server.activity()[2].unread);
    EXPECT_TRUE(server.activity()[1].unread);
    // The same id under another kind names no entry.
    EXPECT_EQ(run(net::Request::MarkActivityRead{net::Request::ActivityTarget{"reply", second}}).kind,
              net::Outcome::Kind::Failure);
    run(net::Request::MarkActivityRead{std::nullopt});
    EXPECT_EQ(feed(std::nullopt).unread, 0u);
}

// A long feed builds the entries near the view; scrolled to its end, the
// last ones are built and a click there opens that entry.
TEST(ActivityFeed, LongFeedBuildsWhatIsInView) {
    Feed f;
    std::vector<net::Happened> items;
    for (int i = 0; i < 300; ++i)
        items.push_back(entry("reply", i + 1));
    items.back().thread = 99;
    f.show(items, 0);
    EXPECT_TRUE(f.w->find("activity-0"));
    EXPECT_FALSE(f.w->find("activity-299"));
    const gui::Bounds list = f.w->bounds("activity-body");
    for (int i = 0; i < 200 && !f.w->find("activity-299"); ++i) {
        f.w->scroll({list.origin.x + 20, list.origin.y + 40}, {0, -4000});
        f.draw();
    }
    ASSERT_TRUE(f.w->find("activity-299"));
    EXPECT_FALSE(f.w->find("activity-0"));
    f.drain();
    ASSERT_TRUE(f.click("activity-299"));
    EXPECT_EQ(f.s().space_page.selected_activity, (std::pair<std::string, std::int64_t>{"reply", 300}));
}

} // namespace activity_feed_tests
