// A channel's posts against the loopback team server: the feed with its
// cards, the fold row that loads a whole thread, the reply editor typed into
// by keystrokes, and the small decisions of the cards. The feed is drawn
// alone in a window whose root carries the main window's action listeners.
#include "../src/ui/window/root.hpp"
#include "sevo_app/ui/posts/posts.hpp"
#include "sevo_app/ui/state/composer_steps.hpp"
#include "sevo_app/ui/state/sevo.hpp"

#include "richtext/editor.hpp"
#include "test_peer/support.hpp"
#include "test_team/team_server.hpp"

#include "main_window_harness.hpp"

#include <kit/kit.hpp>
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

// The window the test draws in: the root has the main window's action
// listeners, the body is the posts feed.
struct FeedHost {
    gui::Entity<Sevo> main;
    gui::AnyElement render(gui::Window& w, gui::Context<FeedHost>& cx) {
        gui::AnyElement inner = main.update(cx.app, [&](Sevo& s, gui::Context<Sevo>& scx) {
            return posts::render_posts_feed(s, w, scx);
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
            [&] { return s().nav.space_conversation && s().nav.space_conversation->feed; }, 5s));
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
    std::vector<test_peer::Request> wait_for(const std::string& path, const std::string& method) {
        std::vector<test_peer::Request> out;
        (void)t.run_until(
            [&] {
                out.clear();
                for (auto& r : server.requests_to(path))
                    if (r.method == method)
                        out.push_back(r);
                return !out.empty();
            },
            5s);
        return out;
    }
    net::FeedItem& post(Sevo& s) { return s.nav.space_conversation->feed->items.front(); }
};

bool contains(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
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
    ASSERT_TRUE(f.t.run_until([&] { return !f.s().loaded.thread_cache.at(kThread).empty(); }, 5s));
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
    // The server's copy of the draft is cleared with the send.
    const auto drafts = f.wait_for("/api/threads/50/draft", "POST");
    ASSERT_EQ(drafts.size(), 1u);

    // Folding again shows the tail.
    ASSERT_TRUE(f.click("fold-50"));
    EXPECT_FALSE(f.s().loaded.thread_cache.contains(kThread));
    EXPECT_FALSE(f.found("reply-101"));
}

} // namespace posts_tests
