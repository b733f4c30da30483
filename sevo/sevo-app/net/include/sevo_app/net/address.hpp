#pragma once
// Whether an address that came from a server may be handed to the browser.
#include <string_view>

namespace sevo_app::net {

// True for an https address, or an http one whose host is this machine
// (localhost, 127.0.0.0/8, [::1]), with no white space or control
// characters anywhere.
bool safe_browser_address(std::string_view address);

} // namespace sevo_app::net
