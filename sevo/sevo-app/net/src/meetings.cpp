// Meetings: the list, creating, changing, answering and cancelling.
#include "run.hpp"
#include "sevo_app/net/decode.hpp"

namespace sevo_app::net {

namespace {

// Keeps only whether the call worked; the server's text is dropped. Whoever needs the meeting as
// it now stands has to load the list again.
Outcome meetings_saved(core_base::Result<std::string, std::string> sent) {
    return sent ? Outcome::of(Reply::MeetingSaved{}) : Outcome::failed(std::move(sent).error());
}

// With meeting 7 and no second argument this gives /api/meetings/7; with "cancel" it gives
// /api/meetings/7/cancel.
std::string meetings_path(std::int64_t meeting, const char* what = nullptr) {
    auto path = "/api/meetings/" + body::id(meeting);
    return what ? path + "/" + what : path;
}

} // namespace

Outcome run(const Exchange& call, Request::LoadMeetings&) {
    return load_reply(call, "/api/meetings", decode_occurrences,
                      [](std::vector<Occurrence> o) { return Reply::Meetings{std::move(o)}; });
}

// The body arrives ready made in the request and is posted as it is.
Outcome run(const Exchange& call, Request::CreateMeeting& r) {
    return meetings_saved(post_json(call.api, call.url("/api/meetings"), r.body));
}

Outcome run(const Exchange& call, Request::UpdateMeeting& r) {
    return meetings_saved(put_json(call.api, call.url(meetings_path(r.meeting)), r.body));
}

// The occurrence key is in the body even when the request names no occurrence, here and in
// CancelMeeting.
Outcome run(const Exchange& call, Request::AnswerMeeting& r) {
    return meetings_saved(post_json(
        call.api, call.url(meetings_path(r.meeting, "answer")),
        jsonkit::Object{{"answer", r.answer}, {"occurrence", body::or_null(r.occurrence)}}));
}

Outcome run(const Exchange& call, Request::CancelMeeting& r) {
    return meetings_saved(post_json(call.api, call.url(meetings_path(r.meeting, "cancel")),
                                    jsonkit::Object{{"occurrence", body::or_null(r.occurrence)}}));
}

} // namespace sevo_app::net
