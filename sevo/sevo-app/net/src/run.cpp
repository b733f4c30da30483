// Running one request: the arm of its kind, defined in the file of its
// endpoint family.
#include "run.hpp"

namespace sevo_app::net {

Outcome run_request(Api& api, const std::string& server, const std::string& who, Request request) {
    const Exchange call{api, server, who};
    return std::visit([&](auto& r) { return run(call, r); }, request.kind);
}

Outcome act_quietly(const Exchange& call, const std::string& path, const ::json::Value& body) {
    auto sent = post_json(call.api, call.url(path), body);
    return sent ? Outcome::nothing() : Outcome::failed(std::move(sent).error());
}

Outcome act_changed(const Exchange& call, const std::string& path, const ::json::Value& body) {
    auto sent = post_json(call.api, call.url(path), body);
    return sent ? Outcome::of(Reply::Changed{}) : Outcome::failed(std::move(sent).error());
}

// A picture upload or removal: any status outside 2xx is a failure with the
// server's text, never a change the UI would believe in.
Outcome picture_change(const Exchange& call, Outgoing req) {
    auto got = send(call.api, std::move(req), kTextLimit);
    if (!got)
        return Outcome::failed(describe_error(got.error()));
    auto body = read_body(*got);
    if (!body)
        return Outcome::failed(std::move(body).error());
    return Outcome::of(Reply::Changed{});
}

std::string DrivePlace::text() const {
    switch (owner) {
    case Owner::Own:
        return "me";
    case Owner::Space:
        return std::to_string(id);
    case Owner::Team:
        return "team-" + std::to_string(id);
    }
    return "me";
}

} // namespace sevo_app::net
