#pragma once
// The parts of an absolute address that the transports check: scheme, host,
// port (the scheme's default when none is written) and the rest.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace http::url {

struct Parts {
    std::string scheme; // lower case
    std::string host;   // lower case, IPv6 without brackets
    std::uint16_t port = 0;
    bool port_given = false;
    std::string target; // path and query, "/" when empty
};

// True when the text holds no space and no control character (below 0x20,
// and 0x7F): nothing in it can end a request line or start a header.
bool printable(std::string_view text);

// Nothing when the text is not "scheme://authority..." with a host, or when
// it is not printable.
std::optional<Parts> parse(std::string_view address);

// 127.0.0.0/8, ::1 and "localhost".
bool is_loopback(std::string_view host);

} // namespace http::url
