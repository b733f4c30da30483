/*
 * Splits addresses into lower-cased scheme and host, port and request target, and compares the
 * results as origins. The origin comparison then tells a chain of redirects whether it has left
 * its first origin, which it can do only once. Hosts are compared as text, without any name
 * lookup.
 */
#include "http/url.hpp"

#include "core_base/text.hpp"

#include <arpa/inet.h>

#include <cctype>

namespace http::url {

namespace {
// Schemes are not limited here: "ftp" parses too and gets 80.
std::uint16_t default_port(const std::string& scheme) {
    return (scheme == "https" || scheme == "wss") ? 443 : 80;
}
} // namespace

// Refuses spaces, control bytes and DEL, which could split a request line; bytes above 0x7F pass.
bool printable(std::string_view text) {
    for (unsigned char c : text)
        if (c <= 0x20 || c == 0x7F)
            return false;
    return true;
}

std::optional<Parts> parse(std::string_view address) {
    if (!printable(address))
        return std::nullopt;
    std::size_t sep = address.find("://");
    if (sep == std::string_view::npos || sep == 0)
        return std::nullopt;
    Parts p;
    p.scheme = core_base::text::ascii_lower(address.substr(0, sep));
    for (char c : p.scheme)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return std::nullopt;
    std::string_view rest = address.substr(sep + 3);
    std::size_t end = 0;
    while (end < rest.size() && rest[end] != '/' && rest[end] != '?' && rest[end] != '#')
        ++end;
    // npos marks an address with nothing after the authority.
    if (end == rest.size())
        end = std::string_view::npos;
    std::string_view authority = rest.substr(0, end);
    p.target = end == std::string_view::npos ? "/" : std::string(rest.substr(end));
    if (!p.target.empty() && p.target[0] != '/')
        p.target = "/" + p.target;
    if (std::size_t hash = p.target.find('#'); hash != std::string::npos)
        p.target.resize(hash);
    // User information before the last '@' is dropped, not stored.
    if (std::size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    std::string_view port_text;
    if (!authority.empty() && authority[0] == '[') {
        std::size_t close = authority.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        p.host = core_base::text::ascii_lower(authority.substr(1, close - 1));
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after[0] != ':')
                return std::nullopt;
            port_text = after.substr(1);
        }
    } else {
        // The last colon starts the port; with none, the whole authority is the host.
        std::size_t colon = authority.rfind(':');
        p.host = core_base::text::ascii_lower(authority.substr(0, colon));
        if (colon != std::string_view::npos)
            port_text = authority.substr(colon + 1);
    }
    if (p.host.empty())
        return std::nullopt;
    p.port = default_port(p.scheme);
    if (!port_text.empty()) {
        unsigned long v = 0;
        for (char c : port_text) {
            if (!std::isdigit(static_cast<unsigned char>(c)))
                return std::nullopt;
            v = v * 10 + static_cast<unsigned long>(c - '0');
            // Checked at each digit, so a long run of digits cannot overflow v.
            if (v > 65535)
                return std::nullopt;
        }
        p.port = static_cast<std::uint16_t>(v);
        p.port_given = true;
    }
    return p;
}

// The name is compared in lower case, as parse leaves it.
bool is_loopback(std::string_view host) {
    std::string h(host);
    if (h == "localhost")
        return true;
    in_addr v4{};
    if (inet_pton(AF_INET, h.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, h.c_str(), &v6) == 1)
        return IN6_IS_ADDR_LOOPBACK(&v6);
    return false;
}

bool same_origin(const Parts& a, const Parts& b) {
    return a.scheme == b.scheme && a.host == b.host && a.port == b.port;
}

bool Hops::follow(Parts next) {
    // A refused hop changes nothing: here_ and left_ stay as they were.
    if (here_.scheme == "https" && next.scheme != "https")
        return false;
    // Once set, this stays set, even if a later hop returns to the first origin.
    left_ = left_ || !same_origin(home_, next);
    here_ = std::move(next);
    return true;
}

} // namespace http::url
