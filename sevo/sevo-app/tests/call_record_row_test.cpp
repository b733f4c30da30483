// A call that ends in a chat leaves its record as the chat's last message:
// the chat list's row previews it as the record's title, without the "Vy: "
// of the user's own messages, as the main window shows it live from the
// test server once the caller's own call is over.
#include "main_window_harness.hpp"
#include "sevo_app/net/worker.hpp"
#include "test_peer/deadline.hpp"

namespace {

using namespace main_window_harness;

TEST(CallRecordRow, TheChatRowPreviewsAnEndedCallByItsTitle) {
    test_team::Options o;
    o.demo = true;
    test_team::TeamServer server(o);
    const test_team::Demo d = server.demo();
    RailWindow jana{server.base_url(), "jana", server.issue_ticket(), std::nullopt, {1200, 800}};
    net::Api own(server.issue_ticket());
    auto as_jana = [&](net::Request r) { return net::run_request(own, server.base_url(), "jana", std::move(r)); };
    ASSERT_TRUE(jana.t.run_until(
        [&] { return jana.s().loaded.me.has_value() && server.live_sockets() == 1; }, test_peer::time_left()));
    // The chats, not the teams.
    jana.edit([](Sevo& s, auto&) { s.set_section(false); });

    // Jana calls the group chat and gives up before anybody comes.
    auto started = as_jana(net::Request::StartCall{d.chat, "audio"});
    const auto* call = started.reply ? started.reply->as<net::Reply::CallStarted>() : nullptr;
    ASSERT_TRUE(call) << started.failure;
    (void)as_jana(net::Request::SetCallPresence{call->call, true});
    (void)as_jana(net::Request::SetCallPresence{call->call, false});

    const std::string id = "space-" + std::to_string(d.chat);
    std::string row;
    (void)jana.t.run_until(
        [&] {
            jana.w->draw();
            row = jana.w->find(id) ? jana.w->text(id) : std::string();
            return row.find("Zmeškaný hovor") != std::string::npos;
        },
        test_peer::time_left());
    EXPECT_NE(row.find("Zmeškaný hovor"), std::string::npos) << row;
    EXPECT_EQ(row.find("Vy:"), std::string::npos) << row;
}

} // namespace
