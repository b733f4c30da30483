/*
 * Wraps one boolean in a JSON object under the caller's key.
 */
#include "sevo_app/net/flag.hpp"

namespace sevo_app::net {

jsonkit::Value flag_body(const std::string &key, bool on) {
    jsonkit::Object body;
    body.set(key, jsonkit::Value(on));
    return jsonkit::Value(std::move(body));
}

} // namespace sevo_app::net
