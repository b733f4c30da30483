/*
 * Turns configured ICE server URLs into one optional STUN URI and a list of TURN URIs with the
 * credentials written inside them. Each URL is first parsed strictly into scheme, host, port and
 * transport, then rebuilt from those parts, so only text that passed the checks is copied from it.
 * An entry that fails to parse is skipped without an error, and the rest still count.
 */
#include "ice_uri.hpp"

#include <cstdio>

namespace rtc::ice {
namespace {

bool host_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

// The dot admits forms with an embedded IPv4 tail, such as ::ffff:1.2.3.4. Only the characters are
// checked, not the address's structure.
bool ipv6_char(char c) {
    return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || (c >= '0' && c <= '9') || c == ':' || c == '.';
}

struct Url {
    std::string scheme; // "stun", "turn", "turns"
    std::string host;   // bracketed for IPv6
    unsigned port = 0;
    std::string transport; // "", "udp", "tcp"
};

std::optional<Url> read_url(std::string_view text) {
    Url url;
    auto colon = text.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    url.scheme = std::string(text.substr(0, colon));
    // Lowercased so that "TURN:" matches below and later comparisons can be exact.
    for (char& c : url.scheme)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    if (url.scheme != "stun" && url.scheme != "turn" && url.scheme != "turns")
        return std::nullopt;
    std::string_view rest = text.substr(colon + 1);
    if (rest.starts_with("//"))
        rest.remove_prefix(2);
    std::string_view query;
    if (auto q = rest.find('?'); q != std::string_view::npos) {
        query = rest.substr(q + 1);
        rest = rest.substr(0, q);
    }
    std::string_view port_text;
    if (rest.starts_with('[')) {
        auto close = rest.find(']');
        // A closing bracket at index 1 means "[]", an empty address.
        if (close == std::string_view::npos || close < 2)
            return std::nullopt;
        for (char c : rest.substr(1, close - 1))
            if (!ipv6_char(c))
                return std::nullopt;
        url.host = std::string(rest.substr(0, close + 1));
        rest.remove_prefix(close + 1);
        if (!rest.empty()) {
            if (rest[0] != ':')
                return std::nullopt;
            port_text = rest.substr(1);
        }
    } else {
        auto c = rest.find(':');
        // Without a colon, c is npos and substr takes all of rest. An unbracketed IPv6 address
        // fails: "fe80::1" gives host "fe80" and port text ":1", which is not a number.
        std::string_view host = rest.substr(0, c);
        if (host.empty())
            return std::nullopt;
        for (char ch : host)
            if (!host_char(ch))
                return std::nullopt;
        url.host = std::string(host);
        if (c != std::string_view::npos)
            port_text = rest.substr(c + 1);
    }
    // The ends_with test catches a colon with no digits after it, as in "host:", which is refused
    // instead of getting the default port.
    if (!port_text.empty() || rest.ends_with(':')) {
        // Five digits at most keep the sum below 100000, so it cannot overflow before the range
        // check.
        if (port_text.empty() || port_text.size() > 5)
            return std::nullopt;
        unsigned port = 0;
        for (char ch : port_text) {
            if (ch < '0' || ch > '9')
                return std::nullopt;
            port = port * 10 + static_cast<unsigned>(ch - '0');
        }
        if (port == 0 || port > 65535)
            return std::nullopt;
        url.port = port;
    } else {
        url.port = url.scheme == "turns" ? 5349 : 3478;
    }
    if (!query.empty()) {
        if (url.scheme == "stun")
            return std::nullopt;
        if (query == "transport=udp")
            url.transport = "udp";
        else if (query == "transport=tcp")
            url.transport = "tcp";
        else
            return std::nullopt;
    }
    return url;
}

} // namespace

std::string percent_encode(std::string_view text) {
    std::string out;
    // Unsigned, so that a byte above 127 prints as two hex digits, which with "%" and the
    // terminator fill hex exactly.
    for (unsigned char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

Uris uris(const std::vector<IceServer>& servers) {
    Uris out;
    for (const IceServer& server : servers) {
        for (const std::string& text : server.urls) {
            auto url = read_url(text);
            if (!url)
                continue;
            std::string where = url->host + ":" + std::to_string(url->port);
            if (url->scheme == "stun") {
                // The first valid STUN server wins; TURN servers are all kept, in order.
                if (!out.stun)
                    out.stun = "stun://" + where;
                continue;
            }
            std::string uri = url->scheme + "://" + percent_encode(server.username) + ":" +
                              percent_encode(server.credential) + "@" + where;
            if (!url->transport.empty())
                uri += "?transport=" + url->transport;
            out.turn.push_back(std::move(uri));
        }
    }
    return out;
}

} // namespace rtc::ice
