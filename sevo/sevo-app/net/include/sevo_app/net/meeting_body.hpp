#pragma once
// The JSON body with which a meeting is created or changed, built on the UI
// thread from the meeting dialog (or a meeting dragged in the calendar) and
// sent unchanged by CreateMeeting or UpdateMeeting.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "sevo_core/meeting.hpp"
#include "sevo_core/who.hpp"
#include "jsonkit/value.hpp"

namespace sevo_app::net {

// What the dialog edits: a new meeting, a whole series, or one occurrence.
struct NewMeeting {};
struct WholeSeries {};
struct OneOccurrence {
    std::int64_t occurrence = 0;
};

struct MeetingForm {
    std::vector<sevo_core::who::Who> people; // sent by id only
    std::vector<std::string> emails;
    bool all_day = false;
    bool online = false;
    sevo_core::meeting::Repeat repeat;
    std::optional<std::int64_t> space;
    std::variant<NewMeeting, WholeSeries, OneOccurrence> editing;
};

// The local zone at the meeting's start: minutes east of UTC, and the zone's
// name when known.
struct MeetingZone {
    std::int64_t tz_offset = 0;
    std::optional<std::string> tz;
};

// "title", "body", "start", "end", "all_day", "repeat", "tz_offset",
// "people", "emails"; then "domain", "online", "space" for a new meeting or
// "occurrence" for an existing one; "tz" last when the zone's name is known.
jsonkit::Object meeting_body(const MeetingForm& form, std::int64_t domain, std::string_view title,
                            std::string_view body, std::int64_t start, std::int64_t end,
                            const MeetingZone& zone);

} // namespace sevo_app::net
