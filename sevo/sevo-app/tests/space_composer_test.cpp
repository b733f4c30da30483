// The space composer, the completion popup, the format bar and the composer
// events, with a real main entity against the loopback team server: the
// composer is drawn alone in a window whose root carries the main window's
// action listeners, and typed into by keystrokes.
#include "../src/ui/window/root.hpp"
#include "sevo_app/actions.hpp"
#include "sevo_app/keymap.hpp"
#include "sevo_app/ui/chat/actions.hpp"
#include "sevo_app/ui/chat/composer.hpp"
#include "sevo_app/ui/chat/message.hpp"
#include "sevo_app/ui/home/side_body.hpp"
#include "sevo_app/ui/state/composer_steps.hpp"
#include "sevo_app/ui/window/front.hpp"
#include "sevo_app/ui/window/main_window.hpp"
#include "sevo_app/ui/state/sevo.hpp"
#include "sevo_app/ui/views/icon.hpp"

#include "richtext/editor.hpp"
#include "richtext/keys.hpp"
#include "richtext/layout.hpp"
#include "scribola_engine/session.hpp"
#include "core_clients/percent.hpp"
#include "richtext_model/state.hpp"
#include "test_peer/deadline.hpp"
#include "test_peer/support.hpp"
#include "test_peer/warnings.hpp"
#include "test_team/team_server.hpp"

#include "main_window_harness.hpp"

#include <kit/kit.hpp>
#include <gui/headless.hpp>
#include <gui/view_element.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace space_composer_tests {

namespace net = sevo_app::net;
namespace when = sevo_app::when;
using namespace sevo_app::ui;
using namespace sevo_app::ui::chat;
using namespace std::chrono_literals;

const char* kDomains = R"([{"id":1,"name":"Firma","internal":true,
  "people":[{"id":5,"name":"Petr Svoboda"},{"id":6,"name":"Pavla Malá"},{"id":8,"name":"Eva"}],
  "teams":[{"id":30,"name":"Vývoj","role":"owner"}],"emoji":[{"name":"kapr","file":90}],
  "spaces":[{"id":7,"name":"Obecné","kind":"channel","general":true,"team":30,
             "posting":"warn","members":3},
            {"id":9,"name":"Petr","kind":"direct"}]}])";

constexpr std::int64_t kChannel = 7, kDirect = 9, kChatThread = 90;

// The window the test draws in: the root has the main window's action
// listeners, the body is what the test asks for (the composer by default).
struct Host {
    gui::Entity<Sevo> main;
    std::int64_t space = kDirect;
    std::function<gui::AnyElement(Sevo&, gui::Window&, gui::Context<Sevo>&)> body{};
    gui::AnyElement render(gui::Window& w, gui::Context<Host>& cx) {
        const auto focused = w.focused_handle();
        gui::AnyElement inner = main.update(cx.app, [&](Sevo& s, gui::Context<Sevo>& scx) {
            return body ? body(s, w, scx) : render_composer(s, space, focused, w, scx);
        });
        gui::Div root = gui::div().key_context("Sevo").size_full().flex_col().justify_end().p(10);
        with_root_actions(root, main.downgrade());
        return std::move(root).child(std::move(inner));
    }
};

using main_window_harness::file_bytes;

bool has(const test_peer::Request& r, std::string_view part) {
    return r.body.find(part) != std::string::npos;
}

// A header of an upload, as the client encodes it.
std::string header(const test_peer::Request& r, std::string_view name) {
    return r.header(name).value_or("");
}

struct Fixture : main_window_harness::SignedIn {
    std::optional<gui::TestWindow> host;

    Fixture() : SignedIn(kDomains, "UTC") {
        host.emplace(t.open_window<Host>(
            {700, 500}, [main = entity()](gui::Window&, gui::Context<Host>&) { return Host{main}; }));
    }
    ~Fixture() { when::set_clock(nullptr); }

    template <class F> void edit(F f) {
        entity().update(t.app(), [&](Sevo& s, gui::Context<Sevo>& cx) {
            f(s, cx);
            cx.notify();
        });
        t.run_until_parked();
        host->draw();
    }
    // The space shown in the main pane and in the host, the composer focused.
    void show(std::int64_t space) {
        edit([&](Sevo& s, auto&) { s.nav.pane = {PaneKind::Space, space}; });
        main->draw();
        t.run_until_parked();
        edit([&](Sevo& s, auto&) { s.composing.chat_threads[kDirect] = kChatThread; });
        gui::Entity<Host> h =
            *std::static_pointer_cast<gui::Entity<Host>>(host->window().root_holder());
        h.update(t.app(), [&](Host& v, gui::Context<Host>& cx) {
            v.space = space;
            cx.notify();
        });
        host->window().focus(s().composer_focus(ComposerSlot::Thread, t.app()));
        t.run_until_parked();
        host->draw();
    }
    void body(std::function<gui::AnyElement(Sevo&, gui::Window&, gui::Context<Sevo>&)> f) {
        gui::Entity<Host> h =
            *std::static_pointer_cast<gui::Entity<Host>>(host->window().root_holder());
        h.update(t.app(), [&](Host& v, gui::Context<Host>& cx) {
            v.body = std::move(f);
            cx.notify();
        });
        t.run_until_parked();
        host->draw();
    }
    // The server answers a new thread of `space` with the id `thread`, for
    // the uploads that follow it.
    void threads_become(std::int64_t thread, std::int64_t space) {
        server.http().on("POST", "/api/spaces/" + std::to_string(space) + "/threads",
                         [thread](const test_peer::Request&) {
                             return test_peer::Response::json(
                                 200, "{\"id\":" + std::to_string(thread) + "}");
                         });
    }
    bool found(std::string_view id) { return host->find(id).has_value(); }
    // The main window draws the same composer, and the completion list
    // stands where the editor's last paint put it: after a frame of the
    // main window (a late answer redraws both, in either order) the host's
    // next frame places it from the main window's bounds. Two frames of the
    // host put it back in the host's own place; nothing runs between them
    // or after them, so that an answer that comes meanwhile cannot draw the
    // main window last.
    void settle() {
        t.run_until_parked();
        host->window().draw();
        host->window().draw();
    }
    // A press in one step (move, down, up), so that no answer redraws the
    // windows between the frame it aims at and the press.
    bool click(std::string_view id) {
        settle();
        const auto target = host->find(id);
        if (!target)
            return false;
        const gui::Point at = target->bounds.center();
        gui::Window& w = host->window();
        w.dispatch_mouse_move({at, std::nullopt, {}});
        w.dispatch_mouse_down({gui::MouseButton::Left, at, {}, 1});
        w.dispatch_mouse_up({gui::MouseButton::Left, at, {}, 1});
        settle();
        return true;
    }
    void keys(std::string_view k) {
        host->keystrokes(k);
        settle();
    }
    void type(std::string_view text) {
        host->type_text(text);
        settle();
    }
    std::string text(ComposerSlot slot = ComposerSlot::Thread) {
        return s().composer(slot).read(t.app()).model.flat_text();
    }
    void set_text(ComposerSlot slot, std::string markup) {
        steps::set_content(s().composer(slot), markup, {}, t.app());
        t.run_until_parked();
        host->draw();
    }
    // Lets the workers hand on what was queued, then counts again.
    std::size_t settled_count(const std::string& path, const std::string& method) {
        (void)t.run_until([] { return false; }, 300ms);
        return wait_for(path, method, 0).size();
    }
};

TEST(SpaceComposer, ControlsFollowTheSpaceKind) {
    Fixture f;
    struct Case {
        std::int64_t space;
        std::vector<const char*> shown, hidden;
    } cases[] = {
        {kChannel,
         {"post-kind", "post-close", "compose-subject", "compose-format", "compose-mention",
          "compose-emoji", "compose-attach", "channel-send"},
         {"compose-priority", "compose-later", "compose-warn", "quote-cancel", "shortlist",
          "fmt-0"}},
        {kDirect,
         {"compose-priority", "compose-format", "compose-mention", "compose-emoji",
          "compose-attach", "channel-send"},
         {"post-kind", "post-close", "compose-subject", "compose-later", "compose-warn"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.space);
        f.show(c.space);
        for (const char* id : c.shown)
            EXPECT_TRUE(f.found(id)) << id;
        for (const char* id : c.hidden)
            EXPECT_FALSE(f.found(id)) << id;
        EXPECT_TRUE(f.found("compose-poll"));
    }

    // A channel post: text enables sending and, with the "warn" rule, the
    // count of people it reaches.
    f.show(kChannel);
    f.type("Plán");
    EXPECT_TRUE(f.found("compose-later"));
    EXPECT_EQ(f.host->text("compose-warn"), "Upozorní 3 lidi");
    // An announcement needs a title that is not blank.
    ASSERT_TRUE(f.click("post-kind-tab-1"));
    EXPECT_TRUE(f.s().nav.post_with_subject);
    // The title field has the keyboard.
    f.type("  ");
    EXPECT_EQ(f.s().field_text(FieldId::Subject, f.t.app()), "  ");
    EXPECT_FALSE(f.found("compose-later"));
    (void)f.click("channel-send");
    EXPECT_FALSE(f.s().composer_empty(ComposerSlot::Thread, f.t.app()));
    // Enter in the editor keeps the button's rule: a title of a no-break
    // space alone is blank too.
    f.edit([](Sevo& s, gui::Context<Sevo>& cx) { s.set_field(FieldId::Subject, "\u00a0", cx.app); });
    EXPECT_FALSE(f.found("compose-later")) << "the button takes the title for blank";
    f.host->window().focus(f.s().composer_focus(ComposerSlot::Thread, f.t.app()));
    f.keys("enter");
    EXPECT_EQ(f.settled_count("/api/spaces/7/threads", "POST"), 0u) << "Enter posted a blank title";
    EXPECT_FALSE(f.s().composer_empty(ComposerSlot::Thread, f.t.app()));
    f.edit([](Sevo& s, gui::Context<Sevo>& cx) {
        s.set_field(FieldId::Subject, " Porada ", cx.app);
        s.nav.new_post_open = true;
    });
    f.threads_become(600, kChannel);
    ASSERT_TRUE(f.click("channel-send"));
    auto posts = f.wait_for("/api/spaces/7/threads", "POST");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_TRUE(has(posts[0], R"("title":"Porada")")) << posts[0].body;
    EXPECT_TRUE(has(posts[0], R"("announcement":true)")) << posts[0].body;
    EXPECT_TRUE(has(posts[0], "Plán")) << posts[0].body;
    EXPECT_FALSE(f.s().nav.new_post_open);
    EXPECT_FALSE(f.s().nav.post_with_subject);
    EXPECT_TRUE(f.s().composer_empty(ComposerSlot::Thread, f.t.app()));

    // In a channel the user may not start posts in, no road sends a new
    // post (the page shows no composer there), and the text stays.
    f.edit([](Sevo& s, auto&) { s.loaded.me->domains[0].spaces[0].may_start = false; });
    f.set_text(ComposerSlot::Thread, "Zákaz");
    f.keys("enter");
    f.edit([](Sevo& s, gui::Context<Sevo>& cx) {
        s.post_new_thread(kChannel, cx);
        s.post_later(kChannel, 1797490800, "x", cx);
        s.post_files(kChannel, {"/tmp/nic.txt"}, cx);
    });
    EXPECT_EQ(f.settled_count("/api/spaces/7/threads", "POST"), 1u);
    EXPECT_EQ(f.text(), "Zákaz");
    f.edit([](Sevo& s, gui::Context<Sevo>& cx) {
        s.loaded.me->domains[0].spaces[0].may_start = true;
        s.set_composer_text(ComposerSlot::Thread, {}, cx.app);
    });

    // "post-close" hides the channel's composer.
    f.edit([](Sevo& s, auto&) { s.nav.new_post_open = true; });
    ASSERT_TRUE(f.click("post-close"));
    EXPECT_FALSE(f.s().nav.new_post_open);
}

// The side panel's "new thread" button enters as its panel shows: faded
// out and lower at first, then in its place.
TEST(SpaceComposer, TheNewThreadButtonRisesIntoPlace) {
    Fixture f;
    f.show(kChannel);
    f.body([](Sevo& s, gui::Window& w, gui::Context<Sevo>& cx) { return home::render_side_body(s, w, cx); });
    ASSERT_TRUE(f.host->find("new-thread"));
    ASSERT_TRUE(f.host->find("new-thread-box"));
    EXPECT_LT(f.host->find("new-thread-box")->style.opacity, 0.5f);
    const float first = f.host->bounds("new-thread").origin.y;
    f.t.advance_clock(std::chrono::milliseconds(300));
    f.host->draw();
    EXPECT_NEAR(f.host->find("new-thread-box")->style.opacity, 1, 1e-4);
    EXPECT_LT(f.host->bounds("new-thread").origin.y, first) << "it rises into place";
}

// A channel post that the server does not take (down for a while) comes
// back into the composer with its title, as the chat keeps an unsent
// message; one the server takes leaves the composer closed and empty.
TEST(SpaceComposer, AFailedPostComesBackIntoTheComposer) {
    Fixture f;
    f.server.http().on("POST", "/api/spaces/7/threads", [](const test_peer::Request&) {
        return test_peer::Response::text(503, "Service Unavailable");
    });
    f.show(kChannel);
    f.edit([](Sevo& s, auto&) { s.nav.new_post_open = true; });
    ASSERT_TRUE(f.click("post-kind-tab-1"));
    f.type("Vydání");
    f.host->window().focus(f.s().composer_focus(ComposerSlot::Thread, f.t.app()));
    f.t.run_until_parked();
    f.type("Plán vydání na pátek");
    ASSERT_TRUE(f.click("channel-send"));
    ASSERT_EQ(f.wait_for("/api/spaces/7/threads", "POST").size(), 1u);
    ASSERT_TRUE(f.t.run_until([&] { return f.s().view_state.posts_sent.empty(); }, test_peer::time_left()))
        << "no answer to the post";
    f.host->draw();
    ASSERT_TRUE(f.s().loaded.error_text);
    EXPECT_NE(f.s().loaded.error_text->find("server má potíže"), std::string::npos);
    EXPECT_TRUE(f.s().nav.new_post_open) << "the composer stays closed";
    EXPECT_TRUE(f.s().nav.post_with_subject);
    EXPECT_EQ(f.s().field_text(FieldId::Subject, f.t.app()), "Vydání");
    EXPECT_EQ(f.s().composer_markup(ComposerSlot::Thread, f.t.app()), "Plán vydání na pátek")
        << "what was typed is lost";
    EXPECT_TRUE(f.found("channel-send"));

    // The server is back: the same post goes, and nothing comes back.
    f.threads_become(600, kChannel);
    ASSERT_TRUE(f.click("channel-send"));
    ASSERT_EQ(f.wait_for("/api/spaces/7/threads", "POST", 2).size(), 2u);
    ASSERT_TRUE(f.t.run_until([&] { return f.s().view_state.posts_sent.empty(); }, test_peer::time_left()));
    EXPECT_FALSE(f.s().nav.new_post_open);
    EXPECT_TRUE(f.s().composer_empty(ComposerSlot::Thread, f.t.app()));
}

TEST(SpaceComposer, CountsAndTimesAreTexts) {
    for (auto [n, text] : std::vector<std::pair<std::int64_t, const char*>>{
             {1, "Upozorní 1 člověka"},
             {2, "Upozorní 2 lidi"},
             {4, "Upozorní 4 lidi"},
             {5, "Upozorní 5 lidí"},
             {0, "Upozorní 0 lidí"}})
        EXPECT_EQ(notify_count_text(n), text);

    // One hour east of UTC. Wednesday 16 December 2026.
    const when::Zone zone{false, when::Offset::of(3600)};
    struct Case {
        std::int64_t now;
        std::array<const char*, 3> details;
        std::int64_t tomorrow, monday;
    } cases[] = {
        // 11:00 local.
        {1797415200, {"16. 12. 12:00", "17. 12. 8:00", "21. 12. 8:00"}, 1797490800, 1797836400},
        // 00:30 local on Thursday, while it is still Wednesday in UTC.
        {1797463800, {"17. 12. 1:30", "18. 12. 8:00", "21. 12. 8:00"}, 1797577200, 1797836400},
        // On a Monday the next Monday is a week on.
        {1797843600, {"21. 12. 11:00", "22. 12. 8:00", "28. 12. 8:00"}, 1797922800, 1798441200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.now);
        const auto times = later_times(zone, c.now);
        EXPECT_EQ(times[0].label, "Za hodinu");
        EXPECT_EQ(times[1].label, "Zítra ráno");
        EXPECT_EQ(times[2].label, "V pondělí ráno");
        EXPECT_EQ(times[0].at, c.now + 3600);
        EXPECT_EQ(times[1].at, c.tomorrow);
        EXPECT_EQ(times[2].at, c.monday);
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(times[i].detail, c.details[i]) << i;
    }
}

std::int64_t fixed_now() {
    return 1797415200; // Wednesday 16 December 2026, 10:00 UTC
}

TEST(SpaceComposer, SendLaterPostsAtTheChosenTime) {
    Fixture f;
    main_window_harness::ZoneAndClock prague("Europe/Prague", &fixed_now);
    f.threads_become(70, kChannel);
    f.show(kChannel);
    // Only spaces: no menu to choose from, and a choice made anyway sends
    // nothing and keeps the flags, the editor emptied.
    f.edit([](Sevo& s, auto&) { s.nav.new_post_open = true; });
    f.type("   ");
    EXPECT_FALSE(f.found("compose-later"));
    f.edit([](Sevo& s, gui::Context<Sevo>& cx) { s.post_later(kChannel, 1797490800, "x", cx); });
    EXPECT_TRUE(f.s().composer_empty(ComposerSlot::Thread, f.t.app()));
    EXPECT_EQ(f.text(), "");
    EXPECT_TRUE(f.s().nav.new_post_open);
    EXPECT_FALSE(f.s().loaded.notice);

    f.type("Zítra ráno porada");
    f.edit([](Sevo& s, gui::Context<Sevo>& cx) {
        s.nav.post_with_subject = true;
        s.set_field(FieldId::Subject, "Porada", cx.app);
    });
    ASSERT_TRUE(f.click("compose-later"));
    EXPECT_EQ(f.host->text("compose-later-menu-menu-item-1"), "Zítra ráno17. 12. 8:00");
    ASSERT_TRUE(f.click("compose-later-menu-menu-item-1"));
    auto posts = f.wait_for("/api/spaces/7/threads", "POST");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_TRUE(has(posts[0], R"("at":1797490800)")) << posts[0].body;
    EXPECT_TRUE(has(posts[0], R"("title":"Porada")")) << posts[0].body;
    EXPECT_TRUE(has(posts[0], R"("announcement":true)")) << posts[0].body;
    EXPECT_EQ(f.s().loaded.notice, "Odešlu 17. 12. 8:00.");
    EXPECT_FALSE(f.s().nav.new_post_open);
    EXPECT_FALSE(f.s().nav.post_with_subject);
    EXPECT_EQ(f.s().field_text(FieldId::Subject, f.t.app()), "");
    EXPECT_TRUE(f.s().composer_empty(ComposerSlot::Thread, f.t.app()));
}

// What a direct chat's composer held is its draft on the server; sent later
// or with files, as sent now, the text is no draft any more and does not
// come back into the composer after a restart.
TEST(SpaceComposer, TextSentByAnyRoadLeavesNoDraft) {
    Fixture f;
    main_window_harness::ZoneAndClock prague("Europe/Prague", &fixed_now);
    f.show(kDirect);
    std::size_t saved = 0;
    // Typed and saved as the chat's draft, then sent by `send`.
    auto sent_by = [&](const char* road, auto send) {
        SCOPED_TRACE(road);
        f.type("Zítra ráno porada");
        f.edit([](Sevo& s, gui::Context<Sevo>& cx) { s.flush_drafts(cx.app); });
        auto drafts = f.wait_for("/api/threads/90/draft", "POST", ++saved);
        ASSERT_EQ(drafts.size(), saved);
        EXPECT_EQ(drafts.back().body, R"({"body":"Zítra ráno porada"})");
        send();
        EXPECT_TRUE(f.s().composer_empty(ComposerSlot::Thread, f.t.app()));
        drafts = f.wait_for("/api/threads/90/draft", "POST", ++saved);
        ASSERT_EQ(drafts.size(), saved);
        EXPECT_EQ(drafts.back().body, R"({"body":""})");
        // Nothing saves the emptied composer over it later.
        f.edit([](Sevo& s, gui::Context<Sevo>& cx) { s.flush_drafts(cx.app); });
        EXPECT_EQ(f.settled_count("/api/threads/90/draft", "POST"), saved);
    };
    sent_by("later", [&] {
        ASSERT_TRUE(f.click("compose-later"));
        ASSERT_TRUE(f.click("compose-later-menu-menu-item-1"));
        EXPECT_EQ(f.wait_for("/api/spaces/9/threads", "POST").size(), 1u);
    });
    sent_by("with files", [&] {
        f.edit([](Sevo& s, gui::Context<Sevo>& cx) {
            s.post_files(kDirect, {"/tmp/sevo-nothing.txt"}, cx);
        });
    });
    sent_by("now", [&] { f.keys("enter"); });
}

// Friday 26 March 2027, 9:00 in Prague, winter time: the Monday it offers
// lies after the change to summer time.
std::int64_t winter_friday() {
    return 1806048000;
}

// A time chosen in winter for a summer day is that day's own: "V pondělí
// ráno" reads 8:00 and is sent for 8:00 summer time (6:00 UTC), not for the
// hour that today's offset would make of it.
TEST(SpaceComposer, SendLaterOfASummerDaySeenInWinterGoesAtThatDaysTime) {
    Fixture f;
    main_window_harness::ZoneAndClock prague("Europe/Prague", &winter_friday);
    f.threads_become(70, kChannel);
    f.show(kChannel);
    f.edit([](Sevo& s, auto&) { s.nav.new_post_open = true; });
    f.type("Porada v pondělí");
    ASSERT_TRUE(f.click("compose-later"));
    EXPECT_EQ(f.host->text("compose-later-menu-menu-item-0"), "Za hodinu26. 3. 10:00");
    EXPECT_EQ(f.host->text("compose-later-menu-menu-item-2"), "V pondělí ráno29. 3. 8:00");
    ASSERT_TRUE(f.click("compose-later-menu-menu-item-2"));
    auto posts = f.wait_for("/api/spaces/7/threads", "POST");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_TRUE(has(posts[0], R"("at":1806300000)")) << posts[0].body;
    EXPECT_EQ(f.s().loaded.notice, "Odešlu 29. 3. 8:00.");
}

TEST(SpaceComposer, DirectChatPriorityQuoteAndEdit) {
    Fixture f;
    f.show(kDirect);
    // Urgent from the menu, then off again from its banner.
    ASSERT_TRUE(f.click("compose-priority"));
    ASSERT_TRUE(f.click("compose-priority-menu-menu-item-2"));
    EXPECT_EQ(f.s().composing.priority, Priority::Urgent);
    EXPECT_NE(f.host->text("compose-priority-banner").find("Urgentní"), std::string::npos);
    ASSERT_TRUE(f.click("priority-off"));
    EXPECT_EQ(f.s().composing.priority, Priority::Standard);
    EXPECT_FALSE(f.found("compose-priority-banner"));

    ASSERT_TRUE(f.click("compose-priority"));
    ASSERT_TRUE(f.click("compose-priority-menu-menu-item-1"));
    EXPECT_TRUE(f.host->window().is_focused(f.s().composer_focus(ComposerSlot::Thread, f.t.app())));
    const Sevo::ReplyTarget answered{"Petr Svoboda", 300, "původní"};
    // Escape drops the pending quote, as its button does.
    f.edit([&](Sevo& s, auto&) { s.conversation_view.reply_target = answered; });
    EXPECT_TRUE(f.found("quote-cancel"));
    f.keys("escape");
    EXPECT_FALSE(f.s().conversation_view.reply_target);
    EXPECT_FALSE(f.found("quote-cancel"));
    f.edit([&](Sevo& s, auto&) { s.conversation_view.reply_target = answered; });
    f.type("odpověď");
    f.keys("enter");
    auto sent = f.wait_for("/api/spaces/9/chat", "POST");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(has(sent[0], R"("priority":"important")")) << sent[0].body;
    EXPECT_TRUE(has(sent[0], R"("reply_to":300)")) << sent[0].body;
    EXPECT_TRUE(has(sent[0], "odpověď")) << sent[0].body;
    EXPECT_FALSE(f.s().conversation_view.reply_target);
    EXPECT_EQ(f.s().composing.priority, Priority::Standard);
    // The chat's draft on the server is cleared with the send.
    auto drafts = f.wait_for("/api/threads/90/draft", "POST");
    ASSERT_FALSE(drafts.empty());
    EXPECT_EQ(drafts.back().body, R"({"body":""})");

    // Editing one of the user's messages: the frame is marked and the send
    // is the message's edit.
    f.edit([](Sevo& s, gui::Context<Sevo>& cx) {
        s.nav.editing_slot = ComposerSlot::Thread;
        s.nav.editing_message = 55;
        steps::set_content(s.composing.thread_composer, "oprava", {}, cx.app);
    });
    f.host->window().focus(f.s().field(FieldId::Finder).read(f.t.app()).focus);
    f.host->draw();
    EXPECT_FALSE(f.found("quote-cancel"));
    ASSERT_TRUE(f.click("channel-send"));
    auto edit = f.wait_for("/api/messages/55/edit", "POST");
    ASSERT_EQ(edit.size(), 1u);
    EXPECT_TRUE(has(edit[0], "oprava")) << edit[0].body;
    EXPECT_EQ(f.s().nav.editing_slot, ComposerSlot::None);
    EXPECT_EQ(f.settled_count("/api/spaces/9/chat", "POST"), 1u);
}

// The composer's emoji picker and a message's reaction picker are layers
// over the window: Escape closes each, a second press of the emoji button
// too, and what the user types next goes on in the composer.
TEST(SpaceComposer, PickersCloseByEscapeAndTheKeysGoOnInTheComposer) {
    Fixture f;
    f.show(kDirect);
    f.type("a");
    ASSERT_TRUE(f.click("compose-emoji"));
    ASSERT_TRUE(f.found("compose-emoji-picker"));
    f.keys("escape");
    EXPECT_FALSE(f.found("compose-emoji-picker")) << "Escape left the emoji picker open";
    f.type("b");
    ASSERT_TRUE(f.click("compose-emoji"));
    ASSERT_TRUE(f.found("compose-emoji-picker"));
    ASSERT_TRUE(f.click("compose-emoji"));
    EXPECT_FALSE(f.found("compose-emoji-picker")) << "its button again left it open";
    f.type("c");
    EXPECT_EQ(f.text(), "abc");

    // A message of the chat over the composer, its reaction picker opened
    // from its bar, then closed by Escape or by a pick.
    net::Msg m;
    m.id = 30;
    m.author.id = 5;
    m.author.name = "Petr Svoboda";
    m.body = "Ahoj";
    m.at = 1741161600;
    f.body([m](Sevo& s, gui::Window& w, gui::Context<Sevo>& cx) {
        const auto focused = w.focused_handle();
        return gui::AnyElement(
            gui::div()
                .flex_col()
                .size_full()
                .child(gui::div()
                           .id("row")
                           .relative_position()
                           .group("msg")
                           .mt(80)
                           .w(500)
                           .child(render_message(s, m, {}, false, cx))
                           .child(render_message_actions(s, m.id, m, MessagePlace::Log,
                                                         std::nullopt, cx)))
                .child(gui::div().flex_1())
                .child(render_composer(s, kDirect, focused, w, cx)));
    });
    std::string typed = "abc";
    for (const bool by_escape : {true, false}) {
        SCOPED_TRACE(by_escape ? "Escape" : "a pick");
        f.host->mouse_move(f.host->bounds("row").origin + gui::Point{10, 5});
        f.settle();
        ASSERT_TRUE(f.click("more-30"));
        ASSERT_TRUE(f.found("react-30"));
        if (by_escape)
            f.keys("escape");
        else
            ASSERT_TRUE(f.click("emoji-3000"));
        EXPECT_FALSE(f.found("react-30"));
        EXPECT_FALSE(f.s().nav.overlay);
        f.type("d");
        typed += "d";
        EXPECT_EQ(f.text(), typed) << "the keys after the picker went elsewhere";
    }
    EXPECT_EQ(f.wait_for("/api/messages/30/react", "POST").size(), 1u);
}

TEST(SpaceComposer, ToolButtonsFillTheEditorAndAttach) {
    Fixture f;
    f.show(kDirect);
    ASSERT_TRUE(f.click("compose-emoji"));
    ASSERT_TRUE(f.found("compose-emoji-picker"));
    EXPECT_TRUE(f.found("compose-emoji-39"));
    ASSERT_TRUE(f.click("compose-emoji-0"));
    EXPECT_FALSE(f.found("compose-emoji-picker"));
    EXPECT_EQ(f.text(), "👍");
    // "@" opens the people list of the space's team.
    ASSERT_TRUE(f.click("compose-mention"));
    EXPECT_EQ(f.text(), "👍@");
    ASSERT_TRUE(f.s().composing.completion);
    EXPECT_EQ(f.s().composing.completion_owner, ComposerSlot::Thread);
    EXPECT_TRUE(f.host->window().is_focused(f.s().composer_focus(ComposerSlot::Thread, f.t.app())));

    // Attached files post a new thread at once with the composer's text; a
    // cancelled panel sends nothing.
    f.threads_become(700, 9);
    const auto file = f.config.file("zapis.txt", "obsah zápisu");
    f.t.platform().answer_paths = [](const gui::PathPromptOptions&) {
        return std::optional<std::vector<std::filesystem::path>>();
    };
    ASSERT_TRUE(f.click("compose-attach"));
    EXPECT_EQ(f.settled_count("/api/spaces/9/threads", "POST"), 0u);
    f.t.platform().answer_paths = [file](const gui::PathPromptOptions& o) {
        EXPECT_TRUE(o.files);
        EXPECT_TRUE(o.multiple);
        return std::optional<std::vector<std::filesystem::path>>({file});
    };
    ASSERT_TRUE(f.click("compose-attach"));
    EXPECT_EQ(f.wait_for("/api/spaces/9/threads", "POST").size(), 1u);
    auto uploads = f.wait_for("/api/threads/700/attach", "POST");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_TRUE(has(uploads[0], "obsah zápisu"));
    EXPECT_EQ(header(uploads[0], "x-sevo-body"), core_clients::percent_encode("👍@"));
    EXPECT_EQ(header(uploads[0], "x-sevo-name"), "zapis.txt");
    EXPECT_TRUE(f.s().composer_empty(ComposerSlot::Thread, f.t.app()));
    EXPECT_TRUE(std::filesystem::exists(file)); // the user's own file stays
}

TEST(CompletionPopup, EntriesKeysAndClick) {
    Fixture f;
    f.show(kDirect);
    f.type("Ahoj @p");
    ASSERT_TRUE(f.found("shortlist"));
    EXPECT_TRUE(f.found("cmpl-0"));
    EXPECT_TRUE(f.found("cmpl-1"));
    EXPECT_FALSE(f.found("cmpl-2"));
    EXPECT_EQ(f.host->text("cmpl-0"), "Petr Svoboda");
    EXPECT_FLOAT_EQ(f.host->bounds("shortlist").size.width, 232);
    EXPECT_TRUE(f.host->find("shortlist")->style.shadows.empty()) << "a flat box, no shadow";
    // Opening upwards from the caret's line, inside the editor's box.
    const auto list = f.host->bounds("shortlist");
    const auto editor = f.host->bounds("compose-editor");
    EXPECT_LT(list.origin.y + list.size.height, editor.origin.y + editor.size.height);
    EXPECT_GT(list.origin.x, editor.origin.x);

    // Up and Down go to the main window's actions and wrap around.
    f.keys("down");
    EXPECT_EQ(f.s().composing.completion->selected, 1u);
    f.keys("down");
    EXPECT_EQ(f.s().composing.completion->selected, 0u);
    f.keys("up");
    EXPECT_EQ(f.s().composing.completion->selected, 1u);
    // A click takes its row.
    ASSERT_TRUE(f.click("cmpl-1"));
    EXPECT_FALSE(f.s().composing.completion);
    EXPECT_FALSE(f.found("shortlist"));
    auto mentions = f.s().composing.thread_composer.read(f.t.app()).model.mentions();
    ASSERT_EQ(mentions.size(), 1u);
    EXPECT_EQ(mentions[0].name, "Pavla Malá");

    // Enter takes the highlighted entry and sends nothing.
    f.type(" @e");
    ASSERT_TRUE(f.s().composing.completion);
    f.keys("enter");
    EXPECT_FALSE(f.s().composing.completion);
    EXPECT_EQ(f.s().composing.thread_composer.read(f.t.app()).model.mentions().size(), 2u);
    EXPECT_EQ(f.settled_count("/api/spaces/9/chat", "POST"), 0u);

    // A team's emoji asks for its picture, which the row shows once cached.
    f.type(" :ka");
    ASSERT_TRUE(f.s().composing.completion);
    const std::string picture = f.server.base_url() + "/api/emoji/90";
    EXPECT_EQ(f.s().composing.completion->entries[0].picture, picture);
    // Asked for (the test server has no such picture, so the address is
    // free again once the fetch has failed).
    EXPECT_TRUE(f.t.run_until([&] { return !f.server.requests_to("/api/emoji/90").empty(); },
                              test_peer::time_left()));
    f.keys("escape");

    // "!" and "/" open nothing in this composer.
    f.type(" !d");
    EXPECT_FALSE(f.s().composing.completion);

    // A list of another composer is not drawn here.
    f.edit([](Sevo& s, auto&) {
        s.composing.completion =
            Completion{"", {{"x ", "x", "", std::nullopt, std::nullopt, 2}}, 0, '!'};
        s.composing.completion_owner = ComposerSlot::Conversation;
    });
    EXPECT_FALSE(f.found("shortlist"));
}

TEST(CompletionPopup, AboveItsContainerBeforeTheCaretIsLaidOut) {
    Fixture f;
    // The notes editor is drawn nowhere, so its caret was never laid out.
    f.edit([](Sevo& s, auto&) {
        s.composing.completion = Completion{
            "d", {{"důležité ", "důležité", "priorita", std::nullopt, std::nullopt, 2}}, 0, '!'};
        s.composing.completion_owner = ComposerSlot::Notes;
    });
    f.body([](Sevo& s, gui::Window& w, gui::Context<Sevo>& cx) {
        auto box = gui::div().id("box").w(500).h(80);
        if (auto popup = render_completion_popup(s, w, cx))
            box.add_child(std::move(*popup));
        return gui::AnyElement(std::move(box));
    });
    ASSERT_TRUE(f.found("shortlist"));
    const auto list = f.host->bounds("shortlist");
    const auto box = f.host->bounds("box");
    EXPECT_FLOAT_EQ(list.size.width, 400);
    EXPECT_FLOAT_EQ(list.origin.y + list.size.height, box.origin.y - 6);
    EXPECT_FLOAT_EQ(list.origin.x, box.origin.x + 20);
}

TEST(CompletionPopup, CaretOffsetsFollowTheScale) {
    Fixture f;
    const main_window_harness::UiScale twice(200);
    f.show(kDirect);
    f.type("Ahoj @p");
    ASSERT_TRUE(f.found("shortlist"));
    const richtext::RichText& rt = f.s().composing.thread_composer.read(f.t.app());
    ASSERT_TRUE(rt.layout && rt.bounds);
    const auto caret =
        richtext::layout::caret_point(rt.layout->paras, rt.model.session().selection.focus);
    const auto list = f.host->bounds("shortlist");
    // 8 left of and 6 above the caret, at twice the size.
    EXPECT_FLOAT_EQ(list.origin.x, rt.bounds->x + caret.x - 16);
    EXPECT_FLOAT_EQ(list.origin.y + list.size.height, rt.bounds->y + caret.y - rt.scroll_y - 12);
}

TEST(FormatBar, TogglesAndAppliesToTheEditor) {
    Fixture f;
    f.show(kDirect);
    EXPECT_FALSE(f.found("fmt-0"));
    ASSERT_TRUE(f.click("compose-format"));
    EXPECT_TRUE(f.s().composer_bar.format_bar_open);
    for (int i = 0; i < 9; ++i)
        EXPECT_TRUE(f.found("fmt-" + std::to_string(i))) << i;
    EXPECT_EQ(format_tooltip(FORMAT_BUTTONS[0]), "Tučně (Ctrl+B)");
    EXPECT_EQ(format_tooltip(FORMAT_BUTTONS[3]), "Kód");

    // A click while the editor has no focus still acts on its selection.
    f.set_text(ComposerSlot::Thread, "slovo");
    f.keys("ctrl-a");
    f.host->window().focus(f.s().field(FieldId::Finder).read(f.t.app()).focus);
    ASSERT_TRUE(f.click("fmt-0"));
    EXPECT_TRUE(f.host->window().is_focused(f.s().composer_focus(ComposerSlot::Thread, f.t.app())));
    EXPECT_EQ(f.s().composer_markup(ComposerSlot::Thread, f.t.app()), "*slovo*");
    ASSERT_TRUE(f.click("fmt-6"));
    const auto state = f.s().composing.thread_composer.read(f.t.app()).model.format();
    const auto active = active_formats(state);
    EXPECT_TRUE(active[0]);
    EXPECT_TRUE(active[6]);
    EXPECT_FALSE(active[4]);

    // The list buttons never show active; the paragraph kinds are told apart.
    richtext_model::state::FormatState list;
    list.list = 0;
    list.para_kind = 4;
    EXPECT_EQ(active_formats(list),
              (std::array<bool, 9>{false, false, false, false, true, false, false, false, false}));

    // One flag for every composer: the toggle hides the bar again.
    ASSERT_TRUE(f.click("compose-format"));
    EXPECT_FALSE(f.s().composer_bar.format_bar_open);
    EXPECT_FALSE(f.found("fmt-0"));
}

// ---- the composer events ----

std::size_t typing_notices(const test_team::TeamServer& server, std::int64_t thread) {
    std::size_t n = 0;
    for (const auto& text : server.live_texts())
        n += text == typing_text(thread);
    return n;
}

TEST(ComposerEvents, TypingNoticesOnlyInADirectChat) {
    Fixture f;
    ASSERT_TRUE(f.t.run_until([&] { return f.server.live_sockets() > 0; }, test_peer::time_left()));
    f.show(kDirect);
    // Waits for `want` notices to the thread: long for one that should come,
    // briefly for one that should not.
    auto notices = [&](std::size_t want, std::int64_t thread = kChatThread,
                       std::chrono::milliseconds wait = 2s) {
        (void)f.t.run_until([&] { return typing_notices(f.server, thread) >= want; }, wait);
        return typing_notices(f.server, thread);
    };
    f.type("a");
    EXPECT_EQ(notices(1), 1u);
    EXPECT_TRUE(f.s().composing.post_dirty);
    f.t.advance_clock(1500ms);
    f.type("b");
    EXPECT_EQ(notices(2, kChatThread, 300ms), 1u);
    f.t.advance_clock(1000ms);
    f.type("c");
    EXPECT_EQ(notices(2), 2u);

    // A text the program puts in is no typing.
    f.edit([](Sevo& s, auto&) { s.composing.post_dirty = false; });
    f.t.advance_clock(3s);
    f.edit([](Sevo& s, gui::Context<Sevo>& cx) {
        s.set_composer_text(ComposerSlot::Thread, "koncept", cx.app);
    });
    EXPECT_FALSE(f.s().composing.post_dirty);
    EXPECT_EQ(notices(3, kChatThread, 300ms), 2u);

    // A channel gets neither a notice nor a draft mark, even with a thread
    // of its own in the map.
    f.show(kChannel);
    f.edit([](Sevo& s, auto&) { s.composing.chat_threads[kChannel] = 91; });
    f.t.advance_clock(3s);
    f.type("x");
    EXPECT_FALSE(f.s().composing.post_dirty);
    EXPECT_EQ(notices(1, 91, 300ms), 0u);
    EXPECT_EQ(notices(3, kChatThread, 300ms), 2u);
}

TEST(ComposerEvents, PastedPicturesUploadFromThePrivateFolder) {
    Fixture f;
    const richtext::RichTextEvent picture{richtext::RichTextEvent::PastedPicture,
                                          {'G', 'I', 'F', '8', '9', 'a'}, "gif"};
    auto leftovers = [&] {
        std::size_t n = 0;
        for (const auto& e : std::filesystem::recursive_directory_iterator(f.config.path()))
            n += e.path().filename().string().starts_with("vloženo-");
        return n;
    };
    // The threads are the test's own: the server takes their files.
    for (const char* thread : {"700", "500"})
        f.server.http().on("POST", std::string("/api/threads/") + thread + "/attach",
                           [](const test_peer::Request&) { return test_peer::Response::json(200, R"({"id":1})"); });
    // The space composer: a new thread with the picture and the text.
    f.threads_become(700, 7);
    f.show(kChannel);
    f.type("popis");
    f.edit([&](Sevo& s, gui::Context<Sevo>& cx) { s.on_space_composer_event(picture, cx); });
    EXPECT_TRUE(f.s().composer_empty(ComposerSlot::Thread, f.t.app()));
    EXPECT_EQ(f.wait_for("/api/spaces/7/threads", "POST").size(), 1u);
    auto posts = f.wait_for("/api/threads/700/attach", "POST");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_TRUE(has(posts[0], "GIF89a"));
    EXPECT_EQ(header(posts[0], "x-sevo-body"), "popis");
    const std::string name = header(posts[0], "x-sevo-name");
    EXPECT_TRUE(name.starts_with(core_clients::percent_encode("vloženo-"))) << name;
    EXPECT_TRUE(name.ends_with(".gif")) << name;
    EXPECT_TRUE(f.t.run_until([&] { return leftovers() == 0; }, test_peer::time_left()));
    // The emptying was the program's: no draft mark.
    EXPECT_TRUE(f.s().composing.expected_texts.empty());

    // The reply composer: only with a thread open, into that thread.
    f.edit([&](Sevo& s, gui::Context<Sevo>& cx) { s.on_reply_composer_event(picture, cx); });
    EXPECT_EQ(leftovers(), 0u);
    f.edit([&](Sevo& s, gui::Context<Sevo>& cx) {
        s.nav.place = 500;
        s.on_reply_composer_event(picture, cx);
    });
    auto attached = f.wait_for("/api/threads/500/attach", "POST");
    ASSERT_EQ(attached.size(), 1u);
    EXPECT_TRUE(has(attached[0], "GIF89a"));
    EXPECT_TRUE(f.t.run_until([&] { return leftovers() == 0; }, test_peer::time_left()));
}

TEST(ComposerEvents, ReplyComposerSendsIntoItsThread) {
    Fixture f;
    f.show(kChannel);
    f.edit([](Sevo& s, gui::Context<Sevo>& cx) {
        s.nav.place = 500;
        s.composing.drafts[500] = "rozepsané";
        s.composing.drafts[501] = "jiné";
        steps::set_content(s.composing.space_chat_composer, "hotovo", {}, cx.app);
    });
    f.edit([](Sevo& s, gui::Context<Sevo>& cx) { s.send_space_chat(cx); });
    auto sent = f.wait_for("/api/threads/500/messages", "POST");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(has(sent[0], "hotovo"));
    EXPECT_TRUE(f.s().composer_empty(ComposerSlot::SpaceChat, f.t.app()));
    EXPECT_FALSE(f.s().composing.drafts.contains(500));
    EXPECT_TRUE(f.s().composing.drafts.contains(501));
    EXPECT_TRUE(f.s().composing.expected_texts.empty());
    EXPECT_FALSE(f.s().composing.chat_dirty);
}

} // namespace space_composer_tests
