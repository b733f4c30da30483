#pragma once
// What the walks through the demo's chats share: a window of a given size,
// a direct chat of Jana and Petr added to the demo, and that chat listed in
// a headless window as the real program lists it from its start.
#include "main_window_harness.hpp"

#include <cstdint>

namespace petrs_chat {

inline sevo_app::ui::WindowPrefs sized_window(float w, float h) {
    sevo_app::ui::WindowPrefs prefs;
    prefs.w = w;
    prefs.h = h;
    return prefs;
}

// The chat, listed by its message; gives its space.
inline std::int64_t with_petrs_chat(test_team::TeamServer& server) {
    const test_team::Demo d = server.demo();
    const std::int64_t chat = server.add_chat(d.domain, {d.petr});
    server.add_chat_message(chat, d.petr, "Ahoj, máš chvilku?");
    return chat;
}

// The chat added after the window signed in, listed once the user's record
// is read again.
inline std::int64_t listed_petrs_chat(main_window_harness::SignedIn& h) {
    const std::int64_t chat = with_petrs_chat(h.server);
    h.entity().update(h.t.app(), [](sevo_app::ui::Sevo& s, auto&) {
        s.queue(sevo_app::net::Request::LoadMe{});
    });
    EXPECT_TRUE(h.t.run_until([&] { return h.s().find_space(chat) != nullptr; }, test_peer::time_left()))
        << "headless: the chat with Petr is not listed";
    return chat;
}

// The chat Petr opened with the user since the window read the user's
// record (as after a restart), so the window's record does not hold it;
// the server keeps it under the name Petr opened it by, the user's own.
inline std::int64_t unlisted_chat_named_as_petr_opened_it(main_window_harness::SignedIn& h) {
    const std::int64_t chat = with_petrs_chat(h.server);
    h.server.keep_space_name(chat, h.server.options().account.name);
    EXPECT_EQ(h.s().find_space(chat), nullptr) << "headless: the chat is listed already";
    return chat;
}

} // namespace petrs_chat
