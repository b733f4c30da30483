// The real program under Xvfb against the loopback team server, walked as
// a user walks it after a restart with a draft left in the group chat
// "Výlet": Týmy, Obecné, Chat, the direct chat with Petr, Výlet. The draft
// comes back in Výlet's composer each time Výlet opens (from Petr's chat,
// from "Oběd", from the calendar), and none of it is ever stored as another
// chat's draft. A direct chat that holds only a draft stays in the chat
// list. Where each element lies is learnt from the same window drawn
// headless beforehand against a second server with the same team.
#include "main_window_harness.hpp"
#include "petrs_chat.hpp"

#include "jsonkit/read.hpp"
#include "test_peer/deadline.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

// Xlib's macros come last.
#include "real_window.hpp"

namespace {

using namespace real_window;
using main_window_harness::SignedIn;

constexpr const char* kLeft = "ABC-vylet";

using petrs_chat::with_petrs_chat;

sevo_app::ui::WindowPrefs walk_window() {
    return petrs_chat::sized_window(1200, 760);
}

// The draft Jana's account keeps in the space's chat, as a client reads it.
std::string chat_draft(const test_team::TeamServer& server, const std::string& ticket,
                       std::int64_t space) {
    return draft_in(server, ticket, path_with("/api/spaces/{}/chat", space));
}

// A direct chat that holds nothing but the user's draft is no recent chat:
// the inbox lists its thread as "rozepsáno" and "Nedávné" leaves it out, one
// the last run left on the server and one written in this window and left.
TEST(ChatDrafts, AChatHoldingOnlyADraftIsNoRecentChat) {
    SignedIn h(demo_options(), nullptr, walk_window(), true);
    gui::TestWindow& w = *h.main;
    w.window().set_inspecting(true);
    const auto png = artifact_folder() / "sevo-draft-only-chat.png";
    const test_team::Demo d = h.server.demo();
    const std::int64_t with_eva = h.server.add_chat(d.domain, {d.eva});
    const std::int64_t with_petr = h.server.add_chat(d.domain, {d.petr});
    const std::int64_t eva_thread = h.server.chat_thread(with_eva);
    ASSERT_EQ(std::system(("curl -sf -o /dev/null -X POST -H 'Authorization: Bearer " + h.server.issue_ticket() +
                           "' -H 'content-type: application/json' -d '{\"body\":\"Ahoj Evo\"}' '" +
                           h.server.base_url() + path_with("/api/threads/{}/draft", eva_thread) + "'")
                              .c_str()),
              0);
    // The chats came after the sign-in: the user's record and the inbox again.
    h.entity().update(h.t.app(), [](sevo_app::ui::Sevo& s, auto&) {
        s.queue(sevo_app::net::Request::LoadMe{});
        s.queue(sevo_app::net::Request::LoadInbox{});
    });
    const std::string eva_row = "row-" + std::to_string(eva_thread);
    ASSERT_TRUE(h.shows([&] { return h.s().find_space(with_petr) != nullptr; }, "the new chats"));
    // The home pane's list, the inbox.
    (void)h.learn("back", png);
    ASSERT_TRUE(w.click("back"));
    ASSERT_TRUE(h.shows([&] { return w.find(eva_row).has_value(); }, "the draft's row in the inbox"));
    EXPECT_NE(w.text(eva_row).find("rozepsáno"), std::string::npos) << w.text(eva_row);
    (void)h.learn("place-chat", png);
    ASSERT_TRUE(w.click("place-chat"));
    const std::string recent = "sec-" + std::to_string(d.domain) + "-0";
    ASSERT_TRUE(h.shows([&] { return w.find(recent).has_value(); }, "the recent chats"));
    EXPECT_FALSE(w.find("space-" + std::to_string(with_eva)))
        << "the chat with only a draft among the recent chats";

    // The chat with Petr, opened as a search result opens it, written in
    // and left for Eva's.
    const std::string petr_chat = path_with("/api/spaces/{}/chat", with_petr);
    h.entity().update(h.t.app(), [&](sevo_app::ui::Sevo& s, auto&) {
        s.nav.pane = {sevo_app::ui::PaneKind::Space, with_petr};
        s.load_conversation(with_petr);
    });
    h.after(petr_chat, "GET", 0);
    (void)h.learn("compose-editor", png);
    ASSERT_TRUE(w.click("compose-editor"));
    w.type_text("Ahoj Petře");
    h.t.run_until_parked();
    h.entity().update(h.t.app(), [&](sevo_app::ui::Sevo& s, auto&) {
        s.nav.pane = {sevo_app::ui::PaneKind::Space, with_eva};
        s.load_conversation(with_eva);
    });
    h.after(path_with("/api/threads/{}/draft", h.server.chat_thread(with_petr)), "POST", 0);
    ASSERT_TRUE(h.shows([&] { return w.find(recent).has_value(); }, "the recent chats"));
    EXPECT_FALSE(w.find("space-" + std::to_string(with_petr)))
        << "the chat just left with a draft among the recent chats; see " << (w.save_png(png), png);
    h.t.app().quit();
}

TEST(RealWindow, AGroupChatsDraftStaysWithItAcrossARestartAndEveryWayBack) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/setxkbmap",
                                 "/usr/bin/xclip", "/usr/bin/curl"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    const test_team::Options options = demo_options();
    const test_team::Demo d = test_team::TeamServer(options).demo();

    // Headless: the strip's places, the rows of the walk and the composer.
    std::map<std::string, gui::Bounds> at;
    {
        SignedIn h(options, nullptr, walk_window(), true);
        const std::int64_t petr = petrs_chat::listed_petrs_chat(h);
        gui::TestWindow& w = *h.main;
        w.window().set_inspecting(true);
        const auto png = artifact_folder() / "sevo-chat-drafts-headless.png";
        auto visit = [&](const std::string& id) {
            at[id] = h.learn(id, png);
            ASSERT_TRUE(w.click(id)) << id;
            h.t.run_until_parked();
        };
        visit("place-teams");
        visit("space-" + std::to_string(d.general));
        visit("place-chat");
        visit("space-" + std::to_string(petr));
        visit("space-" + std::to_string(d.trip));
        at["compose-editor"] = h.learn("compose-editor", png);
        visit("space-" + std::to_string(d.chat));
        visit("place-calendar");
        at["chat-again"] = h.learn("place-chat", png);
        h.t.app().quit();
    }
    if (::testing::Test::HasFailure())
        return;

    test_team::TeamServer server(options);
    const std::int64_t petr = with_petrs_chat(server);
    const std::string ticket = server.issue_ticket();
    // What the last run left: Výlet's draft on the server.
    const std::string draft_path = path_with("/api/threads/{}/draft", server.chat_thread(d.trip));
    ASSERT_EQ(std::system(("curl -sf -o /dev/null -X POST -H 'Authorization: Bearer " + ticket +
                           "' -H 'content-type: application/json' -d '{\"body\":\"" + kLeft +
                           "\"}' '" + server.base_url() + draft_path + "'")
                              .c_str()),
              0);
    ASSERT_EQ(chat_draft(server, ticket, d.trip), kLeft);

    SignedInProgram sevo(server, "sevo-chat-drafts", walk_window());
    ASSERT_TRUE(sevo.shown());
    const Driver drive(sevo);
    ASSERT_TRUE(drive.ready(server));

    // A click on a row of the walk, done again until its page is asked for.
    auto open = [&](const std::string& id, const std::string& page) {
        const std::size_t before = request_count(server, page, "GET");
        return until_acted([&] { drive.click(at.at(id)); },
                           [&] { return request_count(server, page, "GET") > before; });
    };
    auto chat_page = [](std::int64_t space) { return path_with("/api/spaces/{}/chat", space); };
    // What Výlet's composer holds once its page has come, through the
    // clipboard: the composer has the keys once a chat opens.
    auto composer_text = [&] {
        std::string copied;
        (void)until_acted(
            [&] {
                on_display(sevo.display, "printf '' | xclip -selection clipboard");
                drive.key("ctrl+a ctrl+c");
            },
            [&] {
                copied = on_display(sevo.display, "xclip -o -selection clipboard").second;
                return copied == kLeft;
            },
            std::chrono::seconds(3));
        return copied;
    };
    // No draft of another chat took Výlet's text.
    auto nothing_moved = [&](const char* step) {
        for (const std::int64_t other : {petr, d.chat}) {
            for (const auto& body : request_bodies(server, path_with("/api/threads/{}/draft",
                                                                     server.chat_thread(other)),
                                                   "POST"))
                EXPECT_EQ(body.find(kLeft), std::string::npos)
                    << step << ": Výlet's draft was stored as " << other << "'s: " << body;
            EXPECT_EQ(chat_draft(server, ticket, other), "") << step;
        }
    };

    const std::string trip = "space-" + std::to_string(d.trip);
    ASSERT_TRUE(until_acted([&] { drive.click(at.at("place-teams")); },
                            [&] { return !server.requests_to(path_with("/api/spaces/{}/feed", d.general)).empty(); }))
        << "\"Týmy\" shows no channel";
    ASSERT_TRUE(open("space-" + std::to_string(d.general), path_with("/api/spaces/{}/feed", d.general)));
    auto chat_pages = [&] {
        std::size_t n = 0;
        for (const auto& r : server.requests())
            n += r.method == "GET" && r.path.find("/chat") != std::string::npos;
        return n;
    };
    const std::size_t chats = chat_pages();
    ASSERT_TRUE(until_acted([&] { drive.click(at.at("place-chat")); }, [&] { return chat_pages() > chats; }))
        << "\"Chat\" shows no chat";
    // From Petr's chat to Výlet, three times: each time Výlet shows its draft.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Each click waits for the window to draw the chat before it.
        ASSERT_TRUE(open("space-" + std::to_string(petr), chat_page(petr)));
        ASSERT_TRUE(open(trip, chat_page(d.trip)));
        EXPECT_EQ(composer_text(), kLeft) << "see " << drive.shot("sevo-chat-drafts-trip.png");
        nothing_moved("Petr's chat, then Výlet");
    }
    // From "Oběd" and from the calendar.
    ASSERT_TRUE(open("space-" + std::to_string(d.chat), chat_page(d.chat)));
    ASSERT_TRUE(open(trip, chat_page(d.trip)));
    EXPECT_EQ(composer_text(), kLeft) << "back from Oběd; see " << drive.shot("sevo-chat-drafts-obed.png");
    nothing_moved("Oběd, then Výlet");
    const std::size_t meetings = request_count(server, "/api/meetings", "GET");
    ASSERT_TRUE(until_acted([&] { drive.click(at.at("place-calendar")); },
                            [&] { return request_count(server, "/api/meetings", "GET") > meetings; }))
        << "the calendar does not open";
    const std::size_t back = chat_pages();
    ASSERT_TRUE(until_acted([&] { drive.click(at.at("chat-again")); }, [&] { return chat_pages() > back; }))
        << "\"Chat\" shows no chat after the calendar";
    ASSERT_TRUE(open(trip, chat_page(d.trip)));
    EXPECT_EQ(composer_text(), kLeft) << "back from the calendar; see "
                                      << drive.shot("sevo-chat-drafts-calendar.png");
    nothing_moved("the calendar, then Výlet");
    EXPECT_EQ(chat_draft(server, ticket, d.trip), kLeft);

    on_display(sevo.display, "xdotool key ctrl+q");
    EXPECT_EQ(sevo.program->wait(kTestBudget), 0);
}

} // namespace
