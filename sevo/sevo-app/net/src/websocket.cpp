/*
 * Turns an address into an Opening and dials it into a connection the caller owns, reducing the
 * websocket layer's errors to their text.
 */
#include "sevo_app/net/websocket.hpp"

#include "http/tls_config.hpp"

namespace sevo_app::net {

core_base::Result<Opening, std::string> opening_request(const std::string& address) {
    auto o = websocket::opening_request(address);
    if (!o)
        return core_base::err(o.error().text());
    return std::move(o).value();
}

core_base::Result<std::unique_ptr<WsConnection>, std::string>
dial(const Opening& opening, DialLimits limits, int* refused_with) {
    if (refused_with)
        *refused_with = 0;
    if (opening.host.empty())
        return core_base::err(std::string("adresa bez serveru"));
    // Stays null unless the scheme is exactly "wss"; the comparison is case-sensitive.
    std::shared_ptr<const http::Tls> tls;
    if (opening.scheme == "wss")
        tls = ::http::tls::sign_in_tls_config();
    auto c = websocket::dial(opening, limits, std::move(tls));
    if (!c) {
        // The error string carries no separate status, so a refusal's status goes out here; other
        // failures leave the 0 set on entry.
        if (refused_with && c.error().kind == websocket::Error::Refused)
            *refused_with = c.error().status;
        return core_base::err(c.error().text());
    }
    return std::move(c).value();
}

} // namespace sevo_app::net
