// An archived channel, headless against the loopback team server with its
// demo: its posts offer no "Odpovědět", and a reply written while the
// channel was archived elsewhere fails as any refused request does, its
// text kept for another try.
#include "main_window_harness.hpp"

#include "sevo_app/net/worker.hpp"
#include "test_peer/deadline.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using main_window_harness::SignedIn;
namespace net = sevo_app::net;
namespace ui = sevo_app::ui;

TEST(ArchivedChannel, OffersNoReplyAndARefusedReplyKeepsItsText) {
    test_team::Options options;
    options.demo = true;
    ui::WindowPrefs prefs;
    prefs.w = 1216;
    prefs.h = 900;
    SignedIn h(options, nullptr, prefs, true);
    gui::TestWindow& w = *h.main;
    w.window().set_inspecting(true);
    const test_team::Demo d = h.server.demo();
    const auto png = std::filesystem::temp_directory_path() / "sevo-archived-channel.png";

    // The second channel shown, its post's reply composer open and written in.
    h.entity().update(h.t.app(), [&](ui::Sevo& s, auto&) {
        s.nav.pane = {ui::PaneKind::Space, d.second};
        s.load_conversation(d.second);
    });
    std::int64_t thread = 0;
    ASSERT_TRUE(h.t.run_until(
        [&] {
            const auto& sc = h.s().nav.space_conversation;
            if (sc && sc->space == d.second && sc->feed && !sc->feed->items.empty())
                thread = sc->feed->items.front().thread;
            return thread != 0;
        },
        test_peer::time_left()))
        << "the channel's posts do not come";
    const std::string answer = "answer-" + std::to_string(thread);
    (void)h.learn(answer, png);
    ASSERT_TRUE(w.click(answer));
    (void)h.learn("reply-send", png);
    w.type_text("Souhlasím");
    h.t.run_until_parked();

    // Archived by its owner elsewhere, before this window hears of it: the
    // server's 409 is a refusal like any other, the text stays to be sent
    // again.
    net::Api owner(h.server.issue_ticket());
    const net::Outcome archived =
        net::run_request(owner, h.server.base_url(), "jana", net::Request::ArchiveSpace{d.second, true});
    ASSERT_NE(archived.kind, net::Outcome::Kind::Failure) << archived.failure;
    h.entity().update(h.t.app(), [](ui::Sevo& s, gui::Context<ui::Sevo>& cx) { s.send_space_chat(cx); });
    ASSERT_TRUE(h.t.run_until(
        [&] {
            const auto& unsent = h.s().composing.unsent;
            return !unsent.empty() && unsent.front().error.has_value();
        },
        test_peer::time_left()))
        << "the refused reply says nothing";
    const ui::Unsent& refused = h.s().composing.unsent.front();
    EXPECT_EQ(*refused.error, net::kRefused);
    EXPECT_FALSE(refused.policy);
    EXPECT_EQ(refused.text, "Souhlasím");
    w.draw();
    EXPECT_TRUE(w.find("retry-" + std::to_string(refused.local))) << "a failed reply offers no \"Zkusit znovu\"";

    h.entity().update(h.t.app(), [](ui::Sevo& s, auto&) { s.queue(net::Request::LoadMe{}); });
    // Once the window knows, no post offers a reply.
    ASSERT_TRUE(h.t.run_until(
        [&] {
            w.draw();
            const net::Space* sp = h.s().find_space(d.second);
            return sp && sp->archived;
        },
        test_peer::time_left()))
        << "the window never learns the channel is archived";
    w.draw();
    if (w.find(answer)) {
        (void)w.save_png(png);
        ADD_FAILURE() << "an archived channel's post offers \"Odpovědět\"; see " << png;
    }
    h.t.app().quit();
}

} // namespace
