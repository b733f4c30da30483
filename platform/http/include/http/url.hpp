#pragma once
// The parts of an absolute address that the transports check: scheme, host,
// port (the scheme's default when none is written) and the rest.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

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

// Scheme, host and port alike.
bool same_origin(const Parts& a, const Parts& b);

// The hops of one request that follows its redirects by hand. Credentials,
// the request's body and the program's own headers were given for the origin
// of the first address; they go only while every hop so far stayed there.
// A hop from https to plain http is never taken.
class Hops {
public:
    explicit Hops(Parts first) : home_(std::move(first)), here_(home_) {}
    // Moves on to the next address; false, without moving, when it would
    // take the request from https to plain http.
    bool follow(Parts next);
    // True while no hop has left the first address's origin; once one has,
    // false for the rest of the request, even back at that origin.
    bool home() const { return !left_; }
    const Parts& here() const { return here_; }

private:
    Parts home_;
    Parts here_;
    bool left_ = false;
};

} // namespace http::url
