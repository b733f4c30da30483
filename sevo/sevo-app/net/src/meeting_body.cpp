#include "sevo_app/net/meeting_body.hpp"

namespace sevo_app::net {

::json::Object meeting_body(const MeetingForm& form, std::int64_t domain, std::string_view title,
                            std::string_view body, std::int64_t start, std::int64_t end,
                            const MeetingZone& zone) {
    ::json::Array people;
    people.reserve(form.people.size());
    for (const auto& who : form.people)
        people.push_back(::json::Value(who.id));
    ::json::Array emails;
    emails.reserve(form.emails.size());
    for (const auto& email : form.emails)
        emails.push_back(::json::Value(email));

    ::json::Object o;
    o.push("title", ::json::Value(title));
    o.push("body", ::json::Value(body));
    o.push("start", ::json::Value(start));
    o.push("end", ::json::Value(end));
    o.push("all_day", ::json::Value(form.all_day));
    // A rule this build does not know goes out as "none".
    o.push("repeat", ::json::Value(form.repeat.word()));
    o.push("tz_offset", ::json::Value(zone.tz_offset));
    o.push("people", std::move(people));
    o.push("emails", std::move(emails));
    if (std::holds_alternative<NewMeeting>(form.editing)) {
        o.push("domain", ::json::Value(domain));
        o.push("online", ::json::Value(form.online));
        o.push("space", form.space ? ::json::Value(*form.space) : ::json::Value());
    } else if (const auto* one = std::get_if<OneOccurrence>(&form.editing)) {
        o.push("occurrence", ::json::Value(one->occurrence));
    } else {
        o.push("occurrence", ::json::Value());
    }
    if (zone.tz)
        o.push("tz", ::json::Value(*zone.tz));
    return o;
}

} // namespace sevo_app::net
