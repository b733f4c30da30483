/*
 * Decides whether an address may be opened: https with something after the scheme, or http to the
 * local machine. The exported check refuses spaces and control characters first, then compares the
 * scheme regardless of case, and for http passes the rest to the loopback test. That test cuts
 * away path, user info and port, in that order.
 */
#include "sevo_app/net/address.hpp"

#include <cctype>
#include <string>

namespace sevo_app::net {

namespace {

bool address_starts(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

bool address_loopback_host(std::string_view rest) {
    // A backslash ends the authority too, as browsers read it like a slash:
    // "example.com\@localhost" yields example.com, not localhost.
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#\\"));
    if (auto at = authority.rfind('@'); at != std::string_view::npos)
        authority = authority.substr(at + 1);
    std::string_view host = authority;
    if (!host.empty() && host.front() == '[') {
        auto close = host.find(']');
        if (close == std::string_view::npos)
            return false;
        host = host.substr(0, close + 1);
        return host == "[::1]";
    }
    host = host.substr(0, host.find(':'));
    std::string lower(host);
    for (auto& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "localhost")
        return true;
    // 127.a.b.c in plain dotted decimal.
    if (!lower.starts_with("127."))
        return false;
    int dots = 0;
    for (char c : lower) {
        if (c == '.')
            ++dots;
        else if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return dots == 3 && lower.back() != '.';
}

} // namespace

bool safe_browser_address(std::string_view address) {
    for (unsigned char c : address)
        if (c <= 0x20 || c == 0x7f)
            return false;
    if (address_starts(address, "https://"))
        return address.size() > 8;
    if (address_starts(address, "http://"))
        return address_loopback_host(address.substr(7));
    return false;
}

} // namespace sevo_app::net
