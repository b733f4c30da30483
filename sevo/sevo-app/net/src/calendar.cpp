// The calendar agenda, the weather, booking and free/busy times.
#include "run.hpp"
#include "sevo_app/net/decode.hpp"
#include "sevo_app/net/read.hpp"

namespace sevo_app::net {

namespace {

// Begins with "?", so it must come directly after the path, and further parameters must be joined
// with "&".
std::string calendar_who(const Exchange& call) {
    return "?who=" + encode(call.who);
}

// Used both for a plain load and after a new calendar key, so either request ends in the same
// Reply::Agenda.
Outcome calendar_agenda(const Exchange& call) {
    return load_reply(call, "/api/agenda" + calendar_who(call), decode_agenda,
                      [](Agenda agenda) { return Reply::Agenda{std::move(agenda)}; });
}

// Shared end of booking, moving, cancelling, handing over and inviting. The server's answer is not
// read: success yields an empty BookingChanged, which carries no details of the new state.
Outcome calendar_booking(const Exchange& call, const std::string& path, const jsonkit::Value& body) {
    auto sent = post_json(call.api, call.url(path), body);
    return sent ? Outcome::of(Reply::BookingChanged{}) : Outcome::failed(std::move(sent).error());
}

std::string calendar_booking_path(std::int64_t booking, const char* what) {
    return "/api/calendar/" + body::id(booking) + "/" + what;
}

// The member, or null when it is missing.
const jsonkit::Value& calendar_member(const jsonkit::Value& v, const char* key) {
    // Static because the function returns a reference, which has to stay valid after the call. A
    // found member, by contrast, lives only as long as the value it was taken from.
    static const jsonkit::Value none = nullptr;
    const auto* m = v.get(key);
    return m ? *m : none;
}

} // namespace

Outcome run(const Exchange& call, Request::LoadAgenda&) {
    return calendar_agenda(call);
}

// Separates a failed request or undecodable text, which are reported, from an answer without a
// usable "sky", which counts as nothing to show.
Outcome run(const Exchange& call, Request::LoadWeather&) {
    auto got = get(call.api, call.url("/api/weather" + calendar_who(call)));
    if (!got)
        return Outcome::failed(std::move(got).error());
    auto answer = decode_value(*got);
    if (!answer)
        return Outcome::failed(std::move(answer).error());
    const auto* sky = answer->get("sky");
    if (!sky)
        return Outcome::nothing();
    auto read = read_sky(*sky);
    return read ? Outcome::of(Reply::Weather{std::move(*read)}) : Outcome::nothing();
}

// The key is the user's secret for the outside calendar: it travels only in
// this body and is kept nowhere.
Outcome run(const Exchange& call, Request::SetCalendarKey& r) {
    // Saving the key is followed by a second request for the agenda. If only that one fails, the
    // outcome is a failure although the key was already accepted.
    auto sent = post_json(call.api, call.url("/api/calendar/key"), jsonkit::Object{{"key", r.key}});
    if (!sent)
        return Outcome::failed(std::move(sent).error());
    return calendar_agenda(call);
}

// A failed request gives no outcome to apply, while an answer that arrives but cannot be decoded
// is reported as a failure.
Outcome run(const Exchange& call, Request::LoadBookingKinds&) {
    auto got = get(call.api, call.url("/api/calendar/kinds" + calendar_who(call)));
    if (!got)
        return Outcome::nothing();
    auto answer = decode_value(*got);
    if (!answer)
        return Outcome::failed(std::move(answer).error());
    Reply::BookingKinds out;
    // The two lists are read independently, so an unreadable "staff" does not discard "kinds";
    // whichever cannot be read keeps its default in the reply.
    if (auto kinds = read_kind(calendar_member(*answer, "kinds")))
        out.kinds = std::move(*kinds);
    if (auto staff = read_colleague(calendar_member(*answer, "staff")))
        out.staff = std::move(*staff);
    return Outcome::of(std::move(out));
}

Outcome run(const Exchange& call, Request::LoadBookingSlots& r) {
    // The view's times are encoded too: their characters that matter to a
    // query ("&", "#", "+") would otherwise change what is asked.
    auto path = "/api/calendar/slots" + calendar_who(call) + "&slug=" + encode(r.slug) +
                "&from=" + encode(r.from) + "&to=" + encode(r.to);
    // Unlike the booking kinds, a failed request for slots is reported.
    auto got = get(call.api, call.url(path));
    if (!got)
        return Outcome::failed(std::move(got).error());
    auto answer = decode_value(*got);
    if (!answer)
        return Outcome::failed(std::move(answer).error());
    // Slots that cannot be read still produce a reply, with the default list.
    Reply::BookingSlots out;
    if (auto slots = read_slots(calendar_member(*answer, "slots")))
        out.slots = std::move(*slots);
    return Outcome::of(std::move(out));
}

Outcome run(const Exchange& call, Request::BookSlot& r) {
    return calendar_booking(call, "/api/calendar/book",
                            jsonkit::Object{{"slug", r.slug},
                                           {"start", r.start},
                                           {"name", r.name},
                                           {"email", r.email},
                                           {"note", r.note}});
}

// The booking's number is part of the path, for instance /api/calendar/42/move for booking 42, so
// the body holds just the new start.
Outcome run(const Exchange& call, Request::MoveBooking& r) {
    return calendar_booking(call, calendar_booking_path(r.booking, "move"),
                            jsonkit::Object{{"start", r.start}});
}

Outcome run(const Exchange& call, Request::CancelBooking& r) {
    return calendar_booking(call, calendar_booking_path(r.booking, "cancel"), jsonkit::Object{});
}

Outcome run(const Exchange& call, Request::HandOverBooking& r) {
    // Starts as null so that "minutes" is always present in the body; a length that was not chosen
    // is sent as null, the same way as "staff_id" and "start".
    jsonkit::Value minutes = nullptr;
    if (r.minutes)
        minutes = jsonkit::Value(static_cast<unsigned>(*r.minutes));
    return calendar_booking(call, calendar_booking_path(r.booking, "hand-over"),
                            jsonkit::Object{{"staff_id", body::or_null(r.staff)},
                                           {"start", body::or_null(r.start)},
                                           {"minutes", minutes}});
}

Outcome run(const Exchange& call, Request::InviteToBooking& r) {
    return calendar_booking(call, calendar_booking_path(r.booking, "invite"),
                            jsonkit::Object{{"email", r.email}, {"name", r.name}, {"remove", r.remove}});
}

// Joins the ids with commas and puts one only before the second and later entries: 3, 7 and 12
// become "people=3,7,12". An empty list still sends the request, with "people=" left blank. This
// query does not carry the "who" parameter.
Outcome run(const Exchange& call, Request::LoadFreeBusy& r) {
    std::string people;
    for (std::size_t i = 0; i < r.people.size(); ++i) {
        if (i)
            people += ',';
        people += body::id(r.people[i]);
    }
    return load_reply(call,
                      "/api/freebusy?people=" + people + "&from=" + body::id(r.from) +
                          "&to=" + body::id(r.to),
                      decode_busy, [](std::vector<BusyOf> busy) { return Reply::FreeBusy{std::move(busy)}; });
}

} // namespace sevo_app::net
