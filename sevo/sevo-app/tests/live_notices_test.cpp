// Realtime events that alert the user, against the mock notification
// service of the test session: which raise a notice, which only the
// attention notice, and which nothing; the incoming call's picture; the
// space chats held beside the pane, kept current by events and pages; and
// the pages of a space's post feed joined to the posts shown.
#include "main_window_harness.hpp"

#include "gui/img.hpp"
#include "sevo_app/net/pictures.hpp"
#include "test_peer/deadline.hpp"

#include <sys/stat.h>

#include <memory>

namespace {

using namespace main_window_harness;
using namespace sevo_app::ui;
using namespace std::chrono_literals;

constexpr auto kInterrupt = net::NotifyMode::Interrupt;

net::live::Message alert_message(std::int64_t author, std::string body,
                                 net::NotifyMode notify = kInterrupt) {
    net::live::Message e{12, 500, {author, author == 4 ? "Jana" : "Petr"}, {4}, std::move(body),
                         1700};
    e.notify = notify;
    return e;
}

// 23:30 in the zone of the test: within quiet hours from 22:00 to 7:00.
std::int64_t late_evening() {
    return 86400 * 100 + 23 * 3600 + 1800;
}

// Each event that may alert the user raises the attention notice while the
// window is behind others, then its own notice when it has one; nothing for
// a conversation in front, a quiet event or quiet hours.
TEST(LiveNotices, EachAlertRaisesTheAttentionNoticeAndItsOwn) {
    if (!std::getenv("SEVO_IN_KEYRING"))
        GTEST_SKIP() << "needs the private session bus of scripts/with-keyring";
    ZoneAndClock zone("UTC", late_evening);
    NoticeService service("actions inline-reply body");
    ASSERT_NE(service.centre, nullptr);
    auto& daemon = service.daemon;
    auto* centre = service.centre;

    auto open_thread = [](Sevo& s) { s.nav.thread = conversation(12, 7); };
    auto chat_of_shown_space = [](Sevo& s) {
        s.nav.pane = {PaneKind::Space, 9};
        s.composing.chat_threads[9] = 12;
    };
    auto reply_in_shown_chat = [](Sevo& s) {
        s.nav.pane = {PaneKind::Space, 9};
        net::Chat chat;
        chat.space = 9;
        net::Msg asked;
        asked.id = 90;
        asked.thread = 12;
        chat.messages = {asked};
        s.nav.space_conversation = Sevo::SpaceConversation{9, std::nullopt, chat};
    };
    auto quiet_nights = [](Sevo& s) {
        s.loaded.me->quiet_from = 22 * 60;
        s.loaded.me->quiet_to = 7 * 60;
    };
    const std::string mention = "@Jana nasazení dnes\ndruhý řádek";
    using Notice = std::pair<const char*, const char*>; // the summary, a part of the body
    const Notice attention{"sevo", "Někdo na vás čeká."};
    struct Case {
        const char* name;
        bool active;
        std::function<void(Sevo&)> setup;
        net::Live event;
        std::vector<Notice> notices; // in the order raised
    };
    const std::vector<Case> cases = {
        {"a mention in the open thread behind other windows", false, open_thread,
         alert_message(5, mention), {attention, {"Petr", "@Jana nasazení dnes"}}},
        {"the open thread in front", true, open_thread, alert_message(5, mention), {}},
        {"the shown space's chat in front", true, chat_of_shown_space, alert_message(5, mention), {}},
        {"a reply thread of the shown chat in front", true, reply_in_shown_chat,
         alert_message(5, mention), {}},
        {"the shown chat's reply thread behind other windows", false, reply_in_shown_chat,
         alert_message(5, mention), {attention, {"Petr", "@Jana nasazení dnes"}}},
        {"a call's announcement", false, {}, alert_message(5, "Hovor"), {attention}},
        {"the user's own message from elsewhere", false, {}, alert_message(4, "ahoj"), {attention}},
        {"a message the server keeps quiet", false, {},
         alert_message(5, "ahoj", net::NotifyMode::Nothing), {}},
        {"quiet hours", false, quiet_nights, alert_message(5, mention), {}},
        {"a nudge", false, {}, net::live::Nudge{12, {5, "Petr"}, "ozvi se", kInterrupt},
         {attention, {"Petr", "ozvi se"}}},
        {"a nudge in the thread in front", true, open_thread,
         net::live::Nudge{12, {5, "Petr"}, "ozvi se", kInterrupt}, {}},
        {"a reaction", false, {}, net::live::Reacted{70, "👍", {5, "Petr"}, true, kInterrupt},
         {attention}},
        {"an invitation", false, {},
         net::live::MeetingInvited{3, "Porada", 86400 * 101 + 9 * 3600, {5, "Petr"}, kInterrupt},
         {attention, {"Petr", "Pozvánka na schůzku: 12. 4. 9:00\nPorada"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Offline o;
        o.me();
        if (c.setup)
            o.edit([&](Sevo& s, auto&) { c.setup(s); });
        o.w->window().set_active(c.active);
        o.w->draw();
        o.drain();
        const std::size_t before = daemon.notify_calls().size();
        o.reply(net::Reply::Live{c.event});
        centre->flush();
        if (c.notices.empty()) {
            EXPECT_EQ(daemon.notify_calls().size(), before);
            continue;
        }
        ASSERT_TRUE(o.t.run_until([&] { return daemon.notify_calls().size() >= before + c.notices.size(); },
                                  test_peer::time_left()));
        centre->flush();
        const auto calls = daemon.notify_calls();
        ASSERT_EQ(calls.size(), before + c.notices.size());
        for (std::size_t i = 0; i < c.notices.size(); ++i) {
            const auto& call = calls[before + i];
            EXPECT_EQ(call.summary, c.notices[i].first) << i;
            EXPECT_NE(call.body.find(c.notices[i].second), std::string::npos) << call.body;
            EXPECT_EQ(call.body.find("druhý"), std::string::npos) << "one line only";
        }
    }
}

// The caller's cached photo goes with the call notice as a picture of its
// own in the private folder: written whole, 0600, never through a link
// planted at its name.
TEST(LiveNotices, CallerPictureIsWrittenPrivatelyAndShown) {
    if (!std::getenv("SEVO_IN_KEYRING"))
        GTEST_SKIP() << "needs the private session bus of scripts/with-keyring";
    NoticeService service("actions body");
    ASSERT_NE(service.centre, nullptr);
    auto& daemon = service.daemon;
    auto* centre = service.centre;
    Offline o;
    o.me();
    net::Person petr;
    petr.id = 5;
    petr.name = "Petr";
    petr.photo = 1;
    o.reply(net::Reply::People{{petr}, 1});
    o.edit([](Sevo& s, auto&) {
        auto photo = std::make_shared<gui::ImageData>();
        photo->width = 1;
        photo->height = 1;
        photo->format = gui::ImageData::Format::Bgra8;
        photo->pixels = {10, 20, 30, 255};
        s.pictures.image_cache[net::person_photo_url(s.session.server, 5)] = photo;
    });
    const auto folder = private_runtime_folder();
    ASSERT_TRUE(folder);
    const test_peer::TempDir elsewhere;
    const auto victim = elsewhere.file("jiný.png", "cizí obsah");
    const auto picture = *folder / "sevo-caller-5.png";
    ASSERT_EQ(::symlink(victim.c_str(), picture.c_str()), 0);

    o.w->window().set_active(false);
    o.w->draw();
    o.reply(net::Reply::Live{net::live::CallRinging{12, 88, {5, "Petr"}, "audio", "u"}});
    centre->flush();
    ASSERT_TRUE(o.t.run_until([&] { return daemon.notify_calls().size() == 1; }, test_peer::time_left()));
    EXPECT_EQ(daemon.notify_calls()[0].hints["image-path"], "'file://" + picture.string() + "'");
    EXPECT_EQ(file_bytes(victim.string()), "cizí obsah");
    struct stat st {};
    ASSERT_EQ(::lstat(picture.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    auto back = gui::decode_image(file_bytes(picture.string()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixels, (std::vector<std::uint8_t>{30, 20, 10, 255}));

    // Without a cached photo the notice goes without a picture.
    o.edit([](Sevo& s, auto&) { s.pictures.image_cache.clear(); });
    o.reply(net::Reply::Live{net::live::CallRinging{12, 89, {5, "Petr"}, "audio", "u"}});
    centre->flush();
    ASSERT_TRUE(o.t.run_until([&] { return daemon.notify_calls().size() == 2; }, test_peer::time_left()));
    EXPECT_EQ(daemon.notify_calls()[1].hints.count("image-path"), 0u);
}

// Another member's mention, posted on the loopback server, reaches the
// signed-in window over its realtime socket: one notice with the author's
// name, the one-line preview and the typed reply, and the mention at the
// top of the activity feed it reads again. A chat's message from another
// member is notified as well, with no mention in it.
TEST(LiveNotices, AMentionOrAChatMessageOfAnotherMemberReachesTheUser) {
    if (!std::getenv("SEVO_IN_KEYRING"))
        GTEST_SKIP() << "needs the private session bus of scripts/with-keyring";
    NoticeService service("actions inline-reply body");
    ASSERT_NE(service.centre, nullptr);
    test_team::Options options;
    options.demo = true;
    SignedIn in(options, nullptr, std::nullopt);
    ASSERT_TRUE(in.t.run_until([&] { return in.s().loaded.connected; }, test_peer::time_left()));
    in.main->window().set_active(false);
    in.main->draw();
    const auto demo = in.server.demo();
    const std::int64_t said =
        in.server.post_as(demo.petr, demo.tailed, "@Jana prosím o nasazení\ndnes večer");
    // The attention notice, then the message's own.
    ASSERT_TRUE(
        in.t.run_until([&] { return service.daemon.notify_calls().size() == 2; }, test_peer::time_left()));
    EXPECT_EQ(service.daemon.notify_calls()[0].body, "Někdo na vás čeká.");
    const auto call = service.daemon.notify_calls()[1];
    EXPECT_EQ(call.summary, "Petr Svoboda");
    EXPECT_NE(call.body.find("@Jana prosím o nasazení"), std::string::npos) << call.body;
    EXPECT_EQ(call.body.find("večer"), std::string::npos) << call.body;
    EXPECT_NE(std::find(call.actions.begin(), call.actions.end(), "inline-reply"),
              call.actions.end());
    ASSERT_TRUE(in.t.run_until(
        [&] {
            const auto& items = in.s().loaded.activity.items;
            return !items.empty() && items[0].kind == "mention" && items[0].message == said;
        },
        test_peer::time_left()));

    // Past the while in which alerts of a burst wait.
    in.t.advance_clock(4s);
    (void)in.server.post_as(demo.petr, demo.chat, "Kdo jde na oběd?");
    ASSERT_TRUE(
        in.t.run_until([&] { return service.daemon.notify_calls().size() == 4; }, test_peer::time_left()))
        << "no notice of the chat's message";
    const auto chat = service.daemon.notify_calls()[3];
    EXPECT_EQ(chat.summary, "Petr Svoboda");
    EXPECT_NE(chat.body.find("Kdo jde na oběd?"), std::string::npos) << chat.body;
}

// A burst of messages in the chat the user has open leaves it read: the
// Chat place counts no unread chat once the burst has been answered, though
// the reloads held through the burst ask for the inbox before the chat.
TEST(LiveNotices, TheOpenChatIsNoUnreadChatThroughABurst) {
    SignedInDemo in;
    ASSERT_TRUE(in.t.run_until([&] { return in.s().loaded.connected; }, test_peer::time_left()));
    in.entity().update(in.t.app(), [&](Sevo& s, gui::Context<Sevo>& cx) {
        s.nav.pane = {PaneKind::Space, in.d.trip};
        s.load_conversation(in.d.trip);
        cx.notify();
    });
    auto shows = [&](const std::string& body) {
        return in.t.run_until(
            [&] {
                const auto& sc = in.s().nav.space_conversation;
                return sc && sc->space == in.d.trip && sc->chat && !sc->chat->messages.empty() &&
                       sc->chat->messages.back().body == body;
            },
            test_peer::time_left());
    };
    ASSERT_TRUE(shows("Chata večer"));
    // The first few events ask at once; those past them wait for the end
    // of the while.
    for (int i = 0; i < 4; ++i)
        (void)in.server.post_as(in.d.petr, in.d.trip, "zpráva " + std::to_string(i));
    ASSERT_TRUE(shows("zpráva 3"));
    for (int i = 4; i < 8; ++i)
        (void)in.server.post_as(in.d.petr, in.d.trip, "zpráva " + std::to_string(i));
    // The held events come: what they ask waits for the end of the while
    // (on the test's clock, which stands until it is moved on).
    ASSERT_TRUE(in.t.run_until([&] { return in.s().live_gate.inbox; }, test_peer::time_left()))
        << "no event past the first few is held";
    in.t.run_until_parked();
    const std::uint64_t inbox = in.s().loaded.inbox_version;
    in.t.advance_clock(1100ms);
    ASSERT_TRUE(shows("zpráva 7"));
    // The inbox, asked for before the chat's page, has been answered.
    ASSERT_TRUE(in.t.run_until([&] { return in.s().loaded.inbox_version > inbox; }, test_peer::time_left()));
    in.main->draw();
    EXPECT_EQ(in.s().unread_direct_count(), 0u) << "the open chat counts as unread";
}

// A chat held beside the pane takes the newest page of its space, shown from
// its start; older pages and other spaces leave it; events change its
// copies and a message of its thread asks for its page.
TEST(LiveNotices, HeldChatsFollowPagesAndEvents) {
    Offline o;
    o.me();
    net::Msg held;
    held.id = 200;
    held.body = "původní";
    o.edit([&](Sevo& s, auto&) {
        net::Chat chat;
        chat.space = 20;
        chat.more = true;
        chat.messages = {held};
        s.loaded.chats[20] = chat;
        s.composing.chat_threads[20] = 99;
    });
    auto page = [](std::int64_t space, std::vector<std::int64_t> ids) {
        net::Chat chat;
        chat.space = space;
        chat.more = true;
        chat.thread = 99;
        chat.seen_by = {{5, "Petr"}};
        for (auto id : ids) {
            net::Msg m;
            m.id = id;
            m.body = "zpráva";
            chat.messages.push_back(m);
        }
        return chat;
    };
    o.reply(net::Reply::Chat{page(20, {200, 201}), true}); // an older page
    EXPECT_EQ(o.s().loaded.chats.at(20).messages.size(), 1u);
    o.reply(net::Reply::Chat{page(21, {210}), false});
    EXPECT_FALSE(o.s().loaded.chats.contains(21));
    o.reply(net::Reply::Chat{page(20, {200, 201}), false});
    const net::Chat& fresh = o.s().loaded.chats.at(20);
    ASSERT_EQ(fresh.messages.size(), 2u);
    EXPECT_FALSE(fresh.more) << "no older page offered";
    EXPECT_EQ(fresh.seen_by, (std::vector<net::Who>{{5, "Petr"}}));

    o.reply(net::Reply::Live{net::live::MessageEdited{201, "opraveno", 1800}});
    EXPECT_EQ(o.s().loaded.chats.at(20).messages[1].body, "opraveno");
    o.drain();
    auto asks_chat = [&](std::int64_t thread) {
        // Once the while of the events before has ended, the event asks at once.
        for (int i = 0; i < 2; ++i) {
            o.t.advance_clock(1s);
            o.t.run_until_parked();
        }
        o.drain();
        net::live::Message e{thread, 700 + thread, {5, "Petr"}, {}, "ahoj", 1900};
        o.reply(net::Reply::Live{e});
        const auto queued = o.drain();
        return std::any_of(queued.begin(), queued.end(), [](const net::Request& r) {
            const auto* chat = r.as<R::LoadChat>();
            return chat && chat->space == 20;
        });
    };
    EXPECT_TRUE(asks_chat(99));
    EXPECT_FALSE(asks_chat(98));

    // The chat the pane shows comes with the pane's own reload: its page is
    // asked for once.
    o.edit([](Sevo& s, auto&) {
        s.loaded.chats.clear();
        s.nav.pane = {PaneKind::Space, 9};
        net::Chat shown;
        shown.space = 9;
        s.nav.space_conversation = Sevo::SpaceConversation{9, std::nullopt, shown};
    });
    for (int i = 0; i < 2; ++i) {
        o.t.advance_clock(1s);
        o.t.run_until_parked();
    }
    o.drain();
    o.reply(net::Reply::Live{net::live::Message{12, 800, {5, "Petr"}, {}, "ahoj", 1900}});
    const auto queued = o.drain();
    EXPECT_EQ(std::count_if(queued.begin(), queued.end(),
                            [](const net::Request& r) {
                                const auto* chat = r.as<R::LoadChat>();
                                return chat && chat->space == 9;
                            }),
              1);
}

// A message that arrives in the open thread is appended with its text and
// its links; its files and its card wait for the thread's next load, so no
// picture is asked for.
TEST(LiveNotices, NewMessageInTheOpenThreadLeavesFilesToTheNextLoad) {
    Offline o;
    o.me();
    o.edit([](Sevo& s, auto&) { s.nav.thread = conversation(12, 7); });
    o.drain();
    net::live::Message e{12, 500, {5, "Petr"}, {}, "fotka", 1700, {{3, "fotka.jpg", 10}}};
    e.screen = net::Screen{};
    e.links.emplace_back();
    o.reply(net::Reply::Live{e});
    const net::Msg& m = o.s().nav.thread->messages.back();
    ASSERT_EQ(m.id, 500);
    EXPECT_TRUE(m.files.empty());
    EXPECT_FALSE(m.screen().has_value());
    EXPECT_EQ(m.links().size(), 1u);
    const auto queued = o.drain();
    EXPECT_TRUE(std::none_of(queued.begin(), queued.end(),
                             [](const net::Request& r) { return r.as<R::FetchPicture>(); }));
}

net::Feed feed_page(std::int64_t space, std::vector<std::int64_t> threads, bool more = false) {
    net::Feed feed;
    feed.space = space;
    feed.more = more;
    for (auto t : threads) {
        net::FeedItem item;
        item.thread = t;
        item.head.id = t * 10;
        feed.items.push_back(item);
    }
    return feed;
}

std::vector<std::int64_t> shown_posts(Offline& o) {
    std::vector<std::int64_t> out;
    const auto& shown = o.s().nav.space_conversation;
    if (shown && shown->feed)
        for (const auto& item : shown->feed->items)
            out.push_back(item.thread);
    return out;
}

// A first page keeps the shown posts older than its own first post (not
// one the server has not stored); an older page goes in front as it is;
// another space's page starts afresh.
TEST(FeedPages, JoinThePostsShown) {
    struct Case {
        const char* name;
        std::int64_t shown_space;
        std::vector<std::int64_t> shown, page;
        bool older;
        std::vector<std::int64_t> after;
    };
    const std::vector<Case> cases = {
        {"newer than all shown", 7, {10, 11}, {12, 13}, false, {10, 11, 12, 13}},
        {"overlapping", 7, {10, 11, 12}, {11, 14}, false, {10, 11, 14}},
        {"a post not stored yet", 7, {0, 10}, {12}, false, {10, 12}},
        {"an empty first page", 7, {10, 11}, {}, false, {10, 11}},
        {"older, overlap unchecked", 7, {10, 11}, {5, 10}, true, {5, 10, 10, 11}},
        {"another space", 8, {10, 11}, {12}, false, {12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Offline o;
        o.me();
        o.edit([&](Sevo& s, auto&) {
            s.nav.pane = {PaneKind::Space, 7};
            s.nav.space_conversation =
                Sevo::SpaceConversation{c.shown_space, feed_page(c.shown_space, c.shown), {}};
        });
        o.reply(net::Reply::Feed{feed_page(7, c.page), c.older});
        EXPECT_EQ(shown_posts(o), c.after);
    }
}

// A post to be shown that is older than the loaded ones asks for one older
// page at a time until it is loaded; without older posts, or past a post
// the server has not stored, the wish goes.
TEST(FeedPages, PendingPostAsksForOlderPagesUntilLoaded) {
    Offline o;
    o.me();
    o.edit([](Sevo& s, auto&) {
        s.nav.pane = {PaneKind::Space, 7};
        s.nav.thread_highlight = Sevo::PostToShow{7, 3};
    });
    o.drain();
    auto older_asked = [&]() -> std::optional<std::int64_t> {
        for (const auto& r : o.drain())
            if (const auto* feed = r.as<R::LoadFeed>(); feed && feed->before)
                return feed->before;
        return std::nullopt;
    };
    o.reply(net::Reply::Feed{feed_page(7, {10, 11}, true), false});
    EXPECT_EQ(older_asked(), 10);
    o.reply(net::Reply::Feed{feed_page(7, {5, 6}, true), true});
    EXPECT_EQ(older_asked(), 5);
    o.reply(net::Reply::Feed{feed_page(7, {2, 3}, true), true});
    EXPECT_EQ(older_asked(), std::nullopt);
    EXPECT_EQ(shown_posts(o), (std::vector<std::int64_t>{2, 3, 5, 6, 10, 11}));

    for (const auto& [page, more] : std::vector<std::pair<std::vector<std::int64_t>, bool>>{
             {{10}, false}, {{0, 10}, true}}) {
        o.edit([](Sevo& s, auto&) {
            s.nav.space_conversation.reset();
            s.nav.thread_highlight = Sevo::PostToShow{7, 3};
        });
        o.reply(net::Reply::Feed{feed_page(7, page, more), false});
        EXPECT_EQ(older_asked(), std::nullopt);
        EXPECT_FALSE(o.s().nav.thread_highlight);
    }
}

// A pinned post opened from a long channel comes into view and stays there,
// whether or not a frame is drawn between the thread's answer and the answer
// of the feed it asks for, though that page brings a newer post (a page that
// does moves the list to the newest post when nothing waits to be shown);
// when the feed's read fails, the post is shown in the feed held.
TEST(FeedPages, AnOpenedPostStaysInViewWhicheverAnswerComesFirst) {
    std::vector<std::int64_t> held, fresh;
    for (std::int64_t t = 1; t <= 30; ++t)
        held.push_back(t);
    fresh = held;
    fresh.push_back(31);
    enum class Then { PageAtOnce, FrameThenPage, FrameThenFailure };
    std::optional<float> first_offset;
    for (const Then then : {Then::PageAtOnce, Then::FrameThenPage, Then::FrameThenFailure}) {
        const char* order = then == Then::PageAtOnce      ? "no frame between"
                            : then == Then::FrameThenPage ? "a frame between"
                                                          : "the feed's read failed";
        Offline o;
        o.me();
        o.edit([&](Sevo& s, auto&) {
            s.nav.pane = {PaneKind::Space, 7};
            s.nav.space_conversation = Sevo::SpaceConversation{7, feed_page(7, held), {}};
            s.posts.stick_to_newest = true;
        });
        o.draw();
        o.draw();
        ASSERT_GT(o.s().posts.feed_scroll.max_offset().y, 0.f) << "the feed must be longer than its view";

        o.edit([](Sevo& s, auto&) { s.nav.thread_link = 5; });
        o.apply(net::Reply::Thread{conversation(5, 7)});
        ASSERT_EQ(o.count<R::LoadFeed>(o.drain()), 1u);
        if (then != Then::PageAtOnce)
            o.draw();
        if (then == Then::FrameThenFailure)
            o.apply(net::Reply::Failed{"server neodpovídá", false, net::Request::index_of<R::LoadFeed>});
        else
            o.apply(net::Reply::Feed{feed_page(7, fresh), false});
        o.draw();
        o.draw();

        EXPECT_FALSE(o.s().nav.thread_highlight) << order;
        const gui::Bounds list = o.w->bounds("posts");
        const gui::Bounds post = o.w->bounds("post-5");
        EXPECT_GE(post.origin.y, list.origin.y) << order;
        EXPECT_LE(post.bottom(), list.bottom()) << order;
        if (then == Then::FrameThenFailure)
            continue;
        const float offset = o.s().posts.feed_scroll.offset().y;
        if (first_offset) {
            EXPECT_FLOAT_EQ(offset, *first_offset) << "the list stands where the other order left it";
        }
        first_offset = offset;
    }
}

// The previews of picture attachments (by their name's ending, in any case)
// of posts and their replies are asked for once.
TEST(FeedPages, PictureAttachmentsAreAskedForOnce) {
    Offline o;
    o.me();
    o.edit([](Sevo& s, auto&) { s.nav.pane = {PaneKind::Space, 7}; });
    o.drain();
    net::Feed page = feed_page(7, {10});
    page.items[0].head.files = {{1, "a.PNG", 0}, {2, "b.txt", 0}, {3, "c.Jpeg", 0}, {4, "png", 0}};
    net::Msg reply;
    reply.files = {{5, "d.gif", 0}};
    page.items[0].tail = {reply};
    auto fetched = [&] {
        std::vector<std::string> out;
        for (const auto& r : o.drain())
            if (const auto* f = r.as<R::FetchPicture>(); f && f->url.find("/api/files/") != std::string::npos)
                out.push_back(f->url.substr(f->url.rfind('/') + 1));
        return out;
    };
    o.reply(net::Reply::Feed{page, false});
    EXPECT_EQ(fetched(), (std::vector<std::string>{"1", "3", "4", "5"}));
    o.reply(net::Reply::Feed{page, false});
    EXPECT_TRUE(fetched().empty());
}

// Whether messages come with their authors' photos or alone: of their
// attachments, the pictures by name (a name without "." tested whole) whose
// preview is not loaded yet are asked for.
TEST(AttachmentPictures, PicturesByNameThatAreNotLoaded) {
    for (const bool with_authors : {false, true}) {
        SCOPED_TRACE(with_authors ? "with the authors" : "alone");
        Offline o;
        o.me();
        o.drain();
        net::Msg m;
        m.files = {{6, "zprava.PDF", 0}, {7, "foto.JPG", 0},  {8, "scan.png", 0},
                   {9, "png", 0},        {10, "fotka", 0},    {11, "obrazek.jpeg.txt", 0}};
        o.edit([&](Sevo& s, auto&) {
            s.pictures.image_cache[net::file_preview_url(s.session.server, 7)] =
                std::make_shared<const gui::ImageData>();
            if (with_authors)
                s.request_author_photos({m});
            else
                s.request_attachment_pictures({m});
        });
        std::vector<std::string> asked;
        for (const auto& r : o.drain())
            if (const auto* f = r.as<R::FetchPicture>(); f && f->url.find("/api/files/") != std::string::npos)
                asked.push_back(f->url.substr(f->url.rfind('/') + 1));
        EXPECT_EQ(asked, (std::vector<std::string>{"8", "9"}));
    }
}

} // namespace
