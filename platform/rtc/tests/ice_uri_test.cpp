// ICE server URLs turned into the agent's URIs.
#include "ice_uri.hpp"

#include <gtest/gtest.h>

namespace {

struct UriCase {
    std::vector<std::string> urls;
    std::string user, credential;
    std::optional<std::string> stun;
    std::vector<std::string> turn;
};

TEST(IceUris, ReadsStunAndTurnUrlsAndEncodesTheCredentials) {
    const std::vector<UriCase> cases = {
        {{"stun:stun.example.org:19302"}, "", "", "stun://stun.example.org:19302", {}},
        {{"stun:127.0.0.1"}, "", "", "stun://127.0.0.1:3478", {}},
        // The agent takes one STUN server: the first.
        {{"stun:a.example", "stun:b.example"}, "", "", "stun://a.example:3478", {}},
        {{"turn:127.0.0.1:3478?transport=udp"}, "user", "secret", std::nullopt,
         {"turn://user:secret@127.0.0.1:3478?transport=udp"}},
        {{"TURNS:turn.example:443?transport=tcp"}, "u", "c", std::nullopt, {"turns://u:c@turn.example:443?transport=tcp"}},
        {{"turns:turn.example"}, "u", "c", std::nullopt, {"turns://u:c@turn.example:5349"}},
        {{"turn:[::1]:3478"}, "u", "c", std::nullopt, {"turn://u:c@[::1]:3478"}},
        // No character of the user or the credential can move the host.
        {{"turn:127.0.0.1:3478"}, "a b@evil:1", "p:w@/?#%", std::nullopt,
         {"turn://a%20b%40evil%3A1:p%3Aw%40%2F%3F%23%25@127.0.0.1:3478"}},
        // Unreadable URLs are left out, the rest kept.
        {{"http://x.example", "turn:ho st", "turn:user@host", "turn:host:99999", "turn:host:0",
          "turn:host?transport=sctp", "stun:host?transport=udp", "turn:", "turn:[::1", "turn:127.0.0.1"},
         "u", "c", std::nullopt, {"turn://u:c@127.0.0.1:3478"}},
    };
    for (const auto& c : cases) {
        auto got = rtc::ice::uris({rtc::IceServer{c.urls, c.user, c.credential}});
        SCOPED_TRACE(c.urls.front());
        EXPECT_EQ(got.stun, c.stun);
        EXPECT_EQ(got.turn, c.turn);
    }
}

TEST(IceUris, KeepsEveryServersOwnCredential) {
    auto got = rtc::ice::uris({{{"turn:a.example"}, "ua", "ca"}, {{"turn:b.example?transport=tcp"}, "ub", "cb"}});
    EXPECT_EQ(got.turn, (std::vector<std::string>{"turn://ua:ca@a.example:3478", "turn://ub:cb@b.example:3478?transport=tcp"}));
}

} // namespace
