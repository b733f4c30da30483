#pragma once
// The body of the requests that switch a server-side setting on or off.
#include <jsonkit/value.hpp>

#include <string>

namespace sevo_app::net {

// {"<key>": on}: the switch's new state, never left out when false.
jsonkit::Value flag_body(const std::string &key, bool on);

} // namespace sevo_app::net
