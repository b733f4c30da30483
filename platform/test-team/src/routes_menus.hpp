#pragma once
// The routes the channel menus send: the account's own choices of a space it
// is in (pinned, hidden, how loud) and archiving or deleting a team's
// channel, which its owners may do, or its members where the team allows.
// Each answers from the space and the request's JSON body and, after a
// change, tells the client its spaces changed.
#include "model.hpp"
#include "test_peer/server.hpp"

namespace test_team::menus {

using SpaceRoute = test_peer::Response (*)(model::Model& m, model::Space& s,
                                           const jsonkit::Value& body);

// {"on": flag}
test_peer::Response space_pin(model::Model& m, model::Space& s, const jsonkit::Value& body);
test_peer::Response space_hide(model::Model& m, model::Space& s, const jsonkit::Value& body);
// {"loudness": "normal" | "mentions" | "muted"}
test_peer::Response space_loudness(model::Model& m, model::Space& s, const jsonkit::Value& body);
// {"archived": flag}; the general channel stays.
test_peer::Response space_archive(model::Model& m, model::Space& s, const jsonkit::Value& body);
// {}: the channel leaves every list, restorable; the general channel stays.
test_peer::Response space_delete(model::Model& m, model::Space& s, const jsonkit::Value& body);

} // namespace test_team::menus
