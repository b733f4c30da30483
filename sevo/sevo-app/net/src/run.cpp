// Running one request: the arm of its kind, defined in the file of its
// endpoint family.
#include "run.hpp"

namespace sevo_app::net {

Outcome run_request(Api& api, const std::string& server, const std::string& who, Request request) {
    const Exchange call{api, server, who};
    return std::visit([&](auto& r) { return run(call, r); }, request.kind);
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
