// Reactions, direct conversations, forwarding, drafts, quiet hours, the
// channels, pins and files of spaces, person cards and message history.
#include "run.hpp"
#include "sevo_app/net/decode.hpp"

namespace sevo_app::net {

namespace {

// POST the body and hand back the space the server opened, when it names one.
Outcome messaging_open(const Exchange& call, const jsonkit::Value& body) {
    auto sent = post_json(call.api, call.url("/api/direct"), body);
    if (!sent)
        return Outcome::failed(std::move(sent).error());
    auto answer = decode_value(*sent);
    if (!answer)
        return Outcome::failed(std::move(answer).error());
    // A valid answer without an integer under space is no failure: the outcome is then nothing and
    // no DirectOpened goes out.
    if (auto space = body::integer_member(*answer, "space"))
        return Outcome::of(Reply::DirectOpened{*space});
    return Outcome::nothing();
}

// Opens the query string, so it has to follow the path directly, and further parameters are joined
// with an ampersand, as LoadThreadAround does. The value is encoded because it may hold characters
// that have a meaning in a query.
std::string messaging_who(const Exchange& call) {
    return "?who=" + encode(call.who);
}

} // namespace

// The body names just the emoji; there is no on or off flag such as PinSpace sends.
Outcome run(const Exchange& call, Request::React& r) {
    return act_quietly(call, "/api/messages/" + body::id(r.message) + "/react",
                       jsonkit::Object{{"emoji", r.emoji}});
}

Outcome run(const Exchange& call, Request::OpenDirect& r) {
    return messaging_open(call, jsonkit::Object{{"with", body::number(r.with)},
                                               {"domain", body::number(r.domain)}});
}

// Posts to the same endpoint as OpenDirect and reads the answer the same way. What tells the two
// apart is the body: a list under people here, a single number under with there.
Outcome run(const Exchange& call, Request::OpenGroupChat& r) {
    return messaging_open(call, jsonkit::Object{{"people", body::numbers(r.people)},
                                               {"domain", body::number(r.domain)}});
}

// The answer comes back as an ordinary Thread reply. The message it was loaded around is not
// repeated in it, so a view that wants to scroll there must remember the id itself.
Outcome run(const Exchange& call, Request::LoadThreadAround& r) {
    return load_reply(call,
                      "/api/threads/" + body::id(r.thread) + messaging_who(call) +
                          "&around=" + body::id(r.around),
                      decode_conversation, [](Conversation c) { return Reply::Thread{std::move(c)}; });
}

Outcome run(const Exchange& call, Request::ForwardMessage& r) {
    return act_quietly(call, "/api/messages/" + body::id(r.message) + "/forward",
                       jsonkit::Object{{"to", body::number(r.to)}, {"note", r.note}});
}

// An empty text is posted like any other, not skipped.
Outcome run(const Exchange& call, Request::SaveDraft& r) {
    return act_quietly(call, "/api/threads/" + body::id(r.thread) + "/draft",
                       jsonkit::Object{{"body", r.body}});
}

Outcome run(const Exchange& call, Request::SetQuietHours& r) {
    // Both start as null and are filled together, so the body holds either two numbers or two
    // nulls, never one of each. Hours of 22 and 7 go out as from 22 and to 7; no hours go out as
    // null and null.
    jsonkit::Value from = nullptr, to = nullptr;
    if (r.hours) {
        from = body::number(r.hours->from);
        to = body::number(r.hours->to);
    }
    return act_changed(call, "/api/quiet", jsonkit::Object{{"from", from}, {"to", to}});
}

// The reply names the domain next to its channels, so the receiver can tell which domain they
// belong to even after the view has moved on.
Outcome run(const Exchange& call, Request::LoadDomainChannels& r) {
    return load_reply(call, "/api/domains/" + body::id(r.domain) + "/channels" + messaging_who(call),
                      decode_channels, [&](std::vector<Channel> channels) {
                          // The lambda captures the request by reference, which is good only while
                          // this call runs. A callback kept for later would need its own copy of
                          // the id; the same goes for the pins, files and versions below.
                          return Reply::DomainChannels{std::move(channels), r.domain};
                      });
}

Outcome run(const Exchange& call, Request::LoadPinned& r) {
    return load_reply(call, "/api/spaces/" + body::id(r.space) + "/pinned" + messaging_who(call),
                      decode_pins, [&](std::vector<net::Pinned> pins) {
                          return Reply::Pinned{std::move(pins), r.space};
                      });
}

Outcome run(const Exchange& call, Request::LoadSpaceFiles& r) {
    return load_reply(call, "/api/spaces/" + body::id(r.space) + "/files" + messaging_who(call),
                      decode_space_files, [&](std::vector<Filed> files) {
                          return Reply::SpaceFiles{std::move(files), r.space};
                      });
}

Outcome run(const Exchange& call, Request::CopyFileLink& r) {
    auto sent = post_json(call.api, call.url("/api/files/" + body::id(r.file) + "/link"),
                          jsonkit::Object{});
    if (!sent)
        return Outcome::failed(std::move(sent).error());
    auto answer = decode_value(*sent);
    if (!answer)
        return Outcome::failed(std::move(answer).error());
    // Unlike messaging_open, this replies even when the answer holds no link: FileLink then goes
    // out with link as it was constructed, and the receiver has to cope with that.
    Reply::FileLink out;
    if (const auto* link = answer->get("link"); link && link->is_string())
        out.link = link->get_string();
    return Outcome::of(std::move(out));
}

Outcome run(const Exchange& call, Request::MarkDomainRead& r) {
    return act_changed(call, "/api/domains/" + body::id(r.domain) + "/read-all", jsonkit::Object{});
}

// Pinning and unpinning share one endpoint. The wanted state is sent, not a toggle, so repeating
// the request asks for the same thing again. HideSpace works alike.
Outcome run(const Exchange& call, Request::PinSpace& r) {
    return act_changed(call, "/api/spaces/" + body::id(r.space) + "/pin", jsonkit::Object{{"on", r.on}});
}

Outcome run(const Exchange& call, Request::HideSpace& r) {
    return act_changed(call, "/api/spaces/" + body::id(r.space) + "/hide",
                       jsonkit::Object{{"on", r.on}});
}

// The path has no who query, in contrast to the channels, pins and files above; the message
// history below has none either.
Outcome run(const Exchange& call, Request::LoadPersonCard& r) {
    return load_reply(call, "/api/people/" + body::id(r.person) + "/card", decode_card,
                      [](Card card) { return Reply::PersonCard{std::move(card)}; });
}

Outcome run(const Exchange& call, Request::SetClock& r) {
    return act_quietly(call, "/api/clock", jsonkit::Object{{"offset", body::number(r.offset)}});
}

Outcome run(const Exchange& call, Request::LoadMessageHistory& r) {
    return load_reply(call, "/api/messages/" + body::id(r.message) + "/history", decode_versions,
                      [&](std::vector<Version> versions) {
                          return Reply::MessageVersions{std::move(versions), r.message};
                      });
}

} // namespace sevo_app::net
