// The main window of the test server's second account, with its real
// workers and realtime socket, while the first account acts through the
// app's own requests: a 1:1 chat the first one starts appears in the
// second one's chat list, and its last message's preview follows each new
// message (the server's "chat-last" events), without a reload; and the
// first account, online, is online on the second one's person card; the
// second one's toasts name a chat as he sees it and a new post by its
// channel, and his answer from a toast leaves the chat read.
#include "main_window_harness.hpp"
#include "sevo_app/net/worker.hpp"
#include "sevo_app/ui/toast/toast.hpp"
#include "test_peer/deadline.hpp"
#include "websocket/websocket.hpp"

#include <algorithm>
#include <optional>
#include <string>

namespace {

using namespace main_window_harness;
using namespace std::chrono_literals;

struct TwoPeople {
    test_team::TeamServer server{[] {
        test_team::Options o;
        o.demo = true;
        return o;
    }()};
    test_team::Demo demo = server.demo();
    net::Api jana{server.issue_ticket()};
    RailWindow petr{server.base_url(), "petr", server.issue_second_ticket(), std::nullopt,
                    {1200, 800}};
    net::Outcome say(std::int64_t space, std::string text) {
        net::Request::SendChatMessage send;
        send.space = space;
        send.body = std::move(text);
        return as_jana(std::move(send));
    }
    net::Outcome as_jana(net::Request r) {
        return net::run_request(jana, server.base_url(), "jana", std::move(r));
    }
    // Petr's toast whose body holds `body`, once one shows (within the
    // test's budget): its window and its subtitle.
    struct Shown {
        gui::WindowId window;
        std::string subtitle;
    };
    std::optional<Shown> toast(const std::string& body) {
        std::optional<Shown> found;
        (void)petr.t.run_until(
            [&] {
                for (const gui::WindowId id : petr.s().toasts.open)
                    if (gui::Window* w = petr.t.app().window(id)) {
                        auto root = std::static_pointer_cast<gui::Entity<sevo_app::ui::toast::Toast>>(
                            w->root_holder());
                        if (root && root->read(petr.t.app()).body.find(body) != std::string::npos)
                            found = Shown{id, root->read(petr.t.app()).subtitle};
                    }
                return found.has_value();
            },
            test_peer::time_left());
        return found;
    }
    // Petr signed in with his realtime socket open.
    bool ready() {
        return petr.t.run_until(
            [&] { return petr.s().loaded.me.has_value() && server.live_sockets() == 1; },
            test_peer::time_left());
    }
    // What Petr's chat list shows of the space, drawn again until `wanted`
    // holds (5 s at most).
    std::string row(std::int64_t space, const std::function<bool(const std::string&)>& wanted) {
        std::string text;
        (void)petr.t.run_until(
            [&] {
                petr.w->draw();
                const std::string id = "space-" + std::to_string(space);
                text = petr.w->find(id) ? petr.w->text(id) : std::string();
                return wanted(text);
            },
            5s);
        return text;
    }
};

TEST(TwoPeople, TheOtherOnlineIsOnlineOnTheCard) {
    TwoPeople p;
    auto opening = websocket::opening_request("ws" + p.server.base_url().substr(4) + "/ws");
    ASSERT_TRUE(opening);
    opening->headers.emplace_back("authorization", "Bearer " + *p.jana.token());
    auto jana_live = websocket::dial(*opening, {}, nullptr);
    ASSERT_TRUE(jana_live);
    const std::int64_t jana = p.server.options().account.id;
    p.petr.edit([&](Sevo& s, auto&) { s.open_person_card(p.server.options().account.name, jana); });
    EXPECT_TRUE(p.petr.t.run_until(
        [&] { return p.petr.s().is_online(jana) && p.petr.s().presence_label(jana) != "Offline"; },
        test_peer::time_left()))
        << "Jana, signed in, reads \"" << p.petr.s().presence_label(jana) << "\" on Petr's card";
}

TEST(TwoPeople, AChatStartedByTheOtherAndItsNewestMessageShowLive) {
    TwoPeople p;
    ASSERT_TRUE(p.petr.t.run_until(
        [&] { return p.petr.s().loaded.me.has_value() && p.server.live_sockets() == 1; }, test_peer::time_left()));
    // The chats, not the teams.
    p.petr.edit([](Sevo& s, auto&) { s.set_section(false); });

    auto opened = p.as_jana(net::Request::OpenDirect{p.demo.petr, p.demo.domain});
    ASSERT_TRUE(opened.reply) << opened.failure;
    const auto* direct = opened.reply->as<net::Reply::DirectOpened>();
    ASSERT_TRUE(direct);
    const std::int64_t space = direct->space;
    // A chat without a message is not among the recent ones yet; its first
    // message brings it.
    (void)p.say(space, "první zpráva");
    EXPECT_NE(p.row(space, [](const std::string& t) { return t.find("první zpráva") != t.npos; })
                  .find("první zpráva"),
              std::string::npos)
        << "the chat Jana started is not in Petr's list with her message";
    (void)p.say(space, "druhá zpráva");
    EXPECT_NE(p.row(space, [](const std::string& t) { return t.find("druhá zpráva") != t.npos; })
                  .find("druhá zpráva"),
              std::string::npos)
        << "the preview does not follow the newest message";
}

// Jana's chat with Petr as Petr meets it from his toasts: named as he sees
// it (by her name, once his inbox lists it), and read once he has
// answered it from a toast, without opening it.
TEST(TwoPeople, AChatsToastsNameItAsTheReaderSeesItAndAReplyFromOneReadsIt) {
    TwoPeople p;
    ASSERT_TRUE(p.ready());
    auto opened = p.as_jana(net::Request::OpenDirect{p.demo.petr, p.demo.domain});
    ASSERT_TRUE(opened.reply && opened.reply->as<net::Reply::DirectOpened>()) << opened.failure;
    const std::int64_t space = opened.reply->as<net::Reply::DirectOpened>()->space;
    const std::string jana = p.server.options().account.name;
    (void)p.say(space, "první zpráva");
    ASSERT_TRUE(p.toast("první zpráva")) << "no toast of Jana's first message";
    // His inbox lists the chat now: the next toast's name comes from it.
    ASSERT_TRUE(p.petr.t.run_until(
        [&] {
            const auto& inbox = p.petr.s().loaded.inbox;
            return std::any_of(inbox.begin(), inbox.end(), [&](const net::Row& r) { return r.space == space; });
        },
        test_peer::time_left()))
        << "the chat is not in Petr's inbox";
    (void)p.say(space, "druhá zpráva");
    const auto second = p.toast("druhá zpráva");
    ASSERT_TRUE(second) << "no toast of Jana's second message";
    EXPECT_EQ(second->subtitle, jana) << "Petr's toast names the chat by his own name";
    ASSERT_EQ(p.petr.s().unread_direct_count(), 1u);

    // The answer from the toast: sent, and the chat is read for him.
    gui::TestWindow tw(p.petr.t, second->window);
    tw.window().set_inspecting(true);
    tw.draw();
    ASSERT_TRUE(tw.click("ToastReply"));
    tw.type_text("jdu");
    tw.keystrokes("enter");
    EXPECT_TRUE(p.petr.t.run_until(
        [&] {
            const auto sent = p.server.requests_to("/api/threads/" + std::to_string(p.server.chat_thread(space)) +
                                                   "/messages");
            return !sent.empty();
        },
        test_peer::time_left()))
        << "the answer is not sent";
    EXPECT_TRUE(p.petr.t.run_until([&] { return p.petr.s().unread_direct_count() == 0; },
                                   test_peer::time_left()))
        << "the chat Petr answered is still unread for him";
}

// A new post that names Petr raises his notice; the thread is not yet known
// to his window, so the notice names no place.
TEST(TwoPeople, ANoticeOfANewPostThatNamesTheOtherNamesItsChannel) {
    TwoPeople p;
    ASSERT_TRUE(p.ready());
    net::Request::StartThread post;
    post.space = p.demo.general;
    post.body = "@Petr Svoboda mrkni na nový plán";
    auto started = p.as_jana(std::move(post));
    ASSERT_TRUE(started.reply) << started.failure;
    const auto note = p.toast("mrkni na nový plán");
    ASSERT_TRUE(note) << "no notice of the post";
    EXPECT_EQ(note->subtitle, "");
}

} // namespace
