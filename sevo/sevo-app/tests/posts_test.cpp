// A channel's posts against the loopback team server: the feed with its
// cards, the fold row that loads a whole thread, the reply editor typed into
// by keystrokes, and the small decisions of the cards. The feed is drawn
// alone in a window whose root carries the main window's action listeners.
#include "../src/ui/window/root.hpp"
#include "sevo_app/ui/posts/posts.hpp"
#include "sevo_app/ui/state/composer_steps.hpp"
#include "sevo_app/ui/state/sevo.hpp"

#include "richtext/editor.hpp"
#include "test_peer/deadline.hpp"
#include "test_peer/support.hpp"
#include "test_team/team_server.hpp"

#include "main_window_harness.hpp"

#include <kit/kit.hpp>
#include <kit/menu.hpp>
#include <gui/headless.hpp>

#include <gtest/gtest.h>

namespace posts_tests {

namespace net = sevo_app::net;
namespace when = sevo_app::when;
using namespace sevo_app::ui;
using namespace std::chrono_literals;

const char* kDomains = R"([{"id":1,"name":"Firma","internal":true,
  "people":[{"id":5,"name":"Petr Svoboda"},{"id":6,"name":"Pavla Malá"},{"id":8,"name":"Eva"}],
  "teams":[{"id":30,"name":"Vývoj","role":"owner"}],
  "spaces":[{"id":7,"name":"Obecné","kind":"channel","general":true,"team":30,"members":3},
            {"id":11,"name":"Jen čtení","kind":"channel","team":30,"may_reply":false}]}])";

constexpr std::int64_t kChannel = 7, kThread = 50;
// Thursday 17 December 2026, 10:00 UTC.
constexpr std::int64_t kNoon = 1797501600;

std::string message_json(std::int64_t id, std::int64_t author, const char* name,
                         const char* body, std::int64_t at) {
    return R"({"id":)" + std::to_string(id) + R"(,"author":{"id":)" + std::to_string(author) +
           R"(,"name":")" + name + R"("},"body":")" + body + R"(","at":)" + std::to_string(at) +
           R"(,"deleted":false})";
}

// A post with three replies, of which the feed carries the newest.
const std::string kFeed =
    R"({"space":7,"name":"Obecné","items":[{"thread":50,"replies":3,"unread":2,
  "repliers":[{"id":6,"name":"Pavla Malá"},{"id":8,"name":"Eva"},{"id":5,"name":"Petr Svoboda"}],
  "tail":[)" + message_json(103, 5, "Petr Svoboda", "Třetí", kNoon + 30) + R"(],
  "head":)" + message_json(100, 5, "Petr Svoboda", "Plán", kNoon) + "}]}";

const std::string kThreadJson =
    R"({"id":50,"title":"","state":"open","space":7,"space_name":"Obecné","domain":1,
  "domain_name":"Firma","people":[],"messages":[)" +
    message_json(100, 5, "Petr Svoboda", "Plán", kNoon) + "," +
    message_json(101, 6, "Pavla Malá", "První", kNoon + 10) + "," +
    message_json(102, 8, "Eva", "Druhá", kNoon + 20) + "," +
    message_json(103, 5, "Petr Svoboda", "Třetí", kNoon + 30) + "]}";

using Body = std::function<gui::AnyElement(Sevo&, gui::Window&, gui::Context<Sevo>&)>;

// The window the test draws in: the root has the main window's action
// listeners, the body is the posts feed unless the test draws another view.
struct FeedHost {
    gui::Entity<Sevo> main;
    Body body{};
    gui::AnyElement render(gui::Window& w, gui::Context<FeedHost>& cx) {
        gui::AnyElement inner = main.update(cx.app, [&](Sevo& s, gui::Context<Sevo>& scx) {
            return body ? body(s, w, scx) : posts::render_posts_feed(s, w, scx);
        });
        gui::Div root = gui::div().key_context("Sevo").size_full().flex_col();
        with_root_actions(root, main.downgrade());
        return std::move(root).child(std::move(inner));
    }
};

struct Fixture : main_window_harness::SignedIn {
    std::optional<gui::TestWindow> host;

    Fixture() : SignedIn(kDomains, "UTC") {
        server.http().on("GET", "/api/spaces/7/feed", [](const test_peer::Request&) {
            return test_peer::Response::json(200, kFeed);
        });
        server.http().on("GET", "/api/threads/50", [](const test_peer::Request&) {
            return test_peer::Response::json(200, kThreadJson);
        });
        host.emplace(t.open_window<FeedHost>(
            {900, 1400}, [main = entity()](gui::Window&, gui::Context<FeedHost>&) {
                return FeedHost{main};
            }));
        edit([](Sevo& s, auto&) {
            s.nav.pane = {PaneKind::Space, kChannel};
            s.load_conversation(kChannel);
        });
        EXPECT_TRUE(t.run_until(
            [&] { return s().nav.space_conversation && s().nav.space_conversation->feed; }, test_peer::time_left()));
        // The main window asks for the pane's feed too: every answer in
        // before the tests change the feed.
        (void)t.run_until([] { return false; }, 300ms);
        draw();
    }

    template <class F> void edit(F f) {
        entity().update(t.app(), [&](Sevo& s, gui::Context<Sevo>& cx) {
            f(s, cx);
            cx.notify();
        });
        draw();
    }
    void draw() {
        t.run_until_parked();
        host->draw();
    }
    bool found(std::string_view id) { return host->find(id).has_value(); }
    bool click(std::string_view id) {
        const bool hit = host->click(id);
        draw();
        return hit;
    }
    void keys(std::string_view k) {
        host->keystrokes(k);
        draw();
    }
    void type(std::string_view text) {
        host->type_text(text);
        draw();
    }
    std::string text(std::string_view id) { return host->text(id); }
    void show(Body b) {
        gui::Entity<FeedHost> h =
            *std::static_pointer_cast<gui::Entity<FeedHost>>(host->window().root_holder());
        h.update(t.app(), [&](FeedHost& v, gui::Context<FeedHost>& cx) {
            v.body = std::move(b);
            cx.notify();
        });
        draw();
    }
    // The feed replaced by these posts.
    void posts(std::vector<net::FeedItem> items, bool more = false) {
        edit([&](Sevo& s, auto&) {
            auto& feed = *s.nav.space_conversation->feed;
            feed.items = std::move(items);
            feed.more = more;
        });
    }
};

bool contains(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

net::Msg message(std::int64_t id, std::int64_t at, std::string body = "Text") {
    net::Msg m;
    m.id = id;
    m.author = {5, "Petr Svoboda"};
    m.at = at;
    m.body = std::move(body);
    return m;
}

net::FeedItem post_of(std::int64_t thread, std::int64_t at, std::int64_t replies = 0) {
    net::FeedItem p;
    p.thread = thread;
    p.head = message(thread * 10, at);
    p.head.thread = thread;
    p.replies = replies;
    for (std::int64_t r = 0; r < std::min<std::int64_t>(replies, 3); ++r)
        p.tail.push_back(message(thread * 10 + 1 + r, at + 60 * (r + 1)));
    return p;
}

// With Ctrl+Enter chosen as the send key, Enter breaks the reply's line
// and Ctrl+Enter sends it.
TEST(Posts, CtrlEnterSendsTheReplyWhenItIsTheSendKey) {
    Fixture f;
    f.entity().update(f.t.app(), [](sevo_app::ui::Sevo& s, auto& cx) {
        s.local.ctrl_enter = true;
        s.apply_enter_setting(cx.app);
    });
    ASSERT_TRUE(f.click("answer-50"));
    ASSERT_TRUE(f.found("reply-area"));
    f.type("první");
    f.keys("enter");
    f.type("druhý");
    EXPECT_TRUE(f.server.requests_to("/api/threads/50/messages").empty())
        << "Enter sent the reply";
    f.keys("ctrl-enter");
    const auto sent = f.wait_for("/api/threads/50/messages", "POST");
    ASSERT_EQ(sent.size(), 1u) << "Ctrl+Enter sends nothing";
    EXPECT_TRUE(contains(sent[0].body, "první")) << sent[0].body;
    EXPECT_TRUE(contains(sent[0].body, "druhý")) << sent[0].body;
}

TEST(Posts, UnfoldTheThreadAndReplyWithMarkup) {
    Fixture f;
    // Folded: the fold row counts the replies and the newest one shows.
    ASSERT_TRUE(f.found("post-50"));
    EXPECT_TRUE(contains(f.text("fold-50"), "3 odpovědi")) << f.text("fold-50");
    EXPECT_TRUE(contains(f.text("fold-50"), "Zobrazit"));
    EXPECT_TRUE(f.found("reply-103"));
    EXPECT_FALSE(f.found("reply-101"));

    // Unfolding asks for the thread and shows all of its replies, never the head.
    ASSERT_TRUE(f.click("fold-50"));
    EXPECT_TRUE(f.s().loaded.thread_cache.contains(kThread));
    EXPECT_TRUE(contains(f.text("fold-50"), "Skrýt"));
    ASSERT_EQ(f.wait_for("/api/threads/50", "GET").size(), 1u);
    ASSERT_TRUE(f.t.run_until([&] { return !f.s().loaded.thread_cache.at(kThread).empty(); }, test_peer::time_left()));
    f.draw();
    for (const char* id : {"reply-101", "reply-102", "reply-103"})
        EXPECT_TRUE(f.found(id)) << id;
    EXPECT_FALSE(f.found("reply-100"));
    EXPECT_EQ(f.s().nav.space_conversation->feed->items.front().unread, 0);

    // "Odpovědět" opens the editor of this thread with the keyboard in it.
    ASSERT_TRUE(f.click("answer-50"));
    EXPECT_EQ(f.s().nav.place, kThread);
    ASSERT_TRUE(f.found("reply-area"));
    EXPECT_FALSE(f.found("answer-50"));
    // While the editor is empty the send button does nothing.
    ASSERT_TRUE(f.click("reply-send"));
    EXPECT_EQ(f.s().nav.place, kThread);

    // The server holds the message, so that it stays on its way.
    f.server.http().on("POST", "/api/threads/50/messages",
                       [](const test_peer::Request&) { return test_peer::Response::never(); });
    f.type("Ahoj ");
    f.keys("ctrl-b");
    f.type("světe");
    f.keys("ctrl-b");
    // The code block is a paragraph of its own, on a new line.
    f.keys("shift-enter");
    f.keys("ctrl-shift-e");
    f.type("int x = 1;");
    ASSERT_TRUE(f.click("reply-send"));
    const auto sent = f.wait_for("/api/threads/50/messages", "POST");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(contains(sent[0].body, "*světe*")) << sent[0].body;
    EXPECT_TRUE(contains(sent[0].body, "```\\nint x = 1;\\n```")) << sent[0].body;
    // One entry on its way, drawn under the post's replies; the editor closed.
    ASSERT_EQ(f.s().composing.unsent.size(), 1u);
    EXPECT_EQ(f.s().composing.unsent[0].thread, kThread);
    const std::string unsent =
        "unsent-reply-" + std::to_string(f.s().composing.unsent[0].local);
    EXPECT_TRUE(contains(f.text(unsent), "Odesílá se…")) << f.text(unsent);
    EXPECT_TRUE(f.host->bounds(unsent).origin.y > f.host->bounds("reply-103").origin.y);
    EXPECT_FALSE(f.s().nav.place);
    EXPECT_TRUE(f.found("answer-50"));
    // The emptying was the program's, not typing.
    EXPECT_TRUE(f.s().composing.expected_texts.empty());
    EXPECT_FALSE(f.s().composing.chat_dirty);
    // The server's copy of the draft is cleared with the send.
    const auto drafts = f.wait_for("/api/threads/50/draft", "POST");
    ASSERT_EQ(drafts.size(), 1u);

    // Folding again shows the tail.
    ASSERT_TRUE(f.click("fold-50"));
    EXPECT_FALSE(f.s().loaded.thread_cache.contains(kThread));
    EXPECT_FALSE(f.found("reply-101"));
}

TEST(Posts, CardSectionsFollowThePost) {
    for (auto [n, text] : std::vector<std::pair<std::int64_t, const char*>>{
             {3, "3 odpovědi"}, {4, "4 odpovědi"}, {5, "5 odpovědí"}, {12, "12 odpovědí"}})
        EXPECT_EQ(posts::replies_text(n), text);

    Fixture f;
    struct Case {
        const char* name;
        std::function<void(net::FeedItem&, Sevo&)> change;
        std::vector<const char*> shown, hidden;
    } cases[] = {
        {"no replies", {}, {"post-50", "answer-50", "sv-500"}, {"replies-50", "fold-50"}},
        {"two replies",
         [](net::FeedItem& p, Sevo&) { p = post_of(50, kNoon, 2); },
         {"replies-50", "reply-501", "reply-502"},
         {"fold-50"}},
        {"a reply on its way",
         [](net::FeedItem&, Sevo& s) {
             Unsent u;
             u.local = 77;
             u.thread = 50;
             u.text = "Hned";
             s.composing.unsent.push_back(u);
         },
         {"replies-50", "unsent-reply-77"},
         {"fold-50"}},
        {"deleted", [](net::FeedItem& p, Sevo&) { p.head.deleted = true; }, {"post-msg-500"},
         {"sv-500"}},
        {"titled", [](net::FeedItem& p, Sevo&) {
             p.titled = true;
             p.title = "Porada";
         }, {"post-title-500"}, {"post-band-50"}},
        {"announced with a title", [](net::FeedItem& p, Sevo&) {
             p.titled = true;
             p.title = "Porada";
             p.head.announced = true;
         }, {"post-band-50"}, {"post-title-500"}},
        {"read-only space", [](net::FeedItem&, Sevo& s) { s.nav.pane.id = 11; }, {"post-50"},
         {"answer-50"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        f.edit([&](Sevo& s, auto&) {
            s.nav.pane = {PaneKind::Space, kChannel};
            s.composing.unsent.clear();
            auto& feed = *s.nav.space_conversation->feed;
            feed.items = {post_of(50, kNoon)};
            if (c.change)
                c.change(feed.items.front(), s);
        });
        // The actions bar shows while the pointer is over the post.
        const gui::Bounds head = f.host->bounds("post-msg-500");
        f.host->mouse_move({head.origin.x + 4, head.origin.y + 4});
        f.draw();
        for (const char* id : c.shown)
            EXPECT_TRUE(f.found(id)) << id;
        for (const char* id : c.hidden)
            EXPECT_FALSE(f.found(id)) << id;
    }

    // The labels of the byline: "důležité" only for an announcement without a title.
    auto byline = [&](bool titled, bool announced) {
        f.edit([&](Sevo& s, auto&) {
            s.nav.pane = {PaneKind::Space, kChannel};
            auto& feed = *s.nav.space_conversation->feed;
            feed.items = {post_of(50, kNoon)};
            feed.items[0].titled = titled;
            feed.items[0].title = "Porada";
            feed.items[0].head.announced = announced;
        });
        return f.text("post-msg-500");
    };
    EXPECT_TRUE(contains(byline(false, true), "důležité"));
    EXPECT_FALSE(contains(byline(true, true), "důležité"));
    EXPECT_FALSE(contains(byline(false, false), "důležité"));

    // The author's name opens the person card.
    ASSERT_TRUE(f.click("said-by-500"));
    ASSERT_TRUE(f.s().nav.overlay);
    EXPECT_EQ(f.s().nav.overlay->kind, OverlayKind::Person);
    EXPECT_EQ(std::get<PersonSubject>(f.s().nav.overlay->of).person, 5);

    // Who types in the thread shows under its card, and only there.
    EXPECT_FALSE(posts::typing_line(f.s(), 50));
    f.edit([](Sevo& s, auto&) { s.loaded.typing.push_back({50, 5, "Petr", gui::Instant{}}); });
    EXPECT_EQ(f.text("typing-50"), "Petr píše…");
    EXPECT_FALSE(posts::typing_line(f.s(), 51));
    // Someone else starts typing there: the one line names the latest typer.
    f.edit([](Sevo& s, auto& cx) {
        s.apply_live(net::Live{net::live::Typing{50, {6, "Eva"}}}, cx);
    });
    EXPECT_EQ(f.s().loaded.typing.size(), 1u);
    EXPECT_EQ(f.text("typing-50"), "Eva píše…");
}

TEST(Posts, RepliesOfAnUnfoldedThreadLeaveTheHeadOut) {
    Fixture f;
    f.edit([](Sevo& s, auto&) {
        auto& feed = *s.nav.space_conversation->feed;
        feed.items = {post_of(50, kNoon, 3)};
        // Unfolded but still loading: the tail stands in.
        s.loaded.thread_cache[50] = {};
    });
    auto ids = [&] {
        std::vector<std::int64_t> out;
        for (const net::Msg* m : posts::shown_replies(f.s(), f.s().nav.space_conversation->feed->items[0]))
            out.push_back(m->id);
        return out;
    };
    EXPECT_EQ(ids(), (std::vector<std::int64_t>{501, 502, 503}));
    EXPECT_TRUE(contains(f.text("fold-50"), "Skrýt"));
    f.edit([](Sevo& s, auto&) {
        s.loaded.thread_cache[50] = {message(500, kNoon), message(504, kNoon + 1)};
    });
    EXPECT_EQ(ids(), (std::vector<std::int64_t>{504}));
    // Clicking the fold row twice asks for the thread once and folds it again.
    f.edit([](Sevo& s, auto&) { s.loaded.thread_cache.clear(); });
    ASSERT_TRUE(f.click("fold-50"));
    ASSERT_TRUE(f.click("fold-50"));
    EXPECT_FALSE(f.s().loaded.thread_cache.contains(50));
    (void)f.t.run_until([] { return false; }, 300ms);
    EXPECT_EQ(f.server.requests_to("/api/threads/50").size(), 1u);
}

TEST(Posts, ReplyDraftsStayWithTheirThreads) {
    Fixture f;
    f.posts({post_of(50, kNoon), post_of(51, kNoon + 100)});
    ASSERT_TRUE(f.click("answer-50"));
    f.type("rozepsáno");
    // Opening another thread's editor keeps the text as the first one's draft.
    ASSERT_TRUE(f.click("answer-51"));
    EXPECT_EQ(f.s().nav.place, 51);
    EXPECT_TRUE(contains(f.text("answer-50"), "Koncept"));
    EXPECT_TRUE(f.s().composer_empty(ComposerSlot::SpaceChat, f.t.app()));
    // The reply's small buttons are 26 square.
    for (const char* id : {"reply-mention", "reply-cancel"}) {
        EXPECT_FLOAT_EQ(f.host->bounds(id).size.width, 26) << id;
        EXPECT_FLOAT_EQ(f.host->bounds(id).size.height, 26) << id;
    }
    // Blank text keeps no draft.
    f.type("   ");
    ASSERT_TRUE(f.click("reply-cancel"));
    EXPECT_FALSE(f.s().nav.place);
    EXPECT_FALSE(contains(f.text("answer-51"), "Koncept"));
    EXPECT_FALSE(f.s().composing.drafts.contains(51));
    // The draft comes back when its editor opens again.
    ASSERT_TRUE(f.click("answer-50"));
    EXPECT_EQ(f.s().composer_markup(ComposerSlot::SpaceChat, f.t.app()), "rozepsáno");

    // An edit of a sent message goes out as an edit and leaves the draft alone.
    f.edit([](Sevo& s, gui::Context<Sevo>& cx) {
        s.composing.drafts[50] = "koncept";
        s.nav.editing_slot = ComposerSlot::SpaceChat;
        s.nav.editing_message = 501;
        steps::set_content(s.composing.space_chat_composer, "opraveno", {}, cx.app);
    });
    ASSERT_TRUE(f.click("reply-send"));
    const auto edits = f.wait_for("/api/messages/501/edit", "POST");
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_TRUE(contains(edits[0].body, "opraveno"));
    EXPECT_EQ(f.s().composing.drafts.at(50), "koncept");
    EXPECT_TRUE(f.s().composing.unsent.empty());
    EXPECT_TRUE(f.server.requests_to("/api/threads/50/messages").empty());
}

TEST(PostsFeed, OlderPostsEmptyTextAndDayDividers) {
    Fixture f;
    when::set_clock([] { return kNoon; });
    // Older posts are asked for before the first post's thread.
    f.posts({post_of(50, kNoon)}, true);
    ASSERT_TRUE(f.click("older"));
    auto paged = [&] {
        std::size_t n = 0;
        for (const auto& r : f.server.requests_to("/api/spaces/7/feed"))
            n += r.query == "before=50";
        return n;
    };
    ASSERT_TRUE(f.t.run_until([&] { return paged() == 1; }, test_peer::time_left()));
    // The older page goes in front of what is held.
    ASSERT_TRUE(f.t.run_until(
        [&] { return f.s().nav.space_conversation->feed->items.size() == 2; }, test_peer::time_left()));
    // No posts: the empty text, with the button while older ones exist.
    f.posts({}, true);
    EXPECT_TRUE(contains(f.text("posts"), "Zatím žádné příspěvky"));
    EXPECT_TRUE(f.found("older"));
    f.posts({}, false);
    EXPECT_FALSE(f.found("older"));

    // 23:59 and 00:01 of the next day part with a divider; a day's posts do not.
    const std::int64_t yesterday_late = kNoon - 10 * 3600 - 60; // 23:59 on the 16th
    f.posts({post_of(50, yesterday_late - 3600), post_of(51, yesterday_late),
             post_of(52, yesterday_late + 120)});
    const std::string text = f.text("posts");
    EXPECT_EQ(text.find("včera"), text.rfind("včera")) << text; // only in the first byline
    EXPECT_TRUE(contains(text, "dnes")) << text;
    EXPECT_TRUE(contains(f.text("post-msg-500"), "včera 22:59")) << f.text("post-msg-500");
    EXPECT_TRUE(contains(f.text("post-msg-510"), "23:59"));
    EXPECT_FALSE(contains(f.text("post-msg-510"), "včera"));
    when::set_clock(nullptr);
}

TEST(PostsFeed, APageWithANewNewestPostBringsItIntoView) {
    Fixture f;
    std::vector<net::FeedItem> items;
    for (std::int64_t i = 0; i < 20; ++i)
        items.push_back(post_of(50 + i, kNoon + i * 60));
    const std::int64_t space = f.s().nav.space_conversation->space;
    auto page = [&](std::vector<net::FeedItem> of, bool older = false) {
        f.edit([&](Sevo& s, auto&) {
            net::Feed feed;
            feed.space = space;
            feed.items = std::move(of);
            s.apply_feed_page(std::move(feed), older);
        });
        f.draw();
    };
    // A first page into an empty feed shows its newest post.
    f.edit([](Sevo& s, auto&) { s.nav.space_conversation->feed->items.clear(); });
    page(items);
    const gui::ScrollHandle& scroll = f.s().posts.feed_scroll;
    ASSERT_GT(scroll.max_offset().y, 0);
    EXPECT_FLOAT_EQ(scroll.offset().y, -scroll.max_offset().y);
    // Scrolled up, a page that brings nothing newer leaves the reader there,
    // and so does an older page.
    const gui::Bounds list = f.host->bounds("posts");
    f.host->scroll({list.origin.x + 50, list.origin.y + 50}, {0, 40});
    f.draw();
    const float kept = scroll.offset().y;
    ASSERT_GT(kept, -scroll.max_offset().y + 5);
    page(items);
    EXPECT_FLOAT_EQ(scroll.offset().y, kept);
    page({post_of(40, kNoon - 3600)}, true);
    EXPECT_FALSE(f.s().posts.stick_to_newest);
    // A new newest post is brought into view, wherever the reader was.
    f.host->scroll({list.origin.x + 50, list.origin.y + 50}, {0, 40});
    f.draw();
    ASSERT_GT(scroll.offset().y, -scroll.max_offset().y + 5);
    items.push_back(post_of(90, kNoon + 3600));
    page(items);
    EXPECT_FLOAT_EQ(scroll.offset().y, -scroll.max_offset().y);
}

// A reader at the end of the feed, or within 4 px of it, stays at the end
// while the last post grows; one further up stays where they were.
TEST(PostsFeed, AReaderAtTheEndKeepsItInViewAsTheLastPostGrows) {
    Fixture f;
    std::vector<net::FeedItem> items;
    for (std::int64_t i = 0; i < 20; ++i)
        items.push_back(post_of(50 + i, kNoon + i * 60));
    const gui::ScrollHandle& scroll = f.s().posts.feed_scroll;
    struct Case {
        const char* name;
        float above;
        bool follows;
    };
    for (const Case& c : {Case{"at the end", 0, true}, Case{"3 px above", 3, true},
                          Case{"6 px above", 6, false}}) {
        SCOPED_TRACE(c.name);
        f.posts(items);
        f.draw();
        const float max_before = scroll.max_offset().y;
        ASSERT_GT(max_before, 10);
        scroll.set_offset({0, -max_before + c.above});
        const float before = scroll.offset().y;
        f.edit([](Sevo& s, auto&) {
            net::FeedItem& last = s.nav.space_conversation->feed->items.back();
            last = post_of(last.thread, last.head.at, 2);
        });
        f.draw();
        ASSERT_GT(scroll.max_offset().y, max_before) << "the last post grew";
        if (c.follows)
            EXPECT_FLOAT_EQ(scroll.offset().y, -scroll.max_offset().y);
        else
            EXPECT_FLOAT_EQ(scroll.offset().y, before);
    }
}

TEST(PostsFeed, StartPostBarAndNoteTab) {
    Fixture f;
    f.show([](Sevo& s, gui::Window& w, gui::Context<Sevo>& cx) {
        return gui::AnyElement(gui::div()
                                   .flex_col()
                                   .size_full()
                                   .child(posts::render_note_tab(s, w, cx))
                                   .child(posts::render_start_post_bar(s, w, cx)));
    });
    EXPECT_TRUE(f.found("note-editor"));
    EXPECT_TRUE(f.found("fmt-0"));
    // Starting a post ends an edit in the new-post composer only: one in
    // the chat pane's composer stays.
    auto edit_then_start = [&](ComposerSlot slot, std::int64_t message, const char* text) {
        f.edit([&](Sevo& s, gui::Context<Sevo>& cx) {
            s.nav.new_post_open = false;
            s.nav.editing_slot = slot;
            s.nav.editing_message = message;
            s.set_composer_text(slot, text, cx.app);
        });
        ASSERT_TRUE(f.click("start-post"));
        EXPECT_TRUE(f.s().nav.new_post_open);
    };
    edit_then_start(ComposerSlot::Conversation, 55, "jiná zpráva");
    EXPECT_EQ(f.s().nav.editing_slot, ComposerSlot::Conversation);
    EXPECT_EQ(f.s().composer_markup(ComposerSlot::Conversation, f.t.app()), "jiná zpráva");
    edit_then_start(ComposerSlot::Thread, 77, "upravovaný text");
    EXPECT_EQ(f.s().nav.editing_slot, ComposerSlot::None);
    // The slot says nothing is edited; the id is left as it was.
    EXPECT_EQ(f.s().nav.editing_message, 77);
    EXPECT_TRUE(f.s().composer_empty(ComposerSlot::Thread, f.t.app()));
    EXPECT_TRUE(f.host->window().is_focused(f.s().composer_focus(ComposerSlot::Thread, f.t.app())));
}

TEST(PriorityMenu, ChoosingMovesTheKeyboardToTheComposer) {
    Fixture f;
    kit::PopupMenu menu;
    chat::priority_menu(Priority::Important, f.entity().downgrade(), menu);
    ASSERT_EQ(menu.items.size(), 3u);
    EXPECT_EQ(menu.items[0].label, "Standardní");
    EXPECT_EQ(menu.items[1].label, "Důležité");
    EXPECT_EQ(menu.items[2].label, "Urgentní");
    for (std::size_t pick : {1u, 2u}) {
        f.host->window().focus(f.s().nav.focus);
        // Picked while the main state is busy with the click: the choice
        // waits until that is over instead of getting lost.
        (void)f.entity().update(f.t.app(), [&](Sevo&, gui::Context<Sevo>& cx) {
            menu.items[pick].handler(f.host->window(), cx.app);
        });
        f.t.run_until_parked();
        f.draw();
        EXPECT_EQ(f.s().composing.priority, Priority(pick));
        EXPECT_TRUE(
            f.host->window().is_focused(f.s().composer_focus(ComposerSlot::Thread, f.t.app())));
    }
}

} // namespace posts_tests
