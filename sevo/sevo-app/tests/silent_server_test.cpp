// The main window against the loopback team server with its demo team,
// while the server does not answer as it should. A channel opened while the
// server is silent says "Načítání…" from the click on, and the banner
// "Server neodpovídá" once the request gives up; when the server answers
// again the word goes and the channel comes, with nothing done in the
// window meanwhile. A chat page too big to take is said to be refused, in
// Czech, not left to read as a connection under way.
#include "main_window_harness.hpp"

#include "sevo_app/net/transport.hpp"
#include "test_peer/deadline.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace {

using main_window_harness::SignedInDemo;
using namespace std::chrono_literals;

std::filesystem::path shot(const char* name) {
    return std::filesystem::temp_directory_path() / name;
}

// The banner's text, empty when no banner is drawn.
std::string banner(gui::TestWindow& w) {
    return w.find("banner-text") ? w.text("banner-text") : std::string();
}

// Opens the demo's space through the strip's place `place` and its row.
void open_space(SignedInDemo& h, const char* place, std::int64_t space, const char* png) {
    gui::TestWindow& w = *h.main;
    (void)h.learn(place, shot(png));
    ASSERT_TRUE(w.click(place));
    h.t.run_until_parked();
    const std::string row = "space-" + std::to_string(space);
    (void)h.learn(row, shot(png));
    ASSERT_TRUE(w.click(row));
}

TEST(SilentServer, ASilenceIsSaidFromItsStartAndItsWordGoesWhenTheServerAnswers) {
    SignedInDemo h;
    gui::TestWindow& w = *h.main;
    const char* png = "sevo-silent-server.png";
    h.server.http().fall_silent(true);
    open_space(h, "place-teams", h.d.second, png);
    // At once, before any request has given up.
    ASSERT_TRUE(h.shows([&] { return w.find("space-waiting") && w.text("space-waiting") == "Načítání…"; },
                        "\"Načítání…\" in the channel asked for"));
    EXPECT_FALSE(h.s().loaded.error_text) << *h.s().loaded.error_text;
    // The request gives up on the server (its 20 s without a byte).
    ASSERT_TRUE(h.shows([&] { return banner(w) == "Server neodpovídá"; }, "\"Server neodpovídá\""));
    EXPECT_EQ(w.text("space-waiting"), "Načítání…");

    // Answering again, it is heard without anything done in the window;
    // the window's clock runs on meanwhile, as an idle window's does.
    h.server.http().fall_silent(false);
    EXPECT_TRUE(h.shows(
        [&] {
            h.t.advance_clock(1s);
            return banner(w).empty() && !w.find("space-waiting");
        },
        "the channel shown and the banner gone once the server answers"))
        << "banner: " << banner(w);
    h.t.app().quit();
}

// A chat page of 100,000 messages, over ten megabytes.
std::string huge_chat_page(std::int64_t space, std::int64_t author) {
    std::string page = "{\"space\":" + std::to_string(space) + ",\"messages\":[";
    for (int i = 1; i <= 100'000; ++i) {
        if (i > 1)
            page += ',';
        page += "{\"id\":" + std::to_string(i) + ",\"author\":{\"id\":" + std::to_string(author) +
                ",\"name\":\"Petr Svoboda\"},\"body\":\"Zpráva číslo " + std::to_string(i) +
                " z dlouhé historie\",\"at\":1700000000}";
    }
    return page + "]}";
}

TEST(SilentServer, AnAnswerTooBigToTakeIsSaidToBeRefused) {
    SignedInDemo h;
    gui::TestWindow& w = *h.main;
    const std::string page = huge_chat_page(h.d.chat, h.d.petr);
    ASSERT_GT(page.size(), sevo_app::net::kTextLimit);
    const std::string chat = "/api/spaces/" + std::to_string(h.d.chat) + "/chat";
    h.server.http().on("GET", chat,
                       [page](const test_peer::Request&) { return test_peer::Response::json(200, page); });
    open_space(h, "place-chat", h.d.chat, "sevo-too-big.png");
    h.after(chat, "GET", 0);
    EXPECT_TRUE(h.shows(
        [&] { return banner(w) == "Odpověď serveru je příliš velká, program ji nepřijal"; },
        "the refusal of the page for its size"))
        << "banner: " << banner(w);
    h.t.app().quit();
}

} // namespace
