#pragma once
// The call ticket: the app's server vouches for the user in one
// conversation's call, and the call server reads the ticket in the join.
#include "sevo_app/call/call.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace sevo_app::call {

struct Ticket {
    std::string ticket;
    std::string tag;
    std::string name;
};

// POST "{server}/api/threads/{thread}/call/ticket" (blocking). Nothing for
// any failure: the caller joins with the display name alone.
std::optional<Ticket> fetch_ticket(const TicketSource& source);

// Whether a ticket may go to the signalling address: only to the server's
// own host or to the account's calls address, and only over wss (ws to a
// loopback host alone). Any other room gets the display name only.
bool ticket_may_go(std::string_view signalling_url, const TicketSource& source);

} // namespace sevo_app::call
