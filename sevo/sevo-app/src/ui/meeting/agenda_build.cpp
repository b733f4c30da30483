// The calendar's one list of items: the server's agenda with the user's
// meeting occurrences added, each occurrence under a key that leads back to
// its record.
#include "sevo_app/ui/meeting/planning.hpp"
#include "sevo_app/ui/meeting/time.hpp"

#include <algorithm>
#include <unordered_map>

namespace sevo_app::ui::meeting {

std::int64_t occurrence_key(std::int64_t meeting, std::int64_t n) {
    return -(meeting * 1000) - (n % 1000) - 1;
}

void build_agenda(Sevo& s) {
    net::Agenda agenda = s.planning.server_agenda.value_or(net::Agenda{});
    // A server without a calendar set up still lists the team's meetings.
    if (agenda.state.empty() || agenda.state == "off")
        agenda.state = "ok";
    s.planning.occurrence_index.clear();
    std::unordered_map<std::int64_t, std::int64_t> seen;
    for (std::size_t i = 0; i < s.loaded.meetings.size(); ++i) {
        const net::Occurrence& o = s.loaded.meetings[i];
        const std::int64_t key = occurrence_key(o.meeting, seen[o.meeting]++);
        // One the calendar cannot place (a time past the years its dates are
        // reckoned in) is left out: a time out of that range reads as the
        // epoch, so the agenda would list it under 1970. The others keep
        // their keys.
        if (!placeable(o.start) || !placeable(o.end))
            continue;
        s.planning.occurrence_index[key] = i;
        net::Meeting entry;
        entry.id = key;
        entry.title = o.organizer.name;
        entry.with = o.title;
        entry.start = o.start;
        entry.end = o.end;
        entry.place = o.link.value_or("");
        entry.cancelled = o.cancelled;
        for (const auto& invitee : o.invitees)
            entry.attendees.push_back(
                {invitee.email, invitee.name, invitee.answer == "none" ? "needs-action" : invitee.answer});
        agenda.meetings.push_back(std::move(entry));
    }
    std::stable_sort(agenda.meetings.begin(), agenda.meetings.end(),
                     [](const net::Meeting& a, const net::Meeting& b) {
                         return a.start != b.start ? a.start < b.start : a.end < b.end;
                     });
    s.loaded.agenda = std::move(agenda);
}

const net::Occurrence* occurrence_of(const Sevo& s, std::int64_t key) {
    const auto found = s.planning.occurrence_index.find(key);
    if (found == s.planning.occurrence_index.end() || found->second >= s.loaded.meetings.size())
        return nullptr;
    return &s.loaded.meetings[found->second];
}

const net::Meeting* booked_of(const Sevo& s, std::int64_t id) {
    if (id < 0 || !s.loaded.agenda)
        return nullptr;
    for (const auto& m : s.loaded.agenda->meetings)
        if (m.id == id)
            return &m;
    return nullptr;
}

} // namespace sevo_app::ui::meeting
