#include "sevo_app/net/flag.hpp"

namespace sevo_app::net {

::json::Value flag_body(const std::string &key, bool on) {
    ::json::Object body;
    body.set(key, ::json::Value(on));
    return ::json::Value(std::move(body));
}

} // namespace sevo_app::net
