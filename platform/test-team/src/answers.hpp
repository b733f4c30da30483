#pragma once
// The answers of the model's routes: a JSON body with its status, a refusal
// with its detail, and the empty success.
#include "jsonkit/value.hpp"
#include "jsonkit/write.hpp"
#include "test_peer/server.hpp"

namespace test_team::answers {

inline test_peer::Response answer(int status, const jsonkit::Value& body) {
    return test_peer::Response::json(status, jsonkit::to_string(body));
}

inline test_peer::Response fail(int status, const char* detail) {
    return answer(status, jsonkit::Object{{"detail", detail}});
}

inline test_peer::Response done() {
    return test_peer::Response::json(200, "{}");
}

} // namespace test_team::answers
