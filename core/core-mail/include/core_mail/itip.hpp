#pragma once
// Meeting invitations carried as a message's calendar text: the first event
// read into a record, and the participant's answer written as a REPLY
// calendar and the message that takes it to the organizer.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core_mail/records.hpp"

namespace core_mail::itip {

struct PartStat {
    enum Kind : std::uint8_t { NeedsAction, Accepted, Tentative, Declined };
    Kind kind = NeedsAction;

    // Trimmed, ASCII case ignored; anything unknown is NeedsAction.
    static PartStat parse(std::string_view text);
    // "NEEDS-ACTION", "ACCEPTED", "TENTATIVE", "DECLINED".
    const char* text() const;
    bool operator==(const PartStat&) const = default;
};

struct Attendee {
    std::string name;
    std::string address; // lower case, no "mailto:"
    PartStat partstat;
    bool operator==(const Attendee&) const = default;
};

enum class Recurrence : std::uint8_t { None, Daily, Weekdays, Weekly, Monthly };

// Times are seconds since 1970 UTC; an all-day date is its UTC midnight.
struct CalendarEvent {
    std::string uid;
    std::vector<Attendee> attendees;
    std::string summary;
    std::string description;
    std::optional<std::pair<std::string, std::string>> organizer; // (name, address)
    std::optional<std::string> location;
    std::optional<std::string> url;
    std::optional<std::string> tzid;
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::int64_t stamp = 0;
    std::uint32_t sequence = 0;
    bool all_day = false;
    Recurrence repeat = Recurrence::None;
    bool cancelled = false;
    bool operator==(const CalendarEvent&) const = default;
};

struct Invite {
    std::string method; // upper case; empty when absent
    std::optional<std::int64_t> recurrence_id;
    CalendarEvent event;
    bool operator==(const Invite&) const = default;
};

// The first event of the text; none without a complete event with a UID,
// or when its start or end cannot be read.
std::optional<Invite> parse(std::string_view text);

// A REPLY calendar in which the person is the only attendee, with the status,
// stamped `now`; lines escaped and folded at 75 octets.
std::string reply(const CalendarEvent& event, const std::string& name, const std::string& address, PartStat status,
                  std::int64_t now);

// The message that takes the reply to the organizer, "{label}: {summary}"
// as subject and text; none when the event names no organizer.
std::optional<mail::Draft> answer(const CalendarEvent& event, const std::string& name, const std::string& address,
                                  PartStat status, std::int64_t now, const std::string& label);

} // namespace core_mail::itip
