// Starting, joining, answering and ending calls.
#include "run.hpp"
#include "sevo_app/net/decode.hpp"
#include "jsonkit/read.hpp"
#include "sevo_app/net/read.hpp"

namespace sevo_app::net {

// Expects the caller to have found the address already. The other members are optional: a missing
// call number becomes 0, a missing kind keeps the field's default, and a missing thread stays
// empty.
Reply::CallStarted call_answer_from_value(const jsonkit::Value& answer, std::string url) {
    Reply::CallStarted out;
    out.url = std::move(url);
    out.call = body::integer_member(answer, "call").value_or(0);
    if (const auto* kind = answer.get("kind"); kind && kind->is_string())
        out.kind = kind->get_string();
    out.thread = body::integer_member(answer, "thread");
    return out;
}

// Gives no value when the text cannot be parsed, is not an object or has no string "url". Without
// an address there is no call to enter, so the other members are not even looked at.
std::optional<Reply::CallStarted> call_answer_from_text(std::string_view text) {
    auto answer = parse_server(text);
    if (!answer || !answer->is_object())
        return std::nullopt;
    const auto* url = answer->get("url");
    if (!url || !url->is_string())
        return std::nullopt;
    return call_answer_from_value(*answer, url->get_string());
}

namespace {

// An answer without a usable address counts as nothing to apply, not as a failure.
Outcome calls_started(std::optional<Reply::CallStarted> started) {
    return started ? Outcome::of(std::move(*started)) : Outcome::nothing();
}

} // namespace

// Decodes the answer itself instead of using call_answer_from_text, so unreadable text is reported
// as a failure here, whereas joining a meeting passes over it quietly. A missing "url" ends as
// nothing in both.
Outcome run(const Exchange& call, Request::StartCall& r) {
    auto sent = post_json(call.api, call.url("/api/spaces/" + body::id(r.space) + "/call"),
                          jsonkit::Object{{"kind", r.kind}});
    if (!sent)
        return Outcome::failed(std::move(sent).error());
    auto answer = decode_value(*sent);
    if (!answer)
        return Outcome::failed(std::move(answer).error());
    const auto* url = answer->get("url");
    if (!url || !url->is_string())
        return Outcome::nothing();
    return Outcome::of(call_answer_from_value(*answer, url->get_string()));
}

Outcome run(const Exchange& call, Request::SetCallPresence& r) {
    return act_quietly(call, "/api/calls/" + body::id(r.call) + "/presence",
                       jsonkit::Object{{"here", r.here}});
}

Outcome run(const Exchange& call, Request::DeclineCall& r) {
    return act_quietly(call, "/api/calls/" + body::id(r.call) + "/decline", jsonkit::Object{});
}

Outcome run(const Exchange& call, Request::InviteToCall& r) {
    return act_quietly(call, "/api/calls/" + body::id(r.call) + "/invite",
                       jsonkit::Object{{"person", body::number(r.person)}});
}

// Addressed by the thread and not by the call number, unlike presence, decline and invite.
Outcome run(const Exchange& call, Request::EndCall& r) {
    return act_quietly(call, "/api/threads/" + body::id(r.thread) + "/call",
                       jsonkit::Object{{"end", true}});
}

Outcome run(const Exchange& call, Request::JoinMeeting& r) {
    auto sent = post_json(call.api, call.url("/api/meetings/" + body::id(r.meeting) + "/join"),
                          jsonkit::Object{});
    if (!sent)
        return Outcome::failed(std::move(sent).error());
    return calls_started(call_answer_from_text(*sent));
}

// Works in two steps: open the direct chat with the person, then start the call in the space this
// returns. The second request needs the id from the first, so they cannot be swapped or run
// together. If the call fails to start, nothing here undoes the opened chat.
Outcome run(const Exchange& call, Request::CallPerson& r) {
    auto opened = post_json(call.api, call.url("/api/direct"),
                            jsonkit::Object{{"with", body::number(r.with)},
                                           {"domain", body::number(r.domain)}});
    if (!opened)
        return Outcome::failed(std::move(opened).error());
    auto answer = decode_value(*opened);
    if (!answer)
        return Outcome::failed(std::move(answer).error());
    // No default is used here, unlike the call number: a made-up id would start the call in a
    // wrong space, so a missing one ends the request with an error text.
    auto space = body::integer_member(*answer, "space");
    if (!space)
        return Outcome::failed("chat se nepodařilo otevřít");
    auto sent = post_json(call.api, call.url("/api/spaces/" + body::id(*space) + "/call"),
                          jsonkit::Object{{"kind", r.kind}});
    if (!sent)
        return Outcome::failed(std::move(sent).error());
    return calls_started(call_answer_from_text(*sent));
}

} // namespace sevo_app::net
