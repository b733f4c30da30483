#include "sevo_app/call/ticket.hpp"

#include "http/client.hpp"
#include "http/tls_config.hpp"
#include "http/url.hpp"
#include "jsonkit/read.hpp"

namespace sevo_app::call {

std::optional<Ticket> fetch_ticket(const TicketSource& source) {
    http::Request request;
    request.method = "POST";
    request.url = source.server + "/api/threads/" + std::to_string(source.thread) + "/call/ticket";
    if (source.token)
        request.headers.emplace_back("authorization", "Bearer " + *source.token);
    request.body_limit = 10'485'760;
    // The call waits for the ticket before it joins: a silent server must
    // not hold it for longer than a connection attempt.
    request.time_limit = std::chrono::seconds(15);
    http::Client client(http::tls::sign_in_tls_config());
    auto reply = client.perform(request);
    if (!reply || reply->body_error || reply->status < 200 || reply->status > 299)
        return std::nullopt;
    auto value = jsonkit::parse(reply->body);
    if (!value || !value->is_object())
        return std::nullopt;
    auto text = [&](const char* key) -> const std::string* {
        const jsonkit::Value* v = value->get(key);
        return v ? v->as_string() : nullptr;
    };
    const std::string* ticket = text("ticket");
    const std::string* tag = text("tag");
    const std::string* name = text("name");
    if (!ticket || !tag || !name)
        return std::nullopt;
    return Ticket{*ticket, *tag, *name};
}

bool ticket_may_go(std::string_view signalling_url, const TicketSource& source) {
    auto room = http::url::parse(signalling_url);
    if (!room)
        return false;
    if (room->scheme != "wss" && !(room->scheme == "ws" && http::url::is_loopback(room->host)))
        return false;
    // The same host and port as the web address, whose scheme's default port
    // (80, 443) is also its WebSocket's.
    auto same_place = [&](const std::optional<std::string>& address) {
        if (!address)
            return false;
        auto at = http::url::parse(*address);
        return at && at->host == room->host && at->port == room->port;
    };
    return same_place(source.server) || same_place(source.calls);
}

} // namespace sevo_app::call
