/*
 * Builds the JSON object for a meeting from the filled form and from the title, text, times and
 * zone the caller passes beside it. The members common to every case come first, then those that
 * depend on what the form is editing. Start and end go out as given.
 */
#include "sevo_app/net/meeting_body.hpp"

namespace sevo_app::net {

jsonkit::Object meeting_body(const MeetingForm& form, std::int64_t domain, std::string_view title,
                            std::string_view body, std::int64_t start, std::int64_t end,
                            const MeetingZone& zone) {
    jsonkit::Array people;
    people.reserve(form.people.size());
    for (const auto& who : form.people)
        people.push_back(jsonkit::Value(who.id));
    jsonkit::Array emails;
    emails.reserve(form.emails.size());
    for (const auto& email : form.emails)
        emails.push_back(jsonkit::Value(email));

    jsonkit::Object o;
    o.push("title", jsonkit::Value(title));
    o.push("body", jsonkit::Value(body));
    o.push("start", jsonkit::Value(start));
    o.push("end", jsonkit::Value(end));
    o.push("all_day", jsonkit::Value(form.all_day));
    // A rule this build does not know goes out as "none".
    o.push("repeat", jsonkit::Value(form.repeat.word()));
    o.push("tz_offset", jsonkit::Value(zone.tz_offset));
    o.push("people", std::move(people));
    o.push("emails", std::move(emails));
    // Domain, online and space are sent for a new meeting only. An edit carries an occurrence
    // instead, so a change of those three in the form does not reach the body.
    if (std::holds_alternative<NewMeeting>(form.editing)) {
        o.push("domain", jsonkit::Value(domain));
        o.push("online", jsonkit::Value(form.online));
        o.push("space", form.space ? jsonkit::Value(*form.space) : jsonkit::Value());
    } else if (const auto* one = std::get_if<OneOccurrence>(&form.editing)) {
        o.push("occurrence", jsonkit::Value(one->occurrence));
    } else {
        // Neither a new meeting nor a single occurrence: the member is sent as an explicit null,
        // not left out.
        o.push("occurrence", jsonkit::Value());
    }
    // Left out when absent, unlike space above, which becomes null.
    if (zone.tz)
        o.push("tz", jsonkit::Value(*zone.tz));
    return o;
}

} // namespace sevo_app::net
