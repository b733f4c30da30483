// The main window signed in to the loopback team server through the real
// sign-in road, with its real workers, walked as a user walks it: a long
// chat's draft survives going away and coming back, and a chat page that
// does not read shows its failure and comes again; an archived team is
// neither offered as a live team nor written into; an activity entry whose
// thread a notice opened is read.
#include "main_window_harness.hpp"

#include "sevo_app/net/worker.hpp"
#include "test_peer/deadline.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using main_window_harness::SignedIn;
using sevo_app::ui::ComposerSlot;
using sevo_app::ui::PaneKind;
using sevo_app::ui::Sevo;
namespace net = sevo_app::net;

test_team::Options demo_team() {
    test_team::Options o;
    o.demo = true;
    return o;
}

sevo_app::ui::WindowPrefs window() {
    sevo_app::ui::WindowPrefs prefs;
    prefs.w = 1200;
    prefs.h = 760;
    return prefs;
}

// The pane goes to the space as a click on its row takes it there.
void open_space(SignedIn& h, std::int64_t space) {
    h.entity().update(h.t.app(), [&](Sevo& s, gui::Context<Sevo>& cx) {
        s.nav.pane = {PaneKind::Space, space};
        s.loaded.space_threads.clear();
        s.queue(net::Request::LoadSpaceThreads{space});
        s.load_conversation(space);
        cx.notify();
    });
    h.main->draw();
}

void open_activity(SignedIn& h) {
    h.entity().update(h.t.app(), [&](Sevo& s, gui::Context<Sevo>& cx) {
        s.nav.pane = {PaneKind::Activity, 0};
        cx.notify();
    });
    h.t.run_until_parked();
    h.main->draw();
}

bool page_of(const Sevo& s, std::int64_t space) {
    const auto& sc = s.nav.space_conversation;
    return sc && sc->space == space && sc->chat && !sc->chat->messages.empty();
}

TEST(TeamWalk, ALongChatKeepsItsDraftAndAFailedPageComesAgain) {
    SignedIn h(demo_team(), nullptr, window(), true);
    const test_team::Demo d = h.server.demo();
    const std::int64_t chat = h.server.add_chat(d.domain, {d.eva});
    for (int i = 0; i < 2300; ++i)
        h.server.add_chat_message(chat, i % 3 ? d.eva : h.server.options().account.id,
                                  "zpráva " + std::to_string(i));
    const std::int64_t thread = h.server.chat_thread(chat);
    const std::string draft = "Rozepsaná odpověď";
    net::Api api(h.server.issue_ticket());
    ASSERT_NE(net::run_request(api, h.server.base_url(), "jana", net::Request::SaveDraft{thread, draft})
                  .kind,
              net::Outcome::Kind::Failure);
    h.entity().update(h.t.app(), [](Sevo& s, gui::Context<Sevo>&) { s.queue(net::Request::LoadMe{}); });
    h.wait_for("/api/me", "GET", 2);
    h.t.run_until_parked();

    auto composer = [&] { return h.s().composer_markup(ComposerSlot::Thread, h.t.app()); };
    // Opened, left for the activity pane and opened again: the draft is in
    // the composer each time, and no save ever empties it on the server.
    for (int visit = 0; visit < 2; ++visit) {
        open_space(h, chat);
        EXPECT_TRUE(h.t.run_until(
            [&] {
                h.main->draw();
                return page_of(h.s(), chat) && composer() == draft;
            },
            test_peer::time_left()))
            << "visit " << visit << ": the composer holds \"" << composer() << "\"";
        EXPECT_FALSE(h.main->find("space-waiting")) << "visit " << visit;
        open_activity(h);
    }
    h.t.run_until_parked();
    const std::string path = "/api/threads/" + std::to_string(thread) + "/draft";
    for (const auto& r : h.server.requests_to(path))
        EXPECT_NE(r.body.find("Rozepsan"), std::string::npos) << "a save emptied the draft: " << r.body;

    // A chat whose page does not read the first time: the failure is said,
    // and the page comes once it reads.
    const std::int64_t other = h.server.add_chat(d.domain, {d.petr});
    const std::int64_t other_thread = h.server.chat_thread(other);
    int asked = 0;
    h.server.http().on("GET", "/api/spaces/" + std::to_string(other) + "/chat",
                       [&asked, other, other_thread](const test_peer::Request&) {
                           if (asked++ == 0)
                               return test_peer::Response::json(200, "{\"space\": [");
                           return test_peer::Response::json(
                               200, "{\"space\":" + std::to_string(other) +
                                        ",\"more\":false,\"seen_by\":[],\"thread\":" +
                                        std::to_string(other_thread) +
                                        ",\"draft\":\"\",\"messages\":[{\"id\":1,\"author\":{\"id\":" +
                                        "2,\"name\":\"Petr\"},\"body\":\"ahoj\",\"at\":100,"
                                        "\"deleted\":false}]}");
                       });
    h.entity().update(h.t.app(), [](Sevo& s, gui::Context<Sevo>&) { s.queue(net::Request::LoadMe{}); });
    h.wait_for("/api/me", "GET", 3);
    h.t.run_until_parked();
    open_space(h, other);
    bool said = false;
    EXPECT_TRUE(h.t.run_until(
        [&] {
            // The window's clock runs as it would while the user waits.
            h.t.advance_clock(std::chrono::milliseconds(250));
            h.main->draw();
            const auto& error = h.s().loaded.error_text;
            said = said || (error && error->find("nečitelná odpověď") != std::string::npos);
            return page_of(h.s(), other);
        },
        test_peer::time_left()))
        << "the page that failed never comes";
    EXPECT_TRUE(said) << "the failure is not said";
    EXPECT_GE(asked, 2);
}

TEST(TeamWalk, AnArchivedTeamIsNotLiveNorWrittenInto) {
    SignedIn h(demo_team(), nullptr, window(), true);
    const test_team::Demo d = h.server.demo();
    gui::TestWindow& w = *h.main;
    w.window().set_inspecting(true);
    net::Api api(h.server.issue_ticket());
    auto run = [&](net::Request r) {
        return net::run_request(api, h.server.base_url(), "jana", std::move(r));
    };
    ASSERT_NE(run(net::Request::ArchiveTeam{d.team, true}).kind, net::Outcome::Kind::Failure);

    // The channel page: its bottom bar stays (the server refuses what cannot
    // go), with no notice of its own.
    open_space(h, d.general);
    EXPECT_TRUE(h.t.run_until(
        [&] {
            w.draw();
            return w.find("start-post").has_value();
        },
        test_peer::time_left()))
        << "the archived team's channel loses its bottom bar";
    EXPECT_FALSE(w.find("space-archived"));

    // "Procházet týmy a kanály": the team is an archived one of its owner's,
    // its channels are not offered.
    h.entity().update(h.t.app(), [&](Sevo& s, gui::Context<Sevo>& cx) {
        s.queue(net::Request::LoadDomainChannels{d.domain});
        s.queue(net::Request::LoadDomainTeams{d.domain});
        s.nav.overlay = sevo_app::ui::Overlay{sevo_app::ui::OverlayKind::BrowseChannels};
        cx.notify();
    });
    h.wait_for("/api/domains/" + std::to_string(d.domain) + "/teams", "GET");
    h.wait_for("/api/domains/" + std::to_string(d.domain) + "/channels", "GET");
    EXPECT_TRUE(h.t.run_until(
        [&] {
            w.draw();
            return w.find("browse-team-" + std::to_string(d.team)).has_value();
        },
        test_peer::time_left()))
        << "the team is not among the archived ones";
    for (std::int64_t channel : {d.general, d.second, d.support})
        EXPECT_FALSE(w.find("browse-" + std::to_string(channel))) << "channel " << channel;
    const std::string text = w.text("browse-body");
    EXPECT_EQ(text.find("člen"), std::string::npos) << text;

    // The server takes nothing into it.
    net::Request::StartThread post;
    post.space = d.general;
    post.body = "Ještě jeden příspěvek";
    EXPECT_EQ(run(post).kind, net::Outcome::Kind::Failure);
    net::Request::SendMessage reply;
    reply.thread = d.welcome;
    reply.body = "Odpověď";
    EXPECT_EQ(run(reply).kind, net::Outcome::Kind::Failure);
}

// A thread opened from its notice becomes the open conversation; its entry
// in the activity feed is left for the feed to mark.
TEST(TeamWalk, AThreadOpenedFromItsNoticeIsTheOpenConversation) {
    SignedIn h(demo_team(), nullptr, window(), true);
    const test_team::Demo d = h.server.demo();
    ASSERT_TRUE(h.t.run_until([&] { return h.server.live_sockets() == 1; }, test_peer::time_left()));
    // Petr mentions Jana: the feed gets the entry, and the notice names its thread.
    const std::size_t feeds = h.wait_for("/api/activity", "GET").size();
    h.server.post_as(d.petr, d.welcome, "@Jana mrkni na to");
    const auto entry = [&]() -> std::optional<net::Happened> {
        for (const auto& e : h.s().loaded.activity.items)
            if (e.kind == "mention" && e.thread == d.welcome)
                return e;
        return std::nullopt;
    };
    ASSERT_TRUE(h.t.run_until(
        [&] { return h.wait_for("/api/activity", "GET", feeds + 1, std::chrono::milliseconds(0)).size() > feeds && entry() && entry()->unread; },
        test_peer::time_left()))
        << "the mention does not come to the feed";
    // The notice's click opens the thread.
    const std::size_t asked = h.server.requests_to("/api/activity").size();
    h.entity().update(h.t.app(), [&](Sevo& s, gui::Context<Sevo>& cx) {
        s.open_notified(false, d.welcome, cx);
    });
    EXPECT_TRUE(h.t.run_until(
        [&] { return h.s().nav.thread && h.s().nav.thread->id == d.welcome; },
        test_peer::time_left()))
        << "the notice's thread is not the open conversation";
    // The feed asked for after the thread came: what went before it has come too.
    h.wait_for("/api/activity", "GET", asked + 1);
    EXPECT_TRUE(h.server.requests_to("/api/activity/read").empty()) << "the notice marked the entry read";
}

} // namespace
