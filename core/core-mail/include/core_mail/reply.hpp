#pragma once
// The recipients and subject of an answer or a forward of a stored message.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core_mail/records.hpp"

namespace core_mail::reply {

// What the user asked for; any value but the first two forwards.
enum class Kind { Reply = 0, ReplyAll = 1, Forward = 2 };

// Bare addresses (no display names) and the subject of the new message.
struct Start {
    std::vector<std::string> to;
    std::vector<std::string> cc;
    std::string subject;
    bool operator==(const Start&) const = default;
};

// The recipients by kind; the own address (any letter case) is left out of a
// reply to all.
Start start(Kind kind, const mail::Message& message, const std::optional<std::string>& own_address);

// The prefix before the subject, freed of the answer and forward markers
// that earlier rounds of the conversation left in it.
std::string prefixed(std::string_view prefix, std::string_view subject);

} // namespace core_mail::reply
