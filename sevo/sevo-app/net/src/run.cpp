// Running one request: the arm of its kind, defined in the file of its
// endpoint family.
#include "run.hpp"

namespace sevo_app::net {

// Every kind has its arm: the list names as many kinds as Request holds, a
// kind it names twice is a duplicate case below, and one that is not a
// request kind fails here.
#define SEVO_COUNT_KIND(K) +1
static_assert(0 SEVO_REQUEST_KINDS(SEVO_COUNT_KIND) == Request::Kinds::size);
#undef SEVO_COUNT_KIND
#define SEVO_KNOWN_KIND(K) static_assert(Request::index_of<Request::K> >= 0);
SEVO_REQUEST_KINDS(SEVO_KNOWN_KIND)
#undef SEVO_KNOWN_KIND

Outcome run_request(Api& api, const std::string& server, const std::string& who, Request request,
                    std::string* subject) {
    const Exchange call{api, server, who, subject};
    switch (request.index()) {
#define SEVO_RUN_ARM(K)                                                                            \
    case Request::index_of<Request::K>:                                                            \
        return run(call, *request.as<Request::K>());
        SEVO_REQUEST_KINDS(SEVO_RUN_ARM)
#undef SEVO_RUN_ARM
    }
    return Outcome::failed("request kind not known");
}

Outcome act_quietly(const Exchange& call, const std::string& path, const jsonkit::Value& body) {
    auto sent = post_json(call.api, call.url(path), body);
    return sent ? Outcome::nothing() : Outcome::failed(std::move(sent).error());
}

Outcome act_changed(const Exchange& call, const std::string& path, const jsonkit::Value& body) {
    auto sent = post_json(call.api, call.url(path), body);
    return sent ? Outcome::of(Reply::Changed{}) : Outcome::failed(std::move(sent).error());
}

// A picture upload or removal: any status outside 2xx is a failure with the
// server's text. Taking every answer as done would tell the user that a
// picture the server refused (too large, not allowed) had been changed.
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
