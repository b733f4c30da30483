#pragma once
// The routes of browsing a domain and of managing one channel: the domain's
// teams and channels, joining a channel, and a channel's name, description,
// moderation and moderators. Each changes the model and tells the client
// its spaces changed.
#include "model.hpp"
#include "test_peer/server.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace test_team::manage {

// What a route is given: the model (locked), the path's ids and the body.
struct Call {
    model::Model& m;
    const std::vector<std::int64_t>& ids;
    const jsonkit::Value& body;
};

test_peer::Response domain_teams(const Call& c);
test_peer::Response domain_channels(const Call& c);
// The account joins a channel it is not in; nothing for a space it is in
// already or that does not exist, which the space's own route answers.
std::optional<test_peer::Response> join_channel(const Call& c);
// A channel's name ("name"), for those who may edit the channel.
test_peer::Response rename_channel(const Call& c, model::Space& s);
test_peer::Response channel_topic(const Call& c);
test_peer::Response channel_moderation(const Call& c);
test_peer::Response channel_moderators(const Call& c);

} // namespace test_team::manage
